// How a shared chat stops being shared, and starts again: the owner's end of a sharing (the
// room's whole history applied before the chat is private), the loss of access to a room, and
// what the team inbox shows of both (ends to recover, rooms shared again, a guest's rooms that
// left it), run as named watchers.

#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/diagnostico/log_local.h"
#include "core/rede/transport_erro.h"
#include "core/registros/ids.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "equipe/caixa_equipe.h"
#include "equipe/chat_compartilhado.h"
#include "equipe/chat_compartilhado_apoio.h"
#include "equipe/equipe_estado.h"
#include "sync/zu_sync.h"

#include <QCoro/QCoroSignal>
#include <QDateTime>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;
using namespace chat_compartilhado_apoio;

namespace {
// Access checks and reopening checks share this cap, because both put their keys in
// _verificacoesEmCurso. A third one returns without a request and without counting as an attempt.
constexpr int kMaxVerificacoes = 2;
constexpr int kMaxRecuperacoes = 2;
// Counts tasks waiting for their timer as well as running ones. A ninth name is dropped, not
// queued, and depends on a later inbox change to be asked for again.
constexpr int kMaxTarefas = 8;
constexpr int kMaxAusentesPorMudanca = 2;
// The three spacings run from the start of the last attempt, since its time is stored before the
// request goes out. A failed attempt therefore delays the next one as much as a good one.
constexpr qint64 kEspacoDoAcessoSeg = 30;
constexpr qint64 kEspacoDaReaberturaSeg = 20;
constexpr qint64 kEspacoDoFimSeg = 20;
constexpr qint64 kIdadeMinimaDoVinculoSeg = 120;
constexpr qint64 kEspacoDoLogMs = 60'000;

// A key never tried counts as tried on 1 January 2000, local time.
qint64 nuncaTentada() {
    // The distant date makes the elapsed time larger than every spacing above, so a first attempt
    // is never held back, and it sorts ahead of the rooms already tried.
    return QDateTime(QDate(2000, 1, 1), QTime(0, 0)).toMSecsSinceEpoch();
}

// GET of the room from its start, `limite` messages at most, answered at once. Throws on failure.
QCoro::Task<Json> lerSala(QString sala, int limite) {
    auto pedido = EquipeApi::pedir(
        "GET", u"/sala/"_s + ZuSync::segmento(sala), std::nullopt, EquipeApi::kPrazoPadraoMs,
        ConsultaDaEquipe{
            {u"desde"_s, u"0"_s}, {u"espera"_s, u"0"_s}, {u"limite"_s, QString::number(limite)}});
    co_return co_await std::move(pedido);
}

// Callers pass 0 when a failure carried no HTTP status. That is not a loss of access, so a dropped
// connection or a timeout removes nothing.
bool semAcesso(int status) {
    return status == 403 || status == 404;
}
} // namespace

// Joins kind, account, generation and room, for example "fim:c1:4:r9". The same room under another
// account or generation has its own spacing and its own in-progress mark.
QString ChatCompartilhado::_chaveDeVerificacao(const char* tipo, const QString& sala) const {
    const ContaDaSala conta(_store);
    return QString::fromLatin1(tipo) + u':' + conta.conta() + u':' + QString::number(conta.geracao()) + u':' +
           sala;
}

// Whole seconds, rounded down: 29,999 ms gives 29, which is still under a spacing of 30.
qint64 ChatCompartilhado::_desdeAUltimaTentativa(const QString& chave) const {
    return (relogio::agoraMs() - _ultimasTentativas.value(chave, nuncaTentada())) / 1000;
}

