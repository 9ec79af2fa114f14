/*
 * Tests the pop-up form that starts parallel work, at three levels: the text a failure becomes,
 * the form by itself, and the form inside the parallel tasks panel. The first fixture builds a
 * form whose action records the values it receives and can be made to throw, so a test fills
 * fields, submits and then compares the record and the visible notices. The second fixture uses
 * the shared task service, which tests load with tasks before building the panel. Both fixtures
 * pump the event loop after an action and delete the window's children before the base fixture is
 * torn down. Theme and language are application-wide here, so a test that changes them puts them
 * back.
 */
#include "ui/tarefas/formulario_paralelo.h"

#include "apoio/captura.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/base/erros.h"
#include "core/git/git_paralelo.h"
#include "core/tarefas/tarefas.h"
#include "core/texto/idioma.h"
#include "core/texto/redator.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/tema.h"
#include "ui/tarefas/tarefas_paralelas_painel.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// Wraps by the static type E, so the exception that is rethrown later still has its concrete type.
// That is what lets the message function tell a FalhaGitParalelo from an ErroDeEstado.
template <typename E> std::exception_ptr falhaDeGit(E e) {
    return std::make_exception_ptr(std::move(e));
}

} // namespace

TEST(MensagemGitParalelo, KnownCodesReadTheirSentenceAndGitsOwnOutputIsRedacted) {
    EXPECT_EQ(mensagemGitParalelo(falhaDeGit(FalhaGitParalelo(u"fila_cheia"_s))),
              u"A fila está cheia. Conclua ou cancele uma tarefa."_s);
    EXPECT_EQ(mensagemGitParalelo(falhaDeGit(FalhaGitParalelo(u"tarefa_viva"_s))),
              u"Pause ou conclua o agente antes de alterar o Git."_s);
    EXPECT_EQ(mensagemGitParalelo(falhaDeGit(FalhaGitParalelo(u"destino_mudou"_s, u"x"_s))),
              u"A branch original mudou. Volte à branch base antes de integrar."_s);
    // Two codes share one shape here: for "git" and for an unknown code the sentence is "Git: "
    // followed by the detail, so "detalhe" reads "Git: detalhe".
    EXPECT_EQ(mensagemGitParalelo(falhaDeGit(FalhaGitParalelo(u"git"_s, u"fatal: not a git repository"_s))),
              u"Git: fatal: not a git repository"_s);
    EXPECT_EQ(mensagemGitParalelo(falhaDeGit(FalhaGitParalelo(u"desconhecido"_s, u"detalhe"_s))),
              u"Git: detalhe"_s);
    // A token inside a remote URL never reaches the notice.
    const QString token = u"ghp_"_s + QString(36, u'A');
    // The token is 4 + 36 = 40 characters and sits between the user name and the "@" of the URL.
    // The three checks below need the start of git's message kept, the token gone and the
    // redaction mark in its place.
    const QString saida = mensagemGitParalelo(falhaDeGit(FalhaGitParalelo(
        u"git"_s, u"fatal: unable to access 'https://ana:"_s + token + u"@github.com/ana/app.git/': 403"_s)));
    EXPECT_TRUE(saida.startsWith(u"Git: fatal: unable to access"_s)) << saida.toStdString();
    EXPECT_FALSE(saida.contains(token)) << saida.toStdString();
    EXPECT_TRUE(saida.contains(QString::fromUtf16(RedatorDeSegredos::kMarca)));
    // Not a parallel git failure: its own text.
    EXPECT_EQ(mensagemGitParalelo(falhaDeGit(ErroDeEstado(u"Permissão negada para agentes."_s))),
              u"Bad state: Permissão negada para agentes."_s);
    // The same code is read again under another language. Portuguese must be restored afterwards,
    // because the other tests compare Portuguese sentences.
    Idioma::aplicar(u"en"_s);
    EXPECT_EQ(mensagemGitParalelo(falhaDeGit(FalhaGitParalelo(u"fila_cheia"_s))),
              u"The queue is full. Finish or cancel a task."_s);
    Idioma::aplicar(u"pt"_s);
}

