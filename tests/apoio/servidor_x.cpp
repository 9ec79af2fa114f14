/*
 * Starts a private X server and, if asked, a window manager on it, and inspects their windows over
 * xcb. The display name read from ServidorX is what the manager and ClienteX connect to, so the
 * server must be up first and outlive them. The manager starts in the background, and
 * esperarPronto has to succeed before its client list means anything. ClienteX mostly makes
 * blocking round trips, frees the replies with std::free and turns a failed one into an empty,
 * zero or false result. While segurar holds the manager stopped, requests to the server still
 * work, but nothing manages new windows until soltar.
 */
#include "apoio/servidor_x.h"

#include <xcb/shape.h>
#include <xcb/xcbext.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>

#include <cstdlib>
#include <cstring>

#include <signal.h>
#include <unistd.h>

namespace apoio {

bool ServidorX::disponivel() {
    return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty();
}

// Blocks until the server has written its display number or has exited; on failure the display
// stays empty and ok() is false.
ServidorX::ServidorX(QSize tela) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) return;
    // -displayfd: the server picks a display number nobody uses and writes it there.
    int fds[2];
    // Plain pipe() leaves the descriptors inheritable, which the server needs to write to fds[1]
    // after exec.
    if (pipe(fds) != 0) return;
    _servidor.setProgram(xvfb);
    _servidor.setArguments({QStringLiteral("-displayfd"), QString::number(fds[1]), QStringLiteral("-screen"),
                            QStringLiteral("0"),
                            QStringLiteral("%1x%2x24").arg(tela.width()).arg(tela.height()),
                            QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    // Runs in the child between fork and exec, where the read end is of no use.
    _servidor.setChildProcessModifier([fd = fds[0]] { ::close(fd); });
    // The parent must close its write end after the start: if it stayed open, a server that died
    // without writing would leave the read below waiting for ever instead of meeting the end of
    // the pipe.
    _servidor.start();
    ::close(fds[1]);
    QByteArray numero;
    char c;
    // The bytes "99" and a newline become ":99".
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        numero += c;
    ::close(fds[0]);
    if (!numero.isEmpty()) _display = u':' + QString::fromLatin1(numero);
}

ServidorX::~ServidorX() {
    if (_servidor.state() == QProcess::NotRunning) return;
    _servidor.terminate();
    // The second wait collects the process after a kill; if it had already finished, it returns at
    // once.
    if (!_servidor.waitForFinished(5'000)) _servidor.kill();
    _servidor.waitForFinished(5'000);
}

bool GerenciadorDeJanelas::disponivel() {
    return !QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty();
}

GerenciadorDeJanelas::GerenciadorDeJanelas(const QString& display) : _display(display) {
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("DISPLAY"), display);
    _processo.setProcessEnvironment(ambiente);
    // Does not wait for the program to come up; esperarPronto does.
    _processo.start(QStandardPaths::findExecutable(QStringLiteral("openbox")),
                    {QStringLiteral("--sm-disable")});
}

GerenciadorDeJanelas::~GerenciadorDeJanelas() {
    if (_processo.state() == QProcess::NotRunning) return;
    // A stopped process does not act on SIGTERM until it is continued, so without this the wait
    // would run out and end in a kill.
    soltar();
    _processo.terminate();
    if (!_processo.waitForFinished(5'000)) _processo.kill();
    _processo.waitForFinished(5'000);
}

// Uses two connections: one owns a small probe window, the other reads what the manager publishes.
// One time limit covers both the probe's appearance and its removal.
bool GerenciadorDeJanelas::esperarPronto(int limiteMs) {
    const ClienteX x(_display);
    if (!x.ok()) return false;
    QElapsedTimer t;
    t.start();
    // The manager writes its root properties before it takes the windows mapped meanwhile:
    // it is ready once a window mapped now shows among its clients.
    xcb_connection_t* c = xcb_connect(_display.toLocal8Bit().constData(), nullptr);
    const auto fim = qScopeGuard([c] { xcb_disconnect(c); });
    if (xcb_connection_has_error(c)) return false;
    const xcb_screen_t* tela = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t sonda = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, sonda, tela->root, 0, 0, 8, 8, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, tela->root_visual, 0, nullptr);
    bool pronto = false;
    while (!pronto && t.elapsed() < limiteMs) {
        // Until this property appears nobody has announced itself as manager, so the probe is not
        // mapped yet.
        if (!x.daRaiz("_NET_SUPPORTING_WM_CHECK").isEmpty()) {
            // Mapped again each round: a map the manager missed while it started is asked again.
            xcb_unmap_window(c, sonda);
            xcb_map_window(c, sonda);
            xcb_flush(c);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // Both signs are needed: the probe listed as a client and the work area published.
        pronto = x.clientesEmPilha().contains(sonda) && !x.daRaiz("_NET_WORKAREA").isEmpty();
    }
    xcb_destroy_window(c, sonda);
    xcb_flush(c);
    // Gone from the clients before anything else is asked.
    while (pronto && x.clientesEmPilha().contains(sonda) && t.elapsed() < limiteMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // A probe still listed would be counted among a test's own windows, so that is a failure too.
    return pronto && !x.clientesEmPilha().contains(sonda);
}

namespace {

// Whether the process is stopped by now (a signal sent is not yet a process stopped).
bool parado(pid_t pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray linha = f.readAll();
    // The line reads like "123 (openbox) T 1 …". The name may itself contain spaces or
    // parentheses, so the last ")" is the one to trust, and the state letter stands two places
    // after it.
    const qsizetype fim = linha.lastIndexOf(')');
    return fim >= 0 && linha.size() > fim + 2 && linha[fim + 2] == 'T';
}

// Whether the server answers this connection within the limit: not while another client
// holds it grabbed.
bool responde(xcb_connection_t* c, int limiteMs) {
    // Any small request with a reply would do: the answer's content is not read, just whether it
    // comes. It is polled because a blocking wait would hang for as long as the server is grabbed.
    const unsigned int pedido = xcb_get_input_focus(c).sequence;
    xcb_flush(c);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < limiteMs) {
        void* resposta = nullptr;
        xcb_generic_error_t* erro = nullptr;
        if (xcb_poll_for_reply(c, pedido, &resposta, &erro)) {
            const bool veio = resposta != nullptr;
            std::free(resposta);
            std::free(erro);
            return veio;
        }
        ::usleep(2'000);
    }
    // A reply that comes late is then thrown away by xcb instead of piling up in the connection.
    xcb_discard_reply(c, pedido);
    return false;
}

} // namespace

bool GerenciadorDeJanelas::segurar() {
    if (_seguro) return true;
    if (_processo.state() != QProcess::Running) return false;
    // Connected while the manager is still running, because connecting itself waits for the
    // server.
    xcb_connection_t* c = xcb_connect(_display.toLocal8Bit().constData(), nullptr);
    const auto fim = qScopeGuard([c] { xcb_disconnect(c); });
    if (xcb_connection_has_error(c)) return false;
    const auto pid = pid_t(_processo.processId());
    // Stopped inside one of its server grabs, the manager would hold every other client still
    // as well: let go and stopped again until the server answers while it is stopped.
    for (int tentativa = 0; tentativa < 50; ++tentativa) {
        if (::kill(pid, SIGSTOP) != 0) return false;
        // SIGSTOP takes effect a little after kill returns; this allows it about a second.
        for (int i = 0; i < 1'000 && !parado(pid); ++i)
            ::usleep(1'000);
        // A failed round continues the manager for 20 ms so it can leave its grab. After 50 rounds
        // the result is false and the manager is left running.
        if (parado(pid) && responde(c, 500)) {
            _seguro = true;
            return true;
        }
        ::kill(pid, SIGCONT);
        ::usleep(20'000);
    }
    return false;
}

void GerenciadorDeJanelas::soltar() {
    // Without a hold nothing is signalled, so the destructor can call this in either state.
    if (!_seguro) return;
    ::kill(pid_t(_processo.processId()), SIGCONT);
    _seguro = false;
}

QString GerenciadorDeJanelas::saida() {
    // Reading empties the buffers: a second call gives just what was written since, errors before
    // normal output.
    return QString::fromLocal8Bit(_processo.readAllStandardError() + _processo.readAllStandardOutput());
}

ClienteX::ClienteX(const QString& display) {
    // xcb_connect returns an object even when it fails, so the error is asked for separately; the
    // root then stays XCB_NONE, which is what ok() reports.
    _c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    if (!xcb_connection_has_error(_c)) _raiz = xcb_setup_roots_iterator(xcb_get_setup(_c)).data->root;
}

ClienteX::~ClienteX() {
    xcb_disconnect(_c);
}

xcb_atom_t ClienteX::atomo(const char* nome) const {
    // The 0 makes the server create an unknown atom, so a name nobody has used leads to an absent
    // property and an empty list.
    auto* r = xcb_intern_atom_reply(_c, xcb_intern_atom(_c, 0, uint16_t(std::strlen(nome)), nome), nullptr);
    const xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
    std::free(r);
    return a;
}

QList<quint32> ClienteX::propriedade(xcb_window_t janela, const char* nome) const {
    QList<quint32> v;
    // Reads at most 64 values; a longer property, such as a long client list, comes back cut.
    auto* r = xcb_get_property_reply(
        _c, xcb_get_property(_c, 0, janela, atomo(nome), XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
    if (r && r->format == 32) {
        const auto* d = static_cast<const quint32*>(xcb_get_property_value(r));
        // The length is in bytes: 12 bytes are 3 values.
        for (int i = 0; i < xcb_get_property_value_length(r) / 4; ++i)
            v << d[i];
    }
    std::free(r);
    return v;
}

bool ClienteX::visivel(xcb_window_t janela) const {
    auto* a = xcb_get_window_attributes_reply(_c, xcb_get_window_attributes(_c, janela), nullptr);
    // Viewable means that the window and its ancestors are mapped; it may still be covered by
    // others.
    const bool sim = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    return sim;
}

QSize ClienteX::tamanho(xcb_window_t janela) const {
    auto* g = xcb_get_geometry_reply(_c, xcb_get_geometry(_c, janela), nullptr);
    const QSize t = g ? QSize(g->width, g->height) : QSize();
    std::free(g);
    return t;
}

QList<xcb_window_t> ClienteX::criadasPeloProcesso(qint64 pid) const {
    QList<xcb_window_t> achadas;
    // Looks at the root's direct children. A window that a manager has put inside a frame is no
    // longer one of them; clientesDoProcesso finds those.
    auto* r = xcb_query_tree_reply(_c, xcb_query_tree(_c, _raiz), nullptr);
    if (!r) return achadas;
    const xcb_window_t* filhos = xcb_query_tree_children(r);
    for (int i = 0; i < xcb_query_tree_children_length(r); ++i)
        if (propriedade(filhos[i], "_NET_WM_PID") == QList<quint32>{quint32(pid)}) achadas << filhos[i];
    std::free(r);
    return achadas;
}

QList<xcb_window_t> ClienteX::janelasDoProcesso(qint64 pid) const {
    QList<xcb_window_t> achadas;
    for (const xcb_window_t j : criadasPeloProcesso(pid))
        if (visivel(j)) achadas << j;
    return achadas;
}

QList<xcb_window_t> ClienteX::clientesEmPilha() const {
    QList<xcb_window_t> l;
    for (const quint32 j : daRaiz("_NET_CLIENT_LIST_STACKING"))
        l << xcb_window_t(j);
    return l;
}

QList<xcb_window_t> ClienteX::clientesDoProcesso(qint64 pid) const {
    QList<xcb_window_t> achadas;
    for (const xcb_window_t j : clientesEmPilha())
        if (visivel(j) && propriedade(j, "_NET_WM_PID") == QList<quint32>{quint32(pid)}) achadas << j;
    return achadas;
}

xcb_window_t ClienteX::janelaAtiva() const {
    const QList<quint32> a = daRaiz("_NET_ACTIVE_WINDOW");
    // The property can also exist and hold 0, which is XCB_NONE as well.
    return a.isEmpty() ? XCB_NONE : xcb_window_t(a.first());
}

QPoint ClienteX::naTela(xcb_window_t janela) const {
    auto* t =
        xcb_translate_coordinates_reply(_c, xcb_translate_coordinates(_c, janela, _raiz, 0, 0), nullptr);
    // A failed request gives (0, 0), the same as a window at the screen's corner.
    const QPoint p = t ? QPoint(t->dst_x, t->dst_y) : QPoint();
    std::free(t);
    return p;
}

QList<quint32> ClienteX::daRaiz(const char* nome) const {
    return propriedade(_raiz, nome);
}

std::pair<int, int> ClienteX::moverPara(xcb_window_t janela, int x, int y) const {
    // Turns window coordinates into root ones: (10, 5) in a window placed at (100, 50) becomes
    // (110, 55).
    auto* t = xcb_translate_coordinates_reply(
        _c, xcb_translate_coordinates(_c, janela, _raiz, int16_t(x), int16_t(y)), nullptr);
    const int rx = t ? t->dst_x : x, ry = t ? t->dst_y : y;
    std::free(t);
    xcb_warp_pointer(_c, XCB_NONE, _raiz, 0, 0, 0, 0, int16_t(rx), int16_t(ry));
    // The server moves the pointer between requests: asked again until it is there.
    for (int i = 0; i < 10'000; ++i) {
        // After 10,000 questions the target is returned even if the pointer is not there, so
        // callers compare the position again themselves.
        auto* r = xcb_query_pointer_reply(_c, xcb_query_pointer(_c, _raiz), nullptr);
        const bool la = r && r->root_x == rx && r->root_y == ry;
        std::free(r);
        if (la) break;
    }
    return {rx, ry};
}

bool ClienteX::recebe(xcb_window_t janela, int x, int y) const {
    moverPara(_raiz, 1, 1);
    const auto [rx, ry] = moverPara(janela, x, y);
    xcb_window_t w = _raiz;
    // Each step asks which child of w holds the pointer. With a frame around the window the path
    // is root, frame, window: true. If another window covers the point, the path ends in XCB_NONE
    // there: false. The walk stops on reaching the window, so its own children under the pointer
    // count as the window.
    for (int nivel = 0; nivel < 16; ++nivel) {
        auto* r = xcb_query_pointer_reply(_c, xcb_query_pointer(_c, w), nullptr);
        const bool la = r && r->root_x == rx && r->root_y == ry;
        const xcb_window_t filho = r ? r->child : XCB_NONE;
        std::free(r);
        if (!la) return false;
        if (filho == janela) return true;
        if (filho == XCB_NONE) return false;
        w = filho;
    }
    return false;
}

bool ClienteX::deixaPassar(xcb_window_t janela, int x, int y) const {
    // The window and the windows that hold it, up to the root's own child.
    QList<xcb_window_t> linha;
    // Climbs because the root reports its direct child under the pointer, which is the frame and
    // not the window inside it.
    for (xcb_window_t w = janela; w != XCB_NONE && w != _raiz;) {
        linha << w;
        auto* t = xcb_query_tree_reply(_c, xcb_query_tree(_c, w), nullptr);
        w = t ? t->parent : XCB_NONE;
        std::free(t);
    }
    moverPara(_raiz, 1, 1);
    const auto [rx, ry] = moverPara(janela, x, y);
    auto* r = xcb_query_pointer_reply(_c, xcb_query_pointer(_c, _raiz), nullptr);
    // With window 9 in frame 7, a child of 7 means the point is taken, while 12 or XCB_NONE means
    // it passes. A pointer that did not arrive gives false.
    const bool passa = r && r->root_x == rx && r->root_y == ry && !linha.contains(r->child);
    std::free(r);
    return passa;
}

QList<QRect> ClienteX::formaDeEntrada(xcb_window_t janela) const {
    QList<QRect> forma;
    auto* r =
        xcb_shape_get_rectangles_reply(_c, xcb_shape_get_rectangles(_c, janela, XCB_SHAPE_SK_INPUT), nullptr);
    // An empty list can mean a failed request as well as an input shape with no rectangles.
    if (!r) return forma;
    const xcb_rectangle_t* q = xcb_shape_get_rectangles_rectangles(r);
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(r); ++i)
        forma << QRect(q[i].x, q[i].y, q[i].width, q[i].height);
    std::free(r);
    return forma;
}

bool ClienteX::desenhoRecortado(xcb_window_t janela) const {
    auto* r = xcb_shape_query_extents_reply(_c, xcb_shape_query_extents(_c, janela), nullptr);
    // An input shape alone does not set this.
    const bool recortado = r && r->bounding_shaped;
    std::free(r);
    return recortado;
}

} // namespace apoio
