/*
 * Turns chosen files into stored content parts, and moves the files of queue items between devices
 * as Base64. A chosen file is checked by size, name and kind, read on a worker thread, and then
 * either compacted as an image or copied and read as a document. For the queue,
 * `prepararAnexosDaFila` replaces local paths with bytes and `abrirAnexosDaFila` validates each
 * part and turns bytes back into a local path. Both count one running total of bytes over the
 * whole item, and a failure in any part ends the call without a list.
 */
#include "core/fila_prompts/anexos.h"

#include "core/documentos/documentos.h"
#include "core/documentos/imagem_compacta.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/projetos/casa_lumora.h"
#include "core/registros/ids.h"
#include "core/texto/idioma.h"
#include "core/turno/extrator_remoto.h"

#include <QCoro/QCoroFuture>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>
#include <QtConcurrent>

using namespace Qt::StringLiterals;

namespace {

QString recusaDeTamanho(const QString& nome) {
    return nome + u": "_s + idioma::t(u"passa do teto de"_s) + u' ' + u"20 MB"_s + u'.';
}

QString recusaDeTipo(const QString& nome) {
    return nome + u": "_s + idioma::t(u"tipo de arquivo não suportado"_s) + u'.';
}

// For a file on disk this is only what its metadata says now. It refuses large files early, and
// the later read counts the bytes again.
qint64 tamanhoDe(const ArquivoEscolhido& a) {
    return a.temCaminho() ? QFileInfo(a.caminho).size() : a.bytes.size();
}

// A path that names something other than a regular file (a device, a pipe, a socket, or a
// link to one) has no size to check and may never end: it is not attached.
bool arquivoComum(const ArquivoEscolhido& a) {
    return !a.temCaminho() || QFileInfo(a.caminho).isFile();
}

// At most kTeto bytes of the file, or none when it could not be read; `grande` tells that it
// holds more.
std::optional<QByteArray> lerComTeto(const QString& caminho, bool& grande) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    // Asking for one byte beyond the ceiling tells a file of exactly 20,971,520 bytes, which
    // passes, from a longer one without reading the rest of it.
    QByteArray bytes = f.read(anexos::kTeto + 1);
    grande = bytes.size() > anexos::kTeto;
    return bytes;
}

// An empty path is ignored, so callers can pass on a part's path without testing it first.
void apagar(const QString& caminho) {
    if (!caminho.isEmpty() && casa_lumora::dentroDaBiblioteca(caminho)) QFile::remove(caminho);
}

} // namespace

QString ArquivoEscolhido::nome() const {
    if (!temCaminho()) return nomeDado.isEmpty() ? u"clipboard.png"_s : nomeDado;
    return caminho.section(u'/', -1);
}

