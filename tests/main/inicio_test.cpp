#include "apoio/avisos_do_processo.h"
#include "apoio/banco_de_teste.h"
#include "apoio/diagnosticos_de_teste.h"
#include "apoio/raiz_nova.h"
#include "core/app_state/servicos.h"
#include "main/inicio.h"

#include "apoio/captura.h"
#include "apoio/conta_de_sync_de_teste.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "apoio/texto_de_fora.h"
#include "core/app_state/app_state.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/raiz/arranque_da_raiz.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/raiz/partes_da_plataforma.h"
#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/atualizacoes/updater.h"
#include "core/avisos/bandeja.h"
#include "core/avisos/contador_icone.h"
#include "core/avisos/contador_nao_lidas.h"
#include "core/avisos/notificacoes.h"
#include "core/avisos/push.h"
#include "core/base/assincrono.h"
#include "core/base/janela_secundaria.h"
#include "core/base/relogio.h"
#include "core/conversas/status_na_lista.h"
#include "core/desktop/arranque.h"
#include "core/desktop/deep_links.h"
#include "core/desktop/janelas_flutuantes.h"
#include "core/diagnostico/diagnostico_de_travamento.h"
#include "core/diagnostico/log_local.h"
#include "core/diagnostico/vigia_de_travamento.h"
#include "core/ferramentas/ferramentas.h"
#include "core/mcp/mcp.h"
#include "core/provedores/atualizacao_provedores.h"
#include "core/registros/ids.h"
#include "core/terminal/ambiente.h"
#include "data/db.h"
#include "main/objetos_da_janela.h"
#include "main/raiz.h"
#include "main/tela_arranque.h"
#include "main/telas_por_link.h"
#include "mensagens/mensagens_estado.h"
#include "plataforma/instancia_unica.h"
#include "plataforma/modulo_opcional.h"
#include "sinapses/sinapses_estado.h"
#include "ui/ajustes/settings_page.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/destino_do_aviso.h"
#include "ui/base/navegador.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tela_no_layout.h"
#include "ui/chat/chat_page.h"
#include "ui/navegacao/confirmacao_de_pareamento.h"
#include "ui/sinapses/sinapse_page.h"
#include "ui/tarefas/tarefas_painel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

QList<Json> linhasDoLog() {
    servicos::log().esperarTudoParaTeste();
    QFile f(QDir(LogLocal::_pasta()).filePath(u"lumora.jsonl"_qs));
    QList<Json> linhas;
    if (!f.open(QIODevice::ReadOnly)) return linhas;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (!l.isEmpty()) linhas << json::ler(l);
    return linhas;
}

QStringList eventos(const QList<Json>& linhas) {
    QStringList e;
    for (const Json& l : linhas)
        e << json::qs(l["evento"]);
    return e;
}

struct Inicio : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(pasta.isValid());
        // Later launches meet this window in a runtime folder of the test's own.
        ASSERT_TRUE(execucao.isValid());
        runtimeAntes = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(execucao.path()));
        reiniciarLinks();
        QFile::remove(QDir(LogLocal::_pasta()).filePath(u"lumora.jsonl"_qs));
        apoio::abrirStoreDeTeste();
        apoio::reiniciarBanco({pasta.path()});
        apoio::raizNova();
        refazerArranqueDaRaiz();
        janela_secundaria::desmarcarParaTeste();
        apoio::refazerBandeja();
        apoio::refazerContadorIcone([](int, QString) -> QCoro::Task<> { co_return; });
        refazerParteDaRaiz<AtualizadorDeProvedores>();
        refazerParteDaRaiz<StatusDasConversas>();
        QObject::connect(&arranqueDaRaiz(), &ArranqueLumora::mudou, &arranqueDaRaiz(), [this] {
            const QString e = arranqueDaRaiz().etapa();
            if (etapas.isEmpty() || etapas.last() != e) etapas << e;
        });
    }
    void TearDown() override {
        QObject::disconnect(&arranqueDaRaiz(), &ArranqueLumora::mudou, nullptr, nullptr);
        if (janela) delete janela.data();
        // The unread counter stops as the shutdown stops it: the next case's start switches it
        // on again over the list's marks of that case's fresh root.
        apoio::aguardar(contador_nao_lidas::desligarContadorNaoLidas(servicos::contadorIcone()));
        apoio::refazerBandeja();
        janela_secundaria::desmarcarParaTeste();
        // Closed while the application still runs: their worker threads end with it.
        apoio::refazerDiagnosticos();
        refazerParteDaRaiz<AtualizadorDeProvedores>();
        refazerParteDaRaiz<StatusDasConversas>();
        servicos::updater().trabalhoEmCurso = nullptr;
        apoio::reiniciarBanco();
        reiniciarLinks();
        qputenv("XDG_RUNTIME_DIR", runtimeAntes);
    }
    static void reiniciarLinks() {
        partes_da_plataforma::refazerInstanciaUnicaParaTeste();
        objetos_da_janela::daRaiz().refazerDeepLinksParaTeste();
        servicos_ui::destinoDosAvisos() = ServicosDoDestino();
        pushDaRaiz().abrirLink = nullptr;
        AvisoNoTopo::esconderAvisos();
    }
    QWidget* iniciar(const QStringList& argumentos) {
        janela = apoio::aguardar(inicio::iniciar(modos::escolher(argumentos)));
        return janela;
    }
    QTemporaryDir pasta;
    QTemporaryDir execucao;
    QByteArray runtimeAntes;
    QPointer<QWidget> janela;
    QStringList etapas;
};

} // namespace

