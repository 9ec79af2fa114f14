#include "main/telas_por_link.h"

#include "data/store.h"

#include "core/app_state/app_state.h"
#include "core/app_state/canal_executor/canal_do_executor.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/raiz/partes_da_plataforma.h"
#include "core/app_state/servicos.h"
#include "core/avisos/push.h"
#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "equipe/caixa_equipe.h"
#include "equipe/equipe_estado.h"
#include "main/objetos_da_janela.h"
#include "mensagens/atendente/atendente_estado.h"
#include "mensagens/mensagens_estado.h"
#include "plataforma/canal_de_metodos.h"
#include "plataforma/instancia_unica.h"
#include "ui/ajustes/settings_page.h"
#include "ui/automacoes_lumora_page/automacoes_lumora_page.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/destino_do_aviso.h"
#include "ui/base/navegador.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tela_no_layout.h"
#include "ui/equipe/configuracoes_da_equipe_page.h"
#include "ui/equipe/equipe_page.h"
#include "ui/equipe/sala_da_equipe_tela.h"
#include "ui/mensagens/cartao_dos_canais.h"
#include "ui/mensagens/conversa_mensagens_view.h"
#include "ui/mensagens/mensagens_page.h"
#include "ui/navegacao/confirmacao_de_pareamento.h"
#include "ui/tarefas/objetivo_conversa.h"
#include "ui/tarefas/tarefas_painel.h"

#include <QCoro/QCoroSignal>
#include <QLabel>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace telas_por_link {

namespace {

void avisar(const QString& texto) {
    Navegador* nav = Navegador::atual();
    if (!nav || !nav->temPagina()) return;
    AvisoNoTopo::avisarNoTopo(nav, DescricaoDoAviso::deTexto(texto));
}

QCoro::Task<bool> abrirConversa(QString id) {
    auto abrindo = AppState::instance().conversaAberta().abrirConversaPorLink(id);
    const bool abriu = co_await std::move(abrindo);
    if (abriu) {
        if (Navegador* nav = Navegador::atual()) nav->voltarAoInicio();
    }
    co_return abriu;
}

QCoro::Task<bool> aceitarPareamento(PareamentoExecutorDoLink p) {
    auto aceitando =
        AppState::instance().canalExecutor().aceitarPareamentoExecutor(p.conversation, p.codigo, p.secret);
    co_return co_await std::move(aceitando);
}

// The main window comes back from the tray or the task bar and takes the focus.
void trazerAJanelaParaFrente() {
    Navegador* nav = Navegador::atual();
    QWidget* janela = nav ? nav->window() : nullptr;
    if (!janela) return;
    if (janela->isMinimized()) janela->showNormal();
    janela->show();
    janela->raise();
    janela->activateWindow();
}

// A later launch: the window comes to the front and its link, when it carried one, goes
// the way the native side sends links, through the deep links' channel.
void receberDeOutroLancamento(QString link) {
    trazerAJanelaParaFrente();
    if (link.isEmpty()) return;
    auto entrega = [](QString l) -> QCoro::Task<> {
        // Named before the co_await: see core/base/gcc12.h.
        CanalDeMetodos& canal = CanalDeMetodos::de(QString::fromUtf16(deep_links::kCanal));
        const QString metodo = u"onDeepLink"_s;
        Json argumento = json::js(l);
        co_await canal.invocarNoApp(metodo, std::move(argumento));
    };
    assincrono::soltar(entrega(std::move(link)), u"[deep-links] nao abri o link: "_s);
}

} // namespace

void abrirLinkDoAvisoParaTeste(const QString& link) {
    const std::optional<DestinoDoAviso> destino = push::destinoDoLink(link);
    Navegador* nav = Navegador::atual();
    if (!destino || !nav) return;
    assincrono::soltar(destino_do_aviso::abrirDestinoDoAviso(nav, *destino),
                       u"[aviso] nao abri o destino: "_s);
}

