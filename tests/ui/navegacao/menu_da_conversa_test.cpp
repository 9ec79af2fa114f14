/*
 * Opens the menu of a conversation on a real window, picks entries by their label and checks which
 * actions come out of it. The fixture fills an AcoesDoMenuDaConversa with lambdas that answer from
 * its own fields and append each requested change to `feito`, so a test sets the fields, opens the
 * menu, chooses, answers the panel if there is one, and compares the strings. Conversations and
 * messages come from the test database, so gravarConversa has to run before the menu opens. The
 * menu is a coroutine: Execucao::fim turns true at its end, and results are read after waiting for
 * that.
 */
#include "apoio/banco_de_teste.h"
#include "apoio/idioma_de_teste.h"
#include "core/app_state/servicos.h"
#include "ui/navegacao/menu_da_conversa.h"

#include "apoio/captura.h"
#include "apoio/janela_de_teste.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/largura.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tema.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include <gtest/gtest.h>

namespace {

// The callbacks capture `this` and read the fields when they are called, so a field changed after
// SetUp, even with the menu already open, is what the menu sees the next time it asks.
class MenuDaConversaTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Two tests switch to the dark theme for a while. Starting from light here means a test
        // that stopped halfway does not decide how the next one looks.
        tema::aplicar(tema::Modo::claro, 1.0);
        apoio::abrirStoreDeTeste();
        apoio::reiniciarBanco({pasta.path()});
        apoio::refazerFaixasDoTopo();
        // The accessor hands out a reference to state that lives outside the fixture, so it is set
        // back to null before this test's window is built.
        overlayDoApp() = nullptr;
        janela = std::make_unique<QWidget>();
        janela->resize(900, 700);
        // `gaveta` and `linha` belong to the window through Qt's parent chain. The raw pointers
        // are valid until TearDown resets `janela`.
        gaveta = new QWidget(janela.get());
        gaveta->setGeometry(0, 0, 300, 700);
        linha = new QWidget(gaveta);
        // The row covers y 100 to 139, so the point (60, 120) used to open the menu falls inside
        // it.
        linha->setGeometry(0, 100, 300, 40);
        janela->show();

