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
// A change of the project registry that changes the destinations restarts the service with
// them.

#include "core/fila_prompts/app_fila.h"
#include "core/registros/leitura_da_conversa_aberta.h"
#include "core/registros/leitura_dos_provedores.h"
#include "core/registros/models_provedor.h"
#include "core/registros/vida_do_processo.h"
#include "core/terminal/conexao_automatica.h"

#include <QCoro/QCoroTask>
#include <QHash>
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
class Projeto;
class Terminal;
struct Servidor;

// How a conversation's remote project is connected: `automatico` puts no question about an
// unknown host identity to the person and does not try the account's vault after a local
// credential or identity failure; `forcar` tries even after a failed attempt; with
// `identidadeProjeto` the project is the one of that catalogue identity among those of the name.
struct OpcoesDoProjetoRemoto {
    bool automatico = false;
    bool forcar = false;
    std::optional<QString> identidadeProjeto;
};

// What Religador needs of its neighbours (the account-sync provider, whose server keeps the
// account's SSH key vault, and its key among them); the central state implements it.
class AnfitriaoDoReligador : public LeituraDosProvedores, public DonoDasConversas, public VidaDoProcesso {
public:
    virtual ~AnfitriaoDoReligador() = default;

    // ---- The program
    // Calls `aoMudar` (in `contexto`) on every change of anything the screens show.
    virtual QMetaObject::Connection aoMudarOEstado(QObject* contexto, std::function<void()> aoMudar) = 0;

    // ---- The account session
    virtual bool contaConectada() const = 0;

    // ---- The open conversation
    virtual bool estaAberta(const QString& conversaId) const = 0;

    // ---- The prompt queues
    virtual std::optional<ParadaDaFila> filaParadaDe(const QString& conversaId) const = 0;
    virtual void retomarFilaEm(const QString& conversaId) = 0;
};

class Religador : public QObject {
    Q_OBJECT
public:
    explicit Religador(AnfitriaoDoReligador& anfitriao, QObject* pai = nullptr);
    ~Religador() override;

    // Installs the hooks of the automatic-connection service (its owner and stored state); the
    // central state calls it as each root starts.
    void instalarGanchos();
    // The automatic connections' one attempt at a destination (the root's host answers the
    // service with it).
    QCoro::Task<SessaoAutomatica> conectarAutomatico(DestinoAutomatico destino);
    // The service is let go for good (its root is retired): as at shutdown,
    // its reconnection and the automatic connections stop, and the registries it watches no
    // longer reach it.
    void desligar();
    // Test-only: a project marked as reconnecting or as failed; the reconnection made to
    // follow a conversation after `tentativas` attempts (no timer armed).
    void definirReconectandoParaTeste(const QString& conversaId, bool reconectando);
    void marcarFalhaDeSshParaTeste(const QString& nomeDoProjeto) { _falhasDeSsh.insert(nomeDoProjeto); }
    void definirReligacaoParaTeste(const QString& conversaId, int tentativas);

