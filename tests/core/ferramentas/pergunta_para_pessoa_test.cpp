#include "core/ferramentas/pergunta_para_pessoa.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

std::optional<PerguntaParaPessoa> ler(std::string_view argumentos) {
    return PerguntaParaPessoa::deArgumentos(json::ler(argumentos));
}

TEST(PerguntaParaPessoa, ReadsTheToolArgumentsAsTheDialogNeedsThem) {
    const auto p = ler(R"({"pergunta":"  Qual?  ","opcoes":["  a   b ","C"],"permitir_outra":"FALSE"})");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->pergunta, u"Qual?"_s);
    EXPECT_EQ(p->opcoes, (QStringList{u"a b"_s, u"C"_s}));
    EXPECT_FALSE(p->permitirOutra);
    // A free answer is allowed when absent or anything but false.
    EXPECT_TRUE(ler(R"({"pergunta":"q","opcoes":["a","b"]})")->permitirOutra);
    EXPECT_TRUE(ler(R"({"pergunta":"q","opcoes":["a","b"],"permitir_outra":"sim"})")->permitirOutra);
    EXPECT_FALSE(ler(R"({"pergunta":"q","opcoes":["a","b"],"permitir_outra":false})")->permitirOutra);
    // An option that is not a text is read in its text form; a repeat is dropped.
    EXPECT_EQ(ler(R"({"pergunta":"q","opcoes":["a",3,"A"]})")->opcoes, (QStringList{u"a"_s, u"3"_s}));

    const std::string longa(201, 'x');
    const struct {
        std::string argumentos;
        const char* porque;
    } ruins[] = {
        {R"({"pergunta":"  ","opcoes":["a","b"]})", "blank question"},
        {R"({"opcoes":["a","b"]})", "no question"},
        {R"({"pergunta":"q","opcoes":["a"]})", "one option"},
        {R"({"pergunta":"q","opcoes":["a","b","c","d","e","f","g"]})", "seven options"},
        {R"({"pergunta":"q","opcoes":["Sim","sim"]})", "options equal but for case"},
        {R"({"pergunta":"q","opcoes":["a"," "]})", "blank option"},
        {R"({"pergunta":"q","opcoes":["a",")" + longa + R"("]})", "option over 200 characters"},
        {R"([1])", "not an object"},
    };
    for (const auto& r : ruins)
        EXPECT_FALSE(ler(r.argumentos)) << r.porque;
}

} // namespace
