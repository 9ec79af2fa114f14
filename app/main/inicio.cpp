#include "main/inicio.h"

#include <QDir>
#include <QFile>

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/raiz/arranque_da_raiz.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/religador/religador.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/oferta_de_ferramentas.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/atualizacoes/updater.h"
#include "core/avisos/bandeja.h"
#include "core/avisos/contador_nao_lidas.h"
#include "core/avisos/notificacoes.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/janela_secundaria.h"
#include "core/base/json.h"
#include "core/base/relogio.h"
#include "core/conversas/status_na_lista.h"
#include "core/desktop/arranque.h"
#include "core/desktop/compartilhado.h"
#include "core/desktop/janelas_flutuantes.h"
#include "core/diagnostico/log_local.h"
#include "core/diagnostico/vigia_de_travamento.h"
#include "core/ferramentas/ditado.h"
#include "core/ferramentas/ferramentas.h"
#include "core/integracao_navegador/integracao_navegador.h"
#include "core/mcp/estado_mcp.h"
#include "core/provedores/atualizacao_provedores.h"
#include "core/tarefas/missao_longa.h"
#include "core/tarefas/protecao_no_travamento.h"
#include "core/tarefas/tarefas.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "data/store.h"
#include "equipe/caixa_equipe.h"
#include "equipe/chat_compartilhado.h"
#include "equipe/conversa_gerenciavel.h"
#include "equipe/equipe_estado.h"
#include "ia_local/ia_local.h"
#include "ia_local/ponte/ponte_app.h"
#include "llm/registry.h"
#include "main/bandeja_ligacao.h"
#include "main/canal_do_banco.h"
#include "main/ciclo_de_vida.h"
#include "main/ganchos_de_erro.h"
#include "main/geometria_janela.h"
#include "main/pedidos_a_pessoa.h"
#include "main/raiz.h"
#include "main/tela_arranque.h"
#include "main/telas_por_link.h"
#include "mensagens/atendente/atendente_estado.h"
#include "mensagens/banco/banco_mensagens.h"
#include "mensagens/ferramentas_de_mensagens.h"
#include "mensagens/janela/janelas_mensagens.h"
#include "mensagens/mensagens_api.h"
#include "mensagens/mensagens_estado.h"
#include "plataforma/gravador_de_audio.h"
#include "plataforma/movimento_reduzido.h"
#include "plataforma/pastas.h"
#include "plataforma/plataforma.h"
#include "plataforma/posicao_x11.h"
#include "plataforma/recursos.h"
#include "sinapses/integracoes_nativas.h"
#include "sinapses/sinapses_api.h"
#include "sinapses/sinapses_estado.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/destino_do_aviso.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/base/navegador.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tela_no_layout.h"
#include "ui/base/tema.h"
#include "ui/chat/chat_page.h"
#include "ui/equipe/acoes_da_conversa.h"
#include "ui/equipe/avisos_da_equipe.h"
#include "ui/equipe/balao_da_sala.h"
#include "ui/equipe/configuracoes_da_equipe_page.h"
#include "ui/equipe/equipe_page.h"
#include "ui/equipe/painel_da_conversa.h"
#include "ui/equipe/pessoas_da_conversa.h"
#include "ui/equipe/sala_da_equipe_tela.h"
#include "ui/habilidades_page/habilidades_page.h"
#include "ui/mcp/avisos_do_mcp.h"
#include "ui/mensagem/remetente_ia_aviso.h"
#include "ui/mensagens/cartao_dos_canais.h"
#include "ui/mensagens/conectar_meta.h"
#include "ui/mensagens/servicos_dos_canais.h"
#include "ui/navegacao/menu_arquivo_desktop.h"
#include "ui/navegacao/menu_da_conta.h"
#include "ui/sinapses/pedido_de_abrir_sinapse.h"
#include "ui/sinapses/sinapse_page.h"

#include <QApplication>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace inicio {

