/*
 * Drives the editable text blocks of an answer from end to end: a message goes into a temporary
 * database and into the open conversation, its piece is drawn, a block is edited, and the database
 * is read back to compare the whole text. Drawing reads from the app state while the checks read
 * from the database, so a save has to reach both. Blocks are drawn again after a save before undo
 * or redo is used, and their history outlives the widgets. The last tests build blocks by hand,
 * without a message, to look at the buttons, the clipboard and the drawing in both themes.
 */
#include "apoio/banco_de_teste.h"
#include "apoio/raiz_nova.h"
#include "core/app_state/servicos.h"
#include "ui/mensagem/bloco_de_texto_editavel.h"

#include "apoio/captura.h"
#include "apoio/janela_de_teste.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/base/relogio.h"
#include "core/texto/bloco_texto_editavel.h"
#include "data/db.h"
#include "main/objetos_da_janela.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tema.h"
#include "ui/mensagem/contexto_da_mensagem.h"
#include "ui/mensagem/pedaco_markdown.h"
#include "ui/mensagem/respostas_intercaladas.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

// A ready answer for the save callback of a block that has no message behind it. It never
// suspends, so the save that awaits it goes straight on.
QCoro::Task<bool> responder(bool ok) {
    co_return ok;
}

// The temporary folder is declared first and so is destroyed last, after the window. The drawn
// piece is held by a QPointer because the window owns it and may delete it first.
struct BlocoEditavelTeste : ::testing::Test {
    void SetUp() override {
        tema::aplicar(tema::Modo::claro, 1.0);
        apoio::abrirStoreDeTeste();
        apoio::reiniciarBanco({pasta.path()});
        apoio::raizNova();
        // The window root's objects made anew, the blocks' states among them.
        apoio::refazerObjetosDaJanela();
        apoio::refazerFaixasDoTopo();
        // A global pointer: it is cleared so that nothing here reaches for an overlay that
        // belonged to the window of an earlier test.
        overlayDoApp() = nullptr;
        janela = std::make_unique<QWidget>();
        janela->resize(600, 300);
        // The layout installs itself on the window, which is how the tests later reach it through
        // janela->layout().
        new QVBoxLayout(janela.get());
        janela->show();
    }
    void TearDown() override {
        // The window goes before the services and the window objects are remade, so no widget
        // outlives what it was using.
        janela.reset();
        apoio::raizNova();
        apoio::reiniciarBanco();
        apoio::refazerObjetosDaJanela();
        apoio::refazerFaixasDoTopo();
        // No event loop runs after this point, so objects waiting on deleteLater are flushed by
        // hand instead of leaking into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A finished answer stored in the database, open in the state.
    Message guardarResposta(const QString& texto) {
        // The ids are fixed, so a second call in the same test overwrites the first answer instead
        // of adding another.
        Conversation c(u"c"_s, u"Rascunhos"_s, {}, {}, 1000, 1000, {});
        aguardar(servicos::db().upsertConversation(c));
        Message m(u"m1"_s, u"c"_s, u"assistant"_s, {ContentPart::text(texto)}, 1000, 1000);
        m.status = u"completed"_s;
        aguardar(servicos::db().upsertMessage(m));
        AppState::instance().conversaAberta().mudarAtual(c);
        AppState::instance().conversaAberta().mudarMensagens(QList<Message>{m});
        return m;
    }
    // Gives the text of the first stored message. An empty list gives an empty string, so a lost
    // message fails the comparison instead of crashing in first().
    static QString guardado() {
        const auto lista = aguardar(servicos::db().listMessages(u"c"_s));
        return lista.isEmpty() ? QString() : lista.first().text();
    }
    // The answer's piece drawn again from the stored message, as the message view does
    // after every change; answers its editable blocks.
    QList<BlocoDeTextoEditavel*> desenhar() {
        // Deleting the old piece also deletes its blocks, so pointers from an earlier call are
        // dead and the returned list must be used instead. On the first call the pointer is null
        // and the delete does nothing.
        delete vista;
        const Message m = AppState::instance().conversaAberta().mensagens().first();
        EntradasDoTrecho e;
        // This id becomes part of each block's object name, as in texto-editavel:m1:resposta:1.
        e.idDoBloco = u"m1:resposta"_s;
        e.conversaId = u"c"_s;
        e.aoSalvarBloco = contexto_da_mensagem::para(m, ServicosDaMensagem{}).aoSalvarBloco;
        // The counter starts empty at each drawing, so a block gets the same number every time.
        // The undo and redo checks depend on a redrawn block finding the history its predecessor
        // left.
        QHash<QString, int> contador;
        vista = new VistaDoPedaco(m.text(), u"cauda"_s, contador, e, janela.get());
        janela->layout()->addWidget(vista);
        return vista->findChildren<BlocoDeTextoEditavel*>();
    }

    QTemporaryDir pasta;
    std::unique_ptr<QWidget> janela;
    QPointer<VistaDoPedaco> vista;
};

TEST_F(BlocoEditavelTeste, ProseTagsAreEditable) {
    // Case and outer blanks do not matter, and a second word after a space or a tab is accepted.
    // The match is on whole words: "text" is editable, "texto" is not, and neither is an empty
    // tag.
    const struct {
        QString tag;
        bool editavel;
    } casos[] = {{u"Text"_s, true},  {u"mensagem"_s, true},  {u"email draft"_s, true},
                 {u" TXT "_s, true}, {u"markdown"_s, false}, {u"python"_s, false},
                 {u""_s, false},     {u"texto"_s, false},    {u"prose\tdraft"_s, true}};
    for (const auto& c : casos)
        EXPECT_EQ(bloco_texto_editavel::infoEditavel(c.tag), c.editavel) << c.tag.toStdString();
}

TEST_F(BlocoEditavelTeste, SaveUndoRedoRewriteTheStoredMessage) {
    guardarResposta(u"Segue o rascunho:\n```mensagem\nOlá, Ana!\n```\nAté mais."_s);
    QList<BlocoDeTextoEditavel*> b = desenhar();
    ASSERT_EQ(b.size(), 1);
    // Editing is opened before the field is filled, since the save takes the field's text only as
    // part of an edit.
    b.first()->comecarEdicao();
    EXPECT_TRUE(b.first()->estado().editando);
    b.first()->campo()->setPlainText(u"Oi, Ana! Tudo bem?"_s);
    // Waiting for the whole task matters: the next line reads the database, which must already
    // hold the new text.
    aguardar(b.first()->salvar());
    // Only the line between the fences changes. The tag, the fences and the prose on both sides
    // come back exactly as they were.
    EXPECT_EQ(guardado(), u"Segue o rascunho:\n```mensagem\nOi, Ana! Tudo bem?\n```\nAté mais."_s);
    EXPECT_FALSE(b.first()->estado().editando);

    // The new drawing comes from the open conversation, so the steps that follow also show that
    // the save updated the state and not just the database.
    b = desenhar();
    EXPECT_TRUE(b.first()->findChild<QToolButton*>(u"desfazer-bloco-texto"_s)->isEnabled());
    aguardar(b.first()->desfazer());
    EXPECT_EQ(guardado(), u"Segue o rascunho:\n```mensagem\nOlá, Ana!\n```\nAté mais."_s);

    b = desenhar();
    EXPECT_TRUE(b.first()->findChild<QToolButton*>(u"refazer-bloco-texto"_s)->isEnabled());
    aguardar(b.first()->refazer());
    EXPECT_EQ(guardado(), u"Segue o rascunho:\n```mensagem\nOi, Ana! Tudo bem?\n```\nAté mais."_s);
    // The stored message is now the only text part, sync state local.
    const auto lista = aguardar(servicos::db().listMessages(u"c"_s));
    EXPECT_EQ(lista.first().syncState, u"local"_s);

    // A new save after an undo empties the redo stack.
    b = desenhar();
    // Before this undo the history is "Olá, Ana!" behind and nothing ahead. After it, nothing is
    // behind and "Oi, Ana! Tudo bem?" is ahead, which is what the next save has to discard.
    aguardar(b.first()->desfazer());
    b = desenhar();
    b.first()->comecarEdicao();
    b.first()->campo()->setPlainText(u"Terceira versão"_s);
    aguardar(b.first()->salvar());
    EXPECT_TRUE(b.first()->estado().seguintes.isEmpty());
    // The third version was written over the first one, so the first is the single step back. The
    // undone second version is in neither list.
    EXPECT_EQ(b.first()->estado().anteriores, QStringList{u"Olá, Ana!"_s});
}

TEST_F(BlocoEditavelTeste, SecondOfTwoIdenticalBlocksAndCrLfLineEnds) {
    // Both blocks have the same text, so searching for the content alone would hit the first. The
    // save must go by position.
    guardarResposta(u"```text\r\nA\r\nB\r\n```\r\n\r\n```text\r\nA\r\nB\r\n```\r\n"_s);
    QList<BlocoDeTextoEditavel*> b = desenhar();
    ASSERT_EQ(b.size(), 2);
    EXPECT_EQ(b.at(1)->objectName(), u"texto-editavel:m1:resposta:1"_s);
    b.at(1)->comecarEdicao();
    // The field works with plain line feeds, but the message uses CR LF: "C\nD" has to be stored
    // as "C\r\nD".
    b.at(1)->campo()->setPlainText(u"C\nD"_s);
    aguardar(b.at(1)->salvar());
    // The stored text part is trimmed at its ends, as every stored answer is.
    EXPECT_EQ(guardado(), u"```text\r\nA\r\nB\r\n```\r\n\r\n```text\r\nC\r\nD\r\n```"_s);
}

TEST_F(BlocoEditavelTeste, IdenticalBlocksInStretchesAToolSplitSaveTheBlockEdited) {
    const QString antes = u"```text\nA\n```\n"_s;
    const Message m = guardarResposta(antes + u"entre\n```text\nA\n```"_s);
    // A tool ran after the first block: the answer is drawn as two stretches.
    AcaoDaIa::Campos acao;
    acao.ferramenta = u"ler"_s;
    // The offset is the length of the first block with its final line break, 14 characters, so the
    // split falls right before "entre".
    acao.aposTexto = antes.size();
    EntradasDoCorpo e;
    e.mensagemId = m.id;
    e.conversaId = u"c"_s;
    e.texto = m.text();
    e.acoes = {AcaoDaIa(acao)};
    e.densidade = u"comfortable"_s;
    e.aoSalvarBloco = contexto_da_mensagem::para(m, ServicosDaMensagem{}).aoSalvarBloco;
    auto* corpo = new CorpoDaResposta(janela.get());
    janela->layout()->addWidget(corpo);
    corpo->definir(e);
    QList<BlocoDeTextoEditavel*> blocos;
    // The parts are visited in the order they are drawn, so index 1 is the block after the tool.
    for (QWidget* parte : corpo->componentes())
        blocos << parte->findChildren<BlocoDeTextoEditavel*>();
    ASSERT_EQ(blocos.size(), 2);
    blocos.at(1)->comecarEdicao();
    blocos.at(1)->campo()->setPlainText(u"B"_s);
    aguardar(blocos.at(1)->salvar());
    // Had the second stretch counted its blocks from zero on its own, the edit would have landed
    // on the first block. Here the first still says A.
    EXPECT_EQ(guardado(), antes + u"entre\n```text\nB\n```"_s);
}

TEST_F(BlocoEditavelTeste, AFailedSaveKeepsEditingAndSaysSo) {
    const struct {
        const char* nome;
        QString texto;
    } casos[] = {
        // The closing fence is longer than the opening one: still found.
        {"fecho mais longo é achado", u"```text\nA\n`````\n"_s},
    };
    for (const auto& c : casos) {
        guardarResposta(c.texto);
        QList<BlocoDeTextoEditavel*> b = desenhar();
        ASSERT_EQ(b.size(), 1) << c.nome;
        b.first()->comecarEdicao();
        b.first()->campo()->setPlainText(u"B"_s);
        aguardar(b.first()->salvar());
        // The five closing backticks are kept as written, and only the last line break is gone.
        EXPECT_EQ(guardado(), u"```text\nB\n`````"_s) << c.nome;
    }
    // A message the block is not in any more: the save fails, editing stays with the text.
    guardarResposta(u"```text\nA\n```"_s);
    // The block is drawn while its text is still in the message. The message changes under it
    // afterwards, so it points at a place that no longer exists.
    QList<BlocoDeTextoEditavel*> b = desenhar();
    AppState::instance().conversaAberta().mudarMensagens(
        [](QList<Message>& lista) { lista.first().parts = {ContentPart::text(u"sem bloco"_s)}; });
    // The database gets the same text as the state, so the block is missing from both copies.
    aguardar(servicos::db().upsertMessage(AppState::instance().conversaAberta().mensagens().first()));
    b.first()->comecarEdicao();
    b.first()->campo()->setPlainText(u"novo"_s);
    aguardar(b.first()->salvar());
    EXPECT_TRUE(b.first()->estado().editando);
    EXPECT_EQ(b.first()->campo()->toPlainText(), u"novo"_s);
    // The list is compared whole: the failure gives exactly one notice, and the successful save
    // above left none.
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"Não consegui salvar a edição"_s});
}

