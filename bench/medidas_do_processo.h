#pragma once

// What this process holds, read from /proc/self, for the benchmarks that report memory.

#include <QByteArray>
#include <QFile>
#include <QString>

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"); -1 when it cannot be read.
inline qint64 memoriaKiB(const char* chave) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray prefixo = QByteArray(chave) + ':';
    for (const QByteArray& linha : f.readAll().split('\n'))
        if (linha.startsWith(prefixo)) return linha.mid(prefixo.size()).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Starts the peak ("VmHWM") again from what the process holds now; false where the kernel
// does not allow it.
inline bool zerarPico() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}
