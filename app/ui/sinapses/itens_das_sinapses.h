#pragma once

// The drawer's companions, right under "Novo chat": one entry for each of the first three
// (their figure in its mood, the name and a status dot), or one that invites the person to
// create the first; nothing signed out or with "Mostrar na lista" off. An entry opens its
// companion; its menu renames, pauses or resumes, restarts and deletes, each change after a
// confirmation, its failure told in a short notice.

#include "ui/sinapses/personalizar.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QVBoxLayout;
class VigiaDoHumor;

namespace item_da_lista {
// Shows the one failure text of a companion change at the bottom of `contexto`'s window.
void erroDaSinapse(QWidget* contexto, const std::exception_ptr& falha);
// A companion change's confirmation over `contexto`'s window: true to go on. The buttons read
// "Cancelar" and "Confirmar" unless given.
QCoro::Task<bool> confirmarNoDialogo(QWidget* contexto, QString titulo, QString texto, QString nao = {},
                                     QString sim = {});
} // namespace item_da_lista

class ItemDaSinapse : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFigura = 28;

    ItemDaSinapse(Zerudad sinapse, ServicosDaPersonalizacao servicos = {}, QWidget* pai = nullptr);
    const Zerudad& sinapse() const { return _sinapse; }
    // The same companion as it is now (its name, look and state unchanged): what a menu opened
    // afterwards decides on.
    void atualizar(Zerudad sinapse) { _sinapse = std::move(sinapse); }
    // "pausada", "ocupada" or "ativa": the dot's grey, blue or green.
    QString ponto() const;
    // The menu at `global`, then the chosen change after its confirmation.
    QCoro::Task<> menu(QPoint global);
    // The confirmation of a change (the dialog), for the screen and its tests; true to go on.
    std::function<QCoro::Task<bool>(QWidget*, QString titulo, QString texto)> confirmar;

protected:
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void paintEvent(QPaintEvent* evento) override;

private:
    Zerudad _sinapse;
    ServicosDaPersonalizacao _servicos;
    QPointer<VigiaDoHumor> _vigia;
};

class ItensDasSinapses : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaisItens = 3;

    explicit ItensDasSinapses(ServicosDaPersonalizacao servicos = {}, QWidget* pai = nullptr);
    QList<ItemDaSinapse*> itens() const;

private:
    void _montar();

    ServicosDaPersonalizacao _servicos;
    QVBoxLayout* _coluna = nullptr;
    // What the entries built last show; none before the first build.
    std::optional<QStringList> _mostrado;
};
