// Two people of one team, end to end: this test starts the account-server stand-in as the
// program a person starts (lumora-conta-local, beside this test program) and two more
// processes of this test program, each running the real start-up and main window on a home of
// its own and signing in as a person does: a custom provider whose base URL is the stand-in's
// and whose key is the account's. Ana owns the team; Bruno is a member. What the program does
// between them today, through its windows: a customer message the server puts into Ana's
// inbox queue lands in her inbox store; both open the team's shared AI chat from the
// workspaces centre and see its history, Bruno under one "N mensagens não lidas" divider over
// what he had not read (none once he read it, when he opens it again), and the settings Ana gives
// her shared chat reach Bruno's copy while the change he sends is refused; from her inbox page's "Contas e
// equipe" sheet Ana calls Bruno into the shop's website chat, whose visitor then reaches his list, and the
// archive she applies to it reaches his list too; from "Chat do site" he reads that chat's report and keeps
// notifications of his own but may not edit it, and Ana's rename of it reaches his page; in the
// team's channel Ana writes, Bruno's desktop shows the arrival as a banner whose tap opens the room, he
// replies, and the reply reaches Ana's open room (a message Bruno forges in Ana's name shows as his); Ana's
// prompt waits in the room's one queue and Bruno's program sees it there; when the queue goes on, her desktop
// answers it, once, and both see the one answer, her prompt read by Bruno as her tick shows; Bruno's
// prompt then waits behind, and his typing shows in her copy of the room; Ana opens the team page
// from her account menu and creates a channel that reaches Bruno's inbox; she shares a chat of
// her own with the team from its header's menu and Bruno's program lists it and shows her
// message; she later takes it out of the team, and her chat keeps every message as a private
// one while Bruno's copy goes once the room refuses him;
// what only admins may do is refused to Bruno; from her team page's tasks tab Ana gives Bruno a
// task, he marks it done on his, and her tab, pulled down, shows his change; Ana removes Bruno
// in the members tab; the room then refuses
// Bruno's next prompt, he sees it failed, and his team page no longer has the team. The two processes wait
// for each other through marks kept by the stand-in's control routes. Pictures go under
// capturas/ponta_a_ponta/.

#include "apoio/puxar.h"
#include "apoio/tarefa.h"
#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/servicos.h"
#include "core/atualizacoes/updater.h"
#include "core/avisos/bandeja.h"
#include "core/base/assincrono.h"
#include "core/base/json.h"
#include "core/base/relogio.h"
#include "core/conversas/status_na_lista.h"
#include "core/desktop/deep_links.h"
#include "core/diagnostico/vigia_de_travamento.h"
#include "core/provedores/atualizacao_provedores.h"
#include "core/registros/ids.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "data/store.h"
#include "equipe/caixa_equipe.h"
#include "equipe/chat_compartilhado.h"
#include "equipe/sala_page.h"
#include "main/bandeja_ligacao.h"
#include "main/telas_por_link.h"
#include "mensagens/atendente/atendente_estado.h"
#include "mensagens/atendente/atendimento_cliente.h"
#include "mensagens/banco/banco_mensagens.h"
#include "mensagens/conversa/controle_conversa_local.h"
#include "mensagens/mensagens_api.h"
#include "mensagens/mensagens_estado.h"
#include "plataforma/canal_de_metodos.h"
#include "plataforma/instancia_unica.h"
#include "ponta_a_ponta/dois_programas.h"
#include "ponta_a_ponta/interface.h"
#include "ponta_a_ponta/processo_novo.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/faixa_do_topo.h"
#include "ui/base/largura.h"
#include "ui/base/navegador.h"
#include "ui/base/puxar_para_atualizar.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tela_no_layout.h"
#include "ui/chat/caixa_do_compositor.h"
#include "ui/chat/chat_page.h"
#include "ui/conversa_entre_pessoas/conversa_entre_pessoas.h"
#include "ui/conversa_entre_pessoas/tiques.h"
#include "ui/conversa_entre_pessoas/vistas_da_conversa.h"
#include "ui/equipe/balao_da_sala.h"
#include "ui/equipe/chat_compartilhado_ui.h"
#include "ui/equipe/configuracoes_da_equipe_page.h"
#include "ui/equipe/equipe_page.h"
#include "ui/equipe/sala_da_equipe_tela.h"
#include "ui/mensagem/previa_flutuante.h"
#include "ui/mensagem/texto_rico.h"
#include "ui/mensagens/atendente_page.h"
#include "ui/mensagens/atendimento_conversa.h"
#include "ui/mensagens/atendimento_page.h"
#include "ui/mensagens/balao_de_mensagem.h"
#include "ui/mensagens/cartao_dos_canais.h"
#include "ui/mensagens/chat_site_acoes.h"
#include "ui/mensagens/compositor_conversa_mensagens.h"
#include "ui/mensagens/conversa_mensagens_view.h"
#include "ui/mensagens/editor_chat_site.h"
#include "ui/mensagens/equipe_da_caixa.h"
#include "ui/mensagens/linha_da_caixa.h"
#include "ui/mensagens/mensagens_page.h"
#include "ui/mensagens/modelos_whatsapp_page.h"
#include "ui/mensagens/relatorio_chat_site.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using namespace ponta_a_ponta;

// The seed's team and rooms (tests/apoio/conta_local/semente.json); its people are in
// dois_programas.h.
const QString kEquipe = u"e0e00000000000000000000000000001"_qs;
const QString kSalaDeIa = u"5a1a0000000000000000000000000002"_qs;
const QString kGeral = u"5a1a0000000000000000000000000001"_qs; // the team's channel
const QString kCanal = u"whatsapp:5511900000001"_qs;
const QString kNotaDaAna = u"Cliente antigo: oferecer frete grátis."_qs;
const QString kCliente = u"5511988887777"_qs;
// The shop's website chat: Ana's alone until she calls Bruno into its team.
const QString kSite = u"site:w00000000000000a1"_qs;
const QString kVisitante = u"visitante-marina"_qs;

const QString kPerguntaDaAna = u"Qual o melhor dia para trocar a vitrine?"_qs;
const QString kPerguntaDoBruno = u"Posso preparar as fotos da coleção?"_qs;
const QString kRespostaDoBruno = u"Olá, Clara! Sou o Bruno e vou cuidar do seu pedido."_qs;
const QString kRespostaPronta = u"Trocas e devoluções"_qs;
const QString kDepoisDeSair = u"Ainda estou na conversa?"_qs;
const QString kMensagemDoCliente = u"Oi! Vocês abrem no sábado?"_qs;
const QString kNoCanal = u"Bruno, a vitrine nova já chegou?"_qs;
const QString kRespostaNoCanal = u"Chegou! Monto amanhã cedo."_qs;
const QString kForjada = u"Pode apagar o canal."_qs;
const QString kCanalNovo = u"Novidades da loja"_qs;
const QString kCompartilhadaPelaAna = u"Roteiro da feira: montar às 7h."_qs;
const QString kTarefaDoBruno = u"Montar a vitrine de inverno"_qs;
const QString kNomeDoBruno = u"Bruno Lima"_qs;

// ---- Talking to the stand-in from the test: the team's requests (pedir and the marks are in
// dois_programas.h)

// The queue requests of the shared AI room, as the server holds them.
QList<Json> pedidosDaSala() {
    QList<Json> r;
    for (const Json& p : estadoDoServidor()["equipes"].value("pedidos", Json::array()))
        if (p.value("sala_id", Json()) == json::js(kSalaDeIa)) r << p;
    return r;
}

// The team server's queue policy, as the test sets it: the room's queue paused or going on.
void pausarFila(bool pausada) {
    ASSERT_EQ(pedir("POST", u"/_controle/equipes/sala"_qs,
                    Json{{"sala", json::js(kSalaDeIa)}, {"pausada", pausada}}, {}, true)
                  .status,
              200);
}

// The AI answers in this desktop's copy of the room that answer `pergunta`.
QList<Message> respostasA(const QString& pergunta) {
    QList<Message> r;
    for (const Message& m : apoio::aguardar(servicos::db().listMessages(u"sala_"_qs + kSalaDeIa)))
        if (m.role == u"assistant" && m.text().contains(pergunta)) r << m;
    return r;
}

// ---- What a person does in the window (signing in is in dois_programas.h)

// Opens the team's shared AI chat as a person does: the workspaces centre lists the PC Ana
// shares with the team; its detail opens the room's chat.
void abrirSalaCompartilhada(QWidget* janela, const QString& quem) {
    ativar(janela);
    clicarEm(u"trilho-conexoes"_qs);
    // The centre's rows are rebuilt as its looks at the server come back.
    clicarEm(u"lugar:equipe-pc:"_qs + kEquipe + u':' + kIdDaAna);
    ASSERT_FALSE(::testing::Test::HasFatalFailure()) << "the team's PC is listed";
    ASSERT_TRUE(esperar<QPushButton>(u"acao-conversa"_qs));
    for (QPushButton* b : visiveis<QPushButton>(u"acao-conversa"_qs))
        EXPECT_EQ(b->text(), u"Abrir conversa compartilhada");
    foto(janela, quem + u"_02_pc_da_equipe"_qs);
    clicarEm(u"acao-conversa"_qs);
    ASSERT_TRUE(apoio::girarAte(
        [] {
            const std::optional<Conversation> c = AppState::instance().conversaAberta().atual();
            return c && c->id == u"sala_"_qs + kSalaDeIa && paginaDoChat();
        },
        kLimite))
        << "the room opens in its shared chat";
    // The room's history, as the team wrote it, is drawn.
    ASSERT_TRUE(apoio::girarAte(
        [] {
            for (const LinhaVista& l : historico(paginaDoChat()))
                if (l.texto.contains(u"Vitrine temática"_qs)) return true;
            return false;
        },
        kLimite));
    foto(janela, quem + u"_03_conversa_compartilhada"_qs);
}

// Types a prompt in the open chat and sends it with Enter.
void perguntar(QWidget* janela, const QString& texto) {
    ativar(janela);
    QPlainTextEdit* entrada = paginaDoChat()->compositor()->entrada();
    ASSERT_TRUE(entrada);
    clicar(entrada);
    teclar(entrada, texto);
    QTest::keyClick(entrada, Qt::Key_Return);
    ASSERT_TRUE(apoio::girarAte([&] { return entrada->toPlainText().isEmpty(); }, kLimite)) << "sent";
}

// Types into the open chat's composer, as a person does, and leaves it unsent.
void digitarSemEnviar(QWidget* janela, const QString& texto) {
    ativar(janela);
    QPlainTextEdit* entrada = paginaDoChat()->compositor()->entrada();
    ASSERT_TRUE(entrada);
    clicar(entrada);
    teclar(entrada, texto);
}

// The open team room's screen, once it has loaded.
SalaDaEquipeTela* salaAberta() {
    SalaDaEquipeTela* tela = nullptr;
    apoio::girarAte(
        [&] {
            const QList<SalaDaEquipeTela*> telas = visiveis<SalaDaEquipeTela>();
            tela = telas.isEmpty() ? nullptr : telas.first();
            return tela && tela->estado().carregada();
        },
        kLimite);
    return tela;
}

// The room bubble of the message whose shown text is `texto`, or none.
BalaoDaSala* balaoDaSala(SalaDaEquipeTela* tela, const QString& texto) {
    for (const ItemDaConversa& i : tela->conversa()->itens()) {
        QWidget* linha = tela->conversa()->linha(i.mensagemId);
        auto* b = linha ? linha->findChild<BalaoDaSala*>() : nullptr;
        auto* t = b ? b->findChild<TextoDaConversa*>() : nullptr;
        if (t && t->texto()->texto()->textoSimples() == texto) return b;
    }
    return nullptr;
}

// The room shows `texto` in a bubble of `autor`.
bool salaMostra(SalaDaEquipeTela* tela, const QString& autor, const QString& texto) {
    const BalaoDaSala* b = balaoDaSala(tela, texto);
    return b && b->entradas().mensagem.autorNome() == autor;
}

// The identity of the tick under one of this person's messages ("" without one).
QString tiqueNaSala(SalaDaEquipeTela* tela, const QString& texto) {
    const BalaoDaSala* b = balaoDaSala(tela, texto);
    const Tique* t = b ? b->findChild<Tique*>() : nullptr;
    return t ? t->objectName() : QString();
}

// Writes in the open room's composer and sends it with Enter; true once the server's copy
// took the placeholder's place.
void escreverNaSala(SalaDaEquipeTela* tela, const QString& texto) {
    clicar(tela->entrada());
    teclar(tela->entrada(), texto);
    QTest::keyClick(tela->entrada(), Qt::Key_Return);
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            const QList<MensagemDaSala> m = tela->estado().mensagensNaTela();
            return !m.isEmpty() && m.last().texto() == texto && !m.last().local();
        },
        kLimite))
        << "the room took the message";
}

// Opens the team settings page as a person does: the rail's account menu, "Equipe".
// The inbox page, as the rail's messages button opens it, once loaded.
MensagensPage* abrirCaixaPeloTrilho(QWidget* janela) {
    QToolButton* botao = nullptr;
    if (!apoio::girarAte(
            [&] {
                botao = janela->findChild<QToolButton*>(u"trilho-mensagens"_qs);
                return botao && botao->isVisible();
            },
            kLimite))
        return nullptr;
    ativar(janela);
    botao->click();
    QPointer<MensagensPage> caixa;
    if (!apoio::girarAte(
            [&] {
                caixa = janela->findChild<MensagensPage*>();
                return caixa && caixa->carregada() && caixa->isVisible();
            },
            kLimite))
        return nullptr;
    return caixa;
}

// Whether the inbox page lists a conversation now.
bool listada(MensagensPage* caixa, const QString& conta, const QString& conversa) {
    if (!caixa) return false;
    for (const LinhaExibida& l : caixa->modelo().linhas())
        if (l.contaId == conta && l.conversaId == conversa) return true;
    return false;
}

void abrirPaginaDaEquipe(QWidget* janela) {
    ativar(janela);
    clicarEm(u"trilho-perfil"_qs);
    clicarEm(u"conta-pagina-"_qs + idioma::t(u"Equipe"_qs));
    ASSERT_TRUE(apoio::girarAte(
        [] {
            const QList<ConfiguracoesDaEquipePage*> l = visiveis<ConfiguracoesDaEquipePage>();
            return !l.isEmpty() && !l.first()->carregando();
        },
        kLimite))
        << "the team page opens and loads";
}