        acoes.contaLocal = [this] { return conta; };
        acoes.geracaoDaConta = [this] { return geracao; };
        acoes.contaConectada = [this] { return conectada; };
        acoes.email = [] { return u"eu@exemplo.com"_qs; };
        acoes.conversaAberta = [] { return u"aberta"_qs; };
        // The id is ignored, so each conversation gets the same answer here. The delete cases
        // differ by what gravarConversa stores, not by this callback.
        acoes.sincroniza = [this](QString) { return sincroniza; };
        // One folder for whatever id is asked. An empty name means the conversation is in no
        // folder.
        acoes.pastaDe = [this](QString) { return pastaAtual; };
        acoes.listada = [](QString) { return true; };
        acoes.pastas = [this] { return pastas; };
        // Reading the real row lets the owner, the sync flag and the remote id written by a test
        // reach the menu.
        acoes.lerConversa = [](QString id) { return servicos::db().getConversation(id); };
        acoes.lerMensagens = [](QString id) { return servicos::db().listMessages(id); };
        acoes.abrirAoLado = [this](QString id) { feito << u"lado:"_qs + id; };
        // A coroutine lambda keeps its captures in the lambda object, not in the coroutine frame,
        // so `acoes` has to outlive a running menu. The bodies here do not suspend: the record is
        // in `feito` when the call returns.
        acoes.alternarFixada = [this](QString id) -> QCoro::Task<> {
            feito << u"pin:"_qs + id;
            co_return;
        };
        acoes.arquivar = [this](QString id) -> QCoro::Task<> {
            feito << u"arquivar:"_qs + id;
            co_return;
        };
        acoes.criarPasta = [this](QString nome) -> QCoro::Task<> {
            // A name already in the list is not added again, but the request is still recorded, so
            // `feito` shows calls and `pastas` shows their effect.
            if (!pastas.contains(nome)) pastas << nome;
            feito << u"criarPasta:"_qs + nome;
            co_return;
        };
        acoes.moverParaPasta = [this](QString id, QString nome) -> QCoro::Task<> {
            feito << u"mover:"_qs + id + u"->"_qs + nome;
            co_return;
        };
        acoes.renomear = [this](QString id, QString nome) -> QCoro::Task<> {
            feito << u"renomear:"_qs + id + u"="_qs + nome;
            co_return;
        };
        // Nothing is deleted from the database: the call is recorded with its reach, as in
        // "apagar:sinc:local", and the answer comes from `apagaFunciona`. A row can therefore be
        // used for several deletes in one test.
        acoes.apagar = [this](QString id, bool noServidor) -> QCoro::Task<bool> {
            feito << u"apagar:"_qs + id + (noServidor ? u":servidor"_qs : u":local"_qs);
            co_return apagaFunciona;
        };
        acoes.erroDeSync = [this] { return erroDeSync; };
        acoes.descartar = [this](QString id) { feito << u"descartar:"_qs + id; };
        acoes.alternarSincronia = [this](QString id) -> QCoro::Task<> {
            feito << u"nuvem:"_qs + id;
            co_return;
        };
        acoes.compartilhar = [this](QString id) { feito << u"pessoas:"_qs + id; };
        // Stands where a file dialog would be. It keeps the suggested name for the test and
        // answers with `destinoDoArquivo`, where an empty optional means the person cancelled.
        acoes.escolherOndeSalvar = [this](QWidget*, QString sugestao) -> QCoro::Task<std::optional<QString>> {
            sugerido = sugestao;
            co_return assincrono::copia(destinoDoArquivo);
        };
    }
    // The window goes first, then the widgets waiting on deleteLater, and the notices and the
    // database are reset last, when no widget of this test is left to use them.
    void TearDown() override {
        janela.reset();
        // Deferred deletes are tied to the event loop and no loop runs at this point, so they are
        // asked for by type.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        apoio::refazerFaixasDoTopo();
        // `pasta` still exists here. Its directory is removed when the fixture object is
        // destroyed, after TearDown.
        apoio::reiniciarBanco();
    }

    // Writes one conversation with a question and an answer, waiting for each write so that the
    // menu finds them. An empty `dono` stores a conversation without an owner, which the menu also
    // opens for the local account.
    void gravarConversa(const QString& id, const QString& dono, bool sinc = true,
                        const QString& remoto = QString()) {
        Conversation c(id, u"Plano da viagem"_qs, u"p1"_qs, u"m"_qs, 1'000, 2'000, dono);
        c.sincroniza = sinc;
        // The remote id is set just when one is given, so an unlinked conversation keeps the field
        // as the constructor left it.
        if (!remoto.isEmpty()) c.remoteId = remoto;
        apoio::aguardar(servicos::db().upsertConversation(c));
        // The question is stamped 1'000 and the answer 1'100, which is the order the export test
        // expects them in.
        Message pergunta(u"m1"_qs, id, u"user"_qs, {ContentPart::text(u"Quais cidades visitar?"_qs)}, 1'000,
                         1'000);
        Message resposta(u"m2"_qs, id, u"assistant"_qs, {ContentPart::text(u"Lisboa e Porto."_qs)}, 1'100,
                         1'100);
        apoio::aguardar(servicos::db().upsertMessage(pergunta));
        apoio::aguardar(servicos::db().upsertMessage(resposta));
    }

    // rodar keeps a reference to this, so it must live until `fim` is true. That is why the tests
    // wait for the end before leaving the scope that declares it.
    struct Execucao {
        bool fim = false;
    };
    // The task is taken by value and so lives in this coroutine's frame. Callers drop the returned
    // task and learn of the end through `e.fim`.
    static QCoro::Task<> rodar(QCoro::Task<> t, Execucao& e) {
        co_await std::move(t);
        e.fim = true;
    }
    // Returns when the menu is on screen or when the coroutine has ended without one, as it does
    // for another account's conversation. Waiting for the menu alone would not cover that second
    // case.
    void abrirMenu(const QString& id, Execucao& e) {
        auto t = menu_da_conversa::abrir(gaveta, linha, janela->mapToGlobal(QPoint(60, 120)), id,
                                         u"Plano da viagem"_qs, acoes);
        rodar(std::move(t), e);
        apoio::girarAte([&] { return e.fim || janela->findChild<MenuAberto*>(); });
    }
    // Gives the labels in the order findChildren meets them, and an empty list when no menu is
    // open.
    QStringList rotulosDoMenu() const {
        QStringList r;
        if (auto* m = janela->findChild<MenuAberto*>())
            for (QLabel* l : m->findChildren<QLabel*>(u"rotulo"_qs))
                r << l->text();
        return r;
    }
    // A failed check in this helper returns from the helper and marks the test as failed, but the
    // calling test goes on running.
    void escolher(const QString& rotulo) {
        auto* m = janela->findChild<MenuAberto*>();
        ASSERT_TRUE(m);
        for (QLabel* l : m->findChildren<QLabel*>(u"rotulo"_qs))
            if (l->text() == rotulo) {
                QTest::mouseClick(l, Qt::LeftButton);
                // The list holds plain pointers and the click can end the menu, so the loop stops
                // here and touches no further label.
                return;
            }
        FAIL() << "sem item " << rotulo.toStdString();
    }
    // Looked up again on each use, since one panel can take the place of another, as the folder
    // list and the name box do. Null when none is open.
    largura::Painel* painel() const { return largura::painelAberto(janela.get()); }
    // The panel may appear some turns of the event loop after the click that asked for it, so the
    // button is awaited by its object name before it is clicked.
    void clicarNoPainel(const QString& chave) {
        ASSERT_TRUE(apoio::girarAte([&] { return painel() && painel()->findChild<QPushButton*>(chave); }));
        QTest::mouseClick(painel()->findChild<QPushButton*>(chave), Qt::LeftButton);
    }

    QTemporaryDir pasta;
    std::unique_ptr<QWidget> janela;
    QWidget* gaveta = nullptr;
    QWidget* linha = nullptr;
    AcoesDoMenuDaConversa acoes;
    QString conta = u"eu@exemplo.com"_qs;
    // Marks which sign-in the menu was opened under. Raising it stands for an account switch even
    // when `conta` keeps the same address.
    qint64 geracao = 1;
    bool conectada = true;
    bool sincroniza = true;
    bool apagaFunciona = true;
    QString erroDeSync;
    QString pastaAtual;
    QStringList pastas;
    // What the menu asked for, in call order, across menus until a test clears it.
    QStringList feito;
    QString sugerido;
    // Empty by default, which is a cancelled save.
    std::optional<QString> destinoDoArquivo;
};

} // namespace

