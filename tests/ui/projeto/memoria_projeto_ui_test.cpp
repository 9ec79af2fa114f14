// The project memory on screen over a real project folder: the chip's texts and action, the
// indicator drawing nothing without a local account and following the coordinator without
// reloading, and the memory page loading the files, proposing, accepting and rejecting;
// grabs light and dark.

#include "core/app_state/app_state.h"
#include "apoio/idioma_de_teste.h"
#include "core/app_state/servicos.h"
#include "ui/projeto/memoria_projeto_ui.h"
#include "ui/projeto/projeto_painel.h"
#include "ui/projeto/texto_memoria_paginado.h"

#include "apoio/captura.h"
#include "apoio/permissoes_de_teste.h"
#include "apoio/repositorio_git.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/base/sinal_de_fim.h"
#include "core/permissoes/permissoes.h"
#include "core/texto/idioma.h"
#include "ui/base/controles.h"
#include "ui/base/tema.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

// A file that cannot be opened yields the same empty array as an empty file, so a missing file
// makes the caller's content checks fail instead of stopping the test here.
QByteArray lerArquivo(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Fixture for these tests: a temporary folder holding a git project, the local account "ana" and
// permission to use files. The store, language, permissions, theme and memory coordinator belong
// to the process and outlive a test, while googletest builds a new fixture object per test. That
// is why SetUp resets shared state and TearDown puts it back.
class MemoriaNaTela : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs against a
        // folder that was not created.
        ASSERT_TRUE(pasta.isValid());
        apoio::abrirStoreDeTeste();
        apoio::refazerIdioma();
        apoio::reiniciarPermissoes();
        AppState::instance().refazerMemoriaDosProjetosParaTeste();
        // Permissions belong to the local account: it is chosen first.
        aguardar(servicos::store().setContaLocal(u"ana"_s));
        aguardar(servicos::permissoes().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
        // canonicalPath resolves symbolic links in the temporary folder's path, so the project's
        // path is the real one. It returns an empty string for a path that does not exist, hence
        // the validity check above.
        raiz = QDir(pasta.path()).canonicalPath() + u"/loja"_s;
        apoio::criarRepositorio(raiz);
        projeto.nome = u"loja"_s;
        projeto.caminho = raiz;
    }
    // The order matters: dialogs close first, then the event loop runs what they deferred, then
    // background look-ups end, and the shared state is reset last, when that work can no longer
    // touch it.
    void TearDown() override {
        // topLevelWidgets returns its own list, so closing a dialog does not disturb the loop. The
        // indicator test leaves its dialog open and relies on this lookup by object name.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == u"dialogoMemoriaDoProjeto") w->close();
        // The condition never holds, so the call simply keeps processing events until its limit is
        // used up.
        apoio::girarAte([] { return false; }, 20);
        // The project panel's editor look-up runs processes of its own: it ends before the next test.
        EXPECT_TRUE(apoio::girarAte([] { return ProjetoPainel::deteccoesEmCurso() == 0; }));
        AppState::instance().refazerMemoriaDosProjetosParaTeste();
        apoio::reiniciarPermissoes();
        apoio::refazerIdioma();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    // A host that finds no conversation and has no account id of its own, so the identity in these
    // tests comes from the local account in the store. The lambdas capture nothing, so the
    // returned value does not depend on the fixture's lifetime.
    AnfitriaoMemoriaProjeto anfitriao() {
        AnfitriaoMemoriaProjeto a;
        a.conversa = [](const QString&) { return std::optional<Conversation>(); };
        a.contaId = [] { return std::optional<QString>(); };
        return a;
    }
    // The session key for "ana" and the fixture's own project. It stays ana's key after a test
    // switches account, and a test with another project has to build its own key. Valid once SetUp
    // has filled in projeto.
    QString chave() const { return SessaoMemoriaProjeto::chaveDe(u"ana"_s, projeto); }

    // Declared first, so destroyed last among the members. The folder is deleted with the fixture,
    // after the pages and panels local to the test body are gone.
    QTemporaryDir pasta;
    QString raiz;
    Projeto projeto;
};

TEST_F(MemoriaNaTela, TheChipSaysPendingNeverOrWhenInTheInterfaceLanguage) {
    // Month, day, hour and minute all have one digit here, so the expected 2025-03-07 09:05 also
    // proves the zero padding.
    const QDateTime quando(QDate(2025, 3, 7), QTime(9, 5));
    struct Caso {
        const char* lingua;
        std::optional<QDateTime> em;
        bool pendente;
        QString esperado;
    };
    // The columns are language, last update, pending flag and expected text. The third row has
    // both a date and a pending proposal and expects the proposal's text: pending wins over the
    // date. The Japanese row shows that it also wins with no date.
    const Caso casos[] = {
        {"pt", std::nullopt, false, u"Ainda não atualizada"_s},
        {"pt", quando, false, u"Atualizada em 2025-03-07 09:05"_s},
        {"pt", quando, true, u"Proposta pendente"_s},
        {"en", quando, false, u"Updated on 2025-03-07 09:05"_s},
        {"ja", std::nullopt, true, u"提案を確認してください"_s},
        {"es", std::nullopt, false, u"Todavía sin actualizar"_s},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.lingua) + " " + c.esperado.toStdString());
        // The language is set before the chip of that row is built, so the chip takes its text in
        // it. TearDown restores the language after the last row.
        Idioma::aplicar(QString::fromLatin1(c.lingua));
        // The empty braces are an empty callback, which is what leaves the chip without an action.
        ChipEstadoMemoriaProjeto chip(c.em, c.pendente, {});
        EXPECT_EQ(chip.texto(), c.esperado);
        EXPECT_FALSE(chip.temAcao());
    }
    int toques = 0;
    ChipEstadoMemoriaProjeto comAcao(std::nullopt, false, [&] { ++toques; });
    EXPECT_TRUE(comAcao.temAcao());
    // The property is read by name; if it were not set, the result would be an empty string and
    // the comparison would fail.
    EXPECT_EQ(comAcao.property("papelAcessivel").toString(), u"botao"_s);
}

