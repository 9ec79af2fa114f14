// The conversation list of the current local owner: one page read from the database
// under a generation, the counts its headers show, the expanded groups completed beyond
// the page, the rows, chat folders, and the work state of conversations and projects.

#include "core/app_state/envio/sessao_de_conversa.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/lista/organizacao_da_lista.h"
#include "core/app_state/servicos.h"

#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/projetos/projeto.h"
#include "core/registros/ids.h"
#include "core/tarefas/missao_longa.h"
#include "core/tarefas/tarefas.h"
#include "core/texto/idioma.h"
#include "data/db.h"

#include <QPointer>
#include <algorithm>

namespace {

// The first page size, the same 50 the header gives _limiteDaLista; buscar and a changed filter go
// back to it, and carregarMais adds it once more.
constexpr int kPassoDaLista = 50;
// Expanded groups grown after one publish, at most.
constexpr int kPastasCompletadasPorVez = 6;
// A folder's group key is this prefix and its name, so folder "Casa" has the key "p:Casa".
// completarPasta ignores keys of another form.
const QString kPrefixoDePasta = QStringLiteral("p:");

// An absent key gives none instead of 0, so the stamp helper can tell a name without a stamp from
// one stamped 0.
std::optional<qint64> valorDe(const MapaDeInteiros& mapa, const QString& chave) {
    const auto it = mapa.constFind(chave);
    return it != mapa.cend() ? std::optional(*it) : std::nullopt;
}

} // namespace

QCoro::Task<> ListaDeConversas::recarregarConversas() {
    co_await _recarregar(true);
}

QCoro::Task<> ListaDeConversas::recarregarPaginaSemContagens() {
    co_await _recarregar(false);
}

// Reads everything first and publishes in one stretch without waits, so readers do not see half a
// refresh. An exception from a read leaves the old page in place, but the generation has already
// risen, so an older refresh still waiting is discarded too.
QCoro::Task<> ListaDeConversas::_recarregar(bool comContagens) {
    const QPointer<ListaDeConversas> viva = this;
    // Taken before the first wait. Of two overlapping refreshes holding 7 and 8, the one with 7
    // finds 8 here afterwards and publishes nothing, whichever read ends first.
    const qint64 geracao = ++_geracaoDaLista;
    const QString consulta = _busca;
    const int n = _limiteDaLista;
    const QString dono = _anfitriao.contaDasConversas();
    Store& s = servicos::store();
    const qint64 geracaoDaConta = s.geracaoContaLocal();
    const std::optional<FiltroDaLista> filtro = _filtroDaLista;
    // Until the preferences are loaded the archived ids are not known, and the page is read
    // without excluding any.
    const QSet<QString> arquivadas = s.preferenciasCarregadas() ? s.conversasArquivadas() : QSet<QString>();

    Db::FiltroDaLista pagina;
    pagina.conta = dono;
    pagina.query = consulta;
    pagina.excluirIds = arquivadas;
    // One row beyond the page tells whether there is more: with n = 50, a 51st row sets
    // _temMaisConversas and is then cut off.
    pagina.limit = n + 1;
    if (filtro) {
        pagina.projetos = filtro->projetos;
        pagina.incluirChatSolto = filtro->incluirChatSolto;
    }
    // The database is asked for again after each wait (tests replace it).
    QList<Conversation> lidas = co_await servicos::db().listConversations(pagina);
    std::optional<ContagensDaLista> contagens;
    if (comContagens) contagens = co_await _lerContagens(dono, arquivadas, consulta);
    // A later refresh, or another owner, wins; so does another settings store (the one read before
    // the waits may be gone).
    Store& agora = servicos::store();
    // The pointer is tested first because the conditions after it read members of this object,
    // which may have been destroyed during the waits.
    if (!viva || geracao != _geracaoDaLista || dono != _anfitriao.contaDasConversas() || &agora != &s ||
        agora.geracaoContaLocal() != geracaoDaConta)
        co_return;

    _temMaisConversas = lidas.size() > n;
    if (_temMaisConversas) lidas.erase(lidas.begin() + n, lidas.end());
    _conversas = std::move(lidas);
    _filtroPublicado = filtro;
    // The new page replaces the rows merged for expanded folders, so each folder must be allowed
    // to complete again.
    _pastasCompletadas.clear();
    // Without counts the previous ones stay visible, and this flag lets completarContagens fetch
    // the new ones later.
    _contagensPendentes = !contagens;
    // The counts go in before the folders are completed below, since that walk compares them with
    // the page.
    if (contagens) _publicarContagens(std::move(*contagens), dono);
    recalcularLista();
    // Not awaited, so listeners hear of the page without waiting for the folder reads. A page
    // without counts skips this, as the old counts may not fit it; completarContagens starts it
    // instead.
    if (contagens)
        assincrono::soltar(_completarPastasAbertas(), u"[lista] nao completei as pastas abertas: "_qs);
    Q_EMIT mudou();
}

