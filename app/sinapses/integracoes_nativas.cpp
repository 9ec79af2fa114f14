/*
 * Decides which companion, if any, is shown on the desktop and whether the mascot process runs.
 * The signals wired in `registrar` lead to `_ler`, which derives both from the current account,
 * presence, preferences and front state, and compares them with `_chave` and `_modo` to act on
 * differences. State writes and on/off switches go through one serial chain, so the mascot gets
 * them in the order they were queued. Mood changes skip the derivation and go straight to
 * `_enviar`.
 */
#include "sinapses/integracoes_nativas.h"

#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "sinapses/alertas.h"
#include "sinapses/mascote_desktop.h"
#include "sinapses/presenca.h"
#include "sinapses/sinapses_estado.h"

using namespace Qt::StringLiterals;

namespace {
const QString kTag = u"[sinapses-nativas] "_s;
}

void IntegracoesDasSinapses::registrar(Ligacoes ligacoes) {
    if (_registrado) return;
    _registrado = true;
    _ligacoes = std::move(ligacoes);
    // Without an `emFrente` hook the app counts as in front, so the mode never becomes "desktop"
    // and no mascot process is asked for.
    _emFrente = !_ligacoes.emFrente || _ligacoes.emFrente();
    _escuta = std::make_unique<QObject>();

    QObject* escuta = _escuta.get();
    if (_ligacoes.ouvirCicloDeVida)
        _ligacoes.ouvirCicloDeVida(escuta, [this] {
            const bool agora = !_ligacoes.emFrente || _ligacoes.emFrente();
            if (agora == _emFrente) return;
            _emFrente = agora;
            _ler();
        });
    if (_ligacoes.ouvirMovimento) _ligacoes.ouvirMovimento(escuta, [this] { _ler(); });
    QObject::connect(&_estado.avisos(), &AvisosDasSinapses::mudou, escuta, [this] { _ler(); });
    QObject::connect(&_presenca, &PresencaDasSinapses::mudou, escuta, [this] { _ler(); });
    QObject::connect(&_alertas, &AlertasDaSinapse::mudou, escuta, [this] { _ler(); });
    // The signals only report later changes, so the state at registration is derived here.
    _ler();
}

void IntegracoesDasSinapses::abrirAlertaDoDesktop(const QString& sinapseId, const QString& alertaId) {
    if (_registrado) _abrirAlerta(sinapseId, alertaId);
}

void IntegracoesDasSinapses::voltarParaConversa(const std::optional<QString>& sinapseId) {
    if (!_registrado) return;
    SinapsesEstado& estado = _estado;
    // An id that matches no companion ends the call; only a missing id falls back to the chosen
    // one.
    std::optional<Zerudad> s = sinapseId ? estado.porId(*sinapseId) : estado.escolhida();
    if (!s) return;
    const QString conta = estado._conta();
    PresencaDasSinapses& presenca = _presenca;
    const ConfiguracaoDePresenca c = presenca.ler(conta, s->id).copyWith({.modo = ModoDePresenca::conversa});
    assincrono::soltar(presenca.definir(conta, s->id, c), kTag);
    estado.preferencias({.modoMascote = u"app"_s});
}

