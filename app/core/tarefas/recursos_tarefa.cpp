/*
 * Collects resource samples for long tasks, limits how often that happens and keeps a short
 * history. `medir` guards the collector run and returns the sample without storing it; `registrar`
 * is the separate call that stores it and emits `mudou`, and `sobPressao` feeds it to the task's
 * pressure state. The local collector reads the system files on a pool thread and then asks the
 * native host about full screen. Samples, pressure and collection times are keyed by task id, and
 * `_esquecer` drops them together when a task falls out of the registration order.
 */
#include "core/tarefas/recursos_tarefa.h"

#include "core/base/relogio.h"
#include "plataforma/canal_de_metodos.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

using namespace Qt::StringLiterals;

Json AmostraRecursosTarefa::paraPainelPareado() const {
    Json m = Json::object();
    m["at"] = em;
    const auto por = [&m](const char* chave, const std::optional<double>& v) {
        if (v && std::isfinite(*v) && *v >= 0) m[chave] = *v;
    };
    por("cpuPc", cpuPc);
    por("memoryPcMb", memoriaPcMb);
    por("freeDiskMb", discoLivreMb);
    por("cpuTask", cpuTarefa);
    por("memoryTaskMb", memoriaTarefaMb);
    por("taskDiskMb", discoTarefaMb);
    return m;
}

bool PressaoTarefaLonga::avaliar(qint64 quandoMs, std::optional<double> cpu) {
    if (cpu && std::isfinite(*cpu) && *cpu > 90) {
        if (!acimaDesde) acimaDesde = quandoMs;
    } else {
        acimaDesde.reset();
    }
    // Readings above 90 at 0, 10'000 and 20'000 ms make the third answer true; a reading of 90 in
    // between starts the count again.
    return acimaDesde && quandoMs - *acimaDesde >= 20'000;
}

QCoro::Task<std::optional<AmostraRecursosTarefa>> RecursosTarefaLonga::medir(QString tarefaId, Coletor coletor) {
    if (_medindo.contains(tarefaId)) co_return std::nullopt;
    // Marked before the first suspension, so a second call that arrives while the collector waits
    // is turned away. Each later way out has to take the mark off again.
    _medindo.insert(tarefaId);
    const qint64 agora = relogio::agoraMs();
    // The last condition lets a collection through when the clock was set back; without it the
    // task would wait until the clock caught up.
    if (const auto ultima = _ultimaColeta.constFind(tarefaId);
        ultima != _ultimaColeta.cend() && agora - *ultima < kIntervaloMs && agora >= *ultima) {
        _medindo.remove(tarefaId);
        co_return std::nullopt;
    }
    // Stored before the collector runs, so one that fails or finds nothing is not tried again
    // until the interval has passed.
    _ultimaColeta.insert(tarefaId, agora);
    std::optional<AmostraRecursosTarefa> amostra;
    std::exception_ptr falha;
    try {
        amostra = co_await coletor();
    } catch (...) {
        // Held back so that the mark comes off before the error leaves; otherwise this task could
        // not be measured again.
        falha = std::current_exception();
    }
    _medindo.remove(tarefaId);
    if (falha) std::rethrow_exception(falha);
    // With a gap in the readings, the time above the limit is no longer known to be unbroken.
    if (!amostra) _pressoes.remove(tarefaId);
    co_return amostra;
}

QCoro::Task<std::optional<AmostraRecursosTarefa>> RecursosTarefaLonga::medirLocal(QString tarefaId) {
    return medir(std::move(tarefaId), recursos_tarefa_longa::coletorLocal());
}

void RecursosTarefaLonga::_esquecer(const QString& tarefaId) {
    _amostras.remove(tarefaId);
    _pressoes.remove(tarefaId);
    _ultimaColeta.remove(tarefaId);
    _ordem.removeAll(tarefaId);
}

