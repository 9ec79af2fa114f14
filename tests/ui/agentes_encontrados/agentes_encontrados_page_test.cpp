// The found-agents page: what enables its search, a search over real folders, folders added on
// the page, the account changing under a search, partial results, the review dialog of a
// reference, and a use that closes the page; captures light and dark.

#include "ui/agentes_encontrados/agentes_encontrados_page.h"

#include "apoio/captura.h"
#include "apoio/tarefa.h"
#include "ui/base/navegador.h"
#include "ui/base/tema.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Creates the missing parent folders first, then truncates and writes the file. ASSERT_TRUE works
// here because the function returns void; when it fails it leaves only this helper, so the calling
// test carries on with the failure recorded.
void escrever(const QString& caminho, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(caminho).path());
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << caminho.toStdString();
    f.write(bytes);
}

// The name also ends the URL, so servers with different names get different addresses. ligado
// keeps its default; the reference test switches it off by hand.
ServidorMcp servidor(const QString& nome) {
    ServidorMcp s;
    s.nome = nome;
    s.url = u"https://mcp.test/"_s + nome;
    return s;
}

// Feeds the page with callbacks that read the fixture's fields at the moment they are called. A
// test can therefore change an account, a server list or an answer after the page exists, and the
// next call sees the new value. The callbacks hold a pointer to the fixture, so pages and dialogs
// must stay local to the test body and die before it.
class PaginaDeAgentesEncontrados : public ::testing::Test {
protected:
    void SetUp() override {
        tema::aplicar(tema::Modo::claro, 1.0);
        raiz = QDir::cleanPath(pasta.path());
    }
    // The theme outlives a single test and the capture test ends in dark mode, so light is put
    // back for whatever runs next in the process.
    void TearDown() override { tema::aplicar(tema::Modo::claro, 1.0); }
    // Makes a real folder under the temporary root with an AGENTS.md inside, since the search
    // reads the disk. dono is "este", the same value esteAparelho gives, which is what makes
    // daquiMesmo accept the project.
    Projeto local(const QString& nome, const QByteArray& regras = "Siga o guia.\nTestes antes.") {
        Projeto p;
        p.nome = nome;
        p.caminho = raiz + u'/' + nome;
        p.dono = u"este"_s;
        escrever(p.caminho + u"/AGENTS.md"_s, regras);
        return p;
    }
    // Each call builds a new set of callbacks over the same fields, so two pages made in one test
    // share the logs and the answers.
    ServicosDosEncontrados servicos() {
        ServicosDosEncontrados s;
        AnfitriaoDaBusca& b = s.busca;
        b.contaDasConversas = [this] { return conta; };
        b.idDaConta = [this] { return id; };
        // A remote project passes whatever its dono says; a local one must belong to "este".
        b.daquiMesmo = [](const Projeto& p) { return p.remoto() || p.dono == u"este"; };
        b.normalizarDonoLocalLegado = [this](const Projeto& p) {
            // Gives a test a point inside a running search at which to change the state, before
            // the project is handed back.
            if (aoNormalizar) aoNormalizar();
            return p;
        };
        // A null client for every host: no SSH project can be reached in these tests, which is
        // what the partial result relies on.
        b.conexaoSsh = [](const QString&, const QString&, int) { return std::shared_ptr<ClienteSsh>(); };
        b.servidoresMcp = [this] { return servidores; };
        b.ferramentasDe = [](const ServidorMcp&) { return QStringList{u"ler"_s}; };
        b.esteAparelho = [] { return u"este"_s; };
        AnfitriaoDoUso& u = s.uso;
        u.chaveDaConta = [this] { return conta; };
        u.idDaConta = [this] { return id; };
        u.contaDasConversas = [this] { return conta; };
        u.projetosConhecidos = [this] { return projetos; };
        u.porNome = [](const QString&) { return std::optional<Projeto>(); };
        // usos logs the actions in the order they happen, and tests check both presence and
        // position. None of the coroutine fakes contains a co_await, so once started each runs to
        // its end without suspending.
        u.registrarSemAbrir = [this](Projeto p) -> QCoro::Task<> {
            usos << u"registrar:"_s + p.nome;
            co_return;
        };
        // The same rule as the search, so a project that was found is not refused when it is used.
        u.daquiMesmo = b.daquiMesmo;
        // Answers from the flag and not from the disk, so a folder can be reported gone while its
        // files are still there to be searched.
        u.pastaExiste = [this](QString) -> QCoro::Task<bool> { co_return pastaExiste; };
        u.mcpPorSlug = [this](const QString& slug) -> std::optional<ServidorMcp> {
            for (const ServidorMcp& sv : servidores)
                if (sv.slug() == slug) return sv;
            return std::nullopt;
        };
        u.novoChat = [this] { usos << u"novoChat"_s; };
        u.abrirProjeto = [this](Projeto p) { usos << u"abrir:"_s + p.nome; };
        u.fecharProjeto = [this] { usos << u"fechar"_s; };
        u.novaConversa = [this](QString projeto) -> QCoro::Task<Conversation> {
            usos << u"conversa:"_s + projeto;
            // The account is read when the conversation is created, not when the services were
            // built.
            co_return Conversation(u"c1"_s, u"Nova"_s, u"p"_s, u"m"_s, 1, 1, conta);
        };
        u.ligarMcp = [this](ServidorMcp sv, Conversation) -> QCoro::Task<std::optional<QString>> {
            usos << u"mcp:"_s + sv.slug();
            co_return std::nullopt;
        };
        u.gravarConversa = [this](Conversation) -> QCoro::Task<> {
            usos << u"gravar"_s;
            co_return;
        };
        u.salvarPerfil = [this](PerfilAgente p) -> QCoro::Task<> {
            usos << u"perfil:"_s + p.id;
            co_return;
        };
        s.projetoAtual = [] { return std::optional<Projeto>(); };
        s.recentes = [this] { return projetos; };
        s.conhecidos = [] { return QList<Projeto>(); };
        // Keeps just the latest callback, so a new page replaces the one before it. Call mudou
        // only while the page that registered it is alive.
        s.ouvirMudancas = [this](QObject*, std::function<void()> f) { mudou = std::move(f); };
        s.escolherPasta = [this](QWidget*) -> QCoro::Task<std::optional<QString>> {
            co_return pastaEscolhida;
        };
        // A reference gets false whatever respostaDaRevisao holds. Otherwise the answer has three
        // states: true confirms, false cancels and an empty optional stands for a closed dialog.
        // The name and rules are kept so tests can check what the reviewer was shown.
        s.revisar = [this](QWidget*, QString nome, QString regras,
                           bool referencia) -> QCoro::Task<std::optional<bool>> {
            revisados << nome;
            ultimasRegras = regras;
            co_return referencia ? std::optional<bool>(false) : respostaDaRevisao;
        };
        s.fecharTelas = [this](QWidget*) { ++fechamentos; };
        return s;
    }
    QPushButton* botao(QWidget& pagina, const QString& nome) { return pagina.findChild<QPushButton*>(nome); }
    // The wait ends as soon as ocupado() is false, so it depends on click() having made the page
    // busy before returning. A failed ASSERT leaves only this helper, not the test.
    void procurar(AgentesEncontradosPage& pagina) {
        QPushButton* b = botao(pagina, u"agentes-escanear"_s);
        ASSERT_TRUE(b && b->isEnabled());
        b->click();
        ASSERT_TRUE(apoio::girarAte([&] { return !pagina.ocupado(); }, 30'000));
    }
    QStringList textos(QWidget& w) {
        QStringList t;
        // isVisibleTo asks whether the label would show if w were shown, so this also works on a
        // widget that is not on screen and still skips labels hidden inside it.
        for (QLabel* l : w.findChildren<QLabel*>())
            if (l->isVisibleTo(&w)) t << l->text();
        return t;
    }

    QTemporaryDir pasta;
    QString raiz;
    QString conta = u"ana@x.test"_s;
    // Stays the same through all tests; an account change is played by altering conta alone.
    QString id = u"u1"_s;
    QList<Projeto> projetos;
    QList<ServidorMcp> servidores;
    std::function<void()> aoNormalizar;
    std::function<void()> mudou;
    std::optional<QString> pastaEscolhida;
    std::optional<bool> respostaDaRevisao = true;
    bool pastaExiste = true;
    QStringList revisados;
    QString ultimasRegras;
    QStringList usos;
    int fechamentos = 0;
};

TEST_F(PaginaDeAgentesEncontrados, TheSearchButtonFollowsTheTicksAndOptions) {
    projetos = {local(u"loja"_s)};
    AgentesEncontradosPage pagina(servicos());
    QPushButton* b = botao(pagina, u"agentes-escanear"_s);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->text(), u"Procurar agentes"_s);
    EXPECT_TRUE(b->isEnabled()) << "external tools are on at first";
    const struct {
        bool pessoais, servicos, mcp, marcado, habilitado;
    } casos[] = {
        {false, true, false, false, false}, // host services alone
        {false, false, false, false, false},
        {true, false, false, false, true},
        {false, false, false, true, true},
    };
    // The rows run on one page, so each must set all three options and the tick again. Personal
    // agents alone or one ticked project alone enable the button; host services alone do not. The
    // external tools option stays off here because the initial state above already covers it.
    for (const auto& c : casos) {
        pagina.definirOpcoes(c.pessoais, c.servicos, c.mcp);
        pagina.marcar(projetos[0].identidadeEstavel(), c.marcado);
        EXPECT_EQ(b->isEnabled(), c.habilitado) << c.pessoais << c.servicos << c.mcp << c.marcado;
    }
}

TEST_F(PaginaDeAgentesEncontrados, ASearchWithOnlyExternalToolsListsTheConfiguredServers) {
    servidores = {servidor(u"github"_s), servidor(u"banco"_s)};
    // This project is never ticked, so it must add nothing: two servers give exactly two agents.
    projetos = {local(u"loja"_s)};
    AgentesEncontradosPage pagina(servicos());
    pagina.show();
    procurar(pagina);
    ASSERT_EQ(pagina.agentes().size(), 2);
    for (const AgenteEncontrado& a : pagina.agentes()) {
        EXPECT_EQ(a.origem, u"MCP"_s);
        EXPECT_TRUE(pagina.findChild<QWidget*>(u"agente-cartao-"_s + a.id));
        EXPECT_TRUE(botao(pagina, u"agente-usar-"_s + a.id));
    }
    EXPECT_EQ(botao(pagina, u"agentes-escanear"_s)->text(), u"Reescanear"_s);
    EXPECT_FALSE(pagina.findChild<QLabel*>(u"agentes-vazio"_s)->isVisible());
    // The second search starts with results on screen and finds none, so the old cards' agents
    // must give way to the empty notice.
    servidores.clear();
    procurar(pagina);
    EXPECT_TRUE(pagina.findChild<QLabel*>(u"agentes-vazio"_s)->isVisible());
}

TEST_F(PaginaDeAgentesEncontrados, AnAddedFolderIsTickedAndLeavesWhenTheAccountChanges) {
    const Projeto escolhido = local(u"escolhida"_s);
    pastaEscolhida = escolhido.caminho;
    AgentesEncontradosPage pagina(servicos());
    pagina.show();
    botao(pagina, u"agentes-escolher-pasta"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return pagina.pastasAdicionadas().size() == 1; }, 10'000));
    const Projeto& p = pagina.pastasAdicionadas()[0];
    EXPECT_TRUE(p.nome.startsWith(u"escolhida · "_s));
    // The prefix has 12 characters and the suffix 6, so the whole name is 18 long. The suffix
    // itself is not checked, only its length.
    EXPECT_EQ(p.nome.size(), QStringLiteral("escolhida · ").size() + 6);
    EXPECT_EQ(p.dono, u"este"_s);
    EXPECT_TRUE(pagina.selecionados().contains(p.identidadeEstavel()));
    // The condition is never true, so this spins the event loop for the full 50 ms and lets
    // pending updates reach the labels. The result is ignored on purpose.
    apoio::girarAte([] { return false; }, 50);
    EXPECT_TRUE(textos(pagina).contains(u"PC · "_s + escolhido.caminho));
    // With all three options off, the ticked folder is the only source left, hence exactly one
    // agent.
    pagina.definirOpcoes(false, false, false);
    procurar(pagina);
    ASSERT_EQ(pagina.agentes().size(), 1);

    // The account must change before mudou() runs, because the page reads it through the
    // callbacks. The checks after the call do not wait, so the page has to clear itself within it.
    conta = u"bia@x.test"_s;
    ASSERT_TRUE(mudou);
    mudou();
    EXPECT_TRUE(pagina.pastasAdicionadas().isEmpty());
    EXPECT_TRUE(pagina.selecionados().isEmpty());
    EXPECT_TRUE(pagina.agentes().isEmpty());
    EXPECT_FALSE(pagina.buscou());
}

TEST_F(PaginaDeAgentesEncontrados, SwitchingAccountDuringASearchCancelsItAndShowsNothing) {
    projetos = {local(u"a"_s), local(u"b"_s)};
    AgentesEncontradosPage pagina(servicos());
    pagina.show();
    for (const Projeto& p : projetos)
        pagina.marcar(p.identidadeEstavel(), true);
    // The account changes while the first project is being searched; the page drops its
    // search object for a new one at once, while the old one still runs.
    aoNormalizar = [this] {
        aoNormalizar = {};
        conta = u"bia@x.test"_s;
        mudou();
    };
    // Returns once the page itself is idle. Whatever the old search still yields must not reach
    // the new account: no agents, no ticks, no cards, and no error either, since a cancelled
    // search is not a failure.
    procurar(pagina);
    EXPECT_TRUE(pagina.agentes().isEmpty());
    EXPECT_TRUE(pagina.selecionados().isEmpty());
    EXPECT_FALSE(pagina.buscou());
    EXPECT_TRUE(pagina.erro().isEmpty());
    EXPECT_TRUE(pagina.findChildren<QWidget*>(QRegularExpression(u"^agente-cartao-"_s)).isEmpty());
}

TEST_F(PaginaDeAgentesEncontrados, AnUnreachableHostAndAReadableFolderShowTheAgentsAndThePartialNotice) {
    Projeto vps;
    vps.nome = u"vps"_s;
    vps.onde = u"ssh"_s;
    vps.host = u"vps.test"_s;
    vps.usuario = u"ana"_s;
    vps.caminho = u"/srv/app"_s;
    // Not "este", yet the project stays eligible because it is remote.
    vps.dono = u"Nuvem"_s;
    projetos = {vps, local(u"loja"_s)};
    AgentesEncontradosPage pagina(servicos());
    pagina.show();
    EXPECT_TRUE(textos(pagina).contains(u"VPS · Nuvem · /srv/app"_s)) << "another device's name as it is";
    for (const Projeto& p : projetos)
        pagina.marcar(p.identidadeEstavel(), true);
    // Leaves just the two ticked projects: the host gets a null client and fails, the folder gives
    // one agent, and the search counts as partial instead of failing whole.
    pagina.definirOpcoes(false, false, false);
    procurar(pagina);
    ASSERT_EQ(pagina.agentes().size(), 1);
    EXPECT_EQ(pagina.agentes()[0].nome, u"loja"_s);
    EXPECT_TRUE(pagina.parcial());
    EXPECT_TRUE(pagina.findChild<QLabel*>(u"agentes-parcial"_s)->isVisible());
    const QWidget* cartao = pagina.findChild<QWidget*>(u"agente-cartao-"_s + pagina.agentes()[0].id);
    ASSERT_TRUE(cartao);
    const QStringList doCartao = textos(*const_cast<QWidget*>(cartao));
    EXPECT_TRUE(doCartao.contains(u"PC · "_s + projetos[1].caminho));
    EXPECT_TRUE(doCartao.contains(u"AGENTS.md"_s));
}

TEST_F(PaginaDeAgentesEncontrados, AReferenceOpensTheDialogWithOnlyCancel) {
    AgenteEncontrado ref;
    ref.nome = u"github"_s;
    {
        // The name carries markup to prove that the title shows it as plain text. Empty rules must
        // bring up the fallback sentence, and the last argument, true, marks a reference and
        // removes the use button.
        DialogoDoAgenteEncontrado d(u"<b>github</b>"_s, QString(), true);
        EXPECT_FALSE(d.findChild<QPushButton*>(u"revisao-usar"_s));
        ASSERT_TRUE(d.findChild<QPushButton*>(u"revisao-cancelar"_s));
        EXPECT_EQ(d.findChild<QLabel*>(u"regras"_s)->text(), u"Sem regras de texto nesta fonte."_s);
        EXPECT_EQ(d.findChild<QLabel*>(u"titulo"_s)->textFormat(), Qt::PlainText);
    }
    // Through the page: the dialog opens, only "Cancelar" closes it, and nothing is used.
    servidores = {servidor(u"desligado"_s)};
    // A server that is switched off is still listed, but as a reference.
    servidores[0].ligado = false;
    ServicosDosEncontrados s = servicos();
    // Without a reviewer callback the page opens its own dialog, which is the path tested here.
    s.revisar = {};
    AgentesEncontradosPage pagina(s);
    pagina.show();
    procurar(pagina);
    ASSERT_EQ(pagina.agentes().size(), 1);
    ASSERT_TRUE(pagina.agentes()[0].referencia);
    QPushButton* ver = botao(pagina, u"agente-usar-"_s + pagina.agentes()[0].id);
    ASSERT_TRUE(ver);
    EXPECT_EQ(ver->text(), u"Ver referência"_s);
    ver->click();
    DialogoDoAgenteEncontrado* d = nullptr;
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            // d is assigned inside the condition, so when this returns true it points to the
            // visible dialog; the code below uses it.
            for (QWidget* w : QApplication::topLevelWidgets())
                if ((d = qobject_cast<DialogoDoAgenteEncontrado*>(w)) && w->isVisible()) return true;
            return false;
        },
        10'000));
    EXPECT_FALSE(d->findChild<QPushButton*>(u"revisao-usar"_s));
    apoio::salvarCaptura(d, u"agentes_encontrados_referencia_claro"_s);
    d->findChild<QPushButton*>(u"revisao-cancelar"_s)->click();
    // Gives the page time to act on the cancel; without it a wrong use could come after the checks
    // and go unnoticed.
    apoio::girarAte([] { return false; }, 50);
    EXPECT_TRUE(usos.isEmpty());
    EXPECT_EQ(fechamentos, 0);
}

