/*
 * Drives a pool that lends loaded models to API requests, with a fake loader in place of real
 * engines and a clock moved by hand. Acquiring a profile by id loads it if needed and yields a
 * hold with the destination's address and key; giving the hold back leaves the profile loaded but
 * idle. Idle profiles are unloaded when a new one needs their place, and refusals carry a status,
 * a code and a message. The loader's two lists show what was loaded and unloaded, in order.
 */
#include "ia_local/servidor_local/modelos_api_local.h"

#include "apoio/tarefa.h"
#include "core/base/relogio.h"
#include "core/base/sinal_de_fim.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

ModeloApiLocal perfilApi(const QString& id, qint64 ram = 100, qint64 vram = 0, bool embedding = false) {
    return ModeloApiLocal{id, ram, vram, false, embedding};
}

// A loader that counts loads and unloads per profile; a load may be held until released.
struct CarregadorDoPool {
    // Ids are appended in call order, so a test can check the sequence of unloads as well as their
    // number.
    QStringList carregou;
    QStringList liberou;
    std::map<QString, DestinoApiLocal> destinos; // a forged destination per profile
    // A profile with an entry here stays in loading until the test completes its signal; the
    // others load without waiting.
    std::map<QString, std::shared_ptr<SinalDeFim>> seguros;

    // The returned function and each unloader keep a pointer to this object, so it must outlive
    // the pool. The tests declare it before the pool for that reason.
    ModelosApiLocal::Carregar funcao() {
        return [this](ModeloApiLocal m) -> QCoro::Task<DestinoApiLocal> {
            // Noted before the wait, so a test can tell that a held load has begun.
            carregou << m.id;
            if (auto s = seguros.find(m.id); s != seguros.end()) co_await s->second->aguardar();
            DestinoApiLocal d;
            if (auto f = destinos.find(m.id); f != destinos.end())
                d = f->second;
            else {
                d.uri = QUrl(u"http://127.0.0.1:5000/v1"_s);
                d.chave = u"chave-do-motor"_s;
            }
            // The unloader runs long after this coroutine has ended, so it carries its own copy of
            // the id.
            const QString id = m.id;
            // Set on forged destinations too, so that the unloading of a refused one is also
            // counted.
            d.liberar = [this, id]() -> QCoro::Task<> {
                liberou << id;
                co_return;
            };
            co_return d;
        };
    }
};

// Returns the refusal for the caller to inspect. If the acquisition succeeds, the test is marked
// as failed and a failure with status 0 comes back, which matches none of the expected ones.
FalhaApiLocal falhaDoPool(ModelosApiLocal& pool, const QString& id) {
    try {
        apoio::aguardar(pool.adquirir(id));
    } catch (const FalhaApiLocal& f) {
        return f;
    }
    ADD_FAILURE() << "acquired " << id.toStdString();
    return FalhaApiLocal(0, {}, {});
}

class ModelosApiLocalTest : public ::testing::Test {
protected:
    void SetUp() override { relogio::RelogioManual::instalar(); }
    void TearDown() override { relogio::RelogioManual::desinstalar(); }
    // Time stands still unless a test calls this, so two releases without a call in between happen
    // at the same instant.
    void passar(qint64 ms) { relogio::RelogioManual::atual()->avancar(ms); }
};

} // namespace

TEST(NomeSeguroDoModeloApi, TurnsAliasesIntoApiNames) {
    // Letters become lowercase, other unsupported characters turn into hyphens, and leading
    // punctuation goes. In the accented case both non-ASCII letters are replaced and then stripped
    // from the front, leaving only o. A name with nothing left gets the fallback, and 200 letters
    // are cut to 145.
    const struct {
        QString apelido;
        QString esperado;
    } casos[] = {
        {u"Qwen2.5 Coder 7B"_s, u"qwen2.5-coder-7b"_s},
        {u"...!!"_s, u"modelo-local"_s},
        {u""_s, u"modelo-local"_s},
        {u"--_Llama 3"_s, u"llama-3"_s},
        {u"Gemma:2b/it"_s, u"gemma-2b-it"_s},
        {u"Ção"_s, u"o"_s},
        {QString(200, u'a'), QString(145, u'a')},
    };
    for (const auto& c : casos)
        EXPECT_EQ(nomeSeguroDoModeloApi(c.apelido), c.esperado) << c.apelido.toStdString();
}

