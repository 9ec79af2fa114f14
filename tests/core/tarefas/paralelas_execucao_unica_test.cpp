// Writing requests of the web panel run at most once: the sealed receipt under the Lumora
// home answers a repeated delivery, a receipt left "started" (a process killed half-way, a
// failed operation) blocks the request for good, another process holding the lock makes a
// delivery fail at once, and answers are bounded before they are sealed. The dispatcher's
// steps run in their order.

#include "core/tarefas/paralelas_execucao_unica.h"

#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "core/base/sinal_de_fim.h"
#include "core/permissoes/executor_channel.h"
#include "core/projetos/casa_lumora.h"
#include "core/tarefas/tarefas.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

// The key seals and opens the answers in these tests. Owner, device and pairing stay fixed, so two
// deliveries share a receipt when their request ids match.
const QString kChave = QString(40, u'k');
const QString kDono = u"dono-1"_s;
const QString kAparelho = u"aparelho-1"_s;
const QString kPareamento = u"pair-0123456789abcdef0123456789abcdef"_s;
// Set only in the environment of the second process. In an ordinary run it is empty, and the
// child's test skips itself.
constexpr char kVarDoFilho[] = "LUMORA_RECIBOS_DO_FILHO";

// Returns the refusal's code without its prefix, or an empty string when the step passes, so
// comparing with a code also fails if nothing was refused. Other exception types go through to the
// caller.
QString recusa(const std::function<void()>& passo) {
    try {
        passo();
    } catch (const json::ErroDeFormato& e) {
        return QString::fromUtf8(e.what()).remove(u"FormatException: "_s);
    }
    return {};
}

// Counts how often an operation's body really runs; asking for the operation counts nothing. The
// lambda keeps a pointer to this object, so the counter must outlive each operation it hands out.
struct Contador {
    int vezes = 0;
    ExecucaoUnicaParalela::Operacao operacao(Json resposta) {
        return [this, resposta]() -> QCoro::Task<Json> {
            ++vezes;
            co_return resposta;
        };
    }
};

// Delivers with the fixed identity, a check that passes and no validity given, and waits for the
// end. Callers vary just the digest, the request id and the operation.
Json executar(const ExecucaoUnicaParalela& u, ExecucaoUnicaParalela::Operacao op, const QString& digest,
              const QString& pedido = u"t1"_s) {
    return aguardar(u.executar(std::move(op), kAparelho, [] {}, kDono, digest, kPareamento, kChave, pedido));
}

// The digest is no part of the name: the same request with another payload meets the same file.
// The lock's name is this one with the five characters of ".json" replaced by ".lock".
QString arquivoDoRecibo(const QString& pasta, const QString& pedido) {
    return pasta + u'/' + paralelas_execucao_unica::chaveDoRecibo(kDono, kAparelho, kPareamento, pedido) +
           u".json"_s;
}

// A missing, unreadable or half-written file gives an empty object, so a test can poll for a
// receipt that another process is still writing.
Json lerRecibo(const QString& caminho) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) return Json::object();
    const std::optional<Json> lido = json::tentarLer(f.readAll());
    return lido && lido->is_object() ? *lido : Json::object();
}

} // namespace

TEST(ExecucaoUnicaParalela, RepeatReplaysTheSealedAnswer) {
    const ExecucaoUnicaParalela unica;
    EXPECT_EQ(unica.pasta(), CasaLumora::raiz() + u"/executor-receipts"_s);
    Contador c;
    const Json resposta = Json{{"ok", true}, {"output", "empurrado: segredo-do-repo"}};
    EXPECT_EQ(executar(unica, c.operacao(resposta), u"d1"_s), resposta);
    // This second operation would answer "ok": false. Getting the first answer back shows that it
    // came from the receipt, and the count stays at 1.
    EXPECT_EQ(executar(unica, c.operacao(Json{{"ok", false}}), u"d1"_s), resposta);
    EXPECT_EQ(c.vezes, 1);

    // The receipt holds the answer sealed, never in clear.
    const QString caminho = arquivoDoRecibo(unica.pasta(), u"t1"_s);
    QFile bruto(caminho);
    ASSERT_TRUE(bruto.open(QIODevice::ReadOnly));
    EXPECT_FALSE(bruto.readAll().contains("segredo-do-repo"));
    const Json recibo = lerRecibo(caminho);
    EXPECT_EQ(json::qs(recibo["state"]), u"done"_s);
    EXPECT_EQ(json::qs(recibo["digest"]), u"d1"_s);
    EXPECT_EQ(CanalExecutorCrypto::decifrar(json::qs(recibo["nonce"]), json::qs(recibo["ciphertext"]), kChave),
              resposta);
    // The lock file stays on disk after the delivery has ended, so its presence alone does not
    // mean that somebody holds it.
    EXPECT_TRUE(QFile::exists(caminho.chopped(5) + u".lock"_s));

    // The same request id with another payload is not run.
    EXPECT_EQ(recusa([&] { executar(unica, c.operacao(resposta), u"d2"_s); }), u"previous_execution_uncertain"_s);
    EXPECT_EQ(c.vezes, 1);
}

