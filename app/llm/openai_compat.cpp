#include "llm/openai_compat.h"

#include "core/base/atividade.h"
#include "core/base/json_fora.h"
#include "core/rede/transport_http.h"
#include "core/registros/objetos_do_processo.h"
#include "core/registros/presets.h"
#include "core/registros/status_de_geracao.h"
#include "core/texto/texto_traduzivel.h"
#include "data/store.h"
#include "llm/raciocinio_provedor.h"
#include "plataforma/plataforma.h"

#include <QNetworkAccessManager>
#include <algorithm>

namespace {

const char* const kTextoNaoReconhecida = "Resposta não reconhecida do provedor.";

QString baseSemBarra(const QString& baseUrl) {
    QString b = baseUrl.trimmed();
    while (b.endsWith(u'/'))
        b.chop(1);
    return b;
}

QByteArray utf8(const QString& s) {
    return s.toUtf8();
}

// The preference "id_aparelho"; nothing without a store or before it is open (a request
// never fails for want of this header).
QString idDoAparelho(StoreDoProcesso* porta) {
    if (!porta) return {};
    Store& s = porta->store();
    return s.preferenciasCarregadas() ? s.idAparelho() : QString();
}

QPair<QByteArray, QByteArray> par(const QByteArray& nome, const QByteArray& valor) {
    return {nome, valor};
}

// "data:<mime>;base64,<b64>" parts for the images of a message.
Json parteDeImagem(const ImagemB64& img) {
    std::string url = "data:" + json::utf8(img.mime) + ";base64,";
    url.append(img.b64.constData(), size_t(img.b64.size()));
    return Json{{"type", "image_url"}, {"image_url", Json{{"url", std::move(url)}}}};
}

Json parteDeTexto(const QString& texto) {
    return Json{{"type", "text"}, {"text", json::utf8(texto)}};
}

std::optional<QString> textoSeHouver(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    if (!v || !v->is_string()) return std::nullopt;
    return json::qs(*v);
}

// A whole number of a JSON value: integers as they are, other numbers truncated.
std::optional<qint64> inteiro(const Json* v) {
    if (!v || !v->is_number()) return std::nullopt;
    if (v->is_number_float()) return qint64(v->get<double>());
    return v->get<qint64>();
}

QStringList niveisAnunciados(const ProviderProfile& perfil, const QString& modelo) {
    QStringList r;
    const Json* info = json::campo(perfil.modelInfo, json::utf8(modelo).c_str());
    if (!info || !info->is_object()) return r;
    const Json* niveis = json::campo(*info, "levels");
    if (!niveis || !niveis->is_array()) return r;
    for (const Json& n : *niveis)
        r << json::formaDeTexto(n).trimmed().toLower();
    return r;
}

bool enderecoDeMidiaValido(const QString& endereco) {
    if (models::ehFontePrivadaDeMidia(endereco)) return true;
    const QUrl u(endereco, QUrl::StrictMode);
    if (!u.isValid()) return false;
    const QString esquema = u.scheme().toLower();
    return (esquema == u"http" || esquema == u"https") && !u.authority().isEmpty() && !u.host().isEmpty() &&
           u.userInfo().isEmpty();
}

} // namespace

// ---------------------------------------------------------------------------
// Server tool actions

