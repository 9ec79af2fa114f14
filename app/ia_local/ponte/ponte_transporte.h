#pragma once

// The bridge's channels and its LAN sockets. A channel (CanalDaPonte) carries frame texts:
// an input stream read with `proximo`, a send that never fails towards the caller, and a
// close that acts once and ends the input. CanalTcp frames JSON lines on one TCP socket
// (route "casa"). OuvinteTcpDaPonte listens on 47815, or on any free port when that one is
// taken; DescobertaDaPonte answers the LAN's "LMP?" probes with the port in use.

#include "core/base/espera_com_prazo.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringDecoder>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QTcpServer;
class QTcpSocket;
class QUdpSocket;

class CanalDaPonte : public QObject {
    Q_OBJECT
public:
    ~CanalDaPonte() override;

    // The next incoming frame, in arrival order; none once the channel has closed and every
    // frame that arrived before has been read.
    QCoro::Task<std::optional<QString>> proximo();
    // "casa" or "nuvem".
    virtual QString via() const = 0;
    // Queues one frame; does nothing once closed.
    virtual void enviar(const QString& quadro) = 0;
    // Only the first call acts; it ends the input stream.
    virtual void fechar() = 0;
    bool fechado() const { return _fechado; }

Q_SIGNALS:
    void terminou();

protected:
    explicit CanalDaPonte(QObject* pai = nullptr);
    void _entregar(QString quadro);
    // Marks the channel closed and ends the input; true only on the first call.
    bool _marcarFechado();

private:
    struct Entrada {
        std::deque<QString> fila;
        bool fim = false;
        espera_com_prazo::Gatilho gatilho;
    };
    std::shared_ptr<Entrada> _entrada = std::make_shared<Entrada>();
    bool _fechado = false;
};

// The connection attempt failed or ran out of time.
class PonteSemConexao : public std::runtime_error {
public:
    explicit PonteSemConexao(const std::string& motivo) : std::runtime_error(motivo) {}
};

class CanalTcp : public CanalDaPonte {
    Q_OBJECT
public:
    static constexpr qint64 kLimiteDeConexaoMs = 1500;

    // Takes a connected socket (and its ownership).
    explicit CanalTcp(QTcpSocket* soquete, QObject* pai = nullptr);
    ~CanalTcp() override;
    // PonteSemConexao when the connection is not made within `limiteMs`.
    static QCoro::Task<std::unique_ptr<CanalTcp>> conectar(QString host, quint16 porta,
                                                           qint64 limiteMs = kLimiteDeConexaoMs);

    QString via() const override { return QStringLiteral("casa"); }
    void enviar(const QString& quadro) override;
    void fechar() override;
    QHostAddress enderecoDoPar() const { return _par; }

private:
    void _ler();

    QPointer<QTcpSocket> _soquete;
    QStringDecoder _utf8{QStringDecoder::Utf8};
    QString _linha;
    QHostAddress _par;
};

class OuvinteTcpDaPonte : public QObject {
    Q_OBJECT
public:
    explicit OuvinteTcpDaPonte(QObject* pai = nullptr);
    ~OuvinteTcpDaPonte() override;
    // Listens on `preferida`, or on any free port when that one is taken; false when
    // neither works.
    bool ouvir(const QHostAddress& endereco, quint16 preferida);
    void parar();
    // The port in use; none while not listening.
    std::optional<quint16> porta() const;
    // The connections not yet taken; the owner accepts up to its own limit and closes the
    // rest. Each channel is given to `aceitar`, which takes it.
    void aoAceitar(std::function<void(std::unique_ptr<CanalTcp>)> aceitar) { _aceitar = std::move(aceitar); }

private:
    void _novas();

    QTcpServer* _servidor = nullptr;
    std::function<void(std::unique_ptr<CanalTcp>)> _aceitar;
};

class DescobertaDaPonte : public QObject {
    Q_OBJECT
public:
    // `marca` is this computer's PC mark; `portaTcp` gives the TCP port in use, none while
    // the listener is down.
    DescobertaDaPonte(QString marca, std::function<std::optional<quint16>()> portaTcp,
                      QObject* pai = nullptr);
    ~DescobertaDaPonte() override;
    bool ouvir(const QHostAddress& endereco, quint16 porta);
    void parar();

private:
    void _ler();

    QString _marca;
    std::function<std::optional<quint16>()> _portaTcp;
    QUdpSocket* _soquete = nullptr;
};
