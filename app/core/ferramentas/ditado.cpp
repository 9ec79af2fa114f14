#include "core/ferramentas/ditado.h"

#include "core/base/relogio.h"
#include <utility>

Ditado& Ditado::instance() {
    static Ditado d;
    return d;
}

void Ditado::reiniciarParaTeste() {
    _servico.reset();
    _disponivel = false;
    _gravando = false;
    _transcrevendo = false;
    _inicioMs = 0;
    _dono = nullptr;
    _alvo = nullptr;
    _parcial.clear();
    _erro.clear();
}

void Ditado::definirServico(std::optional<Servico> servico) {
    _servico = std::move(servico);
    _disponivel = _servico ? std::optional<bool>() : std::optional<bool>(false);
    Q_EMIT mudou();
}

void Ditado::definirDisponivel(std::optional<bool> disponivel) {
    _disponivel = disponivel;
    Q_EMIT mudou();
}

QString Ditado::tomarErro() {
    return std::exchange(_erro, QString());
}

void Ditado::comecar(QObject* dono, Alvo alvo) {
    if (_gravando || _transcrevendo || !_servico) return;
    if (const std::optional<QString> erro = _servico->comecar()) {
        _erro = *erro;
        Q_EMIT mudou();
        return;
    }
    _dono = dono;
    _alvo = std::move(alvo);
    _gravando = true;
    _inicioMs = relogio::agoraMs();
    Q_EMIT mudou();
}

QCoro::Task<> Ditado::parar() {
    if (!_gravando || !_servico) co_return;
    _gravando = false;
    _transcrevendo = true;
    Q_EMIT mudou();
    QString final;
    try {
        auto fim = _servico->parar();
        final = co_await std::move(fim);
    } catch (const std::exception& e) {
        _erro = QString::fromUtf8(e.what());
    }
    _transcrevendo = false;
    const Alvo alvo = std::exchange(_alvo, nullptr);
    if (!_parcial.isEmpty()) {
        _parcial.clear();
        Q_EMIT parcialMudou();
    }
    Q_EMIT mudou();
    if (alvo && !final.trimmed().isEmpty()) alvo(final);
    _dono = nullptr;
}

void Ditado::definirParcial(const QString& texto) {
    if (_parcial == texto) return;
    _parcial = texto;
    Q_EMIT parcialMudou();
}
