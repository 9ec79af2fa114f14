#pragma once

// The git side of one parallel task: its branch or its origin project, the status and diffs,
// a commit of the task branch, pushing it and its pull request (create, diff, comment, a
// review by the task's agent), joining it into the origin or rebasing it onto the base,
// finishing or aborting a merge or rebase, the resolution of conflicted files (with a
// suggestion by the agent) and the hosting token kept in the system vault. Every
// change is confirmed against a snapshot of both folders and runs only when a fresh snapshot
// taken inside the origin's exclusive section still matches it; a live agent (the task's, or
// for a change of the origin any other work of the project) leaves the reads only. The page
// acts for the account it was opened for: after a switch it only says so. Git's output is
// shown redacted. Content from other people (a pull request's diff, conflict sides) reaches
// the agent only inside a boundary nobody can guess, escaped, and the agent then only reads.

#include "core/git/credenciais_git.h"
#include "core/git/fluxo_git.h"
#include "core/git/git_paralelo.h"
#include "core/tarefas/tarefas.h"
#include "ui/tarefas/servicos_das_tarefas.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;

namespace git_tarefa_paralela_page {
// The screen id of a task's git page in the main layout.
QString idDaTela(const QString& tarefaId);
} // namespace git_tarefa_paralela_page

class GitTarefaParalelaPage : public QWidget {
    Q_OBJECT
public:
    explicit GitTarefaParalelaPage(Tarefa tarefa, QWidget* pai = nullptr, ServicosDasTarefas servicos = {});
    ~GitTarefaParalelaPage() override;

    // Asks the person to confirm a change (a dialog by default): the title and the snapshot's
    // description; true to go on.
    std::function<QCoro::Task<bool>(QWidget*, QString titulo, QString texto)> confirmar;

    const QString& saida() const { return _saida; }
    bool naOrigem() const { return _naOrigem; }
    bool operando() const { return _operando; }
    const QStringList& conflitos() const { return _conflitos; }
    const QString& arquivoDoConflito() const { return _arquivoDoConflito; }
    // The agent of the task (or work started from its worker) is live.
    bool viva() const;
    // The names of the actions offered now, in order.
    QStringList acoes() const;

    QCoro::Task<> escolherPasta(bool naOrigem);
    QCoro::Task<> recarregar();
    QCoro::Task<> diff(bool preparado);
    QCoro::Task<> commit(QString mensagem);
    QCoro::Task<> push();
    QCoro::Task<> criarPr(QString titulo, QString descricao);
    QCoro::Task<> diffDaPr();
    QCoro::Task<> revisarPr();
    QCoro::Task<> comentar(QString texto);
    QCoro::Task<> juntar(bool rebase);
    QCoro::Task<> finalizar(bool abortar);
    QCoro::Task<> guardarToken(QString token);
    QCoro::Task<> abrirConflito(QString caminho);
    QCoro::Task<> resolverConflito();
    QCoro::Task<> sugerirResolucao();

    // The hosting service of the shown folder's origin, read at each reload.
    HospedagemGit hospedagem() const { return _hospedagem; }

protected:
    void resizeEvent(QResizeEvent* evento) override;

private:
    using Operacao = std::function<QCoro::Task<ResultadoDoFluxoGit>()>;
    struct Opcoes {
        bool escreve = false;
        std::optional<QString> confirmacao;
        bool todaArea = false;
        // The operation reaches the network: the external network door is asked too.
        bool rede = false;
    };
    QCoro::Task<> _operar(Operacao operacao, Opcoes opcoes);
    void _conferir() const;
    void _conferirMutacao(bool destino = false) const;
    bool _contaValida() const;
    FluxoGit _git() const;
    // The runner of `_git`: gh and glab, and a push to an https origin, with the hosting
    // token; a push over SSH with the session's key agent; everything else on this computer.
    ExecutorDeGit _executor() const;
    // Hands outside content to the task's agent for a review that only reads.
    QCoro::Task<ResultadoDoFluxoGit> _entregarRevisao(QString orientacao);
    QString _pasta() const;
    void _mudou();
    void _redesenhar();
    // The top section takes at most 45 % of the page's height, the conflicts 35 %; both scroll.
    void _limitarAlturas();

    ServicosDasTarefas _servicos;
    Tarefa _tarefa;
    QString _dono;
    CredenciaisGit _credenciais;
    HospedagemGit _hospedagem = HospedagemGit::github;
    bool _naOrigem = false;
    bool _operando = false;
    bool _contaMudou = false;
    QString _saida;
    QString _arquivoDoConflito;
    std::optional<EstadoGit> _estado;
    QStringList _conflitos;
    QString _resolucao;
    // The origin's exclusive section while a confirmed change runs inside it: the join, rebase
    // and finishing steps run in it instead of queueing behind it.
    SecaoGitParalela _secao;
    QVBoxLayout* _coluna = nullptr;
    QWidget* _corpo = nullptr;
    QScrollArea* _rolagemDoTopo = nullptr;
    QScrollArea* _rolagemDosConflitos = nullptr;
    // What the last drawing showed of the account and the agent (see _mudou).
    int _desenhado = -1;
};