// Runs without suspending: it compares the inbox rows with the local links, marks what changed and
// hands each room that needs a request to a named task. Rows come first, then rooms missing from
// the inbox, then the ends still pending.
void ChatCompartilhado::_aoMudarCaixa() {
    const ContaDaSala conta(_store);
    if (!conta.assinada()) return;
    bool alterou = false;
    // Without a host no chat counts as listed. A room can then be tied to this device only through
    // _origens, and the search for absent rooms finds none.
    const QSet<QString> listadas = _anfitriao ? _anfitriao->conversasListadas() : QSet<QString>();
    for (const ConversaDaCaixa& linha : caixa().salas()) {
        if (linha.tipo() != u"ia") continue;
        const QString sala = linha.id();
        if (sala.isEmpty()) continue;
        if (_registrarPapel(sala, linha.sala)) alterou = true;
        const QString origem = linha.origem();
        if (linha.compartilhamentoAtivo()) {
            // The inbox row alone does not reopen a room that is private here.
            // _confirmarReabertura first reads the room and needs its own word that the sharing is
            // on.
            if (_privadas().contains(sala)) {
                _acompanharTarefaDaCaixa(u"reabrir:"_s + sala,
                                         [this, sala] { return _confirmarReabertura(sala); });
            } else if (!origem.isEmpty() && _origens.value(origem) != sala) {
                // Links the origin chat to its room. The comparison above keeps an unchanged link
                // from causing a save and a signal on every inbox change.
                _origens.insert(origem, sala);
                alterou = true;
            }
            continue;
        }
        // The end of this room was already applied, so there is no history left to pull.
        if (_privadas().contains(sala)) continue;
        // A room is tied to this device in three ways: its mirror chat is listed, its origin chat
        // is listed, or some origin in _origens points to it. The last one needs a search by
        // value.
        bool ligada = listadas.contains(kPrefixoDaSala.toString() + sala) ||
                      (!origem.isEmpty() && listadas.contains(origem));
        for (auto it = _origens.cbegin(); it != _origens.cend() && !ligada; ++it)
            ligada = it.value() == sala;
        // Only the owner recovers the history, and only of a room a chat here stands for.
        const auto papel = _convidadas().constFind(sala);
        // In _convidadas true means guest and false means owner. A room with no entry is skipped
        // as well, so an unknown role is not taken for ownership.
        if (papel == _convidadas().constEnd() || *papel || !ligada) continue;
        // Marked before the task is asked for, so the end stays known even when the task limit or
        // the spacing turns this attempt away.
        if (!_finsPendentes().contains(sala)) {
            _finsPendentes().insert(sala);
            alterou = true;
        }
        // Uses the same name as the loop over pending ends below, so a room found by both gets a
        // single task.
        _acompanharTarefaDaCaixa(u"fim:"_s + sala,
                                 [this, sala] { return assincrono::_semResposta(_recuperarFim(sala)); });
    }

    // Absence means something only after the inbox has loaded; before that every room would look
    // missing.
    if (caixa().carregada()) {
        QSet<QString> presentes;
        for (const ConversaDaCaixa& linha : caixa().salas())
            presentes.insert(linha.id());
        QStringList ausentes;
        // Only mirror chats of rooms where this account is a guest are candidates. Being absent
        // just leads to a check, and nothing is removed here.
        for (const QString& id : listadas) {
            if (!id.startsWith(kPrefixoDaSala)) continue;
            const QString sala = id.mid(kPrefixoDaSala.size());
            if (!sala.isEmpty() && !presentes.contains(sala) && _convidadas().value(sala, false))
                ausentes << sala;
        }
        if (!ausentes.isEmpty()) {
            // The ids come out of a hash set in no fixed order. Sorting them lets the stable sort
            // in _verificarAusentes settle equal attempt times the same way each time.
            ausentes.sort();
            _acompanharTarefaDaCaixa(u"verificar-ausentes"_s,
                                     [this, ausentes] { return _verificarAusentes(ausentes); });
        }
        // A link just made may come before the inbox lists its room.
        const qint64 agora = relogio::agoraMs();
        const qsizetype antes = _origens.size();
        for (auto it = _origens.begin(); it != _origens.end();) {
            // A link without a recorded time counts as made in 2000, so it is old enough to go.
            // One made 119 seconds ago stays, and at 120 seconds it is erased if its room is still
            // absent.
            const qint64 vinculada = _vinculadasEm.value(it.value(), nuncaTentada());
            if (!presentes.contains(it.value()) && (agora - vinculada) / 1000 >= kIdadeMinimaDoVinculoSeg)
                it = _origens.erase(it);
            else
                ++it;
        }
        if (_origens.size() < antes) alterou = true;
    }

    // A pending end is tried on every change until it is done.
    const QSet<QString> pendentes = _finsPendentes();
    for (const QString& sala : pendentes)
        _acompanharTarefaDaCaixa(u"fim:"_s + sala,
                                 [this, sala] { return assincrono::_semResposta(_recuperarFim(sala)); });

    // One save and one signal cover the whole pass, however many rooms changed. The save is not
    // awaited.
    if (alterou) {
        assincrono::soltar(_guardar(), u"[equipe] vínculos: "_s);
        Q_EMIT mudou();
    }
}

