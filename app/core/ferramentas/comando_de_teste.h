#pragma once

// The verification commands the project index detects ("npm run test", "./gradlew test"…)
// run what the project's own files say: a package script, a build file. Before the first run
// of each in a project the person reads what it runs, as far as those files tell; the answer
// is remembered for that project until what it runs changes.

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

class Store;

namespace comando_de_teste {

// What one detected command runs.
struct OrigemDoComando {
    // The file that defines it ("package.json", "build.gradle"…); empty when none is known.
    QString arquivo;
    // For a package script, the scripts that run, in order ("pretest", "test", "posttest"),
    // each as "name: text"; none for a build file.
    std::optional<QString> script;
    // Changes whenever what runs changes: the scripts' text, else the defining file's bytes.
    QString impressao;
};

// The defining files are read beneath the project folder through its fence, at most
// 262,144 bytes each, on a worker; a missing, oversized or broken file gives an empty origin.
QCoro::Task<OrigemDoComando> origem(QString pasta, QString comando);

// The person let this command run in this project folder while it ran what `impressao` names;
// the answers live in the preferences of `loja`.
bool aprovado(Store& loja, const QString& pasta, const QString& comando, const QString& impressao);
// Remembers that answer (the newest 200 answers are kept).
QCoro::Task<> aprovar(Store& loja, QString pasta, QString comando, QString impressao);
inline constexpr int kAprovacoesGuardadas = 200;

} // namespace comando_de_teste
