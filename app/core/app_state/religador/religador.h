#pragma once

// Remote projects of conversations: connecting a conversation's terminal to its SSH project,
// reconnecting the open conversation's server with growing waits until it answers (after
// which a queue stopped by the failure goes on), and the automatic connections of SSH
// projects, restarted whenever the owner changes.
//
// Concurrency: everything runs on the interface thread. One reconnection runs at a time: it
// follows one conversation (`conversaDoReligador`) with one armed timer; an attempt that
// finds another conversation open, or the timer replaced, stops without connecting. The
// owner the automatic connections started for is compared on every change of the central
// state, and an automatic connection resumes a queue only while that owner is unchanged.

#include "core/fila_prompts/app_fila.h"
#include "core/terminal/conexao_automatica.h"
#include "core/terminal/credencial_ssh_nuvem.h"
#include "core/terminal/terminal.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace relogio {
class Temporizador;
}

// What Religador needs of its neighbours; the central state implements it.
class AnfitriaoDoReligador {
public:
    virtual ~AnfitriaoDoReligador() = default;

    // ---- The program
    // Set by the shutdown: no automatic work starts.
    virtual bool encerrando() const = 0;
    // Calls `aoMudar` (in `contexto`) on every change of anything the screens show.
    virtual QMetaObject::Connection aoMudarOEstado(QObject* contexto, std::function<void()> aoMudar) = 0;

    // ---- The account session
    virtual bool contaConectada() const = 0;
    virtual QString idDaConta() const = 0;

    // ---- The open conversation
    virtual bool estaAberta(const QString& conversaId) const = 0;

    // ---- The prompt queues
    virtual std::optional<ParadaDaFila> filaParadaDe(const QString& conversaId) const = 0;
    virtual void retomarFilaEm(const QString& conversaId) = 0;

    // ---- The account's vault of SSH keys
    // Asks the signed-in account's vault for a connection id's key; empty (no vault) by default.
    virtual credencial_ssh_nuvem::Buscador buscadorDoCofreSsh() { return {}; }
};

class Religador : public QObject {
    Q_OBJECT
public:
    explicit Religador(AnfitriaoDoReligador& anfitriao, QObject* pai = nullptr);
    ~Religador() override;

    // Installs the hooks of the automatic-connection service (its owner, stored state and
    // connect action); the central state calls it at start and after a test reset.
    void instalarGanchos();
    // Test-only: every field back to its initial value, the owner watch and the automatic
    // connections' service reset.
    void reiniciarParaTeste();
    // Test-only: a project marked as reconnecting or as failed; the reconnection made to
    // follow a conversation after `tentativas` attempts (no timer armed).
    void definirReconectandoParaTeste(const QString& conversaId, bool reconectando);
    void marcarFalhaDeSshParaTeste(const QString& nomeDoProjeto) { _falhasDeSsh.insert(nomeDoProjeto); }
    void definirReligacaoParaTeste(const QString& conversaId, int tentativas);

    // -- religador.cpp: connecting remote projects and the reconnection.
    // A new SSH session for the conversation's remote project is being opened.
    bool reconectando(const QString& conversaId) const { return _projetosReconectando.contains(conversaId); }
    // Projects whose last connection failed.
    const QSet<QString>& falhasDeSsh() const { return _falhasDeSsh; }
    void esquecerFalhasDeSsh() { _falhasDeSsh.clear(); }
    // The conversation the reconnection follows (empty for none), its attempts so far, and
    // whether it waits for its next attempt.
    const QString& conversaDoReligador() const { return _conversaDoReligador; }
    int tentativasDoReligador() const { return _tentativasDoReligador; }
    bool religadorEsperando() const { return _temporizadorDoReligador != nullptr; }
    // Connects the terminal `terminalId` to the named SSH project with this device's key
    // file or stored password, else with the key the account's vault keeps for it; false
    // when it did not connect.
    QCoro::Task<bool> conectarProjetoRemoto(QString terminalId, QString nomeDoProjeto, bool forcar = false);
    // Connects a conversation's project; a failure schedules the reconnection.
    QCoro::Task<bool> conectarEReligar(QString conversaId, QString nomeDoProjeto);
    // Resumes a queue stopped because a turn failed or it was reopened stopped.
    QCoro::Task<> retomarFilaDepoisDeReligar(QString conversaId);
    void pararReligador();

    // -- conexoes_automaticas.cpp: automatic connections.
    // One per SSH project not hosted by the house cloud, recent projects first.
    QList<DestinoAutomatico> destinosAutomaticos() const;
    // Once after the boot: notes the owner, starts the service and watches the owner.
    QCoro::Task<> iniciarConexoesAutomaticas();
    void atualizarConexoesAutomaticas();
    // At shutdown: the owner watch and the service's notices stop, and every automatic
    // connection with them.
    void pararConexoesAutomaticas();

Q_SIGNALS:
    // Something this service's listeners show changed.
    void mudou();

private:
    // (account id or none, "conta_local") when automatic connections started.
    using DonoDaAutoConexao = std::pair<std::optional<QString>, QString>;

    // -- religador.cpp: the reconnection.
    // Waits 2, 5, 10, 20, 30 s, then 60 s between attempts while that conversation
    // stays open; a refused login or host identity stops it.
    void _agendarReligacao(QString conversaId, QString nomeDoProjeto);
    QCoro::Task<> _tentarReligar(QString conversaId, QString nomeDoProjeto);
    // The terminal's hook after a dropped connection without a local credential: the SSH
    // project of that server with the vault's key; false when there is none or it failed.
    QCoro::Task<bool> _religarPeloCofre(std::shared_ptr<Terminal> terminal, Servidor servidor);
    // The vault's key for a project this device holds no credential for; none when absent.
    QCoro::Task<std::optional<CredencialSshNuvem>> _credencialDoCofre(Projeto projeto, Servidor servidor);

    // -- conexoes_automaticas.cpp: automatic connections.
    void _vigiarContaDaAutoConexao();
    // The service's connect action.
    QCoro::Task<SessaoAutomatica> _conectarAutomatico(DestinoAutomatico destino);
    DonoDaAutoConexao _donoAgora() const;
    void _pararDeVigiarODono();

    AnfitriaoDoReligador& _anfitriao;
    QSet<QString> _projetosReconectando;
    QSet<QString> _falhasDeSsh;
    std::unique_ptr<relogio::Temporizador> _temporizadorDoReligador;
    int _tentativasDoReligador = 0;
    QString _conversaDoReligador;
    std::optional<DonoDaAutoConexao> _donoDaAutoConexao;
    QMetaObject::Connection _vigiaDoDono;
};
