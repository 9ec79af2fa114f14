// Running a claimed shared item on the executor device: the turn in the mode the item asks
// for (a prompt, a plan request, or an approved plan turned into the prompt to run), the wait
// for the turn and any mission it started, and the sealed result that finishes the item.

#include "core/fila_prompts/fila_compartilhada.h"

#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/fila_prompts/anfitriao_das_filas.h"
#include "core/permissoes/executor_channel.h"
#include "core/registros/plano_do_turno.h"
#include "core/tarefas/missao_longa.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "data/store.h"

#include <QRegularExpression>

using FilasDePrompts::anfitriao;
using FilasDePrompts::estadoDasFilas;
using FilasDePrompts::vizinhos;

namespace {

// Runs one leased item to its end: it starts the turn, waits until the conversation and its
// mission are quiet, derives a final state from the new messages, and seals a result that finishes
// the item. Approved plans are first checked against the server's copy and rewritten as a prompt.
// A plan that is refused still finishes its item as failed, whereas an unexpected error only drops
// the local lease. The queue's leases and the shared measurements and heartbeat times are tied to
// the owner and generation noted at the start, which are compared again after waits.
constexpr qint64 kEsperaDoFimMs = 300;

QString textoDe(const Json& objeto, const char* chave) {
    const Json* v = json::campo(objeto, chave);
    return v && v->is_string() ? json::qs(*v) : QString();
}

QList<ContentPart> partesDoTipo(const Message& m, const QString& tipo) {
    QList<ContentPart> partes;
    for (const ContentPart& p : m.parts)
        if (p.type() == tipo) partes.append(p);
    return partes;
}

bool missaoEsperando(const QString& conversaId) {
    // A mission between two turns can leave the conversation idle, so these states count as still
    // running. No mission, or one in another state, does not hold the item back.
    const auto missao = vizinhos().missoesLongas().daConversa(conversaId);
    if (!missao) return false;
    switch (missao->estado) {
    case EstadoMissaoLonga::ativa:
    case EstadoMissaoLonga::aguardandoTarefa:
    case EstadoMissaoLonga::aguardandoRede:
    case EstadoMissaoLonga::aguardandoSsh:
        return true;
    default:
        return false;
    }
}

// The lease is dropped here only: the server keeps the item and decides what becomes of it.
void liberarLease(const std::shared_ptr<FilaRemota>& fila, const QString& itemId, qint64 geracao,
                  const QString& dono) {
    // A run that outlived an account change must not remove a lease or heartbeat that now belongs
    // to the new generation.
    if (estadoDasFilas().geracao != geracao || vizinhos().store().chaveDoDonoDasTarefas() != dono) return;
    // While the item is being finished its lease is still needed, so it stays.
    if (fila->finalizando(itemId)) return;
    fila->leases.remove(itemId);
    estadoDasFilas().ultimoPulso.remove(itemId);
}

// The approved plan's text as the prompt to run; none when no turn must run.
QCoro::Task<std::optional<Message>> materializar(Conversation conversa, Message mensagem) {
    const QString conversaId = conversa.id;
    const auto invalido = [] { return json::ErroDeFormato("plan_queue_invalid"); };
    const QList<ContentPart> filas = partesDoTipo(mensagem, QStringLiteral("plano_fila"));
    const QList<ContentPart> aprovados = partesDoTipo(mensagem, QStringLiteral("plano_aprovado"));
    // The message id doubles as the approval id, so the "plano_aprovado" part must repeat it. Two
    // references, or none, are refused instead of picking one.
    if (filas.size() != 1 || aprovados.size() != 1 ||
        aprovados.first().text().value_or(QString()) != mensagem.id)
        throw invalido();
    // The lease is checked before the server is asked and again after each wait below, because it
    // can be lost meanwhile and the plan must then not run here.
    if (!FilasDePrompts::leaseDoPlanoViva(conversaId, mensagem.id)) throw invalido();
    const auto referencia = json::tentarLer(filas.first().text().value_or(QString()));
    if (!referencia || !FilasDePrompts::planoDaFilaValido(*referencia, vizinhos().store().idAparelho()))
        throw invalido();
    const QString mensagemRemota = textoDe(*referencia, "message_id");
    const QString revisao = textoDe(*referencia, "revision");

    const QString dono = vizinhos().store().chaveDoDonoDasTarefas();
    const Json lido = co_await vizinhos().lerPlanoDoServidor(conversaId, mensagemRemota);
    const Json* membro = json::campo(lido, "plano");
    // The reply may hold the plan under "plano" or be the plan itself; both shapes are read the
    // same way from here on.
    const Json plano = membro && membro->is_object() ? *membro : lido;
    const QString texto = textoDe(plano, "texto");
    // Kept apart from `texto` because textoDe gives an empty string for a missing or non-string
    // field too, and such a reply must be refused.
    const Json* textoJson = json::campo(plano, "texto");
    // State, executor, approval and revision must all match the queued reference, and the hash of
    // the text must equal that revision. A plan changed after the approval, even by one character,
    // therefore stops here.
    const bool confere = vizinhos().store().chaveDoDonoDasTarefas() == dono &&
                         FilasDePrompts::leaseDoPlanoViva(conversaId, mensagem.id) &&
                         textoDe(plano, "estado") == u"aprovado" &&
                         textoDe(plano, "executor") == vizinhos().store().idAparelho() &&
                         textoDe(plano, "aprovacao_id") == mensagem.id && textoJson &&
                         textoJson->is_string() && textoDe(plano, "revision") == revisao &&
                         vizinhos().hashDoPlano(texto) == revisao;
    if (!confere) throw json::ErroDeFormato("plan_queue_conflict");

    const QList<Message> mensagens = co_await vizinhos().db().listMessages(conversaId);
    if (vizinhos().store().chaveDoDonoDasTarefas() != dono ||
        !FilasDePrompts::leaseDoPlanoViva(conversaId, mensagem.id))
        throw ConflitoNaFila(QStringLiteral("account_changed"));
    // An item can come back after its plan was already answered; returning nothing keeps the plan
    // from being run a second time.
    if (vizinhos().planoJaTemResposta(mensagens, mensagem)) co_return std::nullopt;

    // The queued content must be just the plan: other part types, a second text or a text that
    // differs from the server's are refused, so nothing unapproved travels along.
    const QList<ContentPart> textos = partesDoTipo(mensagem, QStringLiteral("text"));
    for (const ContentPart& p : mensagem.parts)
        if (p.type() != u"text" && p.type() != u"plano_aprovado" && p.type() != u"plano_fila")
            throw json::ErroDeFormato("plan_queue_content_changed");
    if (textos.size() != 1 || textos.first().text().value_or(QString()) != texto)
        throw json::ErroDeFormato("plan_queue_content_changed");
    // The instruction and the plan text become one text part. The plan parts are kept behind it,
    // so the message can still be recognised as this approval.
    QList<ContentPart> partes{
        ContentPart::text(idioma::t(QStringLiteral("Execute o plano aprovado abaixo:")) + u"\n\n" + texto)};
    for (const ContentPart& p : mensagem.parts)
        if (p.type() != u"text") partes.append(p);
    mensagem.parts = partes;
    // The rewritten message is saved before the turn starts. If the owner or the lease changed
    // during the save, no turn runs.
    co_await vizinhos().db().upsertMessage(mensagem);
    if (vizinhos().store().chaveDoDonoDasTarefas() != dono ||
        !FilasDePrompts::leaseDoPlanoViva(conversaId, mensagem.id))
        co_return std::nullopt;
    co_return mensagem;
}

} // namespace

