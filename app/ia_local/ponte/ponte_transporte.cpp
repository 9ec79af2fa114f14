#include "ia_local/ponte/ponte_transporte.h"

#include "core/base/assincrono.h"
#include "core/base/cifra.h"
#include "core/base/depuracao.h"
#include "core/base/relogio.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/portas/chaves_da_fila.h"
#include "core/rede/transport_http.h"
#include "core/registros/models_provedor.h"
#include "ia_local/ponte/ponte_protocolo.h"

#include <QNetworkAccessManager>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

#include <map>

using namespace Qt::StringLiterals;

namespace {

// What one read takes from the socket; the socket itself buffers no more than this.
constexpr qint64 kPedacoDeLeitura = 256 * 1024;
// How long a closed channel's socket may take to write what was sent before it closed.
constexpr int kEscoarAntesDeFecharMs = 5'000;
// A discovery probe is 14 bytes; a longer datagram is cut here and then fails the match.
constexpr qint64 kMaximoDaSonda = 512;

} // namespace

// ---- Channel

CanalDaPonte::CanalDaPonte(QObject* pai) : QObject(pai) {}

CanalDaPonte::~CanalDaPonte() {
    // A reader still waiting resumes and sees the end (it holds the input's state itself).
    _entrada->fim = true;
    Q_EMIT _entrada->gatilho.disparou();
}

void CanalDaPonte::_entregar(QString quadro) {
    if (_fechado) return;
    _entrada->fila.push_back(std::move(quadro));
    Q_EMIT _entrada->gatilho.disparou();
}

bool CanalDaPonte::_marcarFechado() {
    if (_fechado) return false;
    _fechado = true;
    _entrada->fim = true;
    Q_EMIT _entrada->gatilho.disparou();
    Q_EMIT terminou();
    return true;
}

std::optional<QString> CanalDaPonte::retirarSeHouver() {
    if (_entrada->fila.empty()) return std::nullopt;
    QString quadro = std::move(_entrada->fila.front());
    _entrada->fila.pop_front();
    return quadro;
}

QCoro::Task<std::optional<QString>> CanalDaPonte::proximo() {
    const std::shared_ptr<Entrada> entrada = _entrada;
    for (;;) {
        if (!entrada->fila.empty()) {
            QString quadro = std::move(entrada->fila.front());
            entrada->fila.pop_front();
            co_return quadro;
        }
        if (entrada->fim) co_return std::nullopt;
        co_await espera_com_prazo::proximo(entrada->gatilho);
    }
}

// ---- TCP

CanalTcp::CanalTcp(QTcpSocket* soquete, QObject* pai) : CanalDaPonte(pai), _soquete(soquete) {
    soquete->setParent(this);
    soquete->setReadBufferSize(kPedacoDeLeitura);
    soquete->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    _par = soquete->peerAddress();
    connect(soquete, &QTcpSocket::readyRead, this, &CanalTcp::_ler);
    connect(soquete, &QTcpSocket::disconnected, this, [this] {
        _ler();
        fechar();
    });
    connect(soquete, &QTcpSocket::errorOccurred, this, [this] {
        _ler();
        fechar();
    });
    if (soquete->state() != QAbstractSocket::ConnectedState)
        QMetaObject::invokeMethod(this, &CanalTcp::fechar, Qt::QueuedConnection);
    else if (soquete->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &CanalTcp::_ler, Qt::QueuedConnection);
}

CanalTcp::~CanalTcp() {
    fechar();
}

void CanalTcp::_ler() {
    while (!fechado() && _soquete && _soquete->bytesAvailable() > 0) {
        const QString texto = _utf8.decode(nucleo::lerPedaco(*_soquete, kPedacoDeLeitura));
        qsizetype de = 0;
        for (;;) {
            const qsizetype fim = texto.indexOf(u'\n', de);
            if (fim < 0) break;
            _linha.append(QStringView(texto).mid(de, fim - de));
            de = fim + 1;
            if (_linha.size() >
                (_primeiraEntregue ? PonteProtocolo::kMaximoDaLinha : kMaximoDaPrimeiraLinha)) {
                _linha.clear();
                fechar();
                return;
            }
            if (!_linha.isEmpty()) {
                _primeiraEntregue = true;
                _entregar(std::exchange(_linha, QString()));
            }
            _linha.clear();
        }
        _linha.append(QStringView(texto).mid(de));
        if (_linha.size() > (_primeiraEntregue ? PonteProtocolo::kMaximoDaLinha : kMaximoDaPrimeiraLinha)) {
            _linha.clear();
            fechar();
            return;
        }
    }
}

