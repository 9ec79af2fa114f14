// The six test-output readers, the summary block, the text for the model and the simple
// counter of any output.

#include "core/terminal/resumo_de_testes.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Gives the summary block as text, or a marker when no reader recognises the output, so that one
// string comparison covers both outcomes.
QString bloco(const QString& saida) {
    const auto r = resumo_de_testes::resumirSaidaDeTestes(saida);
    return r ? r->bloco() : u"<nenhum>"_s;
}

} // namespace

TEST(ResumoDeTestesLeitores, EachToolIsRecognisedWithItsCountsAndFailures) {
    const struct {
        QString saida;
        // The whole block, compared exactly, so the order of the counts and the line breaks matter
        // too. Some blocks leave counts out: pytest shows no skipped count here, and go with just
        // a package line shows failures alone, 0 of them, while still listing the package.
        QString esperado;
    } casos[] = {
        {u"test result: ok. 10 passed; 0 failed; 2 ignored;\ntest result: ok. 10 passed; 0 failed; 2 ignored;"_s,
         u"[Resumo dos testes — cargo test] 20 passaram, 0 falharam, 4 pulados"_s},
        // cargo is tried first; a panic gives the failure its place.
        {u"test foo ... FAILED\n--- FAIL: TestX (0.00s)\nthread 'foo' panicked at src/lib.rs:12:5:\n"
         u"test result: FAILED. 1 passed; 1 failed; 0 ignored;"_s,
         u"[Resumo dos testes — cargo test] 1 passaram, 1 falharam, 0 pulados\nFalhas:\n- foo (src/lib.rs:12)"_s},
        // "\r\n", a lone "\r" and "\n" each end a line; blanks before the end do not count.
        {u"test foo ... FAILED \t\r\nthread 'foo' panicked at src/lib.rs:3:1:\rtest result: FAILED. 0 passed; "
         u"1 failed; 0 ignored;\r\n"_s,
         u"[Resumo dos testes — cargo test] 0 passaram, 1 falharam, 0 pulados\nFalhas:\n- foo (src/lib.rs:3)"_s},
        {u"FAIL exemplo/pkg 0.01s"_s,
         u"[Resumo dos testes — go test] 0 falharam\nFalhas:\n- pacote exemplo/pkg (sem teste nomeado)"_s},
        {u"=== RUN   TestSoma\n    soma_test.go:9: esperado 3\n--- FAIL: TestSoma (0.00s)\n--- PASS: TestB (0.00s)\n"
         u"--- SKIP: TestC (0.00s)\nFAIL\tx/y\t0.01s"_s,
         u"[Resumo dos testes — go test] 1 passaram, 1 falharam, 1 pulados\nFalhas:\n- TestSoma (soma_test.go:9)"_s},
        {u"=== 2 failed, 3 passed, 1 error in 0.50s ==="_s,
         u"[Resumo dos testes — pytest] 3 passaram, 3 falharam"_s},
        {u"____ test_soma[1] ____\ntests/util.py:3: in ajuda\ntests/test_a.py:8: AssertionError\n"
         u"FAILED tests/test_a.py::test_soma[1] - assert 1 == 2\n=== 1 failed in 0.1s ==="_s,
         u"[Resumo dos testes — pytest] 0 passaram, 1 falharam\nFalhas:\n- tests/test_a.py::test_soma[1] "
         u"(tests/test_a.py:8)"_s},
        {u"1) Tests\\CaixaTest::testSaldo\nFailed asserting.\n/app/vendor/x/Assert.php:10\n/app/tests/CaixaTest.php:22\n"
         u"Tests: 5, Assertions: 9, Failures: 1, Skipped: 1."_s,
         u"[Resumo dos testes — phpunit] 3 passaram, 1 falharam, 1 pulados\nFalhas:\n- Tests\\CaixaTest::testSaldo "
         u"(/app/tests/CaixaTest.php:22)"_s},
        {u"OK (4 tests, 8 assertions)"_s, u"[Resumo dos testes — phpunit] 4 passaram, 0 falharam, 0 pulados"_s},
        {u"  ● soma › adds\n\n    at Object.<anonymous> (node_modules/x/y.js:1:1)\n    at Object.<anonymous> "
         u"(src/soma.test.js:4:10)\n  ● Console\nTests:       1 failed, 4 passed, 5 total"_s,
         u"[Resumo dos testes — jest] 4 passaram, 1 falharam, 0 pulados\nFalhas:\n- soma › adds (src/soma.test.js:4)"_s},
        {u" FAIL  src/a.test.ts > soma > adds [1ms]\n ❯ src/a.test.ts:7:3\n      Tests  1 failed | 4 passed | 2 todo (7)"_s,
         u"[Resumo dos testes — vitest] 4 passaram, 1 falharam, 2 pulados\nFalhas:\n- src/a.test.ts > soma > adds "
         u"(src/a.test.ts:7)"_s},
        {u"00:01 +3: soma [E]\n  test/soma_test.dart 12:5  main\n00:05 +12 ~1 -2: Some tests failed."_s,
         u"[Resumo dos testes — flutter/dart test] 12 passaram, 2 falharam, 1 pulados\nFalhas:\n- soma "
         u"(test/soma_test.dart:12)"_s},
        // Colour codes do not hide a run.
        {u"\x1B[32mtest result: ok. 1 passed; 0 failed; 0 ignored;\x1B[0m"_s,
         u"[Resumo dos testes — cargo test] 1 passaram, 0 falharam, 0 pulados"_s},
        {u"tudo certo\n"_s, u"<nenhum>"_s},
    };
    for (const auto& c : casos)
        EXPECT_EQ(bloco(c.saida), c.esperado) << c.saida.toStdString();
}

