/*
 * Checks how Db selects, orders, searches and counts conversations, and that its start-up queries
 * run on indexes. A test writes conversations with chosen ages, accounts, projects and messages,
 * then compares the ids a filter returns, in order. The counting calls run over the same kind of
 * data, some with the same account and search as the list. The last test asks SQLite for its query
 * plan, drops the indexes and opens the file again to see them restored.
 */
#include "data/db.h"

#include "data/db_consultas.h"
#include "db_apoio.h"

#include <gmock/gmock.h>

using namespace banco_teste;

namespace {

// Adds a project to the basic test conversation. An empty project makes it a loose chat, which the
// counts report under the empty key.
Conversation com(const QString& id, qint64 updatedAt, const QString& projeto = {},
                 const QString& conta = {}) {
    Conversation c = conversa(id, updatedAt, conta);
    c.projeto = projeto;
    return c;
}

} // namespace

// Fixture whose helper reduces a page to its ids in the order returned, so comparisons check the
// sorting as well.
class DbLista : public BancoTeste {
protected:
    QStringList lista(Db::FiltroDaLista filtro) {
        return idsDe(apoio::aguardar(db().listConversations(filtro)));
    }
};

// Every conversation but normal breaks one condition: no messages, background, child of another,
// origin sinapse, or its sole message deleted. All of them are newer than normal, so one let
// through would come first.
TEST_F(DbLista, OnlyListableConversationsAppearAndCount) {
    gravar(com("normal", 5), {mensagem("m1", "normal", 1)});
    gravar(com("vazia", 6));
    Conversation fundo = com("fundo", 7);
    fundo.segundoPlano = true;
    gravar(fundo, {mensagem("m2", "fundo", 1)});
    Conversation filha = com("filha", 8);
    filha.conversaPaiId = QStringLiteral("normal");
    gravar(filha, {mensagem("m3", "filha", 1)});
    Conversation sinapse = com("sinapse", 9);
    sinapse.origem = QStringLiteral("sinapse");
    gravar(sinapse, {mensagem("m4", "sinapse", 1)});
    gravar(com("apagada", 10), {mensagem("m5", "apagada", 1)});
    // The message is deleted after being written, so the conversation's row stays while nothing in
    // it counts any more.
    apoio::aguardar(db().excluirMensagem("m5"));

    EXPECT_EQ(lista({}), QStringList{"normal"});
    EXPECT_EQ(apoio::aguardar(db().contarPorProjeto({}, {}, {})), (QHash<QString, int>{{"", 1}}));
    // The hash is keyed by an empty string and looked up with a null one; Qt treats the two as
    // equal.
    EXPECT_EQ(apoio::aguardar(db().contarPorProjeto({}, {}, {})).value(QString()), 1);
}

// The pinned conversation has the oldest time, 1, and still comes first. A limit cuts after the
// sorting, and 0 means no limit.
TEST_F(DbLista, PinnedFirstThenNewestAndTheLimit) {
    Conversation fixada = com("fixada-velha", 1);
    fixada.pinned = true;
    gravar(fixada, {mensagem("a", "fixada-velha", 1)});
    gravar(com("nova", 900), {mensagem("b", "nova", 1)});
    gravar(com("media", 500), {mensagem("c", "media", 1)});
    EXPECT_EQ(lista({}), (QStringList{"fixada-velha", "nova", "media"}));
    EXPECT_EQ(lista({.limit = 2}), (QStringList{"fixada-velha", "nova"}));
    EXPECT_EQ(lista({.limit = 0}).size(), 3);
}

