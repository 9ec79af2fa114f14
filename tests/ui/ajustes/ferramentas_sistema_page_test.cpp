/*
 * Checks the card that shows one system tool, together with the record behind it, through the
 * widgets a person would meet. A sample tool, or a copy with both install commands cleared, is
 * paired with a path; an empty path stands for a program that was not found. The tests look up the
 * card's parts by object name, so a renamed child breaks them. Clicks are followed through the
 * card's signal, and sizes through heightForWidth, because the text wraps.
 */
#include "ui/ajustes/ferramentas_sistema_page.h"
#include "apoio/idioma_de_teste.h"

#include "core/texto/idioma.h"

#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using ferramentas_sistema_page::Cartao;

namespace {

FerramentaDoSistema docker() {
    return {u"docker"_qs,
            u"Docker"_qs,
            u"Subir banco, serviço e ambiente isolado."_qs,
            u"https://www.docker.com/products/docker-desktop/"_qs,
            u"https://docs.docker.com/get-docker/"_qs,
            u"sudo apt install docker.io"_qs,
            u"brew install --cask docker"_qs};
}

// A program with only a download page: its hint is a link.
FerramentaDoSistema soPagina() {
    // Starts from the full record, so the id, name and purpose stay the same and only the kind of
    // hint differs.
    FerramentaDoSistema f = docker();
    f.comandoApt.clear();
    f.comandoBrew.clear();
    return f;
}

// Saves what a card looks like when LUMORA_CAPTURAS names a folder.
void capturar(QWidget& tela, const QString& nome) {
    const QString pasta = qEnvironmentVariable("LUMORA_CAPTURAS");
    // An unset or empty variable ends here, so an ordinary run grabs nothing and creates no
    // folder.
    if (pasta.isEmpty()) return;
    QDir().mkpath(pasta);
    tela.grab().save(QDir(pasta).filePath(nome));
}

} // namespace

TEST(FerramentaDoSistema, InstallHintPrefersHomebrewThenAptThenThePage) {
    // Clearing the preferred field first exposes the next choice at each step. With both commands
    // gone the answer is the get-docker link, the fifth field, and not the download page in the
    // fourth.
    FerramentaDoSistema f = docker();
    EXPECT_EQ(f.comoInstalar(), u"brew install --cask docker"_qs);
    f.comandoBrew.clear();
    EXPECT_EQ(f.comoInstalar(), u"sudo apt install docker.io"_qs);
    f.comandoApt.clear();
    EXPECT_EQ(f.comoInstalar(), u"https://docs.docker.com/get-docker/"_qs);
}

TEST(CartaoDeFerramenta, FoundProgramShowsItsWholePathAndNoButton) {
    // The path has no spaces, so it can only fit a narrow card if wrapping works without gaps
    // between words.
    const QString caminho =
        u"/opt/ferramentas/muito/longe/dentro/de/pastas/sem/espacos/docker-cli-2024/bin/docker"_qs;
    Cartao cartao({docker(), caminho});
    // No layout holds this card, so the test asks for the height that 320 pixels of width need and
    // sets it.
    cartao.resize(320, cartao.heightForWidth(320));
    cartao.show();

    EXPECT_EQ(cartao.findChild<QLabel*>(u"nome"_qs)->text(), u"Docker"_qs);
    // The path is found as a plain QWidget and read from its accessible name, which must hold the
    // whole path however its lines are broken.
    QWidget* linha = cartao.findChild<QWidget*>(u"caminho"_qs);
    ASSERT_TRUE(linha);
    EXPECT_EQ(linha->accessibleName(), caminho);
    EXPECT_TRUE(QFontInfo(linha->font()).fixedPitch());
    EXPECT_EQ(cartao.findChild<QPushButton*>(), nullptr);
    EXPECT_EQ(cartao.findChild<QLabel*>(u"proposito"_qs), nullptr);

    // The path wraps inside the card instead of widening it.
    EXPECT_GT(linha->heightForWidth(200), 2 * linha->heightForWidth(2000));
    // A larger minimum would let one long path push its container wider than 320 pixels.
    EXPECT_LE(cartao.minimumSizeHint().width(), 320);
    capturar(cartao, u"cartao_encontrado.png"_qs);
}