TEST_F(MemoriaNaTela, TheIndicatorDrawsNothingWithoutAnAccountAndFollowsTheCoordinator) {
    // SetUp has already chosen "ana", so the account is cleared here to reach the state without
    // one.
    aguardar(servicos::store().setContaLocal(QString()));
    {
        // The inner scope destroys this indicator before an account is chosen again; otherwise it
        // could react to the account and load beside the second one.
        IndicadorMemoriaDoProjeto semConta(projeto, u"c1"_s, anfitriao());
        semConta.show();
        apoio::girarAte([] { return false; }, 5);
        EXPECT_EQ(semConta.height(), 0);
        EXPECT_FALSE(semConta.chip()->isVisible());
        // The key is the one ana's session would use. Its absence shows that no load stored a
        // result, not merely that the chip is hidden.
        EXPECT_FALSE(servicos::memoriaDosProjetos().atualizacoes.contains(chave()));
    }
    aguardar(servicos::store().setContaLocal(u"ana"_s));
    IndicadorMemoriaDoProjeto indicador(projeto, u"c1"_s, anfitriao());
    indicador.resize(320, 40);
    indicador.show();
    // The load stores the memory's last update (none yet) under the session key.
    ASSERT_TRUE(apoio::girarAte(
        [&] { return servicos::memoriaDosProjetos().atualizacoes.contains(chave()); }));
    EXPECT_TRUE(indicador.chip()->isVisible());
    EXPECT_EQ(indicador.chip()->texto(), u"Ainda não atualizada"_s);
    // A project with no conversation still gets the placeholder, and its chip opens the page.
    EXPECT_TRUE(indicador.chip()->temAcao());
    // A turn's proposal shows at once, without reloading.
    CoordenadorMemoriaProjeto& c = servicos::memoriaDosProjetos();
    // The map is changed directly, which tells nobody; avisar() is what makes the indicator read
    // the coordinator again. The text is checked right after it, with no event loop in between, so
    // the update has to be synchronous.
    c.propostas.insert(chave(), PropostaMemoriaProjeto{});
    c.avisar();
    EXPECT_EQ(indicador.chip()->texto(), u"Proposta pendente"_s);
    apoio::salvarCaptura(&indicador, u"memoria_indicador_pendente"_s);
    // The proposal is removed along with setting the date, because a pending one would hide the
    // date: the text goes from "Proposta pendente" to "Atualizada em 2025-01-02 03:04".
    c.propostas.remove(chave());
    c.atualizacoes.insert(chave(), QDateTime(QDate(2025, 1, 2), QTime(3, 4)));
    c.avisar();
    EXPECT_EQ(indicador.chip()->texto(), u"Atualizada em 2025-01-02 03:04"_s);

    QTest::mouseClick(indicador.chip(), Qt::LeftButton);
    // The chip's action hands nothing back, so the dialog is searched for among the top-level
    // windows. The visibility test skips one that is closed but not yet deleted.
    QDialog* dialogo = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == u"dialogoMemoriaDoProjeto" && w->isVisible())
            dialogo = qobject_cast<QDialog*>(w);
    ASSERT_TRUE(dialogo);
    auto* aberta = dialogo->findChild<MemoriaProjetoPage*>();
    ASSERT_TRUE(aberta);
    // Writing must be on before the account changes, or the final check that it is off would pass
    // without proving anything.
    ASSERT_TRUE(apoio::girarAte([&] { return aberta->dados().gravacaoLiberada; }));
    // The services' change of account reaches the page the chip opened.
    aguardar(servicos::store().setContaLocal(u"bia"_s));
    // The indicator is told of the change and must pass it on: the page was loaded for "ana", now
    // finds "bia", and gives up its data.
    indicador.mudou();
    EXPECT_TRUE(aberta->invalidada());
    EXPECT_FALSE(aberta->dados().gravacaoLiberada);
}