TEST_F(DbLista, ThePageIsTheNewestWhateverOrderTheRowsWereWrittenIn) {
    // Written in an order that is neither their age nor its reverse; each with its own title
    // and folder, so a page row read from another conversation's record shows.
    const int idades[] = {5, 11, 0, 8, 3, 10, 1, 7, 9, 2, 6, 4};
    for (int idade : idades) {
        const QString id = QStringLiteral("c%1").arg(idade);
        // The title, folder and time all derive from the age, so the expected values can be
        // rebuilt from the id alone.
        Conversation c = com(id, 100 + idade, QStringLiteral("pasta-%1").arg(idade));
        c.title = QStringLiteral("Título %1").arg(idade);
        c.pinned = idade == 1;
        // Age 10 gets no message and so is not listable. A page must reach past it, which is why
        // c9 follows c11.
        gravar(c, idade == 10 ? QList<Message>{}
                              : QList<Message>{mensagem(id + QStringLiteral("-m"), id, idade)});
    }
    // The limit counts what is left after the other conditions. Without c9, a page of three runs
    // on to c8 instead of coming back with two.
    struct Caso {
        const char* nome;
        Db::FiltroDaLista filtro;
        QStringList esperado;
    } casos[] = {
        {"the newest listable, pinned first", {.limit = 4}, {"c1", "c11", "c9", "c8"}},
        {"the excluded one leaves its place to the next",
         {.excluirIds = {"c9"}, .limit = 3},
         {"c1", "c11", "c8"}},
        {"a folder's page",
         {.projetos = QSet<QString>{"pasta-3", "pasta-7", "pasta-5"}, .limit = 2},
         {"c7", "c5"}},
        {"every one", {}, {"c1", "c11", "c9", "c8", "c7", "c6", "c5", "c4", "c3", "c2", "c0"}},
    };
    for (const Caso& caso : casos) {
        const QList<Conversation> pagina = apoio::aguardar(db().listConversations(caso.filtro));
        EXPECT_EQ(idsDe(pagina), caso.esperado) << caso.nome;
        for (const Conversation& c : pagina) {
            // Drops the leading c, so c11 gives 11, and title, folder and time are checked against
            // that number.
            const QString idade = c.id.mid(1);
            EXPECT_EQ(c.title, QStringLiteral("Título ") + idade) << caso.nome;
            EXPECT_EQ(c.projeto, QStringLiteral("pasta-") + idade) << caso.nome;
            EXPECT_EQ(c.updatedAt, 100 + idade.toInt()) << caso.nome;
        }
    }
}

// Contents and titles are searched without regard to ASCII case, and the wildcards of LIKE must
// count as plain characters.
TEST_F(DbLista, SearchMatchesLiterallyInContentsAndTitles) {
    gravar(com("cem", 1), {mensagem("m1", "cem", 1, "custa 100% do valor")});
    gravar(com("cem-sem", 2), {mensagem("m2", "cem-sem", 1, "custa 100 do valor")});
    Conversation titulo = com("titulo", 3);
    titulo.title = QStringLiteral("Plano 50%_a!");
    gravar(titulo, {mensagem("m3", "titulo", 1, "nada")});
    gravar(com("quebra", 4), {mensagem("m4", "quebra", 1, "primeira\nsegunda")});
    gravar(com("aspas", 5), {mensagem("m5", "aspas", 1, "ele disse \"oi\"")});

    // If % acted as a wildcard, cem-sem with its plain 100 would match as well.
    EXPECT_EQ(lista({.query = "100%"}), QStringList{"cem"});
    EXPECT_EQ(lista({.query = "50%_a!"}), QStringList{"titulo"});
    // A line break and the quotes in the next search are escaped in the stored JSON, so the search
    // text has to be matched in that form.
    EXPECT_EQ(lista({.query = "primeira\nsegunda"}), QStringList{"quebra"});
    EXPECT_EQ(lista({.query = "disse \"OI\""}), QStringList{"aspas"});
    EXPECT_EQ(lista({.query = "CUSTA"}), (QStringList{"cem-sem", "cem"}));
}

