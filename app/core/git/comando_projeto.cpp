/*
 * Runs git for one project, either as a process on this computer or as a quoted command line on a
 * server over SSH, and hands back exit code, output and error text in the same shape for both.
 * Requests pass through one gate that checks limits and calls the owner's validation before and
 * after the run. Settings that switch off the repository's own programs are learned once, kept in
 * shared state and reused by later runs. A non-zero exit is normally returned as a result, while
 * exceptions mean the run was refused or did not complete. A separate bounded reader fetches
 * single project files without git and refuses links along the path.
 */
#include "core/git/comando_projeto.h"

#include "core/base/cifra.h"
#include "core/base/erros.h"
#include "core/git/git_paralelo.h"
#include "core/nucleo/cerca.h"
#include "core/nucleo/git.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/permissoes/permissoes.h"
#include "core/ssh/canal_sftp.h"
#include "core/ssh/cliente_ssh.h"
#include "core/ssh/comando_no_servidor.h"
#include "core/texto/idioma.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace {

// The variables every run gets, before the caller's own.
QHash<QString, QString> ambienteFixo() {
    return {{u"GIT_TERMINAL_PROMPT"_s, u"0"_s},
            {u"GIT_NO_REPLACE_OBJECTS"_s, u"1"_s},
            {u"GIT_PAGER"_s, u"cat"_s}};
}

// The options of a run on a server (on this computer the executor gives its own).
QStringList opcoesFixas() {
    return QStringList{u"--no-optional-locks"_s,      u"-c"_s, u"core.fsmonitor=false"_s, u"-c"_s,
                       u"core.hooksPath=/dev/null"_s, u"-c"_s, u"core.pager=cat"_s} +
           nucleo::opcoesFixasDoGit();
}

ErroDeEstado indisponivel() {
    return ErroDeEstado(u"executor_unavailable"_s);
}

// One capped command on the server's exec channel, on a worker thread, with `entrada` on its
// standard input (closed after it).
QCoro::Task<terminal::SaidaRemota> executarNoServidorComEntrada(std::shared_ptr<ClienteSsh> cliente,
                                                                QString comando, qint64 limiteMs, qint64 teto,
                                                                std::optional<QByteArray> entrada) {
    // The lambda captures the client pointer, the bytes and the input by value, so the worker
    // thread keeps them alive by itself, whatever happens to the coroutine that started it.
    const QByteArray bytes = comando.toUtf8();
    // Named first (see core/base/gcc12.h).
    QFuture<terminal::SaidaRemota> execucao = QtConcurrent::run([cliente, bytes, limiteMs, teto, entrada] {
        return cliente->executar(bytes, limiteMs, teto, entrada);
    });
    co_return co_await execucao;
}

} // namespace

// `_cliente` is chosen by asking the member `_projeto`, since the parameter has already been moved
// from; `_projeto` must therefore stay declared before `_cliente` in the class. A local project
// drops any client it is given.
ComandoProjeto::ComandoProjeto(Projeto projeto, std::shared_ptr<ClienteSsh> cliente,
                               std::function<void()> validar)
    : _projeto(std::move(projeto)), _cliente(_projeto.remoto() ? std::move(cliente) : nullptr),
      _validar(std::move(validar)) {}

// The cleaning is purely textual: "/srv/app/../x/" becomes "/srv/x" without checking that the
// folder exists or resolving links.
QString ComandoProjeto::raiz() const {
    const QString t = _projeto.caminho.trimmed();
    return _projeto.remoto() ? QDir::cleanPath(t) : QDir::cleanPath(QDir::fromNativeSeparators(t));
}

// Nothing can be escaped inside single quotes in a POSIX shell, so each quote closes the string,
// adds a double-quoted quote and reopens it: it's becomes 'it'"'"'s'. An empty text becomes '',
// which still counts as an argument.
QString ComandoProjeto::citar(const QString& texto) {
    QString t = texto;
    t.replace(u"'"_s, u"'\"'\"'"_s);
    return u'\'' + t + u'\'';
}

// The hash has no stable order; copying it into a sorted map makes equal environments give the
// same command line.
QString ComandoProjeto::linhaRemota(const QString& raiz, const QHash<QString, QString>& ambiente,
                                    const QStringList& argumentos) {
    QMap<QString, QString> variaveis;
    for (auto i = ambiente.cbegin(); i != ambiente.cend(); ++i)
        variaveis.insert(i.key(), i.value());
    return nucleo::linhaDoGitRemoto(raiz, variaveis, argumentos);
}

