/*
 * Checks the small pills and document chips of the chat composer by building the widgets directly
 * and reading back their colours, texts, sizes and signals. Most tests share a fixture that sets
 * the global light theme, because some switch that theme to dark while they run. Document chips
 * are fed through a helper that builds the content part, while pills take an aggregate of inputs.
 * One test renders everything in both themes, saves captures and looks for cut text; the last
 * collects Qt messages while pills without a drawable icon are painted.
 */
#include "ui/chat/pastilhas_compositor.h"

#include "apoio/captura.h"
#include "ui/base/tema.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The path is present by default, so a case without a file has to pass nullopt for it explicitly,
// and for the reason before it as well. A nullopt name or reason stays absent in the part, which
// is not the same as an empty string.
ContentPart doc(std::optional<QString> nome, qint64 tamanho, bool lido,
                std::optional<QString> motivo = std::nullopt,
                std::optional<QString> caminho = u"/tmp/doc.bin"_s) {
    ContentPart::Campos c;
    c.type = u"doc"_s;
    c.nome = std::move(nome);
    c.tamanho = tamanho;
    c.lido = lido;
    c.motivo = std::move(motivo);
    c.path = std::move(caminho);
    return ContentPart(std::move(c));
}

// The theme is process-wide state. Setting light at scale 1.0 before each test gives a known
// start, and setting it again afterwards keeps a test that ended in dark from affecting whatever
// runs next.
class Pastilhas : public ::testing::Test {
protected:
    void SetUp() override { tema::aplicar(tema::Modo::claro, 1.0); }
    void TearDown() override { tema::aplicar(tema::Modo::claro, 1.0); }
};

TEST_F(Pastilhas, KindsHaveTheirColoursIconsLabelsAndTooltips) {
    // The chat kind has no colour of its own and must return this one unchanged, so the value is
    // deliberately unlike the fixed colours in the table.
    const QColor muda(0xFF445566);
    struct Caso {
        TipoDaConversa tipo;
        QRgb cor;
        QString icone, rotulo;
        QString comecoDaDica;
    };
    const QList<Caso> casos{
        {TipoDaConversa::chat, muda.rgba(), u"conversa"_s, u"Chat"_s, u"Conversa de chat"_s},
        {TipoDaConversa::code, 0xFF2563EB, u"terminal"_s, u"Code"_s, u"Esta conversa é de código"_s},
        {TipoDaConversa::zu, 0xFF16A34A, u"premio"_s, u"ZU"_s, u"Esta conversa é do modo ZU"_s},
        {TipoDaConversa::grupo, 0xFF0D9488, u"grupo"_s, u"Grupo"_s, u"Conversa com outras pessoas"_s},
        {TipoDaConversa::equipe, 0xFF7C3AED, u"grupos"_s, u"Equipe"_s, u"Conversa da sua equipe"_s},
    };
    for (const Caso& c : casos) {
        const auto e = pastilhas_compositor::estiloDoTipo(c.tipo, muda);
        EXPECT_EQ(e.cor.rgba(), c.cor) << c.rotulo.toStdString();
        EXPECT_EQ(e.icone, c.icone);
        EXPECT_EQ(e.rotulo, c.rotulo);
        // Only the start of the tooltip is pinned, so the rest of the sentence can be reworded
        // without touching this table.
        EXPECT_TRUE(pastilhas_compositor::dicaDoTipo(c.tipo).startsWith(c.comecoDaDica))
            << c.rotulo.toStdString();
    }
}

