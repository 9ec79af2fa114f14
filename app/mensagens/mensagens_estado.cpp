/*
 * Holds the live inbox state of the signed-in account and keeps the local store in step with a
 * server queue. ligar() leads to _conferirConta(), which wipes the state when the account changes
 * and starts a load; the load publishes the accounts and starts the receiver loop. That loop polls
 * batches, opens their envelopes, passes the events one at a time through aplicar() and confirms
 * them to the server. Work in flight carries a captured session and a generation number, both
 * tested after a wait, so results meant for an earlier account or an overtaken load are dropped.
 * Changes reach listeners through the mudou signal.
 */
#include "mensagens/mensagens_estado.h"

#include "core/avisos/imagem_publica_aviso.h"
#include "core/avisos/notificacoes.h"
#include "core/avisos/push.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/sinal_de_fim.h"
#include "core/diagnostico/log_local.h"
#include "core/portas/chaves_da_fila.h"
#include "core/portas/conta_de_sync.h"
#include "core/rede/transport_erro.h"
#include "core/texto/idioma.h"
#include "data/db_desktop.h"
#include "mensagens/atendente/atendente_estado.h"
#include "mensagens/banco/banco_mensagens.h"
#include "mensagens/banco/cripto_mensagens.h"
#include "mensagens/mensageiros.h"
#include "plataforma/plataforma.h"

#include <QDir>
#include <QUrl>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using registros_mensagens::textoDe;
using registros_mensagens::truncado;
using registros_mensagens::verdade;

namespace {

// Empty stands both for no sync port at all and for a port that is not connected, so callers test
// isEmpty() and nothing else.
QString contaDoApp() {
    const app_state::ContaDeSync* c = app_state::contaDeSync();
    return c && c->contaConectada() ? c->idDaConta() : QString();
}

// The sets and hashes of followed conversations, published typing and typing queues share this
// key, so its format must stay the same for all of them. For example "site:4" and "c9" give
// "site:4|c9".
QString chaveDe(const QString& conta, const QString& conversa) {
    return conta + u'|' + conversa;
}

// A value as text: strings as they are, integers in decimal, anything else empty.
QString comoTexto(const Json& v) {
    if (v.is_string()) return json::qs(v);
    if (v.is_number_integer()) return QString::number(v.get<qint64>());
    if (v.is_number_unsigned()) return QString::number(v.get<quint64>());
    return {};
}

// The pointer goes into the map itself: it is good only while that Json lives and is not changed.
// A key present with a null value gives a non-null pointer to a null, which callers can tell from
// a missing key.
const Json* membro(const Json& mapa, const char* chave) {
    if (!mapa.is_object()) return nullptr;
    const auto it = mapa.find(chave);
    return it == mapa.end() ? nullptr : &*it;
}

[[noreturn]] void falharEstado(const QString& texto) {
    throw ErroDeEstado(texto);
}

// The storage failed, not the event (see db_desktop::ehFalhaDoArmazenamento).
bool falhaDoArmazenamento(std::exception_ptr erro) {
    // An exception_ptr cannot be looked into directly, so it is thrown again here and sorted by
    // the type that catches it. Anything but an SQLite error counts as the event's own failure.
    try {
        std::rethrow_exception(erro);
    } catch (const db_desktop::ErroSqlite& e) {
        return db_desktop::ehFalhaDoArmazenamento(e);
    } catch (...) {
        return false;
    }
}

// A request whose answer and failure nobody waits for.
QCoro::Task<> semEsperar(SessaoDeMensagens sessao, QString caminho, Json corpo) {
    // The parameters are taken by value because the coroutine may go on after its caller's
    // variables are gone. Swallowing the error also lets the typing queue go on to its next
    // request.
    try {
        co_await MensagensApi::pedir(std::move(sessao), u"POST"_s, std::move(caminho), std::move(corpo));
    } catch (...) {
    }
}

QCoro::Task<> marcarLidaSemEsperar(SessaoDeMensagens sessao, ContaMensageiro conta, QString conversa,
                                   QString ultima, QString aparelho) {
    // The lookup of the channel's adapter sits inside the try too, so whatever it throws is
    // dropped like a failed request.
    try {
        const auto mensageiro = Mensageiros::de(conta.canal());
        co_await mensageiro->marcarLida(std::move(sessao), std::move(conta), std::move(conversa),
                                        std::move(ultima), std::move(aparelho));
    } catch (...) {
    }
}

// The channel is the text before the first colon of the account id: "site:12" gives "S". A channel
// not listed here gives an empty letter.
QString letraDoSelo(const QString& conta) {
    const QString canal = conta.section(u':', 0, 0);
    if (canal == u"site") return u"S"_s;
    if (canal == u"whatsapp") return u"W"_s;
    if (canal == u"instagram") return u"I"_s;
    if (canal == u"messenger") return u"M"_s;
    return {};
}

} // namespace

// The order of the tests is the rule. Archive and spam outrank everything, a finished state
// outranks any personal claim, and the plain state decides only when nobody has a claim. A
// conversation that needs a person but is "resolvida" therefore stays out, because the second test
// returns first.
bool politica_caixa_humana::entraNaCaixaHumana(bool precisaDePessoa, bool acompanhada, bool ultimaMinha,
                                               bool atribuidaAMim, const QString& estado, bool noArquivoSite,
                                               bool spam) {
    if (noArquivoSite || spam) return false;
    if (estado == u"concluida" || estado == u"resolvida") return false;
    if (precisaDePessoa || acompanhada || ultimaMinha || atribuidaAMim) return true;
    return estado == u"pessoa" || estado == u"aguardando";
}

// Ties the response limit of the queue to the envelope limit: room for sixteen of the largest
// envelopes plus 1 MiB for the rest of the batch. Changing one constant without the other stops
// the build.
static_assert(MensagensEstado::kTetoDaFila == 16 * CriptoMensagens::kMaximoDoEnvelope + 1024 * 1024);

// The timers are only wired here. The reload timer starts in ligar(), the presence timer when a
// batch brings presence, and the typing timer when a view reports typing.
MensagensEstado::MensagensEstado(AtendenteEstado& atendente, ServicosDaCaixa servicos, QObject* pai)
    : QObject(pai), _atendente(atendente), _servicos(std::move(servicos)) {
    _relogioDeRecarga.setRepetir(true);
    connect(&_relogioDeRecarga, &relogio::Temporizador::disparou, this,
            [this] { assincrono::soltar(carregar(), u"[mensagens] recarga: "_s); });
    _relogioDePresenca.setRepetir(true);
    connect(&_relogioDePresenca, &relogio::Temporizador::disparou, this, [this] { _varrerPresenca(); });
    _relogioDeDigitacao.setRepetir(true);
    connect(&_relogioDeDigitacao, &relogio::Temporizador::disparou, this,
            [this] { _reverDigitacoes(false); });
    // A hand-over set or cleared by the AI attendant moves conversations in or out of the human box.
    connect(&_atendente, &AtendenteEstado::mudou, this, [this] {
        // Before a load has finished there are no accounts to count. limpar() sets _carregado to
        // false before it clears the attendant, so a signal raised by that clearing ends here.
        if (contaDoApp().isEmpty() || !_carregado) return;
        const SessaoDeMensagens sessao = MensagensApi::capturarSessao();
        // The lambda captures nothing on purpose. Its parameters are copied into the coroutine's
        // frame, whereas captures would live in the temporary lambda object, which is gone by the
        // time the coroutine resumes.
        assincrono::soltar(
            [](MensagensEstado* eu, SessaoDeMensagens s) -> QCoro::Task<> {
                try {
                    co_await eu->recontar(s, std::nullopt);
                    s.conferir();
                    eu->avisarMudanca();
                } catch (...) {
                }
            }(this, sessao),
            u"[mensagens] "_s);
    });
}

// With no probe installed the app counts as being in the foreground. Open conversations then count
// as seen and _avisar() shows no notices.
bool MensagensEstado::_emPrimeiroPlano() const {
    const auto& f = _servicos.push().emPrimeiroPlano;
    return f ? f() : true;
}

// A second call does nothing, so the listener is never attached twice. The direct call at the end
// covers an account already signed in, for which no change would be announced.
void MensagensEstado::ligar() {
    if (_ligado) return;
    _ligado = true;
    if (app_state::ContaDeSync* c = app_state::contaDeSync())
        _ouvinteDaConta = c->aoMudarConta([this] { _conferirConta(); });
    // The timer keeps ticking while nobody is signed in; carregar() returns at once in that case.
    _relogioDeRecarga.iniciar(kRecargaMs);
    _conferirConta();
}

