// The outside connections of the account-server stand-in: Google and GitHub through a consent
// page and a status the desktop polls, WhatsApp Business numbers (own API or coexistence with
// the phone app), an external database, a private mailbox and the official connectors. The
// bodies must carry exactly the keys the server reads, in their order; a connection made turns
// its provider's skills "conectado".

#include "apoio/conta_simulada.h"

#include "apoio/conta_simulada_comum.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace apoio {

using namespace conta_simulada;

namespace {

// The keys of a JSON object body, in the order they came.
QStringList chavesDe(const Json& corpo) {
    QStringList r;
    if (corpo.is_object())
        for (auto it = corpo.begin(); it != corpo.end(); ++it)
            r << QString::fromStdString(it.key());
    return r;
}

Roteiro pedidoInvalido() {
    return erro(400, "invalid_request_error", u"Pedido inválido."_s);
}

bool ehDoProvedor(const QString& provedor, const QString& id) {
    if (provedor == u"google") return id.startsWith(u"google_");
    if (provedor == u"github") return id == u"github";
    if (provedor == u"whatsapp") return id == u"whatsapp";
    if (provedor == u"database") return id == u"database_read";
    if (provedor == u"email") return id == u"email_privado";
    return false;
}

// The provider's skills follow its connection.
void marcarHabilidades(DadosDaConta& d, const QString& provedor, bool conectado) {
    for (Json& h : d.habilidades) {
        if (!ehDoProvedor(provedor, texto(h, "id"))) continue;
        h["conectado"] = conectado;
        if (provedor == u"whatsapp") {
            Json numeros = Json::array();
            for (const Json& n : d.conexoes.numeros)
                numeros.push_back(n);
            h["numeros"] = numeros;
        }
    }
}

// One poll of a started consent: "not yet" while polls are pending, then connected.
bool consultar(ConexoesDaConta& c, const QString& provedor) {
    if (c.conectados.contains(provedor)) return true;
    auto it = c.aguardando.find(provedor);
    if (it == c.aguardando.end()) return false;
    if (*it > 0) {
        --*it;
        return false;
    }
    c.aguardando.erase(it);
    c.conectados.insert(provedor);
    return true;
}

} // namespace

