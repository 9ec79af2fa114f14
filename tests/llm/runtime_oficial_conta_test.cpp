/*
 * Drives the account, installation and lookup calls for the official clients against fake
 * command-line programs, and compares the results with the exact Portuguese texts expected. A
 * ClientesOficiais object supplies the fakes, markers set through marcar change what they answer,
 * and its counters tell how often a login or npm ran. The coroutines are run through
 * apoio::aguardar, so a refusal surfaces as a FalhaRuntimeOficial at the call. Steps inside a test
 * build on fakes and markers left by earlier steps, so their order matters. The progress and
 * address tables need no fake, since those functions take only values.
 */
#include "runtime_oficial/runtime_oficial_conta.h"

#include "apoio/clientes_oficiais.h"
#include "apoio/tarefa.h"
#include "core/base/relogio.h"
#include "runtime_oficial/runtime_oficial_versao.h"
#include "runtime_oficial/uso_conta_oficial.h"

#include <QDir>

#include <gtest/gtest.h>

// The rows share one set of fakes and are cumulative: a row's preparar changes only what differs
// from the row before. Moving or removing a row can change the outcome of later ones.
TEST(RuntimeOficialConta, TheStateOfEachKindOfClient) {
    apoio::ClientesOficiais clientes;
    const struct {
        const char* caso;
        const char* runtime;
        std::function<void()> preparar;
        // podeInformar does not depend on installation or connection: it is true for codex even
        // when the client is absent, and false for copilot, qwen-zai and muse although their
        // programs exist.
        bool instalado, conectado, podeInformar;
        const char* mensagem;
    } casos[] = {
        {"codex ausente", "codex", [] {}, false, false, true,
         "Cliente oficial codex não encontrado neste computador."},
        {"codex sem conta", "codex", [&] { clientes.codex(); }, true, false, true,
         "Cliente Codex instalado; conta ainda não conectada."},
        {"codex conectado", "codex", [&] { clientes.marcar("conectado", true); }, true, true, true,
         "Conectado como ana@exemplo.com · plano Plus"},
        {"codex com leitura recusada", "codex", [&] { clientes.marcar("falhar", true); }, true, false, true,
         "Não consegui consultar a conta Codex: token expirado"},
        {"claude conectado", "claude",
         [&] {
             // The "conectado" marker is still set from the codex rows, so creating claude and
             // clearing "falhar" is enough to get a connected account. The next row clears
             // "conectado" to get the opposite answer.
             clientes.claude();
             clientes.marcar("falhar", false);
         },
         true, true, true, "Conectado como bia@exemplo.com · plano Max"},
        {"claude sem conta", "claude", [&] { clientes.marcar("conectado", false); }, true, false, true,
         "Conta não conectada."},
        {"copilot só com versão", "copilot",
         [&] { clientes.soVersao("copilot", "GitHub Copilot CLI 0.0.330"); }, true, false, false,
         "GitHub Copilot CLI 0.0.330"},
        {"qwen sem saída", "qwen-zai", [&] { clientes.programas.criar(u"qwen"_qs, "exit 0"); }, true, false,
         false, "Cliente pronto."},
        {"muse que falha calado", "muse", [&] { clientes.programas.criar(u"muse"_qs, "exit 3"); }, true,
         false, false, "Conta não conectada."},
    };
    // The last two rows have silent programs, so the exit status alone picks the message: 0 gives
    // "Cliente pronto." and 3 gives "Conta não conectada.", both with instalado true and conectado
    // false.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        c.preparar();
        const EstadoRuntimeOficial e =
            apoio::aguardar(RuntimeOficial::estado(QString::fromLatin1(c.runtime)));
        EXPECT_EQ(e.instalado, c.instalado);
        EXPECT_EQ(e.conectado, c.conectado);
        EXPECT_EQ(e.podeInformarLogin, c.podeInformar);
        EXPECT_EQ(e.mensagem, QString::fromUtf8(c.mensagem));
    }
}

