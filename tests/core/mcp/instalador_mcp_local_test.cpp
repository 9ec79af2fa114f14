/*
 * Drives the local MCP installer end to end against a simulated registry, using the real tar, npm
 * and node except where a test swaps in a shell script. The fixture builds a package, serves its
 * metadata and archive behind a TLS relay and points the installer's process-wide settings at a
 * temporary folder. Each test then runs an install and looks at the returned command or error
 * text, the requests the server recorded and what is left on disk. A derived fixture adds a
 * dependency with two published versions to show that the reviewed lock, not npm, picks the
 * version.
 */
#include "core/mcp/instalador_mcp_local.h"

#include "apoio/cliente_tls_de_teste.h"
#include "apoio/retransmissor_tls.h"
#include "apoio/servidor_simulado.h"
#include "apoio/tarefa.h"
#include "core/base/relogio.h"
#include "core/rede/transport_erro.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

// Returns void because ASSERT_TRUE needs it; a failed open leaves this helper but not the calling
// test. Missing parent folders are created first, since QFile does not create them.
void escrever(const QString& caminho, const QByteArray& conteudo, bool executavel = false) {
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(conteudo);
    f.close();
    // Adds the owner's execute bit to the permissions already there, so that scripts written here
    // can be started directly as programs.
    if (executavel) f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

// Turns the outcome of an install into text that can be compared. A run that throws nothing gives
// "(sem falha)", which matches no expected message, so an install that wrongly succeeds fails the
// test.
QString falhaDe(QCoro::Task<QString>&& t) {
    try {
        aguardar(std::move(t));
    } catch (const ErroDoInstalador& e) {
        return e.mensagem();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return u"(sem falha)"_s;
}

// The digest is written as npm writes it in locks and metadata: the algorithm name, a dash and the
// base64 of the raw 64 bytes, not of the hex text.
QString sha512De(const QByteArray& b) {
    return u"sha512-"_s +
           QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha512).toBase64());
}

// The reviewed lock of server-x for the archive `tarball`, with `outras` entries beside it.
Json lockDe(const QByteArray& tarball, const Json& outras = Json::object()) {
    // The root entry, under the empty key, asks for exactly 1.4.0, and the package entry carries
    // the digest of the bytes passed in. Lock and archive therefore agree unless a test changes
    // one of them.
    Json pacotes = {
        {"", {{"name", "lumora-mcp"}, {"dependencies", {{"@acme/server-x", "1.4.0"}}}}},
        {"node_modules/@acme/server-x",
         {{"version", "1.4.0"},
          {"resolved", json::js(apoio::ClienteTlsDeTeste::endereco(u"/tarballs/server-x-1.4.0.tgz"_s))},
          {"integrity", json::js(sha512De(tarball))},
          {"bin", {{"server-x", "bin.js"}}}}}};
    // An entry in `outras` with a key already present replaces the entry built above.
    for (const auto& [chave, valor] : outras.items())
        pacotes[chave] = valor;
    return Json{{"lockfileVersion", 3}, {"requires", true}, {"packages", pacotes}};
}

// Fills the fields directly instead of going through fromJson, so the item carries no curation
// data. With the default empty archive the lock holds the digest of zero bytes, which is enough
// for tests where no answer ever arrives.
ItemDaLojaMcp itemServerX(const QByteArray& tarball = {}) {
    ItemDaLojaMcp i;
    i.slug = u"server-x"_s;
    i.nome = u"Server X"_s;
    i.visibilidade = u"publica"_s;
    i.comando = u"npx -y @acme/server-x@1.4.0 --port 3000"_s;
    i.pacoteNpm = u"@acme/server-x"_s;
    i.versaoNpm = u"1.4.0"_s;
    i.binNpm = u"server-x"_s;
    i.lockNpm = lockDe(tarball);
    return i;
}

// Must stay equal to the command in itemServerX and name the same package and version. The words
// after the package, "--port 3000", are what the final command is expected to keep.
const QString kComando = u"npx -y @acme/server-x@1.4.0 --port 3000"_s;

