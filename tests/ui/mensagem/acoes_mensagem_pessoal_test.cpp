/*
 * Checks the actions of a personal message: quoting, links, pins, the message and selection menus,
 * rating, and the task and edit dialogs. The text functions are tested alone; the other tests
 * share a fixture that prepares the settings store, database and window before each test and drops
 * them afterwards. Dialogs and menus are coroutines, so a test starts one with rodar, which writes
 * the result and an end flag into locals of that test. Meanwhile the test waits with girarAte and
 * clicks widgets found by object name or label text. Those locals are held by reference, so a
 * coroutine has to reach its end before the test's scope closes.
 */
#include "apoio/banco_de_teste.h"
#include "apoio/raiz_nova.h"
#include "core/app_state/servicos.h"
#include "ui/mensagem/acoes_mensagem_pessoal.h"

#include "apoio/captura.h"
#include "apoio/janela_de_teste.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "data/db.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/faixa_do_topo.h"
#include "ui/base/largura.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tema.h"
#include "ui/mensagem/message_view.h"

#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
namespace amp = acoes_mensagem_pessoal;

namespace {

// The process's own services, as a chat page hands them.
ServicosDaMensagem servicos() {
    // Built at each call, so no test reuses a value taken in an earlier one. The function shares
    // its name with the namespace servicos; a name before :: is looked up without functions, so
    // servicos::store() still reaches the namespace.
    return {};
}
// Not a coroutine itself: it returns the callee's task, so a test can wait with aguardar until the
// toggle is over. The same call pins a message that is not pinned and unpins one that is.
QCoro::Task<> alternar(Message m) {
    return amp::alternarMensagemFixada(std::move(m), servicos());
}

// Builds a message with a single text part and uses criada for both time arguments. Nothing is
// stored here: a test that needs the row in the database passes the message to gravar.
Message mensagem(const QString& id, const QString& role, const QString& texto, qint64 criada = 1'000,
                 const QString& conversa = u"c1"_s) {
    return Message(id, conversa, role, {ContentPart::text(texto)}, criada, criada);
}

TEST(AcoesDaMensagemPuras, QuotesLinksAndTheTaskPrompt) {
    // The blank line in the middle also gets its "> ", so the quote stays one block, and the two
    // line breaks at the end leave the reply outside it.
    EXPECT_EQ(amp::citacaoDaMensagem(mensagem(u"m"_s, u"user"_s, u"a\n\nb"_s)), u"> a\n> \n> b\n\n"_s);
    struct Caso {
        QString texto;
        QStringList links;
    };
    const QList<Caso> casos = {
        {u"Veja https://a.com/x. E https://b.org, e https://c.net:"_s,
         {u"https://a.com/x"_s, u"https://b.org"_s, u"https://c.net"_s}},
        {u"(http://exemplo.com/pagina) e http://exemplo.com/pagina!?"_s, {u"http://exemplo.com/pagina"_s}},
        {u"HTTP://MAIUSCULO.com e https:// vazio e https://;"_s, {}},
        {u"sem nada"_s, {}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(amp::linksDaMensagemPessoal(mensagem(u"m"_s, u"assistant"_s, c.texto)), c.links)
            << c.texto.toStdString();
    // Blank text gives no value instead of a bare prefix, so a caller can tell that there is no
    // task to send.
    EXPECT_EQ(amp::promptDaTarefa(u"  \n "_s), std::nullopt);
    // The outer spaces and the line break are cut before the fixed prefix is put in front.
    EXPECT_EQ(amp::promptDaTarefa(u"  revisar o README \n"_s),
              std::optional<QString>(u"Execute a tarefa a seguir:\n\nrevisar o README"_s));
}

// Pins, the menu and the rating against a real settings store and database.
class AcoesDaMensagem : public ::testing::Test {
protected:
    // The store and the database are ready before the window exists, because the widgets that the
    // tests put in it read from them. The theme is set here too, since some tests switch to the
    // dark one.
    void SetUp() override {
        tema::aplicar(tema::Modo::claro, 1.0);
        apoio::abrirStoreDeTeste();
        apoio::reiniciarBanco({pasta.path()});
        apoio::raizNova();
        apoio::refazerFaixasDoTopo();
        // The function returns a reference to shared state, so this assignment clears whatever an
        // earlier test left there.
        overlayDoApp() = nullptr;
        janela = std::make_unique<QWidget>();
        janela->resize(900, 700);
        // The window is shown because the tests depend on real layout: row positions, scroll
        // ranges, field heights and focus.
        janela->show();
        // The account is part of the key under which pins are kept, so it has to be in place
        // before a test pins something.
        apoio::aguardar(servicos::store().setContaLocal(u"eu@exemplo.com"_s));
    }
    void TearDown() override {
        // The window goes first: its child widgets hold plain pointers to the store and to the
        // revision object, and they must not outlive the steps below.
        janela.reset();
        AvisoNoTopo::esconderAvisos();
        // Widgets released with deleteLater wait for a deferred delete event, which processEvents
        // does not deliver by itself. Sending it here destroys them while the services of this
        // test still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        apoio::refazerFaixasDoTopo();
        apoio::raizNova();
        // The temporary folder still exists at this point, as pasta is a member and is destroyed
        // after TearDown.
        apoio::reiniciarBanco();
    }

    // Stores the conversation and then its messages, waiting for each write so that a later read
    // finds them. An empty dono makes a conversation that the test account can pin in; another
    // account's address makes one where pinning is refused.
    void gravar(const QString& conversa, const QString& dono, const QList<Message>& mensagens) {
        Conversation c(conversa, u"Viagem"_s, u"p1"_s, u"m"_s, 1'000, 2'000, dono);
        apoio::aguardar(servicos::db().upsertConversation(c));
        for (const Message& m : mensagens)
            apoio::aguardar(servicos::db().upsertMessage(m));
    }
    // Null while no dialog is open. The tests call it again after each wait instead of keeping the
    // pointer, because a dialog can close in between.
    largura::Painel* painel() const { return largura::painelAberto(janela.get()); }
    MenuAberto* menu() const { return janela->findChild<MenuAberto*>(); }
    // Gives the labels in the order findChildren returns them, so a test can compare the whole
    // menu, including what is absent. With no menu open the list is empty, which lets it be polled
    // inside girarAte.
    QStringList rotulosDoMenu() const {
        QStringList r;
        if (MenuAberto* m = menu())
            for (QLabel* l : m->findChildren<QLabel*>(u"rotulo"_s))
                r << l->text();
        return r;
    }
    // Waits for a menu and clicks the item with exactly this text. A failed ASSERT or FAIL leaves
    // this helper but not the test that called it. When one menu follows another, wait for a label
    // of the second before calling it, since the first may still be found.
    void escolher(const QString& rotulo) {
        ASSERT_TRUE(apoio::girarAte([&] { return menu() != nullptr; }));
        for (QLabel* l : menu()->findChildren<QLabel*>(u"rotulo"_s))
            if (l->text() == rotulo) {
                QTest::mouseClick(l, Qt::LeftButton);
                // Returns at once because the click can close the menu and delete the other labels
                // in the list being walked.
                return;
            }
        FAIL() << "sem item " << rotulo.toStdString();
    }
    // Waits until the dialog has a button with this object name, then looks it up again for the
    // click.
    void clicarNoPainel(const QString& nome) {
        ASSERT_TRUE(apoio::girarAte([&] { return painel() && painel()->findChild<QPushButton*>(nome); }));
        QTest::mouseClick(painel()->findChild<QPushButton*>(nome), Qt::LeftButton);
    }
    // Runs a coroutine to its end while the test clicks.
    template <typename T> struct Em {
        // Empty until the coroutine ends. When T is itself an optional there are two levels: a
        // filled outer one holding an empty inner one means that it ended and left nothing for the
        // page to do.
        std::optional<T> valor;
        bool fim = false;
    };
    // A QCoro task starts running when it is called and goes on after its Task object is dropped,
    // so callers ignore what this returns. The task is taken by value and lives in this
    // coroutine's frame, while e is a reference and must stay alive until fim is true.
    template <typename T> static QCoro::Task<> rodar(QCoro::Task<T> t, Em<T>& e) {
        e.valor = co_await std::move(t);
        // Set after valor, so a test that sees fim can read the result.
        e.fim = true;
    }
    // The same for a task without a result, where a plain flag is enough.
    static QCoro::Task<> rodar(QCoro::Task<> t, bool& fim) {
        co_await std::move(t);
        fim = true;
    }
    // The menus take screen coordinates, so a point inside the window is mapped to global ones.
    QPoint ponto() const { return janela->mapToGlobal(QPoint(200, 200)); }

    QTemporaryDir pasta;
    std::unique_ptr<QWidget> janela;
};

TEST_F(AcoesDaMensagem, PinningTwiceLeavesTheSetEmptyUnderTheOwnersKey) {
    const Message pergunta = mensagem(u"m1"_s, u"user"_s, u"Quais cidades?"_s, 1'000);
    // Stored in the same conversation as the question, so that its refusal further down comes from
    // its role and not from a missing row.
    const Message sistema = mensagem(u"s1"_s, u"system"_s, u"aviso"_s, 1'050);
    gravar(u"c1"_s, QString(), {pergunta, sistema});
    // Connected before the first toggle, so the count covers the whole test.
    QSignalSpy revisoes(&AppState::instance().revisaoDasFixadas(), &RevisaoDasMensagensFixadas::mudou);

    apoio::aguardar(alternar(pergunta));
    EXPECT_TRUE(amp::estaFixada(pergunta, servicos::store()));
    // Kept under "mensagens_fixadas_" and the SHA-256 of "owner|conversation".
    const QString chave =
        u"mensagens_fixadas_"_s +
        QString::fromLatin1(
            QCryptographicHash::hash((servicos::store().chaveDoDonoDasTarefas() + u"|c1"_s).toUtf8(),
                                     QCryptographicHash::Sha256)
                .toHex());
    // The key is worked out by hand above and compared with the store's own, and the list is then
    // read straight from the preferences. A change of the key format would leave existing pins
    // unread, and this is where it shows.
    EXPECT_EQ(servicos::store().chaveMensagensFixadasParaTeste(u"c1"_s), chave);
    EXPECT_EQ(servicos::store().preferencias().lerLista(chave).value_or(QStringList()), QStringList{u"m1"_s});

    apoio::aguardar(alternar(pergunta));
    EXPECT_FALSE(amp::estaFixada(pergunta, servicos::store()));
    EXPECT_TRUE(servicos::store().mensagensFixadas(u"c1"_s).isEmpty());
    // One signal for the pin and one for the unpin. The same count at the end of the test shows
    // that the refused toggles raise no signal.
    EXPECT_EQ(revisoes.size(), 2);

    // A system message, an id not stored and another account's conversation: nothing.
    apoio::aguardar(alternar(sistema));
    apoio::aguardar(alternar(mensagem(u"fantasma"_s, u"user"_s, u"x"_s)));
    const Message alheia = mensagem(u"o1"_s, u"user"_s, u"oi"_s, 1'000, u"c2"_s);
    gravar(u"c2"_s, u"outra@exemplo.com"_s, {alheia});
    apoio::aguardar(alternar(alheia));
    EXPECT_TRUE(servicos::store().mensagensFixadas(u"c1"_s).isEmpty());
    EXPECT_TRUE(servicos::store().mensagensFixadas(u"c2"_s).isEmpty());
    EXPECT_EQ(revisoes.size(), 2);
}

// The pinned mark and the selection menu do not pin or open anything themselves: they hand
// the message to what their page gave them (a mark or menu without it does nothing).
TEST_F(AcoesDaMensagem, TheMarkAndTheSelectionMenuHandThePinToTheirPage) {
    const Message primeira = mensagem(u"m1"_s, u"user"_s, u"Primeira pergunta"_s, 1'000);
    const Message resposta = mensagem(u"m2"_s, u"assistant"_s, u"Uma resposta"_s, 2'000);
    gravar(u"c1"_s, QString(), {primeira, resposta});
    QList<std::pair<QWidget*, QString>> aberturas;
    auto* chip = new IndicadorMensagemFixada(
        primeira,
        [&aberturas](QWidget* c, QString id) -> QCoro::Task<> {
            aberturas.append({c, id});
            // Makes the lambda a coroutine, as its return type requires; it finishes at once.
            co_return;
        },
        &servicos::store(), &AppState::instance().revisaoDasFixadas(), janela.get());
    auto* mudo = new IndicadorMensagemFixada(primeira, {}, &servicos::store(),
                                             &AppState::instance().revisaoDasFixadas(), janela.get());
    apoio::aguardar(alternar(primeira));
    // The marks hide themselves while their message is not pinned, so the toggle above is what
    // makes them appear. isVisibleTo asks about the mark within the window and does not depend on
    // the window's own state.
    ASSERT_TRUE(chip->isVisibleTo(janela.get()) && mudo->isVisibleTo(janela.get()));
    QTest::mouseClick(mudo, Qt::LeftButton);
    QTest::mouseClick(chip, Qt::LeftButton);
    ASSERT_EQ(aberturas.size(), 1);
    // The page gets the mark that was clicked, and the id of the conversation rather than that of
    // the message.
    EXPECT_EQ(aberturas.first().first, chip);
    EXPECT_EQ(aberturas.first().second, u"c1"_s);
    EXPECT_FALSE(painel());

    // "Fixar mensagem" of a selection goes to the page's pin, which alone changes the store.
    QList<Message> fixadas;
    Em<std::optional<QString>> escolha;
    rodar(amp::menuDaSelecao(
              janela.get(), ponto(), resposta, u"resposta"_s,
              [&fixadas](Message m) -> QCoro::Task<> {
                  fixadas.append(m);
                  co_return;
              },
              &servicos::store()),
          escolha);
    escolher(u"Fixar mensagem"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return escolha.fim; }));
    // The menu ended with nothing left for the page to do, because the pin had already gone
    // through the callback.
    EXPECT_EQ(escolha.valor, std::make_optional(std::optional<QString>()));
    ASSERT_EQ(fixadas.size(), 1);
    EXPECT_EQ(fixadas.first().id, resposta.id);
    EXPECT_FALSE(amp::estaFixada(resposta, servicos::store()));
}

TEST_F(AcoesDaMensagem, TheChipFollowsTheAccountAndTheDialogListsOldestFirst) {
    const Message primeira = mensagem(u"m1"_s, u"user"_s, u"Primeira pergunta"_s, 1'000);
    const Message resposta = mensagem(u"m2"_s, u"assistant"_s, u"Uma resposta"_s, 2'000);
    gravar(u"c1"_s, QString(), {primeira, resposta});
    auto* chip = new IndicadorMensagemFixada(
        primeira,
        [](QWidget* c, QString id) { return amp::abrirMensagensFixadas(c, std::move(id), servicos()); },
        &servicos::store(), &AppState::instance().revisaoDasFixadas(), janela.get());
    chip->move(20, 20);
    EXPECT_FALSE(chip->isVisibleTo(janela.get()));
    // Pinned in the reverse order of the conversation.
    apoio::aguardar(alternar(resposta));
    apoio::aguardar(alternar(primeira));
    EXPECT_TRUE(chip->isVisibleTo(janela.get()));
    EXPECT_EQ(chip->objectName(), u"mensagem-fixada-m1"_s);
    EXPECT_EQ(chip->text(), u"Mensagem fixada"_s);

    bool fim = false;
    rodar(amp::abrirMensagensFixadas(janela.get(), u"c1"_s, servicos()), fim);
    ASSERT_TRUE(apoio::girarAte([&] { return painel() && painel()->findChild<QWidget*>(u"fixada-m2"_s); }));
    QWidget* lista = painel()->findChild<QWidget*>(u"mensagens-fixadas"_s);
    ASSERT_TRUE(lista);
    EXPECT_EQ(lista->size(), QSize(560, 420));
    QWidget* a = painel()->findChild<QWidget*>(u"fixada-m1"_s);
    QWidget* b = painel()->findChild<QWidget*>(u"fixada-m2"_s);
    ASSERT_TRUE(a && b);
    // m1 dates from 1000 and m2 from 2000, so m1 stands above although it was pinned last. Both
    // positions are mapped to the list, because y() alone is relative to each row's parent.
    EXPECT_LT(a->mapTo(lista, QPoint()).y(), b->mapTo(lista, QPoint()).y());
    apoio::salvarCaptura(janela.get(), u"mensagens_fixadas_claro"_s);

    // Unpinning both from the dialog leaves its empty text.
    QTest::mouseClick(a->findChild<QToolButton*>(u"desafixar"_s), Qt::LeftButton);
    // Asks for m2 as well as for the absence of m1, so the wait does not end at a moment when the
    // list is empty while being rebuilt.
    ASSERT_TRUE(apoio::girarAte([&] {
        return !painel()->findChild<QWidget*>(u"fixada-m1"_s) &&
               painel()->findChild<QWidget*>(u"fixada-m2"_s);
    }));
    // The row is looked up again instead of using b, which may have been deleted when the list
    // changed.
    QTest::mouseClick(painel()->findChild<QWidget*>(u"fixada-m2"_s)->findChild<QToolButton*>(u"desafixar"_s),
                      Qt::LeftButton);
    ASSERT_TRUE(
        apoio::girarAte([&] { return painel()->findChild<QLabel*>(u"nenhuma-fixada"_s) != nullptr; }));
    EXPECT_EQ(painel()->findChild<QLabel*>(u"nenhuma-fixada"_s)->text(), u"Nenhuma mensagem fixada."_s);
    tema::aplicar(tema::Modo::escuro, 1.0);
    apoio::salvarCaptura(janela.get(), u"mensagens_fixadas_vazio_escuro"_s);
    clicarNoPainel(u"fechar"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return fim; }));
    EXPECT_FALSE(chip->isVisibleTo(janela.get()));

    // Another account: the same conversation's pins are that account's own.
    apoio::aguardar(alternar(primeira));
    EXPECT_TRUE(amp::estaFixada(primeira, servicos::store()));
    apoio::aguardar(servicos::store().setContaLocal(u"outra@exemplo.com"_s));
    // Raises the revision that the mark listens to, so it reads the pins again, now under the new
    // account's key.
    AppState::instance().revisaoDasFixadas().subir();
    EXPECT_FALSE(amp::estaFixada(primeira, servicos::store()));
    EXPECT_FALSE(chip->isVisibleTo(janela.get()));
}

TEST_F(AcoesDaMensagem, NoticesWhileAnAnswerStreamsKeepTheDialogsRowsScrollAndSelection) {
    QList<Message> mensagens;
    // Twelve rows do not fit in the dialog, which gives the test something to scroll. The times
    // 1000 to 1011 fix their order.
    for (int i = 0; i < 12; ++i)
        mensagens << mensagem(
            u"m"_s + QString::number(i), i % 2 ? u"assistant"_s : u"user"_s,
            u"Mensagem fixada número "_s + QString::number(i) + u" com texto bastante longo"_s, 1'000 + i);
    gravar(u"c1"_s, QString(), mensagens);
    for (const Message& m : mensagens)
        apoio::aguardar(alternar(m));
    Conversation aberta(u"c1"_s, u"Viagem"_s, u"p1"_s, u"m"_s, 1'000, 2'000, QString());
    AppState::instance().lista().definirConversasParaTeste({aberta});
    bool fim = false;
    rodar(amp::abrirMensagensFixadas(janela.get(), u"c1"_s, servicos()), fim);
    ASSERT_TRUE(apoio::girarAte([&] { return painel() && painel()->findChild<QWidget*>(u"fixada-m11"_s); }));
    auto* rolagem = painel()->findChild<QScrollArea*>();
    ASSERT_TRUE(rolagem);
    // Lets the layout run first, so that the scroll bar's maximum is the real one.
    QApplication::processEvents();
    rolagem->verticalScrollBar()->setValue(rolagem->verticalScrollBar()->maximum());
    const int posicao = rolagem->verticalScrollBar()->value();
    // At position 0 the check at the end would prove nothing, since a rebuilt list also starts
    // there.
    ASSERT_GT(posicao, 0);
    // QPointer turns null when the label is deleted, which is how the test notices that a row was
    // replaced even if the new one looks the same.
    QPointer<QLabel> texto = painel()->findChild<QWidget*>(u"fixada-m5"_s)->findChild<QLabel*>(u"texto"_s);
    // Selects the first eight characters, the word "Mensagem".
    texto->setSelection(0, 8);
    ASSERT_TRUE(texto->hasSelectedText());

    // Every 60 ms of a streaming answer elsewhere: the conversation list changes and notices.
    for (int i = 0; i < 5; ++i) {
        Conversation mudada = AppState::instance().lista().conversas().first();
        // Takes the time from 2000 to 2060, 2120 and so on up to 2300, so each round brings a
        // conversation that differs from the last one.
        mudada.updatedAt += 60;
        AppState::instance().lista().definirConversasParaTeste({mudada});
        AppState::instance().notificar();
        QApplication::processEvents();
    }
    // The readings those notices started come back (the database answers in order) with
    // the same messages.
    apoio::aguardar(servicos::db().listMessages(u"c1"_s));
    QApplication::processEvents();
    // Without this a replaced label could still be waiting for its deletion, and the pointer would
    // look valid.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(texto) << "the rows were built again";
    EXPECT_TRUE(texto->hasSelectedText());
    EXPECT_EQ(rolagem->verticalScrollBar()->value(), posicao);

    // Unpinning one is a change the dialog shows.
    QTest::mouseClick(painel()->findChild<QWidget*>(u"fixada-m0"_s)->findChild<QToolButton*>(u"desafixar"_s),
                      Qt::LeftButton);
    ASSERT_TRUE(apoio::girarAte([&] { return !painel()->findChild<QWidget*>(u"fixada-m0"_s); }));
    clicarNoPainel(u"fechar"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return fim; }));
}

// The open conversation's service tells the dialog that a pinned message changed: its new
// text is read and drawn without any other notice.
TEST_F(AcoesDaMensagem, AnEditedPinnedMessageOfTheOpenConversationIsDrawnAgain) {
    const Message m = mensagem(u"m1"_s, u"user"_s, u"Pergunta"_s);
    gravar(u"c1"_s, QString(), {m});
    apoio::aguardar(alternar(m));
    ConversaAberta& aberta = AppState::instance().conversaAberta();
    aberta.mudarAtual(Conversation(u"c1"_s, u"Viagem"_s, u"p1"_s, u"m"_s, 1'000, 2'000, QString()), {m});
    bool fim = false;
    rodar(amp::abrirMensagensFixadas(janela.get(), u"c1"_s, servicos()), fim);
    // Gives an empty string while the dialog, the row or the label is absent, so it can be polled
    // while the row is being drawn again.
    const auto texto = [&] {
        QWidget* linha = painel() ? painel()->findChild<QWidget*>(u"fixada-m1"_s) : nullptr;
        QLabel* l = linha ? linha->findChild<QLabel*>(u"texto"_s) : nullptr;
        return l ? l->text() : QString();
    };
    ASSERT_TRUE(apoio::girarAte([&] { return texto() == u"Pergunta"_s; }));

    Message editada = m;
    editada.parts = {ContentPart::text(u"Pergunta corrigida"_s)};
    editada.updatedAt = m.updatedAt + 1;
    // Written to the database before the open conversation announces the change, so that the
    // reading it sets off finds the new text.
    apoio::aguardar(servicos::db().upsertMessage(editada));
    EXPECT_TRUE(aberta.substituirMensagem(editada));
    EXPECT_TRUE(apoio::girarAte([&] { return texto() == u"Pergunta corrigida"_s; }));
    clicarNoPainel(u"fechar"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return fim; }));
}

TEST_F(AcoesDaMensagem, ADialogOpenedBeforeAnAccountSwitchShowsNothing) {
    const Message m = mensagem(u"m1"_s, u"user"_s, u"Pergunta"_s);
    gravar(u"c1"_s, QString(), {m});
    apoio::aguardar(alternar(m));
    bool fim = false;
    rodar(amp::abrirMensagensFixadas(janela.get(), u"c1"_s, servicos()), fim);
    ASSERT_TRUE(apoio::girarAte([&] { return painel() && painel()->findChild<QWidget*>(u"fixada-m1"_s); }));
    apoio::aguardar(servicos::store().setContaLocal(u"outra@exemplo.com"_s));
    AppState::instance().revisaoDasFixadas().subir();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(painel()->findChild<QWidget*>(u"fixada-m1"_s));
    // The text for an empty list must not appear either: the dialog belongs to the earlier account
    // and says nothing about the pins of the new one. It stays open and can still be closed.
    EXPECT_FALSE(painel()->findChild<QLabel*>(u"nenhuma-fixada"_s));
    clicarNoPainel(u"fechar"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return fim; }));
}

TEST_F(AcoesDaMensagem, TheMenuOffersEditForPromptsAndRegenerateForAnswers) {
    const Message pergunta = mensagem(u"m1"_s, u"user"_s, u"Veja https://a.com/x e https://b.com"_s);
    const Message resposta = mensagem(u"m2"_s, u"assistant"_s, u"Resposta sem links"_s);
    gravar(u"c1"_s, QString(), {pergunta, resposta});

    Em<std::optional<QString>> deUsuario;
    // The last two values are the text of the whole answer, absent here, and the flag for a shared
    // room.
    rodar(amp::menuDaMensagem(janela.get(), ponto(), {pergunta, true, std::nullopt, false}), deUsuario);
    ASSERT_TRUE(apoio::girarAte([&] { return menu() != nullptr; }));
    // "Copiar link" is there because the text has links; the answer tested below has none and its
    // menu lacks the item.
    EXPECT_EQ(rotulosDoMenu(),
              (QStringList{u"Copiar texto"_s, u"Copiar link"_s, u"Citar"_s, u"Criar tarefa"_s,
                           u"Fixar mensagem"_s, u"Editar e reenviar"_s, u"Apagar mensagem"_s}));
    apoio::salvarCaptura(janela.get(), u"menu_da_mensagem_claro"_s);
    // Two links: a second menu lists them; the chosen one goes to the clipboard.
    escolher(u"Copiar link"_s);
    // Waits for a label of the second menu, because escolher is content with any open menu and
    // could search the first one.
    ASSERT_TRUE(apoio::girarAte([&] { return rotulosDoMenu().contains(u"https://b.com"_s); }));
    escolher(u"https://b.com"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return deUsuario.fim; }));
    EXPECT_EQ(deUsuario.valor, std::make_optional(std::optional<QString>()));
    EXPECT_EQ(QApplication::clipboard()->text(), u"https://b.com"_s);

    Em<std::optional<QString>> daResposta;
    rodar(amp::menuDaMensagem(janela.get(), ponto(), {resposta, false, std::nullopt, false}), daResposta);
    ASSERT_TRUE(apoio::girarAte([&] { return menu() != nullptr; }));
    EXPECT_EQ(rotulosDoMenu(),
              (QStringList{u"Copiar texto"_s, u"Citar"_s, u"Criar tarefa"_s, u"Fixar mensagem"_s,
                           u"Regenerar resposta"_s, u"Apagar mensagem"_s}));
    escolher(u"Regenerar resposta"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return daResposta.fim; }));
    // The menu does not regenerate anything: it returns the word and leaves the work to the page.
    // "delete" further down works the same way.
    EXPECT_EQ(daResposta.valor, std::make_optional(std::optional<QString>(u"regenerate"_s)));

    // Pinning from the menu; deleting only after "Apagar" in the confirmation.
    Em<std::optional<QString>> fixar;
    rodar(amp::menuDaMensagem(janela.get(), ponto(), {resposta, false, std::nullopt, false}), fixar);
    escolher(u"Fixar mensagem"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return fixar.fim; }));
    EXPECT_TRUE(amp::estaFixada(resposta, servicos::store()));

    Em<std::optional<QString>> apagar;
    rodar(amp::menuDaMensagem(janela.get(), ponto(), {resposta, false, std::nullopt, false}), apagar);
    ASSERT_TRUE(apoio::girarAte([&] { return menu() != nullptr; }));
    EXPECT_TRUE(rotulosDoMenu().contains(u"Desafixar mensagem"_s));
    escolher(u"Apagar mensagem"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return painel() && painel()->findChild<QPushButton*>(u"ok"_s); }));
    EXPECT_EQ(painel()->findChild<QLabel*>(u"conteudo"_s)->text(),
              u"Esta mensagem sai da conversa e não volta."_s);
    apoio::salvarCaptura(janela.get(), u"apagar_mensagem_claro"_s);
    clicarNoPainel(u"cancelar"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return apagar.fim; }));
    // Cancelling the confirmation gives the same empty result as an action that the menu finished
    // by itself, so the page does nothing.
    EXPECT_EQ(apagar.valor, std::make_optional(std::optional<QString>()));

    Em<std::optional<QString>> confirmado;
    rodar(amp::menuDaMensagem(janela.get(), ponto(), {resposta, false, std::nullopt, false}), confirmado);
    escolher(u"Apagar mensagem"_s);
    clicarNoPainel(u"ok"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return confirmado.fim; }));
    EXPECT_EQ(confirmado.valor, std::make_optional(std::optional<QString>(u"delete"_s)));

    // With a shared room the personal menu never opens.
    Em<std::optional<QString>> compartilhada;
    rodar(amp::menuDaMensagem(janela.get(), ponto(), {resposta, false, std::nullopt, true}), compartilhada);
    // Checked without waiting: the coroutine returns before it suspends, so it has already ended
    // when rodar comes back.
    EXPECT_TRUE(compartilhada.fim);
    EXPECT_EQ(menu(), nullptr);
}

