/*
 * Checks which tools a model is offered in a turn, and in what order. The first tests call free
 * functions with hand-built inputs, so each filter can be switched on by itself. The fixture tests
 * then go through the application state, where the same choice depends on the stored MCP
 * selection, the registered servers, the tasks and the provider profile. In those tests, stored
 * settings must be awaited before the offer is asked for. The last test leaves the choice of tools
 * and covers what a live session shows of its running calls.
 */
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/estado_apoio.h"

#include "core/app_state/servicos.h"
#include "core/app_state/turno/ferramentas_do_turno.h"
#include "core/app_state/turno/oferta_de_ferramentas.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/mcp/mcp.h"

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// Description and parameters stay empty because the choice is compared by name alone.
QList<FerramentaSpec> especs(const QStringList& nomes) {
    QList<FerramentaSpec> lista;
    for (const QString& n : nomes)
        lista << FerramentaSpec{n, {}, Json::object()};
    return lista;
}

// Keeps the order of the list, so comparing with an expected list checks the sequence as well as
// the members.
QStringList nomes(const QList<FerramentaSpec>& lista) {
    QStringList r;
    for (const FerramentaSpec& f : lista)
        r << f.nome;
    return r;
}

// Holds at least one name for each filter to act on, in the order the results must keep.
// ver_aparelho appears in no expected list: none of the cases below brings it in.
const QStringList kCatalogo = {u"ler_arquivo"_s,        u"delegar_em_segundo_plano"_s,
                               u"linguagem_simbolos"_s, u"ler_pagina"_s,
                               u"pesquisar_internet"_s, u"ver_aparelho"_s,
                               u"git_push"_s,           u"cancelar_trabalho_em_segundo_plano"_s};

TEST(EscolhaDasFerramentas, FiltrosDoCatalogoEOrdemDaLista) {
    using E = app_state::EntradaDasFerramentas;
    // Builds a new input for each case, so one case's flags can't leak into the next. The MCP,
    // notes and messages lists are always filled, which means that a case where they are missing
    // proves they were filtered out.
    auto base = [] {
        E e;
        e.catalogo = especs(kCatalogo);
        e.mcp = especs({u"mcp__jira__buscar"_s});
        e.cofreDeNotas = especs({u"notas_ler"_s});
        e.mensagens = especs({u"mensagens_ler"_s});
        return e;
    };
    // Each row changes the base input through ajuste and gives the whole expected list. The
    // results show the order of assembly: catalogue first, then MCP, notes, messages, and image
    // generation last.
    const struct {
        const char* nome;
        std::function<void(E&)> ajuste;
        QStringList esperado;
    } casos[] = {
        {"sem web nem linguagem",
         [](E&) {},
         {u"ler_arquivo"_s, u"delegar_em_segundo_plano"_s, u"git_push"_s,
          u"cancelar_trabalho_em_segundo_plano"_s, u"mcp__jira__buscar"_s, u"notas_ler"_s,
          u"mensagens_ler"_s}},
        {"web permitida sem busca: só a leitura de página",
         [](E& e) {
             // Page reading needs only web permission, while pesquisar_internet also needs
             // buscaDisponivel, which stays off here. The language flag is what brings
             // linguagem_simbolos back, in its catalogue position.
             e.webPermitida = true;
             e.servidoresDeLinguagem = true;
         },
         {u"ler_arquivo"_s, u"delegar_em_segundo_plano"_s, u"linguagem_simbolos"_s, u"ler_pagina"_s,
          u"git_push"_s, u"cancelar_trabalho_em_segundo_plano"_s, u"mcp__jira__buscar"_s, u"notas_ler"_s,
          u"mensagens_ler"_s}},
        {"um MCP ativo tira as duas da web",
         [](E& e) {
             // Both web flags are on, so the loss of ler_pagina and pesquisar_internet comes from
             // the active MCP alone. Notes, messages and git_push are untouched by it.
             e.webPermitida = e.buscaDisponivel = e.algumMcpAtivo = true;
             e.gerarImagem = true;
         },
         {u"ler_arquivo"_s, u"delegar_em_segundo_plano"_s, u"git_push"_s,
          u"cancelar_trabalho_em_segundo_plano"_s, u"mcp__jira__buscar"_s, u"notas_ler"_s, u"mensagens_ler"_s,
          u"gerar_imagem"_s}},
        {"MCP exclusivo: segundo plano e MCP",
         [](E& e) {
             // Exclusivity outranks the other flags: gerarImagem is on as in the case before, yet
             // gerar_imagem is gone, together with files, notes and messages.
             e.webPermitida = e.buscaDisponivel = e.algumMcpAtivo = e.mcpExclusivoAtivo = true;
             e.gerarImagem = true;
         },
         {u"delegar_em_segundo_plano"_s, u"cancelar_trabalho_em_segundo_plano"_s, u"mcp__jira__buscar"_s}},
        {"trabalhador em área paralela",
         [](E& e) {
             // With both web flags on and no active MCP, this is the case where the two web tools
             // appear together.
             e.webPermitida = e.buscaDisponivel = true;
             e.segundoPlano = true;
             Tarefa t;
             t.areaParalela = true;
             // The task is captured by value because it is local to this adjustment, while the
             // callback is called later, when the list is chosen.
             e.permiteAoTrabalhador = [t](const QString& n) { return t.permiteFerramenta(n); };
         },
         {u"ler_arquivo"_s, u"ler_pagina"_s, u"pesquisar_internet"_s, u"mcp__jira__buscar"_s, u"notas_ler"_s,
          u"mensagens_ler"_s}},
        {"trabalhador com lista herdada e MCP exclusivo",
         [](E& e) {
             e.segundoPlano = e.algumMcpAtivo = e.mcpExclusivoAtivo = true;
             Tarefa t;
             // The inherited list names delegar_em_segundo_plano and the exclusive MCP case above
             // keeps it, yet it's missing from the result: a background worker doesn't get
             // delegation back through inheritance.
             t.ferramentasHerdadas = QStringList{u"mcp__jira__buscar"_s, u"delegar_em_segundo_plano"_s};
             e.permiteAoTrabalhador = [t](const QString& n) { return t.permiteFerramenta(n); };
         },
         {u"mcp__jira__buscar"_s}},
    };
    for (const auto& c : casos) {
        E e = base();
        c.ajuste(e);
        EXPECT_EQ(nomes(app_state::escolherFerramentasDoTurno(e)), c.esperado) << c.nome;
    }
}

