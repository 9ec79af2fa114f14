// Conversations opened by a notice. An MCP notice is kept per conversation, its server
// switched on there, and what the person answers is recorded on the account server. In an
// agent's notice the person's words are forwarded to the agent through the account server,
// and what happened to them is kept for the model's instructions.

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/servicos.h"
#include "core/avisos/aviso_conversa.h"
#include "core/base/depuracao.h"
#include "core/base/espera_com_prazo.h"
#include "core/conversas/modo_codigo.h"
#include "core/espelho/espelho.h"
#include "core/projetos/projeto.h"
#include "core/rede/transport_erro.h"
#include "data/db.h"
#include "data/store.h"
#include "sync/zu_sync.h"

#include <memory>

namespace {

// The utterance record and the forwarding must never hold a turn back for long; the
// older answer path may take the client's whole request limit.
constexpr qint64 kPrazoDoRegistroMs = 6'000;
// The log and error texts below spell these limits out as 6 s and 20 s, so a changed value needs
// its text changed with it.
constexpr qint64 kPrazoDoCaminhoAntigoMs = 20'000;

bool temParteDePlano(const QList<ContentPart>& anexos) {
    for (const ContentPart& p : anexos)
        if (p.type() == u"plano") return true;
    return false;
}

// The request may outlive the caller's wait; it keeps its own client.
QCoro::Task<Json> encaminhar(std::shared_ptr<ZuSync> c, QString identidade, QString texto, QString classe,
                             QString id, bool executaNoApp) {
    // The strings are taken by value for the same reason as the client: the coroutine frame must
    // own them when comPrazo has stopped waiting and the caller's locals are gone.
    co_return co_await c->encaminharAviso(identidade, texto, classe, id, executaNoApp);
}

// Same ownership rule as encaminhar. Client and strings live in this frame, not in the caller.
QCoro::Task<Json> responderPeloCaminhoAntigo(std::shared_ptr<ZuSync> c, QString identidade, QString texto) {
    co_return co_await c->responderAviso(identidade, texto);
}

} // namespace

// Finds the external server that matches the notice and stores it as the conversation's only
// selected server. No match means no change. A second call finds the list it wrote before and
// stops, so repeating it is harmless. It does not emit mudou; lembrarAvisoMcp does that for its
// own call.
QCoro::Task<> AjustesDaConversa::ligarMcpDoAviso(QString conversaId, AvisoMcp aviso) {
    const auto slug = _slugDoAvisoMcp(aviso);
    if (!slug) co_return;
    MapaDeListas mapa = servicos::store().mcpsPorConversa();
    // The person's own choice is never changed.
    if (!mapa.value(conversaId).isEmpty()) co_return;
    // Written straight into the selection, without the checks of alternarMcpNaConversa.
    // mcpsAtivosDe still filters by switched-on state and by place when the selection is used, so
    // a stored slug alone does not mean the server serves the conversation.
    mapa.insert(conversaId, QStringList{*slug});
    co_await servicos::store().setMcpsPorConversa(mapa);
}

// Stores the notice, takes the conversation out of ZU mode in the database and in the open copy,
// then selects the server. Without a notice, or while the conversation is busy, nothing is stored.
// A newer notice for the same conversation replaces the older one, because the map holds one
// object per id.
QCoro::Task<> AjustesDaConversa::lembrarAvisoMcp(QString conversaId, std::optional<AvisoMcp> aviso) {
    if (!aviso || _anfitriao.conversaOcupada(conversaId)) co_return;
    Store& s = servicos::store();
    MapaDeObjetos avisos = s.avisosMcp();
    avisos.insert(conversaId, aviso->toJson());
    co_await s.setAvisosMcp(avisos);
    // External MCP servers are not used in ZU mode, so the notice's conversation leaves it.
    if (auto linha = co_await servicos::db().getConversation(conversaId); linha && linha->zu) {
        linha->zu = false;
        // The first argument is the ZU value just set. Code mode depends on it and on the project,
        // so it has to be worked out again whenever ZU changes.
        linha->codigo =
            app_state::codigoCanonico(false, linha->projeto, servicos::store(), servicos::projetos());
        co_await servicos::db().upsertConversation(*linha);
    }
    // The open conversation is a separate copy of the row. If it kept zu = true, the next
    // atualizarAtual would write that whole copy back and undo the change above.
    _anfitriao.mudarConversaAberta(conversaId, [](Conversation& aberta) {
        aberta.zu = false;
        aberta.codigo =
            app_state::codigoCanonico(false, aberta.projeto, servicos::store(), servicos::projetos());
    });
    co_await ligarMcpDoAviso(conversaId, *aviso);
    Q_EMIT mudou();
}

