/*
 * Offers the git and hosting operations of one folder as coroutines that validate their input,
 * build an argument list and pass it to `_rodar`. That method runs the injected executor under a
 * deadline and turns exit code and output into a result. Refused input and failed commands come
 * back with `ok` false, while `FalhaGitParalelo` is thrown, so callers must expect both. The
 * methods are const and keep nothing between calls; each asks git afresh.
 */
#include "core/projetos/fluxo_git.h"

#include "core/base/espera_com_prazo.h"
#include "core/projetos/isolamento_git.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

const QString& programaGit() {
    static const QString git = u"git"_s;
    return git;
}

ResultadoGit recusa(const QString& mensagem) {
    return ResultadoGit{.ok = false, .mensagem = mensagem};
}

// Sets `cortado` only when it cuts and never clears it, so the caller passes in a flag that starts
// false.
QString cortar(const QString& texto, qint64 limite, bool& cortado) {
    if (texto.size() <= limite) return texto;
    cortado = true;
    return texto.left(limite) + u"…"_s;
}

} // namespace

FluxoGit::FluxoGit(HospedagemGit hospedagem, QString pasta, ExecutorDeGit executor)
    : _hospedagem(hospedagem), _pasta(std::move(pasta)), _executor(std::move(executor)) {}

// The first character must be a letter or digit, so a name can never be read as an option.
// "feature/login" passes; "-x", "a..b" and "a.lock" do not.
bool FluxoGit::nomeDeBranchValido(const QString& nome) {
    static const QRegularExpression forma(u"^[A-Za-z0-9][A-Za-z0-9._/-]{0,79}$"_s);
    return forma.match(nome).hasMatch() && !nome.contains(u".."_s) && !nome.endsWith(u'/') &&
           !nome.endsWith(u".lock"_s);
}

// Allows revision suffixes such as "HEAD~2" or "HEAD@{1}". Ranges fail on "..", and "HEAD:file"
// fails because a colon is outside the set.
bool FluxoGit::referenciaValida(const QString& ref) {
    static const QRegularExpression forma(u"^[A-Za-z0-9][A-Za-z0-9._/^~@{}-]{0,79}$"_s);
    return forma.match(ref).hasMatch() && !ref.contains(u".."_s);
}

// Refuses ".." anywhere, even inside a name such as "a..b.txt". An empty path passes, so callers
// rule it out first.
bool FluxoGit::caminhoValido(const QString& caminho) {
    return !caminho.startsWith(u'-') && !caminho.contains(u".."_s);
}

// Checks the existing branch that `push` is about to send, hence the longer limit of 181
// characters. Segments are tested one by one: "a/.b" and "x.lock/y" are refused here, though
// `nomeDeBranchValido` accepts both.
bool FluxoGit::branchSegura(const QString& branch) {
    static const QRegularExpression forma(u"^[A-Za-z0-9][A-Za-z0-9._/-]{0,180}$"_s);
    if (!forma.match(branch).hasMatch() || branch.contains(u".."_s) || branch.contains(u"//"_s) ||
        branch.endsWith(u'/') || branch.endsWith(u'.'))
        return false;
    for (const QString& segmento : branch.split(u'/'))
        if (segmento.startsWith(u'.') || segmento.endsWith(u".lock"_s)) return false;
    return true;
}

QCoro::Task<ResultadoGit> FluxoGit::_rodar(QString programa, QStringList argumentos, qint64 limite,
                                           bool manterFormato) const {
    ResultadoDeProcesso p;
    try {
        // The executor is called inside the try, so an error thrown while starting the process
        // becomes a refusal as well.
        auto execucao = _executor(programa, argumentos, _pasta);
        const auto veio = co_await espera_com_prazo::comPrazo(std::move(execucao), git_paralelo::kPrazoMs);
        if (!veio) co_return recusa(u"Prazo do Git esgotado"_s);
        p = *veio;
    } catch (const FalhaGitParalelo&) {
        // Rethrown ahead of the general handler, so this failure reaches the caller as an
        // exception and not as an ordinary refusal.
        throw;
    } catch (const std::exception& e) {
        co_return recusa(QString::fromUtf8(e.what()));
    }
    ResultadoGit r;
    r.ok = p.codigo == 0;
    r.textoInvalido = p.textoInvalido;
    const QString tudo = p.saida + (p.saida.isEmpty() || p.erro.isEmpty() ? QString() : u"\n"_s) + p.erro;
    // `manterFormato` matters only on success, where it returns stdout untouched and without
    // stderr. A failure joins both streams, so the reason is visible whichever one git used.
    const QString texto = manterFormato && r.ok ? p.saida : tudo.trimmed();
    r.mensagem = cortar(texto, limite, r.cortado);
    static const QRegularExpression endereco(u"https://[^\\s\"'<>]+"_s);
    // Searched in the full output, so a cut message cannot lose the address. It is the first one
    // found, or empty when there is none.
    r.url = endereco.match(tudo).captured(0);
    co_return r;
}

