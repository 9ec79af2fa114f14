#pragma once

// The window of the mascot process: a small borderless panel above other windows, on
// every workspace, out of the taskbar, that never takes the keyboard and lets the pointer
// through except inside the rectangles the mascot declares clickable (the figure, its
// balloon, an open menu). The mascot drives it over the method channel
// "lumora/sinapse_janela": "transparencia", "mostrarSemFoco" and "regiaoEntrada".
//
// On X11 the clickable rectangles become the window's input shape, so the X server itself
// routes the pointer (nothing watches the pointer's moves) and what the mascot draws
// outside them still shows; the shape is set again at each map, for the frame a window
// manager holds the window in. Elsewhere they are the window's mask.

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QRegion>
#include <QSizeF>
#include <QWidget>

namespace painel_da_sinapse {

inline constexpr int maisRetangulos = 32;
inline constexpr double maiorCoordenada = 8192;

// The rectangles of a "regiaoEntrada" call ({"rects": [{"x", "y", "width", "height"}]}),
// in order, each clipped to (0, 0, tamanho); a rectangle wholly outside is dropped.
// Throws ErroDoCanal with code "regiao_invalida": "Invalid input region" when the
// arguments are not such a map or hold more than 32 rectangles, "Invalid input rectangle"
// for a rectangle with a missing or non-numeric value, a value that is not finite or
// beyond ±8192, or a width or height not above 0.
QList<QRectF> lerRegiao(const Json& argumentos, QSizeF tamanho);

// The pixels a set of rectangles covers (a fractional edge takes its whole pixel).
QRegion regiaoEmPixels(const QList<QRectF>& retangulos);

} // namespace painel_da_sinapse

class PainelDaSinapse : public QWidget {
    Q_OBJECT
public:
    // 168 × 200, not shown, taking no clicks until a region is set.
    PainelDaSinapse();
    ~PainelDaSinapse() override;

    // Serves "lumora/sinapse_janela" with this panel. The handler holds the panel weakly:
    // once it is gone every call answers false.
    void registrarCanal();

    // The accepted rectangles, top-left origin, already clipped to the panel.
    const QList<QRectF>& regiaoEntrada() const { return _regiaoEntrada; }

    // Makes the window take the pointer inside the region only (nowhere when it is empty).
    // On X11 the region is the window's input shape, so what the mascot draws outside it
    // still shows; elsewhere it is the window mask.
    void atualizarEntrada();

    // The channel's methods.
    static QCoro::Task<Json> atender(QPointer<PainelDaSinapse> painel, QString metodo, Json argumentos);

protected:
    void resizeEvent(QResizeEvent* evento) override;
    bool nativeEvent(const QByteArray& tipo, void* mensagem, qintptr* resultado) override;

private:
    void transparencia();
    void mostrarSemFoco();
    void marcarComoPainelDeTodasAsAreas();
    void definirTransparenteAoPonteiro(bool transparente);
    void prepararFormaDeEntradaX11();
    void aplicarFormaDeEntradaX11(const QRegion& regiao);

    QList<QRectF> _regiaoEntrada;
    // X11: the region is the window's input shape (see prepararFormaDeEntradaX11).
    bool _formaDeEntradaX11 = false;
};
