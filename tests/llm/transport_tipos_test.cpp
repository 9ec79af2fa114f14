/*
 * Checks small value types and their builders on literal data, without opening a connection. Tool
 * results are copied in two variants, server file entries are parsed from JSON, events come from
 * named constructors, and chat options are turned into an HTTP request. The tests share no state,
 * so they can run in any order.
 */
#include "llm/transport.h"

#include "apoio/impressao.h"

#include <gtest/gtest.h>

namespace {

TEST(RespostaFerramenta, CopiesWithNoteOrWithoutImages) {
    RespostaFerramenta r;
    r.id = "c1";
    r.nome = "ver_tela";
    r.ok = true;
    r.saida = "feito";
    r.rotulo = "Tela";
    r.imagens = {{"QUJD", "image/png"}};
    const auto comNota = r.comNota("nota");
    EXPECT_EQ(comNota.saida, "feito\nnota");
    EXPECT_EQ(comNota.imagens, r.imagens);
    EXPECT_EQ(comNota.rotulo, "Tela");
    // Called on r after comNota, so the expected text doubles as a check that r was left alone:
    // "feito" gains the image notice but no "nota" line.
    const auto sem = r.semImagens();
    EXPECT_EQ(sem.saida, "feito\n[a imagem não foi enviada: este modelo não enxerga imagens]");
    EXPECT_TRUE(sem.imagens.isEmpty());
    EXPECT_EQ(sem.id, "c1");
    EXPECT_TRUE(sem.ok);
}

TEST(ArquivoDoServidor, OnlyNamedHttpsEntries) {
    // Parsing normalises as it goes: " a.zip " loses its outer spaces and the number 3 becomes the
    // string "3".
    const auto ok =
        ArquivoDoServidor::deJson(lerJson(R"({"nome":" a.zip ","url":"https://x/a.zip","detalhe":3})"));
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, (ArquivoDoServidor{"a.zip", "https://x/a.zip", "3"}));
    // In turn: a scheme other than https, an empty name, a missing name, an array and a bare
    // string. Each must yield an empty result, and the streamed text tells which one failed.
    for (const char* ruim : {R"({"nome":"a","url":"http://x/a"})", R"({"nome":"","url":"https://x/a"})",
                             R"({"url":"https://x/a"})", R"(["a","https://x"])", R"("https://x")"})
        EXPECT_FALSE(ArquivoDoServidor::deJson(lerJson(ruim))) << ruim;
}

TEST(LlmEvent, NamedConstructorsSetOnlyTheirFields) {
    const auto d = LlmEvent::done(lerJson(R"({"total_tokens":3})"), true);
    EXPECT_EQ(d.type(), "done");
    EXPECT_TRUE(d.cortada);
    EXPECT_TRUE(d.text.isEmpty() && d.pedidos.isEmpty() && !d.erro && !d.generation);
    const auto e = LlmEvent::escrevendo("main.txt", "escrever_arquivo", 25);
    EXPECT_EQ(e.type(), "escrevendo");
    EXPECT_EQ(e.text, "main.txt");
    EXPECT_EQ(e.ferramenta, "escrever_arquivo");
    EXPECT_EQ(e.progresso, 25);
    EXPECT_FALSE(e.usage);
    EXPECT_EQ(LlmEvent::error("x").erro, "x");
    EXPECT_EQ(LlmEvent::retirarTexto(4).type(), "retirar_texto");
    EXPECT_EQ(LlmEvent::geracao(Json::object()).type(), "generation");
}

TEST(ChatOptions, DefaultsOfAnInternalRequest) {
    const ChatOptions o;
    EXPECT_TRUE(o.thinkingAuto());
    EXPECT_TRUE(o.interno);
    EXPECT_EQ(o.modoWeb, "auto");
    EXPECT_FALSE(o.cancelamento);
    auto c = CancelamentoDaResposta::criar();
    ChatOptions comCancel;
    comCancel.cancelamento = c;
    const auto p = transport::pedidoHttpDeChat(QUrl("https://x/v1/chat/completions"), comCancel);
    EXPECT_EQ(p.metodo, "POST");
    // The body is still empty here although the method is POST, so whoever sends this request has
    // to fill it in.
    EXPECT_TRUE(p.corpo.isEmpty());
    EXPECT_EQ(p.cancelamento, c);
}

} // namespace
