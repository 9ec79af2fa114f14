// What the provider pages do with an official client: install it (a fake npm, and the real npm
// on a package file the test makes), sign Codex in through a fake app server that speaks JSON
// lines, sign out, and open an interactive client in a fake terminal emulator.

#include "runtime_oficial/runtime_oficial_conta.h"

#include "apoio/clientes_oficiais.h"
#include "apoio/tarefa.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "runtime_oficial/runtime_oficial.h"
#include "runtime_oficial/runtime_oficial_versao.h"
#include "runtime_oficial/uso_conta_oficial.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

QByteArray ler(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Alive and not a zombie.
bool vivo(qint64 pid) {
    if (pid <= 1 || ::kill(pid_t(pid), 0) != 0) return false;
    const QByteArray stat = ler(u"/proc/%1/stat"_s.arg(pid));
    const qsizetype fim = stat.lastIndexOf(')');
    return fim < 0 || stat.mid(fim + 2, 1) != "Z";
}

qint64 pidEm(const QString& arquivo) {
    return ler(arquivo).trimmed().toLongLong();
}

QString mensagemDe(const std::function<void()>& fazer) {
    try {
        fazer();
    } catch (const FalhaRuntimeOficial& f) {
        return f.mensagem();
    } catch (const ErroDePrazo& f) {
        return u"prazo: "_s + f.mensagem();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// An npm whose "install" runs `corpo` (D names the fakes' folder, $4 is the prefix).
void npmQue(apoio::ClientesOficiais& clientes, const QByteArray& corpo) {
    clientes.programas.criar(u"npm"_s,
                             "D='" + clientes.dir() + "'\n[ \"$1\" = install ] || exit 0\n" + corpo);
}

const QByteArray kCriaCodex =
    "mkdir -p \"$4/bin\"; printf '#!/bin/sh\\necho codex-cli 1.0.0\\n' > \"$4/bin/codex\"; "
    "chmod +x \"$4/bin/codex\"\n";

class RuntimeOficialInstalacao : public ::testing::Test {
protected:
    void SetUp() override { QDir(QDir::home().filePath(u".npm-global"_s)).removeRecursively(); }
    void TearDown() override {
        QDir(QDir::home().filePath(u".npm-global"_s)).removeRecursively();
        runtime_oficial::pacoteDaInstalacaoParaTeste().reset();
    }
    apoio::ClientesOficiais clientes;
};

TEST_F(RuntimeOficialInstalacao, TheInstallersEndDecideTheAnswer) {
    const QString longa(300, u'x');
    const struct {
        const char* caso;
        QByteArray corpo;
        bool ok;
        QString mensagem;
    } casos[] = {
        {"twenty lines and a failure: the last eight cleaned ones",
         "for i in 1 2 3 4 5 6 7 8 9 10 11 12; do echo \"linha $i\"; done\n"
         "printf 'a\\rb\\n'; echo 'linha 14'; echo; echo '   '\n"
         "echo \"erro em $HOME/.npm/log\" >&2; echo " +
             longa.toUtf8() + "; echo 'linha 19'; echo 'linha 20'; exit 1\n",
         false,
         u"linha 11\nlinha 12\na b\nlinha 14\nerro em [pasta pessoal]/.npm/log\n"_s + QString(240, u'x') +
             u"…\nlinha 19\nlinha 20"_s},
        {"a silent exit 3", "exit 3\n", false, u"O instalador oficial encerrou com código 3."_s},
        {"exit 0 without the client", "echo pronto\n", false,
         u"O instalador terminou, mas o cliente ainda não foi encontrado. Reinicie o Lumora e tente novamente."_s},
        {"a failure that still left the client", kCriaCodex + "echo aviso >&2; exit 2\n", true,
         u"Cliente oficial já estava instalado e está pronto para usar."_s},
        {"a clean installation", kCriaCodex, true, u"Cliente oficial instalado com sucesso."_s},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        QDir(QDir::home().filePath(u".npm-global"_s)).removeRecursively();
        npmQue(clientes, c.corpo);
        QList<ProgressoInstalacaoRuntime> eventos;
        const ResultadoInstalacaoRuntime r = apoio::aguardar(
            RuntimeOficial::instalar(u"codex"_s, [&](ProgressoInstalacaoRuntime p) { eventos << p; }));
        EXPECT_EQ(r.sucesso, c.ok);
        EXPECT_EQ(r.mensagem, c.mensagem);
        ASSERT_GE(eventos.size(), 2);
        EXPECT_EQ(eventos[0].etapa, u"Preparando instalação"_s);
        EXPECT_EQ(eventos[0].detalhe, u"www.npmjs.com"_s);
        EXPECT_EQ(eventos[0].fracao, 0.08);
        EXPECT_EQ(eventos[1].etapa, u"Instalando"_s);
        EXPECT_FALSE(eventos[1].fracao);
        // Every line reported is a kept one: no empty detail.
        for (const auto& e : eventos)
            EXPECT_FALSE(e.detalhe.trimmed().isEmpty()) << e.etapa.toStdString();
        EXPECT_FALSE(RuntimeOficial::instalando());
    }
}

TEST_F(RuntimeOficialInstalacao, OneInstallationAtATimeAndACancelSendsTheTerminationSignal) {
    // It leaves a grandchild of its own behind, as a download step of an installer may.
    npmQue(clientes, "trap 'echo term > \"$D/recebeu-term\"; exit 143' TERM\n"
                     "( trap '' TERM; exec sleep 600 ) & echo $! > \"$D/neto\"\necho comecou\n"
                     "while :; do sleep 0.05; done\n");
    QStringList linhas;
    auto primeira =
        RuntimeOficial::instalar(u"codex"_s, [&](ProgressoInstalacaoRuntime p) { linhas << p.detalhe; });
    // Claimed before its first wait: a call right after it, while it still looks the client
    // up, answers at once.
    EXPECT_TRUE(RuntimeOficial::instalando());
    ResultadoInstalacaoRuntime segunda = apoio::aguardar(RuntimeOficial::instalar(u"codex"_s, {}));
    EXPECT_FALSE(segunda.sucesso);
    EXPECT_EQ(segunda.mensagem, u"Já existe uma instalação em andamento."_s);
    ASSERT_TRUE(apoio::girarAte([&] { return linhas.contains(u"comecou"_s); }));
    segunda = apoio::aguardar(RuntimeOficial::instalar(u"claude"_s, {}));
    EXPECT_EQ(segunda.mensagem, u"Já existe uma instalação em andamento."_s);
    EXPECT_EQ(clientes.vezes("npm"), 1);

    RuntimeOficial::cancelarInstalacao();
    const ResultadoInstalacaoRuntime r = apoio::aguardar(std::move(primeira));
    EXPECT_FALSE(r.sucesso);
    EXPECT_EQ(r.mensagem, u"Instalação cancelada."_s);
    EXPECT_EQ(ler(clientes.pasta() + u"/recebeu-term"_s), "term\n");
    const qint64 neto = pidEm(clientes.pasta() + u"/neto"_s);
    EXPECT_GT(neto, 1);
    EXPECT_TRUE(apoio::girarAte([&] { return !vivo(neto); }, 10'000)) << "nothing of the installer is left";
    EXPECT_FALSE(RuntimeOficial::instalando());

    // A cancel before the installer starts (here while the first stage is reported) still
    // holds once it runs: it is stopped at once and the answer is the cancel.
    npmQue(clientes, "echo $$ > \"$D/tardio\"\nexec sleep 600\n");
    const ResultadoInstalacaoRuntime cedo =
        apoio::aguardar(RuntimeOficial::instalar(u"codex"_s, [](ProgressoInstalacaoRuntime p) {
            if (p.etapa == u"Preparando instalação") RuntimeOficial::cancelarInstalacao();
        }));
    EXPECT_FALSE(cedo.sucesso);
    EXPECT_EQ(cedo.mensagem, u"Instalação cancelada."_s);
    const qint64 tardio = pidEm(clientes.pasta() + u"/tardio"_s);
    if (tardio > 1) EXPECT_FALSE(vivo(tardio));

    // The flag does not outlive its installation.
    npmQue(clientes, kCriaCodex);
    EXPECT_TRUE(apoio::aguardar(RuntimeOficial::instalar(u"codex"_s, {})).sucesso);
}

// An installer that hangs is stopped after 900 s on the system clock, and its end counts as
// the code -1.
TEST_F(RuntimeOficialInstalacao, AHangingInstallerEndsAfterFifteenMinutes) {
    npmQue(clientes, "echo $$ > \"$D/instalador\"\nexec sleep 600\n");
    auto& relogio = relogio::RelogioManual::instalar();
    std::optional<ResultadoInstalacaoRuntime> r;
    auto instalar = [&]() -> QCoro::Task<> { r = co_await RuntimeOficial::instalar(u"codex"_s, {}); };
    auto tarefa = instalar();
    // The installer can write its pid before the installation has armed its deadline (on a
    // busy machine the child runs first): the clock moves only once both are there.
    ASSERT_TRUE(apoio::girarAte(
        [&] { return pidEm(clientes.pasta() + u"/instalador"_s) > 1 && relogio.venceEm(900'000); }, 20'000));
    const qint64 instalador = pidEm(clientes.pasta() + u"/instalador"_s);
    relogio.avancar(899'999);
    apoio::girarAte([] { return false; }, 200);
    EXPECT_FALSE(r);
    relogio.avancar(1);
    EXPECT_TRUE(apoio::girarAte(
        [&] {
            relogio.avancar(50);
            return r.has_value();
        },
        20'000));
    relogio::RelogioManual::desinstalar();
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->sucesso);
    EXPECT_EQ(r->mensagem, u"O instalador oficial encerrou com código -1."_s);
    EXPECT_FALSE(vivo(instalador));
}

TEST_F(RuntimeOficialInstalacao, AnUnknownClientHasNoPlan) {
    EXPECT_EQ(mensagemDe([] { apoio::aguardar(RuntimeOficial::instalar(u"outro"_s, {})); }),
              u"Runtime oficial desconhecido: outro"_s);
    EXPECT_FALSE(RuntimeOficial::instalando());
}

// The real npm installs a package file the test makes, into the home folder's prefix, with
// no network.
TEST_F(RuntimeOficialInstalacao, NpmInstallsALocalPackageIntoTheHomePrefix) {
    const QString npm = QStandardPaths::findExecutable(u"npm"_s, {u"/usr/bin"_s, u"/usr/local/bin"_s});
    const QString node = QStandardPaths::findExecutable(u"node"_s, {u"/usr/bin"_s, u"/usr/local/bin"_s});
    if (npm.isEmpty() || node.isEmpty()) GTEST_SKIP() << "npm is not on this machine";
    clientes.programas.ligar(npm);
    clientes.programas.ligar(node);
    QTemporaryDir fonte;
    QDir().mkpath(fonte.filePath(u"package/bin"_s));
    QFile pacote(fonte.filePath(u"package/package.json"_s));
    ASSERT_TRUE(pacote.open(QIODevice::WriteOnly));
    pacote.write(R"({"name":"codex-de-teste","version":"1.0.0","bin":{"codex":"bin/codex"}})");
    pacote.close();
    QFile cliente(fonte.filePath(u"package/bin/codex"_s));
    ASSERT_TRUE(cliente.open(QIODevice::WriteOnly));
    cliente.write("#!/bin/sh\necho codex-cli 1.0.0\n");
    cliente.close();
    cliente.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString arquivo = fonte.filePath(u"codex-de-teste.tgz"_s);
    QProcess tar;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(u"PATH"_s, u"/usr/bin:/bin"_s);
    tar.setProcessEnvironment(ambiente);
    tar.start(QStandardPaths::findExecutable(u"tar"_s, {u"/usr/bin"_s, u"/bin"_s}),
              {u"czf"_s, arquivo, u"-C"_s, fonte.path(), u"package"_s});
    ASSERT_TRUE(tar.waitForFinished(30'000));
    ASSERT_EQ(tar.exitCode(), 0);
    runtime_oficial::pacoteDaInstalacaoParaTeste() = arquivo;

    QStringList etapas;
    const ResultadoInstalacaoRuntime r = apoio::aguardar(
        RuntimeOficial::instalar(u"codex"_s, [&](ProgressoInstalacaoRuntime p) { etapas << p.etapa; }));
    EXPECT_TRUE(r.sucesso) << r.mensagem.toStdString();
    EXPECT_EQ(r.mensagem, u"Cliente oficial instalado com sucesso."_s);
    EXPECT_EQ(etapas.first(), u"Preparando instalação"_s);
    EXPECT_EQ(etapas.mid(etapas.size() - 2),
              (QStringList{u"Verificando instalação"_s, u"Instalação concluída"_s}));
    EXPECT_EQ(apoio::aguardar(RuntimeOficial::executavel(u"codex"_s)),
              QDir::home().filePath(u".npm-global/bin/codex"_s));
    EXPECT_EQ(apoio::aguardar(RuntimeOficial::versaoInstalada(u"codex"_s)), u"1.0.0"_s);
}

// PATH with "." first and a program of that name in the working folder: it is never the
// one found, for the installer, the client lookup's `which` or any program a plan names.
TEST_F(RuntimeOficialInstalacao, ADotOnPathNeverPicksAProgramOfTheWorkingFolder) {
    QTemporaryDir trabalho;
    for (const char* nome : {"npm", "which", "x-terminal-emulator", "codex"}) {
        QFile f(trabalho.filePath(QString::fromLatin1(nome)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\ntouch '" + QFile::encodeName(trabalho.path()) + "/plantado-" + nome + "'\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QString antes = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(trabalho.path()));
    qputenv("PATH", ".:" + clientes.dir());
    const ResultadoInstalacaoRuntime r = apoio::aguardar(RuntimeOficial::instalar(u"codex"_s, {}));
    EXPECT_FALSE(apoio::aguardar(RuntimeOficial::executavel(u"codex"_s)));
    QDir::setCurrent(antes);
    EXPECT_FALSE(r.sucesso);
    EXPECT_EQ(r.mensagem,
              u"O instalador oficial usa o npm, que não foi encontrado neste computador. Instale o "
              u"Node.js e tente novamente."_s);
    EXPECT_TRUE(QDir(trabalho.path()).entryList({u"plantado-*"_s}).isEmpty())
        << QDir(trabalho.path()).entryList({u"plantado-*"_s}).join(u' ').toStdString();
    // The lookup itself: absolute entries only, none when none is.
    const QString fake = clientes.pasta();
    EXPECT_EQ(runtime_oficial::procurarNoPath(u"which"_s, u".:"_s + fake), fake + u"/which"_s);
    EXPECT_EQ(runtime_oficial::procurarNoPath(u"which"_s, u"."_s), QString());
    EXPECT_EQ(runtime_oficial::procurarNoPath(u"which"_s, u"rel/bin::"_s), QString());
    EXPECT_EQ(runtime_oficial::procurarNoPath(u"npm"_s, trabalho.path() + u":."_s),
              trabalho.filePath(u"npm"_s));
}

// A package file of a codex client of `versao`, made with tar in `pasta`.
QString pacoteDoCodex(const QString& pasta, const QString& versao) {
    const QString raiz = pasta + u"/"_s + versao;
    QDir().mkpath(raiz + u"/package/bin"_s);
    QFile pacote(raiz + u"/package/package.json"_s);
    pacote.open(QIODevice::WriteOnly);
    pacote.write(R"({"name":"codex-de-teste","version":")" + versao.toUtf8() +
                 R"(","bin":{"codex":"bin/codex"}})");
    pacote.close();
    QFile cliente(raiz + u"/package/bin/codex"_s);
    cliente.open(QIODevice::WriteOnly);
    cliente.write("#!/bin/sh\necho codex-cli " + versao.toUtf8() + "\n");
    cliente.close();
    cliente.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString arquivo = raiz + u"/codex-de-teste.tgz"_s;
    QProcess tar;
    // tar finds gzip on its PATH, which the test's own PATH does not hold.
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(u"PATH"_s, u"/usr/bin:/bin"_s);
    tar.setProcessEnvironment(ambiente);
    tar.start(QStandardPaths::findExecutable(u"tar"_s, {u"/usr/bin"_s, u"/bin"_s}),
              {u"czf"_s, arquivo, u"-C"_s, raiz, u"package"_s});
    tar.waitForFinished(30'000);
    return tar.exitCode() == 0 ? arquivo : QString();
}

// The update of a client this program installed under ~/.npm-global goes there, with the
// real npm on package files the test makes: npm's own prefix (here set by the home's
// .npmrc, as a person's may be) is never where the update lands.
TEST_F(RuntimeOficialInstalacao, AnUpdateReplacesTheCopyUnderThePrefixItWasFoundIn) {
    const QString npm = QStandardPaths::findExecutable(u"npm"_s, {u"/usr/bin"_s, u"/usr/local/bin"_s});
    const QString node = QStandardPaths::findExecutable(u"node"_s, {u"/usr/bin"_s, u"/usr/local/bin"_s});
    if (npm.isEmpty() || node.isEmpty()) GTEST_SKIP() << "npm is not on this machine";
    clientes.programas.ligar(npm);
    clientes.programas.ligar(node);
    QTemporaryDir fonte;
    const QString um = pacoteDoCodex(fonte.path(), u"1.0.0"_s);
    const QString dois = pacoteDoCodex(fonte.path(), u"2.0.0"_s);
    ASSERT_FALSE(um.isEmpty() || dois.isEmpty());
    runtime_oficial::pacoteDaInstalacaoParaTeste() = um;
    ASSERT_TRUE(apoio::aguardar(RuntimeOficial::instalar(u"codex"_s, {})).sucesso);
    const QString instalado = QDir::home().filePath(u".npm-global/bin/codex"_s);
    ASSERT_EQ(apoio::aguardar(RuntimeOficial::executavel(u"codex"_s)), instalado);

    QTemporaryDir proprio;
    const QString npmrc = QDir::home().filePath(u".npmrc"_s);
    ASSERT_FALSE(QFile::exists(npmrc));
    {
        QFile f(npmrc);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("prefix=" + QFile::encodeName(proprio.path()) + "\n");
    }
    const QString registroAntes = RuntimeOficial::enderecoDoRegistroNpm();
    RuntimeOficial::enderecoDoRegistroNpm() = u"http://127.0.0.1:9/"_s;
    runtime_oficial::pacoteDaInstalacaoParaTeste() = dois;
    const ResultadoAtualizacaoRuntime r = apoio::aguardar(RuntimeOficial::atualizar(u"codex"_s, {}));
    RuntimeOficial::enderecoDoRegistroNpm() = registroAntes;
    QFile::remove(npmrc);
    EXPECT_TRUE(r.sucesso) << r.mensagem.toStdString();
    EXPECT_EQ(r.mensagem, u"Atualizado de 1.0.0 para 2.0.0."_s);
    EXPECT_EQ(apoio::aguardar(RuntimeOficial::versaoInstalada(u"codex"_s)), u"2.0.0"_s);
    EXPECT_FALSE(QFile::exists(proprio.filePath(u"bin/codex"_s))) << "a second copy under npm's own prefix";
}

// A fake Codex app server: every line it reads goes to "$D/recebido.<pid>", its pid to
// "$D/pid"; it prints a log line that is not JSON first. `aoIniciar` and `aoLogin` are the sh
// that answer "initialize" and "account/login/start" ($id is the request's id).
void appServer(apoio::ClientesOficiais& clientes, const QByteArray& aoIniciar, const QByteArray& aoLogin) {
    clientes.programas.criar(u"codex"_s, "D='" + clientes.dir() + R"SH('
[ "$1" = app-server ] || exit 0
echo $$ > "$D/pid"
echo "2027-01-01 INFO app-server: pronto"
while IFS= read -r linha; do
  printf '%s\n' "$linha" >> "$D/recebido.$$"
  id=$(printf '%s' "$linha" | sed -n 's/.*"id":\([0-9]*\).*/\1/p')
  case "$linha" in
  *'"method":"initialize"'*) )SH" + aoIniciar +
                                             R"SH( ;;
  *'"account/login/start"'*) )SH" + aoLogin + R"SH( ;;
  esac
done
)SH");
}

const QByteArray kIniciar = R"(echo "nao json {"; printf '{"id":%s,"result":{"userAgent":"codex"}}\n' "$id")";
QByteArray loginCom(const char* url) {
    return "printf '{\"id\":%s,\"result\":{\"loginId\":\"x\",\"authUrl\":\"" + QByteArray(url) +
           "\"}}\\n' \"$id\"";
}

class RuntimeOficialLoginCodex : public ::testing::Test {
protected:
    void TearDown() override { apoio::aguardar(RuntimeOficial::encerrarLoginCodexParaTeste()); }
    QString codex() const { return clientes.pasta() + u"/codex"_s; }
    QByteArray recebido() const { return ler(clientes.pasta() + u"/recebido."_s + QString::number(pid())); }
    qint64 pid() const { return pidEm(clientes.pasta() + u"/pid"_s); }
    apoio::ClientesOficiais clientes;
};

TEST_F(RuntimeOficialLoginCodex, TheThreeMessagesInOrderAndTheAppServerLivesUntilTheSignInCompletes) {
    appServer(clientes, kIniciar,
              loginCom("https://auth.example.com/oauth?state=1") +
                  "; ( while [ ! -f \"$D/concluir\" ]; do sleep 0.05; done; "
                  "echo '{\"method\":\"account/login/completed\",\"params\":{\"success\":true}}' ) &");
    const InicioLoginOficial r = apoio::aguardar(RuntimeOficial::iniciarLoginCodexParaTeste(codex()));
    EXPECT_FALSE(r.jaConectado);
    EXPECT_EQ(r.endereco, u"https://auth.example.com/oauth?state=1"_s);
    EXPECT_EQ(r.mensagem,
              u"Autenticação oficial aberta no navegador. Ao concluir, volte e toque em Testar."_s);
    EXPECT_EQ(
        recebido(),
        R"({"method":"initialize","id":1,"params":{"clientInfo":{"name":"lumora","title":"Lumora","version":"1"}}}
{"method":"initialized","params":{}}
{"method":"account/login/start","id":2,"params":{"type":"chatgpt","useHostedLoginSuccessPage":true}}
)");
    const qint64 servidor = pid();
    EXPECT_TRUE(vivo(servidor)) << "the app server waits for the browser";
    clientes.marcar("concluir", true);
    EXPECT_TRUE(apoio::girarAte([&] { return !vivo(servidor); }, 10'000)) << "the notice ends it";
}

// The pending sign-in ends when another one starts, when the client signs out, and after
// 900 s on the system clock.
TEST_F(RuntimeOficialLoginCodex, APendingSignInEndsOnANewStartASignOutOrItsExpiry) {
    UsoContaOficial uso;
    appServer(clientes, kIniciar, loginCom("https://auth.example.com/oauth"));
    apoio::aguardar(RuntimeOficial::iniciarLoginCodexParaTeste(codex()));
    const qint64 primeiro = pid();
    ASSERT_TRUE(vivo(primeiro));
    apoio::aguardar(RuntimeOficial::iniciarLoginCodexParaTeste(codex()));
    const qint64 segundo = pid();
    EXPECT_NE(segundo, primeiro);
    EXPECT_FALSE(vivo(primeiro)) << "a new start ends the first app server";
    EXPECT_TRUE(vivo(segundo));
    const ResultadoLogoutRuntime saida = apoio::aguardar(RuntimeOficial::desconectar(uso, u"codex"_s));
    EXPECT_TRUE(saida.concluido);
    EXPECT_FALSE(vivo(segundo)) << "signing out ends the pending sign-in";

    auto& relogio = relogio::RelogioManual::instalar();
    apoio::aguardar(RuntimeOficial::iniciarLoginCodexParaTeste(codex()));
    const qint64 terceiro = pid();
    relogio.avancar(899'999);
    apoio::girarAte([] { return false; }, 200);
    EXPECT_TRUE(vivo(terceiro)) << "alive until the browser comes back, up to 900 s";
    relogio.avancar(1);
    EXPECT_TRUE(apoio::girarAte(
        [&] {
            relogio.avancar(50);
            return !vivo(terceiro);
        },
        20'000));
    relogio::RelogioManual::desinstalar();
}

TEST_F(RuntimeOficialLoginCodex, ABadAnswerFailsAndEndsTheAppServer) {
    const struct {
        const char* caso;
        QByteArray aoIniciar, aoLogin;
        QString mensagem;
    } casos[] = {
        {"an http address", kIniciar, loginCom("http://auth.example.com/oauth"),
         u"O Codex devolveu uma URL OAuth inválida."_s},
        {"an address that does not parse", kIniciar, loginCom("https://exa mple.com:99999/"),
         u"O Codex devolveu uma URL OAuth inválida."_s},
        {"no address", kIniciar, R"(printf '{"id":%s,"result":{"loginId":"x"}}\n' "$id")",
         u"O Codex devolveu uma URL OAuth inválida."_s},
        {"a result that is no object", kIniciar, R"(printf '{"id":%s,"result":"pronto"}\n' "$id")",
         u"O Codex não devolveu uma URL de autenticação."_s},
        {"an error", kIniciar,
         R"(printf '{"id":%s,"error":{"code":-32600,"message":"login desativado"}}\n' "$id")",
         u"login desativado"_s},
        {"an exit right after the initialisation", kIniciar + "; exit 0", "true",
         u"O cliente Codex encerrou antes de abrir o OAuth."_s},
        // A line past the 4 MiB ceiling is no answer: the client is cut off there.
        {"a line past the ceiling", kIniciar,
         "s=zzzzzzzzzz; for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19; do s=$s$s; done; printf "
         "'%s' \"$s\"",
         u"\"app server\" passou do limite de 4194304 bytes e não foi lido."_s},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        QFile::remove(clientes.pasta() + u"/pid"_s);
        appServer(clientes, c.aoIniciar, c.aoLogin + "; sleep 30");
        EXPECT_EQ(mensagemDe([&] { apoio::aguardar(RuntimeOficial::iniciarLoginCodexParaTeste(codex())); }),
                  c.mensagem);
        const qint64 servidor = pid();
        EXPECT_GT(servidor, 1);
        EXPECT_TRUE(apoio::girarAte([&] { return !vivo(servidor); }, 10'000)) << "the app server was ended";
    }
}

// The limits are the system clock's: 8 s for the introduction, 12 s for the sign-in start.
TEST_F(RuntimeOficialLoginCodex, SilenceEndsTheSignInAtItsLimits) {
    const struct {
        const char* caso;
        QByteArray aoIniciar, aoLogin;
        const char* ultimo; // the request last sent
        qint64 limiteMs;
    } casos[] = {
        {"no answer to initialize", "sleep 60", "", "\"initialize\"", 8'000},
        {"no answer to the sign-in", kIniciar, "sleep 60", "account/login/start", 12'000},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        QFile::remove(clientes.pasta() + u"/pid"_s);
        appServer(clientes, c.aoIniciar, c.aoLogin);
        auto& relogio = relogio::RelogioManual::instalar();
        QString mensagem;
        bool fim = false;
        auto tentar = [&]() -> QCoro::Task<> {
            try {
                co_await RuntimeOficial::iniciarLoginCodexParaTeste(codex());
            } catch (const ErroDePrazo& e) {
                mensagem = e.mensagem();
            } catch (const std::exception& e) {
                mensagem = QString::fromUtf8(e.what());
            }
            fim = true;
        };
        auto tarefa = tentar();
        ASSERT_TRUE(apoio::girarAte([&] { return pid() > 1 && recebido().contains(c.ultimo); }, 20'000));
        relogio.avancar(c.limiteMs - 1);
        apoio::girarAte([] { return false; }, 300);
        EXPECT_FALSE(fim) << "still waiting just before the limit";
        relogio.avancar(1);
        // The stop of the app server has its own short waits on this clock.
        EXPECT_TRUE(apoio::girarAte(
            [&] {
                relogio.avancar(50);
                return fim;
            },
            20'000));
        relogio::RelogioManual::desinstalar();
        EXPECT_EQ(mensagem, u"O cliente Codex não respondeu a tempo."_s);
        const qint64 servidor = pid();
        EXPECT_TRUE(apoio::girarAte([&] { return !vivo(servidor); }, 10'000));
    }
}

// The transport's model list asks the client's state first.
TEST(RuntimeOficialModelosDoTransporte, ASignedOutClientFailsWithItsStateAndASignedInOneLists) {
    apoio::ClientesOficiais clientes;
    ProviderProfile perfil;
    perfil.id = u"conta-codex"_s;
    perfil.runtimeId = u"codex"_s;
    auto modelos = [&] {
        return apoio::aguardar(RuntimeOficialTransport::instance()->models(QString(), perfil));
    };
    try {
        modelos();
        ADD_FAILURE() << "a missing client has no models";
    } catch (const LlmException& e) {
        EXPECT_EQ(e.mensagem, u"Cliente oficial codex não encontrado neste computador."_s);
    }
    clientes.codex();
    try {
        modelos();
        ADD_FAILURE() << "a signed-out client has no models";
    } catch (const LlmException& e) {
        EXPECT_EQ(e.mensagem, u"Cliente Codex instalado; conta ainda não conectada."_s);
    }
    clientes.marcar("conectado", true);
    EXPECT_EQ(modelos(), QStringList{u"gpt-5.6-terra"_s});
}

TEST(RuntimeOficialSaida, QwenProfilesLoseTheirOwnFoldersAndNothingRuns) {
    UsoContaOficial uso;
    apoio::ClientesOficiais clientes;
    QTemporaryDir fora;
    QFile guardado(fora.filePath(u"guardado"_s));
    ASSERT_TRUE(guardado.open(QIODevice::WriteOnly));
    guardado.write("fica");
    guardado.close();
    for (const char* id : {"qwen", "qwen-zai", "qwen-deepseek"}) {
        SCOPED_TRACE(id);
        const RuntimeOficial::Ambiente ambiente = RuntimeOficial::ambienteDoRuntime(QString::fromLatin1(id));
        const QString casa = ambiente.value(u"QWEN_HOME"_s);
        const QString execucao = ambiente.value(u"QWEN_RUNTIME_DIR"_s);
        ASSERT_FALSE(casa.isEmpty());
        ASSERT_TRUE(QDir().mkpath(casa + u"/sessao"_s));
        QFile token(casa + u"/sessao/oauth.json"_s);
        ASSERT_TRUE(token.open(QIODevice::WriteOnly));
        token.close();
        // A link in the folder's place is removed itself, never what it leads to.
        QDir().mkpath(QFileInfo(execucao).path());
        ASSERT_TRUE(QFile::link(fora.path(), execucao));
        for (int vez = 0; vez < 2; ++vez) {
            const ResultadoLogoutRuntime r =
                apoio::aguardar(RuntimeOficial::desconectar(uso, QString::fromLatin1(id)));
            EXPECT_TRUE(r.concluido);
            EXPECT_EQ(r.mensagem, u"Conta desconectada deste perfil do Qwen Code no Lumora."_s);
        }
        EXPECT_FALSE(QFileInfo::exists(casa));
        EXPECT_FALSE(QFileInfo(execucao).isSymLink());
        EXPECT_EQ(ler(fora.filePath(u"guardado"_s)), "fica");
    }
    EXPECT_EQ(clientes.vezes("qwen"), 0);
}

TEST(RuntimeOficialSaida, TheClientsLogoutAndItsRefusals) {
    UsoContaOficial uso;
    apoio::ClientesOficiais clientes;
    const struct {
        const char* caso;
        const char* runtime;
        QByteArray corpo;
        bool ok;
        QString mensagem;
    } casos[] = {
        {"copilot signs out by auth logout", "copilot", "[ \"$1 $2\" = 'auth logout' ] && exit 0\nexit 9",
         true, u"Conta desconectada do cliente oficial neste computador."_s},
        {"a silent refusal", "claude", "exit 4", false,
         u"O cliente oficial recusou a desconexão (código 4)."_s},
        {"the error output first, then the output, on one line", "muse",
         "[ \"$1\" = logout ] || exit 0\necho 'na saída'\necho \"erro em $HOME\" >&2\nexit 2", false,
         u"erro em [pasta pessoal] na saída"_s},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        clientes.programas.criar(QString::fromLatin1(c.runtime), c.corpo);
        QString falha;
        ResultadoLogoutRuntime r;
        try {
            r = apoio::aguardar(RuntimeOficial::desconectar(uso, QString::fromLatin1(c.runtime)));
        } catch (const FalhaRuntimeOficial& f) {
            falha = f.mensagem();
        }
        EXPECT_EQ(r.concluido, c.ok);
        EXPECT_EQ(c.ok ? r.mensagem : falha, c.mensagem);
    }
}

// A terminal emulator that writes down its arguments, NUL-separated.
void terminalQueAnota(apoio::ClientesOficiais& clientes) {
    clientes.programas.ligar(QStandardPaths::findExecutable(u"mv"_s, {u"/usr/bin"_s, u"/bin"_s}));
    clientes.programas.criar(u"x-terminal-emulator"_s, "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" +
                                                           clientes.dir() + "/terminal.tmp'; mv '" +
                                                           clientes.dir() + "/terminal.tmp' '" +
                                                           clientes.dir() + "/terminal.argv'");
}
QStringList argumentosDoTerminal(const apoio::ClientesOficiais& clientes) {
    QByteArray bytes = ler(clientes.pasta() + u"/terminal.argv"_s);
    if (bytes.endsWith('\0')) bytes.chop(1);
    QStringList lista;
    for (const QByteArray& a : bytes.split('\0'))
        lista << QString::fromUtf8(a);
    return lista;
}

TEST(RuntimeOficialTerminal, AHomeWithAQuoteStillGivesValidAssignments) {
    const QMap<QString, QString> ambiente{{u"QWEN_HOME"_s, u"/home/d'ana/q"_s},
                                          {u"QWEN_RUNTIME_DIR"_s, u"/r"_s},
                                          {u"OPENAI_API_KEY"_s, u"sk-nao-vai"_s},
                                          {u"PATH"_s, u"/bin"_s}};
    EXPECT_EQ(runtime_oficial::comandoDoClienteInterativo(u"/opt/q w/qwen"_s, {u"--a'b"_s}, ambiente),
              uR"(QWEN_HOME='/home/d'\''ana/q' QWEN_RUNTIME_DIR='/r' '/opt/q w/qwen' '--a'\''b')"_s);
    EXPECT_EQ(runtime_oficial::comandoDoClienteInterativo(u"/bin/gemini"_s, {}, {}), u"'/bin/gemini'"_s);
}

TEST(RuntimeOficialTerminal, QwenSignInOpensATerminalWithItsOwnFolders) {
    UsoContaOficial uso;
    apoio::ClientesOficiais clientes;
    QTemporaryDir raiz;
    const QString casa = raiz.filePath(u"casa d'ana"_s);
    QDir().mkpath(casa);
    const QByteArray casaAntes = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(casa));
    terminalQueAnota(clientes);
    clientes.programas.criar(u"qwen"_s, "[ \"$1\" = --version ] && { echo 0.1.0; exit 0; }\n"
                                        "printf '%s|%s|%s' \"$QWEN_HOME\" \"$QWEN_RUNTIME_DIR\" \"$*\" > '" +
                                            clientes.dir() + "/qwen.viu'");
    const InicioLoginOficial r = apoio::aguardar(RuntimeOficial::iniciarLogin(u"qwen-zai"_s));
    EXPECT_FALSE(r.jaConectado);
    EXPECT_FALSE(r.endereco);
    EXPECT_EQ(r.mensagem,
              u"O Qwen Code foi aberto neste perfil Z.ai. Digite /auth, escolha Third-party Providers "
              u"e Z.AI; ao concluir, volte e toque em Testar."_s);
    ASSERT_TRUE(
        apoio::girarAte([&] { return QFile::exists(clientes.pasta() + u"/terminal.argv"_s); }, 10'000));
    const QStringList argv = argumentosDoTerminal(clientes);
    const QString pasta = casa + u"/Library/Application Support/Chat Lumora IA/runtimes/qwen-zai"_s;
    auto q = [](QString s) -> QString { return u'\'' + s.replace(u"'"_s, u"'\\''"_s) + u'\''; };
    EXPECT_EQ(argv, (QStringList{u"-e"_s, u"/bin/sh"_s, u"-c"_s,
                                 u"QWEN_HOME="_s + q(pasta + u"/home"_s) + u" QWEN_RUNTIME_DIR="_s +
                                     q(pasta + u"/runtime"_s) + u' ' + q(clientes.pasta() + u"/qwen"_s)}));
    EXPECT_TRUE(QFileInfo(pasta + u"/home"_s).isDir()) << "the folders are made before the client opens";
    // The command the terminal got runs the client with those very folders.
    ASSERT_EQ(argv.size(), 4);
    ASSERT_EQ(QProcess::execute(u"/bin/sh"_s, {u"-c"_s, argv[3]}), 0);
    EXPECT_EQ(QString::fromUtf8(ler(clientes.pasta() + u"/qwen.viu"_s)),
              pasta + u"/home|"_s + pasta + u"/runtime|"_s);

    // Gemini's sign-in cannot be checked: it opens the terminal, with no folders of its own.
    QFile::remove(clientes.pasta() + u"/terminal.argv"_s);
    clientes.soVersao("gemini", "0.9.0");
    const InicioLoginOficial g = apoio::aguardar(RuntimeOficial::iniciarLogin(u"gemini"_s));
    EXPECT_EQ(g.mensagem,
              u"O Gemini oficial foi aberto. Escolha “Sign in with Google”; ao concluir, volte e toque "
              u"em Testar."_s);
    ASSERT_TRUE(
        apoio::girarAte([&] { return QFile::exists(clientes.pasta() + u"/terminal.argv"_s); }, 10'000));
    EXPECT_EQ(argumentosDoTerminal(clientes),
              (QStringList{u"-e"_s, u"/bin/sh"_s, u"-c"_s, q(clientes.pasta() + u"/gemini"_s)}));

    // Its sign-out happens inside the client too: the terminal opens, and the account is not
    // known to be gone.
    QFile::remove(clientes.pasta() + u"/terminal.argv"_s);
    const ResultadoLogoutRuntime saida = apoio::aguardar(RuntimeOficial::desconectar(uso, u"gemini"_s));
    EXPECT_FALSE(saida.concluido);
    EXPECT_EQ(saida.mensagem,
              u"O Gemini oficial foi aberto. Digite /logout para desconectar a conta e depois "
              u"volte ao Lumora."_s);
    ASSERT_TRUE(
        apoio::girarAte([&] { return QFile::exists(clientes.pasta() + u"/terminal.argv"_s); }, 10'000));
    EXPECT_EQ(argumentosDoTerminal(clientes).value(3), q(clientes.pasta() + u"/gemini"_s));
    qputenv("HOME", casaAntes);
}

// A second sign-in of the same client ends the first flow instead of stacking another.
TEST(RuntimeOficialTerminal, ASecondCommandSignInEndsTheFirst) {
    apoio::ClientesOficiais clientes;
    clientes.programas.criar(u"claude"_s,
                             "[ \"$1 $2\" = 'auth status' ] && { echo '{\"loggedIn\": false}'; exit 0; }\n"
                             "[ \"$1 $2\" = 'auth login' ] || exit 0\n"
                             "echo $$ > '" +
                                 clientes.dir() +
                                 "/login.tmp'\n"
                                 "exec sleep 30\n");
    auto entrar = [&]() -> qint64 {
        QFile::remove(clientes.pasta() + u"/login.tmp"_s);
        apoio::aguardar(RuntimeOficial::iniciarLogin(u"claude"_s));
        apoio::girarAte([&] { return pidEm(clientes.pasta() + u"/login.tmp"_s) > 1; }, 10'000);
        return pidEm(clientes.pasta() + u"/login.tmp"_s);
    };
    const qint64 primeiro = entrar();
    ASSERT_GT(primeiro, 1);
    EXPECT_TRUE(vivo(primeiro));
    const qint64 segundo = entrar();
    ASSERT_GT(segundo, 1);
    EXPECT_NE(segundo, primeiro);
    EXPECT_TRUE(apoio::girarAte([&] { return !vivo(primeiro); }, 10'000)) << "the first flow was ended";
    EXPECT_TRUE(vivo(segundo));
    // Another client's flow is its own.
    clientes.programas.criar(u"muse"_s, "[ \"$1\" = --version ] && { echo 1.0.0; exit 0; }\nexec sleep 30\n");
    apoio::aguardar(RuntimeOficial::iniciarLogin(u"muse"_s));
    EXPECT_TRUE(vivo(segundo));
}

// Clients with a sign-in command of their own run it on their own, with their arguments.
// A sign-in child, a command one or the terminal window of an interactive one, sees the
// client's environment and the desktop's display, bus and XDG variables: none of the person's
// other variables, an exported API key least of all.
TEST(RuntimeOficialTerminal, SignInChildrenSeeOnlyTheClientsAndTheDesktopsVariables) {
    apoio::ClientesOficiais clientes;
    clientes.programas.ligar(QStandardPaths::findExecutable(u"mv"_s, {u"/usr/bin"_s, u"/bin"_s}));
    clientes.programas.ligar(QStandardPaths::findExecutable(u"env"_s, {u"/usr/bin"_s, u"/bin"_s}));
    const QList<QPair<QByteArray, QByteArray>> plantadas{{"ANTHROPIC_API_KEY", "sk-ant-plantada"},
                                                         {"OPENAI_API_KEY", "sk-proj-plantada"},
                                                         {"GITHUB_TOKEN", "ghp_plantado"},
                                                         {"AWS_SECRET_ACCESS_KEY", "plantada"},
                                                         {"MEU_SEGREDO", "plantado"}};
    const QList<QPair<QByteArray, QByteArray>> daTela{
        {"DISPLAY", ":77"},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/tmp/barramento"},
        {"XDG_CURRENT_DESKTOP", "Teste"}};
    QList<QPair<QByteArray, QByteArray>> antes;
    for (const auto& [nome, valor] : plantadas + daTela) {
        antes << qMakePair(nome, qgetenv(nome.constData()));
        qputenv(nome.constData(), valor);
    }
    const auto envDe = [](const QString& arquivo) -> QByteArray {
        const QByteArray a = arquivo.toUtf8();
        return "env > '" + a + ".tmp'; mv '" + a + ".tmp' '" + a + "'";
    };
    const QString doClaude = clientes.pasta() + u"/claude.env"_s;
    clientes.programas.criar(u"claude"_s,
                             "[ \"$1 $2\" = 'auth status' ] && { echo '{\"loggedIn\": false}'; exit 0; }\n" +
                                 envDe(doClaude));
    const QString doTerminal = clientes.pasta() + u"/terminal.env"_s;
    clientes.programas.criar(u"x-terminal-emulator"_s, envDe(doTerminal));
    clientes.programas.criar(u"qwen"_s, "[ \"$1\" = --version ] && { echo 0.1.0; exit 0; }\n");
    apoio::aguardar(RuntimeOficial::iniciarLogin(u"claude"_s));
    apoio::aguardar(RuntimeOficial::iniciarLogin(u"qwen"_s));
    const bool viram =
        apoio::girarAte([&] { return QFile::exists(doClaude) && QFile::exists(doTerminal); }, 10'000);
    for (const auto& [nome, valor] : antes) {
        if (valor.isNull())
            qunsetenv(nome.constData());
        else
            qputenv(nome.constData(), valor);
    }
    ASSERT_TRUE(viram);
    for (const QString& arquivo : {doClaude, doTerminal}) {
        SCOPED_TRACE(arquivo.toStdString());
        const QByteArray env = ler(arquivo);
        for (const auto& [nome, valor] : plantadas)
            EXPECT_FALSE(env.contains(QByteArray(nome + '='))) << nome.constData();
        for (const auto& [nome, valor] : daTela)
            EXPECT_TRUE(env.contains(QByteArray(nome + '=' + valor))) << nome.constData();
        EXPECT_TRUE(env.contains("HOME=")) << "the client's own environment is there";
    }
}

TEST(RuntimeOficialTerminal, CommandSignInsStartTheClientsOwnLogin) {
    apoio::ClientesOficiais clientes;
    clientes.programas.ligar(QStandardPaths::findExecutable(u"mv"_s, {u"/usr/bin"_s, u"/bin"_s}));
    const struct {
        const char* runtime;
        QByteArray corpo;
        QString argumentos;
    } casos[] = {
        {"claude", "[ \"$1 $2\" = 'auth status' ] && { echo '{\"loggedIn\": false}'; exit 0; }\n",
         u"auth login"_s},
        {"copilot", "[ \"$1\" = --version ] && { echo 1.0.0; exit 0; }\n", u"login --web-flow"_s},
        {"muse", "[ \"$1\" = --version ] && { echo 1.0.0; exit 0; }\n", u"login"_s},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.runtime);
        const QString anotado = clientes.pasta() + u'/' + QString::fromLatin1(c.runtime) + u".login"_s;
        clientes.programas.criar(QString::fromLatin1(c.runtime),
                                 c.corpo + "echo \"$*\" > '" + anotado.toUtf8() + ".tmp'; mv '" +
                                     anotado.toUtf8() + ".tmp' '" + anotado.toUtf8() + "'");
        const InicioLoginOficial r =
            apoio::aguardar(RuntimeOficial::iniciarLogin(QString::fromLatin1(c.runtime)));
        EXPECT_FALSE(r.jaConectado);
        EXPECT_EQ(r.mensagem,
                  u"Autenticação iniciada pelo cliente oficial. Ao concluir, volte e toque em Testar."_s);
        ASSERT_TRUE(apoio::girarAte([&] { return QFile::exists(anotado); }, 10'000));
        EXPECT_EQ(QString::fromUtf8(ler(anotado)).trimmed(), c.argumentos);
    }
}

} // namespace
