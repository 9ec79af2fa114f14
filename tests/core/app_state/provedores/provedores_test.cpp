/*
 * Exercises the provider profiles' service in two settings: alone on a plain host whose fields
 * decide what it sees, and inside the central state, where neighbouring parts react to it. The
 * cases fill the store, the in-memory vault `cofre` and the service's profile list, run one
 * coroutine to its end with `aguardar`, then read back what changed. Steps that a save sets going
 * are awaited separately, by turning the event loop with `girar` or `ate`. The last part makes the
 * vault refuse key reads and runs the callers of the key, up to a whole chat answer, to see that
 * the refusal surfaces and no request leaves.
 */
#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/provedores/provedores_apoio.h"
#include "core/app_state/servicos.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"
#include "core/app_state/turno/troca_de_motor.h"

#include "apoio/servidor_simulado.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/diagnostico/falha_de_sync.h"
#include "core/documentos/previas_de_link.h"
#include "core/fila_prompts/app_chaves.h"
#include "core/fila_prompts/fila_compartilhada.h"
#include "core/mcp/mcp_eventos_api.h"
#include "core/registros/pesquisa_web.h"
#include "core/video/cliente_do_video.h"
#include "equipe/equipe_estado.h"
#include "llm/registry.h"
#include "runtime_oficial/runtime_oficial.h"

using namespace estado_teste;
using namespace Qt::StringLiterals;
using app_state::ResultadoDaSondagem;

