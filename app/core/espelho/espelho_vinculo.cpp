// The push half of the mirror: linking a conversation to its server copy after a turn,
// attaching the turn's files and images to it, and revision-checked writes (rename,
// model, deletion) with one retry on a conflict.

#include "core/espelho/espelho.h"

#include "core/espelho/vida_do_espelho.h"

#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/json_fora.h"
#include "core/documentos/documentos.h"
#include "core/nucleo/cerca.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/projetos/casa_lumora.h"
#include "core/rede/transport_erro.h"
#include "core/registros/ids.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "plataforma/pastas.h"
#include "sync/ausentes_no_servidor.h"

#include <QFile>
#include <QFileInfo>

#include <string>

namespace {

// Sends local changes to the account's server copy and brings back the ids and revisions it
// answers with. After a turn, the conversation is linked first, then the user's attachments go up,
// then the answer's images, and last the model, since those uploads need the remote id. Renames
// and model changes share one path that retries a conflict and stores the new revision; deletions
// have their own, which passes unresolved errors to the caller. The revision lives in the database
// row and in the open conversation, and both are updated together, because the next write sends it
// to detect conflicts.
QString erroDe(std::exception_ptr e) {
    return depuracao::textoDoErro(e);
}

QString ultimoSegmento(const QString& caminho) {
    return QFileInfo(caminho).fileName();
}

// Only files the app keeps for itself leave the device: the library (where the composer
// copies attachments and generated and cached media live) and Application Support. A
// part pointing anywhere else (a tool's or a model's doing) is never uploaded.
// The program's own folder that holds `caminho` (its support folder or the library): the root
// every read of the part is fenced in, so a link there never leads the upload elsewhere.
std::optional<QString> raizDoApp(const QString& caminho) {
    // The library is tried before the support folder. A refusal by one fence only moves on to the
    // next root, and a path that is the root itself, whose relative form is ".", does not count as
    // a file inside it.
    for (const QString& raiz : {casa_lumora::pastaLocalDaBiblioteca(), pastas::suporteDoApp()}) {
        try {
            if (!raiz.isEmpty() && nucleo::Cerca(raiz).relativo(caminho) != u".") return raiz;
        } catch (const nucleo::ForaDaCerca&) {
        }
    }
    return std::nullopt;
}

// A test of the path alone, used to choose parts early; `abrirDoApp` finds the root again and
// opens through the fence when the file is read.
bool podeSubir(const QString& caminho) {
    return raizDoApp(caminho).has_value();
}

// The most of one image part read for the mirror.
constexpr qint64 kMaiorImagemLida = 64LL * 1024 * 1024;

// The file of a part opened beneath its root by the fence (worker thread); the refusal's text
// in `erro` otherwise.
nucleo::Descritor abrirDoApp(const QString& caminho, QString& erro) {
    try {
        const std::optional<QString> raiz = raizDoApp(caminho);
        // Thrown into the handler just below, so a path outside both roots and a refusal by the
        // fence give the caller the same result: an invalid descriptor and a text.
        if (!raiz) throw nucleo::ForaDaCerca(nucleo::MotivoDaRecusa::fora, caminho);
        return nucleo::Cerca(*raiz).abrirParaLer(caminho);
    } catch (const nucleo::ForaDaCerca& e) {
        erro = QString::fromUtf8(e.what());
        return {};
    }
}

// The conflict of a failed deletion; none when it answered 404 (gone: done). Anything
// but a conflict is thrown again.
std::optional<LlmException> conflitoDaExclusao(std::exception_ptr falha) {
    try {
        // Rethrowing is how the stored error's type is examined; one that is not an `LlmException`
        // matches no handler and continues to the caller.
        std::rethrow_exception(falha);
    } catch (const LlmException& e) {
        if (e.status == 404) return std::nullopt;
        if (e.status == 409) return e;
        throw;
    }
}

// The result of reading one file. An empty `erro` means the read worked, though `bytes` may still
// be empty.
struct ArquivoLido {
    QByteArray bytes;
    QString erro;
};

} // namespace

// Looks first for an id kept in the cache under account, conversation and message. Failing that,
// it strips the conversation's remote id: with remote id "r1", message "r1:m7" becomes "m7". Any
// other id is returned unchanged.
QString EspelhoDaConta::idRemotoDaMensagem(const Conversation& conversa, const Message& mensagem) const {
    if (const auto guardado = _a.idRemotoEmCache(conversa.conta + u'|' + conversa.id + u'|' + mensagem.id))
        return *guardado;
    const QString remoto = conversa.remoteId.value_or(QString());
    if (!remoto.isEmpty() && mensagem.id.startsWith(remoto + u':')) return mensagem.id.mid(remoto.size() + 1);
    return mensagem.id;
}