// Each test gets its own temporary folder, registry and relay, but the installer's settings and
// the HTTP client factory are shared by the whole process. SetUp overwrites them through the
// references their accessors return, and TearDown puts them back.
class Instalador : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pasta.isValid());
        // Application Support with every character a shell would expand.
        base = pasta.path() + u"/AS $HOME `id` a\\b \"q\" 'p'"_s;
        QDir().mkpath(base);
        InstaladorMcpLocal::pastaBase() = base;
        InstaladorMcpLocal::hostDoRegistry() = QString::fromLatin1(apoio::RetransmissorTls::host);
        InstaladorMcpLocal::programaNode() = u"node"_s;
        InstaladorMcpLocal::programaNpm() = u"npm"_s;
        // npm reads npm_config_* variables as settings. The cache moves into the temporary folder
        // so that packages cached by the user cannot satisfy an install, and offline mode keeps
        // npm from the network.
        qputenv("npm_config_cache", (pasta.path() + u"/cache-npm"_s).toUtf8());
        qputenv("npm_config_offline", "true");
        qputenv("npm_config_update_notifier", "false");
        // The order matters: servirRegistry computes the published digest from `tarball`, and the
        // relay needs the port of the server it forwards to.
        tarball = montarTarball();
        servirRegistry(tarball);
        tls = std::make_unique<apoio::RetransmissorTls>(servidor.porta());
        // From here on, clients made by the transport layer connect to the relay. The previous
        // factory is kept because TearDown has to restore it.
        original = apoio::ClienteTlsDeTeste::instalar(tls->porta());
    }
    void TearDown() override {
        transport::clienteHttp() = original;
        InstaladorMcpLocal::pastaBase().clear();
        InstaladorMcpLocal::hostDoRegistry() = u"registry.npmjs.org"_s;
        InstaladorMcpLocal::programaNode() = u"node"_s;
        InstaladorMcpLocal::programaNpm() = u"npm"_s;
    }

    // A real npm package without dependencies whose executable prints its arguments.
    QByteArray montarTarball() {
        const QString raiz = pasta.path() + u"/fonte"_s;
        escrever(raiz + u"/package/package.json"_s,
                 R"({"name":"@acme/server-x","version":"1.4.0","bin":{"server-x":"bin.js"}})");
        // The program prints its arguments as JSON, without the interpreter and script path, so a
        // test can see exactly which words survived the shell.
        escrever(raiz + u"/package/bin.js"_s,
                 "#!/usr/bin/env node\nconsole.log(JSON.stringify(process.argv.slice(2)));\n", true);
        QProcess tar;
        tar.setWorkingDirectory(raiz);
        // npm archives keep their files under one top-level folder, here "package", which is why
        // tar runs from its parent.
        tar.start(u"tar"_s, {u"czf"_s, u"pacote.tgz"_s, u"package"_s});
        EXPECT_TRUE(tar.waitForFinished(60'000));
        QFile f(raiz + u"/pacote.tgz"_s);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    // An empty digest or URL selects the correct one. The default digest comes from the member
    // `tarball` and not from `servido`, so serving altered bytes still publishes the digest of the
    // original.
    void servirRegistry(const QByteArray& servido, QString integridade = {}, QString tarballUrl = {}) {
        if (integridade.isEmpty()) integridade = sha512De(tarball);
        if (tarballUrl.isEmpty()) tarballUrl = apoio::ClienteTlsDeTeste::endereco(u"/tarballs/server-x-1.4.0.tgz"_s);
        // The handler holds its own copy of the bytes, because it answers requests long after this
        // call has returned.
        servidor.roteirizar("GET", u"/tarballs/server-x-1.4.0.tgz"_s, [servido](const apoio::PedidoGravado&) {
            apoio::Roteiro r;
            r.tipo = "application/octet-stream";
            r.corpo = servido;
            return r;
        });
        const Json meta = {{"name", "@acme/server-x"},
                           {"version", "1.4.0"},
                           {"dist", {{"tarball", json::js(tarballUrl)}, {"integrity", json::js(integridade)}}}};
        // The installer sends the name percent-encoded, as "/%40acme%2Fserver-x/1.4.0", but the
        // server matches and records the decoded path, so the pattern begins with a plain "@".
        servidor.roteirizar("GET", u"/@acme*"_s, apoio::Roteiro::json(200, json::bytes(meta)));
    }
    int downloads() const { return servidor.pedidosEm(u"/tarballs/server-x-1.4.0.tgz"_s).size(); }
    QString instalar() { return instalar(itemServerX(tarball)); }
    // Blocks until the install ends and lets its exception through to the test. Step names are
    // appended to `etapas`, which the caller clears before looking at a second run.
    QString instalar(ItemDaLojaMcp item, QString comando = kComando) {
        return aguardar(InstaladorMcpLocal::instalar(
            item, [this](const ProgressoInstalacaoMcp& p) { etapas << p.etapa; }, comando));
    }
    QString instalacao() const { return base + u"/mcp/server-x/1.4.0"_s; }
    // Lists what an install may leave behind: files in the downloads folder and folders beside
    // 1.4.0, hidden ones included. Folders that do not exist contribute nothing, so an install
    // refused early also gives an empty list.
    QStringList sobras() const {
        QStringList r = QDir(base + u"/mcp/downloads"_s).entryList(QDir::Files | QDir::Hidden);
        for (const QString& n : QDir(base + u"/mcp/server-x"_s).entryList(QDir::AllDirs | QDir::Hidden | QDir::NoDotAndDotDot))
            if (n != u"1.4.0") r << n;
        return r;
    }
    // Writes a script that answers like `node --version` would, with a chosen output and exit
    // code. The counter gives each script a new path, and `saida` must hold no single quote
    // because it is placed between single quotes.
    QString node(const QByteArray& saida, int codigo = 0) {
        const QString c = pasta.path() + u"/node-falso-"_s + QString::number(++falsos);
        escrever(c, "#!/bin/sh\nprintf '%s\\n' '" + saida + "'\nexit " + QByteArray::number(codigo) + "\n", true);
        return c;
    }

    // Members are destroyed in reverse order: the relay goes before the server it forwards to, and
    // the temporary folder goes last.
    QTemporaryDir pasta;
    QString base;
    QByteArray tarball;
    apoio::ServidorSimulado servidor;
    std::unique_ptr<apoio::RetransmissorTls> tls;
    transport::FabricaDeClientes original;
    QStringList etapas;
    int falsos = 0;
};

} // namespace

TEST_F(Instalador, InstallsTheReviewedVersionAndGivesAShellSafeCommand) {
    const QString comando = instalar();
    const QString executavel = instalacao() + u"/node_modules/.bin/server-x"_s;
    EXPECT_TRUE(QFileInfo(executavel).isFile());
    // The path is quoted as one shell word and the arguments follow unquoted, since "--port" and
    // "3000" hold nothing the shell would interpret.
    EXPECT_EQ(comando, InstaladorMcpLocal::citarParaTeste(executavel) + u" --port 3000"_s);
    EXPECT_TRUE(sobras().isEmpty()) << sobras().join(u", "_s).toStdString();
    EXPECT_EQ(downloads(), 1);
    // The slash inside the scoped name has to be encoded as %2F; left plain, it would split the
    // name into two path segments.
    EXPECT_EQ(InstaladorMcpLocal::urlDosMetadadosParaTeste(u"@acme/server-x"_s, u"1.4.0"_s)
                  .toString(QUrl::FullyEncoded),
              u"https://"_s + QLatin1String(apoio::RetransmissorTls::host) + u"/%40acme%2Fserver-x/1.4.0"_s);
    const auto meta = servidor.pedidosEm(u"/@acme/server-x/1.4.0"_s);
    ASSERT_EQ(meta.size(), 1);
    EXPECT_EQ(meta[0].cabecalho("user-agent"), "ChatLumoraIA MCP installer");
    EXPECT_EQ(etapas.first(), u"Conferindo o pacote revisado"_s);
    EXPECT_TRUE(etapas.contains(u"Baixando pacote"_s));
    EXPECT_TRUE(etapas.contains(u"Verificando integridade"_s));
    EXPECT_EQ(etapas.last(), u"Pacote instalado"_s);

    // The stored command runs through the shell as the stdio channel runs it: the path with
    // "$", backticks, "\" and quotes reaches the program unexpanded.
    QProcess sh;
    // The base folder's name holds a variable, a command substitution, a backslash and both kinds
    // of quotes. Any one of them left open to the shell would change the path and the program
    // would not be found.
    sh.start(u"/bin/sh"_s, {u"-c"_s, comando});
    ASSERT_TRUE(sh.waitForFinished(60'000));
    EXPECT_EQ(sh.readAllStandardOutput().trimmed(), R"(["--port","3000"])");
    EXPECT_EQ(sh.exitCode(), 0) << sh.readAllStandardError().toStdString();

    // A second install of the same version downloads nothing.
    etapas.clear();
    EXPECT_EQ(instalar(), comando);
    EXPECT_EQ(downloads(), 1);
    // The download and verification steps are absent, so the existing installation was recognised
    // after the first step.
    EXPECT_EQ(etapas, (QStringList{u"Conferindo o pacote revisado"_s, u"Pacote instalado"_s}));
}

TEST_F(Instalador, ReplacesABrokenInstallationAndLeavesNothingAside) {
    // The version folder exists but has no executable. Its mere presence must not count as an
    // installation, and the stray file must not survive into the new one.
    escrever(instalacao() + u"/lixo.txt"_s, "x");
    instalar();
    EXPECT_TRUE(QFileInfo(instalacao() + u"/node_modules/.bin/server-x"_s).isFile());
    EXPECT_FALSE(QFileInfo::exists(instalacao() + u"/lixo.txt"_s));
    EXPECT_TRUE(sobras().isEmpty()) << sobras().join(u", "_s).toStdString();
}

TEST_F(Instalador, RefusesWhatCannotBeVerified) {
    struct Caso {
        const char* nome;
        QByteArray servido;
        QString integridade, tarball;
        QString falha;
    };
    // Flips the lowest bit of the middle byte, so the length stays the same and the digest is what
    // gives the change away.
    QByteArray trocado = tarball;
    trocado[trocado.size() / 2] = char(trocado[trocado.size() / 2] ^ 1);
    // Empty fields fall back to the correct values in servirRegistry, so each case departs from a
    // good registry in one respect. The sha1 text encodes 20 bytes, the proper length for that
    // algorithm, and is refused all the same.
    const QList<Caso> casos = {
        {"a sha1 digest", tarball, u"sha1-"_s + QString::fromLatin1(QByteArray(20, 'a').toBase64()), {},
         u"O registry não devolveu um pacote verificável."_s},
        {"a tarball on another host", tarball, {}, u"https://outro.exemplo/x.tgz"_s,
         u"O registry não devolveu um pacote verificável."_s},
        {"a plain http tarball", tarball, {},
         u"http://"_s + QLatin1String(apoio::RetransmissorTls::host) + u"/tarballs/server-x-1.4.0.tgz"_s,
         u"O registry não devolveu um pacote verificável."_s},
        {"one changed byte", trocado, {}, {}, u"O pacote baixado não confere com o SHA-512 publicado."_s},
    };
    for (const Caso& c : casos) {
        // Forgets the requests of the previous case, so that downloads() counts this one alone.
        servidor.limparPedidos();
        servirRegistry(c.servido, c.integridade, c.tarball);
        EXPECT_EQ(falhaDe(InstaladorMcpLocal::instalar(itemServerX(tarball), {}, kComando)), c.falha)
            << c.nome;
        // Cases that serve the original bytes are refused on the metadata, before the archive is
        // requested. The altered archive must be fetched first, because its fault shows only in
        // the bytes.
        if (c.servido == tarball) EXPECT_EQ(downloads(), 0) << c.nome;
        EXPECT_TRUE(sobras().isEmpty()) << c.nome;
        EXPECT_FALSE(QFileInfo::exists(instalacao())) << c.nome;
    }
}

TEST_F(Instalador, TheReviewedDigestMustAgreeWhenTheStoreHasOne) {
    // Builds the item through fromJson with a full curation record, varying only the reviewed
    // SHA-256. That digest is "sha256:" plus hex, unlike the base64 form used in the lock.
    const auto curado = [this](const QString& sha256) {
        Json j = {{"slug", "server-x"},
                  {"visibilidade", "publica"},
                  {"comando", json::js(kComando)},
                  {"pacote_npm", "@acme/server-x"},
                  {"versao_npm", "1.4.0"},
                  {"bin_npm", "server-x"},
                  {"lock_npm", lockDe(tarball)},
                  {"ferramentas",
                   Json::array({Json{{"nome", "ler"}, {"acesso", "leitura"}, {"evidencia", "doc"}}})},
                  {"curadoria",
                   {{"formato", 1},
                    {"estado_auditoria", "homologado"},
                    {"licenca_codigo", "MIT"},
                    {"licenca_documentacao", "MIT"},
                    {"evidencia_licenca", "LICENSE"},
                    {"commit", std::string(40, 'a')},
                    {"artefato", "server-x-1.4.0.tgz"},
                    {"integridade", json::js(u"sha256:"_s + sha256)},
                    {"destino", "local"},
                    {"credencial", "nenhuma"},
                    {"risco", "baixo"},
                    {"revisor", "Ana"},
                    {"revisado_em", "2026-03-01"},
                    {"escopo_completo", true},
                    {"fonte_escopo", "README"},
                    {"ensaio_runtime", "aprovado"},
                    {"evidencia_ensaio", "log"}}}};
        return ItemDaLojaMcp::fromJson(j);
    };
    // Sixty-four hex digits are a well-formed SHA-256, so the value is wrong without being
    // malformed.
    const ItemDaLojaMcp errado = curado(QString(64, u'c'));
    // An item in another state could be refused before any download, and the digest comparison
    // below would then never be reached.
    ASSERT_EQ(errado.estado(), u"disponivel"_s);
    // The archive does match its SHA-512 here. The message shows that the reviewed SHA-256 is
    // compared as well and that one matching digest does not excuse the other.
    EXPECT_EQ(falhaDe(InstaladorMcpLocal::instalar(errado, {}, kComando)),
              u"O pacote baixado não confere com o SHA-256 revisado."_s);
    EXPECT_TRUE(sobras().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(instalacao()));
    const QString certo = QString::fromLatin1(QCryptographicHash::hash(tarball, QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(instalar(curado(certo)),
              InstaladorMcpLocal::citarParaTeste(instalacao() + u"/node_modules/.bin/server-x"_s) +
                  u" --port 3000"_s);
}

TEST_F(Instalador, NodeMustBeTwentyOrNewer) {
    struct Caso {
        QByteArray saida;
        int codigo;
        QString falha; // empty: passes
    };
    // The major number decides: v18.19.0 is too old, v20.0.0 is just enough, and "22" passes
    // without the "v" or the minor parts. v22.1.0 is still refused when the program exits with 1,
    // and empty output is reported as not installed.
    const QList<Caso> casos = {
        {"v18.19.0", 0, u"Este MCP exige Node.js 20 ou mais recente. Encontrado: v18.19.0."_s},
        {"v20.0.0", 0, {}},
        {"22", 0, {}},
        {"v22.1.0", 1, u"Este MCP exige Node.js 20 ou mais recente. Encontrado: v22.1.0."_s},
        {"", 0, u"Este MCP exige Node.js 20 ou mais recente. Encontrado: não instalado."_s},
    };
    for (const Caso& c : casos) {
        InstaladorMcpLocal::programaNode() = node(c.saida, c.codigo);
        QString falha;
        try {
            aguardar(InstaladorMcpLocal::validarNodeParaTeste());
        } catch (const ErroDoInstalador& e) {
            falha = e.mensagem();
        }
        EXPECT_EQ(falha, c.falha) << c.saida.toStdString();
    }
    // A program that cannot be started has its own message, distinct from the one for a version
    // that is too old.
    InstaladorMcpLocal::programaNode() = pasta.path() + u"/não-existe"_s;
    EXPECT_EQ(falhaDe(InstaladorMcpLocal::instalar(itemServerX(tarball), {}, kComando)),
              u"Instale o Node.js 20 ou mais recente para usar este MCP."_s);
    // Node is examined before the registry is contacted, so a computer without it causes no
    // requests.
    EXPECT_TRUE(servidor.pedidos().isEmpty());
}

TEST_F(Instalador, NpmFailuresShowTheirLastLineCut) {
    const QString npm = pasta.path() + u"/npm-falso"_s;
    // Writes a short line to standard output and 300 letters to standard error, then fails. The
    // message keeps the last line, cut from 300 to 180 characters, and drops "primeira".
    escrever(npm, "#!/bin/sh\necho primeira\necho '" + QByteArray(300, 'e') + "' >&2\nexit 1\n", true);
    InstaladorMcpLocal::programaNpm() = npm;
    EXPECT_EQ(falhaDe(InstaladorMcpLocal::instalar(itemServerX(tarball), {}, kComando)),
              u"npm terminou com código 1: "_s + QString(180, u'e'));
    EXPECT_TRUE(sobras().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(instalacao()));
    InstaladorMcpLocal::programaNpm() = pasta.path() + u"/não-existe"_s;
    EXPECT_EQ(falhaDe(InstaladorMcpLocal::instalar(itemServerX(tarball), {}, kComando)),
              u"Node.js/npm não foi encontrado neste computador."_s);
    // npm that succeeds without making the executable.
    escrever(npm, "#!/bin/sh\nexit 0\n", true);
    InstaladorMcpLocal::programaNpm() = npm;
    EXPECT_EQ(falhaDe(InstaladorMcpLocal::instalar(itemServerX(tarball), {}, kComando)),
              u"O pacote terminou sem criar o executável server-x."_s);
    EXPECT_TRUE(sobras().isEmpty());
}

TEST_F(Instalador, CatalogueTextNeverPicksPathsOrShellWords) {
    ItemDaLojaMcp item = itemServerX(tarball);
    // The executable and version names become parts of the installation path, as in
    // mcp/server-x/1.4.0/node_modules/.bin/server-x. Values that climb out with ".." are turned
    // away before the registry hears of them.
    item.binNpm = u"../../../bin/sh"_s;
    EXPECT_EQ(falhaDe(InstaladorMcpLocal::instalar(item, {}, kComando)), u"Em implementação"_s);
    item = itemServerX(tarball);
    item.versaoNpm = u"../../x"_s;
    EXPECT_EQ(falhaDe(InstaladorMcpLocal::instalar(item, {}, kComando)), u"Em implementação"_s);
    EXPECT_TRUE(servidor.pedidos().isEmpty());
    item = itemServerX(tarball);
    // The remaining fields are valid, so it is the candidate flag alone that blocks this item.
    item.candidato = true;
    EXPECT_EQ(falhaDe(InstaladorMcpLocal::instalar(item, {}, kComando)), u"Em implementação"_s);
    // Not a managed install: the installer never hands a catalogue command back as reviewed.
    item = itemServerX(tarball);
    item.binNpm.clear();
    EXPECT_EQ(falhaDe(InstaladorMcpLocal::instalar(item, {}, u"  uvx x  "_s)), u"Em implementação"_s);
    EXPECT_TRUE(servidor.pedidos().isEmpty());

    // The slash and the space each become an underscore, which keeps the slug a single folder
    // name.
    EXPECT_EQ(InstaladorMcpLocal::slugSeguro(u"acme/server x"_s), u"acme_server_x"_s);
    EXPECT_EQ(InstaladorMcpLocal::argumentosDepoisDoPacoteParaTeste(kComando, u"@acme/server-x"_s),
              u"--port 3000"_s);
    EXPECT_EQ(InstaladorMcpLocal::argumentosDepoisDoPacoteParaTeste(u"node x.js"_s, u"@acme/server-x"_s),
              QString());
    EXPECT_EQ(InstaladorMcpLocal::comandoFinalParaTeste(u"/a b/x"_s, {}), u"'/a b/x'"_s);
    // A single quote cannot appear inside single quotes, so the quoted part is closed, an escaped
    // quote is added and a new part is opened. Arguments are quoted one by one, and plain words
    // such as 3000 stay as they are.
    EXPECT_EQ(InstaladorMcpLocal::comandoFinalParaTeste(u"/a'b/x"_s, u"--port 3000 $(id) `id` a\\b"_s),
              uR"('/a'\''b/x' --port 3000 '$(id)' '`id`' 'a\b')"_s);
    // Covers the two ways of differing: one value being a prefix of the other, and equal lengths
    // with a different last byte.
    EXPECT_FALSE(InstaladorMcpLocal::iguaisParaTeste("ab", "abc"));
    EXPECT_FALSE(InstaladorMcpLocal::iguaisParaTeste("abc", "abd"));
    EXPECT_TRUE(InstaladorMcpLocal::iguaisParaTeste("abc", "abc"));
}

// A loopback listener that accepts every connection and never sends a byte.
class OuvinteMudo {
public:
    // No port is given, so the system picks a free one, which porta() then reports. The test must
    // keep running the event loop, because connections are accepted and bytes counted in signal
    // handlers.
    OuvinteMudo() {
        EXPECT_TRUE(_servidor.listen(QHostAddress::LocalHost));
        QObject::connect(&_servidor, &QTcpServer::newConnection, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time. The sockets remain children of the server, and the list holds plain pointers
            // without owning them.
            while (QTcpSocket* s = _servidor.nextPendingConnection()) {
                _aceitas << s;
                // Reading and counting the bytes lets a test know that a request really got
                // through, though nothing is ever answered.
                QObject::connect(s, &QTcpSocket::readyRead, [this, s] { _lidos += s->readAll().size(); });
            }
        });
    }
    quint16 porta() const { return _servidor.serverPort(); }
    int aceitas() const { return int(_aceitas.size()); }
    qint64 lidos() const { return _lidos; }

private:
    QTcpServer _servidor;
    QList<QTcpSocket*> _aceitas;
    qint64 _lidos = 0;
};

TEST_F(Instalador, TheRegistryConnectionHasItsOwnFifteenSecondLimit) {
    struct Caso {
        const char* nome;
        bool tlsCompleta; // the handshake completes and the request is written, but no answer comes
        qint64 falhaEm;   // ms after the start
        QString falha;
    };
    // Connecting has a limit of 15 seconds and the wait for an answer one of 20. Each has its own
    // text, so the message tells which one ran out.
    const QList<Caso> casos = {
        {"the handshake never completes", false, 15'000, QString::fromUtf16(transport::kTextoConexaoDemorou)},
        {"connected, the answer never comes", true, 20'000, QString::fromUtf16(transport::kTextoDemorouDemais)},
    };
    for (const Caso& c : casos) {
        OuvinteMudo mudo;
        std::unique_ptr<apoio::RetransmissorTls> ponte;
        // With the relay in between, the TLS handshake completes and the decrypted request reaches
        // the silent listener. Without it the client speaks TLS to a listener that never replies,
        // so the handshake stays open.
        if (c.tlsCompleta) ponte = std::make_unique<apoio::RetransmissorTls>(mudo.porta());
        const quint16 porta = ponte ? ponte->porta() : mudo.porta();
        apoio::ClienteTlsDeTeste::instalar(porta);
        // The manual clock is installed before the install starts, so that its timers follow this
        // clock and no real seconds pass.
        relogio::RelogioManual& relogio = relogio::RelogioManual::instalar();

        // The result is shared with the coroutine, which may still write to it after an ASSERT has
        // left the test body.
        auto falha = std::make_shared<std::optional<QString>>();
        // The pointer is a parameter and not a capture: a coroutine keeps its parameters in its
        // own frame, whereas captures live in the lambda object.
        auto rodar = [](std::shared_ptr<std::optional<QString>> falha) -> QCoro::Task<> {
            try {
                co_await InstaladorMcpLocal::instalar(itemServerX(), {}, kComando);
                *falha = u"(sem falha)"_s;
            } catch (const std::exception& e) {
                *falha = QString::fromUtf8(e.what());
            }
        };
        QCoro::Task<> tarefa = rodar(falha);
        // The listener took the connection (and, through the stand-in, the request itself).
        ASSERT_TRUE(apoio::girarAte([&] { return mudo.aceitas() > 0 && (!c.tlsCompleta || mudo.lidos() > 0); }))
            << c.nome;
        // Gives queued events a chance to run before the clock jumps. A timer armed after the jump
        // would count from the later time and miss the expected moment.
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        // Stops one millisecond short of the limit, at 14,999 or 19,999, where nothing may have
        // failed yet. The next single millisecond must bring the failure, which pins the limit
        // exactly.
        relogio.avancar(c.falhaEm - 1);
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        EXPECT_FALSE(falha->has_value()) << c.nome << ": " << falha->value_or(QString()).toStdString();
        relogio.avancar(1);
        ASSERT_TRUE(apoio::girarAte([&] { return falha->has_value(); })) << c.nome;
        EXPECT_EQ(**falha, c.falha) << c.nome;
        EXPECT_FALSE(QFileInfo::exists(instalacao())) << c.nome;
        EXPECT_TRUE(sobras().isEmpty()) << c.nome;
        // Waits for the coroutine to finish before the manual clock is removed, so that it does
        // not outlive the clock its timers used.
        aguardar(std::move(tarefa));
        relogio::RelogioManual::desinstalar();
    }
}

// A package whose dependency is a range ("dep-y": "^1.0.0"), on a registry where the range now
// resolves to a newer version than the reviewed one: only the version the lock names, with
// its SHA-512, is installed, and npm never asks the registry anything.
class InstaladorComDependencia : public Instalador {
protected:
    // Starts from the base fixture and then replaces its package and registry routes. `tarball`
    // has to be reassigned before servirRegistry is called again, since the published digest is
    // computed from it.
    void SetUp() override {
        Instalador::SetUp();
        const QString raiz = pasta.path() + u"/com-dependencia"_s;
        escrever(raiz + u"/x/package/package.json"_s,
                 R"({"name":"@acme/server-x","version":"1.4.0","bin":{"server-x":"bin.js"},)"
                 R"("dependencies":{"dep-y":"^1.0.0"}})");
        // The program prints what dep-y exports, so its output names the version that was actually
        // installed.
        escrever(raiz + u"/x/package/bin.js"_s, "#!/usr/bin/env node\nconsole.log(require('dep-y'));\n",
                 true);
        tarball = empacotar(raiz + u"/x"_s);
        // The range ^1.0.0 accepts both versions, and npm left to itself would take 1.1.0. Each
        // archive exports its own version text and is kept under its version number.
        for (const char* versao : {"1.0.0", "1.1.0"}) {
            const QString fonte = raiz + u"/y-"_s + QLatin1String(versao);
            escrever(fonte + u"/package/package.json"_s,
                     R"({"name":"dep-y","version":")" + QByteArray(versao) + R"(","main":"i.js"})");
            escrever(fonte + u"/package/i.js"_s, "module.exports = 'dep-y " + QByteArray(versao) + "';\n");
            dependencia[versao] = empacotar(fonte);
        }
        servirRegistry(tarball);
        // npm's own view of the registry, in plain http on this machine: its newest 1.x is 1.1.0.
        const QString npm = u"http://127.0.0.1:"_s + QString::number(servidor.porta());
        Json versoes = Json::object();
        for (const auto& [versao, bytes] : dependencia) {
            const QString caminho = u"/tarballs/dep-y-"_s + QString::fromStdString(versao) + u".tgz"_s;
            const QByteArray servido = bytes;
            servidor.roteirizar("GET", caminho, [servido](const apoio::PedidoGravado&) {
                apoio::Roteiro r;
                r.tipo = "application/octet-stream";
                r.corpo = servido;
                return r;
            });
            versoes[versao] = {
                {"name", "dep-y"},
                {"version", versao},
                {"main", "i.js"},
                {"dist", {{"tarball", json::js(npm + caminho)}, {"integrity", json::js(sha512De(bytes))}}}};
        }
        // Offers npm the full list with 1.1.0 as the latest. A request recorded on this path would
        // mean that npm resolved the range itself.
        servidor.roteirizar("GET", u"/dep-y"_s,
                            apoio::Roteiro::json(200, json::bytes(Json{{"name", "dep-y"},
                                                                       {"dist-tags", {{"latest", "1.1.0"}}},
                                                                       {"versions", versoes}})));
        // With the environment no longer forcing offline mode and a registry within reach, the
        // absence of npm requests must come from how the installer runs npm.
        qunsetenv("npm_config_offline");
        qputenv("npm_config_registry", (npm + u"/"_s).toUtf8());
    }
    void TearDown() override {
        // The variable belongs to the process and names a port that closes with this test, so it
        // must not reach later tests.
        qunsetenv("npm_config_registry");
        Instalador::TearDown();
    }
    static QByteArray empacotar(const QString& fonte) {
        QProcess tar;
        tar.setWorkingDirectory(fonte);
        tar.start(u"tar"_s, {u"czf"_s, u"pacote.tgz"_s, u"package"_s});
        EXPECT_TRUE(tar.waitForFinished(60'000));
        QFile f(fonte + u"/pacote.tgz"_s);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    // The address uses the registry's https host, unlike the plain http addresses in npm's own
    // metadata. An unknown version makes at() throw.
    Json entradaDaDependencia(const char* versao = "1.0.0") const {
        return {{"version", versao},
                {"resolved", json::js(apoio::ClienteTlsDeTeste::endereco(u"/tarballs/dep-y-"_s +
                                                                         QLatin1String(versao) + u".tgz"_s))},
                {"integrity", json::js(sha512De(dependencia.at(versao)))}};
    }
    ItemDaLojaMcp item(const Json& lock) const {
        ItemDaLojaMcp i = itemServerX(tarball);
        i.lockNpm = lock;
        return i;
    }
    // The package entry repeats the range from its package.json while the dependency's own entry
    // pins 1.0.0 with its digest. This is the good lock from which the refusal cases start.
    Json lockRevisado() const {
        Json lock = lockDe(tarball, {{"node_modules/dep-y", entradaDaDependencia()}});
        lock["packages"]["node_modules/@acme/server-x"]["dependencies"] = {{"dep-y", "^1.0.0"}};
        return lock;
    }

    std::map<std::string, QByteArray> dependencia;
};

TEST_F(InstaladorComDependencia, OnlyTheLockedVersionOfADependencyIsInstalled) {
    const QString comando = instalar(item(lockRevisado()));
    QProcess sh;
    sh.start(u"/bin/sh"_s, {u"-c"_s, comando});
    ASSERT_TRUE(sh.waitForFinished(60'000));
    EXPECT_EQ(sh.readAllStandardOutput().trimmed(), "dep-y 1.0.0") << sh.readAllStandardError().toStdString();
    QFile instalada(instalacao() + u"/node_modules/dep-y/package.json"_s);
    ASSERT_TRUE(instalada.open(QIODevice::ReadOnly));
    // Reads the version from disk as well, so the result does not rest on the program's output
    // alone.
    EXPECT_EQ(json::ler(instalada.readAll()).value("version", ""), "1.0.0");
    EXPECT_EQ(servidor.pedidosEm(u"/tarballs/dep-y-1.0.0.tgz"_s).size(), 1);
    EXPECT_TRUE(servidor.pedidosEm(u"/tarballs/dep-y-1.1.0.tgz"_s).isEmpty());
    EXPECT_TRUE(servidor.pedidosEm(u"/dep-y"_s).isEmpty());
    // The working folder for the fetched archives must not stay inside the finished installation.
    EXPECT_FALSE(QFileInfo::exists(instalacao() + u"/.pacotes"_s));
    EXPECT_TRUE(sobras().isEmpty()) << sobras().join(u", "_s).toStdString();
}

TEST_F(InstaladorComDependencia, ALockThatLeavesAnyChoiceToNpmIsRefused) {
    const QString naoConferem = u"As dependências revisadas deste pacote não conferem."_s;
    struct Caso {
        const char* nome;
        std::function<void(Json&)> mudar;
        QString falha;
    };
    // Returns a reference, so that assignments and erasures in the cases below act on the lock
    // itself and not on a copy.
    Json& (*dep)(Json&) = [](Json& l) -> Json& { return l["packages"]["node_modules/dep-y"]; };
    // Each case spoils one thing in a good lock. Most are turned down with the general text about
    // the reviewed dependencies. The digest of 1.1.0 is well formed, so that lock is accepted and
    // the mismatch appears once the 1.0.0 archive has been downloaded, with a text of its own.
    const QList<Caso> casos = {
        {"a range for the dependency", [dep](Json& l) { dep(l)["version"] = "^1.0.0"; }, naoConferem},
        {"the dependency without its digest", [dep](Json& l) { dep(l).erase("integrity"); }, naoConferem},
        {"a sha1 digest", [dep](Json& l) { dep(l)["integrity"] = "sha1-AAAA"; }, naoConferem},
        {"the dependency from another host",
         [dep](Json& l) { dep(l)["resolved"] = "https://outro.exemplo/dep-y-1.0.0.tgz"; }, naoConferem},
        {"the dependency over plain http",
         [dep](Json& l) {
             dep(l)["resolved"] = json::js(u"http://"_s + QLatin1String(apoio::RetransmissorTls::host) +
                                           u"/tarballs/dep-y-1.0.0.tgz"_s);
         },
         naoConferem},
        {"a link", [dep](Json& l) { dep(l) = {{"resolved", "../../etc"}, {"link", true}}; }, naoConferem},
        {"a key that climbs",
         [](Json& l) { l["packages"]["node_modules/../../x"] = l["packages"]["node_modules/dep-y"]; },
         naoConferem},
        {"another root dependency", [](Json& l) { l["packages"][""]["dependencies"]["dep-y"] = "^1.0.0"; },
         naoConferem},
        {"a root optional dependency",
         [](Json& l) { l["packages"][""]["optionalDependencies"] = {{"dep-y", "*"}}; }, naoConferem},
        {"the package at another digest",
         [](Json& l) { l["packages"]["node_modules/@acme/server-x"]["integrity"] = "sha512-AAAA"; },
         naoConferem},
        {"a lock of format 1", [](Json& l) { l["lockfileVersion"] = 1; }, naoConferem},
        {"the newer version's digest for the reviewed one",
         [this, dep](Json& l) { dep(l)["integrity"] = json::js(sha512De(dependencia.at("1.1.0"))); },
         u"Uma dependência baixada não confere com o SHA-512 revisado."_s},
        // Nothing the lock leaves out is ever fetched: npm stops offline.
        {"the dependency left out", [](Json& l) { l["packages"].erase("node_modules/dep-y"); }, {}},
    };
    for (const Caso& c : casos) {
        servidor.limparPedidos();
        // A fresh lock for each case keeps one change from leaking into the next.
        Json lock = lockRevisado();
        c.mudar(lock);
        const QString falha = falhaDe(InstaladorMcpLocal::instalar(item(lock), {}, kComando));
        // An empty expected text marks the case in which the lock passes and npm itself fails. Its
        // output may vary, so only the fixed start of the message is compared.
        if (c.falha.isEmpty())
            EXPECT_TRUE(falha.startsWith(u"npm terminou com código"_s))
                << c.nome << ": " << falha.toStdString();
        else
            EXPECT_EQ(falha, c.falha) << c.nome;
        // Whatever the reason for the refusal, the newer archive and npm's version list must never
        // have been requested, and neither an installation nor a leftover may remain.
        EXPECT_TRUE(servidor.pedidosEm(u"/tarballs/dep-y-1.1.0.tgz"_s).isEmpty()) << c.nome;
        EXPECT_TRUE(servidor.pedidosEm(u"/dep-y"_s).isEmpty()) << c.nome;
        EXPECT_FALSE(QFileInfo::exists(instalacao())) << c.nome;
        EXPECT_TRUE(sobras().isEmpty()) << c.nome << ": " << sobras().join(u", "_s).toStdString();
    }
}