TEST_F(Inicio, TheMainStartGoesThroughTheStagesToTheRootAndLogsItsTimings) {
    ASSERT_TRUE(iniciar({}));
    EXPECT_EQ(etapas, (QStringList{u"Lendo a versão do app"_qs, u"Abrindo suas preferências"_qs,
                                   u"Restaurando tarefas salvas"_qs, u"Abrindo suas conversas"_qs,
                                   u"Preparando a tela inicial"_qs}));
    EXPECT_TRUE(janela->isVisible());
    EXPECT_EQ(janela->windowTitle(), u"Chat Lumora IA");
    EXPECT_NE(janela->findChild<ParlatroDoDid*>(), nullptr);
    EXPECT_EQ(janela->findChild<ArranqueQuebrado*>(), nullptr);
    EXPECT_EQ(servicos::bandeja().janela(), janela->windowHandle());
    EXPECT_TRUE(servicos::janelasFlutuantes().iniciarCanalDoBanco) << "the database channel is plugged in";
    // After the first frame: the tray wiring and the ready line.
    ASSERT_TRUE(apoio::girarAte([] { return servicos::bandeja().acoes() != nullptr; }));
    ASSERT_TRUE(apoio::girarAte([] { return eventos(linhasDoLog()).contains(u"aplicativo_pronto"_qs); }));
    const QList<Json> linhas = linhasDoLog();
    const QStringList e = eventos(linhas);
    ASSERT_LT(e.indexOf(u"aplicativo_inicio"_qs), e.indexOf(u"aplicativo_pronto"_qs));
    EXPECT_EQ(linhas[e.indexOf(u"aplicativo_inicio"_qs)]["dados"], (Json{{"janela_flutuante", false}}));
    const Json pronto = linhas[e.indexOf(u"aplicativo_pronto"_qs)]["dados"];
    for (const char* chave : {"total_ms", "versao_ms", "boot_ms"})
        EXPECT_TRUE(pronto[chave].is_number_integer()) << chave;
    EXPECT_GE(pronto["total_ms"].get<qint64>(), pronto["boot_ms"].get<qint64>());
    EXPECT_EQ(pronto["plataforma"], "linux");
    EXPECT_EQ(pronto["janela_flutuante"], false);
    // The list's counts, which read the whole history, are read once the frame is drawn.
    EXPECT_TRUE(apoio::girarAte([] { return !AppState::instance().lista().contagensPendentes(); }));
    // The freeze watch reads the central state's load.
    EXPECT_TRUE(VigiaDeTravamento::diagnostico().carga.contains("sessoes"));
    // Media, the embedded web engine and the JavaScript engine of formulas and code colours stay
    // unmapped until a screen needs them; PDF pages are drawn by a program of their own.
    for (const QString& modulo : {u"Midia"_qs, u"Web"_qs, u"Js"_qs}) {
        EXPECT_TRUE(QFile::exists(modulo_opcional::caminhoDe(modulo))) << modulo.toStdString();
        EXPECT_FALSE(modulo_opcional::carregado(modulo)) << modulo.toStdString();
    }
    QFile mapas(u"/proc/self/maps"_qs);
    ASSERT_TRUE(mapas.open(QIODevice::ReadOnly));
    const QByteArray mapeado = mapas.readAll();
    for (const char* biblioteca : {"libQt6WebEngine", "libQt6Qml", "libQt6Multimedia", "libpoppler"})
        EXPECT_FALSE(mapeado.contains(biblioteca)) << biblioteca << ": nothing else maps it";
    apoio::salvarCaptura(janela, u"janela_principal"_qs);
}

// A switched-on MCP server is asked for during the start, but the window does not wait for it: a
// server that reads its handshake and never answers leaves the ready line written while it is
// still connecting.
TEST_F(Inicio, TheReadyLineDoesNotWaitForAnMcpServerThatNeverAnswers) {
    const Json servidores = Json::array({Json{{"nome", "Mudo"},
                                              {"slug", "mudo"},
                                              {"comando", "exec cat >/dev/null"},
                                              {"tipo_execucao", "processo_local"},
                                              {"ligado", true}}});
    apoio::preferir(u"mcp_servidores"_qs, QString::fromUtf8(json::bytes(servidores)));
    QSignalSpy pedidas(&servicos::mcp(), &Mcp::conexaoPedida);
    ASSERT_TRUE(iniciar({}));
    ASSERT_TRUE(apoio::girarAte([] { return eventos(linhasDoLog()).contains(u"aplicativo_pronto"_qs); }));
    ASSERT_EQ(pedidas.count(), 1) << "the start asks for the server's connection";
    EXPECT_EQ(pedidas.first().first().toString(), u"mudo");
    const std::optional<ServidorMcp> mudo = servicos::mcp().porSlug(u"mudo"_qs);
    ASSERT_TRUE(mudo);
    EXPECT_EQ(servicos::mcp().estadoDe(*mudo), EstadoMcp::conectando)
        << "ready came before the server's answer, which never comes";
    apoio::aguardar(servicos::mcp().fecharTodos());
    partes_da_raiz::refazerMcp();
}

