// Following the shared queues: the consult pass keeps the executor's leases beating,
// synchronises the queues and stops turns whose item was taken away or interrupted; applying
// a snapshot keeps one local user message per item and rebuilds the conversation's queue and
// pause state, so the drain and the screens see shared items like local ones.

#include "core/fila_prompts/fila_compartilhada.h"

#include "core/base/arquivo_atomico.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/json_fora.h"
#include "core/fila_prompts/anexos.h"
#include "core/fila_prompts/anfitriao_das_filas.h"
#include "core/fila_prompts/app_chaves.h"
#include "core/permissoes/executor_channel.h"
#include "core/registros/ids.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "data/store.h"
#include "plataforma/pastas.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

using FilasDePrompts::anfitriao;
using FilasDePrompts::estadoDasFilas;
using FilasDePrompts::vizinhos;

namespace {

// Age that a lease's last good heartbeat must reach before another one is sent: a pass 11.9 s
// after it skips the item, a pass 12 s after it beats again.
constexpr qint64 kPulsoMs = 12'000;
// Heartbeats may fail for this long before the turn is stopped, which leaves room for several
// tries 12 s apart.
constexpr qint64 kLeaseSemPulsoMs = 60'000;
constexpr qint64 kConsultaInativaMs = 60'000;
// Idle queues share each pass in small groups, so many of them cannot crowd out the active ones.
constexpr int kInativasPorPassagem = 2;

// A missing field and one that is not text both read as empty, so comparing the state or id of a
// malformed item just fails instead of throwing.
QString textoDe(const Json& objeto, const char* chave) {
    const Json* v = json::campo(objeto, chave);
    return v && v->is_string() ? json::qs(*v) : QString();
}

bool temParteDePlano(const QList<Json>& partes) {
    return std::any_of(partes.cbegin(), partes.cend(), [](const Json& p) {
        const QString tipo = textoDe(p, "type");
        return tipo == u"plano" || tipo == u"plano_aprovado" || tipo == u"plano_fila";
    });
}

// Separates the queues consulted on every pass from those that wait for their interval. The cheap
// tests come first because itens() builds a new list.
bool ativa(const QString& id, const FilaRemota& fila) {
    if (vizinhos().estaAberta(id)) return true;
    if (!fila.caixaDeSaida.isEmpty() || fila.temFinalizacoesPendentes() || !fila.leases.isEmpty())
        return true;
    if (estadoDasFilas().consultarLogo.contains(id)) return true;
    // An item in pending_sync needs no test: it comes from an add in the outbox, and a non-empty
    // outbox has already answered true.
    for (const Json& item : fila.itens()) {
        const QString estado = textoDe(item, "state");
        if (estado == u"queued" || estado == u"running") return true;
    }
    return false;
}

// Lower goes first: 0 for a queue with a lease or a finish still to report, 1 for another active
// one, 2 for an idle one.
int prioridade(const QString& id, const FilaRemota& fila) {
    if (!fila.leases.isEmpty() || fila.temFinalizacoesPendentes()) return 0;
    return ativa(id, fila) ? 1 : 2;
}

// Stops the turns of leased items whose last good heartbeat is more than 60 s old.
void pararLeasesVencidas(const QString& id, const FilaRemota& fila) {
    const EstadoFilasPrompts& ec = estadoDasFilas();
    const qint64 agora = relogio::agoraMs();
    for (const QString& itemId : fila.leases.keys()) {
        const auto pulso = ec.ultimoPulso.constFind(itemId);
        // A lease with no recorded heartbeat counts as expired too. At exactly 60 s the turn still
        // goes on.
        if (pulso == ec.ultimoPulso.cend() || agora - *pulso > kLeaseSemPulsoMs) {
            // The stop acts on the whole conversation, so one expired lease is enough and the
            // others need no look. The lease itself stays in the map.
            vizinhos().pararConversa(id);
            return;
        }
    }
}

// The two steps fail separately: discovery still runs when the key synchronisation throws. Errors
// are swallowed so that the flag at the end is always reached.
QCoro::Task<> sincronizarEDescobrir(qint64 geracao) {
    try {
        co_await ChavesCompartilhadasDaFila::sincronizarChavesDaFila();
    } catch (...) {
        // Tried again after a later pass.
    }
    if (estadoDasFilas().geracao == geracao) {
        try {
            co_await FilasDePrompts::descobrirFilasCompartilhadasParaTeste();
        } catch (...) {
        }
    }
    // After a generation change the flag belongs to the new generation, and clearing it from here
    // would let two discoveries overlap.
    if (estadoDasFilas().geracao == geracao) estadoDasFilas().descobrindo = false;
}

QCoro::Task<> consultarUma(QString id, std::shared_ptr<FilaRemota> fila, qint64 geracao) {
    EstadoFilasPrompts& ec = estadoDasFilas();
    // Stamped before the wait, so a consult that fails also counts: the queue goes behind its
    // equals in the next sort, and an idle one waits its full interval.
    ec.ultimaConsulta.insert(id, relogio::agoraMs());
    // Cleared before synchronising, so a request that arrives during the wait is kept for the next
    // pass.
    ec.consultarLogo.remove(id);
    co_await fila->sincronizar();
    // The queue may have been discarded, or the generation changed, during the wait; its leases
    // and turns must not be touched after that.
    if (fila->descartada || estadoDasFilas().geracao != geracao) co_return;
    QHash<QString, Json> porId;
    for (const Json& item : fila->itens())
        porId.insert(textoDe(item, "id"), item);
    for (auto it = porId.cbegin(); it != porId.cend(); ++it) {
        // An interruption stops a turn only if the item is running, this device holds its lease
        // and the conversation is generating; another device's run is left to that device.
        const Json* interromper = json::campo(it.value(), "interrupt");
        if (textoDe(it.value(), "state") == u"running" && interromper && interromper->is_boolean() &&
            interromper->get<bool>() && fila->leases.contains(it.key()) && vizinhos().conversaGerando(id))
            vizinhos().pararConversa(id);
    }
    // A lease whose item has left the snapshot, or is no longer running there, is lost. keys()
    // returns a copy, so removing from the map inside the loop is valid.
    for (const QString& itemId : fila->leases.keys()) {
        if (porId.contains(itemId) && textoDe(porId.value(itemId), "state") == u"running") continue;
        // The turn is stopped if the live answer replies to the lost item, or if no other leased
        // item is running. With leases A and B, A lost and B running, an answer to B goes on and
        // just A's lease is dropped.
        const std::optional<Message> viva = vizinhos().respostaVivaDe(id);
        bool outraRodando = false;
        for (const QString& outro : fila->leases.keys())
            outraRodando = outraRodando || (outro != itemId && textoDe(porId.value(outro, Json::object()),
                                                                       "state") == u"running");
        if ((viva && viva->parentId == itemId) || !outraRodando) vizinhos().pararConversa(id);
        // Without its lease the item gets no more heartbeats, and aplicarFilaCompartilhada may
        // write its row again.
        fila->leases.remove(itemId);
        ec.ultimoPulso.remove(itemId);
    }
    // Runs after the lease cleanup because it skips writing the rows of items leased here. An
    // exception goes up to passar, which then looks for expired leases.
    co_await FilasDePrompts::aplicarFilaCompartilhada(id, fila);
    if (fila->executor() && !fila->descartada && estadoDasFilas().geracao == geracao)
        co_await FilasDePrompts::publicarPrevisoesDaFila(id, fila);
}

// One pass in two rounds: heartbeats for all the queues, then synchronisation, so that a slow
// synchronisation cannot hold back another queue's heartbeat.
QCoro::Task<> passar(qint64 geracao) {
    EstadoFilasPrompts& ec = estadoDasFilas();
    // Copied with shared ownership, because the map of shared queues can change during any of the
    // waits below.
    QList<QPair<QString, std::shared_ptr<FilaRemota>>> pares;
    for (auto it = estadoDasFilas().compartilhadas.cbegin(); it != estadoDasFilas().compartilhadas.cend();
         ++it)
        if (it.value() && !it.value()->descartada) pares.append({it.key(), it.value()});
    std::stable_sort(pares.begin(), pares.end(), [&](const auto& a, const auto& b) {
        const int pa = prioridade(a.first, *a.second);
        const int pb = prioridade(b.first, *b.second);
        if (pa != pb) return pa < pb;
        // Among equals the one consulted longest ago goes first, and a queue never consulted reads
        // as 0 and leads. That is what rotates the idle queues between passes.
        return ec.ultimaConsulta.value(a.first, 0) < ec.ultimaConsulta.value(b.first, 0);
    });

    for (const auto& [id, fila] : pares) {
        for (const QString& itemId : fila->leases.keys()) {
            // pulso() sends nothing for an item whose finish is pending, so going on would record
            // a heartbeat that never happened.
            if (fila->finalizando(itemId)) continue;
            const qint64 agora = relogio::agoraMs();
            const auto pulso = ec.ultimoPulso.constFind(itemId);
            if (pulso != ec.ultimoPulso.cend() && agora - *pulso < kPulsoMs) continue;
            bool ok = true;
            try {
                co_await fila->pulso(itemId);
            } catch (...) {
                ok = false;
            }
            if (ok) {
                if (fila->descartada || estadoDasFilas().geracao != geracao) co_return;
                // The clock is read again because the request may have taken long; the age counts
                // from the reply.
                estadoDasFilas().ultimoPulso.insert(itemId, relogio::agoraMs());
                continue;
            }
            if (estadoDasFilas().geracao != geracao) co_return;
            // One failed heartbeat is tolerated. With the last good one at 0 s, failures at 12 s
            // and 24 s change nothing, and the first failure after 60 s stops the turn.
            const auto ultimo = ec.ultimoPulso.constFind(itemId);
            if (ultimo == ec.ultimoPulso.cend() || relogio::agoraMs() - *ultimo > kLeaseSemPulsoMs)
                vizinhos().pararConversa(id);
        }
    }

    int inativas = 0;
    for (const auto& [id, fila] : pares) {
        if (fila->descartada || estadoDasFilas().geracao != geracao) co_return;
        if (!ativa(id, *fila)) {
            // 0 means never consulted: such a queue skips the 60 s interval but still counts
            // towards the limit. Five new idle queues take three passes: 2, 2 and 1.
            const qint64 ultima = ec.ultimaConsulta.value(id, 0);
            if (inativas >= kInativasPorPassagem ||
                (ultima != 0 && relogio::agoraMs() - ultima < kConsultaInativaMs))
                continue;
            ++inativas;
        }
        bool falhou = false;
        try {
            co_await consultarUma(id, fila, geracao);
        } catch (...) {
            falhou = true;
        }
        // A queue that fails does not end the pass. As its state could not be confirmed, the age
        // of the heartbeats decides whether its turns may go on.
        if (falhou && estadoDasFilas().geracao == geracao) pararLeasesVencidas(id, *fila);
    }

    anfitriao().agendarFila();
    // Discovery runs detached, so the pass ends without waiting for it; the flag keeps a later
    // pass from starting a second one meanwhile.
    if (!ec.descobrindo && estadoDasFilas().geracao == geracao) {
        ec.descobrindo = true;
        assincrono::soltar(sincronizarEDescobrir(geracao), QStringLiteral("[fila] a descoberta falhou: "));
    }
}

QString sha256Hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Writes one inline attachment of an item into this device's queue folder.
QCoro::Task<QString> escreverAnexo(QString dono, QString itemId, std::function<bool()> vivo, int posicao,
                                   QByteArray bytes, QString extensao) {
    // Tested before the folder is created, so that an application overtaken by a newer revision or
    // another account leaves nothing on disk.
    if (!vivo()) throw ConflitoNaFila(QStringLiteral("account_changed"));
    // The item id becomes part of the path here; aplicarFilaCompartilhada has already refused ids
    // that fail idDeItemSeguro.
    const QString pasta = pastas::noSuporte(QStringLiteral("prompt-queue/") + dono + u"/item-" + itemId);
    QDir().mkpath(pasta);
    const QString caminho =
        QDir(pasta).filePath(u"anexo-"_qs + QString::number(posicao) + u'-' + sha256Hex(bytes) + extensao);
    // The name carries the hash of the content, so an existing file at this path was written for
    // the same bytes and is reused when the snapshot is applied again.
    if (QFileInfo::exists(caminho)) co_return caminho;
    if (!vivo()) throw ConflitoNaFila(QStringLiteral("account_changed"));
    const ArquivoAtomico::Opcoes opcoes;
    co_await ArquivoAtomico::gravarBytes(caminho, bytes, opcoes);
    co_return caminho;
}

} // namespace

