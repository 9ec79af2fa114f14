/*
 * Runs the git tools through one coroutine, which picks its step by the name of the tool called. A
 * call first finds its project, takes a runner (a local process, or the terminal of an SSH
 * project) and reads the repository's state. That state decides the early refusals: no repository,
 * a protected branch, a sign-in that is missing. Only then does the chosen step run, and its
 * result becomes the Acao shown to the person. Restoring files and popping a stash are wrapped by
 * protegerAntes and protegerDepois, which must see the files on either side of the command.
 */
#include "core/ferramentas/corpos_git.h"

#include "core/base/erros.h"
#include "core/ferramentas/ferramentas.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/arquivos_do_projeto.h"
#include "core/git/fluxo_git.h"
#include "core/terminal/terminal.h"
#include "core/texto/idioma.h"

using namespace Qt::StringLiterals;

namespace {

// The files a git step may rewrite, kept in the turn checkpoint so the person can undo the
// step like any tool edit (on this computer or, for an SSH project, on its server; paths
// relative to the project folder). A file that cannot be kept stops the step before it runs.
struct ArquivosProtegidos {
    // The confined paths, not the relative ones received, so both halves of the record name a file
    // the same way. Empty when nothing was kept.
    QStringList caminhos;
};

// Goes through the files one by one and finishes before the caller starts git. An exception from
// any read or from the checkpoint leaves through the caller's co_await, so the command is not
// reached.
QCoro::Task<ArquivosProtegidos> protegerAntes(const ChamadaDeFerramenta& c, const Projeto& projeto,
                                              QStringList relativos) {
    ArquivosProtegidos p;
    // With no checkpoint callback the list stays empty, and protegerDepois then has nothing to
    // loop over.
    if (projeto.naRede() || !c.guardarAntes) co_return p;
    for (const QString& r : relativos) {
        const QString caminho = arquivos_do_projeto::confinar(c.zona, r, projeto);
        const bool existia = co_await arquivos_do_projeto::existe(c.zona, caminho, projeto, false);
        // A file not there yet, such as one a stash will bring back, is recorded with existia
        // false and no bytes, which keeps it distinct from a file that exists but is empty.
        QByteArray antes;
        if (existia) antes = co_await arquivos_do_projeto::lerBytes(c.zona, caminho, projeto, false);
        co_await c.guardarAntes(caminho, existia, antes);
        p.caminhos << caminho;
    }
    co_return p;
}

// Reads each kept path again once git has finished, whether or not the command succeeded, since a
// failed command may still have touched some files. A path that is gone is recorded as an absence,
// if the call offers that callback.
QCoro::Task<> protegerDepois(const ChamadaDeFerramenta& c, const Projeto& projeto, ArquivosProtegidos p) {
    for (const QString& caminho : p.caminhos) {
        if (co_await arquivos_do_projeto::existe(c.zona, caminho, projeto, false)) {
            const QByteArray depois = co_await arquivos_do_projeto::lerBytes(c.zona, caminho, projeto, false);
            co_await c.guardarDepois(caminho, depois);
        } else if (c.guardarAusenciaDepois) {
            co_await c.guardarAusenciaDepois(caminho);
        }
    }
}

// The paths a "stash pop" would write: those of the newest stash, untracked ones included.
QCoro::Task<QStringList> caminhosDoGuardado(const FluxoGit& fluxo) {
    // Two listings are joined. The first names the tracked files in the stash; the second reads
    // the stash commit's third parent, where git keeps untracked files, with an empty format so
    // that only names are printed.
    QStringList caminhos;
    for (const QStringList& args :
         {QStringList{u"stash"_s, u"show"_s, u"--name-only"_s},
          QStringList{u"show"_s, u"--name-only"_s, u"--format="_s, u"stash@{0}^3"_s}}) {
        const ResultadoDoFluxoGit r = co_await fluxo.rodar(u"git"_s, args, 120'000, true);
        // A stash made without untracked files has no third parent, so the second command fails in
        // normal use. With no stash at all both fail and the list is empty.
        if (!r.ok) continue;
        for (const QString& l : r.saida.split(u'\n', Qt::SkipEmptyParts))
            if (!caminhos.contains(l.trimmed())) caminhos << l.trimmed();
    }
    co_return caminhos;
}

// The call is taken by value, so its arguments live in the coroutine's frame across each co_await.
// The checks below run from the broadest to the narrowest, and the steps after them rely on a
// repository being there.
QCoro::Task<Acao> git(ChamadaDeFerramenta c) {
    const QString nome = c.ferramenta->nome;
    std::optional<Projeto> projeto = c.projeto;
    if (!projeto) projeto = c.servicos->projetos().atual();
    if (!projeto) throw ErroDeEstado(u"Abra um projeto antes de usar o Git."_s);
    if (projeto->naRede())
        throw ErroDeEstado(
            u"O Git precisa de um terminal na máquina que tem a pasta. Conecte o executor daquele "
            u"aparelho e tente de novo."_s);
    // The flow builds its commands without knowing where they run; this choice alone sends them to
    // this computer or to the server.
    const ExecutorDeGit executor =
        projeto->remoto() ? ferramentas::_gitNoServidor(c) : ExecutorDeGit(git_paralelo::executarGitLocal);
    const FluxoGit fluxo(HospedagemGit::github, projeto->caminho, executor);

    // Only opening a request needs the forge's tool; the state tool reports whether it is
    // signed in, and a computer without it as not signed in.
    const bool comGh = nome == u"abrir_pr" || nome == u"git_estado";
    // C++ does not allow co_await inside a catch block, so the handler only sets this flag and the
    // second reading happens after it. Just git_estado gets that second try: for abrir_pr a
    // missing tool is rethrown.
    bool semGh = false;
    EstadoGit estado;
    try {
        estado = co_await fluxo.estado(comGh);
    } catch (const FalhaGitParalelo& f) {
        if (f.codigo != u"cli_git_ausente" || nome != u"git_estado") throw;
        semGh = true;
    }
    if (semGh) estado = co_await fluxo.estado(false);
    if (!estado.repositorio)
        co_return ferramentas::acaoDe(c, false, idioma::t(u"Não é um repositório Git"_s),
                                      u"Esta pasta não é um repositório Git."_s, projeto->caminho);
    // An empty branch name counts as protected too. git_branch is not held back here, so it stays
    // available as the way off a protected branch.
    if ((nome == u"git_commit" || nome == u"git_push") && ferramentas::branchProtegida(estado.branch))
        co_return ferramentas::acaoDe(
            c, false, idioma::t(u"Branch protegida"_s),
            u"A branch atual é \""_s + estado.branch +
                u"\". Crie uma branch com git_branch antes de registrar ou enviar o trabalho."_s,
            estado.branch);
    if (nome == u"git_estado") {
        QStringList linhas{u"branch: "_s + estado.branch,
                           u"remoto: "_s + (estado.temRemoto ? u"sim"_s : u"não"_s),
                           u"gh autenticado: "_s + (estado.autenticado ? u"sim"_s : u"não"_s),
                           u"alterados: "_s + QString::number(estado.arquivos.size())};
        // The list is cut at 50 names while the count above it is the full one: with 80 changed
        // files the text says 80 and shows 50.
        for (const QString& l : estado.arquivos.mid(0, 50))
            linhas << u"  "_s + l;
        co_return ferramentas::acaoDe(c, true, idioma::t(u"Git"_s) + u": "_s + estado.branch,
                                      linhas.join(u'\n').trimmed(), projeto->caminho);
    }
    if (nome == u"abrir_pr" && !estado.autenticado)
        co_return ferramentas::acaoDe(
            c, false, idioma::t(u"gh não autenticado"_s),
            u"O gh não está autenticado neste aparelho. Rode \"gh auth login\" e tente de novo — eu não "
            u"guardo credencial sua."_s,
            projeto->caminho);
    // Awaited before the push or the request begins. An SSH project skips this question, as its
    // command goes through the conversation's terminal.
    if ((nome == u"git_push" || nome == u"abrir_pr") && !projeto->remoto())
        co_await c.servicos->permissoes().exigir(c.zona, Capacidade::redeExterna,
                                                 idioma::t(u"Git e revisão"_s));

    ResultadoDoFluxoGit r;
    if (nome == u"git_diff") {
        // Only a JSON true counts. The text "true" or the number 1 reads as false, and checking
        // the type first keeps get from throwing.
        const Json* preparado = json::campo(c.argumentos, "preparado");
        r = co_await fluxo.diff(preparado && preparado->is_boolean() && preparado->get<bool>());
    } else if (nome == u"git_branch") {
        r = co_await fluxo.criarBranch(ferramentas::textoOpcional(c.argumentos, "nome"));
    } else if (nome == u"git_commit") {
        r = co_await fluxo.commit(ferramentas::textoOpcional(c.argumentos, "mensagem"));
    } else if (nome == u"git_push") {
        r = co_await fluxo.push();
    } else if (nome == u"abrir_pr") {
        r = co_await fluxo.abrirPr(ferramentas::textoOpcional(c.argumentos, "titulo"),
                                   ferramentas::textoOpcional(c.argumentos, "corpo"));
    } else if (nome == u"git_historico") {
        const Json* limite = json::campo(c.argumentos, "limite");
        // The default holds unless a number can be read: 7.9 becomes 7, the text " 30 " becomes 30
        // and "abc" leaves 20. No range is checked here; the flow gets the number as it is.
        qint64 n = 20;
        if (limite && limite->is_number())
            n = limite->is_number_integer() ? limite->get<qint64>() : qint64(limite->get<double>());
        else if (limite && limite->is_string()) {
            bool ok = false;
            const qint64 lido = json::qs(*limite).trimmed().toLongLong(&ok);
            if (ok) n = lido;
        }
        r = co_await fluxo.historico(n, ferramentas::textoOpcional(c.argumentos, "arquivo"));
    } else if (nome == u"git_mostrar") {
        r = co_await fluxo.mostrar(ferramentas::textoOpcional(c.argumentos, "ref"));
    } else if (nome == u"git_restaurar") {
        // A null entry becomes an empty string and stays in the list, so the check below judges as
        // many entries as were sent.
        QStringList caminhos;
        if (const Json* lista = json::campo(c.argumentos, "caminhos"); lista && lista->is_array())
            for (const Json& e : *lista)
                caminhos << (e.is_null() ? QString() : json::formaDeTexto(e));
        const QString origem = ferramentas::textoOpcional(c.argumentos, "origem");
        // Only when every named path is one tracked file does anything run; the person is
        // asked with the restore as it runs (an SSH project's terminal asks for its command),
        // and every file it rewrites is kept for undo first.
        if (const std::optional<ResultadoDoFluxoGit> recusa =
                co_await fluxo.recusaDeRestauracao(caminhos, origem)) {
            r = *recusa;
        } else {
            QStringList validos;
            for (const QString& cam : caminhos)
                if (!cam.trimmed().isEmpty()) validos << cam.trimmed();
            if (!projeto->remoto()) {
                // This line is what the person is asked about; the flow builds and runs its own
                // command. The "--" ends the options, so a file name starting with a dash is still
                // read as a path.
                QStringList linha{u"git restore"_s};
                if (!origem.trimmed().isEmpty()) linha << u"--source="_s + origem.trimmed();
                linha << u"--worktree --"_s;
                for (const QString& v : validos)
                    linha << terminal::aspasDeShell(v);
                const QString comando = linha.join(u' ');
                co_await c.servicos->permissoes().exigir(c.zona, Capacidade::arquivos, comando);
            }
            // Must come between the permission and the restore: any later, the checkpoint would
            // take the restored content for the earlier one.
            const ArquivosProtegidos protegidos = co_await protegerAntes(c, *projeto, validos);
            r = co_await fluxo.restaurar(caminhos, origem);
            co_await protegerDepois(c, *projeto, protegidos);
        }
    } else if (nome == u"git_guardar") {
        const QString acao = ferramentas::textoOpcional(c.argumentos, "acao").trimmed();
        if (acao == u"listar") {
            r = co_await fluxo.guardados();
        } else if (acao == u"retomar") {
            // The names have to be read before the pop, because a successful pop drops the stash
            // and stash@{0} then means another one or none.
            const QStringList caminhos = co_await caminhosDoGuardado(fluxo);
            const ArquivosProtegidos protegidos = co_await protegerAntes(c, *projeto, caminhos);
            r = co_await fluxo.retomarGuardado();
            co_await protegerDepois(c, *projeto, protegidos);
        } else {
            // Any other acao, a missing one included, stores the current work.
            r = co_await fluxo.guardar(ferramentas::textoOpcional(c.argumentos, "descricao"));
        }
    } else {
        // Reached when a name is registered below without a branch of its own above; the two lists
        // have to change together.
        throw ErroDeEstado(u"ferramenta sem execução: "_s + nome);
    }
    // The state was read before the step ran, so without a URL the detail names the branch that
    // was current when the call began.
    co_return ferramentas::acaoDe(c, r.ok,
                                  (r.ok ? idioma::t(u"Git"_s) : idioma::t(u"Falhou"_s)) + u": "_s + nome,
                                  r.saida, r.url.isEmpty() ? estado.branch : r.url);
}

} // namespace

namespace ferramentas {

// Whole names are compared, apart from the release prefix: " Main " and "release/2.1" are
// protected, "feature/main" and "releases" are not.
bool branchProtegida(const QString& branch) {
    static const QStringList protegidas{u"main"_s,    u"master"_s,   u"trunk"_s,
                                        u"develop"_s, u"producao"_s, u"production"_s};
    const QString b = branch.trimmed().toLower();
    return b.isEmpty() || protegidas.contains(b) || b.startsWith(u"release/"_s);
}

// The runner keeps copies of the zone and the conversation's id, so it does not depend on the call
// staying alive. The host is held by plain pointer and must outlive the runner.
ExecutorDeGit _gitNoServidor(const ChamadaDeFerramenta& chamada) {
    const Zona zona = chamada.zona;
    const QString execucao = chamada.executor->conversaDeExecucao(chamada.conversaId);
    AnfitriaoDasFerramentas* servicos = chamada.servicos;
    // This lambda is itself a coroutine, and its captures live in the lambda object, not in the
    // coroutine's frame. The runner must therefore stay alive until its task ends; in git() it is
    // a local that lasts through every step.
    return [zona, execucao, servicos](QString programa, QStringList argumentos,
                                      QString pasta) -> QCoro::Task<ResultadoDeProcesso> {
        // The terminal takes one line of text, not a list of arguments. Quoting each piece by
        // itself keeps a commit message such as "two words" a single argument.
        QStringList partes{terminal::aspasDeShell(programa)};
        for (const QString& a : argumentos)
            partes << terminal::aspasDeShell(a);
        const QString linha = partes.join(u' ');
        const auto terminal = servicos->terminais().de(execucao);
        const std::optional<SaidaDoComando> saida = co_await terminal->rodar(zona, linha, pasta);
        ResultadoDeProcesso r;
        if (!saida) {
            r.codigo = 127;
            r.erro = u"O terminal do servidor não abriu."_s;
            co_return r;
        }
        r.codigo = saida->codigo.value_or(0);
        // The terminal's text goes to saida alone; erro is filled only when the terminal did not
        // open.
        r.saida = saida->textoDoComando();
        co_return r;
    };
}

} // namespace ferramentas

namespace corpos_git {

void registrar(Ferramentas& executor) {
    for (const char* nome : {"git_estado", "git_diff", "git_branch", "git_commit", "git_push", "abrir_pr",
                             "git_historico", "git_mostrar", "git_restaurar", "git_guardar"})
        executor.registrar(QString::fromLatin1(nome), git);
}

} // namespace corpos_git
