#include "core/tarefas/recursos_da_arvore.h"

#include <QList>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarefas {

qint64 _somarMemoriaArvore(const QHash<qint64, qint64>& bytes, const QHash<qint64, qint64>& pais, qint64 raiz) {
    QHash<qint64, QList<qint64>> filhos;
    for (auto it = pais.constBegin(); it != pais.constEnd(); ++it)
        filhos[it.value()].append(it.key());
    qint64 soma = 0;
    QSet<qint64> vistos;
    QList<qint64> pilha{raiz};
    while (!pilha.isEmpty()) {
        const qint64 pid = pilha.takeLast();
        if (vistos.contains(pid)) continue;
        vistos.insert(pid);
        soma += bytes.value(pid, 0);
        pilha.append(filhos.value(pid));
    }
    return soma;
}

qint64 memoriaArvoreUnixBytes(const QString& listagem, qint64 raiz) {
    static const QRegularExpression quebras(u"[\r\n]+"_s);
    static const QRegularExpression brancos(u"\\s+"_s);
    QHash<qint64, qint64> bytes;
    QHash<qint64, qint64> pais;
    for (const QString& linha : listagem.split(quebras, Qt::SkipEmptyParts)) {
        const QStringList campos = linha.trimmed().split(brancos, Qt::SkipEmptyParts);
        if (campos.size() < 3) continue;
        bool okPid = false, okPai = false, okRss = false;
        const qint64 pid = campos[0].toLongLong(&okPid);
        const qint64 pai = campos[1].toLongLong(&okPai);
        const qint64 kib = campos[2].toLongLong(&okRss);
        if (!okPid || !okPai || !okRss || pid <= 0) continue;
        pais.insert(pid, pai);
        bytes.insert(pid, std::max<qint64>(kib, 0) * 1024);
    }
    return _somarMemoriaArvore(bytes, pais, raiz);
}

} // namespace tarefas
