/*
 * Draws the git page of one parallel task and runs its git actions on the task branch or on the
 * original project. Each action is a small coroutine handed to _operar, which runs one at a time,
 * checks account and agent, asks for confirmation and permissions where the options want them, and
 * puts the result in the output text. The whole body is rebuilt from members by _redesenhar, so
 * whatever must survive a redraw lives in a member. The page may be destroyed during any wait,
 * hence the guarded pointer that the operations carry.
 */
#include "ui/tarefas/git_tarefa_paralela_page.h"

#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/base/assincrono.h"
#include "core/git/git_mensagens.h"
#include "core/git/revisao_nao_confiavel.h"
#include "core/permissoes/permissoes.h"
#include "core/tarefas/tarefas.h"
#include "core/texto/idioma.h"
#include "core/texto/redator.h"
#include "data/store.h"
#include "ui/base/componentes.h"
#include "ui/base/fluxo.h"
#include "ui/base/navegador.h"
#include "ui/base/rotulo_limitado.h"
#include "ui/base/tema.h"
#include "ui/tarefas/formulario_paralelo.h"

#include <QCoro/QCoroSignal>
#include <QDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace git_tarefa_paralela_page {
QString idDaTela(const QString& tarefaId) {
    return u"git-paralela-"_s + tarefaId;
}

} // namespace git_tarefa_paralela_page

namespace {

// Every git command of the page runs on this computer through the hardened git runner.
ExecutorDeGit executorLocalDaPaginaGit() {
    return [](QString executavel, QStringList argumentos, QString pasta) {
        return git_paralelo::executarGitLocal(std::move(executavel), std::move(argumentos), std::move(pasta));
    };
}

ResultadoDoFluxoGit resultadoGitDoProcesso(const ResultadoDeProcesso& r) {
    ResultadoDoFluxoGit g;
    g.ok = r.codigo == 0;
    // Git reports much of its progress and many results on the error stream, so both streams are
    // kept, standard output first. Only exit code 0 counts as success.
    g.saida = r.saida + r.erro;
    return g;
}

// Strings are taken by value because the coroutine outlives the caller's expression. The dialog
// belongs to the window and can be destroyed with it, hence the guarded pointer. Closing it in any
// way other than accepting gives false.
QCoro::Task<bool> perguntarNaPaginaGit(QWidget* contexto, QString titulo, QString texto) {
    QPointer<QDialog> dialogo = new QDialog(contexto ? contexto->window() : nullptr);
    componentes::montarConfirmacao(dialogo, titulo, texto, tema::atual().cores().primaria,
                                   idioma::t(u"Cancelar"_s), idioma::t(u"Confirmar"_s), "preenchido");
    // Opens without a nested event loop: the coroutine is suspended and the application goes on
    // handling events, so account and agent can change before the answer. Callers have to check
    // both again afterwards.
    dialogo->open();
    const int resultado = co_await qCoro(dialogo.data(), &QDialog::finished);
    if (dialogo) dialogo->deleteLater();
    co_return resultado == QDialog::Accepted;
}

} // namespace

GitTarefaParalelaPage::GitTarefaParalelaPage(Tarefa tarefa, QWidget* pai, ServicosDasTarefas servicos)
    : QWidget(pai), _servicos(servicos), _tarefa(std::move(tarefa)),
      _dono(_servicos.store.chaveDoDonoDasTarefas()),
      _credenciais(CredenciaisGit::daConta(_servicos.credenciaisGit)) {
    setObjectName(u"git-tarefa-paralela"_s);
    setAutoFillBackground(true);
    confirmar = &perguntarNaPaginaGit;
    _coluna = new QVBoxLayout(this);
    _coluna->setContentsMargins(0, 0, 0, 0);
    _coluna->setSpacing(0);
    connect(&_servicos.tarefas, &Tarefas::mudou, this, &GitTarefaParalelaPage::_mudou);
    connect(&_servicos.conversaAberta, &ConversaAberta::mudou, this, &GitTarefaParalelaPage::_mudou);
    // This first drawing gives the page a body and sets the state that _mudou compares with;
    // recarregar then fills in the branch state and the conflicts, and draws again.
    _redesenhar();
    assincrono::soltar(recarregar(), u"[git paralela] "_s);
}

GitTarefaParalelaPage::~GitTarefaParalelaPage() = default;

bool GitTarefaParalelaPage::_contaValida() const {
    // The flag is kept besides the comparison because it never goes back: once _mudou has seen
    // another owner, the page stays closed even if the first account returns.
    return !_contaMudou && _dono == _servicos.store.chaveDoDonoDasTarefas() &&
           _servicos.tarefas.pertenceAContaAtual(_tarefa);
}

// Throws instead of returning false, so one call stops an operation wherever it stands, and
// _operar turns the exception into the text shown. It is repeated after waits because the account
// can change during any of them.
void GitTarefaParalelaPage::_conferir() const {
    _credenciais.conferir();
    if (!_contaValida()) throw FalhaGitParalelo(u"conta"_s);
}

bool GitTarefaParalelaPage::viva() const {
    const std::optional<Tarefa> atual = _servicos.tarefas.porId(_tarefa.id);
    // Prefers the service's current record; the page's own copy is as old as the page and serves
    // only when the service no longer has the task.
    const Tarefa& t = atual ? *atual : _tarefa;
    if (t.aguardandoVaga || t.estado == models::EstadoTarefa::rodando) return true;
    if (_servicos.sessoes.conversaOcupada(_tarefa.id)) return true;
    // The agent's own work is filed under a conversation whose id is the task's id. A paused task
    // does not count as live by its own state, but a paused task belonging to it does, since it
    // can resume and touch the same files.
    for (const Tarefa& outra : _servicos.tarefas.daContaAtual())
        if (outra.conversaId == _tarefa.id &&
            (outra.estado == models::EstadoTarefa::rodando || outra.estado == models::EstadoTarefa::pausada))
            return true;
    return false;
}

