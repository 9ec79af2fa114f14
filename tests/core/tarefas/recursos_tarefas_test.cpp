// Long tasks under their resource limits, against real process trees and real shells: the
// tree parsers, the four checks of a running task (with "ps" and "df" stand-ins on the PATH
// where a value must be exact), the refusals before a start, the machine samples read from
// /proc and /sys folders, the pressure rule, the computer protection, the focus pauses, the
// application of a new profile to running work and the mission state watch. The clock is the
// manual one: a test moves it and the monitor's one-second pulses follow.

#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/tarefas/missao_longa.h"
#include "core/tarefas/recursos_da_arvore.h"
#include "core/tarefas/recursos_tarefa.h"
#include "core/tarefas/tarefas.h"
#include "core/tarefas/vigia_tarefas_longas.h"

#include "core/permissoes/permissoes_apoio.h"

#include "core/base/erros.h"
#include "core/base/json.h"
#include "core/base/relogio.h"
#include "core/diagnostico/log_local.h"
#include "core/nucleo/processo.h"
#include "core/projetos/metricas_projeto.h"
#include "data/store.h"
#include "data/store_chaves.h"
#include "apoio/canais_de_teste.h"
#include "plataforma/canal_de_metodos.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;
using apoio::girarAte;
using models::EstadoTarefa;

