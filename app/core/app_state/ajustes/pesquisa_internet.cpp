// Internet research mode of a conversation, and the block of a prompt that asks for
// research while it is switched off or impossible: such a prompt is stored with a
// notice instead of being answered from the model's memory.

#include "core/app_state/ajustes/pesquisa_internet.h"

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/servicos.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/registros/ids.h"
#include "data/db.h"
#include "data/store.h"

#include <QRegularExpression>

namespace {

// White space as browser expressions see it (\s), not only ASCII.
bool ehEspaco(char16_t c) {
    // This goes beyond ASCII because a pasted no-break space (0xA0) or byte order mark (0xFEFF)
    // would otherwise stay in the text as an ordinary character and sit between the words the
    // patterns look for.
    switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

// Lower-cases the text, turns each run of white space into one space and drops it at both ends: "
// Pesquise \n na  Web " becomes "pesquise na web". The patterns rely on this, as their "." does
// not match a line break and their distance limits count characters.
QString normalizado(const QString& texto) {
    const QString baixo = texto.toLower();
    QString saida;
    saida.reserve(baixo.size());
    bool espaco = false;
    for (const QChar c : baixo) {
        if (ehEspaco(c.unicode())) {
            espaco = true;
            continue;
        }
        // The pending space is written only when another character follows, so trailing white
        // space never reaches the result; the isEmpty test does the same for leading white space.
        if (espaco && !saida.isEmpty()) saida += u' ';
        espaco = false;
        saida += c;
    }
    return saida;
}

// PCRE without Unicode properties gives the ASCII-only \b and \w of the patterns.
QRegularExpression padrao(const QString& p) {
    return QRegularExpression(p, QRegularExpression::CaseInsensitiveOption);
}

// Both groups are spliced into larger patterns, so their parentheses must stay: without them each
// "|" would split the whole pattern instead of just the list of words.
const QString verbos =
    QStringLiteral("(pesquis\\w*|busqu\\w*|procur\\w*|consul\\w*|verifiqu\\w*|vej\\w*|search\\w*)");
const QString lugares = QStringLiteral("(internet|web|comunidade)");

} // namespace

// The comparison is case-sensitive, so a caller holding a value in mixed case must lower it first:
// "OFF" would read "auto".
QString app_state::modoWebNormalizado(const QString& modo) {
    return modo == u"auto" || modo == u"on" || modo == u"off" ? modo : QStringLiteral("auto");
}

// Two kinds of sentence that mention research without asking for it now are ruled out first; then
// a link with a reading verb, or a research verb near a place in either order, counts as a
// request.
bool app_state::pedidoPedePesquisaInternet(const QString& texto) {
    // Standing instructions, such as "sempre que eu pedir, pesquise na internet", describe a habit
    // and not a request for this prompt.
    static const QRegularExpression habito =
        padrao(u"\\b(toda vez|sempre que|automaticamente)\\b.{0,100}\\b"_qs + verbos + u"\\b.{0,80}\\b"_qs +
               lugares + u"\\b"_qs);
    // Questions about the assistant itself, such as "o modelo pesquisa na internet?". The pattern
    // is anchored at both ends: with more words after the place, as in "o modelo pesquisa na
    // internet o clima?", it no longer matches and the general patterns decide.
    static const QRegularExpression sobreOAssistente =
        padrao(u"^(?:o\\s+)?(?:ele|ela|modelo|lumora|app|aplicativo|voce|você|vc|isso)\\b.{0,60}\\b"_qs +
               verbos + u"\\b.{0,40}\\b"_qs + lugares + u"\\b\\s*[?!.]*$"_qs);
    static const QRegularExpression link = padrao(u"https?://"_qs);
    static const QRegularExpression leitura =
        padrao(u"\\b(abra|abrir|acesse|acessar|leia|ler|analise|analisar|confira|conferir)\\b"_qs);
    // In "pesquise na internet o clima" the verb is "pesquise", the gap is " na " and the place is
    // "internet". More than 80 characters between the two words is no match.
    static const QRegularExpression verboELugar =
        padrao(u"\\b"_qs + verbos + u"\\b.{0,80}\\b"_qs + lugares + u"\\b"_qs);
    static const QRegularExpression lugarEVerbo =
        padrao(u"\\b"_qs + lugares + u"\\b.{0,40}\\b"_qs + verbos + u"\\b"_qs);

    const QString t = normalizado(texto);
    if (t.isEmpty()) return false;
    // This has to run before the positive tests, because both kinds of sentence contain a verb and
    // a place and would pass them as well.
    if (habito.match(t).hasMatch() || sobreOAssistente.match(t).hasMatch()) return false;
    if (link.match(t).hasMatch() && leitura.match(t).hasMatch()) return true;
    return verboELugar.match(t).hasMatch() || lugarEVerbo.match(t).hasMatch();
}

// Without a conversation to read, zu() decides in place of the conversation's own flag.
bool AjustesDaConversa::webPermitidaEm(const std::optional<Conversation>& conversa) const {
    const std::optional<Conversation> c = _ouAberta(conversa);
    const bool emZu = c ? c->zu : zu();
    return !emZu && mcpsAtivosDe(c).isEmpty();
}

// The effective mode, not the stored one: where research is not permitted it reads "off" while the
// stored webMode stays untouched, so that choice applies again once research is permitted.
QString AjustesDaConversa::modoPesquisaDe(const std::optional<Conversation>& conversa) const {
    if (!webPermitidaEm(conversa)) return QStringLiteral("off");
    const std::optional<Conversation> c = _ouAberta(conversa);
    // Lowering comes before normalizing, or a stored "OFF" would turn into "auto" and count as
    // switched on.
    const QString modo = (c ? c->webMode : servicos::store().defaultWebMode()).toLower();
    return app_state::modoWebNormalizado(modo);
}

// Both "auto" and "on" count as switched on.
bool AjustesDaConversa::pesquisaLigadaEm(const std::optional<Conversation>& conversa) const {
    return modoPesquisaDe(conversa) != u"off";
}

// Says whether research could run, whatever the mode. One of three is enough: a provider that
// supports it, an active search server, or a sync provider together with an account.
bool AjustesDaConversa::pesquisaDisponivelEm(const std::optional<Conversation>& conversa) const {
    const auto perfil = _anfitriao.provedorDaConversa(_ouAberta(conversa));
    if (perfil && perfil->supportsWeb) return true;
    const bool servidorProprio = servicos::store().activeSearchServerId().has_value();
    if (!servidorProprio && (!_anfitriao.provedorDaSincronia() || !_anfitriao.temConta())) return false;
    return true;
}

std::optional<BloqueioDePesquisa> AjustesDaConversa::bloqueioDePesquisa(const Conversation& conversa,
                                                                        const QString& texto) const {
    if (!app_state::pedidoPedePesquisaInternet(texto) || conversa.zu) return std::nullopt;
    // An active MCP server excludes research: the prompt goes on unblocked.
    if (!webPermitidaEm(conversa)) return std::nullopt;
    const auto perfil = _anfitriao.provedorDaConversa(conversa);
    const QString linha = u"[internet] pedido_externo conversa="_qs + conversa.id;
    // A missing provider counts as unavailable even when a search server is active, as the pair of
    // tests shows.
    if (perfil && pesquisaDisponivelEm(conversa)) {
        // Permission was checked above, so "off" here can only come from the chosen mode, which
        // the user is able to change.
        if (pesquisaLigadaEm(conversa)) {
            depuracao::escrever(linha + u" estado=liberada provider="_qs + perfil->id);
            return std::nullopt;
        }
        depuracao::escrever(linha + u" estado=desligada provider="_qs + perfil->id);
        return BloqueioDePesquisa::desligada;
    }
    depuracao::escrever(linha + u" estado=indisponivel provider="_qs + (perfil ? perfil->id : u"nenhum"_qs));
    return BloqueioDePesquisa::indisponivel;
}

// Stores the prompt as completed and, after it, a blocked system message naming the reason.
// ativarInternetEContinuarEm later finds the prompt through this pair, so role, status, error,
// parentId and order must keep matching what it checks.
QCoro::Task<> AjustesDaConversa::registrarBloqueioDePesquisa(Conversation conversa, QString texto,
                                                             QList<ContentPart> anexos,
                                                             BloqueioDePesquisa bloqueio) {
    const std::optional<Conversation> abertaAgora = _anfitriao.conversaAberta();
    const bool aberta = abertaAgora && abertaAgora->id == conversa.id;
    // No co_await inside a conditional expression (see core/base/gcc12.h).
    QList<Message> anteriores;
    if (aberta)
        anteriores = _anfitriao.mensagensAbertas();
    else
        anteriores = co_await servicos::db().listMessages(conversa.id);

    QList<ContentPart> partes;
    if (!texto.isEmpty()) partes << ContentPart({.type = QStringLiteral("text"), .text = texto});
    partes << anexos;
    const qint64 quando = _anfitriao.instanteDepoisDe(anteriores);
    Message pedido(app_state::newId(), conversa.id, QStringLiteral("user"), partes, quando, quando);
    pedido.status = QStringLiteral("completed");
    anteriores << pedido;

    // Asked again with the prompt already in the list, so that the notice is dated against the
    // prompt and not only against the older messages.
    const qint64 depois = _anfitriao.instanteDepoisDe(anteriores);
    Message aviso(app_state::newId(), conversa.id, QStringLiteral("system"),
                  {ContentPart({.type = QStringLiteral("text"), .text = QString()})}, depois, depois);
    aviso.status = QStringLiteral("blocked");
    aviso.error = bloqueio == BloqueioDePesquisa::desligada ? QStringLiteral("internet_desligada")
                                                            : QStringLiteral("internet_indisponivel");
    aviso.parentId = pedido.id;

    co_await servicos::db().upsertMessage(pedido);
    co_await servicos::db().upsertMessage(aviso);
    _anfitriao.acrescentarMensagensAbertas(conversa.id, {pedido, aviso});
    co_await _anfitriao.tituloProvisorio(conversa, texto);
    Q_EMIT mudou();
}

// Repeats the permission and availability checks, as either may have changed since the prompt was
// blocked. The copy to be stored and the open conversation get the same mode and timestamp.
QCoro::Task<bool> AjustesDaConversa::_ativarWebEm(QString conversaId) {
    std::optional<Conversation> conversa = _anfitriao.conversaAberta();
    if (!conversa || conversa->id != conversaId)
        conversa = co_await servicos::db().getConversation(conversaId);
    if (!conversa || !webPermitidaEm(conversa) || !pesquisaDisponivelEm(conversa)) co_return false;
    const qint64 agora = app_state::nowMs();
    conversa->web = true;
    conversa->webMode = QStringLiteral("on");
    conversa->updatedAt = agora;
    _anfitriao.mudarConversaAberta(conversaId, [agora](Conversation& c) {
        c.web = true;
        c.webMode = QStringLiteral("on");
        c.updatedAt = agora;
    });
    co_await servicos::db().upsertConversation(*conversa);
    Q_EMIT mudou();
    co_return true;
}

// Answers a blocked prompt after switching research on. A false result from the checks before
// _ativarWebEm means nothing was changed.
QCoro::Task<bool> AjustesDaConversa::ativarInternetEContinuarEm(QString conversaId, QString avisoId) {
    if (_anfitriao.conversaOcupada(conversaId)) co_return false;
    std::optional<Conversation> conversa = _anfitriao.conversaAberta();
    const bool aberta = conversa && conversa->id == conversaId;
    QList<Message> lista;
    if (aberta) {
        lista = _anfitriao.mensagensAbertas();
    } else {
        conversa = co_await servicos::db().getConversation(conversaId);
        lista = co_await servicos::db().listMessages(conversaId);
    }
    if (!conversa) co_return false;

    qsizetype pos = -1;
    for (qsizetype i = 0; i < lista.size(); ++i) {
        const Message& m = lista[i];
        if (m.id == avisoId && m.role == u"system" && m.status == u"blocked" &&
            m.error == u"internet_desligada"_qs) {
            pos = i;
            break;
        }
    }
    // Covers both a notice that was not found (-1) and one in first place (0), which has no prompt
    // before it. In a list of prompt and notice, pos is 1 and the prompt is at 0.
    if (pos <= 0) co_return false;
    const Message& pedido = lista[pos - 1];
    if (pedido.role != u"user" || lista[pos].parentId != pedido.id) co_return false;
    // A later user message means the conversation has moved on, so the old prompt is not answered
    // out of order.
    for (qsizetype i = pos + 1; i < lista.size(); ++i)
        if (lista[i].role == u"user") co_return false;
    const Message bloqueado = pedido;
    // Research is switched on before the notice is deleted: if that is refused, the notice stays.
    if (!co_await _ativarWebEm(conversaId)) co_return false;

    co_await servicos::db().excluirMensagem(avisoId);
    _anfitriao.removerMensagemAberta(conversaId, avisoId);
    Q_EMIT mudou();
    const std::optional<Conversation> abertaAgora = _anfitriao.conversaAberta();
    const Conversation atual = abertaAgora && abertaAgora->id == conversaId ? *abertaAgora : *conversa;
    // The turn is not awaited, so true means it was started, not that an answer arrived.
    assincrono::soltar(_anfitriao.responderPedidoGuardado(atual, bloqueado),
                       QStringLiteral("[internet] turno falhou: "));
    co_return true;
}

// Saves the mode as the default even when a conversation is open, then applies it to that
// conversation. "off" is accepted everywhere; the other modes need permission.
QCoro::Task<> AjustesDaConversa::definirModoPesquisa(QString modo) {
    modo = app_state::modoWebNormalizado(modo);
    if (modo != u"off" && !webPermitidaEm()) co_return;
    co_await servicos::store().setDefaultWebMode(modo);
    if (!_anfitriao.conversaAberta()) {
        Q_EMIT mudou();
        co_return;
    }
    co_await atualizarAtual({.webMode = modo});
}
