/*
 * Records what a shell command changed by comparing a snapshot commit taken before it with the
 * work tree found after it. `antes` looks up the scope open for the turn, resolves the snapshot to
 * a commit, writes a waiting record and files a pending entry under the command id.
 * `finalizarComando` takes that entry out and hands it to `_capturar`, which diffs, stores both
 * states of each accepted file and rewrites the same record. A scope must be open before `antes`;
 * from then on the pending entry shares ownership of it, so closing the turn does not end a
 * capture. Authorisation is checked again after suspensions, because a session can end meanwhile.
 */
#include "core/projetos/checkpoints_comandos.h"

#include "core/base/arquivo_atomico.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/json.h"
#include "core/projetos/arquivos_do_executor.h"
#include "core/projetos/checkpoint.h"
#include "core/projetos/git_paralelo.h"
#include "core/projetos/revisao_do_checkpoint.h"
#include "plataforma/pastas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kLimiteDoRegistro = 262'144;
constexpr int kTicketsPendentes = 100;
// The test is strictly greater, so 100 files pass and 101 fail. The error text in `_capturar`
// spells out the 100 and has to change with this value.
constexpr int kArquivosPorCheckpoint = 100;

QString hex(const QByteArray& bytes) {
    return RevisaoDoCheckpoint::sha256(bytes);
}

ErroDeEstado invalido() {
    return ErroDeEstado(u"invalid_command_checkpoint"_s);
}

QString linha(const QByteArray& saida) {
    return QString::fromUtf8(saida).trimmed();
}

// Arguments are taken by value because the coroutine may outlive the caller's temporaries. The
// size is measured in UTF-8 bytes before any write, so an oversized record leaves the one already
// on disk as it was.
QCoro::Task<> gravarRegistro(QString pasta, QString id, Json registro) {
    const QByteArray bytes = QString(json::texto(registro)).toUtf8();
    if (bytes.size() > kLimiteDoRegistro) throw ErroDeEstado(u"command_checkpoint_metadata_limit"_s);
    co_await ArquivoAtomico::gravarBytes(QDir(pasta).filePath(id + u".json"_s), bytes,
                                         ArquivoAtomico::Opcoes{.modoPosix = 0600});
}

} // namespace

// The NUL keeps the two parts apart: without it, account "ab" with project "c" would hash like "a"
// with "bc".
QString EscopoCheckpointComando::chave() const {
    return hex(QString(conta + QChar(0) + projeto.identidadeNoCatalogo()).toUtf8());
}

// A missing `validar` is skipped, but a missing `permitido` refuses. `validar` runs first, so an
// ended session surfaces as its own error.
void EscopoCheckpointComando::conferir() const {
    if (validar) validar();
    if (conta.trimmed().isEmpty() || !permitido || !permitido())
        throw ErroDeEstado(u"command_checkpoint_not_authorized"_s);
}

CheckpointsComandos& CheckpointsComandos::instance() {
    static CheckpointsComandos c;
    return c;
}

// The check throws before the insertion, so a refused scope leaves the turn's earlier one in
// place. Null is ignored.
void CheckpointsComandos::abrirEscopo(std::shared_ptr<EscopoCheckpointComando> escopo) {
    if (!escopo) return;
    escopo->conferir();
    _escopos.insert(escopo->turno, std::move(escopo));
}

void CheckpointsComandos::encerrarEscopo(const QString& turno) {
    _escopos.remove(turno);
}

// Runs only `validar`; a scope whose `permitido` now answers false still passes here.
void CheckpointsComandos::validarEscopo(const QString& turno) const {
    if (const auto e = _escopos.value(turno); e && e->validar) e->validar();
}

void CheckpointsComandos::reiniciarParaTeste() {
    _escopos.clear();
    _tickets.clear();
}

QString CheckpointsComandos::pastaDosRegistros(const EscopoCheckpointComando& escopo) {
    return pastas::noSuporte(u"command-checkpoints/"_s + escopo.chave());
}