TEST_F(Inicio, AConversationTitledLikeAPictureOfAnEndlessFileOpensAtStartAsText) {
    // Qt would read the whole of /dev/zero for this title drawn as markup; the conversation
    // is reopened at every start.
    const QString titulo = u"<img src=/dev/zero> titulo"_qs;
    const Conversation c(u"c-img"_qs, titulo, {}, {}, 1'000, 1'000, {});
    apoio::aguardar(servicos::db().upsertConversation(c));
    ASSERT_TRUE(apoio::aguardar(servicos::store().setActiveConversation(c.id)));
    apoio::preferir(u"pula_boasvindas"_qs, true);
    ASSERT_TRUE(iniciar({}));
    janela->resize(1200, 800);
    ASSERT_TRUE(apoio::girarAte([&] {
        auto* chat = janela->findChild<ChatPage*>();
        return chat && chat->isVisible() && AppState::instance().conversaAberta().atual() &&
               AppState::instance().conversaAberta().atual()->id == c.id;
    }));
    QCoreApplication::processEvents();
    const QStringList vistos = apoio::textosMostrados(janela);
    EXPECT_TRUE(vistos.contains(titulo))
        << "the header shows the title as written: " << vistos.join(u" | "_qs).toStdString();
}

TEST_F(Inicio, ABootFailureShowsTheFailureScreenAndStartsNothingElse) {
    // The database file cannot be opened: a folder stands where it should be.
    ASSERT_TRUE(QDir(pasta.path()).mkpath(u"parlatro_zu.db/x"_qs));
    ASSERT_TRUE(iniciar({}));
    auto* quebrado = janela->findChild<ArranqueQuebrado*>();
    ASSERT_NE(quebrado, nullptr);
    EXPECT_TRUE(janela->isVisible());
    EXPECT_EQ(janela->findChild<ParlatroDoDid*>(), nullptr);
    EXPECT_EQ(janela->findChild<TelaArranqueLumora*>(), nullptr);
    EXPECT_FALSE(quebrado->detalhe().trimmed().isEmpty());
    EXPECT_TRUE(quebrado->detalhe().contains(u"\n\n"_qs));
    EXPECT_EQ(quebrado->findChild<QPushButton*>(), nullptr)
        << "an empty database is no answer to this failure";
    // No tray comes, and closing the screen quits rather than hiding away.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(servicos::bandeja().ligada());
    ASSERT_NE(servicos::bandeja().acoes(), nullptr);
    EXPECT_FALSE(servicos::bandeja().acoes()->fecharNaBandeja());
    const QStringList e = eventos(linhasDoLog());
    EXPECT_TRUE(e.contains(u"aplicativo_inicio"_qs));
    EXPECT_FALSE(e.contains(u"aplicativo_pronto"_qs));
    apoio::salvarCaptura(janela, u"arranque_quebrado"_qs);
}

// A damaged database without a good backup would block every start: the failure screen
// offers an empty one, and after that choice the start goes on to the root interface with a
// usable database and the damaged file kept beside it.
TEST_F(Inicio, ADamagedDatabaseWithoutABackupCanStartEmptyWithTheFileKeptAside) {
    const QString banco = QDir(pasta.path()).filePath(u"parlatro_zu.db"_qs);
    const QByteArray danificado(8192, char(0xA5));
    {
        QFile f(banco);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(danificado);
    }
    ASSERT_TRUE(iniciar({}));
    auto* quebrado = janela->findChild<ArranqueQuebrado*>();
    ASSERT_NE(quebrado, nullptr);
    auto* botao = quebrado->findChild<QPushButton*>(u"bancoVazio"_qs);
    ASSERT_NE(botao, nullptr);
    apoio::salvarCaptura(janela, u"arranque_banco_danificado"_qs);
    EXPECT_EQ(QDir(pasta.path()).entryList({u"parlatro_zu.db.problem-*"_qs}).size(), 0)
        << "nothing moves unasked";

    botao->click();
    ASSERT_TRUE(apoio::girarAte([&] { return janela && janela->findChild<ParlatroDoDid*>() != nullptr; }));
    ASSERT_TRUE(apoio::girarAte([&] { return janela->findChild<ArranqueQuebrado*>() == nullptr; }));
    const QStringList guardados = QDir(pasta.path()).entryList({u"parlatro_zu.db.problem-*"_qs});
    ASSERT_EQ(guardados.size(), 1);
    QFile guardado(QDir(pasta.path()).filePath(guardados.first()));
    ASSERT_TRUE(guardado.open(QIODevice::ReadOnly));
    EXPECT_EQ(guardado.readAll(), danificado);
    // The new database takes writes, and the start ends as any other does.
    apoio::aguardar(servicos::db().upsertConversation(
        Conversation(u"nova"_qs, u"Nova conversa"_qs, u"p1"_qs, QString(), 1, 1, QString())));
    EXPECT_TRUE(apoio::aguardar(servicos::db().getConversation(u"nova"_qs)).has_value());
    ASSERT_TRUE(apoio::girarAte([] { return eventos(linhasDoLog()).contains(u"aplicativo_pronto"_qs); }));
    apoio::salvarCaptura(janela, u"arranque_banco_vazio_raiz"_qs);
}