// Passing true demands the project-wide check even while the page shows the task branch, as a join
// needs. Otherwise that check runs only when the original project is the chosen folder. Any
// obstacle is thrown, so a normal return means the change may go ahead at this moment only.
void GitTarefaParalelaPage::_conferirMutacao(bool destino) const {
    _conferir();
    if (viva()) throw FalhaGitParalelo(u"tarefa_viva"_s);
    if (!destino && !_naOrigem) return;
    // A change of the origin project waits for every other agent and command of the project.
    QStringList guardadas{_tarefa.conversaId};
    QString projeto;
    const QList<Conversation>& conversas = _servicos.lista.conversas();
    for (const Conversation& c : conversas)
        if (c.id == _tarefa.conversaId) projeto = c.projeto;
    const std::optional<Conversation>& aberta = _servicos.conversaAberta.atual();
    // The open conversation may not be in the list, so it is looked at separately, both to find
    // the project and to join the guarded ids. An id that appears twice does no harm: it is only
    // looked up.
    if (projeto.isEmpty() && aberta && aberta->id == _tarefa.conversaId) projeto = aberta->projeto;
    if (!projeto.isEmpty()) {
        for (const Conversation& c : conversas)
            if (c.projeto == projeto) guardadas << c.id;
        if (aberta && aberta->projeto == projeto) guardadas << aberta->id;
    }
    for (const QString& id : std::as_const(guardadas))
        if (_servicos.sessoes.conversaOcupada(id)) throw FalhaGitParalelo(u"tarefa_viva"_s);
    for (const Tarefa& t : _servicos.tarefas.daContaAtual())
        if (!t.areaGit && t.id != _tarefa.id && guardadas.contains(t.conversaId) &&
            t.estado == models::EstadoTarefa::rodando)
            throw FalhaGitParalelo(u"tarefa_viva"_s);
}

QString GitTarefaParalelaPage::_pasta() const {
    // Both folders come from the task's git area, so the page can only be made for a task that has
    // one.
    return _naOrigem ? _tarefa.areaGit->origem : _tarefa.areaGit->caminho;
}

// gh and glab go straight to the credentials executor; any other program goes through the sending
// executor, which is built from the local runner and the credentials. The returned function holds
// copies of both executors and no pointer to the page.
ExecutorDeGit GitTarefaParalelaPage::_executor() const {
    const ExecutorDeGit credenciais = _credenciais.comoExecutor();
    const ExecutorDeGit envio = FluxoGit::executorDoEnvio(executorLocalDaPaginaGit(), credenciais);
    return [credenciais, envio](QString programa, QStringList argumentos, QString pasta) {
        if (programa == u"gh" || programa == u"glab")
            return credenciais(std::move(programa), std::move(argumentos), std::move(pasta));
        return envio(std::move(programa), std::move(argumentos), std::move(pasta));
    };
}

FluxoGit GitTarefaParalelaPage::_git() const {
    // Built anew at each call because the hosting service and the folder both change during the
    // page's life. An object kept from before a join would still point at the task branch.
    return FluxoGit(_hospedagem, _pasta(), _executor(), true);
}

void GitTarefaParalelaPage::_mudou() {
    if (_dono != _servicos.store.chaveDoDonoDasTarefas()) _contaMudou = true;
    // The services notify often (a streaming answer every few ms): only a change of what the
    // page shows for them (the account, the agent's liveness) draws it again, so a resolution
    // being typed keeps its field.
    const int agora = (_contaValida() ? 1 : 0) | (viva() ? 2 : 0);
    if (agora == _desenhado) return;
    _redesenhar();
}

// Names what may be offered now; _redesenhar builds only the buttons whose names are in this list.
// With an operation or a live agent only the four reading actions remain. When idle, the task
// branch offers fourteen, and the original project nine, without commit, push and the actions that
// write to or assess a PR.
QStringList GitTarefaParalelaPage::acoes() const {
    QStringList r{u"status"_s, u"diff"_s, u"diff-preparado"_s};
    if (_operando || viva()) {
        r << u"diff-pr"_s;
        return r;
    }
    if (!_naOrigem) r << u"commit"_s << u"push"_s << u"criar-pr"_s;
    r << u"diff-pr"_s;
    if (!_naOrigem) r << u"revisar-pr"_s << u"comentar"_s;
    r << u"juntar"_s << u"rebase"_s << u"continuar"_s << u"abortar"_s << u"token"_s;
    return r;
}

