// A fresh root put in use retires the one before: what a case left in its parts is gone for the
// next, the old root and its parts stay for the work still on its way to them but tell no one,
// and the fresh parts tell the root's listeners as the first ones did.

#include "apoio/conta_de_sync_de_teste.h"
#include "apoio/raiz_nova.h"
#include "apoio/store_de_teste.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/servicos.h"

#include "aprender/aprender_lumora.h"
#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/canal_executor/canal_do_executor.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/plano/plano_da_conversa.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/app_state/religador/religador.h"
#include "core/app_state/revisao/revisao_de_alteracoes.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"
#include "core/app_state/trabalhadores/trabalhadores_da_conversa.h"
#include "core/app_state/turno/janela_do_contexto.h"
#include "core/app_state/turno/missoes_do_turno.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/avisos/push.h"
#include "core/base/relogio.h"
#include "core/conversas/revisao_das_fixadas.h"
#include "core/conversas/status_na_lista.h"
#include "core/diagnostico/diagnosticos_do_processo.h"
#include "core/documentos/previas_de_link.h"
#include "core/espelho/espelho.h"
#include "core/eventos_lumora/eventos_lumora.h"
#include "core/ferramentas/ditado.h"
#include "core/ferramentas/sugestoes_de_chat.h"
#include "core/fila_prompts/anfitriao_das_filas.h"
#include "core/hooks_lumora/hooks_lumora.h"
#include "core/indice/atalhos_compositor.h"
#include "core/indice/inteligencia_projeto.h"
#include "core/integracao_navegador/integracao_navegador.h"
#include "core/mcp/canal_mcp.h"
#include "core/mcp/estado_mcp.h"
#include "core/mcp/mcp.h"
#include "core/mcp/servidor_mcp_apoio.h"
#include "core/memoria_projeto/sessao_memoria_projeto.h"
#include "core/obsidian/cofre_obsidian.h"
#include "core/plugins_lumora/plugins_lumora.h"
#include "core/portas/conta_de_sync.h"
#include "core/provedores/atualizacao_provedores.h"
#include "core/terminal/conexao_automatica.h"
#include "data/db.h"
#include "data/store.h"
#include "equipe/caixa_equipe.h"
#include "equipe/chat_compartilhado.h"
#include "equipe/coordenador_equipes.h"
#include "equipe/equipe_estado.h"
#include "ia_local/ponte/ponte_app.h"
#include "ia_local/ponte/ponte_celular.h"
#include "sinapses/vigia_do_humor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <signal.h>

using namespace Qt::StringLiterals;
using namespace estado_teste;