// The rooms tried longest ago go first, two per inbox change. With A, B and C never tried, the
// first change checks A and B; the next puts C in front, followed by A, which its own spacing may
// still turn away.
QCoro::Task<> ChatCompartilhado::_verificarAusentes(QStringList ausentes) {
    // An empty room leaves just the start of the key, ending in a colon. Adding a room id gives
    // exactly the key under which _verificarRevogacao stores its attempt.
    const QString prefixo = _chaveDeVerificacao("acesso", QString());
    std::stable_sort(ausentes.begin(), ausentes.end(), [&](const QString& a, const QString& b) {
        return _ultimasTentativas.value(prefixo + a, nuncaTentada()) <
               _ultimasTentativas.value(prefixo + b, nuncaTentada());
    });
    // Started together, then each awaited.
    std::vector<QCoro::Task<>> verificando;
    // A QCoro task runs as soon as it is called, up to its first suspension, so both requests are
    // under way before the loop below waits for the first.
    for (const QString& sala : ausentes.mid(0, kMaxAusentesPorMudanca))
        verificando.push_back(_verificarRevogacao(sala));
    for (QCoro::Task<>& v : verificando)
        co_await std::move(v);
}

// The name, joined to the account and generation, is held from this call until the task ends.
// Repeated inbox changes in between add no second run. The account is captured now and compared
// again when the timer fires.
void ChatCompartilhado::_acompanharTarefaDaCaixa(const QString& nome, std::function<QCoro::Task<>()> tarefa) {
    const ContaDaSala conta(_store);
    const QString chave = conta.conta() + u':' + QString::number(conta.geracao()) + u':' + nome;
    if (_tarefasDaCaixa.contains(chave) || _tarefasDaCaixa.size() >= kMaxTarefas) return;
    _tarefasDaCaixa.insert(chave);
    // After the current step, never within this call.
    QTimer::singleShot(0, this,
                       [this, chave, geracao = _geracaoDasTarefas, conta, tarefa = std::move(tarefa)] {
                           assincrono::soltar(_rodarTarefaDaCaixa(
                                                  chave, geracao, [conta] { return conta.mesma(); }, tarefa),
                                              u"[equipe] vigia da caixa: "_s);
                       });
}

// The arguments are taken by value because the coroutine outlives the timer callback that starts
// it.
QCoro::Task<> ChatCompartilhado::_rodarTarefaDaCaixa(QString chave, quint64 geracao,
                                                     std::function<bool()> valida,
                                                     std::function<QCoro::Task<>()> tarefa) {
    const QPointer<ChatCompartilhado> eu = this;
    // Frees the name on every way out, exceptions included. If _geracaoDasTarefas has moved on,
    // the set belongs to newer tasks, and a late finish must not release a name one of them may
    // hold.
    const auto fim = qScopeGuard([eu, chave, geracao] {
        if (eu && eu->_geracaoDasTarefas == geracao) eu->_tarefasDaCaixa.remove(chave);
    });
    // The account or the task generation may have changed between the request and the timer.
    if (_geracaoDasTarefas != geracao || !valida()) co_return;
    try {
        auto rodando = tarefa();
        co_await std::move(rodando);
    } catch (const std::exception& e) {
        if (!eu || !valida()) co_return;
        qWarning().noquote() << u"[equipe] vigia da caixa "_s + chave + u": "_s + QString::fromUtf8(e.what());
        const qint64 agora = relogio::agoraMs();
        // Every failure reaches the warning output, but the local log takes at most one a minute,
        // counted over all tasks together.
        if (agora - _ultimaFalhaDeTarefa < kEspacoDoLogMs) co_return;
        _ultimaFalhaDeTarefa = agora;
        if (_anfitriao) _anfitriao->log().registrar(u"chat_compartilhado_watcher_falhou"_s, u"aviso"_s);
    }
}