// Static and fed by value: it touches no member of the list, so it needs no check between its two
// waits, and its callers decide whether the result is still wanted.
QCoro::Task<ListaDeConversas::ContagensDaLista>
ListaDeConversas::_lerContagens(QString dono, QSet<QString> arquivadas, QString consulta) {
    ContagensDaLista lidas;
    lidas.porProjeto =
        co_await servicos::db().contarPorProjeto(dono, std::move(arquivadas), std::move(consulta));
    // Only the owner narrows this set, not the search or the archive. A search that hides a
    // project's chats therefore does not make the project look empty to projetoEstaArquivado.
    lidas.projetosComConversas = co_await servicos::db().projetosComConversas(std::move(dono));
    co_return lidas;
}

void ListaDeConversas::_publicarContagens(ContagensDaLista contagens, const QString& dono) {
    _contagemPorProjeto.clear();
    // Copied from a hash into an ordered map, so _completarPastasAbertas walks the folders in name
    // order and its limit picks the same ones for the same counts.
    for (auto it = contagens.porProjeto.cbegin(); it != contagens.porProjeto.cend(); ++it)
        _contagemPorProjeto.insert(it.key(), it.value());
    _projetosComConversas = std::move(contagens.projetosComConversas);
    // The loose chats are the counts' group without a project: no second walk of every row.
    _chatsSoltos = contagens.porProjeto.value(QString());
    // The owner is kept beside the set, so a reader can tell when the set belongs to an earlier
    // owner.
    _contaDosProjetosComConversas = dono;
}

// Does not raise the generation, because it adds to the published page instead of replacing it.
// When two calls overlap, the second one to finish sees the flag already cleared and leaves.
QCoro::Task<> ListaDeConversas::completarContagens() {
    if (!_contagensPendentes) co_return;
    const QPointer<ListaDeConversas> viva = this;
    const qint64 geracao = _geracaoDaLista;
    const QString dono = _anfitriao.contaDasConversas();
    Store& s = servicos::store();
    const qint64 geracaoDaConta = s.geracaoContaLocal();
    const QSet<QString> arquivadas = s.preferenciasCarregadas() ? s.conversasArquivadas() : QSet<QString>();
    ContagensDaLista contagens = co_await _lerContagens(dono, arquivadas, _busca);
    // Counts of the page still published only: a refresh started meanwhile reads its own.
    Store& agora = servicos::store();
    if (!viva || !_contagensPendentes || geracao != _geracaoDaLista ||
        dono != _anfitriao.contaDasConversas() || &agora != &s || agora.geracaoContaLocal() != geracaoDaConta)
        co_return;
    // Cleared only with the counts in hand: a failed read leaves them pending for another call.
    _contagensPendentes = false;
    _publicarContagens(std::move(contagens), dono);
    assincrono::soltar(_completarPastasAbertas(), u"[lista] nao completei as pastas abertas: "_qs);
    Q_EMIT mudou();
}