TEST(RuntimeOficialConta, SignInAndSignOutGoThroughTheClient) {
    UsoContaOficial uso;
    apoio::ClientesOficiais clientes;
    // No codex program has been created yet, so starting a login has to throw instead of returning
    // an empty result.
    EXPECT_THROW(apoio::aguardar(RuntimeOficial::iniciarLogin(u"codex"_qs)), FalhaRuntimeOficial);
    clientes.codex();
    const InicioLoginOficial inicio = apoio::aguardar(RuntimeOficial::iniciarLogin(u"codex"_qs));
    EXPECT_FALSE(inicio.jaConectado);
    EXPECT_EQ(inicio.endereco, u"https://auth.example.com/oauth"_qs);
    EXPECT_EQ(clientes.logins(), 1);
    clientes.marcar("conectado", true);
    // With the account already connected the login command must not run: the answer carries no
    // address, its message wraps the state's own text, and the login count stays at 1.
    const InicioLoginOficial ja = apoio::aguardar(RuntimeOficial::iniciarLogin(u"codex"_qs));
    EXPECT_TRUE(ja.jaConectado);
    EXPECT_FALSE(ja.endereco);
    EXPECT_EQ(ja.mensagem,
              u"Conta já conectada no cliente oficial. Conectado como ana@exemplo.com · plano Plus");
    EXPECT_EQ(clientes.logins(), 1);

    const ResultadoLogoutRuntime saida = apoio::aguardar(RuntimeOficial::desconectar(uso, u"codex"_qs));
    EXPECT_TRUE(saida.concluido);
    EXPECT_EQ(saida.mensagem, u"Conta desconectada do cliente oficial neste computador.");
    // The marker set above is a file in the fakes' folder. Its disappearance shows that the
    // sign-out reached the client and was not merely reported as done.
    EXPECT_FALSE(QFile::exists(clientes.pasta() + u"/conectado"_qs));

    // The text is printed only when the first two arguments are "auth logout", so finding it in
    // the exception also proves which command was run.
    clientes.programas.criar(u"copilot"_qs,
                             "[ \"$1 $2\" = 'auth logout' ] && echo 'not logged in' && exit 2");
    try {
        apoio::aguardar(RuntimeOficial::desconectar(uso, u"copilot"_qs));
        // Reached only if nothing was thrown; without it a sign-out that wrongly succeeded would
        // pass unnoticed.
        ADD_FAILURE() << "a recusa do cliente deveria falhar";
    } catch (const FalhaRuntimeOficial& f) {
        EXPECT_EQ(f.mensagem(), u"not logged in");
        // what() carries the prefix "Exception: " while mensagem() holds the bare text, so the two
        // are not interchangeable when shown to a user.
        EXPECT_EQ(QString::fromUtf8(f.what()), u"Exception: not logged in");
    }
    // A refusal with no output leaves nothing to quote, so the message falls back to the exit
    // code, here 4.
    clientes.programas.criar(u"claude"_qs, "exit 4");
    try {
        apoio::aguardar(RuntimeOficial::desconectar(uso, u"claude"_qs));
        ADD_FAILURE() << "a recusa do cliente deveria falhar";
    } catch (const FalhaRuntimeOficial& f) {
        EXPECT_EQ(f.mensagem(), u"O cliente oficial recusou a desconexão (código 4).");
    }
    try {
        apoio::aguardar(RuntimeOficial::desconectar(uso, u"gemini"_qs));
        ADD_FAILURE() << "sem cliente deveria falhar";
    } catch (const FalhaRuntimeOficial& f) {
        EXPECT_EQ(f.mensagem(), u"Cliente oficial gemini não encontrado.");
    }
}

TEST(RuntimeOficialConta, InstallingThroughTheOfficialPackage) {
    apoio::ClientesOficiais clientes;
    // A codex left in this folder by an earlier run would count as installed and the installer
    // would never be reached.
    QDir(QDir::home().filePath(u".npm-global"_qs)).removeRecursively();
    QList<ProgressoInstalacaoRuntime> eventos;
    // The callback appends to one list shared by the whole test, which is why the list is cleared
    // before the run whose events are compared.
    auto anotar = [&](ProgressoInstalacaoRuntime p) { eventos << p; };

    // Without npm nothing runs.
    ResultadoInstalacaoRuntime r = apoio::aguardar(RuntimeOficial::instalar(u"codex"_qs, anotar));
    EXPECT_FALSE(r.sucesso);
    EXPECT_TRUE(eventos.isEmpty());
    r = apoio::aguardar(RuntimeOficial::instalar(u"muse"_qs, anotar));
    EXPECT_EQ(r.mensagem, u"Este cliente não oferece instalação automática neste computador.");

    clientes.npm();
    // The failing install must hand back the lines npm printed, joined by newlines, and not a
    // generic text.
    clientes.marcar("falhar-instalacao", true);
    r = apoio::aguardar(RuntimeOficial::instalar(u"codex"_qs, anotar));
    EXPECT_FALSE(r.sucesso);
    EXPECT_EQ(r.mensagem, u"npm http fetch GET 200 pacote\nnpm ERR! code EACCES\nnpm ERR! sem permissão");

    eventos.clear();
    clientes.marcar("falhar-instalacao", false);
    r = apoio::aguardar(RuntimeOficial::instalar(u"codex"_qs, anotar));
    EXPECT_TRUE(r.sucesso);
    EXPECT_EQ(r.mensagem, u"Cliente oficial instalado com sucesso.");
    QStringList etapas;
    // A missing fraction means progress is unknown: the three "Instalando" events have none, while
    // the steps around them report 0.08, 0.92 and 1.0.
    QList<std::optional<double>> fracoes;
    for (const auto& e : eventos) {
        etapas << e.etapa;
        fracoes << e.fracao;
    }
    EXPECT_EQ(etapas,
              (QStringList{u"Preparando instalação"_qs, u"Instalando"_qs, u"Instalando"_qs, u"Instalando"_qs,
                           u"Verificando instalação"_qs, u"Instalação concluída"_qs}));
    EXPECT_EQ(fracoes,
              (QList<std::optional<double>>{0.08, std::nullopt, std::nullopt, std::nullopt, 0.92, 1.0}));
    EXPECT_EQ(eventos[2].detalhe, u"npm http fetch GET 200 pacote");
    // The new copy must be found under the home folder's npm prefix, which ties the installer's
    // target to the lookup's list of folders.
    EXPECT_EQ(apoio::aguardar(RuntimeOficial::executavel(u"codex"_qs)),
              QDir::home().filePath(u".npm-global/bin/codex"_qs));
    EXPECT_EQ(apoio::aguardar(RuntimeOficial::versaoInstalada(u"codex"_qs)), u"1.0.0");

    // Installed already: the installer does not run again.
    const int antes = clientes.vezes("npm");
    r = apoio::aguardar(RuntimeOficial::instalar(u"codex"_qs, anotar));
    EXPECT_TRUE(r.sucesso);
    EXPECT_EQ(r.mensagem, u"Cliente oficial codex já está instalado.");
    EXPECT_EQ(clientes.vezes("npm"), antes);
    QDir(QDir::home().filePath(u".npm-global"_qs)).removeRecursively();
}

