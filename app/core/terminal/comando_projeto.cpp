/*
 * Runs git in a project's folder, on this computer or over SSH, and reads single project files
 * under a size ceiling. Runs go through `git`, which calls the caller's check before and after the
 * work, so a check that throws discards the result; `texto`, `estado`, `topoDoRepositorio` and
 * `hashDoIndice` build on it. A remote run becomes one quoted shell line, and the first also asks
 * which programs the repository configures, keeping the answer for later runs. `lerLimitado` uses
 * none of this object's state: it gets its own project, connection and check, and tests the path
 * before touching the file.
 */
#include "core/terminal/comando_projeto.h"

#include "core/base/cifra.h"
#include "core/base/erros.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/git_paralelo.h"
#include "core/terminal/canal_sftp.h"
#include "core/terminal/terminal.h"
#include "core/texto/idioma.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// The variables every run gets, before the caller's own.
QHash<QString, QString> ambienteFixo() {
    // With the prompt off, git fails at once instead of waiting for a password nobody can type;
    // replacement refs are ignored, so objects are read as they are stored.
    return {{u"GIT_TERMINAL_PROMPT"_s, u"0"_s}, {u"GIT_NO_REPLACE_OBJECTS"_s, u"1"_s}, {u"GIT_PAGER"_s, u"cat"_s}};
}

// These go before the subcommand, the only place where git takes them as its own options.
// `--no-optional-locks` keeps commands such as status from locking the index just to refresh it.
QStringList opcoesFixas() {
    return QStringList{u"--no-optional-locks"_s, u"-c"_s, u"core.pager=cat"_s} + git_paralelo::prefixoSeguroGit();
}

ErroDeEstado indisponivel() {
    return ErroDeEstado(u"executor_unavailable"_s);
}

} // namespace

// The test reads `_projeto`, not the parameter, which has been moved from by then; `_projeto` must
// therefore stay declared before `_cliente`. A local project drops the client it was given.
ComandoProjeto::ComandoProjeto(Projeto projeto, std::shared_ptr<ClienteSsh> cliente, std::function<void()> validar)
    : _projeto(std::move(projeto)), _cliente(_projeto.remoto() ? std::move(cliente) : nullptr),
      _validar(std::move(validar)) {}

// A backslash is turned into "/" just for local projects: on a server it can be a legal character
// of a folder name.
QString ComandoProjeto::raiz() const {
    const QString t = _projeto.caminho.trimmed();
    return _projeto.remoto() ? QDir::cleanPath(t) : QDir::cleanPath(QDir::fromNativeSeparators(t));
}

// Inside single quotes a POSIX shell expands nothing. A quote in the text closes the string, adds
// a double-quoted quote and opens it again: a'b becomes 'a'"'"'b'.
QString ComandoProjeto::citar(const QString& texto) {
    QString t = texto;
    t.replace(u"'"_s, u"'\"'\"'"_s);
    return u'\'' + t + u'\'';
}

// `&&` keeps git from running in another folder when `cd` fails, and `exec` hands git's own exit
// status back. `env -i` drops the server's variables, such as a GIT_DIR that would point git
// elsewhere; PATH alone is passed on, expanded by the remote shell.
QString ComandoProjeto::linhaRemota(const QString& raiz, const QHash<QString, QString>& ambiente,
                                    const QStringList& argumentos) {
    QHash<QString, QString> variaveis = ambienteFixo();
    // Inserted after the fixed ones, so the caller's value wins for a name in both.
    for (auto i = ambiente.cbegin(); i != ambiente.cend(); ++i)
        variaveis.insert(i.key(), i.value());
    // QHash has no stable order; sorting gives the same line for the same input.
    QStringList nomes = variaveis.keys();
    nomes.sort();
    QStringList atribuicoes;
    for (const QString& nome : std::as_const(nomes))
        atribuicoes << citar(nome + u'=' + variaveis.value(nome));
    QStringList palavras;
    for (const QString& a : argumentos)
        palavras << citar(a);
    return u"cd "_s + citar(raiz) + u" && exec env -i \"PATH=$PATH\" "_s + atribuicoes.join(u' ') + u" git "_s +
           palavras.join(u' ');
}

QCoro::Task<ComandoProjeto::Resultado> ComandoProjeto::git(QStringList argumentos, Opcoes opcoes) const {
    if (_validar) _validar();
    // Refused before anything runs: a project on a network path, or a ceiling that would allow no
    // output.
    if (_projeto.naRede() || opcoes.teto < 1) throw indisponivel();
    Resultado r;
    if (_projeto.remoto()) {
        r = co_await _remoto(std::move(argumentos), std::move(opcoes));
    } else {
        QHash<QString, QString> ambiente = ambienteFixo();
        for (auto i = opcoes.ambiente.cbegin(); i != opcoes.ambiente.cend(); ++i)
            ambiente.insert(i.key(), i.value());
        const QStringList tudo = QStringList{u"--no-optional-locks"_s, u"-c"_s, u"core.pager=cat"_s} + argumentos;
        const git_paralelo::ResultadoBrutoDeGit b = co_await git_paralelo::executarGitBruto(tudo, raiz(), ambiente);
        // Each stream may reach the ceiling by itself. The error text is measured in UTF-8 because
        // QString counts UTF-16 units: "é" is one unit but two bytes.
        if (b.saida.size() > opcoes.teto || b.erro.toUtf8().size() > opcoes.teto)
            throw ErroDeEstado(u"project_output_limit"_s);
        r = Resultado{b.codigo, b.saida, b.erro};
    }
    if (_validar) _validar();
    co_return r;
}

