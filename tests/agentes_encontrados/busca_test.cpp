// The search across projects: the first eight, unreachable SSH projects as failures, the
// configured MCP servers merged over the names found in files, de-duplication, cancellation,
// an account change, the companion's fence and the host probe's output.

#include "agentes_encontrados/busca_de_agentes.h"

#include "apoio/sshd_local.h"
#include "apoio/tarefa.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/base/erros.h"
#include "core/ssh/chaves_conhecidas.h"
#include "core/terminal/terminal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

// The parent folders are made first, so a test can name a nested path at once. ASSERT_TRUE leaves
// only this function: the failure is recorded, but the calling test goes on. The bytes reach the
// disk when f is destroyed on return, before any search reads them.
void escrever(const QString& caminho, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(caminho).path());
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << caminho.toStdString();
    f.write(bytes);
}

// By default the entry is switched on and is no local reference, so a test spells out only the
// flag it is about.
ServidorMcp servidor(const QString& nome, bool ligado = true, bool referencia = false) {
    ServidorMcp s;
    s.nome = nome;
    s.url = u"https://mcp.test/"_s + nome;
    s.ligado = ligado;
    s.referenciaLocal = referencia;
    return s;
}

// The host hooks capture this and read conta, id and servidores when called, so a test can change
// an account or the server list after SetUp, even in the middle of a search. Tests replace whole
// hooks before they build the search.
class Busca : public ::testing::Test {
protected:
    void SetUp() override {
        h.contaDasConversas = [this] { return conta; };
        h.idDaConta = [this] { return id; };
        // Each project counts as being on this device unless a test replaces this hook, so its
        // folder is read straight from the disk.
        h.daquiMesmo = [](const Projeto&) { return true; };
        // The project comes back unchanged. The call is used as a foothold inside a running
        // search: aoNormalizar, when set, runs there and can cancel or switch accounts at a chosen
        // moment.
        h.normalizarDonoLocalLegado = [this](const Projeto& p) {
            if (aoNormalizar) aoNormalizar();
            return p;
        };
        h.servidoresMcp = [this] { return servidores; };
        // The second tool carries the server's name, so for github the list is ler and
        // listar_github, and an expectation shows which server was asked.
        h.ferramentasDe = [](const ServidorMcp& s) { return QStringList{u"ler"_s, u"listar_"_s + s.nome}; };
    }
    // Writes one AGENTS.md into the new folder, so a project made here gives exactly one agent,
    // named after the project. Expected counts in the tests rest on that.
    Projeto local(const QString& nome, const QByteArray& regras = "regras") {
        Projeto p;
        p.nome = nome;
        p.caminho = QDir::cleanPath(pasta.path()) + u'/' + nome;
        p.dono = u"este"_s;
        escrever(p.caminho + u"/AGENTS.md"_s, regras);
        return p;
    }
    QTemporaryDir pasta;
    AnfitriaoDaBusca h;
    QString conta = u"ana@x.test"_s;
    QString id = u"u1"_s;
    QList<ServidorMcp> servidores;
    std::function<void()> aoNormalizar;
};

// Nine projects are one more than the limit. p8 is left out without being tried, which makes the
// result partial but adds no failure.
TEST_F(Busca, OnlyTheFirstEightProjectsAreSearchedAndTheResultIsPartial) {
    QList<Projeto> projetos;
    for (int i = 0; i < 9; ++i)
        projetos << local(u"p%1"_s.arg(i));
    BuscaDeAgentes busca(h);
    const ResultadoDescoberta r = aguardar(busca.buscar(projetos, false));
    EXPECT_EQ(r.agentes.size(), 8);
    EXPECT_TRUE(r.parcial);
    EXPECT_EQ(r.falhas, 0);
    for (const AgenteEncontrado& a : r.agentes)
        EXPECT_NE(a.nome, u"p8"_s);
    // Exactly eight, p0 to p7, is still a complete search. The unnamed search object lives until
    // the end of the whole expression, so it outlasts the task awaited in it.
    EXPECT_FALSE(aguardar(BuscaDeAgentes(h).buscar(projetos.mid(0, 8), false)).parcial);
}