namespace {

// A form and the values its action received; the action fails with `falhaDaAcao` when set.
class FormularioDeParalela : public TurnoDoDono {
protected:
    // The layout has to exist before formulario() runs, since that helper adds the form through
    // janela.layout().
    void SetUp() override {
        TurnoDoDono::SetUp();
        tema::aplicar(tema::Modo::claro, 1.0);
        janela.resize(420, 520);
        new QVBoxLayout(&janela);
        janela.show();
    }
    // The window is a member and outlives this method, so its widgets are deleted here, while the
    // base fixture's state still exists. Asking for direct children alone matters: a nested widget
    // would be deleted by its parent and then a second time from the list.
    void TearDown() override {
        AvisoNoTopo::esconderAvisos();
        qDeleteAll(janela.findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        girar();
        TurnoDoDono::TearDown();
    }
    // Builds a form with two fields, "Nome" and "Instrução", and shows it. The action stores the
    // values before it throws, so a failed submission also counts in `recebidos`. It reads
    // `falhaDaAcao` through `this` when it runs, which lets a test change the outcome after the
    // form was created.
    FormularioParalelo* formulario(bool oculto = false, QStringList valores = {}) {
        auto* f = new FormularioParalelo(u"Nova"_s, {u"Nome"_s, u"Instrução"_s}, std::move(valores), oculto,
                                         [this](QStringList v) -> QCoro::Task<> {
                                             recebidos << v;
                                             if (falhaDaAcao) std::rethrow_exception(falhaDaAcao);
                                             co_return;
                                         });
        janela.layout()->addWidget(f);
        girar();
        return f;
    }
    // Fills the fields by position through their object names, "campo-0", "campo-1" and so on. The
    // pop-up must be open, because f->janela() is dereferenced. A field can be a line edit or a
    // multi-line editor, so both casts are tried; a name that is not found gives null and is
    // skipped silently.
    static void preencher(FormularioParalelo* f, const QStringList& textos) {
        for (qsizetype i = 0; i < textos.size(); ++i) {
            QWidget* campo = f->janela()->findChild<QWidget*>(u"campo-"_s + QString::number(i));
            if (auto* l = qobject_cast<QLineEdit*>(campo)) l->setText(textos[i]);
            if (auto* p = qobject_cast<QPlainTextEdit*>(campo)) p->setPlainText(textos[i]);
        }
    }
    // Presses the pop-up's own button and lets pending events run. The pop-up may be gone on
    // return, so callers look it up again through f->janela().
    static void continuar(FormularioParalelo* f) {
        f->janela()->findChild<QPushButton*>(u"continuar"_s)->click();
        girar();
    }

    QWidget janela;
    // One entry per run of the action, in order, including runs that end in a failure.
    QList<QStringList> recebidos;
    std::exception_ptr falhaDaAcao;
};

} // namespace

TEST_F(FormularioDeParalela, OnlyAWhollyFilledFormRunsWithTrimmedValues) {
    // One initial value for two fields: "pré" goes to the first and the second starts empty.
    FormularioParalelo* f = formulario(false, {u"pré"_s});
    f->botao()->click();
    ASSERT_TRUE(f->janela());
    auto* nome = f->janela()->findChild<QLineEdit*>(u"campo-0"_s);
    ASSERT_TRUE(nome);
    EXPECT_EQ(nome->text(), u"pré"_s) << "prefilled by position";
    EXPECT_TRUE(f->janela()->findChild<QPlainTextEdit*>(u"campo-1"_s)) << "a later field takes lines";
    apoio::salvarCaptura(f->janela(), u"formulario_paralelo_claro"_s);
    // The first field would be valid after trimming, but the second trims to nothing, and one
    // blank field is enough to hold back the submission.
    preencher(f, {u"  Corrigir  "_s, u"   "_s});
    continuar(f);
    EXPECT_TRUE(recebidos.isEmpty()) << "a field with only spaces";
    ASSERT_TRUE(f->janela()) << "the pop-up stays open";
    // Enter in a field does not submit.
    QTest::keyClick(nome, Qt::Key_Return);
    girar();
    EXPECT_TRUE(recebidos.isEmpty());
    // A second press closes it and discards what was typed.
    f->botao()->click();
    girar();
    EXPECT_FALSE(f->janela());
    f->botao()->click();
    EXPECT_EQ(f->janela()->findChild<QLineEdit*>(u"campo-0"_s)->text(), u"pré"_s);
    // Spaces and line breaks around the text are both removed: "\n arrume o login \n" must arrive
    // as "arrume o login".
    preencher(f, {u"  Corrigir  "_s, u"\n arrume o login \n"_s});
    continuar(f);
    EXPECT_EQ(recebidos, (QList<QStringList>{{u"Corrigir"_s, u"arrume o login"_s}}));
    EXPECT_FALSE(f->janela()) << "closed when the submission starts";
    EXPECT_TRUE(f->botao()->isEnabled());
    tema::aplicar(tema::Modo::escuro, 1.0);
    f->botao()->click();
    ASSERT_TRUE(f->janela());
    apoio::salvarCaptura(f->janela(), u"formulario_paralelo_escuro"_s);
    f->botao()->click();
    tema::aplicar(tema::Modo::claro, 1.0);
}

TEST_F(FormularioDeParalela, AFailureIsANoticeAndTheFormIsUsableAgain) {
    falhaDaAcao = falhaDeGit(FalhaGitParalelo(u"fila_cheia"_s));
    FormularioParalelo* f = formulario(true);
    f->botao()->click();
    // With `oculto` set, the second field becomes a line edit that masks its text instead of a
    // multi-line editor.
    EXPECT_EQ(f->janela()->findChild<QLineEdit*>(u"campo-1"_s)->echoMode(), QLineEdit::Password);
    preencher(f, {u"github.com"_s, u"tok"_s});
    continuar(f);
    // The notice is raised asynchronously, so the test pumps events until one is visible before it
    // compares the list.
    ASSERT_TRUE(apoio::girarAte([] { return !AvisoNoTopo::avisosVisiveis().isEmpty(); }));
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(),
              QStringList{u"A fila está cheia. Conclua ou cancele uma tarefa."_s});
    EXPECT_FALSE(f->enviando());
    EXPECT_TRUE(f->botao()->isEnabled());
    AvisoNoTopo::esconderAvisos();