TEST_F(Pastilhas, ADarkThemeLightensTheColourBeforeTheOpacities) {
    // For the dark case below, red goes from 37 to 37 + 0.28 × 218 ≈ 98 (0x62), green from 99 to
    // about 143 (0x8F) and blue from 235 to about 241 (0xF1).
    const QColor azul(0xFF2563EB);
    EXPECT_EQ(pastilhas_compositor::corDeTrabalho(azul, false), azul);
    // 28 % of the way to white, channel by channel.
    EXPECT_EQ(pastilhas_compositor::corDeTrabalho(azul, true), QColor(0x62, 0x8F, 0xF1));

    PastilhaDoCompositor::Entradas e{u"rede"_s, azul, u"Dica"_s, u"MCP"_s, true, false, nullptr};
    PastilhaDoCompositor ativa(e);
    // Only this flag changes between the two pills, so the differences in opacity below come from
    // it alone.
    e.ativo = false;
    PastilhaDoCompositor apagada(e);
    // The tolerance of 0.01 is wider than one 8-bit alpha step (1/255, about 0.004), so rounding
    // of the stored alpha does not fail the check.
    EXPECT_NEAR(ativa.corDoFundo().alphaF(), 0.09, 0.01);
    EXPECT_NEAR(ativa.corDaBorda().alphaF(), 0.30, 0.01);
    EXPECT_NEAR(apagada.corDoFundo().alphaF(), 0.035, 0.01);
    EXPECT_NEAR(apagada.corDaBorda().alphaF(), 0.16, 0.01);
    EXPECT_NEAR(apagada.corDoPrimeiroPlano().alphaF(), 0.62, 0.01);
    EXPECT_EQ(apagada.corDoPrimeiroPlano().rgb(), azul.rgb()); // same colour, lower opacity

    // The theme has to change before the next pill is built and read: the same blue must now come
    // out lightened, with a background opacity of 0.16 instead of 0.09.
    tema::aplicar(tema::Modo::escuro, 1.0);
    PastilhaDoCompositor escura({u"rede"_s, azul, u"Dica"_s, u"MCP"_s, true, false, nullptr});
    EXPECT_EQ(escura.corDoPrimeiroPlano().rgb(), QColor(0x62, 0x8F, 0xF1).rgb());
    EXPECT_NEAR(escura.corDoFundo().alphaF(), 0.16, 0.01);
}

TEST_F(Pastilhas, APillWithoutLabelIsNarrowAndATapRunsItsAction) {
    // Declared before the window so that it outlives the pill, whose action holds a reference to
    // it.
    int toques = 0;
    QWidget janela;
    auto* linha = new QHBoxLayout(&janela);
    auto* so = new PastilhaDoCompositor(
        {u"rede"_s, QColor(0xFF0F766E), u"Escolher"_s, std::nullopt, false, false, [&toques] { ++toques; }});
    auto* comTudo =
        new PastilhaDoCompositor({u"rede"_s, QColor(0xFF0F766E), u"Fixo"_s, u"MCP"_s, true, true, nullptr});
    linha->addWidget(so);
    linha->addWidget(comTudo);
    // The stretch takes the spare width, so the pills are not widened to fill the row.
    linha->addStretch();
    // isVisible() is true only when the ancestors are shown too, so the padlock check below
    // depends on this call.
    janela.show();
    QCoreApplication::processEvents();
    // 14 of icon and 7 on each side give 28: the minimum of 30 holds, plus 2 on each side.
    EXPECT_EQ(so->sizeHint().width(), 34);
    EXPECT_EQ(so->height(), 28);
    EXPECT_FALSE(so->rotulo()->isVisible());
    EXPECT_FALSE(so->findChild<QLabel*>(u"pastilha-compositor-cadeado"_s)->isVisible());
    EXPECT_TRUE(comTudo->findChild<QLabel*>(u"pastilha-compositor-cadeado"_s)->isVisible());
    EXPECT_GT(comTudo->sizeHint().width(), so->sizeHint().width());
    QTest::mouseClick(so, Qt::LeftButton);
    EXPECT_EQ(toques, 1);
    // Without an action a tap only shows the tooltip.
    QTest::mouseClick(comTudo, Qt::LeftButton);
    EXPECT_EQ(toques, 1);
}

