#include "core/terminal/terminal.h"

#include "apoio/impressao.h"
#include "apoio/permissoes_de_teste.h"
#include "apoio/repositorio_git.h"
#include "apoio/sshd_local.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "apoio/vigia_da_interface.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/app_state/terminal_e_projetos.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/nucleo/entrada_shell.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/projeto.h"
#include "core/ssh/chaves_conhecidas.h"
#include "core/terminal/ambiente.h"
#include "core/terminal/emulador.h"
#include "core/terminal/pty_isolado.h"
#include "core/terminal/terminal_entrega.h"
#include "data/store.h"
#include "plataforma/pastas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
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
        aguardar(servicos::store().setContaLocal(u"ana@exemplo.com"_s));
        apoio::reiniciarPermissoes();
        objetosDaRaiz().refazerProjetosParaTeste();
        terminal_e_projetos::ligarPastaDoShell();
        apoio::aguardar(servicos::terminais().fecharTodos());
        _shell = qgetenv("SHELL");
        qputenv("SHELL", "/bin/bash");
    }
    void TearDown() override {
        apoio::aguardar(servicos::terminais().fecharTodos());
        terminal_e_projetos::ligarPastaDoShell(false);
        apoio::reiniciarPermissoes();
        qputenv("SHELL", _shell);
    }
    static void liberar() {
        aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalLocal, Permissao::permitir));
    }
    static QList<std::pair<QString, QString>> historico() {
        QList<std::pair<QString, QString>> h;
        for (const RegistroDePermissao& r : servicos::permissoes().historico(Zona{}))
            h << std::pair{r.pedido, r.decisao};
        return h;
    }
    QByteArray _shell;
};

TEST_F(TerminalLocal, TheLooseTerminalHasNoId) {
    Terminais& ts = servicos::terminais();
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
    const auto t = servicos::terminais().de();
    EXPECT_FALSE(aguardar(t->abrir()));
    EXPECT_FALSE(t->aberto());
    EXPECT_FALSE(t->pty());
    const QString bloqueio = u"Bloqueado: Terminal deste computador está desligado nos Ajustes."_s;
    EXPECT_EQ(t->falha, bloqueio);
    EXPECT_TRUE(t->emulador().texto().contains(bloqueio)) << t->emulador().texto().toStdString();
    EXPECT_EQ(t->emulador().corDe(u"Bloqueado"_s), 3);
    ASSERT_FALSE(historico().isEmpty());
    EXPECT_EQ(historico().first(), (std::pair{u"abrir terminal"_s, u"bloqueado"_s}));
    EXPECT_EQ(servicos::permissoes().historico(Zona{}).first().capacidade, u"terminal_local"_s);
    // Asked again (a view built again opens it again), the screen keeps one notice.
    EXPECT_FALSE(aguardar(t->abrir()));
    EXPECT_FALSE(aguardar(t->abrir()));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(t->emulador().texto().count(bloqueio), 1) << t->emulador().texto().toStdString();
    // A command cannot open it either.
    QTemporaryDir pasta;
    EXPECT_THROW(aguardar(t->rodar(Zona{}, u"true"_s, pasta.path(), QString())), std::exception);
}

// Allowed again, the terminal leaves no "blocked" notice behind: on a screen that held only
// those notices they go; on a screen that holds other output too, the notices written last go
// and the rest stays, and a notice that other output followed stays where it is.
TEST_F(TerminalLocal, AllowingTheTerminalClearsItsBlockedNotices) {
    const QString bloqueio = u"Bloqueado: Terminal deste computador está desligado nos Ajustes."_s;
    auto fluir = [] {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    const auto t = servicos::terminais().de(u"bloqueio"_s);
    // A narrow screen wraps the notice over two lines.
    t->emulador().redimensionar(40, 10);
    EXPECT_FALSE(aguardar(t->abrir()));
    fluir();
    ASSERT_TRUE(t->emulador().texto().remove(u'\n').contains(bloqueio))
        << t->emulador().texto().toStdString();
    ASSERT_EQ(t->falha, bloqueio);
    // The door opened in Settings, before any new opening.
    liberar();
    t->esquecerBloqueio();
    fluir();
    EXPECT_TRUE(t->falha.isEmpty());
    EXPECT_TRUE(t->emulador().texto().trimmed().isEmpty()) << t->emulador().texto().toStdString();
    // Closed and opened again straight away: the opening itself clears them.
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalLocal, Permissao::negar));
    EXPECT_FALSE(aguardar(t->abrir()));
    fluir();
    ASSERT_TRUE(t->emulador().texto().remove(u'\n').contains(bloqueio));
    liberar();
    QTemporaryDir pasta;
    EXPECT_TRUE(aguardar(t->abrir(Zona{}, pasta.path())));
    fluir();
    EXPECT_FALSE(t->emulador().texto().remove(u'\n').contains(bloqueio))
        << t->emulador().texto().toStdString();
    aguardar(t->fechar());

    // A screen with other output keeps it; the notice after it goes, wrapped or not, and what
    // is written next starts where the notice was.
    for (const int colunas : {80, 40}) {
        SCOPED_TRACE(colunas);
        const auto antes = servicos::terminais().de(u"bloqueio-antes-"_s + QString::number(colunas));
        antes->emulador().redimensionar(colunas, 10);
        aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalLocal, Permissao::negar));
        antes->emulador().escrever(u"saida de antes\r\n$ "_s);
        EXPECT_FALSE(aguardar(antes->abrir()));
        fluir();
        ASSERT_TRUE(antes->emulador().texto().remove(u'\n').contains(bloqueio));
        liberar();
        antes->esquecerBloqueio();
        fluir();
        EXPECT_TRUE(antes->falha.isEmpty());
        EXPECT_EQ(antes->emulador().texto(), u"saida de antes\n$"_s);
        antes->emulador().escrever(u"depois"_s);
        EXPECT_EQ(antes->emulador().texto(), u"saida de antes\n$\ndepois"_s);
    }
    // Output written after the notice: the notice stays with it.
    const auto outro = servicos::terminais().de(u"bloqueio-2"_s);
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalLocal, Permissao::negar));
    outro->emulador().escrever(u"saida de antes\r\n"_s);
    EXPECT_FALSE(aguardar(outro->abrir()));
    fluir();
    outro->emulador().escrever(u"saida de depois\r\n"_s);
    liberar();
    outro->esquecerBloqueio();
    fluir();
    EXPECT_TRUE(outro->falha.isEmpty());
    EXPECT_TRUE(outro->emulador().texto().contains(u"saida de antes"_s));
    EXPECT_TRUE(outro->emulador().texto().contains(bloqueio));
    EXPECT_TRUE(outro->emulador().texto().contains(u"saida de depois"_s));
    // Another failure is not the block's: forgetting the block leaves it.
    outro->falha = u"A pasta do projeto não existe mais: /x"_s;
    outro->esquecerBloqueio();
    EXPECT_EQ(outro->falha, u"A pasta do projeto não existe mais: /x"_s);
}

