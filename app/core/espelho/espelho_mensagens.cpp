// Rebuilding the messages of a server conversation. Local messages are a source of
// files already on disk and of what only this device knows; inline images are cached,
// cloud files downloaded or reused, documents read. Decoding, downloads' storage and
// document reading run on worker threads.

#include "core/espelho/espelho.h"

#include "core/espelho/vida_do_espelho.h"

#include "core/base/depuracao.h"
#include "core/base/json_fora.h"
#include "core/documentos/documentos.h"
#include "core/documentos/imagem_compacta.h"
#include "core/tarefas/retomada_duravel.h"
#include "core/texto/contexto_interno.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QUrl>

namespace {

// Decides, together with the server's isImage flag, whether a cloud file becomes an image part or
// goes through document reading.
const QSet<QString>& extensoesDeImagem() {
    static const QSet<QString> s{u"jpg"_qs, u"jpeg"_qs, u"png"_qs, u"webp"_qs, u"gif"_qs};
    return s;
}

// True only for a regular file; an absent or empty path and a directory all fail.
bool arquivoExiste(const std::optional<QString>& caminho) {
    return caminho && !caminho->isEmpty() && QFileInfo(*caminho).isFile();
}

// A cloud file's place on disk, plus the source and sensitive mark of the local part it was taken
// from, so that reuse does not lose them. An empty fonte means no known source.
struct CopiaLocal {
    QString path;
    QString fonte;
    bool sensitive = false;
};

} // namespace

namespace app_state {

// Fills gaps only: a value the rebuilt message already has is kept, and the local one is used
// where it is absent. With no local message nothing changes.
void preservarMetadadosLocais(Message& reconstruida, std::optional<Message> local) {
    if (!local) return;
    if (!reconstruida.parentId) reconstruida.parentId = local->parentId;
    if (!reconstruida.tokensIn) reconstruida.tokensIn = local->tokensIn;
    if (!reconstruida.tokensOut) reconstruida.tokensOut = local->tokensOut;
    if (!reconstruida.duracaoMs) reconstruida.duracaoMs = local->duracaoMs;
    if (reconstruida.reasoning.isEmpty()) reconstruida.reasoning = local->reasoning;
    if (reconstruida.sources.isEmpty() && !local->sources.isEmpty()) reconstruida.sources = local->sources;
    if (reconstruida.acoes.isEmpty() && !local->acoes.isEmpty()) reconstruida.acoes = local->acoes;
    // Each kind is carried over whole or not at all. If the rebuilt message already has a "plano",
    // no local "plano" is added, which avoids duplicates; if it has none, all local ones are
    // appended in order.
    for (const QString tipo : {u"plano"_qs, u"mencao"_qs, u"plano_aprovado"_qs, u"plano_fila"_qs}) {
        const bool tem = std::any_of(reconstruida.parts.cbegin(), reconstruida.parts.cend(),
                                     [&](const ContentPart& p) { return p.type() == tipo; });
        if (tem) continue;
        for (const ContentPart& p : std::as_const(local->parts))
            if (p.type() == tipo) reconstruida.parts.append(p);
    }
    // Runs before the execucao fallback below, so it sees the rebuilt message's own value and not
    // one copied from the local message.
    retomada_duravel::reconciliarConclusaoRemota(reconstruida, *local);
    if (!reconstruida.execucao) reconstruida.execucao = local->execucao;
    reconstruida.compacted = reconstruida.compacted || local->compacted;
}

} // namespace app_state