// Finds the server copy of a conversation and records the link. `conversa` is a reference updated
// in place, so the caller must keep it alive until the task ends. No link, no local row and a
// failed request all answer with no value.
QCoro::Task<std::optional<QString>> EspelhoDaConta::vincularRemotaParaTeste(ProviderProfile perfil,
                                                                            Conversation& conversa) {
    const vida_do_espelho::Uso uso(this);
    if (!perfil.zuSync || !conversa.sincroniza) co_return assincrono::copia(conversa.remoteId);
    if (!conversa.remoteId.value_or(QString()).isEmpty()) co_return assincrono::copia(conversa.remoteId);
    try {
        const QString chave = co_await _a.chaveDoPerfil(perfil.id);
        const ZuSync cliente(perfil.baseUrl, chave, ZuSync::limitePadraoMs);
        const auto idRemoto = co_await cliente.vinculo(conversa.id);
        if (!idRemoto) co_return std::nullopt;
        // The row is read after the request, since it may have been deleted or linked while the
        // server was answering; the link is then written on the current row and not on the
        // caller's older copy.
        auto linha = co_await _a.banco().getConversation(conversa.id);
        if (!linha) co_return std::nullopt;
        if (!linha->remoteId.value_or(QString()).isEmpty()) co_return linha->remoteId;

        const auto outra = co_await _a.banco().byRemoteId(*idRemoto);
        // Another local row already holds this remote id, so two rows stand for one server
        // conversation and are joined. The caller's copy takes the id only if its own row is the
        // one kept, but the id is returned either way.
        if (outra && outra->id != linha->id) {
            const QString caminho = QStringLiteral("vinculo");
            const auto fica = co_await juntarDuplicadasParaTeste(*linha, *outra, caminho, caminho);
            if (fica && fica->id == conversa.id) conversa.remoteId = *idRemoto;
            co_return idRemoto;
        }
        linha->remoteId = *idRemoto;
        linha->syncState = QStringLiteral("synced");
        co_await _a.banco().upsertConversation(*linha);
        conversa.remoteId = *idRemoto;
        _a.mudarConversaAberta(conversa.id, [&](Conversation& c) {
            c.remoteId = *idRemoto;
            c.syncState = QStringLiteral("synced");
        });
        co_await _a.recarregarConversas();
        // The workspace pass is started without being awaited, so the link is returned without
        // waiting for it.
        assincrono::soltar(sincronizarEspaco(), u"[espaco] "_qs);
        co_return idRemoto;
    } catch (...) {
        depuracao::escrever(u"vínculo remoto falhou: "_qs + erroDe(std::current_exception()));
    }
    co_return std::nullopt;
}

