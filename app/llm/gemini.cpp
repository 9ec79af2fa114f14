#include "llm/gemini.h"

#include "llm/raciocinio_provedor.h"
#include "llm/transport_chamadas.h"
#include "llm/transport_fluxo.h"

#include <QNetworkAccessManager>
#include <algorithm>

namespace {

QByteArray utf8(const QString& s) {
    return s.toUtf8();
}

Json parteDeImagem(const ImagemB64& img) {
    return Json{{"inline_data", Json{{"mime_type", json::utf8(img.mime)},
                                     {"data", std::string(img.b64.constData(), size_t(img.b64.size()))}}}};
}

// Reads the lines of one streamed answer into events.
class LeitorDoFluxo : public transport::LeitorDeLinhas {
public:
    QList<LlmEvent> linha(const QString& linha) override {
        QList<LlmEvent> eventos;
        if (!linha.startsWith(u"data:")) return eventos;
        const QString dados = linha.mid(5).trimmed();
        if (dados.isEmpty() || dados == u"[DONE]") return eventos;
        const auto lido = json::tentarLer(dados);
        if (!lido || !lido->is_object()) return eventos;
        const Json& chunk = *lido;
        if (json::campo(chunk, "error"))
            throw LlmException(LlmTransport::humanError(200, json::texto(chunk), false));
        if (const Json* u = json::campo(chunk, "usageMetadata"); u && u->is_object()) _uso = *u;
        const Json* candidatos = json::campo(chunk, "candidates");
        if (!candidatos || !candidatos->is_array()) return eventos;
        for (const Json& candidato : *candidatos) {
            const Json* conteudo = json::campo(candidato, "content");
            const Json* partes = conteudo ? json::campo(*conteudo, "parts") : nullptr;
            if (!partes || !partes->is_array()) continue;
            for (const Json& parte : *partes) {
                if (const Json* t = json::campo(parte, "text");
                    t && t->is_string() && !json::qs(*t).isEmpty()) {
                    const Json* pensamento = json::campo(parte, "thought");
                    if (pensamento && pensamento->is_boolean() && pensamento->get<bool>())
                        eventos << LlmEvent::reasoning(json::qs(*t));
                    else
                        eventos << LlmEvent::delta(json::qs(*t));
                }
                const Json* chamada = json::campo(parte, "functionCall");
                if (!chamada) chamada = json::campo(parte, "function_call");
                if (!chamada || !chamada->is_object()) continue;
                const Json* nomeJ = json::campo(*chamada, "name");
                const QString nome = nomeJ ? json::formaDeTexto(*nomeJ) : QString();
                if (nome.isEmpty()) continue;
                PedidoFerramenta p;
                // Gemini gives no call ids: the name and the call's position in this answer.
                p.id = nome + u"_" + QString::number(_chamadas.size());
                p.nome = nome;
                const Json* args = json::campo(*chamada, "args");
                p.argumentos = args && args->is_object() ? *args : Json::object();
                _chamadas << p;
            }
        }
        return eventos;
    }

    QList<LlmEvent> fechar() override {
        QList<LlmEvent> eventos;
        if (!_chamadas.isEmpty()) eventos << LlmEvent::ferramentas(std::move(_chamadas));
        eventos << LlmEvent::done(_uso);
        return eventos;
    }

private:
    QList<PedidoFerramenta> _chamadas;
    std::optional<Json> _uso;
};

} // namespace

GeminiTransport::GeminiTransport(QString versao) : _versao(std::move(versao)) {}

QString GeminiTransport::_base(const ProviderProfile& perfil) {
    return transport::baseSemBarra(perfil.baseUrl);
}

QUrl GeminiTransport::_urlDoChat(const ProviderProfile& perfil, const QString& modelo) {
    const QString nome = modelo.startsWith(u"models/") ? modelo.mid(7) : modelo;
    return QUrl(_base(perfil) + u"/models/" + nome + u":streamGenerateContent?alt=sse");
}

GeminiTransport::Cabecalhos GeminiTransport::headersParaTeste(const QString& apiKey) const {
    return {{"Content-Type", "application/json"},
            {"x-goog-api-key", utf8(apiKey)},
            {"Accept", "text/event-stream"},
            {"User-Agent", "ChatLumoraIA/" + utf8(_versao)}};
}

