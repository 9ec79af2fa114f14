// The companions' state the root makes: it reads the account door and writes its cache into
// the store of each moment; each root has its own, and a root retired makes its own again in the
// same place (what holds it there reaches a fresh one), while the mission logbooks it works with
// pass from root to root.

#include "apoio/raiz_nova.h"
#include "apoio/store_de_teste.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/servicos.h"

#include "apoio/conta_de_sync_de_teste.h"
#include "data/store_preferencias.h"
#include "sinapses/diario.h"
#include "sinapses/sinapses_estado.h"

#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace estado_teste;

namespace {

class SinapsesDaRaiz : public EstadoTeste {
protected:
    static Json cacheDe(const QString& conta) {
        const std::optional<QString> texto =
            servicos::store().preferencias().lerTexto(u"sinapses:"_s + conta);
        return texto ? json::ler(*texto) : Json();
    }
    static void esperarGravacoes() {
        while (Preferencias::gravacoesEmCurso() > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
};

TEST_F(SinapsesDaRaiz, TheSignedInAccountIsTheAccountDoorsOfThisMoment) {
    SinapsesEstado& sinapses = servicos::sinapses();
    EXPECT_FALSE(sinapses.temConta());
    {
        const apoio::ContaDeSyncDeTeste ana(u"ana"_s);
        EXPECT_EQ(sinapses._conta(), u"ana"_s);
        const apoio::ContaDeSyncDeTeste ninguem;
        EXPECT_FALSE(sinapses.temConta()) << "a door with nobody signed in";
    }
    EXPECT_FALSE(sinapses.temConta());
}

TEST_F(SinapsesDaRaiz, TheCacheIsWrittenIntoTheStoreOfThisMoment) {
    abrirStore();
    const apoio::ContaDeSyncDeTeste ana(u"ana"_s);
    SinapsesEstado& sinapses = servicos::sinapses();
    sinapses.registrarParaTeste(Zerudad{u"s1"_s, u"Lia"_s});
    sinapses.definirPastas(u"s1"_s, {u"/srv/fotos"_s});
    esperarGravacoes();
    EXPECT_EQ(cacheDe(u"ana"_s)["pastas"], Json({{"s1", {"/srv/fotos"}}}));

    // The store made again, as a test's next case does: the next save goes into the new one.
    apoio::reiniciarStore(std::make_unique<apoio::CofreNaMemoria>());
    QFile::remove(Store::caminhoDasPreferencias());
    abrirStore();
    ASSERT_TRUE(cacheDe(u"ana"_s).is_null());
    sinapses.definirPastas(u"s1"_s, {u"/srv/musica"_s});
    esperarGravacoes();
    EXPECT_EQ(cacheDe(u"ana"_s)["pastas"], Json({{"s1", {"/srv/musica"}}}));
}

TEST_F(SinapsesDaRaiz, ARetiredRootMakesItsCompanionsAgainInTheSamePlaceAndTheFreshRootHasItsOwn) {
    AppState& velha = estado();
    SinapsesEstado* const antes = &servicos::sinapses();
    antes->registrarParaTeste(Zerudad{u"s1"_s, u"Lia"_s}, u"c1"_s, {u"/srv/fotos"_s});
    ASSERT_EQ(antes->conversaDe(u"s1"_s), u"c1"_s);
    apoio::raizNova();
    // The retired root's ties (its alerts' source, its desktop ties) still reach a live one.
    EXPECT_EQ(&velha.sinapses(), antes);
    EXPECT_TRUE(antes->todas().isEmpty());
    EXPECT_TRUE(antes->conversaDe(u"s1"_s).isEmpty());
    EXPECT_TRUE(antes->pastasDe(u"s1"_s).isEmpty());
    EXPECT_TRUE(antes->recuperando()) << "as before its first load";
    SinapsesEstado& nova = servicos::sinapses();
    EXPECT_NE(&nova, antes);
    EXPECT_TRUE(nova.todas().isEmpty());
    EXPECT_TRUE(nova.recuperando()) << "as before its first load";
}

// An append asked for before a fresh root runs after it, in the logbooks the fresh root takes
// over: made again with the companions, a read would not wait for the append still queued.
TEST_F(SinapsesDaRaiz, TheMissionLogbooksPassToTheFreshRootWithTheAppendStillQueued) {
    DiarioDeBordo& diario = servicos::sinapses().diarioDeBordo();
    const QString arquivo = DiarioDeBordo::caminho(u"ana"_s, u"s1"_s);
    QFile::remove(arquivo);
    const auto limpar = qScopeGuard([&arquivo] { QFile::remove(arquivo); });
    EntradaDoDiario rodada;
    rodada.id = u"t1"_s;
    rodada.quando = u"2026-01-01T10:00:00.000000"_s;
    rodada.resumo = u"separei as fotos"_s;
    rodada.proximo = u"montar o álbum"_s;
    QCoro::Task<> anexando = diario.anexar(u"ana"_s, u"s1"_s, rodada);
    apoio::raizNova();
    ASSERT_EQ(&servicos::sinapses().diarioDeBordo(), &diario);
    aguardar(std::move(anexando));
    const CadernoDaSinapse caderno = aguardar(servicos::sinapses().diarioDeBordo().ler(u"ana"_s, u"s1"_s));
    ASSERT_EQ(caderno.entradas.size(), 1);
    EXPECT_EQ(caderno.entradas[0].resumo, u"separei as fotos"_s);
    EXPECT_EQ(caderno.entradas[0].proximo, u"montar o álbum"_s);
}

} // namespace
