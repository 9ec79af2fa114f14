#pragma once

// The programs the AI uses on this computer (git, Node.js, …) and what a probe found of
// them. Shared by the probe and the system tools page.

#include <QString>
#include <optional>

// One program of the system tools table.
struct FerramentaDoSistema {
    QString id; // the command that is probed
    QString nome;
    QString proposito; // Portuguese; translated when shown
    QString paginaWindows;
    QString pagina;
    QString comandoApt;
    QString comandoBrew;

    // The install hint: the Homebrew command, else the apt command, else the download page.
    QString comoInstalar() const;
};

// One probed program: where it was found, empty when it is missing.
struct Achado {
    FerramentaDoSistema ferramenta;
    QString caminho;

    bool encontrado() const { return !caminho.isEmpty(); }
};

namespace ambiente {

// The program a failed shell command lacks, read from the command line and its output;
// none when the output does not say a command was not found.
std::optional<QString> ferramentaAusenteEm(const QString& comando, const QString& saida);

} // namespace ambiente
