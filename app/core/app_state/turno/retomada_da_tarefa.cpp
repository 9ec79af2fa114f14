// Resuming an interrupted execution in a new turn, declining it, the brake on repeated resumes,
// closing a stage nobody runs, and the processes a waiting mission or a finished turn left.

#include "core/app_state/servicos.h"
#include "core/app_state/turno/missoes_do_turno.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/relogio.h"
#include "core/isolamento/isolamento_git.h"
#include "core/tarefas/retomada_duravel.h"
#include "core/tarefas/tarefas.h"
#include "core/texto/idioma.h"
#include "core/texto/texto_traduzivel.h"
#include "data/db.h"
#include "data/store.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// These texts are kept raw and go through idioma::t where they are used. _recusarRetomada does
// that itself, so it must be given the raw text.
const QString kOcupada = TEXTO_TRADUZIVEL(u"A conversa ainda está terminando a resposta anterior."_s);
const QString kSeguiu = TEXTO_TRADUZIVEL(u"A tarefa longa já seguiu por outra rodada."_s);
const QString kSemConversa = TEXTO_TRADUZIVEL(u"A conversa desta tarefa não está mais neste aparelho."_s);
const QString kSemCode = TEXTO_TRADUZIVEL(u"A conversa desta tarefa não está mais no modo Code."_s);
const QString kVinculoMudou = TEXTO_TRADUZIVEL(
    u"O projeto ou executor desta missão mudou. Reconecte o destino original antes de retomar."_s);
const QString kSemPonto = TEXTO_TRADUZIVEL(u"O ponto de retomada desta tarefa não foi encontrado na conversa."_s);
const QString kUsado = TEXTO_TRADUZIVEL(u"Este ponto de retomada já foi usado ou cancelado."_s);
const QString kFreio = TEXTO_TRADUZIVEL(
    u"A retomada foi pausada porque voltou ao mesmo bloqueio sem progresso verificável. Revise o diário e "
    u"envie uma nova orientação para mudar a estratégia."_s);
const QString kSemMotor = TEXTO_TRADUZIVEL(u"Nenhum motor configurado para continuar esta tarefa."_s);
const QString kSemModelo = TEXTO_TRADUZIVEL(u"O motor desta conversa não tem um modelo escolhido."_s);
const QString kContinua = TEXTO_TRADUZIVEL(u"A execução continua no turno seguinte."_s);
const QString kRetomadaCancelada = TEXTO_TRADUZIVEL(u"Retomada cancelada pela pessoa."_s);
const QString kSilencioso = TEXTO_TRADUZIVEL(
    u"Um processo ficou minutos sem nenhuma saída e foi encerrado. Revise e retome quando quiser."_s);
const QString kAindaRodava =
    TEXTO_TRADUZIVEL(u"Encerrado ao concluir a resposta final: o processo ainda rodava."_s);

// The watch looks every 15 seconds for a silence of 180 seconds, so a silent process is noticed
// roughly 180 to 195 seconds after its last output.
constexpr qint64 kPassoDaVigiaMs = 15'000;
constexpr qint64 kSilencioMaximoMs = 3 * 60'000;

bool ehAberta(const std::optional<Conversation>& aberta, const QString& conversaId) {
    return aberta && aberta->id == conversaId;
}

Json listaDeTextos(const QStringList& textos) {
    Json l = Json::array();
    for (const QString& t : textos)
        l.push_back(json::js(t));
    return l;
}

} // namespace

MissoesDoTurno::MissoesDoTurno(AnfitriaoDasMissoes& anfitriao, QObject* pai)
    : QObject(pai), _anfitriao(anfitriao) {}

MissoesDoTurno::~MissoesDoTurno() {
    encerrarEsperasDaMissao();
}

// A conversation holds a single pending resumption. Comparing the message id keeps one that was
// scheduled for another answer from being dropped.
void MissoesDoTurno::desistirDaRetomada(const QString& conversaId, const QString& mensagemId) {
    if (_retomadasPendentes.contains(conversaId) &&
        _retomadasPendentes.value(conversaId).mensagemId == mensagemId)
        _retomadasPendentes.remove(conversaId);
}

