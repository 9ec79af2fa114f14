// A turn of an official client on an SSH host, against a real sshd on loopback whose PATH
// holds stand-in clients (sh scripts that write down what they got and print a vendor's JSON
// lines): the connection check, the private request folder and its removal, the command line
// the host runs, the error and end texts, the watchdog, a huge line, a host that refuses to
// set permissions and a connection that drops in the middle of the turn.

#include "runtime_oficial/runtime_oficial.h"

#include "apoio/agentes_oficiais.h"
#include "apoio/permissoes_de_teste.h"
#include "apoio/repositorio_git.h"
#include "apoio/sshd_local.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/base/json.h"
#include "core/base/relogio.h"
#include "core/permissoes/permissoes.h"
#include "core/rede/transport_cancelamento.h"
#include "core/ssh/canal_sftp.h"
#include "core/ssh/chaves_conhecidas.h"
#include "core/terminal/terminal.h"
#include "llm/apoio_transporte.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

QByteArray ler(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

class RuntimeTurnoSsh : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFileInfo(u"/usr/sbin/sshd"_s).isExecutable())
            GTEST_SKIP() << "/usr/sbin/sshd is not installed (Debian package openssh-server)";
        apoio::abrirStoreDeTeste();
        aguardar(servicos::store().setContaLocal(u"ana@exemplo.com"_s));
        apoio::reiniciarPermissoes();
        partes_da_raiz::refazerChavesConhecidas();
        RuntimeOficialTransport::limitesDoTurnoRemoto() = {};
        QDir().mkpath(bin());
        projeto = QFileInfo(raiz.path()).canonicalFilePath() + u"/projeto"_s;
        QDir().mkpath(projeto);
        // The sessions find the stand-ins first on their PATH.
        sshd.acrescentarAoConfig(u"SetEnv PATH="_s + bin() + u":/usr/bin:/bin"_s);
        antesDeIniciar();
        ASSERT_TRUE(sshd.iniciar()) << "sshd did not start; its log is " << sshd.registro().toStdString();
        terminal = servicos::terminais().de(u"c1"_s);
        aguardar(terminal->conectar(
            Servidor{u"127.0.0.1"_s, sshd.usuario(), sshd.porta(), sshd.chaveAutorizada()}));
        ASSERT_TRUE(terminal->conectado());
        aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalSsh, Permissao::permitir));
        // Files allowed too: an edit-regime client starts without a question (the consent
        // tests ask).
        aguardar(servicos::permissoes().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
        // Every turn's request id is recorded, so the test looks at its own turns' folders on the
        // host's /tmp only: other suites running at the same time make and remove theirs there.
        RuntimeOficialTransport::idDoPedidoParaTeste() = [this] {
            QString id;
            for (int i = 0; i < 12; ++i)
                id += QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(256), 2, 16,
                                               QLatin1Char('0'));
            idsDosPedidos << id;
            return id;
        };
        pastasAntes = pastasDePedido();
    }
    // The request folders this test's turns left on the host.
    QStringList pastasDePedido() const {
        QStringList r;
        for (const QString& id : idsDosPedidos)
            if (QFileInfo(u"/tmp/lumora-runtime-"_s + id).isDir()) r << u"lumora-runtime-"_s + id;
        return r;
    }
    void TearDown() override {
        RuntimeOficialTransport::limitesDoTurnoRemoto() = {};
        RuntimeOficialTransport::idDoPedidoParaTeste() = {};
        RuntimeOficialTransport::ganchoConversaDeExecucao() = {};
        aguardar(servicos::terminais().fecharTodos());
        terminal.reset();
        // The connection closed once the server's sessions for it ended.
        apoio::girarAte([this] { return sshd.processos("sshd").isEmpty(); }, 5'000);
        partes_da_raiz::refazerChavesConhecidas();
        sshd.parar();
        apoio::reiniciarPermissoes();
    }
    virtual void antesDeIniciar() {}

    QString bin() const { return raiz.path() + u"/bin"_s; }
    QString registro(const QString& nome) const { return raiz.path() + u'/' + nome; }

    // The stand-in `id` on the host: writes down its arguments (NUL-separated), its standard
    // input, where that input comes from, the modes of its request folder and file and its
    // parent shell's command line, then runs `corpo`.
    void instalar(const QString& id, const QByteArray& corpo) {
        const QByteArray reg = QFile::encodeName(raiz.path());
        const QByteArray n = id.toUtf8();
        QFile f(bin() + u'/' + id);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("#!/bin/sh\nREG='" + reg +
                "'\n"
                "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$REG/" +
                n +
                ".argv\"\n"
                "readlink /proc/$$/fd/0 > \"$REG/" +
                n +
                ".de\"\n"
                "cat > \"$REG/" +
                n +
                ".stdin\"\n"
                "tr '\\0' ' ' < /proc/$PPID/cmdline > \"$REG/" +
                n +
                ".pai\"\n"
                "pwd > \"$REG/" +
                n +
                ".pwd\"\n"
                "f=$(readlink /proc/$$/fd/0); case \"$f\" in /tmp/lumora-runtime-*) stat -c '%a' \"${f%/*}\" "
                "\"$f\";; "
                "esac > \"$REG/" +
                n + ".modos\"\n" + corpo);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QStringList argumentos(const QString& id) const {
        QByteArray b = ler(registro(id + u".argv"_s));
        if (b.endsWith('\0')) b.chop(1);
        QStringList l;
        for (const QByteArray& a : b.split('\0'))
            l << QString::fromUtf8(a);
        return l;
    }

    ChatOptions opcoes(const QString& conversa = u"c1"_s) const {
        ChatOptions o;
        o.conversationId = conversa;
        o.caminhoDoProjeto = projeto;
        o.projetoNoSsh = true;
        o.cancelamento = CancelamentoDaResposta::criar();
        return o;
    }
    apoio::Coleta rodar(const QString& id, ChatOptions o, QList<ImagemB64> imagens = {}) {
        OutMessage m;
        m.role = u"user"_s;
        m.content = u"faça isto com cuidado"_s;
        m.imagens = std::move(imagens);
        ProviderProfile p;
        p.id = u"perfil-"_s + id;
        p.runtimeId = id;
        return aguardar(apoio::coletar(
            RuntimeOficialTransport::instance()->chat(QString(), {m}, u"auto"_s, std::move(o), p)));
    }
    static QString erroDe(const apoio::Coleta& c) {
        const QList<LlmEvent> erros = c.doTipo(u"error"_s);
        return erros.isEmpty() ? QString() : erros.last().erro.value_or(QString());
    }


    apoio::SshdLocal sshd;
    QTemporaryDir raiz;
    QString projeto;
    std::shared_ptr<Terminal> terminal;
    QStringList pastasAntes;
    QStringList idsDosPedidos;
};

// The host's file sessions start two seconds after they are asked for.
class RuntimeTurnoSshArquivosLentos : public RuntimeTurnoSsh {
    void antesDeIniciar() override { sshd.atrasarArquivosEmSeg(2); }
};

// The host's file sessions start four seconds after they are asked for: past the file
// channel's limit, shortened to two seconds (the late channel still answers while the turn
// is being failed, two seconds after the limit as with the ten of a person's host).
class RuntimeTurnoSshArquivosMuitoLentos : public RuntimeTurnoSsh {
protected:
    static constexpr qint64 kLimiteDoCanalMs = 2'000;
    void antesDeIniciar() override { sshd.atrasarArquivosEmSeg(4); }
};

// The host's file server refuses to change a file's attributes.
class RuntimeTurnoSshSemModos : public RuntimeTurnoSsh {
    void antesDeIniciar() override { sshd.negarPedidosDeArquivos(u"setstat,fsetstat"_s); }
};

} // namespace