TEST(ModelosApiLocalDescritor, RefusesBadIdsRepeatsAndNegativeSizes) {
    // One broken rule per list: an uppercase letter, a leading hyphen, an empty id, 181
    // characters, a repeated id, negative RAM and negative VRAM.
    const QList<QList<ModeloApiLocal>> ruins{
        {perfilApi(u"Maiusculo"_s)},     {perfilApi(u"-comeca-mal"_s)},          {perfilApi(u""_s)},
        {perfilApi(QString(181, u'a'))}, {perfilApi(u"a"_s), perfilApi(u"a"_s)}, {perfilApi(u"a"_s, -1)},
        {perfilApi(u"a"_s, 0, -1)},
    };
    for (const auto& lista : ruins) {
        try {
            // The check belongs to the constructor, so a bad list never yields a pool. The loader
            // can be empty because nothing is acquired.
            ModelosApiLocal pool({}, lista, 1000, 1000);
            ADD_FAILURE() << "accepted " << lista.first().id.toStdString();
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Invalid model descriptor");
        }
    }
    // The longest id allowed has 180 characters; dots, underscores, colons and hyphens are fine
    // after the first character.
    ModelosApiLocal bom({}, {perfilApi(QString(180, u'a')), perfilApi(u"b.c_d:e-f"_s)}, 1000, 1000);
    EXPECT_EQ(bom.modelos().size(), 2);
}

TEST_F(ModelosApiLocalTest, AFifthProfileEvictsTheLeastRecentlyUsedIdleOne) {
    CarregadorDoPool c;
    // Five profiles of 100 use 500 of the 10'000 budget, so what forces the unloading here is the
    // limit of four loaded profiles, not memory.
    ModelosApiLocal pool(
        c.funcao(),
        {perfilApi(u"a"_s), perfilApi(u"b"_s), perfilApi(u"c"_s), perfilApi(u"d"_s), perfilApi(u"e"_s)},
        10'000, 0);
    // The holds are kept so that all four profiles stay busy until the loop below gives them back
    // in a chosen order.
    std::map<QString, UsoModeloApi> usos;
    for (const QString id : {u"a"_s, u"b"_s, u"c"_s, u"d"_s}) {
        usos.emplace(id, apoio::aguardar(pool.adquirir(id)));
        passar(10);
    }
    EXPECT_EQ(pool.carregados(), (QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s}));
    // Given back in the order c, a, d, b: c is the least recently used.
    for (const QString id : {u"c"_s, u"a"_s, u"d"_s, u"b"_s}) {
        usos.at(id).liberar();
        passar(10);
    }
    UsoModeloApi e = apoio::aguardar(pool.adquirir(u"e"_s));
    EXPECT_EQ(c.liberou, QStringList{u"c"_s});
    // The list does not follow recent use: d was given back before b, yet b still comes first.
    EXPECT_EQ(pool.carregados(), (QStringList{u"a"_s, u"b"_s, u"d"_s, u"e"_s}));
    EXPECT_EQ(e.destino.chave, u"chave-do-motor"_s);

    // Four busy profiles: the next one is refused and nothing is unloaded.
    auto a = apoio::aguardar(pool.adquirir(u"a"_s));
    auto b = apoio::aguardar(pool.adquirir(u"b"_s));
    auto d = apoio::aguardar(pool.adquirir(u"d"_s));
    // c was unloaded above and needs a place again, but a, b, d and e are all held, so there is no
    // idle profile to give way.
    const FalhaApiLocal f = falhaDoPool(pool, u"c"_s);
    EXPECT_EQ(f.status, 429);
    EXPECT_EQ(f.codigo, u"models_busy"_s);
    EXPECT_EQ(f.mensagem, u"Loaded models are busy. Try again later."_s);
    EXPECT_EQ(c.liberou, QStringList{u"c"_s});
}

