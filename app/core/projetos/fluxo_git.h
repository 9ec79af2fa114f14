#pragma once

// The guided git flow of one folder: the repository's state and a narrow set of
// operations, each validating its arguments and running one fixed command line through a
// runner (the hardened local runner, or an SSH project's terminal). No command text
// ever comes from the caller.

#include "core/projetos/git_paralelo.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

enum class HospedagemGit { github, gitlab };

// One operation's outcome.
struct ResultadoGit {
    bool ok = false;
    // The command's output (or the refusal), cut to the operation's limit.
    QString mensagem;
    // The first "https://" address of the output; empty when none.
    QString url;
    bool cortado = false;
    bool textoInvalido = false;
};

// What the repository looks like now.
struct EstadoGit {
    bool repositorio = false;
    QString branch;
    // git status --porcelain=v1 lines, right-trimmed, without empty ones.
    QStringList alterados;
    bool temRemoto = false;
    bool autenticado = false;
};

class FluxoGit {
public:
    static constexpr qint64 kLimitePadrao = 1'200;

    // The hosting chooses the forge's command line: gh for GitHub, glab for GitLab.
    FluxoGit(HospedagemGit hospedagem, QString pasta, ExecutorDeGit executor);

    // Throws FalhaGitParalelo "saida_git_incompleta" when the branch, status or remote
    // reading failed, was cut or was not valid text.
    QCoro::Task<EstadoGit> estado(bool conferirAutenticacao) const;
    QCoro::Task<EstadoGit> estado() const { return estado(true); }
    QCoro::Task<ResultadoGit> diff(bool preparado) const;
    QCoro::Task<ResultadoGit> criarBranch(QString nome) const;
    QCoro::Task<ResultadoGit> commit(QString mensagem) const;
    QCoro::Task<ResultadoGit> push() const;
    QCoro::Task<ResultadoGit> abrirPr(QString titulo, QString corpo) const;
    QCoro::Task<ResultadoGit> historico(qint64 limite, QString arquivo) const;
    QCoro::Task<ResultadoGit> mostrar(QString ref) const;
    // Only named tracked files, each as its literal path: a folder, ".", a pattern or an
    // untracked path refuses the whole restore before anything runs.
    QCoro::Task<ResultadoGit> restaurar(QStringList caminhos, QString origem) const;
    // The refusal `restaurar` would give for these paths; none when it would run.
    QCoro::Task<std::optional<ResultadoGit>> recusaDeRestauracao(QStringList caminhos, QString origem) const;
    QCoro::Task<ResultadoGit> guardar(QString descricao) const;
    QCoro::Task<ResultadoGit> guardados() const;
    QCoro::Task<ResultadoGit> retomarGuardado() const;

    // Runs one program with the limit of 180 s; ok for exit code 0. A failure of the runner
    // becomes a failed result with its text, except FalhaGitParalelo, which passes on.
    QCoro::Task<ResultadoGit> _rodar(QString programa, QStringList argumentos, qint64 limite,
                                     bool manterFormato) const;
    QCoro::Task<ResultadoGit> _rodar(QString programa, QStringList argumentos, qint64 limite) const {
        return _rodar(std::move(programa), std::move(argumentos), limite, false);
    }
    QCoro::Task<ResultadoGit> _rodar(QString programa, QStringList argumentos) const {
        return _rodar(std::move(programa), std::move(argumentos), kLimitePadrao, false);
    }

    // Argument rules.
    static bool nomeDeBranchValido(const QString& nome);
    static bool referenciaValida(const QString& ref);
    static bool caminhoValido(const QString& caminho);
    static bool branchSegura(const QString& branch);

private:
    HospedagemGit _hospedagem;
    QString _pasta;
    ExecutorDeGit _executor;
};
