// The workspace structure mirror: folders, projects, folder order and the chat marks,
// merged item by item by their stamps with the account's record, applied here and
// written back when anything differs.

#include "core/espelho/espelho.h"

#include "core/espelho/vida_do_espelho.h"

#include "core/base/depuracao.h"
#include "core/projetos/projeto.h"
#include "data/db.h"
#include "data/store.h"

#include <algorithm>
#include <vector>

namespace {

// A value that is not an object and an absent field both give an empty text, so callers need no
// separate check.
QString texto(const Json& o, const char* chave) {
    const Json* v = o.is_object() ? json::campo(o, chave) : nullptr;
    return v ? json::formaDeTexto(*v) : QString();
}

// Fractions are cut towards zero, 12.9 giving 12. Anything that is not a number, a numeric text
// included, counts as stamp 0.
qint64 inteiro(const Json& v) {
    if (v.is_number_integer()) return v.get<qint64>();
    if (v.is_number()) return qint64(v.get<double>());
    return 0;
}

// An absent or malformed field gives an empty map, which the merge treats as having nothing to
// add.
QMap<QString, qint64> carimbosDe(const Json& espaco, const char* chave) {
    QMap<QString, qint64> r;
    const Json* o = json::campo(espaco, chave);
    if (!o || !o->is_object()) return r;
    for (const auto& [k, v] : o->items())
        r.insert(QString::fromStdString(k), inteiro(v));
    return r;
}

// `semBrancos` drops blank entries, but the texts kept are not trimmed. The folder order is read
// without it, so its entries keep their positions for the comparison.
QStringList textosDe(const Json& espaco, const char* chave, bool semBrancos) {
    QStringList r;
    const Json* a = json::campo(espaco, chave);
    if (!a || !a->is_array()) return r;
    for (const Json& v : *a) {
        const QString t = json::formaDeTexto(v);
        if (semBrancos && t.trimmed().isEmpty()) continue;
        r.append(t);
    }
    return r;
}

Json objetoDeCarimbos(const QMap<QString, qint64>& m) {
    Json o = Json::object();
    for (auto it = m.cbegin(); it != m.cend(); ++it)
        o[json::utf8(it.key())] = it.value();
    return o;
}

Json listaDeTextos(const QStringList& l) {
    Json a = Json::array();
    for (const QString& t : l)
        a.push_back(json::utf8(t));
    return a;
}

// Everything other than "ssh" and "rede", a missing field included, is treated as local.
QString onde(const Json& p) {
    const QString o = texto(p, "onde");
    return o == u"ssh" || o == u"rede" ? o : QStringLiteral("local");
}

bool localComDono(const Json& p) {
    return onde(p) == u"local" && !texto(p, "dono").trimmed().isEmpty();
}

// 0 stands for a folder never checked, so any real check is newer. The field is tested before
// indexing because `operator[]` on a const object requires the key to exist.
qint64 verificadaEm(const Json& p) {
    const Json* e = json::campo(p, "pasta_estado");
    return e && e->is_object() && json::campo(*e, "verificada_em") ? inteiro((*e)["verificada_em"]) : 0;
}

// A project as the account gives it: texts as texts, the port 22 when missing, the folder
// check only for local projects with an owner.
Json projetoDaConta(const Json& entrada) {
    Json p = entrada;
    if (!json::campo(p, "porta")) p["porta"] = 22;
    if (!localComDono(p)) p.erase("pasta_estado");
    return p;
}

// Kind, owner or user, host, port and path: the same place on every device.
QString identidade(const Json& p) {
    const QString dono = texto(p, "dono").trimmed();
    // The zero character keeps neighbouring fields apart: without it, host "ab" with port "1" and
    // host "a" with port "b1" would read the same.
    return onde(p) + QChar(0) + (dono.isEmpty() ? texto(p, "usuario") : dono) + QChar(0) + texto(p, "host") +
           QChar(0) + texto(p, "porta") + QChar(0) + texto(p, "caminho");
}

// Joins the fields whose change counts as a different project. The folder check takes part only
// for local projects with an owner, the same ones that keep it in `projetoDaConta`, and a missing
// port equals 22. A dropped check or an implied port therefore causes no save.
QString assinatura(const Json& p) {
    QString verificada;
    QString ausente;
    if (localComDono(p))
        if (const Json* e = json::campo(p, "pasta_estado"); e && e->is_object()) {
            if (const Json* v = json::campo(*e, "verificada_em")) verificada = json::formaDeTexto(*v);
            if (const Json* v = json::campo(*e, "ausente_desde")) ausente = json::formaDeTexto(*v);
        }
    const Json* porta = json::campo(p, "porta");
    const QStringList campos{texto(p, "nome").trimmed(),
                             texto(p, "caminho"),
                             onde(p),
                             texto(p, "host"),
                             texto(p, "usuario"),
                             porta ? json::formaDeTexto(*porta) : QStringLiteral("22"),
                             texto(p, "dono"),
                             verificada,
                             ausente};
    return campos.join(QChar(0));
}

// Projects without a name are left out and, for a repeated name, the last one stands. Being keyed
// by name, two lists in different order compare equal.
QMap<QString, QString> assinaturas(const QList<Json>& projetos) {
    QMap<QString, QString> r;
    for (const Json& p : projetos) {
        const QString nome = texto(p, "nome").trimmed();
        if (!nome.isEmpty()) r.insert(nome, assinatura(p));
    }
    return r;
}

// Loses order and repetitions, which is why callers comparing folder lists also compare their
// sizes.
QSet<QString> conjunto(const QStringList& l) {
    return QSet<QString>(l.cbegin(), l.cend());
}

} // namespace

