// The drawer's menus on the list's organisation: pinning, and the chat folders (moving
// their conversations out, deleting, renaming, reordering), with the plain rules they follow.

#include "core/app_state/lista/organizacao_da_lista.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/servicos.h"
#include "core/base/assincrono.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/projeto.h"
#include "core/registros/ids.h"
#include "data/db.h"
#include "data/store.h"

#include <algorithm>
#include <vector>

namespace {

// A missing key gives none, not the 0 a plain value() would return, so carimboDepoisDe can tell
// "never stamped" from a stored number.
std::optional<qint64> valorDe(const MapaDeInteiros& mapa, const QString& chave) {
    const auto it = mapa.constFind(chave);
    return it != mapa.cend() ? std::optional(*it) : std::nullopt;
}

} // namespace

namespace organizacao_da_lista {

QString motivoConexao() {
    return QStringLiteral(
        "Esta pasta é uma conexão. Para tirá-la daqui, exclua a conexão em Conexões remotas.");
}

QString motivoComConversas() {
    return QStringLiteral(
        "Esta pasta tem conversas dentro. Mova ou exclua as conversas antes de excluir a pasta.");
}

// With the clock at 1000, an opposite stamp of 999 or none gives 1000, one of 1000 gives 1001, and
// one of 1005, set by a clock running ahead, gives 1006. The result is thus strictly later than
// the stamp passed in.
qint64 carimboDepoisDe(std::optional<qint64> oposto) {
    const qint64 agora = app_state::nowMs() / 1000;
    return oposto && *oposto >= agora ? *oposto + 1 : agora;
}

std::optional<QStringList> ordemComArrasto(const QStringList& pastas, const QString& arrastada,
                                           const QString& alvo) {
    if (arrastada == alvo) return std::nullopt;
    QStringList r = pastas;
    // The dragged name goes out before the target is looked up, so the index counts positions in
    // the shortened list. Dragging A onto C in [A, B, C] leaves [B, C], finds C at 1 and gives [B,
    // A, C]; an index taken earlier would be 2 and put A after C.
    r.removeAll(arrastada);
    qsizetype i = r.indexOf(alvo);
    if (i < 0) i = r.size();
    r.insert(i, arrastada);
    return r;
}

} // namespace organizacao_da_lista

using organizacao_da_lista::carimboDepoisDe;
using organizacao_da_lista::motivoComConversas;
using organizacao_da_lista::motivoConexao;

// Gathers the folder's conversations from the list in memory first, then from the database, where
// conversations the list does not hold also turn up. An id found twice keeps its first copy, the
// one in memory. Only the stored name is trimmed here, so callers pass `pasta` already trimmed; a
// blank one would match every conversation without a folder.
QCoro::Task<QList<Conversation>> ListaDeConversas::_conversasGuardadasNaPasta(QString pasta) {
    QList<Conversation> r;
    QSet<QString> vistas;
    for (const Conversation& c : _conversas)
        if (c.projeto.trimmed() == pasta && !vistas.contains(c.id)) {
            r << c;
            vistas.insert(c.id);
        }
    const QString dono = _anfitriao.contaDasConversas();
    QStringList contas{QString()};
    // An empty owner is not added, as it would only repeat the query for the empty account.
    if (!dono.isEmpty()) contas << dono;
    for (const QString& conta : contas) {
        const QList<Conversation> guardadas = co_await servicos::db().listConversationsDaConta(conta);
        for (const Conversation& c : guardadas)
            if (c.projeto.trimmed() == pasta && !vistas.contains(c.id)) {
                r << c;
                vistas.insert(c.id);
            }
    }
    co_return r;
}

// Writes the conversations one by one, each with a fresh updatedAt; an empty `nova` takes them out
// of their folder. If a write throws, the ones before it stay moved. The list is not reloaded
// here: callers do that once, after the whole batch.
QCoro::Task<> ListaDeConversas::_moverTodas(QList<Conversation> conversas, QString nova) {
    for (Conversation c : conversas) {
        c.projeto = nova;
        c.updatedAt = app_state::nowMs();
        co_await servicos::db().upsertConversation(c);
        // Only the two changed fields go into the open conversation, so whatever else it holds in
        // memory is not overwritten by the copy read earlier.
        _anfitriao.mudarConversaAberta(c.id, [&](Conversation& aberta) {
            aberta.projeto = nova;
            aberta.updatedAt = c.updatedAt;
        });
    }
}

