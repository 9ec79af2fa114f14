#pragma once

// Git project points: the files an agent's work changed in a git project, kept as commits
// on a private task branch of the person's own repository ("refs/heads/lumora/tarefa-" and
// 16 hex digits, one per conversation, base commit and user branch) without touching their
// working tree, index, HEAD or branch. Each point has a JSON record in the project's
// ".lumora/checkpoints". Blobs, the tree and the commit are written through a private index
// inside the git folder; git starts only through the one runner (git_paralelo). Going back
// to a point puts the exact bytes it holds back, with a backup of what was there.
// A project on an SSH server does all of it there: git through the project command runner,
// files, records, backups, git's lock files and the join's private files over SFTP.
// Paired-device projects are refused ("executor_unavailable").

#include "core/base/fila_serial.h"
#include "core/base/json.h"
#include "core/checkpoints/checkpoint.h"
#include "core/checkpoints/filas_dos_pontos_git.h"
#include "core/git/comando_projeto.h"
#include "core/projetos/projeto.h"
#include "core/registros/zona.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// One point of a task branch.
struct PontoGitProjeto {
    // SHA-256 (lower-case hex) of conversation id, NUL and turn id.
    QString id;
    QString commit;
    // The person's HEAD commit when the point was made.
    QString base;
    // "lumora/tarefa-" and 16 lower-case hex digits.
    QString branch;
    // One line, at most 160 characters.
    QString descricao;
    // The checked-out branch ("refs/heads/…").
    QString branchUsuario;
    // The commit's parent: the branch's previous tip, or `base` for its first point.
    QString pai;
    bool refExistia = false;
    QDateTime criadoEm;
    // Project-relative path to the SHA-256 of its content here, "-" for a deleted file:
    // every file the task branch changed so far. 1 to 100 entries.
    QMap<QString, QString> arquivos;

    bool operator==(const PontoGitProjeto&) const = default;

    // The record object, keys in their stored order.
    Json toJson() const;
    // Validates a record object; throws json::ErroDeFormato "invalid_checkpoint" (a format
    // error) or ErroDeEstado "sensitive_checkpoint_path".
    static PontoGitProjeto ler(const Json& mapa);
};

// What proves that git did not move: HEAD's commit, the checked-out branch and the hash of
// the index file.
struct EstadoGitDoProjeto {
    QString base;
    QString branch;
    QString hashIndice;
    bool operator==(const EstadoGitDoProjeto&) const = default;
};

// What a join must reproduce of the person's `git add`: the line-ending settings
// ("core.autocrlf", "core.eol", "core.safecrlf", in that order) and, per path in the order
// asked, the six conversion attributes in git's order; `assinatura` is the SHA-256 of
// [config, attrs] as compact JSON, so two readings compare as one text.
struct PoliticaDeConversao {
    QString assinatura;
    QList<QPair<QString, QList<QPair<QString, QString>>>> attrs;
    QList<QPair<QString, QString>> config;
    QList<QPair<QString, QString>> atributosDe(const QString& caminho) const;
    QString valorDe(const QString& chave) const;
};

class CheckpointsGitProjeto {
public:
    // `validarIO` throws when the owning session no longer matches its project and account,
    // or its write scope lapsed; it is called before and after every file and git step.
    // `cliente`: the SSH connection of an SSH project (none for a local one). `anfitriao` answers
    // the permission doors the writes are proven against and the queue each project's work waits in.
    CheckpointsGitProjeto(AnfitriaoDosPontosGit& anfitriao, Projeto projeto, Zona zona,
                          std::function<void()> validarIO, std::shared_ptr<ClienteSsh> cliente = nullptr);

    // Records the turn's changed (and not restored) files as a point of the conversation's
    // task branch; the same point again for a turn already recorded; nothing when no file
    // qualifies. Fails with "checkpoint_confirmation_required" unless `confirmado`.
    QCoro::Task<std::optional<PontoGitProjeto>> registrar(QList<ArquivoDoCheckpoint> arquivos, bool confirmado,
                                                          QString descricao, QString turno, QString conversa);
    // The published points of the project, newest first, at most 200.
    QCoro::Task<QList<PontoGitProjeto>> listar();
    QCoro::Task<EstadoGitDoProjeto> observarEstado();
    // Puts the files of the task branch back, byte for byte and with their execute bits, to
    // what the published point `ponto` holds; the files must still be as the branch's newest
    // point left them. Before anything changes, a backup of the files as they are (a turn
    // checkpoint "voltar-…", its before-states in the checkpoint vault) is written beside the
    // records as "backup-<id>.json". Answers the backup; nothing when there is nothing to
    // change. Fails with "unknown_checkpoint", "checkpoint_base_changed" (HEAD, the branch or
    // the task branch moved), "user_index_not_clean" (staged changes),
    // "checkpoint_changed_since_task", "checkpoint_blob_mismatch". Runs while git's own
    // "index.lock" and "HEAD.lock" are held ("git_operation_failed" when git holds one).
    QCoro::Task<std::optional<CheckpointDoTurno>> voltar(PontoGitProjeto ponto, bool confirmado);