// Two loads overlap (a reload pressed while the first still reads the project): the older
// one, ending last, publishes nothing, so the newer one's data stays on screen.
TEST_F(MemoriaNaTela, AnOlderLoadThatEndsLastNeverReplacesTheNewerOnesData) {
    // This folder gets no git repository, unlike the fixture's project, because the order of the
    // load outside git is what the test relies on.
    Projeto solto;
    solto.nome = u"solta"_s;
    solto.caminho = QDir(pasta.path()).canonicalPath() + u"/solta"_s;
    ASSERT_TRUE(QDir().mkpath(solto.caminho));
    apoio::escreverArquivo(solto.caminho + u"/AGENTS.md"_s, "primeira leitura\n");
    // Shared between the test, which completes the signal, and the lambda that waits on it, so it
    // lives as long as either needs it.
    const auto portao = std::make_shared<SinalDeFim>();
    int listagens = 0;
    // Outside git the load lists the conversation's turns last: the first load waits there.
    TurnosDaMemoria turnos;
    // Call 1 waits at the gate and call 2 returns at once, which lets the newer load finish first.
    // A coroutine lambda reaches its captures through the closure object, not its own frame, so
    // the closure has to outlive a load suspended here.
    turnos.listar = [portao, &listagens](QString) -> QCoro::Task<QList<Message>> {
        if (++listagens == 1) co_await portao->aguardar();
        co_return QList<Message>{};
    };
    const Conversation conversa =
        memoria_projeto_ui::conversaDoPainel(anfitriao(), QString(), solto, u"ana"_s);
    MemoriaProjetoPage pagina(anfitriao(), solto, conversa, nullptr, turnos);
    pagina.resize(760, 760);
    pagina.show();
    // Started without waiting for it. The task is kept so that the test can await its end later.
    QCoro::Task<> primeira = pagina.recarregar();
    // Since the listing comes last, reaching it means the first load has already read "primeira
    // leitura". Only then can the file be rewritten and the two loads hold different texts.
    ASSERT_TRUE(apoio::girarAte([&] { return listagens == 1; }));
    apoio::escreverArquivo(solto.caminho + u"/AGENTS.md"_s, "segunda leitura\n");
    aguardar(pagina.recarregar());
    // Confirms that the newer load published while the older one is still held at the gate.
    ASSERT_EQ(pagina.dados().memoria, std::optional(u"segunda leitura\n"_s));
    // The older load now ends with the stale text in hand. Without a check of which load is the
    // latest, it would put "primeira leitura" back.
    portao->completar();
    aguardar(std::move(primeira));
    EXPECT_EQ(pagina.dados().memoria, std::optional(u"segunda leitura\n"_s));
    // The widget is checked as well as the data, since either one could be overwritten separately.
    EXPECT_EQ(pagina.findChild<QTextEdit*>(u"texto-da-memoria"_s)->toPlainText(), u"segunda leitura\n"_s);
    EXPECT_TRUE(pagina.dados().gravacaoLiberada);
}

