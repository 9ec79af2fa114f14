#include "plataforma/canal_de_metodos.h"

#include "apoio/canais_de_teste.h"
#include "apoio/tarefa.h"

#include <gtest/gtest.h>

namespace {
QCoro::Task<Json> eco(QString metodo, Json a) {
    if (metodo == u"falhar") throw ErroDoCanal(ErroDoCanal::Tipo::plataforma, u"recusado"_qs);
    co_return Json{{"eco", a}};
}

bool semManipulador(QCoro::Task<Json> chamada) {
    try {
        apoio::aguardar(std::move(chamada));
    } catch (const ErroDoCanal& e) {
        return e.tipo() == ErroDoCanal::Tipo::semManipulador &&
               QString::fromUtf8(e.what()).startsWith(u"MissingPluginException: ");
    }
    return false;
}
} // namespace

TEST(CanalDeMetodos, UnservedCallsFailAsOnAHostWithoutTheChannel) {
    CanaisDeMetodos canais;
    auto& canal = canais.de(u"teste/canal"_qs);
    EXPECT_EQ(&canal, &canais.de(u"teste/canal"_qs));
    EXPECT_EQ(canal.nome(), u"teste/canal");
    EXPECT_TRUE(semManipulador(canal.invocar(u"fazer"_qs)));
    canal.definirManipuladorDoHost(&eco);
    EXPECT_EQ(apoio::aguardar(canal.invocar(u"eco"_qs, 7)), (Json{{"eco", 7}}));
    EXPECT_THROW(apoio::aguardar(canal.invocar(u"falhar"_qs)), ErroDoCanal);
    EXPECT_TRUE(semManipulador(canal.invocarNoApp(u"eco"_qs))); // the other direction is separate
    // Another set's channel of the same name is another channel.
    CanaisDeMetodos outros;
    EXPECT_NE(&outros.de(u"teste/canal"_qs), &canal);
    EXPECT_TRUE(semManipulador(outros.de(u"teste/canal"_qs).invocar(u"eco"_qs)));
}

// A set let go of: whoever still holds one of its channels is served in neither direction, and
// the process's channels made again start with no handler, apart from the ones let go of.
TEST(CanalDeMetodos, ChannelsLetGoOfServeNobody) {
    CanaisDeMetodos canais;
    auto& a = canais.de(u"teste/a"_qs);
    auto& b = canais.de(u"teste/b"_qs);
    a.definirManipuladorDoHost(&eco);
    b.definirManipuladorDoApp(&eco);
    canais.desligar();
    EXPECT_FALSE(a.servidoPeloHost());
    EXPECT_TRUE(semManipulador(a.invocar(u"eco"_qs)));
    EXPECT_TRUE(semManipulador(b.invocarNoApp(u"eco"_qs)));
    EXPECT_EQ(&canais.de(u"teste/a"_qs), &a);

    CanalDeMetodos& antigo = CanalDeMetodos::de(u"teste/processo"_qs);
    EXPECT_EQ(&antigo, &CanalDeMetodos::de(u"teste/processo"_qs));
    antigo.definirManipuladorDoHost(&eco);
    apoio::refazerCanaisDeMetodos();
    CanalDeMetodos& novo = CanalDeMetodos::de(u"teste/processo"_qs);
    EXPECT_NE(&novo, &antigo);
    EXPECT_FALSE(novo.servidoPeloHost());
    EXPECT_TRUE(semManipulador(antigo.invocar(u"eco"_qs)));
    novo.definirManipuladorDoHost(&eco);
    EXPECT_EQ(apoio::aguardar(CanalDeMetodos::de(u"teste/processo"_qs).invocar(u"eco"_qs, 1)), (Json{{"eco", 1}}));
    EXPECT_FALSE(antigo.servidoPeloHost());
    apoio::refazerCanaisDeMetodos();
}
