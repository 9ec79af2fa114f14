/*
 * Sends one text through the helpdesk bridge in a way that lets a lost answer be settled later
 * without posting again. enviarTexto stores the record, posts it, reads the report and stores the
 * outcome; consultar takes a record that is still open and asks about the same operation. Both use
 * _aplicarResposta for the verdict and guardar for the write. The guard conferir is repeated after
 * waits, because the session, the inbox or the role may change while a coroutine is suspended.
 */
#include "mensagens/site/envio_chatwoot.h"

#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/texto/idioma.h"
#include "mensagens/banco/banco_mensagens.h"
#include "mensagens/conta_mensageiro.h"
#include "mensagens/mensageiros.h"
#include "mensagens/mensagens_estado.h"

#include <QHash>
#include <QRegularExpression>
#include <QUuid>
#include <limits>

using namespace Qt::StringLiterals;
using registros_mensagens::textoDe;

namespace {

// The text states that nothing went out, which is no longer certain once enviarTexto has stored
// its record. From then on its outer catch replaces this error with IntencaoSiteJaGuardada while
// the session is current.
[[noreturn]] void naoEnviada() {
    throw ErroDeEstado(envio_chatwoot_textos::textoEnvioSite(u"A mensagem não foi enviada."_s));
}

[[noreturn]] void respostaInvalida() {
    throw json::ErroDeFormato("cw_operacao_resposta");
}

// The session is current, the inbox is still connected under the same id, both records are
// bridged inboxes and the person may still answer on it.
void conferir(const MensagensEstado& estado, const SessaoDeMensagens& sessao, const ContaMensageiro& conta) {
    sessao.conferir();
    // Looked up afresh on each call: `conta` is the caller's copy from before the wait, so the
    // right to answer is read from the current record and not from that copy.
    const auto atual = estado.conta(conta.id);
    if (!atual || !envio_chatwoot::caixaSiteChatwoot(conta) || !envio_chatwoot::caixaSiteChatwoot(*atual) ||
        !atual->possoResponder())
        naoEnviada();
}

bool conversaValida(const QString& id) {
    // Ten digits at most always fit a signed 64-bit integer.
    static const QRegularExpression digitos(u"^[1-9][0-9]{0,9}$"_s);
    return digitos.match(id).hasMatch();
}

QString base(const ContaMensageiro& conta, const QString& conversaId) {
    // The id is checked before it becomes part of a path: "0", "015" or an id of eleven digits is
    // refused.
    if (!conversaValida(conversaId)) naoEnviada();
    return Mensageiro::_base(conta, conversaId);
}

// A helpdesk message id "cw.2.<inbox>.<conversation>.<n>", n of 1 to 10 digits, no leading zero.
bool idDaPonteValido(const QString& id, const ContaMensageiro& conta, const QString& conversaId) {
    // For the inbox "site:cw.2.3" and conversation "15" the prefix is "cw.2.3.15.", so
    // "cw.2.3.15.842" passes. The closing dot is what keeps "cw.2.3.151.8", from conversation 151,
    // out.
    const QString prefixo = u"cw.2."_s + conta.id.section(u'.', -1) + u'.' + conversaId + u'.';
    if (!id.startsWith(prefixo)) return false;
    static const QRegularExpression numero(u"^[1-9][0-9]{0,9}$"_s);
    return numero.match(id.mid(prefixo.size())).hasMatch();
}

// The store's own copy of the record (its monotonic status rule may have kept a stronger one).
QCoro::Task<MensagemMsg> guardar(MensagensEstado& estado, MensagemMsg m, SessaoDeMensagens sessao,
                                 std::shared_ptr<BancoMensagens> b) {
    // Writes, then reads the row back and adopts only its status and error; the other fields stay
    // the caller's. When the row is not found, the record returns as it was given. The session is
    // checked after both waits, so a result obtained under a session that has ended is not handed
    // on.
    co_await estado.guardarEnviada(m, sessao);
    sessao.conferir();
    const auto guardada = co_await b->mensagem(m.conta_id, m.id);
    sessao.conferir();
    if (guardada) {
        m.status = guardada->status;
        m.erro = guardada->erro;
    }
    co_return m;
}

QCoro::Task<std::shared_ptr<BancoMensagens>> bancoDa(MensagensEstado& estado, SessaoDeMensagens sessao,
                                                     ContaMensageiro conta) {
    auto b = co_await estado.banco(sessao);
    conferir(estado, sessao, conta);
    // The store must belong to the session's account, otherwise the record would be written among
    // another account's messages.
    if (!b || b->conta() != sessao.conta()) naoEnviada();
    co_return b;
}

} // namespace