std::optional<MissoesDoTurno::RetomadaRecusada>
MissoesDoTurno::recusaDaRetomada(const QString& conversaId) const {
    // Holds the reason of the last refused attempt. retomarTarefa clears it on entry, so nothing
    // is found here after a resumption that went through.
    if (!_retomadasRecusadas.contains(conversaId)) return std::nullopt;
    return _retomadasRecusadas.value(conversaId);
}

// Stores the translated reason and returns false, so a caller can refuse in a single co_return.
// The flag marks refusals that come from the moment, such as a busy conversation, and not from a
// lasting obstacle.
bool MissoesDoTurno::_recusarRetomada(const QString& conversaId, const QString& motivo, bool transitoria) {
    _retomadasRecusadas.insert(conversaId, {idioma::t(motivo), transitoria});
    Q_EMIT mudou();
    return false;
}

// Changes only the record in memory; the caller must save the message. A second call does nothing,
// because the record is no longer available for resumption.
void MissoesDoTurno::frearRetomadaRepetida(ExecucaoDaTarefa& execucao) {
    if (!execucao.retomadaDisponivel()) return;
    if (!retomada_duravel::motivoParaFrearRetomada(execucao)) return;
    execucao.definir("retomada_disponivel", false);
    const QString freio = idioma::t(kFreio);
    QStringList pendencias = execucao.pendencias();
    // The same record may already carry this text, which must not be listed twice.
    if (!pendencias.contains(freio)) pendencias << freio;
    execucao.definirPendencias(pendencias);
    execucao.definir("atualizada_em", relogio::agoraMs());
}

void MissoesDoTurno::soltarAreaDaRetomada(const QString& mensagemId) {
    const Store& s = servicos::store();
    // The root stays empty while the preferences are not loaded. The release runs on its own, so a
    // failure in it does not stop the resumption or the cancellation that asked for it.
    const QString raiz = s.preferenciasCarregadas() ? s.raizWorktrees() : QString();
    assincrono::soltar(IsolamentoGit::soltarDaRetomada(raiz, mensagemId), QStringLiteral("[area-isolada] "));
}

