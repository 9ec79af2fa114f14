/*
 * Keeps local conversations in step with the copies on the account's server. Server pages are
 * matched against local rows by the pure rules in app_state, and deletions are kept as
 * time-stamped markers, so a deleted conversation can be recognised when the server lists it
 * again. The markers and the record of conversations absent on the server live in the store
 * reached through _a, while _timerNovaSync and _passo hold the state of the retries. A failed or
 * cancelled last answer can be completed from the server's text. Most work runs as coroutines, so
 * state reached through _a may change across a co_await.
 */
#include "core/espelho/espelho.h"
#include "core/registros/models.h"

#include "core/espelho/vida_do_espelho.h"

#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/relogio.h"
#include "core/diagnostico/falha_de_sync.h"
#include "core/espelho/juncao_de_conversas.h"
#include "core/rede/transport_erro.h"
#include "core/registros/ids.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "data/store.h"
#include "sinapses/conversa_da_conta.h"
#include "sync/ausentes_no_servidor.h"

#include <QUrl>

namespace {

// Whole seconds, rounded down: 1,999,999 microseconds give 1. Marker times are compared in this
// unit.
qint64 agoraSeg() {
    return relogio::agoraUs() / 1'000'000;
}

QString erroDe(std::exception_ptr e) {
    return depuracao::textoDoErro(e);
}

} // namespace

// ---- Local matching

MedidoLocal::MedidoLocal(QList<Message> locais) : _locais(std::move(locais)) {
    // If two messages share an id, the later index replaces the earlier one.
    for (qsizetype i = 0; i < _locais.size(); ++i)
        _porId.insert(_locais[i].id, i);
}

std::optional<Message> MedidoLocal::casar(const QString& id, const QString& papel) {
    // The position advances on every call, also when the id matches, so call this once per server
    // message, in order. With locals [a user, b assistant], casar("x", "user") falls back to
    // position 0 and gives a; the next call looks at position 1.
    const qsizetype aqui = _posicao++;
    if (const auto it = _porId.constFind(id); it != _porId.cend()) return _locais[it.value()];
    if (aqui < _locais.size() && _locais[aqui].role == papel) return _locais[aqui];
    return std::nullopt;
}

// ---- Pure rules

namespace app_state {

// Only the last entry is tested, so the result speaks for the whole page only when the page is
// ordered newest first. updatedAt is in seconds and the last sync in milliseconds: 5,999 becomes
// 5, so a last entry at 5 reaches it and one at 6 does not. Without an earlier sync (0) the answer
// is false.
bool paginaAlcancouUltimoSync(const QList<ZuConversation>& pagina, qint64 ultimoSyncMs) {
    return ultimoSyncMs > 0 && !pagina.isEmpty() && pagina.last().updatedAt <= ultimoSyncMs / 1000;
}

QString identidadeDoEspelho(const Conversation& conversa) {
    if (conversa.origem == u"sinapse" && conversa_da_conta::ehConversaDeSinapse(conversa.id))
        return conversa.id;
    // The server id counts only while the conversation is mirrored. One switched out of the mirror
    // may still hold a remoteId, yet is known by its local id.
    const QString remoto = conversa.remoteId.value_or(QString()).trimmed();
    if (conversa.sincroniza && !remoto.isEmpty()) return remoto;
    return conversa.id;
}

QString origemAoReconstruir(const QString& origemDoServidor, const std::optional<Conversation>& local) {
    if (!origemDoServidor.isEmpty()) return origemDoServidor;
    return local ? local->origem : QString();
}

// An origin already stored locally wins and is never replaced by a rebuild. Otherwise the server
// id is recorded, unless the row is kept under its own client id: client "c1", chosen "c1", server
// "s9" gives empty, while chosen "s9" gives "s9".
QString origemRemotaAoReconstruir(const std::optional<Conversation>& local, const QString& clientId,
                                  const QString& idEscolhido, const QString& idDoServidor) {
    if (local && !local->origemRemota.isEmpty()) return local->origemRemota;
    if (!clientId.isEmpty() && clientId == idEscolhido) return {};
    return idDoServidor;
}

bool codigoAoReconstruir(const QString& projeto, bool zu) {
    return !projeto.trimmed().isEmpty() && !zu;
}

QString detalheDaFalhaRemota(const std::optional<QString>& motivo, bool religando) {
    const QString texto =
        religando
            ? idioma::t(
                  u"Esta conversa trabalha nesse servidor. Estou tentando reconectar sozinho — se quiser "
                  u"não esperar, use o botão."_qs)
            : idioma::t(
                  u"Esta conversa trabalha nesse servidor. Corrija o motivo e reconecte para continuar."_qs);
    const QString m = motivo.value_or(QString()).trimmed();
    // A reason made only of spaces counts as none, so no empty reason line is shown.
    if (m.isEmpty()) return texto;
    return idioma::t(u"Motivo da falha:"_qs) + u' ' + m + u'\n' + texto;
}

} // namespace app_state