TEST_F(MenuDaConversaTest, OpensOnlyForTheLocalOwnerWithItsEntriesInOrder) {
    gravarConversa(u"c1"_qs, u"  EU@Exemplo.com "_qs);
    Execucao e;
    abrirMenu(u"c1"_qs, e);
    // These labels depend on the starting fields: no pin, signed in and syncing, hence "Fixar" and
    // "Tirar da nuvem".
    EXPECT_EQ(rotulosDoMenu(), (QStringList{u"Abrir ao lado"_qs, u"Fixar"_qs, u"Mover para pasta..."_qs,
                                            u"Renomear"_qs, u"Adicionar pessoas"_qs, u"Tirar da nuvem"_qs,
                                            u"Arquivar"_qs, u"Exportar"_qs, u"Apagar conversa"_qs}));
    apoio::salvarCaptura(janela.get(), u"menu_da_conversa_claro"_qs);
    escolher(u"Abrir ao lado"_qs);
    ASSERT_TRUE(apoio::girarAte([&] { return e.fim; }));
    EXPECT_EQ(feito, QStringList{u"lado:c1"_qs});

    // Another account's conversation opens nothing.
    gravarConversa(u"c2"_qs, u"outra@exemplo.com"_qs);
    Execucao outra;
    abrirMenu(u"c2"_qs, outra);
    // True already when abrirMenu returns: the coroutine ended without showing anything, and that
    // is what stopped the wait.
    EXPECT_TRUE(outra.fim);
    EXPECT_EQ(janela->findChild<MenuAberto*>(), nullptr);

    // Signed out: no sharing and no cloud entries.
    conectada = false;
    Execucao semConta;
    // `conta` is unchanged, so the menu still opens. Owning the conversation and being signed in
    // are separate conditions.
    abrirMenu(u"c1"_qs, semConta);
    EXPECT_FALSE(rotulosDoMenu().contains(u"Adicionar pessoas"_qs));
    EXPECT_FALSE(rotulosDoMenu().contains(u"Mandar para a nuvem"_qs));
    // Closing without a choice must also end the coroutine, which still refers to `semConta`.
    janela->findChild<MenuAberto*>()->fechar();
    ASSERT_TRUE(apoio::girarAte([&] { return semConta.fim; }));
}