// One extra second is granted per started MiB of input plus ceiling above the default. An input of
// 2.5 MiB with the default ceiling rounds up to 3 and adds 3,000 ms; a ceiling below the default
// does not shorten the time.
qint64 ComandoProjeto::prazoDe(const Opcoes& opcoes) {
    constexpr qint64 mib = 1'048'576;
    const qint64 extra =
        (opcoes.entrada ? opcoes.entrada->size() : 0) + std::max<qint64>(0, opcoes.teto - kTetoPadrao);
    return kPrazoRemotoMs + 1'000 * ((extra + mib - 1) / mib);
}

// Validation runs again after the await because the owner's state may have changed meanwhile; if
// it throws then, the result is discarded even though git has already run.
QCoro::Task<ComandoProjeto::Resultado> ComandoProjeto::git(QStringList argumentos, Opcoes opcoes) const {
    if (_validar) _validar();
    // A project on the network, a ceiling below one byte and an oversized input are all refused
    // with the same error, before any process or channel is opened.
    if (_projeto.naRede() || opcoes.teto < 1 || (opcoes.entrada && opcoes.entrada->size() > kEntradaMaxima))
        throw indisponivel();
    Resultado r;
    if (_projeto.remoto())
        r = co_await _remoto(std::move(argumentos), std::move(opcoes));
    else
        r = co_await _local(std::move(argumentos), std::move(opcoes));
    if (_validar) _validar();
    co_return r;
}

QCoro::Task<ComandoProjeto::Resultado> ComandoProjeto::_local(QStringList argumentos, Opcoes opcoes) const {
    // git runs through the kernel's executor: the base environment (no variable of this
    // process that names a repository, an index or a configuration reaches it), the fixed
    // additions and the caller's; the repository's own programs asked for once per runner
    // and switched off; the whole tree stopped past the ceiling or the time.
    nucleo::PedidoGit pedido;
    pedido.argumentos = QStringList{u"--no-optional-locks"_s, u"-c"_s, u"core.pager=cat"_s} + argumentos;
    pedido.pasta = raiz();
    QHash<QString, QString> adicoes = ambienteFixo();
    // `insert` replaces an existing key, so a caller's variable wins over a fixed one of the same
    // name.
    for (auto i = opcoes.ambiente.cbegin(); i != opcoes.ambiente.cend(); ++i)
        adicoes.insert(i.key(), i.value());
    for (auto i = adicoes.cbegin(); i != adicoes.cend(); ++i)
        pedido.ambiente.insert(i.key(), i.value());
    pedido.limites = nucleo::Limites{opcoes.teto, prazoDe(opcoes)};
    // A null byte array is turned into an empty, non-null one, so that an input given but empty
    // stays distinguishable from no input at all.
    if (opcoes.entrada) pedido.entrada = opcoes.entrada->isNull() ? QByteArray("") : *opcoes.entrada;
    // Empty on the first run; the set that comes back is stored after the switch below and passed
    // in again next time. It sits behind a pointer, which is how this const method can update it.
    pedido.neutralizadores = *_neutralizadores;
    const nucleo::ResultadoGit g = co_await nucleo::executarGit(std::move(pedido));
    // Only `nenhuma` reaches the lines after the switch, so a failed run leaves the remembered
    // settings as they were. Git's own non-zero exit is not a failure here and travels in
    // `codigo`.
    switch (g.falha) {
    case nucleo::FalhaDoGit::nenhuma:
        break;
    case nucleo::FalhaDoGit::ausente:
        throw FalhaGitParalelo(u"cli_git_ausente"_s, u"git"_s);
    case nucleo::FalhaDoGit::naoIniciou:
        throw ErroDeEstado(u"git: "_s + g.erroDeInicio);
    case nucleo::FalhaDoGit::saidaExcedeu:
        throw ErroDeEstado(u"project_output_limit"_s);
    case nucleo::FalhaDoGit::prazoEsgotado:
        throw ErroDeEstado(u"project_command_timeout"_s);
    case nucleo::FalhaDoGit::programaDoRemoto:
        throw FalhaGitParalelo(u"programa_remoto_git"_s, g.programasDoRemoto.join(u", "_s));
    case nucleo::FalhaDoGit::configuracao:
        // 128 and above: not a repository (or none git can read), which is this run's answer
        // too; nothing ran.
        if (g.codigo >= 128) co_return Resultado{g.codigo, {}, QString::fromUtf8(g.erro)};
        throw ErroDeEstado(u"git_operation_failed"_s);
    }
    *_neutralizadores = g.neutralizadores;
    co_return Resultado{g.codigo, g.saida, QString::fromUtf8(g.erro)};
}