// Flips the value read from the database, not the one in the list, so it also works for a
// conversation the list does not hold. An unknown id does nothing, and updatedAt is left as it
// was: pinning does not count as an update.
QCoro::Task<> ListaDeConversas::alternarFixada(QString conversaId) {
    const std::optional<Conversation> lida = co_await servicos::db().getConversation(conversaId);
    if (!lida) co_return;
    Conversation c = *lida;
    c.pinned = !c.pinned;
    co_await servicos::db().upsertConversation(c);
    _anfitriao.mudarConversaAberta(conversaId, [&](Conversation& aberta) { aberta.pinned = c.pinned; });
    co_await recarregarConversas();
}

QCoro::Task<int> ListaDeConversas::conversasNaPasta(QString nome) {
    nome = nome.trimmed();
    // Without this a blank name would count the conversations that are in no folder.
    if (nome.isEmpty()) co_return 0;
    const QList<Conversation> dentro = co_await _conversasGuardadasNaPasta(nome);
    co_return int(dentro.size());
}

// None means nothing stands in the way, which is also the answer for a blank name. The connection
// is tested first: it needs no database read, and its reason holds whether or not the folder has
// conversations.
QCoro::Task<std::optional<QString>> ListaDeConversas::porQueNaoExcluir(QString nome) {
    nome = nome.trimmed();
    if (nome.isEmpty()) co_return std::nullopt;
    for (const Projeto& p : servicos::projetos().recentes())
        if (p.remoto() && p.nome == nome) co_return motivoConexao();
    const int dentro = co_await conversasNaPasta(nome);
    if (dentro > 0) co_return motivoComConversas();
    co_return std::nullopt;
}

// Empties the folder but keeps it: the stored folder names are not touched, so it stays until
// excluirPasta is called.
QCoro::Task<> ListaDeConversas::tirarConversasDaPasta(QString nome) {
    nome = nome.trimmed();
    if (nome.isEmpty()) co_return;
    QList<Conversation> dentro = co_await _conversasGuardadasNaPasta(nome);
    co_await _moverTodas(std::move(dentro), QString());
    co_await recarregarConversas();
    Q_EMIT mudou();
}

// Returns the reason when the folder has to stay, and none when it went or the name was blank.
// With `levandoAsConversas` the listed conversations are deleted and the others moved out first;
// both ways then pass the same porQueNaoExcluir test before the stored folders change.
QCoro::Task<std::optional<QString>> ListaDeConversas::excluirPasta(QString nome, bool levandoAsConversas,
                                                                   Zona zona) {
    nome = nome.trimmed();
    if (nome.isEmpty()) co_return std::nullopt;
    if (levandoAsConversas) {
        // A connection stays whatever happens to its conversations: refuse before any goes.
        for (const Projeto& p : servicos::projetos().recentes())
            if (p.remoto() && p.nome == nome) co_return motivoConexao();
        // The ids are collected before the first deletion, so no loop over _conversas is left open
        // while excluirConversa suspends.
        QStringList ids;
        for (const Conversation& c : _conversas)
            if (c.projeto.trimmed() == nome) ids << c.id;
        for (const QString& id : ids)
            co_await excluirConversa(id);
        // What the list did not show (archived conversations) leaves the folder instead.
        QList<Conversation> resto = co_await _conversasGuardadasNaPasta(nome);
        // A conversation just deleted must not reach _moverTodas, whose upsert would write it to
        // the database again.
        resto.erase(std::remove_if(resto.begin(), resto.end(),
                                   [&](const Conversation& c) { return ids.contains(c.id); }),
                    resto.end());
        co_await _moverTodas(std::move(resto), QString());
        co_await recarregarConversas();
    }
    // Asked after the conversations left, not before: one that entered the folder during the waits
    // above still stops the deletion.
    const std::optional<QString> motivo = co_await porQueNaoExcluir(nome);
    if (motivo) co_return motivo;

    Store& s = servicos::store();
    QStringList pastas = s.pastas();
    pastas.removeAll(nome);
    QStringList ordem = s.ordemPastas();
    ordem.removeAll(nome);
    MapaDeInteiros apagadas = s.pastasApagadas();
    apagadas.insert(nome, carimboDepoisDe(valorDe(s.pastasEm(), nome)));
    // The folder leaves and its deletion is stamped in memory together, before any write
    // waits: a workspace pass reading them in between would put the account's copy back.
    std::vector<QCoro::Task<bool>> escritas;
    // A QCoro task starts running when it is called, so all three setters have begun before the
    // loop below awaits the first. Awaiting each call in turn would let other code run between
    // them.
    escritas.push_back(s.setPastas(pastas));
    escritas.push_back(s.setOrdemPastas(ordem));
    escritas.push_back(s.setPastasApagadas(apagadas));
    for (auto& t : escritas)
        co_await std::move(t);

    // A local project of the same name goes with the folder, under its own deletion stamp, set
    // before the project is forgotten. Remote ones are skipped, and the loop ends at the first
    // match.
    for (const Projeto& p : servicos::projetos().recentes()) {
        if (p.nome != nome || p.remoto()) continue;
        MapaDeInteiros projetosApagados = s.projetosApagados();
        projetosApagados.insert(nome, carimboDepoisDe(valorDe(s.projetosEm(), nome)));
        co_await s.setProjetosApagados(projetosApagados);
        servicos::projetos().esquecer(p);
        break;
    }
    if (!Permissoes::naCercaDaSinapse(zona)) {
        const std::optional<Projeto> atual = servicos::projetos().atual();
        if (atual && atual->nome == nome) servicos::projetos().irPara(QString());
    }
    co_await recarregarConversas();
    Q_EMIT mudou();
    // Not awaited: the caller gets its answer without waiting for the sync to finish.
    assincrono::soltar(_anfitriao.sincronizarEspaco(), QStringLiteral("[espaco] "));
    co_return std::nullopt;
}

