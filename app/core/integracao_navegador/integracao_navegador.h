#pragma once

// The bridge to the companion browser extension: HTTP and WebSocket on 127.0.0.1 port
// 43871. Only requests whose "origin" names a browser extension are answered (a web page
// cannot reach it; a local process can forge the header, so the origin is not the guard:
// the pairing is). An extension pairs once, through the person's confirmation of its request
// or a six-digit code shown in the settings, and from then on says "hello" with its stored
// token. Every pending request gets a six-digit code of its own, sent back to the extension
// that shows it: the settings list each request with its code, and the person confirms the
// one whose code their browser shows. Confirming one never pairs another, so a local
// process that queues a request named like the person's browser gains nothing by coming
// first. Through a paired extension the tools read the active tab, take its screenshot,
// open addresses, click, type and scroll, and read the browsing history.
//
// Guards beyond the pairing: a code takes at most five wrong guesses before it is void; a
// token is compared in time that does not depend on where it differs; an extension can only
// tighten the site policy, never open it to every site; a command whose connection closes
// fails at once instead of waiting out its time limit.
//
// Frames are read as JSON off the interface thread (a screenshot's frame is up to 16 MiB),
// each connection's in the order they came, its closing after them; so are the large
// answers' contents (the tab's text, the capture's Base64, the history).

#include "core/base/json.h"
#include "core/registros/objetos_do_processo.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>

class Ferramentas;
class QWebSocket;
namespace servidor_http {
class ServidorHttp;
}

// A command the bridge could not get answered: its text is the failure's code or sentence.
class FalhaDoNavegador : public std::runtime_error {
public:
    explicit FalhaDoNavegador(const QString& motivo) : std::runtime_error(motivo.toStdString()), motivo(motivo) {}
    const QString motivo;
};

struct ClienteDoNavegador {
    qint64 conectadoEm = 0;
    QString id;
    QString nome;
    std::optional<QString> titulo;
    std::optional<QString> url;
    QString versao;
};

// A pairing request waiting for the person: the code its extension shows, and its browser's
// name (normalised).
struct PedidoDePareamento {
    QString codigo;
    QString navegador;
    bool operator==(const PedidoDePareamento&) const = default;
};

struct ItemDoHistorico {
    QString titulo;
    QString dominio;
    Json hora;
};

// What the bridge works with: the store that keeps whether it is on, its tokens and the
// site policy.
class AnfitriaoDaIntegracaoNavegador : public virtual StoreDoProcesso {};

class IntegracaoNavegador : public QObject {
    Q_OBJECT
public:
    // The program's bridge is the root's (core/app_state/raiz/objetos_das_integracoes.cpp),
    // kept for the whole process; one made elsewhere stops its server when destroyed.
    explicit IntegracaoNavegador(AnfitriaoDaIntegracaoNavegador& anfitriao);
    ~IntegracaoNavegador() override;

    static constexpr quint16 portaParaEscutar = 43871;
    static constexpr qint64 kPrazoDoComandoMs = 12'000;
    static constexpr qint64 kValidadeDoPedidoMs = 60'000;
    static constexpr qint64 kValidadeDoCodigoMs = 300'000;
    static constexpr int kTentativasDoCodigo = 5;
    // Pending pairing requests at once (one per connection): a process that opens many
    // connections cannot bury the person's own request in a long list.
    static constexpr int kMaisPedidos = 8;
    static constexpr qint64 kMaximoDaCaptura = 9'437'184;
    static constexpr int kMaximoDoHistorico = 300;
    // A frame up to this many characters, with nothing of its connection still being read,
    // is read at once: the trip to a worker would cost more than reading it.
    static constexpr qsizetype kQuadroPequeno = 64 * 1024;
    // The characters of one connection's frames waiting to be read; a frame beyond this is
    // refused with "busy" (an extension sends one answer per command).
    static constexpr qsizetype kEsperaMaxima = 32 * 1024 * 1024;

    // The port `iniciar` binds (tests choose 0 and read `portaAtual`).
    quint16 porta = portaParaEscutar;
    quint16 portaAtual() const;
    bool ligada() const { return _servidor != nullptr; }

