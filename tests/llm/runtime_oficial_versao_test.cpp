// Versions, the registry's newest release, the update plans and the update itself, against
// real processes (stand-in clients and updaters as sh scripts) and a loopback stand-in of the
// npm registry: numeric comparison, a forged or oversized registry answer, one update at a
// time, the last lines kept and cleaned, the updater stopped at its limit, and success
// decided by the versions alone.

#include "runtime_oficial/runtime_oficial_versao.h"

#include "apoio/agentes_oficiais.h"
#include "apoio/servidor_simulado.h"
#include "apoio/tarefa.h"
#include "runtime_oficial/runtime_atualizacao_local.h"
#include "runtime_oficial/runtime_oficial_conta.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

class RuntimeAtualizacao : public ::testing::Test {
protected:
    void SetUp() override {
        runtime_oficial::pastasAntesDoPathParaTeste() = QStringList{};
        registroAntes = RuntimeOficial::enderecoDoRegistroNpm();
        limitesAntes = RuntimeOficial::limitesDaAtualizacao();
        RuntimeOficial::enderecoDoRegistroNpm() = registro.url() + u'/';
        publicar("2.0.0");
        // What the stand-in updaters call, beside the fakes' own PATH.
        for (const char* p : {"sleep", "touch"}) {
            const QString real =
                QStandardPaths::findExecutable(QString::fromLatin1(p), {u"/usr/bin"_s, u"/bin"_s});
            QFile::link(real, agentes.noPath() + u'/' + QString::fromLatin1(p));
        }
    }
    void TearDown() override {
        RuntimeOficial::enderecoDoRegistroNpm() = registroAntes;
        RuntimeOficial::limitesDaAtualizacao() = limitesAntes;
        runtime_oficial::pastasAntesDoPathParaTeste().reset();
    }

    void publicar(const QByteArray& versao) {
        registro.roteirizar("GET", u"*"_s, apoio::Roteiro::json(200, "{\"version\":\"" + versao + "\"}"));
    }
    static void escrever(const QString& caminho, const QByteArray& corpo) {
        QDir().mkpath(QFileInfo(caminho).path());
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(corpo);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QByteArray versaoGuardada() const { return (agentes.casa() + u"/versao"_s).toUtf8(); }
    // A vendor-installed claude in ~/.local/bin: "--version" prints the kept version and
    // "update" runs `atualizador` (sh text) with $V the kept version's file.
    QString claudeDoFornecedor(const QByteArray& versao, const QByteArray& atualizador) {
        escrever(agentes.casa() + u"/versao"_s, versao + "\n");
        const QString caminho = agentes.casa() + u"/.local/bin/claude"_s;
        escrever(caminho,
                 "#!/bin/sh\nV='" + versaoGuardada() +
                     "'\n"
                     "if [ \"$1\" = --version ]; then echo \"$(cat \"$V\") (Claude Code)\"; exit 0; fi\n"
                     "if [ \"$1\" = update ]; then\n" +
                     atualizador + "\nfi\nexit 3\n");
        return caminho;
    }
    ResultadoAtualizacaoRuntime atualizar(const QString& id, QStringList* linhas = nullptr) {
        return aguardar(RuntimeOficial::atualizar(id, [linhas](QString l) {
            if (linhas) *linhas << l;
        }));
    }

    apoio::AgentesOficiais agentes;
    apoio::ServidorSimulado registro;
    QString registroAntes;
    RuntimeOficial::LimitesDaAtualizacao limitesAntes;
};

} // namespace

