#pragma once

// Images kept in the local library: caching an inline image the server sent, keeping an
// image generated on the server, finding a local copy of the same image, and taking
// attached-image links out of a text.

#include "core/portas/transport_tipos.h"
#include "core/registros/models_partes.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace imagem_compacta {

inline constexpr qint64 limiteDaImagemRemota = 3'145'728;

struct ImagemGuardada {
    QString path;
    QString mime;
    qint64 tamanho = 0;
};

// A "data:image/" URL whose decoded content has 2 to 3,145,728 bytes is stored in the
// library folder "imagens/remotas" as its SHA-256 hex + ".png", ".webp" or ".jpg" (not
// rewritten when present); anything else, and a parse failure, gives none. Blocking file
// work: callers run it off the interface thread.
std::optional<ImagemGuardada> cachearImagemRemota(const QString& url);

inline constexpr qint64 limiteDaImagemGerada = 8'388'608;
inline constexpr int redirecionamentosDaImagemGerada = 5;

// Downloads an image generated on the server and stores it in the library folder
// "imagens/geradas" as its SHA-256 hex + ".png", ".webp", ".gif" or ".jpg". Only https
// with a host, status 200, an "image/" type and at most 8,388,608 bytes; every hop,
// redirections included, must stay on https and reach only public addresses (the
// stream names the address, so it must not reach this computer or its network). None
// on any failure.
QCoro::Task<std::optional<ImagemGuardada>> guardarImagemGerada(QString url);

// An image compacted (imagem_compacta_pura) and kept as JPEG in the library folder
// "imagens/geradas" (SHA-256 hex + ".jpg"; the media library tells generated images by
// that folder). Throws json::ErroDeFormato when the bytes are no readable image or the file
// cannot be written.
QCoro::Task<ImagemGuardada> guardarImagemCompactada(QByteArray bytes);

// A picked or pasted image compacted the same way (upright, at most 1,920 pixels, JPEG) and
// kept in the library folder "imagens" as the time in microseconds, "-", the first 12 hex
// digits of the JPEG's SHA-256 and ".jpg": every attachment its own file, named by its content.
// Throws json::ErroDeFormato when the bytes are no readable image or the file cannot be written.
QCoro::Task<ImagemGuardada> guardarImagemAnexada(QByteArray bytes);

// The position of the image part that is not in the cloud, not in `usadas`, has a path,
// has a `fonte` or lies in "/imagens/geradas/", whose place among the message's media is
// `indiceRemoto` when both are known, and whose file exists with exactly `tamanho` bytes;
// none when no part or more than one part fits (the size alone cannot tell them apart).
std::optional<qsizetype> copiaLocalDaMesmaImagem(const QList<ContentPart>& partes,
                                                 const QSet<qsizetype>& usadas, qint64 tamanho,
                                                 std::optional<qint64> indiceRemoto = std::nullopt);

// Removes every Markdown image link whose target starts with one of `uris`, collapses
// three or more line breaks into two and trims.
QString textoSemAImagemAnexada(const QString& texto, const QStringList& uris);

} // namespace imagem_compacta

namespace ferramentas {

struct ImagemParaOModelo {
    QByteArray b64;
    QString mime;
    int largura = 0;
    int altura = 0;
    operator ImagemB64() const { return ImagemB64{b64, mime}; }
};

// The picture handed to a model: compacted on a worker (imagem_compacta_pura). Throws
// json::ErroDeFormato "imagem inválida ou formato não suportado" for bytes that are no
// readable image.
QCoro::Task<ImagemParaOModelo> imagemParaOModelo(QByteArray bytes);

} // namespace ferramentas
