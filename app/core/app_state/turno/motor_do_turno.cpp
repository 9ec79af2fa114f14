#include "core/app_state/turno/motor_do_turno.h"

#include "core/app_state/turno/turno.h"

MotorDoTurno::MotorDoTurno(AnfitriaoDoMotor& anfitriao, QObject* pai) : QObject(pai), _anfitriao(anfitriao) {}

MotorDoTurno::~MotorDoTurno() = default;

void MotorDoTurno::reiniciarParaTeste() {
    for (const auto& s : std::as_const(_sessoes)) {
        s->cancelada = true;
        s->cancelarTemporizadores();
    }
    _desvioNaGeracao = nullptr;
    _sessoes.clear();
    _finalizacoesPendentes.clear();
    _areasIsoladasPorMensagem.clear();
    _textoOcrDaImagem.clear();
    _marcasDeAnexo.clear();
    _falhasRecentes.clear();
}

void MotorDoTurno::cancelarTodasAsSessoes() {
    const auto vivas = _sessoes;
    for (const auto& sessao : vivas) {
        sessao->cancelarTemporizadores();
        cancelarSessao(sessao);
    }
    _sessoes.clear();
    if (!vivas.isEmpty()) Q_EMIT mudou();
}