// Tells the account server what the person said and keeps no result. Timeouts and exceptions end
// in the log, so the turn that waits for this goes on in both cases.
QCoro::Task<> AjustesDaConversa::registrarFalaNoAvisoMcp(Conversation conversa, QString texto,
                                                         QString mensagemId) {
    const auto perfil = _anfitriao.provedorDaSincronia();
    // Text and remote id of blanks only count as empty. Without a remote id the conversation is
    // not known on the account server, so there is nothing to attach the utterance to.
    if (!perfil || texto.trimmed().isEmpty() || conversa.remoteId.value_or(QString()).trimmed().isEmpty())
        co_return;
    try {
        const QString chave = co_await _anfitriao.chaveDoPerfil(perfil->id);
        auto cliente = std::make_shared<ZuSync>(perfil->baseUrl, chave, ZuSync::limitePadraoMs);
        // The last argument of encaminhar is true here and false in entregarAoAgenteDaVps: in an
        // MCP notice's conversation the app's own turn does the work.
        const auto resposta = co_await espera_com_prazo::comPrazo(
            encaminhar(cliente, app_state::identidadeDoEspelho(conversa), texto,
                       aviso_conversa::nomeDaFala(aviso_conversa::classificarFalaNoAviso(texto)), mensagemId,
                       true),
            kPrazoDoRegistroMs);
        // comPrazo reports a timeout as an empty result, not as an exception, so it needs its own
        // log line.
        if (!resposta)
            depuracao::escrever(QStringLiteral("[aviso-mcp] registro da fala falhou: sem resposta em 6 s"));
    } catch (...) {
        depuracao::escrever(QStringLiteral("[aviso-mcp] registro da fala falhou: ") +
                            depuracao::textoDoErro(std::current_exception()));
    }
}

// Decides whether an utterance may leave for the agent at all. With origem "monitor",
// sincronização on, a remote id and the text "ok" it is true; one attachment, a blank text or
// origem " sinapse " (trimmed first) makes it false.
bool app_state::avisoPodeIrAoAgenteDaVps(const Conversation& conversa, bool temAnexos, const QString& texto) {
    const QString origem = conversa.origem.trimmed();
    return !origem.isEmpty() && origem != u"sinapse" && conversa.sincroniza &&
           !conversa.remoteId.value_or(QString()).trimmed().isEmpty() && !texto.trimmed().isEmpty() &&
           !temAnexos;
}

