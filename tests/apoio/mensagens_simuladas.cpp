#include "apoio/mensagens_simuladas.h"

#include "core/base/cifra.h"
#include "core/fila_prompts/chaves.h"

#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace apoio {

QString MensagensSimuladas::selar(const QByteArray& publicaDoAparelho, const QString& aparelho,
                                  const QByteArray& claro) {
    const QByteArray efemera = cifra::aleatorios(32);
    const QByteArray publica = ChavesDaFila::publicaX25519(efemera);
    const QByteArray compartilhado = ChavesDaFila::x25519(efemera, publicaDoAparelho);
    const QByteArray chave = ChavesDaFila::hkdfSha256(compartilhado, "quabix-tolverund/v2",
                                                      "lumora-mensagens-evento/v1|" + aparelho.toUtf8(), 32);
    const QByteArray nonce = cifra::aleatorios(12);
    return ChavesDaFila::b64(publica + nonce + cifra::selarAesGcm(chave, nonce, aparelho.toUtf8(), claro));
}

void MensagensSimuladas::enfileirar(qint64 id, const Json& evento) {
    fila.append(Json{{"id", id}, {"_evento", evento}});
}

void MensagensSimuladas::enfileirarCru(const Json& item) {
    fila.append(Json{{"_cru", item}});
}

void MensagensSimuladas::enfileirarForjado(qint64 id, const Json& evento) {
    fila.append(Json{{"id", id}, {"_evento", evento}, {"_forjado", true}});
}

void MensagensSimuladas::falhar(const QByteArray& metodo, const QString& caminho, QList<int> statuses,
                                const QByteArray& corpo) {
    auto& lista = _falhas[QString::fromLatin1(metodo) + u' ' + prefixo() + caminho];
    for (int s : statuses)
        lista.append({s, corpo});
}

QList<PedidoGravado> MensagensSimuladas::pedidos(const QByteArray& metodo, const QString& caminho) const {
    QList<PedidoGravado> r;
    for (const PedidoGravado& p : servidor.pedidosEm(prefixo() + caminho))
        if (p.metodo == metodo) r << p;
    return r;
}

void MensagensSimuladas::rotear(const QByteArray& metodo, const QString& caminho,
                                std::function<Roteiro(const PedidoGravado&)> gerar) {
    servidor.roteirizar(metodo, prefixo() + caminho,
                        [this, gerar = std::move(gerar)](const PedidoGravado& p) {
                            auto& lista = _falhas[QString::fromLatin1(p.metodo) + u' ' + p.caminho];
                            if (!lista.isEmpty()) {
                                const auto [status, corpo] = lista.takeFirst();
                                return Roteiro::json(status, corpo);
                            }
                            return gerar(p);
                        });
}

Roteiro MensagensSimuladas::_lote(const PedidoGravado& p) {
    const QUrlQuery q(p.consulta);
    const QString aparelho = q.queryItemValue(u"aparelho"_s);
    Json eventos = Json::array();
    const QByteArray publica = ChavesDaFila::deB64(aparelhos.value(aparelho));
    for (const Json& item : std::as_const(fila)) {
        if (item.contains("_cru")) {
            eventos.push_back(item["_cru"]);
            continue;
        }
        const QByteArray claro = json::bytes(item["_evento"]);
        const QByteArray chave =
            item.contains("_forjado") ? ChavesDaFila::publicaX25519(cifra::aleatorios(32)) : publica;
        eventos.push_back(Json{{"id", item["id"]}, {"envelope", json::js(selar(chave, aparelho, claro))}});
    }
    Json lote = {{"versao", versao}, {"presenca", presenca}, {"eventos", eventos}};
    Roteiro r = Roteiro::json(200, json::bytes(lote));
    if (fila.isEmpty()) r.segurarCabecaMs = esperaDaFilaMs;
    return r;
}

