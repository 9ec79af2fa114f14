// The pure pieces of the tool loop: signatures and approach keys, the temporary
// folder test, the recovery note, compaction of old results, the usage sum and the
// two answer tests.

#include "llm/transport_laco.h"

#include "apoio/impressao.h"
#include "core/texto/contexto_interno.h"
#include "llm/apoio_transporte.h"

#include <gtest/gtest.h>

using namespace transport;

namespace {

// The id is the same for all requests, so the expected keys and signatures below rest on name and
// arguments alone.
PedidoFerramenta chamada(const QString& nome, const Json& args) {
    PedidoFerramenta p;
    p.id = "c1";
    p.nome = nome;
    p.argumentos = args;
    return p;
}

// Puts the line under "comando", the argument the command tools are read by; the name can be
// changed to try the background tool.
PedidoFerramenta comando(const QString& linha, const QString& nome = "rodar_comando") {
    return chamada(nome, Json{{"comando", json::utf8(linha)}});
}

using apoio::mensagem;

// Builds one tool message with a result per given size. Each result also carries an image, so a
// test can tell whether compaction removed it or left the result untouched.
OutMessage ferramenta(const QList<qsizetype>& tamanhos) {
    OutMessage m = mensagem("tool", {});
    for (qsizetype n : tamanhos) {
        RespostaFerramenta r;
        r.nome = "ler_arquivo";
        r.ok = true;
        r.saida = QString(n, u'x');
        r.imagens = {ImagemB64{"aGk=", "image/png"}};
        m.respostas << r;
    }
    return m;
}

// For command tools the key is "comando:" plus the program's file name in lower case, once
// wrappers, their options, assignments, quotes and folders are gone. Thus sudo env NODE_ENV=test
// /usr/bin/node x.js gives comando:node, and the same program reached another way shares the key.
// When no program remains, or the tool runs no command, the name with its full arguments is the
// key.
TEST(AbordagemDoPedido, WrappersAndAssignmentsAreSkippedToTheProgram) {
    struct Caso {
        const char* nome;
        PedidoFerramenta pedido;
        QString chave;
    } casos[] = {
        {"npx -y", comando("npx -y eslint ."), "comando:eslint"},
        {"bash -lc with quotes", comando("bash -lc 'eslint src'"), "comando:eslint"},
        {"env assignments and sudo", comando("sudo env NODE_ENV=test /usr/bin/node x.js"), "comando:node"},
        {"windows shell and backslash path", comando("cmd /c C:\\tools\\Python.EXE run.py"),
         "comando:python.exe"},
        {"background tool too", comando("nohup `npm` start", "rodar_em_segundo_plano"), "comando:npm"},
        {"only wrappers: request signature", comando("bash -lc"), R"(rodar_comando:{"comando":"bash -lc"})"},
        {"other tools: request signature", chamada("ler_arquivo", Json{{"caminho", "a"}}),
         R"(ler_arquivo:{"caminho":"a"})"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(abordagemDoPedido(c.pedido), c.chave) << c.nome;
}

TEST(AssinaturaDoProgresso, LongResultsKeepOnlyTheirEnds) {
    const PedidoFerramenta p = chamada("ler_arquivo", Json{{"caminho", "a"}});
    auto resultado = [](const QString& saida, const QString& diff = {}) {
        RespostaFerramenta r;
        r.ok = true;
        r.saida = saida;
        r.diff = diff;
        return r;
    };
    // Both texts have 1,000 characters and differ only in the 400 in the middle, between equal
    // ends of 300. Their signatures match, so a change confined to that middle does not count as a
    // new result.
    const QString a = QString(300, u'a') + QString(400, u'm') + QString(300, u'z');
    const QString b = QString(300, u'a') + QString(400, u'n') + QString(300, u'z');
    EXPECT_EQ(assinaturaDoProgresso(p, resultado(a)), assinaturaDoProgresso(p, resultado(b)));
    // Same ends, other length; short texts that differ; the diff wins over the output.
    EXPECT_NE(assinaturaDoProgresso(p, resultado(a)), assinaturaDoProgresso(p, resultado(a + u"z")));
    EXPECT_NE(assinaturaDoProgresso(p, resultado("curto um")),
              assinaturaDoProgresso(p, resultado("curto do")));
    EXPECT_EQ(assinaturaDoProgresso(p, resultado("x", "d")), assinaturaDoProgresso(p, resultado("y", "d")));
    // The signature opens with the tool name and its arguments, which keeps equal outputs of
    // different calls apart.
    EXPECT_TRUE(assinaturaDoProgresso(p, resultado("x")).startsWith(R"(ler_arquivo:{"caminho":"a"}:1:)"));
}

// String values are searched at any depth, ignoring case and treating backslashes as slashes. The
// folder name must end right after tmp: a path that stops there matches, while .lumora/tmpx/a does
// not.
TEST(UsaArtefatoTemporario, LooksThroughListsAndMaps) {
    EXPECT_TRUE(usaArtefatoTemporarioParaTeste(chamada("x", Json{{"caminho", "proj/.LUMORA/tmp/check.js"}})));
    EXPECT_TRUE(
        usaArtefatoTemporarioParaTeste(chamada("x", lerJson(R"({"a":[1,{"b":"C:\\p\\.lumora\\tmp"}]})"))));
    EXPECT_FALSE(usaArtefatoTemporarioParaTeste(chamada("x", Json{{"caminho", ".lumora/tmpx/a"}})));
    EXPECT_FALSE(
        usaArtefatoTemporarioParaTeste(chamada("x", Json{{".lumora/tmp/", 1}}))); // keys are not looked at
}

TEST(HistoricoDeRecuperacao, ListsTheLast48ResultsInOnePrivateNote) {
    QList<RespostaFerramenta> resultados;
    // Fifty results against a limit of 48 push out passo0 and passo1, so the list opens with
    // passo2. Even numbers succeed and odd ones fail, which is why passo2 reads SUCESSO and
    // passo49 reads FALHA.
    for (int i = 0; i < 50; ++i) {
        RespostaFerramenta r;
        r.nome = "passo" + QString::number(i);
        r.ok = i % 2 == 0;
        r.saida = QString(600, u'y');
        resultados << r;
    }
    const QList<OutMessage> dado{mensagem("user", "faça")};
    const QList<OutMessage> h =
        historicoDeRecuperacaoParaTeste(dado, resultados, 0, true, "atingiu o teto seguro");
    ASSERT_EQ(h.size(), 2);
    EXPECT_EQ(h[0].content, "faça");
    const QString nota = h[1].content;
    EXPECT_EQ(h[1].role, "user");
    EXPECT_TRUE(nota.startsWith(R"(<lumora_contexto_interno tipo="recuperacao_ferramentas">)"));
    // The note travels with the role "user", so this recognition is what lets other code tell it
    // from something the person wrote.
    EXPECT_TRUE(contexto_interno::mensagemDeContextoInterno(nota));
    EXPECT_TRUE(nota.contains(
        u"[NOTA INTERNA DE RECUPERAÇÃO 0]\nResultados preservados das ferramentas:\n- SUCESSO passo2: "));
    // The colon matters: without it passo10 to passo19 would match as well.
    EXPECT_FALSE(nota.contains(u"passo1:"));
    // Each output is cut to 480 characters plus an ellipsis, here from 600.
    EXPECT_TRUE(
        nota.contains(u"- FALHA passo49: " + QString(480, u'y') + u"…\nInstrução operacional:\nFaça agora"));
    EXPECT_TRUE(nota.contains(u"somente porque o ciclo atingiu o teto seguro; isso não significa"));

    // Without the final flag and a reason, the instruction opens with "Continue" instead of "Faça
    // agora", and an empty result list gets a line of its own rather than a blank section.
    const QString semResultados = historicoDeRecuperacaoParaTeste(dado, {}, 3)[1].content;
    EXPECT_TRUE(semResultados.contains(u"[NOTA INTERNA DE RECUPERAÇÃO 3]"));
    EXPECT_TRUE(
        semResultados.contains(u"- nenhuma ferramenta terminou ainda\nInstrução operacional:\nContinue "));
}

TEST(CompactarResultadoAntigo, KeepsHeaderHeadAndTailIn4096Characters) {
    // The limit is inclusive: exactly 4,096 characters come back unchanged. Shorter text is still
    // cleaned, as the next case shows, losing colour escapes and carriage returns.
    EXPECT_EQ(compactarResultadoAntigoParaTeste(QString(4096, u'a')), QString(4096, u'a'));
    EXPECT_EQ(compactarResultadoAntigoParaTeste("a\x1b[31mb\r\n"), "ab\n");
    const QString longo = QString(5000, u'i') + QString(5000, u'f');
    const QString c = compactarResultadoAntigoParaTeste(longo);
    EXPECT_EQ(c.size(), 4096);
    EXPECT_TRUE(c.startsWith(
        u"[Resultado antigo compactado pelo Lumora: 10000 caracteres; início e fim preservados]\niii"));
    const qsizetype cabecalho = c.indexOf(u'\n') + 1;
    // After the header and the three-character separator, three quarters of the room go to the
    // head, rounded down, and the rest to the tail. Here the header takes 86 characters with its
    // line break, leaving 4,007: 3,005 for the head and 1,002 for the tail.
    const qsizetype inicio = (4096 - cabecalho - 3) * 3 / 4;
    EXPECT_EQ(c.mid(cabecalho, inicio), QString(inicio, u'i'));
    EXPECT_EQ(c.mid(cabecalho + inicio, 3), u"\n…\n");
    EXPECT_EQ(c.mid(cabecalho + inicio + 3), QString(4096 - cabecalho - 3 - inicio, u'f'));
}

TEST(CompactarResultadosAntigos, BigOnesFirstThenOthersUntilTheTotalFits) {
    // Before the person's last message: 20,000 and 13,000 (above 12,288) go first,
    // then the 6,000s in order while the total is above 49,152; the 3,000 never.
    QList<qsizetype> medios(10, 6000);
    const QList<OutMessage> h{mensagem("user", "primeiro pedido"),
                              mensagem("assistant", "ok"),
                              ferramenta({20000, 13000}),
                              ferramenta(medios),
                              ferramenta({3000}),
                              mensagem("user", "e agora?"),
                              ferramenta({50000})};
    const Compactacao c = compactarResultadosAntigosDeFerramentasParaTeste(h);
    // 4,096 × 2 + 60,000 + 3,000 = 71,192; each 6,000 compacted saves 1,904: ten of
    // them bring it to 52,152, still above, so all ten are compacted.
    EXPECT_EQ(c.resultados, 12);
    EXPECT_EQ(c.historico[2].respostas[0].saida.size(), 4096);
    // A compacted result loses its images along with the middle of its text.
    EXPECT_TRUE(c.historico[2].respostas[0].imagens.isEmpty());
    EXPECT_EQ(c.historico[3].respostas[9].saida.size(), 4096);
    EXPECT_EQ(c.historico[4].respostas[0].saida.size(), 3000);  // never above 4,096
    EXPECT_EQ(c.historico[6].respostas[0].saida.size(), 50000); // after the person's message
    EXPECT_FALSE(c.historico[6].respostas[0].imagens.isEmpty());
    // Counts the characters removed, not those kept: 15,904 + 8,904 + 19,040 = 43,848.
    EXPECT_EQ(c.caracteres, (20000 - 4096) + (13000 - 4096) + 10 * (6000 - 4096));

    // Stops as soon as the total fits: 13,000 and three of 12,000 → 4,096 + 36,000 = 40,096.
    const QList<OutMessage> h2{mensagem("user", "a"), ferramenta({13000, 12000, 12000, 12000}),
                               mensagem("user", "b")};
    const Compactacao c2 = compactarResultadosAntigosDeFerramentasParaTeste(h2);
    EXPECT_EQ(c2.resultados, 1);
    // Four results of 12,000 stay below the 12,288 that forces compaction, so the total decides.
    // At 52,096 it is too high; compacting one saves 7,904 and leaves 44,192, which fits, so the
    // other three stay whole.
    const QList<OutMessage> h3{mensagem("user", "a"), ferramenta({13000, 12000, 12000, 12000, 12000}),
                               mensagem("user", "b")};
    EXPECT_EQ(compactarResultadosAntigosDeFerramentasParaTeste(h3).resultados, 2); // 52,096 → one more
}

TEST(CompactarResultadosAntigos, NothingChangesWithoutAnEarlierPersonMessage) {
    // At 30,000 characters this result would be compacted anywhere before the person's last
    // message, so an unchanged history shows that its position protected it.
    const OutMessage grande = ferramenta({30000});
    const QList<QList<OutMessage>> casos{
        {mensagem("user", "só eu"), grande},
        {grande, mensagem("assistant", "x")},
        // An internal note is not the person's message.
        {mensagem("user", "pedido"), grande,
         mensagem("user", contexto_interno::blocoDeContextoInterno("nota", "executar_acao_anunciada"))},
    };
    for (const auto& h : casos) {
        const Compactacao c = compactarResultadosAntigosDeFerramentasParaTeste(h);
        EXPECT_EQ(c.resultados, 0);
        EXPECT_EQ(c.caracteres, 0);
        EXPECT_EQ(c.historico.last().role, h.last().role);
    }
}

// Numbers are added, other values take the latest text, and new fields join at the end; a round
// without usage changes nothing. The context size is not a sum: after prompts of 1,000 and 1,500
// tokens it stays 1,500, the size of the latest request.
TEST(SomarUso, SumsNumbersAndKeepsTheLatestContextSize) {
    std::optional<Json> soma;
    soma = somarUsoParaTeste(soma, lerJson(R"({"prompt_tokens":1000,"completion_tokens":10,"modelo":"a"})"));
    soma = somarUsoParaTeste(
        soma, lerJson(R"({"prompt_tokens":1500,"completion_tokens":20,"modelo":"b","custo":0.5})"));
    soma = somarUsoParaTeste(soma, std::nullopt);
    EXPECT_EQ(
        json::texto(*soma),
        R"({"prompt_tokens":2500,"completion_tokens":30,"modelo":"b","lumora_context_tokens":1500,"custo":0.5})");

    struct Caso {
        const char* uso;
        // Expected context size, or nothing when the field must be absent. Cached input adds to
        // plain input, 10 + 900 + 90 = 1,000; a count given as text is ignored; a size already
        // present wins; fractions are dropped; negative or output-only counts give no field.
        std::optional<qint64> contexto;
    } casos[] = {
        {R"({"input_tokens":10,"cache_read_input_tokens":900,"cache_creation_input_tokens":90})", 1000},
        {R"({"input_tokens":10,"cache_read_input_tokens":"900"})", 10},
        {R"({"lumora_context_tokens":77,"input_tokens":10,"cache_read_input_tokens":900})", 77},
        {R"({"promptTokenCount":12.9})", 12},
        {R"({"prompt_tokens":-1})", std::nullopt},
        {R"({"output_tokens":5})", std::nullopt},
    };
    for (const Caso& c : casos) {
        const Json r = *somarUsoParaTeste(std::nullopt, lerJson(c.uso));
        const Json* v = json::campo(r, "lumora_context_tokens");
        if (c.contexto)
            EXPECT_EQ(v ? v->get<qint64>() : -1, *c.contexto) << c.uso;
        else
            EXPECT_EQ(v, nullptr) << c.uso;
    }
}

TEST(RespostasDoModelo, TruncationMarkersAndAnnouncements) {
    // The marker must be the whole answer, in brackets, with spaces around it allowed. Case and
    // the kind of white space between its words do not matter.
    for (const char* t : {"[Conversation History  Truncated]", "  [CONTEXT history truncated]\n",
                          "[conversation\tcontext truncated]"})
        EXPECT_TRUE(marcadorDeTruncamentoParaTeste(QString::fromUtf8(t))) << t;
    for (const char* t : {"[conversation history truncated] ok", "", "conversation history truncated"})
        EXPECT_FALSE(marcadorDeTruncamentoParaTeste(QString::fromUtf8(t))) << t;
    // However much white space surrounds a marker it is one; a long answer that ends in one is not.
    const QString espacos(100'000, u' ');
    EXPECT_TRUE(
        marcadorDeTruncamentoParaTeste(espacos + u"[conversation\n\n history truncated]"_qs + espacos));
    EXPECT_FALSE(
        marcadorDeTruncamentoParaTeste(QString(100'000, u'x') + u" [conversation history truncated]"_qs));

    // An announcement states an intent together with an action verb, in Portuguese, English or
    // Japanese and in any case. A report of finished work, such as "Corrigi o arquivo", is not
    // one.
    struct Caso {
        const char* texto;
        bool anuncia;
    } casos[] = {
        {"Vou corrigir o teste agora.", true},
        {"VAMOS\u00A0implementar isso", true}, // a no-break space counts as a space
        {"Então iremos começar pela base.", true},
        {"I'll fix it.", true},
        {"Let me proceed.", true},
        {"これから作業します", true},
        {"Vou corrigirei", false}, // the verb must end at a word boundary
        {"Avou fazer", false},     // nor start inside a word
        {"éVou fazer", true},      // accented letters are not word characters there
        {"Corrigi o arquivo e rodei os testes.", false},
        {"I will fixate on that", false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(anunciaAcaoParaTeste(QString::fromUtf8(c.texto)), c.anuncia) << c.texto;
}

} // namespace