// Clicks a tab of the open team settings page by its label, as a person does.
void abrirAbaDaEquipe(const QString& rotulo) {
    QTabWidget* abas = nullptr;
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            const QList<ConfiguracoesDaEquipePage*> l = visiveis<ConfiguracoesDaEquipePage>();
            abas = l.isEmpty() ? nullptr : l.first()->abas();
            return abas != nullptr;
        },
        kLimite))
        << "the team page shows its tabs";
    QTabBar* barra = abas->tabBar();
    int indice = -1;
    for (int i = 0; i < barra->count(); ++i)
        if (barra->tabText(i) == idioma::t(rotulo)) indice = i;
    ASSERT_GE(indice, 0) << rotulo.toStdString();
    QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(indice).center());
    ASSERT_EQ(abas->currentIndex(), indice);
}

// The team's task of that title as the server holds it (null when there is none).
Json tarefaNoServidor(const QString& titulo) {
    for (const Json& e : estadoDoServidor()["equipes"].value("equipes", Json::array()))
        if (e.value("id", Json()) == json::js(kEquipe))
            for (const Json& t : e.value("tarefas", Json::array()))
                if (t.value("titulo", Json()) == json::js(titulo)) return t;
    return Json();
}

// The second line of a task's row on screen ("" while the row is not shown).
QString linhaDaTarefa(const QString& id) {
    for (QWidget* linha : visiveis<QWidget>(u"equipe-tarefa-"_qs + id))
        if (auto* sub = linha->findChild<QLabel*>(u"tarefa-subtitulo"_qs)) return sub->text();
    return QString();
}

// The local copy of a prompt, as stored.
std::optional<Message> mensagemLocal(const QString& texto) {
    for (const Message& m : apoio::aguardar(servicos::db().listMessages(u"sala_"_qs + kSalaDeIa)))
        if (m.role == u"user" && m.text() == texto) return m;
    return std::nullopt;
}

// Opens, over the window, the inbox's channels card the connections tab shows, and from it the
// shop's WhatsApp templates; the list page once its first load ended.
ModelosWhatsappPage* abrirModelosDaLoja(QWidget* janela) {
    ativar(janela);
    assincrono::soltar(largura::abrirPainel(
                           janela, [](largura::Painel&) { return canais_mensagens::cartaoDosCanais(); }, {}),
                       u"[teste] "_qs);
    clicarEm(u"canais-modelos-"_qs + kCanal);
    ModelosWhatsappPage* pagina = nullptr;
    apoio::girarAte(
        [&] {
            const QList<ModelosWhatsappPage*> paginas = visiveis<ModelosWhatsappPage>();
            pagina = paginas.isEmpty() ? nullptr : paginas.first();
            return pagina && pagina->modelos().has_value();
        },
        kLimite);
    return pagina;
}

// Opens, over the window, the inbox's channels card and from it the attendant page, once the
// attendant's state is loaded.
void abrirAtendenteDaLoja(QWidget* janela) {
    ativar(janela);
    assincrono::soltar(largura::abrirPainel(
                           janela, [](largura::Painel&) { return canais_mensagens::cartaoDosCanais(); }, {}),
                       u"[teste] "_qs);
    clicarEm(u"canais-atendente"_qs);
    ASSERT_TRUE(esperar<AtendentePage>(u"atendente-page"_qs)) << "the channels card opens the attendant page";
    ASSERT_TRUE(apoio::girarAte([] { return servicos_ui::atendenteEstado().carregado(); }, kLimite));
}

// Clicks a tab of the open attendant page, as a person does.
void abrirAbaDoAtendente(int indice) {
    auto* pagina = esperar<AtendentePage>(u"atendente-page"_qs);
    ASSERT_TRUE(pagina);
    QTabBar* barra = pagina->findChild<QTabWidget*>()->tabBar();
    QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(indice).center());
    ASSERT_EQ(pagina->findChild<QTabWidget*>()->currentIndex(), indice);
}

// Opens the inbox from the rail and, from its header menu, the shop's customer-service settings
// page, once its first load ended; any panel over the window is closed first.
AtendimentoPage* abrirAtendimentoDaLoja(QWidget* janela) {
    ativar(janela);
    while (largura::Painel* p = largura::painelAberto(janela)) {
        p->fechar();
        apoio::girarAte([&] { return largura::painelAberto(janela) != p; }, kLimite);
    }
    QToolButton* botao = nullptr;
    apoio::girarAte(
        [&] {
            botao = janela->findChild<QToolButton*>(u"trilho-mensagens"_qs);
            return botao && botao->isVisible();
        },
        kLimite);
    if (!botao) return nullptr;
    botao->click();
    QPointer<MensagensPage> caixa;
    apoio::girarAte(
        [&] {
            caixa = janela->findChild<MensagensPage*>();
            return caixa && caixa->carregada();
        },
        kLimite);
    if (!caixa) return nullptr;
    caixa->escolherNoCabecalho(u"atendimento-pro:"_qs + kCanal);
    AtendimentoPage* pagina = nullptr;
    apoio::girarAte(
        [&] {
            const QList<AtendimentoPage*> l = visiveis<AtendimentoPage>();
            pagina = l.isEmpty() ? nullptr : l.first();
            return pagina && pagina->cliente()->retrato().has_value() && !pagina->ocupada();
        },
        kLimite);
    return pagina;
}

// Opens the team's shared AI chat from the person's team inbox, as the program opens a shared
// chat it lists: once its owner runs it on the account's cloud, no PC of the team holds it.
void abrirSalaPelaCaixa(QWidget* janela, const QString& quem) {
    ASSERT_TRUE(
        apoio::girarAte([] { return servicos::caixaDaEquipe().porId(kSalaDeIa).has_value(); }, kLimite))
        << "the team inbox lists the shared room";
    ativar(janela);
    apoio::aguardar(chat_compartilhado_ui::abrirChatCompartilhado(janela, kSalaDeIa));
    ASSERT_TRUE(apoio::girarAte(
        [] {
            const std::optional<Conversation> c = AppState::instance().conversaAberta().atual();
            return c && c->id == u"sala_"_qs + kSalaDeIa && paginaDoChat();
        },
        kLimite))
        << "the room opens in its shared chat";
    ASSERT_TRUE(apoio::girarAte(
        [] {
            for (const LinhaVista& l : historico(paginaDoChat()))
                if (l.texto.contains(u"Vitrine temática"_qs)) return true;
            return false;
        },
        kLimite));
    foto(janela, quem + u"_03_conversa_compartilhada"_qs);
}

// The shop's website chat through its own screens (defined at the end of this file).
void anaRenomeiaOChatDoSite(QWidget* janela);
void brunoUsaOChatDoSite(QWidget* janela);
// Ana takes the chat she shared out of the team; Bruno's copy goes (defined at the end).
void anaTiraAFeiraDaEquipe(QWidget* janela, const QString& conversa);
void brunoPerdeAFeira(const QString& sala);
// The shared AI room's unread divider on Bruno's screen, against what the server counts as
// unread for him, and the owner's settings that reach his mirror (defined at the end).
struct NaoLidasNoServidor {
    qint64 quantas = 0;
    QString primeira; // the text of the first of them
};
NaoLidasNoServidor naoLidasDoBrunoNoServidor();
void brunoVeODivisor(QWidget* janela, const NaoLidasNoServidor& antes, const QString& quem);
void anaMudaOsAjustesDaSala();
void anaPublicouOsAjustes();
void anaGuardaOsAjustes();
void brunoAindaSemOsAjustesDaAna();
void brunoTomaOsAjustesDaAnaSemPoderMudar();

class DuasPessoasNaEquipe : public ProgramaDeUmLado {};

} // namespace

