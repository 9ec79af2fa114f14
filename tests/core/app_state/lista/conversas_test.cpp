/*
 * Exercises the conversation list: refreshing, paging, searching, filtering, grouping into
 * folders, and the work shown beside conversations and projects. A refresh reads the database
 * asynchronously and publishes through `mudou` only if no later refresh and no change of owner
 * overtook it, so several tests hold the database, start overlapping calls and then release it.
 * Tests on `lista()` use the list inside the whole app state, while those on `propria` use a list
 * of their own whose neighbours are set by hand. Grouping and collapsed state are saved in the
 * store and must be restored before a refresh when a test writes them directly.
 */
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/lista/lista_apoio.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"
#include "core/app_state/turno/sessoes_do_turno.h"

#include "core/projetos/estado_da_pasta.h"

using namespace lista_teste;

namespace {

// A fixed starting time to which tests add small offsets, so the order of conversations depends on
// the offsets and not on the clock; the larger offset is the newer one.
const qint64 kBase = 1'600'000'000'000;

} // namespace

TEST_F(ListaTeste, OnlyTheLaterOfTwoOverlappingRefreshesPublishes) {
    for (int i = 0; i < 12; ++i)
        guardar(u"c"_qs + QString::number(i), {.em = kBase + i});
    QSignalSpy mudou(&lista(), &ListaDeConversas::mudou);
    // While the database is held, both refreshes can start but neither can finish. This makes the
    // overlap certain instead of leaving it to timing.
    BancoRetido banco = reterBanco();
    auto primeira = lista().recarregarConversas();
    // The search changes while the first refresh waits for the database.
    auto segunda = lista().buscar(u"c1"_qs);
    banco.soltar();
    aguardar(std::move(primeira));
    aguardar(std::move(segunda));
    // The search matches any id containing `c1`, which among `c0` to `c11` gives three, newest
    // first: offsets 11, 10 and 1.
    EXPECT_EQ(ids(), (QStringList{u"c11"_qs, u"c10"_qs, u"c1"_qs}));
    EXPECT_EQ(mudou.count(), 1) << "the first refresh published nothing";
}

TEST_F(ListaTeste, APageHoldsFiftyAndTellsThatMoreExist) {
    // Fifty-one is one more than a page. `c50` is the newest and comes first, and the oldest,
    // `c0`, is the one left out until the limit grows.
    for (int i = 0; i < 51; ++i)
        guardar(u"c"_qs + QString::number(i), {.em = kBase + i});
    aguardar(lista().recarregarConversas());
    EXPECT_EQ(lista().conversas().size(), 50);
    EXPECT_TRUE(lista().temMaisConversas());
    EXPECT_EQ(lista().conversas().first().id, u"c50");
    // The limit grows by a page, from 50 to 100; the 51 conversations now fit, so no more are
    // announced.
    aguardar(lista().carregarMais());
    EXPECT_EQ(lista().limiteDaLista(), 100);
    EXPECT_EQ(lista().conversas().size(), 51);
    EXPECT_FALSE(lista().temMaisConversas());
    // A new search starts again at one page.
    aguardar(lista().buscar(u"  c4  "_qs));
    // The text is kept trimmed, and the limit falls back from 100 to 50.
    EXPECT_EQ(lista().busca(), u"c4");
    EXPECT_EQ(lista().limiteDaLista(), 50);
}

