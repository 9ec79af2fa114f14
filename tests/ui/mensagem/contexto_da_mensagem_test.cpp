/*
 * Fills a message's entries from the store's preferences, first with what a new test store gives
 * and then after two of them change, and builds the context of a message with empty services. The
 * fixture opens the store before it makes the new root and sets the theme.
 */
#include "ui/mensagem/contexto_da_mensagem.h"

#include "apoio/raiz_nova.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/servicos.h"
#include "ui/base/tema.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct ContextoDaMensagemTeste : ::testing::Test {
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        apoio::raizNova();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    void TearDown() override { apoio::raizNova(); }
};

TEST_F(ContextoDaMensagemTeste, ReadsThePreferences) {
    Store& store = servicos::store();
    Message m(u"m1"_s, u"c1"_s, u"assistant"_s, {ContentPart::text(u"oi"_s)}, 1, 2);
    EntradasDaMensagem e;
    contexto_da_mensagem::preencherPreferencias(e, store);
    EXPECT_EQ(e.densidade, u"comfortable"_s);
    EXPECT_EQ(e.estiloDosLinks, u"subtle"_s);
    EXPECT_TRUE(e.mostrarCartoesDeFontes);
    EXPECT_EQ(e.tamanhoDosCartoesDeFontes, u"medium"_s);

    // The density is written by a task that must end before the next fill reads the store.
    ASSERT_TRUE(apoio::aguardar(store.setDensidadeDaConversa(u"compact"_s)));
    apoio::preferir(u"estilo_links_da_conversa"_s, ValorDePreferencia(u"tag"_s));
    // The same entries are filled twice, so this also checks that a second call replaces values
    // already there.
    contexto_da_mensagem::preencherPreferencias(e, store);
    EXPECT_EQ(e.densidade, u"compact"_s);
    EXPECT_EQ(e.estiloDosLinks, u"tag"_s);
    const ContextoDaMensagem c = contexto_da_mensagem::para(m, ServicosDaMensagem{});
    // An answer of a conversation that is not open has no house provider to read.
    EXPECT_FALSE(c.daCasa);
    // Signed out: no administrator, no account, and the state's own error sentence.
    EXPECT_FALSE(c.souAdmin);
    EXPECT_FALSE(c.contaConectada);
    // Compared with what the state itself answers, so the sentence can change without breaking
    // this.
    EXPECT_EQ(c.erroParaTela, AppState::instance().erroParaTela(std::nullopt));
    EXPECT_TRUE(bool(c.aoSalvarBloco));
}

} // namespace