// Ana's desktop: only run by the test below, in a process of its own.
TEST_F(DuasPessoasNaEquipe, DISABLED_Ana) {
    comecarPessoa();
    entrar(janela, kAna, kChaveDaAna, u"ana"_qs);
    ASSERT_FALSE(HasFatalFailure());
    marcar(u"ana:entrou"_qs);

    // ---- The inbox: once this device is registered, a customer writes to the shop.
    ASSERT_TRUE(apoio::girarAte(
        [] {
            return servicos_ui::mensagensEstado().carregado() &&
                   !servicos_ui::mensagensEstado().aparelho().isEmpty();
        },
        kLimite))
        << "the inbox loads the shop's account and registers this device";
    const Json evento{{"t", "msg"},
                      {"conta", json::js(kCanal)},
                      {"conversa", json::js(kCliente)},
                      {"id", "wamid.cliente.1"},
                      {"ts", QDateTime::currentSecsSinceEpoch()},
                      {"origem", "webhook"},
                      {"nome", "Clara"},
                      {"texto", json::js(kMensagemDoCliente)}};
    // The channel brings it to everyone who answers the shop's inbox, Bruno too.
    ASSERT_EQ(pedir("POST", u"/_controle/mensagens/evento"_qs,
                    Json{{"conta", json::js(kAna)}, {"evento", evento}, {"todos_da_caixa", true}}, {}, true)
                  .status,
              200);
    std::vector<MensagemMsg> noBanco;
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            const auto banco =
                apoio::aguardar(servicos_ui::mensagensEstado().banco(MensagensApi::capturarSessao()));
            if (!banco) return false;
            noBanco = apoio::aguardar(banco->mensagens(kCanal, kCliente, 50));
            return !noBanco.empty();
        },
        kLimite))
        << "the sealed event reaches this inbox's store";
    EXPECT_EQ(noBanco.front().texto, kMensagemDoCliente);
    // Confirmed: the server's queue for this account is empty again.
    ASSERT_TRUE(apoio::girarAte(
        [] {
            return estadoDoServidor()["contas"][kIdDaAna.toStdString()]["mensagens"]
                .value("fila", Json::array())
                .empty();
        },
        kLimite));

    // ---- Ana hands the customer to Bruno, who answers the same inbox: she picks him from
    // the people the server offers, and the assignment is hers to see at once.
    {
        ControleConversaLocal conversa(servicos_ui::mensagensEstado(),
                                       ControleConversaLocal::AbrirNotificacoes{}, kCanal, kCliente);
        const QList<PessoaDaConversa> pessoas = apoio::aguardar(conversa.pessoasAtribuicao());
        const auto bruno = std::find_if(pessoas.begin(), pessoas.end(),
                                        [](const PessoaDaConversa& p) { return p.nome == u"Bruno Lima"; });
        ASSERT_NE(bruno, pessoas.end()) << "Bruno answers the shop's inbox";
        EXPECT_FALSE(bruno->souEu);
        apoio::aguardar(conversa.atribuir(bruno->capacidade));
        const auto atribuida = servicos_ui::mensagensEstado().atribuidaA(kCanal, kCliente);
        ASSERT_TRUE(atribuida);
        EXPECT_EQ(atribuida->value("id", ""), kIdDoBruno.toStdString());
        conversa.dispose();
    }
    marcar(u"ana:atribuiu"_qs);

    // ---- She switches the AI off for this customer; the server keeps it for the whole inbox.
    {
        ControleConversaLocal conversa(servicos_ui::mensagensEstado(),
                                       ControleConversaLocal::AbrirNotificacoes{}, kCanal, kCliente);
        EXPECT_EQ(servicos_ui::atendenteEstado().modoEfetivo(kCanal, kCliente).modo, u"automatico")
            << "the shop's default answers by itself";
        apoio::aguardar(conversa.definirModo(ModoIaConversa::desligado));
        conversa.dispose();
    }
    EXPECT_EQ(servicos_ui::atendenteEstado().modoEfetivo(kCanal, kCliente).modo, u"desligado");
    marcar(u"ana:desligou-a-ia"_qs);

    // Ana keeps the customer's conversation open on her screen, as its notice opens it.
    telas_por_link::abrirLinkDoAvisoParaTeste(MensagensEstado::linkDaConversaParaTeste(kCanal, kCliente));
    QPointer<ConversaMensagensView> telaDaConversa;
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            telaDaConversa = janela->findChild<ConversaMensagensView*>();
            return telaDaConversa && telaDaConversa->carregou();
        },
        kLimite))
        << "the notice's link opens the customer's conversation in Ana's window";

    // ---- She resolves it from the conversation's header; the record is the whole inbox's.
    const auto botaoDeResolver = [&](const QString& dica) -> QToolButton* {
        auto* b =
            telaDaConversa ? telaDaConversa->findChild<QToolButton*>(u"mensagens-resolver"_qs) : nullptr;
        return b && b->isEnabled() && b->toolTip() == dica ? b : nullptr;
    };
    ASSERT_TRUE(apoio::girarAte([&] { return botaoDeResolver(u"Resolver"_qs) != nullptr; }, kLimite))
        << "the open conversation's header offers to resolve it";
    botaoDeResolver(u"Resolver"_qs)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return botaoDeResolver(u"Reabrir"_qs) != nullptr; }, kLimite))
        << "once resolved, the header offers to reopen it";
    {
        const Json registros = estadoDoServidor()["contas"][kIdDoBruno.toStdString()]["mensagens"]
                                                 ["atendimento"][kCanal.toStdString()]["conversas"];
        ASSERT_EQ(registros.size(), 1u) << registros.dump();
        EXPECT_EQ(registros[0]["estado"], "resolvida")
            << "the server keeps it for everyone who answers the inbox";
    }
    marcar(u"ana:resolveu"_qs);

    // ---- Bruno answers the customer he was given; his answer reaches her inbox as the team's.
    ASSERT_TRUE(esperarMarco(u"bruno:respondeu-ao-cliente"_qs));
    std::optional<MensagemMsg> resposta;
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            const auto banco =
                apoio::aguardar(servicos_ui::mensagensEstado().banco(MensagensApi::capturarSessao()));
            if (!banco) return false;
            for (MensagemMsg& m : apoio::aguardar(banco->mensagens(kCanal, kCliente, 50)))
                if (m.texto == kRespostaDoBruno) resposta = std::move(m);
            return resposta.has_value();
        },
        kLimite))
        << "Bruno's answer to the customer reaches Ana's store";
    EXPECT_TRUE(resposta->minha) << "sent by the shop, not by the customer";
    EXPECT_EQ(resposta->por_id, kIdDoBruno);
    EXPECT_EQ(resposta->por_nome, u"Bruno Lima");
    EXPECT_EQ(resposta->autorEfetivo(), u"humano") << "a person of the team, not the AI";
    // And the conversation open on Ana's screen shows it, under his name.
    BalaoDeMensagem* balaoDoBruno = nullptr;
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            balaoDoBruno = telaDaConversa ? telaDaConversa->balao(resposta->id) : nullptr;
            return balaoDoBruno != nullptr;
        },
        kLimite))
        << "Ana's open conversation shows Bruno's answer";
    auto* autor = balaoDoBruno->findChild<QLabel*>(u"autor-da-mensagem"_qs);
    ASSERT_TRUE(autor) << "an answer of another member carries his name";
    EXPECT_EQ(autor->text(), u"Bruno Lima");
    EXPECT_TRUE(balaoDoBruno->findChild<QLabel*>(u"texto-da-mensagem"_qs));
    foto(janela, u"ana_02c_conversa_do_cliente"_qs);

    // ---- She leaves the team an internal note in the same conversation, from its composer:
    // it goes to the team's record, never to the customer.
    CompositorConversaMensagens* compositor = telaDaConversa->compositor();
    ASSERT_TRUE(compositor);
    compositor->entrarEmNota();
    compositor->campo()->setPlainText(kNotaDaAna);
    apoio::aguardar(compositor->enviar());
    ASSERT_TRUE(apoio::girarAte(
        [] {
            return estadoDoServidor()["contas"][kIdDaAna.toStdString()]["mensagens"]
                       .value("notas", Json::array())
                       .size() == 1;
        },
        kLimite))
        << "the note reaches the server";
    const Json envia = estadoDoServidor()["contas"][kIdDaAna.toStdString()]["mensagens"];
    EXPECT_EQ(envia["notas"][0]["nota"]["texto"], json::js(kNotaDaAna));
    EXPECT_TRUE(envia.value("envios", Json::array()).empty()) << "a note is never sent to the customer";
    EXPECT_FALSE(compositor->modoNota());
    EXPECT_TRUE(compositor->campo()->toPlainText().isEmpty());
    marcar(u"ana:escreveu-nota"_qs);

    // ---- The shop's website chat is hers alone. From her inbox page's "Mais" menu she opens
    // "Contas e equipe", the chat's people, and calls Bruno in from her team: he starts answering.
    {
        QPointer<MensagensPage> caixa = abrirCaixaPeloTrilho(janela);
        ASSERT_TRUE(caixa) << "the rail opens the inbox page";
        ASSERT_TRUE(caixa->entradasDoCabecalho().contains(std::pair{u"contas"_qs, u"Contas e equipe"_qs}));
        caixa->escolherNoCabecalho(u"contas"_qs);
        auto* pessoasDoSite = esperar<QPushButton>(u"mensagens-equipe-"_qs + kSite);
        ASSERT_TRUE(pessoasDoSite) << "the sheet lists the website chat with its people button";
        EXPECT_EQ(pessoasDoSite->text(), u"Compartilhar com a equipe"_qs);
        foto(janela, u"ana_02d_contas_e_equipe"_qs);
        // The sheet rebuilds as its data arrives: the button as it is now.
        clicarEm(u"mensagens-equipe-"_qs + kSite);
        PessoasDaCaixa* pessoas = nullptr;
        ASSERT_TRUE(apoio::girarAte(
            [&] {
                const QList<PessoasDaCaixa*> l = visiveis<PessoasDaCaixa>();
                pessoas = l.isEmpty() ? nullptr : l.first();
                return pessoas && pessoas->carregada();
            },
            kLimite))
            << "the people of the website chat load";
        EXPECT_EQ(pessoas->meuPapel(), u"dono"_qs);
        clicarEm(u"mensagens-adicionar-pessoa"_qs);
        clicarEm(u"mensagens-candidato-"_qs + kIdDoBruno);
        ASSERT_TRUE(apoio::girarAte(
            [&] {
                for (const Json& p : pessoas->pessoas())
                    if (p.value("id", Json()) == json::js(kIdDoBruno))
                        return p.value("papel", Json()) == "responder";
                return false;
            },
            kLimite))
            << "Bruno is one of the chat's people now, answering";
        foto(janela, u"ana_02e_pessoas_do_site"_qs);
        const Json deBruno = estadoDoServidor()["contas"][kIdDoBruno.toStdString()]["mensagens"]["contas"];
        EXPECT_TRUE(std::any_of(deBruno.begin(), deBruno.end(),
                                [](const Json& c) { return c.value("id", Json()) == json::js(kSite); }))
            << "the server gave him the inbox: " << deBruno.dump();
        while (largura::Painel* p = largura::painelAberto(janela)) {
            p->fechar();
            apoio::girarAte([&] { return largura::painelAberto(janela) != p; }, kLimite);
        }
        marcar(u"ana:chamou-o-bruno"_qs);

        // A visitor writes on the shop's site: the chat brings it to everyone who sees it, with
        // its website-chat state.
        ASSERT_TRUE(esperarMarco(u"bruno:tem-o-site"_qs));
        const qint64 agora = QDateTime::currentSecsSinceEpoch();
        const Json eventos = Json::array({Json{{"t", "msg"},
                                               {"conta", json::js(kSite)},
                                               {"conversa", json::js(kVisitante)},
                                               {"id", "site.visitante.1"},
                                               {"ts", agora},
                                               {"origem", "site"},
                                               {"nome", "Marina"},
                                               {"texto", "Vocês entregam no sábado?"}},
                                          Json{{"t", "site_estado"},
                                               {"conta", json::js(kSite)},
                                               {"conversa", json::js(kVisitante)},
                                               {"revisao", 1},
                                               {"arquivada", false},
                                               {"estado", "pessoa"}}});
        ASSERT_EQ(pedir("POST", u"/_controle/mensagens/evento"_qs,
                        Json{{"conta", json::js(kAna)}, {"eventos", eventos}, {"todos_da_caixa", true}}, {},
                        true)
                      .status,
                  200);
        caixa->escolher(u"pilula-todas"_qs);
        ASSERT_TRUE(apoio::girarAte([&] { return listada(caixa, kSite, kVisitante); }, kLimite))
            << "the visitor's conversation is in her list";
        marcar(u"ana:visitante"_qs);

        // She archives it with the website chats' bulk actions; the server hands the new state
        // to everyone who sees the chat.
        ASSERT_TRUE(esperarMarco(u"bruno:ve-o-visitante"_qs));
        for (int i = 0; i < caixa->modelo().rowCount(); ++i)
            if (caixa->modelo().linha(i)->conversaId == kVisitante) caixa->selecionarNaLinha(i);
        ASSERT_EQ(caixa->selecionadas().size(), 1u);
        EXPECT_TRUE(apoio::aguardar(caixa->acaoSelecionadas(AcaoEmMassaSite::arquivar)))
            << AvisoNoTopo::avisosVisiveis().join(u" | "_qs).toStdString();
        EXPECT_TRUE(apoio::girarAte([&] { return !listada(caixa, kSite, kVisitante); }, kLimite))
            << "archived, it leaves her list of every conversation";
        foto(janela, u"ana_02f_site_arquivado"_qs);
        servicos_ui::telasNoLayout().fechar();
        apoio::girarAte([] { return false; }, 50);
    }
    marcar(u"ana:arquivou"_qs);
    anaRenomeiaOChatDoSite(janela);
    ASSERT_FALSE(HasFatalFailure());

    // ---- The team's channel: Ana opens it (as a notice or the conversation list does) and
    // writes once Bruno's inbox is following the team.
    ASSERT_TRUE(esperarMarco(u"bruno:caixa"_qs));
    ativar(janela);
    apoio::aguardar(equipe_page::abrirSalaDaEquipe(janela, kGeral, kEquipe, servicos::caixaDaEquipe()));
    SalaDaEquipeTela* canal = salaAberta();
    ASSERT_TRUE(canal) << "the channel opens in its screen";
    EXPECT_TRUE(salaMostra(canal, u"Bruno Lima"_qs, u"Combinado, separo as fotos até terça."_qs))
        << "its history, with its authors";
    escreverNaSala(canal, kNoCanal);
    ASSERT_FALSE(HasFatalFailure());
    foto(janela, u"ana_03a_canal"_qs);
    marcar(u"ana:escreveu"_qs);
    ASSERT_TRUE(esperarMarco(u"bruno:respondeu"_qs));
    EXPECT_TRUE(
        apoio::girarAte([&] { return salaMostra(canal, u"Bruno Lima"_qs, kRespostaNoCanal); }, kLimite))
        << "Bruno's reply reaches Ana's open room";
    // He opened the room, so her message is read: its tick turns blue and, in a channel, his
    // photo stands under her newest message.
    EXPECT_TRUE(apoio::girarAte([&] { return tiqueNaSala(canal, kNoCanal) == u"tique-lida"; }, kLimite))
        << "Ana sees that Bruno read her message";
    {
        const BalaoDaSala* minha = balaoDaSala(canal, kNoCanal);
        const QWidget* visto = minha ? minha->findChild<QWidget*>(u"equipe-visto"_qs) : nullptr;
        ASSERT_TRUE(visto) << "who read her newest message";
        EXPECT_EQ(visto->toolTip(), u"Lida por Bruno"_qs);
    }
    // What Bruno sent claiming to be Ana shows as his.
    EXPECT_TRUE(apoio::girarAte([&] { return salaMostra(canal, u"Bruno Lima"_qs, kForjada); }, kLimite));
    EXPECT_FALSE(salaMostra(canal, u"Ana Souza"_qs, kForjada));
    // The room is on screen: its arrivals raise no banner.
    for (const FaixaPtr& f : servicos_ui::faixasDoTopo().faixas())
        EXPECT_NE(f->chave, kGeral);
    foto(janela, u"ana_03b_resposta_no_canal"_qs);

    // ---- The shared AI chat of the team, and a prompt into its queue.
    abrirSalaCompartilhada(janela, u"ana"_qs);
    ASSERT_FALSE(HasFatalFailure());
    anaMudaOsAjustesDaSala();
    ASSERT_FALSE(HasFatalFailure());
    // The queue stands still until Bruno has seen her prompt wait in it.
    pausarFila(true);
    perguntar(janela, kPerguntaDaAna);
    std::optional<Message> local;
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            local = mensagemLocal(kPerguntaDaAna);
            return local && local->autor() && !local->autor()->texto("fid").isEmpty();
        },
        kLimite))
        << "the room took the prompt and gave its queue request";
    EXPECT_EQ(local->status, u"queued") << "it waits for its turn";
    const QList<Json> fila = pedidosDaSala();
    ASSERT_EQ(fila.size(), 1);
    EXPECT_EQ(fila[0]["id"], json::js(local->autor()->texto("fid")));
    EXPECT_EQ(fila[0]["autor_id"], json::js(kIdDaAna));
    EXPECT_EQ(fila[0]["estado"], "na_fila");
    // Sent as the shared queue's clients send it: the text, the local id, run by this desktop.
    const Json enviado =
        pedir("GET",
              u"/_controle/pedidos?metodo=POST&caminho=/v1/zu/equipe/sala/"_qs + kSalaDeIa + u"/mensagens"_qs,
              Json(), {}, true)
            .json["pedidos"][0];
    EXPECT_EQ(enviado["conta"], json::js(kAna));
    EXPECT_EQ(enviado["corpo"]["texto"], json::js(kPerguntaDaAna));
    EXPECT_EQ(enviado["corpo"]["cid"], json::js(local->id));
    EXPECT_EQ(enviado["corpo"]["executor"], "cliente");
    anaPublicouOsAjustes();
    ASSERT_FALSE(HasFatalFailure());
    foto(janela, u"ana_04_pergunta_na_fila"_qs);
    marcar(u"ana:perguntou"_qs);

    // ---- Bruno saw it waiting; the queue goes on and this desktop, which sent the prompt,
    // answers it, once.
    ASSERT_TRUE(esperarMarco(u"bruno:viu-na-fila"_qs));
    pausarFila(false);
    const QString fid = local->autor()->texto("fid");
    QList<Message> respostas;
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            respostas = respostasA(kPerguntaDaAna);
            return respostas.size() == 1 && respostas.first().autor() &&
                   !respostas.first().autor()->texto("sid").isEmpty();
        },
        kLimite))
        << "her desktop answered her prompt and stamped it with the room's answer";
    EXPECT_EQ(respostas.first().status, u"completed");
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            const QList<Json> p = pedidosDaSala();
            return !p.isEmpty() && p[0]["estado"] == "concluido";
        },
        kLimite));
    EXPECT_EQ(pedidosDaSala()[0]["resposta_id"], json::js(respostas.first().autor()->texto("sid")));
    EXPECT_EQ(mensagemLocal(kPerguntaDaAna)->status, u"completed");
    // A replayed claim of the turn after its end gives no second turn.
    const Resposta deNovo = pedir("POST", u"/v1/zu/equipe/fila/"_qs + fid + u"/vez"_qs, Json{{"espera", 0}},
                                  kChaveDaAna.toUtf8());
    ASSERT_EQ(deNovo.status, 200);
    EXPECT_EQ(deNovo.json["vez"], false);
    EXPECT_EQ(deNovo.json["estado"], "concluido");
    foto(janela, u"ana_05_pergunta_respondida"_qs);
    // Bruno's prompt, when it comes, waits.
    pausarFila(true);
    marcar(u"ana:respondida"_qs);

    // ---- Bruno's prompt waits behind hers. Ana opens the team page from her account menu and
    // creates a channel there; it opens for her and reaches Bruno's inbox.
    ASSERT_TRUE(esperarMarco(u"bruno:perguntou"_qs));
    anaGuardaOsAjustes();
    ASSERT_FALSE(HasFatalFailure());
    // His open copy of the room told the room what he saw: her answered prompt shows read.
    EXPECT_TRUE(apoio::girarAte(
        [&] {
            const std::optional<Message> dela = mensagemLocal(kPerguntaDaAna);
            return dela &&
                   ChatCompartilhado::tiqueDe(*dela, servicos::chatCompartilhado().estadoDeSala(kSalaDeIa),
                                              kIdDaAna) == EstadoDoTique::lida;
        },
        kLimite))
        << "Bruno's seen report reaches her tick";
    // He is typing in the shared chat: her program sees him among the room's live presence.
    ASSERT_TRUE(esperarMarco(u"bruno:digitando"_qs));
    EXPECT_TRUE(apoio::girarAte(
        [] {
            for (const Json& p : servicos::chatCompartilhado().presencaViva(kSalaDeIa))
                if (p.value("id", Json()) == json::js(kIdDoBruno)) return true;
            return false;
        },
        kLimite))
        << "his typing shows in her copy of the room";
    foto(janela, u"ana_05b_bruno_digitando"_qs);
    abrirPaginaDaEquipe(janela);
    ASSERT_FALSE(HasFatalFailure());
    clicarEm(u"equipe-nova-conversa"_qs);
    clicarEm(u"equipe-nova-canal"_qs);
    auto* nome = esperar<QLineEdit>(u"campo"_qs);
    ASSERT_TRUE(nome);
    digitar(nome, u"  "_qs + kCanalNovo + u"  "_qs);
    clicarEm(u"ok"_qs);
    ASSERT_TRUE(apoio::girarAte(
        [] {
            for (SalaDaEquipeTela* t : visiveis<SalaDaEquipeTela>())
                if (t->estado().carregada() &&
                    t->findChild<QLabel*>(u"sala-titulo"_qs)->text() == u"# "_qs + kCanalNovo)
                    return true;
            return false;
        },
        kLimite))
        << "the new channel opens for the one who created it";
    foto(janela, u"ana_06_canal_criado"_qs);
    marcar(u"ana:criou-canal"_qs);

    // ---- A chat of her own, shared from its header's menu with the team while Bruno is still
    // in it: the history goes along and the same chat becomes the shared one.
    QString feira;
    {
        ativar(janela);
        // Back to her chats from the channel's screen, as the rail does.
        clicarEm(u"trilho-inicio"_qs);
        ConversaAberta& aberta = AppState::instance().conversaAberta();
        Conversation minha = apoio::aguardar(aberta.novaConversa(std::nullopt, std::nullopt, false));
        minha.title = u"Feira"_qs;
        feira = minha.id;
        apoio::aguardar(servicos::db().upsertConversation(minha));
        Message dela(app_state::newId(), minha.id, u"user"_qs, {ContentPart::text(kCompartilhadaPelaAna)},
                     QDateTime::currentMSecsSinceEpoch(), QDateTime::currentMSecsSinceEpoch());
        dela.status = u"completed"_qs;
        apoio::aguardar(servicos::db().upsertMessage(dela));
        apoio::aguardar(aberta.abrirConversa(minha.id));
        ASSERT_TRUE(apoio::girarAte([] { return paginaDoChat() != nullptr; }, kLimite));
        clicarEm(u"menu-conversa-"_qs + minha.id);
        // With the team she and Bruno are in: the whole team, the dialog's first choice.
        clicarEm(u"menu-conversa-item-equipe"_qs);
        ASSERT_TRUE(esperar<QWidget>(u"com-quem-eq:"_qs + kEquipe + u":todos"_qs));
        foto(janela, u"ana_06b_compartilhar_com_a_equipe"_qs);
        clicarEm(u"com-quem-confirmar"_qs);
        ASSERT_TRUE(apoio::girarAte(
            [&] { return servicos::chatCompartilhado().salaDe(minha.id).has_value(); }, kLimite))
            << "the chat is linked to the room the server made";
        const Json estado = estadoDoServidor();
        bool naEquipe = false;
        for (const Json& sala : estado["equipes"].value("salas", Json::array()))
            if (sala.value("origem", Json()) == json::js(minha.id))
                naEquipe = sala.value("equipe_id", Json()) == json::js(kEquipe) &&
                           sala.value("tipo", Json()) == "ia";
        EXPECT_TRUE(naEquipe) << "the server holds it as an AI room of the team";
        foto(janela, u"ana_06c_compartilhada"_qs);
        // ---- Who is in it: the header menu's "Pessoas da conversa" lists Bruno, and she turns
        // the whole team off, so the room goes on for its people one by one.
        const QString sala = *servicos::chatCompartilhado().salaDe(minha.id);
        ASSERT_TRUE(
            apoio::girarAte([&] { return servicos::caixaDaEquipe().porId(sala).has_value(); }, kLimite))
            << "her inbox lists the room";
        clicarEm(u"menu-conversa-"_qs + minha.id);
        clicarEm(u"menu-conversa-item-ver-pessoas"_qs);
        ASSERT_TRUE(esperar<QWidget>(u"pessoas-linha-"_qs + kIdDoBruno)) << "Bruno is among the people";
        foto(janela, u"ana_06d_pessoas_da_conversa"_qs);
        clicarEm(u"pessoas-toda-equipe"_qs);
        ASSERT_TRUE(apoio::girarAte(
            [&] {
                for (const Json& x : estadoDoServidor()["equipes"].value("salas", Json::array()))
                    if (x.value("id", Json()) == json::js(sala))
                        return x.value("toda_equipe", Json(true)) == false;
                return false;
            },
            kLimite))
            << "the server holds the room for its people one by one";
        EXPECT_TRUE(apoio::girarAte(
            [] {
                const QList<QLabel*> l = visiveis<QLabel>(u"pessoas-resumo"_qs);
                return !l.isEmpty() && l.first()->text().endsWith(u"só elas veem esta conversa"_qs);
            },
            kLimite))
            << "her screen shows the answer";
        clicarEm(u"pessoas-fechar"_qs);
    }
    marcar(u"ana:compartilhou"_qs);

    // ---- Then she takes Bruno out of the team in the members tab.
    ASSERT_TRUE(esperarMarco(u"bruno:forjou"_qs));
    anaTiraAFeiraDaEquipe(janela, feira);
    ASSERT_FALSE(HasFatalFailure());
    abrirPaginaDaEquipe(janela);
    ASSERT_FALSE(HasFatalFailure());
    // ---- From the tasks tab she gives Bruno a task; he marks it done on his desktop, and her
    // tab, pulled down, shows his change.
    {
        abrirAbaDaEquipe(u"Tarefas"_qs);
        ASSERT_FALSE(HasFatalFailure());
        clicarEm(u"equipe-nova-tarefa"_qs);
        auto* titulo = esperar<QLineEdit>(u"equipe-tarefa-titulo"_qs);
        ASSERT_TRUE(titulo);
        digitar(titulo, kTarefaDoBruno);
        auto* quem = esperar<QComboBox>(u"equipe-tarefa-responsavel"_qs);
        ASSERT_TRUE(quem);
        ASSERT_TRUE(apoio::girarAte([&] { return quem->findData(kIdDoBruno) >= 0; }, kLimite))
            << "Bruno is among the people a task can go to";
        quem->setCurrentIndex(quem->findData(kIdDoBruno));
        foto(janela, u"ana_07a_nova_tarefa"_qs);
        clicarEm(u"equipe-tarefa-criar"_qs);
        Json tarefa;
        ASSERT_TRUE(
            apoio::girarAte([&] { return !(tarefa = tarefaNoServidor(kTarefaDoBruno)).is_null(); }, kLimite))
            << "the server holds the task";
        EXPECT_EQ(tarefa.value("responsavel_id", Json()), json::js(kIdDoBruno));
        EXPECT_EQ(tarefa.value("responsavel_nome", Json()), json::js(kNomeDoBruno));
        EXPECT_EQ(tarefa.value("estado", Json()), "aberta");
        const QString id = json::formaDeTexto(tarefa["id"]);
        EXPECT_TRUE(
            apoio::girarAte([&] { return linhaDaTarefa(id) == u"Aberta · "_qs + kNomeDoBruno; }, kLimite))
            << "her tab lists it: " << linhaDaTarefa(id).toStdString();
        marcar(u"ana:deu-tarefa"_qs);
        ASSERT_TRUE(esperarMarco(u"bruno:fez-tarefa"_qs));
        // Her reads of the list, as the server saw them.
        const auto leiturasDaAna = [] {
            int n = 0;
            for (const Json& p :
                 pedir("GET",
                       u"/_controle/pedidos?metodo=GET&caminho=/v1/zu/equipe/"_qs + kEquipe + u"/tarefas"_qs,
                       Json(), {}, true)
                     .json.value("pedidos", Json::array()))
                if (p.value("conta", Json()) == json::js(kAna)) ++n;
            return n;
        };
        const int antes = leiturasDaAna();
        // She pulls the list down from its top, as a person refreshes it.
        QAbstractScrollArea* lista = nullptr;
        for (QAbstractScrollArea* a : visiveis<QAbstractScrollArea>())
            if (PuxarParaAtualizar::de(a) &&
                a->isAncestorOf(visiveis<QWidget>(u"equipe-tarefa-"_qs + id).value(0)))
                lista = a;
        ASSERT_TRUE(lista) << "the tasks tab takes a pull";
        apoio::puxarParaBaixo(lista, 200);
        EXPECT_TRUE(apoio::girarAte([&] { return leiturasDaAna() == antes + 1; }, kLimite))
            << "the pull read the list again, once";
        EXPECT_TRUE(
            apoio::girarAte([&] { return linhaDaTarefa(id) == u"Feita · "_qs + kNomeDoBruno; }, kLimite))
            << "his change shows on her screen: " << linhaDaTarefa(id).toStdString();
        foto(janela, u"ana_07b_tarefa_feita_pelo_bruno"_qs);
        abrirAbaDaEquipe(u"Membros"_qs);
        ASSERT_FALSE(HasFatalFailure());
    }
    clicarEm(u"membro-mais-"_qs + kIdDoBruno);
    clicarEm(u"membro-menu-remover"_qs);
    clicarEm(u"equipe-confirmar-remover"_qs);
    ASSERT_TRUE(apoio::girarAte(
        [] {
            for (const Json& e : estadoDoServidor()["equipes"].value("equipes", Json::array()))
                if (e.value("id", Json()) == json::js(kEquipe)) return e["membros"].size() == 1u;
            return false;
        },
        kLimite))
        << "the team holds Ana alone";
    EXPECT_TRUE(apoio::girarAte([] { return visiveis<QWidget>(u"equipe-membro-"_qs + kIdDoBruno).isEmpty(); },
                                kLimite))
        << "his row leaves the members tab";
    // Her channel, still open under the team page, follows: Bruno leaves its members.
    for (SalaDaEquipeTela* t : janela->findChildren<SalaDaEquipeTela*>())
        if (t->estado().salaId() == kGeral) {
            std::unique_ptr<QWidget> membros(t->vistaDosMembros());
            EXPECT_TRUE(membros->findChild<QWidget*>(u"equipe-membro-da-sala-"_qs + kIdDaAna));
            EXPECT_TRUE(apoio::girarAte(
                [&] {
                    return membros->findChild<QWidget*>(u"equipe-membro-da-sala-"_qs + kIdDoBruno) == nullptr;
                },
                kLimite))
                << "Bruno leaves the channel's members on Ana's screen";
        }
    foto(janela, u"ana_07_bruno_removido"_qs);
    marcar(u"bruno:removido"_qs);

    // ---- A WhatsApp template for the shop, written on her screens, goes to the server for review.
    {
        ModelosWhatsappPage* modelos = abrirModelosDaLoja(janela);
        ASSERT_TRUE(modelos) << "the shop's templates open from the channels card";
        clicarEm(u"modelos-novo"_qs);
        auto* nome = esperar<QLineEdit>(u"modelo-nome"_qs);
        ASSERT_TRUE(nome);
        digitar(nome, u"Boas Vindas"_qs);
        auto* corpo = esperar<QPlainTextEdit>(u"modelo-texto"_qs);
        ASSERT_TRUE(corpo);
        corpo->setPlainText(u"Olá {{1}}, que bom ter você na Loja Aurora."_qs);
        auto* exemplo = esperar<QLineEdit>(u"modelo-exemplo-1"_qs);
        ASSERT_TRUE(exemplo);
        digitar(exemplo, u"Clara"_qs);
        foto(janela, u"ana_08_novo_modelo"_qs);
        clicarEm(u"modelo-enviar"_qs);
        ASSERT_TRUE(apoio::girarAte(
            [&] { return !visiveis<QWidget>(u"modelo-boas_vindas-pt_BR"_qs).isEmpty(); }, kLimite))
            << "her list shows the new template";
        foto(janela, u"ana_09_modelo_em_analise"_qs);
    }
    marcar(u"ana:modelo"_qs);

    // ---- From the channels card she opens the attendant page, creates the shop's agent and
    // lets the AI suggest answers on the shop's inbox.
    abrirAtendenteDaLoja(janela);
    clicarEm(u"atendente-criar-agente"_qs);
    {
        auto* nome = esperar<QLineEdit>(u"agente-nome"_qs);
        ASSERT_TRUE(nome);
        digitar(nome, u"Bia da Loja"_qs);
        auto* vende = esperar<QPlainTextEdit>(u"agente-o_que_vende"_qs);
        ASSERT_TRUE(vende);
        vende->setPlainText(u"Roupas e acessórios."_qs);
        foto(janela, u"ana_10_novo_agente"_qs);
        clicarEm(u"agente-salvar"_qs);
    }
    ASSERT_TRUE(apoio::girarAte(
        [] {
            const QList<Json>& agentes = servicos_ui::atendenteEstado().agentes();
            return !agentes.isEmpty() && agentes.first().value("nome", Json()) == "Bia da Loja";
        },
        kLimite))
        << "the agent she saved comes back with the attendant's state";
    const QString idDaBia = json::qs(servicos_ui::atendenteEstado().agentes().first()["id"]);
    ASSERT_TRUE(esperar<QWidget>(u"atendente-agente-"_qs + idDaBia)) << "her page lists the new agent";
    abrirAbaDoAtendente(1);
    clicarEm(u"atendente-caixa-"_qs + kCanal);
    ASSERT_TRUE(esperar<QWidget>(u"modo-editor"_qs)) << "the inbox's card opens its mode editor";
    // A radio button takes a click on its mark or its text, not beside them.
    {
        auto* sugerir = esperar<QRadioButton>(u"modo-sugerir"_qs);
        ASSERT_TRUE(sugerir);
        trazerAVista(sugerir);
        QTest::mouseClick(sugerir, Qt::LeftButton, {}, QPoint(8, sugerir->height() / 2));
        ASSERT_TRUE(apoio::girarAte(
            [] {
                auto* r = esperar<QRadioButton>(u"modo-sugerir"_qs);
                return r && r->isChecked();
            },
            kLimite));
    }
    foto(janela, u"ana_11_modo_da_caixa"_qs);
    clicarEm(u"modo-salvar"_qs);
    // The inbox's configuration as the server keeps it (an empty object until it has one).
    const auto configNoServidor = [] {
        const Json c = estadoDoServidor()["contas"][kIdDaAna.toStdString()]["mensagens"]["atendente"]
                                         ["contas"][kCanal.toStdString()]["config"];
        return c.is_object() ? c : Json::object();
    };
    ASSERT_TRUE(
        apoio::girarAte([&] { return configNoServidor().value("modo", Json()) == "sugerir"; }, kLimite))
        << "the server keeps the inbox's new mode: "
        << estadoDoServidor()["contas"][kIdDaAna.toStdString()]["mensagens"]["atendente"].dump();
    EXPECT_EQ(configNoServidor().value("agente", Json()), json::js(idDaBia)) << "with her new agent";
    foto(janela, u"ana_12_caixa_sugere"_qs);
    marcar(u"ana:atendente"_qs);

    // ---- From the inbox's header she opens the shop's customer-service settings and adds a
    // canned reply.
    ASSERT_TRUE(abrirAtendimentoDaLoja(janela)) << "the inbox header leads to the shop's settings";
    clicarEm(u"atendimento-novo-respostas"_qs);
    {
        auto* nome = esperar<QLineEdit>(u"atendimento-editor-nome"_qs);
        ASSERT_TRUE(nome);
        digitar(nome, kRespostaPronta);
        auto* atalho = esperar<QLineEdit>(u"atendimento-editor-atalho"_qs);
        ASSERT_TRUE(atalho);
        digitar(atalho, u"troca"_qs);
        foto(janela, u"ana_13_resposta_pronta"_qs);
        clicarEm(u"atendimento-editor-salvar"_qs);
    }
    const auto respostasNoServidor = [] {
        return estadoDoServidor()["contas"][kIdDaAna.toStdString()]["mensagens"]["atendimento"]
                                 [kCanal.toStdString()]
                                     .value("respostas", Json::array());
    };
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            for (const Json& r : respostasNoServidor())
                if (r.value("nome", Json()) == json::js(kRespostaPronta) &&
                    r.value("atalho", Json()) == "troca")
                    return true;
            return false;
        },
        kLimite))
        << "the server keeps her canned reply: " << respostasNoServidor().dump();
    foto(janela, u"ana_14_atendimento"_qs);
    marcar(u"ana:resposta-pronta"_qs);
    ASSERT_TRUE(esperarMarco(u"bruno:terminou"_qs));
}