namespace FilasDePrompts {

// Exactly three fields are accepted, so an extra one makes the reference invalid. The revision
// needs 64 lowercase hex digits: 63 digits or an uppercase "A" fail. An empty device id matches
// nothing, not even an empty executor.
bool planoDaFilaValido(const Json& plano, const QString& aparelhoId) {
    static const QRegularExpression idDaMensagem(QStringLiteral("^[A-Za-z0-9._:-]{1,160}$"));
    static const QRegularExpression revisao(QStringLiteral("^[a-f0-9]{64}$"));
    if (!plano.is_object() || plano.size() != 3) return false;
    const Json* m = json::campo(plano, "message_id");
    const Json* r = json::campo(plano, "revision");
    const Json* x = json::campo(plano, "executor");
    return m && m->is_string() && idDaMensagem.match(json::qs(*m)).hasMatch() && r && r->is_string() &&
           revisao.match(json::qs(*r)).hasMatch() && x && x->is_string() && !aparelhoId.isEmpty() &&
           json::qs(*x) == aparelhoId;
}

QCoro::Task<> executarItemCompartilhado(Conversation conversa, Message mensagem,
                                        std::shared_ptr<FilaRemota> fila) {
    const QString dono = vizinhos().store().chaveDoDonoDasTarefas();
    // Only the executor device holding the item's lease may run it; otherwise the call ends
    // quietly and changes nothing.
    if (!fila || fila->descartada || !fila->executor() || !fila->leases.contains(mensagem.id)) co_return;
    const qint64 geracao = estadoDasFilas().geracao;
    const QString conversaId = conversa.id;
    // The host is tested first, so the short circuit avoids asking for the store or the state once
    // it is gone.
    const auto mudou = [&] {
        return !temAnfitriao() || fila->descartada || vizinhos().store().chaveDoDonoDasTarefas() != dono ||
               estadoDasFilas().geracao != geracao;
    };

    QList<Message> antes;
    bool leituraFalhou = false;
    try {
        antes = co_await vizinhos().db().listMessages(conversaId);
    } catch (...) {
        leituraFalhou = true;
    }
    // Nothing has run yet, so the lease is given up and another queue pass is scheduled instead of
    // finishing the item as failed.
    if (leituraFalhou) {
        liberarLease(fila, mensagem.id, geracao, dono);
        anfitriao().agendarFila();
        co_return;
    }
    // The lease may have been lost while the messages were read.
    if (mudou() || !fila->leases.contains(mensagem.id)) co_return;

    // Ids present before the turn tell old answers from new ones: with a and b here and a, b and c
    // afterwards, only c belongs to this run.
    QSet<QString> idsNoInicio;
    for (const Message& m : std::as_const(antes))
        idsNoInicio.insert(m.id);
    const QString modo = FilasDePrompts::modoDaConversa(conversa);
    auto medida = std::make_shared<MedidaDoPromptDaFila>(idsNoInicio, mensagem.text().size(), dono, geracao,
                                                         mensagem.id, conversa.model, modo);
    estadoDasFilas().medidas.insert(conversaId, medida);
    // The start counts as a heartbeat, so the lease watcher measures from now and not from a
    // missing entry.
    estadoDasFilas().ultimoPulso.insert(mensagem.id, relogio::agoraMs());
    const auto largarMedida = [&] {
        // Removes the entry only while it is still this run's own; a later run of the same
        // conversation may have put its measurement there.
        if (temAnfitriao() && estadoDasFilas().medidas.value(conversaId) == medida)
            estadoDasFilas().medidas.remove(conversaId);
    };

    QString estadoFinal;
    Json resultado = Json::object();
    bool falhou = false;
    try {
        std::optional<Json> item;
        for (const Json& i : fila->itens())
            if (textoDe(i, "id") == mensagem.id) item = i;
        if (!item) throw json::ErroDeFormato("queue_item_missing");
        const QStringList requisitos = FilaRemota::requisitosDoItem(*item);
        // Message and item must agree. With neither asking for a plan the prompt runs directly,
        // with both the plan path is taken, and with only one of them the item is refused.
        const bool mensagemPede = !_requisitosDaMensagemNaFila(mensagem).isEmpty();
        if (!mensagemPede && requisitos.isEmpty()) {
            co_await vizinhos().gerar(conversa, mensagem);
        } else {
            std::optional<Message> aRodar;
            try {
                if (!mensagemPede || !requisitos.contains(QString::fromUtf16(kRequisitoPlanoDaFila)))
                    throw json::ErroDeFormato("plan_queue_requirement_missing");
                _conferirSuporteAoPlanoNaFila(*fila);
                const QList<ContentPart> planos = partesDoTipo(mensagem, QStringLiteral("plano"));
                if (!planos.isEmpty()) {
                    const auto plano = PlanoDoTurno::daMensagem(mensagem);
                    // A plan request runs as it is, but only with a single "plano" part in state
                    // "pedido" and no part of an approved plan mixed in.
                    if (planos.size() != 1 || !plano || plano->estado != u"pedido" ||
                        !partesDoTipo(mensagem, QStringLiteral("plano_aprovado")).isEmpty() ||
                        !partesDoTipo(mensagem, QStringLiteral("plano_fila")).isEmpty())
                        throw json::ErroDeFormato("plan_queue_invalid");
                    aRodar = mensagem;
                } else {
                    aRodar = co_await materializar(conversa, mensagem);
                }
            } catch (...) {
                // A plan that cannot run here runs no turn; the item finishes failed.
                aRodar.reset();
            }
            // When a refused plan starts no turn, no new assistant message appears, and the
            // outcome below normally becomes "failed".
            if (aRodar) co_await vizinhos().gerar(conversa, *aRodar);
        }

        // The end of the turn and of any mission it started.
        while (!mudou() && (missaoEsperando(conversaId) || vizinhos().conversaOcupada(conversaId))) {
            // The returned value is not needed: the loop condition looks at the mission, the
            // conversation and the account again after each wait.
            const bool mudouAntes = co_await anfitriao().aguardarMudancaDasFilas(kEsperaDoFimMs);
            Q_UNUSED(mudouAntes)
        }
        // After a change the item is neither finished nor released from here; only this run's
        // measurement is dropped.
        if (mudou()) {
            largarMedida();
            co_return;
        }
        const QList<Message> depois = co_await vizinhos().db().listMessages(conversaId);
        if (mudou()) {
            largarMedida();
            co_return;
        }
        std::optional<Message> resposta;
        // Later messages overwrite earlier ones, so the last new answer decides the outcome when a
        // mission produced several.
        for (const Message& m : depois)
            if (m.role == u"assistant" && !idsNoInicio.contains(m.id)) resposta = m;
        const auto missao = vizinhos().missoesLongas().daConversa(conversaId);
        // A mission counts only if it started with or after this prompt. For a prompt created at
        // 1000, an unfinished mission from 1200 gives "interrupted" even if the last answer
        // completed, while one from 900 is ignored.
        if (missao && missao->iniciadaEm >= mensagem.createdAt &&
            missao->estado != EstadoMissaoLonga::concluida)
            estadoFinal = QStringLiteral("interrupted");
        else if (resposta && resposta->status == QLatin1String(models::statusConcluida))
            estadoFinal = QStringLiteral("completed");
        else if (resposta && (resposta->status == QLatin1String(models::statusCancelada) ||
                              resposta->status == QLatin1String(models::statusBloqueada)))
            estadoFinal = QStringLiteral("interrupted");
        else
            estadoFinal = QStringLiteral("failed");

        int observadas = 0;
        // All new answers are measured, not just the last, so a run of several turns is counted as
        // a whole.
        for (const Message& m : depois)
            if (m.role == u"assistant" && !idsNoInicio.contains(m.id)) {
                medida->observar(m);
                estadoDasFilas().medidos.insert(m.id);
                ++observadas;
            }
        // Only completed runs leave a duration sample; the time of a failed or interrupted one
        // would distort later estimates.
        if (estadoFinal == u"completed" && observadas > 0) {
            AmostraDeDuracao amostra{medida->modelo, medida->modo, medida->caracteres, medida->ferramentas(),
                                     medida->decorridoMs()};
            try {
                co_await salvarAmostraDaFila(amostra);
            } catch (...) {
                // A lost sample changes nothing else.
            }
            if (mudou()) {
                largarMedida();
                co_return;
            }
        }
        // The sealed result carries only the error text, empty when the last answer has none or
        // there is no answer. The answer itself is not part of it.
        const QString erro = resposta && resposta->error && !resposta->error->isEmpty()
                                 ? vizinhos().erroParaTela(resposta->error)
                                 : QString();
        resultado = Json{{"domain", json::js(QString::fromUtf16(kDominioDoResultadoDaFila))},
                         {"conversation_id", json::js(textoDe(fila->retrato, "conversation_id"))},
                         {"item_id", json::js(mensagem.id)},
                         {"error", json::js(erro)}};
    } catch (...) {
        depuracao::escrever(QStringLiteral("[fila] o item compartilhado não rodou: ") +
                            depuracao::textoDoErro(std::current_exception()));
        falhou = true;
    }
    // Here the outcome is unknown, so the item is not reported as failed; just the local lease is
    // let go.
    if (falhou) {
        liberarLease(fila, mensagem.id, geracao, dono);
        largarMedida();
        co_return;
    }

    bool terminou = false;
    try {
        // The key is looked up only now, as the channel may have gone during a long turn. Without
        // it nothing is sent in clear: the exception leads to the release below.
        const QString chave = chaveDeTextoDaFila(conversaId);
        if (chave.isEmpty()) throw ErroDeEstado(QStringLiteral("queue_key_missing"));
        const Json selado = CanalExecutorCrypto::cifrar(resultado, chave).toJson();
        // A requested pause goes out before the item is finished, so the queue is already paused
        // when its place becomes free and the next prompt does not start. The empty base means the
        // pause, unlike an edit, is not tied to a revision.
        if (estadoDasFilas().pausarAoTerminar.contains(conversaId)) {
            const QString pausar = QStringLiteral("pause");
            const Json corpo = Json::object();
            const std::optional<qint64> base;
            co_await fila->operar(pausar, corpo, base);
            if (mudou()) {
                largarMedida();
                co_return;
            }
            // Forgotten only once the pause went through; if it fails, the request stays for a
            // later attempt.
            estadoDasFilas().pausarAoTerminar.remove(conversaId);
        }
        co_await fila->terminar(mensagem.id, estadoFinal, selado);
        terminou = true;
    } catch (...) {
        depuracao::escrever(QStringLiteral("[fila] o item compartilhado não terminou: ") +
                            depuracao::textoDoErro(std::current_exception()));
        terminou = false;
    }
    // The turn did run, but its end was not recorded. The lease is released, unless the item is
    // still being finished, and a new pass is scheduled.
    if (!terminou) {
        liberarLease(fila, mensagem.id, geracao, dono);
        largarMedida();
        if (temAnfitriao()) anfitriao().agendarFila();
        co_return;
    }
    // The item is finished by now whatever changed locally; the snapshot is applied only if the
    // same account and queue are still current.
    if (!mudou()) {
        co_await aplicarFilaCompartilhada(conversaId, fila);
        if (temAnfitriao()) anfitriao().agendarFila();
    }
    largarMedida();
}

} // namespace FilasDePrompts
