// The inbox team over the real inbox state, its encrypted store and the account stand-in,
// which holds several people and checks each change against the asker's role: the accounts
// and team sheet as the inbox page's "Mais" menu opens it (cards, rename, leave, the links to
// the website chats and Meta), the people panel of one inbox (rows, role menus, adding a
// teammate, removing someone), a role that changed on the server meanwhile, an account switch,
// a bridged website chat's device fields, and how both screens look.

#include "ui/mensagens/equipe_da_caixa.h"

#include "core/app_state/servicos.h"
#include "mensagens/mensagens_apoio.h"

#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "data/store.h"
#include "mensagens/atendente/atendente_estado.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/largura.h"
#include "ui/base/navegador.h"
#include "ui/base/tema.h"
#include "ui/mensagens/mensagens_page.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using namespace mensagens_teste;
using apoio::MensagensDaConta;
using apoio::PedidoGravado;

namespace {

// The colon in the ids matters to the requests: widget names carry the id as it is, while the raw
// request target is expected to hold it percent-encoded, as in "/conta/whatsapp%3A1".
const QString kLoja = u"whatsapp:1"_s;
const QString kDaBia = u"instagram:9"_s;

// An inbox Ana owns. It has no "dono" map, so its detail line ends at the role, and with "pista"
// 4321 it reads "WhatsApp · •••• 4321 · Dona da caixa".
Json contaDaLoja() {
    return Json{{"id", json::js(kLoja)}, {"canal", "whatsapp"}, {"canal_nome", "WhatsApp"},
                {"apelido", "Loja"},     {"pista", "4321"},     {"papel", "dono"},
                {"pessoas", 2}};
}

// An inbox shared with Ana, where papel is Ana's role and not Bia's. The "dono" map supplies the
// name after "de" on the card. A role the program does not know may be passed, to check what it
// falls back to.
Json contaDaBia(const QString& papel) {
    return Json{{"id", json::js(kDaBia)},    {"canal", "instagram"},
                {"canal_nome", "Instagram"}, {"apelido", "Ateliê da Bia"},
                {"papel", json::js(papel)},  {"compartilhada", true},
                {"dono", {{"nome", "Bia"}}}, {"pessoas", 2}};
}

// Each dialog is replaced by a lambda that records what it was offered and returns an answer
// prepared in a field, so a test sets the answer first, acts, and then reads the record. A test
// that sets dialogosDoPrograma gets the program's own dialogs instead.
class ContasEEquipeDaCaixa : public MensagensBase {
protected:
    void SetUp() override {
        MensagensBase::SetUp();
        // The visible notices are read through a static call, so a sentence left over from an
        // earlier test could satisfy a later check. They are cleared here and again in TearDown.
        AvisoNoTopo::esconderAvisos();
        // The signed-in account is "ana" on the stand-in too, so that leaving names her.
        servidor.titulares[0].id = u"ana"_s;
        servidor.titulares[0].nome = u"Ana"_s;
        servidor.mensagens.idDoTitular = u"ana"_s;
        // Caio gets no inbox list of his own, which lets a test see an inbox arrive in it. Bia and
        // Dani get theirs just below.
        for (const auto& [id, nome] : {std::pair{u"bia"_s, u"Bia"_s}, std::pair{u"caio"_s, u"Caio"_s},
                                       std::pair{u"dani"_s, u"Dani"_s}})
            servidor.adicionarTitular({id, id + u"@lumora.test"_s, nome, u"chave-de-"_s + id, {}});
        servidor.dadosDe(u"bia"_s)->mensagens.contas = Json::array({Json{{"id", json::js(kDaBia)},
                                                                         {"canal", "instagram"},
                                                                         {"apelido", "Ateliê da Bia"},
                                                                         {"papel", "dono"}}});
        // Dani's own list holds the shop's inbox too. This makes her the second person in its
        // people panel, and it is where a rename by Ana must also show up.
        servidor.dadosDe(u"dani"_s)->mensagens.contas = Json::array({Json{
            {"id", json::js(kLoja)}, {"canal", "whatsapp"}, {"apelido", "Loja"}, {"papel", "responder"}}});
        // The team decides who can be called into an inbox: of Ana, Caio and Dani, the first two
        // rows of the shop's panel are already Ana and Dani, so Caio is the only candidate left.
        // Bia stays outside the team.
        servidor.equipes.criar(Json{{"nome", "Aurora"}},
                               {{u"ana"_s, u"dono"_s}, {u"caio"_s, u"membro"_s}, {u"dani"_s, u"membro"_s}});
        nav = std::make_unique<Navegador>(nullptr, false);
        nav->resize(1100, 820);
        // The window must really be shown, because abrirFolha waits for the sheet's isVisible(),
        // which is false in Qt while an ancestor is hidden.
        nav->show();
    }
    void TearDown() override {
        // The screens work on the inbox state, so they are destroyed first, and the event loop
        // then runs for a moment to finish what their end queued. Only after that does the base
        // take down what they used.
        painel.reset();
        nav.reset();
        girar(50);
        AvisoNoTopo::esconderAvisos();
        tema::aplicar(tema::Modo::claro, 1.0);
        MensagensBase::TearDown();
    }

