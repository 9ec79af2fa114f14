// The legal pages: the document opens in the browser; the page stays until its back action.

#include "ui/conta/pagina_legal.h"

#include "apoio/captura.h"
#include "apoio/tarefa.h"
#include "apoio/traducao.h"
#include "core/texto/idioma.h"
#include "ui/base/navegador.h"
#include "ui/base/tema.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Records the addresses a page asks to open instead of starting a browser. abridor() hands out a
// reference to the one function the pages call, so SetUp keeps the previous one and TearDown puts
// it back; the replacement captures this and must not outlive the fixture.
struct PaginaLegalTeste : ::testing::Test {
    void SetUp() override {
        tema::aplicar(tema::Modo::claro, 1.0);
        original = pagina_legal::abridor();
        pagina_legal::abridor() = [this](const QUrl& u) {
            abertos << u;
            // Reports the opening as done, so the pages under test take their success path.
            return true;
        };
    }
    void TearDown() override { pagina_legal::abridor() = original; }
    std::function<bool(const QUrl&)> original;
    QList<QUrl> abertos;
};

} // namespace

TEST_F(PaginaLegalTeste, BothControlsOpenTheDocumentEachTimeAndABadAddressNothing) {
    PaginaLegal p(u"Termos de Uso"_s, pagina_legal::enderecoDosTermos());
    p.show();
    QTest::mouseClick(p.findChild<QPushButton*>(u"legal-abrir"_s), Qt::LeftButton);
    QTest::mouseClick(p.findChild<QAbstractButton*>(u"legal-abrir-barra"_s), Qt::LeftButton);
    // Stops the test here when a click opened nothing, because abertos[0] and abertos[1] are read
    // next.
    ASSERT_EQ(abertos.size(), 2);
    EXPECT_EQ(abertos[0], abertos[1]);
    EXPECT_EQ(abertos[0].scheme(), u"https"_s);
    EXPECT_EQ(abertos[0].path(), u"/termos/"_s);
    EXPECT_EQ(QUrl(pagina_legal::enderecoDaPrivacidade()).path(), u"/privacidade/"_s);

    // The page says where the document opens, as plain text.
    auto* onde = p.findChild<QLabel*>(u"legal-endereco"_s);
    ASSERT_TRUE(onde);
    EXPECT_EQ(onde->text(), pagina_legal::enderecoDosTermos());
    EXPECT_EQ(onde->textFormat(), Qt::PlainText);
    // An address with tags in it: were the label's format left to detection, <b> would turn into
    // bold text and the reader would not see the address as it is.
    PaginaLegal marcado(u"Termos"_s, u"https://x.example/<b>termos</b>"_s);
    ASSERT_TRUE(marcado.findChild<QLabel*>(u"legal-endereco"_s));
    EXPECT_EQ(marcado.findChild<QLabel*>(u"legal-endereco"_s)->textFormat(), Qt::PlainText);

    PaginaLegal ruim(u"Quem somos"_s, u"::não é endereço::"_s);
    ruim.show();
    EXPECT_FALSE(ruim.findChild<QLabel*>(u"legal-endereco"_s))
        << "an address that does not parse is not shown";
    QTest::mouseClick(ruim.findChild<QPushButton*>(u"legal-abrir"_s), Qt::LeftButton);
    // The count still stands at the two openings from the first page, so the click on the page
    // with the bad address added none.
    EXPECT_EQ(abertos.size(), 2);
    EXPECT_TRUE(ruim.isVisible());
}

TEST_F(PaginaLegalTeste, ThePagePushedOnTheNavigatorEndsWithItsBackAction) {
    Navegador nav;
    // The navigator needs a page beneath the legal one for the back action to return to;
    // podeVoltar() is false again once that page is on top.
    nav.definirInicio(new QWidget);
    nav.resize(700, 500);
    nav.show();
    // The returned task is held, not awaited, because it ends when the page is left. Awaiting it
    // before the click on "legal-voltar" would wait for something that cannot happen yet.
    auto aberta = pagina_legal::abrirPaginaLegal(&nav, u"Política de Privacidade"_s,
                                                 pagina_legal::enderecoDaPrivacidade());
    auto* p = qobject_cast<PaginaLegal*>(nav.paginaAtual());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->titulo, u"Política de Privacidade"_s);
    // The pictures come from separate pages, one per theme, so the page on the navigator is left
    // alone until its back button is clicked.
    for (const auto& [modo, sufixo] :
         {std::pair{tema::Modo::claro, "claro"}, std::pair{tema::Modo::escuro, "escuro"}}) {
        tema::aplicar(modo, 1.0);
        PaginaLegal vista(u"Política de Privacidade"_s, pagina_legal::enderecoDaPrivacidade());
        vista.resize(700, 500);
        vista.show();
        apoio::salvarCaptura(&vista, u"pagina_legal_"_s + QString::fromLatin1(sufixo));
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    QTest::mouseClick(p->findChild<QAbstractButton*>(u"legal-voltar"_s), Qt::LeftButton);
    apoio::aguardar(std::move(aberta));
    EXPECT_FALSE(nav.podeVoltar());

    // The title and the address are the caller's own data and read the same in any language, so
    // they are passed as texts to leave out of the search for untranslated ones.
    for (const char* lingua : {"en", "es", "ja"})
        EXPECT_TRUE(
            apoio::naoTraduzidos([] { return std::make_unique<PaginaLegal>(u"x"_s, u"https://a/"_s); },
                                 QString::fromLatin1(lingua), {u"x"_s, u"https://a/"_s})
                .isEmpty())
            << lingua;
}