TEST_F(ListaTeste, RowsGroupFoldersPinnedFirstAndLooseLast) {
    ASSERT_TRUE(aguardar(servicos::store().setPastas({u"vazia"_qs, u"notas"_qs})));
    // Only `app` has a saved position and goes first among the folders. The other two follow in
    // the order in which they were stored, `vazia` before `notas`, and an empty folder still gets
    // a header.
    ASSERT_TRUE(aguardar(servicos::store().setOrdemPastas({u"app"_qs})));
    Projeto app;
    app.nome = u"app"_qs;
    app.caminho = pasta.path();
    servicos::projetos().registrar(app);
    guardar(u"solta"_qs, {.em = kBase + 5});
    // Pinned and in a folder at once: it is listed in the pinned group and not repeated under
    // `app`.
    guardar(u"fixa-no-app"_qs, {.projeto = u"app"_qs, .em = kBase + 4, .fixada = true});
    guardar(u"no-app"_qs, {.projeto = u"app"_qs, .em = kBase + 3});
    guardar(u"nota"_qs, {.projeto = u"notas"_qs, .em = kBase + 2});
    // Collapsing the loose group is ignored; a folder collapses.
    ASSERT_TRUE(aguardar(servicos::store().setGruposRecolhidos({u"p:"_qs, u"p:notas"_qs})));
    // The collapsed groups were written to the store behind the list's back, so the list has to
    // load them before the rows are computed.
    lista().restaurarGruposRecolhidos();
    aguardar(lista().recarregarConversas());
    // A header reads as `#key(count)`, with `+` when collapsed. `notas` therefore still counts its
    // conversation but shows no row for it, while the loose group, whose key is a bare `p:`, stays
    // expanded despite being in the saved set.
    EXPECT_EQ(linhas(), (QStringList{u"#fixadas(1)"_qs, u"fixa-no-app"_qs, u"#p:app(1)"_qs, u"no-app"_qs,
                                     u"#p:vazia(0)"_qs, u"#p:notas(1)+"_qs, u"#p:(1)"_qs, u"solta"_qs}));
    // These counts are per project and include pinned conversations, so `app` has 2 here and only
    // 1 in its header above.
    EXPECT_EQ(lista().contagemPorProjeto(),
              (QMap<QString, int>{{u""_qs, 1}, {u"app"_qs, 2}, {u"notas"_qs, 1}}));
    EXPECT_EQ(lista().chatsSoltos(), 1);
    EXPECT_EQ(lista().projetosComConversas(), (QSet<QString>{u"app"_qs, u"notas"_qs}));
    EXPECT_EQ(lista().contaDosProjetosComConversas(), u"eu");
}

// The start publishes the page alone (counting reads the whole history) and the counts once
// they are asked for; counts read for a page a later refresh replaced are never published.
TEST_F(ListaTeste, ThePageComesAloneAndItsCountsWhenAskedForUnlessARefreshWon) {
    guardar(u"solta"_qs, {.em = kBase + 3});
    guardar(u"no-app"_qs, {.projeto = u"app"_qs, .em = kBase + 2});
    guardar(u"outra-no-app"_qs, {.projeto = u"app"_qs, .em = kBase + 1});
    const QMap<QString, int> todas{{u""_qs, 1}, {u"app"_qs, 2}};
    QSignalSpy mudou(&lista(), &ListaDeConversas::mudou);

    aguardar(lista().recarregarPaginaSemContagens());
    EXPECT_EQ(ids(), (QStringList{u"solta"_qs, u"no-app"_qs, u"outra-no-app"_qs}));
    EXPECT_TRUE(lista().contagemPorProjeto().isEmpty());
    // nullopt means not counted yet, which differs from an empty set, the answer for a history
    // without projects. Callers must not take the first for the second.
    EXPECT_FALSE(lista().projetosComConversas().has_value());
    EXPECT_TRUE(lista().contagensPendentes());
    EXPECT_EQ(mudou.count(), 1);

    aguardar(lista().completarContagens());
    EXPECT_EQ(lista().contagemPorProjeto(), todas);
    EXPECT_EQ(lista().chatsSoltos(), 1);
    EXPECT_EQ(lista().projetosComConversas(), QSet<QString>{u"app"_qs});
    EXPECT_FALSE(lista().contagensPendentes());
    EXPECT_EQ(mudou.count(), 2);
    // Asked again with nothing pending: nothing read, nothing published.
    aguardar(lista().completarContagens());
    EXPECT_EQ(mudou.count(), 2);

    // A search starts while the counts of the page before it are still being read: the
    // search's own counts stand.
    aguardar(lista().recarregarPaginaSemContagens());
    // The database is held before the counts are asked for, so the search is sure to begin while
    // they are still unread.
    BancoRetido banco = reterBanco();
    auto contagens = lista().completarContagens();
    auto busca = lista().buscar(u"outra"_qs);
    banco.soltar();
    aguardar(std::move(contagens));
    aguardar(std::move(busca));
    EXPECT_EQ(ids(), (QStringList{u"outra-no-app"_qs}));
    // Only one conversation matches the search. Had the older counts been published last, this
    // would be one loose and two in `app`, as in `todas`.
    EXPECT_EQ(lista().contagemPorProjeto(), (QMap<QString, int>{{u"app"_qs, 1}}));
    EXPECT_FALSE(lista().contagensPendentes());
}

