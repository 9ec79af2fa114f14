/*
 * Exercises the relay transport from both ends against a simulated relay: single requests, the
 * computer's polling loop, and the channels that carry text frames between phone and computer.
 * EscutaDoPc polls for items, opens or feeds a channel for each id, and the channels send their
 * frames back in batches; CanalNuvemCelular does the same from the phone, for one channel. The
 * simulator's falha hook picks the outcome of a request by its path: a status, no answer at all,
 * or normal handling for nullopt. Tests about pauses and time limits install a manual clock and
 * must let real events run before each advance.
 */
#include "ia_local/ponte/ponte_transporte.h"

#include "apoio/repasse_da_ponte_simulado.h"
#include "apoio/tarefa.h"
#include "core/base/relogio.h"
#include "core/rede/servidor_http.h"
#include "core/registros/models_provedor.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The default key is the one the simulator accepts; passing another gets a 401.
std::shared_ptr<RepasseDaPonte> repasseDe(const apoio::RepasseDaPonteSimulado& r,
                                          const QString& chave = u"chave-do-repasse"_s) {
    return std::make_shared<RepasseDaPonte>(r.base(), chave);
}

// Turns the loop for a while of real time, so a request that should not come has its chance.
void girarPor(int ms) {
    // QElapsedTimer measures real time, so this also works while the manual clock stands still.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

TEST(RepasseDaPonte, UrlsCredencialEErros) {
    // Surrounding spaces and trailing slashes of the base are dropped before the bridge's own path
    // is added, so both objects must build the same URLs.
    RepasseDaPonte com(u" https://conta.exemplo/v1// "_s, u"k"_s), sem(u"https://conta.exemplo/v1"_s, u"k"_s);
    EXPECT_EQ(com._url(u"/pc/esperar"_s), u"https://conta.exemplo/v1/zu/ponte-local/pc/esperar"_s);
    EXPECT_EQ(com._url(u"/pcs"_s), sem._url(u"/pcs"_s));

    ProviderProfile perfil;
    perfil.id = u"sync"_s;
    perfil.baseUrl = u"https://conta.exemplo/v1"_s;
    // Makes a key reader that gives the same value whichever id is asked for.
    const auto chave = [](QString v) { return [v](QString) -> QCoro::Task<QString> { co_return v; }; };
    const auto credencial = apoio::aguardar(credencialDaConta(perfil, chave(u"segredo"_s)));
    ASSERT_TRUE(credencial.has_value());
    EXPECT_EQ(credencial->baseUrl, perfil.baseUrl);
    EXPECT_EQ(credencial->chave, u"segredo"_s);
    // Without a key, or without a profile, there is no credential at all rather than one with
    // empty fields.
    EXPECT_FALSE(apoio::aguardar(credencialDaConta(perfil, chave(QString()))).has_value());
    EXPECT_FALSE(apoio::aguardar(credencialDaConta(std::nullopt, chave(u"segredo"_s))).has_value());

    apoio::RepasseDaPonteSimulado simulado;
    simulado.tipoDaFalha = u"pc_offline"_s;
    simulado.falha = [](const QString& caminho, const Json&) -> std::optional<int> {
        if (caminho == u"/pcs") return 500;
        return std::nullopt;
    };
    try {
        apoio::aguardar(repasseDe(simulado)->pedir("GET", u"/pcs"_s));
        ADD_FAILURE() << "sem erro";
    } catch (const RepasseErro& e) {
        EXPECT_EQ(e.status(), 500);
        EXPECT_TRUE(e.pcOffline());
        // The text is built from the status, the error type and the message, in that order.
        EXPECT_STREQ(e.what(), "repasse 500 pc_offline: simulada");
    }
    try {
        // The hook leaves this path alone, so the 401 is the simulator's own reply to the wrong
        // key. pcOffline() is false here because the error's type is a different one.
        apoio::aguardar(repasseDe(simulado, u"outra"_s)->pedir("POST", u"/pc/sair"_s, Json{{"pc", "p"}}));
        ADD_FAILURE() << "sem erro";
    } catch (const RepasseErro& e) {
        EXPECT_EQ(e.status(), 401);
        EXPECT_EQ(e.tipo(), u"nao_autorizado"_s);
        EXPECT_FALSE(e.pcOffline());
    }
    // The key travels only in the header.
    ASSERT_FALSE(simulado.pedidos.isEmpty());
    EXPECT_EQ(simulado.pedidos.last().corpo, Json({{"pc", "p"}}));

    // A 200 whose body is not a JSON object counts as an empty object; an endless body fails.
    servidor_http::ServidorHttp outro;
    // The handler captures this by reference, so filling it later changes what the running server
    // answers.
    QByteArray grande;
    outro.rotaPadrao(
        [&](const servidor_http::PedidoAoServidorHttp& p, servidor_http::RespostaDoServidorHttp* r) {
            if (p.caminho.endsWith(u"/grande"))
                r->responder(200, grande);
            else if (p.caminho.endsWith(u"/lista"))
                r->responder(200, "[1,2]");
            else
                r->responder(200, "isto não é json", "text/plain");
        });
    ASSERT_TRUE(outro.ouvir());
    RepasseDaPonte direto(u"http://127.0.0.1:"_s + QString::number(outro.porta()), u"k"_s);
    EXPECT_EQ(apoio::aguardar(direto.pedir("GET", u"/texto"_s)), Json::object());
    EXPECT_EQ(apoio::aguardar(direto.pedir("GET", u"/lista"_s)), Json::object());
    // One byte over the limit is the smallest body that must be refused.
    grande = QByteArray(RepasseDaPonte::kTetoDaResposta + 1, ' ');
    EXPECT_THROW(apoio::aguardar(direto.pedir("GET", u"/grande"_s)), std::runtime_error);
}

// Follows the listener through three kinds of failure and checks each pause to the millisecond:
// one step short of it no poll may come, and the last millisecond must bring it.
TEST(EscutaDoPc, EsperaCurtaAteOPrimeiroSucessoEPausasDepoisDeFalhas) {
    apoio::RepasseDaPonteSimulado simulado;
    int n = 0;
    // 401, a poll that never answers (its 35 s limit ends it), 500, then normal answers.
    simulado.falha = [&](const QString& caminho, const Json&) -> std::optional<int> {
        if (caminho != u"/pc/esperar") return std::nullopt;
        // Counts polls only, as other paths have returned by now.
        ++n;
        if (n == 1) return 401;
        if (n == 2) return -2;
        if (n == 3) return 500;
        return std::nullopt;
    };
    // Installed before the listener starts, so its limits and pauses are all measured on this
    // clock.
    auto& relogio = relogio::RelogioManual::instalar();
    // Restores the clock even when an ASSERT leaves the test early. Declared before the listener,
    // it is destroyed after it.
    struct Desinstalar {
        ~Desinstalar() { relogio::RelogioManual::desinstalar(); }
    } desinstalar;
    QList<bool> mudancas;
    EscutaDoPc escuta(repasseDe(simulado), u"pc1"_s, u"Estação"_s, {u"t2"_s, u"t1"_s}, nullptr);
    escuta.aoMudarConexao([&](bool c) { mudancas << c; });
    auto laco = escuta.iniciar();
    const auto polls = [&] { return simulado.contar(u"/pc/esperar"_s); };

    ASSERT_TRUE(apoio::girarAte([&] { return polls() == 1; }, 20'000));
    // Lets the 401 arrive and the pause begin. If the clock moved sooner, that time would pass
    // before the pause existed and would not count towards it.
    girarPor(150);
    relogio.avancar(59'999);
    girarPor(300);
    EXPECT_EQ(polls(), 1) << "antes dos 60 s depois do 401";
    relogio.avancar(1);
    ASSERT_TRUE(apoio::girarAte([&] { return polls() == 2; }, 20'000));
    girarPor(150);
    // Ends the unanswered poll by its own limit, which counts as a network failure. The next spin
    // lets the 4 s pause start before the clock moves again: 3,999 + 1 ms.
    relogio.avancar(EscutaDoPc::kLimiteDaEsperaMs);
    girarPor(300);
    relogio.avancar(3'999);
    girarPor(300);
    EXPECT_EQ(polls(), 2) << "antes dos 4 s depois da falha de rede";
    relogio.avancar(1);
    ASSERT_TRUE(apoio::girarAte([&] { return polls() == 3; }, 20'000));
    girarPor(150);
    relogio.avancar(4'999);
    girarPor(300);
    EXPECT_EQ(polls(), 3) << "antes dos 5 s depois de outro erro";
    relogio.avancar(1);
    // The 4th poll succeeds after its 0.1 s hold; the 5th asks for 20 s.
    ASSERT_TRUE(apoio::girarAte([&] { return polls() == 5; }, 20'000));
    const QList<Json> corpos = simulado.corpos(u"/pc/esperar"_s);
    // The short hold lasts until a poll has succeeded. The 4th is still sent with 0.1 because no
    // success came before it; the 5th is the first to ask for 20.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(corpos[i].at("espera"), 0.1) << i;
    EXPECT_EQ(corpos[4].at("espera"), 20);
    EXPECT_EQ(corpos[0],
              Json({{"pc", "pc1"}, {"nome", "Estação"}, {"equipes", {"t2", "t1"}}, {"espera", 0.1}}));
    EXPECT_TRUE(escuta.conectado());
    // The hook reports changes only: the three failures came while still disconnected, so they
    // gave no call.
    EXPECT_EQ(mudancas, QList<bool>{true});

    // Stopping also tells the relay, so the computer goes offline at once.
    apoio::aguardar(escuta.parar());
    EXPECT_FALSE(escuta.conectado());
    EXPECT_EQ(mudancas, QList<bool>{true}) << "parar não chama o gancho";
    EXPECT_EQ(simulado.contar(u"/pc/sair"_s), 1);
    EXPECT_FALSE(simulado.pcOnline(u"pc1"_s));
}

// Takes items through their cases: an empty id, an end for an unknown channel, a normal opening,
// and then frames out, new teams and the stop.
TEST(EscutaDoPc, ItensAbremCanaisEntregamEFecham) {
    apoio::RepasseDaPonteSimulado simulado;
    std::vector<std::shared_ptr<CanalNuvemPc>> canais;
    EscutaDoPc escuta(repasseDe(simulado), u"pc1"_s, u"PC"_s, {},
                      [&](std::shared_ptr<CanalNuvemPc> c) { canais.push_back(std::move(c)); });
    auto laco = escuta.iniciar();
    ASSERT_TRUE(apoio::girarAte([&] { return escuta.conectado(); }, 20'000));

    // An item without a channel id opens nothing, which is why the count below stops at two.
    simulado.porItemParaOPc(u"pc1"_s, Json{{"c", ""}, {"d", "ignorado"}});
    simulado.porItemParaOPc(u"pc1"_s, Json{{"c", "ap:fim"}, {"fim", true}});
    simulado.abrirCanalParaOPc(u"pc1"_s, u"eq:1"_s, u"{\"op\":\"equipe\"}"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return canais.size() == 2; }, 20'000));
    EXPECT_EQ(canais[0]->id(), u"ap:fim"_s);
    EXPECT_TRUE(canais[0]->fechado()) << "um canal novo com fim é entregue e fechado";
    // A closed channel with nothing queued gives nullopt at once instead of waiting.
    EXPECT_EQ(apoio::aguardar(canais[0]->proximo()), std::nullopt);
    EXPECT_EQ(canais[1]->id(), u"eq:1"_s);
    EXPECT_EQ(canais[1]->via(), u"nuvem"_s);
    EXPECT_EQ(apoio::aguardar(canais[1]->proximo()), std::optional<QString>(u"{\"op\":\"equipe\"}"_s));
    // The channel that arrived already ended is not kept among the open ones.
    EXPECT_EQ(escuta.canaisAbertos(), 1);

    // Frames sent together leave as one batch or a few, in order.
    for (int i = 0; i < 5; ++i)
        canais[1]->enviar(u"q"_s + QString::number(i));
    ASSERT_TRUE(apoio::girarAte([&] { return simulado.enviadoPeloPc(u"eq:1"_s).size() == 5; }, 20'000));
    EXPECT_EQ(simulado.enviadoPeloPc(u"eq:1"_s), QStringList({u"q0"_s, u"q1"_s, u"q2"_s, u"q3"_s, u"q4"_s}));
    EXPECT_LT(simulado.contar(u"/pc/enviar"_s), 5);

    // Teams replaced while running go out with the next poll.
    escuta.definirEquipes({u"t9"_s});
    // The poll in progress went out with the old teams and may be held for up to 20 s. An item
    // gives the relay a reason to answer it, and the next poll then carries the new list.
    simulado.porItemParaOPc(u"pc1"_s, Json{{"c", "eq:1"}, {"d", "mais"}});
    ASSERT_TRUE(
        apoio::girarAte([&] { return simulado.equipesDoPc(u"pc1"_s) == QStringList{u"t9"_s}; }, 30'000));

    apoio::aguardar(escuta.parar());
    EXPECT_TRUE(canais[1]->fechado());
    EXPECT_EQ(escuta.canaisAbertos(), 0);
    // Sending on a closed channel is silently dropped, not an error.
    canais[1]->enviar(u"depois"_s);
    girarPor(100);
    EXPECT_FALSE(simulado.enviadoPeloPc(u"eq:1"_s).contains(u"depois"_s));
}

TEST(CanalNuvemCelular, ConversaComOPcPeloRepasseSoDepoisDoPrimeiroEnvio) {
    apoio::RepasseDaPonteSimulado simulado;
    // The computer echoes every frame of every channel.
    std::vector<std::shared_ptr<CanalNuvemPc>> canais;
    // Keeps the echo tasks for as long as the test runs, one per channel.
    std::vector<QCoro::Task<>> ecos;
    EscutaDoPc escuta(repasseDe(simulado), u"pc1"_s, u"PC"_s, {}, [&](std::shared_ptr<CanalNuvemPc> c) {
        canais.push_back(c);
        // The channel is passed as a parameter, not captured: parameters are copied into the
        // coroutine's frame, while this temporary lambda is gone after the call and its captures
        // with it. The loop ends when the channel closes and proximo() gives nullopt.
        ecos.push_back([](std::shared_ptr<CanalNuvemPc> c) -> QCoro::Task<> {
            while (auto q = co_await c->proximo())
                c->enviar(u"eco:"_s + *q);
        }(c));
    });
    auto laco = escuta.iniciar();
    // The computer has to be known to the relay first, or the phone's first frame would be refused
    // as offline.
    ASSERT_TRUE(apoio::girarAte([&] { return simulado.pcOnline(u"pc1"_s); }, 20'000));

    const QString id = CanalNuvemCelular::novoId();
    EXPECT_TRUE(id.startsWith(u"ap:"_s));
    // Three characters of prefix and sixteen more.
    EXPECT_EQ(id.size(), 19);
    CanalNuvemCelular celular(repasseDe(simulado), u"pc1"_s, id);
    girarPor(200);
    EXPECT_EQ(simulado.contar(u"/ap/esperar"_s), 0) << "não espera antes do primeiro envio";
    celular.enviar(u"oi"_s);
    celular.enviar(u"tudo bem?"_s);
    EXPECT_EQ(apoio::aguardar(celular.proximo(), 30'000), std::optional<QString>(u"eco:oi"_s));
    EXPECT_EQ(apoio::aguardar(celular.proximo(), 30'000), std::optional<QString>(u"eco:tudo bem?"_s));
    // The phone asks for the long hold from its first poll; it has no short one like the
    // computer's.
    EXPECT_EQ(simulado.corpos(u"/ap/esperar"_s).first(), Json({{"c", json::utf8(id)}, {"espera", 20}}));

    // Closing tells the relay, which ends the computer's channel.
    celular.fechar();
    EXPECT_EQ(apoio::aguardar(celular.proximo()), std::nullopt);
    // The end reaches the computer through its own poll, so this needs the loop to turn, unlike
    // the phone's side, which closed at once.
    ASSERT_TRUE(apoio::girarAte([&] { return !canais.empty() && canais[0]->fechado(); }, 30'000));
    EXPECT_EQ(simulado.contar(u"/ap/fechar"_s), 1);
    apoio::aguardar(escuta.parar());
}

// A refused first frame must end the channel with its error kept, so the caller can tell an
// offline computer from an ordinary close, and no poll may go out for a channel the relay never
// accepted.
TEST(CanalNuvemCelular, PrimeiroEnvioRecusadoNuncaEspera) {
    apoio::RepasseDaPonteSimulado simulado; // no computer polls: it is offline
    CanalNuvemCelular celular(repasseDe(simulado), u"pc1"_s, CanalNuvemCelular::novoId());
    celular.enviar(u"{\"t\":\"ola\"}"_s);
    EXPECT_EQ(apoio::aguardar(celular.proximo(), 30'000), std::nullopt);
    ASSERT_TRUE(celular.primeiroErro().has_value());
    EXPECT_TRUE(celular.primeiroErro()->pcOffline());
    girarPor(200);
    EXPECT_EQ(simulado.contar(u"/ap/esperar"_s), 0);
}

TEST(CanalNuvemCelular, TresFalhasSeguidasDeEsperaFecham) {
    // Tries both sides of the limit: after two failures the third poll is answered normally and
    // the channel lives, while a third failure closes it.
    for (const int falhas : {2, 3}) {
        SCOPED_TRACE(falhas);
        apoio::RepasseDaPonteSimulado simulado;
        EscutaDoPc escuta(repasseDe(simulado), u"pc1"_s, u"PC"_s, {}, nullptr);
        auto laco = escuta.iniciar();
        ASSERT_TRUE(apoio::girarAte([&] { return simulado.pcOnline(u"pc1"_s); }, 20'000));
        // Installed once the computer is online, so only what follows depends on manual time.
        auto& relogio = relogio::RelogioManual::instalar();
        struct Desinstalar {
            ~Desinstalar() { relogio::RelogioManual::desinstalar(); }
        } desinstalar;
        int n = 0;
        // Polls that time out.
        simulado.falha = [&](const QString& caminho, const Json&) -> std::optional<int> {
            // The path is tested first, so n grows only with polls. With 2, the polls that see n
            // as 0 and 1 go unanswered and the third is handled normally.
            if (caminho == u"/ap/esperar" && n++ < falhas) return -2;
            return std::nullopt;
        };
        CanalNuvemCelular celular(repasseDe(simulado), u"pc1"_s, CanalNuvemCelular::novoId());
        celular.enviar(u"x"_s);
        // Each round waits for poll i, lets its limit start, runs the limit out, lets the failure
        // register and then skips the pause. Without the short spins an advance could come before
        // the timer it is meant to expire.
        for (int i = 1; i <= falhas; ++i) {
            ASSERT_TRUE(apoio::girarAte([&] { return simulado.contar(u"/ap/esperar"_s) == i; }, 20'000));
            girarPor(100);
            relogio.avancar(CanalNuvemCelular::kLimiteDaEsperaMs);
            girarPor(100);
            relogio.avancar(CanalNuvemCelular::kPausaEntreFalhasMs);
        }
        if (falhas == 3) {
            EXPECT_EQ(apoio::aguardar(celular.proximo(), 30'000), std::nullopt);
            girarPor(100);
            EXPECT_EQ(simulado.contar(u"/ap/esperar"_s), 3);
            // Timed-out polls close the channel but leave no relay error behind, as the relay
            // never answered.
            EXPECT_FALSE(celular.primeiroErro().has_value());
        } else {
            ASSERT_TRUE(apoio::girarAte([&] { return simulado.contar(u"/ap/esperar"_s) == 3; }, 20'000));
            girarPor(200);
            EXPECT_FALSE(celular.fechado()) << "duas falhas e uma resposta mantêm o canal";
        }
        celular.fechar();
        // Goes back to the real clock before waiting for the stop. The guard calls this again when
        // the pass ends, so uninstalling twice has to be harmless.
        relogio::RelogioManual::desinstalar();
        apoio::aguardar(escuta.parar());
    }
}

// Covers the phone's sending side: batching, order, and which error is kept once several requests
// can fail.
TEST(CanalNuvemCelular, DezQuadrosEmAteDoisEnviosEmOrdemEOPrimeiroErroFica) {
    apoio::RepasseDaPonteSimulado simulado;
    EscutaDoPc escuta(repasseDe(simulado), u"pc1"_s, u"PC"_s, {}, nullptr);
    auto laco = escuta.iniciar();
    ASSERT_TRUE(apoio::girarAte([&] { return simulado.pcOnline(u"pc1"_s); }, 20'000));

    CanalNuvemCelular celular(repasseDe(simulado), u"pc1"_s, CanalNuvemCelular::novoId());
    QStringList esperados;
    for (int i = 0; i < 10; ++i) {
        // Sent without turning the loop, so at most the first request can leave before the others
        // gather; the rest must share the second.
        esperados << u"{\"n\":"_s + QString::number(i) + u'}';
        celular.enviar(esperados.last());
    }
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            // Adds up frames, not requests, because how they are split between requests may vary.
            int n = 0;
            for (const Json& c : simulado.corpos(u"/ap/enviar"_s))
                n += int(c["itens"].size());
            return n == 10;
        },
        20'000));
    const QList<Json> envios = simulado.corpos(u"/ap/enviar"_s);
    EXPECT_LE(envios.size(), 2);
    QStringList saidos;
    for (const Json& c : envios) {
        EXPECT_EQ(c["pc"], Json("pc1"));
        EXPECT_EQ(c["c"], json::utf8(celular.id()));
        // Joining the batches in request order must give back the exact order of sending, with
        // nothing lost or doubled.
        for (const Json& i : c["itens"])
            saidos << json::qs(i);
    }
    EXPECT_EQ(saidos, esperados);

    // The computer drops off the relay: the next delivery fails as "pc_offline", which closes
    // the channel and stays its first error; nothing is sent once closed.
    apoio::aguardar(escuta.parar());
    simulado.tipoDaFalha = u"pc_offline"_s;
    simulado.falha = [](const QString& caminho, const Json&) -> std::optional<int> {
        if (caminho == u"/ap/enviar") return 404;
        // Polls fail too, with another status but the same type, so the 404 checked below shows
        // that the kept error came from the delivery and not from a poll.
        if (caminho == u"/ap/esperar") return 500;
        return std::nullopt;
    };
    celular.enviar(u"{\"n\":10}"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return celular.fechado(); }, 20'000));
    ASSERT_TRUE(celular.primeiroErro().has_value());
    EXPECT_TRUE(celular.primeiroErro()->pcOffline());
    EXPECT_EQ(celular.primeiroErro()->status(), 404);
    EXPECT_STREQ(celular.primeiroErro()->what(), "repasse 404 pc_offline: simulada");
    // Taken after the close, so any later delivery would show as a difference.
    const int antes = simulado.contar(u"/ap/enviar"_s);
    celular.enviar(u"{\"n\":11}"_s);
    // Closing again after a failure is allowed and tells the relay at most once; the first error
    // stays as it was.
    celular.fechar();
    girarPor(300);
    EXPECT_EQ(simulado.contar(u"/ap/enviar"_s), antes);
    EXPECT_LE(simulado.contar(u"/ap/fechar"_s), 1);
    EXPECT_TRUE(celular.primeiroErro()->pcOffline());
    EXPECT_EQ(apoio::aguardar(celular.proximo()), std::nullopt);
}
