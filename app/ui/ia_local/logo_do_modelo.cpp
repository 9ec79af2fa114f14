/*
 * Draws a fixed-size rounded tile with a model's picture, or its initials over a gradient while
 * there is none. Being shown without bytes, or getting a new path while visible, leads to
 * _pedir(), which takes the bytes from the loader's memory or starts a load that ends later.
 * paintEvent decodes the bytes when first needed and keeps the image for later paints. A request
 * number and the path decide whether a late result still belongs here.
 */
#include "ui/ia_local/logo_do_modelo.h"

#include "core/base/assincrono.h"
#include "ia_local/logos.h"
#include "ui/base/tema.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

using namespace Qt::StringLiterals;

LogoDoModelo::LogoDoModelo(LogosDaIaLocal& logos, QString nome, QString logo, std::optional<quint32> cor,
                           int tamanho, QWidget* pai)
    : QWidget(pai), _logos(&logos), _nome(std::move(nome)),
      _logo(std::move(logo)), _cor(cor), _tamanho(tamanho) {
    setFixedSize(_tamanho, _tamanho);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QColor LogoDoModelo::corDoFundo() const {
    return QColor::fromRgba(_cor.value_or(logos::corDeReserva(_nome)));
}

void LogoDoModelo::definirLogo(const QString& logo) {
    if (logo == _logo) return;
    _logo = logo;
    _bytes.reset();
    _imagem = QImage();
    _falhou = false;
    // Outdates a load in flight even when no new one starts, as with a hidden widget or an empty
    // path.
    ++_pedido;
    if (isVisible()) _pedir();
    update();
}

void LogoDoModelo::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A load that ended while hidden was dropped, so a show without bytes asks again.
    if (!_bytes) _pedir();
}

void LogoDoModelo::_pedir() {
    if (_logo.isEmpty()) return;
    _bytes = _logos->emMemoria(_logo);
    if (_bytes) {
        update();
        return;
    }
    if (_logos->tentouSemSucesso(_logo)) return;
    const quint64 pedido = ++_pedido;
    const QString caminho = _logo;
    QPointer<LogoDoModelo> eu(this);
    // The lambda captures nothing: parameters are copied into the coroutine's frame, while
    // captures would die with the temporary closure before the load ends.
    assincrono::soltar(
        [](QPointer<LogoDoModelo> eu, LogosDaIaLocal* logos, QString caminho,
           quint64 pedido) -> QCoro::Task<> {
            const std::optional<QByteArray> b = co_await logos->carregar(caminho);
            // Only while still on screen and still showing that path.
            if (!eu || !b || eu->_pedido != pedido || eu->_logo != caminho || !eu->isVisible()) co_return;
            eu->_bytes = b;
            eu->update();
        }(eu, _logos, caminho, pedido),
        u"[ia-local] logo: "_s);
}

void LogoDoModelo::paintEvent(QPaintEvent*) {
    const tema::Cores& cores = tema::atual().cores();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel outline on whole pixels: at size 36 its path runs from
    // 0.5 to 35.5 and the stroke covers 0 to 36.
    const QRectF quadrado(0.5, 0.5, _tamanho - 1.0, _tamanho - 1.0);
    const double raio = 0.26 * _tamanho;
    QPainterPath forma;
    forma.addRoundedRect(quadrado, raio, raio);
    p.fillPath(forma, cores.superficie);
    p.save();
    p.setClipPath(forma);
    bool desenhou = false;
    if (_bytes && !_falhou) {
        if (_imagem.isNull()) _imagem = QImage::fromData(*_bytes);
        if (!_imagem.isNull()) {
            // Scaled to cover the square, centred.
            const QSize alvo = _imagem.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
            // A 200 by 100 picture in a 36 square becomes 72 by 36 at x = (36 - 72) / 2 = -18; the
            // clip cuts the overhang.
            const QRect r(QPoint((width() - alvo.width()) / 2, (height() - alvo.height()) / 2), alvo);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(r, _imagem);
            desenhou = true;
        } else {
            // Undecodable: this frame stays empty, the next shows the initials.
            QPointer<LogoDoModelo> eu(this);
            // The flag is set after this paint has ended. Without it each paint would try to
            // decode the same bytes again.
            QTimer::singleShot(0, this, [eu] {
                if (eu && eu->isVisible() && !eu->_falhou) {
                    eu->_falhou = true;
                    eu->update();
                }
            });
            desenhou = true;
        }
    }
    if (!desenhou) {
        const QColor base = corDoFundo();
        QLinearGradient g(quadrado.topLeft(), quadrado.bottomRight());
        g.setColorAt(0, base);
        g.setColorAt(1, QColor::fromRgbF(base.redF() * 0.75f, base.greenF() * 0.75f, base.blueF() * 0.75f));
        p.fillRect(quadrado, g);
        QFont f = font();
        f.setWeight(QFont::ExtraBold);
        // At size 18, 6.84 rounds to 7 pixels; the floor of 1 is there because QFont rejects a
        // pixel size of 0.
        f.setPixelSize(std::max(1, int(std::lround(0.38 * _tamanho))));
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, logos::iniciais(_nome));
    }
    p.restore();
    QColor borda = cores.contornoVariante;
    borda.setAlphaF(0.55f);
    p.setPen(QPen(borda, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(forma);
}

namespace logos {

// An unrecognised name stands in for the family, giving the initials and the fallback colour.
// Without a catalogue entry the path is empty and _pedir() asks for nothing.
LogoDoModelo* logoPeloNome(LogosDaIaLocal& carregador, const QString& nomeDoModelo, QWidget* pai, int tamanho) {
    const QString familia = familiaPeloNome(nomeDoModelo);
    const std::optional<FamiliaDoCatalogo> f = familiaDaReserva(familia);
    return new LogoDoModelo(carregador, familia.isEmpty() ? nomeDoModelo : familia, f ? f->logo : QString(),
                            f ? f->cor : std::nullopt, tamanho, pai);
}

} // namespace logos
