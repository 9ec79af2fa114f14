#pragma once

// How a conversation's list state looks: its label, its colour, the wash behind a row and
// the small mark (a check, a diamond, a cross or a spinner) the rows and folder headers show.

#include "core/conversas/status_na_lista.h"

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QString>
#include <QWidget>
#include <array>
#include <optional>

class GiroNoRelogio;
namespace tema {
class FundoGuardado;
}

namespace status_na_lista_visual {

// Translated; empty for `nenhum`.
QString rotuloDoStatus(StatusNaLista status);
// The state's colour; none for `nenhum` and `rodando` (the spinner takes its own).
std::optional<QColor> corDoStatus(StatusNaLista status, bool escuro);
// The wash from the left behind a row `largura` wide; none for `nenhum` and `rodando`.
std::optional<QLinearGradient> fundoDoStatus(StatusNaLista status, bool escuro, qreal largura);

} // namespace status_na_lista_visual

class MarcaDeStatus : public QWidget {
    Q_OBJECT
public:
    // `cor` colours the spinner of `rodando` only.
    MarcaDeStatus(StatusNaLista status, int tamanho = 11, std::optional<QColor> cor = std::nullopt,
                  QWidget* pai = nullptr);
    StatusNaLista status() const { return _status; }
    QColor corDoGirador() const;
    // The spinner turns on the window's frame clock, only while shown; null unless `rodando`.
    const GiroNoRelogio* giro() const { return _giro; }
    // What the spinner keeps of the background under it; null unless `rodando`.
    const tema::FundoGuardado* fundo() const { return _fundo; }
    // The spinner's frames drawn (each angle over the kept background is drawn once, then
    // copied, until the background is taken again).
    int quadrosDesenhados() const { return _quadrosDesenhados; }

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    void _desenharGiro(QPainter& p) const;
    // The frame of the spinner at its angle over the kept background, in the pixel format of
    // what `p` paints on; null where it is not kept (a painter that fades, turns or scales
    // otherwise than the screen, or paints on anything but a picture).
    const QImage* _quadroDoGiro(const QPainter& p);
    std::array<QImage, 12> _quadros;
    int _copiaDosQuadros = -1;
    qreal _escalaDosQuadros = 0;
    QImage::Format _formatoDosQuadros = QImage::Format_Invalid;
    int _quadrosDesenhados = 0;

    StatusNaLista _status;
    int _tamanho;
    std::optional<QColor> _cor;
    GiroNoRelogio* _giro = nullptr;
    tema::FundoGuardado* _fundo = nullptr;
};