MensagensSimuladas::MensagensSimuladas() {
    rotear("GET", u"/"_s, [this](const PedidoGravado& p) {
        const QString aparelho = QUrlQuery(p.consulta).queryItemValue(u"aparelho"_s);
        Json r = {{"contas", contas}};
        if (pedirRegistro && !aparelhos.contains(aparelho)) r["bridge_chatwoot_registro_necessario"] = true;
        return Roteiro::json(200, json::bytes(r));
    });
    rotear("POST", u"/aparelho"_s, [this](const PedidoGravado& p) {
        const Json corpo = json::ler(p.corpo);
        if (corpo.contains("aparelho") && corpo.contains("chave_publica"))
            aparelhos.insert(json::qs(corpo.at("aparelho")), json::qs(corpo.at("chave_publica")));
        return Roteiro::json(200, "{}");
    });
    rotear("GET", u"/fila"_s, [this](const PedidoGravado& p) { return _lote(p); });
    rotear("POST", u"/fila/confirmar"_s, [this](const PedidoGravado& p) {
        const Json corpo = json::ler(p.corpo);
        for (const Json& id : corpo.value("ids", Json::array())) {
            confirmados << id.get<qint64>();
            fila.removeIf([&](const Json& item) { return item.contains("id") && item["id"] == id; });
        }
        return Roteiro::json(200, "{}");
    });
    rotear("*", u"/conta/*"_s, [this](const PedidoGravado& p) {
        // "/conta/<account>/<rest>": the account is one decoded segment.
        const QString resto = p.caminho.mid(prefixo().size() + 7);
        const QString conta = resto.section(u'/', 0, 0);
        const QString acao = resto.section(u'/', 1);
        if (acao == u"atribuicoes")
            return Roteiro::json(200, json::bytes(atribuicoes.value(conta, Json::object())));
        if (acao == u"janelas") return Roteiro::json(200, json::bytes(janelas.value(conta, Json::object())));
        if (acao == u"site-conversas")
            return Roteiro::json(200,
                                 json::bytes(Json{{"eventos", eventosDoSite.value(conta, Json::array())}}));
        const QString conversa = acao.section(u'/', 1, 1);
        if (acao.endsWith(u"/texto") && json::ler(p.corpo).contains("operacao_id")) {
            const Json corpo = json::ler(p.corpo);
            const QString op = json::qs(corpo.at("operacao_id"));
            operacoes.insert(op, relatorio(estadoDaOperacao, op, conta, conversa));
            return Roteiro::json(200, json::bytes(operacoes.value(op)));
        }
        if (acao.contains(u"/operacao/")) {
            const QString op = acao.section(u'/', -1);
            if (!operacoes.contains(op))
                return Roteiro::json(404, R"({"error":{"message":"operação desconhecida"}})");
            return Roteiro::json(200, json::bytes(operacoes.value(op)));
        }
        if (acao.endsWith(u"/anexo") || acao.endsWith(u"/modelo")) {
            const Json corpo = json::ler(p.corpo);
            const bool anexo = acao.endsWith(u"/anexo");
            const QString mime = json::qs(corpo.value("tipo", Json("")));
            Json m = {{"id", json::js(u"wamid.enviada"_s + QString::number(++enviados))},
                      {"conta", json::js(conta)},
                      {"conversa", json::js(conversa)},
                      {"ts", 1'700'000'000},
                      {"minha", true},
                      {"origem", "app"}};
            if (anexo) {
                const QByteArray bytes =
                    QByteArray::fromBase64(QByteArray::fromStdString(corpo.value("dados", "")));
                anexosRecebidos << bytes;
                m["tipo"] = mime.startsWith(u"image/")   ? "image"
                            : mime.startsWith(u"audio/") ? "audio"
                                                         : "document";
                m["texto"] = corpo.value("legenda", Json(""));
                m["midia"] = Json{{"id", json::js(u"midia-"_s + QString::number(enviados))},
                                  {"mime", json::js(mime)},
                                  {"nome", corpo.value("nome", Json(""))},
                                  {"tamanho", bytes.size()},
                                  {"voz", corpo.value("voz", Json(false))}};
            } else {
                m["texto"] = corpo.value("previa", Json(""));
            }
            return Roteiro::json(200, json::bytes(Json{{"mensagem", m}}));
        }
        if (acao.endsWith(u"/reacao")) return Roteiro::json(200, json::bytes(Json{{"ok", reacaoOk}}));
        if (acao == u"modelos" && p.metodo == "GET")
            return Roteiro::json(200, json::bytes(modelos.value(conta, Json::object())));
        if (acao == u"modelos" && p.metodo == "POST")
            return Roteiro::json(200, R"({"id":"modelo-1","estado":"PENDING"})");
        if (acao.startsWith(u"modelos/") && p.metodo == "DELETE") return Roteiro::json(200, R"({"ok":true})");
        if (acao == u"midia") {
            const QString id = QUrlQuery(p.consulta).queryItemValue(u"id"_s, QUrl::FullyDecoded);
            if (!midias.contains(id))
                return Roteiro::json(404, R"({"error":{"message":"mídia desconhecida"}})");
            Roteiro r;
            r.tipo = "application/octet-stream";
            r.corpo = midias.value(id);
            return r;
        }
        if (acao.endsWith(u"/texto")) {
            const Json corpo = json::ler(p.corpo);
            Json m = {{"id", json::js(u"wamid.enviada"_s + QString::number(++enviados))},
                      {"conta", json::js(conta)},
                      {"conversa", json::js(conversa)},
                      {"ts", 1'700'000'000},
                      {"minha", true},
                      {"origem", "app"},
                      {"pela_ia", true},
                      {"texto", corpo.value("texto", Json(""))}};
            return Roteiro::json(200, json::bytes(Json{{"mensagem", m}}));
        }
        return Roteiro::json(200, "{}");
    });
    rotear("GET", u"/atendente"_s, [this](const PedidoGravado&) {
        if (!atendente) return Roteiro::json(404, R"({"error":{"message":"sem atendente"}})");
        return Roteiro::json(200, json::bytes(*atendente));
    });
    rotear("*", u"/atendente/conta/*"_s, [this](const PedidoGravado& p) {
        if (p.caminho.endsWith(u"/modo"))
            return Roteiro::json(
                200,
                json::bytes(avisoDoModo.isEmpty() ? Json::object() : Json{{"aviso", json::js(avisoDoModo)}}));
        if (p.caminho.endsWith(u"/etiquetas")) {
            // The server keeps the labels trimmed.
            Json guardadas = Json::array();
            for (const Json& e : json::ler(p.corpo).value("etiquetas", Json::array()))
                if (e.is_string()) guardadas.push_back(json::js(json::qs(e).trimmed()));
            return Roteiro::json(200, json::bytes(Json{{"etiquetas", guardadas}}));
        }
        return Roteiro::json(200, R"({"ok":true})");
    });
}

Json MensagensSimuladas::relatorio(const QString& estado, const QString& operacao, const QString& conta,
                                   const QString& conversa) {
    Json op = {{"id", json::js(operacao)}, {"estado", json::js(estado)}};
    Json r = {{"ok", true}};
    if (estado == u"confirmada") {
        op["mensagem_id"] = json::js(u"cw.2."_s + conta.section(u'.', -1) + u'.' + conversa + u'.' +
                                     QString::number(++confirmadasNaPonte));
        r["mensagem"] = Json{{"id", json::js(u"cw-op:"_s + operacao)},
                             {"conta", json::js(conta)},
                             {"conversa", json::js(conversa)},
                             {"minha", true},
                             {"status", "sent"}};
    }
    r["operacao"] = op;
    return r;
}

} // namespace apoio
