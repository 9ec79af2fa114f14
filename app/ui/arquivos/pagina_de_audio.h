#pragma once

// The media viewer's audio page and the playback bar it shares with nothing else yet: a large
// sound-wave icon above the bar, nothing playing until the person presses play, a file played
// to its end starting again from the beginning on the next press.

#include <QString>
#include <QWidget>

class QLabel;
class ControleDeMidia;
class QSlider;
class QToolButton;

// The bar: play or pause, the position, a slider (disabled while the duration is unknown)
// and the duration.
class ControlesDeReproducao : public QWidget {
    Q_OBJECT
public:
    explicit ControlesDeReproducao(QWidget* pai = nullptr);
    void definir(bool tocando, qint64 posicaoMs, qint64 duracaoMs);
    QSlider* barra() const { return _barra; }

Q_SIGNALS:
    void alternar();
    // A fraction from 0 to 1 of the duration.
    void buscar(double fracao);

private:
    QToolButton* _tocar = nullptr;
    QLabel* _posicao = nullptr;
    QSlider* _barra = nullptr;
    QLabel* _duracao = nullptr;
    bool _arrastando = false;
};

class PaginaDeAudio : public QWidget {
    Q_OBJECT
public:
    PaginaDeAudio(QString arquivo, QString mime, QWidget* pai = nullptr);
    ~PaginaDeAudio() override;

    bool tocando() const { return _tocando; }
    bool iniciada() const { return _iniciada; }
    qint64 duracaoMs() const { return _duracao; }
    qint64 posicaoMs() const { return _posicao; }
    // Pause while playing; else resume once started; else start the file from its beginning.
    void alternar();
    // To the duration times `fracao`, rounded to the millisecond.
    void buscar(double fracao);

private:
    void _atualizar();

    QString _arquivo;
    QString _mime;
    ControleDeMidia* _player = nullptr;
    ControlesDeReproducao* _controles = nullptr;
    qint64 _posicao = 0;
    qint64 _duracao = 0;
    bool _tocando = false;
    bool _iniciada = false;
};