    // The backups of going back kept in the project, newest first: the first 20 files named
    // "backup-voltar-<µs>-<n>.json" in listing order. A malformed file fails the listing.
    QCoro::Task<QList<CheckpointDoTurno>> listarBackups();
    // Puts the files of a listed backup back as they were before that going back; a file that
    // is no longer what the going back left is a conflict ("checkpoint_changed_since_task").
    // "unknown_checkpoint_backup" for a backup not listed.
    QCoro::Task<ResultadoDeRestauracao> restaurarBackup(CheckpointDoTurno backup, bool confirmado);

    // Joins the newest point of a task branch into the person's branch as one commit on the
    // base ("Lumora: " and the description, by the system's identity) whose blobs are what
    // `git add` of the present files gives under the person's line-ending settings and
    // attributes; the working files stay as they are and the index becomes the commit's
    // tree. The branch moves by compare-and-swap and the index is replaced by renaming
    // git's "index.lock" over it; the step between the two is covered by the record
    // ".lumora/checkpoints/integracao-<id>.json", so that an interrupted join is finished or
    // cancelled by the next one. Nothing happens when the task made no difference.
    // Fails with "checkpoint_base_changed", "checkpoint_not_latest",
    // "checkpoint_changed_since_task", "user_index_not_clean",
    // "checkpoint_conversion_changed", the conversion refusals ("checkpoint_external_filter",
    // "checkpoint_encoding_unsupported", …) and "git_operation_failed".
    QCoro::Task<> juntar(PontoGitProjeto ponto, bool confirmado);
    // Finishes (true) or cancels (false) an interrupted join of `ponto`; false as well when
    // there is none or it is done. "checkpoint_transaction_conflict" when the record, its
    // transaction folder, the index and the branch do not fit together.
    QCoro::Task<bool> recuperarIntegracao(PontoGitProjeto ponto, bool confirmado);

    // What going back to `ponto` would change, read only: the project-relative paths whose
    // content differs between the branch's newest point and `ponto`, each with whether the
    // file exists at `ponto` (false: going back removes it). Empty when nothing differs.
    // Fails as going back does when the point is unknown or the branch has no newest point.
    QCoro::Task<QList<QPair<QString, bool>>> mudancasDoVoltar(PontoGitProjeto ponto);

    // The id of a conversation's turn.
    static QString idDoPonto(const QString& conversa, const QString& turno);
    // The fixed author and committer address of the system's own commits.
    static QString emailDoSistema();

