#include "ui/tarefas/git_tarefa_paralela_page.h"

#include "apoio/captura.h"
#include "apoio/repositorio_git.h"
#include "core/app_state/estado_apoio.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/git_paralelo.h"
#include "core/tarefas/tarefas.h"
#include "ui/base/tema.h"
#include "ui/navegacao/tela_no_layout.h"
#include "ui/tarefas/tarefas_paralelas_painel.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// A parallel task over a real origin repository and its real worktree, made by the parallel
// git service (with its lock); confirmations answer `aceitar` after running `antesDeAceitar`.
class PaginaGitParalela : public TurnoDoDono {
protected:
    void SetUp() override {
        TurnoDoDono::SetUp();
        tema::aplicar(tema::Modo::claro, 1.0);
        aguardar(Permissoes::instance().definir(Zona{}, Capacidade::terminalLocal, Permissao::permitir));
        const QString base = QFileInfo(pasta.path()).canonicalFilePath();
        origem = base + u"/app"_s;
        apoio::criarRepositorio(origem);
        apoio::git(origem, {u"config"_s, u"user.email"_s, u"t@x"_s});
        apoio::git(origem, {u"config"_s, u"user.name"_s, u"T"_s});
        QDir().mkpath(base + u"/areas"_s);
        area = aguardar(GitParalelo().criar([] {}, u"Login"_s, origem, base + u"/areas"_s, {}));
        tarefa.id = u"t1"_s;
        tarefa.conversaId = u"c"_s;
        tarefa.tipo = models::TipoTarefa::agente;
        tarefa.estado = models::EstadoTarefa::terminou;
        tarefa.titulo = u"Login"_s;
        tarefa.donoLocal = Store::instance().chaveDoDonoDasTarefas();
        tarefa.areaParalela = true;
        tarefa.areaGit = area;
        tarefa.pastaDeTrabalho = area.caminho;
        tarefa.inicio = relogio::agoraMs();
        tarefa.fim = relogio::agoraMs();
        Tarefas::instance()._definirParaTeste({tarefa});
    }
    void TearDown() override {
        delete pagina;
        girar();
        TelasNoLayout::instance().reiniciarParaTeste();
        TurnoDoDono::TearDown();
    }
    void abrir() {
        pagina = new GitTarefaParalelaPage(*Tarefas::instance().porId(tarefa.id));
        pagina->confirmar = [this](QWidget*, QString titulo, QString texto) -> QCoro::Task<bool> {
            confirmacoes << titulo;
            ultimaDescricao = texto;
            if (antesDeAceitar) antesDeAceitar();
            co_return aceitar;
        };
        pagina->resize(720, 640);
        pagina->show();
        ASSERT_TRUE(apoio::girarAte([&] { return !pagina->operando(); }));
    }
    void esperar(QCoro::Task<> t) {
        aguardar(std::move(t));
        ASSERT_TRUE(apoio::girarAte([&] { return !pagina->operando(); }));
    }
    QString log(const QString& pastaGit) const {
        return apoio::git(pastaGit, {u"log"_s, u"--oneline"_s}).trimmed();
    }
    // A commit of `arquivo` with `conteudo` in `pastaGit`.
    static void registrar(const QString& pastaGit, const QString& arquivo, const QByteArray& conteudo) {
        apoio::escreverArquivo(pastaGit + u'/' + arquivo, conteudo);
        apoio::git(pastaGit, {u"add"_s, u"."_s});
        apoio::git(pastaGit, {u"-c"_s, u"user.email=t@x"_s, u"-c"_s, u"user.name=T"_s, u"commit"_s, u"-q"_s,
                              u"-m"_s, arquivo});
    }

    QTemporaryDir pasta;
    QString origem;
    AreaGitParalela area;
    Tarefa tarefa;
    GitTarefaParalelaPage* pagina = nullptr;
    bool aceitar = true;
    std::function<void()> antesDeAceitar;
    QStringList confirmacoes;
    QString ultimaDescricao;
};

} // namespace

TEST_F(PaginaGitParalela, ALiveAgentLeavesOnlyTheReads) {
    tarefa.estado = models::EstadoTarefa::rodando;
    tarefa.fim.reset();
    Tarefas::instance()._definirParaTeste({tarefa});
    abrir();
    EXPECT_TRUE(pagina->viva());
    EXPECT_EQ(pagina->acoes(), (QStringList{u"status"_s, u"diff"_s, u"diff-preparado"_s}));
    EXPECT_TRUE(pagina->findChild<QLabel*>(u"agente-vivo"_s));
    EXPECT_FALSE(pagina->findChild<QWidget*>(u"acao-commit"_s));
    // A task waiting for a slot is live too.
    tarefa.estado = models::EstadoTarefa::pausada;
    tarefa.aguardandoVaga = true;
    Tarefas::instance()._definirParaTeste({tarefa});
    girar();
    EXPECT_TRUE(pagina->viva());
    // Ended: the changes are offered; on the origin, no commit.
    tarefa.estado = models::EstadoTarefa::terminou;
    tarefa.aguardandoVaga = false;
    Tarefas::instance()._definirParaTeste({tarefa});
    girar();
    EXPECT_EQ(pagina->acoes(), (QStringList{u"status"_s, u"diff"_s, u"diff-preparado"_s, u"commit"_s,
                                            u"juntar"_s, u"rebase"_s, u"continuar"_s, u"abortar"_s}));
    esperar(pagina->escolherPasta(true));
    EXPECT_FALSE(pagina->acoes().contains(u"commit"_s));
}

