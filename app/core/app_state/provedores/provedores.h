#pragma once

// Provider profiles, their keys and model lists, capabilities, the reserve engine and the names of models
// people read. Split by concern: provedores.cpp (profiles, keys, model lists, capabilities, the reserve
// engine), motor.cpp (the house engines and the names of models for people).
//
// Concurrency: everything runs on the interface thread. An operation that waits checks after every
// wait that this object still exists and finds its profile again by id: the list may change meanwhile.

#include "core/registros/models.h"
#include "core/registros/models_provedor.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

namespace app_state {

// Outcome of probing a provider's server for an account ("/me").
enum class ResultadoDaSondagem { disponivel, recusada, indisponivel };

struct FlagsDaConta {
    bool zuSync = false;
    bool guestAccess = false;
};

// The ("zu_sync", "guest_access") pair after a probe. The guest test keeps the owner's
// letter case.
FlagsDaConta estadoDaContaAposSondagem(const QString& contaLocal, bool zuSync, bool guestAccess, bool daCasa,
                                       ResultadoDaSondagem resultado);

} // namespace app_state

// What Provedores needs of its neighbours; the central state implements it.
class AnfitriaoDosProvedores {
public:
    virtual ~AnfitriaoDosProvedores() = default;

    // ---- Conversations whose engine moves
    virtual std::optional<Conversation> conversaAberta() const = 0;
    // The conversations of the list's page.
    virtual QList<Conversation> conversasDaLista() const = 0;
    // Apply `mudar` to the open conversation when it has that id.
    virtual void mudarConversaAberta(const QString& id, const std::function<void(Conversation&)>& mudar) = 0;
    // The list's copy of conversation `id`, when it has one, moves to that engine.
    virtual void definirMotorNaLista(const QString& id, const QString& providerId, const QString& modelo) = 0;
    // The notice a conversation shows about its engine.
    virtual void definirAvisoDoMotor(const QString& conversaId, const QString& aviso) = 0;

    // ---- Models
    // The signed-in account is an administrator: it reads every model's own name.
    virtual bool souAdmin() const = 0;
    // Whether the conversation's model has that capability; absent metadata counts as present.
    virtual bool capacidadeDoModeloEm(const Conversation& conversa, const QString& capacidade) const = 0;

    // ---- The account a saved profile carries
    // The account sync is running now.
    virtual bool sincronizando() const = 0;
    // Each of these does nothing while the step it starts is not installed.
    virtual QCoro::Task<> carregarConta(bool forcar) = 0;
    virtual QCoro::Task<> sincronizarMcps() = 0;
    virtual QCoro::Task<> sincronizar(int paginas) = 0;
    virtual QCoro::Task<> ligarEventos() = 0;
};

class Provedores : public QObject {
    Q_OBJECT
public:
    explicit Provedores(AnfitriaoDosProvedores& anfitriao, QObject* pai = nullptr);

    // -- provedores.cpp: profiles, keys, model lists, capabilities, the reserve engine.
    const QList<ProviderProfile>& provedores() const { return _provedores; }
    // Replace the list, or one profile by id, in memory only; salvarProvedores stores them.
    void definirProvedores(QList<ProviderProfile> lista);
    void substituirPerfil(const ProviderProfile& perfil);
    // A key that lives in memory only (local engine, paired computers); chaveDoPerfil prefers it.
    void guardarChaveDaSessao(const QString& idDoPerfil, const QString& chave);
    void esquecerChaveDaSessao(const QString& idDoPerfil);
    // The profile's engine can go away while the app runs: it never becomes the reserve engine.
    void marcarQueSaiDoAr(const QString& idDoPerfil);

    // The in-memory session key, else the vault's "apikey_" + id, else "" when none is stored.
    // A vault that cannot be read raises CofreIndisponivel instead of answering "": no caller
    // sends, shows or overwrites an empty key for a locked vault.
    QCoro::Task<QString> chaveDoPerfil(QString idDoPerfil);
    // The first profile carrying account sync ("zu_sync").
    std::optional<ProviderProfile> provedorDaSincronia() const;
    bool temProvedorConfigurado() const { return !_provedores.isEmpty(); }
    std::optional<ProviderProfile> provedorAtivo() const;
    std::optional<ProviderProfile> provedorDaConversa(const std::optional<Conversation>& conversa) const;
    std::optional<ProviderProfile> provedorDaCasa() const;
    bool ehDaCasa(const ProviderProfile& perfil) const;
    QCoro::Task<> definirProvedorAtivo(QString id);
    QCoro::Task<> salvarProvedor(ProviderProfile perfil, std::optional<QString> apiKey = std::nullopt);
    // Deletes the key, then the profile; a vault that keeps the key raises CofreIndisponivel
    // and the profile stays.
    QCoro::Task<> removerProvedor(QString id);
    // The signed-in account read again from the server (after a profile was saved: the
    // account it carries may have changed).
    QCoro::Task<> recarregarConta();
    QCoro::Task<> salvarProvedores();
    QCoro::Task<QStringList> buscarModelos(ProviderProfile perfil);
    QCoro::Task<> detectarCapacidades(ProviderProfile& perfil, QString chave);
    QCoro::Task<> revisarCapacidades();
    std::optional<ProviderProfile> motorDeReserva() const;
    QCoro::Task<int> realocarConversasDoProvedor(QString avisoDaCasa, QString avisoSemMotor);
    QCoro::Task<bool> realocarConversa(Conversation conversa, QString avisoDaCasa, QString avisoSemMotor);
    bool conversaSemMotor(const std::optional<Conversation>& conversa) const;

    // -- motor.cpp: the house engines and the names of models for people.
    // The label of a model for people.
    QString rotuloDoModelo(const QString& modelo,
                           const std::optional<QString>& presetId = std::nullopt) const;
    // The house engine ("Lumora" or "Tesku") a conversation on one of them should use;
    // none when nothing must change.
    static std::optional<QString> motorDaCasaCorrigido(const QString& modelo, bool modoCodigo);
    // The models a picker shows: with the filter on, "Tesku" only in code mode and
    // "Lumora" only outside it.
    static QStringList motoresDoModo(const QStringList& modelos, bool filtrar, bool modoCodigo);
    // The active provider belongs to the house: its usage is managed by the account.
    bool usoGerenciadoPeloLumora() const;
    // (hint, status) from the profile's model information; none without a status.
    static std::optional<std::pair<QString, QString>> statusDoModelo(const ProviderProfile& perfil,
                                                                     const QString& modelo);
    // Whether the conversation's model sees images: its provider supports vision and the
    // model's metadata does not deny it.
    bool veImagensNaConversa(const Conversation& conversa) const;

Q_SIGNALS:
    // Something this service's listeners show changed.
    void mudou();

private:
    // -- provedores.cpp: profiles, keys, model lists, capabilities, the reserve engine.
    QCoro::Task<app_state::ResultadoDaSondagem> _sondarConta(QString baseUrl, QString chave);
    ProviderProfile* _perfilPorId(const QString& id);

    // -- motor.cpp: the house engines and the names of models for people.
    QString _rotuloDoServidor(const QString& modelo, const std::optional<QString>& presetId) const;
    bool _nomePublicoDoServidor(const QString& modelo, const std::optional<QString>& presetId) const;

    AnfitriaoDosProvedores& _anfitriao;
    // Provider id -> API key kept only in memory (local engine, paired computers).
    QHash<QString, QString> _chavesDaSessao;
    // Provider ids whose engine can go away while the app runs.
    QSet<QString> _provedoresQueSaemDoAr;
    QList<ProviderProfile> _provedores;
};
