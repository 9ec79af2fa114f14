#include "core/conexao_automatica.h"

#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/assincrono.h"
#include "core/json.h"
#include "core/relogio.h"

#include <QCryptographicHash>
#include <QMetaObject>
#include <QObject>

#include <deque>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <random>

namespace {

using E = EstadoAutoConexao;

// The far side of the connect function: per destination key, what the next attempts
// answer, each after 100 ms on the clock.
struct Lado {
    std::map<QString, QList<SessaoAutomatica>> respostas;
    QStringList tentativas;
};

SessaoAutomatica falha(TipoDaFalhaSsh tipo) {
    SessaoAutomatica s;
    s.falha = tipo;
    return s;
}

// A connected terminal whose liveness the test switches; a change of its name is its
// change notice.
struct Terminal {
    QObject objeto;
    bool viva = true;
    bool fechadaPeloTerminal = false;
    SessaoAutomatica sessao() {
        SessaoAutomatica s;
        s.conectada = true;
        s.terminal = &objeto;
        s.ouvir = [this](std::function<void()> f) {
            return QObject::connect(&objeto, &QObject::objectNameChanged, &objeto, std::move(f));
        };
        s.viva = [this] { return viva; };
        s.fechadaPeloTerminal = [this] { return fechadaPeloTerminal; };
        return s;
    }
    void avisar() { objeto.setObjectName(objeto.objectName() + u'x'); }
};

struct ConexaoAutomaticaTest : ::testing::Test {
    void SetUp() override {
        relogio = &relogio::RelogioManual::instalar();
        apoio::abrirStoreDeTeste();
        c()._reiniciarParaTeste();
        c().chaveDaConta = [this] { return conta; };
        c().ler = [](const QString& conta) { return Store::instancia().lerConexaoAutomatica(conta); };
        c().gravar = [](QString conta, QString texto) {
            return Store::instancia().gravarConexaoAutomatica(std::move(conta), std::move(texto));
        };
        c().ligadaPorPadrao = [](const DestinoAutomatico& d) {
            return Store::instancia().readSshLastConnection(d.host, d.porta, d.usuario).has_value();
        };
        c().conectar = [this](DestinoAutomatico d) -> QCoro::Task<SessaoAutomatica> {
            const QString k = d.chave();
            lado.tentativas << k;
            co_await relogio::esperar(100);
            QList<SessaoAutomatica>& fila = lado.respostas[k];
            if (fila.isEmpty()) throw std::runtime_error("sem roteiro");
            co_return fila.takeFirst();
        };
    }
    void TearDown() override {
        c()._reiniciarParaTeste();
        relogio::RelogioManual::desinstalar();
    }
    static ConexaoAutomatica& c() { return ConexaoAutomatica::instance(); }
    // Advances the clock and lets the woken coroutines run.
    void avancar(qint64 ms) {
        relogio->avancar(ms);
        QCoreApplication::processEvents();
    }
    void usadoAntes(const DestinoAutomatico& d) {
        apoio::aguardar(Store::instancia().writeSshLastConnection(d.host, d.porta, d.usuario, 1));
    }
    Json guardado() {
        const std::optional<QString> t = Store::instancia().lerConexaoAutomatica(conta);
        return t ? json::ler(*t) : Json();
    }
    // Starts the service: its first attempts start once the switches are saved and end
    // 100 ms later.
    void iniciar(QList<DestinoAutomatico> destinos) {
        QCoro::Task<> t = c().iniciar(std::move(destinos));
        ASSERT_TRUE(apoio::girarAte([&] { return t.isReady() || relogio->pendentes() > 0; }));
        avancar(100);
        apoio::aguardar(std::move(t));
    }

    relogio::RelogioManual* relogio = nullptr;
    QString conta = u"Ana@Exemplo.com"_qs;
    Lado lado;
    const DestinoAutomatico servidor{u"Servidor.Local"_qs, u"root"_qs, 2222};
    const QString k = u"root@servidor.local:2222"_qs;
};

} // namespace

TEST(DestinoAutomatico, TheKeyLowersTheHostOnlyAndTrims) {
    EXPECT_EQ((DestinoAutomatico{u" Servidor.Local "_qs, u" root "_qs, 2222}.chave()),
              u"root@servidor.local:2222");
    EXPECT_EQ((DestinoAutomatico{u"HOST"_qs, u"u"_qs, 22}.chave()),
              (DestinoAutomatico{u"host"_qs, u"u"_qs, 22}.chave()));
    EXPECT_NE((DestinoAutomatico{u"h"_qs, u"Root"_qs, 22}.chave()),
              (DestinoAutomatico{u"h"_qs, u"root"_qs, 22}.chave()));
}

