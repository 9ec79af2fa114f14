#pragma once

// Formulas in TeX drawn by MathJax (TeX to SVG in the JavaScript worker) and painted with
// QtSvg. The SVG of each formula (with its display mode) is made once and kept; the
// pictures made from it are kept per colour, size and pixel density. Both caches are
// bounded. Interface thread only.

#include "core/app_state/servicos.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <list>
#include <optional>

class Formulas : public QObject {
    Q_OBJECT
public:
    // The formulas are drawn by MathJax in `motor`.
    explicit Formulas(MotorJs& motor = servicos::motorJs()) : _motor(motor) {}

    // Formulas whose SVG is kept, and pictures kept.
    static constexpr int maximoDeSvgs = 512;
    static constexpr int maximoDeImagens = 256;

    // The SVG when made; else asks for it (once) and answers none; `pronta` follows.
    std::optional<QString> svg(const QString& tex, bool exibida);
    // Whether MathJax could not make the formula (its source is shown instead).
    bool falhou(const QString& tex, bool exibida) const;
    // The picture at a text size in pixels, or none while the SVG is being made.
    std::optional<QImage> imagem(const QString& tex, bool exibida, const QColor& cor, int pixelsDaFonte,
                                 qreal densidade);
    // The picture, or while it is being made (or when it failed) the TeX source drawn in
    // a fixed-pitch font, so the text never jumps to nothing.
    QImage imagemOuEspera(const QString& tex, bool exibida, const QColor& cor, int pixelsDaFonte,
                          qreal densidade);

Q_SIGNALS:
    // The SVG of a formula arrived (or failed).
    void pronta(const QString& tex, bool exibida);

private:
    struct Entrada {
        std::optional<QString> svg;
        bool falhou = false;
    };
    static QString chave(const QString& tex, bool exibida);
    void _guardarImagem(const QString& chave, const QImage& imagem);

    MotorJs& _motor;

    QHash<QString, Entrada> _svgs;
    std::list<QString> _ordemDosSvgs;
    QHash<QString, QImage> _imagens;
    std::list<QString> _ordemDasImagens;
};

namespace formulas {
// The picture of an SVG that MathJax made: its size in "ex" read at `pixelsDaFonte`, the
// colour put in place of "currentColor".
QImage desenharSvg(const QString& svg, const QColor& cor, int pixelsDaFonte, qreal densidade);
// The resource of the TeX bundle (an ES module) and the name its errors go by.
inline constexpr auto recurso = ":/js/matematica.mjs";
inline constexpr auto global = "LumoraMatematica";
} // namespace formulas
