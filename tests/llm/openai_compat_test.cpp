/*
 * Drives the chat transport against a simulated local server and checks the events it yields, the
 * requests it sends and the errors it ends with. Fixture tests script a reply, run a chat through
 * conversar(), which gathers events and error in a Coleta, and then read the recorded request. The
 * reader tests skip the network and feed lines or cut bytes straight to LeitorDoFluxo. The house
 * domain is process-wide: perfilDaCasa() points it at the local server and TearDown clears it, so
 * within a test the plain profile has to be used before the house one, or after a reset.
 */
#include "apoio/store_de_teste.h"
#include "core/app_state/servicos.h"
#include "llm/openai_compat.h"
#include "llm/transport_fluxo.h"

#include "apoio/cofre_na_memoria.h"
#include "apoio/impressao.h"
#include "apoio/portas_do_processo.h"
#include "apoio/servidor_simulado.h"
#include "apoio/tarefa.h"
#include "core/base/relogio.h"
#include "core/registros/presets.h"
#include "data/store.h"

#include <QTcpServer>

#include <gtest/gtest.h>

using apoio::Roteiro;
using apoio::ServidorSimulado;

namespace {

// The outcome of one stream. Events received before a failure are kept beside the error, so a test
// can check both; an empty erro means the stream ended normally.
struct Coleta {
    QList<LlmEvent> eventos;
    std::optional<LlmException> erro;

    QStringList tipos() const {
        QStringList r;
        for (const auto& e : eventos)
            r << e.type();
        return r;
    }
    QString texto() const {
        QString r;
        for (const auto& e : eventos)
            if (e.type() == u"delta") r += e.text;
        return r;
    }
};

// Takes the generator by value, so the coroutine owns it until the stream ends. An LlmException
// becomes data in the result, while another type of exception still escapes and fails the test.
QCoro::Task<Coleta> coletar(QCoro::AsyncGenerator<LlmEvent> g) {
    Coleta c;
    try {
        QCORO_FOREACH(LlmEvent & e, g) {
            c.eventos << e;
        }
    } catch (const LlmException& e) {
        c.erro = e;
    }
    co_return c;
}

QByteArray chunk(const char* json) {
    return QByteArray(json);
}

class OpenAiCompatTest : public ::testing::Test {
protected:
    // The domain outlives the fixture, so leaving it set would make later tests treat the local
    // server as the house.
    void TearDown() override { presets::definirDominioDaCasaParaTeste({}); }

    ProviderProfile perfil(const QString& base = {}) {
        ProviderProfile p;
        p.id = "p";
        p.baseUrl = base.isEmpty() ? _srv.url() + "/v1/" : base;
        return p;
    }
    // The stand-in answers as the house server: its host becomes the house domain.
    ProviderProfile perfilDaCasa() {
        presets::definirDominioDaCasaParaTeste("127.0.0.1");
        ProviderProfile p = perfil();
        p.presetId = QStringLiteral("lumora");
        return p;
    }
    // Sends one user message to model "m1" and runs the event loop until the stream has ended, so
    // the request is already recorded when this returns.
    Coleta conversar(const ProviderProfile& p, ChatOptions o = {}, QString chave = "k",
                     QList<FerramentaSpec> ferramentas = {}) {
        return apoio::aguardar(coletar(_t.chat(chave, {usuario("oi")}, "m1", o, p, ferramentas)));
    }
    static OutMessage usuario(const QString& texto) {
        OutMessage m;
        m.role = "user";
        m.content = texto;
        return m;
    }
    const apoio::PedidoGravado& ultimo() const { return _srv.pedidos().last(); }

