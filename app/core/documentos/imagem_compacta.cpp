/*
 * Stores pictures in the local library and prepares them for a model. They arrive as an inline
 * data URL, a download or raw bytes, and all but attached ones are named by their content hash, so
 * equal content with the same extension shares one file within a folder. Functions that compact do
 * so on a worker, which answers with a result or an error text that the awaiting coroutine throws
 * as json::ErroDeFormato. Two further functions work on a message: one finds a part whose file is
 * already on disk, the other cuts image links out of its text.
 */
#include "core/documentos/imagem_compacta.h"

#include "core/avisos/imagem_publica_aviso.h"
#include "core/base/imagem_compacta_pura.h"
#include "core/base/json.h"
#include "core/projetos/casa_lumora.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>
#include <chrono>
#include <variant>

namespace imagem_compacta {

namespace {

// Stores the bytes in `pasta` as their SHA-256 hex + `extensao`; a file of that name and
// size is already the same content and is not written again.
std::optional<ImagemGuardada> gravarPorConteudo(const QByteArray& bytes, const QString& pasta,
                                                const QString& extensao, const QString& mime) {
    const QString nome =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    const QString caminho = QDir(pasta).filePath(nome + extensao);
    // QFileInfo gives size 0 for a missing file, so non-empty bytes are then written; a file of
    // another length under this name is replaced.
    if (QFileInfo(caminho).size() != bytes.size()) {
        // QSaveFile puts its content under the final name only at commit(), so a failed write
        // leaves no partial image there.
        QSaveFile f(caminho);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
            return std::nullopt;
    }
    return ImagemGuardada{caminho, mime, bytes.size()};
}

} // namespace

// Checks run from cheap to costly: prefix, comma, base64 marker, estimated size, then decoding and
// the exact size.
std::optional<ImagemGuardada> cachearImagemRemota(const QString& url) {
    if (!url.startsWith(u"data:image/")) return std::nullopt;
    const qsizetype virgula = url.indexOf(u',');
    if (virgula < 0) return std::nullopt;
    // The 5 skips "data:". In "data:image/png;base64,AAAA" the comma is at 21, so 16 characters
    // are taken: "image/png;base64".
    const QString cabeca = url.mid(5, virgula - 5); // "image/png;base64"
    const QStringList partes = cabeca.split(u';');
    const QString mime = partes.value(0).trimmed().toLower();
    if (!partes.contains(QStringLiteral("base64"))) return std::nullopt;
    // Base64 grows by 4/3: refuse before decoding what cannot fit.
    if ((url.size() - virgula - 1) / 4 * 3 > limiteDaImagemRemota + 3) return std::nullopt;
    // Strict decoding: one invalid character gives none instead of a damaged image.
    const auto decodificada = QByteArray::fromBase64Encoding(url.mid(virgula + 1).toLatin1(),
                                                             QByteArray::AbortOnBase64DecodingErrors);
    if (!decodificada) return std::nullopt;
    const QByteArray& bytes = *decodificada;
    // The estimate above lets through up to three bytes over the limit, so the decoded size
    // decides: 4,194,304 characters without padding give exactly 3,145,728 bytes and pass.
    if (bytes.size() < 2 || bytes.size() > limiteDaImagemRemota) return std::nullopt;

    // Any other image type gets the ".jpg" name, while the returned `mime` keeps the type the URL
    // declared.
    const QString extensao = mime == u"image/png"    ? QStringLiteral(".png")
                             : mime == u"image/webp" ? QStringLiteral(".webp")
                                                     : QStringLiteral(".jpg");
    return gravarPorConteudo(bytes, casa_lumora::pastaLocalDaBiblioteca(QStringLiteral("imagens/remotas")),
                             extensao, mime);
}

// Redirections are followed here one at a time, so that each new address passes the same checks as
// the first before it is fetched.
QCoro::Task<std::optional<ImagemGuardada>> guardarImagemGerada(QString url) {
    QUrl atual(url, QUrl::StrictMode);
    ImagensPublicasDosAvisos::Limites limites;
    limites.maiorCorpo = limiteDaImagemGerada;
    limites.prazoResolverMs = 5'000;
    limites.prazoConectarMs = 10'000;
    limites.prazoTotalMs = 60'000;
    limites.qualquerPorta = true;
    std::optional<ImagensPublicasDosAvisos::RespostaFixada> resposta;
    // Counts from 0 to 5, which allows six requests: the original and five redirections.
    for (int salto = 0; salto <= redirecionamentosDaImagemGerada; ++salto) {
        if (!atual.isValid() || atual.scheme() != u"https" || atual.host().isEmpty()) co_return std::nullopt;
        resposta = co_await ImagensPublicasDosAvisos::buscarFixado(atual, limites);
        if (!resposta) co_return std::nullopt;
        // Any status outside 300 to 399 ends the chain; whether it is a success is decided after
        // the loop.
        if (resposta->status < 300 || resposta->status >= 400) break;
        // Resolving against the current address lets a relative target work: "/b.png" answered by
        // a host stays on that host.
        atual = atual.resolved(QUrl(QString::fromUtf8(resposta->local), QUrl::StrictMode));
        // Cleared so that, when the sixth answer is still a redirection, the loop ends with no
        // response and the result is none.
        resposta.reset();
    }
    if (!resposta || resposta->status != 200 || !resposta->tipo.startsWith("image/") ||
        resposta->corpo.isEmpty() || resposta->corpo.size() > limiteDaImagemGerada)
        co_return std::nullopt;

    const QString mime = QString::fromLatin1(resposta->tipo);
    const QString extensao = mime == u"image/png"    ? QStringLiteral(".png")
                             : mime == u"image/webp" ? QStringLiteral(".webp")
                             : mime == u"image/gif"  ? QStringLiteral(".gif")
                                                     : QStringLiteral(".jpg");
    const QString pasta = casa_lumora::pastaLocalDaBiblioteca(QStringLiteral("imagens/geradas"));
    // Hashing and writing up to 8 MiB stays off the interface thread.
    auto gravar = [bytes = resposta->corpo, pasta, extensao, mime] {
        return gravarPorConteudo(bytes, pasta, extensao, mime);
    };
    // The lambda owns copies of all it uses, so the worker depends on nothing in this coroutine's
    // frame.
    co_return co_await QtConcurrent::run(gravar);
}

// Compacting the same bytes to the same JPEG twice leaves one file, since the name comes from the
// JPEG and not from the input.
QCoro::Task<ImagemGuardada> guardarImagemCompactada(QByteArray bytes) {
    const QString pasta = casa_lumora::pastaLocalDaBiblioteca(QStringLiteral("imagens/geradas"));
    // Compaction and the write stay off the interface thread; a failure reaches the caller.
    auto compactar = [bytes = std::move(bytes), pasta]() -> std::variant<ImagemGuardada, QString> {
        try {
            const auto jpeg = imagem_compacta_pura::compactarImagemEmBytes(bytes);
            const auto guardada =
                gravarPorConteudo(jpeg.bytes, pasta, QStringLiteral(".jpg"), QStringLiteral("image/jpeg"));
            if (!guardada) return QStringLiteral("A imagem não pôde ser guardada.");
            return *guardada;
        } catch (const std::exception& e) {
            // The prefix is taken out so that the caller gets only the sentence.
            return QString::fromUtf8(e.what()).remove(QStringLiteral("FormatException: "));
        }
    };
    const auto resultado = co_await QtConcurrent::run(compactar);
    if (const QString* erro = std::get_if<QString>(&resultado))
        throw json::ErroDeFormato(erro->toStdString());
    co_return std::get<ImagemGuardada>(resultado);
}

// Unlike the content-named images, the time in the name gives the same picture attached at two
// moments two files, so one can go without touching the other.
QCoro::Task<ImagemGuardada> guardarImagemAnexada(QByteArray bytes) {
    const QString pasta = casa_lumora::pastaLocalDaBiblioteca(QStringLiteral("imagens"));
    auto compactar = [bytes = std::move(bytes), pasta]() -> std::variant<ImagemGuardada, QString> {
        try {
            const auto jpeg = imagem_compacta_pura::compactarImagemEmBytes(bytes);
            // Takes 12 of the 64 hex digits; the time before them does most of the work of keeping
            // names apart.
            const QString resumo = QString::fromLatin1(
                QCryptographicHash::hash(jpeg.bytes, QCryptographicHash::Sha256).toHex().left(12));
            const QString caminho = QDir(pasta).filePath(
                QString::number(std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count()) + u'-' + resumo + u".jpg");
            QSaveFile f(caminho);
            if (!f.open(QIODevice::WriteOnly) || f.write(jpeg.bytes) != jpeg.bytes.size() || !f.commit())
                return QStringLiteral("A imagem não pôde ser guardada.");
            return ImagemGuardada{caminho, QStringLiteral("image/jpeg"), jpeg.bytes.size()};
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what()).remove(QStringLiteral("FormatException: "));
        }
    };
    const auto resultado = co_await QtConcurrent::run(compactar);
    if (const QString* erro = std::get_if<QString>(&resultado)) throw json::ErroDeFormato(erro->toStdString());
    co_return std::get<ImagemGuardada>(resultado);
}

