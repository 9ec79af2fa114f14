/*
 * Turns notice links into typed destinations and keeps the push session of the current account.
 * destinoDoLink picks the rules by the link's host, then checks the path and query that host
 * allows, and gives no destination when a required part does not fit. Opening or ending the
 * session raises _geracao; avisarDoAparelho compares it, the closed flag and the account with what
 * it saw at its start, so work begun under one session stops under another. The callbacks
 * contaAtual, emPrimeiroPlano and requisitar must be installed before an event can go out.
 */
#include "core/avisos/push.h"

#include "core/avisos/notificacoes.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "data/store_chaves.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace {

bool casa(const QString& padrao, const QString& texto,
          QRegularExpression::PatternOptions opcoes = QRegularExpression::NoPatternOption) {
    return QRegularExpression(padrao, opcoes).match(texto).hasMatch();
}

// The path segments as a link's reader sees them: none for an empty path or "/".
QStringList segmentosDe(const QUrl& url) {
    // Decoding comes before the split, so an encoded slash separates too, and a trailing slash
    // leaves an empty last segment: "/convite/abc" gives two segments, "/abc/" gives "abc" and an
    // empty one.
    QString caminho = url.path(QUrl::FullyDecoded);
    if (caminho.startsWith(u'/')) caminho.remove(0, 1);
    if (caminho.isEmpty()) return {};
    return caminho.split(u'/');
}

} // namespace

bool push::ehIdDeConversa(const QString& texto) {
    return casa(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[1-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"),
                texto, QRegularExpression::CaseInsensitiveOption);
}

QString push::cortar(const QString& texto, qsizetype limite) {
    const QString t = texto.trimmed();
    // The mark is added beyond the limit, so a cut text has limite + 1 characters: "abcdef" with 4
    // becomes "abcd…".
    return t.size() > limite ? t.left(limite) + u"…" : t;
}

std::optional<DestinoDoAviso> push::destinoDoLink(const QString& link) {
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(u"lumora", Qt::CaseInsensitive) != 0) return std::nullopt;
    const QUrlQuery consulta(url);
    const QString abaDada = consulta.queryItemValue(QStringLiteral("aba"), QUrl::FullyDecoded);
    std::optional<QString> aba;
    // A malformed aba is dropped without refusing the link; only tarefas and conversa pass it on.
    if (casa(QStringLiteral("^[a-z]{1,20}$"), abaDada)) aba = abaDada;
    const QString host = url.host(QUrl::FullyDecoded).toLower();
    const QStringList seg = segmentosDe(url);

    DestinoDoAviso d;
    if (host == u"sinapse") {
        if (seg.size() != 1 || !casa(QStringLiteral("^[A-Za-z0-9_-]{1,100}$"), seg[0])) return std::nullopt;
        d.tipo = TipoDeDestino::sinapse;
        d.sinapseId = seg[0];
        return d;
    }
    if (host == u"avisos" || host == u"creditos" || host == u"atualizar" || host == u"tarefas") {
        d.tipo = host == u"avisos"      ? TipoDeDestino::avisos
                 : host == u"creditos"  ? TipoDeDestino::creditos
                 : host == u"atualizar" ? TipoDeDestino::atualizar
                                        : TipoDeDestino::tarefas;
        if (d.tipo == TipoDeDestino::tarefas) d.aba = aba;
        return d;
    }
    if (host == u"equipe") {
        d.tipo = TipoDeDestino::equipe;
        if (seg.isEmpty()) return d;
        if (seg.size() == 2 && seg[0] == u"convite") {
            if (!casa(QStringLiteral("^[A-Za-z0-9_\\-]{16,64}$"), seg[1])) return std::nullopt;
            d.convite = seg[1];
            return d;
        }
        const QString hex32 = QStringLiteral("^[0-9a-f]{32}$");
        if (!casa(hex32, seg[0])) return std::nullopt;
        d.equipeId = seg[0];
        // The room is optional: any tail other than sala plus 32 lowercase hex digits is ignored
        // and the link still leads to the team.
        if (seg.size() == 3 && seg[1] == u"sala" && casa(hex32, seg[2])) d.salaId = seg[2];
        return d;
    }
    if (host == u"conexao") {
        if (consulta.queryItemValue(QStringLiteral("provedor"), QUrl::FullyDecoded) != u"whatsapp" ||
            consulta.queryItemValue(QStringLiteral("status"), QUrl::FullyDecoded) != u"success")
            return std::nullopt;
        d.tipo = TipoDeDestino::mensagens;
        return d;
    }
    if (host == u"whatsapp") {
        d.tipo = TipoDeDestino::mensagens;
        if (seg.isEmpty()) return d;
        if (seg.size() != 1 || !casa(QStringLiteral("^[0-9]{6,15}$"), seg[0])) return std::nullopt;
        d.conversaDoCanal = seg[0];
        return d;
    }
    if (host == u"mensagens") {
        d.tipo = TipoDeDestino::mensagens;
        if (seg.isEmpty()) return d;
        if (seg.size() != 2 || !casa(QStringLiteral("^[a-z]{2,20}:[A-Za-z0-9_.\\-]{1,80}$"), seg[0]) ||
            !casa(QStringLiteral("^[A-Za-z0-9_.@+\\-]{1,80}$"), seg[1]))
            return std::nullopt;
        d.contaDoCanal = seg[0];
        d.conversaDoCanal = seg[1];
        const QString acao = consulta.queryItemValue(QStringLiteral("acao"), QUrl::FullyDecoded);
        // An unknown acao is left out while the conversation still opens, unlike a malformed
        // account or conversation, which refuses the link.
        if (acao == u"assumir" || acao == u"responder") d.acao = acao;
        return d;
    }
    if (host == u"conversa") {
        if (seg.isEmpty() || !ehIdDeConversa(seg[0])) return std::nullopt;
        d.tipo = TipoDeDestino::conversa;
        d.conversaId = seg[0];
        d.aba = aba;
        return d;
    }
    return std::nullopt;
}

