#pragma once

// Test runners' outputs condensed for a model: the outputs of six tools (cargo test, go test,
// pytest, PHPUnit, Jest or Vitest, flutter/dart test) each read into one short block with the
// counts and the failing tests with their source locations, put in front of the full outputs
// that the validation tool returns. A simpler counter reads any output for the project panel.
// Pure text processing: no files, no processes, no state.

#include <QString>
#include <QStringList>
#include <optional>

// One code problem: from a test run, a terminal's matcher or a language server.
struct ProblemaCodigo {
    enum class Severidade { erro, aviso, informacao };
    QString caminho;
    int linha = 1;  // 1-based
    int coluna = 1; // 1-based, UTF-16 code units
    QString mensagem;
    Severidade severidade = Severidade::erro;
    QString codigo;

    bool operator==(const ProblemaCodigo&) const = default;
};

// The summary of one recognised run.
struct ResumoDeTestes {
    QString ferramenta; // "cargo test", "go test", "pytest", "phpunit", "jest", "vitest", "flutter/dart test"
    std::optional<int> passaram, falharam, pulados;
    QStringList falhas; // each optionally followed by " (file:line)", distinct, first kept

    // "[Resumo dos testes — tool(: command)] counts", then up to 30 failures.
    QString bloco(const std::optional<QString>& comando = std::nullopt) const;
};

// The counts of any output, for the panel's last test run.
struct ResumoTestes {
    int passaram = 0;
    int falharam = 0;
    int pulados = 0;
    bool sucesso = false;
};

namespace LeitorResultadoTestes {
// Success needs exit code 0 (none counts as a failure) and "all tests passed" or no failure.
ResumoTestes analisar(const QString& saida, std::optional<int> codigoSaida);
} // namespace LeitorResultadoTestes

namespace resumo_de_testes {

// `blocos` are "$ " + command + "\n" + output. Each block is cut for the model and the
// blocks are joined with blank lines; when some block is a recognised test run, its
// summary comes first, then "\n\n--- Saída completa ---\n" and the blocks. The project
// path is removed from the summaries.
QString saidaComResumoDeTestes(const QStringList& blocos, const QString& pastaDoProjeto);

// The first reader that recognises the output (cargo, go, pytest, PHPUnit, Jest or Vitest,
// dart), or none.
std::optional<ResumoDeTestes> resumirSaidaDeTestes(const QString& saida);

} // namespace resumo_de_testes