QWidget* telaDaAtualizacao(QWidget* janela) {
    if (!janela) return nullptr;
    for (SettingsPage* tela : janela->findChildren<SettingsPage*>())
        if (tela->property("telaDaAtualizacao").toBool()) return tela;
    return nullptr;
}

void abrirTelaDaAtualizacao() {
    Navegador* nav = Navegador::atual();
    if (!nav) return;
    // One at a time: a second call while it is open does nothing.
    if (telaDaAtualizacao(nav->window())) return;
    // The settings hub hosts the update news until a screen of its own exists.
    tela_no_layout::abrirTela(
        u"atualizacao"_s,
        [] {
            auto* tela = new SettingsPage();
            tela->setProperty("telaDaAtualizacao", true);
            return tela;
        },
        nav, u"ajustes"_s);
}

void _abrirVersaoNova() {
    abrirTelaDaAtualizacao();
}

QCoro::Task<bool> confirmarPareamento(PareamentoExecutorDoLink) {
    Navegador* nav = Navegador::atual();
    if (!nav || !nav->temPagina()) co_return false;
    // Deleted only once its answer is read: deleted on close, it would take the answer with it.
    QPointer<ConfirmacaoDePareamento> dialogo = new ConfirmacaoDePareamento(nav->window());
    dialogo->open();
    const int resultado = co_await qCoro(dialogo.data(), &QDialog::finished);
    if (dialogo) dialogo->deleteLater();
    co_return resultado == QDialog::Accepted;
}

QWidget* paginaDaConversaDoAviso(std::optional<QString> canal, QString conversa,
                                 std::optional<QString> acao) {
    if (canal && !conversa.isEmpty()) {
        try {
            ConversaMensagensView::Opcoes opcoes;
            opcoes.acao = acao.value_or(QString());
            // The composer keeps the emoji recents and favourites among the preferences.
            if (servicos::store().preferenciasCarregadas())
                opcoes.preferencias = &servicos::store().preferencias();
            auto* tela = new ConversaMensagensView(*canal, conversa, nullptr, std::move(opcoes));
            QPointer<ConversaMensagensView> t(tela);
            tela->definirAoVoltar([t] {
                if (Navegador* nav = t ? Navegador::de(t) : nullptr) nav->voltar();
            });
            return tela;
        } catch (const std::exception&) {
            // No account signed in to the inbox: the empty page below.
        }
    }
    auto* vazia = new QWidget;
    QVBoxLayout* coluna = componentes::paginaEm(vazia);
    coluna->addWidget(componentes::rotulo(idioma::t(u"Mensagens"_s), "tituloDePagina"));
    coluna->addWidget(
        componentes::rotulo(idioma::t(u"Nenhuma mensagem neste aparelho ainda."_s), "secundario"));
    coluna->addStretch();
    return vazia;
}

