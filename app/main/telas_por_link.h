#pragma once

// The main window's ways into its screens from outside: links of the scheme "lumora" from
// the launch arguments, from a later launch of the program and from notices; the update
// screen; and the person's confirmation before a pairing link is accepted.

#include "core/desktop/deep_links.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

class QWidget;

namespace telas_por_link {

// The outcome notices of conversation and pairing links (shown as given, not translated).
inline constexpr char16_t kConversaAberta[] = u"Conversa aberta no Lumora.";
inline constexpr char16_t kConversaNaoAberta[] =
    u"Entre na conta que recebeu este link para abrir a conversa.";
inline constexpr char16_t kPareamentoAceito[] = u"Este computador foi autorizado para a conversa.";
inline constexpr char16_t kPareamentoRecusado[] =
    u"Não foi possível autorizar. Confirme a conta e o computador escolhidos.";

// Opens the destination a notice link names on the root navigator; nothing without one.
void abrirLinkDoAvisoParaTeste(const QString& link);
// The update screen, under the settings destination; nothing without the navigator.
void abrirTelaDaAtualizacao();
// The same, for update links and notices.
void _abrirVersaoNova();
// The update screen open in `janela`, or none.
QWidget* telaDaAtualizacao(QWidget* janela);
// Asks the person over the main window; false without a page to ask over.
QCoro::Task<bool> confirmarPareamento(PareamentoExecutorDoLink pareamento);

// What the destinations of notices use: opening a conversation, the open one, the update
// screen, the tasks panel and its tab, and the unread count of the notices.
void ligarDestinos();
// After the main window's first frame: the deep links with the launch arguments, the
// notices' link opener, and the socket through which later launches hand their links over.
void ligarLinks(QStringList argumentos);

} // namespace telas_por_link
