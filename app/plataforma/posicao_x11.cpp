/*
 * Compares a window's place on the X server with the place the toolkit believes it has, and when
 * they differ sends the window a configure event so the toolkit updates its own. `vigiar` installs
 * one application-wide filter that triggers this at the first drawing after a show, when the
 * pointer enters and when the window is activated. Without an xcb connection there is nothing to
 * compare, and the queries answer none or false.
 */
#include "plataforma/posicao_x11.h"

#include <QGuiApplication>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <xcb/xcb.h>

using namespace Qt::StringLiterals;

namespace {

xcb_connection_t* conexao() {
    if (!qGuiApp || QGuiApplication::platformName() != u"xcb"_s) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The window's area on the root: its origin and size, as the server has them.
std::optional<QRect> areaReal(xcb_connection_t* c, xcb_window_t j) {
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, j), nullptr);
    if (!g) return std::nullopt;
    const xcb_window_t raiz = g->root;
    const QSize tamanho(g->width, g->height);
    std::free(g);
    // The geometry's own x and y are relative to the parent, which may be a window manager's
    // frame, so the window's (0, 0) is translated to the root instead.
    xcb_translate_coordinates_reply_t* t =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, j, raiz, 0, 0), nullptr);
    if (!t) return std::nullopt;
    const QPoint origem(t->dst_x, t->dst_y);
    std::free(t);
    return QRect(origem, tamanho);
}

class Vigia : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override {
        switch (evento->type()) {
        case QEvent::Show:
            // Only marked here; the check waits for a drawing, when the server has the window's
            // final place.
            if (auto* w = qobject_cast<QWidget*>(alvo); w && w->isWindow()) _aguardandoExposicao.insert(w);
            break;
        case QEvent::UpdateRequest:
        case QEvent::Paint:
            // The first drawing after a show comes once the window is mapped, in its frame.
            if (_aguardandoExposicao.isEmpty()) break;
            // `remove` is true once per show, so later drawings skip the round trips to the
            // server; a child widget's drawing leaves the mark in place.
            if (auto* w = qobject_cast<QWidget*>(alvo); w && w->isWindow() && _aguardandoExposicao.remove(w))
                posicao_x11::acertar(w);
            break;
        case QEvent::Enter:
        case QEvent::WindowActivate:
            if (auto* w = qobject_cast<QWidget*>(alvo); w && w->isWindow()) posicao_x11::acertar(w);
            break;
        case QEvent::Destroy:
            // The pointer is only a key here. Dropping it keeps a new widget at the same address
            // from inheriting the mark.
            _aguardandoExposicao.remove(static_cast<QWidget*>(alvo));
            break;
        default:
            break;
        }
        // The filter only watches: false lets each event go on to its target.
        return false;
    }

private:
    QSet<QWidget*> _aguardandoExposicao;
};

} // namespace

namespace posicao_x11 {

std::optional<QPoint> posicaoReal(const QWidget* janela) {
    xcb_connection_t* c = conexao();
    // Checked before `winId()`, which would otherwise create the native window.
    if (!c || !janela || !janela->windowHandle() || !janela->testAttribute(Qt::WA_WState_Created))
        return std::nullopt;
    const std::optional<QRect> r = areaReal(c, xcb_window_t(janela->windowHandle()->winId()));
    if (!r) return std::nullopt;
    return r->topLeft();
}

bool acertar(QWidget* janela) {
    xcb_connection_t* c = conexao();
    if (!c || !janela || !janela->isWindow() || !janela->windowHandle() ||
        !janela->testAttribute(Qt::WA_WState_Created))
        return false;
    const xcb_window_t j = xcb_window_t(janela->windowHandle()->winId());
    const std::optional<QRect> real = areaReal(c, j);
    if (!real) return false;
    const qreal razao = janela->windowHandle()->devicePixelRatio();
    // The toolkit's position is scaled to the server's pixels before comparing: (100, 50) at a
    // ratio of 1.5 becomes (150, 75).
    const QPoint sabido = (QPointF(janela->windowHandle()->geometry().topLeft()) * razao).toPoint();
    if (sabido == real->topLeft()) return false;
    // The notice a window manager sends after moving a frame (ICCCM 4.1.5): sent by a client, the
    // toolkit takes its place as given.
    xcb_configure_notify_event_t aviso{};
    aviso.response_type = XCB_CONFIGURE_NOTIFY;
    aviso.event = j;
    aviso.window = j;
    aviso.above_sibling = XCB_NONE;
    aviso.x = int16_t(real->x());
    aviso.y = int16_t(real->y());
    aviso.width = uint16_t(real->width());
    aviso.height = uint16_t(real->height());
    aviso.border_width = 0;
    aviso.override_redirect = 0;
    xcb_send_event(c, 0, j, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&aviso));
    // xcb only queues the event; the flush sends it now.
    xcb_flush(c);
    return true;
}

void vigiar() {
    // Becomes null when the application destroys its child, so a later application gets a new
    // filter, while a repeated call adds no second one.
    static QPointer<Vigia> vigia;
    if (vigia || !qGuiApp) return;
    vigia = new Vigia(qGuiApp);
    qGuiApp->installEventFilter(vigia);
}

} // namespace posicao_x11