// Another local account while the page is open: it falls back to the waiting state with
// writing off, a load running then publishes nothing, and a reload loads nothing more.
TEST_F(MemoriaNaTela, ALocalAccountSwitchLeavesThePageWaitingAndARunningLoadPublishesNothing) {
    Projeto solto;
    solto.nome = u"solta"_s;
    solto.caminho = QDir(pasta.path()).canonicalPath() + u"/solta"_s;
    ASSERT_TRUE(QDir().mkpath(solto.caminho));
    apoio::escreverArquivo(solto.caminho + u"/AGENTS.md"_s, "da ana\n");
    const auto portao = std::make_shared<SinalDeFim>();
    int listagens = 0;
    TurnosDaMemoria turnos;
    turnos.listar = [portao, &listagens](QString) -> QCoro::Task<QList<Message>> {
        // The first load passes, so the page reaches its working state; the second is held, so it
        // is still running when the account changes.
        if (++listagens == 2) co_await portao->aguardar();
        co_return QList<Message>{};
    };
    const Conversation conversa =
        memoria_projeto_ui::conversaDoPainel(anfitriao(), QString(), solto, u"ana"_s);
    MemoriaProjetoPage pagina(anfitriao(), solto, conversa, nullptr, turnos);
    pagina.resize(760, 760);
    pagina.show();
    aguardar(pagina.recarregar());
    ASSERT_TRUE(pagina.dados().gravacaoLiberada);
    // The same accounts: a notice of the coordinator changes nothing.
    servicos::memoriaDosProjetos().avisar();
    // The control case: the notice makes the page compare accounts, and with "ana" still chosen it
    // must stay valid. The later invalidation is then due to the account and not to the notice.
    EXPECT_FALSE(pagina.invalidada());

    // What the person chose and typed under the first identity.
    pagina.abas()->setCurrentIndex(2);
    auto* entrada = pagina.findChild<QPlainTextEdit*>(u"entrada"_s);
    ASSERT_TRUE(entrada);
    entrada->setPlainText(u"anotação da ana"_s);

    QCoro::Task<> segunda = pagina.recarregar();
    ASSERT_TRUE(apoio::girarAte([&] { return listagens == 2; }));
    // A proposal under way when the account changes: it neither shows nor says it failed.
    QCoro::Task<> proposta = pagina.propor(u"nova regra"_s);
    aguardar(servicos::store().setContaLocal(u"bia"_s));
    // The same notice as before, but the page built for "ana" now meets "bia". The checks that
    // follow run at once, while the load is still held.
    servicos::memoriaDosProjetos().avisar();
    EXPECT_TRUE(pagina.invalidada());
    // Back to the "Memória" tab with an empty entry and nothing waiting.
    EXPECT_EQ(pagina.abas()->currentIndex(), 0);
    EXPECT_EQ(pagina.abas()->tabText(0), u"Memória"_s);
    EXPECT_TRUE(entrada->toPlainText().isEmpty());
    EXPECT_FALSE(pagina.ocupada());
    // The proposal is run to its end before looking, so a late result would show up here as a
    // proposal or as a different notice.
    aguardar(std::move(proposta));
    EXPECT_FALSE(pagina.dados().proposta);
    // A missing label becomes an empty string, which fails the comparison instead of dereferencing
    // a null pointer.
    EXPECT_EQ(pagina.findChild<QLabel*>(u"aviso"_s) ? pagina.findChild<QLabel*>(u"aviso"_s)->text()
                                                    : QString(),
              u"Aguardando executor do projeto."_s);
    EXPECT_FALSE(pagina.dados().gravacaoLiberada);
    EXPECT_EQ(pagina.dados().aviso, std::optional(u"Aguardando executor do projeto."_s));
    EXPECT_FALSE(pagina.dados().memoria);
    // The held load has text of the first account to deliver; letting it finish proves that the
    // result is dropped on arrival.
    portao->completar();
    aguardar(std::move(segunda));
    EXPECT_FALSE(pagina.dados().memoria) << "the load that was running published nothing";
    EXPECT_FALSE(pagina.dados().gravacaoLiberada);
    aguardar(pagina.recarregar());
    EXPECT_EQ(listagens, 2) << "a reload loads nothing once the page is invalidated";
    ASSERT_TRUE(pagina.findChild<QPushButton*>(u"recarregar"_s));
    EXPECT_FALSE(pagina.findChild<QPushButton*>(u"recarregar"_s)->isEnabled());
    // Back to the first account: still waiting, only a new page recovers.
    aguardar(servicos::store().setContaLocal(u"ana"_s));
    servicos::memoriaDosProjetos().avisar();
    EXPECT_TRUE(pagina.invalidada());
    EXPECT_FALSE(pagina.dados().gravacaoLiberada);
}

