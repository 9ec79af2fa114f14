/*
 * Tests the service that connects destinations automatically: its saved switches, retries, parked
 * states, account changes and the watch on live connections, with the terminal's own listeners at
 * the end. The fixture installs a manual clock, opens a test store and gives the service a
 * scripted connect function, so a test decides when an attempt ends and how. A typical test queues
 * outcomes under a destination's key, switches it on, starts the service and moves the clock, then
 * checks state, pending retry and attempt count. The scripted attempts wait on that clock, so
 * awaiting one before moving the clock would never finish.
 */
#include "core/terminal/conexao_automatica.h"

#include "apoio/conexao_automatica_de_teste.h"
#include "apoio/permissoes_de_teste.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "core/base/assincrono.h"
#include "core/base/json.h"
#include "core/base/relogio.h"
#include "core/permissoes/permissoes.h"
#include "core/terminal/emulador.h"
#include "core/terminal/terminal.h"

#include <QDir>

#include <QCryptographicHash>

#include <gtest/gtest.h>
#include <map>
#include <random>

namespace {

using E = EstadoAutoConexao;

QString chave(const DestinoAutomatico& d) {
    return ConexaoAutomatica::chaveDe(d);
}

SessaoAutomatica falha(TipoDaFalhaSsh tipo) {
    SessaoAutomatica s;
    s.falha = tipo;
    return s;
}

SessaoAutomatica conectada() {
    SessaoAutomatica s;
    s.conectado = true;
    return s;
}

// The automatic connections of one account on the real settings store; the connect
// function answers, 100 ms later on the clock, the next scripted outcome of its key.
struct ConexaoAutomaticaTest : ::testing::Test {
    void SetUp() override {
        relogio = &relogio::RelogioManual::instalar();
        apoio::abrirStoreDeTeste();
        apoio::conexaoAutomaticaDoPrograma().reiniciar();
        trocarConta(conta);
        c().usarLoja();
        apoio::conexaoAutomaticaDoPrograma().anfitriao.conectar = [this](DestinoAutomatico d) -> QCoro::Task<SessaoAutomatica> {
            const QString k = chave(d);
            // Recorded before the wait, so tentativas counts attempts started, including those
            // that have not ended yet.
            tentativas << k;
            co_await relogio::esperar(100);
            QList<SessaoAutomatica>& fila = respostas[k];
            // An attempt the test did not script fails with an exception instead of passing for
            // one of the scripted outcomes.
            if (fila.isEmpty()) throw std::runtime_error("sem roteiro");
            co_return fila.takeFirst();
        };
    }
    void TearDown() override {
        apoio::conexaoAutomaticaDoPrograma().reiniciar();
        relogio::RelogioManual::desinstalar();
    }
    static ConexaoAutomatica& c() { return apoio::conexaoAutomaticaDoPrograma().conexoes(); }
    // The account signed in on this device, as the settings store keeps it.
    void trocarConta(const QString& nova) {
        conta = nova;
        // ASSERT_TRUE returns from this helper alone: a failed save is reported, but the calling
        // test goes on.
        ASSERT_TRUE(apoio::aguardar(servicos::store().setContaLocal(nova)));
    }
    void avancar(qint64 ms) {
        relogio->avancar(ms);
        QCoreApplication::processEvents();
    }
    // Reads the store directly, not the service, so it shows what was really saved. With nothing
    // saved for the account it gives a null Json.
    Json guardado() {
        const std::optional<QString> t = servicos::store().lerConexaoAutomatica(conta);
        return t ? json::ler(*t) : Json();
    }
    // Starts the service: its first attempts start once the switches are saved and end
    // 100 ms later.
    void iniciar(QList<DestinoAutomatico> destinos) {
        QCoro::Task<> t = c().iniciar(std::move(destinos));
        // The task ends at once when there is nothing to attempt; otherwise it is held by an
        // attempt waiting on the clock. Either one ends this loop, and the 100 ms that follow
        // release the attempt before the task is awaited.
        ASSERT_TRUE(apoio::girarAte([&] { return t.isReady() || relogio->pendentes() > 0; }));
        avancar(100);
        apoio::aguardar(std::move(t));
    }

