// Sending prompts into a conversation's shared queue: each becomes a sealed item that only
// holders of the queue's content key can open; the account server never sees its text.

#include "core/fila_prompts/fila_compartilhada.h"

#include "core/base/erros.h"
#include "core/base/json_fora.h"
#include "core/fila_prompts/anexos.h"
#include "core/fila_prompts/anfitriao_das_filas.h"
#include "core/nucleo/cerca.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/permissoes/executor_channel.h"
#include "core/registros/ids.h"
#include "core/registros/plano_do_turno.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "data/store.h"

#include <QFile>
#include <QFileInfo>

using FilasDePrompts::anfitriao;
using FilasDePrompts::estadoDasFilas;
using FilasDePrompts::vizinhos;

namespace {

// Turns a prompt into a sealed item of the conversation's queue. A send builds a local message,
// checks it for duplicates and free places, prepares its attachments, seals the payload under the
// queue's key text, adds the item and applies the new snapshot to the local messages. Plans join
// the same path after stricter checks of account and executor, while an edit opens a queued item,
// swaps its text and seals it again. Sends note the local owner before they wait and compare it
// afterwards, since the account may change or the queue be discarded while a coroutine is
// suspended.
QString textoDe(const Json& objeto, const char* chave) {
    const Json* v = json::campo(objeto, chave);
    return v && v->is_string() ? json::qs(*v) : QString();
}

QString aguardaExecutor() {
    return idioma::t(QStringLiteral("A fila compartilhada aguarda conexão e pareamento com o executor."));
}

bool ehParteDePlano(const ContentPart& p) {
    return p.type() == u"plano" || p.type() == u"plano_aprovado" || p.type() == u"plano_fila";
}

// A local file to travel inside an item; the executor keeps its files where they are.
QCoro::Task<QByteArray> lerParaFila(QString caminho, std::shared_ptr<FilaRemota> fila, QString dono) {
    if (QFileInfo(caminho).size() > anexos::kMaximoInlineDaFila)
        throw json::ErroDeFormato(
            idioma::t(QStringLiteral("Envie anexos grandes pelo aparelho executor.")).toStdString());
    // The owner was noted when sealing began, so an account switch between two attachments stops
    // here, before the next file is read for the wrong account.
    if (fila->descartada || vizinhos().store().chaveDoDonoDasTarefas() != dono)
        throw ConflitoNaFila(QStringLiteral("account_changed"));
    // A regular file only (a FIFO or a device never hangs the send), never past the ceiling:
    // the file may have grown since its size was asked.
    try {
        co_return nucleo::lerArquivoEscolhido(caminho, anexos::kMaximoInlineDaFila);
    } catch (const nucleo::LeituraExcedida&) {
        throw json::ErroDeFormato(
            idioma::t(QStringLiteral("Envie anexos grandes pelo aparelho executor.")).toStdString());
    } catch (const nucleo::ForaDaCerca&) {
        // A path outside the fence and a failed read give the same code, so the caller can't tell
        // them apart from the message.
        throw json::ErroDeFormato("queue_attachment_unavailable");
    } catch (const nucleo::FalhaDeLeitura&) {
        throw json::ErroDeFormato("queue_attachment_unavailable");
    }
}

} // namespace