namespace {

// The browser extension's bridge: the executor's browser tools go through it, and it starts
// listening without holding the start up.
void ligarPonteDoNavegador() {
    IntegracaoNavegador& ponte = servicos::integracaoNavegador();
    integracao_navegador::ligarAoExecutor(servicos::ferramentas(), ponte);
    assincrono::soltar(ponte.iniciar(), QStringLiteral("[navegador] "));
}

TemposDoInicio temposDoProcesso;

// The brand of the AI that wrote an answer, or a logo of the local AI catalogue.
class RemetentesDaIa final : public RemetentesDasRespostas {
public:
    RemetenteDoAviso remetenteDaResposta(const QString& modelo,
                                         const std::optional<ProviderProfile>& perfil) override {
        return remetenteIaDoAviso(modelo, perfil, AppState::instance().iaLocal().logosPorOrganizacao);
    }
};
RemetentesDaIa remetentesDasRespostas;

// After a broken start a close quits; the rest is the tray's own.
class AcoesDeUmInicioQuebrado final : public AcoesDaBandeja {
public:
    bool fecharNaBandeja() override { return false; }
};
AcoesDeUmInicioQuebrado acoesDeUmInicioQuebrado;

// Opens the database ahead of the boot, which then waits for this same opening. A failed one
// is the boot's to report: its own wait opens the file again and shows what went wrong.
QCoro::Task<> abrirOBancoCedo() {
    try {
        co_await servicos::db().db();
    } catch (...) {
    }
}

// The window has one content at a time: splash, then root interface or failure screen.
void trocarConteudo(QWidget* janela, QWidget* novo) {
    auto* coluna = static_cast<QVBoxLayout*>(janela->layout());
    while (QLayoutItem* item = coluna->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the window at once; deleted once the loop is back.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    coluna->addWidget(novo);
    novo->show();
}

// Draws what is on screen now and lets the loop turn once, so the next step starts
// after that frame.
QCoro::Task<> aposOQuadro(QPointer<QWidget> janela) {
    if (janela && janela->isVisible()) janela->repaint();
    QTimer vez;
    vez.setSingleShot(true);
    vez.start(0);
    co_await qCoro(vez).waitForTimeout();
}

// The window's native handle is made again when a screen needs another kind of surface (an
// embedded web view does): the tray follows the new one, or it would lose the window's close
// and the quit would never end the loop.
class SeguidorDaJanela final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override {
        if (evento->type() == QEvent::WinIdChange)
            if (auto* w = qobject_cast<QWidget*>(alvo); w && w->windowHandle())
                servicos::bandeja().definirJanela(w->windowHandle());
        return false;
    }
};

QWidget* novaJanela() {
    auto* janela = new QWidget;
    janela->setAttribute(Qt::WA_DeleteOnClose);
    janela->setWindowTitle(QStringLiteral("Chat Lumora IA"));
    janela->resize(1100, 720);
    janela->setMinimumSize(480, 360);
    auto* coluna = new QVBoxLayout(janela);
    coluna->setContentsMargins(0, 0, 0, 0);
    janela->winId();
    return janela;
}

// Computers paired before for their local AI ("IA do meu PC") come back at start: their list is
// read from the secret store, the pocket server starts and their providers get its key again.
// Nobody who never paired has the secret store touched for it.
void ligarPonteDoCelular() {
    for (const ProviderProfile& p : AppState::instance().provedores().provedores())
        if (p.id.startsWith(QString::fromUtf16(PonteCelularApp::kPrefixoDoProvedor))) {
            AppState::instance().ponteCelular();
            return;
        }
}

// The services the start gives the running interface, once the boot is done.
void ligarServicos(bool flutuante) {
    AppState& estado = AppState::instance();
    // A skill switched on the skills page changes what the house MCP server lists.
    HabilidadesPage::instalarRecarregarCasa(
        [] { return AppState::instance().ofertaDeFerramentas().recarregarFerramentasDaCasa(); });
    // The MCP screens follow the registry's servers, states and tool lists through this.
    avisos_do_mcp::instalar([](QObject* contexto, std::function<void()> f) {
        QObject::connect(&servicos::estadosMcp(), &EstadosMcp::mudou, contexto, std::move(f));
    });
    // A messages window opens in the theme the main window shows.
    janelas_mensagens::instalarModoDoTema([] { return AppState::instance().modoDoTema(); });
    // An update is held back while a turn, a queue or a child window is still working.
    servicos::updater().trabalhoEmCurso = [] {
        return AppState::instance().sessoesDoTurno().algoAndando() ||
               servicos::janelasFlutuantes().temTrabalhoAtivo();
    };
    // The provider-runtime updater belongs to the main window (its notices: ligarAvisos).
    if (!flutuante) servicos::atualizadorDeProvedores().iniciar();
    // Local AI (its engine and its provider "lumora-local") belongs to the main window; the
    // start runs on its own, after the boot, and floating chat windows never start it.
    if (!flutuante) assincrono::soltar(estado.iaLocal().iniciar(), QStringLiteral("[ia-local] "));
    if (!flutuante) ligarPonteDoCelular();
    // The list's status marks follow the turns, the background tasks and the missions.
    servicos::statusDasConversas().vigiar(
        {&estado, &servicos::tarefas(), &servicos::missoesLongas()},
        [] {
            const auto& aberta = AppState::instance().conversaAberta().atual();
            return aberta ? std::optional<QString>(aberta->id) : std::nullopt;
        },
        [] { return AppState::instance().lista().trabalhoDasConversasNaLista(); },
        [] {
            return status_na_lista::conversasQuePrecisamDeVoce(servicos::tarefas(),
                                                               servicos::missoesLongas());
        });
    // The work area's saved layout (it reads the open conversation and its modes through the
    // window root).
    servicos_ui::areaTrabalho().carregar();
    // Dictation records with this computer's microphone. Once the signed-in account is
    // loaded, its server says whether it transcribes (asked once).
    servicos::ditado().definirServico(
        ditado::servicoDoGravador(std::shared_ptr<GravadorDeAudio>(gravador_de_audio::doMicrofone())));
    auto conferido = std::make_shared<bool>(false);
    QObject::connect(&estado, &AppState::mudou, &servicos::ditado(), [conferido] {
        AppState& e = AppState::instance();
        if (*conferido || !e.sessaoDaConta().conta() || !e.provedores().provedorDaSincronia()) return;
        *conferido = true;
        assincrono::soltar(servicos::ditado().conferirServidor(), QStringLiteral("[ditado] "));
    });
}

QCoro::Task<QWidget*> continuar(QPointer<QWidget> janela, modos::Escolha escolha, qint64 inicioMs);
QCoro::Task<> recomecarComBancoVazio(QPointer<QWidget> janela, modos::Escolha escolha);

bool bancoDanificado(std::exception_ptr erro) {
    try {
        std::rethrow_exception(erro);
    } catch (const BancoDanificado&) {
        return true;
    } catch (...) {
    }
    return false;
}

void falhou(QWidget* janela, const modos::Escolha& escolha, std::exception_ptr falha, const QString& pilha) {
    const bool flutuante = escolha.flutuante.has_value();
    const QString erro = depuracao::textoDoErro(falha);
    depuracao::escrever(u"[inicio] o app não conseguiu abrir: " + erro);
    auto* tela = new ArranqueQuebrado(erro, pilha);
    // A damaged database without a good backup would block every start: the person may
    // start with an empty one, the damaged file kept beside it.
    if (!flutuante && bancoDanificado(falha)) {
        tela->oferecerBancoVazio();
        QPointer<QWidget> alvo = janela;
        QObject::connect(tela, &ArranqueQuebrado::bancoVazioPedido, tela, [alvo, escolha] {
            assincrono::soltar(recomecarComBancoVazio(alvo, escolha),
                               QStringLiteral("[inicio] não recomecei com um banco vazio: "));
        });
    }
    trocarConteudo(janela, tela);
    if (!flutuante) {
        // Nothing lives in the tray after a broken start: closing the screen quits.
        servicos::bandeja().definirAcoes(&acoesDeUmInicioQuebrado);
    }
    janela->show();
}

// The business inbox of the main window: it follows the signed-in account from now on, its
// unread count joins the icon badge, and its tools answer the assistant's "mensagens_" calls.
void ligarMensagens() {
    MensagensEstado& mensagens = servicos_ui::mensagensEstado();
    AtendenteEstado& atendente = servicos_ui::atendenteEstado();
    contador_nao_lidas::adicionarFonte({[&mensagens] { return mensagens.naoLidas(); },
                                        [&mensagens](std::function<void()> aoMudar) {
                                            return QList{QObject::connect(&mensagens, &MensagensEstado::mudou,
                                                                          &mensagens, std::move(aoMudar))};
                                        }});
    Ferramentas& ferramentas = servicos::ferramentas();
    // The permissions are asked for at each call, so they are made when first needed, as before.
    ferramentas.especsDeMensagens = [&mensagens](const Zona& zona) {
        return FerramentasDeMensagens(mensagens, servicos::permissoes()).especs(zona);
    };
    ferramentas.executarMensagens =
        [&mensagens](Zona zona, QString nome, Json argumentos) -> QCoro::Task<Ferramentas::ResultadoSimples> {
        const FerramentasDeMensagens::Resultado r =
            co_await FerramentasDeMensagens(mensagens, servicos::permissoes())
                .executar(std::move(zona), std::move(nome), std::move(argumentos));
        co_return Ferramentas::ResultadoSimples{r.ok, r.rotulo, r.saida};
    };
    canais_mensagens::ServicosDosCanais canais;
    canais.recarregarContas = [&mensagens] { return mensagens.carregar(); };
    canais.contas = [&mensagens] { return mensagens.contas(); };
    canais.aoMudar = [&mensagens](QObject* contexto, std::function<void()> f) {
        QObject::connect(&mensagens, &MensagensEstado::mudou, contexto, std::move(f));
    };
    canais.agentes = [&atendente] { return atendente.agentes(); };
    canais.atendenteCarregado = [&atendente] { return atendente.carregado(); };
    canais.carregarAtendente = [&atendente] { return atendente.carregar(MensagensApi::capturarSessao()); };
    canais.atendente.estado = &atendente;
    canais.atendente.sessao = [] { return MensagensApi::capturarSessao(); };
    canais.atendente.contas = [&mensagens] { return mensagens.contas(); };
    canais.atendente.canais = [&mensagens] { return mensagens.canaisConectados(); };
    canais.atendente.conversas =
        [&mensagens](QString conta) -> QCoro::Task<QList<EditorDeModo::ConversaOferecida>> {
        QList<EditorDeModo::ConversaOferecida> r;
        const auto banco = co_await mensagens.banco(MensagensApi::capturarSessao());
        if (!banco) co_return r;
        for (const ConversaMsg& c : co_await banco->conversas(BancoMensagens::Contas{conta}))
            r << EditorDeModo::ConversaOferecida{c.conversa_id, c.nome()};
        co_return r;
    };
    canais.atendente.aoMudar = canais.aoMudar;
    canais.atendente.propostos = [&mensagens]() -> QCoro::Task<QList<Json>> {
        QList<Json> r;
        const auto banco = co_await mensagens.banco(MensagensApi::capturarSessao());
        if (!banco) co_return r;
        for (Json& p : co_await banco->aprendizadosPropostos(mensagens.idsDasContas()))
            r << std::move(p);
        co_return r;
    };
    canais_mensagens::instalar(std::move(canais));
    HabilidadesPage::CanaisDeMensagens daPagina;
    daPagina.criarCartao = [] { return canais_mensagens::cartaoDosCanais(); };
    daPagina.conectarMeta = &ConectarMeta::conectar;
    daPagina.desconectarMeta = &ConectarMeta::desconectar;
    daPagina.recarregarContas = [&mensagens] {
        assincrono::soltar(mensagens.carregar(), QStringLiteral("[mensagens] contas: "));
    };
    HabilidadesPage::instalarCanaisDeMensagens(std::move(daPagina));
    mensagens.ligar();
}

// Once, after the root interface's first frame.
void depoisDoPrimeiroQuadro(QPointer<QWidget> janela, bool flutuante, qint64 inicioMs,
                            QStringList argumentos) {
    temposDoProcesso.totalMs = relogio::agoraMs() - inicioMs;
    const TemposDoInicio& t = temposDoProcesso;
    servicos::log().registrar(QStringLiteral("aplicativo_pronto"), QStringLiteral("info"),
                              Json{{"total_ms", t.totalMs},
                                   {"versao_ms", t.versaoMs},
                                   {"boot_ms", t.bootMs},
                                   {"plataforma", json::js(plataforma::nome())},
                                   {"janela_flutuante", flutuante}});
    // The list's counts read every conversation of the history: they come after the frame.
    assincrono::soltar(AppState::instance().lista().completarContagens(),
                       QStringLiteral("[lista] nao contei as conversas: "));
    // A new language: the screens rebuild their texts with the appearance notice.
    if (Idioma::revisar()) {
        AppState::instance().notificar();
        Q_EMIT servicos_ui::avisos().mudou();
    }
    if (flutuante || !janela) return;
    assincrono::soltar(bandeja_ligacao::ligarBandeja(), QStringLiteral("[bandeja] nao liguei a bandeja: "));
    // The team state and the team inbox follow the signed-in account; both join the badge.
    servicos::equipeEstado().ligar();
    {
        CaixaDaEquipe& caixa = servicos::caixaDaEquipe();
        QPointer<QWidget> principal(janela);
        avisos_da_equipe::ligarCaixaDaEquipe(
            caixa, [] { return overlayDoApp() ? overlayDoApp()() : nullptr; },
            [principal, &caixa](const ChegadaNaCaixa& c) {
                if (!principal) return;
                assincrono::soltar(
                    equipe_page::abrirSalaDaEquipe(principal, c.sala.id(), c.sala.equipeId(), caixa),
                    QStringLiteral("[equipe] abrir sala: "));
            });
    }
    // A room attachment's right click opens the desktop file menu.
    AnexoDaSala::definirMenuDoArquivo(
        [](QWidget* contexto, QPoint naTela, QString nome, std::function<QCoro::Task<QString>()> caminho) {
            menu_arquivo_desktop::menuArquivoDesktop(contexto, naTela, std::move(nome), std::move(caminho));
        });
    // The room screen's "Mais opções" is the one conversation menu of the team screens.
    SalaDaEquipeTela::Ganchos ganchosDaSala;
    ganchosDaSala.menuDaConversa = [](QWidget* contexto, QPoint onde, Json sala,
                                      std::function<void()> aoDados, std::function<void()> aoMudar,
                                      std::function<void()> aoSair) {
        acoes_da_conversa::ServicosDasAcoes servicos{servicos::caixaDaEquipe(),
                                                     servicos::chatCompartilhado(),
                                                     [] { return servicos::equipeEstado().equipes(); },
                                                     {},
                                                     {}};
        servicos.abrirPessoas = pessoas_da_conversa::abridor(servicos);
        assincrono::soltar(acoes_da_conversa::mostrarMenuDaConversa(contexto, onde, std::move(sala),
                                                                    std::move(servicos), std::move(aoDados),
                                                                    std::move(aoMudar), std::move(aoSair)),
                           QStringLiteral("[equipe] menu da sala: "));
    };
    // The room's data panel beside its messages (or in a sheet): the same actions and people.
    ganchosDaSala.painelDeDados = [](Json sala, MidiasDaConversa midias, std::function<void()> aoFechar,
                                     std::function<void()> aoMudar,
                                     std::function<void()> aoSair) -> QWidget* {
        acoes_da_conversa::ServicosDasAcoes servicos{servicos::caixaDaEquipe(),
                                                     servicos::chatCompartilhado(),
                                                     [] { return servicos::equipeEstado().equipes(); },
                                                     {},
                                                     {}};
        servicos.abrirPessoas = pessoas_da_conversa::abridor(servicos);
        PainelDaConversa::Entradas e;
        e.sala = std::move(sala);
        e.midias = std::move(midias);
        e.aoFechar = std::move(aoFechar);
        e.aoMudar = std::move(aoMudar);
        e.aoSair = std::move(aoSair);
        // The panel (also in the narrow page's sheet) draws itself again from the room as it
        // now stands on the server.
        if (ConversaGerenciavel{e.sala}.idValido())
            e.recarregar = [id = ConversaGerenciavel{e.sala}.id()] {
                // The id goes into the coroutine's own frame: the panel may go meanwhile.
                return [](QString id) -> QCoro::Task<std::optional<Json>> {
                    try {
                        const Json r = co_await EquipeApi::pedir(
                            "GET", QStringLiteral("/sala/") + id, std::nullopt, EquipeApi::kPrazoPadraoMs,
                            ConsultaDaEquipe{{QStringLiteral("desde"), QStringLiteral("0")},
                                             {QStringLiteral("espera"), QStringLiteral("0")},
                                             {QStringLiteral("limite"), QStringLiteral("1")}});
                        if (const Json* sala = json::campo(r, "sala"); sala && sala->is_object())
                            co_return *sala;
                    } catch (...) {
                    }
                    co_return std::nullopt;
                }(id);
            };
        return new PainelDaConversa(std::move(e), std::move(servicos));
    };
    SalaDaEquipeTela::definirGanchos(std::move(ganchosDaSala));
    menu_da_conta::definirPaginaDaEquipe([] {
        return static_cast<QWidget*>(
            new ConfiguracoesDaEquipePage(servicos::equipeEstado(), servicos::caixaDaEquipe()));
    });
    // The shared chats' engine: its links and per-account facts back from the preferences, then
    // what the team inbox tells.
    assincrono::soltar(servicos::chatCompartilhado().ligarMotor(),
                       QStringLiteral("[equipe] chats compartilhados: "));
    contador_nao_lidas::adicionarFonte(
        caixa_equipe::fonteDoContador(servicos::caixaDaEquipe(), servicos::equipeEstado()));
    // The companions reach the account server with the messaging credential of the account.
    SinapsesApi::definirCredencial([]() -> QCoro::Task<std::optional<SinapsesApi::Credencial>> {
        const auto cred = co_await MensagensApi::credencial(MensagensApi::capturarSessao());
        if (!cred) co_return std::nullopt;
        co_return SinapsesApi::Credencial{cred->baseUrl, cred->chave};
    });
    ligarMensagens();
    // The companions' state follows the signed-in account from here on.
    AppState::instance().sinapses().ligar();
    // The desktop mascot follows the companions, their presence and whether the app is in front.
    {
        objetosDaRaiz().definirJanelaPrincipal(janela);
        // One opening road for the list, the mascots, an alert and a notice: the companion's
        // conversation in the central state, then its page from the navigator asked for.
        const auto abrirSinapseEm = [](Navegador* navegador, QString sinapseId) {
            return sinapse_page::abrirSinapseNoNavegador(
                AppState::instance().sinapses(), std::move(sinapseId),
                [](QString conversa) {
                    return AppState::instance().conversaAberta().abrirConversa(std::move(conversa),
                                                                               std::nullopt, false);
                },
                servicos_ui::pedidoDeAbrirSinapse(), servicos_ui::telasNoLayout(), navegador);
        };
        servicos_ui::destinoDosAvisos().abrirSinapse = abrirSinapseEm;
        AppState::instance().integracoesDasSinapses().registrar({
            .abrir =
                [abrirSinapseEm](QString sinapseId) {
                    assincrono::soltar(abrirSinapseEm(Navegador::atual(), std::move(sinapseId)),
                                       QStringLiteral("[sinapses] abrir: "));
                },
            .emFrente = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; },
            .reduzirMovimento = [] { return servicos::movimentoReduzido().ativo(); },
            .ouvirCicloDeVida =
                [](QObject* contexto, std::function<void()> aoMudar) {
                    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, contexto,
                                     [aoMudar](Qt::ApplicationState) { aoMudar(); });
                },
            .ouvirMovimento =
                [](QObject* contexto, std::function<void()> aoMudar) {
                    QObject::connect(&servicos::movimentoReduzido(), &MovimentoReduzido::mudou, contexto,
                                     std::move(aoMudar));
                },
        });
    }
    {
        // The badge counts the conversations of the list as it changes. The counter is wired
        // once for the process: it reads the root's list and badge of the moment (a test's fresh
        // root has its own) and listens to the list there was when it was wired.
        contador_nao_lidas::ligarContadorNaoLidas(
            &servicos::contadorIcone,
            {[] {
                 QStringList ids;
                 for (const Conversation& c : AppState::instance().lista().conversas())
                     ids << c.id;
                 return ids;
             },
             [](std::function<void()> aoMudar) {
                 ListaDeConversas& lista = AppState::instance().lista();
                 return QObject::connect(&lista, &ListaDeConversas::mudou, &lista, std::move(aoMudar));
             },
             [](const QStringList& ids) { return servicos::statusDasConversas().concluidasNaoLidas(ids); },
             [](std::function<void()> aoMudar) {
                 StatusDasConversas& status = servicos::statusDasConversas();
                 return QObject::connect(&status, &StatusDasConversas::mudou, &status, std::move(aoMudar));
             }});
    }
    // The update check starts only once the window is up, so it never delays it: a first
    // check now, then the watch.
    servicos::updater().vigiar();
    assincrono::soltar(servicos::updater().verificarEBaixar(), QStringLiteral("[atualizacao] checagem: "));
    // A link among the launch arguments opens only now, over the drawn window.
    telas_por_link::ligarLinks(std::move(argumentos));
}

