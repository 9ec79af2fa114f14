#pragma once

// The project memory on screen: the small status chip (a pending proposal, the last update,
// or never updated), the indicator that keeps the chip in step with the memory coordinator
// for a project and conversation, the plain records the memory page receives, and the page
// itself: the memory file, journals, summaries and points to go back to, the pending
// proposal's diff to accept or reject, a new entry to propose and the two preferences.
// Everything read from the project's files is shown as plain text.

#include "core/memoria_projeto/sessao_memoria_projeto.h"
#include "core/checkpoints/checkpoints_comandos.h"
#include "core/checkpoints/checkpoints_git_projeto.h"
#include "core/app_state/servicos.h"

#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QVBoxLayout;
class Interruptor;
class RevisaoDeAlteracoes;
class TextoMemoriaPaginado;
class MemoriaProjetoPage;

// The chip: icon (16) and a wrapping text; a button for accessibility only with an action.
class ChipEstadoMemoriaProjeto : public QWidget {
    Q_OBJECT
public:
    ChipEstadoMemoriaProjeto(std::optional<QDateTime> atualizadaEm, bool pendente, std::function<void()> tocar,
                             QWidget* pai = nullptr);
    void mudar(std::optional<QDateTime> atualizadaEm, bool pendente, std::function<void()> tocar);
    QString texto() const;
    bool temAcao() const { return static_cast<bool>(_tocar); }
    // "Proposta pendente", "Ainda não atualizada" or "Atualizada em yyyy-MM-dd HH:mm".
    static QString textoDe(const std::optional<QDateTime>& atualizadaEm, bool pendente);

protected:
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;

private:
    QLabel* _icone;
    QLabel* _texto;
    std::function<void()> _tocar;
};

struct DocumentoPainelMemoriaProjeto {
    QString nome;
    QString texto;
};

struct PropostaPainelMemoriaProjeto {
    QString diff;
    PropostaMemoriaProjeto proposta;
};

struct CheckpointPainelMemoriaProjeto {
    QString id;
    QString rotulo;
    QDateTime momento;
    bool desfazer = false;
};

// The undo of whole turns, for a project outside git: the review service's.
struct TurnosDaMemoria {
    // The conversation's answers whose checkpoint holds a change, newest first.
    std::function<QCoro::Task<QList<Message>>(QString conversaId)> listar;
    // Undoes what is still undoable of that answer's turn.
    std::function<QCoro::Task<ResultadoDeRestauracao>(QString conversaId, QString mensagemId)> desfazer;
};

struct DadosPainelMemoriaProjeto {
    std::optional<QString> memoria;
    QList<DocumentoPainelMemoriaProjeto> diarios;
    QList<DocumentoPainelMemoriaProjeto> resumos;
    QList<CheckpointPainelMemoriaProjeto> checkpoints;
    std::optional<QDateTime> atualizadaEm;
    std::optional<PropostaPainelMemoriaProjeto> proposta;
    std::optional<QString> aviso;
    bool gravacaoLiberada = false;
    bool automatica = false;
    bool checkpointsAutomaticos = true;
    bool repositorioGit = false;
    // What the checkpoint entries stand for, as listed.
    QList<RegistroCheckpointComando> observados;
    QList<CheckpointDoTurno> backups;
    QList<Message> turnos;
    QList<PontoGitProjeto> pontos;

    // While the project's executor is not available.
    static DadosPainelMemoriaProjeto aguardando();
};

// What the memory screens read and drive, each the process's own unless a test gives another:
// the coordinator of the projects' memory sessions, the local store (the local account and
// its generation) and the command checkpoints.
struct ServicosDaMemoria {
    CoordenadorMemoriaProjeto& coordenador = servicos::memoriaDosProjetos();
    const Store& loja = servicos::store();
    CheckpointsComandos& comandos = servicos::checkpointsComandos();
};

