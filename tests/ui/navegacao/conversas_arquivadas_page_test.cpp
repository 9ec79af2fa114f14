/*
 * Drives the archived-conversations page against a real database in a temporary folder and a test
 * store. The two hold different halves of the data: conversations and messages are written to the
 * database, while the store keeps the current account and which identifiers are archived. The page
 * combines them and moves between the empty, list and failed states, which the tests wait for.
 * Account, theme, language and clock are shared by the whole process, so the fixture or the test
 * that changes them puts them back.
 */
#include "apoio/banco_de_teste.h"
#include "apoio/idioma_de_teste.h"
#include "apoio/raiz_nova.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "ui/navegacao/conversas_arquivadas_page.h"

#include "apoio/captura.h"
#include "apoio/impressao.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/plano/plano_da_conversa.h"
#include "core/base/relogio.h"
#include "core/projetos/projeto.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "ui/base/tema.h"

#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using Estado = ConversasArquivadasPage::Estado;

class Arquivadas : public ::testing::Test {
public:
    void SetUp() override {
        relogio::RelogioManual::instalar();
        apoio::abrirStoreDeTeste();
        // The database is pointed at this fixture's own folder, so each test begins without a
        // database file.
        apoio::reiniciarBanco({pasta.path()});
        apoio::raizNova();
        objetosDaRaiz().refazerProjetosParaTeste();
        tema::aplicar(tema::Modo::claro, 1.0);
        // Matches the default account of `guardar`, so conversations saved without naming one
        // belong to the current account. A fatal failure in SetUp also keeps the test body from
        // running.
        ASSERT_TRUE(apoio::aguardar(servicos::store().setContaLocal(u"eu"_qs)));
    }
    void TearDown() override {
        // The application root is replaced and the database moved off the temporary folder before
        // `pasta`, a member, deletes that folder on destruction.
        apoio::raizNova();
        apoio::reiniciarBanco();
        tema::aplicar(tema::Modo::claro, 1.0);
        relogio::RelogioManual::desinstalar();
    }

    static void guardar(const QString& id, const QString& titulo, qint64 em, const QString& conta = u"eu"_qs,
                        bool fixada = false) {
        // The same instant is used for both times of the conversation, so `em` alone decides its
        // place among conversations that are equally pinned.
        Conversation c(id, titulo, u"p1"_qs, u"m"_qs, em, em, conta);
        c.pinned = fixada;
        apoio::aguardar(servicos::db().upsertConversation(c));
        Message m(id + u"-m", id, u"user"_qs, {ContentPart::text(u"oi"_qs)}, em, em);
        apoio::aguardar(servicos::db().upsertMessage(m));
    }
    static void arquivar(const QString& id, bool sim = true) {
        // Archiving changes the store only; the conversation's row in the database stays as it
        // was. No signal is emitted here either, so a test with a page already open has to
        // announce the change itself.
        ASSERT_TRUE(apoio::aguardar(servicos::store().definirConversaArquivada(id, sim)));
    }
    static ListaDeConversas& lista() { return AppState::instance().lista(); }
    static SessaoDaConta& sessao() { return AppState::instance().sessaoDaConta(); }
    static QStringList mostradas(ConversasArquivadasPage& p) {
        QStringList r;
        for (const Conversation& c : p.conversas())
            r << c.id;
        return r;
    }
    static void esperar(ConversasArquivadasPage& p, Estado e) {
        // A failure ends this helper but not the calling test, and prints the state that the page
        // was stuck in.
        ASSERT_TRUE(apoio::girarAte([&] { return p.estado() == e; })) << int(p.estado());
    }
    static QWidget* linha(ConversasArquivadasPage& p, const QString& id) {
        return p.findChild<QWidget*>(u"arquivada-"_qs + id);
    }
    QTemporaryDir pasta;
};

} // namespace

TEST_F(Arquivadas, AnEmptyArchiveAsksTheDatabaseNothing) {
    ConversasArquivadasPage pagina;
    pagina.resize(420, 520);
    pagina.show();
    // Checked straight after `show`, with no waiting: with no archived identifiers the page knows
    // at once that it is empty.
    EXPECT_EQ(pagina.estado(), Estado::vazia);
    EXPECT_FALSE(QFile::exists(servicos::db().caminho())) << "the database was never opened";
    const auto* texto = pagina.findChild<QLabel*>(u"nenhuma-arquivada"_qs);
    ASSERT_TRUE(texto);
    EXPECT_TRUE(texto->isVisible());
    EXPECT_EQ(texto->text(), u"Nenhuma conversa arquivada");
    apoio::salvarCaptura(&pagina, u"arquivadas_vazia_claro"_qs);
    tema::aplicar(tema::Modo::escuro, 1.0);
    apoio::salvarCaptura(&pagina, u"arquivadas_vazia_escuro"_qs);
}

