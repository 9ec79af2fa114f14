#include "core/ferramentas/referencia_arquivo.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(CaminhoDaReferencia, PathsNamedByReferences) {
    const struct {
        QString referencia;
        std::optional<QString> esperado;
    } casos[] = {
        {u"src/main.cpp"_s, u"src/main.cpp"_s},
        {u"  <src/main.cpp:12:3>  "_s, u"src/main.cpp"_s},
        {u"/home/ana/a%20b.txt:7"_s, u"/home/ana/a b.txt"_s},
        {u"file:///tmp/x.md"_s, u"/tmp/x.md"_s},
        {u"docs/guia.md#secao"_s, u"docs/guia.md"_s},
        {u"docs/guia.md?v=2"_s, u"docs/guia.md"_s},
        {u"/C:/Users/ana/x.txt"_s, u"C:/Users/ana/x.txt"_s},
        {u"C:\\pasta\\y.txt:3"_s, u"C:\\pasta\\y.txt"_s},
        {u"a%zzb.txt"_s, u"a%zzb.txt"_s},
        {u"https://exemplo.com/a.cpp"_s, std::nullopt},
        {u"file://servidor/x"_s, std::nullopt},
        {u"//servidor/x"_s, std::nullopt},
        {u"\\\\servidor\\x"_s, std::nullopt},
        {u"mailto:ana@exemplo.com"_s, std::nullopt},
        {u"   "_s, std::nullopt},
        {u"a\u0001b"_s, std::nullopt},
        {u"#so-ancora"_s, std::nullopt},
    };
    for (const auto& c : casos)
        EXPECT_EQ(referencia_arquivo::caminhoDaReferencia(c.referencia), c.esperado)
            << c.referencia.toStdString();
}

TEST(ReferenciaDentroDoProjeto, OnlyPathsInsideTheRoot) {
    const struct {
        QString referencia, raiz;
        std::optional<QString> esperado;
    } casos[] = {
        {u"src/a.ts:7"_s, u"/home/ana/app"_s, u"/home/ana/app/src/a.ts"_s},
        {u"file:///home/ana/app/README.md"_s, u"/home/ana/app/"_s, u"/home/ana/app/README.md"_s},
        {u"."_s, u"/home/ana/app"_s, u"/home/ana/app"_s},
        {u"../outro/x"_s, u"/home/ana/app"_s, std::nullopt},
        {u"/home/ana/app2/x"_s, u"/home/ana/app"_s, std::nullopt},
        {u"C:\\x\\y.txt"_s, u"/home/ana/app"_s, std::nullopt},
        {u"src/a.ts"_s, u"relativa"_s, std::nullopt},
        {u"https://a.example/x"_s, u"/home/ana/app"_s, std::nullopt},
    };
    for (const auto& c : casos)
        EXPECT_EQ(referencia_arquivo::referenciaDentroDoProjeto(c.referencia, c.raiz), c.esperado)
            << c.referencia.toStdString();
}

} // namespace
