/*
 * Measures the machine's memory, processor, graphics cards and free disk space, and turns them
 * into a profile that can be written as JSON. AnalisadorDoComputador::analisar takes the Linux
 * path: it gets text through two replaceable functions, one that runs a program and one that reads
 * a file, and hands it to parsers that touch nothing but their arguments. The parsers for macOS
 * and Windows output work on given text in the same way. A probe that fails yields no text, and
 * its fields then stay at zero, unset or at a minimum of 1 instead of stopping the analysis. The
 * nvidia-smi query has to come before the sysfs scan, which is told whether NVIDIA cards were
 * already listed. Sizes are kept in bytes, and a VRAM of 0 means unknown.
 */
#include "ia_local/perfil_do_computador.h"

#include "core/base/depuracao.h"

#include "core/nucleo/leitura_limitada.h"
#include "core/nucleo/processo.h"

#include <QDebug>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kMiB = 1'048'576;
// Ceilings of what a probe reads: /proc/cpuinfo of a machine with hundreds of cores fits.
constexpr qint64 kTetoDeArquivo = 8 * kMiB;
// Output over this ceiling is discarded whole by executarDeVerdade, so no parser sees a cut table
// or half a JSON document.
constexpr qint64 kTetoDeSaida = 4 * kMiB;
// Deeper nesting than any tool's report is no report.
constexpr std::size_t kProfundidadeDoJson = 1024;

// A field's text; the empty text when it is missing or no text.
QString textoDoCampo(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    return v ? json::qs(*v) : QString();
}
// The timeout message in executarDeVerdade spells out "20 s" by hand, so the two have to change
// together.
constexpr qint64 kPrazoDoProgramaMs = 20'000;

