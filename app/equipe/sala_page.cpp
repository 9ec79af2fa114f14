/*
 * Keeps one team room in step with its server by repeated long reads and turns the answers into
 * state for a page to show. Once `abrir` has run, `_laco` asks for what came after `_seq`,
 * `_aplicar` merges the answer into messages, presence, views and caches, and `mudou` tells the
 * listeners. `fechar` undoes `abrir`: it cancels the read, wakes a pausing loop and drops a
 * recording. Because a page can close or change account during a wait, answers are checked against
 * `_vistaAtual` before use. Pages share a process-wide list and one pending data request. The last
 * part downloads room attachments into a private folder.
 */
#include "equipe/sala_page.h"

#include "core/base/assincrono.h"
#include "core/base/cifra.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/nucleo/cerca.h"
#include "core/nucleo/trabalho.h"
#include "core/portas/conta_de_sync.h"
#include "core/rede/transport_cancelamento.h"
#include "core/rede/transport_erro.h"
#include "core/rede/transport_http.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "equipe/caixa_equipe.h"
#include "equipe/equipe_estado.h"
#include "plataforma/gravador_de_audio.h"
#include "plataforma/pastas.h"
#include "sync/zu_sync.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// An absent field and a JSON null both read as an empty string, so callers need a single emptiness
// check.
QString textoDe(const Json& mapa, const char* chave) {
    const Json* v = json::campo(mapa, chave);
    return v && !v->is_null() ? json::formaDeTexto(*v) : QString();
}

// Integers are read directly, since a detour through double would lose digits above 2^53.
// Fractions are cut toward zero: 12.9 gives 12 and -3.7 gives -3. Absent, non-numeric and
// non-finite values give 0.
qint64 inteiroDe(const Json& mapa, const char* chave) {
    const Json* v = json::campo(mapa, chave);
    if (!v || !v->is_number()) return 0;
    if (v->is_number_integer()) return v->is_number_unsigned() ? qint64(v->get<quint64>()) : v->get<qint64>();
    const double d = v->get<double>();
    return std::isfinite(d) ? qint64(std::trunc(d)) : 0;
}

// Requires a real JSON true: the number 1 or the string "true" counts as false.
bool verdadeiro(const Json& mapa, const char* chave) {
    const Json* v = json::campo(mapa, chave);
    return v && v->is_boolean() && v->get<bool>();
}

QString contaAtual() {
    const app_state::ContaDeSync* sync = app_state::contaDeSync();
    return sync ? sync->idDaConta() : QString();
}

// The open pages, so a data-panel request reaches the one of its room.
QList<QPointer<SalaPage>>& paginasAbertas() {
    // Entries turn null when their page is destroyed, so readers must test each pointer; `abrir`
    // and `fechar` sweep the null ones out.
    static QList<QPointer<SalaPage>> lista;
    return lista;
}

// Moment of the last `pedirDados`, taken from the same clock `_pedidoRecente` reads, so the two
// can be subtracted.
qint64& pedidoEm() {
    static qint64 em = 0;
    return em;
}

QString caminhoDaSala(const QString& sala) {
    return u"/sala/"_s + ZuSync::segmento(sala);
}

// A free function with parameters by value: it may still be running after the page is gone, so it
// must hold no reference to the page or to the caller's temporaries.
QCoro::Task<> reportarVista(QString caminho, qint64 ordem) {
    try {
        auto pedido = EquipeApi::pedir("POST", caminho, Json{{"ordem", ordem}});
        co_await std::move(pedido);
    } catch (const std::exception&) {
    }
}

} // namespace

// ---- MensagemDaSala

QString MensagemDaSala::id() const {
    return textoDe(mapa, "id");
}
qint64 MensagemDaSala::ordem() const {
    return inteiroDe(mapa, "ordem");
}
// Entries that are not objects are dropped, and a field that is absent or not an array gives an
// empty list.
QList<Json> MensagemDaSala::anexos() const {
    QList<Json> r;
    if (const Json* a = json::campo(mapa, "anexos"); a && a->is_array())
        for (const Json& x : *a)
            if (x.is_object()) r << x;
    return r;
}
QString MensagemDaSala::texto() const {
    return textoDe(mapa, "texto");
}
QString MensagemDaSala::cid() const {
    return textoDe(mapa, "cid");
}
QString MensagemDaSala::autorId() const {
    return textoDe(mapa, "autor_id");
}
QString MensagemDaSala::autorNome() const {
    return textoDe(mapa, "autor_nome");
}
QString MensagemDaSala::autorFoto() const {
    return textoDe(mapa, "autor_foto");
}
QString MensagemDaSala::tipo() const {
    return textoDe(mapa, "tipo");
}
QString MensagemDaSala::estado() const {
    return textoDe(mapa, "estado");
}
bool MensagemDaSala::apagada() const {
    return verdadeiro(mapa, "apagada");
}
bool MensagemDaSala::local() const {
    return verdadeiro(mapa, "_local");
}
qint64 MensagemDaSala::criadaEm() const {
    return inteiroDe(mapa, "criada_em");
}
QString MensagemDaSala::respondeA() const {
    return textoDe(mapa, "responde_a");
}

