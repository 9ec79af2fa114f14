// The chat page's answers to what a message asks for: quoting into the composer, a task
// prepared from a message, web research switched on, the provider page, regenerating,
// deleting and editing.

#include "ui/chat/chat_page.h"

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/turno/missoes_do_turno.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/conversas/revisao_das_fixadas.h"
#include "core/ferramentas/sugestoes_de_chat.h"
#include "data/store.h"
#include "ui/base/navegador.h"
#include "ui/base/tela_no_layout.h"
#include "ui/chat/caixa_do_compositor.h"
#include "ui/chat/mencoes_compositor.h"
#include "ui/conta/provider_page.h"
#include "ui/mensagem/acoes_mensagem_pessoal.h"
#include "ui/mensagem/message_view.h"

#include <QPlainTextEdit>
#include <QPointer>

using namespace Qt::StringLiterals;

// Carries out what the person picks on a message or a chat suggestion, as coroutines that may wait
// for a dialog or a request. A message action is matched by name and ends in the composer, in a
// screen, or in a call on the open conversation, the settings or the turn's missions. The page,
// the account and the open conversation can change during a wait. So the suggestion path awaits
// through a guard, and the dialog branches compare a snapshot taken at the start before they touch
// anything.
QCoro::Task<> ChatPage::_abrirConviteDeChat(SugestaoDeChat sugestao) {
    // The suggestion's prompt waits in the composer only under the account it was chosen in.
    const GuardaDaTela guarda(this, nullptr, _servicos.store);
    ConversaAberta& aberta = _conversa;
    auto criar = aberta.abrirSugestaoDeChat(sugestao);
    auto criada = guarda.depois(std::move(criar));
    const std::optional<Conversation> conversa = co_await std::move(criada);
    // Without a created conversation there is nowhere to put the prompt, so the composer keeps
    // what it had.
    if (!conversa) co_return;
    auto abrir = aberta.abrirConversa(conversa->id);
    auto aberto = guarda.depois(std::move(abrir));
    // The prompt is placed after the new conversation has opened; placed earlier, it would land in
    // the composer of the conversation being left.
    if (!co_await std::move(aberto)) co_return;
    _controlador->definirTexto(sugestao.prompt);
    _compositor->focarNoFim();
}

// Adds to a draft instead of replacing it: with "abc" already typed and "def" coming in, the
// composer holds "abc", a blank line, then "def". An empty composer gets the text alone.
void ChatPage::_porNoCompositor(const QString& texto) {
    const QString atual = _controlador->texto();
    const QString novo = atual.isEmpty() ? texto : atual + u"\n\n"_s + texto;
    _controlador->definirTexto(novo);
    _compositor->focarNoFim();
}

QCoro::Task<> ChatPage::messageActionParaTeste(Message mensagem, QString acao) {
    ConversaAberta& aberta = _conversa;
    // A message from a conversation that is no longer open is dropped here, before any dialog
    // shows.
    if (!aberta.ehAberta(mensagem.conversationId)) co_return;
    // A dialog may outlive an account switch or a change of the open conversation: its
    // result is then dropped.
    const Store& loja = _servicos.store;
    RevisaoDasMensagensFixadas& fixadas = _servicos.revisaoDasFixadas;
    const QString dono = loja.chaveDoDonoDasTarefas();
    const qint64 geracao = loja.geracaoContaLocal();
    const QString conversaId = mensagem.conversationId;
    QPointer<ChatPage> eu = this;
    // The page pointer is tested first, and the callers return on false before touching a member.
    // The owner key and the account generation are both compared, so a change in either one is
    // enough to drop the result.
    const auto aindaValido = [eu, &aberta, &loja, conversaId, dono, geracao] {
        return eu && aberta.ehAberta(conversaId) && loja.chaveDoDonoDasTarefas() == dono &&
               loja.geracaoContaLocal() == geracao;
    };
    const auto eh = [&acao](const char* nome) { return acao == QLatin1StringView(nome); };

    if (eh(message_view::acaoCitar)) {
        _porNoCompositor(acoes_mensagem_pessoal::citacaoDaMensagem(mensagem));
    } else if (eh(message_view::acaoCriarTarefa)) {
        auto dialogo = acoes_mensagem_pessoal::prepararTarefaDaMensagem(this, mensagem);
        const std::optional<QString> texto = co_await std::move(dialogo);
        if (!texto || !aindaValido()) co_return;
        _porNoCompositor(*texto);
    } else if (eh(message_view::acaoResponderCompartilhado)) {
        _compositor->entrada()->setFocus();
    } else if (eh(message_view::acaoContinuarSemAcao)) {
        // Following is switched on before the wait, so the page already keeps to the end while the
        // resumed answer grows.
        _seguindoFim = true;
        auto retomada = _servicos.missoesDoTurno.retomarTarefa(conversaId, mensagem.id);
        co_await std::move(retomada);
    } else if (eh(message_view::acaoAtivarInternet)) {
        _seguindoFim = true;
        auto ativar = _ajustes.ativarInternetEContinuarEm(conversaId, mensagem.id);
        co_await std::move(ativar);
    } else if (eh(message_view::acaoConfigurarInternet)) {
        const std::optional<ProviderProfile> perfil = _provedores.provedorDaConversa(aberta.atual());
        if (!perfil) co_return;
        // The factory below captures this copy by value, so it doesn't depend on the coroutine's
        // frame, which may be gone when the screen is built.
        const ProviderProfile p = *perfil;
        tela_no_layout::abrirTela(
            u"provedor-"_s + p.id, [p] { return new ProviderPage(nullptr, p); }, Navegador::atual(),
            u"ajustes"_s);
    } else if (eh(message_view::acaoRegenerar)) {
        // The answer shown is the one asked again, wherever it sits in the conversation.
        auto confirmar = acoes_mensagem_pessoal::confirmarRegenerar(this, mensagem, aberta.mensagens());
        const bool sim = co_await std::move(confirmar);
        if (!sim || !aindaValido()) co_return;
        _seguindoFim = true;
        auto regenerar = aberta.regenerar(mensagem.id);
        co_await std::move(regenerar);
    } else if (eh(message_view::acaoApagar)) {
        auto apagar = aberta.excluirMensagem(mensagem.id);
        co_await std::move(apagar);
        // Reached once the deletion has finished. It uses the reference taken before the wait, not
        // a member of a page that may have closed meanwhile.
        fixadas.subir();
    } else if (eh(message_view::acaoEditar)) {
        auto dialogo = acoes_mensagem_pessoal::pedirEdicaoDaMensagem(this, mensagem);
        const std::optional<QString> texto = co_await std::move(dialogo);
        // Trimming serves the blank test alone: text of spaces is refused, while accepted text is
        // resent with its own spacing.
        if (!texto || texto->trimmed().isEmpty() || !aindaValido()) co_return;
        _seguindoFim = true;
        auto reenviar = aberta.editarEReenviar(mensagem, *texto);
        co_await std::move(reenviar);
        fixadas.subir();
    }
}
