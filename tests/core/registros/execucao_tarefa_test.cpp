#include "core/registros/execucao_tarefa.h"

#include "apoio/impressao.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(ExecucaoDaTarefa, ReadsOnlyJsonObjects) {
    const std::optional<QString> nenhum[] = {std::nullopt,        u""_s,  u"  \n "_s, u"{"_s, u"[]"_s,
                                             u"\"analisando\""_s, u"12"_s};
    for (const auto& t : nenhum)
        EXPECT_FALSE(ExecucaoDaTarefa::fromJson(t)) << t.value_or(u"<none>"_s).toStdString();
}

TEST(ExecucaoDaTarefa, KeepsTheStoredObjectExactly) {
    const QString texto =
        uR"({"pedido":"corrigir","etapa":"executando","diario":[{"z":1,"a":2}],"campo_novo":null})"_s;
    auto e = ExecucaoDaTarefa::fromJson(texto);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->etapa(), u"executando"_s);
    EXPECT_EQ(json::texto(e->toJson()), texto);
}

TEST(ExecucaoDaTarefa, StageDefaultsToAnalisando) {
    EXPECT_EQ(ExecucaoDaTarefa::fromJson(u"{}"_s)->etapa(), u"analisando"_s);
    EXPECT_EQ(json::texto(ExecucaoDaTarefa().toJson()), uR"({"etapa":"analisando"})"_s);
}
