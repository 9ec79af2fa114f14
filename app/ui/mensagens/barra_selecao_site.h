#pragma once

// The bar the inbox page shows above its list while website-chat conversations are selected:
// cancel, how many are selected, select every one the filter shows, and the actions menu,
// whose forbidden actions stay listed, disabled, with the reason.

#include "mensagens/site/acoes_em_massa_site.h"

#include <QFrame>
#include <QList>
#include <functional>

class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

class BarraSelecaoSite : public QFrame {
    Q_OBJECT
public:
    struct Entrada {
        AcaoEmMassaSite acao;
        // Already translated: the label, or the label + ": " + why it is forbidden.
        QString texto;
        bool habilitada = true;
    };
    BarraSelecaoSite(std::function<void()> aoCancelar, std::function<void()> aoSelecionarTodas,
                     std::function<void(AcaoEmMassaSite)> aoAcao, QWidget* pai = nullptr);
    // `entradas` is read each time the menu opens.
    void definir(int selecionadas, bool ocupada, std::function<QList<Entrada>()> entradas);
    QMenu* menu() const { return _menu; }
    QString texto() const;

protected:
    void changeEvent(QEvent* evento) override;

private:
    void _montarMenu();
    // The theme's colours now (the bar follows a switch between light and dark).
    void _estilizar();

    std::function<void(AcaoEmMassaSite)> _aoAcao;
    std::function<QList<Entrada>()> _entradas;
    QToolButton* _cancelar = nullptr;
    QLabel* _contagem = nullptr;
    QPushButton* _todas = nullptr;
    QToolButton* _acoes = nullptr;
    QWidget* _girador = nullptr;
    QMenu* _menu = nullptr;
};