namespace transport {

QList<AcaoDaIa> acoesVisuaisDoServidor(const Json& valor) {
    QList<AcaoDaIa> acoes;
    if (!valor.is_array()) return acoes;
    int orcamento = 24;
    const size_t n = std::min<size_t>(valor.size(), 20);
    for (size_t i = 0; i < n && orcamento >= 1; ++i) {
        const Json& o = valor[i];
        if (!o.is_object()) continue;
        const Json* nomeJ = json::campo(o, "name");
        if (!nomeJ) nomeJ = json::campo(o, "ferramenta");
        const QString nome = nomeJ ? json::formaDeTexto(*nomeJ).trimmed() : QString();
        if (nome.isEmpty()) continue;
        QList<MidiaDaAcao> retidas;
        if (const Json* midias = json::campo(o, "midias"); midias && midias->is_array()) {
            const size_t m = std::min<size_t>(midias->size(), 48);
            for (size_t k = 0; k < m && retidas.size() < orcamento; ++k) {
                auto midia = MidiaDaAcao::fromJson((*midias)[k]);
                if (!midia || !enderecoDeMidiaValido(midia->fonte)) continue;
                if (!enderecoDeMidiaValido(midia->miniatura)) midia->miniatura.clear();
                retidas << *midia;
            }
        }
        if (retidas.isEmpty()) continue;
        const Json* idJ = json::campo(o, "id");
        if (!idJ) idJ = json::campo(o, "call_id");
        const Json* status = json::campo(o, "status");
        AcaoDaIa::Campos c;
        c.id = idJ ? json::formaDeTexto(*idJ) : QString();
        c.ferramenta = nome;
        c.rotulo = nome;
        c.ok = !(status && status->is_string() && json::qs(*status) == u"failed");
        c.midias = models::protegerMidiasDaAcao(retidas);
        acoes << AcaoDaIa(std::move(c));
        orcamento -= int(retidas.size());
    }
    return models::protegerAcoesDaIa(acoes);
}

} // namespace transport

// ---------------------------------------------------------------------------
// OpenAiCompat

OpenAiCompat::OpenAiCompat(QString versao, QString clienteId, StoreDoProcesso* aparelho)
    : _versao(std::move(versao)), _clienteId(std::move(clienteId)), _aparelho(aparelho) {}

bool OpenAiCompat::ehServidorDaCasa(const ProviderProfile& perfil) {
    const QUrl u(perfil.baseUrl.trimmed());
    const QString host = u.isValid() ? u.host().toLower() : QString();
    if (host.isEmpty()) return false;
    const QString dominio = presets::dominioDaCasa().toLower();
    return host == dominio || host.endsWith(u"." + dominio);
}

QString OpenAiCompat::modoDoPedido(const ChatOptions& o) {
    if (o.modoZu) return QStringLiteral("lumora");
    return o.modoCodigo ? QStringLiteral("code") : QStringLiteral("chat");
}

OpenAiCompat::Cabecalhos OpenAiCompat::headersParaTeste(const QString& apiKey, const ProviderProfile& perfil,
                                                        bool sse) const {
    Cabecalhos h;
    h.append(par("Content-Type", "application/json"));
    if (!apiKey.isEmpty()) h.append(par("Authorization", "Bearer " + utf8(apiKey)));
    if (sse) h.append(par("Accept", "text/event-stream"));
    h.append(par("User-Agent", "ChatLumoraIA/" + utf8(_versao)));
    h.append(par("X-Lumora-Client", utf8(_clienteId)));
    if (ehServidorDaCasa(perfil)) {
        const QString aparelho = idDoAparelho(_aparelho);
        if (!aparelho.isEmpty()) h.append(par("X-Lumora-Device", utf8(aparelho)));
        h.append(par("X-Lumora-Video", "1"));
        h.append(par("X-Lumora-Plataforma", utf8(plataforma::nome())));
    }
    return h;
}

OpenAiCompat::Cabecalhos OpenAiCompat::_headersDoChat(const QString& apiKey, const ProviderProfile& perfil,
                                                      const ChatOptions& o) const {
    const bool casa = ehServidorDaCasa(perfil);
    Cabecalhos h = headersParaTeste(apiKey, perfil, true);
    h.append(par("X-Lumora-Web", o.webSearch ? QByteArray("on") : utf8(o.modoWeb)));
    if (casa) h.append(par("X-Lumora-Modo", utf8(modoDoPedido(o))));
    if (casa && o.modoPlano) h.append(par("X-Lumora-Plan-Mode", "read-only"));
    if (o.modoZu) h.append(par("X-Lumora-Zu", "on"));
    h.append(par("X-Lumora-Mode", o.modoCodigo ? "vibe" : "chat"));
    // Conversation ids, origin and the internal flag identify the person's work: only
    // the house server gets them.
    if (casa && !o.conversationId.isEmpty()) h.append(par("X-Lumora-Conversation", utf8(o.conversationId)));
    if (casa && o.conversationId.startsWith(u"sinapse-") && !o.turnId.isEmpty())
        h.append(par("X-Lumora-Turn-ID", utf8(o.turnId)));
    if (casa && !o.origemChat.isEmpty()) h.append(par("X-Lumora-Origem-Chat", utf8(o.origemChat)));
    if (casa && o.interno) h.append(par("X-Lumora-Interno", "1"));
    return h;
}

