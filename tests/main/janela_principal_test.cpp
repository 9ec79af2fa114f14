/*
 * Checks how command-line switches become host flags, which channels those flags cause to be
 * served, and when a window counts as full screen. The full-screen rule is tried first on
 * hand-made screen snapshots, then through the method channel with a replaced snapshot source, and
 * last against real windows on a private X display. The snapshot source is shared by the whole
 * process, so the channel fixture puts the X11 reader back after each test. The X11 tests need the
 * server running before the window manager, and the manager ready before a window opens.
 */
#include "main/janela_principal.h"

#include "apoio/avisos_com_foto_de_teste.h"
#include "apoio/servidor_x.h"
#include "apoio/tarefa.h"
#include "apoio/canais_de_teste.h"
#include "plataforma/canal_de_metodos.h"

#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <unistd.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using janela_principal::JanelaNaTela;
using janela_principal::RetratoDaTela;

// The snapshot has one 1440 × 900 screen unless a test passes its own list, which may be empty.
RetratoDaTela retrato(qint64 frente, QList<JanelaNaTela> janelas, QList<QSizeF> telas = {QSizeF(1440, 900)}) {
    return RetratoDaTela{frente, std::move(janelas), std::move(telas)};
}

// Each window starts at the origin, so the table below varies size, layer and owner but not
// position.
JanelaNaTela janela(qint64 pid, double largura, double altura, int camada = 0) {
    return JanelaNaTela{pid, camada, QRectF(0, 0, largura, altura)};
}

struct CanalRecursos : ::testing::Test {
    void SetUp() override { apoio::refazerCanaisDeMetodos(); }
    void TearDown() override {
        // Tests assign to the reference this function returns, so without this line a fake source
        // would leak into later tests.
        janela_principal::fonteDoRetrato() = [] { return janela_principal::lerX11(); };
        apoio::refazerCanaisDeMetodos();
        apoio::refazerAvisosComFoto();
    }
    // Waits for the asynchronous answer; an error from the channel comes out as an exception,
    // which the unknown-method check relies on.
    static Json invocar(const QString& metodo) {
        return apoio::aguardar(CanalDeMetodos::de(u"lumora/recursos"_s).invocar(metodo));
    }
};

} // namespace

TEST(BandeirasDoHostTeste, EachSwitchIsReadTheWayTheHostReadsIt) {
    struct Caso {
        const char* nome;
        QStringList argumentos;
        bool mascote, mensagens, oculta;
    };
    const QString programa = u"/opt/lumora/Chat_Lumora_IA"_s;
    // The rows pin three different matching rules. The mascot switch is case-sensitive, the
    // messages switch is found in any case and even inside another argument, and the hidden switch
    // must be the whole argument, so adding =1 turns it off.
    const QList<Caso> casos = {
        {"nothing", {programa}, false, false, false},
        {"mascot", {programa, u"--lumora-mascote=x"_s}, true, false, false},
        {"mascot in capitals", {programa, u"--LUMORA-MASCOTE=x"_s}, false, false, false},
        {"messages port in capitals", {programa, u"--LUMORA-MENSAGENS-PORT=9"_s}, false, true, false},
        {"messages window", {programa, u"--lumora-mensagens-window=1"_s}, false, true, false},
        {"inside another argument", {programa, u"x--lumora-mensagens"_s}, false, true, false},
        {"hidden", {programa, u"--segundo-plano"_s}, false, false, true},
        {"hidden with more", {programa, u"--segundo-plano=1"_s}, false, false, false},
        {"hidden in capitals", {programa, u"--Segundo-plano"_s}, false, false, false},
        {"mascot and messages",
         {programa, u"--lumora-mascote=/tmp/m.json"_s, u"--lumora-mensagens-port=9"_s},
         true,
         true,
         false},
    };
    for (const Caso& c : casos) {
        // Adds the row's name to a failure message, since all rows share the same expectations.
        SCOPED_TRACE(c.nome);
        const BandeirasDoHost b = BandeirasDoHost::de(c.argumentos);
        EXPECT_EQ(b.mascote, c.mascote);
        EXPECT_EQ(b.mensagens, c.mensagens);
        EXPECT_EQ(b.iniciarOculta, c.oculta);
        // Starting hidden does not affect photo notices; either of the other two flags alone turns
        // them off.
        EXPECT_EQ(b.avisosComFoto(), !c.mascote && !c.mensagens);
    }
}

