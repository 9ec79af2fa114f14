/*
 * Runs git under one absolute deadline and uses those runs to restage a worktree's files, then
 * checks that its index still describes HEAD. Every run goes through one coroutine that turns the
 * deadline into remaining time, hands the request to the executor and reduces the outcome to a
 * result or an exception. The refresh builds up a shared option prefix, and its order matters: the
 * configured filters are read first, their switches join the prefix, and only then are paths
 * staged. HEAD's tree id is read before staging and compared with the index's tree at the end.
 */
#include "core/isolamento/isolamento_git_privado.h"

#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/nucleo/git.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace IsolamentoGit {

namespace {

[[noreturn]] void falha(const char* codigo) {
    throw ErroDeEstado(QString::fromLatin1(codigo));
}

qint64 restanteAte(qint64 prazoMs) {
    return std::max<qint64>(0, prazoMs - relogio::agoraMs());
}

} // namespace

namespace {

// Ordinary failures come back as the untouched `falhou`; only a process tree not confirmed as
// ended throws. Parameters are taken by value because the coroutine can suspend while still
// needing them.
QCoro::Task<GitResult> gitPrivado(QString pasta, QStringList argumentos, qint64 prazoMs,
                                  std::optional<QStringList> neutralizadores) {
    const GitResult falhou;
    const qint64 restante = restanteAte(prazoMs);
    if (restante <= 0) co_return falhou;
    nucleo::PedidoGit pedido;
    pedido.pasta = std::move(pasta);
    // Paths holding characters such as `*` or a leading `:` are matched as plain names, not as
    // patterns.
    pedido.argumentos = QStringList{u"--literal-pathspecs"_s} + argumentos;
    pedido.limites = nucleo::Limites{kLimiteDaSaidaPrivada, restante, kLimiteDosErrosPrivados};
    // Its add and diff would start a filter the project's attributes name and any
    // configuration defines (the global one included): unless the caller knows them, the
    // executor asks git which are configured and switches each off, as for every git run.
    pedido.neutralizadores = std::move(neutralizadores);
    const nucleo::ResultadoGit g = co_await nucleo::executarGit(std::move(pedido));
    if (!g.parada.todosEncerrados) falha("checkpoint_private_git_not_terminated");
    // A non-zero exit code is not dropped here: it goes on to the caller with its output, which
    // the filter query relies on.
    if (!g.ok() || g.codigo < 0) co_return falhou;
    QStringDecoder estrito(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens on conversion to QString, so `hasError` has to be asked afterwards. With
    // `Stateless`, a sequence cut off at the end also counts as an error.
    const QString texto = estrito.decode(g.saida);
    if (estrito.hasError()) co_return falhou;
    GitResult r;
    r.codigo = g.codigo;
    r.ok = g.codigo == 0;
    r.saida = texto;
    co_return r;
}

} // namespace

QCoro::Task<GitResult> _gitPrivadoLimitado(QString pasta, QStringList argumentos, qint64 prazoMs) {
    co_return co_await gitPrivado(std::move(pasta), std::move(argumentos), prazoMs, std::nullopt);
}

// An empty list differs from the `nullopt` used above: it says the options are known and there are
// none to add.
QCoro::Task<GitResult> _gitPrivadoLimitadoSemConsulta(QString pasta, QStringList argumentos, qint64 prazoMs,
                                                      QStringList neutralizadores) {
    co_return co_await gitPrivado(std::move(pasta), std::move(argumentos), prazoMs,
                                  std::move(neutralizadores));
}

QList<QStringList> lotesDeAdicao(qsizetype tamanhoDoPrefixo, const QStringList& entradas) {
    QList<QStringList> lotes;
    QStringList lote;
    qsizetype contador = tamanhoDoPrefixo;
    for (const QString& entrada : entradas) {
        // With a prefix of 100 and three paths of 7,900, the count goes 100, 8,004, 15,908; the
        // third would reach 23,812, so it opens a second batch. Exactly 16,000 still fits. The
        // emptiness test keeps an oversized first path from producing an empty batch.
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

QCoro::Task<> refrescarIndicePrivado(QString worktree, QStringList entradas, std::function<void()> conferir,
                                     qint64 prazoMs) {
    if (entradas.isEmpty()) co_return;
    if (conferir) conferir();
    // A linked worktree's ".git" is the pointer file; a link is not followed.
    const QString ponteiro = worktree + u"/.git"_s;
    struct stat s {};
    if (::lstat(QFile::encodeName(ponteiro).constData(), &s) != 0 || !S_ISREG(s.st_mode))
        falha("checkpoint_private_index_unavailable");
    // Hooks are looked up inside a file, so none can run.
    QStringList prefixo{u"-c"_s, u"core.fsmonitor=false"_s, u"-c"_s, u"core.hooksPath="_s + ponteiro};
    // `prefixo` is captured by reference, so filter switches appended later reach the later runs.
    auto rodar = [&](QStringList argumentos) -> QCoro::Task<GitResult> {
        // The refresh asks for its filters itself and switches them off in the prefix: its
        // runs (config, rev-parse, add, write-tree) start nothing else of the repository's.
        GitResult r = co_await _gitPrivadoLimitadoSemConsulta(worktree, prefixo + argumentos, prazoMs, {});
        if (conferir) conferir();
        co_return r;
    };

    static const QRegularExpression nomeDoFiltro(u"^filter\\.(.+)\\.(clean|smudge|process|required)$"_s,
                                                 QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression driverSeguro(u"^[A-Za-z0-9_.-]+$"_s);
    const QStringList consulta{u"config"_s, u"--null"_s, u"--name-only"_s, u"--get-regexp"_s,
                               u"^filter\\..*\\.(clean|smudge|process|required)$"_s};
    const GitResult filtros = co_await rodar(consulta);
    // `git config --get-regexp` exits with 1 when no key matches, so that code with no output
    // means no filters.
    if (!filtros.ok && !(filtros.codigo == 1 && filtros.saida.isEmpty()))
        falha("checkpoint_filter_config_unavailable");
    QStringList drivers;
    for (const QString& nome : filtros.saida.split(QChar(0), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = nomeDoFiltro.match(nome);
        if (!m.hasMatch() || !driverSeguro.match(m.captured(1)).hasMatch())
            falha("checkpoint_filter_config_unavailable");
        // One driver can define several keys: `filter.lfs.clean` and `filter.lfs.process` both
        // give `lfs`, which is kept once.
        if (!drivers.contains(m.captured(1))) drivers << m.captured(1);
    }
    // Empty clean and process commands and no requirement: contents are staged exactly as
    // they are on disk.
    for (const QString& d : std::as_const(drivers))
        prefixo << u"-c"_s << u"filter."_s + d + u".clean="_s << u"-c"_s << u"filter."_s + d + u".process="_s
                << u"-c"_s << u"filter."_s + d + u".required=false"_s;
    // Measured after the filter switches are added, so batches count them; the cap leaves at least
    // half the batch budget for paths.
    const qsizetype tamanhoDoPrefixo = prefixo.join(u' ').size();
    if (tamanhoDoPrefixo > kLimiteDoPrefixoPrivado) falha("checkpoint_filter_config_limit");

    static const QRegularExpression idDeArvore(u"^[0-9a-f]{40,64}$"_s);
    const QStringList argsArvore{u"rev-parse"_s, u"HEAD^{tree}"_s};
    const GitResult arvore = co_await rodar(argsArvore);
    const QString esperada = arvore.saida.trimmed();
    if (!arvore.ok || !idDeArvore.match(esperada).hasMatch()) falha("checkpoint_private_index_unavailable");

    for (const QStringList& lote : lotesDeAdicao(tamanhoDoPrefixo, entradas)) {
        // `-u` updates or removes paths already in the index and adds no untracked ones.
        const QStringList argsAdicao = QStringList{u"add"_s, u"-u"_s, u"--"_s} + lote;
        const GitResult adicao = co_await rodar(argsAdicao);
        if (!adicao.ok) falha("checkpoint_private_index_unavailable");
    }
    const QStringList argsEscrita{u"write-tree"_s};
    const GitResult escrita = co_await rodar(argsEscrita);
    // Tree ids derive from content, so an equal id shows that staging left the index matching
    // HEAD. A mismatch throws without undoing the staging.
    if (!escrita.ok || escrita.saida.trimmed() != esperada) falha("checkpoint_private_index_changed");
}

} // namespace IsolamentoGit
