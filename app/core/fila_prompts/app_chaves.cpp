/*
 * Ties a conversation to the pairing behind its shared queue and moves that queue's keys between
 * the account's devices. The binding step reads or creates the pairing and then starts a
 * synchronisation, which registers this device's public key, takes in the envelopes addressed to
 * it and after that hands out the keys of the queues it runs. Both halves share the host's
 * EstadoFilasPrompts, which can be cleared while a request is pending, so liveness is tested after
 * an await before shared state is written. Receipts and delivery keys kept in that state stop
 * finished work from being repeated on the next pass.
 */
#include "core/fila_prompts/app_chaves.h"

#include "core/base/cifra.h"
#include "core/base/depuracao.h"
#include "core/fila_prompts/anfitriao_das_filas.h"
#include "core/fila_prompts/fila_compartilhada.h"
#include "core/portas/chaves_da_fila.h"
#include "core/rede/transport_erro.h"
#include "data/db.h"
#include "data/store.h"
#include "sync/zu_sync.h"

#include <QCryptographicHash>
#include <QPointer>

using FilasDePrompts::anfitriao;
using FilasDePrompts::estadoDasFilas;
using FilasDePrompts::vizinhos;

namespace {

// Counted from the end of the last complete pass. A pass that throws leaves the old stamp, so the
// next call is not held back by it.
constexpr qint64 kIntervaloDaSincroniaMs = 10'000;
// Counted in characters of the secret's text: 31 are refused, 32 pass. The content key is measured
// differently, in bytes after base64 decoding.
constexpr int kMinimoDoSegredoDoCanal = 32;

// A missing field or one of another type gives a null QString instead of an exception, so callers
// cannot tell an absent field from an empty text.
QString textoDe(const Json& objeto, const char* chave) {
    const Json* v = json::campo(objeto, chave);
    return v && v->is_string() ? json::qs(*v) : QString();
}

// A missing or non-numeric field gives none. Callers here turn that into 0, so an absent expiry
// counts as the earliest one and extends nothing.
std::optional<qint64> inteiroDe(const Json& objeto, const char* chave) {
    const Json* v = json::campo(objeto, chave);
    if (!v || !v->is_number()) return std::nullopt;
    return json::inteiroTruncado(objeto, chave);
}

// Gives 64 lower-case hex digits. It serves both as the receipt of an incoming envelope and as the
// op_id of an outgoing delivery.
QString sha256Hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Whole seconds from the server as milliseconds; none when the product would not fit.
std::optional<qint64> emMs(qint64 segundos) {
    // The builtin reports overflow through its return value. 1'700'000'000 s becomes
    // 1'700'000'000'000 ms, while anything above 9'223'372'036'854'775 s gives none.
    qint64 ms = 0;
    if (__builtin_mul_overflow(segundos, qint64(1000), &ms)) return std::nullopt;
    return ms;
}

// An exception that carries no status matches no code, so such a failure is not mistaken for a
// missing binding.
bool statusDe(const LlmException& e, int status) {
    return e.status && *e.status == status;
}

} // namespace

