#include "core/js/motor_js.h"

#include "core/base/depuracao.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QPointer>
#include <QSet>
#include <QThread>

namespace {
std::unique_ptr<MotorJs> g_motor;

// The worker stops with the application object: a call still running when the process
// ends must not hand its answer to an application that is gone.
void pararComOApp() {
    g_motor.reset();
}
} // namespace

// Lives on the worker thread: the engine and the bundles it has loaded.
class TrabalhadorJs : public QObject {
public:
    ResultadoJs executar(const QString& recurso, const QString& global, const QString& funcao,
                         const QVariantList& argumentos) {
        if (!_motor) _motor = std::make_unique<QJSEngine>();
        if (!_carregados.contains(recurso)) {
            QFile arquivo(recurso);
            if (!arquivo.open(QIODevice::ReadOnly)) return {false, u"sem o pacote "_qs + recurso};
            const QJSValue r = _motor->evaluate(QString::fromUtf8(arquivo.readAll()), recurso);
            if (r.isError()) return {false, r.toString()};
            _carregados.insert(recurso);
        }
        QJSValue fn = _motor->globalObject().property(global).property(funcao);
        if (!fn.isCallable()) return {false, global + u'.' + funcao + u" não existe"_qs};
        QJSValueList args;
        for (const QVariant& a : argumentos)
            args.append(_motor->toScriptValue(a));
        const QJSValue r = fn.call(args);
        if (r.isError()) return {false, r.toString()};
        return {true, r.toString()};
    }
    void encerrar() { _motor.reset(); }

private:
    std::unique_ptr<QJSEngine> _motor;
    QSet<QString> _carregados;
};

struct MotorJs::Trabalho {
    QThread linha;
    TrabalhadorJs* trabalhador = nullptr;
};

MotorJs& MotorJs::instance() {
    if (!g_motor) g_motor.reset(new MotorJs());
    return *g_motor;
}

void MotorJs::reiniciarParaTeste() {
    if (g_motor) qRemovePostRoutine(pararComOApp);
    g_motor.reset();
}

MotorJs::MotorJs() {
    qAddPostRoutine(pararComOApp);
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
        _trabalho->linha.start();
    }
    ++_pendentes;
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