// Bruno's desktop: only run by the test below, in a process of its own.
TEST_F(DuasPessoasNaEquipe, DISABLED_Bruno) {
    comecarPessoa();
    entrar(janela, kBruno, kChaveDoBruno, u"bruno"_qs);
    ASSERT_FALSE(HasFatalFailure());
    marcar(u"bruno:entrou"_qs);
    {
        const NaoLidasNoServidor naoLidas = naoLidasDoBrunoNoServidor();
        ASSERT_GT(naoLidas.quantas, 0) << "the room holds messages of others he has not read";
        abrirSalaCompartilhada(janela, u"bruno"_qs);
        ASSERT_FALSE(HasFatalFailure());
        brunoVeODivisor(janela, naoLidas, u"bruno"_qs);
        ASSERT_FALSE(HasFatalFailure());
        brunoAindaSemOsAjustesDaAna();
        ASSERT_FALSE(HasFatalFailure());
    }

    // ---- Ana handed the shop's customer to him: his inbox learns it from the server.
    ASSERT_TRUE(esperarMarco(u"ana:atribuiu"_qs));
    EXPECT_TRUE(apoio::girarAte(
        [] {
            const auto a = servicos_ui::mensagensEstado().atribuidaA(kCanal, kCliente);
            return a && a->value("id", "") == kIdDoBruno.toStdString();
        },
        kLimite))
        << "the assignment reaches the other person who answers the inbox";

    // ---- Ana switched the AI off for that customer: his program follows, without a reload of
    // his own.
    ASSERT_TRUE(esperarMarco(u"ana:desligou-a-ia"_qs));
    EXPECT_TRUE(apoio::girarAte(
        [] { return servicos_ui::atendenteEstado().modoDaConversa(kCanal, kCliente) == u"desligado"; },
        kLimite))
        << "the attendant's change reaches the other person who answers the inbox";
    EXPECT_EQ(servicos_ui::atendenteEstado().modoEfetivo(kCanal, kCliente),
              (ModoEfetivo{false, u"desligado"_qs, false}));

    // ---- Ana resolved the customer's conversation: his panel on it shows it resolved, and he
    // reopens it from there.
    ASSERT_TRUE(esperarMarco(u"ana:resolveu"_qs));
    {
        ControleConversaLocal conversa(servicos_ui::mensagensEstado(),
                                       ControleConversaLocal::AbrirNotificacoes{}, kCanal, kCliente);
        TextoDoCompositor campo;
        AtendimentoDaConversa painel(AtendimentoDaConversa::Parametros{.conta = kCanal,
                                                                       .contato = kCliente,
                                                                       .porta = conversa.atendimento(),
                                                                       .campo = &campo,
                                                                       .podeResponder = true},
                                     janela);
        painel.show();
        const auto resolver = [&](const QString& dica) -> QToolButton* {
            auto* b = painel.findChild<QToolButton*>(u"mensagens-resolver"_qs);
            return b && b->isEnabled() && b->toolTip() == dica ? b : nullptr;
        };
        EXPECT_TRUE(apoio::girarAte([&] { return resolver(u"Reabrir"_qs) != nullptr; }, kLimite))
            << "the record Ana resolved reads resolved on his desktop";
        if (QToolButton* b = resolver(u"Reabrir"_qs)) b->click();
        EXPECT_TRUE(apoio::girarAte([&] { return resolver(u"Resolver"_qs) != nullptr; }, kLimite))
            << "he reopens it";
    }
    {
        const Json registros = estadoDoServidor()["contas"][kIdDaAna.toStdString()]["mensagens"]
                                                 ["atendimento"][kCanal.toStdString()]["conversas"];
        ASSERT_EQ(registros.size(), 1u) << registros.dump();
        EXPECT_EQ(registros[0]["estado"], "aberta") << "reopened for Ana's copy of the inbox too";
    }

    // ---- He answers the customer from his own desktop: the customer's message reached his inbox
    // too, so its reply window is open.
    ASSERT_TRUE(apoio::girarAte(
        [] {
            const auto banco =
                apoio::aguardar(servicos_ui::mensagensEstado().banco(MensagensApi::capturarSessao()));
            return banco && !apoio::aguardar(banco->mensagens(kCanal, kCliente, 50)).empty();
        },
        kLimite))
        << "the customer's message reaches every person who answers the inbox";
    // His inbox page, from the rail, lists the customer under "Atribuídas a mim".
    {
        QToolButton* botao = nullptr;
        ASSERT_TRUE(apoio::girarAte(
            [&] {
                botao = janela->findChild<QToolButton*>(u"trilho-mensagens"_qs);
                return botao && botao->isVisible();
            },
            kLimite))
            << "the rail offers the inbox once a channel account is connected";
        botao->click();
        QPointer<MensagensPage> caixa;
        ASSERT_TRUE(apoio::girarAte(
            [&] {
                caixa = janela->findChild<MensagensPage*>();
                return caixa && caixa->carregada();
            },
            kLimite));
        caixa->escolher(u"pilula-atribuidas"_qs);
        EXPECT_TRUE(apoio::girarAte(
            [&] {
                if (!caixa) return false;
                for (const LinhaExibida& l : caixa->modelo().linhas())
                    if (l.contaId == kCanal && l.conversaId == kCliente) return true;
                return false;
            },
            kLimite))
            << "the conversation Ana assigned to him is in his list of his own";
        servicos_ui::telasNoLayout().fechar();
        apoio::girarAte([] { return false; }, 50);
    }
    {
        ControleConversaLocal conversa(servicos_ui::mensagensEstado(),
                                       ControleConversaLocal::AbrirNotificacoes{}, kCanal, kCliente);
        apoio::aguardar(conversa.abrir());
        const EnvioDaConversa envio = apoio::aguardar(conversa.enviarTexto(kRespostaDoBruno, {}, {}));
        ASSERT_TRUE(envio.mensagem);
        EXPECT_FALSE(envio.falhaPersistenciaLocal);
        conversa.dispose();
    }
    // Sent to the customer's conversation, as the shop's sender sends it.
    const Json envios =
        estadoDoServidor()["contas"][kIdDoBruno.toStdString()]["mensagens"].value("envios", Json::array());
    ASSERT_EQ(envios.size(), 1u);
    EXPECT_EQ(envios[0]["conta"], json::js(kCanal));
    EXPECT_EQ(envios[0]["conversa"], json::js(kCliente));
    EXPECT_EQ(envios[0]["mensagem"]["texto"], json::js(kRespostaDoBruno));
    marcar(u"bruno:respondeu-ao-cliente"_qs);

    // ---- Ana's internal note reaches his store as the team's, marked internal.
    ASSERT_TRUE(esperarMarco(u"ana:escreveu-nota"_qs));
    std::optional<MensagemMsg> nota;
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            const auto banco =
                apoio::aguardar(servicos_ui::mensagensEstado().banco(MensagensApi::capturarSessao()));
            if (!banco) return false;
            for (MensagemMsg& m : apoio::aguardar(banco->mensagens(kCanal, kCliente, 50)))
                if (m.texto == kNotaDaAna) nota = std::move(m);
            return nota.has_value();
        },
        kLimite))
        << "the note one person writes is seen by the other";
    EXPECT_TRUE(nota->interna);
    EXPECT_FALSE(nota->minha) << "Ana's, not his";
    EXPECT_EQ(estadoDoServidor()["contas"][kIdDoBruno.toStdString()]["mensagens"]
                  .value("envios", Json::array())
                  .size(),
              1u)
        << "only his own answer went to the customer";

    // ---- Ana called him into the shop's website chat: the inbox's reload brings it to his
    // program, its visitor reaches his list, and the archive Ana applies reaches it too.
    ASSERT_TRUE(esperarMarco(u"ana:chamou-o-bruno"_qs));
    // As the inbox's own periodic reload of the accounts does.
    apoio::aguardar(servicos_ui::mensagensEstado().carregar());
    {
        const std::optional<ContaMensageiro> site = servicos_ui::mensagensEstado().conta(kSite);
        ASSERT_TRUE(site) << "the website chat is among his inboxes";
        EXPECT_EQ(site->papel(), u"responder"_qs);
        EXPECT_TRUE(site->compartilhada());
    }
    marcar(u"bruno:tem-o-site"_qs);
    ASSERT_TRUE(esperarMarco(u"ana:visitante"_qs));
    {
        QPointer<MensagensPage> caixa = abrirCaixaPeloTrilho(janela);
        ASSERT_TRUE(caixa);
        caixa->escolher(u"pilula-todas"_qs);
        ASSERT_TRUE(apoio::girarAte([&] { return listada(caixa, kSite, kVisitante); }, kLimite))
            << "the website chat's visitor is in his list";
        foto(janela, u"bruno_02d_visitante_do_site"_qs);
        marcar(u"bruno:ve-o-visitante"_qs);
        ASSERT_TRUE(esperarMarco(u"ana:arquivou"_qs));
        EXPECT_TRUE(apoio::girarAte([&] { return !listada(caixa, kSite, kVisitante); }, kLimite))
            << "the archive Ana applied takes it out of his list too";
        caixa->escolher(filtros_mensagens::chaveDoFiltro(FiltroDeMensagens::arquivadasSite));
        EXPECT_TRUE(apoio::girarAte([&] { return listada(caixa, kSite, kVisitante); }, kLimite))
            << "and it is under the website chats' archive";
        foto(janela, u"bruno_02e_site_arquivado"_qs);
        servicos_ui::telasNoLayout().fechar();
        apoio::girarAte([] { return false; }, 50);
    }
    brunoUsaOChatDoSite(janela);
    ASSERT_FALSE(HasFatalFailure());

    // ---- Ana writes in the team's channel: a banner, whose tap opens the room, where he
    // replies.
    ASSERT_TRUE(apoio::girarAte([] { return servicos::caixaDaEquipe().carregada(); }, kLimite));
    // What the inbox announces, kept as it comes: a banner while the window is in front (it
    // leaves the stack after a few seconds), else a desktop notification.
    FaixaPtr faixa;
    QObject::connect(&servicos_ui::faixasDoTopo(), &FaixasDoTopo::mudou, janela, [&faixa] {
        for (const FaixaPtr& f : servicos_ui::faixasDoTopo().faixas())
            if (f->chave == kGeral && !faixa) faixa = f;
    });
    // A desktop notification goes to the host's photo notices: the room's is taken here, and
    // its tap is the host reporting a click on it. Any other is left to the system's.
    std::function<void()> tocarNoDesktop;
    QString tituloNoDesktop;
    CanalDeMetodos& avisosComFoto = CanalDeMetodos::de(u"lumora/avisos_com_foto"_qs);
    avisosComFoto.definirManipuladorDoHost([&avisosComFoto, &tocarNoDesktop, &tituloNoDesktop](
                                               QString metodo, Json pedido) -> QCoro::Task<Json> {
        const Json* titulo = pedido.is_object() ? json::campo(pedido, "titulo") : nullptr;
        if (metodo != u"mostrar" || !titulo || !titulo->is_string() || json::qs(*titulo) != u"geral")
            co_return false;
        tituloNoDesktop = json::qs(*titulo);
        Json clique{{"id", pedido["id"]}, {"marca", pedido["marca"]}};
        tocarNoDesktop = [&avisosComFoto, clique] {
            apoio::aguardar(avisosComFoto.invocarNoApp(u"abrir"_qs, clique));
        };
        co_return true;
    });
    const auto semAvisosComFoto =
        qScopeGuard([&avisosComFoto] { avisosComFoto.definirManipuladorDoHost({}); });
    marcar(u"bruno:caixa"_qs);
    ASSERT_TRUE(esperarMarco(u"ana:escreveu"_qs));
    ASSERT_TRUE(apoio::girarAte([&] { return faixa || tocarNoDesktop; }, kLimite))
        << "Ana's message is announced on Bruno's desktop";
    if (faixa) {
        EXPECT_EQ(faixa->onde, u"Equipe Aurora · geral"_qs);
        EXPECT_EQ(faixa->autor, u"Ana Souza"_qs);
        EXPECT_EQ(faixa->texto, kNoCanal);
    } else {
        EXPECT_EQ(tituloNoDesktop, u"geral"_qs) << "the room's own name on the desktop";
    }
    {
        const std::optional<ConversaDaCaixa> sala = servicos::caixaDaEquipe().porId(kGeral);
        ASSERT_TRUE(sala);
        EXPECT_GE(sala->naoLidas(), 1) << "unread for him";
    }
    foto(janela, u"bruno_02a_aviso_do_canal"_qs);
    if (faixa)
        faixa->aoTocar();
    else
        tocarNoDesktop();
    SalaDaEquipeTela* canal = salaAberta();
    ASSERT_TRUE(canal) << "the banner's tap opens the channel";
    EXPECT_TRUE(salaMostra(canal, u"Ana Souza"_qs, kNoCanal));
    // Her message went out with its client id: it shows once in his room.
    {
        int vezes = 0;
        for (const MensagemDaSala& m : canal->estado().mensagensNaTela())
            vezes += m.texto() == kNoCanal;
        EXPECT_EQ(vezes, 1) << "one copy of Ana's message";
    }
    // The channel's members tab, from its header, shows Ana.
    clicarEm(u"equipe-canal-membros"_qs);
    EXPECT_TRUE(esperar<QWidget>(u"equipe-membro-da-sala-"_qs + kIdDaAna))
        << "Ana among the channel's members";
    foto(janela, u"bruno_02a_membros_do_canal"_qs);
    if (largura::Painel* p = largura::painelAberto(janela)) p->fechar();
    // Seen: the server marks it read, and his inbox follows.
    EXPECT_TRUE(apoio::girarAte(
        [] {
            const std::optional<ConversaDaCaixa> sala = servicos::caixaDaEquipe().porId(kGeral);
            return sala && sala->naoLidas() == 0;
        },
        kLimite))
        << "opening the room reads it";
    escreverNaSala(canal, kRespostaNoCanal);
    ASSERT_FALSE(HasFatalFailure());
    // A message sent with his key in Ana's name: the server keeps him as its author.
    const Resposta forjada = pedir("POST", u"/v1/zu/equipe/sala/"_qs + kGeral + u"/mensagens"_qs,
                                   Json{{"texto", json::js(kForjada)},
                                        {"autor_id", json::js(kIdDaAna)},
                                        {"autor_nome", "Ana Souza"},
                                        {"cid", "c_forjado"}},
                                   kChaveDoBruno.toUtf8());
    ASSERT_EQ(forjada.status, 200);
    EXPECT_TRUE(apoio::girarAte([&] { return salaMostra(canal, u"Bruno Lima"_qs, kForjada); }, kLimite));
    foto(janela, u"bruno_02b_resposta_no_canal"_qs);
    marcar(u"bruno:respondeu"_qs);
    // Back to the shared AI chat for the queue: what he read the first time is not unread again.
    {
        const NaoLidasNoServidor naoLidas = naoLidasDoBrunoNoServidor();
        abrirSalaPelaCaixa(janela, u"bruno_volta"_qs);
        ASSERT_FALSE(HasFatalFailure());
        brunoVeODivisor(janela, naoLidas, u"bruno_volta"_qs);
        ASSERT_FALSE(HasFatalFailure());
    }

    // ---- Ana asked first: Bruno's prompt takes the second place of the room's one queue.
    ASSERT_TRUE(esperarMarco(u"ana:perguntou"_qs));
    // His team inbox, polling the server on its own, lists the team's AI room.
    ASSERT_TRUE(apoio::girarAte(
        [] {
            const std::optional<ConversaDaCaixa> sala = servicos::caixaDaEquipe().porId(kSalaDeIa);
            return sala && sala->equipeId() == kEquipe;
        },
        kLimite))
        << "the team inbox lists the shared room";
    // Her prompt waits in the room's queue, and his program, following the open room, sees it
    // there: hers, waiting, not his to answer.
    QString fidDaAna;
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            const std::optional<Json> sala = servicos::chatCompartilhado().estadoDeSala(kSalaDeIa);
            const Json* fila = sala ? json::campo(*sala, "fila") : nullptr;
            if (fila && fila->is_array())
                for (const Json& e : *fila)
                    if (e.is_object() && e.value("autor_id", Json()) == json::js(kIdDaAna) &&
                        e.value("estado", Json()) == "na_fila")
                        fidDaAna = json::formaDeTexto(e.value("id", Json("")));
            return !fidDaAna.isEmpty();
        },
        kLimite))
        << "Ana's prompt is seen queued in the room";
    EXPECT_TRUE(respostasA(kPerguntaDaAna).isEmpty());
    EXPECT_FALSE(servicos::chatCompartilhado().esperandoAVez(fidDaAna)) << "not his request";
    // Her turn claimed with his key: refused.
    EXPECT_EQ(pedir("POST", u"/v1/zu/equipe/fila/"_qs + fidDaAna + u"/vez"_qs, Json{{"espera", 0}},
                    kChaveDoBruno.toUtf8())
                  .status,
              403);
    foto(janela, u"bruno_04_pedido_da_ana_na_fila"_qs);
    marcar(u"bruno:viu-na-fila"_qs);

    // ---- Her desktop answered it: he sees the one answer in his copy of the room.
    ASSERT_TRUE(esperarMarco(u"ana:respondida"_qs));
    QList<Message> respostas;
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            respostas = respostasA(kPerguntaDaAna);
            return respostas.size() == 1 &&
                   respostas.first().text().startsWith(u"Resposta da conta local:"_qs);
        },
        kLimite))
        << "the answer reaches him through the live room";
    apoio::girarAte([] { return false; }, 1'000);
    EXPECT_EQ(respostasA(kPerguntaDaAna).size(), 1) << "one answer, not a copy of it per pulse";
    foto(janela, u"bruno_05_resposta_da_ana"_qs);
    brunoTomaOsAjustesDaAnaSemPoderMudar();
    ASSERT_FALSE(HasFatalFailure());

    perguntar(janela, kPerguntaDoBruno);
    std::optional<Message> local;
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            local = mensagemLocal(kPerguntaDoBruno);
            return local && local->autor() && !local->autor()->texto("fid").isEmpty();
        },
        kLimite));
    EXPECT_EQ(local->status, u"queued");
    const QList<Json> fila = pedidosDaSala();
    ASSERT_EQ(fila.size(), 2);
    EXPECT_EQ(fila[0]["autor_id"], json::js(kIdDaAna)) << "one queue for the room, in the order sent";
    EXPECT_EQ(fila[1]["autor_id"], json::js(kIdDoBruno));
    EXPECT_EQ(fila[1]["id"], json::js(local->autor()->texto("fid")));
    foto(janela, u"bruno_06_pergunta_na_fila"_qs);
    marcar(u"bruno:perguntou"_qs);
    // He starts typing again: the room hears of it (at most once every 3 s).
    apoio::girarAte([] { return false; }, 3'100);
    digitarSemEnviar(janela, u"Mais uma coisa"_qs);
    ASSERT_TRUE(apoio::girarAte(
        [] {
            return servicos::chatCompartilhado().ultimoDigitandoMs() > 0 &&
                   relogio::agoraMs() - servicos::chatCompartilhado().ultimoDigitandoMs() < 3'000;
        },
        kLimite));
    paginaDoChat()->compositor()->entrada()->clear();
    marcar(u"bruno:digitando"_qs);

    // ---- The channel Ana creates reaches his team inbox; what only admins may do is refused
    // to him, whatever his own program would send.
    ASSERT_TRUE(esperarMarco(u"ana:criou-canal"_qs));
    EXPECT_TRUE(apoio::girarAte(
        [] {
            for (const ConversaDaCaixa& c : servicos::caixaDaEquipe().salas())
                if (c.nome() == kCanalNovo && c.tipo() == u"canal") return true;
            return false;
        },
        kLimite))
        << "the new channel is listed on his desktop";
    const struct {
        QByteArray metodo;
        QString caminho;
        Json corpo;
    } forjados[] = {
        {"DELETE", u"/membros/"_qs + kIdDaAna, Json()},
        {"PATCH", u"/membros/"_qs + kIdDoBruno, Json{{"papel", "admin"}}},
        {"PATCH", QString(), Json{{"permissoes", {{"cria_canal", "todos"}}}}},
        {"GET", u"/convites"_qs, Json()},
        {"DELETE", QString(), Json()},
    };
    for (const auto& f : forjados) {
        const Resposta r =
            pedir(f.metodo, u"/v1/zu/equipe/"_qs + kEquipe + f.caminho, f.corpo, kChaveDoBruno.toUtf8());
        EXPECT_EQ(r.status, 403) << f.metodo.toStdString() << " " << f.caminho.toStdString();
    }

    // ---- The chat Ana shared with him: his inbox lists it and, opened, it shows her message.
    ASSERT_TRUE(esperarMarco(u"ana:compartilhou"_qs));
    std::optional<ConversaDaCaixa> compartilhada;
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            for (const ConversaDaCaixa& c : servicos::caixaDaEquipe().salas())
                if (c.tipo() == u"ia" && c.id() != kSalaDeIa && c.compartilhamentoAtivo()) compartilhada = c;
            return compartilhada.has_value();
        },
        kLimite))
        << "the shared chat is listed on his desktop";
    ativar(janela);
    apoio::aguardar(chat_compartilhado_ui::abrirChatCompartilhado(janela, compartilhada->id()));
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            for (const LinhaVista& l : historico(paginaDoChat()))
                if (l.texto.contains(kCompartilhadaPelaAna)) return true;
            return false;
        },
        kLimite))
        << "her message is in his copy";
    foto(janela, u"bruno_06b_chat_da_ana"_qs);
    // The people of that chat, from his header's avatars: what Ana changed is what he reads.
    clicarEm(u"chat-compartilhado-pessoas"_qs);
    ASSERT_TRUE(esperar<QWidget>(u"pessoas-linha-"_qs + kIdDaAna)) << "Ana is among the people";
    EXPECT_TRUE(apoio::girarAte(
        [] {
            const QList<QLabel*> l = visiveis<QLabel>(u"pessoas-resumo"_qs);
            return !l.isEmpty() && l.first()->text().endsWith(u"só elas veem esta conversa"_qs);
        },
        kLimite))
        << "the whole team no longer sees it, as Ana set";
    EXPECT_TRUE(visiveis<QWidget>(u"pessoas-toda-equipe"_qs).isEmpty()) << "he does not manage it";
    foto(janela, u"bruno_06c_pessoas_da_conversa"_qs);
    clicarEm(u"pessoas-fechar"_qs);
    abrirSalaPelaCaixa(janela, u"bruno_de_volta"_qs);
    ASSERT_FALSE(HasFatalFailure());
    marcar(u"bruno:forjou"_qs);
    brunoPerdeAFeira(compartilhada->id());
    ASSERT_FALSE(HasFatalFailure());
    foto(janela, u"bruno_06f_sem_a_feira"_qs);

    // ---- The task Ana gave him: his team page lists it under his name, and he marks it done.
    {
        ASSERT_TRUE(esperarMarco(u"ana:deu-tarefa"_qs));
        abrirPaginaDaEquipe(janela);
        ASSERT_FALSE(HasFatalFailure());
        abrirAbaDaEquipe(u"Tarefas"_qs);
        ASSERT_FALSE(HasFatalFailure());
        const Json tarefa = tarefaNoServidor(kTarefaDoBruno);
        ASSERT_FALSE(tarefa.is_null());
        const QString id = json::formaDeTexto(tarefa["id"]);
        ASSERT_TRUE(
            apoio::girarAte([&] { return linhaDaTarefa(id) == u"Aberta · "_qs + kNomeDoBruno; }, kLimite))
            << "the task reaches his tab: " << linhaDaTarefa(id).toStdString();
        foto(janela, u"bruno_06d_tarefa_da_ana"_qs);
        QWidget* linha = esperar<QWidget>(u"equipe-tarefa-"_qs + id);
        ASSERT_TRUE(linha);
        clicar(linha->findChild<QToolButton*>(u"tarefa-menu"_qs));
        clicarEm(u"tarefa-estado-feita"_qs);
        EXPECT_TRUE(apoio::girarAte(
            [&] { return tarefaNoServidor(kTarefaDoBruno).value("estado", Json()) == "feita"; }, kLimite))
            << "the server holds his change";
        EXPECT_TRUE(
            apoio::girarAte([&] { return linhaDaTarefa(id) == u"Feita · "_qs + kNomeDoBruno; }, kLimite))
            << "his tab shows it: " << linhaDaTarefa(id).toStdString();
        foto(janela, u"bruno_06e_tarefa_feita"_qs);
        marcar(u"bruno:fez-tarefa"_qs);
        // Back to the team's shared chat, still the open one, as the rail's chats button does.
        ativar(janela);
        clicarEm(u"trilho-inicio"_qs);
        ASSERT_TRUE(apoio::girarAte(
            [] {
                const std::optional<Conversation> c = AppState::instance().conversaAberta().atual();
                return c && c->id == u"sala_"_qs + kSalaDeIa && paginaDoChat();
            },
            kLimite))
            << "the shared chat is on his screen again";
    }

    // ---- Out of the team: the held poll of his inbox answers without the room, and the room
    // refuses his next prompt, and he sees it failed.
    ASSERT_TRUE(esperarMarco(u"bruno:removido"_qs));
    EXPECT_TRUE(apoio::girarAte([] { return !servicos::caixaDaEquipe().porId(kSalaDeIa); }, kLimite))
        << "the room left his team inbox as soon as Ana took him out";
    EXPECT_TRUE(apoio::girarAte([] { return !servicos::caixaDaEquipe().porId(kGeral); }, kLimite))
        << "and so did the team's channel";
    perguntar(janela, kDepoisDeSair);
    std::optional<Message> recusada;
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            recusada = mensagemLocal(kDepoisDeSair);
            return recusada && recusada->status == u"failed";
        },
        kLimite))
        << "the refused prompt is marked failed";
    const QString erro = recusada->error.value_or(QString());
    EXPECT_TRUE(erro.contains(u"não faz mais parte"_qs)) << "the server's reason: " << erro.toStdString();
    foto(janela, u"bruno_07_recusada"_qs);
    // His waiting request left the queue with him.
    const QList<Json> depois = pedidosDaSala();
    ASSERT_EQ(depois.size(), 2);
    EXPECT_EQ(depois[1]["estado"], "cancelado");
    // And nothing of the team reaches him any more: the workspaces centre, looking again,
    // no longer lists the team's PC and its room.
    ativar(janela);
    clicarEm(u"trilho-conexoes"_qs);
    clicarEm(u"central-atualizar"_qs);
    EXPECT_TRUE(apoio::girarAte(
        [] { return visiveis<QWidget>(u"lugar:equipe-pc:"_qs + kEquipe + u':' + kIdDaAna).isEmpty(); },
        kLimite))
        << "the room is gone from what the server gives him";
    foto(janela, u"bruno_08_fora_da_equipe"_qs);
    // The channel, opened again from where he had it, is cut off and takes no more messages.
    ativar(janela);
    apoio::aguardar(equipe_page::abrirSalaDaEquipe(janela, kGeral, kEquipe, servicos::caixaDaEquipe()));
    SalaDaEquipeTela* fora = nullptr;
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            const QList<SalaDaEquipeTela*> telas = visiveis<SalaDaEquipeTela>();
            fora = telas.isEmpty() ? nullptr : telas.first();
            return fora && fora->estado().semAcesso();
        },
        kLimite))
        << "the room refuses him";
    EXPECT_FALSE(fora->entrada()->isEnabled());
    foto(janela, u"bruno_09_canal_sem_acesso"_qs);
    // His team page, opened from his account menu, no longer has the team.
    abrirPaginaDaEquipe(janela);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(esperar<QLabel>(u"equipe-sem-equipe"_qs)) << "the team is gone from his program";
    foto(janela, u"bruno_10_sem_equipe"_qs);
    // And his prompt no longer waits for a turn that cannot come.
    const QString fid = local->autor()->texto("fid");
    EXPECT_TRUE(apoio::girarAte([&] { return !servicos::chatCompartilhado().esperandoAVez(fid); }, kLimite))
        << "the wait for the turn ends once he is out of the team";

    // ---- The template Ana wrote for the shop is listed on his program; he only answers the
    // shop's inbox, so he may neither create nor delete one.
    ASSERT_TRUE(esperarMarco(u"ana:modelo"_qs));
    ModelosWhatsappPage* modelos = abrirModelosDaLoja(janela);
    ASSERT_TRUE(modelos);
    ASSERT_TRUE(apoio::girarAte([&] { return !visiveis<QWidget>(u"modelo-boas_vindas-pt_BR"_qs).isEmpty(); },
                                kLimite))
        << "Ana's template reaches his list";
    EXPECT_TRUE(visiveis<QWidget>(u"modelos-novo"_qs).isEmpty());
    EXPECT_TRUE(visiveis<QWidget>(u"modelo-apagar-boas_vindas"_qs).isEmpty());
    foto(janela, u"bruno_11_modelo_da_ana"_qs);

    // ---- Ana set the shop's inbox to suggest answers: his attendant page shows it, and since
    // he only answers that inbox he cannot change it.
    ASSERT_TRUE(esperarMarco(u"ana:atendente"_qs));
    abrirAtendenteDaLoja(janela);
    abrirAbaDoAtendente(1);
    QWidget* cartao = esperar<QWidget>(u"atendente-caixa-"_qs + kCanal);
    ASSERT_TRUE(cartao);
    EXPECT_TRUE(apoio::girarAte(
        [&] {
            QWidget* c = esperar<QWidget>(u"atendente-caixa-"_qs + kCanal);
            auto* sub = c ? c->findChild<QLabel*>(u"atendente-cartao-subtitulo"_qs) : nullptr;
            return sub && sub->text() == u"compartilhada com você · Sugerir"_qs;
        },
        kLimite))
        << "the mode Ana chose for the shop's inbox reaches his page";
    EXPECT_FALSE(esperar<QWidget>(u"atendente-caixa-"_qs + kCanal)->isEnabled());
    EXPECT_TRUE(servicos_ui::atendenteEstado().agentes().isEmpty()) << "her agent stays hers";
    foto(janela, u"bruno_12_caixa_sugere"_qs);

    // ---- The canned reply Ana added reaches his settings page of the shop's inbox, which he
    // only reads.
    ASSERT_TRUE(esperarMarco(u"ana:resposta-pronta"_qs));
    AtendimentoPage* atendimento = abrirAtendimentoDaLoja(janela);
    ASSERT_TRUE(atendimento) << "his inbox header leads to the shop's settings too";
    const auto temResposta = [&] {
        for (QLabel* l : atendimento->findChildren<QLabel*>(u"atendimento-item-titulo"_qs))
            if (l->text() == kRespostaPronta) return true;
        return false;
    };
    if (!temResposta()) {
        // A page left open from before shows the reply after a refresh.
        clicarEm(u"atendimento-atualizar"_qs);
    }
    EXPECT_TRUE(apoio::girarAte(temResposta, kLimite)) << "Ana's canned reply is in his list";
    EXPECT_TRUE(visiveis<QWidget>(u"atendimento-novo-respostas"_qs).isEmpty()) << "he only reads";
    foto(janela, u"bruno_13_resposta_da_ana"_qs);
    servicos_ui::telasNoLayout().fechar();
    apoio::girarAte([] { return false; }, 50);
    marcar(u"bruno:terminou"_qs);
}

