#pragma once

// The project command runner: git for one project where the project lives (this computer,
// through the one git runner; an SSH server, over the project's connection) and bounded reads
// of the project's files (here, or over SFTP), for the code that touches a project without a
// terminal: command checkpoints, git project points, the project memory. A project of a
// paired device has no runner here ("executor_unavailable").
//
// On a server git runs as "cd <root> && exec env -i "PATH=$PATH" <fixed variables> git
// <safety options> <arguments>", every word shell-quoted, with the repository's own
// programs (filters, merge drivers, its ssh command) switched off as on this computer (asked
// once per runner). On this computer git runs through the kernel's git executor: its base
// environment (no GIT_ variable of this process reaches it) and the same options. Each output
// stream is capped (one byte more stops the run's whole tree: "project_output_limit") and a
// run's tree is stopped after 8 seconds ("project_command_timeout"), longer for large inputs
// and ceilings (prazoDe). The validation callback runs before and after every run and between
// the steps of a read.

#include "core/projetos/projeto.h"
#include "core/registros/zona.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class ClienteSsh;
class Permissoes;

class ComandoProjeto {
public:
    static constexpr qint64 kTetoPadrao = 131'072;
    static constexpr qint64 kTetoDeArquivo = 8'388'608;
    static constexpr qint64 kPrazoRemotoMs = 8'000;

    // Exit code, standard output as bytes and standard error as text.
    struct Resultado {
        int codigo = -1;
        QByteArray saida;
        QString erro;
    };
    static constexpr qint64 kEntradaMaxima = 16'777'216;
    struct Opcoes {
        QHash<QString, QString> ambiente;
        qint64 teto = kTetoPadrao;
        // Written to git's standard input, which is then closed; none: no input at all.
        std::optional<QByteArray> entrada;
    };
    // The time one run may take: 8 seconds, and one more for every started MiB of input and
    // of a ceiling above the default (a large patch to apply or blob to show takes longer).
    static qint64 prazoDe(const Opcoes& opcoes);

    // `cliente` is the SSH connection of an SSH project (ignored for a local one).
    ComandoProjeto(Projeto projeto, std::shared_ptr<ClienteSsh> cliente, std::function<void()> validar);

    QCoro::Task<Resultado> git(QStringList argumentos, Opcoes opcoes) const;
    QCoro::Task<Resultado> git(QStringList argumentos) const { return git(std::move(argumentos), Opcoes{}); }
    // `git` whose exit code must be 0 ("git_operation_failed" otherwise): its standard output
    // without trailing white space.
    QCoro::Task<QString> texto(QStringList argumentos, Opcoes opcoes) const;
    QCoro::Task<QString> texto(QStringList argumentos) const { return texto(std::move(argumentos), Opcoes{}); }
    // "git status --short --branch --untracked-files=no", trimmed; empty outside git.
    QCoro::Task<QString> estado() const;
    // The real path of the top folder of the repository the project lies in; none outside git.
    QCoro::Task<std::optional<QString>> topoDoRepositorio() const;
    // The SHA-256 (lower-case hex) of the repository's index file; "-" when it has none.
    QCoro::Task<QString> hashDoIndice() const;

    // The bytes of the project file at `relativo`, none when nothing is there. The path must be
    // relative, without a backslash, an empty or a ".." part ("invalid_checkpoint_path"); the
    // files permission of `zona` in `permissoes` must allow it and its fence take it
    // ("project_files_denied");
    // no part of it may be a symbolic link ("checkpoint_symlink"); the target must be a regular
    // file ("checkpoint_not_regular_file" here, "checkpoint_file_limit" over SFTP) of at most
    // `teto` bytes ("checkpoint_file_limit"). An SSH project needs `cliente`
    // ("executor_unavailable"). `conferir` runs between the steps.
    static QCoro::Task<std::optional<QByteArray>> lerLimitado(Permissoes& permissoes, Zona zona,
                                                              Projeto projeto, QString relativo,
                                                              std::shared_ptr<ClienteSsh> cliente,
                                                              std::function<void()> conferir, qint64 teto);
    // The text quoted as one word of a POSIX shell.
    static QString citar(const QString& texto);
    // The command line an SSH project's git runs as (the safety options included).
    static QString linhaRemota(const QString& raiz, const QHash<QString, QString>& ambiente,
                               const QStringList& argumentos);

    bool remoto() const { return _projeto.remoto(); }
    const Projeto& projeto() const { return _projeto; }
    const std::shared_ptr<ClienteSsh>& cliente() const { return _cliente; }
    // The project's root as its own side writes paths ("/" between parts on a server).
    QString raiz() const;

private:
    QCoro::Task<Resultado> _remoto(QStringList argumentos, Opcoes opcoes) const;
    QCoro::Task<Resultado> _local(QStringList argumentos, Opcoes opcoes) const;

    Projeto _projeto;
    std::shared_ptr<ClienteSsh> _cliente;
    std::function<void()> _validar;
    // On a server: the options that switch off the repository's own programs, asked once per
    // runner (a runner lives for one step of its caller) and shared by its copies.
    std::shared_ptr<std::optional<QStringList>> _neutralizadores = std::make_shared<std::optional<QStringList>>();
};
