// Read-out line numbers, the tolerant snippet locator and the structured patch planner.

#include "core/projetos/numero_de_linha.h"
#include "core/projetos/patch_estruturado.h"
#include "core/projetos/trecho_de_edicao.h"

#include "apoio/impressao.h"
#include "core/base/erros.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(NumeroDeLinha, NumbersKeepOneWidthAndComeOffOnlyWhenWhollyNumbered) {
    EXPECT_EQ(numero_de_linha::numerarLinhas({u"a"_s, u"b"_s}), u"     1\ta\n     2\tb"_s);
    // A window across 9,999 keeps the six-character field; beyond 999,999 it widens.
    EXPECT_EQ(numero_de_linha::numerarLinhas({u"x"_s, u"y"_s}, 9'999), u"  9999\tx\n 10000\ty"_s);
    EXPECT_EQ(numero_de_linha::numerarLinhas({u"x"_s, u"y"_s}, 999'999), u" 999999\tx\n1000000\ty"_s);
    EXPECT_EQ(numero_de_linha::numerarLinhas({}), QString());

    struct Caso {
        QString texto;
        std::optional<QString> sem;
    };
    const Caso casos[] = {
        {u"    12\ta\n    13\tb"_s, u"a\nb"_s},
        {u"    12\ta\n    14\tb"_s, std::nullopt}, // the numbers skip
        {u"123456\ta\n123457\tb"_s, std::nullopt}, // no line begins with a space
        {u"    12\ta\nb"_s, std::nullopt},         // one line without a number
        {QString(), std::nullopt},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(numero_de_linha::semNumeroDeLinha(c.texto), c.sem) << c.texto.toStdString();

    EXPECT_FALSE(numero_de_linha::pareceNumeracaoDeLeitura(u"     1\ta\n     2\tb"_s));
    EXPECT_TRUE(numero_de_linha::pareceNumeracaoDeLeitura(u"     1\ta\n     2\tb\n     3\tc\n\n"_s));
}

TEST(TrechoDeEdicao, LineBreaksMatchAnyStyleAndReadOutNumbersComeOff) {
    // An LF snippet in a CRLF file matches, and its replacement takes CRLF.
    const QString crlf = u"um\r\ndois\r\ntres\r\n"_s;
    auto r = trecho_de_edicao::localizarTrechoDeEdicao(crlf, u"dois\ntres"_s, u"2\n3"_s);
    ASSERT_EQ(r.quantidade(), 1);
    EXPECT_EQ(trecho_de_edicao::aplicar(crlf, r, false), u"um\r\n2\r\n3\r\n"_s);
    EXPECT_FALSE(r.tirouNumeracao);

    // A snippet copied from the reader's output, numbers and all.
    const QString texto = u"a\nb\nc\n"_s;
    r = trecho_de_edicao::localizarTrechoDeEdicao(texto, u"     2\tb\n     3\tc"_s,
                                                  u"     2\tB\n     3\tC"_s);
    ASSERT_EQ(r.quantidade(), 1);
    EXPECT_TRUE(r.tirouNumeracao);
    EXPECT_EQ(trecho_de_edicao::aplicar(texto, r, false), u"a\nB\nC\n"_s);

    // Skipping numbers are not taken off, so nothing matches.
    r = trecho_de_edicao::localizarTrechoDeEdicao(texto, u"     2\tb\n     4\tc"_s, u"x"_s);
    EXPECT_EQ(r.quantidade(), 0);

    // Indentation differs: the hint says so; other content: the general hint.
    r = trecho_de_edicao::localizarTrechoDeEdicao(u"  if (x) {\n    y();\n"_s, u"if (x) {\ny();"_s, u"z"_s);
    EXPECT_EQ(r.quantidade(), 0);
    EXPECT_TRUE(r.dica.startsWith(u"O trecho difere em espaços ou indentação."_s));
    r = trecho_de_edicao::localizarTrechoDeEdicao(texto, u"zzz"_s, u"y"_s);
    EXPECT_TRUE(r.dica.startsWith(u"As quebras de linha já foram comparadas"_s));

    // Every occurrence, or only the first.
    r = trecho_de_edicao::localizarTrechoDeEdicao(u"x x x"_s, u"x"_s, u"yy"_s);
    EXPECT_EQ(r.quantidade(), 3);
    EXPECT_EQ(trecho_de_edicao::aplicar(u"x x x"_s, r, true), u"yy yy yy"_s);
    EXPECT_EQ(trecho_de_edicao::aplicar(u"x x x"_s, r, false), u"yy x x"_s);

    // A snippet that is only a byte-order mark is empty.
    EXPECT_THROW(trecho_de_edicao::localizarTrechoDeEdicao(texto, QString(QChar(0xFEFF)), u"x"_s),
                 json::ErroDeFormato);
}

namespace {

QString falhaDoPlano(const char* alteracoes, const QHash<QString, std::optional<QString>>& atuais = {}) {
    try {
        PatchEstruturado::planejar(lerJson(alteracoes), atuais, {});
    } catch (const json::ErroDeFormato& e) {
        return QString::fromUtf8(e.what()).remove(u"FormatException: "_s);
    }
    return u"(sem erro)"_s;
}

} // namespace

TEST(PatchEstruturado, PlansInMemoryAndNamesTheFirstWrongChange) {
    const QHash<QString, std::optional<QString>> atuais{{u"a.txt"_s, u"um\ndois\n"_s},
                                                        {u"novo.txt"_s, std::nullopt}};
    struct Caso {
        const char* alteracoes;
        const char* erro;
    };
    const Caso casos[] = {
        {R"([])", "O patch precisa ter ao menos uma alteração."},
        {R"({"caminho":"a.txt"})", "O patch precisa ter ao menos uma alteração."},
        {R"([1])", "Cada alteração do patch precisa ser um objeto."},
        {R"([{"caminho":"  "}])", "Toda alteração precisa informar o caminho."},
        {R"([{"caminho":"a.txt","modo":"criar","conteudo":"x"}])", "Não criei a.txt: o arquivo já existe."},
        {R"([{"caminho":"novo.txt","modo":"criar"}])", "Não criei novo.txt: faltou o conteúdo."},
        {R"([{"caminho":"novo.txt","trecho_antigo":"x"}])", "Não editei novo.txt: o arquivo não existe."},
        {R"([{"caminho":"a.txt","trecho_antigo":""}])",
         "Não editei a.txt: trecho_antigo não pode ser vazio."},
        {R"([{"caminho":"a.txt","trecho_antigo":"\n"}])",
         "Não editei a.txt: o trecho antigo aparece mais de uma vez. Inclua mais linhas de contexto."},
        {R"([{"caminho":"novo.txt","modo":"remover"}])", "Não removi novo.txt: o arquivo não existe."},
        {R"([{"caminho":"a.txt","modo":"mover"}])", "Modo inválido em a.txt: use criar, editar ou remover."},
        // Created then removed: nothing changes, which the tool reports.
        {R"([{"caminho":"novo.txt","modo":"criar","conteudo":"x"},{"caminho":"novo.txt","modo":"remover"}])",
         "(sem erro)"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(falhaDoPlano(c.alteracoes, atuais), QString::fromUtf8(c.erro)) << c.alteracoes;
    EXPECT_TRUE(falhaDoPlano(R"([{"caminho":"a.txt","trecho_antigo":"tres"}])", atuais)
                    .startsWith(u"Não editei a.txt: o trecho antigo não foi encontrado. As quebras"_s));

    // Create then edit the same path: one file, created with the edited content; " CRIAR "
    // is a creation and a change without "modo" an edit. An edit back to the same text is left out.
    const auto plano =
        PatchEstruturado::planejar(lerJson(R"([{"caminho":"novo.txt","modo":" CRIAR ","conteudo":"x\ny\n"},
                    {"caminho":"novo.txt","trecho_antigo":"y","trecho_novo":"z"},
                    {"caminho":"a.txt","trecho_antigo":"um","trecho_novo":"um"}])"),
                                   atuais, {{u"novo.txt"_s, u"\r\n"_s}});
    ASSERT_EQ(plano.size(), 1);
    EXPECT_EQ(plano[0].caminho, u"novo.txt"_s);
    EXPECT_FALSE(plano[0].antes);
    EXPECT_EQ(plano[0].depois, u"x\r\nz\r\n"_s);
    EXPECT_EQ(PatchEstruturado::caminhos(lerJson(R"([{"caminho":" b "},{"caminho":"a"},{"caminho":"b"}])")),
              (QStringList{u"b"_s, u"a"_s}));
}