std::optional<QString> CheckpointsComandos::caminhoSeguro(const QString& relativo) {
    QString t = relativo.trimmed();
    // Backslashes are turned first, so that "a\..\b" is split into segments and refused by the
    // ".." test below.
    t.replace(u'\\', u'/');
    if (t.isEmpty() || t.size() > 1'024 || t.startsWith(u'/') || t.contains(QChar(0))) return std::nullopt;
    static const QRegularExpression unidade(u"^[A-Za-z]:"_s);
    static const QRegularExpression controle(u"[\\x00-\\x1f\\x7f]"_s);
    if (unidade.match(t).hasMatch() || controle.match(t).hasMatch()) return std::nullopt;
    // Empty parts vanish, so "src//a.txt/" comes out as "src/a.txt". The tests on ".lumora" and on
    // sensitive names run on this joined form, where doubled slashes cannot hide a folder name.
    const QStringList partes = t.split(u'/', Qt::SkipEmptyParts);
    if (partes.isEmpty()) return std::nullopt;
    for (const QString& p : partes)
        if (p == u"." || p == u".." || p.size() >= 256) return std::nullopt;
    const QString limpo = partes.join(u'/');
    if (limpo == u".lumora" || limpo.startsWith(u".lumora/"_s) || ArquivosDoExecutor::sensivel(limpo))
        return std::nullopt;
    return limpo;
}

// Situations where checkpoints do not apply answer with no ticket, while malformed ids,
// unresolvable refs and lost authorisation throw. The caller therefore has to handle both
// outcomes.
QCoro::Task<std::optional<TicketDeComando>> CheckpointsComandos::antes(QString idDoComando, QString turno,
                                                                      QString pasta,
                                                                      std::optional<SnapshotDoProjeto> snapshot) {
    // This copy of the shared pointer keeps the scope, and the `projeto` reference taken from it
    // below, alive across the awaits even if the turn is closed meanwhile.
    const std::shared_ptr<EscopoCheckpointComando> escopo = _escopos.value(turno);
    if (!escopo || !snapshot || snapshot->tipo != u"git") co_return std::nullopt;
    if (!escopo->permitido || !escopo->permitido()) co_return std::nullopt;
    const Projeto& projeto = escopo->projeto;
    if (projeto.remoto() || projeto.naRede()) co_return std::nullopt;
    const QString raizDoProjeto = QFileInfo(projeto.caminho).canonicalFilePath();
    // Both sides are canonical, so a symbolic link to the root counts as the root. A path that
    // does not exist resolves to empty and is refused.
    if (raizDoProjeto.isEmpty() || QFileInfo(pasta.trimmed()).canonicalFilePath() != raizDoProjeto)
        co_return std::nullopt;
    static const QRegularExpression idValido(u"^[A-Za-z0-9_.:-]{1,300}$"_s);
    // The ref must have exactly one segment after the prefix, as a further slash is outside the
    // allowed set.
    static const QRegularExpression refValida(u"^refs/lumora/checkpoints/[A-Za-z0-9_.-]+$"_s);
    if (!idValido.match(idDoComando).hasMatch() || !refValida.match(snapshot->referencia).hasMatch())
        throw invalido();
    escopo->conferir();

    auto git = [&](QStringList argumentos) { return git_paralelo::executarGitBruto(argumentos, raizDoProjeto); };
    const QStringList args1{u"rev-parse"_s, u"--show-toplevel"_s};
    const auto topo = co_await git(args1);
    if (topo.codigo != 0) co_return std::nullopt;
    const QString raizDoGit = QFileInfo(linha(topo.saida)).canonicalFilePath();
    // Fails in a repository without commits; `head` is then recorded as empty instead of refusing
    // the ticket.
    const QStringList args2{u"rev-parse"_s, u"-q"_s, u"--verify"_s, u"HEAD^{commit}"_s};
    const auto head = co_await git(args2);
    // Fails on a detached HEAD, which leaves `branch` empty in the record.
    const QStringList args3{u"symbolic-ref"_s, u"-q"_s, u"HEAD"_s};
    const auto branch = co_await git(args3);
    // Git is asked for the index path because in a linked worktree it does not lie under the
    // project's own ".git". A relative answer is resolved against the folder git ran in.
    const QStringList args4{u"rev-parse"_s, u"--git-path"_s, u"index"_s};
    const auto caminhoDoIndice = co_await git(args4);
    // "-" stays when the index cannot be read, which keeps that case distinct from the hash of any
    // content.
    QString indice = u"-"_s;
    QFile arquivoDoIndice(QDir(raizDoProjeto).absoluteFilePath(linha(caminhoDoIndice.saida)));
    if (caminhoDoIndice.codigo == 0 && arquivoDoIndice.open(QIODevice::ReadOnly))
        indice = hex(arquivoDoIndice.readAll());
    // The ref is pinned to a commit id here, so the later diff does not depend on the ref still
    // pointing to the same place.
    const QStringList args5{u"rev-parse"_s, u"--verify"_s, u"--end-of-options"_s, snapshot->referencia + u"^{commit}"_s};
    const auto base = co_await git(args5);
    if (base.codigo != 0) throw invalido();
    // Several awaits have passed since the last check, and nothing has been written yet.
    escopo->conferir();

    const QString chave = escopo->chave();
    // The id is derived, not random: the same scope, turn, command and snapshot give the same file
    // name, which lets the final record replace the waiting one.
    const QString registro =
        hex(QString(chave + QChar(0) + turno + QChar(0) + idDoComando + QChar(0) + snapshot->id).toUtf8());
    // Holds the fields common to every state of the record. The pending entry keeps them without
    // "estado", and `_capturar` adds the outcome.
    Json campos = Json::object();
    campos["v"] = 1;
    campos["id"] = json::js(registro);
    campos["conta"] = json::js(chave);
    campos["projeto"] = json::js(projeto.identidadeNoCatalogo());
    campos["geracao"] = escopo->geracao;
    campos["turno"] = json::js(turno);
    campos["conversa"] = json::js(escopo->conversa);
    campos["comando"] = json::js(idDoComando);
    campos["baseline"] = json::js(linha(base.saida));
    campos["ref"] = json::js(snapshot->referencia);
    campos["head"] = json::js(head.codigo == 0 ? linha(head.saida) : QString());
    campos["branch"] = json::js(branch.codigo == 0 ? linha(branch.saida) : QString());
    campos["indice"] = json::js(indice);
    const QString pastaDosRegistros = CheckpointsComandos::pastaDosRegistros(*escopo);
    if (!QDir().mkpath(pastaDosRegistros)) throw ErroDeEstado(u"command_checkpoint_folder"_s);
    QFile::setPermissions(pastaDosRegistros, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    Json aguardando = campos;
    aguardando["estado"] = "aguardando_codigo_final";
    co_await gravarRegistro(pastaDosRegistros, registro, aguardando);
    // Count and insertion happen with no await between them, so calls suspended earlier in this
    // method cannot slip past the limit together. With 99 waiting the ticket is filed; with 100 it
    // throws.
    if (_tickets.size() >= kTicketsPendentes) throw ErroDeEstado(u"command_checkpoint_pending_limit"_s);
    _tickets.insert(idDoComando, Pendente{escopo, registro, raizDoGit, linha(base.saida), campos});
    co_return TicketDeComando{idDoComando, snapshot->id};
}

// An unknown or already finished key does nothing. The entry is copied and erased before the first
// await, so a second call for the same command cannot capture twice, and `abandonar` no longer
// affects a capture under way.
QCoro::Task<> CheckpointsComandos::finalizarComando(QString chave) {
    const auto i = _tickets.constFind(chave);
    if (i == _tickets.cend()) co_return;
    Pendente p = *i;
    _tickets.erase(i);
    std::exception_ptr falhou;
    try {
        co_await _capturar(std::move(p));
    } catch (...) {
        falhou = std::current_exception();
    }
    if (falhou)
        depuracao::escrever(u"[checkpoint-comando] não capturei o comando "_s + chave + u": "_s +
                            depuracao::textoDoErro(falhou));
}

// Any throw before the last write leaves the record on disk in its waiting state; the caller logs
// the error.
QCoro::Task<> CheckpointsComandos::_capturar(Pendente p) {
    p.escopo->conferir();
    const QString raizDoProjeto = QFileInfo(p.escopo->projeto.caminho).canonicalFilePath();
    // Where the project lies inside its repository ("" at the top).
    const QString prefixo = QDir(p.raiz).relativeFilePath(raizDoProjeto);
    const std::optional<QString> arvore = co_await SnapshotsProjeto::arvoreAtual(p.raiz);
    if (!arvore) throw ErroDeEstado(u"git write-tree"_s);
    p.escopo->conferir();
    // `-z` leaves paths unquoted and NUL-terminated, and `--no-renames` reports a rename as a
    // deletion plus an addition. Each change thus has exactly one path, which the loop's step of
    // two relies on.
    const QStringList args1{u"diff-tree"_s, u"-r"_s, u"-z"_s, u"--raw"_s, u"--no-renames"_s, u"--no-abbrev"_s, p.baseline, *arvore};
    const auto diff = co_await git_paralelo::executarGitBruto(args1,
        p.raiz);
    if (diff.codigo != 0) throw ErroDeEstado(diff.erro.trimmed());
    // ":<old mode> <new mode> <old id> <new id> <status>" NUL path NUL, for every change.
    struct Mudanca {
        QString relativo;
        QString doRepositorio;
    };
    QList<Mudanca> mudancas;
    const QList<QByteArray> partes = diff.saida.split('\0');
    // One change splits into three parts, the last empty: k = 0 is read, and at k = 2 the test 3 <
    // 3 stops. Empty output gives one part and no iteration.
    for (qsizetype k = 0; k + 1 < partes.size(); k += 2) {
        const QList<QByteArray> campos = partes[k].split(' ');
        if (campos.size() < 5) continue;
        const QByteArray antesModo = campos[0].mid(1), depoisModo = campos[1];
        // Links and submodules are no file contents to keep.
        auto arquivoComum = [](const QByteArray& modo) { return modo == "000000" || modo.startsWith("100"); };
        // Mode 000000 marks the side on which a file does not exist, so additions and deletions
        // pass; a link (120000) or submodule (160000) on either side drops the change.
        if (!arquivoComum(antesModo) || !arquivoComum(depoisModo)) continue;
        const QString doRepositorio = QString::fromUtf8(partes[k + 1]);
        QString relativo = doRepositorio;
        // Git names paths from the repository root. With prefix "apps/web", "apps/web/src/a.ts"
        // becomes "src/a.ts", while "apps/web2/b.ts" is skipped because the slash is part of the
        // test. "." means the project is the root itself.
        if (!prefixo.isEmpty() && prefixo != u".") {
            if (!doRepositorio.startsWith(prefixo + u'/')) continue;
            relativo = doRepositorio.mid(prefixo.size() + 1);
        }
        // Refused paths are left out without an error. The repository path is kept beside the
        // project one because `cat-file` needs it.
        if (const auto seguro = caminhoSeguro(relativo)) mudancas << Mudanca{*seguro, doRepositorio};
    }
    Json registro = p.campos;
    // Also reached when there were changes but the filters above dropped them all.
    if (mudancas.isEmpty()) {
        registro["estado"] = "sem_delta_publico";
        co_await gravarRegistro(pastaDosRegistros(*p.escopo), p.registro, registro);
        co_return;
    }
    if (mudancas.size() > kArquivosPorCheckpoint)
        throw ErroDeEstado(u"o comando mudou "_s + QString::number(mudancas.size()) +
                           u" arquivos; o checkpoint guarda até 100"_s);
    std::optional<CheckpointDoTurno> checkpoint;
    const QString idDoCheckpoint = u"comando-"_s + p.registro;
    for (const Mudanca& m : std::as_const(mudancas)) {
        p.escopo->conferir();
        const QStringList args2{u"cat-file"_s, u"blob"_s, p.baseline + u':' + m.doRepositorio};
        const auto antes = co_await git_paralelo::executarGitBruto(args2,
                                                    p.raiz);
        const QString absoluto = QDir(raizDoProjeto).filePath(m.relativo);
        // A failed `cat-file` is stored as "did not exist before", and the flag tells that apart
        // from an empty file. The checkpoint returned is passed to the next round, so all files
        // gather in one.
        checkpoint = Checkpoints::guardarAntes(checkpoint, antes.codigo == 0 ? antes.saida : QByteArray(), absoluto,
                                               antes.codigo == 0, idDoCheckpoint);
        QFile agora(absoluto);
        // Reading one byte past the limit makes a file that is too large distinguishable from one
        // that fits exactly.
        if (QFileInfo(absoluto).isFile() && agora.open(QIODevice::ReadOnly))
            Checkpoints::guardarDepois(*checkpoint, absoluto, agora.read(Checkpoints::kLimiteDeBytes + 1));
        else
            Checkpoints::guardarAusenciaDepois(*checkpoint, absoluto);
    }
    // The list is not empty here, so the loop has run and `checkpoint` holds a value.
    p.escopo->conferir();
    registro["estado"] = "capturado";
    registro["checkpoint"] = checkpoint->paraJson();
    co_await gravarRegistro(pastaDosRegistros(*p.escopo), p.registro, registro);
}
