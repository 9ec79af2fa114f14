#include "plataforma/posicao_x11.h"

#include "apoio/captura.h"
#include "apoio/servidor_x.h"
#include "apoio/tarefa.h"
#include "main/geometria_janela.h"
#include "ui/base/tema.h"
#include "ui/conta/seletor_de_provedor.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

using namespace Qt::StringLiterals;

namespace {

// A plain reparenting window manager: it puts each window in a frame with a 20-pixel title
// strip, at the place the window asked for when its size hints say it chose one, else at
// 300,200; and, like some managers, never sends the client the configure notice ICCCM asks
// for after placing the frame.
class GerenteSimples {
public:
    explicit GerenteSimples(const QString& display) {
        _c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
        if (xcb_connection_has_error(_c)) return;
        const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(_c)).data;
        const uint32_t mascara = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        if (xcb_generic_error_t* e = xcb_request_check(
                _c, xcb_change_window_attributes_checked(_c, s->root, XCB_CW_EVENT_MASK, &mascara))) {
            std::free(e);
            return;
        }
        _ok = true;
        _fio = std::thread([this, raiz = s->root, visual = s->root_visual, preto = s->black_pixel] {
            while (xcb_generic_event_t* e = xcb_wait_for_event(_c)) {
                if ((e->response_type & 0x7f) == XCB_MAP_REQUEST)
                    emoldurar(reinterpret_cast<xcb_map_request_event_t*>(e)->window, raiz, visual, preto);
                else if ((e->response_type & 0x7f) == XCB_CONFIGURE_REQUEST) {
                    // Place and size as asked (a window not framed yet keeps its place for the map).
                    auto* r = reinterpret_cast<xcb_configure_request_event_t*>(e);
                    uint32_t v[4];
                    uint16_t mascara = 0;
                    int n = 0;
                    const std::pair<uint16_t, uint32_t> campos[] = {{XCB_CONFIG_WINDOW_X, uint32_t(r->x)},
                                                                    {XCB_CONFIG_WINDOW_Y, uint32_t(r->y)},
                                                                    {XCB_CONFIG_WINDOW_WIDTH, r->width},
                                                                    {XCB_CONFIG_WINDOW_HEIGHT, r->height}};
                    for (const auto& [bit, valor] : campos)
                        if (r->value_mask & bit) {
                            mascara |= bit;
                            v[n++] = valor;
                        }
                    xcb_configure_window(_c, r->window, mascara, v);
                    xcb_flush(_c);
                }
                std::free(e);
                if (_fim) break;
            }
        });
    }
    ~GerenteSimples() {
        _fim = true;
        if (_fio.joinable()) {
            // Wakes the loop with an event to itself.
            xcb_client_message_event_t m{};
            m.response_type = XCB_CLIENT_MESSAGE;
            m.window = xcb_setup_roots_iterator(xcb_get_setup(_c)).data->root;
            m.format = 32;
            xcb_send_event(_c, 0, m.window, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&m));
            xcb_flush(_c);
            _fio.join();
        }
        if (_c) xcb_disconnect(_c);
    }
    bool ok() const { return _ok; }

private:
    void emoldurar(xcb_window_t j, xcb_window_t raiz, xcb_visualid_t visual, uint32_t preto) {
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(_c, xcb_get_geometry(_c, j), nullptr);
        if (!g) return;
        // WM_NORMAL_HINTS: flags first; 1 the user's position, 4 the program's.
        bool escolheu = false;
        if (xcb_get_property_reply_t* p = xcb_get_property_reply(
                _c, xcb_get_property(_c, 0, j, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 1),
                nullptr)) {
            if (xcb_get_property_value_length(p) >= 4)
                escolheu = (*static_cast<const uint32_t*>(xcb_get_property_value(p)) & (1 | 4)) != 0;
            std::free(p);
        }
        const int16_t x = escolheu ? g->x : 300;
        const int16_t y = escolheu ? int16_t(g->y - 20) : 200;
        const xcb_window_t moldura = xcb_generate_id(_c);
        xcb_create_window(_c, XCB_COPY_FROM_PARENT, moldura, raiz, x, y, g->width, uint16_t(g->height + 20),
                          0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visual, XCB_CW_BACK_PIXEL, &preto);
        xcb_reparent_window(_c, j, moldura, 0, 20);
        xcb_map_window(_c, moldura);
        xcb_map_window(_c, j);
        xcb_flush(_c);
        std::free(g);
    }

    xcb_connection_t* _c = nullptr;
    bool _ok = false;
    std::atomic<bool> _fim = false;
    std::thread _fio;
};

// The lines the window program printed: "janela x,y", "dialogo x,y", "guardado {…}".
struct Relato {
    QPoint janela, dialogo;
    QString guardado;
    QString saida;
};