// Tests a guest's access by reading a single message. Only a 403 or 404 leads to _perdeuAcesso; a
// good answer or any other failure leaves the room as it is.
QCoro::Task<> ChatCompartilhado::_verificarRevogacao(QString sala) {
    const ContaDaSala conta(_store, this, sala);
    const QString chave = _chaveDeVerificacao("acesso", sala);
    if (_verificacoesEmCurso.contains(chave) || _verificacoesEmCurso.size() >= kMaxVerificacoes ||
        _desdeAUltimaTentativa(chave) < kEspacoDoAcessoSeg)
        co_return;
    _verificacoesEmCurso.insert(chave);
    _ultimasTentativas.insert(chave, relogio::agoraMs());
    const QPointer<ChatCompartilhado> eu = this;
    const quint64 geracao = _geracaoDasTarefas;
    const auto fim = qScopeGuard([eu, chave, geracao] {
        if (eu && eu->_geracaoDasTarefas == geracao) eu->_verificacoesEmCurso.remove(chave);
    });
    int status = 0;
    try {
        auto lendo = lerSala(sala, 1);
        co_await std::move(lendo);
        // It answered: the access is still there.
        co_return;
    } catch (const LlmException& e) {
        status = e.status.value_or(0);
    } catch (const std::exception&) {
    }
    if (!eu || !conta.mesma()) co_return;
    // The role is read after the request, so a change made while it ran counts. A room with an
    // unknown role is treated as not a guest's and keeps everything.
    if (semAcesso(status) && _convidadas().value(sala, false)) {
        auto perdendo = _perdeuAcesso(sala);
        co_await std::move(perdendo);
    }
}

// Reads the room again in full before a private chat becomes shared once more, and passes that
// same answer to aplicar, so no second request is needed.
QCoro::Task<> ChatCompartilhado::_confirmarReabertura(QString sala) {
    const ContaDaSala conta(_store, this, sala);
    const QString chave = _chaveDeVerificacao("reabrir", sala);
    if (_verificacoesEmCurso.contains(chave) || _verificacoesEmCurso.size() >= kMaxVerificacoes ||
        _desdeAUltimaTentativa(chave) < kEspacoDaReaberturaSeg)
        co_return;
    _ultimasTentativas.insert(chave, relogio::agoraMs());
    _verificacoesEmCurso.insert(chave);
    const QPointer<ChatCompartilhado> eu = this;
    const quint64 geracao = _geracaoDasTarefas;
    const auto fim = qScopeGuard([eu, chave, geracao] {
        if (eu && eu->_geracaoDasTarefas == geracao) eu->_verificacoesEmCurso.remove(chave);
    });
    Json resposta;
    try {
        auto lendo = lerSala(sala, 2000);
        resposta = co_await std::move(lendo);
    } catch (const std::exception& e) {
        // The attempt is already recorded, so the next try comes 20 seconds later at the earliest,
        // on another inbox change.
        qWarning().noquote() << u"[equipe] reabertura não conferida: "_s + QString::fromUtf8(e.what());
        co_return;
    }
    if (!eu || !conta.mesma()) co_return;
    const Json* mapa = json::campo(resposta, "sala");
    // An answer cut off at the message limit, or one that says the sharing is off, leaves the room
    // private.
    if (!verdadeiro(resposta, "completo") || !mapa || !mapa->is_object() ||
        !verdadeiro(*mapa, "compartilhamento_ativo"))
        co_return;
    auto aplicando = aplicar(sala, std::move(resposta));
    co_await std::move(aplicando);
}