// Accounts and counts stay in memory after this call. They are cleared by the next
// _conferirConta() that finds a signed-in account, since _contaVista no longer matches it.
void MensagensEstado::desligar() {
    if (!_ligado) return;
    _ligado = false;
    QObject::disconnect(_ouvinteDaConta);
    _relogioDeRecarga.parar();
    _relogioDeDigitacao.parar();
    _relogioDePresenca.parar();
    // A later ligar() finds the account unseen and loads it afresh.
    _contaVista.reset();
    // Moving both generations on makes the receiver leave its loop at the next test and makes a
    // running load count as overtaken.
    ++_geracaoDaConta;
    ++_geracaoDaCarga;
    // A poll in flight fails on the dropped client; a pause ends now.
    MensagensApi::esquecer();
    _pausaDoReceptor.interromper();
}

// Acts only when the account differs from the one last seen, so repeated calls for the same
// account keep the loaded state. Signed out is a value of its own (nullopt), which makes signing
// out a change like any other.
void MensagensEstado::_conferirConta() {
    const QString id = contaDoApp();
    const std::optional<QString> atual = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    if (atual == _contaVista) return;
    _contaVista = atual;
    // The generations move before anything is cleared, so a coroutine of the previous account
    // finds itself outdated whenever it resumes.
    ++_geracaoDaConta;
    ++_geracaoDaCarga;
    // The first event of the new account must not queue behind those of the old one. Events
    // already waiting hold their own pointer to the signal they wait for and are not affected.
    _caudaDeAplicacao.reset();
    MensagensApi::esquecer();
    // The key is stored under a name derived from the account id, so the cached one is of no use
    // to another account.
    _chavePrivada.reset();
    _bancoAberto.reset();
    // The poll sends this number to the server; a new account must not go on from the number of
    // the previous one.
    _versao = -1;
    _aparelho.clear();
    _problemaDoBanco = ProblemaDoBanco::nenhum;
    _envelopesDescartados = 0;
    assincrono::soltar(BancoMensagens::fechar(), u"[mensagens] banco local não fechou: "_s);
    limpar();
    // When signed out, the cleared state is the final one and nothing is loaded.
    if (atual) assincrono::soltar(carregar(), u"[mensagens] carga: "_s);
}

void MensagensEstado::limpar() {
    // A recount still waiting on the store would otherwise write its old total over the zero set
    // below.
    ++_geracaoDaRecontagem;
    _acompanhadas.clear();
    _contaAberta.clear();
    _conversaAberta.clear();
    _vistas.clear();
    _digitacoesLocais.clear();
    _digitacoesPublicadas.clear();
    _filasDeDigitacao.clear();
    _relogioDeDigitacao.parar();
    _avisados.clear();
    _contas.clear();
    _naoLidas = 0;
    _relogioDePresenca.parar();
    _sessaoDaPresenca.reset();
    _presenca.clear();
    _atribuicoes.clear();
    _metaDasContas.clear();
    _carregado = false;
    _atendente.limpar();
    Q_EMIT mudou();
}

// Returns a copy, because callers keep it across awaits during which _contas may be replaced.
std::optional<ContaMensageiro> MensagensEstado::conta(const QString& id) const {
    for (const ContaMensageiro& c : _contas)
        if (c.id == id) return c;
    return std::nullopt;
}

QSet<QString> MensagensEstado::idsDasContas() const {
    QSet<QString> r;
    for (const ContaMensageiro& c : _contas)
        r.insert(c.id);
    return r;
}

// Channels known to Mensageiros come first and in its order; the others follow in account order,
// each once. If the known order were whatsapp, site and the accounts were on site, x and whatsapp,
// the result would be whatsapp, site, x.
QStringList MensagensEstado::canaisConectados() const {
    QStringList r;
    QSet<QString> tem;
    for (const ContaMensageiro& c : _contas)
        tem.insert(c.canal());
    for (const QString& c : Mensageiros::canais())
        if (tem.contains(c)) r << c;
    for (const ContaMensageiro& c : _contas)
        if (!r.contains(c.canal())) r << c.canal();
    return r;
}

// One fixed name gives one fixed id, shared by the store-problem notice, the discarded-envelope
// notice and the call that takes the notice down.
int MensagensEstado::idDoAvisoDaCaixa() {
    return Notificacoes::idDaConversa(u"mensagens:caixa"_s);
}

void MensagensEstado::_definirProblemaDoBanco(ProblemaDoBanco problema) {
    // A full disk fails one batch after another; this test makes the notice appear once and not on
    // each failed poll.
    if (problema == _problemaDoBanco) return;
    // Set before the signal, so that listeners which read the problem in their handler see the new
    // value.
    _problemaDoBanco = problema;
    Q_EMIT mudou();
    if (problema == ProblemaDoBanco::nenhum) {
        assincrono::soltar(_servicos.notificacoes().limpar(idDoAvisoDaCaixa()), u"[mensagens] "_s);
        return;
    }
    const QString texto =
        problema == ProblemaDoBanco::naoAbre
            ? idioma::t(u"As mensagens guardadas neste aparelho não puderam ser abertas. Nada foi apagado; "
                        u"as mensagens novas esperam no servidor."_s)
            : idioma::t(u"Não há espaço (ou permissão) para guardar as mensagens novas neste aparelho. Elas "
                        u"esperam no servidor e chegam quando houver espaço."_s);
    assincrono::soltar(_servicos.notificacoes().avisar(texto, idioma::t(u"Mensagens"_s), idDoAvisoDaCaixa()),
                       u"[mensagens] "_s);
}

void MensagensEstado::_anotarDescartados(int quantos) {
    if (quantos <= 0) return;
    // The log entry and the notice use the running total, which starts again at zero on an account
    // change. After 2 and then 3 discarded envelopes the notice says 5, while the log gives 3 as
    // the latest number and 5 as the total.
    _envelopesDescartados += quantos;
    depuracao::escrever(u"[mensagens] "_s + QString::number(quantos) +
                        u" envelope(s) não abriram e foram descartados"_s);
    _servicos.log().registrar(u"mensagens_envelopes_descartados"_s, u"aviso"_s,
                              Json{{"quantos", quantos}, {"total", _envelopesDescartados}});
    const QString texto =
        idioma::t(u"{n} mensagens chegaram seladas para uma chave que este aparelho não tem "
                  u"e não puderam ser abertas."_s)
            .replace(u"{n}"_s, QString::number(_envelopesDescartados));
    assincrono::soltar(_servicos.notificacoes().avisar(texto, idioma::t(u"Mensagens"_s), idDoAvisoDaCaixa()),
                       u"[mensagens] "_s);
    Q_EMIT mudou();
}

// No value means that there is nothing to show; 0 means that the inbox is shown with nothing
// unread. Callers must keep the two apart.
std::optional<int> MensagensEstado::contagemDoTrilho() const {
    if (!visivel()) return std::nullopt;
    return _naoLidas;
}

std::optional<Json> MensagensEstado::atribuidaA(const QString& conta, const QString& conversa) const {
    const auto it = _atribuicoes.constFind(conta);
    if (it == _atribuicoes.cend()) return std::nullopt;
    const auto a = it->constFind(conversa);
    if (a == it->cend()) return std::nullopt;
    return *a;
}

const Json& MensagensEstado::metaDaConta(const QString& conta) const {
    // A shared empty object lets the method return a reference even for an unknown account. The
    // other reference points into the hash, so it must not be held across an await or a change of
    // _metaDasContas.
    static const Json vazio = Json::object();
    const auto it = _metaDasContas.constFind(conta);
    return it == _metaDasContas.cend() ? vazio : *it;
}

// The expiry is not tested here. An entry may be returned for up to about a second past its time,
// until the sweep of the presence timer removes it.
std::optional<Json> MensagensEstado::quemResponde(const QString& conta, const QString& conversa) const {
    const auto it = _presenca.constFind(conta);
    if (it == _presenca.cend()) return std::nullopt;
    const auto p = it->constFind(conversa);
    if (p == it->cend()) return std::nullopt;
    return *p;
}

// The counter moves before the signal, so a listener can compare it and learn that conversation
// data may have changed. Presence sweeps and account loads emit mudou without moving it.
void MensagensEstado::avisarMudanca() {
    ++_mudancas;
    Q_EMIT mudou();
}

// Collects the facts for the inbox policy from the stored row, the followed set, the attendant and
// the assignments. A change in any of these can move a conversation in or out of the count, so it
// calls for a recontar().
bool MensagensEstado::exigePessoa(const ConversaMsg& c) const {
    const QString eu = contaDoApp();
    // Following can be known from the stored row or from the server's list; either is enough.
    const bool acompanhada = c.acompanhada || _acompanhadas.contains(chaveDe(c.conta_id, c.conversa_id));
    const bool precisa = _atendente.precisa(c.conta_id, c.conversa_id).has_value();
    // The test for an empty id matters: when signed out, a row without an author id would
    // otherwise match the empty account and count as mine.
    const bool ultimaMinha = c.previa_autor == u"humano" && !eu.isEmpty() && c.previa_por_id == eu;
    // The assigned id may arrive as text or as an integer, so both sides are compared as text: 42
    // and "42" are the same person.
    bool atribuidaAMim = false;
    if (!eu.isEmpty())
        if (const auto a = atribuidaA(c.conta_id, c.conversa_id); a && a->is_object())
            if (const Json* id = membro(*a, "id")) atribuidaAMim = comoTexto(*id) == eu;
    return politica_caixa_humana::entraNaCaixaHumana(precisa, acompanhada, ultimaMinha, atribuidaAMim,
                                                     c.estado, c.noArquivoSite(), c.spam);
}