    // Declared before the transport, so it is destroyed after it and outlives the connections the
    // transport may still hold.
    ServidorSimulado _srv;
    // The third argument is the store from which the house's device id is read; the header test
    // also builds a transport without one.
    OpenAiCompat _t{"9.9.9", QString::fromUtf16(OpenAiCompat::kClienteId), &apoio::storeDoProcesso()};
};

TEST_F(OpenAiCompatTest, StreamedToolCallIsJoinedAndGivenOnceBeforeDone) {
    QList<QByteArray> dados{chunk(R"({"choices":[{"index":0,"delta":{"content":"Vou ler."}}]})"),
                            chunk(R"({"choices":[{"index":0,"delta":{"tool_calls":[{"index":0,"id":"call_1",)"
                                  R"("function":{"name":"ler_arquivo"}}]}}]})")};
    const QString args = QStringLiteral(R"({"caminho":"docs/leia-me.md","linhas":[1,2,3]})");
    // Rounds up so that ten pieces cover the whole text. The 46 characters give (46 + 9) / 10 = 5
    // per piece, the tenth holding the last one; rounding down to 4 would lose six characters.
    const int pedaco = int(args.size() + 9) / 10;
    for (int i = 0; i < 10; ++i) {
        // The later fragments carry the index alone. The id and name came once, in the first
        // fragment, so the reader has to join by index.
        Json c = lerJson(R"({"choices":[{"index":0,"delta":{"tool_calls":[{"index":0,"function":{}}]}}]})");
        c["choices"][0]["delta"]["tool_calls"][0]["function"]["arguments"] =
            json::utf8(args.mid(i * pedaco, pedaco));
        dados << json::bytes(c);
    }
    // The usage comes twice, once with the finish reason and again in a chunk without choices. The
    // finish reason must therefore not end the reading, or the second count would be lost.
    dados
        << chunk(
               R"({"choices":[{"index":0,"delta":{},"finish_reason":"tool_calls"}],"usage":{"total_tokens":1}})")
        << chunk(R"({"choices":[],"usage":{"total_tokens":9}})") << "[DONE]";
    _srv.roteirizar("POST", "/v1/chat/completions", Roteiro::eventos(dados));
    const Coleta c = conversar(perfil());
    ASSERT_FALSE(c.erro) << c.erro->mensagem.toStdString();
    // Twelve chunks touch or follow the call, yet it is given a single time, complete, just before
    // the end.
    EXPECT_EQ(c.tipos(), (QStringList{"delta", "ferramentas", "done"}));
    ASSERT_EQ(c.eventos[1].pedidos.size(), 1);
    const PedidoFerramenta& p = c.eventos[1].pedidos[0];
    EXPECT_EQ(p.id, "call_1");
    EXPECT_EQ(p.nome, "ler_arquivo");
    EXPECT_EQ(json::texto(p.argumentos), args);
    // Finishing with "tool_calls" is a normal end; the first case of the next test shows that
    // "length" is what marks an answer as cut.
    EXPECT_FALSE(c.eventos[2].cortada);
    EXPECT_EQ(json::texto(*c.eventos[2].usage), R"({"total_tokens":9})"); // the latest usage
}

TEST_F(OpenAiCompatTest, StreamEdgeCases) {
    struct Caso {
        const char* nome;
        QList<QByteArray> dados;
        QStringList tipos;
        QString texto;
        bool cortada;
    };
    // A choice without an index counts as choice 0, which is why "b" is read while the content and
    // the "length" of choice 1 are ignored. Lines that are not a JSON object are skipped without
    // an error, and nothing after the end mark is read.
    const Caso casos[] = {
        {"length on choice 0 cuts",
         {R"({"choices":[{"index":0,"delta":{"content":"a"},"finish_reason":"length"}]})", "[DONE]"},
         {"delta", "done"},
         "a",
         true},
        {"finish and content of choice 1 ignored",
         {R"({"choices":[{"index":1,"delta":{"content":"x"},"finish_reason":"length"},{"delta":{"content":"b"}}]})"},
         {"delta", "done"},
         "b",
         false},
        {"no [DONE] still closes with the calls",
         {R"({"choices":[{"delta":{"tool_calls":[{"index":0,"id":"c","function":{"name":"f","arguments":"{}"}}]}}]})"},
         {"ferramentas", "done"},
         "",
         false},
        {"reasoning_content wins over reasoning",
         {R"({"choices":[{"delta":{"reasoning_content":"r1","reasoning":"r2"}}]})", "[DONE]"},
         {"reasoning", "done"},
         "",
         false},
        {"content as parts, junk lines skipped",
         {"nao json", "[1,2]",
          R"({"choices":[{"delta":{"content":[{"type":"text","text":"p"},{"type":"img"}]}}]})", "[DONE]",
          R"({"choices":[{"delta":{"content":"depois do fim"}}]})"},
         {"delta", "done"},
         "p",
         false},
    };
    for (const auto& caso : casos) {
        _srv.roteirizar("POST", "/v1/chat/completions", Roteiro::eventos(caso.dados));
        const Coleta c = conversar(perfil());
        ASSERT_FALSE(c.erro) << caso.nome;
        EXPECT_EQ(c.tipos(), caso.tipos) << caso.nome;
        EXPECT_EQ(c.texto(), caso.texto) << caso.nome;
        EXPECT_EQ(c.eventos.last().cortada, caso.cortada) << caso.nome;
    }
    // The last script stays in force, so a second request gets the same stream again and must also
    // close properly, with no state left from the first.
    const Coleta c = conversar(perfil());
    EXPECT_EQ(c.eventos.last().type(), "done");
}

// The event-stream format as servers really write it, fed line by line to the reader the
// way the transport does (it stops reading at "[DONE]").
TEST(OpenAiCompatLeitor, ServersShapesOfTheEventStream) {
    // The arguments are compared as serialized JSON, so a call whose arguments arrive as an object
    // or as a string has to give the same text.
    struct Chamada {
        QString id, nome, argumentos;
    };
    struct Caso {
        const char* nome;
        QStringList linhas;
        QStringList tipos;
        QString texto;
        QList<Chamada> chamadas;
        QString usage;
    };
    // For calls without an index, an id starts a new call and a fragment without one continues the
    // latest: c1 gets {"a" and then :1}, giving {"a":1}, and c2 opens a second call. Two data
    // lines form one event when the JSON is complete only together, yet two complete ones without
    // a blank line between them are two events.
    const Caso casos[] = {
        {"comments and event names are skipped",
         {": ping", "event: message", R"(data: {"choices":[{"index":0,"delta":{"content":"oi"}}]})", "",
          "data: [DONE]", ""},
         {"delta", "done"},
         "oi",
         {},
         {}},
        {"a carriage return left at the line's end",
         {"data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\"a\"}}]}\r", "\r", "data: [DONE]\r"},
         {"delta", "done"},
         "a",
         {},
         {}},
        {"one event in two data lines",
         {R"(data: {"choices":[{"index":0,)", R"(data: "delta":{"content":"junto"}}]})", "", "data: [DONE]",
          ""},
         {"delta", "done"},
         "junto",
         {},
         {}},
        {"events without the blank line between them",
         {R"(data: {"choices":[{"index":0,"delta":{"content":"a"}}]})",
          R"(data: {"choices":[{"index":0,"delta":{"content":"b"}}]})", "data: [DONE]"},
         {"delta", "delta", "done"},
         "ab",
         {},
         {}},
        {"arguments sent as an object",
         {R"(data: {"choices":[{"index":0,"delta":{"tool_calls":[{"index":0,"id":"c1","function":)"
          R"({"name":"ler_arquivo","arguments":{"caminho":"a.txt"}}}]}}]})",
          ""},
         {"ferramentas", "done"},
         "",
         {{"c1", "ler_arquivo", R"({"caminho":"a.txt"})"}},
         {}},
        {"two calls without index in one list",
         {R"(data: {"choices":[{"index":0,"delta":{"tool_calls":[)"
          R"({"id":"c1","function":{"name":"f","arguments":"{\"a\":1}"}},)"
          R"({"id":"c2","function":{"name":"g","arguments":"{\"b\":2}"}}]}}]})",
          ""},
         {"ferramentas", "done"},
         "",
         {{"c1", "f", R"({"a":1})"}, {"c2", "g", R"({"b":2})"}},
         {}},
        {"calls without index, each in chunks of its own",
         {R"(data: {"choices":[{"index":0,"delta":{"tool_calls":[{"id":"c1","function":{"name":"f"}}]}}]})",
          "",
          R"(data: {"choices":[{"index":0,"delta":{"tool_calls":[{"function":{"arguments":"{\"a\""}}]}}]})",
          "", R"(data: {"choices":[{"index":0,"delta":{"tool_calls":[{"function":{"arguments":":1}"}}]}}]})",
          "",
          R"(data: {"choices":[{"index":0,"delta":{"tool_calls":[{"id":"c2","function":{"name":"g","arguments":"{}"}}]}}]})",
          ""},
         {"ferramentas", "done"},
         "",
         {{"c1", "f", R"({"a":1})"}, {"c2", "g", "{}"}},
         {}},
        {"a final chunk with usage and no choices",
         {R"(data: {"choices":[{"index":0,"delta":{"content":"x"},"finish_reason":"stop"}]})", "",
          R"(data: {"choices":[],"usage":{"prompt_tokens":3,"completion_tokens":1}})", "", "data: [DONE]",
          ""},
         {"delta", "done"},
         "x",
         {},
         R"({"prompt_tokens":3,"completion_tokens":1})"},
        {"the last event without its blank line",
         {R"(data: {"choices":[{"index":0,"delta":{"content":"fim"}}]})"},
         {"delta", "done"},
         "fim",
         {},
         {}},
    };
    for (const Caso& c : casos) {
        // A new reader for each case, since it keeps the open event, the calls and the usage from
        // line to line.
        OpenAiCompat::LeitorDoFluxo leitor(false);
        QList<LlmEvent> eventos;
        for (const QString& l : c.linhas) {
            // A line may complete no event at all; the events often come out at the blank line
            // after the data.
            eventos << leitor.linha(l);
            // Stops as the transport does, so the lines after the end mark never reach the reader.
            if (leitor.terminou()) break;
        }
        // Closing gives what no further line can complete: a last event without its blank line,
        // the gathered tool calls and the final "done". Without it, the cases that lack an end
        // mark would come out short.
        eventos << leitor.fechar();
        QStringList tipos;
        QString texto;
        QList<PedidoFerramenta> pedidos;
        for (const LlmEvent& e : eventos) {
            tipos << e.type();
            if (e.type() == u"delta") texto += e.text;
            if (e.type() == u"ferramentas") pedidos << e.pedidos;
        }
        EXPECT_EQ(tipos, c.tipos) << c.nome;
        EXPECT_EQ(texto, c.texto) << c.nome;
        // Has to be an ASSERT, because the loop below uses the same index in both lists.
        ASSERT_EQ(pedidos.size(), c.chamadas.size()) << c.nome;
        for (qsizetype i = 0; i < pedidos.size(); ++i) {
            EXPECT_EQ(pedidos[i].id, c.chamadas[i].id) << c.nome;
            EXPECT_EQ(pedidos[i].nome, c.chamadas[i].nome) << c.nome;
            EXPECT_EQ(json::texto(pedidos[i].argumentos), c.chamadas[i].argumentos) << c.nome;
        }
        // The usage travels on the closing event; a stream that sent none is compared as an empty
        // string.
        const LlmEvent& fim = eventos.last();
        EXPECT_EQ(fim.usage ? json::texto(*fim.usage) : QString(), c.usage) << c.nome;
    }
}

