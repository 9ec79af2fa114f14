/*
 * Puts the main window back where it was and saves its geometry as it changes. restaurarJanela
 * applies the stored text and then creates the guard, which watches the window's events and
 * restarts one timer on each relevant one. When the timer fires, the current geometry goes to the
 * store. At quit, guardarAntesDeSair reaches the guard through a process-wide weak pointer and
 * awaits a save that is still waiting.
 */
#include "main/geometria_janela.h"

#include "core/app_state/servicos.h"
#include "core/base/assincrono.h"
#include "core/base/json.h"
#include "core/base/relogio.h"
#include "data/store.h"
#include "ui/navegacao/geometria_janela_desktop.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace {

constexpr double limiteDeLado = 20000;

// Refuses zero, negative, infinite and NaN sides, and anything from 20000 up, before they reach
// the window.
bool ladoValido(double v) {
    return std::isfinite(v) && v > 0 && v < limiteDeLado;
}

QList<QRectF> areasUteis() {
    QList<QRectF> areas;
    for (QScreen* tela : QGuiApplication::screens())
        areas << QRectF(tela->availableGeometry());
    return areas;
}

void aplicar(QWidget* janela, const QString& texto) {
    const Json j = json::ler(texto);
    if (!j.is_object()) return;
    // A maximised text carries no size, so this case must return before width and height are
    // required.
    if (j.value("max", Json()).is_boolean() && j["max"].get<bool>()) {
        janela->setWindowState(janela->windowState() | Qt::WindowMaximized);
        return;
    }
    const Json l = j.value("l", Json());
    const Json a = j.value("a", Json());
    if (!l.is_number() || !a.is_number()) return;
    const double largura = l.get<double>(), altura = a.get<double>();
    if (!ladoValido(largura) || !ladoValido(altura)) return;
    const QRectF atual(janela->geometry());
    const Json x = j.value("x", Json());
    const Json y = j.value("y", Json());
    // The position is optional: with x missing, y at 50 and the window now at left 100, the wanted
    // corner is (100, 50).
    const QRectF desejado(x.is_number() ? x.get<double>() : atual.left(),
                          y.is_number() ? y.get<double>() : atual.top(), largura, altura);
    const QRectF r = geometria_janela_desktop::limitarJanelaRestaurada(desejado, areasUteis(), atual);
    // Rounds outwards: left 10.4 with width 800 covers 10 to 811, so the width becomes 801.
    janela->setGeometry(r.toAlignedRect());
}

} // namespace

namespace {

// The main window's guard (one window is restored per process).
QPointer<GuardaJanela>& guardaAtual() {
    // Becomes null by itself when the window deletes its guard, so a late quit finds nothing to
    // save.
    static QPointer<GuardaJanela> g;
    return g;
}

} // namespace

GuardaJanela::GuardaJanela(QWidget* janela) : QObject(janela), _janela(janela) {
    guardaAtual() = this;
    janela->installEventFilter(this);
}

GuardaJanela::~GuardaJanela() = default;

bool GuardaJanela::eventFilter(QObject* alvo, QEvent* evento) {
    if (alvo == _janela) {
        switch (evento->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
            _anotar();
            break;
        default:
            break;
        }
    }
    // The base filter returns false, so the window still receives the event.
    return QObject::eventFilter(alvo, evento);
}

// A burst of events gives one write, after the last.
void GuardaJanela::_anotar() {
    if (!_pendente) {
        _pendente = std::make_unique<relogio::Temporizador>();
        connect(_pendente.get(), &relogio::Temporizador::disparou, this, &GuardaJanela::_gravar);
    }
    // Each event starts the wait again: events at 0, 300 and 600 ms give one write at 1300 ms.
    _pendente->parar();
    _pendente->iniciar(esperaMs);
}

void GuardaJanela::_gravar() {
    if (!_janela) return;
    // The geometry is read now and handed over as text, so the coroutine needs neither the window
    // nor this guard while it waits.
    assincrono::soltar(
        [](QString texto) -> QCoro::Task<> {
            co_await servicos::store().setJanela(std::move(texto));
        }(geometria_janela::textoDaJanela(*_janela)),
        QStringLiteral("[janela] nao guardei a geometria: "));
}

QCoro::Task<> GuardaJanela::gravarPendente() {
    if (!_pendente || !_pendente->ativo() || !_janela) co_return;
    // Stopped before the await, or the timer could fire meanwhile and write a second time.
    _pendente->parar();
    co_await servicos::store().setJanela(geometria_janela::textoDaJanela(*_janela));
}

namespace geometria_janela {

QCoro::Task<> guardarAntesDeSair() {
    if (QPointer<GuardaJanela> guarda = guardaAtual()) co_await guarda->gravarPendente();
}

QString textoDaJanela(const QWidget& janela) {
    if (janela.isMaximized()) return json::texto(Json{{"max", true}});
    const QRect g = janela.geometry();
    return json::texto(Json{{"max", false},
                            {"l", static_cast<double>(g.width())},
                            {"a", static_cast<double>(g.height())},
                            {"x", static_cast<double>(g.x())},
                            {"y", static_cast<double>(g.y())}});
}

QCoro::Task<> restaurarJanela(QWidget* janela) {
    const std::optional<QString> salvo = servicos::store().janela();
    if (salvo) {
        try {
            aplicar(janela, *salvo);
        } catch (...) {
            // The window keeps the place the system gave it.
        }
    }
    // Created even when nothing was saved or the text was unusable; the window is its parent and
    // deletes it.
    new GuardaJanela(janela);
    co_return;
}

} // namespace geometria_janela
