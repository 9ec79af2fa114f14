/*
 * Keeps the full text apart and hands QLabel a version cut to the current width. Each resize cuts
 * again from the full text, so widening brings words back, and heightForWidth measures the same
 * cut.
 */
#include "ui/base/rotulo_limitado.h"

#include <QFontMetrics>
#include <QTextLayout>
#include <algorithm>

RotuloLimitado::RotuloLimitado(const QString& texto, int linhas, QWidget* pai)
    : QLabel(pai), _texto(texto), _linhas(linhas) {
    // The texts it cuts come from outside (titles, messages): plain text, before the text.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    // Ignoring the width hint lets a layout make the label narrower than its text.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setText(texto);
}

int RotuloLimitado::heightForWidth(int largura) const {
    // The height the label needs for the lines it keeps, as it lays them out itself.
    const QString cortado = _cortar(largura);
    const int porLinha = QFontMetrics(font()).lineSpacing();
    if (largura <= 0) return porLinha;
    const QRect caixa = QFontMetrics(font()).boundingRect(QRect(0, 0, largura, porLinha * (_linhas + 1)),
                                                          Qt::TextWordWrap, cortado);
    return std::max(porLinha, std::min(caixa.height(), porLinha * _linhas) + 2);
}

QSize RotuloLimitado::sizeHint() const {
    return {QLabel::sizeHint().width(), heightForWidth(width())};
}

void RotuloLimitado::resizeEvent(QResizeEvent* evento) {
    QLabel::resizeEvent(evento);
    const QString cortado = _cortar(width());
    // Setting a text asks for a new layout, so an unchanged cut is not set again.
    if (cortado != text()) setText(cortado);
}

QString RotuloLimitado::_cortar(int largura) const {
    if (largura <= 0) return _texto;
    QTextLayout layout(_texto, font());
    layout.beginLayout();
    QString resultado;
    int n = 0;
    while (true) {
        QTextLine linha = layout.createLine();
        if (!linha.isValid()) break;
        linha.setLineWidth(largura);
        ++n;
        const QString pedaco = _texto.mid(linha.textStart(), linha.textLength());
        // With two lines, the first is kept whole and everything from the second line's start is
        // elided to one width. Counting starts at 1, so a limit of 0 cuts nothing.
        if (n == _linhas) {
            const QString resto = _texto.mid(linha.textStart()).simplified();
            resultado += QFontMetrics(font()).elidedText(resto, Qt::ElideRight, largura);
            break;
        }
        resultado += pedaco;
    }
    layout.endLayout();
    return resultado;
}
