#include "ui/base/secao_de_estado.h"

#include "ui/base/tema.h"

#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QString corDoErro() {
    return tema::css(tema::atual().cores().erro);
}

QString corComum() {
    return tema::css(tema::atual().cores().naSuperficieVariante);
}

} // namespace

// The line stands above the list's box; what it shows is plain text (a refusal may quote
// what a person typed), it is hidden while there is nothing to say, and its colour follows
// the kind of outcome and the theme the person switches to while it shows.
TEST(SecaoDeEstado, TheLineShowsPlainTextHidesWhenEmptyAndFollowsTheTheme) {
    tema::aplicar(tema::Modo::claro, 1.0);
    QWidget pagina;
    auto* coluna = new QVBoxLayout(&pagina);
    const secao_de_estado::Secao s = secao_de_estado::montar(coluna, u"estado"_s, u"lista"_s, 7);
    ASSERT_EQ(coluna->count(), 2);
    EXPECT_EQ(coluna->itemAt(0)->widget(), s.estado);
    ASSERT_TRUE(coluna->itemAt(1)->widget());
    EXPECT_EQ(coluna->itemAt(1)->widget()->objectName(), u"lista"_s);
    EXPECT_EQ(s.lista->parentWidget(), coluna->itemAt(1)->widget());
    EXPECT_EQ(s.lista->contentsMargins().top(), 7);
    EXPECT_EQ(s.lista->spacing(), tema::espaco::p);
    EXPECT_EQ(s.estado->objectName(), u"estado"_s);
    EXPECT_TRUE(s.estado->isHidden());

    s.estado->mostrar(u"<b>recusado</b> por &lt;regra&gt;"_s, true);
    EXPECT_FALSE(s.estado->isHidden());
    EXPECT_EQ(s.estado->textFormat(), Qt::PlainText);
    EXPECT_EQ(s.estado->text(), u"<b>recusado</b> por &lt;regra&gt;"_s);
    EXPECT_TRUE(s.estado->ehErro());
    EXPECT_TRUE(s.estado->styleSheet().contains(corDoErro())) << s.estado->styleSheet().toStdString();

    const QString erroClaro = corDoErro();
    tema::aplicar(tema::Modo::escuro, 1.0);
    ASSERT_NE(corDoErro(), erroClaro);
    EXPECT_TRUE(s.estado->styleSheet().contains(corDoErro())) << s.estado->styleSheet().toStdString();

    s.estado->mostrar(u"Pronto"_s, false);
    EXPECT_FALSE(s.estado->ehErro());
    EXPECT_TRUE(s.estado->styleSheet().contains(corComum())) << s.estado->styleSheet().toStdString();
    s.estado->limpar();
    EXPECT_TRUE(s.estado->isHidden());
    EXPECT_TRUE(s.estado->text().isEmpty());
    tema::aplicar(tema::Modo::claro, 1.0);
}
