#pragma once

// Small shared components: the avatar of the person using the app and the round mark of the
// AI in team chats. They take plain values; the page that places them keeps them current.

#include <QImage>
#include <QString>
#include <QWidget>

// The person's avatar: their picture in a circle; else the first letter of their name on
// a tinted circle; else an outlined account icon.
class AvatarUsuario : public QWidget {
    Q_OBJECT
public:
    explicit AvatarUsuario(int tamanho, QWidget* pai = nullptr);
    // The signed-in account's picture (null for none) and name, or the local name.
    void definir(const QImage& foto, const QString& nome);
    int tamanho() const { return _tamanho; }
    // What is drawn now: "foto", "letra" or "icone"; the letter when it is a letter.
    QString forma() const;
    QString letra() const;
    QSize sizeHint() const override { return {_tamanho, _tamanho}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int _tamanho;
    QImage _foto;
    QString _nome;
};

// The AI's mark in team chats: the application icon in a 28-pixel circle.
class AvatarDaIa : public QWidget {
    Q_OBJECT
public:
    explicit AvatarDaIa(int tamanho = 28, QWidget* pai = nullptr);
    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent*) override;
};

// The round avatar of a channel conversation: its initials in white on the contact's colour,
// and the channel's badge (a small circle in the channel's colour) at its lower right.
class AvatarDaConversa : public QWidget {
    Q_OBJECT
public:
    explicit AvatarDaConversa(int diametro, QWidget* pai = nullptr);
    void definir(const QString& iniciais, QRgb cor, const QColor& corDoCanal);
    const QString& iniciais() const { return _iniciais; }
    QSize sizeHint() const override { return {_diametro, _diametro}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int _diametro;
    QString _iniciais;
    QColor _cor;
    QColor _corDoCanal;
};
