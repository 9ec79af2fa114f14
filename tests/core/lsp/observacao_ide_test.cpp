// The light IDE services: run and test commands of a file, the changes a conversation's
// latest run reported, occurrences in a text, clicked terminal references and the code
// problems of diagnostics.

#include "core/lsp/observacao_ide.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Covers the quoting, the interpreter chosen by extension and the refusals. A quote inside a name
// closes the quoted text, adds the quote in double quotes and reopens it, so it's.sh stays one
// shell argument. Parent steps, absolute or drive paths, empty segments and an embedded NUL give
// no command; the _s literal keeps its full length, so the NUL does reach the function.
TEST(ObservacaoIde, RunAndTestCommandsOfAFile) {
    const struct {
        QString caminho;
        // Chooses between the test and the run command: pkg/a_test.go still gets "go run" because
        // this is false there.
        bool teste;
        std::optional<QString> esperado;
    } casos[] = {
        {u"tests/test_api.py"_s, true, u"python -m pytest 'tests/test_api.py'"_s},
        {u"app.py"_s, true, std::nullopt},
        {u"app.py"_s, false, u"python 'app.py'"_s},
        {u"it's.sh"_s, false, u"bash 'it'\"'\"'s.sh'"_s},
        {u"script.zsh"_s, false, u"bash 'script.zsh'"_s},
        {u"Main.java"_s, false, u"java 'Main.java'"_s},
        {u"Main.java"_s, true, std::nullopt},
        {u"lib\\soma_test.dart"_s, true, u"dart test 'lib/soma_test.dart'"_s},
        {u"x.spec.js"_s, true, u"node --test 'x.spec.js'"_s},
        {u"pkg/a_test.go"_s, false, u"go run 'pkg/a_test.go'"_s},
        {u"run.ps1"_s, true, std::nullopt},
        {u"run.ps1"_s, false, u"pwsh -NoProfile -File 'run.ps1'"_s},
        {u"notas.txt"_s, false, std::nullopt},
        {u"../x.py"_s, false, std::nullopt},
        {u"/abs/x.py"_s, false, std::nullopt},
        {u"C:/x.py"_s, false, std::nullopt},
        {u"a//b.py"_s, false, std::nullopt},
        {u"a\0b.py"_s, false, std::nullopt},
    };
    for (const auto& c : casos)
        EXPECT_EQ(observacao_ide::comandoContextualDoArquivo(c.caminho, c.teste), c.esperado)
            << c.caminho.toStdString() << " " << c.teste;
    // The backslash counts as a separator, and a name that starts with its only dot yields what
    // follows it.
    EXPECT_EQ(observacao_ide::extensaoParaTeste(u"a\\.zshrc"_s), u"zshrc"_s);
    EXPECT_EQ(observacao_ide::extensaoParaTeste(u"Makefile"_s), QString());
}