// Runs after a turn with its own copies of the arguments. Without a remote id it ends at once, as
// there is nowhere to attach anything.
QCoro::Task<> EspelhoDaConta::finalizarEspelhoRemoto(ProviderProfile perfil, Conversation conversa,
                                                     Message resposta) {
    const vida_do_espelho::Uso uso(this);
    const auto idRemoto = co_await vincularRemotaParaTeste(perfil, conversa);
    if (!idRemoto || idRemoto->isEmpty()) co_return;
    const QString chave = co_await _a.chaveDoPerfil(perfil.id);
    const ZuSync cliente(perfil.baseUrl, chave, ZuSync::limitePadraoMs);
    co_await subirAnexosRecentesParaTeste(cliente, conversa, *idRemoto);

    // The answer's images, read on a worker.
    QList<qsizetype> posicoes;
    // `posicoes`, `caminhos` and later `lidos` run in parallel: entry k of each concerns the same
    // part of the answer.
    QStringList caminhos;
    for (qsizetype i = 0; i < resposta.parts.size(); ++i) {
        const ContentPart& p = resposta.parts[i];
        const QString caminho = p.path().value_or(QString());
        if (p.type() != u"image" || caminho.isEmpty()) continue;
        if (!podeSubir(caminho)) {
            depuracao::escrever(u"[midia-sync] nao li "_qs + caminho + u": fora das pastas do app");
            continue;
        }
        posicoes.append(i);
        caminhos.append(caminho);
    }
    // Read on a worker; the interface thread only waits.
    QList<ArquivoLido> lidos;
    // Named first (see core/base/gcc12.h).
    const std::function<void()> ler = [&lidos, &caminhos] {
        // The lambda uses this coroutine's locals by reference, which holds because the coroutine
        // stays suspended, with its frame alive, until the worker is done.
        for (const QString& c : caminhos) {
            QString erro;
            const nucleo::Descritor d = abrirDoApp(c, erro);
            if (!d.valido()) {
                // A refused file still adds an entry; leaving it out would shift the later results
                // onto the wrong parts.
                lidos.append({{}, erro});
                continue;
            }
            try {
                // The read is capped at 64 MiB, and a runtime error from it becomes the text of
                // this one image, so the others are still read.
                lidos.append({nucleo::lerDescritor(d.fd(), kMaiorImagemLida, c), {}});
            } catch (const std::runtime_error& e) {
                lidos.append({{}, QString::fromUtf8(e.what())});
            }
        }
    };
    co_await json_fora::_fora(QStringLiteral("anexos"), ler);
    QStringList dataUrls;
    QList<bool> sensiveis;
    // Maps the images really sent back to their parts. If parts 1, 3 and 4 are images and 3 turns
    // out empty, this holds 1 and 4.
    QList<qsizetype> enviadas;
    QList<qint64> tamanhos;
    for (qsizetype k = 0; k < lidos.size(); ++k) {
        const ContentPart& p = resposta.parts[posicoes[k]];
        if (!lidos[k].erro.isEmpty()) {
            depuracao::escrever(u"[midia-sync] nao li "_qs + caminhos[k] + u": " + lidos[k].erro);
            continue;
        }
        if (lidos[k].bytes.isEmpty()) continue;
        dataUrls.append(u"data:"_qs + p.mime().value_or(u"image/jpeg"_qs) + u";base64," +
                        QString::fromLatin1(lidos[k].bytes.toBase64()));
        sensiveis.append(p.sensitive());
        enviadas.append(posicoes[k]);
        // The size of the raw bytes, not of the Base64 text, because it is compared with the file
        // sizes the server states.
        tamanhos.append(lidos[k].bytes.size());
    }

    if (!dataUrls.isEmpty()) {
        try {
            const ZuConversation r = co_await cliente.attachImages(*idRemoto, dataUrls, sensiveis);
            QList<ZuCloudFile> arquivos;
            // Searches from the end for the newest assistant message and takes only its image
            // files; earlier messages are not considered.
            for (qsizetype i = r.messages.size() - 1; i >= 0; --i)
                if (r.messages[i].role == u"assistant") {
                    for (const ZuCloudFile& f : r.messages[i].files)
                        if (f.isImage) arquivos.append(f);
                    break;
                }
            // Each sent image takes the first unused stored image of its own size: an older
            // or reordered file never lends its cloud id to another picture. A server that
            // states no sizes, or stores images re-encoded, is paired by position instead.
            QList<qsizetype> pares(enviadas.size(), -1);
            // Sent sizes 500 and 800 against stored sizes 300, 800 and 500 give the pairs 2 and 1.
            // The set keeps two images of equal size from taking the same stored file.
            QSet<qsizetype> usados;
            for (qsizetype k = 0; k < enviadas.size(); ++k)
                for (qsizetype j = 0; j < arquivos.size(); ++j)
                    if (!usados.contains(j) && arquivos[j].size == tamanhos[k]) {
                        pares[k] = j;
                        usados.insert(j);
                        break;
                    }
            // For images with no match by size: if both stored files state 0, the sent images 0
            // and 1 take files 0 and 1. A position already taken is not reused, and that image
            // stays unpaired.
            for (qsizetype k = 0; k < enviadas.size(); ++k)
                if (pares[k] < 0 && k < arquivos.size() && !usados.contains(k)) {
                    pares[k] = k;
                    usados.insert(k);
                }
            for (qsizetype k = 0; k < enviadas.size(); ++k) {
                const qsizetype achado = pares[k];
                if (achado < 0) {
                    depuracao::escrever(u"[midia-sync] imagem sem arquivo no servidor: "_qs +
                                        resposta.parts[enviadas[k]].path().value_or(QString()));
                    continue;
                }
                const ZuCloudFile& f = arquivos[achado];
                const ContentPart& p = resposta.parts[enviadas[k]];
                // The part is rebuilt with its local path kept, and the cloud id and index added.
                // It is marked sensitive if either side says so, so the upload cannot remove that
                // mark.
                resposta.parts[enviadas[k]] =
                    ContentPart::image(p.mime().value_or(f.mime), p.path().value_or(QString()),
                                       {.cloudId = f.id,
                                        .fonte = p.fonte(),
                                        .remoteIndex = f.index,
                                        .sensitive = p.sensitive() || f.sensitive,
                                        .storage = QStringLiteral("cloud")});
            }
            resposta.updatedAt = app_state::nowMs();
            co_await _a.banco().upsertMessage(resposta);
            _a.substituirMensagemAberta(resposta);
            if (auto linha = co_await _a.banco().getConversation(conversa.id)) {
                // The reply's revision goes into a freshly read row, this function's copy and the
                // open conversation; an older one would make the next write conflict.
                linha->revision = r.revision;
                co_await _a.banco().upsertConversation(*linha);
            }
            conversa.revision = r.revision;
            _a.mudarConversaAberta(conversa.id, [&](Conversation& c) { c.revision = r.revision; });
        } catch (...) {
            // When the upload itself throws, the answer's parts are unchanged, and the model
            // update below still runs.
            depuracao::escrever(u"[midia-sync] imagem ficou local, envio falhou: "_qs +
                                erroDe(std::current_exception()));
        }
    }

    // Read again because the attachment upload works on its own copy of the conversation and
    // stores its new revision only in the row and the open conversation. Sending the revision held
    // here could conflict for nothing.
    if (const auto linha = co_await _a.banco().getConversation(conversa.id))
        co_await sincronizarModeloNoServidor(*linha);
}