namespace app_state {

MarcaAplicada aplicarMarcaDaConta(qint64 emDaConversa, qint64 emDaMarca, bool codigo, bool zu, bool zuDaMarca,
                                  const QString& projeto, const QString& pastaDaMarca) {
    MarcaAplicada r;
    r.projeto = projeto;
    // A conversation with no folder takes the mark's folder whatever the stamps. Otherwise the
    // mark must be strictly newer: a conversation in "A" stamped 100 stays there against a mark
    // for "B" at 100 and moves at 101. A newer mark with an empty folder takes the conversation
    // out of its own.
    if ((!pastaDaMarca.isEmpty() && projeto.isEmpty()) ||
        (pastaDaMarca != projeto && emDaConversa < emDaMarca))
        r.projeto = pastaDaMarca;
    // `zu` only ever turns on here, whichever side has it. `codigo` is then recomputed, so `mudou`
    // can be true from a stale stored `codigo` alone, with folder and `zu` unchanged.
    r.zu = zu || zuDaMarca;
    r.codigo = !r.projeto.trimmed().isEmpty() && !r.zu;
    r.mudou = r.projeto != projeto || r.zu != zu || r.codigo != codigo;
    return r;
}

bool marcaLocalVenceNoEspaco(const MarcaDoChat& local, const std::optional<MarcaDoChat>& remota) {
    if (!remota || local.em > remota->em) return true;
    // On equal stamps the account wins, unless it has no folder and the local mark has one: at 100
    // each, local "A" beats an empty folder but not "B".
    return local.em == remota->em && !local.pasta.isEmpty() && remota->pasta.isEmpty();
}

QMap<QString, MarcaDoChat> marcasLocaisDoEspaco(const QList<Conversation>& conversas) {
    QMap<QString, MarcaDoChat> r;
    for (const Conversation& c : conversas) {
        const QString remoto = c.remoteId.value_or(QString()).trimmed();
        const QString chave = !remoto.isEmpty() ? remoto : c.id;
        // Milliseconds are cut to seconds to match the account's stamps, so 1,999 becomes 1 and
        // two changes within a second tie.
        r.insert(chave, {!c.projeto.trimmed().isEmpty() && !c.zu, c.updatedAt / 1000, c.zu, c.projeto});
    }
    return r;
}

QSet<QString> idsDeProjetosAusentes(const QList<Conversation>& conversas,
                                    const QHash<QString, QString>& pastaDoChat) {
    QSet<QString> conhecidas;
    for (const Conversation& c : conversas) {
        // Both ids count as known, because a mark may have been keyed by the local id before the
        // conversation got a remote one.
        conhecidas.insert(c.id);
        const QString remoto = c.remoteId.value_or(QString()).trimmed();
        if (!remoto.isEmpty()) conhecidas.insert(remoto);
    }
    QSet<QString> r;
    for (auto it = pastaDoChat.cbegin(); it != pastaDoChat.cend(); ++it)
        if (!it.value().trimmed().isEmpty() && !conhecidas.contains(it.key())) r.insert(it.key());
    return r;
}

bool nomeApagado(const QString& nome, const QMap<QString, qint64>& em,
                 const QMap<QString, qint64>& apagadas) {
    const auto d = apagadas.constFind(nome);
    // A tie counts as deleted, and a name without a creation stamp counts as created at 0. With a
    // deletion at 50, a creation at 50 stays deleted and one at 51 brings the name back.
    return d != apagadas.cend() && d.value() >= em.value(nome, 0);
}

QMap<QString, qint64> juntarCarimbos(QMap<QString, qint64> local, const QMap<QString, qint64>& remoto) {
    // Keys are never removed, so a deletion known to one side survives the merge: local {a: 5, b:
    // 9} with remote {a: 7, b: 3} gives {a: 7, b: 9}.
    for (auto it = remoto.cbegin(); it != remoto.cend(); ++it)
        if (it.value() > local.value(it.key(), 0)) local.insert(it.key(), it.value());
    return local;
}

bool projetosDoEspacoDiferem(const QList<Json>& a, const QList<Json>& b) {
    return assinaturas(a) != assinaturas(b);
}

// The stamp maps are compared whole, so a differing stamp asks for a save even when both sides
// list the same names. Order is ignored, and the folder count reveals a repeated name.
bool estruturaDoEspacoPrecisaSalvar(const EstruturaDoEspaco& local, const EstruturaDoEspaco& remota) {
    return conjunto(local.pastas) != conjunto(remota.pastas) || local.pastas.size() != remota.pastas.size() ||
           local.pastasEm != remota.pastasEm || local.pastasApagadas != remota.pastasApagadas ||
           conjunto(local.nomesDeProjetos) != conjunto(remota.nomesDeProjetos) ||
           local.projetosEm != remota.projetosEm || local.projetosApagados != remota.projetosApagados;
}

} // namespace app_state

