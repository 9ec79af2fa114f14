// The agent file readers on this computer and over SFTP against a real sshd on loopback: the
// allow-list, the root and its ancestors without links, the caps on folders and files, FIFOs,
// devices behind links, UTF-16 and bad UTF-8, missing paths, and the permission gate.

#include "agentes_encontrados/leitores_de_agentes.h"

#include "apoio/sshd_local.h"
#include "apoio/tarefa.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/base/erros.h"
#include "core/ssh/canal_sftp.h"
#include "core/ssh/chaves_conhecidas.h"
#include "core/terminal/terminal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

// The length comes from the QByteArray, so contents with zero bytes are written whole. The file is
// closed on return, before a reader opens it.
void escrever(const QString& caminho, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(caminho).path());
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << caminho.toStdString();
    f.write(bytes);
}

// The short code of what the call threw ("" when it returned, "outro" for another failure).
template <typename F> QString codigoDe(F&& chamada) {
    // Turns the outcome of a call into one comparable string, so a table of cases can hold
    // successes and refusals side by side.
    try {
        chamada();
    } catch (const ErroDeEstado& e) {
        // The readers put their short code, such as link or escopo, in the message of
        // ErroDeEstado.
        return e.mensagem();
    } catch (...) {
        return u"outro"_s;
    }
    // Empty says only that nothing was thrown; whether a file was found has to be checked on the
    // value the call gave.
    return QString();
}

// The decision rests on the path's text alone, as none of these files exist. Both place and name
// count: a Markdown file passes in .claude/agents but not directly in .claude/skills, where only a
// folder's SKILL.md does. A secret-looking word refuses the path in a folder name as well as a
// file name, in capitals too, and steps upward are refused even when written with backslashes.
TEST(LeitoresDeAgentes, TheAllowListTakesOnlyAgentFiles) {
    const struct {
        QString caminho;
        bool permitido;
    } casos[] = {
        {u"AGENTS.md"_s, true},
        {u"api/CLAUDE.md"_s, true},
        {u"GEMINI.md"_s, true},
        {u"README.md"_s, false},
        {u".codex/config.toml"_s, true},
        {u".github/copilot-instructions.md"_s, true},
        {u".cursor/mcp.json"_s, true},
        {u".vscode/mcp.json"_s, true},
        {u".claude.json"_s, true},
        {u".claude/agents/review.md"_s, true},
        {u".claude/agents/my-secret.md"_s, false},
        {u".claude/agents/x.txt"_s, false},
        {u".claude/skills/deploy/SKILL.md"_s, true},
        {u".claude/skills/notes.md"_s, false},
        {u".codex/skills/a/SKILL.md"_s, true},
        {u".cursor/rules/style.mdc"_s, true},
        {u".cursor/rules/style.txt"_s, false},
        {u".env"_s, false},
        {u"api/.env/AGENTS.md"_s, false},
        {u"../AGENTS.md"_s, false},
        {u"a\\..\\..\\AGENTS.md"_s, false},
        {u"SECRETS/AGENTS.md"_s, false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(leitores::arquivoDeAgentePermitido(c.caminho), c.permitido) << c.caminho.toStdString();
}

// The root is a folder inside the temporary one, so there is a real parent that ".." could reach
// and a place beside the root for links.
class LeitorLocal : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pasta.isValid());
        raiz = pasta.path() + u"/projeto"_s;
        QDir().mkpath(raiz);
    }
    QString em(const QString& r) const { return raiz + u'/' + r; }
    LeitorLocalDeAgentes leitor() const { return LeitorLocalDeAgentes(raiz, portao); }
    QTemporaryDir pasta;
    QString raiz;
    // With no hooks set the gate denies nothing, so in these tests each refusal comes from the
    // path or the file itself.
    PortaoDosLeitores portao;
};