// The operation is taken by value so that its captures stay alive in this coroutine while it
// waits. Writing operations pass through state capture, optional question, permissions and a final
// check before they run; reading ones only validate the area, after a network permission where
// needed.
QCoro::Task<> GitTarefaParalelaPage::_operar(Operacao operacao, Opcoes opcoes) {
    // A second request is dropped, not queued. The redraw below also disables the buttons, but
    // signals and calls from code can still arrive here.
    if (_operando) co_return;
    QPointer<GitTarefaParalelaPage> eu = this;
    _operando = true;
    _redesenhar();
    // A copy, because the closures below use the area after waits during which the page may be
    // destroyed.
    const AreaGitParalela area = *_tarefa.areaGit;
    try {
        _conferir();
        QString assinatura;
        if (opcoes.escreve) {
            _conferirMutacao();
            // The state is captured before the question, so the description the person reads and
            // the signature passed on with the operation come from the same moment.
            const FotografiaGitParalela foto =
                co_await git_paralelo::fotografiaGitParalelo(area, executorLocalDaPaginaGit());
            if (!eu) co_return;
            _conferir();
            assinatura = foto.assinatura;
            // Without a confirmation text the question is skipped but the other checks stay; the
            // two actions that hand work to the agent go this way.
            if (opcoes.confirmacao) {
                QString texto =
                    idioma::t(u"Confira a branch antes de confirmar."_s) + u"\n"_s + foto.descricao;
                if (opcoes.todaArea)
                    texto +=
                        u"\n\n"_s +
                        idioma::t(
                            u"O commit inclui todas as alterações da área. Confira o diff antes de confirmar."_s);
                const bool sim = co_await confirmar(this, *opcoes.confirmacao, texto);
                if (!eu) co_return;
                if (!sim) {
                    // A refusal is no failure: the output text keeps what it showed before.
                    _operando = false;
                    _redesenhar();
                    co_return;
                }
            }
            _conferir();
        }
        // A network read asks for its permission here. A writing operation asks inside revalidar
        // instead, after the person has confirmed.
        if (!opcoes.escreve && opcoes.rede) {
            co_await _servicos.permissoes().exigir(Zona{}, Capacidade::redeExterna,
                                                 opcoes.confirmacao.value_or(u"Git"_s));
            if (!eu) co_return;
            _conferir();
        }
        ResultadoDoFluxoGit r;
        const GitParalelo git(executorLocalDaPaginaGit());
        const GitParalelo::Conferir conferir = [eu] {
            // A page that is gone is reported with the same code as a changed account: in both
            // cases the work has lost its owner and must stop.
            if (!eu) throw FalhaGitParalelo(u"conta"_s);
            eu->_conferir();
        };
        if (opcoes.escreve) {
            const QString motivo = opcoes.confirmacao.value_or(u"Git"_s);
            const bool naOrigem = _naOrigem;
            const bool rede = opcoes.rede;
            const std::function<Permissoes&()> permissoes = _servicos.permissoes;
            // The last gate before a write. Permissions are awaited and may take long, so page,
            // account and agent are checked again after each one: local terminal first, then
            // network if the operation uses it, then the folder itself. Dropping one of these
            // checks would let an agent that started during the wait work alongside the change.
            const GitParalelo::Revalidar revalidar = [eu, motivo, naOrigem, rede, area,
                                                      permissoes]() -> QCoro::Task<> {
                if (!eu) throw FalhaGitParalelo(u"conta"_s);
                eu->_conferirMutacao();
                co_await permissoes().exigir(Zona{}, Capacidade::terminalLocal, motivo);
                if (!eu) throw FalhaGitParalelo(u"conta"_s);
                eu->_conferirMutacao();
                if (rede) {
                    co_await permissoes().exigir(Zona{}, Capacidade::redeExterna, motivo);
                    if (!eu) throw FalhaGitParalelo(u"conta"_s);
                    eu->_conferirMutacao();
                }
                const GitParalelo local(executorLocalDaPaginaGit());
                // Uses the folder chosen when the operation began, captured by value, not whatever
                // the page shows by now.
                if (naOrigem)
                    co_await local.validarDestino(area);
                else
                    co_await local.validar(area);
                if (!eu) throw FalhaGitParalelo(u"conta"_s);
                eu->_conferirMutacao();
            };
            r = co_await git.executarConfirmadoNaSecao<ResultadoDoFluxoGit>(
                [eu, operacao](SecaoGitParalela secao) -> QCoro::Task<ResultadoDoFluxoGit> {
                    if (!eu) throw FalhaGitParalelo(u"conta"_s);
                    eu->_conferirMutacao();
                    // Kept in a member so that juntar and finalizar can pass this same section to
                    // their git calls; operations take no parameters and have no other way to
                    // receive it.
                    eu->_secao = std::move(secao);
                    co_return co_await operacao();
                },
                area, assinatura, conferir, revalidar);
        } else {
            co_await git.validar(area);
            if (!eu) co_return;
            _conferir();
            r = co_await operacao();
        }
        if (!eu) co_return;
        // Released as soon as the operation ends, and before the check that may throw. The failure
        // path releases it too, so no section stays held between operations.
        _secao.reset();
        _conferir();
        const QString mensagem = git_mensagens::localizarSaidaGit(r.saida);
        // The message is translated first and secrets are removed last, so the redaction covers
        // the exact text that reaches the screen, the failure prefix included.
        _saida = RedatorDeSegredos::redigir(r.ok ? mensagem : idioma::t(u"Falhou"_s) + u": "_s + mensagem);
    } catch (...) {
        const std::exception_ptr falha = std::current_exception();
        if (!eu) co_return;
        _secao.reset();
        // After an account switch the failure text is not stored, since it belongs to the former
        // account.
        if (_dono == _servicos.store.chaveDoDonoDasTarefas()) _saida = mensagemGitParalelo(falha);
    }
    // Success and failure both arrive here. Without this reset each later operation would be
    // dropped at the first test.
    _operando = false;
    _redesenhar();
}

QCoro::Task<> GitTarefaParalelaPage::escolherPasta(bool naOrigem) {
    _naOrigem = naOrigem;
    // The open conflict and its typed resolution belong to the folder being left. Kept, they could
    // be written into a file of the same path in the other one.
    _arquivoDoConflito.clear();
    _resolucao.clear();
    _redesenhar();
    co_await recarregar();
}

