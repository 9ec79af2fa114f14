#pragma once

// git work of the projects wing on this computer: git runs through the kernel's one git
// executor (core/nucleo/git.h: the base environment, none of a repository's own programs,
// nothing that stops to ask), the forges' command lines (gh, glab) on the process runner with
// the same base environment.
// Both output streams are drained at once and capped, and the result says whether its
// text is complete. Beside the runner: the parallel work areas of worker tasks, the
// exclusive section every change of their repositories runs in, and the snapshot a
// person confirms before such a change.
//
// Not yet: parallel areas are created only by the workers service's `iniciarTarefaParalela` (the
// executor channel's parallel.create calls it).

#include "core/base/fila_serial.h"
#include "core/base/json.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

// What one program run gave back. Results built elsewhere (an SSH runner, a caller) keep
// both flags false.
struct ResultadoDeProcesso {
    qint64 pid = 0;
    int codigo = -1;
    QString saida;
    QString erro;
    // Either stream passed the byte cap and was cut.
    bool saidaGitTruncada = false;
    // Either stream was not valid UTF-8 (malformed bytes read as U+FFFD).
    bool utf8GitInvalido = false;
};

// A runner of one program (name, arguments, folder).
using ExecutorDeGit = std::function<QCoro::Task<ResultadoDeProcesso>(QString, QStringList, QString)>;

// A failed step of git work: a lower-case code, and a detail that is empty except for
// "git" (git's own message) and "cli_git_ausente" (the missing program's name).
class FalhaGitParalelo : public std::runtime_error {
public:
    FalhaGitParalelo(QString codigo, QString detalhe = {});
    const QString codigo;
    const QString detalhe;
    // The code, then ": " and the detail when there is one.
    QString toString() const;
    // The sentence a person reads for the code, translated.
    QString frase() const;
    // The sentence of a code that has one of its own, translated; empty for any other code
    // ("git" and unknown codes included).
    static QString fraseDe(const QString& codigo);
};

// A runner's deadline ran out: before a child was started, or while it ran (then the
// child was killed).
class PrazoDoGitEsgotado : public std::runtime_error {
public:
    explicit PrazoDoGitEsgotado(qint64 prazoMs);
    const qint64 prazoMs;
};

namespace SaidaProcessoGit {
inline bool saidaGitTruncada(const ResultadoDeProcesso& r) {
    return r.saidaGitTruncada;
}
inline bool utf8GitInvalido(const ResultadoDeProcesso& r) {
    return r.utf8GitInvalido;
}
} // namespace SaidaProcessoGit