void RecursosTarefaLonga::registrar(const QString& tarefaId, AmostraRecursosTarefa amostra) {
    // Moves the id to the end; the front of the list is the next to be forgotten.
    _ordem.removeAll(tarefaId);
    _ordem.append(tarefaId);
    QList<AmostraRecursosTarefa>& lista = _amostras[tarefaId];
    // Measured from the new sample's time, not from the clock.
    const qint64 corte = amostra.em - kJanelaMs;
    lista.removeIf([corte](const AmostraRecursosTarefa& a) { return a.em < corte; });
    lista.append(amostra);
    if (lista.size() > kAmostrasPorTarefa) lista.remove(0, lista.size() - kAmostrasPorTarefa);
    while (_ordem.size() > kTarefas)
        _esquecer(_ordem.first());
    Q_EMIT mudou();
}

QList<AmostraRecursosTarefa> RecursosTarefaLonga::de(const QString& tarefaId) const {
    const qint64 agora = relogio::agoraMs();
    QList<AmostraRecursosTarefa> r;
    // Filtered again by the clock: `registrar` trims only when a sample arrives, so a task that
    // went quiet may still hold old ones.
    for (const AmostraRecursosTarefa& a : _amostras.value(tarefaId))
        if (a.em <= agora && a.em >= agora - kJanelaMs) r << a;
    return r;
}

bool RecursosTarefaLonga::sobPressao(const QString& tarefaId, const AmostraRecursosTarefa& amostra) {
    // This records a reading as well as answering, so the samples of a task have to come in time
    // order. The first call for a task creates its state.
    return _pressoes[tarefaId].avaliar(amostra.em, amostra.cpuPc);
}

namespace recursos_tarefa_longa {

std::optional<TemposDeCpu> lerProcStat(const QByteArray& texto) {
    for (const QByteArray& linha : texto.split('\n')) {
        // The space matters: "cpu0" and the like are the lines of single processors.
        if (!linha.startsWith("cpu ")) continue;
        const QList<QByteArray> campos = linha.simplified().split(' ');
        // user nice system idle iowait irq softirq steal (guest times are inside user and nice).
        if (campos.size() < 5) return std::nullopt;
        TemposDeCpu t;
        for (qsizetype i = 1; i < campos.size() && i <= 8; ++i) {
            bool ok = false;
            const quint64 v = campos[i].toULongLong(&ok);
            if (!ok) return std::nullopt;
            t.total += v;
            // Fields 4 and 5 are idle and iowait, so waiting for a disk does not count as busy.
            if (i == 4 || i == 5) t.ocioso += v;
        }
        return t;
    }
    return std::nullopt;
}

std::optional<double> cpuEntre(const TemposDeCpu& antes, const TemposDeCpu& depois) {
    // The counters are unsigned: one that went back would wrap to a huge difference, so such a
    // pair gives no reading.
    if (depois.total <= antes.total || depois.ocioso < antes.ocioso) return std::nullopt;
    const double total = double(depois.total - antes.total);
    const double ocioso = double(depois.ocioso - antes.ocioso);
    // From total 1000 and idle 800 to total 1200 and idle 950: 100 * (200 - 150) / 200 = 25.
    return std::clamp(100.0 * (total - ocioso) / total, 0.0, 100.0);
}

std::optional<double> lerMemoriaEmUsoMb(const QByteArray& meminfo) {
    std::optional<qint64> total, disponivel;
    for (const QByteArray& linha : meminfo.split('\n')) {
        const QList<QByteArray> campos = linha.simplified().split(' ');
        if (campos.size() < 2) continue;
        bool ok = false;
        const qint64 kib = campos[1].toLongLong(&ok);
        if (!ok) continue;
        if (campos[0] == "MemTotal:") total = kib;
        else if (campos[0] == "MemAvailable:") disponivel = kib;
    }
    if (!total || !disponivel || *disponivel > *total) return std::nullopt;
    // The file counts in KiB: 8388608 in total with 6291456 available leaves 2097152 in use, which
    // is 2048 MiB.
    return double(*total - *disponivel) / 1024.0;
}

namespace {

// A file that cannot be opened reads as empty, which the parsers answer with no reading and
// `naBateria` with no match. At most 1 MiB is read.
QByteArray lerPequeno(const QString& caminho) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.read(1 << 20);
}

QString linhaDe(const QString& caminho) {
    return QString::fromLatin1(lerPequeno(caminho)).trimmed();
}

// What the worker thread reads.
struct LeituraDaMaquina {
    std::optional<double> cpu;
    std::optional<double> memoriaMb;
    std::optional<double> discoLivreMb;
    bool bateria = false;
    bool procLido = false;
};

LeituraDaMaquina lerMaquina(FontesDaTarefa f) {
    LeituraDaMaquina r;
    const auto antes = lerProcStat(lerPequeno(f.proc + u"/stat"_s));
    // The CPU share needs two counter readings some time apart; this blocks its thread meanwhile,
    // so it must stay off the interface thread.
    QThread::msleep(250);
    const auto depois = lerProcStat(lerPequeno(f.proc + u"/stat"_s));
    r.procLido = antes && depois;
    // The share can still be missing here, when the counters did not move between the readings;
    // the rest of the sample is kept.
    if (r.procLido) r.cpu = cpuEntre(*antes, *depois);
    r.memoriaMb = lerMemoriaEmUsoMb(lerPequeno(f.proc + u"/meminfo"_s));
    const QStorageInfo disco(f.pastaDoDisco.isEmpty() ? QDir::currentPath() : f.pastaDoDisco);
    if (disco.isValid() && disco.isReady()) r.discoLivreMb = double(disco.bytesAvailable()) / 1'048'576.0;
    r.bateria = naBateria(f.fontesDeEnergia);
    return r;
}

} // namespace