    // The services with the dialogs answered by the test.
    ServicosDaEquipeDaCaixa servicos() {
        ServicosDaEquipeDaCaixa s;
        s.estado = &estado();
        // Only the people panel is still built by the test here, since abrirPessoas looks for it
        // in painel. The name, leave and candidate dialogs keep whatever a default-constructed
        // service set holds.
        if (dialogosDoPrograma) {
            // The program's own dialogs, as a person meets them.
            s.escolherNoMenu = nullptr;
            s.mostrarPainel = [this](QWidget*, std::function<QWidget*()> construir) -> QCoro::Task<> {
                painel.reset(construir());
                painel->resize(560, 640);
                painel->show();
                co_return;
            };
            return s;
        }
        // The answer goes back exactly as the test wrote it, spaces included, so any trimming has
        // to happen in the sheet. This coroutine and the ones below never suspend, so they end
        // inside the call and read the captured this while the lambda still exists.
        s.pedirNome = [this](QWidget*, QString atual) -> QCoro::Task<std::optional<QString>> {
            nomesPedidos << atual;
            co_return respostaDoNome;
        };
        // Counted before answering, so a cancelled confirmation counts too and a test can tell
        // "asked and declined" from "never asked".
        s.confirmarSaida = [this](QWidget*) -> QCoro::Task<bool> {
            ++confirmacoes;
            co_return confirmar;
        };
        // The pairs are the person's id and the name shown. An empty answer stands for closing the
        // dialog without choosing.
        s.escolherCandidato =
            [this](QWidget*, QList<std::pair<QString, QString>> c) -> QCoro::Task<std::optional<QString>> {
            candidatosOferecidos = c;
            co_return candidatoEscolhido;
        };
        s.escolherNoMenu =
            [this](QWidget*,
                   QList<std::pair<QString, QString>> itens) -> QCoro::Task<std::optional<QString>> {
            menuOferecido = itens;
            co_return escolhaNoMenu;
        };
        // The task ends as soon as the panel is up, not when it closes, so the code that opened it
        // goes on while the test still works with the panel. The new panel is built before reset()
        // destroys the previous one.
        s.mostrarPainel = [this](QWidget*, std::function<QWidget*()> construir) -> QCoro::Task<> {
            painel.reset(construir());
            painel->resize(560, 640);
            painel->show();
            co_return;
        };
        s.abrirChatsDoSite = [this](QWidget*) -> QCoro::Task<> {
            ++chatsDoSite;
            co_return;
        };
        s.conectarMeta = [this](QWidget*) -> QCoro::Task<bool> {
            ++metas;
            co_return true;
        };
        return s;
    }