// Three different reasons give one failure each: an SSH project with no connection, a project of
// the kind "rede", and a folder owned by another device. The good project stands last, which
// proves that earlier failures do not end the loop.
TEST_F(Busca, UnreachableProjectsFailOneByOneAndTheRestIsSearched) {
    Projeto ssh;
    ssh.nome = u"vps"_s;
    ssh.onde = u"ssh"_s;
    ssh.host = u"127.0.0.1"_s;
    ssh.usuario = u"ana"_s;
    ssh.caminho = u"/srv"_s;
    Projeto rede;
    rede.nome = u"rede"_s;
    rede.onde = u"rede"_s;
    // local() really creates this folder and its rules, so only the changed owner can keep it out
    // of the result, not a missing file.
    Projeto outroAparelho = local(u"alheio"_s);
    outroAparelho.dono = u"outro"_s;
    h.daquiMesmo = [](const Projeto& p) { return p.dono == u"este"; };
    // A null client means there is no open connection to the host; the search counts that as a
    // failure of the project.
    h.conexaoSsh = [](const QString&, const QString&, int) { return std::shared_ptr<ClienteSsh>(); };
    BuscaDeAgentes busca(h);
    const ResultadoDescoberta r = aguardar(busca.buscar({ssh, rede, outroAparelho, local(u"bom"_s)}, false));
    EXPECT_EQ(r.falhas, 3);
    ASSERT_EQ(r.agentes.size(), 1);
    EXPECT_EQ(r.agentes[0].nome, u"bom"_s);
}

// github is both in the file and configured, postgres only in the file. The name from the file is
// dropped, not updated in place: github comes after postgres, among the configured servers, which
// keep their own order at the end.
TEST_F(Busca, ConfiguredServersReplaceTheNamesFoundInFiles) {
    servidores = {servidor(u"github"_s), servidor(u"desligado"_s, false), servidor(u"alheio"_s, true, true)};
    Projeto p = local(u"app"_s);
    escrever(p.caminho + u"/.mcp.json"_s, R"({"mcpServers":{"github":{},"postgres":{}}})");
    BuscaDeAgentes busca(h);
    const ResultadoDescoberta r = aguardar(busca.buscar({p}));
    QStringList nomes;
    for (const AgenteEncontrado& a : r.agentes)
        nomes << a.nome;
    EXPECT_EQ(nomes, (QStringList{u"app"_s, u"postgres"_s, u"github"_s, u"desligado"_s, u"alheio"_s}));
    const AgenteEncontrado& github = r.agentes[2];
    // The id comes from "mcp" and the server's name alone, with no project or file path in it, so
    // it stays the same whichever projects are searched.
    EXPECT_EQ(github.id, descoberta::idDeAgente(u"mcp"_s, u"github"_s));
    EXPECT_EQ(github.mcpSlug, u"github"_s);
    EXPECT_FALSE(github.referencia);
    // Tool names are joined as mcp, slug and tool with double underscores: ler on github becomes
    // mcp__github__ler.
    EXPECT_EQ(github.ferramentas, (QStringList{u"mcp__github__ler"_s, u"mcp__github__listar_github"_s}));
    EXPECT_TRUE(r.agentes[3].referencia) << "switched off";
    EXPECT_TRUE(r.agentes[4].referencia) << "a local reference entry";

    // Configured servers do not depend on projects: an empty project list still gives all three.
    const ResultadoDescoberta soServidores = aguardar(BuscaDeAgentes(h).buscar({}));
    EXPECT_EQ(soServidores.agentes.size(), 3);
    const ResultadoDescoberta semMcp = aguardar(BuscaDeAgentes(h).buscar({p}, false));
    ASSERT_EQ(semMcp.agentes.size(), 1) << "no MCP names and no servers with the option off";
    EXPECT_EQ(semMcp.agentes[0].nome, u"app"_s);
}

// aDeNovo differs from a only in its nickname, which is not part of the agent's identity, so both
// give the same id. The list a, b, a ends as two entries, with the later value written over the
// first position.
TEST_F(Busca, TheSameAgentTwiceStaysWhereItFirstAppeared) {
    Projeto a = local(u"a"_s);
    Projeto b = local(u"b"_s);
    Projeto aDeNovo = a;
    aDeNovo.apelido = u"A de novo"_s;
    const ResultadoDescoberta r = aguardar(BuscaDeAgentes(h).buscar({a, b, aDeNovo}, false));
    ASSERT_EQ(r.agentes.size(), 2);
    EXPECT_EQ(r.agentes[0].nome, u"A de novo"_s) << "its first place, its last value";
    EXPECT_EQ(r.agentes[1].nome, u"b"_s);
}

