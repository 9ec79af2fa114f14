#include "core/desktop/arranque.h"

ArranqueLumora& ArranqueLumora::instance() {
    static ArranqueLumora a;
    return a;
}

QString ArranqueLumora::mostrar(const QString& texto) {
    ArranqueLumora& a = instance();
    a._etapa = texto;
    Q_EMIT a.mudou();
    return texto;
}

void ArranqueLumora::reiniciarParaTeste() {
    _etapa = QStringLiteral("Lendo a versão do app");
}