// A failed first query answers the default state, "no repository", and skips the rest.
QCoro::Task<EstadoGit> FluxoGit::estado(bool conferirAutenticacao) const {
    EstadoGit e;
    const QStringList perguntaTopo{u"rev-parse"_s, u"--show-toplevel"_s};
    const ResultadoGit topo = co_await _rodar(programaGit(), perguntaTopo);
    if (!topo.ok) co_return e;
    e.repositorio = true;
    const QStringList branchAtual{u"branch"_s, u"--show-current"_s};
    const ResultadoGit branch = co_await _rodar(programaGit(), branchAtual);
    const QStringList porcelana{u"status"_s, u"--porcelain=v1"_s};
    // The format is kept because the first columns carry the status: trimming " M a.txt" would
    // shift the first line's columns.
    const ResultadoGit status = co_await _rodar(programaGit(), porcelana, 120'000, true);
    const QStringList remotos{u"remote"_s};
    const ResultadoGit remoto = co_await _rodar(programaGit(), remotos);
    // Partial output would read as fewer changes than there are, so it raises an error instead of
    // a wrong state.
    for (const ResultadoGit* r : {&branch, &status, &remoto})
        if (!r->ok || r->cortado || r->textoInvalido) throw FalhaGitParalelo(u"saida_git_incompleta"_s);
    e.branch = branch.mensagem.trimmed();
    for (const QString& linha : status.mensagem.split(u'\n')) {
        QString l = linha;
        // Only the right end is trimmed, for the same leading columns.
        while (!l.isEmpty() && l.back().isSpace())
            l.chop(1);
        if (!l.isEmpty()) e.alterados << l;
    }
    e.temRemoto = !remoto.mensagem.trimmed().isEmpty();
    if (conferirAutenticacao) {
        const QString cli = _hospedagem == HospedagemGit::github ? u"gh"_s : u"glab"_s;
        const QStringList autenticacao{u"auth"_s, u"status"_s};
        const ResultadoGit auth = co_await _rodar(cli, autenticacao);
        e.autenticado = auth.ok;
    }
    co_return e;
}

QCoro::Task<ResultadoGit> FluxoGit::diff(bool preparado) const {
    // Configured external diff programs and text converters are switched off, so the output is
    // git's own patch.
    QStringList args{u"diff"_s, u"--no-ext-diff"_s, u"--no-textconv"_s, u"--unified=3"_s};
    if (preparado) args << u"--cached"_s;
    co_return co_await _rodar(programaGit(), args, 120'000, true);
}

QCoro::Task<ResultadoGit> FluxoGit::criarBranch(QString nome) const {
    if (!nomeDeBranchValido(nome)) co_return recusa(u"Nome de branch inválido."_s);
    const QStringList criar{u"switch"_s, u"-c"_s, nome};
    co_return co_await _rodar(programaGit(), criar);
}

// Everything that can refuse comes before `add`, so a bad message or a signing setup leaves the
// index untouched.
QCoro::Task<ResultadoGit> FluxoGit::commit(QString mensagem) const {
    if (mensagem.size() < 3 || mensagem.size() > 240 || mensagem.contains(u'\n') || mensagem.contains(u'\r'))
        co_return recusa(u"Use uma mensagem de commit entre 3 e 240 caracteres."_s);
    // `--bool` turns spellings such as "yes" or "on" into "true". An unset key exits non-zero,
    // which counts as no signing.
    const QStringList assinatura{u"config"_s, u"--bool"_s, u"--get"_s, u"commit.gpgSign"_s};
    const ResultadoGit assina = co_await _rodar(programaGit(), assinatura);
    if (assina.ok && assina.mensagem.trimmed() == u"true") throw FalhaGitParalelo(u"assinatura_git"_s);
    // Stages new, changed and deleted files alike, so an earlier partial selection is not
    // preserved. If the commit then fails, they remain staged.
    const QStringList tudo{u"add"_s, u"--all"_s};
    const ResultadoGit adicionar = co_await _rodar(programaGit(), tudo);
    if (!adicionar.ok) co_return adicionar;
    const QStringList registrar{u"commit"_s, u"-m"_s, mensagem};
    co_return co_await _rodar(programaGit(), registrar);
}

QCoro::Task<ResultadoGit> FluxoGit::push() const {
    const QStringList perguntaBranch{u"branch"_s, u"--show-current"_s};
    const ResultadoGit atual = co_await _rodar(programaGit(), perguntaBranch);
    const QString branch = atual.mensagem.trimmed();
    // A detached HEAD gives an empty name, which `branchSegura` refuses.
    if (!atual.ok || !branchSegura(branch))
        co_return recusa(u"Crie ou selecione uma branch antes de enviar."_s);
    // The full ref on both sides avoids confusion with a tag of the same name: "main" is sent as
    // "refs/heads/main:refs/heads/main".
    const QString ref = u"refs/heads/"_s + branch;
    const QStringList enviar{u"push"_s, u"--set-upstream"_s, u"origin"_s, ref + u':' + ref};
    co_return co_await _rodar(programaGit(), enviar);
}

QCoro::Task<ResultadoGit> FluxoGit::abrirPr(QString titulo, QString corpo) const {
    const QString t = titulo.trimmed();
    if (t.size() < 3 || t.size() > 240) co_return recusa(u"Título da PR inválido."_s);
    const bool gitlab = _hospedagem == HospedagemGit::gitlab;
    const QString cli = gitlab ? u"glab"_s : u"gh"_s;
    // The two command line tools name the request and its body differently; `--yes` skips the
    // confirmation glab would otherwise wait for.
    const QStringList args =
        gitlab ? QStringList{u"mr"_s,         u"create"_s, u"--title"_s, t, u"--description"_s,
                             corpo.trimmed(), u"--yes"_s}
               : QStringList{u"pr"_s, u"create"_s, u"--title"_s, t, u"--body"_s, corpo.trimmed()};
    co_return co_await _rodar(cli, args);
}

QCoro::Task<ResultadoGit> FluxoGit::historico(qint64 limite, QString arquivo) const {
    if (!arquivo.isEmpty() && !caminhoValido(arquivo)) co_return recusa(u"Caminho inválido."_s);
    // Out-of-range counts are pulled in, not refused: 0 becomes 1 and 500 becomes 200.
    const qint64 n = std::clamp<qint64>(limite, 1, 200);
    QStringList args{u"log"_s, u"--date=short"_s, u"--pretty=format:%h %ad %an — %s"_s, u"-n"_s,
                     QString::number(n)};
    if (!arquivo.isEmpty()) args << u"--"_s << arquivo;
    co_return co_await _rodar(programaGit(), args, 20'000, true);
}

QCoro::Task<ResultadoGit> FluxoGit::mostrar(QString ref) const {
    if (!referenciaValida(ref)) co_return recusa(u"Referência inválida."_s);
    const QStringList mostrarRef{u"show"_s,          u"--stat"_s,        u"--patch"_s,
                                 u"--no-ext-diff"_s, u"--no-textconv"_s, ref};
    co_return co_await _rodar(programaGit(), mostrarRef, 120'000, true);
}

namespace {

// Used by both the check and the restore itself, so the paths examined are exactly those later
// passed to git.
QStringList semVazios(const QStringList& caminhos) {
    QStringList limpos;
    for (const QString& c : caminhos)
        if (!c.trimmed().isEmpty()) limpos << c.trimmed();
    return limpos;
}

// A pathspec that names exactly this path: no pattern, no magic.
QString literal(const QString& caminho) {
    return u":(literal)"_s + caminho;
}

} // namespace

// An empty optional means the restore may go ahead. The first path that fails refuses the whole
// list, so nothing is restored by halves.
QCoro::Task<std::optional<ResultadoGit>> FluxoGit::recusaDeRestauracao(QStringList caminhos,
                                                                       QString origem) const {
    const QStringList limpos = semVazios(caminhos);
    if (limpos.isEmpty())
        co_return recusa(
            u"Diga quais arquivos restaurar. Restaurar a pasta inteira apagaria também o que a pessoa escreveu à mão."_s);
    const QString ref = origem.trimmed();
    if (!ref.isEmpty() && !referenciaValida(ref)) co_return recusa(u"Referência inválida."_s);
    for (const QString& c : limpos) {
        if (!caminhoValido(c)) co_return recusa(u"Caminho inválido: "_s + c);
        // The path must name one tracked file of the index (or of the source): git lists a
        // folder as the files under it, and "." or "*" as every file.
        const QStringList consulta = ref.isEmpty()
                                         ? QStringList{u"ls-files"_s, u"-z"_s, u"--"_s, literal(c)}
                                         : QStringList{u"ls-tree"_s, u"-z"_s, ref, u"--"_s, literal(c)};
        // `-z` is needed for the comparison below, since git would otherwise quote names with
        // special characters.
        const ResultadoGit r = co_await _rodar(programaGit(), consulta, 20'000, true);
        QStringList linhas = r.mensagem.split(QChar(0), Qt::SkipEmptyParts);
        if (!ref.isEmpty()) {
            // "<mode> <type> <object>\t<path>": one blob of that very path.
            const QString linha = linhas.value(0);
            // "100644 blob 3f2a\tsrc/a.txt" yields type "blob" and path "src/a.txt". A folder has
            // type "tree" and leaves the list empty.
            const bool blob = linha.section(u'\t', 0, 0).section(u' ', 1, 1) == u"blob";
            linhas = blob ? QStringList{linha.section(u'\t', 1)} : QStringList{};
        }
        // Asking for "src" lists "src/a.txt" and its siblings, which differs from the single entry
        // "src". A file deleted from disk but still in the index passes, so it can be brought
        // back.
        if (!r.ok || linhas != QStringList{c})
            co_return recusa(
                u"Restauro só arquivos rastreados pelo Git, cada um pelo caminho exato: \""_s + c +
                u"\" não é um deles (pasta, padrão ou arquivo fora do Git). Nada foi restaurado."_s);
    }
    co_return std::nullopt;
}

QCoro::Task<ResultadoGit> FluxoGit::restaurar(QStringList caminhos, QString origem) const {
    // The check runs on the same arguments right before the restore, so callers need not call it
    // themselves.
    if (const std::optional<ResultadoGit> recusada = co_await recusaDeRestauracao(caminhos, origem))
        co_return *recusada;
    QStringList args{u"restore"_s};
    const QString ref = origem.trimmed();
    if (!ref.isEmpty()) args << u"--source="_s + ref;
    // Only the work tree is written and the index stays as it is. Without a source, git takes the
    // content from the index, so staged changes survive.
    args << u"--worktree"_s << u"--"_s;
    for (const QString& c : semVazios(caminhos))
        args << literal(c);
    co_return co_await _rodar(programaGit(), args);
}

QCoro::Task<ResultadoGit> FluxoGit::guardar(QString descricao) const {
    if (descricao.size() > 120 || descricao.contains(u'\n') || descricao.contains(u'\r'))
        co_return recusa(u"Descrição longa demais."_s);
    // New files are put away too, while ignored ones stay in the folder. Without a description git
    // writes its own.
    QStringList args{u"stash"_s, u"push"_s, u"--include-untracked"_s};
    if (!descricao.isEmpty()) args << u"-m"_s << descricao;
    co_return co_await _rodar(programaGit(), args);
}

QCoro::Task<ResultadoGit> FluxoGit::guardados() const {
    const QStringList lista{u"stash"_s, u"list"_s};
    co_return co_await _rodar(programaGit(), lista, 8'000);
}

QCoro::Task<ResultadoGit> FluxoGit::retomarGuardado() const {
    // Takes the newest entry. If applying it conflicts, git keeps the entry in the list, so it is
    // not lost.
    const QStringList retomar{u"stash"_s, u"pop"_s};
    co_return co_await _rodar(programaGit(), retomar);
}