// Completes folders one after another and regroups once at the end, with a notice only if some
// folder grew.
QCoro::Task<> ListaDeConversas::_completarPastasAbertas() {
    const QPointer<ListaDeConversas> viva = this;
    // The walk follows the counts of the publish that started it.
    const QMap<QString, int> contagem = _contagemPorProjeto;
    // The counts are of every project; a filtered list completes only the folders it shows.
    const std::optional<FiltroDaLista> filtro = _filtroPublicado;
    int cresceram = 0;
    // The loop runs over the copy because a publish during a wait clears and refills the member,
    // which would invalidate its iterator.
    for (auto it = contagem.cbegin(); it != contagem.cend(); ++it) {
        if (cresceram >= kPastasCompletadasPorVez) break;
        const QString& nome = it.key();
        // The empty name stands for the loose chats, which have no folder group to complete.
        // Collapsed folders are left for alternarGrupo, which completes them when they are opened.
        if (nome.isEmpty() || it.value() <= 0 || _gruposRecolhidos.contains(kPrefixoDePasta + nome)) continue;
        if (filtro && !filtro->projetos.contains(nome)) continue;
        const auto naPagina = std::count_if(_conversas.cbegin(), _conversas.cend(),
                                            [&](const Conversation& c) { return c.projeto == nome; });
        // A folder counted as 12 with 3 rows on the page is completed; one with all 12 there costs
        // no query.
        if (naPagina >= it.value()) continue;
        const qsizetype antes = _conversas.size();
        co_await completarPasta(kPrefixoDePasta + nome);
        if (!viva) co_return;
        // Only folders that changed the page use up the limit of six; a call that found nothing to
        // add does not.
        if (_conversas.size() != antes) ++cresceram;
    }
    if (cresceram == 0) co_return;
    recalcularLista();
    Q_EMIT mudou();
}

// Adds the folder's unseen conversations to the page but neither regroups nor notifies. Callers
// compare the size of _conversas before and after, then do both if it changed.
QCoro::Task<> ListaDeConversas::completarPasta(QString chave) {
    // The bare prefix "p:" names no folder and is refused along with keys of other groups.
    if (!chave.startsWith(kPrefixoDePasta) || chave.size() <= kPrefixoDePasta.size()) co_return;
    if (_pastasCompletadas.contains(chave)) co_return;
    // Marked before the wait, so a second request during the read does not repeat the query. The
    // mark lasts until the next publish clears the set.
    _pastasCompletadas.insert(chave);
    const QString nome = chave.mid(kPrefixoDePasta.size());
    // A folder without a count gives 0, which ends the call below before any query.
    const int total = _contagemPorProjeto.value(nome, 0);
    const auto naPagina = std::count_if(_conversas.cbegin(), _conversas.cend(),
                                        [&](const Conversation& c) { return c.projeto == nome; });
    if (naPagina >= total) co_return;

    const QString dono = _anfitriao.contaDasConversas();
    Store& s = servicos::store();
    const qint64 geracaoDaConta = s.geracaoContaLocal();
    Db::FiltroDaLista daPasta;
    daPasta.conta = dono;
    daPasta.query = _busca;
    daPasta.excluirIds = s.preferenciasCarregadas() ? s.conversasArquivadas() : QSet<QString>();
    daPasta.projetos = QSet<QString>{nome};
    const QPointer<ListaDeConversas> viva = this;
    const QList<Conversation> lidas = co_await servicos::db().listConversations(daPasta);
    if (!viva || dono != _anfitriao.contaDasConversas() || s.geracaoContaLocal() != geracaoDaConta) co_return;
    // Merged into the page current now: a refresh published meanwhile is not undone.
    QSet<QString> naLista;
    for (const Conversation& c : std::as_const(_conversas))
        naLista.insert(c.id);
    // The merge works on a copy that replaces the page only when something was added, so an
    // unchanged page keeps its buffer and the folder map built from it.
    QList<Conversation> juntas = _conversas;
    bool cresceu = false;
    // Matching by id keeps the page's own copy of a conversation that both lists hold, and adds
    // only the missing ones.
    for (const Conversation& c : lidas)
        if (!naLista.contains(c.id)) {
            juntas.append(c);
            cresceu = true;
        }
    if (!cresceu) co_return;
    // Puts the page back in newest-first order. The sort is stable, so of two rows with the same
    // time the one already on the page stays ahead of the one just added.
    std::stable_sort(juntas.begin(), juntas.end(),
                     [](const Conversation& a, const Conversation& b) { return a.updatedAt > b.updatedAt; });
    _conversas = std::move(juntas);
}

