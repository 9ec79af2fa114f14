// The memories page over the real database, with and without the account stand-in's memories:
// writing, editing and switching memories, the sync button's notices, forgetting one (the
// account's refusal keeps the row) and everything, the memory switch, the settings hub's entry;
// grabs light and dark.

#include "core/app_state/servicos.h"
#include "apoio/idioma_de_teste.h"
#include "ui/ajustes/memoria_page.h"

#include "apoio/captura.h"
#include "core/app_state/erro_para_tela.h"
#include "core/app_state/esquecimento.h"
#include "core/app_state/sincronia/memorias_apoio.h"
#include "core/base/depuracao.h"
#include "core/texto/idioma.h"
#include "ui/ajustes/settings_page.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/controles.h"
#include "ui/base/navegador.h"
#include "ui/base/rotulo_limitado.h"
#include "ui/base/tema.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace lista_teste;
using memorias_teste::Memorias;

namespace {

// Drives one memories page at a time on top of the database and account set up by the base
// fixture. The helpers wait for work that ends later, and find dialogs and rows by object name, so
// the tests can act as a person would and then compare the screen, the database and the account.
class PaginaDeMemorias : public Memorias {
protected:
    void SetUp() override {
        Memorias::SetUp();
        tema::aplicar(tema::Modo::claro, 1.0);
        AvisoNoTopo::esconderAvisos();
    }
    void TearDown() override {
        // Dialogs are top-level windows, so one left open by a failed check would still be found
        // by the next test.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(w)) w->close();
        // The page goes before the base fixture takes down the state it reads. If no page was
        // opened the pointer is null, and deleting null does nothing.
        delete pagina.data();
        AvisoNoTopo::esconderAvisos();
        Memorias::TearDown();
    }
    // The sync provider goes away: no account is connected.
    void semConta() { estado().provedores().definirProvedores({perfil(u"p1"_qs)}); }
    // Opens the page and waits for its first load (and, with an account, the sync after it).
    void abrir() {
        // The page has no parent and the pointer is simply overwritten, so a test that opens a
        // second page must delete the first.
        pagina = new MemoriaPage;
        pagina->resize(720, 620);
        pagina->show();
        ate([&] { return !pagina->carregando(); });
        // Without an account there is no request to wait for, and the wait below would never be
        // met.
        if (pagina->comConta()) {
            // The sync the page starts at opening has ended (runs never overlap), and its reload.
            ate([&] { return pedidos("GET", u"/memories"_qs) >= 1; });
            aguardar(estado().sincronia().sincronizarMemorias());
            aguardar(pagina->carregar());
        }
        girar();
    }
    // Waits for a visible dialog with this name and gives null if none turns up, so callers check
    // the result. Visibility matters because a closed dialog can stay in the list of top-level
    // widgets until it is destroyed. It relies on dialogs opening without blocking: if one ran its
    // own event loop, the click that opened it would not return and nobody could answer.
    QDialog* dialogo(const QString& nome) const {
        QDialog* achado = nullptr;
        apoio::girarAte([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == nome)
                    achado = d;
            return achado != nullptr;
        });
        return achado;
    }
    // Answers an open dialog by clicking the button with the given object name. It returns void
    // because the ASSERT macros need that.
    void responder(const QString& nomeDoDialogo, const QString& botao) {
        QDialog* d = dialogo(nomeDoDialogo);
        ASSERT_TRUE(d);
        auto* b = d->findChild<QPushButton*>(botao);
        ASSERT_TRUE(b) << botao.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
        girar();
    }
    // Null means that the memory has no row on the screen, which the tests use as an answer in
    // itself.
    QWidget* linha(const QString& id) const { return pagina->findChild<QWidget*>(u"memoria:"_qs + id); }
    QString subtitulo(const QString& id) const {
        // A missing row or label gives an empty string, so the comparison fails with a readable
        // message and nothing is dereferenced.
        QWidget* l = linha(id);
        auto* s = l ? l->findChild<RotuloLimitado*>(u"memoria-subtitulo"_qs) : nullptr;
        return s ? s->textoInteiro() : QString();
    }
    // Keeps the order of the page's own list and leaves out memories without a row, so a
    // comparison checks that list's order and the presence of the rows together.
    QStringList idsNaTela() const {
        QStringList r;
        for (const Memoria& m : pagina->memorias())
            if (linha(m.id)) r << m.id;
        return r;
    }

