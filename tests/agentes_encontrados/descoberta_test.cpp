// One folder tree walked for agents on a real temporary tree through the local reader: rule
// sets and their inheritance, the depth, agent files and skills, personal mode, MCP names, and
// the budgets and the owner's stop.

#include "agentes_encontrados/descoberta_de_agentes.h"

#include "apoio/tarefa.h"
#include "core/base/relogio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

// An existing file is overwritten, and a missing folder on the way is created. A failed open is
// recorded as a fatal failure but ends only this helper, not the test that called it.
void escrever(const QString& caminho, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(caminho).path());
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << caminho.toStdString();
    f.write(bytes);
}

// Keeps the order of the sources, so comparing the whole list also checks that inherited rules
// stand before the folder's own.
QStringList caminhosDe(const AgenteEncontrado& a) {
    QStringList c;
    for (const FonteDeRegras& f : a.fontes)
        c << f.caminho;
    return c;
}

// Walks a real folder named loja inside the temporary one. Each buscar() call builds a new reader
// and a new walker, so budgets start from zero and a test may add files and walk again.
class Descoberta : public ::testing::Test {
protected:
    void SetUp() override {
        raiz = QDir::cleanPath(pasta.path()) + u"/loja"_s;
        QDir().mkpath(raiz);
        projeto.nome = u"loja"_s;
        projeto.caminho = raiz;
        projeto.dono = u"este"_s;
    }
    QString em(const QString& r) const { return raiz + u'/' + r; }
    // The reader is a local that the walker works through, so the walk is awaited here, before
    // either goes out of scope. An empty continuar means that nobody asks the walk to stop.
    ResultadoDescoberta buscar(bool mcp = true, bool pessoal = false, std::function<bool()> continuar = {}) {
        LeitorLocalDeAgentes leitor(raiz, {});
        DescobertaDeAgentes d(std::move(continuar), leitor, mcp, projeto, pessoal);
        return aguardar(d.buscar());
    }
    // The pointer leads into r, so the result must be kept in a variable for as long as the agent
    // is used. Null means that no agent has that name.
    const AgenteEncontrado* porNome(const ResultadoDescoberta& r, const QString& nome) {
        for (const AgenteEncontrado& a : r.agentes)
            if (a.nome == nome) return &a;
        return nullptr;
    }
    QTemporaryDir pasta;
    QString raiz;
    Projeto projeto;
};

TEST_F(Descoberta, ASubFolderRuleSetIsNamedAfterTheRootAndInheritsItsParents) {
    projeto.apelido = u"Minha loja"_s;
    escrever(em(u"api/AGENTS.md"_s), "api rules");
    escrever(em(u"api/v1/CLAUDE.md"_s), "v1 rules");
    // The folder between has no rules. It gives no agent itself, yet the walk goes on through it
    // and funda still inherits from api.
    QDir().mkpath(em(u"api/vazia/funda"_s));
    escrever(em(u"api/vazia/funda/GEMINI.md"_s), "deep rules");
    const ResultadoDescoberta r = buscar();
    EXPECT_FALSE(r.parcial);
    EXPECT_EQ(r.falhas, 0);
    const AgenteEncontrado* api = porNome(r, u"loja/api"_s);
    ASSERT_TRUE(api) << "named after the root's name, not its nickname";
    // The key inside the project is the folder's relative path plus /regras: api/regras here, and
    // plain /regras for the root, whose relative path is empty.
    EXPECT_EQ(api->id, descoberta::idDeAgente(projeto.identidadeEstavel(), u"api/regras"_s));
    EXPECT_EQ(api->origem, u"PC"_s);
    ASSERT_TRUE(api->projeto);
    // The agent carries a copy of the project pointed at its own folder, not at the root.
    EXPECT_EQ(api->projeto->caminho, raiz + u"/api"_s);
    EXPECT_EQ(caminhosDe(*api), (QStringList{u"api/AGENTS.md"_s}));
    const AgenteEncontrado* v1 = porNome(r, u"loja/api/v1"_s);
    ASSERT_TRUE(v1);
    // Sources run from the outermost folder inward, with the folder's own rules last.
    EXPECT_EQ(caminhosDe(*v1), (QStringList{u"api/AGENTS.md"_s, u"api/v1/CLAUDE.md"_s}));
    EXPECT_FALSE(porNome(r, u"loja/api/vazia"_s)) << "no sources of its own";
    const AgenteEncontrado* funda = porNome(r, u"loja/api/vazia/funda"_s);
    ASSERT_TRUE(funda) << "depth 3 is read";
    EXPECT_EQ(caminhosDe(*funda), (QStringList{u"api/AGENTS.md"_s, u"api/vazia/funda/GEMINI.md"_s}));
    // api, v1 and funda make three. The root has no rules yet, so it gives no agent.
    EXPECT_EQ(r.agentes.size(), 3);

    escrever(em(u"AGENTS.md"_s), "root rules");
    const ResultadoDescoberta comRaiz = buscar();
    const AgenteEncontrado* daRaiz = porNome(comRaiz, u"Minha loja"_s);
    ASSERT_TRUE(daRaiz) << "the root's own rule set takes its display name";
    EXPECT_EQ(daRaiz->id, descoberta::idDeAgente(projeto.identidadeEstavel(), u"/regras"_s));
}