namespace ChavesCompartilhadasDaFila {

// The digest and the expiry are part of the key on purpose: a device that changes its public key,
// or a binding that is extended, yields a new text and so a new delivery. Channel "c1", device
// "d2", digest "ab" and 5000 give "c1|d2|ab|5000".
QString chaveDeEntrega(const QString& canal, const QString& aparelho, const QString& digest,
                       qint64 expiraMs) {
    return canal + u'|' + aparelho + u'|' + digest + u'|' + QString::number(expiraMs);
}

// The arguments are taken by value because they must live in the coroutine's frame across the
// awaits. A conversation without a remote id has nothing to bind and ends here.
QCoro::Task<> prepararVinculoDaFila(Conversation conversa, ZuSync cliente, QString aparelhoId,
                                    std::function<bool()> viva, bool podeCriar) {
    if (!conversa.remoteId || conversa.remoteId->isEmpty()) co_return;
    EstadoFilasPrompts& ec = estadoDasFilas();
    const QString remoto = *conversa.remoteId;
    // Stores the binding before the obligation rule runs with it. The lambda captures this
    // coroutine's variables by reference, so it must not outlive the call.
    auto aplicar = [&](const Json& vinculo) {
        ec.vinculos.insert(conversa.id, vinculo);
        FilasDePrompts::atualizarObrigatoriedadeDaFila(conversa, nullptr, vinculo);
    };
    // C++ allows no co_await inside a catch handler. The 404 is therefore only noted there, and
    // the requests that answer it run after the block.
    bool semVinculo = false;
    try {
        const Json vinculo = co_await cliente.vinculoDaFila(remoto, aparelhoId);
        if (!viva()) co_return;
        aplicar(vinculo);
    } catch (const LlmException& e) {
        // A 404 that arrives after `viva` has failed is rethrown like any other error, whereas a
        // successful reply at that point ends the call quietly.
        if (!statusDe(e, 404) || !viva()) throw;
        semVinculo = true;
    }
    if (!semVinculo) {
        co_await sincronizarChavesDaFila();
        co_return;
    }
    // A binding seen earlier or a saved shared queue shows that the conversation was already
    // linked. The 404 then only marks it in `vinculadas`, and no second pairing is created even
    // when `podeCriar` is true.
    if (ec.vinculos.contains(conversa.id) || !vizinhos().store().filaPromptsSalva(conversa.id).isEmpty()) {
        estadoDasFilas().vinculadas.insert(conversa.id);
        co_return;
    }
    if (!podeCriar) co_return;
    const Json criado = co_await cliente.criarPareamentoDaFila(remoto, aparelhoId);
    if (!viva()) co_return;
    const QString pareamento = textoDe(criado, "id");
    const QString segredo = textoDe(criado, "secret");
    const Json aceito = co_await cliente.aceitarPareamentoExecutor(aparelhoId, pareamento, segredo);
    if (!viva()) co_return;
    // Any other state ends the call without an exception and without storing a channel.
    if (textoDe(aceito, "state") != u"accepted") co_return;
    const qint64 expiraEm = inteiroDe(aceito, "expires_at").value_or(0);
    // The channel must be stored before the synchronisation below, because entregarChaves passes
    // over a queue whose pairing is not among the stored channels.
    co_await vizinhos().store().salvarCanalDaFila(pareamento, segredo, expiraEm);
    if (!viva()) co_return;
    const Json vinculo = co_await cliente.vinculoDaFila(remoto, aparelhoId);
    if (!viva()) co_return;
    aplicar(vinculo);
    // Zero stands for "no pass yet" in sincronizarChavesDaFila, which skips its interval test for
    // it. The call still returns at once when another pass is running.
    ec.ultimaSincroniaDeChaves = 0;
    co_await sincronizarChavesDaFila();
}

namespace {

// Receives the envelopes addressed to this device; a failed one is tried again next time.
QCoro::Task<> receberEnvelopes(ZuSync cliente, QString contaId, QString aparelhoId, QByteArray privada,
                               QString digestProprio, FilasDePrompts::VidaDaFila vida) {
    EstadoFilasPrompts& ec = estadoDasFilas();
    const Json lista = co_await cliente.chavesDaFila(aparelhoId);
    if (!vida.viva()) co_return;
    const Json* chaves = json::campo(lista, "keys");
    if (!chaves || !chaves->is_array()) co_return;
    const QList<Json> elementos(chaves->begin(), chaves->end());
    for (const Json& elemento : elementos) {
        if (!vida.viva()) co_return;
        try {
            // The receipt covers the envelope's whole JSON, so a change in any field makes it a
            // new envelope. It is recorded only once the envelope is stored or refused for good;
            // the plain `continue` exits and exceptions leave it to be examined again in the next
            // pass.
            const QString recibo = sha256Hex(json::bytes(elemento));
            if (ec.envelopesRecebidos.contains(recibo)) continue;
            // An envelope sealed for an earlier public key of this device fails the digest
            // comparison, since the private key at hand could not open it.
            if (textoDe(elemento, "account_id") != contaId || textoDe(elemento, "device_id") != aparelhoId ||
                textoDe(elemento, "public_key_digest") != digestProprio)
                continue;
            const QString conversaRemota = textoDe(elemento, "conversation_id");
            const QString pareamento = textoDe(elemento, "pairing_id");
            // The binding is read anew for each envelope, so that the envelope counts only for the
            // pairing the server holds for the conversation now.
            const Json vinculo = co_await cliente.vinculoDaFila(conversaRemota, aparelhoId);
            if (!vida.viva()) co_return;
            if (textoDe(vinculo, "pairing_id") != pareamento ||
                textoDe(vinculo, "conversation_id") != conversaRemota)
                continue;
            const qint64 expiraMs = inteiroDe(elemento, "expires_at_ms").value_or(0);
            const qint64 expiraVinculo = inteiroDe(vinculo, "expires_at").value_or(0);
            const std::optional<qint64> vinculoMs = emMs(expiraVinculo);
            // An envelope may not outlive its binding. With a binding that ends at 1000 s, one
            // valid until 1'000'000 ms passes and one valid until 1'000'001 ms is left out.
            if (!vinculoMs || *vinculoMs < expiraMs) continue;
            // These are the same six values that entregarChaves puts in the scope when it seals
            // for this device; a change to one side has to be made on the other too.
            EscopoDaChaveDaFila escopo;
            escopo.conta = contaId;
            escopo.aparelho = aparelhoId;
            escopo.conversa = conversaRemota;
            escopo.pareamento = pareamento;
            escopo.validoAteMs = expiraMs;
            escopo.digestDaChave = digestProprio;
            // The executor makes its queue's keys; an envelope for a queue this device runs
            // can only come from someone who wants it to seal with a key they know.
            if (textoDe(vinculo, "executor_id") == aparelhoId) {
                depuracao::escrever(QStringLiteral("[fila] envelope recusado: este aparelho executa a fila ") +
                                    pareamento);
                ec.envelopesRecebidos.insert(recibo);
                continue;
            }
            const QString texto = co_await ChavesDaFila::abrir(escopo, elemento, privada);
            if (!vida.viva()) co_return;
            const auto segredo = json::tentarLer(texto);
            if (!segredo || !segredo->is_object()) continue;
            const QString auth = textoDe(*segredo, "auth_secret");
            const QString conteudo = textoDe(*segredo, "content_key");
            // The channel secret signs and the content key seals: one text for both would
            // let whoever proves requests also read every item.
            if (auth.size() < kMinimoDoSegredoDoCanal || conteudo.isEmpty() || auth == conteudo) continue;
            if (ChavesDaFila::deB64(conteudo).size() != 32) continue;

            // What this device already holds for the channel wins over what the server relays.
            const std::optional<QString> guardado = co_await vizinhos().store().lerConteudoDaFila(pareamento);
            if (!vida.viva()) co_return;
            const std::vector<CanalPareado> canais = co_await vizinhos().store().canaisFilaPrompts();
            if (!vida.viva()) co_return;
            std::optional<CanalPareado> canal;
            for (const CanalPareado& c : canais)
                if (c.id == pareamento) canal = c;
            // Two facts steer the cases below. With neither key nor channel stored, both are taken
            // in. A channel alone is refused. A content key alone, equal to the received one, gets
            // its channel stored. With both stored and equal, only the expiry can change.
            const bool temConteudo = guardado && !guardado->isEmpty();
            if (!temConteudo && canal) {
                // Only the pairing this device created and accepted as its executor is stored
                // before its content key: this device runs that queue and makes its key.
                depuracao::escrever(QStringLiteral("[fila] envelope recusado: canal criado aqui ") + pareamento);
                ec.envelopesRecebidos.insert(recibo);
                continue;
            }
            if ((temConteudo && *guardado != conteudo) || (canal && canal->segredo != auth)) {
                depuracao::escrever(QStringLiteral("[fila] envelope recusado: chaves diferentes das guardadas para ") +
                                    pareamento);
                // The receipt keeps this envelope from raising the same conflict in every pass
                // until the state is cleared.
                ec.envelopesRecebidos.insert(recibo);
                const std::optional<Conversation> local = co_await vizinhos().db().byRemoteId(conversaRemota);
                if (!vida.viva()) co_return;
                if (local) {
                    // avisosDaFila turns this mark into a notice. A conversation with no local
                    // copy gets the receipt and the log line only.
                    estadoDasFilas().conflitosDeChave.insert(local->id);
                    anfitriao().filasMudaram();
                }
                continue;
            }
            if (!temConteudo) {
                // The content key goes in before the channel. If the pass ends between the two,
                // the next one finds the key alone and adds the channel; in the opposite order it
                // would find a channel without a key and refuse the envelope.
                co_await vizinhos().store().salvarConteudoDaFila(pareamento, conteudo);
                if (!vida.viva()) co_return;
                // The server relays the key without the executor's signature: the person
                // compares its fingerprint with the executor's before trusting the queue.
                const std::optional<Conversation> local = co_await vizinhos().db().byRemoteId(conversaRemota);
                if (!vida.viva()) co_return;
                if (local) {
                    estadoDasFilas().impressoesNovas.insert(local->id,
                                                            ChavesDaFila::impressaoDoConteudo(conteudo));
                    anfitriao().filasMudaram();
                }
            }
            // The same keys again: only a later expiry is taken.
            const qint64 expiraEm = expiraMs / 1000;
            if (!canal || expiraEm > canal->expiraEm) {
                co_await vizinhos().store().salvarCanalDaFila(pareamento, auth, expiraEm);
                if (!vida.viva()) co_return;
            }
            ec.envelopesRecebidos.insert(recibo);
        } catch (...) {
            // This envelope waits for the next synchronisation.
            depuracao::escrever(QStringLiteral("[fila] envelope de chave ignorado: ") +
                                depuracao::textoDoErro(std::current_exception()));
        }
    }
}

// Seals and delivers the keys of every queue this device runs to the account's other devices.
QCoro::Task<> entregarChaves(ZuSync cliente, QString contaId, QString aparelhoId,
                             FilasDePrompts::VidaDaFila vida) {
    EstadoFilasPrompts& ec = estadoDasFilas();
    const Json listaDeAparelhos = co_await cliente.aparelhosDaFila(aparelhoId);
    if (!vida.viva()) co_return;
    std::vector<CanalPareado> canais = co_await vizinhos().store().canaisFilaPrompts();
    if (!vida.viva()) co_return;
    const QString dono = vizinhos().contaDasConversas();
    const QList<Conversation> conversas = co_await vizinhos().db().listConversationsDaConta(dono);
    if (!vida.viva()) co_return;
    QList<Json> aparelhos;
    if (const Json* d = json::campo(listaDeAparelhos, "devices"); d && d->is_array())
        aparelhos = QList<Json>(d->begin(), d->end());

    for (const Conversation& conversa : conversas) {
        if (!vida.viva()) co_return;
        // Prompts of a shared chat wait on the chat's own server, and an unsynchronised
        // conversation has no copy there to bind, so neither has keys to deliver here.
        if (!conversa.remoteId || conversa.remoteId->isEmpty() || anfitriao().ehCompartilhada(conversa.id) ||
            !conversa.sincroniza)
            continue;
        const bool aberta = vizinhos().estaAberta(conversa.id);
        // Spares a binding request for each idle conversation: one that is closed and has no
        // waiting prompts goes on only if its shared queue has a running item.
        if (!aberta && estadoDasFilas().filaDe(conversa.id).isEmpty()) {
            bool rodando = false;
            if (const auto fila = FilasDePrompts::filaCompartilhadaDe(conversa.id))
                for (const Json& item : fila->itens())
                    rodando = rodando || textoDe(item, "state") == u"running";
            if (!rodando) continue;
        }
        Json vinculo;
        try {
            // A refused or failed binding request, such as a 404, costs only this conversation its
            // turn; the loop goes on with the others.
            vinculo = co_await cliente.vinculoDaFila(*conversa.remoteId, aparelhoId);
        } catch (const LlmException&) {
            continue;
        }
        if (!vida.viva()) co_return;
        // Only the executor hands out a queue's keys. Other devices receive them through
        // receberEnvelopes, which in turn refuses envelopes for a queue this device executes.
        if (textoDe(vinculo, "executor_id") != aparelhoId) continue;
        const QString pareamento = textoDe(vinculo, "pairing_id");
        const auto canalIt = std::find_if(canais.begin(), canais.end(),
                                          [&](const CanalPareado& c) { return c.id == pareamento; });
        if (canalIt == canais.end()) continue;
        const CanalPareado canal = *canalIt;
        const qint64 expiraEm = inteiroDe(vinculo, "expires_at").value_or(0);
        // The stored expiry only moves forward; an equal or earlier one from the server leaves the
        // channel as it was.
        if (expiraEm > canal.expiraEm) {
            co_await vizinhos().store().salvarCanalDaFila(canal.id, canal.segredo, expiraEm);
            if (!vida.viva()) co_return;
            // Keeps the list read at the start in step with the store, so a later lookup of this
            // pairing in the same pass compares with the new expiry.
            canalIt->expiraEm = expiraEm;
        }
        const std::optional<QString> conteudo = co_await vizinhos().store().lerConteudoDaFila(canal.id);
        if (!vida.viva()) co_return;
        // This pass makes no content key. Until one is stored for the channel, there is nothing
        // complete to deliver.
        if (!conteudo || conteudo->isEmpty()) continue;
        // receberEnvelopes reads these two field names after opening the envelope, so they must
        // match on both sides. The text is built once and sealed separately for each device.
        const Json segredoDaFila{{"auth_secret", json::js(canal.segredo)},
                                 {"content_key", json::js(*conteudo)}};
        const QString segredoTexto = json::texto(segredoDaFila);
        const std::optional<qint64> emMilissegundos = emMs(expiraEm);
        if (!emMilissegundos) continue;
        const qint64 expiraMs = *emMilissegundos;

        for (const Json& aparelho : aparelhos) {
            const QString outro = textoDe(aparelho, "device_id");
            if (outro.isEmpty() || outro == aparelhoId) continue;
            QByteArray publica;
            QString digest;
            try {
                publica = ChavesDaFila::deB64(textoDe(aparelho, "public_key"));
                // Refuses a key of another size or of zeros only.
                digest = ChavesDaFila::digestPublica(publica);
            } catch (const ChaveDaFilaInvalida&) {
                // One broken entry must not keep the keys from every other device.
                depuracao::escrever(QStringLiteral("[fila] chave pública inválida do aparelho ") + outro);
                continue;
            }
            // The digest is computed from the key itself and must agree with the one the server
            // lists, because the receiving device compares the envelope with the digest of its own
            // key.
            if (digest != textoDe(aparelho, "public_key_digest")) continue;
            const QString entrega = chaveDeEntrega(canal.id, outro, digest, expiraMs);
            if (ec.entregasDeChave.contains(entrega)) continue;
            EscopoDaChaveDaFila escopo;
            escopo.conta = contaId;
            escopo.aparelho = outro;
            escopo.conversa = textoDe(vinculo, "conversation_id");
            escopo.pareamento = canal.id;
            escopo.validoAteMs = expiraMs;
            escopo.digestDaChave = digest;
            Json envelope = co_await ChavesDaFila::selar(escopo, publica, segredoTexto);
            if (!vida.viva()) co_return;
            // Derived from the delivery key and not from the sealed content, so a delivery
            // repeated after an error or a restart carries the same op_id.
            envelope["op_id"] = json::js(sha256Hex(entrega.toUtf8()));
            const std::optional<Json> operacao = envelope;
            const std::optional<QString> rota = QStringLiteral("/prompt-queue-keys");
            const Json conhecidas = Json::object();
            co_await cliente._pedirFilaAssinada(QStringLiteral("keys"), aparelhoId, canal.id, canal.segredo,
                                                operacao, rota, conhecidas);
            if (!vida.viva()) co_return;
            // Recorded only once the request has returned. An exception from it ends the pass, but
            // the deliveries already recorded are skipped next time and the work resumes with the
            // remaining devices.
            ec.entregasDeChave.insert(entrega);
        }
    }
}

QCoro::Task<> sincronizar(FilasDePrompts::VidaDaFila vida) {
    EstadoFilasPrompts& ec = estadoDasFilas();
    // Dereferenced below without a test because sincronizarChavesDaFila has just checked it, with
    // no suspension in between.
    const auto perfil = vizinhos().provedorDaSincronia();
    const QString chave = co_await vizinhos().chaveDoPerfil(perfil->id);
    if (!vida.viva()) co_return;
    const ZuSync cliente(perfil->baseUrl, chave, ZuSync::limitePadraoMs);
    const QString aparelhoId = co_await vizinhos().garantirIdAparelho();
    if (!vida.viva()) co_return;
    const QString contaId = vida.conta;
    // The bytes are drawn once, before the call, and the generator hands back that same array
    // however often it is invoked.
    const QByteArray nova = cifra::aleatorios(32);
    std::function<QByteArray()> gerar = [nova] { return nova; };
    const QByteArray privada = co_await vizinhos().store().privadaFilaPrompts(contaId, aparelhoId, gerar);
    if (!vida.viva()) co_return;
    const QByteArray publica = co_await ChavesDaFila::publicaDe(privada);
    if (!vida.viva()) co_return;
    const QString digest = ChavesDaFila::digestPublica(publica);
    // Registration comes first, since other devices seal for the public key the server lists for
    // this one.
    co_await cliente.registrarChavePublicaDaFila(aparelhoId, ChavesDaFila::b64(publica));
    if (!vida.viva()) co_return;
    co_await receberEnvelopes(cliente, contaId, aparelhoId, privada, digest, vida);
    if (!vida.viva()) co_return;
    co_await entregarChaves(cliente, contaId, aparelhoId, vida);
    // The stamp is set only after both halves have finished, and not for a state that has been
    // cleared in the meantime.
    if (vida.viva()) ec.ultimaSincroniaDeChaves = relogio::agoraMs();
}

} // namespace

QCoro::Task<> sincronizarChavesDaFila() {
    EstadoFilasPrompts& ec = estadoDasFilas();
    if (ec.sincronizandoChaves || !vizinhos().conta() || !vizinhos().provedorDaSincronia()) co_return;
    // With the last pass stamped at 50'000 ms, a call at 59'999 returns quietly and one at 60'000
    // runs.
    if (ec.ultimaSincroniaDeChaves != 0 &&
        relogio::agoraMs() - ec.ultimaSincroniaDeChaves < kIntervaloDaSincroniaMs)
        co_return;
    // Set before the first await, so a second call that arrives while this one is suspended sees
    // it and leaves.
    ec.sincronizandoChaves = true;
    const FilasDePrompts::VidaDaFila vida = FilasDePrompts::VidaDaFila::agora();
    try {
        co_await sincronizar(vida);
    } catch (...) {
        // Once this life has ended, the flag may already belong to a newer pass. Clearing it then
        // would let two passes run at once, so it is left alone; limpar() has its own reset.
        if (vida.viva()) estadoDasFilas().sincronizandoChaves = false;
        throw;
    }
    if (vida.viva()) estadoDasFilas().sincronizandoChaves = false;
}

} // namespace ChavesCompartilhadasDaFila
