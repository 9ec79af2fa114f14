#pragma once

// A new local project: its folder made under a parent the person chose, with the name they
// typed, and, when asked, a git repository started in it through the one git executor.

#include <QCoro/QCoroTask>
#include <QString>

namespace criacao_de_projeto {

// Why a name cannot be a project folder's ("" when it can): blank, "." or "..", a path
// separator or a control character in it, or longer than a file name may be. Translated.
QString problemaDoNome(const QString& nome);

struct ResultadoDaCriacao {
    // The folder made; empty when nothing was made (erro says why).
    QString caminho;
    // Translated; empty when the folder was made.
    QString erro;
    // The repository was started.
    bool git = false;
    // Translated: why git was not started although asked; the folder stays made.
    QString avisoDoGit;
};

// Makes `pai`/`nome` (the name trimmed): `pai` must be an existing folder, the new one must not
// exist (a link or a file under the name counts), and only that one folder is made. With
// `iniciarGit`, runs "git init" in it; a git that is missing or fails leaves the folder made
// and says so in avisoDoGit.
QCoro::Task<ResultadoDaCriacao> criar(QString pai, QString nome, bool iniciarGit);

} // namespace criacao_de_projeto