// Without writing a pending proposal is still shown, but nothing offers to change anything;
// a blank entry asks nothing, and an entry holding the block's markers fails with the one
// generic message.
TEST_F(MemoriaNaTela, WithoutWritingTheProposalIsOnlyShownAndEveryFailureReadsTheSame) {
    const Conversation conversa =
        memoria_projeto_ui::conversaDoPainel(anfitriao(), QString(), projeto, u"ana"_s);
    MemoriaProjetoPage pagina(anfitriao(), projeto, conversa);
    pagina.resize(760, 760);
    pagina.show();
    // The waiting state has writing off. Adding a proposal to it by hand gives a combination the
    // page must show without offering an action.
    DadosPainelMemoriaProjeto d = DadosPainelMemoriaProjeto::aguardando();
    d.proposta = PropostaPainelMemoriaProjeto{u"--- a/AGENTS.md\n+++ b/AGENTS.md\n+nova\n"_s,
                                              PropostaMemoriaProjeto{}};
    // The coordinator gets the same proposal, so that the rejection further down has something it
    // could wrongly remove.
    servicos::memoriaDosProjetos().propostas.insert(chave(), d.proposta->proposta);
    pagina.mostrar(d);
    EXPECT_TRUE(pagina.findChild<QWidget*>(u"proposta"_s)->isVisible());
    EXPECT_EQ(pagina.findChild<QTextEdit*>(u"diff"_s)->toPlainText(), d.proposta->diff);
    EXPECT_FALSE(pagina.findChild<QPushButton*>(u"aceitar"_s)->isVisible());
    EXPECT_FALSE(pagina.findChild<QPushButton*>(u"rejeitar"_s)->isVisible());
    EXPECT_FALSE(pagina.findChild<QPushButton*>(u"propor"_s)->isEnabled());
    EXPECT_FALSE(pagina.findChild<QPlainTextEdit*>(u"entrada"_s)->isEnabled());
    // Inside this loop chave is the object name of a switch and hides the fixture's method
    // chave(); after the loop the name means the method again.
    for (const QString& chave : {u"automatica"_s, u"checkpoints"_s}) {
        auto* i = pagina.findChild<QAbstractButton*>(chave);
        ASSERT_TRUE(i) << chave.toStdString();
        EXPECT_FALSE(i->isEnabled());
    }
    // Rejecting from code changes nothing either: the pending proposal stays.
    pagina.rejeitar();
    EXPECT_TRUE(servicos::memoriaDosProjetos().propostas.contains(chave()));
    EXPECT_TRUE(pagina.dados().proposta);
    // The hand-made proposal is taken out, so that the absence checks below show that propor
    // stored nothing.
    servicos::memoriaDosProjetos().propostas.remove(chave());

    // A real load replaces the injected state. The project is reachable and file access was
    // granted in SetUp, so writing turns on and the refusals below come from the entry itself.
    aguardar(pagina.recarregar());
    ASSERT_TRUE(pagina.dados().gravacaoLiberada);
    EXPECT_TRUE(pagina.findChild<QPushButton*>(u"propor"_s)->isEnabled());
    // The entry holds nothing but spaces and a line break, so it counts as empty: no proposal and
    // no failure notice.
    aguardar(pagina.propor(u"  \n "_s));
    EXPECT_FALSE(servicos::memoriaDosProjetos().propostas.contains(chave()));
    EXPECT_FALSE(pagina.findChild<QLabel*>(u"aviso"_s)->isVisible());
    // The entry carries the marker that opens the memory block. Written into the file, it would
    // blur where the block begins, so it is refused before a proposal exists.
    aguardar(pagina.propor(u"Regra\n"_s + QString::fromUtf16(memoria_projeto::kInicio) + u"\n"_s));
    EXPECT_FALSE(servicos::memoriaDosProjetos().propostas.contains(chave()));
    ASSERT_TRUE(pagina.findChild<QLabel*>(u"aviso"_s)->isVisible());
    EXPECT_EQ(pagina.findChild<QLabel*>(u"aviso"_s)->text(),
              u"A operação não foi concluída. Recarregue o projeto e tente novamente."_s);
    // Neither the rejection nor the two refused entries may create the file; SetUp does not write
    // one.
    EXPECT_FALSE(QFile::exists(raiz + u"/AGENTS.md"_s));
}