TEST_F(Pastilhas, TheDocumentChipShowsNameTypeSizeOrTheWarning) {
    struct Caso {
        ContentPart parte;
        QString nome, linha, icone;
        bool naoLido;
    };
    // Sizes are divided by 1024: 1536 bytes is 1.5 KB and shows as a whole "2 KB", while 1572864
    // bytes is exactly 1.5 MB and keeps one decimal with a comma. The extension is matched
    // whatever its case, and a reason is appended after the size. An unread document shows the
    // warning in place of type and size but keeps its type icon. Without a name there is no
    // extension, so the line holds the size alone.
    const QList<Caso> casos{
        {doc(u"Contrato.pdf"_s, 1536, true), u"Contrato.pdf"_s, u"PDF · 2 KB"_s, u"pdf"_s, false},
        {doc(u"plano.XLSX"_s, 1572864, true, u"lido no servidor"_s), u"plano.XLSX"_s,
         u"Excel · 1,5 MB · lido no servidor"_s, u"tabela"_s, false},
        {doc(u"notas.md"_s, 900, true), u"notas.md"_s, u"MD · 900 B"_s, u"documento"_s, false},
        {doc(u"deck.ppt"_s, 10, true), u"deck.ppt"_s, u"PowerPoint · 10 B"_s, u"apresentacao"_s, false},
        {doc(u"carta.rtf"_s, 10, true), u"carta.rtf"_s, u"RTF · 10 B"_s, u"texto"_s, false},
        {doc(u"dados.csv"_s, 5000, false), u"dados.csv"_s, u"a IA não vai conseguir ler"_s, u"tabela"_s,
         true},
        {doc(std::nullopt, 10, true), u"Documento"_s, u"10 B"_s, u"documento"_s, false},
        // A synced document carries no read flag: it is not said to be unreadable.
        {ContentPart::fromJson(Json{{"type", "doc"}, {"nome", "Sincronizado.pdf"}, {"tamanho", 2048}}),
         u"Sincronizado.pdf"_s, u"PDF · 2 KB"_s, u"pdf"_s, false},
    };
    for (const Caso& c : casos) {
        FichaDoc f(c.parte, false);
        EXPECT_EQ(f.nome(), c.nome);
        EXPECT_EQ(f.segundaLinha(), c.linha) << c.nome.toStdString();
        EXPECT_EQ(f.icone(), c.icone) << c.nome.toStdString();
        EXPECT_EQ(f.naoLido(), c.naoLido);
        EXPECT_FALSE(f.botaoRemover());
        // The chip is never shown here, so the width must already be fixed on construction,
        // whatever the length of the name.
        EXPECT_EQ(f.width(), 214);
    }
}

TEST_F(Pastilhas, TheChipOpensRemovesAndOffersTheFileMenuOnlyWithAPath) {
    FichaDoc f(doc(u"Contrato.pdf"_s, 1536, true), true);
    f.show();
    QSignalSpy abrir(&f, &FichaDoc::abrirPedido);
    QSignalSpy menu(&f, &FichaDoc::menuPedido);
    QSignalSpy remover(&f, &FichaDoc::removerPedido);
    // An assertion that stops the test, because the button is dereferenced further down.
    ASSERT_TRUE(f.botaoRemover());
    QTest::mouseClick(&f, Qt::LeftButton, {}, QPoint(40, 30));
    EXPECT_EQ(abrir.size(), 1);
    // A press without a release is enough: the menu is requested on the way down.
    QTest::mousePress(&f, Qt::RightButton, {}, QPoint(40, 30));
    EXPECT_EQ(menu.size(), 1);
    // Shift+F10 is the keyboard route to the same signal, so the running count goes from 1 to 2.
    QTest::keyClick(&f, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(menu.size(), 2);
    f.botaoRemover()->click();
    // Still one in total, which also shows that the earlier click on the body did not ask for
    // removal.
    EXPECT_EQ(remover.size(), 1);

    // The first nullopt is the reason and the second is the path. Without a path, neither the
    // right button nor the Menu key may emit the request.
    FichaDoc semCaminho(doc(u"x.pdf"_s, 1, true, std::nullopt, std::nullopt), false);
    semCaminho.show();
    QSignalSpy menu2(&semCaminho, &FichaDoc::menuPedido);
    QTest::mousePress(&semCaminho, Qt::RightButton, {}, QPoint(40, 30));
    QTest::keyClick(&semCaminho, Qt::Key_Menu);
    EXPECT_EQ(menu2.size(), 0);
}

TEST_F(Pastilhas, PillsAndChipsAsTheyLook) {
    for (const bool escuro : {false, true}) {
        // Applied before any widget of this pass is created, since the background and the muted
        // colour below are read from the current theme.
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        QWidget tela;
        tela.setAttribute(Qt::WA_StyledBackground);
        tela.setStyleSheet(u"background: %1;"_s.arg(tema::css(tema::atual().cores().campo)));
        auto* coluna = new QVBoxLayout(&tela);
        auto* pilulas = new QHBoxLayout;
        const QColor muda = tema::atual().cores().naSuperficieVariante;
        for (TipoDaConversa t : {TipoDaConversa::chat, TipoDaConversa::code, TipoDaConversa::zu,
                                 TipoDaConversa::grupo, TipoDaConversa::equipe}) {
            const auto e = pastilhas_compositor::estiloDoTipo(t, muda);
            pilulas->addWidget(
                new PastilhaDoCompositor({e.icone, e.cor, {}, e.rotulo, true, false, nullptr}));
        }
        pilulas->addWidget(
            new PastilhaDoCompositor({u"rede"_s, QColor(0xFF0F766E), {}, u"MCP"_s, true, true, nullptr}));
        pilulas->addWidget(new PastilhaDoCompositor(
            {u"rede"_s, QColor(0xFF0F766E), {}, std::nullopt, false, false, nullptr}));
        pilulas->addStretch();
        // Adding the row to the column gives it a parent, and the widgets in it then belong to the
        // window, which frees them at the end of each pass.
        coluna->addLayout(pilulas);
        auto* fichas = new QHBoxLayout;
        fichas->addWidget(
            new FichaDoc(doc(u"Relatório trimestral de vendas 2026.pdf"_s, 1572864, true), true));
        fichas->addWidget(new FichaDoc(doc(u"dados.csv"_s, 5000, false), true));
        fichas->addWidget(new FichaDoc(doc(u"notas.docx"_s, 1536, true, u"lido no servidor"_s), false));
        fichas->addStretch();
        coluna->addLayout(fichas);
        tela.resize(720, 150);
        tela.show();
        // Lets the pending layout and paint events run, so that the capture and the search for cut
        // text see the final geometry.
        QCoreApplication::processEvents();
        // One name per theme, so the dark pass does not overwrite the light capture.
        apoio::salvarCaptura(&tela, escuro ? u"pastilhas_escuro"_s : u"pastilhas_claro"_s);
        const QStringList cortados = apoio::cortados(&tela);
        EXPECT_TRUE(cortados.isEmpty()) << cortados.join(u" | "_s).toStdString();
    }
}

} // namespace

