/*
 * Copies what a message view shows out of the account, provider, conversation and settings
 * services, and carries the view's requests back to them. `para` builds a snapshot for one
 * message: a later change in the state reaches the view only through a new call. The callbacks
 * stored in that snapshot, and the slots made by `ligar`, keep addresses of or references to the
 * services, so the open conversation and the store have to outlive them. A clicked link goes
 * through `raizDosLinks`, which decides whether project files are within its reach.
 */
#include "ui/mensagem/contexto_da_mensagem.h"

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/erro_para_tela.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/servicos.h"
#include "core/app_state/videos_gerados.h"
#include "core/base/assincrono.h"
#include "core/projetos/projeto.h"
#include "data/store.h"
#include "ui/base/tema.h"
#include "ui/mensagem/acoes_mensagem_pessoal.h"
#include "ui/mensagem/links_da_conversa.h"

#include <QPointer>

namespace contexto_da_mensagem {

ContextoDaMensagem para(const Message& m, const ServicosDaMensagem& servicos) {
    const Provedores& provedores = servicos.provedores;
    const SessaoDaConta& sessao = servicos.sessaoDaConta;
    ConversaAberta& aberta = servicos.conversaAberta;
    Store& store = servicos.loja;
    ContextoDaMensagem c;
    c.rotuloDoModelo = m.model.isEmpty() ? QString() : provedores.rotuloDoModelo(m.model);
    c.erroParaTela = app_state::erroParaTela(m.error, sessao.souAdmin());
    c.souAdmin = sessao.souAdmin();
    c.contaConectada = sessao.contaConectada();
    c.idDaConta = sessao.idDaConta();
    c.fotoDoUsuario = sessao.fotoDaConta();
    // A name made only of spaces counts as missing and gives way to the store's local name. The
    // trimming serves the test alone: a usable name is passed on with its spaces.
    c.nomeDoUsuario = (sessao.conta() && !sessao.conta()->name.trimmed().isEmpty()) ? sessao.conta()->name
                                                                                    : store.localName();
    c.mostrarRaciocinio = store.showReasoning();
    // The tick is worked out only for a user's message in a conversation that has a room;
    // otherwise the field keeps its default.
    if (const std::optional<QString> sala = servicos.compartilhado.salaDe(m.conversationId);
        sala && m.role == u"user")
        c.tique = ChatCompartilhado::tiqueDe(m, servicos.compartilhado.estadoDeSala(*sala), c.idDaConta);
    c.escuro = tema::atual().escuro();
    if (m.role == u"assistant") {
        std::optional<Conversation> conversa;
        // Only the open conversation is looked up here. For a message of another one, the provider
        // is asked for with an empty optional.
        if (aberta.ehAberta(m.conversationId)) conversa = aberta.atual();
        const std::optional<ProviderProfile> perfil = provedores.provedorDaConversa(conversa);
        // The header's brand badge: the provider first, the model's name second.
        c.perfilDoProvedor = perfil;
        // While the answer is still being generated this stays at its default, even when the
        // provider is already known.
        if (perfil && !m.geracaoAoVivo) c.daCasa = provedores.ehDaCasa(*perfil);
    }
    // Copies of the ids, because the callbacks run after this call has returned and `m` is only
    // borrowed for its length.
    const QString conversaId = m.conversationId;
    const QString mensagemId = m.id;
    ConversaAberta* dona = &aberta;
    c.aoSalvarBloco = [conversaId, mensagemId, dona](QString antigo, QString novo, int indice) {
        return dona->editarBlocoDeTextoDaMensagem(std::move(antigo), conversaId, mensagemId, std::move(novo),
                                                  indice);
    };
    // `provedores` is a local reference, so its address is that of the service itself and stays
    // good after the return.
    c.aoGravarVideo = [provedores = &provedores, dona](Message mensagem, ContentPart parte,
                                                       std::optional<QString> capa,
                                                       std::optional<ContentPart> copia) {
        return app_state::atualizarVideoGerado(*provedores, *dona, std::move(mensagem), std::move(parte),
                                               std::move(capa), std::move(copia));
    };
    c.loja = &servicos.loja;
    c.revisaoDasFixadas = &servicos.revisaoDasFixadas;
    c.aoAlternarFixada = [servicos](Message mensagem) {
        return acoes_mensagem_pessoal::alternarMensagemFixada(std::move(mensagem), servicos);
    };
    c.aoAbrirFixadas = [servicos](QWidget* contexto, QString conversa) {
        return acoes_mensagem_pessoal::abrirMensagensFixadas(contexto, std::move(conversa), servicos);
    };
    return c;
}

void preencherPreferencias(EntradasDaMensagem& e, const Store& store) {
    e.densidade = store.densidadeDaConversa();
    e.estiloDosLinks = store.estiloDosLinksDaConversa();
    e.mostrarCartoesDeFontes = store.mostrarCartoesDeFontes();
    e.tamanhoDosCartoesDeFontes = store.tamanhoDosCartoesDeFontes();
}

// Gives nothing for an empty id, an unknown conversation, one outside code mode, or a project that
// is not found or not on this computer. The open conversation is taken before the list's entry
// with the same id.
std::optional<QString> raizDosLinks(const QString& conversaId, const ServicosDaMensagem& servicos) {
    if (conversaId.isEmpty()) return std::nullopt;
    const ConversaAberta& aberta = servicos.conversaAberta;
    std::optional<Conversation> conversa;
    if (aberta.ehAberta(conversaId))
        conversa = aberta.atual();
    else
        for (const Conversation& c : servicos.lista.conversas())
            if (c.id == conversaId) {
                conversa = c;
                break;
            }
    // Only a conversation in code mode has a project for its links, and only one on
    // this computer.
    if (!conversa || !conversa->codigo) return std::nullopt;
    const auto projeto = servicos.projetos.porNome(conversa->projeto);
    // The test for a missing project has to come first, since the others dereference it.
    if (!projeto || projeto->remoto() || projeto->naRede() || !servicos.projetos.daquiMesmo(*projeto))
        return std::nullopt;
    return projeto->caminho;
}

void ligar(MessageView* vista, ServicosDaMensagem servicos) {
    QObject::connect(
        vista, &MessageView::linkAtivado, vista,
        [v = QPointer<MessageView>(vista), servicos](const QString& destino, const QString& titulo) {
            // The message is read when the signal comes, not when it was connected, so the same
            // connection serves whatever message the view holds by then.
            if (!v || !v->entradas().mensagem) return;
            const QString conversaId = v->entradas().mensagem->conversationId;
            assincrono::soltar(links_da_conversa::abrirLinkDaConversa(
                                   v, destino, raizDosLinks(conversaId, servicos), titulo),
                               u"[mensagem] link: "_qs);
        });
    QObject::connect(vista, &MessageView::avaliacaoPedida, vista,
                     [v = QPointer<MessageView>(vista), aberta = &servicos.conversaAberta,
                      loja = &servicos.loja](const QString& a) {
                         if (!v || !v->entradas().mensagem) return;
                         // The coroutine's lambda captures nothing and takes everything as
                         // parameters. Parameters are copied into the coroutine's frame, while
                         // captures would stay in the temporary lambda, which is gone at the end
                         // of this statement although the rating may still be suspended.
                         assincrono::soltar(
                             [](QPointer<MessageView> vista, Message m, QString avaliacao,
                                ConversaAberta* aberta, const Store* loja) -> QCoro::Task<> {
                                 co_await acoes_mensagem_pessoal::avaliarMensagem(
                                     vista, std::move(m), std::move(avaliacao), *aberta, *loja);
                             }(v, *v->entradas().mensagem, a, aberta, loja),
                             u"[mensagem] avaliação: "_qs);
                     });
}

} // namespace contexto_da_mensagem