// Notices of services without a screen of their own go to the banners at the top of the
// main window; notice links open their screens on the root navigator.
void ligarAvisos() {
    servicos::atualizadorDeProvedores().aviso = [](QString texto) {
        DescricaoDoAviso d = DescricaoDoAviso::deTexto(texto);
        d.duracaoMs = 6'000;
        AvisoNoTopo::avisarNoTopo(Navegador::atual(), d);
    };
}

} // namespace

QCoro::Task<QWidget*> iniciarJanelas(modos::Escolha escolha) {
    // The database's opening checks the whole file, as long as the history is large: in the main
    // process it runs on the database's thread from now on, while the preferences, the window
    // and its splash are made. A floating chat reaches the database through the main process.
    if (!escolha.flutuante) assincrono::soltar(abrirOBancoCedo(), QStringLiteral("[inicio] "));
    try {
        co_await servicos::store().init();
        Idioma::iniciar(servicos::store().preferenciaDeIdioma());
        AppState::instance().recarregar();
    } catch (...) {
        depuracao::escrever(u"[inicio] as preferências não abriram antes da tela inicial: " +
                            depuracao::textoDoErro(std::current_exception()));
    }
    co_return co_await iniciar(std::move(escolha));
}

void depoisDoLaco() {
    // The windows closed on the way out go now, while the application still exists: an
    // embedded web view ends its engine's processes with them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The database's worker thread must end while the application still exists: left to the
    // static destructors, the process would never leave.
    QCoro::waitFor(servicos::db().fechar());
}

