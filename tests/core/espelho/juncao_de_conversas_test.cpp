/*
 * Checks the rules that decide whether two conversations are the same one, which of them stays and
 * how their histories merge, together with small rules for syncing the account. There is no server
 * or database here: each test builds plain values with the helpers and compares what a function
 * returns. Several functions depend on argument order, which the tests pin down by swapping
 * arguments or giving the two sides different data.
 */
#include "core/espelho/juncao_de_conversas.h"

#include "apoio/impressao.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"

#include <gtest/gtest.h>

using namespace juncao_de_conversas;

namespace {

// Gives both timestamps the same value. An empty `remoto` means no link at all, which the tests
// keep apart from a blank string.
Conversation conversa(const QString& id, std::optional<QString> remoto, qint64 criada) {
    Conversation c(id, {}, {}, {}, criada, criada, {});
    c.remoteId = std::move(remoto);
    return c;
}

// An empty text adds no text part, so a message with only an image has that image as its first
// part. Otherwise extras follow the text.
Message msg(const QString& conversaId, const QString& id, const QString& papel, const QString& texto,
            qint64 em, QList<ContentPart> extras = {}) {
    QList<ContentPart> partes;
    if (!texto.isEmpty()) partes.append(ContentPart::text(texto));
    partes += extras;
    return Message(id, conversaId, papel, partes, em, em);
}

QStringList ids(const QList<Message>& ms) {
    QStringList r;
    for (const Message& m : ms)
        r.append(m.id);
    return r;
}

} // namespace

