// Command tasks on an SSH host, against a real sshd on loopback whose sessions have a private
// home and a PATH whose "systemd-run"/"systemctl" are small shims (or fail, as on a host
// without a user systemd): the launch and its files, the monitor's end through "exit.code",
// the blocked-network refusal, the unit's properties, the resource sample of a real tree,
// ending a tree children first, the memory read before a resume and protected conclusion (the
// group held at its barrier, admitted only when its file is this task's, ended past the tree
// and never once its id names another process). Plus the texts the host receives and how their
// answers are read.

#include "core/app_state/servicos.h"
#include "core/execucao/grupo_runtime_posix.h"
#include "core/tarefas/tarefas.h"
#include "core/tarefas/tarefas_ssh.h"

#include "core/permissoes/permissoes_apoio.h"

#include "apoio/programas_falsos.h"
#include "apoio/sshd_local.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/base/sinal_de_fim.h"
#include "core/checkpoints/checkpoint.h"
#include "core/diagnostico/log_local.h"
#include "core/ssh/chaves_conhecidas.h"
#include "core/terminal/terminal.h"
#include "data/store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <optional>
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

QString tabelaDeProcessos() {
    QProcess ps;
    ps.start(u"ps"_s, {u"-axo"_s, u"pid=,ppid="_s});
    ps.waitForFinished(10'000);
    return QString::fromLatin1(ps.readAllStandardOutput());
}

bool vivo(qint64 pid) {
    return QFileInfo::exists(u"/proc/"_s + QString::number(pid));
}

// The state letter and the nice of a process, from its stat file ("" when it is gone).
QString estadoDe(qint64 pid) {
    const QByteArray stat = lerArquivo(u"/proc/"_s + QString::number(pid) + u"/stat"_s);
    const qsizetype fim = stat.lastIndexOf(')');
    return fim < 0 ? QString() : QString::fromLatin1(stat.mid(fim + 2, 1));
}
int niceDe(qint64 pid) {
    const QByteArray stat = lerArquivo(u"/proc/"_s + QString::number(pid) + u"/stat"_s);
    const QList<QByteArray> campos = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return campos.size() > 16 ? campos[16].toInt() : -100;
}

// ---- What the host receives, and how its answers are read

TEST(TextosDaTarefaSsh, TheUnitsTaskLimitAndCpuQuotaFollowTheLimits) {
    const struct {
        int processos;
        int tarefas;
    } casos[] = {{2, 64}, {300, 4096}, {20, 320}, {0, 64}, {4, 64}, {5, 80}, {256, 4096}};
    for (const auto& c : casos)
        EXPECT_EQ(isolamento_tarefa::limiteThreadsSystemd(c.processos), c.tarefas) << c.processos;

    LimitesTarefaLonga l;
    l.memoriaMb = 2048;
    l.nice = 12;
    l.processosPorTarefa = 20;
    const struct {
        int cpu;
        const char16_t* cota; // nullptr: no quota line
    } cotas[] = {{100, nullptr},
                 {150, nullptr},
                 {0, u"quota=\" --property=CPUQuota=$((cores * 1))%\""},
                 {50, u"quota=\" --property=CPUQuota=$((cores * 50))%\""},
                 {99, u"quota=\" --property=CPUQuota=$((cores * 99))%\""}};
    for (const auto& c : cotas) {
        l.cpuPercentual = c.cpu;
        const QStringList linhas = tarefas_ssh::scriptIniciarSystemd(u"tabc"_s, l, false).split(u'\n');
        ASSERT_GE(linhas.size(), 9);
        if (c.cota)
            EXPECT_EQ(linhas[3], QString::fromUtf16(c.cota)) << c.cpu;
        else
            EXPECT_EQ(linhas[3], QString()) << c.cpu;
        EXPECT_FALSE(linhas.join(u'\n').contains(u"CPUQuota"_s) && !c.cota) << c.cpu;
        EXPECT_EQ(linhas[5], u"  --unit='lumora-task-tabc' \\"_s);
        EXPECT_EQ(linhas[6], u"  --property=MemoryMax=2048M \\"_s);
        EXPECT_EQ(linhas[7], u"  --property=TasksMax=320 --property=Nice=12$quota \\"_s);
    }
    EXPECT_TRUE(tarefas_ssh::scriptIniciarSystemd(u"tabc"_s, l, true)
                    .contains(u"$quota --property=IPAddressDeny=any \\"_s));
    EXPECT_EQ(tarefas_ssh::comandoSondaSystemd(u"lumora-probe-1"_s, true),
              u"systemd-run --user --quiet --wait --collect --unit='lumora-probe-1' --property=MemoryMax=64M "
              u"--property=TasksMax=4 --property=IPAddressDeny=any /bin/true"_s);
}

TEST(TextosDaTarefaSsh, TheChecksAnswerGivesTheExitCodeAndTheTail) {
    const struct {
        const char16_t* resposta;
        std::optional<int> codigo;
        const char16_t* cauda;
    } casos[] = {
        {u"RC:0\n\nOUT:feito\n", 0, u"feito\n"},
        {u"RC:137\n\nOUT:", 137, u""},
        // An exit code being written (or not a number) is no code yet.
        {u"RC:abc\n\nOUT:linha", std::nullopt, u"linha"},
        {u"RC:\nOUT:x", std::nullopt, u"x"},
        {u"\nOUT:a\nOUT:b", std::nullopt, u"a\nOUT:b"},
        // An empty tail leaves the output as it was.
        {u"\nOUT:", std::nullopt, u""},
    };
    for (const auto& c : casos) {
        const tarefas_ssh::Verificacao v = tarefas_ssh::lerVerificacao(QString::fromUtf16(c.resposta));
        EXPECT_EQ(v.codigo, c.codigo) << QString::fromUtf16(c.resposta).toStdString();
        EXPECT_EQ(v.cauda, QString::fromUtf16(c.cauda)) << QString::fromUtf16(c.resposta).toStdString();
    }
    // The paths come from the id, never from a stored text.
    EXPECT_EQ(tarefas_ssh::comandoVerificacao(u"t1"_s),
              u"if [ -f \"$HOME/.lumora/tasks/t1/exit.code\" ]; then printf 'RC:'; cat "
              u"\"$HOME/.lumora/tasks/t1/exit.code\"; fi; printf '\\nOUT:'; tail -c 60000 "
              u"\"$HOME/.lumora/tasks/t1/output.log\" 2>/dev/null || true"_s);
}

TEST(TextosDaTarefaSsh, OnlyValidIdsAndWrappersAreSampled) {
    for (const QString& id : {u"a/b"_s, u"a b"_s, u""_s, u"x;rm"_s, u"$(id)"_s, u"t\n1"_s}) {
        EXPECT_EQ(recursos_tarefa_longa::scriptRecursosSsh(u"."_s, 42, id), u"exit 1\n"_s)
            << id.toStdString();
        EXPECT_EQ(tarefas_ssh::scriptPararLancamento(id, true), u"exit 1\n"_s) << id.toStdString();
    }
    // The unit is stopped and asked about only where the task had one.
    EXPECT_TRUE(tarefas_ssh::scriptPararLancamento(u"t1"_s, true)
                    .contains(u"systemctl --user stop 'lumora-task-t1'"_s));
    EXPECT_FALSE(tarefas_ssh::scriptPararLancamento(u"t1"_s, false).contains(u"systemctl"_s));
    EXPECT_EQ(recursos_tarefa_longa::scriptRecursosSsh(u"."_s, 0, u"t1"_s), u"exit 1\n"_s);
    EXPECT_EQ(recursos_tarefa_longa::scriptRecursosSsh(u"."_s, -3, u"t1"_s), u"exit 1\n"_s);
    const QString s = recursos_tarefa_longa::scriptRecursosSsh(u"/srv/it's"_s, 42, u"t-1_A"_s);
    EXPECT_TRUE(s.startsWith(u"set -eu\n"_s));
    EXPECT_TRUE(s.contains(u"case \"$args\" in *\"/t-1_A/run.sh\"*) ;; *) exit 1;; esac\n"_s));
    EXPECT_TRUE(s.contains(u"df -Pk -- '/srv/it'\"'\"'s' 2>/dev/null"_s));
    EXPECT_TRUE(s.endsWith(u"ps -axo pid=,ppid=,%cpu=,rss=\nprintf 'END\\n'\n"_s));
    EXPECT_TRUE(tarefas_ssh::idValido(u"t0c1d-e_F"_s));
    EXPECT_FALSE(tarefas_ssh::idValido(u"../x"_s));
}

TEST(TextosDaTarefaSsh, ASampleReadsTheHostAndTheWrappersTree) {
    const QString saida = u"HOST 4 37.5 1024.25 2048\n"
                          u"  10     1  50.0  1000\n"
                          u"  11    10  30.0  2048\n"
                          u"  12    11  10,0  1024\n"
                          u"  13     1  99.0  9999\n"
                          u"  bad line here\n"
                          u"  14    10 x 5\n"
                          u"END\n"_s;
    const auto a = tarefas_ssh::lerAmostraSsh(saida, 10);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->amostra.cpuPc, 37.5);
    EXPECT_EQ(a->amostra.memoriaPcMb, 1024.25);
    EXPECT_EQ(a->amostra.discoLivreMb, 2048.0);
    EXPECT_TRUE(a->wrapperVivo);
    EXPECT_EQ(a->processos, 3);
    // 90 points of CPU over 4 cores.
    EXPECT_DOUBLE_EQ(*a->amostra.cpuTarefa, 22.5);
    EXPECT_DOUBLE_EQ(*a->amostra.memoriaTarefaMb, (1000.0 + 2048 + 1024) / 1024);
    // A wrapper missing from the table: the host only.
    const auto semWrapper = tarefas_ssh::lerAmostraSsh(saida, 99);
    ASSERT_TRUE(semWrapper);
    EXPECT_FALSE(semWrapper->wrapperVivo);
    EXPECT_FALSE(semWrapper->amostra.cpuTarefa);
    EXPECT_FALSE(semWrapper->processos);
    // A host without /proc: its unknown figures stay unknown, the sample still counts.
    const auto semProc = tarefas_ssh::lerAmostraSsh(u"HOST 2 nan nan 10\n 10 1 5 100\nEND"_s, 10);
    ASSERT_TRUE(semProc);
    EXPECT_FALSE(semProc->amostra.cpuPc);
    EXPECT_FALSE(semProc->amostra.memoriaPcMb);
    EXPECT_EQ(semProc->amostra.discoLivreMb, 10.0);
    EXPECT_DOUBLE_EQ(*semProc->amostra.cpuTarefa, 2.5);
    for (const QString& ruim : {u"HOST 4 1 2 3\n"_s, u"HOST 4 1 2\nEND"_s, u"HOSTS 4 1 2 3\nEND"_s,
                                u"HOST 4 um 2 3\nEND"_s, u"END"_s, u""_s})
        EXPECT_FALSE(tarefas_ssh::lerAmostraSsh(ruim, 10)) << ruim.toStdString();
}