QCoro::Task<> GitTarefaParalelaPage::recarregar() {
    QPointer<GitTarefaParalelaPage> eu = this;
    co_await _operar(
        [eu]() -> QCoro::Task<ResultadoDoFluxoGit> {
            const ExecutorDeGit executar = eu->_executor();
            // The remote's address decides between the two hosting services. This has to come
            // first, because _git below is built with the answer.
            const QStringList perguntaOrigem{u"remote"_s, u"get-url"_s, u"origin"_s};
            const ResultadoDeProcesso origem = co_await executar(u"git"_s, perguntaOrigem, eu->_pasta());
            if (!eu) throw FalhaGitParalelo(u"conta"_s);
            eu->_conferir();
            const std::optional<QString> host =
                origem.codigo == 0 ? CredenciaisGit::hostDoRemoto(origem.saida.trimmed()) : std::nullopt;
            // Everything but the GitLab host counts as GitHub, including a project with no origin
            // remote or an address from which no host can be read.
            eu->_hospedagem = host && *host == QStringView(git_paralelo::kHostGitlab) ? HospedagemGit::gitlab
                                                                                      : HospedagemGit::github;
            const FluxoGit git = eu->_git();
            const EstadoGit estado = co_await git.estado(false);
            if (!eu) throw FalhaGitParalelo(u"conta"_s);
            eu->_conferir();
            const QStringList conflitos = co_await git.conflitos();
            if (!eu) throw FalhaGitParalelo(u"conta"_s);
            // Stored together after both reads have succeeded, so a failure halfway leaves the
            // former state and conflict list as a matching pair.
            eu->_estado = estado;
            eu->_conflitos = conflitos;
            ResultadoDoFluxoGit r;
            r.ok = true;
            // A clean branch says so rather than leaving the output empty.
            r.saida = estado.arquivos.isEmpty() ? idioma::t(u"Nada pendente: a branch {branch} está limpa."_s)
                                                      .replace(u"{branch}"_s, estado.branch)
                                                : estado.arquivos.join(u'\n');
            co_return r;
        },
        {});
}

QCoro::Task<> GitTarefaParalelaPage::diff(bool preparado) {
    QPointer<GitTarefaParalelaPage> eu = this;
    co_await _operar(
        [eu, preparado]() -> QCoro::Task<ResultadoDoFluxoGit> {
            co_return co_await eu->_git().diff(preparado);
        },
        {});
}

QCoro::Task<> GitTarefaParalelaPage::commit(QString mensagem) {
    QPointer<GitTarefaParalelaPage> eu = this;
    co_await _operar(
        [eu, mensagem]() -> QCoro::Task<ResultadoDoFluxoGit> {
            co_return co_await eu->_git().commit(mensagem);
        },
        {true, idioma::t(u"Registrar commit da tarefa?"_s), true});
}

QCoro::Task<> GitTarefaParalelaPage::push() {
    QPointer<GitTarefaParalelaPage> eu = this;
    co_await _operar(
        [eu]() -> QCoro::Task<ResultadoDoFluxoGit> { co_return co_await eu->_git().push(); },
        {.escreve = true, .confirmacao = idioma::t(u"Enviar esta branch ao remoto?"_s), .rede = true});
}

QCoro::Task<> GitTarefaParalelaPage::criarPr(QString titulo, QString descricao) {
    QPointer<GitTarefaParalelaPage> eu = this;
    co_await _operar(
        [eu, titulo, descricao]() -> QCoro::Task<ResultadoDoFluxoGit> {
            co_return co_await eu->_git().abrirPr(titulo, descricao);
        },
        {.escreve = true, .confirmacao = idioma::t(u"Criar PR no serviço remoto?"_s), .rede = true});
}

QCoro::Task<> GitTarefaParalelaPage::diffDaPr() {
    QPointer<GitTarefaParalelaPage> eu = this;
    // Reads from the network without writing: no state capture and no question, only the network
    // permission. It can therefore run while the agent is working.
    co_await _operar([eu]() -> QCoro::Task<ResultadoDoFluxoGit> { co_return co_await eu->_git().diffDaPr(); },
                     {.rede = true});
}

QCoro::Task<> GitTarefaParalelaPage::comentar(QString texto) {
    QPointer<GitTarefaParalelaPage> eu = this;
    co_await _operar(
        [eu, texto]() -> QCoro::Task<ResultadoDoFluxoGit> {
            co_return co_await eu->_git().comentarPr(texto);
        },
        {.escreve = true, .confirmacao = idioma::t(u"Publicar este comentário na PR?"_s), .rede = true});
}

// Must be called from inside an operation, which has already made the checks; it makes none
// itself. After the wait it touches no member, so the page may be destroyed meanwhile.
QCoro::Task<ResultadoDoFluxoGit> GitTarefaParalelaPage::_entregarRevisao(QString orientacao) {
    const bool entregue = co_await _servicos.tarefas.orientarRevisao(_tarefa.id, orientacao);
    ResultadoDoFluxoGit r;
    r.ok = entregue;
    r.saida = idioma::t(entregue ? u"A revisão está no diário do agente em Tarefas."_s
                                 : u"Não foi possível iniciar a revisão."_s);
    co_return r;
}

