#pragma once

// A possibly long text (a memory file, a journal, a summary, a proposal's diff) shown one
// page at a time, so that a large file never becomes one huge text element on screen. The
// pages are offsets only; the text of a page is taken out for the page shown.

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class QLabel;
class QTextEdit;
class QToolButton;

namespace texto_memoria_paginado {

// The most UTF-16 code units one page holds.
inline constexpr qsizetype kUnidadesPorPagina = 12'000;

// The pages of `texto`, as (start, end) offsets with the end excluded: consecutive, from 0 to
// the text's length, each at most kUnidadesPorPagina units, never ending between a high
// surrogate and the low surrogate after it. An empty text has the single page (0, 0).
QList<QPair<qsizetype, qsizetype>> dividir(const QString& texto);

} // namespace texto_memoria_paginado

class TextoMemoriaPaginado : public QWidget {
    Q_OBJECT
public:
    explicit TextoMemoriaPaginado(QString texto = {}, QWidget* pai = nullptr);

    // A different text goes back to the first page; the same text keeps the page shown.
    void definirTexto(const QString& texto);
    const QString& texto() const { return _texto; }
    const QList<QPair<qsizetype, qsizetype>>& partes() const { return _partes; }
    int pagina() const { return _pagina; }
    // Shows page `indice` (kept inside the pages).
    void irPara(int indice);

    // The row above the text ("Parte 1 de 3" and the four buttons): hidden for one page.
    QWidget* navegacao() const { return _navegacao; }
    QLabel* rotuloDaParte() const { return _rotulo; }
    QToolButton* primeira() const { return _primeira; }
    QToolButton* anterior() const { return _anterior; }
    QToolButton* proxima() const { return _proxima; }
    QToolButton* ultima() const { return _ultima; }
    QTextEdit* visor() const { return _visor; }

private:
    void _desenhar();

    QString _texto;
    QList<QPair<qsizetype, qsizetype>> _partes;
    int _pagina = 0;
    QWidget* _navegacao;
    QLabel* _rotulo;
    QToolButton* _primeira;
    QToolButton* _anterior;
    QToolButton* _proxima;
    QToolButton* _ultima;
    QTextEdit* _visor;
};