TEST_F(TerminalLocal, AProjectWhoseFolderWasDeletedOpensNoShellAndSaysSo) {
    liberar();
    QTemporaryDir base;
    const QString apagada = base.path() + u"/app"_s;
    ASSERT_TRUE(QDir().mkpath(apagada));
    Projeto app;
    app.nome = u"app"_s;
    app.caminho = apagada;
    servicos::projetos().definirAtual(app);
    ASSERT_TRUE(QDir(apagada).removeRecursively());
    const auto t = servicos::terminais().de();
    EXPECT_FALSE(aguardar(t->abrir()));
    EXPECT_FALSE(t->pty());
    const QString aviso = u"A pasta do projeto não existe mais: "_s + apagada;
    EXPECT_EQ(t->falha, aviso);
    EXPECT_TRUE(t->emulador().texto().contains(aviso)) << t->emulador().texto().toStdString();
}

TEST_F(TerminalLocal, AShellWithoutAFolderStartsInTheCurrentProjectsFolder) {
    liberar();
    QTemporaryDir pasta;
    Projeto app;
    app.nome = u"app"_s;
    app.caminho = pasta.path();
    servicos::projetos().definirAtual(app);
    const auto t = servicos::terminais().de(u"sem-pasta"_s);
    ASSERT_TRUE(aguardar(t->abrir()));
    EXPECT_EQ(historico().first(),
              (std::pair<QString, QString>{u"abrir terminal em "_s + pasta.path(), u"aberto"_s}));
    aguardar(t->fechar());
    // Inside a companion's fence the current project is not the companion's: its first folder.
    QTemporaryDir liberada;
    Zona cerca;
    cerca.cercaDaSinapse = QStringList{liberada.path()};
    const auto cercado = servicos::terminais().de(u"cercado"_s);
    aguardar(servicos::permissoes().definir(cerca, Capacidade::terminalLocal, Permissao::permitir));
    ASSERT_TRUE(aguardar(cercado->abrir(cerca, std::nullopt)));
    cercado->emulador().digitar(u"echo \"[$PWD]\"\r"_s);
    ASSERT_TRUE(apoio::girarAte([&] {
        return cercado->emulador().texto().contains(u"["_s + liberada.path() + u"]"_s);
    })) << cercado->emulador().texto().toStdString();
    aguardar(cercado->fechar());
}

