#pragma once

// Hosting tokens for the git work of one parallel task: a git runner that hands a token
// kept in the system vault to gh, glab or a git transfer, only towards the GitHub or
// GitLab service it was kept for and only over HTTPS to the repository's own origin,
// never on a command line or in a file, and never in the text it gives back. The object
// stops working for good once the local account changes.

#include "core/git/git_paralelo.h"
#include "core/registros/objetos_do_processo.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// What the account's tokens are kept with: the settings store (its owner key and its vault),
// asked at each use.
class AnfitriaoDasCredenciaisGit : public virtual StoreDoProcesso {};

class CredenciaisGit {
public:
    using LerSegredo = std::function<QCoro::Task<std::optional<QString>>(QString)>;
    using GravarSegredo = std::function<QCoro::Task<>(QString, QString)>;
    // A runner that also takes the child's extra environment.
    using ExecutorComAmbiente = std::function<QCoro::Task<ResultadoDeProcesso>(QString, QStringList, QString,
                                                                               QMap<QString, QString>)>;

    static constexpr qsizetype kTamanhoMaximoDoToken = 4'096;

    // `dono`: the owner key of the account's tasks now; `donoAtual` reads it later. Without
    // `executarProcesso` the local runner runs every step.
    CredenciaisGit(QString dono, std::function<QString()> donoAtual, LerSegredo lerSegredo,
                   GravarSegredo gravarSegredo, ExecutorComAmbiente executarProcesso = {});
    // The signed-in account's, with the vault of the host's settings store.
    static CredenciaisGit daConta(AnfitriaoDasCredenciaisGit& anfitriao);

    // GitHub's or GitLab's host for an https address (no user, port other than 443,
    // query or fragment) or the form "git@<host>:<path>"; none otherwise.
    static std::optional<QString> hostDoRemoto(const QString& endereco);

    // Throws FalhaGitParalelo "conta" once the owner key changed (or was empty).
    void conferir() const;
    // "git_token_<owner>_<host>"; "host_git" for a host other than the two.
    QString chaveParaTeste(const QString& host) const;

    // Runs git, gh or glab in `pasta`; a token is read only for transfers and forge calls.
    QCoro::Task<ResultadoDeProcesso> executar(QString executavel, QStringList argumentos,
                                              QString pasta) const;
    // Keeps a token for the host ("token_git" for a blank, too long or spaced one).
    QCoro::Task<> salvar(QString host, QString token) const;

    // `executar` as a git runner; the copy shares this object's state.
    ExecutorDeGit comoExecutor() const;

    bool descartada() const;

private:
    struct Estado;
    static QCoro::Task<ResultadoDeProcesso> _executar(std::shared_ptr<Estado> e, QString executavel,
                                                      QStringList argumentos, QString pasta);
    static QCoro::Task<> _salvar(std::shared_ptr<Estado> e, QString host, QString token);
    std::shared_ptr<Estado> _e;
};