    // Becomes null by itself when the page is deleted, so deleting it in a test and again in
    // TearDown is harmless.
    QPointer<MemoriaPage> pagina;
};

} // namespace

// Checks the text rule alone, with no page or database. Origin and state are joined by " · " only
// when both have something to say: an empty origin with "local" gives just the state, a state the
// rule does not know, such as "outro", gives just the origin, and two empty values give an empty
// text.
TEST(MemoriaPageRegras, TheSubtitleJoinsTheOriginAndTheSyncState) {
    struct Caso {
        const char* origem;
        const char* estado;
        const char* texto;
        bool erro;
    };
    // The account is a separate input because it changes the wording of the same state: "dirty"
    // reads "aguardando sincronização" with an account and "só neste aparelho" without one.
    // "error" reads the same in both and is the state that sets the error flag.
    struct CasoComConta {
        bool comConta;
        Caso caso;
    };
    // Without an account nothing is waiting to sync: it stays on this device.
    const CasoComConta casos[] = {
        {true, {"você escreveu", "synced", "você escreveu · sincronizada na sua conta", false}},
        {true, {"você escreveu", "dirty", "você escreveu · aguardando sincronização", false}},
        {true, {"", "local", "aguardando sincronização", false}},
        {true, {"Viagem a Lisboa", "error", "Viagem a Lisboa · não sincronizada", true}},
        {true, {"Viagem a Lisboa", "outro", "Viagem a Lisboa", false}},
        {true, {"", "", "", false}},
        {false, {"você escreveu", "dirty", "você escreveu · só neste aparelho", false}},
        {false, {"", "local", "só neste aparelho", false}},
        {false, {"Viagem a Lisboa", "error", "Viagem a Lisboa · não sincronizada", true}},
    };
    for (const CasoComConta& cc : casos) {
        const Caso& c = cc.caso;
        SCOPED_TRACE(std::string(c.estado) + (cc.comConta ? " with an account" : " without an account"));
        Memoria m(u"x"_qs);
        m.origem = QString::fromUtf8(c.origem);
        m.syncState = QString::fromUtf8(c.estado);
        const memoria_page::Subtitulo s = memoria_page::subtitulo(m, cc.comConta);
        EXPECT_EQ(s.texto, QString::fromUtf8(c.texto));
        EXPECT_EQ(s.erro, c.erro);
    }
    // The card says only what this program does.
    for (const bool comConta : {false, true}) {
        const QString texto = memoria_page::textoDoCartao(comConta);
        for (const char* outro : {"Android", "Windows", "OpenWebUI"})
            EXPECT_FALSE(texto.contains(QString::fromLatin1(outro))) << texto.toStdString();
    }
}