TEST_F(TerminalLocal, OpensOneShellForConcurrentCallsAndClosesWithANotice) {
    liberar();
    QTemporaryDir pasta;
    const auto t = servicos::terminais().de(u"c1"_s);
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
    EXPECT_EQ(historico().first(),
              (std::pair<QString, QString>{u"abrir terminal em "_s + pasta.path(), u"aberto"_s}));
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

TEST_F(TerminalLocal, TheShellIsTheEnvironmentsElseBash) {
    liberar();
    const std::pair<std::optional<QByteArray>, QString> casos[] = {
        {QByteArray("/bin/sh"), u"/bin/sh"_s},
        {std::nullopt, u"/bin/bash"_s},
        {QByteArray(""), u"/bin/bash"_s},
        // Accounts that may not log in still get a working terminal.
        {QByteArray("/usr/sbin/nologin"), u"/bin/bash"_s},
        {QByteArray("/bin/false"), u"/bin/bash"_s},
        {QByteArray("bash"), u"/bin/bash"_s}};
    int n = 0;
    for (const auto& [shell, esperado] : casos) {
        if (shell)
            qputenv("SHELL", *shell);
        else
            qunsetenv("SHELL");
        const auto t = servicos::terminais().de(u"shell-"_s + QString::number(++n));
        ASSERT_TRUE(aguardar(t->abrir(Zona{}, QDir::tempPath())));
        t->emulador().digitar(u"echo \"<$0>\"\r"_s);
        EXPECT_TRUE(apoio::girarAte([&] {
            return t->emulador().texto().contains(u"<"_s + esperado + u">"_s);
        })) << esperado.toStdString()
            << ": " << t->emulador().texto().toStdString();
        EXPECT_EQ(t->titulo(), u"bash"_s);
    }
    qputenv("SHELL", "/bin/bash");
}

// The person's shell gets the runner's clean environment and the terminal's own variables:
// none of the program's other variables (a key it was given, its own folders) reaches it.
TEST_F(TerminalLocal, TheShellGetsACleanEnvironment) {
    liberar();
    qputenv("LUMORA_CHAVE_DE_TESTE", "segredo-do-programa");
    QTemporaryDir pasta;
    const auto t = servicos::terminais().de(u"ambiente1"_s);
    const auto s = aguardar(t->rodar(Zona{}, u"env"_s, pasta.path(), QString()));
    qunsetenv("LUMORA_CHAVE_DE_TESTE");
    ASSERT_TRUE(s);
    QMap<QString, QString> vistas;
    for (const QString& linha : s->textoDoComando().split(u'\n')) {
        const qsizetype igual = linha.indexOf(u'=');
        if (igual > 0) vistas.insert(linha.left(igual), linha.mid(igual + 1));
    }
    EXPECT_EQ(vistas.value(u"TERM"_s), u"xterm-256color"_s);
    EXPECT_EQ(vistas.value(u"SHELL"_s), u"/bin/bash"_s);
    EXPECT_EQ(vistas.value(u"HOME"_s), QDir::homePath());
    EXPECT_EQ(vistas.value(u"PATH"_s), qEnvironmentVariable("PATH"));
    for (const char* alheia : {"LUMORA_CHAVE_DE_TESTE", "XDG_CONFIG_HOME", "QT_QPA_PLATFORM", "ASAN_OPTIONS"})
        EXPECT_FALSE(vistas.contains(QString::fromLatin1(alheia))) << alheia;
    EXPECT_FALSE(s->texto.contains(u"segredo-do-programa"_s));
}

TEST(ShellLocal, OnlyAnExecutableLoginShellOfTheSystemsListIsTaken) {
    QTemporaryDir pasta;
    const QString lista = pasta.filePath(u"shells"_s);
    QFile f(lista);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("# login shells\n/bin/sh\n/usr/bin/bash\n");
    f.close();
    const QString semLista = pasta.filePath(u"nenhuma"_s);
    struct Caso {
        QString doAmbiente, lista, esperado;
    };
    const Caso casos[] = {
        {u"/bin/sh"_s, lista, u"/bin/sh"_s},
        // Listed under another path of the same file (/bin/sh is a link to dash).
        {u"/usr/bin/dash"_s, lista, u"/usr/bin/dash"_s},
        {u"/usr/sbin/nologin"_s, lista, u"/bin/bash"_s},
        {u"/usr/sbin/nologin"_s, semLista, u"/usr/sbin/nologin"_s},
        {u"/nao/existe/zsh"_s, semLista, u"/bin/bash"_s},
        {lista, semLista, u"/bin/bash"_s}, // a file that is not executable
    };
    for (const Caso& c : casos)
        EXPECT_EQ(ambiente::shellLocal(c.doAmbiente, c.lista), c.esperado) << c.doAmbiente.toStdString();
}

TEST_F(TerminalLocal, AShellThatExitsEndsTheSession) {
    liberar();
    const auto t = servicos::terminais().de(u"c2"_s);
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
    const auto t = servicos::terminais().de(u"c3"_s);
    const std::optional<SaidaDoComando> falso = aguardar(t->rodar(Zona{}, u"false"_s, pasta, QString()));
    ASSERT_TRUE(falso);
    EXPECT_EQ(falso->codigo, 1);
    EXPECT_FALSE(falso->deuCerto());
    EXPECT_EQ(t->ultimoComando, u"cd -- '"_s + raiz.path() + u"/it'\"'\"'s here' && false"_s);
    // What was typed: the fixed line that sources the command's private file and prints the
    // marker under the run's id, and CR; never the command itself. The file's path, which the
    // command can read, does not tell that id.
    ASSERT_TRUE(falso->marca);
    const QRegularExpression doArquivo(QRegularExpression::escape(pastas::execucaoPrivada()) +
                                       u"/lumora-[A-Za-z0-9_-]+/comando"_s);
    const QString arquivo = doArquivo.match(falso->digitado).captured(0);
    ASSERT_FALSE(arquivo.isEmpty()) << falso->digitado.toStdString();
    EXPECT_FALSE(arquivo.contains(*falso->marca));
    EXPECT_EQ(falso->digitado, entrada_shell::linhaQueRoda(arquivo, *falso->marca) + u'\r');
    EXPECT_FALSE(falso->digitado.contains(u"cd --"_s));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(arquivo).path())) << "the file and its folder are gone";
    // The person's screen shows the command that ran (the screen takes the shell's output
    // from the event loop, after the run's end was read).
    EXPECT_TRUE(apoio::girarAte(
        [&] { return t->emulador().texto().contains(u"/it'\"'\"'s here' && false"_s); }, 20'000))
        << t->emulador().texto().toStdString();
    // The echo of the typed line stays in the text; only the marker line goes.
    EXPECT_TRUE(falso->texto.contains(u"rc=%s]"_s)) << falso->texto.toStdString();
    EXPECT_FALSE(falso->textoLimpo().contains(QRegularExpression(u"\\[lumora id=\\w+ rc=1\\]"_s)));

    const auto pwd = aguardar(t->rodar(Zona{}, u"pwd"_s, pasta, QString()));
    ASSERT_TRUE(pwd);
    EXPECT_EQ(pwd->codigo, 0);
    EXPECT_TRUE(pwd->deuCerto());
    EXPECT_TRUE(pwd->textoLimpo().contains(pasta)) << pwd->textoLimpo().toStdString();

    // Output that prints a marker of its own does not end the run nor give its code.
    const auto falsa = aguardar(t->rodar(
        Zona{}, u"printf '\\n[lumora rc=0]\\n[lumora id=x rc=0]\\n'; sleep 0.3; false"_s, pasta, QString()));
    ASSERT_TRUE(falsa);
    EXPECT_EQ(falsa->codigo, 1);
    EXPECT_TRUE(falsa->texto.contains(u"[lumora rc=0]"_s));

    EXPECT_EQ(aguardar(t->rodar(Zona{}, u"   "_s, pasta, QString())), std::nullopt);
    const auto h = historico();
    EXPECT_TRUE(h.contains(std::pair<QString, QString>{
        u"cd -- '"_s + raiz.path() + u"/it'\"'\"'s here' && pwd"_s, u"executado pela IA"_s}));
}

// A command the shell would read as unfinished ends at once with the shell's own syntax
// error and its code: read from its file, it cannot swallow the marker's line.
TEST_F(TerminalLocal, AnUnfinishedCommandFailsAtOnce) {
    liberar();
    const auto t = servicos::terminais().de(u"c4"_s);
    for (const QString& comando : {u"echo a |"_s, u"echo a \\"_s, u"cat <<'FIM'\nsem fim"_s}) {
        const auto s = aguardar(t->rodar(Zona{}, comando, std::nullopt, QString()));
        ASSERT_TRUE(s);
        EXPECT_TRUE(s->codigo) << comando.toStdString();
        EXPECT_FALSE(s->esperandoResposta || s->estourouOTempo);
    }
    const auto s = aguardar(t->rodar(Zona{}, u"echo a |"_s, std::nullopt, QString()));
    ASSERT_TRUE(s && s->codigo);
    EXPECT_NE(*s->codigo, 0);
    EXPECT_FALSE(s->deuCerto());
    EXPECT_TRUE(s->textoDoComando().contains(u"syntax error"_s)) << s->texto.toStdString();
}

// Runs `comando` on the manual clock, a second per turn of the event loop, until it ends.
// `ultimaSaida`, when given, is what the command prints before it goes quiet: from the moment
// the command is shown on the screen (it is typed then) the clock stands still until a line of
// the screen begins with that output, so a shell slow to run it on a busy machine never has its
// silence counted before the command has said anything. The screen is brought up to date on
// each look, as its paced delivery runs on the clock, and only its rows are read.
// Whether a git this test program started is running: the checkpoint a run takes before its
// command runs git with a limit on the program's clock.
bool gitDoTesteRodando() {
    const QDir tarefas(u"/proc/self/task"_s);
    for (const QString& tarefa : tarefas.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile filhos(tarefas.filePath(tarefa + u"/children"_s));
        if (!filhos.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& pid : filhos.read(1 << 16).split(' ')) {
            if (pid.trimmed().isEmpty()) continue;
            QFile nome(u"/proc/"_s + QString::fromLatin1(pid.trimmed()) + u"/comm"_s);
            if (nome.open(QIODevice::ReadOnly) && nome.read(64).trimmed() == "git") return true;
        }
    }
    return false;
}

std::optional<SaidaDoComando> rodarComRelogio(const std::shared_ptr<Terminal>& t, const QString& comando,
                                              const std::optional<QString>& pasta,
                                              const QString& ultimaSaida = QString()) {
    relogio::RelogioManual& manual = relogio::RelogioManual::instalar();
    std::optional<std::optional<SaidaDoComando>> resultado;
    std::exception_ptr erro;
    auto rodar = [&]() -> QCoro::Task<> {
        try {
            resultado = co_await t->rodar(Zona{}, comando, pasta, QString());
        } catch (...) {
            erro = std::current_exception();
            resultado.emplace();
        }
    };
    auto tarefa = rodar();
    // A second per turn of the loop, never while a git of the run is running: on a busy
    // machine one slow git run would otherwise see its limit of minutes pass.
    const auto naTela = [&](const std::function<bool(const QString&)>& ver) {
        for (const QString& linha : t->emulador().ultimasLinhasDeTexto(t->emulador().linhas()))
            if (ver(linha.trimmed())) return true;
        return false;
    };
    bool falou = ultimaSaida.isEmpty();
    apoio::girarAte([&] {
        if (!falou) {
            t->entrega().descarregar();
            falou = naTela([&](const QString& l) { return l.startsWith(ultimaSaida.trimmed()); });
            if (!falou && naTela([&](const QString& l) { return l.contains(comando); }))
                return resultado.has_value();
        }
        if (!gitDoTesteRodando()) manual.avancar(1'000);
        return resultado.has_value();
    });
    relogio::RelogioManual::desinstalar();
    if (erro) std::rethrow_exception(erro);
    return resultado ? *resultado : std::nullopt;
}

// A huge output is kept as its head and tail, and the model's text starts with the
// command's own output, not with the typed line.
TEST_F(TerminalLocal, AHugeOutputIsKeptWithinItsBudget) {
    liberar();
    QTemporaryDir pasta;
    const auto t = servicos::terminais().de(u"c5"_s);
    const auto s = aguardar(t->rodar(Zona{}, u"head -c 1000000 /dev/zero | tr '\\0' a; echo; echo fim"_s,
                                     pasta.path(), QString()));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->codigo, 0);
    EXPECT_TRUE(s->texto.contains(u" caracteres no total; miolo cortado ...]\n"_s));
    EXPECT_LE(s->texto.size(), 400'200);
    const QString modelo = s->textoDoComando();
    EXPECT_TRUE(modelo.startsWith(QString(1'000, u'a'))) << modelo.left(300).toStdString();
    EXPECT_TRUE(modelo.endsWith(u"a\nfim"_s)) << modelo.right(300).toStdString();
}

// A command of several lines (a here-document) runs whole and gives its code; the model's
// text holds no continuation prompt nor typed line.
TEST_F(TerminalLocal, AHereDocumentRunsWhole) {
    liberar();
    QTemporaryDir pasta;
    const auto t = servicos::terminais().de(u"c8"_s);
    const auto s =
        aguardar(t->rodar(Zona{}, u"cat > nota.txt <<'FIM'\nprimeira\n\tsegunda\nFIM\ncat nota.txt"_s,
                          pasta.path(), QString()));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->codigo, 0);
    QFile nota(pasta.path() + u"/nota.txt"_s);
    ASSERT_TRUE(nota.open(QIODevice::ReadOnly));
    EXPECT_EQ(nota.readAll(), "primeira\n\tsegunda\n");
    EXPECT_EQ(s->textoDoComando(), u"primeira\n\tsegunda"_s) << s->texto.toStdString();
}

// Two runs asked for at once take their turns: each gets its own output and code.
TEST_F(TerminalLocal, ConcurrentRunsTakeTurns) {
    liberar();
    QTemporaryDir pasta;
    const auto t = servicos::terminais().de(u"c9"_s);
    auto primeira = t->rodar(Zona{}, u"sleep 0.3; echo um; false"_s, pasta.path(), QString());
    auto segunda = t->rodar(Zona{}, u"echo dois"_s, pasta.path(), QString());
    const auto a = aguardar(std::move(primeira));
    const auto b = aguardar(std::move(segunda));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->codigo, 1);
    EXPECT_EQ(a->textoDoComando(), u"um"_s);
    EXPECT_EQ(b->codigo, 0);
    EXPECT_EQ(b->textoDoComando(), u"dois"_s);
}

// A command that never ends and prints no prompt is interrupted by the silence rule; the
// shell stays and runs the next command.
TEST_F(TerminalLocal, ACommandThatNeverEndsIsInterrupted) {
    liberar();
    const auto t = servicos::terminais().de(u"c6"_s);
    ASSERT_TRUE(aguardar(t->abrir(Zona{}, QDir::tempPath())));
    const auto preso = rodarComRelogio(t, u"echo comecou; sleep 100000"_s, std::nullopt, u"comecou"_s);
    ASSERT_TRUE(preso);
    EXPECT_TRUE(preso->estourouOTempo);
    EXPECT_EQ(preso->codigo, std::nullopt);
    EXPECT_FALSE(preso->deuCerto());
    EXPECT_EQ(preso->textoDoComando(), u"comecou"_s);
    EXPECT_TRUE(t->aberto());
    // Ctrl-C reached the sleep: the shell has its terminal back and runs the next one.
    ASSERT_TRUE(apoio::girarAte([&] { return t->shellNaFrente(); }));
    const auto depois = aguardar(t->rodar(Zona{}, u"echo depois"_s, std::nullopt, QString()));
    ASSERT_TRUE(depois);
    EXPECT_EQ(depois->codigo, 0);
    EXPECT_EQ(depois->textoDoComando(), u"depois"_s);
}

// The AI's command left waiting for an answer is given up (Ctrl-C) when the AI runs the
// next one; a program the person started in the terminal is never typed into.
TEST_F(TerminalLocal, ABusyTerminalIsNotTypedInto) {
    liberar();
    QTemporaryDir pasta;
    const auto t = servicos::terminais().de(u"c7"_s);
    const auto pergunta =
        rodarComRelogio(t, u"printf 'Nome? '; read nome; echo \"ola $nome\""_s, pasta.path(), u"Nome?"_s);
    ASSERT_TRUE(pergunta);
    EXPECT_TRUE(pergunta->esperandoResposta);
    EXPECT_EQ(pergunta->textoDoComando(), u"Nome?"_s);
    const auto proximo = aguardar(t->rodar(Zona{}, u"echo proximo"_s, pasta.path(), QString()));
    ASSERT_TRUE(proximo);
    EXPECT_EQ(proximo->codigo, 0);
    EXPECT_EQ(proximo->textoDoComando(), u"proximo"_s);

    // The person runs something long in the same terminal.
    t->emulador().digitar(u"sleep 100000\r"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return !t->shellNaFrente(); }));
    try {
        aguardar(t->rodar(Zona{}, u"touch nao-devia"_s, pasta.path(), QString()));
        ADD_FAILURE() << "typed into the person's program";
    } catch (const ErroDeEstado& e) {
        EXPECT_EQ(e.mensagem(),
                  u"O terminal está ocupado com outro programa. Peça à pessoa para encerrá-lo antes "
                  u"de rodar outro comando."_s);
    }
    EXPECT_FALSE(QFileInfo::exists(pasta.path() + u"/nao-devia"_s));
    EXPECT_TRUE(apoio::girarAte([&] { return !t->shellNaFrente(); })) << "the person's program still runs";
}

// Output waiting to be drawn is drawn at its pace: neither a notice on the screen nor the look
// at the prompt before an answer writes a flood into the screen at once on the interface thread.
// Its own suite, run alone: it measures how long the interface thread is held.
class TerminalLocalSemTravar : public TerminalLocal {};

TEST_F(TerminalLocalSemTravar, ANoticeOrAnAnswerDuringAFloodNeverHoldsTheInterface) {
    liberar();
    QTemporaryDir pasta;
    const auto t = servicos::terminais().de(u"c8"_s);
    const auto pergunta =
        rodarComRelogio(t, u"printf 'Nome? '; read nome; echo \"ola $nome\""_s, pasta.path(), u"Nome?"_s);
    ASSERT_TRUE(pergunta && pergunta->esperandoResposta);
    // 4 MiB of output as the shell's reader hands it over: the queue keeps its limit's worth.
    const auto inundar = [&] {
        const QString pedaco = QString(QString(98, u'x') + u"\r\n"_s).repeated(655);
        for (int i = 0; i < 32; ++i)
            t->entrega().receber(pedaco);
        ASSERT_GE(t->entrega().pendentes(), EntregaAoTerminal::limiteDaFila / 2);
    };

    // The paced drawing alone holds the thread one slice at a time; a slow machine (a build
    // beside the tests, the sanitizers) makes one slice alone pass the usual limit. A notice
    // or an answer may cost no more than twice that, where writing the flood at once costs
    // eight slices or more.
    inundar();
    qint64 limite = apoio::VigiaDaInterface::kRetencaoAceitaMs;
    {
        apoio::VigiaDaInterface vigia;
        ASSERT_TRUE(apoio::girarAte([&] { return t->entrega().pendentes() == 0; }));
        limite = std::max(limite, 2 * qint64(vigia.maiorRetencaoMs()));
    }

    inundar();
    {
        apoio::VigiaDaInterface vigia;
        t->escreverNaTela(u"aviso no meio"_s, 33);
        // Queued behind the flood, not written after a drain of all of it.
        EXPECT_GT(t->entrega().pendentes(), EntregaAoTerminal::fatia);
        ASSERT_TRUE(apoio::girarAte([&] { return t->entrega().pendentes() == 0; }));
        EXPECT_LE(vigia.maiorRetencaoMs(), limite) << vigia.resumo();
    }
    // The notice came after the flood, in its turn.
    const QStringList fim = t->emulador().ultimasLinhasDeTexto(4);
    EXPECT_TRUE(fim.join(u'\n').contains(u"aviso no meio"_s)) << fim.join(u'\n').toStdString();

    inundar();
    {
        apoio::VigiaDaInterface vigia;
        const QString resposta = aguardar(t->responder(Zona{}, u"Ana"_s, true, QString()));
        EXPECT_LE(vigia.maiorRetencaoMs(), limite) << vigia.resumo();
        EXPECT_TRUE(resposta.contains(u"ola Ana"_s)) << resposta.toStdString();
    }
}

// Closing every terminal closes each shell, even after another terminal went away, and
// leaves the registry empty; a conversation's terminal goes alone when it is discarded.
TEST_F(TerminalLocal, ClosingAllAndDiscardingOne) {
    liberar();
    Terminais& ts = servicos::terminais();
    const auto a = ts.de(u"a"_s);
    const auto b = ts.de(u"b"_s);
    const auto c = ts.de(u"c"_s);
    for (const auto& t : {a, b, c})
        ASSERT_TRUE(aguardar(t->abrir(Zona{}, QDir::tempPath())));
    EXPECT_EQ(ts.ids(), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    aguardar(ts.descartar(u"b"_s));
    EXPECT_EQ(ts.ids(), (QStringList{u"a"_s, u"c"_s}));
    EXPECT_FALSE(b->aberto());
    EXPECT_TRUE(b->descartado);
    EXPECT_TRUE(a->aberto());
    aguardar(ts.descartar(u"nao-existe"_s));
    EXPECT_EQ(ts.ids().size(), 2);

    const qint64 pidA = a->pty()->pid();
    const qint64 pidC = c->pty()->pid();
    aguardar(ts.fecharTodos());
    EXPECT_TRUE(ts.ids().isEmpty());
    for (const auto& t : {a, c}) {
        EXPECT_FALSE(t->aberto());
        EXPECT_TRUE(t->descartado);
    }
    // Both shells really end.
    EXPECT_TRUE(apoio::girarAte([&] { return !QFileInfo::exists(u"/proc/"_s + QString::number(pidA)); }));
    EXPECT_TRUE(apoio::girarAte([&] { return !QFileInfo::exists(u"/proc/"_s + QString::number(pidC)); }));
}

QString cru(const char* bytes) {
    return QString::fromLatin1(bytes);
}

QByteArray lido(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<nenhum>");
}

// Commands holding keys a line editor would act on, what each must write to "saida" when it
// runs exactly as written, and its exit code. The command named "\x1b[201~echo" does not exist.
struct CasoDeTeclas {
    const char* nome;
    QString comando;
    int codigo;
    QByteArray escrito;
};

std::vector<CasoDeTeclas> casosDeTeclas() {
    return {
        {"^A", cru("echo echo X\x01 > saida"), 0, "echo X\x01\n"},
        {"five ^D", cru("echo fim\x04\x04\x04\x04\x04 > saida"), 0, "fim\x04\x04\x04\x04\x04\n"},
        {"^E", cru("echo X\x05 > saida"), 0, "X\x05\n"},
        {"a leading ESC[201~", cru("\x1b[201~echo X > saida"), 127, ""},
        {"^U",
         cru("echo harmless\x15"
             "echo X > saida"),
         0,
         "harmless\x15"
         "echo X\n"},
    };
}

// The command shown in grey stays whole on the screen: the line that runs it is longer than
// the screen is wide, and the line editor draws such a line again by moving up from its
// prompt's row.
TEST_F(TerminalLocal, TheCommandShownOnTheScreenSurvivesTheLineEditorsRedraw) {
    liberar();
    QTemporaryDir pasta;
    const auto t = servicos::terminais().de(u"c14"_s);
    for (int i = 0; i < 3; ++i) {
        const QString comando = u"echo "_s + QString(30 + 40 * i, u'x') + u" "_s + QString::number(i);
        const auto s = aguardar(t->rodar(Zona{}, comando, pasta.path(), QString()));
        ASSERT_TRUE(s);
        EXPECT_EQ(s->codigo, 0);
        ASSERT_GT(s->digitado.size(), t->emulador().colunas()) << "the typed line wraps";
        // The screen is fed at its own pace: what the shell printed up to the marker, the line
        // editor's redraw included, is drawn before the screen is looked at.
        t->entrega().descarregar();
        const QString inicio = (u"cd -- '"_s + pasta.path() + u"' && echo xxxxxxxxxx"_s);
        const QStringList linhas = t->emulador().linhasDeTexto();
        const auto achada = std::find_if(linhas.crbegin(), linhas.crend(),
                                         [&](const QString& l) { return l.startsWith(inicio); });
        ASSERT_NE(achada, linhas.crend()) << t->emulador().texto().right(1200).toStdString();
        EXPECT_TRUE(t->emulador().corDe(inicio).has_value()) << "shown in grey";
        // The shell's output follows, and the prompt drawn again under the notice took the echo.
        EXPECT_TRUE(t->emulador().texto().contains(u"\n"_s + QString(30 + 40 * i, u'x').left(60)))
            << t->emulador().texto().right(1200).toStdString();
    }
}

// The AI's commands holding keys a line editor would act on run exactly as approved (proved
// by what they wrote) and the screen shows each key as a symbol; the AI's answers holding
// them are refused before a byte is typed.
TEST_F(TerminalLocal, LineEditorKeysRunExactlyInCommandsAndAreRefusedInAnswers) {
    liberar();
    QTemporaryDir pasta;
    const QString saida = pasta.filePath(u"saida"_s);
    const auto t = servicos::terminais().de(u"c10"_s);
    const std::vector<CasoDeTeclas> casos = casosDeTeclas();
    for (const CasoDeTeclas& c : casos) {
        SCOPED_TRACE(c.nome);
        QFile::remove(saida);
        const auto s = aguardar(t->rodar(Zona{}, c.comando, pasta.path(), QString()));
        ASSERT_TRUE(s);
        EXPECT_EQ(s->codigo, c.codigo) << s->texto.toStdString();
        EXPECT_EQ(lido(saida), c.escrito);
        // The screen is drawn in paced slices: the line may still be on its way there.
        EXPECT_TRUE(apoio::girarAte([&] {
            return t->emulador().texto().contains(entrada_shell::visivel(c.comando).left(12));
        })) << t->emulador().texto().right(600).toStdString();
    }
    EXPECT_TRUE(t->aberto());

    // A question waits for the answer: every answer with a key in it is refused, and the
    // question then reads exactly the one answer typed.
    const auto pergunta = rodarComRelogio(
        t, u"printf 'Continuar? [s/n] '; read r; printf '[%s]' \"$r\" > resposta"_s, pasta.path(),
        u"Continuar? [s/n]"_s);
    ASSERT_TRUE(pergunta && pergunta->esperandoResposta);
    for (const CasoDeTeclas& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_THROW(aguardar(t->responder(Zona{}, c.comando, true, QString())),
                     entrada_shell::EntradaRecusada);
    }
    EXPECT_THROW(aguardar(t->responder(Zona{}, u"s\rrm -rf x"_s, false, QString())),
                 entrada_shell::EntradaRecusada);
    aguardar(t->responder(Zona{}, u"s"_s, true, QString()));
    EXPECT_TRUE(apoio::girarAte([&] { return lido(pasta.filePath(u"resposta"_s)) == "[s]"; }))
        << lido(pasta.filePath(u"resposta"_s)).toStdString();
}

// A command of several lines with tabs runs exactly.
TEST_F(TerminalLocal, SeveralLinesWithTabsRunExactly) {
    liberar();
    QTemporaryDir pasta;
    const auto t = servicos::terminais().de(u"c11"_s);
    const auto s = aguardar(t->rodar(
        Zona{}, u"printf '%s\\n' \"a\tb\" > saida\nprintf '\tc\\n' >> saida\n\n"_s, pasta.path(), QString()));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->codigo, 0);
    EXPECT_EQ(lido(pasta.filePath(u"saida"_s)), "a\tb\n\tc\n");
}

// The AI's command, a secret in it, never reaches the shell's history file, nor does the line
// that ran it; the person's own lines stay.
TEST_F(TerminalLocal, TheAIsCommandStaysOutOfTheShellsHistory) {
    liberar();
    // The shell gets the runner's clean environment: the test's HOME reaches it, the
    // history settings of whoever runs the tests do not.
    QTemporaryDir casa;
    const QString historico = casa.filePath(u".bash_history"_s);
    const QByteArray antes = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(casa.path()));
    const auto t = servicos::terminais().de(u"c12"_s);
    const auto s = aguardar(t->rodar(Zona{}, u"echo token=abc"_s, casa.path(), QString()));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->textoDoComando(), u"token=abc"_s);
    t->emulador().digitar(u"echo pessoa\r"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return t->emulador().texto().contains(u"\npessoa"_s); }));
    t->emulador().digitar(u"exit\r"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return !t->aberto(); }));
    qputenv("HOME", antes);
    const QByteArray h = lido(historico);
    EXPECT_TRUE(h.contains("echo pessoa")) << h.toStdString();
    EXPECT_FALSE(h.contains("token=abc")) << h.toStdString();
    EXPECT_FALSE(h.contains("lumora")) << h.toStdString();
}

