/*
 * Checks how a computer's hardware profile is built, from the text parsers up to a whole analysis.
 * The parser tests hand literal program output to free functions and compare byte counts and
 * names. The analysis tests drive AnalisadorDoComputador through Maquina, which answers its two
 * dependencies, running a program and reading a file, from tables. Two tests call the static
 * functions that start real processes instead. Readings such as free disk, free video memory and
 * temperature stay unset when they could not be taken, which is kept apart from zero.
 */
#include "ia_local/perfil_do_computador.h"

#include "apoio/programas_falsos.h"
#include "apoio/tarefa.h"
#include "core/base/depuracao.h"

#include <QHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
namespace pc = perfil_do_computador;

namespace {

// The analyser on fixed files and fixed program outputs; every run is recorded.
struct Maquina {
    QHash<QString, QString> arquivos;
    QHash<QString, QString> saidas; // program name → output
    QStringList chamadas;
    // Both lambdas capture this and look the tables up at call time, so the Maquina must outlive
    // the analyser and its tasks, and entries added after this call still count.
    AnalisadorDoComputador analisador() {
        return AnalisadorDoComputador(
            [this](QString programa, QStringList argumentos) -> QCoro::Task<std::optional<QString>> {
                // Recorded before the lookup, so a program that is not in the table leaves a trace
                // too. Program and arguments become one string, such as "df -Pk /modelos".
                chamadas << (programa + u' ' + argumentos.join(u' '));
                if (!saidas.contains(programa)) co_return std::nullopt;
                co_return saidas.value(programa);
            },
            [this](QString caminho) -> std::optional<QString> {
                if (!arquivos.contains(caminho)) return std::nullopt;
                return arquivos.value(caminho);
            });
    }
};

// Writes one block per logical processor. Core ids restart at 0 in each package, so cpuinfo(2, 4,
// 2) gives 16 blocks with core ids 0 to 3 in both packages; a reader that counted core ids alone
// would find 4 physical cores, not 8.
QString cpuinfo(int pacotes, int nucleos, int threadsPorNucleo) {
    QString t;
    int n = 0;
    for (int p = 0; p < pacotes; ++p)
        for (int c = 0; c < nucleos; ++c)
            for (int h = 0; h < threadsPorNucleo; ++h) {
                t += u"processor\t: %1\nmodel name\t: Ryzen Teste 7\nphysical id\t: %2\ncore id\t\t: %3\n"
                     u"flags\t\t: fpu sse avx2 avx512f\n\n"_s.arg(n++)
                         .arg(p)
                         .arg(c);
            }
    return t;
}

} // namespace

TEST(PerfilDoComputador, MemoriaDoProcMeminfo) {
    const auto com =
        pc::lerMeminfo(u"MemTotal:       16384000 kB\nMemFree:  1000 kB\nMemAvailable:   8192000 kB\n"_s);
    EXPECT_EQ(com.total, 16'384'000LL * 1024);
    EXPECT_EQ(com.livre, 8'192'000LL * 1024);
    // Without MemAvailable the free memory is the sum 100 + 20 + 30 = 150 kB. SwapCached ends in
    // the word Cached, so a loose search for that name would add 999.
    const auto sem = pc::lerMeminfo(
        u"MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 20 kB\nCached: 30 kB\nSwapCached: 999 kB\n"_s);
    EXPECT_EQ(sem.livre, 150 * 1024);
    // A number too large for 64 bits reads as 0 instead of wrapping round to a plausible size.
    EXPECT_EQ(pc::lerMeminfo(u"MemTotal: 99999999999999999999999 kB\n"_s).total, 0);
    EXPECT_EQ(pc::lerMeminfo({}).total, 0);
}

TEST(PerfilDoComputador, NucleosDoCpuinfo) {
    const auto dois = pc::lerCpuinfo(cpuinfo(2, 4, 2));
    EXPECT_EQ(dois.fisicos, 8);
    EXPECT_EQ(dois.logicos, 16);
    EXPECT_EQ(dois.cpu, u"Ryzen Teste 7"_s);
    EXPECT_TRUE(dois.avx2);
    EXPECT_TRUE(dois.avx512);
    // Without package and core lines: "cpu cores", else the logical count.
    const auto cores = pc::lerCpuinfo(u"processor : 0\nprocessor : 1\ncpu cores : 1\nflags : sse avx\n"_s);
    EXPECT_EQ(cores.fisicos, 1);
    EXPECT_EQ(cores.logicos, 2);
    EXPECT_FALSE(cores.avx2);
    const auto logicos = pc::lerCpuinfo(u"processor : 0\nprocessor : 1\nprocessor : 2\n"_s);
    EXPECT_EQ(logicos.fisicos, 3);
    const auto vazio = pc::lerCpuinfo({});
    EXPECT_EQ(vazio.fisicos, 1);
    EXPECT_EQ(vazio.logicos, 1);
}