// Each case strikes on the second call of the normalising hook, with three projects in hand. What
// was found until then is thrown away, so agents of one account never show up under another; the
// stop is reported as partial, not as a failure.
TEST_F(Busca, ACancelledSearchOrAnAccountChangeReturnsNothing) {
    const QList<Projeto> projetos{local(u"a"_s), local(u"b"_s), local(u"c"_s)};
    const struct {
        const char* caso;
        std::function<void(BuscaDeAgentes&)> noSegundo;
    } casos[] = {
        {"cancelled", [](BuscaDeAgentes& b) { b.cancelar(); }},
        {"conversations' owner changed", [this](BuscaDeAgentes&) { conta = u"bia@x.test"_s; }},
        {"signed out", [this](BuscaDeAgentes&) { id.clear(); }},
    };
    for (const auto& c : casos) {
        // The previous case may have changed these members, which the hooks read, so each round
        // starts again from the same signed-in account.
        conta = u"ana@x.test"_s;
        id = u"u1"_s;
        BuscaDeAgentes busca(h);
        int vezes = 0;
        // The lambda holds references to vezes, busca and c, which last for one round only; it is
        // replaced in the next round before a search runs.
        aoNormalizar = [&] {
            if (++vezes == 2) c.noSegundo(busca);
        };
        const ResultadoDescoberta r = aguardar(busca.buscar(projetos, true));
        EXPECT_TRUE(r.agentes.isEmpty()) << c.caso;
        EXPECT_TRUE(r.parcial) << c.caso;
        EXPECT_EQ(r.falhas, 0) << c.caso;
    }
    // The last lambda still refers to locals that are gone, and the search below calls the same
    // hook, so it has to be emptied first.
    aoNormalizar = {};
    BuscaDeAgentes cancelada(h);
    // A cancellation made before the start also holds: buscar does not reset it, so a cancelled
    // object gives nothing from then on.
    cancelada.cancelar();
    const ResultadoDescoberta depois = aguardar(cancelada.buscar(projetos));
    EXPECT_TRUE(depois.agentes.isEmpty());
    EXPECT_TRUE(depois.parcial);
}

// Here the caller gets an exception instead of an empty partial result, unlike cancellation or an
// account change.
TEST_F(Busca, InsideACompanionsFenceTheSearchFailsAtOnce) {
    h.naCercaDaSinapse = [] { return true; };
    BuscaDeAgentes busca(h);
    EXPECT_THROW(aguardar(busca.buscar({local(u"a"_s)})), ErroDeEstado);
}

// With no projects and the personal flag on, the only tree is the home folder. The AGENTS.md lying
// directly in it must not count, and the agent found hangs on a made-up project named ~ that
// belongs to this device.
TEST_F(Busca, PersonalFoldersHereAreReadInPersonalMode) {
    const QString casa = QDir::cleanPath(pasta.path()) + u"/casa"_s;
    escrever(casa + u"/.claude/agents/ajudante.md"_s, "---\nname: Ajudante\n---\nAjuda.\n");
    escrever(casa + u"/AGENTS.md"_s, "not personal");
    h.pastaPessoal = [casa] { return casa; };
    h.esteAparelho = [] { return u"este"_s; };
    const ResultadoDescoberta r = aguardar(BuscaDeAgentes(h).buscar({}, false, true));
    ASSERT_EQ(r.agentes.size(), 1);
    EXPECT_EQ(r.agentes[0].nome, u"Ajudante"_s);
    ASSERT_TRUE(r.agentes[0].projeto);
    EXPECT_EQ(r.agentes[0].projeto->nome, u"~"_s);
    EXPECT_EQ(r.agentes[0].projeto->dono, u"este"_s);
}