TEST_F(AcoesDaMensagem, CopyingAnAnswerCopiesTheWholeAnswerAndNotifies) {
    const Message resposta = mensagem(u"m2"_s, u"assistant"_s, u"Parte final"_s);
    Em<std::optional<QString>> copiar;
    // The third value is the full answer, while the message holds just its last part. The copy has
    // to take the former.
    rodar(amp::menuDaMensagem(janela.get(), ponto(), {resposta, false, u"Parte um\n\nParte final"_s, false}),
          copiar);
    escolher(u"Copiar texto"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return copiar.fim; }));
    EXPECT_EQ(QApplication::clipboard()->text(), u"Parte um\n\nParte final"_s);
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"Copiado"_s});
}

TEST_F(AcoesDaMensagem, RatingTwiceRecordsOnceAndADownRatingAsksForAReason) {
    Message resposta = mensagem(u"m2"_s, u"assistant"_s, u"Uma resposta"_s);
    resposta.status = QString::fromLatin1(models::statusConcluida);
    gravar(u"c1"_s, QString(), {resposta});

    EXPECT_TRUE(apoio::aguardar(
        amp::avaliarMensagem(janela.get(), resposta, u"up"_s, servicos().conversaAberta, servicos::store())));
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(),
              QStringList{u"Avaliação salva. Obrigado por ajudar a melhorar."_s});
    QList<Message> lidas = apoio::aguardar(servicos::db().listMessages(u"c1"_s));
    ASSERT_EQ(lidas.size(), 1);
    EXPECT_EQ(lidas.first().avaliacaoResposta(), u"up"_s);
    // The same thumb again: nothing recorded, no second notice.
    AvisoNoTopo::esconderAvisos();
    // Passes the row read back from the database, which already carries "up"; that is what makes
    // this rating a repeat.
    EXPECT_FALSE(apoio::aguardar(amp::avaliarMensagem(janela.get(), lidas.first(), u"up"_s,
                                                      servicos().conversaAberta, servicos::store())));
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().isEmpty());

    // Down: the reason dialog; dismissing it records nothing.
    Em<bool> dispensada;
    rodar(amp::avaliarMensagem(janela.get(), lidas.first(), u"down"_s, servicos().conversaAberta,
                               servicos::store()),
          dispensada);
    ASSERT_TRUE(
        apoio::girarAte([&] { return painel() && painel()->findChild<QPushButton*>(u"motivo-nenhum"_s); }));
    EXPECT_EQ(painel()->findChild<QLabel*>(u"titulo"_s)->text(), u"Por que esta resposta não ajudou?"_s);
    apoio::salvarCaptura(janela.get(), u"motivo_da_avaliacao_claro"_s);
    QTest::keyClick(painel(), Qt::Key_Escape);
    ASSERT_TRUE(apoio::girarAte([&] { return dispensada.fim; }));
    // False means that nothing was recorded. The message in lidas therefore still matches the
    // database and is used again below.
    EXPECT_EQ(dispensada.valor, std::optional<bool>(false));

    Em<bool> semMotivo;
    rodar(amp::avaliarMensagem(janela.get(), lidas.first(), u"down"_s, servicos().conversaAberta,
                               servicos::store()),
          semMotivo);
    clicarNoPainel(u"motivo-nenhum"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return semMotivo.fim; }));
    EXPECT_EQ(semMotivo.valor, std::optional<bool>(true));
    lidas = apoio::aguardar(servicos::db().listMessages(u"c1"_s));
    EXPECT_EQ(lidas.first().avaliacaoResposta(), u"down"_s);
    // Choosing no reason still records the rating and leaves the reason empty, unlike closing the
    // dialog with Escape.
    EXPECT_EQ(lidas.first().motivoAvaliacaoResposta(), QString());

    Em<bool> comMotivo;
    // A new message without a rating is passed here. The stored row already has "down", and a
    // rating equal to the one the message carries is not recorded, as the second "up" showed.
    rodar(amp::avaliarMensagem(janela.get(), mensagem(u"m2"_s, u"assistant"_s, u"Uma resposta"_s), u"down"_s,
                               servicos().conversaAberta, servicos::store()),
          comMotivo);
    clicarNoPainel(u"motivo-looped"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return comMotivo.fim; }));
    lidas = apoio::aguardar(servicos::db().listMessages(u"c1"_s));
    EXPECT_EQ(lidas.first().motivoAvaliacaoResposta(), u"looped"_s);
}

