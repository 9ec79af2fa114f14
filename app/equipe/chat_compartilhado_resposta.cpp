// What an answer written on this desktop tells its room beside its text: the AI's actions in a
// form every participant may see, and the answer whose end the room never took.

#include "core/registros/ids.h"
#include "core/texto/contexto_interno.h"
#include "core/texto/idioma.h"
#include "core/texto/redator.h"
#include "data/db.h"
#include "equipe/chat_compartilhado.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kMaisAcoes = 40;

// Every text of the value without the model's internal context.
Json semContextoInterno(const Json& valor) {
    if (valor.is_string()) return json::utf8(contexto_interno::textoPublicoDoModelo(json::qs(valor)));
    if (valor.is_array()) {
        Json r = Json::array();
        for (const Json& v : valor)
            r.push_back(semContextoInterno(v));
        return r;
    }
    if (valor.is_object()) {
        Json r = Json::object();
        for (auto it = valor.begin(); it != valor.end(); ++it)
            r[it.key()] = semContextoInterno(it.value());
        return r;
    }
    return valor;
}

} // namespace

Json ChatCompartilhado::acoesPublicas(const Json& acoes) {
    Json r = Json::array();
    if (!acoes.is_array()) return r;
    for (const Json& a : acoes) {
        if (qsizetype(r.size()) >= kMaisAcoes) break;
        if (!a.is_object()) continue;
        // Tool outputs, diffs and details go to every participant: no secret and no internal
        // block of the model leaves this desktop with them.
        r.push_back(RedatorDeSegredos::jsonRedigido(semContextoInterno(a)));
    }
    return r;
}

Json ChatCompartilhado::acoesDaResposta(const QList<AcaoDaIa>& acoes) {
    Json mapas = Json::array();
    for (qsizetype i = 0; i < acoes.size() && i < kMaisAcoes; ++i) {
        Json m = acoes[i].toJson();
        // A medium names a file of this desktop or of its account: it reaches a room only as
        // the media publisher uploads it, never as a path.
        m.erase("midias");
        mapas.push_back(std::move(m));
    }
    return acoesPublicas(mapas);
}

QCoro::Task<bool> ChatCompartilhado::_marcarNaoEntregue(Message resposta, QString respostaId,
                                                        std::function<bool()> atual) {
    _naoEntregues.insert(respostaId);
    resposta.status = QString::fromLatin1(models::statusFalhou);
    resposta.error = idioma::t(u"A resposta não chegou à conversa compartilhada."_s);
    resposta.updatedAt = app_state::nowMs();
    const QPointer<ChatCompartilhado> eu = this;
    co_await _db().upsertMessage(resposta);
    if (!eu || !atual()) co_return false;
    Q_EMIT mudou();
    co_return true;
}
