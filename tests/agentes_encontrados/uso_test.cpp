// "Usar este agente": the found folder registered as a project, the destination checked
// before anything is created, the new conversation's settings, the server switched on, the
// profile saved last, and the account checked between the steps.

#include "agentes_encontrados/uso_de_agente.h"

#include "apoio/tarefa.h"
#include "core/base/erros.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

template <typename F> QString codigoDe(F&& chamada) {
    try {
        chamada();
    } catch (const ErroDeEstado& e) {
        return e.mensagem();
    } catch (...) {
        return u"outro"_s;
    }
    return QString();
}

class Uso : public ::testing::Test {
public:
    void SetUp() override {
        raiz.nome = u"loja"_s;
        raiz.caminho = u"/home/ana/loja"_s;
        raiz.dono = u"este"_s;
        h.chaveDaConta = [this] { return chave; };
        h.idDaConta = [] { return u"u1"_s; };
        h.contaDasConversas = [this] { return chave; };
        h.projetosConhecidos = [this] { return conhecidos; };
        h.porNome = [this](const QString& nome) -> std::optional<Projeto> {
            for (const Projeto& p : conhecidos)
                if (p.nome == nome) return p;
            return std::nullopt;
        };
        h.registrarSemAbrir = [this](Projeto p) -> QCoro::Task<> {
            passos << u"registrar:"_s + p.nome;
            conhecidos.prepend(p);
            co_return;
        };
        h.daquiMesmo = [](const Projeto& p) { return p.remoto() || p.dono == u"este"; };
        h.sshConectado = [this](const QString&, const QString&, int) { return sshVivo; };
        h.pastaExiste = [this](QString) -> QCoro::Task<bool> { co_return pastaExiste; };
        h.mcpPorSlug = [this](const QString& slug) -> std::optional<ServidorMcp> {
            for (const ServidorMcp& s : servidores)
                if (s.slug() == slug) return s;
            return std::nullopt;
        };
        h.provedorExiste = [](const QString& id) { return id == u"openai"; };
        h.novoChat = [this] { passos << u"novoChat"_s; };
        h.abrirProjeto = [this](Projeto p) { passos << u"abrir:"_s + p.nome; };
        h.fecharProjeto = [this] { passos << u"fechar"_s; };
        h.novaConversa = [this](QString projeto) -> QCoro::Task<Conversation> {
            passos << u"conversa:"_s + projeto;
            if (aoCriar) aoCriar();
            Conversation c(u"c1"_s, u"Nova"_s, u"padrao"_s, u"m"_s, 1, 1, chave);
            c.projeto = projeto;
            co_return c;
        };
        h.ligarMcp = [this](ServidorMcp s, Conversation) -> QCoro::Task<std::optional<QString>> {
            passos << u"mcp:"_s + s.slug();
            co_return recusaDoMcp;
        };
        h.gravarConversa = [this](Conversation c) -> QCoro::Task<> {
            gravada = c;
            passos << u"gravar"_s;
            co_return;
        };
        h.salvarPerfil = [this](PerfilAgente p) -> QCoro::Task<> {
            salvo = p;
            passos << u"perfil"_s;
            co_return;
        };
        h.recarregarConversas = [this]() -> QCoro::Task<> {
            passos << u"recarregar"_s;
            co_return;
        };
        conhecidos = {raiz};
    }
    // The rule set of the sub-folder "api" of the root, as the walk makes it.
    AgenteEncontrado daSubpasta(const QString& regras = u"regras da api"_s) const {
        Projeto api = raiz;
        api.nome = u"loja/api"_s;
        api.caminho = u"/home/ana/loja/api"_s;
        AgenteEncontrado a;
        a.id = descoberta::idDeAgente(raiz.identidadeEstavel(), u"api/regras"_s);
        a.nome = u"loja/api"_s;
        a.origem = u"PC"_s;
        a.projeto = api;
        a.fontes = {{u"api/AGENTS.md"_s, regras}};
        return a;
    }
    AnfitriaoDoUso h;
    Projeto raiz;
    QList<Projeto> conhecidos;
    QList<ServidorMcp> servidores;
    QString chave = u"ana@x.test"_s;
    bool sshVivo = true;
    bool pastaExiste = true;
    std::optional<QString> recusaDoMcp;
    std::function<void()> aoCriar;
    QStringList passos;
    std::optional<Conversation> gravada;
    std::optional<PerfilAgente> salvo;
};