// A read has three outcomes: the text, no value for something that is missing or no regular file,
// and an exception with a code for something refused. The table holds the code and the size, so
// each row tells them apart.
TEST_F(LeitorLocal, ReadsWhatItMayAndRefusesTheRest) {
    escrever(em(u"AGENTS.md"_s), "regras");
    // Exactly 64 KiB is still accepted; GEMINI.md, one byte longer, is refused as a whole and not
    // cut short.
    escrever(em(u"CLAUDE.md"_s), QByteArray(65'536, 'a'));
    escrever(em(u"GEMINI.md"_s), QByteArray(65'537, 'a'));
    // A byte order mark and then "oi" in UTF-16. The length of 6 is given because the zero bytes
    // would otherwise end the literal early.
    escrever(em(u".claude/agents/utf16.md"_s), QByteArray("\xff\xfeo\0i\0", 6));
    // The byte C3 opens a two-byte UTF-8 character whose second byte is missing. This is the one
    // case that fails with something other than ErroDeEstado, hence the code outro.
    escrever(em(u".claude/agents/ruim.md"_s), QByteArray("caf\xc3", 4));
    escrever(em(u".claude/agents/my-secret.md"_s), "x");
    // A folder with a file's name: the skill looked for inside it is simply not there, which gives
    // no value and no error.
    QDir().mkpath(em(u".claude/skills/pasta.md"_s));
    QDir().mkpath(em(u".codex"_s));
    // A plain open for reading would block here until a writer came, so a reader that did not
    // check the file type would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(em(u".codex/AGENTS.md"_s)).constData(), 0600), 0);
    QDir().mkpath(em(u".claude"_s));
    // Reading the target would never reach an end; the refusal has to come from the link itself,
    // before any byte is read.
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(em(u".claude/CLAUDE.md"_s)).constData()), 0);
    escrever(em(u"interno.txt"_s), "dentro");
    QDir().mkpath(em(u".github"_s));
    // The target lies inside the root and is harmless text, yet it is refused too: the rule is
    // about links, not about where they lead.
    ASSERT_EQ(
        ::symlink("../interno.txt", QFile::encodeName(em(u".github/copilot-instructions.md"_s)).constData()),
        0);

    // One reader serves the whole table, so a refusal must not spoil the reads that follow it.
    LeitorLocalDeAgentes l = leitor();
    const struct {
        QString caminho;
        QString codigo;
        std::optional<qsizetype> tamanho;
    } casos[] = {
        {u"AGENTS.md"_s, QString(), 6},
        {u"CLAUDE.md"_s, QString(), 65'536},
        {u"GEMINI.md"_s, u"limite_arquivo"_s, std::nullopt},
        {u".claude/agents/utf16.md"_s, u"conteudo"_s, std::nullopt},
        {u".claude/agents/ruim.md"_s, u"outro"_s, std::nullopt},
        {u".claude/agents/my-secret.md"_s, u"arquivo"_s, std::nullopt},
        {u".env"_s, u"arquivo"_s, std::nullopt},
        {u"README.md"_s, u"arquivo"_s, std::nullopt},
        {u"../AGENTS.md"_s, u"arquivo"_s, std::nullopt},
        // A FIFO nobody writes to is no regular file: none, and no wait for a writer.
        {u".codex/AGENTS.md"_s, QString(), std::nullopt},
        {u".claude/CLAUDE.md"_s, u"link"_s, std::nullopt},
        {u".github/copilot-instructions.md"_s, u"link"_s, std::nullopt},
        {u"api/AGENTS.md"_s, QString(), std::nullopt},
        {u".claude/skills/pasta.md/SKILL.md"_s, QString(), std::nullopt},
    };
    for (const auto& c : casos) {
        // Declared anew for each row, so after an exception it is still empty and cannot show the
        // previous file's size.
        std::optional<QString> lido;
        const QString codigo = codigoDe([&] { lido = aguardar(l.ler(c.caminho)); });
        EXPECT_EQ(codigo, c.codigo) << c.caminho.toStdString();
        EXPECT_EQ(lido ? std::optional<qsizetype>(lido->size()) : std::nullopt, c.tamanho)
            << c.caminho.toStdString();
    }
}

// 299 files and one folder make 300, the most a listing may give. Folders count like files.
TEST_F(LeitorLocal, AFolderOfThreeHundredEntriesListsAndOneMoreFails) {
    for (int i = 0; i < 299; ++i)
        escrever(em(u"cheia/f%1"_s.arg(i)), "x");
    QDir().mkpath(em(u"cheia/sub"_s));
    // Links and FIFOs are neither listed nor counted.
    ASSERT_EQ(::symlink("/etc", QFile::encodeName(em(u"cheia/link"_s)).constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(em(u"cheia/fila"_s)).constData(), 0600), 0);
    LeitorLocalDeAgentes l = leitor();
    const QList<EntradaDeAgente> entradas = aguardar(l.listar(u"cheia"_s));
    EXPECT_EQ(entradas.size(), 300);
    EXPECT_TRUE(entradas.contains(EntradaDeAgente{u"sub"_s, true}));
    EXPECT_FALSE(entradas.contains(EntradaDeAgente{u"link"_s, false}));
    EXPECT_FALSE(entradas.contains(EntradaDeAgente{u"fila"_s, false}));
    // The 301st entry makes the whole listing fail instead of returning the first 300, so a caller
    // never takes a cut list for a full one.
    escrever(em(u"cheia/um-a-mais"_s), "x");
    EXPECT_EQ(codigoDe([&] { aguardar(l.listar(u"cheia"_s)); }), u"limite_pasta"_s);
    // A missing folder is an empty one and no error, while a step above the root and a folder
    // reached through a link each have their own code.
    EXPECT_TRUE(aguardar(l.listar(u"nao-existe"_s)).isEmpty());
    EXPECT_EQ(codigoDe([&] { aguardar(l.listar(u".."_s)); }), u"escopo"_s);
    EXPECT_EQ(codigoDe([&] { aguardar(l.listar(u"cheia/link"_s)); }), u"link"_s);
}

// The link is an ancestor: atalho leads to the temporary folder, and projeto below it is a real
// folder. Looking only at the last part of the root would miss it.
TEST_F(LeitorLocal, ARootReachedThroughALinkRefusesEverything) {
    escrever(em(u"AGENTS.md"_s), "regras");
    const QString atalho = pasta.path() + u"/atalho"_s;
    ASSERT_EQ(::symlink(QFile::encodeName(pasta.path()).constData(), QFile::encodeName(atalho).constData()),
              0);
    LeitorLocalDeAgentes l(atalho + u"/projeto"_s, portao);
    EXPECT_EQ(codigoDe([&] { aguardar(l.ler(u"AGENTS.md"_s)); }), u"link"_s);
    EXPECT_EQ(codigoDe([&] { aguardar(l.listar(QString())); }), u"link"_s);
}

// The same file is allowed in the first row, so the other rows fail because of the gate alone. A
// denied door and the companion's fence share the code permissao; a path outside the folder fence
// gives escopo. Reading and listing must agree in each row.
TEST_F(LeitorLocal, ThePermissionsGateAndFenceComeFirst) {
    escrever(em(u"AGENTS.md"_s), "regras");
    const struct {
        const char* caso;
        bool negado;
        bool naCerca;
        bool dentro;
        QString codigo;
    } casos[] = {
        {"allowed", false, false, true, QString()},
        {"file door denied", true, false, true, u"permissao"_s},
        {"companion's fence", false, true, true, u"permissao"_s},
        {"outside the folder fence", false, false, false, u"escopo"_s},
    };
    for (const auto& c : casos) {
        // The hooks capture the row by reference, and the gate and its reader are made anew for
        // each row, so no row sees another's answers.
        PortaoDosLeitores p;
        p.arquivosNegados = [&] { return c.negado; };
        p.naCercaDaSinapse = [&] { return c.naCerca; };
        p.dentroDaCerca = [&](const QString&) { return c.dentro; };
        LeitorLocalDeAgentes l(raiz, p);
        EXPECT_EQ(codigoDe([&] { aguardar(l.ler(u"AGENTS.md"_s)); }), c.codigo) << c.caso;
        EXPECT_EQ(codigoDe([&] { aguardar(l.listar(QString())); }), c.codigo) << c.caso;
    }
}

// Needs a working sshd, a connected terminal and then an SFTP channel, in that order, and takes
// them down in reverse. The files are written locally, since the host is this machine.
class LeitorSsh : public ::testing::Test {
protected:
    void SetUp() override {
        partes_da_raiz::refazerChavesConhecidas();
        if (!QFileInfo(u"/usr/sbin/sshd"_s).isExecutable())
            GTEST_SKIP() << "/usr/sbin/sshd is not installed (Debian package openssh-server)";
        ASSERT_TRUE(sshd.iniciar()) << sshd.registro().toStdString();
        // Not under /tmp's own links, if any: the root's every ancestor is checked.
        raiz = QDir::cleanPath(QFileInfo(pasta.path()).absoluteFilePath()) + u"/host"_s;
        QDir().mkpath(raiz);
        aguardar(terminal.conectar(
            Servidor{u"127.0.0.1"_s, sshd.usuario(), sshd.porta(), sshd.chaveAutorizada()}));
        ASSERT_TRUE(terminal.clienteSsh());
        // One channel is opened per test and handed to each reader the test builds.
        canal = aguardar(canal_sftp::abrirCanal(terminal.clienteSsh()));
    }
    void TearDown() override {
        // TearDown also runs when SetUp skipped or failed, so the channel may be null. It is
        // closed before the terminal disconnects, because it runs over that connection.
        if (canal) aguardar(canal_sftp::fecharCanal(canal));
        aguardar(terminal.desconectar());
        partes_da_raiz::refazerChavesConhecidas();
        sshd.parar();
    }
    QString em(const QString& r) const { return raiz + u'/' + r; }
    // Declared before the terminal, so it is destroyed after it and the server outlives the
    // client.
    apoio::SshdLocal sshd;
    QTemporaryDir pasta;
    QString raiz;
    Terminal terminal{servicos::terminais()};
    std::shared_ptr<canal_sftp::CanalAberto> canal;
};

// Repeats the main cases of the local reader and expects the same codes, so callers need not know
// which reader they hold.
TEST_F(LeitorSsh, ListsAndReadsWithinTheSameCaps) {
    for (int i = 0; i < 300; ++i)
        escrever(em(u"cheia/f%1"_s.arg(i)), "x");
    escrever(em(u"AGENTS.md"_s), "remoto");
    escrever(em(u"CLAUDE.md"_s), QByteArray(65'537, 'a'));
    // The zero byte in the middle marks the content as no text; the length of 3 keeps the literal
    // whole.
    escrever(em(u"GEMINI.md"_s), QByteArray("a\0b", 3));
    QDir().mkpath(em(u".codex"_s));
    ASSERT_EQ(::mkfifo(QFile::encodeName(em(u".codex/AGENTS.md"_s)).constData(), 0600), 0);
    QDir().mkpath(em(u".claude"_s));
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(em(u".claude/CLAUDE.md"_s)).constData()), 0);
    LeitorSshDeAgentes l(canal, raiz, {});
    EXPECT_EQ(aguardar(l.listar(u"cheia"_s)).size(), 300) << "300 entries plus . and ..";
    escrever(em(u"cheia/um-a-mais"_s), "x");
    EXPECT_EQ(codigoDe([&] { aguardar(l.listar(u"cheia"_s)); }), u"limite_pasta"_s);
    EXPECT_TRUE(aguardar(l.listar(u"nao-existe"_s)).isEmpty());
    // A normal read after a failed listing also shows that the channel is still usable.
    EXPECT_EQ(aguardar(l.ler(u"AGENTS.md"_s)), std::optional<QString>(u"remoto"_s));
    EXPECT_EQ(codigoDe([&] { aguardar(l.ler(u"CLAUDE.md"_s)); }), u"limite_arquivo"_s);
    EXPECT_EQ(codigoDe([&] { aguardar(l.ler(u"GEMINI.md"_s)); }), u"conteudo"_s);
    EXPECT_EQ(aguardar(l.ler(u".codex/AGENTS.md"_s)), std::nullopt) << "a FIFO is never opened";
    EXPECT_EQ(codigoDe([&] { aguardar(l.ler(u".claude/CLAUDE.md"_s)); }), u"link"_s);
    EXPECT_EQ(aguardar(l.ler(u"api/AGENTS.md"_s)), std::nullopt);
    EXPECT_EQ(codigoDe([&] { aguardar(l.ler(u"../AGENTS.md"_s)); }), u"arquivo"_s);
    EXPECT_EQ(codigoDe([&] { aguardar(l.listar(u"../.."_s)); }), u"escopo"_s);
    // The root on a host must be an absolute path. A relative one is refused even when the root
    // itself is listed.
    LeitorSshDeAgentes relativo(canal, u"host"_s, {});
    EXPECT_EQ(codigoDe([&] { aguardar(relativo.listar(QString())); }), u"escopo"_s);
}

} // namespace