TEST_F(PaginaDeAgentesEncontrados, AUseSavesTheProfileAndClosesThePageAFailureSaysWhy) {
    projetos = {local(u"loja"_s, "password=hunter2\nRevise tudo.")};
    const struct {
        const char* caso;
        bool pastaExiste;
        int fechamentos;
        bool erro;
    } casos[] = {{"used", true, 1, false}, {"folder gone", false, 0, true}};
    for (const auto& c : casos) {
        usos.clear();
        fechamentos = 0;
        pastaExiste = c.pastaExiste;
        AgentesEncontradosPage pagina(servicos());
        pagina.show();
        pagina.marcar(projetos[0].identidadeEstavel(), true);
        pagina.definirOpcoes(false, false, false);
        procurar(pagina);
        ASSERT_EQ(pagina.agentes().size(), 1) << c.caso;
        // A copy, so the id stays valid after the use whatever the page does with its list.
        const AgenteEncontrado a = pagina.agentes()[0];
        botao(pagina, u"agente-usar-"_s + a.id)->click();
        ASSERT_TRUE(apoio::girarAte([&] { return !pagina.ocupado() && !revisados.isEmpty(); }, 10'000));
        // Waits for either outcome, a close or an error, and leaves it to the checks below to say
        // which one was due.
        apoio::girarAte([&] { return fechamentos > 0 || !pagina.erro().isEmpty(); }, 10'000);
        EXPECT_FALSE(ultimasRegras.contains(u"hunter2"_s)) << "the dialog never sees the secret";
        EXPECT_EQ(fechamentos, c.fechamentos) << c.caso;
        EXPECT_EQ(pagina.erro(), c.erro ? QString::fromUtf16(pagina::kErroDoDestino) : QString()) << c.caso;
        EXPECT_EQ(usos.contains(u"perfil:descoberto-"_s + a.id), !c.erro) << c.caso;
        EXPECT_EQ(usos.contains(u"novoChat"_s), !c.erro) << c.caso;
        // Holds in both cases: the project is registered before the missing folder stops the use.
        // value(0) gives an empty string on an empty list, so a missing entry fails the check
        // instead of crashing.
        EXPECT_EQ(usos.value(0), u"registrar:loja"_s) << c.caso;
    }
}

// A profile saved earlier is reviewed with its own prompt and used without registering again.
TEST_F(PaginaDeAgentesEncontrados, ASavedFoundProfileIsReviewedAndUsed) {
    projetos = {local(u"loja"_s)};
    AgenteEncontrado a;
    a.id = u"abc"_s;
    a.nome = u"loja"_s;
    a.origem = u"PC"_s;
    a.projeto = projetos[0];
    a.fontes = {{u"AGENTS.md"_s, u"Siga o guia."_s}};
    // Built straight from the agent, with no search, so its systemPrompt can be compared with what
    // the reviewer receives.
    const PerfilAgente perfil = a.perfil(conta, 1);
    const struct {
        const char* caso;
        std::optional<bool> resposta;
        bool pastaExiste;
        bool usado;
    } casos[] = {
        {"confirmed", true, true, true},
        {"cancelled", false, true, false},
        {"closed", std::nullopt, true, false},
        {"unavailable", true, false, false},
    };
    for (const auto& c : casos) {
        usos.clear();
        // Must be emptied for each case, because the check below expects exactly one review.
        revisados.clear();
        fechamentos = 0;
        respostaDaRevisao = c.resposta;
        pastaExiste = c.pastaExiste;
        // Any widget will do as the parent; this path needs no page.
        QWidget tela;
        tela.show();
        apoio::aguardar(pagina::abrirPerfilEncontrado(&tela, perfil, servicos()));
        EXPECT_EQ(revisados, QStringList{u"loja"_s}) << c.caso;
        EXPECT_EQ(ultimasRegras, perfil.systemPrompt) << c.caso;
        EXPECT_EQ(usos.contains(u"perfil:descoberto-abc"_s), c.usado) << c.caso;
        EXPECT_FALSE(usos.contains(u"registrar:loja"_s)) << c.caso;
        EXPECT_EQ(fechamentos, c.usado ? 1 : 0) << c.caso;
    }
}

TEST_F(PaginaDeAgentesEncontrados, CapturesLightAndDark) {
    servidores = {servidor(u"github"_s)};
    Projeto vps;
    vps.nome = u"vps"_s;
    vps.onde = u"ssh"_s;
    vps.host = u"vps.test"_s;
    vps.usuario = u"ana"_s;
    vps.caminho = u"/srv/app"_s;
    const Projeto loja =
        local(u"loja"_s, "---\nname: x\n---\n# Regras da loja\nUse português nas mensagens de commit.\n"
                         "Rode os testes antes de cada entrega e descreva o que mudou.\n");
    // With AGENTS.md and .mcp.json this gives the folder three kinds of source, so the captures
    // show varied cards.
    escrever(loja.caminho + u"/.claude/agents/review.md"_s,
             "---\nname: Code Reviewer\ntools: Read, Grep, Bash\n---\nRevise diffs e aponte riscos.\n");
    escrever(loja.caminho + u"/.mcp.json"_s, R"({"mcpServers":{"postgres":{}}})");
    projetos = {loja, vps};
    for (const bool escuro : {false, true}) {
        // Applied before the page and the dialog are built, so both are created under the theme
        // being captured.
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        const QString sufixo = escuro ? u"_escuro"_s : u"_claro"_s;
        // One wide and one narrow layout. Each pass uses a new page, and the name joins width and
        // theme, as in agentes_encontrados_480_escuro, so no capture overwrites another.
        for (const int largura : {1000, 480}) {
            AgentesEncontradosPage pagina(servicos());
            pagina.resize(largura, 1400);
            pagina.show();
            for (const Projeto& p : projetos)
                pagina.marcar(p.identidadeEstavel(), true);
            // The button is optional: when it is absent, the capture goes on without opening the
            // preview.
            if (auto* abrir = pagina.findChild<QAbstractButton*>(u"agentes-previa-abrir"_s)) abrir->click();
            procurar(pagina);
            apoio::girarAte([] { return false; }, 50);
            EXPECT_TRUE(apoio::cortados(&pagina).isEmpty())
                << apoio::cortados(&pagina).join(u" | "_s).toStdString();
            apoio::salvarCaptura(&pagina, u"agentes_encontrados_"_s + QString::number(largura) + sufixo);
        }
        DialogoDoAgenteEncontrado d(u"Code Reviewer"_s,
                                    u"## .claude/agents/review.md\nRevise diffs e aponte riscos."_s, false);
        d.show();
        apoio::girarAte([] { return false; }, 50);
        apoio::salvarCaptura(&d, u"agentes_encontrados_revisao"_s + sufixo);
    }
}

} // namespace
