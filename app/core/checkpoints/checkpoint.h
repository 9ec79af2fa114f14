#pragma once

// Checkpoints of agent edits: the turn checkpoint a tool call extends before and after
// each write, its private store (the vault: one folder per turn, one owner-only copy per
// path), the guarded states and writes below undo and review (a file is changed only while
// it still holds the state the caller expects), the all-or-nothing batch of changes with its
// rollback, and undoing a turn (the checkpoint context's guard travels in the zone; the error
// of a turn whose runtime checkpoint was not confirmed is core/diagnostico's). Every
// operation reaches the files through an access of where they live (this computer, an SSH
// server, a paired device's folder).

#include "core/base/fila_serial.h"
#include "core/base/json.h"
#include "core/checkpoints/anfitriao_do_acesso.h"
#include "core/diagnostico/checkpoint_incompleto.h"
#include "core/projetos/projeto.h"
#include "core/registros/zona.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <optional>
#include <variant>

// Raised when a file to read or write through a checkpoint is above 8,388,608 bytes. Its
// text is "O arquivo excede o limite de 8 MiB do checkpoint." translated.
class LeituraDoCheckpointExcedida : public std::exception {
public:
    LeituraDoCheckpointExcedida();
    const char* what() const noexcept override { return _texto.constData(); }
    QString mensagem() const { return QString::fromUtf8(_texto); }

private:
    QByteArray _texto;
};

// One file changed by a turn. Hashes are lower-case hex SHA-256 of the bytes; "-" stands for
// a file that does not exist.
struct ArquivoDoCheckpoint {
    QString caminho;
    // The real project path that receives the file when `caminho` lies in an isolated work
    // area; empty otherwise.
    QString caminhoDestino;
    // Where the before-state is kept, relative to the vault: "<turn folder>/<name>.bin".
    QString referencia;
    bool existia = false;
    // Empty when the file did not exist.
    QString hashAntes;
    // After the turn: "-" when the turn removed it, empty while not recorded.
    QString hashDepois;
    // The expected state of `caminhoDestino`; empty when not recorded.
    QString hashDestinoDepois;
    // Permission bits (0..511) before and after the turn, when known.
    std::optional<int> modoAntesPosix;
    std::optional<int> modoDepoisPosix;
    bool restaurado = false;
    // "pendente", "aceita", "parcial" or "rejeitada".
    QString revisao = QStringLiteral("pendente");
    // Keys of the accepted hunks, in the order they were accepted, without repeats.
    QStringList trechosAceitos;
    QString erro;

    // The state before the turn: `hashAntes`, or "-" when it did not exist.
    QString estadoAntes() const { return existia ? hashAntes : QStringLiteral("-"); }
    // The turn left it otherwise than it found it (content, existence, destination or mode).
    bool mudou() const;
};

// Where a turn changed its files: a folder of this computer (none for a turn without a
// project), an SSH server's folder with its user, host and port, or another device's shared
// folder. An undo acts there only; it never reaches a place the conversation names later.
struct LugarDoCheckpoint {
    // "local", "ssh" or "rede".
    QString onde = QStringLiteral("local");
    QString caminho;
    QString host;
    QString usuario;
    int porta = 22;
    // The owner of a local or shared folder.
    QString dono;

    static LugarDoCheckpoint de(const std::optional<Projeto>& projeto);
    // The same place, as the project's stable identity compares them.
    bool mesmo(const LugarDoCheckpoint& outro) const;
    // "user@host:port/folder", the folder, or "este computador" translated.
    QString descricao() const;
    Json paraJson() const;
    static std::optional<LugarDoCheckpoint> deJson(const Json& objeto);
};

// The checkpoint of one turn: its id is the turn's answer id.
struct CheckpointDoTurno {
    QString id;
    qint64 criadoEm = 0;
    // "ativo", "restaurando", "conflito", "parcial" or "restaurado".
    QString estado = QStringLiteral("ativo");
    QList<ArquivoDoCheckpoint> arquivos;
    // When every change was undone; 0 otherwise.
    qint64 restauradoEm = 0;
    // Where the turn ran; none in checkpoints stored before the place was recorded.
    std::optional<LugarDoCheckpoint> lugar;