    // The sheet as a person reaches it: the inbox page's "Mais" menu, "Contas e equipe".
    ContasEEquipe& abrirFolha() {
        // Although the fixture has a method called servicos, servicos::store() still finds the
        // namespace, because C++ ignores functions when it looks up the name before "::".
        ServicosDaPaginaDeMensagens s{&estado(), &atendente(), &servicos::store(), {}};
        s.contasEEquipe = servicos();
        // Cleared on purpose, so that the state the sheet works on does not come from the test
        // through the sheet's own services.
        s.contasEEquipe.estado = nullptr;
        auto* pagina = new MensagensPage({}, s);
        nav->definirInicio(pagina);
        EXPECT_TRUE(apoio::girarAte([&] { return pagina->carregada(); }, 20'000));
        const auto entradas = pagina->entradasDoCabecalho();
        EXPECT_TRUE(entradas.contains(std::pair{u"contas"_s, u"Contas e equipe"_s}));
        pagina->escolherNoCabecalho(u"contas"_s);
        ContasEEquipe* folha = nullptr;
        // The sheet is searched for from the window, not from the page, and the pointer is
        // refreshed on every turn, since the sheet appears some time after the menu entry is
        // chosen.
        EXPECT_TRUE(apoio::girarAte(
            [&] {
                folha = nav->window()->findChild<ContasEEquipe*>();
                return folha && folha->isVisible();
            },
            20'000));
        girar(30);
        return *folha;
    }
    // Opens the panel through the card's button and waits twice: for the panel to exist, then for
    // its load to end, well or badly. The caller must check carregada() itself. Call it with
    // painel empty, because a people panel left from an earlier call would satisfy the first wait
    // at once.
    PessoasDaCaixa& abrirPessoas(ContasEEquipe& folha, const QString& caixa) {
        auto* botao = folha.findChild<QPushButton*>(u"mensagens-equipe-"_s + caixa);
        EXPECT_TRUE(botao);
        if (botao) botao->click();
        EXPECT_TRUE(
            apoio::girarAte([&] { return painel && qobject_cast<PessoasDaCaixa*>(painel.get()); }, 20'000));
        auto* p = qobject_cast<PessoasDaCaixa*>(painel.get());
        EXPECT_TRUE(apoio::girarAte([&] { return p->carregada() || p->erro(); }, 20'000));
        return *p;
    }
    // Keeps the order of the rows, so comparing the result also checks the order in which people
    // are listed.
    static QStringList ids(const QList<Json>& pessoas) {
        QStringList r;
        for (const Json& p : pessoas)
            r << registros_mensagens::textoDe(p, "id");
        return r;
    }
    // The path is given unencoded, with its plain colon. The record covers the whole test so far,
    // so a count includes earlier requests: a refused DELETE followed by an accepted one gives 2.
    QList<PedidoGravado> pedidos(const QByteArray& metodo, const QString& caminho) const {
        QList<PedidoGravado> r;
        for (const PedidoGravado& p : servidor.servidor.pedidosEm(MensagensDaConta::prefixo() + caminho))
            if (p.metodo == metodo) r << p;
        return r;
    }
    // Only labels are read, so the text of a button has to be checked on the button itself. Hidden
    // labels count too, as do those of a widget waiting for deletion, which is why checks after a
    // rebuild wait for the event loop first.
    static QStringList textos(QWidget* w) {
        QStringList r;
        for (QLabel* l : w->findChildren<QLabel*>())
            if (!l->text().isEmpty()) r << l->text();
        return r;
    }
    // Does nothing unless LUMORA_CAPTURAS names a folder. Otherwise it saves one picture per
    // theme, for example "contas_e_equipe_claro.png" and "contas_e_equipe_escuro.png", and goes
    // back to the light theme so that the rest of the test is unaffected.
    void capturar(QWidget* w, const QString& nome) {
        const QString pasta = qEnvironmentVariable("LUMORA_CAPTURAS");
        if (pasta.isEmpty()) return;
        QDir().mkpath(pasta);
        for (const bool escuro : {false, true}) {
            tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
            // The theme has just changed, so the event loop runs before the grab to let the
            // widgets take it up.
            girar(60);
            w->grab().save(QDir(pasta).filePath(nome + (escuro ? u"_escuro.png"_s : u"_claro.png"_s)));
        }
        tema::aplicar(tema::Modo::claro, 1.0);
    }

    std::unique_ptr<Navegador> nav;
    // Owns the people panel. Resetting it destroys the panel, and the reference that abrirPessoas
    // returned must not be used after that.
    std::unique_ptr<QWidget> painel;
    QStringList nomesPedidos;
    std::optional<QString> respostaDoNome;
    int confirmacoes = 0;
    bool confirmar = true;
    QList<std::pair<QString, QString>> candidatosOferecidos;
    std::optional<QString> candidatoEscolhido;
    QList<std::pair<QString, QString>> menuOferecido;
    std::optional<QString> escolhaNoMenu;
    int chatsDoSite = 0;
    int metas = 0;
    // Read when servicos() is called from abrirFolha, so it has to be set before the sheet is
    // opened; a later change has no effect on that sheet.
    bool dialogosDoPrograma = false;
};

} // namespace

TEST_F(ContasEEquipeDaCaixa, ACardsTextsFollowTheRoleThePeopleAndTheOwner) {
    struct Caso {
        Json mapa;
        QString detalhes, pessoas;
    };
    // Without "canal_nome" the line falls back to the raw channel, "whatsapp" in lower case, and
    // without "pista" the dotted part is left out. A count of 1 and a missing count both mean that
    // nobody shares the inbox yet, so the button invites to share instead of counting. The unknown
    // role "chefe" reads as the weakest one, "Só vê".
    const Caso casos[] = {
        {contaDaLoja(), u"WhatsApp · •••• 4321 · Dona da caixa"_s, u"2 pessoas"_s},
        {Json{{"id", "whatsapp:2"}, {"canal", "whatsapp"}, {"papel", "dono"}, {"pessoas", 3}},
         u"whatsapp · Dona da caixa"_s, u"3 pessoas"_s},
        {Json{{"id", "whatsapp:3"}, {"canal", "whatsapp"}, {"papel", "dono"}, {"pessoas", 1}},
         u"whatsapp · Dona da caixa"_s, u"Compartilhar com a equipe"_s},
        {Json{{"id", "whatsapp:4"}, {"canal", "whatsapp"}, {"papel", "dono"}}, u"whatsapp · Dona da caixa"_s,
         u"Compartilhar com a equipe"_s},
        // Shared with the person: the owner's name after "de", whatever the role.
        {contaDaBia(u"administrar"_s), u"Instagram · Administra · de Bia"_s, u"2 pessoas"_s},
        {contaDaBia(u"responder"_s), u"Instagram · Vê e responde · de Bia"_s, u"2 pessoas"_s},
        {contaDaBia(u"ver"_s), u"Instagram · Só vê · de Bia"_s, u"2 pessoas"_s},
        {contaDaBia(u"chefe"_s), u"Instagram · Só vê · de Bia"_s, u"2 pessoas"_s},
        // An owner never reads "de", even with an owner map.
        {Json{{"id", "x:1"}, {"canal", "x"}, {"papel", "dono"}, {"dono", {{"nome", "Zé"}}}},
         u"x · Dona da caixa"_s, u"Compartilhar com a equipe"_s},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mapa.dump());
        // The case goes through deMapa, as a server answer would, so the reading of absent fields
        // is checked along with the texts.
        const ContaMensageiro caixa = ContaMensageiro::deMapa(c.mapa);
        EXPECT_EQ(equipe_da_caixa::detalhesDaCaixa(caixa), c.detalhes);
        EXPECT_EQ(equipe_da_caixa::textoDasPessoas(caixa), c.pessoas);
    }
}

TEST_F(ContasEEquipeDaCaixa, TheRoleMenuOffersOnlyWhatTheRoleMayGrant) {
    using Itens = QStringList;
    struct Caso {
        QString meu, dela;
        Itens itens;
    };
    // meu is the role of the person looking and dela the role on the row. The row's current role
    // stays in the menu, as "responder" does in the first case. An administrator may act on
    // another administrator but may not grant administration, so that entry is missing in both of
    // those cases.
    const Caso casos[] = {
        {u"dono"_s, u"responder"_s, {u"ver"_s, u"responder"_s, u"administrar"_s, u"remover"_s}},
        {u"dono"_s, u"administrar"_s, {u"ver"_s, u"responder"_s, u"administrar"_s, u"remover"_s}},
        {u"administrar"_s, u"ver"_s, {u"ver"_s, u"responder"_s, u"remover"_s}},
        {u"administrar"_s, u"administrar"_s, {u"ver"_s, u"responder"_s, u"remover"_s}},
        // Nobody is offered a change to the owner's row; who does not manage is offered nothing.
        {u"dono"_s, u"dono"_s, {}},
        {u"administrar"_s, u"dono"_s, {}},
        {u"responder"_s, u"ver"_s, {}},
        {u"ver"_s, u"responder"_s, {}},
        {u""_s, u"ver"_s, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(QString(c.meu + u" → "_s + c.dela).toStdString());
        Itens valores;
        for (const auto& [valor, _] : equipe_da_caixa::menuDoPapel(c.meu, c.dela))
            valores << valor;
        // Compares the order as well as the set: the roles go from weakest to strongest, and
        // removal comes last.
        EXPECT_EQ(valores, c.itens);
    }
}

TEST_F(ContasEEquipeDaCaixa, TheSheetFromTheMoreMenuListsEveryInboxAndRenamesWithATrimmedName) {
    // The 30-day answer is put in place before the sheet opens, because the owner's card loads it
    // without any further action from the test.
    servidor.mensagens.relatoriosDoAtendente.insert(u"30"_s, Json{{"total", {{"recebidas", 12}}}});
    carregarCom(Json::array({contaDaLoja(), contaDaBia(u"responder"_s)}));
    ContasEEquipe& folha = abrirFolha();
    const QStringList t = textos(&folha);
    EXPECT_TRUE(t.contains(u"Contas e equipe"_s));
    EXPECT_TRUE(t.contains(u"Loja"_s));
    EXPECT_TRUE(t.contains(u"Ateliê da Bia"_s));
    EXPECT_TRUE(t.contains(u"Instagram · Vê e responde · de Bia"_s));
    // Rename for whoever manages; leave for every inbox the person does not own.
    EXPECT_TRUE(folha.findChild<QToolButton*>(u"mensagens-renomear-"_s + kLoja));
    EXPECT_FALSE(folha.findChild<QToolButton*>(u"mensagens-renomear-"_s + kDaBia));
    EXPECT_FALSE(folha.findChild<QPushButton*>(u"mensagens-sair-"_s + kLoja));
    EXPECT_TRUE(folha.findChild<QPushButton*>(u"mensagens-sair-"_s + kDaBia));
    EXPECT_EQ(folha.findChild<QPushButton*>(u"mensagens-equipe-"_s + kLoja)->text(), u"2 pessoas"_s);
    EXPECT_TRUE(folha.findChild<QPushButton*>(u"mensagens-conectar-meta"_s));
    // The owner sees the 30-day card, with the server's answer once it came.
    EXPECT_TRUE(apoio::girarAte([&] { return folha.relatorio().has_value(); }, 20'000));
    EXPECT_TRUE(folha.findChild<QWidget*>(u"mensagens-relatorio"_s));
    capturar(nav->window(), u"contas_e_equipe"_s);

    // A name of spaces sends nothing; padded, it goes trimmed, even when unchanged.
    respostaDoNome = u"   "_s;
    // The click gives no task to wait for, so the event loop runs for a while to give a wrong
    // PATCH time to arrive. An immediate check would pass even if one were on its way.
    folha.findChild<QToolButton*>(u"mensagens-renomear-"_s + kLoja)->click();
    girar(100);
    // The dialog starts from the inbox's current name, and it was asked for once.
    EXPECT_EQ(nomesPedidos, QStringList{u"Loja"_s});
    EXPECT_TRUE(pedidos("PATCH", u"/conta/whatsapp:1"_s).isEmpty());
    respostaDoNome = u"  Loja Nova  "_s;
    aguardar(folha.renomear(kLoja));
    // Exactly one PATCH in the whole test so far: the padded name was sent, and the name of spaces
    // above was not.
    const QList<PedidoGravado> renomeios = pedidos("PATCH", u"/conta/whatsapp:1"_s);
    ASSERT_EQ(renomeios.size(), 1);
    EXPECT_EQ(json::ler(renomeios[0].corpo), (Json{{"apelido", "Loja Nova"}}));
    // The raw target is checked apart, because the lookup by path above succeeds with the plain
    // colon and would not show how the id was encoded.
    EXPECT_TRUE(renomeios[0].alvo.contains("/conta/whatsapp%3A1")) << renomeios[0].alvo.toStdString();
    ASSERT_TRUE(apoio::girarAte([&] { return textos(&folha).contains(u"Loja Nova"_s); }, 20'000));
    // The server's renaming reached the person who answers in the same inbox too.
    EXPECT_EQ(registros_mensagens::textoDe(servidor.dadosDe(u"dani"_s)->mensagens.contas[0], "apelido"),
              u"Loja Nova"_s);

    // The website chats and the Meta connection each reload the accounts when they end.
    const qsizetype cargas = pedidos("GET", u"/"_s).size();
    ASSERT_GE(cargas, 1);
    folha.findChild<QPushButton*>(u"mensagens-chat-do-site"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return pedidos("GET", u"/"_s).size() > cargas; }, 20'000));
    EXPECT_EQ(chatsDoSite, 1);
    aguardar(folha.conectarMeta());
    EXPECT_EQ(metas, 1);
    // One reload for the website chats and one for Meta. The check is a minimum, so a further load
    // by the inbox itself does not break it.
    EXPECT_GE(pedidos("GET", u"/"_s).size(), cargas + 2);
}

TEST_F(ContasEEquipeDaCaixa, LeavingDeletesTheLocalConversationsOnlyAfterTheServerLetThePersonGo) {
    carregarCom(Json::array({contaDaLoja(), contaDaBia(u"responder"_s)}));
    // Bia's inbox, as the stand-in keeps it for Ana.
    servidor.mensagens.contas = Json::array({contaDaLoja(), contaDaBia(u"responder"_s)});
    // A conversation written straight to the store gives the inbox something to lose; without it,
    // the count would be 0 before and after and would prove nothing.
    ConversaMsg c = ConversaMsg::nova(kDaBia, u"ig-7"_s);
    c.ultimo_em = agoraS();
    aguardar(banco()->gravarConversaParaTeste(c));
    ContasEEquipe& folha = abrirFolha();
    // Counts what the store itself holds for Bia's inbox, whatever the screens show at that
    // moment.
    const auto guardadas = [&] {
        return aguardar(banco()->conversas(BancoMensagens::Contas{kDaBia})).size();
    };

    // Cancelled: nothing goes out.
    confirmar = false;
    aguardar(folha.sair(kDaBia));
    EXPECT_EQ(confirmacoes, 1);
    EXPECT_TRUE(pedidos("DELETE", u"/conta/instagram:9/pessoas/ana"_s).isEmpty());

    // Refused by the server: the conversations stay and the person reads why.
    confirmar = true;
    servidor.falhar("DELETE", MensagensDaConta::prefixo() + u"/conta/instagram:9/pessoas/ana"_s, {500},
                    R"({"error":{"message":"Tente de novo daqui a pouco."}})");
    aguardar(folha.sair(kDaBia));
    EXPECT_EQ(pedidos("DELETE", u"/conta/instagram:9/pessoas/ana"_s).size(), 1);
    // This is what fixes the order of the steps: if the conversations were deleted before the
    // server answered, the count would already be 0 here.
    EXPECT_EQ(guardadas(), 1u);
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(u"Tente de novo daqui a pouco."_s))
        << AvisoNoTopo::avisosVisiveis().join(u" | "_s).toStdString();
    EXPECT_TRUE(folha.findChild<QPushButton*>(u"mensagens-sair-"_s + kDaBia));

    // Accepted: the DELETE names the person herself, then the conversations and the card go.
    aguardar(folha.sair(kDaBia));
    // One refused and one accepted; the cancelled attempt added none.
    EXPECT_EQ(pedidos("DELETE", u"/conta/instagram:9/pessoas/ana"_s).size(), 2);
    EXPECT_EQ(guardadas(), 0u);
    // The store is already empty when the task ends, but the card goes only when the sheet is
    // built again, hence the wait.
    ASSERT_TRUE(apoio::girarAte([&] { return !folha.findChild<QPushButton*>(u"mensagens-sair-"_s + kDaBia); },
                                20'000));
    EXPECT_FALSE(estado().conta(kDaBia));
}

TEST_F(ContasEEquipeDaCaixa, ThePeoplePanelAddsATeammateChangesARoleAndRemovesSomeone) {
    carregarCom(Json::array({contaDaLoja()}));
    ContasEEquipe& folha = abrirFolha();
    PessoasDaCaixa& p = abrirPessoas(folha, kLoja);
    ASSERT_TRUE(p.carregada()) << p.erro().value_or(QString()).toStdString();
    EXPECT_EQ(p.meuPapel(), u"dono"_s);
    EXPECT_EQ(ids(p.pessoas()), (QStringList{u"ana"_s, u"dani"_s}));
    // Of the team's three members, Ana and Dani are already in the inbox, so only Caio can be
    // called in.
    EXPECT_EQ(ids(p.candidatos()), QStringList{u"caio"_s});
    // The owner's own row has no role menu; Dani's has all four entries.
    EXPECT_FALSE(p.findChild<QToolButton*>(u"mensagens-pessoa-menu-ana"_s));
    ASSERT_TRUE(p.findChild<QToolButton*>(u"mensagens-pessoa-menu-dani"_s));
    EXPECT_TRUE(textos(&p).contains(u"Vê e responde"_s));
    capturar(&p, u"pessoas_da_caixa"_s);

    // A teammate called in starts answering, and the inbox reaches their own list.
    candidatoEscolhido = u"caio"_s;
    p.findChild<QPushButton*>(u"mensagens-adicionar-pessoa"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return ids(p.pessoas()).contains(u"caio"_s); }, 20'000));
    EXPECT_EQ(candidatosOferecidos, (QList<std::pair<QString, QString>>{{u"caio"_s, u"Caio"_s}}));
    ASSERT_EQ(pedidos("POST", u"/conta/whatsapp:1/pessoas"_s).size(), 1);
    // A person called in starts with the role "responder", although the dialog asked only who, not
    // which role.
    EXPECT_EQ(json::ler(pedidos("POST", u"/conta/whatsapp:1/pessoas"_s)[0].corpo),
              (Json{{"user_id", "caio"}, {"papel", "responder"}}));
    // Caio had no inboxes at the start, so the single entry in his list can only come from this
    // invitation.
    const Json& deCaio = servidor.dadosDe(u"caio"_s)->mensagens.contas;
    ASSERT_EQ(deCaio.size(), 1u);
    EXPECT_EQ(registros_mensagens::textoDe(deCaio[0], "papel"), u"responder"_s);

    // Dani's menu, as her row's button opens it, then a role she is given.
    escolhaNoMenu = u"ver"_s;
    p.findChild<QToolButton*>(u"mensagens-pessoa-menu-dani"_s)->click();
    // Calling someone in and changing a role use the same POST path, so the count goes from 1, for
    // Caio, to 2.
    ASSERT_TRUE(
        apoio::girarAte([&] { return pedidos("POST", u"/conta/whatsapp:1/pessoas"_s).size() == 2; }, 20'000));
    EXPECT_EQ(menuOferecido, (QList<std::pair<QString, QString>>{{u"ver"_s, u"Só vê"_s},
                                                                 {u"responder"_s, u"Vê e responde"_s},
                                                                 {u"administrar"_s, u"Administra"_s},
                                                                 {u"remover"_s, u"Tirar da caixa"_s}}));
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            for (const Json& x : p.pessoas())
                if (registros_mensagens::textoDe(x, "id") == u"dani" &&
                    registros_mensagens::textoDe(x, "papel") == u"ver")
                    return true;
            return false;
        },
        20'000));

    // Removed: the DELETE names her, and she learns it on her queue.
    const qsizetype filaDaDani = servidor.dadosDe(u"dani"_s)->mensagens.fila.size();
    escolhaNoMenu = u"remover"_s;
    // The task is awaited directly, so the checks that follow need no waiting. The button is
    // looked up again because the rows may have been built anew since the role changed.
    aguardar(p.menuDaPessoa(u"dani"_s, p.findChild<QToolButton*>(u"mensagens-pessoa-menu-dani"_s)));
    ASSERT_EQ(pedidos("DELETE", u"/conta/whatsapp:1/pessoas/dani"_s).size(), 1);
    EXPECT_EQ(ids(p.pessoas()), (QStringList{u"ana"_s, u"caio"_s}));
    EXPECT_EQ(servidor.dadosDe(u"dani"_s)->mensagens.fila.size(), filaDaDani + 1);

    // The panel's close reloads the sheet's accounts: the card counts the people again.
    painel.reset();
}

TEST_F(ContasEEquipeDaCaixa,
       AnAdministratorIsOfferedNoAdministrationAndARoleLostMeanwhileIsRefusedByTheServer) {
    carregarCom(Json::array({contaDaBia(u"administrar"_s)}));
    servidor.dadosDe(u"bia"_s)->mensagens.contas[0]["papel"] = "dono";
    ContasEEquipe& folha = abrirFolha();
    PessoasDaCaixa& p = abrirPessoas(folha, kDaBia);
    ASSERT_TRUE(p.carregada()) << p.erro().value_or(QString()).toStdString();
    EXPECT_EQ(p.meuPapel(), u"administrar"_s);
    EXPECT_FALSE(p.findChild<QToolButton*>(u"mensagens-pessoa-menu-bia"_s)) << "the owner's row";
    // An empty answer closes the menu without a choice, so the call below records what was offered
    // and changes nothing.
    escolhaNoMenu.reset();
    // Ana's own row has a menu here because she administers the inbox without owning it; the row
    // without one is Bia's.
    aguardar(p.menuDaPessoa(u"ana"_s, p.findChild<QToolButton*>(u"mensagens-pessoa-menu-ana"_s)));
    EXPECT_EQ(menuOferecido, (QList<std::pair<QString, QString>>{{u"ver"_s, u"Só vê"_s},
                                                                 {u"responder"_s, u"Vê e responde"_s},
                                                                 {u"remover"_s, u"Tirar da caixa"_s}}));
    // What the menu does not offer never goes out.
    aguardar(p.dar(u"caio"_s, u"administrar"_s));
    aguardar(p.dar(u"bia"_s, u"ver"_s));
    aguardar(p.dar(u"alguem-de-fora"_s, u"responder"_s));
    aguardar(p.tirar(u"bia"_s));
    EXPECT_TRUE(pedidos("POST", u"/conta/instagram:9/pessoas"_s).isEmpty());
    EXPECT_TRUE(pedidos("DELETE", u"/conta/instagram:9/pessoas/bia"_s).isEmpty());

    // Bia took the administration away meanwhile: the panel still offers it, the server refuses
    // and the person reads the server's sentence.
    servidor.mensagens.contas[0]["papel"] = "ver";
    aguardar(p.dar(u"caio"_s, u"responder"_s));
    // This is the only POST of the test, which also confirms that the refused calls above sent
    // none.
    ASSERT_EQ(pedidos("POST", u"/conta/instagram:9/pessoas"_s).size(), 1);
    EXPECT_TRUE(servidor.dadosDe(u"caio"_s)->mensagens.contas.empty());
    EXPECT_TRUE(
        AvisoNoTopo::avisosVisiveis().contains(u"Só o dono ou administrador da caixa chama pessoas."_s))
        << AvisoNoTopo::avisosVisiveis().join(u" | "_s).toStdString();
}

TEST_F(ContasEEquipeDaCaixa, AnAccountSwitchEndsBothScreensAndDropsWhatArrivesLater) {
    carregarCom(Json::array({contaDaLoja()}));
    ContasEEquipe& folha = abrirFolha();
    PessoasDaCaixa& p = abrirPessoas(folha, kLoja);
    ASSERT_TRUE(p.carregada());
    // A load under way when the account changes.
    apoio::Falha lenta;
    // The answer is held back for 300 ms, and the 600 ms wait after the switch outlasts it, so the
    // late list really arrives before the checks.
    lenta.status = 0;
    lenta.atrasoMs = 300;
    servidor.falharAssim("GET", MensagensDaConta::prefixo() + u"/conta/whatsapp:1/pessoas"_s, lenta);
    // Left running instead of awaited, because the account has to change while the request is
    // still open.
    assincrono::soltar(p.carregar(), u"teste"_s);
    conta.trocar(u"outra"_s);
    // The screens learn of the switch through the state's change signal, so it is announced right
    // after the account changes.
    estado().avisarMudanca();
    girar(600);
    EXPECT_FALSE(folha.sessaoAtual());
    EXPECT_FALSE(p.caixaAtual());
    const QString encerrada = u"Entre na sua conta Lumora para usar Mensagens."_s;
    EXPECT_TRUE(textos(&folha).contains(encerrada));
    EXPECT_TRUE(textos(&p).contains(encerrada));
    // Dani's row was there before the switch; this proves both that it was cleared and that the
    // late answer did not bring it back.
    EXPECT_FALSE(textos(&p).contains(u"Dani"_s));
    // Nothing is asked or sent for the new account from these screens.
    const qsizetype posts = pedidos("POST", u"/conta/whatsapp:1/pessoas"_s).size();
    aguardar(p.dar(u"dani"_s, u"ver"_s));
    aguardar(folha.renomear(kLoja));
    EXPECT_EQ(pedidos("POST", u"/conta/whatsapp:1/pessoas"_s).size(), posts);
    // The rename ended before asking for a name, so not even the dialog opens for a session that
    // is over.
    EXPECT_TRUE(nomesPedidos.isEmpty());
}

TEST_F(ContasEEquipeDaCaixa, ADialogOpenWhenTheAccountSwitchesEndsWithCloseAndSendsNothing) {
    // Set before the sheet opens, since the page receives its dialogs when it is built.
    dialogosDoPrograma = true;
    carregarCom(Json::array({contaDaLoja(), contaDaBia(u"responder"_s)}));
    servidor.mensagens.contas = Json::array({contaDaLoja(), contaDaBia(u"responder"_s)});
    ContasEEquipe& folha = abrirFolha();
    PessoasDaCaixa& pessoas = abrirPessoas(folha, kLoja);
    ASSERT_TRUE(pessoas.carregada());
    // One dialog per case: the screen it opens from, the action that opens it, a widget found in
    // it only while the session lasts, and the request that must not go out.
    struct Caso {
        const char* nome;
        QWidget* tela;
        std::function<QCoro::Task<>()> abrir;
        // What the dialog's own content holds while the session is current.
        QString campo;
        QString caminho;
        QByteArray metodo;
    };
    const QList<Caso> casos{
        {"adicionar", &pessoas, [&] { return pessoas.adicionar(); }, u"mensagens-candidato-caio"_s,
         u"/conta/whatsapp:1/pessoas"_s, "POST"},
        {"renomear", &folha, [&] { return folha.renomear(kLoja); }, u"mensagens-apelido"_s,
         u"/conta/whatsapp:1"_s, "PATCH"},
        {"sair", &folha, [&] { return folha.sair(kDaBia); }, u"sair"_s, u"/conta/instagram:9/pessoas/ana"_s,
         "DELETE"},
    };
    const QString encerrada = u"Entre na sua conta Lumora para usar Mensagens."_s;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The round before ended in the other account, so each one first goes back to Ana and lets
        // the screens take that in.
        conta.conta = u"ana"_s;
        estado().avisarMudanca();
        girar(30);
        // A panel may already be open around this screen, so the dialog is recognised as one that
        // differs from it, not merely as an open panel.
        largura::Painel* antes = largura::painelAberto(caso.tela);
        // The action stays suspended while its dialog is open. Its task is kept and awaited only
        // after the click on close; awaiting it here would block the test before it could switch
        // accounts.
        QCoro::Task<> acao = caso.abrir();
        largura::Painel* dialogo = nullptr;
        ASSERT_TRUE(apoio::girarAte(
            [&] {
                dialogo = largura::painelAberto(caso.tela);
                return dialogo && dialogo != antes;
            },
            5'000));
        ASSERT_TRUE(dialogo->findChild<QWidget*>(caso.campo)) << "the dialog as it opened";
        EXPECT_FALSE(dialogo->findChild<QWidget*>(u"mensagens-dialogo-encerrado"_s));
        // A change that keeps the session leaves the dialog as it is.
        estado().avisarMudanca();
        girar(30);
        EXPECT_FALSE(dialogo->findChild<QWidget*>(u"mensagens-dialogo-encerrado"_s));
        conta.conta = u"outra"_s;
        estado().avisarMudanca();
        ASSERT_TRUE(apoio::girarAte(
            [&] { return dialogo->findChild<QWidget*>(u"mensagens-dialogo-encerrado"_s) != nullptr; },
            5'000));
        QWidget* encerrado = dialogo->findChild<QWidget*>(u"mensagens-dialogo-encerrado"_s);
        EXPECT_TRUE(textos(encerrado).contains(encerrada));
        // The notice can appear before the old content is really gone, so the event loop runs once
        // more before the content is looked for.
        girar(30);
        EXPECT_FALSE(dialogo->findChild<QWidget*>(caso.campo)) << "nothing left to choose";
        if (std::string(caso.nome) == "renomear") capturar(dialogo, u"dialogo_sessao_encerrada"_s);
        auto* fechar = encerrado->findChild<QPushButton*>(u"mensagens-dialogo-fechar"_s);
        ASSERT_TRUE(fechar);
        EXPECT_EQ(fechar->text(), u"Fechar"_s);
        fechar->click();
        // Awaiting the action to its end shows that closing releases it, and that any request it
        // might still make is on record before the check below. The task is moved because it
        // cannot be copied.
        aguardar(std::move(acao));
        // Only the dialog closed; whatever panel was open before it is the open one again.
        EXPECT_EQ(largura::painelAberto(caso.tela), antes);
        EXPECT_TRUE(pedidos(caso.metodo, caso.caminho).isEmpty());
    }
    EXPECT_TRUE(servidor.dadosDe(u"caio"_s)->mensagens.contas.empty());
}

TEST_F(ContasEEquipeDaCaixa, ABridgedWebsiteChatsCallsCarryTheDeviceOrFailWithout) {
    const ContaMensageiro ponte = ContaMensageiro::deMapa(
        Json{{"id", "site:cw.2.3"}, {"canal", "site"}, {"bridge_chatwoot", true}, {"papel", "dono"}});
    // Before the inbox registered this device there is no device id: nothing goes out.
    ASSERT_TRUE(estado().aparelho().isEmpty());
    try {
        aguardar(equipe_da_caixa::pedirDaCaixa(&estado(), ponte, MensagensApi::capturarSessao(), u"GET"_s,
                                               u"/pessoas"_s));
        ADD_FAILURE() << "no device id, yet the call went on";
    } catch (const ErroDeEstado&) {
        // The text is taken inside the handler because std::current_exception() returns the
        // exception only while it is being handled.
        EXPECT_EQ(mensagens_api::textoDoErroDeMensagens(std::current_exception()),
                  u"Não foi possível salvar"_s);
    }
    EXPECT_TRUE(pedidos("GET", u"/conta/site:cw.2.3/pessoas"_s).isEmpty());

    carregarCom(Json::array({contaDaLoja()}));
    ASSERT_FALSE(estado().aparelho().isEmpty());
    const auto tentar = [&](const QString& metodo, std::optional<Json> corpo) {
        try {
            aguardar(equipe_da_caixa::pedirDaCaixa(&estado(), ponte, MensagensApi::capturarSessao(), metodo,
                                                   u"/pessoas"_s, std::move(corpo)));
        } catch (...) {
            // The stand-in holds no such inbox for the person; what was sent is what counts.
        }
    };
    tentar(u"GET"_s, std::nullopt);
    tentar(u"POST"_s, Json{{"user_id", "dani"}, {"papel", "ver"}});
    const QList<PedidoGravado> leituras = pedidos("GET", u"/conta/site:cw.2.3/pessoas"_s);
    ASSERT_EQ(leituras.size(), 1);
    // A GET carries the two device fields in the query, where the flag is the text "1". A POST
    // carries them in the JSON body beside the caller's own fields, where the flag is the boolean
    // true.
    const QUrlQuery q(leituras[0].consulta);
    EXPECT_EQ(q.queryItemValue(u"aparelho"_s), estado().aparelho());
    EXPECT_EQ(q.queryItemValue(u"bridge_chatwoot_v1"_s), u"1"_s);
    const QList<PedidoGravado> escritas = pedidos("POST", u"/conta/site:cw.2.3/pessoas"_s);
    ASSERT_EQ(escritas.size(), 1);
    EXPECT_EQ(json::ler(escritas[0].corpo), (Json{{"user_id", "dani"},
                                                  {"papel", "ver"},
                                                  {"aparelho", json::js(estado().aparelho())},
                                                  {"bridge_chatwoot_v1", true}}));
}

TEST_F(ContasEEquipeDaCaixa, TheSheetBuildsAgainOnlyWhenTheAccountsChangeNotOnEveryInboxChange) {
    carregarCom(Json::array({contaDaLoja()}));
    ContasEEquipe& folha = abrirFolha();
    // The card's first request is awaited before counting; otherwise it could arrive later and
    // look like an unwanted second load.
    ASSERT_TRUE(apoio::girarAte([&] { return !pedidos("GET", u"/bots"_s).isEmpty(); }, 20'000))
        << "the bot channels' card loads";
    girar(100);
    const qsizetype bots = pedidos("GET", u"/bots"_s).size();
    // Created only after the sheet has settled, so the builds made while opening are not counted.
    QSignalSpy construcoes(&folha, &ContasEEquipe::reconstruido);
    // Messages and reads change the inbox all the time; the cards stay as they are.
    for (int i = 0; i < 5; ++i)
        estado().avisarMudanca();
    girar(100);
    EXPECT_EQ(construcoes.count(), 0);
    // A new account does build them again, and the bot channels' card is not loaded anew.
    servidor.mensagens.contas = Json::array({contaDaLoja(), contaDaBia(u"ver"_s)});
    aguardar(estado().carregar());
    ASSERT_TRUE(apoio::girarAte([&] { return construcoes.count() >= 1; }, 20'000));
    EXPECT_TRUE(textos(&folha).contains(u"Ateliê da Bia"_s));
    girar(100);
    // The cards were built again, yet the count of bot requests is the one taken before, so that
    // card's content survived the rebuild without another fetch.
    EXPECT_EQ(pedidos("GET", u"/bots"_s).size(), bots);
}
