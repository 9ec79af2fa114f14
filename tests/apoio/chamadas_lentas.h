#pragma once

// System calls of this process made slow for real, for tests of what must not wait on them:
// strace, attached to this whole process and following the children it starts, holds each
// call of one kind at its entry for a given time before letting the kernel run it (every one
// of them, or only those on one path: the listing of a folder, say). Let go by soltar() or at
// the end. strace is one of the test dependencies (scripts/pacotes-debian.txt): a machine
// where it cannot attach leaves ativa() false with the reason in erro, and the test fails.

#include <QProcess>
#include <QString>

namespace apoio {

class ChamadasLentas {
public:
    // `chamada`: the system call's name ("execve", "getdents64"); `caminho`: only the calls on
    // this path or a descriptor of it, when given.
    ChamadasLentas(const QString& chamada, qint64 atrasoUs, const QString& caminho = {});
    ~ChamadasLentas();
    ChamadasLentas(const ChamadasLentas&) = delete;
    ChamadasLentas& operator=(const ChamadasLentas&) = delete;

    bool ativa() const;
    // Ends strace and waits until this process has no tracer: every call held goes on.
    void soltar();
    QString erro;

    // The tracer of this process named in its status, 0 when none.
    static qint64 rastreador();
    // Whether a thread of this process is inside the system call numbered `numero` now.
    static bool algumaThreadNaChamada(int numero);

private:
    QProcess _strace;
};

} // namespace apoio