QCoro::Task<ComandoProjeto::Resultado> ComandoProjeto::_remoto(QStringList argumentos, Opcoes opcoes) const {
    // This copy of the pointer keeps the client alive across the suspensions below.
    const std::shared_ptr<ClienteSsh> cliente = _cliente;
    if (!cliente || terminal::conexaoEncerrada(*cliente)) throw indisponivel();
    const qint64 prazo = prazoDe(opcoes);
    // The input goes to git's standard input on the exec channel, which is then closed.
    auto rodar = [&](const QStringList& args, const std::optional<QByteArray>& entrada) {
        // The question and the real run share this path, so both get the same folder, caller's
        // environment, time and ceiling, each counted separately.
        return executarNoServidorComEntrada(cliente, linhaRemota(raiz(), opcoes.ambiente, args), prazo,
                                            opcoes.teto, entrada);
    };
    const std::optional<QByteArray> semEntrada;
    auto falhou = [&](const terminal::SaidaRemota& s) {
        // The order decides which error is reported when several apply: ceiling, then time, then
        // lost connection, then the client's own text. The timeout is recognised by its exact
        // wording, so a change of that text in the client must be repeated here.
        if (s.excedeu) return ErroDeEstado(u"project_output_limit"_s);
        if (s.erro == u"tempo esgotado") return ErroDeEstado(u"project_command_timeout"_s);
        if (terminal::conexaoEncerrada(*cliente))
            return ErroDeEstado(idioma::t(u"Sem conexão com o servidor."_s));
        return ErroDeEstado(s.erro);
    };
    // The repository's own programs are asked for first, as on this computer, and switched
    // off for the run itself.
    if (!*_neutralizadores) {
        const QStringList pergunta = opcoesFixas() + nucleo::perguntaDosProgramasDoGit();
        // Sent without the caller's input, which belongs to the run that follows.
        const terminal::SaidaRemota programas = co_await rodar(pergunta, semEntrada);
        if (programas.excedeu || !programas.erro.isEmpty()) throw falhou(programas);
        // The question took a round trip, so validity is checked again before the caller's command
        // is sent.
        if (_validar) _validar();
        const int codigoDaPergunta = programas.codigo.value_or(1);
        // 1: nothing configured; 128 and above: not a repository, which the run itself will say.
        if (codigoDaPergunta != 0 && codigoDaPergunta != 1 && codigoDaPergunta < 128)
            throw ErroDeEstado(u"git_operation_failed"_s);
        *_neutralizadores = nucleo::neutralizadoresDoGit(QString::fromUtf8(programas.saida));
    }
    // Git accepts global options such as `-c` only before the subcommand, so the caller's
    // arguments must come last. The switches follow the fixed options because, for a single-valued
    // key, the later `-c` wins.
    const QStringList tudo = opcoesFixas() + **_neutralizadores + nucleo::semProgramasNoComando(argumentos);
    const terminal::SaidaRemota s = co_await rodar(tudo, opcoes.entrada);
    if (s.excedeu || !s.erro.isEmpty()) throw falhou(s);
    // A server that gave no exit status: a failed run.
    const int codigo = s.codigo && *s.codigo >= 0 ? *s.codigo : 1;
    co_return Resultado{codigo, s.saida, QString::fromUtf8(s.saidaDeErro)};
}

// For callers that need success: any non-zero exit becomes an exception. Only trailing white space
// is cut, so "  a b \n" gives "  a b" with its leading spaces intact.
QCoro::Task<QString> ComandoProjeto::texto(QStringList argumentos, Opcoes opcoes) const {
    const Resultado r = co_await git(std::move(argumentos), std::move(opcoes));
    if (r.codigo != 0) throw ErroDeEstado(u"git_operation_failed"_s);
    QString t = QString::fromUtf8(r.saida);
    while (!t.isEmpty() && t.back().isSpace())
        t.chop(1);
    co_return t;
}

