/*
 * Checks the small pure functions behind the conversation list: comparing filters, dropping the
 * loose group from the collapsed set, building the body of a media deletion request and reading
 * the cloud's session states. No store or network is involved; values go straight in and the
 * answers are compared. JSON is written as text and parsed by lj, so the expected bodies and the
 * server's replies look as they would on the wire.
 */
#include "core/conversas/lista_de_conversas.h"

#include "apoio/impressao.h"

#include <gtest/gtest.h>

namespace {

Json lj(const char* texto) {
    return json::ler(std::string_view(texto));
}

FiltroDaLista filtro(bool soltas, bool codigo, QSet<QString> projetos) {
    FiltroDaLista f;
    f.incluirChatSolto = soltas;
    f.incluirCodigoSolto = codigo;
    f.projetos = std::move(projetos);
    return f;
}

} // namespace

TEST(FiltroDaLista, EqualByFlagsAndTheSameNames) {
    const auto a = filtro(true, false, {u"x"_qs, u"y"_qs});
    const struct {
        const char* nome;
        FiltroDaLista outro;
        bool igual;
    } casos[] = {
        {"same names, other order", filtro(true, false, {u"y"_qs, u"x"_qs}), true},
        {"loose chats differ", filtro(false, false, {u"x"_qs, u"y"_qs}), false},
        {"loose code differs", filtro(true, true, {u"x"_qs, u"y"_qs}), false},
        {"a subset", filtro(true, false, {u"x"_qs}), false},
        {"a superset", filtro(true, false, {u"x"_qs, u"y"_qs, u"z"_qs}), false},
        {"same size, other names", filtro(true, false, {u"x"_qs, u"z"_qs}), false},
    };
    for (const auto& c : casos) {
        // Puts the case's name into a failure message, since every case shares the same two
        // checks.
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(a == c.outro, c.igual);
        // Compared from both sides, because a check that one set contains the other would accept
        // the subset or the superset in one direction.
        EXPECT_EQ(c.outro == a, c.igual);
    }
    // Two absent filters are equal; an absent one equals no filter that is set.
    EXPECT_TRUE(std::optional<FiltroDaLista>() == std::optional<FiltroDaLista>());
    EXPECT_FALSE(std::optional<FiltroDaLista>() == std::optional(a));
}

TEST(ListaDeConversas, TheLooseGroupNeverCollapses) {
    // Only the bare key "p:" is removed; "p:a" shares the prefix and stays.
    EXPECT_EQ(lista_de_conversas::gruposRecolhidosParaFiltro({u"p:"_qs, u"p:a"_qs, u"fixadas"_qs}),
              (QSet<QString>{u"p:a"_qs, u"fixadas"_qs}));
}

TEST(ListaDeConversas, MediaDeletionItemsUseTheServersMessageIds) {
    // The three ids cover a matching prefix, no prefix, and the server's id at a place other than
    // the start.
    QList<ItemDaBiblioteca> itens(3);
    itens[0].mensagemId = u"srv-1:m1"_qs;
    itens[0].indice = 2;
    itens[1].mensagemId = u"local-m2"_qs;
    itens[1].indice = 0;
    // Only a leading "<server id>:" goes.
    itens[2].mensagemId = u"m3:srv-1:"_qs;
    itens[2].indice = 1;
    // The items keep their order and their own index, 0 included.
    EXPECT_EQ(lista_de_conversas::corpo(itens, u"srv-1"_qs),
              lj(R"([{"message_id":"m1","index":2},{"message_id":"local-m2","index":0},)"
                 R"({"message_id":"m3:srv-1:","index":1}])"));
    // No items must give an empty array, not a null value.
    EXPECT_EQ(lista_de_conversas::corpo({}, u"srv-1"_qs), Json::array());
}

TEST(ListaDeConversas, CloudSessionsByHost) {
    const struct {
        const char* nome;
        const char* resposta;
        QHash<QString, bool> mapa;
    } casos[] = {
        {"connected and not",
         R"({"data":[{"host":"a.lumora","estado":"ligada"},{"host":"b.lumora","estado":"desligada"}]})",
         {{u"a.lumora"_qs, true}, {u"b.lumora"_qs, false}}},
        {"the later entry of a host wins",
         R"({"data":[{"host":"a","estado":"ligada"},{"host":"a","estado":"parada"}]})",
         {{u"a"_qs, false}}},
        {"no state is not connected", R"({"data":[{"host":"a"}]})", {{u"a"_qs, false}}},
        {"a numeric host as text", R"({"data":[{"host":10,"estado":"ligada"}]})", {{u"10"_qs, true}}},
        {"no list", R"({})", {}},
        {"not a list", R"({"data":"x"})", {}},
    };
    // Only "ligada" maps to true; "desligada", "parada" and a missing state all map to false. A
    // reply without a usable list gives an empty map.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(lista_de_conversas::sessoesDaNuvem(lj(c.resposta)), c.mapa);
    }
}
