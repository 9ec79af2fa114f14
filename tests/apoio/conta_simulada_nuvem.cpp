// The AI rooms the account server runs itself in the team family of the account-server
// stand-in: a room whose "onde" is "nuvem" has its queue answered here, through the same room
// messages, sequence and queue requests a desktop's pulses and end would write.

#include "apoio/conta_simulada.h"

#include "apoio/conta_simulada_comum.h"
#include "apoio/conta_simulada_equipe.h"

#include <QTimer>

using namespace Qt::StringLiterals;

namespace apoio {

using namespace conta_simulada;
using namespace conta_simulada_equipe;

void EquipesDaSimulada::_agendarNuvem() {
    if (!dono || _nuvemAgendada) return;
    _nuvemAgendada = true;
    // After the change that asked for it is whole (a prompt and its queue request land in
    // separate steps).
    QTimer::singleShot(0, &dono->servidor, [this] {
        _nuvemAgendada = false;
        _responderNaNuvem();
    });
}

bool EquipesDaSimulada::rodaNaNuvem(const Json& sala, const Json& pedido) {
    return texto(sala, "onde") == u"nuvem" && texto(pedido, "executor") != u"cliente";
}

void EquipesDaSimulada::_responderNaNuvem() {
    for (auto it = salas.begin(); it != salas.end(); ++it) {
        Json& s = it.value();
        if (texto(s, "tipo") != u"ia" || texto(s, "onde") != u"nuvem" ||
            s.value("pausada", Json(false)) == true)
            continue;
        const QString salaId = it.key();
        // One answer at a time, in the order the prompts came.
        Json* vez = nullptr;
        bool ocupada = false;
        for (Json& p : pedidos) {
            if (texto(p, "sala_id") != salaId) continue;
            const QString estado = texto(p, "estado");
            if (estado == u"rodando") ocupada = true;
            if (estado == u"na_fila" && !vez) vez = &p;
        }
        if (ocupada || !vez || !rodaNaNuvem(s, *vez)) continue;
        QList<Json>& lista = mensagens[salaId];
        QString pergunta;
        for (Json& x : lista)
            if (texto(x, "id") == texto(*vez, "mensagem_id")) {
                x["estado"] = "ok";
                x["seq"] = seq + 1;
                pergunta = texto(x, "texto");
            }
        const QString resposta = novoId("resposta");
        const QString prefixo = dono ? dono->respostaDaCasa : u"Resposta da conta local:"_s;
        lista.append(Json{{"id", json::js(resposta)},
                          {"cid", ""},
                          {"ordem", lista.isEmpty() ? 1 : inteiro(lista.last(), "ordem") + 1},
                          {"tipo", "ia"},
                          {"estado", "ok"},
                          {"autor_id", "ia"},
                          {"autor_nome", "IA da equipe"},
                          {"autor_foto", ""},
                          {"texto", json::js(prefixo + u' ' + pergunta.left(200))},
                          {"anexos", Json::array()},
                          {"reacoes", Json::object()},
                          {"extra", Json{{"modelo", s.value("modelo", Json(""))}}},
                          {"tokens", 0},
                          {"responde_a", ""},
                          {"criada_em", agoraS()},
                          {"apagada", false},
                          {"seq", seq + 1},
                          {"pedido_id", (*vez)["id"]}});
        (*vez)["estado"] = "concluido";
        (*vez)["resposta_id"] = json::js(resposta);
        s["seq"] = seq + 1;
        // The change wakes the held polls and looks at the queues again: the next prompt.
        mudou();
        return;
    }
}

} // namespace apoio
