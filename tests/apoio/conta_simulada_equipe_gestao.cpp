// The team management part of the account-server stand-in's team family: teams with their
// detail, settings, members, roles, ownership and invitations, their room lists and room
// creation, tasks, the AI memory, the audit log and usage.

#include "apoio/conta_simulada.h"

#include "apoio/conta_simulada_comum.h"
#include "apoio/conta_simulada_equipe.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace apoio {

using namespace conta_simulada_equipe;

// Serves one management request by testing path and method from top to bottom; the first block
// that matches returns the answer. Items addressed by their own id come first, then everything
// under a team id, where the team and the caller's membership are settled once for all later
// blocks. Changes are made in place on the shared state and closed with tocarEquipe, or with
// mudou() when the team itself is gone.
Roteiro ContaSimulada::_gestaoDaEquipe(const PedidoGravado& p, const Titular& t) {
    EquipesDaSimulada& eq = equipes;
    Vista v(eq, *this, t);
    const QStringList partes = segmentosDepois(p, ContaSimulada::prefixo() + u"/equipe/"_s);
    const QString m = QString::fromLatin1(p.metodo);
    const Json corpo = corpoDe(p);
    // value() gives an empty string when the path is shorter, so the comparisons on primeiro and
    // sub need no length check. Indexing with [] is used only after the size has been tested.
    const QString primeiro = partes.value(0);
    const QString eu = t.id;

    // Tasks and memory entries by their own id.
    if ((primeiro == u"tarefa" || primeiro == u"memoria") && partes.size() == 2) {
        const char* lista = primeiro == u"tarefa" ? "tarefas" : "memoria";
        for (Json& e : eq.equipes) {
            // The path names no team, so all teams are searched. Those the caller is not in are
            // skipped, and an item of such a team ends in the same 404 as one that does not exist.
            if (v.meuPapel(texto(e, "id")).isEmpty()) continue;
            Json& itens = e[lista];
            for (auto it = itens.begin(); it != itens.end(); ++it) {
                if (texto(*it, "id") != partes[1]) continue;
                if (primeiro == u"tarefa" && m == u"PATCH") {
                    static const QStringList estados{u"aberta"_s, u"fazendo"_s, u"feita"_s, u"cancelada"_s};
                    if (!estados.contains(texto(corpo, "estado")))
                        return erro(400, "tarefa_estado", u"Esse estado não existe."_s);
                    (*it)["estado"] = corpo["estado"];
                    v.tocarEquipe(e);
                    return comJson(200, *it);
                }
                // Reading memory is open to members, but deleting an entry needs an admin. The
                // role is looked up for the team that holds the entry, as the caller may have
                // different roles in different teams.
                if (primeiro == u"memoria" && m == u"DELETE") {
                    if (!eAdmin(v.meuPapel(texto(e, "id")))) return soAdmins();
                    // Erasing makes the iterator unusable, which is harmless only because the
                    // block returns without going round the loop again.
                    itens.erase(it);
                    v.tocarEquipe(e);
                    return comJson(200, Json{{"ok", true}});
                }
                // The item was found but the method is not one it supports, so the answer is "no
                // script" and not a 404.
                return semRoteiro();
            }
        }
        return erro(404, "nao_encontrado", u"Isso não existe mais."_s);
    }

    // A team: "/" + 32 hexadecimal digits.
    static const QRegularExpression hex(u"^[0-9a-f]{32}$"_s);
    // Checked before the lookup, so that another word in this position is left unhandled and not
    // reported as a deleted team.
    if (!hex.match(primeiro).hasMatch()) return semRoteiro();
    Json* e = eq.equipe(primeiro);
    if (!e) return erro(404, "equipe_nao_encontrada", u"Essa equipe não existe mais."_s);
    const QString meuPapel = v.meuPapel(primeiro);
    // Below this line e is not null and the caller is a member. The later blocks rely on both and
    // check only for higher roles.
    if (meuPapel.isEmpty()) return erro(403, "fora_da_equipe", u"Você não faz parte desta equipe."_s);
    const QString sub = partes.value(1);
    // Captures by reference and builds the answer when called, so calling it after a change
    // returns the changed team.
    const auto detalhe = [&] { return comJson(200, v.detalhe(*e)); };
    if (partes.size() == 1 && m == u"GET") return detalhe();
    if (partes.size() == 1 && m == u"PATCH") {
        // Both permission loops look at the whole body before the first write. An admin who sends
        // "nome" together with "equipe_paga" gets a 403 and the name stays as it was.
        // "silenciar_horas" is in neither list because it affects only the sender, so a plain
        // member may use it.
        for (const char* chave : {"nome", "descricao", "cor", "foto", "permissoes"})
            if (corpo.contains(chave) && !eAdmin(meuPapel)) return soAdmins();
        for (const char* chave : {"equipe_paga", "teto_membro_tokens", "ponte_user_id"})
            if (corpo.contains(chave) && meuPapel != u"dono")
                return erro(403, "so_dono", u"Só o dono da equipe pode mudar isso."_s);
        // The length is measured without outer spaces, so a single letter padded with blanks is
        // refused.
        if (corpo.contains("nome") && texto(corpo, "nome").trimmed().size() < 2)
            return erro(400, "equipe_nome", u"Dê um nome à equipe."_s);
        // "foto" and "permissoes" are missing from this list on purpose of form: the first has to
        // be decoded and stored, the second merged, so each has its own step below.
        for (const char* chave :
             {"nome", "descricao", "cor", "equipe_paga", "teto_membro_tokens", "ponte_user_id"})
            if (corpo.contains(chave)) (*e)[chave] = corpo[chave];
        if (corpo.contains("foto")) {
            // An explicit null removes the logo, while leaving the key out keeps it. Anything else
            // has to pass guardarLogo.
            if (corpo["foto"].is_null()) {
                (*e)["foto"] = "";
            } else {
                const std::optional<QString> foto = v.guardarLogo(corpo["foto"], primeiro);
                if (!foto) return erro(400, "equipe_foto", u"A logo precisa ser uma imagem PNG."_s);
                (*e)["foto"] = json::js(*foto);
            }
        }
        // Permissions are merged key by key: sending only "cria_canal" leaves the stored
        // "cria_grupo" untouched.
        if (corpo.contains("permissoes") && corpo["permissoes"].is_object())
            for (auto it = corpo["permissoes"].begin(); it != corpo["permissoes"].end(); ++it)
                (*e)["permissoes"][it.key()] = it.value();
        if (corpo.contains("silenciar_horas")) {
            // The mute is stored under the caller's id as an end time: -1 for no end, 0 for off,
            // otherwise now plus the hours, so 8 gives now plus 28800 seconds. detalhe reads the
            // same values back.
            const qint64 horas = inteiro(corpo, "silenciar_horas");
            (*e)["silencio"][eu.toStdString()] = Json{{"ate", horas == -1  ? -1
                                                              : horas == 0 ? 0
                                                                           : agoraS() + horas * 3600}};
        }
        // The log entries a person reads, one per kind of change.
        if (corpo.contains("nome")) v.registrar(*e, u"renomeou"_s, texto(corpo, "nome").trimmed());
        if (corpo.contains("descricao")) v.registrar(*e, u"mudou_descricao"_s, {});
        if (corpo.contains("foto"))
            v.registrar(*e, corpo["foto"].is_null() ? u"tirou_logo"_s : u"mudou_logo"_s, {});
        if (corpo.contains("permissoes")) v.registrar(*e, u"mudou_permissoes"_s, {});
        if (corpo.contains("equipe_paga"))
            v.registrar(*e, u"equipe_paga"_s, {},
                        corpo["equipe_paga"] == true ? u"ligada"_s : u"desligada"_s);
        if (corpo.contains("ponte_user_id"))
            v.registrar(*e, u"mudou_ponte"_s, v.nomeDe(texto(corpo, "ponte_user_id")));
        // Runs once after the fields and the log are written, so the whole request counts as a
        // single change.
        v.tocarEquipe(*e);
        return detalhe();
    }
    if (partes.size() == 1 && m == u"DELETE") {
        if (meuPapel != u"dono") return erro(403, "so_dono", u"Só o dono da equipe pode excluí-la."_s);
        // The team object is gone after this, so e must not be used again in this block. That is
        // why it ends with eq.mudou() and not with tocarEquipe.
        eq.equipes.remove(primeiro);
        eq.ordemDasEquipes.removeAll(primeiro);
        for (auto it = eq.salas.begin(); it != eq.salas.end();)
            if (texto(it.value(), "equipe_id") == primeiro) {
                // The messages go first, while the iterator still gives the room's key. erase()
                // then returns the next position, so the loop advances by itself only in the other
                // branch.
                eq.mensagens.remove(it.key());
                it = eq.salas.erase(it);
            } else {
                ++it;
            }
        eq.mudou();
        return comJson(200, Json{{"ok", true}});
    }
    if (sub == u"sair" && partes.size() == 2 && m == u"POST") {
        // An owner may leave only when nobody else is in the team; otherwise the remaining members
        // would have no owner. With two members the answer is 409 until ownership is passed on.
        if (meuPapel == u"dono" && (*e)["membros"].size() > 1)
            return erro(409, "dono_sai", u"Passe a posse para outra pessoa antes de sair."_s);
        Json resto = Json::array();
        for (const Json& mb : (*e)["membros"])
            if (texto(mb, "user_id") != eu) resto.push_back(mb);
        (*e)["membros"] = resto;
        v.registrar(*e, u"saiu"_s, {});
        v.tocarEquipe(*e);
        // Returns a plain confirmation and not the team detail, since the caller has just stopped
        // being a member.
        return comJson(200, Json{{"ok", true}});
    }
    if (sub == u"membros" && partes.size() == 3) {
        const QString alvo = partes[2];
        Json* mb = v.membro(*e, alvo);
        if (!mb) return erro(404, "membro_nao_encontrado", u"Essa pessoa não está na equipe."_s);
        // Copied out as a string because mb points into "membros", which the removal below
        // replaces.
        const QString papelDoAlvo = texto(*mb, "papel");
        if (m == u"PATCH") {
            const QString novo = texto(corpo, "papel");
            if (meuPapel != u"dono") return erro(403, "so_dono", u"Só o dono da equipe muda papéis."_s);
            // Ownership can be neither given nor taken away here: "dono" is not an accepted new
            // role and the current owner cannot be the target. Only the transfer route moves it,
            // which keeps the team at one owner.
            if (alvo == eu || papelDoAlvo == u"dono" || (novo != u"admin" && novo != u"membro"))
                return erro(409, "papel_invalido", u"Esse papel não pode ser dado."_s);
            (*mb)["papel"] = json::js(novo);
            v.registrar(*e, novo == u"admin" ? u"promoveu"_s : u"rebaixou"_s, v.nomeDe(alvo));
            v.tocarEquipe(*e);
            return detalhe();
        }
        if (m == u"DELETE") {
            // The owner removes anyone but themselves; an admin removes plain members.
            if (!eAdmin(meuPapel) || papelDoAlvo == u"dono" || alvo == eu ||
                (meuPapel == u"admin" && papelDoAlvo != u"membro"))
                return erro(403, "sem_permissao", u"Você não pode tirar essa pessoa da equipe."_s);
            Json resto = Json::array();
            for (const Json& x : (*e)["membros"])
                if (texto(x, "user_id") != alvo) resto.push_back(x);
            (*e)["membros"] = resto;
            // What the person was answering stops; their waiting prompts leave the queue.
            for (Json& pd : eq.pedidos) {
                // The room may no longer exist. The condition below tests for null before it reads
                // the room's team, so the order of those tests matters.
                Json* sala = eq.sala(texto(pd, "sala_id"));
                // Only waiting requests written by this person in this team's rooms pass the
                // filter. Their requests in other teams stay in the queue.
                if (texto(pd, "autor_id") != alvo || texto(pd, "estado") != u"na_fila" || !sala ||
                    texto(*sala, "equipe_id") != primeiro)
                    continue;
                pd["estado"] = "cancelado";
                // The state is held twice, on the request and on the message that made it, so both
                // are changed. The message also gets a new seq: a reader polling from 41 receives
                // it again at 42 and can show it as cancelled.
                for (Json& x : eq.mensagens[texto(*sala, "id")])
                    if (texto(x, "id") == texto(pd, "mensagem_id")) {
                        x["estado"] = "cancelado";
                        x["seq"] = eq.seq + 1;
                    }
            }
            eq.presenca.remove(alvo);
            // The team's rooms lost a person: their long polls answer with the new people.
            for (Json& sala : eq.salas)
                if (texto(sala, "equipe_id") == primeiro) sala["seq"] = eq.seq + 1;
            // The name comes from the account, not from the member list, so it can still be found
            // after the removal.
            v.registrar(*e, u"removeu"_s, v.nomeDe(alvo));
            v.tocarEquipe(*e);
            return detalhe();
        }
        return semRoteiro();
    }
    if (sub == u"transferir" && partes.size() == 2 && m == u"POST") {
        if (meuPapel != u"dono") return erro(403, "so_dono", u"Só o dono passa a posse."_s);
        Json* novo = v.membro(*e, texto(corpo, "user_id"));
        // Passing ownership to oneself is refused: the two writes below would hit the same member,
        // and the second would leave them an admin in a team without an owner.
        if (!novo || texto(corpo, "user_id") == eu)
            return erro(404, "membro_nao_encontrado", u"Essa pessoa não está na equipe."_s);
        (*novo)["papel"] = "dono";
        (*v.membro(*e, eu))["papel"] = "admin";
        // Logged with the receiver as the target; the person acting is taken from the Vista. The
        // answer that follows already shows the caller as admin.
        v.registrar(*e, u"transferiu"_s, v.nomeDe(texto(corpo, "user_id")));
        v.tocarEquipe(*e);
        return detalhe();
    }
    if (sub == u"convites") {
        // One check covers the whole branch, so listing, creating, resending and deleting
        // invitations all need an admin.
        if (!eAdmin(meuPapel)) return soAdmins();
        if (partes.size() == 2 && m == u"GET") return comJson(200, Json{{"data", (*e)["convites"]}});
        if (partes.size() == 2 && m == u"POST") {
            const bool link = corpo.value("link", Json(false)) == true;
            const QString email = texto(corpo, "email").trimmed();
            // A link is not tied to an address, so the two address checks apply only to e-mail
            // invitations. Both run before an id is taken, and a refused request leaves nothing
            // behind.
            if (!link && !email.contains(u'@'))
                return erro(400, "convite_email", u"Esse e-mail não parece certo."_s);
            if (!link && eq.emailsRecusados.contains(email, Qt::CaseInsensitive))
                return erro(422, "convite_recusado", u"Esse e-mail não recebe mensagens."_s);
            const QString id = eq.novoId("convite");
            // The token is the first 32 of the 64 hex digits of the id's SHA-256, so the same id
            // gives the same token in each run.
            const QString token = QString::fromLatin1(
                QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
            const QString papel = texto(corpo, "papel").isEmpty() ? u"membro"_s : texto(corpo, "papel");
            // A link lasts at least one hour, even when 0 or a negative number is asked for. An
            // e-mail invitation always gets 168 hours, which is 604800 seconds in "expira_em".
            const qint64 horas = link ? std::max<qint64>(1, inteiro(corpo, "horas")) : 24 * 7;
            Json c{{"id", json::js(id)},
                   {"tipo", link ? "link" : "email"},
                   {"email", json::js(email)},
                   {"papel", json::js(papel)},
                   {"usos", 0},
                   {"max_usos", inteiro(corpo, "max_usos")},
                   {"expira_em", agoraS() + horas * 3600},
                   {"enviado_em", link ? 0 : agoraS()},
                   {"convidado_por", json::js(t.nome)},
                   {"token", json::js(token)},
                   {"link", json::js(u"https://lumora.example/equipe/convite/"_s + token)}};
            (*e)["convites"].push_back(c);
            // A link has no recipient, so its log entry is written with an empty target.
            v.registrar(*e, link ? u"criou_link"_s : u"convidou"_s, link ? QString() : email);
            v.tocarEquipe(*e);
            return comJson(200, c);
        }
        if (partes.size() >= 3) {
            Json& lista = (*e)["convites"];
            for (auto it = lista.begin(); it != lista.end(); ++it) {
                if (texto(*it, "id") != partes[2]) continue;
                if (partes.size() == 3 && m == u"DELETE") {
                    // The iterator is dead after this, and the block returns before the loop could
                    // use it.
                    lista.erase(it);
                    v.tocarEquipe(*e);
                    return comJson(200, Json{{"ok", true}});
                }
                // Resending only renews "enviado_em". The token and the expiry stay as they were
                // when the invitation was created.
                if (partes.size() == 4 && partes[3] == u"reenviar" && m == u"POST") {
                    (*it)["enviado_em"] = agoraS();
                    v.tocarEquipe(*e);
                    return comJson(200, Json{{"ok", true}});
                }
                return semRoteiro();
            }
            return erro(404, "convite_nao_encontrado", u"Esse convite não existe mais."_s);
        }
        return semRoteiro();
    }
    if (sub == u"salas" && partes.size() == 2) {
        if (m == u"GET") {
            Json dados = Json::array();
            // The stored rooms are filtered by visibility, so a private group is absent from the
            // list even for an admin who is not in it.
            for (const Json& s : std::as_const(eq.salas))
                if (texto(s, "equipe_id") == primeiro && v.veEu(s)) dados.push_back(v.mapa(s));
            return comJson(200, Json{{"data", dados}});
        }
        if (m == u"POST") {
            const QString tipo = texto(corpo, "tipo");
            const auto pode = [&](const char* acao, const char* padrao) {
                return eAdmin(meuPapel) ||
                       e->value("permissoes", Json::object()).value(acao, Json(padrao)) == Json("todos");
            };
            Json s{{"tipo", json::js(tipo)}};
            if (tipo == u"direta") {
                const QString com = texto(corpo, "com");
                // "ia" is not in the member list, so it is let through by name. Anyone else, the
                // caller included, has to be a member.
                if (com != u"ia" && !v.membro(*e, com))
                    return erro(404, "membro_nao_encontrado", u"Essa pessoa não está na equipe."_s);
                // One direct conversation per pair.
                for (const Json& x : std::as_const(eq.salas))
                    if (texto(x, "equipe_id") == primeiro && texto(x, "tipo") == u"direta" &&
                        contem(x["membros"], eu) && contem(x["membros"], com) &&
                        x["membros"].size() == (com == eu ? 1u : 2u))
                        return comJson(200, Json{{"id", x["id"]}, {"sala", v.mapa(x)}});
                // The room lists people only, so a chat with the AI or with oneself holds just the
                // caller's id.
                s["membros"] = com == u"ia" || com == eu ? Json::array({json::js(eu)})
                                                         : Json::array({json::js(eu), json::js(com)});
                s["nome"] = com == u"ia" ? "IA da equipe" : "";
            } else if (tipo == u"grupo") {
                if (!pode("cria_grupo", "todos")) return soAdmins();
                if (texto(corpo, "nome").trimmed().isEmpty())
                    return erro(400, "sala_nome", u"Dê um nome ao grupo."_s);
                // The creator always comes first. Ids outside the team and repeated ids are
                // dropped without an error: a body with B, B and a stranger gives the creator and
                // B.
                Json membros = Json::array({json::js(eu)});
                for (const Json& x : corpo.value("membros", Json::array()))
                    if (v.membro(*e, json::formaDeTexto(x)) && !contem(membros, json::formaDeTexto(x)))
                        membros.push_back(json::js(json::formaDeTexto(x)));
                s["membros"] = membros;
                s["nome"] = json::js(texto(corpo, "nome").trimmed());
            } else if (tipo == u"canal") {
                if (!pode("cria_canal", "admins")) return soAdmins();
                if (texto(corpo, "nome").trimmed().isEmpty())
                    return erro(400, "sala_nome", u"Dê um nome ao canal."_s);
                // A channel stores no member list, because ve and pessoasDa take its people from
                // the team.
                s["nome"] = json::js(texto(corpo, "nome").trimmed());
            } else if (tipo == u"ia") {
                if (!pode("compartilha", "todos")) return soAdmins();
                s["titulo"] = json::js(texto(corpo, "titulo").trimmed());
                for (const char* chave : {"modelo", "modo", "origem"})
                    if (corpo.contains(chave)) s[chave] = corpo[chave];
                Json membros = Json::array({json::js(eu)});
                // Ids are not checked against the team here as they are for a group. One from
                // outside still opens nothing, since ve and pessoasDa both require a role in the
                // team.
                for (const Json& x : corpo.value("membros", Json::array()))
                    if (!contem(membros, json::formaDeTexto(x)))
                        membros.push_back(json::js(json::formaDeTexto(x)));
                s["membros"] = membros;
                // Naming nobody means sharing with the whole team: a missing or empty "membros"
                // sets this to true, while a single id restricts the room to that person and the
                // creator.
                s["toda_equipe"] = corpo.value("membros", Json::array()).empty();
            } else {
                return erro(400, "sala_tipo", u"Tipo de conversa desconhecido."_s);
            }
            const QString salaId = eq.criarSala(primeiro, s, eu);
            // Copies the history sent with the request into the new room in its given order.
            // Entries with the role "assistant" become AI messages and all others become prompts.
            for (const Json& h : corpo.value("mensagens", Json::array())) {
                eq.mensagemNaSala(salaId, eu, texto(h, "texto"),
                                  texto(h, "papel") == u"assistant" ? u"ia"_s : u"prompt"_s);
                // Sets the client's id on the message just added, so it depends on that message
                // being the last in the list.
                eq.mensagens[salaId].last()["cid"] = json::js(texto(h, "cid"));
            }
            // Comes after the copied history so that the sharing notice stands at its end. As a
            // system line it does not add to the unread count.
            if (tipo == u"ia" && corpo.contains("origem"))
                eq.mensagemNaSala(salaId, eu, t.nome + u" compartilhou esta conversa com a equipe."_s,
                                  u"sistema"_s);
            // The room is fetched again by its id, because s is only the draft handed to criarSala
            // and the map needs the stored room.
            return comJson(200, Json{{"id", json::js(salaId)}, {"sala", v.mapa(*eq.sala(salaId))}});
        }
    }
    if ((sub == u"tarefas" || sub == u"memoria") && partes.size() == 2) {
        const char* lista = sub == u"tarefas" ? "tarefas" : "memoria";
        if (m == u"GET") {
            Json r{{"data", (*e)[lista]}};
            // Members can read the memory whatever their role; this flag tells the client whether
            // the caller may also change it.
            if (sub == u"memoria") r["pode_editar"] = eAdmin(meuPapel);
            return comJson(200, r);
        }
        if (m == u"POST") {
            if (sub == u"tarefas") {
                if (texto(corpo, "titulo").trimmed().isEmpty())
                    return erro(400, "tarefa_titulo", u"Dê um título à tarefa."_s);
                // A task may be created without anyone responsible. When an id is given it must
                // belong to a current member.
                const QString responsavel = texto(corpo, "responsavel_id");
                if (!responsavel.isEmpty() && !v.membro(*e, responsavel))
                    return erro(404, "membro_nao_encontrado", u"Essa pessoa não está na equipe."_s);
                Json tarefa{
                    {"id", json::js(eq.novoId("tarefa"))},
                    {"titulo", json::js(texto(corpo, "titulo").trimmed())},
                    {"estado", "aberta"},
                    {"responsavel_id", json::js(responsavel)},
                    {"responsavel_nome", json::js(responsavel.isEmpty() ? QString() : v.nomeDe(responsavel))},
                    {"criada_por", json::js(eu)},
                    {"criada_em", agoraS()}};
                // A task made from a room message keeps where it came from.
                if (corpo.contains("sala_id")) tarefa["sala_id"] = corpo["sala_id"];
                if (corpo.contains("mensagem_id")) tarefa["mensagem_id"] = corpo["mensagem_id"];
                (*e)["tarefas"].push_back(tarefa);
                v.tocarEquipe(*e);
                return comJson(200, tarefa);
            }
            // Only memory requests get this far, as the task branch above has returned in all its
            // paths. Tasks are therefore open to plain members and memory edits are not.
            if (!eAdmin(meuPapel)) return soAdmins();
            const QString id = texto(corpo, "id");
            // An id in the body means editing that entry. The question and the answer are both
            // overwritten, so one left out of the request becomes blank, while the author and time
            // stay.
            for (Json& x : (*e)["memoria"])
                if (!id.isEmpty() && texto(x, "id") == id) {
                    x["pergunta"] = corpo.value("pergunta", Json(""));
                    x["resposta"] = corpo.value("resposta", Json(""));
                    v.tocarEquipe(*e);
                    return comJson(200, x);
                }
            // An id that matched nothing is an error and does not create a new entry; only a
            // request without an id goes on to add one.
            if (!id.isEmpty()) return erro(404, "nao_encontrado", u"Isso não existe mais."_s);
            Json item{{"id", json::js(eq.novoId("memoria"))},
                      {"pergunta", corpo.value("pergunta", Json(""))},
                      {"resposta", corpo.value("resposta", Json(""))},
                      {"autor_id", json::js(eu)},
                      {"criado_por", json::js(t.nome)},
                      {"quando", agoraS()}};
            (*e)["memoria"].push_back(item);
            v.tocarEquipe(*e);
            return comJson(200, item);
        }
    }
    // The log is open to members of any role, in the order the entries were added.
    if (sub == u"registro" && partes.size() == 2 && m == u"GET")
        return comJson(200, Json{{"data", (*e)["registro"]}});
    if (sub == u"uso" && partes.size() == 2 && m == u"GET") {
        // The month's figures: prompts and messages counted from the rooms, the tokens a
        // test put in "uso_tokens" (by person id), what the team paid in "uso_pago".
        Json porPessoa = Json::array();
        const Json tokens = e->value("uso_tokens", Json::object());
        const Json pagos = e->value("uso_pago", Json::object());
        Json porSala = Json::array();
        // Counted by author id over the team's rooms in one pass and read back below for each
        // member. An author who is missing from a table counts as 0.
        QHash<QString, qint64> prompts, mensagens;
        QMap<QString, qint64> porDia;
        for (const Json& s : std::as_const(eq.salas)) {
            if (texto(s, "equipe_id") != primeiro) continue;
            qint64 daSala = 0;
            for (const Json& x : eq.mensagens.value(texto(s, "id"))) {
                const QString autor = texto(x, "autor_id");
                if (texto(x, "tipo") == u"prompt") {
                    ++prompts[autor];
                    ++daSala;
                    // The day is taken in the machine's local time, so a message near midnight may
                    // fall on another date elsewhere. The year-first format makes the map's text
                    // order the same as date order.
                    porDia[QDateTime::fromSecsSinceEpoch(inteiro(x, "criada_em"))
                               .toString(u"yyyy-MM-dd"_s)]++;
                } else if (texto(x, "tipo") != u"sistema" && autor != u"ia") {
                    ++mensagens[autor];
                }
            }
            // Only AI rooms and channels get a line of their own, yet prompts from other rooms
            // still count per person and per day. With 2 prompts in a channel and 3 in a group,
            // the person shows 5 and the rooms add up to 2.
            if (texto(s, "tipo") == u"ia" || texto(s, "tipo") == u"canal")
                porSala.push_back(Json{{"sala", s.value("nome", Json(""))},
                                       {"tipo", s["tipo"]},
                                       {"prompts", daSala},
                                       {"tokens", 0}});
        }
        // Built from the current members, so someone without messages still gets a line with
        // zeros. A person who left has no line, though their prompts remain in the room and day
        // figures.
        for (const Json& mb : (*e)["membros"]) {
            const QString u = texto(mb, "user_id");
            const Titular* pessoa = titularPorId(u);
            Json linha{{"user_id", json::js(u)},
                       {"nome", json::js(v.nomeDe(u))},
                       {"foto", json::js(pessoa ? pessoa->foto : QString())},
                       {"prompts", prompts.value(u)},
                       {"tokens", tokens.value(u.toStdString(), Json(0))},
                       {"mensagens", mensagens.value(u)}};
            // The key is added only when there is a figure for the person, which lets a client
            // tell "nothing recorded" from a recorded 0.
            if (pagos.contains(u.toStdString())) linha["pago_equipe"] = pagos[u.toStdString()];
            porPessoa.push_back(linha);
        }
        Json dias = Json::array();
        // Only days with at least one prompt are in the map, so the list can have gaps between
        // dates.
        for (auto it = porDia.cbegin(); it != porDia.cend(); ++it)
            dias.push_back(Json{{"dia", json::js(it.key())}, {"prompts", it.value()}});
        return comJson(200, Json{{"por_pessoa", porPessoa}, {"por_sala", porSala}, {"por_dia", dias}});
    }
    // Reached by a known team with a path or method that no block took, such as an unsupported
    // method on "salas" or "tarefas".
    return semRoteiro();
}

} // namespace apoio