namespace git_paralelo {

// Limit of one run.
constexpr qint64 kPrazoMs = 180'000;
// Bytes kept of each output stream.
constexpr qint64 kLimiteDeBytes = 524'288;
// Bytes a raw run (a blob, a tree listing) may give before it fails as incomplete.
constexpr qint64 kLimiteBrutoDeBytes = 512LL * 1024 * 1024;

// The application's variables a child may see: PATH, HOME, the Windows folders, TMP,
// TEMP, TMPDIR, LANG, LANGUAGE, TZ (any case of the name) and every LC_ one.
QMap<QString, QString> ambienteBaseGit();
QMap<QString, QString> ambienteBaseGit(const QMap<QString, QString>& aplicacao);

// The absolute path of git, gh or glab on the PATH of `ambiente` (links resolved, some
// execute bit set); any other name is given back unchanged. Throws FalhaGitParalelo
// "cli_git_ausente" with the name when none qualifies.
QString resolverExecutavelGit(const QString& nome, const QMap<QString, QString>& ambiente);

// The 25 options put before every git command.
QStringList prefixoSeguroGit();
// The configuration query whose answer (names split by NUL) tells which of a repository's
// own programs (filters, merge drivers, its ssh command) a run must switch off, and the
// options that switch off the ones it names. Every git this system starts, here or on an
// SSH server, is given them.
QStringList perguntaDosProgramasDoRepositorio();
QStringList neutralizadoresDe(const QString& nomes);

// Runs `executavel` in `pasta` with the base environment, `ambiente` laid over it (its
// values win; of them only those that choose the repository or its configuration reach the
// configuration query), within `prazoMs`. A non-zero
// exit code is a result. git, named bare or by a path to it, runs through the kernel's git
// executor; any other program (gh, glab) through the process runner. Throws
// PrazoDoGitEsgotado, FalhaGitParalelo "config_git", "assinatura_git", "filtro_git" or
// "cli_git_ausente", or the failure to start.
QCoro::Task<ResultadoDeProcesso> executarGitLocalCom(QString executavel, QStringList argumentos, QString pasta,
                                                     QMap<QString, QString> ambiente, qint64 prazoMs);
// The same with no extra environment and the 180-second deadline.
QCoro::Task<ResultadoDeProcesso> executarGitLocal(QString executavel, QStringList argumentos, QString pasta);

// What one git run gave back as bytes (a blob, a tree listing split at NUL characters).
struct ResultadoBrutoDeGit {
    int codigo = -1;
    QByteArray saida;
    QString erro;
};

// Runs git in `pasta` as executarGitLocal does (base environment, safety prefix, signing
// check, filters and drivers switched off), with `ambiente` added to the environment
// (GIT_INDEX_FILE, …), and answers its standard output as bytes; past kLimiteBrutoDeBytes it
// throws FalhaGitParalelo "saida_git_incompleta".
QCoro::Task<ResultadoBrutoDeGit> executarGitBruto(QStringList argumentos, QString pasta,
                                                 QHash<QString, QString> ambiente);
inline QCoro::Task<ResultadoBrutoDeGit> executarGitBruto(QStringList argumentos, QString pasta) {
    return executarGitBruto(std::move(argumentos), std::move(pasta), QHash<QString, QString>());
}

// Copies the index of the repository at `pasta` to `destino` (a file in a private folder of
// the caller's), for runs that add entries (intent-to-add, a snapshot's tree) through
// GIT_INDEX_FILE without taking or changing the index the person and their tools use: no
// git of theirs meets our run at its lock, and their staging stays as they left it. The
// copy's file stamps spare hashing unchanged files. The index is read beneath its own folder
// within a ceiling (a link out, a FIFO or a device where it should be is no index); with none
// copied, git reads the missing file as an empty index. False when git could not name it.
QCoro::Task<bool> copiarIndicePrivado(QString pasta, QString destino, QHash<QString, QString> ambiente = {});

ResultadoDeProcesso resultadoProcessoGit(qint64 pid, int codigo, QString saida, QString erro, bool truncada,
                                         bool utf8Invalido);

// Waits for every task, then gives their results in order or throws the first failure;
// no task is left running on a runner that may go away with its caller.
template <typename T> QCoro::Task<std::vector<T>> esperarTodos(std::vector<QCoro::Task<T>> tarefas) {
    std::vector<T> resultados;
    std::exception_ptr primeiro;
    for (auto& t : tarefas) {
        try {
            resultados.push_back(co_await std::move(t));
        } catch (...) {
            if (!primeiro) primeiro = std::current_exception();
            resultados.emplace_back();
        }
    }
    if (primeiro) std::rethrow_exception(primeiro);
    co_return resultados;
}

// True for a branch or reference name safe to hand to git.
bool referenciaGitSegura(const QString& nome);

// The GitHub and GitLab hosts, lower case.
inline constexpr char16_t kHostGithub[] = u"github.com";
inline constexpr char16_t kHostGitlab[] = u"gitlab.com";

} // namespace git_paralelo

// The parallel work area of a worker task: a worktree on its own branch of the origin
// repository. Stored in the task record.
struct AreaGitParalela {
    QString id;
    // The real path of the origin repository's top folder.
    QString origem;
    // The worktree the worker edits.
    QString caminho;
    QString branch;
    QString branchBase;
    QString commitBase;

    bool operator==(const AreaGitParalela&) const = default;

    Json toJson() const;
    // None unless all six keys hold non-empty strings, the base commit is 40 or 64 hex
    // digits and both branches are safe references.
    static std::optional<AreaGitParalela> deJson(const Json& j);
};

// The exclusive section being held: the repository's common git folder, and whether the
// section still runs.
struct LockGitParalelo {
    QString diretorioComum;
    bool ativo = false;
};
using SecaoGitParalela = std::shared_ptr<LockGitParalelo>;

// What a person is shown and confirms before a change of a work area or its origin.
struct FotografiaGitParalela {
    // SHA-256 of everything git would act on, 64 lower-case hex digits.
    QString assinatura;
    QString descricao;
};

