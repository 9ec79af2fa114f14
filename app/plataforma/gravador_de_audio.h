#pragma once

// Recording the person's voice to a file. The microphone's recorder writes AAC-LC audio in
// an MPEG-4 file at 64 kbit/s, 16 kHz, one channel; dictation only sees this interface, so
// a test records from a stand-in and a computer without a microphone says so on start.

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

class GravadorDeAudio {
public:
    virtual ~GravadorDeAudio() = default;
    // Starts recording into `caminho`; an error text (Portuguese, translated where shown)
    // when it could not start, none when it did.
    virtual std::optional<QString> comecar(const QString& caminho) = 0;
    // Stops and answers the file written (empty when there is none). Throws when the
    // recorder failed.
    virtual QCoro::Task<QString> parar() = 0;
};

namespace gravador_de_audio {

// The recorder of this computer's default audio input.
std::unique_ptr<GravadorDeAudio> doMicrofone();
// Whether this computer has an audio input to record from.
bool temMicrofone();

// Said when the computer has no audio input at all.
inline constexpr char16_t kSemMicrofone[] = u"Nenhum microfone encontrado neste computador.";

} // namespace gravador_de_audio