const TemposDoInicio& tempos() {
    return temposDoProcesso;
}

QCoro::Task<QWidget*> iniciar(modos::Escolha escolha) {
    const qint64 inicioMs = relogio::agoraMs();
    temposDoProcesso = {};
    ganchos_de_erro::instalar();
    const bool flutuante = escolha.flutuante.has_value();
    if (flutuante) janela_secundaria::marcarJanelaSecundaria();
    // Only the main process writes the database; a floating chat hands its writes over.
    if (flutuante)
        canal_do_banco::usarNaJanelaFlutuante(*escolha.flutuante);
    else
        canal_do_banco::ligarNoProcessoPrincipal();
    QApplication::setWindowIcon(recursos::iconeDoApp());
    // Under X11, windows learn where their manager put them even when it does not say so.
    posicao_x11::vigiar();

    QPointer<QWidget> janela = novaJanela();
    if (!flutuante) {
        // A tray application: closing the window hides it, and the quit routine ends the loop.
        QApplication::setQuitOnLastWindowClosed(false);
        Bandeja& b = servicos::bandeja();
        b.definirJanela(janela->windowHandle());
        janela->installEventFilter(new SeguidorDaJanela(janela));
        b.iniciarOculta = escolha.segundoPlano;
        co_await b.prepararFechamento();
    }
    // A finished answer's notice shows the brand of the AI that wrote it.
    objetosDaRaiz().definirRemetentesDasRespostas(&remetentesDasRespostas);
    Idioma::aplicar(QString());

    arranqueDaRaiz().mostrar(QStringLiteral("Lendo a versão do app"));
    if (!janela) co_return nullptr;
    trocarConteudo(janela, new TelaArranqueLumora);
    if (!escolha.segundoPlano || flutuante) janela->show();
    co_await aposOQuadro(janela);
    co_return co_await continuar(janela, std::move(escolha), inicioMs);
}

