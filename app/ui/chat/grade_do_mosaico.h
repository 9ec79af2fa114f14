#pragma once

// The mosaic of the chat area: the main cell (the open conversation's header and column) and,
// beside it, one chat panel for each other conversation the work area's mosaic shows, laid out
// by how many there are. A panel keeps its widget while its id stays in the mosaic.

#include "core/app_state/servicos.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/servicos_da_interface.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class PainelDeChat;
class QGridLayout;

namespace grade_do_mosaico {

// Where each cell goes: row, column, row span and column span. The main cell comes first,
// then the panels in order; at most three panels are placed.
struct Lugar {
    int linha = 0;
    int coluna = 0;
    int linhas = 1;
    int colunas = 1;
    bool operator==(const Lugar&) const = default;
};
QList<Lugar> lugares(int outros);
// The mosaic's ids shown beside the main chat: those the ceiling lets show, the open
// conversation left out, at most three.
QStringList outrosPaineis(const QStringList& visiveis, const QString& aberta);

} // namespace grade_do_mosaico

class GradeDoMosaico : public QWidget {
    Q_OBJECT
public:
    // `celula` is the main cell (the grid takes it); `permitido` tells whether panels may show
    // (a wide window; never in a floating window).
    // The panels follow the mosaic and the open conversation (never beside itself).
    GradeDoMosaico(QWidget* celula, std::function<bool()> permitido,
                   const ConversaAberta& aberta = servicos::conversaAberta(), QWidget* pai = nullptr,
                   AreaTrabalho& area = servicos_ui::areaTrabalho());
    QWidget* celula() const { return _celula; }
    // The panels shown now, in the mosaic's order.
    QList<PainelDeChat*> paineis() const;
    // Reads the mosaic and the open conversation again and lays the cells out.
    void atualizar();

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    QWidget* _celula;
    std::function<bool()> _permitido;
    const ConversaAberta& _aberta;
    AreaTrabalho& _area;
    QGridLayout* _grade;
    QStringList _ids;
    QHash<QString, QPointer<PainelDeChat>> _paineis;
};
