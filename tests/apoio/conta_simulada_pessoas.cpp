// The people of a channel inbox in the account-server stand-in: everyone who holds the inbox
// (its account map in their own list) with their role, the asker's teammates who do not, and
// the owner's and administrators' changes, each checked here as the real server checks them:
// only "dono" and "administrar" call people in, change roles and take people out; only "dono"
// grants "administrar"; nobody touches the owner's row; anyone but the owner may leave.

#include "apoio/conta_simulada.h"

#include "apoio/conta_simulada_comum.h"

using namespace Qt::StringLiterals;

namespace apoio {

using namespace conta_simulada;

namespace {

// Searches one account's own list by inbox id. The pointer aims into m.contas, so a write through
// it changes that account's map alone, and it must not be used after an insert or erase on that
// list. Null means the account does not hold the inbox, which is how the rest of the file tests
// membership.
Json* mapaDaCaixa(MensagensDaConta& m, const QString& conta) {
    for (Json& c : m.contas)
        if (c.is_object() && texto(c, "id") == conta) return &c;
    return nullptr;
}

// A map with no "papel" counts as "ver", the weakest role, so an incomplete map never grants
// management.
QString papelDe(const Json& mapa) {
    return texto(mapa, "papel").isEmpty() ? u"ver"_s : texto(mapa, "papel");
}

bool gere(const QString& papel) {
    return papel == u"dono" || papel == u"administrar";
}

} // namespace

// Nothing stores a list of people: membership is worked out by looking for the inbox in every
// titular's own data. The entries follow the order of titulares.
Json ContaSimulada::_pessoasDaCaixa(const QString& conta) {
    Json lista = Json::array();
    for (const Titular& alguem : std::as_const(titulares))
        if (const Json* c = mapaDaCaixa(dadosDe(alguem.id)->mensagens, conta))
            lista.push_back(Json{{"id", json::js(alguem.id)},
                                 {"user_id", json::js(alguem.id)},
                                 {"nome", json::js(alguem.nome)},
                                 {"papel", json::js(papelDe(*c))}});
    return Json{{"pessoas", lista}};
}

Roteiro ContaSimulada::_equipeDaCaixa(const PedidoGravado& p, const Titular& t, const QString& conta,
                                      const QStringList& resto) {
    MensagensDaConta& minhas = dadosDe(t.id)->mensagens;
    const Json* meu = mapaDaCaixa(minhas, conta);
    // Answers the same 404 whether the inbox does not exist or the asker merely does not hold it.
    if (!meu) return erro(404, "mensagens_conta", u"Esta caixa não existe ou não é sua."_s);
    const QString meuPapel = papelDe(*meu);
    // A snapshot of user id to role for everyone in the inbox, taken before any change. The later
    // checks on the owner, on membership and on candidates all read it, so it does not reflect
    // what a branch has just written.
    QHash<QString, QString> papeis;
    for (const Titular& alguem : std::as_const(titulares))
        if (const Json* c = mapaDaCaixa(dadosDe(alguem.id)->mensagens, conta))
            papeis.insert(alguem.id, papelDe(*c));
    // Each holder's map carries its own "pessoas" total, so joining or leaving must refresh all of
    // them. The count finishes in a first loop before the second one writes, otherwise the first
    // holders would receive a partial number.
    const auto contarPessoas = [&] {
        int n = 0;
        for (const Titular& alguem : std::as_const(titulares))
            if (mapaDaCaixa(dadosDe(alguem.id)->mensagens, conta)) ++n;
        for (const Titular& alguem : std::as_const(titulares))
            if (Json* c = mapaDaCaixa(dadosDe(alguem.id)->mensagens, conta)) (*c)["pessoas"] = n;
    };
    const Json corpo = corpoDe(p);

    // Rename: the inbox's nickname, for everyone who holds it.
    if (resto.isEmpty()) {
        if (!gere(meuPapel))
            return erro(403, "mensagens_papel", u"Só o dono ou administrador da caixa pode renomear."_s);
        // Trimmed before it is measured: a nickname of blanks is refused as empty, 60 characters
        // pass and 61 do not.
        const QString apelido = texto(corpo, "apelido").trimmed();
        if (!corpo.is_object() || apelido.isEmpty() || apelido.size() > 60)
            return erro(400, "mensagens_corpo", u"Corpo inválido."_s);
        for (const Titular& alguem : std::as_const(titulares))
            if (Json* c = mapaDaCaixa(dadosDe(alguem.id)->mensagens, conta))
                (*c)["apelido"] = json::js(apelido);
        return comJson(200, Json{{"ok", true}});
    }

    // Any holder may read the list, even with "ver"; "meu_papel" tells the caller which role they
    // hold.
    if (resto == QStringList{u"pessoas"_s} && p.metodo == "GET") {
        Json r = _pessoasDaCaixa(conta);
        // Teammates: the members of every team the asker belongs to, outside this inbox.
        Json candidatos = Json::array();
        QSet<QString> vistos;
        for (const QString& id : std::as_const(equipes.ordemDasEquipes)) {
            const Json* e = equipes.equipe(id);
            if (!e) continue;
            const Json membros = e->value("membros", Json::array());
            const bool souMembro = std::any_of(membros.begin(), membros.end(),
                                               [&](const Json& x) { return texto(x, "user_id") == t.id; });
            if (!souMembro) continue;
            for (const Json& x : membros) {
                const QString u = texto(x, "user_id");
                // papeis drops those already inside, the asker included, and vistos drops repeats:
                // a teammate who shares two teams with the asker is offered once.
                if (u.isEmpty() || papeis.contains(u) || vistos.contains(u)) continue;
                vistos.insert(u);
                const Titular* quem = titularPorId(u);
                // A team member without a titular is still listed, with the id standing in for the
                // name, but calling that person in ends in the 404 of the POST branch.
                candidatos.push_back(Json{{"id", json::js(u)}, {"nome", json::js(quem ? quem->nome : u)}});
            }
        }
        r["candidatos"] = candidatos;
        r["meu_papel"] = json::js(meuPapel);
        return comJson(200, r);
    }

    if (resto == QStringList{u"pessoas"_s} && p.metodo == "POST") {
        const QString alvo = texto(corpo, "user_id");
        const QString papel = texto(corpo, "papel");
        if (!corpo.is_object() || alvo.isEmpty() ||
            (papel != u"ver" && papel != u"responder" && papel != u"administrar"))
            return erro(400, "mensagens_corpo", u"Corpo inválido."_s);
        if (!gere(meuPapel))
            return erro(403, "mensagens_papel", u"Só o dono ou administrador da caixa chama pessoas."_s);
        if (papel == u"administrar" && meuPapel != u"dono")
            return erro(403, "mensagens_papel", u"Só o dono da caixa dá o papel de administrar."_s);
        // For someone not yet in the inbox value() gives an empty string, so newcomers pass this
        // check and only the owner's row is held back.
        if (papeis.value(alvo) == u"dono")
            return erro(403, "mensagens_papel", u"O papel do dono da caixa não muda."_s);
        const Titular* quem = titularPorId(alvo);
        if (!quem) return erro(404, "mensagens_pessoa", u"Esta pessoa não existe."_s);
        MensagensDaConta& delas = dadosDe(alvo)->mensagens;
        // Someone already inside only has the role replaced. The team check and the recount are
        // skipped because membership does not change.
        if (Json* c = mapaDaCaixa(delas, conta)) {
            (*c)["papel"] = json::js(papel);
            return comJson(200, Json{{"ok", true}});
        }
        // A newcomer must be the asker's teammate.
        bool colega = false;
        for (const Json& e : std::as_const(equipes.equipes)) {
            const Json membros = e.value("membros", Json::array());
            const auto tem = [&](const QString& u) {
                return std::any_of(membros.begin(), membros.end(),
                                   [&](const Json& x) { return texto(x, "user_id") == u; });
            };
            // Both must sit in the same team. If the asker is in A and B and the target only in C,
            // colega stays false; one shared team is enough to make it true.
            colega = colega || (tem(t.id) && tem(alvo));
        }
        if (!colega) return erro(403, "mensagens_pessoa", u"Só quem é da sua equipe entra na caixa."_s);
        // The newcomer's copy of the inbox: the owner's map, shared, with the new role.
        Json novo = *meu;
        QString dono;
        for (auto it = papeis.cbegin(); it != papeis.cend(); ++it)
            if (it.value() == u"dono") dono = it.key();
        // The owner's map is the preferred source even when an administrator does the inviting.
        // Without an owner in papeis, novo keeps the asker's map.
        if (!dono.isEmpty())
            if (const Json* doDono = mapaDaCaixa(dadosDe(dono)->mensagens, conta)) novo = *doDono;
        const Titular* titularDoDono = titularPorId(dono);
        // These keys overwrite what came with the copied map, which would otherwise give the
        // newcomer the owner's role.
        novo["papel"] = json::js(papel);
        novo["compartilhada"] = true;
        novo["dono"] = Json{{"nome", json::js(titularDoDono ? titularDoDono->nome : t.nome)}};
        delas.contas.push_back(novo);
        // What the inbox's website chats hold reaches the newcomer's next sync.
        const MensagensDaConta& fonte = dadosDe(dono.isEmpty() ? t.id : dono)->mensagens;
        // Events the newcomer already has for this inbox are left as they are, not merged or
        // replaced.
        if (fonte.eventosDoSite.contains(conta) && !delas.eventosDoSite.contains(conta))
            delas.eventosDoSite.insert(conta, fonte.eventosDoSite.value(conta));
        // Must follow the push_back: the copied map still holds the old total. With two people
        // before, every map, the new one included, now says 3.
        contarPessoas();
        return comJson(200, Json{{"ok", true}});
    }

    if (resto.size() == 2 && resto[0] == u"pessoas" && p.metodo == "DELETE") {
        const QString alvo = resto[1];
        // Membership is checked before roles, so an id outside the inbox gets 404 whatever the
        // asker's role.
        if (!papeis.contains(alvo)) return erro(404, "mensagens_pessoa", u"Esta pessoa não está na caixa."_s);
        if (papeis.value(alvo) == u"dono")
            return erro(403, "mensagens_papel", u"O dono da caixa não sai dela."_s);
        // Leaving needs no role: when alvo is the asker, the management check does not apply.
        if (alvo != t.id && !gere(meuPapel))
            return erro(403, "mensagens_papel", u"Só o dono ou administrador da caixa tira pessoas."_s);
        MensagensDaConta& delas = dadosDe(alvo)->mensagens;
        for (auto it = delas.contas.begin(); it != delas.contas.end(); ++it)
            if (it->is_object() && texto(*it, "id") == conta) {
                // The erase ends the iterator's validity, hence the break. When the asker is
                // leaving, delas is the asker's own list and meu points into it, so meu must not
                // be read from here on.
                delas.contas.erase(it);
                break;
            }
        delas.eventosDoSite.remove(conta);
        // Someone taken out learns it on their queue; whoever leaves cleans up themselves.
        if (alvo != t.id) delas.chegar(Json{{"t", "conta_removida"}, {"conta", json::js(conta)}});
        // Runs after the erase, so the person who left is neither counted nor written to: three
        // holders become 2 in the remaining maps.
        contarPessoas();
        return comJson(200, Json{{"ok", true}});
    }
    return semRoteiro();
}

} // namespace apoio
