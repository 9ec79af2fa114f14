/*
 * Exercises MotorLocal by having it launch, watch and stop a test engine as a real child process.
 * The fixture puts that engine, a model file and a work folder in one temporary directory; a test
 * writes the engine's script first, then builds a MotorLocal and waits for its coroutines to
 * finish. What happened is read back from three places: the object's state, the arguments and
 * environment the engine recorded, and the pid, identity and log files in the work folder. Those
 * files outlive a single MotorLocal, so a second object on the same folder sees what the first one
 * left. Port search and health query are replaceable members, which lets tests force a taken port
 * or failed answers. Parsing, thread count and environment filtering are checked through direct
 * calls, with no process.
 */
#include "ia_local/motor_local.h"

#include "apoio/tarefa.h"
#include "core/nucleo/processo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A file that cannot be opened reads as empty, so a missing file and an empty one look the same
// here; a missing motor.pid turns into 0 after toLongLong().
QByteArray ler(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A pid counts as alive as long as the start time of its process can be read.
bool vivo(qint64 pid) {
    return nucleo::inicioDoProcesso(pid).has_value();
}

// A folder holding the stand-in engine under the name "llama-server", its script and a model
// file, and the engine's work folder beside them.
class MotorLocalComSubstituto : public ::testing::Test {
protected:
    void SetUp() override {
        // The path is a link to the test engine, so the program found there carries the name
        // llama-server. A failed ASSERT in SetUp keeps the test body from running.
        ASSERT_TRUE(QFile::link(QStringLiteral(LUMORA_MOTOR_FALSO), executavel()));
        QFile modelo(caminhoDoModelo());
        ASSERT_TRUE(modelo.open(QIODevice::WriteOnly));
        modelo.write("GGUF");
    }
    QString executavel() const { return _pasta.filePath(u"llama-server"_s); }
    QString trabalho() const { return _pasta.filePath(u"ia_local"_s); }
    QString caminhoDoModelo() const { return _pasta.filePath(u"Modelo-Q4_K_M.gguf"_s); }
    QString registro() const { return _pasta.filePath(u"registro.txt"_s); }
    // Replaces the whole script, and puts the registro= line first each time so the engine knows
    // where to record its arguments and environment. Call it before ligar(). A failed ASSERT here
    // only leaves this helper, not the calling test.
    void roteiro(const QByteArray& texto) {
        QFile f(_pasta.filePath(u"roteiro.txt"_s));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("registro=" + registro().toUtf8() + "\n" + texto);
    }
    // Each call gives a new object on the same work folder, so two engines made in one test share
    // the log and the pid files. The short polling interval lets a start notice readiness quickly,
    // and the grace limits how long a stop can hold up a test.
    std::unique_ptr<MotorLocal> motor() {
        auto m = std::make_unique<MotorLocal>(executavel(), trabalho());
        m->intervaloDaSondagem = 20ms;
        m->gracaAoParar = 2s;
        return m;
    }
    // Without an argument, threads stays unset, which is different from a number: the --threads
    // option is expected only when a value was given.
    PedidoPtr pedido(std::optional<int> threads = std::nullopt) {
        auto p = std::make_shared<PedidoDoMotor>();
        p->caminhoDoModelo = caminhoDoModelo();
        p->apelido = u"modelo-q4_k_m"_s;
        p->camadasNaGpu = 28;
        p->contexto = 4096;
        p->threads = threads;
        return p;
    }
    // The start's failure text, or "" when it started.
    QString ligar(MotorLocal& m, PedidoPtr p) {
        try {
            // aguardar() blocks until the coroutine ends and lets its exception through, so a
            // failed start arrives here as the text meant for the person.
            apoio::aguardar(m.ligar(std::move(p)));
            return {};
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
    }
    // The other paths of the fixture are built from this directory. QTemporaryDir deletes it with
    // its contents when the fixture is destroyed, so each test starts with no pid files and no
    // log.
    QTemporaryDir _pasta;
};

} // namespace

TEST_F(MotorLocalComSubstituto, LigaComOsArgumentosOAmbienteEAChave) {
    // One name in upper case and one in lower case, both with the engine's prefix: neither may
    // reach the child, whatever its case. They have to be set before the start, because a child
    // receives its environment when it is launched.
    qputenv("LLAMA_ARG_HOST", "0.0.0.0");
    qputenv("llama_cache", "/tmp/x");
    roteiro("atraso_ms=300\nsaida=srv  log_server_r: ready\n");
    auto m = motor();
    QList<EstadoDoMotor> estados;
    QObject::connect(m.get(), &MotorLocal::mudou, [&] {
        // Repeated signals for the same state are folded into one entry, so the list holds
        // transitions only. The expected list begins with desligado because mudou is also emitted
        // before the state leaves it.
        if (estados.isEmpty() || estados.last() != m->estado()) estados << m->estado();
    });
    // With no engine running the address carries port 0 instead of being empty; it goes back to
    // this value after desligar().
    EXPECT_EQ(m->baseUrl(), u"http://127.0.0.1:0/v1"_s);
    ASSERT_EQ(ligar(*m, pedido(3)), u""_s);
    qunsetenv("LLAMA_ARG_HOST");
    qunsetenv("llama_cache");
    EXPECT_EQ(m->estado(), EstadoDoMotor::ligado);
    EXPECT_EQ(estados, (QList<EstadoDoMotor>{EstadoDoMotor::desligado, EstadoDoMotor::ligando,
                                             EstadoDoMotor::ligado}));
    ASSERT_TRUE(m->porta());
    const int porta = *m->porta();
    EXPECT_EQ(m->baseUrl(), u"http://127.0.0.1:%1/v1"_s.arg(porta));

    const QStringList linhas = QString::fromUtf8(ler(registro())).split(u'\n', Qt::SkipEmptyParts);
    // The record has one argument per line, then the --env-- mark, then one variable per line.
    // indexOf gives -1 without the mark and 0 without arguments, so the check for more than 0
    // rules out both.
    const qsizetype env = linhas.indexOf(u"--env--"_s);
    ASSERT_GT(env, 0);
    EXPECT_EQ(linhas.mid(0, env),
              (QStringList{u"--model"_s, caminhoDoModelo(), u"--alias"_s, u"modelo-q4_k_m"_s, u"--host"_s,
                           u"127.0.0.1"_s, u"--port"_s, QString::number(porta), u"--ctx-size"_s, u"4096"_s,
                           u"--n-gpu-layers"_s, u"28"_s, u"--parallel"_s, u"1"_s, u"--jinja"_s,
                           u"--no-webui"_s, u"--threads"_s, u"3"_s}));
    // The comparison is made in upper case so that llama_cache would be caught too. Exactly one
    // variable with the prefix may remain: the key that MotorLocal sets itself.
    QStringList llama;
    for (const QString& l : linhas.mid(env + 1))
        if (l.toUpper().startsWith(u"LLAMA_"_s)) llama << l;
    ASSERT_EQ(llama.size(), 1) << llama.join(u' ').toStdString();
    EXPECT_TRUE(QRegularExpression(u"^LLAMA_API_KEY=[0-9a-f]{16}$"_s).match(llama[0]).hasMatch()) << llama[0];
    // "LLAMA_API_KEY=" has 14 characters, so mid(14) leaves just the key, which must be the one
    // the object uses for its own requests.
    EXPECT_EQ(llama[0].mid(14), m->chave());

    // The files of a running engine, and its log with the header and the output.
    const qint64 pid = ler(trabalho() + u"/motor.pid"_s).toLongLong();
    EXPECT_EQ(pid, m->pidDoProcesso());
    const QJsonObject id = QJsonDocument::fromJson(ler(trabalho() + u"/motor.identidade.json"_s)).object();
    // JSON numbers are read as double, which represents a pid exactly, so converting back to
    // qint64 loses nothing.
    EXPECT_EQ(qint64(id.value(u"pid"_s).toDouble()), pid);
    EXPECT_TRUE(id.value(u"inicio"_s).toString().startsWith(u"linux:"_s));
    // The engine's output comes through the event loop and may arrive after the start has
    // finished, so the test waits for the line, up to 10 s, before reading the log file.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m->ultimasLinhasDoLog().contains(u"srv  log_server_r: ready"_s); }, 10'000));
    const QString log = QString::fromUtf8(ler(trabalho() + u"/motor.log"_s));
    EXPECT_TRUE(log.startsWith(u"\n=== "_s));
    EXPECT_TRUE(log.contains(u" llama-server --model "_s + caminhoDoModelo() + u" --alias modelo-q4_k_m"_s));

    apoio::aguardar(m->desligar());
    EXPECT_EQ(m->estado(), EstadoDoMotor::desligado);
    EXPECT_EQ(m->baseUrl(), u"http://127.0.0.1:0/v1"_s);
    EXPECT_EQ(m->chave(), u""_s);
    // A requested stop forgets the request, the key and the port. A failed start, by contrast,
    // keeps the request.
    EXPECT_FALSE(m->pedido());
    EXPECT_FALSE(QFile::exists(trabalho() + u"/motor.pid"_s));
    EXPECT_FALSE(QFile::exists(trabalho() + u"/motor.identidade.json"_s));
    EXPECT_FALSE(vivo(pid));
}

TEST_F(MotorLocalComSubstituto, PortaPreferidaOcupadaLevaAOutra) {
    roteiro("");
    QTcpServer ocupante;
    // Whether this listen worked does not change what is expected; the result is only printed if
    // the start fails.
    const bool ocupei = ocupante.listen(QHostAddress::LocalHost, MotorLocal::kPortaPreferida);
    // Taken by this test or by someone else: either way the engine must get another.
    auto m = motor();
    ASSERT_EQ(ligar(*m, pedido()), u""_s) << ocupei;
    ASSERT_TRUE(m->porta());
    EXPECT_NE(*m->porta(), MotorLocal::kPortaPreferida);
    EXPECT_GT(*m->porta(), 0);
    apoio::aguardar(m->desligar());
}

TEST_F(MotorLocalComSubstituto, PortaTomadaAntesDoMotorGanhaOutraUmaVez) {
    roteiro("");
    QTcpServer ocupante;
    ASSERT_TRUE(ocupante.listen(QHostAddress::LocalHost, 0));
    const int tomada = ocupante.serverPort();
    auto m = motor();
    int procuras = 0;
    QList<bool> comPreferida;
    // The first search returns a port that is already being listened on, so the engine cannot bind
    // it; later searches use the real function. Traced: call 1 gets true and gives the taken port,
    // the engine exits, call 2 gets false and gives a free one, hence two searches and the list
    // {true, false}.
    m->acharPortaLivre = [&](bool preferida) -> std::optional<int> {
        ++procuras;
        comPreferida << preferida;
        return procuras == 1 ? tomada : MotorLocal::acharPortaLivreDeVerdade(preferida);
    };
    ASSERT_EQ(ligar(*m, pedido()), u""_s);
    EXPECT_EQ(procuras, 2);
    EXPECT_EQ(comPreferida, (QList<bool>{true, false}))
        << "the second try does not reach again for the port others reach for";
    EXPECT_NE(m->porta(), tomada);
    apoio::aguardar(m->desligar());

    // Only once: a second taken port is the exit it is.
    m->acharPortaLivre = [&](bool) -> std::optional<int> { return tomada; };
    EXPECT_EQ(ligar(*m, pedido()), u"O motor parou (código 1). Veja o registro do motor."_s);
    m->acharPortaLivre = [](bool) { return std::optional<int>(); };
    EXPECT_EQ(ligar(*m, pedido()), u"Não achei uma porta livre neste computador."_s);
}

TEST_F(MotorLocalComSubstituto, RegistroGrandeRecomecaESuspensoNaoGuarda) {
    QDir().mkpath(trabalho());
    {
        QFile velho(trabalho() + u"/motor.log"_s);
        ASSERT_TRUE(velho.open(QIODevice::WriteOnly));
        // One byte more than 4 MiB (4 × 1'048'576 = 4'194'304). The size check after the start,
        // below 4096 bytes, shows that the old content was dropped and not appended to.
        velho.write(QByteArray(4'194'305, 'v'));
    }
    // The "KV self size" line is not a buffer line: if it were counted along with the CUDA0 one,
    // the total would be 512 MiB and not the 256 MiB expected below.
    roteiro("saida=KV self size = 256.00 MiB\nsaida=CUDA0 KV buffer size = 256.00 MiB\n"
            "saida=eval time = 10 ms / 10 runs ( 1 ms per token, 12.50 tokens per second)\n");
    auto m = motor();
    m->suspenderRegistroAteReiniciar();
    ASSERT_EQ(ligar(*m, pedido()), u""_s);
    EXPECT_LT(QFileInfo(trabalho() + u"/motor.log"_s).size(), 4096);
    // A start clears the suspension: the lines are kept.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m->tokensPorSegundo() == 12.5; }, 10'000));
    EXPECT_TRUE(m->ultimasLinhasDoLog().contains(u"CUDA0 KV buffer size = 256.00 MiB"_s));
    EXPECT_EQ(m->memoriaGpuAlocada(), 256 * 1'048'576LL);
    // Zero and empty are different answers: with a buffer line read, RAM is a known 0, while after
    // the stop the GPU figure has no value.
    EXPECT_EQ(m->memoriaRamAlocada(), 0);
    // Suspended: the lines reach neither the log nor the recent lines; speed is still read.
    apoio::aguardar(m->desligar());
    EXPECT_FALSE(m->memoriaGpuAlocada());
    roteiro(
        "tardia=segunda linha\ntardia=eval time = 1 ms / 1 runs ( 1 ms per token, 7.00 tokens per second)\n");
    auto n = motor();
    ASSERT_EQ(ligar(*n, pedido()), u""_s);
    // This has to come after ligar(), because a start lifts the suspension.
    n->suspenderRegistroAteReiniciar();
    // The second healthy answer makes the stand-in print its late lines.
    EXPECT_EQ(apoio::aguardar(MotorLocal::consultarSaudeDeVerdade(
                  u"http://127.0.0.1:%1/health"_s.arg(*n->porta()), n->chave())),
              200);
    // The speed line is printed after "segunda linha", so waiting for 7.0 makes the absence checks
    // below meaningful: the earlier line has already come through and was left out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return n->tokensPorSegundo() == 7.0; }, 10'000));
    EXPECT_FALSE(n->ultimasLinhasDoLog().contains(u"segunda linha"_s));
    EXPECT_FALSE(QString::fromUtf8(ler(trabalho() + u"/motor.log"_s)).contains(u"segunda linha"_s));
    apoio::aguardar(n->desligar());
}

TEST(MotorLocal, PrefereAPorta39281QuandoLivre) {
    QTcpServer sonda;
    if (!sonda.listen(QHostAddress::LocalHost, MotorLocal::kPortaPreferida))
        GTEST_SKIP() << "39281 is taken on this machine";
    // The probe must let go of the port before the search runs, or it would itself be the reason
    // the port is taken.
    sonda.close();
    EXPECT_EQ(MotorLocal::acharPortaLivreDeVerdade(), MotorLocal::kPortaPreferida);
}

TEST_F(MotorLocalComSubstituto, SaidaDuranteOCarregamentoExplicadaNaHora) {
    // The first two cases both exit with 1 and are told apart by what the engine printed; the
    // upper-case OUT OF MEMORY shows that the wording is matched regardless of case there. The
    // third prints nothing recognised, so its exit code 7 goes into the general message.
    const struct {
        QByteArray roteiro;
        QString texto;
    } casos[] = {
        {"linha=llama_model_load: error loading model: tensor 'x' has wrong shape\n"
         "linha=main: exiting due to model loading error: failed to load model\nsair=1\n",
         u"O motor não conseguiu abrir este modelo (arquivo incompatível ou corrompido)."_s},
        {"linha=ggml_backend_cuda_buffer_type_alloc_buffer: cudaMalloc failed: OUT OF MEMORY\nsair=1\n",
         u"Faltou memória para este modelo. Escolha um menor ou diminua o contexto."_s},
        {"linha=something else went wrong\nsair=7\n",
         u"O motor parou (código 7). Veja o registro do motor."_s},
    };
    for (const auto& c : casos) {
        roteiro(c.roteiro);
        auto m = motor();
        // The limit stays the product's 240 s: an exit noticed only at the limit would not
        // end within the test's wait.
        EXPECT_EQ(ligar(*m, pedido()), c.texto);
        EXPECT_EQ(m->estado(), EstadoDoMotor::erro);
        EXPECT_EQ(m->erro(), c.texto);
        // The request survives a failure, so the object can still say which model it was trying to
        // run, while the pid file is gone because no process is left to track.
        EXPECT_TRUE(m->pedido());
        EXPECT_FALSE(QFile::exists(trabalho() + u"/motor.pid"_s));
        EXPECT_TRUE(QString::fromUtf8(ler(trabalho() + u"/motor.log"_s)).contains(u"=== saiu com "_s));
    }
}

TEST_F(MotorLocalComSubstituto, SemExecutavelOuSemModelo) {
    const auto semMotor = [](const QString& caminho) -> QString {
        return u"O motor indicado para a IA local não existe: "_s + caminho +
               u". Confira a variável LUMORA_LLAMA_SERVER, ou apague-a para o Lumora procurar o llama-server "
               u"sozinho."_s;
    };
    roteiro("");
    MotorLocal forcado(_pasta.filePath(u"nao-existe"_s), trabalho());
    EXPECT_EQ(ligar(forcado, pedido()), semMotor(_pasta.filePath(u"nao-existe"_s)));
    EXPECT_EQ(forcado.erro(), semMotor(_pasta.filePath(u"nao-existe"_s)));

    // The variable names a missing file: no other engine is tried, even the one that exists.
    qputenv("LUMORA_LLAMA_SERVER", QFile::encodeName(_pasta.filePath(u"sumiu/llama-server"_s)));
    MotorLocal pelaVariavel(std::nullopt, trabalho());
    EXPECT_EQ(pelaVariavel.localizarExecutavel(false), std::nullopt);
    EXPECT_EQ(ligar(pelaVariavel, pedido()), semMotor(_pasta.filePath(u"sumiu/llama-server"_s)));
    // The same object now finds the engine: the variable is read again at each lookup and not
    // remembered from construction.
    qputenv("LUMORA_LLAMA_SERVER", QFile::encodeName(executavel()));
    EXPECT_EQ(pelaVariavel.localizarExecutavel(false), executavel());
    qunsetenv("LUMORA_LLAMA_SERVER");

    auto m = motor();
    // The request is copied so that its model path can be changed without touching the shared one.
    // The engine itself exists here, so the error can only be about the model.
    auto p = std::make_shared<PedidoDoMotor>(*pedido());
    p->caminhoDoModelo = _pasta.filePath(u"sumiu.gguf"_s);
    EXPECT_EQ(ligar(*m, p), u"O arquivo do modelo não foi encontrado."_s);
    EXPECT_EQ(m->estado(), EstadoDoMotor::erro);
}

TEST_F(MotorLocalComSubstituto, SaudeResisteACincoFalhasEDesisteNaSexta) {
    roteiro("");
    // With 5 failures, calls 1 to 5 get no answer and call 6 gets 200, so the engine stays on
    // through call 9. With 6, the sixth failure in a row ends it.
    for (const int falhas : {5, 6}) {
        auto m = motor();
        m->intervaloDeSaude = 10ms;
        ASSERT_EQ(ligar(*m, pedido()), u""_s);
        const qint64 pid = m->pidDoProcesso();
        int chamadas = 0;
        // Replaced only after the start, which needs real answers to know that the engine is
        // ready. From here on the count covers just the periodic checks.
        m->consultarSaude = [&](QString, QString) -> QCoro::Task<std::optional<int>> {
            ++chamadas;
            co_return chamadas <= falhas ? std::nullopt : std::optional<int>(200);
        };
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return chamadas >= 9 || m->estado() != EstadoDoMotor::ligado; }, 20'000));
        if (falhas == 5) {
            EXPECT_EQ(m->estado(), EstadoDoMotor::ligado);
            EXPECT_TRUE(vivo(pid));
            apoio::aguardar(m->desligar());
            continue;
        }
        EXPECT_EQ(m->estado(), EstadoDoMotor::erro);
        EXPECT_EQ(m->erro(), u"O motor da IA local parou de responder."_s);
        // Exactly six shows that the checks stop with the failure; a seventh would mean the loop
        // went on after giving up.
        EXPECT_EQ(chamadas, 6);
        EXPECT_FALSE(m->porta());
        // The error state is visible before the process has been stopped and its files removed, so
        // both are waited for instead of checked at once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !vivo(pid); }, 10'000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(trabalho() + u"/motor.pid"_s); }, 10'000));
        EXPECT_FALSE(QFile::exists(trabalho() + u"/motor.identidade.json"_s));
        EXPECT_TRUE(QString::fromUtf8(ler(trabalho() + u"/motor.log"_s))
                        .contains(u"=== parou de responder ao /health"_s));
    }
}