// ---- The mirror

EspelhoDaConta::EspelhoDaConta(AnfitriaoDoEspelho& anfitriao) : _a(anfitriao) {}

std::optional<int> EspelhoDaConta::statusDe(std::exception_ptr falha) {
    return falha_de_sync::statusHttp(falha);
}

EspelhoDaConta::~EspelhoDaConta() = default;

QString EspelhoDaConta::hostDe(const QString& baseUrl) {
    // An address without a scheme, such as "example.com", parses as a path, so its host is empty
    // too.
    const QUrl url(baseUrl.trimmed());
    return url.isValid() ? url.host() : QString();
}

QCoro::Task<std::optional<ZuSync>> EspelhoDaConta::_cliente() {
    // A local of the coroutine frame: it lives across each co_await until the coroutine ends. The
    // other coroutines here also declare it first, before touching any member.
    const vida_do_espelho::Uso uso(this);
    const auto perfil = _a.provedorDaSincronia();
    if (!perfil) co_return std::nullopt;
    const QString chave = co_await _a.chaveDoPerfil(perfil->id);
    co_return ZuSync(perfil->baseUrl, chave, ZuSync::limitePadraoMs);
}

// ---- Deletion markers

QCoro::Task<> EspelhoDaConta::guardarLapidesParaTeste(QString idLocal, QString idRemoto, qint64 deletedAt) {
    const vida_do_espelho::Uso uso(this);
    QList<Lapide> uma;
    uma.append(Lapide{std::move(idLocal), std::move(idRemoto), deletedAt});
    co_await guardarLapidesParaTeste(std::move(uma));
}

QCoro::Task<> EspelhoDaConta::guardarLapidesParaTeste(QList<Lapide> lapides) {
    const vida_do_espelho::Uso uso(this);
    const qint64 agora = agoraSeg();
    Store& s = _a.loja();
    MapaDeInteiros mapa;
    // From this read to the write below there is no co_await, so another coroutine on the same
    // thread cannot change the record in between and have its change overwritten.
    const MapaDeInteiros guardadas = s.conversasApagadas();
    for (auto it = guardadas.cbegin(); it != guardadas.cend(); ++it)
        if (it.value() >= agora - validadeDasLapidesSeg) mapa.insert(it.key(), it.value());
    for (const Lapide& l : std::as_const(lapides)) {
        // A record without a usable time (0 or negative) is dated now; otherwise it would look
        // expired and be dropped by the loop above on the next call.
        const qint64 t = l.deletedAt >= 1 ? l.deletedAt : agora;
        // The prefixes keep local and server ids apart in one map. A deletion with both ids gives
        // two keys, so either id alone finds it later.
        if (!l.idLocal.isEmpty()) mapa.insert(u"c:"_qs + l.idLocal, t);
        if (!l.idRemoto.isEmpty()) mapa.insert(u"r:"_qs + l.idRemoto, t);
    }
    // Trimmed before the comparison, so that what is compared is exactly what would be stored.
    mapa = ausentes_no_servidor::manterMaisNovas(std::move(mapa), limiteDeLapides);
    // Every first page lists the same deletion records again: an unchanged record is not
    // rewritten.
    if (mapa == guardadas) co_return;
    co_await s.setConversasApagadas(std::move(mapa));
}

