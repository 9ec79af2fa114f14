#pragma once

// The project panel's runs and tests of a project of this computer: the run configurations
// list ("Executar e depurar"), each started after a question that shows its command, and the
// tests panel ("Testes do projeto") with the index's test files and verification commands,
// the conversation's last run in the project folder and the line coverage of the project's
// "coverage/lcov.info" when it was written by that run. Everything starts as a task of the
// conversation, which its cards follow and can stop.

#include "core/ferramentas/configuracoes_execucao.h"
#include "core/indice/inteligencia_projeto.h"
#include "core/tarefas/tarefas.h"
#include "core/terminal/resumo_de_testes.h"

#include <QList>
#include <QString>
#include <optional>

// The line coverage of one file, from one lcov record.
struct CoberturaArquivo {
    QString caminho;
    int encontradas = 0;
    int cobertas = 0;
    bool operator==(const CoberturaArquivo&) const = default;
};

namespace LeitorLcov {
// The records of an lcov text in their order: "SF:" names the file, "LF:" and "LH:" its
// lines found and hit (not a number: 0; a later one replaces an earlier one), and
// "end_of_record" closes a record that named a file; everything else is ignored.
QList<CoberturaArquivo> analisar(const QString& texto);
} // namespace LeitorLcov

namespace execucoes_do_projeto {

// The lcov file read, at most 5 MiB.
inline constexpr qint64 kMaiorLcov = 5'242'880;
// The coverage section lists at most this many files (the overall figure counts all).
inline constexpr int kLinhasDeCobertura = 80;

// Hit lines × 100 / found lines over the whole list; none when no line was found.
std::optional<double> percentual(const QList<CoberturaArquivo>& lista);
// One file's percentage (0 when it found no lines).
double percentualDoArquivo(const CoberturaArquivo& arquivo);
// Whether the lcov file modified at `modificadoEmMs` belongs to the last run: always without a
// conversation; else only with a run, from 2 s before its start to 5 s after its end (now
// while it runs).
bool coberturaAtual(std::optional<qint64> modificadoEmMs, bool semConversa, const std::optional<Tarefa>& execucao,
                    qint64 agoraMs);
// The conversation's newest task whose working folder is the project's folder.
std::optional<Tarefa> ultimaExecucao(const QList<Tarefa>& daConversaMaisNovasPrimeiro, const QString& pasta);
// The coverage of the project folder's "coverage/lcov.info", read through the folder's fence
// (a link out, a FIFO or a file over 5 MiB gives none).
QList<CoberturaArquivo> lerCobertura(const QString& pasta, bool semConversa, const std::optional<Tarefa>& execucao);

} // namespace execucoes_do_projeto