TEST_F(MotorLocalComSubstituto, SaudeRecusaOutraChave) {
    roteiro("");
    auto m = motor();
    ASSERT_EQ(ligar(*m, pedido()), u""_s);
    const QString url = u"http://127.0.0.1:%1/health"_s.arg(*m->porta());
    EXPECT_EQ(apoio::aguardar(MotorLocal::consultarSaudeDeVerdade(url, m->chave())), 200);
    // A wrong key still gets an HTTP status, so 401 means that something answers but refuses. Once
    // the engine is stopped there is no status at all, and the result is empty.
    EXPECT_EQ(apoio::aguardar(MotorLocal::consultarSaudeDeVerdade(url, u"0000000000000000"_s)), 401);
    apoio::aguardar(m->desligar());
    EXPECT_EQ(apoio::aguardar(MotorLocal::consultarSaudeDeVerdade(url, m->chave())), std::nullopt);
}

TEST_F(MotorLocalComSubstituto, UmSegundoLigarVenceOPrimeiro) {
    roteiro("atraso_ms=800\n");
    auto m = motor();
    const PedidoPtr primeiro = pedido(), segundo = pedido(2);
    std::optional<QString> erroDoPrimeiro;
    auto t1 = [&]() -> QCoro::Task<> {
        try {
            co_await m->ligar(primeiro);
            erroDoPrimeiro = u""_s;
        } catch (const std::exception& e) {
            erroDoPrimeiro = QString::fromUtf8(e.what());
        }
    }();
    // The script's 800 ms delay keeps the first start in its loading phase; waiting for a pid
    // makes sure that its process exists before the second request comes in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m->pidDoProcesso() > 0; }, 10'000));
    const qint64 pidDoPrimeiro = m->pidDoProcesso();
    ASSERT_EQ(ligar(*m, segundo), u""_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return erroDoPrimeiro.has_value(); }, 10'000));
    // The first caller is not given an error for being replaced: its wait simply ends, and the
    // engine now running is that of the second request.
    EXPECT_EQ(*erroDoPrimeiro, u""_s);
    EXPECT_EQ(m->estado(), EstadoDoMotor::ligado);
    // PedidoPtr is compared by pointer, so this asks for the very same request object and not just
    // one with equal fields.
    EXPECT_EQ(m->pedido(), segundo);
    EXPECT_FALSE(vivo(pidDoPrimeiro));
    apoio::aguardar(m->desligar());
}

