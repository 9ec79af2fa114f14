#pragma once

// How a local project says it is run: the system's own ".lumora/run.json" and the editor
// files ".vscode/tasks.json" and ".vscode/launch.json", read into one flat list of run
// configurations, each a shell command and, where one can be derived, a command to debug.
// Reading never fails: a missing, oversized or broken file contributes nothing.

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

struct ConfiguracaoExecucaoProjeto {
    QString name;
    QString command;
    QString debugCommand; // empty when there is none
    QString origem;       // ".lumora/run.json", ".vscode/tasks.json" or ".vscode/launch.json"

    bool permiteDebug() const { return !debugCommand.trimmed().isEmpty(); }
    bool operator==(const ConfiguracaoExecucaoProjeto&) const = default;
};

class ConfiguracoesExecucaoProjeto {
public:
    static constexpr qint64 kMaiorArquivo = 262'144;
    static constexpr int kMaiorComando = 4'000;
    static constexpr int kMaximo = 80;

    // The project folder's configurations: the three files in that order, entries without
    // a name or a command, with an over-long command or a NUL dropped, the first of equal
    // (name, command) pairs kept, at most 80.
    static QCoro::Task<QList<ConfiguracaoExecucaoProjeto>> descobrir(QString pasta);

    // The file's JSON object (comments and trailing commas allowed), or none.
    static std::optional<Json> jsonParaTeste(const QString& caminho);
    static QString semComentariosParaTeste(const QString& texto);
    // One literal word for a POSIX shell.
    static QString literalParaTeste(const QString& texto);
    // (command, debug command) of a launch entry; an empty command skips it.
    static std::pair<QString, QString> comandosLaunchParaTeste(const QString& programa,
                                                               const QString& argumentos,
                                                               const QString& runtime, const QString& tipo);

private:
    static void _lerLumora(const QString& pasta, QList<ConfiguracaoExecucaoProjeto>& lista);
    static void _lerTasksVsCode(const QString& pasta, QList<ConfiguracaoExecucaoProjeto>& lista);
    static void _lerLaunchVsCode(const QString& pasta, QList<ConfiguracaoExecucaoProjeto>& lista);
};