TEST_F(ListaTeste, ArchivedAndOtherOwnersConversationsStayOut) {
    guardar(u"minha"_qs, {.em = kBase + 3});
    guardar(u"arquivada"_qs, {.projeto = u"app"_qs, .em = kBase + 2});
    // A conversation without an owner is treated as belonging to the current one, so it stays in
    // the list and in the counts.
    guardar(u"sem-dono"_qs, {.em = kBase + 1, .conta = QString()});
    guardar(u"alheia"_qs, {.em = kBase + 4, .conta = u"outro"_qs});
    // This one and `alheia` are the two newest, so they would head the list if they were let in.
    // The empty conversation stays out for having no messages.
    guardar(u"vazia"_qs, {.em = kBase + 5, .mensagens = 0});
    aguardar(lista().definirConversaArquivada(u"arquivada"_qs, true));
    EXPECT_EQ(ids(), (QStringList{u"minha"_qs, u"sem-dono"_qs}));
    // The archived conversation was the only one in `app`, and archiving takes it out of the
    // counts too, so the project vanishes from the map rather than staying at zero.
    EXPECT_EQ(lista().contagemPorProjeto(), (QMap<QString, int>{{u""_qs, 2}}));
    // Another account's conversation is never archived from here.
    aguardar(lista().definirConversaArquivada(u"alheia"_qs, true));
    EXPECT_FALSE(servicos::store().conversasArquivadas().contains(u"alheia"_qs));
    aguardar(lista().definirConversaArquivada(u"arquivada"_qs, false));
    EXPECT_EQ(ids(), (QStringList{u"minha"_qs, u"arquivada"_qs, u"sem-dono"_qs}));
}

TEST_F(ListaTeste, ARefreshStartedUnderAnotherOwnerPublishesNothing) {
    guardar(u"minha"_qs);
    QSignalSpy mudou(&lista(), &ListaDeConversas::mudou);
    BancoRetido banco = reterBanco();
    auto refresh = lista().recarregarConversas();
    // The owner changes after the refresh began and before its rows arrive. Publishing them would
    // show one owner's conversations to another, so the result is dropped and the list stays as it
    // was, empty and uncounted.
    ASSERT_TRUE(aguardar(servicos::store().setContaLocal(u"outra"_qs)));
    banco.soltar();
    aguardar(std::move(refresh));
    EXPECT_TRUE(lista().conversas().isEmpty());
    EXPECT_FALSE(lista().projetosComConversas());
    EXPECT_EQ(mudou.count(), 0);
}

TEST_F(ListaTeste, TheTabsFilterTheListAndAnUnchangedFilterDoesNotReload) {
    guardar(u"solta"_qs, {.em = kBase + 3});
    guardar(u"a1"_qs, {.projeto = u"a"_qs, .em = kBase + 2});
    guardar(u"b1"_qs, {.projeto = u"b"_qs, .em = kBase + 1});
    FiltroDaLista soA;
    soA.projetos = {u"a"_qs};
    // The limit is raised first so that its return to 50 under a new filter can be seen.
    aguardar(lista().carregarMais());
    ASSERT_EQ(lista().limiteDaLista(), 100);
    aguardar(lista().filtrarLista(soA));
    EXPECT_EQ(ids(), QStringList{u"a1"_qs});
    EXPECT_EQ(lista().limiteDaLista(), 50);
    EXPECT_EQ(lista().filtroPublicado(), std::optional(soA));
    FiltroDaLista comSoltas = soA;
    // The filter names projects, and loose conversations belong to none; they enter only through
    // this flag.
    comSoltas.incluirChatSolto = true;
    aguardar(lista().filtrarLista(comSoltas));
    EXPECT_EQ(ids(), (QStringList{u"solta"_qs, u"a1"_qs}));
    QSignalSpy mudou(&lista(), &ListaDeConversas::mudou);
    // An equal filter is recognised against the one already in force, so switching to the same tab
    // publishes nothing. The next call passes nullopt, which lifts the filter and brings back all
    // three.
    aguardar(lista().filtrarLista(comSoltas));
    EXPECT_EQ(mudou.count(), 0);
    aguardar(lista().filtrarLista(std::nullopt));
    EXPECT_EQ(ids().size(), 3);
}

