// The media module's camera window: the default camera's live picture and one button that
// takes a photo. The picture comes through a video sink drawn on a label, so the module needs
// no widgets library of Qt Multimedia beside its own.

#include "plataforma/camera.h"

#include "core/texto/idioma.h"

#include <QCamera>
#include <QCameraDevice>
#include <QDialog>
#include <QHBoxLayout>
#include <QImageCapture>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>

using namespace Qt::StringLiterals;

namespace {

class JanelaDaCamera final : public QDialog {
public:
    JanelaDaCamera(QWidget* pai, camera::AoTerminar aoTerminar)
        : QDialog(pai), _aoTerminar(std::move(aoTerminar)), _camera(QMediaDevices::defaultVideoInput()) {
        setObjectName(u"janela-da-camera"_s);
        setWindowTitle(idioma::t(u"Câmera"_s));
        setWindowModality(Qt::WindowModal);
        setAttribute(Qt::WA_DeleteOnClose);
        auto* coluna = new QVBoxLayout(this);
        _imagem = new QLabel(idioma::t(u"Ligando a câmera…"_s), this);
        _imagem->setObjectName(u"imagem-da-camera"_s);
        _imagem->setAlignment(Qt::AlignCenter);
        _imagem->setMinimumSize(480, 360);
        coluna->addWidget(_imagem, 1);
        auto* botoes = new QHBoxLayout;
        botoes->addStretch(1);
        auto* cancelar = new QPushButton(idioma::t(u"Cancelar"_s), this);
        cancelar->setObjectName(u"cancelar"_s);
        _tirar = new QPushButton(idioma::t(u"Tirar foto"_s), this);
        _tirar->setObjectName(u"tirar-foto"_s);
        _tirar->setEnabled(false);
        _tirar->setDefault(true);
        botoes->addWidget(cancelar);
        botoes->addWidget(_tirar);
        coluna->addLayout(botoes);
        connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
        connect(_tirar, &QPushButton::clicked, this, [this] {
            _tirar->setEnabled(false);
            _captura.capture();
        });

        _sessao.setCamera(&_camera);
        _sessao.setImageCapture(&_captura);
        _sessao.setVideoSink(&_quadros);
        connect(&_quadros, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& quadro) {
            const QImage img = quadro.toImage();
            if (img.isNull()) return;
            _imagem->setPixmap(QPixmap::fromImage(img.scaled(_imagem->size() * devicePixelRatioF(),
                                                             Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        });
        connect(&_captura, &QImageCapture::readyForCaptureChanged, _tirar, &QPushButton::setEnabled);
        connect(&_captura, &QImageCapture::imageCaptured, this, [this](int, const QImage& foto) {
            _terminar(foto, {});
            accept();
        });
        connect(&_captura, &QImageCapture::errorOccurred, this,
                [this](int, QImageCapture::Error, const QString& erro) {
                    _terminar({}, erro);
                    reject();
                });
        connect(&_camera, &QCamera::errorOccurred, this, [this](QCamera::Error, const QString& erro) {
            _terminar({}, erro);
            reject();
        });
        _camera.start();
    }
    ~JanelaDaCamera() override { _terminar({}, {}); }

    void done(int r) override {
        // A close with no photo is a cancel; the camera stops with the window.
        _terminar({}, {});
        _camera.stop();
        QDialog::done(r);
    }

private:
    void _terminar(const QImage& foto, const QString& erro) {
        if (!_aoTerminar) return;
        const camera::AoTerminar fim = std::exchange(_aoTerminar, {});
        fim(foto, erro);
    }

    camera::AoTerminar _aoTerminar;
    QCamera _camera;
    QImageCapture _captura;
    QVideoSink _quadros;
    QMediaCaptureSession _sessao;
    QLabel* _imagem = nullptr;
    QPushButton* _tirar = nullptr;
};

// The live frames of a camera for a reader: no window of its own; the frames go to the screen
// that asked for them, and the camera stops when this object goes.
class QuadrosDaCamera final : public QObject {
public:
    QuadrosDaCamera(const QCameraDevice& aparelho, QObject* dono, camera::AoQuadro aoQuadro,
                    camera::AoFalhar aoFalhar)
        : QObject(dono), _aoQuadro(std::move(aoQuadro)), _aoFalhar(std::move(aoFalhar)), _camera(aparelho) {
        _sessao.setCamera(&_camera);
        _sessao.setVideoSink(&_quadros);
        connect(&_quadros, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& quadro) {
            const QImage img = quadro.toImage();
            if (!img.isNull() && _aoQuadro) _aoQuadro(img);
        });
        connect(&_camera, &QCamera::errorOccurred, this, [this](QCamera::Error, const QString& erro) {
            if (const camera::AoFalhar f = std::exchange(_aoFalhar, {})) f(erro);
        });
        _camera.start();
    }
    ~QuadrosDaCamera() override { _camera.stop(); }

private:
    camera::AoQuadro _aoQuadro;
    camera::AoFalhar _aoFalhar;
    QCamera _camera;
    QVideoSink _quadros;
    QMediaCaptureSession _sessao;
};

} // namespace

extern "C" Q_DECL_EXPORT QObject* lumora_abrir_quadros(QObject* dono, camera::AoQuadro* aoQuadro,
                                                       camera::AoFalhar* aoFalhar) {
    const QList<QCameraDevice> aparelhos = QMediaDevices::videoInputs();
    if (aparelhos.isEmpty()) return nullptr;
    QCameraDevice escolhido = QMediaDevices::defaultVideoInput();
    for (const QCameraDevice& a : aparelhos)
        if (a.position() == QCameraDevice::BackFace) {
            escolhido = a;
            break;
        }
    return new QuadrosDaCamera(escolhido, dono, std::move(*aoQuadro), std::move(*aoFalhar));
}

extern "C" Q_DECL_EXPORT bool lumora_tem_camera() {
    return !QMediaDevices::videoInputs().isEmpty();
}

extern "C" Q_DECL_EXPORT void lumora_abrir_camera(QWidget* pai, camera::AoTerminar* aoTerminar) {
    auto* janela = new JanelaDaCamera(pai, std::move(*aoTerminar));
    janela->open();
}