// Returns true only when the room ends up private with no end pending. With `agora` the 20 second
// spacing is skipped, but the limit on simultaneous recoveries still applies and gives false.
QCoro::Task<bool> ChatCompartilhado::_recuperarFim(QString sala, bool agora) {
    const ContaDaSala conta(_store, this, sala);
    const QString chave = _chaveDeVerificacao("fim", sala);
    const QPointer<ChatCompartilhado> eu = this;
    // Asked now while the inbox's watcher recovers the same room: its outcome is the answer, not
    // a "later" that the running pull is about to make untrue.
    if (agora && _finsEmRecuperacao.contains(chave)) {
        // The signal carries no room, so it also wakes this wait when another room finishes. The
        // loop goes back to waiting until this key is gone or the account changes.
        while (eu && conta.mesma() && _finsEmRecuperacao.contains(chave))
            co_await qCoro(this, &ChatCompartilhado::recuperacaoTerminou);
        if (!eu || !conta.mesma()) co_return false;
        co_return _privadas().contains(sala) && !_finsPendentes().contains(sala);
    }
    if (_finsEmRecuperacao.contains(chave) || _finsEmRecuperacao.size() >= kMaxRecuperacoes) co_return false;
    if (!agora && _desdeAUltimaTentativa(chave) < kEspacoDoFimSeg) co_return false;
    _ultimasTentativas.insert(chave, relogio::agoraMs());
    _finsEmRecuperacao.insert(chave);
    const quint64 geracao = _geracaoDasTarefas;
    // The key goes before the signal, otherwise a waiter would wake, still find it and sleep
    // again. The signal is sent even after a generation change, so that waiters can notice it and
    // leave.
    const auto fim = qScopeGuard([eu, chave, geracao] {
        if (!eu) return;
        if (eu->_geracaoDasTarefas == geracao) eu->_finsEmRecuperacao.remove(chave);
        Q_EMIT eu->recuperacaoTerminou();
    });
    Json resposta;
    int status = 0;
    try {
        auto lendo = lerSala(sala, 2000);
        resposta = co_await std::move(lendo);
    } catch (const LlmException& e) {
        status = e.status.value_or(0);
    } catch (const std::exception&) {
    }
    if (!eu || !conta.mesma()) co_return false;
    // One refusal is not enough to drop the room: _confirmarPerdaDeAcesso asks once more before
    // anything is removed.
    if (semAcesso(status)) {
        // Nothing left to recover here (the room is gone, or it is its owner's alone now):
        // kept pending it would stay shared and be asked for ever.
        auto confirmando = _confirmarPerdaDeAcesso(sala);
        co_await std::move(confirmando);
        co_return false;
    }
    const Json* mapa = json::campo(resposta, "sala");
    const Json* mensagens = json::campo(resposta, "mensagens");
    // An incomplete history, a missing message list or a sharing still on keeps the end pending,
    // and a later inbox change tries again.
    if (!verdadeiro(resposta, "completo") || !mapa || !mapa->is_object() ||
        !falso(*mapa, "compartilhamento_ativo") || !mensagens || !mensagens->is_array())
        co_return false;
    auto aplicando = aplicar(sala, std::move(resposta));
    co_await std::move(aplicando);
    if (!eu || !conta.mesma()) co_return false;
    // The outcome is read from the stored sets after aplicar, not assumed from its having
    // finished.
    co_return _privadas().contains(sala) && !_finsPendentes().contains(sala);
}

// Takes the server's answer to the owner's request to end the sharing. An answer without a room
// object is handled as lost access and returns true; otherwise the result is that of
// _recuperarFim.
QCoro::Task<bool> ChatCompartilhado::confirmarFimDoCompartilhamento(QString sala, Json resposta) {
    _novaEpocaDaSala(sala);
    const Json* mapa = json::campo(resposta, "sala");
    if (!mapa || !mapa->is_object()) {
        auto perdendo = _perdeuAcesso(sala);
        co_await std::move(perdendo);
        co_return true;
    }
    const QPointer<ChatCompartilhado> eu = this;
    const ContaDaSala conta(_store);
    if (_registrarPapel(sala, *mapa)) assincrono::soltar(_guardar(), u"[equipe] vínculos: "_s);
    // Still shared until the room's whole history is applied with its sharing off.
    _finsPendentes().insert(sala);
    // Only the "sala" field is replaced, so the rest of the known state stays. Anything stored
    // that is not an object gives way to an empty one first.
    Json estado = _estados.value(sala, Json::object());
    if (!estado.is_object()) estado = Json::object();
    estado["sala"] = *mapa;
    _estados.insert(sala, estado);
    Q_EMIT mudou();
    // Awaited, unlike the other saves in these methods: the pull starts only once the save made
    // with the end pending has finished.
    auto guardando = _guardar();
    co_await std::move(guardando);
    if (!eu || !conta.mesma()) co_return false;
    auto recuperando = _recuperarFim(sala, true);
    co_return co_await std::move(recuperando);
}

