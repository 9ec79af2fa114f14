/*
 * Follows files, images and text from the clipboard or a drop into the composer. The first tests
 * check the shortcut rule and the clipboard reader alone; the fixture then wraps a real text field
 * in the desktop entry and records what its callbacks receive. A paste reads the clipboard, hands
 * files over if there are some and otherwise inserts text, provided the conversation identity is
 * still the one it started with. Tests that need to look at the middle of a read or a hand-over
 * hold it at a gate, and run the event loop after opening it.
 */
#include "ui/base/entrada_desktop.h"

#include "apoio/captura.h"
#include "apoio/tarefa.h"
#include "core/base/sinal_de_fim.h"
#include "ui/base/tema.h"
#include "ui/chat/mencoes_compositor.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Runs several passes because a paste or drop continues in tasks, and one resumed step may queue
// the next.
void girar() {
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Sets just the formats that were given, so an empty argument means the format is absent rather
// than present and empty. The clipboard takes ownership of the data object, so it is not deleted
// here.
void colocarNaAreaDeTransferencia(QList<QUrl> urls, std::optional<QImage> imagem, QString texto) {
    auto* dados = new QMimeData;
    if (!urls.isEmpty()) dados->setUrls(urls);
    if (imagem) dados->setImageData(*imagem);
    if (!texto.isEmpty()) dados->setText(texto);
    QGuiApplication::clipboard()->setMimeData(dados);
}

TEST(AtalhoDeColar, OnlyControlVWithoutShiftOrAltAndNoRepeat) {
    struct Caso {
        QEvent::Type tipo;
        Qt::Key tecla;
        Qt::KeyboardModifiers mods;
        bool repeticao;
        bool atalho;
    };
    // The rows start from plain Control+V and change one thing at a time. An added Meta key is
    // tolerated, whereas Shift, Alt, a key repeat, a release or another letter makes it no
    // shortcut; Meta without Control is not enough either.
    const QList<Caso> casos{
        {QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, false, true},
        {QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier | Qt::MetaModifier, false, true},
        {QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, false, false},
        {QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier | Qt::AltModifier, false, false},
        {QEvent::KeyPress, Qt::Key_V, Qt::NoModifier, false, false},
        {QEvent::KeyPress, Qt::Key_V, Qt::MetaModifier, false, false},
        {QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, true, false},
        {QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier, false, false},
        {QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, false, false},
    };
    for (const Caso& c : casos) {
        const QKeyEvent e(c.tipo, c.tecla, c.mods, QString(), c.repeticao);
        EXPECT_EQ(entrada_desktop::ehAtalhoDeColar(e), c.atalho) << int(c.mods) << " " << c.repeticao;
    }
}

TEST(AreaDeTransferencia, FilesFirstThenOneImageElseNothing) {
    // All three formats are present at once. The web address is dropped because it names no local
    // file, so three addresses give two files, in their original order, and neither the image nor
    // the text adds anything.
    colocarNaAreaDeTransferencia({QUrl::fromLocalFile(u"/tmp/a.pdf"_s), QUrl(u"https://x.test/b"_s),
                                  QUrl::fromLocalFile(u"/tmp/c.png"_s)},
                                 QImage(4, 4, QImage::Format_RGB32), u"texto"_s);
    QList<ArquivoEscolhido> lidos = apoio::aguardar(entrada_desktop::lerArquivosDaAreaDeTransferencia());
    ASSERT_EQ(lidos.size(), 2);
    EXPECT_EQ(lidos[0].caminho, u"/tmp/a.pdf"_s);
    EXPECT_EQ(lidos[1].caminho, u"/tmp/c.png"_s);

    QImage imagem(8, 6, QImage::Format_RGB32);
    // A new QImage of this kind has uninitialised pixels, so it is filled before it is used.
    imagem.fill(Qt::red);
    colocarNaAreaDeTransferencia({}, imagem, QString());
    lidos = apoio::aguardar(entrada_desktop::lerArquivosDaAreaDeTransferencia());
    ASSERT_EQ(lidos.size(), 1);
    EXPECT_EQ(lidos[0].nome(), u"clipboard.png"_s);
    // A pasted image has no file behind it: its content travels as PNG bytes, and decoding them
    // gives back the 8 by 6 size.
    EXPECT_FALSE(lidos[0].temCaminho());
    EXPECT_EQ(QImage::fromData(lidos[0].bytes, "PNG").size(), QSize(8, 6));

    colocarNaAreaDeTransferencia({}, std::nullopt, u"só texto"_s);
    // Text yields an empty list, not an error; the text tests below show that the paste then goes
    // on to insert it.
    EXPECT_TRUE(apoio::aguardar(entrada_desktop::lerArquivosDaAreaDeTransferencia()).isEmpty());
}

// A composer's text field inside the desktop entry, on the offscreen clipboard.
class EntradaNoDesktop : public ::testing::Test {
protected:
    // The entry wraps the box around the field, so keys and drags meant for the field can be
    // handled by the entry first. The callbacks must be set before the first paste.
    void SetUp() override {
        tema::aplicar(tema::Modo::claro, 1.0);
        janela = std::make_unique<QWidget>();
        auto* coluna = new QVBoxLayout(janela.get());
        controlador = new EntradaComMencoes(janela.get());
        campo = new QPlainTextEdit;
        auto* caixa = new QWidget;
        auto* dentro = new QVBoxLayout(caixa);
        dentro->addWidget(campo);
        entrada = new EntradaDesktop(campo, caixa);
        entrada->colarTexto = [c = controlador](std::function<bool()> valido) {
            return anexos::colarTextoDaAreaDeTransferencia(c, std::move(valido));
        };
        coluna->addWidget(entrada);
        // The identity is a function, not a value, so a paste can ask again after its read and
        // notice a change made in between.
        entrada->identidade = [this] { return identidade; };
        entrada->aoReceberArquivos = [this](QList<ArquivoEscolhido> a) -> QCoro::Task<> {
            // The files are recorded before the failure is thrown, so a failing hand-over still
            // leaves a trace of having been reached.
            recebidos << a;
            if (falharAoReceber) throw std::runtime_error("disco cheio");
            co_return;
        };
        entrada->aoAvisar = [this](const QString& t) { avisos << t; };
        janela->resize(520, 160);
        janela->show();
        campo->setFocus();
        girar();
    }
    // Destroying the window takes its child widgets with it; the loop then runs so that deletions
    // and events still queued are dealt with before the next test.
    void TearDown() override {
        janela.reset();
        girar();
    }
    void colar(Qt::KeyboardModifiers mods = Qt::ControlModifier) {
        QTest::keyClick(campo, Qt::Key_V, mods);
        girar();
    }
    // Holds the clipboard's read until `portao` opens.
    void segurarLeitura(std::shared_ptr<SinalDeFim> portao) {
        // The count goes up before the wait, so it tells how many reads were started, not how many
        // finished. The gate is shared because both the test and the suspended read hold it.
        entrada->lerArquivos = [this, portao]() -> QCoro::Task<QList<ArquivoEscolhido>> {
            ++leituras;
            co_await portao->aguardar();
            co_return QList<ArquivoEscolhido>{ArquivoEscolhido::doCaminho(u"/tmp/foto.jpg"_s)};
        };
    }

    std::unique_ptr<QWidget> janela;
    EntradaComMencoes* controlador = nullptr;
    QPlainTextEdit* campo = nullptr;
    EntradaDesktop* entrada = nullptr;
    QString identidade = u"1|c1"_s;
    QList<QList<ArquivoEscolhido>> recebidos;
    QStringList avisos;
    bool falharAoReceber = false;
    int leituras = 0;
};

TEST_F(EntradaNoDesktop, PasteWithFilesAttachesThemAndInsertsNoText) {
    // The text format repeats the two paths, as file managers commonly do, so an empty field
    // afterwards shows that the files won over the text.
    colocarNaAreaDeTransferencia({QUrl::fromLocalFile(u"/tmp/a.pdf"_s), QUrl::fromLocalFile(u"/tmp/b.txt"_s)},
                                 std::nullopt, u"/tmp/a.pdf /tmp/b.txt"_s);
    colar();
    ASSERT_EQ(recebidos.size(), 1);
    ASSERT_EQ(recebidos[0].size(), 2);
    EXPECT_EQ(recebidos[0][1].caminho, u"/tmp/b.txt"_s);
    EXPECT_EQ(controlador->texto(), QString());
    EXPECT_EQ(campo->toPlainText(), QString());
    EXPECT_FALSE(entrada->colando());
}

TEST_F(EntradaNoDesktop, PasteWithOnlyAnImageAttachesOneClipboardPng) {
    colocarNaAreaDeTransferencia({}, QImage(5, 5, QImage::Format_ARGB32), QString());
    colar();
    ASSERT_EQ(recebidos.size(), 1);
    ASSERT_EQ(recebidos[0].size(), 1);
    EXPECT_EQ(recebidos[0][0].nome(), u"clipboard.png"_s);
}

TEST_F(EntradaNoDesktop, PlainTextReplacesTheSelectionAndLeavesTheCaretAfterIt) {
    colocarNaAreaDeTransferencia({}, std::nullopt, u"gente"_s);
    // The word to replace spans positions 4 to 9. The five letters of the pasted word go in at 4,
    // the lower end of the backwards selection, and the caret ends at 4 + 5 = 9, just before the
    // exclamation mark.
    controlador->definirValor(u"olá mundo!"_s, 4);
    controlador->definirSelecao(9, 4); // backwards selection of "mundo"
    colar();
    EXPECT_EQ(controlador->texto(), u"olá gente!"_s);
    EXPECT_EQ(controlador->cursor(), 9);
    EXPECT_TRUE(recebidos.isEmpty());
    // An invalid selection pastes at the end.
    controlador->definirSelecao(-1, -1);
    colar();
    EXPECT_EQ(controlador->texto(), u"olá gente!gente"_s);
    // The text was 10 characters long, so five more appended at the end put the caret at 15.
    EXPECT_EQ(controlador->cursor(), 15);
}

TEST_F(EntradaNoDesktop, ShiftOrAltVariantsAreNoPasteShortcut) {
    auto portao = std::make_shared<SinalDeFim>();
    segurarLeitura(portao);
    colar(Qt::ControlModifier | Qt::ShiftModifier);
    colar(Qt::ControlModifier | Qt::AltModifier);
    // The read is counted as soon as it starts, so zero means these key combinations never reached
    // it.
    EXPECT_EQ(leituras, 0);
    EXPECT_FALSE(entrada->colando());
    portao->completar();
}

TEST_F(EntradaNoDesktop, WhileDisabledThePasteShortcutIsSwallowed) {
    colocarNaAreaDeTransferencia({}, std::nullopt, u"não entra"_s);
    // The shortcut is still taken while disabled. If it were passed on, QPlainTextEdit would run
    // its own paste and the text would get in that way.
    entrada->definirHabilitado(false);
    colar();
    EXPECT_EQ(controlador->texto(), QString());
    // The field did not paste on its own either.
    EXPECT_EQ(campo->toPlainText(), QString());
    EXPECT_FALSE(entrada->soltar()->habilitado());
}

TEST_F(EntradaNoDesktop, TwoQuickPastesRunOnePaste) {
    auto portao = std::make_shared<SinalDeFim>();
    segurarLeitura(portao);
    colar();
    // Arrives while the first read is held at the gate; it is dropped, not queued, hence one read
    // and one delivery at the end.
    colar();
    EXPECT_TRUE(entrada->colando());
    // Drops wait while a paste runs.
    EXPECT_FALSE(entrada->soltar()->habilitado());
    EXPECT_EQ(leituras, 1);
    portao->completar();
    girar();
    EXPECT_EQ(recebidos.size(), 1);
    EXPECT_FALSE(entrada->colando());
    EXPECT_TRUE(entrada->soltar()->habilitado());
}

TEST_F(EntradaNoDesktop, AConversationSwitchDuringTheReadCancelsTheEffect) {
    auto portao = std::make_shared<SinalDeFim>();
    segurarLeitura(portao);
    colar();
    // The switch falls between the start of the read and its end. The result belongs to the old
    // conversation, so it is discarded without a notice, yet the busy flag must still clear or
    // later pastes would be blocked.
    identidade = u"1|c2"_s;
    portao->completar();
    girar();
    EXPECT_TRUE(recebidos.isEmpty());
    EXPECT_TRUE(avisos.isEmpty());
    EXPECT_FALSE(entrada->colando());
}

TEST_F(EntradaNoDesktop, AFailureShowsTheShortNoticeWithoutDetails) {
    falharAoReceber = true;
    colocarNaAreaDeTransferencia({QUrl::fromLocalFile(u"/tmp/a.pdf"_s)}, std::nullopt, QString());
    colar();
    // The exception's own text does not appear: the person gets one fixed sentence, and the entry
    // is ready for another paste.
    EXPECT_EQ(avisos, QStringList{u"Não consegui colar o anexo"_s});
    EXPECT_FALSE(entrada->colando());
}

TEST_F(EntradaNoDesktop, DroppedFilesGoToTheComposerOneDropAtATime) {
    SoltarArquivosDesktop* area = entrada->soltar();
    auto portao = std::make_shared<SinalDeFim>();
    QList<QList<ArquivoEscolhido>> soltos;
    // Replaces the fixture's handler with one that notes the files and then waits, which keeps the
    // entry in its receiving state for as long as the test needs.
    entrada->aoReceberArquivos = [&soltos, portao](QList<ArquivoEscolhido> a) -> QCoro::Task<> {
        soltos << a;
        co_await portao->aguardar();
    };
    // The drag events keep a bare pointer to this object, so it must outlive them; it stays on the
    // stack for the whole test.
    QMimeData dados;
    dados.setUrls({QUrl::fromLocalFile(u"/tmp/x.png"_s), QUrl::fromLocalFile(u"/tmp/y.pdf"_s)});
    // Files hovering over the text field: the hint covers the area.
    QDragEnterEvent entra(QPoint(20, 20), Qt::CopyAction, &dados, Qt::LeftButton, Qt::NoModifier);
    // Sent to the viewport because that is the widget of a scroll area that lies under the pointer
    // and gets the drag events.
    QCoreApplication::sendEvent(campo->viewport(), &entra);
    EXPECT_TRUE(entra.isAccepted());
    EXPECT_TRUE(area->pairando());
    EXPECT_TRUE(area->sobreposicao()->isVisible());
    EXPECT_EQ(area->sobreposicao()->objectName(), u"desktop-soltar-arquivos"_s);
    apoio::salvarCaptura(janela.get(), u"soltar_arquivos_claro"_s);
    tema::aplicar(tema::Modo::escuro, 1.0);
    area->sobreposicao()->update();
    apoio::salvarCaptura(janela.get(), u"soltar_arquivos_escuro"_s);
    tema::aplicar(tema::Modo::claro, 1.0);

    QDropEvent solta(QPointF(20, 20), Qt::CopyAction, &dados, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(campo->viewport(), &solta);
    girar();
    // Hovering ends with the drop itself, while receiving lasts until the handler's task is done,
    // so the two flags differ here.
    EXPECT_FALSE(area->pairando());
    EXPECT_TRUE(area->recebendo());
    ASSERT_EQ(soltos.size(), 1);
    EXPECT_EQ(soltos[0].size(), 2);
    EXPECT_EQ(campo->toPlainText(), QString());
    // A second drop while the first is handed over is ignored.
    QDropEvent outra(QPointF(20, 20), Qt::CopyAction, &dados, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(campo->viewport(), &outra);
    girar();
    EXPECT_EQ(soltos.size(), 1);
    portao->completar();
    girar();
    // Once the gate opens the receiving state ends, and a fresh enter and drop are accepted: two
    // deliveries from three drops.
    EXPECT_FALSE(area->recebendo());
    QDragEnterEvent deNovo(QPoint(20, 20), Qt::CopyAction, &dados, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(campo->viewport(), &deNovo);
    QDropEvent terceira(QPointF(20, 20), Qt::CopyAction, &dados, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(campo->viewport(), &terceira);
    girar();
    EXPECT_EQ(soltos.size(), 2);
}

TEST_F(EntradaNoDesktop, AFailedDropShowsThePasteNotice) {
    falharAoReceber = true;
    QMimeData dados;
    dados.setUrls({QUrl::fromLocalFile(u"/tmp/x.png"_s)});
    QDragEnterEvent entra(QPoint(20, 20), Qt::CopyAction, &dados, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(campo->viewport(), &entra);
    QDropEvent solta(QPointF(20, 20), Qt::CopyAction, &dados, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(campo->viewport(), &solta);
    girar();
    // The drop path shares the paste path's failure sentence, and a failed hand-over must also
    // release the receiving flag.
    EXPECT_EQ(avisos, QStringList{u"Não consegui colar o anexo"_s});
    EXPECT_FALSE(entrada->soltar()->recebendo());
}

} // namespace
