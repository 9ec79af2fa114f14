/*
 * Sends the signed-in account's team requests and keeps the team state built from their answers. A
 * request checks its path, captures the account context, gets the key, goes out through a shared
 * client and checks the context again before its answer is used. EquipeEstado is started by
 * ligar(), loads on account changes and on a repeating timer, and replaces its state only after a
 * whole answer has been read. The two meet in limpar(), which makes requests in flight stale
 * before it empties the lists. Client, cancel handle and kept key share one static object.
 */
#include "equipe/equipe_estado.h"

#include "equipe/sala_page.h"

#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/portas/conta_de_sync.h"
#include "core/rede/transport_cancelamento.h"
#include "core/rede/transport_erro.h"
#include "core/rede/transport_http.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "sync/zu_sync.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QScopeGuard>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The team client's own state: the guard, the shared client (with the handle that aborts
// its requests) and the key kept with the context it was read under.
struct Porta {
    ContextoDaContaApi contexto;
    std::shared_ptr<QNetworkAccessManager> cliente;
    // Made and dropped in the same steps as `cliente`, so a request that finds a client also finds
    // the handle that aborts it.
    std::shared_ptr<CancelamentoDaResposta> cancelamento;
    // Set together with `chave`; the key counts only while this capture equals the current
    // context.
    std::optional<ContextoDaContaApi::Captura> capturaDaChave;
    QString chave;
    // Only grows: esquecer() drops the client but leaves the count, so the next client made counts
    // as one more.
    int clientesCriados = 0;
};

// Built on first use and kept until the process ends, so a reference taken before a co_await is
// still valid after it.
Porta& porta() {
    static Porta p;
    return p;
}

// "%2e" becomes a dot first, in either letter case, so ".%2E" is found to be "..". A longer name
// such as "a..b" passes.
bool ehSegmentoDePonto(QString segmento) {
    segmento.replace(u"%2e"_s, u"."_s, Qt::CaseInsensitive);
    return segmento == u"." || segmento == u"..";
}

// A team path stays in the team family: it begins with "/", and no segment climbs or
// escapes it, whatever a server-given id inside it held.
void conferirCaminho(const QString& caminho) {
    // Dot segments are looked for only before the first "?", while the ban on "#", backslashes and
    // control characters covers the query too.
    const QString semConsulta = caminho.section(u'?', 0, 0);
    // The empty path is the team collection itself (creating a team posts there).
    bool recusado = (!caminho.isEmpty() && !caminho.startsWith(u'/')) || caminho.contains(u'#') ||
                    caminho.contains(u'\\');
    for (const QChar c : caminho)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) recusado = true;
    // "/sala/%2E%2e/x" splits into "", "sala", "%2E%2e" and "x"; the third reads as ".." and the
    // whole path is refused. Empty segments pass.
    for (const QString& s : semConsulta.split(u'/'))
        if (ehSegmentoDePonto(s)) recusado = true;
    if (recusado)
        throw std::invalid_argument("caminho inválido para o servidor da equipe: \"" + caminho.toStdString() +
                                    "\"");
}

const Json* membro(const Json& j, const char* chave) {
    return json::campo(j, chave); // none when absent or null
}