    // Not fully restored, and some changed file is not restored yet whose before-state is
    // still at hand (a turn whose vault folder was cleaned up offers no undo it could not do).
    bool podeDesfazer() const;
    ArquivoDoCheckpoint* arquivo(const QString& caminho);
    const ArquivoDoCheckpoint* arquivo(const QString& caminho) const;

    // The stored form (the "checkpoint" of a message's task record): no file bytes, only
    // their digests. `deJson` answers none for anything that is not such an object; it also
    // reads the form earlier versions stored.
    Json paraJson() const;
    static std::optional<CheckpointDoTurno> deJson(const Json& objeto);
};

// What undoing gave.
struct ResultadoDeRestauracao {
    QStringList restaurados;
    // Files refused because they changed after the turn.
    QStringList conflitos;
    QStringList erros;

    bool concluiu() const { return conflitos.isEmpty() && erros.isEmpty(); }
};

// How checkpoint operations reach a project's files (this computer's, an SSH server's, a
// paired device's folder) and the context they run in. Every read, write and removal is
// proven first (the write scope, no link on the way) and the context is validated between
// steps, so a revoked context stops the operation at its next step.
struct AcessoAosArquivos {
    explicit AcessoAosArquivos(AnfitriaoDoAcessoAosArquivos& anfitriao) : anfitriao(&anfitriao) {}

    // What the proofs of every step are asked of; never null.
    AnfitriaoDoAcessoAosArquivos* anfitriao;
    std::optional<Projeto> projeto;
    // The work's context: its checkpoint guard and its write scope are checked at every step.
    Zona zona;
    // Extra checks of the context (a restore's own); each throws to stop.
    QList<std::function<void()>> validadores;
    // The file's bytes, at most 8,388,608 (more raises LeituraDoCheckpointExcedida); none
    // when there is no regular file.
    std::function<QCoro::Task<std::optional<QByteArray>>(QString)> ler;
    // The entry's permission bits (0..511), none when there is none; a paired device's folder
    // throws "checkpoint_mode_unavailable".
    std::function<QCoro::Task<std::optional<int>>(QString)> modo;
    // Refuses a path that runs through a symbolic link.
    std::function<QCoro::Task<>(QString)> semLinks;
    // Writes the whole file, with `modo` when given; `antesDeTrocar` is awaited right before
    // the new content takes the file's place and stops the write by throwing.
    std::function<QCoro::Task<>(QString, QByteArray, std::optional<int>, std::function<QCoro::Task<>()>)>
        gravar;
    std::function<QCoro::Task<>(QString)> remover;

    // The files of this computer (no project).
    static AcessoAosArquivos local(AnfitriaoDoAcessoAosArquivos& anfitriao, Zona zona = {});
};

// A file's state: its bytes and whether it exists.
struct EstadoDoArquivo {
    QByteArray bytes;
    bool existe = false;
};

// One change of a batch: the path must still be in `atual` and is left in `alvo`.
struct TrocaDoCheckpoint {
    QString caminho;
    EstadoDoArquivo atual;
    EstadoDoArquivo alvo;
    // The two states' hashes when the planner already computed them from these very bytes
    // (whole files are hashed again otherwise); empty: computed by the batch.
    QString hashAtual;
    QString hashAlvo;
    // Fetch a state's bytes when the batch is about to write them, for a state given without
    // them (its existence and hash only): a batch of many large files then holds about one
    // file's bytes at a time. What they fetch is written only when it has the state's hash.
    std::function<QCoro::Task<QByteArray>()> bytesAtual;
    std::function<QCoro::Task<QByteArray>()> bytesAlvo;
};

struct OpcoesDeRestauracao {
    // Only files that are the same file as one of these.
    std::optional<QStringList> somente;
    // Absolute path → mode to restore; default: each file's `modoAntesPosix`.
    std::optional<QHash<QString, int>> modosPosix;
    // A second witness of a file's present state: a path whose witness differs is a conflict.
    std::function<QCoro::Task<EstadoDoArquivo>(QString)> lerAtual;
    // Awaited with each path just before it changes; stops the restore by throwing.
    std::function<QCoro::Task<>(QString)> antesDeRestaurar;
    std::function<void()> validar;
};