TEST(RuntimeOficialConta, EstimatedProgressAndSafeAddresses) {
    const struct {
        const char* runtime;
        qint64 ms;
        std::optional<double> fracao;
        double visual;
        // The remaining time is 0 exactly at the expected end and absent one millisecond later. It
        // ignores the reported fraction: at 10 s codex has 80 s left in all three rows that carry
        // one.
        std::optional<qint64> resta;
    } casos[] = {
        {"codex", 0, std::nullopt, 0.12, 90'000},
        {"codex", 45'000, std::nullopt, 0.50, 45'000},
        {"codex", 90'000, std::nullopt, 0.88, 0},
        {"codex", 90'001, std::nullopt, 0.88, std::nullopt},
        {"claude", 500'000, std::nullopt, 0.88, std::nullopt},
        {"gemini", 90'000, std::nullopt, 0.50, 90'000},
        {"copilot", 60'000, std::nullopt, 0.50, 60'000},
        {"qwen", 60'000, std::nullopt, 0.50, 60'000},
        {"codex", 10'000, 0.92, 0.92, 80'000},
        {"codex", 10'000, 1.7, 1.0, 80'000},
        {"codex", 10'000, -0.3, 0.0, 80'000},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.runtime) + " " + std::to_string(c.ms));
        const QString id = QString::fromLatin1(c.runtime);
        // A reported fraction replaces the estimate and is clamped to 0..1, so 1.7 becomes 1.0 and
        // -0.3 becomes 0.0.
        EXPECT_NEAR(runtime_oficial::progressoVisualDaInstalacao(c.ms, c.fracao, id), c.visual, 1e-9);
        EXPECT_EQ(runtime_oficial::tempoRestanteVisualDaInstalacao(c.ms, id), c.resta);
    }
    const struct {
        const char* endereco;
        bool seguro;
    } enderecos[] = {
        {"https://auth.example.com/oauth?x=1", true},
        {"http://localhost:1455/auth", true},
        {"http://127.0.0.1:1455/auth", true},
        {"http://[::1]:1455/", true},
        {"http://auth.example.com/", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"", false},
        {"https://", false},
    };
    for (const auto& e : enderecos) {
        SCOPED_TRACE(e.endereco);
        EXPECT_EQ(runtime_oficial::enderecoSeguroParaAbrir(QString::fromUtf8(e.endereco)), e.seguro);
    }
}

// The folders searched before PATH can be replaced: a test's fake client is the one found,
// never a client installed on the machine.
TEST(RuntimeOficialConta, TheFoldersSearchedBeforeThePathCanBeReplaced) {
    // The same program name exists in two folders, so the path returned tells which folder was
    // searched first.
    apoio::ClientesOficiais noPath;
    noPath.programas.criar(QStringLiteral("cliente-de-teste"), QByteArrayLiteral("#!/bin/sh\n"));
    apoio::ProgramasFalsos antes;
    antes.criar(QStringLiteral("cliente-de-teste"), QByteArrayLiteral("#!/bin/sh\n"));
    const QString doPath = QDir(noPath.pasta()).filePath(QStringLiteral("cliente-de-teste"));
    const QString daPasta = QDir(antes.pasta()).filePath(QStringLiteral("cliente-de-teste"));

    EXPECT_EQ(runtime_oficial::localizarExecutavel(QStringLiteral("cliente-de-teste")), doPath);
    // The accessor returns a reference to shared state, so the assignment holds for later lookups
    // until it is assigned again.
    runtime_oficial::pastasAntesDoPathParaTeste() = QStringList{antes.pasta()};
    EXPECT_EQ(runtime_oficial::localizarExecutavel(QStringLiteral("cliente-de-teste")), daPasta);
    // An empty list means no folder comes before PATH, so the PATH copy wins again.
    runtime_oficial::pastasAntesDoPathParaTeste() = QStringList{};
    EXPECT_EQ(runtime_oficial::localizarExecutavel(QStringLiteral("cliente-de-teste")), doPath);
    // A program found nowhere gives an empty string, not an exception.
    EXPECT_TRUE(runtime_oficial::localizarExecutavel(QStringLiteral("nao-existe-em-lugar-nenhum")).isEmpty());
}
