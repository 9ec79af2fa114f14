#include "core/desktop/arranque.h"

QString ArranqueLumora::mostrar(const QString& texto) {
    _etapa = texto;
    Q_EMIT mudou();
    return texto;
}

void ArranqueLumora::reiniciarParaTeste() {
    _etapa = QStringLiteral("Lendo a versão do app");
}