void CanalTcp::enviar(const QString& quadro) {
    if (fechado() || !_soquete) return;
    const QByteArray bytes = quadro.toUtf8() + '\n';
    if (_soquete->write(bytes) != bytes.size()) fechar();
}

void CanalTcp::fechar() {
    if (!_marcarFechado()) return;
    _linha.clear();
    if (QTcpSocket* s = _soquete.data()) {
        _soquete.clear();
        s->disconnect(this);
        if (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() > 0) {
            // What was already sent (a refusal, "revogado") still reaches the peer: the socket
            // outlives the channel until it has written it, for a bounded time.
            s->setParent(nullptr);
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QTcpSocket::errorOccurred, s, &QObject::deleteLater);
            QTimer::singleShot(kEscoarAntesDeFecharMs, s, [s] {
                s->abort();
                s->deleteLater();
            });
            s->disconnectFromHost();
        } else {
            s->abort();
            s->deleteLater();
        }
    }
}

QCoro::Task<std::unique_ptr<CanalTcp>> CanalTcp::conectar(QString host, quint16 porta, qint64 limiteMs) {
    auto soquete = std::make_unique<QTcpSocket>();
    // The bridge talks to machines on this network (or this machine): never through a proxy.
    soquete->setProxy(QNetworkProxy::NoProxy);
    espera_com_prazo::Gatilho gatilho;
    relogio::Temporizador prazo;
    QObject::connect(soquete.get(), &QTcpSocket::connected, &gatilho, &espera_com_prazo::Gatilho::disparou);
    QObject::connect(soquete.get(), &QTcpSocket::errorOccurred, &gatilho,
                     &espera_com_prazo::Gatilho::disparou);
    QObject::connect(&prazo, &relogio::Temporizador::disparou, &gatilho,
                     &espera_com_prazo::Gatilho::disparou);
    prazo.iniciar(limiteMs);
    soquete->connectToHost(host, porta);
    if (soquete->state() == QAbstractSocket::HostLookupState ||
        soquete->state() == QAbstractSocket::ConnectingState)
        co_await espera_com_prazo::proximo(gatilho);
    prazo.parar();
    if (soquete->state() != QAbstractSocket::ConnectedState) {
        const std::string motivo = soquete->error() == QAbstractSocket::UnknownSocketError
                                       ? std::string("tempo esgotado")
                                       : soquete->errorString().toStdString();
        soquete->abort();
        throw PonteSemConexao(motivo);
    }
    soquete->disconnect(&gatilho);
    co_return std::make_unique<CanalTcp>(soquete.release());
}

// ---- Listener

OuvinteTcpDaPonte::OuvinteTcpDaPonte(QObject* pai) : QObject(pai) {}

OuvinteTcpDaPonte::~OuvinteTcpDaPonte() {
    parar();
}

bool OuvinteTcpDaPonte::ouvir(const QHostAddress& endereco, quint16 preferida) {
    parar();
    _servidor = new QTcpServer(this);
    _servidor->setProxy(QNetworkProxy::NoProxy);
    if (!_servidor->listen(endereco, preferida) && !_servidor->listen(endereco, 0)) {
        delete _servidor;
        _servidor = nullptr;
        return false;
    }
    connect(_servidor, &QTcpServer::newConnection, this, &OuvinteTcpDaPonte::_novas);
    return true;
}

void OuvinteTcpDaPonte::parar() {
    if (!_servidor) return;
    _servidor->close();
    delete _servidor;
    _servidor = nullptr;
}

std::optional<quint16> OuvinteTcpDaPonte::porta() const {
    if (!_servidor || !_servidor->isListening()) return std::nullopt;
    return _servidor->serverPort();
}

void OuvinteTcpDaPonte::_novas() {
    while (_servidor && _servidor->hasPendingConnections()) {
        QTcpSocket* s = _servidor->nextPendingConnection();
        auto canal = std::make_unique<CanalTcp>(s);
        if (_aceitar)
            _aceitar(std::move(canal));
        else
            canal->fechar();
    }
}