// Tries a write with the local revision and, on a 409, once more with the server's. With 7 here
// and 9 there, it writes against 7, gets the conflict, then writes against 9. It answers with the
// conversation on success and with no value otherwise. An empty `aindaValido` means there is no
// context to check.
QCoro::Task<std::optional<ZuConversation>> EspelhoDaConta::patchComRevisaoParaTeste(
    QString idRemoto, EscritaComRevisao escrever, qint64 revisaoLocal, LeituraDaRevisao revisaoAtual,
    QString palavra, std::function<bool()> aindaValido, std::function<void()> aoDesistirDoConflito) {
    const vida_do_espelho::Uso uso(this);
    const auto valido = [&aindaValido] { return !aindaValido || aindaValido(); };
    if (!valido()) co_return std::nullopt;
    std::exception_ptr primeira;
    try {
        // A local revision of 0 or below means none is known, so the write goes out without one.
        co_return co_await escrever(revisaoLocal > 0 ? std::optional(revisaoLocal) : std::nullopt);
    } catch (...) {
        // Errors are stored and handled after the block because C++ does not allow `co_await`
        // inside a catch handler, and the steps below need it.
        primeira = std::current_exception();
    }
    bool daConta = false;
    std::optional<int> status;
    std::optional<qint64> revisaoDita;
    try {
        std::rethrow_exception(primeira);
    } catch (const LlmException& e) {
        daConta = true;
        status = e.status;
        revisaoDita = ausentes_no_servidor::revisaoDoConflito(e);
    } catch (...) {
    }
    const QString naoAtualizei = u"[sync] nao atualizei "_qs + palavra + u" remoto: " + erroDe(primeira);
    // An error that is not an `LlmException` carries no status to act on, so it is logged and not
    // retried.
    if (!daConta) {
        depuracao::escrever(naoAtualizei);
        co_return std::nullopt;
    }
    // The context is checked before anything is recorded: if the account changed during the
    // request, a 404 must not mark a conversation as missing under the new one.
    if (!valido()) co_return std::nullopt;
    if (status == 404) {
        co_await marcarRemotaAusenteParaTeste(idRemoto);
        co_return std::nullopt;
    }
    if (status != 409) {
        depuracao::escrever(naoAtualizei);
        co_return std::nullopt;
    }
    std::exception_ptr segunda;
    try {
        // The revision named by the conflict saves a request; the server copy is read only when
        // the error does not state one.
        const qint64 revisao = revisaoDita ? *revisaoDita : co_await revisaoAtual();
        // Reading the revision may have suspended, so the context is checked again before the
        // second write goes out.
        if (!valido()) co_return std::nullopt;
        co_return co_await escrever(revisao);
    } catch (...) {
        segunda = std::current_exception();
    }
    if (!valido()) co_return std::nullopt;
    // This also covers an error from reading the revision. A 404 marks the conversation missing;
    // any other second failure calls the give-up callback, which a failure of the first write
    // alone never does.
    if (statusDe(segunda) == 404)
        co_await marcarRemotaAusenteParaTeste(idRemoto);
    else if (aoDesistirDoConflito)
        aoDesistirDoConflito();
    depuracao::escrever(u"[sync] "_qs + palavra + u" remoto em conflito de novo; desisto: " +
                        erroDe(segunda));
    co_return std::nullopt;
}

