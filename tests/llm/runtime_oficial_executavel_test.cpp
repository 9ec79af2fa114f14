// Where a vendor's client is taken from and what environment it runs with: the user's own
// copy before PATH, PATH before the copy shipped inside the application, "which" asked only
// when needed and never trusted for a relative answer, the qwen family's separate homes,
// and no variable of the application beyond the runner's base reaching the client.

#include "runtime_oficial/runtime_atualizacao_local.h"

#include "apoio/agentes_oficiais.h"
#include "apoio/tarefa.h"
#include "runtime_oficial/runtime_oficial_conta.h"
#include "runtime_oficial/runtime_oficial_versao.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

class RuntimeExecutavel : public ::testing::Test {
protected:
    void SetUp() override {
        // The machine's /usr/local/bin and /opt/homebrew/bin never answer for a fake.
        runtime_oficial::pastasAntesDoPathParaTeste() = QStringList{};
    }
    void TearDown() override { runtime_oficial::pastasAntesDoPathParaTeste().reset(); }

    QString localBin() const { return agentes.casa() + u"/.local/bin"_s; }
    std::optional<QString> executavel(const QString& id) { return aguardar(RuntimeOficial::executavel(id)); }

    apoio::AgentesOficiais agentes;
};

QString criarArquivo(const QString& caminho) {
    QDir().mkpath(QFileInfo(caminho).path());
    QFile f(caminho);
    f.open(QIODevice::WriteOnly);
    return caminho;
}

} // namespace

TEST_F(RuntimeExecutavel, TheHomeCopyWinsWithoutAskingPathExceptForGemini) {
    for (const QString id : {u"claude"_s, u"codex"_s, u"copilot"_s, u"muse"_s}) {
        SCOPED_TRACE(id.toStdString());
        const QString daCasa = agentes.instalar(localBin(), id, id);
        agentes.instalar(agentes.noPath(), id, id);
        const int antes = agentes.vezesDoWhich();
        EXPECT_EQ(executavel(id), daCasa);
        EXPECT_EQ(agentes.vezesDoWhich(), antes) << "which ran although the home copy exists";
    }
    // gemini has no preferred copy: what PATH names comes before the home folder's.
    agentes.instalar(localBin(), u"gemini"_s, u"gemini"_s);
    const QString doPath = agentes.instalar(agentes.noPath(), u"gemini"_s, u"gemini"_s);
    EXPECT_EQ(executavel(u"gemini"_s), doPath);
    EXPECT_EQ(agentes.vezesDoWhich(), 1);
    // Without a PATH copy the home folder's is the alternative.
    QFile::remove(doPath);
    EXPECT_EQ(executavel(u"gemini"_s), localBin() + u"/gemini"_s);
}

TEST_F(RuntimeExecutavel, TheQwenFamilyRunsOneCommandFromItsOwnFolder) {
    const QString qwen = agentes.instalar(agentes.casa() + u"/.qwen-code/bin"_s, u"qwen"_s, u"qwen"_s);
    agentes.instalar(agentes.noPath(), u"qwen"_s, u"qwen"_s);
    for (const QString id : {u"qwen"_s, u"qwen-zai"_s, u"qwen-deepseek"_s})
        EXPECT_EQ(executavel(id), qwen);
    EXPECT_EQ(agentes.vezesDoWhich(), 0);
    EXPECT_EQ(executavel(u"desconhecido"_s), std::nullopt);
}