TEST_F(Inicio, AHiddenStartWithoutATrayEndsMinimisedNotLost) {
    ASSERT_TRUE(iniciar({u"--segundo-plano"_qs}));
    EXPECT_NE(janela->findChild<ParlatroDoDid*>(), nullptr);
    ASSERT_TRUE(apoio::girarAte([&] { return janela->isVisible(); }));
    EXPECT_TRUE(janela->windowHandle()->windowStates() & Qt::WindowMinimized);
}

TEST_F(Inicio, AFloatingChatOpensItsConversationWithoutTrayOrGeometryAndLeavesWithTheMainProcess) {
    auto& relogio = relogio::RelogioManual::instalar();
    const qint64 agora = app_state::nowMs();
    apoio::aguardar(servicos::db().upsertConversation(
        Conversation(u"c1"_qs, u"Nova conversa"_qs, u"p1"_qs, {}, agora, agora, {})));
    // Written by "the main process"; this process opens the file afresh, as a reader.
    apoio::reiniciarBanco({pasta.path()});
    apoio::preferir(u"janela"_qs, ValorDePreferencia(u"{\"max\":true}"_qs));
    ASSERT_TRUE(iniciar({u"--lumora-floating-chat=c1"_qs, u"--lumora-parent-heartbeat=/nao/existe"_qs,
                         u"--lumora-db-port=7000"_qs, u"--lumora-db-token=t"_qs}));
    EXPECT_TRUE(janela_secundaria::janelaSecundaria());
    EXPECT_TRUE(servicos::db().ehLeitor()) << "its database writes go to the main process";
    EXPECT_TRUE(janela->isVisible());
    EXPECT_FALSE(janela->isMaximized());
    EXPECT_EQ(servicos::bandeja().janela(), nullptr);
    ASSERT_TRUE(AppState::instance().conversaAberta().atual().has_value());
    EXPECT_EQ(AppState::instance().conversaAberta().atual()->id, u"c1");
    EXPECT_FALSE(servicos::store().activeConversationId().has_value());
    ASSERT_TRUE(apoio::girarAte([] { return eventos(linhasDoLog()).contains(u"aplicativo_pronto"_qs); }));
    EXPECT_EQ(servicos::bandeja().acoes(), nullptr);
    // The provider-runtime updater belongs to the main window only.
    EXPECT_EQ(servicos::atualizadorDeProvedores().aviso, nullptr);
    EXPECT_FALSE(servicos::store().preferencias().lerInteiro(u"provedores_conferido_em"_qs).has_value());
    EXPECT_TRUE(servicos::updater().trabalhoEmCurso) << "a floating chat's update waits for work too";
    relogio.avancar(3'000); // the heartbeat cannot be read: the main process is gone
    ASSERT_TRUE(apoio::girarAte([&] { return !janela; }));
    relogio::RelogioManual::desinstalar();
}

// The start hands the updaters their hooks: the app's update waits for running work, and
// the provider-runtime updater checks at once and shows its notices over the window.
TEST_F(Inicio, TheMainStartGivesTheUpdatersTheirHooks) {
    ASSERT_TRUE(iniciar({}));
    Updater& updater = servicos::updater();
    ASSERT_TRUE(updater.trabalhoEmCurso);
    EXPECT_FALSE(updater.bloqueadaPorTrabalho());
    const auto sessao = AppState::instance().sessoesDoTurno().sessaoDe(u"c1"_qs);
    sessao->gerando = true;
    EXPECT_TRUE(updater.bloqueadaPorTrabalho()) << "a turn is running";
    sessao->gerando = false;
    EXPECT_FALSE(updater.bloqueadaPorTrabalho());

    // Started: the first check of every client in use ran and was recorded.
    ASSERT_TRUE(apoio::girarAte([] {
        return servicos::store().preferencias().lerInteiro(u"provedores_conferido_em"_qs).has_value();
    }));
    // Its notices show as banners at the top of the main window.
    ASSERT_TRUE(servicos::atualizadorDeProvedores().aviso);
    servicos::atualizadorDeProvedores().aviso(u"Codex atualizado para 1.2.0"_qs);
    ASSERT_TRUE(apoio::girarAte(
        [] { return AvisoNoTopo::avisosVisiveis() == QStringList{u"Codex atualizado para 1.2.0"_qs}; }));
    apoio::salvarCaptura(janela, u"aviso_no_topo"_qs);
    AvisoNoTopo::esconderAvisos();
}

// The start hands the notices the one opening of a companion: a notice about one opens its
// conversation in the central state, then its page on the main window.
TEST_F(Inicio, ANoticeAboutACompanionOpensItsConversationThenItsPage) {
    ASSERT_TRUE(iniciar({}));
    SinapsesEstado& sinapses = servicos::sinapses();
    const auto limpar = qScopeGuard([] { servicos_ui::telasNoLayout().fechar(); });
    const apoio::ContaDeSyncDeTeste conta(u"a11ce000000000000000000000000001"_qs);
    Zerudad lia;
    lia.id = u"s1"_qs;
    lia.nome = u"Lia"_qs;
    sinapses.registrarParaTeste(lia);
    QStringList paginas;
    QObject escuta;
    QObject::connect(&servicos_ui::telasNoLayout(), &TelasNoLayout::mudou, &escuta, [&paginas] {
        if (servicos_ui::telasNoLayout().atual())
            paginas << u"tela:"_qs + servicos_ui::telasNoLayout().atual()->id;
    });
    Navegador* const nav = Navegador::atual();
    ASSERT_NE(nav, nullptr);
    QObject::connect(nav, &Navegador::mudou, &escuta, [&paginas, nav] {
        if (auto* p = qobject_cast<sinapse_page::SinapsePage*>(nav->paginaAtual()))
            paginas << u"pagina:"_qs + p->sinapseId();
    });
    // Handed over after the first frame.
    ASSERT_TRUE(apoio::girarAte([] { return bool(servicos_ui::destinoDosAvisos().abrirSinapse); }));
    DestinoDoAviso aviso;
    aviso.tipo = TipoDeDestino::sinapse;
    aviso.sinapseId = u"s1"_qs;
    apoio::aguardar(destino_do_aviso::abrirDestinoDoAviso(nav, aviso));
    const std::optional<Conversation>& aberta = AppState::instance().conversaAberta().atual();
    ASSERT_TRUE(aberta.has_value());
    EXPECT_EQ(aberta->id, u"sinapse-s1"_qs);
    // The page, for a frame: the screen in the layout where the window hosts screens, else a
    // page on the main navigator.
    const bool hospeda = servicos_ui::telasNoLayout().hospeda();
    EXPECT_EQ(paginas, QStringList{hospeda ? u"tela:sinapse-s1"_qs : u"pagina:s1"_qs});
    EXPECT_TRUE(
        apoio::girarAte([nav] { return !servicos_ui::telasNoLayout().atual() && nav->count() == 1; }));
}

TEST_F(Inicio, TheMainStartStartsTheInboxAndRoutesTheMessagingToolsToIt) {
    ASSERT_TRUE(iniciar({}));
    // The inbox is the process's, and may still run from an earlier start: the tools of this
    // case's root say when this start reached it.
    ASSERT_TRUE(apoio::girarAte([] { return bool(servicos::ferramentas().especsDeMensagens); }));
    ASSERT_TRUE(servicos_ui::mensagensEstado().ligado());
    // Nobody is signed in and no channel is connected: nothing is offered, and a call still
    // reaches the inbox's tools, which say so.
    EXPECT_TRUE(servicos::ferramentas().especsDeMensagens(Zona{}).isEmpty());
    const Acao a = apoio::aguardar(
        servicos::ferramentas().executar(Zona{}, u"mensagens_listar_conversas"_qs, Json::object(), u"c1"_qs));
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.rotulo, u"Mensagens não conectado");
    // The root's inbox stops as the shutdown stops it; the next start follows the account again.
    servicos_ui::mensagensEstado().desligar();
    servicos_ui::mensagensEstado().limpar();
}

