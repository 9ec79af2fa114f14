// The failure path of a turn (something threw outside the turn's own handlers) and
// the cleanup that closes every turn that claimed its session, also when its session was
// replaced.

#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/app_state/turno/turno.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/checkpoints/checkpoints_comandos.h"
#include "core/diagnostico/log_local.h"
#include "core/registros/ids.h"
#include "core/texto/redator.h"
#include "data/db.h"

#include <QCoro/QCoroFuture>

namespace {

// What a failure leaves in the conversation and the log: no secret, address, phone number
// or home folder of the error's text (a provider's or a folder's) goes into either.
QString sanitizado(std::exception_ptr erro) {
    // One redacted text serves the answer's error, the queue stop and the log record, so the
    // caller builds it once before its first step.
    return RedatorDeSegredos::sanitizarDiagnostico(depuracao::textoDoErro(erro));
}

} // namespace

// Closes a failed turn in separate steps: answer, mission, conversation, queue, log. A save runs
// only while its flag in the turn is false and sets it once the write has returned, so what the
// turn had already stored is not written again. Each save catches its own exception, because one
// that escaped would skip the later steps and leave the queue running.
QCoro::Task<> MotorDoTurno::_falharTurno(std::shared_ptr<Turno> t, std::exception_ptr erro) {
    const QString texto = sanitizado(erro);
    // A conversation deleted meanwhile gets no failure written into it again; one whose
    // owner changed still gets its answer's final state.
    if (!_sessaoAindaEhDoTurno(*t)) {
        // The failed status has to be set before the call: the helper copies the placeholder and
        // turns only a streaming status into a cancelled one, so a failure set here survives.
        if (t->placeholder && !t->mensagemSalva) {
            t->placeholder->status = QString::fromLatin1(models::statusFalhou);
            t->placeholder->error = QStringLiteral("falha_finalizacao: ") + texto;
            co_await _encerrarRespostaSemSessao(t);
        }
        // With both flags true, the answer and conversation blocks below are skipped and a deleted
        // row is not brought back. The mission flag is left as it was, so that step can still run.
        t->mensagemSalva = t->conversaSalva = true;
    }
    if (t->placeholder && !t->mensagemSalva) {
        // A reference, not a copy: the mission step below reads the same placeholder and must see
        // it as failed.
        Message& m = *t->placeholder;
        m.status = QString::fromLatin1(models::statusFalhou);
        m.error = QStringLiteral("falha_finalizacao: ") + texto;
        m.updatedAt = app_state::nowMs();
        try {
            co_await _sessoesDoTurno().persistirMensagemAgora(t->sessao, m);
            t->mensagemSalva = true;
        } catch (...) {
            depuracao::escrever(QStringLiteral("[geracao] não foi possível persistir a falha final: ") +
                                depuracao::textoDoErro(std::current_exception()));
        }
        // Outside the try on purpose: the live answer shows the failure even when the database
        // refused it.
        if (t->sessao) t->sessao->respostaViva = m;
    } else if (!t->placeholder && !t->mensagemSalva) {
        // Without a placeholder the turn failed before it had an answer to mark, so a new failed
        // message is created to carry the error.
        try {
            co_await _failLast(t->conversa, QStringLiteral("falha_preparacao: ") + texto);
        } catch (...) {
            depuracao::escrever(
                QStringLiteral("[geracao] não foi possível persistir a falha de preparação: ") +
                depuracao::textoDoErro(std::current_exception()));
        }
    }
    // With an answer, the mission records the failure together with its cost and message; without
    // one there is nothing to attach, so it is only paused.
    if (!t->missaoSalva && t->temMissao) {
        const QString nota = QStringLiteral("A finalização local não foi persistida por completo.");
        try {
            if (t->placeholder)
                co_await servicos::missoesLongas().registrarFalhaDeFinalizacao(
                    app_state::nowMs(), t->conversa.id, t->sessao->custoCentavos, *t->placeholder, nota);
            else
                co_await servicos::missoesLongas().pausar(t->conversa.id, nota);
            t->missaoSalva = true;
        } catch (...) {
            const QString tag =
                t->placeholder ? QStringLiteral("[geracao] não foi possível pausar a missão: ")
                               : QStringLiteral("[geracao] não foi possível pausar a missão sem mensagem: ");
            depuracao::escrever(tag + depuracao::textoDoErro(std::current_exception()));
        }
    }
    if (!t->conversaSalva) {
        try {
            // The new date goes on a copy; the turn's own conversation keeps its values.
            Conversation c = t->conversa;
            c.updatedAt = app_state::nowMs();
            co_await app_state::gravarConversaDoTurno(c);
            t->conversaSalva = true;
        } catch (...) {
            depuracao::escrever(QStringLiteral("[geracao] não foi possível persistir a conversa: ") +
                                depuracao::textoDoErro(std::current_exception()));
        }
    }
    // Reached whatever the saves above did, and also when the session was lost.
    _anfitriao.envio().pararFilaPorFalha(t->conversa.id, texto, t->geracaoDaFila);

    Json dados = Json::object();
    dados["conversa_id"] = json::js(t->conversa.id);
    dados["mensagem_id"] = json::js(t->placeholder ? t->placeholder->id : QString());
    // The flags tell which saves held. If the answer's write threw and the conversation's worked,
    // the record has mensagem_persistida false and conversa_persistida true.
    dados["mensagem_persistida"] = t->mensagemSalva;
    dados["missao_persistida"] = t->missaoSalva;
    dados["conversa_persistida"] = t->conversaSalva;
    dados["erro"] = json::js(texto);
    dados["stack"] = "";
    co_await servicos::log().registrar(QStringLiteral("geracao_finalizacao_falhou"), QStringLiteral("erro"),
                                       dados);
}

