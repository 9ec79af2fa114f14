/*
 * Starts a conversation's next turn from the execution record of an interrupted answer, or marks
 * that record as cancelled. `retomarTarefa` takes the messages from the open conversation or the
 * database, finds the answer and the prompt behind it, schedules the record with the motor and
 * then calls `generate`. Its refusals go through one lambda that leaves the reason with the motor.
 * `cancelarRetomada` first drops a scheduled resumption, then saves the changed record and updates
 * the open conversation. Reads may suspend, so what was checked before them is checked again or
 * read again afterwards.
 */
#include "core/app_state/retomada_da_tarefa.h"

#include "core/app_state/app_state.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/registros/leitura_da_execucao.h"
#include "core/texto/texto_traduzivel.h"
#include "data/db.h"

namespace retomada_da_tarefa {

namespace {

const QString kSemPontoSeguro =
    TEXTO_TRADUZIVEL(QStringLiteral("Não há um checkpoint seguro disponível para retomar."));
const QString kRetomadaCancelada = TEXTO_TRADUZIVEL(QStringLiteral("Retomada cancelada pela pessoa."));
const QString kConversaOcupada = TEXTO_TRADUZIVEL(
    QStringLiteral("A conversa ainda está trabalhando. Espere o turno atual terminar para retomar."));

// A mission the person paused (or that waits for a continuation or hit its limit) resumes
// from its last answer even when that answer was cut short by the pause itself.
bool missaoEsperaRetomadaDe(const QString& conversaId, const QString& mensagemId) {
    // The mission must have ended at this very message; an older answer of the same conversation
    // gets no exception from it.
    const auto m = MissoesLongas::instance().daConversa(conversaId);
    if (!m || m->ultimaMensagemId != mensagemId) return false;
    return m->estado == EstadoMissaoLonga::pausada || m->estado == EstadoMissaoLonga::aguardandoContinuacao ||
           m->estado == EstadoMissaoLonga::limiteAtingido;
}

} // namespace

QCoro::Task<bool> retomarTarefa(AppState& estado, QString conversaId, QString mensagemId,
                                bool aguardarConclusao) {
    const QString id = conversaId.trimmed();
    const QString alvo = mensagemId.trimmed();
    // Returns false so that a refusal is one `co_return`. A blank id has no conversation to keep
    // the reason under, so only the notification goes out.
    auto recusar = [&estado, id](const QString& motivo, bool transitoria) {
        if (!id.isEmpty()) estado.motor().recusarRetomada(id, {motivo, transitoria});
        estado.notificar();
        return false;
    };
    if (id.isEmpty() || alvo.isEmpty()) co_return recusar(kSemPontoSeguro, false);
    if (estado.motor().conversaOcupada(id)) co_return recusar(kConversaOcupada, true);

    std::optional<Conversation> conversa;
    QList<Message> lista;
    if (estado.conversaAberta().ehAberta(id)) {
        conversa = estado.conversaAberta().atual();
        lista = estado.conversaAberta().mensagens();
    } else {
        auto lerConversa = Db::instance().getConversation(id);
        conversa = co_await std::move(lerConversa);
        auto lerMensagens = Db::instance().listMessages(id);
        lista = co_await std::move(lerMensagens);
    }
    if (!conversa) co_return recusar(kSemPontoSeguro, false);

    qsizetype pos = -1;
    for (qsizetype i = 0; i < lista.size(); ++i)
        if (lista[i].id == alvo && lista[i].role == u"assistant" && lista[i].execucao) {
            pos = i;
            break;
        }
    if (pos < 0) co_return recusar(kSemPontoSeguro, false);
    const ExecucaoDaTarefa execucao = *lista[pos].execucao;
    const bool concluida = leitura_da_execucao::etapaEfetiva(execucao) == u"concluida";
    // A finished record is refused even if the mission still waits at that answer; otherwise
    // either the record or the mission is enough.
    if (concluida || !(leitura_da_execucao::podeRetomar(execucao) || missaoEsperaRetomadaDe(id, alvo)))
        co_return recusar(kSemPontoSeguro, false);

    // The prompt that answer replied to starts the resumed turn (else the last one before it).
    const QString pai = lista[pos].parentId.value_or(QString());
    std::optional<Message> origem;
    // Walks back from the answer. The nearest prompt that is not queued is kept as fallback and
    // replaced if the real parent turns up. With u1, a1, u2, a2 and a2 answering u1, the loop
    // first holds u2 and ends with u1.
    for (qsizetype i = pos - 1; i >= 0; --i) {
        const Message& m = lista[i];
        if (m.role != u"user" || m.naFila()) continue;
        if (!origem) origem = m;
        if (m.id == pai) {
            origem = m;
            break;
        }
    }
    if (!origem) co_return recusar(kSemPontoSeguro, false);
    // Another turn may have started while the conversation was read.
    if (estado.motor().conversaOcupada(id)) co_return recusar(kConversaOcupada, true);

    // Must come before `generate`, since the turn started there is the one meant to take this
    // record.
    estado.motor().agendarRetomada(id, {execucao, alvo});
    // The open conversation may have changed during the reads, so its present state wins over the
    // copy read earlier.
    const Conversation atual =
        estado.conversaAberta().ehAberta(id) ? *estado.conversaAberta().atual() : *conversa;
    auto turno = estado.motor().generate(atual, std::nullopt, *origem);
    // When waited for, an error of the turn reaches the caller. When released, true only says that
    // the turn was started.
    if (aguardarConclusao)
        co_await std::move(turno);
    else
        assincrono::soltar(std::move(turno), QStringLiteral("[retomada] turno falhou: "));
    co_return true;
}

QCoro::Task<> cancelarRetomada(AppState& estado, QString conversaId, QString mensagemId) {
    const QString id = conversaId.trimmed();
    const QString alvo = mensagemId.trimmed();
    if (id.isEmpty() || alvo.isEmpty()) co_return;
    // Done before the lookup, so a scheduled resumption is dropped even if the message is not
    // found or its record offers nothing.
    estado.motor().desistirDaRetomada(id, alvo);
    QList<Message> lista;
    if (estado.conversaAberta().ehAberta(id))
        lista = estado.conversaAberta().mensagens();
    else {
        auto ler = Db::instance().listMessages(id);
        lista = co_await std::move(ler);
    }
    std::optional<Message> achada;
    for (const Message& m : std::as_const(lista))
        if (m.id == alvo && m.execucao) achada = m;
    if (!achada || !leitura_da_execucao::podeRetomar(*achada->execucao)) co_return;

    const qint64 agora = relogio::agoraMs();
    // The record is edited as JSON and parsed back, which carries the fields not named here over
    // from `toJson`.
    Json registro = achada->execucao->toJson();
    registro["etapa"] = "cancelada";
    registro["retomada_disponivel"] = false;
    registro["ponto_seguro"] = "";
    registro["pendencias"] = Json::array({json::js(kRetomadaCancelada)});
    registro["atualizada_em"] = agora;
    achada->execucao = ExecucaoDaTarefa::fromJson(json::texto(registro));
    achada->updatedAt = agora;
    const Message mensagem = *achada;
    // Saved first: if the write throws, the open conversation keeps the old message and agrees
    // with the database.
    auto gravar = Db::instance().upsertMessage(mensagem);
    co_await std::move(gravar);
    estado.conversaAberta().substituirMensagem(mensagem);
    estado.notificar();
}

} // namespace retomada_da_tarefa