TEST_F(DuasPessoasNaEquipe, UmaEquipeDuasCasasUmServidor) {
    // ---- The account server, as a person starts it.
    QProcess servidor;
    iniciarContaLocal(servidor);
    ASSERT_FALSE(HasFatalFailure());

    // ---- Two homes, two people, at the same time.
    rodarLados(u"DuasPessoasNaEquipe"_qs, {u"Ana"_qs, u"Bruno"_qs});

    // ---- What the server holds at the end: both prompts in the room, the refused one not.
    const Json estado = estadoDoServidor();
    QStringList textos;
    for (const Json& m : estado["equipes"]["mensagens"].value(kSalaDeIa.toStdString(), Json::array()))
        textos << json::formaDeTexto(m.value("texto", Json("")));
    EXPECT_TRUE(textos.contains(kPerguntaDaAna));
    EXPECT_TRUE(textos.contains(kPerguntaDoBruno));
    EXPECT_FALSE(textos.contains(kDepoisDeSair))
        << "the room never took the prompt of someone out of the team";
    // The channel holds Ana's message and Bruno's two, each under its real author.
    QMap<QString, QString> autores;
    for (const Json& m : estado["equipes"]["mensagens"].value(kGeral.toStdString(), Json::array()))
        autores.insert(json::formaDeTexto(m.value("texto", Json(""))),
                       json::formaDeTexto(m.value("autor_id", Json(""))));
    EXPECT_EQ(autores.value(kNoCanal), kIdDaAna);
    EXPECT_EQ(autores.value(kRespostaNoCanal), kIdDoBruno);
    EXPECT_EQ(autores.value(kForjada), kIdDoBruno)
        << "a sender is the key's account, whatever the body claims";
    // Ana's prompt has one answer in the room, and its end came once, from her desktop.
    int respostas = 0;
    for (const Json& m : estado["equipes"]["mensagens"].value(kSalaDeIa.toStdString(), Json::array()))
        if (m.value("tipo", Json()) == "ia" && m.value("apagada", Json(false)) != true &&
            json::formaDeTexto(m.value("texto", Json(""))).contains(kPerguntaDaAna))
            ++respostas;
    EXPECT_EQ(respostas, 1);
    QString fidDaAna;
    for (const Json& p : estado["equipes"].value("pedidos", Json::array()))
        if (p.value("autor_id", Json()) == json::js(kIdDaAna))
            fidDaAna = json::formaDeTexto(p.value("id", Json("")));
    ASSERT_FALSE(fidDaAna.isEmpty());
    const Json fins =
        pedir("GET", u"/_controle/pedidos?metodo=POST&caminho=/v1/zu/equipe/fila/"_qs + fidDaAna + u"/fim"_qs,
              Json(), {}, true)
            .json["pedidos"];
    ASSERT_EQ(fins.size(), 1u);
    EXPECT_EQ(fins[0]["conta"], json::js(kAna));
    // The model was asked her prompt, under her name, and its answer is what the room got.
    const QString fim = json::formaDeTexto(fins[0]["corpo"].value("texto", Json("")));
    EXPECT_TRUE(fim.startsWith(u"Resposta da conta local: "_qs) && fim.endsWith(kPerguntaDaAna))
        << fim.toStdString();

    encerrarContaLocal(servidor);
}