Json OpenAiCompat::mensagensParaTeste(const QList<OutMessage>& historico,
                                      const std::optional<QString>& system, bool builtin, bool casaComSync) {
    Json msgs = Json::array();
    if (system && !system->trimmed().isEmpty())
        msgs.push_back(Json{{"role", "system"}, {"content", json::utf8(*system)}});
    const auto viajam = transport::resultadosComImagemQueViajam(historico);
    int ultimoUsuario = -1;
    for (int i = int(historico.size()) - 1; i >= 0; --i)
        if (historico[i].role == u"user") {
            ultimoUsuario = i;
            break;
        }

    for (int i = 0; i < historico.size(); ++i) {
        const OutMessage& m = historico[i];
        if (m.role == u"tool") {
            Json juntadas = Json::array();
            for (int j = 0; j < m.respostas.size(); ++j) {
                const RespostaFerramenta& r = m.respostas[j];
                Json msg = Json{{"role", "tool"}, {"tool_call_id", json::utf8(r.id)}};
                if (r.imagens.isEmpty()) {
                    msg["content"] = json::utf8(r.saida);
                } else if (!viajam.contains({i, j})) {
                    msg["content"] =
                        json::utf8(r.saida + u"\n" + QString::fromUtf16(transport::kNotaImagemJaVista));
                } else if (builtin) {
                    Json partes = Json::array({parteDeTexto(r.saida)});
                    for (const ImagemB64& img : r.imagens)
                        partes.push_back(parteDeImagem(img));
                    msg["content"] = std::move(partes);
                } else {
                    msg["content"] =
                        json::utf8(r.saida + u"\n[a imagem deste resultado segue na próxima mensagem]");
                    juntadas.push_back(parteDeTexto(u"[imagem devolvida pela ferramenta " + r.nome + u"]"));
                    for (const ImagemB64& img : r.imagens)
                        juntadas.push_back(parteDeImagem(img));
                }
                msgs.push_back(std::move(msg));
            }
            if (!juntadas.empty()) msgs.push_back(Json{{"role", "user"}, {"content", std::move(juntadas)}});
            continue;
        }
        if (!m.pedidos.isEmpty()) {
            Json chamadas = Json::array();
            for (const PedidoFerramenta& p : m.pedidos)
                chamadas.push_back(Json{{"id", json::utf8(p.id)},
                                        {"type", "function"},
                                        {"function", Json{{"name", json::utf8(p.nome)},
                                                          {"arguments", json::compacto(p.argumentos)}}}});
            msgs.push_back(Json{{"role", "assistant"},
                                {"content", m.content.isEmpty() ? Json(nullptr) : json::js(m.content)},
                                {"tool_calls", std::move(chamadas)}});
            continue;
        }
        Json extras = Json::object();
        if (casaComSync && m.role == u"user") {
            if (m.textoPublico) extras["_lumora_display_content"] = json::utf8(*m.textoPublico);
            if (i == ultimoUsuario && m.textoPublico && !m.mencoesPublicas.isEmpty()) {
                Json mencoes = Json::array();
                for (const Json& x : m.mencoesPublicas)
                    mencoes.push_back(x);
                extras["_lumora_user_metadata"] = std::move(mencoes);
            }
        }
        Json msg = Json{{"role", json::utf8(m.role)}};
        if (m.imagens.isEmpty() && m.documentos.isEmpty()) {
            msg["content"] = json::utf8(m.content);
            msg.update(extras);
        } else {
            msg.update(extras);
            Json partes = Json::array();
            if (!m.content.isEmpty()) partes.push_back(parteDeTexto(m.content));
            for (const ImagemB64& img : m.imagens)
                partes.push_back(parteDeImagem(img));
            for (const DocumentoB64& d : m.documentos) {
                std::string dados = "data:" + json::utf8(d.mime) + ";base64,";
                dados.append(d.b64.constData(), size_t(d.b64.size()));
                partes.push_back(
                    Json{{"type", "file"},
                         {"file", Json{{"filename", json::utf8(d.nome)}, {"file_data", std::move(dados)}}}});
            }
            msg["content"] = std::move(partes);
        }
        msgs.push_back(std::move(msg));
    }
    return msgs;
}