// ---- Discovery

DescobertaDaPonte::DescobertaDaPonte(QString marca, std::function<std::optional<quint16>()> portaTcp,
                                     QObject* pai)
    : QObject(pai), _marca(std::move(marca)), _portaTcp(std::move(portaTcp)) {}

DescobertaDaPonte::~DescobertaDaPonte() {
    parar();
}

bool DescobertaDaPonte::ouvir(const QHostAddress& endereco, quint16 porta) {
    parar();
    _soquete = new QUdpSocket(this);
    _soquete->setProxy(QNetworkProxy::NoProxy);
    if (!_soquete->bind(endereco, porta)) {
        delete _soquete;
        _soquete = nullptr;
        return false;
    }
    connect(_soquete, &QUdpSocket::readyRead, this, &DescobertaDaPonte::_ler);
    return true;
}

void DescobertaDaPonte::parar() {
    delete _soquete;
    _soquete = nullptr;
}

void DescobertaDaPonte::_ler() {
    while (_soquete && _soquete->hasPendingDatagrams()) {
        const QNetworkDatagram d = _soquete->receiveDatagram(kMaximoDaSonda);
        if (!d.isValid()) continue;
        const auto resposta = PonteProtocolo::respostaDaDescoberta(d.data(), d.senderAddress(), _marca,
                                                                   _portaTcp ? _portaTcp() : std::nullopt);
        if (resposta) _soquete->writeDatagram(*resposta, d.senderAddress(), quint16(d.senderPort()));
    }
}

// ---- Relay

QCoro::Task<std::optional<CredencialDaConta>>
credencialDaConta(std::optional<ProviderProfile> perfilDeSync,
                  std::function<QCoro::Task<QString>(QString)> chaveDe) {
    if (!perfilDeSync) co_return std::nullopt;
    const QString chave = co_await chaveDe(perfilDeSync->id);
    if (chave.isEmpty()) co_return std::nullopt;
    co_return CredencialDaConta{perfilDeSync->baseUrl, chave};
}

RepasseErro::RepasseErro(int status, QString tipo, QString mensagem)
    : std::runtime_error(
          QString(u"repasse "_s + QString::number(status) + u' ' + tipo + u": "_s + mensagem).toStdString()),
      _status(status), _tipo(std::move(tipo)), _mensagem(std::move(mensagem)) {}

RepasseDaPonte::RepasseDaPonte(QString baseUrl, QString chave)
    : _baseUrl(std::move(baseUrl)), _chave(std::move(chave)), _cliente(transport::newClient()) {}

RepasseDaPonte::~RepasseDaPonte() = default;

QString RepasseDaPonte::_url(const QString& caminho) const {
    QString base = _baseUrl.trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + u"/zu/ponte-local"_s + caminho;
}

namespace {

struct CorpoDoRepasse {
    QByteArray bytes;
    bool grande = false;
};

QCoro::Task<bool> lerCorpoDoRepasse(std::shared_ptr<transport::RespostaHttp> r,
                                    std::shared_ptr<CorpoDoRepasse> c) {
    QCORO_FOREACH(const QByteArray& pedaco, r->pedacos()) {
        c->bytes += pedaco;
        if (c->bytes.size() > RepasseDaPonte::kTetoDaResposta) {
            c->grande = true;
            co_return false;
        }
    }
    co_return true;
}

Json objetoDoRepasse(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)QString(utf8.decode(bytes));
    if (utf8.hasError()) return Json::object();
    auto lido = json::tentarLer(bytes, 64);
    if (!lido || !lido->is_object()) return Json::object();
    return std::move(*lido);
}

} // namespace

