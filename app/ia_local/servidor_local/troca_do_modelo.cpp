#include "ia_local/servidor_local/troca_do_modelo.h"

#include "core/base/json.h"

namespace {

QByteArray campoDoModelo(const QString& nome) {
    return QByteArray("\"model\":") + QByteArray::fromStdString(Json(nome.toStdString()).dump());
}

} // namespace

TrocaDoModelo::TrocaDoModelo(const QString& doMotor, const QString& pedido) {
    if (doMotor == pedido) return;
    _de = campoDoModelo(doMotor);
    _para = campoDoModelo(pedido);
}

QByteArray TrocaDoModelo::alimentar(const QByteArray& pedaco) {
    if (_de.isEmpty()) return pedaco;
    const QByteArray texto = std::exchange(_guardado, {}) + pedaco;
    QByteArray saida;
    saida.reserve(texto.size());
    qsizetype de = 0;
    for (qsizetype achado; (achado = texto.indexOf(_de, de)) >= 0; de = achado + _de.size()) {
        saida.append(texto.constData() + de, achado - de);
        saida.append(_para);
    }
    // The longest end of the rest that begins the field waits for what follows.
    qsizetype guardar = std::min(_de.size() - 1, texto.size() - de);
    while (guardar > 0 && QByteArrayView(texto).last(guardar) != QByteArrayView(_de).first(guardar))
        --guardar;
    saida.append(texto.constData() + de, texto.size() - de - guardar);
    _guardado = texto.right(guardar);
    return saida;
}

QByteArray TrocaDoModelo::terminar() {
    return std::exchange(_guardado, {});
}
