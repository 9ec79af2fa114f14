/*
 * Turns process listings and /proc stat text into figures for one process tree. The listing
 * functions parse lines into a pid-to-parent map, with a side map of values where one is needed,
 * and then visit the tree from the root, counting or adding. Nothing is kept between calls and no
 * process is started: the caller supplies the text and, for CPU use, the difference between two
 * readings.
 */
#include "core/tarefas/recursos_da_arvore.h"

#include <QList>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tarefas {

namespace {

// Walks the root's tree once, calling `visitar` for every member (the root included).
template <typename F>
void percorrer(const QHash<qint64, qint64>& pais, qint64 raiz, F&& visitar) {
    // Turned round to parent -> children first, so the walk need not search the whole map for each
    // member.
    QHash<qint64, QList<qint64>> filhos;
    for (auto it = pais.constBegin(); it != pais.constEnd(); ++it)
        filhos[it.value()].append(it.key());
    QSet<qint64> vistos;
    QList<qint64> pilha{raiz};
    while (!pilha.isEmpty()) {
        const qint64 pid = pilha.takeLast();
        // Parent links can form a loop (1 -> 2 -> 1, or a pid that is its own parent); skipping
        // what was seen ends the walk.
        if (vistos.contains(pid)) continue;
        vistos.insert(pid);
        visitar(pid);
        pilha.append(filhos.value(pid));
    }
}

// The lines of a listing split into fields; `minimo` fields and a pid above 0 and a numeric
// parent are required. `valor` reads the third field (when asked for) and answers whether it
// parsed.
template <typename V>
void lerListagem(const QString& listagem, int minimo, QHash<qint64, qint64>& pais, V&& valor) {
    static const QRegularExpression quebras(u"[\r\n]+"_s);
    static const QRegularExpression brancos(u"\\s+"_s);
    for (const QString& linha : listagem.split(quebras, Qt::SkipEmptyParts)) {
        const QStringList campos = linha.trimmed().split(brancos, Qt::SkipEmptyParts);
        if (campos.size() < minimo) continue;
        bool okPid = false, okPai = false;
        const qint64 pid = campos[0].toLongLong(&okPid);
        const qint64 pai = campos[1].toLongLong(&okPai);
        if (!okPid || !okPai || pid <= 0) continue;
        // Checked before the link is stored: a process whose value is unreadable is not linked to
        // its parent, so the root no longer reaches its descendants through it either.
        if (!valor(pid, campos)) continue;
        pais.insert(pid, pai);
    }
}

} // namespace

int _contarArvore(const QHash<qint64, qint64>& pais, qint64 raiz) {
    int n = 0;
    percorrer(pais, raiz, [&n](qint64) { ++n; });
    return n;
}

int processosArvoreUnix(const QString& listagem, qint64 raiz) {
    QHash<qint64, qint64> pais;
    lerListagem(listagem, 2, pais, [](qint64, const QStringList&) { return true; });
    return _contarArvore(pais, raiz);
}

double cpuArvorePercentual(const QString& listagem, qint64 raiz, int processadores) {
    QHash<qint64, qint64> pais;
    QHash<qint64, double> cpu;
    lerListagem(listagem, 3, pais, [&cpu](qint64 pid, const QStringList& campos) {
        QString texto = campos[2];
        texto.replace(u',', u'.');
        bool ok = false;
        const double v = texto.toDouble(&ok);
        if (!ok || !std::isfinite(v)) return false;
        cpu.insert(pid, std::max(v, 0.0));
        return true;
    });
    double soma = 0;
    percorrer(pais, raiz, [&](qint64 pid) { soma += cpu.value(pid, 0.0); });
    // Members at 150 and 50 on 4 processors give 200 / 4 = 50.
    return std::clamp(soma / std::max(processadores, 1), 0.0, 100.0);
}

qint64 somarMemoriaArvore(const QHash<qint64, qint64>& bytes, const QHash<qint64, qint64>& pais,
                          qint64 raiz) {
    qint64 soma = 0;
    percorrer(pais, raiz, [&](qint64 pid) { soma += bytes.value(pid, 0); });
    return soma;
}

qint64 memoriaArvoreUnixBytes(const QString& listagem, qint64 raiz) {
    QHash<qint64, qint64> bytes;
    QHash<qint64, qint64> pais;
    lerListagem(listagem, 3, pais, [&bytes](qint64 pid, const QStringList& campos) {
        bool ok = false;
        const qint64 kib = campos[2].toLongLong(&ok);
        if (!ok) return false;
        bytes.insert(pid, std::max<qint64>(kib, 0) * 1024);
        return true;
    });
    return somarMemoriaArvore(bytes, pais, raiz);
}

std::optional<quint64> tempoDeCpuDoStat(const QByteArray& linha) {
    // The name between parentheses may hold anything, ')' and spaces included: the fields
    // start after the last one.
    const qsizetype fim = linha.lastIndexOf(')');
    if (fim < 0) return std::nullopt;
    const QList<QByteArray> campos = linha.mid(fim + 1).simplified().split(' ');
    // Counted from the state (field 3): utime, stime, cutime and cstime are fields 14 to 17.
    if (campos.size() < 15) return std::nullopt;
    quint64 ticks = 0;
    // Index 0 is field 3, so field 14 is index 11 and field 17 is index 14, the fifteenth entry.
    for (qsizetype i = 11; i <= 14; ++i) {
        bool ok = false;
        const qint64 v = campos[i].toLongLong(&ok);
        if (!ok) return std::nullopt;
        ticks += quint64(std::max<qint64>(v, 0));
    }
    return ticks;
}

std::optional<double> cpuEntreLeituras(qint64 ticks, qint64 ms, long ticksPorSegundo, int processadores) {
    if (ms <= 0 || ticksPorSegundo <= 0) return std::nullopt;
    // A negative difference, as when a process leaves the tree between readings, counts as no use.
    const double segundosDeCpu = double(std::max<qint64>(ticks, 0)) / double(ticksPorSegundo);
    // The factor is 1000 ms per second times 100 percent. 50 ticks at 100 per second over 1000 ms
    // on 2 processors: 0.5 * 100000 / 1000 / 2 = 25.
    const double percentual = segundosDeCpu * 100'000.0 / double(ms) / double(std::max(processadores, 1));
    return std::clamp(percentual, 0.0, 100.0);
}

} // namespace tarefas