TEST_F(ModelosApiLocalTest, EqualTimesEvictTheOneLoadedFirstAndMemoryCountsToo) {
    CarregadorDoPool c;
    // Two profiles take 800 of 1000 RAM and 20 of 25 VRAM. A third would bring them to 1200 and
    // 30, and unloading one is enough to return to 800 and 20.
    ModelosApiLocal pool(c.funcao(),
                         {perfilApi(u"a"_s, 400, 10), perfilApi(u"b"_s, 400, 10), perfilApi(u"c"_s, 400, 10)},
                         1000, 25);
    apoio::aguardar(pool.adquirir(u"a"_s)).liberar();
    apoio::aguardar(pool.adquirir(u"b"_s)).liberar();
    // Both given back at the same moment; a third does not fit the budget beside both.
    apoio::aguardar(pool.adquirir(u"c"_s)).liberar();
    EXPECT_EQ(c.liberou, QStringList{u"a"_s});
    EXPECT_EQ(pool.carregados(), (QStringList{u"b"_s, u"c"_s}));
}

TEST_F(ModelosApiLocalTest, AProfileOverTheWholeBudgetUnloadsNothing) {
    CarregadorDoPool c;
    // grande breaks the RAM limit alone, 2000 against 1000, and gpu the VRAM limit alone, 99
    // against 50. Unloading a could not make either fit, so it must stay.
    ModelosApiLocal pool(c.funcao(),
                         {perfilApi(u"a"_s, 100), perfilApi(u"grande"_s, 2000), perfilApi(u"gpu"_s, 1, 99)},
                         1000, 50);
    apoio::aguardar(pool.adquirir(u"a"_s)).liberar();
    for (const QString id : {u"grande"_s, u"gpu"_s}) {
        const FalhaApiLocal f = falhaDoPool(pool, id);
        EXPECT_EQ(f.status, 503);
        EXPECT_EQ(f.codigo, u"insufficient_memory"_s);
        EXPECT_EQ(f.mensagem, u"Model exceeds the safe memory budget."_s);
    }
    EXPECT_TRUE(c.liberou.isEmpty());
    const FalhaApiLocal desconhecido = falhaDoPool(pool, u"nenhum"_s);
    EXPECT_EQ(desconhecido.status, 404);
    EXPECT_EQ(desconhecido.codigo, u"model_not_found"_s);
    EXPECT_EQ(desconhecido.mensagem, u"Choose a model from GET /v1/models."_s);
}

TEST_F(ModelosApiLocalTest, OneRequestAtATimePerProfileAndAHoldGoesBackOnce) {
    CarregadorDoPool c;
    ModelosApiLocal pool(c.funcao(), {perfilApi(u"a"_s), perfilApi(u"b"_s)}, 1000, 0);
    UsoModeloApi primeiro = apoio::aguardar(pool.adquirir(u"a"_s));
    // The code is model_busy, for the one profile asked for; models_busy is the answer when the
    // loaded profiles leave no place for another.
    const FalhaApiLocal f = falhaDoPool(pool, u"a"_s);
    EXPECT_EQ(f.status, 429);
    EXPECT_EQ(f.codigo, u"model_busy"_s);
    EXPECT_EQ(f.mensagem, u"This model is busy. Try again later."_s);
    primeiro.liberar();
    UsoModeloApi segundo = apoio::aguardar(pool.adquirir(u"a"_s));
    // The first hold's second release must not free the second hold.
    primeiro.liberar();
    EXPECT_EQ(falhaDoPool(pool, u"a"_s).codigo, u"model_busy"_s);
    segundo.liberar();
    // One load serves both holds, because giving a hold back does not unload the profile.
    EXPECT_EQ(c.carregou, QStringList{u"a"_s});
}