    relogio::RelogioManual* relogio = nullptr;
    // Mixed case on purpose: the stored name must come from the lower-case form.
    QString conta = u"Ana@Exemplo.com"_qs;
    // Outcomes per key, taken from the front: {failure, connected} makes the first attempt fail
    // and the second succeed.
    std::map<QString, QList<SessaoAutomatica>> respostas;
    QStringList tentativas;
    const DestinoAutomatico servidor{u"Servidor.Local"_qs, u"root"_qs, 2222};
    // The key of servidor written out by hand, with the host in lower case, so the tests do not
    // depend on chaveDe to know it.
    const QString k = u"root@servidor.local:2222"_qs;
};

} // namespace

TEST(DestinoAutomatico, TheKeyLowersTheHostOnlyAndTrims) {
    EXPECT_EQ(chave({u" Servidor.Local "_qs, u" root "_qs, 2222}), u"root@servidor.local:2222");
    EXPECT_EQ(chave({u"HOST"_qs, u"u"_qs, 22}), chave({u"host"_qs, u"u"_qs, 22}));
    // User names that differ in case are different users, so they must not share a switch or a
    // state.
    EXPECT_NE(chave({u"h"_qs, u"Root"_qs, 22}), chave({u"h"_qs, u"root"_qs, 22}));
}

TEST_F(ConexaoAutomaticaTest, TheStoredNameIsThePrefixAndTheHashOfTheAccount) {
    EXPECT_EQ(Store::chaveConexaoAutomaticaParaTeste(conta),
              u"conexao_automatica_"_qs +
                  QString::fromLatin1(
                      QCryptographicHash::hash("ana@exemplo.com", QCryptographicHash::Sha256).toHex()));
}