TEST_F(PaginaDeMemorias, WithoutAnAccountMemoriesStayHereAndTheDeviceTextsShow) {
    // Has to come before abrir(), which decides from the page whether there is a sync to wait for.
    semConta();
    abrir();
    EXPECT_FALSE(pagina->botaoSincronizar()->isVisible());
    EXPECT_FALSE(pagina->botaoApagarTudo()->isVisible()) << "nothing to delete yet";
    EXPECT_EQ(pagina->findChild<QLabel*>(u"memoria-texto-do-cartao"_qs)->text(),
              memoria_page::textoDoCartao(false));
    EXPECT_TRUE(pagina->findChild<QWidget*>(u"memoria-vazia"_qs));

    // A blank text saves nothing, from the dialog as from the step itself.
    QTest::mouseClick(pagina->botaoLembrar(), Qt::LeftButton);
    QDialog* d = dialogo(u"memoria-editor"_qs);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), u"Lembrar disto"_qs);
    d->findChild<QPlainTextEdit*>(u"memoria-campo"_qs)->setPlainText(u"   \n  "_qs);
    responder(u"memoria-editor"_qs, u"salvar"_qs);
    // Calls the saving step directly, past the dialog, to show that the step itself turns blank
    // text away. No existing memory is passed, so this would otherwise create one.
    aguardar(pagina->salvar(u"\t"_qs, std::nullopt));
    EXPECT_TRUE(locais().isEmpty());

    QTest::mouseClick(pagina->botaoLembrar(), Qt::LeftButton);
    d = dialogo(u"memoria-editor"_qs);
    ASSERT_TRUE(d);
    // The spaces on both sides must be gone from the stored text, while those between the words
    // stay.
    d->findChild<QPlainTextEdit*>(u"memoria-campo"_qs)->setPlainText(u"  Prefere respostas curtas  "_qs);
    responder(u"memoria-editor"_qs, u"salvar"_qs);
    ate([&] { return pagina->memorias().size() == 1; });
    // A copy, because the page's list is replaced when it loads again and the id is needed until
    // the end of the test.
    const Memoria nova = pagina->memorias().first();
    EXPECT_EQ(nova.texto, u"Prefere respostas curtas"_qs);
    EXPECT_EQ(nova.origem, u"você escreveu"_qs);
    EXPECT_FALSE(nova.automatica);
    EXPECT_TRUE(nova.ativa);
    EXPECT_EQ(nova.conta, u"eu"_qs);
    // A new memory starts as "local"; it becomes "dirty" only once it is edited further down.
    EXPECT_EQ(nova.syncState, u"local"_qs);
    EXPECT_EQ(subtitulo(nova.id), u"você escreveu · só neste aparelho"_qs);
    EXPECT_TRUE(pagina->botaoApagarTudo()->isVisible());
    // With no provider connected, saving must not send even a failed request.
    EXPECT_EQ(pedidosAoServidor(), 0);
    // The count is read again from the database after the save, a step later.
    ate([&] { return estado().sincronia().quantidadeDeMemorias() == 1; });
    EXPECT_EQ(estado().sincronia().quantidadeDeMemorias(), 1);

    // Editing through the row: a blank text changes nothing, a new one marks it changed.
    QTest::mouseClick(linha(nova.id), Qt::LeftButton);
    d = dialogo(u"memoria-editor"_qs);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), u"Editar lembrança"_qs);
    EXPECT_EQ(d->findChild<QPlainTextEdit*>(u"memoria-campo"_qs)->toPlainText(),
              u"Prefere respostas curtas"_qs);
    d->findChild<QPlainTextEdit*>(u"memoria-campo"_qs)->setPlainText(u" "_qs);
    responder(u"memoria-editor"_qs, u"salvar"_qs);
    EXPECT_EQ(local(nova.id)->texto, u"Prefere respostas curtas"_qs);
    // Passing the stored memory makes this an edit of the same row, where the earlier call with
    // nullopt stood for a new one.
    aguardar(pagina->salvar(u"Prefere respostas diretas"_qs, local(nova.id)));
    EXPECT_EQ(local(nova.id)->texto, u"Prefere respostas diretas"_qs);
    EXPECT_EQ(local(nova.id)->syncState, u"dirty"_qs);
    // The state has gone from "local" to "dirty", yet the person reads the same words, since
    // without an account nothing is waiting to be sent.
    EXPECT_EQ(subtitulo(nova.id), u"você escreveu · só neste aparelho"_qs);

    // The row's switch turns it off and marks it changed.
    auto* ativa = linha(nova.id)->findChild<Interruptor*>(u"memoria:ativa:"_qs + nova.id);
    ASSERT_TRUE(ativa);
    QTest::mouseClick(ativa, Qt::LeftButton);
    // The database and the page's list are waited for one after the other, because the page can
    // still hold its old copy when the write is done.
    ate([&] { return !local(nova.id)->ativa; });
    ate([&] { return !pagina->memorias().first().ativa; });

    // Forgetting everything asks with this device's text.
    QTest::mouseClick(pagina->botaoApagarTudo(), Qt::LeftButton);
    d = dialogo(u"memoria-pergunta"_qs);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), u"Esquecer tudo?"_qs);
    // The wording for a device without an account speaks of this device only; the version for an
    // account is checked in a later test.
    EXPECT_EQ(d->findChild<RotuloLimitado*>(u"conteudo"_qs)->textoInteiro(),
              u"Apaga todas as lembranças deste aparelho. As conversas continuam."_qs);
    responder(u"memoria-pergunta"_qs, u"memoria:confirmar-apagar"_qs);
    ate([&] { return pagina->memorias().isEmpty(); });
    EXPECT_TRUE(locais().isEmpty());
    EXPECT_FALSE(pagina->botaoApagarTudo()->isVisible());
    EXPECT_TRUE(pagina->findChild<QWidget*>(u"memoria-vazia"_qs));
    // Counts the whole visit: creating, editing, switching and deleting reached no server.
    EXPECT_EQ(pedidosAoServidor(), 0);
}