TEST_F(BlocoEditavelTeste, WithoutSaveOnlyCopyAndCopyTakesTheFieldWhileEditing) {
    auto* lendo = new BlocoDeTextoEditavel(u"Rascunho"_s, u"texto-editavel:x:0"_s, {}, janela.get());
    janela->layout()->addWidget(lendo);
    // A child added to a window already on screen is shown only once events run. Without this the
    // two "not visible" checks would pass for the wrong reason and the copy button would fail.
    QApplication::processEvents();
    EXPECT_FALSE(lendo->findChild<QPushButton*>(u"editar-bloco-texto"_s)->isVisible());
    EXPECT_FALSE(lendo->findChild<QToolButton*>(u"desfazer-bloco-texto"_s)->isVisible());
    EXPECT_TRUE(lendo->findChild<QToolButton*>(u"copiar-bloco-texto"_s)->isVisible());

    // Counts the calls to the save callback, which would succeed if called, so a zero means the
    // block did not call it.
    int salvos = 0;
    auto* b = new BlocoDeTextoEditavel(
        u"Rascunho"_s, u"texto-editavel:x:1"_s,
        [&salvos](QString, QString) {
            ++salvos;
            return responder(true);
        },
        janela.get());
    janela->layout()->addWidget(b);
    b->comecarEdicao();
    b->campo()->setPlainText(u"Rascunho novo"_s);
    // The field and the saved text differ at this moment, which makes the clipboard show which of
    // the two was copied.
    b->copiar();
    EXPECT_EQ(QApplication::clipboard()->text(), u"Rascunho novo"_s);
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"Texto copiado"_s});
    // Saving the unchanged text stores nothing.
    b->campo()->setPlainText(u"Rascunho"_s);
    aguardar(b->salvar());
    EXPECT_EQ(salvos, 0);
    EXPECT_FALSE(b->estado().editando);
    EXPECT_TRUE(b->estado().anteriores.isEmpty());
}