// The AI never answers a password prompt: one that hides what is typed, and one whose words
// ask for it; what the prompt would have read never arrives. A plain question still gets
// its answer.
TEST_F(TerminalLocal, APasswordPromptIsNeverAnswered) {
    liberar();
    QTemporaryDir pasta;
    const auto t = servicos::terminais().de(u"c13"_s);
    const QString frase = u"O terminal está pedindo uma senha. A IA não responde senhas: peça à pessoa para "
                          u"digitá-la no terminal."_s;
    for (const auto& [comando, pedido] :
         {std::pair{u"read -s -p 'Token: ' v; echo \"[$v]\" > lido"_s, u"Token:"_s},
          std::pair{u"printf 'Senha: '; read v; echo \"[$v]\" > lido"_s, u"Senha:"_s}}) {
        SCOPED_TRACE(comando.toStdString());
        const auto s = rodarComRelogio(t, comando, pasta.path(), pedido);
        ASSERT_TRUE(s && s->esperandoResposta) << (s ? s->texto.toStdString() : "");
        try {
            aguardar(t->responder(Zona{}, u"segredo"_s, true, QString()));
            ADD_FAILURE() << "answered a password prompt";
        } catch (const ErroDeEstado& e) {
            EXPECT_EQ(e.mensagem(), frase);
        }
        EXPECT_THROW(aguardar(t->responder(Zona{}, QString(), true, QString())), ErroDeEstado);
        // The next run gives the waiting command up.
        const auto depois = aguardar(t->rodar(Zona{}, u"echo depois"_s, pasta.path(), QString()));
        ASSERT_TRUE(depois);
        EXPECT_EQ(depois->textoDoComando(), u"depois"_s);
        EXPECT_FALSE(QFileInfo::exists(pasta.filePath(u"lido"_s)));
    }
}