QCoro::Task<> EspelhoDaConta::marcarConversaApagada(Conversation conversa, QString idRemoto) {
    const vida_do_espelho::Uso uso(this);
    // The id given by the caller wins over the stored link. With neither, only the "c:" marker is
    // written.
    const QString remoto = !idRemoto.isEmpty() ? idRemoto : conversa.remoteId.value_or(QString());
    co_await guardarLapidesParaTeste(conversa.id, remoto);
}

QCoro::Task<std::optional<Conversation>> EspelhoDaConta::_localDoRegistro(ZuDeletedConversation registro) {
    const vida_do_espelho::Uso uso(this);
    Db& db = _a.banco();
    auto local = co_await db.byRemoteId(registro.id);
    // A conversation not yet linked has no server id in its row, but the server's client id can
    // equal its local id.
    if (!local && !registro.clientId.isEmpty()) local = co_await db.getConversation(registro.clientId);
    co_return local;
}

QCoro::Task<bool> EspelhoDaConta::aplicarExclusaoRemota(ZuDeletedConversation registro) {
    const vida_do_espelho::Uso uso(this);
    if (registro.id.isEmpty()) co_return false;
    const auto local = co_await _localDoRegistro(registro);
    // Nothing to delete here, but the marker is still stored so that conversaRemotaFoiApagada
    // recognises the conversation if a page brings it.
    if (!local) {
        co_await guardarLapidesParaTeste(registro.clientId, registro.id, registro.deletedAt);
        co_return false;
    }
    // A conversation outside the mirror survives the server's deletion and gets no marker.
    if (!local->sincroniza) co_return false;
    // The marker goes first: if the local deletion then fails, the conversation is already known
    // as deleted.
    co_await marcarConversaApagada(*local, registro.id);
    const bool apagou = co_await _a.apagarConversaLocal(local->id);
    co_return apagou;
}

// Works in two passes: the first only looks up rows and sorts the records, the second writes.
// Records without a server id are skipped, and so are conversations outside the mirror.
QCoro::Task<> EspelhoDaConta::aplicarExclusoesRemotas(QList<ZuDeletedConversation> registros) {
    const vida_do_espelho::Uso uso(this);
    QList<Lapide> nuncaEspelhadas;
    QList<std::pair<Conversation, QString>> seguidas;
    for (const ZuDeletedConversation& r : std::as_const(registros)) {
        if (r.id.isEmpty()) continue;
        const auto local = co_await _localDoRegistro(r);
        if (!local)
            nuncaEspelhadas.append(Lapide{r.clientId, r.id, r.deletedAt});
        else if (local->sincroniza)
            seguidas.append({*local, r.id});
    }
    // One write of the marker record for the whole page, before anything is deleted.
    if (!nuncaEspelhadas.isEmpty()) co_await guardarLapidesParaTeste(std::move(nuncaEspelhadas));
    for (const auto& [local, idRemoto] : std::as_const(seguidas)) {
        co_await marcarConversaApagada(local, idRemoto);
        co_await _a.apagarConversaLocal(local.id);
    }
}

// The marker's age is not checked here; an old one counts until the next call that stores markers
// drops it.
bool EspelhoDaConta::idRemotoFoiApagado(const QString& idRemoto) const {
    return _a.loja().conversasApagadas().contains(u"r:"_qs + idRemoto);
}

bool EspelhoDaConta::conversaRemotaFoiApagada(const ZuConversation& remota) const {
    const MapaDeInteiros mapa = _a.loja().conversasApagadas();
    // One matching id is enough. An empty client id is not looked up, since it identifies no
    // conversation.
    return mapa.contains(u"r:"_qs + remota.id) ||
           (!remota.clientId.isEmpty() && mapa.contains(u"c:"_qs + remota.clientId));
}

