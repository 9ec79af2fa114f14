// The conversation list of the current local owner: one page read from the database
// under a generation, the counts its headers show, the expanded groups completed beyond
// the page, the rows, chat folders, and the work state of conversations and projects.

#include "core/app_state/app_state.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/organizacao_da_lista.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"

#include "core/base/assincrono.h"
#include "core/projetos/projeto.h"
#include "core/registros/ids.h"
#include "core/tarefas/tarefas.h"
#include "data/db.h"

#include <algorithm>

namespace {

// Both the first page size and the growth step: one carregarMais takes the limit from 50 to 100.
constexpr int kPassoDaLista = 50;
// Expanded groups grown after one publish, at most.
constexpr int kPastasCompletadasPorVez = 6;
// Marks a group key as a project folder: "p:Loja" is the group of project "Loja".
const QString kPrefixoDePasta = QStringLiteral("p:");

// Keeps an absent key apart from a stored 0, which value() with a default would merge.
std::optional<qint64> valorDe(const MapaDeInteiros& mapa, const QString& chave) {
    const auto it = mapa.constFind(chave);
    return it != mapa.cend() ? std::optional(*it) : std::nullopt;
}

} // namespace

// Reads everything into locals first and publishes in one stretch without waits, so page, counts
// and filter always come from the same request. An outdated call returns having changed nothing.
QCoro::Task<> AppState::refreshConversations() {
    // Taken before the first wait: when two refreshes overlap, only the one started last still
    // matches at the check below.
    const qint64 geracao = ++geracaoDaLista;
    const QString consulta = busca;
    const int n = limiteDaLista;
    const QString dono = sessaoDaConta().contaDasConversas();
    Store& s = Store::instance();
    const qint64 geracaoDaConta = s.geracaoContaLocal();
    const std::optional<FiltroDaLista> filtro = filtroDaLista;
    // Until the preferences are loaded the archived ids are unknown, so none are excluded.
    const QSet<QString> arquivadas = s.preferenciasCarregadas() ? s.conversasArquivadas() : QSet<QString>();

    Db::FiltroDaLista pagina;
    pagina.conta = dono;
    pagina.query = consulta;
    pagina.excluirIds = arquivadas;
    // One row more than shown tells whether another page exists without a second count: with n =
    // 50, reading 51 rows sets temMaisConversas and the last row is dropped; reading 50 or fewer
    // leaves it false.
    pagina.limit = n + 1;
    if (filtro) {
        pagina.projetos = filtro->projetos;
        pagina.incluirChatSolto = filtro->incluirChatSolto;
    }
    // The database is asked for again after each wait (tests replace it).
    QList<Conversation> lidas = co_await Db::instance().listConversations(pagina);
    const QHash<QString, int> contagem = co_await Db::instance().contarPorProjeto(dono, arquivadas, consulta);
    const QSet<QString> comConversas = co_await Db::instance().projetosComConversas(dono);
    const Db::SoltasPorModo soltas = co_await Db::instance().contarSoltasPorModo(dono, arquivadas, consulta);
    // A later refresh, or another owner, wins.
    if (geracao != geracaoDaLista || dono != sessaoDaConta().contaDasConversas() ||
        s.geracaoContaLocal() != geracaoDaConta)
        co_return;

    temMaisConversas = lidas.size() > n;
    if (temMaisConversas) lidas.erase(lidas.begin() + n, lidas.end());
    conversas = std::move(lidas);
    // The counts move from a hash to a map sorted by name, which gives _completarPastasAbertas a
    // fixed walk order.
    contagemPorProjeto.clear();
    for (auto it = contagem.cbegin(); it != contagem.cend(); ++it)
        contagemPorProjeto.insert(it.key(), it.value());
    projetosComConversas = comConversas;
    chatsSoltos = soltas.chats;
    // Kept beside the counts so that projetoEstaArquivado can ignore them once the owner changes.
    contaDosProjetosComConversas = dono;
    // The filter these rows were read with, not the one wanted now; filtrarLista compares the two
    // to see whether a refresh is still due.
    filtroPublicado = filtro;
    // The new page replaces the rows merged by completarPasta, so each folder may be completed
    // again.
    pastasCompletadas.clear();
    _recalcularLista();
    // Not awaited: the page is published at once and the expanded folders fill in afterwards with
    // a notification of their own.
    assincrono::soltar(_completarPastasAbertas(), u"[lista] nao completei as pastas abertas: "_qs);
    notificar();
}

