/*
 * Reads the host's launch switches and answers whether the application in front fills a screen.
 * registrarCanais puts atenderRecursos on its channel; an accepted request calls the function held
 * by fonteDoRetrato, which by default takes a snapshot with lerX11 and adds the toolkit's screens,
 * and telaCheia judges that snapshot without touching the display. Each snapshot opens and closes
 * its own connection, so only the replaceable source lasts between requests.
 */
#include "main/janela_principal.h"

#include "core/app_state/raiz/partes_da_plataforma.h"
#include "plataforma/avisos_com_foto.h"
#include "plataforma/canal_de_metodos.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

using namespace Qt::StringLiterals;

BandeirasDoHost BandeirasDoHost::de(const QStringList& argumentos) {
    BandeirasDoHost b;
    for (const QString& a : argumentos) {
        if (a.startsWith(u"--lumora-mascote="_s)) b.mascote = true;
        if (a.toLower().contains(u"--lumora-mensagens"_s)) b.mensagens = true;
        if (a == u"--segundo-plano"_s) b.iniciarOculta = true;
    }
    return b;
}

namespace janela_principal {

bool telaCheia(const RetratoDaTela& r) {
    if (!r.pidDaFrente) return false;
    for (const JanelaNaTela& j : r.janelas) {
        if (j.pid != *r.pidDaFrente || j.camada != 0 || !j.retangulo) continue;
        // On a 1920 by 1080 screen a 1919 by 1080 window still counts, and one 1918 wide does not.
        for (const QSizeF& t : r.telas)
            if (std::abs(t.width() - j.retangulo->width()) <= 1.0 &&
                std::abs(t.height() - j.retangulo->height()) <= 1.0)
                return true;
    }
    return false;
}

namespace {

// Disconnects on every return from lerX11, also after a failed connect, since xcb hands back an
// object to release even then.
struct Conexao {
    xcb_connection_t* c = nullptr;
    ~Conexao() {
        if (c) xcb_disconnect(c);
    }
};

// Asks with only-if-exists set, so a name nobody has interned gives XCB_ATOM_NONE instead of a new
// atom; a failed request gives the same.
xcb_atom_t atomo(xcb_connection_t* c, const char* nome) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(std::strlen(nome)), nome), nullptr);
    const xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
    std::free(r);
    return a;
}

// The 32-bit values of a window property (at most `maximo`).
QList<quint32> propriedade(xcb_connection_t* c, xcb_window_t janela, xcb_atom_t nome, xcb_atom_t tipo,
                           quint32 maximo = 1) {
    QList<quint32> valores;
    if (nome == XCB_ATOM_NONE) return valores;
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, janela, nome, tipo, 0, maximo), nullptr);
    // A missing property, or one of another type, arrives without values and gives an empty list.
    // The length is in bytes: 8 bytes are 2 values.
    if (r && r->format == 32) {
        const auto* v = static_cast<const quint32*>(xcb_get_property_value(r));
        const int n = xcb_get_property_value_length(r) / 4;
        for (int i = 0; i < n; ++i)
            valores << v[i];
    }
    std::free(r);
    return valores;
}

} // namespace