// What a stream read in the given pieces gives: each piece's lines go to the reader together,
// as the transport hands them on.
struct LidoEmPedacos {
    QStringList tipos;
    QString texto;
    QString raciocinio;
    std::optional<QString> erro;
};

LidoEmPedacos lerEmPedacos(const QList<QByteArray>& pedacos) {
    OpenAiCompat::LeitorDoFluxo leitor(false);
    // Keeps what a piece leaves unfinished until the next one, so a line or a character cut in two
    // comes out whole.
    transport::DivisorDeLinhas divisor;
    LidoEmPedacos r;
    // False once the stream ended, by its end mark or by an error.
    auto tomar = [&](const QStringList& linhas) {
        // A failure is handed back through this variable instead of being thrown, so the events
        // read before it in the same piece are still returned and counted.
        std::exception_ptr falha;
        for (const LlmEvent& e : transport::eventosDaLeitura(leitor, linhas, falha)) {
            r.tipos << e.type();
            if (e.tipo == TipoDeEvento::delta) r.texto += e.text;
            if (e.tipo == TipoDeEvento::raciocinio) r.raciocinio += e.raciocinio;
        }
        if (falha) {
            // Thrown again just to read its message; an exception of another type leaves the
            // helper and fails the test.
            try {
                std::rethrow_exception(falha);
            } catch (const LlmException& e) {
                r.erro = e.mensagem;
            }
            return false;
        }
        return !leitor.terminou();
    };
    bool segue = true;
    for (const QByteArray& p : pedacos)
        if (segue) segue = tomar(divisor.alimentar(p));
    // Gives the last line even when the bytes end without a line break. It is skipped once the
    // stream has ended.
    if (segue) segue = tomar(divisor.terminar());
    // After an error there is no closing, so no "done" follows. Of the events that fechar() gives,
    // the types are recorded but not their text.
    if (!r.erro)
        for (const LlmEvent& e : leitor.fechar())
            r.tipos << e.type();
    return r;
}

// Neighbouring kinds of text as one, for comparing reads cut at different places.
QStringList semRepetidos(const QStringList& tipos) {
    QStringList r;
    // Joins neighbours of the same text kind: delta, delta, done becomes delta, done. Other kinds
    // stay repeated, so a second "done" would still show up as a difference.
    for (const QString& t : tipos)
        if (r.isEmpty() || r.last() != t || (t != u"delta" && t != u"reasoning")) r << t;
    return r;
}

// However the bytes of a stream are cut into reads (at every byte, one byte per read, or all
// in one), the answer is the same; several events in one read are one event of each run of
// text.
TEST(OpenAiCompatLeitor, AnyCutOfTheBytesGivesTheSameAnswer) {
    struct Caso {
        const char* nome;
        QByteArray corpo;
        QStringList tipos; // all in one read
        QString texto;
        QString raciocinio;
        std::optional<QString> erro;
    };
    // The bodies are chosen so that cuts fall in awkward places: inside a UTF-8 character of two
    // to four bytes, between \r and \n, or within a field name. In the error case the expected
    // kinds hold no "done", and the text after the error must not appear.
    const Caso casos[] = {
        {"UTF-8 and CRLF, text after the end mark ignored",
         "data: {\"choices\":[{\"delta\":{\"content\":\"ol\xC3\xA1 \"}}]}\r\n\r\n"
         "data: {\"choices\":[{\"delta\":{\"content\":\"\xE2\x86\x92 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80\"}}]}\r\n\r\n"
         "data: [DONE]\r\n\r\n"
         "data: {\"choices\":[{\"delta\":{\"content\":\"depois\"}}]}\r\n\r\n",
         {"delta", "done"},
         QString::fromUtf8("ol\xC3\xA1 \xE2\x86\x92 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80"),
         {},
         std::nullopt},
        {"comments and other fields between events",
         ": ping\n\nevent: message\nid: 7\ndata: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\n\n"
         ": keep-alive\nretry: 100\ndata: {\"choices\":[{\"delta\":{\"content\":\"b\"}}]}\n\ndata: [DONE]\n\n",
         {"delta", "done"},
         "ab",
         {},
         std::nullopt},
        {"one event in two data lines",
         "data: {\"choices\":[{\"delta\":\ndata: {\"content\":\"x\\ny\"}}]}\n\n"
         "data: {\"choices\":[{\"delta\":{\"content\":\"z\"}}]}\n\ndata: [DONE]\n\n",
         {"delta", "done"},
         "x\ny" "z",
         {},
         std::nullopt},
        {"no blank lines, lone CR line ends",
         "data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\r"
         "data: {\"choices\":[{\"delta\":{\"content\":\"b\"}}]}\rdata: [DONE]\r",
         {"delta", "done"},
         "ab",
         {},
         std::nullopt},
        {"reasoning then text",
         "data: {\"choices\":[{\"delta\":{\"reasoning_content\":\"r1\"}}]}\n\n"
         "data: {\"choices\":[{\"delta\":{\"reasoning_content\":\"r2\"}}]}\n\n"
         "data: {\"choices\":[{\"delta\":{\"content\":\"c1\"}}]}\n\n"
         "data: {\"choices\":[{\"delta\":{\"content\":\"c2\"}}]}\n\n",
         {"reasoning", "delta", "done"},
         "c1c2",
         "r1r2",
         std::nullopt},
        {"an error after text keeps the text before it",
         "data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\n\n"
         "data: {\"choices\":[{\"delta\":{\"content\":\"b\"}}]}\n\n"
         "data: {\"error\":{\"message\":\"Model overloaded, try again later\"}}\n\n"
         "data: {\"choices\":[{\"delta\":{\"content\":\"nunca\"}}]}\n\n",
         {"delta"},
         "ab",
         {},
         QStringLiteral("Model overloaded, try again later")},
    };
    for (const Caso& c : casos) {
        // Read in one piece, so the kinds are compared exactly: a run of deltas has to come out as
        // a single event.
        const LidoEmPedacos inteiro = lerEmPedacos({c.corpo});
        EXPECT_EQ(inteiro.tipos, c.tipos) << c.nome;
        QList<QList<QByteArray>> cortes;
        // Runs from 0 to the size inclusive, so one of the two pieces may be empty. A body of 3
        // bytes gives 4 cuts: 0+3, 1+2, 2+1 and 3+0.
        for (qsizetype k = 0; k <= c.corpo.size(); ++k)
            cortes << QList<QByteArray>{c.corpo.left(k), c.corpo.mid(k)};
        QList<QByteArray> porByte;
        for (char b : c.corpo)
            porByte << QByteArray(1, b);
        // Added last, at index size + 1; the label below relies on this to tell it from the
        // two-piece cuts, whose index is the cut position.
        cortes << porByte;
        for (qsizetype i = 0; i < cortes.size(); ++i) {
            const LidoEmPedacos lido = lerEmPedacos(cortes[i]);
            const std::string onde = std::string(c.nome) + (i < c.corpo.size() + 1 ? ", cut at " + std::to_string(i)
                                                                                    : ", a byte per read");
            // ASSERT stops at the first bad cut; otherwise one mistake would be reported for
            // hundreds of them.
            ASSERT_EQ(lido.texto, c.texto) << onde;
            ASSERT_EQ(lido.raciocinio, c.raciocinio) << onde;
            ASSERT_EQ(lido.erro, c.erro) << onde;
            // A cut between two deltas gives two events instead of one, which is allowed, so runs
            // are joined before comparing.
            ASSERT_EQ(semRepetidos(lido.tipos), c.tipos) << onde;
        }
    }
}

