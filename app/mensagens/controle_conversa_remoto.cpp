/*
 * Ties a window to the main process through a repeated GET on 127.0.0.1. conectar runs one pulse
 * before it hands a controller out, so the caller gets either a controller whose timer is running
 * or an exception. After that, timer ticks repeat the same pulse, and the first refused one turns
 * _valido off for good, stops the timer and emits mudou. There is no way back from invalid: a new
 * link needs a new conectar.
 */
#include "mensagens/controle_conversa_remoto.h"

#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/base/espera_com_prazo.h"
#include "core/base/json.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace {
constexpr qint64 prazoDaTrocaMs = 5'000;
constexpr qint64 maiorResposta = janela_mensagens_protocolo::maiorResposta;

// {"versao":1,"seq":0,"estado":"ok","dados":{"valida":true,"revisao":<integer>}}, read as any
// response frame is: strictly, so a frame with a key twice or nested too deep is no pulse.
bool pulsoAceito(const QByteArray& corpo) {
    try {
        const RespostaJanelaMensagens r =
            RespostaJanelaMensagens::deJson(janela_mensagens_protocolo::decodificarQuadroJanelaMensagens(
                corpo, janela_mensagens_protocolo::maiorResposta));
        const Json* dados = r.dados();
        // The size test refuses extra members too: {"valida":true,"revisao":7,"x":1} has three and
        // is no pulse, although valida is true.
        if (r.seq() != 0 || r.estado() != EstadoRespostaJanelaMensagens::ok || !dados ||
            !dados->is_object() || dados->size() != 2)
            return false;
        const Json* valida = json::campo(*dados, "valida");
        const Json* revisao = json::campo(*dados, "revisao");
        return valida && valida->is_boolean() && valida->get<bool>() && revisao &&
               revisao->is_number_integer();
    } catch (const ErroProtocoloJanelaMensagens&) {
        return false;
    }
}
} // namespace

ControleConversaRemoto::ControleConversaRemoto(ConfiguracaoJanelaMensagens configuracao)
    : _configuracao(std::move(configuracao)), _rede(std::make_unique<QNetworkAccessManager>()) {
    // The request targets the loopback address, so it must not follow an application-wide proxy.
    _rede->setProxy(QNetworkProxy::NoProxy);
    _temporizador.setRepetir(true);
    connect(&_temporizador, &relogio::Temporizador::disparou, this, &ControleConversaRemoto::_aoPulsar);
}

ControleConversaRemoto::~ControleConversaRemoto() = default;

QCoro::Task<std::unique_ptr<ControleConversaRemoto>>
ControleConversaRemoto::conectar(ConfiguracaoJanelaMensagens configuracao) {
    // The constructor is private, which std::make_unique cannot reach, hence the plain new.
    std::unique_ptr<ControleConversaRemoto> c(new ControleConversaRemoto(std::move(configuracao)));
    bool aceito = false;
    try {
        aceito = co_await c->_pulso();
    } catch (...) {
        c->dispose();
        throw;
    }
    if (!aceito) {
        c->dispose();
        throw ErroDeEstado(QStringLiteral("janela_mensagens_conexao"));
    }
    c->_conectado = true;
    c->_temporizador.iniciar(pulsoMs);
    co_return c;
}

QCoro::Task<bool> ControleConversaRemoto::_pulso() {
    QNetworkRequest pedido(QUrl(QStringLiteral("http://127.0.0.1:%1/pulso").arg(_configuracao.porta())));
    pedido.setRawHeader("authorization", "Bearer " + _configuracao.token().toUtf8());
    // A redirect is not followed, so the bearer token goes to this address alone.
    pedido.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QPointer<QNetworkReply> resposta = _rede->get(pedido);
    auto troca = [](QPointer<QNetworkReply> r) -> QCoro::Task<QByteArray> {
        // finished is not emitted again for a reply that has already ended, so waiting then would
        // only run into the deadline. destroyed also wakes the wait, and the QPointer is then
        // null.
        if (r && !r->isFinished()) {
            espera_com_prazo::Gatilho fim;
            QObject::connect(r.data(), &QNetworkReply::finished, &fim, &espera_com_prazo::Gatilho::disparou);
            QObject::connect(r.data(), &QObject::destroyed, &fim, &espera_com_prazo::Gatilho::disparou);
            co_await espera_com_prazo::proximo(fim);
        }
        if (!r || r->error() != QNetworkReply::NoError) co_return QByteArray();
        const QByteArray tipo =
            r->header(QNetworkRequest::ContentTypeHeader).toByteArray().split(';').first().trimmed();
        if (tipo.toLower() != "application/json") co_return QByteArray();
        // Reading one byte past the limit tells an oversized body from one that fills the limit
        // exactly; the size test at the end refuses the former.
        co_return r->read(maiorResposta + 1);
    };
    // An exchange that outlasts the deadline leaves corpo empty, which counts as a refused pulse.
    // The abort below then ends the request still under way.
    const auto corpo = co_await espera_com_prazo::comPrazo(troca(resposta), prazoDaTrocaMs);
    if (resposta) {
        resposta->abort();
        resposta->deleteLater();
    }
    co_return corpo && corpo->size() <= maiorResposta&& pulsoAceito(*corpo);
}

void ControleConversaRemoto::_aoPulsar() {
    // A pulse may take up to 5000 ms while the timer ticks every 2000 ms, so the ticks at 2 s and
    // 4 s of a slow pulse are skipped instead of piling up requests.
    if (_pulsando || !_valido || _descartado) return;
    _pulsando = true;
    QPointer<ControleConversaRemoto> eu(this);
    assincrono::soltar(
        [](QPointer<ControleConversaRemoto> c) -> QCoro::Task<> {
            const bool ok = co_await c->_pulso();
            // The controller may have been destroyed during the wait, so the pointer is tested
            // before its members are touched.
            if (!c) co_return;
            c->_pulsando = false;
            if (!ok) c->_invalidar();
        }(eu),
        QStringLiteral("[mensagens] pulso falhou: "));
}

void ControleConversaRemoto::_invalidar() {
    if (!_valido) return;
    _valido = false;
    _temporizador.parar();
    Q_EMIT mudou();
}

// A pulse still in flight is not cancelled; if it fails later, _invalidar finds _valido already
// false and emits nothing.
void ControleConversaRemoto::dispose() {
    if (_descartado) return;
    _descartado = true;
    _valido = false;
    _temporizador.parar();
    Q_EMIT mudou();
}