// Accepting keeps the page busy through the reload that follows; meanwhile another propose,
// accept or reject is ignored.
TEST_F(MemoriaNaTela, ASecondActionWhileOneRunsIsIgnored) {
    Projeto solto;
    solto.nome = u"solta"_s;
    solto.caminho = QDir(pasta.path()).canonicalPath() + u"/solta"_s;
    ASSERT_TRUE(QDir().mkpath(solto.caminho));
    const auto portao = std::make_shared<SinalDeFim>();
    int listagens = 0;
    TurnosDaMemoria turnos;
    turnos.listar = [portao, &listagens](QString) -> QCoro::Task<QList<Message>> {
        // Listing 1 belongs to the opening reload and listing 2 to the reload inside aceitar.
        // Holding the second keeps the acceptance unfinished while the other action is tried.
        if (++listagens == 2) co_await portao->aguardar();
        co_return QList<Message>{};
    };
    const Conversation conversa =
        memoria_projeto_ui::conversaDoPainel(anfitriao(), QString(), solto, u"ana"_s);
    MemoriaProjetoPage pagina(anfitriao(), solto, conversa, nullptr, turnos);
    pagina.resize(760, 760);
    pagina.show();
    aguardar(pagina.recarregar());
    aguardar(pagina.propor(u"Rodar ctest antes do push."_s));
    ASSERT_TRUE(pagina.dados().proposta);
    // The key is built here because chave() refers to the fixture's project, not this one.
    const QString chaveSolta = SessaoMemoriaProjeto::chaveDe(u"ana"_s, solto);

    QCoro::Task<> aceitando = pagina.aceitar();
    ASSERT_TRUE(apoio::girarAte([&] { return listagens == 2; }));
    EXPECT_TRUE(pagina.ocupada());
    QCoro::Task<> outra = pagina.propor(u"Outra regra."_s);
    // An ignored call ends without suspending, so its task is ready at once. If it had waited its
    // turn instead, it would not be.
    EXPECT_TRUE(outra.isReady());
    aguardar(std::move(outra));
    // Covers two things: the accepted proposal has already left the map, and the ignored one was
    // not stored in its place.
    EXPECT_FALSE(servicos::memoriaDosProjetos().propostas.contains(chaveSolta));
    EXPECT_FALSE(pagina.findChild<QPushButton*>(u"recarregar"_s)->isEnabled());
    portao->completar();
    aguardar(std::move(aceitando));
    EXPECT_FALSE(pagina.ocupada());
    EXPECT_TRUE(pagina.findChild<QPushButton*>(u"recarregar"_s)->isEnabled());
    // The folder started without this file, so the acceptance must have created it.
    EXPECT_TRUE(QFile(solto.caminho + u"/AGENTS.md"_s).exists());
    ASSERT_TRUE(pagina.dados().memoria);
    EXPECT_TRUE(pagina.dados().memoria->contains(u"Rodar ctest antes do push."_s));
    EXPECT_FALSE(pagina.dados().memoria->contains(u"Outra regra."_s));
}

// A project this computer cannot reach (a paired device's folder, an SSH project without its
// connection) shows the waiting notice and no writing.
TEST_F(MemoriaNaTela, AnUnreachableProjectWaitsForItsExecutor) {
    struct Caso {
        const char* nome;
        QString onde;
        QString caminho;
    };
    const Caso casos[] = {
        {"a paired device's folder", u"rede"_s, u"/compartilhada"_s},
        {"an SSH project without its connection", u"ssh"_s, u"/srv/app"_s},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Projeto longe;
        longe.nome = u"longe"_s;
        longe.onde = c.onde;
        longe.caminho = c.caminho;
        // The host and user belong to the SSH case. No connection is opened in this test, which is
        // what makes that project unreachable.
        if (c.onde == u"ssh") {
            longe.host = u"servidor.example"_s;
            longe.usuario = u"ana"_s;
        }
        const Conversation conversa =
            memoria_projeto_ui::conversaDoPainel(anfitriao(), QString(), longe, u"ana"_s);
        MemoriaProjetoPage pagina(anfitriao(), longe, conversa);
        pagina.resize(760, 760);
        pagina.show();
        aguardar(pagina.recarregar());
        EXPECT_EQ(pagina.dados().aviso, std::optional(u"Aguardando executor do projeto."_s));
        EXPECT_FALSE(pagina.dados().gravacaoLiberada);
        ASSERT_TRUE(pagina.findChild<QLabel*>(u"aviso"_s));
        EXPECT_EQ(pagina.findChild<QLabel*>(u"aviso"_s)->text(), u"Aguardando executor do projeto."_s);
        EXPECT_FALSE(pagina.findChild<QPushButton*>(u"propor"_s)->isEnabled());
        EXPECT_FALSE(pagina.findChild<QPlainTextEdit*>(u"entrada"_s)->isEnabled());
        // The restore and merge buttons must not exist at all, which is stricter than being hidden
        // or disabled.
        EXPECT_TRUE(pagina.findChildren<QPushButton*>(u"restaurar"_s).isEmpty());
        EXPECT_TRUE(pagina.findChildren<QPushButton*>(u"juntar"_s).isEmpty());
    }
}