QCoro::Task<ComandoProjeto::Resultado> ComandoProjeto::_remoto(QStringList argumentos, Opcoes opcoes) const {
    // This copy keeps the client alive while the coroutine is suspended.
    const std::shared_ptr<ClienteSsh> cliente = _cliente;
    if (!cliente || terminal::conexaoEncerrada(*cliente)) throw indisponivel();
    // The question and the run itself each get the full time limit and ceiling.
    auto rodar = [&](const QStringList& args) {
        return terminal::executarNoServidorLimitado(cliente, linhaRemota(raiz(), opcoes.ambiente, args),
                                                    kPrazoRemotoMs, opcoes.teto);
    };
    // The order picks the most specific cause. A timeout is known by its exact text, so that text
    // must match the one the terminal code sets.
    auto falhou = [&](const terminal::SaidaRemota& s) {
        if (s.excedeu) return ErroDeEstado(u"project_output_limit"_s);
        if (s.erro == u"tempo esgotado") return ErroDeEstado(u"project_command_timeout"_s);
        if (terminal::conexaoEncerrada(*cliente)) return ErroDeEstado(idioma::t(u"Sem conexão com o servidor."_s));
        return ErroDeEstado(s.erro);
    };
    // The repository's own programs are asked for first, as on this computer, and switched
    // off for the run itself.
    if (!*_neutralizadores) {
        const QStringList pergunta = opcoesFixas() + git_paralelo::perguntaDosProgramasDoRepositorio();
        const terminal::SaidaRemota programas = co_await rodar(pergunta);
        if (programas.excedeu || !programas.erro.isEmpty()) throw falhou(programas);
        if (_validar) _validar();
        // A missing status counts as 1, nothing configured. Codes 2 to 127 stop here, for example
        // 127, the shell's answer when git is not found.
        const int codigoDaPergunta = programas.codigo.value_or(1);
        // 1: nothing configured; 128 and above: not a repository, which the run itself will say.
        if (codigoDaPergunta != 0 && codigoDaPergunta != 1 && codigoDaPergunta < 128)
            throw ErroDeEstado(u"git_operation_failed"_s);
        *_neutralizadores = git_paralelo::neutralizadoresDe(QString::fromUtf8(programas.saida));
    }
    const QStringList tudo = opcoesFixas() + **_neutralizadores + argumentos;
    const terminal::SaidaRemota s = co_await rodar(tudo);
    // A non-zero exit of git is not an error here: it goes back in the result for the caller to
    // judge.
    if (s.excedeu || !s.erro.isEmpty()) throw falhou(s);
    // A server that gave no exit status: a failed run.
    const int codigo = s.codigo && *s.codigo >= 0 ? *s.codigo : 1;
    co_return Resultado{codigo, s.saida, QString::fromUtf8(s.saidaDeErro)};
}

// Unlike `git`, throws on a non-zero exit. Whitespace is cut from the end alone, because leading
// spaces can carry meaning: " M a.txt" in a short status keeps its first column.
QCoro::Task<QString> ComandoProjeto::texto(QStringList argumentos, Opcoes opcoes) const {
    const Resultado r = co_await git(std::move(argumentos), std::move(opcoes));
    if (r.codigo != 0) throw ErroDeEstado(u"git_operation_failed"_s);
    QString t = QString::fromUtf8(r.saida);
    while (!t.isEmpty() && t.back().isSpace())
        t.chop(1);
    co_return t;
}

// Gives an empty text when git fails instead of throwing. `--branch` puts a "##" line first, so
// trimming cannot eat the leading space of a file's status.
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
    if (_projeto.remoto()) co_return QDir::cleanPath(topo);
    // Resolves links on this computer; the result is empty when the folder does not exist, which
    // counts as no repository. A server's path is just cleaned.
    const QString real = QFileInfo(topo).canonicalFilePath();
    co_return real.isEmpty() ? std::nullopt : std::optional(real);
}

// A fingerprint for noticing a changed index; "-" stands for failed git, no path or an unreadable
// file.
QCoro::Task<QString> ComandoProjeto::hashDoIndice() const {
    // Git is asked because the index is not always in `.git` under the root, as in a linked
    // worktree.
    const QStringList args{u"rev-parse"_s, u"--git-path"_s, u"index"_s};
    const Resultado r = co_await git(args);
    if (r.codigo != 0) co_return u"-"_s;
    const QString relativo = QString::fromUtf8(r.saida).trimmed();
    if (relativo.isEmpty()) co_return u"-"_s;
    // Git answers relative to the folder it ran in: ".git/index" under root "/p/app" becomes
    // "/p/app/.git/index".
    const QString caminho = QDir::isAbsolutePath(relativo) ? relativo : QDir(raiz()).filePath(relativo);
    std::optional<QByteArray> bytes;
    if (_projeto.remoto()) {
        // An index is a few hundred bytes per tracked file: a quarter of a GiB is far past any
        // real one.
        bytes = co_await canal_sftp::ler(_cliente, caminho, 268'435'456);
    } else {
        QFile f(caminho);
        if (f.open(QIODevice::ReadOnly)) bytes = f.readAll();
    }
    // The file was read after the check inside `git`, so the caller is asked once more.
    if (_validar) _validar();
    co_return bytes ? cifra::sha256Hex(*bytes) : u"-"_s;
}

