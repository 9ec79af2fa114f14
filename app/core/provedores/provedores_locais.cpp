#include "core/provedores/provedores_locais.h"

#include "core/base/relogio.h"
#include "core/rede/transport_http.h"

#include <QNetworkAccessManager>
#include <QStringDecoder>
#include <vector>

namespace {

AlvoLocal alvo(const char* presetId, const char* nome, int porta, const char* rota) {
    const QString raiz = u"http://127.0.0.1:" + QString::number(porta);
    return {raiz + u"/v1", QString::fromUtf8(nome), QString::fromUtf8(presetId),
            raiz + QString::fromUtf8(rota)};
}

// Runs `tarefa` but gives up after `limiteMs` on the system clock, calling `abortar`
// so the awaited reply ends at once.
template <typename T>
QCoro::Task<std::optional<T>> dentroDoPrazo(QCoro::Task<T> tarefa, qint64 limiteMs,
                                            std::function<void()> abortar) {
    bool esgotou = false;
    relogio::Temporizador limite;
    QObject::connect(&limite, &relogio::Temporizador::disparou, [&] {
        esgotou = true;
        abortar();
    });
    limite.iniciar(limiteMs);
    T valor = co_await std::move(tarefa);
    limite.parar();
    if (esgotou) co_return std::nullopt;
    co_return valor;
}

} // namespace

const QList<AlvoLocal>& ProvedoresLocais::alvos() {
    static const QList<AlvoLocal> lista{
        alvo("ollama", "Ollama", 11434, "/api/tags"),
        alvo("lmstudio", "LM Studio", 1234, "/v1/models"),
        alvo("llamacpp", "llama.cpp", 8080, "/v1/models"),
    };
    return lista;
}

QCoro::Task<QList<ProvedorLocalEncontrado>> ProvedoresLocais::detectar(std::optional<QString> somente) {
    // Tasks start at once, so every probe is in flight before the first await.
    std::vector<QCoro::Task<std::optional<ProvedorLocalEncontrado>>> sondas;
    for (const AlvoLocal& a : alvos())
        if (!somente || a.presetId == *somente) sondas.push_back(_consultarAlvo(a));
    QList<ProvedorLocalEncontrado> encontrados;
    for (auto& sonda : sondas)
        if (auto e = co_await std::move(sonda)) encontrados << std::move(*e);
    co_return encontrados;
}

QStringList ProvedoresLocais::modelosDaRespostaParaTeste(const Json& resposta) {
    QStringList modelos;
    if (!resposta.is_object()) return modelos;
    const Json* lista = resposta.contains("models") ? &resposta["models"]
                        : resposta.contains("data") ? &resposta["data"]
                                                    : nullptr;
    if (!lista || !lista->is_array()) return modelos;
    for (const Json& item : *lista) {
        if (!item.is_object()) continue;
        const Json* valor = nullptr;
        for (const char* chave : {"name", "model", "id"}) {
            auto it = item.find(chave);
            if (it != item.end() && !it->is_null()) {
                valor = &*it;
                break;
            }
        }
        QString id;
        if (valor) id = valor->is_string() ? json::qs(*valor) : QString::fromStdString(valor->dump());
        id = id.trimmed();
        if (!id.isEmpty() && !modelos.contains(id)) modelos << id;
    }
    return modelos;
}

QCoro::Task<std::optional<ProvedorLocalEncontrado>> ProvedoresLocais::_consultarAlvo(AlvoLocal alvo) {
    const auto resposta = co_await _consultar(QUrl(alvo.rota), kLimiteMs);
    if (!resposta) co_return std::nullopt;
    co_return ProvedorLocalEncontrado{alvo.presetId, alvo.nome, alvo.baseUrl,
                                      modelosDaRespostaParaTeste(*resposta)};
}

QCoro::Task<std::optional<Json>> ProvedoresLocais::_consultar(QUrl url, qint64 limiteMs) {
    auto cliente = transport::newClient();
    std::unique_ptr<transport::RespostaHttp> resposta;
    std::optional<Json> resultado;
    try {
        transport::PedidoHttp pedido(url);
        // The head limit covers connecting and the reply's head; on loopback the
        // connection itself is immediate.
        pedido.limiteCabecalhoMs = limiteMs;
        resposta = co_await transport::sendOrThrow(*cliente, std::move(pedido));
        if (resposta->status() >= 200 && resposta->status() <= 299) {
            transport::RespostaHttp* r = resposta.get();
            const auto corpo = co_await dentroDoPrazo(r->corpo(), limiteMs, [r] { r->abortar(); });
            if (corpo) {
                QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
                const QString texto = utf8.decode(*corpo);
                if (!utf8.hasError()) {
                    auto valor = json::tentarLer(texto);
                    if (valor && valor->is_object()) resultado = std::move(*valor);
                }
            }
        }
    } catch (const std::exception&) {
        // Unreachable, too slow or broken: simply not found.
    }
    if (resposta) resposta->abortar();
    resposta.reset();
    cliente.reset();
    co_return resultado;
}

void ProvedoresLocais::aplicarAoPerfil(ProviderProfile& perfil, const ProvedorLocalEncontrado& servidor) {
    perfil.baseUrl = servidor.baseUrl;
    perfil.models = servidor.modelos;
    if (!servidor.modelos.isEmpty()) perfil.model = servidor.modelos.first();
}

namespace seletor_de_provedor {

QList<Grupo> grupos() {
    static const QSet<QString> locais{QStringLiteral("ollama"), QStringLiteral("lmstudio"),
                                      QStringLiteral("llamacpp")};
    QList<Grupo> g{
        {TEXTO_TRADUZIVEL(QStringLiteral("Da casa")), QStringLiteral("sparkles"), {}},
        {TEXTO_TRADUZIVEL(QStringLiteral("Assinaturas oficiais")), QStringLiteral("shield"), {}},
        {TEXTO_TRADUZIVEL(QStringLiteral("Neste computador")), QStringLiteral("computer"), {}},
        {TEXTO_TRADUZIVEL(QStringLiteral("Na nuvem")), QStringLiteral("cloud"), {}},
        {TEXTO_TRADUZIVEL(QStringLiteral("Personalizado")), QStringLiteral("sliders"), {}},
    };
    for (const Preset& p : presets::todos()) {
        int i = 3;
        if (p.daCasa)
            i = 0;
        else if (p.access == ProviderAccess::contaOficial)
            i = 1;
        else if (locais.contains(p.id))
            i = 2;
        else if (p.id == u"custom")
            i = 4;
        g[i].presets << &p;
    }
    return g;
}

ResultadoDaBuscaDeProvedor resultadoDaBusca(const QList<ProvedorLocalEncontrado>& encontrados) {
    ResultadoDaBuscaDeProvedor r;
    if (encontrados.size() == 1) {
        r.escolhido = presets::presetById(encontrados.first().presetId);
        if (r.escolhido) return r;
    }
    for (const auto& e : encontrados)
        r.encontrados.insert(e.presetId);
    if (encontrados.isEmpty())
        r.mensagem = QString::fromUtf16(kNenhumServidor);
    else if (encontrados.size() > 1)
        r.mensagem = QString::fromUtf16(kVariosServidores);
    return r;
}

} // namespace seletor_de_provedor