TEST_F(MemoriaNaTela, ThePageLoadsProposesAcceptsAndRejects) {
    // The bold tags are bait: a widget that read the file as rich text would drop them from its
    // plain text, and the exact comparison below would fail.
    apoio::escreverArquivo(raiz + u"/AGENTS.md"_s, "# Regras\n\n<b>Sem tabs</b>, nunca.\n");
    apoio::escreverArquivo(
        raiz + u"/.lumora/historico/2025-02-01.md"_s,
        "# 2025-02-01\n\n<!-- lumora:sessao:ab -->\n<!-- lumora:registrado:2025-02-01T10:00:00.000 -->\n"
        "## Objetivo: Arrumar o build\n<!-- /lumora:sessao -->\n");
    const Conversation conversa =
        memoria_projeto_ui::conversaDoPainel(anfitriao(), QString(), projeto, u"ana"_s);
    // The id passed in is empty and the host finds no conversation, so a placeholder is made whose
    // id comes from the project's catalogue identity.
    EXPECT_EQ(conversa.id, u"memoria-"_s + projeto.identidadeNoCatalogo());
    EXPECT_EQ(conversa.projeto, u"loja"_s);
    MemoriaProjetoPage pagina(anfitriao(), projeto, conversa);
    pagina.resize(760, 760);
    pagina.show();
    aguardar(pagina.recarregar());
    ASSERT_EQ(pagina.abas()->count(), 4);
    EXPECT_EQ(pagina.abas()->tabText(1), u"Diário"_s);
    const auto textos = pagina.abas()->widget(0)->findChildren<QTextEdit*>();
    // Exactly one text widget is required, so that first() below is valid and is the memory's
    // text.
    ASSERT_EQ(textos.size(), 1);
    // Outside text stays plain.
    EXPECT_EQ(textos.first()->toPlainText(), u"# Regras\n\n<b>Sem tabs</b>, nunca.\n"_s);
    EXPECT_FALSE(pagina.findChild<QWidget*>(u"proposta"_s)->isVisible());

    aguardar(pagina.propor(u"Rodar ctest antes do push."_s));
    ASSERT_TRUE(pagina.findChild<QWidget*>(u"proposta"_s)->isVisible());
    const QString diff = pagina.findChild<QTextEdit*>(u"diff"_s)->toPlainText();
    EXPECT_TRUE(diff.startsWith(u"--- a/AGENTS.md\n+++ b/AGENTS.md\n"_s)) << diff.toStdString();
    EXPECT_TRUE(diff.contains(u"+Rodar ctest antes do push."_s));
    EXPECT_TRUE(servicos::memoriaDosProjetos().propostas.contains(chave()));
    apoio::girarAte([] { return false; }, 5);
    apoio::salvarCaptura(&pagina, u"memoria_pagina_claro"_s);
    tema::aplicar(tema::Modo::escuro, 1.0);
    // A second page over the same project and coordinator, built after the theme changed; the
    // first page stays alive in the light theme for the later captures.
    MemoriaProjetoPage escura(anfitriao(), projeto, conversa);
    escura.resize(760, 760);
    escura.show();
    aguardar(escura.recarregar());
    apoio::girarAte([] { return false; }, 5);
    apoio::salvarCaptura(&escura, u"memoria_pagina_escuro"_s);
    // The journal tab: one folded tile per diary, opened to its text by pages; each page is
    // grabbed in the theme it was built in.
    const auto diario = [](MemoriaProjetoPage& p, const QString& captura) {
        p.abas()->setCurrentIndex(1);
        const auto tiles = p.abas()->widget(1)->findChildren<QToolButton*>(u"documento"_s);
        ASSERT_EQ(tiles.size(), 1);
        EXPECT_EQ(tiles.first()->text(), u".lumora/historico/2025-02-01.md"_s);
        auto* texto = p.abas()->widget(1)->findChild<TextoMemoriaPaginado*>();
        ASSERT_TRUE(texto);
        EXPECT_FALSE(texto->isVisible()) << "a tile starts folded";
        QTest::mouseClick(tiles.first(), Qt::LeftButton);
        EXPECT_TRUE(texto->isVisible());
        EXPECT_TRUE(texto->texto().contains(u"Arrumar o build"_s));
        apoio::girarAte([] { return false; }, 5);
        apoio::salvarCaptura(&p, captura);
        p.abas()->setCurrentIndex(0);
    };
    // The dark page goes first because the dark theme is still applied; the theme then returns to
    // light for the page built under it.
    diario(escura, u"memoria_diario_escuro"_s);
    tema::aplicar(tema::Modo::claro, 1.0);
    diario(pagina, u"memoria_diario_claro"_s);

    // Rejecting drops the pending proposal; proposing again and accepting writes the file.
    pagina.rejeitar();
    // The rejection is not awaited: the pending proposal must be gone as soon as the call returns.
    EXPECT_FALSE(servicos::memoriaDosProjetos().propostas.contains(chave()));
    EXPECT_FALSE(pagina.findChild<QWidget*>(u"proposta"_s)->isVisible());
    aguardar(pagina.propor(u"Rodar ctest antes do push."_s));
    aguardar(pagina.aceitar());
    // Read back from the disk and not from the page. The original text ends in one line break and
    // the result has a second one before the opening marker, so the old content is kept and the
    // block follows after an empty line.
    const QString agents = QString::fromUtf8(lerArquivo(raiz + u"/AGENTS.md"_s));
    EXPECT_TRUE(
        agents.startsWith(u"# Regras\n\n<b>Sem tabs</b>, nunca.\n\n<!-- lumora:memoria:inicio -->"_s));
    EXPECT_TRUE(agents.contains(u"Rodar ctest antes do push."_s));
    EXPECT_FALSE(servicos::memoriaDosProjetos().propostas.contains(chave()));

    // The preference switch stores the project's preference.
    auto* automatica = pagina.findChild<Interruptor*>(u"automatica"_s);
    ASSERT_TRUE(automatica);
    automatica->setChecked(true);
    // Toggling the switch gives nothing to await, so the store is polled until the preference
    // arrives.
    ASSERT_TRUE(apoio::girarAte([&] {
        return servicos::store().preferenciasMemoriaProjeto(projeto.identidadeNoCatalogo()).automatica;
    }));

    // In Japanese.
    Idioma::aplicar(u"ja"_s);
    // A new page is built after the language change, and its tab title is checked in Japanese;
    // TearDown restores the language.
    MemoriaProjetoPage japones(anfitriao(), projeto, conversa);
    japones.resize(760, 760);
    japones.show();
    aguardar(japones.recarregar());
    EXPECT_EQ(japones.abas()->tabText(0), u"メモリ"_s);
    apoio::girarAte([] { return false; }, 5);
    apoio::salvarCaptura(&japones, u"memoria_pagina_ja"_s);
}

