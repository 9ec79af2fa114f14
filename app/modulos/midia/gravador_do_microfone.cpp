// The media module's recorder of this computer's default audio input.

#include "plataforma/gravador_de_audio.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QCoro/QCoroSignal>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QPointer>
#include <QUrl>
#include <stdexcept>

namespace {

// How long a stop may take to close the file.
constexpr std::chrono::milliseconds kLimiteDoFim{5'000};

class GravadorDoMicrofone final : public GravadorDeAudio {
public:
    std::optional<QString> comecar(const QString& caminho) override {
        const QAudioDevice entrada = QMediaDevices::defaultAudioInput();
        if (entrada.isNull()) return QString::fromUtf16(gravador_de_audio::kSemMicrofone);
        _entrada = std::make_unique<QAudioInput>(entrada);
        _gravador = std::make_unique<QMediaRecorder>();
        _sessao = std::make_unique<QMediaCaptureSession>();
        _sessao->setAudioInput(_entrada.get());
        _sessao->setRecorder(_gravador.get());
        QMediaFormat formato(QMediaFormat::MPEG4);
        formato.setAudioCodec(QMediaFormat::AudioCodec::AAC);
        _gravador->setMediaFormat(formato);
        _gravador->setEncodingMode(QMediaRecorder::ConstantBitRateEncoding);
        _gravador->setAudioBitRate(64'000);
        _gravador->setAudioSampleRate(16'000);
        _gravador->setAudioChannelCount(1);
        _gravador->setOutputLocation(QUrl::fromLocalFile(caminho));
        _caminho = caminho;
        _gravador->record();
        if (_gravador->error() != QMediaRecorder::NoError) {
            const QString erro = _gravador->errorString();
            _soltar();
            return erro;
        }
        return std::nullopt;
    }

    QCoro::Task<QString> parar() override {
        if (!_gravador) co_return QString();
        QPointer<QMediaRecorder> gravador = _gravador.get();
        if (gravador->recorderState() != QMediaRecorder::StoppedState) {
            gravador->stop();
            // The file is closed once the recorder reports it stopped.
            while (gravador && gravador->recorderState() != QMediaRecorder::StoppedState) {
                auto fim = qCoro(gravador.data(), &QMediaRecorder::recorderStateChanged, kLimiteDoFim);
                const auto estado = co_await std::move(fim);
                if (!estado) break;
            }
        }
        QString erro;
        QString arquivo = _caminho;
        if (gravador) {
            if (gravador->error() != QMediaRecorder::NoError) erro = gravador->errorString();
            const QUrl onde = gravador->actualLocation();
            if (onde.isLocalFile() && !onde.toLocalFile().isEmpty()) arquivo = onde.toLocalFile();
        }
        _soltar();
        if (!erro.isEmpty()) throw std::runtime_error(erro.toStdString());
        co_return arquivo;
    }

private:
    void _soltar() {
        _sessao.reset();
        _gravador.reset();
        _entrada.reset();
    }

    std::unique_ptr<QAudioInput> _entrada;
    std::unique_ptr<QMediaRecorder> _gravador;
    std::unique_ptr<QMediaCaptureSession> _sessao;
    QString _caminho;
};

} // namespace

extern "C" Q_DECL_EXPORT GravadorDeAudio* lumora_gravador_do_microfone() {
    return new GravadorDoMicrofone;
}

extern "C" Q_DECL_EXPORT bool lumora_tem_microfone() {
    return !QMediaDevices::defaultAudioInput().isNull();
}