// ---- Missing on the server

QCoro::Task<> EspelhoDaConta::marcarRemotaAusenteParaTeste(QString idRemoto) {
    const vida_do_espelho::Uso uso(this);
    if (idRemoto.isEmpty()) co_return;
    depuracao::escrever(u"[sync] conversa "_qs + idRemoto + u" não existe no servidor; paro de pedir");
    Store& s = _a.loja();
    // Read, changed and handed over in one expression, with no suspension between the read and the
    // call that writes.
    co_await s.setConversasAusentesNoServidor(
        AusentesNoServidor::marcar(s.conversasAusentesNoServidor(), idRemoto, agoraSeg()));
}

QCoro::Task<> EspelhoDaConta::desmarcarRemotaAusenteParaTeste(QString idRemoto) {
    const vida_do_espelho::Uso uso(this);
    Store& s = _a.loja();
    MapaDeInteiros registro = s.conversasAusentesNoServidor();
    // Nothing was removed, so the record is unchanged and needs no write.
    if (!registro.remove(idRemoto)) co_return;
    co_await s.setConversasAusentesNoServidor(std::move(registro));
}

bool EspelhoDaConta::remotaAusenteNoServidor(const QString& idRemoto) const {
    return AusentesNoServidor::contem(_a.loja().conversasAusentesNoServidor(), idRemoto, agoraSeg());
}

// ---- Retries

bool EspelhoDaConta::novaSyncArmadaParaTeste() const {
    return _timerNovaSync && _timerNovaSync->ativo();
}

void EspelhoDaConta::agendarNovaSyncParaTeste() {
    // Dropping the old timer first leaves at most one retry armed, and none when there is no
    // provider.
    _timerNovaSync.reset();
    const auto perfil = _a.provedorDaSincronia();
    if (!perfil) return;
    // The step stops growing the index at 4: successive failures use entries 0, 1, 2, 3, 4, 4 and
    // so on, until a success or esquecerNovaSync sets it back to 0.
    const qint64 espera = esperasDaNovaSyncSeg[std::min(_passo, 4)];
    ++_passo;
    const QString id = perfil->id;
    _timerNovaSync = std::make_unique<relogio::Temporizador>();
    // The timer is both sender and context, so resetting _timerNovaSync also removes this
    // connection and the retry cannot fire afterwards.
    QObject::connect(
        _timerNovaSync.get(), &relogio::Temporizador::disparou, _timerNovaSync.get(), [this, id] {
            // The provider is read again when the timer fires: the wait may have outlived a change
            // of profile, and a retry armed for one profile must not run for another.
            const auto atual = _a.provedorDaSincronia();
            if (!atual || atual->id != id || _a.sincronizando()) return;
            // The mirror is passed as a parameter instead of captured: parameters are kept in the
            // coroutine frame, while captures would die with this temporary lambda at the first
            // suspension.
            assincrono::soltar([](EspelhoDaConta* e) -> QCoro::Task<> { co_await e->sincronizar(2); }(this),
                               u"[sync] nova tentativa falhou: "_qs);
        });
    _timerNovaSync->iniciar(espera * 1000);
}

void EspelhoDaConta::syncDeuCertoParaTeste() {
    _timerNovaSync.reset();
    _passo = 0;
    _a.definirAvisoDeSync(std::nullopt);
    _a.marcarRedeOk();
}

// Clears the pending retry as a success does, but without marking the network as working, since no
// request has proved it.
void EspelhoDaConta::esquecerNovaSync() {
    _a.esquecerSessaoMcp();
    _timerNovaSync.reset();
    _passo = 0;
    _a.definirAvisoDeSync(std::nullopt);
}

void EspelhoDaConta::tentarSyncPendenteAoVoltar() {
    // Runs only when a sync warning is showing, so an ordinary return to the application starts
    // nothing.
    if (!_a.avisoDeSync() || _a.sincronizando() || !_a.provedorDaSincronia()) return;
    // The armed retry is replaced by this immediate one. _passo stays as it is, so if this attempt
    // fails too, the waits go on from where they were.
    _timerNovaSync.reset();
    assincrono::soltar([](EspelhoDaConta* e) -> QCoro::Task<> { co_await e->sincronizar(2); }(this),
                       u"[sync] ao voltar: "_qs);
}