void PushLumora::abrirSessao() {
    const QString conta = _conta();
    if (conta.isEmpty()) return;
    // Repeated calls for the account already open change nothing; a new generation here would drop
    // notices still under way for it.
    if (!_fechada && _contaDaSessao == conta) return;
    _fechada = false;
    _encerradaAqui = false;
    _contaDaSessao = conta;
    ++_geracao;
    [[maybe_unused]] auto registro = registrar(true); // never fails
}

void PushLumora::encerrarSessaoLocal() {
    // _fechada alone is not enough: a new object starts closed with _encerradaAqui false, so a
    // first call still raises the generation (0 to 1) and a second one returns here.
    if (_fechada && _encerradaAqui) return;
    _fechada = true;
    _contaDaSessao.clear();
    ++_geracao;
    _encerradaAqui = true;
}

QCoro::Task<> PushLumora::registrar(bool forcar) {
    Q_UNUSED(forcar);
    try {
        // No device push token exists on this desktop: nothing to register. Named first (see
        // core/base/gcc12.h).
        std::function<QCoro::Task<>()> passo = []() -> QCoro::Task<> { co_return; };
        co_await _registros.executar<void>(std::move(passo));
    } catch (...) {
    }
}

QCoro::Task<> PushLumora::desregistrar() {
    // Comes before the first co_await, so the session is closed here even when the store then
    // fails.
    encerrarSessaoLocal();
    try {
        // "push_token" stays: no token exists on this desktop to hand back.
        co_await _anfitriao.store().setPushRegistro();
    } catch (...) {
    }
}

bool PushLumora::ligado(const QString& tipoDoAviso) const {
    try {
        return _anfitriao.store()
            .preferencias()
            .lerBool(store_chaves::prefixoPush + tipoDoAviso)
            .value_or(true);
    } catch (...) {
        // A preference that cannot be read counts like one never set: the notice stays on.
        return true;
    }
}

std::optional<QString> PushLumora::contaConfirmadaDosAvisos() const {
    const QString conta = _conta();
    // The open session must belong to the account current now; after a switch that abrirSessao has
    // not seen yet, there is no confirmed account.
    if (_fechada || conta.isEmpty() || conta != _contaDaSessao) return std::nullopt;
    return QString::fromLatin1(
        QCryptographicHash::hash(conta.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

QCoro::Task<> PushLumora::avisarDoAparelho(QString chave, QString link, QString texto, QString titulo) {
    const QString conta = _conta();
    const qint64 geracao = _geracao;
    const bool fechada = _fechada;
    // Run again after each co_await, since a sign-out or account switch may happen while this is
    // suspended. With no account a closed session is accepted, which lets a local notice out; with
    // one, the session must be open for it.
    auto atual = [&] {
        return _geracao == geracao && _fechada == fechada && _conta() == conta &&
               (conta.isEmpty() || (!_fechada && _contaDaSessao == conta));
    };
    if (!atual()) co_return;
    // Without a way to tell, the application counts as in front: nothing shown, nothing sent.
    if (!emPrimeiroPlano || emPrimeiroPlano()) co_return;
    const int id = Notificacoes::idDoEventoDeTarefa(chave);
    co_await _anfitriao.notificacoes().avisar(texto, titulo, id);
    // The notice has been handed over by now; without an account or a request function it stays
    // local.
    if (!atual() || conta.isEmpty() || !requisitar) co_return;
    try {
        QString aparelho;
        if (idDoAparelho) aparelho = co_await idDoAparelho();
        if (!atual()) co_return;
        Json evento = Json::object();
        evento["tipo"] = "tarefa";
        evento["titulo"] = json::js(titulo);
        evento["texto"] = json::js(texto);
        evento["link"] = json::js(link);
        evento["chave"] = json::js(chave);
        evento["aparelho_id"] = json::js(aparelho);
        co_await requisitar(QStringLiteral("POST"), QStringLiteral("evento"), std::move(evento));
    } catch (...) {
        // The other devices miss this one; the notice here stays.
    }
}
