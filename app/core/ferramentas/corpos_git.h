#pragma once

// The git tools: a guided, narrow use of git in the conversation's project through the
// git flow (fixed command lines, validated arguments), on this computer or in an SSH
// project's terminal.

#include "core/git/git_paralelo.h"

#include <QString>

class Ferramentas;
struct ChamadaDeFerramenta;

namespace corpos_git {

void registrar(Ferramentas& executor);

} // namespace corpos_git

namespace ferramentas {

// Trimmed and lower-cased: empty, "main", "master", "trunk", "develop", "producao",
// "production", or beginning with "release/".
bool branchProtegida(const QString& branch);

// The runner of an SSH project's git: the quoted command line in the conversation's
// terminal (exit code 127 and "O terminal do servidor não abriu." when it cannot open).
ExecutorDeGit _gitNoServidor(const ChamadaDeFerramenta& chamada);

} // namespace ferramentas