// ---- MidiasDaConversa

const QRegularExpression& MidiasDaConversa::_link() {
    // An address ends at whitespace, a double quote or an angle, round or square bracket, so one
    // written inside parentheses comes out without the closing one. The pattern is compiled once
    // and reused.
    static const QRegularExpression padrao(uR"(https?://[^\s<>()\[\]"]+)"_s);
    return padrao;
}

QStringList MidiasDaConversa::linksDe(const QString& texto) {
    static const QRegularExpression pontuacaoFinal(uR"([.,;:!?]+$)"_s);
    QStringList r;
    // Most texts hold no address: the pattern is not run over them.
    if (!texto.contains(u"http")) return r;
    auto achados = _link().globalMatch(texto);
    while (achados.hasNext()) {
        QString link = achados.next().captured(0);
        // Removes the run of sentence punctuation at the end, such as "?!" or a full stop; the
        // same characters inside the address stay.
        link.remove(pontuacaoFinal);
        if (!link.isEmpty()) r << link;
    }
    return r;
}

// For callers that hold plain texts. `SalaPage::midias` goes straight to `deLinks`, because it
// keeps the links it has already found.
MidiasDaConversa MidiasDaConversa::de(const QList<std::pair<QList<Json>, QString>>& itens) {
    QList<std::pair<QList<Json>, QStringList>> comLinks;
    comLinks.reserve(itens.size());
    for (const auto& [anexos, texto] : itens)
        comLinks.append({anexos, linksDe(texto)});
    return deLinks(comLinks);
}

// Expects items from oldest to newest and returns the newest first, while the order inside one
// message is kept. A repeated link stays at its newest place: links [a, b] followed by [b, c] give
// b, c, a.
MidiasDaConversa MidiasDaConversa::deLinks(const QList<std::pair<QList<Json>, QStringList>>& itens) {
    MidiasDaConversa r;
    QSet<QString> vistos;
    for (qsizetype i = itens.size() - 1; i >= 0; --i) {
        const auto& [anexos, links] = itens[i];
        // Whatever is not typed as an image, including an attachment without a type, lands among
        // the files. Attachments are not deduplicated, unlike links.
        for (const Json& a : anexos)
            (textoDe(a, "tipo").startsWith(u"image/") ? r.imagens : r.arquivos) << a;
        for (const QString& link : links)
            if (!vistos.contains(link)) {
                vistos.insert(link);
                r.links << link;
            }
    }
    return r;
}

// ---- SalaPage

// The inbox's store of the moment: a test's reset remakes it, so it is asked at each check.
qint64 SalaPage::_geracaoAgora() const {
    return _caixa.anfitriao().store().geracaoContaLocal();
}

QString SalaPage::_contaLocalAgora() const {
    return _caixa.anfitriao().store().contaLocal();
}

SalaPage::SalaPage(QString salaId, QString equipeId, CaixaDaEquipe& caixa, QObject* pai)
    : SalaPage(std::move(salaId), std::move(equipeId), caixa, Servicos{}, pai) {}

