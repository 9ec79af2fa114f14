#pragma once

// The inline player of a local video file: the cover until the video is ready, then the
// video with a play button and a progress bar that seeks. A sensitive video starts
// blurred behind "Toque para ver". A video that cannot be prepared keeps its cover and
// opens outside the application on a tap. Used by the generated-video card and for video
// documents of a message.

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

class ControleDeMidia;
class QPushButton;
class QVariantAnimation;

class ReprodutorDoVideo : public QWidget {
    Q_OBJECT
public:
    ReprodutorDoVideo(const QString& caminho, double proporcao, bool sensivel, QWidget* pai = nullptr);
    ~ReprodutorDoVideo() override;

    // The controller loaded the file and nothing failed.
    bool pronto() const { return _iniciado && !_falhou; }
    bool falhou() const { return _falhou; }
    bool revelado() const { return _revelado; }
    bool tocando() const;
    // The video's own width over height once ready, else the one given.
    double proporcao() const;
    // ".mp4" at the end replaced by ".webp".
    static QString caminhoDaCapa(const QString& caminho);
    // Reveals a sensitive video (the "Toque para ver" button).
    void revelar();
    // A tap on the picture: nothing while hidden; play or pause when ready; else the file
    // goes to the desktop's own application.
    void tocar();
    // The position and the duration in milliseconds (0 until known).
    qint64 posicaoMs() const;
    qint64 duracaoMs() const;
    // To the duration times `fracao` (clamped to 0..1), rounded to the millisecond.
    void irParaFracao(double fracao);
    // For a page that shows its own playback bar: the picture draws neither the play button
    // nor the progress along its bottom.
    void semControlesNoQuadro();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largura) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    // The controller is ready or failed.
    void estadoMudou();
    // The position, the duration or whether it plays changed.
    void andamentoMudou();

protected:
    void paintEvent(QPaintEvent* evento) override;
    void mousePressEvent(QMouseEvent* evento) override;
    void mouseMoveEvent(QMouseEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;

private:
    void _buscar(int x);
    QRect _faixaDoProgresso() const;

    QString _caminho;
    double _proporcao;
    ControleDeMidia* _controlador = nullptr;
    QImage _quadro;
    QImage _capa;
    bool _iniciado = false;
    bool _falhou = false;
    bool _revelado = false;
    bool _arrastando = false;
    bool _pressionado = false;
    bool _controlesNoQuadro = true;
    double _opacidadeDoBotao = 1.0;
    QVariantAnimation* _fadeDoBotao = nullptr;
    QPushButton* _botaoRevelar = nullptr;
};
