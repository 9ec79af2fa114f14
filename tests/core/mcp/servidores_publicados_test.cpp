// The client against published MCP servers, as a person installs them: the reference
// "everything" server over stdio and over streamable HTTP on a loopback port, and the
// reference filesystem server on a temporary root. Their versions and every dependency's
// integrity are pinned by tests/servidores_mcp/package-lock.json; scripts/deps installs them
// there with `npm ci --ignore-scripts`. scripts/test sets LUMORA_EXIGIR_SERVIDORES_MCP: there
// a missing server or node fails the suite instead of leaving it out.

#include "core/mcp/mcp.h"

#include "core/permissoes/permissoes_apoio.h"

#include "apoio/fontes.h"
#include "apoio/mcp_de_teste.h"
#include "core/mcp/canal_mcp.h"
#include "core/mcp/estado_mcp.h"
#include "core/nucleo/processo.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>

#include <csignal>
#include <memory>

using namespace Qt::StringLiterals;
using namespace permissoes_teste;

namespace {

// The entry point of a published server, "" when it is not installed.
QString entradaDe(const QString& pacote) {
    const QString caminho = QDir::cleanPath(
        apoio::pastaDasFontes() + u"/../tests/servidores_mcp/node_modules/"_s + pacote + u"/dist/index.js"_s);
    return QFile::exists(caminho) ? caminho : QString();
}

QString aspas(const QString& texto) {
    return u'\'' + QString(texto).replace(u"'"_s, u"'\\''"_s) + u'\'';
}

class ServidoresPublicados : public PermissoesTeste {
protected:
    void SetUp() override {
        node = QStandardPaths::findExecutable(u"node"_s);
        everything = entradaDe(u"@modelcontextprotocol/server-everything"_s);
        filesystem = entradaDe(u"@modelcontextprotocol/server-filesystem"_s);
        if (node.isEmpty() || everything.isEmpty() || filesystem.isEmpty()) {
            const char* falta = node.isEmpty()
                                    ? "node is not installed"
                                    : "the published MCP servers are not installed in tests/servidores_mcp";
            if (qEnvironmentVariableIsSet("LUMORA_EXIGIR_SERVIDORES_MCP")) GTEST_FAIL() << falta;
            GTEST_SKIP() << falta << " (scripts/deps installs them)";
        }
        PermissoesTeste::SetUp();
        apoio::reiniciarMcpDeTeste();
        pessoa.instalar();
        apoio::mcpDeTeste().anfitriao.escopo = [](QString) -> QCoro::Task<std::optional<QSet<QString>>> {
            co_return QSet<QString>{u"everything"_s, u"arquivos"_s};
        };
        preparado = true;
    }
    void TearDown() override {
        if (!preparado) return;
        aguardar(apoio::mcpDeTeste().mcp.fecharTodos());
        apoio::reiniciarMcpDeTeste();
        PermissoesTeste::TearDown();
    }
    static Mcp& mcp() { return apoio::mcpDeTeste().mcp; }