// There is no "test result:" line here, so the counts have to come from the single test lines: 0
// passed, 31 failed.
TEST(ResumoDeTestesLeitores, BlocksListThirtyFailuresAndLoseTheProjectRoot) {
    QString saida;
    // One more than the list holds: t0 to t29 are named and t30 becomes "mais 1".
    for (int i = 0; i < 31; ++i)
        saida += u"test t%1 ... FAILED\n"_s.arg(i);
    // Names t0 alone, so t0 gets a place in the list and t1 is expected without one.
    saida += u"thread 't0' panicked at /srv/proj/src/a.rs:3:1:\n"_s;
    // The root given as second argument is cut from the failure's place: /srv/proj/src/a.rs:3:1 is
    // listed as src/a.rs:3, with the column dropped as well.
    const QString texto = resumo_de_testes::saidaComResumoDeTestes({u"$ cargo test\n"_s + saida}, u"/srv/proj"_s);
    EXPECT_TRUE(texto.startsWith(u"[Resumo dos testes — cargo test] 0 passaram, 31 falharam, 0 pulados\nFalhas:\n"
                                 u"- t0 (src/a.rs:3)\n- t1\n"_s))
        << texto.toStdString();
    EXPECT_TRUE(texto.contains(u"\n- t29\n- … mais 1\n\n--- Saída completa ---\n$ cargo test\n"_s)) << texto.toStdString();
    // The "- " prefix matters: the complete output below the list still holds "test t30 ...
    // FAILED", so looking for the bare name would find it there.
    EXPECT_FALSE(texto.contains(u"\n- t30\n"_s));
    // The full text keeps the root; only the summary drops it.
    EXPECT_TRUE(texto.contains(u"panicked at /srv/proj/src/a.rs"_s));
}

// Success follows the exit code, not the counts: "2 failing" with code 0 is still a success, and
// "5 passed" without a code is not. In "1,024 passed" the comma groups thousands, giving 1024. Of
// several running counters the last one stands, so +7 -1 and then +9 -2 give 9 and 2, not the sums
// 16 and 3.
TEST(ResumoDeTestesLeitores, TheCounterReadsAnyOutput) {
    const struct {
        QString saida;
        // Empty when the exit code is not known, which is different from 0: the first two rows
        // share their text and differ in this value alone.
        std::optional<int> codigo;
        int passaram, falharam, pulados;
        bool sucesso;
    } casos[] = {
        {u"5 passed"_s, std::nullopt, 5, 0, 0, false},
        {u"5 passed"_s, 0, 5, 0, 0, true},
        {u"1,024 passed, 2 FAILED, 3 ignorados"_s, 0, 1024, 2, 3, false},
        {u"2 failing\nAll tests passed!"_s, 0, 0, 2, 0, true},
        {u"00:03 +7 -1: x\n00:04 +9 -2: y"_s, 1, 9, 2, 0, false},
    };
    for (const auto& c : casos) {
        const ResumoTestes r = LeitorResultadoTestes::analisar(c.saida, c.codigo);
        EXPECT_EQ(r.passaram, c.passaram) << c.saida.toStdString();
        EXPECT_EQ(r.falharam, c.falharam) << c.saida.toStdString();
        EXPECT_EQ(r.pulados, c.pulados) << c.saida.toStdString();
        EXPECT_EQ(r.sucesso, c.sucesso) << c.saida.toStdString();
    }
}