TEST_F(ModelosApiLocalTest, ADestinationOffLoopbackOrWithoutKeyIsUnloadedAndRefused) {
    const struct {
        const char* nome;
        QString uri;
        QString chave;
    } casos[] = {
        {"outro host", u"http://192.168.0.9:5000/v1"_s, u"k"_s},
        {"localhost", u"http://localhost:5000/v1"_s, u"k"_s},
        {"https", u"https://127.0.0.1:5000/v1"_s, u"k"_s},
        {"outro caminho", u"http://127.0.0.1:5000/v2"_s, u"k"_s},
        {"consulta", u"http://127.0.0.1:5000/v1?x=1"_s, u"k"_s},
        {"usuario", u"http://eu@127.0.0.1:5000/v1"_s, u"k"_s},
        {"sem chave", u"http://127.0.0.1:5000/v1"_s, u""_s},
    };
    for (const auto& caso : casos) {
        CarregadorDoPool c;
        c.destinos[u"a"_s] = DestinoApiLocal{QUrl(caso.uri), caso.chave, std::nullopt, {}, {}};
        ModelosApiLocal pool(c.funcao(), {perfilApi(u"a"_s)}, 1000, 0);
        const FalhaApiLocal f = falhaDoPool(pool, u"a"_s);
        EXPECT_EQ(f.status, 503) << caso.nome;
        EXPECT_EQ(f.codigo, u"invalid_backend"_s) << caso.nome;
        EXPECT_EQ(f.mensagem, u"Local backend unavailable."_s) << caso.nome;
        // The address is known only after the load, so a refused destination has already been
        // loaded and must be unloaded again.
        EXPECT_EQ(c.liberou, QStringList{u"a"_s}) << caso.nome;
        EXPECT_TRUE(pool.carregados().isEmpty()) << caso.nome;
    }
}

TEST_F(ModelosApiLocalTest, AcquisitionsWaitBehindASlowLoadAndClosingStopsTheQueue) {
    CarregadorDoPool c;
    auto seguro = std::make_shared<SinalDeFim>();
    c.seguros[u"lento"_s] = seguro;
    ModelosApiLocal pool(c.funcao(), {perfilApi(u"a"_s), perfilApi(u"lento"_s), perfilApi(u"b"_s)}, 1000, 0);
    apoio::aguardar(pool.adquirir(u"a"_s)).liberar();

    std::optional<UsoModeloApi> lento;
    // Unset means the request is still waiting, an empty text that it succeeded, and any other
    // text is the failure code.
    std::optional<QString> falhaDoA, falhaDoB;
    // The id is taken by value because the coroutine may be suspended long after the caller's
    // temporary is gone.
    auto pedir = [&pool](QString id, std::optional<QString>& falha) -> QCoro::Task<> {
        try {
            UsoModeloApi u = co_await pool.adquirir(id);
            u.liberar();
            falha = u""_s;
        } catch (const FalhaApiLocal& f) {
            falha = f.codigo;
        }
    };
    auto tarefaLenta = [&]() -> QCoro::Task<> {
        try {
            lento = co_await pool.adquirir(u"lento"_s);
        } catch (const FalhaApiLocal& f) {
            lento.reset();
        }
    };
    // The order matters: the slow load has to be under way before a is asked for, or a, already
    // loaded, would be handed out at once.
    auto t1 = tarefaLenta();
    auto t2 = pedir(u"a"_s, falhaDoA);
    ASSERT_TRUE(apoio::girarAte([&] { return c.carregou.contains(u"lento"_s); }));
    // One more round of events gives the request for a the chance to finish, if it were not
    // waiting.
    QCoreApplication::processEvents();
    // A loaded profile waits behind the load in progress.
    EXPECT_FALSE(falhaDoA.has_value());
    // Closing now: the queued acquisition fails, and the destination the slow load produces is
    // unloaded at once.
    bool fechou = false;
    auto fechar = [&]() -> QCoro::Task<> {
        co_await pool.fechar();
        fechou = true;
    };
    auto t3 = fechar();
    // Asked for after closing has begun and while the slow load is still held, so b must fail
    // without ever reaching the loader.
    auto t4 = pedir(u"b"_s, falhaDoB);
    seguro->completar();
    ASSERT_TRUE(apoio::girarAte([&] { return fechou && falhaDoA && falhaDoB; }));
    EXPECT_FALSE(lento.has_value());
    EXPECT_EQ(*falhaDoA, u"server_stopped"_s);
    EXPECT_EQ(*falhaDoB, u"server_stopped"_s);
    // The late destination is unloaded first, as soon as its load ends, and the idle a follows.
    EXPECT_EQ(c.liberou, (QStringList{u"lento"_s, u"a"_s}));
    EXPECT_TRUE(pool.carregados().isEmpty());
    EXPECT_FALSE(c.carregou.contains(u"b"_s));
}