TEST_F(Uso, ASubFolderRuleSetOpensItsNewConversationInThatFolder) {
    const AgenteEncontrado a = daSubpasta();
    aguardar(servico::registrarDestinoEncontrado(h, a));
    const Conversation c = aguardar(servico::usarPerfilEncontrado(h, a.perfil(chave, 5)));
    EXPECT_EQ(passos, (QStringList{u"registrar:loja/api"_s, u"novoChat"_s, u"abrir:loja/api"_s,
                                   u"conversa:loja/api"_s, u"gravar"_s, u"perfil"_s, u"recarregar"_s}));
    ASSERT_TRUE(gravada);
    EXPECT_EQ(gravada->systemPrompt, a.regras());
    EXPECT_EQ(gravada->title, u"loja/api"_s);
    EXPECT_EQ(gravada->origem, u"Agentes encontrados"_s);
    EXPECT_TRUE(gravada->tituladaPorIa);
    EXPECT_EQ(gravada->projeto, u"loja/api"_s);
    EXPECT_EQ(c.id, gravada->id);
    ASSERT_TRUE(salvo);
    EXPECT_EQ(salvo->id, u"descoberto-"_s + a.id);
}

TEST_F(Uso, AServerEntryOpensAConversationWithoutProjectAndTheServerOn) {
    ServidorMcp s;
    s.nome = u"GitHub"_s;
    s.slugGravado = u"github"_s;
    s.url = u"https://mcp.test"_s;
    servidores = {s};
    AgenteEncontrado a;
    a.id = descoberta::idDeAgente(u"mcp"_s, u"github"_s);
    a.nome = u"GitHub"_s;
    a.origem = u"MCP"_s;
    a.mcpSlug = u"github"_s;
    a.ferramentas = {u"mcp__github__issues"_s};
    aguardar(servico::registrarDestinoEncontrado(h, a));
    aguardar(servico::usarPerfilEncontrado(h, a.perfil(chave, 5)));
    EXPECT_EQ(passos, (QStringList{u"novoChat"_s, u"fechar"_s, u"conversa:"_s, u"mcp:github"_s, u"gravar"_s,
                                   u"perfil"_s, u"recarregar"_s}));
    ASSERT_TRUE(salvo);
    EXPECT_EQ(salvo->ferramentasPermitidas, std::optional<QStringList>(a.ferramentas));
}

TEST_F(Uso, RefusalsBeforeTheChatChangeNothing) {
    const struct {
        const char* caso;
        std::function<void(Uso&, PerfilAgente&)> preparar;
        QString codigo;
    } casos[] = {
        {"another account's profile", [](Uso&, PerfilAgente& p) { p.conta = u"bia@x.test"_s; }, u"conta"_s},
        {"conversations' owner differs",
         [](Uso& u, PerfilAgente&) { u.h.contaDasConversas = [] { return u"bia"_s; }; }, u"conta"_s},
        {"unknown destination",
         [](Uso&, PerfilAgente& p) { p.destinoDescoberto[u"projeto_id"_s] = u"nenhum"_s; }, u"destino"_s},
        {"folder gone", [](Uso& u, PerfilAgente&) { u.pastaExiste = false; }, u"destino"_s},
        {"project id of another place", [](Uso&, PerfilAgente& p) { p.projetoId = u"outro"_s; },
         u"destino"_s},
        {"missing server", [](Uso&, PerfilAgente& p) { p.destinoDescoberto[u"mcp_slug"_s] = u"sumiu"_s; },
         u"mcp"_s},
        {"nothing to open",
         [](Uso&, PerfilAgente& p) {
             p.destinoDescoberto[u"projeto_id"_s].clear();
             p.destinoDescoberto[u"mcp_slug"_s].clear();
         },
         u"destino"_s},
        {"inside a companion's fence",
         [](Uso& u, PerfilAgente&) { u.h.naCercaDaSinapse = [] { return true; }; }, u"conta"_s},
    };
    for (const auto& c : casos) {
        SetUp();
        passos.clear();
        pastaExiste = true;
        h.naCercaDaSinapse = {};
        PerfilAgente p = daSubpasta().perfil(chave, 1);
        conhecidos << daSubpasta().projeto.value();
        c.preparar(*this, p);
        EXPECT_EQ(codigoDe([&] { aguardar(servico::usarPerfilEncontrado(h, p)); }), c.codigo) << c.caso;
        EXPECT_TRUE(passos.isEmpty()) << c.caso;
    }
}

