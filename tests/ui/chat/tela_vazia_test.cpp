#include "ui/chat/tela_vazia.h"

#include "apoio/captura.h"
#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/servicos.h"
#include "core/mcp/mcp.h"
#include "core/projetos/projeto.h"
#include "sinapses/sinapses_estado.h"
#include "ui/base/contexto_conversa.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/projeto/projeto_painel.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// The empty screen on a real central state, store and database with one provider.
class TelaDaConversaVazia : public TurnoDoDono {
protected:
    void SetUp() override {
        TurnoDoDono::SetUp();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    void TearDown() override {
        delete tela.data();
        tema::aplicar(tema::Modo::claro, 1.0);
        TurnoDoDono::TearDown();
    }
    TelaVazia* criar(int largura = 900, int altura = 640) {
        TelaVazia::Acoes acoes;
        acoes.porNoCompositor = [this](const QString& t) { postos << t; };
        acoes.abrirAjustes = [this] { ++ajustes; };
        acoes.escolherProjeto = [this](QWidget* contexto) -> QCoro::Task<> {
            contextosDaEscolha << contexto;
            co_return;
        };
        tela = new TelaVazia(std::move(acoes));
        tela->resize(largura, altura);
        tela->show();
        girar();
        return tela;
    }
    void abrir(Conversation c) {
        aguardar(servicos::db().upsertConversation(c));
        estado().conversaAberta().mudarAtual(c);
        estado().conversaAberta().mudarMensagens(QList<Message>{});
        avisarMudancaDosServicos();
        girar();
    }
    void entrar(const QString& nome, bool zu = false) {
        ZuAccount conta;
        conta.id = u"u1"_s;
        conta.name = nome;
        conta.zu_mode = zu;
        estado().sessaoDaConta().definirContaParaTeste(conta);
        Q_EMIT estado().sessaoDaConta().mudou();
        girar();
    }
    QString texto(const char* nome) const {
        auto* l = tela->findChild<QLabel*>(QString::fromLatin1(nome));
        return l && l->isVisibleTo(tela) ? l->text() : QString();
    }
    QStringList modos() const {
        QStringList m;
        if (BifurcacaoDeModo* b = tela->bifurcacao())
            for (EscolhaDeModo* e : b->escolhas())
                m << e->property("modo").toString();
        return m;
    }
    QStringList chips() const {
        QStringList r;
        for (TagSugerida* t : tela->findChildren<TagSugerida*>())
            if (t->isVisibleTo(tela)) r << t->accessibleName();
        return r;
    }

    QPointer<TelaVazia> tela;
    QStringList postos;
    int ajustes = 0;
    QList<QWidget*> contextosDaEscolha;
};

} // namespace

TEST(TelaVaziaRegras, TheFirstNameInvitationsAndSuggestions) {
    struct Caso {
        std::optional<QString> nome;
        const char* esperado;
    };
    for (const Caso& c : QList<Caso>{{u"  Ana   Maria"_s, "Ana"},
                                     {u"Ana"_s, "Ana"},
                                     {u"\tJoão\n Silva"_s, "João"},
                                     {u"   "_s, ""},
                                     {std::nullopt, ""}}) {
        SCOPED_TRACE(c.nome.value_or(u"(none)"_s).toStdString());
        EXPECT_EQ(tela_vazia::nome(c.nome), QString::fromUtf8(c.esperado));
    }
    EXPECT_EQ(tela_vazia::contextoDe(true, true), ContextoVisual::zuSuporte);
    EXPECT_EQ(tela_vazia::contextoDe(false, true), ContextoVisual::vibeCoding);
    EXPECT_EQ(tela_vazia::contextoDe(false, false), ContextoVisual::chatAgent);
    EXPECT_EQ(tela_vazia::convite(ContextoVisual::vibeCoding),
              u"Me conte o que você quer criar, corrigir ou testar."_s);
    EXPECT_EQ(tela_vazia::convite(ContextoVisual::zuSuporte), u"Me conte como a ZU pode ajudar você hoje."_s);
    // Each mode has its four prompts, each left open for the person to complete.
    for (ContextoVisual c :
         {ContextoVisual::zuSuporte, ContextoVisual::chatAgent, ContextoVisual::vibeCoding}) {
        ASSERT_EQ(tela_vazia::sugestoes(c).size(), 4);
        for (const tela_vazia::Sugestao& s : tela_vazia::sugestoes(c))
            EXPECT_TRUE(s.prompt.endsWith(u": "_s)) << s.prompt.toStdString();
    }
    EXPECT_EQ(tela_vazia::sugestoes(ContextoVisual::zuSuporte).at(3).prompt, u"Crie um relatório sobre: "_s);
}

