#pragma once

// A private X server (Xvfb) for one test, on a display number the server picks itself,
// so parallel test programs never meet, and a client of it that looks at windows the way
// a window manager and the pointer see them.

#include <QList>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>

#include <utility>

#include <xcb/xcb.h>

namespace apoio {

class ServidorX {
public:
    // Xvfb is on the PATH.
    static bool disponivel();

    explicit ServidorX(QSize tela = QSize(1440, 900));
    ~ServidorX();
    ServidorX(const ServidorX&) = delete;
    ServidorX& operator=(const ServidorX&) = delete;

    // ":N" once the server is up; empty when it did not start.
    const QString& display() const { return _display; }
    bool ok() const { return !_display.isEmpty(); }

private:
    QProcess _servidor;
    QString _display;
};

// A window manager (openbox) on a display, for tests of what it makes of windows. Skipped
// by the caller where the program is missing.
class GerenciadorDeJanelas {
public:
    static bool disponivel();
    explicit GerenciadorDeJanelas(const QString& display);
    ~GerenciadorDeJanelas();
    GerenciadorDeJanelas(const GerenciadorDeJanelas&) = delete;
    GerenciadorDeJanelas& operator=(const GerenciadorDeJanelas&) = delete;
    // Turns the event loop until the manager announces itself and its client list on the
    // root, at most `limiteMs`.
    bool esperarPronto(int limiteMs);
    QString saida();
    // Holds the manager still (it stops reading its events) and lets it go on again, as a
    // manager too busy to answer looks to the windows mapped meanwhile. False when it could
    // not be held outside a server grab of its own.
    bool segurar();
    void soltar();

private:
    QString _display;
    QProcess _processo;
    bool _seguro = false;
};

class ClienteX {
public:
    explicit ClienteX(const QString& display);
    ~ClienteX();
    ClienteX(const ClienteX&) = delete;
    ClienteX& operator=(const ClienteX&) = delete;
    bool ok() const { return _raiz != XCB_NONE; }

    xcb_atom_t atomo(const char* nome) const;
    // A 32-bit property's values (empty when absent).
    QList<quint32> propriedade(xcb_window_t janela, const char* nome) const;
    bool visivel(xcb_window_t janela) const;
    QSize tamanho(xcb_window_t janela) const;
    // The top-level windows whose _NET_WM_PID is `pid`, shown or not, and those of them shown.
    QList<xcb_window_t> criadasPeloProcesso(qint64 pid) const;
    QList<xcb_window_t> janelasDoProcesso(qint64 pid) const;
    // Under a window manager: the windows it manages, bottom to top (its
    // _NET_CLIENT_LIST_STACKING), and those of them shown whose _NET_WM_PID is `pid`.
    QList<xcb_window_t> clientesEmPilha() const;
    QList<xcb_window_t> clientesDoProcesso(qint64 pid) const;
    // The window manager's active window (_NET_ACTIVE_WINDOW), XCB_NONE when there is none.
    xcb_window_t janelaAtiva() const;
    // Where the window's top left corner is on the screen.
    QPoint naTela(xcb_window_t janela) const;
    // The root window's 32-bit property (_NET_WORKAREA, _NET_CURRENT_DESKTOP…).
    QList<quint32> daRaiz(const char* nome) const;

    // Whether the window takes the pointer at (x, y) of its own: the pointer is moved
    // there (from a spot outside, so the server looks again) and the windows under it
    // are followed down from the root.
    bool recebe(xcb_window_t janela, int x, int y) const;
    // Whether the pointer at (x, y) of the window goes past it to what lies below: neither the
    // window nor a window that holds it (a window manager's frame) takes it there.
    bool deixaPassar(xcb_window_t janela, int x, int y) const;
    // The rectangles of the window's input shape.
    QList<QRect> formaDeEntrada(xcb_window_t janela) const;
    // Whether the window's drawing is clipped by a bounding shape (a window mask).
    bool desenhoRecortado(xcb_window_t janela) const;

private:
    std::pair<int, int> moverPara(xcb_window_t janela, int x, int y) const;

    xcb_connection_t* _c = nullptr;
    xcb_window_t _raiz = XCB_NONE;
};

} // namespace apoio