// Stores a revision answered by the server, checking the context before and after each wait. Only
// the revision changes, on a row read just now, so other fields edited during the request keep
// their values.
QCoro::Task<> EspelhoDaConta::_guardarRevisao(QString idLocal, qint64 revisao,
                                              std::function<bool()> aindaValido) {
    const vida_do_espelho::Uso uso(this);
    const auto valido = [&aindaValido] { return !aindaValido || aindaValido(); };
    if (!valido()) co_return;
    auto linha = co_await _a.banco().getConversation(idLocal);
    if (!valido() || !linha) co_return;
    linha->revision = revisao;
    co_await _a.banco().upsertConversation(*linha);
    if (!valido()) co_return;
    _a.mudarConversaAberta(idLocal, [revisao](Conversation& c) { c.revision = revisao; });
}

namespace {

// The account and the local owner, as they were when a write began.
struct Contexto {
    QString perfil;
    QString dono;
    QString conta;
};

} // namespace

// A title or model write on the server copy: checked against the account and owner of
// when it began, retried once on a conflict, its answered revision stored here.
QCoro::Task<> EspelhoDaConta::_escreverNaCopia(Conversation conversa, QString palavra, EscritaNaCopia escrita,
                                               bool avisarAoDesistir) {
    const vida_do_espelho::Uso uso(this);
    const auto perfil = _a.provedorDaSincronia();
    const QString idRemoto = conversa.remoteId.value_or(QString());
    // Without a sync provider or a remote id, or with the copy already marked missing, there is
    // nothing to write to.
    if (!perfil || idRemoto.isEmpty() || remotaAusenteNoServidor(idRemoto)) co_return;
    const QString chave = co_await _a.chaveDoPerfil(perfil->id);
    const ZuSync cliente(perfil->baseUrl, chave, ZuSync::limitePadraoMs);
    const auto conta = _a.conta();
    const Contexto antes{perfil->id, _a.contaDasConversas(), conta ? conta->id : QString()};
    // `antes` is captured by value because copies of this check travel with the write and the
    // callback. A signed-out account compares as an empty id on both sides, so signing in or out
    // during the write also ends its validity.
    auto aindaValido = [this, antes] {
        const auto p = _a.provedorDaSincronia();
        const auto c = _a.conta();
        return p && p->id == antes.perfil && _a.contaDasConversas() == antes.dono &&
               (c ? c->id : QString()) == antes.conta;
    };
    EscritaComRevisao escrever = [cliente, idRemoto, escrita](std::optional<qint64> r) {
        return escrita(cliente, idRemoto, r);
    };
    // A coroutine lambda's captures live in the closure and not in the coroutine's frame. The
    // closure is passed by value to `patchComRevisaoParaTeste`, whose frame keeps it alive while
    // the read is awaited.
    LeituraDaRevisao ler = [cliente, idRemoto]() -> QCoro::Task<qint64> {
        const ZuConversation c = co_await cliente.get(idRemoto);
        co_return c.revision;
    };
    std::function<void()> desistir;
    if (avisarAoDesistir)
        desistir = [this, aindaValido] {
            // The notice is set only if the account is still the one that asked for the write,
            // though listeners are notified in both cases.
            if (aindaValido())
                _a.definirAvisoDeSync(idioma::t(u"O nome mudou aqui, mas não no servidor."_qs));
            _a.notificar();
        };
    const auto r = co_await patchComRevisaoParaTeste(idRemoto, escrever, conversa.revision, ler, palavra,
                                                     aindaValido, desistir);
    // No value means that the write did not go through, and the stored revision must then stay as
    // it is.
    if (r) co_await _guardarRevisao(conversa.id, r->revision, aindaValido);
}

