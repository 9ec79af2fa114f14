#include "core/js/motor_js.h"

#include "core/base/depuracao.h"
#include "plataforma/modulo_opcional.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QThread>

#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {
// Run on the worker as it starts: its work (mapping the module, making the engine, loading a
// bundle: many milliseconds the first time) yields the core to the interface thread on a
// machine with few cores, and runs in the gaps between the interface's events.
void cederAInterface() {
#if defined(Q_OS_LINUX)
    // Niceness is per thread on Linux, and Qt's priorities do nothing under the normal policy.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
#else
    QThread::currentThread()->setPriority(QThread::LowPriority);
#endif
}
} // namespace

// Lives on the worker thread: the module's engine, made at the first call.
class TrabalhadorJs : public QObject {
public:
    ResultadoJs executar(const QString& recurso, const QString& global, const QString& funcao,
                         const QVariantList& argumentos) {
        if (!_motor) {
            const auto fabrica = reinterpret_cast<FabricaDeExecutorJs>(
                modulo_opcional::resolver(u"Js"_qs, "lumora_criar_executor_js"));
            if (fabrica) _motor.reset(fabrica());
            if (!_motor) return {false, u"o módulo JavaScript não está instalado"_qs};
        }
        return _motor->executar(recurso, global, funcao, argumentos);
    }
    void encerrar() { _motor.reset(); }

private:
    std::unique_ptr<ExecutorJs> _motor;
};

struct MotorJs::Trabalho {
    QThread linha;
    TrabalhadorJs* trabalhador = nullptr;
};

MotorJs::MotorJs() {
    // The engine's compiler comments on the minified bundles; nothing in it is ours to fix.
    QLoggingCategory::setFilterRules(u"qt.qml.compiler=false"_qs);
}

MotorJs::~MotorJs() {
    _parar();
}

void MotorJs::_parar() {
    if (!_trabalho) return;
    auto* t = _trabalho->trabalhador;
    // The engine belongs to the worker thread, so it is destroyed there.
    QMetaObject::invokeMethod(
        t, [t] { t->encerrar(); }, Qt::BlockingQueuedConnection);
    _trabalho->linha.quit();
    _trabalho->linha.wait();
    delete t;
    _trabalho.reset();
}

void MotorJs::chamar(const QString& recurso, const QString& global, const QString& funcao,
                     const QVariantList& argumentos, QObject* contexto,
                     std::function<void(ResultadoJs)> resposta) {
    if (!_trabalho) {
        _trabalho = std::make_unique<Trabalho>();
        _trabalho->linha.setObjectName(u"motor-js"_qs);
        // The bundles recurse deeply (TeX parsing); the default stack is too tight for them.
        _trabalho->linha.setStackSize(16 * 1024 * 1024);
        _trabalho->trabalhador = new TrabalhadorJs();
        _trabalho->trabalhador->moveToThread(&_trabalho->linha);
        QObject::connect(&_trabalho->linha, &QThread::started, _trabalho->trabalhador, &cederAInterface,
                         Qt::DirectConnection);
        _trabalho->linha.start();
    }
    ++_pendentes;
    ++_chamadas;
    QPointer<QObject> receptor(contexto);
    QPointer<MotorJs> eu(this);
    auto* t = _trabalho->trabalhador;
    QMetaObject::invokeMethod(
        t,
        [t, recurso, global, funcao, argumentos, receptor, eu, resposta = std::move(resposta)] {
            ResultadoJs r = t->executar(recurso, global, funcao, argumentos);
            // Back to the interface thread through the application object, which outlives
            // every call; the pointers are read only there.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [receptor, eu, global, funcao, resposta, r = std::move(r)] {
                    if (eu) --eu->_pendentes;
                    if (!r.ok) depuracao::escrever(u"[js] "_qs + global + u'.' + funcao + u": "_qs + r.valor);
                    if (receptor && resposta) resposta(r);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}