TEST_F(MemoriaNaTela, TheProjectPanelShowsTheChipUnderThePath) {
    apoio::escreverArquivo(raiz + u"/README.md"_s, "# loja\n");
    // The panel and its indicator are rebuilt on each pass, so that both are created under the
    // theme being captured.
    for (const tema::Modo modo : {tema::Modo::claro, tema::Modo::escuro}) {
        tema::aplicar(modo, 1.0);
        ProjetoPainel painel(projeto);
        // Created without a parent. The panel adopts it, as the parent check below confirms, and
        // so Qt deletes it with the panel at the end of the pass.
        auto* indicador = new IndicadorMemoriaDoProjeto(projeto, u"c1"_s, anfitriao());
        painel.mostrarIndicadorDeMemoria(indicador);
        painel.resize(380, 520);
        painel.show();
        // The README guarantees at least one row. Waiting for it keeps the capture from showing a
        // panel whose listing has not arrived.
        ASSERT_TRUE(apoio::girarAte([&] { return painel.quantidadeDeLinhas() > 0; }));
        EXPECT_EQ(indicador->parentWidget(), &painel);
        EXPECT_TRUE(indicador->chip()->isVisible());
        EXPECT_EQ(indicador->chip()->texto(), u"Ainda não atualizada"_s);
        apoio::salvarCaptura(&painel, modo == tema::Modo::claro ? u"memoria_painel_claro"_s
                                                                : u"memoria_painel_escuro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
}

} // namespace