TEST(RuntimeComandoNoServidor, TheHostsCommandLineQuotesEveryWordAndNeverCarriesThePromptOrToken) {
    const QString pasta = u"/tmp/lumora-runtime-00ff"_s;
    const QString codex = runtime_oficial::linhaDeComandoNoServidor(
        u"/home/ana/.npm-global/bin/codex"_s, u"/srv/o'projeto"_s, pasta, {u"exec"_s, u"--json"_s, u"-"_s},
        true, runtime_oficial::prefixoDoAmbienteNoServidor(u"codex"_s, pasta, true));
    EXPECT_EQ(
        codex,
        u"cd '/srv/o'\\''projeto' && LUMORA_PONTE_MCP_TOKEN=\"$(cat '/tmp/lumora-runtime-00ff/token')\" "
        u"'/home/ana/.npm-global/bin/codex' 'exec' '--json' '-' < '/tmp/lumora-runtime-00ff/pedido'"_s);
    const QString claude = runtime_oficial::linhaDeComandoNoServidor(
        u"/usr/bin/claude"_s, u"/srv/p"_s, pasta,
        {u"-p"_s, u"--input-format"_s, u"stream-json"_s, u"--output-format"_s, u"stream-json"_s}, true,
        runtime_oficial::prefixoDoAmbienteNoServidor(u"claude"_s, pasta, true));
    EXPECT_EQ(claude,
              u"cd '/srv/p' && MCP_TOOL_TIMEOUT=900000 '/usr/bin/claude' '-p' '--input-format' 'stream-json' "
              u"'--output-format' 'stream-json' < '/tmp/lumora-runtime-00ff/pedido'"_s);
    EXPECT_FALSE(claude.contains(u"$(cat '/tmp/lumora-runtime-00ff/pedido')"_s));
    // A client that reads its request from a file gets no standard input.
    EXPECT_FALSE(
        runtime_oficial::linhaDeComandoNoServidor(u"/b/copilot"_s, u"/p"_s, pasta, {u"-p"_s}, false, {})
            .contains(u" < "_s));
    EXPECT_TRUE(runtime_oficial::prefixoDoAmbienteNoServidor(u"gemini"_s, pasta, true).isEmpty());
    EXPECT_TRUE(runtime_oficial::prefixoDoAmbienteNoServidor(u"codex"_s, pasta, false).isEmpty());
    // A hostile argument stays one word.
    const QString hostil = runtime_oficial::linhaDeComandoNoServidor(u"/b/gemini"_s, u"/p"_s, pasta,
                                                                     {u"$(touch /tmp/x); `id`"_s}, false, {});
    EXPECT_EQ(hostil, u"cd '/p' && '/b/gemini' '$(touch /tmp/x); `id`'"_s);
}

TEST_F(RuntimeTurnoSsh, ATerminalNotConnectedOverSshGivesOneErrorAndTouchesNothingOnTheHost) {
    instalar(u"codex"_s, "touch \"$REG/rodou\"\n");
    servicos::terminais().de(u"local"_s); // a terminal of this computer
    for (const QString conversa : {u"local"_s, u"sem-terminal"_s}) {
        SCOPED_TRACE(conversa.toStdString());
        const apoio::Coleta c = rodar(u"codex"_s, opcoes(conversa));
        ASSERT_EQ(c.tipos(), QStringList{u"error"_s});
        EXPECT_TRUE(erroDe(c).startsWith(u"Este projeto está em outra máquina ("_s + projeto + u')'))
            << erroDe(c);
    }
    EXPECT_FALSE(QFile::exists(registro(u"rodou"_s)));
    EXPECT_EQ(pastasDePedido(), pastasAntes);
}

// A parallel task without a work area of its own has no terminal: its turn runs on its
// conversation's, as the hook installed at boot names it; without the hook the task's own id
// finds no terminal and nothing runs.
TEST_F(RuntimeTurnoSsh, AParallelTaskRunsOnTheTerminalOfTheConversationTheHookNames) {
    instalar(u"codex"_s,
             "touch \"$REG/rodou\"\ncat <<'FIM'\n" + apoio::AgentesOficiais::linhasDe(u"codex"_s) + "FIM\n");
    const apoio::Coleta semGancho = rodar(u"codex"_s, opcoes(u"tarefa-7"_s));
    ASSERT_EQ(semGancho.tipos(), QStringList{u"error"_s});
    EXPECT_FALSE(QFile::exists(registro(u"rodou"_s)));

    QStringList perguntadas;
    RuntimeOficialTransport::ganchoConversaDeExecucao() = [&perguntadas](const QString& id) {
        perguntadas << id;
        return id == u"tarefa-7" ? u"c1"_s : id;
    };
    const apoio::Coleta c = rodar(u"codex"_s, opcoes(u"tarefa-7"_s));
    ASSERT_EQ(c.tipos().last(), u"done") << erroDe(c);
    EXPECT_EQ(perguntadas, QStringList{u"tarefa-7"_s});
    EXPECT_TRUE(QFile::exists(registro(u"rodou"_s)));
    EXPECT_EQ(QString::fromUtf8(ler(registro(u"codex.pwd"_s))).trimmed(), projeto);
}

// What a turn's checkpoint was handed: the before-states, and each record of changes.
struct CheckpointVisto {
    QMap<QString, QByteArray> antes;
    int preparos = 0;
    QList<QList<AlteracaoArquivoRuntime>> registros;
    int falhasPedidas = 0;
};

ChatOptions comCheckpoint(ChatOptions o, std::shared_ptr<CheckpointVisto> visto) {
    o.modoCodigo = true;
    o.prepararCheckpoint = [visto](QMap<QString, QByteArray> arquivos) -> QCoro::Task<> {
        visto->antes = std::move(arquivos);
        ++visto->preparos;
        co_return;
    };
    o.concluirCheckpoint = [visto](QList<AlteracaoArquivoRuntime> alteracoes) -> QCoro::Task<> {
        visto->registros << alteracoes;
        if (visto->falhasPedidas > 0) {
            --visto->falhasPedidas;
            throw ErroDeEstado(u"checkpoint_write_failed"_s);
        }
        co_return;
    };
    return o;
}

// A codex on the host that edits, creates and removes files of the project, leaves a child
// running in the background and writes down its process group and the one the turn admitted.
const QByteArray kCodexQueEdita = R"SH(
printf 'dois\n' > a.txt
printf 'novo\n' > b.txt
rm c.txt
sleep 300 >/dev/null 2>&1 &
echo $! > "$REG/filho"
f=$(readlink /proc/$$/fd/0)
cat "${f%/*}/grupo" > "$REG/grupo"
ps -o pgid= -p $$ | tr -d ' ' > "$REG/pgid"
echo '{"type":"item.completed","item":{"type":"agent_message","text":"Editei."}}'
)SH";

bool processoVivo(const QByteArray& pid) {
    const qint64 n = pid.trimmed().toLongLong();
    if (n <= 1) return false;
    // A zombie left for its parent to reap counts as ended.
    QFile estado(u"/proc/"_s + QString::number(n) + u"/stat"_s);
    if (!estado.open(QIODevice::ReadOnly)) return false;
    const QByteArray linha = estado.readAll();
    return linha.mid(linha.lastIndexOf(')') + 2, 1) != "Z";
}