// Over a real connection: the deltas of one write reach the listener as one event, and an
// error in the same write still comes after the text before it.
TEST_F(OpenAiCompatTest, SeveralDeltasInOneReadAreOneEvent) {
    // Sends the whole body as a single piece without delay, with just the type of an event stream;
    // the merging tested here depends on the events arriving together.
    auto umaEscrita = [](const QByteArray& corpo) {
        Roteiro r;
        r.tipo = "text/event-stream";
        r.pedacos = {{0, corpo}};
        return r;
    };
    QByteArray corpo;
    for (const char* t : {"um ", "dois ", "tr\xC3\xAAs"})
        corpo += "data: {\"choices\":[{\"delta\":{\"content\":\"" + QByteArray(t) + "\"}}]}\n\n";
    _srv.roteirizar("POST", "/v1/chat/completions", umaEscrita(corpo + "data: [DONE]\n\n"));
    Coleta c = conversar(perfil());
    ASSERT_FALSE(c.erro) << c.erro->mensagem.toStdString();
    // Three deltas in one write become one event with the joined text.
    EXPECT_EQ(c.tipos(), (QStringList{"delta", "done"}));
    EXPECT_EQ(c.texto(), QString::fromUtf8("um dois tr\xC3\xAAs"));

    _srv.roteirizar("POST", "/v1/chat/completions",
                    umaEscrita(corpo + "data: {\"error\":{\"message\":\"Model overloaded, try again later\"}}\n\n"));
    c = conversar(perfil());
    // No "done" after the failure: the text comes as an event and the error ends the stream.
    EXPECT_EQ(c.tipos(), QStringList{"delta"});
    EXPECT_EQ(c.texto(), QString::fromUtf8("um dois tr\xC3\xAAs"));
    ASSERT_TRUE(c.erro);
    EXPECT_EQ(c.erro->mensagem, "Model overloaded, try again later");
}

TEST_F(OpenAiCompatTest, WriteProgressIsReportedEveryTwentyLines) {
    // Opens the arguments and leaves the "conteudo" string unfinished. Progress has to be worked
    // out from this partial JSON, as the arguments never become complete.
    QList<QByteArray> dados{
        R"({"choices":[{"delta":{"tool_calls":[{"index":0,"id":"w","function":{"name":"escrever_arquivo",)"
        R"("arguments":"{\"caminho\":\"src/a/main.txt\",\"conteudo\":\""}}]}}]})"};
    // Kept across the pieces, so each adds just the difference: 19, 6, 19 and 1 lines.
    int linhas = 0;
    for (int alvo : {19, 25, 44, 45}) {
        QString pedaco;
        for (; linhas < alvo; ++linhas)
            pedaco += u"x\\n";
        Json c = lerJson(R"({"choices":[{"delta":{"tool_calls":[{"index":0,"function":{}}]}}]})");
        // The piece holds a backslash and an n, the escaped line break of the inner JSON;
        // serializing the chunk escapes it once more, as a real server does.
        c["choices"][0]["delta"]["tool_calls"][0]["function"]["arguments"] = json::utf8(pedaco);
        dados << json::bytes(c);
    }
    dados << "[DONE]";
    _srv.roteirizar("POST", "/v1/chat/completions", Roteiro::eventos(dados));
    const Coleta c = conversar(perfil());
    QList<qint64> progresso;
    for (const auto& e : c.eventos)
        if (e.type() == u"escrevendo") {
            progresso << e.progresso;
            // The event shows the file's name without its folders.
            EXPECT_EQ(e.text, "main.txt");
            EXPECT_EQ(e.ferramenta, "escrever_arquivo");
        }
    // Lines are counted from the last report: 19 is too few, 25 reports, 44 is just 19 more and
    // stays silent, and 45 makes 20 more and reports.
    EXPECT_EQ(progresso, (QList<qint64>{25, 45}));
    // The event before "done" still carries the call, marked as having unreadable arguments rather
    // than being dropped.
    EXPECT_TRUE(c.eventos.last(1 + 1).first().pedidos.first().argumentosIlegiveis); // never closed
}

