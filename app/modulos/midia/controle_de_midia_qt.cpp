// The media module's controller: Qt Multimedia's player behind the interface's controller.

#include "plataforma/midia.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

namespace {

class ControleQt final : public ControleDeMidia {
public:
    ControleQt(midia::Saida saida, bool repetir, QObject* pai) : ControleDeMidia(pai) {
        _player = new QMediaPlayer(this);
        if (saida == midia::Saida::video) {
            auto* sink = new QVideoSink(this);
            _player->setVideoSink(sink);
            connect(sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& q) {
                const QImage imagem = q.toImage();
                if (!imagem.isNull()) Q_EMIT quadro(imagem);
            });
        } else {
            _player->setAudioOutput(new QAudioOutput(_player));
        }
        if (repetir) _player->setLoops(QMediaPlayer::Infinite);
        connect(_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
            switch (s) {
            case QMediaPlayer::InvalidMedia:
                Q_EMIT situacaoMudou(Situacao::invalida);
                Q_EMIT falhou(_player->errorString());
                break;
            case QMediaPlayer::LoadedMedia:
            case QMediaPlayer::BufferingMedia:
            case QMediaPlayer::BufferedMedia:
                Q_EMIT situacaoMudou(Situacao::pronta);
                break;
            case QMediaPlayer::EndOfMedia:
                Q_EMIT situacaoMudou(Situacao::fim);
                break;
            default:
                Q_EMIT situacaoMudou(Situacao::carregando);
                break;
            }
        });
        connect(_player, &QMediaPlayer::errorOccurred, this,
                [this](QMediaPlayer::Error, const QString& texto) { Q_EMIT falhou(texto); });
        connect(_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState e) {
            Q_EMIT tocandoMudou(e == QMediaPlayer::PlayingState);
        });
        connect(_player, &QMediaPlayer::positionChanged, this, &ControleDeMidia::posicaoMudou);
        connect(_player, &QMediaPlayer::durationChanged, this, &ControleDeMidia::duracaoMudou);
    }

    ~ControleQt() override {
        // Gone first, so no frame or state reaches a half-destroyed controller. Then unloaded,
        // and only then freed. Not stopped: a stop pauses the pipeline and seeks it back to the
        // start while the decoders' threads may still be carrying out a seek asked just before.
        // Nor freed with its file still loaded: the player's own end then first swaps a stand-in
        // sink into the live pipeline, which wakes the decoder right before the pipeline goes
        // down under it, and the decoder can crash on its streaming thread. Without its file the
        // pipeline is taken straight down from where it rests.
        _player->disconnect(this);
        _player->setSource(QUrl());
        delete _player;
    }

    void definirArquivo(const QString& caminho) override {
        _arquivo = caminho;
        _player->setSource(QUrl::fromLocalFile(caminho));
    }
    QString arquivo() const override { return _arquivo; }
    void tocar() override { _player->play(); }
    void pausar() override { _player->pause(); }
    void parar() override { _player->stop(); }
    void irPara(qint64 ms) override { _player->setPosition(ms); }
    qint64 posicao() const override { return _player->position(); }
    qint64 duracao() const override { return _player->duration(); }
    bool tocando() const override { return _player->playbackState() == QMediaPlayer::PlayingState; }

private:
    QMediaPlayer* _player = nullptr;
    QString _arquivo;
};

} // namespace

extern "C" Q_DECL_EXPORT ControleDeMidia* lumora_criar_controle_de_midia(int saida, bool repetir, QObject* pai) {
    try {
        return new ControleQt(saida == 0 ? midia::Saida::video : midia::Saida::som, repetir, pai);
    } catch (...) {
        return nullptr;
    }
}