// Looks for expanded folders whose header count is larger than the number of their rows on the
// page, and reads the rest of each through completarPasta. The rows are rebuilt once at the end,
// not after every folder.
QCoro::Task<> AppState::_completarPastasAbertas() {
    // The walk follows the counts of the publish that started it.
    const QMap<QString, int> contagem = contagemPorProjeto;
    // The counts are of every project; a filtered list completes only the folders it shows.
    const std::optional<FiltroDaLista> filtro = filtroPublicado;
    int cresceram = 0;
    for (auto it = contagem.cbegin(); it != contagem.cend(); ++it) {
        // Only folders that grew use up the allowance; those skipped or left unchanged do not.
        if (cresceram >= kPastasCompletadasPorVez) break;
        const QString& nome = it.key();
        // Conversations without a project have no folder to complete, and collapsed groups wait
        // until alternarGrupo opens them.
        if (nome.isEmpty() || it.value() <= 0 || gruposRecolhidos.contains(kPrefixoDePasta + nome)) continue;
        if (filtro && !filtro->projetos.contains(nome)) continue;
        const auto naPagina = std::count_if(conversas.cbegin(), conversas.cend(),
                                            [&](const Conversation& c) { return c.projeto == nome; });
        // A folder counted at 12 with 12 rows on the page needs no read; with 9 it is read.
        if (naPagina >= it.value()) continue;
        const qsizetype antes = conversas.size();
        co_await completarPasta(kPrefixoDePasta + nome);
        if (conversas.size() != antes) ++cresceram;
    }
    if (cresceram == 0) co_return;
    _recalcularLista();
    notificar();
}

// Adds to the page the conversations of one project that it lacks. It neither rebuilds the rows
// nor notifies: the callers compare the size of the list before and after and do both if it
// changed.
QCoro::Task<> AppState::completarPasta(QString chave) {
    // Keys of other kinds of group, and the bare prefix with no name after it, are ignored.
    if (!chave.startsWith(kPrefixoDePasta) || chave.size() <= kPrefixoDePasta.size()) co_return;
    if (pastasCompletadas.contains(chave)) co_return;
    // Marked before the read, so a second call during the wait returns at once. The mark stays
    // until the next published refresh clears it, even if nothing was added.
    pastasCompletadas.insert(chave);
    const QString nome = chave.mid(kPrefixoDePasta.size());
    const int total = contagemPorProjeto.value(nome, 0);
    const auto naPagina = std::count_if(conversas.cbegin(), conversas.cend(),
                                        [&](const Conversation& c) { return c.projeto == nome; });
    if (naPagina >= total) co_return;

    const QString dono = sessaoDaConta().contaDasConversas();
    Store& s = Store::instance();
    const qint64 geracaoDaConta = s.geracaoContaLocal();
    Db::FiltroDaLista daPasta;
    daPasta.conta = dono;
    daPasta.query = busca;
    daPasta.excluirIds = s.preferenciasCarregadas() ? s.conversasArquivadas() : QSet<QString>();
    daPasta.projetos = QSet<QString>{nome};
    const QList<Conversation> lidas = co_await Db::instance().listConversations(daPasta);
    // The rows belong to the owner they were read for; after a change of owner they are dropped.
    if (dono != sessaoDaConta().contaDasConversas() || s.geracaoContaLocal() != geracaoDaConta) co_return;
    // Merged into the page current now: a refresh published meanwhile is not undone.
    QSet<QString> naLista;
    for (const Conversation& c : std::as_const(conversas))
        naLista.insert(c.id);
    // Works on a copy, so the list and the cache keyed on its buffer stay untouched when nothing
    // is new.
    QList<Conversation> juntas = conversas;
    bool cresceu = false;
    for (const Conversation& c : lidas)
        if (!naLista.contains(c.id)) {
            juntas.append(c);
            cresceu = true;
        }
    if (!cresceu) co_return;
    // Appended rows may be newer than some already there, so the whole list is put back in
    // newest-first order. Being stable, the sort leaves rows with the same updatedAt in their
    // relative order.
    std::stable_sort(juntas.begin(), juntas.end(),
                     [](const Conversation& a, const Conversation& b) { return a.updatedAt > b.updatedAt; });
    conversas = std::move(juntas);
}

