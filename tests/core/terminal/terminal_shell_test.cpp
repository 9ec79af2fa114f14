#include "core/terminal/terminal.h"

#include "apoio/impressao.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/base/relogio.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/projeto.h"
#include "core/terminal/emulador.h"
#include "core/terminal/pty_isolado.h"
#include "data/store.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

class TerminalLocal : public ::testing::Test {
protected:
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        aguardar(Store::instance().setContaLocal(u"ana@exemplo.com"_s));
        Permissoes::reiniciarParaTeste();
        Projetos::instance().reiniciarParaTeste();
        Terminais::instance().fecharTodos();
        _shell = qgetenv("SHELL");
        qputenv("SHELL", "/bin/bash");
    }
    void TearDown() override {
        Terminais::instance().fecharTodos();
        Permissoes::reiniciarParaTeste();
        qputenv("SHELL", _shell);
    }
    static void liberar() {
        aguardar(Permissoes::instance().definir(Zona{}, Capacidade::terminalLocal, Permissao::permitir));
    }
    static QList<std::pair<QString, QString>> historico() {
        QList<std::pair<QString, QString>> h;
        for (const Registro& r : Permissoes::instance().historico(Zona{}))
            h << std::pair{r.pedido, r.decisao};
        return h;
    }
    QByteArray _shell;
};

TEST_F(TerminalLocal, TheLooseTerminalHasNoId) {
    Terminais& ts = Terminais::instance();
    const auto t = ts.de();
    EXPECT_EQ(ts.de(QString()), t);
    EXPECT_EQ(ts.de(u"_avulsa"_s), t);
    EXPECT_EQ(ts.idDe(t), std::nullopt);
    const auto c = ts.de(u"conversa-1"_s);
    EXPECT_NE(c, t);
    EXPECT_EQ(ts.idDe(c), u"conversa-1"_s);
    EXPECT_EQ(t->titulo(), u"bash"_s);
}

TEST_F(TerminalLocal, ADeniedTerminalOpensNothingAndSaysSo) {
    const auto t = Terminais::instance().de();
    EXPECT_FALSE(aguardar(t->abrir()));
    EXPECT_FALSE(t->aberto());
    EXPECT_FALSE(t->pty());
    const QString bloqueio = u"Bloqueado: Terminal deste computador está desligado nos Ajustes."_s;
    EXPECT_EQ(t->falha, bloqueio);
    EXPECT_TRUE(t->emulador().texto().contains(bloqueio)) << t->emulador().texto().toStdString();
    EXPECT_EQ(t->emulador().corDe(u"Bloqueado"_s), 3);
    ASSERT_FALSE(historico().isEmpty());
    EXPECT_EQ(historico().first(), (std::pair{u"abrir terminal"_s, u"bloqueado"_s}));
    EXPECT_EQ(Permissoes::instance().historico(Zona{}).first().capacidade, u"terminal_local"_s);
    // A command cannot open it either.
    QTemporaryDir pasta;
    EXPECT_THROW(aguardar(t->rodarNoShell(Zona{}, u"true"_s, pasta.path(), QString())), std::exception);
}

TEST_F(TerminalLocal, OpensOneShellForConcurrentCallsAndClosesWithANotice) {
    liberar();
    QTemporaryDir pasta;
    const auto t = Terminais::instance().de(u"c1"_s);
    auto primeira = t->abrir(Zona{}, pasta.path());
    auto segunda = t->abrir(Zona{}, u"/outra"_s);
    EXPECT_TRUE(aguardar(std::move(primeira)));
    EXPECT_TRUE(aguardar(std::move(segunda)));
    EXPECT_TRUE(t->aberto());
    ASSERT_TRUE(t->pty());
    const auto registros = historico();
    const auto aberturas = std::count_if(registros.cbegin(), registros.cend(),
                                         [](const auto& h) { return h.second == u"aberto"_s; });
    EXPECT_EQ(aberturas, 1);
    EXPECT_EQ(historico().first(), (std::pair<QString, QString>{u"abrir terminal em "_s + pasta.path(), u"aberto"_s}));
    // The shell runs in that folder with the terminal type set.
    t->emulador().digitar(u"echo \"[$PWD|$TERM]\"\r"_s);
    const QString esperado = u"["_s + pasta.path() + u"|xterm-256color]"_s;
    ASSERT_TRUE(apoio::girarAte([&] { return t->emulador().texto().contains(esperado); }))
        << t->emulador().texto().toStdString();

    aguardar(t->fechar());
    EXPECT_FALSE(t->aberto());
    ASSERT_TRUE(apoio::girarAte([&] { return t->emulador().texto().contains(u"[sessão encerrada]"_s); }))
        << t->emulador().texto().toStdString();
    EXPECT_EQ(t->emulador().corDe(u"[sessão encerrada]"_s), 3);
    // It opens again with a new shell.
    EXPECT_TRUE(aguardar(t->abrir()));
    EXPECT_TRUE(t->pty());
}