TEST_F(OpenAiCompatTest, HeadersForAnyServerAndForTheHouse) {
    _srv.roteirizar("POST", "/v1/chat/completions", Roteiro::eventos({"[DONE]"}));
    // The same options are used for the plain and the house profile, so the differences checked
    // below come from the server alone.
    ChatOptions o;
    o.modoCodigo = true;
    o.conversationId = "sinapse-1";
    o.turnId = "t1";
    o.origemChat = "telefone";
    o.modoPlano = true;
    o.webSearch = true;
    // With an empty key no authorization header is sent at all, rather than a "Bearer" without a
    // value.
    conversar(perfil(), o, "");
    {
        const auto& p = ultimo();
        EXPECT_EQ(p.cabecalho("user-agent"), "ChatLumoraIA/9.9.9");
        EXPECT_EQ(p.cabecalho("x-lumora-client"), "parlatro-zu");
        EXPECT_EQ(p.cabecalho("x-lumora-mode"), "vibe");
        EXPECT_EQ(p.cabecalho("x-lumora-web"), "on");
        EXPECT_EQ(p.cabecalho("accept"), "text/event-stream");
        EXPECT_EQ(p.cabecalho("content-type"), "application/json");
        // The options set values for several of these headers, so their absence shows that another
        // provider never receives them.
        for (const char* ausente :
             {"authorization", "x-lumora-device", "x-lumora-video", "x-lumora-plataforma", "x-lumora-modo",
              "x-lumora-plan-mode", "x-lumora-conversation", "x-lumora-turn-id", "x-lumora-origem-chat",
              "x-lumora-interno"})
            EXPECT_TRUE(p.cabecalho(ausente).isEmpty()) << ausente;
        const Json corpo = json::ler(p.corpo);
        // The wish for a web search goes in the body to any server, while the plan mode is added
        // for the house alone.
        EXPECT_EQ(corpo["web_search"], true);
        EXPECT_FALSE(corpo.contains("lumora_plan_mode"));
    }
    // The transport took the store's address when the fixture was built, and must still find the
    // id written here after the restart. The two tasks are run to their end so that the id is
    // there before the chat starts.
    apoio::reiniciarStore(std::make_unique<apoio::CofreNaMemoria>());
    apoio::aguardar(servicos::store().init());
    EXPECT_TRUE(apoio::aguardar(servicos::store().setIdAparelho("aparelho-1")));
    conversar(perfilDaCasa(), o, "chave");
    {
        const auto& p = ultimo();
        EXPECT_EQ(p.cabecalho("authorization"), "Bearer chave");
        EXPECT_EQ(p.cabecalho("x-lumora-device"), "aparelho-1");
        EXPECT_EQ(p.cabecalho("x-lumora-video"), "1");
        EXPECT_EQ(p.cabecalho("x-lumora-plataforma"), "linux");
        EXPECT_EQ(p.cabecalho("x-lumora-modo"), "code");
        EXPECT_EQ(p.cabecalho("x-lumora-plan-mode"), "read-only");
        EXPECT_EQ(p.cabecalho("x-lumora-conversation"), "sinapse-1");
        EXPECT_EQ(p.cabecalho("x-lumora-turn-id"), "t1");
        EXPECT_EQ(p.cabecalho("x-lumora-origem-chat"), "telefone");
        EXPECT_EQ(p.cabecalho("x-lumora-interno"), "1");
        EXPECT_EQ(json::ler(p.corpo)["lumora_plan_mode"], true);
    }
    // A transport given no store sends the house headers but never a device id.
    OpenAiCompat semStore{"9.9.9"};
    apoio::aguardar(coletar(semStore.chat("chave", {usuario("oi")}, "m1", o, perfilDaCasa())));
    EXPECT_TRUE(ultimo().cabecalho("x-lumora-device").isEmpty());
    EXPECT_EQ(ultimo().cabecalho("x-lumora-video"), "1");
    // The opposite settings. "x-lumora-interno" was sent above without being set, so it is on by
    // default and has to be turned off explicitly to disappear. Without the code mode,
    // "x-lumora-mode" falls back to "chat".
    ChatOptions zu;
    zu.modoZu = true;
    zu.interno = false;
    zu.modoWeb = "off";
    conversar(perfilDaCasa(), zu);
    EXPECT_EQ(ultimo().cabecalho("x-lumora-modo"), "lumora");
    EXPECT_EQ(ultimo().cabecalho("x-lumora-zu"), "on");
    EXPECT_EQ(ultimo().cabecalho("x-lumora-mode"), "chat");
    EXPECT_EQ(ultimo().cabecalho("x-lumora-web"), "off");
    EXPECT_TRUE(ultimo().cabecalho("x-lumora-interno").isEmpty());
}

TEST_F(OpenAiCompatTest, HouseDomainMatchesTheDomainAndItsSubdomainsOnly) {
    presets::definirDominioDaCasaParaTeste("casa.example");
    // Blanks around the address and upper case do not matter. The match must fall on a dot:
    // "outracasa.example" merely ends in the same letters, and "casa.example.evil.com" merely
    // begins with the domain.
    const std::pair<const char*, bool> casos[] = {
        {"https://casa.example/v1", true},
        {" https://API.Casa.Example/v1 ", true},
        {"https://outracasa.example/v1", false},
        {"https://casa.example.evil.com/v1", false},
        {"", false},
    };
    for (const auto& [base, casa] : casos) {
        ProviderProfile p;
        p.baseUrl = QString::fromLatin1(base);
        EXPECT_EQ(OpenAiCompat::ehServidorDaCasa(p), casa) << base;
    }
}

TEST_F(OpenAiCompatTest, HttpAndStreamErrors) {
    // This error has no message, so its type serves as the text and is also kept in the exception.
    _srv.roteirizar("POST", "/v1/chat/completions",
                    Roteiro::json(401, R"({"error":{"type":"invalid_api_key","code":"x"}})"));
    Coleta c = conversar(perfil());
    ASSERT_TRUE(c.erro);
    EXPECT_EQ(c.erro->mensagem, "Chave rejeitada (HTTP 401): invalid_api_key");
    EXPECT_EQ(c.erro->status, 401);
    EXPECT_EQ(c.erro->tipo, "invalid_api_key");
    EXPECT_TRUE(c.eventos.isEmpty());

    // A body with no error object is shown as it came, here "{}", after the sentence chosen for
    // the status.
    _srv.roteirizar("POST", "/v1/chat/completions", Roteiro::json(402, "{}"));
    EXPECT_EQ(conversar(perfil()).erro->mensagem, "Sem saldo disponível no provedor (HTTP 402): {}");
    EXPECT_EQ(conversar(perfilDaCasa()).erro->mensagem, "Sem saldo disponível no Lumora (HTTP 402): {}");
    // perfilDaCasa() has just made the local server the house; without this reset the plain
    // profile below would count as the house too.
    presets::definirDominioDaCasaParaTeste({});

    // The error arrives inside a stream that began with success, so the text before it is kept and
    // the exception has no HTTP status.
    _srv.roteirizar("POST", "/v1/chat/completions",
                    Roteiro::eventos({R"({"choices":[{"delta":{"content":"a"}}]})",
                                      R"({"error":{"message":"Model overloaded, try again later"}})"}));
    c = conversar(perfil());
    EXPECT_EQ(c.tipos(), QStringList{"delta"});
    ASSERT_TRUE(c.erro);
    EXPECT_EQ(c.erro->mensagem, "Model overloaded, try again later");
    EXPECT_FALSE(c.erro->status);
}