TEST(ObservacaoIde, ChangesOfTheLatestRunAndOccurrences) {
    const auto resposta = [](const QString& id, const QString& conversa, const QString& mudancas) {
        Message m(id, conversa, u"assistant"_s, {ContentPart::text(u"x"_s)}, 1, 1);
        m.execucao = ExecucaoDaTarefa::fromJson(u"{\"mudancas_na_area\":"_s + mudancas + u"}"_s);
        return m;
    };
    // In m2, " a " is trimmed and matched without regard to case, and src\b.dart gets forward
    // slashes. The path listed under R and again under M, the one leaving the folder and the entry
    // without a tab are all left out.
    const QList<Message> mensagens = {
        resposta(u"m1"_s, u"c1"_s, uR"(["A\tvelho.txt"])"_s),
        resposta(u"m2"_s, u"c1"_s,
                 uR"(["R\tsrc/a.dart", "M\tsrc/a.dart", " a \tnovo.txt", "D\tsrc\\b.dart", "M\t../fora", "X", "M\tc.txt"])"_s),
        resposta(u"m3"_s, u"c2"_s, uR"(["A\toutra.txt"])"_s),
    };
    // The result keeps the reported order, and velho.txt from the earlier m1 is not merged in.
    EXPECT_EQ(observacao_ide::mudancasObservadasDaConversa(mensagens, u"c1"_s),
              (QList<MudancaObservada>{{u"novo.txt"_s, TipoMudancaObservada::adicionada},
                                       {u"src/b.dart"_s, TipoMudancaObservada::removida},
                                       {u"c.txt"_s, TipoMudancaObservada::modificada}}));
    EXPECT_TRUE(observacao_ide::mudancasObservadasDaConversa(mensagens, u"c9"_s).isEmpty());

    EXPECT_EQ(observacao_ide::ocorrenciasNoTexto(u"ABABAB"_s, u"ab"_s), (QList<qsizetype>{0, 2, 4}));
    // The search text is trimmed and matches do not overlap: after the hit at 0 the scan resumes
    // at 2, so 1 is not reported.
    EXPECT_EQ(observacao_ide::ocorrenciasNoTexto(u"aaaa"_s, u" AA "_s), (QList<qsizetype>{0, 2}));
    EXPECT_TRUE(observacao_ide::ocorrenciasNoTexto(u"abc"_s, u"  "_s).isEmpty());
}

TEST(ObservacaoIde, TerminalReferencesUnderTheClick) {
    using servicos_desenvolvimento::referenciaDeTerminal;
    using R = servicos_desenvolvimento::ReferenciaDeTerminal;
    const QString linha = u"Error at lib/main.dart:42:7"_s;
    // Runs through linha.size(), one past the last character, so a click at the line's end or on
    // the column number still finds the reference.
    for (qsizetype i = linha.indexOf(u"lib"_s); i <= linha.size(); ++i)
        EXPECT_EQ(referenciaDeTerminal(linha, i), (R{u"lib/main.dart"_s, 42})) << i;
    EXPECT_FALSE(referenciaDeTerminal(linha, 2));
    EXPECT_EQ(referenciaDeTerminal(u"  --> src/lib.rs:10:5"_s, 12), (R{u"src/lib.rs"_s, 10}));
    // Colour codes are removed first; the click counts in the line without them.
    EXPECT_EQ(referenciaDeTerminal(u"\x1B[31mfalhou em ./app/x.py:3\x1B[0m"_s, 12), (R{u"./app/x.py"_s, 3}));
    EXPECT_FALSE(referenciaDeTerminal(u"sem referência aqui"_s, 3));
}

TEST(ObservacaoIde, DiagnosticsBecomeCodeProblems) {
    // The two literals join into one array of four items; the bare 5 is not an object and yields
    // no problem.
    const Json d = json::ler(QByteArray(
        R"([{"range":{"start":{"line":4,"character":2}},"severity":2,"message":"aviso","code":"W1"},)"
        R"({"severity":4,"message":"dica","code":null},{"message":"sem faixa","code":7},5])"));
    const QList<ProblemaCodigo> p = servicos_desenvolvimento::problemasDoLsp(d, u"/p/a.c"_s);
    // Stops here on a wrong size, since the checks below index the list.
    ASSERT_EQ(p.size(), 3);
    EXPECT_EQ(p[0], (ProblemaCodigo{u"/p/a.c"_s, 5, 3, u"aviso"_s, ProblemaCodigo::Severidade::aviso, u"W1"_s}));
    // Without a range the position falls back to 1, 1; a hint (4) is reported as information.
    EXPECT_EQ(p[1], (ProblemaCodigo{u"/p/a.c"_s, 1, 1, u"dica"_s, ProblemaCodigo::Severidade::informacao, QString()}));
    // A missing severity counts as an error, and a numeric code becomes text.
    EXPECT_EQ(p[2], (ProblemaCodigo{u"/p/a.c"_s, 1, 1, u"sem faixa"_s, ProblemaCodigo::Severidade::erro, u"7"_s}));
    EXPECT_TRUE(servicos_desenvolvimento::problemasDoLsp(Json::object(), u"x"_s).isEmpty());
}