// An empty pointer means that no account is signed in or that the store did not open; a session
// that has ended throws instead. Callers must be ready for both.
QCoro::Task<std::shared_ptr<BancoMensagens>> MensagensEstado::banco(SessaoDeMensagens sessao) {
    sessao.conferir();
    if (sessao.conta().isEmpty()) co_return std::shared_ptr<BancoMensagens>();
    // (A copy: a member handed to co_return as it is would be moved out of it.)
    if (_bancoAberto && _bancoAberto->conta() == sessao.conta()) {
        std::shared_ptr<BancoMensagens> aberto = _bancoAberto;
        co_return aberto;
    }
    std::exception_ptr erro;
    try {
        auto b = co_await BancoMensagens::de(_servicos.loja(), sessao.conta());
        sessao.conferir();
        if (b && b->conta() == sessao.conta()) {
            _bancoAberto = b;
            // Only the "does not open" problem ends with a successful opening. A store that opens
            // may still be unable to write, and that problem is ended by _processarLote().
            if (_problemaDoBanco == ProblemaDoBanco::naoAbre)
                _definirProblemaDoBanco(ProblemaDoBanco::nenhum);
            co_return b;
        }
        // Thrown into the catch just below, so that a missing store and one of another account
        // take the same path as a failed opening.
        falharEstado(idioma::t(u"Não foi possível salvar"_s));
    } catch (...) {
        erro = std::current_exception();
    }
    // An opening that failed because the account changed throws here, before it can be reported as
    // a broken store.
    sessao.conferir();
    depuracao::escrever(u"[mensagens] banco local não abriu: "_s + depuracao::textoDoErro(erro));
    _definirProblemaDoBanco(ProblemaDoBanco::naoAbre);
    co_return std::shared_ptr<BancoMensagens>();
}

// Adds up the unread messages of the conversations that need a person. The caller passes esperadas
// when _contas does not hold the new list yet, as happens in the middle of a load. Without a store
// the list is empty and the count becomes 0.
QCoro::Task<> MensagensEstado::recontar(SessaoDeMensagens sessao, std::optional<QSet<QString>> esperadas) {
    // Several recounts may overlap, and only the latest one may write. If recount 5 is still
    // reading when 6 starts, 5 finds the counter at 6 when it ends and drops its total.
    const qint64 minha = ++_geracaoDaRecontagem;
    const QSet<QString> ids = esperadas ? *esperadas : idsDasContas();
    sessao.conferir();
    const auto b = co_await banco(sessao);
    sessao.conferir();
    std::vector<ConversaMsg> lista;
    if (b) lista = co_await b->conversas(ids, true);
    sessao.conferir();
    qint64 total = 0;
    for (const ConversaMsg& c : lista)
        if (exigePessoa(c)) total += c.nao_lidas;
    sessao.conferir();
    // The sum is kept in 64 bits and cut to the largest int, so a huge total cannot wrap into a
    // negative count.
    if (minha == _geracaoDaRecontagem) _naoLidas = int(std::min<qint64>(total, INT_MAX));
}

QCoro::Task<> MensagensEstado::carregar() {
    if (contaDoApp().isEmpty()) co_return;
    const SessaoDeMensagens sessao = MensagensApi::capturarSessao();
    // Taking a new number overtakes any load still running, so of two overlapping loads only the
    // later one publishes its accounts.
    const qint64 geracao = ++_geracaoDaCarga;
    co_await _carregar(sessao, geracao);
}

// Failures of the first requests are swallowed and leave the state alone. Later ones, such as a
// failed delete in the store, are thrown on to the caller if the session is still current.
QCoro::Task<> MensagensEstado::_carregar(SessaoDeMensagens sessao, qint64 geracao) {
    Json resposta;
    try {
        app_state::ContaDeSync* c = app_state::contaDeSync();
        if (!c) co_return;
        const QString aparelho = co_await c->garantirIdAparelho();
        sessao.conferir();
        MensagensApi::Consulta query{{u"bridge_chatwoot_v1"_s, u"1"_s}};
        if (!aparelho.isEmpty()) query.append({u"aparelho"_s, aparelho});
        resposta = co_await MensagensApi::pedir(sessao, u"GET"_s, u"/"_s, std::nullopt, query,
                                                MensagensApi::kPrazoPadraoMs);
        // The server may want this device registered before it answers in full. The request is
        // then repeated once; if the repeated answer has no list either, the test further down
        // ends the load.
        if (verdade(resposta, "bridge_chatwoot_registro_necessario")) {
            co_await _registrarAparelho(sessao);
            sessao.conferir();
            resposta = co_await MensagensApi::pedir(sessao, u"GET"_s, u"/"_s, std::nullopt, query,
                                                    MensagensApi::kPrazoPadraoMs);
        }
    } catch (...) {
        // A server out of reach leaves the accounts as they were; the next tick retries.
        co_return;
    }
    // A later load started meanwhile: its answer is the newer one.
    const auto superada = [this, geracao] { return geracao != _geracaoDaCarga; };
    // Only a list says which accounts there are: an empty answer, a maintenance page or a null
    // is a load that failed, and must never read as "no accounts" (their rows would go).
    const Json* lista = membro(resposta, "contas");
    if (!lista || !lista->is_array()) {
        depuracao::escrever(u"[mensagens] carga sem a lista de contas; nada mudou"_s);
        co_return;
    }
    std::exception_ptr erro;
    try {
        sessao.conferir();
        if (superada()) co_return;
        QList<ContaMensageiro> contas;
        QSet<QString> esperadas;
        QSet<QString> acompanhadas;
        {
            for (const Json& m : *lista) {
                if (!m.is_object()) continue;
                ContaMensageiro conta = ContaMensageiro::deMapa(m);
                esperadas.insert(conta.id);
                // The followed ids come per account, so each is joined to its account before it
                // goes into the one shared set.
                if (const Json* seguidas = membro(m, "acompanhadas"); seguidas && seguidas->is_array())
                    for (const Json& s : *seguidas)
                        if (s.is_string()) acompanhadas.insert(chaveDe(conta.id, json::qs(s)));
                contas << conta;
            }
        }
        const auto b = co_await banco(sessao);
        sessao.conferir();
        if (superada()) co_return;
        // Without a store there is nothing to delete, and the load still goes on, so the accounts
        // appear even when the local database does not open.
        if (b) {
            // Accounts kept on this device but absent from the server's list lose their local
            // rows. With site:1 and whatsapp:2 stored and only site:1 in the list, whatsapp:2 is
            // erased.
            const QSet<QString> guardadas = co_await b->contasGuardadas();
            sessao.conferir();
            for (const QString& id : guardadas) {
                if (esperadas.contains(id)) continue;
                // An overtaken load never deletes: the account may have been connected since.
                if (superada()) co_return;
                co_await b->apagarConta(id);
                sessao.conferir();
            }
        }
        if (superada()) co_return;
        // Must come before the recount, because exigePessoa() reads this set.
        _acompanhadas = acompanhadas;
        // The new ids are passed explicitly because _contas still holds the previous list at this
        // point.
        co_await recontar(sessao, esperadas);
        sessao.conferir();
        if (superada()) co_return;
        // Published after the recount, so the signal below shows the accounts together with their
        // count. No await stands between the last generation test and these lines, so another load
        // cannot slip in.
        _contas = contas;
        _carregado = true;
        Q_EMIT mudou();
        if (!_contas.isEmpty()) {
            // These run on without holding up the load; each finishes and signals on its own.
            assincrono::soltar(_atualizarMetadados(sessao, _contas), u"[mensagens] metadados: "_s);
            assincrono::soltar(_atendente.carregar(sessao), u"[mensagens] atendente: "_s);
            _garantirReceptor();
        }
    } catch (...) {
        erro = std::current_exception();
    }
    // An error from an account that is no longer signed in is dropped; there is nobody to tell.
    if (erro && sessao.atual()) std::rethrow_exception(erro);
}

