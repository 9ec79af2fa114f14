#pragma once

// Resource samples of long command tasks (processor, memory and disk of the computer and of
// the task, battery and full screen), kept for 30 minutes per task, the machine-pressure rule
// and the form a paired device's long-task page reads them in. On this computer a sample is
// read from /proc and /sys off the interface thread; the full-screen state comes from the
// native host.

#include "core/base/json.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct AmostraRecursosTarefa {
    qint64 em = 0; // ms since the epoch
    std::optional<double> cpuPc;
    std::optional<double> memoriaPcMb;
    std::optional<double> discoLivreMb;
    std::optional<double> cpuTarefa;
    std::optional<double> memoriaTarefaMb;
    std::optional<double> discoTarefaMb;
    bool naBateria = false;
    bool telaCheia = false;

    // {"at", "cpuPc", "memoryPcMb", "freeDiskMb", "cpuTask", "memoryTaskMb", "taskDiskMb"}:
    // a value that is absent, not finite or negative is left out with its key.
    Json paraPainelPareado() const;
};

// Since when one task's machine has had its processor above 90 %.
struct PressaoTarefaLonga {
    std::optional<qint64> acimaDesde;
    // Records a reading (a CPU that is unknown, not finite or at most 90 clears the start) and
    // answers whether it has been above for 20 s or more.
    bool avaliar(qint64 quandoMs, std::optional<double> cpu);
};

// The program's one is the root's; a test of the samples alone makes its own.
class RecursosTarefaLonga : public QObject {
    Q_OBJECT
public:
    RecursosTarefaLonga() = default;
    inline static constexpr qint64 kJanelaMs = 30 * 60 * 1000;
    inline static constexpr int kAmostrasPorTarefa = 180;
    inline static constexpr int kTarefas = 32;
    inline static constexpr qint64 kIntervaloMs = 10'000;

    using Coletor = std::function<QCoro::Task<std::optional<AmostraRecursosTarefa>>()>;
    // One collection for the task: none while another runs for it, within 10 s of the start of
    // the previous one, or when the collector found nothing (which clears its pressure state).
    // A failing collector's error is passed on.
    QCoro::Task<std::optional<AmostraRecursosTarefa>> medir(QString tarefaId, Coletor coletor);
    // The same with this computer's sample (`recursos_tarefa_longa::coletorLocal`).
    QCoro::Task<std::optional<AmostraRecursosTarefa>> medirLocal(QString tarefaId);

    // Appends (samples 30 minutes older than the new one go, at most 180 are kept), makes the
    // task the most recently registered, forgets the least recently registered beyond 32
    // tasks, and notifies.
    void registrar(const QString& tarefaId, AmostraRecursosTarefa amostra);
    // The samples not later than now and at most 30 minutes old, oldest first.
    QList<AmostraRecursosTarefa> de(const QString& tarefaId) const;
    // The machine of that task is under pressure with this sample.
    bool sobPressao(const QString& tarefaId, const AmostraRecursosTarefa& amostra);
    // Task ids with samples, least recently registered first.
    QStringList tarefas() const { return _ordem; }

Q_SIGNALS:
    void mudou();

private:
    void _esquecer(const QString& tarefaId);

    QHash<QString, QList<AmostraRecursosTarefa>> _amostras;
    QStringList _ordem;
    QHash<QString, PressaoTarefaLonga> _pressoes;
    QSet<QString> _medindo;
    QHash<QString, qint64> _ultimaColeta;
};

namespace recursos_tarefa_longa {

// Busy and total jiffies of the first "cpu " line of /proc/stat.
struct TemposDeCpu {
    quint64 total = 0;
    quint64 ocioso = 0;
};
std::optional<TemposDeCpu> lerProcStat(const QByteArray& texto);
// The busy share between two readings, percent; none when no time passed.
std::optional<double> cpuEntre(const TemposDeCpu& antes, const TemposDeCpu& depois);
// Memory in use in MiB from /proc/meminfo: MemTotal minus MemAvailable.
std::optional<double> lerMemoriaEmUsoMb(const QByteArray& meminfo);
// Whether the computer runs on its battery, from the folders of /sys/class/power_supply: a
// mains or USB supply that is online means no; else a battery whose status is "Discharging"
// means yes. No supplies: no.
bool naBateria(const QString& pastaDasFontes);

// Where the collector reads (tests point them at folders of their own).
struct FontesDaTarefa {
    QString proc = QStringLiteral("/proc");
    QString fontesDeEnergia = QStringLiteral("/sys/class/power_supply");
    // The folder whose disk's free space is sampled; empty: the current folder.
    QString pastaDoDisco;
};
FontesDaTarefa& fontes();

// One machine sample of this computer: CPU over a quarter of a second, memory in use, free
// disk, battery (all read off the interface thread), then the full-screen state. None when
// /proc cannot be read.
QCoro::Task<std::optional<AmostraRecursosTarefa>> coletarRecursosLocais();
// Asks the native host (channel "lumora/recursos", method "telaCheia"); a failure is false.
QCoro::Task<bool> _telaCheia();
// What `medirLocal` collects with; tests put a collector of their own.
RecursosTarefaLonga::Coletor& coletorLocal();

} // namespace recursos_tarefa_longa