namespace FilasDePrompts {

QCoro::Task<> consultarFilasCompartilhadasParaTeste() {
    EstadoFilasPrompts& ec = estadoDasFilas();
    // Passes never overlap within a generation: a call made while one is running returns at once,
    // without waiting for it.
    if (ec.consultando) co_return;
    ec.consultando = true;
    const qint64 geracao = estadoDasFilas().geracao;
    try {
        co_await passar(geracao);
    } catch (...) {
        // Cleared on failure as well, or no later pass could start; left alone if the generation
        // changed, since the flag may then belong to a newer pass.
        if (estadoDasFilas().geracao == geracao) estadoDasFilas().consultando = false;
        throw;
    }
    if (estadoDasFilas().geracao == geracao) estadoDasFilas().consultando = false;
}

QCoro::Task<Json> abrirCaixaDaFilaParaTeste(Json caixa, QString chave) {
    // Even reading the texts of a large box out of the JSON is left to the worker.
    const Json* cifrado = json::campo(caixa, "ciphertext");
    // Decided before the lambda below takes the box, because cifrado points into it and must not
    // be used after the move.
    const bool grande = cifrado && cifrado->is_string() &&
                        qint64(cifrado->get_ref<const std::string&>().size()) > json_fora::kLimiteInline;
    // Shared between the closure and this coroutine, so the result has a valid place to land
    // whichever thread runs the closure.
    auto aberto = std::make_shared<Json>();
    std::function<void()> abrir = [caixa = std::move(caixa), chave, aberto] {
        *aberto = CanalExecutorCrypto::decifrar(textoDe(caixa, "nonce"), textoDe(caixa, "ciphertext"), chave);
    };
    if (!grande) {
        abrir();
        co_return std::move(*aberto);
    }
    const QString nome = QString::fromUtf16(kThreadDoSeloDaFila);
    co_await json_fora::_fora(nome, std::move(abrir));
    co_return std::move(*aberto);
}

QCoro::Task<Json> _abrirItemDaFila(Conversation conversa, QString itemId, Json payload) {
    const QString chave = chaveDeTextoDaFila(conversa.id);
    const auto fila = filaCompartilhadaDe(conversa.id);
    // With no key or no known queue there is nothing to check the content against, so it is
    // refused with the same error as a mismatch.
    if (chave.isEmpty() || !fila) throw json::ErroDeFormato("queue_envelope_scope");
    const Json aberto = co_await abrirCaixaDaFilaParaTeste(std::move(payload), chave);
    // The decrypted content must name the item and conversation it was delivered for. A box that
    // opens with the key but belongs to another item would otherwise show its prompt under this
    // id.
    if (textoDe(aberto, "domain") != QString::fromUtf16(kDominioDoPedidoDaFila) ||
        textoDe(aberto, "item_id") != itemId ||
        textoDe(aberto, "conversation_id") != textoDe(fila->retrato, "conversation_id"))
        throw json::ErroDeFormato("queue_envelope_scope");
    co_return aberto;
}

QCoro::Task<> aplicarFilaCompartilhada(QString conversaId, std::shared_ptr<FilaRemota> fila) {
    EstadoFilasPrompts& ec = estadoDasFilas();
    if (!fila) co_return;
    const qint64 revisao = fila->revisao();
    const QList<Json> itens = fila->itens();
    // Ids are added and not removed here, so an item that has left the queue is still recognised
    // as shared, both when its row is closed and when local prompts are separated below.
    for (const Json& item : itens)
        ec.itensRemotos[conversaId].insert(textoDe(item, "id"));

    std::optional<Conversation> conversa = vizinhos().conversaAberta();
    if (!conversa || conversa->id != conversaId) {
        auto lida = co_await vizinhos().db().getConversation(conversaId);
        conversa = std::move(lida);
    }
    if (!conversa || fila->descartada) co_return;
    atualizarObrigatoriedadeDaFila(*conversa, fila);
    // The outbox size is part of the signature because a prompt added offline changes the queue
    // without changing the revision: from (7, 0) to (7, 1) the queue is applied again.
    const AplicacaoDaFila assinatura{revisao, fila->caixaDeSaida.size()};
    if (estadoDasFilas().aplicadas.contains(conversaId) &&
        estadoDasFilas().aplicadas.value(conversaId) == assinatura)
        co_return;

    const QString dono = vizinhos().store().chaveDoDonoDasTarefas();
    // Repeated after the waits below. A newer revision, another owner or a replaced queue ends
    // this application, and since the signature is recorded last, the next one starts over.
    std::function<bool()> vivo = [fila, revisao, dono, conversaId] {
        return temAnfitriao() && !fila->descartada && fila->revisao() == revisao &&
               vizinhos().store().chaveDoDonoDasTarefas() == dono && filaCompartilhadaDe(conversaId) == fila;
    };

    QList<Message> guardadas = co_await vizinhos().db().listMessages(conversaId);
    if (!vivo()) co_return;
    QHash<QString, Message> porId;
    qint64 maisNova = 0;
    for (const Message& m : std::as_const(guardadas)) {
        porId.insert(m.id, m);
        maisNova = std::max(maisNova, m.createdAt);
    }
    QSet<QString> idsDosItens;
    for (const Json& item : itens)
        idsDosItens.insert(textoDe(item, "id"));
    // Prompts some answer here already replies to.
    QSet<QString> respondidos;
    for (const Message& m : std::as_const(guardadas))
        if (m.role == u"assistant" && m.parentId) respondidos.insert(*m.parentId);

    // A prompt that left the queue while this device still showed it waiting was never run
    // here as far as this device knows: it is not reported as done.
    for (const QString& rid : ec.itensRemotos.value(conversaId)) {
        // Ids still in the snapshot are handled in the main loop, and an id without a row here has
        // nothing to correct.
        if (idsDosItens.contains(rid) || !porId.contains(rid)) continue;
        Message m = *porId.constFind(rid);
        if (m.status != QLatin1String(models::statusNaFila)) continue;
        m.status = QString::fromLatin1(models::statusFalhou);
        m.error = idioma::t(QStringLiteral("O pedido saiu da fila compartilhada sem ser executado."));
        m.updatedAt = app_state::nowMs();
        co_await vizinhos().db().upsertMessageRow(m.toRow());
        if (!vivo()) co_return;
        porId.insert(rid, m);
    }

    QList<Message> novaFila;
    QSet<QString> ilegiveis;
    const bool executor = fila->executor();
    for (const Json& item : itens) {
        const QString itemId = textoDe(item, "id");
        const QString estado = textoDe(item, "state");
        // Item ids name files and rows: anything else is not taken from the server.
        if (!idDeItemSeguro(itemId)) continue;
        const Json* resultado = json::campo(item, "result");
        // An open item with no result drops the result kept from an earlier state, so an old
        // answer is not taken for the new run's.
        if ((estado == u"queued" || estado == u"running") && !resultado)
            estadoDasFilas().itensAbertos.remove(itemId);
        if (estado == u"removed" || estado == u"expired") {
            // A row is deleted only while it still waits; one that has already left the waiting
            // state stays in the conversation.
            if (porId.contains(itemId) &&
                porId.constFind(itemId)->status == QLatin1String(models::statusNaFila)) {
                co_await vizinhos().db().excluirMensagem(itemId);
                if (!vivo()) co_return;
                porId.remove(itemId);
            }
            continue;
        }
        const Json payload = item.value("payload", Json::object());
        if (!payload.is_object() || payload.empty()) continue;
        // One item that does not open here keeps only itself out: the others are applied.
        QList<Json> locais;
        bool abriu = true;
        try {
            const Json aberto = co_await _abrirItemDaFila(*conversa, itemId, payload);
            if (!vivo()) co_return;
            if (resultado && resultado->is_object()) {
                const Json caixa = *resultado;
                const QString chave = chaveDeTextoDaFila(conversaId);
                const Json abertoDoResultado = co_await abrirCaixaDaFilaParaTeste(caixa, chave);
                if (!vivo()) co_return;
                // A result that names another item or conversation is just not kept, and the
                // prompt is still applied. A box that fails to open throws, and the item then
                // counts as unreadable.
                if (textoDe(abertoDoResultado, "item_id") == itemId &&
                    textoDe(abertoDoResultado, "domain") == QString::fromUtf16(kDominioDoResultadoDaFila) &&
                    textoDe(abertoDoResultado, "conversation_id") == textoDe(fila->retrato, "conversation_id"))
                    estadoDasFilas().itensAbertos.insert(itemId, abertoDoResultado);
            }
            QList<Json> partesAbertas;
            if (const Json* p = json::campo(aberto, "parts"); p && p->is_array())
                partesAbertas = QList<Json>(p->begin(), p->end());
            anexos::EscritorDaFila escrever = [dono, itemId, vivo](int posicao, QByteArray bytes,
                                                                   QString extensao) {
                return escreverAnexo(dono, itemId, vivo, posicao, std::move(bytes), std::move(extensao));
            };
            // A part that refers to a file on this device is accepted only if its fingerprint was
            // authorised for this very item, which also requires being the executor.
            std::function<bool(const Json&)> autorizado = [fila, itemId](const Json& parte) {
                return fila->anexoLocalAutorizado(itemId, app_state::fingerprintDoAnexoDaFila(parte));
            };
            const QString aviso =
                idioma::t(QStringLiteral("Use o computador executor ou envie uma cópia deste arquivo."));
            locais = co_await anexos::abrirAnexosDaFila(aviso, executor, escrever, partesAbertas, autorizado);
            if (!vivo()) co_return;
        } catch (...) {
            // The error may come from the application being overtaken, as when escreverAnexo
            // throws account_changed; the item must not be marked unreadable for that.
            if (!vivo()) co_return;
            abriu = false;
            depuracao::escrever(u"[fila] o item "_qs + itemId + u" não abriu: "_qs +
                                depuracao::textoDoErro(std::current_exception()));
        }
        if (!abriu) {
            ilegiveis.insert(itemId);
            continue;
        }
        QList<ContentPart> partes;
        for (const Json& p : locais)
            partes.append(ContentPart::fromJson(p));
        const QStringList requisitos = FilaRemota::requisitosDoItem(item);
        // Plan parts and the plan requirement must come together. A mismatch aborts the whole
        // application, and pronta set to false makes tomarVez refuse claims until a
        // synchronisation sets it again.
        if (temParteDePlano(locais) != requisitos.contains(QString::fromUtf16(kRequisitoPlanoDaFila))) {
            fila->pronta = false;
            throw json::ErroDeFormato("plan_queue_requirement_missing");
        }
        Message m = porId.contains(itemId) ? *porId.constFind(itemId) : [&] {
            const qint64 agora = app_state::nowMs();
            // A new prompt is dated after everything stored, even if this clock is behind: with
            // the newest at 5000 and now at 4000 it gets 5001. Two items created in the same
            // millisecond keep their queue order, as maisNova advances below.
            const qint64 criada = maisNova + 1 >= agora ? maisNova + 1 : agora;
            Message nova(itemId, conversaId, QStringLiteral("user"), partes, criada, agora);
            nova.status = QString::fromLatin1(models::statusNaFila);
            nova.syncState = QStringLiteral("local");
            return nova;
        }();
        maisNova = std::max(maisNova, m.createdAt);
        // A prompt that already has its answer is never run again, whatever the server says
        // of it now: its tools would act a second time.
        const bool jaRespondido = respondidos.contains(itemId);
        if (jaRespondido && (estado == u"queued" || estado == u"pending_sync"))
            depuracao::escrever(u"[fila] o item "_qs + itemId + u" voltou à fila já respondido; não roda de novo"_qs);
        if ((estado == u"queued" || estado == u"pending_sync") && !jaRespondido) {
            m.parts = partes;
            m.status = QString::fromLatin1(models::statusNaFila);
            novaFila.append(m);
        } else if (m.status == QLatin1String(models::statusNaFila)) {
            // Running, finished or already answered: the prompt no longer waits, so its row stops
            // saying so. Rows with another status keep it.
            m.status = QString::fromLatin1(models::statusConcluida);
        }
        estadoDasFilas().mensagensDosItens.insert(itemId, m);
        porId.insert(itemId, m);
        // From its claim on, an item this device runs is its turn's: the turn rewrites the row
        // (an approved plan becomes the prompt it runs) while this pass, which read the rows
        // before, opens the items; writing the copy read then would put the old text back
        // under the turn, and the turn would send that.
        if (executor && fila->leases.contains(itemId)) continue;
        co_await vizinhos().db().upsertMessageRow(m.toRow());
        if (!vivo()) co_return;
    }

    // Shared prompts come first, in snapshot order, followed by prompts of this conversation that
    // never were in the shared queue.
    QList<Message> fila2 = novaFila;
    const QSet<QString> remotos = ec.itensRemotos.value(conversaId);
    for (const Message& m : estadoDasFilas().filaDe(conversaId))
        if (!remotos.contains(m.id)) fila2.append(m);
    if (fila2.isEmpty()) {
        if (ec.locais.contains(conversaId)) ec.locais.remove(conversaId);
    } else {
        ec.locais[conversaId] = fila2;
    }

    if (fila->pausada()) {
        ec.pausadasNoServidor.insert(conversaId);
        // The server's pause is shown through the same map as local ones; pausadasNoServidor
        // remembers its origin so that lifting it does not clear a pause made here.
        ec.paradas.insert(conversaId, ParadaDaFila{QString(), MotivoDaParada::desativada});
    } else if (ec.pausadasNoServidor.remove(conversaId)) {
        ec.paradas.remove(conversaId);
    } else if (ec.paradas.contains(conversaId) &&
               ec.paradas.value(conversaId).motivo == MotivoDaParada::reaberta &&
               std::all_of(fila2.cbegin(), fila2.cend(),
                           [&](const Message& m) { return remotos.contains(m.id); })) {
        // A pause left by reopening is lifted when no purely local prompt is waiting, which
        // includes an empty queue. One local prompt is enough to keep it.
        ec.paradas.remove(conversaId);
    }

    if (vizinhos().estaAberta(conversaId)) {
        QList<Message> relidas = co_await vizinhos().db().listMessages(conversaId);
        if (!vivo()) co_return;
        // The stored messages, with the live answer in place, replace what the open
        // conversation shows (the host checks that it is still this one).
        vizinhos().mostrarMensagensGuardadas(conversaId, std::move(relidas));
    }
    if (ilegiveis.isEmpty())
        estadoDasFilas().itensIlegiveis.remove(conversaId);
    else
        estadoDasFilas().itensIlegiveis.insert(conversaId, ilegiveis);
    // Recorded after everything else: an early return or an exception leaves the old signature, so
    // the next consult applies this revision again.
    estadoDasFilas().aplicadas.insert(conversaId, assinatura);
    anfitriao().filasMudaram();
}

} // namespace FilasDePrompts