TEST_F(Uso, AnSshAgentWhoseHostIsGoneFailsBeforeAnyChat) {
    Projeto vps;
    vps.nome = u"vps"_s;
    vps.onde = u"ssh"_s;
    vps.host = u"vps.test"_s;
    vps.usuario = u"ana"_s;
    vps.caminho = u"/srv"_s;
    conhecidos = {vps};
    sshVivo = false;
    AgenteEncontrado a;
    a.id = u"abc"_s;
    a.nome = u"vps"_s;
    a.origem = u"VPS"_s;
    a.projeto = vps;
    EXPECT_EQ(codigoDe([&] { aguardar(servico::usarPerfilEncontrado(h, a.perfil(chave, 1))); }),
              u"ssh_desconectado"_s);
    EXPECT_TRUE(passos.isEmpty());
}

TEST_F(Uso, AKnownNameOfAnotherPlaceIsAmbiguousAndNothingIsCreated) {
    Projeto outro;
    outro.nome = u"loja/api"_s;
    outro.caminho = u"/outro/lugar"_s;
    outro.dono = u"este"_s;
    conhecidos << outro;
    EXPECT_EQ(codigoDe([&] { aguardar(servico::registrarDestinoEncontrado(h, daSubpasta())); }),
              u"nome_ambiguo"_s);
    EXPECT_TRUE(passos.isEmpty());
}

TEST_F(Uso, LaterSteps) {
    // A switch of account once the conversation exists stops before anything is stored.
    aguardar(servico::registrarDestinoEncontrado(h, daSubpasta()));
    aoCriar = [this] { chave = u"bia@x.test"_s; };
    EXPECT_EQ(codigoDe([&] {
                  aguardar(servico::usarPerfilEncontrado(h, daSubpasta().perfil(u"ana@x.test"_s, 1)));
              }),
              u"conta"_s);
    EXPECT_FALSE(gravada);
    EXPECT_FALSE(salvo);
    aoCriar = {};
    chave = u"ana@x.test"_s;

    // A fixed model needs its provider.
    PerfilAgente fixo = daSubpasta().perfil(chave, 1);
    fixo.modoModelo = ModeloPerfilAgente::fixo;
    fixo.provedorId = u"sumiu"_s;
    EXPECT_EQ(codigoDe([&] { aguardar(servico::usarPerfilEncontrado(h, fixo)); }), u"provedor"_s);
    fixo.provedorId = u"openai"_s;
    fixo.modelo = u"gpt-x"_s;
    aguardar(servico::usarPerfilEncontrado(h, fixo));
    ASSERT_TRUE(gravada);
    EXPECT_EQ(gravada->providerId, u"openai"_s);
    EXPECT_EQ(gravada->model, u"gpt-x"_s);

    // Rules over 60,000 characters reach the conversation in their cut form.
    const AgenteEncontrado longo = daSubpasta(QString(70'000, u'r'));
    aguardar(servico::usarPerfilEncontrado(h, longo.perfil(chave, 1)));
    EXPECT_EQ(gravada->systemPrompt.size(),
              60'000 + QStringLiteral("\n\n[… regras cortadas no limite]").size());
    EXPECT_TRUE(gravada->systemPrompt.endsWith(u"[… regras cortadas no limite]"_s));
}

} // namespace