    // -- religador.cpp: connecting remote projects and the reconnection.
    // A new SSH session for the conversation's remote project is being opened.
    bool reconectando(const QString& conversaId) const { return _projetosReconectando.contains(conversaId); }
    // Projects (by name) whose last connection failed: not tried again without `forcar`.
    const QSet<QString>& falhasDeSsh() const { return _falhasDeSsh; }
    void esquecerFalhasDeSsh() { _falhasDeSsh.clear(); }
    // The conversation the reconnection follows (empty for none), its attempts so far, and
    // whether it waits for its next attempt.
    const QString& conversaDoReligador() const { return _conversaDoReligador; }
    int tentativasDoReligador() const { return _tentativasDoReligador; }
    bool religadorEsperando() const { return _temporizadorDoReligador != nullptr; }
    // Connects the terminal `terminalId` (a conversation's) to the named SSH project: with this
    // device's key file or stored password, else with the key kept in the account's vault.
    // True when the terminal is connected to it afterwards (also when it already was). Every
    // failure is left on the terminal (its text, translated, and its kind) and the project's
    // name joins the failed ones; a change of account meanwhile ends it quietly with false.
    QCoro::Task<bool> conectarProjetoRemoto(QString terminalId, QString nomeDoProjeto,
                                            OpcoesDoProjetoRemoto opcoes);
    QCoro::Task<bool> conectarProjetoRemoto(QString terminalId, QString nomeDoProjeto, bool forcar = false) {
        return conectarProjetoRemoto(std::move(terminalId), std::move(nomeDoProjeto),
                                     OpcoesDoProjetoRemoto{false, forcar, std::nullopt});
    }
    // The conversation's remote project is being connected now (by this service or by its
    // terminal).
    bool conectandoProjeto(const QString& conversaId) const;
    // A connection just made in terminal `terminal` becomes a remote project (found by its
    // server and nickname, else a new one named after the nickname, or the host without one,
    // registered without opening), its destination is used for automatic connection and, while
    // that destination's automatic connection is on, the terminal is marked automatic and
    // watched by it; its key is offered to the vault. Never throws.
    QCoro::Task<> adotarConexaoSsh(std::shared_ptr<Terminal> terminal, Servidor servidor);
    // Adoptions (and the key offers they start) still running.
    int adocoesEmCurso() const { return _adocoes; }
    // Offers the project's key file (PEM, at most 65,536 bytes) to the account's vault when the
    // preference "chave_na_nuvem" is on. Never throws: the outcome is a debug line.
    QCoro::Task<> guardarChaveNaNuvem(Projeto projeto, Servidor servidor,
                                      std::optional<QString> senhaDaChave);
    // A dropped terminal without a local credential: reconnects it through the vault.
    QCoro::Task<bool> reconectarTerminalPeloCofre(std::shared_ptr<Terminal> terminal, Servidor servidor);
    // Deletes from the vault the keys of this device's recent SSH projects: how many went and
    // how many the server refused (it goes on past a refusal). Without an account to ask,
    // nothing is tried and `semConta` says so.
    struct ChavesApagadas {
        int apagadas = 0;
        int falharam = 0;
        bool semConta = false;
    };
    QCoro::Task<ChavesApagadas> apagarChavesDoCofre();
    // Connects a conversation's project; a failure schedules the reconnection.
    QCoro::Task<bool> conectarEReligar(QString conversaId, QString nomeDoProjeto);
    // Resumes a queue stopped because a turn failed or it was reopened stopped.
    QCoro::Task<> retomarFilaDepoisDeReligar(QString conversaId);
    void pararReligador();

    // -- conexoes_automaticas.cpp: automatic connections.
    // One per SSH project not hosted by the house cloud, recent projects first.
    QList<DestinoAutomatico> destinosAutomaticos() const;
    // Once after the boot: notes the owner, starts the service and watches the owner and the
    // project registry.
    QCoro::Task<> iniciarConexoesAutomaticas();
    // After a change of the projects, while the service runs: when the destinations differ
    // from those it was started with, the "auto:" terminals of the destinations no longer
    // listed are disconnected and the service starts again with the current ones.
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
    // (account id, "conta_local"): compared after every wait of a connection.
    QString _guardaDaConta() const;
    QCoro::Task<bool> _conectarProjeto(QString terminalId, QString nome, OpcoesDoProjetoRemoto opcoes,
                                       QString guarda);
    // Watches the registry for terminals that just connected by hand (not for a remote project
    // nor automatically) and adopts them.
    void _vigiarConexoes();
    QHash<QString, qint64> _conexoesVistas;
    int _adocoes = 0;
    QMetaObject::Connection _vigiaDasConexoes;
    QCoro::Task<> _tentarReligar(QString conversaId, QString nomeDoProjeto);

    // -- conexoes_automaticas.cpp: automatic connections.
    void _vigiarContaDaAutoConexao();
    // What the service watches of a terminal's connection.
    static SessaoAutomatica _sessaoDe(std::shared_ptr<Terminal> terminal, bool conectado);
    DonoDaAutoConexao _donoAgora() const;
    void _pararDeVigiarODono();
    // Starts the service with these destinations, without waiting, and remembers them.
    void _iniciarCom(QList<DestinoAutomatico> destinos);

    AnfitriaoDoReligador& _anfitriao;
    QSet<QString> _projetosReconectando;
    QSet<QString> _falhasDeSsh;
    std::unique_ptr<relogio::Temporizador> _temporizadorDoReligador;
    int _tentativasDoReligador = 0;
    QString _conversaDoReligador;
    std::optional<DonoDaAutoConexao> _donoDaAutoConexao;
    QMetaObject::Connection _vigiaDoDono;
    QMetaObject::Connection _vigiaDosProjetos;
    // The destinations the service was last started with.
    QList<DestinoAutomatico> _destinosIniciados;
};