TEST_F(RuntimeExecutavel, TheVersionShownIsTheOneOfTheCopyThatRuns) {
    auto versao = [&](const QString& pasta, const QString& nome, const char* numero) {
        QDir().mkpath(pasta);
        QFile f(pasta + u'/' + nome);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("#!/bin/sh\necho \"") + numero + "\"\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    // qwen installed only by its own installer, outside PATH.
    versao(agentes.casa() + u"/.qwen-code/bin"_s, u"qwen"_s, "0.9.1");
    EXPECT_EQ(aguardar(RuntimeOficial::versaoInstalada(u"qwen-zai"_s)), u"0.9.1"_s);
    // gemini on PATH and in the home folder: PATH's copy is the one that runs.
    versao(localBin(), u"gemini"_s, "0.1.0");
    versao(agentes.noPath(), u"gemini"_s, "0.2.0");
    EXPECT_EQ(aguardar(RuntimeOficial::versaoInstalada(u"gemini"_s)), u"0.2.0"_s);
    EXPECT_EQ(aguardar(RuntimeOficial::versaoInstalada(u"copilot"_s)), QString());
}

TEST_F(RuntimeExecutavel, TheShippedCopyIsUsedOnlyWhenNothingElseExists) {
    QTemporaryDir raiz;
    // Any letter case of the shipped folder's name counts.
    const QString embutido = criarArquivo(raiz.path() + u"/App/Contents/DATA/Runtime/CODEX/codex"_s);
    const QString npm = criarArquivo(raiz.path() + u"/.npm-global/bin/codex"_s);
    int chamadas = 0;
    auto resolvedor = [&](std::optional<QString> resposta) {
        return [&chamadas, resposta]() -> QCoro::Task<std::optional<QString>> {
            ++chamadas;
            co_return resposta;
        };
    };
    using runtime_atualizacao_local::selecionarExecutavelRuntime;
    EXPECT_EQ(
        aguardar(selecionarExecutavelRuntime(resolvedor(embutido), {}, {raiz.path() + u"/nada"_s, npm})),
        npm);
    EXPECT_EQ(aguardar(selecionarExecutavelRuntime(resolvedor(embutido), {}, {raiz.path() + u"/nada"_s})),
              embutido);
    // A PATH answer that is not the shipped copy beats every alternative.
    EXPECT_EQ(aguardar(selecionarExecutavelRuntime(resolvedor(npm), {}, {embutido})), npm);
    // A PATH answer that names no file is no answer.
    EXPECT_EQ(aguardar(selecionarExecutavelRuntime(resolvedor(raiz.path() + u"/sumiu"_s), {}, {})),
              std::nullopt);
    EXPECT_EQ(chamadas, 4);
    // A preferred copy ends the search before the resolver.
    EXPECT_EQ(
        aguardar(selecionarExecutavelRuntime(resolvedor(npm), {raiz.path() + u"/nada"_s, embutido}, {})),
        embutido);
    EXPECT_EQ(chamadas, 4);
}

TEST_F(RuntimeExecutavel, ARelativeOrEmptyPathAnswerNeverRunsAFileOfTheWorkingFolder) {
    QTemporaryDir trabalho;
    const QString antes = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(trabalho.path()));
    // A file planted in the working folder under the client's name.
    agentes.instalar(trabalho.path(), u"codex"_s, u"codex"_s);
    // PATH holds ".": which answers "./codex".
    qputenv("PATH", ".:" + agentes.noPath().toUtf8());
    EXPECT_EQ(aguardar(RuntimeOficial::noPathParaTeste(u"codex"_s)), std::nullopt);
    EXPECT_EQ(executavel(u"codex"_s), std::nullopt);
    // A which that succeeds and prints nothing.
    qputenv("PATH", agentes.noPath().toUtf8());
    QFile which(agentes.noPath() + u"/which"_s);
    ASSERT_TRUE(which.open(QIODevice::WriteOnly | QIODevice::Truncate));
    which.write("#!/bin/sh\nexit 0\n");
    which.close();
    EXPECT_EQ(aguardar(RuntimeOficial::noPathParaTeste(u"codex"_s)), std::nullopt);
    EXPECT_EQ(executavel(u"codex"_s), std::nullopt);
    // The search then goes on with the alternatives.
    const QString npm = agentes.instalar(agentes.casa() + u"/.npm-global/bin"_s, u"codex"_s, u"codex"_s);
    EXPECT_EQ(executavel(u"codex"_s), npm);
    QDir::setCurrent(antes);
}