void IntegracoesDasSinapses::_ler() {
    SinapsesEstado& estado = _estado;
    PresencaDasSinapses& presenca = _presenca;
    const QString conta = estado._conta();
    QList<Zerudad> candidatas;
    for (const Zerudad& s : estado.todas()) {
        // The load is not awaited: `ler` answers with what is there now, and a later presence
        // change runs this pass again.
        assincrono::soltar(presenca.carregar(conta, s.id), kTag);
        if (presenca.ler(conta, s.id).modo == ModoDePresenca::sistema) candidatas << s;
    }
    std::optional<Zerudad> noDesktop;
    if (!conta.isEmpty() && estado.preferenciasAtuais().modoMascote != u"desligado" &&
        !candidatas.isEmpty()) {
        // With A and B on the desktop, B is taken when B is the chosen one; when the chosen one is
        // C, which is not a candidate, A stays.
        noDesktop = candidatas.first();
        if (const std::optional<Zerudad> escolhida = estado.escolhida())
            for (const Zerudad& c : std::as_const(candidatas))
                if (c.id == escolhida->id) noDesktop = c;
    }
    // The account is part of the key, so an account switch renews the mood listener even for an
    // equal companion id.
    const QString chave = noDesktop ? conta + u':' + noDesktop->id : QString();
    if (chave != _chave) {
        _escutaDoHumor.reset();
        _motor = nullptr;
        _chave = chave;
        if (noDesktop) {
            _escutaDoHumor = std::make_unique<QObject>();
            VigiaDoHumor& motor = VigiaDoHumor::compartilhado(estado, *noDesktop);
            _motor = &motor;
            motor.ouvir(_escutaDoHumor.get(), [this] { _humorMudou(); });
        }
    }
    // Sent on every pass, because the alert, name or look can change while the key does not. It
    // must be queued before the switch below: the mascot refuses to start until `atualizar` has
    // given it a state.
    if (noDesktop && _motor) _enviar(_motor->humor(), *noDesktop);
    const QString modo = !noDesktop ? u"desligado"_s : _emFrente ? u"desktop-interno"_s : u"desktop"_s;
    // `_modo` holds what was last asked for, not whether the process runs. A mascot closed from
    // its own menu therefore stays closed until the mode changes.
    if (modo != _modo) {
        _modo = modo;
        const bool ligar = modo == u"desktop";
        _naFila([&mascote = _mascote, ligar]() -> QCoro::Task<> { co_await mascote.ligar(ligar); });
    }
}

void IntegracoesDasSinapses::_enviar(HumorDaSinapse humor, Zerudad sinapse) {
    const QString conta = _estado._conta();
    _naFila([this, humor, sinapse = std::move(sinapse), conta]() -> QCoro::Task<> {
        // A sign-out or an account switch since the call drops the write.
        if (conta.isEmpty() || _estado._conta() != conta) co_return;
        const ConfiguracaoDePresenca presenca = _presenca.ler(conta, sinapse.id);
        // The presence is read again when the step runs, since the companion may have left the
        // desktop while the step waited.
        if (presenca.modo != ModoDePresenca::sistema) co_return;
        const bool reduzir = _ligacoes.reduzirMovimento && _ligacoes.reduzirMovimento();
        std::optional<AlertaDaSinapse> alerta;
        if (presenca.baloesDeAlerta) alerta = _alertas.atual(conta, sinapse.id);
        co_await _mascote.atualizar(humor, sinapse, reduzir, _estado.preferenciasAtuais().seguirMouse,
                                    std::move(alerta));
    });
}

void IntegracoesDasSinapses::_humorMudou() {
    if (_motor) _enviar(_motor->humor(), _motor->sinapse());
}

void IntegracoesDasSinapses::_naFila(std::function<QCoro::Task<>()> passo) {
    assincrono::soltar(_cadeia.depois(std::move(passo)), kTag);
}

void IntegracoesDasSinapses::_abrirAlerta(const QString& sinapseId, const QString& alertaId) {
    const QString conta = _estado._conta();
    const std::optional<AlertaDaSinapse> alerta = _alertas.atual(conta, sinapseId);
    // The balloon clicked may have been replaced since it was drawn; an id other than the current
    // alert's is ignored.
    if (!alerta || alerta->id() != alertaId) return;
    if (!_presenca.ler(conta, sinapseId).baloesDeAlerta) return;
    // The delivery outlives this call, so its callback holds its own copy of the hook instead of
    // `this`.
    auto abrir = _ligacoes.abrir;
    assincrono::soltar(alertas_chat::entregarAlertaDaSinapseSemContexto(_estado, _alertas, *alerta,
                                                                        [abrir](QString id) {
                                                                            if (abrir) abrir(id);
                                                                        }),
                       kTag);
}

QCoro::Task<> IntegracoesDasSinapses::_esperarParaTeste() {
    // An empty step finishes only after the steps queued before it.
    co_await _cadeia.depois([]() -> QCoro::Task<> { co_return; });
}

IntegracoesDasSinapses::~IntegracoesDasSinapses() = default;