// All conditions must hold together. Four of the five conversations contain alvo, and their times
// fall from 9 to 5 in the order written, which is also the order of the results.
TEST_F(DbLista, AccountExcludedIdsOnlyIdsAndProjectsCombine) {
    gravar(com("ana-app", 9, "app", "ana"), {mensagem("1", "ana-app", 1, "alvo")});
    gravar(com("ana-solta", 8, "", "ana"), {mensagem("2", "ana-solta", 1, "alvo")});
    gravar(com("sem-dono-web", 7, "web", ""), {mensagem("3", "sem-dono-web", 1, "alvo")});
    gravar(com("bia-app", 6, "app", "bia"), {mensagem("4", "bia-app", 1, "alvo")});
    gravar(com("ana-outra", 5, "app", "ana"), {mensagem("5", "ana-outra", 1, "nada")});

    // An account sees its own conversations and the ownerless ones, but not those of bia.
    EXPECT_EQ(lista({.conta = "ana"}), (QStringList{"ana-app", "ana-solta", "sem-dono-web", "ana-outra"}));
    EXPECT_EQ(lista({.conta = "ana", .query = "alvo", .excluirIds = {"ana-solta"}}),
              (QStringList{"ana-app", "sem-dono-web"}));
    // Naming bia-app among the wanted ids does not get it past the account condition.
    EXPECT_EQ(
        lista({.conta = "ana", .query = "alvo", .somenteIds = QSet<QString>{"sem-dono-web", "bia-app"}}),
        QStringList{"sem-dono-web"});
    // An empty set matches nothing, whereas leaving the set out means no restriction. The project
    // set follows the same rule.
    EXPECT_EQ(lista({.somenteIds = QSet<QString>{}}), QStringList{});
    EXPECT_EQ(lista({.conta = "ana", .projetos = QSet<QString>{"app"}}),
              (QStringList{"ana-app", "ana-outra"}));
    // The flag adds conversations without a project to the chosen ones. With an empty project set,
    // as further down, they are all that remains.
    EXPECT_EQ(lista({.conta = "ana", .projetos = QSet<QString>{"web"}, .incluirChatSolto = true}),
              (QStringList{"ana-solta", "sem-dono-web"}));
    EXPECT_EQ(lista({.projetos = QSet<QString>{}}), QStringList{});
    EXPECT_EQ(lista({.projetos = QSet<QString>{}, .incluirChatSolto = true}), QStringList{"ana-solta"});
    // Without a project filter the loose flag changes nothing.
    EXPECT_EQ(lista({.incluirChatSolto = true}).size(), 5);
    // Every condition at once keeps the parameters in their order.
    EXPECT_EQ(lista({.conta = "ana",
                     .query = "alvo",
                     .excluirIds = {"ana-solta"},
                     .somenteIds = QSet<QString>{"ana-app", "sem-dono-web", "ana-solta"},
                     .projetos = QSet<QString>{"app", "web"},
                     .incluirChatSolto = true,
                     .limit = 1}),
              QStringList{"ana-app"});

    EXPECT_EQ(apoio::aguardar(db().contarPorProjeto("ana", {}, {})),
              (QHash<QString, int>{{"app", 2}, {"", 1}, {"web", 1}}));
    // One app conversation is excluded and the other does not contain alvo. The project is then
    // missing from the result instead of being listed with 0.
    EXPECT_EQ(apoio::aguardar(db().contarPorProjeto("ana", {"ana-app"}, "alvo")),
              (QHash<QString, int>{{"", 1}, {"web", 1}}));
    EXPECT_EQ(apoio::aguardar(db().contarPorProjeto("ana", {}, "alvo")).value(QString()), 1);
    EXPECT_EQ(apoio::aguardar(db().contarPorProjeto("bia", {}, {})).value(QString()), 0);
}

// None of these conversations has a message and one runs in the background, yet their projects are
// reported. A conversation without a project adds no entry.
TEST_F(DbLista, ProjectsWithConversationsIgnoreListability) {
    Conversation fundo = com("fundo", 1, "oculto", "ana");
    fundo.segundoPlano = true;
    gravar(fundo);
    gravar(com("sem-dono", 1, "livre", ""));
    gravar(com("bia", 1, "dela", "bia"));
    gravar(com("solta", 1, "", "ana"));
    EXPECT_EQ(apoio::aguardar(db().projetosComConversas("ana")), (QSet<QString>{"oculto", "livre"}));
    // Here an empty account means the ownerless conversations, whereas stats() takes it to mean
    // everyone.
    EXPECT_EQ(apoio::aguardar(db().projetosComConversas("")), QSet<QString>{"livre"});
}