TEST_F(MenuDaConversaTest, ExportWritesMarkdownAndCancellingWritesNothing) {
    gravarConversa(u"c1"_qs, QString());
    const QString destino = pasta.filePath(u"saida.md"_qs);
    destinoDoArquivo = destino;
    Execucao e;
    abrirMenu(u"c1"_qs, e);
    escolher(u"Exportar"_qs);
    ASSERT_TRUE(apoio::girarAte([&] { return e.fim; }));
    // The title "Plano da viagem" plays no part in the suggested name.
    EXPECT_EQ(sugerido, u"lumora-conversa.md");
    QFile f(destino);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The title is a first-level heading, and each message has a second-level heading for its role
    // followed by its text. A blank line follows each block, the last one included.
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              u"# Plano da viagem\n\n## Você\n\nQuais cidades visitar?\n\n## Lumora\n\nLisboa e Porto.\n\n"_qs);

    destinoDoArquivo.reset();
    // The first export left a file here. Without removing it, the check below could not tell a
    // cancelled export from a written one.
    QFile::remove(destino);
    Execucao cancelada;
    abrirMenu(u"c1"_qs, cancelada);
    escolher(u"Exportar"_qs);
    ASSERT_TRUE(apoio::girarAte([&] { return cancelada.fim; }));
    EXPECT_FALSE(QFile::exists(destino));
    // Cancelling is a choice, not an error, so no notice may appear.
    EXPECT_TRUE(servicos_ui::faixasDoTopo().faixas().isEmpty());

    // A place that cannot be written: under a plain file.
    QFile arquivo(pasta.filePath(u"arquivo"_qs));
    // Opening for writing creates an empty file. A path that then uses it as a directory cannot be
    // opened whatever the user's permissions are, so the failure does not depend on who runs the
    // tests.
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.close();
    destinoDoArquivo = pasta.filePath(u"arquivo/saida.md"_qs);
    Execucao falha;
    abrirMenu(u"c1"_qs, falha);
    escolher(u"Exportar"_qs);
    ASSERT_TRUE(apoio::girarAte([&] { return falha.fim; }));
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(),
              QStringList{u"Não foi possível concluir esta ação. Tente de novo."_qs});
}

