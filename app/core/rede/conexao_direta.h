#pragma once

// One HTTP/1.1 exchange on a socket of its own, read and written on the thread that made it.
// The platform's client hands every read across its network thread, two thread wakes for each
// piece of a streamed answer; a model's stream arrives in thousands of small pieces, so the
// answers that stream take this road when nothing stands between this computer and the server
// (transport::vaiDireto).
//
// The request goes as one write: its line, "Host", the caller's headers, "Content-Length"
// when there is a body, "Connection: close" and the platform client's default "User-Agent"
// and an identity "Accept-Encoding" unless the caller set its own. Over https the handshake
// checks the certificate against the request's TLS configuration (the system's authorities
// unless the request sets others) and the host name (or the request's peer verify name), and
// offers only HTTP/1.1; a certificate error is never ignored.
//
// The answer's head (interim 1xx heads skipped) is at most kMaiorCabeca bytes; the body comes
// by Content-Length, in chunks, or until the server closes. What the reader has not taken
// stays at most about kPendenteMaximo bytes: past it the socket is no longer read, and the
// system holds the rest back from the server.

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QSslConfiguration>
#include <QUrl>
#include <memory>

class QTcpSocket;

namespace transport {

class ConexaoDireta : public QObject {
    Q_OBJECT
public:
    // Head bytes at most (the status line, every header, the interim heads).
    static constexpr qint64 kMaiorCabeca = 256 * 1024;
    // Body bytes kept for the reader before the socket stops being read.
    static constexpr qint64 kPendenteMaximo = 1 << 20;
    // A chunk's size line (with its extensions) or a trailer line at most.
    static constexpr qsizetype kMaiorLinhaDoPedaco = 4096;

    struct Pedido {
        QUrl url;
        QByteArray metodo = "GET";
        QList<QPair<QByteArray, QByteArray>> cabecalhos;
        QByteArray corpo;
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // The name the certificate must carry; the URL's host when empty.
        QString nomeDoCertificado;
    };

    // Whether a header can go as it stands: a token for a name, no line break or NUL in the
    // value. Anything else could end the header early and smuggle another into the request.
    static bool cabecalhoValido(const QByteArray& nome, const QByteArray& valor);

    explicit ConexaoDireta(Pedido pedido, QObject* pai = nullptr);
    ~ConexaoDireta() override;

    // Connects and sends the request.
    void iniciar();
    // Ends the exchange with QNetworkReply::OperationCanceledError, the socket closed at once.
    void abortar();

    // The request was written whole to the connection.
    bool escrito() const { return _escrito; }
    // The answer's head has arrived.
    bool temCabeca() const { return _status > 0; }
    int status() const { return _status; }
    // The header's value (case-insensitive name), repeated ones joined by ", ".
    QByteArray cabecalho(const QByteArray& nome) const;
    // Body bytes waiting for the reader.
    qint64 pendentes() const { return _corpo.size(); }
    // Takes at most `teto` of them.
    QByteArray tomar(qint64 teto);
    // Nothing more will come: the body ended, or the exchange failed (erro()).
    bool terminou() const { return _terminou; }
    QNetworkReply::NetworkError erro() const { return _erro; }
    QString textoDoErro() const { return _textoDoErro; }
    // The certificate the server presented (null over clear http).
    QSslCertificate certificado() const;
    // Reads `bytes` as if the socket had brought them (the parser's fuzz target, which has
    // no socket).
    void lerParaTeste(const QByteArray& bytes);

signals:
    // Connected, written, encrypted, head, body, end or failure.
    void mudou();
    // The request went whole, over https after the handshake.
    void enviado();
    void cifrado();

private:
    enum class Fase { cabeca, porComprimento, ateFechar, tamanhoDoPedaco, dadosDoPedaco, fimDoPedaco, trailer, fim };

    void _escrever();
    void _ler();
    // Consumes what `_entrada` holds as far as it can; false after a failure.
    bool _consumir();
    bool _lerCabeca();
    void _fimDoCorpo();
    // Fails the exchange as an answer that breaks HTTP; false.
    bool _recusar();
    void _fecharSocket();
    void _falhar(QNetworkReply::NetworkError erro, const QString& texto);
    void _aoErroDoSocket();
    void _aoFechar();

    Pedido _pedido;
    // The caller asked for an encoding of its own: a compressed body is its to read.
    bool _codificacaoPedida = false;
    std::unique_ptr<QTcpSocket> _socket;
    bool _tls = false;
    bool _escrito = false;
    bool _terminou = false;
    QNetworkReply::NetworkError _erro = QNetworkReply::NoError;
    QString _textoDoErro;
    Fase _fase = Fase::cabeca;
    QByteArray _entrada;
    qint64 _cabecaLida = 0;
    // How far the head's end was looked for in `_entrada`.
    qsizetype _vistoAte = 0;
    qint64 _restante = 0;
    int _status = 0;
    QList<QPair<QByteArray, QByteArray>> _cabecalhos;
    QByteArray _corpo;
};

} // namespace transport
