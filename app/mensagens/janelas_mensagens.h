#pragma once

// Opening a conversation of the inbox in a messages window of its own: the main process checks
// that the conversation can be opened, fixes the window's appearance and asks the floating
// windows service to start this program in messages-window mode. The window's local
// controller and relay are built while the child is being prepared and go with the window:
// when the child ends (or the person signs out, which makes the window invalid) the relay is
// revoked, its port closed and the controller disposed.

#include "core/desktop/janelas_flutuantes.h"
#include "mensagens/janela_mensagens_codec.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace janelas_mensagens {

// Where the theme mode the main window shows comes from: the start installs the central
// state's; "system" until then. An empty function uninstalls it.
void instalarModoDoTema(std::function<QString()> modo);
// The window's text scale: the "font_scale" preference held to 0.5 … 3.0 (1.0 when unset).
double escalaDoTexto();
// What the window looks like: the theme mode, the text scale, the interface language and this
// process's id.
AparenciaJanelaConversa aparenciaAtual();
// The windows service's key of a conversation: the JSON list [signed-in account, channel
// account id, conversation id].
QString chaveDaJanela(const QString& contaLumora, const QString& caixaId, const QString& conversaId);

// `abriu`, `jaAberta` (this conversation has a window), `limite` (two child windows exist),
// `indisponivel` (called in a child process) or `falhou` (stale account, unknown channel
// account, no conversation id, a screen that went away, or a start that failed).
QCoro::Task<ResultadoJanelaFlutuante> abrirJanelaMensagens(QWidget* tela, QString caixaId,
                                                           QString conversaId);

// What the person is told when the window did not open (none when it opened).
std::optional<QString> avisoDaAbertura(ResultadoJanelaFlutuante resultado);

} // namespace janelas_mensagens