Json OpenAiCompat::_corpo(const QList<OutMessage>& historico, const QString& modelo, const ChatOptions& o,
                          const ProviderProfile& perfil, const QList<FerramentaSpec>& ferramentas,
                          const std::optional<QString>& system, std::optional<double> temperature) {
    const bool casa = ehServidorDaCasa(perfil);
    Json corpo = Json::object();
    corpo["model"] = json::utf8(modelo);
    corpo["stream"] = true;
    corpo["messages"] = mensagensParaTeste(historico, system, perfil.builtin, perfil.zuSync && casa);
    if (!ferramentas.isEmpty()) {
        Json tools = Json::array();
        for (const FerramentaSpec& f : ferramentas)
            tools.push_back(Json{{"type", "function"},
                                 {"function", Json{{"name", json::utf8(f.nome)},
                                                   {"description", json::utf8(f.descricao)},
                                                   {"parameters", f.parametros}}}});
        corpo["tools"] = std::move(tools);
    }
    if (temperature) corpo["temperature"] = *temperature;
    const bool presetDaCasa = perfil.builtin || perfil.presetId == QStringLiteral("lumora");
    corpo.update(raciocinio_provedor::raciocinioOpenAi(niveisAnunciados(perfil, modelo), perfil.baseUrl,
                                                       presetDaCasa, o.thinking));
    if (o.webSearch) corpo["web_search"] = true;
    if (casa && o.modoPlano) corpo["lumora_plan_mode"] = true;
    return corpo;
}

// ---------------------------------------------------------------------------
// Streamed answer

void OpenAiCompat::LeitorDoFluxo::extensoesDaCasa(const Json& chunk, QList<LlmEvent>& eventos) {
    if (const Json* zu = json::campo(chunk, "lumora_zu"); zu && zu->is_object()) {
        std::optional<qint64> decorrido;
        if (const Json* e = json::campo(*zu, "elapsed_ms"); e && e->is_number())
            decorrido = qint64(std::llround(e->get<double>()));
        QStringList ferramentas;
        if (const Json* t = json::campo(*zu, "tools_used"); t && t->is_array())
            for (const Json& x : *t)
                if (x.is_string())
                    if (const QString n = json::qs(x).trimmed(); !n.isEmpty()) ferramentas << n;
        const Json* midia = json::campo(*zu, "tools_media");
        QList<AcaoDaIa> acoes = transport::acoesVisuaisDoServidor(midia ? *midia : Json());
        if ((decorrido && *decorrido >= 1) || !ferramentas.isEmpty() || !acoes.isEmpty()) {
            if (decorrido && *decorrido < 1) decorrido.reset();
            eventos << LlmEvent::metadadosRemotos(std::move(acoes), decorrido, std::move(ferramentas));
        }
    }
    const Json* arquivos = json::campo(chunk, "lumora_arquivos");
    if (const Json* img = json::campo(chunk, "lumora_imagem"); img && img->is_object()) {
        auto endereco = [&](const char* chave) {
            const Json* v = json::campo(*img, chave);
            return QUrl(v ? json::formaDeTexto(*v) : QString(), QUrl::StrictMode);
        };
        const QUrl url = endereco("url"), abrir = endereco("abrir");
        bool modelo3d = false;
        if (arquivos && arquivos->is_array())
            for (const Json& a : *arquivos)
                if (const Json* n = json::campo(a, "nome")) {
                    const QString nome = json::formaDeTexto(*n).toLower();
                    if (nome == u"glb" || nome == u"gltf" || nome == u"stl" || nome == u"obj")
                        modelo3d = true;
                }
        const Json* sensivel = json::campo(*img, "sensivel");
        if (url.isValid() && url.scheme() == u"https" && !(modelo3d && url == abrir))
            eventos << LlmEvent::imagemDoServidor(
                url, modelo3d,
                abrir.isValid() && abrir.scheme() == u"https" ? std::optional<QUrl>(abrir) : std::nullopt,
                sensivel && sensivel->is_boolean() && sensivel->get<bool>());
    }
    if (arquivos && arquivos->is_array() && !arquivos->empty()) {
        QList<ArquivoDoServidor> lista;
        for (const Json& a : *arquivos)
            if (auto arq = ArquivoDoServidor::deJson(a)) lista << *arq;
        if (!lista.isEmpty()) eventos << LlmEvent::arquivosDoServidorProntos(std::move(lista));
    }
    if (const Json* video = json::campo(chunk, "lumora_video"); video && video->is_object()) {
        const Json* id = json::campo(*video, "id");
        if (id && !json::formaDeTexto(*id).isEmpty()) eventos << LlmEvent::videoDoServidorIniciado(*video);
    }
    if (const Json* web = json::campo(chunk, "lumora_web"); web && web->is_array() && !web->empty()) {
        QList<WebSource> fontes;
        for (const Json& f : *web)
            if (f.is_object()) fontes << WebSource::fromJson(f);
        eventos << LlmEvent::sources(std::move(fontes));
    }
}