QCoro::Task<Json> RepasseDaPonte::pedir(QByteArray metodo, QString caminho, std::optional<Json> corpo,
                                        std::optional<qint64> limiteMs) {
    const qint64 limite = limiteMs.value_or(kLimitePadraoMs);
    transport::PedidoHttp pedido(QUrl(_url(caminho)), metodo);
    pedido.definirCabecalho("Authorization", "Bearer " + _chave.toUtf8());
    pedido.definirCabecalho("Content-Type", "application/json");
    pedido.requisicao.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                   QNetworkRequest::ManualRedirectPolicy);
    if (corpo) pedido.corpo = json::bytes(*corpo);
    pedido.limiteCabecalhoMs = limite;
    std::shared_ptr<transport::RespostaHttp> resposta =
        co_await transport::sendOrThrow(*_cliente, std::move(pedido));
    auto lido = std::make_shared<CorpoDoRepasse>();
    const std::optional<bool> inteiro =
        co_await espera_com_prazo::comPrazo(lerCorpoDoRepasse(resposta, lido), limite);
    if (!inteiro || !*inteiro) {
        resposta->abortar();
        throw std::runtime_error(lido->grande ? "resposta do repasse grande demais"
                                              : "tempo esgotado no repasse");
    }
    Json objeto = objetoDoRepasse(lido->bytes);
    const int status = resposta->status();
    if (status >= 200 && status <= 299) co_return objeto;
    const Json* erro = json::campo(objeto, "error");
    const Json vazio = Json::object();
    const Json& e = erro && erro->is_object() ? *erro : vazio;
    throw RepasseErro(status, json::qs(e.value("type", Json())), json::qs(e.value("message", Json())));
}

// ---- The computer's listener

struct EscutaDoPc::Estado {
    std::shared_ptr<RepasseDaPonte> repasse;
    QString pc;
    QString nome;
    QStringList equipes;
    Manipulador aoAbrir;
    std::map<QString, std::shared_ptr<CanalNuvemPc>> canais;
    Json fila = Json::array();
    bool descarregando = false;
    bool parado = false;
    bool conectado = false;
    bool jaRespondeu = false;
    std::function<void(bool)> gancho;
    espera_com_prazo::Gatilho despertar;

    void mudarConexao(bool agora, bool avisar) {
        if (conectado == agora) return;
        conectado = agora;
        if (avisar && gancho) gancho(agora);
    }
    void remover(const QString& id) { canais.erase(id); }

    static QCoro::Task<> descarregar(std::shared_ptr<Estado> e) {
        if (e->descarregando) co_return;
        e->descarregando = true;
        while (!e->fila.empty() && !e->parado) {
            Json lote = std::exchange(e->fila, Json::array());
            try {
                co_await e->repasse->pedir("POST", u"/pc/enviar"_s,
                                           Json{{"pc", json::js(e->pc)}, {"itens", lote}});
            } catch (const std::exception& erro) {
                depuracao::escrever(u"[ponte] envio ao repasse perdido: "_s + QString::fromUtf8(erro.what()));
            }
        }
        e->descarregando = false;
    }

    // Waits `ms`, or less when the listener stops.
    static QCoro::Task<> pausa(std::shared_ptr<Estado> e, qint64 ms) {
        relogio::Temporizador t;
        QObject::connect(&t, &relogio::Temporizador::disparou, &e->despertar,
                         &espera_com_prazo::Gatilho::disparou);
        t.iniciar(ms);
        co_await espera_com_prazo::proximo(e->despertar);
    }

    void aplicar(const Json& itens) {
        if (!itens.is_array()) return;
        for (const Json& item : itens) {
            if (!item.is_object()) continue;
            const QString c = json::formaDeTexto(item.value("c", Json()));
            const QString d = json::formaDeTexto(item.value("d", Json()));
            if (c.isEmpty()) continue;
            std::shared_ptr<CanalNuvemPc> canal;
            bool novo = false;
            if (auto it = canais.find(c); it != canais.end()) {
                canal = it->second;
            } else {
                canal = std::make_shared<CanalNuvemPc>(weak_from_this_(), c);
                canais.emplace(c, canal);
                novo = true;
            }
            const Json* fim = json::campo(item, "fim");
            const bool acabou = fim && fim->is_boolean() && fim->get<bool>();
            // A new channel's first frame is already in it when the handler gets it, so the
            // handler may judge it at once.
            if (!acabou && !d.isEmpty() && !canal->fechado()) canal->_receber(d);
            if (novo && aoAbrir) aoAbrir(canal);
            if (acabou) canal->fechar();
        }
    }

    std::weak_ptr<Estado> eu;
    std::weak_ptr<Estado> weak_from_this_() const { return eu; }
};

