/*
 * Runs git under an absolute deadline and a size cap on each output stream, and uses that to
 * refresh a linked worktree's index while proving that its tree stays equal to HEAD's.
 * _gitPrivadoLimitado starts the process, gathers both streams in a state shared with the signal
 * handlers, and gives a result without exit code when the run cannot be used.
 * _refrescarIndicePrivado builds the options that switch off the repository's own programs, stages
 * the entries in batches and compares the trees. It reports its failures by throwing short codes,
 * and one deadline covers all its runs.
 */
#include "core/projetos/isolamento_git_privado.h"

#include "core/base/erros.h"
#include "core/base/espera_com_prazo.h"
#include "core/base/relogio.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>

#include <memory>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace IsolamentoGit {

namespace {

// Callers rely on it not returning: the lines after a failed check assume that the check held.
[[noreturn]] void falha(const char* codigo) {
    throw ErroDeEstado(QString::fromLatin1(codigo));
}

// One stream of a run: its chunks while they fit the cap. A chunk that would pass it
// fails the stream; after the stream failed, further chunks are dropped.
struct Fluxo {
    QByteArray bytes;
    qint64 limite = 0;
    bool estourou = false;
    // False when the chunk made the stream pass its cap.
    bool receber(const QByteArray& pedaco) {
        if (estourou) return false;
        // Reaching the cap exactly is allowed: with a limit of 10 and 8 bytes held, a chunk of 2
        // fits and a chunk of 3 fails the stream.
        if (bytes.size() + pedaco.size() > limite) {
            estourou = true;
            bytes.clear();
            return false;
        }
        bytes.append(pedaco);
        return true;
    }
};

struct Execucao {
    Fluxo saida{{}, kLimiteDaSaidaPrivada};
    Fluxo erro{{}, kLimiteDosErrosPrivados};
};

// The deadline is a point on the clock, not a duration, so several runs can share it; once it has
// passed the answer is 0, not a negative wait.
qint64 restanteAte(qint64 prazoMs) {
    return std::max<qint64>(0, prazoMs - relogio::agoraMs());
}

} // namespace