// The receipts are this user's alone, and a start removes those whose request is no longer
// valid; a live one, one that keeps no validity and one whose lock another holder has stay.
TEST(ExecucaoUnicaParalela, ReceiptsArePrivateAndTheExpiredGoAtStart) {
    // lstat reads the path itself, so a link would not pass with its target's mode. The mask keeps
    // the special bits too, and -1 for a missing file equals no real mode.
    auto modo = [](const QString& caminho) {
        struct stat st{};
        return ::lstat(QFile::encodeName(caminho).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    QTemporaryDir raiz;
    const QString pasta = raiz.filePath(u"recibos"_s);
    // An older version left the folder open to others.
    ASSERT_TRUE(QDir().mkpath(pasta));
    // Set explicitly because the mode mkpath leaves depends on the umask. The check for 0700 after
    // the deliveries then proves that an existing folder is narrowed, not just a new one created
    // private.
    ASSERT_EQ(::chmod(QFile::encodeName(pasta).constData(), 0755), 0);
    const ExecucaoUnicaParalela unica(pasta);
    const qint64 agora = QDateTime::currentSecsSinceEpoch();
    // "agora" is read once and later handed to the removal, so the limit case is exact: a validity
    // equal to now has already expired. Zero means no validity, and the receipt then has no
    // "expires_at".
    const struct {
        const char* pedido;
        qint64 validoAte;
        bool fica;
    } casos[] = {{"vencido", agora - 10, false},
                 {"no-limite", agora, false},
                 {"vivo", agora + 3'600, true},
                 {"sem-validade", 0, true},
                 {"vencido-em-uso", agora - 10, true}};
    Contador c;
    for (const auto& caso : casos) {
        const QString pedido = QString::fromLatin1(caso.pedido);
        // A validity already in the past does not stop the delivery here: its receipt is written
        // all the same, which is how the expired cases come to exist.
        aguardar(unica.executar(
            c.operacao(Json{{"ok", true}}), kAparelho, [] {}, kDono, u"d"_s, kPareamento, kChave, pedido,
            caso.validoAte));
        const QString recibo = arquivoDoRecibo(pasta, pedido);
        EXPECT_EQ(modo(recibo), 0600) << caso.pedido;
        EXPECT_EQ(modo(recibo.chopped(5) + u".lock"_s), 0600) << caso.pedido;
        const Json lido = lerRecibo(recibo);
        EXPECT_EQ(lido.contains("expires_at"), caso.validoAte > 0) << lido.dump();
    }
    EXPECT_EQ(modo(pasta), 0700);

    // A delivery of one of them still runs elsewhere: its lock is held.
    const QString emUso = arquivoDoRecibo(pasta, u"vencido-em-uso"_s).chopped(5) + u".lock"_s;
    // A flock belongs to the open file description, not to the process, so this separate open can
    // stand for another holder. Without O_CREAT it also needs the lock file that the delivery
    // left.
    const int fd = ::open(QFile::encodeName(emUso).constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    // Something that is no receipt of ours is left alone.
    QFile estranho(pasta + u"/estranho.json"_s);
    ASSERT_TRUE(estranho.open(QIODevice::WriteOnly));
    estranho.write("[1, 2");
    estranho.close();

    // Of the four receipts with an expired or live validity, "vencido" and "no-limite" go, "vivo"
    // is still valid and "vencido-em-uso" is locked: hence 2. The descriptor is closed only
    // afterwards, since closing it releases the lock.
    EXPECT_EQ(unica.removerVencidos(agora), 2);
    ::close(fd);
    for (const auto& caso : casos) {
        const QString recibo = arquivoDoRecibo(pasta, QString::fromLatin1(caso.pedido));
        EXPECT_EQ(QFile::exists(recibo), caso.fica) << caso.pedido;
        EXPECT_EQ(QFile::exists(recibo.chopped(5) + u".lock"_s), caso.fica) << caso.pedido;
    }
    EXPECT_TRUE(QFile::exists(pasta + u"/estranho.json"_s));

    // The program's start does it over the default folder.
    const ExecucaoUnicaParalela padrao;
    aguardar(padrao.executar(
        c.operacao(Json{{"ok", true}}), kAparelho, [] {}, kDono, u"d"_s, kPareamento, kChave,
        u"vencido-no-inicio"_s, agora - 1));
    // Without this check the last expectation would also hold if the receipt had never been
    // written.
    ASSERT_TRUE(QFile::exists(arquivoDoRecibo(padrao.pasta(), u"vencido-no-inicio"_s)));
    aguardar(servicos::tarefas().carregarComandos());
    EXPECT_FALSE(QFile::exists(arquivoDoRecibo(padrao.pasta(), u"vencido-no-inicio"_s)));
}

TEST(ExecucaoUnicaParalela, EmptyIdentityAndFailuresLeaveTheRightTrace) {
    QTemporaryDir dir;
    const QString pasta = dir.path() + u"/recibos"_s;
    const ExecucaoUnicaParalela unica(pasta);
    Contador c;
    const std::function<QCoro::Task<Json>()> op = c.operacao(Json{{"ok", true}});
    // Each row empties one of the five values. The refusal comes before anything touches the disk:
    // the folder, which does not exist yet, is still absent after the loop.
    for (const auto& [dono, aparelho, par, pedido, digest] :
         std::vector<std::tuple<QString, QString, QString, QString, QString>>{
             {u""_s, kAparelho, kPareamento, u"t"_s, u"d"_s},
             {kDono, u""_s, kPareamento, u"t"_s, u"d"_s},
             {kDono, kAparelho, u""_s, u"t"_s, u"d"_s},
             {kDono, kAparelho, kPareamento, u""_s, u"d"_s},
             {kDono, kAparelho, kPareamento, u"t"_s, u""_s}}) {
        EXPECT_EQ(recusa([&] { aguardar(unica.executar(op, aparelho, [] {}, dono, digest, par, kChave, pedido)); }),
                  u"invalid_executor_task"_s);
    }
    EXPECT_FALSE(QDir(pasta).exists());
    EXPECT_EQ(c.vezes, 0);

    // A failing operation leaves "started": the request never runs again.
    const ExecucaoUnicaParalela::Operacao falha = []() -> QCoro::Task<Json> {
        throw std::runtime_error("git caiu");
        // Never reached, but a co_return is what makes the lambda a coroutine, so the exception
        // travels inside the task instead of leaving the call itself.
        co_return Json();
    };
    EXPECT_THROW(executar(unica, falha, u"d"_s, u"t2"_s), std::runtime_error);
    EXPECT_EQ(json::qs(lerRecibo(arquivoDoRecibo(pasta, u"t2"_s))["state"]), u"started"_s);
    // The digest is the same as in the failed delivery, so it is the "started" state that refuses,
    // not a different payload.
    EXPECT_EQ(recusa([&] { executar(unica, c.operacao(Json{{"ok", true}}), u"d"_s, u"t2"_s); }),
              u"previous_execution_uncertain"_s);
    EXPECT_EQ(c.vezes, 0);

    // A check that fails passes through; nothing ran.
    EXPECT_EQ(recusa([&] {
                  aguardar(unica.executar(c.operacao(Json{{"ok", true}}), kAparelho,
                                          [] { throw json::ErroDeFormato("account_changed"); }, kDono, u"d"_s,
                                          kPareamento, kChave, u"t3"_s));
              }),
              u"account_changed"_s);
    EXPECT_EQ(c.vezes, 0);
}

// The gate keeps the first operation open while the second delivery arrives. Both tasks are
// created before either is awaited, and the gate must open before the waits, since the operation
// cannot end without it.
TEST(ExecucaoUnicaParalela, SimultaneousDeliveriesInOneProcessRunOnce) {
    QTemporaryDir dir;
    const ExecucaoUnicaParalela unica(dir.path());
    auto portao = std::make_shared<SinalDeFim>();
    int vezes = 0;
    const ExecucaoUnicaParalela::Operacao op = [&vezes, portao]() -> QCoro::Task<Json> {
        ++vezes;
        co_await portao->aguardar();
        co_return Json{{"ok", true}, {"n", vezes}};
    };
    auto primeira = unica.executar(op, kAparelho, [] {}, kDono, u"d"_s, kPareamento, kChave, u"t"_s);
    auto segunda = unica.executar(op, kAparelho, [] {}, kDono, u"d"_s, kPareamento, kChave, u"t"_s);
    QCoreApplication::processEvents();
    portao->completar();
    const Json a = aguardar(std::move(primeira));
    const Json b = aguardar(std::move(segunda));
    // The count is the real proof: had both operations run, each would have read "n" as 2 after
    // the gate, and the two answers would still be equal.
    EXPECT_EQ(vezes, 1);
    EXPECT_EQ(a, b);
}

TEST(ExecucaoUnicaParalela, AnswersAreBoundedBeforeSealing) {
    // {"ok":true,"operation":"parallel.git.diff","output":"…"} grown to exactly the limit.
    Json resposta = Json{{"ok", true}, {"operation", "parallel.git.diff"}, {"output", ""}};
    // The size with an empty output. Each plain 'x' adds one byte, so limit minus base characters
    // give exactly 1,000,000 bytes, which pass unchanged; one more gives 1,000,001 and the answer
    // is replaced by a short error that keeps the operation's name.
    const qsizetype base = json::bytes(resposta).size();
    resposta["output"] = std::string(std::size_t(paralelas_execucao_unica::kMaximoDaResposta - base), 'x');
    ASSERT_EQ(json::bytes(resposta).size(), 1'000'000);
    EXPECT_EQ(paralelas_execucao_unica::limitarRespostaParalela(resposta), resposta);
    resposta["output"] = std::string(std::size_t(paralelas_execucao_unica::kMaximoDaResposta - base + 1), 'x');
    const Json grande = Json{{"ok", false}, {"error", "executor_result_too_large"}, {"operation", "parallel.git.diff"}};
    EXPECT_EQ(paralelas_execucao_unica::limitarRespostaParalela(resposta), grande);
    Json semOperacao = resposta;
    semOperacao.erase("operation");
    semOperacao["output"] = std::string(1'000'001, 'y');
    EXPECT_EQ(paralelas_execucao_unica::limitarRespostaParalela(semOperacao),
              (Json{{"ok", false}, {"error", "executor_result_too_large"}}));

    // What is stored and replayed is the bounded answer.
    QTemporaryDir dir;
    const ExecucaoUnicaParalela unica(dir.path());
    Contador c;
    // "resposta" is still the answer one byte over the limit, so both the first delivery and the
    // replay must give the short error.
    EXPECT_EQ(executar(unica, c.operacao(resposta), u"d"_s), grande);
    EXPECT_EQ(executar(unica, c.operacao(resposta), u"d"_s), grande);
    EXPECT_EQ(c.vezes, 1);
}

// Run as a second process by the test below: takes the request's lock, writes "started" and
// never ends, until it is killed.
TEST(ExecucaoUnicaParalelaFilho, HoldsTheLockUntilKilled) {
    const QString pasta = qEnvironmentVariable(kVarDoFilho);
    if (pasta.isEmpty()) GTEST_SKIP() << "só como segundo processo";
    const ExecucaoUnicaParalela unica(pasta);
    auto nunca = std::make_shared<SinalDeFim>();
    const ExecucaoUnicaParalela::Operacao op = [nunca]() -> QCoro::Task<Json> {
        co_await nunca->aguardar();
        co_return Json();
    };
    // Nothing completes the signal, so the operation stays open and the lock held until the parent
    // kills this process.
    aguardar(unica.executar(op, kAparelho, [] {}, kDono, u"d"_s, kPareamento, kChave, u"t-filho"_s), 600'000);
}

TEST(ExecucaoUnicaParalela, AnotherProcessHoldingTheLockThenKilled) {
    QTemporaryDir dir;
    const QString pasta = dir.path() + u"/executor-receipts"_s;
    QProcess filho;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QString::fromLatin1(kVarDoFilho), pasta);
    filho.setProcessEnvironment(ambiente);
    filho.setProcessChannelMode(QProcess::MergedChannels);
    // Starts this same test program again, filtered down to the one test that holds the lock.
    filho.start(QCoreApplication::applicationFilePath(),
                {u"--gtest_filter=ExecucaoUnicaParalelaFilho.HoldsTheLockUntilKilled"_s});
    ASSERT_TRUE(filho.waitForStarted());
    const QString recibo = arquivoDoRecibo(pasta, u"t-filho"_s);
    // "started" in the receipt shows that the child is already inside its delivery. Delivering
    // earlier could let this process take the lock first.
    ASSERT_TRUE(apoio::girarAte([&] { return json::qs(lerRecibo(recibo).value("state", Json())) == u"started"; },
                                120'000))
        << filho.readAll().constData();

    const ExecucaoUnicaParalela unica(pasta);
    Contador c;
    EXPECT_EQ(recusa([&] { executar(unica, c.operacao(Json{{"ok", true}}), u"d"_s, u"t-filho"_s); }),
              u"executor_task_in_progress"_s);

    ::kill(pid_t(filho.processId()), SIGKILL);
    ASSERT_TRUE(filho.waitForFinished(60'000));
    // The lock went with the process; the receipt stayed "started".
    EXPECT_EQ(recusa([&] { executar(unica, c.operacao(Json{{"ok", true}}), u"d"_s, u"t-filho"_s); }),
              u"previous_execution_uncertain"_s);
    EXPECT_EQ(c.vezes, 0);
}

TEST(DespachanteParalelasExecutor, StepsInOrderAndTheirRefusals) {
    QStringList passos;
    bool confirma = false;
    DespachanteParalelasExecutor d;
    d.conferir = [&] { passos << u"conferir"_s; };
    d.validarCanal = [&]() -> QCoro::Task<> {
        passos << u"canal"_s;
        co_return;
    };
    d.autorizarLeitura = [&](PedidoParalelo) -> QCoro::Task<> {
        passos << u"permissoes"_s;
        co_return;
    };
    d.confirmar = [&](PedidoParalelo) -> QCoro::Task<bool> {
        passos << u"confirmar"_s;
        co_return confirma;
    };
    d.executar = [&](PedidoParalelo p) -> QCoro::Task<Json> {
        passos << u"executar"_s;
        // The operation named here is deliberately not the requested one: the answer must come
        // back with the request's own name.
        co_return Json{{"ok", true}, {"operation", "outra"}, {"taskId", json::js(p.tarefaId())}};
    };

    const Json push = Json{{"operation", "parallel.git.push"}, {"taskId", "p1"}};
    EXPECT_EQ(recusa([&] { aguardar(d.atender(push)); }), u"local_confirmation_required"_s);
    EXPECT_EQ(passos, (QStringList{u"conferir"_s, u"canal"_s, u"conferir"_s, u"permissoes"_s, u"conferir"_s,
                                   u"confirmar"_s, u"conferir"_s}));

    passos.clear();
    confirma = true;
    const Json abortar = Json{{"operation", "parallel.git.abort"}, {"taskId", "p1"}};
    const Json r = aguardar(d.atender(abortar));
    EXPECT_EQ(json::qs(r["operation"]), u"parallel.git.abort"_s);
    EXPECT_EQ(json::qs(r["taskId"]), u"p1"_s);
    // The abort skips the channel check, not the confirmation.
    EXPECT_EQ(passos, (QStringList{u"conferir"_s, u"permissoes"_s, u"conferir"_s, u"confirmar"_s, u"conferir"_s,
                                   u"executar"_s, u"conferir"_s}));

    passos.clear();
    // A status request needs the permissions but neither the channel check nor a confirmation.
    aguardar(d.atender(Json{{"operation", "parallel.git.status"}, {"taskId", "p1"}}));
    EXPECT_EQ(passos, (QStringList{u"conferir"_s, u"permissoes"_s, u"conferir"_s, u"executar"_s, u"conferir"_s}));

    passos.clear();
    // The unknown field "x" makes the request invalid after the first "conferir", before any other
    // step runs.
    EXPECT_EQ(recusa([&] { aguardar(d.atender(Json{{"operation", "parallel.git.push"}, {"taskId", "p1"}, {"x", 1}})); }),
              u"invalid_parallel_request"_s);
    EXPECT_EQ(passos, QStringList{u"conferir"_s});
}