TEST(SondaDeTelaCheia, AWindowOfTheFrontmostApplicationCoveringAScreen) {
    struct Caso {
        const char* nome;
        RetratoDaTela retrato;
        bool esperado;
    };
    // One point short is still full screen, two are not: 899 of 900 passes, 1438 of 1440 fails.
    // Being larger than the screen is accepted. In the second-screen row the 800 × 600 window
    // covers nothing, but the 2560 × 1440 one covers the other screen, so every window has to be
    // tried against every screen.
    const QList<Caso> casos = {
        {"exact", retrato(7, {janela(7, 1440, 900)}), true},
        {"two points narrower", retrato(7, {janela(7, 1438, 900)}), false},
        {"one point shorter", retrato(7, {janela(7, 1440, 899)}), true},
        {"one point wider", retrato(7, {janela(7, 1441, 900)}), true},
        {"another application", retrato(7, {janela(8, 1440, 900)}), false},
        {"not layer 0", retrato(7, {janela(7, 1440, 900, 1)}), false},
        {"no frontmost application", RetratoDaTela{std::nullopt, {janela(7, 1440, 900)}, {QSizeF(1440, 900)}},
         false},
        {"no bounds", retrato(7, {JanelaNaTela{7, 0, std::nullopt}}), false},
        {"second screen",
         retrato(7, {janela(7, 800, 600), janela(7, 2560, 1440)}, {QSizeF(1440, 900), QSizeF(2560, 1440)}),
         true},
        {"no screens", retrato(7, {janela(7, 1440, 900)}, {}), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(janela_principal::telaCheia(c.retrato), c.esperado);
    }
}

TEST_F(CanalRecursos, TheProbeAnswersOnItsChannelAndFailuresAreFalse) {
    janela_principal::registrarCanais(BandeirasDoHost{});
    // The source is replaced after registration, so the handler has to look it up on each call and
    // not keep the one it saw when registered.
    janela_principal::fonteDoRetrato() = [] { return retrato(7, {janela(7, 1440, 900)}); };
    EXPECT_EQ(invocar(u"telaCheia"_s), Json(true));
    // A missing snapshot and, below, a throwing source both have to answer false instead of
    // passing an error to the caller.
    janela_principal::fonteDoRetrato() = [] { return std::optional<RetratoDaTela>(); };
    EXPECT_EQ(invocar(u"telaCheia"_s), Json(false));
    janela_principal::fonteDoRetrato() = []() -> std::optional<RetratoDaTela> {
        throw std::runtime_error("x11");
    };
    EXPECT_EQ(invocar(u"telaCheia"_s), Json(false));
    try {
        invocar(u"outraCoisa"_s);
        // Reached only if the unknown method returned normally, which would otherwise let the test
        // pass unnoticed.
        ADD_FAILURE() << "answered";
    } catch (const ErroDoCanal& e) {
        EXPECT_EQ(e.tipo(), ErroDoCanal::Tipo::semManipulador);
    }
}

TEST_F(CanalRecursos, PhotoNoticesAreServedOnlyOutsideTheMascotAndMessagesWindows) {
    // Taken once and asked again after each registration, so it has to refer to the channel object
    // that registration changes.
    const CanalDeMetodos& fotos = CanalDeMetodos::de(u"lumora/avisos_com_foto"_s);
    janela_principal::registrarCanais(BandeirasDoHost{true, false, false});
    EXPECT_FALSE(fotos.servidoPeloHost());
    janela_principal::registrarCanais(BandeirasDoHost{false, true, false});
    EXPECT_FALSE(fotos.servidoPeloHost());
    EXPECT_TRUE(CanalDeMetodos::de(u"lumora/recursos"_s).servidoPeloHost());
    // The case that does serve the channel comes last, so the two refusals above are checked
    // before any handler was installed.
    janela_principal::registrarCanais(BandeirasDoHost{false, false, true});
    EXPECT_TRUE(fotos.servidoPeloHost());
}

namespace {

// A private X server (Xvfb, 1440 × 900) with a window manager, for the probe's reading
// of the real window list. Skipped where the programs are missing.
class TelaX11 : public ::testing::Test {
protected:
    // Missing programs skip the test, but an installed Xvfb that fails to start is a failure.
    // After either, the body does not run while TearDown still does, so TearDown must cope with
    // empty members.
    void SetUp() override {
        if (!apoio::ServidorX::disponivel() || !apoio::GerenciadorDeJanelas::disponivel())
            GTEST_SKIP() << "Xvfb or openbox missing";
        servidor.emplace();
        ASSERT_TRUE(servidor->ok()) << "Xvfb did not start";
        display = servidor->display();
        gerenciador.emplace(display);
        // Among many parallel test processes the manager sometimes never comes up; that says
        // nothing of the probe, so the test is skipped with what the manager printed.
        if (!gerenciador->esperarPronto(90'000))
            GTEST_SKIP() << "the window manager did not start: " << gerenciador->saida().toStdString();
    }
    void TearDown() override {
        // The manager is a client of the display, so it stops before the server does.
        gerenciador.reset();
        servidor.reset();
    }
    // A window of this process of that size, shown; the caller disconnects.
    std::pair<xcb_connection_t*, xcb_window_t> abrirJanela(uint16_t largura, uint16_t altura) {
        xcb_connection_t* c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
        const xcb_screen_t* tela = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const xcb_window_t j = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, j, tela->root, 0, 0, largura, altura, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, tela->root_visual, 0, nullptr);
        // The 0 asks the server to create the atom if it does not exist yet. The reply is
        // allocated by xcb and must be freed by the caller.
        auto atomo = [c](const char* nome) {
            auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(nome)), nome), nullptr);
            const xcb_atom_t a = r->atom;
            free(r);
            return a;
        };
        const uint32_t pid = uint32_t(::getpid());
        // The probe reports the front window by process id, and the test waits for its own id, so
        // the window has to carry it.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, j, atomo("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                            &pid);
        // No decorations: the client area keeps the size asked for.
        const uint32_t motif[5] = {2, 0, 0, 0, 0};
        // The 2 in the flags says that the decorations field is valid, and the third value, 0,
        // asks for none. The property's type is the same atom as its name.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, j, atomo("_MOTIF_WM_HINTS"), atomo("_MOTIF_WM_HINTS"),
                            32, 5, motif);
        // A fixed size (minimum = maximum): the window manager may otherwise fit a window
        // nearly as big as the screen to its work area, and the probe would read that size.
        uint32_t dicas[18] = {};
        dicas[0] = 2 | 8 | 16 | 32; // user size, program size, minimum and maximum size
        // Slots 3 and 4 hold the size, 5 and 6 the minimum, 7 and 8 the maximum. For a 1438 × 900
        // window the odd slots get 1438 and the even ones 900.
        dicas[3] = dicas[5] = dicas[7] = largura;
        dicas[4] = dicas[6] = dicas[8] = altura;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, j, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                            18, dicas);
        xcb_map_window(c, j);
        // Requests wait in the client's buffer until flushed; without this the window might never
        // appear.
        xcb_flush(c);
        // The connection is returned along with the window because the window lives only as long
        // as it does.
        return {c, j};
    }
    // Optional so that SetUp can start it late and TearDown can end it in a chosen order.
    std::optional<apoio::ServidorX> servidor;
    QString display;
    std::optional<apoio::GerenciadorDeJanelas> gerenciador;
};

} // namespace