// Hands an interrupted execution over to a new turn: checks that it can be resumed, marks the old
// record as transferred and saves it, schedules a copy and starts the turn. If the turn does not
// start, the old record is put back. Returns true only when a turn began; otherwise
// recusaDaRetomada tells why.
QCoro::Task<bool> MissoesDoTurno::retomarTarefa(QString conversaId, QString mensagemId,
                                                bool aguardarConclusao, std::optional<qint64> cicloEsperado,
                                                std::optional<QString> missaoEsperadaId) {
    const QString id = conversaId.trimmed();
    const QString alvo = mensagemId.trimmed();
    _retomadasRecusadas.remove(id);
    // Called again after waits, since the mission can end or move to another cycle meanwhile. A
    // concluded mission always refuses; without both an expected cycle and an expected mission, as
    // in a call that names only the message, nothing else is compared.
    const auto missaoConfere = [&] {
        const auto m = servicos::missoesLongas().daConversa(id);
        if (m && m->estado == EstadoMissaoLonga::concluida) return false;
        if (!missaoEsperadaId || !cicloEsperado) return true;
        return _missaoAutomaticaAindaEAMesma(id, alvo, *cicloEsperado, *missaoEsperadaId);
    };
    if (!missaoConfere()) co_return _recusarRetomada(id, kSeguiu, true);
    if (_anfitriao.conversaOcupada(id)) co_return _recusarRetomada(id, kOcupada, true);

    auto lerConversa = servicos::db().getConversation(id);
    const std::optional<Conversation> conversa = co_await std::move(lerConversa);
    if (!missaoConfere()) co_return _recusarRetomada(id, kSeguiu, true);
    if (!conversa) co_return _recusarRetomada(id, kSemConversa);
    if (!_anfitriao.modoCodigoDe(conversa)) co_return _recusarRetomada(id, kSemCode);

    // A mission tied to another project or executor is paused before the refusal, so it does not
    // go on against the wrong destination.
    if (const auto m = servicos::missoesLongas().daConversa(id);
        m && !_vinculoDaMissaoContinuaIgual(*m, *conversa)) {
        auto pausa = servicos::missoesLongas().pausar(id, idioma::t(kVinculoMudou));
        co_await std::move(pausa);
        co_return _recusarRetomada(id, kVinculoMudou);
    }

    QList<Message> lista;
    // The open conversation is read from memory, another one from the database. Only the second
    // path waits, but the mission is checked again after both.
    if (ehAberta(_anfitriao.conversaAberta(), id)) {
        lista = _anfitriao.mensagensAbertas();
    } else {
        auto ler = servicos::db().listMessages(id);
        lista = co_await std::move(ler);
    }
    if (!missaoConfere()) co_return _recusarRetomada(id, kSeguiu, true);

    qsizetype pos = -1;
    for (qsizetype i = 0; i < lista.size(); ++i)
        if (lista[i].id == alvo) {
            pos = i;
            break;
        }
    // Covers a blank id, a message that is not in the list and a message without an execution
    // record.
    if (pos < 0 || alvo.isEmpty() || !lista[pos].execucao) co_return _recusarRetomada(id, kSemPonto);
    Message mensagem = lista[pos];
    // A reference into the local copy of the message: each change to the record is saved together
    // with the message.
    ExecucaoDaTarefa& registro = *mensagem.execucao;
    if (!registro.retomadaDisponivel() || registro.terminou()) {
        // A transferred record was already handed to another turn, so the refusal is a passing
        // one; a finished or cancelled record cannot be resumed again.
        if (registro.etapa() == u"transferida") co_return _recusarRetomada(id, kSeguiu, true);
        co_return _recusarRetomada(id, kUsado);
    }

    // The user message to run again: up the parent chain, else the last one before the answer.
    std::optional<Message> origem;
    const QString pai = mensagem.parentId.value_or(QString());
    if (!pai.isEmpty()) {
        // Starting with the message itself, the set stops the climb if the parent links form a
        // loop.
        QSet<QString> vistos{mensagem.id};
        QString atual = pai;
        // For an answer whose parent is another answer, whose parent is a user message, the climb
        // takes two steps and picks the user message. A queued user message is passed over. A
        // missing parent ends the search without trying the order of the list.
        while (!atual.isEmpty() && !vistos.contains(atual)) {
            vistos.insert(atual);
            const auto achada = std::find_if(lista.cbegin(), lista.cend(), [&](const Message& m) { return m.id == atual; });
            if (achada == lista.cend()) break;
            if (achada->role == u"user" && !achada->naFila()) {
                origem = *achada;
                break;
            }
            atual = achada->parentId.value_or(QString());
        }
    } else {
        // Without a parent link, the position in the list decides: the nearest earlier user
        // message that is not queued.
        for (qsizetype i = pos - 1; i >= 0; --i)
            if (lista[i].role == u"user" && !lista[i].naFila()) {
                origem = lista[i];
                break;
            }
    }
    if (!origem) co_return _recusarRetomada(id, kSemPonto);

    // The brake acts before anything is handed over. A braked record is saved and shown with its
    // new pending note, its isolated area is released and no turn starts.
    frearRetomadaRepetida(registro);
    if (!registro.podeRetomar()) {
        auto gravar = servicos::db().upsertMessage(mensagem);
        co_await std::move(gravar);
        soltarAreaDaRetomada(mensagem.id);
        _anfitriao.substituirMensagemAberta(mensagem);
        Q_EMIT mudou();
        co_return _recusarRetomada(id, kFreio);
    }

    const std::optional<ProviderProfile> perfil = _anfitriao.provedorDaConversa(conversa);
    if (!perfil) co_return _recusarRetomada(id, kSemMotor);
    // The conversation's own model comes first; the profile's is used only when that one is blank.
    const QString modelo = (conversa->model.trimmed().isEmpty() ? perfil->model : conversa->model).trimmed();
    if (modelo.isEmpty()) co_return _recusarRetomada(id, kSemModelo);
    if (!missaoConfere()) co_return _recusarRetomada(id, kSeguiu, true);
    // The conversation was free on entry, but the reads above may have waited long enough for
    // another turn to start.
    if (_anfitriao.conversaOcupada(id)) co_return _recusarRetomada(id, kOcupada, true);

    // What undoing the hand-over puts back.
    const QString etapaAntes = registro.etapa();
    const QStringList pendenciasAntes = registro.pendencias();
    const qint64 atualizadaAntes = registro.atualizadaEm();
    const std::optional<QString> erroAntes = mensagem.error;
    const qint64 mensagemAntes = mensagem.updatedAt;

    const qint64 agora = relogio::agoraMs();
    // Made while the record still has its old stage and pending notes; after the lines below it
    // would start from a transferred one.
    const ExecucaoDaTarefa copia = retomada_duravel::copiarParaRetomada(registro, agora, mensagem.id);
    // From here on a second attempt on the same message finds it unavailable and transferred, and
    // is refused with kSeguiu, so one record does not feed two turns.
    registro.definir("etapa", "transferida");
    registro.definir("retomada_disponivel", false);
    registro.definirPendencias({idioma::t(kContinua)});
    registro.definir("atualizada_em", agora);
    mensagem.error.reset();
    mensagem.updatedAt = agora;
    {
        auto gravar = servicos::db().upsertMessage(mensagem);
        co_await std::move(gravar);
    }

    // Puts the old record back in the database and in the open conversation, dates included, and
    // makes it resumable again. The pending entry goes only if it is for this message. The refusal
    // is a passing one, so the same point can be tried later.
    const auto desfazer = [this, id](Message m, QString etapa, QStringList pendencias, qint64 atualizada,
                                     std::optional<QString> erro, qint64 quando,
                                     QString motivo) -> QCoro::Task<bool> {
        if (_retomadasPendentes.contains(id) && _retomadasPendentes.value(id).mensagemId == m.id)
            _retomadasPendentes.remove(id);
        m.execucao->definir("etapa", json::js(etapa));
        m.execucao->definirPendencias(pendencias);
        m.execucao->definir("atualizada_em", atualizada);
        m.execucao->definir("retomada_disponivel", true);
        m.error = erro;
        m.updatedAt = quando;
        auto gravar = servicos::db().upsertMessage(m);
        co_await std::move(gravar);
        _anfitriao.substituirMensagemAberta(m);
        co_return _recusarRetomada(id, motivo, true);
    };
    // Saving the transfer was a wait too, so both conditions are tested once more before the turn
    // starts.
    if (!missaoConfere())
        co_return co_await desfazer(mensagem, etapaAntes, pendenciasAntes, atualizadaAntes, erroAntes, mensagemAntes,
                                    kSeguiu);
    if (_anfitriao.conversaOcupada(id))
        co_return co_await desfazer(mensagem, etapaAntes, pendenciasAntes, atualizadaAntes, erroAntes, mensagemAntes,
                                    kOcupada);

    // Scheduled before responderDeNovo is called, because the new turn starts running inside that
    // call.
    agendarRetomada(id, {copia, mensagem.id});
    _anfitriao.limparParadaDe(id);
    _anfitriao.substituirMensagemAberta(mensagem);
    Q_EMIT mudou();
    const std::optional<Conversation> aberta = _anfitriao.conversaAberta();
    // Prefers the open conversation, which may have changed since the database was read at the
    // start.
    const Conversation atual = ehAberta(aberta, id) ? *aberta : *conversa;
    // A QCoro task runs up to its first suspension as soon as it is called, so the test below
    // already sees whether the turn began.
    auto turno = _anfitriao.responderDeNovo(atual, *origem);
    if (_anfitriao.conversaGerando(id)) {
        // The record went over to the new turn: what kept its area for it goes.
        soltarAreaDaRetomada(alvo);
        // The result is true either way; the flag only decides whether the caller also waits for
        // the turn to end.
        if (aguardarConclusao)
            co_await std::move(turno);
        else
            assincrono::soltar(std::move(turno), u"[missao] retomada em segundo plano falhou: "_s);
        co_return true;
    }
    // The turn did not take hold. Its task is awaited to the end first, so that undoing the
    // transfer does not run alongside it.
    co_await std::move(turno);
    co_return co_await desfazer(mensagem, etapaAntes, pendenciasAntes, atualizadaAntes, erroAntes, mensagemAntes,
                                kOcupada);
}