// None means that the file does not exist; a refused path, a link or a file over `teto` throws.
// `conferir` runs again after the waits and reads, so the caller can stop the work by throwing.
QCoro::Task<std::optional<QByteArray>> ComandoProjeto::lerLimitado(Zona zona, Projeto projeto, QString relativo,
                                                                   std::shared_ptr<ClienteSsh> cliente,
                                                                   std::function<void()> conferir, qint64 teto) {
    auto checar = [&] {
        if (conferir) conferir();
    };
    checar();
    const bool remoto = projeto.remoto();
    const ErroDeEstado caminhoInvalido(u"invalid_checkpoint_path"_s);
    if (projeto.naRede()) throw caminhoInvalido;
    const QString raiz =
        remoto ? QDir::cleanPath(projeto.caminho.trimmed()) : QDir::cleanPath(QDir::fromNativeSeparators(projeto.caminho.trimmed()));
    if (!raiz.startsWith(u'/') && (remoto || !QDir::isAbsolutePath(raiz))) throw caminhoInvalido;
    if (relativo.isEmpty() || relativo.startsWith(u'/') || relativo.contains(u'\\') || relativo.contains(QChar(0)))
        throw caminhoInvalido;
    const QStringList partes = relativo.split(u'/');
    // "a//b" and "a/../b" are refused, while "./a" passes and its "." is skipped in the walks
    // below.
    for (const QString& p : partes)
        if (p.isEmpty() || p == u"..") throw caminhoInvalido;
    const QString alvo = QDir::cleanPath(raiz + u'/' + relativo);
    // The added "/" keeps root "/p/app" from accepting "/p/app2/x". The comparison with the root
    // matters when that root is "/", where "." would otherwise pass.
    if (!alvo.startsWith(raiz == u"/" ? raiz : raiz + u'/') || alvo == raiz) throw caminhoInvalido;
    Permissoes& permissoes = Permissoes::instance();
    if (permissoes.de(zona, Capacidade::arquivos) == Permissao::negar || !permissoes.dentroDaCerca(zona, alvo))
        throw ErroDeEstado(u"project_files_denied"_s);
    const ErroDeEstado grande(u"checkpoint_file_limit"_s);

    if (!remoto) {
        QString atual = raiz;
        for (qsizetype i = 0; i < partes.size(); ++i) {
            if (partes[i] == u".") continue;
            atual += u'/' + partes[i];
            const QFileInfo info(atual);
            // Tested before existence, since `exists()` follows links and a broken link would look
            // like a missing file.
            if (info.isSymLink()) throw ErroDeEstado(u"checkpoint_symlink"_s);
            if (!info.exists()) {
                checar();
                co_return std::nullopt;
            }
            if (i + 1 == partes.size() && !info.isFile()) throw ErroDeEstado(u"checkpoint_not_regular_file"_s);
        }
        QFile f(alvo);
        if (!f.open(QIODevice::ReadOnly)) {
            checar();
            // A file that vanished between the walk and the opening counts as missing; other
            // failures to open are reported.
            if (!QFileInfo::exists(alvo)) co_return std::nullopt;
            throw ErroDeEstado(f.errorString() + u": "_s + alvo);
        }
        if (f.size() > teto) throw grande;
        // One byte beyond the ceiling reveals a file that grew after `size()`: with a ceiling of
        // 100, getting 101 bytes means refusal, not a cut copy.
        const QByteArray bytes = f.read(teto + 1);
        checar();
        if (bytes.size() > teto) throw grande;
        co_return bytes;
    }

    if (!cliente) throw ErroDeEstado(u"executor_unavailable"_s);
    QString atual = raiz;
    std::optional<canal_sftp::AtributosRemotos> atributos;
    for (const QString& p : partes) {
        if (p == u".") continue;
        atual += u'/' + p;
        // The entry itself: a link is never followed.
        atributos = co_await canal_sftp::atributos(cliente, atual);
        checar();
        if (!atributos) co_return std::nullopt;
        if (atributos->link) throw ErroDeEstado(u"checkpoint_symlink"_s);
    }
    if (!atributos || !atributos->arquivo || atributos->tamanho > teto) throw grande;
    // The extra byte serves as in the local read: growth since the attributes were fetched is
    // refused, not cut off.
    const std::optional<QByteArray> bytes = co_await canal_sftp::ler(cliente, alvo, teto + 1);
    checar();
    if (bytes && bytes->size() > teto) throw grande;
    co_return bytes;
}