TEST_F(MotorLocalComSubstituto, OrfaoSoMorreComAMesmaIdentidade) {
    roteiro("");
    // Launches the engine without MotorLocal, as a process that m did not start and can know only
    // through the files on disk.
    const auto iniciar = [&] {
        nucleo::Pedido p;
        p.programa = executavel();
        p.pasta = _pasta.path();
        p.argumentos = {u"--port"_s, u"0"_s};
        auto proc = std::make_unique<nucleo::Processo>(std::move(p));
        EXPECT_TRUE(apoio::aguardar(proc->iniciar()));
        return proc;
    };
    // Builds the files a crashed run would leave. Without a pid, motor.pid is removed and not
    // written, which leaves the JSON as the only source.
    const auto gravar = [&](std::optional<qint64> pid, const QJsonObject& id) {
        QDir().mkpath(trabalho());
        QFile::remove(trabalho() + u"/motor.pid"_s);
        if (pid) {
            QFile f(trabalho() + u"/motor.pid"_s);
            f.open(QIODevice::WriteOnly);
            f.write(QByteArray::number(*pid) + "\n");
        }
        QFile j(trabalho() + u"/motor.identidade.json"_s);
        j.open(QIODevice::WriteOnly | QIODevice::Truncate);
        j.write(QJsonDocument(id).toJson());
    };
    const auto semArquivos = [&] {
        return !QFile::exists(trabalho() + u"/motor.pid"_s) &&
               !QFile::exists(trabalho() + u"/motor.identidade.json"_s);
    };
    auto m = motor();

    auto outro = iniciar();
    // The identity is the platform name followed by the process start time, in the form "linux:Mon
    // Jan 1 00:00:00 2001". A pid can be reused by another process, but the start time then
    // differs.
    const std::optional<QString> identidade = apoio::aguardar(identidadeDoMotor(outro->pid()));
    ASSERT_TRUE(identidade);
    EXPECT_TRUE(QRegularExpression(uR"(^linux:\w{3} \w{3} \d+ \d\d:\d\d:\d\d \d{4}$)"_s)
                    .match(*identidade)
                    .hasMatch())
        << *identidade;
    // Another start time: a reused pid, left alone.
    gravar(outro->pid(),
           {{u"pid"_s, double(outro->pid())}, {u"inicio"_s, u"linux:Mon Jan 1 00:00:00 2001"_s}});
    apoio::aguardar(m->matarOrfao());
    // The files are removed even when the process is spared, so a stale record is not looked at
    // again on the next run.
    EXPECT_TRUE(semArquivos());
    EXPECT_TRUE(outro->rodando());
    // The identity names another pid than motor.pid: no saved identity.
    gravar(outro->pid(), {{u"pid"_s, double(outro->pid() + 1)}, {u"inicio"_s, *identidade}});
    apoio::aguardar(m->matarOrfao());
    EXPECT_TRUE(outro->rodando());
    // This application's own pid is never killed, whatever the files say.
    gravar(m->meuPid(), {{u"pid"_s, double(m->meuPid())}, {u"inicio"_s, *identidade}});
    apoio::aguardar(m->matarOrfao());
    EXPECT_TRUE(semArquivos());
    // The same identity: killed, also when only the JSON names the pid.
    gravar(std::nullopt, {{u"pid"_s, double(outro->pid())}, {u"inicio"_s, *identidade}});
    apoio::aguardar(m->matarOrfao());
    EXPECT_TRUE(semArquivos());
    EXPECT_TRUE(apoio::aguardar(outro->esperarFim(10'000)));
    // CrashExit is how QProcess reports an end by signal, so the process was killed and did not
    // just finish by itself.
    EXPECT_EQ(outro->qprocess().exitStatus(), QProcess::CrashExit);

    // A process that is not an inference server has no identity.
    nucleo::Pedido sono;
    sono.programa = u"sleep"_s;
    sono.argumentos = {u"30"_s};
    nucleo::Processo dorminhoco(std::move(sono));
    ASSERT_TRUE(apoio::aguardar(dorminhoco.iniciar()));
    // A sleep process has a readable start time too; what denies it an identity is that its
    // command is not the engine's. Pid 0 gives none either.
    EXPECT_EQ(apoio::aguardar(identidadeDoMotor(dorminhoco.pid())), std::nullopt);
    EXPECT_EQ(apoio::aguardar(identidadeDoMotor(0)), std::nullopt);
    apoio::aguardar(dorminhoco.parar());

    // A motor.pid that is a folder cannot be read: the only failure of the kill.
    QDir().mkpath(trabalho() + u"/motor.pid"_s);
    EXPECT_THROW(apoio::aguardar(m->matarOrfao()), std::exception);
}

TEST(MotorLocal, LinhasDeBufferEDeVelocidade) {
    // Sizes are MiB turned into whole bytes, with the fraction dropped: 10.50 × 1'048'576 =
    // 11'010'048, and 0.58 × 1'048'576 = 608'174.08 gives 608'174. The key joins device and kind
    // of buffer. CUDA0_Host counts as RAM despite its prefix, CPU_Mapped is not counted, and a
    // malformed number such as 1.2.3 gives no result.
    const struct {
        const char16_t* linha;
        std::optional<qint64> bytes;
        const char16_t* chave;
        bool gpu;
    } buffers[] = {
        {u"llama_kv_cache: Metal KV buffer size = 512.00 MiB", 536'870'912, u"Metal/KV", true},
        {u"sched_reserve: CUDA0_Host compute buffer size =    10.50 MiB", 11'010'048, u"CUDA0_Host/compute",
         false},
        {u"load_tensors: CUDA1 model buffer size = 1.00 MiB", 1'048'576, u"CUDA1/model", true},
        {u"load_tensors: CPU_Mapped model buffer size = 4096.00 MiB", std::nullopt, u"", false},
        {u"load_tensors: CPU output buffer size = 0.58 MiB", 608'174, u"CPU/output", false},
        {u"Vulkan0 KV buffer size = 1.2.3 MiB", std::nullopt, u"", false},
        {u"metal KV buffer size = 1 MiB", std::nullopt, u"", false},
    };
    for (const auto& b : buffers) {
        const auto r = MotorLocal::bufferDaLinha(QString::fromUtf16(b.linha));
        ASSERT_EQ(r.has_value(), b.bytes.has_value()) << QString::fromUtf16(b.linha);
        // The rows expected to be rejected end here, since there is no result to read.
        if (!r) continue;
        EXPECT_EQ(r->bytes, *b.bytes);
        EXPECT_EQ(r->chave, QString::fromUtf16(b.chave));
        EXPECT_EQ(r->gpu, b.gpu);
    }
    // The line holds several numbers; the one wanted is 42.50 tokens per second, not the 23.53 ms
    // per token before it. The prompt's own line has the same shape and must not be taken for
    // generation speed.
    EXPECT_EQ(
        MotorLocal::velocidadeDaLinha(
            u"       eval time =  1000.00 ms /   42 runs   ( 23.53 ms per token,    42.50 tokens per second)"_s),
        42.5);
    EXPECT_EQ(
        MotorLocal::velocidadeDaLinha(
            u"prompt eval time = 100.00 ms / 10 tokens ( 10.00 ms per token, 100.00 tokens per second)"_s),
        std::nullopt);
    EXPECT_EQ(MotorLocal::velocidadeDaLinha(u"eval time = nothing"_s), std::nullopt);
    EXPECT_EQ(MotorLocal::velocidadeDaLinha(u"eval time 1.2.3 tokens per second"_s), std::nullopt);
}

TEST(MotorLocal, ThreadsPelosNucleosFisicos) {
    // Pairs of physical cores and threads. The result stays between 1 and 8: an unknown count of 0
    // still gives 1, 4 cores give 3 so that one is left free, and 12 and 64 both give 8.
    const std::pair<int, int> casos[] = {{0, 1}, {1, 1}, {2, 1}, {3, 2},  {4, 3},
                                         {5, 4}, {6, 4}, {8, 6}, {12, 8}, {64, 8}};
    for (const auto& [n, t] : casos)
        EXPECT_EQ(threadsDoMotor(n), t) << n;
}

TEST(MotorLocal, AmbienteSemVariaveisDoMotor) {
    // The first map is the inherited environment and the second holds the additions. The prefix is
    // dropped from the inherited one in any case, and SECRET_TOKEN goes too, while the added
    // LLAMA_API_KEY passes although it has the same prefix.
    const auto env = MotorLocal::ambienteDoServidor({{u"PATH"_s, u"/bin"_s},
                                                     {u"LLAMA_ARG_MODEL"_s, u"/x"_s},
                                                     {u"Llama_Cache"_s, u"/y"_s},
                                                     {u"SECRET_TOKEN"_s, u"s"_s}},
                                                    {{u"LLAMA_API_KEY"_s, u"0123456789abcdef"_s}});
    EXPECT_EQ(env.value(u"PATH"_s), u"/bin"_s);
    EXPECT_FALSE(env.contains(u"LLAMA_ARG_MODEL"_s));
    EXPECT_FALSE(env.contains(u"Llama_Cache"_s));
    EXPECT_FALSE(env.contains(u"SECRET_TOKEN"_s));
    EXPECT_EQ(env.value(u"LLAMA_API_KEY"_s), u"0123456789abcdef"_s);
    PedidoDoMotor p;
    p.caminhoDoModelo = u"/m.gguf"_s;
    p.apelido = u"m"_s;
    p.embeddings = true;
    // Six options with a value take 12 entries, --parallel 1 makes 14, and --jinja and --no-webui
    // make 16. What follows is only --embedding, so an unset thread count adds no option.
    EXPECT_EQ(MotorLocal::argumentosDoServidor(p, 5).mid(16), QStringList{u"--embedding"_s});
}

TEST_F(MotorLocalComSubstituto, OrfaoDeUmProgramaQueEmbrulhaOMotor) {
    roteiro("");
    // A wrapper the person named in place of the engine: it runs the engine as its child.
    const QString embrulho = _pasta.filePath(u"inicia-motor"_s);
    {
        QFile f(embrulho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script starts the engine lying beside it and passes the arguments on unchanged. It
        // does not use exec, so the shell stays as the parent, and ending only the shell would
        // leave the engine running.
        f.write("#!/bin/sh\n\"$(dirname \"$0\")/llama-server\" \"$@\"\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    MotorLocal m(embrulho, trabalho());
    m.intervaloDaSondagem = 20ms;
    ASSERT_EQ(ligar(m, pedido()), u""_s);
    const qint64 pid = m.pidDoProcesso();
    const QJsonObject id = QJsonDocument::fromJson(ler(trabalho() + u"/motor.identidade.json"_s)).object();
    // The file keeps the name of the launched program, because a wrapper would not be recognised
    // by the name llama-server.
    EXPECT_EQ(id.value(u"comando"_s).toString(), u"inicia-motor"_s);
    const QString url = u"http://127.0.0.1:%1/health"_s.arg(*m.porta());
    const QString chave = m.chave();

    // A file that names another command than the engine's is not believed.
    nucleo::Pedido sono;
    sono.programa = u"sleep"_s;
    sono.argumentos = {u"30"_s};
    nucleo::Processo dorminhoco(std::move(sono));
    ASSERT_TRUE(apoio::aguardar(dorminhoco.iniciar()));
    // Given the name sleep, the lookup accepts this process, so the pid and start time written
    // below are both true. The command name is then the one thing that can save it from being
    // killed.
    const auto idDoSono = apoio::aguardar(identidadeDoMotor(dorminhoco.pid(), u"sleep"_s));
    ASSERT_TRUE(idDoSono);
    // Kept because the next block overwrites the file; it is written back later to stand for what
    // a crash would have left.
    const QByteArray arquivoDoMotor = ler(trabalho() + u"/motor.identidade.json"_s);
    {
        QFile f(trabalho() + u"/motor.identidade.json"_s);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(QJsonDocument(QJsonObject{{u"pid"_s, double(dorminhoco.pid())},
                                          {u"inicio"_s, *idDoSono},
                                          {u"comando"_s, u"sleep"_s}})
                    .toJson());
    }
    // A second object on the same work folder plays the next run of the application: it did not
    // start the wrapper and knows it only from the files.
    MotorLocal outro(embrulho, trabalho());
    apoio::aguardar(outro.matarOrfao());
    EXPECT_TRUE(dorminhoco.rodando());
    apoio::aguardar(dorminhoco.parar());

    // After a crash the next run finds the wrapper by its own name and stops its whole tree.
    {
        QFile f(trabalho() + u"/motor.identidade.json"_s);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(arquivoDoMotor);
        QFile p(trabalho() + u"/motor.pid"_s);
        p.open(QIODevice::WriteOnly | QIODevice::Truncate);
        p.write(QByteArray::number(pid));
    }
    apoio::aguardar(outro.matarOrfao());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !vivo(pid); }, 10'000));
    // The engine under the wrapper went with it: nothing answers on its port any more.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !apoio::aguardar(MotorLocal::consultarSaudeDeVerdade(url, chave)).has_value(); },
        10'000));
    apoio::aguardar(m.desligar());
}

// Where the engine is looked for, in order: the path given at construction, then the variable
// (each the only source when set), the CUDA build, the shipped one, then PATH; and what the
// person is told when there is none.
TEST_F(MotorLocalComSubstituto, TheEngineIsLookedForInOrderThenOnPathAndTheMissingOneIsExplained) {
    roteiro("");
    const QString embutida = _pasta.filePath(u"embutida"_s);
    const QString noPath = _pasta.filePath(u"no-path"_s);
    const QString inutil = _pasta.filePath(u"inutil"_s);
    const QString vazia = _pasta.filePath(u"vazia"_s);
    for (const QString& p : {embutida, noPath, inutil, vazia})
        ASSERT_TRUE(QDir().mkpath(p));
    // A file of the name that cannot run does not stand in the way of one further on.
    QFile naoExecuta(inutil + u"/llama-server"_s);
    ASSERT_TRUE(naoExecuta.open(QIODevice::WriteOnly));
    naoExecuta.close();
    const QByteArray pathAntes = qgetenv("PATH");
    // PATH, the variable and the shipped folder are shared by the whole test process. Restoring
    // them in a destructor also covers the early return of a failed ASSERT, which would otherwise
    // leak them into later tests.
    struct Restaurar {
        QByteArray path;
        ~Restaurar() {
            qputenv("PATH", path);
            qunsetenv("LUMORA_LLAMA_SERVER");
            MotorLocal::definirPastaEmbutidaParaTeste(std::nullopt);
        }
    } restaurar{pathAntes};
    MotorLocal::definirPastaEmbutidaParaTeste(embutida);
    const auto por = [](const QString& pasta) -> QString { return pasta + u"/llama-server"_s; };
    // The old link is removed first, because QFile::link does not replace an existing file and a
    // link from the previous case would change the result of the next.
    const auto linkar = [&](const QString& pasta, bool sim) {
        QFile::remove(por(pasta));
        if (sim) ASSERT_TRUE(QFile::link(QStringLiteral(LUMORA_MOTOR_FALSO), por(pasta)));
    };
    // An empty variavel means that the variable is unset, and an empty achado that no engine is
    // found. In the fifth case the variable points into the folder vazia, which holds no engine,
    // so the result is empty although both other places have one.
    const struct {
        const char* caso;
        bool naEmbutida;
        bool noPath;
        std::optional<QString> variavel;
        std::optional<QString> forcado;
        std::optional<QString> achado;
    } casos[] = {
        {"nowhere", false, false, {}, {}, {}},
        {"only on PATH", false, true, {}, {}, por(noPath)},
        {"shipped before PATH", true, true, {}, {}, por(embutida)},
        {"the variable before both", true, true, executavel(), {}, executavel()},
        {"the variable names a missing file: nothing else", true, true, por(vazia), {}, {}},
        {"the given path before all", true, true, por(noPath), executavel(), executavel()},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        linkar(embutida, c.naEmbutida);
        linkar(noPath, c.noPath);
        // The real engine comes last, so the search has to get past a folder without the name and
        // one whose file of that name cannot be executed.
        qputenv("PATH", QFile::encodeName(vazia + u':' + inutil + u':' + noPath));
        if (c.variavel)
            qputenv("LUMORA_LLAMA_SERVER", QFile::encodeName(*c.variavel));
        else
            qunsetenv("LUMORA_LLAMA_SERVER");
        MotorLocal m(c.forcado, trabalho());
        m.intervaloDaSondagem = 20ms;
        m.gracaAoParar = 2s;
        EXPECT_EQ(m.localizarExecutavel(false), c.achado);
        // The engine takes its script from the folder it was found in. QFile::copy does not
        // overwrite, so when that folder is the fixture's own the copy does nothing and the script
        // stays as it is.
        if (c.achado) {
            // The engine found runs (its script is the folder's).
            QFile::copy(_pasta.filePath(u"roteiro.txt"_s), QFileInfo(*c.achado).path() + u"/roteiro.txt"_s);
            EXPECT_EQ(ligar(m, pedido()), u""_s);
            EXPECT_EQ(m.estado(), EstadoDoMotor::ligado);
            apoio::aguardar(m.desligar());
            continue;
        }
        const QString erro = ligar(m, pedido());
        EXPECT_EQ(m.erro(), erro);
        // With the variable set, the message must name the path it holds, as that is what the
        // person has to correct; otherwise it lists the places searched.
        if (c.variavel) {
            EXPECT_TRUE(erro.contains(*c.variavel)) << erro.toStdString();
            EXPECT_TRUE(erro.contains(u"LUMORA_LLAMA_SERVER"_s));
        } else {
            // What was looked for, where, and how to point Lumora at one.
            EXPECT_EQ(erro,
                      u"Não achei o motor da IA local (o llama-server do llama.cpp). Procurei em "_s +
                          embutida +
                          u" e nas pastas do PATH. Instale o llama.cpp, ou aponte o Lumora para o programa "
                          u"com a variável LUMORA_LLAMA_SERVER."_s);
        }
    }
}