    ServidorMcp everythingPorStdio() const {
        ServidorMcp s;
        s.nome = u"Everything"_s;
        s.comando = u"exec "_s + aspas(node) + u' ' + aspas(everything) + u" stdio"_s;
        return s;
    }
    ResultadoMcp chamar(const QString& nome, Json argumentos) {
        return aguardar(mcp().executar(Zona{}, nome, std::move(argumentos), u"c1"_s));
    }
    static QString falhaDe(QCoro::Task<ResultadoMcp>&& t) {
        try {
            aguardar(std::move(t));
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return u"(sem falha)"_s;
    }
    QString falhaAoChamar(const QString& nome, Json argumentos) {
        return falhaDe(mcp().executar(Zona{}, nome, std::move(argumentos), u"c1"_s));
    }

    // What every way of reaching the everything server must give: its tools listed, a call,
    // an image, a resource read and a prompt.
    void conferirEverything(const ServidorMcp& servidor) {
        const ServidorMcp s = *mcp().porSlug(servidor.slug());
        ASSERT_EQ(mcp().estadoDe(s), EstadoMcp::pronto) << mcp().erroDe(s).toStdString();
        const QStringList nomes = mcp().nomesDasFerramentasDe(s);
        for (const QString& nome : {u"echo"_s, u"get-sum"_s, u"get-tiny-image"_s, u"get-env"_s,
                                    u"trigger-long-running-operation"_s})
            EXPECT_TRUE(nomes.contains(nome))
                << nome.toStdString() << " in " << nomes.join(u", "_s).toStdString();
        // Every tool once: a listing that followed its pages wrongly would repeat or lose some.
        EXPECT_EQ(QSet<QString>(nomes.begin(), nomes.end()).size(), nomes.size());
        const auto canal = mcp().canalDe(s.slug());
        ASSERT_TRUE(canal);
        EXPECT_EQ(canal->versaoProtocolo, QString::fromLatin1(mcp::kVersaoAtual));
        for (const char* c : {"tools", "resources", "prompts"})
            EXPECT_TRUE(mcp().anuncia(s, c)) << c;

        EXPECT_EQ(chamar(u"mcp__everything__echo"_s, Json{{"message", "olá <b>"}}).texto, u"Echo: olá <b>"_s);
        EXPECT_EQ(chamar(u"mcp__everything__get-sum"_s, Json{{"a", 2}, {"b", 40}}).texto,
                  u"The sum of 2 and 40 is 42."_s);
        const ResultadoMcp imagem = chamar(u"mcp__everything__get-tiny-image"_s, Json::object());
        ASSERT_EQ(imagem.imagens.size(), 1);
        EXPECT_EQ(imagem.imagens[0].mime, u"image/png"_s);
        EXPECT_TRUE(QByteArray::fromBase64(imagem.imagens[0].b64).startsWith("\x89PNG"));
        EXPECT_TRUE(imagem.texto.contains(u"The image above is the MCP logo."_s))
            << imagem.texto.toStdString();
        // A call the server's own schema refuses comes back as its error.
        EXPECT_NE(falhaAoChamar(u"mcp__everything__get-sum"_s, Json{{"a", "dois"}}), u"(sem falha)"_s);

        const QString recursos = chamar(u"mcp_listar_recursos"_s, Json{{"servidor", "everything"}}).texto;
        EXPECT_TRUE(recursos.contains(u"demo://resource/static/document/features.md"_s))
            << recursos.toStdString();
        const QString lido =
            chamar(u"mcp_ler_recurso"_s,
                   Json{{"servidor", "everything"}, {"uri", "demo://resource/static/document/features.md"}})
                .texto;
        EXPECT_TRUE(lido.contains(u"# Everything Server - Features"_s)) << lido.left(300).toStdString();
        const QString prompts = chamar(u"mcp_listar_prompts"_s, Json{{"servidor", "everything"}}).texto;
        EXPECT_TRUE(prompts.contains(u"args-prompt"_s)) << prompts.toStdString();
        const QString prompt = chamar(u"mcp_usar_prompt"_s, Json{{"servidor", "everything"},
                                                                 {"nome", "args-prompt"},
                                                                 {"argumentos", {{"city", "Lisboa"}}}})
                                   .texto;
        EXPECT_TRUE(prompt.contains(u"[user]"_s) && prompt.contains(u"Lisboa"_s)) << prompt.toStdString();
    }

    QString node;
    QString everything;
    QString filesystem;
    Pessoa pessoa;
    bool preparado = false;
};

} // namespace

TEST_F(ServidoresPublicados, EverythingOverStdioListsCallsReadsAndPrompts) {
    const ServidorMcp s = everythingPorStdio();
    ASSERT_EQ(aguardar(mcp().adicionar(s, true)), std::nullopt);
    aguardar(p().definir(Zona{}, Capacidade::mcp, Permissao::permitir));
    conferirEverything(s);
}

TEST_F(ServidoresPublicados, EverythingOverStreamableHttpOnALoopbackPort) {
    // A port free a moment ago, which the server takes from its environment; another one
    // when something else took it in between.
    quint16 porta = 0;
    std::unique_ptr<nucleo::Processo> servidor;
    QByteArray erros;
    for (int tentativa = 0; tentativa < 5 && !servidor; ++tentativa) {
        {
            QTcpServer livre;
            ASSERT_TRUE(livre.listen(QHostAddress::LocalHost, 0));
            porta = livre.serverPort();
        }
        nucleo::Pedido pedido;
        pedido.programa = node;
        pedido.argumentos = {everything, u"streamableHttp"_s};
        pedido.ambiente.insert(u"PORT"_s, QString::number(porta));
        auto candidato = std::make_unique<nucleo::Processo>(pedido);
        ASSERT_TRUE(aguardar(candidato->iniciar())) << candidato->erroDeInicio().toStdString();
        erros.clear();
        ASSERT_TRUE(apoio::girarAte(
            [&] {
                erros += candidato->qprocess().readAllStandardError();
                return erros.contains("listening on port") || !candidato->rodando();
            },
            60'000));
        if (candidato->rodando()) servidor = std::move(candidato);
    }
    ASSERT_TRUE(servidor) << erros.toStdString();

    ServidorMcp s;
    s.nome = u"Everything"_s;
    s.url = u"http://127.0.0.1:"_s + QString::number(porta) + u"/mcp"_s;
    ASSERT_EQ(aguardar(mcp().adicionar(s, true)), std::nullopt);
    aguardar(p().definir(Zona{}, Capacidade::mcp, Permissao::permitir));
    conferirEverything(s);
    // The session the server opened travels on every later request.
    const auto http = std::dynamic_pointer_cast<CanalHttpMcp>(mcp().canalDe(u"everything"_s));
    ASSERT_TRUE(http);
    EXPECT_FALSE(http->sessao().isEmpty());

    // The server goes away: a call fails with a reason, and nothing hangs.
    aguardar(servidor->parar());
    EXPECT_NE(falhaAoChamar(u"mcp__everything__echo"_s, Json{{"message", "x"}}), u"(sem falha)"_s);
}

// The server reports its own environment: none of this program's secrets reached it.
TEST_F(ServidoresPublicados, TheServersEnvironmentHoldsNoSecretOfThisProgram) {
    const QByteArray chave = "sk-chave-de-provedor-que-nao-sai-daqui-1234567890";
    qputenv("OPENAI_API_KEY", chave);
    qputenv("SSH_AUTH_SOCK", "/tmp/agente-ssh-de-teste");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/tmp/barramento-de-teste");
    const ServidorMcp s = everythingPorStdio();
    const auto adicionado = aguardar(mcp().adicionar(s, true));
    qunsetenv("OPENAI_API_KEY");
    qunsetenv("SSH_AUTH_SOCK");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_EQ(adicionado, std::nullopt);
    aguardar(p().definir(Zona{}, Capacidade::mcp, Permissao::permitir));
    const QString texto = chamar(u"mcp__everything__get-env"_s, Json::object()).texto;
    const auto ambiente = json::tentarLer(texto.toUtf8());
    ASSERT_TRUE(ambiente && ambiente->is_object()) << texto.left(300).toStdString();
    EXPECT_TRUE(ambiente->contains("PATH"));
    for (const char* nome : {"OPENAI_API_KEY", "SSH_AUTH_SOCK", "DBUS_SESSION_BUS_ADDRESS"})
        EXPECT_FALSE(ambiente->contains(nome)) << nome;
    EXPECT_FALSE(texto.contains(QString::fromLatin1(chave)));
}

// The process dies in the middle of a call: the waiting call and the next ones fail with the
// reason; connecting again starts a new server that answers.
TEST_F(ServidoresPublicados, ADeadServerFailsItsWaitingCallAndAReconnectionServesAgain) {
    const ServidorMcp s = everythingPorStdio();
    ASSERT_EQ(aguardar(mcp().adicionar(s, true)), std::nullopt);
    aguardar(p().definir(Zona{}, Capacidade::mcp, Permissao::permitir));
    const auto canal = std::dynamic_pointer_cast<CanalProcessoMcp>(mcp().canalDe(u"everything"_s));
    ASSERT_TRUE(canal && canal->processo());
    // A call that would take a minute, waiting when the server is killed.
    auto longa = canal->chamar(u"tools/call"_s, Json{{"name", "trigger-long-running-operation"},
                                                     {"arguments", {{"duration", 60}, {"steps", 1}}}});
    ASSERT_TRUE(nucleo::sinalizarSeMesmo(canal->pid(), canal->processo()->inicio(), SIGKILL));
    QString falha;
    try {
        aguardar(std::move(longa));
    } catch (const std::exception& e) {
        falha = QString::fromUtf8(e.what());
    }
    EXPECT_EQ(falha, u"O processo MCP terminou."_s);
    EXPECT_EQ(falhaAoChamar(u"mcp__everything__echo"_s, Json{{"message", "x"}}),
              u"O processo MCP terminou."_s);

    aguardar(mcp().conectar(s));
    ASSERT_EQ(mcp().estadoDe(s), EstadoMcp::pronto) << mcp().erroDe(s).toStdString();
    EXPECT_NE(mcp().canalDe(u"everything"_s), canal);
    EXPECT_EQ(chamar(u"mcp__everything__echo"_s, Json{{"message", "de volta"}}).texto, u"Echo: de volta"_s);
}

// The filesystem server on a temporary root: a read; a write, which the server marks
// destructive, only after the person confirms it, shown with its path and content; a path
// outside the root, a link inside it that leads out and a climb out of it, reported as the
// server's errors.
TEST_F(ServidoresPublicados, TheFilesystemServerReadsWritesOnlyWhenConfirmedAndStaysInItsRoot) {
    QTemporaryDir raizTemporaria;
    QTemporaryDir fora;
    // The server compares real paths: the root as the system resolves it.
    const QString raiz = QFileInfo(raizTemporaria.path()).canonicalFilePath();
    {
        QFile f(raiz + u"/nota.txt"_s);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("conteúdo da nota\n");
        QFile segredo(fora.filePath(u"segredo.txt"_s));
        ASSERT_TRUE(segredo.open(QIODevice::WriteOnly));
        segredo.write("não sai\n");
    }
    ASSERT_TRUE(QFile::link(fora.path(), raiz + u"/atalho"_s));
    ServidorMcp s;
    s.nome = u"Arquivos"_s;
    s.comando = u"exec "_s + aspas(node) + u' ' + aspas(filesystem) + u' ' + aspas(raiz);
    ASSERT_EQ(aguardar(mcp().adicionar(s, true)), std::nullopt);
    const ServidorMcp pronto = *mcp().porSlug(u"arquivos"_s);
    ASSERT_EQ(mcp().estadoDe(pronto), EstadoMcp::pronto) << mcp().erroDe(pronto).toStdString();
    bool escritaConfirmada = false;
    for (const FerramentaMcp& f : mcp().ferramentasDe(pronto))
        if (f.nome == u"write_file") escritaConfirmada = f.pedeConfirmacao;
    EXPECT_TRUE(escritaConfirmada);
    aguardar(p().definir(Zona{}, Capacidade::mcp, Permissao::permitir));

    EXPECT_EQ(
        chamar(u"mcp__arquivos__read_text_file"_s, Json{{"path", json::utf8(raiz + u"/nota.txt"_s)}}).texto,
        u"conteúdo da nota\n"_s);

    // With the capability asking, the destructive tool is confirmed at every call (never
    // remembered), showing its arguments: refused, nothing is written; confirmed, the file
    // holds the content.
    aguardar(p().definir(Zona{}, Capacidade::mcp, Permissao::perguntar));
    const QString novo = raiz + u"/novo.txt"_s;
    const Json escrita{{"path", json::utf8(novo)}, {"content", "escrito pelo servidor"}};
    pessoa.respostas = {false, true};
    EXPECT_THROW(chamar(u"mcp__arquivos__write_file"_s, escrita), SemPermissao);
    EXPECT_FALSE(QFile::exists(novo));
    EXPECT_EQ(chamar(u"mcp__arquivos__write_file"_s, escrita).texto, u"Successfully wrote to "_s + novo);
    ASSERT_EQ(pessoa.perguntas.size(), 2);
    for (const Pessoa::Pergunta& pergunta : pessoa.perguntas) {
        EXPECT_TRUE(pergunta.texto.contains(u"CONFIRMAÇÃO OBRIGATÓRIA"_s)) << pergunta.texto.toStdString();
        EXPECT_TRUE(pergunta.texto.contains(u"Arquivos: write_file"_s) && pergunta.texto.contains(novo) &&
                    pergunta.texto.contains(u"escrito pelo servidor"_s))
            << pergunta.texto.toStdString();
    }
    QFile escrito(novo);
    ASSERT_TRUE(escrito.open(QIODevice::ReadOnly));
    EXPECT_EQ(escrito.readAll(), "escrito pelo servidor");
    aguardar(p().definir(Zona{}, Capacidade::mcp, Permissao::permitir));

    const QStringList foraDaRaiz{fora.filePath(u"segredo.txt"_s), raiz + u"/atalho/segredo.txt"_s,
                                 raiz + u"/../"_s + QFileInfo(fora.path()).fileName() + u"/segredo.txt"_s};
    for (const QString& caminho : foraDaRaiz) {
        const QString falha =
            falhaAoChamar(u"mcp__arquivos__read_text_file"_s, Json{{"path", json::utf8(caminho)}});
        EXPECT_TRUE(falha.contains(u"Access denied"_s))
            << caminho.toStdString() << ": " << falha.toStdString();
        EXPECT_FALSE(falha.contains(u"não sai"_s));
    }
}
