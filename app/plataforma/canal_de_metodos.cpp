#include "plataforma/canal_de_metodos.h"

#include <QHash>
#include <memory>

ErroDoCanal::ErroDoCanal(Tipo tipo, const QString& mensagem, const QString& codigo)
    : std::runtime_error((tipo == Tipo::semManipulador ? "MissingPluginException: " : "PlatformException: ") +
                         (codigo.isEmpty() ? QString() : codigo + u", ").toStdString() +
                         mensagem.toStdString()),
      _tipo(tipo), _mensagem(mensagem), _codigo(codigo) {}

namespace {
QHash<QString, std::shared_ptr<CanalDeMetodos>>& canais() {
    static QHash<QString, std::shared_ptr<CanalDeMetodos>> c;
    return c;
}
} // namespace

CanalDeMetodos& CanalDeMetodos::de(const QString& nome) {
    auto& c = canais()[nome];
    if (!c) c = std::make_shared<CanalDeMetodos>(nome);
    return *c;
}

QCoro::Task<Json> CanalDeMetodos::chamar(Manipulador m, QString canal, QString metodo, Json argumentos) {
    if (!m)
        throw ErroDoCanal(
            ErroDoCanal::Tipo::semManipulador,
            QStringLiteral("No implementation found for method %1 on channel %2").arg(metodo, canal));
    // `m` is a copy held by this frame, so replacing the handler meanwhile is harmless.
    co_return co_await m(std::move(metodo), std::move(argumentos));
}

QCoro::Task<Json> CanalDeMetodos::invocar(QString metodo, Json argumentos) {
    return chamar(_doHost, _nome, std::move(metodo), std::move(argumentos));
}

QCoro::Task<Json> CanalDeMetodos::invocarNoApp(QString metodo, Json argumentos) {
    return chamar(_doApp, _nome, std::move(metodo), std::move(argumentos));
}

void CanalDeMetodos::reiniciarParaTeste() {
    for (auto& c : canais()) {
        c->_doHost = {};
        c->_doApp = {};
    }
}