    QCoro::Task<> iniciar();
    QCoro::Task<> parar();
    bool conectado() const { return !_clientes.isEmpty(); }
    QList<ClienteDoNavegador> clientes() const;
    // The requests that have not expired, in arrival order.
    QList<PedidoDePareamento> pedidosDePareamento() const;
    QString novoCodigoPareamento();
    // Pairs the extension whose unexpired request has `codigo`; false (and nothing paired)
    // for any other code.
    QCoro::Task<bool> confirmarPareamento(QString codigo);
    QCoro::Task<> revogar(QString clienteId);
    Json configuracaoDeSites() const;
    void sincronizarConfiguracao();

    QCoro::Task<std::optional<QString>> lerAbaAtiva();
    QCoro::Task<std::optional<QByteArray>> capturarAbaAtiva();
    QCoro::Task<QString> agir(QString acao, Json campos);
    QCoro::Task<QList<ItemDoHistorico>> lerHistorico(int dias);
    QCoro::Task<bool> permiteHistorico();

    static QString normalizarNavegadorParaTeste(const QString& nome);
    static QString idDoClienteParaTeste(const QString& token);

Q_SIGNALS:
    void mudou();

private:
    struct Pendente;
    struct Pedido {
        qint64 expira = 0;
        QString nome;
        quint64 ordem = 0;
        QString codigo;
    };
    // One connection's frames waiting for their turn to be read; `fim`: the connection
    // closed after them.
    struct Quadro {
        QString texto;
        bool fim = false;
    };
    struct Fila {
        QList<Quadro> quadros;
        qsizetype espera = 0;
    };
    void _aceitar(QWebSocket* ws);
    void _receber(QWebSocket* ws, const QString& texto);
    void _aoFechar(QWebSocket* ws);
    QCoro::Task<> _lerFila(QPointer<QWebSocket> ws);
    void _mensagem(QWebSocket* ws, std::optional<Json> lido);
    void _desconectar(QWebSocket* ws);
    void _enviar(QWebSocket* ws, const Json& mensagem);
    QCoro::Task<> _concluirPareamento(QPointer<QWebSocket> ws, QString nome);
    QCoro::Task<Json> _pedir(QString acao, Json campos);
    void _aoResultado(QWebSocket* ws, Json mensagem);
    void _atualizarAba(QWebSocket* ws, const Json& mensagem);
    QList<QWebSocket*> _clientesEmOrdem() const;
    void _fecharTudo();

    AnfitriaoDaIntegracaoNavegador& _anfitriao;
    QHash<QWebSocket*, ClienteDoNavegador> _clientes;
    QHash<QWebSocket*, quint64> _ordemDosClientes;
    QHash<QString, std::shared_ptr<Pendente>> _pendentes;
    QHash<QWebSocket*, Pedido> _pedidos;
    // A connection is here while a reader works through its frames.
    QHash<QWebSocket*, Fila> _filas;
    std::unique_ptr<servidor_http::ServidorHttp> _servidor;
    QList<QWebSocket*> _conexoes;
    QMap<QString, QString> _tokens;
    std::optional<QString> _codigo;
    qint64 _codigoExpira = 0;
    int _errosDoCodigo = 0;
    quint64 _proximaOrdem = 0;

    static bool _origemAceita(const QByteArray& origem);
};

namespace integracao_navegador {

// A capture of the active tab kept as a compact image in the library folder "imagens" (JPEG,
// at most 1,920 pixels on its longer side, transparency on white), reported to the tool as the
// JSON text {"path", "mime", "bytes"}; none when nothing was captured or the bytes are no image.
QCoro::Task<std::optional<QString>> guardarCaptura(std::optional<QByteArray> captura);

// The executor's three browser hooks over `ponte`: read the active tab, act on it, and
// capture it through guardarCaptura. `ponte` outlives the executor's use of them.
void ligarAoExecutor(Ferramentas& executor, IntegracaoNavegador& ponte);

} // namespace integracao_navegador