void ListaDeConversas::recalcularLista() {
    // Drops the id-to-folder map together with the page it came from. The length -1 matches no
    // list, not even an empty one, so the next lookup rebuilds it.
    _projetosDaPagina.clear();
    _paginaDosProjetos.clear();
    _tamanhoDosProjetosDaPagina = -1;
    Store& s = servicos::store();
    const bool aberto = s.preferenciasCarregadas();
    // Saved folders come first in their own order, then recent projects not among them. Passing
    // these names lets the grouping know folders that have no conversation on the page.
    QStringList conhecidos = aberto ? s.pastas() : QStringList();
    for (const Projeto& p : servicos::projetos().recentes())
        if (!conhecidos.contains(p.nome)) conhecidos << p.nome;
    // The loop above guards only the recent projects; a name repeated within the saved folders is
    // removed here.
    conhecidos.removeDuplicates();
    _linhas = models::agruparConversas(_conversas, _agrupamento, aberto ? s.ordemPastas() : QStringList(),
                                       conhecidos,
                                       lista_de_conversas::gruposRecolhidosParaFiltro(_gruposRecolhidos));
}

QCoro::Task<> ListaDeConversas::definirAgrupamento() {
    if (_agrupamento == models::Agrupamento::projeto) co_return;
    // Set in memory before the save waits, so a second call made meanwhile returns at once.
    _agrupamento = models::Agrupamento::projeto;
    co_await servicos::store().setAgrupamento(QStringLiteral("projeto"));
    recalcularLista();
    Q_EMIT mudou();
}

// Changes nothing until the preferences are loaded, since the saved list it would extend is not
// available yet.
QCoro::Task<bool> ListaDeConversas::acrescentarPastas(QStringList nomes) {
    Store& s = servicos::store();
    if (!s.preferenciasCarregadas()) co_return false;
    QStringList pastas = s.pastas();
    MapaDeInteiros em = s.pastasEm();
    const MapaDeInteiros apagadas = s.pastasApagadas();
    bool alguma = false;
    for (const QString& nome : std::as_const(nomes)) {
        // New names join the same list this test searches, so {"A", "A"} adds "A" once.
        if (nome.isEmpty() || pastas.contains(nome)) continue;
        pastas << nome;
        // The stamp is placed after the folder's last deletion, if it has one, so that a folder
        // created again is not taken for still deleted.
        em.insert(nome, organizacao_da_lista::carimboDepoisDe(valorDe(apagadas, nome)));
        alguma = true;
    }
    if (!alguma) co_return false;
    // The folders and their stamps change in memory together, before either write waits: a
    // workspace pass reading them in between would take a folder for still deleted and drop it.
    auto gravarPastas = s.setPastas(pastas);
    auto gravarCarimbo = s.setPastasEm(em);
    co_await std::move(gravarPastas);
    co_await std::move(gravarCarimbo);
    co_return true;
}

QCoro::Task<> ListaDeConversas::criarPasta(QString nome) {
    nome = nome.trimmed();
    // A blank name, or one already in the list, ends here with no regrouping and no sync.
    if (nome.isEmpty() || !co_await acrescentarPastas({nome})) co_return;
    // The other branch needs no regrouping of its own, because definirAgrupamento regroups and
    // notifies.
    if (_agrupamento == models::Agrupamento::projeto) {
        recalcularLista();
        Q_EMIT mudou();
    } else {
        co_await definirAgrupamento();
    }
    // Started after the folder and its stamp are saved, and not awaited, so creating a folder does
    // not wait for the sync.
    assincrono::soltar(_anfitriao.sincronizarEspaco(), u"[espaco] "_qs);
}