// From the start on, the list's marks follow real turns: a running turn marks its
// conversation; when it ends, the open conversation shows nothing and one that is not open
// shows it finished until it is opened.
TEST_F(Inicio, TheStatusWatchFollowsTurnsFromTheStart) {
    ASSERT_TRUE(iniciar({}));
    AppState& estado = AppState::instance();
    estado.definirEmPrimeiroPlano(true);
    auto transporte = std::make_shared<estado_teste::TransporteRoteirizado>();
    auto portao = std::make_shared<estado_teste::Portao>();
    transporte->passos = {estado_teste::espera(portao), estado_teste::evento(LlmEvent::delta(u"pronto"_qs)),
                          estado_teste::evento(LlmEvent::done(std::nullopt))};
    registry::substituirParaTeste([transporte](const ProviderProfile&) { return transporte; });
    estado.provedores().definirProvedores({estado_teste::EstadoTeste::perfil(u"p1"_qs)});
    const Conversation aberta = estado_teste::EstadoTeste::conversa(u"aberta"_qs);
    const Conversation outra = estado_teste::EstadoTeste::conversa(u"outra"_qs);
    estado.conversaAberta().mudarAtual(aberta);
    StatusDasConversas& status = servicos::statusDasConversas();
    const auto marca = [&](const QString& id) {
        return status
            .todos(
                estado.lista().trabalhoDasConversasNaLista(),
                status_na_lista::conversasQuePrecisamDeVoce(servicos::tarefas(), servicos::missoesLongas()))
            .value(id, StatusNaLista::nenhum);
    };
    for (const Conversation& c : {aberta, outra}) {
        apoio::aguardar(servicos::db().upsertConversation(c));
        const Message pedido = estado_teste::EstadoTeste::usuario(c.id, u"olá"_qs, app_state::nowMs());
        apoio::aguardar(servicos::db().upsertMessage(pedido));
        assincrono::soltar(estado.motor().gerar(c, pedido), u"[teste] "_qs);
    }
    ASSERT_TRUE(apoio::girarAte([&] {
        return marca(u"aberta"_qs) == StatusNaLista::rodando && marca(u"outra"_qs) == StatusNaLista::rodando;
    }));
    portao->completar();
    ASSERT_TRUE(apoio::girarAte([&] {
        return !estado.sessoesDoTurno().conversaOcupada(u"aberta"_qs) &&
               !estado.sessoesDoTurno().conversaOcupada(u"outra"_qs);
    }));
    ASSERT_TRUE(apoio::girarAte([&] { return marca(u"outra"_qs) == StatusNaLista::concluido; }));
    EXPECT_EQ(marca(u"aberta"_qs), StatusNaLista::nenhum);
    // The icon's unread badge, switched on after the first frame, counts the unseen finished
    // conversation of the list, but only while an account is signed in.
    auto contagens = std::make_shared<QList<int>>();
    apoio::refazerContadorIcone([contagens](int n, QString) -> QCoro::Task<> {
        *contagens << n;
        co_return;
    });
    ASSERT_TRUE(apoio::girarAte([] { return contador_nao_lidas::ligadoParaTeste(); }));
    estado.lista().definirConversasParaTeste({aberta, outra});
    Q_EMIT estado.lista().mudou();
    QCoreApplication::processEvents();
    EXPECT_EQ(contador_nao_lidas::contagemAtual(), 0) << "signed out";
    ZuAccount conta;
    conta.id = u"u1"_qs;
    estado.sessaoDaConta().definirContaParaTeste(conta);
    Q_EMIT estado.sessaoDaConta().mudou();
    ASSERT_TRUE(apoio::girarAte([&] { return !contagens->isEmpty() && contagens->last() == 1; }));
    // Opening it clears the mark, and the badge with it.
    estado.conversaAberta().mudarAtual(outra);
    estado.notificar();
    ASSERT_TRUE(apoio::girarAte([&] { return marca(u"outra"_qs) == StatusNaLista::nenhum; }));
    ASSERT_TRUE(apoio::girarAte([&] { return contagens->last() == 0; }));
    estado.sessaoDaConta().definirContaParaTeste(std::nullopt);
    // The turns' probe of this computer's programs is joined, so it ends with the test.
    apoio::aguardar(servicos::ambiente().sondar());
    registry::substituirParaTeste(nullptr);
}