// Rebuilds the display rows from the list in memory, without touching the database. Run it after
// any change to the conversations, the grouping, the folders or the collapsed groups; notifying is
// left to the caller.
void AppState::_recalcularLista() {
    projetosDaPagina.clear();
    paginaDosProjetos.clear();
    // No list has size -1, so the next _mapearProjetosDaPagina is bound to rebuild its map.
    tamanhoDosProjetosDaPagina = -1;
    Store& s = Store::instance();
    const bool aberto = s.preferenciasCarregadas();
    // Created folders come first and recent projects follow, each name once, so groups can be
    // known without having a conversation on the page.
    QStringList conhecidos = aberto ? s.pastas() : QStringList();
    for (const Projeto& p : Projetos::instance().recentes())
        if (!conhecidos.contains(p.nome)) conhecidos << p.nome;
    conhecidos.removeDuplicates();
    linhas =
        models::agruparConversas(conversas, agrupamento, aberto ? s.ordemPastas() : QStringList(), conhecidos,
                                 lista_de_conversas::gruposRecolhidosParaFiltro(gruposRecolhidos));
}

// Project is the only grouping set here. Callers need no rebuild of their own, since this one
// rebuilds and notifies, unless the grouping was already in place and nothing happens.
QCoro::Task<> AppState::definirAgrupamento() {
    if (agrupamento == models::Agrupamento::projeto) co_return;
    agrupamento = models::Agrupamento::projeto;
    co_await Store::instance().setAgrupamento(QStringLiteral("projeto"));
    _recalcularLista();
    notificar();
}

QCoro::Task<> AppState::criarPasta(QString nome) {
    nome = nome.trimmed();
    Store& s = Store::instance();
    // Without loaded preferences the current folder list is unknown, and saving would start from
    // an incomplete one.
    if (nome.isEmpty() || !s.preferenciasCarregadas()) co_return;
    QStringList pastas = s.pastas();
    if (pastas.contains(nome)) co_return;
    pastas << nome;
    co_await s.setPastas(pastas);
    MapaDeInteiros em = s.pastasEm();
    // The creation stamp is worked out from the deletion stamp of the same name, if there is one,
    // so a folder created again is weighed against its earlier removal.
    em.insert(nome, organizacao_da_lista::carimboDepoisDe(valorDe(s.pastasApagadas(), nome)));
    co_await s.setPastasEm(em);
    if (agrupamento == models::Agrupamento::projeto) {
        _recalcularLista();
        notificar();
    } else {
        // This path does its own rebuild and notification.
        co_await definirAgrupamento();
    }
    // The folder is already stored by now; the sync runs detached and the caller does not wait for
    // it.
    assincrono::soltar(sincronia().sincronizarEspaco(), u"[espaco] "_qs);
}

QCoro::Task<> AppState::esquecerConexao(Projeto projeto) {
    Store& s = Store::instance();
    MapaDeInteiros apagados = s.projetosApagados();
    // The removal is stored before the project is forgotten, with a stamp based on the project's
    // own, because projetoRemovidoDaLista decides by comparing the two.
    apagados.insert(projeto.nome,
                    organizacao_da_lista::carimboDepoisDe(valorDe(s.projetosEm(), projeto.nome)));
    co_await s.setProjetosApagados(apagados);
    Projetos::instance().esquecer(projeto);
    co_await refreshConversations();
    co_await sincronia().sincronizarEspaco();
}

