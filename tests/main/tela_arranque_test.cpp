#include "main/tela_arranque.h"

#include "apoio/captura.h"
#include "apoio/store_de_teste.h"
#include "core/desktop/arranque.h"
#include "core/texto/idioma.h"

#include <QLabel>

#include <gtest/gtest.h>

TEST(TelaArranque, TheSplashFollowsTheStageInTheInterfaceLanguage) {
    apoio::abrirStoreDeTeste();
    ArranqueLumora::instance().reiniciarParaTeste();
    Idioma::aplicar(u"en"_qs);
    TelaArranqueLumora tela;
    tela.resize(480, 360);
    EXPECT_EQ(tela.texto(), u"Reading the app version");
    ArranqueLumora::mostrar(u"Restaurando tarefas salvas"_qs);
    EXPECT_EQ(tela.texto(), u"Restoring saved tasks");
    Idioma::aplicar(u"pt"_qs);
    ArranqueLumora::mostrar(u"Abrindo suas conversas"_qs);
    EXPECT_EQ(tela.texto(), u"Abrindo suas conversas");
    apoio::salvarCaptura(&tela, u"tela_arranque"_qs);
}

TEST(TelaArranque, TheFailureScreenShowsTheErrorAndItsStackSelectable) {
    apoio::abrirStoreDeTeste();
    Idioma::aplicar(u"pt"_qs);
    ArranqueQuebrado tela(u"Bad state: sem banco"_qs, u"#0 AppState::boot\n#1 inicio::iniciar"_qs);
    tela.resize(640, 420);
    EXPECT_EQ(tela.detalhe(), u"Bad state: sem banco\n\n#0 AppState::boot\n#1 inicio::iniciar");
    QStringList textos;
    for (const QLabel* l : tela.findChildren<QLabel*>())
        textos << l->text();
    EXPECT_TRUE(textos.contains(u"O app não conseguiu abrir"_qs));
    apoio::salvarCaptura(&tela, u"arranque_quebrado_tela"_qs);

    ErroNaTela painel(u"Exception: o cartão não montou"_qs);
    painel.resize(320, 160);
    apoio::salvarCaptura(&painel, u"erro_na_tela"_qs);
}