// Of the three pairs checked, only true with true turns the local tools off; either argument alone
// leaves them on.
TEST(EscolhaDasFerramentas, FerramentasLocaisSoSaemEmZuPermitido) {
    EXPECT_FALSE(app_state::deveUsarFerramentasLocais(true, true));
    EXPECT_TRUE(app_state::deveUsarFerramentasLocais(false, true));
    EXPECT_TRUE(app_state::deveUsarFerramentasLocais(true, false));
}

TEST(EscolhaDasFerramentas, GeracaoDeImagemPeloModelo) {
    ProviderProfile p;
    p.id = u"p"_s;
    p.supportsImageGeneration = true;
    // Only an explicit denial refuses. In "negado" the false inside capacidades beats the true
    // beside it, and in "so_no_mapa" the outer key decides because there is no capacidades. In
    // "ordem" geracao_imagem wins over image_generation although it's written second. A value that
    // is not an object, as in "texto", counts as no metadata, just like a model missing from the
    // map.
    p.modelInfo = json::ler(std::string_view(R"({
        "calado": {"contexto": 1000},
        "negado": {"capacidades": {"gera_imagem": false}, "image_generation": true},
        "so_no_mapa": {"images_generation": false},
        "ordem": {"capacidades": {"image_generation": false, "geracao_imagem": true}},
        "texto": 7})"));
    const struct {
        const char* modelo;
        bool pode;
    } casos[] = {{"sem_metadados", true}, {"calado", true}, {"negado", false},
                 {"so_no_mapa", false},   {"ordem", true},  {"texto", true}};
    for (const auto& c : casos)
        EXPECT_EQ(app_state::modeloPodeGerarImagem(p, QString::fromLatin1(c.modelo)), c.pode) << c.modelo;
    // "calado" was accepted above, so the refusal comes from the provider kind. The kind then goes
    // back to openai, which leaves the profile's own flag as the only cause of the second refusal.
    p.kind = ProviderKind::anthropic;
    EXPECT_FALSE(app_state::modeloPodeGerarImagem(p, u"calado"_s));
    p.kind = ProviderKind::openai;
    p.supportsImageGeneration = false;
    EXPECT_FALSE(app_state::modeloPodeGerarImagem(p, u"calado"_s));

    const FerramentaSpec g = app_state::especGerarImagem();
    EXPECT_EQ(g.nome, u"gerar_imagem"_s);
    // Compared as text, so the order of the sizes is fixed too. Only prompt is required, which
    // leaves size optional for the model.
    EXPECT_EQ(json::compacto(g.parametros["properties"]["size"]["enum"]),
              R"(["auto","1024x1024","1536x1024","1024x1536"])");
    EXPECT_EQ(json::compacto(g.parametros["required"]), R"(["prompt"])");
}

