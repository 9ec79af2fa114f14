#include "llm/anthropic.h"

#include "llm/raciocinio_provedor.h"
#include "llm/transport_chamadas.h"
#include "llm/transport_fluxo.h"

#include <QNetworkAccessManager>
#include <algorithm>
#include <map>

namespace {

QByteArray utf8(const QString& s) {
    return s.toUtf8();
}

QPair<QByteArray, QByteArray> par(const QByteArray& nome, const QByteArray& valor) {
    return {nome, valor};
}

std::optional<QString> textoSeHouver(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    if (!v || !v->is_string()) return std::nullopt;
    return json::qs(*v);
}

Json blocoDeImagem(const ImagemB64& img) {
    return Json{{"type", "image"},
                {"source", Json{{"type", "base64"},
                                {"media_type", json::utf8(img.mime)},
                                {"data", std::string(img.b64.constData(), size_t(img.b64.size()))}}}};
}

// Reads the lines of one streamed answer into events.
class LeitorDoFluxo : public transport::LeitorDeLinhas {
public:
    QList<LlmEvent> linha(const QString& linha) override {
        QList<LlmEvent> eventos;
        if (_terminou || !linha.startsWith(u"data:")) return eventos;
        const QString dados = linha.mid(5).trimmed();
        if (dados.isEmpty()) return eventos;
        const auto lido = json::tentarLer(dados);
        if (!lido || !lido->is_object()) return eventos;
        const Json& o = *lido;
        int indice = 0;
        if (const Json* i = json::campo(o, "index"); i && i->is_number())
            indice = i->is_number_integer() ? int(i->get<qint64>()) : int(i->get<double>());
        const QString tipo = textoSeHouver(o, "type").value_or(QString());

        if (tipo == u"content_block_start") {
            const Json* b = json::campo(o, "content_block");
            const Json bloco = b && b->is_object() ? *b : Json::object();
            const QString tipoDoBloco = textoSeHouver(bloco, "type").value_or(QString());
            if (tipoDoBloco == u"tool_use") {
                _montador.pedaco(indice, textoSeHouver(bloco, "id"), textoSeHouver(bloco, "name"),
                                 std::nullopt);
            } else if (tipoDoBloco == u"thinking") {
                _pensamentos[indice] = Json{{"type", "thinking"}, {"thinking", ""}, {"signature", ""}};
            } else if (tipoDoBloco == u"redacted_thinking") {
                const Json* d = json::campo(bloco, "data");
                _pensamentos[indice] = Json{{"type", "redacted_thinking"},
                                            {"data", d ? json::utf8(json::formaDeTexto(*d)) : ""}};
            }
        } else if (tipo == u"content_block_delta") {
            const Json* d = json::campo(o, "delta");
            const Json delta = d && d->is_object() ? *d : Json::object();
            const QString tipoDoDelta = textoSeHouver(delta, "type").value_or(QString());
            auto guardado = _pensamentos.find(indice);
            if (auto t = textoSeHouver(delta, "thinking"); tipoDoDelta == u"thinking_delta" && t) {
                if (guardado != _pensamentos.end() && guardado->second.value("type", "") == "thinking")
                    guardado->second["thinking"] =
                        guardado->second["thinking"].get<std::string>() + json::utf8(*t);
                eventos << LlmEvent::reasoning(*t);
            } else if (auto a = textoSeHouver(delta, "signature"); tipoDoDelta == u"signature_delta" && a) {
                if (guardado != _pensamentos.end() && guardado->second.value("type", "") == "thinking")
                    guardado->second["signature"] =
                        guardado->second["signature"].get<std::string>() + json::utf8(*a);
            } else if (auto p = textoSeHouver(delta, "partial_json");
                       tipoDoDelta == u"input_json_delta" && p) {
                _montador.pedaco(indice, std::nullopt, std::nullopt, *p);
            } else if (auto texto = textoSeHouver(delta, "text")) {
                eventos << LlmEvent::delta(*texto);
            }
        } else if (tipo == u"message_delta") {
            if (const Json* u = json::campo(o, "usage"); u && u->is_object()) _uso = *u;
        } else if (tipo == u"error") {
            throw LlmException(LlmTransport::humanError(200, json::texto(o), false));
        } else if (tipo == u"message_stop") {
            _terminou = true;
        }
        return eventos;
    }