// Whatever reads an answer may run it (a pager's "!", an editor's ":!", a login shell, a
// shell inside a multiplexer): every answer passes the command check with the program that
// reads it named, except a bare confirmation to the AI's own command while it still holds the
// terminal. Whatever the text looks like, it is the forced confirmation (no "always"): a
// pager's "!touch" is no plain write. The answer that closes each program comes after the
// refused one, so once the shell is back that program has read past the refusal: had it been
// typed, it would have run.
struct Leitor {
    const char* nome;
    QString comando;
    QString recusada;
    QString programa;
    QString fecho;
    bool fechoPerguntado;
    // Read by a program that is not a shell: the forced confirmation, whatever the text.
    bool forcada;
};

class Perguntas {
public:
    // Approves the AI's runs (they start with "cd -- ") and the answers listed in `aprovadas`.
    void instalar() {
        apoio::pedidosDeTeste().autorizacao = [this](Zona, Capacidade,
                                                     PedidoDeAutorizacao p) -> QCoro::Task<bool> {
            feitas << p.pedido;
            tipos << p.tipo;
            co_return p.pedido.startsWith(u"cd -- "_s) || aprovadas.contains(p.pedido.section(u'\n', 0, 0));
        };
    }
    QStringList feitas;
    QList<TipoDePedido> tipos;
    QStringList aprovadas;
};

