#pragma once

// Opening a conversation of the inbox in a messages window of its own: the main process checks
// that the conversation can be opened, fixes the window's appearance and asks the floating
// windows service to start this program in messages-window mode. The window's local
// controller and relay are built while the child is being prepared and go with the window:
// when the child ends (or the person signs out, which makes the window invalid) the relay is
// revoked, its port closed and the controller disposed.

#include "core/desktop/janelas_flutuantes.h"
#include "mensagens/conversa/controle_conversa_mensagens.h"
#include "mensagens/janela/janela_mensagens_codec.h"
#include "mensagens/mensagens_api.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class MensagensEstado;
class QWidget;
class Store;

namespace janelas_mensagens {

// Whether a messages window's request still stands, told to whoever shows something for it.
class CustodiaDoPedido : public QObject {
    Q_OBJECT
public:
    bool valido() const { return _valido; }
    void definir(bool valido) {
        if (valido == _valido) return;
        _valido = valido;
        Q_EMIT mudou();
    }

Q_SIGNALS:
    void mudou();

private:
    bool _valido = true;
};

// A messages window asks the main window to show its website chat's notification settings:
// the chat's id (the account id without "site:"), the window's session, the custody that
// turns false once the window or its account lapses, the validity test and what to run once
// the settings are on screen.
struct PedidoDeNotificacoesSite {
    QString siteId;
    SessaoDeMensagens sessao;
    std::shared_ptr<CustodiaDoPedido> custodia;
    std::function<bool()> aindaValido;
    std::function<void()> aoAbrir;
};
// Shows the settings over the window of `contexto`; done when they are closed. The screens
// supply it: this wing cannot draw.
using AbridorDeNotificacoesSite =
    std::function<QCoro::Task<>(QWidget* contexto, PedidoDeNotificacoesSite pedido)>;

// Where the theme mode the main window shows comes from: the start installs the central
// state's; "system" until then. An empty function uninstalls it.
void instalarModoDoTema(std::function<QString()> modo);
// The window's text scale: the "font_scale" preference held to 0.5 … 3.0 (1.0 when unset).
double escalaDoTexto(const Store& store);
// What the window looks like: the theme mode, the text scale, the interface language and this
// process's id.
AparenciaJanelaConversa aparenciaAtual(const Store& store);
// The windows service's key of a conversation: the JSON list [signed-in account, channel
// account id, conversation id].
QString chaveDaJanela(const QString& contaLumora, const QString& caixaId, const QString& conversaId);

// `abriu`, `jaAberta` (this conversation has a window), `limite` (two child windows exist),
// `indisponivel` (called in a child process) or `falhou` (stale account, unknown channel
// account, no conversation id, a screen that went away, or a start that failed).
// The main window's side of a window's "configurarNotificacoesSite": while `valida` holds, shows
// the settings of the website chat `caixaId` over `contexto` through `abrir`, with a custody
// that follows `controle`'s changes (and its end). Done once they are on screen; fails with
// "Não foi possível salvar" when the request is not valid, lapsed, or nothing was shown.
QCoro::Task<> notificacoesNoPai(QPointer<QWidget> contexto, QString caixaId, SessaoDeMensagens sessao,
                                QPointer<ControleConversaMensagens> controle, std::function<bool()> valida,
                                AbridorDeNotificacoesSite abrir);

// What a messages window is opened with, each outliving the window: the inbox the conversation
// belongs to, the settings store its text scale is read from and the floating windows service
// that starts it.
struct ServicosDaJanela {
    MensagensEstado& estado;
    Store& store;
    JanelasFlutuantes& janelas;
};
// `notificacoes` opens the website chat's notification settings when the window asks.
QCoro::Task<ResultadoJanelaFlutuante> abrirJanelaMensagens(ServicosDaJanela servicos, QWidget* tela,
                                                           QString caixaId, QString conversaId,
                                                           AbridorDeNotificacoesSite notificacoes);

// What the person is told when the window did not open (none when it opened).
std::optional<QString> avisoDaAbertura(ResultadoJanelaFlutuante resultado);

} // namespace janelas_mensagens