TEST_F(RuntimeTurnoSsh, ACodeTurnThatKeepsACheckpointRecordsWhatTheClientChangedOnTheHost) {
    apoio::escreverArquivo(projeto + u"/a.txt"_s, "um\n");
    apoio::escreverArquivo(projeto + u"/c.txt"_s, "apagar\n");
    apoio::escreverArquivo(projeto + u"/node_modules/m.js"_s, "ignorado");
    apoio::escreverArquivo(raiz.path() + u"/segredo"_s, "fora do projeto");
    ASSERT_EQ(::symlink("../segredo", QFile::encodeName(projeto + u"/fora"_s).constData()), 0);
    instalar(u"codex"_s, kCodexQueEdita);
    const auto visto = std::make_shared<CheckpointVisto>();
    const apoio::Coleta c = rodar(u"codex"_s, comCheckpoint(opcoes(), visto));
    ASSERT_EQ(c.tipos(), (QStringList{u"delta"_s, u"acao"_s, u"acao"_s, u"acao"_s, u"done"_s})) << erroDe(c);

    // The before-states are the project's files as the host had them; a link is not followed.
    EXPECT_EQ(visto->preparos, 1);
    EXPECT_EQ(visto->antes, (QMap<QString, QByteArray>{{projeto + u"/a.txt"_s, "um\n"},
                                                       {projeto + u"/c.txt"_s, "apagar\n"}}));
    ASSERT_EQ(visto->registros.size(), 1);
    const QList<AlteracaoArquivoRuntime>& mudou = visto->registros[0];
    ASSERT_EQ(mudou.size(), 3);
    EXPECT_EQ(mudou[0].caminho, projeto + u"/a.txt"_s);
    EXPECT_EQ(mudou[0].depois, std::optional<QByteArray>("dois\n"));
    EXPECT_EQ(mudou[1].caminho, projeto + u"/b.txt"_s);
    EXPECT_FALSE(mudou[1].antes);
    EXPECT_EQ(mudou[2].caminho, projeto + u"/c.txt"_s);
    EXPECT_FALSE(mudou[2].depois);
    // One file action per confirmed change, in that order.
    const QList<LlmEvent> acoes = c.doTipo(u"acao"_s);
    EXPECT_EQ(acoes[0].resposta->nome, u"editar_arquivo");
    EXPECT_EQ(acoes[1].resposta->nome, u"escrever_arquivo");
    EXPECT_EQ(acoes[2].resposta->nome, u"remover_arquivo");
    EXPECT_EQ(acoes[2].resposta->detalhe, projeto + u"/c.txt"_s);

    // The client ran as the leader of the group the turn admitted, and nothing of that group
    // outlived the turn, not even a child left in the background.
    EXPECT_EQ(ler(registro(u"pgid"_s)).trimmed(), ler(registro(u"grupo"_s)).trimmed());
    EXPECT_FALSE(processoVivo(ler(registro(u"filho"_s))));
    EXPECT_EQ(pastasDePedido(), pastasAntes);
}

TEST_F(RuntimeTurnoSsh, AProtectedTurnWhoseChangesCannotBeConfirmedSaysTheCheckpointIsIncomplete) {
    const QString incompleto = u"checkpoint_incompleto: "_s;
    const struct {
        const char* nome;
        QByteArray corpo;
        int falhas;
        int registros;
    } casos[] = {
        // The record fails on both of its tries: the run is not repeated.
        {"registro", kCodexQueEdita, 2, 2},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        QFile::remove(projeto + u"/fora"_s);
        apoio::escreverArquivo(projeto + u"/a.txt"_s, "um\n");
        apoio::escreverArquivo(projeto + u"/c.txt"_s, "apagar\n");
        ASSERT_EQ(::symlink("a.txt", QFile::encodeName(projeto + u"/fora"_s).constData()), 0);
        instalar(u"codex"_s, caso.corpo);
        const auto visto = std::make_shared<CheckpointVisto>();
        visto->falhasPedidas = caso.falhas;
        const apoio::Coleta c = rodar(u"codex"_s, comCheckpoint(opcoes(), visto));
        ASSERT_EQ(c.tipos().last(), u"error");
        EXPECT_TRUE(erroDe(c).startsWith(incompleto)) << erroDe(c);
        EXPECT_TRUE(c.doTipo(u"done"_s).isEmpty());
        EXPECT_EQ(visto->registros.size(), caso.registros);
        EXPECT_FALSE(processoVivo(ler(registro(u"filho"_s))));
        EXPECT_EQ(pastasDePedido(), pastasAntes);
    }
}

// A link turned elsewhere costs nothing of the review: the files are recorded (and can be
// undone), the link is reported apart as a change that cannot be.
TEST_F(RuntimeTurnoSsh, ALinkTurnedElsewhereIsReportedApartAndTheFilesAreStillRecorded) {
    apoio::escreverArquivo(projeto + u"/a.txt"_s, "um\n");
    apoio::escreverArquivo(projeto + u"/c.txt"_s, "apagar\n");
    ASSERT_EQ(::symlink("a.txt", QFile::encodeName(projeto + u"/fora"_s).constData()), 0);
    instalar(u"codex"_s, "ln -sfn /etc fora\n" + kCodexQueEdita);
    const auto visto = std::make_shared<CheckpointVisto>();
    const apoio::Coleta c = rodar(u"codex"_s, comCheckpoint(opcoes(), visto));
    ASSERT_EQ(c.tipos().last(), u"done") << erroDe(c);
    ASSERT_EQ(visto->registros.size(), 1);
    QStringList registrados;
    for (const AlteracaoArquivoRuntime& a : visto->registros[0])
        registrados << QFileInfo(a.caminho).fileName();
    EXPECT_EQ(registrados, (QStringList{u"a.txt"_s, u"b.txt"_s, u"c.txt"_s}));
    QStringList avisos;
    for (const LlmEvent& e : c.doTipo(u"acao"_s))
        if (e.resposta && e.resposta->id.startsWith(u"runtime-aviso-"_s))
            avisos << e.resposta->rotulo + u" | "_s + e.resposta->detalhe;
    EXPECT_EQ(avisos, QStringList{u"Links que mudaram e não podem ser desfeitos: 1 | fora"_s});
    EXPECT_FALSE(processoVivo(ler(registro(u"filho"_s))));
    EXPECT_EQ(pastasDePedido(), pastasAntes);
}

TEST_F(RuntimeTurnoSsh, AProjectTheHostCannotCaptureSafelyStartsNoClient) {
    instalar(u"codex"_s, "touch \"$REG/rodou\"\n");
    ASSERT_EQ(::mkfifo(QFile::encodeName(projeto + u"/fila"_s).constData(), 0600), 0);
    const auto visto = std::make_shared<CheckpointVisto>();
    const apoio::Coleta c = rodar(u"codex"_s, comCheckpoint(opcoes(), visto));
    ASSERT_EQ(c.tipos(), QStringList{u"error"_s});
    EXPECT_EQ(erroDe(c),
              u"Não consegui executar o cliente no servidor.: O projeto contém um arquivo remoto não "
              u"revisável.");
    EXPECT_EQ(visto->preparos, 0);
    EXPECT_FALSE(QFile::exists(registro(u"rodou"_s)));
    EXPECT_EQ(pastasDePedido(), pastasAntes);
}