// Makes no request and does not register the page; that waits for `abrir`. Service functions left
// empty fall back to the real microphone, so a caller can replace just one of them.
SalaPage::SalaPage(QString salaId, QString equipeId, CaixaDaEquipe& caixa, Servicos servicos, QObject* pai)
    : QObject(pai), _salaId(std::move(salaId)), _equipeId(std::move(equipeId)), _caixa(caixa),
      _timerDaPresenca(std::make_unique<relogio::Temporizador>()), _servicos(std::move(servicos)),
      _timerOcioso(std::make_unique<relogio::Temporizador>()),
      _pulsoDaGravacao(std::make_unique<relogio::Temporizador>()),
      _limiteDaGravacao(std::make_unique<relogio::Temporizador>()) {
    if (!_servicos.fazerGravador) _servicos.fazerGravador = [] { return gravador_de_audio::doMicrofone(); };
    if (!_servicos.microfonePermitido)
        _servicos.microfonePermitido = [] { return gravador_de_audio::temMicrofone(); };
    connect(_timerDaPresenca.get(), &relogio::Temporizador::disparou, this, &SalaPage::_pararDigitando);
    // The flag check avoids announcing a second stop when typing has already been switched off.
    connect(_timerOcioso.get(), &relogio::Temporizador::disparou, this, [this] {
        if (_digitandoLigado) _avisarDigitando(false);
    });
    // A receiving page lets a typing flag lapse after at most `kDigitandoMaxSeg`, so a recording
    // has to renew it. The timer is armed again just while the recording runs on an open page,
    // which ends the chain without a separate stop.
    connect(_pulsoDaGravacao.get(), &relogio::Temporizador::disparou, this, [this] {
        if (_gravando && _vivo) {
            _avisarDigitando(true);
            _pulsoDaGravacao->iniciar(kPulsoDaGravacaoMs);
        }
    });
    // The slot cannot await, so the task that `audio` returns is handed to `soltar`, with a label
    // for its log.
    connect(_limiteDaGravacao.get(), &relogio::Temporizador::disparou, this,
            [this] { assincrono::soltar(audio(false), u"[equipe] sala, gravação: "_s); });
}

// `fechar` does nothing on a page that is not open, so closing explicitly before destruction is
// fine.
SalaPage::~SalaPage() {
    fechar();
}

// Holds at most one request for the whole process: asking for another room replaces the one
// waiting.
std::optional<QString>& SalaPage::pedidoDeDados() {
    static std::optional<QString> pedido;
    return pedido;
}

// The request is stored before the pages are told, because `_aoPedirDados` reads it from there. If
// no open page takes it, it waits for `abrir` of that room.
void SalaPage::pedirDados(const QString& salaId) {
    pedidoEm() = relogio::agoraMs();
    pedidoDeDados() = std::nullopt;
    pedidoDeDados() = salaId;
    // Walks a copy: a page's callback may open or close pages, which changes the shared list in
    // the middle of the loop.
    const QList<QPointer<SalaPage>> abertas = paginasAbertas();
    for (const QPointer<SalaPage>& p : abertas)
        if (p) p->_aoPedirDados();
}

bool SalaPage::_pedidoRecente() {
    return relogio::agoraMs() - pedidoEm() < kPedidoRecenteMs;
}

void SalaPage::abrir() {
    if (_aberta) return;
    _aberta = true;
    // The account and generation are fixed here, and `_vistaAtual` compares later answers with
    // them; they must be set before the loop starts.
    _contaDaVista = contaAtual();
    _geracaoDaVista = _geracaoAgora();
    _vivo = true;
    _leitura = CancelamentoDaResposta::criar();
    _caixa.salaAberta = _salaId;
    paginasAbertas().removeAll(nullptr);
    paginasAbertas() << QPointer<SalaPage>(this);
    // The request is consumed even when it is too old to honour, so it cannot fire at a later
    // opening. A recent one waits in `_dadosPendentes` until the first answer has been applied.
    if (pedidoDeDados() == _salaId) {
        pedidoDeDados() = std::nullopt;
        _dadosPendentes = _pedidoRecente();
    }
    // Comes last: a QCoro task runs at once up to its first suspension, so `_vivo` and `_leitura`
    // must already be in place.
    assincrono::soltar(_laco(), u"[equipe] sala: "_s);
}

void SalaPage::definirMembrosDaEquipe(QList<Json> membros) {
    _membrosDaEquipe = std::move(membros);
    Q_EMIT mudou();
}

void SalaPage::fechar() {
    if (!_aberta) return;
    _aberta = false;
    _vivo = false;
    // After `_vivo`: the aborted read may resume its loop right here, which then ends.
    if (const auto leitura = std::exchange(_leitura, nullptr)) leitura->cancelar();
    paginasAbertas().removeAll(QPointer<SalaPage>(this));
    paginasAbertas().removeAll(nullptr);
    // Another room may have become the open one in the meantime; its mark must not be erased.
    if (_caixa.salaAberta == _salaId) _caixa.salaAberta.reset();
    _timerOcioso->parar();
    _timerDaPresenca->parar();
    _limiteDaGravacao->parar();
    _pulsoDaGravacao->parar();
    // Not awaited: the page may be going away; the recorder and its file go with it.
    if (_gravador || !_arquivoDoAudio.isEmpty()) {
        // Ownership moves to the detached task, which leaves the page with no recorder and an
        // empty path. A second close or a new recording therefore cannot touch this file.
        std::shared_ptr<GravadorDeAudio> gravador(std::move(_gravador));
        const QString arquivo = std::exchange(_arquivoDoAudio, QString());
        _gravando = false;
        assincrono::soltar(sala_page::_descartar(gravador, arquivo), u"[equipe] sala, gravação: "_s);
    }
    if (_digitandoLigado) _avisarDigitando(false);
    // Ends a retry pause in `_esperar` early, so the loop sees `_vivo` false now instead of after
    // up to ten seconds.
    Q_EMIT despertou();
    _caixa._reiniciar();
}