namespace {

// What a missing or malformed object reads as, without a new object per event.
const Json& objetoVazio() {
    static const Json vazio = Json::object();
    return vazio;
}

} // namespace

QList<LlmEvent> OpenAiCompat::LeitorDoFluxo::linha(const QString& bruta) {
    QList<LlmEvent> eventos;
    if (_terminou) return eventos;
    QString linha = bruta;
    while (linha.endsWith(u'\r') || linha.endsWith(u'\n'))
        linha.chop(1);
    if (linha.isEmpty()) {
        // The blank line ends the event.
        const QString dados = _dados.size() == 1 ? _dados.first() : _dados.join(u'\n');
        _dados.clear();
        _tamanhoDosDados = 0;
        evento(dados, eventos);
        return eventos;
    }
    if (!linha.startsWith(u"data:")) return eventos; // comments, "event:", "id:", "retry:"
    QString parte = linha.mid(5);
    if (parte.startsWith(u' ')) parte.remove(0, 1);
    if (_dados.isEmpty() && parte.trimmed() == u"[DONE]") {
        _terminou = true;
        return eventos;
    }
    // A server that leaves the blank line out sends one value per line: only a short event is
    // tried as a whole value at each new line, so a long event of many lines is joined once,
    // at its blank line, not once per line.
    if (!_dados.isEmpty() && _dados.size() <= kLinhasTentadas && _tamanhoDosDados <= kTamanhoTentado) {
        const QString juntos = _dados.join(u'\n');
        if (juntos.trimmed() == u"[DONE]" || json::tentarLer(juntos)) {
            _dados.clear();
            _tamanhoDosDados = 0;
            evento(juntos, eventos);
            if (_terminou) return eventos;
        }
    }
    _tamanhoDosDados += parte.size() + 1;
    if (_tamanhoDosDados > transport::kMaiorLinhaDeEventos)
        throw LlmException(
            QStringLiteral(TEXTO_TRADUZIVEL("O provedor mandou uma linha de eventos grande demais (mais de 64 MB).")));
    _dados << parte;
    return eventos;
}

