#pragma once

// The phone's pocket server: an OpenAI-style HTTP server on the loopback interface that takes
// requests for one paired computer ("/<pc id>/v1/models", "/<pc id>/v1/chat/completions") and
// forwards them over the sealed bridge connection to that computer's engine, streaming its
// answer back as it arrives. Every request carries "Authorization: Bearer <token>" (a token
// made once per server, kept in memory only) and a Host naming this loopback port.

#include "core/base/json.h"
#include "core/rede/servidor_http.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class PonteDoCelular;

class ServidorDeBolso : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 kPorta = 47817;
    // What a chat body may weigh: sealed and base64url-encoded, a larger one would pass the
    // bridge's line limit on its way to the computer.
    static constexpr qint64 kCorpoMaximo = 4 * 1024 * 1024;
    // The offline sentence for a computer's name and a kind ("motor", "revogado", "offline", or
    // the computer's state name).
    using TextoOffline = std::function<QString(const QString& nome, const QString& tipo)>;

    ServidorDeBolso(PonteDoCelular& ponte, TextoOffline textoOffline, QObject* pai = nullptr);
    ~ServidorDeBolso() override;

    // Listens on 127.0.0.1:47817, or on a free loopback port when that one is taken; the port
    // in use. Starting a running server gives its port.
    QCoro::Task<quint16> iniciar();
    // Stops listening and cuts the open exchanges.
    QCoro::Task<> parar();
    std::optional<quint16> porta() const;
    // The providers' session key; never written anywhere.
    const QString& token() const { return _token; }

    // "<prefix>" followed by base64url of 24 random bytes: 38 characters.
    static QString novoToken();

private:
    void _atender(const servidor_http::PedidoAoServidorHttp& p, servidor_http::RespostaDoServidorHttp* r);
    QCoro::Task<> _modelos(QPointer<servidor_http::RespostaDoServidorHttp> r, QString pc);
    QCoro::Task<> _encaminhar(QPointer<servidor_http::RespostaDoServidorHttp> r, QString pc,
                              QByteArray corpo);
    QString _offline(const QString& pc, const QString& tipo) const;
    bool _hostAceito(const QByteArray& host) const;

    PonteDoCelular& _ponte;
    TextoOffline _textoOffline;
    QString _token;
    std::unique_ptr<servidor_http::ServidorHttp> _http;
};
