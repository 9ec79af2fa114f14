#pragma once

// Two small display elements several screens share: the badge that marks a state or kind
// next to a name, and the notice box with an icon. Neither calls anything; texts are shown
// as plain text.

#include <QColor>
#include <QFrame>
#include <QString>
#include <functional>
#include <optional>

class QLabel;

// The icon (12) and, unless compact, the label (10, extra bold, one line, cut with an
// ellipsis) in the badge colour, on a rounded fill of the colour at 13 % with a border at
// 34 %. With an action it is a button for the keyboard and for accessibility, named by its
// tooltip or its label.
class SeloLumora : public QFrame {
    Q_OBJECT
public:
    struct Dados {
        QString rotulo;
        QColor cor;
        QString icone; // an interface icon's name; empty: none
        bool compacto = false;
        std::function<void()> acao;
        std::optional<QString> dica;
    };
    explicit SeloLumora(Dados dados, QWidget* pai = nullptr);
    const Dados& dados() const { return _dados; }

protected:
    void mousePressEvent(QMouseEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;

private:
    Dados _dados;
};

// One notice with an icon (18) in the notice colour, a gap and the text (12.5, line height
// 1.35) taking the rest of the width, on a rounded fill of the colour at 10 %. Without a
// colour: the theme's muted text colour.
class CaixaDeAviso : public QFrame {
    Q_OBJECT
public:
    CaixaDeAviso(const QString& icone, const QString& texto, std::optional<QColor> cor = std::nullopt,
                 QWidget* pai = nullptr);
    void definir(const QString& icone, const QString& texto, std::optional<QColor> cor);
    QString texto() const;
    QColor cor() const { return _cor; }

private:
    QLabel* _icone = nullptr;
    QLabel* _texto = nullptr;
    QColor _cor;
};