TEST_F(BlocoEditavelTeste, LooksInBothThemes) {
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        // Each theme's blocks start from states of their own.
        EstadosDosBlocosEditaveis estados;
        // Declared after the states, so it is destroyed before them and the blocks never outlive
        // the states they refer to.
        QWidget tela;
        tela.setStyleSheet(u"background: "_s + tema::css(tema::atual().cores().fundo) + u";"_s);
        auto* coluna = new QVBoxLayout(&tela);
        auto* leitura = new BlocoDeTextoEditavel(
            u"Olá, equipe!\n\nSegue o resumo da reunião de hoje."_s, u"texto-editavel:a:0"_s,
            [](QString, QString) { return responder(true); }, &tela, estados);
        auto* edicao = new BlocoDeTextoEditavel(
            u"Prezado cliente,\nobrigado pelo contato."_s, u"texto-editavel:a:1"_s,
            [](QString, QString) { return responder(true); }, &tela, estados);
        coluna->addWidget(leitura);
        coluna->addWidget(edicao);
        coluna->addStretch();
        tela.resize(560, 360);
        tela.show();
        edicao->comecarEdicao();
        QApplication::processEvents();
        apoio::salvarCaptura(&tela, escuro ? u"bloco_editavel_escuro"_s : u"bloco_editavel_claro"_s);
        const QStringList cortados = apoio::cortados(&tela);
        EXPECT_TRUE(cortados.isEmpty()) << (escuro ? "dark: " : "light: ") << cortados.join(u" | "_s).toStdString();
        // One block reads, the other is open for editing, and neither is drawn empty.
        EXPECT_FALSE(leitura->estado().editando);
        EXPECT_TRUE(edicao->estado().editando);
        // The blocks are direct children of the grabbed widget, so their geometry can be used as
        // it is inside the image. A blank block would show hardly more than one colour.
        const QImage imagem = tela.grab().toImage();
        for (QWidget* bloco : {static_cast<QWidget*>(leitura), static_cast<QWidget*>(edicao)})
            EXPECT_GT(apoio::coresEm(imagem, bloco->geometry()), 8);
    }
}

} // namespace
