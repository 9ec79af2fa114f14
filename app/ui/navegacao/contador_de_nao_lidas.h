#pragma once

// The small unread pill of inbox screens: the count up to 99, "99+" above, bold white on
// a fully rounded green pill; the compact form is smaller. Nothing shows below 1.

#include <QWidget>

class ContadorDeNaoLidas : public QWidget {
    Q_OBJECT
public:
    explicit ContadorDeNaoLidas(int contagem = 0, bool compacto = false, QWidget* pai = nullptr);
    void definirContagem(int contagem);
    int contagem() const { return _contagem; }
    QString rotulo() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int _contagem;
    bool _compacto;
};