bool naBateria(const QString& pastaDasFontes) {
    const QDir dir(pastaDasFontes);
    bool externaLigada = false;
    bool descarregando = false;
    for (const QString& nome : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        const QString base = dir.filePath(nome);
        const QString tipo = linhaDe(base + u"/type"_s);
        if (tipo == u"Mains" || tipo == u"USB") {
            if (linhaDe(base + u"/online"_s) == u"1") externaLigada = true;
        } else if (tipo == u"Battery") {
            if (linhaDe(base + u"/status"_s) == u"Discharging") descarregando = true;
        }
    }
    return !externaLigada && descarregando;
}

FontesDaTarefa& fontes() {
    static FontesDaTarefa f;
    return f;
}

QCoro::Task<bool> _telaCheia() {
    try {
        const Json r = co_await CanalDeMetodos::de(u"lumora/recursos"_s).invocar(u"telaCheia"_s);
        co_return r.is_boolean() && r.get<bool>();
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<std::optional<AmostraRecursosTarefa>> coletarRecursosLocais() {
    // Named before the wait (core/base/gcc12.h).
    auto trabalho = [f = fontes()] { return lerMaquina(f); };
    // The job works on its own copy of the sources, so a later change to `fontes()` does not reach
    // a read already under way.
    QFuture<LeituraDaMaquina> feito = QtConcurrent::run(std::move(trabalho));
    const LeituraDaMaquina lida = co_await feito;
    if (!lida.procLido) co_return std::nullopt;
    AmostraRecursosTarefa a;
    a.cpuPc = lida.cpu;
    a.memoriaPcMb = lida.memoriaMb;
    a.discoLivreMb = lida.discoLivreMb;
    a.naBateria = lida.bateria;
    a.telaCheia = co_await _telaCheia();
    // Stamped after both waits, so the time is that of the finished sample and not of its start.
    a.em = relogio::agoraMs();
    co_return a;
}

RecursosTarefaLonga::Coletor& coletorLocal() {
    static RecursosTarefaLonga::Coletor c = [] { return coletarRecursosLocais(); };
    return c;
}

} // namespace recursos_tarefa_longa