// Cheap tests on the part come first and the disk is asked last. With files of 500, 700 and 500
// bytes, a `tamanho` of 700 gives position 1, while 500 fits twice and gives none.
std::optional<qsizetype> copiaLocalDaMesmaImagem(const QList<ContentPart>& partes,
                                                 const QSet<qsizetype>& usadas, qint64 tamanho,
                                                 std::optional<qint64> indiceRemoto) {
    // Without a known size there is nothing to compare, so no part can be chosen.
    if (tamanho <= 0) return std::nullopt;
    std::optional<qsizetype> achada;
    for (qsizetype i = 0; i < partes.size(); ++i) {
        const ContentPart& p = partes[i];
        if (p.type() != u"image" || p.naNuvem() || usadas.contains(i)) continue;
        const QString caminho = p.path().value_or(QString());
        if (caminho.isEmpty()) continue;
        // A part without a `fonte` counts only when its file lies in the generated images folder.
        if (p.fonte().value_or(QString()).isEmpty() && !caminho.contains(u"/imagens/geradas/")) continue;
        // A part that knows its place among the message's media is that image only.
        if (indiceRemoto && p.remoteIndex() && *p.remoteIndex() != *indiceRemoto) continue;
        const QFileInfo info(caminho);
        if (!info.isFile() || info.size() != tamanho) continue;
        // A byte count tells two images apart only when one has it: with two, neither is
        // taken and the server's copy is fetched.
        if (achada) return std::nullopt;
        achada = i;
    }
    return achada;
}

