#include "core/projetos/estado_da_pasta.h"

#include "apoio/impressao.h"
#include "core/projetos/projeto.h"

#include <gtest/gtest.h>

namespace {

Json lj(const char* texto) {
    return json::ler(std::string_view(texto));
}

} // namespace

TEST(EstadoDaPasta, ReadingIsAllOrNothing) {
    const struct {
        const char* json;
        std::optional<EstadoDaPasta> esperado;
    } casos[] = {
        {R"({"verificada_em":1000})", EstadoDaPasta{1000, std::nullopt}},
        {R"({"verificada_em":1000,"ausente_desde":1000})", EstadoDaPasta{1000, 1000}},
        {R"({"verificada_em":1000,"ausente_desde":1})", EstadoDaPasta{1000, 1}},
        {R"({"verificada_em":1000,"ausente_desde":null})", EstadoDaPasta{1000, std::nullopt}},
        // A broken missing-since time drops the whole state, not only the field.
        {R"({"verificada_em":1000,"ausente_desde":1001})", std::nullopt},
        {R"({"verificada_em":1000,"ausente_desde":0})", std::nullopt},
        {R"({"verificada_em":1000,"ausente_desde":"5"})", std::nullopt},
        {R"({"verificada_em":0})", std::nullopt},
        {R"({"verificada_em":-5})", std::nullopt},
        {R"({"verificada_em":"1000"})", std::nullopt},
        {R"({"verificada_em":1000.5})", std::nullopt},
        {R"({"ausente_desde":10})", std::nullopt},
        {R"([1000])", std::nullopt},
        {R"(null)", std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(EstadoDaPasta::fromJson(lj(c.json)), c.esperado);
    }
}

TEST(EstadoDaPasta, WritingCarriesTheMissingTimeOnlyWhenSet) {
    EXPECT_EQ(json::texto(EstadoDaPasta{1000, std::nullopt}.toJson()), uR"({"verificada_em":1000})"_qs);
    const EstadoDaPasta ausente{2000, 1500};
    EXPECT_EQ(json::texto(ausente.toJson()), uR"({"verificada_em":2000,"ausente_desde":1500})"_qs);
    EXPECT_EQ(EstadoDaPasta::fromJson(ausente.toJson()), ausente);
}

TEST(EstadoDaPasta, AFolderMissingForAWeekWithoutConversationsIsArchived) {
    const qint64 desde = 1'000'000;
    const EstadoDaPasta ausente{desde, desde};
    const struct {
        const char* nome;
        EstadoDaPasta estado;
        bool temConversas;
        qint64 agora;
        bool arquiva;
    } casos[] = {
        {"exactly a week", ausente, false, desde + 604'800'000, true},
        {"one millisecond less", ausente, false, desde + 604'799'999, false},
        {"long gone but used", ausente, true, desde + 10 * 604'800'000LL, false},
        {"found at the last check", EstadoDaPasta{desde, std::nullopt}, false, desde + 10 * 604'800'000LL,
         false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(c.estado.arquivarSemConversas(c.temConversas, c.agora), c.arquiva);
    }
}

TEST(EstadoDaPasta, TheAccountFormOfAProjectIgnoresABrokenState) {
    Json entrada{{"nome", "app"}, {"onde", "local"}, {"dono", "pc"}};
    entrada["pasta_estado"] = lj(R"({"verificada_em":1000,"ausente_desde":1001})");
    EXPECT_FALSE(Projeto::fromSyncJson(entrada).pastaEstado);
    entrada["pasta_estado"] = lj(R"({"verificada_em":1000,"ausente_desde":900})");
    const Projeto p = Projeto::fromSyncJson(entrada);
    ASSERT_TRUE(p.pastaEstado);
    EXPECT_EQ(p.pastaEstado->ausenteDesde, 900);
    EXPECT_EQ(p.toSyncJson()["pasta_estado"], entrada["pasta_estado"]);
}
