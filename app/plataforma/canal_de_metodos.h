#pragma once

// A method channel: a named, in-process meeting point between the application and the
// host's services. The application invokes methods the host serves; the host invokes
// methods the application serves. Values travel as JSON (integers, texts, maps, lists).
// A call nobody serves fails with ErroDoCanal(semManipulador), as on a host that lacks
// the channel; callers that may meet such a host ignore that failure. A host that refuses
// a call fails it with ErroDoCanal(plataforma), a code and a message.

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

class ErroDoCanal : public std::runtime_error {
public:
    enum class Tipo { semManipulador, plataforma };
    ErroDoCanal(Tipo tipo, const QString& mensagem, const QString& codigo = {});
    Tipo tipo() const { return _tipo; }
    const QString& mensagem() const { return _mensagem; }
    // The host's error code (empty when it gave none).
    const QString& codigo() const { return _codigo; }

private:
    Tipo _tipo;
    QString _mensagem;
    QString _codigo;
};

class CanalDeMetodos {
public:
    using Manipulador = std::function<QCoro::Task<Json>(QString metodo, Json argumentos)>;

    // The channel of that name among the process's (the root's), created on first use.
    static CanalDeMetodos& de(const QString& nome);

    const QString& nome() const { return _nome; }

    // Application -> host.
    QCoro::Task<Json> invocar(QString metodo, Json argumentos = nullptr);
    void definirManipuladorDoHost(Manipulador m) { _doHost = std::move(m); }
    bool servidoPeloHost() const { return bool(_doHost); }

    // Host -> application.
    QCoro::Task<Json> invocarNoApp(QString metodo, Json argumentos = nullptr);
    void definirManipuladorDoApp(Manipulador m) { _doApp = std::move(m); }

    explicit CanalDeMetodos(QString nome) : _nome(std::move(nome)) {}

private:
    static QCoro::Task<Json> chamar(Manipulador m, QString canal, QString metodo, Json argumentos);

    friend class CanaisDeMetodos;

    QString _nome;
    Manipulador _doHost;
    Manipulador _doApp;
};

// A set of channels by name, each made on first use and kept while the set lives.
class CanaisDeMetodos {
public:
    CanalDeMetodos& de(const QString& nome);
    // Every channel of the set loses its handlers: whoever still holds one is served no more.
    void desligar();

private:
    QHash<QString, std::shared_ptr<CanalDeMetodos>> _canais;
};

namespace canais_de_metodos {

// The process's channels sit with the root, which this layer cannot include: the root hands in
// where they are as the library loads, before any channel is named.
using Fonte = CanaisDeMetodos& (*)();
void definirFonte(Fonte fonte);

} // namespace canais_de_metodos