// Every coroutine that applies an answer asks this after its wait. The generation is compared
// besides the account id, so a change of generation alone also makes the view stale.
bool SalaPage::_vistaAtual() const {
    return _vivo && !_semAcesso && contaAtual() == _contaDaVista && _geracaoAgora() == _geracaoDaVista;
}

bool SalaPage::ehIa() const {
    return textoDe(_sala, "tipo") == u"ia";
}

QCoro::Task<> SalaPage::_laco() {
    // The page may be destroyed during a wait, so `eu` has to be tested before any member is
    // touched again.
    QPointer<SalaPage> eu(this);
    // The loop keeps its own share of the cancellation object, since `fechar` empties `_leitura`
    // while the request may still be using it.
    const std::shared_ptr<CancelamentoDaResposta> leitura = _leitura;
    while (eu && _vivo) {
        // The outcome is carried out of the handlers in these variables, because C++ does not
        // allow `co_await` inside a catch block and the retry pause needs one.
        std::optional<int> status;
        QString mensagem;
        try {
            // The first read asks for no wait, so the page fills at once. Later ones let the
            // server hold the answer for up to `kEsperaSeg`, which is why a success loops again
            // without a pause.
            const ConsultaDaEquipe consulta{{u"desde"_s, QString::number(_seq)},
                                            {u"espera"_s, _carregada ? QString::number(kEsperaSeg) : u"0"_s}};
            auto pedindo =
                EquipeApi::pedir("GET", caminhoDaSala(_salaId), std::nullopt, kPrazoMs, consulta, leitura);
            const Json resposta = co_await std::move(pedindo);
            if (!eu || !_vistaAtual()) co_return;
            _aplicar(resposta);
            _falhas = 0;
            continue;
        } catch (const LlmException& e) {
            status = e.status;
            mensagem = EquipeApi::textoDoErro(e);
        } catch (const std::exception& e) {
            mensagem = EquipeApi::textoDoErro(e);
        }
        // A read cancelled by `fechar` also arrives here and ends quietly, without its error being
        // shown.
        if (!eu || !_vistaAtual()) co_return;
        // Access to the room is gone (removed from it, or from the team): the page is cut off
        // rather than asking again forever.
        if (status && (*status == 403 || *status == 404)) {
            _semAcesso = true;
            _erro = mensagem;
            Q_EMIT mudou();
            _caixa._reiniciar();
            co_return;
        }
        _erro = mensagem;
        Q_EMIT mudou();
        // Signed out on the server: nothing to retry until the page opens again.
        if (status && *status == 401) co_return;
        // The first five failures in a row pause 2 s each, and from the sixth on the pause is 10
        // s. One applied answer sets the count back to 0.
        ++_falhas;
        co_await _esperar(_falhas > 5 ? 10'000 : 2'000);
    }
}

// The timer fires the same signal that `fechar` emits, so whichever comes first ends the wait. The
// caller must check the page again afterwards, as it may have been destroyed.
QCoro::Task<> SalaPage::_esperar(qint64 ms) {
    relogio::Temporizador prazo;
    connect(&prazo, &relogio::Temporizador::disparou, this, &SalaPage::despertou);
    prazo.iniciar(ms);
    QPointer<SalaPage> eu(this);
    _esperando = true;
    co_await qCoro(this, &SalaPage::despertou);
    if (eu) _esperando = false;
}

