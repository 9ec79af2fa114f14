#include "mensagens/janela/cliente_janela_mensagens.h"

#include "core/base/espera_com_prazo.h"
#include "core/base/relogio.h"
#include "core/rede/transport_cancelamento.h"
#include "core/rede/transport_http.h"
#include "mensagens/janela/janela_mensagens_transporte.h"

#include <QCoro/QCoroFuture>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <optional>

namespace {
using Estado = EstadoRespostaJanelaMensagens;
using Codigo = CodigoJanelaMensagens;
namespace p = janela_mensagens_protocolo;

// One link of the command chain: done once its command has been answered.
struct Elo {
    bool feito = false;
    espera_com_prazo::Gatilho gatilho;
};

bool recusaAntecipada(const RespostaJanelaMensagens& r) {
    if (r.seq() != 0 || r.estado() != Estado::rejeitada || !r.codigo()) return false;
    switch (*r.codigo()) {
    case Codigo::autorizacao:
    case Codigo::origem:
    case Codigo::rota:
    case Codigo::metodo:
    case Codigo::tamanho:
    case Codigo::protocolo:
    case Codigo::filaCheia:
    case Codigo::prazo:
        return true;
    default:
        return false;
    }
}

// Answers up to this size are read where they arrive; larger ones on a worker thread.
constexpr qsizetype kQuadroPequeno = 65'536;

// Any failure of one exchange: the exchange cannot be trusted.
struct TrocaFalhou {};

} // namespace

// Shared by the client and every command or exchange in flight, so that a client destroyed
// mid-exchange leaves them a state to end in.
struct ClienteJanelaMensagens::Estado {
    explicit Estado(ConfiguracaoJanelaMensagens c) : configuracao(std::move(c)) {}
    // The last holder may be an exchange resumed from one of the client's own signals: the
    // client goes once that signal is over.
    ~Estado() {
        if (rede) rede.release()->deleteLater();
    }

    ConfiguracaoJanelaMensagens configuracao;
    std::unique_ptr<QNetworkAccessManager> rede;
    std::shared_ptr<CancelamentoDaResposta> cancelamento = CancelamentoDaResposta::criar();
    std::shared_ptr<Elo> ultimoElo;
    espera_com_prazo::Gatilho aoFechar;
    // One exchange on the wire at a time (one connection to the server): the pulse and a
    // command's exchange take turns.
    bool trocando = false;
    espera_com_prazo::Gatilho vezLivre;
    qint64 ultimaSeq = 0;
    int pendentes = 0;
    bool fechado = false;
    QPointer<ClienteJanelaMensagens> dono;

    void fechar() {
        if (fechado) return;
        fechado = true;
        cancelamento->cancelar();
        Q_EMIT aoFechar.disparou();
        if (dono) Q_EMIT dono->fechou();
    }
};

