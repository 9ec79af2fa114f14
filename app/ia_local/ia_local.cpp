#include "ia_local/ia_local.h"

#include <QRegularExpression>

IaLocal& IaLocal::instance() {
    static IaLocal i;
    return i;
}

QCoro::Task<> IaLocal::encerrar() {
    _parado = true;
    co_return;
}

namespace ia_local {

bool caminhoDeLogoSeguro(const QString& caminho) {
    static const QRegularExpression forma(QStringLiteral("^logos/[a-z0-9][a-z0-9._-]{0,80}\\.webp$"));
    return !caminho.contains(QStringLiteral("..")) && forma.match(caminho).hasMatch();
}

} // namespace ia_local
