#pragma once

// Dictation: one recording at a time for the whole app. Whoever starts it names the owner
// and the action that receives the finished transcription; the live partial transcription
// is a value screens watch. The recorder and transcriber are a service installed at start-up
// (the microphone's recording sent to the account server's, or the active provider's,
// speech-to-text); without one dictation is unavailable and the composers hide their
// microphone, as they do when the server's check says it does not transcribe.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class GravadorDeAudio;

class Ditado : public QObject {
    Q_OBJECT
public:
    // The program's is the root's (servicos::ditado()): the window's start installs its
    // service and the composers take it through their constructors.
    Ditado() = default;

    using Alvo = std::function<void(const QString&)>;
    // What records and transcribes. `comecar` answers an error text to show (for example no
    // microphone), or none when recording started; `parar` ends the recording and answers the
    // final transcription.
    struct Servico {
        std::function<std::optional<QString>()> comecar;
        std::function<QCoro::Task<QString>()> parar;
    };
    void definirServico(std::optional<Servico> servico);

    // Unknown until the service is checked; false without a service.
    std::optional<bool> disponivel() const { return _disponivel; }
    void definirDisponivel(std::optional<bool> disponivel);

    // Asks the server (the sync provider's, else the active one's) whether it transcribes:
    // an "audio_stt" object in its health answer sets the availability to whether its
    // "status" is "ok". Any failure leaves it as it was.
    QCoro::Task<> conferirServidor();

    bool gravando() const { return _gravando; }
    bool transcrevendo() const { return _transcrevendo; }
    qint64 inicioMs() const { return _inicioMs; }
    // The owner of the result target (the composer's page or panel) while one is set.
    QObject* dono() const { return _dono.data(); }
    const QString& parcial() const { return _parcial; }
    // The error text left by the last start or stop (empty when none); taken once.
    QString tomarErro();

    // Starts recording for `dono`; the final text goes to `alvo`.
    void comecar(QObject* dono, Alvo alvo);
    // Stops and hands the transcription, when there is one, to the target.
    QCoro::Task<> parar();
    // The recogniser's live text.
    void definirParcial(const QString& texto);

Q_SIGNALS:
    void mudou();
    void parcialMudou();

private:
    std::optional<Servico> _servico;
    std::optional<bool> _disponivel = false;
    bool _gravando = false;
    bool _transcrevendo = false;
    qint64 _inicioMs = 0;
    QPointer<QObject> _dono;
    Alvo _alvo;
    QString _parcial;
    QString _erro;
};

// A failure whose text is shown to the person as it is (Portuguese, translated where shown).
class ErroDoDitado : public std::runtime_error {
public:
    explicit ErroDoDitado(const QString& texto) : std::runtime_error(texto.toStdString()) {}
};

namespace ditado {

// The server check's address: the base URL's scheme, host and port, path "/health".
QUrl enderecoDaSaude(const QString& baseUrl);
// The transcription's address: the base URL without trailing slashes, then "/audio/transcriptions".
QUrl enderecoDaTranscricao(const QString& baseUrl);
// The wait for the transcription's answer: 30 s per MiB plus 90, held to 90..360 s.
qint64 limiteDaTranscricaoMs(qint64 bytes);
// A recording's file in the temporary folder: "ditado-<microseconds>.m4a".
QString caminhoDaGravacao(qint64 agoraUs);
// Recordings shorter than this are not worth sending.
inline constexpr qint64 kMenorGravacao = 2'048;

// Sends a recording to the speech-to-text of the sync provider (else the active one) and
// answers its text, trimmed (empty when it heard nothing). Throws ErroDoDitado.
QCoro::Task<QString> transcrever(QString caminho);

// Dictation over a recorder: each recording goes to a new temporary file, a file shorter
// than `kMenorGravacao` gives no text, a longer one is transcribed, and the file is
// deleted after every stop.
Ditado::Servico servicoDoGravador(std::shared_ptr<GravadorDeAudio> gravador);

} // namespace ditado