TEST_F(ListaTeste, SixExpandedFoldersGrowAfterAPublishAndTheSeventhWaits) {
    // A full page of newer loose chats, and eight folders of older ones, one collapsed:
    // seven expanded folders miss conversations.
    for (int i = 0; i < 50; ++i)
        guardar(u"solta"_qs + QString::number(i), {.em = kBase + 1000 + i});
    // The newest of these has offset 81, below the 1000 where the loose ones start, so the first
    // page of 50 holds none of them. Each folder has two conversations to be fetched later.
    for (int f = 1; f <= 8; ++f)
        for (int k = 0; k < 2; ++k)
            guardar(QStringLiteral("f%1-%2").arg(f).arg(k),
                    {.projeto = QStringLiteral("f%1").arg(f), .em = kBase + f * 10 + k});
    // A collapsed folder is never grown.
    ASSERT_TRUE(aguardar(servicos::store().setGruposRecolhidos({u"p:f3"_qs})));
    lista().restaurarGruposRecolhidos();
    aguardar(lista().recarregarConversas());
    // Counts the conversations of one folder on the page, not in the database, so it shows whether
    // that folder was grown.
    const auto daPasta = [](int f) {
        int n = 0;
        for (const Conversation& c : lista().conversas())
            n += c.projeto == QStringLiteral("f%1").arg(f);
        return n;
    };
    // The walk ends by recomputing the rows once the sixth group grew.
    ate([&] { return linhas().contains(u"#p:f7(2)"_qs); });
    // Gives pending work another turn: a seventh folder, had its growth been started, would show
    // up in the checks that follow.
    girar();
    // Folders 1, 2, 4, 5, 6 and 7 are the six that grow. The collapsed third does not use up one
    // of the six places, and the eighth is the one left at 0.
    for (int f : {1, 2, 4, 5, 6, 7, 8})
        EXPECT_EQ(daPasta(f), f == 8 ? 0 : 2) << "f" << f;
    EXPECT_EQ(daPasta(3), 0);
    EXPECT_EQ(lista().pastasCompletadas().size(), 6);
    EXPECT_FALSE(lista().pastasCompletadas().contains(u"p:f8"_qs));
    // The page stays sorted newest first.
    EXPECT_TRUE(std::is_sorted(
        lista().conversas().cbegin(), lista().conversas().cend(),
        [](const Conversation& a, const Conversation& b) { return a.updatedAt > b.updatedAt; }));
    // Nothing of the eighth is on the page, so it has no header yet.
    EXPECT_FALSE(linhas().join(u',').contains(u"#p:f8"_qs));

    // Collapsing and expanding the eighth completes it.
    aguardar(lista().alternarGrupo(u"p:f8"_qs));
    EXPECT_TRUE(lista().grupoRecolhido(u"p:f8"_qs));
    EXPECT_TRUE(servicos::store().gruposRecolhidos().contains(u"p:f8"_qs));
    // Expanding loads the folder's conversations within the call itself, so they can be checked
    // without waiting for background work.
    aguardar(lista().alternarGrupo(u"p:f8"_qs));
    EXPECT_EQ(daPasta(8), 2);
    EXPECT_TRUE(linhas().contains(u"#p:f8(2)"_qs));
}

TEST_F(ListaTeste, ProjectGroupingIsTheOnlyChoice) {
    // Puts the list in a grouping that the next call must replace, both in memory and in the
    // store.
    lista().definirAgrupamentoParaTeste(models::Agrupamento::data);
    guardar(u"a"_qs, {.projeto = u"x"_qs});
    aguardar(lista().recarregarConversas());
    aguardar(lista().definirAgrupamento());
    EXPECT_EQ(lista().agrupamento(), models::Agrupamento::projeto);
    EXPECT_EQ(servicos::store().agrupamentoSalvo(), std::optional(u"projeto"_qs));
    EXPECT_EQ(linhas(), (QStringList{u"#p:x(1)"_qs, u"a"_qs}));
}