namespace memoria_projeto_ui {

// The current local account (trimmed, lower case); empty when none or unreadable.
QString contaAtual(const Store& loja = servicos::store());
// The conversation a panel of `projeto` serves: the listed one with `conversaId` of this
// account, else a placeholder kept in memory only.
Conversation conversaDoPainel(const AnfitriaoMemoriaProjeto& anfitriao, const QString& conversaId,
                              const Projeto& projeto, const QString& conta);
// Loads the page's data through a new session; `turnos` lists the undoable turns of a
// project outside git.
QCoro::Task<DadosPainelMemoriaProjeto> carregarDados(std::shared_ptr<SessaoMemoriaProjeto> sessao,
                                                     TurnosDaMemoria turnos = {},
                                                     CheckpointsComandos& comandos = servicos::checkpointsComandos());
// Opens the memory page of the project for that conversation.
MemoriaProjetoPage* abrirMemoriaDoProjeto(QWidget* contexto, AnfitriaoMemoriaProjeto anfitriao,
                                          Projeto projeto, Conversation conversa,
                                          TurnosDaMemoria turnos = {}, ServicosDaMemoria servicos = {});
// The local account, its generation and the signed-in account, as the page compares them.
QStringList identidadeDasContas(const AnfitriaoMemoriaProjeto& anfitriao, const Store& loja = servicos::store());
// The review service's undo of turns.
TurnosDaMemoria turnosDaRevisao(RevisaoDeAlteracoes& revisao);

// What restoring the entry would change, one line per file (project-relative path, and a
// mark for a file it removes); for a git point it asks git, so it may fail. Read only.
QCoro::Task<QStringList> mudancasDoCheckpoint(std::shared_ptr<SessaoMemoriaProjeto> sessao,
                                              DadosPainelMemoriaProjeto dados, CheckpointPainelMemoriaProjeto entrada);
// Restores the entry inside the session's authorised write: a command's observed state, a
// backup of going back, a turn, or (any other id) going back to a git point. Fails with
// "unknown_command_checkpoint", "unknown_checkpoint" or "unknown_checkpoint_backup" for an
// entry that is not among `dados`, and with "checkpoint_conflict" when a restore left some
// file as it was; none means a git point with nothing to change.
QCoro::Task<std::optional<ResultadoDeRestauracao>> restaurarCheckpoint(std::shared_ptr<SessaoMemoriaProjeto> sessao,
                                                                       DadosPainelMemoriaProjeto dados,
                                                                       CheckpointPainelMemoriaProjeto entrada,
                                                                       TurnosDaMemoria turnos,
                                                                       CheckpointsComandos& comandos = servicos::checkpointsComandos());
// Joins the git point of the entry into the person's branch inside the session's authorised
// write; "unknown_checkpoint" for an entry that is not a listed point.
QCoro::Task<> juntarPonto(std::shared_ptr<SessaoMemoriaProjeto> sessao, DadosPainelMemoriaProjeto dados,
                          CheckpointPainelMemoriaProjeto entrada);

} // namespace memoria_projeto_ui

// The project panel's chip, kept in step with the coordinator; draws nothing without a local account.
class IndicadorMemoriaDoProjeto : public QWidget {
    Q_OBJECT
public:
    IndicadorMemoriaDoProjeto(Projeto projeto, QString conversaId, AnfitriaoMemoriaProjeto anfitriao,
                              QWidget* pai = nullptr, TurnosDaMemoria turnos = {}, ServicosDaMemoria servicos = {});
    ~IndicadorMemoriaDoProjeto() override;
    ChipEstadoMemoriaProjeto* chip() const { return _chip; }
    // Called by the program's services when they changed (account, conversations).
    void mudou();

Q_SIGNALS:
    void carregado();

private:
    QStringList _identidadeAtual() const;
    void _desenhar();

    ServicosDaMemoria _servicos;
    Projeto _projeto;
    QString _conversaId;
    AnfitriaoMemoriaProjeto _anfitriao;
    TurnosDaMemoria _turnos;
    std::optional<Conversation> _conversa;
    int _cargas = 0;
    QStringList _identidade;
    ChipEstadoMemoriaProjeto* _chip;
    // The page its chip opened, told when the accounts change.
    QPointer<MemoriaProjetoPage> _pagina;