// The steps run in order: the deletion mark is saved, the catalogue forgets the project, the list
// reloads without it, and the workspace syncs. If saving the mark throws, the project stays in the
// catalogue.
QCoro::Task<> ListaDeConversas::esquecerConexao(Projeto projeto) {
    Store& s = servicos::store();
    MapaDeInteiros apagados = s.projetosApagados();
    // Stamped after the last registration, because projetoRemovidoDaLista treats a project as
    // removed only when its deletion is at least as late as its registration.
    apagados.insert(projeto.nome,
                    organizacao_da_lista::carimboDepoisDe(valorDe(s.projetosEm(), projeto.nome)));
    co_await s.setProjetosApagados(apagados);
    servicos::projetos().esquecer(projeto);
    co_await recarregarConversas();
    co_await _anfitriao.sincronizarEspaco();
}

// Doubt is answered with false, so a project stays in view while its conversations are unknown or
// were read for another owner.
bool ListaDeConversas::projetoEstaArquivado(const Projeto& projeto) const {
    if (!_projetosComConversas || _contaDosProjetosComConversas != _anfitriao.contaDasConversas())
        return false;
    const std::optional<Conversation>& aberta = _anfitriao.conversaAberta();
    // The open conversation counts even when the loaded project set does not include it yet.
    if (aberta && aberta->projeto == projeto.nome) return false;
    if (_projetosUsadosNaConta.contains(projeto.nome) || !projeto.pastaEstado) return false;
    return projeto.pastaEstado->arquivarSemConversas(_projetosComConversas->contains(projeto.nome),
                                                     app_state::nowMs());
}

// Folds tasks and long missions into one state per conversation, where running beats finished. A
// newest task that failed and an older one still running give rodando; a newest that ended well
// and an older that failed give parado.
ListaDeConversas::TrabalhoPorConversa ListaDeConversas::trabalhoDeTarefasNaLista() const {
    TrabalhoPorConversa mapa;
    Tarefas& tarefas = servicos::tarefas();
    Store& s = servicos::store();
    const QString donoDasTarefas = s.preferenciasCarregadas() ? s.chaveDoDonoDasTarefas() : QString();
    for (const Tarefa& t : tarefas.tudo()) {
        // A task without a local owner is judged by whether its conversation is visible. With the
        // preferences not loaded the owner key is empty, so no task that names an owner passes.
        const bool conta =
            t.donoLocal.isEmpty() ? tarefas.conversaVisivel(t.conversaId) : t.donoLocal == donoDasTarefas;
        if (!conta) continue;
        if (t.estado == models::EstadoTarefa::rodando) {
            // Overwrites what a newer finished task may have put there.
            mapa.insert(t.conversaId, TrabalhoNaLista::rodando);
            continue;
        }
        // Newest first: the first finished task of a conversation tells its state.
        if (!mapa.contains(t.conversaId))
            mapa.insert(t.conversaId, t.estado == models::EstadoTarefa::falhou ? TrabalhoNaLista::falhou
                                                                               : TrabalhoNaLista::parado);
    }
    // A mission waiting for a task, the network or SSH still counts as running. Missions only
    // raise a conversation to running; other mission states leave the map as it is.
    for (const MissaoLonga& m : servicos::missoesLongas().tudo()) {
        const bool rodando =
            m.estado == EstadoMissaoLonga::ativa || m.estado == EstadoMissaoLonga::aguardandoTarefa ||
            m.estado == EstadoMissaoLonga::aguardandoRede || m.estado == EstadoMissaoLonga::aguardandoSsh;
        if (rodando && !m.conversaId.isEmpty() && tarefas.conversaVisivel(m.conversaId))
            mapa.insert(m.conversaId, TrabalhoNaLista::rodando);
    }
    return mapa;
}