// ---- Against the real sshd

// The fixture's clock: a manual clock that follows real time, so every deadline, step and
// sample falls due when it would on the real one. Only while a case waits on a task's checks
// does it go further: once the check under way has come back and the monitor's next pulse is
// the first timer due, the clock goes straight to that pulse instead of turning the loop for
// it. Nothing is ever fired sooner than a pulse that would have fired first.
class RelogioDoMonitor {
public:
    static constexpr qint64 kPulsoMs = 3'000;

    RelogioDoMonitor() : _manual(relogio::RelogioManual::instalar(relogio::agoraMs())) {
        _real.start();
        QObject::connect(&_passo, &QTimer::timeout, [this] { _passar(); });
        QObject::connect(&servicos::tarefas(), &Tarefas::acompanhamentoTerminou, &_passo,
                         [this] { _algumTerminou = true; });
        _passo.start(apoio::kDespertarMs);
    }
    ~RelogioDoMonitor() {
        _passo.stop();
        relogio::RelogioManual::desinstalar();
    }

    // Turns the loop until `pronto`, taking `id`'s pulses on the clock.
    template <typename F> bool ate(const QString& id, F&& pronto, int limiteMs) {
        _esperada = id;
        const auto fim = qScopeGuard([this] { _esperada.clear(); });
        return girarAte(std::forward<F>(pronto), limiteMs);
    }

private:
    struct Monitor {
        bool checando = false;
        // When the task's next pulse is due, on the manual clock.
        std::optional<qint64> pulso;
    };

    qint64 agora() const { return _manual.agoraUs() / 1000; }

    // How far ahead the one timer due `de` to `ate` ms ahead (both included) is, if exactly one is.
    std::optional<qint64> unicoEntre(qint64 de, qint64 ate) const {
        std::optional<qint64> achado;
        for (qint64 x = std::max<qint64>(de, 1); x <= ate; ++x)
            if (_manual.venceEm(x)) {
                if (achado) return std::nullopt;
                achado = x;
            }
        return achado;
    }
    bool algumAntes(qint64 ms) const {
        for (qint64 x = 1; x < ms; ++x)
            if (_manual.venceEm(x)) return true;
        return false;
    }

    // Follows every remote task's monitor. A check that began while the clock moved `avancou`
    // ms was begun by its pulse, or by the monitor armed with it; the pulse is due again one
    // interval after that.
    void _acompanhar(qint64 avancou) {
        const bool terminou = std::exchange(_algumTerminou, false);
        QSet<QString> vistas;
        for (const Tarefa& t : servicos::tarefas().tudo()) {
            if (!t.remota || !servicos::tarefas().monitorando(t.id)) continue;
            vistas.insert(t.id);
            Monitor& m = _monitores[t.id];
            const bool checando = servicos::tarefas().acompanhamentos(t.id) > 0;
            if (m.pulso && (*m.pulso <= agora() || !_manual.venceEm(*m.pulso - agora()))) m.pulso.reset();
            if (checando && !m.checando) {
                if (const auto x = unicoEntre(kPulsoMs - avancou, kPulsoMs)) m.pulso = agora() + *x;
            } else if (!checando && !m.pulso && terminou && avancou == 0 && _manual.venceEm(kPulsoMs)) {
                // A check begun and ended since the last step, with the clock standing.
                m.pulso = agora() + kPulsoMs;
            }
            m.checando = checando;
        }
        for (auto it = _monitores.begin(); it != _monitores.end();)
            it = vistas.contains(it.key()) ? std::next(it) : _monitores.erase(it);
    }

    void _passar() {
        const qint64 decorrido = _real.restart();
        _acompanhar(0);
        const auto m = _monitores.constFind(_esperada);
        if (!_esperada.isEmpty() && m != _monitores.cend() && !m->checando && m->pulso &&
            !algumAntes(*m->pulso - agora())) {
            const qint64 salto = *m->pulso - agora();
            _manual.avancar(salto);
            _acompanhar(salto);
            return;
        }
        _manual.avancar(decorrido);
        _acompanhar(decorrido);
    }

    relogio::RelogioManual& _manual;
    QElapsedTimer _real;
    QTimer _passo;
    QString _esperada;
    bool _algumTerminou = false;
    QHash<QString, Monitor> _monitores;
};

class TarefasSsh : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFileInfo(u"/usr/sbin/sshd"_s).isExecutable())
            GTEST_SKIP() << "/usr/sbin/sshd is not installed (Debian package openssh-server)";
        apoio::abrirStoreDeTeste();
        aguardar(servicos::store().setContaLocal(u"ana@exemplo.com"_s));
        apoio::reiniciarPermissoes();
        aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalSsh, Permissao::permitir));
        pessoa.instalar();
        partes_da_raiz::refazerTarefas();
        monitor.emplace();
        partes_da_raiz::refazerChavesConhecidas();
        sshd.usarCasaPrivada();
        // The host's PATH: the shims first, then the system's programs.
        sshd.acrescentarAoConfig(u"SetEnv PATH="_s + shims.pasta() + u":/usr/bin:/bin:/usr/sbin:/sbin"_s);
    }
    void TearDown() override {
        if (!QFileInfo(u"/usr/sbin/sshd"_s).isExecutable()) return;
        // The host is this machine: every tree a task left there ends with the test.
        for (const Tarefa& t : servicos::tarefas().tudo())
            if (t.pid && *t.pid > 0)
                for (const qint64 pid : tarefas::pidsParaEncerrar(tabelaDeProcessos(), *t.pid))
                    ::kill(pid_t(pid), SIGKILL);
        partes_da_raiz::refazerTarefas();
        aguardar(servicos::terminais().fecharTodos());
        terminal.reset();
        // The connection closed once the server's sessions for it ended.
        girarAte([this] { return sshd.processos("sshd").isEmpty(); }, 5'000);
        partes_da_raiz::refazerChavesConhecidas();
        sshd.parar();
        apoio::reiniciarPermissoes();
        monitor.reset();
    }
    // A host without a user systemd: "systemd-run" fails.
    void semSystemd() { shims.criar(u"systemd-run"_s, "echo 'Failed to connect to bus' >&2; exit 1"); }
    // A host whose user systemd runs units: the probe succeeds, a start records its
    // arguments and runs the unit's command in the background, "systemctl show" gives its pid.
    void comSystemd() {
        const QByteArray pasta = shims.pasta().toUtf8();
        shims.criar(
            u"systemd-run"_s,
            "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + pasta +
                "/args'\n"
                "case \" $* \" in *' --wait '*) exit 0;; esac\n"
                "unit=''; for a in \"$@\"; do case \"$a\" in --unit=*) unit=${a#--unit=};; esac; done\n"
                "shift $(($# - 2))\n"
                "nohup \"$1\" \"$2\" >/dev/null 2>&1 </dev/null &\n"
                "echo $! > '" +
                pasta + "/'\"$unit\".pid\n");
        shims.criar(u"systemctl"_s,
                    "for u in \"$@\"; do :; done; cat '" + pasta + "/'\"$u\".pid 2>/dev/null || echo 0\n");
    }
    void conectar() {
        ASSERT_TRUE(sshd.iniciar()) << "sshd did not start; its log is " << sshd.registro().toStdString();
        terminal = servicos::terminais().de(u"c1"_s);
        aguardar(terminal->conectar(
            Servidor{u"127.0.0.1"_s, sshd.usuario(), sshd.porta(), sshd.chaveAutorizada()}));
        ASSERT_TRUE(terminal->conectado());
    }
    OpcoesDoComando noHost(std::optional<QString> pasta = std::nullopt) const {
        OpcoesDoComando o;
        o.pasta = pasta;
        o.ssh = DestinoSsh{u"127.0.0.1"_s, sshd.usuario(), sshd.porta()};
        return o;
    }
    Tarefa iniciar(const QString& comando, OpcoesDoComando o) {
        return aguardar(servicos::tarefas().iniciar(Zona{}, comando, u"c1"_s, QString(), std::move(o)));
    }
    static Tarefa atual(const QString& id) { return *servicos::tarefas().porId(id); }
    bool esperarFim(const QString& id, int limiteMs = 60'000) {
        return monitor->ate(
            id,
            [&] {
                return atual(id).estado != EstadoTarefa::rodando &&
                       servicos::tarefas().acompanhamentos(id) == 0;
            },
            limiteMs);
    }
    QString naCasa(const QString& id, const QString& arquivo) const {
        return sshd.casa() + u"/.lumora/tasks/"_s + id + u'/' + arquivo;
    }

    apoio::SshdLocal sshd;
    apoio::ProgramasFalsos shims;
    std::shared_ptr<Terminal> terminal;
    permissoes_teste::Pessoa pessoa;
    std::optional<RelogioDoMonitor> monitor;
};