TEST_F(OpenAiCompatTest, WholeAnswerWhenNotStreamed) {
    // The reply is one JSON document instead of an event stream, and must give the same kinds of
    // events in the same order.
    _srv.roteirizar("POST", "/v1/chat/completions",
                    Roteiro::json(200,
                                  R"({"choices":[{"message":{"content":"oi","tool_calls":[)"
                                  R"({"id":"a","function":{"name":"f","arguments":"{\"x\":1}"}},)"
                                  R"({"function":{"name":"g","arguments":"ruim"}}]}}],"usage":{"t":2}})"));
    Coleta c = conversar(perfil());
    EXPECT_EQ(c.tipos(), (QStringList{"delta", "ferramentas", "done"}));
    ASSERT_EQ(c.eventos[1].pedidos.size(), 2);
    // The second call came without an id, so one is made from its name and its position, counted
    // from 0: "g" and 1.
    EXPECT_EQ(c.eventos[1].pedidos[1].id, "g_1");
    // "ruim" is not JSON. The call is still delivered, with a mark, instead of failing the whole
    // answer.
    EXPECT_TRUE(c.eventos[1].pedidos[1].argumentosIlegiveis);
    EXPECT_EQ(json::texto(*c.eventos[2].usage), R"({"t":2})");

    for (const char* ruim : {"<html>", "[]", R"({"choices":5})"}) {
        EXPECT_THROW(OpenAiCompat::wholeJsonParaTeste(ruim), LlmException) << ruim;
        // EXPECT_THROW checks the type but gives no access to the exception, so the call is
        // repeated to check its message.
        try {
            OpenAiCompat::wholeJsonParaTeste(ruim);
        } catch (const LlmException& e) {
            EXPECT_EQ(e.mensagem, "Resposta não reconhecida do provedor.");
        }
    }
    // An empty list of choices is a valid answer without content, unlike a "choices" that is not a
    // list.
    EXPECT_EQ(OpenAiCompat::wholeJsonParaTeste(R"({"choices":[]})").size(), 1); // only "done"
}

TEST_F(OpenAiCompatTest, HouseExtensionsFromTheHouseOnly) {
    // Most lines mix usable and unusable values. In the first, 0.4 ms rounds to zero and gives no
    // duration, and of the tools just "busca" remains, trimmed; the second holds nothing useful
    // and gives no event. The http image, the "m.png" image that comes with a file entry lacking
    // an address, and the video with an empty id give none either.
    const QList<QByteArray> dados{
        R"({"lumora_zu":{"elapsed_ms":0.4,"tools_used":[" busca ",3,""]}})",
        R"({"lumora_zu":{"elapsed_ms":0,"tools_used":[]}})",
        R"({"lumora_zu":{"elapsed_ms":1520.6,"tools_media":[{"name":"gerar_imagem","id":"i1","status":"failed",)"
        R"j("midias":[{"fonte":"https://cdn.x/a.png","miniatura":"javascript:alert(1)"},{"fonte":"ftp://x/b"}]}]}})j",
        R"({"lumora_imagem":{"url":"http://x/a.png"}})",
        R"({"lumora_imagem":{"url":"https://x/m.png","abrir":"https://x/m.png"},"lumora_arquivos":[{"nome":"GLB"}]})",
        R"({"lumora_imagem":{"url":"https://x/i.png","abrir":"http://x/i","sensivel":true}})",
        R"({"lumora_arquivos":[{"nome":"a.zip","url":"https://x/a.zip"},{"nome":"b","url":"http://x/b"}]})",
        R"({"lumora_video":{"id":"v1","estado":"fila"}})",
        R"({"lumora_video":{"id":""}})",
        R"({"lumora_web":[{"title":"T","url":"https://x"},"nada"]})",
        R"({"generation":{"kind":"image","provenance":"house_gpu","state":"running"},"choices":[{"delta":{}}]})",
        "[DONE]"};
    _srv.roteirizar("POST", "/v1/chat/completions", Roteiro::eventos(dados));

    // The same stream from another provider: all the extensions are ignored. This has to run
    // first, because perfilDaCasa() below changes what the local server counts as.
    const Coleta outro = conversar(perfil());
    EXPECT_EQ(outro.tipos(), QStringList{"done"});

    const Coleta c = conversar(perfilDaCasa());
    EXPECT_EQ(c.tipos(),
              (QStringList{"metadados_remotos", "metadados_remotos", "imagem_do_servidor",
                           "arquivos_do_servidor", "video_do_servidor", "sources", "generation", "done"}));
    EXPECT_FALSE(c.eventos[0].duracaoMs);
    EXPECT_EQ(c.eventos[0].ferramentasRemotas, QStringList{"busca"});
    // 1,520.6 ms is rounded, not cut.
    EXPECT_EQ(c.eventos[1].duracaoMs, 1521);
    ASSERT_EQ(c.eventos[1].acoesRemotas.size(), 1);
    const AcaoDaIa& acao = c.eventos[1].acoesRemotas[0];
    EXPECT_EQ(acao.id(), "i1");
    EXPECT_EQ(acao.rotulo(), "gerar_imagem");
    EXPECT_FALSE(acao.ok());
    // The ftp address is dropped. The https one stays, losing just its "javascript:" thumbnail.
    ASSERT_EQ(acao.midias().size(), 1);
    EXPECT_TRUE(acao.midias()[0].miniatura.isEmpty());
    EXPECT_EQ(*c.eventos[2].imagem, QUrl("https://x/i.png"));
    // The address to open was plain http and is left out, but the image itself, being https, is
    // still given.
    EXPECT_FALSE(c.eventos[2].abrir);
    EXPECT_TRUE(c.eventos[2].sensivel);
    // Of the two files, the one with an http address is dropped.
    EXPECT_EQ(c.eventos[3].arquivos.size(), 1);
    EXPECT_EQ(json::texto(*c.eventos[4].video), R"({"id":"v1","estado":"fila"})");
    EXPECT_EQ(c.eventos[5].fontes.size(), 1);
    EXPECT_EQ(json::texto(*c.eventos[6].generation),
              R"({"kind":"image","provenance":"house_gpu","state":"running"})");
}