namespace FilasDePrompts {

// The lookup goes from conversation to channel, then from the channel's id to its content secret.
// A missing step gives an empty string, never the bare label, so callers must test for empty
// before they seal.
QString chaveDeTextoDaFila(const QString& conversaId) {
    const EstadoFilasPrompts& f = estadoDasFilas();
    if (!f.canais.contains(conversaId)) return {};
    const QString segredo = f.chavesDeConteudo.value(f.canais.value(conversaId).id);
    if (segredo.isEmpty()) return {};
    return QString::fromUtf16(kRotuloDaChaveDaFila) + segredo;
}

// One plan part of whatever kind is enough, and several still give a single entry: text,
// "plano_aprovado" and "plano_fila" together yield one requirement. A message without plan parts
// yields an empty list, which lets it run on executors without plan support.
QStringList _requisitosDaMensagemNaFila(const Message& mensagem) {
    for (const ContentPart& p : mensagem.parts)
        if (ehParteDePlano(p)) return {QString::fromUtf16(kRequisitoPlanoDaFila)};
    return {};
}

void _conferirSuporteAoPlanoNaFila(const FilaRemota& fila) {
    if (!fila.suportaRequisitos({QString::fromUtf16(kRequisitoPlanoDaFila)}))
        throw ErroDeEstado(
            idioma::t(QStringLiteral("Atualize o executor para usar o modo Plano na fila compartilhada.")));
}

QCoro::Task<Json> selarItemDaFilaParaTeste(Conversation conversa, Message mensagem) {
    const auto fila = filaCompartilhadaDe(conversa.id);
    if (!fila || !estadoDasFilas().canais.contains(conversa.id)) throw ErroDeEstado(aguardaExecutor());
    const QString dono = vizinhos().store().chaveDoDonoDasTarefas();
    QList<Json> partes;
    for (const ContentPart& p : mensagem.parts)
        partes.append(p.toJson());
    // lerParaFila takes its arguments by value, so each read keeps its own path, queue and owner
    // while suspended and does not depend on this closure.
    anexos::LeitorDaFila ler = [fila, dono](QString caminho) {
        return lerParaFila(std::move(caminho), fila, dono);
    };

    QList<Json> preparadas;
    bool soNoExecutor = false;
    try {
        preparadas = co_await anexos::prepararAnexosDaFila(ler, fila->executor(), partes);
    } catch (const json::ErroDeFormato& erro) {
        // Only this code becomes advice the user can act on; other format errors go on unchanged.
        // The comparison includes the "FormatException: " prefix that what() carries, so both must
        // change together.
        if (QString::fromUtf8(erro.what()) != u"FormatException: queue_remote_requires_local_approval") throw;
        soNoExecutor = true;
    }
    if (soNoExecutor)
        throw json::ErroDeFormato(
            idioma::t(QStringLiteral("Use o computador executor ou envie uma cópia deste arquivo."))
                .toStdString());
    // Preparing attachments can wait on file reads. Without this second look, the authorisation
    // below could be recorded for an account that is no longer current.
    if (fila->descartada || vizinhos().store().chaveDoDonoDasTarefas() != dono)
        throw ConflitoNaFila(QStringLiteral("account_changed"));

    // On the executor itself, parts that point at files are authorised by fingerprint under the
    // message id. A plain text part has no "path" and adds nothing, so a text-only message passes
    // an empty list.
    if (fila->executor()) {
        QStringList digitais;
        for (const Json& p : preparadas)
            if (textoDe(p, "type") == u"arquivo_remoto" || !textoDe(p, "path").isEmpty())
                digitais << app_state::fingerprintDoAnexoDaFila(p);
        fila->autorizarAnexosLocais(mensagem.id, digitais);
    }

    Json listaDePartes = Json::array();
    for (const Json& p : preparadas)
        listaDePartes.push_back(p);
    const QString modo = FilasDePrompts::modoDaConversa(conversa);
    // The conversation id comes from the queue's snapshot, not from the local conversa.id. Domain,
    // conversation and item id are sealed with the parts, which ties the content to this one item.
    Json payload{{"domain", json::js(QString::fromUtf16(kDominioDoPedidoDaFila))},
                 {"conversation_id", json::js(textoDe(fila->retrato, "conversation_id"))},
                 {"item_id", json::js(mensagem.id)},
                 {"source_device", json::js(fila->aparelhoId)},
                 {"parts", listaDePartes},
                 {"model", json::js(conversa.model)},
                 {"mode", json::js(modo)}};
    // The key is read after the waits, so a channel that was there at the start may be gone by
    // now; the send then stops instead of sealing with nothing.
    const QString chave = chaveDeTextoDaFila(conversa.id);
    if (chave.isEmpty()) throw ErroDeEstado(aguardaExecutor());
    const QString excesso =
        idioma::t(QStringLiteral("O prompt excede o tamanho permitido na fila compartilhada."));
    co_return co_await selarPayloadDaFilaParaTeste(std::move(payload), chave, excesso);
}

QCoro::Task<Json> selarPayloadDaFilaParaTeste(Json payload, QString chave, QString excesso) {
    auto selado = std::make_shared<Json>();
    // The estimate must be taken before the payload is moved into the closure below. It only
    // chooses the thread; the size limit is checked on the encoded bytes.
    const bool grande = json_fora::estimarTamanhoJson(payload) > json_fora::kLimiteInline;
    std::function<void()> selar = [payload = std::move(payload), chave, excesso, selado] {
        const QByteArray claro = json::bytes(payload);
        // The limit counts UTF-8 bytes, not characters: 262,128 bytes still pass and 262,129 fail.
        // An accented letter such as "ã" counts as two.
        if (claro.size() > kMaximoDoPayloadDaFila) throw json::ErroDeFormato(excesso.toStdString());
        *selado = CanalExecutorCrypto::cifrarBytes(claro, chave).toJson();
    };
    if (!grande) {
        selar();
        co_return std::move(*selado);
    }
    // The closure owns the payload and shares `selado` with this coroutine, so the worker touches
    // no variable of the suspended frame.
    const QString nome = QString::fromUtf16(kThreadDoSeloDaFila);
    co_await json_fora::_fora(nome, std::move(selar));
    co_return std::move(*selado);
}

QCoro::Task<ResultadoEnvio> enfileirarMensagemCompartilhadaParaTeste(Conversation conversa,
                                                                     Message mensagem) {
    const auto fila = filaCompartilhadaDe(conversa.id);
    if (!fila || fila->descartada) co_return ResultadoEnvio::indisponivel;
    const QStringList requisitos = _requisitosDaMensagemNaFila(mensagem);
    if (!requisitos.isEmpty()) _conferirSuporteAoPlanoNaFila(*fila);
    // Only items still waiting take a place. With a limit of 3, two "queued" and one
    // "pending_sync" fill the queue, while two "queued" and one in another state leave room for
    // one more.
    qsizetype esperando = 0;
    for (const Json& item : fila->itens()) {
        // Sending the same id again succeeds without a second item, even when the queue is full,
        // because the limit is judged only after the loop. The existing item must carry the
        // requirements the message needs, since the executor refuses a plan whose item lacks them.
        if (textoDe(item, "id") == mensagem.id) {
            const QStringList tem = FilaRemota::requisitosDoItem(item);
            for (const QString& r : requisitos)
                if (!tem.contains(r)) throw ConflitoNaFila(QStringLiteral("unsupported_requirements"));
            co_return ResultadoEnvio::enfileirado;
        }
        const QString estado = textoDe(item, "state");
        if (estado == u"queued" || estado == u"pending_sync") ++esperando;
    }
    if (esperando >= fila->limite()) co_return ResultadoEnvio::filaCheia;

    const QString dono = vizinhos().store().chaveDoDonoDasTarefas();
    const Json selado = co_await selarItemDaFilaParaTeste(conversa, mensagem);
    const auto mesmoDono = [&] {
        return vizinhos().store().chaveDoDonoDasTarefas() == dono && !fila->descartada;
    };
    if (!mesmoDono()) co_return ResultadoEnvio::indisponivel;

    // The queue may fill up between the count above and this call, so "queue_full" is handled here
    // as well. Other conflicts count as unavailable; errors of other types reach the caller.
    std::optional<ResultadoEnvio> recusa;
    try {
        co_await fila->adicionar(mensagem.id, selado, requisitos);
    } catch (const ConflitoNaFila& c) {
        recusa = c.codigo == u"queue_full" ? ResultadoEnvio::filaCheia : ResultadoEnvio::indisponivel;
    }
    if (recusa) co_return *recusa;
    // A snapshot of the previous owner's queue must not be written into the messages of the
    // account now signed in.
    if (!mesmoDono()) co_return ResultadoEnvio::indisponivel;
    co_await aplicarFilaCompartilhada(conversa.id, fila);
    anfitriao().agendarFila();
    co_return fila->pausada() ? ResultadoEnvio::enfileiradoEmPausa : ResultadoEnvio::enfileirado;
}

QCoro::Task<ResultadoEnvio> enfileirarCompartilhada(Conversation conversa, QString texto,
                                                    QList<ContentPart> anexos) {
    if (!filaCompartilhadaDe(conversa.id)) co_return ResultadoEnvio::indisponivel;
    QList<ContentPart> partes;
    // Empty text adds no part, so two attachments without text give a message of exactly two
    // parts.
    if (!texto.isEmpty()) partes.append(ContentPart::text(texto));
    partes.append(anexos);
    const qint64 agora = app_state::nowMs();
    // This new id also becomes the item's id in the queue, which is how a repeated send is
    // recognised.
    Message mensagem(app_state::newId(), conversa.id, QStringLiteral("user"), partes, agora, agora);
    mensagem.status = QString::fromLatin1(models::statusNaFila);
    mensagem.syncState = QStringLiteral("local");
    const ResultadoEnvio r = co_await enfileirarMensagemCompartilhadaParaTeste(conversa, mensagem);
    co_return r;
}

void conferirFilaDoPlano(const Conversation& conversa, const std::shared_ptr<FilaRemota>& fila) {
    // The queue must be the very object registered for the conversation. One that was replaced
    // during a wait fails the pointer comparison even if it serves the same conversation.
    const bool ok = conversa.conta.trimmed().toLower() == vizinhos().contaDasConversas() && fila &&
                    filaCompartilhadaDe(conversa.id) == fila && !fila->descartada && fila->pronta;
    if (!ok) throw ErroDeEstado(aguardaExecutor());
}

QCoro::Task<std::shared_ptr<FilaRemota>> prepararFilaDoPlano(Conversation conversa) {
    const qint64 geracao = estadoDasFilas().geracao;
    co_await prepararFilaCompartilhada(conversa, false, false);
    if (estadoDasFilas().geracao != geracao) throw ConflitoNaFila(QStringLiteral("account_changed"));
    const auto fila = filaCompartilhadaDe(conversa.id);
    if (fila) {
        // Synchronising comes before the support check so that the check reads what the executor
        // announces now. The full check runs last because synchronising waits; a null queue skips
        // this block and is refused there.
        co_await fila->sincronizar();
        _conferirSuporteAoPlanoNaFila(*fila);
    }
    conferirFilaDoPlano(conversa, fila);
    co_return fila;
}

QCoro::Task<> enfileirarPlanoCompartilhado(Conversation conversa, PlanoDoTurno plano,
                                           std::optional<Message> mensagem, QString mensagemId,
                                           QString revisao) {
    const auto fila = filaCompartilhadaDe(conversa.id);
    conferirFilaDoPlano(conversa, fila);
    // A plan is bound to the device it was approved for. If the queue has another executor,
    // nothing is sent and the error at the end is thrown.
    if (textoDe(fila->retrato, "executor_id") == plano.executor) {
        if (!mensagem) {
            const qint64 agora = app_state::nowMs();
            const Json referencia{{"message_id", json::js(mensagemId)},
                                  {"revision", json::js(revisao)},
                                  {"executor", json::js(plano.executor)}};
            // These three parts are what the executor demands of an approved plan: one text equal
            // to the plan, one "plano_aprovado" equal to the message id and one "plano_fila"
            // reference. As the approval id is the message id, queuing the same approval twice
            // meets the duplicate check.
            const QList<ContentPart> partes{
                ContentPart::text(plano.texto),
                ContentPart::metadado(plano.aprovacaoId, QStringLiteral("plano_aprovado")),
                ContentPart::metadado(json::texto(referencia), QStringLiteral("plano_fila"))};
            Message m(plano.aprovacaoId, conversa.id, QStringLiteral("user"), partes, agora, agora);
            m.status = QString::fromLatin1(models::statusNaFila);
            mensagem = m;
        }
        const ResultadoEnvio r = co_await enfileirarMensagemCompartilhadaParaTeste(conversa, *mensagem);
        // A full or unavailable queue falls through to the exception, so a normal return means the
        // plan is in the queue.
        if (r == ResultadoEnvio::enfileirado || r == ResultadoEnvio::enfileiradoEmPausa) co_return;
    }
    throw ErroDeEstado(aguardaExecutor());
}

QCoro::Task<bool> editarMensagemCompartilhada(QString conversaId, QString itemId, QString texto) {
    const auto fila = filaCompartilhadaDe(conversaId);
    const std::optional<Conversation> conversa = co_await vizinhos().db().getConversation(conversaId);
    if (!fila || !conversa || fila->descartada) co_return false;
    // Noted before the item is opened and sealed, and sent as the base of the edit, so the change
    // refers to the state it was made from.
    const qint64 revisao = fila->revisao();
    std::optional<Json> item;
    // Only a "queued" item can be edited; for one in another state, such as "pending_sync", the
    // method returns false.
    for (const Json& i : fila->itens())
        if (textoDe(i, "id") == itemId && textoDe(i, "state") == u"queued") item = i;
    if (!item) co_return false;
    const Json payload = item->value("payload", Json::object());
    Json aberto = co_await _abrirItemDaFila(*conversa, itemId, payload);
    Json partes = Json::array();
    const QString limpo = texto.trimmed();
    // The new text replaces all old text parts and goes first, with the rest in their order: text,
    // image, text edited to "oi" becomes "oi", image. Blank text keeps only the other parts, and
    // with none left the edit is refused.
    if (!limpo.isEmpty()) partes.push_back(Json{{"type", "text"}, {"text", json::js(limpo)}});
    if (const Json* antigas = json::campo(aberto, "parts"); antigas && antigas->is_array())
        for (const Json& p : *antigas)
            if (textoDe(p, "type") != u"text") partes.push_back(p);
    if (partes.empty()) co_return false;
    // Only the parts change; the model, mode and ids stay as they were sealed, whatever the
    // conversation uses now.
    aberto["parts"] = partes;
    const QString chave = chaveDeTextoDaFila(conversaId);
    if (chave.isEmpty()) throw ErroDeEstado(aguardaExecutor());
    const QString excesso = QStringLiteral("payload_too_large");
    const Json selado = co_await selarPayloadDaFilaParaTeste(std::move(aberto), chave, excesso);
    if (fila->descartada) co_return false;
    const Json corpo{{"item_id", json::js(itemId)}, {"payload", selado}};
    const QString acao = QStringLiteral("edit");
    const std::optional<qint64> base = revisao;
    co_await fila->operar(acao, corpo, base);
    co_await aplicarFilaCompartilhada(conversaId, fila);
    co_return true;
}

} // namespace FilasDePrompts