namespace anexos {

// What follows the last dot decides: "foto.final.PNG" gives "png" and passes, while "foto" has no
// dot and fails. The content is not looked at here.
bool ehImagemAnexavel(const QString& nome) {
    const qsizetype ponto = nome.lastIndexOf(u'.');
    if (ponto < 0) return false;
    static const QStringList imagens = {u"jpg"_s, u"jpeg"_s, u"png"_s, u"webp"_s, u"gif"_s};
    return imagens.contains(nome.mid(ponto + 1).toLower());
}

// Bytes from memory go straight to compaction; a path is first read on a worker thread, with the
// ceiling applied again to what was really read. The part points to the compacted copy and keeps
// only the name of the chosen file.
QCoro::Task<ContentPart> prepararImagemEscolhida(ArquivoEscolhido arquivo) {
    const QString nome = arquivo.nome();
    if (tamanhoDe(arquivo) > kTeto) throw AnexoRecusado(recusaDeTamanho(nome));
    if (!arquivoComum(arquivo)) throw AnexoRecusado(recusaDeTipo(nome));
    QByteArray bytes = arquivo.bytes;
    if (arquivo.temCaminho()) {
        // The path is captured by value because the lambda runs on another thread.
        auto ler = [caminho = arquivo.caminho]() -> std::pair<std::optional<QByteArray>, bool> {
            bool grande = false;
            auto lidos = lerComTeto(caminho, grande);
            return {std::move(lidos), grande};
        };
        const std::pair<std::optional<QByteArray>, bool> lidos = co_await QtConcurrent::run(ler);
        if (lidos.second) throw AnexoRecusado(recusaDeTamanho(nome));
        if (!lidos.first) throw std::runtime_error(json::utf8(nome + u": imagem ilegível"_s));
        bytes = *lidos.first;
    }
    // The same compaction as every other image of the library: upright, at most 1,920 pixels.
    std::optional<imagem_compacta::ImagemGuardada> guardada;
    // A format error leaves `guardada` empty, so it ends in the same message as an image that
    // could not be stored, with the file's name in it.
    try {
        guardada = co_await imagem_compacta::guardarImagemAnexada(std::move(bytes));
    } catch (const json::ErroDeFormato&) {
    }
    if (!guardada) throw std::runtime_error(json::utf8(nome + u": imagem ilegível"_s));
    models::OpcoesDaImagem opcoes;
    opcoes.nome = nome;
    co_return ContentPart::image(guardada->mime, guardada->path, opcoes);
}

// Copies the document into the library, reads its text from the same bytes, and asks the server
// only if the local reading fails. `aindaValido` is asked before anything is written, after the
// copy and after the server's answer, since the person may have moved on during either wait. A
// document that was copied but could not be read still gives a part, with `lido` false and the
// reason in `motivo`.
QCoro::Task<std::optional<ContentPart>> _prepararDocumento(ArquivoEscolhido arquivo,
                                                           std::function<bool()> aindaValido,
                                                           std::function<void(QString)> avisar,
                                                           std::function<void(QString)> etapa) {
    const QString nome = arquivo.nome();
    qint64 tamanho = tamanhoDe(arquivo);
    if (tamanho > kTeto) throw AnexoRecusado(recusaDeTamanho(nome));
    if (!Documentos::permitidoNaBiblioteca(nome) || !arquivoComum(arquivo))
        throw AnexoRecusado(recusaDeTipo(nome));
    if (aindaValido && !aindaValido()) co_return std::nullopt;

    const QString extensao = Documentos::extensaoDe(nome);
    // The copy takes a new id as its name and keeps only the extension, so two attachments with
    // the same name do not replace each other.
    const QString destino = QDir(casa_lumora::pastaLocalDaBiblioteca(u"documentos"_s))
                                .filePath(app_state::newId() + u'.' + extensao);
    // An empty `leitura` means that the copy failed; `grande` separates the file that went over
    // the ceiling, which gets a refusal of its own.
    struct Copia {
        std::optional<Documentos::Leitura> leitura;
        qint64 bytes = 0;
        bool grande = false;
    };
    auto copiarELer = [arquivo, destino, nome]() -> Copia {
        Copia copia;
        // QSaveFile puts the file at `destino` only on `commit`, so the early returns below leave
        // no half-written copy there.
        QSaveFile saida(destino);
        if (!saida.open(QIODevice::WriteOnly)) return copia;
        // The bytes copied are the bytes read: the document is not read from the copy again.
        QByteArray lidos;
        if (arquivo.temCaminho()) {
            QFile f(arquivo.caminho);
            if (!f.open(QIODevice::ReadOnly)) return copia;
            // The size read before is only what the file said then: the copy counts for itself.
            while (!f.atEnd()) {
                const QByteArray bloco = f.read(1 << 20);
                if (bloco.isEmpty()) break;
                // Counted before writing: the ceiling is exactly 20 blocks of 1 MiB, so a single
                // byte in a 21st block stops the copy.
                copia.bytes += bloco.size();
                if (copia.bytes > kTeto) {
                    copia.grande = true;
                    return copia;
                }
                if (saida.write(bloco) != bloco.size()) return copia;
                lidos += bloco;
            }
        } else if (saida.write(arquivo.bytes) != arquivo.bytes.size()) {
            return copia;
        } else {
            copia.bytes = arquivo.bytes.size();
            lidos = arquivo.bytes;
        }
        // The copy is committed before the text is extracted, because it is kept even when the
        // extraction finds nothing readable.
        if (!saida.commit()) return copia;
        copia.leitura = documentos::lerDocumentoNoFundo({std::move(lidos), nome});
        return copia;
    };
    const Copia copia = co_await QtConcurrent::run(copiarELer);
    if (copia.grande) {
        apagar(destino);
        throw AnexoRecusado(recusaDeTamanho(nome));
    }
    // The part records the bytes really copied, not the size seen at the start, and the server
    // attempt is judged by the same figure.
    tamanho = copia.bytes;
    const std::optional<Documentos::Leitura>& leitura = copia.leitura;
    // This is a failed copy, not an unreadable document: the latter has a `Leitura` whose `ok()`
    // is false and goes on.
    if (!leitura) {
        apagar(destino);
        throw std::runtime_error(json::utf8(idioma::t(u"não consegui abrir o arquivo"_s)));
    }
    if (aindaValido && !aindaValido()) {
        apagar(destino);
        co_return std::nullopt;
    }
    Documentos::Leitura lida = *leitura;
    bool noServidor = false;
    if (!lida.ok() && ExtratorRemoto::disponivel() && ExtratorRemoto::valeATentativa(nome, tamanho)) {
        if (etapa) etapa(idioma::t(u"lendo no servidor..."_s));
        // The bytes in memory were handed to the local reader, so the server's are loaded from the
        // copy.
        auto lerCopia = [destino] {
            // The copy was checked against the ceiling when made; more now reads as nothing.
            QFile f(destino);
            if (!f.open(QIODevice::ReadOnly)) return QByteArray();
            try {
                return nucleo::lerDispositivo(f, kTeto, destino);
            } catch (const nucleo::LeituraExcedida&) {
                return QByteArray();
            }
        };
        const QByteArray bytes = co_await QtConcurrent::run(lerCopia);
        const LeituraDoc doServidor = co_await ExtratorRemoto::ler(bytes, nome);
        if (aindaValido && !aindaValido()) {
            apagar(destino);
            co_return std::nullopt;
        }
        // A failed server reading is dropped: the local one stays.
        if (doServidor.ok()) {
            lida = doServidor;
            noServidor = true;
        }
    }
    const bool lido = lida.ok();
    if (lido) {
        // The text goes beside the copy under its full name plus ".txt", so an "x.pdf" gets
        // "x.pdf.txt".
        QSaveFile txt(destino + u".txt"_s);
        if (txt.open(QIODevice::WriteOnly)) {
            txt.write(lida.texto.toUtf8());
            txt.commit();
        }
    } else if (avisar) {
        avisar(nome + u": "_s + idioma::t(lida.motivo.value_or(u"não consegui abrir o arquivo"_s)));
    }
    ContentPart::Campos c;
    c.type = u"doc"_s;
    c.path = destino;
    c.mime = Documentos::mimeDe(nome);
    c.nome = nome;
    c.tamanho = tamanho;
    c.lido = lido;
    // `motivo` has two uses: with `lido` true it says that the server did the reading, with `lido`
    // false it says why there is no text. A local reading leaves it unset.
    if (noServidor)
        c.motivo = u"lido no servidor"_s;
    else if (!lido)
        c.motivo = lida.motivo.value_or(u"não consegui abrir o arquivo"_s);
    co_return ContentPart(c);
}

QCoro::Task<QList<ContentPart>> prepararEscolhido(ArquivoEscolhido arquivo, std::function<bool()> aindaValido,
                                                  std::function<void(QString)> avisar,
                                                  std::function<void(QString)> etapa, bool soDocumento) {
    // The three callbacks serve documents only; an image is prepared without them.
    if (!soDocumento && ehImagemAnexavel(arquivo.nome())) {
        ContentPart imagem = co_await prepararImagemEscolhida(std::move(arquivo));
        co_return QList<ContentPart>{imagem};
    }
    std::optional<ContentPart> doc = co_await _prepararDocumento(std::move(arquivo), std::move(aindaValido),
                                                                 std::move(avisar), std::move(etapa));
    if (!doc) co_return QList<ContentPart>{};
    co_return QList<ContentPart>{*doc};
}

QString erroDoSeletor(const QString& falha, bool daCamera) {
    return idioma::t(daCamera ? u"Não consegui abrir a câmera"_s
                              : u"Não consegui abrir o seletor de arquivos"_s) +
           u": "_s + falha;
}

void descartarArquivos(const QList<ContentPart>& partes) {
    for (const ContentPart& p : partes) {
        const QString caminho = p.path().value_or(QString());
        if (caminho.isEmpty()) continue;
        // Only a document has a text file beside it, so an image loses just its own file.
        if (p.type() == u"doc"_s) apagar(p.caminhoDoTexto());
        apagar(caminho);
    }
}

} // namespace anexos