TEST_F(RuntimeExecutavel, WithoutHomeOnlyPathIsAsked) {
    agentes.instalar(localBin(), u"claude"_s, u"claude"_s);
    qunsetenv("HOME");
    EXPECT_EQ(executavel(u"claude"_s), std::nullopt);
    const QString doPath = agentes.instalar(agentes.noPath(), u"claude"_s, u"claude"_s);
    EXPECT_EQ(executavel(u"claude"_s), doPath);
    // Without HOME the qwen folders are built under the working folder.
    qunsetenv("HOME");
    const auto ambiente = RuntimeOficial::ambienteDoRuntime(u"qwen"_s);
    EXPECT_FALSE(ambiente.contains(u"HOME"_s));
    EXPECT_EQ(ambiente.value(u"QWEN_HOME"_s),
              u"./Library/Application Support/Chat Lumora IA/runtimes/qwen/home"_s);
}

TEST(RuntimeOrigem, TheOriginIsReadFromThePathAlone) {
    const struct {
        const char* caminho;
        OrigemDoCliente origem;
    } casos[] = {
        {"C:\\Users\\ana\\AppData\\Roaming\\npm\\codex.cmd", OrigemDoCliente::npm},
        {"/usr/local/lib/node_modules/@openai/codex/bin/codex", OrigemDoCliente::npm},
        {"/home/ana/.npm-global/bin/codex", OrigemDoCliente::npm},
        {"/home/ana/.local/bin/claude", OrigemDoCliente::instaladorOficial},
        {"/Applications/Lumora.app/Contents/Data/Runtime/Codex/codex", OrigemDoCliente::embutidoNoLumora},
        {"/x/data/runtime/codex/codex", OrigemDoCliente::embutidoNoLumora},
        {"C:\\Users\\ana\\AppData\\Local\\Microsoft\\WinGet\\Links\\codex.exe", OrigemDoCliente::winget},
        {"/opt/homebrew/bin/gemini", OrigemDoCliente::instaladorOficial},
    };
    for (const auto& c : casos)
        EXPECT_EQ(runtime_atualizacao_local::origemDoCliente(QString::fromUtf8(c.caminho)), c.origem)
            << c.caminho;
}

TEST(RuntimeAmbiente, TheExecutableFolderGoesFirstOnPathOnce) {
    using runtime_atualizacao_local::ambienteComExecutavelNoPath;
    const QMap<QString, QString> base{{u"PATH"_s, u"/usr/bin::/usr/bin:/bin"_s}, {u"HOME"_s, u"/h"_s}};
    auto caminho = [](const QMap<QString, QString>& a) { return a.value(u"PATH"_s); };
    EXPECT_EQ(caminho(ambienteComExecutavelNoPath(base, u"/opt/x/bin/codex"_s)),
              u"/opt/x/bin:/usr/bin:/bin"_s);
    EXPECT_EQ(caminho(ambienteComExecutavelNoPath(base, u"/bin/codex"_s)), u"/bin:/usr/bin"_s);
    EXPECT_EQ(caminho(ambienteComExecutavelNoPath(base, u"/codex"_s)), u"/:/usr/bin:/bin"_s);
    EXPECT_EQ(ambienteComExecutavelNoPath(base, u"codex"_s), base);
    EXPECT_EQ(caminho(ambienteComExecutavelNoPath({}, u"/opt/x/bin/codex"_s)), u"/opt/x/bin"_s);
    EXPECT_EQ(ambienteComExecutavelNoPath(base, u"/opt/x/bin/codex"_s).value(u"HOME"_s), u"/h"_s);
}