Json GeminiTransport::_conteudos(const QList<OutMessage>& historico) {
    const auto viajam = transport::resultadosComImagemQueViajam(historico);
    Json conteudos = Json::array();
    for (int i = 0; i < historico.size(); ++i) {
        const OutMessage& m = historico[i];
        Json partes = Json::array();
        if (m.role == u"tool") {
            for (int j = 0; j < m.respostas.size(); ++j) {
                const RespostaFerramenta& r = m.respostas[j];
                QString texto = r.saida;
                if (!r.imagens.isEmpty() && !viajam.contains({i, j}))
                    texto += u"\n" + QString::fromUtf16(transport::kNotaImagemJaVista);
                partes.push_back(
                    Json{{"functionResponse",
                          Json{{"name", json::utf8(r.nome)},
                               {"response", Json{{"ok", r.ok}, {"resultado", json::utf8(texto)}}}}}});
            }
            for (int j = 0; j < m.respostas.size(); ++j)
                if (viajam.contains({i, j}))
                    for (const ImagemB64& img : m.respostas[j].imagens)
                        partes.push_back(parteDeImagem(img));
            conteudos.push_back(Json{{"role", "user"}, {"parts", std::move(partes)}});
            continue;
        }
        if (!m.content.isEmpty()) partes.push_back(Json{{"text", json::utf8(m.content)}});
        for (const ImagemB64& img : m.imagens)
            partes.push_back(parteDeImagem(img));
        for (const PedidoFerramenta& p : m.pedidos)
            partes.push_back(
                Json{{"functionCall", Json{{"name", json::utf8(p.nome)}, {"args", p.argumentos}}}});
        conteudos.push_back(
            Json{{"role", m.role == u"assistant" ? "model" : "user"}, {"parts", std::move(partes)}});
    }
    return conteudos;
}

Json GeminiTransport::_corpo(const QList<OutMessage>& historico, const QString& modelo, const ChatOptions& o,
                             const QList<FerramentaSpec>& ferramentas, const std::optional<QString>& system,
                             std::optional<double> temperature) {
    Json corpo = Json::object();
    corpo["contents"] = _conteudos(historico);
    if (!ferramentas.isEmpty()) {
        Json declaracoes = Json::array();
        for (const FerramentaSpec& f : ferramentas)
            declaracoes.push_back(Json{{"name", json::utf8(f.nome)},
                                       {"description", json::utf8(f.descricao)},
                                       {"parameters", f.parametros}});
        corpo["tools"] = Json::array({Json{{"functionDeclarations", std::move(declaracoes)}}});
    }
    if (system && !system->trimmed().isEmpty())
        corpo["system_instruction"] = Json{{"parts", Json::array({Json{{"text", json::utf8(*system)}}})}};
    if (temperature || !o.thinkingAuto()) {
        Json config = Json::object();
        if (temperature) config["temperature"] = *temperature;
        if (auto pensar = raciocinio_provedor::raciocinioGemini(modelo, o.thinking))
            config["thinkingConfig"] = std::move(*pensar);
        corpo["generationConfig"] = std::move(config);
    }
    return corpo;
}

std::unique_ptr<transport::LeitorDeLinhas> GeminiTransport::leitorDoFluxoParaTeste() {
    return std::make_unique<LeitorDoFluxo>();
}

QCoro::AsyncGenerator<LlmEvent>
GeminiTransport::chat(QString apiKey, QList<OutMessage> historico, QString modelo, ChatOptions opcoes,
                      ProviderProfile perfil, QList<FerramentaSpec> ferramentas,
                      std::optional<QString> system, std::optional<double> temperature) {
    // Everything the stream needs is made here; it keeps nothing of this object.
    Json corpo = _corpo(historico, modelo, opcoes, ferramentas, system, temperature);
    return transport::fluxoDeEventosDoProvedor(headersParaTeste(apiKey), _urlDoChat(perfil, modelo),
                                               std::move(corpo), std::move(opcoes), leitorDoFluxoParaTeste());
}

QCoro::Task<QStringList> GeminiTransport::models(QString apiKey, ProviderProfile& perfil) {
    const transport::CabecalhosHttp cabecalhos{{"x-goog-api-key", utf8(apiKey)}};
    const Json lista =
        co_await transport::objetoDoProvedor(QUrl(_base(perfil) + u"/models?pageSize=200"), cabecalhos);
    QStringList nomes;
    if (const Json* modelos = json::campo(lista, "models"); modelos && modelos->is_array())
        for (const Json& m : *modelos) {
            const Json* metodos = json::campo(m, "supportedGenerationMethods");
            if (metodos && !(metodos->is_array() && std::find(metodos->begin(), metodos->end(),
                                                              Json("generateContent")) != metodos->end()))
                continue;
            const Json* nomeJ = json::campo(m, "name");
            if (!nomeJ) continue;
            QString nome = json::formaDeTexto(*nomeJ);
            if (nome.startsWith(u"models/")) nome = nome.mid(7);
            if (!nome.isEmpty()) nomes << nome;
        }
    std::sort(nomes.begin(), nomes.end());
    co_return nomes;
}
