#pragma once

// Snapshots a project's working tree gets before a shell command runs: the whole work
// tree (tracked and untracked files, not the ignored ones, nor untracked ones of a
// sensitive name) written as a commit of its own under "refs/lumora/checkpoints/<id>",
// through a private index, so neither the person's index nor their branch moves; a snapshot
// taken on this computer also leaves a manifest beside the app's data. A folder outside git
// gets no snapshot (no plain copy is made); the command tools say so with
// `semDesfazerDeComando`.

#include "core/registros/objetos_do_processo.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class ClienteSsh;

// One snapshot: its id (also the last part of its ref), its kind ("git") and its ref.
struct SnapshotDoProjeto {
    QString id;
    QString tipo;
    QString referencia;
};

class SnapshotsProjeto {
public:
    // True for a local folder outside any git work tree: what a command changes there
    // cannot be undone. False for none or an empty path.
    static bool semDesfazerDeComando(const std::optional<QString>& pasta);

    // The snapshot of a local project folder before a command; none for an empty folder
    // text, a folder outside a git work tree or a computer without git. Fails with "A
    // pasta do projeto nao existe: <pasta>" for a folder that does not exist, and with
    // git's own error when the snapshot cannot be written. Each snapshot taken leaves a line in
    // the local log `registro` answers.
    static QCoro::Task<std::optional<SnapshotDoProjeto>> antesDeComandoLocal(LogDoProcesso& registro,
                                                                             QString pasta);
    // The same on an SSH server, by one script run over the client; none without client
    // or folder, or for a folder without git (a debug line). Fails with "Nao consegui
    // proteger o projeto remoto: " and the script's output when the script fails.
    static QCoro::Task<std::optional<SnapshotDoProjeto>>
    antesDeComandoRemoto(LogDoProcesso& registro, std::shared_ptr<ClienteSsh> cliente, QString pasta);

    // The tree id of the work tree of `raiz` (a git top-level folder) as it is now, written
    // through a private index; none when git fails.
    static QCoro::Task<std::optional<QString>> arvoreAtual(QString raiz);
    // The same for the top folder `raiz` of a repository on an SSH server, in one script run
    // over the client (the same steps as the remote snapshot's); none when the script fails.
    static QCoro::Task<std::optional<QString>> arvoreAtualRemota(std::shared_ptr<ClienteSsh> cliente, QString raiz);
    // The ref a snapshot id lives under.
    static QString referenciaDe(const QString& id);
    // Where the manifests of this computer's snapshots are kept ("<id>.json": id, time,
    // kind, the repository's top folder, ref and commit), and the removal of the manifest of
    // a snapshot whose ref went (nothing for a ref of no snapshot).
    static QString pastaDosManifestos();
    static void esquecerManifesto(const QString& referencia);
    // Refs of snapshots made in this run whose command's checkpoint is still being decided:
    // no clean-up of leftovers takes them (the interface thread's).
    static QSet<QString>& emPreparo();
    // The untracked, not ignored files of the work tree of `raiz` (paths relative to it) whose
    // name is sensitive (ArquivosDoExecutor::sensivel): no snapshot on this computer holds
    // them. Fails with git's error.
    static QCoro::Task<QStringList> naoRastreadosSensiveis(QString raiz);
};
