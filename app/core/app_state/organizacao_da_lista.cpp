/*
 * Pins conversations and carries out the folder operations of the conversation list. A folder has
 * no record of its own: it is the trimmed `projeto` text on conversations, a name in the Store
 * lists, and sometimes a project in Projetos, so deleting or renaming has to change all of these.
 * Both first collect the stored conversations of the folder and rewrite them one by one, then
 * change the Store, then Projetos. They finish by reloading the list, notifying the screen and
 * starting a workspace sync that is not awaited.
 */
#include "core/app_state/organizacao_da_lista.h"

#include "core/app_state/app_state.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"
#include "core/base/assincrono.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/projeto.h"
#include "core/registros/ids.h"
#include "data/db.h"
#include "data/store.h"

#include <algorithm>

namespace organizacao_da_lista {

namespace {

// A missing key gives none rather than 0, so carimboDepoisDe can tell "never recorded" from a
// recorded time.
std::optional<qint64> valorDe(const MapaDeInteiros& mapa, const QString& chave) {
    const auto it = mapa.constFind(chave);
    return it != mapa.cend() ? std::optional(*it) : std::nullopt;
}

// Every stored conversation of the local account (and of no account) in `pasta`, with the
// loaded ones first as the list holds them.
QCoro::Task<QList<Conversation>> conversasGuardadasNaPasta(QString pasta) {
    AppState& e = AppState::instance();
    QList<Conversation> r;
    QSet<QString> vistas;
    // This pass has no wait in it, so the loaded list cannot change while it is walked. `vistas`
    // then keeps the stored row of the same id from being added a second time.
    for (const Conversation& c : e.conversas)
        if (c.projeto.trimmed() == pasta && !vistas.contains(c.id)) {
            r << c;
            vistas.insert(c.id);
        }
    const QString dono = e.sessaoDaConta().contaDasConversas();
    // The empty account is always queried; the local owner is added only when there is one, so
    // without an owner a single query runs.
    QStringList contas{QString()};
    if (!dono.isEmpty()) contas << dono;
    for (const QString& conta : contas) {
        const QList<Conversation> guardadas = co_await Db::instance().listConversationsDaConta(conta);
        for (const Conversation& c : guardadas)
            if (c.projeto.trimmed() == pasta && !vistas.contains(c.id)) {
                r << c;
                vistas.insert(c.id);
            }
    }
    co_return r;
}

// Writes `conversas` with the folder `nova` and the update time now, one after another.
QCoro::Task<> moverTodas(QList<Conversation> conversas, QString nova) {
    for (Conversation c : conversas) {
        c.projeto = nova;
        c.updatedAt = app_state::nowMs();
        co_await Db::instance().upsertConversation(c);
        // The open conversation is changed after its row was written, and with the same time as
        // the row, so the two do not differ.
        AppState::instance().conversaAberta().editarAtual(c.id, [&](Conversation& aberta) {
            aberta.projeto = nova;
            aberta.updatedAt = c.updatedAt;
        });
    }
}

} // namespace

QString motivoConexao() {
    return QStringLiteral(
        "Esta pasta é uma conexão. Para tirá-la daqui, exclua a conexão em Conexões remotas.");
}

QString motivoComConversas() {
    return QStringLiteral(
        "Esta pasta tem conversas dentro. Mova ou exclua as conversas antes de excluir a pasta.");
}

// Two events in the same second would carry equal times and have no order. With now at 1000, an
// opposite event at 990 gives 1000, one at 1000 gives 1001, and one at 1005, from a clock that
// runs ahead, gives 1006.
qint64 carimboDepoisDe(std::optional<qint64> oposto) {
    const qint64 agora = app_state::nowMs() / 1000;
    return oposto && *oposto >= agora ? *oposto + 1 : agora;
}

// The flag is flipped from the stored row, not from the loaded copy, and an id that is no longer
// stored changes nothing and skips the reload.
QCoro::Task<> togglePin(QString conversaId) {
    const std::optional<Conversation> lida = co_await Db::instance().getConversation(conversaId);
    if (!lida) co_return;
    Conversation c = *lida;
    c.pinned = !c.pinned;
    co_await Db::instance().upsertConversation(c);
    AppState& e = AppState::instance();
    e.conversaAberta().editarAtual(conversaId, [&](Conversation& aberta) { aberta.pinned = c.pinned; });
    co_await e.refreshConversations();
}

int conversasNaPasta(const QString& nome) {
    const QString n = nome.trimmed();
    if (n.isEmpty()) return 0;
    const QList<Conversation>& lista = AppState::instance().conversas;
    return int(std::count_if(lista.cbegin(), lista.cend(),
                             [&](const Conversation& c) { return c.projeto.trimmed() == n; }));
}

std::optional<QString> porQueNaoExcluir(const QString& nome) {
    const QString n = nome.trimmed();
    if (n.isEmpty()) return std::nullopt;
    // The connection is tested before the count: a remote folder holding three conversations
    // answers with the connection reason, since emptying it would not make it deletable.
    for (const Projeto& p : Projetos::instance().recentes())
        if (p.remoto() && p.nome == n) return motivoConexao();
    if (conversasNaPasta(n) > 0) return motivoComConversas();
    return std::nullopt;
}

QCoro::Task<> tirarConversasDaPasta(QString nome) {
    nome = nome.trimmed();
    if (nome.isEmpty()) co_return;
    QList<Conversation> dentro = co_await conversasGuardadasNaPasta(nome);
    co_await moverTodas(std::move(dentro), QString());
    AppState& e = AppState::instance();
    co_await e.refreshConversations();
    e.notificar();
}

QCoro::Task<std::optional<QString>> excluirPasta(QString nome, bool levandoAsConversas, Zona zona) {
    nome = nome.trimmed();
    if (nome.isEmpty()) co_return std::nullopt;
    AppState& e = AppState::instance();
    if (levandoAsConversas) {
        // A connection stays whatever happens to its conversations: refuse before any goes.
        for (const Projeto& p : Projetos::instance().recentes())
            if (p.remoto() && p.nome == nome) co_return motivoConexao();
        // The ids are gathered before the first deletion because each deletion waits, and the
        // loaded list may change during that wait.
        QStringList ids;
        for (const Conversation& c : e.conversas)
            if (c.projeto.trimmed() == nome) ids << c.id;
        for (const QString& id : ids)
            co_await e.deleteConversation(id);
        // What the list did not show (archived conversations) leaves the folder instead.
        QList<Conversation> resto = co_await conversasGuardadasNaPasta(nome);
        // Conversations already handed to deleteConversation are left out, so a row of theirs that
        // is still stored is not written again by the move.
        resto.erase(std::remove_if(resto.begin(), resto.end(),
                                   [&](const Conversation& c) { return ids.contains(c.id); }),
                    resto.end());
        co_await moverTodas(std::move(resto), QString());
        // porQueNaoExcluir counts the loaded list, so the list has to be reloaded before the check
        // below.
        co_await e.refreshConversations();
    }
    // Both ways of deleting pass here, and a refusal leaves the Store lists and the project
    // untouched.
    if (const std::optional<QString> motivo = porQueNaoExcluir(nome)) co_return motivo;

    Store& s = Store::instance();
    QStringList pastas = s.pastas();
    pastas.removeAll(nome);
    co_await s.setPastas(pastas);
    QStringList ordem = s.ordemPastas();
    ordem.removeAll(nome);
    co_await s.setOrdemPastas(ordem);
    MapaDeInteiros apagadas = s.pastasApagadas();
    // The deletion is stamped after the folder's recorded time: a folder recorded at 1000 and
    // deleted within that second gets 1001.
    apagadas.insert(nome, carimboDepoisDe(valorDe(s.pastasEm(), nome)));
    co_await s.setPastasApagadas(apagadas);

    for (const Projeto& p : Projetos::instance().recentes()) {
        if (p.nome != nome || p.remoto()) continue;
        MapaDeInteiros projetosApagados = s.projetosApagados();
        projetosApagados.insert(nome, carimboDepoisDe(valorDe(s.projetosEm(), nome)));
        co_await s.setProjetosApagados(projetosApagados);
        Projetos::instance().esquecer(p);
        break;
    }
    // The current project is left only outside the Sinapse fence, and only when it is the one just
    // deleted.
    if (!Permissoes::naCercaDaSinapse(zona)) {
        const std::optional<Projeto> atual = Projetos::instance().atual();
        if (atual && atual->nome == nome) Projetos::instance().irPara(QString());
    }
    co_await e.refreshConversations();
    e.notificar();
    assincrono::soltar(e.sincronia().sincronizarEspaco(), QStringLiteral("[espaco] "));
    co_return std::nullopt;
}

QCoro::Task<> renomearPasta(QString antigo, QString novo) {
    antigo = antigo.trimmed();
    novo = novo.trimmed();
    if (antigo.isEmpty() || novo.isEmpty() || antigo == novo) co_return;
    QList<Conversation> dentro = co_await conversasGuardadasNaPasta(antigo);
    co_await moverTodas(std::move(dentro), novo);

    Store& s = Store::instance();
    QStringList pastas = s.pastas();
    pastas.removeAll(antigo);
    // Renaming to a name already in use merges the folders: with A and B stored, renaming A to B
    // leaves a single B.
    if (!pastas.contains(novo)) pastas << novo;
    std::sort(pastas.begin(), pastas.end());
    co_await s.setPastas(pastas);

    // A project of the old name takes the new one in its place of the list.
    Projetos& projetos = Projetos::instance();
    QList<Projeto> recentes = projetos.todos();
    bool mudou = false;
    for (Projeto& p : recentes)
        if (p.nome == antigo) {
            p.nome = novo;
            mudou = true;
        }
    if (mudou) {
        // The current project is read before the old name is forgotten, so the test below still
        // knows whether it was the renamed one.
        const std::optional<Projeto> atual = projetos.atual();
        Projeto velho;
        velho.nome = antigo;
        // The old name is forgotten first, then the whole list goes back with the new name already
        // in it, which keeps each project's position.
        projetos.esquecer(velho);
        projetos.substituirRecentes(recentes);
        if (atual && atual->nome == antigo) projetos.irPara(novo);
    }

    AppState& e = AppState::instance();
    co_await e.refreshConversations();
    assincrono::soltar(e.sincronia().sincronizarEspaco(), QStringLiteral("[espaco] "));
    e.notificar();
}

QCoro::Task<> reordenarPastas(QStringList pastas) {
    Store& s = Store::instance();
    co_await s.setOrdemPastas(pastas);
    co_await s.setOrdemPastasEm(app_state::nowMs() / 1000);
    AppState& e = AppState::instance();
    // Only the grouping changes, so the rows are regrouped without reading the conversations
    // again.
    e._recalcularLista();
    e.notificar();
    assincrono::soltar(e.sincronia().sincronizarEspaco(), QStringLiteral("[espaco] "));
}

std::optional<QStringList> ordemComArrasto(const QStringList& pastas, const QString& arrastada,
                                           const QString& alvo) {
    if (arrastada == alvo) return std::nullopt;
    QStringList r = pastas;
    // The dragged name is removed before the target is looked up, so the index fits the shortened
    // list. From A, B, C, dragging C onto A gives C, A, B; dragging A onto C gives B, A, C.
    r.removeAll(arrastada);
    qsizetype i = r.indexOf(alvo);
    if (i < 0) i = r.size();
    r.insert(i, arrastada);
    return r;
}

} // namespace organizacao_da_lista