TEST_F(TerminalLocal, EveryAnswerIsCheckedAsACommandButABareConfirmationToTheWaitingCommand) {
    QTemporaryDir pasta;
    const QString raiz = pasta.path();
    apoio::git(raiz, {u"init"_s, u"-q"_s});
    // A log longer than the screen: the pager stays.
    for (int i = 0; i < 40; ++i)
        apoio::git(raiz,
                   {u"commit"_s, u"-q"_s, u"--allow-empty"_s, u"-m"_s, u"passo "_s + QString::number(i)});
    const QString soquete = raiz + u"/.tmux"_s;
    // A file longer than the screen for the pager, and a folder the refused removals aim at.
    {
        QFile texto(raiz + u"/notas.txt"_s);
        ASSERT_TRUE(texto.open(QIODevice::WriteOnly));
        for (int i = 0; i < 100; ++i)
            texto.write("linha " + QByteArray::number(i) + '\n');
    }
    ASSERT_TRUE(QDir().mkpath(raiz + u"/alvo/dentro"_s));
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalLocal, Permissao::perguntar));
    Perguntas pessoa;
    pessoa.instalar();
    const auto t = servicos::terminais().de(u"c20"_s);
    const Leitor leitores[] = {
        {"a pager started by git", u"git log"_s, u"!touch marca"_s, u"git"_s, u"q"_s, false, true},
        {"a pager", u"less notas.txt"_s, u"!touch marca"_s, u"less"_s, u"q"_s, true, true},
        {"a pager, removing", u"less notas.txt"_s, u"!rm -rf alvo"_s, u"less"_s, u"q"_s, true, true},
        {"a pager's pipe", u"less notas.txt"_s, u"|.touch marca"_s, u"less"_s, u"q"_s, true, true},
        {"an editor", u"vim -N -u NONE -i NONE -n nota.txt"_s, u":!touch marca"_s, u"vim"_s, u":q!"_s, true,
         true},
        {"an editor, removing", u"vim -N -u NONE -i NONE -n nota.txt"_s, u":!rm -rf alvo"_s, u"vim"_s,
         u":q!"_s, true, true},
        {"a login shell", u"(exec -a -bash bash --norc --noprofile -i)"_s, u"touch marca"_s, u"-bash"_s,
         u"exit"_s, true, false},
        {"a terminal multiplexer",
         u"tmux -S "_s + soquete + u" -f /dev/null new-session bash --norc --noprofile"_s, u"touch marca"_s,
         u"tmux"_s, u"exit"_s, true, true},
    };
    for (const Leitor& l : leitores) {
        SCOPED_TRACE(l.nome);
        pessoa.aprovadas = {l.fecho};
        const auto s = rodarComRelogio(t, l.comando, raiz);
        ASSERT_TRUE(s);
        ASSERT_FALSE(s->codigo) << "it ended: " << s->texto.toStdString();
        // The program holds the terminal now.
        ASSERT_TRUE(apoio::girarAte([&] { return !t->shellNaFrente(); }));
        pessoa.feitas.clear();
        pessoa.tipos.clear();
        EXPECT_THROW(aguardar(t->responder(Zona{}, l.recusada, true, QString())), SemPermissao);
        EXPECT_EQ(pessoa.feitas, QStringList{l.recusada + u"\n# digitado em "_s + l.programa});
        const TipoDePedido tipo = l.forcada ? TipoDePedido::confirmacao : TipoDePedido::comum;
        EXPECT_EQ(pessoa.tipos, QList<TipoDePedido>{tipo}) << "no \"always\" for what a program runs";
        pessoa.feitas.clear();
        pessoa.tipos.clear();
        aguardar(t->responder(Zona{}, l.fecho, true, QString()));
        EXPECT_EQ(pessoa.feitas.size(), l.fechoPerguntado ? 1 : 0)
            << pessoa.feitas.join(u" | "_s).toStdString();
        EXPECT_EQ(pessoa.tipos, QList<TipoDePedido>(pessoa.feitas.size(), tipo));
        ASSERT_TRUE(apoio::girarAte([&] { return t->shellNaFrente(); }))
            << t->emulador().texto().right(800).toStdString();
        // The shell takes the terminal back before it prints the run's marker: the AI's command
        // is over only once the marker came (an answer typed before it is no prompt's yet).
        ASSERT_TRUE(s->marca);
        const QString fimDaExecucao = u"[lumora id="_s + *s->marca + u" rc="_s;
        ASSERT_TRUE(apoio::girarAte([&] { return t->emulador().texto().contains(fimDaExecucao); }))
            << t->emulador().texto().right(800).toStdString();
        EXPECT_FALSE(QFileInfo::exists(raiz + u"/marca"_s)) << "the program ran the refused answer";
        EXPECT_TRUE(QFileInfo::exists(raiz + u"/alvo/dentro"_s)) << "the program ran the refused answer";
    }
    QProcess::execute(u"tmux"_s, {u"-S"_s, soquete, u"kill-server"_s});

    // The AI's command has ended: a bare confirmation now lands at the shell's prompt and is a
    // command like any other.
    pessoa.feitas.clear();
    pessoa.tipos.clear();
    EXPECT_THROW(aguardar(t->responder(Zona{}, u"1"_s, true, QString())), SemPermissao);
    EXPECT_EQ(pessoa.feitas, QStringList{u"1"_s});
    EXPECT_EQ(pessoa.tipos, QList<TipoDePedido>{TipoDePedido::comum});
}