QString texto(const Json& j, const char* chave) {
    const Json* v = membro(j, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

// Absent and null both read as 0, so the caller cannot tell them from a zero the server sent.
qint64 inteiro(const Json& j, const char* chave) {
    const Json* v = membro(j, chave);
    if (!v) return 0;
    if (!v->is_number())
        throw json::ErroDeFormato(std::string("\"") + chave + "\" não é um número: " + v->dump());
    if (v->is_number_integer()) return v->is_number_unsigned() ? qint64(v->get<quint64>()) : v->get<qint64>();
    const double d = v->get<double>();
    // Checked before the cast below, because converting an infinity or NaN to an integer is
    // undefined in C++.
    if (!std::isfinite(d)) throw json::ErroDeFormato(std::string("\"") + chave + "\" não é finito");
    return qint64(std::trunc(d));
}

} // namespace

// ---- EquipeApi

ContextoDaContaApi& EquipeApi::contexto() {
    return porta().contexto;
}

int EquipeApi::clientesCriadosParaTeste() {
    return porta().clientesCriados;
}

QString EquipeApi::endereco(const QString& baseUrl, const QString& caminho) {
    QString base = baseUrl.trimmed();
    // "base//" loses both slashes, so with "/acesso" the result is "base/zu/equipe/acesso".
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + u"/zu/equipe"_s + caminho;
}

QString EquipeApi::enderecoDoAnexo(const QString& baseUrl, const QString& sala, const QString& anexo) {
    return endereco(baseUrl, u"/sala/"_s + sala + u"/anexo?id="_s + anexo);
}

QCoro::Task<std::optional<EquipeApi::Credencial>> EquipeApi::credencial() {
    const ContextoDaContaApi::Captura captura = contexto().capturar();
    if (captura.idDaConta.isEmpty() || captura.idDoProvedor.isEmpty()) co_return std::nullopt;
    Porta& p = porta();
    // The kept key is used only when the whole capture is equal, so a key read under an earlier
    // context is never paired with this base URL.
    if (p.capturaDaChave && *p.capturaDaChave == captura) co_return Credencial{captura.baseUrl, p.chave};
    app_state::ContaDeSync* conta = app_state::contaDeSync();
    if (!conta) co_return std::nullopt;
    auto lendo = conta->chaveDoPerfil(captura.idDoProvedor);
    const QString chave = co_await std::move(lendo);
    // The account may have changed during the wait. Storing the key then would file one account's
    // key under another, so nothing is kept and the next call reads again.
    if (chave.isEmpty() || !contexto().atual(captura)) co_return std::nullopt;
    p.capturaDaChave = captura;
    p.chave = chave;
    co_return Credencial{captura.baseUrl, chave};
}

std::optional<EquipeApi::Credencial> EquipeApi::credencialEmCache() {
    const Porta& p = porta();
    if (!p.capturaDaChave || !contexto().atual(*p.capturaDaChave)) return std::nullopt;
    // The base URL comes from the capture the key was read under, so the two belong together.
    return Credencial{p.capturaDaChave->baseUrl, p.chave};
}

void EquipeApi::esquecer() {
    Porta& p = porta();
    // Advanced before the abort below: a request that ends because of it must already find its
    // capture stale, or it would report a connection failure instead of the account change.
    p.contexto.avancarGeracao();
    p.capturaDaChave.reset();
    p.chave.clear();
    // Requests in flight hold the client until they end; aborting them ends them now.
    if (p.cancelamento) p.cancelamento->cancelar();
    // The next pedir() finds no client and makes a new pair.
    p.cancelamento.reset();
    p.cliente.reset();
}

// The arguments are taken by value because the coroutine outlives the call expression; references
// could dangle after the first co_await.
QCoro::Task<Json> EquipeApi::pedir(QByteArray metodo, QString caminho, std::optional<Json> corpo,
                                   qint64 prazoMs, std::optional<ConsultaDaEquipe> query,
                                   std::shared_ptr<CancelamentoDaResposta> doChamador) {
    conferirCaminho(caminho);
    // Captured before the key is read, so a change during that wait is noticed as well.
    const ContextoDaContaApi::Captura captura = contexto().capturar();
    auto lendo = credencial();
    const std::optional<Credencial> cred = co_await std::move(lendo);
    // Comes before the test of `cred`: credencial() also answers none when the account changed
    // meanwhile, and that case must raise the account-changed error, not the request to sign in.
    contexto().conferir(captura);
    // Said as the server's own words, not translated.
    if (!cred) throw ErroDeEstado(u"Entre na sua conta Lumora para usar a Equipe."_s);

    Porta& p = porta();
    if (!p.cliente) {
        p.cliente = std::shared_ptr<QNetworkAccessManager>(transport::newClient());
        p.cancelamento = CancelamentoDaResposta::criar();
        ++p.clientesCriados;
    }
    // This request keeps the client it started on, even when the team client is forgotten
    // meanwhile.
    const std::shared_ptr<QNetworkAccessManager> cliente = p.cliente;
    std::shared_ptr<CancelamentoDaResposta> cancelamento = p.cancelamento;
    // The caller's handle aborts only this request; the shared one still aborts them all.
    quint64 ouvinte = 0;
    if (doChamador) {
        cancelamento = CancelamentoDaResposta::criar(p.cancelamento);
        // Covers a caller that cancelled while the key was being read, before the listener below
        // existed.
        if (doChamador->cancelado()) cancelamento->cancelar();
        // The listener holds the handle weakly, so a caller that keeps its own handle for long
        // does not keep this request's handle alive.
        ouvinte = doChamador->ouvir([c = std::weak_ptr(cancelamento)] {
            if (const auto vivo = c.lock()) vivo->cancelar();
        });
    }
    // Runs on every way out, exceptions included, so no listener of a finished request is left on
    // the caller's handle.
    const auto pararDeOuvir = qScopeGuard([&] {
        if (doChamador) doChamador->deixarDeOuvir(ouvinte);
    });
    // Receives a raw client pointer; the `cliente` copy above is what keeps it valid during the
    // wait.
    const ZuSync servidor(cred->baseUrl, cred->chave, prazoMs, cliente.get(), kTetoDaResposta);
    Json resposta;
    try {
        auto enviando =
            servidor.equipe(std::move(metodo), caminho, std::move(corpo), std::move(query), cancelamento);
        resposta = co_await std::move(enviando);
    } catch (...) {
        // An answer cut short by a sign-out or an account switch is that, not a network failure.
        contexto().conferir(captura);
        // The account is unchanged here, so the original error goes on to the caller.
        throw;
    }
    // An answer that arrived whole is still dropped when the account changed while it was on its
    // way.
    contexto().conferir(captura);
    co_return resposta;
}

// ---- ResumoEquipe and ConviteEquipe

ResumoEquipe ResumoEquipe::deJson(const Json& j) {
    ResumoEquipe r;
    r.id = texto(j, "id");
    r.nome = texto(j, "nome");
    if (const Json* papel = membro(j, "papel")) r.papel = json::formaDeTexto(*papel);
    r.membros = inteiro(j, "membros");
    // Only a JSON false switches the team off; a 0 or the text "false" leaves it active.
    if (const Json* ativa = membro(j, "ativa")) r.ativa = !(ativa->is_boolean() && !ativa->get<bool>());
    r.naoLidas = inteiro(j, "nao_lidas");
    r.foto = texto(j, "foto");
    r.cor = texto(j, "cor");
    r.descricao = texto(j, "descricao");
    r.online = inteiro(j, "online");
    if (const Json* p = membro(j, "permissoes")) {
        if (!p->is_object()) throw json::ErroDeFormato("\"permissoes\" não é um objeto: " + p->dump());
        for (auto it = p->begin(); it != p->end(); ++it)
            r.permissoes.insert(QString::fromStdString(it.key()), json::formaDeTexto(it.value()));
    }
    return r;
}

bool ResumoEquipe::souAdmin() const {
    return papel == u"dono" || papel == u"admin";
}

bool ResumoEquipe::pode(const QString& acao) const {
    if (souAdmin()) return true;
    const QString padrao = acao == u"cria_canal" ? u"admins"_s : u"todos"_s;
    return permissoes.value(acao, padrao) == u"todos";
}

ConviteEquipe ConviteEquipe::deJson(const Json& j) {
    return ConviteEquipe{texto(j, "id"), texto(j, "equipe_nome"), texto(j, "convidado_por"),
                         texto(j, "token")};
}

// ---- EquipeEstado

EquipeEstado::~EquipeEstado() {
    dispose();
}

void EquipeEstado::ligar() {
    if (_ligado) return;
    _ligado = true;
    if (app_state::ContaDeSync* conta = app_state::contaDeSync())
        _ouvinteDaConta = conta->aoMudarConta([this] { _contaMudou(); });
    _recarga = std::make_unique<relogio::Temporizador>();
    _recarga->setRepetir(true);
    connect(_recarga.get(), &relogio::Temporizador::disparou, this,
            [this] { assincrono::soltar(carregar(), u"[equipe] carregar: "_s); });
    _recarga->iniciar(kRecargaMs);
    // Looks at the account already there, which the listener would not report. Signed out at the
    // start, none equals the initial `_ultimaConta` and nothing is cleared or announced.
    _contaMudou();
}

void EquipeEstado::_contaMudou() {
    const app_state::ContaDeSync* sync = app_state::contaDeSync();
    const QString id = sync ? sync->idDaConta() : QString();
    const std::optional<QString> conta = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    // Notices that leave the account id the same stop here, so they neither delete attachments nor
    // load again.
    if (conta == _ultimaConta) return;
    _ultimaConta = conta;
    // Room attachments downloaded for the account before belong to it alone.
    sala_page::apagarAnexosMaterializados();
    if (!conta) {
        limpar();
        return;
    }
    assincrono::soltar(carregar(), u"[equipe] carregar: "_s);
}

QCoro::Task<> EquipeEstado::carregar() {
    const app_state::ContaDeSync* sync = app_state::contaDeSync();
    if (!sync || sync->idDaConta().isEmpty()) co_return;
    // The state can be destroyed during the request; after the wait no member is touched until
    // this pointer has been tested.
    QPointer<EquipeEstado> eu(this);
    // The answer is gathered in locals, so a failure halfway through the lists leaves the old
    // state whole.
    bool visivel = false, podeCriar = false;
    QList<ResumoEquipe> equipes;
    QList<ConviteEquipe> convites;
    try {
        auto pedindo = EquipeApi::pedir("GET", u"/acesso"_s);
        const Json r = co_await std::move(pedindo);
        // Only a JSON true counts: an absent key compares as null, and a 1 is not equal to true
        // either.
        visivel = r.value("visivel", Json()) == true;
        podeCriar = r.value("pode_criar", Json()) == true;
        // One malformed team or invitation abandons the whole answer.
        if (const Json* lista = json::campo(r, "equipes"); lista && lista->is_array())
            for (const Json& e : *lista)
                if (e.is_object()) equipes.append(ResumoEquipe::deJson(e));
        if (const Json* lista = json::campo(r, "convites"); lista && lista->is_array())
            for (const Json& c : *lista)
                if (c.is_object()) convites.append(ConviteEquipe::deJson(c));
    } catch (...) {
        co_return;
    }
    if (!eu) co_return;
    _visivel = visivel;
    _podeCriar = podeCriar;
    _equipes = std::move(equipes);
    _convites = std::move(convites);
    // A pick already in memory wins over the stored one. While the preferences are not loaded the
    // pick stays unset, and the next load tries again.
    if (!_ativaId) {
        Store& store = _loja();
        if (store.preferenciasCarregadas()) _ativaId = store.equipeAtiva();
    }
    Q_EMIT mudou();
}

// The choice takes effect before the write, and no member is used after the wait, so the state may
// go away meanwhile.
QCoro::Task<> EquipeEstado::escolher(QString id) {
    _ativaId = id;
    Q_EMIT mudou();
    try {
        auto gravando = _loja().setEquipeAtiva(std::move(id));
        co_await std::move(gravando);
    } catch (...) {
    }
}

std::optional<ResumoEquipe> EquipeEstado::ativa() const {
    if (_ativaId)
        for (const ResumoEquipe& e : _equipes)
            if (e.id == *_ativaId) return e;
    // Also reached when the picked team is no longer listed. The pick is kept, so that team
    // becomes active again if it returns.
    if (_equipes.isEmpty()) return std::nullopt;
    return _equipes.first();
}

qint64 EquipeEstado::naoLidas() const {
    // Two invitations and teams with 3 and 4 unread messages give 9.
    qint64 total = _convites.size();
    for (const ResumoEquipe& e : _equipes)
        total += e.naoLidas;
    return total;
}

void EquipeEstado::limpar() {
    // Comes first so that a carregar() still waiting fails its context check and cannot refill the
    // lists cleared below.
    EquipeApi::esquecer();
    _visivel = false;
    _podeCriar = false;
    _equipes.clear();
    _convites.clear();
    Q_EMIT mudou();
}

// Can run again from the destructor: the timer is then null and the connection empty. `_ligado`
// stays set, so a later ligar() does nothing.
void EquipeEstado::dispose() {
    if (_recarga) _recarga->parar();
    _recarga.reset();
    QObject::disconnect(_ouvinteDaConta);
    _ouvinteDaConta = {};
}

void EquipeEstado::definirParaTeste(QList<ResumoEquipe> equipes, QList<ConviteEquipe> convites,
                                    bool visivel) {
    _equipes = std::move(equipes);
    _convites = std::move(convites);
    _visivel = visivel;
    Q_EMIT mudou();
}

bool EquipeEstado::recargaAtivaParaTeste() const {
    return _recarga && _recarga->ativo();
}

QString EquipeApi::textoDoErro(const std::exception& falha) {
    if (const auto* e = dynamic_cast<const LlmException*>(&falha)) {
        if (e->detalhes && e->detalhes->is_object())
            if (const Json* m = json::campo(*e->detalhes, "message"); m && !m->is_null()) {
                const QString texto = json::formaDeTexto(*m).trimmed();
                // A message of blanks only is passed over and the error's own text is used.
                if (!texto.isEmpty()) return texto;
            }
        return e->mensagem;
    }
    if (const auto* e = dynamic_cast<const ErroDeEstado*>(&falha)) return e->mensagem();
    return idioma::t(QStringLiteral("Não consegui falar com o servidor agora. Tente de novo."));
}