namespace {

using EstadoPtr = std::shared_ptr<ClienteJanelaMensagens::Estado>;

// Waits for the wire to be free, until `prazo`; false when the time ran out or the client closed.
QCoro::Task<bool> esperarVez(EstadoPtr est, qint64 prazo) {
    while (est->trocando && !est->fechado) {
        const qint64 resta = prazo - relogio::agoraMs();
        if (resta <= 0) co_return false;
        espera_com_prazo::Gatilho fim;
        relogio::Temporizador t;
        QObject::connect(&t, &relogio::Temporizador::disparou, &fim, &espera_com_prazo::Gatilho::disparou);
        QObject::connect(&est->vezLivre, &espera_com_prazo::Gatilho::disparou, &fim,
                         &espera_com_prazo::Gatilho::disparou);
        QObject::connect(&est->aoFechar, &espera_com_prazo::Gatilho::disparou, &fim,
                         &espera_com_prazo::Gatilho::disparou);
        t.iniciar(resta);
        co_await espera_com_prazo::proximo(fim);
    }
    co_return !est->fechado && relogio::agoraMs() < prazo;
}

// Holds the wire for one exchange and hands it on at the end, however the exchange ends.
struct Vez {
    EstadoPtr est;
    explicit Vez(EstadoPtr e) : est(std::move(e)) { est->trocando = true; }
    ~Vez() {
        est->trocando = false;
        Q_EMIT est->vezLivre.disparou();
    }
};

// One try of an HTTP exchange, until `prazo`: the response frame, or nothing when it failed
// (`rastro` then tells how far the request got).
QCoro::Task<std::optional<RespostaJanelaMensagens>> tentarTroca(EstadoPtr est, QByteArray metodo, QString caminho,
                                                                qint64 seq, std::optional<QByteArray> corpo,
                                                                qint64 prazo,
                                                                std::shared_ptr<transport::RastroDoPedido> rastro) {
    std::unique_ptr<transport::RespostaHttp> resposta;
    std::optional<Vez> vez;
    try {
        if (!co_await esperarVez(est, prazo)) throw TrocaFalhou{};
        vez.emplace(est);
        transport::PedidoHttp pedido(
            QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(est->configuracao.porta()).arg(caminho)),
            metodo);
        pedido.definirCabecalho("authorization", "Bearer " + est->configuracao.token().toLatin1());
        // Bodies come as they are, never decompressed by the client.
        pedido.definirCabecalho("accept-encoding", "identity");
        pedido.requisicao.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                       QNetworkRequest::ManualRedirectPolicy);
        pedido.requisicao.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        if (corpo) {
            pedido.definirCabecalho("content-type", "application/json; charset=utf-8");
            pedido.corpo = *corpo;
        }
        pedido.cancelamento = est->cancelamento;
        pedido.rastro = rastro;
        const qint64 resta = janela_mensagens_transporte::restante(prazo);
        pedido.limiteCabecalhoMs = resta;
        pedido.limiteConexaoMs = resta;
        resposta = co_await transport::sendOrThrow(*est->rede, std::move(pedido));
        if (est->fechado) throw TrocaFalhou{};
        const int status = resposta->status();
        if (status >= 300 && status < 400) throw TrocaFalhou{};
        const QByteArray tipo = resposta->cabecalho("content-type").split(';').first().trimmed();
        if (tipo.compare("application/json", Qt::CaseInsensitive) != 0) throw TrocaFalhou{};
        const QByteArray declarado = resposta->cabecalho("content-length");
        if (!declarado.isEmpty()) {
            bool ok = false;
            const qint64 n = declarado.trimmed().toLongLong(&ok);
            if (!ok || n < 0 || n > p::maiorResposta) throw TrocaFalhou{};
        }
        const QByteArray bytes = co_await janela_mensagens_transporte::lerLimitado(
            resposta->reply(), p::maiorResposta, janela_mensagens_transporte::restante(prazo));
        if (est->fechado) throw TrocaFalhou{};
        // A large answer (a snapshot, a media chunk) is read off the interface thread.
        const auto lerQuadro = [](const QByteArray& b) -> std::optional<RespostaJanelaMensagens> {
            try {
                return RespostaJanelaMensagens::deJson(
                    p::decodificarQuadroJanelaMensagens(b, p::maiorResposta));
            } catch (...) {
                return std::nullopt;
            }
        };
        std::optional<RespostaJanelaMensagens> lido;
        if (bytes.size() > kQuadroPequeno)
            lido = co_await QtConcurrent::run(lerQuadro, bytes);
        else
            lido = lerQuadro(bytes);
        if (!lido || est->fechado) throw TrocaFalhou{};
        RespostaJanelaMensagens r = std::move(*lido);
        // An early refusal: the server could not read this request's number.
        if (recusaAntecipada(r))
            r = RespostaJanelaMensagens(seq, Estado::rejeitada, r.codigo());
        else if (r.seq() != seq)
            throw TrocaFalhou{};
        if (r.estado() == Estado::revogada) est->fechar();
        co_return r;
    } catch (...) {
    }
    if (resposta) resposta->abortar();
    resposta.reset();
    vez.reset();
    co_return std::nullopt;
}