namespace {

// A missing or non-text type becomes the empty text, which matches none of the kinds tested below.
QString tipoDe(const Json& parte) {
    const Json* t = json::campo(parte, "type");
    return t && t->is_string() ? json::qs(*t) : QString();
}

bool ehArquivoDaFila(const QString& tipo) {
    return tipo == u"image"_s || tipo == u"doc"_s;
}

// Numbers and texts with upper-case letters are refused, since the pattern admits only lower-case
// hex.
bool hex32(const Json& valor) {
    static const QRegularExpression forma(u"^[a-f0-9]{32}$"_s);
    return valor.is_string() && forma.match(json::qs(valor)).hasMatch();
}

QString caminhoDe(const Json& parte) {
    const Json* p = json::campo(parte, "path");
    return p && p->is_string() ? json::qs(*p) : QString();
}

[[noreturn]] void falhar(const char* codigo) {
    throw json::ErroDeFormato(codigo);
}

} // namespace

namespace anexos {

// From "ata.final.pdf" the pattern takes ".pdf"; "ata" and "ata.tar-gz" do not match and give
// ".bin". The name comes from the part, so it supplies nothing but this extension to the written
// file.
QString extensaoDoAnexoDaFila(const Json& parte) {
    static const QRegularExpression fim(u"\\.[A-Za-z0-9]{1,10}$"_s);
    const Json* nome = json::campo(parte, "nome");
    const QString texto = !nome ? QString() : nome->is_string() ? json::qs(*nome) : json::formaDeTexto(*nome);
    const QRegularExpressionMatch m = fim.match(texto);
    // A file another device names is never written as a program, script or package here.
    if (!m.hasMatch() || !Documentos::permitidoNaBiblioteca(u"anexo"_s + m.captured(0))) return u".bin"_s;
    return m.captured(0);
}

// The executor's parts pass through unchanged. On other devices a remote file is refused, because
// only the executor can approve it, and each image or document is read through `ler` and embedded.
QCoro::Task<QList<Json>> prepararAnexosDaFila(LeitorDaFila ler, bool executor, QList<Json> partes) {
    QList<Json> resultado;
    qint64 total = 0;
    for (const Json& original : partes) {
        Json parte = original;
        const QString tipo = tipoDe(parte);
        if (!executor) {
            if (tipo == u"arquivo_remoto"_s) falhar("queue_remote_requires_local_approval");
            if (ehArquivoDaFila(tipo)) {
                const QString caminho = caminhoDe(parte);
                if (caminho.isEmpty()) falhar("queue_attachment_unavailable");
                const QByteArray bytes = co_await ler(caminho);
                // The limit is shared by all the parts: files of 100,000 and 90,000 bytes each fit
                // alone, but the second brings the total to 190,000 and the call fails.
                total += bytes.size();
                if (total > kMaximoInlineDaFila) falhar("queue_attachment_too_large");
                // The path means something only on this device, so it does not travel with the
                // bytes.
                parte.erase("path");
                parte["queue_bytes"] = std::string(bytes.toBase64().constData());
            }
        }
        resultado.append(std::move(parte));
    }
    co_return resultado;
}

// Each part is validated by type first, and then takes one of three ways: kept as it is when it
// names no file, kept with its path authorised or blanked, or written to disk from its inline
// bytes. `escrever` is reached only after the size and Base64 checks of that part.
QCoro::Task<QList<Json>> abrirAnexosDaFila(QString placeholder, bool executor, EscritorDaFila escrever,
                                           QList<Json> partes, std::function<bool(const Json&)> autorizado) {
    QList<Json> resultado;
    qint64 total = 0;
    // `posicao` is the index in the whole list, counting the parts that carry no file, so the
    // numbers given to `escrever` can have gaps.
    for (int posicao = 0; posicao < partes.size(); ++posicao) {
        Json parte = partes[posicao];
        const QString tipo = tipoDe(parte);
        if (tipo == u"arquivo_remoto"_s) {
            // Other devices get a bare placeholder: the address and every other field of the part
            // are left out.
            if (!executor) {
                resultado.append(
                    Json{{"type", "arquivo_remoto"}, {"text", ""}, {"nome", json::js(placeholder)}});
                continue;
            }
            const Json* texto = json::campo(parte, "text");
            // A missing or non-text address becomes an empty URL, which is not valid. Only http or
            // https with a host and without a user name or password goes on to the authorisation.
            const QUrl url(texto && texto->is_string() ? json::qs(*texto) : QString(), QUrl::StrictMode);
            const QString esquema = url.scheme().toLower();
            if (!url.isValid() || (esquema != u"http"_s && esquema != u"https"_s) || url.host().isEmpty() ||
                !url.userInfo().isEmpty())
                falhar("queue_remote_url_invalid");
            // Without an `autorizado` callback the answer is no.
            if (!autorizado || !autorizado(parte)) falhar("queue_remote_requires_local_approval");
        }
        // An absent or empty "cloud_id" is accepted, as for a file that has none; any other value
        // must have the hex form.
        if (ehArquivoDaFila(tipo))
            if (const Json* nuvem = json::campo(parte, "cloud_id");
                nuvem && !(nuvem->is_string() && json::qs(*nuvem).isEmpty()) && !hex32(*nuvem))
                falhar("queue_cloud_id_invalid");
        // For this type "motivo" holds JSON as text, so the "cloud_id" is looked for inside it. A
        // missing "motivo" is read as "{}", and text that is not a JSON object is passed over. The
        // id in "text" is required.
        if (tipo == u"video_gerado"_s) {
            const Json* motivo = json::campo(parte, "motivo");
            const QString textoDoMotivo = !motivo               ? u"{}"_s
                                          : motivo->is_string() ? json::qs(*motivo)
                                                                : json::formaDeTexto(*motivo);
            if (const auto lido = json::tentarLer(textoDoMotivo); lido && lido->is_object())
                if (const Json* nuvem = json::campo(*lido, "cloud_id");
                    nuvem && !(nuvem->is_string() && json::qs(*nuvem).isEmpty()) && !hex32(*nuvem))
                    falhar("queue_cloud_id_invalid");
            const Json* id = json::campo(parte, "text");
            if (!id || !hex32(*id)) falhar("queue_video_id_invalid");
        }
        // Taken out before the ways part, so that no returned part still carries its inline bytes.
        const std::optional<Json> bytesEmTexto =
            parte.contains("queue_bytes") ? std::optional<Json>(parte["queue_bytes"]) : std::nullopt;
        parte.erase("queue_bytes");
        if (!bytesEmTexto) {
            // A part of another type that does have a path falls through, and its path is
            // authorised or blanked like that of a file.
            if (!ehArquivoDaFila(tipo) && caminhoDe(parte).isEmpty()) {
                resultado.append(std::move(parte));
                continue;
            }
            if (executor) {
                if (!autorizado || !autorizado(parte)) falhar("queue_attachment_unavailable");
            } else {
                // A path of another device means nothing here.
                parte["path"] = "";
            }
            resultado.append(std::move(parte));
            continue;
        }
        // Measured before decoding, to avoid unpacking an oversized text: Base64 uses 4 characters
        // for 3 bytes, so 240,000 characters hold at most 180,000 bytes.
        if (!bytesEmTexto->is_string() ||
            qint64(bytesEmTexto->get_ref<const std::string&>().size()) > kMaximoBase64DaFila)
            falhar("queue_attachment_too_large");
        const QByteArray base64 = QByteArray::fromStdString(bytesEmTexto->get<std::string>());
        // This option makes a stray character an error; by default Qt would skip it and return
        // different bytes.
        const auto decodificado =
            QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
        if (!decodificado) throw json::ErroDeFormato("queue_bytes não é Base64");
        const QByteArray bytes = decodificado.decoded;
        // The length check above looks at one part; this total covers all the parts decoded so
        // far.
        total += bytes.size();
        if (total > kMaximoInlineDaFila) falhar("queue_attachment_too_large");
        const QString extensao = extensaoDoAnexoDaFila(parte);
        const QString caminho = co_await escrever(posicao, bytes, extensao);
        // Replaces any path that came with the part by the one just written here.
        parte["path"] = json::js(caminho);
        resultado.append(std::move(parte));
    }
    co_return resultado;
}

} // namespace anexos

namespace app_state {

// Every top-level field enters the hash, the path included, so a part changed after its
// authorisation has another fingerprint.
QString fingerprintDoAnexoDaFila(const Json& parte) {
    QStringList chaves;
    if (parte.is_object())
        for (auto it = parte.begin(); it != parte.end(); ++it)
            chaves << QString::fromStdString(it.key());
    // QString compares by UTF-16 code units.
    std::sort(chaves.begin(), chaves.end());
    // Filled in sorted order, so a part built as "type", "path" and one built as "path", "type"
    // give the same bytes. Only the top-level keys are sorted here; nested values are copied as
    // they are.
    Json ordenado = Json::object();
    for (const QString& chave : chaves)
        ordenado[json::utf8(chave)] = parte.at(json::utf8(chave));
    return QString::fromLatin1(
        QCryptographicHash::hash(json::bytes(ordenado), QCryptographicHash::Sha256).toHex());
}

} // namespace app_state