TEST_F(PaginaDeMemorias, WithAnAccountANewMemoryIsSyncedAndTheSyncButtonSaysWhatChanged) {
    abrir();
    ASSERT_TRUE(pagina->comConta());
    EXPECT_TRUE(pagina->botaoSincronizar()->isVisible());
    EXPECT_EQ(pagina->findChild<QLabel*>(u"memoria-texto-do-cartao"_qs)->text(),
              memoria_page::textoDoCartao(true));

    // Waiting for salvar() covers the sync as well, so the state is already "synced" on the next
    // lines with no further wait.
    aguardar(pagina->salvar(u"Usa Linux no trabalho"_qs, std::nullopt));
    ASSERT_EQ(pagina->memorias().size(), 1);
    const Memoria m = pagina->memorias().first();
    EXPECT_EQ(m.syncState, u"synced"_qs);
    EXPECT_EQ(subtitulo(m.id), u"você escreveu · sincronizada na sua conta"_qs);
    // Looks at the account's side too, as a local state of "synced" alone would not prove that the
    // text arrived.
    ASSERT_EQ(conta.memorias.size(), 1);
    EXPECT_EQ(json::qs(conta.memorias.first()["texto"]), u"Usa Linux no trabalho"_qs);

    // Nothing changed since.
    QTest::mouseClick(pagina->botaoSincronizar(), Qt::LeftButton);
    // The earlier save already synced its memory, so this run finds no difference and says so.
    ate([&] { return AvisoNoTopo::avisosVisiveis().contains(u"Memória já estava em dia."_qs); });

    // Three new ones on the account.
    AvisoNoTopo::esconderAvisos();
    // These go straight into the account, as if written from elsewhere. The notice counts the
    // three that came in, while the list then holds 1 + 3 = 4.
    conta.memorias << doServidor("s1", "Mora em Lisboa", 1) << doServidor("s2", "Tem dois gatos", 1)
                   << doServidor("s3", "Gosta de café", 1);
    aguardar(pagina->sincronizar());
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(u"Lembranças sincronizadas: 3"_qs))
        << AvisoNoTopo::avisosVisiveis().join(u" | "_qs).toStdString();
    EXPECT_EQ(pagina->memorias().size(), 4);
    // The list and the rows are counted separately, because a memory can be loaded and still have
    // no row.
    EXPECT_EQ(idsNaTela().size(), 4);
    EXPECT_FALSE(pagina->carregando());
}

