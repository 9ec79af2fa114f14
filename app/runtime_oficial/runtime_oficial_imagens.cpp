// The images of a runtime turn: which of the conversation's images are sent (the 8 most
// recent that can be sent), their types normalised and their labels, and the files written
// for the clients that read images from disk.

#include "runtime_oficial/runtime_oficial.h"

#include "core/base/erros.h"
#include "core/base/imagem_compacta_pura.h"
#include "core/nucleo/trabalho.h"
#include "core/texto/idioma.h"
#include "plataforma/pastas.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>

using namespace Qt::StringLiterals;

namespace {

// The cap counts accepted images over the whole conversation, not per message.
constexpr int kMaximoDeImagens = 8;

bool tipoAceito(const QString& mime) {
    return mime == u"image/jpeg" || mime == u"image/png" || mime == u"image/webp" || mime == u"image/gif";
}

// Base 36 keeps the time stamp short in a folder name: 35 gives "z" and 36 gives "10".
QString base36(qint64 valor) {
    return QString::number(valor, 36).toLower();
}

// A new file only: the folder was made for this turn a moment ago, so nothing of that name
// may be there, and a name planted in between is refused instead of followed.
void gravarArquivoNovo(const QString& caminho, const QByteArray& bytes, const QString& falha) {
    QFile f(caminho);
    // NewOnly makes the open fail when the name exists, even as a link, so nothing already there
    // is overwritten.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) throw ErroDeEstado(falha);
    // Set before the first byte is written, so the content is never on disk under wider
    // permissions.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // The write is buffered: a full disk may show only at the flush, so both results are checked.
    if (f.write(bytes) != bytes.size() || !f.flush()) throw ErroDeEstado(falha);
}

} // namespace