    // Internals the tests reach.
    struct Repositorio {
        QString pastaGit;
        QString pastaGitComum;
        QString base;
        QString branchUsuario;
    };
    QCoro::Task<Repositorio> _raiz();
    QCoro::Task<PoliticaDeConversao> politicaConversaoParaTeste(QStringList caminhos);
    // The text before the tab of the only NUL-ended record of `saida`, whose path must be
    // `caminho`; none for an empty output; "checkpoint_conversion_entry" otherwise.
    static std::optional<QString> registroLiteralParaTeste(const QByteArray& saida, const QString& caminho);
    // Tests stop a join at a named step by throwing here ("indice": writing the new index;
    // "desfazer": moving the branch back after that failed).
    static std::function<void(const char*)>& falhaDeTeste();

private:
    template <typename T> QCoro::Task<T> _exclusivo(std::function<QCoro::Task<T>()> trabalho);
    void _escrita(bool confirmado);
    void _validar() const;
    QCoro::Task<std::optional<PontoGitProjeto>> _registrar(QList<ArquivoDoCheckpoint> arquivos, bool confirmado,
                                                           QString descricao, QString turno, QString conversa);
    QCoro::Task<std::optional<PontoGitProjeto>> _registrarDeNovo(PontoGitProjeto ponto, Repositorio repo);
    QCoro::Task<QList<PontoGitProjeto>> _listar(const Repositorio& repo);
    // The point whose commit is `commit` on `branch`: read by the id its commit carries
    // ("Lumora-Ponto: <id>"), else among the listed ones (points recorded before the id was
    // written into the commit); none when no record is that commit's.
    QCoro::Task<std::optional<PontoGitProjeto>> _pontoDoCommit(QString commit, QString branch,
                                                               const Repositorio& repo);
    QCoro::Task<std::optional<CheckpointDoTurno>> _voltar(PontoGitProjeto ponto);
    QCoro::Task<std::optional<CheckpointDoTurno>> _voltarTravado(PontoGitProjeto ponto, Repositorio repo);
    QCoro::Task<QList<CheckpointDoTurno>> _listarBackups();
    QCoro::Task<ResultadoDeRestauracao> _restaurarBackup(CheckpointDoTurno backup);
    QCoro::Task<> _juntar(PontoGitProjeto ponto);
    QCoro::Task<bool> _recuperar(PontoGitProjeto ponto);
    QCoro::Task<PontoGitProjeto> _conhecido(PontoGitProjeto ponto);
    QCoro::Task<> _conferirArquivos(const PontoGitProjeto& ponto);
    QCoro::Task<> _gravarIntegracao(const QString& id, Json registro);
    void _validarBackup(const CheckpointDoTurno& backup) const;
    // Runs `acao` while git's own "index.lock" and "HEAD.lock" are held and HEAD is still
    // the repository's branch and commit.
    template <typename T> QCoro::Task<T> _comTravas(Repositorio repo, std::function<QCoro::Task<T>()> acao);
    QCoro::Task<std::optional<QString>> _ref(QString referencia);
    QCoro::Task<bool> _publicado(PontoGitProjeto ponto);
    QCoro::Task<QString> _texto(QStringList argumentos, QHash<QString, QString> ambiente = {});
    // The person's branch and HEAD are still those the repository was read with;
    // "checkpoint_base_changed" otherwise.
    QCoro::Task<> _conferirBaseDoUsuario(Repositorio repo);
    QCoro::Task<> _json(QString relativo, Json mapa, bool novo);
    std::optional<QByteArray> _bytes(const QString& relativo, qint64 teto = 8'388'608);
    // `_bytes` where the project lives (over SFTP for an SSH project).
    QCoro::Task<std::optional<QByteArray>> _ler(QString relativo, qint64 teto);
    // Refuses a project-relative path through a symbolic link, where the project lives.
    QCoro::Task<> _semLinkOnde(QString relativo);
    ComandoProjeto _comando() const;
    void _semLink(const QString& relativo);
    // The file names of the records' folder, compared without regard to case; none when the
    // folder is missing.
    QCoro::Task<QStringList> _nomesDosRegistros();
    // Reads a project file where it lives; its content hash must be `esperado`
    // ("checkpoint_changed_since_task" otherwise).
    QCoro::Task<std::optional<QByteArray>> _lerConferindo(QString relativo, QString esperado);
    // The permission bits (0..511) of a file where it lives; none when it reports none.
    QCoro::Task<std::optional<int>> _modoDe(QString absoluto);
    // The project's files as the restores and the exact-bytes application reach them.
    AcessoAosArquivos _acesso() const;

    // The system's private files in the git folder, where the project lives (this computer,
    // or the server over SFTP). A failed step is "git_operation_failed".
    // Creates a new file with the bytes; fails when something is there.
    QCoro::Task<> _criarAdmin(QString caminho, QByteArray bytes);
    // Renames over the target (git's own way of replacing the index).
    QCoro::Task<> _renomearAdmin(QString de, QString para);
    // A whole admin file, never through a link, at most 16 MiB; `conferir` false skips the
    // I/O check (a step that puts things back must not stop halfway).
    QCoro::Task<QByteArray> _lerAdmin(QString caminho, bool conferir = true);
    // Removes one file; a missing file, or one that cannot go, is no failure.
    QCoro::Task<> _removerAdmin(QString caminho);
    QCoro::Task<> _criarPastaAdmin(QString caminho);
    // Removes a folder only when it is empty; never a failure.
    QCoro::Task<> _removerPastaAdmin(QString caminho);
    // Writes a lock file this call holds in place (it stays the same file).
    QCoro::Task<> _escreverTrava(QString caminho, QByteArray bytes);
    QCoro::Task<bool> _ehLink(QString caminho);
    // The four files of a finished join's transaction folder, then the folder.
    QCoro::Task<> _removerTransacao(QString pasta);
    // Creates git's "index.lock" and then "HEAD.lock" in the git folder; the first goes again
    // when the second cannot be made. A lock someone else holds stays where it is.
    QCoro::Task<> _criarTravas(Repositorio repo);
    QString _absoluto(const QString& relativo) const;

    AnfitriaoDosPontosGit& _anfitriao;
    Projeto _projeto;
    Zona _zona;
    std::shared_ptr<ClienteSsh> _cliente;
    std::function<void()> _validarIO;
    QString _pasta;
    // Backup id → absolute path → permission bits before the going back.
    QHash<QString, QHash<QString, int>> _modosPosix;
    // The project command runner every git step goes through (its copies share what it learnt
    // of the repository).
    ComandoProjeto _comandoProjeto;


    QCoro::Task<std::optional<PontoGitProjeto>> _ponto(QString id);

    QCoro::Task<> _canonizarIndice(Repositorio repo, PontoGitProjeto ponto, QString indice,
                                   PoliticaDeConversao politica);
};