// Runs the failure and then the cleanup, in that order, on a turn given just a conversation and
// its session. No placeholder is set, so it exercises the preparation-failure path.
QCoro::Task<> MotorDoTurno::falharTurnoParaTeste(Conversation c, std::exception_ptr erro) {
    auto t = std::make_shared<Turno>(std::move(c));
    t->sessao = _sessoesDoTurno().sessaoDe(t->conversa.id);
    co_await _falharTurno(t, erro);
    co_await _limparTurno(t);
}

QCoro::Task<> MotorDoTurno::_limparTurno(std::shared_ptr<Turno> t) {
    // The scope is keyed by the answer's id, the same id it was opened with during preparation.
    if (t->placeholder) servicos::checkpointsComandos().encerrarEscopo(t->placeholder->id);
    // A local shared owner keeps the session alive across the suspension below.
    auto sessao = t->sessao;
    // A session's isolated area lasts one turn.
    if (t->areaIsolada && sessao->areaIsolada == t->areaIsolada) sessao->areaIsolada.reset();
    // Skipped when neither flag is set, for instance after a turn sent back to wait for a mission
    // slot has cleared gerando; observers are then not notified twice.
    if (sessao->gerando || sessao->finalizando) {
        _sessoesDoTurno().encerrarEstadoVisual(sessao);
        sessao->finalizando = false;
        Q_EMIT mudou();
    }
    // The member is emptied before the await, so code running during the suspension finds null and
    // cannot cancel the same subscription again; the local holds it until the cancel ends.
    if (auto assinatura = std::exchange(sessao->assinatura, nullptr))
        co_await falha_de_sync::cancelarEmSilencio(assinatura.get());
    sessao->fimDaResposta.reset();
    // A conversation done with keeps no session: its next turn makes a new one.
    assincrono::soltar(_sessoesDoTurno().soltarSeDispensavel(sessao), QStringLiteral("[sessao] "));
    _anfitriao.envio().turnoEncerrado(t->conversa.id);
    _anfitriao.envio().agendarFila();
}

// Gives a final state to an answer whose session is no longer the turn's. It works on a copy and
// swallows its own errors, since _falharTurno awaits it outside any try.
QCoro::Task<> MotorDoTurno::_encerrarRespostaSemSessao(std::shared_ptr<Turno> t) {
    if (!t->placeholder || !t->sessao) co_return;
    Message m = *t->placeholder;
    // An answer still streaming would stay unfinished in the database; a status that is already
    // final is kept.
    if (m.status == QLatin1String(models::statusStreaming))
        m.status = QString::fromLatin1(models::statusCancelada);
    try {
        // A deleted conversation stays deleted: only an existing row is brought to its end.
        bool existe = false;
        for (const Message& x : co_await servicos::db().listMessages(t->conversa.id))
            existe = existe || x.id == m.id;
        if (!existe) co_return;
        m.updatedAt = app_state::nowMs();
        co_await _sessoesDoTurno().persistirMensagemAgora(t->sessao, m);
    } catch (...) {
        depuracao::escrever(QStringLiteral("[geracao] resposta sem sessao nao foi encerrada: ") +
                            depuracao::textoDoErro(std::current_exception()));
    }
}

// Stores a new assistant message with empty text and the error. It catches nothing: a database
// failure goes to the caller, which logs it and continues.
QCoro::Task<> MotorDoTurno::_failLast(Conversation conversa, QString erro) {
    // After the whole history, like the prompt it answers (a synced message may be dated ahead).
    const QList<Message> guardadas = co_await servicos::db().listMessages(conversa.id);
    const qint64 agora = app_state::nowMs();
    // The creation instant is derived from the stored history, while the update instant is the
    // present, so the two may differ.
    Message m(app_state::newId(), conversa.id, QStringLiteral("assistant"), {ContentPart::text(QString())},
              FilaDeEnvio::instanteDepoisDe(guardadas), agora);
    m.status = QString::fromLatin1(models::statusFalhou);
    m.error = erro;
    m.syncState = QStringLiteral("local");
    co_await servicos::db().upsertMessage(m);
    // Only the open conversation has a list in memory to extend. Appending at the end agrees with
    // the creation instant chosen above.
    if (_anfitriao.conversaAberta().ehAberta(conversa.id))
        _anfitriao.conversaAberta().mudarMensagens([&](QList<Message>& lista) { lista.append(m); });
    Q_EMIT mudou();
}