// The root is depth 0, so a/b/c is depth 3 and the last one read. a and a/b hold no rules and give
// nothing, and node_modules and the hidden folder are passed over without counting as failures.
TEST_F(Descoberta, FilesFourLevelsDownAreNeverRead) {
    escrever(em(u"a/b/c/AGENTS.md"_s), "level 3");
    escrever(em(u"a/b/c/d/AGENTS.md"_s), "level 4");
    escrever(em(u"node_modules/AGENTS.md"_s), "skipped");
    escrever(em(u".oculta/AGENTS.md"_s), "skipped");
    const ResultadoDescoberta r = buscar();
    ASSERT_EQ(r.agentes.size(), 1);
    EXPECT_EQ(r.agentes[0].nome, u"loja/a/b/c"_s);
}

TEST_F(Descoberta, AgentFilesAndSkillsBecomeAgentsWithTheFolderSources) {
    escrever(em(u"AGENTS.md"_s), "root");
    escrever(em(u".claude/agents/review.md"_s),
             "---\nname: Code Reviewer\ntools: Read, Grep\n---\nReview.\n");
    escrever(em(u".claude/agents/semnome.md"_s), "Just text.\n");
    // The front matter has no name, so the skill takes the name of its folder, deploy, and not
    // that of the file, which would be SKILL for each of them.
    escrever(em(u".codex/skills/deploy/SKILL.md"_s), "---\ndescription: d\n---\nDeploy.\n");
    escrever(em(u".claude/skills/solto.md"_s), "refused by the allow-list");
    // Zero bytes on purpose: an empty text is a file that was read, unlike a missing one, so it
    // must still appear among the sources.
    escrever(em(u".cursor/rules/estilo.mdc"_s), "");
    const ResultadoDescoberta r = buscar();
    const AgenteEncontrado* revisor = porNome(r, u"Code Reviewer"_s);
    ASSERT_TRUE(revisor);
    EXPECT_EQ(revisor->ferramentas, (QStringList{u"Read"_s, u"Grep"_s}));
    // An agent file gets the root's sources first and its own file last, so the specific text
    // follows the general rules.
    EXPECT_EQ(caminhosDe(*revisor),
              (QStringList{u"AGENTS.md"_s, u".cursor/rules/estilo.mdc"_s, u".claude/agents/review.md"_s}));
    EXPECT_TRUE(porNome(r, u"semnome"_s)) << "a file without a usable name is named after itself";
    EXPECT_TRUE(porNome(r, u"deploy"_s));
    EXPECT_EQ(r.falhas, 1) << "the plain .md inside a skills folder is one refused read";
    EXPECT_TRUE(porNome(r, u"loja"_s)) << "an empty cursor rule still counts as a source";
}

// The same tree holds files for both modes. Only the rules under .claude and the two
// configurations count, and the agents come out with the rule set first and then the servers in
// the order their files are read.
TEST_F(Descoberta, PersonalModeReadsOnlyPersonalFilesAndNineConfigurations) {
    escrever(em(u"AGENTS.md"_s), "not read in personal mode");
    escrever(em(u"sub/AGENTS.md"_s), "never entered");
    escrever(em(u".claude/CLAUDE.md"_s), "personal");
    escrever(em(u".claude.json"_s), R"({"mcpServers":{"pessoal":{}}})");
    escrever(em(u".config/Claude/claude_desktop_config.json"_s), R"({"mcpServers":{"desktop":{}}})");
    const ResultadoDescoberta r = buscar(true, true);
    ASSERT_EQ(r.agentes.size(), 3);
    EXPECT_EQ(caminhosDe(r.agentes[0]), (QStringList{u".claude/CLAUDE.md"_s}));
    EXPECT_EQ(r.agentes[1].nome, u"pessoal"_s);
    EXPECT_EQ(r.agentes[2].nome, u"desktop"_s);
    EXPECT_EQ(buscar(false, true).agentes.size(), 1) << "no MCP names when they are not collected";
}

// A walk does not merge servers by name: the two ids differ, and detalhe tells the entries apart
// by the full path of the configuration that named them.
TEST_F(Descoberta, TwoConfigurationsNamingOneServerGiveTwoReferences) {
    escrever(em(u".mcp.json"_s), R"({"mcpServers":{"github":{"env":{"GITHUB_TOKEN":"x"}}}})");
    escrever(em(u".codex/config.toml"_s), "[mcp_servers.github]\ncommand = \"gh\"\n");
    const ResultadoDescoberta r = buscar();
    ASSERT_EQ(r.agentes.size(), 2);
    EXPECT_NE(r.agentes[0].id, r.agentes[1].id);
    EXPECT_EQ(r.agentes[0].detalhe, raiz + u"/.mcp.json"_s);
    EXPECT_EQ(r.agentes[1].detalhe, raiz + u"/.codex/config.toml"_s);
    for (const AgenteEncontrado& a : r.agentes) {
        EXPECT_TRUE(a.referencia);
        EXPECT_EQ(a.origem, u"MCP"_s);
        EXPECT_FALSE(a.projeto);
    }
}