// Makes a fresh one-message read and acts only on a second 403 or 404. Returns true when the
// access was found gone and _perdeuAcesso ran, false when the room answered or the failure was of
// another kind.
QCoro::Task<bool> ChatCompartilhado::_confirmarPerdaDeAcesso(QString sala) {
    const ContaDaSala conta(_store, this, sala);
    const QPointer<ChatCompartilhado> eu = this;
    int status = 0;
    try {
        auto lendo = lerSala(sala, 1);
        co_await std::move(lendo);
    } catch (const LlmException& e) {
        status = e.status.value_or(0);
    } catch (const std::exception&) {
    }
    if (!eu || !conta.mesma() || !semAcesso(status)) co_return false;
    auto perdendo = _perdeuAcesso(sala);
    co_await std::move(perdendo);
    co_return true;
}

QCoro::Task<> ChatCompartilhado::_perdeuAcesso(QString sala) {
    _novaEpocaDaSala(sala);
    const QPointer<ChatCompartilhado> eu = this;
    const ContaDaSala conta(_store, this, sala);
    const QString id = kPrefixoDaSala.toString() + sala;
    const std::optional<Conversation> espelho = co_await _db().getConversation(id);
    if (!eu || !conta.mesma()) co_return;
    // Only a guest loses the mirror; an owner's mirror and any origin chat keep their messages.
    // The chat on screen stays until the person leaves it: what they send there is refused by
    // the room with its reason, and the next opening finds the access gone.
    const std::optional<QString> aberta = _anfitriao ? _anfitriao->conversaAbertaId() : std::nullopt;
    if (espelho && _convidadas().value(sala, false) && aberta != id) {
        // The database row goes first and the host is told afterwards. The account is checked
        // again after each wait, because a switch meanwhile would make the removals below hit
        // another account's links.
        co_await _db().excluirConversa(id);
        if (!eu || !conta.mesma()) co_return;
        if (_anfitriao) {
            auto tirando = _anfitriao->conversaApagada(id);
            co_await std::move(tirando);
        }
        if (!eu || !conta.mesma()) co_return;
    }
    // Several origin chats may point to the same room, so the whole map is walked. This happens
    // for owners too, and also when the mirror was kept.
    for (auto it = _origens.begin(); it != _origens.end();)
        it = it.value() == sala ? _origens.erase(it) : std::next(it);
    _estados.remove(sala);
    // An end that can no longer be recovered is not pending any more.
    _finsPendentes().remove(sala);
    if (_salaAoVivo == sala) {
        _salaAoVivo.reset();
        ++_geracaoAoVivo;
    }
    assincrono::soltar(_guardar(), u"[equipe] vínculos: "_s);
    Q_EMIT mudou();
}

// Turns a queued message into a failed one once the room has dropped its request. The message is
// read from the database at that moment, so its current status decides.
QCoro::Task<> ChatCompartilhado::_pedidoSemVez(QString conversaId, QString mensagemId, QString motivo) {
    const ContaDaSala conta(_store);
    const QPointer<ChatCompartilhado> eu = this;
    const QList<Message> guardadas = co_await _db().listMessages(conversaId);
    if (!eu || !conta.mesma()) co_return;
    const auto it = std::find_if(guardadas.cbegin(), guardadas.cend(),
                                 [&](const Message& m) { return m.id == mensagemId; });
    // Answered, withdrawn or already failed meanwhile: nothing to tell.
    if (it == guardadas.cend() || !it->naFila()) co_return;
    Message falhou = *it;
    falhou.status = QString::fromLatin1(models::statusFalhou);
    // A reason made only of spaces counts as none and gets the general text.
    falhou.error = motivo.trimmed().isEmpty()
                       ? idioma::t(u"Este pedido saiu da fila da conversa compartilhada."_s)
                       : motivo.trimmed();
    falhou.updatedAt = app_state::nowMs();
    co_await _db().upsertMessage(falhou);
    if (!eu || !conta.mesma()) co_return;
    if (_anfitriao) {
        // Reloaded after the write, so that the open chat picks up the failed status and its
        // reason.
        auto recarregando = _anfitriao->recarregarConversaExterna(conversaId);
        co_await std::move(recarregando);
    }
    if (eu) Q_EMIT mudou();
}