namespace git_paralelo {

constexpr qint64 kLimiteNaoRastreado = 2'097'152;
constexpr qint64 kLimiteNaoRastreados = 8'388'608;

// Snapshot of the area's worktree and then its origin. Throws FalhaGitParalelo
// "saida_git_incompleta" for anything it cannot describe completely and safely.
QCoro::Task<FotografiaGitParalela> fotografiaGitParalelo(AreaGitParalela area, ExecutorDeGit executar);

// True for a plain public https address of GitHub or GitLab (no user, query, fragment,
// port other than 443).
bool enderecoPublico(const QString& endereco);

} // namespace git_paralelo

// Creating, checking, rebasing and merging back parallel work areas. Every step that
// touches an origin repository runs inside its exclusive section: one queue for the whole
// application (in the order asked, whatever the repository) plus a lock file in the
// repository's common git folder that keeps other processes out.
class GitParalelo {
public:
    GitParalelo();
    explicit GitParalelo(ExecutorDeGit executar);

    using Conferir = std::function<void()>;
    using Revalidar = std::function<QCoro::Task<>()>;

    // The area is on its branch (also mid-rebase), in the origin's repository, at its
    // top folder, and its base commit exists; else "area_divergente".
    QCoro::Task<> validar(AreaGitParalela area) const;
    // `validar`, and the origin is still on the base branch ("destino_mudou").
    QCoro::Task<> validarDestino(AreaGitParalela area) const;

    // What `criar` needs of the origin, checked without creating anything and outside the
    // section (so a person hears of it before being asked anything): `origem` is a
    // repository's top folder ("raiz_do_repositorio"), clean ("alteracoes_pendentes",
    // "operacao_pendente") and on a branch ("branch_base"). Answers the origin's real path and
    // its branch.
    QCoro::Task<std::pair<QString, QString>> conferirOrigem(QString origem) const;
    // A new branch and worktree from the origin's HEAD, under the real `raiz`.
    QCoro::Task<AreaGitParalela> criar(Conferir conferir, QString titulo, QString origem, QString raiz,
                                       Revalidar revalidarGit) const;
    // Rebases the area onto the origin's HEAD. Each of these three, given the section it
    // is called from (`dentro`), runs inside it instead of queueing behind it.
    QCoro::Task<ResultadoDeProcesso> rebase(AreaGitParalela area, Conferir conferir,
                                            SecaoGitParalela dentro = {}) const;
    // Merges the area's HEAD into the origin (--no-ff).
    QCoro::Task<ResultadoDeProcesso> integrar(AreaGitParalela area, Conferir conferir,
                                              SecaoGitParalela dentro = {}) const;
    // Continues or aborts the merge or rebase left in the area (or in the origin).
    QCoro::Task<ResultadoDeProcesso> finalizarOperacao(AreaGitParalela area, bool abortar, Conferir conferir,
                                                       bool noDestino, SecaoGitParalela dentro = {}) const;
    // "merge", "rebase" or empty.
    QCoro::Task<QString> operacaoPendente(QString pasta) const;

    // Runs `operacao` inside the origin's section only when a fresh snapshot still has the
    // confirmed signature ("destino_mudou" otherwise, nothing run).
    template <typename T>
    QCoro::Task<T> executarConfirmado(std::function<QCoro::Task<T>()> operacao, AreaGitParalela area,
                                      QString assinaturaConfirmada, Conferir conferir,
                                      Revalidar revalidar) const;
    // The same, the operation given the section it runs in (for the steps above that take one).
    template <typename T>
    QCoro::Task<T> executarConfirmadoNaSecao(std::function<QCoro::Task<T>(SecaoGitParalela)> operacao,
                                             AreaGitParalela area, QString assinaturaConfirmada, Conferir conferir,
                                             Revalidar revalidar) const;

    // Runs `corpo` inside the exclusive section of the repository holding `pasta`. A call
    // made from inside a section (`dentro`) runs at once on the same repository and
    // raises "destino_mudou" on another; it never queues.
    template <typename T>
    QCoro::Task<T> exclusivoParaTeste(QString pasta, std::function<QCoro::Task<T>(SecaoGitParalela)> corpo,
                                      SecaoGitParalela dentro) const;

    // The branch slug of a title: lower case, runs of other characters as one "-", at most
    // 40 characters; "tarefa" when nothing is left.
    static QString slugDoTitulo(const QString& titulo);