TEST_F(TelaDaConversaVazia, WithoutAProviderOnlyTheKeyButtonWhateverTheMode) {
    estado().provedores().definirProvedores({});
    entrar(u"Ana"_s, true);
    for (bool zu : {false, true}) {
        Conversation c = nova(zu ? u"z"_s : u"c"_s);
        c.zu = zu;
        c.codigo = !zu;
        abrir(c);
        criar();
        EXPECT_EQ(texto("convite"), u"Conecte um provedor para começar"_s);
        auto* botao = tela->findChild<QPushButton*>(u"adicionar-chave"_s);
        ASSERT_TRUE(botao);
        EXPECT_EQ(botao->text(), u"Adicionar chave de API"_s);
        EXPECT_FALSE(tela->bifurcacao());
        EXPECT_TRUE(chips().isEmpty());
        EXPECT_FALSE(tela->findChild<EstadoDaSuperficie*>());
        QTest::mouseClick(botao, Qt::LeftButton);
        delete tela.data();
    }
    EXPECT_EQ(ajustes, 2);
}

TEST_F(TelaDaConversaVazia, TheForkOffersZuAndMcpOnlyWhenTheyExistAndPlainChatEndsTheQuestion) {
    entrar(u"  Ana   Maria"_s);
    criar();
    EXPECT_EQ(texto("saudacao"), u"Lumora, Ana"_s);
    EXPECT_EQ(texto("convite"), u"Como você quer usar o Lumora hoje?"_s);
    EXPECT_EQ(modos(), (QStringList{u"conversar"_s, u"codar"_s}));

    entrar(u"Ana"_s, true);
    ServidorMcp s;
    s.nome = u"Drive"_s;
    s.slugGravado = u"drive"_s;
    s.url = u"https://mcp.example.test/drive"_s;
    servicos::mcp().registrar(s);
    Q_EMIT estado().ajustes().mudou();
    girar();
    EXPECT_EQ(modos(), (QStringList{u"conversar"_s, u"codar"_s, u"zu"_s, u"mcp"_s}));

    // No name: no dangling comma.
    entrar(u"   "_s, true);
    EXPECT_EQ(texto("saudacao"), u"Lumora"_s);

    tela->bifurcacao()->escolhas().first()->tocar();
    ate([&] { return !estado().ajustes().precisaEscolherModo(); });
    girar();
    EXPECT_FALSE(tela->bifurcacao());
    EXPECT_EQ(texto("voce-esta-em"), u"Você está em"_s);
    EXPECT_EQ(texto("convite"), u"Me conte o que você quer conversar, escrever ou entender."_s);
    EXPECT_EQ(chips(), (QStringList{u"Explicar um assunto"_s, u"Escrever ou revisar"_s,
                                    u"Resumir e organizar"_s, u"Planejar uma ideia"_s}));
}

TEST_F(TelaDaConversaVazia, TheForkIsOneColumnBelow620AndAGridFrom620) {
    for (int largura : {619, 620}) {
        BifurcacaoDeModo fork({}, true, true);
        fork.resize(largura, 700);
        fork.show();
        girar();
        const bool grade = largura >= 620;
        EXPECT_EQ(fork.emGrade(), grade) << largura;
        EXPECT_EQ(fork.findChild<QWidget*>(u"lumora-mode-grid"_s) != nullptr, grade) << largura;
        EXPECT_EQ(fork.findChild<QWidget*>(u"lumora-mode-list"_s) != nullptr, !grade) << largura;
        // In the grid every tile is 164 high, two side by side.
        if (grade) {
            EXPECT_EQ(fork.escolhas().at(0)->height(), 164);
            EXPECT_EQ(fork.escolhas().at(0)->y(), fork.escolhas().at(1)->y());
            EXPECT_EQ(fork.heightForWidth(620), 2 * 164 + 14);
        } else {
            EXPECT_LT(fork.escolhas().at(0)->y(), fork.escolhas().at(1)->y());
        }
    }
}

