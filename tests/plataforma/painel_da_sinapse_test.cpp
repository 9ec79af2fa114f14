/*
 * Exercises the panel through its method channel, first in the process's own Qt platform and then
 * on a real X server. Requests go out as JSON on the channel and are answered with true, false or
 * an ErroDoCanal, and the tests compare that answer with what the panel then reports of itself:
 * region, mask and window flags. The X11 part needs another process: one test starts this same
 * program on a private display, and the two tests of the child read the window's state from the
 * server. The channels belong to the process, so they are made again before a panel registers on
 * them.
 */
#include "plataforma/painel_da_sinapse.h"

#include "apoio/servidor_x.h"
#include "apoio/tarefa.h"
#include "apoio/canais_de_teste.h"
#include "plataforma/canal_de_metodos.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Looked up on each call, not kept: refazerCanaisDeMetodos replaces the process's channels, and a
// stored reference would go on pointing at one that serves nobody.
CanalDeMetodos& canal() {
    return CanalDeMetodos::de(u"lumora/sinapse_janela"_s);
}

// Waits for the answer, so a refused call comes out here as a thrown ErroDoCanal.
Json invocar(const QString& metodo, const Json& argumentos = nullptr) {
    return apoio::aguardar(canal().invocar(metodo, argumentos));
}

// The sides are Json and not double so that a case can put a text or a boolean where a number
// belongs.
Json retangulo(Json x, Json y, Json largura, Json altura) {
    return {{"x", x}, {"y", y}, {"width", largura}, {"height", altura}};
}

// Starts from an explicit array: with no rectangles the argument is still {"rects": []}, a valid
// empty region, where a default Json would be null.
Json regiao(const QList<Json>& retangulos) {
    Json lista = Json::array();
    for (const Json& r : retangulos)
        lista.push_back(r);
    return {{"rects", lista}};
}

// The error a refused call raises ("" when it answered true).
QString erroDe(const Json& argumentos) {
    // Anything but true or a regiao_invalida error comes back as a text no case expects, so the
    // comparison fails and prints what happened.
    try {
        const Json r = invocar(u"regiaoEntrada"_s, argumentos);
        return r == Json(true) ? QString() : u"answered "_s + QString::fromStdString(r.dump());
    } catch (const ErroDoCanal& e) {
        if (e.tipo() != ErroDoCanal::Tipo::plataforma || e.codigo() != u"regiao_invalida")
            return u"unexpected error: "_s + QString::fromUtf8(e.what());
        return e.mensagem();
    }
}

class PainelDaSinapseTest : public ::testing::Test {
protected:
    void SetUp() override {
        apoio::refazerCanaisDeMetodos();
        painel = std::make_unique<PainelDaSinapse>();
        painel->resize(168, 280);
        painel->registrarCanal();
    }
    void TearDown() override {
        painel.reset();
        apoio::refazerCanaisDeMetodos();
    }
    std::unique_ptr<PainelDaSinapse> painel;
};

const QString regiaoInvalida = u"Invalid input region"_s;
const QString retanguloInvalido = u"Invalid input rectangle"_s;

} // namespace