std::optional<RetratoDaTela> lerX11(const QString& display) {
    const QByteArray nome = display.toLocal8Bit();
    if (display.isEmpty() && qgetenv("DISPLAY").isEmpty()) return std::nullopt;
    Conexao x;
    int numero = 0;
    x.c = xcb_connect(display.isEmpty() ? nullptr : nome.constData(), &numero);
    if (!x.c || xcb_connection_has_error(x.c)) return std::nullopt;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(x.c));
    // A display of ":0.1" sets numero to 1, and one step reaches the second root. A number past
    // the last screen leaves rem at 0, which means no snapshot.
    for (int i = 0; i < numero && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) return std::nullopt;
    const xcb_window_t raiz = it.data->root;

    RetratoDaTela r;
    r.telas << QSizeF(it.data->width_in_pixels, it.data->height_in_pixels);
    const xcb_atom_t ativa = atomo(x.c, "_NET_ACTIVE_WINDOW");
    const xcb_atom_t pid = atomo(x.c, "_NET_WM_PID");
    const xcb_atom_t pilha = atomo(x.c, "_NET_CLIENT_LIST_STACKING");
    const xcb_atom_t tipo = atomo(x.c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t normal = atomo(x.c, "_NET_WM_WINDOW_TYPE_NORMAL");
    const QList<quint32> frente = propriedade(x.c, raiz, ativa, XCB_ATOM_WINDOW);
    if (!frente.isEmpty() && frente.first() != 0)
        if (const QList<quint32> p = propriedade(x.c, frente.first(), pid, XCB_ATOM_CARDINAL); !p.isEmpty())
            r.pidDaFrente = p.first();
    const QList<quint32> janelas = propriedade(x.c, raiz, pilha, XCB_ATOM_WINDOW, 4096);
    // The list runs bottom to top; the probe walks front to back.
    for (auto j = janelas.crbegin(); j != janelas.crend(); ++j) {
        xcb_get_window_attributes_reply_t* atributos =
            xcb_get_window_attributes_reply(x.c, xcb_get_window_attributes(x.c, *j), nullptr);
        // A window may close between the listing and this request; without attributes it is
        // skipped like an unmapped one.
        const bool visivel = atributos && atributos->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(atributos);
        if (!visivel) continue;
        JanelaNaTela jt;
        if (const QList<quint32> p = propriedade(x.c, *j, pid, XCB_ATOM_CARDINAL); !p.isEmpty())
            jt.pid = p.first();
        const QList<quint32> tipos = propriedade(x.c, *j, tipo, XCB_ATOM_ATOM, 8);
        // Only the first type listed decides, and a window that declares none counts as ordinary.
        jt.camada = tipos.isEmpty() || tipos.first() == normal ? 0 : 1;
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(x.c, xcb_get_geometry(x.c, *j), nullptr);
        // x and y are relative to the parent window, often the window manager's frame, so they are
        // no screen position; telaCheia uses the size alone.
        if (g) jt.retangulo = QRectF(g->x, g->y, g->width, g->height);
        std::free(g);
        r.janelas << jt;
    }
    return r;
}

std::function<std::optional<RetratoDaTela>()>& fonteDoRetrato() {
    static std::function<std::optional<RetratoDaTela>()> f = [] {
        // The root spans all monitors: two of 1920 by 1080 side by side make it 3840 by 1080, so a
        // window filling one of them matches only a size added below. A 1280 by 720 screen at
        // ratio 1.5 adds 1920 by 1080.
        std::optional<RetratoDaTela> r = lerX11();
        // Screens as the toolkit knows them (monitors of one X screen), in device pixels.
        if (r && qGuiApp && QGuiApplication::platformName() == u"xcb"_s)
            for (QScreen* s : QGuiApplication::screens())
                r->telas << QSizeF(s->geometry().size()) * s->devicePixelRatio();
        return r;
    };
    return f;
}

QCoro::Task<Json> atenderRecursos(QString metodo, Json) {
    // Thrown outside the try, so an unknown method reaches the awaiting caller as an error and not
    // as false.
    if (metodo != u"telaCheia"_s) throw ErroDoCanal(ErroDoCanal::Tipo::semManipulador, metodo);
    try {
        const std::optional<RetratoDaTela> r = fonteDoRetrato() ? fonteDoRetrato()() : std::nullopt;
        co_return r ? telaCheia(*r) : false;
    } catch (...) {
        co_return false;
    }
}

void registrarCanais(const BandeirasDoHost& bandeiras) {
    CanalDeMetodos::de(u"lumora/recursos"_s).definirManipuladorDoHost(&atenderRecursos);
    if (bandeiras.avisosComFoto()) partes_da_plataforma::avisosComFoto().registrar();
}

} // namespace janela_principal
