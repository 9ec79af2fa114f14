// A thumbs-up or thumbs-down on an answer: stored in the answer itself, then sent to the
// account server as an aggregated event of counts and codes (never conversation text).
// The send is best effort: the stored rating never depends on it.

#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/servicos.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/relogio.h"
#include "core/tarefas/missao_longa.h"
#include "core/turno/avaliacao_resposta.h"
#include "data/db.h"
#include "llm/registry.h"
#include "sync/zu_sync.h"

namespace {

// Serves twice: as the label given to the detached task, and as the prefix the send's own catch
// writes.
const QString kTagDoEnvio = QStringLiteral("[avaliacao-resposta] envio agregado falhou: ");

// A missing key or a value that is not an array counts as 0, so a partial record lowers a figure
// instead of stopping the event.
qint64 tamanhoDaLista(const Json& objeto, const char* chave) {
    const Json* lista = json::campo(objeto, chave);
    return lista && lista->is_array() ? qint64(lista->size()) : 0;
}

} // namespace

QString ConversaAberta::rotuloDoProvedorParaAvaliacao(const std::optional<ProviderProfile>& perfil) {
    if (!perfil) return QStringLiteral("unknown");
    if (perfil->usaContaOficial()) {
        // Trimmed before the test, so a runtime id of blanks only falls back to the kind's name;
        // the preset below follows the same rule.
        const QString runtime = perfil->runtimeId.trimmed();
        return u"conta-"_qs + (runtime.isEmpty() ? models::nomeDoKind(perfil->kind) : runtime);
    }
    const QString preset = perfil->presetId.value_or(QString()).trimmed();
    return preset.isEmpty() ? models::nomeDoKind(perfil->kind) : preset;
}

avaliacao_resposta::DadosDaAvaliacao ConversaAberta::_figurasDaAvaliacao(const Message& mensagem) {
    avaliacao_resposta::DadosDaAvaliacao d;
    d.model = mensagem.model;
    d.status = mensagem.status;
    d.tools = mensagem.acoes.size();
    // Counts the actions that did not end ok; the proof's own list is added further down. With 5
    // actions, 2 of them not ok, and 1 entry in "falhas", tools is 5 and failures is 3.
    d.failures = std::count_if(mensagem.acoes.cbegin(), mensagem.acoes.cend(),
                               [](const AcaoDaIa& a) { return !a.ok(); });
    if (mensagem.execucao) {
        // Kept under a name because `prova` points into it.
        const Json& registro = mensagem.execucao->toJson();
        d.fallbacks = tamanhoDaLista(registro, "trocas_de_motor");
        if (const Json* prova = json::campo(registro, "comprovante"); prova && prova->is_object()) {
            d.failures += tamanhoDaLista(*prova, "falhas");
            d.tests = tamanhoDaLista(*prova, "verificacoes");
        }
    }
    // An absent duration or token count is sent as 0, so 0 can also mean "not measured"; with only
    // 120 output tokens known, the total is 120.
    d.durationMs = mensagem.duracaoMs.value_or(0);
    d.tokens = mensagem.tokensIn.value_or(0) + mensagem.tokensOut.value_or(0);
    return d;
}

