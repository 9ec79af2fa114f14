#include "plataforma/painel_da_sinapse.h"

#include "plataforma/canal_de_metodos.h"

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace Qt::StringLiterals;

namespace painel_da_sinapse {

namespace {

ErroDoCanal erro(const QString& mensagem) {
    return ErroDoCanal(ErroDoCanal::Tipo::plataforma, mensagem, u"regiao_invalida"_s);
}

} // namespace

QList<QRectF> lerRegiao(const Json& argumentos, QSizeF tamanho) {
    const Json* lista = argumentos.is_object() ? json::campo(argumentos, "rects") : nullptr;
    if (!lista || !lista->is_array() || lista->size() > size_t(maisRetangulos))
        throw erro(u"Invalid input region"_s);
    for (const Json& r : *lista)
        if (!r.is_object()) throw erro(u"Invalid input region"_s);

    const QRectF limite(QPointF(0, 0), tamanho);
    QList<QRectF> aceitos;
    for (const Json& r : *lista) {
        std::array<double, 4> v{};
        const std::array<const char*, 4> chaves{"x", "y", "width", "height"};
        for (size_t i = 0; i < chaves.size(); ++i) {
            const Json* c = json::campo(r, chaves[i]);
            if (!c || !c->is_number()) throw erro(u"Invalid input rectangle"_s);
            v[i] = c->get<double>();
            if (!std::isfinite(v[i]) || std::abs(v[i]) > maiorCoordenada)
                throw erro(u"Invalid input rectangle"_s);
        }
        if (!(v[2] > 0) || !(v[3] > 0)) throw erro(u"Invalid input rectangle"_s);
        const QRectF corte = QRectF(v[0], v[1], v[2], v[3]).intersected(limite);
        if (!corte.isEmpty()) aceitos << corte;
    }
    return aceitos;
}

QRegion regiaoEmPixels(const QList<QRectF>& retangulos) {
    QRegion r;
    for (const QRectF& q : retangulos)
        r += q.toAlignedRect();
    return r;
}

} // namespace painel_da_sinapse

namespace {

constexpr Qt::WindowFlags bandeiras = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                      Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint |
                                      Qt::WindowTransparentForInput;

// The toolkit's X server connection; none on other platforms (offscreen among them may
// answer the X11 interface without a connection).
xcb_connection_t* conexaoX11() {
    if (!qGuiApp || QGuiApplication::platformName() != u"xcb"_s) return nullptr;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atomo(xcb_connection_t* c, const char* nome) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(nome)), nome), nullptr);
    const xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
    std::free(r);
    return a;
}

} // namespace

PainelDaSinapse::PainelDaSinapse() : QWidget(nullptr, bandeiras) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAutoFillBackground(false);
    resize(168, 200);
    marcarComoPainelDeTodasAsAreas();
    prepararFormaDeEntradaX11();
}

PainelDaSinapse::~PainelDaSinapse() = default;

// Before the first map: every workspace, out of the taskbar and the pager. The toolkit
// merges its own states into _NET_WM_STATE when it maps the window.
void PainelDaSinapse::marcarComoPainelDeTodasAsAreas() {
    xcb_connection_t* c = conexaoX11();
    if (!c) return;
    const auto janela = xcb_window_t(winId());
    const uint32_t todas = 0xFFFFFFFF;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, janela, atomo(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32,
                        1, &todas);
    const std::array<xcb_atom_t, 3> estados{atomo(c, "_NET_WM_STATE_STICKY"),
                                            atomo(c, "_NET_WM_STATE_SKIP_TASKBAR"),
                                            atomo(c, "_NET_WM_STATE_SKIP_PAGER")};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, janela, atomo(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                        uint32_t(estados.size()), estados.data());
    xcb_flush(c);
}

void PainelDaSinapse::registrarCanal() {
    QPointer<PainelDaSinapse> fraco(this);
    CanalDeMetodos::de(u"lumora/sinapse_janela"_s)
        .definirManipuladorDoHost([fraco](QString metodo, Json argumentos) {
            return atender(fraco, std::move(metodo), std::move(argumentos));
        });
}