TEST_F(TarefasSsh, WithoutSystemdTheCommandArrivesByteForByteAndEndsThroughItsExitCode) {
    semSystemd();
    conectar();
    QTemporaryDir projeto;
    const QString comando = u"printf '%s\\n' \"aspas 'simples' e \\\"duplas\\\"\" '$HOME `id` \\\\'\n"
                            u"echo \"linha dois: $((1 + 2))\" > resultado.txt\nexit 4\n"_s;
    const Tarefa t = iniciar(comando, noHost(projeto.path()));
    EXPECT_TRUE(t.remota);
    ASSERT_TRUE(esperarFim(t.id));
    const Tarefa fim = atual(t.id);
    EXPECT_EQ(fim.estado, EstadoTarefa::falhou) << fim.saida.toStdString();
    EXPECT_EQ(fim.codigoDeSaida, 4);
    EXPECT_EQ(lerArquivo(naCasa(t.id, u"command.sh"_s)), comando.toUtf8());
    EXPECT_EQ(fim.saida, u"aspas 'simples' e \"duplas\"\n$HOME `id` \\\\\n"_s);
    // It ran in the project's folder on the host.
    EXPECT_EQ(lerArquivo(projeto.filePath(u"resultado.txt"_s)), "linha dois: 3\n");
    EXPECT_EQ(lerArquivo(naCasa(t.id, u"exit.code"_s)), "4\n");
    EXPECT_EQ(fim.nivelIsolamento, u"monitorado"_s);
    EXPECT_EQ(fim.mecanismoIsolamento, u"monitor Lumora"_s);
    EXPECT_TRUE(fim.alvoIsolamento.isEmpty());
    EXPECT_EQ(fim.saidaArquivo, u"$HOME/.lumora/tasks/"_s + t.id + u"/output.log"_s);
    EXPECT_EQ(fim.estadoArquivo, u"$HOME/.lumora/tasks/"_s + t.id + u"/exit.code"_s);
    // The task's files are private on the host.
    for (const QString& arquivo : {u"command.sh"_s, u"run.sh"_s, u"output.log"_s}) {
        const QFileInfo info(naCasa(t.id, arquivo));
        EXPECT_FALSE(info.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup))
            << arquivo.toStdString();
    }
    EXPECT_EQ(QFileInfo(naCasa(t.id, u"output.log"_s)).permissions() &
                  (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
    // The host is kept in the catalogue; a catalogue path edited into a command is never run.
    aguardar(servicos::tarefas().persistir());
    const Json arquivo = json::ler(lerArquivo(Tarefas::pastaDasTarefas() + u"/commands.json"_s));
    const Json& registro = arquivo["tarefas"][0];
    EXPECT_EQ(registro["ssh"]["host"], "127.0.0.1");
    EXPECT_EQ(registro["ssh"]["porta"], sshd.porta());
    EXPECT_EQ(registro["remota"], true);
}

TEST_F(TarefasSsh, AnEditedCatalogueNeverReachesTheHostsShell) {
    semSystemd();
    conectar();
    const Tarefa t = iniciar(u"sleep 2; echo fim"_s, noHost());
    aguardar(servicos::tarefas().persistir());
    // The stored paths now hold commands; the checks after the restart must not run them.
    const QString marca = QDir(sshd.casa()).filePath(u"invadido"_s);
    const QString catalogo = Tarefas::pastaDasTarefas() + u"/commands.json"_s;
    Json arquivo = json::ler(lerArquivo(catalogo));
    arquivo["tarefas"][0]["estado_arquivo"] = json::utf8(u"$(touch "_s + marca + u")"_s);
    arquivo["tarefas"][0]["saida_arquivo"] =
        json::utf8(u"`touch "_s + marca + u"`\"$(touch "_s + marca + u")"_s);
    servicos::tarefas().esquecerParaTeste();
    {
        QFile f(catalogo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(arquivo.dump()));
    }
    aguardar(servicos::tarefas().carregarComandos());
    ASSERT_TRUE(servicos::tarefas().porId(t.id));
    ASSERT_TRUE(esperarFim(t.id));
    EXPECT_EQ(atual(t.id).estado, EstadoTarefa::terminou);
    EXPECT_EQ(atual(t.id).saida, u"fim\n"_s);
    EXPECT_FALSE(QFileInfo::exists(marca));
}

TEST_F(TarefasSsh, ABlockedNetworkWithoutSystemdNeverStarts) {
    semSystemd();
    conectar();
    ASSERT_TRUE(aguardar(servicos::store().setPoliticaRedeTarefaLonga(u"bloqueada"_s)));
    const Tarefa t = iniciar(u"echo nunca > nunca.txt"_s, noHost());
    const Tarefa fim = atual(t.id);
    EXPECT_EQ(fim.estado, EstadoTarefa::falhou);
    EXPECT_EQ(fim.saida,
              u"Bad state: A missão exige rede bloqueada, mas este sistema não ofereceu uma cerca de rede "
              u"verificável. A tarefa não foi iniciada."_s);
    EXPECT_FALSE(QFileInfo::exists(naCasa(t.id, u"command.sh"_s)));
    EXPECT_FALSE(servicos::tarefas().monitorando(t.id));
    aguardar(servicos::store().setPoliticaRedeTarefaLonga(u"permissoes"_s));
}

TEST_F(TarefasSsh, WithSystemdTheTaskRunsInItsUnitUnderTheHostsLimits) {
    comSystemd();
    conectar();
    ASSERT_TRUE(aguardar(servicos::store().setPoliticaRedeTarefaLonga(u"bloqueada"_s)));
    const Tarefa t = iniciar(u"echo na unidade"_s, noHost());
    ASSERT_TRUE(esperarFim(t.id));
    const Tarefa fim = atual(t.id);
    aguardar(servicos::store().setPoliticaRedeTarefaLonga(u"permissoes"_s));
    EXPECT_EQ(fim.estado, EstadoTarefa::terminou) << fim.saida.toStdString();
    EXPECT_EQ(fim.saida, u"na unidade\n"_s);
    EXPECT_EQ(fim.nivelIsolamento, u"forte"_s);
    EXPECT_EQ(fim.mecanismoIsolamento, u"systemd/cgroup"_s);
    EXPECT_EQ(fim.alvoIsolamento, u"lumora-task-"_s + t.id);
    ASSERT_TRUE(fim.pid);
    ASSERT_TRUE(fim.limitesAdmitidos);
    const QStringList args =
        QString::fromUtf8(lerArquivo(shims.pasta() + u"/args"_s)).split(u'\n', Qt::SkipEmptyParts);
    // The probe asked for the blocked network, then the start.
    EXPECT_TRUE(args.contains(u"--wait"_s));
    EXPECT_TRUE(args.contains(u"--unit=lumora-task-"_s + t.id));
    const LimitesTarefaLonga& l = *fim.limitesAdmitidos;
    EXPECT_TRUE(args.contains(u"--property=MemoryMax="_s + QString::number(l.memoriaMb) + u'M'));
    EXPECT_TRUE(
        args.contains(u"--property=TasksMax="_s +
                      QString::number(isolamento_tarefa::limiteThreadsSystemd(l.processosPorTarefa))));
    EXPECT_TRUE(args.contains(u"--property=Nice="_s + QString::number(l.nice)));
    EXPECT_EQ(args.count(u"--property=IPAddressDeny=any"_s), 2);
    const bool comCota = std::any_of(
        args.begin(), args.end(), [](const QString& a) { return a.startsWith(u"--property=CPUQuota="_s); });
    EXPECT_EQ(comCota, l.cpuPercentual < 100);
}

TEST_F(TarefasSsh, StoppingEndsEveryDescendantBeforeItsParent) {
    semSystemd();
    conectar();
    // The child is stopped, so a TERM sent to it stays pending; the parent's trap writes the
    // child's state and pending signals the moment its own TERM lands.
    const QString comando = uR"(sleep 300 &
filho=$!
kill -STOP "$filho"
echo "$filho" > "$HOME/filho.pid"
trap 'awk '"'"'/^State:|^ShdPnd:/ {print $2}'"'"' "/proc/$filho/status" > "$HOME/visto"; exit 0' TERM
echo pronto
while :; do :; done
)"_s;
    const Tarefa t = iniciar(comando, noHost());
    ASSERT_TRUE(monitor->ate(
        t.id, [&] { return atual(t.id).saida.contains(u"pronto"_s); }, 30'000))
        << atual(t.id).saida.toStdString();
    ASSERT_TRUE(atual(t.id).pid);
    const qint64 wrapper = *atual(t.id).pid;
    const QList<qint64> membros = tarefas::pidsParaEncerrar(tabelaDeProcessos(), wrapper);
    ASSERT_GE(membros.size(), 3);
    const qint64 filho = lerArquivo(sshd.casa() + u"/filho.pid"_s).trimmed().toLongLong();
    ASSERT_TRUE(membros.contains(filho));

    // The memory before a resume comes from the same tree; another task's id is refused there.
    const std::optional<qint64> memoria =
        aguardar(Tarefas::memoriaRemotaAoRetomar(atual(t.id), terminal->clienteSsh()));
    ASSERT_TRUE(memoria);
    EXPECT_GT(*memoria, 0);
    Tarefa outra = atual(t.id);
    outra.id = u"tOutra"_s;
    EXPECT_FALSE(aguardar(Tarefas::memoriaRemotaAoRetomar(outra, terminal->clienteSsh())));

    EXPECT_TRUE(aguardar(servicos::tarefas().parar(t.id)));
    EXPECT_EQ(atual(t.id).estado, EstadoTarefa::parada);
    ASSERT_TRUE(girarAte([&] { return lerArquivo(sshd.casa() + u"/visto"_s).count('\n') >= 2; }, 20'000));
    const QList<QByteArray> visto = lerArquivo(sshd.casa() + u"/visto"_s).split('\n');
    EXPECT_EQ(visto[0], "T");
    bool ok = false;
    const qulonglong pendentes = visto[1].toULongLong(&ok, 16);
    ASSERT_TRUE(ok) << visto[1].toStdString();
    EXPECT_TRUE(pendentes & (1ull << (SIGTERM - 1))) << visto[1].toStdString();
    // Every member that was not stopped has ended; the stopped child ends with the test.
    EXPECT_TRUE(girarAte(
        [&] {
            for (const qint64 pid : membros)
                if (pid != filho && vivo(pid)) return false;
            return true;
        },
        20'000));
    ::kill(pid_t(filho), SIGKILL);
}

TEST_F(TarefasSsh, AReusedWrapperPidIsNeverSampledNorStopped) {
    semSystemd();
    conectar();
    const Tarefa t = iniciar(u"sleep 30"_s, noHost());
    ASSERT_TRUE(girarAte([&] { return atual(t.id).pid.has_value(); }, 20'000));
    const qint64 wrapper = *atual(t.id).pid;
    const auto cliente = terminal->clienteSsh();
    auto rodar = [&](const QString& script) {
        return aguardar(terminal::executarNoServidorLimitado(cliente, script, 20'000, 262'144));
    };
    // The real wrapper: the host, its tree and the end marker.
    const terminal::SaidaRemota bom = rodar(recursos_tarefa_longa::scriptRecursosSsh(u"."_s, wrapper, t.id));
    ASSERT_EQ(bom.codigo, 0) << bom.saidaDeErro.toStdString();
    const auto amostra = tarefas_ssh::lerAmostraSsh(QString::fromUtf8(bom.saida), wrapper);
    ASSERT_TRUE(amostra);
    EXPECT_TRUE(amostra->wrapperVivo);
    EXPECT_GE(amostra->processos.value_or(0), 2);
    EXPECT_TRUE(amostra->amostra.cpuPc);
    EXPECT_TRUE(amostra->amostra.memoriaPcMb);
    EXPECT_GT(amostra->amostra.discoLivreMb.value_or(0), 0);
    // This test's own pid stands for a pid another program took: no sample, and no signal.
    const qint64 estranho = ::getpid();
    EXPECT_EQ(rodar(recursos_tarefa_longa::scriptRecursosSsh(u"."_s, estranho, t.id)).codigo, 1);
    EXPECT_EQ(rodar(tarefas_ssh::scriptPararArvore(estranho, t.id)).codigo, 1);
    aguardar(Tarefas::pararArvoreRemota(cliente, estranho, t.id));
    EXPECT_TRUE(vivo(estranho));
    EXPECT_TRUE(vivo(wrapper));
}

TEST_F(TarefasSsh, AHungLaunchNeverHoldsTheStartsBehindIt) {
    semSystemd();
    // The host's base64 never ends: the launch script hangs in it.
    const QByteArray pids = shims.pasta().toUtf8() + "/base64.pid";
    shims.criar(u"base64"_s, "echo $$ > '" + pids + "'; exec sleep 600");
    conectar();
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalLocal, Permissao::permitir));
    auto remota = servicos::tarefas().iniciar(Zona{}, u"echo longe"_s, u"c1"_s, QString(), noHost());
    ASSERT_TRUE(
        girarAte([&] { return lerArquivo(QString::fromUtf8(pids)).trimmed().toLongLong() > 0; }, 30'000));
    // A task on this computer starts while the SSH launch still hangs.
    const Tarefa local =
        aguardar(servicos::tarefas().iniciar(Zona{}, u"echo perto"_s, QString(), QString(), {}));
    EXPECT_FALSE(local.remota);
    ASSERT_TRUE(esperarFim(local.id));
    EXPECT_EQ(atual(local.id).saida, u"perto\n"_s);
    const Tarefa* pendente = nullptr;
    for (const Tarefa& t : servicos::tarefas().tudo())
        if (t.remota) pendente = &t;
    ASSERT_TRUE(pendente);
    EXPECT_EQ(pendente->estado, EstadoTarefa::rodando);
    EXPECT_FALSE(pendente->pid);
    // The hung step ends: the launch fails with what the host said, and the task with it.
    ::kill(pid_t(lerArquivo(QString::fromUtf8(pids)).trimmed().toLongLong()), SIGKILL);
    const Tarefa falhou = aguardar(std::move(remota));
    EXPECT_EQ(falhou.estado, EstadoTarefa::falhou);
    EXPECT_FALSE(servicos::tarefas().monitorando(falhou.id));
}

TEST_F(TarefasSsh, ALaunchUnansweredAfterTheCommandStartedEndsItOrKeepsFollowingIt) {
    // The unit starts; then its main pid never comes (the first "systemctl show" of each unit
    // hangs), so the launch runs past its limit with the command already running on the host.
    // Meanwhile another program of the account, outside the task's tree, has the task's
    // launcher on its command line (a person following it with tail): it is no part of the task.
    comSystemd();
    const QByteArray pasta = shims.pasta().toUtf8();
    shims.criar(u"systemctl"_s, "for u in \"$@\"; do :; done\n"
                                "case \" $* \" in\n"
                                "  *' show '*) [ -e '" +
                                    pasta + "/'\"$u\".visto ] && exit 0; : > '" + pasta +
                                    "/'\"$u\".visto; echo $$ >> '" + pasta +
                                    "/pendurados'\n"
                                    "    ( setsid tail -f \"$HOME/.lumora/tasks/${u#lumora-task-}/run.sh\" "
                                    "</dev/null >/dev/null 2>&1 & echo $! > '" +
                                    pasta + "/testemunha'; echo $! >> '" + pasta +
                                    "/pendurados' )\n"
                                    "    exec sleep 600 ;;\n"
                                    "  *' is-active '*) exit 3 ;;\n"
                                    "esac\n");
    conectar();
    tarefas_ssh::prazoDoLancamentoMs() = 3'000;
    // Whatever the outcome, the hung programs end and the limit is restored with the test.
    const auto limpar = qScopeGuard([&] {
        tarefas_ssh::prazoDoLancamentoMs() = 60'000;
        for (const QByteArray& pid : lerArquivo(shims.pasta() + u"/pendurados"_s).split('\n'))
            if (pid.toLongLong() > 0) ::kill(pid_t(pid.toLongLong()), SIGKILL);
    });
    const struct {
        const char* caso;
        // The host's process table cannot be read, so nothing can be proven gone.
        bool semTabela;
    } casos[] = {{"ended", false}, {"followed", true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        if (c.semTabela) shims.criar(u"ps"_s, "exit 1");
        const QString comando = c.semTabela
                                    ? u"sleep 2; echo depois"_s
                                    : u"sleep 300 & echo $! > \"$HOME/filho.pid\"; echo rodando; wait"_s;
        const Tarefa t = iniciar(comando, noHost());
        const QString unidade = u"lumora-task-"_s + t.id;
        const qint64 wrapper = lerArquivo(shims.pasta() + u'/' + unidade + u".pid"_s).trimmed().toLongLong();
        ASSERT_GT(wrapper, 0) << "the command started before the launch went unanswered";
        if (!c.semTabela) {
            const Tarefa fim = atual(t.id);
            EXPECT_EQ(fim.estado, EstadoTarefa::falhou);
            EXPECT_TRUE(fim.saida.contains(u"O servidor SSH não respondeu ao iniciar a tarefa."_s))
                << fim.saida.toStdString();
            EXPECT_FALSE(servicos::tarefas().monitorando(t.id));
            const qint64 filho = lerArquivo(sshd.casa() + u"/filho.pid"_s).trimmed().toLongLong();
            ASSERT_GT(filho, 0);
            // Nothing of the task is left on the host: its wrapper, its command's child, its launcher.
            EXPECT_FALSE(vivo(wrapper) && estadoDe(wrapper) != u"Z"_s);
            EXPECT_FALSE(vivo(filho) && estadoDe(filho) != u"Z"_s);
            // The bystander that only named the launcher is left alone; then it goes.
            const qint64 testemunha = lerArquivo(shims.pasta() + u"/testemunha"_s).trimmed().toLongLong();
            ASSERT_GT(testemunha, 0);
            EXPECT_TRUE(vivo(testemunha) && estadoDe(testemunha) != u"Z"_s)
                << "the stop ended a program that is no part of the task";
            ::kill(pid_t(testemunha), SIGKILL);
            EXPECT_TRUE(
                girarAte([&] { return !vivo(testemunha) || estadoDe(testemunha) == u"Z"_s; }, 20'000));
            QProcess ps;
            ps.start(u"ps"_s, {u"-eo"_s, u"stat=,args="_s});
            ps.waitForFinished(10'000);
            for (const QString& linha : QString::fromLocal8Bit(ps.readAllStandardOutput()).split(u'\n'))
                EXPECT_FALSE(linha.contains(t.id) && !linha.startsWith(u'Z')) << linha.toStdString();
        } else {
            // Still running somewhere the person is told of, and followed to its exit code.
            const Tarefa agora = atual(t.id);
            EXPECT_EQ(agora.estado, EstadoTarefa::rodando);
            EXPECT_TRUE(servicos::tarefas().monitorando(t.id));
            EXPECT_EQ(
                agora.diagnosticoIsolamento,
                u"O servidor SSH não respondeu ao iniciar a tarefa e não confirmou que ela parou: ela pode "
                u"ainda estar rodando no servidor, na unidade "_s +
                    unidade + u"."_s);
            ASSERT_TRUE(esperarFim(t.id));
            EXPECT_EQ(atual(t.id).estado, EstadoTarefa::terminou);
            EXPECT_EQ(atual(t.id).saida, u"depois\n"_s);
        }
    }
}

TEST_F(TarefasSsh, ATreeAboveTheProcessLimitOnTheHostIsInterrupted) {
    semSystemd();
    conectar();
    aguardar(servicos::store().setMaxProcessosPorTarefaLonga(4));
    aguardar(servicos::store().setReservaMinimaDiscoTarefaLongaMb(0));
    const Tarefa t = iniciar(u"for i in 1 2 3 4 5 6 7 8; do sleep 120 & done; echo aberto; wait"_s, noHost());
    ASSERT_TRUE(girarAte([&] { return atual(t.id).pid.has_value(); }, 20'000));
    const qint64 wrapper = *atual(t.id).pid;
    ASSERT_TRUE(esperarFim(t.id)) << atual(t.id).saida.toStdString();
    const Tarefa fim = atual(t.id);
    EXPECT_EQ(fim.limitesAdmitidos->processosPorTarefa, 4);
    EXPECT_EQ(fim.estado, EstadoTarefa::falhou);
    EXPECT_FALSE(fim.codigoDeSaida);
    EXPECT_TRUE(fim.saida.endsWith(
        u"\nTarefa interrompida porque a árvore abriu mais processos que o limite configurado. "
        u"Ajuste o limite ou retome pelo último checkpoint seguro.\n"_s))
        << fim.saida.toStdString();
    EXPECT_FALSE(servicos::tarefas().monitorando(t.id));
    EXPECT_TRUE(girarAte([&] { return !vivo(wrapper); }, 20'000));
    // A sample was kept for the task's panel.
    EXPECT_FALSE(servicos::recursosDasTarefas().de(t.id).isEmpty());
}

TEST_F(TarefasSsh, ATaskIsNeverCalledStoppedWhileItsHostCannotBeReached) {
    semSystemd();
    conectar();
    const Tarefa t = iniciar(u"sleep 60"_s, noHost());
    ASSERT_TRUE(girarAte([&] { return atual(t.id).pid.has_value(); }, 20'000));
    const qint64 wrapper = *atual(t.id).pid;
    aguardar(terminal->desconectar());
    EXPECT_FALSE(aguardar(servicos::tarefas().parar(t.id)));
    EXPECT_EQ(atual(t.id).estado, EstadoTarefa::rodando);
    EXPECT_TRUE(vivo(wrapper));
    // Back on its host, the stop ends the tree there.
    aguardar(
        terminal->conectar(Servidor{u"127.0.0.1"_s, sshd.usuario(), sshd.porta(), sshd.chaveAutorizada()}));
    EXPECT_TRUE(aguardar(servicos::tarefas().parar(t.id)));
    EXPECT_EQ(atual(t.id).estado, EstadoTarefa::parada);
    EXPECT_TRUE(girarAte([&] { return !vivo(wrapper); }, 20'000));
}

TEST_F(TarefasSsh, WithoutAConnectionTheTaskFailsAndARestartFollowsItAgain) {
    semSystemd();
    ASSERT_TRUE(sshd.iniciar());
    // No terminal is connected to the host.
    const Tarefa t = iniciar(u"true"_s, noHost());
    EXPECT_EQ(atual(t.id).estado, EstadoTarefa::falhou);
    EXPECT_EQ(atual(t.id).saida, u"Sem conexão com o servidor."_s);

    // A task that ran when the program stopped is followed again once its host is reachable.
    terminal = servicos::terminais().de(u"c1"_s);
    aguardar(
        terminal->conectar(Servidor{u"127.0.0.1"_s, sshd.usuario(), sshd.porta(), sshd.chaveAutorizada()}));
    const Tarefa viva = iniciar(u"sleep 3; echo depois"_s, noHost());
    aguardar(servicos::tarefas().persistir());
    servicos::tarefas().esquecerParaTeste();
    aguardar(servicos::tarefas().carregarComandos());
    ASSERT_TRUE(servicos::tarefas().porId(viva.id));
    EXPECT_TRUE(servicos::tarefas().monitorando(viva.id));
    ASSERT_TRUE(esperarFim(viva.id));
    EXPECT_EQ(atual(viva.id).estado, EstadoTarefa::terminou);
    EXPECT_EQ(atual(viva.id).saida, u"depois\n"_s);
}

TEST_F(TarefasSsh, PausingFreezesTheTreeOnTheHostAndResumingRunsItAgain) {
    semSystemd();
    conectar();
    const Tarefa t =
        iniciar(u"i=0; while :; do i=$((i + 1)); echo \"linha $i\"; sleep 0.2; done"_s, noHost());
    ASSERT_TRUE(monitor->ate(
        t.id, [&] { return atual(t.id).pid && atual(t.id).saida.contains(u"linha 3"_s); }, 30'000))
        << atual(t.id).saida.toStdString();
    const qint64 wrapper = *atual(t.id).pid;
    const QString log = naCasa(t.id, u"output.log"_s);

    ASSERT_TRUE(aguardar(servicos::tarefas().pausar(t.id)));
    EXPECT_EQ(atual(t.id).estado, EstadoTarefa::pausada);
    EXPECT_EQ(atual(t.id).eventos.last().tipo, u"pausa"_s);
    // Every member of the tree on the host is stopped, so the output no longer grows.
    // A `sleep 0.2` that ended as the stop came stays a zombie: its stopped shell cannot reap it,
    // and it runs nothing either.
    const auto parado = [](const QString& estado) { return estado == u"T"_s || estado == u"Z"_s; };
    const QList<qint64> membros = tarefas::pidsParaEncerrar(tabelaDeProcessos(), wrapper);
    ASSERT_GE(membros.size(), 2);
    EXPECT_EQ(estadoDe(wrapper), u"T"_s);
    for (const qint64 pid : membros)
        EXPECT_PRED1(parado, estadoDe(pid)) << pid;
    const qint64 pausado = QFileInfo(log).size();
    for (const qint64 pid : membros)
        EXPECT_PRED1(parado, estadoDe(pid)) << pid;
    EXPECT_EQ(QFileInfo(log).size(), pausado);

    ASSERT_TRUE(aguardar(servicos::tarefas().retomar(t.id)));
    const Tarefa retomada = atual(t.id);
    EXPECT_EQ(retomada.estado, EstadoTarefa::rodando);
    EXPECT_EQ(retomada.eventos.last().tipo, u"retomada"_s);
    EXPECT_TRUE(servicos::tarefas().monitorando(t.id));
    ASSERT_TRUE(retomada.limitesAdmitidos);
    // Every thread got the nice of the limits that apply now, as the host reported it.
    EXPECT_EQ(niceDe(wrapper), retomada.limitesAdmitidos->nice);
    EXPECT_TRUE(girarAte([&] { return QFileInfo(log).size() > pausado; }, 30'000));
    const qsizetype antes = atual(t.id).saida.size();
    EXPECT_TRUE(monitor->ate(
        t.id, [&] { return atual(t.id).saida.size() != antes; }, 30'000));

    // A paused tree is ended too when the task is stopped: its pending TERM is let through.
    ASSERT_TRUE(aguardar(servicos::tarefas().pausar(t.id)));
    const QList<qint64> congelados = tarefas::pidsParaEncerrar(tabelaDeProcessos(), wrapper);
    EXPECT_TRUE(aguardar(servicos::tarefas().parar(t.id)));
    EXPECT_EQ(atual(t.id).estado, EstadoTarefa::parada);
    EXPECT_TRUE(atual(t.id).saida.endsWith(u"\n[parada por você]\n"_s));
    EXPECT_TRUE(girarAte(
        [&] {
            for (const qint64 pid : congelados)
                if (vivo(pid) && estadoDe(pid) != u"Z"_s) return false;
            return true;
        },
        20'000));
}

TEST_F(TarefasSsh, AUnitWhoseControlGroupCannotBeProvenIsNeverFrozen) {
    // The shim's unit reports its main pid but no control group of its own: the pause is
    // refused before any signal, and the tree keeps running.
    comSystemd();
    conectar();
    const Tarefa t = iniciar(u"echo pronto; sleep 120"_s, noHost());
    ASSERT_TRUE(monitor->ate(
        t.id, [&] { return atual(t.id).pid && atual(t.id).saida.contains(u"pronto"_s); }, 30'000))
        << atual(t.id).saida.toStdString();
    ASSERT_EQ(atual(t.id).alvoIsolamento, u"lumora-task-"_s + t.id);
    const qint64 principal = *atual(t.id).pid;
    EXPECT_FALSE(aguardar(servicos::tarefas().pausar(t.id)));
    EXPECT_EQ(atual(t.id).estado, EstadoTarefa::rodando);
    for (const qint64 pid : tarefas::pidsParaEncerrar(tabelaDeProcessos(), principal))
        EXPECT_NE(estadoDe(pid), u"T"_s) << pid;
    for (const Tarefa& x : servicos::tarefas().tudo())
        for (const EventoTarefa& e : x.eventos)
            EXPECT_NE(e.tipo, u"pausa"_s);
}

TEST_F(TarefasSsh, AResumeUnderLessMemoryThanTheTreeHoldsIsRefused) {
    semSystemd();
    conectar();
    aguardar(servicos::store().setMemoriaMaximaPorTarefaLongaMb(2048));
    aguardar(servicos::store().setReservaMinimaDiscoTarefaLongaMb(256));
    const Tarefa t = iniciar(
        u"perl -e '$| = 1; $x = \"a\" x (400 * 1024 * 1024); print \"cheio\\n\"; sleep 600'"_s, noHost());
    ASSERT_TRUE(monitor->ate(
        t.id, [&] { return atual(t.id).saida.contains(u"cheio"_s); }, 60'000))
        << atual(t.id).saida.toStdString();
    EXPECT_EQ(atual(t.id).limitesAdmitidos->memoriaMb, 2048);
    const qint64 wrapper = *atual(t.id).pid;
    ASSERT_TRUE(aguardar(servicos::tarefas().pausar(t.id)));

    // 400 MB do not fit the new 256 MB: the tree stays frozen.
    aguardar(servicos::store().setMemoriaMaximaPorTarefaLongaMb(256));
    EXPECT_FALSE(aguardar(servicos::tarefas().retomar(t.id)));
    EXPECT_EQ(atual(t.id).estado, EstadoTarefa::pausada);
    for (const qint64 pid : tarefas::pidsParaEncerrar(tabelaDeProcessos(), wrapper))
        EXPECT_EQ(estadoDe(pid), u"T"_s) << pid;
    EXPECT_EQ(atual(t.id).eventos.last().tipo, u"pausa"_s);

    // With room for it the same tree runs again, under the new limit.
    aguardar(servicos::store().setMemoriaMaximaPorTarefaLongaMb(1024));
    EXPECT_TRUE(aguardar(servicos::tarefas().retomar(t.id)));
    EXPECT_EQ(atual(t.id).estado, EstadoTarefa::rodando);
    EXPECT_EQ(atual(t.id).limitesAdmitidos->memoriaMb, 1024);
    EXPECT_NE(estadoDe(wrapper), u"T"_s);
}

TEST_F(TarefasSsh, TheHostsTaskLimitAndItsFreeSpaceRefuseAStart) {
    semSystemd();
    conectar();
    aguardar(servicos::store().setMaxProcessosLocaisTarefaLonga(1));
    aguardar(servicos::store().setReservaMinimaDiscoTarefaLongaMb(256));
    const auto recusa = [&](const QString& comando) -> QString {
        try {
            iniciar(comando, noHost());
        } catch (const ErroDeEstado& e) {
            return e.mensagem();
        }
        return u"aceita"_s;
    };
    const Tarefa primeira = iniciar(u"sleep 120"_s, noHost());
    ASSERT_EQ(atual(primeira.id).estado, EstadoTarefa::rodando);
    EXPECT_EQ(recusa(u"echo segunda"_s),
              u"Limite de tarefas do host SSH atingido. Aguarde uma tarefa terminar."_s);
    EXPECT_EQ(servicos::tarefas().tudo().size(), 1);
    // A paused task leaves its place on the host; resuming it needs the place back.
    ASSERT_TRUE(aguardar(servicos::tarefas().pausar(primeira.id)));
    const Tarefa segunda = iniciar(u"sleep 120"_s, noHost());
    EXPECT_EQ(atual(segunda.id).estado, EstadoTarefa::rodando);
    EXPECT_FALSE(aguardar(servicos::tarefas().retomar(primeira.id)));
    EXPECT_EQ(atual(primeira.id).estado, EstadoTarefa::pausada);
    EXPECT_TRUE(aguardar(servicos::tarefas().parar(segunda.id)));
    EXPECT_TRUE(aguardar(servicos::tarefas().parar(primeira.id)));

    // The host's disk has 10 KiB left, under the 256 MB reserve.
    shims.criar(u"df"_s, "printf 'Filesystem 1024-blocks Used Available Capacity Mounted on\\n"
                         "/dev/x 100 90 10 90%% /\\n'");
    EXPECT_EQ(
        recusa(u"echo sem espaco"_s),
        u"Pouco espaço livre para iniciar a tarefa. Libere espaço ou reduza a reserva em Tarefas longas."_s);
    EXPECT_EQ(servicos::tarefas().tudo().size(), 2);
    EXPECT_GE(shims.vezes(u"df"_s), 1);
}

TEST_F(TarefasSsh, MemoryAndCpuAboveTheLimitsOnTheHostInterruptTheTask) {
    semSystemd();
    conectar();
    aguardar(servicos::store().setReservaMinimaDiscoTarefaLongaMb(256));
    aguardar(servicos::store().setMaxProcessosLocaisTarefaLonga(4));
    const struct {
        const char16_t* comando;
        qint64 memoriaMb;
        qint64 cpu;
        const char16_t* mensagem;
    } casos[] = {
        {u"perl -e '$| = 1; $x = \"a\" x (400 * 1024 * 1024); print \"cheio\\n\"; sleep 600'", 256, 100,
         u"Tarefa interrompida porque a árvore de processos ultrapassou o limite de memória configurado. "
         u"Ajuste o "
         u"limite ou retome pelo último checkpoint seguro."},
        // One busy core is well above 1 percent of the host.
        {u"while :; do :; done", 1024, 1,
         u"Tarefa interrompida porque a árvore de processos manteve uso de CPU acima do limite configurado. "
         u"Ajuste "
         u"o limite ou retome pelo último checkpoint seguro."},
    };
    for (const auto& c : casos) {
        aguardar(servicos::store().setMemoriaMaximaPorTarefaLongaMb(c.memoriaMb));
        aguardar(servicos::store().setCpuMaximaPorTarefaLongaPercentual(c.cpu));
        const Tarefa t = iniciar(QString::fromUtf16(c.comando), noHost());
        ASSERT_TRUE(girarAte([&] { return atual(t.id).pid.has_value(); }, 20'000));
        const qint64 wrapper = *atual(t.id).pid;
        // Three samples 10 s apart for the CPU.
        ASSERT_TRUE(esperarFim(t.id, 180'000)) << atual(t.id).saida.toStdString();
        const Tarefa fim = atual(t.id);
        EXPECT_EQ(fim.estado, EstadoTarefa::falhou);
        EXPECT_FALSE(fim.codigoDeSaida);
        EXPECT_TRUE(fim.saida.endsWith(u"\n"_s + QString::fromUtf16(c.mensagem) + u"\n"_s))
            << fim.saida.toStdString();
        EXPECT_FALSE(servicos::tarefas().monitorando(t.id));
        EXPECT_TRUE(girarAte([&] { return !vivo(wrapper); }, 20'000));
    }
}
// ---- Protected conclusion on the host

// The live (non-zombie) members of a process group, from this machine's table (the host is it).
QList<qint64> membrosDoGrupo(qint64 grupo) {
    QList<qint64> vivos;
    QProcess ps;
    ps.start(u"ps"_s, {u"-eo"_s, u"pid=,pgid=,stat="_s});
    ps.waitForFinished(10'000);
    for (const QString& linha :
         QString::fromLatin1(ps.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList c = linha.simplified().split(u' ');
        if (c.size() == 3 && c[1].toLongLong() == grupo && !c[2].startsWith(u'Z')) vivos << c[0].toLongLong();
    }
    return vivos;
}

// What a protected wait failed with, or "nenhuma".
QString falhaDaEspera(const std::function<void()>& acao) {
    try {
        acao();
    } catch (const CheckpointRuntimeIncompleto& e) {
        return u"incompleto:"_s + QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        return u"outra:"_s + QString::fromUtf8(e.what());
    }
    return u"nenhuma"_s;
}

TEST_F(TarefasSsh, AProtectedTaskRunsOnlyOnceReleasedAndItsWholeGroupEndsWithIt) {
    const struct {
        const char* caso;
        bool systemd;
    } casos[] = {{"nohup", false}, {"systemd", true}};
    conectar();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        if (c.systemd)
            comSystemd();
        else
            semSystemd();
        // The command is the folder's "command.sh": it sees its own release file, its group,
        // and leaves a child in that group that would outlive it.
        const QString comando = uR"sh(d=$(dirname "$0")
[ -f "$d/checkpoint.release" ] && echo liberado
echo "grupo $(ps -o pgid= -p $$ | tr -d ' ')"
sleep 300 >/dev/null 2>&1 &
echo $! > "$d/filho.pid"
echo fim
)sh"_s;
        OpcoesDoComando o = noHost();
        o.protegerConclusao = true;
        const Tarefa t = iniciar(comando, o);
        ASSERT_EQ(atual(t.id).estado, EstadoTarefa::rodando) << atual(t.id).saida.toStdString();
        const qint64 grupo =
            QString::fromLatin1(lerArquivo(naCasa(t.id, u"checkpoint.pgid"_s))).trimmed().toLongLong();
        ASSERT_GT(grupo, 1);
        EXPECT_TRUE(QFileInfo::exists(naCasa(t.id, u"checkpoint.release"_s)));
        EXPECT_EQ(QFileInfo(naCasa(t.id, u"checkpoint.pgid"_s)).permissions() &
                      (QFileDevice::ReadOther | QFileDevice::ReadGroup | QFileDevice::WriteOther |
                       QFileDevice::WriteGroup),
                  QFileDevice::Permissions());
        ASSERT_TRUE(girarAte(
            [&] { return lerArquivo(naCasa(t.id, u"filho.pid"_s)).trimmed().toLongLong() > 0; }, 30'000));
        const qint64 filho = lerArquivo(naCasa(t.id, u"filho.pid"_s)).trimmed().toLongLong();
        EXPECT_TRUE(membrosDoGrupo(grupo).contains(filho));

        auto cancelamento = std::make_shared<SinalDeFim>();
        const Tarefa fim = aguardar(servicos::tarefas().aguardarEncerramentoProtegido(
            t.id, cancelamento, relogio::agoraMs() + 60'000, [](const Tarefa&) {}));
        EXPECT_EQ(fim.estado, EstadoTarefa::terminou) << fim.saida.toStdString();
        EXPECT_EQ(fim.codigoDeSaida, 0);
        EXPECT_EQ(fim.saida, u"liberado\ngrupo "_s + QString::number(grupo) + u"\nfim\n"_s);
        // The child it left in its group is gone with it, and nothing of the group is left.
        EXPECT_FALSE(vivo(filho) && estadoDe(filho) != u"Z"_s);
        EXPECT_TRUE(membrosDoGrupo(grupo).isEmpty());
    }
}

TEST_F(TarefasSsh, AForgedGroupFileIsRefusedAndWhatItNamesIsNeverSignalled) {
    semSystemd();
    // The host's setsid runs the barrier with the file naming another pid than its own.
    const QByteArray vitima = shims.pasta().toUtf8() + "/vitima";
    shims.criar(u"setsid"_s, "v=$(cat '" + vitima +
                                 "')\n"
                                 "antes=${4%%'\"$$\"'*}\n"
                                 "depois=${4#*'\"$$\"'}\n"
                                 "exec /usr/bin/setsid \"$1\" \"$2\" \"$3\" \"$antes$v$depois\"\n");
    conectar();
    // The leader of a session of its own, as any login on the host is.
    QProcess outraSessao;
    outraSessao.start(u"setsid"_s, {u"sleep"_s, u"300"_s});
    ASSERT_TRUE(outraSessao.waitForStarted());
    const auto fimDaOutra = qScopeGuard([&] {
        outraSessao.kill();
        outraSessao.waitForFinished();
    });
    ASSERT_TRUE(girarAte(
        [&] {
            return QString::fromLatin1(
                       lerArquivo(u"/proc/"_s + QString::number(outraSessao.processId()) + u"/comm"_s))
                       .trimmed() == u"sleep"_s;
        },
        10'000));
    QProcess breve;
    breve.start(u"true"_s);
    breve.waitForFinished();
    const qint64 nenhum = breve.processId();
    const struct {
        const char* caso;
        qint64 pid;
    } casos[] = {{"another session's leader", outraSessao.processId()},
                 {"this test's own group", qint64(::getpgrp())},
                 {"a pid no process has", nenhum}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        if (c.pid <= 1) continue;
        {
            QFile f(QString::fromUtf8(vitima));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray::number(c.pid));
        }
        OpcoesDoComando o = noHost();
        o.protegerConclusao = true;
        const Tarefa t = iniciar(u"echo rodou > \"$HOME/rodou\""_s, o);
        ASSERT_EQ(lerArquivo(naCasa(t.id, u"checkpoint.pgid"_s)).trimmed().toLongLong(), c.pid);
        const Tarefa fim = atual(t.id);
        EXPECT_EQ(fim.estado, EstadoTarefa::falhou);
        EXPECT_TRUE(fim.saida.contains(u"O cliente não iniciou em um grupo de processos protegido."_s))
            << fim.saida.toStdString();
        EXPECT_FALSE(servicos::tarefas().monitorando(t.id));
        EXPECT_FALSE(QFileInfo::exists(naCasa(t.id, u"checkpoint.release"_s)));
        // A wait on it ends at once, and signals nothing either.
        EXPECT_TRUE(
            falhaDaEspera([&] {
                aguardar(servicos::tarefas().aguardarEncerramentoProtegido(
                    t.id, std::make_shared<SinalDeFim>(), relogio::agoraMs() + 10'000, [](const Tarefa&) {}));
            }).startsWith(u"incompleto:"_s));
        // The barrier it waited at was ended: the command never ran.
        EXPECT_TRUE(girarAte(
            [&] {
                QProcess ps;
                ps.start(u"ps"_s, {u"-eo"_s, u"stat=,args="_s});
                ps.waitForFinished(10'000);
                for (const QString& linha : QString::fromLocal8Bit(ps.readAllStandardOutput()).split(u'\n'))
                    if (linha.contains(t.id) && !linha.trimmed().startsWith(u'Z')) return false;
                return true;
            },
            20'000));
        EXPECT_FALSE(QFileInfo::exists(sshd.casa() + u"/rodou"_s));
        EXPECT_EQ(outraSessao.state(), QProcess::Running);
    }
}

TEST_F(TarefasSsh, StoppingAProtectedTaskEndsItAndItsWaitFailsClosed) {
    semSystemd();
    conectar();
    OpcoesDoComando o = noHost();
    o.protegerConclusao = true;
    const Tarefa t = iniciar(u"echo pronto; sleep 300"_s, o);
    ASSERT_EQ(atual(t.id).estado, EstadoTarefa::rodando) << atual(t.id).saida.toStdString();
    ASSERT_TRUE(monitor->ate(
        t.id, [&] { return atual(t.id).saida.contains(u"pronto"_s); }, 30'000));
    const qint64 grupo = lerArquivo(naCasa(t.id, u"checkpoint.pgid"_s)).trimmed().toLongLong();
    ASSERT_GT(grupo, 1);
    ASSERT_FALSE(membrosDoGrupo(grupo).isEmpty());
    auto espera = servicos::tarefas().aguardarEncerramentoProtegido(
        t.id, std::make_shared<SinalDeFim>(), relogio::agoraMs() + 60'000, [](const Tarefa&) {});
    EXPECT_TRUE(aguardar(servicos::tarefas().parar(t.id)));
    EXPECT_EQ(atual(t.id).estado, EstadoTarefa::parada);
    // Stopped, it has no exit code: the turn is never told the command is done.
    EXPECT_TRUE(falhaDaEspera([&] { aguardar(std::move(espera)); }).startsWith(u"incompleto:"_s));
    EXPECT_TRUE(girarAte([&] { return membrosDoGrupo(grupo).isEmpty(); }, 20'000));
}

TEST_F(TarefasSsh, TheGroupIsEndedPastTheTreeButNeverOnceItsIdNamesALaterProcess) {
    semSystemd();
    // The host's "ps" tells another start time for any process once the flag is there: the
    // group's id then names a process started after the group was admitted.
    const QByteArray outraHora = shims.pasta().toUtf8() + "/outra-hora";
    shims.criar(u"ps"_s, "case \" $* \" in *lstart=*) [ -f '" + outraHora +
                             "' ] && { echo 'Mon Jan  1 00:00:00 2001'; exit 0; } ;; esac\n"
                             "exec /usr/bin/ps \"$@\"\n");
    conectar();
    const struct {
        const char* caso;
        bool outroLider;
    } casos[] = {{"its own leader", false}, {"a leader started at another time", true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        QFile::remove(QString::fromUtf8(outraHora));
        OpcoesDoComando o = noHost();
        o.protegerConclusao = true;
        // A member of the group that left the wrapper's tree: only the group reaches it.
        const Tarefa t = iniciar(
            u"(sleep 300 >/dev/null 2>&1 & echo $! > \"$(dirname \"$0\")/orfao.pid\"); echo pronto; sleep 300"_s,
            o);
        ASSERT_EQ(atual(t.id).estado, EstadoTarefa::rodando) << atual(t.id).saida.toStdString();
        ASSERT_TRUE(monitor->ate(
            t.id, [&] { return atual(t.id).saida.contains(u"pronto"_s); }, 30'000));
        const qint64 grupo = lerArquivo(naCasa(t.id, u"checkpoint.pgid"_s)).trimmed().toLongLong();
        const qint64 orfao = lerArquivo(naCasa(t.id, u"orfao.pid"_s)).trimmed().toLongLong();
        ASSERT_GT(orfao, 0);
        ASSERT_TRUE(membrosDoGrupo(grupo).contains(orfao));
        ASSERT_FALSE(tarefas::pidsParaEncerrar(tabelaDeProcessos(), *atual(t.id).pid).contains(orfao));
        const auto fimDoOrfao = qScopeGuard([orfao] { ::kill(pid_t(orfao), SIGKILL); });
        if (c.outroLider) {
            QFile f(QString::fromUtf8(outraHora));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        // A cancelled turn: the task is stopped, then its group ended and proven.
        auto cancelado = std::make_shared<SinalDeFim>();
        cancelado->completar();
        EXPECT_TRUE(falhaDaEspera([&] {
                        aguardar(servicos::tarefas().aguardarEncerramentoProtegido(
                            t.id, cancelado, relogio::agoraMs() + 60'000, [](const Tarefa&) {}));
                    }).startsWith(u"incompleto:"_s));
        EXPECT_EQ(atual(t.id).estado, EstadoTarefa::parada);
        if (c.outroLider)
            EXPECT_TRUE(vivo(orfao) && estadoDe(orfao) != u"Z"_s);
        else
            EXPECT_TRUE(girarAte([&] { return !vivo(orfao) || estadoDe(orfao) == u"Z"_s; }, 20'000));
    }
}

TEST_F(TarefasSsh, AProtectedTaskNeverStartsWhereTheHostsHomeIsNotAnAbsolutePath) {
    semSystemd();
    // The account's own environment file gives its sessions a relative home.
    sshd.acrescentarAoConfig(u"PermitUserEnvironment yes"_s);
    ASSERT_TRUE(QDir().mkpath(sshd.casa() + u"/.ssh"_s));
    {
        QFile f(sshd.casa() + u"/.ssh/environment"_s);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("HOME=relativa\n");
    }
    conectar();
    ASSERT_EQ(aguardar(GrupoRuntimePosix::controlarSsh(terminal->clienteSsh(), u"printf '%s' \"$HOME\""_s)),
              u"relativa"_s);
    OpcoesDoComando o = noHost();
    o.protegerConclusao = true;
    const Tarefa t = iniciar(u"echo rodou"_s, o);
    const Tarefa fim = atual(t.id);
    EXPECT_EQ(fim.estado, EstadoTarefa::falhou);
    // The unconfirmed checkpoint's own text.
    EXPECT_TRUE(
        fim.saida.contains(QString::fromUtf8(CheckpointRuntimeIncompleto(u"task_home_unverified"_s).what())))
        << fim.saida.toStdString();
    EXPECT_FALSE(fim.pid);
    EXPECT_FALSE(servicos::tarefas().monitorando(t.id));
    // Nothing was sent to run: no task folder under either home.
    EXPECT_FALSE(QFileInfo::exists(sshd.casa() + u"/relativa"_s));
    EXPECT_FALSE(QFileInfo::exists(naCasa(t.id, u"command.sh"_s)));
}

TEST_F(TarefasSsh, TheGroupFileReaderAnswersNothingYetOrARefusalButNeverAnUnprovenPid) {
    semSystemd();
    conectar();
    const auto cliente = terminal->clienteSsh();
    const QString casaNoHost = aguardar(GrupoRuntimePosix::controlarSsh(cliente, u"printf '%s' \"$HOME\""_s));
    ASSERT_TRUE(QDir().mkpath(sshd.casa() + u"/g/tabc"_s));
    const QString pasta = casaNoHost + u"/g/tabc"_s;
    const QString arquivo = sshd.casa() + u"/g/tabc/checkpoint.pgid"_s;
    auto escrever = [&](const QByteArray& conteudo) {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
    };
    auto ler = [&](const QString& id, std::optional<qint64> wrapper) {
        return aguardar(
            GrupoRuntimePosix::controlarSsh(cliente, tarefas_ssh::scriptLerGrupo(pasta, id, wrapper)));
    };
    // Not there yet, or being written: nothing, and the admission asks again.
    EXPECT_EQ(ler(u"tabc"_s, 42), QString());
    escrever("");
    EXPECT_EQ(ler(u"tabc"_s, 42), QString());
    // This test program leads no barrier of the task, whatever else is said about it.
    const QByteArray eu = QByteArray::number(qint64(::getpid()));
    const struct {
        const char* caso;
        QByteArray conteudo;
        QString id;
        std::optional<qint64> wrapper;
    } casos[] = {
        {"not a number", "12; kill -9 -1", u"tabc"_s, 42},
        {"a negative pid", "-1", u"tabc"_s, 42},
        {"no wrapper known", eu, u"tabc"_s, std::nullopt},
        {"the wrapper is pid 1", eu, u"tabc"_s, 1},
        {"an id that is no task's", eu, u"a/b"_s, 42},
        {"a process of this user", eu, u"tabc"_s, qint64(::getppid())},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        escrever(c.conteudo);
        EXPECT_EQ(ler(c.id, c.wrapper), u"recusado\n"_s);
    }
}

TEST_F(TarefasSsh, AControlCommandFailsOnAnExitStatusTooMuchOutputOrTime) {
    semSystemd();
    conectar();
    const auto cliente = terminal->clienteSsh();
    // Run by the host's /bin/sh, whatever the login shell.
    EXPECT_EQ(aguardar(GrupoRuntimePosix::controlarSsh(cliente, u"printf '%s ok' \"$0\""_s)),
              u"/bin/sh ok"_s);
    EXPECT_EQ(aguardar(GrupoRuntimePosix::controlarSsh(cliente, u"head -c 8192 /dev/zero | tr '\\0' a"_s)),
              QString(8192, u'a'));
    const struct {
        const char* caso;
        QString texto;
        const char* falha;
    } casos[] = {
        {"exit status", u"echo quase; exit 3"_s, "estado"},
        {"one byte over the cap", u"head -c 8193 /dev/zero | tr '\\0' a"_s, "estado"},
        {"endless output", u"cat /dev/zero"_s, "estado"},
        // It prints now and then, so it ends as soon as its channel is closed.
        {"time", u"while :; do echo x; sleep 0.1; done"_s, "prazo"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        QString falha = u"nenhuma"_s;
        try {
            aguardar(GrupoRuntimePosix::controlarSsh(cliente, c.texto));
        } catch (const ErroDePrazo& e) {
            falha = u"prazo"_s;
            EXPECT_EQ(e.mensagem(), u"controle"_s);
        } catch (const ErroDeEstado& e) {
            falha = u"estado"_s;
            EXPECT_EQ(e.mensagem(), u"controle"_s);
        }
        EXPECT_EQ(falha, QString::fromLatin1(c.falha));
    }
    // Without a connection nothing runs.
    EXPECT_THROW(aguardar(GrupoRuntimePosix::controlarSsh(nullptr, u"true"_s)), ErroDeEstado);
}
} // namespace