namespace {

// The service through the central state: a fresh root's, and what it moves in the neighbours.
class ProvedoresNaRaiz : public EstadoTeste {};

// The service alone, on a plain host.
class ServicoDeProvedores : public ServicoDeProvedoresTeste {};

// The store is not opened here, so the three queries run against an empty profile list and must
// answer false or an empty optional instead of failing.
TEST_F(ProvedoresNaRaiz, AntesDoBootNadaEstaConfigurado) {
    EXPECT_FALSE(estado().provedores().temProvedorConfigurado());
    EXPECT_FALSE(estado().provedores().provedorDaSincronia().has_value());
    EXPECT_FALSE(estado().provedores().provedorAtivo().has_value());
}

// The access mode outranks the kind: three kinds with `contaOficial` resolve to one shared
// transport, while a profile left with its default access gets something of another class.
TEST_F(ProvedoresNaRaiz, ContaOficialProfilesGetTheOneVendorRuntimeTheRootInstalls) {
    // Removes the substitute transport, so `transportFor` chooses among the real ones; with a
    // substitute in place the comparisons below would say nothing about that choice.
    registry::substituirParaTeste(nullptr);
    ProviderProfile oficial = perfil("o");
    oficial.access = ProviderAccess::contaOficial;
    for (ProviderKind tipo : {ProviderKind::anthropic, ProviderKind::gemini, ProviderKind::openai}) {
        oficial.kind = tipo;
        // Compares pointers, not contents: a second instance of the same class would fail here.
        EXPECT_EQ(registry::transportFor(oficial), RuntimeOficialTransport::instance());
    }
    EXPECT_FALSE(std::dynamic_pointer_cast<RuntimeOficialTransport>(registry::transportFor(perfil("c"))));
}

// List order decides among several candidates: `a` has no sync and is skipped, `b` and `c` both
// have it, so `b` wins by coming first.
TEST_F(ServicoDeProvedores, SyncProviderEhOPrimeiroComSincronia) {
    ProviderProfile a = perfil("a"), b = perfil("b"), c = perfil("c");
    b.zuSync = true;
    c.zuSync = true;
    provedores.definirProvedores({a, b, c});
    EXPECT_EQ(provedores.provedorDaSincronia()->id, QStringLiteral("b"));
}

// The key lookup tries the session's key first and the vault second. p1 has a different value in
// each place, so the answer tells which one was used.
TEST_F(ServicoDeProvedores, ChaveDaSessaoVenceOCofre) {
    cofre->itens.insert(QStringLiteral("apikey_p1"), QStringLiteral("do-cofre"));
    provedores.guardarChaveDaSessao(QStringLiteral("p1"), QStringLiteral("da-sessao"));
    // Empties the vault's operation log after the setup, so that the check below counts nothing
    // but the lookup itself.
    cofre->operacoes.clear();
    EXPECT_EQ(aguardar(provedores.chaveDoPerfil(QStringLiteral("p1"))), QStringLiteral("da-sessao"));
    EXPECT_TRUE(cofre->operacoes.isEmpty());
    // An id with no key in either place gives an empty string, not an exception; callers tell this
    // apart from the vault failure below.
    EXPECT_EQ(aguardar(provedores.chaveDoPerfil(QStringLiteral("ninguem"))), QString());
    // A vault that does not answer is not "no key": the failure reaches the caller, and a
    // session key still needs no vault.
    cofre->falharLeituras = true;
    // The entry exists, so the exception that follows can only come from the failed read and not
    // from a missing key.
    cofre->itens.insert(QStringLiteral("apikey_p2"), QStringLiteral("x"));
    EXPECT_THROW(aguardar(provedores.chaveDoPerfil(QStringLiteral("p2"))), CofreIndisponivel);
    EXPECT_EQ(aguardar(provedores.chaveDoPerfil(QStringLiteral("p1"))), QStringLiteral("da-sessao"));
}

TEST_F(ProvedoresNaRaiz, DonoDasConversasEVisibilidadeDasTarefas) {
    abrirStore();
    EXPECT_EQ(estado().sessaoDaConta().contaDasConversas(), QString());
    Conversation sem = conversa("sem-dono");
    Conversation minha = conversa("minha");
    minha.conta = QStringLiteral("ana@x.com");
    estado().lista().definirConversasParaTeste({sem, minha});
    EXPECT_TRUE(servicos::tarefas().conversaVisivel("sem-dono"));
    // The spaces and capitals are deliberate: the owner must come back trimmed and in lower case,
    // or it would not equal the `conta` stored in `minha` and the person's own tasks would vanish.
    aguardar(servicos::store().setContaLocal(QStringLiteral("  ANA@x.com ")));
    EXPECT_EQ(estado().sessaoDaConta().contaDasConversas(), QStringLiteral("ana@x.com"));
    EXPECT_FALSE(servicos::tarefas().conversaVisivel("sem-dono"));
    EXPECT_TRUE(servicos::tarefas().conversaVisivel("minha"));
    // The suffix is what turns an account id into a guest's; a guest sees ownerless conversations
    // again.
    aguardar(servicos::store().setContaLocal(QStringLiteral("abc") + Store::sufixoDeConvidado()));
    EXPECT_TRUE(servicos::tarefas().conversaVisivel("sem-dono"));
    // An empty id matches no conversation and stays hidden even for a guest, who sees the
    // ownerless ones.
    EXPECT_FALSE(servicos::tarefas().conversaVisivel(""));
}

// The stored active id counts while no conversation is open. Once one is open its `providerId`
// decides, and an id that matches no profile falls to the first in the list.
TEST_F(ServicoDeProvedores, ProvedorAtivoEDaConversa) {
    provedores.definirProvedores({perfil("a"), perfil("b")});
    aguardar(servicos::store().definirProvedorAtivo(QStringLiteral("b")));
    EXPECT_EQ(provedores.provedorAtivo()->id, QStringLiteral("b"));
    // An open conversation decides, even when it names no profile: then the first one.
    anfitriao.aberta = conversa("c", QStringLiteral("sumiu"));
    // The store still says `b` here. Getting `a` shows that an unknown id in the open conversation
    // goes straight to the first profile, without consulting the stored choice.
    EXPECT_EQ(provedores.provedorAtivo()->id, QStringLiteral("a"));
    EXPECT_EQ(provedores.provedorDaConversa(conversa("d", QStringLiteral("b")))->id, QStringLiteral("b"));
    // With no conversation at all the answer is again the first profile, although the stored
    // active one is `b`.
    EXPECT_EQ(provedores.provedorDaConversa(std::nullopt)->id, QStringLiteral("a"));
}

// Follows three saves and one removal through the list, the store, the vault and the signal. The
// key argument has three meanings: text is trimmed and stored, an empty string deletes the stored
// key, and leaving it out stores nothing.
TEST_F(ServicoDeProvedores, SalvarOPrimeiroOTornaAtivo) {
    QSignalSpy avisos(&provedores, &Provedores::mudou);
    aguardar(provedores.salvarProvedor(perfil("a"), QStringLiteral("  chave-a  ")));
    EXPECT_EQ(servicos::store().activeProviderId(), QStringLiteral("a"));
    EXPECT_EQ(cofre->itens.value(QStringLiteral("apikey_a")), QStringLiteral("chave-a"));
    // A second profile does not take over: the active id is set by a save only when there was no
    // profile before it.
    aguardar(provedores.salvarProvedor(perfil("b")));
    EXPECT_EQ(servicos::store().activeProviderId(), QStringLiteral("a"));
    ProviderProfile a2 = perfil("a", QStringLiteral("outro"));
    // Same id as the first save, so the entry is replaced and the list stays at two. The explicit
    // empty `QString` is a request to delete the key, unlike the omitted argument above.
    aguardar(provedores.salvarProvedor(a2, QString()));
    ASSERT_EQ(provedores.provedores().size(), 2);
    EXPECT_EQ(provedores.provedores().first().model, QStringLiteral("outro")) << "replaced in place";
    EXPECT_FALSE(cofre->itens.contains(QStringLiteral("apikey_a"))) << "an empty key deletes the stored one";
    // One signal for each of the three saves, the replacement included.
    EXPECT_EQ(avisos.count(), 3);
    // What was saved reads back.
    const QList<ProviderProfile> lidos = servicos::store().loadProviders();
    ASSERT_EQ(lidos.size(), 2);
    EXPECT_EQ(lidos.at(1).id, QStringLiteral("b"));

    // Removal shortens the stored list but leaves the active id pointing at the removed profile,
    // so a caller that removes the active one has to pick the next itself.
    aguardar(provedores.removerProvedor(QStringLiteral("a")));
    EXPECT_EQ(servicos::store().loadProviders().size(), 1);
    EXPECT_EQ(servicos::store().activeProviderId(), QStringLiteral("a")) << "the caller chooses another";
}

// The key has to be accepted by the vault before the profile reaches the list or the store. In the
// opposite order a refusal would leave a profile saved with no key, or a changed profile still
// paired with its old key.
TEST_F(ServicoDeProvedores, UmCofreQueNaoRespondeNaoDeixaNadaGuardado) {
    aguardar(provedores.salvarProvedor(perfil("a"), QStringLiteral("chave-a")));
    const auto antes = servicos::store().loadProviders();
    QSignalSpy avisos(&provedores, &Provedores::mudou);
    // Set after the first save, so `a` and its key are already in place as the state to be
    // preserved.
    cofre->falharGravacoes = true;
    // A new profile and a changed one: the vault refuses the key, so neither list changes.
    EXPECT_THROW(aguardar(provedores.salvarProvedor(perfil("b"), QStringLiteral("chave-b"))),
                 CofreIndisponivel);
    // The changed model must be lost together with the refused key: `a` keeps its former model and
    // `chave-a`.
    EXPECT_THROW(
        aguardar(provedores.salvarProvedor(perfil("a", QStringLiteral("outro")), QStringLiteral("nova"))),
        CofreIndisponivel);
    ASSERT_EQ(provedores.provedores().size(), 1);
    EXPECT_EQ(provedores.provedores().first().model, perfil("a").model);
    EXPECT_EQ(servicos::store().loadProviders().size(), antes.size());
    EXPECT_EQ(cofre->itens.value(QStringLiteral("apikey_a")), QStringLiteral("chave-a"));
    EXPECT_FALSE(cofre->itens.contains(QStringLiteral("apikey_b")));
    // No signal either, since listeners would redraw for a change that did not happen.
    EXPECT_EQ(avisos.count(), 0);
    // Without a key to store, the vault is not asked.
    aguardar(provedores.salvarProvedor(perfil("c")));
    // Writes still fail at this point, yet `c` is saved because it brought no key; the count goes
    // from one to two.
    EXPECT_EQ(provedores.provedores().size(), 2);
}

// A profile that carries the account loads it, its MCP servers, a first sync and the events
// stream, in that order; while a sync already runs, only the events stream.
TEST_F(ServicoDeProvedores, SalvarComSincroniaSoLigaEventosQuandoSyncJaRoda) {
    ProviderProfile p = perfil("zu");
    p.zuSync = true;
    // The host reports a sync under way, which cuts the four steps down to the events stream.
    anfitriao.emSincronia = true;
    aguardar(provedores.salvarProvedor(p));
    // Turns the loop before looking, so that a step wrongly started would have had its chance to
    // be recorded.
    girar();
    EXPECT_EQ(anfitriao.passosDaConta, QStringList{"eventos"});
    anfitriao.passosDaConta.clear();
    anfitriao.emSincronia = false;
    aguardar(provedores.salvarProvedor(p));
    // The save can return before the steps it set going have finished, so the test waits for the
    // fourth entry before comparing the order.
    ate([&] { return anfitriao.passosDaConta.size() == 4; });
    EXPECT_EQ(anfitriao.passosDaConta, (QStringList{"conta", "mcps", "sync 2", "eventos"}));
    // Without account sync nothing starts.
    anfitriao.passosDaConta.clear();
    // `perfil` leaves `zuSync` off, and the empty list after another turn of the loop shows that
    // the flag is what triggers the steps.
    aguardar(provedores.salvarProvedor(perfil("sem-conta")));
    girar();
    EXPECT_TRUE(anfitriao.passosDaConta.isEmpty());
}

// The same through the central state's hooks.
TEST_F(ProvedoresNaRaiz, SalvarComSincroniaSoLigaEventosQuandoSyncJaRoda) {
    abrirStore();
    QStringList chamadas;
    // The three hooks stand in for the account load, the sync and the events stream. The MCP step
    // has no hook, so this case expects three entries where the plain host records four.
    estado().sessaoDaConta().definirCarregarContaParaTeste([&](bool) -> QCoro::Task<> {
        chamadas << "conta";
        co_return;
    });
    estado().sincronia().substituirSincronizarParaTeste([&](int paginas) -> QCoro::Task<int> {
        chamadas << QStringLiteral("sync %1").arg(paginas);
        co_return 0;
    });
    estado().sessaoDaConta().definirLigarEventosParaTeste([&]() -> QCoro::Task<> {
        chamadas << "eventos";
        co_return;
    });
    ProviderProfile p = perfil("zu");
    p.zuSync = true;
    // Marks the real sync part as busy, the counterpart of `emSincronia` on the plain host.
    estado().sincronia().marcarSincronizandoParaTeste(true);
    aguardar(estado().provedores().salvarProvedor(p));
    girar();
    EXPECT_EQ(chamadas, QStringList{"eventos"});
    chamadas.clear();
    estado().sincronia().marcarSincronizandoParaTeste(false);
    aguardar(estado().provedores().salvarProvedor(p));
    // The hooks write to the local `chamadas` by reference, so the calls have to land while this
    // case is still running.
    ate([&] { return chamadas.size() == 3; });
    EXPECT_EQ(chamadas, (QStringList{"conta", "sync 2", "eventos"}));
}

// Table for the function that turns a probe's result into the two account flags. `disponivel`
// gives sync and no guest access. `recusada` drops sync, and grants guest access if it was already
// there or if the profile is the house's and its owner is blank or a guest. `indisponivel` says
// nothing about the account, so both flags keep their values.
TEST(FlagsDaConta, DepoisDaSondagem) {
    const QString convidado = QStringLiteral("abc") + Store::sufixoDeConvidado();
    struct Caso {
        const char* nome;
        QString dono;
        bool zu, guest, casa;
        ResultadoDaSondagem r;
        bool zuDepois, guestDepois;
    };
    // Values follow the field order: owner, the two flags before, whether it is the house's, the
    // result, the two flags after. The owner "  " counts as blank, while the upper-cased guest id
    // is not recognised as a guest, because the suffix is compared with its case.
    const QList<Caso> casos = {
        {"disponivel", "", false, true, true, ResultadoDaSondagem::disponivel, true, false},
        {"recusada, ja convidado", "ana@x.com", true, true, false, ResultadoDaSondagem::recusada, false,
         true},
        {"recusada, nao eh da casa", "", true, false, false, ResultadoDaSondagem::recusada, false, false},
        {"recusada, casa, dono convidado", convidado, true, false, true, ResultadoDaSondagem::recusada, false,
         true},
        {"recusada, casa, dono real", "ana@x.com", false, false, true, ResultadoDaSondagem::recusada, false,
         false},
        {"recusada, casa, convidado em maiusculas", convidado.toUpper(), false, false, true,
         ResultadoDaSondagem::recusada, false, false},
        {"recusada, casa, sem dono", "  ", false, false, true, ResultadoDaSondagem::recusada, false, true},
        {"indisponivel", "", true, true, true, ResultadoDaSondagem::indisponivel, true, true},
    };
    for (const Caso& c : casos) {
        const auto f = app_state::estadoDaContaAposSondagem(c.dono, c.zu, c.guest, c.casa, c.r);
        EXPECT_EQ(f.zuSync, c.zuDepois) << c.nome;
        EXPECT_EQ(f.guestAccess, c.guestDepois) << c.nome;
    }
}

// The same refusal rule with a real request: the 401 counts as `recusada`, and the house preset
// plus the guest owner in the store give guest access.
TEST_F(ServicoDeProvedores, SondagemRecusadaDaCasaComDonoConvidado) {
    apoio::ServidorSimulado servidor;
    servidor.roteirizar("GET", QStringLiteral("/zu/me"), apoio::Roteiro::json(401, R"({"error":"nope"})"));
    ProviderProfile casa = perfil("casa");
    casa.presetId = QStringLiteral("lumora");
    casa.baseUrl = servidor.url();
    casa.zuSync = true;
    provedores.definirProvedores({casa});
    aguardar(servicos::store().setContaLocal(QStringLiteral("abc") + Store::sufixoDeConvidado()));
    // `detectarCapacidades` writes its findings into the profile it is given, so the probe works
    // on a copy and the flags are read from there.
    ProviderProfile sondado = casa;
    aguardar(provedores.detectarCapacidades(sondado, QStringLiteral("chave")));
    EXPECT_FALSE(sondado.zuSync);
    EXPECT_TRUE(sondado.guestAccess);
    // Web search and image generation come out switched on even though the account was refused.
    EXPECT_TRUE(sondado.supportsWeb);
    EXPECT_TRUE(sondado.supportsImageGeneration);
    ASSERT_EQ(servidor.pedidosEm(QStringLiteral("/zu/me")).size(), 1);
    EXPECT_EQ(servidor.pedidosEm(QStringLiteral("/zu/me")).first().cabecalho("Authorization"),
              "Bearer chave");

    // A profile of kind `anthropic` simply loses `zuSync`; the server's request count stays at
    // one.
    ProviderProfile outro = perfil("anthropic");
    outro.kind = ProviderKind::anthropic;
    outro.zuSync = true;
    aguardar(provedores.detectarCapacidades(outro, QStringLiteral("chave")));
    EXPECT_FALSE(outro.zuSync);
    EXPECT_EQ(servidor.pedidosEm(QStringLiteral("/zu/me")).size(), 1) << "no probe for another kind";
}

// Two profiles share one server but only `a` has a key. The pass probes `a`, turns its sync on and
// saves the result; `sem-chave` is skipped and keeps its flag off.
TEST_F(ServicoDeProvedores, RevisaoGravaUmaVezQuandoAlgoMudou) {
    apoio::ServidorSimulado servidor;
    servidor.roteirizar("GET", QStringLiteral("/zu/me"),
                        apoio::Roteiro::json(200, R"({"id":"1","email":"ana@x.com"})"));
    ProviderProfile a = perfil("a");
    a.baseUrl = servidor.url();
    ProviderProfile semChave = perfil("sem-chave");
    semChave.baseUrl = servidor.url();
    provedores.definirProvedores({a, semChave});
    cofre->itens.insert(QStringLiteral("apikey_a"), QStringLiteral("k"));
    QSignalSpy avisos(&provedores, &Provedores::mudou);
    aguardar(provedores.revisarCapacidades());
    EXPECT_TRUE(provedores.provedores().at(0).zuSync);
    EXPECT_FALSE(provedores.provedores().at(1).zuSync);
    // One signal for the whole pass, which also wrote the new flag to the store.
    EXPECT_EQ(avisos.count(), 1);
    EXPECT_TRUE(servicos::store().loadProviders().at(0).zuSync);
    // A single request for two profiles on the same address shows that the one without a key was
    // never probed.
    EXPECT_EQ(servidor.pedidosEm(QStringLiteral("/zu/me")).size(), 1);
}

// Choosing the reserve: the local profile and those with a blank model are ruled out, the house
// preset wins wherever it stands in the list, and otherwise another usable profile is taken.
TEST_F(ServicoDeProvedores, MotorDeReservaNuncaEhOLocalNemSemModelo) {
    ProviderProfile local = perfil("lumora-local");
    local.presetId = QStringLiteral("lumora-local");
    ProviderProfile semModelo = perfil("vazio", QStringLiteral("  "));
    ProviderProfile outro = perfil("outro");
    ProviderProfile casa = perfil("casa");
    casa.presetId = QStringLiteral("lumora");
    provedores.marcarQueSaiDoAr(QStringLiteral("lumora-local"));
    provedores.definirProvedores({local, semModelo, outro});
    EXPECT_EQ(provedores.motorDeReserva()->id, QStringLiteral("outro"));
    // Being the active profile does not help `vazio`: its model is two spaces, which counts as
    // none, so the choice stays with `outro`.
    aguardar(servicos::store().definirProvedorAtivo(QStringLiteral("vazio")));
    EXPECT_EQ(provedores.motorDeReserva()->id, QStringLiteral("outro"));
    // `casa` comes last and is still chosen, so the preset outranks list order.
    provedores.definirProvedores({local, semModelo, outro, casa});
    EXPECT_EQ(provedores.motorDeReserva()->id, QStringLiteral("casa"));
    // With just the two excluded kinds left the result is empty, and callers must check it before
    // use.
    provedores.definirProvedores({local, semModelo});
    EXPECT_FALSE(provedores.motorDeReserva().has_value());
}

// Runs the move twice over the same conversations, first with no profile to move to and then with
// one. `a` and `b` use the engine that is going away; `c` uses another and must stay untouched.
TEST_F(ProvedoresNaRaiz, MoverConversasSemMotorUtilizavelNaoMoveNenhuma) {
    abrirStore();
    // The move is not told which engine is leaving, so that is registered beforehand.
    estado().provedores().marcarQueSaiDoAr(QStringLiteral("lumora-local"));
    Conversation a = conversa("a", QStringLiteral("lumora-local"));
    Conversation b = conversa("b", QStringLiteral("lumora-local"));
    estado().lista().definirConversasParaTeste({a, b, conversa("c", QStringLiteral("p1"))});
    const int movidas = aguardar(estado().provedores().realocarConversasDoProvedor(
        QStringLiteral("casa"), QStringLiteral("sem motor")));
    // Nothing moves, but the affected conversations receive the text passed in as their notice, so
    // the person learns why they stopped.
    EXPECT_EQ(movidas, 0);
    EXPECT_EQ(estado().ajustes().avisoDoMotor(QStringLiteral("a")), QStringLiteral("sem motor"));
    EXPECT_EQ(estado().ajustes().avisoDoMotor(QStringLiteral("b")), QStringLiteral("sem motor"));
    EXPECT_FALSE(estado().ajustes().avisoDoMotor(QStringLiteral("c")));

    ProviderProfile reserva = perfil("reserva", QStringLiteral("m-r"));
    reserva.name = QStringLiteral("Reserva");
    // No profile is called `casa`, so the requested target cannot be used and the move settles for
    // `reserva`.
    estado().provedores().definirProvedores({reserva});
    // Puts `a` in the database too, so the check at the end can tell a saved move from one made
    // just in the list.
    aguardar(servicos::db().upsertConversation(a));
    EXPECT_EQ(aguardar(estado().provedores().realocarConversasDoProvedor(QStringLiteral("casa"),
                                                                         QStringLiteral("sem motor"))),
              2);
    EXPECT_EQ(estado().lista().conversas().first().providerId, QStringLiteral("reserva"));
    EXPECT_EQ(estado().ajustes().avisoDoMotor(QStringLiteral("a")),
              QStringLiteral("IA local desligada — continuando em Reserva."));
    const auto guardada = aguardar(servicos::db().getConversation("a"));
    EXPECT_EQ(guardada->providerId, QStringLiteral("reserva"));
    // The model moves along with the provider; keeping the old model name would ask the new engine
    // for one it may not have.
    EXPECT_EQ(guardada->model, QStringLiteral("m-r"));
}

// Fields never set are written as empty strings instead of being left out. Reading is lenient: the
// number 402 becomes the text "402", 5.9 is cut to 5, and a missing time gives 0.
TEST(TrocaDeMotor, EmJson) {
    TrocaDeMotor t;
    t.provedorAnterior = "a";
    t.modeloNovo = "m";
    t.ocorreuEm = 12;
    EXPECT_EQ(json::texto(t.toJson()),
              QStringLiteral(
                  R"({"provedor_anterior":"a","modelo_anterior":"","provedor_novo":"","modelo_novo":"m",)"
                  R"("motivo":"","ocorreu_em":12})"));
    const TrocaDeMotor lida =
        TrocaDeMotor::fromJson(json::ler(QStringLiteral(R"({"motivo":402,"ocorreu_em":5.9})")));
    EXPECT_EQ(lida.motivo, QStringLiteral("402"));
    EXPECT_EQ(lida.ocorreuEm, 5);
    EXPECT_EQ(TrocaDeMotor::fromJson(Json::object()).ocorreuEm, 0);
}

// ---- A vault that does not answer, under the callers of the key

const QString kFraseDoCofre = u"O cofre de senhas do sistema não respondeu — nada foi enviado sem a chave. "
                              u"Desbloqueie o cofre e tente de novo."_s;

// Signed in as u1 on the account server stand-in, with real transports, and a vault that
// fails every key read (other secrets still open). Anything that reached the server would
// be refused as a bad key, which is what an empty key used to cause.
class CofreQueNaoResponde : public EstadoComConta {
protected:
    // The base fixture runs first because it sets up the server and the vault changed here. The
    // account is then defined in the session, the store and the saved snapshot, so a caller that
    // wrongly signs the person out leaves a visible gap.
    void SetUp() override {
        EstadoComConta::SetUp();
        registry::substituirParaTeste(nullptr);
        sessao().definirContaParaTeste(contaDe("u1", "ana@x.com"));
        ASSERT_TRUE(aguardar(servicos::store().setContaLocal(u"ana@x.com"_s)));
        ASSERT_TRUE(aguardar(servicos::store().setRetratoConta(sessao().conta()->toLocalSnapshot())));
        servidor.roteirizar("*", u"/*"_s,
                            apoio::Roteiro::json(401, R"({"error":{"message":"chave invalida"}})"));
        // The hook copies the shared pointer, not the fixture, so it counts into the same number
        // the tests read. A refusal needs both a read and a key name: writes and other secrets
        // still work, which lets callers get as far as asking for the key.
        cofre->falharSe = [contagem = recusas](const QString& operacao, const QString& nome) {
            const bool recusa =
                operacao == u"ler" && (nome.startsWith(u"apikey_") || nome.startsWith(u"search_key_"));
            if (recusa) ++*contagem;
            return recusa;
        };
    }
    static SessaoDaConta& sessao() { return estado().sessaoDaConta(); }
    // Key reads the vault refused: a caller that never asked for the key proves nothing here.
    std::shared_ptr<int> recusas = std::make_shared<int>(0);
};

TEST_F(CofreQueNaoResponde, NothingGoesOutWithAnEmptyKeyAndThePersonIsTold) {
    // Deleting and sharing need a conversation that already exists on the server; `remoteId` and
    // `sincroniza` provide that, so both have a reason to ask for the key.
    Conversation sincronizada = conversa(u"a"_s, u"p1"_s);
    sincronizada.conta = u"ana@x.com"_s;
    sincronizada.sincroniza = true;
    sincronizada.remoteId = u"srv-1"_s;
    aguardar(servicos::db().upsertConversation(sincronizada));

    struct Caso {
        const char* nome;
        std::function<void()> rodar;
    };
    // Callers report the refusal in one of three ways: they let the exception through, leave the
    // vault's sentence where the screen reads it, or quietly do nothing. The loop below holds them
    // to the same checks whichever way they take.
    const Caso casos[] = {
        {"loading the account passes the failure on and signs nobody out",
         [] { EXPECT_THROW(aguardar(sessao().carregarConta(true)), CofreIndisponivel); }},
        {"refreshing the model list passes the failure on",
         [] {
             EXPECT_THROW(
                 aguardar(estado().provedores().buscarModelos(*estado().provedores().provedorDaSincronia())),
                 CofreIndisponivel);
         }},
        {"the house web search says why",
         [] {
             try {
                 aguardar(sessao().pesquisarInternetNaCasa(u"clima"_s, 3));
                 ADD_FAILURE() << "the search ran";
             } catch (const FalhaPesquisa& e) {
                 EXPECT_EQ(e.mensagem(), kFraseDoCofre);
             }
         }},
        {"deleting a synced conversation keeps it and says why",
         [] {
             // The local row must survive: erasing it while the server still has its copy would
             // leave the two sides disagreeing.
             EXPECT_FALSE(aguardar(estado().lista().excluirConversa(u"a"_s, true)));
             EXPECT_EQ(estado().sincronia().erroDeSincronia(), std::optional(kFraseDoCofre));
             EXPECT_TRUE(aguardar(servicos::db().getConversation(u"a"_s)));
         }},
        {"sharing a conversation passes the failure on",
         [] { EXPECT_THROW(aguardar(estado().lista().compartilharConversa(u"a"_s)), CofreIndisponivel); }},
        {"a sync pass says why",
         [] {
             aguardar(estado().sincronia().sincronizar(2));
             EXPECT_EQ(estado().sincronia().erroDeSincronia(), std::optional(kFraseDoCofre));
         }},
        {"registering this device sends nothing",
         [] {
             // Either ending is accepted, a normal return or this one exception; what matters is
             // checked in the loop. Another type of exception would still fail the test.
             try {
                 aguardar(sessao().registrarAparelho(false));
             } catch (const CofreIndisponivel&) {
             }
         }},
        {"syncing the memories says why",
         [] {
             aguardar(estado().sincronia().sincronizarMemorias());
             EXPECT_EQ(estado().sincronia().erroDasMemorias(), kFraseDoCofre);
         }},
        {"syncing the MCP servers says why",
         [] {
             aguardar(estado().sincronia().sincronizarMcps());
             EXPECT_EQ(estado().sincronia().erroDosMcps(), kFraseDoCofre);
         }},
        {"syncing the account's automations is put off",
         [] { aguardar(estado().sincronia().sincronizarAutomacoesConta()); }},
        {"the tray's usage asks nothing", [] { aguardar(sessao().atualizarBandeja(true)); }},
        {"counting local AI use sends nothing",
         [] {
             // Counting has to be switched on first, otherwise the call could finish without
             // wanting a key and the refusal count would not rise.
             ASSERT_TRUE(aguardar(servicos::store().setContarUsoIaLocal(true)));
             aguardar(sessao().contarUsoDaIaLocal(10, 20));
         }},
        {"the team service's credential passes the failure on",
         [] { EXPECT_THROW(aguardar(EquipeApi::credencial()), CofreIndisponivel); }},
        {"a link preview asks nothing and shows none",
         [] { EXPECT_FALSE(aguardar(PreviasDeLink::buscarAgoraParaTeste(u"https://example.com/a"_s))); }},
        {"the MCP events' credential passes the failure on",
         [] { EXPECT_THROW(aguardar(McpEventosApi::credencial()), CofreIndisponivel); }},
        {"discovering shared prompt queues passes the failure on",
         [] {
             EXPECT_THROW(aguardar(FilasDePrompts::descobrirFilasCompartilhadasParaTeste()),
                          CofreIndisponivel);
         }},
        {"the prompt queues' keys pass the failure on",
         [] {
             EXPECT_THROW(aguardar(ChavesCompartilhadasDaFila::sincronizarChavesDaFila()), CofreIndisponivel);
         }},
        {"the video service's access passes the failure on",
         [] {
             // The video service is the house provider's.
             ProviderProfile casa = *estado().provedores().provedorDaSincronia();
             // Replaces the profile list with the house's version of the same profile. It stays as
             // the last entry so the others run on the list the fixture made.
             casa.presetId = u"lumora"_s;
             estado().provedores().definirProvedores({casa});
             EXPECT_THROW(aguardar(ClienteDoVideo::acessoParaTeste()), CofreIndisponivel);
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Clears the sentence left by the previous entry, which could otherwise satisfy the next
        // one.
        estado().sincronia().mostrarErroDeSincronia(std::nullopt);
        const int antes = *recusas;
        c.rodar();
        // Gives a request sent without waiting time to reach the server before the list is
        // examined.
        girar();
        EXPECT_GT(*recusas, antes) << "the key was never asked for";
        // The streamed text is evaluated only when the check fails, so `first()` is never called
        // on an empty list.
        EXPECT_TRUE(servidor.pedidos().isEmpty()) << servidor.pedidos().first().caminho.toStdString();
        servidor.limparPedidos();
        // Stops here if the account is gone, since the next line dereferences it. The account, its
        // snapshot and the stored key must outlive a refusal: an unanswered vault is no proof that
        // the key is bad.
        ASSERT_TRUE(sessao().conta());
        EXPECT_EQ(sessao().conta()->id, u"u1"_s);
        EXPECT_TRUE(servicos::store().retratoConta());
        EXPECT_EQ(cofre->itens.value(u"apikey_p1"_s), u"chave-1"_s);
    }
}

// A chat answer whose provider key the vault did not give fails before any model call,
// with the vault's sentence, never a provider's "invalid key".
class TurnoSemCofre : public TurnoDoDono {};

// Runs two prompts in separate conversations, the first with the key refused and the second with
// the vault answering, so the failure is shown to leave nothing behind.
TEST_F(TurnoSemCofre, TheAnswerFailsWithTheVaultSentenceBeforeAnyCall) {
    cofre->itens.insert(u"apikey_p1"_s, u"sk-1"_s);
    // Refuses just this one read, so whatever else the turn needs from the vault is still
    // available.
    cofre->falharSe = [](const QString& operacao, const QString& nome) {
        return operacao == u"ler" && nome == u"apikey_p1";
    };
    const std::optional<Message> m = rodar(nova(u"c"_s), u"oi"_s);
    ASSERT_TRUE(m);
    // The failure is kept as a message with a failed status, not thrown at the caller, and
    // `erroParaTela` turns its stored error into the sentence shown.
    EXPECT_EQ(m->status, QString::fromLatin1(models::statusFalhou));
    EXPECT_TRUE(transporte->modelos.isEmpty()) << "the model was called";
    EXPECT_EQ(estado().erroParaTela(m->error), kFraseDoCofre) << m->error.value_or(QString()).toStdString();

    // The vault answers again: the next prompt goes with the key.
    cofre->falharSe = nullptr;
    const std::optional<Message> depois = rodar(nova(u"d"_s), u"de novo"_s);
    ASSERT_TRUE(depois);
    EXPECT_EQ(depois->status, QString::fromLatin1(models::statusConcluida))
        << depois->error.value_or(QString()).toStdString();
    // One call in total across both turns: the first prompt was neither sent nor held back to go
    // out with the second.
    EXPECT_EQ(transporte->modelos.size(), 1);
}

} // namespace