// A pill built before its kind is known, or with an icon name the program does not draw,
// shows no icon and paints on no empty picture (which would only warn on the terminal).
TEST_F(Pastilhas, APillWithoutAnIconPaintsNothingOnAnEmptyPicture) {
    // Static because the message handler is a plain function pointer and its lambda cannot capture
    // a local. It is cleared since its contents would survive a repeated run in the same process.
    static QStringList avisos;
    avisos.clear();
    const QtMessageHandler anterior = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&,
                                                                const QString& texto) { avisos << texto; });
    {
        PastilhaDoCompositor vazia({});
        PastilhaDoCompositor::Entradas e;
        e.icone = u"icone-que-nao-existe"_s;
        e.rotulo = u"MCP"_s;
        e.bloqueada = true;
        PastilhaDoCompositor desconhecida(e);
        vazia.show();
        desconhecida.show();
        // Painting happens here, while the handler is collecting, so a painter warning would end
        // up in the list.
        QCoreApplication::processEvents();
        for (auto* p : {&vazia, &desconhecida}) {
            // value(0) yields a null pointer on an empty list instead of reading out of range, and
            // the assertion below catches it. The lookup relies on the icon being the first label
            // among the children.
            auto* icone = p->findChildren<QLabel*>().value(0);
            ASSERT_NE(icone, nullptr);
            EXPECT_TRUE(icone->pixmap().isNull());
        }
        e.icone = u"servidor"_s;
        // The existing pill is updated in place with only the icon name changed, which shows that
        // an unknown icon does not leave it unable to draw a known one later.
        desconhecida.definir(e);
        EXPECT_FALSE(desconhecida.findChildren<QLabel*>().value(0)->pixmap().isNull()) << "a known icon is drawn";
    }
    qInstallMessageHandler(anterior);
    // Only messages that mention QPainter count as failures; other Qt output during the test is
    // tolerated.
    for (const QString& a : avisos)
        EXPECT_FALSE(a.contains(u"QPainter"_s)) << a.toStdString();
}
