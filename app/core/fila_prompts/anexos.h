#pragma once

// Files a person attaches to a prompt, turned into content parts: an image becomes a
// compacted JPEG in the local library's "imagens", a document a copy in "documentos"
// with its extracted text beside it (".txt"). Refusals (too large, a type the library
// does not admit) are AnexoRecusado and carry the sentence to show.
//
// And the parts of a shared queue item: on a device that is not the executor, image and
// document files travel inline ("queue_bytes", at most 180,000 bytes per item); on the
// executor they stay where they are and are authorised by fingerprint. Opening an item
// writes inline bytes to local files, blanks other devices' paths, and on the executor
// accepts only its own authorised files and remote links.

#include "core/base/json.h"
#include "core/registros/models_partes.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>


class AnexoRecusado : public std::runtime_error {
public:
    explicit AnexoRecusado(const QString& mensagem)
        : std::runtime_error(mensagem.toStdString()), _mensagem(mensagem) {}
    const QString& mensagem() const { return _mensagem; }

private:
    QString _mensagem;
};

// A file as received: path-backed (picker, clipboard file list, drop), or an image read
// from the clipboard or taken by the camera, which has no path.
struct ArquivoEscolhido {
    QString caminho;
    QByteArray bytes;
    // The name of a file without a path, when it has one of its own.
    QString nomeDado;

    static ArquivoEscolhido doCaminho(const QString& caminho) { return {caminho, {}, {}}; }
    static ArquivoEscolhido daMemoria(const QByteArray& bytes, const QString& nome = {}) {
        return {QString(), bytes, nome};
    }
    // The last "/"-separated segment of the path; without a path, the name given, or else
    // "clipboard.png".
    QString nome() const;
    bool temCaminho() const { return !caminho.isEmpty(); }
};

namespace anexos {

inline constexpr qint64 kTeto = 20'971'520;

// jpg, jpeg, png, webp or gif (by the name's extension, in any case).
bool ehImagemAnexavel(const QString& nome);
// The JPEG copy's "image" part; AnexoRecusado above kTeto, a format error for bytes that
// are no image.
QCoro::Task<ContentPart> prepararImagemEscolhida(ArquivoEscolhido arquivo);
// The copy's "doc" part, or none when `aindaValido` answers false (what was written by
// then is removed). `avisar` hears why a document could not be read; `etapa` the steps.
QCoro::Task<std::optional<ContentPart>> _prepararDocumento(ArquivoEscolhido arquivo,
                                                           std::function<bool()> aindaValido,
                                                           std::function<void(QString)> avisar,
                                                           std::function<void(QString)> etapa);
// The image part unless `soDocumento`, for an attachable image; else the document part
// (an empty list when the document preparation gives none).
QCoro::Task<QList<ContentPart>> prepararEscolhido(ArquivoEscolhido arquivo,
                                                  std::function<bool()> aindaValido,
                                                  std::function<void(QString)> avisar,
                                                  std::function<void(QString)> etapa, bool soDocumento);
// ---- Parts of a shared queue item (failures are json::ErroDeFormato with a short code)

inline constexpr qint64 kMaximoInlineDaFila = 180'000;
inline constexpr qint64 kMaximoBase64DaFila = 240'000;

// A local file's bytes (the sender's reader refuses files over 180,000 bytes).
using LeitorDaFila = std::function<QCoro::Task<QByteArray>(QString caminho)>;
// Writes one inline part (position from 0, bytes, extension with its dot); answers its path.
using EscritorDaFila = std::function<QCoro::Task<QString>(int posicao, QByteArray bytes, QString extensao)>;

// The parts as they travel inside the sealed item; the given maps are not changed.
QCoro::Task<QList<Json>> prepararAnexosDaFila(LeitorDaFila ler, bool executor, QList<Json> partes);
// The parts of an opened item as this device keeps them; `autorizado` tells whether a part's
// fingerprint was authorised for the item on this executor.
QCoro::Task<QList<Json>> abrirAnexosDaFila(QString placeholder, bool executor, EscritorDaFila escrever,
                                           QList<Json> partes, std::function<bool(const Json&)> autorizado);
// ".ext" from the end of the part's "nome" (1 to 10 letters or digits), ".bin" otherwise and
// for any type the local library refuses (programs, scripts, packages).
QString extensaoDoAnexoDaFila(const Json& parte);

// "Não consegui abrir o seletor de arquivos: " (with `daCamera`, "Não consegui abrir a câmera: ")
// and the failure, translated.
QString erroDoSeletor(const QString& falha, bool daCamera = false);
// Parts that will never be sent: their files in the local library (and a document's
// text beside it) are deleted. Anything outside the library is left alone.
void descartarArquivos(const QList<ContentPart>& partes);

} // namespace anexos

namespace app_state {

// SHA-256 (lower-case hex) of the part's compact JSON with its keys sorted.
QString fingerprintDoAnexoDaFila(const Json& parte);

} // namespace app_state