QCoro::Task<bool> ConversaAberta::avaliarResposta(Message mensagem, QString avaliacao, QString motivo) {
    if (mensagem.role != u"assistant" || mensagem.status == QLatin1String(models::statusStreaming) ||
        (avaliacao != u"up" && avaliacao != u"down"))
        co_return false;
    // Read before the parts are rebuilt, as the event carries the previous rating and reason
    // beside the new ones.
    const QString anterior = mensagem.avaliacaoResposta();
    const QString motivoAnterior = mensagem.motivoAvaliacaoResposta();
    // A reason that comes with "up" is dropped; storage, the regression record and the event all
    // get this normalised value, not the raw `motivo`.
    const QString mantido =
        avaliacao == u"down" ? avaliacao_resposta::normalizarMotivoAvaliacao(motivo) : QString();

    // Leaves exactly one rating part, at the end, however often the answer is rated: text, "up",
    // text rated "down" becomes text, text, "down".
    QList<ContentPart> partes;
    for (const ContentPart& p : mensagem.parts)
        if (p.type() != u"response_feedback") partes << p;
    partes << ContentPart::responseFeedback(avaliacao, mantido);
    mensagem.parts = std::move(partes);
    // Saved before anything else sees it: if this throws, the open list keeps the old rating and
    // no event goes out.
    co_await servicos::db().upsertMessage(mensagem);

    // A successful replacement has already emitted mudou(); emitting only on false tells listeners
    // about an answer outside the open list without a second signal.
    if (!substituirMensagem(mensagem)) Q_EMIT mudou();
    // A thumbs-down for an operational reason on a mission's answer becomes a regression scenario to
    // review; a thumbs-up withdraws it. Its failure never undoes the rating.
    try {
        // The call itself is inside the try as well as the wait, so an exception from either ends
        // in the log and the send still starts.
        auto regressao = servicos::missoesLongas().registrarFeedbackParaRegressao(
            relogio::agoraMs(), avaliacao, mensagem.conversationId, mensagem.status, mensagem.id, mantido);
        co_await std::move(regressao);
    } catch (...) {
        depuracao::escrever(QStringLiteral("[avaliacao-resposta] regressao local nao persistiu: ") +
                            depuracao::textoDoErro(std::current_exception()));
    }
    // Not awaited, so the caller never waits for the network. The four texts share one type and a
    // swap would compile: new rating, old rating, new reason, old reason.
    assincrono::soltar(sincronizarAvaliacaoResposta(mensagem, avaliacao, anterior, mantido, motivoAnterior),
                       kTagDoEnvio);
    co_return true;
}

QCoro::Task<> ConversaAberta::sincronizarAvaliacaoResposta(Message mensagem, QString avaliacao,
                                                           QString anterior, QString motivo,
                                                           QString motivoAnterior) {
    try {
        // Without an account, a sync profile or a key the send ends quietly: nothing is logged and
        // nothing is queued for later.
        if (!_anfitriao.contaConectada()) co_return;
        const std::optional<ProviderProfile> sync = _anfitriao.provedorDaSincronia();
        if (!sync) co_return;
        const QString chave = co_await _anfitriao.chaveDoPerfil(sync->id);
        if (chave.isEmpty()) co_return;

        // Needed only for the provider and mode; the open conversation is copied from memory,
        // which spares a database read.
        std::optional<Conversation> conversa;
        if (ehAberta(mensagem.conversationId))
            conversa = _atual;
        else
            conversa = co_await servicos::db().getConversation(mensagem.conversationId);
        // The profile being reported, not `sync`, which is where the event goes. It stays empty
        // when the conversation or its provider is not found, and the label is then "unknown".
        std::optional<ProviderProfile> perfil;
        if (conversa)
            for (const ProviderProfile& p : _anfitriao.provedores())
                if (p.id == conversa->providerId) {
                    perfil = p;
                    break;
                }

        avaliacao_resposta::DadosDaAvaliacao d = _figurasDaAvaliacao(mensagem);
        d.version = registry::versaoDoApp();
        d.build = registry::buildDoApp();
        d.provider = rotuloDoProvedorParaAvaliacao(perfil);
        // Order decides: code mode wins over zu, and a conversation that was not found counts as
        // "chat".
        d.mode = !conversa                            ? QStringLiteral("chat")
                 : _anfitriao.modoCodigoDe(*conversa) ? QStringLiteral("code")
                 : _anfitriao.zu(*conversa)           ? QStringLiteral("zu")
                                                      : QStringLiteral("chat");
        d.rating = avaliacao;
        d.reason = motivo;
        d.previousRating = anterior;
        d.previousReason = motivoAnterior;
        const Json evento = avaliacao_resposta::eventoDeAvaliacaoResposta(d);

        const ZuSync cliente(sync->baseUrl, chave, ZuSync::limitePadraoMs);
        co_await cliente.enviarEvidenciaCoding(evento);
    } catch (...) {
        depuracao::escrever(kTagDoEnvio + depuracao::textoDoErro(std::current_exception()));
    }
}