// ---- The shop's website chat through its own screens: from the inbox page's "Mais" menu,
// "Contas e equipe" and its "Chat do site". Ana owns the chat; Bruno, called in to answer it,
// reads its report, keeps notifications of his own and sees her changes, but may not edit it.

namespace {

const QString kIdDoChat = kSite.mid(5);
const QString kChatRenomeado = u"Chat da Loja Aurora"_qs;

// The website chats page, opened from the inbox page as a person does, with the shop's card.
ChatsDoSitePage* abrirChatsDoSite(QWidget* janela) {
    // The rail's messages button, as a person presses it; the inbox page closed before may
    // still be around, hidden, so only a page on screen counts.
    auto* trilho = esperar<QToolButton>(u"trilho-mensagens"_qs);
    EXPECT_TRUE(trilho);
    if (!trilho) return nullptr;
    ativar(janela);
    trilho->click();
    QPointer<MensagensPage> caixa;
    EXPECT_TRUE(apoio::girarAte(
        [&] {
            const QList<MensagensPage*> l = visiveis<MensagensPage>();
            caixa = l.isEmpty() ? nullptr : l.first();
            return caixa && caixa->carregada();
        },
        kLimite))
        << "the rail opens the inbox page";
    if (!caixa) return nullptr;
    caixa->escolherNoCabecalho(u"contas"_qs);
    clicarEm(u"mensagens-chat-do-site"_qs);
    ChatsDoSitePage* pagina = esperar<ChatsDoSitePage>(u"chats-do-site"_qs);
    EXPECT_TRUE(pagina) << "\"Chat do site\" opens the chats page";
    if (!pagina) return nullptr;
    EXPECT_TRUE(apoio::girarAte(
        [&] { return !pagina->carregando() && pagina->findChild<QWidget*>(u"chat-site-"_qs + kIdDoChat); },
        kLimite))
        << "the shop's chat has its card: " << pagina->erro().toStdString();
    return pagina;
}

QString nomeNoCartao(ChatsDoSitePage* pagina) {
    QWidget* cartao = pagina ? pagina->findChild<QWidget*>(u"chat-site-"_qs + kIdDoChat) : nullptr;
    auto* nome = cartao ? cartao->findChild<QLabel*>(u"chat-site-nome-do-cartao"_qs) : nullptr;
    return nome ? nome->text() : QString();
}

void fecharPaineis(QWidget* janela) {
    while (largura::Painel* p = largura::painelAberto(janela)) {
        p->fechar();
        apoio::girarAte([&] { return largura::painelAberto(janela) != p; }, kLimite);
    }
    servicos_ui::telasNoLayout().fechar();
    apoio::girarAte([] { return false; }, 50);
}

// What the server answers each person for their own notifications of the shop's chat.
Json notificacoesNoServidor(const QString& chave) {
    return pedir("GET", u"/v1/zu/mensagens/site/"_qs + kIdDoChat + u"/notificacoes"_qs, Json(),
                 chave.toUtf8())
        .json;
}

void anaRenomeiaOChatDoSite(QWidget* janela) {
    ASSERT_TRUE(esperarMarco(u"bruno:usou-o-chat-do-site"_qs));
    ChatsDoSitePage* pagina = abrirChatsDoSite(janela);
    ASSERT_TRUE(pagina);
    EXPECT_EQ(nomeNoCartao(pagina), u"Chat da Loja"_qs);
    EXPECT_TRUE(pagina->findChild<QPushButton*>(u"chat-site-editar-"_qs + kIdDoChat)->isEnabled())
        << "its owner edits it";
    // Bruno's choice of notifications is his alone.
    EXPECT_EQ(notificacoesNoServidor(kChaveDaAna), Json::object());
    clicarEm(u"chat-site-editar-"_qs + kIdDoChat);
    EditorDoChatDoSite* editor = esperar<EditorDoChatDoSite>(QString());
    ASSERT_TRUE(editor) << "\"Editar\" opens the chat's editor";
    auto* nome = editor->findChild<QLineEdit*>(u"chat-site-nome"_qs);
    ASSERT_TRUE(nome);
    EXPECT_EQ(nome->text(), u"Chat da Loja"_qs);
    nome->selectAll();
    QTest::keyClicks(nome, kChatRenomeado);
    clicarEm(u"chat-site-salvar"_qs);
    ASSERT_TRUE(apoio::girarAte([&] { return nomeNoCartao(pagina) == kChatRenomeado; }, kLimite))
        << "the save reloads her list with the new name";
    const Json sites = estadoDoServidor()["contas"][kIdDaAna.toStdString()]["mensagens"]["sites"];
    ASSERT_EQ(sites.size(), 1u) << "the chat stays one, hers: " << sites.dump();
    EXPECT_EQ(sites[0].value("nome", Json()), json::js(kChatRenomeado));
    foto(janela, u"ana_02g_chat_do_site_renomeado"_qs);
    fecharPaineis(janela);
    marcar(u"ana:renomeou-o-chat"_qs);
}

void brunoUsaOChatDoSite(QWidget* janela) {
    ChatsDoSitePage* pagina = abrirChatsDoSite(janela);
    ASSERT_TRUE(pagina) << "the chat Ana shares is on his chats page";
    EXPECT_EQ(nomeNoCartao(pagina), u"Chat da Loja"_qs);
    auto* editar = pagina->findChild<QPushButton*>(u"chat-site-editar-"_qs + kIdDoChat);
    ASSERT_TRUE(editar);
    EXPECT_FALSE(editar->isEnabled()) << "one who answers it does not edit it";
    foto(janela, u"bruno_02f_chat_do_site_compartilhado"_qs);

    // The report holds Ana's chat's figures.
    clicarEm(u"chat-site-relatorio-"_qs + kIdDoChat);
    RelatorioDoChatSite* relatorio = esperar<RelatorioDoChatSite>(u"relatorio-do-chat-site"_qs);
    ASSERT_TRUE(relatorio) << "\"Relatório do site\" opens the report";
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            QWidget* linha = relatorio->findChild<QWidget*>(u"relatorio-conversas"_qs);
            auto* valor = linha ? linha->findChild<QLabel*>(u"valor"_qs) : nullptr;
            return valor && valor->text() == u"37"_qs;
        },
        kLimite))
        << "the report shows the conversations of Ana's chat";
    foto(janela, u"bruno_02g_relatorio_do_site"_qs);
    clicarEm(u"relatorio-voltar"_qs);
    ASSERT_TRUE(apoio::girarAte([&] { return visiveis<RelatorioDoChatSite>().isEmpty(); }, kLimite));

    // His notifications: every message, kept for him alone.
    clicarEm(u"chat-site-notificacoes-"_qs + kIdDoChat);
    QWidget* dialogo = esperar<QWidget>(u"notificacoesDoChatSite"_qs);
    ASSERT_TRUE(dialogo) << "\"Minhas notificações\" opens his choice";
    auto* modo = dialogo->findChild<QComboBox*>(u"modo"_qs);
    ASSERT_TRUE(modo);
    EXPECT_EQ(modo->currentData().toString(), u"humano"_qs);
    const int tudo = modo->findData(u"tudo"_qs);
    modo->setCurrentIndex(tudo);
    Q_EMIT modo->activated(tudo);
    clicar(dialogo->findChild<QPushButton*>(u"salvar"_qs));
    ASSERT_TRUE(
        apoio::girarAte([] { return visiveis<QWidget>(u"notificacoesDoChatSite"_qs).isEmpty(); }, kLimite))
        << AvisoNoTopo::avisosVisiveis().join(u" | "_qs).toStdString();
    EXPECT_EQ(notificacoesNoServidor(kChaveDoBruno).value("modo", Json()), "tudo");
    marcar(u"bruno:usou-o-chat-do-site"_qs);

    // Ana renames the chat: his page, refreshed, shows it.
    ASSERT_TRUE(esperarMarco(u"ana:renomeou-o-chat"_qs));
    clicarEm(u"chat-site-atualizar"_qs);
    EXPECT_TRUE(apoio::girarAte([&] { return nomeNoCartao(pagina) == kChatRenomeado; }, kLimite))
        << "Ana's change reaches his program";
    foto(janela, u"bruno_02h_chat_do_site_renomeado"_qs);
    fecharPaineis(janela);
    // Nothing he could not do went out from his program: his only change of the chat is his
    // own notifications.
    const Json dele =
        pedir("GET", u"/_controle/pedidos?caminho=/v1/zu/mensagens/site/"_qs + kIdDoChat + u"*"_qs, Json(),
              {}, true)
            .json["pedidos"];
    EXPECT_TRUE(std::none_of(dele.begin(), dele.end(), [](const Json& x) {
        return x.value("conta", Json()) == json::js(kBruno) && x.value("metodo", Json()) != "GET" &&
               !json::formaDeTexto(x.value("caminho", Json(""))).endsWith(u"/notificacoes");
    })) << dele.dump();
}