    // The account changed after the first submission: nothing runs.
    falhaDaAcao = nullptr;
    // The form was built under the previous account and is kept on purpose, to check that it
    // refuses to act for a different one.
    ASSERT_TRUE(aguardar(servicos::store().setContaLocal(u"outra"_s)));
    f->botao()->click();
    preencher(f, {u"github.com"_s, u"tok"_s});
    continuar(f);
    // The single entry is the earlier submission that failed; the one made after the switch never
    // reached the action.
    EXPECT_EQ(recebidos.size(), 1);
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"A conta mudou. Abra a tarefa novamente."_s});
}

namespace {

// The parallel tasks panel of a conversation of a local project, over the real task service.
class FormularioDoPainelDeParalelas : public CodigoNoProjeto {
protected:
    // The predicate accepts any conversation id, so the visibility rule cannot hide the tasks
    // these tests create.
    void SetUp() override {
        CodigoNoProjeto::SetUp();
        objetosDaRaiz().definirVisibilidadeDasTarefas([](const QString&) { return true; });
        tema::aplicar(tema::Modo::claro, 1.0);
        janela.resize(420, 520);
        new QVBoxLayout(&janela);
        janela.show();
    }
    void TearDown() override {
        AvisoNoTopo::esconderAvisos();
        qDeleteAll(janela.findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        girar();
        CodigoNoProjeto::TearDown();
    }
    QWidget janela;
};

} // namespace

TEST_F(FormularioDoPainelDeParalelas, OnlyAConversationsPanelHasTheFormAndAFullQueueSaysSo) {
    // Two ways to get a panel without a form: the second argument set to true, or an empty
    // conversation id.
    auto* todas = new TarefasParalelasPainel(u"c"_s, true);
    janela.layout()->addWidget(todas);
    EXPECT_FALSE(todas->formulario()) << "every conversation's panel has no form";
    auto* semId = new TarefasParalelasPainel(QString());
    janela.layout()->addWidget(semId);
    EXPECT_FALSE(semId->formulario());
    delete todas;
    delete semId;

    // Twenty tasks of the account already wait for a slot.
    QList<Tarefa> fila;
    // Fills the queue exactly to its limit with paused tasks that wait for a slot. They carry the
    // current account's owner key, so that they belong to the account whose queue is being tested.
    for (int i = 0; i < Tarefas::kFilaParalelaMaxima; ++i) {
        Tarefa t;
        t.id = u"f"_s + QString::number(i);
        t.conversaId = u"c"_s;
        t.tipo = models::TipoTarefa::agente;
        t.estado = models::EstadoTarefa::pausada;
        t.aguardandoVaga = true;
        t.titulo = t.id;
        t.donoLocal = servicos::store().chaveDoDonoDasTarefas();
        t.inicio = relogio::agoraMs();
        fila << t;
    }
    // The tasks are loaded before the panel is built, so the queue is already full when the form
    // is submitted.
    servicos::tarefas().definirParaTeste(fila);
    auto* painel = new TarefasParalelasPainel(u"c"_s);
    janela.layout()->addWidget(painel);
    girar();
    FormularioParalelo* f = painel->formulario();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->botao()->text(), u"Nova tarefa em paralelo"_s);
    f->botao()->click();
    ASSERT_TRUE(f->janela());
    f->janela()->findChild<QLineEdit*>(u"campo-0"_s)->setText(u"Login"_s);
    f->janela()->findChild<QPlainTextEdit*>(u"campo-1"_s)->setPlainText(u"Arrume o login"_s);
    apoio::salvarCaptura(&janela, u"paralelas_formulario_claro"_s);
    f->janela()->findChild<QPushButton*>(u"continuar"_s)->click();
    // Checked before anything is asked: the form stays open with the reason and what was typed.
    ASSERT_TRUE(apoio::girarAte([&] {
        // The pop-up and the label are looked up again on every poll, because either may be absent
        // while the submission is being handled.
        auto* aviso = f->janela() ? f->janela()->findChild<QLabel*>(u"impedimento"_s) : nullptr;
        return aviso && aviso->isVisible();
    }));
    EXPECT_EQ(f->janela()->findChild<QLabel*>(u"impedimento"_s)->text(),
              u"A fila está cheia. Conclua ou cancele uma tarefa."_s);
    EXPECT_FALSE(f->janela()->findChild<QPushButton*>(u"remedio"_s)->isVisible()) << "nothing to review";
    EXPECT_EQ(f->janela()->findChild<QLineEdit*>(u"campo-0"_s)->text(), u"Login"_s);
    // The task count equals the number loaded above, which shows that the refusal came before a
    // task was added.
    EXPECT_EQ(servicos::tarefas().tudo().size(), fila.size()) << "nothing was created";
    f->alternar();

    // A new account gets a new form.
    ASSERT_TRUE(aguardar(servicos::store().setContaLocal(u"outra"_s)));
    servicos::tarefas().definirParaTeste({});
    girar();
    // `f` is used purely as an address from here on and must not be dereferenced, since the panel
    // now holds a different form.
    EXPECT_NE(painel->formulario(), f);
    EXPECT_TRUE(painel->formulario());
    tema::aplicar(tema::Modo::escuro, 1.0);
    // The panel is rebuilt after the theme change so that the dark capture shows widgets created
    // under that theme.
    delete painel;
    painel = new TarefasParalelasPainel(u"c"_s);
    janela.layout()->addWidget(painel);
    girar();
    apoio::salvarCaptura(&janela, u"paralelas_formulario_escuro"_s);
    tema::aplicar(tema::Modo::claro, 1.0);
}