// Answers false whenever it cannot be sure: counts not read yet or read for another owner, project
// of the open conversation, project used in this account, or no folder state. Only then does the
// folder state decide, from whether the project has conversations and the current time.
bool AppState::projetoEstaArquivado(const Projeto& projeto) const {
    if (!projetosComConversas || contaDosProjetosComConversas != sessaoDaConta().contaDasConversas())
        return false;
    if (conversaAberta().atual() && conversaAberta().atual()->projeto == projeto.nome) return false;
    if (projetosUsadosNaConta.contains(projeto.nome) || !projeto.pastaEstado) return false;
    return projeto.pastaEstado->arquivarSemConversas(projetosComConversas->contains(projeto.nome),
                                                     app_state::nowMs());
}

// Gives each conversation one state from its tasks and long missions. Running beats everything;
// otherwise the first finished task met decides between failed and stopped.
AppState::TrabalhoPorConversa AppState::trabalhoDeTarefasNaLista() const {
    TrabalhoPorConversa mapa;
    Tarefas& tarefas = Tarefas::instance();
    Store& s = Store::instance();
    const QString donoDasTarefas = s.preferenciasCarregadas() ? s.chaveDoDonoDasTarefas() : QString();
    for (const Tarefa& t : tarefas.tudo()) {
        // A task with no local owner counts if its conversation is visible; one with an owner must
        // match the current task owner, which is empty until the preferences load.
        const bool conta =
            t.donoLocal.isEmpty() ? tarefas.conversaVisivel(t.conversaId) : t.donoLocal == donoDasTarefas;
        if (!conta) continue;
        if (t.estado == models::EstadoTarefa::rodando) {
            // Overwrites a finished state entered earlier: a failed task followed in the walk by a
            // running one leaves the conversation as running.
            mapa.insert(t.conversaId, TrabalhoNaLista::rodando);
            continue;
        }
        // Newest first: the first finished task of a conversation tells its state.
        if (!mapa.contains(t.conversaId))
            mapa.insert(t.conversaId, t.estado == models::EstadoTarefa::falhou ? TrabalhoNaLista::falhou
                                                                               : TrabalhoNaLista::parado);
    }
    for (const MissaoLonga& m : MissoesLongas::instance().tudo()) {
        // Waiting for a task, the network or SSH still counts as running. Missions in other states
        // add nothing, so the state given by the tasks stands.
        const bool rodando =
            m.estado == EstadoMissaoLonga::ativa || m.estado == EstadoMissaoLonga::aguardandoTarefa ||
            m.estado == EstadoMissaoLonga::aguardandoRede || m.estado == EstadoMissaoLonga::aguardandoSsh;
        if (rodando && !m.conversaId.isEmpty() && tarefas.conversaVisivel(m.conversaId))
            mapa.insert(m.conversaId, TrabalhoNaLista::rodando);
    }
    return mapa;
}

// Lays the live sessions over the task states. A caller that already holds the task map can pass
// it and spare the walk over tasks and missions.
AppState::TrabalhoPorConversa
AppState::trabalhoDasConversasNaLista(std::optional<TrabalhoPorConversa> tarefas) const {
    TrabalhoPorConversa mapa = tarefas ? *tarefas : trabalhoDeTarefasNaLista();
    for (auto it = sessoes.cbegin(); it != sessoes.cend(); ++it) {
        const auto& s = it.value();
        const QString& id = it.key();
        // A busy session or a moving queue replaces any state, while a failure replaces only a
        // stopped or absent one: a failed answer does not hide a task still running in the same
        // conversation.
        if (s->ocupada() || envio().temFilaAndando(id))
            mapa.insert(id, TrabalhoNaLista::rodando);
        else if (mapa.value(id, TrabalhoNaLista::parado) != TrabalhoNaLista::rodando &&
                 (s->trabalhoNaLista == TrabalhoNaLista::falhou ||
                  (s->respostaViva && s->respostaViva->status == QLatin1String(models::statusFalhou))))
            mapa.insert(id, TrabalhoNaLista::falhou);
    }
    return mapa;
}