// Messages are merged by id, but resources, reads, presence and views are replaced whole: an
// answer without one of those fields empties it. An answer that is not an object changes nothing.
void SalaPage::_aplicar(const Json& resposta) {
    if (!resposta.is_object()) return;
    const Json* salaNaResposta = json::campo(resposta, "sala");
    const Json sala = salaNaResposta && salaNaResposta->is_object() ? *salaNaResposta : Json::object();
    if (textoDe(sala, "tipo") == u"ia") {
        // This page does not show a room of this type. Clearing `_vivo` stops the loop at its next
        // check, while `_aberta` stays set so that `fechar` still cleans up.
        _vivo = false;
        _sala = sala;
        if (!_viraChatDeIa) {
            _viraChatDeIa = true;
            QPointer<SalaPage> eu(this);
            // Queued, because the callback may destroy the page and must not do so while
            // `_aplicar` and its caller are still running. `_viraChatDeIa` keeps the handover to
            // one time.
            QMetaObject::invokeMethod(
                this,
                [eu] {
                    if (eu && eu->aoVirarChatDeIa) eu->aoVirarChatDeIa(eu->_salaId);
                },
                Qt::QueuedConnection);
        }
        return;
    }
    const QString minha = _contaDaVista;
    QList<Json> lista;
    if (const Json* m = json::campo(resposta, "mensagens"); m && m->is_array())
        for (const Json& x : *m)
            if (x.is_object()) lista << x;

    // Runs for the first answer alone, so the unread mark does not move while the user reads. Own,
    // system and queued messages are not counted.
    if (!_carregada) {
        _naoLidas = inteiroDe(sala, "nao_lidas");
        QList<const Json*> contam;
        for (const Json& x : lista)
            if (textoDe(x, "autor_id") != minha && textoDe(x, "tipo") != u"sistema" &&
                textoDe(x, "estado") != u"na_fila")
                contam << &x;
        const qsizetype n = contam.size();
        // Counts back from the end: with 5 counted messages and 2 unread, index 3 is marked. With
        // 8 unread, 5 - 8 is clamped to 0 and the mark goes to the oldest one received.
        if (_naoLidas > 0 && n >= 1)
            _primeiraNaoLida = textoDe(*contam[std::clamp<qsizetype>(n - _naoLidas, 0, n - 1)], "id");
    }

    _recursos.clear();
    if (const Json* r = json::campo(resposta, "recursos_mensagens"); r && r->is_array())
        for (const Json& x : *r)
            _recursos << json::formaDeTexto(x);
    // A complete answer replaces the known messages, so those it no longer lists disappear;
    // otherwise the new ones are added to the old.
    if (verdadeiro(resposta, "completo")) _mensagens.clear();
    // An answer that brings just presence or views leaves the media cache valid.
    if (verdadeiro(resposta, "completo") || !lista.isEmpty()) _midias.reset();
    for (const Json& x : std::as_const(lista)) {
        MensagemDaSala m{x};
        const QString id = m.id();
        if (id.isEmpty()) continue;
        // The same id overwrites the earlier copy, which is how a changed or deleted message takes
        // effect.
        _mensagens.insert(id, m);
        // Only this account's own echo takes the place of its placeholder: a client id that
        // another participant sends touches nothing here.
        if (const QString cid = m.cid(); !cid.isEmpty() && m.autorId() == minha) _pendentes.remove(cid);
    }
    _leituras.clear();
    if (const Json* l = json::campo(resposta, "leituras"); l && l->is_object())
        for (auto it = l->begin(); it != l->end(); ++it)
            _leituras.insert(QString::fromStdString(it.key()),
                             it.value().is_object() ? it.value() : Json::object());
    // Without a numeric `seq` the old position is kept, and the next read asks from the same
    // point.
    if (const Json* s = json::campo(resposta, "seq"); s && s->is_number()) _seq = inteiroDe(resposta, "seq");
    _presenca.clear();
    if (const Json* p = json::campo(resposta, "presenca"); p && p->is_array())
        for (const Json& x : *p)
            if (x.is_object()) _presenca << x;
    _vistas.clear();
    if (const Json* v = json::campo(resposta, "vistas"); v && v->is_object())
        for (auto it = v->begin(); it != v->end(); ++it)
            _vistas.insert(QString::fromStdString(it.key()),
                           it.value().is_number() ? inteiroDe(*v, it.key().c_str()) : 0);
    _sala = sala;
    // Set after the unread mark is computed, which depends on it being false; from now on the loop
    // uses long waits.
    _carregada = true;
    _erro.reset();

    // One timer serves all participants and follows the longest flag: with 2.5 s and 4 s left it
    // runs 4000 ms plus the margin. A flag without a duration counts as the maximum.
    _timerDaPresenca->parar();
    std::optional<double> maior;
    for (const Json& p : std::as_const(_presenca)) {
        if (!verdadeiro(p, "digitando")) continue;
        const Json* por = json::campo(p, "digitando_por");
        double s = por && por->is_number() ? por->get<double>() : kDigitandoMaxSeg;
        // A negative, endless or huge value from the server keeps the flag 0 to 6 s.
        s = std::isfinite(s) ? std::clamp(s, 0.0, kDigitandoMaxSeg) : kDigitandoMaxSeg;
        maior = std::max(maior.value_or(0.0), s);
    }
    if (maior) _timerDaPresenca->iniciar(std::llround(*maior * 1000) + kFolgaDoDigitandoMs);
    Q_EMIT mudou();

    _marcarVista();
    if (_dadosPendentes) {
        _dadosPendentes = false;
        QPointer<SalaPage> eu(this);
        // Queued so that the panel opens after this answer is fully handled; the view is checked
        // again because the page may close in between.
        QMetaObject::invokeMethod(
            this,
            [eu] {
                if (eu && eu->_vistaAtual() && eu->aoMostrarDados) eu->aoMostrarDados();
            },
            Qt::QueuedConnection);
    }
}