// The title is copied out first because the conversation is moved into the shared write. If the
// retry after a conflict fails too, the user is told that the server kept the old name.
QCoro::Task<> EspelhoDaConta::renomearNoServidor(Conversation conversa) {
    const vida_do_espelho::Uso uso(this);
    const QString titulo = conversa.title;
    EscritaNaCopia escrita = [titulo](ZuSync c, QString id, std::optional<qint64> r) {
        return c.rename(id, titulo, r);
    };
    co_await _escreverNaCopia(std::move(conversa), QStringLiteral("nome"), escrita, true);
}

// Sends the model without a notice to the user on giving up. Errors are logged here, so this last
// step after a turn does not fail its caller; `renomearNoServidor` lets them through.
QCoro::Task<> EspelhoDaConta::sincronizarModeloNoServidor(Conversation conversa) {
    const vida_do_espelho::Uso uso(this);
    if (!conversa.sincroniza) co_return;
    const QString modelo = conversa.model;
    EscritaNaCopia escrita = [modelo](ZuSync c, QString id, std::optional<qint64> r) {
        return c.patchModel(id, modelo, r);
    };
    try {
        co_await _escreverNaCopia(std::move(conversa), QStringLiteral("motor"), escrita, false);
    } catch (...) {
        depuracao::escrever(u"[modelo-sync] nao atualizei o motor remoto: "_qs +
                            erroDe(std::current_exception()));
    }
}

// Continues a deletion that met a conflict, with at most two more tries. If the conflict names
// revision 5, it deletes against 5; if that conflicts naming 6, it deletes against 6; a third
// conflict is thrown to the caller.
QCoro::Task<> EspelhoDaConta::apagarRemotaReaplicando(ZuSync cliente, QString idRemoto,
                                                      LlmException primeira) {
    const vida_do_espelho::Uso uso(this);
    LlmException ultima = std::move(primeira);
    for (int tentativa = 0; tentativa < 2; ++tentativa) {
        std::optional<qint64> revisao = ausentes_no_servidor::revisaoDoConflito(ultima);
        std::exception_ptr falha;
        try {
            // When the conflict does not name a revision, it is read from the server; a 404 from
            // this read also ends the work as done.
            if (!revisao) {
                const ZuConversation c = co_await cliente.get(idRemoto);
                revisao = c.revision;
            }
            co_await cliente.delete_(idRemoto, revisao);
            co_return;
        } catch (...) {
            falha = std::current_exception();
        }
        // Gone already, whether the read or the deletion found out.
        const auto conflito = conflitoDaExclusao(falha);
        // No conflict here means a 404. Errors other than 404 and 409 have already left through
        // `conflitoDaExclusao`.
        if (!conflito) co_return;
        ultima = *conflito;
    }
    throw ultima;
}

// Does nothing for a conversation that was never linked or when there is no client. A 404 counts
// as deleted, a conflict goes on to `apagarRemotaReaplicando`, and other errors reach the caller,
// who therefore learns that the server copy may remain.
QCoro::Task<> EspelhoDaConta::apagarNoServidor(Conversation conversa) {
    const vida_do_espelho::Uso uso(this);
    const QString idRemoto = conversa.remoteId.value_or(QString());
    if (idRemoto.isEmpty()) co_return;
    auto cliente = co_await _cliente();
    if (!cliente) co_return;
    std::exception_ptr falha;
    try {
        co_await cliente->delete_(idRemoto,
                                  conversa.revision > 0 ? std::optional(conversa.revision) : std::nullopt);
        co_return;
    } catch (...) {
        falha = std::current_exception();
    }
    const auto conflito = conflitoDaExclusao(falha);
    if (!conflito) co_return;
    co_await apagarRemotaReaplicando(*cliente, idRemoto, *conflito);
}