EscutaDoPc::EscutaDoPc(std::shared_ptr<RepasseDaPonte> repasse, QString pc, QString nome, QStringList equipes,
                       Manipulador aoAbrir, QObject* pai)
    : QObject(pai), _estado(std::make_shared<Estado>()) {
    _estado->repasse = std::move(repasse);
    _estado->pc = std::move(pc);
    _estado->nome = std::move(nome);
    _estado->equipes = std::move(equipes);
    _estado->aoAbrir = std::move(aoAbrir);
    _estado->eu = _estado;
}

EscutaDoPc::~EscutaDoPc() {
    _estado->parado = true;
    _estado->gancho = nullptr;
    _estado->aoAbrir = nullptr;
    auto canais = std::move(_estado->canais);
    for (auto& [id, canal] : canais)
        canal->fechar();
    Q_EMIT _estado->despertar.disparou();
}

QCoro::Task<> EscutaDoPc::iniciar() {
    const std::shared_ptr<Estado> e = _estado;
    while (!e->parado) {
        Json equipes = Json::array();
        for (const QString& t : e->equipes)
            equipes.push_back(json::js(t));
        const Json corpo{{"pc", json::js(e->pc)},
                         {"nome", json::js(e->nome)},
                         {"equipes", equipes},
                         {"espera", e->jaRespondeu ? Json(20) : Json(0.1)}};
        qint64 pausa = 0;
        try {
            const Json resposta =
                co_await e->repasse->pedir("POST", u"/pc/esperar"_s, corpo, kLimiteDaEsperaMs);
            if (e->parado) break;
            e->jaRespondeu = true;
            e->mudarConexao(true, true);
            if (const Json* itens = json::campo(resposta, "itens")) e->aplicar(*itens);
        } catch (const RepasseErro& erro) {
            e->mudarConexao(false, true);
            pausa = erro.status() == 401 || erro.status() == 403 ? kPausaSemPermissaoMs : kPausaDeErroMs;
        } catch (const std::exception&) {
            e->mudarConexao(false, true);
            pausa = kPausaDeRedeMs;
        }
        if (pausa > 0 && !e->parado) co_await Estado::pausa(e, pausa);
    }
}