// Clears the flags of all participants locally when no newer answer has restarted the timer, so a
// stalled connection does not leave someone typing forever.
void SalaPage::_pararDigitando() {
    if (!_vivo) return;
    for (Json& p : _presenca)
        p["digitando"] = false;
    Q_EMIT mudou();
}

QList<Json> SalaPage::digitando() const {
    QList<Json> r;
    for (const Json& p : _presenca)
        if (verdadeiro(p, "digitando")) r << p;
    return r;
}

void SalaPage::_marcarVista() {
    qint64 maior = 0;
    for (const MensagemDaSala& m : _mensagens)
        maior = std::max(maior, m.ordem());
    if (maior <= _ultimaVista) return;
    // Raised before the request is sent, so a further answer with the same highest order does not
    // report it twice.
    _ultimaVista = maior;
    // Not retried, and its failure is nobody's concern: the next increase reports again.
    assincrono::soltar(reportarVista(caminhoDaSala(_salaId) + u"/vista"_s, maior),
                       u"[equipe] sala, vista: "_s);
}

// The first open page of the room takes the request by clearing it, so a second page of the same
// room does nothing.
void SalaPage::_aoPedirDados() {
    if (pedidoDeDados() != _salaId) return;
    pedidoDeDados() = std::nullopt;
    // With no room data to show yet, the request is left for the end of `_aplicar`.
    if (!_carregada || _sala.empty()) {
        _dadosPendentes = true;
        return;
    }
    if (_vistaAtual() && aoMostrarDados) aoMostrarDados();
}

// Server messages come first, by order, and the placeholders still awaiting their echo follow at
// the end. Queued messages are left out.
QList<MensagemDaSala> SalaPage::mensagensNaTela() const {
    // The keys are read once per message: read in the comparison, they cost more than the sort.
    struct Chave {
        qint64 ordem;
        QString id;
        const MensagemDaSala* m;
    };
    std::vector<Chave> chaves;
    chaves.reserve(_mensagens.size());
    for (auto it = _mensagens.cbegin(); it != _mensagens.cend(); ++it)
        if (it->estado() != u"na_fila") chaves.push_back({it->ordem(), it.key(), &*it});
    std::sort(chaves.begin(), chaves.end(), [](const Chave& a, const Chave& b) {
        // `std::sort` may swap equal elements, so the id settles ties and the list does not jump
        // between calls: (7, b), (3, z), (7, a) gives z, a, b.
        if (a.ordem != b.ordem) return a.ordem < b.ordem;
        return a.id < b.id;
    });
    QList<MensagemDaSala> r;
    r.reserve(qsizetype(chaves.size() + _pendentes.size()));
    for (const Chave& c : chaves)
        r << *c.m;
    for (const MensagemDaSala& p : _pendentes) {
        // A placeholder whose server copy is queued is hidden too; otherwise the queued message
        // would still show up through it.
        const auto servidor = _mensagens.constFind(p.id());
        if (servidor != _mensagens.constEnd() && servidor->estado() == u"na_fila") continue;
        r << p;
    }
    return r;
}

