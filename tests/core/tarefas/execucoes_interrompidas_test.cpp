#include "apoio/banco_de_teste.h"
#include "core/app_state/servicos.h"
#include "core/tarefas/execucoes_interrompidas.h"

#include "apoio/impressao.h"
#include "apoio/tarefa.h"
#include "core/base/janela_secundaria.h"
#include "core/base/relogio.h"
#include "data/db.h"
#include "plataforma/instancia_unica.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

constexpr qint64 kAgora = 1'700'000'500'000;
// The data folder the second process starts on.
constexpr char kVarDoFilho[] = "LUMORA_INTERROMPIDAS_FILHO";
// Set in the process that stands for another main window.
constexpr char kVarDoServidor[] = "LUMORA_INTERROMPIDAS_SERVIDOR";

class ExecucoesInterrompidas : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pasta.isValid() && execucao.isValid());
        runtimeAntes = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(execucao.path()));
        relogio::RelogioManual::instalar(kAgora);
        apoio::reiniciarBanco({pasta.path()});
        Conversation c(u"c"_qs, u"Conversa"_qs, u"p"_qs, u"m"_qs, 1, 1, {});
        apoio::aguardar(servicos::db().upsertConversation(c));
        gravar(mensagem(u"pedido"_qs, u"user"_qs, u"completed"_qs, u"Conte a história"_qs, 100));
        gravar(mensagem(u"cortada"_qs, u"assistant"_qs, u"streaming"_qs, u"Era uma vez"_qs, 200));
        // Killed before its first piece of text.
        gravar(mensagem(u"vazia"_qs, u"assistant"_qs, u"streaming"_qs, QString(), 300));
        gravar(mensagem(u"pronta"_qs, u"assistant"_qs, u"completed"_qs, u"Fim."_qs, 50));
    }
    void TearDown() override {
        instancia.pararDeServir();
        janela_secundaria::desmarcarParaTeste();
        apoio::reiniciarBanco();
        relogio::RelogioManual::desinstalar();
        qputenv("XDG_RUNTIME_DIR", runtimeAntes);
    }

    static Message mensagem(const QString& id, const QString& papel, const QString& status,
                            const QString& texto, qint64 em) {
        QList<ContentPart> partes;
        if (!texto.isEmpty()) partes << ContentPart::text(texto);
        Message m(id, u"c"_qs, papel, partes, em, em);
        m.status = status;
        return m;
    }
    static void gravar(const Message& m) { apoio::aguardar(servicos::db().upsertMessage(m)); }
    static Message lida(const QString& id) {
        for (const Message& m : apoio::aguardar(servicos::db().listMessages(u"c"_qs)))
            if (m.id == id) return m;
        ADD_FAILURE() << "no message " << id.toStdString();
        return mensagem(id, {}, {}, {}, 0);
    }
    static QStringList estados() {
        QStringList r;
        for (const Message& m : apoio::aguardar(servicos::db().listMessages(u"c"_qs)))
            r << m.id + u'=' + m.status;
        return r;
    }

    QTemporaryDir pasta;
    QTemporaryDir execucao;
    QByteArray runtimeAntes;
    // This process's single-instance socket, serving only where a case makes it.
    InstanciaUnica instancia;
};

} // namespace

TEST_F(ExecucoesInterrompidas, TheStartClosesEveryAnswerLeftStreamingAndKeepsItsText) {
    EXPECT_EQ(apoio::aguardar(execucoes_interrompidas::recuperar(servicos::db(), instancia)), 2);
    for (const QString& id : {u"cortada"_qs, u"vazia"_qs}) {
        const Message m = lida(id);
        EXPECT_EQ(m.status, u"blocked") << id.toStdString();
        EXPECT_EQ(m.error, u"execucao_interrompida: o aplicativo fechou antes da confirmação final"_qs);
        EXPECT_EQ(m.updatedAt, kAgora);
    }
    EXPECT_EQ(lida(u"cortada"_qs).text(), u"Era uma vez");
    EXPECT_EQ(lida(u"pronta"_qs).status, u"completed");
    EXPECT_FALSE(lida(u"pronta"_qs).error);
    EXPECT_EQ(lida(u"pedido"_qs).updatedAt, 100);
    EXPECT_TRUE(apoio::aguardar(servicos::db().listMessagesEmAndamento()).isEmpty());
    // A second start finds nothing left to close.
    EXPECT_EQ(apoio::aguardar(execucoes_interrompidas::recuperar(servicos::db(), instancia)), 0);
}

