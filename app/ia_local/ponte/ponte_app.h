#pragma once

// The phone-side service of the bridge: it owns the phone's bridge, refreshes the paired
// computers every 30 s while the app is in the foreground and closes every connection when it
// leaves the foreground.

#include "core/base/relogio.h"
#include "ia_local/ponte/ponte_celular.h"

#include <QObject>
#include <memory>

class PonteCelularApp : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kIntervaloMs = 30'000;

    explicit PonteCelularApp(std::unique_ptr<PonteDoCelular> ponte, QObject* pai = nullptr);
    ~PonteCelularApp() override;

    PonteDoCelular& ponte() { return *_ponte; }
    bool emPrimeiroPlano() const { return _primeiroPlano; }
    bool relogioArmado() const { return _relogio.ativo(); }

    // Qt::ApplicationActive is the foreground (visible and taking input).
    void didChangeAppLifecycleState(Qt::ApplicationState estado);
    QCoro::Task<> atualizar();
    // Pairs with the computer of the invitation, then refreshes every computer without waiting.
    QCoro::Task<PcPareado> parear(QString convite, QString nomeDoAparelho);
    // The sentence a person is shown for a failed pairing or refresh.
    static QString explicarErro(const std::exception& erro);
    // The sentence a chat shows for a computer that does not answer, by kind: "motor" (its
    // local AI is off), "revogado" (this phone's access was revoked), anything else (no answer).
    static QString _textoOffline(const QString& nome, const QString& tipo);
    void _armarRelogio();

Q_SIGNALS:
    void mudou();

private:
    void _mudou();

    std::unique_ptr<PonteDoCelular> _ponte;
    relogio::Temporizador _relogio;
    bool _primeiroPlano = true;
};