// The account list comes by value, since _contas may be replaced while the requests are waiting.
QCoro::Task<> MensagensEstado::_atualizarMetadados(SessaoDeMensagens sessao, QList<ContaMensageiro> contas) {
    for (const ContaMensageiro& conta : contas) {
        if (!sessao.atual()) co_return;
        try {
            const QString base = u"/conta/"_s + MensagensApi::segmento(conta.id);
            const Json atrib = co_await MensagensApi::pedir(sessao, u"GET"_s, base + u"/atribuicoes"_s);
            sessao.conferir();
            const Json janelas = co_await MensagensApi::pedir(sessao, u"GET"_s, base + u"/janelas"_s);
            sessao.conferir();
            const qint64 agora = relogio::agoraMs() / 1000;
            // Uses the store only if it is already open for this account. If it is not, the
            // windows are skipped, while assignments and account data are still taken in.
            const auto b = _bancoAberto && _bancoAberto->conta() == sessao.conta() ? _bancoAberto : nullptr;
            // The 24-hour reply window, then the 7-day window for answers by a person.
            static constexpr std::pair<const char*, qint64> kJanelas[] = {{"janelas", 86'400},
                                                                          {"humano", 604'800}};
            for (const auto& [membroDaJanela, dia] : kJanelas) {
                const Json* mapa = membro(janelas, membroDaJanela);
                if (!b || !mapa || !mapa->is_object()) continue;
                for (auto it = mapa->begin(); it != mapa->end(); ++it) {
                    // A number out of range counts as missing (0), like any other value.
                    const qint64 resta = truncado(*mapa, it.key().c_str());
                    // The server gives the seconds left in a window, and what is stored is the
                    // moment the window began. With agora 1,000,000, 3,600 seconds left and a
                    // window of 86,400, the result is 917,200, from which the window ends at
                    // 1,003,600.
                    co_await b->janelaDoServidor(conta.id, QString::fromStdString(it.key()),
                                                 agora + resta - dia);
                    sessao.conferir();
                }
            }
            QHash<QString, Json> porConversa;
            if (const Json* a = membro(atrib, "atribuicoes"); a && a->is_object())
                for (auto it = a->begin(); it != a->end(); ++it)
                    if (it->is_object()) porConversa.insert(QString::fromStdString(it.key()), *it);
            // The account's whole map is replaced, so an assignment that the server no longer
            // lists disappears here as well.
            _atribuicoes.insert(conta.id, porConversa);
            _metaDasContas.insert(conta.id, janelas.is_object() ? janelas : Json::object());
            // The server's own answer for this account decides whether its site conversations can
            // be synchronised; without that mark the route is not called.
            if (conta.canal() == u"site" && verdade(janelas, "site_conversas_v1"))
                co_await sincronizarConversasSite(conta.id, sessao);
        } catch (...) {
            // One account's failure does not hold the others; a switch of account ends all.
        }
    }
    if (!sessao.atual()) co_return;
    // Assignments take part in exigePessoa(), so the count may differ now even if no message
    // arrived.
    co_await recontar(sessao, std::nullopt);
    if (!sessao.atual()) co_return;
    avisarMudanca();
}

// Sends the ids of the stored conversations to the server in lots and applies the state events
// that come back.
QCoro::Task<> MensagensEstado::sincronizarConversasSite(QString contaId, SessaoDeMensagens sessao) {
    const auto b = co_await banco(sessao);
    sessao.conferir();
    QStringList ids;
    if (b) {
        QSet<QString> so{contaId};
        const std::vector<ConversaMsg> guardadas = co_await b->conversas(so);
        for (const ConversaMsg& c : guardadas)
            ids << c.conversa_id;
    }
    sessao.conferir();
    const QString caminho = u"/conta/"_s + MensagensApi::segmento(contaId) + u"/site-conversas"_s;
    // At least one request, even for an account with nothing stored.
    for (qsizetype inicio = 0; inicio < std::max<qsizetype>(ids.size(), 1); inicio += kLoteDeSiteConversas) {
        // The last lot may be shorter. With 5 ids and lots of 2, the starts are 0, 2 and 4 and the
        // lots hold 2, 2 and 1 ids; with no ids a single empty lot is sent.
        Json lote = Json::array();
        for (const QString& id : ids.mid(inicio, kLoteDeSiteConversas))
            lote.push_back(json::js(id));
        Json corpo = {{"conversas", std::move(lote)}};
        const Json r = co_await MensagensApi::pedir(sessao, u"POST"_s, caminho, std::move(corpo));
        sessao.conferir();
        const Json* eventos = membro(r, "eventos");
        if (!eventos || !eventos->is_array()) continue;
        for (const Json& e : *eventos) {
            // Only state events of the account asked about are let through; anything else in the
            // answer is ignored.
            if (!e.is_object() || textoDe(e, "t") != u"site_estado" || textoDe(e, "conta") != contaId)
                continue;
            // Goes through aplicar(), not straight to the store, so that it takes its turn among
            // the events coming from the queue.
            co_await aplicar(e);
        }
    }
}

QString MensagensEstado::linkDaConversaParaTeste(const QString& conta, const QString& conversa) {
    // Each id is one path segment: a "?", "#" or "/" of a server-given id cannot add a query
    // (an action) or another segment to the link.
    return u"lumora://mensagens/"_s + QString::fromLatin1(QUrl::toPercentEncoding(conta)) + u'/' +
           QString::fromLatin1(QUrl::toPercentEncoding(conversa));
}

// The name must come out the same on each run, hence the stable hash. If the result changed, the
// stored key would no longer be found under its name.
QString MensagensEstado::nomeDaChaveDoAparelhoParaTeste(const QString& conta) {
    return u"mensagens_aparelho_"_s + QString::number(Notificacoes::hashEstavel(conta));
}

// Reads the private key of this account's device once and keeps it in memory until the account
// changes.
QCoro::Task<QByteArray> MensagensEstado::chaveDoAparelhoParaTeste(SessaoDeMensagens sessao) {
    sessao.conferir();
    if (_chavePrivada) {
        // (A copy: the member itself would be moved out by co_return.)
        QByteArray guardada = *_chavePrivada;
        co_return guardada;
    }
    const QString nome = nomeDaChaveDoAparelhoParaTeste(sessao.conta());
    const QString reserva = QDir(BancoMensagens::pasta()).filePath(nome + u".par"_s);
    // A secret store that cannot be read fails here: a new device key would make every event
    // already sealed for this device unreadable.
    const QByteArray chave =
        co_await banco_mensagens::segredo32DoAparelho(_servicos.loja(), nome, reserva, true);
    // The check comes before the key is cached, so a key read for the previous account is never
    // kept as that of the new one.
    sessao.conferir();
    _chavePrivada = chave;
    co_return chave;
}

// Announces this device and its public key to the server. The private key stays here; only the
// public half derived from it is sent.
QCoro::Task<> MensagensEstado::_registrarAparelho(SessaoDeMensagens sessao) {
    sessao.conferir();
    app_state::ContaDeSync* c = app_state::contaDeSync();
    if (!c) falharEstado(idioma::t(u"Entre na sua conta Lumora para usar Mensagens."_s));
    const QString aparelho = co_await c->garantirIdAparelho();
    sessao.conferir();
    const QByteArray segredo = co_await chaveDoAparelhoParaTeste(sessao);
    const QByteArray publica = co_await CriptoMensagens::publicaDe(segredo);
    sessao.conferir();
    Json corpo = {{"aparelho", json::js(aparelho)},
                  {"chave_publica", json::js(ChavesDaFila::b64(publica))},
                  {"plataforma", json::js(plataforma::nome())},
                  {"bridge_chatwoot_v1", true}};
    co_await MensagensApi::pedir(sessao, u"POST"_s, u"/aparelho"_s, std::move(corpo));
    sessao.conferir();
    // Set only after the server has accepted the registration and the session is still current.
    // The poll in _receber() reads the device id from here.
    _aparelho = aparelho;
}

// Runs after each load that found accounts, but starts at most one receiver per account
// generation. The receiver takes its mark away when it ends, so a later load can start it again,
// for instance after the account list was empty for a while.
void MensagensEstado::_garantirReceptor() {
    if (_geracaoDoReceptor == _geracaoDaConta) return;
    _geracaoDoReceptor = _geracaoDaConta;
    assincrono::soltar(_receber(_geracaoDaConta), u"[mensagens] receptor: "_s);
}

QCoro::Task<> MensagensEstado::_receber(qint64 geracao) {
    const SessaoDeMensagens sessao = MensagensApi::capturarSessao();
    bool registrado = false;
    int falhas = 0;
    // The conditions are read again on each turn, so switching off, an account change or the loss
    // of the last account ends the loop without any other signal.
    while (_ligado && _geracaoDaConta == geracao && !_contas.isEmpty() && sessao.atual()) {
        std::exception_ptr erro;
        try {
            // Registration stands inside the try, so when it fails it gets the same waiting times
            // as a failed poll and is tried again on the next turn.
            if (!registrado) {
                co_await _registrarAparelho(sessao);
                registrado = true;
            }
            // _versao is the number brought by the last batch, or -1 before the first one for this
            // account.
            MensagensApi::Consulta query{{u"aparelho"_s, _aparelho},
                                         {u"versao"_s, QString::number(_versao)},
                                         {u"espera"_s, u"25"_s},
                                         {u"bridge_chatwoot_v1"_s, u"1"_s}};
            Json lote = co_await MensagensApi::pedir(sessao, u"GET"_s, u"/fila"_s, std::nullopt, query,
                                                     kPrazoDaFilaMs, kTetoDaFila);
            // A batch that arrives after an account change belongs to the old account and is left
            // unprocessed and unconfirmed.
            if (_geracaoDaConta != geracao) break;
            // Counts polls that failed in a row. It goes back to zero as soon as the server
            // answers, before the batch is processed.
            falhas = 0;
            co_await _processarLote(std::move(lote), sessao);
            co_await relogio::esperar(kPausaEntrePollsMs, _pausaDoReceptor);
            continue;
        } catch (...) {
            // The error is carried out of the handler because C++ does not allow co_await inside a
            // catch block, and the pause below needs one.
            erro = std::current_exception();
        }
        if (_geracaoDaConta != geracao) break;
        try {
            std::rethrow_exception(erro);
        } catch (const LlmException& e) {
            const Json* tipo = e.detalhes ? membro(*e.detalhes, "type") : nullptr;
            // This error type, found in the details or on the exception itself, makes the next
            // turn register the device again before it polls.
            if ((tipo && comoTexto(*tipo) == u"mensagens_aparelho") || e.tipo == u"mensagens_aparelho"_s)
                registrado = false;
        } catch (...) {
        }
        ++falhas;
        // The first failures in a row wait the short time and later ones the long time. If
        // kFalhasCurtas were 3, failures 1 to 3 would wait briefly and the fourth would be the
        // first long wait. desligar() cuts the pause short.
        co_await relogio::esperar(falhas <= kFalhasCurtas ? kEsperaCurtaMs : kEsperaLongaMs,
                                  _pausaDoReceptor);
    }
    // Takes away only its own mark: a receiver of a newer generation may already have put its
    // number here.
    if (_geracaoDoReceptor == geracao) _geracaoDoReceptor.reset();
}

QCoro::Task<> MensagensEstado::processarLote(Json lote) {
    const SessaoDeMensagens sessao = MensagensApi::capturarSessao();
    co_await _processarLote(std::move(lote), sessao);
}

QCoro::Task<> MensagensEstado::_processarLote(Json lote, SessaoDeMensagens sessao) {
    sessao.conferir();
    // A batch without a whole number here leaves the previous value in place.
    if (const Json* v = membro(lote, "versao"))
        if (const std::optional<qint64> versao = json::inteiroExato(*v)) _versao = *versao;
    // A batch without presence counts as an empty one, which clears the presence shown so far.
    const Json* presenca = membro(lote, "presenca");
    _receberPresenca(presenca ? *presenca : Json::object(), sessao);
    QList<Json> eventos;
    if (const Json* lista = membro(lote, "eventos"); lista && lista->is_array())
        for (const Json& e : *lista)
            if (e.is_object()) eventos << e;
    // A batch that brings no events needs neither the store nor the key, so presence is still
    // updated while the local database cannot be opened.
    if (!eventos.isEmpty()) {
        const auto b = co_await banco(sessao);
        // Fails the batch before any event is touched or confirmed, so the events stay in the
        // server's queue.
        if (!b) falharEstado(u"banco local indisponível"_s);
        const QByteArray segredo = co_await chaveDoAparelhoParaTeste(sessao);
        // Still empty when a batch is processed before this device was registered in this run; the
        // id then comes from the sync port.
        QString aparelho = _aparelho;
        if (aparelho.isEmpty())
            if (app_state::ContaDeSync* c = app_state::contaDeSync())
                aparelho = co_await c->garantirIdAparelho();
        sessao.conferir();
        Json confirmados = Json::array();
        int descartados = 0;
        // A store that cannot be written fails the rest of the batch, uncounted: the events are
        // fine, and come again once the disk has room.
        std::exception_ptr semGravar;
        for (const Json& item : std::as_const(eventos)) {
            const Json* idJson = membro(item, "id");
            // Without a queue id the item can be neither applied for sure nor confirmed; a number
            // that is no integer (9.75, 1e300) is no id either: rounding it would confirm another.
            const std::optional<qint64> idExato = idJson ? json::inteiroExato(*idJson) : std::nullopt;
            if (!idExato) continue;
            const qint64 id = *idExato;
            const Json* env = membro(item, "envelope");
            // The envelope may arrive as text or as embedded JSON; the latter is turned back into
            // text for opening. A missing one becomes an empty string.
            const QString envelope = !env ? QString() : env->is_string() ? json::qs(*env) : json::texto(*env);
            bool invalido = false;
            std::exception_ptr erro;
            try {
                Json evento = co_await CriptoMensagens::abrirEnvelope(aparelho, envelope, segredo);
                co_await aplicar(std::move(evento));
            } catch (const EnvelopeInvalido&) {
                invalido = true;
            } catch (...) {
                erro = std::current_exception();
            }
            // An event ends in one of three ways. Applied, it is confirmed; with an envelope that
            // cannot be opened, it is confirmed and counted as discarded; with any other failure,
            // it stays unconfirmed until its attempts run out.
            if (erro) {
                // After an account switch the rest of the batch is the old account's: it stops
                // here without counting against the event.
                sessao.conferir();
                if (falhaDoArmazenamento(erro)) {
                    semGravar = erro;
                    break;
                }
                const int n = ++_falhasPorEvento[id];
                depuracao::escrever(u"[mensagens] evento não aplicado ("_s + QString::number(n) + u"): "_s +
                                    depuracao::textoDoErro(erro));
                // The event is given up and confirmed once it has failed kTentativasPorEvento
                // times. With a limit of 3, the first and second failures leave it in the queue
                // and the third lets it go, so one bad event cannot come back for ever.
                if (n < kTentativasPorEvento) continue;
                _falhasPorEvento.remove(id);
            } else if (!invalido) {
                _falhasPorEvento.remove(id);
            } else {
                ++descartados;
            }
            confirmados.push_back(id);
        }
        _anotarDescartados(descartados);
        // Events applied before the store gave out are confirmed first, and only then is the
        // storage error thrown below. In the other order they would be delivered and applied
        // again.
        if (!confirmados.empty()) {
            Json corpo = {{"aparelho", json::js(aparelho)},
                          {"ids", std::move(confirmados)},
                          {"bridge_chatwoot_v1", true}};
            co_await MensagensApi::pedir(sessao, u"POST"_s, u"/fila/confirmar"_s, std::move(corpo));
        }
        if (semGravar) {
            depuracao::escrever(u"[mensagens] o banco local não grava; os eventos esperam no servidor: "_s +
                                depuracao::textoDoErro(semGravar));
            _definirProblemaDoBanco(ProblemaDoBanco::naoGrava);
            // Throwing makes the receiver treat the batch as a failure and pause before it polls
            // again.
            std::rethrow_exception(semGravar);
        }
        // Reached only when no event of this batch met a storage failure, so the warning about
        // writing can go.
        if (_problemaDoBanco == ProblemaDoBanco::naoGrava) _definirProblemaDoBanco(ProblemaDoBanco::nenhum);
        co_await recontar(sessao, std::nullopt);
        // Moved by hand, not through avisarMudanca(), because the signal below goes out anyway,
        // also for batches that brought only presence.
        ++_mudancas;
    }
    Q_EMIT mudou();
}

// Applies events strictly in the order of the calls, even when callers overlap. Each call leaves
// its own signal as the tail and waits for the one it found there: with A, B and C called in turn,
// B waits for A and C waits for B.
QCoro::Task<> MensagensEstado::aplicar(Json evento) {
    const SessaoDeMensagens sessao = MensagensApi::capturarSessao();
    sessao.conferir();
    const QString minhaConta = sessao.conta();
    // No await may come between reading the tail and replacing it; two calls could then wait for
    // the same predecessor and run side by side.
    const std::shared_ptr<SinalDeFim> anterior = _caudaDeAplicacao;
    const auto minha = std::make_shared<SinalDeFim>();
    _caudaDeAplicacao = minha;
    std::exception_ptr erro;
    try {
        // The predecessor completes its signal even when it failed, so one failed event does not
        // block those behind it.
        if (anterior) co_await anterior->aguardar();
        sessao.conferir();
        if (contaDoApp().isEmpty() || contaDoApp() != minhaConta) falharEstado(u"conta alterada"_s);
        co_await _aplicarEvento(std::move(evento), sessao);
    } catch (...) {
        erro = std::current_exception();
    }
    // A later call may already have put its own signal here, and that one must stay.
    if (_caudaDeAplicacao == minha) _caudaDeAplicacao.reset();
    // Must come before the error is thrown again; otherwise the calls queued behind this one would
    // wait for ever.
    minha->completar();
    if (erro) std::rethrow_exception(erro);
}

// Tells whether the person is looking at this conversation now. It first drops views whose session
// has ended or whose account is gone.
bool MensagensEstado::_vista(const QString& conta, const QString& conversa) {
    for (auto it = _vistas.begin(); it != _vistas.end();) {
        if (!it->sessao.atual() || !this->conta(it->conta))
            it = _vistas.erase(it);
        else
            ++it;
    }
    // A conversation on screen while the app is in the background is not being read: its
    // new messages still count and still raise a notice.
    if (!_emPrimeiroPlano()) return false;
    // The test for an empty account matters: when nothing is open both members are empty and would
    // match an event that names no conversation.
    if (_contaAberta == conta && _conversaAberta == conversa && !conta.isEmpty()) return true;
    for (const Vista& v : std::as_const(_vistas))
        if (v.conta == conta && v.conversa == conversa) return true;
    return false;
}

// Without a view pointer the conversation takes the single main slot; with one, each view has its
// own entry, which replaces what that view showed before. The pointer serves only as a key here.
// An unknown account is ignored.
void MensagensEstado::abrirNaVista(const QString& conta, const QString& conversa, const QObject* vista,
                                   SessaoDeMensagens sessao) {
    if (!this->conta(conta)) return;
    if (!vista) {
        _contaAberta = conta;
        _conversaAberta = conversa;
    } else {
        _vistas.insert(vista, Vista{conta, conversa, std::move(sessao)});
    }
}

// Marks the conversation as on screen, follows it and clears its unread count, first in the store
// and then on the server. A conversation with no stored row is only marked as on screen.
QCoro::Task<> MensagensEstado::abrir(QString conta, QString conversa, const QObject* vista,
                                     SessaoDeMensagens sessao) {
    try {
        sessao.conferir();
        const auto b = co_await banco(sessao);
        sessao.conferir();
        std::optional<ConversaMsg> c;
        if (b && b->conta() == sessao.conta()) c = co_await b->conversa(conta, conversa);
        sessao.conferir();
        // The account may have been removed while the store was being read, so it is looked up
        // again after the awaits.
        if (!this->conta(conta)) co_return;
        abrirNaVista(conta, conversa, vista, sessao);
        if (!c) co_return;
        const BancoMensagens::Conferir conferir = [sessao] { sessao.conferir(); };
        // c is a snapshot taken before the changes below. The last test of the method relies on it
        // still holding the old values to know whether anything changed.
        if (!c->acompanhada) {
            co_await b->acompanhar(conta, conversa, conferir);
            sessao.conferir();
        }
        // Told to the server on each opening, even when the row is already marked as followed, so
        // an earlier failed attempt is made good.
        co_await _informarAcompanhamento(conta, conversa, sessao);
        sessao.conferir();
        if (c->nao_lidas > 0) {
            co_await b->zerarNaoLidas(conta, conversa);
            sessao.conferir();
            // The server learns of the reading on its own time; a failure there changes nothing here.
            if (const auto ligada = this->conta(conta); ligada && !c->ultima_entrada_id.isEmpty())
                assincrono::soltar(
                    marcarLidaSemEsperar(sessao, *ligada, conversa, c->ultima_entrada_id, _aparelho),
                    u"[mensagens] "_s);
        }
        if (!c->acompanhada || c->nao_lidas > 0) {
            co_await recontar(sessao, std::nullopt);
            sessao.conferir();
            avisarMudanca();
        }
    } catch (...) {
        // Whatever failed for an account that is no longer signed in is nobody's concern now.
        if (sessao.atual()) throw;
    }
}

QCoro::Task<> MensagensEstado::_informarAcompanhamento(QString conta, QString conversa,
                                                       SessaoDeMensagens sessao) {
    const auto ligada = this->conta(conta);
    // Only accounts that announce this ability have the route; for the others following stays
    // local.
    if (!ligada || !ligada->sim("caixa_humana_v1")) co_return;
    try {
        co_await MensagensApi::pedir(sessao, u"POST"_s,
                                     u"/conta/"_s + MensagensApi::segmento(conta) + u"/conversa/"_s +
                                         MensagensApi::segmento(conversa) + u"/acompanhar"_s,
                                     Json::object());
        sessao.conferir();
        // Noted only after the server has accepted it. The next load replaces the whole set with
        // the server's own list.
        _acompanhadas.insert(chaveDe(conta, conversa));
    } catch (...) {
        // Throws if the session has ended; otherwise the failure ends here and the local mark
        // stays as it is.
        sessao.conferir();
    }
}

// Closes only what is still open under the same pair. If a view has already moved from
// conversation A to B, a late close of A leaves B in place.
void MensagensEstado::fecharNaVista(const QString& conta, const QString& conversa, const QObject* vista) {
    if (!vista) {
        if (_contaAberta == conta && _conversaAberta == conversa) {
            _contaAberta.clear();
            _conversaAberta.clear();
        }
        return;
    }
    if (const auto it = _vistas.find(vista);
        it != _vistas.end() && it->conta == conta && it->conversa == conversa)
        _vistas.erase(it);
}

// Runs inside the turn given by aplicar(), so no other event is being applied meanwhile. The early
// tests decide whether the event may touch this device at all; the rest is chosen by its "t"
// value.
QCoro::Task<> MensagensEstado::_aplicarEvento(Json evento, SessaoDeMensagens sessao) {
    const QString app = sessao.conta();
    const auto b = co_await banco(sessao);
    sessao.conferir();
    if (contaDoApp() != app) falharEstado(u"conta alterada"_s);
    // Throwing, not returning, keeps the event from passing as applied and being confirmed.
    if (!b) falharEstado(u"sem banco local"_s);
    const QString conta = textoDe(evento, "conta");
    const QString conversa = textoDe(evento, "conversa");
    const QString t = textoDe(evento, "t");
    const std::optional<ContaMensageiro> ligada = this->conta(conta);
    const BancoMensagens::Conferir conferir = [sessao] { sessao.conferir(); };

    // Handled ahead of the test for deleted conversations below, so a state event still reaches
    // one already marked as deleted.
    if (t == u"site_estado") {
        if (!ligada || ligada->canal() != u"site") co_return;
        co_await b->aplicarEstadoSite(evento);
        sessao.conferir();
        // A deleted conversation must not keep an assignment or an open call for a person, so both
        // are withdrawn. The attendant gets the same event it would get from the server.
        if (verdade(evento, "excluida")) {
            if (auto it = _atribuicoes.find(conta); it != _atribuicoes.end()) it->remove(conversa);
            _atendente.aplicarEvento(Json{
                {"t", "precisa_resolvido"}, {"conta", json::js(conta)}, {"conversa", json::js(conversa)}});
        }
        // Recounts on its own because these events also come from sincronizarConversasSite(),
        // outside any batch.
        co_await recontar(sessao, std::nullopt);
        sessao.conferir();
        avisarMudanca();
        co_return;
    }
    // An account this person no longer has (or never had) keeps nothing on this device; its
    // removal is the one event that still applies.
    if (!ligada && t != u"conta_removida") co_return;
    if (co_await b->siteExcluida(conta, conversa)) co_return;
    sessao.conferir();
    const bool vista = _vista(conta, conversa);

    if (t == u"msg") {
        const MensagemMsg m = MensagemMsg::deEvento(evento);
        const bool nova = co_await b->gravarMensagem(m, app, conferir, !vista, textoDe(evento, "nome"));
        sessao.conferir();
        // A message may carry profile or state fields. They are stored before the notice is built,
        // because the notice reads the name, photo and spam mark from the stored row.
        if (evento.contains("foto") || evento.contains("estado") || evento.contains("origem_site")) {
            co_await b->atualizarEstado(evento);
            sessao.conferir();
        }
        // A message that is not new or not from the visitor ends here, so it raises no notice and
        // sends no read mark.
        if (!nova || m.autorEfetivo() != u"visitante") co_return;
        // Site accounts are left out because their notices come as a separate "notificacao_site"
        // event; building one here as well would announce the message twice.
        if (!vista && !conta.startsWith(u"site:")) {
            const auto c = co_await b->conversa(conta, conversa);
            sessao.conferir();
            if (!c || c->spam) co_return;
            Json aviso = {{"conta", json::js(conta)},
                          {"conversa", json::js(conversa)},
                          {"ts", m.ts},
                          {"evento_id", json::js(m.id)},
                          {"visitante", Json{{"nome", json::js(c->nome())}, {"foto", json::js(c->foto)}}},
                          {"texto", json::js(m.previa())}};
            co_await _avisar(std::move(aviso), app);
        } else if (vista && ligada) {
            // The message arrived while its conversation was on screen, so the server is told at
            // once that it was read, without holding up the queue.
            assincrono::soltar(marcarLidaSemEsperar(sessao, *ligada, conversa, m.id, _aparelho),
                               u"[mensagens] "_s);
        }
        co_return;
    }
    if (t == u"nota") {
        MensagemMsg m = MensagemMsg::deEvento(evento);
        // Set here whatever the event says, so a note is never stored as a message to the visitor.
        m.interna = true;
        co_await b->gravarMensagem(m, app, conferir);
    } else if (t == u"perfil") {
        if (ligada && ligada->sim("bridge_chatwoot")) co_await b->atualizarPerfilVisitante(evento);
    } else if (t == u"notificacao_site") {
        co_await _avisar(evento, app);
    } else if (t == u"estado" || t == u"meta") {
        co_await b->atualizarEstado(evento);
        sessao.conferir();
        _atendente.aplicarEvento(evento);
    } else if (t == u"precisa_humano" || t == u"precisa_resolvido" || t == u"atendente_mudou") {
        _atendente.aplicarEvento(evento);
    } else if (t == u"status") {
        co_await b->atualizarStatus(conta, textoDe(evento, "id"), textoDe(evento, "status"),
                                    textoDe(evento, "erro"), conferir);
    } else if (t == u"reacao") {
        co_await b->reagir(conta, textoDe(evento, "alvo"), textoDe(evento, "emoji"), verdade(evento, "minha"),
                           conferir);
    } else if (t == u"contato") {
        co_await b->nomeDaAgenda(conta, conversa, textoDe(evento, "nome_agenda"));
    } else if (t == u"lida") {
        co_await b->zerarNaoLidas(conta, conversa);
    } else if (t == u"atribuicao") {
        // An object sets the assignment, a missing or null value removes it, and any other shape
        // is ignored and leaves the old one standing.
        const Json* para = membro(evento, "para");
        if (para && para->is_object())
            _atribuicoes[conta].insert(conversa, *para);
        else if (!para || para->is_null())
            if (auto it = _atribuicoes.find(conta); it != _atribuicoes.end()) it->remove(conversa);
    } else if (t == u"conta_estado") {
        // The lookup creates an empty entry for an account not seen before; that entry starts as
        // null and must become an object before a member is set.
        Json& meta = _metaDasContas[conta];
        if (!meta.is_object()) meta = Json::object();
        const Json* p = membro(evento, "historico_progresso");
        meta["historico_progresso"] = p ? *p : Json();
    } else if (t == u"sugestao") {
        const Json* ts = membro(evento, "ts");
        std::optional<Json> sugestao = Json{{"texto", json::js(textoDe(evento, "texto"))},
                                            {"agente", json::js(textoDe(evento, "agente"))},
                                            {"agente_nome", json::js(textoDe(evento, "agente_nome"))},
                                            {"ts", ts ? *ts : Json()}};
        co_await b->guardarSugestaoIa(conta, conversa, std::move(sugestao), conferir);
    } else if (t == u"aprendizado_proposto") {
        co_await b->guardarAprendizadoProposto(evento);
    } else if (t == u"conta_removida") {
        co_await b->apagarConta(conta);
        MensagensApi::capturarSessao().conferir();
        // Removed at once, without waiting for the reload, so that later events for this account
        // already stop at the test for connected accounts.
        _contas.removeIf([&](const ContaMensageiro& c) { return c.id == conta; });
        assincrono::soltar(carregar(), u"[mensagens] carga: "_s);
    }
}

// Shows a notice for a message if the conversation needs a person and the app is in the
// background. The cheap tests come first, the photo download last.
QCoro::Task<> MensagensEstado::_avisar(Json aviso, QString app) {
    const SessaoDeMensagens sessao = MensagensApi::capturarSessao();
    if (!sessao.atual() || sessao.conta() != app || contaDoApp() != app) co_return;
    const QString conta = textoDe(aviso, "conta");
    const QString conversa = textoDe(aviso, "conversa");
    const auto b = co_await banco(sessao);
    sessao.conferir();
    if (!b) co_return;
    const auto c = co_await b->conversa(conta, conversa);
    sessao.conferir();
    if (!c || !exigePessoa(*c) || _emPrimeiroPlano()) co_return;
    if (!_servicos.push().ligado(u"whatsapp"_s)) co_return;
    if (!this->conta(conta)) co_return;
    if (verdade(aviso, "moderada") || verdade(aviso, "bloqueada")) co_return;
    const qint64 agora = relogio::agoraMs() / 1000;
    // Drops events too far from now in either direction. One without a usable time reads as 0 and
    // is dropped as well.
    if (std::llabs(agora - truncado(aviso, "ts")) > kDistanciaDoAvisoS) co_return;
    const QString chave = app + u'|' + conta + u'|' + conversa + u'|' + textoDe(aviso, "evento_id");
    // One notice per event, even when the server delivers it again.
    if (_avisados.contains(chave)) co_return;
    // Noted before the photo is fetched, so a second delivery during the download finds the key
    // and stops. The list is bounded and forgets the oldest keys first.
    _avisados.append(chave);
    while (_avisados.size() > kMaximoAvisados)
        _avisados.removeFirst();

    const Json* v = membro(aviso, "visitante");
    const Json visitante = v && v->is_object() ? *v : Json::object();
    QString nome = textoDe(visitante, "nome");
    // The fallback name is for a visitor without a name member; a name that is present but empty
    // stays empty.
    if (!membro(visitante, "nome")) nome = u"Lumora"_s;
    const QString foto = textoDe(visitante, "foto");
    std::optional<QByteArray> imagem;
    // The fenced fetch of public images: https on 443 only, no user information, at most
    // 2,048 characters, public addresses only, no proxy.
    if (!foto.isEmpty()) imagem = co_await ImagensPublicasDosAvisos::baixar(foto);

    // The photo took its time: everything is checked again before anything shows.
    if (!sessao.atual() || contaDoApp() != app || _emPrimeiroPlano() || !this->conta(conta)) co_return;
    const auto depois = co_await b->conversa(conta, conversa);
    if (!sessao.atual() || !depois || !exigePessoa(*depois)) co_return;

    RemetenteDoAviso remetente;
    remetente.nome = nome;
    remetente.chave = conta + u'/' + conversa;
    remetente.letraDoSelo = letraDoSelo(conta);
    remetente.foto = imagem;
    const QString link = linkDaConversaParaTeste(conta, conversa);
    // A tap may come long after this coroutine has ended, so everything is captured by value, and
    // the services are asked for at the time of the tap. After an account change the tap does
    // nothing.
    std::function<void()> aoTocar = [sessao, app, link, notificacoes = _servicos.notificacoes,
                                     push = _servicos.push] {
        if (!sessao.atual() || contaDoApp() != app) return;
        // The shell's own click first (the main window comes forward), then the conversation.
        notificacoes().tocarNoComputador();
        if (const auto& abrir = push().abrirLink) abrir(link);
    };
    // The id depends only on account and conversation, so later messages of one conversation reuse
    // its notice id.
    const int id = Notificacoes::idDaConversa(u"canal:"_s + conta + u'/' + conversa);
    co_await _servicos.notificacoes().avisar(textoDe(aviso, "texto"), nome, id, remetente,
                                             std::move(aoTocar));
}

// Replaces the whole presence with that of the batch; an entry not repeated there is gone.
void MensagensEstado::_receberPresenca(const Json& presenca, SessaoDeMensagens sessao) {
    _presenca.clear();
    const double agora = double(relogio::agoraMs()) / 1000.0;
    if (presenca.is_object())
        for (auto c = presenca.begin(); c != presenca.end(); ++c) {
            // An entry of another shape is dropped alone: it must not hold the batch's events.
            if (!c->is_object()) continue;
            QHash<QString, Json> porConversa;
            for (auto e = c->begin(); e != c->end(); ++e) {
                if (!e->is_object()) continue;
                Json entrada = *e;
                // An entry without an end gets one counted from now, so the sweep can remove it if
                // no later batch does.
                if (!entrada.contains("ate")) entrada["ate"] = agora + double(kVidaDaPresencaS);
                porConversa.insert(QString::fromStdString(e.key()), entrada);
            }
            if (!porConversa.isEmpty()) _presenca.insert(QString::fromStdString(c.key()), porConversa);
        }
    // Stopped first and started again only if there is something that can expire.
    _relogioDePresenca.parar();
    if (!_presenca.isEmpty()) {
        _sessaoDaPresenca = sessao;
        _relogioDePresenca.iniciar(1'000);
    }
}

// Removes presence entries whose time has passed, once a second, and signals only if something was
// removed.
void MensagensEstado::_varrerPresenca() {
    if (!_sessaoDaPresenca || !_sessaoDaPresenca->atual()) {
        _relogioDePresenca.parar();
        return;
    }
    const double agora = double(relogio::agoraMs()) / 1000.0;
    bool mudou = false;
    for (auto c = _presenca.begin(); c != _presenca.end();) {
        for (auto e = c->begin(); e != c->end();) {
            const Json* ate = membro(*e, "ate");
            // An end that is not a number reads as 0, which is always past, so the entry goes at
            // this sweep and cannot stay for ever.
            const double quando = ate && ate->is_number() ? ate->get<double>() : 0.0;
            if (quando <= agora) {
                e = c->erase(e);
                mudou = true;
            } else {
                ++e;
            }
        }
        // Accounts left without entries are removed too; otherwise the emptiness test below would
        // never stop the timer.
        c = c->isEmpty() ? _presenca.erase(c) : std::next(c);
    }
    // The local flag hides the signal of the same name, hence the explicit this.
    if (mudou) Q_EMIT this->mudou();
    if (_presenca.isEmpty()) _relogioDePresenca.parar();
}

// Called by a view as the person types or records. Each active call renews the entry's end; an
// inactive one, an ended session or an account that cannot reply removes it.
void MensagensEstado::digitandoDaVista(const QObject* vista, const ContaMensageiro& conta,
                                       const QString& conversa, bool ativo, const QString& estado,
                                       SessaoDeMensagens sessao, const QString& ultima) {
    const auto atual = this->conta(conta.id);
    if (ativo && sessao.atual() && atual && atual->possoResponder()) {
        Digitacao d{*atual, conversa, estado, ultima, sessao, relogio::agoraMs() + kVidaDaDigitacaoMs, 0};
        const auto it = _digitacoesLocais.constFind(vista);
        // A view keeps its place while it stays on the same conversation and gets a new, later one
        // when it moves. That place decides which view speaks for a conversation open in several
        // views.
        d.ordem = it != _digitacoesLocais.cend() && it->conta.id == conta.id && it->conversa == conversa
                      ? it->ordem
                      : ++_ordemDaDigitacao;
        _digitacoesLocais.insert(vista, d);
    } else {
        _digitacoesLocais.remove(vista);
    }
    _reverDigitacoes(true);
    // Not restarted while it is running: fast typing would push the tick back again and again, and
    // expired entries would stay.
    if (!_digitacoesLocais.isEmpty() && !_relogioDeDigitacao.ativo()) _relogioDeDigitacao.iniciar(1'000);
}

void MensagensEstado::pararDigitacaoDaVista(const QObject* vista) {
    _digitacoesLocais.remove(vista);
    // Passes false because nobody typed: other views of the same conversation must not have their
    // state sent again for this.
    _reverDigitacoes(false);
}

// Keeps at most one typing request in flight per conversation, so the server gets the states in
// order.
void MensagensEstado::_publicarDigitacao(const ContaMensageiro& conta, const QString& conversa, Json corpo,
                                         SessaoDeMensagens sessao) {
    QString caminho;
    try {
        caminho = u"/conta/"_s + MensagensApi::segmento(conta.id) + u"/conversa/"_s +
                  MensagensApi::segmento(conversa) + u"/respondendo"_s;
    } catch (...) {
        return;
    }
    std::shared_ptr<FilaDeDigitacao>& fila = _filasDeDigitacao[chaveDe(conta.id, conversa)];
    if (!fila) fila = std::make_shared<FilaDeDigitacao>();
    // Replaces a request that has not left yet. If "on" is in flight and "off" and then "on"
    // follow, only the last "on" is sent afterwards.
    fila->proximo = FilaDeDigitacao::Pedido{std::move(sessao), std::move(caminho), std::move(corpo)};
    if (fila->emVoo) return;
    fila->emVoo = true;
    // The queue, not this object, is what the sender holds: it outlives a state torn down.
    const auto enviar = [](std::shared_ptr<FilaDeDigitacao> fila) -> QCoro::Task<> {
        // A request put in the queue during the await is picked up by the next turn, which is why
        // the caller can return early while emVoo is set.
        while (fila->proximo) {
            FilaDeDigitacao::Pedido pedido = std::move(*fila->proximo);
            fila->proximo.reset();
            co_await semEsperar(std::move(pedido.sessao), std::move(pedido.caminho), std::move(pedido.corpo));
        }
        fila->emVoo = false;
    };
    // fila is a reference into the hash, which may grow or be cleared while the sender waits; the
    // copied pointer keeps the queue alive.
    std::shared_ptr<FilaDeDigitacao> copia = fila;
    assincrono::soltar(enviar(std::move(copia)), u"[mensagens] "_s);
}

// Compares what the views are doing with what was last told to the server and sends only the
// differences. porTecla says that a keystroke, not the timer or a closing view, led here.
void MensagensEstado::_reverDigitacoes(bool porTecla) {
    const qint64 agora = relogio::agoraMs();
    const auto escreve = [this](const QString& id) {
        const auto c = conta(id);
        return c && c->possoResponder();
    };
    for (auto it = _digitacoesLocais.begin(); it != _digitacoesLocais.end();) {
        if (!it->sessao.atual() || !escreve(it->conta.id) || it->venceMs <= agora)
            it = _digitacoesLocais.erase(it);
        else
            ++it;
    }
    // Sorted by starting order so that the choice between several views on one conversation does
    // not depend on the order of the container.
    QList<Digitacao> ordem = _digitacoesLocais.values();
    std::sort(ordem.begin(), ordem.end(),
              [](const Digitacao& a, const Digitacao& b) { return a.ordem < b.ordem; });
    QList<QString> chaves;
    QHash<QString, Digitacao> grupos;
    for (const Digitacao& d : std::as_const(ordem)) {
        const QString k = chaveDe(d.conta.id, d.conversa);
        // The earliest view speaks for the conversation unless a later one is recording. With one
        // view typing at place 4 and another recording at place 7, the group is published as
        // recording.
        if (!grupos.contains(k)) {
            chaves << k;
            grupos.insert(k, d);
        } else if (d.estado == u"gravando") {
            // Recording wins over typing.
            grupos.insert(k, d);
        }
    }
    // Whatever was published and is no longer being done by any view is ended on the server,
    // unless the session has ended or the account can no longer reply.
    for (auto it = _digitacoesPublicadas.begin(); it != _digitacoesPublicadas.end();) {
        if (grupos.contains(it.key())) {
            ++it;
            continue;
        }
        // Copied before the erase, because the data is still needed for the request after the
        // entry is gone.
        const Publicada p = *it;
        it = _digitacoesPublicadas.erase(it);
        if (p.sessao.atual() && escreve(p.conta.id))
            _publicarDigitacao(p.conta, p.conversa, Json{{"ativo", false}, {"estado", "digitando"}},
                               p.sessao);
    }
    for (const QString& k : std::as_const(chaves)) {
        const Digitacao& l = grupos[k];
        // A change of state goes out at once. With typing published at 0 ms, a key at 2,000 ms
        // sends nothing and one at 3,100 ms sends it again, while a switch to recording at 500 ms
        // is sent right away.
        const auto p = _digitacoesPublicadas.constFind(k);
        // The same state is told again only on a keystroke 3 s after the last time: a tick
        // between the last keystroke and the entry's end does not say "still typing".
        if (p != _digitacoesPublicadas.cend() && p->estado == l.estado &&
            (!porTecla || agora - p->emMs < kRepublicarDigitacaoMs))
            continue;
        _digitacoesPublicadas.insert(k, Publicada{l.conta, l.conversa, l.estado, l.sessao, agora});
        Json corpo = {{"ativo", true}, {"estado", json::js(l.estado)}};
        if (!l.ultima.isEmpty()) corpo["ultima"] = json::js(l.ultima);
        _publicarDigitacao(l.conta, l.conversa, std::move(corpo), l.sessao);
    }
    if (_digitacoesLocais.isEmpty()) _relogioDeDigitacao.parar();
}

// Stores a message sent from this device and refreshes the count. Without a store it ends quietly
// and nothing is kept locally.
QCoro::Task<> MensagensEstado::guardarEnviada(MensagemMsg mensagem, SessaoDeMensagens sessao) {
    sessao.conferir();
    const auto b = co_await banco(sessao);
    sessao.conferir();
    if (!b) co_return;
    if (b->conta() != sessao.conta()) falharEstado(idioma::t(u"Não foi possível salvar"_s));
    const BancoMensagens::Conferir conferir = [sessao] { sessao.conferir(); };
    co_await b->gravarMensagem(std::move(mensagem), sessao.conta(), conferir);
    sessao.conferir();
    // The author of the last message takes part in exigePessoa(), so an answer of one's own can
    // change which conversations count.
    co_await recontar(sessao, std::nullopt);
    sessao.conferir();
    avisarMudanca();
}

// Changes the read mark in the local store alone; nothing is sent to the server from here. An
// unknown account or a missing store leaves everything as it was.
QCoro::Task<> MensagensEstado::marcarLeituraLocal(QString conta, QString conversa, bool lida,
                                                  SessaoDeMensagens sessao) {
    sessao.conferir();
    if (!this->conta(conta)) co_return;
    const auto b = co_await banco(sessao);
    sessao.conferir();
    if (!b || b->conta() != sessao.conta()) co_return;
    if (lida)
        co_await b->zerarNaoLidas(conta, conversa);
    else
        co_await b->marcarNaoLida(conta, conversa);
    sessao.conferir();
    co_await recontar(sessao, std::nullopt);
    sessao.conferir();
    avisarMudanca();
}