// An SSH project over a real sshd on loopback: its folder and the connection's home read over
// SFTP; with host services asked while the SSH door is denied, the project adds one failure and
// keeps what its folders gave.
TEST_F(Busca, AnSshProjectIsReadOverItsLiveConnection) {
    partes_da_raiz::refazerChavesConhecidas();
    if (!QFileInfo(u"/usr/sbin/sshd"_s).isExecutable()) GTEST_SKIP() << "/usr/sbin/sshd is not installed";
    apoio::SshdLocal sshd;
    ASSERT_TRUE(sshd.iniciar()) << sshd.registro().toStdString();
    Terminal terminal{servicos::terminais()};
    aguardar(
        terminal.conectar(Servidor{u"127.0.0.1"_s, sshd.usuario(), sshd.porta(), sshd.chaveAutorizada()}));
    ASSERT_TRUE(terminal.clienteSsh());
    Projeto vps;
    vps.nome = u"vps"_s;
    vps.onde = u"ssh"_s;
    vps.host = u"127.0.0.1"_s;
    vps.usuario = sshd.usuario();
    vps.porta = sshd.porta();
    // The server runs on this same machine, so the remote folder is an ordinary local one and
    // escrever can fill it without SFTP.
    vps.caminho = QDir::cleanPath(pasta.path()) + u"/remoto"_s;
    escrever(vps.caminho + u"/AGENTS.md"_s, "regras remotas");
    escrever(sshd.casa() + u"/.claude/agents/ajudante.md"_s, "---\nname: Ajudante remoto\n---\nAjuda.\n");
    // The terminal owns the connection and is captured by reference, so it is disconnected only
    // after both searches are done.
    h.conexaoSsh = [&terminal](const QString&, const QString&, int) { return terminal.clienteSsh(); };
    // The denial reaches the probe alone: both folders are still read over the same connection,
    // hence two agents and one failure.
    h.sshNegado = [] { return true; };
    BuscaDeAgentes busca(h);
    const ResultadoDescoberta r = aguardar(busca.buscar({vps}, false, true, true));
    QStringList nomes;
    for (const AgenteEncontrado& a : r.agentes)
        nomes << a.nome;
    EXPECT_EQ(nomes, (QStringList{u"vps"_s, u"Ajudante remoto"_s}));
    EXPECT_EQ(r.falhas, 1) << "the denied probe";
    ASSERT_FALSE(r.agentes.isEmpty());
    EXPECT_EQ(r.agentes[0].origem, u"VPS"_s);
    ASSERT_TRUE(r.agentes[1].projeto);
    EXPECT_EQ(r.agentes[1].projeto->nome, u"vps/~"_s);

    // With the door open the probe runs on the host and its folders of jobs and agents are
    // listed, names only: nothing of it fails.
    h.sshNegado = [] { return false; };
    const ResultadoDescoberta comSonda = aguardar(BuscaDeAgentes(h).buscar({vps}, false, false, true));
    EXPECT_EQ(comSonda.falhas, 0);
    ASSERT_FALSE(comSonda.agentes.isEmpty());
    EXPECT_EQ(comSonda.agentes[0].nome, u"vps"_s);
    // Which services exist depends on the machine running the test, so nothing is said of their
    // number or names, only that each one is a reference from the host.
    for (const AgenteEncontrado& a : comSonda.agentes.mid(1))
        EXPECT_TRUE(a.referencia && a.origem == u"VPS") << a.nome.toStdString();
    aguardar(terminal.desconectar());
    partes_da_raiz::refazerChavesConhecidas();
    sshd.parar();
}

// A line is a kind and a name. nginx names no agent tool, podman is no accepted kind, and a name
// with spaces is refused. The last name ends in "agent" but has 101 + 4 = 105 characters, so it
// fails by its length alone.
TEST(SondaDoHost, OnlyAgentToolNamesBecomeReferences) {
    const QString saida = u"systemd claude-worker.service\n"
                          "systemd nginx.service\n"
                          "docker codex_runner\n"
                          "docker lumora-agent\r\n"
                          "systemd bad name agent\n"
                          "podman agent\n"
                          "systemd "_s +
                          QString(101, u'a') + u"gent\n"_s;
    const QList<AgenteEncontrado> r = leitores::servicosEncontrados(saida, u"id"_s);
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0].nome, u"systemd claude-worker.service"_s);
    EXPECT_EQ(r[1].nome, u"docker codex_runner"_s);
    // The kind is part of the id, so a systemd unit and a container of the same name stay two
    // agents.
    EXPECT_EQ(r[0].id, descoberta::idDeAgente(u"id"_s, u"systemd claude-worker.service"_s));
    for (const AgenteEncontrado& a : r) {
        EXPECT_TRUE(a.referencia);
        EXPECT_EQ(a.origem, u"VPS"_s);
    }
    // All 250 lines would be accepted on their own, so the 200 that remain come from the cap and
    // not from the name filter.
    QString muitas;
    for (int i = 0; i < 250; ++i)
        muitas += u"docker agent%1\n"_s.arg(i);
    EXPECT_EQ(leitores::servicosEncontrados(muitas, u"id"_s).size(), 200) << "only the first 200 lines";
    // The locale is fixed before any other command, so the text the parser reads does not change
    // with the host's language.
    EXPECT_TRUE(BuscaDeAgentes::scriptDaSonda().startsWith(u"LC_ALL=C; export LC_ALL\n"_s));
}

} // namespace