TEST_F(PaginaGitParalela, AWorktreeThatLeftTheTaskBranchStopsEveryAction) {
    abrir();
    apoio::git(area.caminho, {u"checkout"_s, u"-q"_s, u"-b"_s, u"outra"_s});
    const QString mudou = u"A área da tarefa mudou. Confira a branch e o repositório."_s;
    esperar(pagina->recarregar());
    EXPECT_EQ(pagina->saida(), mudou);
    esperar(pagina->diff(false));
    EXPECT_EQ(pagina->saida(), mudou);
    apoio::escreverArquivo(area.caminho + u"/novo.txt"_s, "x");
    const QString antes = log(area.caminho);
    esperar(pagina->commit(u"Adiciona novo"_s));
    EXPECT_EQ(pagina->saida(), mudou);
    EXPECT_EQ(log(area.caminho), antes) << "nothing was committed";
}

TEST_F(PaginaGitParalela, AConfirmedCommitRunsOnlyOnWhatWasConfirmed) {
    abrir();
    apoio::escreverArquivo(area.caminho + u"/src/main.c"_s, "int main(void) { return 1; }\n");
    esperar(pagina->recarregar());
    EXPECT_TRUE(pagina->saida().contains(u"src/main.c"_s));
    // Cancelled: nothing runs and the output stays.
    aceitar = false;
    const QString saida = pagina->saida();
    esperar(pagina->commit(u"Corrige o retorno"_s));
    EXPECT_EQ(confirmacoes, QStringList{u"Registrar commit da tarefa?"_s});
    EXPECT_TRUE(ultimaDescricao.startsWith(u"Confira a branch antes de confirmar.\n"_s));
    EXPECT_TRUE(ultimaDescricao.contains(u"O commit inclui todas as alterações da área."_s));
    EXPECT_EQ(pagina->saida(), saida);
    // A file edited between the confirmation and the run: refused, nothing committed.
    aceitar = true;
    antesDeAceitar = [&] { apoio::escreverArquivo(area.caminho + u"/outro.txt"_s, "mudou"); };
    const QString antes = log(area.caminho);
    esperar(pagina->commit(u"Corrige o retorno"_s));
    EXPECT_EQ(pagina->saida(), u"A branch original mudou. Volte à branch base antes de integrar."_s);
    EXPECT_EQ(log(area.caminho), antes);
    // The local terminal's door refuses: its own text, nothing committed.
    antesDeAceitar = nullptr;
    aguardar(Permissoes::instance().definir(Zona{}, Capacidade::terminalLocal, Permissao::negar));
    esperar(pagina->commit(u"Corrige o retorno"_s));
    EXPECT_TRUE(pagina->saida().startsWith(u"Sem permissão para "_s)) << pagina->saida().toStdString();
    EXPECT_EQ(log(area.caminho), antes);
    aguardar(Permissoes::instance().definir(Zona{}, Capacidade::terminalLocal, Permissao::permitir));
    // Confirmed and unchanged: committed.
    esperar(pagina->commit(u"Corrige o retorno"_s));
    EXPECT_TRUE(log(area.caminho).contains(u"Corrige o retorno"_s)) << pagina->saida().toStdString();
    girar();
    apoio::salvarCaptura(pagina, u"git_paralela_claro"_s);
    tema::aplicar(tema::Modo::escuro, 1.0);
    delete pagina;
    abrir();
    girar();
    apoio::salvarCaptura(pagina, u"git_paralela_escuro"_s);
    tema::aplicar(tema::Modo::claro, 1.0);
}

TEST_F(PaginaGitParalela, JoiningWaitsForTheProjectsOtherWorkButARebaseDoesNot) {
    registrar(area.caminho, u"novo.txt"_s, "da tarefa\n");
    // A command of the same conversation runs in the project.
    Tarefa comando;
    comando.id = u"cmd"_s;
    comando.conversaId = u"c"_s;
    comando.estado = models::EstadoTarefa::rodando;
    comando.donoLocal = Store::instance().chaveDoDonoDasTarefas();
    comando.inicio = relogio::agoraMs();
    Tarefas::instance()._definirParaTeste({tarefa, comando});
    abrir();
    const QString antes = log(origem);
    esperar(pagina->juntar(false));
    EXPECT_EQ(confirmacoes, QStringList{u"Juntar a tarefa ao projeto original?"_s})
        << "refused after the question";
    EXPECT_EQ(pagina->saida(), u"Pause ou conclua o agente antes de alterar o Git."_s);
    EXPECT_EQ(log(origem), antes);
    esperar(pagina->juntar(true));
    EXPECT_FALSE(pagina->saida().startsWith(u"Pause"_s)) << pagina->saida().toStdString();
    EXPECT_FALSE(pagina->naOrigem()) << "a rebase shows the task branch";
}