QCoro::Task<> EscutaDoPc::parar() {
    const std::shared_ptr<Estado> e = _estado;
    if (e->parado) co_return;
    e->parado = true;
    Q_EMIT e->despertar.disparou();
    while (!e->canais.empty()) {
        auto canal = e->canais.begin()->second;
        canal->fechar();
        e->canais.erase(canal->id());
    }
    try {
        co_await e->repasse->pedir("POST", u"/pc/sair"_s, Json{{"pc", json::js(e->pc)}}, 5'000);
    } catch (const std::exception&) {
    }
    e->mudarConexao(false, false);
}

void EscutaDoPc::definirNome(const QString& nome) {
    _estado->nome = nome;
}

void EscutaDoPc::definirEquipes(const QStringList& equipes) {
    _estado->equipes = equipes;
}

bool EscutaDoPc::conectado() const {
    return _estado->conectado;
}

void EscutaDoPc::aoMudarConexao(std::function<void(bool)> gancho) {
    _estado->gancho = std::move(gancho);
}

int EscutaDoPc::canaisAbertos() const {
    return int(_estado->canais.size());
}

void EscutaDoPc::_enfileirar(const QString& canal, const QString& quadro) {
    _estado->fila.push_back(Json{{"c", json::js(canal)}, {"d", json::js(quadro)}});
    assincrono::soltar(Estado::descarregar(_estado), u"[ponte] envio ao repasse: "_s);
}

CanalNuvemPc::CanalNuvemPc(std::weak_ptr<EscutaDoPc::Estado> escuta, QString id)
    : _escuta(std::move(escuta)), _id(std::move(id)) {}

CanalNuvemPc::~CanalNuvemPc() = default;

void CanalNuvemPc::enviar(const QString& quadro) {
    if (fechado()) return;
    auto e = _escuta.lock();
    if (!e || e->parado) return;
    e->fila.push_back(Json{{"c", json::js(_id)}, {"d", json::js(quadro)}});
    assincrono::soltar(EscutaDoPc::Estado::descarregar(e), u"[ponte] envio ao repasse: "_s);
}

void CanalNuvemPc::fechar() {
    if (!_marcarFechado()) return;
    if (auto e = _escuta.lock()) {
        // The map may hold the last reference: keep this object alive to the end of the call.
        auto it = e->canais.find(_id);
        if (it != e->canais.end() && it->second.get() == this) {
            auto manter = it->second;
            e->canais.erase(it);
        }
    }
}

// ---- The phone's channel

CanalNuvemCelular::CanalNuvemCelular(std::shared_ptr<RepasseDaPonte> repasse, QString pc, QString id,
                                     QObject* pai)
    : CanalDaPonte(pai), _estado(std::make_shared<Estado>()) {
    _estado->repasse = std::move(repasse);
    _estado->pc = std::move(pc);
    _estado->id = std::move(id);
    _estado->canal = this;
    assincrono::soltar(_ouvir(_estado), u"[ponte] canal do repasse: "_s);
}

CanalNuvemCelular::~CanalNuvemCelular() {
    fechar();
}

QString CanalNuvemCelular::novoId() {
    return u"ap:"_s + ChavesDaFila::b64(cifra::aleatorios(12));
}

void CanalNuvemCelular::enviar(const QString& quadro) {
    if (_estado->fechado) return;
    _estado->fila << quadro;
    assincrono::soltar(_descarregar(_estado), u"[ponte] envio ao repasse: "_s);
}

void CanalNuvemCelular::fechar() {
    const std::shared_ptr<Estado> e = _estado;
    if (e->fechado) return;
    e->fechado = true;
    Q_EMIT e->sinalDeInicio.disparou();
    auto avisar = [](std::shared_ptr<RepasseDaPonte> r, QString c) -> QCoro::Task<> {
        try {
            co_await r->pedir("POST", u"/ap/fechar"_s, Json{{"c", json::js(c)}}, 5'000);
        } catch (const std::exception&) {
        }
    };
    assincrono::soltar(avisar(e->repasse, e->id), u"[ponte] fechar no repasse: "_s);
    _marcarFechado();
}

QCoro::Task<> CanalNuvemCelular::_descarregar(std::shared_ptr<Estado> e) {
    if (e->descarregando) co_return;
    e->descarregando = true;
    while (!e->fila.isEmpty() && !e->fechado) {
        Json itens = Json::array();
        for (const QString& q : std::exchange(e->fila, QStringList()))
            itens.push_back(json::js(q));
        try {
            co_await e->repasse->pedir(
                "POST", u"/ap/enviar"_s,
                Json{{"pc", json::js(e->pc)}, {"c", json::js(e->id)}, {"itens", itens}});
            if (!e->iniciado) {
                e->iniciado = true;
                Q_EMIT e->sinalDeInicio.disparou();
            }
        } catch (const RepasseErro& erro) {
            if (!e->erro) e->erro = erro;
            e->descarregando = false;
            if (e->canal) e->canal->fechar();
            co_return;
        } catch (const std::exception&) {
            e->descarregando = false;
            if (e->canal) e->canal->fechar();
            co_return;
        }
    }
    e->descarregando = false;
}

QCoro::Task<> CanalNuvemCelular::_ouvir(std::shared_ptr<Estado> e) {
    if (!e->iniciado && !e->fechado) co_await espera_com_prazo::proximo(e->sinalDeInicio);
    int falhas = 0;
    while (!e->fechado) {
        bool pausar = false;
        try {
            const Json r = co_await e->repasse->pedir(
                "POST", u"/ap/esperar"_s, Json{{"c", json::js(e->id)}, {"espera", 20}}, kLimiteDaEsperaMs);
            falhas = 0;
            if (const Json* itens = json::campo(r, "itens"); itens && itens->is_array())
                for (const Json& item : *itens)
                    if (!e->fechado && e->canal) e->canal->_receber(json::formaDeTexto(item));
            const Json* fechado = json::campo(r, "fechado");
            if (fechado && fechado->is_boolean() && fechado->get<bool>()) break;
        } catch (const RepasseErro& erro) {
            if (!e->erro) e->erro = erro;
            break;
        } catch (const std::exception&) {
            if (++falhas >= kFalhasSeguidas) break;
            pausar = true;
        }
        if (pausar) co_await relogio::esperar(kPausaEntreFalhasMs);
    }
    if (e->canal) e->canal->fechar();
}