void OpenAiCompat::LeitorDoFluxo::evento(const QString& bruto, QList<LlmEvent>& eventos) {
    const QString dados = bruto.trimmed();
    if (dados.isEmpty()) return;
    if (dados == u"[DONE]") {
        _terminou = true;
        return;
    }
    const auto lido = json::tentarLer(dados);
    if (!lido || !lido->is_object()) return;
    const Json& chunk = *lido;
    if (json::campo(chunk, "error"))
        throw LlmException(LlmTransport::humanError(200, json::texto(chunk), _daCasa));
    if (_daCasa) extensoesDaCasa(chunk, eventos);
    if (const Json* u = json::campo(chunk, "usage"); u && u->is_object()) _usage = *u;

    const Json* escolhas = json::campo(chunk, "choices");
    if (!escolhas || !escolhas->is_array()) return;
    for (const Json& escolha : *escolhas) {
        if (!escolha.is_object()) continue;
        const qint64 indice = inteiro(json::campo(escolha, "index")).value_or(0);
        const Json* deltaJ = json::campo(escolha, "delta");
        const Json& delta = deltaJ && deltaJ->is_object() ? *deltaJ : objetoVazio();

        if (_daCasa) {
            const Json* g = json::campo(delta, "generation");
            if (!g) g = json::campo(chunk, "generation");
            if (g)
                if (auto normal = geracao_midia::normalizarGeracaoMidia(*g))
                    eventos << LlmEvent::geracao(*normal);
        }
        const Json* rac = json::campo(delta, "reasoning_content");
        if (!rac) rac = json::campo(delta, "reasoning");
        if (rac && rac->is_string() && !rac->get_ref<const std::string&>().empty())
            eventos << LlmEvent::reasoning(json::qs(*rac));

        if (const Json* chamadas = json::campo(delta, "tool_calls"); chamadas && chamadas->is_array()) {
            for (size_t posicao = 0; posicao < chamadas->size(); ++posicao) {
                const Json& tc = chamadas->at(posicao);
                if (!tc.is_object()) continue;
                const int i = slotDaChamada(tc, int(posicao));
                const Json* fn = json::campo(tc, "function");
                const Json& funcao = fn && fn->is_object() ? *fn : objetoVazio();
                std::optional<QString> argumentos = textoSeHouver(funcao, "arguments");
                // Some servers send the arguments already decoded.
                if (const Json* a = json::campo(funcao, "arguments"); a && a->is_object())
                    argumentos = json::texto(*a);
                _montador.pedaco(i, textoSeHouver(tc, "id"), textoSeHouver(funcao, "name"), argumentos);
                if (auto p = _montador.progresso(i); p && p->linhas >= 1) {
                    qint64& informadas = _linhasInformadas[i];
                    if (p->linhas - informadas >= 20) {
                        informadas = p->linhas;
                        eventos << LlmEvent::escrevendo(p->arquivo, p->ferramenta, p->linhas);
                    }
                }
            }
        }
        if (indice == 0)
            if (auto f = textoSeHouver(escolha, "finish_reason"); f && !f->isEmpty()) _finishReason = *f;
        if (indice != 0) continue;
        if (const Json* c = json::campo(delta, "content")) {
            if (c->is_string() && !c->get_ref<const std::string&>().empty()) {
                eventos << LlmEvent::delta(json::qs(*c));
            } else if (c->is_array()) {
                for (const Json& parte : *c)
                    if (parte.is_object() && textoSeHouver(parte, "type") == QStringLiteral("text"))
                        if (auto t = textoSeHouver(parte, "text")) eventos << LlmEvent::delta(*t);
            }
        }
    }
}

int OpenAiCompat::LeitorDoFluxo::slotDaChamada(const Json& chamada, int posicao) {
    if (const auto indice = inteiro(json::campo(chamada, "index"))) return int(*indice);
    // Without "index": the call's place in this list, unless it names another call than the
    // one already assembled there (servers that send each whole call in a chunk of its own).
    auto [it, nova] = _slotDaPosicao.try_emplace(posicao, posicao);
    const std::optional<QString> id = textoSeHouver(chamada, "id");
    if (id && !id->isEmpty()) {
        const auto dono = _idDoSlot.find(it->second);
        if (dono != _idDoSlot.end() && dono->second != *id) {
            int livre = posicao;
            for (const auto& [slot, _] : _idDoSlot)
                livre = std::max(livre, slot + 1);
            it->second = livre;
        }
        _idDoSlot.try_emplace(it->second, *id);
    }
    Q_UNUSED(nova)
    return it->second;
}

QList<LlmEvent> OpenAiCompat::LeitorDoFluxo::fechar() {
    QList<LlmEvent> eventos;
    if (!_terminou && !_dados.isEmpty()) {
        const QString dados = _dados.join(u'\n');
        _dados.clear();
        evento(dados, eventos);
    }
    if (auto chamadas = _montador.fechar(); !chamadas.isEmpty())
        eventos << LlmEvent::ferramentas(std::move(chamadas));
    eventos << LlmEvent::done(_usage, _finishReason == u"length");
    return eventos;
}

