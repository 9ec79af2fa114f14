/*
 * Checks two parts of the transport layer: joining streamed tool-call fragments into finished
 * calls, and choosing which tool results with images travel with a request. The first group feeds
 * fragments through pedaco, may read the live state through progresso, and takes the finished
 * calls with fechar, which leaves the assembler empty. The second group builds small histories
 * with usuario and ferramenta and expects pairs of message position and result position.
 */
#include "llm/transport_chamadas.h"

#include "apoio/impressao.h"

#include <gtest/gtest.h>

namespace {

TEST(MontadorDeChamadas, JoinsFragmentsInIndexOrder) {
    MontadorDeChamadas m;
    m.pedaco(1, QString("b1"), QString("ler_arquivo"), QString(R"({"cami)"));
    m.pedaco(0, QString("a0"), QString("listar_pasta"), std::nullopt);
    // An absent or empty id or name leaves the value already held, while argument text is
    // appended: {"cami plus nho":"x"} closes as {"caminho":"x"}.
    m.pedaco(1, std::nullopt, QString(""), QString(R"(nho":"x"})"));
    m.pedaco(0, QString(""), std::nullopt, QString("{}"));
    // No id arrives for index 2, so one is built from the name and the index: ler_arquivo_2.
    m.pedaco(2, std::nullopt, QString("ler_arquivo"), std::nullopt);
    // A call that never receives a name is dropped, so four indexes yield three calls.
    m.pedaco(3, QString("sem-nome"), std::nullopt, QString("{}"));
    const auto chamadas = m.fechar();
    ASSERT_EQ(chamadas.size(), 3);
    EXPECT_EQ(chamadas[0].id, "a0");
    EXPECT_EQ(chamadas[0].nome, "listar_pasta");
    EXPECT_EQ(chamadas[1].id, "b1");
    EXPECT_EQ(json::texto(chamadas[1].argumentos), R"({"caminho":"x"})");
    EXPECT_EQ(chamadas[2].id, "ler_arquivo_2");
    EXPECT_TRUE(m.fechar().isEmpty());
}

TEST(MontadorDeChamadas, ArgumentsThatAreNotAnObject) {
    struct Caso {
        const char* args;
        const char* mapa;
        bool ilegivel;
        // Trimmed original text, filled when the arguments are not a JSON object and empty
        // otherwise. Blank arguments count as an empty object, not as unreadable.
        const char* bruto;
    };
    const Caso casos[] = {
        {"{}", "{}", false, ""},
        {"[1,2]", "{}", true, "[1,2]"},
        {"   ", "{}", false, ""},
        {" {\"a\": 1 ", "{}", true, "{\"a\": 1"},
        {"\"texto\"", "{}", true, "\"texto\""},
        {" {\"a\":1} ", R"({"a":1})", false, ""},
    };
    for (const auto& c : casos) {
        MontadorDeChamadas m;
        m.pedaco(0, QString("id"), QString("f"), QString::fromUtf8(c.args));
        const auto r = m.fechar();
        ASSERT_EQ(r.size(), 1);
        EXPECT_EQ(json::texto(r[0].argumentos), QString::fromUtf8(c.mapa)) << c.args;
        EXPECT_EQ(r[0].argumentosIlegiveis, c.ilegivel) << c.args;
        EXPECT_EQ(r[0].textoBruto, QString::fromUtf8(c.bruto)) << c.args;
    }
}

TEST(MontadorDeChamadas, WriteProgressCountsEscapedLineBreaksOfTheContent) {
    MontadorDeChamadas m;
    m.pedaco(0, QString("c"), QString("escrever_arquivo"),
             QString(R"({"caminho": "src/app/main.txt", "con)"));
    auto p = m.progresso(0);
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, (ProgressoDeEscrita{"main.txt", "escrever_arquivo", 0}));
    // The text now ends in a lone backslash, so one break is complete; the n that comes next
    // finishes the second.
    m.pedaco(0, std::nullopt, std::nullopt, QString(R"(teudo": "a\nb\)"));
    EXPECT_EQ(m.progresso(0)->linhas, 1);
    m.pedaco(0, std::nullopt, std::nullopt, QString(R"(nc)")); // a break cut between fragments
    EXPECT_EQ(m.progresso(0)->linhas, 2);

    MontadorDeChamadas w;
    w.pedaco(0, QString("c"), QString("editar_arquivo"),
             QString(R"({"caminho":"C:\\dir\\nome.py","conteudo":"x"})"));
    EXPECT_EQ(w.progresso(0)->arquivo, "nome.py");
    // The path's own escaped backslashes come before "conteudo" and do not count.
    EXPECT_EQ(w.progresso(0)->linhas, 0);

    MontadorDeChamadas outro;
    outro.pedaco(0, QString("c"), QString("ler_arquivo"), QString(R"({"conteudo":"a\nb"})"));
    // A reading tool has no write progress even with a "conteudo" argument, and neither has an
    // index that was never fed.
    EXPECT_FALSE(outro.progresso(0));
    EXPECT_FALSE(outro.progresso(7));

    MontadorDeChamadas semCaminho;
    semCaminho.pedaco(0, QString("c"), QString("escrever_arquivo"), QString(R"({"cami)"));
    EXPECT_EQ(semCaminho.progresso(0)->arquivo, "");
    semCaminho.pedaco(0, std::nullopt, std::nullopt, QString(R"(nho":"a/b.md"})"));
    EXPECT_EQ(semCaminho.progresso(0)->arquivo, "b.md");
}

// Growing text must give the same counts whether asked after every fragment or once.
TEST(MontadorDeChamadas, IncrementalProgressMatchesAFreshCount) {
    // The count goes by the character pair backslash and n. Each repeat holds three such pairs, so
    // 50 repeats give 150.
    const QString texto = QStringLiteral(R"({"caminho":"a/b/c.txt","conteudo":")") +
                          QStringLiteral(R"(linha\n\\n\n)").repeated(50) + u"\"}";
    for (int passo : {1, 2, 3, 7, 64}) {
        MontadorDeChamadas aos_poucos;
        for (int i = 0; i < texto.size(); i += passo) {
            aos_poucos.pedaco(0, QString("c"), QString("escrever_arquivo"), texto.mid(i, passo));
            // The result is dropped on purpose: asking after each fragment makes any count kept
            // between calls advance in small steps.
            aos_poucos.progresso(0);
        }
        MontadorDeChamadas deUmaVez;
        deUmaVez.pedaco(0, QString("c"), QString("escrever_arquivo"), texto);
        EXPECT_EQ(*aos_poucos.progresso(0), *deUmaVez.progresso(0)) << passo;
        EXPECT_EQ(deUmaVez.progresso(0)->linhas, 150);
    }
}

OutMessage usuario(const QString& texto) {
    OutMessage m;
    m.role = "user";
    m.content = texto;
    return m;
}

OutMessage ferramenta(int resultados, bool comImagem = true) {
    OutMessage m;
    m.role = "tool";
    for (int i = 0; i < resultados; ++i) {
        RespostaFerramenta r;
        r.id = QString::number(i);
        if (comImagem) r.imagens = {{"QQ==", "image/png"}};
        m.respostas << r;
    }
    return m;
}

TEST(ResultadosComImagemQueViajam, FourMostRecentAfterTheLastRealUserMessage) {
    const QList<OutMessage> h{ferramenta(1), usuario("oi"), ferramenta(2), ferramenta(1, false),
                              ferramenta(3)};
    const auto s = transport::resultadosComImagemQueViajam(h);
    // Walking back from the end, message 4 fills three places, message 3 has no images and takes
    // none, and message 2 gives its last result. Message 0 lies before the user's text.
    EXPECT_EQ(s, (QSet<QPair<int, int>>{{4, 2}, {4, 1}, {4, 0}, {2, 1}}));

    // An internal note does not count as the person's last message.
    const QList<OutMessage> h2{usuario("oi"), ferramenta(1),
                               usuario("<lumora_contexto_interno tipo=\"x\">nota</lumora_contexto_interno>"),
                               ferramenta(1)};
    EXPECT_EQ(transport::resultadosComImagemQueViajam(h2), (QSet<QPair<int, int>>{{1, 0}, {3, 0}}));
    // No user message at all: the whole history is looked at.
    EXPECT_EQ(transport::resultadosComImagemQueViajam({ferramenta(1)}), (QSet<QPair<int, int>>{{0, 0}}));
    EXPECT_TRUE(transport::resultadosComImagemQueViajam({ferramenta(1), usuario("x")}).isEmpty());
}

} // namespace
