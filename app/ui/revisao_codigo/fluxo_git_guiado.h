#pragma once

// The guided git flow panel at the end of a turn's code-review summary: the current
// branch, the pull request of that branch with its CI checks, and buttons for the diff,
// the conflicts dialog, updating from a base branch, comments, posting the review's
// evidence, a squash merge, a new branch, a commit, a push and a new pull request.
//
// The repository state and the pull request are read when the panel is first shown,
// after each operation and on the refresh button, and kept in between; drawing never
// starts a process. Without gh (or signed out of it) the local part stays: diff,
// conflicts, branch, commit and push. One operation runs at a time; whatever it throws,
// the panel leaves its busy state.

#include "core/app_state/servicos.h"
#include "core/git/credenciais_git.h"
#include "core/git/fluxo_git.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QString>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// The panel's questions; the defaults are its dialogs, tests answer them directly.
struct PerguntasDoFluxoGit {
    // A title, a field label and a number of lines: the text typed, none when cancelled.
    std::function<QCoro::Task<std::optional<QString>>(QWidget*, QString, QString, int)> pedir;
    // A title and a text: true only for "Continuar".
    std::function<QCoro::Task<bool>(QWidget*, QString, QString)> confirmar;
    // The conflicts dialog: the last success message, none when closed.
    std::function<QCoro::Task<std::optional<QString>>(QWidget*, FluxoGit, QStringList)> conflitos;
};

// What the panel works with beyond git itself: where the account's hosting tokens are kept
// (a push authenticates with them); the process's own unless a test gives another.
struct ServicosDoFluxoGit {
    AnfitriaoDasCredenciaisGit& credenciais = servicos::anfitriaoDasCredenciaisGit();
};

class FluxoGitGuiado : public QFrame {
    Q_OBJECT
public:
    using PastaDoProjeto = std::function<QCoro::Task<std::optional<QString>>()>;

    // `evidencias`: the review's summary of files, checks and pending items (Markdown).
    FluxoGitGuiado(PastaDoProjeto pastaDoProjeto, QString evidencias, QWidget* pai = nullptr,
                   ServicosDoFluxoGit servicos = {});

    PerguntasDoFluxoGit& perguntas() { return _perguntas; }

    // Reads the repository state and the pull request again; a read asked while one runs
    // is made once more after it.
    QCoro::Task<> atualizar();

    bool ocupado() const { return _ocupado; }
    // The folder is known and no read is under way.
    bool leituraConcluida() const { return _pastaPronta && !_lendo; }
    // Presses of buttons and chips that have run to their end, whatever they did.
    int pressoesConcluidas() const { return _pressoesConcluidas; }
    const QString& mensagem() const { return _mensagem; }
    // The last state read; none until one was read or when the folder is no repository.
    const std::optional<EstadoGit>& estado() const { return _estado; }
    bool ghConectado() const { return _ghConectado; }
    const EstadoPullRequest& pullRequest() const { return _pr; }
    const QString& evidencias() const { return _evidencias; }

    // The presses, as the buttons run them.
    QCoro::Task<>
    executarParaTeste(std::function<QCoro::Task<ResultadoDoFluxoGit>(const FluxoGit&)> operacao);

private:
    QCoro::Task<> _pressionar(QCoro::Task<> passo);
    FluxoGit _fluxo(const QString& pasta) const;
    QCoro::Task<std::optional<QString>> _obterPasta();
    void _desenhar();
    void _definirOcupado(bool ocupado);
    QWidget* _resumoDaPr();

    ServicosDoFluxoGit _servicos;
    PastaDoProjeto _pastaDoProjeto;
    QString _evidencias;
    PerguntasDoFluxoGit _perguntas;

    bool _pastaPedida = false;
    bool _pastaPronta = false;
    std::optional<QString> _pasta;
    bool _lendo = false;
    bool _lerDeNovo = false;
    std::optional<EstadoGit> _estado;
    bool _ghConectado = false;
    EstadoPullRequest _pr;
    bool _ocupado = false;
    QString _mensagem;
    int _pressoesConcluidas = 0;

    QVBoxLayout* _coluna = nullptr;

    QCoro::Task<> _abrirConflitos();
    QCoro::Task<> _comentarLinha();
    QCoro::Task<> _mesclar();
    QCoro::Task<> _reexecutar(CheckPullRequest check);
    QCoro::Task<> _atualizarBranch();
    QCoro::Task<> _comentar();
    QCoro::Task<> _publicarEvidencias();
    QCoro::Task<> _criarBranch();
    QCoro::Task<> _commit();
    QCoro::Task<> _abrirPr();
};

namespace fluxo_git_guiado {

// The panel's own question dialogs.
QCoro::Task<std::optional<QString>> pedir(QWidget* contexto, QString titulo, QString rotulo, int linhas);
QCoro::Task<bool> confirmar(QWidget* contexto, QString titulo, QString texto);

} // namespace fluxo_git_guiado