// Owner-only modes on the vault's own entries, set on the opened entry itself so a
// symbolic link is never followed.
class PermissoesPosixDoCofre {
public:
    // Opens the entry (never through a link; a folder only as a folder), sets 0700 on a
    // folder or 0600 on a file, closes it; true only when all three succeeded.
    static bool proteger(const QString& caminho, bool pasta);
};

class Checkpoints {
public:
    // Files larger than this are not kept for undo.
    static constexpr qint64 kLimiteDeBytes = 8'388'608;
    // The present bytes a restore keeps in memory for its rollback; beyond that they wait in
    // owner-only copies in the vault until the restore ends.
    static constexpr qint64 kBytesDoRollbackEmMemoria = 8'388'608;
    // The vault's budget, spent when a checkpoint's folder is made. Each kind (a turn's, a
    // command's capture "comando-…", a going-back backup "voltar-…") of each conversation
    // keeps its newest 40 folders, so commands never take a turn's undo away, nor one
    // conversation another's; folders an earlier version left without a mark are a group of
    // their own. Beyond that, folders untouched for 30 days go, and, while the vault holds
    // more than 2 GiB, the oldest ones. A conversation's newest turn never goes, nor the
    // folder being recorded.
    static constexpr int kTurnosGuardados = 40;
    static constexpr int kDiasGuardados = 30;
    static constexpr qint64 kBytesDoCofre = 2'147'483'648;

    // The checkpoint with the before-state of `chave` recorded the first time that key is
    // seen; created (state "ativo") when there is none. Refuses a file above the limit, and
    // a mode outside 0..511 or given for a file that did not exist ("invalid_checkpoint_modes").
    // `conversa` is the conversation the checkpoint belongs to (its budget); empty when unknown.
    static CheckpointDoTurno guardarAntes(std::optional<CheckpointDoTurno> checkpoint,
                                          const QByteArray& antes, const QString& chave, bool existia,
                                          const QString& turnoId, std::optional<int> modoAntesPosix = {},
                                          const QString& conversa = {});
    // Records the after-state of an entry (its review starts again); fails when the path has
    // no entry.
    static void guardarDepois(CheckpointDoTurno& checkpoint, const QString& caminho,
                              const QByteArray& depois, std::optional<int> modoDepoisPosix = {});
    // Records that the file no longer exists after the turn; none when the path has no entry.
    static void guardarAusenciaDepois(CheckpointDoTurno& checkpoint, const QString& caminho);
    // The requested path when it is absolute and names the same file as the resolved one,
    // else the resolved path.
    static QString caminhoDoManifesto(const std::optional<QString>& pedido, const QString& resolvido);

    // Whether two paths name the same file by their spelling: repeated separators, "."
    // and ".." folded (no link followed, nothing made absolute); a Windows-looking path
    // also splits at "/" and compares without letter case.
    static bool mesmoCaminho(const QString& a, const QString& b);
    static QString identidadeDoCaminho(const QString& caminho);

    // The vault: "checkpoints" in Application Support, owner only (0700 folders, 0600
    // copies). The before-bytes stay there in clear, also of secret files (.env), until
    // their turn folder is one of the oldest beyond 40: the modes are their only guard.
    static QString pastaDoCofre();
    // Whether `caminho` is selected by `somente` (none selects every file).
    static bool contemCaminho(const std::optional<QStringList>& somente, const QString& caminho);

    // SHA-256 hex of the bytes; the state hash ("-" for a missing file).
    static QString hash(const QByteArray& bytes);
    static QString hashEstado(const std::optional<QByteArray>& bytes);
    static QString hashEstado(const EstadoDoArquivo& estado);