class FerramentasDoTurno : public EstadoTeste {
public:
    // The store is opened here because several tests save their MCP selection in it. p1 is the
    // only provider registered; other profiles are built in the tests and passed straight to the
    // calls.
    void SetUp() override {
        EstadoTeste::SetUp();
        abrirStore();
        estado().provedores().definirProvedores({perfil(u"p1"_s)});
        // The real registry: these profiles reach the vendor transports.
        registry::substituirParaTeste(nullptr);
    }
    void TearDown() override { EstadoTeste::TearDown(); }
    // Registers a server and declares its tool list directly, so no MCP process has to run. The
    // slug becomes part of the offered name: "jira" with the tool "buscar" gives
    // mcp__jira__buscar. The copy is returned for tests that need the slug later.
    static ServidorMcp servidor(const char* nome, bool exclusivo = false) {
        ServidorMcp s;
        s.nome = QString::fromLatin1(nome);
        s.exclusivo = exclusivo;
        servicos::mcp().registrar(s);
        servicos::mcp().definirFerramentas(s.slug(), json::ler(std::string_view(
                                                         R"([{"name":"buscar","description":"Busca",
                                                              "inputSchema":{"type":"object"}}])")));
        return s;
    }
};

// Each empty result has one cause: the official account, the ZU flag, or tools set to false for
// that model. The last call uses the same model and conversation with none of them and must give a
// list, which shows the emptiness isn't just the fixture's default.
TEST_F(FerramentasDoTurno, ContaOficialZuEModeloSemFerramentasNaoRecebemNada) {
    ProviderProfile oficial = perfil(u"of"_s);
    oficial.access = ProviderAccess::contaOficial;
    const Conversation c = conversa(u"c"_s);
    EXPECT_TRUE(estado().ofertaDeFerramentas().ferramentasPara(oficial, u"m"_s, c).isEmpty());

    Conversation zu = c;
    zu.zu = true;
    EXPECT_TRUE(estado().ofertaDeFerramentas().ferramentasPara(perfil(u"p1"_s), u"modelo-a"_s, zu).isEmpty());

    ProviderProfile semFerramentas = perfil(u"p1"_s);
    semFerramentas.modelInfo = json::ler(std::string_view(R"({"modelo-a":{"tools":false}})"));
    EXPECT_TRUE(estado().ofertaDeFerramentas().ferramentasPara(semFerramentas, u"modelo-a"_s, c).isEmpty());

    EXPECT_FALSE(estado().ofertaDeFerramentas().ferramentasPara(perfil(u"p1"_s), u"modelo-a"_s, c).isEmpty());
}

