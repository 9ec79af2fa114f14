#include "apoio/filas_tcp.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>

namespace apoio {

namespace {

// Each connection's line: sl local rem st tx:rx ...; a listening socket (0A) holds no bytes.
qint64 somar(const std::function<bool(quint16 local, quint16 remota)>& conta) {
    qint64 total = 0;
    for (const char* tabela : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f(QString::fromLatin1(tabela));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QList<QByteArray> linhas = f.readAll().split('\n');
        for (qsizetype i = 1; i < linhas.size(); ++i) {
            const QList<QByteArray> c = linhas[i].simplified().split(' ');
            if (c.size() < 5 || c[3] == "0A") continue;
            const auto porta = [](const QByteArray& endereco) {
                return quint16(endereco.mid(endereco.lastIndexOf(':') + 1).toUInt(nullptr, 16));
            };
            if (!conta(porta(c[1]), porta(c[2]))) continue;
            const QList<QByteArray> filas = c[4].split(':');
            if (filas.size() == 2) total += filas[0].toLongLong(nullptr, 16) + filas[1].toLongLong(nullptr, 16);
        }
    }
    return total;
}

} // namespace

qint64 filasDoSistema(const QList<quint16>& portas) {
    return somar([&](quint16 local, quint16 remota) { return portas.contains(local) || portas.contains(remota); });
}

qint64 filasDaConexao(quint16 umaPorta, quint16 outraPorta) {
    return somar([&](quint16 local, quint16 remota) {
        return (local == umaPorta && remota == outraPorta) || (local == outraPorta && remota == umaPorta);
    });
}

} // namespace apoio