TEST_F(Arquivadas, ListsTheAccountsArchivedConversationsPinnedFirst) {
    // The times set the trap: the pinned conversation is the oldest, at 500, and must still come
    // first. "alheia" is archived but belongs to another account, and "nao-arquivada" is the
    // newest but was never archived, so neither may appear. That leaves fixa, then b at 2000, then
    // a at 1000.
    guardar(u"a"_qs, u"Receita de pão de fermentação natural com dicas de temperatura"_qs, 1000);
    guardar(u"b"_qs, u"Viagem"_qs, 2000);
    guardar(u"fixa"_qs, u"Projeto de casa"_qs, 500, u"eu"_qs, true);
    guardar(u"alheia"_qs, u"De outra conta"_qs, 3000, u"outro"_qs);
    guardar(u"nao-arquivada"_qs, u"Aberta"_qs, 4000);
    for (const char* id : {"a", "b", "fixa", "alheia"})
        arquivar(QString::fromLatin1(id));
    ConversasArquivadasPage pagina;
    pagina.resize(420, 520);
    pagina.show();
    esperar(pagina, Estado::lista);
    EXPECT_EQ(mostradas(pagina), (QStringList{u"fixa"_qs, u"b"_qs, u"a"_qs}));
    ASSERT_TRUE(linha(pagina, u"b"_qs));
    EXPECT_TRUE(linha(pagina, u"b"_qs)->isVisible());
    const auto* botao = linha(pagina, u"b"_qs)->findChild<QToolButton*>(u"desarquivar"_qs);
    ASSERT_TRUE(botao);
    EXPECT_EQ(botao->toolTip(), u"Desarquivar");
    apoio::salvarCaptura(&pagina, u"arquivadas_lista_claro"_qs);
    tema::aplicar(tema::Modo::escuro, 1.0);
    // The condition never holds, so this simply runs the event loop for the full limit, letting
    // the theme change settle before the capture.
    apoio::girarAte([] { return false; }, 50);
    apoio::salvarCaptura(&pagina, u"arquivadas_lista_escuro"_qs);
}

TEST_F(Arquivadas, ReloadsOnlyWhenTheAccountOrTheArchiveChanges) {
    guardar(u"a"_qs, u"A"_qs, 1000);
    guardar(u"b"_qs, u"B"_qs, 2000);
    arquivar(u"a"_qs);
    ConversasArquivadasPage pagina;
    pagina.show();
    esperar(pagina, Estado::lista);
    const int antes = pagina.carregamentos();
    // Both signals arrive with nothing changed behind them. The page must compare the account and
    // the archive with what it last loaded, and not reload on each signal.
    Q_EMIT lista().mudou();
    Q_EMIT sessao().mudou();
    EXPECT_EQ(pagina.carregamentos(), antes);

    // Archived elsewhere: a service the page does not read changing tells it nothing; the
    // list's change does.
    arquivar(u"b"_qs);
    Q_EMIT AppState::instance().plano().mudou();
    EXPECT_EQ(pagina.carregamentos(), antes);
    Q_EMIT lista().mudou();
    // The count goes up while the signal is being handled, before the event loop runs again.
    EXPECT_EQ(pagina.carregamentos(), antes + 1);
    esperar(pagina, Estado::lista);
    EXPECT_EQ(mostradas(pagina), (QStringList{u"b"_qs, u"a"_qs}));

    // Another account: the whole list is replaced.
    ASSERT_TRUE(apoio::aguardar(servicos::store().setContaLocal(u"outra"_qs)));
    // The store is changed first and the signal sent afterwards, because the page reads the
    // account when the signal reaches it. "outra" has no archived conversation, so the page ends
    // up empty.
    Q_EMIT sessao().mudou();
    esperar(pagina, Estado::vazia);
    EXPECT_EQ(pagina.contaCapturada(), u"outra");
    EXPECT_TRUE(pagina.conversas().isEmpty());

    // A hidden page waits until it is shown again.
    pagina.hide();
    ASSERT_TRUE(apoio::aguardar(servicos::store().setContaLocal(u"eu"_qs)));
    Q_EMIT sessao().mudou();
    // The signal reached a hidden page, which must still hold the earlier account; showing it
    // again is what brings it up to date.
    EXPECT_EQ(pagina.contaCapturada(), u"outra");
    pagina.show();
    esperar(pagina, Estado::lista);
    EXPECT_EQ(pagina.contaCapturada(), u"eu");
}

