#pragma once

// A label that keeps its whole text and shows at most a few lines of it, the last one cut
// with an ellipsis.

#include <QLabel>
#include <QString>

class RotuloLimitado : public QLabel {
public:
    RotuloLimitado(const QString& texto, int linhas, QWidget* pai = nullptr);
    const QString& textoInteiro() const { return _texto; }

    int heightForWidth(int largura) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* evento) override;

private:
    QString _cortar(int largura) const;

    QString _texto;
    int _linhas;
};
