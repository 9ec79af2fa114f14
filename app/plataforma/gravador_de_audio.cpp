#include "plataforma/gravador_de_audio.h"

#include "plataforma/modulo_opcional.h"

using namespace Qt::StringLiterals;

namespace {

GravadorDeAudio* gravadorDoModulo() {
    using Fabrica = GravadorDeAudio* (*)();
    static const auto fabrica =
        reinterpret_cast<Fabrica>(modulo_opcional::resolver(u"Midia"_s, "lumora_gravador_do_microfone"));
    return fabrica ? fabrica() : nullptr;
}

// The recorder handed out at start: the media module (and the sound server behind it) is
// mapped only when the person first dictates.
class GravadorSobDemanda final : public GravadorDeAudio {
public:
    std::optional<QString> comecar(const QString& caminho) override {
        if (!_real) _real.reset(gravadorDoModulo());
        if (!_real) return QString::fromUtf16(gravador_de_audio::kSemMicrofone);
        return _real->comecar(caminho);
    }
    QCoro::Task<QString> parar() override {
        if (!_real) co_return QString();
        QString arquivo = co_await _real->parar();
        co_return arquivo;
    }

private:
    std::unique_ptr<GravadorDeAudio> _real;
};

} // namespace

namespace gravador_de_audio {

std::unique_ptr<GravadorDeAudio> doMicrofone() {
    return std::make_unique<GravadorSobDemanda>();
}

bool temMicrofone() {
    using Consulta = bool (*)();
    static const auto consulta =
        reinterpret_cast<Consulta>(modulo_opcional::resolver(u"Midia"_s, "lumora_tem_microfone"));
    return consulta && consulta();
}

} // namespace gravador_de_audio
