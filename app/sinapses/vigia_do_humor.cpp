#include "sinapses/vigia_do_humor.h"

#include "core/base/relogio.h"

#include <QDateTime>
#include <QHash>
#include <array>
#include <memory>

using namespace Qt::StringLiterals;

namespace humor_da_sinapse {

namespace {
constexpr std::array<const char*, 23> kNomes = {
    "neutro",  "feliz",    "pensando",  "concentrado", "comemorando", "triste",    "dormindo",  "acenando",
    "confuso", "relogio",  "digitando", "carregando",  "descansando", "rindo",     "curioso",   "preocupado",
    "alerta",  "surpreso", "timido",    "bravo",       "piscando",    "acolhedor", "bocejando",
};
} // namespace

QString nome(HumorDaSinapse humor) {
    return QString::fromLatin1(kNomes[size_t(humor)]);
}

std::optional<HumorDaSinapse> deNome(const QString& nome) {
    for (size_t i = 0; i < kNomes.size(); ++i)
        if (nome == QLatin1String(kNomes[i])) return HumorDaSinapse(i);
    return std::nullopt;
}

} // namespace humor_da_sinapse

namespace {

// Without activity for this long the companion falls asleep.
constexpr qint64 kSonoMs = 300'000;
// A new engine waves for its first seconds.
constexpr qint64 kAcenoMs = 2'000;

QHash<QString, std::shared_ptr<VigiaDoHumor>>& motores() {
    static QHash<QString, std::shared_ptr<VigiaDoHumor>> m;
    return m;
}

} // namespace

VigiaDoHumor::VigiaDoHumor(Zerudad sinapse) : _sinapse(std::move(sinapse)) {
    const qint64 agora = relogio::agoraMs();
    _fimDaReacaoMs = agora + kAcenoMs;
    _ultimaAtividadeMs = agora;
}

VigiaDoHumor& VigiaDoHumor::compartilhado(const Zerudad& sinapse) {
    auto& m = motores();
    auto it = m.find(sinapse.id);
    if (it == m.end()) it = m.insert(sinapse.id, std::shared_ptr<VigiaDoHumor>(new VigiaDoHumor(sinapse)));
    return **it;
}

void VigiaDoHumor::soltar(const QString& sinapseId) {
    motores().remove(sinapseId);
}

void VigiaDoHumor::reiniciarParaTeste() {
    motores().clear();
}

HumorDaSinapse VigiaDoHumor::_avaliar(std::optional<bool> pausada) const {
    using H = HumorDaSinapse;
    const qint64 agora = relogio::agoraMs();
    const bool reagindo = agora < _fimDaReacaoMs;
    if (pausada.value_or(_sinapse.estado == u"pausada"_s)) return H::descansando;
    if (_pedindo) return H::alerta;
    if (reagindo && _reacao == H::preocupado) return H::preocupado;
    if (_gerando && !_digitando) return H::pensando;
    if (_digitando) return _triste ? H::acolhedor : H::feliz;
    if (_rotina) return H::relogio;
    if (_pessoaDigitando) return H::curioso;
    if (reagindo) return _reacao;
    if (agora - _ultimaAtividadeMs < kSonoMs) {
        const int hora = QDateTime::fromMSecsSinceEpoch(agora).toLocalTime().time().hour();
        return hora >= 23 || hora < 6 ? H::bocejando : H::neutro;
    }
    return H::dormindo;
}

void VigiaDoHumor::atualizar(const Entradas& e) {
    const bool parouDeGerar = _gerando && e.gerando && !*e.gerando;
    const bool comecouATransmitir = !_digitando && e.digitando && *e.digitando;
    if (e.gerando) _gerando = *e.gerando;
    if (e.digitando) _digitando = *e.digitando;
    if (e.rotina) _rotina = *e.rotina;
    if (e.pedindo) _pedindo = *e.pedindo;
    if (parouDeGerar || comecouATransmitir) {
        const qint64 agora = relogio::agoraMs();
        _reacao = _triste ? HumorDaSinapse::acolhedor : HumorDaSinapse::feliz;
        _fimDaReacaoMs = agora + 4'000;
        _ultimaAtividadeMs = agora;
    }
    const HumorDaSinapse novo = _avaliar(e.pausada);
    if (novo == _humor) return;
    _humor = novo;
    Q_EMIT mudou();
}

void VigiaDoHumor::reagir(HumorDaSinapse humor, qint64 duracaoMs) {
    const qint64 agora = relogio::agoraMs();
    _reacao = humor;
    _fimDaReacaoMs = agora + duracaoMs;
    _ultimaAtividadeMs = agora;
    atualizar();
}

void VigiaDoHumor::usuarioDigitando(bool digitando) {
    _pessoaDigitando = digitando;
    if (digitando) _ultimaAtividadeMs = relogio::agoraMs();
    atualizar();
}