TEST_F(PaginaGitParalela, AJoinThatStopsOnConflictsShowsTheOriginAndABinarySideCannotBeEdited) {
    registrar(origem, u"texto.txt"_s, "origem\n");
    registrar(origem, u"imagem.bin"_s, QByteArray("\x00\x01origem", 8));
    registrar(area.caminho, u"texto.txt"_s, "tarefa\n");
    registrar(area.caminho, u"imagem.bin"_s, QByteArray("\x00\x02tarefa", 8));
    abrir();
    esperar(pagina->juntar(false));
    EXPECT_TRUE(pagina->naOrigem());
    QStringList conflitos = pagina->conflitos();
    conflitos.sort();
    EXPECT_EQ(conflitos, (QStringList{u"imagem.bin"_s, u"texto.txt"_s}));
    EXPECT_TRUE(pagina->saida().startsWith(u"Falhou: "_s)) << pagina->saida().toStdString();
    EXPECT_EQ(pagina->findChildren<QToolButton*>(u"conflito"_s).size(), 2);

    esperar(pagina->abrirConflito(u"imagem.bin"_s));
    EXPECT_EQ(pagina->saida(), u"Falhou: "_s);
    EXPECT_TRUE(pagina->arquivoDoConflito().isEmpty()) << "no editor for a binary side";
    esperar(pagina->abrirConflito(u"texto.txt"_s));
    EXPECT_EQ(pagina->arquivoDoConflito(), u"texto.txt"_s);
    auto* resolucao = pagina->findChild<QPlainTextEdit*>(u"resolucao"_s);
    ASSERT_TRUE(resolucao);
    EXPECT_TRUE(resolucao->toPlainText().contains(u"<<<<<<< Versão recebida >>>>>>>"_s));
    resolucao->setPlainText(u"as duas\n"_s);
    esperar(pagina->resolverConflito());
    EXPECT_EQ(confirmacoes.last(), u"Salvar resolução e marcar no Git?"_s);
    EXPECT_EQ(QFile(origem + u"/texto.txt"_s).open(QIODevice::ReadOnly) ? u"ok"_s : QString(), u"ok"_s);
    QFile f(origem + u"/texto.txt"_s);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "as duas\n");
    girar();
    apoio::salvarCaptura(pagina, u"git_paralela_conflitos_claro"_s);
    esperar(pagina->finalizar(true));
    EXPECT_EQ(confirmacoes.last(), u"Abortar merge ou rebase?"_s);
    EXPECT_TRUE(pagina->conflitos().isEmpty());
}

TEST_F(PaginaGitParalela, AnAccountSwitchLeavesOnlyItsNotice) {
    abrir();
    ASSERT_TRUE(aguardar(Store::instance().setContaLocal(u"outra"_s)));
    Tarefas::instance()._definirParaTeste({tarefa});
    girar();
    EXPECT_TRUE(pagina->findChild<QLabel*>(u"conta-mudou"_s));
    EXPECT_FALSE(pagina->findChild<QWidget*>(u"saida-git"_s));
    const QString saida = pagina->saida();
    esperar(pagina->recarregar());
    EXPECT_EQ(pagina->saida(), saida) << "the pane is not touched under another account";
    ASSERT_TRUE(aguardar(Store::instance().setContaLocal(u"eu"_s)));
    Tarefas::instance()._definirParaTeste({tarefa});
    girar();
    EXPECT_TRUE(pagina->findChild<QLabel*>(u"conta-mudou"_s)) << "also after switching back";
}

TEST_F(PaginaGitParalela, ARowOfTheParallelTabOpensThePage) {
    TelasNoLayout::instance().reiniciarParaTeste();
    TelasNoLayout::instance().definirHospeda(true);
    QWidget janela;
    new QVBoxLayout(&janela);
    auto* painel = new TarefasParalelasPainel(u"c"_s);
    janela.layout()->addWidget(painel);
    janela.resize(420, 520);
    janela.show();
    girar();
    QMenu* menu = painel->abrirMenu(u"t1"_s);
    ASSERT_TRUE(menu);
    QAction* git = menu->findChild<QAction*>(u"paralela-git"_s);
    ASSERT_TRUE(git);
    EXPECT_EQ(git->text(), u"Git e revisão"_s);
    git->trigger();
    girar();
    ASSERT_TRUE(TelasNoLayout::instance().atual());
    EXPECT_EQ(TelasNoLayout::instance().atual()->id, git_tarefa_paralela_page::idDaTela(u"t1"_s));
}