void AppState::_mapearProjetosDaPagina() {
    // Rebuilt only when the page is another list, or its length changed.
    if (tamanhoDosProjetosDaPagina == conversas.size() &&
        paginaDosProjetos.constData() == conversas.constData())
        return;
    projetosDaPagina.clear();
    for (const Conversation& c : std::as_const(conversas))
        projetosDaPagina.insert(c.id, c.projeto);
    // Holding this copy is what makes the address test above reliable: the buffer is shared, so a
    // later write to the list has to detach to another one, and the old address cannot be reused
    // while the copy lives.
    paginaDosProjetos = conversas;
    tamanhoDosProjetosDaPagina = conversas.size();
}

QHash<QString, TrabalhoNaLista> AppState::trabalhoDosProjetosNaLista(const TrabalhoPorConversa& porConversa) {
    const auto projetoDe = [this](const QString& id) -> QString { return pastaDaConversaNaLista(id); };
    return trabalho_na_lista::trabalhoPorProjeto(porConversa, projetoDe);
}

// ---- What the drawer asks of the list

QCoro::Task<> AppState::search(QString texto) {
    busca = texto.trimmed();
    // A new search starts again at the first page, however far the previous list had been
    // extended.
    limiteDaLista = kPassoDaLista;
    co_await refreshConversations();
}

QCoro::Task<> AppState::carregarMais() {
    // The larger page is read again from its start, so rows that moved in the meantime are neither
    // repeated nor skipped.
    limiteDaLista += kPassoDaLista;
    co_await refreshConversations();
}

bool app_state::filtrosDeConversasIguais(const std::optional<FiltroDaLista>& a,
                                         const std::optional<FiltroDaLista>& b) {
    // Two absent filters are equal, but an absent filter differs from an empty one.
    if (!a || !b) return !a && !b;
    return *a == *b;
}

bool AppState::listaPublicadaCorresponde(const std::optional<FiltroDaLista>& filtro) const {
    return app_state::filtrosDeConversasIguais(filtroPublicado, filtro);
}

QCoro::Task<> AppState::filtrarLista(std::optional<FiltroDaLista> filtro) {
    const bool igual = app_state::filtrosDeConversasIguais(filtro, filtroDaLista);
    // The drawer asks after every frame: a filter already published costs nothing.
    if (igual && listaPublicadaCorresponde(filtro)) co_return;
    // With the same filter not yet published, the refresh still runs but keeps the page size the
    // person had reached.
    if (!igual) {
        filtroDaLista = filtro;
        limiteDaLista = kPassoDaLista;
    }
    co_await refreshConversations();
}

QString AppState::estiloLista() const {
    Store& s = Store::instance();
    return s.preferenciasCarregadas() ? s.estiloLista() : QStringLiteral("nativo");
}

QCoro::Task<> AppState::definirEstiloLista(QString estilo) {
    if (estiloLista() == estilo) co_return;
    co_await Store::instance().setEstiloLista(estilo);
    notificar();
}

// The removed names are cached and rebuilt only when the catalogue snapshot differs from the one
// they were computed from, so asking for each row stays cheap.
bool AppState::projetoRemovidoDaLista(const QString& nome) {
    Store& s = Store::instance();
    if (!s.preferenciasCarregadas()) return false;
    const RetratoDoCatalogoDeProjetos retrato = s.retratoDoCatalogoDeProjetos();
    if (!retratoDosProjetosRemovidos || !(*retratoDosProjetosRemovidos == retrato)) {
        projetosRemovidos.clear();
        const MapaDeInteiros em = s.projetosEm();
        const MapaDeInteiros apagados = s.projetosApagados();
        // A tie counts as removed: deleted at 500 and stamped 500 is out, stamped 501 is back in.
        // A project with no stamp is taken as 0.
        for (auto it = apagados.cbegin(); it != apagados.cend(); ++it)
            if (it.value() >= em.value(it.key(), 0)) projetosRemovidos.insert(it.key());
        retratoDosProjetosRemovidos = retrato;
    }
    return projetosRemovidos.contains(nome);
}