// Missing text and text that is no number both give 0, so a caller cannot tell them from a real
// zero. The trim removes the newline that ends a sysfs value.
qint64 inteiroDoTexto(const std::optional<QString>& texto) {
    if (!texto) return 0;
    bool ok = false;
    const qint64 v = texto->trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

// Finds "label:  number kB" and returns bytes: "MemTotal: 16384 kB" gives 16,777,216. The label
// goes into the expression unescaped, so it must hold no special characters. The anchor at the
// line start keeps "Cached" from matching inside "SwapCached".
std::optional<qint64> kbDe(const QString& texto, const QString& rotulo) {
    const QRegularExpression re(u"^"_s + rotulo + uR"(:\s+(\d+)\s*kB)"_s,
                                QRegularExpression::MultilineOption);
    const auto m = re.match(texto);
    if (!m.hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 v = m.captured(1).toLongLong(&ok);
    // Checked before multiplying, because a signed overflow is undefined behaviour.
    if (!ok || v > std::numeric_limits<qint64>::max() / 1024) return std::nullopt;
    return v * 1024;
}

} // namespace

Json GpuDetectada::toJson() const {
    Json o{{"fabricante", json::js(perfil_do_computador::nomeDoFabricante(fabricante))},
           {"integrada", integrada},
           {"nome", json::js(nome)},
           {"vram", vram}};
    // An unknown amount leaves the key out instead of writing null or 0. The temperature is not
    // exported at all.
    if (vramLivre) o["vramLivre"] = *vramLivre;
    return o;
}

// Picks the dedicated card with the most VRAM, or null when there is none. Cards of unknown VRAM
// (0) are passed over, and of two equal cards the first in the list wins. The pointer leads into
// `gpus`, so it must not be used after that list changes or the profile is gone.
const GpuDetectada* PerfilDoComputador::melhorGpu() const {
    if (appleSilicon) return nullptr;
    const GpuDetectada* melhor = nullptr;
    for (const auto& g : gpus)
        if (!g.integrada && g.vram >= 1 && (!melhor || g.vram > melhor->vram)) melhor = &g;
    return melhor;
}

// The measured folder is not part of the JSON, and "discoLivre" appears only when the free space
// is known.
Json PerfilDoComputador::toJson() const {
    Json placas = Json::array();
    for (const auto& g : gpus)
        placas.push_back(g.toJson());
    Json o{{"appleSilicon", appleSilicon},
           {"arquitetura", json::js(arquitetura)},
           {"avx2", avx2},
           {"avx512", avx512},
           {"cpu", json::js(cpu)}};
    if (discoLivre) o["discoLivre"] = *discoLivre;
    o["gpus"] = std::move(placas);
    o["nucleosFisicos"] = nucleosFisicos;
    o["nucleosLogicos"] = nucleosLogicos;
    o["ramLivre"] = ramLivre;
    o["ramTotal"] = ramTotal;
    o["sistema"] = json::js(sistema);
    return o;
}

namespace perfil_do_computador {

// There is no default case, so a compiler that checks enum switches can point out a newly added
// maker. A value outside the enum still ends as "outra".
QString nomeDoFabricante(FabricanteGpu f) {
    switch (f) {
    case FabricanteGpu::nvidia:
        return u"nvidia"_s;
    case FabricanteGpu::amd:
        return u"amd"_s;
    case FabricanteGpu::intel:
        return u"intel"_s;
    case FabricanteGpu::apple:
        return u"apple"_s;
    case FabricanteGpu::outra:
        break;
    }
    return u"outra"_s;
}

// The groups are tried in order and the first hit decides, so a name holding words of two makers
// goes to the earlier one. The space in "ati " matters: without it "Intel Corporation" would match
// as AMD through "corporation".
FabricanteGpu fabricantePeloNome(const QString& nome) {
    const QString n = nome.toLower();
    const auto tem = [&](std::initializer_list<const char16_t*> partes) {
        return std::any_of(partes.begin(), partes.end(),
                           [&](const char16_t* p) { return n.contains(QString::fromUtf16(p)); });
    };
    if (tem({u"nvidia", u"geforce", u"quadro", u"rtx"})) return FabricanteGpu::nvidia;
    if (tem({u"amd", u"radeon", u"ati "})) return FabricanteGpu::amd;
    if (tem({u"intel"})) return FabricanteGpu::intel;
    if (tem({u"apple"})) return FabricanteGpu::apple;
    return FabricanteGpu::outra;
}

// Guesses from the name first and from the memory last. The order counts: "Intel Arc A770" leaves
// at the first test as a dedicated card, while "Intel Arc Graphics" passes it and is caught by the
// "intel" test.
bool pareceIntegrada(const QString& nome, qint64 vram) {
    const QString n = nome.toLower();
    if (n.contains(u"arc "_s) && !n.contains(u"graphics"_s)) return false;
    if (n.contains(u"intel"_s)) return true;
    static const QRegularExpression radeon(uR"(radeon\(tm\) graphics|radeon graphics|vega \d+ graphics)"_s);
    if (radeon.match(n).hasMatch()) return true;
    // Under 512 MiB a card counts as integrated; exactly 512 MiB does not. Zero is excluded
    // because it stands for unknown, not for small.
    return vram > 0 && vram < 536'870'912;
}

// Reads the available space from the fourth column of the last non-blank line, in blocks of 1024
// bytes as `df -Pk` prints them. For "/dev/sda1 1000 400 600 40% /" that is 600 blocks, or 614,400
// bytes.
std::optional<qint64> lerDf(const QString& saida) {
    QStringList linhas;
    for (const QString& l : saida.split(u'\n'))
        if (!l.trimmed().isEmpty()) linhas.append(l);
    // A lone line would be the header, with no file system under it.
    if (linhas.size() < 2) return std::nullopt;
    static const QRegularExpression espacos(uR"(\s+)"_s);
    const QStringList campos = linhas.last().trimmed().split(espacos, Qt::SkipEmptyParts);
    if (campos.size() < 4) return std::nullopt;
    bool ok = false;
    const qint64 blocos = campos[3].toLongLong(&ok);
    if (!ok || blocos < 0 || blocos > std::numeric_limits<qint64>::max() / 1024) return std::nullopt;
    return blocos * 1024;
}

MemoriaDoComputador lerMeminfo(const QString& texto) {
    MemoriaDoComputador m;
    m.total = kbDe(texto, u"MemTotal"_s).value_or(0);
    m.livre = kbDe(texto, u"MemAvailable"_s).value_or(0);
    // Older kernels have no MemAvailable line. Free memory plus cache and buffers then serves as
    // the estimate, with an absent line adding 0.
    if (m.livre == 0)
        m.livre = kbDe(texto, u"MemFree"_s).value_or(0) + kbDe(texto, u"Cached"_s).value_or(0) +
                  kbDe(texto, u"Buffers"_s).value_or(0);
    return m;
}

// Counts logical processors by their "processor" lines and physical cores by distinct
// "package:core" pairs. Two packages with cores 0 to 3 and two threads per core give 16 lines but
// only 8 pairs, "0:0" to "1:3".
Processador lerCpuinfo(const QString& texto) {
    Processador p;
    static const QRegularExpression nome(uR"(^model name\s*:\s*(.+)$)"_s,
                                         QRegularExpression::MultilineOption);
    static const QRegularExpression processador(uR"(^processor\s*:)"_s, QRegularExpression::MultilineOption);
    // This pattern and the next are matched against single lines, so they need no multiline
    // option, unlike those run over the whole text.
    static const QRegularExpression pacote(uR"(^physical id\s*:\s*(\d+))"_s);
    static const QRegularExpression nucleo(uR"(^core id\s*:\s*(\d+))"_s);
    static const QRegularExpression nucleos(uR"(^cpu cores\s*:\s*(\d+))"_s,
                                            QRegularExpression::MultilineOption);
    static const QRegularExpression flags(uR"(^flags\s*:\s*(.+)$)"_s, QRegularExpression::MultilineOption);
    if (const auto m = nome.match(texto); m.hasMatch()) p.cpu = m.captured(1).trimmed();
    qint64 logicos = 0;
    for (auto it = processador.globalMatch(texto); it.hasNext(); it.next())
        ++logicos;
    // Core numbers repeat from one package to the next, so each is stored with the last "physical
    // id" seen. Where the text gives no package, every core falls under package 0.
    QString atual = u"0"_s;
    QSet<QString> fisicos;
    for (const QString& linha : texto.split(u'\n')) {
        if (const auto m = pacote.match(linha); m.hasMatch())
            atual = m.captured(1);
        else if (const auto c = nucleo.match(linha); c.hasMatch())
            fisicos.insert(atual + u':' + c.captured(1));
    }
    qint64 fis = fisicos.size();
    // Some processors and virtual machines list no core ids. The first "cpu cores" value is used
    // then, and failing that, each logical processor counts as a core.
    if (fis == 0) {
        const auto m = nucleos.match(texto);
        fis = m.hasMatch() ? m.captured(1).toLongLong() : logicos;
    }
    if (const auto m = flags.match(texto); m.hasMatch()) {
        // The flags are compared as whole words, so "avx512f" is not satisfied by another flag
        // that merely begins with "avx512".
        const QStringList palavras = m.captured(1).split(u' ');
        p.avx2 = palavras.contains(u"avx2"_s);
        p.avx512 = palavras.contains(u"avx512f"_s);
    }
    // Empty text, as from an unreadable /proc/cpuinfo, still gives 1 core and 1 thread, so users
    // of the profile never get a zero count.
    p.fisicos = int(std::clamp<qint64>(fis, 1, 1 << 20));
    p.logicos = int(std::clamp<qint64>(logicos, 1, 1 << 20));
    return p;
}

// Expects the columns in the order analisar asks for: name, total memory, free memory,
// temperature, with memory in MiB and no units. A total of 12288 becomes 12,884,901,888 bytes.
QList<GpuDetectada> lerNvidiaSmi(const QString& saida) {
    QList<GpuDetectada> placas;
    for (const QString& linha : saida.split(u'\n')) {
        QStringList partes = linha.split(u',');
        for (QString& p : partes)
            p = p.trimmed();
        if (partes.size() < 2 || partes[0].isEmpty()) continue;
        bool ok = false;
        const qint64 total = partes[1].toLongLong(&ok);
        // A row without a usable total is dropped. This also discards messages printed in place of
        // the table, which executarDeVerdade lets through.
        if (!ok || total < 0 || total > std::numeric_limits<qint64>::max() / kMiB) continue;
        GpuDetectada g;
        g.nome = partes[0];
        g.vram = total * kMiB;
        // A bad free amount or temperature leaves just that field unset; the card itself is kept.
        if (partes.size() > 2) {
            const qint64 livre = partes[2].toLongLong(&ok);
            if (ok && livre >= 0 && livre <= std::numeric_limits<qint64>::max() / kMiB)
                g.vramLivre = livre * kMiB;
        }
        if (partes.size() > 3) {
            const double t = partes[3].toDouble(&ok);
            if (ok) g.temperatura = t;
        }
        g.fabricante = FabricanteGpu::nvidia;
        g.integrada = false;
        placas.append(g);
    }
    return placas;
}

// Splits at the first colon only, so a value may contain colons of its own. Lines without one are
// skipped, and a repeated key keeps its last value.
QHash<QString, QString> lerSysctl(const QString& saida) {
    QHash<QString, QString> m;
    for (const QString& linha : saida.split(u'\n')) {
        const qsizetype dois = linha.indexOf(u':');
        if (dois < 0) continue;
        m.insert(linha.left(dois).trimmed(), linha.mid(dois + 1).trimmed());
    }
    return m;
}

// Adds up the pages that are free or can be reclaimed and multiplies them by the page size. With
// 16384-byte pages, 100 free and 50 inactive pages give 2,457,600 bytes. A label that is absent
// adds nothing.
qint64 lerVmStat(const QString& saida) {
    static const QRegularExpression pagina(uR"(page size of (\d+) bytes)"_s);
    const auto mp = pagina.match(saida);
    qint64 tamanho = mp.hasMatch() ? mp.captured(1).toLongLong() : 4096;
    // A missing header, a zero or an absurd page size falls back to 4096, so the result is not
    // wiped out or inflated by one bad number.
    if (tamanho <= 0 || tamanho > (1 << 30)) tamanho = 4096;
    qint64 soma = 0;
    for (const char16_t* rotulo :
         {u"Pages free", u"Pages inactive", u"Pages speculative", u"Pages purgeable"}) {
        const QRegularExpression re(u"^"_s + QString::fromUtf16(rotulo) + uR"(:\s+(\d+))"_s,
                                    QRegularExpression::MultilineOption);
        const auto m = re.match(saida);
        if (!m.hasMatch()) continue;
        bool ok = false;
        const qint64 n = m.captured(1).toLongLong(&ok);
        if (ok && n > 0 && n < (qint64(1) << 40)) soma += n;
    }
    return soma * tamanho;
}

// Text that is not JSON, or that lacks the display list, gives an empty list and no exception.
// Entries without a name are skipped.
QList<GpuDetectada> lerSystemProfilerGpu(const QString& json) {
    const std::optional<Json> doc = json::tentarLer(json.toUtf8(), kProfundidadeDoJson);
    const Json* telas = doc ? json::campo(*doc, "SPDisplaysDataType") : nullptr;
    if (!telas || !telas->is_array()) return {};
    static const QRegularExpression memoria(uR"((\d+)\s*(GB|MB))"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    QList<GpuDetectada> placas;
    for (const Json& o : *telas) {
        if (!o.is_object()) continue;
        GpuDetectada g;
        g.nome = textoDoCampo(o, o.contains("sppci_model") ? "sppci_model" : "_name").trimmed();
        if (g.nome.isEmpty()) continue;
        const bool compartilhada = o.contains("spdisplays_vram_shared");
        const QString texto =
            textoDoCampo(o, o.contains("spdisplays_vram") ? "spdisplays_vram" : "spdisplays_vram_shared");
        qint64 bytes = 0;
        if (const auto m = memoria.match(texto); m.hasMatch()) {
            // The cap of 2^32 keeps the product in range: times 1 GiB it is 2^62, which still fits
            // in a qint64. "8 GB" gives 8,589,934,592.
            const qint64 n = std::min<qint64>(m.captured(1).toLongLong(), qint64(1) << 32);
            bytes = n * (m.captured(2).toUpper() == u"GB"_s ? 1'073'741'824LL : kMiB);
        }
        g.fabricante = fabricantePeloNome(g.nome);
        // The maker has to be known before this line. Apple graphics share the system memory, so
        // they count as integrated and report 0 VRAM, which also keeps melhorGpu from choosing
        // them.
        g.integrada = g.fabricante == FabricanteGpu::apple || compartilhada || pareceIntegrada(g.nome, bytes);
        g.vram = g.fabricante == FabricanteGpu::apple ? 0 : bytes;
        placas.append(g);
    }
    return placas;
}

namespace {

// Accepts a JSON number or a number written as text; anything else gives 0. The bound of 9e18 lies
// below 2^63 (about 9.22e18), since converting a double outside the range of qint64 is undefined.
qint64 numeroDoWindows(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    if (!v) return 0;
    if (v->is_number()) {
        const double d = v->get<double>();
        return std::isfinite(d) && std::fabs(d) < 9e18 ? qint64(d) : 0;
    }
    if (v->is_string()) {
        bool ok = false;
        const qint64 n = json::qs(*v).trimmed().toLongLong(&ok);
        return ok ? n : 0;
    }
    return 0;
}

} // namespace

// Throws when the text is not a JSON object; single missing fields do not throw and become 0,
// empty or the minimum count. The cards in `nvidia` come first and keep their values, and adapters
// in the JSON add to them.
PerfilDoComputador lerPerfilWindows(const QString& json, const QString& arquitetura, const QString& pasta,
                                    const QList<GpuDetectada>& nvidia, bool avx2, bool avx512) {
    const std::optional<Json> doc = json::tentarLer(json.toUtf8(), kProfundidadeDoJson);
    if (!doc || !doc->is_object()) throw std::runtime_error("a saída do PowerShell não é um objeto JSON");
    const Json& o = *doc;
    PerfilDoComputador p;
    p.gpus = nvidia;
    // Names are compared in lower case, so a card already reported by nvidia-smi is not added a
    // second time with the less complete Windows data. A name repeated within the JSON is also
    // taken once.
    QSet<QString> vistos;
    for (const GpuDetectada& g : nvidia)
        vistos.insert(g.nome.toLower());
    // One card comes as an object of its own, several as a list.
    const Json* gpus = json::campo(o, "gpus");
    // An absent field gives an empty list. A null is wrapped like a single card and then dropped
    // by the object test in the loop.
    const Json lista = !gpus ? Json::array() : gpus->is_array() ? *gpus : Json::array({*gpus});
    for (const Json& a : lista) {
        if (!a.is_object()) continue;
        const QString nome = textoDoCampo(a, "nome").trimmed();
        const QString baixo = nome.toLower();
        if (nome.isEmpty() || vistos.contains(baixo)) continue;
        // These names belong to software or virtual display adapters, which have no graphics
        // processor to offer.
        if (baixo.contains(u"basic display"_s) || baixo.contains(u"remote display"_s) ||
            baixo.contains(u"hyper-v"_s))
            continue;
        const qint64 registro = numeroDoWindows(a, "vramRegistro");
        GpuDetectada g;
        g.nome = nome;
        // The registry figure wins when it is positive, otherwise the WMI one is used. A negative
        // result becomes 0, that is, unknown.
        g.vram = std::max<qint64>(0, registro > 0 ? registro : numeroDoWindows(a, "vramWmi"));
        vistos.insert(baixo);
        g.fabricante = fabricantePeloNome(nome);
        g.integrada = pareceIntegrada(nome, g.vram);
        p.gpus.append(g);
    }
    // Amounts of 2^52 KiB or more are treated as unknown; below that, the product stays under
    // 2^62.
    const auto kb = [](qint64 v) { return v > 0 && v < (qint64(1) << 52) ? v * 1024 : 0; };
    p.ramTotal = kb(numeroDoWindows(o, "ramTotalKb"));
    p.ramLivre = kb(numeroDoWindows(o, "ramLivreKb"));
    p.cpu = textoDoCampo(o, "cpu").trimmed();
    p.nucleosFisicos = int(std::clamp<qint64>(numeroDoWindows(o, "nucleos"), 1, 1024));
    p.nucleosLogicos = int(std::clamp<qint64>(numeroDoWindows(o, "logicos"), 1, 4096));
    const qint64 disco = numeroDoWindows(o, "discoLivre");
    // A zero stays unset, because numeroDoWindows also returns 0 when the field is missing.
    if (disco >= 1) p.discoLivre = disco;
    p.avx2 = avx2;
    p.avx512 = avx512;
    p.appleSilicon = false;
    p.sistema = u"windows"_s;
    p.arquitetura = arquitetura;
    p.pasta = pasta;
    return p;
}

} // namespace perfil_do_computador

// An empty function is replaced by the real one, so a caller can substitute the program runner,
// the file reader or both and feed analisar prepared text.
AnalisadorDoComputador::AnalisadorDoComputador(Executar executar, Ler ler)
    : _executar(executar ? std::move(executar) : Executar(&AnalisadorDoComputador::executarDeVerdade)),
      _ler(ler ? std::move(ler) : Ler(&AnalisadorDoComputador::lerDeVerdade)) {}

// The arguments are taken by value because the coroutine suspends while the program runs, and
// references could outlive what they point to.
QCoro::Task<std::optional<QString>> AnalisadorDoComputador::executarDeVerdade(QString programa,
                                                                              QStringList argumentos) {
    nucleo::Pedido pedido;
    pedido.programa = programa;
    pedido.argumentos = argumentos;
    const nucleo::Resultado r =
        co_await nucleo::executar(std::move(pedido), nucleo::Limites{kTetoDeSaida, kPrazoDoProgramaMs});
    // A probe this machine lacks (no nvidia-smi, no lspci) is said once per run: the page
    // measures again every 20 s, and the same line each time tells nothing new.
    static QSet<QString> jaDito;
    const auto dizerUmaVez = [&](const QString& linha) {
        if (!jaDito.contains(linha)) {
            jaDito.insert(linha);
            depuracao::escrever(linha);
        }
    };
    // Tested before everything else: a program that did not start has no exit code or output worth
    // reading.
    if (!r.iniciou) {
        dizerUmaVez(u"[ia-local] "_s + programa + u" indisponível: "_s + r.erroDeInicio);
        co_return std::nullopt;
    }
    if (r.prazoEsgotado) {
        dizerUmaVez(u"[ia-local] "_s + programa + u" indisponível: demorou mais de 20 s"_s);
        co_return std::nullopt;
    }
    if (r.saidaExcedeu) co_return std::nullopt;
    const QString saida = QString::fromUtf8(r.saida);
    // Output is kept even after a failing exit code, since a tool may report an error and still
    // print useful rows. Each parser must therefore reject text it does not recognise.
    if ((r.saiuNormalmente && r.codigo == 0) || !saida.trimmed().isEmpty()) co_return saida;
    co_return std::nullopt;
}

std::optional<QString> AnalisadorDoComputador::lerDeVerdade(QString caminho) {
    // O_NONBLOCK keeps the open from hanging on a pipe with no writer, O_CLOEXEC keeps the
    // descriptor out of the programs started for other probes, and O_NOCTTY keeps a terminal
    // device from becoming the controlling one.
    const int fd =
        ::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<QString> texto;
    // The type is checked on the open descriptor, not on the path, so the file tested is the one
    // read. Files in /proc and /sys pass as regular files although /proc reports their size as 0,
    // which is why a ceiling bounds the read and not st_size.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // A failed read is swallowed here so that the descriptor is still closed and the caller
        // simply gets no text.
        try {
            texto = QString::fromUtf8(nucleo::lerDescritor(fd, kTetoDeArquivo, caminho));
        } catch (const std::exception&) {
        }
    }
    ::close(fd);
    return texto;
}

// The probes run one after another, each awaited before the next starts, so the whole can take
// several times the limit of a single program.
QCoro::Task<PerfilDoComputador> AnalisadorDoComputador::analisar(QString pasta) {
    PerfilDoComputador p;
    const auto mem = perfil_do_computador::lerMeminfo(_ler(u"/proc/meminfo"_s).value_or(QString()));
    p.ramTotal = mem.total;
    p.ramLivre = mem.livre;
    const auto cpu = perfil_do_computador::lerCpuinfo(_ler(u"/proc/cpuinfo"_s).value_or(QString()));
    p.cpu = cpu.cpu;
    p.nucleosFisicos = cpu.fisicos;
    p.nucleosLogicos = cpu.logicos;
    p.avx2 = cpu.avx2;
    p.avx512 = cpu.avx512;
    // The column order is a contract with lerNvidiaSmi, which reads by position. "nounits" matters
    // as well: "12288 MiB" would not parse as a number and the card would be lost.
    const auto smi =
        co_await _executar(u"nvidia-smi"_s, {u"--query-gpu=name,memory.total,memory.free,temperature.gpu"_s,
                                             u"--format=csv,noheader,nounits"_s});
    if (smi) p.gpus = perfil_do_computador::lerNvidiaSmi(*smi);
    p.gpus += co_await _gpusLinuxSysfs(!p.gpus.isEmpty());
    // Without a folder there is no file system to ask about, and discoLivre stays unset.
    if (!pasta.isEmpty()) {
        const auto df = co_await _executar(u"df"_s, {u"-Pk"_s, pasta});
        if (df) p.discoLivre = perfil_do_computador::lerDf(*df);
    }
    const QString maquina = (co_await _executar(u"uname"_s, {u"-m"_s})).value_or(QString()).trimmed();
    // Everything that is not 64-bit ARM is reported as x64, including the case where uname gave
    // nothing.
    p.arquitetura = maquina.contains(u"aarch64"_s) || maquina.contains(u"arm64"_s) ? u"arm64"_s : u"x64"_s;
    p.sistema = u"linux"_s;
    p.appleSilicon = false;
    p.pasta = pasta;
    co_return p;
}

// Takes the cards and their memory from sysfs and borrows readable names from lspci, joining the
// two by vendor. Without lspci the cards are still found, under generic names.
QCoro::Task<QList<GpuDetectada>> AnalisadorDoComputador::_gpusLinuxSysfs(bool nvidiaSmiDeuPlacas) {
    // Vendor (lower case) → "vendor device", in first-insertion order.
    QList<std::pair<QString, QString>> nomes;
    if (const auto lspci = co_await _executar(u"lspci"_s, {u"-mm"_s})) {
        static const QRegularExpression tipo(u"VGA|3D controller|Display controller"_s);
        static const QRegularExpression aspas(uR"x("([^"]*)")x"_s);
        for (const QString& linha : lspci->split(u'\n')) {
            if (!tipo.match(linha).hasMatch()) continue;
            QStringList campos;
            for (auto it = aspas.globalMatch(linha); it.hasNext();)
                campos.append(it.next().captured(1));
            // With -mm the quoted fields begin with class, vendor and device; the slot is not
            // quoted. The vendor "Intel Corporation" and device "UHD Graphics 620" give the key
            // "intel corporation" and the value "Intel Corporation UHD Graphics 620".
            if (campos.size() < 3) continue;
            const QString chave = campos[1].toLower();
            const QString valor = campos[1] + u' ' + campos[2];
            auto igual =
                std::find_if(nomes.begin(), nomes.end(), [&](const auto& p) { return p.first == chave; });
            // A later device of the same vendor replaces the name but keeps its place in the list,
            // so cards of one vendor all receive the last name found.
            if (igual != nomes.end())
                igual->second = valor;
            else
                nomes.append({chave, valor});
        }
    }
    QList<GpuDetectada> placas;
    for (int n = 0; n < 8; ++n) {
        const QString pasta = u"/sys/class/drm/card"_s + QString::number(n) + u"/device"_s;
        const auto vendor = _ler(pasta + u"/vendor"_s);
        // Card numbers can have gaps, so a missing entry moves on to the next number instead of
        // ending the search.
        if (!vendor) continue;
        const QString v = vendor->trimmed();
        const FabricanteGpu f = v == u"0x1002"_s   ? FabricanteGpu::amd
                                : v == u"0x8086"_s ? FabricanteGpu::intel
                                : v == u"0x10de"_s ? FabricanteGpu::nvidia
                                                   : FabricanteGpu::outra;
        // nvidia-smi has already supplied these cards with their memory, and adding them here
        // would list each one twice.
        if (f == FabricanteGpu::nvidia && nvidiaSmiDeuPlacas) continue;
        GpuDetectada g;
        g.fabricante = f;
        // These files come from the AMD driver; where a driver does not offer them, the total
        // stays 0 and the free amount unset.
        g.vram = std::max<qint64>(0, inteiroDoTexto(_ler(pasta + u"/mem_info_vram_total"_s)));
        const qint64 usada = std::max<qint64>(0, inteiroDoTexto(_ler(pasta + u"/mem_info_vram_used"_s)));
        // If the used amount cannot be read it counts as 0, and the whole memory is then reported
        // as free.
        if (g.vram > 0) g.vramLivre = g.vram - usada;
        for (const auto& [chave, valor] : nomes) {
            // "ati" as a word: "Intel Corporation" and "NVIDIA Corporation" contain it too.
            static const QRegularExpression amd(uR"(\b(amd|ati)\b)"_s);
            const bool casa = (f == FabricanteGpu::amd && amd.match(chave).hasMatch()) ||
                              (f == FabricanteGpu::intel && chave.contains(u"intel"_s)) ||
                              (f == FabricanteGpu::nvidia && chave.contains(u"nvidia"_s));
            if (casa) {
                g.nome = valor;
                break;
            }
        }
        if (g.nome.isEmpty())
            g.nome = f == FabricanteGpu::amd      ? u"AMD Radeon"_s
                     : f == FabricanteGpu::intel  ? u"Intel Graphics"_s
                     : f == FabricanteGpu::nvidia ? u"NVIDIA"_s
                                                  : u"GPU"_s;
        // Runs after the name is settled, because pareceIntegrada relies on it. Intel cards found
        // through sysfs are marked integrated whatever their name says.
        g.integrada = f == FabricanteGpu::intel || perfil_do_computador::pareceIntegrada(g.nome, g.vram);
        placas.append(g);
    }
    co_return placas;
}