// The notice of an answer that finished in the background carries the brand of the AI that
// wrote it: the start hands the notices their AI sender.
TEST_F(Inicio, ABackgroundAnswerIsAnnouncedFromItsAi) {
    ASSERT_TRUE(iniciar({}));
    AppState& estado = AppState::instance();
    estado.definirEmPrimeiroPlano(false);
    apoio::refazerNotificacoes();
    auto transporte = std::make_shared<estado_teste::TransporteRoteirizado>();
    transporte->passos = {estado_teste::evento(LlmEvent::delta(u"pronto"_qs)),
                          estado_teste::evento(LlmEvent::done(std::nullopt))};
    registry::substituirParaTeste([transporte](const ProviderProfile&) { return transporte; });
    estado.provedores().definirProvedores({estado_teste::EstadoTeste::perfil(u"p1"_qs, u"glm-4.6"_qs)});
    const Conversation c = estado_teste::EstadoTeste::conversa(u"fundo"_qs);
    apoio::aguardar(servicos::db().upsertConversation(c));
    const Message pedido = estado_teste::EstadoTeste::usuario(c.id, u"olá"_qs, app_state::nowMs());
    apoio::aguardar(servicos::db().upsertMessage(pedido));
    assincrono::soltar(estado.motor().gerar(c, pedido), u"[teste] "_qs);
    const auto aviso = [] {
        for (const Notificacoes::Pedido& p : servicos::notificacoes().pedidosParaTeste())
            if (p.metodo == u"avisar" && p.id == Notificacoes::idDaConversa(u"fundo"_qs))
                return std::optional(p);
        return std::optional<Notificacoes::Pedido>();
    };
    ASSERT_TRUE(apoio::girarAte([&] { return aviso().has_value(); }));
    EXPECT_EQ(aviso()->texto, u"pronto");
    EXPECT_EQ(aviso()->remetente, u"glm-4.6") << "the AI's sender, not the product's";
    ASSERT_TRUE(apoio::girarAte([&] { return !estado.sessoesDoTurno().conversaOcupada(c.id); }));
    apoio::aguardar(servicos::ambiente().sondar());
    registry::substituirParaTeste(nullptr);
    estado.definirEmPrimeiroPlano(true);
}