TEST_F(RuntimeTurnoSsh, AProtectedClientStoppedForItsSilenceStillHasItsChangesRecorded) {
    apoio::escreverArquivo(projeto + u"/a.txt"_s, "um\n");
    instalar(u"codex"_s,
             "printf 'dois\\n' > a.txt\n"
             "echo '{\"type\":\"item.completed\",\"item\":{\"type\":\"agent_message\",\"text\":\"Um.\"}}'\n"
             "sleep 60\n");
    RuntimeOficialTransport::limitesDoTurnoRemoto().silencioMs = 1'500;
    const auto visto = std::make_shared<CheckpointVisto>();
    QElapsedTimer relogio;
    relogio.start();
    const apoio::Coleta c = rodar(u"codex"_s, comCheckpoint(opcoes(), visto));
    EXPECT_LT(relogio.elapsed(), 30'000);
    ASSERT_EQ(c.tipos(), (QStringList{u"delta"_s, u"acao"_s, u"error"_s})) << erroDe(c);
    EXPECT_EQ(erroDe(c), u"O cliente remoto ultrapassou o tempo seguro.");
    ASSERT_EQ(visto->registros.size(), 1);
    ASSERT_EQ(visto->registros[0].size(), 1);
    EXPECT_EQ(visto->registros[0][0].depois, std::optional<QByteArray>("dois\n"));
    EXPECT_EQ(pastasDePedido(), pastasAntes);
}

// A claude on the host asked to approve its writes: the application's file tools reach it
// through the forwarded bridge, and its own are read-only by its instructions.
const QByteArray kClaudeQuePedeAprovacao = R"SH(
cfg=""; antes=""
for a in "$@"; do [ "$antes" = "--mcp-config" ] && cfg="$a"; antes="$a"; done
url=$(grep -o '"url":"[^"]*_arquivos"' "$cfg" | sed 's/^"url":"//; s/"$//')
auth=$(grep -o '"Authorization":"[^"]*"' "$cfg" | head -n 1 | sed 's/^"Authorization":"//; s/"$//')
cp "$cfg" "$REG/cfg"
curl -s -X POST -H "Authorization: $auth" -H 'Content-Type: application/json' \
  -H 'Accept: application/json, text/event-stream' \
  -d '{"jsonrpc":"2.0","id":1,"method":"tools/list","params":{}}' "$url" > "$REG/lista"
echo '{"type":"assistant","message":{"content":[{"type":"text","text":"Pedi aprovação."}]}}'
echo '{"type":"result","subtype":"success","result":"Pedi aprovação."}'
)SH";

TEST_F(RuntimeTurnoSsh, AClientThatMustHaveItsWritesApprovedGetsTheApplicationsFileToolsOnTheHost) {
    instalar(u"claude"_s, kClaudeQuePedeAprovacao);
    ChatOptions o = opcoes();
    o.modoCodigo = true;
    o.aprovarAntesDeGravar = true;
    o.ferramentasDeArquivo = {FerramentaSpec{u"escrever_arquivo"_s, u"Grava um arquivo"_s, {}}};
    o.executarFerramentaDoRuntime = [](PedidoFerramenta p) -> QCoro::Task<RespostaFerramenta> {
        RespostaFerramenta r;
        r.id = p.id;
        co_return r;
    };
    const apoio::Coleta c = rodar(u"claude"_s, o);
    ASSERT_EQ(c.tipos().last(), u"done") << erroDe(c);
    EXPECT_TRUE(ler(registro(u"lista"_s)).contains("\"escrever_arquivo\""))
        << ler(registro(u"lista"_s)).toStdString() << ler(registro(u"cfg"_s)).toStdString();
    EXPECT_TRUE(argumentos(u"claude"_s).join(u'\n').contains(u"lumora_lumora_arquivos"_s));
    EXPECT_EQ(pastasDePedido(), pastasAntes);
}

TEST_F(RuntimeTurnoSsh, CodexRunsInTheProjectWithItsRequestInAPrivateFolderThatIsRemovedAfter) {
    instalar(u"codex"_s, "cat <<'FIM'\n" + apoio::AgentesOficiais::linhasDe(u"codex"_s) + "FIM\n");
    const apoio::Coleta c = rodar(u"codex"_s, opcoes());
    ASSERT_EQ(c.tipos().last(), u"done") << erroDe(c);
    EXPECT_EQ(c.eventos.last().usage, std::optional<Json>(Json{{"lumora_rodadas", 1}}));
    QString texto;
    for (const LlmEvent& e : c.doTipo(u"delta"_s))
        texto += e.text;
    EXPECT_EQ(texto, u"Vou verificar. Pronto.");
    // The command the client ran on the host is reported, whatever the mode.
    const QList<LlmEvent> acoes = c.doTipo(u"acao"_s);
    ASSERT_EQ(acoes.size(), 1);
    ASSERT_TRUE(acoes[0].resposta);
    EXPECT_TRUE(acoes[0].resposta->detalhe.contains(u"ls"_s) ||
                acoes[0].resposta->saida.contains(u"a.txt"_s));

    EXPECT_EQ(QString::fromUtf8(ler(registro(u"codex.pwd"_s))).trimmed(), projeto);
    // The prompt came on standard input from the request file, never on a command line.
    const QString de = QString::fromUtf8(ler(registro(u"codex.de"_s))).trimmed();
    static const QRegularExpression nome(u"^/tmp/lumora-runtime-[0-9a-f]{24}/pedido$"_s);
    EXPECT_TRUE(nome.match(de).hasMatch()) << de;
    EXPECT_TRUE(QString::fromUtf8(ler(registro(u"codex.stdin"_s))).contains(u"faça isto com cuidado"_s));
    EXPECT_FALSE(QString::fromUtf8(ler(registro(u"codex.pai"_s))).contains(u"faça isto"_s));
    EXPECT_FALSE(argumentos(u"codex"_s).join(u' ').contains(u"faça isto"_s));
    EXPECT_EQ(ler(registro(u"codex.modos"_s)), "700\n600\n");
    // Everything the turn wrote on the host is gone.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(de).path()));
    EXPECT_EQ(pastasDePedido(), pastasAntes);
}

TEST_F(RuntimeTurnoSsh, ClaudeWithoutImagesReadsItsPromptFromTheRequestFileOnTheHost) {
    instalar(u"claude"_s, "cat <<'FIM'\n" + apoio::AgentesOficiais::linhasDe(u"claude"_s) + "FIM\n");
    const apoio::Coleta c = rodar(u"claude"_s, opcoes());
    ASSERT_EQ(c.tipos().last(), u"done") << erroDe(c);
    // The conversation is one JSON line read from the private request file, and nowhere on a
    // command line: not the client's, not its shell's.
    EXPECT_FALSE(argumentos(u"claude"_s).join(u'\n').contains(u"faça isto com cuidado"_s));
    EXPECT_FALSE(QString::fromUtf8(ler(registro(u"claude.pai"_s))).contains(u"faça isto"_s));
    EXPECT_TRUE(QString::fromUtf8(ler(registro(u"claude.de"_s))).contains(u"/tmp/lumora-runtime-"_s));
    const Json linha = Json::parse(ler(registro(u"claude.stdin"_s)).toStdString());
    EXPECT_EQ(linha["message"]["content"][0]["text"].get<std::string>().find("faça isto com cuidado") !=
                  std::string::npos,
              true);
    EXPECT_FALSE(c.doTipo(u"modelo_real"_s).isEmpty());
    EXPECT_EQ(pastasDePedido(), pastasAntes);
}

