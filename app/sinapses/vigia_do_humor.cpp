#include "sinapses/vigia_do_humor.h"

#include "core/base/relogio.h"
#include "core/eventos_lumora/eventos_lumora.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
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
constexpr qint64 kReacaoMs = 4'000;
constexpr qint64 kPreocupacaoMs = 6'000;
constexpr qint64 kTonsMs = 3'000;
constexpr qint64 kAcolhimentoMs = 15'000;
// A message older than this when first seen is history, not something just said.
constexpr qint64 kMensagemRecenteMs = 180'000;
constexpr qint64 kMaisFerramentas = 999;

// The tones of a message, tried in order on its lower-cased text (ASCII word boundaries).
const QRegularExpression& expressao(int i) {
    static const std::array<QRegularExpression, 4> tons = {
        QRegularExpression(u"chorando|quase chor|t[áa] foda hoje|dia dif[íi]cil|estou triste|me sinto "
                           u"mal|crying|rough day|feeling sad|つらい|泣き"_s),
        QRegularExpression(u"\\b(k{3,}|ha(ha)+|lol)\\b|笑"_s),
        QRegularExpression(u"\\b(obrigad[oa]|valeu|thanks|thank you)\\b|ありがとう"_s),
        QRegularExpression(u"\\b(uau|wow|eita)\\b"_s),
    };
    return tons[size_t(i)];
}

// The next 23:00 or 06:00 after `agora`, local time.
qint64 proximaFronteiraDoBocejo(qint64 agora) {
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(agora).toLocalTime();
    const QDate hoje = local.date();
    QDateTime alvo(hoje, local.time().hour() >= 6 ? QTime(23, 0) : QTime(6, 0), Qt::LocalTime);
    if (alvo.toMSecsSinceEpoch() <= agora) alvo = QDateTime(hoje.addDays(1), QTime(6, 0), Qt::LocalTime);
    return alvo.toMSecsSinceEpoch();
}

} // namespace

VigiaDoHumor::VigiaDoHumor(const SinapsesEstado& estado, Zerudad sinapse)
    : _estado(&estado), _sinapse(std::move(sinapse)) {
    const qint64 agora = relogio::agoraMs();
    _fimDaReacaoMs = agora + kAcenoMs;
    _ultimaAtividadeMs = agora;
}

VigiaDoHumor::~VigiaDoHumor() {
    dispose();
}

VigiaDoHumor& VigiaDoHumor::compartilhado(const SinapsesEstado& estado, const Zerudad& sinapse) {
    auto& m = estado.humores().motores;
    auto it = m.find(sinapse.id);
    if (it == m.end())
        it = m.insert(sinapse.id, std::shared_ptr<VigiaDoHumor>(new VigiaDoHumor(estado, sinapse)));
    return **it;
}

void VigiaDoHumor::soltar(const SinapsesEstado& estado, const QString& sinapseId) {
    const std::shared_ptr<VigiaDoHumor> v = estado.humores().motores.take(sinapseId);
    if (v) v->dispose();
}

std::optional<qint64> VigiaDoHumor::proximaVerificacaoMs() const {
    if (!_temporizador || !_temporizador->ativo()) return std::nullopt;
    return _agendadoParaMs;
}

QMetaObject::Connection VigiaDoHumor::ouvir(QObject* contexto, std::function<void()> aoMudar) {
    Ouvinte o{contexto, connect(this, &VigiaDoHumor::mudou, contexto, std::move(aoMudar)), {}};
    o.fim = connect(contexto, &QObject::destroyed, this, [this, contexto] { _ouvinteSaiu(contexto); });
    const QMetaObject::Connection c = o.conexao;
    _ouvintes.append(std::move(o));
    if (!_acordado) _acordar();
    return c;
}

void VigiaDoHumor::deixarDeOuvir(const QMetaObject::Connection& conexao) {
    for (qsizetype i = 0; i < _ouvintes.size(); ++i) {
        // Connections compare by the connection they name; the copy kept is the same one.
        if (!conexao || _ouvintes[i].conexao != conexao) continue;
        disconnect(_ouvintes[i].conexao);
        disconnect(_ouvintes[i].fim);
        _ouvintes.removeAt(i);
        break;
    }
    if (_ouvintes.isEmpty() && _acordado) _adormecer();
}

void VigiaDoHumor::_ouvinteSaiu(QObject* contexto) {
    _ouvintes.removeIf([contexto](const Ouvinte& o) { return o.contexto == contexto; });
    if (_ouvintes.isEmpty() && _acordado) _adormecer();
}

void VigiaDoHumor::dispose() {
    if (_acordado) _adormecer();
    for (const Ouvinte& o : std::as_const(_ouvintes)) {
        disconnect(o.conexao);
        disconnect(o.fim);
    }
    _ouvintes.clear();
}

void VigiaDoHumor::_acordar() {
    _acordado = true;
    _escuta = std::make_unique<QObject>();
    QObject* escuta = _escuta.get();
    connect(&_estado->avisos(), &AvisosDasSinapses::mudou, escuta, [this] { _lerEstado(); });
    const FontesDoHumor& f = _estado->humores().fontes;
    if (f.ouvirEstado) f.ouvirEstado(escuta, [this] { _lerEstado(); });
    if (f.ouvirEventos) f.ouvirEventos(escuta, [this](const EventoLumora& e) { evento(e); });
    _lerEstado();
}

void VigiaDoHumor::_adormecer() {
    _acordado = false;
    _temporizador.reset();
    _agendadoParaMs.reset();
    _escuta.reset();
}

