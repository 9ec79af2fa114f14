#pragma once

// A folder of fake programs for the environment probe: small sh scripts that print a
// version, fail or hang, and count how often they ran. PATH can be narrowed to it, so the
// machine's own programs never take part.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

namespace apoio {

class ProgramasFalsos {
public:
    // A program named `nome` running `corpo` (sh); each run appends a line to its count file.
    void criar(const QString& nome, const QByteArray& corpo) {
        QFile f(_pasta.filePath(nome));
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\necho . >> '" + _pasta.filePath(nome + QStringLiteral(".vezes")).toUtf8() + "'\n" +
                corpo + "\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The real program `alvo` under its own name here (sh, head: what a shell loop needs).
    void ligar(const QString& alvo) { QFile::link(alvo, _pasta.filePath(QFileInfo(alvo).fileName())); }
    // How many times the program ran.
    int vezes(const QString& nome) const {
        QFile f(_pasta.filePath(nome + QStringLiteral(".vezes")));
        if (!f.open(QIODevice::ReadOnly)) return 0;
        return int(f.readAll().count('\n'));
    }
    QString pasta() const { return _pasta.path(); }
    // PATH holds only this folder from now on (the test program's own process).
    void soEstesNoPath() const { qputenv("PATH", _pasta.path().toUtf8()); }

private:
    QTemporaryDir _pasta;
};

} // namespace apoio
