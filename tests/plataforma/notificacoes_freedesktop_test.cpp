#include "plataforma/notificacoes_freedesktop.h"

#include "apoio/barramento_privado.h"
#include "apoio/servico_de_avisos_falso.h"
#include "apoio/tarefa.h"

#include <gtest/gtest.h>

// What the service keeps of the server on the bus (what it reads, which notices are open) is
// that server's: when the daemon restarts, or another one takes the name, it is not carried over.

namespace {

using plataforma::NotificacoesFreedesktop;

class NotificacoesFreedesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus.ok());
        ASSERT_TRUE(servico.ok());
    }
    static NotificacoesFreedesktop& notificacoes() { return NotificacoesFreedesktop::instance(); }
    std::optional<uint> mostrar(const QString& corpo) {
        return apoio::aguardar(notificacoes().mostrar({u"Ana"_qs, corpo, {}, {}}));
    }

    apoio::BarramentoPrivado& bus = apoio::BarramentoPrivado::doProcesso();
    apoio::ServicoDeAvisosFalso servico;
};

TEST_F(NotificacoesFreedesktopTest, TheBodyFollowsWhatTheServerNowOnTheNameReads) {
    const QString markup = u"body-markup"_qs;
    const QString texto = u"<b>oi</b> & tchau"_qs;
    const QString escapado = u"&lt;b&gt;oi&lt;/b&gt; &amp; tchau"_qs;
    struct Caso {
        const char* nome;
        bool leituras[2]; // whether the first server reads markup, then the one after it
    };
    const Caso casos[] = {
        {"a server of plain text gives way to one that reads markup", {false, true}},
        {"a server that reads markup gives way to one of plain text", {true, false}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        for (const bool le : c.leituras) {
            servico.capacidades = {u"body"_qs};
            if (le) servico.capacidades << markup;
            servico.trocarDeServidor();
            ASSERT_TRUE(servico.ok());
            ASSERT_TRUE(mostrar(texto));
            ASSERT_EQ(servico.avisos.size(), 1);
            EXPECT_EQ(servico.avisos[0].corpo, le ? escapado : texto);
        }
    }
}

TEST_F(NotificacoesFreedesktopTest, ClosingEverythingNeverReachesIdsOfTheServerThatLeft) {
    // The last server's ids are counted again by the next one: closing them there would take
    // down notices that are not this program's.
    ASSERT_TRUE(mostrar(u"um"_qs));
    ASSERT_TRUE(mostrar(u"dois"_qs));
    servico.trocarDeServidor();
    ASSERT_TRUE(servico.ok());
    apoio::aguardar(notificacoes().fecharTodas());
    EXPECT_TRUE(servico.fechados.isEmpty());

    // What the new server shows is this program's again, and goes with the next clearing.
    const auto id = mostrar(u"três"_qs);
    ASSERT_TRUE(id);
    apoio::aguardar(notificacoes().fecharTodas());
    EXPECT_EQ(servico.fechados, QList<uint>{*id});
}

} // namespace