// True means the agent has already answered and the model's turn must not run; only the older path
// can give it. A successful forwarding still returns false: the model answers, and the record in
// _encaminhamentosDeAviso tells its instructions what became of the person's words.
QCoro::Task<bool> AjustesDaConversa::entregarAoAgenteDaVps(Conversation conversa, QString texto,
                                                           QList<ContentPart> anexos, QString mensagemId) {
    // A new utterance replaces the record of the last forwarding.
    _encaminhamentosDeAviso.remove(conversa.id);
    // In an MCP notice's conversation the notice's server joins the conversation and the
    // account server hears what the person said; the turn runs as usual.
    if (const std::optional<AvisoMcp> aviso = avisoMcpDe(conversa)) {
        // Tried again on each utterance because the matching server may have been added after the
        // notice arrived, when lembrarAvisoMcp found none.
        co_await ligarMcpDoAviso(conversa.id, *aviso);
        co_await registrarFalaNoAvisoMcp(conversa, texto, mensagemId);
        co_return false;
    }
    if (temParteDePlano(anexos) || !app_state::avisoPodeIrAoAgenteDaVps(conversa, !anexos.isEmpty(), texto))
        co_return false;
    // The early exits from here to the request leave no record, since the old one was removed at
    // the top. encaminhamentoDoAviso then answers nullopt and the turn is an ordinary one.
    const auto perfil = _anfitriao.provedorDaSincronia();
    if (!perfil || !perfil->zuSync) co_return false;

    // Classified once. The class goes to the server by name, and whether it is acao also decides
    // what is recorded, on success and on failure.
    const FalaNoAviso fala = aviso_conversa::classificarFalaNoAviso(texto);
    const bool pedeAcao = fala == FalaNoAviso::acao;
    QString chave;
    try {
        chave = co_await _anfitriao.chaveDoPerfil(perfil->id);
    } catch (...) {
        co_return false;
    }
    if (chave.isEmpty()) co_return false;
    auto cliente = std::make_shared<ZuSync>(perfil->baseUrl, chave, ZuSync::limitePadraoMs);
    const QString identidade = app_state::identidadeDoEspelho(conversa);
    const QString id = conversa.id;
    const QString origem = conversa.origem.trimmed();
    QString falha;
    // C++ does not allow co_await inside a catch handler. The handler only sets this flag, and the
    // older path is awaited after the try block.
    bool caminhoAntigo = false;
    try {
        const auto resposta = co_await espera_com_prazo::comPrazo(
            encaminhar(cliente, identidade, texto, aviso_conversa::nomeDaFala(fala), mensagemId, false),
            kPrazoDoRegistroMs);
        if (resposta) {
            EncaminhamentoDoAviso registro;
            const Json& r = *resposta;
            // The reply is read field by field with type checks, so a missing or wrongly typed
            // field falls back instead of throwing. With "agente" absent, a number or blank, the
            // name becomes the conversation's origem.
            const QString agente = r.is_object() && r.contains("agente") && r["agente"].is_string()
                                       ? json::qs(r["agente"]).trimmed()
                                       : QString();
            registro.agente = agente.isEmpty() ? origem : agente;
            // Only the boolean counts: a text "true" was not forwarded.
            registro.encaminhado = r.is_object() && r.contains("encaminhado") &&
                                   r["encaminhado"].is_boolean() && r["encaminhado"].get<bool>();
            registro.pedidoDeAcao = pedeAcao;
            // True only when an action was asked and nobody took it: acao with encaminhado false
            // gives true, while acao with encaminhado true, or plain talk, gives false.
            registro.semAplicador = pedeAcao && !registro.encaminhado;
            if (r.is_object() && r.contains("estado") && r["estado"].is_string())
                registro.estado = json::qs(r["estado"]);
            _encaminhamentosDeAviso.insert(id, registro);
            co_return false;
        }
        falha = u"[aviso] servidor indisponível; o modelo responde: sem resposta em 6 s"_qs;
    } catch (const LlmException& e) {
        // Other statuses are refusals by a server that has the route, and an exception without a
        // status means no HTTP answer came. Neither of them may try the older path.
        if (e.status && (*e.status == 404 || *e.status == 405)) {
            // A server without the forwarding route answers the notice the older way.
            caminhoAntigo = true;
        } else {
            falha = e.status ? u"[aviso] encaminhamento recusado: "_qs + e.mensagem
                             : u"[aviso] servidor indisponível; o modelo responde: "_qs + e.mensagem;
        }
    } catch (...) {
        falha = u"[aviso] servidor indisponível; o modelo responde: "_qs +
                depuracao::textoDoErro(std::current_exception());
    }
    if (caminhoAntigo) co_return co_await _avisoPeloCaminhoAntigo(cliente, *perfil, conversa, texto);
    depuracao::escrever(falha);
    // After a failure only a request for action leaves a record, so the model can know that it did
    // not reach the agent. For other talk the model simply answers.
    if (pedeAcao) {
        EncaminhamentoDoAviso registro;
        registro.agente = origem;
        registro.pedidoDeAcao = true;
        _encaminhamentosDeAviso.insert(id, registro);
    }
    co_return false;
}