void VigiaDoHumor::_lerEstado() {
    const SinapsesEstado& estado = *_estado;
    if (std::optional<Zerudad> s = estado.porId(_sinapse.id)) _sinapse = std::move(*s);
    const QString conversa = estado.conversaDe(_sinapse.id);
    const FontesDoHumor& f = _estado->humores().fontes;
    if (!conversa.isEmpty() && f.ultimaDoUsuario) {
        if (const std::optional<FontesDoHumor::MensagemDoUsuario> m = f.ultimaDoUsuario(conversa);
            m && m->id != _ultimaAnalisada) {
            _ultimaAnalisada = m->id;
            if (std::abs(relogio::agoraMs() - m->criadaMs) < kMensagemRecenteMs)
                mensagemDoUsuario(m->texto, conversa);
        }
    }
    const bool gerando = !conversa.isEmpty() && f.gerando && f.gerando(conversa);
    const bool transmitindo = gerando && f.transmitindo && f.transmitindo(conversa);
    const bool rotina = f.rotinaRodando && f.rotinaRodando(_sinapse.id);
    atualizar({.gerando = gerando, .digitando = transmitindo, .rotina = rotina});
}

void VigiaDoHumor::_agendar() {
    if (!_acordado) return;
    const qint64 agora = relogio::agoraMs();
    qint64 proxima = proximaFronteiraDoBocejo(agora);
    if (_fimDaReacaoMs > agora) proxima = std::min(proxima, _fimDaReacaoMs);
    if (_ultimaAtividadeMs + kSonoMs > agora) proxima = std::min(proxima, _ultimaAtividadeMs + kSonoMs);
    if (_temporizador && _temporizador->ativo() && _agendadoParaMs == proxima) return;
    if (!_temporizador) {
        _temporizador = std::make_unique<relogio::Temporizador>();
        connect(_temporizador.get(), &relogio::Temporizador::disparou, this, [this] { atualizar(); });
    }
    _agendadoParaMs = proxima;
    _temporizador->iniciar(proxima - agora);
}

HumorDaSinapse VigiaDoHumor::_avaliar(std::optional<bool> pausada) const {
    using H = HumorDaSinapse;
    const qint64 agora = relogio::agoraMs();
    const bool reagindo = agora < _fimDaReacaoMs;
    if (pausada.value_or(_sinapse.estado == u"pausada"_s)) return H::descansando;
    if (_pedindo) return H::alerta;
    if (reagindo && _reacao == H::preocupado) return H::preocupado;
    if (_ferramentas > 0) return H::concentrado;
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
        _fimDaReacaoMs = agora + kReacaoMs;
        _ultimaAtividadeMs = agora;
    }
    const HumorDaSinapse novo = _avaliar(e.pausada);
    _agendar();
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

void VigiaDoHumor::mensagemDoUsuario(const QString& texto, const QString& conversaId) {
    const QString conversa = _estado->conversaDe(_sinapse.id);
    if (conversa.isEmpty() || conversaId != conversa) return;
    const QString baixo = texto.toLower();
    using H = HumorDaSinapse;
    _triste = expressao(0).match(baixo).hasMatch();
    if (_triste) return reagir(H::acolhedor, kAcolhimentoMs);
    if (expressao(1).match(baixo).hasMatch()) return reagir(H::rindo, kTonsMs);
    if (expressao(2).match(baixo).hasMatch()) return reagir(H::feliz, kTonsMs);
    if (expressao(3).match(baixo).hasMatch()) return reagir(H::surpreso, kTonsMs);
    reagir(H::curioso, kTonsMs);
}

void VigiaDoHumor::evento(const EventoLumora& e) {
    const QString conversa = _estado->conversaDe(_sinapse.id);
    if (conversa.isEmpty()) return;
    if (e.conversaId != conversa) {
        const FontesDoHumor& f = _estado->humores().fontes;
        if (e.conversaId.isEmpty() || !f.conversaDaTarefa || f.conversaDaTarefa(e.conversaId) != conversa)
            return;
    }
    const qint64 agora = relogio::agoraMs();
    _ultimaAtividadeMs = agora;
    auto reacao = [&](HumorDaSinapse h, qint64 ms) {
        _reacao = h;
        _fimDaReacaoMs = agora + ms;
    };
    auto encerrar = [&] {
        _ferramentas = 0;
        _gerando = false;
        _digitando = false;
    };
    using T = TipoEventoLumora;
    switch (e.tipo) {
    case T::promptEnviado:
        _pessoaDigitando = false;
        _gerando = true;
        break;
    case T::antesFerramenta:
        _ferramentas = std::min(_ferramentas + 1, kMaisFerramentas);
        break;
    case T::depoisFerramenta:
        _ferramentas = std::clamp<qint64>(_ferramentas - 1, 0, kMaisFerramentas);
        break;
    case T::falhaFerramenta:
        _ferramentas = std::clamp<qint64>(_ferramentas - 1, 0, kMaisFerramentas);
        reacao(HumorDaSinapse::preocupado, kPreocupacaoMs);
        break;
    case T::checkpoint:
    case T::teste:
    case T::compactacao:
        break;
    case T::tarefaConcluida:
        encerrar();
        reacao(HumorDaSinapse::comemorando, kReacaoMs);
        break;
    case T::tarefaFalhou:
        encerrar();
        reacao(HumorDaSinapse::preocupado, kPreocupacaoMs);
        break;
    case T::cancelamento:
        encerrar();
        break;
    }
    atualizar();
}

void VigiaDoHumor::carinho() {
    static constexpr std::array<HumorDaSinapse, 3> kCarinhos = {
        HumorDaSinapse::timido, HumorDaSinapse::piscando, HumorDaSinapse::rindo};
    const HumorDaSinapse h = kCarinhos[size_t(_carinhos % 3)];
    ++_carinhos;
    reagir(h);
}
