#include "plataforma/canal_de_metodos.h"

#include <QtGlobal>

ErroDoCanal::ErroDoCanal(Tipo tipo, const QString& mensagem, const QString& codigo)
    : std::runtime_error((tipo == Tipo::semManipulador ? "MissingPluginException: " : "PlatformException: ") +
                         (codigo.isEmpty() ? QString() : codigo + u", ").toStdString() +
                         mensagem.toStdString()),
      _tipo(tipo), _mensagem(mensagem), _codigo(codigo) {}

namespace {
canais_de_metodos::Fonte fonteDosCanais = nullptr;
} // namespace

void canais_de_metodos::definirFonte(Fonte fonte) {
    fonteDosCanais = fonte;
}

CanalDeMetodos& CanalDeMetodos::de(const QString& nome) {
    if (!fonteDosCanais) qFatal("method channel %s named before the root handed in its channels", qPrintable(nome));
    return fonteDosCanais().de(nome);
}

CanalDeMetodos& CanaisDeMetodos::de(const QString& nome) {
    auto& c = _canais[nome];
    if (!c) c = std::make_shared<CanalDeMetodos>(nome);
    return *c;
}

void CanaisDeMetodos::desligar() {
    for (auto& c : _canais) {
        c->_doHost = {};
        c->_doApp = {};
    }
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
