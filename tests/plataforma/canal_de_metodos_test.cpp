#include "apoio/canais_de_teste.h"
#include "plataforma/canal_de_metodos.h"

#include "apoio/tarefa.h"

#include <gtest/gtest.h>

TEST(CanalDeMetodos, UnservedCallsFailAsOnAHostWithoutTheChannel) {
    apoio::refazerCanaisDeMetodos();
    auto& canal = CanalDeMetodos::de(u"teste/canal"_qs);
    EXPECT_EQ(&canal, &CanalDeMetodos::de(u"teste/canal"_qs));
    try {
        apoio::aguardar(canal.invocar(u"fazer"_qs));
        ADD_FAILURE() << "sem manipulador respondeu";
    } catch (const ErroDoCanal& e) {
        EXPECT_EQ(e.tipo(), ErroDoCanal::Tipo::semManipulador);
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(u"MissingPluginException: "));
    }
    canal.definirManipuladorDoHost([](QString metodo, Json a) -> QCoro::Task<Json> {
        if (metodo == u"falhar") throw ErroDoCanal(ErroDoCanal::Tipo::plataforma, u"recusado"_qs);
        co_return Json{{"eco", a}};
    });
    EXPECT_EQ(apoio::aguardar(canal.invocar(u"eco"_qs, 7)), (Json{{"eco", 7}}));
    EXPECT_THROW(apoio::aguardar(canal.invocar(u"falhar"_qs)), ErroDoCanal);
    EXPECT_THROW(apoio::aguardar(canal.invocarNoApp(u"eco"_qs)),
                 ErroDoCanal); // the other direction is separate
    apoio::refazerCanaisDeMetodos();
}