QCoro::Task<QList<Conversation>> EspelhoDaConta::conversasParaSincronizarEspaco() {
    const vida_do_espelho::Uso uso(this);
    Db::FiltroDaLista filtro;
    filtro.conta = _a.contaDasConversas();
    co_return co_await _a.banco().listConversations(filtro);
}

QCoro::Task<> EspelhoDaConta::sincronizarEspaco() {
    const vida_do_espelho::Uso uso(this);
    // Named first (see core/base/gcc12.h).
    // A retired mirror's drain may ask for one more pass: it runs none.
    SincroniaCoalescida::Trabalho passada = [this]() -> QCoro::Task<> {
        const vida_do_espelho::Uso uso(this);
        if (vida_do_espelho::aposentado(this)) co_return;
        co_await _sincronizarEspacoUmaVez();
    };
    co_await _sincroniaDoEspaco.executar(passada);
}

// Fetches the account's record, merges folders and projects by stamp, then the chat marks, applies
// those to the rows, publishes the views, settles the folder order and uploads the whole result if
// anything differed. A failure at any step is logged and ends the pass; what was already stored
// stays, and a later pass merges from there.
QCoro::Task<> EspelhoDaConta::_sincronizarEspacoUmaVez() {
    const vida_do_espelho::Uso uso(this);
    // A retired mirror stops at its next step: the state it would write belongs to its successor.
    const auto parou = [this] { return vida_do_espelho::aposentado(this); };
    if (parou() || !_a.provedorDaSincronia()) co_return;
    try {
        const auto cliente = co_await _cliente();
        if (parou() || !cliente) co_return;
        const Json remoto = co_await cliente->espaco();
        if (parou()) co_return;
        // Read here because it waits on the database, which the merge below must not do.
        const QList<Conversation> listadas = co_await conversasParaSincronizarEspaco();
        if (parou()) co_return;
        Store& s = _a.loja();
        using app_state::juntarCarimbos;
        using app_state::nomeApagado;

        // From here to the stores below nothing waits, so a folder or project change made
        // meanwhile on this thread is either read here or requests the next pass.
        app_state::EstruturaDoEspaco daConta{
            textosDe(remoto, "pastas", true),      carimbosDe(remoto, "pastas_em"),
            carimbosDe(remoto, "pastas_apagadas"), {},
            carimbosDe(remoto, "projetos_em"),     carimbosDe(remoto, "projetos_apagados")};
        QList<Json> projetosDaConta;
        if (const Json* a = json::campo(remoto, "projetos"); a && a->is_array())
            for (const Json& p : *a)
                if (p.is_object()) {
                    projetosDaConta.append(p);
                    daConta.nomesDeProjetos.append(texto(p, "nome").trimmed());
                }

        // Folders.
        const auto pastasEmAntes = s.pastasEm();
        const auto pastasApagadasAntes = s.pastasApagadas();
        const QStringList pastasAntes = s.pastas();
        // Stamps are merged before any name is judged. A folder created here at 10 and deleted on
        // the account at 20 disappears; recreated on either side at 30, it stays.
        const auto e = juntarCarimbos(pastasEmAntes, daConta.pastasEm);
        const auto d = juntarCarimbos(pastasApagadasAntes, daConta.pastasApagadas);
        QStringList f;
        for (const QString& nome : pastasAntes + daConta.pastas)
            if (!nome.trimmed().isEmpty() && !nomeApagado(nome, e, d) && !f.contains(nome)) f.append(nome);
        std::sort(f.begin(), f.end());
        // QCoro tasks start as soon as they are called, so each setter already runs up to its
        // first wait when pushed. The list only postpones waiting for them, which keeps the merge
        // free of suspensions.
        std::vector<QCoro::Task<bool>> escritas;
        if (e != pastasEmAntes) escritas.push_back(s.setPastasEm(e));
        if (d != pastasApagadasAntes) escritas.push_back(s.setPastasApagadas(d));

        // Projects.
        const QString aparelho = _a.esteAparelho().trimmed();
        const QList<Json> recentes = _a.projetosDoEspaco();
        const auto projetosEmAntes = s.projetosEm();
        const auto projetosApagadosAntes = s.projetosApagados();
        const auto pe = juntarCarimbos(projetosEmAntes, daConta.projetosEm);
        const auto pd = juntarCarimbos(projetosApagadosAntes, daConta.projetosApagados);
        QList<Json> p;
        // Deletions apply to the local projects first; the account's entries are then merged into
        // the survivors, which keep their order.
        for (const Json& projeto : recentes)
            if (!nomeApagado(texto(projeto, "nome").trimmed(), pe, pd)) p.append(projeto);
        // Searches the list as it grows, so a name the account repeats meets its first entry
        // instead of being appended twice.
        const auto indiceDe = [&p](const QString& nome) -> qsizetype {
            for (qsizetype i = 0; i < p.size(); ++i)
                if (texto(p[i], "nome").trimmed() == nome) return i;
            return -1;
        };
        // The owner decides when there is one. Without it, a path in a form this platform can use
        // is taken as belonging here.
        const auto desteAparelho = [&aparelho](const Json& y) {
            const QString dono = texto(y, "dono").trimmed();
            if (!dono.isEmpty()) return dono == aparelho;
            return projeto::caminhoCompativelComPlataforma(texto(y, "caminho"));
        };
        for (const Json& entrada : std::as_const(projetosDaConta)) {
            const QString nome = texto(entrada, "nome").trimmed();
            if (nome.isEmpty() || nomeApagado(nome, pe, pd)) continue;
            const Json x = projetoDaConta(entrada);
            const qsizetype i = indiceDe(nome);
            if (i < 0) {
                p.append(x);
                continue;
            }
            const Json& y = p[i];
            // A local project of another device is replaced whole when the owner agrees and the
            // account's stamp is newer. The comparison needs `projetosEmAntes`: the merged `pe` is
            // already at least the account's stamp, so against it the test could never hold.
            if (onde(y) == u"local" && onde(x) == u"local" && !desteAparelho(y) &&
                texto(y, "dono").trimmed() == texto(x, "dono").trimmed() &&
                daConta.projetosEm.value(nome, 0) > projetosEmAntes.value(nome, 0)) {
                p[i] = x;
                continue;
            }
            // Remote projects and those of this device keep their local entry; the account's
            // version does not overwrite them.
            if (onde(y) != u"local" || desteAparelho(y)) continue;
            // For the same place on another device only the folder check is taken, and only if
            // later: one made at 200 replaces one made at 150, while the other fields stay.
            if (identidade(y) == identidade(x) && verificadaEm(x) > verificadaEm(y)) {
                Json copia = y;
                copia["pasta_estado"] = x["pasta_estado"];
                p[i] = copia;
            }
        }
        if (pe != projetosEmAntes) escritas.push_back(s.setProjetosEm(pe));
        if (pd != projetosApagadosAntes) escritas.push_back(s.setProjetosApagados(pd));

        // What differs.
        const bool pastasMudaram = conjunto(f) != conjunto(pastasAntes) || f.size() != pastasAntes.size();
        if (pastasMudaram) escritas.push_back(s.setPastas(f));
        // The merged list is compared twice, with what this device had and with what the account
        // sent. The first decides whether the registry is replaced here, the second whether the
        // account needs the result.
        const bool projetosMudaramAqui = app_state::projetosDoEspacoDiferem(p, recentes);
        const bool projetosDiferemDaConta = app_state::projetosDoEspacoDiferem(p, projetosDaConta);
        QStringList nomes;
        for (const Json& projeto : std::as_const(p))
            nomes.append(texto(projeto, "nome").trimmed());
        const bool estruturaDifere =
            app_state::estruturaDoEspacoPrecisaSalvar({f, e, d, nomes, pe, pd}, daConta);
        const bool estruturaMudou =
            pastasMudaram || projetosMudaramAqui || projetosDiferemDaConta || estruturaDifere;
        // The projects are replaced before the writes are waited for: a project added here
        // meanwhile would be dropped by the list read above.
        if (projetosMudaramAqui) co_await _a.substituirProjetosDoEspaco(p);
        if (parou()) co_return;
        // These writes are finished before the chat marks are handled. The list is then emptied
        // because it is reused for the folder order, and a task already awaited must not be
        // awaited again.
        for (auto& t : escritas)
            co_await std::move(t);
        if (parou()) co_return;
        escritas.clear();

        // Chat marks.
        QMap<QString, MarcaDoChat> m;
        if (const Json* chats = json::campo(remoto, "chats"); chats && chats->is_object())
            for (const auto& [k, v] : chats->items()) {
                const Json* em = v.is_object() ? json::campo(v, "em") : nullptr;
                const Json* zu = v.is_object() ? json::campo(v, "zu") : nullptr;
                const Json* codigo = v.is_object() ? json::campo(v, "codigo") : nullptr;
                // Only a literal true sets a flag; 1 or "true" do not. A mark that is not an
                // object becomes one with stamp 0 and no folder, which a local mark with a later
                // stamp replaces.
                m.insert(QString::fromStdString(k), {codigo && *codigo == Json(true), em ? inteiro(*em) : 0,
                                                     zu && *zu == Json(true), texto(v, "pasta")});
            }
        bool marcasMudaram = false;
        const auto locais = app_state::marcasLocaisDoEspaco(listadas);
        for (auto it = locais.cbegin(); it != locais.cend(); ++it) {
            const MarcaDoChat& l = it.value();
            const std::optional<MarcaDoChat> r =
                m.contains(it.key()) ? std::optional(m.value(it.key())) : std::nullopt;
            if (app_state::marcaLocalVenceNoEspaco(l, r)) {
                // Even when the local mark wins, a `zu` set on the account is carried over, so
                // neither side can clear it by being newer.
                const MarcaDoChat nova{l.codigo, l.em, l.zu || (r && r->zu), l.pasta};
                if (!r || *r != nova) marcasMudaram = true;
                m.insert(it.key(), nova);
            } else if (l.zu && !r->zu) {
                // `r` holds a value here, because a missing account mark always lets the local one
                // win. The account's folder and stamp stay and only `zu` is added.
                MarcaDoChat nova = *r;
                nova.zu = true;
                m.insert(it.key(), nova);
                marcasMudaram = true;
            }
        }
        // `codigo` is recomputed for every mark, including those of chats not listed on this
        // device: true needs a folder and no `zu`. A correction counts as a change, so it is sent
        // back.
        for (auto it = m.begin(); it != m.end(); ++it) {
            const bool canonico = !it.value().pasta.trimmed().isEmpty() && !it.value().zu;
            if (it.value().codigo != canonico) {
                it.value().codigo = canonico;
                marcasMudaram = true;
            }
        }
        for (const Conversation& listada : listadas) {
            const QString chave = listada.remoteId ? *listada.remoteId : listada.id;
            if (!m.contains(chave)) continue;
            const MarcaDoChat marca = m.value(chave);
            // Shared by the listed copy and the fresh row, so both are judged by the same rule
            // against the same mark.
            const auto aplicar = [&marca](const Conversation& x) {
                return app_state::aplicarMarcaDaConta(x.updatedAt / 1000, marca.em, x.codigo, x.zu, marca.zu,
                                                      x.projeto, marca.pasta);
            };
            // Tested on the listed copy first, so conversations already in line with their mark
            // cost no database read.
            if (!aplicar(listada).mudou) continue;
            // The copy listed above is as old as this pass: the row is read again right before
            // it is written, so a rename or a folder change made meanwhile is kept (a newer
            // folder change also wins over the mark).
            auto lendo = _a.banco().getConversation(listada.id);
            std::optional<Conversation> atual = co_await std::move(lendo);
            if (parou()) co_return;
            // The conversation was deleted while the pass waited; writing the listed copy would
            // bring it back.
            if (!atual) continue;
            Conversation c = std::move(*atual);
            const auto r = aplicar(c);
            if (!r.mudou) continue;
            c.codigo = r.codigo;
            c.zu = r.zu;
            c.projeto = r.projeto;
            co_await _a.banco().upsertConversation(c);
            if (parou()) co_return;
            co_await _a.acertarMotorDe(c, r.codigo);
            if (parou()) co_return;
            // Set for a row change as well, so the list is reloaded at the end and the marks are
            // uploaded.
            marcasMudaram = true;
        }
        QHash<QString, QString> pastaDoChat;
        QSet<QString> pastasComChat;
        QSet<QString> chatsZu;
        QSet<QString> chatsCodigo;
        // The views are built from all the marks, so they also cover chats not on this device yet;
        // `_gravarRemotaUmaVez` reads the folder and the `zu` flag of a newly arrived conversation
        // from them.
        for (auto it = m.cbegin(); it != m.cend(); ++it) {
            if (!it.value().pasta.isEmpty()) {
                pastaDoChat.insert(it.key(), it.value().pasta);
                pastasComChat.insert(it.value().pasta);
            }
            if (it.value().zu) chatsZu.insert(it.key());
            if (it.value().codigo) chatsCodigo.insert(it.key());
        }
        _a.definirVistasDoEspaco(std::move(pastaDoChat), std::move(pastasComChat), std::move(chatsZu),
                                 std::move(chatsCodigo));

        // Folder order: read and stored without a wait in between.
        const QStringList ordemRemota = textosDe(remoto, "ordem_pastas", false);
        const Json* em = json::campo(remoto, "ordem_pastas_em");
        const qint64 ordemRemotaEm = em ? inteiro(*em) : 0;
        const qint64 ordemLocalEm = s.ordemPastasEm();
        bool ordemPuxada = false;
        // The order moves as a whole, by one stamp. With differing lists, local 10 against account
        // 20 pulls the account's order, 20 against 10 sends the local one up, and equal stamps
        // move nothing.
        if (ordemLocalEm < ordemRemotaEm && ordemRemota.join(QChar(0)) != s.ordemPastas().join(QChar(0))) {
            escritas.push_back(s.setOrdemPastas(ordemRemota));
            escritas.push_back(s.setOrdemPastasEm(ordemRemotaEm));
            ordemPuxada = true;
        }
        const QStringList ordemLocal = s.ordemPastas();
        // An order made here after the account's goes up to the account.
        const bool ordemMaisNovaAqui =
            ordemLocalEm > ordemRemotaEm && ordemLocal.join(QChar(0)) != ordemRemota.join(QChar(0));
        // Only the folder order writes can be in the list now; they finish before anything is
        // sent.
        for (auto& t : escritas)
            co_await std::move(t);
        if (parou()) co_return;

        // A missing or zero `revisao` forces the save even when both sides agree.
        const Json* revisao = json::campo(remoto, "revisao");
        if (estruturaMudou || marcasMudaram || ordemPuxada || ordemMaisNovaAqui || !revisao ||
            inteiro(*revisao) == 0) {
            // The body carries the full merged state, deletion stamps included, and not just the
            // differences.
            EspacoZu corpo;
            corpo.pastas = listaDeTextos(f);
            corpo.projetos = Json::array();
            for (const Json& projeto : std::as_const(p))
                corpo.projetos.push_back(projeto);
            corpo.pastasEm = objetoDeCarimbos(e);
            corpo.pastasApagadas = objetoDeCarimbos(d);
            corpo.projetosEm = objetoDeCarimbos(pe);
            corpo.projetosApagados = objetoDeCarimbos(pd);
            // With no local order stamp, both order fields stay unset.
            if (ordemLocalEm != 0) {
                corpo.ordemPastas = listaDeTextos(ordemLocal);
                corpo.ordemPastasEm = ordemLocalEm;
            }
            // With no conversation listed here, `chats` is left unset in the body, although the
            // account's marks were read into `m`.
            if (!listadas.isEmpty()) {
                Json chats = Json::object();
                // The map's keys are unique: appended without the ordered object's linear key
                // search, which made 10,000 marks cost 50 million comparisons.
                auto& entradas = static_cast<Json::object_t::Container&>(chats.get_ref<Json::object_t&>());
                entradas.reserve(std::size_t(m.size()));
                for (auto it = m.cbegin(); it != m.cend(); ++it) {
                    // The flags are written only when true. Reading treats an absent flag as
                    // false, so a mark comes back equal after a round trip.
                    Json entrada = Json::object();
                    entrada["pasta"] = json::utf8(it.value().pasta);
                    entrada["em"] = it.value().em;
                    if (it.value().zu) entrada["zu"] = true;
                    if (it.value().codigo) entrada["codigo"] = true;
                    entradas.emplace_back(json::utf8(it.key()), std::move(entrada));
                }
                corpo.chats = std::move(chats);
            }
            // Sent after the local stores and rows are written. If it fails, the differences
            // remain and the next pass finds them again.
            co_await cliente->salvarEspaco(std::move(corpo));
            if (parou()) co_return;
        }
        if (marcasMudaram) co_await _a.recarregarConversas();
        if (parou()) co_return;
        // Folders, projects or their order changed, so the list is recalculated and the screens
        // told; a change in marks alone needs just the reload above.
        if (estruturaMudou || ordemPuxada) {
            _a.recalcularLista();
            _a.notificar();
        }
    } catch (...) {
        depuracao::escrever(u"[espaco] nao sincronizei: "_qs +
                            depuracao::textoDoErro(std::current_exception()));
    }
}