// Builds one local message per server message, in server order, leaving out internal context and
// entirely empty ones. Parameters are taken by value because the coroutine outlives the call
// expression that started it.
QCoro::Task<QList<Message>> EspelhoDaConta::_reconstruirMensagens(ProviderProfile perfil,
                                                                  ZuConversation remota, QString idLocal,
                                                                  QList<Message> locais) {
    const vida_do_espelho::Uso uso(this);
    // Takes over the list, so locais must not be used after this; local counterparts are found
    // through casar.
    MedidoLocal medido(std::move(locais));
    // Created at the first download and then shared, so a conversation whose files are all on disk
    // never asks for the key.
    std::optional<ZuSync> cliente;
    QList<Message> r;

    for (qsizetype i = 0; i < remota.messages.size(); ++i) {
        // Copies, not references: they live in this frame across the waits below.
        const ZuMessage m = remota.messages.at(i);
        if (contexto_interno::mensagemDeContextoInterno(m.content)) continue;
        // A message without text is kept as long as it carries metadata, images, files or deleted
        // media.
        if (m.content.trimmed().isEmpty() && m.metadataParts.isEmpty() && m.images.isEmpty() &&
            m.files.isEmpty() && m.deletedMedia.isEmpty())
            continue;
        // Conversation "c1" and message "m7" give "c1:m7". Parent ids below are built the same
        // way, which is what makes them point to rebuilt messages.
        const QString id = remota.id + u':' + m.id;
        // Any role other than assistant is stored as user.
        const QString papel = m.role == u"assistant" ? QStringLiteral("assistant") : QStringLiteral("user");
        const std::optional<Message> local = medido.casar(id, papel);
        // Attachments keyed by remote index. The map iterates in ascending key order, which sets
        // their order in the message, and a later insert under the same key replaces the earlier
        // part.
        QMap<qint64, ContentPart> mapa;

        // Inline images, cached on a worker.
        if (!m.images.isEmpty()) {
            QList<std::optional<imagem_compacta::ImagemGuardada>> guardadas;
            const QStringList urls = m.images;
            // Named first (see core/base/gcc12.h).
            const std::function<void()> cachear = [&guardadas, &urls] {
                for (const QString& u : urls)
                    guardadas.append(imagem_compacta::cachearImagemRemota(u));
            };
            // The worker writes through references into this frame, so the list may be read only
            // after this wait.
            co_await json_fora::_fora(QStringLiteral("imagens-remotas"), cachear);
            for (qsizetype j = 0; j < guardadas.size(); ++j) {
                // A failed image keeps its empty slot, so the images after it still line up with
                // their indexes and sensitive marks.
                if (!guardadas[j]) continue;
                // Falls back to the position when the server sent fewer indexes than images: with
                // indexes {4} and two images, the keys are 4 and 1.
                const qint64 chave = j < m.imageIndexes.size() ? m.imageIndexes[j] : j;
                mapa.insert(chave, ContentPart::image(
                                       guardadas[j]->mime, guardadas[j]->path,
                                       {.remoteIndex = chave,
                                        .sensitive = j < m.imageSensitive.size() && m.imageSensitive[j]}));
            }
        }

        // Cloud files: reused from disk when possible, else downloaded.
        QSet<qsizetype> usadas;
        for (const ZuCloudFile f : m.files) {
            if (f.video) {
                const QString idDoVideo = json::formaDeTexto(f.video->value("id", Json()));
                const bool jaTem =
                    local &&
                    std::any_of(local->parts.cbegin(), local->parts.cend(), [&](const ContentPart& p) {
                        return p.type() == u"video_gerado" && p.text().value_or(QString()) == idDoVideo;
                    });
                // The local video part is added further down, so building it here as well would
                // show it twice.
                if (jaTem) continue;
                mapa.insert(f.index, ContentPart::videoGerado(zu_sync::infoDoVideoSincronizado(*f.video, f),
                                                              {.sensitive = f.sensitive}));
                continue;
            }
            // Guards each file separately: a failed download or read drops that attachment and the
            // rest of the message is still built.
            try {
                std::optional<CopiaLocal> copia;
                // Reuse is tried in two steps: a local part with the same cloud id whose file
                // still exists, then, for images only, a local part recognised as the same
                // picture. Only when both fail is the file downloaded.
                if (local)
                    for (const ContentPart& p : local->parts)
                        if (p.cloudId() == f.id && arquivoExiste(p.path())) {
                            copia = CopiaLocal{*p.path(), p.fonte().value_or(QString()), p.sensitive()};
                            break;
                        }
                if (!copia && local && f.isImage)
                    if (const auto k =
                            imagem_compacta::copiaLocalDaMesmaImagem(local->parts, usadas, f.size, f.index)) {
                        usadas.insert(*k);
                        const ContentPart& p = local->parts[*k];
                        copia = CopiaLocal{*p.path(), p.fonte().value_or(QString()), p.sensitive()};
                    }
                if (!copia) {
                    if (!cliente) {
                        const QString chave = co_await _a.chaveDoPerfil(perfil.id);
                        cliente.emplace(perfil.baseUrl, chave, ZuSync::limitePadraoMs);
                    }
                    const QByteArray bytes = co_await cliente->downloadFile(f.id);
                    QString caminho;
                    const std::function<void()> guardar = [&caminho, &bytes, &f] {
                        caminho = Documentos::guardarDaNuvem(bytes, f.id, f.name);
                    };
                    co_await json_fora::_fora(QStringLiteral("biblioteca"), guardar);
                    copia = CopiaLocal{caminho, {}, false};
                }
                // Both conditions are needed: a file flagged as an image but named "foto.heic" is
                // handled as a document.
                if (f.isImage && extensoesDeImagem().contains(Documentos::extensaoDe(f.name))) {
                    mapa.insert(f.index, ContentPart::image(f.mime, copia->path,
                                                            {.cloudId = f.id,
                                                             .fonte = copia->fonte.isEmpty()
                                                                          ? std::nullopt
                                                                          : std::optional(copia->fonte),
                                                             .nome = f.name,
                                                             .remoteIndex = f.index,
                                                             .sensitive = copia->sensitive || f.sensitive,
                                                             .storage = QStringLiteral("cloud")}));
                    continue;
                }
                Documentos::Leitura leitura;
                const QString caminho = copia->path;
                const std::function<void()> ler = [&leitura, &caminho] {
                    leitura = Documentos::ler(caminho);
                    // The extracted text is saved beside the file, "a.pdf" giving "a.pdf.txt".
                    // QSaveFile replaces the target only on commit, so an interrupted write leaves
                    // no partial text file.
                    if (!leitura.motivo && !leitura.texto.trimmed().isEmpty()) {
                        QSaveFile t(caminho + u".txt");
                        if (t.open(QIODevice::WriteOnly)) {
                            t.write(leitura.texto.toUtf8());
                            t.commit();
                        }
                    }
                };
                co_await json_fora::_fora(QStringLiteral("biblioteca"), ler);
                ContentPart::Campos d;
                d.type = QStringLiteral("doc");
                d.path = caminho;
                d.mime = f.mime;
                d.nome = f.name;
                d.tamanho = f.size;
                // Marks the document as read only if reading gave no failure reason and some text
                // that is not blank.
                d.lido = !leitura.motivo && !leitura.texto.trimmed().isEmpty();
                d.motivo = leitura.motivo;
                d.remoteIndex = f.index;
                d.cloudId = f.id;
                d.sensitive = copia->sensitive || f.sensitive;
                d.storage = QStringLiteral("cloud");
                mapa.insert(f.index, ContentPart(std::move(d)));
            } catch (...) {
                depuracao::escrever(u"[biblioteca] nao materializei "_qs + f.id + u": " +
                                    depuracao::textoDoErro(std::current_exception()));
            }
        }

        // Runs after images and files so that a deletion marker replaces whatever was placed at
        // the same index.
        for (const qint64 d : m.deletedMedia) {
            ContentPart::Campos c;
            c.type = QStringLiteral("media_deleted");
            c.remoteIndex = d;
            mapa.insert(d, ContentPart(std::move(c)));
        }

        // Local attachments the server does not hold yet, and generated videos first.
        if (local) {
            const auto porIndice = [&](const QList<std::pair<qsizetype, ContentPart>>& partes) {
                for (qsizetype k = 0; k < partes.size(); ++k) {
                    const ContentPart& p = partes[k].second;
                    // A part without a remote index takes its position in the filtered list, not
                    // its position among all the parts of the message.
                    mapa.insert(p.remoteIndex().value_or(k), p);
                }
            };
            QList<std::pair<qsizetype, ContentPart>> soLocais;
            QList<std::pair<qsizetype, ContentPart>> todas;
            for (qsizetype k = 0; k < local->parts.size(); ++k) {
                const ContentPart& p = local->parts[k];
                if (p.type() != u"image" && p.type() != u"doc") continue;
                todas.append({k, p});
                // Parts already in the cloud are left out here because the file loop above is
                // responsible for them.
                if (!p.naNuvem() && !usadas.contains(k)) soLocais.append({k, p});
            }
            porIndice(soLocais);
            // If nothing was gathered, for instance because every download failed, all local
            // images and documents are kept so the message does not lose its attachments.
            if (mapa.isEmpty()) porIndice(todas);
            // Negative keys sort ahead of indexes counted from zero: two videos get -1000 and -999
            // and keep their order.
            qint64 v = -1000;
            for (const ContentPart& p : local->parts)
                if (p.type() == u"video_gerado") mapa.insert(v++, p);
        }

        QString texto = m.content;
        // Placeholder lines are removed only when there are attachments to show in their place:
        // "oi\n[imagem]" becomes "oi". An "[imagem]" in the middle of a sentence stays, since the
        // pattern needs a whole line.
        if (!mapa.isEmpty()) {
            static const QRegularExpression linhaDeImagem(QStringLiteral("(^|\\n)\\[imagem\\]\\s*(?=\\n|$)"));
            texto = texto.replace(linhaDeImagem, QString()).trimmed();
            QStringList uris;
            for (const ContentPart& p : std::as_const(mapa)) {
                const QString fonte = p.fonte().value_or(QString());
                // Only sources that parse strictly as URLs are used to strip an attached image's
                // reference from the text.
                if (!fonte.isEmpty() && QUrl(fonte, QUrl::StrictMode).isValid()) uris.append(fonte);
            }
            if (!uris.isEmpty()) texto = imagem_compacta::textoSemAImagemAnexada(texto, uris).trimmed();
        }
        QList<ContentPart> partes;
        if (!texto.isEmpty()) partes.append(ContentPart::text(texto));
        for (const ContentPart& p : std::as_const(mapa))
            partes.append(p);
        partes += m.metadataParts;

        // Seconds become milliseconds, plus the message's position: time 100 at position 2 gives
        // 100'002. Messages sent within the same second thus keep their order. A message without a
        // time uses the conversation's.
        const qint64 criada = (m.createdAt > 0 ? m.createdAt * 1000 : remota.createdAt * 1000) + i;
        Message nova(id, idLocal, papel, partes, criada, remota.updatedAt * 1000);
        if (!m.parentId.isEmpty())
            nova.parentId = remota.id + u':' + m.parentId;
        else if (local)
            nova.parentId = local->parentId;
        nova.model = m.model;
        nova.sources = m.sources;
        // Status and sync state are set before the local metadata is merged in; set afterwards,
        // they would overwrite any change made to them there.
        nova.status = QString::fromLatin1(models::statusConcluida);
        nova.syncState = QStringLiteral("synced");
        app_state::preservarMetadadosLocais(nova, local);
        r.append(std::move(nova));
    }
    co_return r;
}