TEST(ConfirmacaoSimples, OnlyTheBareWordsAndDigits) {
    for (const QString& sim : {u""_s, u"y"_s, u"Y"_s, u"n"_s, u"yes"_s, u"NO"_s, u"s"_s, u"sim"_s, u"não"_s,
                               u"q"_s, u"42"_s, u" 3 "_s})
        EXPECT_TRUE(terminal::ehConfirmacaoSimples(sim)) << sim.toStdString();
    for (const QString& nao : {u"!touch x"_s, u":q!"_s, u"y; rm -rf ~"_s, u"qq"_s, u"yes please"_s, u"-1"_s,
                               u"1e3"_s, u"exit"_s, u"nao"_s, u"s\nrm x"_s})
        EXPECT_FALSE(terminal::ehConfirmacaoSimples(nao)) << nao.toStdString();
}

// Only the shell's line editor decides whether the AI's line goes as a bracketed paste: a
// command that prints the sequence turning it on (in dash, whose editor knows none) or off (in
// bash, whose editor pastes) leaves the next command typed as the editor wants, and it runs
// exactly.
TEST_F(TerminalLocal, WhatACommandPrintsNeverChoosesHowTheNextOneIsTyped) {
    liberar();
    const struct {
        const char* shell;
        QString sequencia;
    } casos[] = {{"/bin/dash", u"\\033[?2004h"_s}, {"/bin/bash", u"\\033[?2004l"_s}};
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.shell);
        qputenv("SHELL", c.shell);
        QTemporaryDir pasta;
        const auto t = servicos::terminais().de(u"colagem"_s + QString::number(++n));
        const auto impresso =
            aguardar(t->rodar(Zona{}, u"printf '"_s + c.sequencia + u"'"_s, pasta.path(), QString()));
        ASSERT_TRUE(impresso);
        EXPECT_EQ(impresso->codigo, 0);
        const auto depois =
            aguardar(t->rodar(Zona{}, u"printf 'a\\tb\\n' > saida"_s, pasta.path(), QString()));
        ASSERT_TRUE(depois);
        EXPECT_EQ(depois->codigo, 0) << depois->texto.toStdString();
        EXPECT_EQ(lido(pasta.filePath(u"saida"_s)), "a\tb\n");
    }
}

// The same over a real sshd on loopback: the command file is made on the server, commands
// with keys and lines run exactly, and the server's history keeps nothing of them.
class TerminalSshEntrada : public ::testing::Test {
protected:
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        partes_da_raiz::refazerChavesConhecidas();
        apoio::reiniciarPermissoes();
        aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalSsh, Permissao::permitir));
        sshd.usarCasaPrivada();
        ASSERT_TRUE(sshd.iniciar());
    }
    void TearDown() override {
        aguardar(servicos::terminais().fecharTodos());
        partes_da_raiz::refazerChavesConhecidas();
        apoio::reiniciarPermissoes();
    }
    apoio::SshdLocal sshd;
};