// A failed git gives an empty text, but errors thrown by the run still reach the caller.
// `--branch` puts a "##" line first, so `trimmed()` cannot eat the leading space of an entry such
// as " M file".
QCoro::Task<QString> ComandoProjeto::estado() const {
    const QStringList args{u"status"_s, u"--short"_s, u"--branch"_s, u"--untracked-files=no"_s};
    const Resultado r = co_await git(args);
    co_return r.codigo == 0 ? QString::fromUtf8(r.saida).trimmed() : QString();
}

QCoro::Task<std::optional<QString>> ComandoProjeto::topoDoRepositorio() const {
    const QStringList args{u"rev-parse"_s, u"--show-toplevel"_s};
    const Resultado r = co_await git(args);
    if (r.codigo != 0) co_return std::nullopt;
    const QString topo = QString::fromUtf8(r.saida).trimmed();
    if (topo.isEmpty()) co_return std::nullopt;
    // A server's path is only cleaned as text; the local branch below resolves it on disk instead.
    if (_projeto.remoto()) co_return QDir::cleanPath(topo);
    // The real form of the folder git named, as the fence opens it.
    try {
        co_return nucleo::Cerca(topo).raizReal();
    } catch (const nucleo::ForaDaCerca&) {
        co_return std::nullopt;
    }
}

// Gives a fingerprint for noticing index changes. "-" stands for every case without readable
// bytes, so no repository, no index and a refused read all compare equal.
QCoro::Task<QString> ComandoProjeto::hashDoIndice() const {
    const QStringList args{u"rev-parse"_s, u"--git-path"_s, u"index"_s};
    const Resultado r = co_await git(args);
    if (r.codigo != 0) co_return u"-"_s;
    const QString relativo = QString::fromUtf8(r.saida).trimmed();
    if (relativo.isEmpty()) co_return u"-"_s;
    // Git answers relative to the folder it ran in, typically ".git/index", so the root is put in
    // front; an absolute answer, as in a linked worktree, is used unchanged.
    const QString caminho = QDir::isAbsolutePath(relativo) ? relativo : QDir(raiz()).filePath(relativo);
    std::optional<QByteArray> bytes;
    if (_projeto.remoto()) {
        // An index is a few hundred bytes per tracked file: a quarter of a GiB is far past any
        // real one.
        bytes = co_await canal_sftp::ler(_cliente, caminho, 268'435'456);
    } else {
        // Read beneath its own folder: a link out, a FIFO or a device where the index should be
        // is no index.
        const QFileInfo info(caminho);
        // Both refusals are swallowed on purpose: `bytes` stays empty and the result is "-".
        try {
            bytes = nucleo::Cerca(info.path()).ler(info.fileName(), 268'435'456);
        } catch (const nucleo::ForaDaCerca&) {
        } catch (const nucleo::LeituraExcedida&) {
        }
    }
    // `git` validated its own run, but the read came after it and, on a server, suspended again.
    if (_validar) _validar();
    co_return bytes ? cifra::sha256Hex(*bytes) : u"-"_s;
}