// The pause between result polls; cut short by closing.
QCoro::Task<> pausa(EstadoPtr est, qint64 ms) {
    if (est->fechado || ms <= 0) co_return;
    espera_com_prazo::Gatilho fim;
    relogio::Temporizador t;
    QObject::connect(&t, &relogio::Temporizador::disparou, &fim, &espera_com_prazo::Gatilho::disparou);
    QObject::connect(&est->aoFechar, &espera_com_prazo::Gatilho::disparou, &fim,
                     &espera_com_prazo::Gatilho::disparou);
    t.iniciar(ms);
    co_await espera_com_prazo::proximo(fim);
}

// One HTTP exchange; never fails, always yields a response frame.
QCoro::Task<RespostaJanelaMensagens> trocar(EstadoPtr est, QByteArray metodo, QString caminho, qint64 seq,
                                            std::optional<QByteArray> corpo,
                                            std::optional<qint64> prazoGeral) {
    if (est->fechado) co_return RespostaJanelaMensagens(seq, Estado::incerta, Codigo::clienteFechado);
    qint64 prazo = relogio::agoraMs() + ClienteJanelaMensagens::trocaMs;
    if (prazoGeral) prazo = std::min(prazo, *prazoGeral);
    const auto rastro = std::make_shared<transport::RastroDoPedido>();
    for (;;) {
        *rastro = {};
        if (auto r = co_await tentarTroca(est, metodo, caminho, seq, corpo, prazo, rastro))
            co_return *std::move(r);
        // When others crowd the port, the server pushes out a connection that has shown no
        // request yet, and on a busy computer ours can go before its request is written, again
        // and again while they reopen theirs. A request that never left this side reached no
        // one: it goes again on a new connection, after a short pause, for as long as the
        // exchange has time. A refused connection (nobody listens) is not tried again.
        if (est->fechado || rastro->escrito || rastro->falha != QNetworkReply::RemoteHostClosedError ||
            relogio::agoraMs() >= prazo)
            break;
        co_await pausa(est, std::min(ClienteJanelaMensagens::pausaSemEnvioMs, prazo - relogio::agoraMs()));
    }
    // A poll that merely ran out of its command's own time says nothing about the connection.
    const bool soPrazoDoComando = metodo == "GET" && prazoGeral && relogio::agoraMs() >= *prazoGeral;
    if (!soPrazoDoComando) est->fechar();
    co_return RespostaJanelaMensagens(seq, Estado::incerta, Codigo::prazo);
}


QCoro::Task<RespostaJanelaMensagens> processarVez(EstadoPtr est, qint64 seq, QByteArray corpo, qint64 prazo) {
    if (est->fechado) co_return RespostaJanelaMensagens(seq, Estado::rejeitada, Codigo::clienteFechado);
    if (relogio::agoraMs() >= prazo) co_return RespostaJanelaMensagens(seq, Estado::rejeitada, Codigo::prazo);
    RespostaJanelaMensagens r = co_await trocar(est, "POST", QStringLiteral("/comando"), seq, corpo, prazo);
    bool primeira = true;
    while (r.estado() == Estado::emCurso) {
        if (est->fechado || relogio::agoraMs() >= prazo)
            co_return RespostaJanelaMensagens(seq, Estado::incerta, Codigo::prazo);
        if (!primeira)
            co_await pausa(
                est, std::min(ClienteJanelaMensagens::pausaEntreConsultasMs, prazo - relogio::agoraMs()));
        primeira = false;
        if (est->fechado || relogio::agoraMs() >= prazo)
            co_return RespostaJanelaMensagens(seq, Estado::incerta, Codigo::prazo);
        r = co_await trocar(est, "GET", QStringLiteral("/resultado/%1").arg(seq), seq, std::nullopt, prazo);
    }
    co_return r;
}