    bool terminou() const override { return _terminou; }

    // The assembled calls with the thinking blocks that preceded them, then "done".
    // Thinking of an answer without calls is dropped.
    QList<LlmEvent> fechar() override {
        QList<LlmEvent> eventos;
        if (auto chamadas = _montador.fechar(); !chamadas.isEmpty()) {
            QList<Json> blocos;
            for (const auto& [indice, bloco] : _pensamentos)
                blocos << bloco;
            eventos << LlmEvent::ferramentas(std::move(chamadas), std::move(blocos));
        }
        eventos << LlmEvent::done(_uso);
        return eventos;
    }

private:
    bool _terminou = false;
    MontadorDeChamadas _montador;
    std::map<int, Json> _pensamentos; // by content-block index, ascending
    std::optional<Json> _uso;
};

} // namespace

AnthropicTransport::AnthropicTransport(QString versao) : _versao(std::move(versao)) {}

bool AnthropicTransport::porConta(const QString& apiKey) {
    return apiKey.startsWith(QStringView(kPrefixoTokenDeConta));
}

bool AnthropicTransport::aceitaDocumento(const QString& modelo) {
    const QString m = modelo.toLower();
    for (const char16_t* antigo : {u"claude-2", u"claude-instant", u"claude-3-opus", u"claude-3-haiku",
                                   u"claude-3-sonnet", u"claude-3-5-sonnet-2024062"})
        if (m.startsWith(QStringView(antigo))) return false;
    return true;
}

AnthropicTransport::Cabecalhos AnthropicTransport::headersParaTeste(const QString& apiKey, bool sse) const {
    Cabecalhos h;
    h.append(par("Content-Type", "application/json"));
    if (porConta(apiKey)) {
        h.append(par("Authorization", "Bearer " + utf8(apiKey)));
        h.append(par("anthropic-beta", "oauth-2025-04-20"));
    } else {
        h.append(par("x-api-key", utf8(apiKey)));
    }
    h.append(par("anthropic-version", "2023-06-01"));
    if (sse) h.append(par("Accept", "text/event-stream"));
    h.append(par("User-Agent", "ChatLumoraIA/" + utf8(_versao)));
    return h;
}

QUrl AnthropicTransport::_url(const ProviderProfile& perfil, const QString& caminho) {
    return QUrl(transport::baseSemBarra(perfil.baseUrl) + caminho);
}

Json AnthropicTransport::mensagensParaTeste(const QList<OutMessage>& historico) {
    const auto viajam = transport::resultadosComImagemQueViajam(historico);
    Json msgs = Json::array();
    for (int i = 0; i < historico.size(); ++i) {
        const OutMessage& m = historico[i];
        if (m.role == u"tool") {
            Json blocos = Json::array();
            for (int j = 0; j < m.respostas.size(); ++j) {
                const RespostaFerramenta& r = m.respostas[j];
                Json bloco = Json{{"type", "tool_result"}, {"tool_use_id", json::utf8(r.id)}};
                if (r.imagens.isEmpty()) {
                    bloco["content"] = json::utf8(r.saida);
                } else if (!viajam.contains({i, j})) {
                    bloco["content"] =
                        json::utf8(r.saida + u"\n" + QString::fromUtf16(transport::kNotaImagemJaVista));
                } else {
                    Json partes = Json::array({Json{{"type", "text"}, {"text", json::utf8(r.saida)}}});
                    for (const ImagemB64& img : r.imagens)
                        partes.push_back(blocoDeImagem(img));
                    bloco["content"] = std::move(partes);
                }
                if (!r.ok) bloco["is_error"] = true;
                blocos.push_back(std::move(bloco));
            }
            msgs.push_back(Json{{"role", "user"}, {"content", std::move(blocos)}});
            continue;
        }
        Json conteudo = Json::array();
        for (const Json& b : m.blocos)
            conteudo.push_back(b);
        for (const DocumentoB64& d : m.documentos)
            conteudo.push_back(
                Json{{"type", "document"},
                     {"source", Json{{"type", "base64"},
                                     {"media_type", json::utf8(d.mime)},
                                     {"data", std::string(d.b64.constData(), size_t(d.b64.size()))}}},
                     {"title", json::utf8(d.nome)}});
        for (const ImagemB64& img : m.imagens)
            conteudo.push_back(blocoDeImagem(img));
        if (!m.content.isEmpty()) conteudo.push_back(Json{{"type", "text"}, {"text", json::utf8(m.content)}});
        for (const PedidoFerramenta& p : m.pedidos)
            conteudo.push_back(Json{{"type", "tool_use"},
                                    {"id", json::utf8(p.id)},
                                    {"name", json::utf8(p.nome)},
                                    {"input", p.argumentos}});
        msgs.push_back(
            Json{{"role", m.role == u"assistant" ? "assistant" : "user"}, {"content", std::move(conteudo)}});
    }
    return msgs;
}