QCoro::Task<> GitTarefaParalelaPage::revisarPr() {
    QPointer<GitTarefaParalelaPage> eu = this;
    co_await _operar(
        [eu]() -> QCoro::Task<ResultadoDoFluxoGit> {
            // The operation is declared as writing although the diff only reads, because its
            // result sets the agent to work on the task; the agent must therefore be idle when
            // this starts.
            const ResultadoDoFluxoGit diff = co_await eu->_git().diffDaPr();
            if (!eu) throw FalhaGitParalelo(u"conta"_s);
            // A cut or garbled diff would be reviewed as if it were the whole change.
            if (!diff.ok || diff.truncada || diff.utf8Invalido)
                co_return ResultadoDoFluxoGit{.ok = false,
                                              .saida = idioma::t(u"Não foi possível iniciar a revisão."_s)};
            eu->_conferir();
            const QString orientacao =
                revisao_nao_confiavel::orientacaoDaRevisao(diff.saida, revisao_nao_confiavel::novaMarca());
            co_return co_await eu->_entregarRevisao(orientacao);
        },
        {.escreve = true, .rede = true});
}

QCoro::Task<> GitTarefaParalelaPage::guardarToken(QString token) {
    QPointer<GitTarefaParalelaPage> eu = this;
    co_await _operar(
        [eu, token]() -> QCoro::Task<ResultadoDoFluxoGit> {
            // The token is stored under the service found by the last reload, so it goes to the
            // GitHub host when the remote was not recognised. Nothing in the repository changes,
            // hence the reading path without a question.
            const QString host =
                QString::fromUtf16(eu->_hospedagem == HospedagemGit::gitlab ? git_paralelo::kHostGitlab
                                                                            : git_paralelo::kHostGithub);
            co_await eu->_credenciais.salvar(host, token);
            if (!eu) throw FalhaGitParalelo(u"conta"_s);
            co_return ResultadoDoFluxoGit{.ok = true,
                                          .saida = idioma::t(u"Token guardado no cofre do sistema."_s)};
        },
        {});
}

QCoro::Task<> GitTarefaParalelaPage::sugerirResolucao() {
    QPointer<GitTarefaParalelaPage> eu = this;
    // Copied before the first wait, so opening another conflict meanwhile does not change which
    // file is sent.
    const QString caminho = _arquivoDoConflito;
    co_await _operar(
        [eu, caminho]() -> QCoro::Task<ResultadoDoFluxoGit> {
            // The sides are read again from git, so the agent receives the conflict itself and not
            // what the person has typed in the resolution field.
            const std::optional<ConteudoConflitoGit> c = co_await eu->_git().carregarConflito(caminho);
            if (!eu) throw FalhaGitParalelo(u"conta"_s);
            if (!c) co_return ResultadoDoFluxoGit{};
            eu->_conferir();
            const QString orientacao =
                revisao_nao_confiavel::orientacaoDoConflito(*c, revisao_nao_confiavel::novaMarca());
            co_return co_await eu->_entregarRevisao(orientacao);
        },
        {.escreve = true});
}

QCoro::Task<> GitTarefaParalelaPage::juntar(bool rebase) {
    QPointer<GitTarefaParalelaPage> eu = this;
    const AreaGitParalela area = *_tarefa.areaGit;
    co_await _operar(
        [eu, rebase, area]() -> QCoro::Task<ResultadoDoFluxoGit> {
            // Joining changes the origin project: the whole project must be idle.
            eu->_conferirMutacao(!rebase);
            const GitParalelo git(executorLocalDaPaginaGit());
            const GitParalelo::Conferir conferir = [eu, rebase] {
                if (!eu) throw FalhaGitParalelo(u"conta"_s);
                eu->_conferirMutacao(!rebase);
            };
            // A local copy keeps the section alive in this coroutine even if the page and its
            // member disappear during the git call.
            const SecaoGitParalela secao = eu->_secao;
            const ResultadoDeProcesso p = rebase ? co_await git.rebase(area, conferir, secao)
                                                 : co_await git.integrar(area, conferir, secao);
            if (!eu) throw FalhaGitParalelo(u"conta"_s);
            eu->_conferir();
            // After a join the page shows the origin, after a rebase the task branch.
            eu->_naOrigem = !rebase;
            eu->_arquivoDoConflito.clear();
            eu->_resolucao.clear();
            // Read only after the chosen folder has been set above, because _git takes its folder
            // from it. After a join that stopped on conflicts, the list must come from the
            // original project, not from the task branch.
            eu->_conflitos = co_await eu->_git().conflitos();
            co_return resultadoGitDoProcesso(p);
        },
        {true, idioma::t(rebase ? u"Rebase da tarefa sobre a base?"_s
                                : u"Juntar a tarefa ao projeto original?"_s)});
}

QCoro::Task<> GitTarefaParalelaPage::finalizar(bool abortar) {
    QPointer<GitTarefaParalelaPage> eu = this;
    const AreaGitParalela area = *_tarefa.areaGit;
    co_await _operar(
        [eu, abortar, area]() -> QCoro::Task<ResultadoDoFluxoGit> {
            const GitParalelo git(executorLocalDaPaginaGit());
            const GitParalelo::Conferir conferir = [eu] {
                if (!eu) throw FalhaGitParalelo(u"conta"_s);
                eu->_conferirMutacao();
            };
            const ResultadoDeProcesso p =
                co_await git.finalizarOperacao(area, abortar, conferir, eu->_naOrigem, eu->_secao);
            if (!eu) throw FalhaGitParalelo(u"conta"_s);
            eu->_conferir();
            // Read again after continuing as well as aborting, since a rebase applies one commit
            // at a time and can stop at new conflicts in other files.
            eu->_conflitos = co_await eu->_git().conflitos();
            eu->_arquivoDoConflito.clear();
            eu->_resolucao.clear();
            co_return resultadoGitDoProcesso(p);
        },
        {true, idioma::t(abortar ? u"Abortar merge ou rebase?"_s : u"Continuar merge ou rebase?"_s)});
}