TEST_F(AcoesDaMensagem, TheTaskDialogStaysOpenWhileBlank) {
    Em<std::optional<QString>> tarefa;
    rodar(amp::prepararTarefaDaMensagem(janela.get(), mensagem(u"m"_s, u"assistant"_s, u"Atualizar a doc"_s)),
          tarefa);
    ASSERT_TRUE(
        apoio::girarAte([&] { return painel() && painel()->findChild<QPlainTextEdit*>(u"campo"_s); }));
    EXPECT_EQ(painel()->opcoes().largura, 520);
    auto* campo = painel()->findChild<QPlainTextEdit*>(u"campo"_s);
    EXPECT_EQ(campo->toPlainText(), u"Atualizar a doc"_s);
    apoio::salvarCaptura(janela.get(), u"criar_tarefa_claro"_s);
    campo->setPlainText(u"   "_s);
    clicarNoPainel(u"ok"_s);
    // Gives the click time to take effect, so that the two checks below would catch a dialog that
    // closed on blank text.
    QCoreApplication::processEvents();
    EXPECT_FALSE(tarefa.fim);
    EXPECT_TRUE(painel());
    campo->setPlainText(u" Atualizar o guia "_s);
    clicarNoPainel(u"ok"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return tarefa.fim; }));
    EXPECT_EQ(tarefa.valor, std::make_optional(
                                std::optional<QString>(u"Execute a tarefa a seguir:\n\nAtualizar o guia"_s)));

    Em<std::optional<QString>> edicao;
    rodar(amp::pedirEdicaoDaMensagem(janela.get(), mensagem(u"m"_s, u"user"_s, u"Texto antigo"_s)), edicao);
    ASSERT_TRUE(
        apoio::girarAte([&] { return painel() && painel()->findChild<QPlainTextEdit*>(u"campo"_s); }));
    EXPECT_EQ(painel()->findChild<QLabel*>(u"titulo"_s)->text(), u"Editar e reenviar"_s);
    EXPECT_EQ(painel()->findChild<QPushButton*>(u"ok"_s)->text(), u"Reenviar"_s);
    clicarNoPainel(u"cancelar"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return edicao.fim; }));
    EXPECT_EQ(edicao.valor, std::make_optional(std::optional<QString>()));

    // The field shows two whole lines without a scroll bar; Shift+Enter breaks the line and
    // Enter resends, as in the composer.
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        Em<std::optional<QString>> reenvio;
        rodar(amp::pedirEdicaoDaMensagem(janela.get(), mensagem(u"m"_s, u"user"_s, u"Texto antigo"_s)),
              reenvio);
        ASSERT_TRUE(
            apoio::girarAte([&] { return painel() && painel()->findChild<QPlainTextEdit*>(u"campo"_s); }));
        auto* campoDaEdicao = painel()->findChild<QPlainTextEdit*>(u"campo"_s);
        // A short wait for the focus whose result is not checked, since the keys below are sent
        // straight to the field.
        apoio::girarAte([&] { return campoDaEdicao->hasFocus(); }, 500);
        QTest::keyClick(campoDaEdicao, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(campoDaEdicao, u"e mais"_s);
        QCoreApplication::processEvents();
        EXPECT_FALSE(reenvio.fim);
        EXPECT_GE(campoDaEdicao->viewport()->height(), 2 * campoDaEdicao->fontMetrics().lineSpacing());
        EXPECT_FALSE(campoDaEdicao->verticalScrollBar()->isVisible());
        apoio::salvarCaptura(janela.get(),
                             escuro ? u"editar_e_reenviar_escuro"_s : u"editar_e_reenviar_claro"_s);
        QTest::keyClick(campoDaEdicao, Qt::Key_Return);
        ASSERT_TRUE(apoio::girarAte([&] { return reenvio.fim; }));
        // The line break falls after "antigo", so this also shows that the cursor starts at the
        // end of the old text. Unlike the task, the text comes back without a prefix.
        EXPECT_EQ(reenvio.valor, std::make_optional(std::optional<QString>(u"Texto antigo\ne mais"_s)));
    }
    tema::aplicar(tema::Modo::claro, 1.0);
}

