// The website-chat operations of the inbox on the account-server stand-in: bulk actions over
// many conversations ("/site/conversas/acoes"), their undo ("/site/conversas/desfazer"), and
// one conversation's own operations and transfer targets ("/site/<key>/conversa/<id>",
// "/site/<key>/transferencias"). Only an inbox the asking account holds, with a role that may
// answer (deleting: its owner or an administrator); a target at another revision is refused,
// as the server does, so a stale list never overwrites a newer state.

#include "apoio/conta_simulada.h"

#include "apoio/conta_simulada_comum.h"
#include "core/base/relogio.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace apoio {

using namespace conta_simulada;

namespace {

const Json* contaDe(const MensagensDaConta& m, const QString& id) {
    for (const Json& c : m.contas)
        if (texto(c, "id") == id) return &c;
    return nullptr;
}

bool responde(const QString& papel) {
    return papel == u"dono" || papel == u"administrar" || papel == u"responder";
}

Json eventoDoEstado(const QString& chave, const Json& estado) {
    Json e = {{"t", "site_estado"},
              {"conta", json::js(chave.section(u'|', 0, 0))},
              {"conversa", json::js(chave.section(u'|', 1))}};
    for (auto it = estado.begin(); it != estado.end(); ++it)
        e[it.key()] = *it;
    return e;
}

} // namespace