TEST(RuntimeAmbiente, EachQwenIdGetsItsOwnFoldersAndNoSecretsReachTheClient) {
    apoio::AgentesOficiais agentes;
    qputenv("OPENAI_API_KEY", "sk-segredo-do-aplicativo");
    qputenv("LUMORA_PONTE_MCP_TOKEN", "token-de-outro-turno");
    const auto zai = RuntimeOficial::ambienteDoRuntime(u"qwen-zai"_s);
    const auto deepseek = RuntimeOficial::ambienteDoRuntime(u"qwen-deepseek"_s);
    const QString raiz = agentes.casa() + u"/Library/Application Support/Chat Lumora IA/runtimes/"_s;
    EXPECT_EQ(zai.value(u"QWEN_HOME"_s), raiz + u"qwen-zai/home"_s);
    EXPECT_EQ(zai.value(u"QWEN_RUNTIME_DIR"_s), raiz + u"qwen-zai/runtime"_s);
    EXPECT_EQ(deepseek.value(u"QWEN_HOME"_s), raiz + u"qwen-deepseek/home"_s);
    const auto gemini = RuntimeOficial::ambienteDoRuntime(u"gemini"_s);
    EXPECT_FALSE(gemini.contains(u"QWEN_HOME"_s));
    EXPECT_FALSE(gemini.contains(u"QWEN_RUNTIME_DIR"_s));
    EXPECT_EQ(gemini.value(u"HOME"_s), agentes.casa());
    EXPECT_EQ(gemini.value(u"PATH"_s), agentes.noPath());
    for (const auto* a : {&zai, &gemini}) {
        EXPECT_FALSE(a->contains(u"OPENAI_API_KEY"_s));
        EXPECT_FALSE(a->contains(u"LUMORA_PONTE_MCP_TOKEN"_s));
    }
    qunsetenv("OPENAI_API_KEY");
    qunsetenv("LUMORA_PONTE_MCP_TOKEN");
    // Nothing is created until the environment is prepared for a child.
    EXPECT_FALSE(QFileInfo::exists(raiz + u"qwen-zai"_s));
    const mode_t umaskAntes = ::umask(0);
    const auto preparado = aguardar(RuntimeOficial::prepararAmbiente(u"qwen-zai"_s, u"/opt/q/bin/qwen"_s));
    EXPECT_TRUE(QFileInfo(raiz + u"qwen-zai/home"_s).isDir());
    EXPECT_TRUE(QFileInfo(raiz + u"qwen-zai/runtime"_s).isDir());
    // The profile's session is the person's alone, whatever the umask.
    for (const QString pasta :
         {raiz + u"qwen-zai"_s, raiz + u"qwen-zai/home"_s, raiz + u"qwen-zai/runtime"_s})
        EXPECT_EQ(QFileInfo(pasta).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
            << pasta.toStdString();
    EXPECT_EQ(preparado.value(u"PATH"_s), u"/opt/q/bin:"_s + agentes.noPath());
    ::umask(umaskAntes);
    // Existing folders are no failure; a file where a folder must be is.
    EXPECT_NO_THROW(aguardar(RuntimeOficial::prepararAmbiente(u"qwen-zai"_s, std::nullopt)));
    QDir().mkpath(raiz + u"qwen-deepseek"_s);
    criarArquivo(raiz + u"qwen-deepseek/home"_s);
    EXPECT_THROW(aguardar(RuntimeOficial::prepararAmbiente(u"qwen-deepseek"_s, std::nullopt)),
                 FalhaRuntimeOficial);
}

TEST(RuntimeAmbiente, ShortTextsAreCutAtFiveHundredCharacters) {
    const QString quinhentos(500, u'a');
    EXPECT_EQ(RuntimeOficial::curto(quinhentos), quinhentos);
    EXPECT_EQ(RuntimeOficial::curto(quinhentos + u'b'), quinhentos + u"…"_s);
    // A character outside the basic plane counts once and is never cut in half.
    QString largos;
    for (int i = 0; i < 501; ++i)
        largos += QString::fromUcs4(U"😀", 1);
    const QString curto = RuntimeOficial::curto(largos);
    EXPECT_EQ(curto.size(), 1000 + 1);
    EXPECT_TRUE(curto.endsWith(u"😀…"_s));
    EXPECT_EQ(RuntimeOficial::curto(largos.left(1000)), largos.left(1000));
}
