// The settings hub's account entry for a guest and its links to the maker's documents.

#include "ui/ajustes/settings_page.h"

#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/app_state.h"
#include "ui/base/tema.h"
#include "ui/conta/conta_page.h"
#include "ui/conta/pagina_legal.h"
#include "ui/navegacao/largura.h"
#include "ui/navegacao/navegador.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(SettingsPage, AGuestCanCreateAnAccountAndTheDocumentsOpenAsLegalPages) {
    tema::aplicar(tema::Modo::claro, 1.0);
    apoio::abrirStoreDeTeste();
    AppState::instance().reiniciarParaTeste();
    Navegador nav;
    auto* hub = new SettingsPage(u"conta"_s);
    nav.definirInicio(hub);
    nav.resize(900, 800);
    nav.show();

    QTest::mouseClick(hub->findChild<QPushButton*>(u"ajustes-criar-conta"_s), Qt::LeftButton);
    ContaPage* conta = nullptr;
    ASSERT_TRUE(apoio::girarAte([&] {
        largura::Painel* p = largura::painelAberto(&nav);
        conta = p ? p->findChild<ContaPage*>() : nullptr;
        return conta != nullptr;
    }));
    EXPECT_TRUE(conta->criando());
    QTest::mouseClick(conta->findChild<QAbstractButton*>(u"entrar-fechar"_s), Qt::LeftButton);
    ASSERT_TRUE(apoio::girarAte([&] { return largura::painelAberto(&nav) == nullptr; }));

    for (const char* caminho : {"/quem-somos", "/funcionalidades", "/privacidade", "/termos"}) {
        SCOPED_TRACE(caminho);
        auto* b = hub->findChild<QPushButton*>(u"ajustes-legal"_s + QString::fromLatin1(caminho));
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
        auto* pagina = qobject_cast<PaginaLegal*>(nav.paginaAtual());
        ASSERT_NE(pagina, nullptr);
        EXPECT_EQ(pagina->titulo, b->text());
        EXPECT_EQ(QUrl(pagina->endereco).path(), QString::fromLatin1(caminho) + u'/');
        pagina->fechar();
        ASSERT_TRUE(apoio::girarAte([&] { return nav.paginaAtual() == hub; }));
    }
    AppState::instance().reiniciarParaTeste();
}