QCoro::Task<> GitTarefaParalelaPage::abrirConflito(QString caminho) {
    QPointer<GitTarefaParalelaPage> eu = this;
    co_await _operar(
        [eu, caminho]() -> QCoro::Task<ResultadoDoFluxoGit> {
            const std::optional<ConteudoConflitoGit> c = co_await eu->_git().carregarConflito(caminho);
            if (!eu) throw FalhaGitParalelo(u"conta"_s);
            eu->_conferir();
            ResultadoDoFluxoGit r;
            // Not a conflict any more, or a side that is binary or could not be read whole.
            if (!c) co_return r;
            eu->_arquivoDoConflito = caminho;
            // Puts both versions in one editable text with a marker line between them. With "a" as
            // the current side and "b" as the received one, the field holds "a", the marker line
            // and "b". A resolution typed earlier is replaced, and the common base goes to the
            // output pane.
            eu->_resolucao =
                c->atual + u"\n<<<<<<< "_s + idioma::t(u"Versão recebida"_s) + u" >>>>>>>\n"_s + c->recebido;
            r.ok = true;
            r.saida = idioma::t(u"Base do conflito"_s) + u":\n"_s + c->base;
            co_return r;
        },
        {});
}

QCoro::Task<> GitTarefaParalelaPage::resolverConflito() {
    QPointer<GitTarefaParalelaPage> eu = this;
    const QString caminho = _arquivoDoConflito;
    // Taken at the click, before the confirmation opens. The field stays editable while the
    // operation runs, and later typing does not change what is written.
    const QString conteudo = _resolucao;
    co_await _operar(
        [eu, caminho, conteudo]() -> QCoro::Task<ResultadoDoFluxoGit> {
            co_return co_await eu->_git().resolverConflito(caminho, conteudo);
        },
        {true, idioma::t(u"Salvar resolução e marcar no Git?"_s)});
}

void GitTarefaParalelaPage::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    // Text and buttons wrap, so a new width changes the height the sections need, and a new height
    // changes their limits.
    _limitarAlturas();
}

void GitTarefaParalelaPage::_limitarAlturas() {
    // The wrapped rows' height at the page's width, up to the section's share of the height.
    const auto limitar = [this](QScrollArea* rolagem, int porcento) {
        // Null when the section is not drawn: both on the account notice, the second also when
        // there are no conflicts.
        if (!rolagem) return;
        const QWidget* conteudo = rolagem->widget();
        const int largura = std::max(1, width());
        const int alto =
            conteudo->hasHeightForWidth() ? conteudo->heightForWidth(largura) : conteudo->sizeHint().height();
        // On a page 800 high the top section gets at most 360 and the conflicts 280; content that
        // needs only 200 gets 200. This leaves at least a fifth of the height for the output pane
        // and the thin rows.
        rolagem->setFixedHeight(std::min(alto, height() * porcento / 100));
    };
    limitar(_rolagemDoTopo, 45);
    limitar(_rolagemDosConflitos, 35);
}

namespace {
// A section that scrolls on the page's own background once its height is held.
QScrollArea* secaoRolavelDaPaginaGit(QWidget* conteudo, const QString& nome) {
    auto* rolagem = new QScrollArea;
    rolagem->setObjectName(nome);
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // As tall as its content, never more: the output pane takes the rest.
    rolagem->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    rolagem->viewport()->setAutoFillBackground(false);
    conteudo->setAutoFillBackground(false);
    rolagem->setWidget(conteudo);
    return rolagem;
}
} // namespace