// ---- Switching a conversation in or out of the mirror

QCoro::Task<> EspelhoDaConta::alternarSincronia(QString conversaId) {
    const vida_do_espelho::Uso uso(this);
    auto linha = co_await _a.banco().getConversation(conversaId);
    if (!linha) co_return;
    Conversation c = *linha;
    c.sincroniza = !c.sincroniza;
    if (c.sincroniza) {
        // Linked again by its client id after its next turn.
        c.remoteId.reset();
        c.syncState = QStringLiteral("local");
    }
    c.updatedAt = app_state::nowMs();
    co_await _a.banco().upsertConversation(c);
    // Only these two fields are copied, so whatever else the open conversation holds in memory is
    // left alone.
    _a.mudarConversaAberta(c.id, [&](Conversation& aberta) {
        aberta.sincroniza = c.sincroniza;
        aberta.remoteId = c.remoteId;
    });
    co_await _a.recarregarConversas();
    _a.notificar();
}

// ---- Recovering an answer that finished on the server

namespace {

// The server answer that belongs to the failed local one, or none. Matched by the
// answer's server id when it is known; otherwise the server's last answer must follow a
// copy of the same prompt and must not be an answer this device already shows (when the
// server never got this turn, its last answer is the previous turn's).
std::optional<ZuMessage> respostaDoServidor(const ZuConversation& remota, const QList<Message>& locais,
                                            const QString& idRemotoDaResposta) {
    // An empty id must not match, or a server message without an id could be taken for the answer.
    // A known id that is not found falls through to the comparison by prompt.
    for (const ZuMessage& m : remota.messages)
        if (m.role == u"assistant" && !idRemotoDaResposta.isEmpty() && m.id == idRemotoDaResposta) return m;
    qsizetype ultima = -1;
    for (qsizetype i = remota.messages.size() - 1; i >= 0; --i)
        if (remota.messages[i].role == u"assistant") {
            ultima = i;
            break;
        }
    if (ultima < 0) return std::nullopt;
    const ZuMessage& candidata = remota.messages[ultima];

    QString pedidoLocal;
    // Starts at the message before the last one, because the last is the failed answer itself.
    for (qsizetype i = locais.size() - 2; i >= 0; --i)
        if (locais[i].role == u"user") {
            pedidoLocal = locais[i].text();
            break;
        }
    QString pedidoRemoto;
    for (qsizetype i = ultima - 1; i >= 0; --i)
        if (remota.messages[i].role == u"user") {
            pedidoRemoto = remota.messages[i].content;
            break;
        }
    using juncao_de_conversas::falaComparavel;
    if (falaComparavel(pedidoLocal) != falaComparavel(pedidoRemoto)) return std::nullopt;
    const QString fala = falaComparavel(candidata.content);
    // The bound leaves out the failed answer, whose partial text must not rule out its own
    // completion. Example: locals [P, A, P, failed] and server [P, A]. The prompts are equal, but
    // A is already shown at index 1, so nothing is returned instead of repeating the old answer.
    for (qsizetype i = 0; i + 1 < locais.size(); ++i)
        if (locais[i].role == u"assistant" && falaComparavel(locais[i].text()) == fala) return std::nullopt;
    return candidata;
}

} // namespace