// A claude on the host that lists and calls the bridge's tools through the address its
// configuration names, on the host's own loopback interface, between two answer steps.
const QByteArray kClaudeComPonteNoServidor = R"SH(
cfg=""; antes=""
for a in "$@"; do [ "$antes" = "--mcp-config" ] && cfg="$a"; antes="$a"; done
stat -c %a "$cfg" > "$REG/modo-do-mcp"
url=$(sed -n 's/.*"url":"\([^"]*\)".*/\1/p' "$cfg")
auth=$(sed -n 's/.*"Authorization":"\([^"]*\)".*/\1/p' "$cfg")
echo "$url" > "$REG/url"
echo '{"type":"assistant","message":{"role":"assistant","content":[{"type":"text","text":"Um"}]}}'
curl -s -X POST -H "Authorization: $auth" -H 'Content-Type: application/json' \
  -H 'Accept: application/json, text/event-stream' \
  -d '{"jsonrpc":"2.0","id":1,"method":"tools/list","params":{}}' "$url" > "$REG/lista"
curl -s -X POST -H "Authorization: $auth" -H 'Content-Type: application/json' \
  -H 'Accept: application/json, text/event-stream' \
  -d '{"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"eco","arguments":{}}}' "$url" > "$REG/chamada"
curl -s -o /dev/null -w '%{http_code}' -X POST -H 'Content-Type: application/json' \
  -d '{"jsonrpc":"2.0","id":3,"method":"tools/list","params":{}}' "$url" > "$REG/sem-token"
echo '{"type":"assistant","message":{"content":[{"type":"text","text":"Um Dois"}]}}'
echo '{"type":"result","subtype":"success","result":"Um Dois"}'
)SH";

TEST_F(RuntimeTurnoSsh, AClientOnTheHostReachesTheBridgeThroughTheForwardedPort) {
    instalar(u"claude"_s, kClaudeComPonteNoServidor);
    ChatOptions o = opcoes();
    o.ferramentasMcp = {FerramentaSpec{u"mcp__arquivos__eco"_s, u"eco"_s, {}}};
    QStringList chamadas;
    o.executarFerramenta = [&chamadas](PedidoFerramenta p) -> QCoro::Task<RespostaFerramenta> {
        chamadas << p.nome;
        RespostaFerramenta r;
        r.id = p.id;
        r.nome = p.nome;
        r.ok = true;
        r.saida = u"eco feito"_s;
        co_return r;
    };
    const apoio::Coleta c = rodar(u"claude"_s, o);
    ASSERT_EQ(c.tipos(), (QStringList{u"delta"_s, u"acao"_s, u"delta"_s, u"done"_s})) << erroDe(c);
    EXPECT_EQ(chamadas, QStringList{u"mcp__arquivos__eco"_s});
    EXPECT_EQ(c.eventos[1].resposta->saida, u"eco feito");
    EXPECT_TRUE(ler(registro(u"lista"_s)).contains("\"eco\"")) << ler(registro(u"lista"_s)).toStdString();
    EXPECT_TRUE(ler(registro(u"chamada"_s)).contains("eco feito"));
    EXPECT_EQ(ler(registro(u"sem-token"_s)), "401");
    EXPECT_EQ(ler(registro(u"modo-do-mcp"_s)).trimmed(), "600");
    // The address is the host's own loopback port, not this computer's bridge port.
    const QString url = QString::fromUtf8(ler(registro(u"url"_s))).trimmed();
    EXPECT_TRUE(url.startsWith(u"http://127.0.0.1:"_s)) << url;
    // The token is in the private configuration file, never on the command line.
    EXPECT_FALSE(QString::fromUtf8(ler(registro(u"claude.pai"_s))).contains(u"Bearer"_s));
    EXPECT_EQ(pastasDePedido(), pastasAntes);
}

TEST_F(RuntimeTurnoSsh, CodexGetsTheBridgeTokenFromItsPrivateFileNeverFromTheCommandLine) {
    instalar(u"codex"_s,
             "printf '%s' \"$LUMORA_PONTE_MCP_TOKEN\" > \"$REG/token\"\n"
             "echo '{\"type\":\"item.completed\",\"item\":{\"type\":\"agent_message\",\"text\":\"Ok\"}}'\n");
    ChatOptions o = opcoes();
    o.ferramentasMcp = {FerramentaSpec{u"mcp__arquivos__eco"_s, u"eco"_s, {}}};
    o.executarFerramenta = [](PedidoFerramenta p) -> QCoro::Task<RespostaFerramenta> {
        RespostaFerramenta r;
        r.id = p.id;
        co_return r;
    };
    const apoio::Coleta c = rodar(u"codex"_s, o);
    ASSERT_EQ(c.tipos().last(), u"done") << erroDe(c);
    const QByteArray token = ler(registro(u"token"_s));
    ASSERT_GE(token.size(), 16);
    const QByteArray pai = ler(registro(u"codex.pai"_s));
    EXPECT_FALSE(pai.contains(token)) << pai.toStdString();
    EXPECT_FALSE(argumentos(u"codex"_s).join(u' ').contains(QString::fromUtf8(token)));
    EXPECT_TRUE(pai.contains("LUMORA_PONTE_MCP_TOKEN=\"$(cat '/tmp/lumora-runtime-")) << pai.toStdString();
    EXPECT_EQ(pastasDePedido(), pastasAntes);
}

TEST_F(RuntimeTurnoSsh, GeminiFindsItsImagesInAnAttachmentsFolderOfTheProjectRemovedAfter) {
    QByteArray png;
    {
        QImage imagem(3, 2, QImage::Format_RGB32);
        imagem.fill(Qt::red);
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        ASSERT_TRUE(imagem.save(&b, "PNG"));
    }
    instalar(u"gemini"_s, "for f in .lumora-anexos-*/*; do stat -c '%a %n' \"$f\"; done > \"$REG/anexos\"\n"
                          "stat -c '%a' .lumora-anexos-* > \"$REG/modo-dos-anexos\"\n"
                          "cp .lumora-anexos-*/imagem-1.png \"$REG/imagem-1.png\"\n"
                          "cat <<'FIM'\n" +
                              apoio::AgentesOficiais::linhasDe(u"gemini"_s) + "FIM\n");
    const ImagemB64 uma{png.toBase64(), u"image/png"_s};
    const apoio::Coleta c = rodar(u"gemini"_s, opcoes(), {uma, uma});
    ASSERT_EQ(c.tipos().last(), u"done") << erroDe(c);
    const QStringList anexos = QString::fromUtf8(ler(registro(u"anexos"_s))).split(u'\n', Qt::SkipEmptyParts);
    static const QRegularExpression forma(u"^600 \\.lumora-anexos-[0-9a-f]{24}/imagem-[01]\\.png$"_s);
    ASSERT_EQ(anexos.size(), 2) << anexos.join(u' ').toStdString();
    for (const QString& a : anexos)
        EXPECT_TRUE(forma.match(a).hasMatch()) << a.toStdString();
    EXPECT_EQ(ler(registro(u"modo-dos-anexos"_s)).trimmed(), "700");
    EXPECT_EQ(ler(registro(u"imagem-1.png"_s)), png);
    // The prompt ends by naming both files relative to the project; no image path is an argument.
    const QString argv = argumentos(u"gemini"_s).join(u'\n');
    const QString pasta = anexos[0].mid(4).section(u'/', 0, 0);
    EXPECT_TRUE(argv.contains(u"\n\n@"_s + pasta + u"/imagem-0.png\n@"_s + pasta + u"/imagem-1.png"_s))
        << argv;
    EXPECT_TRUE(QDir(projeto).entryList({u".lumora-anexos-*"_s}, QDir::AllEntries | QDir::Hidden).isEmpty());
    EXPECT_EQ(pastasDePedido(), pastasAntes);
}