IntencaoSiteJaGuardada::IntencaoSiteJaGuardada() : ErroDeEstado(texto()) {}

QString IntencaoSiteJaGuardada::texto() {
    return envio_chatwoot_textos::textoEnvioSite(
        u"Envio ainda não confirmado. Verifique o estado antes de enviar novamente."_s);
}

// Accepts only "cw-op:" followed by a lower-case version 4 UUID, which is why enviarTexto lowers
// the id it creates. consultar refuses a message for which this gives "".
QString EnvioSiteChatwoot::operacaoParaTeste(const QString& id) {
    static const QRegularExpression op(
        u"^cw-op:([a-f0-9]{8}-[a-f0-9]{4}-4[a-f0-9]{3}-[89ab][a-f0-9]{3}-[a-f0-9]{12})$"_s);
    const auto m = op.match(id);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Changes only the record in memory; storing it is up to the caller. "uncertain" is one of the two
// statuses for which consultar asks the server again.
void EnvioSiteChatwoot::_incerta(MensagemMsg& m) {
    m.status = u"uncertain"_s;
    m.erro = IntencaoSiteJaGuardada::texto();
}

// The record is written only after the checks of its branch have passed, so a report that throws
// leaves it as it was, and the callers then mark it uncertain.
void EnvioSiteChatwoot::_aplicarResposta(MensagemMsg& m, const Json& r) {
    if (!r.is_object() || !r.contains("ok") || r["ok"] != Json(true)) respostaInvalida();
    const auto op = r.find("operacao");
    // The emptiness test matters when the record's own id is not a bridge id: it yields "", which
    // would otherwise equal a report id that also reads as empty.
    if (op == r.end() || !op->is_object() || textoDe(*op, "id") != operacaoParaTeste(m.id) ||
        operacaoParaTeste(m.id).isEmpty())
        respostaInvalida();
    const QString estado = textoDe(*op, "estado");
    const auto idDaPonte = op->find("mensagem_id");
    // True when the report carries no message in either place. A null "mensagem_id" counts as
    // none, but a "mensagem" key counts as present even when null. The unconfirmed and refused
    // states require this, since a report naming a message contradicts them.
    const bool semMensagem = !r.contains("mensagem") && (idDaPonte == op->end() || idDaPonte->is_null());
    if (estado == u"confirmada") {
        const auto msg = r.find("mensagem");
        if (msg == r.end() || !msg->is_object()) respostaInvalida();
        // Only the id is filled in, which is the one field idDaPonteValido reads.
        ContaMensageiro conta;
        conta.id = m.conta_id;
        // Two ids are checked: the echoed message must carry this device's "cw-op:" id, with the
        // same account and conversation, while the operation's "mensagem_id" must be a helpdesk id
        // of that conversation.
        if (textoDe(*msg, "id") != m.id || textoDe(*msg, "conta") != m.conta_id ||
            textoDe(*msg, "conversa") != m.conversa_id || !msg->contains("minha") ||
            (*msg)["minha"] != Json(true) || textoDe(*msg, "status") != u"sent" || idDaPonte == op->end() ||
            !idDaPonte->is_string() || !idDaPonteValido(json::qs(*idDaPonte), conta, m.conversa_id))
            respostaInvalida();
        m.status = u"sent"_s;
        m.erro.clear();
    } else if (estado == u"em_envio" || estado == u"incerta") {
        if (!semMensagem) respostaInvalida();
        _incerta(m);
    } else if (estado == u"recusada") {
        if (!semMensagem) respostaInvalida();
        // Final as far as consultar is concerned: it returns a "failed" record without asking the
        // server.
        m.status = u"failed"_s;
        m.erro = envio_chatwoot_textos::textoEnvioSite(u"A mensagem não foi enviada."_s);
    } else {
        respostaInvalida();
    }
}

// The arguments taken by value live in the coroutine for its whole run; `estado` is a reference
// and must outlive the task.
QCoro::Task<MensagemMsg> EnvioSiteChatwoot::enviarTexto(MensagensEstado& estado, SessaoDeMensagens sessao,
                                                        ContaMensageiro conta, QString conversaId,
                                                        QString texto, QString aparelho, bool pelaIa,
                                                        QString respondeA, QString sugestao) {
    conferir(estado, sessao, conta);
    const QString rota = base(conta, conversaId);
    // The length is counted in code points, so 2,000 emoji that take 4,000 UTF-16 units still fit.
    // Trimming serves the emptiness test only: the text is stored and sent with its outer spaces.
    if (texto.trimmed().isEmpty() || texto.contains(QChar(u'\0')) || texto.toUcs4().size() > kMaiorTexto ||
        aparelho.isEmpty())
        naoEnviada();
    const auto b = co_await bancoDa(estado, sessao, conta);

    const QString operacao = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    MensagemMsg m;
    m.conta_id = conta.id;
    m.conversa_id = conversaId;
    m.id = u"cw-op:"_s + operacao;
    m.ts = relogio::agoraMs() / 1000;
    m.minha = true;
    m.origem = u"app"_s;
    m.tipo = u"text"_s;
    m.texto = texto;
    m.status = u"sending"_s;
    m.responde_a = respondeA;
    m.por_id = sessao.conta();
    m.autor_tipo = u"humano"_s;
    // This write has to come before the post: if the app stops while the request is under way, the
    // record and its operation id remain for consultar. A failure here leaves as it is, since
    // nothing was posted.
    m = co_await guardar(estado, std::move(m), sessao, b);
    // From here the intent is stored on this device: a failure of a check says so.
    try {
        // A refusal at this point comes before the post, yet it still reaches the caller as
        // IntencaoSiteJaGuardada, because the record already exists.
        conferir(estado, sessao, conta);
        Json corpo = {{"operacao_id", json::js(operacao)},
                      {"texto", json::js(texto)},
                      {"aparelho", json::js(aparelho)},
                      {"bridge_chatwoot_v1", true}};
        if (!respondeA.isEmpty()) corpo["responde_a"] = json::js(respondeA);
        if (pelaIa) corpo["pela_ia"] = true;
        if (!sugestao.isEmpty()) corpo["sugestao"] = json::js(sugestao);
        bool aplicada = false;
        try {
            // The session is copied, not moved, because the checks after the wait still need it.
            const Json r = co_await MensagensApi::pedir(sessao, u"POST"_s, rota + u"/texto"_s,
                                                        std::move(corpo), std::nullopt, kPrazoMs);
            conferir(estado, sessao, conta);
            _aplicarResposta(m, r);
            aplicada = true;
        } catch (const ErroDeEstado&) {
            // A guard (the account, the inbox or the role changed): not the post's outcome.
            if (!sessao.atual()) throw;
            // If the guard still passes, the state error did not come from a changed inbox or
            // role, and the send falls through to "uncertain".
            conferir(estado, sessao, conta);
        } catch (...) {
        }
        // Reached without a verdict after a time-out, a network error or a report that was
        // refused. The guard comes first because the catch-all above may have swallowed one of its
        // failures.
        if (!aplicada) {
            conferir(estado, sessao, conta);
            _incerta(m);
        }
        try {
            // The record is passed as a copy so that it stays usable when the write fails. In that
            // case even a confirmed send is returned as "uncertain", since the store may still
            // hold "sending"; consultar can settle it later.
            m = co_await guardar(estado, m, sessao, b);
        } catch (...) {
            conferir(estado, sessao, conta);
            _incerta(m);
        }
        conferir(estado, sessao, conta);
        co_return m;
    } catch (...) {
        // With the session still current, any failure after the first write tells the person to
        // check the state. If the session has ended, the original error goes through.
        if (sessao.atual()) throw IntencaoSiteJaGuardada();
        throw;
    }
}

QCoro::Task<MensagemMsg> EnvioSiteChatwoot::consultar(MensagensEstado& estado, SessaoDeMensagens sessao,
                                                      ContaMensageiro conta, MensagemMsg mensagem,
                                                      QString aparelho) {
    conferir(estado, sessao, conta);
    const QString operacao = operacaoParaTeste(mensagem.id);
    // Only this inbox's own text sends can be consulted; a visitor's message or one with another
    // kind of id is refused before the store is opened.
    if (operacao.isEmpty() || mensagem.conta_id != conta.id || mensagem.autorEfetivo() == u"visitante" ||
        mensagem.tipo != u"text" || aparelho.isEmpty())
        naoEnviada();
    const QString rota = base(conta, mensagem.conversa_id);
    const auto b = co_await bancoDa(estado, sessao, conta);
    // The stored row, not the caller's copy, decides whether to ask and is what gets updated. The
    // caller's copy may still say "sending" after another run has settled the operation.
    auto guardada = co_await b->mensagem(conta.id, mensagem.id);
    conferir(estado, sessao, conta);
    if (!guardada || guardada->conversa_id != mensagem.conversa_id) naoEnviada();
    MensagemMsg m = *guardada;
    if (m.status != u"sending" && m.status != u"uncertain") co_return m;
    try {
        // A GET on the operation, so asking repeatedly posts nothing.
        const Json r = co_await MensagensApi::pedir(
            sessao, u"GET"_s, rota + u"/operacao/"_s + MensagensApi::segmento(operacao), std::nullopt,
            MensagensApi::Consulta{{u"aparelho"_s, aparelho}, {u"bridge_chatwoot_v1"_s, u"1"_s}}, kPrazoMs);
        conferir(estado, sessao, conta);
        _aplicarResposta(m, r);
    } catch (...) {
        // Thrown from here, a guard failure leaves the stored status untouched. Any other failure,
        // such as a time-out, turns "sending" into "uncertain".
        conferir(estado, sessao, conta);
        _incerta(m);
    }
    try {
        m = co_await guardar(estado, m, sessao, b);
    } catch (...) {
        conferir(estado, sessao, conta);
        _incerta(m);
    }
    conferir(estado, sessao, conta);
    co_return m;
}

QString envio_chatwoot_textos::textoEnvioSite(const QString& portugues) {
    struct Linha {
        const char16_t *ingles, *japones;
    };
    // Built once, on the first call. The key is the exact Portuguese sentence, so rewording it at
    // a call site without changing it here makes the text appear in Portuguese for everyone, with
    // no error.
    static const QHash<QString, Linha> tabela = {
        {u"Dados do visitante"_s, {u"Visitor details", u"訪問者の情報"}},
        {u"Identificação recebida do site na data abaixo."_s,
         {u"Identity received from the website on the date below.",
          u"以下の日時にサイトから受け取った本人情報です。"}},
        {u"Dados informados pelo visitante."_s,
         {u"Details provided by the visitor.", u"訪問者が入力した情報です。"}},
        {u"Sem identificação confirmada pelo site."_s,
         {u"No identity confirmed by the website.", u"サイトで確認された本人情報はありません。"}},
        {u"Este registro não confirma uma sessão atual nem concede acesso ao Lumora."_s,
         {u"This record does not confirm a current session or grant access to Lumora.",
          u"この記録は現在のログイン状態の確認やLumoraへのアクセス許可を示すものではありません。"}},
        {u"Nome"_s, {u"Name", u"名前"}},
        {u"E-mail"_s, {u"Email", u"メール"}},
        {u"Telefone"_s, {u"Phone", u"電話番号"}},
        {u"ID do cliente no site"_s, {u"Customer ID on the website", u"サイトの顧客ID"}},
        {u"Abrir cadastro no site"_s, {u"Open customer record on the website", u"サイトで顧客情報を開く"}},
        {u"Envio ainda não confirmado. Verifique o estado antes de enviar novamente."_s,
         {u"Sending is not confirmed yet. Check its status before sending again.",
          u"送信はまだ確認できていません。再送する前に状態を確認してください。"}},
        {u"A mensagem não foi enviada."_s,
         {u"The message was not sent.", u"メッセージは送信されませんでした。"}},
        {u"Verificar envio"_s, {u"Check sending status", u"送信状態を確認"}},
        {u"Este canal aceita mensagens de texto."_s,
         {u"This channel accepts text messages.", u"このチャネルはテキストメッセージに対応しています。"}},
    };
    const QString& codigo = Idioma::codigo();
    if (codigo == u"pt") return portugues;
    const auto it = tabela.constFind(portugues);
    if (it == tabela.cend()) return portugues;
    return QString::fromUtf16(codigo == u"ja" ? it->japones : it->ingles);
}