TEST_F(ListaComConta, CreatingAFolderStampsItAfterItsDeletion) {
    Store& s = servicos::store();
    const qint64 agora = agoraSeg();
    // The stamp is the later of now and one second after the deletion. Deleted at now + 1 gives
    // now + 2, deleted at now gives now + 1, and an old deletion leaves now. A stamp equal to or
    // below the tombstone would not show the folder as newer than its deletion.
    const struct {
        const char* nome;
        std::optional<qint64> apagada;
        qint64 esperado;
    } casos[] = {
        {"never deleted", std::nullopt, agora},
        {"deleted a second in the future", agora + 1, agora + 2},
        {"deleted this very second", agora, agora + 1},
        {"deleted long ago", agora - 100, agora},
    };
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString nome = u"pasta"_qs + QString::number(++n);
        // The tombstones are read and extended rather than replaced, so the cases before this one
        // keep theirs.
        MapaDeInteiros apagadas = s.pastasApagadas();
        if (c.apagada) apagadas.insert(nome, *c.apagada);
        ASSERT_TRUE(aguardar(s.setPastasApagadas(apagadas)));
        aguardar(lista().criarPasta(u"  "_qs + nome + u" "_qs));
        EXPECT_TRUE(s.pastas().contains(nome));
        EXPECT_EQ(s.pastasEm().value(nome), c.esperado);
    }
    EXPECT_TRUE(linhas().contains(u"#p:pasta1(0)"_qs));
    // Creating folders asks for a sync that runs by itself. The test waits until it has reached
    // the server and the mirror is idle, because a late request would otherwise be counted against
    // the calls below.
    ate([&] {
        return pedidos("PUT", u"/espaco"_qs) + pedidos("GET", u"/espaco"_qs) > 0 &&
               estado().sincronia().espelho().ocioso();
    });

    // An existing name changes nothing and asks for no sync.
    girar();
    conta.servidor.limparPedidos();
    const MapaDeInteiros antes = s.pastasEm();
    QSignalSpy mudou(&lista(), &ListaDeConversas::mudou);
    aguardar(lista().criarPasta(u"pasta1"_qs));
    // A blank name trims to nothing and creates no folder. Together with the repeated name it must
    // leave stamps, signal and server untouched.
    aguardar(lista().criarPasta(u"   "_qs));
    girar();
    EXPECT_EQ(s.pastasEm(), antes);
    EXPECT_EQ(s.pastas().count(u"pasta1"_qs), 1);
    EXPECT_EQ(mudou.count(), 0);
    EXPECT_EQ(pedidosAoServidor(), 0);
}

TEST_F(ListaTeste, ForgettingAProjectStampsItsDeletionAfterItsLastChange) {
    Store& s = servicos::store();
    Projeto p;
    p.nome = u"velho"_qs;
    servicos::projetos().registrar(p);
    // The last change is placed 5 seconds ahead of the clock, as a device with a faster clock
    // could leave it. Stamping the deletion with the present would put it before that change; one
    // second after the change, now + 6, puts it behind.
    ASSERT_TRUE(aguardar(
        s.preferencias().gravar(u"projetos_em"_qs, QStringLiteral(R"({"velho":%1})").arg(agoraSeg() + 5))));
    aguardar(lista().esquecerConexao(p));
    EXPECT_EQ(s.projetosApagados().value(u"velho"_qs), agoraSeg() + 6);
    EXPECT_FALSE(servicos::projetos().porNome(u"velho"_qs));
}