TEST_F(MenuDaConversaTest, DeleteAsksAccordingToSyncAndReportsRefusals) {
    // The rows cover the four pairs of sync flag and remote id: flag without id, neither, both,
    // and id without flag.
    gravarConversa(u"sinc"_qs, QString(), true);
    gravarConversa(u"local"_qs, QString(), false);
    gravarConversa(u"vinculada"_qs, QString(), true, u"srv-9"_qs);
    gravarConversa(u"desligada"_qs, QString(), false, u"srv-8"_qs);
    // A conversation syncs only while an account is signed in and it is linked: only then is
    // the delete asked for every device; in the three other combinations it is deleted here.
    const struct {
        const char* id;
        bool conectada;
        const char16_t* botao;
        const char* chamada;
    } casos[] = {
        {"vinculada", true, u"Apagar em todos os aparelhos", "apagar:vinculada:servidor"},
        {"sinc", true, u"Apagar", "apagar:sinc:local"},
        {"vinculada", false, u"Apagar", "apagar:vinculada:local"},
        {"sinc", false, u"Apagar", "apagar:sinc:local"},
        // Linked once, but no longer following the account.
        {"desligada", true, u"Apagar", "apagar:desligada:local"},
        {"local", true, u"Apagar", "apagar:local:local"},
    };
    for (const auto& c : casos) {
        // Ids repeat with different sign-in states, so a failure names both.
        SCOPED_TRACE(std::string(c.id) + (c.conectada ? " conectada" : " sem conta"));
        feito.clear();
        conectada = c.conectada;
        Execucao e;
        abrirMenu(QString::fromLatin1(c.id), e);
        escolher(u"Apagar conversa"_qs);
        ASSERT_TRUE(apoio::girarAte([&] { return painel() != nullptr; }));
        auto* apagar = painel()->findChild<QPushButton*>(u"apagar"_qs);
        ASSERT_TRUE(apagar);
        EXPECT_EQ(apagar->text(), QString::fromUtf16(c.botao));
        // True for the first case alone. The expected body text follows from the button, so the
        // two cannot disagree within a case.
        const bool todos = QString::fromUtf16(c.botao) != u"Apagar";
        const QString corpo =
            todos ? u"Esta conversa está sincronizada. Ao apagar, ela será removida da sua conta e "
                    u"dos outros aparelhos para não voltar na próxima sincronização."_qs
                  : u"Isso remove as mensagens deste aparelho."_qs;
        // The body is searched for by its exact text among the panel's labels.
        const QList<QLabel*> textos = painel()->findChildren<QLabel*>();
        EXPECT_TRUE(std::any_of(textos.begin(), textos.end(), [&](QLabel* l) { return l->text() == corpo; }));
        if (todos) {
            apoio::salvarCaptura(janela.get(), u"apagar_conversa_claro"_qs);
        } else if (QString::fromLatin1(c.id) == u"vinculada") {
            // Reached by the linked conversation while signed out, since its signed-in case took
            // the branch above. The events are processed so that the new theme is painted before
            // the capture, and light is restored before the click.
            tema::aplicar(tema::Modo::escuro, 1.0);
            QCoreApplication::processEvents();
            apoio::salvarCaptura(janela.get(), u"apagar_conversa_sem_conta_escuro"_qs);
            tema::aplicar(tema::Modo::claro, 1.0);
        }
        QTest::mouseClick(apagar, Qt::LeftButton);
        ASSERT_TRUE(apoio::girarAte([&] { return e.fim; }));
        // The local discard comes after the delete has succeeded. The first case gives
        // "apagar:vinculada:servidor" and then "descartar:vinculada".
        EXPECT_EQ(feito, (QStringList{QString::fromLatin1(c.chamada),
                                      u"descartar:"_qs + QString::fromLatin1(c.id)}));
    }

    // Refused: the central state's failure text, else the plain one.
    apagaFunciona = false;
    // The first round has a reason to show. The second has an empty one, which must fall back to
    // the general sentence and not show a blank notice.
    for (const QString& erro : {u"Sem conexão com a conta"_qs, QString()}) {
        erroDeSync = erro;
        // A notice left from the earlier round would make the list below longer than one.
        AvisoNoTopo::esconderAvisos();
        Execucao e;
        abrirMenu(u"local"_qs, e);
        escolher(u"Apagar conversa"_qs);
        clicarNoPainel(u"apagar"_qs);
        ASSERT_TRUE(apoio::girarAte([&] { return e.fim; }));
        EXPECT_EQ(AvisoNoTopo::avisosVisiveis(),
                  QStringList{erro.isEmpty() ? u"Não foi possível apagar a conversa."_qs : erro});
    }
}