// An absent file gives none, while a refused path, a link, a non-file or an excess of size throws.
// `conferir` may be empty; otherwise it is called at the start and again after each remote await,
// so its exception stops the read midway.
QCoro::Task<std::optional<QByteArray>> ComandoProjeto::lerLimitado(Permissoes& permissoes, Zona zona,
                                                                   Projeto projeto, QString relativo,
                                                                   std::shared_ptr<ClienteSsh> cliente,
                                                                   std::function<void()> conferir,
                                                                   qint64 teto) {
    auto checar = [&] {
        if (conferir) conferir();
    };
    checar();
    const bool remoto = projeto.remoto();
    const ErroDeEstado caminhoInvalido(u"invalid_checkpoint_path"_s);
    if (projeto.naRede()) throw caminhoInvalido;
    const QString raiz = remoto ? QDir::cleanPath(projeto.caminho.trimmed())
                                : QDir::cleanPath(QDir::fromNativeSeparators(projeto.caminho.trimmed()));
    // A server root must start with "/"; on this computer a drive form such as "C:/x" is accepted
    // too.
    if (!raiz.startsWith(u'/') && (remoto || !QDir::isAbsolutePath(raiz))) throw caminhoInvalido;
    if (relativo.isEmpty() || relativo.startsWith(u'/') || relativo.contains(u'\\') ||
        relativo.contains(QChar(0)))
        throw caminhoInvalido;
    // Splitting keeps empty parts, so "a//b" and "a/" are refused along with "..". A "." part is
    // allowed and skipped by both walks below.
    const QStringList partes = relativo.split(u'/');
    for (const QString& p : partes)
        if (p.isEmpty() || p == u"..") throw caminhoInvalido;
    const QString alvo = QDir::cleanPath(raiz + u'/' + relativo);
    // The path "." passes the loop above and cleans to the root itself, so this comparison has to
    // run on the joined, cleaned path and not on the parts.
    if (!nucleo::Cerca::sobEstrito(raiz, alvo)) throw caminhoInvalido;
    // Only an outright denial stops here; any other permission level goes on, provided the target
    // lies within the zone's fence.
    if (permissoes.de(zona, Capacidade::arquivos) == Permissao::negar ||
        !permissoes.dentroDaCerca(zona, alvo))
        throw ErroDeEstado(u"project_files_denied"_s);
    const ErroDeEstado grande(u"checkpoint_file_limit"_s);

    if (!remoto) {
        QString atual = raiz;
        for (qsizetype i = 0; i < partes.size(); ++i) {
            if (partes[i] == u".") continue;
            atual += u'/' + partes[i];
            const QFileInfo info(atual);
            // Tested before `exists()`, which follows links: a dangling link would otherwise be
            // reported as an absent file.
            if (info.isSymLink()) throw ErroDeEstado(u"checkpoint_symlink"_s);
            if (!info.exists()) {
                checar();
                co_return std::nullopt;
            }
            // Only the last part must be a regular file; for "a/b.txt", "a" may be a folder.
            if (i + 1 == partes.size() && !info.isFile())
                throw ErroDeEstado(u"checkpoint_not_regular_file"_s);
        }
        // Opened beneath the root: a link or a FIFO swapped in after the walk is refused there.
        QByteArray bytes;
        try {
            bytes = nucleo::Cerca(raiz).ler(relativo, teto);
        } catch (const nucleo::LeituraExcedida&) {
            throw grande;
        } catch (const nucleo::ForaDaCerca& e) {
            // Validation comes first, so a caller that is no longer valid gets that error and not
            // one about the file.
            checar();
            switch (e.codigo()) {
            // The file vanished between the walk and the opening, which counts as absent, just as
            // in the walk.
            case nucleo::MotivoDaRecusa::ausente:
                co_return std::nullopt;
            case nucleo::MotivoDaRecusa::link:
            case nucleo::MotivoDaRecusa::eLink:
                throw ErroDeEstado(u"checkpoint_symlink"_s);
            case nucleo::MotivoDaRecusa::especial:
            case nucleo::MotivoDaRecusa::naoEArquivo:
                throw ErroDeEstado(u"checkpoint_not_regular_file"_s);
            default:
                throw ErroDeEstado(QString::fromUtf8(e.what()) + u": "_s + alvo);
            }
        }
        checar();
        co_return bytes;
    }

    if (!cliente) throw ErroDeEstado(u"executor_unavailable"_s);
    QString atual = raiz;
    std::optional<canal_sftp::AtributosRemotos> atributos;
    // After the loop `atributos` describes the last part walked, which is the target itself.
    for (const QString& p : partes) {
        if (p == u".") continue;
        atual += u'/' + p;
        // The entry itself: a link is never followed.
        atributos = co_await canal_sftp::atributos(cliente, atual);
        checar();
        if (!atributos) co_return std::nullopt;
        if (atributos->link) throw ErroDeEstado(u"checkpoint_symlink"_s);
    }
    // On a server, a target that is not a regular file shares the size limit's error.
    if (!atributos || !atributos->arquivo || atributos->tamanho > teto) throw grande;
    // One byte beyond the ceiling is requested so that a file grown since its attributes were read
    // shows itself: with a ceiling of 100, 100 bytes pass and 101 are refused.
    const std::optional<QByteArray> bytes = co_await canal_sftp::ler(cliente, alvo, teto + 1);
    checar();
    if (bytes && bytes->size() > teto) throw grande;
    co_return bytes;
}
