// What the local AI and the phone bridge reach of the central state, answered by it; the
// root's instances of both are made here, on first use, so neither wing knows the root.

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/raiz/anfitrioes.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/base/assincrono.h"
#include "data/store.h"
#include "ia_local/ia_local.h"
#include "ia_local/ponte/ponte_app.h"
#include "ia_local/ponte/ponte_transporte.h"

using namespace Qt::StringLiterals;

namespace {

// The vault of the store of each moment: the bridge lives as long as the root, and a test's
// reset puts a new store, with a vault of its own, in place of the one before.
class CofreDoStoreDoMomento final : public CofreSeguro {
public:
    // The store is looked up when the call is made. A task already begun stays with the vault it
    // started on, and a store put in place later serves the next call.
    QCoro::Task<std::optional<QString>> ler(QString nome) override {
        return servicos::store().cofre().ler(std::move(nome));
    }
    QCoro::Task<> gravar(QString nome, QString valor) override {
        return servicos::store().cofre().gravar(std::move(nome), std::move(valor));
    }
    QCoro::Task<> apagar(QString nome) override { return servicos::store().cofre().apagar(std::move(nome)); }
};

// One adapter for the whole process, built on the first call and kept to static destruction. It
// holds no vault of its own, so the reference given out here stays valid when the store behind it
// is replaced.
CofreSeguro& cofreDoStoreDoMomento() {
    static CofreDoStoreDoMomento cofre;
    return cofre;
}

// Turns the empty id into an absent one, so callers test for an account and never compare strings:
// an id of "abc" comes back as "abc", an empty one as `nullopt`.
std::optional<QString> contaDe(AppState& raiz) {
    const QString id = raiz.sessaoDaConta().idDaConta();
    if (id.isEmpty()) return std::nullopt;
    return id;
}

// Joins the sync provider of this moment with a way to fetch a profile's key by its id. The
// `co_await` keeps the lambda and the other temporaries alive until the credential arrives. The
// root is captured by reference and must outlive the task.
QCoro::Task<std::optional<CredencialDaConta>> credencialDaContaDe(AppState& raiz) {
    co_return co_await credencialDaConta(raiz.provedores().provedorDaSincronia(), [&raiz](QString id) {
        return raiz.provedores().chaveDoPerfil(std::move(id));
    });
}

// Answers the local AI mostly from the root's providers, and from the list, the open conversation,
// the settings, the engine and the account where the matter is theirs. It keeps nothing but the
// reference to the root, so two calls in a row may differ if the root changed between them.
class AnfitriaoDaIaLocalDaRaiz final : public AnfitriaoDaIaLocal {
public:
    explicit AnfitriaoDaIaLocalDaRaiz(AppState& raiz) : _raiz(raiz) {}