TEST_F(RuntimeTurnoSsh, ClaudeWithImagesTakesThemOnStandardInputAndCodexAsFilesOfTheRequestFolder) {
    QByteArray png;
    {
        QImage imagem(2, 2, QImage::Format_RGB32);
        imagem.fill(Qt::blue);
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        ASSERT_TRUE(imagem.save(&b, "PNG"));
    }
    const ImagemB64 uma{png.toBase64(), u"image/png"_s};
    const QByteArray listar = "f=$(readlink /proc/$$/fd/0); ls \"${f%/*}\" > \"$REG/pedido.lista\"\n";
    instalar(u"claude"_s, listar + "cat <<'FIM'\n" + apoio::AgentesOficiais::linhasDe(u"claude"_s) + "FIM\n");
    const apoio::Coleta c = rodar(u"claude"_s, opcoes(), {uma});
    ASSERT_EQ(c.tipos().last(), u"done") << erroDe(c);
    EXPECT_TRUE(QString::fromUtf8(ler(registro(u"claude.de"_s))).endsWith(u"/pedido\n"_s));
    EXPECT_TRUE(ler(registro(u"claude.stdin"_s)).contains(png.toBase64()));
    EXPECT_FALSE(argumentos(u"claude"_s).join(u' ').contains(u"faça isto"_s));
    EXPECT_EQ(ler(registro(u"pedido.lista"_s)), "pedido\n") << "no image file for claude";

    instalar(u"codex"_s, listar + "cat <<'FIM'\n" + apoio::AgentesOficiais::linhasDe(u"codex"_s) + "FIM\n");
    const apoio::Coleta x = rodar(u"codex"_s, opcoes(), {uma});
    ASSERT_EQ(x.tipos().last(), u"done") << erroDe(x);
    EXPECT_EQ(ler(registro(u"pedido.lista"_s)), "imagem-0.png\npedido\n");
    static const QRegularExpression imagem(u"^--image=/tmp/lumora-runtime-[0-9a-f]{24}/imagem-0\\.png$"_s);
    EXPECT_EQ(argumentos(u"codex"_s).filter(imagem).size(), 1)
        << argumentos(u"codex"_s).join(u' ').toStdString();
    EXPECT_EQ(pastasDePedido(), pastasAntes);
}

TEST_F(RuntimeTurnoSsh, LinesEndAtALoneCarriageReturnAndMalformedBytesDoNotBreakTheTurn) {
    // Two answer steps split by a lone CR, a line of bytes that are not UTF-8, and a last
    // line with no end at all.
    instalar(u"codex"_s,
             "printf '%s\\r%s\\r\\n\\377\\376\\n%s' "
             "'{\"type\":\"item.completed\",\"item\":{\"type\":\"agent_message\",\"text\":\"Um.\"}}' "
             "'{\"type\":\"item.completed\",\"item\":{\"type\":\"agent_message\",\"text\":\"Um. Dois.\"}}' "
             "'{\"type\":\"item.completed\",\"item\":{\"type\":\"agent_message\",\"text\":\"Um. Dois. "
             "Tr\xc3\xaas.\"}}'\n");
    const apoio::Coleta c = rodar(u"codex"_s, opcoes());
    ASSERT_EQ(c.tipos().last(), u"done") << erroDe(c);
    QString texto;
    for (const LlmEvent& e : c.doTipo(u"delta"_s))
        texto += e.text;
    EXPECT_EQ(texto, u"Um. Dois. Três.");
}

TEST_F(RuntimeTurnoSsh, TheEndTextsOfAFailedOrEmptyRun) {
    const struct {
        const char* nome;
        QByteArray corpo;
        QString esperado;
    } casos[] = {
        {"exit 1, nothing on standard error", "exit 1\n", u"codex encerrou com erro no servidor."_s},
        {"exit 0, only lines with no answer text", "echo '{\"type\":\"turn.started\"}'\nexit 0\n",
         u"O cliente remoto não retornou uma resposta legível."_s},
        {"exit 2 with a reason", "echo 'sem cota' >&2\nexit 2\n", u"sem cota"_s},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        instalar(u"codex"_s, caso.corpo);
        const apoio::Coleta c = rodar(u"codex"_s, opcoes());
        ASSERT_EQ(c.tipos(), QStringList{u"error"_s});
        EXPECT_EQ(erroDe(c), caso.esperado);
    }
    // A flood on standard error: only the start is kept, and what is shown is cut at 500.
    RuntimeOficialTransport::limitesDoTurnoRemoto().tetoDoErro = 65'536;
    instalar(u"codex"_s, "head -c 3000000 /dev/zero | tr '\\0' 'e' >&2\nexit 1\n");
    const apoio::Coleta c = rodar(u"codex"_s, opcoes());
    ASSERT_EQ(c.tipos(), QStringList{u"error"_s});
    EXPECT_EQ(erroDe(c), QString(500, u'e') + u"…"_s);
    EXPECT_EQ(pastasDePedido(), pastasAntes);
}

// 70,000 units on standard error: the first 65,536 are kept whole, the rest dropped. A
// reason that ends inside the kept part is read; one that the cap cuts is not.
TEST_F(RuntimeTurnoSsh, TheErrorTextKeepsTheFirst65536UnitsOfStandardError) {
    const QString explicacao = u"O Google encerrou o acesso de contas pessoais"_s;
    const QByteArray motivo = "IneligibleTierError";
    const struct {
        qint64 antes;
        bool lido;
    } casos[] = {{65'536 - motivo.size(), true}, {65'536 - motivo.size() + 1, false}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.antes);
        const QByteArray resto = QByteArray::number(70'000 - caso.antes - motivo.size());
        instalar(u"gemini"_s, "head -c " + QByteArray::number(caso.antes) +
                                  " /dev/zero | tr '\\0' 'e' >&2\n"
                                  "printf '" +
                                  motivo +
                                  "' >&2\n"
                                  "head -c " +
                                  resto + " /dev/zero | tr '\\0' 'f' >&2\nexit 1\n");
        const apoio::Coleta c = rodar(u"gemini"_s, opcoes());
        ASSERT_EQ(c.tipos(), QStringList{u"error"_s});
        if (caso.lido)
            EXPECT_TRUE(erroDe(c).startsWith(explicacao)) << erroDe(c).left(80).toStdString();
        else
            EXPECT_EQ(erroDe(c), QString(500, u'e') + u"…"_s);
    }
    EXPECT_EQ(pastasDePedido(), pastasAntes);
}