TEST_F(TelaX11, TheProbeReadsTheRealWindowListOfTheDisplay) {
    struct Caso {
        uint16_t largura, altura;
        bool esperado;
    };
    // The same limits as in the table above, now measured on real windows: two points narrower
    // fails, one point shorter passes.
    for (const Caso& caso : {Caso{1440, 900, true}, Caso{1438, 900, false}, Caso{1440, 899, true}}) {
        SCOPED_TRACE(std::to_string(caso.largura) + "x" + std::to_string(caso.altura));
        const auto [c, j] = abrirJanela(caso.largura, caso.altura);
        std::optional<RetratoDaTela> r;
        // The window manager maps and activates the new window in its own time; a request
        // that reached it while it was still starting is asked again.
        ASSERT_TRUE(apoio::girarAte(
            [&] {
                // Mapping a window that is already mapped has no effect, so repeating it each
                // round is harmless.
                xcb_map_window(c, j);
                xcb_flush(c);
                r = janela_principal::lerX11(display);
                // The list is checked for being empty before first() is read, and the rectangle
                // for being present before its size. Waiting for the exact size also keeps out a
                // reading taken before the manager has settled the window.
                return r && r->pidDaFrente == ::getpid() && !r->janelas.isEmpty() &&
                       r->janelas.first().retangulo &&
                       r->janelas.first().retangulo->size() == QSizeF(caso.largura, caso.altura);
            },
            90'000))
            << (r ? "frente " + std::to_string(r->pidDaFrente.value_or(-1)) + ", janelas " +
                        std::to_string(r->janelas.size())
                  : std::string("sem retrato"));
        EXPECT_EQ(r->telas.first(), QSizeF(1440, 900));
        EXPECT_EQ(janela_principal::telaCheia(*r), caso.esperado);
        // Closing the connection makes the server destroy the window. The wait that follows lets
        // it leave the list, so the next size is not compared with the old window.
        xcb_disconnect(c);
        ASSERT_TRUE(apoio::girarAte(
            [&] {
                const auto depois = janela_principal::lerX11(display);
                return depois && depois->janelas.isEmpty();
            },
            90'000));
    }
    // A display that cannot be opened gives an empty result, not an exception.
    EXPECT_FALSE(janela_principal::lerX11(u":999"_s));
}