    QList<ProviderProfile> perfis() const override { return _raiz.provedores().provedores(); }
    QCoro::Task<> salvarPerfil(ProviderProfile perfil) override {
        co_await _raiz.provedores().salvarProvedor(std::move(perfil));
    }
    // The id is passed on without a move, and awaiting here keeps it alive in this frame for the
    // whole removal. The same holds for the activation and the relocation below.
    QCoro::Task<> removerPerfil(QString id) override { co_await _raiz.provedores().removerProvedor(id); }
    void guardarChaveDaSessao(const QString& id, const QString& chave) override {
        _raiz.provedores().guardarChaveDaSessao(id, chave);
    }
    void esquecerChaveDaSessao(const QString& id) override { _raiz.provedores().esquecerChaveDaSessao(id); }
    void marcarQueSaiDoAr(const QString& id) override { _raiz.provedores().marcarQueSaiDoAr(id); }
    // Read from the store itself and not through `provedores()`, unlike the profiles above.
    std::optional<QString> provedorAtivo() const override { return servicos::store().activeProviderId(); }
    std::optional<ProviderProfile> motorDeReserva() const override {
        return _raiz.provedores().motorDeReserva();
    }
    QCoro::Task<> ativarProvedor(QString id) override {
        co_await _raiz.provedores().definirProvedorAtivo(id);
    }
    QCoro::Task<> realocarConversasDoLocal(QString avisoDaCasa, QString avisoSemMotor) override {
        co_await _raiz.provedores().realocarConversasDoProvedor(avisoDaCasa, avisoSemMotor);
    }
    // Collects the ids from the list first and then adds the open conversation, which may not be
    // in the list. With a and b listed, a and an open c on this provider and b on another, the
    // result is a, c; if the open one is a, it is just a.
    QStringList conversasDoProvedor(const QString& id) const override {
        QStringList ids;
        for (const Conversation& c : _raiz.lista().conversas())
            if (c.providerId == id && !ids.contains(c.id)) ids << c.id;
        // Nothing may be open, so the optional is tested before its provider is read.
        const auto& aberta = _raiz.conversaAberta().atual();
        if (aberta && aberta->providerId == id && !ids.contains(aberta->id)) ids << aberta->id;
        return ids;
    }
    void definirAvisoDoMotor(const QString& conversaId, const QString& aviso) override {
        // The notice is set before the root notifies, so whoever reads it on that notification
        // finds the new text.
        _raiz.ajustes().mostrarAvisoDoMotor(conversaId, aviso);
        _raiz.notificar();
    }
    void instalarDesvio(Desvio desvio) override { _raiz.motor().definirDesvioNaGeracao(std::move(desvio)); }
    std::optional<QString> contaAtual() const override { return contaDe(_raiz); }
    ContaDoServidorLocal contaDoServidorLocal() const override {
        ContaDoServidorLocal c;
        c.conta = contaAtual();
        c.contaDasConversas = _raiz.sessaoDaConta().contaDasConversas();
        // Without a sync provider both sync fields keep their default values, while the account
        // fields are filled all the same.
        if (const auto sync = _raiz.provedores().provedorDaSincronia()) {
            c.idDaSincronia = sync->id;
            c.urlDaSincronia = sync->baseUrl;
        }
        return c;
    }
    // Points into the vault of the store of this moment, not at the adapter above, and gives no
    // ownership. Once the store is replaced the pointer must be asked for again.
    CofreSeguro* cofreDaPonte() override { return &servicos::store().cofre(); }
    QCoro::Task<std::optional<CredencialDaConta>> credencialDaPonte() override {
        co_return co_await credencialDaContaDe(_raiz);
    }

private:
    AppState& _raiz;
};

// Bundles the provider operations as functions, so the phone bridge needs no knowledge of the
// root. Each captures the root by reference, which must outlive the struct. A coroutine lambda
// reads its captures through the closure, so code added after an await here would also need the
// struct to be still alive.
ProvedoresDoCelular provedoresDoCelularDe(AppState& raiz) {
    ProvedoresDoCelular p;
    p.perfis = [&raiz] { return raiz.provedores().provedores(); };
    p.salvar = [&raiz](ProviderProfile perfil) -> QCoro::Task<> {
        co_await raiz.provedores().salvarProvedor(std::move(perfil));
    };
    p.remover = [&raiz](QString id) -> QCoro::Task<> { co_await raiz.provedores().removerProvedor(id); };
    p.guardarChave = [&raiz](const QString& id, const QString& chave) {
        raiz.provedores().guardarChaveDaSessao(id, chave);
    };
    p.esquecerChave = [&raiz](const QString& id) { raiz.provedores().esquecerChaveDaSessao(id); };
    return p;
}

} // namespace

std::unique_ptr<AnfitriaoDaIaLocal> criarAnfitriaoDaIaLocal(AppState& raiz) {
    return std::make_unique<AnfitriaoDaIaLocalDaRaiz>(raiz);
}

// Builds the local AI on the first call and returns the same object afterwards. Until the
// constructor returns, `_iaLocal` is still null, so the constructor must not ask for `iaLocal()`
// again.
IaLocal& AppState::iaLocal() {
    if (!_iaLocal) {
        _iaLocal = new IaLocal(criarAnfitriaoDaIaLocal(*this));
        // Connected inside the guard, once per object: done on each call, the slot would run
        // several times for one signal.
        QObject::connect(this, &AppState::mudou, _iaLocal, &IaLocal::contaTalvezMudou);
    }
    return *_iaLocal;
}

// Makes the bridge once and starts loading its saved list without waiting, so the first caller may
// receive a bridge whose pairings have not arrived yet.
PonteCelularApp& AppState::ponteCelular() {
    if (!_ponteCelular) {
        // A lambda that captures this reference refers to the root itself and not to the local
        // name, so the functions below stay valid after this method returns.
        AppState& raiz = *this;
        // Given as functions, not values: the bridge asks for the account and the credential when
        // it needs them, and so follows a later sign-in or sign-out.
        auto conta = [&raiz] { return contaDe(raiz); };
        auto credencial = [&raiz] { return credencialDaContaDe(raiz); };
        // The secret store of the signed-in account, the central state's providers and the
        // account's relay credential.
        _ponteCelular = new PonteCelularApp(
            std::make_unique<PonteDoCelular>(
                std::make_unique<CofreDoSistema>(cofreDoStoreDoMomento(), conta), credencial),
            provedoresDoCelularDe(raiz));
        // Pairings outlive a restart: the saved list comes back (the keys are read when used).
        assincrono::soltar(_ponteCelular->ponte().carregar(), u"[ponte] lista: "_s);
    }
    return *_ponteCelular;
}