QList<LlmEvent> OpenAiCompat::wholeJsonParaTeste(const QByteArray& corpo) {
    try {
        const Json j = json::ler(corpo);
        if (!j.is_object()) throw std::runtime_error("not an object");
        QList<LlmEvent> eventos;
        const Json* escolhas = json::campo(j, "choices");
        if (escolhas && !escolhas->is_array()) throw std::runtime_error("choices");
        if (escolhas && !escolhas->empty()) {
            const Json& primeira = escolhas->at(0);
            const Json* msg = json::campo(primeira, "message");
            if (msg && msg->is_object()) {
                if (auto c = textoSeHouver(*msg, "content"); c && !c->isEmpty())
                    eventos << LlmEvent::delta(*c);
                if (const Json* tcs = json::campo(*msg, "tool_calls");
                    tcs && tcs->is_array() && !tcs->empty()) {
                    MontadorDeChamadas montador;
                    for (size_t i = 0; i < tcs->size(); ++i) {
                        const Json& tc = tcs->at(i);
                        if (!tc.is_object()) continue;
                        const Json* fn = json::campo(tc, "function");
                        const Json funcao = fn && fn->is_object() ? *fn : Json::object();
                        std::optional<QString> argumentos = textoSeHouver(funcao, "arguments");
                        // Some servers send the arguments already decoded.
                        if (const Json* a = json::campo(funcao, "arguments"); a && a->is_object())
                            argumentos = json::texto(*a);
                        montador.pedaco(int(i), textoSeHouver(tc, "id"), textoSeHouver(funcao, "name"),
                                        argumentos);
                    }
                    if (auto chamadas = montador.fechar(); !chamadas.isEmpty())
                        eventos << LlmEvent::ferramentas(std::move(chamadas));
                }
            }
        }
        const Json* usage = json::campo(j, "usage");
        eventos << LlmEvent::done(usage && usage->is_object() ? std::optional<Json>(*usage) : std::nullopt);
        return eventos;
    } catch (const std::exception&) {
        throw LlmException(QString::fromUtf8(kTextoNaoReconhecida));
    }
}

// ---------------------------------------------------------------------------
// Requests

namespace {

QCoro::AsyncGenerator<LlmEvent> fluxoDoChat(OpenAiCompat::Cabecalhos cabecalhos, QString apiKey,
                                            QList<OutMessage> historico, QString modelo, ChatOptions opcoes,
                                            ProviderProfile perfil, QList<FerramentaSpec> ferramentas,
                                            std::optional<QString> system,
                                            std::optional<double> temperature) {
    const bool casa = OpenAiCompat::ehServidorDaCasa(perfil);
    Json corpo = OpenAiCompat::_corpo(historico, modelo, opcoes, perfil, ferramentas, system, temperature);
    atividade::marcar(QStringLiteral("pedido"));
    // A large body is encoded on a worker.
    const QString texto = co_await json_fora::jsonEncodeFora(std::move(corpo));
    const QByteArray bytes = texto.toUtf8();

    transport::PedidoHttp pedido =
        transport::pedidoHttpDeChat(QUrl(baseSemBarra(perfil.baseUrl) + u"/chat/completions"), opcoes);
    for (const auto& [nome, valor] : cabecalhos)
        pedido.definirCabecalho(nome, valor);
    pedido.corpo = bytes;
    auto resposta = co_await transport::enviarFluxoOrThrow(std::move(pedido));
    if (resposta->status() >= 400) {
        const QByteArray erro = co_await resposta->corpo();
        throw LlmException::http(resposta->status(), QString::fromUtf8(erro), casa);
    }
    if (!QString::fromUtf8(resposta->cabecalho("content-type")).toLower().contains(u"event-stream")) {
        for (LlmEvent& e : OpenAiCompat::wholeJsonParaTeste(co_await resposta->corpo()))
            co_yield std::move(e);
        co_return;
    }
    OpenAiCompat::LeitorDoFluxo leitor(casa);
    QCORO_FOREACH(const QStringList& linhas, transport::sseLinhasPorLeitura(resposta->pedacos())) {
        std::exception_ptr falha;
        for (LlmEvent& e : transport::eventosDaLeitura(leitor, linhas, falha))
            co_yield std::move(e);
        if (falha) std::rethrow_exception(falha);
        if (leitor.terminou()) break;
    }
    for (LlmEvent& e : leitor.fechar())
        co_yield std::move(e);
}

} // namespace