Json AnthropicTransport::_corpo(const QList<OutMessage>& historico, const QString& modelo,
                                const ChatOptions& o, const QList<FerramentaSpec>& ferramentas,
                                const std::optional<QString>& system, std::optional<double> temperature) {
    const raciocinio_provedor::PlanoAnthropic plano =
        raciocinio_provedor::raciocinioAnthropic(modelo, o.thinking);
    Json corpo = Json::object();
    corpo["model"] = json::utf8(modelo);
    corpo["max_tokens"] = plano.maxTokens;
    corpo["stream"] = true;
    if (system && !system->trimmed().isEmpty()) corpo["system"] = json::utf8(*system);
    if (temperature && plano.temperaturaPermitida) corpo["temperature"] = *temperature;
    corpo.update(plano.extras);
    if (!ferramentas.isEmpty()) {
        Json tools = Json::array();
        for (const FerramentaSpec& f : ferramentas)
            tools.push_back(Json{{"name", json::utf8(f.nome)},
                                 {"description", json::utf8(f.descricao)},
                                 {"input_schema", f.parametros}});
        corpo["tools"] = std::move(tools);
    }
    corpo["messages"] = mensagensParaTeste(historico);
    return corpo;
}

std::unique_ptr<transport::LeitorDeLinhas> AnthropicTransport::leitorDoFluxoParaTeste() {
    return std::make_unique<LeitorDoFluxo>();
}

QCoro::AsyncGenerator<LlmEvent>
AnthropicTransport::chat(QString apiKey, QList<OutMessage> historico, QString modelo, ChatOptions opcoes,
                         ProviderProfile perfil, QList<FerramentaSpec> ferramentas,
                         std::optional<QString> system, std::optional<double> temperature) {
    // Everything the stream needs is made here; it keeps nothing of this object.
    Json corpo = _corpo(historico, modelo, opcoes, ferramentas, system, temperature);
    return transport::fluxoDeEventosDoProvedor(headersParaTeste(apiKey, true),
                                               _url(perfil, QStringLiteral("/messages")), std::move(corpo),
                                               std::move(opcoes), leitorDoFluxoParaTeste());
}

QCoro::Task<QStringList> AnthropicTransport::models(QString apiKey, ProviderProfile& perfil) {
    const Json lista = co_await transport::objetoDoProvedor(_url(perfil, QStringLiteral("/models?limit=100")),
                                                            headersParaTeste(apiKey, false));
    QStringList ids;
    if (const Json* dados = json::campo(lista, "data"); dados && dados->is_array())
        for (const Json& item : *dados)
            if (const Json* id = json::campo(item, "id"))
                if (const QString t = json::formaDeTexto(*id); !t.isEmpty()) ids << t;
    std::sort(ids.begin(), ids.end());
    co_return ids;
}
