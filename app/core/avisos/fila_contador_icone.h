#pragma once

// The badge queue: applies only the newest requested count, one apply at a time, and
// never repeats an apply of the count and language already shown unless forced. A
// failed apply is forgotten, so the next request tries again.

#include "core/base/fila_serial.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

class FilaContadorIcone {
public:
    using Aplicar = std::function<QCoro::Task<>(int contagem, QString idioma)>;

    explicit FilaContadorIcone(Aplicar aplicar) : _aplicar(std::move(aplicar)) {}

    // Completes when this request has been handled (applied, skipped or failed).
    QCoro::Task<> atualizar(int contagem, QString idioma, bool forcar = false);

    int ultimaPedida() const { return _ultimaPedida; }
    int ultimaAplicada() const { return _ultimaAplicada; }

private:
    Aplicar _aplicar;
    int _ultimaAplicada = -1;
    std::optional<QString> _idiomaAplicado;
    int _ultimaPedida = 0;
    quint64 _pedido = 0;
    quint64 _geracaoForcada = 0;
    quint64 _geracaoForcadaAplicada = 0;
    FilaSerial _cadeia;
};