void PainelDaSinapse::transparencia() {
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

void PainelDaSinapse::mostrarSemFoco() {
    show();
    raise();
    atualizarEntrada();
}

void PainelDaSinapse::definirTransparenteAoPonteiro(bool transparente) {
    Qt::WindowFlags f = windowFlags();
    f.setFlag(Qt::WindowTransparentForInput, transparente);
    if (f == windowFlags()) return;
    // The widget's own setWindowFlags would hide and re-create the window.
    overrideWindowFlags(f);
    if (QWindow* w = windowHandle()) w->setFlags(f);
}

void PainelDaSinapse::atualizarEntrada() {
    const QRegion regiao = painel_da_sinapse::regiaoEmPixels(_regiaoEntrada);
    if (_formaDeEntradaX11) {
        aplicarFormaDeEntradaX11(regiao);
        return;
    }
    if (regiao.isEmpty()) {
        definirTransparenteAoPonteiro(true);
        // The mascot's drawing stays whole; it only stops taking the pointer.
        clearMask();
        return;
    }
    setMask(regiao);
    definirTransparenteAoPonteiro(false);
}

// X11: the window's input shape alone says where it takes the pointer; what the mascot
// draws outside the rectangles still shows. The toolkit writes a whole-window input shape
// each time its "transparent for input" flag is cleared, and a pointer arriving before the
// region replaced it would land on the panel's empty parts. So the flag is cleared once,
// here, while the window is not mapped yet, and "nowhere" is an empty shape from then on:
// every change is one request that replaces the whole shape.
void PainelDaSinapse::prepararFormaDeEntradaX11() {
    if (!conexaoX11()) return;
    definirTransparenteAoPonteiro(false);
    _formaDeEntradaX11 = true;
    aplicarFormaDeEntradaX11(QRegion());
}

void PainelDaSinapse::aplicarFormaDeEntradaX11(const QRegion& regiao) {
    xcb_connection_t* c = conexaoX11();
    if (!c) return;
    std::vector<xcb_rectangle_t> retangulos;
    for (const QRect& r : regiao)
        retangulos.push_back({int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height())});
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, xcb_window_t(winId()),
                         0, 0, uint32_t(retangulos.size()), retangulos.data());
    xcb_flush(c);
}

void PainelDaSinapse::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    // The X11 input shape is the region itself, whatever the window's size.
    if (_formaDeEntradaX11) return;
    // Elsewhere the area that takes the pointer is written again at the new size.
    if (!_regiaoEntrada.isEmpty() && windowHandle() && windowHandle()->handle()) {
        definirTransparenteAoPonteiro(true);
        definirTransparenteAoPonteiro(false);
    }
}

// A reparenting window manager puts the window in a frame of its own and copies the input
// shape onto that frame each time it hears the shape change, from the moment it takes the
// window. A shape set before then (a busy manager takes the map late) never reaches the
// frame, which would go on taking every click on the panel's empty parts. The manager maps
// the window once it holds it, so the shape is said again at each map.
bool PainelDaSinapse::nativeEvent(const QByteArray& tipo, void* mensagem, qintptr* resultado) {
    if (_formaDeEntradaX11 && tipo == "xcb_generic_event_t") {
        const auto* e = static_cast<const xcb_generic_event_t*>(mensagem);
        if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY &&
            reinterpret_cast<const xcb_map_notify_event_t*>(e)->window == xcb_window_t(internalWinId()))
            atualizarEntrada();
    }
    return QWidget::nativeEvent(tipo, mensagem, resultado);
}

QCoro::Task<Json> PainelDaSinapse::atender(QPointer<PainelDaSinapse> painel, QString metodo,
                                           Json argumentos) {
    if (!painel) co_return false;
    if (metodo == u"transparencia"_s) {
        painel->transparencia();
        co_return true;
    }
    if (metodo == u"mostrarSemFoco"_s) {
        painel->mostrarSemFoco();
        co_return true;
    }
    if (metodo == u"regiaoEntrada"_s) {
        // Read whole before anything changes: a refused call keeps the region in force.
        painel->_regiaoEntrada = painel_da_sinapse::lerRegiao(argumentos, QSizeF(painel->size()));
        painel->atualizarEntrada();
        co_return true;
    }
    throw ErroDoCanal(ErroDoCanal::Tipo::semManipulador, metodo);
}
