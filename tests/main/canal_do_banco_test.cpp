/*
 * Tests both ends of the channel that carries database calls from other windows to the main
 * process. The first case plugs the channel into janelas, writes through a ClienteBancoIpc and
 * closes it; the second turns this process's own database into a reader. Both run on a database in
 * a temporary folder.
 */
#include "apoio/banco_de_teste.h"
#include "main/canal_do_banco.h"

#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "core/base/erros.h"
#include "core/desktop/janelas_flutuantes.h"
#include "data/db.h"
#include "data/db_ipc.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
struct CanalDoBanco : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(pasta.isValid());
        apoio::reiniciarBanco({pasta.path()});
    }
    void TearDown() override {
        // The first case ends with a channel started again, while the second never plugs one in,
        // so the hook may be empty here.
        if (janelas.fecharCanalDoBanco) janelas.fecharCanalDoBanco();
        apoio::reiniciarBanco();
    }
    QTemporaryDir pasta;
    // The main process's child windows, the case's own.
    JanelasFlutuantes janelas;
};
} // namespace

TEST_F(CanalDoBanco, TheMainProcessStartsOneChannelForItsWindowsAndClosesItAtQuit) {
    canal_do_banco::ligarNoProcessoPrincipal(janelas);
    const auto [porta, token] = apoio::aguardar(janelas.iniciarCanalDoBanco());
    const auto segundo = apoio::aguardar(janelas.iniciarCanalDoBanco());
    EXPECT_EQ(segundo.first, porta);
    EXPECT_EQ(segundo.second, token);

    ClienteBancoIpc cliente(EndpointBancoIpc{porta, token});
    apoio::aguardar(cliente.executar(
        u"upsert_conversation"_qs,
        Json{{"row", Conversation(u"c"_qs, u"t"_qs, u"p"_qs, u"m"_qs, 1, 1, {}).toRow().toJson()}}));
    // Read straight from this process's database, not through the client, so the row must have
    // crossed the channel.
    EXPECT_TRUE(apoio::aguardar(servicos::db().conversationExists(u"c"_qs)));

    janelas.fecharCanalDoBanco();
    EXPECT_THROW(apoio::aguardar(cliente.executar(u"delete_all_conversations"_qs)), ErroDoCanalDoBanco);
    EXPECT_NE(apoio::aguardar(janelas.iniciarCanalDoBanco()).second, token)
        << "a later window gets a new channel";
}

TEST_F(CanalDoBanco, AFloatingWindowsDatabaseWritesThroughTheMainProcess) {
    // 70'000 is above 65535, the highest TCP port. The refusal must leave the database as it was,
    // which the next line checks.
    EXPECT_THROW(canal_do_banco::usarNaJanelaFlutuante({u"c"_qs, {}, 70'000, u"t"_qs}), ErroDeArgumento);
    EXPECT_FALSE(servicos::db().ehLeitor());
    canal_do_banco::usarNaJanelaFlutuante({u"c"_qs, {}, 7'000, u"t"_qs});
    EXPECT_TRUE(servicos::db().ehLeitor());
}
