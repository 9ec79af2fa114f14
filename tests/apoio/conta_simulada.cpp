#include "apoio/conta_simulada.h"

#include <QCryptographicHash>
#include <QUrlQuery>
#include <algorithm>

namespace apoio {

namespace {

Roteiro comJson(int status, const Json& corpo) {
    return Roteiro::json(status, json::bytes(corpo));
}

qint64 inteiro(const Json& o, const char* chave) {
    return o.contains(chave) && o[chave].is_number() ? o[chave].get<qint64>() : 0;
}

// Reads a body through the unordered form and rebuilds it in order: the ordered object's
// parser searches every key linearly, which for a workspace of 10,000 marks would make the
// stand-in, not the app, the slow side of a benchmark.
Json lerDepressa(const QByteArray& corpo) {
    const std::function<Json(const nlohmann::json&)> ordenar = [&](const nlohmann::json& v) -> Json {
        if (v.is_object()) {
            Json o = Json::object();
            auto& entradas = static_cast<Json::object_t::Container&>(o.get_ref<Json::object_t&>());
            for (const auto& [k, x] : v.items())
                entradas.emplace_back(k, ordenar(x));
            return o;
        }
        if (v.is_array()) {
            Json a = Json::array();
            for (const auto& x : v)
                a.push_back(ordenar(x));
            return a;
        }
        return Json(v);
    };
    return ordenar(nlohmann::json::parse(corpo.cbegin(), corpo.cend()));
}

} // namespace

ContaSimulada::ContaSimulada() {
    // Uploads of up to 20 MiB travel in Base64 inside JSON.
    servidor_http::LimitesDoServidorHttp limites;
    limites.corpoMaximo = 64 * 1024 * 1024;
    servidor.servidor().definirLimites(limites);
    rotear("GET", prefixo() + u"/conversations", [this](const PedidoGravado& p) { return resumoDaLista(p); });
    rotear("GET", prefixo() + u"/link", [this](const PedidoGravado& p) {
        const QString clientId =
            QUrlQuery(p.consulta).queryItemValue(QStringLiteral("client_id"), QUrl::FullyDecoded);
        if (!vinculos.contains(clientId)) return comJson(404, {{"error", {{"message", "sem vínculo"}}}});
        return comJson(200, {{"conversation_id", json::utf8(vinculos.value(clientId))}});
    });
    rotear("GET", prefixo() + u"/espaco", [this](const PedidoGravado&) { return comJson(200, espaco); });
    rotear("GET", prefixo() + u"/memories", [this](const PedidoGravado&) {
        Json dados = Json::array();
        for (const Json& m : std::as_const(memorias))
            dados.push_back(m);
        Json r{{"data", dados}};
        if (memoriasParciais) {
            r["has_more"] = true;
            r["next_cursor"] = "2";
        }
        return comJson(200, r);
    });
    rotear("POST", prefixo() + u"/memories", [this](const PedidoGravado& p) {
        const Json corpo = json::ler(p.corpo);
        Json m{{"id", "m" + std::to_string(++_proximaMemoria)},
               {"texto", corpo.value("texto", "")},
               {"ativa", corpo.value("ativa", true)},
               {"automatica", corpo.value("automatica", false)},
               {"origem", corpo.value("origem", "")},
               {"revisao", 1},
               {"created_at", agoraSeg},
               {"updated_at", agoraSeg}};
        memorias.append(m);
        return comJson(201, m);
    });
    rotear("PATCH", prefixo() + u"/memories/*", [this](const PedidoGravado& p) {
        const std::string id = p.caminho.mid((prefixo() + u"/memories/").size()).toStdString();
        for (Json& m : memorias) {
            if (m.value("id", "") != id) continue;
            const QByteArray seSe = p.cabecalho("If-Match");
            if (!seSe.isEmpty() && seSe.toLongLong() != inteiro(m, "revisao"))
                return comJson(409, {{"error", {{"type", "conflict"}, {"message", "Conflito de revisão"}}}});
            const Json corpo = json::ler(p.corpo);
            for (const char* chave : {"texto", "ativa", "automatica", "origem"})
                if (corpo.contains(chave)) m[chave] = corpo[chave];
            m["revisao"] = inteiro(m, "revisao") + 1;
            m["updated_at"] = agoraSeg;
            return comJson(200, m);
        }
        return comJson(404, {{"error", {{"message", "não existe"}}}});
    });
    rotear("DELETE", prefixo() + u"/memories/*", [this](const PedidoGravado& p) {
        const std::string id = p.caminho.mid((prefixo() + u"/memories/").size()).toStdString();
        for (qsizetype i = 0; i < memorias.size(); ++i)
            if (memorias[i].value("id", "") == id) {
                memorias.removeAt(i);
                return comJson(200, {{"ok", true}});
            }
        return comJson(404, {{"error", {{"message", "não existe"}}}});
    });
    servidor.roteirizar("GET", QStringLiteral("/ssh-nuvem/sessoes"),
                        [this](const PedidoGravado&) { return comJson(200, sessoesDaNuvem); });
    servidor.roteirizar("GET", QStringLiteral("/ssh-nuvem/chave"), [this](const PedidoGravado& p) {
        const QString id = QUrlQuery(p.consulta).queryItemValue(u"conexao_id"_qs, QUrl::FullyDecoded);
        if (!chavesDaNuvem.contains(id)) return comJson(404, {{"error", {{"message", "não existe"}}}});
        return comJson(200, chavesDaNuvem.value(id));
    });
    // The cloud takes a connection: its session is listed open and its key kept (a passphrase
    // sent along is kept too, as the server would); letting it go removes both.
    servidor.roteirizar("POST", QStringLiteral("/ssh-nuvem/ligar"), [this](const PedidoGravado& p) {
        const Json corpo = json::ler(p.corpo);
        const std::string id = corpo.value("conexao_id", std::string());
        if (id.empty() || !corpo.contains("chave_pem")) return comJson(400, {{"error", {{"message", "sem chave"}}}});
        Json sessao{{"conexao_id", id}, {"host", corpo.value("host", std::string())},
                    {"usuario", corpo.value("usuario", std::string())}, {"porta", corpo.value("porta", 22)},
                    {"estado", "ligada"}};
        Json lista = Json::array();
        for (const Json& s : sessoesDaNuvem.value("data", Json::array()))
            if (s.value("conexao_id", std::string()) != id) lista.push_back(s);
        lista.push_back(sessao);
        sessoesDaNuvem["data"] = lista;
        Json chave = sessao;
        chave["chave_pem"] = corpo["chave_pem"];
        if (corpo.contains("senha_chave")) chave["senha_chave"] = corpo["senha_chave"];
        chavesDaNuvem.insert(QString::fromStdString(id), chave);
        return comJson(200, {{"ok", true}});
    });
    servidor.roteirizar("POST", QStringLiteral("/ssh-nuvem/desligar"), [this](const PedidoGravado& p) {
        const std::string id = json::ler(p.corpo).value("conexao_id", std::string());
        Json lista = Json::array();
        bool tinha = false;
        for (const Json& s : sessoesDaNuvem.value("data", Json::array())) {
            if (s.value("conexao_id", std::string()) == id)
                tinha = true;
            else
                lista.push_back(s);
        }
        if (!tinha) return comJson(404, {{"error", {{"message", "não existe"}}}});
        sessoesDaNuvem["data"] = lista;
        chavesDaNuvem.remove(QString::fromStdString(id));
        return comJson(200, {{"ok", true}});
    });
    rotear("PUT", prefixo() + u"/espaco", [this](const PedidoGravado& p) {
        const qint64 revisao = inteiro(espaco, "revisao");
        espaco = lerDepressa(p.corpo);
        espaco["revisao"] = revisao + 1;
        ++salvamentosDoEspaco;
        return comJson(200, espaco);
    });
    rotear("POST", prefixo() + u"/plano/conversa", [this](const PedidoGravado& p) {
        const Json corpo = json::ler(p.corpo);
        conversasDePlano.append(corpo);
        QString id = corpo.contains("remote_id") ? json::formaDeTexto(corpo["remote_id"]) : QString();
        if (id.isEmpty() || !_conversas.contains(id)) {
            id = u"plano-"_qs + QString::number(++_proximaConversaDePlano);
            por(Json{{"id", json::utf8(id)},
                     {"client_id", corpo.value("client_id", Json(""))},
                     {"title", corpo.value("title", Json(""))},
                     {"revision", 1},
                     {"updated_at", agoraSeg},
                     {"messages", corpo.value("messages", Json::array())}});
        }
        return comJson(200, {{"conversation_id", json::utf8(id)}});
    });
    // Plans and metadata under a conversation (its own routes answer the other paths).
    rotear("*", prefixo() + u"/conversations/*",
           [this](const PedidoGravado& p) { return _rotaDaConversa(p); });
}

namespace {
QString hashDoTexto(const QString& texto) {
    return QString::fromLatin1(QCryptographicHash::hash(texto.toUtf8(), QCryptographicHash::Sha256).toHex());
}
} // namespace

Roteiro ContaSimulada::_rotaDaConversa(const PedidoGravado& p) {
    const QStringList partes = p.caminho.mid(prefixo().size() + int(qstrlen("/conversations/"))).split(u'/');
    const auto naoExiste = [] { return comJson(404, {{"error", {{"message", "não existe"}}}}); };
    if (partes.size() < 3 || !_conversas.contains(partes[0])) return naoExiste();
    const QString chave = partes[0] + u'|' + partes[2];
    const Json corpo = p.corpo.isEmpty() ? Json::object() : json::ler(p.corpo);
    if (partes[1] == u"metadata" && partes.size() == 3 && p.metodo == "PUT") {
        metadadosRecebidos.append(corpo);
        for (const Json& parte : corpo.value("parts", Json::array()))
            if (parte.value("type", Json("")) == "plano") {
                Json plano = json::ler(json::formaDeTexto(parte["text"]).toUtf8());
                plano["revision"] = json::utf8(hashDoTexto(json::formaDeTexto(plano["texto"])));
                if (!planos.contains(chave)) planos.insert(chave, plano);
            }
        if (!metadadosComId) return comJson(200, Json::object());
        return comJson(200, {{"message_id", json::utf8(partes[2])}});
    }
    if (partes[1] != u"plano") return naoExiste();
    const bool aprovar = partes.size() == 4 && partes[3] == u"aprovar" && p.metodo == "POST";
    if (partes.size() == 3 && p.metodo == "GET")
        return planos.contains(chave) ? comJson(200, planos.value(chave)) : naoExiste();
    if (!aprovar && !(partes.size() == 3 && p.metodo == "PUT")) return naoExiste();
    if (!planos.contains(chave)) return naoExiste();
    Json& plano = planos[chave];
    if (corpo.value("expected_revision", Json("")) != plano["revision"])
        return comJson(409, {{"error", {{"message", "revisão do plano mudou"}}}});
    if (!aprovar) {
        plano["texto"] = corpo["texto"];
        plano["revision"] = json::utf8(hashDoTexto(json::formaDeTexto(corpo["texto"])));
        return comJson(200, plano);
    }
    plano["estado"] = "aprovado";
    plano["executor"] = corpo.value("aparelho_id", Json(""));
    plano["aprovacao_id"] = json::utf8(idDeAprovacao);
    Json resposta = plano;
    for (auto it = ajusteDaAprovacao.begin(); it != ajusteDaAprovacao.end(); ++it)
        resposta[it.key()] = it.value();
    return comJson(200, resposta);
}

void ContaSimulada::rotear(const QByteArray& metodo, const QString& caminho,
                           std::function<Roteiro(const PedidoGravado&)> gerar) {
    servidor.roteirizar(metodo, caminho, [this, metodo, caminho, gerar](const PedidoGravado& p) {
        auto& fila = _falhas[QString::fromLatin1(metodo) + u' ' + caminho];
        if (!fila.isEmpty()) {
            const auto [status, corpo] = fila.takeFirst();
            return Roteiro::json(status, corpo);
        }
        return gerar(p);
    });
}

void ContaSimulada::falhar(const QByteArray& metodo, const QString& caminho, QList<int> statuses,
                           const QByteArray& corpo) {
    auto& fila = _falhas[QString::fromLatin1(metodo) + u' ' + caminho];
    for (int s : statuses)
        fila.append({s, corpo});
}

int ContaSimulada::pedidos(const QByteArray& metodo, const QString& caminho) const {
    int n = 0;
    for (const PedidoGravado& p : servidor.pedidos())
        if (p.metodo == metodo && p.caminho == caminho) ++n;
    return n;
}

Roteiro ContaSimulada::resumoDaLista(const PedidoGravado& p) {
    // Sorted by reference: a large account's conversations are copied only for the page.
    QList<const Json*> todas;
    for (const Json& c : std::as_const(_conversas))
        todas.append(&c);
    std::stable_sort(todas.begin(), todas.end(), [](const Json* a, const Json* b) {
        const qint64 x = inteiro(*a, "updated_at");
        const qint64 y = inteiro(*b, "updated_at");
        return x != y ? x > y : (*a)["id"].get<std::string>() < (*b)["id"].get<std::string>();
    });
    const QString cursor = QUrlQuery(p.consulta).queryItemValue(QStringLiteral("cursor"));
    const int inicio = cursor.toInt();
    Json dados = Json::array();
    for (int i = inicio; i < std::min<int>(inicio + tamanhoDaPagina, todas.size()); ++i) {
        Json resumo = Json::object();
        for (const auto& [chave, valor] : todas[i]->items())
            if (chave != "messages") resumo[chave] = valor;
        dados.push_back(resumo);
    }
    const bool mais = inicio + tamanhoDaPagina < todas.size();
    Json pagina{{"data", dados}, {"has_more", mais}};
    pagina["next_cursor"] = mais ? Json(std::to_string(inicio + tamanhoDaPagina)) : Json();
    Json apagadas = Json::array();
    if (cursor.isEmpty())
        for (const Json& d : std::as_const(deletadas))
            apagadas.push_back(d);
    pagina["deleted"] = apagadas;
    return comJson(200, pagina);
}

Roteiro ContaSimulada::conflitoOuNada(const PedidoGravado& p, const QString& id) {
    const QByteArray seSe = p.cabecalho("If-Match");
    const qint64 revisao = inteiro(_conversas[id], "revision");
    if (seSe.isEmpty() || seSe.toLongLong() == revisao) return Roteiro::json(0, {});
    const std::string mensagem =
        dizerRevisaoNoConflito ? "Conflito: a revisão (" + std::to_string(revisao) + ") é outra" : "Conflito";
    return comJson(409, {{"error", {{"type", "conflict"}, {"message", mensagem}}}});
}

Roteiro ContaSimulada::resposta(const QString& id) {
    return comJson(200, _conversas.value(id));
}

void ContaSimulada::por(Json conversa) {
    const QString id = json::formaDeTexto(conversa["id"]);
    if (!conversa.contains("message_count"))
        conversa["message_count"] = conversa.contains("messages") ? conversa["messages"].size() : 0;
    const bool nova = !_conversas.contains(id);
    _conversas.insert(id, std::move(conversa));
    if (!nova) return;
    const QString caminho = prefixo() + u"/conversations/" + id;
    rotear("GET", caminho, [this, id](const PedidoGravado&) {
        if (!_conversas.contains(id)) return comJson(404, {{"error", {{"message", "não existe"}}}});
        return resposta(id);
    });
    rotear("PATCH", caminho, [this, id](const PedidoGravado& p) {
        if (!_conversas.contains(id)) return comJson(404, {{"error", {{"message", "não existe"}}}});
        if (Roteiro c = conflitoOuNada(p, id); c.status) return c;
        Json& c = _conversas[id];
        const Json corpo = json::ler(p.corpo);
        for (const char* chave : {"title", "model"})
            if (corpo.contains(chave)) c[chave] = corpo[chave];
        c["revision"] = inteiro(c, "revision") + 1;
        c["updated_at"] = agoraSeg;
        return resposta(id);
    });
    rotear("DELETE", caminho, [this, id](const PedidoGravado& p) {
        if (!_conversas.contains(id)) return comJson(404, {{"error", {{"message", "não existe"}}}});
        if (Roteiro c = conflitoOuNada(p, id); c.status) return c;
        apagar(id, agoraSeg);
        return comJson(200, Json::object());
    });
    rotear("POST", caminho + u"/share", [this, id](const PedidoGravado&) {
        if (!_conversas.contains(id)) return comJson(404, {{"error", {{"message", "não existe"}}}});
        compartilhadas.insert(id);
        return comJson(200,
                       {{"url", "https://lumora.example/c/" + id.toStdString()}, {"exige_conta", false}});
    });
    rotear("DELETE", caminho + u"/share", [this, id](const PedidoGravado&) {
        compartilhadas.remove(id);
        return comJson(200, Json::object());
    });
    rotear("PUT", caminho + u"/media", [this, id](const PedidoGravado& p) {
        if (!_conversas.contains(id)) return comJson(404, {{"error", {{"message", "não existe"}}}});
        Json& c = _conversas[id];
        Json& mensagens = c["messages"];
        if (!mensagens.is_array()) mensagens = Json::array();
        qsizetype ultima = -1;
        for (qsizetype i = qsizetype(mensagens.size()) - 1; i >= 0; --i)
            if (mensagens[i].value("role", "") == "assistant") {
                ultima = i;
                break;
            }
        if (ultima < 0) {
            mensagens.push_back({{"id", "a-media"}, {"role", "assistant"}, {"content", ""}});
            ultima = qsizetype(mensagens.size()) - 1;
        }
        Json& arquivos = mensagens[ultima]["files"];
        if (!arquivos.is_array()) arquivos = Json::array();
        const Json corpo = json::ler(p.corpo);
        for (const Json& imagem : corpo["images"]) {
            const QString url = json::qs(imagem["data"]);
            const QByteArray bytes = QByteArray::fromBase64(url.mid(url.indexOf(u',') + 1).toLatin1());
            const QString arquivoId = QStringLiteral("%1").arg(++_proximoArquivo, 32, 16, QChar(u'0'));
            guardarArquivo(arquivoId, bytes);
            Json registro{{"id", json::utf8(arquivoId)},
                          {"name", "imagem-" + std::to_string(_proximoArquivo) + ".png"},
                          {"mime", "image/png"},
                          {"size", bytes.size()},
                          {"index", arquivos.size()},
                          {"type", "image"},
                          {"sensitive", imagem.value("sensitive", false)}};
            if (!tamanhoNasImagens) registro.erase("size");
            arquivos.push_back(std::move(registro));
        }
        arquivosRecebidos.append(corpo);
        c["revision"] = inteiro(c, "revision") + 1;
        return resposta(id);
    });
    rotear("PUT", caminho + u"/files", [this, id](const PedidoGravado& p) {
        if (!_conversas.contains(id)) return comJson(404, {{"error", {{"message", "não existe"}}}});
        Json& c = _conversas[id];
        const Json corpo = json::ler(p.corpo);
        arquivosRecebidos.append(corpo);
        Json subidos = Json::array();
        int indice = 0;
        for (const Json& f : corpo["files"]) {
            const QByteArray bytes =
                QByteArray::fromBase64(QByteArray::fromStdString(f["base64"].get<std::string>()));
            const QString arquivoId = QStringLiteral("%1").arg(++_proximoArquivo, 32, 16, QChar(u'0'));
            guardarArquivo(arquivoId, bytes);
            subidos.push_back({{"client_index", f["client_index"]},
                               {"id", json::utf8(arquivoId)},
                               {"index", indice++},
                               {"size", bytes.size()}});
        }
        c["revision"] = inteiro(c, "revision") + 1;
        return comJson(200, {{"uploaded", subidos}, {"conversation", {{"revision", c["revision"]}}}});
    });
}

void ContaSimulada::apagar(const QString& id, qint64 deletedAt) {
    const Json c = _conversas.take(id);
    deletadas.append(
        Json{{"id", json::utf8(id)}, {"client_id", c.value("client_id", "")}, {"deleted_at", deletedAt}});
}

void ContaSimulada::guardarArquivo(const QString& id, const QByteArray& bytes) {
    servidor.roteirizar("GET", prefixo() + u"/library/files/" + id, [bytes](const PedidoGravado&) {
        Roteiro r = Roteiro::json(200, bytes);
        r.tipo = "application/octet-stream";
        return r;
    });
}

} // namespace apoio
