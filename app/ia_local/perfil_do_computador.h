#pragma once

// What this computer can carry for local AI: memory, the processor with its cores and vector
// instruction sets, every graphics card with its memory, and the free disk space of the
// models' volume. The analyser measures it with the system's own tools and files through two
// replaceable collaborators (a command runner and a file reader), so tests feed it fixed
// outputs. A probe never fails: a missing tool, one that fails without output or runs past
// 20 s gives nothing, and each parser turns missing or malformed input into its defaults.

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

enum class FabricanteGpu { nvidia, amd, intel, apple, outra };

struct GpuDetectada {
    QString nome;
    std::optional<double> temperatura;
    FabricanteGpu fabricante = FabricanteGpu::outra;
    // 0 when unknown (and for Apple Silicon).
    qint64 vram = 0;
    std::optional<qint64> vramLivre;
    // The card uses the main memory.
    bool integrada = false;
    // The keys in the order of their names.
    Json toJson() const;
};

struct PerfilDoComputador {
    QString sistema;
    QString arquitetura;
    qint64 ramTotal = 0;
    qint64 ramLivre = 0;
    QString cpu;
    int nucleosFisicos = 1;
    int nucleosLogicos = 1;
    bool avx2 = false;
    bool avx512 = false;
    bool appleSilicon = false;
    QList<GpuDetectada> gpus;
    std::optional<qint64> discoLivre;
    QString pasta;

    // The discrete card with the most memory (the earlier of equal ones); none without one.
    const GpuDetectada* melhorGpu() const;
    // The keys in the order of their names; "discoLivre" only when measured, never "pasta".
    Json toJson() const;
};

namespace perfil_do_computador {

QString nomeDoFabricante(FabricanteGpu f);
FabricanteGpu fabricantePeloNome(const QString& nome);
bool pareceIntegrada(const QString& nome, qint64 vram);
// Available bytes from the last line of `df -Pk`.
std::optional<qint64> lerDf(const QString& saida);
struct MemoriaDoComputador {
    qint64 total = 0;
    qint64 livre = 0;
};
MemoriaDoComputador lerMeminfo(const QString& texto);
struct Processador {
    QString cpu;
    int fisicos = 1;
    int logicos = 1;
    bool avx2 = false;
    bool avx512 = false;
};
Processador lerCpuinfo(const QString& texto);
QList<GpuDetectada> lerNvidiaSmi(const QString& saida);
// The other systems' outputs, kept pure so the profile a paired device or a test hands over
// reads the same way.
QHash<QString, QString> lerSysctl(const QString& saida);
// Bytes a new program can take, from the page counts of `vm_stat`.
qint64 lerVmStat(const QString& saida);
QList<GpuDetectada> lerSystemProfilerGpu(const QString& json);
// The Windows script's JSON object with the nvidia-smi cards; throws std::runtime_error when
// the text is not a JSON object.
PerfilDoComputador lerPerfilWindows(const QString& json, const QString& arquitetura, const QString& pasta,
                                    const QList<GpuDetectada>& nvidia, bool avx2, bool avx512);

} // namespace perfil_do_computador

class AnalisadorDoComputador {
public:
    // Runs a program (no shell) and gives its standard output, or none.
    using Executar =
        std::function<QCoro::Task<std::optional<QString>>(QString programa, QStringList argumentos)>;
    // The text of a file, or none.
    using Ler = std::function<std::optional<QString>(QString caminho)>;

    AnalisadorDoComputador(Executar executar = {}, Ler ler = {});

    // Measures afresh; `pasta` is the folder whose volume's free space is wanted (empty: none).
    QCoro::Task<PerfilDoComputador> analisar(QString pasta);

    // Output when the program exits with 0 or printed something; none when it cannot start,
    // prints nothing and fails, or runs past 20 s (it is then stopped with its whole group).
    static QCoro::Task<std::optional<QString>> executarDeVerdade(QString programa, QStringList argumentos);
    // A regular file read to its end under a ceiling; none on any failure.
    static std::optional<QString> lerDeVerdade(QString caminho);

private:
    QCoro::Task<QList<GpuDetectada>> _gpusLinuxSysfs(bool nvidiaSmiDeuPlacas);

    Executar _executar;
    Ler _ler;
};