TEST_F(PaginaDeMemorias, AnAccountThatRefusesTheDeletionKeepsTheRowAndSaysWhy) {
    conta.memorias = {doServidor("m1", "gosto de chá", 1)};
    // The local row is stored as already synced with the account's "m1", so opening the page has
    // nothing to bring in and the deletion has to pass through the account.
    const Memoria sincronizada = guardarMemoria(u"a"_qs, u"gosto de chá"_qs, u"synced"_qs, u"m1"_qs, 1);
    abrir();
    ASSERT_TRUE(linha(u"a"_qs));
    // Set after the page has opened, and for DELETE alone, so the first sync is untouched. One
    // status in the list means one refusal; the next deletion would go through.
    conta.falhar("DELETE", u"/v1/zu/memories/*"_qs, {500});

    auto* apagar = linha(u"a"_qs)->findChild<QToolButton*>(u"memoria:apagar:a"_qs);
    ASSERT_TRUE(apagar);
    EXPECT_EQ(apagar->toolTip(), u"Apagar esta lembrança"_qs);
    QTest::mouseClick(apagar, Qt::LeftButton);
    QDialog* d = dialogo(u"memoria-pergunta"_qs);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), u"Esquecer esta lembrança?"_qs);
    EXPECT_EQ(d->findChild<RotuloLimitado*>(u"conteudo"_qs)->textoInteiro(), u"gosto de chá"_qs);
    responder(u"memoria-pergunta"_qs, u"memoria:confirmar-apagar"_qs);
    const QString prefixo = u"Não foi possível apagar esta lembrança da conta. "_qs;
    // Matches the start of the newest notice only, since the rest of the sentence depends on the
    // error and is checked below.
    ate([&] {
        const QStringList avisos = AvisoNoTopo::avisosVisiveis();
        return !avisos.isEmpty() && avisos.last().startsWith(prefixo);
    });
    // Copied now, before the direct call below repeats the same refusal.
    const QString aviso = AvisoNoTopo::avisosVisiveis().last();
    // The screen's sentence for the account's refusal follows: the same refusal, read again.
    conta.falhar("DELETE", u"/v1/zu/memories/*"_qs, {500});
    // Stays empty if nothing is thrown, so the check after the catch also proves that
    // esquecerMemoria() reports a refusal by throwing.
    QString recusa;
    try {
        aguardar(esquecimento::esquecerMemoria(sincronizada));
    } catch (...) {
        recusa = depuracao::textoDoErro(std::current_exception());
    }
    ASSERT_FALSE(recusa.isEmpty());
    // The page must show the fixed opening followed by the translated failure. Building the
    // expected text with erroParaTela() keeps this test independent of the exact wording.
    EXPECT_EQ(aviso, prefixo + app_state::erroParaTela(recusa, false));
    EXPECT_NE(aviso, prefixo + recusa) << "the raw failure is not what a person reads";
    EXPECT_TRUE(local(u"a"_qs));
    // One request came from the page and one from the direct call, and the local row outlived
    // both.
    EXPECT_EQ(pedidos("DELETE", u"/memories/m1"_qs), 2);
    EXPECT_EQ(idsNaTela(), QStringList{u"a"_qs});

    // A refused answer to the question deletes nothing; the account's yes deletes it there and here.
    apagar = linha(u"a"_qs)->findChild<QToolButton*>(u"memoria:apagar:a"_qs);
    // Looked up anew, because the row may have been rebuilt since the first click.
    ASSERT_TRUE(apagar);
    QTest::mouseClick(apagar, Qt::LeftButton);
    responder(u"memoria-pergunta"_qs, u"cancelar"_qs);
    // Still 2, so cancelling sent nothing to the account.
    EXPECT_EQ(pedidos("DELETE", u"/memories/m1"_qs), 2);
    // Deletes without the question. Both planned refusals are used up by now, so the account
    // accepts and the answer is true.
    EXPECT_TRUE(aguardar(pagina->apagar(sincronizada)));
    // Loads the list explicitly, so the check that it is empty does not depend on when the page
    // refreshes itself.
    aguardar(pagina->carregar());
    EXPECT_FALSE(local(u"a"_qs));
    EXPECT_TRUE(conta.memorias.isEmpty());
    EXPECT_TRUE(pagina->memorias().isEmpty());
}