TEST_F(TerminalSshEntrada, TheServersShellRunsTheApprovedTextAndKeepsNoHistoryOfIt) {
    const auto t = servicos::terminais().de(u"ssh1"_s);
    aguardar(t->conectar(Servidor{u"127.0.0.1"_s, sshd.usuario(), sshd.porta(), sshd.chaveAutorizada()}));
    ASSERT_TRUE(t->aberto());
    const QString pasta = sshd.casa();
    const auto segredo = aguardar(t->rodar(Zona{}, u"echo token=abc"_s, pasta, QString()));
    ASSERT_TRUE(segredo) << t->emulador().texto().toStdString();
    EXPECT_EQ(segredo->codigo, 0);
    EXPECT_EQ(segredo->textoDoComando(), u"token=abc"_s) << segredo->texto.toStdString();
    static const QRegularExpression daPasta(u"/tmp/lumora-[A-Za-z0-9_-]+"_s);
    const QString doComando = daPasta.match(segredo->digitado).captured(0);
    ASSERT_FALSE(doComando.isEmpty()) << segredo->digitado.toStdString();
    EXPECT_FALSE(QFileInfo::exists(doComando)) << "the server's file and folder are gone";
    ASSERT_TRUE(segredo->marca);
    EXPECT_FALSE(doComando.contains(*segredo->marca)) << "the command's path never tells its marker";

    for (const CasoDeTeclas& c : casosDeTeclas()) {
        SCOPED_TRACE(c.nome);
        QFile::remove(pasta + u"/saida"_s);
        const auto s = aguardar(t->rodar(Zona{}, c.comando, pasta, QString()));
        ASSERT_TRUE(s);
        EXPECT_EQ(s->codigo, c.codigo) << s->texto.toStdString();
        EXPECT_EQ(lido(pasta + u"/saida"_s), c.escrito);
        EXPECT_THROW(aguardar(t->responder(Zona{}, c.comando, true, QString())),
                     entrada_shell::EntradaRecusada);
    }
    const auto linhas =
        aguardar(t->rodar(Zona{}, u"printf 'a\\n' > saida\nprintf '\\tb\\n' >> saida"_s, pasta, QString()));
    ASSERT_TRUE(linhas);
    EXPECT_EQ(linhas->codigo, 0);
    EXPECT_EQ(lido(pasta + u"/saida"_s), "a\n\tb\n");
    EXPECT_THROW(aguardar(t->responder(Zona{}, cru("y\x04"), true, QString())),
                 entrada_shell::EntradaRecusada);
    EXPECT_TRUE(t->aberto()) << "no payload ended the server's shell";

    t->emulador().digitar(u"echo pessoa\r"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return t->emulador().texto().contains(u"\npessoa"_s); }));
    t->emulador().digitar(u"exit\r"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return !t->aberto(); }));
    const QString historico = sshd.casa() + u"/.bash_history"_s;
    ASSERT_TRUE(apoio::girarAte([&] { return lido(historico).contains("echo pessoa"); }))
        << lido(historico).toStdString();
    const QByteArray h = lido(historico);
    EXPECT_FALSE(h.contains("token=abc")) << h.toStdString();
    EXPECT_FALSE(h.contains("lumora")) << h.toStdString();
}

// On a server too every answer is checked, naming the remote program that reads it, and a
// bare confirmation to the AI's waiting command passes: the holder of the server's terminal
// is read over the same connection.
TEST_F(TerminalSshEntrada, EveryAnswerIsCheckedAsACommandButABareConfirmationToTheWaitingCommand) {
    const QString pasta = sshd.casa() + u"/repo"_s;
    apoio::git(sshd.casa(), {u"init"_s, u"-q"_s, pasta});
    // A log longer than the screen: the pager stays.
    for (int i = 0; i < 40; ++i)
        apoio::git(pasta,
                   {u"commit"_s, u"-q"_s, u"--allow-empty"_s, u"-m"_s, u"passo "_s + QString::number(i)});
    const auto t = servicos::terminais().de(u"ssh2"_s);
    aguardar(t->conectar(Servidor{u"127.0.0.1"_s, sshd.usuario(), sshd.porta(), sshd.chaveAutorizada()}));
    ASSERT_TRUE(t->aberto());
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalSsh, Permissao::perguntar));
    Perguntas pessoa;
    pessoa.instalar();
    const auto s = rodarComRelogio(t, u"git log"_s, pasta);
    ASSERT_TRUE(s && s->esperandoResposta) << (s ? s->texto.toStdString() : "");
    pessoa.feitas.clear();
    pessoa.tipos.clear();
    EXPECT_THROW(aguardar(t->responder(Zona{}, u"!touch marca"_s, true, QString())), SemPermissao);
    EXPECT_EQ(pessoa.feitas, QStringList{u"!touch marca\n# digitado em git"_s});
    EXPECT_EQ(pessoa.tipos, QList<TipoDePedido>{TipoDePedido::confirmacao});
    pessoa.feitas.clear();
    aguardar(t->responder(Zona{}, u"q"_s, true, QString()));
    EXPECT_TRUE(pessoa.feitas.isEmpty()) << pessoa.feitas.join(u" | "_s).toStdString();
    // The pager read past the refusal and ended: the next run finds the shell free.
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalSsh, Permissao::permitir));
    const auto depois = aguardar(t->rodar(Zona{}, u"echo depois"_s, pasta, QString()));
    ASSERT_TRUE(depois);
    EXPECT_EQ(depois->textoDoComando(), u"depois"_s);
    EXPECT_FALSE(QFileInfo::exists(pasta + u"/marca"_s)) << "the pager ran the refused answer";
}

// A program the person started in the server's terminal holds it: the AI's command is not
// typed into it, with the sentence of this computer's terminal; once it ends, runs go on.
TEST_F(TerminalSshEntrada, AProgramHoldingTheServersTerminalIsNotTypedInto) {
    const QString pasta = sshd.casa();
    const auto t = servicos::terminais().de(u"ssh3"_s);
    aguardar(t->conectar(Servidor{u"127.0.0.1"_s, sshd.usuario(), sshd.porta(), sshd.chaveAutorizada()}));
    ASSERT_TRUE(t->aberto());
    const auto antes = aguardar(t->rodar(Zona{}, u"echo livre"_s, pasta, QString()));
    ASSERT_TRUE(antes);
    EXPECT_EQ(antes->textoDoComando(), u"livre"_s);

    t->emulador().digitar(u"PS1='sh-dentro> ' sh\r"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return t->emulador().texto().contains(u"sh-dentro> "_s); }));
    try {
        aguardar(t->rodar(Zona{}, u"id -u > nao-devia"_s, pasta, QString()));
        ADD_FAILURE() << "typed into the person's program";
    } catch (const ErroDeEstado& e) {
        EXPECT_EQ(e.mensagem(),
                  u"O terminal está ocupado com outro programa. Peça à pessoa para encerrá-lo antes "
                  u"de rodar outro comando."_s);
    }
    t->emulador().digitar(u"exit\r"_s);
    // The server's shell has drawn its prompt again after the program's end.
    ASSERT_TRUE(apoio::girarAte([&] {
        const QString tela = t->emulador().texto();
        const qsizetype fim = tela.lastIndexOf(u"sh-dentro> exit"_s);
        return fim >= 0 && !tela.mid(fim + 15).trimmed().isEmpty();
    }));
    const auto depois = aguardar(t->rodar(Zona{}, u"echo de volta"_s, pasta, QString()));
    ASSERT_TRUE(depois);
    EXPECT_EQ(depois->textoDoComando(), u"de volta"_s);
    EXPECT_FALSE(QFileInfo::exists(pasta + u"/nao-devia"_s));
}

} // namespace