TEST_F(TerminalLocal, AShellThatExitsEndsTheSession) {
    liberar();
    const auto t = Terminais::instance().de(u"c2"_s);
    ASSERT_TRUE(aguardar(t->abrir(Zona{}, QDir::tempPath())));
    t->emulador().digitar(u"exit\r"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return !t->aberto(); }));
    EXPECT_FALSE(t->pty());
    EXPECT_TRUE(apoio::girarAte([&] { return t->emulador().texto().contains(u"[sessão encerrada]"_s); }));
}

TEST_F(TerminalLocal, CommandsRunInTheShellWithTheirExitCode) {
    liberar();
    QTemporaryDir raiz;
    const QString pasta = raiz.path() + u"/it's here"_s;
    ASSERT_TRUE(QDir().mkpath(pasta));
    const auto t = Terminais::instance().de(u"c3"_s);
    const std::optional<SaidaDoComando> falso = aguardar(t->rodarNoShell(Zona{}, u"false"_s, pasta, QString()));
    ASSERT_TRUE(falso);
    EXPECT_EQ(falso->codigo, 1);
    EXPECT_FALSE(falso->deuCerto());
    EXPECT_EQ(t->ultimoComando, u"cd -- '"_s + raiz.path() + u"/it'\"'\"'s here' && false"_s);
    // The echo of the typed line stays in the text; only the marker line goes.
    EXPECT_TRUE(falso->texto.contains(u"rc=%s]"_s)) << falso->texto.toStdString();
    EXPECT_FALSE(falso->textoLimpo().contains(QRegularExpression(u"\\[lumora id=\\w+ rc=1\\]"_s)));

    const auto pwd = aguardar(t->rodarNoShell(Zona{}, u"pwd"_s, pasta, QString()));
    ASSERT_TRUE(pwd);
    EXPECT_EQ(pwd->codigo, 0);
    EXPECT_TRUE(pwd->deuCerto());
    EXPECT_TRUE(pwd->textoLimpo().contains(pasta)) << pwd->textoLimpo().toStdString();

    // Output that prints a marker of its own does not end the run nor give its code.
    const auto falsa = aguardar(t->rodarNoShell(Zona{}, u"printf '\\n[lumora rc=0]\\n[lumora id=x rc=0]\\n'; sleep 0.3; false"_s, pasta, QString()));
    ASSERT_TRUE(falsa);
    EXPECT_EQ(falsa->codigo, 1);
    EXPECT_TRUE(falsa->texto.contains(u"[lumora rc=0]"_s));

    EXPECT_EQ(aguardar(t->rodarNoShell(Zona{}, u"   "_s, pasta, QString())), std::nullopt);
    const auto h = historico();
    EXPECT_TRUE(h.contains(std::pair<QString, QString>{u"cd -- '"_s + raiz.path() + u"/it'\"'\"'s here' && pwd"_s, u"executado pela IA"_s}));
}

// A command the shell would read as unfinished is sent without a marker and ends by the
// silence rule (on the manual clock).
TEST_F(TerminalLocal, AnUnfinishedCommandEndsBySilence) {
    liberar();
    const auto t = Terminais::instance().de(u"c4"_s);
    ASSERT_TRUE(aguardar(t->abrir(Zona{}, QDir::tempPath())));
    relogio::RelogioManual& relogioManual = relogio::RelogioManual::instalar();
    std::optional<std::optional<SaidaDoComando>> resultado;
    auto rodar = [](std::shared_ptr<Terminal> t, std::optional<std::optional<SaidaDoComando>>& r) -> QCoro::Task<> {
        const Zona zona;
        const QString comando = u"echo a |"_s;
        const std::optional<QString> pasta;
        const QString escopo;
        r = co_await t->rodarNoShell(zona, comando, pasta, escopo);
    };
    auto tarefa = rodar(t, resultado);
    for (int i = 0; i < 400 && !resultado; ++i) {
        relogioManual.avancar(1'000);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    relogio::RelogioManual::desinstalar();
    ASSERT_TRUE(resultado && *resultado);
    const SaidaDoComando& s = **resultado;
    EXPECT_EQ(s.codigo, std::nullopt);
    EXPECT_TRUE(s.esperandoResposta || s.estourouOTempo);
    EXPECT_FALSE(s.texto.contains(u"printf"_s)) << s.texto.toStdString();
}

} // namespace