QCoro::Task<GitResult> _gitPrivadoLimitado(QString pasta, QStringList argumentos, qint64 prazoMs) {
    // The common answer for a passed deadline, a failed start, a stream over its cap, a crash or
    // invalid text: `ok` false and no `codigo`. A git that ran and refused has its exit code
    // instead.
    const GitResult falhou;
    if (relogio::agoraMs() >= prazoMs) co_return falhou;
    auto processo = std::make_unique<QProcess>();
    QProcess* p = processo.get();
    p->setWorkingDirectory(pasta);
    // Git's standard input is closed from the start: nothing can wait on it.
    p->setStandardInputFile(QProcess::nullDevice());
    // The handlers hold a share of this state, so the buffers live as long as the connections do.
    auto estado = std::make_shared<Execucao>();
    // A stream over its cap kills git at once (SIGKILL).
    QObject::connect(p, &QProcess::readyReadStandardOutput, p, [p, estado] {
        if (!estado->saida.receber(p->readAllStandardOutput())) p->kill();
    });
    QObject::connect(p, &QProcess::readyReadStandardError, p, [p, estado] {
        if (!estado->erro.receber(p->readAllStandardError())) p->kill();
    });
    // With literal pathspecs an entry such as "a*.txt" names that one file instead of matching a
    // pattern.
    p->start(u"git"_s, QStringList{u"--literal-pathspecs"_s} + argumentos, QIODevice::ReadOnly);
    const qint64 restante = restanteAte(prazoMs);
    const bool terminou = co_await espera_com_prazo::fimDoProcessoOuPrazo(p, restante);
    if (p->error() == QProcess::FailedToStart) co_return falhou;
    bool ok = terminou && p->state() == QProcess::NotRunning;
    if (ok) {
        // Picks up what arrived after the last signal. The overflow test must follow these reads,
        // since they too can pass the cap.
        estado->saida.receber(p->readAllStandardOutput());
        estado->erro.receber(p->readAllStandardError());
        ok = !estado->saida.estourou && !estado->erro.estourou && p->exitStatus() == QProcess::NormalExit;
    }
    QString texto;
    if (ok) {
        // A stateless decoder reports a sequence cut off at the end as an error instead of waiting
        // for more bytes. The text must be decoded before hasError is asked.
        QStringDecoder estrito(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        texto = estrito.decode(estado->saida.bytes);
        ok = !estrito.hasError();
    }
    if (ok) {
        GitResult r;
        r.codigo = p->exitCode();
        r.ok = *r.codigo == 0;
        // Standard output alone and untrimmed, unlike _git: NUL separators survive, and callers
        // trim line endings themselves.
        r.saida = texto;
        co_return r;
    }
    QObject::disconnect(p, &QProcess::readyReadStandardOutput, nullptr, nullptr);
    QObject::disconnect(p, &QProcess::readyReadStandardError, nullptr, nullptr);
    if (p->state() != QProcess::NotRunning) {
        p->kill();
        // This wait has its own allowance on top of prazoMs, so a call can end somewhat after its
        // deadline.
        const bool morreu = co_await espera_com_prazo::fimDoProcessoOuPrazo(p, kEsperaDoGitMortoMs);
        if (!morreu) {
            // Destroying a running QProcess would wait for it: it goes when it finally ends.
            QObject::connect(p, &QProcess::finished, p, &QObject::deleteLater);
            // Ownership passes to the deleteLater connection made just before; without the
            // release, the throw below would destroy a process that is still running.
            processo.release();
            falha("checkpoint_private_git_not_terminated");
        }
    }
    co_return falhou;
}

// Splits the entries so that each `git add` command line stays under the limit. The count starts
// from the prefix in each batch because each batch is a separate command that repeats it.
QList<QStringList> lotesDeAdicao(qsizetype tamanhoDoPrefixo, const QStringList& entradas) {
    QList<QStringList> lotes;
    QStringList lote;
    qsizetype contador = tamanhoDoPrefixo;
    for (const QString& entrada : entradas) {
        // Each entry counts its length plus 4: after a prefix of 100, two entries of 6 characters
        // bring the count to 120. An entry too long for the limit still goes out in a batch of its
        // own, and the empty test keeps an empty batch from being emitted before it.
        if (contador + entrada.size() + 4 > kLimiteDoLoteDeAdicao && !lote.isEmpty()) {
            lotes << lote;
            lote.clear();
            contador = tamanhoDoPrefixo;
        }
        lote << entrada;
        contador += entrada.size() + 4;
    }
    if (!lote.isEmpty()) lotes << lote;
    return lotes;
}

// Restages tracked entries whose contents should be unchanged, then checks that the index still
// writes HEAD's tree. `conferir` may be empty; when set it runs at the start and after each git
// run, and it can stop the work by throwing.
QCoro::Task<> _refrescarIndicePrivado(QString worktree, QStringList entradas, std::function<void()> conferir,
                                      qint64 prazoMs) {
    if (entradas.isEmpty()) co_return;
    if (conferir) conferir();
    // A linked worktree's ".git" is the pointer file; a link is not followed.
    const QString ponteiro = worktree + u"/.git"_s;
    struct stat s {};
    // A main repository, where ".git" is a folder, is refused here along with links and missing
    // paths.
    if (::lstat(QFile::encodeName(ponteiro).constData(), &s) != 0 || !S_ISREG(s.st_mode))
        falha("checkpoint_private_index_unavailable");
    // Hooks are looked up inside a file, so none can run.
    QStringList prefixo{u"-c"_s, u"core.fsmonitor=false"_s, u"-c"_s, u"core.hooksPath="_s + ponteiro};
    // Takes `prefixo` by reference on purpose: the filter options appended further down then apply
    // to the later runs, while the query for the filters runs without them.
    auto rodar = [&](QStringList argumentos) -> QCoro::Task<GitResult> {
        GitResult r = co_await _gitPrivadoLimitado(worktree, prefixo + argumentos, prazoMs);
        if (conferir) conferir();
        co_return r;
    };

    static const QRegularExpression nomeDoFiltro(u"^filter\\.(.+)\\.(clean|smudge|process|required)$"_s,
                                                 QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression driverSeguro(u"^[A-Za-z0-9_.-]+$"_s);
    const QStringList consulta{u"config"_s, u"--null"_s, u"--name-only"_s, u"--get-regexp"_s,
                               u"^filter\\..*\\.(clean|smudge|process|required)$"_s};
    const GitResult filtros = co_await rodar(consulta);
    // `git config --get-regexp` exits with 1 when nothing matches, so code 1 with empty output
    // means no filters. Another failure stops the work, as unknown filters could not be switched
    // off.
    if (!filtros.ok && !(filtros.codigo == 1 && filtros.saida.isEmpty()))
        falha("checkpoint_filter_config_unavailable");
    QStringList drivers;
    for (const QString& nome : filtros.saida.split(QChar(0), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = nomeDoFiltro.match(nome);
        // The name is spliced into a "-c key=value" option, where an equals sign would end the key
        // early, so a driver with unusual characters stops the work instead of being skipped.
        if (!m.hasMatch() || !driverSeguro.match(m.captured(1)).hasMatch())
            falha("checkpoint_filter_config_unavailable");
        // A driver usually sets several keys: filter.lfs.clean and filter.lfs.smudge both give
        // "lfs", which is listed once.
        if (!drivers.contains(m.captured(1))) drivers << m.captured(1);
    }
    // Empty clean and process commands and no requirement: contents are staged exactly as
    // they are on disk.
    for (const QString& d : std::as_const(drivers))
        prefixo << u"-c"_s << u"filter."_s + d + u".clean="_s << u"-c"_s << u"filter."_s + d + u".process="_s
                << u"-c"_s << u"filter."_s + d + u".required=false"_s;
    // Measured after the driver options are in, because this full prefix is what each batch has to
    // carry.
    const qsizetype tamanhoDoPrefixo = prefixo.join(u' ').size();
    if (tamanhoDoPrefixo > kLimiteDoPrefixoPrivado) falha("checkpoint_filter_config_limit");

    // Covers tree ids of 40 hex digits (SHA-1) and of 64 (SHA-256).
    static const QRegularExpression idDeArvore(u"^[0-9a-f]{40,64}$"_s);
    const QStringList argsArvore{u"rev-parse"_s, u"HEAD^{tree}"_s};
    const GitResult arvore = co_await rodar(argsArvore);
    const QString esperada = arvore.saida.trimmed();
    if (!arvore.ok || !idDeArvore.match(esperada).hasMatch()) falha("checkpoint_private_index_unavailable");

    for (const QStringList& lote : lotesDeAdicao(tamanhoDoPrefixo, entradas)) {
        // -u stages files git already tracks and adds no new ones; the double dash keeps an entry
        // that starts with a hyphen from being read as an option.
        const QStringList argsAdicao = QStringList{u"add"_s, u"-u"_s, u"--"_s} + lote;
        const GitResult adicao = co_await rodar(argsAdicao);
        if (!adicao.ok) falha("checkpoint_private_index_unavailable");
    }
    const QStringList argsEscrita{u"write-tree"_s};
    const GitResult escrita = co_await rodar(argsEscrita);
    // The same tree id means that staging changed no contents. An edited or deleted file among the
    // entries gives another id and ends in this error.
    if (!escrita.ok || escrita.saida.trimmed() != esperada) falha("checkpoint_private_index_changed");
}

} // namespace IsolamentoGit
