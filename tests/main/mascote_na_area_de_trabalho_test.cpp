// The desktop mascot in a desktop session: a private X server with a window manager
// (openbox), the real program started as the mascot's child by the real controller of this
// process, and what the window manager and the pointer make of its window: where it is
// placed, that it stays above the other windows and never takes the keyboard, that clicks
// beside the figure reach the window below (a manager that takes the window late too) while
// a double click on the figure reaches the parent, and that it is there on every workspace.

#include "apoio/mascote_do_programa.h"
#include "apoio/servidor_x.h"
#include "apoio/tarefa.h"
#include "core/base/json.h"
#include "core/nucleo/processo.h"
#include "sinapses/mascote_desktop.h"
#include "sinapses/sinapses_estado.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QRegion>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <optional>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;
using apoio::girarAte;

namespace {

QString programa() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(u"../Chat_Lumora_IA"_s);
}

// A window of this test on the session, on a connection of its own: an ordinary window the
// size of its rectangle that counts the pointer presses it gets, or a dock that keeps a strip
// of its height along the bottom of the screen.
class JanelaDeTeste {
public:
    enum class Tipo { comum, docaEmbaixo };

    JanelaDeTeste(const QString& display, QRect onde, Tipo tipo = Tipo::comum) {
        _c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
        if (xcb_connection_has_error(_c)) return;
        const xcb_screen_t* tela = xcb_setup_roots_iterator(xcb_get_setup(_c)).data;
        _id = xcb_generate_id(_c);
        const uint32_t valores[] = {tela->white_pixel, XCB_EVENT_MASK_BUTTON_PRESS};
        xcb_create_window(_c, XCB_COPY_FROM_PARENT, _id, tela->root, int16_t(onde.x()), int16_t(onde.y()),
                          uint16_t(onde.width()), uint16_t(onde.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          tela->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, valores);
        // No decorations, a fixed size and the position asked for: the window manager keeps
        // the client where the test put it.
        const uint32_t motif[5] = {2, 0, 0, 0, 0};
        xcb_change_property(_c, XCB_PROP_MODE_REPLACE, _id, atomo("_MOTIF_WM_HINTS"),
                            atomo("_MOTIF_WM_HINTS"), 32, 5, motif);
        uint32_t dicas[18] = {};
        dicas[0] = 1 | 2 | 16 | 32; // user position and size, minimum and maximum size
        dicas[1] = uint32_t(onde.x());
        dicas[2] = uint32_t(onde.y());
        dicas[3] = dicas[5] = dicas[7] = uint32_t(onde.width());
        dicas[4] = dicas[6] = dicas[8] = uint32_t(onde.height());
        xcb_change_property(_c, XCB_PROP_MODE_REPLACE, _id, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS,
                            32, 18, dicas);
        if (tipo == Tipo::docaEmbaixo) {
            const xcb_atom_t doca = atomo("_NET_WM_WINDOW_TYPE_DOCK");
            xcb_change_property(_c, XCB_PROP_MODE_REPLACE, _id, atomo("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM,
                                32, 1, &doca);
            const uint32_t faixa[4] = {0, 0, 0, uint32_t(onde.height())};
            xcb_change_property(_c, XCB_PROP_MODE_REPLACE, _id, atomo("_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 32,
                                4, faixa);
            const uint32_t parcial[12] = {0,
                                          0,
                                          0,
                                          uint32_t(onde.height()),
                                          0,
                                          0,
                                          0,
                                          0,
                                          0,
                                          0,
                                          uint32_t(onde.left()),
                                          uint32_t(onde.right())};
            xcb_change_property(_c, XCB_PROP_MODE_REPLACE, _id, atomo("_NET_WM_STRUT_PARTIAL"),
                                XCB_ATOM_CARDINAL, 32, 12, parcial);
        }
        xcb_map_window(_c, _id);
        xcb_flush(_c);
    }
    ~JanelaDeTeste() { xcb_disconnect(_c); }
    JanelaDeTeste(const JanelaDeTeste&) = delete;
    JanelaDeTeste& operator=(const JanelaDeTeste&) = delete;

    xcb_window_t id() const { return _id; }
    // The screen positions of the presses it got so far.
    const QList<QPoint>& cliques() {
        while (xcb_generic_event_t* e = xcb_poll_for_event(_c)) {
            if ((e->response_type & 0x7f) == XCB_BUTTON_PRESS) {
                const auto* b = reinterpret_cast<const xcb_button_press_event_t*>(e);
                _cliques << QPoint(b->root_x, b->root_y);
            }
            std::free(e);
        }
        return _cliques;
    }

private:
    xcb_atom_t atomo(const char* nome) {
        auto* r =
            xcb_intern_atom_reply(_c, xcb_intern_atom(_c, 0, uint16_t(std::strlen(nome)), nome), nullptr);
        const xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
        std::free(r);
        return a;
    }

    xcb_connection_t* _c = nullptr;
    xcb_window_t _id = XCB_NONE;
    QList<QPoint> _cliques;
};

// xdotool on the display (the pointer and the workspaces as a person moves them).
bool xdotool(const QString& display, const QStringList& argumentos) {
    QProcess x;
    QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
    amb.insert(u"DISPLAY"_s, display);
    x.setProcessEnvironment(amb);
    x.start(u"xdotool"_s, argumentos);
    return x.waitForFinished(60'000) && x.exitStatus() == QProcess::NormalExit && x.exitCode() == 0;
}

// One session: the X server of that size, its window manager, and this process's controller
// pointed at the real program and at a folder of its own, with the display in the environment
// the controller hands its child.
class MascoteNaAreaDeTrabalho : public ::testing::Test {
protected:
    void SetUp() override {
        if (!apoio::ServidorX::disponivel() || !apoio::GerenciadorDeJanelas::disponivel())
            GTEST_SKIP() << "Xvfb or openbox missing";
        ASSERT_TRUE(QFile::exists(programa())) << programa().toStdString();
        ASSERT_FALSE(QStandardPaths::findExecutable(u"xdotool"_s).isEmpty()) << "xdotool missing";
        ASSERT_TRUE(pasta.isValid());
        _displayAntes = qgetenv("DISPLAY");
        _plataformaAntes = qgetenv("QT_QPA_PLATFORM");
        apoio::reiniciarMascoteDoPrograma();
    }
    void TearDown() override {
        apoio::reiniciarMascoteDoPrograma();
        qputenv("DISPLAY", _displayAntes);
        qputenv("QT_QPA_PLATFORM", _plataformaAntes);
        gerenciador.reset();
        servidor.reset();
    }
    static MascoteDesktop& m() { return apoio::mascoteDoPrograma(); }
    static Zerudad lia() {
        Zerudad s;
        s.id = u"s1"_s;
        s.nome = u"Lia"_s;
        return s;
    }
    QString estado() const { return pasta.filePath(u"sinapse-mascote.json"_s); }
    // The last request the child wrote (the parent writes an empty one at each start).
    QString pedidoEscrito() const {
        const std::optional<Json> p = ArquivosDoMascote::ler(estado() + u".pedido"_s);
        const Json* t = p ? json::campo(*p, "pedido") : nullptr;
        return t && t->is_string() ? json::qs(*t) : QString();
    }

    // A fresh session of this size; false (with the reason recorded) when it did not come up.
    bool abrirSessao(QSize tela) {
        gerenciador.reset();
        servidor.reset();
        servidor.emplace(tela);
        if (!servidor->ok()) {
            ADD_FAILURE() << "Xvfb did not start";
            return false;
        }
        display = servidor->display();
        gerenciador.emplace(display);
        if (!gerenciador->esperarPronto(90'000)) {
            ADD_FAILURE() << "the window manager did not start: " << gerenciador->saida().toStdString();
            return false;
        }
        x.emplace(display);
        qputenv("DISPLAY", display.toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
        apoio::reiniciarMascoteDoPrograma();
        apoio::anfitriaoDoMascote().programa = [] { return programa(); };
        apoio::anfitriaoDoMascote().pasta = [this] { return pasta.path(); };
        return true;
    }

    // Starts the mascot for Lia: the controller starts its child.
    bool iniciar() {
        aguardar(m().atualizar(HumorDaSinapse::neutro, lia(), false, true));
        if (!aguardar(m().ligar(true)) || !m().filho()) {
            ADD_FAILURE() << "the controller started no child";
            return false;
        }
        return true;
    }
    // The mascot's window once the window manager shows it and the pointer meets only the
    // figure: its region is sent after the window shows, and the manager copies it onto the
    // frame it holds the window in when it hears of it.
    std::optional<xcb_window_t> esperarJanela() {
        const qint64 pid = m().filho()->pid();
        QList<xcb_window_t> janelas;
        if (!girarAte(
                [&] {
                    janelas = x->clientesDoProcesso(pid);
                    return janelas.size() == 1 && x->tamanho(janelas[0]) == QSize(168, 280);
                },
                90'000)) {
            QFile log(estado() + u".log"_s);
            ADD_FAILURE() << "no mascot window among the managed ones (" << janelas.size() << "); its log: "
                          << (log.open(QIODevice::ReadOnly) ? log.readAll().toStdString() : std::string());
            return std::nullopt;
        }
        if (!girarAte([&] { return x->recebe(janelas[0], 84, 198); }, 30'000)) {
            ADD_FAILURE() << "the figure never took the pointer";
            return std::nullopt;
        }
        if (!girarAte([&] { return x->deixaPassar(janelas[0], 84, 20); }, 30'000)) {
            ADD_FAILURE() << "the pointer never went past the empty top of the panel";
            return std::nullopt;
        }
        return janelas[0];
    }
    std::optional<xcb_window_t> ligar() {
        if (!iniciar()) return std::nullopt;
        return esperarJanela();
    }
    bool desligar(xcb_window_t janela) {
        return aguardar(m().ligar(false)) &&
               girarAte([&] { return !x->clientesEmPilha().contains(janela); }, 30'000);
    }
    // Whether `acima` is stacked above `abaixo` by the window manager.
    bool acimaDe(xcb_window_t acima, xcb_window_t abaixo) const {
        const QList<xcb_window_t> pilha = x->clientesEmPilha();
        return pilha.contains(acima) && pilha.contains(abaixo) &&
               pilha.indexOf(acima) > pilha.indexOf(abaixo);
    }

    QTemporaryDir pasta;
    std::optional<apoio::ServidorX> servidor;
    std::optional<apoio::GerenciadorDeJanelas> gerenciador;
    std::optional<apoio::ClienteX> x;
    QString display;

private:
    QByteArray _displayAntes, _plataformaAntes;
};

} // namespace

// Where the window manager shows the window: 12 points from the right and bottom of the
// visible area (a dock's strip is not visible), or where it was left, kept inside.
TEST_F(MascoteNaAreaDeTrabalho, TheWindowSitsInsideTheVisibleAreaOfTheScreen) {
    struct Caso {
        const char* nome;
        QSize tela;
        int doca;                       // height of a dock along the bottom, 0 for none
        std::optional<QByteArray> onde; // the position file left by an earlier run
        QPoint esperado;
    };
    const Caso casos[] = {
        {"the corner", QSize(1440, 900), 0, std::nullopt, QPoint(1260, 608)},
        {"above a dock", QSize(1280, 800), 48, std::nullopt, QPoint(1100, 460)},
        {"where it was", QSize(1280, 800), 0, R"({"x":300,"y":200})", QPoint(300, 200)},
        {"left beyond the bottom right", QSize(800, 600), 0, R"({"x":5000,"y":5000})", QPoint(632, 320)},
        {"left beyond the top left", QSize(800, 600), 0, R"({"x":-300,"y":-40.4})", QPoint(0, 0)},
        {"below the dock's edge", QSize(800, 600), 40, R"({"x":100,"y":590})", QPoint(100, 280)},
        {"a screen narrower than the window", QSize(160, 600), 0, std::nullopt, QPoint(0, 308)},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(abrirSessao(c.tela));
        std::optional<JanelaDeTeste> doca;
        if (c.doca > 0) {
            doca.emplace(display, QRect(0, c.tela.height() - c.doca, c.tela.width(), c.doca),
                         JanelaDeTeste::Tipo::docaEmbaixo);
            // The manager takes the strip out of the work area.
            ASSERT_TRUE(girarAte(
                [&] {
                    const QList<quint32> area = x->daRaiz("_NET_WORKAREA");
                    return area.size() >= 4 && int(area[3]) == c.tela.height() - c.doca;
                },
                30'000));
        }
        QFile::remove(estado() + u".posicao"_s);
        if (c.onde) {
            QFile f(estado() + u".posicao"_s);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(*c.onde);
        }
        const std::optional<xcb_window_t> janela = ligar();
        ASSERT_TRUE(janela);
        EXPECT_TRUE(girarAte([&] { return x->naTela(*janela) == c.esperado; }, 10'000))
            << x->naTela(*janela).x() << "," << x->naTela(*janela).y();
        EXPECT_EQ(x->tamanho(*janela), QSize(168, 280));
        EXPECT_TRUE(desligar(*janela));
    }
}

// Above the person's window, never the keyboard's, on every workspace; the pointer passes
// through beside the figure to the window below, and a double click on the figure reaches
// the parent as a request to open the conversation.
TEST_F(MascoteNaAreaDeTrabalho, ItFloatsAboveWithoutFocusAndOnlyTheFigureTakesTheClicks) {
    ASSERT_TRUE(abrirSessao(QSize(1440, 900)));
    // The person's window under the mascot's corner; not the screen's size, which the
    // manager would take for a full-screen window (those cover windows kept above).
    JanelaDeTeste embaixo(display, QRect(300, 100, 1100, 760));
    ASSERT_TRUE(girarAte([&] { return x->janelaAtiva() == embaixo.id(); }, 30'000));
    int aberturas = 0;
    std::optional<QString> aberta;
    apoio::anfitriaoDoMascote().mostrarJanela = [&aberturas] { ++aberturas; };
    apoio::anfitriaoDoMascote().aoAbrir = [&aberta](QString sinapse) { aberta = sinapse; };

    const std::optional<xcb_window_t> janela = ligar();
    ASSERT_TRUE(janela);
    const QPoint canto = x->naTela(*janela);
    EXPECT_EQ(canto, QPoint(1260, 608));
    // What the manager made of it: above, on every workspace (this manager says so by the
    // workspace alone), out of the taskbar and pager.
    const QList<quint32> estados = x->propriedade(*janela, "_NET_WM_STATE");
    for (const char* e : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
        EXPECT_TRUE(estados.contains(x->atomo(e))) << e;
    EXPECT_EQ(x->propriedade(*janela, "_NET_WM_DESKTOP"), QList<quint32>{0xFFFFFFFFu});
    // Its size is fixed: the manager offers no resize (nor a maximise, which would resize it).
    const QList<quint32> acoes = x->propriedade(*janela, "_NET_WM_ALLOWED_ACTIONS");
    EXPECT_TRUE(acoes.contains(x->atomo("_NET_WM_ACTION_MOVE")));
    for (const char* a :
         {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
        EXPECT_FALSE(acoes.contains(x->atomo(a))) << a;
    EXPECT_TRUE(acimaDe(*janela, embaixo.id()));
    // Shown without taking the focus from the person's window.
    EXPECT_EQ(x->janelaAtiva(), embaixo.id());

    // A click on the empty top of the panel reaches the window below, which the manager
    // raises and focuses; the mascot stays above it and no request is written.
    const QPoint vazio = canto + QPoint(84, 20);
    ASSERT_TRUE(xdotool(display, {u"mousemove"_s, QString::number(vazio.x()), QString::number(vazio.y()),
                                  u"click"_s, u"1"_s}));
    EXPECT_TRUE(girarAte([&] { return embaixo.cliques().contains(vazio); }, 30'000));
    ASSERT_TRUE(xdotool(display, {u"windowraise"_s, QString::number(embaixo.id())}));
    ASSERT_TRUE(xdotool(display, {u"windowactivate"_s, u"--sync"_s, QString::number(embaixo.id())}));
    EXPECT_TRUE(girarAte([&] { return x->janelaAtiva() == embaixo.id(); }, 10'000));
    EXPECT_TRUE(acimaDe(*janela, embaixo.id()));
    EXPECT_EQ(pedidoEscrito(), QString());
    EXPECT_FALSE(aberta);

    // A double click on the figure is the mascot's: the parent opens the conversation; the
    // window below gets nothing and the focus stays where it was.
    const qsizetype antes = embaixo.cliques().size();
    const QPoint corpo = canto + QPoint(84, 198);
    ASSERT_TRUE(xdotool(display, {u"mousemove"_s, QString::number(corpo.x()), QString::number(corpo.y()),
                                  u"click"_s, u"--repeat"_s, u"2"_s, u"--delay"_s, u"80"_s, u"1"_s}));
    EXPECT_TRUE(girarAte([&] { return aberta.has_value(); }, 30'000));
    EXPECT_EQ(aberta.value_or(QString()), u"s1"_s);
    EXPECT_EQ(aberturas, 1);
    EXPECT_EQ(embaixo.cliques().size(), antes);
    EXPECT_NE(x->janelaAtiva(), *janela);

    // Another workspace: the person's window is left behind, the mascot comes along.
    ASSERT_TRUE(xdotool(display, {u"set_desktop"_s, u"1"_s}));
    ASSERT_TRUE(girarAte([&] { return x->daRaiz("_NET_CURRENT_DESKTOP") == QList<quint32>{1}; }, 30'000));
    EXPECT_TRUE(girarAte([&] { return !x->visivel(embaixo.id()); }, 30'000));
    EXPECT_TRUE(x->visivel(*janela));
    EXPECT_EQ(x->naTela(*janela), canto);

    EXPECT_TRUE(desligar(*janela));
}

// A window manager too busy to take the window before the mascot has set its region (held
// still here while the child starts): once it takes the window, a click beside the figure
// still reaches the window below.
TEST_F(MascoteNaAreaDeTrabalho, ClicksBesideTheFigurePassWhenTheManagerTakesTheWindowLate) {
    ASSERT_TRUE(abrirSessao(QSize(1440, 900)));
    JanelaDeTeste embaixo(display, QRect(300, 100, 1100, 760));
    ASSERT_TRUE(girarAte([&] { return x->janelaAtiva() == embaixo.id(); }, 30'000));
    ASSERT_TRUE(gerenciador->segurar());
    ASSERT_TRUE(iniciar());
    const qint64 pid = m().filho()->pid();
    // The child's window, still waiting for the manager, takes the pointer on the figure only.
    const auto regiaoDaJanela = [&] {
        for (const xcb_window_t j : x->criadasPeloProcesso(pid)) {
            QRegion forma;
            for (const QRect& r : x->formaDeEntrada(j))
                forma += r;
            if (forma.contains(QPoint(84, 198)) && !forma.contains(QPoint(84, 20))) return true;
        }
        return false;
    };
    ASSERT_TRUE(girarAte(regiaoDaJanela, 60'000));
    EXPECT_TRUE(x->clientesDoProcesso(pid).isEmpty());
    gerenciador->soltar();

    const std::optional<xcb_window_t> janela = esperarJanela();
    ASSERT_TRUE(janela);
    const QPoint vazio = x->naTela(*janela) + QPoint(84, 20);
    ASSERT_TRUE(xdotool(display, {u"mousemove"_s, QString::number(vazio.x()), QString::number(vazio.y()),
                                  u"click"_s, u"1"_s}));
    EXPECT_TRUE(girarAte([&] { return embaixo.cliques().contains(vazio); }, 30'000));
    EXPECT_EQ(pedidoEscrito(), QString());
    EXPECT_TRUE(desligar(*janela));
}

// Dragged by the figure, the window follows the pointer through the window manager; where it
// was left is written beside the state, copied into it by the parent, and the next start
// shows it there. A drag is no tap: nothing is asked of the parent.
TEST_F(MascoteNaAreaDeTrabalho, ADraggedMascotStaysWhereItWasLeftForTheNextStart) {
    ASSERT_TRUE(abrirSessao(QSize(1440, 900)));
    std::optional<xcb_window_t> janela = ligar();
    ASSERT_TRUE(janela);
    const QPoint canto = x->naTela(*janela);
    ASSERT_EQ(canto, QPoint(1260, 608));
    const QPoint corpo = canto + QPoint(84, 198);
    ASSERT_TRUE(
        xdotool(display, {u"mousemove"_s, QString::number(corpo.x()), QString::number(corpo.y()),
                          u"mousedown"_s, u"1"_s, u"mousemove"_s, u"1100"_s, u"600"_s, u"sleep"_s, u"0.2"_s,
                          u"mousemove"_s, u"900"_s, u"400"_s, u"sleep"_s, u"0.2"_s, u"mouseup"_s, u"1"_s}));
    const QPoint deixado = QPoint(900, 400) - QPoint(84, 198);
    EXPECT_TRUE(girarAte([&] { return x->naTela(*janela) == deixado; }, 30'000))
        << x->naTela(*janela).x() << "," << x->naTela(*janela).y();
    const Json esperado{{"x", deixado.x()}, {"y", deixado.y()}};
    EXPECT_TRUE(
        girarAte([&] { return ArquivosDoMascote::ler(estado() + u".posicao"_s) == esperado; }, 30'000));
    EXPECT_TRUE(girarAte(
        [&] {
            const std::optional<Json> e = ArquivosDoMascote::ler(estado());
            return e && json::campo(*e, "posicao") && (*e)["posicao"] == esperado;
        },
        30'000));
    EXPECT_EQ(pedidoEscrito(), QString());

    ASSERT_TRUE(desligar(*janela));
    janela = ligar();
    ASSERT_TRUE(janela);
    EXPECT_TRUE(girarAte([&] { return x->naTela(*janela) == deixado; }, 10'000))
        << x->naTela(*janela).x() << "," << x->naTela(*janela).y();
    EXPECT_TRUE(desligar(*janela));
}

// A parent that stops beating (killed, or hung): the child leaves by itself with code 0 and
// its window leaves the window manager's list. The child is started here as the parent
// starts it, with a heartbeat this test writes and then stops.
TEST_F(MascoteNaAreaDeTrabalho, WithoutTheParentsHeartbeatTheChildLeavesTheDesktop) {
    ASSERT_TRUE(abrirSessao(QSize(1280, 800)));
    ArquivosDoMascote arquivos(estado());
    aguardar(arquivos.gravar(MascoteDesktop::estadoPara(HumorDaSinapse::neutro, lia(), false, true)));
    aguardar(arquivos.bater());
    QTimer batidas;
    QObject::connect(&batidas, &QTimer::timeout, [&arquivos] { aguardar(arquivos.bater()); });
    batidas.start(500);
    QProcess filho;
    QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
    amb.insert(u"DISPLAY"_s, display);
    amb.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    filho.setProcessEnvironment(amb);
    filho.setProcessChannelMode(QProcess::MergedChannels);
    filho.start(programa(), {u"--lumora-mascote="_s + estado()});
    ASSERT_TRUE(filho.waitForStarted(30'000));
    const auto parar = qScopeGuard([&filho] {
        if (filho.state() == QProcess::NotRunning) return;
        filho.kill();
        filho.waitForFinished(10'000);
    });
    QList<xcb_window_t> janelas;
    ASSERT_TRUE(girarAte(
        [&] {
            janelas = x->clientesDoProcesso(filho.processId());
            return janelas.size() == 1;
        },
        90'000))
        << filho.readAll().toStdString();

    batidas.stop();
    ASSERT_TRUE(girarAte([&] { return filho.state() == QProcess::NotRunning; }, 60'000));
    EXPECT_EQ(filho.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(filho.exitCode(), 0) << filho.readAll().toStdString();
    EXPECT_TRUE(girarAte([&] { return !x->clientesEmPilha().contains(janelas[0]); }, 30'000));
}

// The right-click menu on a real desktop: it opens as a window of its own over the mascot,
// takes the keyboard without the mascot taking the focus, and each entry reaches the parent:
// "Abrir" opens the conversation and the mascot stays, "Esconder" sends the companion back
// into its conversation and "Fechar" only closes the mascot.
TEST_F(MascoteNaAreaDeTrabalho, TheMenuOnTheFigureReachesTheParent) {
    struct Caso {
        const char* entrada;
        QStringList teclas; // from a menu with nothing chosen yet
        bool abre, volta, fica;
    };
    const Caso casos[] = {
        {"Abrir", {u"Down"_s, u"Return"_s}, true, false, true},
        {"Esconder", {u"Up"_s, u"Up"_s, u"Return"_s}, false, true, false},
        {"Fechar", {u"Up"_s, u"Return"_s}, false, false, false},
    };
    ASSERT_TRUE(abrirSessao(QSize(1280, 800)));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.entrada);
        std::optional<QString> aberta;
        std::optional<std::optional<QString>> voltou;
        apoio::anfitriaoDoMascote().aoAbrir = [&aberta](QString s) { aberta = s; };
        apoio::anfitriaoDoMascote().voltarParaConversa = [&voltou](std::optional<QString> s) { voltou = s; };
        const std::optional<xcb_window_t> janela = ligar();
        ASSERT_TRUE(janela);
        const qint64 pid = m().filho()->pid();
        const QPoint corpo = x->naTela(*janela) + QPoint(84, 198);
        ASSERT_TRUE(xdotool(display, {u"mousemove"_s, QString::number(corpo.x()), QString::number(corpo.y()),
                                      u"click"_s, u"3"_s}));
        // The menu is a pop-up of the child: a window the manager does not manage.
        ASSERT_TRUE(girarAte([&] { return !x->janelasDoProcesso(pid).isEmpty(); }, 30'000));
        QStringList teclas{u"key"_s, u"--delay"_s, u"100"_s};
        teclas << c.teclas;
        ASSERT_TRUE(xdotool(display, teclas));
        if (c.abre) EXPECT_TRUE(girarAte([&] { return aberta.has_value(); }, 30'000));
        if (c.volta) EXPECT_TRUE(girarAte([&] { return voltou.has_value(); }, 30'000));
        if (!c.fica) EXPECT_TRUE(girarAte([&] { return !m().ligado(); }, 30'000));
        // The menu is gone; the rest of the choice was never made.
        EXPECT_TRUE(girarAte([&] { return x->janelasDoProcesso(pid).isEmpty(); }, 30'000));
        EXPECT_EQ(aberta.value_or(QString()), c.abre ? u"s1"_s : QString());
        EXPECT_EQ(voltou.has_value(), c.volta);
        if (c.volta) EXPECT_EQ(voltou->value_or(QString()), u"s1"_s);
        EXPECT_EQ(m().ligado(), c.fica);
        EXPECT_NE(x->janelaAtiva(), *janela);
        if (c.fica)
            EXPECT_TRUE(desligar(*janela));
        else
            EXPECT_TRUE(girarAte([&] { return !x->clientesEmPilha().contains(*janela); }, 30'000));
    }
}