// ---- Ana takes the chat she shared with the team out of it, from its header's menu: the room
// is hers alone again on the server, her chat keeps every message as a private one once the
// room's whole history is in, and Bruno's copy goes once the room refuses him.

// The GETs of a room by one person, as the server saw them: their queries.
QStringList leiturasDaSala(const QString& sala, const QString& quem) {
    QStringList r;
    for (const Json& p : pedir("GET", u"/_controle/pedidos?metodo=GET&caminho=/v1/zu/equipe/sala/"_qs + sala,
                               Json(), {}, true)
                             .json.value("pedidos", Json::array()))
        if (p.value("conta", Json()) == json::js(quem))
            r << json::formaDeTexto(p.value("consulta", Json("")));
    return r;
}

void anaTiraAFeiraDaEquipe(QWidget* janela, const QString& conversa) {
    const std::optional<QString> sala = servicos::chatCompartilhado().salaDe(conversa);
    ASSERT_TRUE(sala) << "her chat is the team's shared one";
    ativar(janela);
    clicarEm(u"trilho-inicio"_qs);
    apoio::aguardar(AppState::instance().conversaAberta().abrirConversa(conversa));
    ASSERT_TRUE(apoio::girarAte([] { return paginaDoChat() != nullptr; }, kLimite));
    const int antes = int(leiturasDaSala(*sala, kAna).count(u"desde=0&espera=0&limite=2000"_qs));
    clicarEm(u"menu-conversa-"_qs + conversa);
    clicarEm(u"menu-conversa-item-tirar"_qs);
    clicarEm(u"equipe-confirmar"_qs);
    ASSERT_TRUE(apoio::girarAte(
        [] { return AvisoNoTopo::avisosVisiveis().contains(u"A conversa saiu da equipe."_qs); }, kLimite))
        << "the history is final on her desktop: "
        << AvisoNoTopo::avisosVisiveis().join(u" | "_qs).toStdString();
    foto(janela, u"ana_06e_feira_fora_da_equipe"_qs);
    bool dela = false;
    for (const Json& x : estadoDoServidor()["equipes"].value("salas", Json::array()))
        if (x.value("id", Json()) == json::js(*sala))
            dela = x.value("compartilhamento_ativo", Json(true)) == false;
    EXPECT_TRUE(dela) << "the server holds it as hers alone";
    // (Her open chat's live loop may read it from the start too.)
    EXPECT_GE(leiturasDaSala(*sala, kAna).count(u"desde=0&espera=0&limite=2000"_qs), antes + 1)
        << "its whole history was read before the chat went private";
    EXPECT_EQ(servicos::chatCompartilhado().salaDe(conversa), std::nullopt) << "an ordinary private chat";
    QStringList textos;
    for (const Message& m : apoio::aguardar(servicos::db().listMessages(conversa)))
        textos << m.text();
    EXPECT_TRUE(textos.contains(kCompartilhadaPelaAna)) << "her message stays";
    EXPECT_TRUE(textos.contains(u"Ana Souza parou de compartilhar esta conversa."_qs))
        << "and the room's last word is in: " << textos.join(u" | "_qs).toStdString();
    marcar(u"ana:tirou-a-feira"_qs);
}