namespace {

QByteArray lerArquivo(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void gravar(const QString& caminho, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The local log's events of that name, their data.
QList<Json> eventosDoLog(const QString& evento) {
    servicos::log().esperarTudoParaTeste();
    QList<Json> r;
    for (const QByteArray& linha : lerArquivo(QDir(LogLocal::_pasta()).filePath(u"lumora.jsonl"_s)).split('\n')) {
        const std::optional<Json> j = json::tentarLer(QString::fromUtf8(linha));
        if (j && json::qs(j->value("evento", Json())) == evento) r << j->value("dados", Json::object());
    }
    return r;
}

// The CPU ticks a task's tree has spent so far, read from /proc as the monitor reads them, and
// how many processes it counted them over.
struct GastoDaArvore {
    quint64 ticks = 0;
    int membros = 0;
};
GastoDaArvore ticksDaArvore(const Tarefa& t) {
    GastoDaArvore g;
    for (const nucleo::Membro& m : nucleo::membrosDe(*t.pid, t.inicioDoPid.value_or(0), t.marcaDaArvore)) {
        QFile f(u"/proc/"_s + QString::number(m.pid) + u"/stat"_s);
        if (f.open(QIODevice::ReadOnly)) {
            g.ticks += tarefas::tempoDeCpuDoStat(f.read(4'096)).value_or(0);
            ++g.membros;
        }
    }
    return g;
}

// The number of processes in a real tree.
int tamanhoDaArvore(qint64 raiz) {
    QProcess ps;
    ps.start(u"/usr/bin/ps"_s, {u"-axo"_s, u"pid=,ppid="_s});
    ps.waitForFinished(10'000);
    return tarefas::processosArvoreUnix(QString::fromLatin1(ps.readAllStandardOutput()), raiz);
}

const QString kProcessos = u"Tarefa interrompida porque a árvore abriu mais processos que o limite configurado. "
                           u"Ajuste o limite ou retome pelo último checkpoint seguro."_s;
const QString kMemoria = u"Tarefa interrompida porque a árvore de processos ultrapassou o limite de memória "
                         u"configurado. Ajuste o limite ou retome pelo último checkpoint seguro."_s;
const QString kCpu = u"Tarefa interrompida porque a árvore de processos manteve uso de CPU acima do limite "
                     u"configurado. Ajuste o limite ou retome pelo último checkpoint seguro."_s;
const QString kDisco = u"Tarefa interrompida porque o espaço livre caiu abaixo da reserva configurada. Libere "
                       u"espaço e retome pelo último checkpoint seguro."_s;

// A fresh account with the terminal allowed, the manual clock, and "ps" and "df" stand-ins first
// on the PATH: they answer from files of the stand-in folder when those exist, else they are the
// real programs.
class RecursosDasTarefas : public ::testing::Test {
protected:
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        aguardar(servicos::store().setContaLocal(u"ana@exemplo.com"_s));
        apoio::reiniciarPermissoes();
        aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalLocal, Permissao::permitir));
        pessoa.instalar();
        partes_da_raiz::refazerTarefas();
        partes_da_raiz::refazerMissoesLongas();
        partes_da_raiz::refazerRecursosDasTarefas();
        QDir(Tarefas::pastaDasTarefas()).removeRecursively();
        // Each case counts the log's events of its own: what an earlier case (or an earlier
        // round of the same one) wrote goes first.
        servicos::log().esperarTudoParaTeste();
        QFile::remove(QDir(LogLocal::_pasta()).filePath(u"lumora.jsonl"_s));
        coletorAntes = recursos_tarefa_longa::coletorLocal();
        // No machine sample unless a test gives one.
        recursos_tarefa_longa::coletorLocal() = []() -> QCoro::Task<std::optional<AmostraRecursosTarefa>> {
            co_return std::nullopt;
        };
        pathAntes = qgetenv("PATH");
        const QString d = shims.path();
        gravar(d + u"/ps"_s, (u"#!/bin/sh\n"
                              u"D='"_s + d + u"'\n"
                              u"if [ \"$2\" = pid=,ppid=,rss= ] && [ -f \"$D/kib\" ]; then\n"
                              u"  /usr/bin/ps -axo pid=,ppid= | awk -v r=\"$(cat \"$D/raiz\")\" -v k=\"$(cat \"$D/kib\")\" "
                              u"'{print $1, $2, ($1 == r) ? k : 0}'; exit 0\n"
                              u"fi\n"
                              u"exec /usr/bin/ps \"$@\"\n"_s)
                                 .toUtf8());
        gravar(d + u"/df"_s, (u"#!/bin/sh\n"
                              u"D='"_s + d + u"'\n"
                              u"[ -f \"$D/df_falha\" ] && exit 1\n"
                              u"if [ -f \"$D/livre\" ]; then\n"
                              u"  printf 'Filesystem 1024-blocks Used Available Capacity Mounted on\\n"
                              u"/dev/x 100000 50000 %s 50%% /\\n' \"$(cat \"$D/livre\")\"; exit 0\n"
                              u"fi\n"
                              u"exec /usr/bin/df \"$@\"\n"_s)
                                 .toUtf8());
        QFile::setPermissions(d + u"/ps"_s, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(d + u"/df"_s, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", d.toUtf8() + ':' + pathAntes);
        relogio::RelogioManual::instalar();
    }
    void TearDown() override {
        partes_da_raiz::refazerTarefas();
        girarAte([] { return false; }, 100);
        QDir(Tarefas::pastaDasTarefas()).removeRecursively();
        partes_da_raiz::refazerMissoesLongas();
        partes_da_raiz::refazerRecursosDasTarefas();
        recursos_tarefa_longa::coletorLocal() = coletorAntes;
        apoio::refazerCanaisDeMetodos();
        qputenv("PATH", pathAntes);
        apoio::reiniciarPermissoes();
        relogio::RelogioManual::desinstalar();
    }

    static Tarefas& tarefas() { return servicos::tarefas(); }
    static Tarefa iniciar(const QString& comando, const QString& conversa = {}) {
        OpcoesDoComando o;
        o.porIA = false;
        return aguardar(tarefas().iniciar(Zona{}, comando, conversa, QString(), o));
    }
    static Tarefa atual(const QString& id) { return *tarefas().porId(id); }
    // Moves the clock a second at a time; after each pulse the check it started ends.
    static void avancar(int segundos) {
        for (int i = 0; i < segundos; ++i) {
            relogio::RelogioManual::atual()->avancar(1'000);
            ASSERT_TRUE(girarAte(verificacoesTerminadas));
        }
    }
    // A live task keeps its launcher's tracking; an ended one (an interruption, say) has
    // finished everything it started.
    static bool verificacoesTerminadas() {
        for (const Tarefa& t : tarefas().tudo()) {
            const bool viva = t.estado == EstadoTarefa::rodando || t.estado == EstadoTarefa::pausada;
            if (tarefas().acompanhamentos(t.id) > (viva ? 1 : 0)) return false;
        }
        return true;
    }
    // Starts `comando` once the task's first check (run at once) has ended: a tree that grows
    // past a limit is then first counted by the check ten seconds later, however fast the
    // machine lets the command run against that first check.
    Tarefa iniciarAposAPrimeiraVerificacao(const QString& comando) {
        apagar("vai");
        const Tarefa t = iniciar(u"until [ -e '"_s + shims.path() + u"/vai' ]; do sleep 0.05; done; "_s + comando);
        EXPECT_TRUE(girarAte(verificacoesTerminadas));
        escrever("vai", {});
        return t;
    }
    // The first check of a started task (run at once) has ended.
    static void primeiraVerificacao() { ASSERT_TRUE(girarAte(verificacoesTerminadas)); }
    // A CPU check reads the time the tree spent since the check before over the real time between
    // them, as a share of the whole machine. `marcarGasto` starts that count at the last check;
    // `lerGasto` moves the clock to a second short of the next check, waits until the count is
    // clearly above (half as much again) or clearly below (half of) the limit, and lets the last
    // second make the check: neither a loaded machine (the tree scheduled late) nor a quick turn
    // of the test clock makes the check read the tree on the other side. The count above starts
    // when the last check has ended, the count below right before it began, so the time the tree
    // spent while that check ran counts against a reading below.
    // Each process's time is kept in whole ticks, so a count may be up to one tick per process
    // short of what the tree spent, and the next tick of any of them may land right after the
    // count: a count above is taken with a tick per process less, one below with a tick more.
    // Over a short stretch a single tick is a large share of the machine, and no tick at all is
    // none: without that margin the first few milliseconds of a wait decide it.
    void marcarGasto(const Tarefa& t) {
        gastoDe = t;
        marcar(acimaDesde);
        marcar(abaixoDesde);
    }
    void marcar(std::pair<quint64, QElapsedTimer>& desde) const {
        desde.first = ticksDaArvore(gastoDe).ticks;
        desde.second.start();
    }
    double gastoPercentual(const std::pair<quint64, QElapsedTimer>& desde, bool acima) const {
        const double porTick =
            100.0 / double(::sysconf(_SC_CLK_TCK)) / double(::sysconf(_SC_NPROCESSORS_ONLN));
        const double ms = double(std::max<qint64>(desde.second.elapsed(), 1));
        const GastoDaArvore agora = ticksDaArvore(gastoDe);
        const double ticks = double(qint64(agora.ticks - desde.first)) + (acima ? -agora.membros : 1);
        return std::max(ticks, 0.0) * porTick * 1'000.0 / ms;
    }
    void lerGasto(int segundos, int limite, bool acima) {
        avancar(segundos - 1);
        const auto lido = [&] { return gastoPercentual(acima ? acimaDesde : abaixoDesde, acima); };
        ASSERT_TRUE(girarAte([&] { return acima ? lido() > 1.5 * limite : lido() < limite / 2.0; }))
            << (acima ? "the tree never got " : "the tree never rested below ") << lido()
            << " % of the machine";
        marcar(abaixoDesde);
        avancar(1);
        marcar(acimaDesde);
    }
    void escrever(const char* nome, const QByteArray& valor) { gravar(shims.path() + u'/' + QString::fromLatin1(nome), valor); }
    void apagar(const char* nome) { QFile::remove(shims.path() + u'/' + QString::fromLatin1(nome)); }
    static QString refusaDe(const QString& comando) {
        try {
            iniciar(comando);
        } catch (const ErroDeEstado& e) {
            return e.mensagem();
        }
        return u"aceita"_s;
    }
    static MissaoLonga missao(const QString& conversa) {
        MissaoLonga m;
        m.id = u"m-"_s + conversa;
        m.conversaId = conversa;
        m.estado = EstadoMissaoLonga::ativa;
        return m;
    }

    permissoes_teste::Pessoa pessoa;
    QTemporaryDir shims;
    QByteArray pathAntes;
    RecursosTarefaLonga::Coletor coletorAntes;
    Tarefa gastoDe;
    std::pair<quint64, QElapsedTimer> acimaDesde, abaixoDesde;
};

} // namespace

// ---- The tree parsers

TEST(RecursosDaArvore, TheTreeIsTheRootAndItsDescendantsWhateverElseTheListingHolds) {
    // Header, blank lines, extra columns, pid 0, a non-numeric pid, another tree and a cycle.
    const QString listagem = u"  PID  PPID\r\n\r\n100 1 extra\n101 100\n102 101\n0 100\nabc 100\n"
                             u"200 1\n201 200\n300 301\n301 300\n"_s;
    struct Caso {
        qint64 raiz;
        int esperado;
    };
    for (const Caso c : {Caso{100, 3}, Caso{200, 2}, Caso{300, 2}, Caso{999, 1}})
        EXPECT_EQ(tarefas::processosArvoreUnix(listagem, c.raiz), c.esperado) << c.raiz;
}

TEST(RecursosDaArvore, CpuTimeComesFromProcStatAndIsAShareOfTheMachineBetweenReadings) {
    const struct {
        const char* linha;
        std::optional<quint64> ticks;
    } linhas[] = {
        {"123 (sh) S 1 123 123 0 -1 4194560 100 0 0 0 7 3 20 10 20 0 1 0 5000 1000 200", 40},
        // The name may hold parentheses and spaces.
        {"9 (a) (b c)) R 1 9 9 0 -1 0 0 0 0 0 1 2 3 4 20 0 1 0 1 1 1", 10},
        {"9 (x) R 1 9 9 0 -1 0 0 0 0 0 -5 2 0 0 20 0 1 0 1 1 1", 2},
        {"9 (x) R 1 9 9 0 -1 0 0 0 0 0 1 2", std::nullopt},
        {"9 (x) R 1 9 9 0 -1 0 0 0 0 0 um 2 3 4 20 0 1 0 1 1 1", std::nullopt},
        {"9 x R 1 9 9 0 -1 0 0 0 0 0 1 2 3 4 20 0 1 0 1 1 1", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& l : linhas)
        EXPECT_EQ(tarefas::tempoDeCpuDoStat(QByteArray(l.linha)), l.ticks) << l.linha;

    const struct {
        qint64 ticks;
        qint64 ms;
        long porSegundo;
        int processadores;
        std::optional<double> share;
    } intervalos[] = {
        {100, 1'000, 100, 1, 100.0}, {100, 1'000, 100, 4, 25.0},    {50, 10'000, 100, 2, 2.5},
        {0, 3'600'000, 100, 8, 0.0}, {-30, 1'000, 100, 1, 0.0},     {900, 1'000, 100, 2, 100.0},
        {100, 1'000, 100, 0, 100.0}, {10, 0, 100, 1, std::nullopt}, {10, 1'000, 0, 1, std::nullopt},
    };
    for (const auto& i : intervalos)
        EXPECT_EQ(tarefas::cpuEntreLeituras(i.ticks, i.ms, i.porSegundo, i.processadores), i.share)
            << i.ticks << " in " << i.ms;
}

TEST(RecursosDaArvore, CpuIsAShareOfTheWholeMachineAndMemoryIsInBytes) {
    const QString cpu = u"100 1 50,5\n101 100 -20\n102 100 30\nx y z\n200 1 90\n"_s;
    EXPECT_DOUBLE_EQ(tarefas::cpuArvorePercentual(cpu, 100, 4), 80.5 / 4);
    EXPECT_DOUBLE_EQ(tarefas::cpuArvorePercentual(cpu, 100, 0), 80.5);
    EXPECT_DOUBLE_EQ(tarefas::cpuArvorePercentual(u"1 0 900\n"_s, 1, 2), 100.0);
    const QString rss = u"100 1 2048\n101 100 -5\n102 101 1\n200 1 4096\n"_s;
    EXPECT_EQ(tarefas::memoriaArvoreUnixBytes(rss, 100), (2048 + 1) * 1024);
}

TEST(RecursosDaArvore, FreeSpaceIsTheFourthFieldOfDfsLastLine) {
    struct Caso {
        const char* saida;
        std::optional<qint64> livres;
    };
    const Caso casos[] = {
        {"Filesystem 1024-blocks Used Available Capacity Mounted on\n/dev/a 10 5 123 50% /\n", 123 * 1024},
        {"Filesystem 1024-blocks Used Available\r\n\r\n/dev/a 10 5 7\r\n", 7 * 1024},
        {"/dev/a 10 5 123 50% /\n", std::nullopt},
        {"Filesystem\n/dev/a 10 5\n", std::nullopt},
        {"Filesystem\n/dev/a 10 5 muitos\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(metricas_projeto::lerEspacoLivreDoDfParaTeste(QString::fromLatin1(c.saida)), c.livres)
            << c.saida;
}

// ---- The checks of a running task

TEST_F(RecursosDasTarefas, ATreeAboveItsProcessLimitEndsAtTheFirstCountButOneAtTheLimitRuns) {
    aguardar(servicos::store().setMaxProcessosPorTarefaLonga(16));
    // "nice" runs "sh run.sh", which runs "sh command.sh": the command's 14 children make 16.
    const Tarefa dentro = iniciar(u"for i in $(seq 14); do sleep 300 & done; wait"_s);
    ASSERT_TRUE(girarAte([&] { return tamanhoDaArvore(*dentro.pid) == 16; }));
    avancar(10);
    EXPECT_EQ(atual(dentro.id).estado, EstadoTarefa::rodando);
    ASSERT_TRUE(aguardar(tarefas().parar(dentro.id)));

    const Tarefa acima = iniciarAposAPrimeiraVerificacao(u"for i in $(seq 20); do sleep 300 & done; wait"_s);
    ASSERT_TRUE(girarAte([&] { return tamanhoDaArvore(*acima.pid) == 22; }));
    avancar(10);
    const Tarefa fim = atual(acima.id);
    EXPECT_EQ(fim.estado, EstadoTarefa::falhou);
    EXPECT_TRUE(fim.fim);
    EXPECT_FALSE(fim.codigoDeSaida);
    EXPECT_TRUE(fim.saida.endsWith(u"\n"_s + kProcessos + u"\n"_s)) << fim.saida.toStdString();
    EXPECT_TRUE(QString::fromUtf8(lerArquivo(fim.saidaArquivo)).contains(kProcessos));
    // The whole tree is gone, and support sees why.
    EXPECT_TRUE(girarAte([&] { return tamanhoDaArvore(*acima.pid) == 1 && !Tarefas::pidVivo(acima.pid); }));
    const QList<Json> log = eventosDoLog(u"tarefa_interrompida_por_processos"_s);
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(json::qs(log[0].value("tarefa", Json())), acima.id);
    EXPECT_EQ(log[0].value("remota", true), false);
    // The end is kept.
    EXPECT_EQ(tarefas().monitorando(acima.id), false);
}

TEST_F(RecursosDasTarefas, DetachedChildrenCountAgainstTheProcessLimitAndEndWithTheTask) {
    aguardar(servicos::store().setMaxProcessosPorTarefaLonga(16));
    // Twenty grandchildren whose parents left: no parent link leads to the task any more, but
    // they carry its mark (this program adopted them).
    const Tarefa t = iniciarAposAPrimeiraVerificacao(u"for i in $(seq 20); do ( sleep 301 & ); done; sleep 300"_s);
    ASSERT_TRUE(t.pid && t.inicioDoPid);
    auto membros = [&] { return nucleo::membrosDe(*t.pid, *t.inicioDoPid, t.marcaDaArvore).size(); };
    ASSERT_TRUE(girarAte([&] { return membros() >= 23; })) << membros();
    EXPECT_LT(tamanhoDaArvore(*t.pid), 16);
    avancar(10);
    const Tarefa fim = atual(t.id);
    EXPECT_EQ(fim.estado, EstadoTarefa::falhou);
    EXPECT_TRUE(fim.saida.endsWith(u"\n"_s + kProcessos + u"\n"_s)) << fim.saida.toStdString();
    // Every one of them ended with the task, the adopted ones included.
    EXPECT_TRUE(nucleo::membrosDe(*t.pid, *t.inicioDoPid, t.marcaDaArvore).isEmpty());
}

TEST_F(RecursosDasTarefas, MemoryExactlyAtTheLimitRunsAndOneKibibyteMoreEndsTheTask) {
    aguardar(servicos::store().setMemoriaMaximaPorTarefaLongaMb(256));
    const Tarefa t = iniciar(u"sleep 300"_s);
    primeiraVerificacao();
    escrever("raiz", QByteArray::number(*t.pid));
    escrever("kib", QByteArray::number(256 * 1024));
    avancar(30);
    EXPECT_EQ(atual(t.id).estado, EstadoTarefa::rodando);
    EXPECT_EQ(tarefas().memoriaDaTarefa(t.id), std::optional<qint64>(256LL * 1'048'576));
    escrever("kib", QByteArray::number(256 * 1024 + 1));
    avancar(29);
    EXPECT_EQ(atual(t.id).estado, EstadoTarefa::rodando) << "measured at most every 30 s";
    avancar(1);
    EXPECT_EQ(atual(t.id).estado, EstadoTarefa::falhou);
    EXPECT_TRUE(atual(t.id).saida.contains(kMemoria));
    EXPECT_EQ(eventosDoLog(u"tarefa_interrompida_por_memoria"_s).size(), 1);
}

// The CPU a reading counts is the time the tree spent since the one before, over the real time
// between them. A shell spins while the file "quieto" is missing and rests while it is there;
// each state is held until the reading that should see it can only see it so.
TEST_F(RecursosDasTarefas, CpuAboveTheLimitOnThreeChecksInARowEndsTheTaskAndABelowOneStartsOver) {
    aguardar(servicos::store().setCpuMaximaPorTarefaLongaPercentual(1));
    // Each shell at rest runs a sleep of its own.
    aguardar(servicos::store().setMaxProcessosPorTarefaLonga(64));
    const QString quieto = shims.path() + u"/quieto"_s;
    gravar(quieto, "");
    // Eight of them, so that the tree, at the task's low priority, holds well over 1 % of the
    // machine even while other work keeps its processors busy (four held 0.8 % in a full run).
    const Tarefa t = iniciar(u"for i in 1 2 3 4 5 6 7 8; do (while :; do if [ -e '"_s + quieto +
                             u"' ]; then sleep 1; fi; done) & done; wait"_s);
    primeiraVerificacao();
    marcarGasto(t);
    auto manter = [&](bool quente) {
        if (quente)
            QFile::remove(quieto);
        else
            gravar(quieto, "");
        lerGasto(10, 1, quente);
    };
    // Above, above, below, above, above: still running.
    for (const bool quente : {true, true, false, true, true}) {
        manter(quente);
        ASSERT_EQ(atual(t.id).estado, EstadoTarefa::rodando)
            << quente << " " << tarefas().cpuDaTarefa(t.id).value_or(-1);
        if (quente)
            EXPECT_GT(tarefas().cpuDaTarefa(t.id).value_or(0), 1.0);
        else
            EXPECT_LE(tarefas().cpuDaTarefa(t.id).value_or(100), 1.0);
    }
    manter(true);
    EXPECT_EQ(atual(t.id).estado, EstadoTarefa::falhou);
    EXPECT_TRUE(atual(t.id).saida.contains(kCpu));
}

// A lifetime average would end a task that spun once and rests now, and let one that rested a
// long while spin for long: the readings between checks do neither.
TEST_F(RecursosDasTarefas,
       ASpinThatStoppedIsLeftRunningAndAnIdleStretchThenASpinIsInterruptedAfterThreeReadings) {
    aguardar(servicos::store().setCpuMaximaPorTarefaLongaPercentual(1));
    const QString quieto = shims.path() + u"/quieto"_s;
    const Tarefa parou = iniciar(u"for i in 1 2 3 4 5 6 7 8; do (while [ ! -e '"_s + quieto +
                                 u"' ]; do :; done; exec sleep 300) & done; wait"_s);
    primeiraVerificacao();
    marcarGasto(parou);
    // It spins until a reading sees it above the limit, then stops: each loop sees the file on
    // its next turn and becomes a sleep, and every reading after that sees it at rest.
    lerGasto(10, 1, true);
    EXPECT_GT(tarefas().cpuDaTarefa(parou.id).value_or(0), 1.0);
    gravar(quieto, "");
    for (int i = 0; i < 5; ++i) {
        lerGasto(10, 1, false);
        ASSERT_EQ(atual(parou.id).estado, EstadoTarefa::rodando) << i;
    }
    EXPECT_LE(tarefas().cpuDaTarefa(parou.id).value_or(100), 1.0);
    ASSERT_TRUE(aguardar(tarefas().parar(parou.id)));

    // At rest for real, blocked reading a pipe: a wait that started a sleep a few times a second
    // spent a tick now and then, and over the few real milliseconds between the checks of the
    // hour below one tick reads as a spin.
    const QString vai = shims.path() + u"/vai"_s;
    ASSERT_EQ(::mkfifo(QFile::encodeName(vai).constData(), 0600), 0);
    const Tarefa acorda = iniciar(u"read linha < '"_s + vai +
                                  u"'; for i in 1 2 3 4 5 6 7 8; do (while :; do :; done) & done; wait"_s);
    primeiraVerificacao();
    // An hour at rest, measured every minute.
    for (int minuto = 0; minuto < 60; ++minuto) {
        relogio::RelogioManual::atual()->avancar(59'000);
        avancar(1);
    }
    ASSERT_EQ(atual(acorda.id).estado, EstadoTarefa::rodando);
    marcarGasto(acorda);
    // Opened without waiting once the shell holds the pipe's other end.
    int pipe = -1;
    ASSERT_TRUE(girarAte(
        [&] { return (pipe = ::open(QFile::encodeName(vai).constData(), O_WRONLY | O_NONBLOCK)) >= 0; }));
    ASSERT_EQ(::write(pipe, "\n", 1), 1);
    ::close(pipe);
    for (int leitura = 1; leitura <= 3; ++leitura) {
        lerGasto(10, 1, true);
        EXPECT_EQ(atual(acorda.id).estado, leitura < 3 ? EstadoTarefa::rodando : EstadoTarefa::falhou)
            << leitura;
    }
    EXPECT_TRUE(atual(acorda.id).saida.contains(kCpu));
}

TEST_F(RecursosDasTarefas, ARealBurnerAboveTheLimitIsInterruptedAfterThreeChecks) {
    aguardar(servicos::store().setCpuMaximaPorTarefaLongaPercentual(1));
    // Eight busy shells, at the task's low priority, hold more than 1 % of this machine even
    // when every processor is busy with other work.
    const Tarefa t = iniciar(u"for i in 1 2 3 4 5 6 7 8; do (while :; do :; done) & done; wait"_s);
    ASSERT_TRUE(t.pid);
    primeiraVerificacao();
    marcarGasto(t);
    // Every check from here sees the tree above the limit: the third ends it.
    lerGasto(10, 1, true);
    lerGasto(10, 1, true);
    ASSERT_EQ(atual(t.id).estado, EstadoTarefa::rodando);
    lerGasto(10, 1, true);
    EXPECT_EQ(atual(t.id).estado, EstadoTarefa::falhou);
    EXPECT_GT(tarefas().cpuDaTarefa(t.id).value_or(0), 1.0);
    EXPECT_TRUE(girarAte([&] { return !Tarefas::pidVivo(t.pid); }));
}

TEST_F(RecursosDasTarefas, FreeSpaceFallingBelowTheReserveEndsTheTaskAndUnknownSpaceDoesNot) {
    aguardar(servicos::store().setReservaMinimaDiscoTarefaLongaMb(256));
    const Tarefa t = iniciar(u"sleep 300"_s);
    primeiraVerificacao();
    escrever("df_falha", "1");
    avancar(30);
    EXPECT_EQ(atual(t.id).estado, EstadoTarefa::rodando);
    apagar("df_falha");
    escrever("livre", QByteArray::number(256 * 1024 - 1));
    avancar(30);
    EXPECT_EQ(atual(t.id).estado, EstadoTarefa::falhou);
    EXPECT_TRUE(atual(t.id).saida.contains(kDisco));
    EXPECT_EQ(eventosDoLog(u"tarefa_interrompida_por_disco"_s).size(), 1);
}

// ---- Before a start

TEST_F(RecursosDasTarefas, AThirdLocalTaskWaitsForOneOfTwoPlacesAndAPausedOneTakesNone) {
    aguardar(servicos::store().setMaxProcessosLocaisTarefaLonga(2));
    const Tarefa a = iniciar(u"sleep 300"_s);
    const Tarefa b = iniciar(u"sleep 300"_s);
    EXPECT_EQ(refusaDe(u"sleep 300"_s), u"Limite de processos locais atingido. Aguarde uma tarefa terminar ou aumente o "
                                        u"limite em Tarefas longas."_s);
    EXPECT_EQ(tarefas().tudo().size(), 2) << "nothing created";
    ASSERT_TRUE(aguardar(tarefas().pausar(b.id)));
    EXPECT_EQ(refusaDe(u"sleep 300"_s), u"aceita"_s);
    (void)a;
}

TEST_F(RecursosDasTarefas, FreeSpaceBelowTheReserveRefusesAStartAndUnknownSpaceIsLoggedAndAccepted) {
    aguardar(servicos::store().setReservaMinimaDiscoTarefaLongaMb(256));
    escrever("livre", QByteArray::number(256 * 1024 - 1));
    EXPECT_EQ(refusaDe(u"true"_s),
              u"Pouco espaço livre para iniciar a tarefa. Libere espaço ou reduza a reserva em Tarefas longas."_s);
    const QList<Json> curto = eventosDoLog(u"tarefa_espaco_insuficiente"_s);
    ASSERT_EQ(curto.size(), 1);
    EXPECT_EQ(curto[0].value("livre", 0), (256LL * 1024 - 1) * 1024);
    EXPECT_EQ(curto[0].value("reserva", 0), 256LL * 1'048'576);
    EXPECT_EQ(json::qs(curto[0].value("destino", Json())), Tarefas::pastaDasTarefas());
    EXPECT_TRUE(tarefas().tudo().isEmpty());

    apagar("livre");
    escrever("df_falha", "1");
    EXPECT_EQ(refusaDe(u"true"_s), u"aceita"_s);
    EXPECT_GE(eventosDoLog(u"tarefa_espaco_indisponivel"_s).size(), 1);
}

TEST_F(RecursosDasTarefas, NoTaskStartsWhileAProfileIsBeingApplied) {
    const Tarefa rodando = iniciar(u"sleep 300"_s);
    // The application pauses the running task first; a start meanwhile is refused.
    auto aplicando = tarefas().aplicarPerfilAoTrabalhoAtual();
    ASSERT_TRUE(tarefas().aplicandoPerfil());
    EXPECT_EQ(refusaDe(u"true"_s), u"O perfil de recursos está sendo aplicado. Aguarde um instante."_s);
    EXPECT_EQ(aguardar(std::move(aplicando)), 0);
    EXPECT_FALSE(tarefas().aplicandoPerfil());
    EXPECT_EQ(atual(rodando.id).estado, EstadoTarefa::rodando);
}

// ---- Applying a profile to running work

TEST_F(RecursosDasTarefas, OnePlaceLeftResumesTheFirstPausedAndPausesTheOtherMissions) {
    aguardar(servicos::store().setMaxProcessosLocaisTarefaLonga(3));
    objetosDaRaiz().definirVisibilidadeDasTarefas([](const QString&) { return true; });
    servicos::missoesLongas().definirParaTeste({missao(u"c1"_s), missao(u"c2"_s), missao(u"c3"_s)});
    QList<Tarefa> t;
    for (const QString& c : {u"c1"_s, u"c2"_s, u"c3"_s})
        t << iniciar(u"sleep 300"_s, c);
    aguardar(servicos::store().setMaxProcessosLocaisTarefaLonga(1));
    EXPECT_EQ(aguardar(tarefas().aplicarPerfilAoTrabalhoAtual()), 2);
    // The newest is paused first, so it is the one resumed.
    EXPECT_EQ(atual(t[2].id).estado, EstadoTarefa::rodando);
    EXPECT_EQ(atual(t[1].id).estado, EstadoTarefa::pausada);
    EXPECT_EQ(atual(t[0].id).estado, EstadoTarefa::pausada);
    const QString motivo = u"Tarefa pausada para respeitar o perfil de recursos escolhido."_s;
    for (const QString& c : {u"c1"_s, u"c2"_s}) {
        EXPECT_EQ(servicos::missoesLongas().daConversa(c)->estado, EstadoMissaoLonga::pausada)
            << c.toStdString();
        EXPECT_EQ(servicos::missoesLongas().daConversa(c)->proximoPasso, motivo);
    }
    EXPECT_EQ(servicos::missoesLongas().daConversa(u"c3"_s)->estado, EstadoMissaoLonga::ativa);
    // Nothing running: nothing to do.
    for (const Tarefa& x : t)
        aguardar(tarefas().parar(x.id));
    EXPECT_EQ(aguardar(tarefas().aplicarPerfilAoTrabalhoAtual()), 0);
}

TEST_F(RecursosDasTarefas, PartlyAppliedPrioritiesCountOnlyTheAccountsLiveTasks) {
    const QString dono = servicos::store().chaveDoDonoDasTarefas();
    const auto tarefa = [&](const char* id, EstadoTarefa estado, int pedido, int obtido, const QString& de) {
        Tarefa t;
        t.id = QString::fromLatin1(id);
        t.estado = estado;
        t.donoLocal = de;
        t.niceSolicitado = pedido;
        LimitesTarefaLonga l;
        l.nice = obtido;
        t.limitesAdmitidos = l;
        return t;
    };
    tarefas().definirParaTeste(
        {tarefa("a", EstadoTarefa::rodando, 15, 17, dono), tarefa("b", EstadoTarefa::pausada, 12, 13, dono),
         tarefa("c", EstadoTarefa::rodando, 15, 15, dono), tarefa("d", EstadoTarefa::terminou, 15, 17, dono),
         tarefa("e", EstadoTarefa::rodando, 15, 17, u"outra"_s)});
    EXPECT_EQ(tarefas().prioridadesParciaisDaConta(), 2);
}

// ---- Protecting the computer

TEST_F(RecursosDasTarefas, AFreezeWithOnlySshTasksChangesNothing) {
    Tarefa ssh;
    ssh.id = u"r1"_s;
    ssh.remota = true;
    ssh.estado = EstadoTarefa::rodando;
    ssh.donoLocal = servicos::store().chaveDoDonoDasTarefas();
    tarefas().definirParaTeste({ssh});
    aguardar(tarefas().protegerPcPorTravamento());
    EXPECT_EQ(servicos::store().perfilTarefaLonga(), PerfilTarefaLonga::recomendado);
    EXPECT_EQ(servicos::store().avisoProtecaoTarefaLonga(), QString());
    EXPECT_EQ(tarefas().porId(u"r1"_s)->estado, EstadoTarefa::rodando);
    EXPECT_EQ(tarefas().protecoes(), 0);
}

TEST_F(RecursosDasTarefas, AFreezeSwitchesToFocusAndPausesLocalTasksAndVisibleMissionsOnce) {
    aguardar(servicos::store().setMaxProcessosLocaisTarefaLonga(2));
    objetosDaRaiz().definirVisibilidadeDasTarefas([](const QString& c) { return c == u"c1"; });
    servicos::missoesLongas().definirParaTeste({missao(u"c1"_s), missao(u"c2"_s)});
    const Tarefa visivel = iniciar(u"sleep 300"_s, u"c1"_s);
    const Tarefa oculta = iniciar(u"sleep 300"_s, u"c2"_s);
    // Two requests at once: one run.
    auto primeira = tarefas().protegerPcPorTravamento();
    auto segunda = tarefas().protegerPcPorTravamento();
    aguardar(std::move(primeira));
    aguardar(std::move(segunda));
    EXPECT_EQ(tarefas().protecoes(), 1);
    EXPECT_EQ(servicos::store().perfilTarefaLonga(), PerfilTarefaLonga::foco);
    EXPECT_EQ(servicos::store().preferencias().lerTexto(u"tarefa_longa_aviso_protecao"_s),
              std::optional<QString>(u"Modo foco ativado para proteger este computador."_s));
    for (const Tarefa& t : {visivel, oculta}) {
        EXPECT_EQ(atual(t.id).estado, EstadoTarefa::pausada);
        int pausas = 0;
        for (const EventoTarefa& e : atual(t.id).eventos)
            pausas += e.tipo == u"pausa";
        EXPECT_EQ(pausas, 1);
    }
    EXPECT_EQ(servicos::missoesLongas().daConversa(u"c1"_s)->estado, EstadoMissaoLonga::pausada);
    EXPECT_EQ(servicos::missoesLongas().daConversa(u"c1"_s)->proximoPasso,
              u"Modo foco ativado para proteger este computador."_s);
    EXPECT_EQ(servicos::missoesLongas().daConversa(u"c2"_s)->estado, EstadoMissaoLonga::ativa);
}

// ---- Samples and machine pressure

TEST_F(RecursosDasTarefas, ThreeSamplesAbove90PercentTenSecondsApartProtectTheComputer) {
    int coletas = 0;
    recursos_tarefa_longa::coletorLocal() = [&coletas]() -> QCoro::Task<std::optional<AmostraRecursosTarefa>> {
        ++coletas;
        AmostraRecursosTarefa a;
        a.em = relogio::agoraMs();
        a.cpuPc = 95;
        a.memoriaPcMb = 1000;
        co_return a;
    };
    const Tarefa t = iniciar(u"sleep 300"_s);
    primeiraVerificacao();
    avancar(10);
    EXPECT_EQ(atual(t.id).estado, EstadoTarefa::rodando);
    avancar(10);
    ASSERT_TRUE(girarAte([&] { return atual(t.id).estado == EstadoTarefa::pausada; }));
    EXPECT_EQ(coletas, 3) << "one collection every 10 s";
    EXPECT_EQ(servicos::store().perfilTarefaLonga(), PerfilTarefaLonga::foco);
    const QList<AmostraRecursosTarefa> amostras = servicos::recursosDasTarefas().de(t.id);
    ASSERT_EQ(amostras.size(), 3);
    EXPECT_EQ(amostras.last().cpuPc, 95.0);
    // The task's own values come from its checks: the output file is there and empty.
    EXPECT_EQ(amostras.last().discoTarefaMb, 0.0);
}

TEST_F(RecursosDasTarefas, UnderFocusABatteryOrFullScreenSamplePausesTheTaskAndItsMission) {
    struct Caso {
        const char* nome;
        PerfilTarefaLonga perfil;
        bool bateria;
        bool telaCheia;
        bool pausa;
    };
    const Caso casos[] = {
        {"battery under focus", PerfilTarefaLonga::foco, true, false, true},
        {"full screen under focus", PerfilTarefaLonga::foco, false, true, true},
        {"battery under the recommended profile", PerfilTarefaLonga::recomendado, true, true, false},
        {"neither under focus", PerfilTarefaLonga::foco, false, false, false},
    };
    objetosDaRaiz().definirVisibilidadeDasTarefas([](const QString&) { return true; });
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        aguardar(servicos::store().setPerfilTarefaLonga(c.perfil));
        servicos::missoesLongas().definirParaTeste({missao(u"c1"_s)});
        recursos_tarefa_longa::coletorLocal() = [c]() -> QCoro::Task<std::optional<AmostraRecursosTarefa>> {
            AmostraRecursosTarefa a;
            a.em = relogio::agoraMs();
            a.cpuPc = 10;
            a.naBateria = c.bateria;
            a.telaCheia = c.telaCheia;
            co_return a;
        };
        const Tarefa t = iniciar(u"sleep 300"_s, u"c1"_s);
        primeiraVerificacao();
        avancar(1);
        const bool pausada = girarAte([&] { return atual(t.id).estado == EstadoTarefa::pausada; }, c.pausa ? 60'000 : 300);
        EXPECT_EQ(pausada, c.pausa);
        const MissaoLonga m = *servicos::missoesLongas().daConversa(u"c1"_s);
        EXPECT_EQ(m.estado, c.pausa ? EstadoMissaoLonga::pausada : EstadoMissaoLonga::ativa);
        if (c.pausa) EXPECT_EQ(m.proximoPasso, u"Modo foco: tarefa pausada durante tela cheia ou uso da bateria."_s);
        aguardar(tarefas().parar(t.id));
    }
}

TEST(RecursosAmostrados, PressureNeedsTwentySecondsAbove90AndAnythingElseStartsOver) {
    struct Caso {
        const char* nome;
        QList<std::optional<double>> cpus; // one every 10 s
        bool pressao;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Caso casos[] = {
        {"95 95 95", {95, 95, 95}, true},
        {"95 85 95", {95, 85, 95}, false},
        {"95 unknown 95", {95, std::nullopt, 95}, false},
        {"95 NaN 95 95", {95, nan, 95, 95}, false},
        {"90 is not above", {90, 90, 90}, false},
        {"85 95 95 95", {85, 95, 95, 95}, true},
    };
    for (const Caso& c : casos) {
        PressaoTarefaLonga p;
        bool ultima = false;
        for (int i = 0; i < c.cpus.size(); ++i)
            ultima = p.avaliar(1'000'000 + i * 10'000, c.cpus[i]);
        EXPECT_EQ(ultima, c.pressao) << c.nome;
    }
}

TEST(RecursosAmostrados, TheHistoryKeeps180SamplesHalfAnHourAnd32Tasks) {
    relogio::RelogioManual::instalar();
    RecursosTarefaLonga r;
    const qint64 t0 = relogio::agoraMs();
    for (int i = 0; i < 181; ++i) {
        AmostraRecursosTarefa a;
        a.em = t0 + i;
        a.cpuPc = i;
        r.registrar(u"t"_s, a);
    }
    relogio::RelogioManual::atual()->avancar(1'000);
    QList<AmostraRecursosTarefa> l = r.de(u"t"_s);
    ASSERT_EQ(l.size(), 180);
    EXPECT_EQ(l.first().cpuPc, 1.0) << "the oldest went";
    // A sample 31 minutes newer pushes out everything older than 30 minutes before it.
    relogio::RelogioManual::atual()->avancar(31 * 60'000);
    AmostraRecursosTarefa novo;
    novo.em = relogio::agoraMs();
    r.registrar(u"t"_s, novo);
    EXPECT_EQ(r.de(u"t"_s).size(), 1);
    // The 33rd task forgets the one registered least recently ("t" again is newer than t0..t1).
    for (int i = 0; i < 31; ++i)
        r.registrar(u"x"_s + QString::number(i), novo);
    r.registrar(u"t"_s, novo);
    r.registrar(u"x33"_s, novo);
    EXPECT_EQ(r.tarefas().size(), 32);
    EXPECT_FALSE(r.tarefas().contains(u"x0"_s));
    EXPECT_TRUE(r.tarefas().contains(u"t"_s));
    EXPECT_TRUE(r.de(u"x0"_s).isEmpty());
    relogio::RelogioManual::desinstalar();
}

TEST(RecursosAmostrados, ACollectionRunsOnceAtATimeAtMostEveryTenSeconds) {
    relogio::RelogioManual::instalar();
    RecursosTarefaLonga r;
    int chamadas = 0;
    std::optional<AmostraRecursosTarefa> proxima = AmostraRecursosTarefa{};
    RecursosTarefaLonga::Coletor coletor = [&]() -> QCoro::Task<std::optional<AmostraRecursosTarefa>> {
        ++chamadas;
        co_await relogio::esperar(500);
        co_return proxima;
    };
    auto primeira = r.medir(u"t"_s, coletor);
    EXPECT_FALSE(aguardar(r.medir(u"t"_s, coletor))) << "one in flight";
    relogio::RelogioManual::atual()->avancar(500);
    EXPECT_TRUE(aguardar(std::move(primeira)));
    relogio::RelogioManual::atual()->avancar(9'000);
    EXPECT_FALSE(aguardar(r.medir(u"t"_s, coletor))) << "9.5 s after the last start";
    relogio::RelogioManual::atual()->avancar(500);
    // A collection that finds nothing clears the pressure state.
    AmostraRecursosTarefa quente;
    quente.em = relogio::agoraMs();
    quente.cpuPc = 99;
    r.sobPressao(u"t"_s, quente);
    proxima.reset();
    auto terceira = r.medir(u"t"_s, coletor);
    relogio::RelogioManual::atual()->avancar(500);
    EXPECT_FALSE(aguardar(std::move(terceira)));
    EXPECT_EQ(chamadas, 2);
    quente.em += 20'000;
    EXPECT_FALSE(r.sobPressao(u"t"_s, quente)) << "the start was forgotten";
    relogio::RelogioManual::desinstalar();
}

TEST(RecursosAmostrados, ThePairedFormLeavesOutUnknownNegativeAndInfiniteValues) {
    AmostraRecursosTarefa a;
    a.em = 1'700'000'000'123;
    a.cpuPc = 12.5;
    a.memoriaPcMb = -1;
    a.cpuTarefa = std::numeric_limits<double>::infinity();
    a.memoriaTarefaMb = 30;
    a.discoTarefaMb = 0;
    EXPECT_EQ(json::texto(a.paraPainelPareado()),
              u"{\"at\":1700000000123,\"cpuPc\":12.5,\"memoryTaskMb\":30.0,\"taskDiskMb\":0.0}"_s);
}

TEST(RecursosDaMaquina, ProcStatMeminfoAndPowerSuppliesAreRead) {
    const auto a = recursos_tarefa_longa::lerProcStat("cpu  100 0 100 700 100 0 0 0 0 0\ncpu0 1 2 3 4\n");
    const auto b = recursos_tarefa_longa::lerProcStat("cpu  200 0 200 750 150 0 0 0 0 0\n");
    ASSERT_TRUE(a && b);
    EXPECT_DOUBLE_EQ(*recursos_tarefa_longa::cpuEntre(*a, *b), 200.0 / 300.0 * 100.0);
    EXPECT_FALSE(recursos_tarefa_longa::cpuEntre(*a, *a)) << "no time passed";
    EXPECT_FALSE(recursos_tarefa_longa::lerProcStat("intr 5\n"));
    EXPECT_EQ(recursos_tarefa_longa::lerMemoriaEmUsoMb("MemTotal: 8192 kB\nMemFree: 1 kB\nMemAvailable: 2048 kB\n"),
              6.0);
    EXPECT_FALSE(recursos_tarefa_longa::lerMemoriaEmUsoMb("MemTotal: 8192 kB\n"));

    struct Fonte {
        const char* nome;
        const char* tipo;
        const char* arquivo;
        const char* valor;
    };
    struct Caso {
        const char* nome;
        QList<Fonte> fontes;
        bool bateria;
    };
    const Caso casos[] = {
        {"discharging battery", {{"BAT0", "Battery", "status", "Discharging"}}, true},
        {"charging battery", {{"BAT0", "Battery", "status", "Charging"}}, false},
        {"mains online", {{"AC", "Mains", "online", "1"}, {"BAT0", "Battery", "status", "Discharging"}}, false},
        {"mains offline", {{"AC", "Mains", "online", "0"}, {"BAT0", "Battery", "status", "Discharging"}}, true},
        {"no supplies", {}, false},
    };
    for (const Caso& c : casos) {
        QTemporaryDir sys;
        for (const Fonte& f : c.fontes) {
            gravar(sys.filePath(QString::fromLatin1(f.nome) + u"/type"_s), QByteArray(f.tipo) + '\n');
            gravar(sys.filePath(QString::fromLatin1(f.nome) + u'/' + QString::fromLatin1(f.arquivo)),
                   QByteArray(f.valor) + '\n');
        }
        EXPECT_EQ(recursos_tarefa_longa::naBateria(sys.path()), c.bateria) << c.nome;
    }
}

TEST(RecursosDaMaquina, ALocalSampleReadsItsSourcesAndAsksTheHostForFullScreen) {
    QTemporaryDir proc, sys;
    gravar(proc.filePath(u"stat"_s), "cpu  1 2 3 4 5 6 7 8\n");
    gravar(proc.filePath(u"meminfo"_s), "MemTotal: 4096 kB\nMemAvailable: 1024 kB\n");
    gravar(sys.filePath(u"BAT0/type"_s), "Battery\n");
    gravar(sys.filePath(u"BAT0/status"_s), "Discharging\n");
    recursos_tarefa_longa::FontesDaTarefa& f = recursos_tarefa_longa::fontes();
    const recursos_tarefa_longa::FontesDaTarefa antes = f;
    f.proc = proc.path();
    f.fontesDeEnergia = sys.path();
    f.pastaDoDisco = proc.path();
    CanalDeMetodos::de(u"lumora/recursos"_s).definirManipuladorDoHost([](QString metodo, Json) -> QCoro::Task<Json> {
        co_return Json(metodo == u"telaCheia");
    });
    std::optional<AmostraRecursosTarefa> a = aguardar(recursos_tarefa_longa::coletarRecursosLocais());
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->cpuPc) << "a file that did not change shows no processor time";
    EXPECT_EQ(a->memoriaPcMb, 3.0);
    EXPECT_TRUE(a->discoLivreMb && *a->discoLivreMb > 0);
    EXPECT_TRUE(a->naBateria);
    EXPECT_TRUE(a->telaCheia);

    // Without /proc there is no sample; a host that fails counts as no full screen.
    f.proc = proc.filePath(u"nada"_s);
    EXPECT_FALSE(aguardar(recursos_tarefa_longa::coletarRecursosLocais()));
    apoio::refazerCanaisDeMetodos();
    f = antes;
    a = aguardar(recursos_tarefa_longa::coletarRecursosLocais());
    ASSERT_TRUE(a) << "this computer's own /proc";
    ASSERT_TRUE(a->cpuPc);
    EXPECT_GE(*a->cpuPc, 0.0);
    EXPECT_LE(*a->cpuPc, 100.0);
    EXPECT_FALSE(a->telaCheia);
}

// ---- The mission state watch

TEST(VigiaDeTarefasLongas, OnlyAChangeToANotableStateBecomesOneNotice) {
    QList<MissaoLonga> missoes;
    const auto m = [](const char* id, EstadoMissaoLonga e) {
        MissaoLonga x;
        x.id = QString::fromLatin1(id);
        x.conversaId = u"c-"_s + x.id;
        x.pedido = u"Migrar o site"_s;
        x.estado = e;
        return x;
    };
    QList<EventoDeTarefaLonga> eventos;
    VigiaDeTarefasLongas vigia([&](const EventoDeTarefaLonga& e) { eventos << e; }, [&] { return missoes; },
                               [](const QString& c) { return c == u"c-a" ? u"Site novo"_s : QString(); });
    missoes = {m("a", EstadoMissaoLonga::ativa), m("feita", EstadoMissaoLonga::concluida)};
    vigia.conferir();
    EXPECT_TRUE(eventos.isEmpty()) << "the first pass only records";
    missoes[0].estado = EstadoMissaoLonga::pausada;
    vigia.conferir();
    ASSERT_EQ(eventos.size(), 1);
    EXPECT_EQ(eventos[0].texto, u"Site novo"_s);
    EXPECT_TRUE(eventos[0].chave.endsWith(u"#pausada"_s));
    vigia.conferir();
    EXPECT_EQ(eventos.size(), 1) << "no change, no notice";
    // A mission that appears active says nothing until it changes; one that appears finished
    // says nothing at all.
    missoes << m("nova", EstadoMissaoLonga::ativa) << m("ja_parada", EstadoMissaoLonga::parada);
    vigia.conferir();
    EXPECT_EQ(eventos.size(), 1);
    missoes[2].estado = EstadoMissaoLonga::concluida;
    vigia.conferir();
    ASSERT_EQ(eventos.size(), 2);
    EXPECT_TRUE(eventos[1].chave.endsWith(u"#concluida"_s));
    // A mission gone from the list keeps its state: coming back unchanged says nothing.
    const QList<MissaoLonga> todas = missoes;
    missoes.removeFirst();
    vigia.conferir();
    missoes = todas;
    vigia.conferir();
    EXPECT_EQ(eventos.size(), 2);
}

TEST_F(RecursosDasTarefas, AnSshStartCountsTheTasksOnItsOwnServerAndMeasuresThatHost) {
    const QString dono = servicos::store().chaveDoDonoDasTarefas();
    const auto remota = [&](const char* id, const char* conversa) {
        Tarefa t;
        t.id = QString::fromLatin1(id);
        t.conversaId = QString::fromLatin1(conversa);
        t.remota = true;
        t.estado = EstadoTarefa::rodando;
        t.donoLocal = dono;
        return t;
    };
    tarefas().definirParaTeste({remota("r1", "em-a"), remota("r2", "em-b")});
    objetosDaRaiz().definirServidorDasTarefas([](const QString& c) { return c == u"em-a" ? u"a:22"_s : u"b:22"_s; });
    // Two cores and 4 GB: the recommended profile allows one task per host and keeps 5 GB free.
    std::optional<qint64> livres = 6LL * 1024 * 1'048'576;
    QStringList medidas;
    Tarefas::HostDaTarefa host;
    host.servidor = u"c:22"_s;
    host.hardware = []() -> QCoro::Task<HardwareTarefaLonga> { co_return HardwareTarefaLonga{}; };
    host.espacoLivre = [&](QString pasta) -> QCoro::Task<std::optional<qint64>> {
        medidas << pasta;
        co_return livres;
    };
    const auto validar = [&](const QString& pasta, Tarefas::HostDaTarefa h) -> QString {
        try {
            aguardar(tarefas().validarRecursosAntesDeIniciarParaTeste(pasta, true, std::move(h)));
        } catch (const ErroDeEstado& e) {
            return e.mensagem();
        }
        return u"aceita"_s;
    };
    EXPECT_EQ(validar(QString(), host), u"aceita"_s) << "another server";
    EXPECT_EQ(medidas, QStringList{u"."_s});
    host.servidor = u"a:22"_s;
    EXPECT_EQ(validar(u" /srv/app "_s, host), u"Limite de tarefas do host SSH atingido. Aguarde uma tarefa terminar."_s);
    host.servidor = u"d:22"_s;
    livres = 4LL * 1024 * 1'048'576;
    EXPECT_EQ(validar(u" /srv/app "_s, host),
              u"Pouco espaço livre para iniciar a tarefa. Libere espaço ou reduza a reserva em Tarefas longas."_s);
    EXPECT_EQ(medidas.last(), u"/srv/app"_s);
    ASSERT_FALSE(eventosDoLog(u"tarefa_espaco_insuficiente"_s).isEmpty());
    EXPECT_EQ(json::qs(eventosDoLog(u"tarefa_espaco_insuficiente"_s).last().value("destino", Json())), u"ssh"_s);
    // A terminal that is not connected passes: the launch itself reports it.
    EXPECT_EQ(validar(QString(), Tarefas::HostDaTarefa{u"a:22"_s, {}, {}}), u"aceita"_s);
}
