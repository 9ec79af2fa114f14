#include "core/base/json_fora.h"

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <map>
#include <memory>

namespace json_fora {

namespace {

// One pool per thread name: the pool gives its threads its own name, and an expiry of
// zero ends each thread as soon as its work is done.
QThreadPool& poolDe(const QString& nome) {
    static std::map<QString, std::unique_ptr<QThreadPool>> pools;
    auto& pool = pools[nome];
    if (!pool) {
        pool = std::make_unique<QThreadPool>();
        pool->setObjectName(nome);
        pool->setExpiryTimeout(0);
    }
    return *pool;
}

// UTF-16 length of UTF-8 text, counted only until it passes `teto`: past the limit the
// exact size no longer matters.
qint64 unidadesUtf16(const std::string& s, qint64 teto) {
    qint64 n = 0;
    for (const char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if ((b & 0xC0) == 0x80) continue; // continuation byte
        n += b >= 0xF0 ? 2 : 1;           // four-byte sequences are surrogate pairs
        if (n > teto) break;
    }
    return n;
}

void andar(const Json& valor, qint64& total) {
    if (total > kLimiteInline) return;
    switch (valor.type()) {
    case Json::value_t::string:
        total += unidadesUtf16(valor.get_ref<const std::string&>(), kLimiteInline - total) + 2;
        break;
    case Json::value_t::object:
        for (auto it = valor.begin(); it != valor.end(); ++it) {
            if (total <= kLimiteInline) total += unidadesUtf16(it.key(), kLimiteInline - total) + 2;
            andar(it.value(), total);
            if (total > kLimiteInline) break;
        }
        break;
    case Json::value_t::array:
        for (const Json& item : valor) {
            andar(item, total);
            if (total > kLimiteInline) break;
        }
        break;
    default:
        total += 8;
        break;
    }
}

template <typename T> QCoro::Task<T> pronto(T valor) {
    co_return valor;
}

// The work and the thread name are named locals (see core/base/gcc12.h).
QCoro::Task<Json> decodificarFora(QString texto) {
    auto resultado = std::make_shared<Json>();
    const QString nome = QStringLiteral("json-decode");
    std::function<void()> trabalho = [texto = std::move(texto), resultado] { *resultado = json::ler(texto); };
    co_await _fora(nome, std::move(trabalho));
    co_return std::move(*resultado);
}

QCoro::Task<QString> codificarFora(Json mapa) {
    auto resultado = std::make_shared<QString>();
    const QString nome = QStringLiteral("json-encode");
    // The value travels inside the work, so the worker also frees it.
    std::function<void()> trabalho = [valor = std::move(mapa), resultado] {
        *resultado = json::texto(valor);
    };
    co_await _fora(nome, std::move(trabalho));
    co_return std::move(*resultado);
}

} // namespace

QCoro::Task<void> _fora(const QString& nomeDaThread, std::function<void()> trabalho) {
    QThreadPool& pool = poolDe(nomeDaThread);
    QFuture<std::exception_ptr> feito =
        QtConcurrent::run(&pool, [trabalho = std::move(trabalho)]() -> std::exception_ptr {
            try {
                trabalho();
                return nullptr;
            } catch (...) {
                return std::current_exception();
            }
        });
    const std::exception_ptr erro = co_await feito;
    if (erro) std::rethrow_exception(erro);
}

QCoro::Task<Json> jsonDecodeFora(const QString& texto) {
    if (texto.size() <= kLimiteInline) return pronto(json::ler(texto));
    return decodificarFora(texto);
}

QCoro::Task<QString> jsonEncodeFora(Json mapa) {
    if (estimarTamanhoJson(mapa) <= kLimiteInline) return pronto(json::texto(mapa));
    return codificarFora(std::move(mapa));
}

QCoro::Task<QByteArray> jsonBytesFora(Json mapa) {
    if (estimarTamanhoJson(mapa) <= kLimiteInline) co_return json::bytes(mapa);
    QByteArray bytes;
    co_await _fora(QStringLiteral("json-encode"), [&bytes, &mapa] {
        bytes = json::bytes(mapa);
        mapa = Json();
    });
    co_return bytes;
}

qint64 estimarTamanhoJson(const Json& valor) {
    qint64 total = 0;
    andar(valor, total);
    return total;
}

} // namespace json_fora