TEST(JuncaoDeConversas, OpeningsMatchWhenOneStartsWithTheOther) {
    const QString longa = QString(450, u'a');
    struct Caso {
        QString a, b;
        bool casam;
    };
    // Case and runs of blanks don't count. "oi, tudo bem" has exactly 12 characters and still
    // matches, while "bom dia" fails even against itself. The two cake and pie openings share
    // their first 12 characters, but neither is the start of the other. The long pair differs only
    // at character 451.
    const Caso casos[] = {
        {u"Como faço um BOLO"_qs, u"como  faço\tum bolo de cenoura?"_qs, true},
        {u"oi, tudo bem?"_qs, u"oi, tudo bem"_qs, true},
        {u"bom dia"_qs, u"bom dia"_qs, false}, // fewer than 12 characters
        {u"Como faço um bolo"_qs, u"Como faço uma torta"_qs, false},
        {longa + u"x"_qs, longa + u"y"_qs, true}, // only the first 400 count
    };
    for (const Caso& c : casos)
        EXPECT_EQ(aberturasCasam(c.a, c.b), c.casam)
            << c.a.left(30).toStdString() << " / " << c.b.left(30).toStdString();
    EXPECT_EQ(falaComparavel(u"  A\n\nB  "_qs), u"a b");
    // The limit is inclusive: 600'000 apart still counts as together, one more does not.
    EXPECT_TRUE(criadasJuntas(0, 600'000));
    EXPECT_FALSE(criadasJuntas(0, 600'001));
}

TEST(JuncaoDeConversas, WhoStays) {
    const auto semA = conversa(u"a"_qs, std::nullopt, 50);
    const auto comB = conversa(u"b"_qs, u"s"_qs, 10);
    // The first of the returned pair is the one that stays. A conversation without a remote id
    // stays even though it is newer (50 against 10), whichever side it is passed on.
    EXPECT_EQ(quemFica(comB, semA).first.id, u"a");
    EXPECT_EQ(quemFica(semA, comB).first.id, u"a");
    const auto comC = conversa(u"c"_qs, u" "_qs, 5); // a blank remote id counts as none
    EXPECT_EQ(quemFica(comB, comC).first.id, u"c");
    // When both are linked the older one stays. With equal creation times the first argument
    // stays, so there the caller's order decides.
    const auto velha = conversa(u"v"_qs, u"s1"_qs, 1);
    EXPECT_EQ(quemFica(comB, velha).first.id, u"v");
    const auto igual = conversa(u"i"_qs, u"s2"_qs, 10);
    EXPECT_EQ(quemFica(comB, igual).first.id, u"b");
    EXPECT_EQ(quemFica(igual, comB).first.id, u"i");
}

TEST(JuncaoDeConversas, JoiningHistoriesKeepsRealRepeatsAndRenamesWhatCameFromTheOther) {
    const ContentPart foto = ContentPart::image(u"image/png"_qs, u"/b/foto.png"_qs);
    // Staying history (3) and leaving history (5): the 5 are the base.
    const QList<Message> fica{msg(u"F"_qs, u"m1"_qs, u"user"_qs, u"Oi tudo bem"_qs, 10),
                              msg(u"F"_qs, u"m2"_qs, u"assistant"_qs, u"Tudo ótimo"_qs, 20),
                              msg(u"F"_qs, u"x"_qs, u"user"_qs, u"ok"_qs, 30)};
    QList<Message> sai{msg(u"S"_qs, u"m1"_qs, u"user"_qs, u"oi  TUDO bem"_qs, 11),
                       msg(u"S"_qs, u"m2"_qs, u"assistant"_qs, u"Tudo ótimo"_qs, 21),
                       msg(u"S"_qs, u"k"_qs, u"user"_qs, u"ok"_qs, 31),
                       msg(u"S"_qs, u"k2"_qs, u"user"_qs, u"ok"_qs, 41),
                       msg(u"S"_qs, u"i"_qs, u"user"_qs, {}, 50, {foto})};
    // The parent is named by its id before the merge, so it has to follow the rename to "m1~j" or
    // the reply would point to no message.
    sai[1].parentId = u"m1"_qs;
    // The three staying messages are absorbed by "m1", "m2" and the first "ok" despite other case,
    // spacing and times. All five survivors come from the leaving side, so each gets the suffix,
    // even where its id was free.
    const QList<Message> r = juntarHistoricos(u"F"_qs, sai, fica);
    // Each staying message absorbs one equal message only: the second "ok" stays.
    EXPECT_EQ(ids(r), (QStringList{u"m1~j"_qs, u"m2~j"_qs, u"k~j"_qs, u"k2~j"_qs, u"i~j"_qs}));
    for (const Message& m : r)
        EXPECT_EQ(m.conversationId, u"F");
    EXPECT_EQ(r[1].parentId, u"m1~j");

    // Equal texts with other attachments are different messages.
    const QList<Message> a{msg(u"F"_qs, u"a1"_qs, u"assistant"_qs, u"Aqui está"_qs, 1, {foto})};
    const QList<Message> b{msg(u"S"_qs, u"b1"_qs, u"assistant"_qs, u"Aqui está"_qs, 2,
                               {ContentPart::image(u"image/png"_qs, u"/b/outra.png"_qs)})};
    EXPECT_EQ(ids(juntarHistoricos(u"F"_qs, b, a)), (QStringList{u"a1"_qs, u"b1~j"_qs}));

    // A staying id already taken gets "~j" and then "~" until it is free.
    const QList<Message> f2{msg(u"F"_qs, u"z"_qs, u"user"_qs, u"primeira"_qs, 1),
                            msg(u"F"_qs, u"z"_qs, u"user"_qs, u"segunda"_qs, 2)};
    const QList<Message> s2{msg(u"S"_qs, u"z"_qs, u"user"_qs, u"terceira"_qs, 3)};
    // The first "z" keeps its id and the second becomes "z~j". The leaving "z" would get that same
    // id, so one more "~" makes it "z~j~".
    EXPECT_EQ(ids(juntarHistoricos(u"F"_qs, s2, f2)), (QStringList{u"z"_qs, u"z~j"_qs, u"z~j~"_qs}));
}

TEST(JuncaoDeConversas, ReportTexts) {
    EXPECT_EQ(resumoDaJuncao(u"guarda"_qs, u"conteudo"_qs, 1),
              u"conversa duplicada juntada: caminho=guarda criterio=conteudo pares=1");
    const auto fica = conversa(u"f"_qs, std::nullopt, 0);
    auto sai = conversa(u"s"_qs, u"r"_qs, 700'000);
    sai.origem = u"Agentes encontrados"_qs;
    // The leaving history is empty, so whether messages lie close together is "desconhecido". The
    // conversations were created 700'000 apart, over the 600'000 limit, which gives
    // `conv_juntas=false`.
    const DiagnosticoDaJuncao d(fica, {msg(u"f"_qs, u"1"_qs, u"user"_qs, u"oi"_qs, 5)}, {}, sai, true);
    EXPECT_EQ(
        resumoDaJuncao(u"chegada"_qs, u"client_id"_qs, 1, d),
        u"conversa duplicada juntada: caminho=chegada criterio=client_id pares=1 msg_juntas=desconhecido "
        u"conv_juntas=false origem_local=comum origem_remota=agente client_id=ausente");
}

TEST(JuncaoDeConversas, PendingTwinsAndComparableConversations) {
    auto c = conversa(u"p"_qs, std::nullopt, 0);
    c.conta = u"Ana@X"_qs;
    // Accounts are compared without regard to case.
    EXPECT_TRUE(podeSerGemeaPendente(c, u"ana@x"_qs));
    EXPECT_FALSE(podeSerGemeaPendente(c, u"bia@x"_qs));
    // A background conversation is refused even for its own account, though it may still be
    // compared by content below.
    c.segundoPlano = true;
    EXPECT_FALSE(podeSerGemeaPendente(c, u"ana@x"_qs));
    const auto sinapse = conversa(u"sinapse-lia"_qs, std::nullopt, 0);
    EXPECT_FALSE(podeCompararPorConteudo(sinapse, {}, {}));
    // A blank second argument counts as none; a real value such as "cli" rules out comparison by
    // content.
    EXPECT_TRUE(podeCompararPorConteudo(c, u" "_qs, {}));
    EXPECT_FALSE(podeCompararPorConteudo(c, u"cli"_qs, {}));
}

TEST(EspelhoRegras, PageStopAndReconstructionRules) {
    QList<ZuConversation> pagina(2);
    pagina[0].updatedAt = 200;
    pagina[1].updatedAt = 100;
    // The page is in seconds and the last sync in milliseconds. The oldest entry decides: 100 is
    // reached by 100'999 but not by 99'999. A last sync of 0 or an empty page never stops the
    // paging.
    EXPECT_TRUE(app_state::paginaAlcancouUltimoSync(pagina, 100'999));
    EXPECT_FALSE(app_state::paginaAlcancouUltimoSync(pagina, 99'999));
    EXPECT_FALSE(app_state::paginaAlcancouUltimoSync(pagina, 0));
    EXPECT_FALSE(app_state::paginaAlcancouUltimoSync({}, 100'000));
    // Pages hold 50, rounded up, so 51 needs 2. A count of 0 still asks for 2 pages, and 10'000
    // would need 200 but is capped at 100.
    for (const auto& [n, paginas] : {std::pair<qint64, int>{0, 2}, {1, 1}, {50, 1}, {51, 2}, {10'000, 100}})
        EXPECT_EQ(app_state::paginasParaSincronizarConta(n), paginas) << n;

    EXPECT_TRUE(app_state::codigoAoReconstruir(u"proj"_qs, false));
    EXPECT_FALSE(app_state::codigoAoReconstruir(u" "_qs, false));
    EXPECT_FALSE(app_state::codigoAoReconstruir(u"proj"_qs, true));
    EXPECT_EQ(app_state::origemAoReconstruir({}, std::nullopt), u"");
    EXPECT_EQ(
        app_state::detalheDaFalhaRemota(u" recusou "_qs, false),
        u"Motivo da falha: recusou\nEsta conversa trabalha nesse servidor. Corrija o motivo e reconecte para "
        u"continuar.");

    // `emC` and `emM` are the times of the conversation and of the mark; the later one decides the
    // project. In the third row the mark is older (100 against 300), yet its "B" fills the empty
    // project. In the last row the newer mark clears the project but leaves ZU on.
    struct Caso {
        qint64 emC, emM;
        QString projeto, pasta;
        bool zu, zuM;
        QString projetoFinal;
        bool codigo, zuFinal;
    };
    const Caso casos[] = {
        {200, 150, u"A"_qs, u"B"_qs, false, false, u"A"_qs, true, false}, // the newer conversation keeps A
        {150, 200, u"A"_qs, u"B"_qs, false, false, u"B"_qs, true, false}, // the newer mark moves it
        {300, 100, {}, u"B"_qs, false, false, u"B"_qs, true, false},      // a folder fills an empty one
        {100, 100, u"A"_qs, u"A"_qs, false, true, u"A"_qs, false, true},  // ZU switches on, code off
        {100, 200, u"A"_qs, {}, true, false, {}, false, true},            // ZU is never switched off
    };
    for (const Caso& c : casos) {
        const auto r = app_state::aplicarMarcaDaConta(c.emC, c.emM, false, c.zu, c.zuM, c.projeto, c.pasta);
        EXPECT_EQ(r.projeto, c.projetoFinal) << c.emC << ' ' << c.emM;
        EXPECT_EQ(r.codigo, c.codigo) << c.emC << ' ' << c.emM;
        EXPECT_EQ(r.zu, c.zuFinal) << c.emC << ' ' << c.emM;
    }
    // A deletion at the same time as the name wins (100 against 100), a name used later survives
    // (101), and a name with no time of its own counts as deleted.
    EXPECT_TRUE(app_state::nomeApagado(u"x"_qs, {{u"x"_qs, 100}}, {{u"x"_qs, 100}}));
    EXPECT_FALSE(app_state::nomeApagado(u"x"_qs, {{u"x"_qs, 101}}, {{u"x"_qs, 100}}));
    EXPECT_TRUE(app_state::nomeApagado(u"y"_qs, {}, {{u"y"_qs, 1}}));
    // The two marks differ only in the folder, and the one that has a folder wins from either
    // side.
    const MarcaDoChat comPasta{false, 10, false, u"P"_qs};
    const MarcaDoChat semPasta{false, 10, false, {}};
    EXPECT_TRUE(app_state::marcaLocalVenceNoEspaco(comPasta, semPasta));
    EXPECT_FALSE(app_state::marcaLocalVenceNoEspaco(semPasta, comPasta));
}