void brunoPerdeAFeira(const QString& sala) {
    const QString espelho = u"sala_"_qs + sala;
    ASSERT_TRUE(apoio::aguardar(servicos::db().conversationExists(espelho))) << "his copy of Ana's chat";
    ASSERT_TRUE(esperarMarco(u"ana:tirou-a-feira"_qs));
    EXPECT_TRUE(apoio::girarAte([&] { return !servicos::caixaDaEquipe().porId(sala); }, kLimite))
        << "the room left his team inbox";
    EXPECT_TRUE(apoio::girarAte([&] { return !apoio::aguardar(servicos::db().conversationExists(espelho)); },
                                kLimite))
        << "his copy goes";
    EXPECT_TRUE(leiturasDaSala(sala, kBruno).contains(u"desde=0&espera=0&limite=1"_qs))
        << "after the room refused him";
    EXPECT_TRUE(apoio::girarAte(
        [&] {
            const QList<Conversation>& lista = AppState::instance().lista().conversas();
            return std::none_of(lista.begin(), lista.end(),
                                [&](const Conversation& c) { return c.id == espelho; });
        },
        kLimite))
        << "and leaves his list";
    marcar(u"bruno:perdeu-a-feira"_qs);
}

// ---- The shared AI room for a second person: the unread divider and the owner's settings

// What Ana sets on her shared chat before her prompt; the room's default is neither.
const QString kWebDaAna = u"off"_qs;
const QString kRaciocinioDaAna = u"high"_qs;

// The shared AI room as the server holds it.
Json salaDeIaNoServidor() {
    for (const Json& x : estadoDoServidor()["equipes"].value("salas", Json::array()))
        if (x.value("id", Json()) == json::js(kSalaDeIa)) return x;
    return Json::object();
}

// The room's settings as the server holds them ({} while it has none).
Json ajustesNoServidor() {
    const Json a = salaDeIaNoServidor().value("ajustes", Json::object());
    return a.is_object() ? a : Json::object();
}

// The PATCH requests of the room's settings that reached the server from `conta`.
QList<Json> patchesDaSala(const QString& conta) {
    QList<Json> r;
    for (const Json& p :
         pedir("GET", u"/_controle/pedidos?metodo=PATCH&caminho=/v1/zu/equipe/sala/"_qs + kSalaDeIa, Json(),
               {}, true)
             .json.value("pedidos", Json::array()))
        if (p.value("conta", Json()) == json::js(conta)) r << p;
    return r;
}

// Bruno's copy of the room, as his database holds it.
std::optional<Conversation> espelhoDoBruno() {
    return apoio::aguardar(servicos::db().getConversation(u"sala_"_qs + kSalaDeIa));
}

NaoLidasNoServidor naoLidasDoBrunoNoServidor() {
    const Json equipes = estadoDoServidor().value("equipes", Json::object());
    const Json leitura = equipes.value("leituras", Json::object())
                             .value(kSalaDeIa.toStdString(), Json::object())
                             .value(kIdDoBruno.toStdString(), Json::object());
    const Json v = leitura.value("vista", Json(0));
    const qint64 vista = v.is_number() ? v.get<qint64>() : 0;
    NaoLidasNoServidor r;
    for (const Json& m :
         equipes.value("mensagens", Json::object()).value(kSalaDeIa.toStdString(), Json::array())) {
        const Json autor = m.value("autor_id", Json(""));
        const Json ordem = m.value("ordem", Json(0));
        if ((ordem.is_number() ? ordem.get<qint64>() : 0) <= vista || autor == json::js(kIdDoBruno) ||
            autor == json::js(kBruno) || m.value("tipo", Json()) == "sistema" ||
            m.value("estado", Json()) == "na_fila" || m.value("apagada", Json(false)) == true)
            continue;
        if (r.quantas++ == 0) r.primeira = json::formaDeTexto(m.value("texto", Json("")));
    }
    return r;
}

// The unread dividers the open chat shows now.
QList<SeparadorDaConversa*> divisoresNaTela() {
    QList<SeparadorDaConversa*> r;
    if (ChatPage* pagina = paginaDoChat())
        for (SeparadorDaConversa* s : pagina->findChildren<SeparadorDaConversa*>())
            if (s->objectName().startsWith(u"nao-lidas-"_qs) && s->isVisible()) r << s;
    return r;
}

// The open shared chat shows one divider, "N mensagens não lidas" above the first of the
// messages the server counted as unread for him before he opened it, and keeps it so as the
// live room goes on; none when he had read them all.
void brunoVeODivisor(QWidget* janela, const NaoLidasNoServidor& antes, const QString& quem) {
    if (antes.quantas == 0) {
        // The live room's next passes place nothing either.
        apoio::girarAte([] { return false; }, 1'500);
        for (SeparadorDaConversa* d : divisoresNaTela())
            ADD_FAILURE() << "nothing unread, no divider: " << d->rotulo().toStdString() << " at "
                          << d->objectName().toStdString();
        return;
    }
    ASSERT_TRUE(apoio::girarAte([] { return divisoresNaTela().size() == 1; }, kLimite))
        << "one divider over the unread messages: " << divisoresNaTela().size();
    const auto conferir = [&] {
        const QList<SeparadorDaConversa*> d = divisoresNaTela();
        ASSERT_EQ(d.size(), 1) << "placed once";
        EXPECT_EQ(d.first()->rotulo(), conversa_entre_pessoas::rotuloDasNaoLidas(int(antes.quantas)));
        const QString linha = d.first()->objectName().mid(QStringLiteral("nao-lidas-").size());
        std::optional<Message> acima;
        for (const Message& m : apoio::aguardar(servicos::db().listMessages(u"sala_"_qs + kSalaDeIa)))
            if (m.id == linha) acima = m;
        ASSERT_TRUE(acima) << "above a message of the room";
        EXPECT_EQ(acima->text(), antes.primeira) << "above the first he had not read";
    };
    conferir();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    foto(janela, quem + u"_03b_nao_lidas"_qs);
    // The room's next live passes, which report what he saw, neither move it nor add another.
    apoio::girarAte([] { return false; }, 1'500);
    conferir();
}

void anaMudaOsAjustesDaSala() {
    const std::optional<Conversation> antes = AppState::instance().conversaAberta().atual();
    ASSERT_TRUE(antes && antes->id == u"sala_"_qs + kSalaDeIa);
    ASSERT_FALSE(antes->webMode == kWebDaAna && antes->thinking == kRaciocinioDaAna);
    apoio::aguardar(AppState::instance().ajustes().definirModoPesquisa(kWebDaAna));
    apoio::aguardar(AppState::instance().ajustes().definirRaciocinio(kRaciocinioDaAna));
    const std::optional<Conversation> depois = AppState::instance().conversaAberta().atual();
    ASSERT_TRUE(depois);
    EXPECT_EQ(depois->webMode, kWebDaAna);
    EXPECT_EQ(depois->thinking, kRaciocinioDaAna);
}

// Her prompt carried her settings to the room first, as its owner's.
void anaPublicouOsAjustes() {
    const QList<Json> dela = patchesDaSala(kAna);
    ASSERT_FALSE(dela.isEmpty()) << "the owner's settings went to the room before her prompt";
    const Json corpo = dela.last().value("corpo", Json::object());
    EXPECT_EQ(corpo.value("modo", Json()), "chat");
    const Json ajustes = corpo.value("ajustes", Json::object());
    EXPECT_EQ(ajustes.value("web", Json()), json::js(kWebDaAna)) << corpo.dump();
    EXPECT_EQ(ajustes.value("thinking", Json()), json::js(kRaciocinioDaAna)) << corpo.dump();
    EXPECT_EQ(ajustesNoServidor(), ajustes) << "the room holds them";
}

// What Bruno tried changed nothing for her: the room's settings her program reads are hers.
void anaGuardaOsAjustes() {
    const Json ajustes = ajustesNoServidor();
    EXPECT_EQ(ajustes.value("web", Json()), json::js(kWebDaAna)) << ajustes.dump();
    EXPECT_EQ(ajustes.value("thinking", Json()), json::js(kRaciocinioDaAna)) << ajustes.dump();
    EXPECT_EQ(salaDeIaNoServidor().value("modo", Json()), "chat");
    const std::optional<Json> estado = servicos::chatCompartilhado().estadoDeSala(kSalaDeIa);
    ASSERT_TRUE(estado);
    EXPECT_EQ(estado->value("sala", Json::object()).value("ajustes", Json()), ajustes)
        << "her copy of the room's settings";
    const std::optional<Conversation> minha =
        apoio::aguardar(servicos::db().getConversation(u"sala_"_qs + kSalaDeIa));
    ASSERT_TRUE(minha);
    EXPECT_EQ(minha->webMode, kWebDaAna);
    EXPECT_EQ(minha->thinking, kRaciocinioDaAna);
}

void brunoAindaSemOsAjustesDaAna() {
    const std::optional<Conversation> meu = espelhoDoBruno();
    ASSERT_TRUE(meu) << "his copy of the room";
    EXPECT_FALSE(meu->webMode == kWebDaAna && meu->thinking == kRaciocinioDaAna)
        << "his copy does not run as Ana will set it yet";
}

// His copy runs as Ana set the room; what he sends to change it is refused and moves nothing.
void brunoTomaOsAjustesDaAnaSemPoderMudar() {
    EXPECT_TRUE(apoio::girarAte(
        [] {
            const std::optional<Conversation> meu = espelhoDoBruno();
            return meu && meu->webMode == kWebDaAna && meu->thinking == kRaciocinioDaAna;
        },
        kLimite))
        << "his copy takes the owner's settings";
    {
        const std::optional<Conversation> aberta = AppState::instance().conversaAberta().atual();
        ASSERT_TRUE(aberta && aberta->id == u"sala_"_qs + kSalaDeIa);
        EXPECT_EQ(aberta->webMode, kWebDaAna) << "and so does the chat he has open";
        EXPECT_EQ(aberta->thinking, kRaciocinioDaAna);
    }
    EXPECT_TRUE(patchesDaSala(kBruno).isEmpty()) << "a guest's program never sends the settings";
    const Json antes = salaDeIaNoServidor();
    const Resposta tentativa =
        pedir("PATCH", u"/v1/zu/equipe/sala/"_qs + kSalaDeIa,
              Json{{"modo", "code"},
                   {"ajustes", Json{{"mcps", Json::array()}, {"web", "on"}, {"thinking", "max"}}},
                   {"modelo", "outro"},
                   {"onde", "nuvem"}},
              kChaveDoBruno.toUtf8());
    EXPECT_EQ(tentativa.status, 403) << tentativa.json.dump();
    const Json depois = salaDeIaNoServidor();
    for (const char* chave : {"modo", "ajustes", "modelo", "onde"})
        EXPECT_EQ(depois.value(chave, Json()), antes.value(chave, Json())) << chave;
    // The live room's next passes keep his copy as the room is.
    apoio::girarAte([] { return false; }, 1'500);
    const std::optional<Conversation> meu = espelhoDoBruno();
    ASSERT_TRUE(meu);
    EXPECT_EQ(meu->webMode, kWebDaAna);
    EXPECT_EQ(meu->thinking, kRaciocinioDaAna);
}

} // namespace