// Looks in order of freshness: the open conversation, then the page, then what the account's sync
// knows for conversations outside the page. An unknown id gives an empty name.
QString AppState::pastaDaConversaNaLista(const QString& conversaId) {
    _mapearProjetosDaPagina();
    if (conversaAberta().ehAberta(conversaId)) return conversaAberta().atual()->projeto;
    if (const auto it = projetosDaPagina.constFind(conversaId); it != projetosDaPagina.cend()) return *it;
    return sincronia().projetoDaConversaNoEspaco().value(conversaId);
}

QCoro::Task<> AppState::alternarGrupo(QString chave) {
    // remove() returns true only if the key was there, that is, if the group was collapsed and is
    // now open.
    const bool abriu = gruposRecolhidos.remove(chave);
    if (!abriu) gruposRecolhidos.insert(chave);
    Store& s = Store::instance();
    if (s.preferenciasCarregadas()) {
        // The stored list keeps the order the groups were collapsed in (the store keeps
        // its first 200); keys beyond it follow in name order.
        QStringList guardados = s.gruposRecolhidos();
        // With [a, b] stored, collapsing c saves [a, b, c]; opening a afterwards saves [b, c].
        guardados.erase(std::remove_if(guardados.begin(), guardados.end(),
                                       [&](const QString& k) { return !gruposRecolhidos.contains(k); }),
                        guardados.end());
        QStringList alem;
        for (const QString& k : gruposRecolhidos)
            if (k != chave && !guardados.contains(k)) alem << k;
        // The set has no order of its own, so without the sort the saved list could differ from
        // run to run.
        alem.sort();
        guardados << alem;
        if (!abriu) guardados << chave;
        co_await s.setGruposRecolhidos(guardados);
    }
    // The toggle shows before the database is read; an opened folder gets a second notification
    // only if rows were added.
    _recalcularLista();
    notificar();
    if (!abriu) co_return;
    const qsizetype antes = conversas.size();
    co_await completarPasta(chave);
    if (conversas.size() == antes) co_return;
    _recalcularLista();
    notificar();
}

// The owner is checked after the read and again after the write: the first keeps one account from
// archiving another's conversation, the second avoids refreshing a list that now belongs to
// someone else.
QCoro::Task<> AppState::definirConversaArquivada(QString conversaId, bool arquivada) {
    const QString dono = sessaoDaConta().contaDasConversas();
    Store& s = Store::instance();
    const qint64 geracaoDaConta = s.geracaoContaLocal();
    const auto conversa = co_await Db::instance().getConversation(conversaId);
    if (dono != sessaoDaConta().contaDasConversas() || s.geracaoContaLocal() != geracaoDaConta || !conversa)
        co_return;
    const QString daConversa = app_state::normalizarDono(conversa->conta);
    if (!daConversa.isEmpty() && daConversa != dono) co_return;
    co_await s.definirConversaArquivada(conversaId, arquivada);
    if (dono == sessaoDaConta().contaDasConversas() && s.geracaoContaLocal() == geracaoDaConta)
        co_await refreshConversations();
}

bool AppState::conversaVisivel(const QString& id) const {
    const QString dono = sessaoDaConta().contaDasConversas();
    auto visivel = [&](const Conversation& c) {
        return c.id == id && app_state::pertenceAoDono(c.conta, dono);
    };
    // The open conversation is tried first because it may lie outside the loaded page. Both
    // sources are checked for owner, so a list left from the previous account makes nothing
    // visible.
    if (conversaAberta().atual() && visivel(*conversaAberta().atual())) return true;
    for (const Conversation& c : conversas)
        if (visivel(c)) return true;
    return false;
}