TEST_F(TelaDaConversaVazia, TheForkFollowsTheWindowsWidthWhateverItWasBuiltAtAndAfterAThemeChange) {
    // The fork is laid out for the width the screen has now: not for the one it was first
    // built at, nor for a default width when a theme change rebuilds it.
    struct Caso {
        int antes, depois;
        bool voltaDoTema;
        bool grade;
    };
    const Caso casos[] = {
        {560, 900, false, true}, {900, 560, false, false}, {560, 900, true, true},
        {900, 560, true, false}, {560, 560, true, false},  {900, 900, true, true},
        {900, 899, false, true}, {899, 900, false, true},  {660, 899, false, true},
        {700, 1200, false, true}, {640, 899, true, true},
    };
    entrar(u"Ana"_s);
    for (const Caso& caso : casos) {
        SCOPED_TRACE(testing::Message() << caso.antes << " -> " << caso.depois << (caso.voltaDoTema ? " + tema" : ""));
        criar(caso.antes, 720);
        tela->resize(caso.depois, 720);
        girar();
        if (caso.voltaDoTema) {
            tema::aplicar(tema::Modo::escuro, 1.0);
            girar();
        }
        ASSERT_TRUE(tela->bifurcacao());
        EXPECT_EQ(tela->bifurcacao()->emGrade(), caso.grade);
        auto* conteudo = tela->findChild<QWidget*>(u"lumora-empty-content"_s);
        ASSERT_TRUE(conteudo);
        EXPECT_EQ(conteudo->width(), std::min(caso.depois, tela_vazia::larguraDoConteudo));
        tema::aplicar(tema::Modo::claro, 1.0);
        delete tela.data();
    }
}

TEST_F(TelaDaConversaVazia, AZuChipPutsItsPromptInTheComposerUnsent) {
    entrar(u"Ana Maria"_s, true);
    Conversation c = nova(u"zu"_s);
    c.zu = true;
    abrir(c);
    criar();
    EXPECT_EQ(texto("nome"), u"· Ana"_s);
    EXPECT_EQ(texto("convite"), u"Me conte como a ZU pode ajudar você hoje."_s);
    const QList<TagSugerida*> tags = tela->findChildren<TagSugerida*>();
    TagSugerida* relatorio = nullptr;
    for (TagSugerida* t : tags)
        if (t->accessibleName() == u"Criar um relatório"_s) relatorio = t;
    ASSERT_TRUE(relatorio);
    QTest::mouseClick(relatorio, Qt::LeftButton);
    EXPECT_EQ(postos, QStringList{u"Crie um relatório sobre: "_s});
    EXPECT_TRUE(mensagensDe(u"zu"_s).isEmpty());
}

TEST_F(TelaDaConversaVazia, ACodeChatWithoutAFolderAsksForOneAndACompanionGreets) {
    Conversation c = nova(u"code"_s);
    c.codigo = true;
    abrir(c);
    criar();
    auto* cartao = tela->findChild<EstadoDaSuperficie*>();
    ASSERT_TRUE(cartao);
    EXPECT_EQ(cartao->campos().titulo, u"Escolha a pasta do projeto."_s);
    EXPECT_EQ(cartao->campos().tom, TomDaSuperficie::informativo);
    EXPECT_LE(cartao->width(), 560);
    EXPECT_TRUE(chips().isEmpty());
    ASSERT_TRUE(cartao->botao());
    EXPECT_EQ(cartao->botao()->text(), u"Escolher pasta"_s);
    QTest::mouseClick(cartao->botao(), Qt::LeftButton);
    girar();
    EXPECT_EQ(contextosDaEscolha.size(), 1);
    EXPECT_FALSE(tela_vazia::mostraCompositor(estado().conversaAberta(), estado().ajustes(), servicos::aprender()));

    // With a project the code invitation and its suggestions come back.
    c.projeto = u"site"_s;
    abrir(c);
    EXPECT_FALSE(tela->findChild<EstadoDaSuperficie*>());
    EXPECT_EQ(chips().first(), u"Criar uma funcionalidade"_s);
    EXPECT_TRUE(tela_vazia::mostraCompositor(estado().conversaAberta(), estado().ajustes(), servicos::aprender()));

    Zerudad lia;
    lia.id = u"s1"_s;
    lia.nome = u"Lia"_s;
    servicos::sinapses().registrarParaTeste(lia, u"comp"_s);
    Conversation dela = nova(u"comp"_s);
    dela.origem = u"sinapse"_s;
    abrir(dela);
    EXPECT_EQ(texto("saudacao-da-sinapse"), u"Oi, eu sou Lia."_s);
    EXPECT_TRUE(texto("convite").isEmpty());
    // Without a provider the companion waits: the screen asks for a provider first.
    estado().provedores().definirProvedores({});
    Q_EMIT estado().provedores().mudou();
    girar();
    EXPECT_TRUE(texto("saudacao-da-sinapse").isEmpty());
    EXPECT_EQ(texto("convite"), u"Conecte um provedor para começar"_s);
}