TEST_F(OpenAiCompatTest, ServerActionsAreBounded) {
    Json acoes = Json::array();
    for (int i = 0; i < 25; ++i) {
        Json midias = Json::array();
        // i * 100 + k keeps every address different, for example 200 to 209 for the third action,
        // so the counts below cannot come from dropping duplicates.
        for (int k = 0; k < 10; ++k)
            midias.push_back(Json{{"fonte", "https://x/" + std::to_string(i * 100 + k)}});
        acoes.push_back(Json{{"ferramenta", "f" + std::to_string(i)}, {"midias", midias}});
    }
    const auto r = transport::acoesVisuaisDoServidor(acoes);
    QList<int> porAcao;
    for (const auto& a : r)
        porAcao << int(a.midias().size());
    // The media are limited in total, not just per action: 10 + 10 + 4 = 24. The actions after
    // that have no media left and are dropped, so three of the 25 remain.
    EXPECT_EQ(porAcao, (QList<int>{10, 10, 4}));
    EXPECT_TRUE(transport::acoesVisuaisDoServidor(lerJson(R"({"a":1})")).isEmpty());
    // An action without a name is dropped although its media address is valid.
    EXPECT_TRUE(
        transport::acoesVisuaisDoServidor(lerJson(R"([{"midias":[{"fonte":"https://x/a"}]}])")).isEmpty());
}

TEST_F(OpenAiCompatTest, RequestBody) {
    _srv.roteirizar("POST", "/v1/chat/completions", Roteiro::eventos({"[DONE]"}));
    ProviderProfile p = perfil();
    // The model's own list of levels is compared without blanks or case, so " XHigh " allows the
    // "xhigh" chosen below.
    p.modelInfo = lerJson(R"({"m1":{"levels":[" XHigh ","low"]}})");
    ChatOptions o;
    o.thinking = "xhigh";
    FerramentaSpec f{"ler_arquivo", "Lê", lerJson(R"({"type":"object"})")};
    // Calls chat() directly because conversar() passes no system text or temperature.
    apoio::aguardar(coletar(_t.chat("k", {usuario("oi")}, "m1", o, p, {f}, QString("Seja breve."), 0.2)));
    // The text is compared after parsing, so spacing does not matter but the order of the keys
    // does. The system text must come as the first message.
    EXPECT_EQ(
        json::texto(json::ler(ultimo().corpo)),
        R"({"model":"m1","stream":true,"messages":[{"role":"system","content":"Seja breve."},)"
        R"({"role":"user","content":"oi"}],"tools":[{"type":"function","function":{"name":"ler_arquivo",)"
        R"("description":"Lê","parameters":{"type":"object"}}}],"temperature":0.2,"reasoning_effort":"xhigh"})");
    EXPECT_EQ(ultimo().caminho, "/v1/chat/completions");
}

// Builds one message with n tool results, each with its own image and the ids "0" to n - 1, so a
// test can tell which result kept its image.
OutMessage comImagens(const QString& role, int n) {
    OutMessage m;
    m.role = role;
    for (int i = 0; i < n; ++i) {
        RespostaFerramenta r;
        r.id = QString::number(i);
        r.nome = "ver";
        r.saida = "ok";
        r.imagens = {{"QQ==", "image/png"}};
        m.respostas << r;
    }
    return m;
}

TEST(OpenAiCompatMensagens, HistoryMapping) {
    OutMessage assistente;
    assistente.role = "assistant";
    assistente.pedidos = {PedidoFerramenta{"c1", "ver", lerJson(R"({"a":1})"), false, {}}};
    OutMessage u;
    u.role = "user";
    u.content = "veja";
    u.imagens = {{"QUJD", "image/jpeg"}};
    u.documentos = {{"UERG", "application/pdf", "a.pdf"}};
    u.textoPublico = QStringLiteral("veja @a");
    u.mencoesPublicas = {lerJson(R"({"type":"mencao","text":"a"})")};
    // The order of a real exchange: the question, the assistant's call and the tool's result.
    const QList<OutMessage> h{u, assistente, comImagens("tool", 1)};

    // A system text of blanks adds no message. With the first flag false a tool message carries
    // text alone, so its image moves to a user message added after it, and notes in both places
    // tell the model how they belong together.
    const Json outro = OpenAiCompat::mensagensParaTeste(h, QString("   "), false, false);
    EXPECT_EQ(
        json::texto(outro),
        R"([{"role":"user","content":[{"type":"text","text":"veja"},)"
        R"({"type":"image_url","image_url":{"url":"data:image/jpeg;base64,QUJD"}},)"
        R"({"type":"file","file":{"filename":"a.pdf","file_data":"data:application/pdf;base64,UERG"}}]},)"
        R"({"role":"assistant","content":null,"tool_calls":[{"id":"c1","type":"function",)"
        R"("function":{"name":"ver","arguments":"{\"a\":1}"}}]},)"
        R"({"role":"tool","tool_call_id":"0","content":"ok\n[a imagem deste resultado segue na próxima mensagem]"},)"
        R"({"role":"user","content":[{"type":"text","text":"[imagem devolvida pela ferramenta ver]"},)"
        R"({"type":"image_url","image_url":{"url":"data:image/png;base64,QQ=="}}]}])");

    // The first flag puts images inside the tool results; the second adds the "_lumora_" fields
    // with the public text and mentions, which the call above had to leave out.
    const Json embutido = OpenAiCompat::mensagensParaTeste(h, std::nullopt, true, true);
    EXPECT_TRUE(json::texto(embutido[0])
                    .startsWith(R"({"role":"user","_lumora_display_content":"veja @a",)"
                                R"("_lumora_user_metadata":[{"type":"mencao","text":"a"}],"content":[)"));
    EXPECT_EQ(json::texto(embutido[2]),
              R"({"role":"tool","tool_call_id":"0","content":[{"type":"text","text":"ok"},)"
              R"({"type":"image_url","image_url":{"url":"data:image/png;base64,QQ=="}}]})");
    // One message fewer than above, since the image no longer needs a user message of its own.
    EXPECT_EQ(embutido.size(), 3u);

    // Old results beyond the four most recent are sent with a note instead of their image.
    const Json velhos =
        OpenAiCompat::mensagensParaTeste({u, comImagens("tool", 5)}, std::nullopt, true, false);
    // Index 0 is the user's message, so index 1 is result "0", the oldest of five and the one
    // beyond the limit of four.
    EXPECT_EQ(
        json::texto(velhos[1]),
        R"({"role":"tool","tool_call_id":"0","content":"ok\n[imagem já vista antes; omitida para economizar )"
        R"(contexto — peça de novo se precisar olhar outra vez]"})");
    // Result "1" is the oldest of the four that keep their image, so its content is still a list
    // of parts.
    EXPECT_TRUE(velhos[2]["content"].is_array());
}

TEST_F(OpenAiCompatTest, ModelListAndToolCapability) {
    // One reply for each of the four calls below, in this order, so adding or moving a call shifts
    // what the others receive.
    _srv.roteirizarEmSequencia(
        "GET", "/v1/models",
        {Roteiro::json(200,
                       R"({"data":[{"id":"b","reasoning":{"levels":["low"],"padrao":"low"},"tools":false,)"
                       R"("context_window":128000,"ignorado":1,"status":null},{"name":"a"},{"id":""},"c"]})"),
         Roteiro::json(200, R"(["z","y"])"), Roteiro::json(200, R"("texto")"), Roteiro::json(500, "falhou")});
    ProviderProfile p = perfil();
    // An entry from an earlier listing, which has to be gone afterwards: the information is
    // replaced, not merged.
    p.modelInfo = lerJson(R"({"velho":{"x":1}})");
    // The names are sorted. An entry may be named by "id" or "name" or be a bare string, and one
    // with an empty id is dropped.
    EXPECT_EQ(apoio::aguardar(_t.models("k", p)), (QStringList{"a", "b", "c"}));
    // The fields of "reasoning" move up one level. Unknown fields and null values are left out,
    // and models without details get no entry.
    EXPECT_EQ(json::texto(p.modelInfo),
              R"({"b":{"levels":["low"],"padrao":"low","tools":false,"context_window":128000}})");
    EXPECT_EQ(_srv.pedidos().last().cabecalho("authorization"), "Bearer k");
    EXPECT_TRUE(_srv.pedidos().last().cabecalho("accept").isEmpty());
    EXPECT_EQ(apoio::aguardar(_t.models("k", p)), (QStringList{"y", "z"}));
    // The third reply is valid JSON but neither an object nor a list, so it must fail instead of
    // giving an empty list.
    EXPECT_THROW(apoio::aguardar(_t.models("k", p)), LlmException);
    try {
        apoio::aguardar(_t.models("k", p));
        ADD_FAILURE();
    } catch (const LlmException& e) {
        EXPECT_EQ(e.status, 500);
    }

    p.modelInfo =
        lerJson(R"({"sem":{"tools":false},"cap":{"capabilities":{"tool_calling":false}},)"
                R"("pt":{"capacidades":{"ferramentas":false}},"texto":{"tools":"false"},"nada":5})");
    // Just a real false, in one of the three accepted places, turns tools off. The string "false",
    // an entry that is no object and an unknown model all count as able.
    const std::pair<const char*, bool> casos[] = {{"sem", false},  {"cap", false}, {"pt", false},
                                                  {"texto", true}, {"nada", true}, {"desconhecido", true}};
    for (const auto& [m, ok] : casos)
        EXPECT_EQ(_t.suportaFerramentas(p, QString::fromLatin1(m)), ok) << m;
}