QCoro::Task<bool> MissoesDoTurno::cancelarRetomada(QString conversaId, QString mensagemId) {
    const QString id = conversaId.trimmed();
    const QString alvo = mensagemId.trimmed();
    QList<Message> lista;
    if (ehAberta(_anfitriao.conversaAberta(), id))
        lista = _anfitriao.mensagensAbertas();
    else {
        auto ler = servicos::db().listMessages(id);
        lista = co_await std::move(ler);
    }
    std::optional<Message> achada;
    for (const Message& m : std::as_const(lista))
        if (m.id == alvo) achada = m;
    // Nothing is changed when the id is blank, the message is missing or its record can no longer
    // be resumed, so cancelling twice returns false the second time.
    if (alvo.isEmpty() || !achada || !achada->execucao || !achada->execucao->retomadaDisponivel()) co_return false;

    const qint64 agora = relogio::agoraMs();
    const QString motivo = idioma::t(kRetomadaCancelada);
    // Both the record and its message are marked: the record so that retomarTarefa refuses it, the
    // message so that it shows the cancelled state and its reason.
    achada->execucao->definir("etapa", "cancelada");
    achada->execucao->definir("retomada_disponivel", false);
    achada->execucao->definirPendencias({motivo});
    achada->execucao->definir("atualizada_em", agora);
    achada->status = QString::fromLatin1(models::statusCancelada);
    achada->error = motivo;
    achada->updatedAt = agora;
    const Message mensagem = *achada;
    auto gravar = servicos::db().upsertMessage(mensagem);
    co_await std::move(gravar);
    // Released only after the cancellation is saved; if saving throws, the area and the pending
    // resumption are left as they were.
    soltarAreaDaRetomada(alvo);
    // A resumption waiting for another answer of the conversation stays.
    desistirDaRetomada(id, alvo);
    _anfitriao.substituirMensagemAberta(mensagem);
    Q_EMIT mudou();
    co_return true;
}