// Lays the live sessions over the task states. A busy session or a moving queue makes the
// conversation running, whatever the tasks said.
ListaDeConversas::TrabalhoPorConversa
ListaDeConversas::trabalhoDasConversasNaLista(std::optional<TrabalhoPorConversa> tarefas) const {
    TrabalhoPorConversa mapa = tarefas ? *tarefas : trabalhoDeTarefasNaLista();
    const auto& sessoes = _anfitriao.sessoes();
    for (auto it = sessoes.cbegin(); it != sessoes.cend(); ++it) {
        const auto& s = it.value();
        const QString& id = it.key();
        if (s->ocupada() || _anfitriao.filaAndando(id))
            mapa.insert(id, TrabalhoNaLista::rodando);
        else if (mapa.value(id, TrabalhoNaLista::parado) != TrabalhoNaLista::rodando &&
                 (s->trabalhoNaLista == TrabalhoNaLista::falhou ||
                  (s->respostaViva && s->respostaViva->status == QLatin1String(models::statusFalhou))))
            mapa.insert(id, TrabalhoNaLista::falhou);
    }
    return mapa;
}

void ListaDeConversas::_mapearProjetosDaPagina() {
    // Rebuilt only when the page is another list, or its length changed.
    if (_tamanhoDosProjetosDaPagina == _conversas.size() &&
        _paginaDosProjetos.constData() == _conversas.constData())
        return;
    _projetosDaPagina.clear();
    for (const Conversation& c : std::as_const(_conversas))
        _projetosDaPagina.insert(c.id, c.projeto);
    // This copy shares the page's buffer and keeps it alive. A later write to _conversas then
    // moves to another address, which the comparison above notices, and no other list can reuse
    // the old address.
    _paginaDosProjetos = _conversas;
    _tamanhoDosProjetosDaPagina = _conversas.size();
}

QHash<QString, TrabalhoNaLista>
ListaDeConversas::trabalhoDosProjetosNaLista(const TrabalhoPorConversa& porConversa) {
    const auto projetoDe = [this](const QString& id) -> QString { return pastaDaConversaNaLista(id); };
    return trabalho_na_lista::trabalhoPorProjeto(porConversa, projetoDe);
}

// ---- What the drawer asks of the list

QCoro::Task<> ListaDeConversas::buscar(QString texto) {
    // The page size returns to 50, so a list grown by carregarMais does not make each new search
    // read as many rows.
    _busca = texto.trimmed();
    _limiteDaLista = kPassoDaLista;
    co_await recarregarConversas();
}

// Reads the whole longer page again instead of appending: from 50 the limit becomes 100, and 101
// rows are asked for.
QCoro::Task<> ListaDeConversas::carregarMais() {
    _limiteDaLista += kPassoDaLista;
    co_await recarregarConversas();
}

bool app_state::filtrosDeConversasIguais(const std::optional<FiltroDaLista>& a,
                                         const std::optional<FiltroDaLista>& b) {
    if (!a || !b) return !a && !b;
    return *a == *b;
}

bool ListaDeConversas::listaPublicadaCorresponde(const std::optional<FiltroDaLista>& filtro) const {
    return app_state::filtrosDeConversasIguais(_filtroPublicado, filtro);
}

// Returns early only when the filter is both the one wanted and the one published. If it was asked
// for but its refresh has not published, another call loads again and keeps the page size.
QCoro::Task<> ListaDeConversas::filtrarLista(std::optional<FiltroDaLista> filtro) {
    const bool igual = app_state::filtrosDeConversasIguais(filtro, _filtroDaLista);
    // The drawer asks after every frame: a filter already published costs nothing.
    if (igual && listaPublicadaCorresponde(filtro)) co_return;
    if (!igual) {
        _filtroDaLista = filtro;
        _limiteDaLista = kPassoDaLista;
    }
    co_await recarregarConversas();
}