// A conversation counts as synchronized when it has a remoteId. The figures for ana include the
// ownerless conversation: 1 + 1 conversations and 2 + 1 messages.
TEST_F(DbLista, StatsCountRowsOfTheAccountOrOfEveryone) {
    Conversation ligada = com("ana-ligada", 1, "", "ana");
    ligada.remoteId = QStringLiteral("r1");
    gravar(ligada, {mensagem("1", "ana-ligada", 1), mensagem("2", "ana-ligada", 2)});
    gravar(com("sem-dono", 1), {mensagem("3", "sem-dono", 1)});
    Conversation daBia = com("bia", 1, "", "bia");
    daBia.remoteId = QStringLiteral("r2");
    gravar(daBia, {mensagem("4", "bia", 1)});

    const auto todos = apoio::aguardar(db().stats(""));
    EXPECT_EQ(todos, (QHash<QString, qint64>{{"conversas", 3}, {"mensagens", 4}, {"sincronizadas", 2}}));
    const auto daAna = apoio::aguardar(db().stats("ana"));
    EXPECT_EQ(daAna, (QHash<QString, qint64>{{"conversas", 2}, {"mensagens", 3}, {"sincronizadas", 1}}));
}

// What every start reads of the conversations goes through an index that stops at what it
// needs: the list's page walks the list's order instead of sorting the whole history, and the
// background conversations are found among themselves. A file from before the indexes gets
// them at its next opening.
TEST_F(DbLista, WhatEveryStartReadsUsesAnIndexInsteadOfTheWholeHistory) {
    // Sets an account, an exclusion and a limit together, since extra conditions could lead SQLite
    // to choose another plan.
    Db::FiltroDaLista pagina;
    pagina.conta = QStringLiteral("ana");
    pagina.excluirIds = {QStringLiteral("arquivada")};
    pagina.limit = 51;
    // Takes the SQL from the builder instead of a copy, so a change to the query reaches this
    // check.
    const auto [sqlDaPagina, parametrosDaPagina] = db_consultas::consultaDaLista(pagina);
    struct Caso {
        const char* nome;
        QString sql;
        Parametros parametros;
        QString indice;
    };
    const Caso casos[] = {
        {"the list's page", sqlDaPagina, parametrosDaPagina, QStringLiteral("idx_conv_lista")},
        {"the background conversations",
         QStringLiteral("SELECT * FROM conversations WHERE segundo_plano = 1 ORDER BY updated_at DESC"),
         {},
         QStringLiteral("idx_conv_segundo_plano")},
    };
    // SQLite answers EXPLAIN QUERY PLAN with one row per step, whose detail column names the index
    // used. The steps are joined so that one search covers them all.
    const auto plano = [this](const Caso& caso) {
        QStringList passos;
        for (const Linha& l : apoio::aguardar(
                 abrir().consultar(QStringLiteral("EXPLAIN QUERY PLAN ") + caso.sql, caso.parametros)))
            passos << l.valor(u"detail").toString();
        return passos.join(QLatin1Char('\n'));
    };
    // The text must match in full: SQLite writes USING COVERING INDEX when it can skip the table,
    // and that would not pass.
    const auto usaOIndice = [](const Caso& caso) {
        return ::testing::HasSubstr(QStringLiteral("USING INDEX %1").arg(caso.indice).toStdString());
    };
    for (const Caso& caso : casos)
        EXPECT_THAT(plano(caso).toStdString(), usaOIndice(caso)) << caso.nome;
    // Dropping the indexes leaves the file as one written before they existed.
    for (const Caso& caso : casos)
        apoio::aguardar(abrir().executar(QStringLiteral("DROP INDEX ") + caso.indice));
    // The database must be closed and Db renewed before the next query, because the indexes are
    // put back while the file is being opened.
    fechar();
    reiniciarDb();
    for (const Caso& caso : casos)
        EXPECT_THAT(plano(caso).toStdString(), usaOIndice(caso))
            << caso.nome << " after an opening of a file without it";
}
