// The inbox page's new-conversation button with teams: no team goes straight to the channel
// dialog; one team offers the kinds its permissions and the accounts' roles allow; two teams ask
// which team first, make it the active one even when the kind choice is dismissed, then hand a
// team kind to the team screens and a customer to the channel flow.

#include "ui/mensagens/mensagens_page.h"

#include "core/app_state/servicos.h"
#include "mensagens/mensagens_apoio.h"

#include "data/store.h"
#include "mensagens/atendente/atendente_estado.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/navegador.h"

#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace mensagens_teste;

namespace {

// Without permissoes the team states no rule of its own, and the page's defaults for the role
// apply.
ResumoEquipe equipe(const QString& id, const QString& nome, const QString& papel,
                    QMap<QString, QString> permissoes = {}) {
    ResumoEquipe e;
    e.id = id;
    e.nome = nome;
    e.papel = papel;
    e.permissoes = std::move(permissoes);
    return e;
}

// The page's services and its two questions are replaced by functions that record what they were
// asked and answer from the members below. The functions read those members when called, so a test
// may change the teams or the queued answers after the page is open.
class NovaConversaDaEquipe : public MensagensBase {
protected:
    void SetUp() override {
        MensagensBase::SetUp();
        AvisoNoTopo::esconderAvisos();
        nav = std::make_unique<Navegador>(nullptr, false);
        nav->resize(1100, 760);
        nav->show();
    }
    void TearDown() override {
        // Destroying the navigator takes the page with it, and the girar lets work still under way
        // end before the base goes down.
        nav.reset();
        girar(50);
        AvisoNoTopo::esconderAvisos();
        MensagensBase::TearDown();
    }
    MensagensPage& abrirPagina() {
        ServicosDaPaginaDeMensagens s{&estado(), &atendente(), &servicos::store(), {}};
        s.equipes = [this] { return equipes; };
        // An ativa that matches no team, such as the initial empty one, gives the first team;
        // without teams there is no active one.
        s.equipeAtiva = [this]() -> std::optional<ResumoEquipe> {
            for (const ResumoEquipe& e : equipes)
                if (e.id == ativa) return e;
            if (!equipes.isEmpty()) return equipes.first();
            return std::nullopt;
        };
        // The id is taken by value because a coroutine keeps its parameters in its own frame,
        // where a reference could outlive the caller's string.
        s.escolherEquipe = [this](QString id) -> QCoro::Task<> {
            escolhidas << id;
            ativa = id;
            co_return;
        };
        s.criarConversaDaEquipe = [this](QWidget*, ResumoEquipe e, QString tipo,
                                         QWidget* ancora) -> QCoro::Task<> {
            criadas << e.id + u':' + tipo;
            EXPECT_TRUE(ancora);
            co_return;
        };
        pagina = new MensagensPage({}, s);
        // Stands for the choice menu. Each question is recorded before it is answered, so a
        // dismissed one counts too. Answers are taken from the front of respostas, and an empty
        // queue means the person dismissed the menu.
        pagina->perguntarEscolha = [this](QWidget*, QString titulo,
                                          QList<ItemDoMenu> itens) -> QCoro::Task<std::optional<QString>> {
            QStringList valores;
            // Each entry becomes "value=label=key", with an empty key when the entry has none.
            for (const ItemDoMenu& i : itens)
                valores << i.valor.toString() + u'=' + i.rotulo + u'=' + i.chave.value_or(QString());
            perguntas << std::pair{titulo, valores};
            if (respostas.isEmpty()) co_return std::nullopt;
            co_return respostas.takeFirst();
        };
        // Only counts that the channel dialog was reached; returning nothing ends the flow there,
        // as a dismissal does.
        pagina->perguntarNovaConversa = [this](QWidget*, QList<ContaMensageiro>)
            -> QCoro::Task<std::optional<std::pair<ContaMensageiro, QString>>> {
            ++dialogos;
            co_return std::nullopt;
        };
        nav->definirInicio(pagina);
        EXPECT_TRUE(apoio::girarAte([this] { return pagina->carregada(); }, 20'000));
        return *pagina;
    }
    // The header button, as the person presses it.
    void tocarNoBotao() {
        auto* botao = pagina->findChild<QToolButton*>(u"mensagens-nova-conversa"_s);
        ASSERT_TRUE(botao);
        botao->click();
        // The click only starts the flow, whose questions and answers run as coroutines, so the
        // event loop has to turn before the records are read.
        girar(100);
    }
    // Keeps what stands before the first "=": "e1=Aurora=mensagens-nova-equipe-e1" gives "e1".
    static QStringList valoresDe(const QStringList& itens) {
        QStringList r;
        for (const QString& i : itens)
            r << i.section(u'=', 0, 0);
        return r;
    }

    std::unique_ptr<Navegador> nav;
    MensagensPage* pagina = nullptr;
    QList<ResumoEquipe> equipes;
    QString ativa;
    QStringList escolhidas, criadas;
    QList<std::pair<QString, QStringList>> perguntas;
    QStringList respostas;
    int dialogos = 0;
};

} // namespace

TEST_F(NovaConversaDaEquipe, WithoutATeamTheButtonGoesStraightToTheChannelDialog) {
    carregarCom(Json::array({contaWhats()}));
    abrirPagina();
    tocarNoBotao();
    EXPECT_TRUE(perguntas.isEmpty());
    EXPECT_EQ(dialogos, 1);
}

TEST_F(NovaConversaDaEquipe, OneTeamOffersTheKindsItsPermissionsAndTheAccountsRolesAllow) {
    struct Caso {
        const char* nome;
        QString papelNaConta;
        ResumoEquipe equipe;
        QStringList valores;
    };
    // Together these two rules take both "grupo" and "ia" from a plain member, leaving "cliente"
    // and "direta".
    const QMap<QString, QString> soAdmins{{u"cria_grupo"_s, u"admins"_s}, {u"compartilha"_s, u"admins"_s}};
    const QMap<QString, QString> todos{{u"cria_canal"_s, u"todos"_s}};
    const Caso casos[] = {
        // A member: a channel is for admins unless the team says otherwise.
        {"membro",
         u"dono"_s,
         equipe(u"e1"_s, u"Aurora"_s, u"membro"_s),
         {u"cliente"_s, u"direta"_s, u"grupo"_s, u"ia"_s}},
        {"admin",
         u"dono"_s,
         equipe(u"e1"_s, u"Aurora"_s, u"admin"_s),
         {u"cliente"_s, u"direta"_s, u"grupo"_s, u"canal"_s, u"ia"_s}},
        {"membro restrito",
         u"responder"_s,
         equipe(u"e1"_s, u"Aurora"_s, u"membro"_s, soAdmins),
         {u"cliente"_s, u"direta"_s}},
        {"canal para todos",
         u"dono"_s,
         equipe(u"e1"_s, u"Aurora"_s, u"membro"_s, todos),
         {u"cliente"_s, u"direta"_s, u"grupo"_s, u"canal"_s, u"ia"_s}},
        // No account lets the person reply: no customers entry.
        {"só vê", u"ver"_s, equipe(u"e1"_s, u"Aurora"_s, u"membro"_s), {u"direta"_s, u"grupo"_s, u"ia"_s}},
    };
    // carregarCom runs for the first case alone; the later ones change the account on the server
    // and reload the state that already exists, so that the new role is in place before the page
    // opens.
    bool primeira = true;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Json contas = Json::array({contaWhats(u"whatsapp:1"_s, c.papelNaConta)});
        if (primeira)
            carregarCom(contas);
        else {
            servidor.mensagens.contas = contas;
            aguardar(estado().carregar());
        }
        primeira = false;
        equipes = {c.equipe};
        // The records belong to the fixture and last through every case, so the previous question
        // has to go before the size is checked.
        perguntas.clear();
        abrirPagina();
        tocarNoBotao();
        // respostas is never filled in this test, so the kind choice is always dismissed and its
        // entries are all that is examined.
        ASSERT_EQ(perguntas.size(), 1) << "one team: no team choice";
        EXPECT_EQ(perguntas[0].first, u"Nova conversa · Aurora"_s);
        EXPECT_EQ(valoresDe(perguntas[0].second), c.valores);
        EXPECT_EQ(dialogos, 0) << "dismissed: nothing opens";
        EXPECT_TRUE(escolhidas.isEmpty());
    }
}

TEST_F(NovaConversaDaEquipe, TwoTeamsAskTheTeamFirstThenHandTheKindToTheTeamScreensOrTheChannelFlow) {
    carregarCom(Json::array({contaWhats()}));
    // The second name holds markup characters, which have to reach the menu's label and title
    // exactly as written.
    equipes = {equipe(u"e1"_s, u"Aurora"_s, u"membro"_s), equipe(u"e2"_s, u"<b>Sul</b> & Cia"_s, u"admin"_s)};
    ativa = u"e1"_s;
    abrirPagina();

    // The team choice, then the kind choice dismissed: the chosen team is active anyway.
    respostas = {u"e2"_s};
    tocarNoBotao();
    ASSERT_EQ(perguntas.size(), 2);
    EXPECT_EQ(perguntas[0].first, u"Escolha a equipe"_s);
    EXPECT_EQ(perguntas[0].second, (QStringList{u"e1=Aurora=mensagens-nova-equipe-e1"_s,
                                                u"e2=<b>Sul</b> & Cia=mensagens-nova-equipe-e2"_s}));
    EXPECT_EQ(perguntas[1].first, u"Nova conversa · <b>Sul</b> & Cia"_s);
    EXPECT_EQ(escolhidas, QStringList{u"e2"_s});
    EXPECT_TRUE(criadas.isEmpty());

    // A team kind goes to the team screens for the chosen team.
    perguntas.clear();
    // The active team is e2 by now, so picking e1 also shows that the new conversation goes to the
    // team just chosen.
    respostas = {u"e1"_s, u"grupo"_s};
    tocarNoBotao();
    EXPECT_EQ(criadas, QStringList{u"e1:grupo"_s});
    EXPECT_EQ(escolhidas, (QStringList{u"e2"_s, u"e1"_s}));
    EXPECT_EQ(dialogos, 0);

    // A customer goes to the channel dialog.
    respostas = {u"e2"_s, u"cliente"_s};
    tocarNoBotao();
    EXPECT_EQ(dialogos, 1);
    // Still the one team conversation from the step before: a customer does not pass through the
    // team screens.
    EXPECT_EQ(criadas.size(), 1);

    // Nothing chosen in the team choice: nothing else happens.
    perguntas.clear();
    respostas.clear();
    tocarNoBotao();
    // The team choice is dismissed, so the kind is never asked. The three earlier picks, e2, e1
    // and e2, stay as they were.
    EXPECT_EQ(perguntas.size(), 1);
    EXPECT_EQ(escolhidas.size(), 3);
    EXPECT_EQ(dialogos, 1);
}
