#pragma once

// Files a person attaches to a prompt, turned into content parts: an image becomes a
// compacted JPEG in the local library's "imagens", a document a copy in "documentos"
// with its extracted text beside it (".txt"). Refusals (too large, a type the library
// does not admit) are AnexoRecusado and carry the sentence to show.

#include "core/registros/models_partes.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>

class AppState;

class AnexoRecusado : public std::runtime_error {
public:
    explicit AnexoRecusado(const QString& mensagem)
        : std::runtime_error(mensagem.toStdString()), _mensagem(mensagem) {}
    const QString& mensagem() const { return _mensagem; }

private:
    QString _mensagem;
};

// A file as received: path-backed (picker, clipboard file list, drop), or an image read
// from the clipboard, which has no path.
struct ArquivoEscolhido {
    QString caminho;
    QByteArray bytes;

    static ArquivoEscolhido doCaminho(const QString& caminho) { return {caminho, {}}; }
    static ArquivoEscolhido daMemoria(const QByteArray& bytes) { return {QString(), bytes}; }
    // The last "/"-separated segment of the path; "clipboard.png" without a path.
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
QCoro::Task<std::optional<ContentPart>> _prepararDocumento(AppState& estado, ArquivoEscolhido arquivo,
                                                           std::function<bool()> aindaValido,
                                                           std::function<void(QString)> avisar,
                                                           std::function<void(QString)> etapa);
// The image part unless `soDocumento`, for an attachable image; else the document part
// (an empty list when the document preparation gives none).
QCoro::Task<QList<ContentPart>> prepararEscolhido(AppState& estado, ArquivoEscolhido arquivo,
                                                  std::function<bool()> aindaValido,
                                                  std::function<void(QString)> avisar,
                                                  std::function<void(QString)> etapa, bool soDocumento);
// "Não consegui abrir o seletor de arquivos: " and the failure, translated.
QString erroDoSeletor(const QString& falha);
// Parts that will never be sent: their files in the local library (and a document's
// text beside it) are deleted. Anything outside the library is left alone.
void descartarArquivos(const QList<ContentPart>& partes);

} // namespace anexos