// Works with two caches: the finished result, valid until `_aplicar` resets it, and the links per
// message, which survive that reset.
MidiasDaConversa SalaPage::midias() const {
    if (_midias) return *_midias;
    struct Item {
        qint64 ordem;
        const MensagemDaSala* m;
    };
    std::vector<Item> lista;
    lista.reserve(size_t(_mensagens.size()));
    for (const MensagemDaSala& m : _mensagens)
        if (!m.apagada() && m.estado() != u"na_fila") lista.push_back({m.ordem(), &m});
    // Oldest first, as `deLinks` expects, since it walks the list from the back.
    std::stable_sort(lista.begin(), lista.end(),
                     [](const Item& a, const Item& b) { return a.ordem < b.ordem; });
    // A new map is built and swapped in at the end, so links of messages that have gone or been
    // deleted do not pile up.
    QHash<QString, std::pair<QString, QStringList>> links;
    links.reserve(qsizetype(lista.size()));
    QList<std::pair<QList<Json>, QStringList>> itens;
    itens.reserve(qsizetype(lista.size()));
    for (const Item& i : lista) {
        const QString id = i.m->id();
        QString texto = i.m->texto();
        const auto antes = _linksPorMensagem.constFind(id);
        // Old links are reused when the text is unchanged; a new or edited message is searched
        // again.
        QStringList daMensagem = antes != _linksPorMensagem.cend() && antes->first == texto
                                     ? antes->second
                                     : MidiasDaConversa::linksDe(texto);
        itens.append({i.m->anexos(), daMensagem});
        links.insert(id, {std::move(texto), std::move(daMensagem)});
    }
    _linksPorMensagem = std::move(links);
    _midias = MidiasDaConversa::deLinks(itens);
    return *_midias;
}

// An immediate read beside the loop's long one; both may bring the same messages, which merging by
// id tolerates. `fechar` does not cancel it, so the check after the wait discards a late answer.
// Failure and a stale view both give an empty result.
QCoro::Task<std::optional<Json>> SalaPage::_recarregarSala() {
    QPointer<SalaPage> eu(this);
    try {
        const ConsultaDaEquipe consulta{{u"desde"_s, QString::number(_seq)}, {u"espera"_s, u"0"_s}};
        auto pedindo = EquipeApi::pedir("GET", caminhoDaSala(_salaId), std::nullopt,
                                        EquipeApi::kPrazoPadraoMs, consulta);
        const Json resposta = co_await std::move(pedindo);
        if (!eu || !_vistaAtual()) co_return std::nullopt;
        _aplicar(resposta);
        co_return _sala;
    } catch (const std::exception&) {
    }
    co_return std::nullopt;
}

// ---- Room attachments on this computer