    QCoro::Task<> _carregar();
};

// The project memory page.
class MemoriaProjetoPage : public QWidget {
    Q_OBJECT
public:
    MemoriaProjetoPage(AnfitriaoMemoriaProjeto anfitriao, Projeto projeto, Conversation conversa,
                       QWidget* pai = nullptr, TurnosDaMemoria turnos = {}, ServicosDaMemoria servicos = {});
    QCoro::Task<> recarregar();
    // Shows already loaded data (tests use it without a session).
    void mostrar(const DadosPainelMemoriaProjeto& dados);
    QCoro::Task<> propor(QString entrada);
    QCoro::Task<> aceitar();
    void rejeitar();
    // Undoes a stage or goes back to a point, after the person confirmed what will change;
    // then reloads.
    QCoro::Task<> restaurar(CheckpointPainelMemoriaProjeto entrada);
    // Joins a git point into the person's branch after the person confirmed; then reloads and
    // says how it went.
    QCoro::Task<> juntar(CheckpointPainelMemoriaProjeto entrada);
    QTabWidget* abas() const { return _abas; }
    const DadosPainelMemoriaProjeto& dados() const { return _dados; }
    bool ocupada() const { return _ocupado; }
    // The local account (or its generation) or the signed-in account changed since the page
    // opened: it drops to the waiting state for good, offers no writing and publishes no load
    // still running; only opening the page again recovers. Nothing when they are the same.
    void conferirIdentidade();
    bool invalidada() const { return _invalidada; }

Q_SIGNALS:
    void carregada();

private:
    QCoro::Task<std::shared_ptr<SessaoMemoriaProjeto>> _sessao();
    void _falhou(const QString& texto);
    QCoro::Task<> _gravarPreferencia(QString chave, bool ligado);
    QWidget* _abaDosCheckpoints(const DadosPainelMemoriaProjeto& d);
    void _ocupar(bool ocupado);
    // Asks before a restore or a join; true when the person confirmed.
    QCoro::Task<bool> _confirmar(CheckpointPainelMemoriaProjeto entrada, QStringList mudancas, bool juntar);

    ServicosDaMemoria _servicos;
    AnfitriaoMemoriaProjeto _anfitriao;
    TurnosDaMemoria _turnos;
    Projeto _projeto;
    Conversation _conversa;
    DadosPainelMemoriaProjeto _dados;
    ChipEstadoMemoriaProjeto* _chip;
    QLabel* _aviso;
    QWidget* _caixaDaProposta;
    TextoMemoriaPaginado* _diff;
    QPlainTextEdit* _entrada;
    QTabWidget* _abas;
    Interruptor* _automatica;
    Interruptor* _checkpoints;
    bool _mostrando = false;
    // Loads started; a load publishes only while it is the newest.
    int _cargas = 0;
    // The accounts the page opened under (local account, its generation, signed-in account).
    QStringList _identidade;
    bool _invalidada = false;
    // An action runs: the checkpoint buttons and the reload wait.
    bool _ocupado = false;
    QPushButton* _recarregar = nullptr;
    // Shown while an action runs.
    QWidget* _progresso = nullptr;
};

// The question before a checkpoint is restored: the entry, the files that will change, and
// "Cancelar" / "Confirmar". Before a join (`juntar`) it asks about the person's branch and
// lists no files: the working files stay as they are.
class ConfirmacaoDoCheckpoint : public QDialog {
    Q_OBJECT
public:
    ConfirmacaoDoCheckpoint(const CheckpointPainelMemoriaProjeto& entrada, const QStringList& mudancas,
                            QWidget* pai = nullptr, bool juntar = false);
    QString texto() const;
    QString mudancas() const;
    QPushButton* confirmar() const { return _confirmar; }
    QPushButton* cancelar() const { return _cancelar; }

private:
    QString _texto;
    QPlainTextEdit* _lista = nullptr;
    QPushButton* _confirmar = nullptr;
    QPushButton* _cancelar = nullptr;
};