void GitTarefaParalelaPage::_redesenhar() {
    // Must use the same encoding as _mudou: 1 for a valid account plus 2 for a live agent. With a
    // valid account and a working agent it is 3; when the agent stops it becomes 1 and the page is
    // drawn again. A mismatch would cause a redraw at every notification.
    _desenhado = (_contaValida() ? 1 : 0) | (viva() ? 2 : 0);
    // Both point into the body removed next. Cleared first, they cannot lead _limitarAlturas to
    // widgets that no longer belong to the page.
    _rolagemDoTopo = nullptr;
    _rolagemDosConflitos = nullptr;
    componentes::tirarDaTela(_corpo);
    const tema::Cores& c = tema::atual().cores();
    _corpo = new QWidget;
    auto* v = new QVBoxLayout(_corpo);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    _coluna->addWidget(_corpo);
    if (!_contaValida()) {
        auto* aviso = componentes::textoSimples(idioma::t(u"A conta mudou. Abra a tarefa novamente."_s),
                                                tema::Papel::corpo, c.naSuperficieVariante);
        aviso->setObjectName(u"conta-mudou"_s);
        aviso->setAlignment(Qt::AlignCenter);
        aviso->setWordWrap(true);
        v->addWidget(aviso, 1);
        // Stops before anything of the task is built: for another account neither title, branch,
        // output nor actions appear.
        return;
    }
    auto* voltar = Navegador::botaoVoltar(this, u"git-paralela-voltar"_s);
    v->addWidget(componentes::barraDePagina(voltar, _tarefa.titulo + u" · Git"_s));

    auto* topo = new QWidget;
    auto* tv = new QVBoxLayout(topo);
    tv->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::p);
    tv->setSpacing(tema::espaco::p);
    auto* branch = new RotuloLimitado(_tarefa.areaGit->branch, 2);
    branch->setObjectName(u"branch"_s);
    branch->setStyleSheet(componentes::estiloDeTextoSimples(13, c.naSuperficie, true));
    tv->addWidget(branch);
    auto* chips = new QHBoxLayout;
    for (const bool origem : {false, true}) {
        auto* chip = new QPushButton(idioma::t(origem ? u"Projeto original"_s : u"Branch da tarefa"_s));
        chip->setObjectName(origem ? u"chip-origem"_s : u"chip-tarefa"_s);
        chip->setCheckable(true);
        chip->setChecked(_naOrigem == origem);
        if (_naOrigem == origem)
            chip->setStyleSheet(
                u"QPushButton { background: %1; color: %2; border-radius: 14px; padding: 4px 12px; }"_s.arg(
                    tema::css(c.containerPrimario), tema::css(c.naContainerPrimario)));
        // Operations read the chosen folder again after waits, so it must not change from here
        // while one is running.
        chip->setEnabled(!_operando);
        connect(chip, &QPushButton::clicked, this,
                [this, origem] { assincrono::soltar(escolherPasta(origem), u"[git paralela] "_s); });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    tv->addLayout(chips);
    if (viva()) {
        auto* l = componentes::textoSimples(idioma::t(u"Pause ou conclua o agente antes de alterar o Git."_s),
                                            tema::Papel::legenda, QColor(0xB4, 0x53, 0x09));
        l->setObjectName(u"agente-vivo"_s);
        l->setWordWrap(true);
        tv->addWidget(l);
    }
    // The actions wrap onto more lines in a narrow window.
    auto* acoesLinha = new LayoutDeFluxo(tema::espaco::xs, tema::espaco::xs);
    const QStringList ofertas = acoes();
    // Captures by reference, which holds only because it is called within this drawing. The click
    // handler keeps its own copy of the action and so outlives the function.
    const auto botao = [&](const QString& nome, const QString& rotulo, std::function<QCoro::Task<>()> acao) {
        if (!ofertas.contains(nome)) return;
        auto* b = componentes::botao(rotulo);
        b->setObjectName(u"acao-"_s + nome);
        b->setEnabled(!_operando);
        connect(b, &QPushButton::clicked, this, [acao] { assincrono::soltar(acao(), u"[git paralela] "_s); });
        acoesLinha->addWidget(b);
    };
    botao(u"status"_s, idioma::t(u"Status"_s), [this] { return recarregar(); });
    botao(u"diff"_s, u"Diff"_s, [this] { return diff(false); });
    botao(u"diff-preparado"_s, idioma::t(u"Diff preparado"_s), [this] { return diff(true); });
    if (ofertas.contains(u"commit"_s)) {
        QString sugestao;
        // Until the first reload has succeeded there is no state, and the message field starts
        // empty.
        if (_estado) {
            sugestao = FluxoGit::sugerirMensagem(*_estado);
            // Replaces only the leading Portuguese word with the interface language's. The word
            // has 8 letters, so the text kept starts at the space: from "Atualiza a.cpp" what
            // remains is " a.cpp".
            if (sugestao.startsWith(u"Atualiza "_s)) sugestao = idioma::t(u"Atualiza"_s) + sugestao.mid(8);
            sugestao = sugestao.left(240);
        }
        QPointer<GitTarefaParalelaPage> eu = this;
        auto* form = new FormularioParalelo(idioma::t(u"Commit"_s), {idioma::t(u"Mensagem do commit"_s)},
                                            {sugestao}, false, [eu](QStringList valores) -> QCoro::Task<> {
                                                if (eu) co_await eu->commit(valores.value(0));
                                            },
                                            nullptr, _servicos.store);
        form->setObjectName(u"acao-commit"_s);
        acoesLinha->addWidget(form);
        // A form's opener is a flat button, lower than the row's others: centred on their line.
        acoesLinha->setAlignment(form, Qt::AlignVCenter);
    }
    // Forms are made anew at every drawing: one made for another account is never shown.
    const auto formulario = [&](const QString& nome, const QString& titulo, QStringList campos,
                                QStringList valores, bool oculto,
                                std::function<QCoro::Task<>(GitTarefaParalelaPage*, QStringList)> acao) {
        if (!ofertas.contains(nome)) return;
        QPointer<GitTarefaParalelaPage> eu = this;
        auto* form = new FormularioParalelo(titulo, std::move(campos), std::move(valores), oculto,
                                            [eu, acao](QStringList v) -> QCoro::Task<> {
                                                // The guarded pointer is tested before the action
                                                // receives a plain one. The actions passed below
                                                // only start a page method, which makes its own
                                                // guard.
                                                if (eu) co_await acao(eu, std::move(v));
                                            },
                                            nullptr, _servicos.store);
        form->setObjectName(u"acao-"_s + nome);
        acoesLinha->addWidget(form);
        acoesLinha->setAlignment(form, Qt::AlignVCenter);
    };
    botao(u"push"_s, idioma::t(u"Push"_s), [this] { return push(); });
    // Only the title is prefilled. The form refuses blank fields, so a description has to be typed
    // as well.
    formulario(u"criar-pr"_s, idioma::t(u"Criar PR"_s), {idioma::t(u"Título"_s), idioma::t(u"Descrição"_s)},
               {_tarefa.titulo}, false,
               [](GitTarefaParalelaPage* p, QStringList v) { return p->criarPr(v.value(0), v.value(1)); });
    botao(u"diff-pr"_s, idioma::t(u"Diff da PR"_s), [this] { return diffDaPr(); });
    botao(u"revisar-pr"_s, idioma::t(u"Revisar PR com agente"_s), [this] { return revisarPr(); });
    formulario(u"comentar"_s, idioma::t(u"Publicar comentário"_s), {idioma::t(u"Comentário"_s)}, {}, false,
               [](GitTarefaParalelaPage* p, QStringList v) { return p->comentar(v.value(0)); });
    botao(u"juntar"_s, idioma::t(u"Juntar ao projeto"_s), [this] { return juntar(false); });
    botao(u"rebase"_s, idioma::t(u"Rebase sobre a base"_s), [this] { return juntar(true); });
    botao(u"continuar"_s, idioma::t(u"Continuar merge ou rebase"_s), [this] { return finalizar(false); });
    botao(u"abortar"_s, idioma::t(u"Abortar merge ou rebase"_s), [this] { return finalizar(true); });
    // The secret flag masks the field, and no stored token is ever prefilled.
    formulario(u"token"_s, idioma::t(u"Token no cofre do sistema"_s), {idioma::t(u"Token"_s)}, {}, true,
               [](GitTarefaParalelaPage* p, QStringList v) { return p->guardarToken(v.value(0)); });
    auto* acoesCaixa = new QWidget;
    acoesCaixa->setObjectName(u"acoes"_s);
    acoesCaixa->setLayout(acoesLinha);
    tv->addWidget(acoesCaixa);
    _rolagemDoTopo = secaoRolavelDaPaginaGit(topo, u"topo"_s);
    v->addWidget(_rolagemDoTopo);
    if (_operando) {
        auto* barra = new QProgressBar;
        barra->setObjectName(u"operando"_s);
        // An empty range makes the bar a moving busy indicator, as git gives no measure of
        // progress here.
        barra->setRange(0, 0);
        barra->setTextVisible(false);
        barra->setFixedHeight(2);
        v->addWidget(barra);
    }
    // An open file keeps the section on screen even when the list is empty, so the text being
    // typed does not vanish after a reload.
    if (!_conflitos.isEmpty() || !_arquivoDoConflito.isEmpty()) {
        auto* conflitos = new QWidget;
        conflitos->setObjectName(u"conflitos"_s);
        auto* cv = new QVBoxLayout(conflitos);
        cv->setContentsMargins(tema::espaco::m, 0, tema::espaco::m, tema::espaco::p);
        for (const QString& caminho : std::as_const(_conflitos)) {
            auto* b = new QToolButton;
            b->setObjectName(u"conflito"_s);
            b->setProperty("caminho", caminho);
            b->setText(caminho);
            b->setAutoRaise(true);
            b->setEnabled(!_operando);
            b->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(b, &QToolButton::clicked, this,
                    [this, caminho] { assincrono::soltar(abrirConflito(caminho), u"[git paralela] "_s); });
            connect(b, &QWidget::customContextMenuRequested, this, [this, b, caminho](const QPoint& p) {
                auto* menu = new QMenu(b);
                // The menu is a child of the button; without this, each right click would leave
                // one more hidden menu until the next redraw.
                menu->setAttribute(Qt::WA_DeleteOnClose);
                QAction* abrir = menu->addAction(idioma::t(u"Abrir"_s));
                abrir->setEnabled(!_operando);
                connect(abrir, &QAction::triggered, this, [this, caminho] {
                    assincrono::soltar(abrirConflito(caminho), u"[git paralela] "_s);
                });
                menu->popup(b->mapToGlobal(p));
            });
            cv->addWidget(b, 0, Qt::AlignLeft);
        }
        if (!_arquivoDoConflito.isEmpty()) {
            cv->addWidget(componentes::textoSimples(idioma::t(u"Resultado do conflito"_s) + u": "_s +
                                                        _arquivoDoConflito,
                                                    tema::Papel::legenda, c.naSuperficieVariante));
            auto* campo = new QPlainTextEdit(_resolucao);
            campo->setObjectName(u"resolucao"_s);
            campo->setFixedHeight(6 * campo->fontMetrics().lineSpacing() + 14);
            connect(campo, &QPlainTextEdit::textChanged, this,
                    [this, campo] { _resolucao = campo->toPlainText(); });
            cv->addWidget(campo);
            auto* botoes = new QHBoxLayout;
            botoes->addStretch(1);
            auto* sugerir = componentes::botao(idioma::t(u"Sugerir resolução com agente"_s));
            sugerir->setObjectName(u"sugerir-resolucao"_s);
            // Opening a conflict only reads and is allowed beside a working agent; asking for a
            // resolution or saving one is not.
            sugerir->setEnabled(!_operando && !viva());
            connect(sugerir, &QPushButton::clicked, this,
                    [this] { assincrono::soltar(sugerirResolucao(), u"[git paralela] "_s); });
            botoes->addWidget(sugerir);
            auto* resolver = componentes::botao(idioma::t(u"Marcar como resolvido"_s), "preenchido");
            resolver->setObjectName(u"marcar-resolvido"_s);
            resolver->setEnabled(!_operando && !viva());
            connect(resolver, &QPushButton::clicked, this,
                    [this] { assincrono::soltar(resolverConflito(), u"[git paralela] "_s); });
            botoes->addWidget(resolver);
            cv->addLayout(botoes);
        }
        _rolagemDosConflitos = secaoRolavelDaPaginaGit(conflitos, u"conflitos-rolagem"_s);
        v->addWidget(_rolagemDosConflitos);
    }
    // Called once both sections exist and before the page is shown again. A redraw at an unchanged
    // size brings no resize event, so the limits have to be applied here too.
    _limitarAlturas();
    v->addWidget(componentes::divisor());
    auto* saida = new QPlainTextEdit(_saida);
    saida->setObjectName(u"saida-git"_s);
    saida->setReadOnly(true);
    saida->setFrameShape(QFrame::NoFrame);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(10);
    saida->setFont(mono);
    // The only stretched row under a valid account: it takes the height the limited sections
    // leave.
    v->addWidget(saida, 1);
}