QCoro::Task<> MissoesDoTurno::_encerrarEtapaViva(QString conversaId, QString mensagemId) {
    QList<Message> lista;
    if (ehAberta(_anfitriao.conversaAberta(), conversaId))
        lista = _anfitriao.mensagensAbertas();
    else {
        auto ler = servicos::db().listMessages(conversaId);
        lista = co_await std::move(ler);
    }
    // Each message is copied, so the edits stay out of the list until the saved copy replaces the
    // open one.
    for (Message m : std::as_const(lista)) {
        // A stage still marked as running is closed only if the conversation is not busy;
        // otherwise a live turn may own it.
        if (m.id != mensagemId || !m.execucao || !m.execucao->emAndamento() ||
            _anfitriao.conversaOcupada(conversaId))
            continue;
        m.execucao->definir("etapa", "interrompida");
        m.execucao->definir("atualizada_em", relogio::agoraMs());
        auto gravar = servicos::db().upsertMessage(m);
        co_await std::move(gravar);
        _anfitriao.substituirMensagemAberta(m);
        Q_EMIT mudou();
        co_return;
    }
}

QCoro::Task<> MissoesDoTurno::vigiarEsperaDeProcesso(QString conversaId, QString missaoId) {
    // One watch per conversation: a second call returns at once while the first is still running.
    if (_esperasVigiadas.contains(conversaId)) co_return;
    _esperasVigiadas.insert(conversaId);
    std::exception_ptr falha;
    try {
        while (!_anfitriao.encerrando()) {
            const bool esperou = co_await _esperarNaMissao(kPassoDaVigiaMs);
            if (!esperou) break;
            const auto m = servicos::missoesLongas().daConversa(conversaId);
            // The watch ends without touching anything when the mission is gone, was replaced by
            // another or no longer waits for a task.
            if (!m || m->id != missaoId || m->estado != EstadoMissaoLonga::aguardandoTarefa) break;
            const qint64 agora = relogio::agoraMs();
            QStringList silenciosas;
            QStringList sumidas;
            for (const TarefaDaMissao& t : m->tarefas) {
                if (t.terminouEm) continue;
                const std::optional<Tarefa> tarefa = servicos::tarefas().porId(t.id);
                // A task the mission still counts as open but the task list no longer knows would
                // keep the mission waiting forever.
                if (!tarefa) {
                    sumidas << t.id;
                    continue;
                }
                // Only running processes can be too silent; a paused one is left alone.
                if (tarefa->estado != models::EstadoTarefa::rodando) continue;
                // Without any output the silence counts from the start: a process begun at 0
                // passes at 179,999 ms and is caught at 180,000 ms.
                if (agora - tarefa->ultimaSaida.value_or(tarefa->inicio) >= kSilencioMaximoMs) silenciosas << t.id;
            }
            if (silenciosas.isEmpty() && sumidas.isEmpty()) continue;
            const QString motivo = idioma::t(kSilencioso);
            // The ids are gathered in lists of their own, so the loops that wait do not walk the
            // mission's tasks while these are being closed.
            QStringList ids = sumidas;
            for (const QString& s : std::as_const(silenciosas))
                if (!ids.contains(s)) ids << s;
            for (const QString& t : std::as_const(ids)) {
                // The order is to close the tasks, pause the mission and only then stop the
                // processes, so a process ends when the mission no longer waits for it.
                auto concluir = servicos::missoesLongas().concluirTarefa(relogio::agoraMs(), conversaId,
                                                                         motivo, false, t);
                co_await std::move(concluir);
            }
            {
                auto pausa = servicos::missoesLongas().pausar(conversaId, motivo);
                co_await std::move(pausa);
            }
            // Only the silent ones are stopped, as the missing ones have no known process. A
            // failure to stop one is swallowed so the next is still tried.
            for (const QString& t : std::as_const(silenciosas)) {
                try {
                    auto parar = servicos::tarefas().parar(t);
                    co_await std::move(parar);
                } catch (...) {
                }
            }
            break;
        }
    } catch (...) {
        falha = std::current_exception();
    }
    // Reached on error too, since the exception is held until here. Otherwise the conversation
    // would stay marked and could not be watched again.
    _esperasVigiadas.remove(conversaId);
    if (falha) std::rethrow_exception(falha);
}

