// The conversation drawer: its rows (folders cut at 20 with their "mais" rows, pinned
// conversations, the loose chats, the archived section), its tabs and the filter they put on
// the list, the "Carregar mais" row, the time and group labels, and what it looks like.

#include "ui/navegacao/conversation_drawer.h"
#include "apoio/idioma_de_teste.h"

#include "core/app_state/servicos.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/navegacao/gaveta_apoio.h"

#include "apoio/captura.h"
#include "apoio/cofre_na_memoria.h"
#include "apoio/impressao.h"
#include "apoio/janela_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/lista/lista_apoio.h"
#include "core/base/relogio.h"
#include "core/conversas/status_na_lista.h"
#include "core/projetos/projeto.h"
#include "core/registros/ids.h"
#include "core/tarefas/tarefas.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "ui/base/largura.h"
#include "ui/base/navegador.h"
#include "ui/base/rotulo_lumora.h"
#include "ui/base/tela_no_layout.h"
#include "ui/base/tema.h"
#include "ui/navegacao/conversation_drawer_state.h"
#include "ui/navegacao/linhas_da_gaveta.h"
#include "ui/projeto/projeto_painel.h"

#include <QDir>

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace conversation_drawer;

namespace {

using namespace gaveta_teste;

// 2026-03-15 12:00 local time: far from any day or year boundary.

models::CabecalhoDeGrupo cab(const QString& chave, int n, bool recolhido = false) {
    // The count is whatever the caller writes, not something worked out from the rows that follow.
    // A test can therefore hand over a header saying 45 with no conversations after it, as the
    // collapsed-folder case does.
    return {chave, n, recolhido};
}
// An empty project makes a loose chat, and the id doubles as the second constructor argument.
// Tests compare rows by id, so each id within one list should be distinct.
models::LinhaDeConversa conv(const QString& id, const QString& projeto = {}, bool fixada = false) {
    Conversation c(id, id, u"p1"_qs, u"m"_qs, 1, 1, u"eu"_qs);
    c.projeto = projeto;
    c.pinned = fixada;
    return {c};
}

// The rows as text: "#key(n)" headers, ids, "+key:n" for "mais", "arq(n)", "chats", "--".
QStringList texto(const QList<LinhaDaGaveta>& linhas) {
    // Flattening the variant rows to strings lets a test compare a whole list, order included,
    // with a single EXPECT_EQ. A folder header with key "p:app" and count 1 becomes "#p:app(1)",
    // and a "mais" row for "p:proj" with 25 left becomes "+p:proj:25". The last branch takes
    // whatever alternative was not tested before it, so a row type added to the variant would read
    // as "--" until it gets a branch of its own.
    QStringList t;
    for (const LinhaDaGaveta& l : linhas) {
        if (const auto* c = std::get_if<models::CabecalhoDeGrupo>(&l))
            t << u"#%1(%2)"_qs.arg(c->chave).arg(c->quantidade);
        else if (const auto* v = std::get_if<models::LinhaDeConversa>(&l))
            t << v->conversa.id;
        else if (const auto* m = std::get_if<MaisDaPasta>(&l))
            t << u"+%1:%2"_qs.arg(m->grupo).arg(m->restantes);
        else if (const auto* a = std::get_if<CabecalhoDosArquivados>(&l))
            t << u"arq(%1)"_qs.arg(a->quantidade);
        else if (std::holds_alternative<InicioDosChats>(l))
            t << u"chats"_qs;
        else
            t << u"--"_qs;
    }
    return t;
}

// Builds the input of calcularLinhas from one grouped list, leaving the remaining fields at their
// defaults for each test to change. The loop has to run before the move, because afterwards the
// parameter no longer holds the rows and carregadas would stay empty.
EntradasDasLinhas entradas(QList<models::LinhaDaLista> agrupadas) {
    EntradasDasLinhas e;
    for (const models::LinhaDaLista& l : agrupadas)
        if (const auto* c = std::get_if<models::LinhaDeConversa>(&l)) e.carregadas << c->conversa;
    e.agrupadas = std::move(agrupadas);
    // The two callbacks must agree on which project is remote: here "srv" is, and another name
    // counts as local. If they differed, a folder's header and its conversations could land under
    // different tabs.
    e.tipoDaPasta = [](const QString& nome) { return nome == u"srv" ? abaRemoto : abaLocal; };
    e.tipoDaConversa = [](const Conversation& c) { return tipoDaConversaNaLista(c.projeto, {u"srv"_qs}); };
    return e;
}

// Checks the label at the edges of its ranges. A time 5 minutes in the future still reads "agora"
// instead of a negative age, and 6 days 23 hours is cut down to "6 d", not rounded up to 7.
TEST(GavetaRotulos, TimeLabels) {
    struct Caso {
        qint64 atras;
        QString esperado;
    };
    // The units are built up in milliseconds, the unit of the difference between the two times
    // passed to quando.
    const qint64 s = 1000, min = 60 * s, h = 60 * min, d = 24 * h;
    // The last case leaves relative ages for a date: ten days before 15 March is 5 March, written
    // day first as "05/03". The English check below takes the same moment and expects "03/05".
    const Caso casos[] = {{30 * s, u"agora"_qs}, {-5 * min, u"agora"_qs}, {5 * min, u"5 min"_qs},
                          {2 * h, u"2 h"_qs},    {3 * d, u"3 d"_qs},      {6 * d + 23 * h, u"6 d"_qs},
                          {10 * d, u"05/03"_qs}};
    for (const Caso& c : casos)
        EXPECT_EQ(quando(kAgora - c.atras, kAgora), c.esperado) << c.atras;
    // In English "now", and an older day month first.
    Idioma::aplicar(u"en"_qs);
    EXPECT_EQ(quando(kAgora - 30 * s, kAgora), u"now"_qs);
    EXPECT_EQ(quando(kAgora - 10 * d, kAgora), u"03/05"_qs);
    // The language is shared by the whole process, so it goes back to Portuguese before the test
    // ends. The checks above are EXPECT and not ASSERT, so a failing one does not return early and
    // skip this.
    Idioma::aplicar(u"pt"_qs);
}

TEST(GavetaRotulos, GroupLabels) {
    Projeto ssh;
    ssh.nome = u"srv"_qs;
    ssh.onde = u"ssh"_qs;
    ssh.host = u"10.0.0.2"_qs;
    Projeto apelidado;
    apelidado.nome = u"app"_qs;
    apelidado.apelido = u"Meu app"_qs;
    const QList<Projeto> recentes{ssh, apelidado};
    // The year passed in is 2026, so "m:2026-03" shows the month alone while "m:2024-01" keeps its
    // year. A month that is out of range or not a number gives the key back unchanged. A folder
    // found among the recent projects shows its nickname or its SSH host, and one that is not
    // there, such as "solta", shows the plain name from the key.
    const std::pair<QString, QString> casos[] = {
        {u"fixadas"_qs, u"Fixadas"_qs},
        {u"hoje"_qs, u"Hoje"_qs},
        {u"ontem"_qs, u"Ontem"_qs},
        {u"semana"_qs, u"Últimos 7 dias"_qs},
        {u"mes"_qs, u"Este mês"_qs},
        {u"p:"_qs, u"Chats"_qs},
        {u"p:srv"_qs, u"srv  ·  SSH 10.0.0.2"_qs},
        {u"p:app"_qs, u"Meu app"_qs},
        {u"p:solta"_qs, u"solta"_qs},
        {u"m:2026-03"_qs, u"Março"_qs},
        {u"m:2024-01"_qs, u"Janeiro 2024"_qs},
        {u"m:2024-13"_qs, u"m:2024-13"_qs},
        {u"m:2024-xx"_qs, u"m:2024-xx"_qs},
        {u"outra"_qs, u"outra"_qs},
    };
    for (const auto& [chave, rotulo] : casos)
        EXPECT_EQ(rotuloDoGrupo(chave, recentes, 2026), rotulo) << chave.toStdString();
    // The bare key "p:" has the folder prefix but no name after it. It stands for the loose chats,
    // so code that handles folders must not take it for one.
    EXPECT_TRUE(grupoEhPasta(u"p:x"_qs));
    EXPECT_FALSE(grupoEhPasta(u"p:"_qs));
    EXPECT_FALSE(grupoEhPasta(u"fixadas"_qs));
}

TEST(GavetaAbas, KindsTabsAndTheirFilters) {
    // The kind depends on two things: no project means Chats, a project in the set of remote names
    // means Remoto, and any other project means Local. A project nobody listed as remote is thus
    // local.
    EXPECT_EQ(tipoDaConversaNaLista(QString(), {u"srv"_qs}), abaChats);
    EXPECT_EQ(tipoDaConversaNaLista(u"srv"_qs, {u"srv"_qs}), abaRemoto);
    EXPECT_EQ(tipoDaConversaNaLista(u"app"_qs, {u"srv"_qs}), abaLocal);

    const QList<int> tipos{0, 1, 2};
    // With the context changed, its kind 2 wins because it is among the available kinds. With no
    // kind for the context, the current tab 1 stays. When neither the context's kind nor the
    // current one is available, as with 2 and 5 against {0, 1}, the answer falls back to 0, and it
    // does so for an empty list too.
    EXPECT_EQ(tipoDeAbaParaContexto(true, 2, tipos, 0), 2);
    // The person's tab choice holds until the context changes.
    EXPECT_EQ(tipoDeAbaParaContexto(false, 2, tipos, 0), 0);
    EXPECT_EQ(tipoDeAbaParaContexto(true, std::nullopt, tipos, 1), 1);
    EXPECT_EQ(tipoDeAbaParaContexto(true, 2, {0, 1}, 5), 0);
    EXPECT_EQ(tipoDeAbaParaContexto(true, 2, {}, 2), 0);

    Projeto ssh;
    ssh.nome = u"srv"_qs;
    ssh.onde = u"ssh"_qs;
    Projeto local;
    local.nome = u"app"_qs;
    // "srv" becomes remote because its recent project is marked ssh, even though the first list
    // gives just the name. "notas" has no recent project and "x" appears in the counts alone, yet
    // both end up local. The Local count is then 3 + 2 + 1 = 6, Remoto takes the 5 of "srv", and
    // Chats shows 4.
    const AbasCalculadas r =
        calcularAbas({{u"notas"_qs, u"srv"_qs},
                      {ssh, local},
                      {{u""_qs, 4}, {u"app"_qs, 3}, {u"notas"_qs, 2}, {u"srv"_qs, 5}, {u"x"_qs, 1}},
                      4});
    EXPECT_EQ(r.locais, (QSet<QString>{u"notas"_qs, u"app"_qs, u"x"_qs}));
    EXPECT_EQ(r.remotos, QSet<QString>{u"srv"_qs});
    ASSERT_EQ(r.abas.size(), 3);
    EXPECT_EQ(r.abas[0], (AbaDaGaveta{u"Chats"_qs, 0, 4}));
    EXPECT_EQ(r.abas[1], (AbaDaGaveta{u"Local"_qs, 1, 6}));
    EXPECT_EQ(r.abas[2], (AbaDaGaveta{u"Remoto"_qs, 2, 5}));

    // No tabs means no filter at all, which differs from a filter with an empty project set. The
    // latter, together with incluirChatSolto, is how the Chats tab asks for loose chats alone.
    EXPECT_FALSE(filtroDaAba(false, abaLocal, r.locais, r.remotos).has_value());
    const auto chats = filtroDaAba(true, abaChats, r.locais, r.remotos);
    ASSERT_TRUE(chats.has_value());
    EXPECT_TRUE(chats->incluirChatSolto);
    EXPECT_TRUE(chats->projetos.isEmpty());
    const auto remoto = filtroDaAba(true, abaRemoto, r.locais, r.remotos);
    EXPECT_FALSE(remoto->incluirChatSolto);
    EXPECT_EQ(remoto->projetos, r.remotos);
}

TEST(GavetaLinhas, AFolderOf45ShowsTwentyAtATime) {
    QList<models::LinhaDaLista> agrupadas{cab(u"p:proj"_qs, 45)};
    // All 45 conversations are present in the grouped rows, so any cut seen below comes from
    // calcularLinhas applying the group's limit and not from a short input.
    for (int i = 0; i < 45; ++i)
        agrupadas << conv(u"c%1"_qs.arg(i), u"proj"_qs);
    agrupadas << cab(u"p:"_qs, 1) << conv(u"solta"_qs);
    EntradasDasLinhas e = entradas(agrupadas);
    struct Caso {
        int limite;
        int linhas;
        QString mais;
    };
    // The "mais" row carries what is left: 45 - 20 = 25, then 45 - 40 = 5. A limit of 60 is past
    // the end, so all 45 show and no such row is expected.
    for (const Caso& c :
         {Caso{20, 20, u"+p:proj:25"_qs}, Caso{40, 40, u"+p:proj:5"_qs}, Caso{60, 45, QString()}}) {
        e.limitePorGrupo = {{u"p:proj"_qs, c.limite}};
        const QStringList t = texto(calcularLinhas(e));
        // The pattern takes ids such as "c0" or "c44" and passes over "chats", which also starts
        // with a c but has no digits after it. Headers and "mais" rows begin with "#" and "+", so
        // they are not counted either.
        EXPECT_EQ(t.filter(QRegularExpression(u"^c\\d+$"_qs)).size(), c.linhas) << c.limite;
        // The text filter matches a plain substring, so the plus sign has no special meaning here.
        // With no match, value(0) gives an empty string, which equals the QString() expected for
        // the limit of 60.
        EXPECT_EQ(t.filter(u"+p:proj"_qs).value(0), c.mais) << c.limite;
        // The folder's limit must not touch what comes after it: whatever is cut, the list still
        // ends with the loose chats heading and the loose chat.
        EXPECT_EQ(t.mid(t.size() - 2), (QStringList{u"chats"_qs, u"solta"_qs}));
    }
    // A collapsed folder shows its header only, with no "mais" row.
    EntradasDasLinhas recolhida = entradas({cab(u"p:proj"_qs, 45, true)});
    EXPECT_EQ(texto(calcularLinhas(recolhida)), QStringList{u"#p:proj(45)"_qs});
}

TEST(GavetaLinhas, PinnedGroupSeparatorsAndTabs) {
    // One pinned conversation of each kind: f1 is loose, f2 is in a local project and f3 in a
    // remote one. The input header says 3, so a tab that shows 1 must have counted again and not
    // copied the number.
    const QList<models::LinhaDaLista> agrupadas{cab(u"fixadas"_qs, 3),
                                                conv(u"f1"_qs, {}, true),
                                                conv(u"f2"_qs, u"app"_qs, true),
                                                conv(u"f3"_qs, u"srv"_qs, true),
                                                cab(u"p:app"_qs, 1),
                                                conv(u"a1"_qs, u"app"_qs),
                                                cab(u"p:srv"_qs, 1),
                                                conv(u"s1"_qs, u"srv"_qs),
                                                cab(u"p:"_qs, 1),
                                                conv(u"l1"_qs)};
    EntradasDasLinhas e = entradas(agrupadas);
    // Without a chosen tab every kind is listed. The "--" row divides the pinned group from the
    // folders, and the "p:" header of the input is replaced by the "chats" row.
    EXPECT_EQ(texto(calcularLinhas(e)),
              (QStringList{u"#fixadas(3)"_qs, u"f1"_qs, u"f2"_qs, u"f3"_qs, u"--"_qs, u"#p:app(1)"_qs,
                           u"a1"_qs, u"#p:srv(1)"_qs, u"s1"_qs, u"chats"_qs, u"l1"_qs}));
    // The Chats tab counts only pinned chats without a project, and shows no separator.
    e.aba = abaChats;
    EXPECT_EQ(texto(calcularLinhas(e)), (QStringList{u"#fixadas(1)"_qs, u"f1"_qs, u"--"_qs, u"l1"_qs}));
    e.aba = abaRemoto;
    EXPECT_EQ(texto(calcularLinhas(e)),
              (QStringList{u"#fixadas(1)"_qs, u"f3"_qs, u"--"_qs, u"#p:srv(1)"_qs, u"s1"_qs}));
    // No pinned conversation of the tab: no pinned header.
    EntradasDasLinhas sem =
        entradas({cab(u"fixadas"_qs, 1), conv(u"f2"_qs, u"app"_qs, true), cab(u"p:"_qs, 1), conv(u"l1"_qs)});
    sem.aba = abaChats;
    EXPECT_EQ(texto(calcularLinhas(sem)), QStringList{u"l1"_qs});
}

TEST(GavetaLinhas, ArchivedFoldersGoToTheirSection) {
    const QList<models::LinhaDaLista> agrupadas{cab(u"p:velha"_qs, 1), conv(u"v1"_qs, u"velha"_qs),
                                                cab(u"p:app"_qs, 1), conv(u"a1"_qs, u"app"_qs)};
    EntradasDasLinhas e = entradas(agrupadas);
    // Archiving is asked per folder through this callback, and the folder's conversations follow
    // it. With the section off, "velha" and v1 vanish from the rows altogether. With it on, they
    // move behind the "arq" header although the input has them first, and a collapsed section
    // keeps just that header.
    e.pastaArquivada = [](const QString& nome) { return nome == u"velha"; };
    e.quantosArquivados = 1;
    EXPECT_EQ(texto(calcularLinhas(e)), (QStringList{u"#p:app(1)"_qs, u"a1"_qs}));
    e.mostrarArquivados = true;
    EXPECT_EQ(texto(calcularLinhas(e)),
              (QStringList{u"#p:app(1)"_qs, u"a1"_qs, u"arq(1)"_qs, u"#p:velha(1)"_qs, u"v1"_qs}));
    e.arquivadosRecolhidos = true;
    EXPECT_EQ(texto(calcularLinhas(e)), (QStringList{u"#p:app(1)"_qs, u"a1"_qs, u"arq(1)"_qs}));
}

TEST_F(Gaveta, MaisRowsOfAFolderOf45) {
    // The ids are padded to two digits, "c00" to "c44", so that they have the same length and sort
    // as text in numeric order.
    for (int i = 0; i < 45; ++i)
        guardar(u"c%1"_qs.arg(i, 2, 10, QChar(u'0')), u"proj"_qs, i * 1000);
    abrir();
    EXPECT_EQ(conversasNasLinhas(gaveta->linhasParaMostrar()), 20);
    int i = indiceDoMais(u"p:proj"_qs);
    ASSERT_GE(i, 0);
    auto* mais = qobject_cast<QPushButton*>(gaveta->linha(i));
    ASSERT_NE(mais, nullptr);
    // The button offers the next step, not the whole remainder: 25 conversations are hidden but it
    // adds 20 at most. After the click 5 remain, fewer than a step, so the text becomes "mais 5".
    EXPECT_EQ(mais->text(), u"mais 20");
    QTest::mouseClick(mais, Qt::LeftButton);
    girar();
    EXPECT_EQ(conversasNasLinhas(gaveta->linhasParaMostrar()), 40);
    // The click puts 20 more conversations ahead of the "mais" row, so its index has moved. Both
    // the index and the button are looked up again instead of reusing the earlier ones.
    i = indiceDoMais(u"p:proj"_qs);
    ASSERT_GE(i, 0);
    mais = qobject_cast<QPushButton*>(gaveta->linha(i));
    ASSERT_NE(mais, nullptr);
    EXPECT_EQ(mais->text(), u"mais 5");
    QTest::mouseClick(mais, Qt::LeftButton);
    girar();
    EXPECT_EQ(conversasNasLinhas(gaveta->linhasParaMostrar()), 45);
    EXPECT_EQ(indiceDoMais(u"p:proj"_qs), -1);
    // Only the rows in view were ever built.
    EXPECT_LT(gaveta->linhasConstruidas(), 30);
}

TEST_F(Gaveta, CarregarMaisOnlyWhileMoreExistBeyondTheRowsShown) {
    // 51 is one more than the list's first limit of 50, the smallest number that leaves something
    // to load. One click raises the limit to 100, which covers them all, so the row must then
    // disappear.
    for (int i = 0; i < 51; ++i)
        guardar(u"s%1"_qs.arg(i), {}, i * 1000);
    abrir();
    ASSERT_TRUE(e().lista().temMaisConversas());
    EXPECT_TRUE(gaveta->comCarregarMais());
    // The "Carregar mais" row is not part of linhasParaMostrar. It sits one place past the last of
    // those rows, so their count is its index.
    const int ultima = int(gaveta->linhasParaMostrar().size());
    auto* carregar = qobject_cast<QPushButton*>(gaveta->linha(ultima));
    ASSERT_NE(carregar, nullptr);
    EXPECT_EQ(carregar->text(), u"Carregar mais 50");
    QTest::mouseClick(carregar, Qt::LeftButton);
    // The longer list arrives later, so the test runs the event loop until the list reports it.
    // The girar afterwards lets the drawer react before its own row is checked.
    ASSERT_TRUE(apoio::girarAte([] { return !AppState::instance().lista().temMaisConversas(); }));
    EXPECT_EQ(e().lista().limiteDaLista(), 100);
    girar();
    EXPECT_FALSE(gaveta->comCarregarMais());
}

TEST_F(Gaveta, TabsFollowTheOpenConversationAndFilterTheList) {
    Projeto ssh;
    ssh.nome = u"srv"_qs;
    ssh.onde = u"ssh"_qs;
    ssh.host = u"10.0.0.2"_qs;
    ssh.usuario = u"ana"_qs;
    Projeto local;
    local.nome = u"app"_qs;
    // The recent projects and the list style are both set before the drawer is built. The ssh mark
    // on "srv" is what puts r1 under Remoto and not Local.
    servicos::projetos().substituirRecentes({ssh, local});
    guardar(u"r1"_qs, u"srv"_qs, 1000);
    guardar(u"a1"_qs, u"app"_qs, 2000);
    guardar(u"fs"_qs, {}, 3000, true);
    guardar(u"fa"_qs, u"app"_qs, 4000, true);
    guardar(u"l1"_qs, {}, 5000);
    apoio::aguardar(e().lista().definirEstiloLista(u"abas"_qs));
    abrir();
    ASSERT_TRUE(gaveta->temAbas());
    // The first build asks for the Chats tab's list; it replaces the full one when it lands.
    ASSERT_TRUE(apoio::girarAte([] {
        // The published filter is the one to wait for, because it belongs to the list that has
        // already landed. Checking rows before that could read the full list from before the tab's
        // request.
        const auto& f = AppState::instance().lista().filtroPublicado();
        return f && f->incluirChatSolto;
    }));
    girar();
    EXPECT_EQ(gaveta->tipoDaAbaAtual(), abaChats);
    // On Chats the pinned header counts only the pinned chat without a project.
    const QList<LinhaDaGaveta> linhas = gaveta->linhasParaMostrar();
    ASSERT_FALSE(linhas.isEmpty());
    const auto* fixadas = std::get_if<models::CabecalhoDeGrupo>(&linhas.first());
    ASSERT_NE(fixadas, nullptr);
    EXPECT_EQ(fixadas->chave, u"fixadas");
    EXPECT_EQ(fixadas->quantidade, 1);
    for (const LinhaDaGaveta& l : linhas)
        EXPECT_FALSE(std::holds_alternative<InicioDosChats>(l));

    // Opening a conversation from a remote project changes the context, so the tab must move from
    // Chats to Remoto by itself. The filter then follows with "srv" alone and no loose chats.
    apoio::aguardar(e().conversaAberta().abrirConversa(u"r1"_qs));
    girar();
    EXPECT_EQ(gaveta->tipoDaAbaAtual(), abaRemoto);
    ASSERT_TRUE(apoio::girarAte([] {
        const auto& f = AppState::instance().lista().filtroPublicado();
        return f && f->projetos == QSet<QString>{u"srv"_qs} && !f->incluirChatSolto;
    }));
    // A tap on Chats holds until another conversation is opened.
    auto* chats = gaveta->findChild<QPushButton*>(u"aba-0"_qs);
    ASSERT_NE(chats, nullptr);
    QTest::mouseClick(chats, Qt::LeftButton);
    ASSERT_TRUE(apoio::girarAte([] {
        const auto& f = AppState::instance().lista().filtroPublicado();
        return f && f->incluirChatSolto;
    }));
    EXPECT_EQ(gaveta->tipoDaAbaAtual(), abaChats);

    // Going away, the drawer lifts its filter.
    gaveta.reset();
    ASSERT_TRUE(apoio::girarAte([] { return !AppState::instance().lista().filtroPublicado().has_value(); }));
    // Two states are checked: the wait above covers the filter of the list that landed, and this
    // one the filter being asked for. If just one were cleared, the list would stay narrowed or
    // become so again on its next read.
    EXPECT_FALSE(e().lista().filtroDaLista().has_value());
}

// Under Local and Remoto the drawer offers to choose or add a project or a connection; the
// chooser they open holds only that tab's places and additions.
TEST_F(Gaveta, TheProjectTabsOfferTheirChooserAndAddition) {
    Projeto ssh;
    ssh.nome = u"srv"_qs;
    ssh.onde = u"ssh"_qs;
    ssh.host = u"10.0.0.2"_qs;
    ssh.usuario = u"ana"_qs;
    Projeto local;
    local.nome = u"app"_qs;
    local.onde = u"local"_qs;
    local.caminho = pasta.path();
    servicos::projetos().registrar(ssh);
    servicos::projetos().registrar(local);
    servicos::projetos().substituirRecentes({ssh, local});
    // Leaves no project current, so the check on atual() at the end of each case can show that a
    // dismissed chooser did not open one.
    servicos::projetos().fechar();
    guardar(u"r1"_qs, u"srv"_qs, 1000);
    guardar(u"a1"_qs, u"app"_qs, 2000);
    guardar(u"l1"_qs, {}, 5000);
    apoio::aguardar(e().lista().definirEstiloLista(u"abas"_qs));
    abrir();
    ASSERT_TRUE(gaveta->temAbas());
    auto* acoes = gaveta->findChild<QWidget*>(u"acoes-da-aba"_qs);
    ASSERT_NE(acoes, nullptr);
    EXPECT_FALSE(acoes->isVisible()) << "none under Chats";

    // The two rows mirror each other: what one tab's chooser must show is what the other's must
    // leave out. For a new tab or action, add both sides, as a chooser that ignored its tab and
    // listed everything would still pass the checks for shown items.
    const struct {
        int aba;
        const char* escolher;
        const char* adicionar;
        const char* titulo;
        const char* mostrado;
        const char* oculto;
        const char* acaoMostrada;
        const char* acaoOculta;
    } casos[] = {
        {abaRemoto, "selecionar-conexao", "nova-conexao", "Selecionar conexão", "projeto-srv", "projeto-app",
         "nova-conexao-ssh", "pasta-deste-aparelho"},
        {abaLocal, "selecionar-projeto", "novo-projeto", "Selecionar projeto", "projeto-app", "projeto-srv",
         "pasta-deste-aparelho", "nova-conexao-ssh"},
    };
    for (const auto& c : casos) {
        QTest::mouseClick(gaveta->findChild<QPushButton*>(u"aba-"_qs + QString::number(c.aba)), Qt::LeftButton);
        // The tab's kind and the visibility of its actions are awaited together. In the second
        // pass the actions may still be visible from the first, so visibility alone would not
        // prove that the tab had changed.
        ASSERT_TRUE(apoio::girarAte([&] { return gaveta->tipoDaAbaAtual() == c.aba && acoes->isVisible(); }));
        auto* adicionar = acoes->findChild<QPushButton*>(QString::fromLatin1(c.adicionar));
        ASSERT_NE(adicionar, nullptr) << c.adicionar;
        EXPECT_TRUE(apoio::girarAte([&] { return adicionar->isVisible(); }));
        auto* escolher = acoes->findChild<QPushButton*>(QString::fromLatin1(c.escolher));
        ASSERT_NE(escolher, nullptr) << c.escolher;
        QTest::mouseClick(escolher, Qt::LeftButton);
        ASSERT_TRUE(apoio::girarAte([&] { return largura::dropdownAberto(gaveta.get()) != nullptr; }));
        largura::Dropdown* d = largura::dropdownAberto(gaveta.get());
        QStringList textos;
        for (auto* l : d->findChildren<QLabel*>()) textos << l->text();
        // The title is read as UTF-8 because "Selecionar conexão" has a letter outside ASCII. The
        // object names are plain ASCII, for which fromLatin1 gives the same text.
        EXPECT_TRUE(textos.contains(QString::fromUtf8(c.titulo))) << textos.join(u'|').toStdString();
        EXPECT_TRUE(d->findChild<QWidget*>(QString::fromLatin1(c.mostrado))) << c.mostrado;
        EXPECT_FALSE(d->findChild<QWidget*>(QString::fromLatin1(c.oculto))) << c.oculto;
        EXPECT_TRUE(d->findChild<QWidget*>(QString::fromLatin1(c.acaoMostrada))) << c.acaoMostrada;
        EXPECT_FALSE(d->findChild<QWidget*>(QString::fromLatin1(c.acaoOculta))) << c.acaoOculta;
        EXPECT_FALSE(d->findChild<QWidget*>(u"nenhum-projeto"_qs)) << "only the full chooser closes the project";
        for (const bool escuro : {false, true}) {
            tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
            girar();
            const QString nome = u"gaveta-aba-"_qs + QString::number(c.aba) + (escuro ? u"-escuro"_qs : u"-claro"_qs);
            const QString captura = apoio::salvarCaptura(gaveta.get(), nome);
            QDir().mkpath(u"/tmp/shots/s81"_qs);
            // QFile::copy does not overwrite an existing file, so the picture of an earlier run is
            // removed first. Otherwise the old one would remain and look current.
            QFile::remove(u"/tmp/shots/s81/"_qs + nome + u".png"_qs);
            QFile::copy(captura, u"/tmp/shots/s81/"_qs + nome + u".png"_qs);
        }
        tema::aplicar(tema::Modo::claro, 1.0);
        largura::dropdownAberto(gaveta.get())->fechar();
        // The next pass finds its chooser through the same dropdownAberto call. Without waiting
        // for this one to go, it could pick up the chooser of the previous tab.
        ASSERT_TRUE(apoio::girarAte([&] { return largura::dropdownAberto(gaveta.get()) == nullptr; }));
        EXPECT_FALSE(servicos::projetos().atual()) << "a dismissed chooser opens nothing";
    }
    EXPECT_EQ(projeto_painel::projetosDoSeletor({ssh, local}, projeto_painel::FiltroDoSeletorProjeto::todos).size(), 2);
}

// The tabs fit the drawer's width in every language and at a larger text size: a tab is
// never cut by the bar's edge, its name shows whole and its count stays (under the name when
// the two do not fit side by side).
TEST_F(Gaveta, TheTabsFitTheDrawerInEveryLanguageAndTextSize) {
    Projeto ssh;
    ssh.nome = u"srv"_qs;
    ssh.onde = u"ssh"_qs;
    ssh.host = u"10.0.0.2"_qs;
    ssh.usuario = u"ana"_qs;
    Projeto local;
    local.nome = u"app"_qs;
    servicos::projetos().substituirRecentes({ssh, local});
    // Twelve conversations per kind give all three tabs the same two-digit count. That is why a
    // single check for text ending in "12" serves each tab in the loops below.
    for (int i = 0; i < 12; ++i) {
        guardar(u"r%1"_qs.arg(i), u"srv"_qs, 1000 + i);
        guardar(u"a%1"_qs.arg(i), u"app"_qs, 2000 + i);
        guardar(u"l%1"_qs.arg(i), {}, 3000 + i);
    }
    apoio::aguardar(e().lista().definirEstiloLista(u"abas"_qs));
    for (const char* lingua : {"pt", "en", "ja"}) {
        for (const double escala : {1.0, 1.5}) {
            // Language and text scale are set before the drawer is built, so its tabs are laid out
            // with them from the start.
            Idioma::aplicar(QString::fromLatin1(lingua));
            tema::aplicar(tema::Modo::claro, escala);
            gaveta = std::make_unique<ConversationDrawer>(true, true);
            // The docked drawer's width, as the chat page fixes it.
            gaveta->setFixedSize(300, 700);
            gaveta->show();
            apoio::aguardar(e().lista().recarregarConversas());
            girar();
            ASSERT_TRUE(gaveta->temAbas());
            auto* barra = gaveta->findChild<QWidget*>(u"barra-de-abas"_qs);
            ASSERT_NE(barra, nullptr);
            // The counts come with the list's count per project, after the first build.
            ASSERT_TRUE(apoio::girarAte([&] {
                // The button is looked up anew on each try, since it may not exist yet or may be
                // replaced while the counts arrive. The null check covers the first tries.
                auto* remoto = barra->findChild<QPushButton*>(u"aba-2"_qs);
                return remoto && remoto->isVisible() && remoto->text().endsWith(u"12"_qs);
            }));
            const QList<QPushButton*> abas = barra->findChildren<QPushButton*>();
            int vistas = 0;
            QList<int> larguras;
            QList<bool> embaixo;
            for (QPushButton* aba : abas) {
                if (!aba->isVisible()) continue;
                ++vistas;
                const auto onde = [&] { return std::string(lingua) + " x" + std::to_string(escala) + " " +
                                               aba->text().toStdString(); };
                // The geometry is in the coordinates of the tab's parent, so comparing it with the
                // bar's own rect is right as long as the tabs are direct children of the bar. The
                // rect must hold the whole tab, so one pixel past the edge fails.
                EXPECT_TRUE(barra->rect().contains(aba->geometry())) << onde();
                // The name is drawn whole (the tooltip holds it), the count with it.
                EXPECT_EQ(aba->property("rotuloMostrado").toString(), aba->toolTip()) << onde();
                EXPECT_TRUE(aba->text().endsWith(u"12"_qs)) << onde();
                EXPECT_GE(aba->height(), aba->sizeHint().height()) << onde();
                larguras << aba->width();
                embaixo << aba->property("contagemEmbaixo").toBool();
            }
            EXPECT_EQ(vistas, 3) << lingua;
            // Cells of one width; the counts beside the names at the usual size, and all beside
            // or all under them.
            EXPECT_LE(*std::max_element(larguras.cbegin(), larguras.cend()) -
                          *std::min_element(larguras.cbegin(), larguras.cend()),
                      1)
                << lingua;
            // Counts drawn under the name must be none or all three. One or two would mean the
            // tabs decided separately and the bar would look uneven.
            EXPECT_EQ(embaixo.count(true) == 0 || embaixo.count(true) == 3, true) << lingua;
            if (escala == 1.0) EXPECT_EQ(embaixo.count(true), 0) << lingua;
            EXPECT_TRUE(apoio::cortados(gaveta.get()).isEmpty()) << apoio::cortados(gaveta.get()).join(u'\n').toStdString();
            // Portuguese at the usual size gets no picture here. The other five pairs of language
            // and scale get one in each theme, ten in all.
            if (std::string(lingua) != "pt" || escala > 1.0)
                for (const bool escuro : {false, true}) {
                    tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, escala);
                    // Replacing the drawer destroys the one that barra and abas point into, so
                    // neither may be used from here on. The dark theme also stays set after this
                    // loop. The next pass puts the light one back before building, and the end of
                    // the test does so for the last.
                    gaveta = std::make_unique<ConversationDrawer>(true, true);
                    gaveta->setFixedSize(300, 700);
                    gaveta->show();
                    girar();
                    apoio::salvarCaptura(gaveta.get(), u"gaveta_abas_%1_%2_%3"_qs.arg(
                                                           QString::fromLatin1(lingua), QString::number(escala),
                                                           escuro ? u"escuro"_qs : u"claro"_qs));
                }
            gaveta.reset();
            girar();
        }
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    apoio::refazerIdioma();
}

TEST_F(Gaveta, PlainStyleHasNoTabsAndNoFilter) {
    guardar(u"l1"_qs);
    abrir();
    EXPECT_FALSE(gaveta->temAbas());
    EXPECT_FALSE(gaveta->filtroDaAba().has_value());
    // The tab bar exists even in the plain style and is merely hidden, so the test looks for it by
    // name and checks its visibility, not its absence.
    EXPECT_FALSE(gaveta->findChild<QWidget*>(u"barra-de-abas"_qs)->isVisible());
    EXPECT_EQ(texto(gaveta->linhasParaMostrar()), (QStringList{u"chats"_qs, u"l1"_qs}));
}

TEST_F(Gaveta, ClosingTheSearchClearsTheListSearch) {
    // The search text is in the title of this conversation and not in the other, so the list must
    // go from two to one. The count is what shows that the search has been applied.
    guardar(u"achar"_qs, {}, 0, false, u"achar isto"_qs);
    guardar(u"outra"_qs);
    abrir();
    auto* buscar = gaveta->findChild<QToolButton*>(u"buscar"_qs);
    ASSERT_NE(buscar, nullptr);
    QTest::mouseClick(buscar, Qt::LeftButton);
    ASSERT_TRUE(gaveta->campoDeBusca()->isVisible());
    QTest::keyClicks(gaveta->campoDeBusca(), u"achar"_qs);
    ASSERT_TRUE(apoio::girarAte([] { return AppState::instance().lista().conversas().size() == 1; }));
    EXPECT_EQ(e().lista().busca(), u"achar");
    // The same button opens and closes the search. Closing must clear both the field and the
    // list's search text, or the list would stay narrowed with no field on screen to explain why.
    QTest::mouseClick(buscar, Qt::LeftButton);
    ASSERT_TRUE(apoio::girarAte([] { return AppState::instance().lista().conversas().size() == 2; }));
    EXPECT_TRUE(e().lista().busca().isEmpty());
    EXPECT_TRUE(gaveta->campoDeBusca()->text().isEmpty());
    // The button is not left looking held after the clicks.
    EXPECT_FALSE(buscar->hasFocus());
}

TEST_F(Gaveta, EmptyListSaysSo) {
    abrir();
    auto* vazia = gaveta->findChild<QLabel*>(u"lista-vazia"_qs);
    ASSERT_NE(vazia, nullptr);
    EXPECT_TRUE(vazia->isVisible());
    EXPECT_EQ(vazia->text(), u"Nenhuma conversa ainda.");
}

// The "Chats" heading counts the loose chats listed under it: a pinned one is listed under
// "Fixadas" and is not counted again.
TEST_F(Gaveta, TheChatsHeadingCountsOnlyTheChatsListedUnderIt) {
    guardar(u"fixada"_qs, {}, 1'000, true, u"Plano da semana"_qs);
    guardar(u"l1"_qs, {}, 2'000, false, u"Receita de pão"_qs);
    guardar(u"l2"_qs, {}, 3'000, false, u"Ideias"_qs);
    guardar(u"no-app"_qs, u"app"_qs, 4'000);
    abrir();
    // Returns "-" when the heading is absent and an empty string when it is there without its
    // number, so a failure tells the two apart. The heading is looked up on each call because a
    // change to the list may have replaced it.
    const auto contagem = [this]() -> QString {
        const QWidget* separador = gaveta->findChild<QWidget*>(u"separador-dos-chats-soltos"_qs);
        if (!separador) return u"-"_qs;
        const auto* n = separador->findChild<QLabel*>(u"quantidade-dos-chats"_qs);
        return n ? n->text() : QString();
    };
    EXPECT_EQ(contagem(), u"2"_qs);
    // The two counts differ on purpose: "fixada", l1 and l2 are the 3 loose chats, while the
    // heading leaves out the pinned one and says 2. "no-app" has a project and enters neither.
    EXPECT_EQ(e().lista().chatsSoltos(), 3) << "the tabs' Chats still counts every loose chat";
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        girar();
        EXPECT_FALSE(apoio::salvarCaptura(gaveta.get(), escuro ? u"gaveta_chats_com_fixada_escuro"_qs
                                                               : u"gaveta_chats_com_fixada_claro"_qs)
                         .isEmpty());
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    // Unpinned, it is listed under the heading and counted there.
    apoio::aguardar(e().lista().alternarFixada(u"fixada"_qs));
    girar();
    EXPECT_EQ(contagem(), u"3"_qs);
    // Every loose chat pinned: they are all under "Fixadas" and the heading goes.
    for (const QString& id : {u"fixada"_qs, u"l1"_qs, u"l2"_qs})
        apoio::aguardar(e().lista().alternarFixada(id));
    girar();
    EXPECT_EQ(contagem(), u"-"_qs);
}

// A search that matches nothing says that no conversation matches, not that there are none;
// clearing it brings the list back.
TEST_F(Gaveta, ASearchThatMatchesNothingSaysNoConversationMatches) {
    guardar(u"c1"_qs, {}, 0, false, u"Receita de pão"_qs);
    abrir();
    QTest::mouseClick(gaveta->findChild<QToolButton*>(u"buscar"_qs), Qt::LeftButton);
    QTest::keyClicks(gaveta->campoDeBusca(), u"xyzzy"_qs);
    ASSERT_TRUE(apoio::girarAte([] { return AppState::instance().lista().conversas().isEmpty(); }));
    girar();
    // The label is fetched once and read again after the search is cleared, so the test relies on
    // the drawer showing and hiding one lasting widget instead of making a new one.
    auto* vazia = gaveta->findChild<QLabel*>(u"lista-vazia"_qs);
    ASSERT_NE(vazia, nullptr);
    EXPECT_TRUE(vazia->isVisible());
    EXPECT_EQ(vazia->text(), u"Nenhuma conversa encontrada.");
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        girar();
        EXPECT_FALSE(apoio::salvarCaptura(gaveta.get(), escuro ? u"gaveta_busca_vazia_escuro"_qs
                                                               : u"gaveta_busca_vazia_claro"_qs)
                         .isEmpty());
    }
    // Spaces alone are no search.
    gaveta->campoDeBusca()->setText(u"   "_qs);
    ASSERT_TRUE(apoio::girarAte([] { return AppState::instance().lista().conversas().size() == 1; }));
    girar();
    EXPECT_FALSE(vazia->isVisible());
    // The list already has its one conversation at this point, so the wait that follows can pass
    // at once. What is checked is that going from spaces to an empty field does not bring the
    // empty notice back.
    gaveta->campoDeBusca()->clear();
    ASSERT_TRUE(apoio::girarAte([] { return AppState::instance().lista().conversas().size() == 1; }));
    girar();
    EXPECT_FALSE(vazia->isVisible());
}

// A drawer handed a list of its own shows that list and rebuilds when that list changes, a
// change the central state never hears of.
TEST_F(Gaveta, ADrawerGivenItsOwnListShowsItAndFollowsItsChanges) {
    guardar(u"propria"_qs);
    // The neighbours are declared before the list that is given them, so they are destroyed after
    // it.
    lista_teste::VizinhosDeTeste vizinhos;
    ListaDeConversas propria{vizinhos};
    propria.definirAgrupamentoParaTeste(models::Agrupamento::projeto);
    gaveta = std::make_unique<ConversationDrawer>(true, true, ServicosDaGaveta{.lista = propria});
    gaveta->resize(300, 700);
    gaveta->show();
    girar();
    auto* vazia = gaveta->findChild<QLabel*>(u"lista-vazia"_qs);
    ASSERT_NE(vazia, nullptr);
    // The conversation is already stored, but this list has not been read yet. The empty notice
    // shows that the drawer follows the list it was handed and not the stored data.
    EXPECT_TRUE(vazia->isVisible());

    apoio::aguardar(propria.recarregarConversas());
    girar();
    EXPECT_FALSE(vazia->isVisible());
    EXPECT_EQ(texto(gaveta->linhasParaMostrar()), (QStringList{u"chats"_qs, u"propria"_qs}));
    EXPECT_GE(gaveta->linhasConstruidas(), 2);
    EXPECT_TRUE(e().lista().conversas().isEmpty()) << "the central state's list was never read";

    // The drawer lifts its filter from its own list as it goes.
    gaveta.reset();
    ASSERT_TRUE(apoio::girarAte([&] { return !propria.filtroPublicado().has_value(); }, 5'000));
    girar();
}

// The drawer's conversation rows as shown, top to bottom: what each shows and where.
struct LinhaNaTela {
    const LinhaDaConversa* widget;
    QString id;
    QString descricao;
};
QList<LinhaNaTela> linhasNaTela(const ConversationDrawer& gaveta) {
    QList<std::pair<int, LinhaNaTela>> l;
    for (const LinhaDaConversa* w : gaveta.findChildren<LinhaDaConversa*>()) {
        if (!w->isVisible()) continue;
        const DadosDaLinha& d = w->dados();
        // All eight values go into one arg call, so a title that happened to contain "%1" would
        // not be filled in by a later one. The vertical position is included, which makes a row in
        // the wrong place differ even if its content is right.
        const QString descricao = u"%1 %2 %3 y=%4 ativa=%5 status=%6 fixada=%7 recuada=%8"_qs.arg(
            d.id, d.titulo, d.quando, QString::number(w->y()), QString::number(d.ativa),
            QString::number(int(d.status)), QString::number(d.fixada), QString::number(d.recuada));
        // The window colour is added because a change of theme leaves the row's data untouched.
        // Without it, a row still painted in the old theme would compare equal to a fresh one.
        l.append({w->y(), {w, d.id, descricao + u' ' + w->palette().color(QPalette::Window).name()}});
    }
    // findChildren returns the rows in the order of the object tree, which need not be the order
    // on screen, so they are sorted by position. The comparison uses the position alone, as
    // LinhaNaTela has no ordering of its own.
    std::sort(l.begin(), l.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<LinhaNaTela> r;
    for (const auto& [y, linha] : l)
        r.append(linha);
    return r;
}

// A change to the list builds again the rows whose content it changed and keeps the others,
// wherever they moved; after every change the rows equal those of a drawer built afresh.
TEST_F(Gaveta, OnlyTheRowsWhoseContentChangedAreBuiltAgain) {
    guardar(u"c1"_qs, {}, 3'000);
    guardar(u"c2"_qs, {}, 2'000);
    const Conversation c3 = guardar(u"c3"_qs, {}, 1'000);
    abrir();
    ASSERT_EQ(linhasNaTela(*gaveta).size(), 3);
    const QStringList todas{u"c1"_qs, u"c2"_qs, u"c3"_qs, u"c4"_qs};
    struct Passo {
        const char* mudanca;
        std::function<void()> mudar;
        QStringList feitasDeNovo;
    };
    // The steps build on each other: c4 from the first is still there in the later ones, which is
    // why "todas" has four ids. A step inserted or moved changes what the following ones start
    // from. Each expected list must be in alphabetical order, since the rows found are sorted
    // before comparing.
    const QList<Passo> passos{
        {"a new conversation on top", [] { guardar(u"c4"_qs); }, {u"c4"_qs}},
        {"a title changed", [] { guardar(u"c2"_qs, {}, 2'000, false, u"Outro título"_qs); }, {u"c2"_qs}},
        {"the list read again unchanged", [] {}, {}},
        {"a conversation opened", [c3] { e().conversaAberta().mudarAtual(c3); }, {u"c3"_qs}},
        {"pinned", [] { guardar(u"c1"_qs, {}, 3'000, true); }, {u"c1"_qs}},
        {"the dark theme", [] { tema::aplicar(tema::Modo::escuro, 1.0); }, todas},
        {"two days later", [] { relogio::RelogioManual::atual()->avancar(2 * 86'400'000LL); }, todas},
    };
    for (const Passo& passo : passos) {
        SCOPED_TRACE(passo.mudanca);
        // QPointer turns null when its row is deleted. With a plain pointer, a new row placed at
        // the address of a deleted one would look as if it had been kept.
        QHash<QString, QPointer<const LinhaDaConversa>> antes;
        for (const LinhaNaTela& l : linhasNaTela(*gaveta))
            antes.insert(l.id, l.widget);
        passo.mudar();
        apoio::aguardar(e().lista().recarregarConversas());
        girar();
        const QList<LinhaNaTela> agora = linhasNaTela(*gaveta);
        QStringList feitas;
        // An id that was not there before gives a null pointer, which differs from the new widget,
        // so an added row such as c4 counts as built again.
        for (const LinhaNaTela& l : agora)
            if (antes.value(l.id) != l.widget) feitas << l.id;
        feitas.sort();
        EXPECT_EQ(feitas, passo.feitasDeNovo);

        // The fresh drawer reads the same list and takes the same size, so its rows must match in
        // position as well as content. This catches a kept row that should have been rebuilt,
        // which the count of rebuilt rows alone could not show.
        ConversationDrawer fresca(true, true);
        fresca.resize(gaveta->size());
        fresca.show();
        girar();
        QStringList esperadas, vistas;
        for (const LinhaNaTela& l : linhasNaTela(fresca))
            esperadas << l.descricao;
        for (const LinhaNaTela& l : agora)
            vistas << l.descricao;
        EXPECT_EQ(vistas, esperadas);
    }
}

// The open conversation's row is unmarked while a screen covers the chat (Settings) and
// marked again as soon as that screen closes, with nothing else changing in between.
TEST_F(Gaveta, TheOpenConversationIsMarkedAgainWhenAScreenOverTheChatCloses) {
    const Conversation c1 = guardar(u"c1"_qs);
    guardar(u"c2"_qs, {}, 1'000);
    abrir();
    e().conversaAberta().mudarAtual(c1);
    girar();
    // Reads the mark from the row's data for all visible rows, so a second marked row would show
    // up in the result as well as a missing one.
    const auto marcadas = [this] {
        QStringList r;
        for (const LinhaNaTela& l : linhasNaTela(*gaveta))
            if (l.widget->dados().ativa) r << l.id;
        return r;
    };
    EXPECT_EQ(marcadas(), QStringList{u"c1"_qs});
    servicos_ui::telasNoLayout().abrir({u"ajustes"_qs, [] { return new QWidget; }, DestinoDoTrilho::ajustes});
    girar();
    EXPECT_TRUE(marcadas().isEmpty());
    servicos_ui::telasNoLayout().fechar();
    // The list is not read again between closing the screen and the check, so the mark can come
    // back just by the drawer reacting to the screen's closing.
    girar();
    EXPECT_EQ(marcadas(), QStringList{u"c1"_qs});
    apoio::refazerTelasNoLayout();
}

// Opening a finished, unseen conversation clears its mark while the drawer builds; the
// statuses' other readers (the icon's unread badge) hear of it.
TEST_F(Gaveta, AMarkClearedWhileBuildingIsAnnounced) {
    const Conversation c1 = guardar(u"c1"_qs);
    abrir();
    StatusDasConversas& status = servicos::statusDasConversas();
    // The mark takes two observations: c1 is first seen working and then no longer, which makes it
    // finished and unread. The second call alone would have no change to notice.
    status.observar({{u"c1"_qs, TrabalhoNaLista::rodando}}, std::nullopt, {});
    status.observar({}, std::nullopt, {});
    ASSERT_EQ(status.concluidasNaoLidas({u"c1"_qs}), 1);
    // The spy is created after the setup, so the notices from the two observations are not counted
    // and at least one must come from opening the conversation.
    QSignalSpy avisos(&status, &StatusDasConversas::mudou);
    e().conversaAberta().mudarAtual(c1);
    girar();
    EXPECT_EQ(status.concluidasNaoLidas({u"c1"_qs}), 0);
    EXPECT_GE(avisos.count(), 1);
}

TEST_F(Gaveta, Screenshots) {
    Projeto ssh;
    ssh.nome = u"servidor-de-testes"_qs;
    ssh.onde = u"ssh"_qs;
    ssh.host = u"10.0.0.2"_qs;
    ssh.usuario = u"ana"_qs;
    Projeto local;
    local.nome = u"lumora"_qs;
    servicos::projetos().substituirRecentes({ssh, local});
    const qint64 min = 60'000, h = 60 * min, d = 24 * h;
    guardar(u"f1"_qs, {}, 30'000, true, u"Plano da semana"_qs);
    guardar(u"a1"_qs, u"lumora"_qs, 2 * h, false,
            u"Corrigir a gaveta de conversas com um título bem comprido"_qs);
    guardar(u"a2"_qs, u"lumora"_qs, 3 * d, false, u"Revisão do instalador"_qs);
    guardar(u"r1"_qs, u"servidor-de-testes"_qs, 10 * d, false, u"Logs do nginx"_qs);
    guardar(u"l1"_qs, {}, 5 * min, false, u"Receita de pão"_qs);
    guardar(u"l2"_qs, {}, 26 * h, false, u"Ideias para o fim de semana"_qs);
    // Each theme gets a drawer of its own, built after the theme is applied, and one picture in
    // each list style.
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        abrir();
        apoio::aguardar(e().conversaAberta().abrirConversa(u"a1"_qs));
        girar();
        // The product label keeps its whole mode word in the narrow drawer.
        auto* rotulo = gaveta->findChild<RotuloLumora*>();
        // The label is asked what it shows at its real width in this drawer, and the answer must
        // be the full word with a space on each side. The open conversation belongs to a project,
        // and the mode expected for it is vibeCoding.
        ASSERT_NE(rotulo, nullptr);
        EXPECT_EQ(rotulo->partesVisiveis(rotulo->width()).modo,
                  u' ' + RotuloLumora::palavraDo(ContextoVisual::vibeCoding) + u' ')
            << rotulo->width() << " of " << rotulo->sizeHint().width();
        // Focus is elsewhere, as in the app, where the composer holds it.
        gaveta->setFocus();
        const QString nome = escuro ? u"gaveta_escuro"_qs : u"gaveta_claro"_qs;
        EXPECT_FALSE(apoio::salvarCaptura(gaveta.get(), nome).isEmpty());
        apoio::aguardar(e().lista().definirEstiloLista(u"abas"_qs));
        girar();
        EXPECT_FALSE(apoio::salvarCaptura(gaveta.get(), nome + u"_abas"_qs).isEmpty());
        // The list style is kept outside the drawer and would carry over, so it goes back to
        // "nativo". Otherwise the dark pass would start with tabs and its first picture would show
        // the wrong style.
        apoio::aguardar(e().lista().definirEstiloLista(u"nativo"_qs));
        gaveta.reset();
        girar();
    }
}

} // namespace