TEST_F(ConexaoAutomaticaTest, SwitchesAreSavedAndOffStopsTheRetries) {
    apoio::aguardar(c().definir(servidor, true));
    // The global switch reads true though the test never set it, and the destination is saved
    // under its normalised key.
    EXPECT_EQ(guardado(),
              (Json{{"global", true}, {"destinos", {json::js(k)}}, {"desligadas", Json::array()}}));
    EXPECT_TRUE(tentativas.isEmpty()) << "switching on connects nothing by itself";
    respostas[k] = {falha(TipoDaFalhaSsh::passageira)};
    iniciar({servidor});
    // Shows there is a retry to cancel; without it the check after switching off would pass for
    // nothing.
    ASSERT_TRUE(c().temReligacaoParaTeste(k));
    apoio::aguardar(c().definir(servidor, false));
    EXPECT_FALSE(c().temReligacaoParaTeste(k));
    EXPECT_EQ(c().estadoDe(k), E::desligada);
    EXPECT_EQ(guardado()["desligadas"], Json::array({json::js(k)}));
    avancar(120'000);
    EXPECT_EQ(tentativas.size(), 1);
}

TEST_F(ConexaoAutomaticaTest, RefusedCredentialAndChangedHostKeyWaitForRetryNow) {
    struct Caso {
        const char* nome;
        TipoDaFalhaSsh tipo;
        E estado;
    };
    for (const Caso& caso : {Caso{"credential", TipoDaFalhaSsh::credencial, E::precisaEntrar},
                             Caso{"host key", TipoDaFalhaSsh::identidade, E::parada}}) {
        // Run by hand so that the second case starts with a fresh service and store. The fixture
        // object itself is the same, so the attempts of the first case have to be cleared as well.
        TearDown();
        SetUp();
        tentativas.clear();
        apoio::aguardar(c().definir(servidor, true));
        // The second outcome is for tentarAgora. Had the hour or the second start made an attempt,
        // it would have used this one up and the count would be 2.
        respostas[k] = {falha(caso.tipo), conectada()};
        iniciar({servidor});
        EXPECT_EQ(c().estadoDe(k), caso.estado) << caso.nome;
        EXPECT_FALSE(c().temReligacaoParaTeste(k)) << caso.nome;
        avancar(3'600'000);
        iniciar({servidor}); // a new start leaves it parked
        EXPECT_EQ(tentativas.size(), 1) << caso.nome;
        // Kept, not awaited: the attempt is now waiting on the clock, which is the moment when
        // conectando can be seen.
        QCoro::Task<> agora = c().tentarAgora(servidor);
        EXPECT_EQ(c().estadoDe(k), E::conectando) << caso.nome;
        avancar(100);
        apoio::aguardar(std::move(agora));
        EXPECT_EQ(c().estadoDe(k), E::conectada) << caso.nome;
    }
}

TEST_F(ConexaoAutomaticaTest, GlobalOffCancelsWaitsAndOnConnectsNothingUntilTheNextStart) {
    const DestinoAutomatico outro{u"b"_qs, u"u"_qs, 22};
    apoio::aguardar(c().definir(servidor, true));
    apoio::aguardar(c().definir(outro, true));
    respostas[k] = {falha(TipoDaFalhaSsh::passageira), conectada()};
    // One outcome is enough, as this destination is left out of the second start.
    respostas[chave(outro)] = {falha(TipoDaFalhaSsh::passageira)};
    iniciar({servidor, outro});
    ASSERT_TRUE(c().temReligacaoParaTeste(k));
    apoio::aguardar(c().definirGlobal(false));
    EXPECT_FALSE(c().ativaPara(k));
    EXPECT_FALSE(c().temReligacaoParaTeste(k));
    EXPECT_FALSE(c().temReligacaoParaTeste(chave(outro)));
    EXPECT_EQ(c().estadoDe(k), E::desligada);
    EXPECT_EQ(guardado()["global"], false);
    apoio::aguardar(c().definirGlobal(true));
    avancar(120'000);
    // One first attempt for each of the two destinations; neither the cancelled retries nor the
    // global switch coming back on added another.
    EXPECT_EQ(tentativas.size(), 2);
    EXPECT_EQ(c().estadoDe(k), E::desligada);
    iniciar({servidor});
    EXPECT_EQ(c().estadoDe(k), E::conectada);
}

TEST_F(ConexaoAutomaticaTest, ADestinationSwitchedOffStaysOffWhenUsedByHand) {
    apoio::aguardar(
        servicos::store().writeSshLastConnection(servidor.host, servidor.porta, servidor.usuario, 1));
    apoio::aguardar(c().definir(servidor, false));
    // Use by hand switches on a destination without a choice of its own, as novo shows below; here
    // the explicit off must win.
    apoio::aguardar(c().registrarUso(servidor));
    EXPECT_FALSE(c().ligadaPara(k));
    iniciar({servidor});
    EXPECT_TRUE(tentativas.isEmpty()) << "default-on never overrides an explicit off";
    const DestinoAutomatico novo{u"novo"_qs, u"u"_qs, 22};
    apoio::aguardar(c().registrarUso(novo));
    EXPECT_TRUE(c().ligadaPara(chave(novo)));
}

TEST_F(ConexaoAutomaticaTest,
       TwentyDestinationsWithRandomOutcomesAndAccountSwitchesKeepOnlyTheCurrentAccountsStates) {
    const QString contas[] = {u"ana@exemplo.com"_qs, u"bia@exemplo.com"_qs};
    QList<DestinoAutomatico> destinos;
    for (int i = 0; i < 20; ++i)
        destinos << DestinoAutomatico{u"h"_qs + QString::number(i), u"u"_qs, 22};
    // Both accounts have all 20 destinations on, so a state left over from the other account could
    // not be hidden by a switch that is off.
    for (const QString& outra : contas) {
        trocarConta(outra);
        for (const DestinoAutomatico& d : destinos)
            apoio::aguardar(c().definir(d, true));
    }
    trocarConta(contas[0]);
    // A fixed seed, so the generator gives the same sequence of numbers in each run.
    std::mt19937 sorte(20);
    QSet<QString> tentadasDesdeATroca;
    apoio::conexaoAutomaticaDoPrograma().anfitriao.conectar = [&](DestinoAutomatico d) -> QCoro::Task<SessaoAutomatica> {
        tentadasDesdeATroca.insert(chave(d));
        // From 50 to 3,049 ms, while a round moves the clock by at most 2,499 ms: an attempt can
        // outlive its round and end after the account has changed. Wait and outcome are both drawn
        // before the suspension, so the order in which attempts end does not alter the draws.
        const qint64 espera = 50 + qint64(sorte() % 3'000);
        const unsigned desfecho = sorte() % 4;
        co_await relogio::esperar(espera);
        if (desfecho == 0) co_return conectada();
        co_return falha(desfecho == 1   ? TipoDaFalhaSsh::credencial
                        : desfecho == 2 ? TipoDaFalhaSsh::identidade
                                        : TipoDaFalhaSsh::passageira);
    };
    int trocas = 0, comEstado = 0;
    for (int rodada = 0; rodada < 60; ++rodada) {
        // Rounds 0, 10 and so on up to 50. The start is let go, not awaited, because its attempts
        // need the clock that later lines move.
        if (rodada % 10 == 0) assincrono::soltar(c().iniciar(destinos), u"[teste] "_qs);
        if (sorte() % 7 == 0) {
            // The first change goes to contas[1], the second back to contas[0], and so on.
            trocarConta(contas[++trocas % 2]);
            tentadasDesdeATroca.clear();
            c().global(); // the next read loads the other account
        }
        if (sorte() % 9 == 0)
            assincrono::soltar(c().tentarAgora(destinos[int(sorte() % 20)]), u"[teste] "_qs);
        avancar(qint64(sorte() % 2'500));
        for (const DestinoAutomatico& d : destinos) {
            const E estado = c().estadoDe(chave(d));
            comEstado += estado != E::desligada;
            // A state other than desligada needs an attempt made since the last change of account;
            // the set was emptied then, so a state carried over fails here.
            if (estado != E::desligada)
                EXPECT_TRUE(tentadasDesdeATroca.contains(chave(d)))
                    << "round " << rodada << ": " << chave(d).toStdString()
                    << " has a state from another account";
        }
    }
    EXPECT_GE(trocas, 3);
    // Of 1,200 readings (60 rounds of 20 destinations) more than 100 must show a state, or the
    // check above would have had little to test.
    EXPECT_GT(comEstado, 100) << "the destinations did go through their states";
    // Every attempt still waiting ends here, while what it reads still exists.
    c().pararTudo();
    // Longer than the longest wait of 3,049 ms, so the coroutines resume while the locals they
    // captured by reference are alive.
    avancar(5'000);
}

namespace {

// A live connection is watched through its terminal's change notices: here the terminal's
// real shell stands for the connection (open: connected).
TEST_F(ConexaoAutomaticaTest, ALiveConnectionIsWatchedThroughItsTerminal) {
    apoio::reiniciarPermissoes();
    apoio::aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalLocal, Permissao::permitir));
    const std::shared_ptr<Terminal> t = servicos::terminais().de(u"auto:app"_qs);
    bool fechadoDePropósito = false;
    int conexoes = 0;
    apoio::conexaoAutomaticaDoPrograma().anfitriao.conectar = [&](DestinoAutomatico) -> QCoro::Task<SessaoAutomatica> {
        ++conexoes;
        SessaoAutomatica s;
        // The outcome follows the shell at the moment of the attempt: open gives a connection,
        // closed a transient failure.
        s.conectado = t->aberto();
        s.falha = s.conectado ? std::nullopt : std::optional(TipoDaFalhaSsh::passageira);
        s.terminal = t;
        // The closure holds its own shared pointer, so the terminal lives at least as long as the
        // session that asks about it.
        s.estaConectada = [t] { return t->aberto(); };
        s.foiDesconectada = [&fechadoDePropósito] { return fechadoDePropósito; };
        co_return s;
    };
    ASSERT_TRUE(apoio::aguardar(t->abrir(Zona{}, QDir::tempPath())));
    apoio::aguardar(c().definir(servidor, true));
    iniciar({servidor});
    ASSERT_EQ(c().estadoDe(k), E::conectada);
    EXPECT_TRUE(c().acompanhaParaTeste(k));
    // A change that leaves it connected changes nothing.
    t->limpar();
    EXPECT_EQ(c().estadoDe(k), E::conectada);

    // Lost: the shell ends by itself; a transient failure, retried on the schedule.
    t->emulador().digitar(u"exit\r"_qs);
    // The shell is a real process and ends in real time, so the event loop is turned here; moving
    // the manual clock would not end it.
    ASSERT_TRUE(apoio::girarAte([&] { return !t->aberto(); }));
    EXPECT_EQ(c().estadoDe(k), E::aguardando);
    EXPECT_EQ(c().tentativasDeParaTeste(k), 1);
    EXPECT_TRUE(c().temReligacaoParaTeste(k));
    EXPECT_FALSE(c().acompanhaParaTeste(k));
    // Opened again before the clock moves, so the retry finds the shell open and connects.
    ASSERT_TRUE(apoio::aguardar(t->abrir(Zona{}, QDir::tempPath())));
    avancar(2'000);
    ASSERT_TRUE(apoio::girarAte([&] { return c().estadoDe(k) == E::conectada; }));
    EXPECT_EQ(conexoes, 2);
    EXPECT_TRUE(c().acompanhaParaTeste(k));

    // Closed on purpose: parked, no retry.
    fechadoDePropósito = true;
    // The flag is already set when the shell closes, so the service, told of the change, finds a
    // deliberate end and not a loss.
    apoio::aguardar(t->fechar());
    EXPECT_EQ(c().estadoDe(k), E::parada);
    EXPECT_FALSE(c().temReligacaoParaTeste(k));
    EXPECT_FALSE(c().acompanhaParaTeste(k));
    avancar(60'000);
    EXPECT_EQ(conexoes, 2);

    // Switching the destination off stops the watch of a live connection.
    fechadoDePropósito = false;
    ASSERT_TRUE(apoio::aguardar(t->abrir(Zona{}, QDir::tempPath())));
    // The destination was parked by the deliberate close, so it takes an explicit request to
    // connect it. This connect function does not wait on the clock, so the task can be awaited
    // directly.
    apoio::aguardar(c().tentarAgora(servidor));
    ASSERT_TRUE(c().acompanhaParaTeste(k));
    apoio::aguardar(c().definir(servidor, false));
    EXPECT_FALSE(c().acompanhaParaTeste(k));
    apoio::aguardar(servicos::terminais().fecharTodos());
    apoio::reiniciarPermissoes();
}

TEST_F(ConexaoAutomaticaTest, AConnectionMadeByHandIsWatchedOnlyWhileItsDestinationIsOn) {
    apoio::reiniciarPermissoes();
    apoio::aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalLocal, Permissao::permitir));
    const std::shared_ptr<Terminal> t = servicos::terminais().de(u"manual"_qs);
    ASSERT_TRUE(apoio::aguardar(t->abrir(Zona{}, QDir::tempPath())));
    // Built here without the connect function, so it leaves no entry in tentativas.
    SessaoAutomatica aMao;
    aMao.conectado = true;
    aMao.terminal = t;
    aMao.estaConectada = [t] { return t->aberto(); };
    aMao.foiDesconectada = [] { return false; };

    // Not switched on: the service leaves it alone.
    c().observar(servidor, aMao);
    EXPECT_EQ(c().estadoDe(k), E::desligada);
    EXPECT_FALSE(c().acompanhaParaTeste(k));

    // On, waiting after a failed attempt: the connection by hand takes the place of the retry.
    apoio::aguardar(c().definir(servidor, true));
    respostas[k] = {falha(TipoDaFalhaSsh::passageira)};
    iniciar({servidor});
    ASSERT_TRUE(c().temReligacaoParaTeste(k));
    SessaoAutomatica caida = aMao;
    // Only the flag differs from aMao: estaConectada still answers true, so this shows that
    // observar heeds conectado.
    caida.conectado = false;
    c().observar(servidor, caida);
    EXPECT_EQ(c().estadoDe(k), E::aguardando) << "a session that is not connected is no news";
    c().observar(servidor, aMao);
    EXPECT_EQ(c().estadoDe(k), E::conectada);
    EXPECT_FALSE(c().temReligacaoParaTeste(k));
    EXPECT_EQ(c().tentativasDeParaTeste(k), 0);
    EXPECT_TRUE(c().acompanhaParaTeste(k));
    // Well past the time of the cancelled retry. Had it run, it would have been a second entry in
    // tentativas.
    avancar(60'000);
    EXPECT_EQ(tentativas.size(), 1);

    // Lost: retried like any automatic connection.
    t->emulador().digitar(u"exit\r"_qs);
    ASSERT_TRUE(apoio::girarAte([&] { return !t->aberto(); }));
    EXPECT_EQ(c().estadoDe(k), E::aguardando);
    EXPECT_TRUE(c().temReligacaoParaTeste(k));
    apoio::aguardar(servicos::terminais().fecharTodos());
    apoio::reiniciarPermissoes();
}

// Every listener of a terminal hears each change once, and one that stopped hears nothing.
TEST(OuvintesDoTerminal, EachListenerHearsTheChangesUntilItStops) {
    Terminal t{servicos::terminais()};
    int a = 0, b = 0;
    const int idA = t.ouvir([&] { ++a; });
    // Declared before the call because the listener needs its own number, which ouvir returns only
    // after taking the listener.
    int idB = 0;
    idB = t.ouvir([&] {
        ++b;
        // Stopping from inside its own notice is safe.
        t.deixarDeOuvir(idB);
    });
    // There is no failure to clear yet, so no notice goes out.
    t.limparFalha();
    EXPECT_EQ(a, 0) << "nothing changed";
    t.falha = u"x"_qs;
    t.limparFalha();
    t.limpar();
    // One notice from clearing the failure and one from limpar; setting falha directly gave none.
    // The second listener heard the first of them and stopped.
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
    t.deixarDeOuvir(idA);
    t.limpar();
    EXPECT_EQ(a, 2);
    t.dispose();
}

} // namespace