TEST(PerfilDoComputador, PlacasDoNvidiaSmi) {
    // Columns are name, total MiB, free MiB and temperature. Of the four rows, the one without a
    // name and the one whose memory is not a number are dropped; the last has just two columns and
    // is kept, with its free memory unset.
    const auto placas =
        pc::lerNvidiaSmi(u"NVIDIA GeForce RTX 4090, 24564, 23000, [N/A]\n, 1, 1, 1\nX, nada\nT4, 15360\n"_s);
    ASSERT_EQ(placas.size(), 2);
    EXPECT_EQ(placas[0].nome, u"NVIDIA GeForce RTX 4090"_s);
    EXPECT_EQ(placas[0].vram, 25'757'220'864);
    EXPECT_EQ(placas[0].vramLivre, 24'117'248'000);
    EXPECT_FALSE(placas[0].temperatura);
    EXPECT_EQ(placas[0].fabricante, FabricanteGpu::nvidia);
    EXPECT_FALSE(placas[0].integrada);
    EXPECT_FALSE(placas[1].vramLivre);
}

TEST(PerfilDoComputador, FabricanteIntegradaEDisco) {
    EXPECT_EQ(pc::fabricantePeloNome(u"GeForce GTX 1080"_s), FabricanteGpu::nvidia);
    EXPECT_EQ(pc::fabricantePeloNome(u"Radeon RX 6600"_s), FabricanteGpu::amd);
    EXPECT_EQ(pc::fabricantePeloNome(u"Intel UHD 770"_s), FabricanteGpu::intel);
    EXPECT_EQ(pc::fabricantePeloNome(u"Apple M3"_s), FabricanteGpu::apple);
    EXPECT_EQ(pc::fabricantePeloNome(u"Matrox G200"_s), FabricanteGpu::outra);
    // The name decides first: Arc is a separate card although Intel makes it, and "Radeon(TM)
    // Graphics" means integrated even with 0 bytes reported.
    EXPECT_FALSE(pc::pareceIntegrada(u"Intel Arc A770"_s, 16LL << 30));
    EXPECT_TRUE(pc::pareceIntegrada(u"AMD Radeon(TM) Graphics"_s, 0));
    // A name that tells nothing leaves the choice to the memory size. 256 MiB counts as integrated
    // and 512 MiB does not, while 0 means unknown and is not taken as a small card.
    EXPECT_TRUE(pc::pareceIntegrada(u"Matrox"_s, 256LL << 20));
    EXPECT_FALSE(pc::pareceIntegrada(u"Matrox"_s, 512LL << 20));
    EXPECT_FALSE(pc::pareceIntegrada(u"Matrox"_s, 0));
    EXPECT_EQ(pc::lerDf(u"Filesystem 1024-blocks Used Available Capacity Mounted on\n"_s), std::nullopt);
    // The fourth column is the available space in 1024-byte blocks: 42 × 1024 = 43,008 bytes.
    EXPECT_EQ(
        pc::lerDf(
            u"Filesystem 1024-blocks Used Available Capacity Mounted on\n/dev/sda1 100 50 42 50% /\n"_s),
        42 * 1024);
    EXPECT_EQ(pc::lerDf(u"h\n/dev/sda1 100 50\n"_s), std::nullopt);
    EXPECT_EQ(pc::lerDf(u"h\n/dev/sda1 100 50 muito 1% /\n"_s), std::nullopt);
}

TEST(PerfilDoComputador, AnaliseDoLinuxSemDuplicarAPlaca) {
    Maquina m;
    m.arquivos.insert(u"/proc/meminfo"_s,
                      u"MemTotal: 32000000 kB\nMemFree: 1000 kB\nCached: 2000 kB\nBuffers: 3000 kB\n"_s);
    m.arquivos.insert(u"/proc/cpuinfo"_s, cpuinfo(2, 4, 2));
    // The same GeForce is reported three times: here, by lspci and by the 0x10de vendor file. The
    // merge must end with one entry for it and one for the Intel display, and the audio device
    // must not count.
    m.saidas.insert(u"nvidia-smi"_s, u"NVIDIA GeForce RTX 4090, 24564, 23000, [N/A]\n"_s);
    m.saidas.insert(
        u"lspci"_s,
        u"00:02.0 \"VGA compatible controller\" \"NVIDIA Corporation\" \"AD102 [GeForce RTX 4090]\"\n"
        u"00:03.0 \"Display controller\" \"Intel Corporation\" \"UHD 770\"\n"
        u"00:04.0 \"Audio device\" \"Intel Corporation\" \"HDA\"\n"_s);
    m.saidas.insert(u"df"_s,
                    u"Filesystem 1024-blocks Used Available Capacity Mounted on\n/dev/x 10 5 7 50% /\n"_s);
    m.saidas.insert(u"uname"_s, u"aarch64\n"_s);
    m.arquivos.insert(u"/sys/class/drm/card0/device/vendor"_s, u"0x10de\n"_s);
    m.arquivos.insert(u"/sys/class/drm/card1/device/vendor"_s, u"0x8086\n"_s);
    // The analyser is a temporary that lives until the end of this statement, so the task has to
    // be awaited here; stored and awaited later, it would outlive the analyser.
    const auto perfil = apoio::aguardar(m.analisador().analisar(u"/modelos"_s));
    EXPECT_EQ(perfil.sistema, u"linux"_s);
    EXPECT_EQ(perfil.arquitetura, u"arm64"_s);
    EXPECT_EQ(perfil.ramLivre, 6000 * 1024);
    EXPECT_EQ(perfil.nucleosFisicos, 8);
    EXPECT_EQ(perfil.nucleosLogicos, 16);
    ASSERT_EQ(perfil.gpus.size(), 2);
    EXPECT_EQ(perfil.gpus[0].nome, u"NVIDIA GeForce RTX 4090"_s);
    EXPECT_EQ(perfil.gpus[1].nome, u"Intel Corporation UHD 770"_s);
    EXPECT_TRUE(perfil.gpus[1].integrada);
    EXPECT_EQ(perfil.discoLivre, 7 * 1024);
    // melhorGpu points into the profile's own list, so the pointer is good only while perfil lives
    // and its list does not change.
    EXPECT_EQ(perfil.melhorGpu(), &perfil.gpus[0]);
    EXPECT_TRUE(m.chamadas.contains(u"df -Pk /modelos"_s));
    EXPECT_EQ(perfil.toJson().at("discoLivre"), 7 * 1024);
    EXPECT_FALSE(perfil.toJson().contains("pasta"));
}

TEST(PerfilDoComputador, SemNvidiaSmiAPlacaVemDoSysfs) {
    Maquina m;
    m.saidas.insert(
        u"lspci"_s,
        u"01:00.0 \"3D controller\" \"NVIDIA Corporation\" \"GA102\"\n"
        u"02:00.0 \"VGA compatible controller\" \"Advanced Micro Devices, Inc. [AMD/ATI]\" \"Navi 31\"\n"_s);
    m.arquivos.insert(u"/sys/class/drm/card0/device/vendor"_s, u"0x10de"_s);
    // There is no card1: a gap in the numbering must not end the search, or this card's memory
    // would be lost.
    m.arquivos.insert(u"/sys/class/drm/card2/device/vendor"_s, u"0x1002"_s);
    m.arquivos.insert(u"/sys/class/drm/card2/device/mem_info_vram_total"_s, u"25753026560\n"_s);
    m.arquivos.insert(u"/sys/class/drm/card2/device/mem_info_vram_used"_s, u"1000\n"_s);
    // No lspci row matches this vendor, so the card is kept under the plain name GPU.
    m.arquivos.insert(u"/sys/class/drm/card3/device/vendor"_s, u"0xabcd"_s);
    const auto perfil = apoio::aguardar(m.analisador().analisar(QString()));
    ASSERT_EQ(perfil.gpus.size(), 3);
    EXPECT_EQ(perfil.gpus[0].nome, u"NVIDIA Corporation GA102"_s);
    EXPECT_FALSE(perfil.gpus[0].vramLivre);
    EXPECT_EQ(perfil.gpus[1].nome, u"Advanced Micro Devices, Inc. [AMD/ATI] Navi 31"_s);
    EXPECT_EQ(perfil.gpus[1].vramLivre, 25'753'026'560 - 1000);
    EXPECT_EQ(perfil.gpus[2].nome, u"GPU"_s);
    EXPECT_EQ(perfil.melhorGpu(), &perfil.gpus[1]);
    // No folder: the disk is not measured; nothing at all: defaults, never a failure.
    EXPECT_FALSE(perfil.discoLivre);
    EXPECT_EQ(perfil.arquitetura, u"x64"_s);
    EXPECT_EQ(perfil.nucleosFisicos, 1);
    EXPECT_EQ(perfil.ramTotal, 0);
}

TEST(PerfilDoComputador, ProgramasDeVerdade) {
    apoio::ProgramasFalsos p;
    // The exit code alone does not decide. A failure that printed something still yields its text,
    // a silent failure yields nullopt, and a silent success yields a string, so callers can tell
    // "nothing to say" from "did not work".
    p.criar(u"falha-muda"_s, "exit 3");
    p.criar(u"falha-que-fala"_s, "echo 'metade'; exit 2");
    p.criar(u"ok-mudo"_s, "exit 0");
    EXPECT_EQ(apoio::aguardar(AnalisadorDoComputador::executarDeVerdade(p.pasta() + u"/falha-muda"_s, {})),
              std::nullopt);
    EXPECT_EQ(
        apoio::aguardar(AnalisadorDoComputador::executarDeVerdade(p.pasta() + u"/falha-que-fala"_s, {})),
        u"metade\n"_s);
    EXPECT_EQ(apoio::aguardar(AnalisadorDoComputador::executarDeVerdade(p.pasta() + u"/ok-mudo"_s, {})),
              u""_s);
    EXPECT_EQ(apoio::aguardar(AnalisadorDoComputador::executarDeVerdade(p.pasta() + u"/nao-existe"_s, {})),
              std::nullopt);
    // /dev/zero has no end, so a reader without a size limit would not return from this call.
    EXPECT_EQ(AnalisadorDoComputador::lerDeVerdade(u"/dev/zero"_s), std::nullopt);
    EXPECT_EQ(AnalisadorDoComputador::lerDeVerdade(p.pasta() + u"/nada"_s), std::nullopt);
    EXPECT_TRUE(AnalisadorDoComputador::lerDeVerdade(u"/proc/meminfo"_s)->contains(u"MemTotal"_s));
}

// The page measures every 20 s: a probe this machine lacks is said once per run, not at
// every measure, while another missing one is still said.
TEST(PerfilDoComputador, UmaSondaQueFaltaEDitaUmaVezSo) {
    QStringList linhas;
    depuracao::desviarParaTeste([&](const QString& l) { linhas << l; });
    // Puts the log back even when an assertion leaves the test early. It is declared after linhas,
    // so it runs first and the sink is gone before the list it writes to.
    struct Restaurar {
        ~Restaurar() { depuracao::desviarParaTeste({}); }
    } restaurar;
    QTemporaryDir pasta;
    const QString falta = pasta.filePath(u"sonda-que-falta"_s);
    const QString outra = pasta.filePath(u"outra-sonda-que-falta"_s);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(apoio::aguardar(AnalisadorDoComputador::executarDeVerdade(falta, {u"-q"_s})), std::nullopt);
        EXPECT_EQ(apoio::aguardar(AnalisadorDoComputador::executarDeVerdade(outra, {})), std::nullopt);
    }
    // The first filter also matches the other probe, whose name ends in the same words. It finds 2
    // lines, the second filter finds 1, and the difference is the one line expected after three
    // runs.
    EXPECT_EQ(
        linhas.filter(u"sonda-que-falta indisponível"_s).size() - linhas.filter(u"outra-sonda"_s).size(), 1)
        << linhas.join(u'\n').toStdString();
    EXPECT_EQ(linhas.filter(u"outra-sonda-que-falta indisponível"_s).size(), 1)
        << linhas.join(u'\n').toStdString();
}

TEST(PerfilDoComputador, SaidasDeOutrosSistemas) {
    // The line without a colon is skipped, and a key that comes twice keeps its last value, so
    // hw.ncpu is 10 and not 8.
    const auto s = pc::lerSysctl(
        u"hw.memsize: 17179869184\nhw.ncpu: 8\nmachdep.cpu.brand_string: Apple M2\nsem dois pontos\n"
        u"hw.ncpu: 10\nhw.optional.arm64: 1\n"_s);
    EXPECT_EQ(s.value(u"hw.memsize"_s), u"17179869184"_s);
    EXPECT_EQ(s.value(u"hw.ncpu"_s), u"10"_s);
    EXPECT_FALSE(s.contains(u"hw.optional.avx512f"_s));
    // Free and inactive pages count and active ones do not: (1000 + 0) × 16384 = 16,384,000. The
    // page size comes from the header; without that line, as in the next case, 4096 is used and
    // purgeable pages add up too.
    EXPECT_EQ(
        pc::lerVmStat(u"Mach Virtual Memory Statistics: (page size of 16384 bytes)\nPages free:  1000.\n"
                      u"Pages active: 5000.\nPages inactive: 0.\n"_s),
        16'384'000);
    EXPECT_EQ(pc::lerVmStat(u"Pages free: 2.\nPages purgeable: 1.\n"_s), 3 * 4096);

    const auto placas = pc::lerSystemProfilerGpu(
        uR"({"SPDisplaysDataType":[{"sppci_model":" AMD Radeon Pro 5500M ","spdisplays_vram":"8 GB"},)"
        uR"({"_name":"Intel UHD Graphics 630","spdisplays_vram_shared":"1536 MB"},{"sppci_model":""},7]})"_s);
    ASSERT_EQ(placas.size(), 2);
    EXPECT_EQ(placas[0].nome, u"AMD Radeon Pro 5500M"_s);
    EXPECT_EQ(placas[0].vram, 8 * 1'073'741'824LL);
    EXPECT_FALSE(placas[0].integrada);
    EXPECT_TRUE(placas[1].integrada);
    EXPECT_EQ(placas[1].vram, 1536 * 1'048'576LL);
    EXPECT_TRUE(pc::lerSystemProfilerGpu(u"[]"_s).isEmpty());
    EXPECT_TRUE(pc::lerSystemProfilerGpu(u"{\"SPDisplaysDataType\":{}}"_s).isEmpty());
}

TEST(PerfilDoComputador, PerfilDoWindows) {
    GpuDetectada rtx;
    rtx.nome = u"NVIDIA GeForce RTX 4070"_s;
    rtx.fabricante = FabricanteGpu::nvidia;
    rtx.vram = 12LL << 30;
    // Sizes in Kb are accepted as a number or as text: 33554432 × 1024 is 32 GiB. Of the four
    // adapters, the basic one is dropped, the second is the card already passed in, written in
    // lower case, and the two Radeon rows become one, so two cards remain. The registry's memory
    // figure is taken over the WMI one, hence 536,870,912 and not 1.
    const auto p = pc::lerPerfilWindows(
        uR"({"ramTotalKb":33554432,"ramLivreKb":"16777216","cpu":" Ryzen 9 ","nucleos":16,"logicos":32,"discoLivre":1000,)"
        uR"("gpus":[{"nome":"Microsoft Basic Display Adapter","vramWmi":0},{"nome":"nvidia geforce rtx 4070","vramWmi":1},)"
        uR"({"nome":"AMD Radeon(TM) Graphics","vramRegistro":536870912,"vramWmi":1},)"
        uR"({"nome":"AMD Radeon(TM) Graphics","vramRegistro":1}]})"_s,
        u"x64"_s, u"C:\\m"_s, {rtx}, true, false);
    EXPECT_EQ(p.sistema, u"windows"_s);
    EXPECT_EQ(p.ramTotal, 32LL << 30);
    EXPECT_EQ(p.ramLivre, 16LL << 30);
    EXPECT_EQ(p.cpu, u"Ryzen 9"_s);
    EXPECT_EQ(p.nucleosFisicos, 16);
    EXPECT_EQ(p.discoLivre, 1000);
    ASSERT_EQ(p.gpus.size(), 2);
    EXPECT_EQ(p.gpus[1].nome, u"AMD Radeon(TM) Graphics"_s);
    EXPECT_EQ(p.gpus[1].vram, 536'870'912);
    EXPECT_TRUE(p.gpus[1].integrada);
    EXPECT_TRUE(p.avx2);

    // Missing fields fall back to defaults and the card passed in is kept, whereas text that is
    // not JSON throws, as the last check shows.
    const auto vazio = pc::lerPerfilWindows(u"{}"_s, u"arm64"_s, {}, {rtx}, false, false);
    EXPECT_EQ(vazio.ramTotal, 0);
    EXPECT_EQ(vazio.nucleosFisicos, 1);
    EXPECT_EQ(vazio.nucleosLogicos, 1);
    EXPECT_FALSE(vazio.discoLivre);
    EXPECT_EQ(vazio.gpus.size(), 1);
    // A single adapter object instead of a list counts as a list of one.
    EXPECT_EQ(pc::lerPerfilWindows(uR"({"gpus":{"nome":"Intel Arc A770","vramRegistro":17179869184}})"_s,
                                   u"x64"_s, {}, {}, false, false)
                  .gpus.size(),
              1);
    EXPECT_THROW(pc::lerPerfilWindows(u"não é json"_s, u"x64"_s, {}, {}, false, false), std::runtime_error);
}
