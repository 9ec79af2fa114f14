#pragma once

// The one JavaScript worker of the process: a thread with one JavaScript engine that runs
// the bundles the build makes from pinned npm packages (TeX to SVG, code highlighting). A
// bundle is one file in the Qt resources under ":/js/": an ES module (".mjs", its functions
// exported, its bytecode compiled with the build) or an IIFE script exposing its functions
// through one global; it is loaded once, on first use, on the worker. The engine and the bundles live
// in the JavaScript module (core/js/executor_js.h), mapped by the worker at its first call.
// Calls run in order on the worker; each answer is handed back on the interface thread to
// a receiver that is still alive.

#include "core/js/executor_js.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

class MotorJs : public QObject {
    Q_OBJECT
public:
    // The program's worker is the root's (servicos::motorJs()), stopped with the application
    // object; one made elsewhere (a test's fresh worker) stops when it goes.
    MotorJs();

    // Calls `global.funcao(argumentos…)` of the bundle at `recurso` (":/js/…"; of a module,
    // its export `funcao`, `global` naming it in errors). `resposta`
    // runs on the interface thread, unless `contexto` is gone by then.
    void chamar(const QString& recurso, const QString& global, const QString& funcao,
                const QVariantList& argumentos, QObject* contexto, std::function<void(ResultadoJs)> resposta);

    // Calls made and not answered yet.
    int pendentes() const { return _pendentes; }
    // Calls made through this worker.
    int chamadas() const { return _chamadas; }

    ~MotorJs() override;

private:
    void _parar();
    struct Trabalho;
    std::unique_ptr<Trabalho> _trabalho;
    int _pendentes = 0;
    int _chamadas = 0;
};