namespace sala_page {

// The id becomes part of a request address and of a file name. Accepting exactly 64 digits or
// lowercase letters a to f keeps separators and dots out of both.
bool idDeAnexoValido(const QString& id) {
    if (id.size() != 64) return false;
    return std::all_of(id.begin(), id.end(),
                       [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

// The id in the name keeps two attachments with equal names apart. It is copied unchanged, so it
// must pass `idDeAnexoValido` first. In the given name other characters become underscores:
// "relatório 1.pdf" ends as "relat_rio_1.pdf".
QString nomeDoAnexoMaterializado(const Json& anexo) {
    QString nome = textoDe(anexo, "nome");
    if (nome.isEmpty()) nome = u"anexo"_s;
    for (QChar& c : nome) {
        const bool fica = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                          c == u'.' || c == u'_' || c == u'-';
        if (!fica) c = u'_';
    }
    return u"equipe-"_s + textoDe(anexo, "id") + u'-' + nome;
}

namespace {
// Never the shared temporary folder: another local user could read the team's files there or
// plant a link under the predictable name. The private runtime folder is shared by every
// program of this user, so the folder is this home's own: another home's sign-out (a second
// copy of the program on another home) never takes this one's attachments away.
QString pastaDosAnexosDestaCasa() {
    // Hashing the support folder's path gives the same short name on every run of one home and a
    // different one for another home.
    const QString casa = cifra::sha256Hex(QFile::encodeName(pastas::suporteDoApp())).left(16);
    return QDir(pastas::execucaoPrivada()).filePath(u"anexos-da-equipe-"_s + casa);
}
} // namespace

QString pastaDosAnexos() {
    const QString pasta = pastaDosAnexosDestaCasa();
    pastas::criarPrivada(pasta);
    return pasta;
}

// Uses the path without `pastaDosAnexos`, which would create the folder just to delete it. An
// exception is logged and not passed on to the caller.
void apagarAnexosMaterializados() {
    try {
        const QString pasta = pastaDosAnexosDestaCasa();
        QDir d(pasta);
        if (d.exists()) d.removeRecursively();
    } catch (const std::exception& e) {
        qDebug().noquote() << "[equipe] anexos baixados não apagados:" << e.what();
    }
}

// Gives an empty result when there is no credential or account, the id is malformed or the account
// changed meanwhile; download and write failures are thrown. `loja` is held by reference and must
// outlive the task.
QCoro::Task<std::optional<QString>> materializarAnexoDaEquipe(StoreDoProcesso& loja, Json anexo,
                                                              std::optional<EquipeApi::Credencial> credencial,
                                                              QString salaId) {
    // The local-account generation: a download started under another one is stale.
    const auto geracaoAtual = [&loja] { return loja.store().geracaoContaLocal(); };
    const QString conta = contaAtual();
    const qint64 geracao = geracaoAtual();
    if (!credencial || conta.isEmpty()) co_return std::nullopt;
    const QString id = textoDe(anexo, "id");
    if (!idDeAnexoValido(id)) co_return std::nullopt;
    const auto mesmaConta = [conta, geracao, geracaoAtual] {
        return contaAtual() == conta && geracaoAtual() == geracao;
    };

    std::unique_ptr<QNetworkAccessManager> cliente = transport::newClient();
    transport::PedidoHttp pedido(QUrl(EquipeApi::enderecoDoAnexo(credencial->baseUrl, salaId, id)));
    pedido.definirCabecalho("Authorization", "Bearer " + credencial->chave.toUtf8());
    pedido.limiteCabecalhoMs = kPrazoDoAnexoMs;
    QByteArray bytes;
    {
        std::unique_ptr<transport::RespostaHttp> resposta = co_await transport::sendOrThrow(*cliente, pedido);
        // The announced length merely allows an early refusal: an absent one counts as 0 and
        // passes, and the running total in the loop enforces the limit.
        const QByteArray declarado = resposta->cabecalho("content-length");
        bool ok = true;
        const qint64 anunciado = declarado.isEmpty() ? 0 : declarado.trimmed().toLongLong(&ok);
        if (resposta->status() != 200 || !ok || anunciado > kMaiorAnexo) throw ErroDeEstado(u"anexo"_s);
        // A piece late by the limit aborts the answer; the reading then ends in a failure.
        bool atrasou = false;
        // Declared after `resposta` and so destroyed before it, which keeps the raw pointer in the
        // callback valid.
        relogio::Temporizador vigia;
        transport::RespostaHttp* r = resposta.get();
        QObject::connect(&vigia, &relogio::Temporizador::disparou, [&atrasou, r] {
            atrasou = true;
            r->abortar();
        });
        vigia.iniciar(kPrazoDoAnexoMs);
        try {
            QCoro::AsyncGenerator<QByteArray> pedacos = resposta->pedacos();
            for (auto it = co_await pedacos.begin(); it != pedacos.end(); co_await ++it) {
                if (atrasou) break;
                if (bytes.size() + (*it).size() > kMaiorAnexo) throw ErroDeEstado(u"tamanho"_s);
                bytes += *it;
                // Restarted with each piece, so the limit applies to silence between pieces and
                // not to the whole download; a large file on a slow line may take longer.
                vigia.iniciar(kPrazoDoAnexoMs);
            }
        } catch (const ErroDeEstado&) {
            throw;
        } catch (...) {
            // A failure caused by the timer's own abort is swallowed here and becomes the timeout
            // message below. The flag is tested there again because the reading may also end
            // without an exception.
            if (!atrasou) throw;
        }
        vigia.parar();
        if (atrasou)
            throw LlmException(
                idioma::t(u"O servidor demorou demais para responder. Tente sincronizar novamente."_s));
    }
    // Checked before writing, so a download finished after an account change leaves no file
    // behind.
    if (!mesmaConta()) co_return std::nullopt;
    const QString nome = nomeDoAnexoMaterializado(anexo);
    // The lambda holds its own copies of the name and the bytes and uses nothing of this
    // coroutine's frame.
    const QString caminho = co_await nucleo::executar([nome, bytes](nucleo::Andamento&) {
        const QString pasta = pastaDosAnexos();
        nucleo::OpcoesDeGravacao opcoes;
        // Octal mode: the owner may read and write, and nobody else has access.
        opcoes.modo = 0600;
        opcoes.modoTambemNoExistente = true;
        // A fresh file renamed over the old one: a second download of the same attachment
        // replaces it whole, and a link planted under the name is refused.
        nucleo::Cerca(pasta).gravar(nome, bytes, opcoes);
        return QDir(pasta).filePath(nome);
    });
    // The account may also change during the write; the path is then withheld from the caller.
    if (!mesmaConta()) co_return std::nullopt;
    co_return caminho;
}

} // namespace sala_page