    // Puts back the before-state of the selected changed files that are not restored yet,
    // all or nothing. A file whose present state is not what the turn left (the person
    // edited it since) makes the whole restore a conflict (estado "conflito"): nothing is
    // written. A failure while writing rolls back what the batch wrote (estado "parcial").
    // Every before-state is proven before anything is written and read again as its file is
    // written, so the restore holds about one file's bytes at a time whatever the batch's
    // size. `checkpoint` must outlive the call.
    static QCoro::Task<ResultadoDeRestauracao> restaurarEm(AcessoAosArquivos acesso,
                                                           CheckpointDoTurno& checkpoint,
                                                           OpcoesDeRestauracao opcoes);
    // This computer's files, waited for here.
    static ResultadoDeRestauracao restaurar(AnfitriaoDoAcessoAosArquivos& anfitriao,
                                            CheckpointDoTurno& checkpoint,
                                            const std::optional<QStringList>& somente = std::nullopt);

    // "ativo" (restauradoEm cleared) while some changed file is not restored, else
    // "restaurado" with restauradoEm now.
    static void atualizarEstadoDoTurno(CheckpointDoTurno& checkpoint);

    // ---- The layer below restore and review (the review operations use it too)

    // Runs the restore and review writes of the process one after another.
    template <typename T> static QCoro::Task<T> exclusivo(std::function<QCoro::Task<T>()> acao);
    // The context guard, the extra checks and the write scope; throws to stop.
    static void validarContexto(const AcessoAosArquivos& acesso);
    // Proves the path may be touched: covered by the write scope, no link on the way.
    static QCoro::Task<> validarAlvo(const AcessoAosArquivos& acesso, QString caminho);
    static QCoro::Task<EstadoDoArquivo> lerAtual(const AcessoAosArquivos& acesso, QString caminho);
    static QCoro::Task<std::optional<int>> modoAtual(const AcessoAosArquivos& acesso, QString caminho);
    // "O arquivo mudou depois deste turno. Revise novamente." when the state differs.
    static QCoro::Task<> conferirAtual(const AcessoAosArquivos& acesso, QString caminho, QString esperado);
    // "checkpoint_mode_changed" when a mode is read and differs from the expected one.
    static QCoro::Task<> conferirModo(const AcessoAosArquivos& acesso, QString caminho,
                                      std::optional<int> esperado);
    // Writes only while the file still holds `hashEsperado` (and `modoEsperado`), checked
    // right before the replace.
    static QCoro::Task<> gravarAtual(const AcessoAosArquivos& acesso, QString caminho, QByteArray bytes,
                                     QString hashEsperado, std::optional<int> modoEsperado,
                                     std::optional<int> novoModo);
    static QCoro::Task<> removerAtual(const AcessoAosArquivos& acesso, QString caminho, QString hashEsperado,
                                      std::optional<int> modoEsperado);
    // The before-state's bytes, proven against `hashAntes` (empty for a file that did not exist).
    static QByteArray antes(const ArquivoDoCheckpoint& arquivo);
    // The vault file of the before-state, proven to lie inside the vault.
    static QString snapshot(const ArquivoDoCheckpoint& arquivo);
    // A local file's bytes, refusing more than the limit (LeituraDoCheckpointExcedida).
    static QByteArray lerLocalLimitado(const QString& caminho);

    // Applies the batch all or nothing: every path (and every pair of `conferir`) is checked
    // before and after; when a change fails, those already made are undone (never over a file
    // that changed again meanwhile) and the first failure is thrown, with " · rollback: " and
    // the undo failures when some undo failed.
    static QCoro::Task<> aplicarTrocas(const AcessoAosArquivos& acesso, QList<TrocaDoCheckpoint> trocas,
                                       QHash<QString, int> modosAtuais,
                                       std::optional<QHash<QString, int>> modosAlvo,
                                       std::function<QCoro::Task<>(QString)> antesDeTrocar,
                                       QList<QPair<QString, QString>> conferir);
    static QCoro::Task<> trocarEstado(const AcessoAosArquivos& acesso, QString caminho, EstadoDoArquivo alvo,
                                      QString hashEsperado, std::optional<int> modoEsperado,
                                      std::optional<int> novoModo);

private:
    static FilaSerial& _fila();
};

template <typename T> QCoro::Task<T> Checkpoints::exclusivo(std::function<QCoro::Task<T>()> acao) {
    co_return co_await _fila().executar<T>(std::move(acao));
}
