#include "equipe/equipe_estado.h"

#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/conta/conta_de_sync.h"
#include "core/conta/contexto_da_conta_api.h"
#include "core/rede/transport_erro.h"
#include "core/rede/transport_http.h"
#include "sync/zu_sync.h"

#include <QDebug>

using namespace Qt::StringLiterals;

QString EquipeApi::endereco(const QString& baseUrl, const QString& caminho) {
    QString base = baseUrl.trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + u"/zu/equipe"_s + caminho;
}

QString EquipeApi::enderecoDoAnexo(const QString& baseUrl, const QString& sala, const QString& anexo) {
    return endereco(baseUrl, u"/sala/"_s + sala + u"/anexo?id="_s + anexo);
}

QCoro::Task<std::optional<EquipeApi::Credencial>> EquipeApi::credencial() {
    const ContextoDaContaApi contexto;
    const ContextoDaContaApi::Captura captura = contexto.capturar();
    app_state::ContaDeSync* conta = app_state::contaDeSync();
    if (!conta || captura.idDaConta.isEmpty() || captura.idDoProvedor.isEmpty()) co_return std::nullopt;
    auto lendo = conta->chaveDoPerfil(captura.idDoProvedor);
    const QString chave = co_await std::move(lendo);
    if (chave.isEmpty() || !contexto.atual(captura)) co_return std::nullopt;
    co_return Credencial{captura.baseUrl, chave};
}

QCoro::Task<Json> EquipeApi::pedir(QByteArray metodo, QString caminho, std::optional<Json> corpo,
                                   qint64 prazoMs) {
    const ContextoDaContaApi contexto;
    const ContextoDaContaApi::Captura captura = contexto.capturar();
    QString chave;
    if (app_state::ContaDeSync* conta = app_state::contaDeSync();
        conta && !captura.idDaConta.isEmpty() && !captura.idDoProvedor.isEmpty()) {
        auto lendo = conta->chaveDoPerfil(captura.idDoProvedor);
        chave = co_await std::move(lendo);
    }
    contexto.conferir(captura);
    // Said as the server's own words, not translated.
    if (chave.isEmpty() || captura.baseUrl.isEmpty())
        throw ErroDeEstado(u"Entre na sua conta Lumora para usar a Equipe."_s);

    transport::PedidoHttp pedido(QUrl(endereco(captura.baseUrl, caminho)), metodo);
    pedido.definirCabecalho("Authorization", "Bearer " + chave.toUtf8());
    pedido.definirCabecalho("Content-Type", "application/json");
    pedido.definirCabecalho("Accept", "application/json");
    pedido.definirCabecalho("User-Agent", "ChatLumoraIA/1.1.0");
    pedido.definirCabecalho("X-Lumora-Client", "parlatro-zu");
    pedido.levaSegredo = true;
    if (corpo) pedido.corpo = json::bytes(*corpo);
    auto cliente = transport::newClient();
    auto envio = zu_sync::pedirComLimite(*cliente, std::move(pedido), prazoMs,
                                         QString::fromUtf16(zu_sync::kDemorouNaSincronia));
    const auto [status, resposta] = co_await std::move(envio);
    contexto.conferir(captura);
    if (status >= 400) throw LlmException::http(status, QString::fromUtf8(resposta));
    if (resposta.trimmed().isEmpty()) co_return Json::object();
    Json valor = json::ler(resposta);
    if (valor.is_object()) co_return valor;
    Json embrulho = Json::object();
    embrulho["data"] = std::move(valor);
    co_return embrulho;
}

ResumoEquipe ResumoEquipe::deJson(const Json& j) {
    ResumoEquipe r;
    if (!j.is_object()) return r;
    if (const auto id = j.find("id"); id != j.end() && id->is_string()) r.id = json::qs(*id);
    if (const auto nome = j.find("nome"); nome != j.end() && nome->is_string()) r.nome = json::qs(*nome);
    return r;
}

EquipeEstado& EquipeEstado::instance() {
    static EquipeEstado* unico = new EquipeEstado();
    return *unico;
}

void EquipeEstado::ligar() {
    if (_ligado) return;
    _ligado = true;
    _recarga.setInterval(180'000);
    connect(&_recarga, &QTimer::timeout, this,
            [this] { assincrono::soltar(carregar(), u"[equipe] carregar: "_s); });
    _recarga.start();
    contaTalvezMudou();
}

void EquipeEstado::contaTalvezMudou() {
    // Called on every change of the central state: reads the account's id alone.
    const app_state::ContaDeSync* sync = app_state::contaDeSync();
    const QString id = sync ? sync->idDaConta() : QString();
    const std::optional<QString> conta = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    if (conta == _conta) return;
    _conta = conta;
    if (!conta) {
        limpar();
        return;
    }
    assincrono::soltar(carregar(), u"[equipe] carregar: "_s);
}

QCoro::Task<> EquipeEstado::carregar() {
    // Signed in to the team server means an account and its sync provider.
    const ContextoDaContaApi::Captura captura = ContextoDaContaApi().capturar();
    if (captura.idDaConta.isEmpty() || captura.idDoProvedor.isEmpty() || captura.baseUrl.isEmpty()) co_return;
    const int geracao = _geracao;
    // The request itself is dropped when the account changes while it runs.
    const Json r = co_await EquipeApi::pedir("GET", u"/acesso"_s);
    if (geracao != _geracao) co_return;
    QList<ResumoEquipe> equipes;
    if (const auto lista = r.find("equipes"); lista != r.end() && lista->is_array())
        for (const Json& e : *lista)
            if (e.is_object()) equipes.append(ResumoEquipe::deJson(e));
    _equipes = std::move(equipes);
    Q_EMIT mudou();
}

void EquipeEstado::limpar() {
    ++_geracao;
    _equipes.clear();
    Q_EMIT mudou();
}

void EquipeEstado::reiniciarParaTeste() {
    ++_geracao;
    _recarga.stop();
    disconnect(&_recarga, nullptr, this, nullptr);
    _ligado = false;
    _conta.reset();
    _equipes.clear();
}

void EquipeEstado::definirParaTeste(QList<ResumoEquipe> equipes) {
    _equipes = std::move(equipes);
    Q_EMIT mudou();
}