QCoro::Task<RespostaJanelaMensagens> processar(EstadoPtr est, std::shared_ptr<Elo> anterior,
                                               std::shared_ptr<Elo> meu, qint64 seq, QByteArray corpo,
                                               qint64 prazo) {
    if (anterior && !anterior->feito) co_await espera_com_prazo::proximo(anterior->gatilho);
    anterior.reset();
    std::optional<RespostaJanelaMensagens> r;
    try {
        r = co_await processarVez(est, seq, std::move(corpo), prazo);
    } catch (...) {
        r.reset();
    }
    if (!r) r = RespostaJanelaMensagens(seq, Estado::incerta, Codigo::protocolo);
    --est->pendentes;
    meu->feito = true;
    Q_EMIT meu->gatilho.disparou();
    co_return *std::move(r);
}

QCoro::Task<RespostaJanelaMensagens> pronta(RespostaJanelaMensagens r) {
    co_return r;
}

} // namespace

ClienteJanelaMensagens::ClienteJanelaMensagens(ConfiguracaoJanelaMensagens configuracao, QObject* pai)
    : QObject(pai), _estado(std::make_shared<Estado>(std::move(configuracao))) {
    _estado->dono = this;
    _estado->rede = transport::newClient();
    _estado->rede->setProxy(QNetworkProxy::NoProxy);
    _estado->rede->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    _estado->rede->setTransferTimeout(0);
}

ClienteJanelaMensagens::~ClienteJanelaMensagens() {
    _estado->dono.clear();
    _estado->fechar();
}

QCoro::Task<RespostaJanelaMensagens> ClienteJanelaMensagens::executar(ComandoJanelaMensagens comando,
                                                                      const Json& argumentos) {
    Estado& est = *_estado;
    if (est.fechado)
        return pronta(RespostaJanelaMensagens(est.ultimaSeq, EstadoRespostaJanelaMensagens::rejeitada,
                                              CodigoJanelaMensagens::clienteFechado));
    if (est.pendentes >= pendentesMaximos || est.ultimaSeq >= p::maiorSeq)
        return pronta(RespostaJanelaMensagens(est.ultimaSeq, EstadoRespostaJanelaMensagens::rejeitada,
                                              CodigoJanelaMensagens::filaCheia));
    const qint64 seq = ++est.ultimaSeq;
    const PedidoJanelaMensagens pedido(argumentos, comando, seq);
    QByteArray corpo = p::bytesCanonicos(pedido.paraJson());
    if (corpo.size() > p::maiorPedido) throw ErroProtocoloJanelaMensagens(CodigoJanelaMensagens::tamanho);
    const qint64 prazo = relogio::agoraMs() + p::limiteEsperaComandoJanelaMensagens(comando).count();
    ++est.pendentes;
    auto meu = std::make_shared<Elo>();
    auto anterior = std::exchange(est.ultimoElo, meu);
    return processar(_estado, std::move(anterior), std::move(meu), seq, std::move(corpo), prazo);
}

QCoro::Task<bool> ClienteJanelaMensagens::pulso() {
    const EstadoPtr est = _estado;
    const RespostaJanelaMensagens r =
        co_await trocar(est, "GET", QStringLiteral("/pulso"), 0, std::nullopt, std::nullopt);
    const Json* dados = r.dados();
    if (r.estado() != EstadoRespostaJanelaMensagens::ok || !dados || !dados->is_object() ||
        dados->size() != 2)
        co_return false;
    const Json* valida = json::campo(*dados, "valida");
    const Json* revisao = json::campo(*dados, "revisao");
    co_return valida && valida->is_boolean() && valida->get<bool>() && revisao &&
        revisao->is_number_integer();
}

void ClienteJanelaMensagens::fechar() {
    _estado->fechar();
}

bool ClienteJanelaMensagens::fechado() const {
    return _estado->fechado;
}

int ClienteJanelaMensagens::pendentes() const {
    return _estado->pendentes;
}

qint64 ClienteJanelaMensagens::ultimaSeq() const {
    return _estado->ultimaSeq;
}

const ConfiguracaoJanelaMensagens& ClienteJanelaMensagens::configuracao() const {
    return _estado->configuracao;
}