QString textoSemAImagemAnexada(const QString& texto, const QStringList& uris) {
    // Group 1 is the target alone, without angle brackets or an optional quoted title.
    static const QRegularExpression link(
        QStringLiteral(R"(!\[[^\]]*\]\(\s*<?([^)\s>]+)>?(?:\s+"[^"]*")?\s*\))"));
    QString r;
    // `desde` marks the end of the last removed link. Links that stay do not move it, so they are
    // copied along with the text around them.
    qsizetype desde = 0;
    auto it = link.globalMatch(texto);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString alvo = m.captured(1);
        const bool anexada = std::any_of(
            uris.cbegin(), uris.cend(), [&](const QString& u) { return !u.isEmpty() && alvo.startsWith(u); });
        if (!anexada) continue;
        r += texto.mid(desde, m.capturedStart() - desde);
        desde = m.capturedEnd();
    }
    r += texto.mid(desde);
    static const QRegularExpression quebras(QStringLiteral("\n{3,}"));
    // A link alone in its paragraph leaves both its blank lines behind: "a", four line breaks and
    // "b" become "a", two line breaks and "b".
    r.replace(quebras, QStringLiteral("\n\n"));
    return r.trimmed();
}

} // namespace imagem_compacta

namespace ferramentas {

// Nothing is written to disk here: the JPEG goes back as base64 with its width and height after
// compaction.
QCoro::Task<ImagemParaOModelo> imagemParaOModelo(QByteArray bytes) {
    // The worker answers a failure as text: an exception would not cross it with its message.
    auto compactar =
        [bytes = std::move(bytes)]() -> std::variant<imagem_compacta_pura::ImagemCompactada, QString> {
        try {
            return imagem_compacta_pura::compactarImagemEmBytes(bytes);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what()).remove(QStringLiteral("FormatException: "));
        }
    };
    const auto resultado = co_await QtConcurrent::run(compactar);
    if (const QString* erro = std::get_if<QString>(&resultado))
        throw json::ErroDeFormato(erro->toStdString());
    const auto& jpeg = std::get<imagem_compacta_pura::ImagemCompactada>(resultado);
    co_return ImagemParaOModelo{jpeg.bytes.toBase64(), QStringLiteral("image/jpeg"), jpeg.largura,
                                jpeg.altura};
}

} // namespace ferramentas