void ligarDestinos() {
    ServicosDoDestino& destinos = servicos_ui::destinoDosAvisos();
    // Opening the notices refreshes the unread count the rail and the account menu show.
    destinos.atualizarNaoLidas = [] { return AppState::instance().sessaoDaConta().atualizarNaoLidas(); };
    destinos.abrirConversaPorLink = &abrirConversa;
    destinos.conversaAberta = [] {
        const auto& aberta = AppState::instance().conversaAberta().atual();
        return aberta ? aberta->id : QString();
    };
    destinos.abrirVersaoNova = &_abrirVersaoNova;
    // A messaging notice opens its conversation as a page of its own.
    destinos.paginaDeMensagens = &paginaDaConversaDoAviso;
    // A notice about a conversation's tasks opens its tasks side panel on the tab it names.
    destinos.pedirAbaDasTarefas = [](QString aba) { objetivo_conversa::pedidoDeAbaDasTarefas().pedir(aba); };
    destinos.mostrarPainelDeTarefas = [] { servicos_ui::areaTrabalho().mostrarPainelEm(Painel::tarefas); };
    // A notice about tasks that names no conversation opens every conversation's tasks.
    destinos.painelGlobalDeTarefas = [] {
        return new TarefasPainel(QString(), nullptr, AutomacoesLumoraPage::motoresDoSistema(), true);
    };
    // A team notice opens its room, or the team page when it names none (an invitation).
    destinos.salaDaEquipe = [](QString equipe, QString sala, QString) -> QWidget* {
        if (sala.isEmpty())
            return new ConfiguracoesDaEquipePage(servicos::equipeEstado(), servicos::caixaDaEquipe());
        return new SalaDaEquipeTela(sala, equipe, servicos::caixaDaEquipe());
    };
    // The inbox page the rail opens reads the process's inbox, attendant and settings.
    MensagensPage::instalar([] {
        ServicosDaPaginaDeMensagens s{
            &servicos_ui::mensagensEstado(), &servicos_ui::atendenteEstado(), &servicos::store(), {}};
        s.configuracoesDaEquipe = [](std::optional<QString> equipe,
                                     std::optional<QString> convite) -> QWidget* {
            return new ConfiguracoesDaEquipePage(servicos::equipeEstado(), servicos::caixaDaEquipe(),
                                                 std::move(equipe), std::move(convite));
        };
        s.abrirAtendente = [](QWidget* contexto) {
            return canais_mensagens::abrirPaginaDoAtendente(contexto);
        };
        s.escolherEquipe = [](QString equipe) {
            return servicos::equipeEstado().escolher(std::move(equipe));
        };
        s.equipes = [] { return servicos::equipeEstado().equipes(); };
        s.equipeAtiva = [] { return servicos::equipeEstado().ativa(); };
        s.criarConversaDaEquipe = [](QWidget* contexto, ResumoEquipe equipe, QString tipo, QWidget* ancora) {
            return equipe_page::criarConversaDaEquipe(contexto, std::move(equipe), std::move(tipo), ancora,
                                                      servicos::caixaDaEquipe());
        };
        s.caixaDaEquipe = &servicos::caixaDaEquipe();
        s.salaDaEquipe = [](QString sala, QString equipe, bool, std::function<void()> fechar) -> QWidget* {
            auto* tela = new SalaDaEquipeTela(sala, equipe, servicos::caixaDaEquipe());
            tela->aoFechar = std::move(fechar);
            return tela;
        };
        s.abrirSalaDeIa = [](QWidget* contexto, QString sala, QString equipe) {
            return equipe_page::abrirSalaDaEquipe(contexto, std::move(sala), std::move(equipe),
                                                  servicos::caixaDaEquipe());
        };
        // The room id comes from a link: one encoded segment of the team server's path.
        s.buscarSala = [](QString sala) {
            return EquipeApi::pedir("GET", u"/sala/"_s + QString::fromLatin1(QUrl::toPercentEncoding(sala)));
        };
        s.textoDoErroDaEquipe = [](std::exception_ptr e) { return equipe_page::textoDoErroDaEquipe(e); };
        return s;
    });
}

void ligarLinks(QStringList argumentos) {
    DeepLinks& links = objetos_da_janela::daRaiz().deepLinks();
    links.abrirLinkDoAviso = [](QString link) { abrirLinkDoAvisoParaTeste(link); };
    links.abrirVersaoNova = &_abrirVersaoNova;
    links.confirmarPareamento = &confirmarPareamento;
    ligarDestinos();
    assincrono::soltar(
        links.iniciar(
            &abrirConversa, &aceitarPareamento, std::move(argumentos),
            [](bool abriu) { avisar(QString::fromUtf16(abriu ? kConversaAberta : kConversaNaoAberta)); },
            [](bool aceito) {
                avisar(QString::fromUtf16(aceito ? kPareamentoAceito : kPareamentoRecusado));
            }),
        u"[deep-links] nao abri o link do lancamento: "_s);
    pushDaRaiz().abrirLink = [](QString link) { abrirLinkDoAvisoParaTeste(link); };
    // The channel's handler is in place: later launches may hand their links over now.
    partes_da_plataforma::instanciaUnica().servir(&receberDeOutroLancamento);
}

} // namespace telas_por_link