// An official account's model gets no list of ours, while the client that takes the bridge
// gets, for it, the conversation's MCP tools and the file tools (also over SSH); a client
// without the bridge, and a ZU conversation, get nothing.
TEST_F(FerramentasDoTurno, UmClienteOficialComPonteRecebeOsMcpsEAsFerramentasDeArquivoParaOSeuRuntime) {
    servidor("jira");
    // Registering a server isn't enough to offer it: the selection is stored per conversation, as
    // a map from conversation id to server slugs.
    ASSERT_TRUE(aguardar(servicos::store().setMcpsPorConversa({{u"c"_s, {u"jira"_s}}})));
    ProviderProfile codex = perfil(u"of"_s);
    codex.access = ProviderAccess::contaOficial;
    codex.runtimeId = u"codex"_s;
    Conversation c = conversa(u"c"_s);
    c.codigo = true;
    EXPECT_TRUE(estado().ofertaDeFerramentas().ferramentasPara(codex, u"m"_s, c).isEmpty());
    const QStringList doRuntime =
        nomes(estado().ofertaDeFerramentas().ferramentasDoRuntime(codex, c, Zona{}));
    EXPECT_TRUE(doRuntime.contains(u"mcp__jira__buscar"_s)) << doRuntime.join(u',').toStdString();
    for (const QString f :
         {u"ler_arquivo"_s, u"escrever_arquivo"_s, u"editar_arquivo"_s, u"remover_arquivo"_s})
        EXPECT_TRUE(doRuntime.contains(f)) << f.toStdString();
    // The bridge hands over file tools but no command execution, so adding rodar_comando to this
    // list would fail here.
    EXPECT_FALSE(doRuntime.contains(u"rodar_comando"_s));
    // Copied from codex so that runtimeId is the only difference, which ties the bridge to the
    // client and not to the kind of account.
    ProviderProfile gemini = codex;
    gemini.runtimeId = u"gemini"_s;
    EXPECT_TRUE(estado().ofertaDeFerramentas().ferramentasDoRuntime(gemini, c, Zona{}).isEmpty());
    Conversation zu = c;
    zu.zu = true;
    EXPECT_TRUE(estado().ofertaDeFerramentas().ferramentasDoRuntime(codex, zu, Zona{}).isEmpty());
    // The two offers don't overlap: a common profile gets its tools from ferramentasPara and none
    // here, while the official one above gets the reverse.
    EXPECT_TRUE(estado().ofertaDeFerramentas().ferramentasDoRuntime(perfil(u"p1"_s), c, Zona{}).isEmpty());
}

TEST_F(FerramentasDoTurno, ServidoresMcpAtivosEExclusivo) {
    servidor("jira");
    const ServidorMcp exclusivo = servidor("notion", true);
    ASSERT_TRUE(aguardar(servicos::store().setMcpsPorConversa({{u"c"_s, {u"jira"_s}}})));
    const Conversation c = conversa(u"c"_s);

    // Both servers are registered but only jira is selected for this conversation, so the notion
    // tool must stay out. The active MCP also removes the two web tools, as in the table above,
    // while ver_tarefas remains.
    const QStringList comJira =
        nomes(estado().ofertaDeFerramentas().ferramentasPara(perfil(u"p1"_s), u"modelo-a"_s, c));
    EXPECT_TRUE(comJira.contains(u"mcp__jira__buscar"_s)) << comJira.join(u',').toStdString();
    EXPECT_FALSE(comJira.contains(u"mcp__notion__buscar"_s));
    EXPECT_FALSE(comJira.contains(u"ler_pagina"_s));
    EXPECT_FALSE(comJira.contains(u"pesquisar_internet"_s));
    EXPECT_TRUE(comJira.contains(u"ver_tarefas"_s));

    // Saving again replaces the conversation's earlier selection, so the jira tool is gone from
    // the next list.
    ASSERT_TRUE(aguardar(servicos::store().setMcpsPorConversa({{u"c"_s, {exclusivo.slug()}}})));
    // The exclusive server speaks alone, beside the background-work tools.
    EXPECT_EQ(nomes(estado().ofertaDeFerramentas().ferramentasPara(perfil(u"p1"_s), u"modelo-a"_s, c)),
              (QStringList{u"delegar_em_segundo_plano"_s, u"ver_trabalhos_em_segundo_plano"_s,
                           u"orientar_trabalho_em_segundo_plano"_s, u"cancelar_trabalho_em_segundo_plano"_s,
                           u"mcp__notion__buscar"_s}));
}

TEST_F(FerramentasDoTurno, OTrabalhadorSoRecebeOQueATarefaPermite) {
    Conversation filha = conversa(u"filha"_s);
    filha.segundoPlano = true;
    Tarefa t;
    t.id = u"t1"_s;
    // This id links the task to the conversation; the worker's limits are found through it.
    t.conversaFilhaId = u"filha"_s;
    // listar_pasta isn't among the tools this conversation would otherwise get, as the longer list
    // below shows, so the inherited list and the offer have nothing in common and the result is
    // empty. Inheriting a name filters the offer and adds nothing to it.
    t.ferramentasHerdadas = QStringList{u"listar_pasta"_s};
    servicos::tarefas().definirParaTeste({t});

    EXPECT_TRUE(
        estado().ofertaDeFerramentas().ferramentasPara(perfil(u"p1"_s), u"modelo-a"_s, filha).isEmpty());
    // A worker without a task of its own gets the tools of a free conversation.
    filha.id = u"outra"_s;
    // Only the id changed, so no task matches any more, while segundoPlano is still true. That is
    // why no background-work tool is in this list.
    EXPECT_EQ(nomes(estado().ofertaDeFerramentas().ferramentasPara(perfil(u"p1"_s), u"modelo-a"_s, filha)),
              (QStringList{u"perguntar_a_pessoa"_s, u"sugerir_novo_chat"_s, u"mandar_para_outro_chat"_s,
                           u"plano_de_trabalho"_s, u"ler_pagina"_s, u"ver_navegador_aberto"_s,
                           u"capturar_navegador"_s, u"agir_no_navegador"_s, u"criar_equipe_de_agentes"_s,
                           u"ver_equipe_de_agentes"_s, u"enviar_mensagem_equipe"_s, u"ver_tarefas"_s,
                           u"parar_tarefa"_s}));
}