TEST_F(TelaDaConversaVazia, TheCodeTileTurnsCodeOnThenAsksForTheFolder) {
    criar();
    ASSERT_TRUE(tela->bifurcacao());
    tela->bifurcacao()->escolhas().at(1)->tocar();
    ate([&] { return !contextosDaEscolha.isEmpty(); });
    ASSERT_TRUE(estado().conversaAberta().atual());
    EXPECT_TRUE(estado().conversaAberta().atual()->codigo);
    girar();
    ASSERT_TRUE(tela->findChild<EstadoDaSuperficie*>());
    // The chooser that opens by itself hangs from the rebuilt screen's "Escolher pasta", placed
    // by its layout, as when the person presses it, not from the whole screen.
    QWidget* ancora = contextosDaEscolha.last();
    ASSERT_TRUE(ancora);
    EXPECT_EQ(ancora->objectName(), u"acao-do-estado"_s);
    EXPECT_EQ(ancora, tela->findChild<QPushButton*>(u"acao-do-estado"_s));
    EXPECT_GT(ancora->mapTo(tela, QPoint(0, 0)).y(), 0);
}

TEST_F(TelaDaConversaVazia, TheChooserBindsThePickedProjectToTheConversation) {
    Projeto p;
    p.nome = u"site"_s;
    p.caminho = pasta.path();
    servicos::projetos().registrar(p);
    Conversation c = nova(u"code"_s);
    c.codigo = true;
    abrir(c);
    QWidget ancora;
    ancora.resize(800, 600);
    ancora.show();
    girar();
    auto escolha = tela_vazia::escolherProjetoDaConversa(&ancora, &ancora, false, estado().conversaAberta());
    girar();
    auto* linha = ancora.window()->findChild<QWidget*>(u"projeto-site"_s);
    ASSERT_TRUE(linha);
    QTest::mouseClick(linha, Qt::LeftButton);
    aguardar(std::move(escolha));
    ASSERT_TRUE(servicos::projetos().atual());
    EXPECT_EQ(servicos::projetos().atual()->nome, u"site"_s);
    EXPECT_EQ(estado().conversaAberta().atual()->projeto, u"site"_s);
    EXPECT_EQ(aguardar(servicos::db().getConversation(u"code"_s))->projeto, u"site"_s);
}

TEST_F(TelaDaConversaVazia, AsAPersonSeesIt) {
    entrar(u"Ana Maria"_s, true);
    for (bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        const QString sufixo = escuro ? u"-escuro"_s : u"-claro"_s;
        estado().conversaAberta().fechar();
        estado().ajustes().esquecerModoEscolhido(QString());
        avisarMudancaDosServicos();
        for (int largura : {619, 900}) {
            criar(largura, 720);
            ASSERT_TRUE(tela->bifurcacao());
            EXPECT_EQ(tela->bifurcacao()->emGrade(), largura == 900);
            // Nothing is cut: the title fits in the content's width.
            auto* titulo = tela->findChild<QWidget*>(u"titulo-da-tela-vazia"_s);
            ASSERT_TRUE(titulo);
            EXPECT_LE(titulo->sizeHint().width(),
                      tela->findChild<QWidget*>(u"lumora-empty-content"_s)->width());
            apoio::salvarCaptura(tela, u"tela-vazia-bifurcacao-"_s + QString::number(largura) + sufixo);
            delete tela.data();
        }
        Conversation z = nova(u"z"_s + sufixo);
        z.zu = true;
        abrir(z);
        criar(900, 560);
        apoio::salvarCaptura(tela, u"tela-vazia-zu"_s + sufixo);
        delete tela.data();
        Conversation code = nova(u"c"_s + sufixo);
        code.codigo = true;
        abrir(code);
        criar(620, 560);
        apoio::salvarCaptura(tela, u"tela-vazia-pasta"_s + sufixo);
        delete tela.data();
    }
}