TEST_F(Arquivadas, AFailedLoadOffersToTryAgain) {
    guardar(u"a"_qs, u"A"_qs, 1000);
    arquivar(u"a"_qs);
    // The database cannot open: its folder is a file.
    QFile bloqueio(pasta.filePath(u"nao-e-pasta"_qs));
    ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
    bloqueio.close();
    // A path inside a regular file cannot be created, so opening the database there fails on its
    // own, with no simulated error.
    apoio::reiniciarBanco({bloqueio.fileName()});
    ConversasArquivadasPage pagina;
    pagina.resize(420, 320);
    pagina.show();
    esperar(pagina, Estado::falhou);
    auto* tentar = pagina.findChild<QToolButton*>(u"tentar-novamente"_qs);
    ASSERT_TRUE(tentar);
    EXPECT_TRUE(tentar->isVisible());
    EXPECT_EQ(tentar->toolTip(), u"Tentar novamente");
    apoio::salvarCaptura(&pagina, u"arquivadas_falha_claro"_qs);

    // The working folder has to be restored before the click, since the click starts the new load.
    // The conversation saved at the start is still in that folder and is what the retry finds.
    apoio::reiniciarBanco({pasta.path()});
    QTest::mouseClick(tentar, Qt::LeftButton);
    esperar(pagina, Estado::lista);
    EXPECT_EQ(mostradas(pagina), QStringList{u"a"_qs});
}

TEST_F(Arquivadas, UnarchivingAndOpeningFromARow) {
    guardar(u"a"_qs, u"A"_qs, 1000);
    guardar(u"b"_qs, u"B"_qs, 2000);
    arquivar(u"a"_qs);
    arquivar(u"b"_qs);
    ConversasArquivadasPage pagina;
    pagina.resize(420, 400);
    pagina.show();
    esperar(pagina, Estado::lista);

    auto* botao = linha(pagina, u"a"_qs)->findChild<QToolButton*>(u"desarquivar"_qs);
    QTest::mouseClick(botao, Qt::LeftButton);
    // Unarchiving goes through the event loop, so the test waits for the row to leave the list and
    // then checks that the store has dropped the identifier too.
    ASSERT_TRUE(apoio::girarAte([&] { return mostradas(pagina) == QStringList{u"b"_qs}; }));
    EXPECT_FALSE(servicos::store().conversasArquivadas().contains(u"a"_qs));

    // The spy is attached before the click so that the request to close cannot be missed. By the
    // time it arrives, the conversation must already be open.
    QSignalSpy fechar(&pagina, &ConversasArquivadasPage::pediuFechar);
    QTest::mouseClick(linha(pagina, u"b"_qs), Qt::LeftButton);
    ASSERT_TRUE(apoio::girarAte([&] { return fechar.count() == 1; }));
    ASSERT_TRUE(AppState::instance().conversaAberta().atual());
    EXPECT_EQ(AppState::instance().conversaAberta().atual()->id, u"b");
}

TEST_F(Arquivadas, TheTextsAreTranslated) {
    // The language is applied before the page is built, so the texts are translated from the
    // start.
    Idioma::aplicar(u"ja"_qs);
    {
        // The block destroys the page before the loop below starts switching languages.
        ConversasArquivadasPage pagina;
        pagina.resize(420, 320);
        pagina.show();
        EXPECT_EQ(pagina.findChild<QLabel*>(u"nenhuma-arquivada"_qs)->text(),
                  u"アーカイブした会話はありません");
        apoio::salvarCaptura(&pagina, u"arquivadas_vazia_ja"_qs);
    }
    // Every text of the page has a row in each language ("Abrir" reads the same in Spanish).
    const struct {
        // The Portuguese text is itself the lookup key. "Abrir" is spelled the same in Spanish, so
        // that row could not tell a translation from the untouched key; the Japanese row for the
        // same word can.
        const char* lingua;
        const char* texto;
        const char16_t* esperado;
    } casos[] = {
        {"en", "Arquivadas", u"Archived"},
        {"es", "Desarquivar", u"Desarchivar"},
        {"ja", "Tentar novamente", u"もう一度試す"},
        {"es", "Abrir", u"Abrir"},
        {"ja", "Abrir", u"開く"},
        {"en", "Não consegui abrir as conversas arquivadas.", u"I couldn't open the archived chats."},
        {"es", "Nenhuma conversa arquivada", u"No hay conversaciones archivadas"},
    };
    for (const auto& c : casos) {
        Idioma::aplicar(QString::fromLatin1(c.lingua));
        EXPECT_EQ(idioma::t(QString::fromUtf8(c.texto)), QString::fromUtf16(c.esperado))
            << c.lingua << ": " << c.texto;
    }
    // Puts the language back after the loop has left it on the last row's, so that later tests do
    // not read Spanish texts.
    apoio::refazerIdioma();
}