TEST_F(FerramentasDoTurno, CapacidadeAusenteContaComoPresente) {
    ProviderProfile p = perfil(u"p1"_s);
    p.modelInfo = json::ler(std::string_view(R"({"modelo-a":{"capacidades":{"visao":false,"audio":true}}})"));
    // The profile must be registered again with its metadata because the query below receives only
    // a conversation and has to find the provider from it.
    estado().provedores().definirProvedores({p});
    const Conversation c = conversa(u"c"_s);
    EXPECT_FALSE(estado().ofertaDeFerramentas().capacidadeDoModeloEm(c, u"visao"_s));
    EXPECT_TRUE(estado().ofertaDeFerramentas().capacidadeDoModeloEm(c, u"audio"_s));
    // "ferramentas" isn't mentioned in the metadata and still answers true, so an incomplete entry
    // doesn't switch a capability off.
    EXPECT_TRUE(estado().ofertaDeFerramentas().capacidadeDoModeloEm(c, u"ferramentas"_s));
    // Vision was denied for modelo-a only; the denial doesn't spread to another model of the same
    // provider.
    EXPECT_TRUE(estado().ofertaDeFerramentas().capacidadeDoModeloEm(conversa(u"c"_s, u"p1"_s, u"outro"_s),
                                                                    u"visao"_s));
}

TEST_F(FerramentasDoTurno, VistasDasChamadasEmCurso) {
    // The calls without an argument read the open conversation, so it has to be set first; those
    // ending in De take the conversation id instead.
    estado().conversaAberta().mudarAtual(conversa(u"c"_s));
    EXPECT_TRUE(estado().sessoesDoTurno().ferramentasIntercaladas().isEmpty());
    EXPECT_FALSE(estado().sessoesDoTurno().escrevendoAgora());

    // This is the session object the views read, so the fields changed through it below show up in
    // the later queries.
    auto s = estado().sessoesDoTurno().sessaoDe(u"c"_s);
    s->ferramentasIntercaladas = {{3, u"ler_arquivo"_s, u"id1"_s, u"Lendo a.txt"_s},
                                  {9, u"escrever_arquivo"_s, u"id2"_s, u"Escrevendo b.txt"_s}};
    s->escrevendoAgora = Json{{"arquivo", "b.txt"}, {"linhas", 4}};
    // Not live yet: nothing shows.
    EXPECT_TRUE(estado().sessoesDoTurno().ferramentasIntercaladasDe(u"c"_s).isEmpty());

    // The calls were filled in before this flag was raised, so the flag alone makes them visible.
    s->gerando = true;
    const auto vistas = estado().sessoesDoTurno().ferramentasIntercaladas();
    ASSERT_EQ(vistas.size(), 2);
    // aposTexto carries the first value of the entry, 9 for the second call, so the views keep
    // both the order and the position of each call.
    EXPECT_EQ(vistas[1].aposTexto, 9);
    EXPECT_EQ(vistas[1].rotulo, u"Escrevendo b.txt"_s);
    EXPECT_EQ(estado().sessoesDoTurno().nomesDeFerramentasEmCursoDe(u"c"_s),
              (QStringList{u"ler_arquivo"_s, u"escrever_arquivo"_s}));
    EXPECT_EQ(json::compacto(*estado().sessoesDoTurno().escrevendoAgoraDe(u"c"_s)),
              R"({"arquivo":"b.txt","linhas":4})");
    // Lowered again so the session isn't left live when the fixture is torn down.
    s->gerando = false;
}

} // namespace
