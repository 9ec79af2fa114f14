#pragma once

// A light text component over a QTextDocument: rich text that wraps to its width, links
// that react to the pointer, selection with the mouse and copying. Much lighter than a
// text editor, so an answer made of many pieces stays cheap. Inline formulas are images
// named "formula:<n>", drawn by `Formulas` and refreshed when their drawing arrives.

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <memory>

class QTextDocument;

class TextoRico : public QWidget {
    Q_OBJECT
public:
    struct FormulaEmLinha {
        QString tex;
        bool exibida = false;
    };

    explicit TextoRico(QWidget* pai = nullptr);
    ~TextoRico() override;

    // Replaces the content. `formulas` are the pictures the HTML names "formula:<n>".
    void definir(const QString& html, const QFont& fonte, const QColor& cor,
                 QList<FormulaEmLinha> formulas = {});
    const QString& html() const { return _html; }
    QString textoSimples() const;
    QString textoSelecionado() const;
    QTextDocument* documento() const;
    // The anchor under a point of the widget, empty when none.
    QString ancoraEm(const QPoint& ponto) const;

    // Selection by text positions (0 … tamanho()), as a region spanning pieces sets it.
    int tamanho() const;
    int posicaoEm(const QPoint& ponto) const { return _posicaoEm(ponto); }
    void definirSelecao(int ancora, int posicao);
    void limparSelecao();
    bool temSelecao() const { return _ancora >= 0 && _posicao >= 0 && _ancora != _posicao; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largura) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void linkAtivado(const QString& ancora);
    // The anchor under the pointer changed (empty when it left every anchor), with the
    // pointer's global position.
    void ancoraSobOPonteiro(const QString& ancora, const QPoint& global);

protected:
    void paintEvent(QPaintEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;
    void mousePressEvent(QMouseEvent* evento) override;
    void mouseMoveEvent(QMouseEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;
    void changeEvent(QEvent* evento) override;
    void leaveEvent(QEvent* evento) override;

private:
    class Documento;
    int _posicaoEm(const QPoint& ponto) const;
    void _recarregar();

    std::unique_ptr<Documento> _doc;
    QString _html;
    QColor _cor;
    QList<FormulaEmLinha> _formulas;
    int _ancora = -1;
    int _posicao = -1;
    bool _arrastou = false;
    QString _ancoraPressionada;
    QString _ancoraSob;
    // Layouts ask the same width many times; the answer is kept until the content changes.
    mutable int _larguraMedida = -1;
    mutable int _alturaMedida = 0;
};
