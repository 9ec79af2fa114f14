#pragma once

// The small dialogs of the drawer's actions, as centred panels: a question with buttons
// and a request for one line of text. Both answer a value or nothing (dismissed).

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

class QWidget;

namespace dialogos_da_gaveta {

struct BotaoDoDialogo {
    QString rotulo;
    std::optional<QVariant> valor; // none: the button answers nothing
    QString chave;
    bool principal = false;
    bool perigo = false;
};

QCoro::Task<std::optional<QVariant>> perguntar(QWidget* contexto, QString titulo, QString corpo,
                                               QList<BotaoDoDialogo> botoes);

struct PedidoDeTexto {
    QString titulo;
    QString rotulo; // above the field; "" for none
    QString dica;   // placeholder
    QString inicial;
    QString nota; // under the field; "" for none
    QString rotuloOk;
    int limite = 0;     // characters; 0 for no limit
    bool senha = false; // the field hides what is typed
    // The field's and the main button's identifiers; "" for "campo" and "ok".
    QString chaveDoCampo;
    QString chaveDoOk;
};

// Enter or the main button answers the field's text; "Cancelar" or dismissing, nothing.
QCoro::Task<std::optional<QString>> pedirTexto(QWidget* contexto, PedidoDeTexto pedido);

} // namespace dialogos_da_gaveta
