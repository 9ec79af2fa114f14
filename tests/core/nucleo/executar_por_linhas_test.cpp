/*
 * Runs short shell scripts through the line-by-line executor and checks which lines its callback
 * receives and how each run ends. A script becomes a request in sh(), apoio::aguardar turns the
 * pending run into a result, and the callback fills a list that is compared only after that wait.
 * The last case starts no process: it passes a fixed map through ambienteComProxy and compares the
 * whole map that comes back.
 */
#include "core/nucleo/executar_por_linhas.h"

#include "apoio/tarefa.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Merged channels put what a script writes to stderr among the lines; the case with `>&2` depends
// on it.
nucleo::Pedido sh(const QString& script) {
    nucleo::Pedido p;
    p.programa = u"/bin/sh"_s;
    p.argumentos = {u"-c"_s, script};
    p.canais = QProcess::MergedChannels;
    return p;
}

} // namespace

TEST(ExecutarPorLinhas, LinesArriveTrimmedWholeAndInOrderHoweverTheOutputIsCut) {
    struct Caso {
        const char* nome;
        const char* script;
        QStringList linhas;
    };
    // The octal \303 and \247 are the bytes C3 A7, the UTF-8 form of ç. Decoding each write by
    // itself would give two broken characters instead of one letter.
    const Caso casos[] = {
        // A line split across writes, a multi-byte character cut between them, blank lines.
        {"partida", "printf '  um'; sleep 0.1; printf ' e meio\\n\\n\\303'; sleep 0.1; printf '\\247\\n'",
         {u"um e meio"_s, u"ç"_s}},
        // The error output, merged; an unfinished last line comes at the end.
        {"sem fim de linha", "echo primeira; echo 'do erro' >&2; printf 'última'", {u"primeira"_s, u"do erro"_s, u"última"_s}},
        {"nada", "exit 4", {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QStringList vistas;
        const nucleo::Resultado r = apoio::aguardar(nucleo::executarPorLinhas(
            sh(QString::fromUtf8(c.script)), nucleo::Limites{1 << 20, 20'000}, [&](QString l) { vistas << l; }));
        // Holds for `exit 4` too: a nonzero exit code does not make a run incomplete.
        EXPECT_TRUE(r.completo());
        EXPECT_EQ(vistas, c.linhas);
    }
}

TEST(ExecutarPorLinhas, AnEndlessLineStopsTheRunAtTheCeilingUnseen) {
    QStringList vistas;
    // /dev/zero holds no line end, so after "antes" the output is one line that grows until 65,536
    // bytes stop it.
    const nucleo::Resultado r = apoio::aguardar(nucleo::executarPorLinhas(
        sh(u"echo antes; exec tr -d '\\n' < /dev/zero"_s), nucleo::Limites{65'536, 60'000},
        [&](QString l) { vistas << l; }));
    EXPECT_TRUE(r.saidaExcedeu);
    EXPECT_FALSE(r.completo());
    EXPECT_TRUE(r.parada.todosEncerrados) << r.parada.frase().toStdString();
    // The unfinished line of a run that was stopped is no line.
    EXPECT_EQ(vistas, QStringList{u"antes"_s});
}

TEST(AmbienteComProxy, TheBaseEnvironmentAndTheProxySettingsOnly) {
    const QMap<QString, QString> aplicacao{{u"PATH"_s, u"/usr/bin"_s},
                                           {u"HOME"_s, u"/home/ana"_s},
                                           {u"https_proxy"_s, u"http://proxy:3128"_s},
                                           {u"HTTP_PROXY"_s, u"http://proxy:3128"_s},
                                           {u"NO_PROXY"_s, u"localhost"_s},
                                           {u"LUMORA_TESTE_SEGREDO"_s, u"x"_s},
                                           {u"OPENAI_API_KEY"_s, u"sk-x"_s},
                                           {u"ALL_PROXY_TOKEN"_s, u"y"_s}};
    // ALL_PROXY_TOKEN is left out, so beginning like a proxy variable is not enough. Both
    // spellings, https_proxy and HTTP_PROXY, keep their own case.
    const QMap<QString, QString> esperado{{u"PATH"_s, u"/usr/bin"_s},
                                          {u"HOME"_s, u"/home/ana"_s},
                                          {u"https_proxy"_s, u"http://proxy:3128"_s},
                                          {u"HTTP_PROXY"_s, u"http://proxy:3128"_s},
                                          {u"NO_PROXY"_s, u"localhost"_s}};
    EXPECT_EQ(nucleo::ambienteComProxy(aplicacao), esperado);
}
