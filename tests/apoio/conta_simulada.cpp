// The stand-in's core (accounts, scripted failures, the dispatch of every route) and the
// conversation family: conversations, files, the workspace, memories, plans, the cloud
// SSH sessions and the house model the account's profile lists.

#include "apoio/conta_simulada.h"

#include "apoio/conta_simulada_comum.h"

#include <QCryptographicHash>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>

namespace apoio {

using namespace conta_simulada;

namespace {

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

QString hashDoTexto(const QString& texto) {
    return QString::fromLatin1(QCryptographicHash::hash(texto.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool casa(const QString& padrao, const QString& caminho) {
    return padrao == caminho || (padrao.endsWith(u'*') && caminho.startsWith(QStringView(padrao).chopped(1)));
}

// A body that never closes its JSON, in shared chunks of 1 MiB.
Roteiro corpoGigante(int status, qint64 tamanho) {
    Roteiro r;
    r.status = status;
    const QByteArray pedaco(1024 * 1024, 'x');
    r.pedacos.append({0, QByteArray(R"({"data":")"), {}});
    for (qint64 enviado = 0; enviado < tamanho; enviado += pedaco.size())
        r.pedacos.append(
            {0, enviado + pedaco.size() <= tamanho ? pedaco : pedaco.left(tamanho - enviado), {}});
    return r;
}

} // namespace

namespace conta_simulada {

Roteiro comJson(int status, const Json& corpo) {
    return Roteiro::json(status, json::bytes(corpo));
}

Roteiro erro(int status, const char* tipo, const QString& mensagem) {
    return comJson(status, Json{{"error", {{"type", tipo}, {"message", json::js(mensagem)}}}});
}

Roteiro naoExiste() {
    return comJson(404, {{"error", {{"message", "não existe"}}}});
}

Roteiro semRoteiro() {
    return Roteiro::json(404, R"({"error":"sem roteiro"})");
}

QString texto(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    return v && !v->is_null() ? json::formaDeTexto(*v) : QString();
}

qint64 inteiro(const Json& o, const char* chave) {
    return o.is_object() && o.contains(chave) && o[chave].is_number() ? qint64(o[chave].get<double>()) : 0;
}

Json corpoDe(const PedidoGravado& p) {
    if (p.corpo.trimmed().isEmpty()) return Json::object();
    const auto lido = json::tentarLer(p.corpo);
    return lido && lido->is_object() ? *lido : Json();
}

QString consulta(const PedidoGravado& p, const QString& chave) {
    return QUrlQuery(p.consulta).queryItemValue(chave, QUrl::FullyDecoded);
}

} // namespace conta_simulada

QStringList segmentosDepois(const PedidoGravado& p, const QString& prefixo) {
    QByteArray alvo = p.alvo;
    if (const qsizetype q = alvo.indexOf('?'); q >= 0) alvo.truncate(q);
    QString resto;
    if (alvo.startsWith(prefixo.toUtf8())) {
        resto = QString::fromLatin1(alvo.mid(prefixo.toUtf8().size()));
    } else if (p.caminho.startsWith(prefixo)) {
        resto = p.caminho.mid(prefixo.size());
        QStringList partes = resto.split(u'/');
        if (!partes.isEmpty() && partes.last().isEmpty()) partes.removeLast();
        return partes;
    } else {
        return {};
    }
    QStringList partes;
    for (const QString& s : resto.split(u'/'))
        partes << QUrl::fromPercentEncoding(s.toLatin1());
    if (!partes.isEmpty() && partes.last().isEmpty()) partes.removeLast();
    return partes;
}

// ---- Accounts

ContaSimulada::ContaSimulada(quint16 porta) : servidor(porta) {
    titulares.append(Titular{QStringLiteral("conta-principal"), QStringLiteral("pessoa@lumora.test"),
                             QStringLiteral("Pessoa de Teste"), QString(), QString()});
    mensagens.dono = this;
    mensagens.idDoTitular = titulares.first().id;
    equipes.dono = this;
    // Uploads of up to 20 MiB travel in Base64 inside JSON.
    servidor_http::LimitesDoServidorHttp limites;
    limites.corpoMaximo = 64 * 1024 * 1024;
    servidor.servidor().definirLimites(limites);
    _rotasDasConversas();
    _rotasDaNuvem();
    _rotasDaCasa();
    _rotasDasMensagens();
    _rotasDasFilas();
    _rotasDasEquipes();
    _rotasDasSinapses();
    _rotasDasConexoes();
    _rotasDosEventosMcp();
    _rotasDeControle();
}

Titular& ContaSimulada::adicionarTitular(Titular t) {
    titulares.append(std::move(t));
    return titulares.last();
}

const Titular* ContaSimulada::titularPorEmail(const QString& email) const {
    for (const Titular& t : titulares)
        if (t.email.compare(email, Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

const Titular* ContaSimulada::titularPorId(const QString& id) const {
    for (const Titular& t : titulares)
        if (t.id == id) return &t;
    return nullptr;
}

DadosDaConta* ContaSimulada::dadosDe(const QString& idOuEmail) {
    const Titular* t = titularPorId(idOuEmail);
    if (!t) t = titularPorEmail(idOuEmail);
    if (!t) return nullptr;
    if (t->id == titulares.first().id) return this;
    std::shared_ptr<DadosDaConta>& d = _outras[t->id];
    if (!d) {
        d = std::make_shared<DadosDaConta>();
        d->mensagens.dono = this;
        d->mensagens.idDoTitular = t->id;
    }
    return d.get();
}

const Titular* ContaSimulada::titularDe(const PedidoGravado& p) const {
    const QByteArray autorizacao = p.cabecalho("Authorization");
    if (autorizacao.startsWith("Bearer ")) {
        const QString chave = QString::fromUtf8(autorizacao.mid(7)).trimmed();
        if (!chave.isEmpty())
            for (const Titular& t : titulares)
                if (t.chave == chave) return &t;
    }
    return exigirChave ? nullptr : &titulares.first();
}

// ---- Failures and the dispatch

void ContaSimulada::falhar(const QByteArray& metodo, const QString& caminho, QList<int> statuses,
                           const QByteArray& corpo) {
    for (int s : statuses) {
        Falha f;
        f.status = s;
        f.corpo = corpo;
        falharAssim(metodo, caminho, f);
    }
}

void ContaSimulada::falharAssim(const QByteArray& metodo, const QString& caminho, const Falha& falha) {
    if (falha.vezes > 0) _falhas.append({metodo, caminho, falha});
}

std::optional<Roteiro> ContaSimulada::_falhaPara(const PedidoGravado& p, const QString& registrado) {
    for (qsizetype i = 0; i < _falhas.size(); ++i) {
        FalhaMarcada& m = _falhas[i];
        if ((m.metodo != "*" && m.metodo != p.metodo) ||
            !(casa(m.caminho, p.caminho) || m.caminho == registrado))
            continue;
        const Falha f = m.falha;
        if (--m.falha.vezes <= 0) _falhas.removeAt(i);
        Roteiro r;
        if (f.cortar) {
            r.cortar = true;
        } else if (f.gigante > 0) {
            r = corpoGigante(f.status > 0 ? f.status : 200, f.gigante);
        } else if (f.malformado) {
            r = Roteiro::json(f.status > 0 ? f.status : 200, R"({"data": [1, 2, "sem fim)");
        } else if (f.status > 0) {
            r = Roteiro::json(f.status, f.corpo);
        } else {
            return std::nullopt; // handled by the caller with the delay below
        }
        r.segurarCabecaMs = f.atrasoMs;
        return r;
    }
    return std::nullopt;
}

void ContaSimulada::rotear(const QByteArray& metodo, const QString& caminho, Gerador gerar) {
    servidor.roteirizar(metodo, caminho, [this, caminho, gerar = std::move(gerar)](const PedidoGravado& p) {
        // A failure without a status of its own only delays the normal answer.
        qint64 atraso = 0;
        for (const FalhaMarcada& m : std::as_const(_falhas))
            if ((m.metodo == "*" || m.metodo == p.metodo) &&
                (casa(m.caminho, p.caminho) || m.caminho == caminho) && m.falha.status == 0 &&
                !m.falha.cortar && !m.falha.gigante && !m.falha.malformado) {
                atraso = m.falha.atrasoMs;
                break;
            }
        if (std::optional<Roteiro> f = _falhaPara(p, caminho)) return *f;
        Roteiro r = gerar(p);
        if (atraso > 0) {
            r.acordar.reset();
            r.segurarCabecaMs += atraso;
        }
        if (p.metodo != "GET") _mudou(p);
        return r;
    });
}

void ContaSimulada::rotearNaConta(
    const QByteArray& metodo, const QString& caminho,
    std::function<Roteiro(const PedidoGravado&, const Titular&, DadosDaConta&)> gerar) {
    rotear(metodo, caminho, [this, gerar = std::move(gerar)](const PedidoGravado& p) {
        const Titular* t = titularDe(p);
        if (!t)
            return erro(401, "nao_autorizado", QStringLiteral("Chave inválida. Entre na sua conta de novo."));
        // A copy: a route may add accounts, which moves the list.
        const Titular eu = *t;
        return gerar(p, eu, *dadosDe(eu.id));
    });
}

int ContaSimulada::pedidos(const QByteArray& metodo, const QString& caminho) const {
    int n = 0;
    for (const PedidoGravado& p : servidor.pedidos())
        if (p.metodo == metodo && p.caminho == caminho) ++n;
    return n;
}

// ---- Conversations

void DadosDaConta::por(Json conversa) {
    const QString id = json::formaDeTexto(conversa["id"]);
    if (!conversa.contains("message_count"))
        conversa["message_count"] = conversa.contains("messages") ? conversa["messages"].size() : 0;
    _conversas.insert(id, std::move(conversa));
}

void DadosDaConta::apagar(const QString& id, qint64 deletedAt) {
    const Json c = _conversas.take(id);
    deletadas.append(
        Json{{"id", json::utf8(id)}, {"client_id", c.value("client_id", "")}, {"deleted_at", deletedAt}});
}

void ContaSimulada::_rotasDasConversas() {
    rotearNaConta(
        "*", prefixo() + u"/conversations/*",
        [this](const PedidoGravado& p, const Titular&, DadosDaConta& d) { return _conversa(p, d); });
    rotearNaConta(
        "GET", prefixo() + u"/conversations",
        [this](const PedidoGravado& p, const Titular&, DadosDaConta& d) { return _resumoDaLista(p, d); });
    rotearNaConta("GET", prefixo() + u"/link", [](const PedidoGravado& p, const Titular&, DadosDaConta& d) {
        const QString clientId = consulta(p, QStringLiteral("client_id"));
        if (!d.vinculos.contains(clientId)) return comJson(404, {{"error", {{"message", "sem vínculo"}}}});
        return comJson(200, {{"conversation_id", json::utf8(d.vinculos.value(clientId))}});
    });
    rotearNaConta("GET", prefixo() + u"/espaco", [](const PedidoGravado&, const Titular&, DadosDaConta& d) {
        return comJson(200, d.espaco);
    });
    rotearNaConta("PUT", prefixo() + u"/espaco", [](const PedidoGravado& p, const Titular&, DadosDaConta& d) {
        const qint64 revisao = inteiro(d.espaco, "revisao");
        d.espaco = lerDepressa(p.corpo);
        d.espaco["revisao"] = revisao + 1;
        ++d.salvamentosDoEspaco;
        return comJson(200, d.espaco);
    });
    rotearNaConta("GET", prefixo() + u"/memories", [](const PedidoGravado&, const Titular&, DadosDaConta& d) {
        Json dados = Json::array();
        for (const Json& m : std::as_const(d.memorias))
            dados.push_back(m);
        Json r{{"data", dados}};
        if (d.memoriasParciais) {
            r["has_more"] = true;
            r["next_cursor"] = "2";
        }
        return comJson(200, r);
    });
    rotearNaConta("POST", prefixo() + u"/memories",
                  [this](const PedidoGravado& p, const Titular&, DadosDaConta& d) {
                      const Json corpo = json::ler(p.corpo);
                      Json m{{"id", "m" + std::to_string(++d._proximaMemoria)},
                             {"texto", corpo.value("texto", "")},
                             {"ativa", corpo.value("ativa", true)},
                             {"automatica", corpo.value("automatica", false)},
                             {"origem", corpo.value("origem", "")},
                             {"revisao", 1},
                             {"created_at", agoraSeg},
                             {"updated_at", agoraSeg}};
                      d.memorias.append(m);
                      return comJson(201, m);
                  });
    rotearNaConta(
        "PATCH", prefixo() + u"/memories/*", [this](const PedidoGravado& p, const Titular&, DadosDaConta& d) {
            const std::string id = p.caminho.mid((prefixo() + u"/memories/").size()).toStdString();
            for (Json& m : d.memorias) {
                if (m.value("id", "") != id) continue;
                const QByteArray seSe = p.cabecalho("If-Match");
                if (!seSe.isEmpty() && seSe.toLongLong() != inteiro(m, "revisao"))
                    return comJson(409,
                                   {{"error", {{"type", "conflict"}, {"message", "Conflito de revisão"}}}});
                const Json corpo = json::ler(p.corpo);
                for (const char* chave : {"texto", "ativa", "automatica", "origem"})
                    if (corpo.contains(chave)) m[chave] = corpo[chave];
                m["revisao"] = inteiro(m, "revisao") + 1;
                m["updated_at"] = agoraSeg;
                return comJson(200, m);
            }
            return naoExiste();
        });
    rotearNaConta("DELETE", prefixo() + u"/memories/*",
                  [](const PedidoGravado& p, const Titular&, DadosDaConta& d) {
                      const std::string id = p.caminho.mid((prefixo() + u"/memories/").size()).toStdString();
                      for (qsizetype i = 0; i < d.memorias.size(); ++i)
                          if (d.memorias[i].value("id", "") == id) {
                              d.memorias.removeAt(i);
                              return comJson(200, {{"ok", true}});
                          }
                      return naoExiste();
                  });
    rotearNaConta("POST", prefixo() + u"/plano/conversa",
                  [this](const PedidoGravado& p, const Titular&, DadosDaConta& d) {
                      const Json corpo = json::ler(p.corpo);
                      d.conversasDePlano.append(corpo);
                      QString id =
                          corpo.contains("remote_id") ? json::formaDeTexto(corpo["remote_id"]) : QString();
                      if (id.isEmpty() || !d._conversas.contains(id)) {
                          id = u"plano-"_qs + QString::number(++d._proximaConversaDePlano);
                          d.por(Json{{"id", json::utf8(id)},
                                     {"client_id", corpo.value("client_id", Json(""))},
                                     {"title", corpo.value("title", Json(""))},
                                     {"revision", 1},
                                     {"updated_at", agoraSeg},
                                     {"messages", corpo.value("messages", Json::array())}});
                      }
                      return comJson(200, {{"conversation_id", json::utf8(id)}});
                  });
    rotearNaConta("GET", prefixo() + u"/library/files/*",
                  [](const PedidoGravado& p, const Titular&, DadosDaConta& d) {
                      const QStringList partes = segmentosDepois(p, prefixo() + u"/library/files/");
                      if (partes.size() != 1 || !d._arquivos.contains(partes[0])) return semRoteiro();
                      Roteiro r = Roteiro::json(200, d._arquivos.value(partes[0]));
                      r.tipo = "application/octet-stream";
                      return r;
                  });
}

Roteiro ContaSimulada::_conversa(const PedidoGravado& p, DadosDaConta& d) {
    const QStringList partes = segmentosDepois(p, prefixo() + u"/conversations/");
    if (partes.isEmpty()) return naoExiste();
    const QString id = partes[0];
    if (partes.size() == 2 && partes[1] == u"share" && p.metodo == "DELETE") {
        d.compartilhadas.remove(id);
        return comJson(200, Json::object());
    }
    if (!d._conversas.contains(id)) return naoExiste();
    const auto resposta = [&d, &id] { return comJson(200, d._conversas.value(id)); };
    if (partes.size() == 1) {
        if (p.metodo == "GET") return resposta();
        if (p.metodo == "PATCH") {
            if (Roteiro c = _conflitoOuNada(p, d, id); c.status) return c;
            Json& c = d._conversas[id];
            const Json corpo = json::ler(p.corpo);
            for (const char* chave : {"title", "model"})
                if (corpo.contains(chave)) c[chave] = corpo[chave];
            c["revision"] = inteiro(c, "revision") + 1;
            c["updated_at"] = agoraSeg;
            return resposta();
        }
        if (p.metodo == "DELETE") {
            if (Roteiro c = _conflitoOuNada(p, d, id); c.status) return c;
            d.apagar(id, agoraSeg);
            return comJson(200, Json::object());
        }
        return naoExiste();
    }
    if (partes.size() == 2 && partes[1] == u"share" && p.metodo == "POST") {
        d.compartilhadas.insert(id);
        return comJson(200,
                       {{"url", "https://lumora.example/c/" + id.toStdString()}, {"exige_conta", false}});
    }
    if (partes.size() == 2 && partes[1] == u"media" && p.metodo == "PUT") {
        Json& c = d._conversas[id];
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
            const QString arquivoId = QStringLiteral("%1").arg(++d._proximoArquivo, 32, 16, QChar(u'0'));
            d.guardarArquivo(arquivoId, bytes);
            Json registro{{"id", json::utf8(arquivoId)},
                          {"name", "imagem-" + std::to_string(d._proximoArquivo) + ".png"},
                          {"mime", "image/png"},
                          {"size", bytes.size()},
                          {"index", arquivos.size()},
                          {"type", "image"},
                          {"sensitive", imagem.value("sensitive", false)}};
            if (!tamanhoNasImagens) registro.erase("size");
            arquivos.push_back(std::move(registro));
        }
        d.arquivosRecebidos.append(corpo);
        c["revision"] = inteiro(c, "revision") + 1;
        return resposta();
    }
    if (partes.size() == 2 && partes[1] == u"files" && p.metodo == "PUT") {
        Json& c = d._conversas[id];
        const Json corpo = json::ler(p.corpo);
        d.arquivosRecebidos.append(corpo);
        Json subidos = Json::array();
        int indice = 0;
        for (const Json& f : corpo["files"]) {
            const QByteArray bytes =
                QByteArray::fromBase64(QByteArray::fromStdString(f["base64"].get<std::string>()));
            const QString arquivoId = QStringLiteral("%1").arg(++d._proximoArquivo, 32, 16, QChar(u'0'));
            d.guardarArquivo(arquivoId, bytes);
            subidos.push_back({{"client_index", f["client_index"]},
                               {"id", json::utf8(arquivoId)},
                               {"index", indice++},
                               {"size", bytes.size()}});
        }
        c["revision"] = inteiro(c, "revision") + 1;
        return comJson(200, {{"uploaded", subidos}, {"conversation", {{"revision", c["revision"]}}}});
    }
    return _plano(p, d, partes);
}

Roteiro ContaSimulada::_plano(const PedidoGravado& p, DadosDaConta& d, const QStringList& partes) {
    if (partes.size() < 3) return naoExiste();
    const QString chave = partes[0] + u'|' + partes[2];
    const Json corpo = p.corpo.isEmpty() ? Json::object() : json::ler(p.corpo);
    if (partes[1] == u"metadata" && partes.size() == 3 && p.metodo == "PUT") {
        d.metadadosRecebidos.append(corpo);
        for (const Json& parte : corpo.value("parts", Json::array()))
            if (parte.value("type", Json("")) == "plano") {
                Json plano = json::ler(json::formaDeTexto(parte["text"]).toUtf8());
                plano["revision"] = json::utf8(hashDoTexto(json::formaDeTexto(plano["texto"])));
                if (!d.planos.contains(chave)) d.planos.insert(chave, plano);
            }
        if (!metadadosComId) return comJson(200, Json::object());
        return comJson(200, {{"message_id", json::utf8(partes[2])}});
    }
    if (partes[1] != u"plano") return naoExiste();
    const bool aprovar = partes.size() == 4 && partes[3] == u"aprovar" && p.metodo == "POST";
    if (partes.size() == 3 && p.metodo == "GET")
        return d.planos.contains(chave) ? comJson(200, d.planos.value(chave)) : naoExiste();
    if (!aprovar && !(partes.size() == 3 && p.metodo == "PUT")) return naoExiste();
    if (!d.planos.contains(chave)) return naoExiste();
    Json& plano = d.planos[chave];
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

Roteiro ContaSimulada::_resumoDaLista(const PedidoGravado& p, DadosDaConta& d) {
    // Sorted by reference: a large account's conversations are copied only for the page.
    QList<const Json*> todas;
    for (const Json& c : std::as_const(d._conversas))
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
        for (const Json& x : std::as_const(d.deletadas))
            apagadas.push_back(x);
    pagina["deleted"] = apagadas;
    return comJson(200, pagina);
}

Roteiro ContaSimulada::_conflitoOuNada(const PedidoGravado& p, DadosDaConta& d, const QString& id) {
    const QByteArray seSe = p.cabecalho("If-Match");
    const qint64 revisao = inteiro(d._conversas[id], "revision");
    if (seSe.isEmpty() || seSe.toLongLong() == revisao) return Roteiro::json(0, {});
    const std::string mensagem =
        dizerRevisaoNoConflito ? "Conflito: a revisão (" + std::to_string(revisao) + ") é outra" : "Conflito";
    return comJson(409, {{"error", {{"type", "conflict"}, {"message", mensagem}}}});
}

// ---- The cloud SSH sessions (outside "/v1/zu")

void ContaSimulada::_rotasDaNuvem() {
    rotearNaConta(
        "GET", QStringLiteral("/ssh-nuvem/sessoes"),
        [](const PedidoGravado&, const Titular&, DadosDaConta& d) { return comJson(200, d.sessoesDaNuvem); });
    rotearNaConta("GET", QStringLiteral("/ssh-nuvem/chave"),
                  [](const PedidoGravado& p, const Titular&, DadosDaConta& d) {
                      const QString id = consulta(p, QStringLiteral("conexao_id"));
                      if (!d.chavesDaNuvem.contains(id)) return naoExiste();
                      return comJson(200, d.chavesDaNuvem.value(id));
                  });
    // The cloud takes a connection: its session is listed open and its key kept (a passphrase
    // sent along is kept too, as the server would); letting it go removes both.
    rotearNaConta("POST", QStringLiteral("/ssh-nuvem/ligar"),
                  [](const PedidoGravado& p, const Titular&, DadosDaConta& d) {
                      const Json corpo = json::ler(p.corpo);
                      const std::string id = corpo.value("conexao_id", std::string());
                      if (id.empty() || !corpo.contains("chave_pem"))
                          return comJson(400, {{"error", {{"message", "sem chave"}}}});
                      Json sessao{{"conexao_id", id},
                                  {"host", corpo.value("host", std::string())},
                                  {"usuario", corpo.value("usuario", std::string())},
                                  {"porta", corpo.value("porta", 22)},
                                  {"estado", "ligada"}};
                      Json lista = Json::array();
                      for (const Json& s : d.sessoesDaNuvem.value("data", Json::array()))
                          if (s.value("conexao_id", std::string()) != id) lista.push_back(s);
                      lista.push_back(sessao);
                      d.sessoesDaNuvem["data"] = lista;
                      Json chave = sessao;
                      chave["chave_pem"] = corpo["chave_pem"];
                      if (corpo.contains("senha_chave")) chave["senha_chave"] = corpo["senha_chave"];
                      d.chavesDaNuvem.insert(QString::fromStdString(id), chave);
                      return comJson(200, {{"ok", true}});
                  });
    rotearNaConta("POST", QStringLiteral("/ssh-nuvem/desligar"),
                  [](const PedidoGravado& p, const Titular&, DadosDaConta& d) {
                      const std::string id = json::ler(p.corpo).value("conexao_id", std::string());
                      Json lista = Json::array();
                      bool tinha = false;
                      for (const Json& s : d.sessoesDaNuvem.value("data", Json::array())) {
                          if (s.value("conexao_id", std::string()) == id)
                              tinha = true;
                          else
                              lista.push_back(s);
                      }
                      if (!tinha) return naoExiste();
                      d.sessoesDaNuvem["data"] = lista;
                      d.chavesDaNuvem.remove(QString::fromStdString(id));
                      return comJson(200, {{"ok", true}});
                  });
}

// ---- The account itself and the house model its profile lists

void ContaSimulada::_rotasDaCasa() {
    rotearNaConta("GET", prefixo() + u"/me", [](const PedidoGravado&, const Titular& t, DadosDaConta&) {
        return comJson(200,
                       Json{{"id", json::js(t.id)},
                            {"name", json::js(t.nome)},
                            {"email", json::js(t.email)},
                            {"role", "user"},
                            {"avatar_url", json::js(t.foto)},
                            {"plan", "equipe"},
                            {"plan_label", "Equipe"},
                            {"usage", {{"mensagens", 0}, {"limite_mensagens", 0}, {"ilimitado", true}}}});
    });
    const auto catalogo = [](const DadosDaConta& d) {
        Json dados = Json::array();
        for (const Json& h : d.habilidades)
            dados.push_back(h);
        return comJson(200, Json{{"data", dados}});
    };
    rotearNaConta("GET", prefixo() + u"/skills",
                  [catalogo](const PedidoGravado&, const Titular&, DadosDaConta& d) { return catalogo(d); });
    rotearNaConta(
        "POST", prefixo() + u"/skills", [catalogo](const PedidoGravado& p, const Titular&, DadosDaConta& d) {
            const Json corpo = corpoDe(p);
            // The server takes exactly these two keys, of these kinds.
            if (!corpo.is_object() || corpo.size() != 2 || !corpo.contains("id") ||
                !corpo["id"].is_string() || !corpo.contains("ligar") || !corpo["ligar"].is_boolean())
                return comJson(
                    400,
                    Json{{"error", {{"type", "invalid_request_error"}, {"message", "Pedido inválido."}}}});
            for (Json& h : d.habilidades) {
                if (h.value("id", Json()) != corpo["id"]) continue;
                if (h.value("disponivel", Json()) != Json(true))
                    return comJson(
                        403,
                        Json{{"error", {{"type", "forbidden"}, {"message", "Indisponível nesta conta."}}}});
                h["ligada"] = corpo["ligar"];
                return catalogo(d);
            }
            return naoExiste();
        });
    // A use of a resource is counted: the body holds exactly one non-empty text "recurso".
    rotearNaConta("POST", prefixo() + u"/uso", [](const PedidoGravado& p, const Titular&, DadosDaConta& d) {
        const Json corpo = corpoDe(p);
        if (!corpo.is_object() || corpo.size() != 1 || !corpo.contains("recurso") ||
            !corpo["recurso"].is_string() || corpo["recurso"].get<std::string>().empty())
            return comJson(
                400, Json{{"error", {{"type", "invalid_request_error"}, {"message", "Pedido inválido."}}}});
        ++d.usosDeRecurso[json::qs(corpo["recurso"])];
        return comJson(200, Json{{"ok", true}});
    });
    rotearNaConta("GET", QStringLiteral("/v1/models"),
                  [this](const PedidoGravado&, const Titular&, DadosDaConta&) {
                      Json dados = Json::array();
                      for (const QString& m : std::as_const(modelosDaCasa))
                          dados.push_back(Json{{"id", json::js(m)}, {"object", "model"}});
                      return comJson(200, Json{{"object", "list"}, {"data", dados}});
                  });
    // A short streamed answer that names the last prompt, as an OpenAI-compatible server sends it.
    rotearNaConta("POST", QStringLiteral("/v1/chat/completions"),
                  [this](const PedidoGravado& p, const Titular&, DadosDaConta&) {
                      const Json corpo = corpoDe(p);
                      QString ultimo;
                      for (const Json& m : corpo.value("messages", Json::array()))
                          if (m.is_object() && m.value("role", Json()) == "user") {
                              const Json& c = m.value("content", Json());
                              ultimo = c.is_string() ? json::qs(c) : QString();
                              if (c.is_array())
                                  for (const Json& parte : c)
                                      if (parte.is_object() && parte.contains("text"))
                                          ultimo += texto(parte, "text");
                          }
                      const QString resposta = respostaDaCasa + u' ' + ultimo.left(200);
                      const auto pedaco = [](const Json& delta, const Json& fim) {
                          Json escolha{{"index", 0}, {"delta", delta}};
                          if (!fim.is_null()) escolha["finish_reason"] = fim;
                          return json::bytes(Json{{"id", "casa"},
                                                  {"object", "chat.completion.chunk"},
                                                  {"choices", Json::array({escolha})}});
                      };
                      Roteiro r = Roteiro::eventos({pedaco(Json{{"content", json::js(resposta)}}, Json()),
                                                    pedaco(Json::object(), Json("stop")), "[DONE]"});
                      return r;
                  });
}

} // namespace apoio