QCoro::AsyncGenerator<LlmEvent> OpenAiCompat::chat(QString apiKey, QList<OutMessage> historico,
                                                   QString modelo, ChatOptions opcoes, ProviderProfile perfil,
                                                   QList<FerramentaSpec> ferramentas,
                                                   std::optional<QString> system,
                                                   std::optional<double> temperature) {
    // Headers are made here, so the stream needs nothing of this object later.
    Cabecalhos cabecalhos = _headersDoChat(apiKey, perfil, opcoes);
    return fluxoDoChat(std::move(cabecalhos), std::move(apiKey), std::move(historico), std::move(modelo),
                       std::move(opcoes), std::move(perfil), std::move(ferramentas), std::move(system),
                       temperature);
}

QCoro::Task<QStringList> OpenAiCompat::models(QString apiKey, ProviderProfile& perfil) {
    const Cabecalhos cabecalhos = headersParaTeste(apiKey, perfil, false);
    const bool casa = ehServidorDaCasa(perfil);
    auto cliente = transport::newClient();
    transport::PedidoHttp pedido(QUrl(baseSemBarra(perfil.baseUrl) + u"/models"));
    for (const auto& [nome, valor] : cabecalhos)
        pedido.definirCabecalho(nome, valor);
    auto resposta = co_await transport::sendOrThrow(*cliente, std::move(pedido));
    const QByteArray corpo = co_await resposta->corpo();
    if (resposta->status() >= 400)
        throw LlmException::http(resposta->status(), QString::fromUtf8(corpo), casa);

    const auto lido = json::tentarLer(corpo);
    if (!lido || !(lido->is_object() || lido->is_array()))
        throw LlmException(QString::fromUtf8(kTextoNaoReconhecida));
    Json lista = Json::array();
    if (lido->is_array()) {
        lista = *lido;
    } else if (const Json* d = json::campo(*lido, "data")) {
        if (!d->is_array()) throw LlmException(QString::fromUtf8(kTextoNaoReconhecida));
        lista = *d;
    }

    static const char* const chaves[] = {"status",         "status_hint", "available",    "routes_to",
                                         "forca_zu",       "desliga_web", "modo",         "descricao",
                                         "tools",          "rotulo",      "nome_publico", "context_window",
                                         "context_length", "limits",      "meta",         "capacidades"};
    Json infos = Json::object();
    QStringList ids;
    for (const Json& item : lista) {
        QString id;
        if (item.is_object()) {
            const Json* v = json::campo(item, "id");
            if (!v) v = json::campo(item, "name");
            id = v ? json::formaDeTexto(*v) : QString();
            if (id.isEmpty()) continue;
            Json info = Json::object();
            if (const Json* r = json::campo(item, "reasoning"); r && r->is_object()) {
                info.update(*r);
                const Json* niveis = json::campo(*r, "levels");
                info["levels"] = niveis ? *niveis : Json(nullptr);
            }
            for (const char* chave : chaves)
                if (const Json* v2 = json::campo(item, chave)) info[chave] = *v2;
            if (!info.empty()) infos[json::utf8(id)] = std::move(info);
        } else {
            id = json::formaDeTexto(item);
        }
        if (!id.isEmpty()) ids << id;
    }
    perfil.modelInfo = std::move(infos);
    std::sort(ids.begin(), ids.end());
    co_return ids;
}

bool OpenAiCompat::suportaFerramentas(const ProviderProfile& perfil, const QString& modelo) const {
    const Json* info = json::campo(perfil.modelInfo, json::utf8(modelo).c_str());
    if (!info || !info->is_object()) return true;
    auto falso = [](const Json& o, const char* chave) {
        auto it = o.find(chave);
        return it != o.end() && it->is_boolean() && !it->get<bool>();
    };
    if (falso(*info, "tools") || falso(*info, "ferramentas")) return false;
    for (const char* grupo : {"capacidades", "capabilities"}) {
        const Json* c = json::campo(*info, grupo);
        if (c && c->is_object() &&
            (falso(*c, "tools") || falso(*c, "ferramentas") || falso(*c, "tool_calling")))
            return false;
    }
    return true;
}