QString ListaDeConversas::estiloLista() const {
    Store& s = servicos::store();
    return s.preferenciasCarregadas() ? s.estiloLista() : QStringLiteral("nativo");
}

QCoro::Task<> ListaDeConversas::definirEstiloLista(QString estilo) {
    if (estiloLista() == estilo) co_return;
    co_await servicos::store().setEstiloLista(estilo);
    Q_EMIT mudou();
}

// The removed names are kept with the catalogue snapshot they came from and rebuilt only when the
// snapshot differs. Registered at 100 and deleted at 100 counts as removed, deleted at 99 does
// not; without a registration stamp, 0 is used.
bool ListaDeConversas::projetoRemovidoDaLista(const QString& nome) {
    Store& s = servicos::store();
    if (!s.preferenciasCarregadas()) return false;
    const RetratoDoCatalogoDeProjetos retrato = s.retratoDoCatalogoDeProjetos();
    if (!_retratoDosProjetosRemovidos || !(*_retratoDosProjetosRemovidos == retrato)) {
        _projetosRemovidos.clear();
        const MapaDeInteiros em = s.projetosEm();
        const MapaDeInteiros apagados = s.projetosApagados();
        for (auto it = apagados.cbegin(); it != apagados.cend(); ++it)
            if (it.value() >= em.value(it.key(), 0)) _projetosRemovidos.insert(it.key());
        _retratoDosProjetosRemovidos = retrato;
    }
    return _projetosRemovidos.contains(nome);
}

// The open conversation's own record comes before the page's copy. A page row with an empty folder
// still answers, so the workspace is asked only about ids the page does not hold.
QString ListaDeConversas::pastaDaConversaNaLista(const QString& conversaId) {
    _mapearProjetosDaPagina();
    const std::optional<Conversation>& aberta = _anfitriao.conversaAberta();
    if (aberta && aberta->id == conversaId) return aberta->projeto;
    if (const auto it = _projetosDaPagina.constFind(conversaId); it != _projetosDaPagina.cend()) return *it;
    return _anfitriao.projetoNoEspaco(conversaId);
}

QCoro::Task<> ListaDeConversas::alternarGrupo(QString chave) {
    // remove tells whether the key was collapsed, so one call both opens the group and reports
    // which way the toggle went.
    const bool abriu = _gruposRecolhidos.remove(chave);
    if (!abriu) _gruposRecolhidos.insert(chave);
    Store& s = servicos::store();
    if (s.preferenciasCarregadas()) {
        // The stored list keeps the order the groups were collapsed in (the store keeps
        // its first 200); keys beyond it follow in name order.
        QStringList guardados = s.gruposRecolhidos();
        // From stored a, b, c, opening b leaves a, c; collapsing d then gives a, c, d.
        guardados.erase(std::remove_if(guardados.begin(), guardados.end(),
                                       [&](const QString& k) { return !_gruposRecolhidos.contains(k); }),
                        guardados.end());
        QStringList alem;
        for (const QString& k : _gruposRecolhidos)
            if (k != chave && !guardados.contains(k)) alem << k;
        // A set has no fixed order, so without sorting the same collapsed groups could be saved
        // differently each time.
        alem.sort();
        guardados << alem;
        if (!abriu) guardados << chave;
        co_await s.setGruposRecolhidos(guardados);
    }
    // The group opens at once with the rows already loaded. Its missing conversations come
    // afterwards, and the list is regrouped a second time only if the page changed.
    recalcularLista();
    Q_EMIT mudou();
    if (!abriu) co_return;
    const qsizetype antes = _conversas.size();
    co_await completarPasta(chave);
    if (_conversas.size() == antes) co_return;
    recalcularLista();
    Q_EMIT mudou();
}

