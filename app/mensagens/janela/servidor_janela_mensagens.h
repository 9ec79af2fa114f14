#pragma once

// The main process's end of one detached messages window: a loopback HTTP server (on the one
// HTTP server of core/rede) that lets in only the window's child, by its bearer token, refuses
// anything that looks like a browser, accepts each numbered command once (a replay with other
// content is a conflict), runs the commands one after another through the relay's executor,
// keeps every answer for a while so a lost reply can be collected again, and shuts itself down
// for good the moment the window stops being valid.
//
// Everything runs on the interface thread, which every window and the main window share: a
// request is answered without waiting on the commands (the pump alone waits on the executor),
// and the frames and results large enough to hold the thread are read and written on a worker.

#include "mensagens/janela/janela_mensagens_protocolo.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace servidor_http {
class ServidorHttp;
struct PedidoAoServidorHttp;
class RespostaDoServidorHttp;
} // namespace servidor_http

class ServidorJanelaMensagens : public QObject {
    Q_OBJECT
public:
    // Whether the window is still valid (a throw counts as not valid).
    using Validade = std::function<bool()>;
    // Whether work outside the server is open for the window (an attachment upload).
    using AtividadeExterna = std::function<bool()>;
    // Runs one command; its result becomes the answer's "dados". ComandoJanelaMensagensRecusado
    // answers "rejeitada" with its code, ComandoJanelaMensagensConsumido "consumida"
    // ("aceiteConfirmado"), anything else "incerta" ("falhaNoComando").
    using Executor = std::function<QCoro::Task<Json>(ComandoJanelaMensagens, Json)>;

    static constexpr qint64 prazoDoPedidoMs = 5'000;
    static constexpr qint64 retencaoMs = 120'000;
    static constexpr int filaMaxima = 8;
    static constexpr int entradasMaximas = 128;
    static constexpr qint64 bytesRetidosMaximos = 4'194'304;
    static constexpr int semRespostaMaximos = 4;
    static constexpr int pedidosMaximos = 12;

    // Binds 127.0.0.1 on a port the system picks, with a new token. Fails with
    // ErroProtocoloJanelaMensagens("sessaoRevogada") when the window is not valid before or
    // right after the bind, or with ErroDeEstado("janela_mensagens_porta") when the bind fails.
    static QCoro::Task<std::unique_ptr<ServidorJanelaMensagens>>
    abrir(Validade valida, AtividadeExterna emAtividadeExterna, Executor executar);
    ~ServidorJanelaMensagens() override;

    // The port and token the window's child is started with.
    const ConfiguracaoJanelaMensagens& configuracao() const { return _configuracao; }

    // Once: every unanswered command is answered "revogada", the table and queue are emptied,
    // the port is closed and open connections are cut. Every caller awaits the same closing.
    QCoro::Task<> revogar();
    bool revogado() const { return _revogado; }

    // The pump runs, commands wait in the queue, or a request is being handled; else the
    // relay's outside activity (true when that check throws).
    bool emAtividade() const;

    // What the pulse route reports: one more per accepted command, per answer and at revocation.
    qint64 revisao() const { return _revisao; }
    // Retained bytes and entries of the answer table (for the window's memory budget).
    qint64 bytesRetidos() const { return _bytesRetidos; }
    int entradas() const { return int(_entradas.size()); }

    // A request frame read (on any thread): the command with the digest of its content, or the
    // code of its refusal.
    struct Lido {
        std::optional<PedidoJanelaMensagens> pedido;
        QByteArray hash;
        CodigoJanelaMensagens erro = CodigoJanelaMensagens::protocolo;
    };

Q_SIGNALS:
    // The server was revoked (by the relay or by a check that found the window invalid).
    void revogou();

private:
    struct Entrada {
        PedidoJanelaMensagens pedido;
        QByteArray hash;
        qint64 prazoMs = 0;
        qint64 custo = 0;
        bool respondida = false;
        QByteArray resposta;
        EstadoRespostaJanelaMensagens estadoDaResposta = EstadoRespostaJanelaMensagens::emCurso;
        qint64 expiraEmMs = 0;
        bool executando = false;
        explicit Entrada(PedidoJanelaMensagens p) : pedido(std::move(p)) {}
    };
    using EntradaPtr = std::shared_ptr<Entrada>;

    ServidorJanelaMensagens(ConfiguracaoJanelaMensagens configuracao, Validade valida,
                            AtividadeExterna emAtividadeExterna, Executor executar,
                            servidor_http::ServidorHttp* http);

    bool _valida() const;
    // Handles one request; `recusa` is the HTTP server's refusal of its body (413 or 408).
    void _atender(const servidor_http::PedidoAoServidorHttp& pedido, servidor_http::RespostaDoServidorHttp* r,
                  std::optional<int> recusa);
    // Goes on with a POST once its frame is read.
    void _comandoLido(servidor_http::RespostaDoServidorHttp* r, Lido lido);
    void _responder(servidor_http::RespostaDoServidorHttp* r, const RespostaJanelaMensagens& resposta,
                    int status);
    void _responderBytes(servidor_http::RespostaDoServidorHttp* r, const QByteArray& corpo,
                         EstadoRespostaJanelaMensagens estado, qint64 seq);
    void _recusar(servidor_http::RespostaDoServidorHttp* r, CodigoJanelaMensagens codigo, qint64 seq);
    // Drops the connection with no reply and revokes.
    void _largarERevogar(servidor_http::RespostaDoServidorHttp* r);
    EntradaPtr _aceitar(PedidoJanelaMensagens pedido, QByteArray hash);
    void _respostaDaEntrada(servidor_http::RespostaDoServidorHttp* r, const EntradaPtr& e);
    void _terminar(const EntradaPtr& e, EstadoRespostaJanelaMensagens estado,
                   std::optional<CodigoJanelaMensagens> codigo, std::optional<Json> dados = std::nullopt);
    // Stores an answer already written (bytes of a response frame).
    void _guardar(const EntradaPtr& e, EstadoRespostaJanelaMensagens estado, QByteArray bytes);
    void _podar();
    void _removerMaisAntigaRespondida(bool& removeu);
    QCoro::Task<> _bombear();
    void _iniciarRevogacao();

    ConfiguracaoJanelaMensagens _configuracao;
    Validade _validaCb;
    AtividadeExterna _atividadeCb;
    Executor _executar;
    QPointer<servidor_http::ServidorHttp> _http;

    // Insertion order is sequence order: a new entry always has the highest number.
    std::map<qint64, EntradaPtr> _entradas;
    std::deque<EntradaPtr> _fila;
    qint64 _ultimaSeq = 0;
    qint64 _bytesRetidos = 0;
    qint64 _revisao = 0;
    bool _revogado = false;
    bool _bombeando = false;
};
