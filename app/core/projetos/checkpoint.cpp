#include "core/projetos/checkpoint.h"

#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/texto/idioma.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace {
QByteArray textoDoCheckpoint() {
    return (u"checkpoint_incompleto: " +
            idioma::t(
                u"A confirmação do checkpoint falhou. A execução não será repetida automaticamente."_qs))
        .toUtf8();
}
} // namespace

CheckpointRuntimeIncompleto::CheckpointRuntimeIncompleto(QString codigo)
    : _causa(std::move(codigo)), _texto(textoDoCheckpoint()) {}

CheckpointRuntimeIncompleto::CheckpointRuntimeIncompleto(std::exception_ptr causa)
    : _causa(std::move(causa)), _texto(textoDoCheckpoint()) {}

CheckpointDoTurno Checkpoints::guardarAntes(std::optional<CheckpointDoTurno> checkpoint,
                                            const QByteArray& antes, const QString& chave, bool existia,
                                            const QString& turnoId) {
    CheckpointDoTurno c =
        checkpoint.value_or(CheckpointDoTurno{turnoId, relogio::agoraMs(), u"ativo"_qs, {}});
    for (const ArquivoDoCheckpoint& a : c.arquivos)
        if (a.caminho == chave) return c;
    if (antes.size() > kLimiteDeBytes)
        throw ErroDeEstado(u"O arquivo tem "_qs + QString::number(antes.size()) +
                           u" bytes e passa do limite seguro de "_qs + QString::number(kLimiteDeBytes) +
                           u" bytes para desfazer. Nada foi alterado."_qs);
    c.arquivos << ArquivoDoCheckpoint{chave, existia, existia ? antes : QByteArray(), QString(),
                                      u"pendente"_qs};
    return c;
}

namespace {
QString arquivoReal(const QString& c) {
    const QString canonico = QFileInfo(c).canonicalFilePath();
    return canonico.isEmpty() ? QDir::cleanPath(c) : canonico;
}
} // namespace

void Checkpoints::guardarDepois(CheckpointDoTurno& c, const QString& caminho, const QByteArray& depois) {
    for (ArquivoDoCheckpoint& a : c.arquivos) {
        if (a.caminho != caminho && arquivoReal(a.caminho) != arquivoReal(caminho)) continue;
        a.sha256Depois =
            QString::fromLatin1(QCryptographicHash::hash(depois, QCryptographicHash::Sha256).toHex());
        a.estado = u"pendente"_qs;
        c.estado = u"ativo"_qs;
        return;
    }
    throw ErroDeEstado(u"Não há checkpoint anterior para "_qs + caminho + u"."_qs);
}

void Checkpoints::guardarAusenciaDepois(CheckpointDoTurno& c, const QString& caminho) {
    for (ArquivoDoCheckpoint& a : c.arquivos) {
        if (a.caminho != caminho && QDir::cleanPath(a.caminho) != QDir::cleanPath(caminho)) continue;
        a.sha256Depois.clear();
        a.existeDepois = false;
        a.estado = u"pendente"_qs;
        c.estado = u"ativo"_qs;
        return;
    }
}

QString Checkpoints::caminhoDoManifesto(const std::optional<QString>& pedido, const QString& resolvido) {
    if (!pedido || !QDir::isAbsolutePath(*pedido)) return resolvido;
    return arquivoReal(*pedido) == arquivoReal(resolvido) ? *pedido : resolvido;
}