// The owner and the account generation are compared after each wait, so an account switched during
// the read gets nothing written, and one switched during the save starts no reload here.
QCoro::Task<> ListaDeConversas::definirConversaArquivada(QString conversaId, bool arquivada) {
    const QString dono = _anfitriao.contaDasConversas();
    Store& s = servicos::store();
    const qint64 geracaoDaConta = s.geracaoContaLocal();
    const auto conversa = co_await servicos::db().getConversation(conversaId);
    if (dono != _anfitriao.contaDasConversas() || s.geracaoContaLocal() != geracaoDaConta || !conversa)
        co_return;
    const QString daConversa = _anfitriao.normalizarDono(conversa->conta);
    // A conversation without an owner passes; one that names another owner is left alone.
    if (!daConversa.isEmpty() && daConversa != dono) co_return;
    co_await s.definirConversaArquivada(conversaId, arquivada);
    if (dono == _anfitriao.contaDasConversas() && s.geracaoContaLocal() == geracaoDaConta)
        co_await recarregarConversas();
}

// The open conversation is tried first because it may not be on the page. Each row's owner is
// checked as well, since the page of an earlier owner stays until the next publish.
bool ListaDeConversas::conversaVisivel(const QString& id) const {
    const QString dono = _anfitriao.contaDasConversas();
    auto visivel = [&](const Conversation& c) {
        return c.id == id && _anfitriao.pertenceAoDono(c.conta, dono);
    };
    const std::optional<Conversation>& aberta = _anfitriao.conversaAberta();
    if (aberta && visivel(*aberta)) return true;
    for (const Conversation& c : _conversas)
        if (visivel(c)) return true;
    return false;
}

// ---- What the root and the mirror tell the list

QCoro::Task<> ListaDeConversas::restaurarAgrupamento() {
    Store& s = servicos::store();
    _agrupamento = models::agrupamentoDeTexto(s.agrupamentoSalvo().value_or(QStringLiteral("projeto")));
    if (_agrupamento == models::Agrupamento::projeto) co_return;
    // Memory changes before the save, so the list is grouped by project even when the save fails
    // and this throws.
    _agrupamento = models::Agrupamento::projeto;
    const bool ok = co_await s.setAgrupamento(QStringLiteral("projeto"));
    if (!ok) throw ErroDeEstado(idioma::t(QStringLiteral("Não consegui salvar o agrupamento da lista.")));
}

// Replaces the set only; the rows follow at the next recalcularLista.
void ListaDeConversas::restaurarGruposRecolhidos() {
    const QStringList recolhidos = servicos::store().gruposRecolhidos();
    _gruposRecolhidos = QSet<QString>(recolhidos.begin(), recolhidos.end());
}

void ListaDeConversas::definirProjetosUsadosNaConta(QSet<QString> projetos) {
    _projetosUsadosNaConta = std::move(projetos);
}

// The page and its counts stay until the next publish. Without the project set
// projetoEstaArquivado answers false meanwhile, and a refresh still waiting for the old owner is
// stopped by its own owner check.
void ListaDeConversas::esquecerDono() {
    _projetosUsadosNaConta.clear();
    _projetosComConversas.reset();
    _contaDosProjetosComConversas.reset();
    _projetosDaPagina.clear();
    _paginaDosProjetos.clear();
    _tamanhoDosProjetosDaPagina = -1;
    _busca.clear();
}

void ListaDeConversas::definirSincronizandoImportacoes(bool valor) {
    _sincronizandoImportacoes = valor;
}

// An id not on the page changes nothing. The rows in _linhas are not rebuilt here.
void ListaDeConversas::definirTituloNaPagina(const QString& conversaId, const QString& titulo) {
    for (Conversation& c : _conversas)
        if (c.id == conversaId) c.title = titulo;
}

// Provider and model are written together, so the page does not pair the new provider with the old
// model.
void ListaDeConversas::definirMotorNaPagina(const QString& conversaId, const QString& providerId,
                                            const QString& modelo) {
    for (Conversation& c : _conversas)
        if (c.id == conversaId) {
            c.providerId = providerId;
            c.model = modelo;
        }
}
