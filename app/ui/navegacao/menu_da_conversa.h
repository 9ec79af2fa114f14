#pragma once

// The drawer's menu of one conversation of this device: open beside, pin, move to a folder,
// rename, share with people, move into or out of the account's cloud, archive, export as
// Markdown and delete. The drawer opens it at the pointer and hands it the operations of
// the central state and its neighbours (`AcoesDoMenuDaConversa`); every step after a wait
// goes on only while the row is on screen and the local account is the same.

#include "core/registros/models.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

struct AcoesDoMenuDaConversa {
    // The account guard: the local owner key and the local-account generation.
    std::function<QString()> contaLocal;
    std::function<qint64()> geracaoDaConta;
    // An account is signed in, and its e-mail.
    std::function<bool()> contaConectada;
    std::function<QString()> email;
    // The open conversation's id ("" for none).
    std::function<QString()> conversaAberta;
    // From the in-memory list: the row's sync flag (true when not listed), its folder
    // ("" when none or not listed) and whether it is listed at all.
    std::function<bool(QString)> sincroniza;
    std::function<QString(QString)> pastaDe;
    std::function<bool(QString)> listada;
    // The chat folders (preference "pastas_chat").
    std::function<QStringList()> pastas;

    std::function<QCoro::Task<std::optional<Conversation>>(QString)> lerConversa;
    std::function<QCoro::Task<QList<Message>>(QString)> lerMensagens;

    std::function<void(QString)> abrirAoLado;
    std::function<QCoro::Task<>(QString)> alternarFixada;
    std::function<QCoro::Task<>(QString)> arquivar;
    std::function<QCoro::Task<>(QString)> criarPasta;
    std::function<QCoro::Task<>(QString, QString)> moverParaPasta;
    std::function<QCoro::Task<>(QString, QString)> renomear;
    std::function<QCoro::Task<bool>(QString, bool)> apagar; // id, noServidor
    std::function<QString()> erroDeSync;
    // After a delete: the work-area panel and settings, and the embedded browser.
    std::function<void(QString)> descartar;
    std::function<QCoro::Task<>(QString)> alternarSincronia;
    std::function<void(QString)> compartilhar;
    // The save panel: the chosen path, none when cancelled.
    std::function<QCoro::Task<std::optional<QString>>(QWidget*, QString)> escolherOndeSalvar;
};

namespace menu_da_conversa {

struct EntradaDoMenu {
    QString icone;
    bool perigo = false;
    QString rotulo;
    QString valor;
};

// Whether a conversation stored with owner key `dono` belongs to the local `conta`.
bool doDono(const QString& dono, const QString& conta);
// The entries for `conversa`, in order.
QList<EntradaDoMenu> entradas(const Conversation& conversa, bool contaConectada, const QString& email,
                              bool sincroniza);

// The marker answered by "Nova pasta..." (it can never be a folder name).
QString marcadorDeNovaPasta();

// Opens the menu at `global` for a row of `gaveta` (the drawer); completes when the chosen
// action has finished. `linha` is the row: when it leaves the screen, the action stops.
QCoro::Task<> abrir(QWidget* gaveta, QWidget* linha, QPoint global, QString id, QString titulo,
                    AcoesDoMenuDaConversa acoes);

// The flows, also reachable alone.
QCoro::Task<> moverParaPasta(QWidget* gaveta, QString id, AcoesDoMenuDaConversa acoes);
QCoro::Task<> alternarNuvem(QWidget* gaveta, QString id, AcoesDoMenuDaConversa acoes);
QCoro::Task<std::optional<QString>> pedirNomeDePasta(QWidget* gaveta);

} // namespace menu_da_conversa