// Uploads the files of one message, by default the conversation's latest from the user, and
// records their cloud ids in it. Errors are logged and not thrown, so the caller goes on to its
// next step.
QCoro::Task<> EspelhoDaConta::subirAnexosRecentesParaTeste(ZuSync cliente, Conversation conversa,
                                                           QString idRemoto,
                                                           std::optional<Message> mensagemAlvo,
                                                           QString mensagemRemota) {
    const vida_do_espelho::Uso uso(this);
    try {
        std::optional<Message> alvo = mensagemAlvo;
        if (!alvo) {
            const QList<Message> todas = co_await _a.banco().listMessages(conversa.id);
            for (qsizetype i = todas.size() - 1; i >= 0; --i)
                if (todas[i].role == u"user") {
                    alvo = todas[i];
                    break;
                }
            if (!alvo) co_return;
        }
        Message mensagem = *alvo;

        QList<qsizetype> posicoes;
        QStringList caminhos;
        QStringList nomes;
        for (qsizetype i = 0; i < mensagem.parts.size(); ++i) {
            const ContentPart& p = mensagem.parts[i];
            if (p.type() != u"image" && p.type() != u"doc") continue;
            // Parts already in the cloud are passed over, so a repeated call sends only what is
            // still local.
            if (p.naNuvem()) continue;
            const QString caminho = p.path().value_or(QString()).trimmed();
            if (caminho.isEmpty()) continue;
            const QFileInfo info(caminho);
            if (!info.isFile() || !podeSubir(caminho)) continue;
            // A name recorded in the part wins over the file's own; the library's rule below is
            // applied to whichever was chosen.
            const QString nome = !p.nome().value_or(QString()).trimmed().isEmpty() ? p.nome()->trimmed()
                                                                                   : ultimoSegmento(caminho);
            if (!Documentos::permitidoNaBiblioteca(nome)) continue;
            // Empty files and those over the limit are left out and stay local. The size is
            // checked again while reading, as the file can change before then.
            if (info.size() < 1 || info.size() > tetoDoAnexo) continue;
            posicoes.append(i);
            caminhos.append(caminho);
            nomes.append(nome);
        }
        if (posicoes.isEmpty()) co_return;

        // The files' list is written into the request's body on a worker: each file read and
        // Base64-encoded piece by piece (pieces of a multiple of three bytes encode on their
        // own) straight into the body, which is made room for once.
        const ZuSync::EscritaDeArquivos escrever = [&](QByteArray& corpo) -> QString {
            // A 10-byte file takes (10 + 2) / 3 * 4 = 16 characters of Base64, and 512 more are
            // reserved for its fields. This is an estimate: the body can still grow.
            qint64 esperado = 2;
            for (const QString& caminho : std::as_const(caminhos))
                esperado += (QFileInfo(caminho).size() + 2) / 3 * 4 + 512;
            corpo.reserve(corpo.size() + esperado + 256);
            corpo += '[';
            for (qsizetype k = 0; k < caminhos.size(); ++k) {
                QString erro;
                QFile f;
                // `liberar` hands the descriptor to the QFile, which closes it because of
                // `AutoCloseHandle`. After a refusal the descriptor is invalid, the open fails and
                // `erro` holds the reason.
                if (!f.open(abrirDoApp(caminhos[k], erro).liberar(), QIODevice::ReadOnly,
                            QFileDevice::AutoCloseHandle))
                    return caminhos[k] + u": " + (erro.isEmpty() ? f.errorString() : erro);
                const ContentPart& p = mensagem.parts[posicoes[k]];
                Json o = Json::object();
                // This is the part's place in the message and not in the list of files, so the
                // reply can be matched to parts even though some were skipped.
                o["client_index"] = posicoes[k];
                o["mime"] = json::utf8(p.mime().value_or(QString()).isEmpty() ? Documentos::mimeDe(nomes[k])
                                                                              : *p.mime());
                o["name"] = json::utf8(nomes[k]);
                // The object's fields in the order a serialised object gives them: "base64" first.
                if (k > 0) corpo += ',';
                corpo += "{\"base64\":\"";
                qint64 lidos = 0;
                // Each full piece is 3,145,728 bytes and becomes 4,194,304 characters. Only the
                // last piece can end in padding, so the joined text is one valid Base64 string.
                for (QByteArray pedaco = f.read(3 << 20); !pedaco.isEmpty(); pedaco = f.read(3 << 20)) {
                    // A file that grew past the limit since it was looked at is not sent cut.
                    lidos += pedaco.size();
                    if (lidos > tetoDoAnexo)
                        return caminhos[k] + u": " +
                               QString::fromUtf8(nucleo::LeituraExcedida(tetoDoAnexo, caminhos[k]).what());
                    corpo += pedaco.toBase64();
                }
                // An empty read ends the loop both at the end of the file and on an error, so the
                // two are told apart here.
                if (f.error() != QFileDevice::NoError) return caminhos[k] + u": " + f.errorString();
                const QByteArray campos = json::bytes(o);
                corpo += "\",";
                // Drops the opening brace of the serialised fields to join them to the object
                // begun by hand, giving {"base64":"AAAA","client_index":2, and so on up to the
                // closing brace.
                corpo.append(campos.constData() + 1, campos.size() - 1);
            }
            corpo += ']';
            return {};
        };
        const Json resposta = co_await cliente.attachFiles(idRemoto, escrever, mensagemRemota, mensagem.role);
        const Json* subidos = json::campo(resposta, "uploaded");
        if (subidos && subidos->is_array()) {
            qsizetype k = -1;
            for (const Json& e : *subidos) {
                if (!e.is_object()) continue;
                // Counts the objects in the reply, including those skipped below. If parts 1 and 4
                // were sent and the second object lacks an index, `k` is 1 and part 4 is chosen.
                ++k;
                std::optional<qint64> posicao = json::inteiroTruncado(e, "client_index");
                if (!posicao && k < posicoes.size()) posicao = posicoes[k];
                const QString id = json::campo(e, "id") ? json::formaDeTexto(e["id"]) : QString();
                // The index comes from the reply, so it is checked against the parts before use;
                // an entry without an id changes nothing.
                if (!posicao || *posicao < 0 || *posicao >= mensagem.parts.size() || id.isEmpty()) continue;
                const ContentPart& p = mensagem.parts[*posicao];
                const std::optional<qint64> indice = json::inteiroTruncado(e, "index");
                if (p.type() == u"image") {
                    mensagem.parts[*posicao] =
                        ContentPart::image(p.mime().value_or(u"image/jpeg"_qs), p.path().value_or(QString()),
                                           {.cloudId = id,
                                            .fonte = p.fonte(),
                                            .remoteIndex = indice,
                                            .sensitive = p.sensitive(),
                                            .storage = QStringLiteral("cloud")});
                } else {
                    // The document part is built anew, so each local field worth keeping must be
                    // copied here; one left out would be lost when the message is stored.
                    ContentPart::Campos d;
                    d.type = QStringLiteral("doc");
                    d.path = p.path();
                    d.mime = p.mime().value_or(u"application/octet-stream"_qs);
                    d.nome = p.nome().value_or(ultimoSegmento(p.path().value_or(QString())));
                    // A stored document part reads a missing size as 0.
                    d.tamanho = p.tamanho().value_or(0) > 0 ? *p.tamanho()
                                                            : json::inteiroTruncado(e, "size").value_or(0);
                    d.lido = p.campos().lido;
                    d.motivo = p.motivo();
                    d.remoteIndex = indice;
                    d.cloudId = id;
                    d.storage = QStringLiteral("cloud");
                    mensagem.parts[*posicao] = ContentPart(std::move(d));
                }
            }
        }
        mensagem.updatedAt = app_state::nowMs();
        co_await _a.banco().upsertMessage(mensagem);
        _a.substituirMensagemAberta(mensagem);

        const Json* c = json::campo(resposta, "conversation");
        const std::optional<qint64> revisao =
            c && c->is_object() ? json::inteiroTruncado(*c, "revision") : std::nullopt;
        // A missing revision or one below 1 leaves the stored value in place.
        if (revisao && *revisao >= 1) {
            if (auto linha = co_await _a.banco().getConversation(conversa.id)) {
                linha->revision = *revisao;
                co_await _a.banco().upsertConversation(*linha);
                _a.mudarConversaAberta(linha->id, [&](Conversation& aberta) { aberta.revision = *revisao; });
            }
        }
    } catch (...) {
        depuracao::escrever(u"[arquivo-sync] anexo ficou local: "_qs + erroDe(std::current_exception()));
    }
}

// Uploads what is still local in one given message, and asks for a client only if there is such a
// part.
QCoro::Task<> EspelhoDaConta::subirAnexosLegadosDaSinapse(Conversation conversa, QString idRemoto,
                                                          Message mensagem) {
    const vida_do_espelho::Uso uso(this);
    const bool temLocal =
        std::any_of(mensagem.parts.cbegin(), mensagem.parts.cend(), [](const ContentPart& p) {
            return (p.type() == u"image" || p.type() == u"doc") && !p.naNuvem();
        });
    if (!temLocal) co_return;
    const QString dono = _a.contaDasConversas();
    const auto cliente = co_await _cliente();
    // The owner is compared again after the wait for the client; if the user changed accounts
    // meanwhile, the files must not go to the new one.
    if (!cliente || _a.contaDasConversas() != dono) co_return;
    const QString proprio = mensagem.id;
    // The message is named explicitly, both as the local target and by its own id for the server,
    // so the upload does not fall back to the latest user message.
    co_await subirAnexosRecentesParaTeste(*cliente, conversa, idRemoto, mensagem, proprio);
}