namespace runtime_oficial {

// An accepted type passes with its base64 untouched and undecoded. Any other type is decoded and
// compacted to JPEG, and its declared type is then replaced. Empty, undecodable or unconvertible
// data gives none, which the caller counts as not sent.
std::optional<ImagemB64> imagemAceitaParaTeste(const QString& mime, const QByteArray& b64) {
    if (b64.isEmpty()) return std::nullopt;
    if (tipoAceito(mime)) return ImagemB64{b64, mime};
    // Strict decoding: the default mode skips invalid characters and would hand damaged bytes to
    // the compactor.
    const auto decodificado = QByteArray::fromBase64Encoding(b64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decodificado || decodificado.decoded.isEmpty()) return std::nullopt;
    try {
        const auto compacta = imagem_compacta_pura::compactarImagemEmBytes(decodificado.decoded);
        if (compacta.bytes.isEmpty()) return std::nullopt;
        return ImagemB64{compacta.bytes.toBase64(), u"image/jpeg"_s};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Two passes, because which images are the most recent is known only once all accepted ones are
// counted. `naoEnviadas` and `rotulos` are keyed by the message's index in `historico`.
ImagensDoTurnoRuntime imagensDoTurnoRuntimeOficial(const QList<OutMessage>& historico) {
    ImagensDoTurnoRuntime r;
    QList<QPair<int, ImagemB64>> aceitas;
    for (int i = 0; i < historico.size(); ++i)
        for (const ImagemB64& imagem : historico[i].imagens) {
            if (auto aceita = imagemAceitaParaTeste(imagem.mime, imagem.b64))
                aceitas.append({i, std::move(*aceita)});
            else
                r.naoEnviadas[i] += 1;
        }
    // With 11 accepted images `pular` is 3: the three oldest are counted as not sent in their own
    // messages and the last 8 go out.
    const qsizetype pular = aceitas.size() > kMaximoDeImagens ? aceitas.size() - kMaximoDeImagens : 0;
    for (qsizetype k = 0; k < aceitas.size(); ++k) {
        const auto& [indice, imagem] = aceitas[k];
        if (k < pular) {
            r.naoEnviadas[indice] += 1;
            continue;
        }
        // Numbered among the images sent, not among those attached: with 3 skipped, the fourth
        // accepted image is "Imagem 1".
        const QString rotulo = u"Imagem "_s + QString::number(r.enviadas.size() + 1);
        r.enviadas.append({imagem.b64, imagem.mime, rotulo});
        r.rotulos[indice].append(rotulo);
    }
    return r;
}

QString extensaoDeImagemRuntimeOficial(const QString& mime) {
    if (mime == u"image/png") return u"png"_s;
    if (mime == u"image/webp") return u"webp"_s;
    if (mime == u"image/gif") return u"gif"_s;
    return u"jpg"_s;
}

} // namespace runtime_oficial

// Counts what is attached, before the type check and the cap; a message without images has no key.
QMap<int, int> RuntimeOficialTransport::contarImagensParaTeste(const QList<OutMessage>& historico) {
    QMap<int, int> contagem;
    for (int i = 0; i < historico.size(); ++i)
        if (!historico[i].imagens.isEmpty()) contagem.insert(i, int(historico[i].imagens.size()));
    return contagem;
}

// For claude, or with no images, only `normalizadas` is filled and no folder is made. On success
// the folders stay on disk and are listed in `pastas`, so removing them is left to the caller.
QCoro::Task<ImagensGravadasRuntime>
RuntimeOficialTransport::gravarImagensParaTeste(QString runtimeId, QList<ImagemEnviadaRuntime> enviadas,
                                                QString pasta) {
    ImagensGravadasRuntime r;
    for (const ImagemEnviadaRuntime& e : enviadas)
        r.normalizadas.append(ImagemB64{e.b64, e.mime});
    if (runtimeId == u"claude" || enviadas.isEmpty()) co_return r;
    const bool gemini = runtimeId == u"gemini";
    const QString temporaria = pastas::temporaria();
    const qint64 agora = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    const QString falha = idioma::t(u"Não foi possível gravar as imagens anexadas para o cliente."_s);
    auto gravadas = co_await nucleo::executar([=, normalizadas = r.normalizadas](nucleo::Andamento&) {
        ImagensGravadasRuntime g;
        QString destino;
        QString prefixo;
        if (gemini) {
            const QString nome = u".lumora-anexos-"_s + base36(agora);
            if (!QDir().mkpath(pasta)) throw ErroDeEstado(falha);
            // A folder of this turn only: one that already exists is never written into.
            if (!QDir(pasta).mkdir(nome)) throw ErroDeEstado(falha);
            destino = QDir(pasta).filePath(nome);
            // Paths for gemini are relative to `pasta`; the other clients get absolute ones.
            prefixo = nome + u'/';
        } else {
            QTemporaryDir t(QDir(temporaria).filePath(u"lumora-runtime-anexos-XXXXXX"_s));
            if (!t.isValid()) throw ErroDeEstado(falha);
            // Otherwise the folder would be deleted when `t` leaves this block, before any file is
            // written into it.
            t.setAutoRemove(false);
            destino = t.path();
            prefixo = destino + u'/';
        }
        g.pastas << destino;
        try {
            for (qsizetype j = 0; j < normalizadas.size(); ++j) {
                const QString arquivo = u"imagem-"_s + QString::number(j + 1) + u'.' +
                                        runtime_oficial::extensaoDeImagemRuntimeOficial(normalizadas[j].mime);
                gravarArquivoNovo(QDir(destino).filePath(arquivo),
                                  QByteArray::fromBase64(normalizadas[j].b64), falha);
                g.caminhos << prefixo + arquivo;
            }
        } catch (...) {
            // The caller gets only the exception and never learns the folder's path, so a
            // half-written folder has to be removed here.
            QDir(destino).removeRecursively();
            throw;
        }
        return g;
    });
    r.caminhos = std::move(gravadas.caminhos);
    r.pastas = std::move(gravadas.pastas);
    co_return r;
}
