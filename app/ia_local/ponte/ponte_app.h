#pragma once

// The phone-side service of the bridge: it owns the phone's bridge, refreshes the paired
// computers every 30 s while the app is in the foreground and closes every connection when it
// leaves the foreground.

#include "core/base/relogio.h"
#include "core/registros/models_provedor.h"
#include "ia_local/ponte/ponte_celular.h"
#include "ia_local/ponte/servidor_de_bolso.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

// The chat's providers as the phone bridge keeps them: one OpenAI-kind provider per paired
// computer ("ponte-pc-<id>"), its key held only as a session key.
struct ProvedoresDoCelular {
    std::function<QList<ProviderProfile>()> perfis;
    std::function<QCoro::Task<>(ProviderProfile)> salvar;
    std::function<QCoro::Task<>(QString)> remover;
    std::function<void(const QString& id, const QString& chave)> guardarChave;
    std::function<void(const QString& id)> esquecerChave;
};

class PonteCelularApp : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kIntervaloMs = 30'000;

    static constexpr char16_t kPrefixoDoProvedor[] = u"ponte-pc-";

    // Without `provedores`, the paired computers are not offered to the chat.
    explicit PonteCelularApp(std::unique_ptr<PonteDoCelular> ponte,
                             std::optional<ProvedoresDoCelular> provedores = std::nullopt,
                             QObject* pai = nullptr);
    ~PonteCelularApp() override;
    // The application's instance is the root's (`AppState::ponteCelular()`).

    PonteDoCelular& ponte() { return *_ponte; }
    // The pocket server, made on first use; it runs while at least one computer is paired.
    ServidorDeBolso& bolso();
    // Brings the providers in step with the paired computers: the pocket server started while
    // one is paired (stopped when none is), a provider per computer with the pocket server's
    // token as its session key, and providers of computers no longer paired removed. A change
    // that arrives while a sync runs is taken by one more sync after it.
    QCoro::Task<> sincronizarProvedoresParaTeste();
    bool sincronizando() const { return _sincronizando; }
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
    static QString textoOfflineParaTeste(const QString& nome, const QString& tipo);

Q_SIGNALS:
    void mudou();

private:
    void _mudou();

    QCoro::Task<> _sincronizarUmaVez();

    std::unique_ptr<PonteDoCelular> _ponte;
    std::optional<ProvedoresDoCelular> _provedores;
    std::unique_ptr<ServidorDeBolso> _bolso;
    relogio::Temporizador _relogio;
    bool _primeiroPlano = true;
    bool _sincronizando = false;
    bool _outraSincronizacao = false;

    void _armarRelogio();
};