    QCoro::Task<ResultadoDeProcesso> _git(QString pasta, QStringList argumentos) const;
    // Trimmed standard output; "git" with git's message for a non-zero exit,
    // "saida_git_incompleta" for cut or undecodable output.
    QCoro::Task<QString> lerParaTeste(QString pasta, QStringList argumentos) const;

    const ExecutorDeGit& executor() const { return _executar; }

private:
    QCoro::Task<QString> _diretorioComum(QString pasta) const;
    // Holds the lock file of `diretorioComum` until destroyed; throws when another process
    // holds it.
    class TravaDeArquivo;
    static std::shared_ptr<TravaDeArquivo> _travar(const QString& diretorioComum);
    static FilaSerial& _fila();

    QCoro::Task<AreaGitParalela> _criar(Conferir conferir, QString titulo, QString origem, QString raiz,
                                        Revalidar revalidarGit) const;
    QCoro::Task<ResultadoDeProcesso> _rebase(AreaGitParalela area, Conferir conferir, bool integrar) const;
    QCoro::Task<ResultadoDeProcesso> _finalizar(AreaGitParalela area, bool abortar, Conferir conferir,
                                                bool noDestino) const;

    ExecutorDeGit _executar;

    // No change, untracked file or pending merge or rebase.
    QCoro::Task<> _limpo(QString pasta) const;
};

template <typename T>
QCoro::Task<T> GitParalelo::exclusivoParaTeste(QString pasta,
                                               std::function<QCoro::Task<T>(SecaoGitParalela)> corpo,
                                               SecaoGitParalela dentro) const {
    if (dentro && dentro->ativo) {
        const QString comum = co_await _diretorioComum(pasta);
        if (!dentro->ativo || comum != dentro->diretorioComum) throw FalhaGitParalelo(QStringLiteral("destino_mudou"));
        co_return co_await corpo(dentro);
    }
    const GitParalelo eu = *this;
    std::function<QCoro::Task<T>()> passo = [eu, pasta, corpo]() -> QCoro::Task<T> {
        const QString comum = co_await eu._diretorioComum(pasta);
        const std::shared_ptr<TravaDeArquivo> trava = _travar(comum);
        auto secao = std::make_shared<LockGitParalelo>(LockGitParalelo{comum, true});
        struct Fim {
            SecaoGitParalela s;
            ~Fim() { s->ativo = false; }
        } fim{secao};
        co_return co_await corpo(secao);
    };
    co_return co_await _fila().executar<T>(std::move(passo));
}

template <typename T>
QCoro::Task<T> GitParalelo::executarConfirmado(std::function<QCoro::Task<T>()> operacao, AreaGitParalela area,
                                               QString assinaturaConfirmada, Conferir conferir,
                                               Revalidar revalidar) const {
    std::function<QCoro::Task<T>(SecaoGitParalela)> naSecao = [operacao](SecaoGitParalela) { return operacao(); };
    co_return co_await executarConfirmadoNaSecao<T>(std::move(naSecao), std::move(area),
                                                    std::move(assinaturaConfirmada), std::move(conferir),
                                                    std::move(revalidar));
}

template <typename T>
QCoro::Task<T> GitParalelo::executarConfirmadoNaSecao(std::function<QCoro::Task<T>(SecaoGitParalela)> operacao,
                                                      AreaGitParalela area, QString assinaturaConfirmada,
                                                      Conferir conferir, Revalidar revalidar) const {
    const GitParalelo eu = *this;
    std::function<QCoro::Task<T>(SecaoGitParalela)> corpo =
        [eu, operacao, area, assinaturaConfirmada, conferir, revalidar](SecaoGitParalela secao) -> QCoro::Task<T> {
        conferir();
        if (revalidar) co_await revalidar();
        conferir();
        const FotografiaGitParalela agora = co_await git_paralelo::fotografiaGitParalelo(area, eu._executar);
        conferir();
        if (agora.assinatura != assinaturaConfirmada) throw FalhaGitParalelo(QStringLiteral("destino_mudou"));
        T valor = co_await operacao(secao);
        conferir();
        co_return valor;
    };
    const SecaoGitParalela fora;
    co_return co_await exclusivoParaTeste<T>(area.origem, std::move(corpo), fora);
}
