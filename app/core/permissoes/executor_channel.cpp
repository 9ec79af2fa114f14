#include "core/permissoes/executor_channel.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

QByteArray CanalExecutorCrypto::_digest(const QString& rotulo, const QString& segredo) {
    const QByteArray dados = rotulo.toUtf8() + segredo.toUtf8();
    return QCryptographicHash::hash(dados, QCryptographicHash::Sha256);
}

QByteArray CanalExecutorCrypto::_chaveProva(const QString& segredo) {
    return _digest(QString::fromUtf16(kRotuloDaProva), segredo);
}

QString CanalExecutorCrypto::prova(const QString& texto, const QString& segredo) {
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(texto.toUtf8(), _chaveProva(segredo), QCryptographicHash::Sha256)
            .toHex());
}