TEST_F(ListaSozinha, AProjectIsArchivedOnlyWhenItsFolderHasBeenGoneAWeekAndNothingUsesIt) {
    guardar(u"usada"_qs, {.projeto = u"usado"_qs});
    const qint64 agora = relogio::agoraMs();
    const auto projeto = [](const QString& nome, std::optional<EstadoDaPasta> estado) {
        Projeto p;
        p.nome = nome;
        p.pastaEstado = estado;
        return p;
    };
    // The second field tells since when the folder has been gone: 604,800,000 ms is exactly seven
    // days, and the limit itself already counts as a week.
    const EstadoDaPasta semana{agora, agora - 604'800'000};
    // Before the first refresh nothing is known.
    EXPECT_FALSE(propria.projetoEstaArquivado(projeto(u"sumido"_qs, semana)));
    // Whether conversations use a project is known only after a refresh. Until then the answer is
    // not archived, even for a folder gone long enough.
    aguardar(propria.recarregarConversas());
    propria.definirProjetosUsadosNaConta({u"na-conta"_qs});
    vizinhos.aberta = conversa(u"aberta"_qs);
    vizinhos.aberta->projeto = u"aberto"_qs;
    // The first case meets every condition and is archived. Each of the others breaks one: a
    // missing millisecond, a use by a conversation or by the account, or no date since which the
    // folder is gone.
    const struct {
        const char* nome;
        Projeto projeto;
        bool arquivado;
    } casos[] = {
        {"gone exactly a week", projeto(u"sumido"_qs, semana), true},
        {"one millisecond short", projeto(u"sumido"_qs, EstadoDaPasta{agora, agora - 604'799'999}), false},
        {"its folder has conversations", projeto(u"usado"_qs, semana), false},
        {"the open conversation's project", projeto(u"aberto"_qs, semana), false},
        {"the account's workspace names it", projeto(u"na-conta"_qs, semana), false},
        {"no folder state", projeto(u"sumido"_qs, std::nullopt), false},
        {"folder found", projeto(u"sumido"_qs, EstadoDaPasta{agora, std::nullopt}), false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(propria.projetoEstaArquivado(c.projeto), c.arquivado);
    }
    // The loaded set belongs to another owner now.
    vizinhos.dono = u"outro"_qs;
    // The same project was archived in the first case. The set of used projects was loaded for the
    // former owner and says nothing about this one, so the answer returns to not archived.
    EXPECT_FALSE(propria.projetoEstaArquivado(projeto(u"sumido"_qs, semana)));
}

TEST_F(ListaTeste, WorkOfTasksMissionsSessionsAndProjects) {
    // The filter receives the id of the conversation, not of the task: it hides `invisivel`, which
    // is where `t6` belongs.
    objetosDaRaiz().definirVisibilidadeDasTarefas([](const QString& id) { return id != u"invisivel"; });
    const auto tarefa = [](const QString& id, const QString& conversa, models::EstadoTarefa e,
                           const QString& dono) {
        Tarefa t;
        t.id = id;
        t.conversaId = conversa;
        t.estado = e;
        t.donoLocal = dono;
        return t;
    };
    using E = models::EstadoTarefa;
    // Tasks count when their owner is empty or equals this key. `t5` has another owner and is left
    // out.
    const QString dono = servicos::store().chaveDoDonoDasTarefas();
    // Newest first.
    servicos::tarefas().definirParaTeste({
        tarefa(u"t1"_qs, u"rodando"_qs, E::rodando, QString()),
        tarefa(u"t2"_qs, u"falhou"_qs, E::falhou, dono),
        tarefa(u"t3"_qs, u"falhou"_qs, E::terminou, dono), // older: the newest decides
        tarefa(u"t4"_qs, u"parou"_qs, E::parada, QString()),
        tarefa(u"t5"_qs, u"alheia"_qs, E::rodando, u"outro-dono"_qs),
        tarefa(u"t6"_qs, u"invisivel"_qs, E::rodando, QString()),
        tarefa(u"t7"_qs, u"rodando"_qs, E::falhou, QString()),
    });
    MissaoLonga m;
    m.conversaId = u"missao"_qs;
    // A mission waiting for the network still counts as running, while the paused one adds no
    // entry at all.
    m.estado = EstadoMissaoLonga::aguardandoRede;
    MissaoLonga pausada;
    pausada.conversaId = u"pausada"_qs;
    pausada.estado = EstadoMissaoLonga::pausada;
    servicos::missoesLongas().definirParaTeste({m, pausada});

    using T = TrabalhoNaLista;
    const ListaDeConversas::TrabalhoPorConversa tarefas = lista().trabalhoDeTarefasNaLista();
    // `rodando` has two tasks, running in `t1` and failed in the older `t7`; the first in the list
    // decides, so it is running. By the same rule `falhou` stays failed although `t3` finished.
    EXPECT_EQ(tarefas, (ListaDeConversas::TrabalhoPorConversa{{u"rodando"_qs, T::rodando},
                                                              {u"falhou"_qs, T::falhou},
                                                              {u"parou"_qs, T::parado},
                                                              {u"missao"_qs, T::rodando}}));

    // A queue with a stop reason is not running work; a generating session is.
    const auto comFila = estado().sessoesDoTurno().sessaoDe(u"com-fila"_qs);
    estado().envio().colocarNaFilaParaTeste(u"com-fila"_qs,
                                            usuario(u"com-fila"_qs, u"x"_qs, 1, models::statusNaFila));
    estado().envio().definirParadaParaTeste(u"com-fila"_qs,
                                            ParadaDaFila{QString(), MotivoDaParada::interrompida});
    const auto gerando = estado().sessoesDoTurno().sessaoDe(u"gerando"_qs);
    gerando->gerando = true;
    const auto falhou = estado().sessoesDoTurno().sessaoDe(u"parou"_qs);
    // The session's own outcome takes precedence over the stopped state that the task gave this
    // conversation.
    falhou->trabalhoNaLista = T::falhou;
    const ListaDeConversas::TrabalhoPorConversa conversas = lista().trabalhoDasConversasNaLista(tarefas);
    EXPECT_FALSE(conversas.contains(u"com-fila"_qs));
    EXPECT_EQ(conversas.value(u"gerando"_qs), T::rodando);
    EXPECT_EQ(conversas.value(u"parou"_qs), T::falhou);
    // Only `gerando` is counted. The running task and the mission are shown in the list but do not
    // enter this number, and the halted queue does not either until its stop is lifted.
    EXPECT_EQ(estado().quantidadeConversasComTrabalhoAtivo(), 1);
    estado().envio().definirParadaParaTeste(u"com-fila"_qs, std::nullopt);
    EXPECT_EQ(lista().trabalhoDasConversasNaLista(tarefas).value(u"com-fila"_qs), T::rodando);
    EXPECT_EQ(estado().quantidadeConversasComTrabalhoAtivo(), 2);

    // Projects: the page's, then the account's; running wins over failed over stopped.
    guardar(u"parou"_qs, {.projeto = u"app"_qs});
    guardar(u"falhou"_qs, {.projeto = u"app"_qs});
    guardar(u"rodando"_qs, {.projeto = u"site"_qs});
    aguardar(lista().recarregarConversas());
    // The conversation `missao` is not on the page, so its project can only come from the
    // account's view, which places it in `conta`.
    estado().sincronia().definirVistasDoEspaco({{u"missao"_qs, u"conta"_qs}}, {u"conta"_qs}, {}, {});
    const auto projetos = lista().trabalhoDosProjetosNaLista(tarefas);
    EXPECT_EQ(projetos, (QHash<QString, TrabalhoNaLista>{
                            {u"app"_qs, T::falhou}, {u"site"_qs, T::rodando}, {u"conta"_qs, T::rodando}}));
    gerando->gerando = false;
}

TEST_F(ListaTeste, PagingSearchAndAnUnchangedEmptyFilterCostNoQuery) {
    guardar(u"a"_qs);
    // Each call adds 50 to the limit even though one conversation exists: 50 plus three times 50
    // is 200.
    for (int i = 0; i < 3; ++i)
        aguardar(lista().carregarMais());
    EXPECT_EQ(lista().limiteDaLista(), 200);
    aguardar(lista().buscar(u"x"_qs));
    EXPECT_EQ(lista().limiteDaLista(), 50);
    aguardar(lista().buscar(QString()));

    // No filter asked, none published: nothing is read again.
    const qint64 antes = lista().geracaoDaLista();
    for (int i = 0; i < 1000; ++i)
        aguardar(lista().filtrarLista(std::nullopt));
    EXPECT_EQ(lista().geracaoDaLista(), antes);
    EXPECT_TRUE(lista().listaPublicadaCorresponde(std::nullopt));
}

TEST(FiltrosDaLista, EqualityIgnoresOrderButNotFlagsOrSubsets) {
    const auto f = [](bool soltas, QStringList nomes) {
        FiltroDaLista r;
        r.incluirChatSolto = soltas;
        r.projetos = QSet<QString>(nomes.begin(), nomes.end());
        return std::optional(r);
    };
    struct Caso {
        std::optional<FiltroDaLista> a, b;
        bool iguais;
    };
    // No filter and an empty filter are different: the first shows everything, the second names no
    // project and no loose conversations. Subsets are tried in both directions, since a one-way
    // containment check would accept one of them, and the last pair has equal sizes but different
    // names.
    const Caso casos[] = {
        {std::nullopt, std::nullopt, true},
        {f(false, {}), std::nullopt, false},
        {std::nullopt, f(false, {}), false},
        {f(false, {"a", "b"}), f(false, {"b", "a"}), true},
        {f(false, {"a"}), f(false, {"a", "b"}), false},
        {f(false, {"a", "b"}), f(false, {"a"}), false},
        {f(true, {"a"}), f(false, {"a"}), false},
        {f(false, {"a", "b"}), f(false, {"a", "c"}), false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(app_state::filtrosDeConversasIguais(c.a, c.b), c.iguais);
}

TEST_F(ListaTeste, AProjectDeletedAtOrAfterItsRegistrationIsRemovedFromTheList) {
    Store& s = servicos::store();
    // `voltou` was registered at 101 and deleted at 100, so it stays. For `foi` both are 101, and
    // a tie goes to the deletion. A deletion without registration removes, and a project with
    // neither is not considered removed.
    ASSERT_TRUE(aguardar(s.setProjetosEm({{u"voltou"_qs, 101}, {u"foi"_qs, 101}})));
    ASSERT_TRUE(
        aguardar(s.setProjetosApagados({{u"voltou"_qs, 100}, {u"foi"_qs, 101}, {u"sem-registro"_qs, 5}})));
    EXPECT_FALSE(lista().projetoRemovidoDaLista(u"voltou"_qs));
    EXPECT_TRUE(lista().projetoRemovidoDaLista(u"foi"_qs));
    EXPECT_TRUE(lista().projetoRemovidoDaLista(u"sem-registro"_qs));
    EXPECT_FALSE(lista().projetoRemovidoDaLista(u"nunca"_qs));
    // A new registration changes the catalogue, and the answer with it.
    ASSERT_TRUE(aguardar(s.setProjetosEm({{u"voltou"_qs, 101}, {u"foi"_qs, 102}})));
    EXPECT_FALSE(lista().projetoRemovidoDaLista(u"foi"_qs));
}

TEST_F(ListaSozinha, TheFolderOfAConversationAndTheListStyle) {
    guardar(u"na-pagina"_qs, {.projeto = u"p"_qs});
    aguardar(propria.recarregarConversas());
    // The open conversation is set only on the neighbour and is not on the page, so its folder has
    // to come from there.
    vizinhos.aberta = conversa(u"aberta"_qs);
    vizinhos.aberta->projeto = u"q"_qs;
    EXPECT_EQ(propria.pastaDaConversaNaLista(u"aberta"_qs), u"q");
    EXPECT_EQ(propria.pastaDaConversaNaLista(u"na-pagina"_qs), u"p");
    // Known neither to the page nor as the open one, this conversation finds its folder in the
    // account's workspace. An id found in none of the three gives an empty string.
    vizinhos.pastasNoEspaco.insert(u"so-no-espaco"_qs, u"r"_qs);
    EXPECT_EQ(propria.pastaDaConversaNaLista(u"so-no-espaco"_qs), u"r");
    EXPECT_EQ(propria.pastaDaConversaNaLista(u"desconhecida"_qs), QString());

    EXPECT_EQ(propria.estiloLista(), u"nativo");
    QSignalSpy mudou(&propria, &ListaDeConversas::mudou);
    aguardar(propria.definirEstiloLista(u"abas"_qs));
    // Choosing the style already in use changes nothing, so the two calls produce a single signal.
    aguardar(propria.definirEstiloLista(u"abas"_qs));
    EXPECT_EQ(propria.estiloLista(), u"abas");
    EXPECT_EQ(mudou.count(), 1);
}