// Picks the commands to stop but does not stop them; that is left to the caller. With
// incluirMissao it also closes the mission's open tasks as unsuccessful.
QCoro::Task<QStringList> MissoesDoTurno::_soltarProcessosEsquecidos(QString conversaId, QString escopo,
                                                                    bool incluirMissao) {
    QStringList daMissao;
    if (incluirMissao)
        if (const auto m = servicos::missoesLongas().daConversa(conversaId))
            for (const TarefaDaMissao& t : m->tarefas) {
                if (t.terminouEm) continue;
                daMissao << t.id;
                auto concluir = servicos::missoesLongas().concluirTarefa(
                    relogio::agoraMs(), conversaId, idioma::t(kAindaRodava), false, t.id);
                co_await std::move(concluir);
            }
    QStringList r;
    for (const Tarefa& t : servicos::tarefas().daConversa(conversaId)) {
        if (t.tipo != models::TipoTarefa::comando) continue;
        // A paused command counts as alive, since its process still exists.
        const bool viva = t.estado == models::EstadoTarefa::rodando || t.estado == models::EstadoTarefa::pausada;
        // A live command must belong to the given scope, while one of the mission's tasks closed
        // above is taken whatever its scope or state.
        if ((viva && t.escopo == escopo) || daMissao.contains(t.id)) r << t.id;
    }
    co_return r;
}

QCoro::Task<QStringList> MissoesDoTurno::soltarProcessosDoTurno(QString conversaId, QString escopo) {
    // Not even a completed answer closes the mission's own tasks: the mission waits for them to end, and
    // closing them here would stop the very build or deploy it was told to wait for.
    QSet<QString> daMissao;
    // Collected before the wait below, so a task the mission was waiting for at this point is
    // spared even if the mission changes meanwhile.
    if (const auto m = servicos::missoesLongas().daConversa(conversaId))
        for (const TarefaDaMissao& t : m->tarefas)
            if (!t.terminouEm) daMissao.insert(t.id);
    QStringList esquecidos;
    {
        // Passing false leaves the mission's tasks open. Their commands can still come back when
        // they share the scope, which is why the loop below skips them.
        auto soltar = _soltarProcessosEsquecidos(conversaId, escopo, false);
        esquecidos = co_await std::move(soltar);
    }
    QStringList parados;
    for (const QString& id : std::as_const(esquecidos)) {
        if (daMissao.contains(id)) continue;
        try {
            auto parar = servicos::tarefas().parar(id);
            co_await std::move(parar);
            // Reached only when parar did not throw, so the result lists the processes whose stop
            // went through and leaves out the failed ones.
            parados << id;
        } catch (...) {
        }
    }
    co_return parados;
}
