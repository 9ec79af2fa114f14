/*
 * Runs the official-accounts page and its install dialog against scripted client programs,
 * checking the texts shown, the stored profiles and the processes started. Marker files in the
 * clients' folder steer how a client answers, so they must be set before the step that runs it.
 * Two kinds of time are in play: a manual clock that moves only when a test advances it, and real
 * waits that spin the event loop until a condition holds or a limit in milliseconds passes. The
 * usual order is therefore to set markers, open the page or dialog, advance the clock, then wait
 * for the result. Hooks for the browser, the confirmation question and the registry address are
 * process-wide, and the fixture's set-up puts them in place for its tests.
 */
#include "ui/conta/provider_page.h"

#include "apoio/captura.h"
#include "apoio/clientes_oficiais.h"
#include "apoio/raiz_nova.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "apoio/traducao.h"
#include "core/app_state/app_state.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/base/relogio.h"
#include "core/provedores/atualizacao_provedores.h"
#include "core/registros/presets.h"
#include "plataforma/pastas.h"
#include "runtime_oficial/runtime_oficial_versao.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/conta/bloco_de_versao_do_provedor.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <memory>

#include <gtest/gtest.h>

namespace {

// Child processes of this test program alive now (zombies left out).
int filhosVivos() {
    // Walks /proc and counts the entries whose parent is this process. Linux only: elsewhere there
    // is no /proc to list and the count stays 0.
    int n = 0;
    const QString eu = QString::number(QCoreApplication::applicationPid());
    for (const QString& pid : QDir(u"/proc"_qs).entryList(QDir::Dirs)) {
        QFile f(u"/proc/"_qs + pid + u"/stat"_qs);
        // Some entries have no stat file, and a process can end between the listing and this open;
        // both are skipped.
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QString stat = QString::fromLatin1(f.readAll());
        // The program name sits in parentheses and may itself hold spaces or a parenthesis, so the
        // split starts after the last one. "812 (my app) S 700 ..." becomes "S 700 ...": field 0
        // is the state, field 1 the parent's pid.
        const QStringList campos = stat.mid(stat.lastIndexOf(u')') + 2).split(u' ');
        if (campos.size() > 1 && campos[1] == eu && campos[0] != u"Z") ++n;
    }
    return n;
}

// Reads a label by its object name. A missing label gives an empty string, so a comparison with a
// real sentence fails instead of crashing the program.
QString texto(const QWidget& w, const char* nome) {
    auto* l = w.findChild<QLabel*>(QString::fromLatin1(nome));
    return l ? l->text() : QString();
}

// Holds what the tests share: the client programs, the manual clock, the open page and the
// addresses the page asked to open. SetUp puts the global pieces in place and TearDown takes the
// page down before replacing the parts it relies on.
struct ContaOficial : ::testing::Test {
    void SetUp() override {
        tema::aplicar(tema::Modo::claro, 1.0);
        apoio::abrirStoreDeTeste();
        apoio::raizNova();
        refazerParteDaRaiz<AtualizadorDeProvedores>();
        // From here the code that asks this clock sees time move only through avancar, so time
        // limits and intervals expire when a test says so.
        relogio = &relogio::RelogioManual::instalar();
        // The newest published version is asked of a closed port on this computer: the page's
        // tests never reach the network.
        registroAntes = RuntimeOficial::enderecoDoRegistroNpm();
        RuntimeOficial::enderecoDoRegistroNpm() = u"http://127.0.0.1:1/"_qs;
        // Keeps the address in a list and reports success, so no browser starts and a test can
        // check exactly what would have been opened.
        ProviderPage::abridorDeEnderecos() = [this](const QUrl& u) {
            abertos << u.toString();
            return true;
        };
        // Answers yes at once; a real question would leave the disconnect test waiting for a
        // click.
        ProviderPage::confirmacao() = [](QWidget*, QString, QString, QString) -> QCoro::Task<bool> {
            co_return true;
        };
    }
    void TearDown() override {
        // The page goes first, while the clock and the application root it was built on are still
        // there.
        pagina.reset();
        // What an installation test put in the home folder goes with it.
        QDir(QDir::home().filePath(u".npm-global"_qs)).removeRecursively();
        // An installation can still be winding down after its dialog is gone. This waits for it, 5
        // s at most, before the root is replaced.
        apoio::girarAte([] { return !RuntimeOficial::instalando(); }, 5'000);
        apoio::raizNova();
        refazerParteDaRaiz<AtualizadorDeProvedores>();
        relogio::RelogioManual::desinstalar();
        // The registry address is a global reached by reference, so the value saved in SetUp has
        // to be written back.
        RuntimeOficial::enderecoDoRegistroNpm() = registroAntes;
    }
    // Builds the page for a preset and returns once its first state read has ended. The preset id
    // must exist, since the lookup's result is dereferenced unchecked. The reference is good until
    // the page is reset or opened again.
    ProviderPage& abrir(const char* preset) {
        // The fixed id lets tests find this profile in the store after Connect has saved it.
        perfil = presets::presetById(QString::fromLatin1(preset))->toProfile(u"oficial-1"_qs);
        pagina = std::make_unique<ProviderPage>(nullptr, perfil);
        pagina->resize(900, 900);
        pagina->show();
        esperarLeitura();
        return *pagina;
    }
    void esperarLeitura() {
        apoio::girarAte(
            [&] {
                // The three conditions go together: a read has been counted, it left a state, and
                // none is still running. Without the last, a test could compare texts that a read
                // in flight is about to change.
                return pagina->leiturasDoEstado() > 0 && pagina->estadoContaParaTeste &&
                       !pagina->lendoEstado();
            },
            20'000);
    }
    // One tick of the sign-in watch, and the read it starts to its end.
    void tique() {
        // The count is taken before the clock moves; taken after, a read started at once would
        // already be included and the wait below would miss it.
        const int antes = pagina->leiturasDoEstado();
        relogio->avancar(3'000);
        // This wait is short because a tick may start no read at all, as when the watch has just
        // ended. It then runs out after 200 ms and the next wait returns at once, so the helper
        // also works for that last tick.
        apoio::girarAte([&] { return pagina->leiturasDoEstado() > antes; }, 200);
        apoio::girarAte([&] { return !pagina->lendoEstado(); }, 20'000);
    }
    apoio::ClientesOficiais clientes;
    relogio::RelogioManual* relogio = nullptr;
    ProviderProfile perfil;
    std::unique_ptr<ProviderPage> pagina;
    QStringList abertos;
    QString registroAntes;
};

} // namespace

TEST_F(ContaOficial, TheStatusBoxFollowsTheClient) {
    // One row per stage. The button name is also part of the capture's file name, so the first row
    // yields oficial_instalar_claro and oficial_instalar_escuro.
    const struct {
        const char* caso;
        bool instalar;
        bool conectado;
        const char* titulo;
        const char* botao;
        const char* mensagem;
    } casos[] = {
        {"sem cliente", false, false, "Cliente oficial não instalado", "instalar",
         "Cliente oficial codex não encontrado neste computador."},
        {"instalado, sem conta", true, false, "Conta não conectada", "conectar",
         "Cliente Codex instalado; conta ainda não conectada."},
        {"conectado", true, true, "Conectado", "desconectar", "Conectado como ana@exemplo.com · plano Plus"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Nothing removes the client between rows, so the row without a client has to come first.
        if (c.instalar) clientes.codex();
        clientes.marcar("conectado", c.conectado);
        ProviderPage& p = abrir("conta-codex");
        EXPECT_EQ(p.titulo(), u"Assinaturas oficiais");
        EXPECT_EQ(texto(p, "tituloDoEstado"), QString::fromUtf8(c.titulo));
        EXPECT_EQ(texto(p, "mensagemDoEstado"), QString::fromUtf8(c.mensagem));
        EXPECT_TRUE(p.botao(QString::fromLatin1(c.botao)));
        // The test button and the version block depend on the client being installed, not on the
        // account, so the same flag decides both.
        EXPECT_EQ(p.botao(u"testarCode"_qs)->isEnabled(), c.instalar);
        EXPECT_EQ(p.findChild<QWidget*>(u"blocoDeVersao"_qs) != nullptr, c.instalar);
        EXPECT_FALSE(p.botao(u"remover"_qs));
        // Asks whether the field would show within the page, whatever the state of the window
        // itself.
        EXPECT_FALSE(p.campoUrl()->isVisibleTo(&p));
        if (c.conectado) EXPECT_TRUE(p.findChild<QWidget*>(u"modelosDaConta"_qs));
        for (const bool escuro : {false, true}) {
            tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
            // A condition that is never true makes this a plain 20 ms of event handling, in which
            // the page can redraw for the new theme.
            apoio::girarAte([] { return false; }, 20);
            apoio::salvarCaptura(&p, u"oficial_"_qs + QString::fromUtf8(c.botao) +
                                         (escuro ? u"_escuro"_qs : u"_claro"_qs));
        }
        tema::aplicar(tema::Modo::claro, 1.0);
        // Destroys this row's page before the next is built; abrir alone would construct the new
        // one while the old still lives.
        pagina.reset();
    }
}

TEST_F(ContaOficial, ConnectOnASignedInClientStoresTheProfileWithoutASignIn) {
    clientes.codex();
    clientes.marcar("conectado", true);
    ProviderPage& p = abrir("conta-codex");
    // Starting from an empty store shows that the single profile found below was put there by
    // Connect.
    ASSERT_TRUE(AppState::instance().provedores().provedores().isEmpty());
    // Read again as signed out, then connect: the client says it is already signed in.
    p.estadoContaParaTeste = EstadoRuntimeOficial{true, false, u"x"_qs, true};
    apoio::aguardar(p.conectarContaOficialParaTeste());
    EXPECT_EQ(texto(p, "mensagemDeStatus"),
              u"Conta já conectada no cliente oficial. Conectado como ana@exemplo.com · plano Plus");
    EXPECT_TRUE(p.sucessoParaTeste);
    // Connect asked the client for its state but started no sign-in, and so had no address to
    // open.
    EXPECT_EQ(clientes.logins(), 0);
    EXPECT_TRUE(abertos.isEmpty());
    ASSERT_EQ(AppState::instance().provedores().provedores().size(), 1);
    EXPECT_EQ(AppState::instance().provedores().provedores().first().id, u"oficial-1");
    EXPECT_EQ(AppState::instance().provedores().provedorAtivo()->id, u"oficial-1");
    EXPECT_FALSE(p.aguardandoLoginParaTeste);
}

TEST_F(ContaOficial, TheWatchNoticesACompletedSignInOnItsNextTickAndStops) {
    clientes.codex();
    ProviderPage& p = abrir("conta-codex");
    // Connect returns as soon as the browser address is handed over; it does not wait for the
    // sign-in. The watch checked below takes over from there.
    apoio::aguardar(p.conectarContaOficialParaTeste());
    EXPECT_EQ(clientes.logins(), 1);
    EXPECT_EQ(abertos, QStringList{u"https://auth.example.com/oauth"_qs});
    EXPECT_EQ(texto(p, "mensagemDeStatus"),
              u"Autenticação oficial aberta no navegador. Ao concluir, volte e toque em Testar.");
    EXPECT_TRUE(p.aguardandoLoginParaTeste);
    // Fatal on failure, because the lines below dereference the watch.
    ASSERT_TRUE(p.vigiaParaTeste && p.vigiaParaTeste->ativo());
    // Stored and active as soon as Connect found the client.
    EXPECT_EQ(AppState::instance().provedores().provedorAtivo()->id, u"oficial-1");

    tique();
    EXPECT_EQ(texto(p, "tituloDoEstado"), u"Conta não conectada");
    EXPECT_TRUE(p.vigiaParaTeste->ativo());
    // A read that changes nothing shown leaves the layout and its version block in place.
    const QPointer<QLabel> titulo = p.findChild<QLabel*>(u"tituloDoEstado"_qs);
    const QPointer<BlocoDeVersaoDoProvedor> bloco = p.findChild<BlocoDeVersaoDoProvedor*>();
    ASSERT_TRUE(titulo);
    ASSERT_TRUE(bloco);
    tique();
    tique();
    // Widgets dropped with deleteLater stay alive until this event is delivered. Without the flush
    // the pointers could still look valid after a rebuild.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(titulo);
    EXPECT_TRUE(bloco);

    clientes.marcar("conectado", true);
    tique();
    EXPECT_EQ(texto(p, "tituloDoEstado"), u"Conectado");
    EXPECT_FALSE(p.aguardandoLoginParaTeste);
    // The request to finish in the browser no longer applies once the account is connected, so the
    // status message is gone.
    EXPECT_FALSE(p.mensagemParaTeste);
    EXPECT_FALSE(p.vigiaParaTeste->ativo());
    // Five more intervals, 15 s of clock time, must add no read; the 50 ms spin afterwards gives a
    // late one the chance to show up.
    const int leituras = p.leiturasDoEstado();
    for (int i = 0; i < 5; ++i)
        relogio->avancar(3'000);
    apoio::girarAte([] { return false; }, 50);
    EXPECT_EQ(p.leiturasDoEstado(), leituras);
}

TEST_F(ContaOficial, AnInsecureSignInAddressIsNeverOpened) {
    clientes.codex();
    // The client takes the sign-in address it answers with from this file. Here it is plain http,
    // where the sign-in test above gets https. Closing the file puts the text on disk before the
    // client runs.
    QFile f(clientes.pasta() + u"/endereco"_qs);
    f.open(QIODevice::WriteOnly);
    f.write("http://auth.example.com/oauth");
    f.close();
    ProviderPage& p = abrir("conta-codex");
    apoio::aguardar(p.conectarContaOficialParaTeste());
    EXPECT_TRUE(abertos.isEmpty());
    EXPECT_FALSE(p.sucessoParaTeste);
    // The client's answer is refused before the page sees it.
    EXPECT_EQ(texto(p, "mensagemDeStatus"), u"O Codex devolveu uma URL OAuth inválida.");
    EXPECT_FALSE(p.aguardandoLoginParaTeste);
}

TEST_F(ContaOficial, ASignInThatIsNeverAnsweredShowsTheTimeOutSentence) {
    clientes.codex();
    // The client receives the sign-in request but gives no answer, so only the time limit can end
    // Connect.
    clientes.marcar("calar-login", true);
    ProviderPage& p = abrir("conta-codex");
    bool fim = false;
    // Connect runs here without being awaited, because the test has to move the clock while it is
    // suspended. The lambda captures by reference and its captures live in the closure object, so
    // both it and the locals must outlast the coroutine.
    auto conectar = [&]() -> QCoro::Task<> {
        co_await p.conectarContaOficialParaTeste();
        fim = true;
    };
    auto tarefa = conectar();
    // The clock stands still until the client has the request. Moved earlier, it could use up the
    // limits of the steps before it and a different wait would fail.
    ASSERT_TRUE(apoio::girarAte([&] { return clientes.logins() == 1; }, 20'000));
    // 12 s on the system clock, then the app server is stopped with its own short waits.
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            // Small steps let the waits that follow one another each start and expire in turn: the
            // 12 s alone take 120 rounds of 100 ms.
            relogio->avancar(100);
            return fim;
        },
        20'000));
    EXPECT_TRUE(abertos.isEmpty());
    EXPECT_EQ(texto(p, "mensagemDeStatus"), u"O cliente Codex não respondeu a tempo.");
    EXPECT_FALSE(p.aguardandoLoginParaTeste);
}

// A profile that signs in inside the client shows what to type there, whole.
TEST_F(ContaOficial, AQwenProfilesSignInShowsItsInstructions) {
    clientes.soVersao("qwen", "0.1.0");
    clientes.terminal();
    ProviderPage& p = abrir("conta-deepseek");
    apoio::aguardar(p.conectarContaOficialParaTeste());
    const QString instrucao =
        u"O Qwen Code foi aberto neste perfil DeepSeek. Digite /auth, escolha Third-party "
        u"Providers e DeepSeek; ao concluir, volte e toque em Testar."_qs;
    EXPECT_EQ(texto(p, "mensagemDeStatus"), instrucao);
    EXPECT_TRUE(p.aguardandoLoginParaTeste);
    auto* mensagem = p.findChild<QLabel*>(u"mensagemDeStatus"_qs);
    ASSERT_TRUE(mensagem);
    // Wrapping lets the long instruction fit the page's width, and plain text keeps its characters
    // from being read as markup.
    EXPECT_TRUE(mensagem->wordWrap());
    EXPECT_EQ(mensagem->textFormat(), Qt::PlainText);
    // The instruction must still be there after some event handling, since the user needs it while
    // working in the other window.
    apoio::girarAte([] { return false; }, 100);
    EXPECT_TRUE(mensagem->isVisible());

    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        // The page is drawn again for the theme: the grab waits for that.
        apoio::girarAte([] { return false; }, 100);
        apoio::salvarCaptura(&p, escuro ? u"conta_qwen_entrar_escuro"_qs : u"conta_qwen_entrar_claro"_qs);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
}

TEST_F(ContaOficial, AClientThatCannotTellItsSignInIsWatchedTheFullTenMinutes) {
    clientes.soVersao("gemini", "0.9.0");
    clientes.terminal();
    ProviderPage& p = abrir("conta-gemini");
    EXPECT_EQ(texto(p, "tituloDoEstado"), u"Conta não conectada");
    // This client reports only its version, so that is the message shown, and the page cannot tell
    // whether the account is connected.
    EXPECT_EQ(texto(p, "mensagemDoEstado"), u"0.9.0");
    apoio::aguardar(p.conectarContaOficialParaTeste());
    ASSERT_TRUE(p.vigiaParaTeste && p.vigiaParaTeste->ativo());
    const int antes = p.leiturasDoEstado();
    int tiques = 0;
    // The limit of 400, well above the expected 201, ends the loop even if the watch fails to
    // stop.
    while (p.vigiaParaTeste->ativo() && tiques < 400) {
        tique();
        ++tiques;
        ASSERT_NE(texto(p, "tituloDoEstado"), u"Conectado");
    }
    // 200 ticks read the state (3 s × 200 = 10 min); the next one stops the watch.
    EXPECT_EQ(tiques, 201);
    EXPECT_EQ(p.leiturasDoEstado() - antes, 200);
    EXPECT_FALSE(p.vigiaParaTeste->ativo());
    EXPECT_EQ(texto(p, "tituloDoEstado"), u"Conta não conectada");
}

TEST_F(ContaOficial, OverlappingReadsKeepAtMostOneReadInFlight) {
    clientes.codex();
    // Makes each client run slow enough for several ticks to fall inside one read.
    clientes.marcar("lenta", true);
    // In the home folder, where the vendor's installer puts it: found without the PATH probe,
    // whose 3 s limit the racing clock below would end before any read starts its client.
    const QString casa = QDir(pastas::inicio()).filePath(u".local/bin"_qs);
    QDir().mkpath(casa);
    ASSERT_TRUE(QFile::link(clientes.pasta() + u"/codex"_qs, casa + u"/codex"_qs));
    // Removes the link on every way out of the test, a failed assertion included, so that later
    // tests do not find a client in the home folder. The path is captured by value.
    const auto remover = qScopeGuard([casa] { QFile::remove(casa + u"/codex"_qs); });
    ProviderPage& p = abrir("conta-codex");
    apoio::aguardar(p.conectarContaOficialParaTeste());
    ASSERT_TRUE(p.vigiaParaTeste->ativo());
    // Ten minutes of ticks come faster than the slow client answers; foreground returns too.
    int pico = 0;
    for (int i = 0; i < 200; ++i) {
        relogio->avancar(3'000);
        // Imitates the application returning to the foreground, on 10 of the 200 rounds, as a
        // second source of read requests besides the watch.
        if (i % 20 == 0) Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
        apoio::girarAte(
            [&] {
                // The condition is used for sampling: it records the highest number of children
                // seen and returns false, so the full 5 ms are spent each round.
                pico = std::max(pico, filhosVivos());
                return false;
            },
            5);
    }
    apoio::girarAte([&] { return !p.lendoEstado(); }, 30'000);
    // One state read in flight at a time: its client run and its version run.
    EXPECT_LE(pico, 2);
    // Without this lower bound the check above would also pass if no client had ever run.
    EXPECT_GE(pico, 1);
    // Fewer reads than the 200 ticks: a tick that finds a read in progress does not add one of its
    // own to be done later.
    EXPECT_LT(p.leiturasDoEstado(), 200);
}

TEST_F(ContaOficial, DisconnectEndsTheClientsSession) {
    clientes.codex();
    clientes.marcar("conectado", true);
    ProviderPage& p = abrir("conta-codex");
    ASSERT_EQ(texto(p, "tituloDoEstado"), u"Conectado");
    QTest::mouseClick(p.botao(u"desconectar"_qs), Qt::LeftButton);
    // Both conditions are needed: the page is also idle before the work begins, and only the
    // message shows that it has finished.
    ASSERT_TRUE(apoio::girarAte([&] { return !p.ocupadoParaTeste && p.mensagemParaTeste; }, 20'000));
    EXPECT_EQ(texto(p, "mensagemDeStatus"), u"Conta desconectada do cliente oficial neste computador.");
    EXPECT_EQ(texto(p, "tituloDoEstado"), u"Conta não conectada");
    EXPECT_TRUE(p.botao(u"conectar"_qs));
    // The marker is the client's own record of being signed in. Its absence shows that the client
    // ended the session, not just that the page changed its text.
    QFile conectado(clientes.pasta() + u"/conectado"_qs);
    EXPECT_FALSE(conectado.exists());
}

TEST_F(ContaOficial, TheInstallDialogShowsEstimatedProgressAndCancels) {
    clientes.npm();
    // Holds the installer before its end, so the progress can be examined for as long as the test
    // needs.
    clientes.marcar("travar", true);
    QWidget janela;
    janela.resize(900, 800);
    janela.show();
    // The result starts as true, so the false expected at the end can only come from the dialog.
    bool fim = false, instalado = true;
    // Passes everything as parameters instead of captures: a coroutine keeps its parameters in its
    // own frame, whereas captures would depend on the lambda object. The two references still need
    // the test's locals to stay alive.
    auto abrirDialogo = [](QWidget* j, bool& f, bool& r) -> QCoro::Task<> {
        r = co_await DialogoInstalacaoOficial::abrir(j, u"codex"_qs, u"OpenAI Codex (minha conta)"_qs);
        f = true;
    };
    [[maybe_unused]] auto emCurso = abrirDialogo(&janela, fim, instalado);
    DialogoInstalacaoOficial* d = nullptr;
    ASSERT_TRUE(
        apoio::girarAte([&] { return (d = janela.findChild<DialogoInstalacaoOficial*>()) != nullptr; }));
    // Nothing runs as it opens: the exact command and its folder first, then "Instalar".
    ASSERT_TRUE(apoio::girarAte([&] { return d->comando().has_value(); }, 20'000));
    const QString prefixo = QDir::home().filePath(u".npm-global"_qs);
    EXPECT_EQ(texto(*d, "comando"),
              u"npm install -g --prefix "_qs + prefixo +
                  u" --no-audit --no-fund --no-update-notifier @openai/codex@latest"_qs);
    EXPECT_EQ(texto(*d, "ondeInstala"),
              u"Instala em "_qs + prefixo + u"; o programa fica em "_qs + prefixo + u"/bin/codex."_qs);
    EXPECT_EQ(clientes.vezes("npm"), 0);
    EXPECT_FALSE(RuntimeOficial::instalando());
    // The command arrived after the panel was sized: the panel grows to hold its lines.
    const largura::Painel* painel = largura::painelAberto(&janela);
    ASSERT_TRUE(painel);
    const QFrame* moldura = painel->moldura();
    // The text wraps, so the height needed depends on the width: the frame must be at least as
    // tall as its layout asks for at its present width. The wait allows for the resize to happen
    // after the text arrives.
    EXPECT_TRUE(apoio::girarAte(
        [&] { return moldura->height() >= moldura->layout()->heightForWidth(moldura->width()); }));
    auto* instalar = d->findChild<QPushButton*>(u"instalar"_qs);
    ASSERT_TRUE(instalar && instalar->isVisibleTo(d) && instalar->isEnabled());
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        apoio::salvarCaptura(&janela,
                             escuro ? u"instalacao_comando_escuro"_qs : u"instalacao_comando_claro"_qs);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    QTest::mouseClick(instalar, Qt::LeftButton);
    // The installer prints lines without a fraction: stage 2 of 3.
    ASSERT_TRUE(
        apoio::girarAte([&] { return d->progresso().detalhe == u"npm http fetch GET 200 pacote"; }, 10'000));
    EXPECT_EQ(d->etapa(), 2);
    EXPECT_EQ(texto(*d, "etapa"), u"Etapa 2 de 3");
    EXPECT_EQ(texto(*d, "tituloDaEtapa"), u"Instalando");
    // The estimate fits a straight line from 12% to 88% over 90 s. At 45 s that is 12 + 76 × 45/90
    // = 50%, with 90 − 45 = 45 s left. After 90 s the percentage stays at 88 and the time left
    // gives way to a finishing text, while the elapsed time goes on: 700 s reads 11:40.
    const struct {
        qint64 ms;
        const char* percentual;
        const char* tempo;
    } passos[] = {
        {0, "12% · estimado", "00:00 decorrido · ~01:30 restante"},
        {45'000, "50% · estimado", "00:45 decorrido · ~00:45 restante"},
        {90'000, "88% · estimado", "01:30 decorrido · ~00:00 restante"},
        {91'000, "88% · estimado", "01:31 decorrido · Finalizando…"},
        {700'000, "88% · estimado", "11:40 decorrido · Finalizando…"},
    };
    qint64 agora = 0;
    for (const auto& s : passos) {
        SCOPED_TRACE(s.ms);
        // The table gives times since the start, so the clock moves by the difference: 0, 45, 45,
        // 1 and then 609 s.
        relogio->avancar(s.ms - agora);
        agora = s.ms;
        apoio::girarAte([] { return false; }, 10);
        EXPECT_EQ(texto(*d, "percentual"), QString::fromUtf8(s.percentual));
        EXPECT_EQ(texto(*d, "tempo"), QString::fromUtf8(s.tempo));
        const int barra = d->findChild<QProgressBar*>(u"barra"_qs)->value();
        // The bar counts ten units to a percent, so 120 to 880 is the same 12% to 88% range as the
        // text.
        EXPECT_GE(barra, 120);
        EXPECT_LE(barra, 880);
    }
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        apoio::salvarCaptura(&janela, escuro ? u"instalacao_escuro"_qs : u"instalacao_claro"_qs);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    QTest::mouseClick(d->findChild<QPushButton*>(u"cancelarOuFechar"_qs), Qt::LeftButton);
    ASSERT_TRUE(apoio::girarAte([&] { return fim; }));
    EXPECT_FALSE(instalado);
    // Cancelling closes the dialog before the installer has necessarily stopped, so its end is
    // awaited separately. Checking for the program file earlier could miss one still being
    // written.
    ASSERT_TRUE(apoio::girarAte([] { return !RuntimeOficial::instalando(); }, 10'000));
    EXPECT_FALSE(QFile::exists(QDir::home().filePath(u".npm-global/bin/codex"_qs)));
}

TEST_F(ContaOficial, AFailedInstallOffersARetryThatStartsTheClockAgain) {
    clientes.npm();
    clientes.marcar("falhar-instalacao", true);
    QWidget janela;
    janela.resize(900, 800);
    janela.show();
    // The window owns the dialog as its child and deletes it when the test ends.
    auto* d = new DialogoInstalacaoOficial(u"codex"_qs, u"Codex"_qs, &janela);
    d->resize(480, 520);
    d->show();
    // Time spent before the installation, and the 30 s before the retry, must not count as
    // elapsed; with a clock that ran on, the retry would not start from 0.
    relogio->avancar(20'000);
    apoio::aguardar(d->instalarParaTeste());
    EXPECT_EQ(texto(*d, "tituloDaEtapa"), u"A instalação falhou");
    EXPECT_EQ(texto(*d, "percentual"), u"Interrompido");
    EXPECT_EQ(texto(*d, "detalhe"),
              u"npm http fetch GET 200 pacote\nnpm ERR! code EACCES\nnpm ERR! sem permissão");
    auto* retry = d->findChild<QPushButton*>(u"tentarNovamente"_qs);
    ASSERT_TRUE(retry->isVisibleTo(d));
    apoio::salvarCaptura(d, u"instalacao_falhou"_qs);

    clientes.marcar("falhar-instalacao", false);
    // The second attempt will succeed but is held first, so the running state can be checked
    // before the release marker lets it finish.
    clientes.marcar("travar", true);
    relogio->avancar(30'000);
    QTest::mouseClick(retry, Qt::LeftButton);
    ASSERT_TRUE(apoio::girarAte([&] { return d->instalando(); }));
    // Exactly 0 can be expected because nothing moves the manual clock after the click.
    EXPECT_EQ(d->decorridoMs(), 0);
    EXPECT_TRUE(texto(*d, "tempo").startsWith(u"00:00 decorrido"));
    clientes.marcar("liberar", true);
    ASSERT_TRUE(apoio::girarAte([&] { return d->resultado().has_value(); }, 10'000));
    EXPECT_TRUE(d->resultado()->sucesso);
    EXPECT_EQ(texto(*d, "tituloDaEtapa"), u"Instalação concluída");
    EXPECT_EQ(texto(*d, "percentual"), u"100%");
    EXPECT_TRUE(d->findChild<QPushButton*>(u"continuar"_qs)->isVisibleTo(d));
    apoio::salvarCaptura(d, u"instalacao_concluida"_qs);
}

// An installer's failure shows its last eight lines, long ones too: they scroll inside the
// dialog, none cut off.
TEST_F(ContaOficial, AFailedInstallShowsItsLastLinesInFull) {
    // Calls other than install succeed silently. An install prints 20 numbered lines, each longer
    // than the dialog is wide, and then fails.
    clientes.programas.criar(
        u"npm"_qs, "[ \"$1\" = install ] || exit 0\n"
                   "i=0; while [ $i -lt 20 ]; do i=$((i+1)); "
                   "echo \"npm ERR! passo $i: não foi possível gravar em $HOME/.npm-global/lib/"
                   "node_modules/@openai/codex/bin por falta de permissão no disco\"; done; exit 1\n");
    QWidget janela;
    janela.resize(900, 800);
    janela.show();
    auto* d = new DialogoInstalacaoOficial(u"codex"_qs, u"Codex"_qs, &janela);
    d->resize(480, 560);
    d->show();
    apoio::aguardar(d->instalarParaTeste());
    EXPECT_EQ(texto(*d, "tituloDaEtapa"), u"A instalação falhou");
    const QStringList linhas = texto(*d, "detalhe").split(u'\n');
    // Of 20 lines the last eight are kept, so the first one shown is number 20 − 8 + 1 = 13. The
    // home folder's path in it is replaced by a neutral label.
    ASSERT_EQ(linhas.size(), 8);
    EXPECT_TRUE(linhas.first().startsWith(u"npm ERR! passo 13: não foi possível gravar em [pasta pessoal]/"))
        << linhas.first().toStdString();
    EXPECT_TRUE(linhas.last().startsWith(u"npm ERR! passo 20:"));
    auto* rolagem = d->findChild<QScrollArea*>(u"rolagemDoDetalhe"_qs);
    ASSERT_TRUE(rolagem);
    // Lets the layout settle first; until then the scroll bar's maximum may not reflect the text's
    // real height.
    QApplication::processEvents();
    // All of it within reach: the end of the text scrolls into view.
    auto* barra = rolagem->verticalScrollBar();
    barra->setValue(barra->maximum());
    const QLabel* detalhe = d->findChild<QLabel*>(u"detalhe"_qs);
    // At the maximum, what remains of the label below the scroll position must fit the viewport. A
    // label of 600 px scrolled by 400 leaves 200, which fits a viewport of 200; the extra pixel
    // absorbs rounding.
    EXPECT_LE(detalhe->height() - barra->value(), rolagem->viewport()->height() + 1);
    // Being able to scroll is not enough: the area must also show at least four lines at once.
    EXPECT_GE(rolagem->height(), detalhe->fontMetrics().lineSpacing() * 4);
    barra->setValue(0);
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        apoio::salvarCaptura(d, escuro ? u"instalacao_oito_linhas_escuro"_qs
                                       : u"instalacao_oito_linhas_claro"_qs);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
}

TEST_F(ContaOficial, ScreensTranslated) {
    clientes.codex();
    // Names and version texts that read the same in every language, listed so that they are not
    // reported as untranslated.
    const QStringList nomes{u"OpenAI Codex (minha conta)"_qs, u"Codex 0.41.0"_qs, u"Codex 1.0.0"_qs,
                            u"auto"_qs};
    // Spanish shares many words with Portuguese; English and Japanese show any row left out.
    for (const char* codigo : {"en", "ja"}) {
        SCOPED_TRACE(codigo);
        // Takes a function that builds the page, not a finished page, so the page is created under
        // the language being checked.
        const auto sobras = apoio::naoTraduzidos(
            [&]() -> std::unique_ptr<QWidget> {
                auto p = std::make_unique<ProviderPage>(
                    nullptr, presets::presetById(u"conta-codex"_qs)->toProfile(u"x"_qs));
                p->resize(900, 900);
                // The page must finish reading its state first, or the texts that depend on the
                // client would not be there to check.
                apoio::girarAte([&] { return p->estadoContaParaTeste.has_value() && !p->lendoEstado(); },
                                20'000);
                return p;
            },
            QString::fromUtf8(codigo), nomes);
        EXPECT_TRUE(sobras.isEmpty()) << sobras.join(u" | "_qs).toStdString();
        const auto doDialogo = apoio::naoTraduzidos(
            [] {
                auto d = std::make_unique<DialogoInstalacaoOficial>(u"codex"_qs, u"Codex"_qs);
                d->resize(480, 520);
                // The lambda's return type is deduced, so the pointer is converted to the base
                // widget type here; ownership passes to the caller.
                return std::unique_ptr<QWidget>(std::move(d));
            },
            QString::fromUtf8(codigo), {u"Codex"_qs});
        EXPECT_TRUE(doDialogo.isEmpty()) << doDialogo.join(u" | "_qs).toStdString();
    }
}