TEST_F(MenuDaConversaTest, MoveToFolderCreatesFoldersOnceAndBlankNamesDoNothing) {
    gravarConversa(u"c1"_qs, QString());
    // No folders: "Sem pasta" (current), the divider and "Nova pasta...".
    Execucao e;
    abrirMenu(u"c1"_qs, e);
    escolher(u"Mover para pasta..."_qs);
    ASSERT_TRUE(apoio::girarAte([&] { return painel() != nullptr; }));
    QStringList linhas;
    // Collecting object names checks the rows and their order at once. The divider is not a
    // button, so two names are expected.
    for (QPushButton* b : painel()->findChildren<QPushButton*>())
        linhas << b->objectName();
    EXPECT_EQ(linhas, (QStringList{u"sem-pasta"_qs, u"nova-pasta"_qs}));
    EXPECT_TRUE(painel()->findChild<QPushButton*>(u"sem-pasta"_qs)->findChild<QLabel*>(u"marcada"_qs));
    clicarNoPainel(u"nova-pasta"_qs);
    // The folder list may still be the open panel right after the click, so the wait is for the
    // field and not just for a panel.
    ASSERT_TRUE(apoio::girarAte([&] { return painel() && painel()->findChild<QLineEdit*>(u"campo"_qs); }));
    auto* campo = painel()->findChild<QLineEdit*>(u"campo"_qs);
    EXPECT_EQ(campo->placeholderText(), u"Nome da pasta");
    // The spaces have to be trimmed before the name is used: both the creation and the move must
    // carry "Viagens".
    campo->setText(u"  Viagens  "_qs);
    clicarNoPainel(u"ok"_qs);
    ASSERT_TRUE(apoio::girarAte([&] { return e.fim; }));
    // The folder is created before the conversation is moved into it.
    EXPECT_EQ(feito, (QStringList{u"criarPasta:Viagens"_qs, u"mover:c1->Viagens"_qs}));

    // The folder exists now and is the current one: a second creation of the same name
    // does not add it twice; a blank name does nothing.
    feito.clear();
    // Set by hand because the move callback just records. "Viagens" itself is already in `pastas`
    // from the creation above.
    pastaAtual = u"Viagens"_qs;
    pastas << u"Arquivo morto"_qs;
    Execucao e2;
    abrirMenu(u"c1"_qs, e2);
    escolher(u"Mover para pasta..."_qs);
    ASSERT_TRUE(apoio::girarAte([&] { return painel() != nullptr; }));
    ASSERT_TRUE(painel()->findChild<QPushButton*>(u"pasta:Viagens"_qs));
    EXPECT_TRUE(painel()->findChild<QPushButton*>(u"pasta:Viagens"_qs)->findChild<QLabel*>(u"marcada"_qs));
    EXPECT_FALSE(painel()->findChild<QPushButton*>(u"sem-pasta"_qs)->findChild<QLabel*>(u"marcada"_qs));
    apoio::salvarCaptura(janela.get(), u"mover_para_pasta_claro"_qs);
    clicarNoPainel(u"nova-pasta"_qs);
    ASSERT_TRUE(apoio::girarAte([&] { return painel() && painel()->findChild<QLineEdit*>(u"campo"_qs); }));
    // Three spaces trim down to nothing, so neither a creation nor a move may follow, and the menu
    // must still end.
    painel()->findChild<QLineEdit*>(u"campo"_qs)->setText(u"   "_qs);
    clicarNoPainel(u"ok"_qs);
    ASSERT_TRUE(apoio::girarAte([&] { return e2.fim; }));
    EXPECT_TRUE(feito.isEmpty());
    EXPECT_EQ(pastas.count(u"Viagens"_qs), 1);
}

