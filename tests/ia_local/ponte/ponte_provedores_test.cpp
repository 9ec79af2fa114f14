/*
 * Runs the phone app and the computer's bridge in one process over loopback, and checks that the
 * chat's provider list follows the set of paired computers. Pairing, renaming or forgetting a
 * computer makes PonteCelularApp start a sync, which works through the callbacks handed over by
 * the in-memory store. The tests then read that store directly to see profiles, session keys and
 * how often each was written. Syncs run on the event loop, so a test has to turn the loop until
 * sincronizando() is false before it trusts what it reads.
 */
#include "ia_local/ponte/ponte_app.h"

#include "apoio/cofre_na_memoria.h"
#include "apoio/motor_da_ponte_simulado.h"
#include "apoio/tarefa.h"
#include "ia_local/ponte/ponte_pc.h"

#include <QCoro/QCoroTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The chat's providers and session keys, in memory.
struct ProvedoresNaMemoria {
    QList<ProviderProfile> perfis;
    QMap<QString, QString> chaves;
    // Incremented when a save takes effect, after any delay, so an unchanged count shows that a
    // sync saved nothing.
    int salvamentos = 0;
    int chavesGuardadas = 0;
    // At zero, salvar finishes without suspending; any other value holds a sync open for that
    // long.
    std::chrono::milliseconds demora{0};

    // The callbacks capture this, so the struct must stay in place and outlive whoever holds them.
    ProvedoresDoCelular servico() {
        ProvedoresDoCelular p;
        p.perfis = [this] { return perfis; };
        // The profile comes by value because the coroutine may sleep before using it. The wait
        // precedes the change, so readers see the old profile until it is over.
        p.salvar = [this](ProviderProfile perfil) -> QCoro::Task<> {
            if (demora.count()) co_await QCoro::sleepFor(demora);
            ++salvamentos;
            // Replacing by id keeps one entry per provider; the saved one moves to the end of the
            // list.
            perfis.removeIf([&](const ProviderProfile& q) { return q.id == perfil.id; });
            perfis.append(perfil);
        };
        p.remover = [this](QString id) -> QCoro::Task<> {
            perfis.removeIf([&](const ProviderProfile& q) { return q.id == id; });
            co_return;
        };
        p.guardarChave = [this](const QString& id, const QString& chave) {
            ++chavesGuardadas;
            chaves[id] = chave;
        };
        p.esquecerChave = [this](const QString& id) { chaves.remove(id); };
        return p;
    }
    // The pointer goes into the list and is good only until the next save or removal, so the tests
    // ask again after each sync.
    const ProviderProfile* perfil(const QString& id) const {
        for (const ProviderProfile& p : perfis)
            if (p.id == id) return &p;
        return nullptr;
    }
};

class ProvedoresDaPonte : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pasta.isValid());
        pc = std::make_unique<PonteDoPc>([](bool) -> QCoro::Task<> { co_return; },
                                         []() -> QCoro::Task<Json> { co_return Json::object(); },
                                         [this] { return motor.visao(); });
        // Port 0 lets the system choose a free one, which convite() reads back.
        pc->definirEscutaParaTeste(QHostAddress::LocalHost, 0, 0);
        apoio::aguardar(pc->carregar(pasta.path()));
        apoio::aguardar(pc->definirUsarNoCelular(true, true));
        // One left over from an earlier run, for a computer no longer paired, and one of the
        // person's own.
        ProviderProfile velho;
        velho.id = u"ponte-pc-velho"_s;
        velho.name = u"IA do meu PC (velho)"_s;
        ProviderProfile meu;
        meu.id = u"meu-openai"_s;
        // Seeded before the app exists, so its first sync already finds both the leftover and the
        // person's own provider.
        provedores.perfis = {velho, meu};
        provedores.chaves[u"ponte-pc-velho"_s] = u"x"_s;
        app = std::make_unique<PonteCelularApp>(
            std::make_unique<PonteDoCelular>(
                std::make_unique<CofreDoSistema>(cofre, [] { return std::optional<QString>(u"conta-1"_s); })),
            provedores.servico());
    }
    void TearDown() override {
        // The phone side ends first, and the loop turns until no sync is running, since a sync
        // still uses the app and the store. Only then does the computer close, and its sessions
        // must reach zero before it is destroyed.
        apoio::aguardar(app->ponte().encerrar());
        apoio::girarAte([&] { return !app->sincronizando(); }, 10'000);
        app.reset();
        apoio::aguardar(pc->encerrar());
        apoio::girarAte([&] { return pc->sessoesAtivas() == 0; }, 10'000);
        pc.reset();
    }
    QString convite() {
        ConviteDaPonte c = apoio::aguardar(pc->novoConvite());
        // Replaces the invite's addresses with loopback and the port really in use, so pairing
        // does not depend on the machine's network.
        c.e = {u"127.0.0.1:"_s + QString::number(pc->portaEmUso().value_or(1))};
        return c.texto();
    }

    // Members are destroyed in reverse order: the engine, the vault and the store come before pc
    // and app, whose callbacks point at them.
    QTemporaryDir pasta;
    apoio::MotorDaPonteSimulado motor;
    apoio::CofreNaMemoria cofre;
    ProvedoresNaMemoria provedores;
    std::unique_ptr<PonteDoPc> pc;
    std::unique_ptr<PonteCelularApp> app;
};

} // namespace