TEST_F(ConexaoAutomaticaTest, AFirstStartSwitchesOnADestinationUsedBeforeSavesItAndConnects) {
    const DestinoAutomatico nunca{u"outro"_qs, u"u"_qs, 22};
    usadoAntes(servidor);
    Terminal t;
    lado.respostas[k] = {t.sessao()};
    iniciar({servidor, nunca});
    EXPECT_EQ(lado.tentativas, QStringList{k});
    EXPECT_EQ(c().estadoDe(k), E::conectada);
    EXPECT_EQ(c().estadoDe(nunca.chave()), E::desligada);
    EXPECT_EQ(guardado(),
              (Json{{"global", true}, {"destinos", {json::js(k)}}, {"desligadas", Json::array()}}));
    // The stored name is the prefix and the SHA-256 of the trimmed, lower-case account.
    EXPECT_EQ(Store::_chaveConexaoAutomatica(conta),
              u"conexao_automatica_"_qs +
                  QString::fromLatin1(
                      QCryptographicHash::hash("ana@exemplo.com", QCryptographicHash::Sha256).toHex()));
}

TEST_F(ConexaoAutomaticaTest, PassingFailuresWaitTwoFiveTenTwentyThirtyThenSixtySeconds) {
    apoio::aguardar(c().definir(servidor, true));
    lado.respostas[k] = QList<SessaoAutomatica>(8, falha(TipoDaFalhaSsh::passageira));
    iniciar({servidor});
    for (const qint64 espera : {2'000, 5'000, 10'000, 20'000, 30'000, 60'000, 60'000}) {
        const int antes = int(lado.tentativas.size());
        EXPECT_EQ(c().estadoDe(k), E::aguardando);
        avancar(espera - 1);
        EXPECT_EQ(lado.tentativas.size(), antes) << espera;
        avancar(1);
        EXPECT_EQ(lado.tentativas.size(), antes + 1) << espera;
        EXPECT_EQ(c().estadoDe(k), E::conectando);
        avancar(100);
    }
}

TEST_F(ConexaoAutomaticaTest, RefusedCredentialAndChangedHostKeyParkWithoutATimerUntilRetryNow) {
    struct Caso {
        const char* nome;
        TipoDaFalhaSsh tipo;
        E estado;
    };
    for (const Caso& caso : {Caso{"credential", TipoDaFalhaSsh::credencial, E::precisaEntrar},
                             Caso{"host key", TipoDaFalhaSsh::identidade, E::parada}}) {
        TearDown();
        SetUp();
        lado = {};
        apoio::aguardar(c().definir(servidor, true));
        Terminal t;
        lado.respostas[k] = {falha(caso.tipo), t.sessao()};
        iniciar({servidor});
        EXPECT_EQ(c().estadoDe(k), caso.estado) << caso.nome;
        EXPECT_FALSE(c()._temReligacao(k)) << caso.nome;
        avancar(3'600'000);
        EXPECT_EQ(lado.tentativas.size(), 1) << caso.nome;
        // A new start leaves it parked; only the person's retry tries again, at once.
        iniciar({servidor});
        EXPECT_EQ(lado.tentativas.size(), 1) << caso.nome;
        QCoro::Task<> agora = c().tentarAgora(servidor);
        EXPECT_EQ(c().estadoDe(k), E::conectando) << caso.nome;
        avancar(100);
        apoio::aguardar(std::move(agora));
        EXPECT_EQ(c().estadoDe(k), E::conectada) << caso.nome;
    }
}

TEST_F(ConexaoAutomaticaTest, AWatchedConnectionThatDropsRetriesAndOneClosedFromTheTerminalPauses) {
    apoio::aguardar(c().definir(servidor, true));
    Terminal primeiro, segundo;
    lado.respostas[k] = {primeiro.sessao(), segundo.sessao()};
    iniciar({servidor});
    ASSERT_EQ(c().estadoDe(k), E::conectada);
    primeiro.avisar(); // still alive: nothing changes
    EXPECT_EQ(c().estadoDe(k), E::conectada);
    primeiro.viva = false;
    primeiro.avisar();
    EXPECT_EQ(c().estadoDe(k), E::aguardando);
    EXPECT_EQ(c()._tentativasDe(k), 1);
    avancar(2'000);
    avancar(100);
    EXPECT_EQ(c().estadoDe(k), E::conectada);
    EXPECT_EQ(c()._tentativasDe(k), 0);
    primeiro.avisar(); // the old terminal is no longer heard
    EXPECT_EQ(c().estadoDe(k), E::conectada);
    segundo.viva = false;
    segundo.fechadaPeloTerminal = true;
    segundo.avisar();
    EXPECT_EQ(c().estadoDe(k), E::parada);
    EXPECT_FALSE(c()._temReligacao(k));
}

TEST_F(ConexaoAutomaticaTest, AnAccountChangeMidAttemptDropsItsOutcomeAndLoadsTheOtherAccount) {
    apoio::aguardar(c().definir(servidor, true));
    Terminal t;
    lado.respostas[k] = {t.sessao()};
    QCoro::Task<> inicio = c().iniciar({servidor});
    EXPECT_EQ(c().estadoDe(k), E::conectando);
    conta = u"bia@exemplo.com"_qs;
    EXPECT_FALSE(c().ligadaPara(k)) << "the other account has nothing switched on";
    avancar(100);
    apoio::aguardar(std::move(inicio));
    EXPECT_EQ(c().estadoDe(k), E::desligada);
    conta = u"Ana@Exemplo.com"_qs;
    EXPECT_TRUE(c().ligadaPara(k));
    EXPECT_EQ(c().estadoDe(k), E::desligada) << "states are cleared by the change";
    t.viva = false;
    t.avisar(); // nobody listens to the old connection
    EXPECT_FALSE(c()._temReligacao(k));
}

TEST_F(ConexaoAutomaticaTest, GlobalOffCancelsWaitsAndOnConnectsNothingUntilTheNextStart) {
    const DestinoAutomatico outro{u"b"_qs, u"u"_qs, 22};
    apoio::aguardar(c().definir(servidor, true));
    apoio::aguardar(c().definir(outro, true));
    lado.respostas[k] = {falha(TipoDaFalhaSsh::passageira)};
    lado.respostas[outro.chave()] = {falha(TipoDaFalhaSsh::passageira)};
    iniciar({servidor, outro});
    ASSERT_TRUE(c()._temReligacao(k));
    apoio::aguardar(c().definirGlobal(false));
    EXPECT_FALSE(c()._temReligacao(k));
    EXPECT_FALSE(c()._temReligacao(outro.chave()));
    EXPECT_EQ(c().estadoDe(k), E::desligada);
    EXPECT_EQ(guardado()["global"], false);
    apoio::aguardar(c().definirGlobal(true));
    avancar(120'000);
    EXPECT_EQ(lado.tentativas.size(), 2);
    EXPECT_EQ(c().estadoDe(k), E::desligada);
}

TEST_F(ConexaoAutomaticaTest, ADestinationSwitchedOffStaysOffWhenUsedByHand) {
    usadoAntes(servidor);
    apoio::aguardar(c().definir(servidor, false));
    apoio::aguardar(c().registrarUso(servidor));
    EXPECT_FALSE(c().ligadaPara(k));
    iniciar({servidor});
    EXPECT_TRUE(lado.tentativas.isEmpty()) << "default-on never overrides an explicit off";
    const DestinoAutomatico novo{u"novo"_qs, u"u"_qs, 22};
    apoio::aguardar(c().registrarUso(novo));
    EXPECT_TRUE(c().ligadaPara(novo.chave()));
    Terminal t;
    c().observar(novo, t.sessao());
    EXPECT_EQ(c().estadoDe(novo.chave()), E::conectada);
}

TEST_F(ConexaoAutomaticaTest, StoredStatesAreReadLeniently) {
    const DestinoAutomatico outro{u"b"_qs, u"u"_qs, 22};
    struct Caso {
        const char* nome;
        QString texto;
        bool global;
        bool servidorLigado;
        bool outroLigadoAoIniciar;
    };
    const QList<Caso> casos{
        {"global missing", uR"({"destinos":["root@servidor.local:2222"],"desligadas":[]})"_qs, true, true,
         true},
        {"global as text", uR"({"global":"false","destinos":[],"desligadas":[]})"_qs, true, false, true},
        {"global off", uR"({"global":false,"destinos":[],"desligadas":[]})"_qs, false, false, true},
        {"not JSON", u"{destinos"_qs, true, false, true},
        // Before the explicit-off list: whatever was not on becomes off, default-on included.
        {"legacy", uR"({"global":true,"destinos":["root@servidor.local:2222"]})"_qs, true, true, false},
    };
    for (const Caso& caso : casos) {
        TearDown();
        SetUp();
        usadoAntes(outro);
        apoio::aguardar(Store::instancia().gravarConexaoAutomatica(conta, caso.texto));
        c().conectar = nullptr;
        EXPECT_EQ(c().global(), caso.global) << caso.nome;
        EXPECT_EQ(c().ligadaPara(k), caso.servidorLigado) << caso.nome;
        iniciar({servidor, outro});
        EXPECT_EQ(c().ligadaPara(outro.chave()), caso.outroLigadoAoIniciar) << caso.nome;
    }
    const Json legado = guardado();
    EXPECT_EQ(legado["desligadas"], Json::array({"u@b:22"}));
}

TEST_F(ConexaoAutomaticaTest, AProjectGoneFromTheListIsStoppedAndForgotten) {
    apoio::aguardar(c().definir(servidor, true));
    lado.respostas[k] = {falha(TipoDaFalhaSsh::passageira)};
    iniciar({servidor});
    ASSERT_TRUE(c()._temReligacao(k));
    iniciar({});
    EXPECT_FALSE(c()._temReligacao(k));
    EXPECT_EQ(c().estadoDe(k), E::desligada);
    avancar(120'000);
    EXPECT_EQ(lado.tentativas.size(), 1);
}

TEST_F(ConexaoAutomaticaTest,
       TwentyDestinationsWithRandomOutcomesAndAccountSwitchesKeepOnlyTheCurrentAccountsStates) {
    const QString contas[] = {u"ana@exemplo.com"_qs, u"bia@exemplo.com"_qs};
    QList<DestinoAutomatico> destinos;
    for (int i = 0; i < 20; ++i)
        destinos << DestinoAutomatico{u"h"_qs + QString::number(i), u"u"_qs, 22};
    for (const QString& outra : contas) {
        conta = outra;
        for (const DestinoAutomatico& d : destinos)
            apoio::aguardar(c().definir(d, true));
    }
    conta = contas[0];
    std::mt19937 sorte(20);
    std::deque<Terminal> terminais;
    QSet<QString> tentadasDesdeATroca;
    c().conectar = [&](DestinoAutomatico d) -> QCoro::Task<SessaoAutomatica> {
        tentadasDesdeATroca.insert(d.chave());
        const qint64 espera = 50 + qint64(sorte() % 3'000);
        const unsigned desfecho = sorte() % 4;
        co_await relogio::esperar(espera);
        if (desfecho == 0) {
            terminais.emplace_back();
            co_return terminais.back().sessao();
        }
        co_return falha(desfecho == 1   ? TipoDaFalhaSsh::credencial
                        : desfecho == 2 ? TipoDaFalhaSsh::identidade
                                        : TipoDaFalhaSsh::passageira);
    };
    int trocas = 0, comEstado = 0;
    for (int rodada = 0; rodada < 60; ++rodada) {
        if (rodada % 10 == 0) assincrono::soltar(c().iniciar(destinos), u"[teste] "_qs);
        if (sorte() % 7 == 0) {
            conta = contas[++trocas % 2];
            tentadasDesdeATroca.clear();
            c().global(); // the next read loads the other account
        }
        if (!terminais.empty() && sorte() % 5 == 0) {
            Terminal& t = terminais[sorte() % terminais.size()];
            t.viva = false;
            t.avisar();
        }
        avancar(qint64(sorte() % 2'500));
        for (const DestinoAutomatico& d : destinos) {
            const E estado = c().estadoDe(d.chave());
            comEstado += estado != E::desligada;
            if (estado != E::desligada)
                EXPECT_TRUE(tentadasDesdeATroca.contains(d.chave()))
                    << "round " << rodada << ": " << d.chave().toStdString()
                    << " has a state from another account";
        }
    }
    EXPECT_GE(trocas, 3);
    EXPECT_GT(comEstado, 100) << "the destinations did go through their states";
    // Every attempt still waiting ends here, while what it reads still exists.
    c().pararTudo();
    avancar(5'000);
}