TEST_F(RuntimeTurnoSsh, ASilentClientIsStoppedByTheWatchdogAndAHugeLineFailsTheTurn) {
    RuntimeOficialTransport::limitesDoTurnoRemoto().silencioMs = 1'000;
    instalar(u"codex"_s,
             "echo $$ > \"$REG/pid\"\n"
             "echo '{\"type\":\"item.completed\",\"item\":{\"type\":\"agent_message\",\"text\":\"Oi\"}}'\n"
             "exec sleep 60\n");
    const apoio::Coleta c = rodar(u"codex"_s, opcoes());
    ASSERT_EQ(c.tipos(), (QStringList{u"delta"_s, u"error"_s}));
    EXPECT_EQ(erroDe(c), u"O cliente remoto ultrapassou o tempo seguro.");
    const QString pid = QString::fromUtf8(ler(registro(u"pid"_s))).trimmed();
    ASSERT_FALSE(pid.isEmpty());
    EXPECT_TRUE(
        apoio::girarAte([&] { return !QFileInfo::exists(u"/proc/"_s + pid + u"/cmdline"_s); }, 10'000))
        << "the client outlived the turn";
    EXPECT_EQ(pastasDePedido(), pastasAntes);

    RuntimeOficialTransport::limitesDoTurnoRemoto() = {};
    RuntimeOficialTransport::limitesDoTurnoRemoto().tetoDaLinha = 64 * 1024;
    instalar(u"codex"_s, "head -c 300000 /dev/zero | tr '\\0' 'a'\nexec sleep 60\n");
    const apoio::Coleta grande = rodar(u"codex"_s, opcoes());
    ASSERT_EQ(grande.tipos(), QStringList{u"error"_s});
    EXPECT_EQ(
        erroDe(grande),
        u"Não consegui executar o cliente no servidor.: O cliente oficial escreveu uma linha grande demais."_s);
    EXPECT_EQ(pastasDePedido(), pastasAntes);
}

// The watchdog at its own limits on a test clock, moved 1 s every few milliseconds while the
// client runs (the turn's other limits keep still until then): a client silent past 300 s
// is stopped soon after them, and one printing steadily past 45 minutes too (the margin is
// what the clock may run ahead of a busy turn between two of its ticks).
TEST_F(RuntimeTurnoSsh, TheWatchdogsOwnLimitsOnATestClock) {
    const struct {
        const char* nome;
        QByteArray corpo;
        qint64 minimo, maximo;
        // The steady client marks each line it printed in "$REG/linhas".
        bool marcaAsLinhas;
    } casos[] = {
        {"silent", "echo $$ > \"$REG/pid\"\nexec sleep 120\n", 300'000, 330'000, false},
        {"steady",
         "echo $$ > \"$REG/pid\"\nwhile :; do echo '{\"type\":\"turn.started\"}'; echo >> \"$REG/linhas\"; "
         "sleep 0.005; done\n",
         2'700'000, 2'730'000, true},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        QFile::remove(registro(u"pid"_s));
        QFile::remove(registro(u"linhas"_s));
        instalar(u"codex"_s, caso.corpo);
        relogio::RelogioManual& manual = relogio::RelogioManual::instalar();
        const qint64 inicio = relogio::agoraMs();
        std::optional<qint64> comecou;
        qint64 parou = 0;
        qint64 linhasVistas = 0;
        QTimer passo;
        QObject::connect(&passo, &QTimer::timeout, [&] {
            const QString pid = QString::fromUtf8(ler(registro(u"pid"_s))).trimmed();
            if (pid.isEmpty() || pid.startsWith(u'<')) return;
            if (!QFileInfo::exists(u"/proc/"_s + pid + u"/cmdline"_s)) {
                if (!parou) parou = relogio::agoraMs();
                return;
            }
            if (!comecou) comecou = relogio::agoraMs();
            // The steady client's clock moves only once it printed again, so however slow the
            // machine, its lines never look silent.
            if (caso.marcaAsLinhas) {
                const qint64 linhas = QFileInfo(registro(u"linhas"_s)).size();
                if (linhas == linhasVistas) return;
                linhasVistas = linhas;
            }
            // By 20 s until the last minute before the limit, then by 1 s.
            manual.avancar(relogio::agoraMs() - inicio < caso.minimo - 60'000 ? 20'000 : 1'000);
        });
        passo.start(5);
        const apoio::Coleta c = rodar(u"codex"_s, opcoes());
        passo.stop();
        const qint64 fim = parou ? parou : relogio::agoraMs();
        relogio::RelogioManual::desinstalar();
        ASSERT_EQ(c.tipos().last(), u"error");
        EXPECT_EQ(erroDe(c), u"O cliente remoto ultrapassou o tempo seguro.");
        ASSERT_TRUE(comecou);
        // The client ran on this clock from about when it started until the watchdog stopped it.
        const qint64 rodou = fim - inicio;
        EXPECT_GE(rodou, caso.minimo);
        EXPECT_LE(rodou, caso.maximo + (*comecou - inicio));
    }
}

TEST_F(RuntimeTurnoSsh, AClientPrintingSteadilyIsStillStoppedAtTheRunTimeCap) {
    RuntimeOficialTransport::limitesDoTurnoRemoto().duracaoMs = 1'500;
    instalar(u"codex"_s, "while :; do echo '{\"type\":\"turn.started\"}'; sleep 0.2; done\n");
    QElapsedTimer relogio;
    relogio.start();
    const apoio::Coleta c = rodar(u"codex"_s, opcoes());
    EXPECT_LT(relogio.elapsed(), 20'000);
    ASSERT_EQ(c.tipos(), QStringList{u"error"_s});
    EXPECT_EQ(erroDe(c), u"O cliente remoto ultrapassou o tempo seguro.");
    EXPECT_EQ(pastasDePedido(), pastasAntes);
}

TEST_F(RuntimeTurnoSsh, AStoppedTurnEndsTheClientOnTheHostAndCleansUp) {
    instalar(u"codex"_s,
             "echo $$ > \"$REG/pid.tmp\"; mv \"$REG/pid.tmp\" \"$REG/pid\"\n"
             "echo '{\"type\":\"item.completed\",\"item\":{\"type\":\"agent_message\",\"text\":\"Oi\"}}'\n"
             "exec sleep 60\n");
    ChatOptions o = opcoes();
    const std::shared_ptr<CancelamentoDaResposta> parar = o.cancelamento;
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        if (QFile::exists(registro(u"pid"_s))) parar->cancelar();
    });
    vigia.start(50);
    const apoio::Coleta c = rodar(u"codex"_s, o);
    vigia.stop();
    EXPECT_FALSE(c.tipos().contains(u"done"_s));
    EXPECT_FALSE(c.tipos().contains(u"error"_s)) << erroDe(c);
    const QString pid = QString::fromUtf8(ler(registro(u"pid"_s))).trimmed();
    ASSERT_FALSE(pid.isEmpty());
    EXPECT_TRUE(
        apoio::girarAte([&] { return !QFileInfo::exists(u"/proc/"_s + pid + u"/cmdline"_s); }, 10'000))
        << "the client outlived its stopped turn";
    EXPECT_TRUE(apoio::girarAte([&] { return pastasDePedido() == pastasAntes; }, 10'000));
}

TEST_F(RuntimeTurnoSsh, AnExistingFileOfTheSameNameFailsTheTurnBeforeTheClientStarts) {
    const QString id = u"0123456789abcdef01234567"_s;
    RuntimeOficialTransport::idDoPedidoParaTeste() = [id] { return id; };
    const QString pasta = u"/tmp/lumora-runtime-"_s + id;
    QDir().mkpath(pasta);
    QFile f(pasta + u"/pedido"_s);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("de outra pessoa");
    f.close();
    instalar(u"codex"_s, "touch \"$REG/rodou\"\n");
    const apoio::Coleta c = rodar(u"codex"_s, opcoes());
    ASSERT_EQ(c.tipos(), QStringList{u"error"_s});
    EXPECT_TRUE(erroDe(c).startsWith(u"Não consegui executar o cliente no servidor.: "_s)) << erroDe(c);
    EXPECT_FALSE(QFile::exists(registro(u"rodou"_s)));
    EXPECT_EQ(ler(pasta + u"/pedido"_s), "de outra pessoa");
    QDir(pasta).removeRecursively();

    // The same with a link where the request file goes: nothing is written through it.
    QDir().mkpath(pasta);
    const QString alvo = raiz.path() + u"/alvo"_s;
    QFile::link(alvo, pasta + u"/pedido"_s);
    const apoio::Coleta l = rodar(u"codex"_s, opcoes());
    ASSERT_EQ(l.tipos(), QStringList{u"error"_s});
    EXPECT_TRUE(erroDe(l).startsWith(u"Não consegui executar o cliente no servidor.: "_s)) << erroDe(l);
    EXPECT_FALSE(QFileInfo::exists(alvo));
    QDir(pasta).removeRecursively();
}

TEST_F(RuntimeTurnoSsh, AHostDroppingMidTurnEndsItWithAFailedExitAndTheTurnStillEnds) {
    // The client ends its own SSH connection: it walks up to the session's sshd and kills it.
    instalar(u"codex"_s,
             "echo '{\"type\":\"item.completed\",\"item\":{\"type\":\"agent_message\",\"text\":\"Oi\"}}'\n"
             "p=$$\nwhile [ \"$p\" -gt 1 ]; do\n"
             "  c=$(cat /proc/$p/comm); [ \"$c\" = sshd ] && { kill -9 $p; break; }\n"
             "  p=$(awk '{print $4}' /proc/$p/stat)\ndone\nsleep 5\n");
    RuntimeOficialTransport::limitesDoTurnoRemoto().remocaoMs = 500;
    const apoio::Coleta c = rodar(u"codex"_s, opcoes());
    ASSERT_FALSE(c.tipos().isEmpty());
    EXPECT_EQ(c.tipos().last(), u"error");
    EXPECT_EQ(c.tipos().count(u"error"_s), 1);
    EXPECT_EQ(erroDe(c), u"codex encerrou com erro no servidor.");
    // The host could not be cleaned; what the turn left there goes with the test.
    for (const QString& p : pastasDePedido())
        if (!pastasAntes.contains(p)) QDir(u"/tmp/"_s + p).removeRecursively();
}

TEST_F(RuntimeTurnoSsh, AHostThatStopsAnsweringIsLeftBehindAndEveryRemovalGivesUpInTime) {
    // The client freezes the session's sshd (SIGSTOP): the connection stays open and answers
    // nothing, neither the output, nor the stop, nor any removal of the cleanup.
    instalar(
        u"codex"_s,
        "awk '{print $5}' /proc/$$/stat > \"$REG/grupo\"\n"
        "p=$$\nwhile [ \"$p\" -gt 1 ]; do\n"
        "  c=$(cat /proc/$p/comm); [ \"$c\" = sshd ] && { echo $p > \"$REG/sshd\"; kill -STOP $p; break; }\n"
        "  p=$(awk '{print $4}' /proc/$p/stat)\ndone\nsleep 30\n");
    RuntimeOficialTransport::limitesDoTurnoRemoto().silencioMs = 1'000;
    RuntimeOficialTransport::limitesDoTurnoRemoto().remocaoMs = 300;
    QElapsedTimer relogioDoTurno;
    relogioDoTurno.start();
    const apoio::Coleta c = rodar(u"codex"_s, opcoes());
    // Each request to the frozen server would otherwise wait for the connection's own 20 s.
    EXPECT_LT(relogioDoTurno.elapsed(), 15'000) << "the cleanup waited for the frozen host";
    const QString sshdDaSessao = QString::fromUtf8(ler(registro(u"sshd"_s))).trimmed();
    EXPECT_EQ(c.tipos(), QStringList{u"error"_s});
    EXPECT_EQ(erroDe(c), u"O cliente remoto ultrapassou o tempo seguro.");
    // The frozen session goes with the test, and so does what the turn could not remove: the
    // client's process group on the host, which the frozen server never got to end.
    ASSERT_FALSE(sshdDaSessao.isEmpty());
    ::kill(pid_t(sshdDaSessao.toLongLong()), SIGKILL);
    const qint64 grupo = QString::fromUtf8(ler(registro(u"grupo"_s))).trimmed().toLongLong();
    ASSERT_GT(grupo, 1);
    ::kill(-pid_t(grupo), SIGKILL);
    for (const QString& p : pastasDePedido())
        if (!pastasAntes.contains(p)) QDir(u"/tmp/"_s + p).removeRecursively();
}

TEST_F(RuntimeTurnoSshSemModos, AHostThatWillNotSetTheModeFailsTheTurnBeforeTheClientStarts) {
    instalar(u"codex"_s, "touch \"$REG/rodou\"\n");
    const apoio::Coleta c = rodar(u"codex"_s, opcoes());
    ASSERT_EQ(c.tipos(), QStringList{u"error"_s});
    EXPECT_EQ(erroDe(c),
              u"Não consegui executar o cliente no servidor.: A proteção de arquivos está incompleta.");
    EXPECT_FALSE(QFile::exists(registro(u"rodou"_s)));
    EXPECT_EQ(pastasDePedido(), pastasAntes);
}

TEST_F(RuntimeTurnoSshArquivosLentos, ATerminalThatReconnectsDuringTheTurnIsNoLongerTrusted) {
    instalar(u"codex"_s, "touch \"$REG/rodou\"\n");
    // While the turn waits for the file session, the terminal connects again: a new client.
    const std::shared_ptr<ClienteSsh> antes = terminal->clienteSsh();
    QTimer religar;
    religar.setSingleShot(true);
    bool religou = false;
    QObject::connect(&religar, &QTimer::timeout, [&] {
        auto conectar = [](std::shared_ptr<Terminal> t, Servidor s, bool* feito) -> QCoro::Task<> {
            try {
                co_await t->conectar(s);
            } catch (...) {
            }
            *feito = true;
        };
        assincrono::soltar(
            conectar(terminal, Servidor{u"127.0.0.1"_s, sshd.usuario(), sshd.porta(), sshd.chaveAutorizada()},
                     &religou),
            u"[teste] "_s);
    });
    religar.start(300);
    const apoio::Coleta c = rodar(u"codex"_s, opcoes());
    ASSERT_EQ(c.tipos(), QStringList{u"error"_s});
    EXPECT_EQ(erroDe(c),
              u"Não consegui executar o cliente no servidor.: A proteção de arquivos está incompleta.");
    EXPECT_FALSE(QFile::exists(registro(u"rodou"_s)));
    ASSERT_TRUE(apoio::girarAte([&] { return religou; }, 30'000));
    EXPECT_NE(terminal->clienteSsh(), antes);
    for (const QString& p : pastasDePedido())
        if (!pastasAntes.contains(p)) QDir(u"/tmp/"_s + p).removeRecursively();
}

TEST_F(RuntimeTurnoSshArquivosMuitoLentos, AFileChannelThatAnswersPastItsLimitFailsTheTurnAndIsClosed) {
    instalar(u"codex"_s, "touch \"$REG/rodou\"\n");
    RuntimeOficialTransport::limitesDoTurnoRemoto().canalMs = kLimiteDoCanalMs;
    QElapsedTimer relogio;
    relogio.start();
    const apoio::Coleta c = rodar(u"codex"_s, opcoes());
    EXPECT_GE(relogio.elapsed(), kLimiteDoCanalMs - 500);
    EXPECT_FALSE(sshd.processos("sleep").isEmpty()) << "the turn waited for the late channel";
    ASSERT_EQ(c.tipos(), QStringList{u"error"_s});
    EXPECT_EQ(erroDe(c), u"Não consegui executar o cliente no servidor.: O canal de arquivos do servidor não "
                         u"respondeu a tempo.");
    EXPECT_FALSE(QFile::exists(registro(u"rodou"_s)));
    EXPECT_EQ(pastasDePedido(), pastasAntes) << "nothing is written before the channel answers";
    // Once the late channel answered (its start delay over), it is closed: the host's file
    // server it started ends (left open, it would run as long as the connection).
    ASSERT_TRUE(apoio::girarAte([&] { return sshd.processos("sleep").isEmpty(); }, 10'000));
    apoio::girarAte([] { return false; }, 1'500);
    EXPECT_TRUE(sshd.processos("sftp-server").isEmpty());
}