// Renaming to a name that already exists merges the two folders: the conversations join those
// already there and the name is listed once. Blank or equal names do nothing.
QCoro::Task<> ListaDeConversas::renomearPasta(QString antigo, QString novo) {
    antigo = antigo.trimmed();
    novo = novo.trimmed();
    if (antigo.isEmpty() || novo.isEmpty() || antigo == novo) co_return;
    QList<Conversation> dentro = co_await _conversasGuardadasNaPasta(antigo);
    co_await _moverTodas(std::move(dentro), novo);

    Store& s = servicos::store();
    QStringList pastas = s.pastas();
    pastas.removeAll(antigo);
    if (!pastas.contains(novo)) pastas << novo;
    std::sort(pastas.begin(), pastas.end());
    // The old name is deleted and the new one made, each stamped as deleting and making a
    // folder are, so a workspace pass neither brings the old name back from the account nor
    // takes the new one for deleted; all changed in memory before any write waits.
    MapaDeInteiros apagadas = s.pastasApagadas();
    apagadas.insert(antigo, carimboDepoisDe(valorDe(s.pastasEm(), antigo)));
    MapaDeInteiros em = s.pastasEm();
    // Compared with the deletion stamp of the new name, in case a folder so called was deleted
    // before: deleted at 700 and remade at 700, it is stamped 701 and counts as existing.
    em.insert(novo, carimboDepoisDe(valorDe(s.pastasApagadas(), novo)));
    std::vector<QCoro::Task<bool>> escritas;
    escritas.push_back(s.setPastas(pastas));
    escritas.push_back(s.setPastasApagadas(apagadas));
    escritas.push_back(s.setPastasEm(em));
    for (auto& t : escritas)
        co_await std::move(t);

    // A project of the old name takes the new one in its place of the list.
    Projetos& projetos = servicos::projetos();
    // Works on a copy of the full list, taken before esquecer below removes the old name; changing
    // only `nome` keeps each project's position and other fields.
    QList<Projeto> recentes = projetos.todos();
    bool renomeou = false;
    for (Projeto& p : recentes)
        if (p.nome == antigo) {
            p.nome = novo;
            renomeou = true;
        }
    if (renomeou) {
        // The current project is read before the list is changed, so the test below still compares
        // against the old name.
        const std::optional<Projeto> atual = projetos.atual();
        Projeto velho;
        velho.nome = antigo;
        projetos.esquecer(velho);
        projetos.substituirRecentes(recentes);
        if (atual && atual->nome == antigo) projetos.irPara(novo);
    }

    co_await recarregarConversas();
    assincrono::soltar(_anfitriao.sincronizarEspaco(), QStringLiteral("[espaco] "));
    Q_EMIT mudou();
}

// The stamp is plain current time in whole seconds: an order has no opposite event to be placed
// after, so carimboDepoisDe is not needed.
QCoro::Task<> ListaDeConversas::reordenarPastas(QStringList pastas) {
    Store& s = servicos::store();
    // The order and its stamp change in memory together, before either write waits: a
    // workspace pass reading them in between would take the account's older order for newer.
    auto ordem = s.setOrdemPastas(std::move(pastas));
    auto carimbo = s.setOrdemPastasEm(app_state::nowMs() / 1000);
    co_await std::move(ordem);
    co_await std::move(carimbo);
    // No conversation changed, so the list is recomputed without the recarregarConversas the other
    // folder operations end with.
    recalcularLista();
    Q_EMIT mudou();
    assincrono::soltar(_anfitriao.sincronizarEspaco(), QStringLiteral("[espaco] "));
}