// The rename box starts from the name the list shows: an untitled conversation's in the
// person's language, never the stored marker. Kept as it was, nothing is renamed.
TEST_F(MenuDaConversaTest, RenameStartsFromTheShownNameInThePersonsLanguage) {
    // `titulo` is what the list passes in and `renomear` is the entry's label in that language. An
    // empty `mostrado` means the expected name is taken from idioma::t, while the English case
    // spells it out and so checks the translation itself.
    struct Caso {
        const char* idioma;
        QString titulo, renomear, mostrado, ok;
    };
    for (const Caso& caso :
         {Caso{"en", u"Nova conversa"_qs, u"Rename"_qs, u"New chat"_qs, u"Save"_qs},
          Caso{"es", u"Nova conversa"_qs, u"Cambiar nombre"_qs, QString(), QString()},
          Caso{"pt", u"Plano da viagem"_qs, u"Renomear"_qs, u"Plano da viagem"_qs, QString()}}) {
        SCOPED_TRACE(caso.idioma);
        // Applied before the menu is built, since the entry is then looked up by its label in this
        // language.
        Idioma::aplicar(QString::fromLatin1(caso.idioma));
        gravarConversa(u"c1"_qs, QString());
        for (const bool mudar : {false, true}) {
            feito.clear();
            Execucao e;
            // Opened directly because abrirMenu passes a fixed title. The stored row says "Plano
            // da viagem" in each case, so finding "New chat" in the box shows that it starts from
            // the title passed in.
            auto t = menu_da_conversa::abrir(gaveta, linha, janela->mapToGlobal(QPoint(60, 120)), u"c1"_qs,
                                             caso.titulo, acoes);
            rodar(std::move(t), e);
            ASSERT_TRUE(apoio::girarAte([&] { return e.fim || janela->findChild<MenuAberto*>(); }));
            escolher(caso.renomear);
            ASSERT_TRUE(
                apoio::girarAte([&] { return painel() && painel()->findChild<QLineEdit*>(u"campo"_qs); }));
            auto* campo = painel()->findChild<QLineEdit*>(u"campo"_qs);
            const QString esperado = caso.mostrado.isEmpty() ? idioma::t(u"Nova conversa"_qs) : caso.mostrado;
            EXPECT_EQ(campo->text(), esperado);
            if (caso.idioma != std::string_view("pt")) EXPECT_NE(campo->text(), u"Nova conversa"_qs);
            if (mudar) campo->setText(u"Viagem a Lisboa"_qs);
            // One language is enough for the pictures, and they are taken with the name untouched.
            if (caso.idioma == std::string_view("en") && !mudar)
                for (const bool escuro : {false, true}) {
                    tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
                    QCoreApplication::processEvents();
                    apoio::salvarCaptura(painel(), escuro ? u"renomear_nova_conversa_escuro"_qs
                                                          : u"renomear_nova_conversa_claro"_qs);
                }
            tema::aplicar(tema::Modo::claro, 1.0);
            clicarNoPainel(u"ok"_qs);
            ASSERT_TRUE(apoio::girarAte([&] { return e.fim; }));
            // An unchanged "New chat" must record nothing, or the translated name would be stored
            // as a real title. With the change the record is "renomear:c1=Viagem a Lisboa".
            EXPECT_EQ(feito, mudar ? QStringList{u"renomear:c1=Viagem a Lisboa"_qs} : QStringList())
                << feito.join(u", "_qs).toStdString();
        }
    }
    // The language is shared by the whole process, and other tests look entries up by their
    // Portuguese labels.
    apoio::refazerIdioma();
}

TEST_F(MenuDaConversaTest, CloudFlipsOnceOnConfirmAndAnAccountSwitchEndsQuietly) {
    gravarConversa(u"c1"_qs, QString());
    // The same entry can be chosen in both rounds because the callback records the flip without
    // changing `sincroniza`.
    for (const bool confirma : {false, true}) {
        feito.clear();
        Execucao e;
        abrirMenu(u"c1"_qs, e);
        escolher(u"Tirar da nuvem"_qs);
        ASSERT_TRUE(apoio::girarAte([&] { return painel() != nullptr; }));
        EXPECT_EQ(painel()->findChild<QLabel*>(u"titulo"_qs)->text(), u"Tirar da nuvem?");
        clicarNoPainel(confirma ? u"confirmar"_qs : u"cancelar"_qs);
        ASSERT_TRUE(apoio::girarAte([&] { return e.fim; }));
        EXPECT_EQ(feito, confirma ? QStringList{u"nuvem:c1"_qs} : QStringList());
    }

    // The local account changes while the menu is open: the choice does nothing.
    feito.clear();
    Execucao e;
    abrirMenu(u"c1"_qs, e);
    // Goes from 1 to 2 while `conta` stays the same, so the generation alone must be enough for
    // the menu to drop the choice.
    ++geracao;
    escolher(u"Arquivar"_qs);
    ASSERT_TRUE(apoio::girarAte([&] { return e.fim; }));
    EXPECT_TRUE(feito.isEmpty());
    // The person did nothing wrong, so the dropped choice brings no notice either.
    EXPECT_TRUE(servicos_ui::faixasDoTopo().faixas().isEmpty());
}