TEST_F(PaginaDeMemorias, ForgettingEverythingWithTheAccountAsksWithItsTextAndKeepsTheRefusedOnes) {
    // Two memories exist on both sides, tied by "m1" and "m2", so one refusal leaves one deleted
    // and one kept.
    conta.memorias = {doServidor("m1", "um", 1), doServidor("m2", "dois", 1)};
    guardarMemoria(u"a"_qs, u"um"_qs, u"synced"_qs, u"m1"_qs, 1);
    guardarMemoria(u"b"_qs, u"dois"_qs, u"synced"_qs, u"m2"_qs, 1);
    abrir();
    // The first deletion the account receives is refused.
    conta.falhar("DELETE", u"/v1/zu/memories/*"_qs, {500});
    QTest::mouseClick(pagina->botaoApagarTudo(), Qt::LeftButton);
    QDialog* d = dialogo(u"memoria-pergunta"_qs);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->findChild<RotuloLimitado*>(u"conteudo"_qs)->textoInteiro(),
              u"Apaga as lembranças da sua conta e dos aparelhos sincronizados. As conversas continuam."_qs);
    responder(u"memoria-pergunta"_qs, u"memoria:confirmar-apagar"_qs);
    // Which of the two is refused depends on the order of the requests, so the test takes
    // whichever is left and uses its id from here on.
    ate([&] { return pagina->memorias().size() == 1; });
    const Memoria ficou = pagina->memorias().first();
    // The kept memory moves from "synced" to "error", in the page's copy and in the database
    // alike.
    EXPECT_EQ(ficou.syncState, u"error"_qs);
    EXPECT_EQ(local(ficou.id)->syncState, u"error"_qs);
    EXPECT_EQ(conta.memorias.size(), 1);
    EXPECT_EQ(subtitulo(ficou.id), ficou.origem + u" · não sincronizada"_qs);
    // The flag has to reach the label as a property, apart from the words, so that the text and
    // its error mark cannot drift apart unnoticed.
    EXPECT_TRUE(
        linha(ficou.id)->findChild<RotuloLimitado*>(u"memoria-subtitulo"_qs)->property("erro").toBool());
    // Something is left to delete, so the button stays for another try.
    EXPECT_TRUE(pagina->botaoApagarTudo()->isVisible());
}

TEST_F(PaginaDeMemorias, TheMemorySwitchIsThePreference) {
    semConta();
    abrir();
    Interruptor* chave = pagina->interruptorMemoriaAtiva();
    auto* subtitulo = pagina->findChild<QLabel*>(u"memoria-ativa-subtitulo"_qs);
    EXPECT_TRUE(chave->isChecked());
    EXPECT_EQ(subtitulo->text(), u"usando nas respostas"_qs);
    QTest::mouseClick(chave, Qt::LeftButton);
    // First the stored preference changes, then the switch is seen to follow it. The subtitle is
    // read with no wait of its own, so it must change together with the switch.
    ate([&] { return !servicos::store().memoriaAtiva(); });
    ate([&] { return !chave->isChecked(); });
    EXPECT_EQ(subtitulo->text(), u"desligada: nada é anotado nem usado"_qs);
}

TEST_F(PaginaDeMemorias, TheSettingsHubOpensThePage) {
    semConta();
    Navegador nav;
    nav.definirInicio(new SettingsPage);
    auto* entrada = nav.paginaAtual()->findChild<QPushButton*>(u"abrirMemoria"_qs);
    ASSERT_TRUE(entrada);
    EXPECT_EQ(entrada->text(), u"Memória"_qs);
    QTest::mouseClick(entrada, Qt::LeftButton);
    // The cast gives null for any other kind of page, which makes this the check that the right
    // one was opened.
    auto* aberta = qobject_cast<MemoriaPage*>(nav.paginaAtual());
    ASSERT_TRUE(aberta);
    // The first load is allowed to end before the page is left through its back button.
    ate([&] { return !aberta->carregando(); });
    // Its back button returns to the hub.
    QTest::mouseClick(aberta->findChild<QToolButton*>(u"memoria-voltar"_qs), Qt::LeftButton);
    girar();
    EXPECT_TRUE(qobject_cast<SettingsPage*>(nav.paginaAtual()));
}