Roteiro ContaSimulada::_acoesDoSite(const PedidoGravado& p, const Titular& t, MensagensDaConta& m,
                                    const QStringList& partes) {
    const Json corpo = corpoDe(p);
    if (!corpo.is_object()) return erro(400, "mensagens_corpo", u"Corpo inválido."_s);
    // Everyone else who sees an inbox learns its new states through their queue.
    const auto espalhar = [&](const QString& conta, const Json& evento) {
        for (const Titular& outro : std::as_const(titulares)) {
            if (outro.id == t.id) continue;
            MensagensDaConta& delas = dadosDe(outro.id)->mensagens;
            if (!contaDe(delas, conta)) continue;
            delas.estadosDoSite = m.estadosDoSite;
            delas.chegar(evento);
        }
    };
    const auto estadoDe = [&](const QString& chave, qint64 revisao) -> Json& {
        Json& e = m.estadosDoSite[chave];
        if (!e.is_object())
            e = Json{{"revisao", revisao}, {"arquivada", false}, {"excluida", false}, {"estado", "aberta"}};
        return e;
    };

    if (partes.value(1) == u"conversas" && partes.size() == 3 && p.metodo == "POST" &&
        partes[2] == u"acoes") {
        static const QSet<QString> acoes{u"arquivar"_s,  u"desarquivar"_s, u"lida"_s,   u"nao_lida"_s,
                                         u"etiquetas"_s, u"concluir"_s,    u"excluir"_s};
        const QString operacao = texto(corpo, "operacao");
        const QString acao = texto(corpo, "acao");
        const Json alvos = corpo.value("alvos", Json());
        if (operacao.isEmpty() || !acoes.contains(acao) || !alvos.is_array() || alvos.empty() ||
            alvos.size() > 500)
            return erro(400, "site_acao", u"Pedido inválido."_s);
        if (acao == u"etiquetas" && !corpo.value("etiquetas", Json()).is_array())
            return erro(400, "site_acao", u"Informe as etiquetas."_s);
        if (acao == u"concluir" && texto(corpo, "motivo").isEmpty())
            return erro(400, "site_acao", u"Informe o motivo."_s);
        // Every target is checked before any is changed: there is no partial success.
        QStringList chaves;
        for (const Json& a : alvos) {
            const QString conta = texto(a, "conta");
            const QString conversa = texto(a, "conversa");
            const Json* daConta = contaDe(m, conta);
            if (!a.is_object() || conversa.isEmpty() || !a.value("revisao", Json()).is_number_integer())
                return erro(400, "site_acao", u"Pedido inválido."_s);
            if (!daConta || !conta.startsWith(u"site:")) return naoExiste();
            const QString papel = texto(*daConta, "papel");
            if (!responde(papel)) return erro(403, "sem_permissao", u"Você só pode ver esta caixa."_s);
            if (acao == u"excluir" && papel != u"dono" && papel != u"administrar")
                return erro(403, "sem_permissao", u"Só o dono ou administrador da caixa pode excluir."_s);
            const QString chave = conta + u'|' + conversa;
            const Json& estado = estadoDe(chave, a["revisao"].get<qint64>());
            if (inteiro(estado, "revisao") != a["revisao"].get<qint64>())
                return erro(409, "site_revisao", u"A conversa mudou. Atualize a lista."_s);
            if (!chaves.contains(chave)) chaves << chave;
        }
        Json antes = Json::object();
        Json eventos = Json::array();
        for (const QString& chave : std::as_const(chaves)) {
            Json& e = m.estadosDoSite[chave];
            antes[chave.toStdString()] = e;
            e["revisao"] = inteiro(e, "revisao") + 1;
            if (acao == u"arquivar") e["arquivada"] = true;
            if (acao == u"desarquivar") {
                e["arquivada"] = false;
                if (texto(e, "estado") == u"concluida") e["estado"] = "aberta";
            }
            if (acao == u"lida") e["nao_lidas"] = 0;
            if (acao == u"nao_lida") e["nao_lidas"] = 1;
            if (acao == u"etiquetas") e["etiquetas"] = corpo["etiquetas"];
            if (acao == u"concluir") {
                e["estado"] = "concluida";
                e["motivo"] = corpo["motivo"];
            }
            if (acao == u"excluir")
                e["exclusao_ate"] = relogio::agoraMs() / 1000 + std::max<qint64>(m.desfazerSegundosDoSite, 0);
            eventos.push_back(eventoDoEstado(chave, e));
        }
        m.operacoesDoSite.insert(operacao, antes);
        for (const Json& e : eventos)
            espalhar(texto(e, "conta"), e);
        if (m.respostaDaAcaoSite) return comJson(200, *m.respostaDaAcaoSite);
        Json r = {{"ok", true}, {"eventos", eventos}};
        if (acao == u"excluir" && m.desfazerSegundosDoSite > 0)
            r["desfazer_segundos"] = m.desfazerSegundosDoSite;
        return comJson(200, r);
    }
    if (partes.value(1) == u"conversas" && partes.size() == 3 && p.metodo == "POST" &&
        partes[2] == u"desfazer") {
        const QString operacao = texto(corpo, "operacao");
        if (corpo.size() != 1 || !m.operacoesDoSite.contains(operacao))
            return erro(404, "site_operacao", u"Essa ação já não pode ser desfeita."_s);
        const Json antes = m.operacoesDoSite.take(operacao);
        Json eventos = Json::array();
        for (auto it = antes.begin(); it != antes.end(); ++it) {
            const QString chave = QString::fromStdString(it.key());
            Json& e = m.estadosDoSite[chave];
            const qint64 revisao = inteiro(e, "revisao") + 1;
            e = *it;
            e["revisao"] = revisao;
            eventos.push_back(eventoDoEstado(chave, e));
        }
        for (const Json& e : eventos)
            espalhar(texto(e, "conta"), e);
        return comJson(200, Json{{"ok", true}, {"eventos", eventos}});
    }

    // One conversation of a website chat: "/site/<key>/...", the key being the account id
    // without "site:".
    const QString conta = u"site:"_s + partes.value(1);
    const Json* daConta = contaDe(m, conta);
    if (!daConta) return naoExiste();
    if (partes.size() == 3 && partes[2] == u"transferencias" && p.metodo == "GET")
        return comJson(200, m.transferenciasDoSite.value(conta, Json{{"pessoas", Json::array()}}));
    if (partes.size() == 4 && partes[2] == u"conversa" && p.metodo == "POST") {
        static const QSet<QString> acoes{u"transferir"_s, u"concluir"_s, u"reabrir"_s, u"spam"_s,
                                         u"etiquetas"_s};
        const QString acao = texto(corpo, "acao");
        if (!acoes.contains(acao)) return erro(400, "site_acao", u"Pedido inválido."_s);
        if (!responde(texto(*daConta, "papel")))
            return erro(403, "sem_permissao", u"Você só pode ver esta caixa."_s);
        const QString chave = conta + u'|' + partes[3];
        Json& e = estadoDe(chave, 1);
        e["revisao"] = inteiro(e, "revisao") + 1;
        if (acao == u"concluir") e["estado"] = "concluida";
        if (acao == u"reabrir") e["estado"] = "aberta";
        if (acao == u"spam") e["spam"] = true;
        if (acao == u"etiquetas") e["etiquetas"] = corpo.value("etiquetas", Json::array());
        if (acao == u"transferir")
            for (const char* k : {"pessoa", "agente", "departamento"})
                if (corpo.contains(k)) e["para"] = Json{{k, corpo[k]}};
        m.acoesDaConversaSite.append(
            Json{{"conta", json::js(conta)}, {"conversa", json::js(partes[3])}, {"corpo", corpo}});
        // The conversation's new site state, in the shape of its event.
        const Json estado = eventoDoEstado(chave, e);
        espalhar(conta, estado);
        return comJson(200, Json{{"ok", true}, {"conversa", estado}});
    }
    return semRoteiro();
}

} // namespace apoio
