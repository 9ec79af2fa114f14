#pragma once

// Dictation: one recording at a time for the whole app. Whoever starts it names the owner
// and the action that receives the finished transcription; the live partial transcription
// is a value screens watch. The recorder and transcriber are a service installed at start-up;
// without one dictation is unavailable and the composers hide their microphone.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class Ditado : public QObject {
    Q_OBJECT
public:
    static Ditado& instance();
    void reiniciarParaTeste();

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
    Ditado() = default;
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