namespace {

// The store is open: some parts keep what a case gives them there.
class ReinicioDaRaiz : public EstadoTeste {
public:
    void SetUp() override {
        EstadoTeste::SetUp();
        abrirStore();
    }
};

// What each part is left holding by a case, and how the next case would see it.
struct Vestigio {
    const char* parte;
    std::function<void(AppState&)> deixar;
    std::function<bool(AppState&)> ficou;
};

const std::vector<Vestigio>& vestigios() {
    static const std::vector<Vestigio> casos = {
        {"provedores", [](AppState& r) { r.provedores().definirProvedores({EstadoTeste::perfil(u"p1"_s)}); },
         [](AppState& r) { return !r.provedores().provedores().isEmpty(); }},
        {"conversa aberta",
         [](AppState& r) {
             r.conversaAberta().mudarAtual(EstadoTeste::conversa(u"c"_s));
             r.conversaAberta().marcarRegrasDoProjeto(u"c"_s, true);
         },
         [](AppState& r) {
             return r.conversaAberta().atual().has_value() || r.conversaAberta().regrasDoProjetoAtivasEm(u"c"_s);
         }},
        {"ajustes", [](AppState& r) { r.ajustes().mostrarAvisoDoMotor(u"c"_s, u"o motor parou"_s); },
         [](AppState& r) { return r.ajustes().avisoDoMotor(u"c"_s).has_value(); }},
        {"plano", [](AppState& r) { r.plano().definirModoPlanoParaTeste(u"c"_s, true); },
         [](AppState& r) { return r.plano().modoPlanoEm(u"c"_s); }},
        {"janela do contexto", [](AppState& r) { r.janelaDoContexto().definirCompactandoParaTeste(true); },
         [](AppState& r) { return r.janelaDoContexto().compactando(); }},
        {"revisao das fixadas", [](AppState& r) { r.revisaoDasFixadas().subir(); },
         [](AppState& r) { return r.revisaoDasFixadas().valor() != 0; }},
        {"canal do executor", [](AppState& r) { r.canalExecutor().iniciarCanalExecutor(); },
         [](AppState& r) { return r.canalExecutor().iniciado(); }},
        {"trabalhadores", [](AppState& r) { r.trabalhadores().acompanharParaTeste(u"c"_s); },
         [](AppState& r) { return r.trabalhadores().acompanhando(u"c"_s); }},
        {"lista",
         [](AppState& r) {
             r.lista().definirConversasParaTeste({EstadoTeste::conversa(u"c"_s)});
             r.lista().definirAgrupamentoParaTeste(models::Agrupamento::projeto);
         },
         [](AppState& r) {
             return !r.lista().conversas().isEmpty() || r.lista().agrupamento() != models::Agrupamento::nenhum;
         }},
        // The smaller parts the wings' root files make on first use.
        {"sugestoes de chat",
         [](AppState&) {
             servicos::sugestoesDeChat().registrar(
                 SugestaoDeChat{u"s1"_s, u"c"_s, u"Tema"_s, u"p"_s, {}, {}});
         },
         [](AppState&) { return !servicos::sugestoesDeChat().de(u"c"_s).isEmpty(); }},
        {"ditado",
         [](AppState&) {
             servicos::ditado().definirServico(
                 Ditado::Servico{[] { return std::optional<QString>(); },
                                 []() -> QCoro::Task<QString> { co_return QString(); }});
         },
         [](AppState&) { return servicos::ditado().disponivel() != std::optional<bool>(false); }},
        {"barramento de eventos",
         [](AppState&) {
             HookLumora h;
             h.id = u"bom"_s;
             h.eventos = {TipoEventoLumora::teste};
             h.acao = TipoAcaoHookLumora::notificacao;
             servicos::eventosLumora().registrarHook(h);
             servicos::eventosLumora().registrarExecutor(
                 TipoAcaoHookLumora::notificacao,
                 [](HookLumora, EventoLumora) -> QCoro::Task<> { co_return; });
         },
         [](AppState&) {
             HookLumora h;
             h.acao = TipoAcaoHookLumora::notificacao;
             return !servicos::eventosLumora().hooks().isEmpty() ||
                    !apoio::aguardar(servicos::eventosLumora().executar(h, EventoLumora{})).has_value();
         }},
        {"cofre de notas",
         [](AppState&) { apoio::aguardar(servicos::cofreObsidian().definir(u"Notas"_s, u"/tmp/notas"_s)); },
         [](AppState&) { return !servicos::cofreObsidian().nome().isEmpty(); }},
        {"ponte do navegador", [](AppState&) { servicos::integracaoNavegador().porta = 0; },
         [](AppState&) {
             return servicos::integracaoNavegador().porta != IntegracaoNavegador::portaParaEscutar;
         }},
        {"atualizador dos provedores",
         [](AppState&) { servicos::atualizadorDeProvedores().definirAutomatico(false); },
         [](AppState&) { return !servicos::atualizadorDeProvedores().automatico(); }},
        {"guia de aprender", [](AppState& r) { r.aprender().usarConta(u"ana"_s); },
         [](AppState& r) { return !r.aprender().conta().isEmpty(); }},
        {"coordenador de equipes",
         [](AppState&) {
             CoordenadorEquipes& co = servicos::coordenadorEquipes();
             apoio::aguardar(co.adicionar(PlanoEquipeAgentes(
                 u"c"_s, {FrenteAgente({}, u"a"_s, 0, {u"src/a"_s}, {}, u"A"_s),
                          FrenteAgente({}, u"b"_s, 0, {u"src/b"_s}, {}, u"B"_s)},
                 u"e1"_s)));
             // Only the coordinator holds the team: no later case loads it from the file.
             QFile::remove(co.arquivoParaTeste());
         },
         [](AppState&) { return !servicos::coordenadorEquipes().equipes().isEmpty(); }},
        {"missoes",
         [](AppState& r) {
             r.missoes().recusarRetomada(u"c"_s, {u"recusada"_s, true});
             r.missoes().definirRetomadaPendenteParaTeste(u"d"_s, {ExecucaoDaTarefa{}, u"m"_s});
         },
         [](AppState& r) {
             return !r.missoes().retomadasRecusadas().isEmpty() ||
                    !r.missoes().retomadasPendentes().isEmpty();
         }},
        {"sessoes", [](AppState& r) { r.sessoesDoTurno().sessaoDe(u"c"_s)->gerando = true; },
         [](AppState& r) {
             return !r.sessoesDoTurno().sessoes().isEmpty() || r.sessoesDoTurno().algoAndando();
         }},
        {"sessao da conta",
         [](AppState& r) {
             ZuAccount conta;
             conta.id = u"u1"_s;
             r.sessaoDaConta().definirContaParaTeste(conta);
             r.sessaoDaConta().definirNaoLidasParaTeste(3);
         },
         [](AppState& r) { return r.sessaoDaConta().contaConectada() || r.sessaoDaConta().naoLidas() != 0; }},
        {"sincronia",
         [](AppState& r) {
             r.sincronia().mostrarErroDeSincronia(u"sem rede"_s);
             r.sincronia().lembrarIdRemotoDaMensagem(u"c:m"_s, u"r"_s);
         },
         [](AppState& r) {
             return r.sincronia().erroDeSincronia().has_value() ||
                    !r.sincronia().idsRemotosDasMensagens().isEmpty();
         }},
        {"envio",
         [](AppState& r) {
             r.envio().colocarNaFilaParaTeste(u"c"_s, EstadoTeste::usuario(u"c"_s, u"depois"_s, 1));
             r.envio().definirParadaParaTeste(u"c"_s, ParadaDaFila{u"parada"_s, MotivoDaParada::desativada});
         },
         [](AppState& r) {
             return !r.envio().filaDe(u"c"_s).isEmpty() || !r.envio().estado().paradas.isEmpty();
         }},
        {"memoria dos projetos",
         [](AppState& r) {
             r.memoriaDosProjetos().avisos.insert(u"s"_s, u"aviso"_s);
             r.memoriaDosProjetos().atualizacoes.insert(u"s"_s, std::nullopt);
         },
         [](AppState& r) {
             return !r.memoriaDosProjetos().avisos.isEmpty() ||
                    !r.memoriaDosProjetos().atualizacoes.isEmpty();
         }},
        {"diagnosticos",
         [](AppState&) {
             atividade::marcar(u"sync"_s);
             RelatoAutomatico::valeMandar(u"0123456789abcdef"_s);
             DiagnosticoDeSelecao::abriuDelegado();
         },
         [](AppState&) {
             return !atividade::etapa().isEmpty() || !RelatoAutomatico::valeMandar(u"0123456789abcdef"_s) ||
                    DiagnosticoDeSelecao::fotografar().contadores.value(u"delegados_ativos"_s) != 0;
         }},
        {"status das conversas",
         [](AppState&) {
             StatusDasConversas& status = servicos::statusDasConversas();
             status.observar({{u"c"_s, TrabalhoNaLista::rodando}}, std::nullopt, {});
             status.observar({}, std::nullopt, {});
         },
         [](AppState&) { return servicos::statusDasConversas().concluidasNaoLidas({u"c"_s}) != 0; }},
        {"humores das sinapses",
         [](AppState& r) {
             Zerudad s;
             s.id = u"s1"_s;
             VigiaDoHumor::compartilhado(r.sinapses(), s).reagir(HumorDaSinapse::bravo);
             r.sinapses().humores().fontes.gerando = [](const QString&) { return true; };
         },
         [](AppState& r) {
             return !r.sinapses().humores().motores.isEmpty() || bool(r.sinapses().humores().fontes.gerando);
         }},
        {"registro mcp",
         [](AppState&) {
             ServidorMcp s;
             s.nome = u"srv"_s;
             s.url = u"https://srv.exemplo.org/mcp"_s;
             servicos::mcp().registrar(s);
             servicos::estadosMcp().definir(s.slug(), EstadoMcp::pronto);
         },
         [](AppState&) {
             return !servicos::mcp().servidores().isEmpty() ||
                    servicos::estadosMcp().guardado(u"srv"_s) != EstadoMcp::desligado;
         }},
        {"religador",
         [](AppState& r) {
             r.religador().definirReconectandoParaTeste(u"c"_s, true);
             r.religador().marcarFalhaDeSshParaTeste(u"p"_s);
             r.religador().definirReligacaoParaTeste(u"c"_s, 3);
         },
         [](AppState& r) {
             const Religador& g = r.religador();
             return g.reconectando(u"c"_s) || !g.falhasDeSsh().isEmpty() ||
                    !g.conversaDoReligador().isEmpty() || g.tentativasDoReligador() != 0;
         }},
    };
    return casos;
}

TEST_F(ReinicioDaRaiz, WhatACaseLeftInAPartIsGoneOnTheFreshRoot) {
    for (const Vestigio& v : vestigios()) {
        v.deixar(estado());
        ASSERT_TRUE(v.ficou(estado())) << v.parte << ": the case's trace is not even there";
        apoio::raizNova();
        EXPECT_FALSE(v.ficou(estado())) << v.parte;
    }
}

// Work a case left running may still resume on the part it started on: the old part is still
// there to take it, and what it tells then reaches neither root's listeners.
TEST_F(ReinicioDaRaiz, AnOldPartOutlivesItsRootsRetiringButNoLongerTellsTheRoot) {
    const struct {
        const char* parte;
        std::function<QObject*(AppState&)> de;
    } partes[] = {
        {"provedores", [](AppState& r) -> QObject* { return &r.provedores(); }},
        {"conversa aberta", [](AppState& r) -> QObject* { return &r.conversaAberta(); }},
        {"ajustes", [](AppState& r) -> QObject* { return &r.ajustes(); }},
        {"plano", [](AppState& r) -> QObject* { return &r.plano(); }},
        {"janela do contexto", [](AppState& r) -> QObject* { return &r.janelaDoContexto(); }},
        {"revisao", [](AppState& r) -> QObject* { return &r.revisao(); }},
        {"motor", [](AppState& r) -> QObject* { return &r.motor(); }},
        {"comandos salvos", [](AppState& r) -> QObject* { return &r.comandosSalvos(); }},
        {"revisao das fixadas", [](AppState& r) -> QObject* { return &r.revisaoDasFixadas(); }},
        {"canal do executor", [](AppState& r) -> QObject* { return &r.canalExecutor(); }},
        {"trabalhadores", [](AppState& r) -> QObject* { return &r.trabalhadores(); }},
        {"lista", [](AppState& r) -> QObject* { return &r.lista(); }},
        {"guia de aprender", [](AppState& r) -> QObject* { return &r.aprender(); }},
        {"coordenador de equipes", [](AppState&) -> QObject* { return &servicos::coordenadorEquipes(); }},
        {"religador", [](AppState& r) -> QObject* { return &r.religador(); }},
        {"missoes", [](AppState& r) -> QObject* { return &r.missoes(); }},
        {"envio", [](AppState& r) -> QObject* { return &r.envio(); }},
        {"sincronia", [](AppState& r) -> QObject* { return &r.sincronia(); }},
        {"sessao da conta", [](AppState& r) -> QObject* { return &r.sessaoDaConta(); }},
        {"memoria dos projetos", [](AppState& r) -> QObject* { return &r.memoriaDosProjetos(); }},
        {"sessoes", [](AppState& r) -> QObject* { return &r.sessoesDoTurno(); }},
    };
    for (const auto& p : partes) {
        const QPointer<QObject> antiga = p.de(estado());
        AppState& velha = estado();
        apoio::raizNova();
        ASSERT_TRUE(antiga) << p.parte << ": gone while a case's work may still resume on it";
        EXPECT_NE(antiga.data(), p.de(estado())) << p.parte << ": not made again";
        QSignalSpy mudou(&estado(), &AppState::mudou);
        QSignalSpy mudouNaVelha(&velha, &AppState::mudou);
        QMetaObject::invokeMethod(antiga.data(), "mudou");
        EXPECT_EQ(mudou.count(), 0) << p.parte;
        EXPECT_EQ(mudouNaVelha.count(), 0) << p.parte << ": still relayed by the retired root";
    }
}

// The root made is the one in use from then on; the one it replaced stays, with its parts, for
// the work still on its way to it, and tells the listeners it had nothing more.
TEST_F(ReinicioDaRaiz, TheRetiredRootStaysWithItsPartsAndTellsItsListenersNothing) {
    const QPointer<AppState> velha = &estado();
    const QPointer<MotorDoTurno> motor = &estado().motor();
    int ouvidos = 0;
    QObject tela;
    QObject::connect(velha.data(), &AppState::mudou, &tela, [&] { ++ouvidos; });
    velha->notificar();
    ASSERT_EQ(ouvidos, 1) << "the screen was not even listening";

    AppState& nova = apoio::raizNova();
    EXPECT_EQ(&AppState::instance(), &nova);
    ASSERT_TRUE(velha) << "gone while a case's work may still resume on it";
    EXPECT_NE(velha.data(), &nova);
    EXPECT_EQ(&velha->motor(), motor.data()) << "the retired root's parts were replaced in it";
    velha->notificar();
    Q_EMIT velha->motor().mudou();
    EXPECT_EQ(ouvidos, 1) << "the retired root still tells the case's screens";
    EXPECT_TRUE(velha->sessoesDoTurno().sessoes().isEmpty());

    // A second one retires the first fresh one the same way.
    apoio::raizNova();
    EXPECT_NE(&AppState::instance(), &nova);
    EXPECT_EQ(&servicos::motor(), &AppState::instance().motor());
}

// The door the services outside the central state read the account through answers the root in
// use, and one a test put in its place stays there when a fresh root comes.
TEST_F(ReinicioDaRaiz, TheAccountDoorReadsTheRootInUseAndATestsOwnDoorStays) {
    ZuAccount conta;
    conta.id = u"u1"_s;
    apoio::raizNova().sessaoDaConta().definirContaParaTeste(conta);
    ASSERT_TRUE(app_state::contaDeSync());
    EXPECT_EQ(app_state::contaDeSync()->idDaConta(), u"u1"_s);
    apoio::raizNova();
    EXPECT_EQ(app_state::contaDeSync()->idDaConta(), QString()) << "still the retired root's account";
    const apoio::ContaDeSyncDeTeste ana(u"ana"_s);
    apoio::raizNova();
    EXPECT_EQ(app_state::contaDeSync()->idDaConta(), u"ana"_s) << "the fresh root took the test's door";
}

// A post-answer finalization still under way when the motor is made again ends on the motor it
// started on; the fresh one starts with none pending.
TEST_F(ReinicioDaRaiz, AFinalizationUnderWayEndsOnTheMotorItStartedOn) {
    auto portao = std::make_shared<Portao>();
    estado().motor().acompanharFinalizacaoPosResposta([portao]() -> QCoro::Task<> { co_await portao->aguardar(); });
    ASSERT_EQ(estado().motor().finalizacoesPendentes().size(), 1u);
    const QPointer<MotorDoTurno> antigo = &estado().motor();
    apoio::raizNova();
    EXPECT_TRUE(estado().motor().finalizacoesPendentes().empty());
    portao->completar();
    girar();
    ASSERT_TRUE(antigo);
    EXPECT_TRUE(antigo->finalizacoesPendentes().empty());
}

// A retired executor channel polls no more: its timer would otherwise keep asking the server
// for a case that is over.
TEST_F(ReinicioDaRaiz, TheOldExecutorChannelStopsPolling) {
    estado().canalExecutor().iniciarCanalExecutor();
    const QPointer<CanalDoExecutor> antigo = &estado().canalExecutor();
    ASSERT_TRUE(antigo->iniciado());
    apoio::raizNova();
    ASSERT_TRUE(antigo);
    EXPECT_FALSE(antigo->iniciado());
}

// The smaller parts the wings' root files make are made again too, and the old ones stay.
TEST_F(ReinicioDaRaiz, TheSmallerPartsAreMadeAgainAndTheOldOnesStay) {
    const struct {
        const char* parte;
        std::function<QObject*()> de;
    } partes[] = {
        {"sugestoes de chat", []() -> QObject* { return &servicos::sugestoesDeChat(); }},
        {"ditado", []() -> QObject* { return &servicos::ditado(); }},
        {"previas de link", []() -> QObject* { return &servicos::previasDeLink(); }},
        {"barramento de eventos", []() -> QObject* { return &servicos::eventosLumora(); }},
        {"catalogo de hooks", []() -> QObject* { return &servicos::hooksLumora(); }},
        {"cofre de notas", []() -> QObject* { return &servicos::cofreObsidian(); }},
        {"ponte do navegador", []() -> QObject* { return &servicos::integracaoNavegador(); }},
        {"atualizador dos provedores", []() -> QObject* { return &servicos::atualizadorDeProvedores(); }},
        {"registro mcp", []() -> QObject* { return &servicos::mcp(); }},
        {"estados mcp", []() -> QObject* { return &servicos::estadosMcp(); }},
        {"catalogo de plugins", []() -> QObject* { return &servicos::pluginsLumora(); }},
    };
    for (const auto& p : partes) {
        const QPointer<QObject> antiga = p.de();
        apoio::raizNova();
        ASSERT_TRUE(antiga) << p.parte << ": gone while a case's work may still resume on it";
        EXPECT_NE(antiga.data(), p.de()) << p.parte << ": not made again";
    }
}

// The old MCP registry lets go of its servers: a connected server's process ends with the case,
// the registry stays for what still resumes on it but tells no screen, and the plugin catalogue
// adds its servers to the fresh one.
TEST_F(ReinicioDaRaiz, TheOldMcpRegistryLetsGoOfItsServersProcesses) {
    QTemporaryDir pasta;
    ServidorMcp s;
    s.nome = u"local"_s;
    s.comando = apoio_mcp::comandoStdio(pasta.path());
    servicos::mcp().registrar(s);
    aguardar(servicos::mcp().conectar(s));
    std::weak_ptr<CanalMcp> fraco = servicos::mcp().canalDe(s.slug());
    const auto* canal = dynamic_cast<const CanalProcessoMcp*>(fraco.lock().get());
    ASSERT_TRUE(canal) << servicos::mcp().falhaDe(s.slug()).toStdString();
    const qint64 pid = canal->pid();
    ASSERT_GT(pid, 0);
    const QPointer<Mcp> antigo = &servicos::mcp();
    const QPointer<EstadosMcp> estadosAntigos = &servicos::estadosMcp();
    const QPointer<CatalogoPluginsLumora> catalogoAntigo = &servicos::pluginsLumora();
    // A screen of the case listening to the states.
    int ouvidos = 0;
    QObject tela;
    QObject::connect(estadosAntigos.data(), &EstadosMcp::mudou, &tela, [&] { ++ouvidos; });

    apoio::raizNova();
    ASSERT_TRUE(antigo);
    EXPECT_EQ(antigo->canalDe(s.slug()), nullptr);
    EXPECT_TRUE(fraco.expired()) << "the old registry still holds the server's channel";
    // The channel goes with the loop's next pass, and its process with it.
    EXPECT_TRUE(apoio::girarAte(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return ::kill(pid_t(pid), 0) != 0;
        },
        10'000))
        << "the server's process outlived the case";
    EXPECT_TRUE(servicos::mcp().servidores().isEmpty());
    EXPECT_NE(catalogoAntigo.data(), &servicos::pluginsLumora());

    ASSERT_TRUE(estadosAntigos);
    estadosAntigos->avisar();
    EXPECT_EQ(ouvidos, 0) << "the old states still tell the case's screens";
}

// The project index is no QObject: it is made again too, and the old one is never freed (a
// scan's git activity count may still run on it).
TEST_F(ReinicioDaRaiz, TheProjectIndexIsMadeAgain) {
    InteligenciaProjeto* antigo = &servicos::inteligenciaProjeto();
    apoio::raizNova();
    EXPECT_NE(&servicos::inteligenciaProjeto(), antigo);
}

// The hooks' catalogue made after a fresh root registers its hooks on the bus of now, not on the
// one the old root's retiring let go of.
TEST_F(ReinicioDaRaiz, TheFreshHooksCatalogueLoadsOntoTheFreshBus) {
    const QString arquivo = servicos::hooksLumora().arquivoParaTeste();
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(
            R"({"schema":"lumora.hooks.v1","hooks":[{"id":"bom","eventos":["teste"],"acao":"notificacao","habilitado":true}]})");
    }
    aguardar(servicos::hooksLumora().carregar());
    apoio::raizNova();
    ASSERT_TRUE(servicos::eventosLumora().hooks().isEmpty());
    aguardar(servicos::hooksLumora().carregar());
    ASSERT_EQ(servicos::eventosLumora().hooks().size(), 1);
    EXPECT_EQ(servicos::eventosLumora().hooks()[0].id, u"bom"_s);
    QFile::remove(arquivo);
    apoio::raizNova();
}

// A retired browser bridge stops listening, and a retired updater drops its notice and daily
// check, as each would at the end: left running, they would serve or check for a case that is
// over.
TEST_F(ReinicioDaRaiz, TheRetiredBridgeAndUpdaterStop) {
    ASSERT_TRUE(aguardar(servicos::store().setIntegracaoNavegadorAtiva(true)));
    servicos::integracaoNavegador().porta = 0;
    aguardar(servicos::integracaoNavegador().iniciar());
    const QPointer<IntegracaoNavegador> ponte = &servicos::integracaoNavegador();
    ASSERT_TRUE(ponte->ligada());
    servicos::atualizadorDeProvedores().aviso = [](QString) {};
    const QPointer<AtualizadorDeProvedores> atualizador = &servicos::atualizadorDeProvedores();
    apoio::raizNova();
    girar();
    ASSERT_TRUE(ponte);
    EXPECT_FALSE(ponte->ligada());
    ASSERT_TRUE(atualizador);
    EXPECT_FALSE(atualizador->aviso);
    EXPECT_FALSE(servicos::integracaoNavegador().ligada());
}

// The list's status marks a root's retiring replaces watch nothing more, a recomputation they had
// scheduled included; the window's start wires the fresh ones.
TEST_F(ReinicioDaRaiz, TheRetiredStatusMarksWatchNothingMore) {
    StatusDasConversas& velho = servicos::statusDasConversas();
    int leituras = 0;
    velho.vigiar(
        {&estado()}, [] { return std::optional<QString>(); },
        [&leituras] {
            ++leituras;
            return MapaDeTrabalho{{u"c"_s, TrabalhoNaLista::rodando}};
        },
        [] { return QSet<QString>(); });
    girar();
    ASSERT_EQ(leituras, 1);
    estado().notificar();
    girar();
    ASSERT_EQ(leituras, 2);
    estado().notificar(); // scheduled, not yet run
    apoio::raizNova();
    girar();
    estado().notificar();
    girar();
    EXPECT_EQ(leituras, 2);
    EXPECT_NE(&servicos::statusDasConversas(), &velho);
    EXPECT_EQ(velho.recalculosParaTeste(), 2);
}

// A test's remake of one small part leaves the others in place.
TEST_F(ReinicioDaRaiz, OneSmallPartIsMadeAgainAlone) {
    CofreObsidian* cofre = &servicos::cofreObsidian();
    IntegracaoNavegador* ponte = &servicos::integracaoNavegador();
    refazerParteDaRaiz<CofreObsidian>();
    EXPECT_NE(&servicos::cofreObsidian(), cofre);
    EXPECT_EQ(&servicos::integracaoNavegador(), ponte);
}

// The retired reconnection service no longer hears the automatic connections, which outlive it;
// the fresh one does once the root has installed its hooks again.
TEST_F(ReinicioDaRaiz, TheOldReligadorHearsNothingMore) {
    const QPointer<Religador> antigo = &estado().religador();
    QSignalSpy antes(antigo.data(), &Religador::mudou);
    Q_EMIT servicos::conexaoAutomatica().mudou();
    ASSERT_EQ(antes.count(), 1) << "the first one was not even listening";
    apoio::raizNova();
    ASSERT_TRUE(antigo);
    QSignalSpy depois(antigo.data(), &Religador::mudou);
    QSignalSpy novo(&estado().religador(), &Religador::mudou);
    Q_EMIT servicos::conexaoAutomatica().mudou();
    EXPECT_EQ(depois.count(), 0);
    EXPECT_EQ(novo.count(), 1);
}

// A turn still on its way when the sessions are made again finds its session cancelled, and
// the repaint and save it had scheduled never come.
TEST_F(ReinicioDaRaiz, AnOldSessionIsCancelledAndItsTimersStop) {
    SessoesDoTurno& antigas = estado().sessoesDoTurno();
    const std::shared_ptr<SessaoDeConversa> sessao = antigas.sessaoDe(u"c"_s);
    sessao->gerando = true;
    antigas.agendarPintura(sessao);
    antigas.agendarPersistenciaParcial(sessao,
                                       std::make_shared<Message>(EstadoTeste::usuario(u"c"_s, u"oi"_s, 1)));
    ASSERT_TRUE(sessao->paint && sessao->persistencia);
    QSignalSpy repintou(&antigas, &SessoesDoTurno::respostaVivaMudou);
    apoio::raizNova();
    EXPECT_TRUE(sessao->cancelada);
    EXPECT_FALSE(sessao->paint);
    EXPECT_FALSE(sessao->persistencia);
    relogio::RelogioManual::atual()->avancar(1'000);
    girar();
    EXPECT_EQ(repintou.count(), 0);
    EXPECT_FALSE(estado().sessoesDoTurno().sessoes().contains(u"c"_s));
}

// The push session outlives the account session it was linked to: once that one is made again,
// push asks the fresh one for the account, and a session never linked leaves it alone.
TEST_F(ReinicioDaRaiz, ThePushAsksTheFreshAccountSession) {
    ZuAccount conta;
    conta.id = u"u1"_s;
    estado().sessaoDaConta().definirContaParaTeste(conta);
    estado().sessaoDaConta().ligarPush();
    ASSERT_EQ(pushDaRaiz().contaAtual(), u"u1"_s);
    const QPointer<SessaoDaConta> antiga = &estado().sessaoDaConta();
    apoio::raizNova();
    ASSERT_TRUE(antiga);
    EXPECT_EQ(pushDaRaiz().contaAtual(), QString()) << "still the old session's account";
    EXPECT_TRUE(estado().sessaoDaConta().pushLigado());

    estado().sessaoDaConta().definirContaParaTeste(conta);
    EXPECT_EQ(pushDaRaiz().contaAtual(), u"u1"_s);
}

// A retry the old account sync's mirror had armed never fires into a later case (a pass held
// across the retiring is the sync's own test).
TEST_F(ReinicioDaRaiz, TheOldSyncArmsNoRetry) {
    ProviderProfile conta = EstadoTeste::perfil(u"p1"_s);
    conta.zuSync = true;
    estado().provedores().definirProvedores({conta});
    SincroniaDaConta& antiga = estado().sincronia();
    antiga.espelho().agendarNovaSyncParaTeste();
    ASSERT_TRUE(antiga.espelho().novaSyncArmadaParaTeste());
    apoio::raizNova();
    EXPECT_FALSE(antiga.espelho().novaSyncArmadaParaTeste());
    EXPECT_NE(&antiga, &estado().sincronia());
}

// The queues' steps compare the generation of the queues' host after each wait: the old send
// service's queues are disposed under a new generation, the fresh service hosts the queues from
// there on, and it never starts again at a generation a step of the old queues may hold.
TEST_F(ReinicioDaRaiz, TheQueueGenerationGoesOnAcrossTheSendService) {
    for (int rodada = 0; rodada < 2; ++rodada) {
        const QPointer<FilaDeEnvio> antiga = &estado().envio();
        const qint64 antes = antiga->geracaoDasFilas();
        apoio::raizNova();
        ASSERT_TRUE(antiga);
        EXPECT_GT(antiga->geracaoDasFilas(), antes) << "round " << rodada;
        EXPECT_GT(estado().envio().geracaoDasFilas(), antes) << "round " << rodada;
        EXPECT_EQ(&FilasDePrompts::estadoDasFilas(), &estado().envio().estado()) << "round " << rodada;
    }
}

// Each part the root makes again is wired to the root as the first one was.
TEST_F(ReinicioDaRaiz, TheFreshPartsStillReachTheRootsListeners) {
    const struct {
        const char* parte;
        std::function<void(AppState&)> mudar;
    } partes[] = {
        {"provedores", [](AppState& r) { Q_EMIT r.provedores().mudou(); }},
        {"conversa aberta", [](AppState& r) { Q_EMIT r.conversaAberta().mudou(); }},
        {"ajustes", [](AppState& r) { Q_EMIT r.ajustes().mudou(); }},
        {"plano", [](AppState& r) { Q_EMIT r.plano().mudou(); }},
        {"janela do contexto", [](AppState& r) { Q_EMIT r.janelaDoContexto().mudou(); }},
        {"revisao", [](AppState& r) { Q_EMIT r.revisao().mudou(); }},
        {"motor", [](AppState& r) { Q_EMIT r.motor().mudou(); }},
        {"trabalhadores", [](AppState& r) { Q_EMIT r.trabalhadores().mudou(); }},
        {"lista", [](AppState& r) { Q_EMIT r.lista().mudou(); }},
        {"religador", [](AppState& r) { Q_EMIT r.religador().mudou(); }},
        {"missoes", [](AppState& r) { Q_EMIT r.missoes().mudou(); }},
        {"envio", [](AppState& r) { Q_EMIT r.envio().mudou(); }},
        {"sincronia", [](AppState& r) { Q_EMIT r.sincronia().mudou(); }},
        {"sessao da conta", [](AppState& r) { Q_EMIT r.sessaoDaConta().mudou(); }},
        {"sessoes", [](AppState& r) { Q_EMIT r.sessoesDoTurno().mudou(); }},
        // The automatic connections reach the root through the reconnection service's hooks.
        {"conexoes automaticas", [](AppState&) { Q_EMIT servicos::conexaoAutomatica().mudou(); }},
    };
    for (int rodada = 0; rodada < 2; ++rodada) {
        apoio::raizNova();
        for (const auto& p : partes) {
            QSignalSpy mudou(&estado(), &AppState::mudou);
            p.mudar(estado());
            EXPECT_EQ(mudou.count(), 1) << p.parte << " on fresh root " << rodada + 1;
        }
    }
}

// The team objects are made again, not started and holding nothing of the case; the old ones
// stay for the work still on its way to them, but stop what would reach a later case on its
// own.
TEST_F(ReinicioDaRaiz, TheTeamObjectsAreMadeAgainAndTheOldOnesStop) {
    const struct {
        const char* parte;
        std::function<QObject*()> de;
        // Starts it as the boot does and leaves a trace of the case in it.
        std::function<void(QObject&)> ligar;
        // What it still runs on its own (a timer, a listener).
        std::function<bool(QObject&)> anda;
        std::function<bool(QObject&)> ficou;
    } partes[] = {
        {"estado da equipe", []() -> QObject* { return &servicos::equipeEstado(); },
         [](QObject& o) {
             auto& e = static_cast<EquipeEstado&>(o);
             e.ligar();
             e.definirParaTeste({ResumoEquipe{.id = u"t1"_s, .nome = u"Aurora"_s}});
             aguardar(e.escolher(u"t1"_s));
         },
         [](QObject& o) { return static_cast<EquipeEstado&>(o).recargaAtivaParaTeste(); },
         [](QObject& o) {
             const auto& e = static_cast<EquipeEstado&>(o);
             return e.ligado() || !e.equipes().isEmpty() || e.ativaId().has_value();
         }},
        // Signed in with no team server, its poll fails and waits to try again.
        {"caixa da equipe", []() -> QObject* { return &servicos::caixaDaEquipe(); },
         [](QObject& o) {
             auto& c = static_cast<CaixaDaEquipe&>(o);
             ZuAccount conta;
             conta.id = u"u1"_s;
             AppState::instance().sessaoDaConta().definirContaParaTeste(conta);
             c.aplicar(Json{{"conversas", Json::array()}, {"convites", Json::array({Json{{"id", "cv1"}}})}});
             c.ligar();
             apoio::girarAte([&c] { return c.esperandoParaTeste(); });
             c.salaAberta = u"s1"_s;
         },
         [](QObject& o) {
             girar();
             return static_cast<CaixaDaEquipe&>(o).lacoAtivoParaTeste();
         },
         [](QObject& o) {
             const auto& c = static_cast<CaixaDaEquipe&>(o);
             return c.ligada() || c.temAlgo() || c.salaAberta.has_value();
         }},
    };
    for (const auto& p : partes) {
        const QPointer<QObject> antiga = p.de();
        p.ligar(*antiga);
        ASSERT_TRUE(p.anda(*antiga)) << p.parte << ": not even started";
        ASSERT_TRUE(p.ficou(*antiga)) << p.parte << ": the case's trace is not even there";
        apoio::raizNova();
        ASSERT_TRUE(antiga) << p.parte << ": gone while a case's work may still resume on it";
        EXPECT_NE(antiga.data(), p.de()) << p.parte << ": not made again";
        EXPECT_FALSE(p.anda(*antiga)) << p.parte << ": the old one still runs";
        EXPECT_FALSE(p.ficou(*p.de())) << p.parte;
        EXPECT_FALSE(p.anda(*p.de())) << p.parte << ": the fresh one starts only when told";
    }
}

// The shared chats' engine is made again holding nothing and run by the fresh send service; on
// the old one, the room work a case left under way goes stale, and nothing runs it any more.
TEST_F(ReinicioDaRaiz, TheOldSharedChatsEngineLetsItsWorkGoStale) {
    ChatCompartilhado* antigo = &servicos::chatCompartilhado();
    AnfitriaoDoChatCompartilhado* envioAntigo = antigo->anfitriao();
    ASSERT_TRUE(envioAntigo);
    aguardar(antigo->ligarMotor());
    antigo->registrarOrigem(u"c"_s, u"s"_s);
    const qint64 epoca = antigo->_epocaDaSala(u"s"_s);
    apoio::raizNova();
    ChatCompartilhado& novo = servicos::chatCompartilhado();
    ASSERT_NE(&novo, antigo);
    EXPECT_GT(antigo->_epocaDaSala(u"s"_s), epoca) << "work under way about the room still writes";
    EXPECT_FALSE(antigo->anfitriao()) << "the old one still runs turns";
    EXPECT_FALSE(novo.ligado());
    EXPECT_TRUE(novo.origens().isEmpty());
    ASSERT_TRUE(novo.anfitriao()) << "no send path runs the fresh one's turns";
    EXPECT_NE(novo.anfitriao(), envioAntigo) << "run by the send service of the retired root";
}

// A shared chat's turn that waits on the database while the root's retiring stops the send
// service resumes on the turns' host it started on, which the retired service still keeps.
TEST_F(ReinicioDaRaiz, ASharedTurnUnderWayResumesOnTheHostItStartedOn) {
    AnfitriaoDoChatCompartilhado* anfitriao = servicos::chatCompartilhado().anfitriao();
    ASSERT_TRUE(anfitriao);
    aguardar(servicos::db().upsertConversation(EstadoTeste::conversa(u"c"_s)));
    bool fim = false;
    auto turno = [](AnfitriaoDoChatCompartilhado* a, Conversation c, Message m, bool* fim) -> QCoro::Task<> {
        try {
            co_await a->gerarPedidoCompartilhado(std::move(c), std::move(m));
        } catch (...) {
            // What the turn ends with in the next case's root is not this test's question.
        }
        *fim = true;
    }(anfitriao, EstadoTeste::conversa(u"c"_s), EstadoTeste::usuario(u"c"_s, u"pedido"_s, 1), &fim);
    ASSERT_FALSE(fim) << "the turn did not wait on the database";
    apoio::raizNova();
    EXPECT_NE(servicos::chatCompartilhado().anfitriao(), anfitriao);
    EXPECT_TRUE(apoio::girarAte([&] { return fim; }));
}

// The phone bridge a root keeps for as long as it lives keeps its secrets in the vault of the
// store of each moment: once a new store is in place, in that store's, never the freed one.
TEST_F(ReinicioDaRaiz, ThePhoneBridgeKeepsItsSecretsInTheVaultOfTheStoreOfTheMoment) {
    PonteDoCelular& ponte = estado().ponteCelular().ponte();
    girar();
    auto novo = std::make_unique<apoio::CofreNaMemoria>();
    apoio::CofreNaMemoria* depois = novo.get();
    apoio::reiniciarStore(std::move(novo));
    cofre = depois;

    aguardar(ponte.esquecer(u"pc-1"_s));
    ASSERT_EQ(depois->itens.size(), 1);
    EXPECT_TRUE(depois->itens.firstKey().endsWith(u"@sem-conta"_s));
    EXPECT_EQ(depois->itens.first(), u"[]"_s);
}

} // namespace