TEST_F(ProvedoresDaPonte, UmProvedorPorPcComOServidorDeBolsoEAChaveSoNaMemoria) {
    EXPECT_EQ(app->bolso().porta(), std::nullopt);
    const PcPareado pareado = apoio::aguardar(app->ponte().parear(convite(), u"Telefone"_s));
    const QString id = u"ponte-pc-"_s + pareado.pc;
    // Seeing the profile is not enough, because the sync may still have steps to do; both
    // conditions must hold.
    ASSERT_TRUE(apoio::girarAte([&] { return provedores.perfil(id) && !app->sincronizando(); }, 20'000));
    ASSERT_TRUE(app->bolso().porta().has_value());
    const ProviderProfile& p = *provedores.perfil(id);
    EXPECT_EQ(p.name, u"IA do meu PC ("_s + pareado.nome + u")"_s);
    EXPECT_EQ(p.kind, ProviderKind::openai);
    // The computer's id is part of the path, which lets a single local port tell computers apart.
    EXPECT_EQ(p.baseUrl, u"http://127.0.0.1:"_s + QString::number(*app->bolso().porta()) + u"/"_s +
                             pareado.pc + u"/v1"_s);
    EXPECT_EQ(p.model, u"pc"_s) << "até o PC contar seu modelo";
    EXPECT_EQ(p.models, QStringList{u"pc"_s});
    EXPECT_FALSE(p.supportsVision);
    EXPECT_EQ(p.presetId, std::optional<QString>(u"lumora-local"_s));
    EXPECT_EQ(provedores.perfil(u"ponte-pc-velho"_s), nullptr) << "o de um PC que não está mais pareado sai";
    EXPECT_FALSE(provedores.chaves.contains(u"ponte-pc-velho"_s));
    EXPECT_NE(provedores.perfil(u"meu-openai"_s), nullptr);
    // The key is the pocket server's token, as a session key only: never in the secret store.
    EXPECT_EQ(provedores.chaves.value(id), app->bolso().token());
    for (auto it = cofre.itens.cbegin(); it != cofre.itens.cend(); ++it)
        EXPECT_FALSE(it.value().contains(app->bolso().token())) << it.key().toStdString();

    // The computer reports its model: the next sync takes it; a sync with nothing new saves nothing.
    apoio::aguardar(app->atualizar());
    ASSERT_TRUE(apoio::girarAte(
        [&] { return provedores.perfil(id)->model == u"modelo-local" && !app->sincronizando(); }, 20'000));
    EXPECT_EQ(provedores.perfil(id)->models, QStringList{u"modelo-local"_s});
    const int salvos = provedores.salvamentos;
    apoio::aguardar(app->sincronizarProvedoresParaTeste());
    EXPECT_EQ(provedores.salvamentos, salvos);

    // Forgetting the last computer removes its provider and stops the pocket server.
    apoio::aguardar(app->ponte().esquecer(pareado.pc));
    ASSERT_TRUE(apoio::girarAte([&] { return !provedores.perfil(id) && !app->sincronizando(); }, 20'000));
    EXPECT_EQ(app->bolso().porta(), std::nullopt);
    EXPECT_FALSE(provedores.chaves.contains(id));
    EXPECT_NE(provedores.perfil(u"meu-openai"_s), nullptr);
}

TEST_F(ProvedoresDaPonte, MudancasDuranteUmaSincronizacaoTemMaisUmaDepois) {
    const PcPareado pareado = apoio::aguardar(app->ponte().parear(convite(), u"Telefone"_s));
    const QString id = u"ponte-pc-"_s + pareado.pc;
    ASSERT_TRUE(apoio::girarAte([&] { return provedores.perfil(id) && !app->sincronizando(); }, 20'000));

    // A slow save keeps a sync running while the computer is renamed twice: the running sync
    // does not see the newest name, one more sync after it does.
    provedores.demora = 300ms;
    const int antes = provedores.chavesGuardadas;
    // The cast and the reference change the bridge's own list rather than a copy. Emitting the
    // signal by hand then places each change exactly, with no network in between.
    auto& lista = const_cast<QList<PcPareado>&>(app->ponte().pcs());
    lista[0].nome = u"Casa"_s;
    Q_EMIT app->ponte().mudou();
    // The sync has started before the emit returns and is now held in the 300 ms save, carrying
    // the name "Casa".
    ASSERT_TRUE(app->sincronizando());
    lista[0].nome = u"Escritório"_s;
    Q_EMIT app->ponte().mudou();
    lista[0].nome = u"Escritório 2"_s;
    Q_EMIT app->ponte().mudou();
    ASSERT_TRUE(apoio::girarAte([&] { return !app->sincronizando(); }, 20'000));
    // Three signals give two syncs: one for "Casa", and one for both later names, which reads only
    // the last.
    EXPECT_EQ(provedores.chavesGuardadas - antes, 2) << "a primeira e mais uma, não uma por mudança";
    EXPECT_EQ(provedores.perfil(id)->name, u"IA do meu PC (Escritório 2)"_s);
}
