#pragma once

// What the JavaScript module (modulos/js, the file "libLumoraJs.so") gives the worker of
// core/js/motor_js: one engine with the bundles it has loaded. The module brings the QML
// engine's libraries, which a start never needs; the worker maps it at its first call.

#include <QString>
#include <QVariantList>

struct ResultadoJs {
    bool ok = false;
    // The function's answer as text when ok, else the error's text.
    QString valor;
};

// Made, used and destroyed on the worker's thread only.
class ExecutorJs {
public:
    virtual ~ExecutorJs() = default;
    // Runs `global.funcao(argumentos…)` of the bundle at `recurso` (":/js/…"), loading the
    // bundle at its first call.
    virtual ResultadoJs executar(const QString& recurso, const QString& global, const QString& funcao,
                                 const QVariantList& argumentos) = 0;
};

// The module's factory, "lumora_criar_executor_js".
using FabricaDeExecutorJs = ExecutorJs* (*)();