// Only the value is replaced; the key, the words around it and the line break stay. Both the
// stored source and the joined text from regras() are checked, since either may be shown later.
TEST_F(Descoberta, SecretsInRulesAreRedactedBeforeTheyAreKept) {
    escrever(em(u"AGENTS.md"_s), "deploy with password=hunter2 please\n");
    const ResultadoDescoberta r = buscar();
    ASSERT_EQ(r.agentes.size(), 1);
    EXPECT_EQ(r.agentes[0].fontes[0].texto, u"deploy with password=[SEGREDO OCULTADO]\n"_s);
    EXPECT_FALSE(r.agentes[0].regras().contains(u"hunter2"_s));
}

// A reader of a tree as wide as a test needs, counting what it is asked.
class LeitorDeContagem : public LeitorDeAgentes {
public:
    // Each folder seems to hold the same sub-folders, p0 up to largura - 1. Paths with three
    // slashes are empty, which ends the tree one level below what the walk may enter, and paths
    // with a dot are empty so that .claude and its like do not grow too.
    QCoro::Task<QList<EntradaDeAgente>> listar(QString caminho) override {
        ++listagens;
        // Runs inside the listing, so a test can move the clock forward while the walk is waiting
        // for it.
        if (aoListar) aoListar();
        QList<EntradaDeAgente> e;
        if (caminho.count(u'/') < 3 && !caminho.contains(u'.'))
            for (int i = 0; i < largura; ++i)
                e.append({u"p%1"_s.arg(i), true});
        co_return e;
    }
    QCoro::Task<std::optional<QString>> ler(QString caminho) override {
        ++leituras;
        // Every rule file but CLAUDE.md is there.
        if (caminho.endsWith(u"CLAUDE.md"_s)) co_return std::nullopt;
        co_return QString(conteudo);
    }
    // Zero leaves just the root folder, which is enough for the case of a single oversized file.
    int largura = 0;
    int listagens = 0;
    int leituras = 0;
    QString conteudo = u"r"_s;
    std::function<void()> aoListar;
};

// Each block has its own reader and walker, because the counters and limiteAtingido belong to one
// walk.
TEST(DescobertaOrcamentos, TheWalkStopsAtItsBudgetsAndTheOwnersWord) {
    Projeto p;
    p.nome = u"largo"_s;
    p.caminho = u"/largo"_s;
    {
        LeitorDeContagem l;
        // Forty folders on the first level and 40 × 40 = 1,600 on the second offer far more rule
        // files than the budget of 160.
        l.largura = 40;
        DescobertaDeAgentes d({}, l, false, p);
        const ResultadoDescoberta r = aguardar(d.buscar());
        EXPECT_TRUE(r.parcial);
        EXPECT_TRUE(d.limiteAtingido);
        EXPECT_EQ(d.arquivosLidos, 160);
        EXPECT_GT(l.leituras, 160) << "missing files were asked for but never counted toward the 160";
    }
    {
        LeitorDeContagem l;
        l.largura = 40;
        int vezes = 0;
        // The answer is yes twice and no on the third call. The result is partial, but
        // limiteAtingido stays false, so a stop by the owner can be told from a budget used up.
        DescobertaDeAgentes d([&] { return ++vezes < 3; }, l, false, p);
        const ResultadoDescoberta r = aguardar(d.buscar());
        EXPECT_TRUE(r.parcial);
        EXPECT_FALSE(d.limiteAtingido);
    }
    {
        LeitorDeContagem l;
        // 65,537 is 64 × 1,024 + 1, one byte too many. The file counts as one read, but its bytes
        // are not added and no agent is made from it.
        l.conteudo = QString(65'537, u'a');
        DescobertaDeAgentes d({}, l, false, p);
        const ResultadoDescoberta r = aguardar(d.buscar());
        EXPECT_TRUE(r.parcial) << "a file over 64 KiB is a budget reached";
        EXPECT_EQ(d.arquivosLidos, 1);
        EXPECT_EQ(d.bytesLidos, 0);
        EXPECT_TRUE(r.agentes.isEmpty());
    }
    {
        // Installed before the walker exists, so the whole walk is timed by this clock and no real
        // waiting is needed.
        relogio::RelogioManual& relogio = relogio::RelogioManual::instalar();
        LeitorDeContagem l;
        l.largura = 3;
        // Each listing costs ten seconds, so three of them use up the thirty. Without the time
        // limit, a width of 3 would mean at least 1 + 3 + 9 + 27 = 40 listings.
        l.aoListar = [&] { relogio.avancar(10'000); };
        DescobertaDeAgentes d({}, l, false, p);
        const ResultadoDescoberta r = aguardar(d.buscar());
        relogio::RelogioManual::desinstalar();
        EXPECT_TRUE(r.parcial) << "30 seconds passed";
        EXPECT_LE(l.listagens, 4);
    }
}

} // namespace
