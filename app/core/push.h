#pragma once

// The push session of the signed-in account on this device and the announcement of a
// device event (a desktop notice here, a push event for the person's other devices).
// On this desktop there is no push token: registering the device has no effect. So far
// the session, its confirmation and the announcement; the long-mission events, notice
// links, per-kind switches and unregistering are still missing.

#include "core/fila_serial.h"
#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

class PushLumora {
public:
    static PushLumora& instance();

    // Installed by the central state object when it starts push.
    std::function<QCoro::Task<Json>(QString metodo, QString caminho, Json corpo)> requisitar;
    std::function<QString()> contaAtual;
    std::function<QCoro::Task<QString>()> idDoAparelho;
    std::function<bool()> emPrimeiroPlano;

    // Opens the session for the signed-in account (once per account).
    void abrirSessao();
    // Ends the session on this device.
    void encerrarSessaoLocal();
    // Registers this device for push delivery; one at a time, never fails.
    QCoro::Task<> registrar(bool forcar = false);
    // The first 16 hex digits of the SHA-256 of the session's account while it is open
    // for the current account; none otherwise.
    std::optional<QString> contaConfirmadaDosAvisos() const;
    qint64 geracao() const { return _geracao; }
    bool sessaoAberta() const { return !_fechada; }
    // In the background: a desktop notice, then the event for the other devices when an
    // account is signed in. Never fails.
    QCoro::Task<> avisarDoAparelho(QString chave, QString link, QString texto, QString titulo);

    // Test-only.
    void _reiniciarParaTeste();

private:
    PushLumora() = default;
    QString _conta() const { return contaAtual ? contaAtual() : QString(); }

    bool _fechada = true;
    bool _encerradaAqui = false;
    QString _contaDaSessao;
    qint64 _geracao = 0;
    FilaSerial _registros;
};