namespace {

const QString idA = u"3f2a9c1e-8b7d-4e6f-9a1b-2c3d4e5f6a7b"_qs;
const QString idB = u"7c1d2e3f-4a5b-4c6d-8e7f-9a0b1c2d3e4f"_qs;

void guardarConversa(const QString& id, const QString& titulo, const QString& pedido = QString()) {
    const qint64 agora = app_state::nowMs();
    apoio::aguardar(
        servicos::db().upsertConversation(Conversation(id, titulo, u"p1"_qs, {}, agora, agora, {})));
    if (!pedido.isEmpty())
        apoio::aguardar(servicos::db().upsertMessage(estado_teste::EstadoTeste::usuario(id, pedido, agora)));
}

std::optional<QString> aberta() {
    const auto& c = AppState::instance().conversaAberta().atual();
    return c ? std::optional(c->id) : std::nullopt;
}

// The real program, launched again as a person would with a link: it hands the link to
// this window and leaves.
int lancarDeNovo(const QString& link, QByteArray* erro = nullptr) {
    QProcess p;
    QTemporaryDir casa;
    QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
    amb.insert(u"HOME"_qs, casa.path());
    amb.insert(u"XDG_CONFIG_HOME"_qs, casa.filePath(u".config"_qs));
    amb.insert(u"XDG_DATA_HOME"_qs, casa.filePath(u".local/share"_qs));
    amb.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
    p.setProcessEnvironment(amb);
    p.start(QDir(QCoreApplication::applicationDirPath()).filePath(u"../Chat_Lumora_IA"_qs),
            link.isEmpty() ? QStringList() : QStringList{link});
    const bool terminou = apoio::girarAte([&] { return p.state() == QProcess::NotRunning; }, 60'000);
    if (!terminou) {
        p.kill();
        p.waitForFinished(5'000);
    }
    if (erro) *erro = p.readAllStandardError();
    return terminou && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

// A conversation link among the launch arguments opens once the window is drawn; one a
// later launch of the real program hands over opens in this window; an unknown one says
// which account to use; a notice link opens through the notices' opener.
TEST_F(Inicio, ConversationLinksOpenFromTheLaunchAndFromALaterLaunch) {
    guardarConversa(idA, u"Roteiro da viagem"_qs);
    guardarConversa(idB, u"Orçamento de março"_qs, u"Quanto gastamos com transporte em março?"_qs);
    ASSERT_TRUE(iniciar({u"lumora://conversa/"_qs + idA}));
    EXPECT_NE(aberta(), std::optional(idA)) << "not before the first frame";
    // With a provider the home page is the chat page.
    AppState::instance().provedores().definirProvedores({estado_teste::EstadoTeste::perfil(u"p1"_qs)});
    AppState::instance().notificar();
    ASSERT_TRUE(apoio::girarAte([] { return aberta() == std::optional(idA); }));
    ASSERT_TRUE(apoio::girarAte([] {
        return AvisoNoTopo::avisosVisiveis().contains(QString::fromUtf16(telas_por_link::kConversaAberta));
    }));
    ASSERT_TRUE(partes_da_plataforma::instanciaUnica().servindo());
    AvisoNoTopo::esconderAvisos();

    QByteArray erro;
    EXPECT_EQ(lancarDeNovo(u"https://"_qs + deep_links::hostDoAppWeb() + u"/c/"_qs + idB, &erro), 0)
        << erro.constData();
    ASSERT_TRUE(apoio::girarAte([] { return aberta() == std::optional(idB); }));
    ChatPage* chat = nullptr;
    ASSERT_TRUE(
        apoio::girarAte([&] { return (chat = janela->findChild<ChatPage*>()) && chat->isVisible(); }));
    apoio::salvarCaptura(janela, u"link_de_outro_lancamento"_qs);

    AvisoNoTopo::esconderAvisos();
    EXPECT_EQ(lancarDeNovo(u"lumora://conversa/0b9d8c7e-6f5a-4b3c-9d2e-1f0a9b8c7d6e"_qs), 0);
    ASSERT_TRUE(apoio::girarAte([] {
        return AvisoNoTopo::avisosVisiveis().contains(QString::fromUtf16(telas_por_link::kConversaNaoAberta));
    }));
    EXPECT_EQ(aberta(), std::optional(idB));

    // The push service's link opener reaches the same destinations.
    ASSERT_TRUE(pushDaRaiz().abrirLink);
    pushDaRaiz().abrirLink(u"lumora://conversa/"_qs + idA + u"?aba=longa"_qs);
    ASSERT_TRUE(apoio::girarAte([] { return aberta() == std::optional(idA); }));
    // Its tab names the tasks side panel, which opens on that tab.
    TarefasPainel* tarefas = nullptr;
    ASSERT_TRUE(apoio::girarAte([&] {
        tarefas = nullptr;
        for (TarefasPainel* t : janela->findChildren<TarefasPainel*>())
            if (t->isVisible()) tarefas = t;
        return tarefas != nullptr;
    }));
    EXPECT_EQ(tarefas->abaAtual(), u"longa");
    EXPECT_TRUE(servicos_ui::areaTrabalho().atual().painel);
    EXPECT_EQ(servicos_ui::areaTrabalho().atual().qual, Painel::tarefas);
}

// A later launch's update link opens the update screen once; a pairing link asks the
// person first, and a refusal accepts nothing.
TEST_F(Inicio, UpdateAndPairingLinksFromALaterLaunch) {
    ASSERT_TRUE(iniciar({}));
    ASSERT_TRUE(apoio::girarAte([] { return partes_da_plataforma::instanciaUnica().servindo(); }));
    // Update links among the launch arguments are not acted on; handed over they are.
    EXPECT_EQ(lancarDeNovo(u"lumora://atualizar"_qs), 0);
    ASSERT_TRUE(apoio::girarAte([&] { return telas_por_link::telaDaAtualizacao(janela) != nullptr; }));
    QPointer<QWidget> tela = telas_por_link::telaDaAtualizacao(janela);
    EXPECT_TRUE(tela->isVisible());
    const int geracao = servicos_ui::telasNoLayout().geracao();
    telas_por_link::abrirTelaDaAtualizacao();
    QCoreApplication::processEvents();
    EXPECT_EQ(servicos_ui::telasNoLayout().geracao(), geracao) << "one update screen at a time";
    EXPECT_EQ(telas_por_link::telaDaAtualizacao(janela), tela.data());

    const QString pareamento = u"lumora://executor/pair-0123456789abcdef0123456789abcdef?secret="_qs +
                               QString(40, u'k') + u"&conversation="_qs + idA;
    EXPECT_EQ(lancarDeNovo(pareamento), 0);
    QPointer<ConfirmacaoDePareamento> dialogo;
    ASSERT_TRUE(apoio::girarAte([&] { return (dialogo = janela->findChild<ConfirmacaoDePareamento*>()); }));
    apoio::salvarCaptura(dialogo, u"confirmacao_de_pareamento"_qs);
    dialogo->botaoRecusar()->click();
    ASSERT_TRUE(apoio::girarAte([] {
        return AvisoNoTopo::avisosVisiveis().contains(
            QString::fromUtf16(telas_por_link::kPareamentoRecusado));
    }));
}

// A later launch without a link opens no second main window: the running one, hidden to
// the tray or minimised, comes back to the front.
TEST_F(Inicio, ALaterLaunchWithoutALinkRaisesTheRunningWindow) {
    ASSERT_TRUE(iniciar({}));
    ASSERT_TRUE(apoio::girarAte([] { return partes_da_plataforma::instanciaUnica().servindo(); }));
    ASSERT_TRUE(apoio::girarAte([&] { return janela->isVisible(); }));
    janela->hide();
    QByteArray erro;
    EXPECT_EQ(lancarDeNovo(QString(), &erro), 0) << erro.constData();
    ASSERT_TRUE(apoio::girarAte([&] { return janela->isVisible(); }));
    janela->showMinimized();
    EXPECT_EQ(lancarDeNovo(QString(), &erro), 0) << erro.constData();
    ASSERT_TRUE(apoio::girarAte([&] { return janela->isVisible() && !janela->isMinimized(); }));
}

// A floating chat window takes no links: neither from its arguments nor from later launches.
TEST_F(Inicio, AFloatingChatTakesNoLinks) {
    relogio::RelogioManual::instalar(); // its heartbeat watch never fires here
    guardarConversa(u"c1"_qs, u"Nova conversa"_qs);
    apoio::reiniciarBanco({pasta.path()});
    ASSERT_TRUE(
        iniciar({u"--lumora-floating-chat=c1"_qs, u"--lumora-parent-heartbeat=/nao/existe"_qs,
                 u"--lumora-db-port=7000"_qs, u"--lumora-db-token=t"_qs, u"lumora://conversa/"_qs + idA}));
    ASSERT_TRUE(apoio::girarAte([] { return eventos(linhasDoLog()).contains(u"aplicativo_pronto"_qs); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(objetos_da_janela::daRaiz().deepLinks().iniciado());
    EXPECT_FALSE(partes_da_plataforma::instanciaUnica().servindo());
    EXPECT_EQ(aberta(), std::optional(u"c1"_qs));
    relogio::RelogioManual::desinstalar();
}