// Grabs the page with one memory in each unusual condition: synced, automatic with an error, and
// switched off with a change waiting. Besides the pictures, it checks the order of the rows and
// that no text is cut off.
TEST_F(PaginaDeMemorias, Capturas) {
    guardarMemoria(u"a"_qs, u"Prefere respostas curtas e diretas, com exemplos de código em C++."_qs,
                   u"synced"_qs, u"m1"_qs, 1, 1'600'000'000'003);
    // The account holds the same text under the same "m1" as the row saved above, so the two sides
    // agree.
    conta.memorias = {
        doServidor("m1", "Prefere respostas curtas e diretas, com exemplos de código em C++.", 1)};
    Memoria automatica = guardarMemoria(u"b"_qs, u"Mora em Lisboa e trabalha remoto."_qs, u"error"_qs,
                                        std::nullopt, 0, 1'600'000'000'002);
    // The helper stored the row first; these fields are then changed on the returned copy, and
    // saving it under the same id updates that row.
    automatica.automatica = true;
    automatica.origem = u"Viagem a Lisboa"_qs;
    aguardar(servicos::db().upsertMemoria(automatica));
    Memoria desligada =
        guardarMemoria(u"c"_qs, u"Tem dois gatos."_qs, u"dirty"_qs, std::nullopt, 0, 1'600'000'000'001);
    desligada.ativa = false;
    aguardar(servicos::db().upsertMemoria(desligada));
    // With no account, opening the page starts no sync, so the "error" and "dirty" states are
    // still there to be drawn.
    semConta();
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        // abrir() overwrites the pointer, so the page of the previous round has to go first. In
        // the first round it is null.
        delete pagina.data();
        abrir();
        // The last value given to the three rows falls from ...003 to ...001, and the list is
        // expected in that order: a, b, c.
        EXPECT_EQ(idsNaTela(), (QStringList{u"a"_qs, u"b"_qs, u"c"_qs}));
        EXPECT_TRUE(apoio::cortados(pagina).isEmpty())
            << apoio::cortados(pagina).join(u", "_qs).toStdString();
        // An empty answer means that no picture was saved, which counts as a failure here.
        EXPECT_FALSE(
            apoio::salvarCaptura(pagina, escuro ? u"memoria_page_escuro"_qs : u"memoria_page_claro"_qs)
                .isEmpty());
    }
    // The longest texts, in Japanese: nothing a person reads is cut off.
    Idioma::aplicar(u"ja"_qs);
    // The page is rebuilt after the language change, so its layout is made with the Japanese
    // texts. The theme is still dark from the last round of the loop.
    delete pagina.data();
    abrir();
    EXPECT_TRUE(apoio::cortados(pagina).isEmpty()) << apoio::cortados(pagina).join(u", "_qs).toStdString();
    EXPECT_FALSE(apoio::salvarCaptura(pagina, u"memoria_page_ja_escuro"_qs).isEmpty());
    apoio::refazerIdioma();
    // The empty list, in the dark theme.
    aguardar(servicos::db().limparMemorias());
    // The memories were cleared directly in the database, behind the page's back, so a new page is
    // opened to load the empty list.
    delete pagina.data();
    abrir();
    EXPECT_TRUE(pagina->findChild<QWidget*>(u"memoria-vazia"_qs));
    EXPECT_FALSE(apoio::salvarCaptura(pagina, u"memoria_page_vazia_escuro"_qs).isEmpty());
}