// The edit-and-resend box gives a short prompt room for several lines, shows a long
// paragraph whole by the lines it wraps to, and scrolls only past eight lines.
TEST_F(AcoesDaMensagem, TheEditBoxGrowsWithThePromptAsItWraps) {
    QStringList trintaLinhas;
    for (int i = 1; i <= 30; ++i)
        trintaLinhas << u"linha %1"_s.arg(i);
    const QString paragrafo =
        u"Reescreva o relatório trimestral com foco nos números de vendas e explique "_s
        u"cada variação com um parágrafo curto, citando a região, o produto e a causa "_s
        u"provável; depois liste três ações para o próximo trimestre, com responsável, "_s
        u"prazo e a métrica que mostra se deu certo, e termine com um resumo de duas "_s
        u"frases para a diretoria ler antes da reunião de segunda-feira de manhã."_s;
    // One prompt with the least number of lines the field must show and whether it has to scroll.
    struct Caso {
        const char* nome;
        QString texto;
        int linhasMinimas;
        bool rola;
    };
    // The short prompt has one line but gets room for four. The paragraph has no line break, so
    // its five lines or more come from wrapping alone. Thirty lines stop at eight and scroll.
    const QList<Caso> casos{
        {"a short prompt", u"Texto antigo"_s, 4, false},
        {"one long paragraph", paragrafo, 5, false},
        {"thirty lines", trintaLinhas.join(u'\n'), 8, true},
    };
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.nome);
            Em<std::optional<QString>> edicao;
            rodar(amp::pedirEdicaoDaMensagem(janela.get(), mensagem(u"m"_s, u"user"_s, c.texto)), edicao);
            ASSERT_TRUE(apoio::girarAte(
                [&] { return painel() && painel()->findChild<QPlainTextEdit*>(u"campo"_s); }));
            auto* campo = painel()->findChild<QPlainTextEdit*>(u"campo"_s);
            // The condition is never true, so this is a plain wait of 50 ms that lets the field
            // settle at its final height before it is measured.
            apoio::girarAte([] { return false; }, 50);
            const int linha = campo->fontMetrics().lineSpacing();
            EXPECT_GE(campo->viewport()->height(), c.linhasMinimas * linha);
            // The limit is ten line heights and not eight, which leaves room for margins. With
            // thirty lines the height must lie between eight and ten.
            EXPECT_LT(campo->viewport()->height(), 10 * linha) << "taller than eight lines";
            // A maximum above zero means that some text lies outside the view, whether or not the
            // bar is drawn.
            EXPECT_EQ(campo->verticalScrollBar()->maximum() > 0, c.rola);
            if (c.texto == paragrafo)
                apoio::salvarCaptura(janela.get(), escuro ? u"editar_e_reenviar_longo_escuro"_s
                                                          : u"editar_e_reenviar_longo_claro"_s);
            clicarNoPainel(u"cancelar"_s);
            ASSERT_TRUE(apoio::girarAte([&] { return edicao.fim; }));
            // Waits until the cancelled dialog is gone. Otherwise painel() could still return it
            // in the next round, and the old field would be measured with the new case's numbers.
            apoio::girarAte([&] { return painel() == nullptr; }, 1'000);
        }
    }
    tema::aplicar(tema::Modo::claro, 1.0);
}

} // namespace