QCoro::Task<bool> EspelhoDaConta::recuperarDoServidor() {
    const vida_do_espelho::Uso uso(this);
    const auto aberta = _a.conversaAberta();
    const auto perfil = _a.provedorDaSincronia();
    // Nothing may be streaming or queued for the conversation, since the last message is about to
    // be replaced.
    if (!aberta || !perfil || _a.streaming() || !_a.filaVazia(aberta->id)) co_return false;
    const QList<Message> locais = _a.mensagensAbertas();
    if (locais.isEmpty()) co_return false;
    Message resposta = locais.last();
    const bool falhou = resposta.status == QLatin1String(models::statusFalhou);
    // A cancelled answer qualifies only when sessaoCancelada is false for this conversation.
    const bool cancelada =
        resposta.status == QLatin1String(models::statusCancelada) && !_a.sessaoCancelada(aberta->id);
    if (resposta.role != u"assistant" || (!falhou && !cancelada)) co_return false;
    const QString remoto = aberta->remoteId.value_or(QString());
    if (!remoto.isEmpty() && remotaAusenteNoServidor(remoto)) co_return false;

    try {
        const QString chave = co_await _a.chaveDoPerfil(perfil->id);
        const ZuSync cliente(perfil->baseUrl, chave, ZuSync::limitePadraoMs);
        QString idRemoto = remoto;
        if (idRemoto.isEmpty()) {
            // Without a stored link, the server is asked for one by the local id. The link found
            // is saved only after an answer has been recovered.
            const auto vinculo = co_await cliente.vinculo(aberta->id);
            if (!vinculo) co_return false;
            idRemoto = *vinculo;
        }
        std::optional<ZuConversation> remota;
        std::exception_ptr falhaDaLeitura;
        try {
            remota = co_await cliente.get(idRemoto);
        } catch (...) {
            // C++ does not allow co_await inside a catch handler, so the exception is kept and
            // handled after the block. A 404 is recorded first, which makes the next call return
            // before any request; then the error goes on to the outer catch, which logs it.
            falhaDaLeitura = std::current_exception();
        }
        if (falhaDaLeitura) {
            if (statusDe(falhaDaLeitura) == 404) co_await marcarRemotaAusenteParaTeste(idRemoto);
            std::rethrow_exception(falhaDaLeitura);
        }
        const auto daNuvem = respostaDoServidor(*remota, locais, idRemotoDaMensagem(*aberta, resposta));
        if (!daNuvem) co_return false;
        const QString texto = daNuvem->content.trimmed();
        // The server text must be strictly longer than the local one: with 120 characters on both
        // sides nothing changes. This keeps a shorter server copy from cutting text the user
        // already sees.
        if (texto.isEmpty() || resposta.text().size() >= texto.size()) co_return false;

        // Only the text is replaced: images, cards and other parts of the answer stay.
        QList<ContentPart> partes;
        bool textoPosto = false;
        for (const ContentPart& p : resposta.parts) {
            if (p.type() != u"text") {
                partes.append(p);
            } else if (!textoPosto) {
                // The whole text takes the place of the first text part and later text parts are
                // dropped, or their content would appear twice: [text, image, text] becomes [full
                // text, image].
                partes.append(ContentPart::text(texto));
                textoPosto = true;
            }
        }
        // An answer that failed before any text arrived has no text part to replace, so the text
        // goes ahead of the other parts.
        if (!textoPosto) partes.prepend(ContentPart::text(texto));
        resposta.parts = partes;
        resposta.status = QString::fromLatin1(models::statusConcluida);
        resposta.error.reset();
        resposta.updatedAt = app_state::nowMs();
        co_await _a.banco().upsertMessage(resposta);
        _a.substituirMensagemAberta(resposta);
        if (remoto.isEmpty()) {
            // The row is read again instead of saving the copy taken at the start, so changes
            // stored during the network waits are kept and only the link is added.
            if (auto linha = co_await _a.banco().getConversation(aberta->id)) {
                linha->remoteId = idRemoto;
                co_await _a.banco().upsertConversation(*linha);
                _a.mudarConversaAberta(linha->id, [&](Conversation& c) { c.remoteId = idRemoto; });
            }
        }
        _a.notificar();
        depuracao::escrever(u"resposta recuperada do servidor"_qs);
        co_return true;
    } catch (...) {
        depuracao::escrever(u"não consegui recuperar do servidor: "_qs + erroDe(std::current_exception()));
    }
    co_return false;
}
