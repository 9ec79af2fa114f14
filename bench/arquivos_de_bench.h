#pragma once

// Files the benchmarks that write and restore files set up.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <stdexcept>

inline void gravar(const QString& caminho, const QByteArray& bytes) {
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("bench: could not write a file");
}

inline QByteArray ler(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// `tamanho` bytes of letters; another `semente` gives other bytes of the same size.
inline QByteArray conteudo(qint64 tamanho, char semente) {
    QByteArray b(tamanho, '\0');
    for (qint64 i = 0; i < tamanho; ++i) b[i] = char('a' + (i * 7 + semente) % 26);
    return b;
}