void ContaSimulada::_rotasDasConexoes() {
    for (const QString provedor : {u"google"_s, u"github"_s}) {
        rotearNaConta("POST", prefixo() + u'/' + provedor + u"/iniciar",
                      [provedor](const PedidoGravado& p, const Titular&, DadosDaConta& d) {
                          if (!p.corpo.isEmpty()) return pedidoInvalido();
                          d.conexoes.aguardando.insert(provedor,
                                                       d.conexoes.consultasPendentes.value(provedor, 0));
                          return comJson(200, Json{{"url", json::js(d.conexoes.urlDaAutorizacao)}});
                      });
        rotearNaConta("GET", prefixo() + u'/' + provedor,
                      [provedor](const PedidoGravado&, const Titular&, DadosDaConta& d) {
                          const bool conectado = consultar(d.conexoes, provedor);
                          if (conectado) marcarHabilidades(d, provedor, true);
                          Json r{{"conectado", conectado}};
                          if (conectado && provedor == u"google")
                              r["escopos"] = json::js(d.conexoes.escoposDoGoogle);
                          return comJson(200, r);
                      });
        rotearNaConta("DELETE", prefixo() + u'/' + provedor,
                      [provedor](const PedidoGravado&, const Titular&, DadosDaConta& d) {
                          d.conexoes.conectados.remove(provedor);
                          marcarHabilidades(d, provedor, false);
                          return comJson(200, Json{{"ok", true}});
                      });
    }
    rotearNaConta(
        "POST", prefixo() + u"/whatsapp", [](const PedidoGravado& p, const Titular&, DadosDaConta& d) {
            const Json corpo = corpoDe(p);
            if (chavesDe(corpo) != QStringList{u"numero"_s, u"phone_number_id"_s, u"token"_s})
                return pedidoInvalido();
            for (const char* k : {"numero", "phone_number_id", "token"})
                if (!corpo[k].is_string()) return pedidoInvalido();
            const QString id = texto(corpo, "phone_number_id");
            if (id.isEmpty() || texto(corpo, "token").isEmpty())
                return erro(422, "whatsapp_recusado", u"A Meta recusou esse número ou token."_s);
            const QString numero = texto(corpo, "numero");
            d.conexoes.numeros.append(
                Json{{"phone_number_id", json::js(id)}, {"nome", ""}, {"pista", json::js(numero.right(4))}});
            marcarHabilidades(d, u"whatsapp"_s, true);
            return comJson(200, Json{{"ok", true}});
        });
    rotearNaConta("DELETE", prefixo() + u"/whatsapp",
                  [](const PedidoGravado& p, const Titular&, DadosDaConta& d) {
                      const QString id = consulta(p, u"phone_number_id"_s);
                      if (!p.consulta.isEmpty() && id.isEmpty()) return pedidoInvalido();
                      QList<Json> ficam;
                      for (const Json& n : d.conexoes.numeros)
                          if (!id.isEmpty() && texto(n, "phone_number_id") != id) ficam.append(n);
                      if (!id.isEmpty() && ficam.size() == d.conexoes.numeros.size()) return naoExiste();
                      d.conexoes.numeros = ficam;
                      marcarHabilidades(d, u"whatsapp"_s, !ficam.isEmpty());
                      return comJson(200, Json{{"ok", true}});
                  });
    rotearNaConta("POST", prefixo() + u"/whatsapp/coexistencia/iniciar",
                  [](const PedidoGravado& p, const Titular&, DadosDaConta& d) {
                      if (!p.corpo.isEmpty()) return pedidoInvalido();
                      const QString estado =
                          u"estado-"_s + QString::number(d.conexoes.estadosDaCoexistencia.size() + 1);
                      d.conexoes.estadosDaCoexistencia.append(estado);
                      return comJson(200, Json{{"url", json::js(d.conexoes.urlDaAutorizacao)},
                                               {"state", json::js(estado)}});
                  });
    rotearNaConta(
        "GET", prefixo() + u"/whatsapp/coexistencia/status",
        [](const PedidoGravado& p, const Titular&, DadosDaConta& d) {
            // Another attempt's or another account's state is not known here.
            if (!d.conexoes.estadosDaCoexistencia.contains(consulta(p, u"state"_s))) return naoExiste();
            if (!d.conexoes.passosDaCoexistencia.isEmpty())
                return comJson(200, d.conexoes.passosDaCoexistencia.takeFirst());
            if (!std::any_of(d.conexoes.numeros.cbegin(), d.conexoes.numeros.cend(),
                             [](const Json& n) { return texto(n, "phone_number_id") == u"coexistencia"; }))
                d.conexoes.numeros.append(
                    Json{{"phone_number_id", "coexistencia"}, {"nome", "Celular"}, {"pista", "0000"}});
            marcarHabilidades(d, u"whatsapp"_s, true);
            return comJson(200, Json{{"status", "done"}, {"result", {{"modo", "coexistencia"}}}});
        });
    rotearNaConta(
        "POST", prefixo() + u"/database", [](const PedidoGravado& p, const Titular&, DadosDaConta& d) {
            const Json corpo = corpoDe(p);
            QStringList esperadas{u"engine"_s,   u"host"_s,     u"port"_s, u"database"_s,
                                  u"username"_s, u"password"_s, u"ssl"_s};
            if (corpo.is_object() && corpo.contains("label")) esperadas << u"label"_s;
            if (chavesDe(corpo) != esperadas || !corpo["port"].is_number_integer() ||
                !corpo["ssl"].is_boolean())
                return pedidoInvalido();
            d.conexoes.bancosRecebidos.append(corpo);
            if (texto(corpo, "host").isEmpty())
                return erro(422, "banco_recusado", u"Não consegui conectar ao banco: servidor vazio."_s);
            d.conexoes.conectados.insert(u"database"_s);
            marcarHabilidades(d, u"database"_s, true);
            return comJson(200, Json{{"ok", true}});
        });
    rotearNaConta("POST", prefixo() + u"/email", [](const PedidoGravado& p, const Titular&, DadosDaConta& d) {
        const Json corpo = corpoDe(p);
        const QStringList esperadas{u"email"_s,     u"username"_s,  u"password"_s,
                                    u"imap_host"_s, u"imap_port"_s, u"imap_security"_s,
                                    u"smtp_host"_s, u"smtp_port"_s, u"smtp_security"_s};
        if (chavesDe(corpo) != esperadas || !corpo["imap_port"].is_number_integer() ||
            !corpo["smtp_port"].is_number_integer())
            return pedidoInvalido();
        d.conexoes.emailsRecebidos.append(corpo);
        d.conexoes.conectados.insert(u"email"_s);
        marcarHabilidades(d, u"email"_s, true);
        return comJson(200, Json{{"ok", true}});
    });
    for (const QString provedor : {u"database"_s, u"email"_s})
        rotearNaConta("DELETE", prefixo() + u'/' + provedor,
                      [provedor](const PedidoGravado&, const Titular&, DadosDaConta& d) {
                          d.conexoes.conectados.remove(provedor);
                          marcarHabilidades(d, provedor, false);
                          return comJson(200, Json{{"ok", true}});
                      });
    // Official connectors: the list, a start per slug (its own consent page) and the removal.
    rotearNaConta(
        "*", prefixo() + u"/conectores*", [](const PedidoGravado& p, const Titular&, DadosDaConta& d) {
            const QStringList partes = segmentosDepois(p, prefixo() + u"/conectores/");
            auto& c = d.conexoes;
            const auto lista = [&c] {
                Json l = Json::array();
                for (const Json& x : c.conectores)
                    l.push_back(x);
                return comJson(200, Json{{"conectores", l}});
            };
            if (partes.isEmpty() && p.metodo == "GET") {
                // A poll after a start counts down that connector's wait.
                for (Json& x : c.conectores) {
                    const QString slug = texto(x, "slug");
                    auto it = c.pendentesDoConector.find(slug);
                    if (it == c.pendentesDoConector.end()) continue;
                    if (*it > 0) {
                        --*it;
                        continue;
                    }
                    c.pendentesDoConector.erase(it);
                    x["conectado"] = true;
                }
                return lista();
            }
            const auto achar = [&c](const QString& slug) -> Json* {
                for (Json& x : c.conectores)
                    if (texto(x, "slug") == slug) return &x;
                return nullptr;
            };
            if (partes.size() == 2 && partes[1] == u"iniciar" && p.metodo == "POST") {
                if (!achar(partes[0])) return naoExiste();
                c.pendentesDoConector.insert(partes[0], c.consultasPendentes.value(partes[0], 0));
                return comJson(
                    200, Json{{"url", json::js(c.urlDaAutorizacao + u"?c="_s +
                                               QString::fromLatin1(QUrl::toPercentEncoding(partes[0])))}});
            }
            if (partes.size() == 1 && p.metodo == "DELETE") {
                Json* x = achar(partes[0]);
                if (!x) return naoExiste();
                (*x)["conectado"] = false;
                return comJson(200, Json{{"ok", true}});
            }
            return semRoteiro();
        });
}

} // namespace apoio
