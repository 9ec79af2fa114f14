// The JavaScript module's engine: one QJSEngine running the bundles of the resources under
// ":/js/", which this module carries.

#include "core/js/executor_js.h"

#include <QFile>
#include <QJSEngine>
#include <QSet>
#include <malloc.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

class ExecutorQjs final : public ExecutorJs {
public:
    ResultadoJs executar(const QString& recurso, const QString& global, const QString& funcao,
                         const QVariantList& argumentos) override {
        if (!_carregados.contains(recurso)) {
            QFile arquivo(recurso);
            if (!arquivo.open(QIODevice::ReadOnly)) return {false, u"sem o pacote "_s + recurso};
            const QJSValue r = _motor.evaluate(QString::fromUtf8(arquivo.readAll()), recurso);
            if (r.isError()) return {false, r.toString()};
            _carregados.insert(recurso);
            // Compiling a bundle (a megabyte or more of source) leaves about ten megabytes of
            // freed parse trees in this thread's heap, which the allocator keeps until told.
            malloc_trim(0);
        }
        QJSValue fn = _motor.globalObject().property(global).property(funcao);
        if (!fn.isCallable()) return {false, global + u'.' + funcao + u" não existe"_s};
        QJSValueList args;
        for (const QVariant& a : argumentos)
            args.append(_motor.toScriptValue(a));
        const QJSValue r = fn.call(args);
        if (r.isError()) return {false, r.toString()};
        return {true, r.toString()};
    }

private:
    QJSEngine _motor;
    QSet<QString> _carregados;
};

} // namespace

extern "C" Q_DECL_EXPORT ExecutorJs* lumora_criar_executor_js() {
    return new ExecutorQjs;
}