TEST(RuntimeVersoes, NumericVersionsAreComparedPartByPartAndOnlyAsTriples) {
    using runtime_atualizacao_local::compararVersoes;
    using runtime_atualizacao_local::versaoNumerica;
    const struct {
        const char* a;
        const char* b;
        int esperado;
    } casos[] = {
        {"0.9.10", "0.10.0", -1},
        {"1.2", "1.3.0", 0},
        {"v2.0.1-beta", "2.0.1", 0},
        {"1.10.0", "1.9.99", 1},
        {"codex-cli 0.46.0", "0.46.0", 0},
        {"", "1.0.0", 0},
        {"99999999999999999999.0.0", "1.0.0", -1},
    };
    for (const auto& c : casos)
        EXPECT_EQ(compararVersoes(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.esperado)
            << c.a << " vs " << c.b;
    EXPECT_EQ(versaoNumerica(u"codex-cli 0.46.0 (build 7)"_s), u"0.46.0");
    EXPECT_EQ(versaoNumerica(u"1.2.3-beta.4"_s), u"1.2.3");
    EXPECT_EQ(versaoNumerica(u"versão 1.2"_s), QString());
}

TEST(RuntimeVersoes, UpdatePlansFollowTheExecutablesOriginAndNeverRunADownloadedScript) {
    // npm-installed claude: npm itself, no shell, under the prefix it was found in; the manual
    // step is its command.
    const QString npmClaude = u"/usr/lib/node_modules/@anthropic-ai/claude-code/cli.js"_s;
    const PlanoInstalacaoRuntime npm = RuntimeOficial::planoDeAtualizacao(u"claude"_s, npmClaude);
    EXPECT_EQ(npm.programa, u"npm");
    EXPECT_EQ(npm.argumentos, (QStringList{u"install"_s, u"-g"_s, u"--prefix"_s, u"/usr"_s,
                                           u"@anthropic-ai/claude-code@latest"_s}));
    EXPECT_EQ(RuntimeOficial::passoManualDeAtualizacao(u"claude"_s, npmClaude),
              u"npm install -g --prefix /usr @anthropic-ai/claude-code@latest");
    // The link in a home prefix names the same prefix; a path that names none adds none.
    EXPECT_EQ(
        RuntimeOficial::planoDeAtualizacao(u"codex"_s, u"/h/.npm-global/bin/codex"_s).argumentos,
        (QStringList{u"install"_s, u"-g"_s, u"--prefix"_s, u"/h/.npm-global"_s, u"@openai/codex@latest"_s}));
    EXPECT_EQ(RuntimeOficial::planoDeAtualizacao(u"gemini"_s, u"/opt/x/npm/gemini"_s).argumentos,
              (QStringList{u"install"_s, u"-g"_s, u"@google/gemini-cli@latest"_s}));
    // The vendor's claude updates itself; its path is quoted for a shell, quotes and all.
    EXPECT_EQ(RuntimeOficial::planoDeAtualizacao(u"claude"_s, u"/home/a/.local/bin/claude"_s).argumentos,
              QStringList{u"update"_s});
    EXPECT_EQ(RuntimeOficial::passoManualDeAtualizacao(u"claude"_s, u"/home/a/.local/bin/claude"_s),
              u"'/home/a/.local/bin/claude' update");
    EXPECT_EQ(RuntimeOficial::passoManualDeAtualizacao(u"claude"_s, u"/tmp/o'x/claude"_s),
              u"'/tmp/o'\"'\"'x/claude' update");
    // codex from the vendor's script would be installed again by a script piped into a
    // shell: that plan is marked, and the manual step is the installation page.
    const PlanoInstalacaoRuntime codex =
        RuntimeOficial::planoDeAtualizacao(u"codex"_s, u"/opt/codex/bin/codex"_s);
    EXPECT_TRUE(codex.rodaScriptBaixado);
    EXPECT_EQ(RuntimeOficial::passoManualDeAtualizacao(u"codex"_s, u"/opt/codex/bin/codex"_s),
              RuntimeOficial::paginaDeInstalacao(u"codex"_s).toString());
    EXPECT_FALSE(
        RuntimeOficial::planoDeAtualizacao(u"codex"_s, u"/h/.npm-global/bin/codex"_s).rodaScriptBaixado);
    EXPECT_EQ(
        RuntimeOficial::planoDeAtualizacao(u"copilot"_s, u"C:/Users/a/AppData/Local/Microsoft/WinGet/x.exe"_s)
            .programa,
        u"winget.exe");
    // muse has no update: the plan fails with its text, the manual step is the page.
    try {
        RuntimeOficial::planoDeAtualizacao(u"muse"_s, u"/usr/bin/muse"_s);
        ADD_FAILURE() << "muse got an update plan";
    } catch (const ErroDeEstado& e) {
        EXPECT_EQ(e.mensagem(), u"Cliente sem atualização automática: muse");
    }
    EXPECT_EQ(RuntimeOficial::passoManualDeAtualizacao(u"muse"_s, u"/usr/bin/muse"_s),
              RuntimeOficial::paginaDeInstalacao(u"muse"_s).toString());
    EXPECT_TRUE(RuntimeOficial::paginaDeInstalacao(u"claude"_s).scheme() == u"https");
    // The plan run is this computer's own form, not always the macOS one.
    EXPECT_EQ(runtime_atualizacao_local::plataformaAtual(), u"linux");
    const PlanoInstalacaoRuntime windows =
        RuntimeOficial::planoDeAtualizacao(u"gemini"_s, u"C:/x/gemini.cmd"_s, u"windows"_s);
    EXPECT_EQ(windows.programa, u"cmd.exe");
    EXPECT_EQ(windows.argumentos, (QStringList{u"/d"_s, u"/c"_s, u"npm"_s, u"install"_s, u"-g"_s,
                                               u"@google/gemini-cli@latest"_s}));
    EXPECT_EQ(RuntimeOficial::passoManualDeAtualizacao(u"gemini"_s, u"/usr/bin/gemini"_s),
              u"npm install -g --prefix /usr @google/gemini-cli@latest");
}

TEST(RuntimeVersoes, AnUpdatesOutcomeIsDecidedByTheVersionsNotTheExitCode) {
    using runtime_atualizacao_local::avaliarAtualizacaoRuntime;
    const struct {
        const char* antes;
        int codigo;
        const char* depois;
        const char* saida;
        const char* ultima;
        bool sucesso;
        QString mensagem;
    } casos[] = {
        {"1.0.0", 1, "1.1.0", "", "", true, u"Atualizado de 1.0.0 para 1.1.0."_s},
        {"", 0, "1.0.0", "", "", true, u"Atualizado para 1.0.0."_s},
        {"2.1.0", 0, "2.1.0", "", "2.1.0", true, u"Já está na versão mais nova (2.1.0)."_s},
        {"2.1.0", 0, "2.0.0", "", "1.0.0", false, QString::fromUtf16(RuntimeOficial::kFicouMaisAntiga)},
        {"2.1.0", 0, "", "", "", false, QString::fromUtf16(RuntimeOficial::kSemVersaoDepois)},
        {"2.1.0", 1, "2.1.0", "npm ERR! EACCES x", "3.0.0", false,
         QString::fromUtf16(RuntimeOficial::kSemPermissao)},
        {"2.1.0", 1, "2.1.0", "getaddrinfo ENOTFOUND", "", false,
         QString::fromUtf16(RuntimeOficial::kSemRede)},
        {"2.1.0", -1, "2.1.0", "", "3.0.0", false, QString::fromUtf16(RuntimeOficial::kNaoConcluiu)},
        {"2.1.0", 0, "2.1.0", "Updated!", "3.0.0", false, QString::fromUtf16(RuntimeOficial::kMesmaVersao)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensagem.toStdString());
        const ResultadoAtualizacaoRuntime r =
            avaliarAtualizacaoRuntime(QString::fromUtf8(c.antes), c.codigo, QString::fromUtf8(c.depois),
                                      u"passo"_s, QString::fromUtf8(c.saida), QString::fromUtf8(c.ultima));
        EXPECT_EQ(r.sucesso, c.sucesso);
        EXPECT_EQ(r.mensagem, c.mensagem);
        EXPECT_EQ(r.passoManual, c.sucesso ? QString() : u"passo"_s);
        EXPECT_EQ(r.versaoAntes, QString::fromUtf8(c.antes));
        EXPECT_EQ(r.versaoDepois, QString::fromUtf8(c.depois));
    }
}

TEST_F(RuntimeAtualizacao, TheRegistrysLatestIsReadBoundedAndAnyOtherAnswerIsEmpty) {
    EXPECT_EQ(aguardar(RuntimeOficial::ultimaVersaoPublicada(u"codex"_s)), u"2.0.0");
    ASSERT_EQ(registro.pedidos().size(), 1);
    EXPECT_EQ(registro.pedidos()[0].alvo, "/@openai%2Fcodex/latest");
    EXPECT_EQ(registro.pedidos()[0].cabecalho("accept"), "application/json");

    const struct {
        const char* nome;
        apoio::Roteiro roteiro;
        QString esperado;
    } casos[] = {
        {"not found", apoio::Roteiro::json(404, "{\"version\":\"9.0.0\"}"), QString()},
        {"a forged version text", apoio::Roteiro::json(200, "{\"version\":\"3.1.4; rm -rf ~\"}"), u"3.1.4"_s},
        {"not an object", apoio::Roteiro::json(200, "[\"9.0.0\"]"), QString()},
        {"no version", apoio::Roteiro::json(200, "{\"name\":\"x\"}"), QString()},
        {"malformed", apoio::Roteiro::json(200, "{\"version\":"), QString()},
        {"oversized",
         apoio::Roteiro::json(200, "{\"version\":\"9.0.0\",\"x\":\"" + QByteArray(80'000, 'a') + "\"}"),
         QString()},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        registro.roteirizar("GET", u"*"_s, c.roteiro);
        EXPECT_EQ(aguardar(RuntimeOficial::ultimaVersaoPublicada(u"claude"_s)), c.esperado);
    }
    // A client without a package asks nothing.
    registro.limparPedidos();
    EXPECT_EQ(aguardar(RuntimeOficial::ultimaVersaoPublicada(u"muse"_s)), QString());
    EXPECT_TRUE(registro.pedidos().isEmpty());
}

TEST_F(RuntimeAtualizacao, AnUpdateKeepsItsLastSixLinesCleanedAndSucceedsOnlyOnANewerVersion) {
    const QByteArray casa = agentes.casa().toUtf8();
    // Ten lines: the first names a permission failure that falls out of the kept six; one
    // names the home folder; one is far too long.
    QByteArray linhas = "echo 'npm ERR! EACCES no início'\n";
    for (int i = 2; i <= 8; ++i)
        linhas += "echo 'linha " + QByteArray::number(i) + "'\n";
    linhas += "echo \"instalado em $HOME/.local/bin\"\n";
    linhas += "printf '%0300d\\n' 7\n";
    claudeDoFornecedor("1.0.0", linhas + "echo 1.1.0 > \"$V\"\nexit 1");
    QStringList vistas;
    const ResultadoAtualizacaoRuntime r = atualizar(u"claude"_s, &vistas);
    EXPECT_TRUE(r.sucesso) << r.mensagem;
    EXPECT_EQ(r.mensagem, u"Atualizado de 1.0.0 para 1.1.0.");
    EXPECT_TRUE(r.passoManual.isEmpty());
    ASSERT_EQ(vistas.size(), 10);
    EXPECT_EQ(vistas[8], u"instalado em [pasta pessoal]/.local/bin");
    EXPECT_EQ(vistas[9].size(), 241);
    EXPECT_TRUE(vistas[9].endsWith(u"…"_s));
    for (const QString& l : vistas)
        EXPECT_FALSE(l.contains(QString::fromUtf8(casa))) << l;

    // The same ten lines with the version left as it was: the permission line is not among
    // the kept six, so the judgement reads the plain "same version" case.
    claudeDoFornecedor("1.1.0", linhas + "exit 0");
    const ResultadoAtualizacaoRuntime mesma = atualizar(u"claude"_s);
    EXPECT_FALSE(mesma.sucesso);
    EXPECT_EQ(mesma.mensagem, QString::fromUtf16(RuntimeOficial::kMesmaVersao));
    EXPECT_EQ(mesma.passoManual, u'\'' + agentes.casa() + u"/.local/bin/claude' update"_s);
}

TEST_F(RuntimeAtualizacao, AForgedSuccessOrADowngradeIsNotAnUpdate) {
    // The updater says it updated and exits 0, but the client still answers the old version.
    claudeDoFornecedor("1.0.0", "echo 'Successfully updated to 9.9.9'\nexit 0");
    const ResultadoAtualizacaoRuntime forjada = atualizar(u"claude"_s);
    EXPECT_FALSE(forjada.sucesso);
    EXPECT_EQ(forjada.versaoDepois, u"1.0.0");
    EXPECT_EQ(forjada.mensagem, QString::fromUtf16(RuntimeOficial::kMesmaVersao));

    claudeDoFornecedor("1.5.0", "echo 1.4.0 > \"$V\"\nexit 0");
    const ResultadoAtualizacaoRuntime antiga = atualizar(u"claude"_s);
    EXPECT_FALSE(antiga.sucesso);
    EXPECT_EQ(antiga.mensagem, QString::fromUtf16(RuntimeOficial::kFicouMaisAntiga));

    // A codex from the vendor's script would be updated by a downloaded script: nothing runs.
    const QByteArray marca = (agentes.casa() + u"/rodou"_s).toUtf8();
    escrever(agentes.casa() + u"/.local/bin/codex"_s,
             "#!/bin/sh\nif [ \"$1\" = --version ]; then echo 'codex-cli 0.40.0'; exit 0; fi\ntouch '" +
                 marca + "'\n");
    const ResultadoAtualizacaoRuntime codex = atualizar(u"codex"_s);
    EXPECT_FALSE(codex.sucesso);
    EXPECT_EQ(codex.mensagem, QString::fromUtf16(RuntimeOficial::kSemAutomatica));
    EXPECT_EQ(codex.passoManual, RuntimeOficial::paginaDeInstalacao(u"codex"_s).toString());
    EXPECT_EQ(codex.versaoAntes, u"0.40.0");
    EXPECT_FALSE(QFile::exists(QString::fromUtf8(marca)));
}

TEST_F(RuntimeAtualizacao, OneUpdateAtATimeAndAnUpdaterPastItsLimitIsStopped) {
    RuntimeOficial::limitesDaAtualizacao().atualizadorMs = 1'500;
    const QByteArray pid = (agentes.casa() + u"/pid"_s).toUtf8();
    claudeDoFornecedor("1.0.0", "echo $$ > '" + pid + "'\necho 'baixando'\nexec sleep 30");
    QStringList vistas;
    QCoro::Task<ResultadoAtualizacaoRuntime> primeira =
        RuntimeOficial::atualizar(u"claude"_s, [&vistas](QString l) { vistas << l; });
    // A second request while the first runs answers at once, without waiting for it.
    const ResultadoAtualizacaoRuntime segunda = atualizar(u"claude"_s);
    EXPECT_FALSE(segunda.sucesso);
    EXPECT_EQ(segunda.mensagem, QString::fromUtf16(RuntimeOficial::kEmAndamento));
    EXPECT_TRUE(segunda.versaoAntes.isEmpty());
    EXPECT_TRUE(segunda.versaoDepois.isEmpty());
    EXPECT_TRUE(segunda.passoManual.isEmpty());

    const ResultadoAtualizacaoRuntime r = aguardar(std::move(primeira));
    EXPECT_FALSE(r.sucesso);
    EXPECT_EQ(r.mensagem, QString::fromUtf16(RuntimeOficial::kNaoConcluiu));
    EXPECT_EQ(r.versaoAntes, u"1.0.0");
    EXPECT_EQ(vistas, QStringList{u"baixando"_s});
    QFile f(QString::fromUtf8(pid));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const qint64 numero = f.readAll().trimmed().toLongLong();
    ASSERT_GT(numero, 1);
    EXPECT_FALSE(QFileInfo::exists(u"/proc/"_s + QString::number(numero) + u"/cmdline"_s))
        << "the updater outlived its limit";

    // The flag is free again once it ended.
    claudeDoFornecedor("1.0.0", "echo 1.0.1 > \"$V\"");
    EXPECT_TRUE(atualizar(u"claude"_s).sucesso);
}