Relato rodarJanelas(const QString& display, bool acertar) {
    QProcess p;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(u"DISPLAY"_s, display);
    ambiente.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    ambiente.insert(u"LUMORA_POSICAO_X11_FILHO"_s, acertar ? u"acertar"_s : u"sem"_s);
    p.setProcessEnvironment(ambiente);
    p.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=PosicaoNoX11Janelas.*"_s});
    Relato r;
    if (!p.waitForFinished(60'000)) {
        p.kill();
        p.waitForFinished();
    }
    r.saida = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression ponto(u"^(janela|dialogo) (-?\\d+),(-?\\d+)$"_s,
                                          QRegularExpression::MultilineOption);
    for (auto it = ponto.globalMatch(r.saida); it.hasNext();) {
        const auto m = it.next();
        (m.captured(1) == u"janela"_s ? r.janela : r.dialogo) =
            QPoint(m.captured(2).toInt(), m.captured(3).toInt());
    }
    static const QRegularExpression guardado(u"^guardado (.*)$"_s, QRegularExpression::MultilineOption);
    r.guardado = guardado.match(r.saida).captured(1);
    return r;
}

} // namespace

// Under a manager that never says where it put the frame, a window learns its real place: a
// dialog opens centred over it and the place saved is the real one. Without the correction the
// toolkit keeps 0,0 (the check below shows the fault is there to correct).
TEST(PosicaoNoX11, AWindowLearnsWhereASilentManagerPutItsFrame) {
    if (!apoio::ServidorX::disponivel()) GTEST_SKIP() << "Xvfb missing";
    apoio::ServidorX servidor(QSize(1920, 1200));
    ASSERT_TRUE(servidor.ok()) << "Xvfb did not start";
    GerenteSimples gerente(servidor.display());
    ASSERT_TRUE(gerente.ok());

    const Relato sem = rodarJanelas(servidor.display(), false);
    ASSERT_EQ(sem.janela, QPoint(300, 220)) << sem.saida.toStdString();
    // Centred, the provider picker over a 1000 × 800 window starts half the difference of their
    // sizes in and down, less the 10 × 40 frame the toolkit allows for a frame it cannot see.
    const QPoint centrado((1000 - SeletorDeProvedor::kLargura) / 2 - 10,
                          (800 - SeletorDeProvedor::kAltura) / 2 - 40);
    EXPECT_NE(sem.dialogo - sem.janela, centrado) << "without the correction the dialog is off-centre";
    EXPECT_TRUE(sem.guardado.contains(u"\"x\":0.0"_s) || sem.guardado.contains(u"\"x\":0,"_s) ||
                sem.guardado.contains(u"\"x\":0}"_s))
        << sem.guardado.toStdString();

    const Relato com = rodarJanelas(servidor.display(), true);
    EXPECT_EQ(com.janela, QPoint(300, 220)) << com.saida.toStdString();
    EXPECT_EQ(com.dialogo - com.janela, centrado) << com.saida.toStdString();
    EXPECT_TRUE(com.guardado.contains(u"\"x\":300"_s) && com.guardado.contains(u"\"y\":220"_s))
        << com.guardado.toStdString();
}

// The window program of the test above, run in a process of its own on the X server.
TEST(PosicaoNoX11Janelas, AWindowAndADialogOverIt) {
    const QByteArray modo = qgetenv("LUMORA_POSICAO_X11_FILHO");
    if (modo.isEmpty()) GTEST_SKIP() << "run by PosicaoNoX11";
    if (modo == "acertar") posicao_x11::vigiar();
    tema::aplicar(tema::Modo::claro, 1.0);
    QWidget janela;
    janela.setAutoFillBackground(true);
    janela.resize(1000, 800);
    janela.show();
    // Mapped in its frame.
    ASSERT_TRUE(apoio::girarAte(
        [&] { return posicao_x11::posicaoReal(&janela) && posicao_x11::posicaoReal(&janela)->x() != 0; },
        20'000));
    if (modo == "acertar")
        ASSERT_TRUE(apoio::girarAte(
            [&] { return janela.geometry().topLeft() == posicao_x11::posicaoReal(&janela); }, 20'000));
    else
        apoio::girarAte([] { return false; }, 300);
    std::printf("janela %d,%d\n", posicao_x11::posicaoReal(&janela)->x(),
                posicao_x11::posicaoReal(&janela)->y());
    std::printf("guardado %s\n", qPrintable(geometria_janela::textoDaJanela(janela)));
    SeletorDeProvedor dialogo(&janela);
    dialogo.show();
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            const auto p = posicao_x11::posicaoReal(&dialogo);
            return p && (p->x() != 0 || p->y() != 0);
        },
        20'000));
    apoio::girarAte([] { return false; }, 200);
    std::printf("dialogo %d,%d\n", posicao_x11::posicaoReal(&dialogo)->x(),
                posicao_x11::posicaoReal(&dialogo)->y());
    std::fflush(stdout);
    // The screen as a person sees it, in both themes.
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        apoio::girarAte([] { return false; }, 300);
        apoio::salvarCaptura(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                             u"posicao_x11_%1_%2"_s.arg(modo == "acertar" ? u"acertada"_s : u"sem_acerto"_s,
                                                        escuro ? u"escuro"_s : u"claro"_s));
    }
    tema::aplicar(tema::Modo::claro, 1.0);
}
