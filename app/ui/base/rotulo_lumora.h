#pragma once

// The product label that tells which of the three working modes a screen is in: "Lumora "
// followed by the mode word on the mode's colour. Stateless: it reads its two values
// and the theme's brightness.

#include "ui/base/servicos_da_interface.h"

#include <QColor>
#include <QString>
#include <QWidget>

enum class ContextoVisual { zuSuporte, chatAgent, vibeCoding };

class RotuloLumora : public QWidget {
    Q_OBJECT
public:
    // `tamanho` is the font size in points (the callers use 11 to 17); `avisos`: the theme's
    // changes, on which it paints again.
    RotuloLumora(ContextoVisual contexto, double tamanho, QWidget* pai = nullptr,
                 tema::Avisos& avisos = servicos_ui::avisos());

    struct Cores {
        QColor fundo;   // behind the mode word
        QColor palavra; // the mode word itself
    };
    static QString palavraDo(ContextoVisual contexto);
    static Cores coresDo(ContextoVisual contexto, bool escuro);

    // What fits in `largura` pixels: the brand and the mode word (with its spaces), the
    // last one drawn ending in an ellipsis when cut.
    struct Partes {
        QString marca;
        QString modo;
    };
    Partes partesVisiveis(int largura) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    QFont _fonte() const;
    ContextoVisual _contexto;
    double _tamanho;
};
