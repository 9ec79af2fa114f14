#include "ia_local/ponte/servidor_de_bolso.h"

#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/documentos/servidor_previa.h"
#include "core/portas/chaves_da_fila.h"
#include "core/rede/transport_http.h"
#include "ia_local/ponte/ponte_celular.h"
#include "ia_local/ponte/ponte_cripto.h"

#include <QStringDecoder>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

constexpr char16_t kPrefixoDoToken[] = u"lmpbl_";

void bolsoJson(servidor_http::RespostaDoServidorHttp* r, int status, const Json& corpo) {
    if (!r || r->iniciada()) return;
    r->responder(status, json::bytes(corpo), "application/json; charset=utf-8");
}

void bolsoErro(servidor_http::RespostaDoServidorHttp* r, int status, const QString& tipo,
               const QString& mensagem) {
    bolsoJson(r, status, Json{{"error", {{"message", json::js(mensagem)}, {"type", json::js(tipo)}}}});
}

QString bolsoTexto(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

} // namespace

ServidorDeBolso::ServidorDeBolso(PonteDoCelular& ponte, TextoOffline textoOffline, QObject* pai)
    : QObject(pai), _ponte(ponte), _textoOffline(std::move(textoOffline)), _token(novoToken()) {}

ServidorDeBolso::~ServidorDeBolso() {
    if (_http) _http->fechar();
}

QString ServidorDeBolso::novoToken() {
    return QString::fromUtf16(kPrefixoDoToken) + ChavesDaFila::b64(PonteCripto::aleatorio(24));
}

std::optional<quint16> ServidorDeBolso::porta() const {
    if (!_http) return std::nullopt;
    return _http->porta();
}

QCoro::Task<quint16> ServidorDeBolso::iniciar() {
    if (_http) co_return _http->porta();
    auto http = std::make_unique<servidor_http::ServidorHttp>();
    servidor_http::LimitesDoServidorHttp limites;
    limites.corpoMaximo = kCorpoMaximo;
    limites.conexoesMaximas = 32;
    // A streamed answer may take long; an idle kept-alive connection need not.
    limites.prazoOciosoMs = 30'000;
    http->definirLimites(limites);
    http->rotaPadrao([this](const servidor_http::PedidoAoServidorHttp& p,
                            servidor_http::RespostaDoServidorHttp* r) { _atender(p, r); });
    if (!http->ouvir(QHostAddress::LocalHost, kPorta) && !http->ouvir(QHostAddress::LocalHost, 0))
        throw std::runtime_error("o servidor de bolso não conseguiu ouvir no loopback");
    _http = std::move(http);
    co_return _http->porta();
}

QCoro::Task<> ServidorDeBolso::parar() {
    if (auto http = std::move(_http)) http->fechar();
    co_return;
}

bool ServidorDeBolso::_hostAceito(const QByteArray& host) const {
    // A page in a browser that resolves some name to 127.0.0.1 still sends that name.
    const QUrl url(u"http://"_s + QString::fromLatin1(host), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || !url.path().isEmpty() ||
        url.hasQuery() || url.hasFragment())
        return false;
    return transport::hostDeLoopback(url.host()) && _http && url.port(80) == _http->porta();
}

QString ServidorDeBolso::_offline(const QString& pc, const QString& tipo) const {
    const PcPareado* p = _ponte.pc(pc);
    const QString nome = p ? p->nome : QString();
    return _textoOffline ? _textoOffline(nome, tipo) : QString();
}

void ServidorDeBolso::_atender(const servidor_http::PedidoAoServidorHttp& p,
                               servidor_http::RespostaDoServidorHttp* r) {
    if (!p.origem.isLoopback()) return bolsoErro(r, 403, u"forbidden"_s, u"forbidden"_s);
    if (!_hostAceito(p.cabecalho("host"))) return bolsoErro(r, 403, u"forbidden"_s, u"forbidden"_s);
    // In a time that does not depend on where a guess first differs.
    if (!servidor_previa::iguaisEmTempoConstante(p.cabecalho("authorization"), "Bearer " + _token.toUtf8()))
        return bolsoErro(r, 401, u"invalid_api_key"_s, u"invalid key"_s);
    // "/<pc>/v1/<route…>": empty segments count, so a trailing "/" names no route.
    QStringList partes = p.caminho.split(u'/');
    if (!partes.isEmpty() && partes.first().isEmpty()) partes.removeFirst();
    if (partes.size() < 3 || partes[1] != u"v1") return bolsoErro(r, 404, u"not_found"_s, u"not found"_s);
    const QString pc = partes[0];
    if (!_ponte.pc(pc)) return bolsoErro(r, 404, u"pc_desconhecido"_s, u"PC não pareado"_s);
    const QString rota = partes.mid(2).join(u'/');
    if (rota == u"models" && p.metodo == "GET")
        return assincrono::soltar(_modelos(QPointer<servidor_http::RespostaDoServidorHttp>(r), pc),
                                  u"[ponte] bolso: "_s);
    if (rota == u"chat/completions" && p.metodo == "POST")
        return assincrono::soltar(
            _encaminhar(QPointer<servidor_http::RespostaDoServidorHttp>(r), pc, p.corpo),
            u"[ponte] bolso: "_s);
    bolsoErro(r, 404, u"not_found"_s, u"not found"_s);
}