// Sends the answer by the older route and waits up to 20 s. It returns true only when the reply
// holds the boolean "atendido" as true; an exception in any step is logged and becomes false,
// which hands the turn to the model.
QCoro::Task<bool> AjustesDaConversa::_avisoPeloCaminhoAntigo(std::shared_ptr<ZuSync> cliente,
                                                             ProviderProfile perfil, Conversation conversa,
                                                             QString texto) {
    try {
        const auto resposta = co_await espera_com_prazo::comPrazo(
            responderPeloCaminhoAntigo(cliente, app_state::identidadeDoEspelho(conversa), texto),
            kPrazoDoCaminhoAntigoMs);
        // Thrown so that a timeout takes the same logged exit as the other failures.
        if (!resposta) throw std::runtime_error("sem resposta em 20 s");
        const Json& r = *resposta;
        if (!r.is_object() || !r.contains("atendido") || !r["atendido"].is_boolean() ||
            !r["atendido"].get<bool>())
            co_return false;
        if (r.contains("conversation") && r["conversation"].is_object()) {
            // The order matters: the account's copy is applied first, then the list is read again,
            // and only then is the screen reopened, so it shows the new messages.
            co_await _anfitriao.aplicarConversaDaConta(perfil, ZuConversation::fromJson(r["conversation"]));
            co_await _anfitriao.recarregarConversas();
            // The person may have opened another conversation during the wait; that one must not
            // be replaced.
            if (const auto aberta = _anfitriao.conversaAberta(); aberta && aberta->id == conversa.id)
                co_await _anfitriao.reabrirConversa(conversa.id);
        }
        Q_EMIT mudou();
        co_return true;
    } catch (...) {
        depuracao::escrever(u"[aviso] agente da VPS indisponível; segue o modelo: "_qs +
                            depuracao::textoDoErro(std::current_exception()));
        co_return false;
    }
}

// Before the preferences are loaded the map cannot tell whether a notice exists, so the answer is
// nullopt.
std::optional<AvisoMcp> AjustesDaConversa::avisoMcpDe(const Conversation& conversa) const {
    if (!servicos::store().preferenciasCarregadas()) return std::nullopt;
    // The local map keeps the iterator below valid; it must live until fromJson has read the
    // entry.
    const MapaDeObjetos avisos = servicos::store().avisosMcp();
    const auto it = avisos.constFind(conversa.id);
    return it == avisos.cend() ? std::nullopt : AvisoMcp::fromJson(*it);
}

// Reduces each external server to its on state, slug and URL, and leaves the matching to
// slugDoAvisoMcp. An empty result means no server fits the notice.
std::optional<QString> AjustesDaConversa::_slugDoAvisoMcp(const AvisoMcp& aviso) const {
    QList<aviso_mcp::ResumoDoServidor> resumos;
    for (const ServidorMcp& s : servidoresMcpExternos())
        resumos << aviso_mcp::ResumoDoServidor{s.ligado, s.slug(), s.url};
    return aviso_mcp::slugDoAvisoMcp(aviso, resumos);
}

// Selection is not enough here. The server must be among those offered, so ZU mode, a switched-off
// server, a place it does not allow or another exclusive server makes this false.
bool AjustesDaConversa::mcpDoAvisoNaConversa(const Conversation& conversa, const AvisoMcp& aviso) const {
    const auto slug = _slugDoAvisoMcp(aviso);
    return slug && mcpsOferecidosEm(conversa).contains(*slug);
}

// Returns a copy, so it stays valid when the next utterance removes the record.
std::optional<EncaminhamentoDoAviso>
AjustesDaConversa::encaminhamentoDoAviso(const QString& conversaId) const {
    const auto it = _encaminhamentosDeAviso.constFind(conversaId);
    if (it == _encaminhamentosDeAviso.cend()) return std::nullopt;
    return *it;
}

void AjustesDaConversa::definirEncaminhamentoParaTeste(const QString& conversaId,
                                                       const EncaminhamentoDoAviso& registro) {
    _encaminhamentosDeAviso.insert(conversaId, registro);
}