namespace {

// The protected block, then the root interface; a failure shows the failure screen.
QCoro::Task<QWidget*> continuar(QPointer<QWidget> janela, modos::Escolha escolha, qint64 inicioMs) {
    const bool flutuante = escolha.flutuante.has_value();
    try {
        const Json dadosDoInicio{{"janela_flutuante", flutuante}};
        co_await servicos::log().registrar(QStringLiteral("aplicativo_inicio"), QStringLiteral("info"),
                                           dadosDoInicio);
        const qint64 versao0 = relogio::agoraMs();
        co_await registry::carregarVersao();
        QApplication::setApplicationVersion(registry::versaoDoApp());
        temposDoProcesso.versaoMs = relogio::agoraMs() - versao0;

        const qint64 boot0 = relogio::agoraMs();
        arranqueDaRaiz().mostrar(QStringLiteral("Abrindo suas preferências"));
        co_await AppState::instance().boot();
        arranqueDaRaiz().mostrar(QStringLiteral("Preparando a tela inicial"));
        temposDoProcesso.bootMs = relogio::agoraMs() - boot0;
        if (!janela) co_return nullptr;

        if (flutuante) {
            const QString conversaId = escolha.flutuante->conversaId;
            co_await AppState::instance().conversaAberta().abrirConversa(conversaId, std::nullopt, true,
                                                                         false);
            if (!janela) co_return nullptr;
            // The main process writes it: what it stored shows here within 2 s.
            auto* recarga = new relogio::Temporizador(janela);
            recarga->setRepetir(true);
            QObject::connect(recarga, &relogio::Temporizador::disparou, recarga, [conversaId] {
                assincrono::soltar(
                    AppState::instance().conversaAberta().recarregarConversaExterna(conversaId),
                    QStringLiteral("[janela-flutuante] não recarreguei a conversa: "));
            });
            recarga->iniciar(2'000);
        } else {
            assincrono::soltar(AppState::instance().religador().iniciarConexoesAutomaticas(),
                               QStringLiteral("[conexao-automatica] não iniciei: "));
            AppState::instance().conteudoCompartilhado().iniciar();
            ligarPonteDoNavegador();
        }
        pedidos_a_pessoa::ligarPermissoes(janela);
        pedidos_a_pessoa::ligarPerguntas(janela);
        pedidos_a_pessoa::ligarServidoresSsh(janela);
        ligarServicos(flutuante);
        // The foreground flag and what a return to the foreground refreshes live as long as the window.
        (new CicloDeVidaDoApp(flutuante, servicos::sessaoDaConta(), servicos::sincronia(), {}, janela.data()))
            ->vigiarAplicacao();
        if (!flutuante) co_await geometria_janela::restaurarJanela(janela);
        if (!janela) co_return nullptr;
    } catch (...) {
        if (janela) falhou(janela, escolha, std::current_exception(), ganchos_de_erro::pilha());
        co_return janela.data();
    }

    arranqueDaRaiz().mostrar(QStringLiteral("Preparando a tela inicial"));
    ConfigDaRaiz config;
    config.versao = modos::versaoDoApp();
    config.moldura = !flutuante;
    if (flutuante) config.inicio = [] { return new ChatPage(true); };
    auto* raiz = new ParlatroDoDid(config);
    trocarConteudo(janela, raiz);
    raiz->setFocus();
    if (!flutuante) {
        // The main window draws its own title bar with the window controls.
        const bool visivel = janela->isVisible();
        janela->setWindowFlag(Qt::FramelessWindowHint, true);
        if (visivel)
            janela->show();
        else
            janela->winId();
        // The flag change may give the window a new native handle: the tray follows it.
        servicos::bandeja().definirJanela(janela->windowHandle());
    }

    if (!flutuante) {
        ligarAvisos();
        VigiaDeTravamento::definirFonteDeCarga([] { return AppState::instance().retratoParaVigia(); });
        protecao_no_travamento::ligar([]() -> Tarefas& { return servicos::tarefas(); });
        VigiaDeTravamento::iniciar();
    } else {
        // The main process is gone when its heartbeat stops: this window goes with it.
        QPointer<QWidget> alvo = janela;
        janelas_flutuantes::vigiarJanelaPrincipal(escolha.flutuante->arquivoPulso,
                                                  [alvo] {
                                                      if (alvo) alvo->close();
                                                  })
            .release()
            ->setParent(janela);
    }
    QTimer::singleShot(0, janela, [janela, flutuante, inicioMs, argumentos = escolha.argumentos] {
        depoisDoPrimeiroQuadro(janela, flutuante, inicioMs, argumentos);
    });
    co_return janela.data();
}

// The damaged file goes aside (nothing is deleted) and the start runs again from the splash;
// the boot then opens a new, empty database.
QCoro::Task<> recomecarComBancoVazio(QPointer<QWidget> janela, modos::Escolha escolha) {
    try {
        const QString guardado = servicos::db().comecarComBancoVazio();
        depuracao::escrever(u"[inicio] banco danificado guardado em " + guardado);
    } catch (...) {
        if (janela) falhou(janela, escolha, std::current_exception(), ganchos_de_erro::pilha());
        co_return;
    }
    if (!janela) co_return;
    const qint64 inicioMs = relogio::agoraMs();
    temposDoProcesso = {};
    arranqueDaRaiz().mostrar(QStringLiteral("Lendo a versão do app"));
    trocarConteudo(janela, new TelaArranqueLumora);
    co_await aposOQuadro(janela);
    if (!janela) co_return;
    co_await continuar(janela, std::move(escolha), inicioMs);
}

} // namespace

} // namespace inicio