// Run as a second process by the test below: another main window of this person, serving
// the single-instance socket until it is killed (it never takes the home's lock).
TEST(ExecucoesInterrompidasFilho, ServesTheSocketAndKeepsRunning) {
    if (qEnvironmentVariable(kVarDoServidor).isEmpty()) GTEST_SKIP() << "só como segundo processo";
    InstanciaUnica instancia;
    if (!instancia.servir([](QString) {})) GTEST_FAIL() << "não consegui servir";
    std::fputs("pronto\n", stdout);
    std::fflush(stdout);
    apoio::girarAte([] { return false; }, 600'000);
}

// Their answers may be streaming for real: a floating window, or a second start while another
// main window answers on the socket, leaves them alone. The socket this very start serves (a
// main start claims it before its boot) is no other window.
TEST_F(ExecucoesInterrompidas, NothingIsClosedWhileAnotherMainWindowMayStillBeStreaming) {
    const QStringList antes = estados();
    janela_secundaria::marcarJanelaSecundaria();
    EXPECT_EQ(apoio::aguardar(execucoes_interrompidas::recuperar(servicos::db(), instancia)), 0);
    janela_secundaria::desmarcarParaTeste();

    QProcess outra;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QString::fromLatin1(kVarDoServidor), u"1"_qs);
    outra.setProcessEnvironment(ambiente);
    outra.start(QCoreApplication::applicationFilePath(),
                {u"--gtest_filter=ExecucoesInterrompidasFilho.ServesTheSocketAndKeepsRunning"_qs});
    ASSERT_TRUE(outra.waitForStarted());
    QByteArray saida;
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            saida += outra.readAllStandardOutput();
            return saida.contains("pronto\n") || outra.state() == QProcess::NotRunning;
        },
        240'000));
    ASSERT_TRUE(saida.contains("pronto\n")) << saida.constData() << outra.readAllStandardError().constData();
    EXPECT_FALSE(instancia.servir([](QString) {})) << "the other window holds the socket";
    EXPECT_EQ(apoio::aguardar(execucoes_interrompidas::recuperar(servicos::db(), instancia)), 0);
    EXPECT_EQ(estados(), antes);

    // That window is gone and this start serves the socket itself: it closes them.
    ::kill(pid_t(outra.processId()), SIGKILL);
    ASSERT_TRUE(outra.waitForFinished(60'000));
    ASSERT_TRUE(instancia.servir(nullptr));
    ASSERT_TRUE(instancia_unica::janelaPrincipalResponde());
    EXPECT_EQ(apoio::aguardar(execucoes_interrompidas::recuperar(servicos::db(), instancia)), 2);
    EXPECT_EQ(lida(u"cortada"_qs).status, u"blocked");
    // The home's lock is taken for this process's life.
    EXPECT_TRUE(QFileInfo::exists(QDir(pasta.path()).filePath(u"lumora.trava"_qs)));
}

// Run as a second process by the test below: the start-up step of a program on the same
// data folder, which then keeps running (its answers live) until it is killed.
TEST(ExecucoesInterrompidasFilho, StartsOnTheHomeAndKeepsRunning) {
    const QString pasta = qEnvironmentVariable(kVarDoFilho);
    if (pasta.isEmpty()) GTEST_SKIP() << "só como segundo processo";
    apoio::reiniciarBanco({pasta});
    const InstanciaUnica instancia;
    apoio::aguardar(execucoes_interrompidas::recuperar(servicos::db(), instancia), 600'000);
    std::fputs("pronto\n", stdout);
    std::fflush(stdout);
    apoio::girarAte([] { return false; }, 600'000);
}

// A program whose window is frozen answers no socket: here it is stopped outright, and its
// streaming answers are still left alone while it lives.
TEST_F(ExecucoesInterrompidas, AStoppedProgramOnTheSameHomeKeepsItsStreamingAnswers) {
    QProcess filho;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QString::fromLatin1(kVarDoFilho), pasta.path());
    filho.setProcessEnvironment(ambiente);
    filho.start(QCoreApplication::applicationFilePath(),
                {u"--gtest_filter=ExecucoesInterrompidasFilho.StartsOnTheHomeAndKeepsRunning"_qs});
    ASSERT_TRUE(filho.waitForStarted());
    QByteArray saida;
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            saida += filho.readAllStandardOutput();
            return saida.contains("pronto\n") || filho.state() == QProcess::NotRunning;
        },
        240'000));
    ASSERT_TRUE(saida.contains("pronto\n")) << saida.constData() << filho.readAllStandardError().constData();
    // Its own start closed what was left; these are its live answers now.
    gravar(mensagem(u"cortada"_qs, u"assistant"_qs, u"streaming"_qs, u"Era uma vez"_qs, 200));
    gravar(mensagem(u"vazia"_qs, u"assistant"_qs, u"streaming"_qs, QString(), 300));
    const QStringList antes = estados();
    ASSERT_EQ(::kill(pid_t(filho.processId()), SIGSTOP), 0);

    EXPECT_EQ(apoio::aguardar(execucoes_interrompidas::recuperar(servicos::db(), instancia)), 0);
    EXPECT_EQ(estados(), antes);

    // The program is gone: the next start closes them.
    ::kill(pid_t(filho.processId()), SIGKILL);
    ASSERT_TRUE(filho.waitForFinished(60'000));
    EXPECT_EQ(apoio::aguardar(execucoes_interrompidas::recuperar(servicos::db(), instancia)), 2);
    EXPECT_EQ(lida(u"cortada"_qs).status, u"blocked");
}
