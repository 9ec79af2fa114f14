#pragma once

// Fake "gh" and "glab" programs on PATH: each run records its arguments (one file per
// argument, so texts with line breaks stay whole) and the hosting token of its environment,
// and prints the answer the test gave for its first two arguments ("pr view", "auth
// status"), with its error output and exit code; without one it prints "ok" and exits 0.
// Nothing reaches a network.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

namespace apoio {

class ForjaFalsa {
public:
    // Puts the fake programs first on PATH until the object goes.
    ForjaFalsa() : _pathAntes(qgetenv("PATH")) {
        for (const QString& nome : {QStringLiteral("gh"), QStringLiteral("glab")}) {
            QFile f(_pasta.filePath(nome));
            f.open(QIODevice::WriteOnly);
            const QByteArray d = _pasta.path().toUtf8();
            const QByteArray p = nome.toUtf8();
            // clang-format off
            f.write("#!/bin/sh\n"
                    "d='" + d + "'; p='" + p + "'\n"
                    "n=$(ls \"$d\" | grep -c \"^$p\\.chamada\\.[0-9]*\\.fim$\")\n"
                    "i=0\n"
                    "for a in \"$@\"; do printf '%s' \"$a\" > \"$d/$p.chamada.$n.$i\"; i=$((i+1)); done\n"
                    "printf '%s' \"$GH_TOKEN$GITLAB_TOKEN\" > \"$d/$p.chamada.$n.token\"\n"
                    "echo $i > \"$d/$p.chamada.$n.fim\"\n"
                    "k=\"$1-$2\"\n"
                    "if [ -f \"$d/$p.$k.erro\" ]; then cat \"$d/$p.$k.erro\" >&2; fi\n"
                    "if [ -f \"$d/$p.$k.saida\" ]; then cat \"$d/$p.$k.saida\"; exit $(cat \"$d/$p.$k.rc\"); fi\n"
                    "echo ok\n");
            // clang-format on
            f.close();
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", _pasta.path().toUtf8() + ':' + _pathAntes);
    }
    ~ForjaFalsa() { qputenv("PATH", _pathAntes); }
    ForjaFalsa(const ForjaFalsa&) = delete;
    ForjaFalsa& operator=(const ForjaFalsa&) = delete;

    // `programa` "gh" or "glab"; `comando` its first two arguments joined by a space.
    void responder(const QString& programa, const QString& comando, const QByteArray& saida, int codigo = 0) {
        const QString base = _pasta.filePath(programa + u'.' + QString(comando).replace(u' ', u'-'));
        QFile s(base + QStringLiteral(".saida"));
        s.open(QIODevice::WriteOnly);
        s.write(saida);
        QFile rc(base + QStringLiteral(".rc"));
        rc.open(QIODevice::WriteOnly);
        rc.write(QByteArray::number(codigo));
    }
    // What the program writes on its standard error for `comando` (a forge's refusal: "HTTP 401").
    void responderErro(const QString& programa, const QString& comando, const QByteArray& erro) {
        QFile e(_pasta.filePath(programa + u'.' + QString(comando).replace(u' ', u'-') +
                                QStringLiteral(".erro")));
        e.open(QIODevice::WriteOnly);
        e.write(erro);
    }
    // The hosting token run `n` of `programa` found in its environment (GH_TOKEN, GITLAB_TOKEN).
    QString tokenDaChamada(const QString& programa, int n) const {
        QFile f(_pasta.filePath(programa + QStringLiteral(".chamada.") + QString::number(n) +
                                QStringLiteral(".token")));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll());
    }
    // Every run of `programa`, in order, as its arguments.
    QList<QStringList> chamadas(const QString& programa) const {
        QList<QStringList> r;
        for (int n = 0;; ++n) {
            const QString prefixo = _pasta.filePath(programa + QStringLiteral(".chamada.") + QString::number(n));
            QFile fim(prefixo + QStringLiteral(".fim"));
            if (!fim.open(QIODevice::ReadOnly)) break;
            const int total = fim.readAll().trimmed().toInt();
            QStringList args;
            for (int i = 0; i < total; ++i) {
                QFile a(prefixo + u'.' + QString::number(i));
                a.open(QIODevice::ReadOnly);
                args << QString::fromUtf8(a.readAll());
            }
            r << args;
        }
        return r;
    }
    // The runs of `programa` whose first two arguments are `comando`.
    QList<QStringList> chamadas(const QString& programa, const QString& comando) const {
        QList<QStringList> r;
        for (const QStringList& c : chamadas(programa))
            if (c.mid(0, 2).join(u' ') == comando) r << c;
        return r;
    }
    QString pasta() const { return _pasta.path(); }

private:
    QTemporaryDir _pasta;
    QByteArray _pathAntes;
};

} // namespace apoio