// Covers validation, clipping and the rule that a refusal changes nothing. Validation is all or
// nothing: a good rectangle ahead of a bad one is not kept.
TEST_F(PainelDaSinapseTest, TheRegionIsReadWholeAndClippedOrRefusedLeavingTheOldOne) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The last of these spans 31 to 41 on both axes, well inside 168x280, so all 32 must be stored
    // exactly as sent.
    QList<Json> trintaEDois;
    QList<QRectF> trintaEDoisGuardados;
    for (int i = 0; i < 32; ++i) {
        trintaEDois << retangulo(i, i, 10, 10);
        trintaEDoisGuardados << QRectF(i, i, 10, 10);
    }
    // The extra rectangle is valid in itself, which leaves the count as the only ground for
    // refusal.
    QList<Json> trintaETres = trintaEDois;
    trintaETres << retangulo(0, 0, 1, 1);
    Json semAltura = retangulo(0, 0, 10, 10);
    semAltura.erase("height");

    struct Caso {
        const char* nome;
        Json argumentos;
        QString erro;           // empty: accepted
        QList<QRectF> guardada; // when accepted
    };
    // Faults in the list as a whole give regiaoInvalida, faults in the numbers of one map give
    // retanguloInvalido. Accepted rectangles are cut to the 168x280 panel: 150,270 with 50x50
    // keeps 168-150=18 by 280-270=10. One that starts at x=168 shares only the edge and is
    // dropped. In the ±8192 case the first rectangle ends at 0,0 and vanishes, while the second is
    // cut to the whole panel.
    const QList<Caso> casos = {
        {"32 rectangles", regiao(trintaEDois), {}, trintaEDoisGuardados},
        {"33 rectangles", regiao(trintaETres), regiaoInvalida, {}},
        {"not a map", Json::array(), regiaoInvalida, {}},
        {"no rects", Json{{"retangulos", Json::array()}}, regiaoInvalida, {}},
        {"rects not a list", Json{{"rects", Json::object()}}, regiaoInvalida, {}},
        {"an entry that is not a map", regiao({retangulo(0, 0, 10, 10), Json(3)}), regiaoInvalida, {}},
        {"width 0", regiao({retangulo(0, 0, 0, 10)}), retanguloInvalido, {}},
        {"negative height", regiao({retangulo(0, 0, 10, -1)}), retanguloInvalido, {}},
        {"8192.5", regiao({retangulo(8192.5, 0, 10, 10)}), retanguloInvalido, {}},
        {"-8192.5", regiao({retangulo(0, -8192.5, 10, 10)}), retanguloInvalido, {}},
        {"infinite", regiao({retangulo(0, 0, inf, 10)}), retanguloInvalido, {}},
        {"NaN", regiao({retangulo(nan, 0, 10, 10)}), retanguloInvalido, {}},
        {"missing height", regiao({semAltura}), retanguloInvalido, {}},
        {"empty map", regiao({Json::object()}), retanguloInvalido, {}},
        {"a text", regiao({retangulo("0", 0, 10, 10)}), retanguloInvalido, {}},
        {"a boolean", regiao({retangulo(0, true, 10, 10)}), retanguloInvalido, {}},
        {"a bad rectangle after a good one",
         regiao({retangulo(0, 0, 10, 10), retangulo(0, 0, 0, 0)}),
         retanguloInvalido,
         {}},
        {"integers", regiao({retangulo(10, 20, 30, 40)}), {}, {QRectF(10, 20, 30, 40)}},
        {"fractions", regiao({retangulo(0.5, 1.25, 10.5, 2.75)}), {}, {QRectF(0.5, 1.25, 10.5, 2.75)}},
        {"exactly ±8192",
         regiao({retangulo(-8192, -8192, 8192, 8192), retangulo(0, 0, 8192, 8192)}),
         {},
         {QRectF(0, 0, 168, 280)}},
        {"partly outside", regiao({retangulo(150, 270, 50, 50)}), {}, {QRectF(150, 270, 18, 10)}},
        {"wholly outside and touching the edge",
         regiao({retangulo(200, 0, 10, 10), retangulo(168, 0, 10, 10), retangulo(0, 0, 168, 50)}),
         {},
         {QRectF(0, 0, 168, 50)}},
        {"empty list", regiao({}), {}, {}},
    };
    const QList<QRectF> anterior{QRectF(1, 2, 3, 4)};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Every case starts from the same known region; otherwise a refusal that wiped the region,
        // or an accepted call that did nothing, could pass unnoticed because of what the previous
        // case left.
        ASSERT_EQ(erroDe(regiao({retangulo(1, 2, 3, 4)})), QString());
        EXPECT_EQ(erroDe(c.argumentos), c.erro);
        EXPECT_EQ(painel->regiaoEntrada(), c.erro.isEmpty() ? c.guardada : anterior);
    }
}

TEST_F(PainelDaSinapseTest, TheRegionDecidesWhereTheWindowTakesThePointer) {
    // Created taking nothing.
    EXPECT_TRUE(painel->windowFlags().testFlag(Qt::WindowTransparentForInput));
    // The second rectangle runs from 10.5 to 30.5 and from 60.2 to 80.2. Rounded outwards that is
    // 10 to 31 and 60 to 81, hence the 21x21 expected in the mask.
    ASSERT_EQ(invocar(u"regiaoEntrada"_s, regiao({retangulo(0, 0, 168, 50), retangulo(10.5, 60.2, 20, 20)})),
              Json(true));
    EXPECT_FALSE(painel->windowFlags().testFlag(Qt::WindowTransparentForInput));
    // Fractional edges take their whole pixel.
    EXPECT_EQ(painel->mask(), QRegion(0, 0, 168, 50) + QRegion(10, 60, 21, 21));
    ASSERT_EQ(invocar(u"regiaoEntrada"_s, regiao({})), Json(true));
    EXPECT_TRUE(painel->windowFlags().testFlag(Qt::WindowTransparentForInput));
    // An empty mask in Qt means no mask at all, so it would not keep the pointer out by itself;
    // the input flag checked above does that.
    EXPECT_TRUE(painel->mask().isEmpty());
}