TEST_F(OpenAiCompatTest, CancellingTheHandleAbortsTheRequest) {
    Roteiro r = Roteiro::eventos({R"({"choices":[{"delta":{"content":"a"}}]})"});
    r.pedacos << apoio::Pedaco{60'000, "data: [DONE]\n\n"}; // held for a minute of the system clock
    _srv.roteirizar("POST", "/v1/chat/completions", r);
    ChatOptions o;
    // The options passed to chat() and the copy kept here refer to the same handle, so cancelling
    // through this one reaches the running request.
    o.cancelamento = CancelamentoDaResposta::criar();
    QStringList vistos;
    auto g = _t.chat("k", {usuario("oi")}, "m1", o, perfil());
    // The coroutine uses its captures after it first suspends, so the lambda has to be a named
    // object that lives until the wait is over; a temporary would be gone by then.
    auto tarefa = [&]() -> QCoro::Task<> {
        QCORO_FOREACH(LlmEvent & e, g) {
            vistos << e.type();
            // Cancels from inside the loop, at the first delta, while the server is still holding
            // back the end of the stream.
            o.cancelamento->cancelar();
        }
    };
    // A cancelled stream ends with an exception, so it cannot be taken for a complete answer.
    EXPECT_THROW(apoio::aguardar(tarefa()), LlmException);
    EXPECT_EQ(vistos, QStringList{"delta"});
    // The server notices the closed connection through the event loop, so the count is awaited
    // rather than read at once.
    EXPECT_TRUE(apoio::girarAte([&] { return _srv.servidor().conexoesAbertas() == 0; }));
}

TEST_F(OpenAiCompatTest, DroppingTheStreamClosesTheConnection) {
    Roteiro r = Roteiro::eventos({R"({"choices":[{"delta":{"content":"a"}}]})"});
    r.pedacos << apoio::Pedaco{60'000, "data: [DONE]\n\n"};
    _srv.roteirizar("POST", "/v1/chat/completions", r);
    {
        // The generator lives in this inner block, and leaving the block destroys it halfway
        // through the stream, which is the act being tested.
        auto g = _t.chat("k", {usuario("oi")}, "m1", {}, perfil());
        auto primeiro = [&]() -> QCoro::Task<QString> {
            // begin() starts the request and waits for the first event; nothing more is read after
            // it.
            auto it = co_await g.begin();
            co_return (*it).text;
        };
        EXPECT_EQ(apoio::aguardar(primeiro()), "a");
        // Proves that the connection was still open before the generator went away; without this
        // the final check could pass for another reason.
        EXPECT_EQ(_srv.servidor().conexoesAbertas(), 1);
    }
    EXPECT_TRUE(apoio::girarAte([&] { return _srv.servidor().conexoesAbertas() == 0; }));
}

TEST_F(OpenAiCompatTest, NothingIsSentUntilTheStreamIsRead) {
    _srv.roteirizar("POST", "/v1/chat/completions", Roteiro::eventos({"[DONE]"}));
    {
        // The generator is created but never iterated. Its body runs at the first read, so
        // dropping it here must leave no trace on the server.
        auto g = _t.chat("k", {usuario("oi")}, "m1", {}, perfil());
        // Gives the event loop a turn while the generator exists, and again below after it is
        // gone, so that a request queued by mistake would be sent and seen.
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(_srv.pedidos().isEmpty());
}

TEST_F(OpenAiCompatTest, NetworkFailuresEndTheStream) {
    auto& manual = relogio::RelogioManual::instalar();
    Roteiro lento = Roteiro::eventos({"[DONE]"});
    // Longer than the two minutes after which the transport gives up, so the timeout comes before
    // the reply.
    lento.segurarCabecaMs = 200'000;
    _srv.roteirizar("POST", "/v1/chat/completions", lento);
    // A QCoro task starts running when it is called, so the request goes out without being awaited
    // and the test can move the clock in the meantime.
    auto t = coletar(_t.chat("k", {usuario("oi")}, "m1", {}, perfil()));
    // Waits until the request has arrived before the clock moves, so that the time passes during
    // the wait for the reply.
    ASSERT_TRUE(apoio::girarAte([&] { return !_srv.pedidos().isEmpty(); }));
    manual.avancar(120'000);
    Coleta c = apoio::aguardar(std::move(t));
    ASSERT_TRUE(c.erro);
    EXPECT_EQ(c.erro->mensagem, "A resposta demorou demais e foi encerrada. Tente de novo.");
    // The rest of the test uses real connections and needs the system clock again.
    relogio::RelogioManual::desinstalar();

    quint16 porta;
    {
        // Port 0 lets the system pick a free port. The listener closes at the end of the block, so
        // the address is valid but nobody answers there and the connection is refused.
        QTcpServer livre;
        ASSERT_TRUE(livre.listen(QHostAddress::LocalHost, 0));
        porta = livre.serverPort();
    }
    c = conversar(perfil(QStringLiteral("http://127.0.0.1:%1/v1").arg(porta)));
    ASSERT_TRUE(c.erro);
    // The socket's own reason follows the language Qt's texts are in (a suite run before this
    // one in the same process may have chosen another): only the sentence around it is ours.
    const QString semConexao = QStringLiteral("Sem conexão com 127.0.0.1: ");
    EXPECT_TRUE(c.erro->mensagem.startsWith(semConexao)) << c.erro->mensagem.toStdString();
    // Something has to follow the fixed part, so the system's reason is not lost.
    EXPECT_GT(c.erro->mensagem.size(), semConexao.size());
    EXPECT_EQ(c.erro->tipo, "rede");

    // A key is never sent in clear to a public host.
    c = conversar(perfil("http://api.example.com/v1"));
    ASSERT_TRUE(c.erro);
    EXPECT_TRUE(c.erro->mensagem.startsWith("Conexão recusada: a chave não é enviada sem criptografia"));
}

} // namespace
