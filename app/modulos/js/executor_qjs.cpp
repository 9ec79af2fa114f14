// The JavaScript module's engine: one QJSEngine running the bundles of the resources under
// ":/js/", which this module carries.

#include "core/js/executor_js.h"

#include <QFile>
#include <QHash>
#include <QJSEngine>
#include <QResource>
#include <malloc.h>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The largest script bundle evaluated whole (the largest one shipped is a few megabytes).
constexpr qint64 kMaiorPacote = 64 << 20;

// What a bundle may read of this module's other resources, as `LumoraRecursos` in its engine: a
// slice of a file under ":/js/" by byte offset and length, read as UTF-8 (a bundle keeps large
// texts it seldom needs there instead of in its own source, which the engine parses whole).
class RecursosDoMotor final : public QObject {
    Q_OBJECT
public:
    // Empty when the name is not a plain file name of ":/js/" or the slice lies outside it.
    Q_INVOKABLE QString trecho(const QString& nome, double inicio, double tamanho) {
        if (nome.isEmpty() || nome.contains(u'/') || nome.startsWith(u'.')) return {};
        const QByteArray dados = _dados(nome);
        if (!(inicio >= 0 && tamanho >= 0 && inicio + tamanho <= double(dados.size()))) return {};
        return QString::fromUtf8(dados.constData() + qsizetype(inicio), qsizetype(tamanho));
    }

private:
    // A file stored uncompressed is read where it lies; a compressed one is unpacked once.
    QByteArray _dados(const QString& nome) {
        if (auto i = _abertos.constFind(nome); i != _abertos.cend()) return *i;
        const QResource r(u":/js/"_s + nome);
        if (!r.isValid()) return {};
        const QByteArray dados =
            r.compressionAlgorithm() == QResource::NoCompression
                ? QByteArray::fromRawData(reinterpret_cast<const char*>(r.data()), r.size())
                : r.uncompressedData();
        _abertos.insert(nome, dados);
        return dados;
    }

    QHash<QString, QByteArray> _abertos;
};

class ExecutorQjs final : public ExecutorJs {
public:
    ExecutorQjs() {
        QJSEngine::setObjectOwnership(&_recursos, QJSEngine::CppOwnership);
        _motor.globalObject().setProperty(u"LumoraRecursos"_s, _motor.newQObject(&_recursos));
    }

    ResultadoJs executar(const QString& recurso, const QString& global, const QString& funcao,
                         const QVariantList& argumentos) override {
        auto pacote = _carregados.constFind(recurso);
        if (pacote == _carregados.cend()) {
            QJSValue exposto;
            if (const auto erro = _carregar(recurso, global, exposto)) return {false, *erro};
            pacote = _carregados.insert(recurso, exposto);
        }
        QJSValue fn = pacote->property(funcao);
        if (!fn.isCallable()) return {false, global + u'.' + funcao + u" não existe"_s};
        QJSValueList args;
        for (const QVariant& a : argumentos)
            args.append(_motor.toScriptValue(a));
        const QJSValue r = fn.call(args);
        if (r.isError()) return {false, r.toString()};
        return {true, r.toString()};
    }

private:
    RecursosDoMotor _recursos; // outlives the engine that reaches it
    QJSEngine _motor;
    // What each loaded bundle exposes: an ES module's exports, a script's global.
    QHash<QString, QJSValue> _carregados;

    // An ES module (".mjs") is imported from the resources, where the engine finds the
    // bytecode the build compiled for it; a script is read and evaluated. The error's text, if any.
    std::optional<QString> _carregar(const QString& recurso, const QString& global, QJSValue& exposto) {
        if (recurso.endsWith(u".mjs")) {
            exposto = _motor.importModule(recurso);
            if (exposto.isError()) return exposto.toString();
            if (!exposto.isObject()) return u"sem o pacote "_s + recurso;
            return std::nullopt;
        }
        QFile arquivo(recurso);
        if (!arquivo.open(QIODevice::ReadOnly)) return u"sem o pacote "_s + recurso;
        // A bundle of the program's own resources; one past the ceiling is refused, not cut.
        const QByteArray fonte = arquivo.read(kMaiorPacote + 1);
        if (fonte.size() > kMaiorPacote) return u"pacote grande demais: "_s + recurso;
        const QJSValue r = _motor.evaluate(QString::fromUtf8(fonte), recurso);
        if (r.isError()) return r.toString();
        // Compiling a bundle (a megabyte or more of source) leaves about ten megabytes of
        // freed parse trees in this thread's heap, which the allocator keeps until told.
        malloc_trim(0);
        exposto = _motor.globalObject().property(global);
        return std::nullopt;
    }
};

} // namespace

extern "C" Q_DECL_EXPORT ExecutorJs* lumora_criar_executor_js() {
    return new ExecutorQjs;
}

#include "executor_qjs.moc"