TEST(CartaoDeFerramenta, MissingProgramOffersTheRightActionAndAsksToResolveIt) {
    struct Caso {
        const char* nome;
        FerramentaDoSistema ferramenta;
        QString rotulo;
    };
    const Caso casos[] = {
        {"command hint", docker(), u"Copiar comando"_qs},
        {"link hint", soPagina(), u"Baixar"_qs},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The empty path selects the missing state: purpose and button appear, and the path row
        // does not exist.
        Cartao cartao({c.ferramenta, QString()});
        cartao.resize(420, cartao.heightForWidth(420));
        cartao.show();
        EXPECT_EQ(cartao.findChild<QLabel*>(u"nome"_qs)->text(), u"Docker"_qs);
        EXPECT_EQ(cartao.findChild<QLabel*>(u"proposito"_qs)->text(), c.ferramenta.proposito);
        EXPECT_EQ(cartao.findChild<QWidget*>(u"caminho"_qs), nullptr);

        QPushButton* botao = cartao.findChild<QPushButton*>(u"resolver"_qs);
        ASSERT_TRUE(botao);
        EXPECT_EQ(botao->text(), c.rotulo);
        // The spy has to be connected before the click, or the request would go by unrecorded.
        QSignalSpy pedidos(&cartao, &Cartao::resolver);
        QTest::mouseClick(botao, Qt::LeftButton);
        ASSERT_EQ(pedidos.size(), 1);
        EXPECT_EQ(pedidos[0][0].value<FerramentaDoSistema>().id, c.ferramenta.id);
        // Both cases share the id "docker", so the hint is what proves that the signal carried
        // this very record.
        EXPECT_EQ(pedidos[0][0].value<FerramentaDoSistema>().comoInstalar(), c.ferramenta.comoInstalar());
    }
}

TEST(CartaoDeFerramenta, CardsInAColumnGetTheHeightTheirWrappedTextNeeds) {
    QWidget pagina;
    auto* coluna = new QVBoxLayout(&pagina);
    FerramentaDoSistema git{u"git"_qs, u"Git"_qs, u"Clonar, comparar versões e salvar o que a IA mexeu."_qs};
    // The layout gives the cards to pagina as children, so they are deleted with it.
    coluna->addWidget(new Cartao({git, u"/usr/bin/git"_qs}));
    coluna->addWidget(new Cartao({docker(), QString()}));
    coluna->addWidget(new Cartao({soPagina(), QString()}));
    coluna->addWidget(new Cartao(
        {docker(),
         u"/home/pessoa/.local/share/ferramentas/versoes/2025-03-05/docker/sem/espacos/bin/docker"_qs}));
    // The stretch takes up spare height that would otherwise be shared out among the cards.
    coluna->addStretch();
    pagina.resize(380, 600);
    pagina.show();
    // Lays the column out now, so the loop below measures final sizes and not those from before
    // the resize.
    coluna->activate();
    for (Cartao* c : pagina.findChildren<Cartao*>()) {
        SCOPED_TRACE(c->findChild<QLabel*>(u"nome"_qs)->text().toStdString());
        EXPECT_GE(c->height(), c->heightForWidth(c->width()));
        EXPECT_LE(c->geometry().right(), pagina.width());
    }
    capturar(pagina, u"cartoes.png"_qs);
}

TEST(CartaoDeFerramenta, ButtonFollowsTheInterfaceLanguageButNamesAndPathsDoNot) {
    // The language is set before the cards are built, so this covers new cards and not ones
    // already on screen.
    Idioma::aplicar(u"en"_qs);
    Cartao faltando({soPagina(), QString()});
    EXPECT_EQ(faltando.findChild<QPushButton*>(u"resolver"_qs)->text(), u"Download"_qs);
    EXPECT_EQ(faltando.findChild<QLabel*>(u"nome"_qs)->text(), u"Docker"_qs);
    Cartao achado({docker(), u"/usr/bin/docker"_qs});
    EXPECT_EQ(achado.findChild<QWidget*>(u"caminho"_qs)->accessibleName(), u"/usr/bin/docker"_qs);
    // The language is shared by the whole process and must not stay English for the tests that
    // follow.
    apoio::refazerIdioma();
}