TEST_F(PainelDaSinapseTest, OtherCallsAndAPanelThatIsGone) {
    EXPECT_EQ(invocar(u"transparencia"_s), Json(true));
    EXPECT_TRUE(painel->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(invocar(u"mostrarSemFoco"_s), Json(true));
    EXPECT_TRUE(painel->isVisible());
    EXPECT_EQ(painel->size(), QSize(168, 280));
    try {
        // While the panel lives, a method it does not know must look like one without a handler,
        // not like a refusal.
        invocar(u"fechar"_s);
        ADD_FAILURE() << "answered";
    } catch (const ErroDoCanal& e) {
        EXPECT_EQ(e.tipo(), ErroDoCanal::Tipo::semManipulador);
    }
    // The channel outlives the panel. From here each call is answered false, even the unknown
    // method, and none may throw.
    painel.reset();
    for (const QString& metodo : {u"transparencia"_s, u"mostrarSemFoco"_s, u"regiaoEntrada"_s, u"fechar"_s})
        EXPECT_EQ(invocar(metodo, regiao({})), Json(false)) << metodo.toStdString();
}

// No channel is registered here, so what is checked comes from the constructor alone.
TEST(PainelDaSinapseNovo, StartsSmallHiddenAndOutOfTheWay) {
    PainelDaSinapse painel;
    EXPECT_EQ(painel.size(), QSize(168, 200));
    EXPECT_FALSE(painel.isVisible());
    EXPECT_TRUE(painel.regiaoEntrada().isEmpty());
    const Qt::WindowFlags f = painel.windowFlags();
    for (Qt::WindowType b : {Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint, Qt::WindowDoesNotAcceptFocus,
                             Qt::WindowTransparentForInput})
        EXPECT_TRUE(f.testFlag(b)) << b;
    EXPECT_TRUE(painel.testAttribute(Qt::WA_ShowWithoutActivating));
}

// On a real X server: what the window manager and the pointer see. The test program runs
// itself again on a private Xvfb with the toolkit's X11 platform; that child process runs
// the checks below and the parent reads its verdict.

namespace {

// Set by the parent test and looked for by the child's tests, which skip themselves in an ordinary
// run.
const char* const variavelDoFilho = "LUMORA_TESTE_PAINEL_X11";

} // namespace

TEST(PainelDaSinapseNoX11, OnARealXServer) {
    if (!apoio::ServidorX::disponivel()) GTEST_SKIP() << "Xvfb missing";
    apoio::ServidorX servidor(QSize(800, 600));
    ASSERT_TRUE(servidor.ok()) << "Xvfb did not start";
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(u"DISPLAY"_s, servidor.display());
    // Qt picks its platform when the application object is created, so the switch to xcb cannot be
    // made inside the running process.
    ambiente.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    ambiente.insert(QString::fromLatin1(variavelDoFilho), u"1"_s);
    // The X11 platform's libraries keep caches to the end; this run is about the window.
    ambiente.insert(u"ASAN_OPTIONS"_s, ambiente.value(u"ASAN_OPTIONS"_s) + u":detect_leaks=0"_s);
    QProcess filho;
    filho.setProcessEnvironment(ambiente);
    filho.setProcessChannelMode(QProcess::MergedChannels);
    // The filter does not match this test's own suite, so the child never starts a further child.
    filho.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=PainelDaSinapseNoX11Filho.*"_s});
    // The child's two tests hold seven girarAte waits of 30'000 each, 210'000 together, which
    // still fits under this limit.
    ASSERT_TRUE(filho.waitForFinished(240'000)) << "the child did not end";
    const QString saida = QString::fromUtf8(filho.readAll());
    EXPECT_EQ(filho.exitCode(), 0) << saida.toStdString();
    // Exit code 0 is not enough: a run that skipped its tests also ends with it. The number here
    // has to follow the number of tests in the child's suite.
    EXPECT_TRUE(saida.contains(u"[  PASSED  ] 2 tests"_s)) << saida.toStdString();
    EXPECT_FALSE(saida.contains(u"SKIPPED"_s)) << saida.toStdString();
}

TEST(PainelDaSinapseNoX11Filho, FlagsAndPointer) {
    if (!qEnvironmentVariableIsSet(variavelDoFilho) || QGuiApplication::platformName() != u"xcb"_s)
        GTEST_SKIP() << "runs inside PainelDaSinapseNoX11 only";
    apoio::refazerCanaisDeMetodos();
    PainelDaSinapse painel;
    painel.registrarCanal();
    painel.resize(168, 280);
    painel.move(100, 100);
    ASSERT_EQ(invocar(u"transparencia"_s), Json(true));
    ASSERT_EQ(invocar(u"mostrarSemFoco"_s), Json(true));
    // Taken once and used to the end, so the checks below also depend on region changes keeping
    // the same native window.
    const auto janela = xcb_window_t(painel.winId());
    apoio::ClienteX x(qEnvironmentVariable("DISPLAY"));
    ASSERT_TRUE(x.ok());
    ASSERT_TRUE(apoio::girarAte([&] { return x.visivel(janela); }, 30'000));

    // What a window manager reads: no keyboard focus, no frame, above the others, on every
    // workspace, out of the taskbar and pager.
    const QList<quint32> dicas = x.propriedade(janela, "WM_HINTS");
    // The first word says which fields count, and the second is the input field itself; a 0 there
    // means something only when its bit is set.
    ASSERT_GE(dicas.size(), 2);
    EXPECT_TRUE(dicas[0] & 1u) << "input hint";
    EXPECT_EQ(dicas[1], 0u) << "accepts focus";
    const QList<quint32> motif = x.propriedade(janela, "_MOTIF_WM_HINTS");
    // Same pattern: the bit in the first word makes the decorations field valid, and 0 in that
    // field asks for none.
    ASSERT_GE(motif.size(), 3);
    EXPECT_TRUE(motif[0] & 2u);
    EXPECT_EQ(motif[2], 0u) << "decorations";
    const QList<quint32> estados = x.propriedade(janela, "_NET_WM_STATE");
    for (const char* e : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR",
                          "_NET_WM_STATE_SKIP_PAGER"})
        EXPECT_TRUE(estados.contains(x.atomo(e))) << e;
    EXPECT_EQ(x.propriedade(janela, "_NET_WM_DESKTOP"), QList<quint32>{0xFFFFFFFFu});

    // No region yet: the pointer passes everywhere.
    EXPECT_FALSE(x.recebe(janela, 84, 10));
    ASSERT_EQ(invocar(u"regiaoEntrada"_s, regiao({retangulo(0, 0, 168, 50)})), Json(true));
    // The change reaches the server some time after the call answers, so it is polled for. Only
    // once y=10 is taken does the refusal at y=60 prove a cut, since before that the pointer
    // passed everywhere.
    ASSERT_TRUE(apoio::girarAte([&] { return x.recebe(janela, 84, 10); }, 30'000));
    EXPECT_FALSE(x.recebe(janela, 84, 60));
    // Only the pointer is cut to the region: what the mascot draws outside it still shows.
    EXPECT_FALSE(x.desenhoRecortado(janela));

    // A refused call leaves the region working.
    QList<Json> muitos;
    // Each one covers the whole panel, so even a partly applied list would show as the pointer
    // being taken at y=60.
    for (int i = 0; i < 33; ++i)
        muitos << retangulo(0, 0, 168, 280);
    EXPECT_THROW(invocar(u"regiaoEntrada"_s, regiao(muitos)), ErroDoCanal);
    QCoreApplication::processEvents();
    EXPECT_TRUE(x.recebe(janela, 84, 10));
    EXPECT_FALSE(x.recebe(janela, 84, 60));

    // A grown panel takes the pointer in its new part too.
    painel.resize(168, 400);
    // The size has to settle before the region is sent: rectangles are clipped to the panel, and
    // at the old height of 280 the one starting at 340 would be dropped.
    ASSERT_TRUE(
        apoio::girarAte([&] { return painel.height() == 400 && x.tamanho(janela).height() == 400; }, 30'000));
    ASSERT_EQ(invocar(u"regiaoEntrada"_s, regiao({retangulo(0, 0, 168, 50), retangulo(0, 340, 168, 50)})),
              Json(true));
    EXPECT_TRUE(apoio::girarAte([&] { return x.recebe(janela, 84, 350); }, 30'000));
    EXPECT_TRUE(x.recebe(janela, 84, 10));
    EXPECT_FALSE(x.recebe(janela, 84, 200));
    EXPECT_FALSE(x.desenhoRecortado(janela));

    // An empty list: the pointer passes everywhere again.
    ASSERT_EQ(invocar(u"regiaoEntrada"_s, regiao({})), Json(true));
    EXPECT_TRUE(apoio::girarAte([&] { return !x.recebe(janela, 84, 10); }, 30'000));
    EXPECT_FALSE(x.recebe(janela, 84, 350));
    apoio::refazerCanaisDeMetodos();
}

// A window manager that takes the window late: the region was set before it listened for
// shape changes, so it hears the shape only when the window says it again, once mapped.
// This test's own connection stands for the manager, holding the maps on the root.
TEST(PainelDaSinapseNoX11Filho, AManagerThatTakesTheWindowLateHearsItsShape) {
    if (!qEnvironmentVariableIsSet(variavelDoFilho) || QGuiApplication::platformName() != u"xcb"_s)
        GTEST_SKIP() << "runs inside PainelDaSinapseNoX11 only";
    xcb_connection_t* gerente =
        xcb_connect(qEnvironmentVariable("DISPLAY").toLocal8Bit().constData(), nullptr);
    // Disconnects on the early returns of the ASSERT lines too, which also gives up the hold on
    // the root window.
    const auto fim = qScopeGuard([gerente] { xcb_disconnect(gerente); });
    ASSERT_FALSE(xcb_connection_has_error(gerente));
    const xcb_window_t raiz = xcb_setup_roots_iterator(xcb_get_setup(gerente)).data->root;
    // With this mask on the root, a map by another client is not carried out but sent here as a
    // request. The server grants it to one client at a time, hence the checked call.
    const uint32_t redirecionar = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    xcb_generic_error_t* erro = xcb_request_check(
        gerente, xcb_change_window_attributes_checked(gerente, raiz, XCB_CW_EVENT_MASK, &redirecionar));
    ASSERT_EQ(erro, nullptr) << "another client manages the windows";
    const xcb_query_extension_reply_t* forma = xcb_get_extension_data(gerente, &xcb_shape_id);
    ASSERT_TRUE(forma && forma->present);
    // The next event of this kind about the panel's window, within the limit.
    const auto esperar = [gerente](auto aceita) {
        bool visto = false;
        apoio::girarAte(
            [&] {
                while (xcb_generic_event_t* e = xcb_poll_for_event(gerente)) {
                    visto = visto || aceita(e);
                    // xcb hands over ownership of each event it returns.
                    std::free(e);
                }
                return visto;
            },
            30'000);
        return visto;
    };

    apoio::refazerCanaisDeMetodos();
    PainelDaSinapse painel;
    painel.registrarCanal();
    painel.resize(168, 280);
    ASSERT_EQ(invocar(u"transparencia"_s), Json(true));
    ASSERT_EQ(invocar(u"mostrarSemFoco"_s), Json(true));
    // Sent before the manager selects shape events below, so this first setting goes unheard by
    // it.
    ASSERT_EQ(invocar(u"regiaoEntrada"_s, regiao({retangulo(36, 150, 96, 96)})), Json(true));
    const auto janela = xcb_window_t(painel.winId());
    ASSERT_TRUE(esperar([janela](const xcb_generic_event_t* e) {
        // The mask removes the high bit, which only marks events sent by another client.
        return (e->response_type & 0x7f) == XCB_MAP_REQUEST &&
               reinterpret_cast<const xcb_map_request_event_t*>(e)->window == janela;
    })) << "the map never reached the manager";

    // Selected before the map is granted; the other way round, the shape repeated on mapping could
    // go by unheard.
    xcb_shape_select_input(gerente, janela, 1);
    xcb_map_window(gerente, janela);
    // Requests are buffered and polling for events does not send them, so without the flush the
    // window would stay unmapped.
    xcb_flush(gerente);
    EXPECT_TRUE(esperar([janela, forma](const xcb_generic_event_t* e) {
        // The server assigns an extension's event numbers at run time, so the code is counted from
        // first_event.
        if ((e->response_type & 0x7f) != forma->first_event + XCB_SHAPE_NOTIFY) return false;
        const auto* n = reinterpret_cast<const xcb_shape_notify_event_t*>(e);
        // Requires an input shape that is in force; a change of the bounding shape, or the input
        // shape being removed, does not count.
        return n->affected_window == janela && n->shape_kind == XCB_SHAPE_SK_INPUT && n->shaped;
    })) << "the manager never heard the input shape";
    apoio::refazerCanaisDeMetodos();
}