QCoro::Task<> ServidorDeBolso::_modelos(QPointer<servidor_http::RespostaDoServidorHttp> r, QString pc) {
    QPointer<ServidorDeBolso> eu(this);
    std::shared_ptr<ConexaoComPc> c;
    try {
        c = co_await _ponte.conectar(pc);
    } catch (const std::exception& e) {
        depuracao::escrever(u"[ponte] bolso: "_s + QString::fromUtf8(e.what()));
    }
    if (!eu || !r) co_return;
    const QString modelo = _ponte.modeloDe(pc);
    if (!c || modelo.isEmpty())
        co_return bolsoErro(r, 503, u"pc_offline"_s, _offline(pc, _ponte.estadoDe(pc)));
    bolsoJson(r, 200,
              Json{{"object", "list"},
                   {"data",
                    Json::array({Json{{"id", json::js(modelo)}, {"object", "model"}, {"owned_by", "pc"}}})}});
}

QCoro::Task<> ServidorDeBolso::_encaminhar(QPointer<servidor_http::RespostaDoServidorHttp> r, QString pc,
                                           QByteArray bruto) {
    QPointer<ServidorDeBolso> eu(this);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString texto = utf8(bruto);
    const std::optional<Json> corpo = utf8.hasError() ? std::nullopt : json::tentarLer(texto.toUtf8(), 64);
    if (!corpo || !corpo->is_object()) co_return bolsoErro(r, 400, u"bad_request"_s, u"invalid json"_s);

    std::shared_ptr<ConexaoComPc> c;
    try {
        c = co_await _ponte.conectar(pc);
    } catch (const std::exception& e) {
        depuracao::escrever(u"[ponte] bolso: "_s + QString::fromUtf8(e.what()));
    }
    if (!eu || !r) co_return;
    if (!c) co_return bolsoErro(r, 503, u"pc_offline"_s, _offline(pc, _ponte.estadoDe(pc)));

    const std::shared_ptr<FluxoDoChat> fluxo = c->chat(*corpo);
    // The client going away cancels the request at the computer.
    auto saiu = std::make_shared<bool>(false);
    QObject::connect(r.data(), &servidor_http::RespostaDoServidorHttp::clienteSaiu, r.data(), [saiu, fluxo] {
        *saiu = true;
        fluxo->cancelar();
    });
    bool iniciado = false;
    while (std::optional<Json> q = co_await fluxo->proximo()) {
        if (!eu || !r || *saiu) {
            fluxo->cancelar();
            co_return;
        }
        const QString op = bolsoTexto(*q, "op");
        if (op == u"sse") {
            if (!iniciado) {
                iniciado = true;
                r->definirCabecalho("cache-control", "no-cache");
                r->iniciarFluxo(200, "text/event-stream; charset=utf-8");
            }
            r->escrever(bolsoTexto(*q, "x").toUtf8());
        } else if (op == u"resp" && !iniciado) {
            iniciado = true;
            const Json* st = json::campo(*q, "st");
            const int status = st && st->is_number_integer() ? st->get<int>() : 200;
            r->responder(status >= 100 && status <= 599 ? status : 502, bolsoTexto(*q, "x").toUtf8(),
                         "application/json; charset=utf-8");
        } else if (op == u"erro" && !iniciado) {
            iniciado = true;
            const Json* st = json::campo(*q, "st");
            int status = st && st->is_number_integer() ? st->get<int>() : 502;
            if (status < 400 || status > 599) status = 502;
            QString tipo = bolsoTexto(*q, "tipo");
            if (tipo.isEmpty()) tipo = u"erro"_s;
            QString mensagem;
            if (tipo == u"motor_desligado")
                mensagem = _offline(pc, u"motor"_s);
            else if (tipo == u"pc_offline")
                mensagem = _offline(pc, u"offline"_s);
            else if (tipo == u"limite")
                mensagem = u"Muitos pedidos ao mesmo tempo para o PC. Tente de novo em instantes."_s;
            else
                mensagem = u"O PC não conseguiu responder agora."_s;
            bolsoErro(r, status, tipo, mensagem);
        }
        // "fim", and an error after the answer began, change nothing the client was sent.
    }
    if (!eu || !r || *saiu) co_return;
    if (!iniciado) co_return bolsoErro(r, 503, u"pc_offline"_s, _offline(pc, u"offline"_s));
    if (!r->encerrada()) r->terminar();
}
