// A turn of an official client on this computer, against stand-in clients that are real sh
// scripts: they answer the state probes, write and edit files in the project, call the
// bridge with curl, start grandchildren and fall silent, as a vendor's agent may.

#include "runtime_oficial/runtime_oficial.h"

#include "apoio/agentes_oficiais.h"
#include "apoio/permissoes_de_teste.h"
#include "apoio/repositorio_git.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "core/base/erros.h"
#include "core/base/json.h"
#include "core/base/relogio.h"
#include "core/checkpoints/checkpoint.h"
#include "core/permissoes/permissoes.h"
#include "core/rede/transport_cancelamento.h"
#include "llm/apoio_transporte.h"
#include "runtime_oficial/runtime_oficial_conta.h"
#include "runtime_oficial/runtime_oficial_versao.h"
#include "runtime_oficial/uso_conta_oficial.h"

#include <QCoro/QCoroAsyncGenerator>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

using apoio::escreverArquivo;

QByteArray ler(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Stand-in clients in a folder of their own, searched before PATH; the system's temporary
// folder is a private one, so the turn's own folders can be counted.
class RuntimeTurnoLocal : public ::testing::Test {
protected:
    void SetUp() override {
        _tmpAntes = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
        qputenv("LUMORA_SEGREDO_DO_APP", "nao-deve-passar");
        QDir().mkpath(bin());
        runtime_oficial::pastasAntesDoPathParaTeste() = QStringList{bin()};
        // One folder down: the stand-ins' notes in the root are not beside the project, where
        // the review would report them as changes outside it.
        projeto = QFileInfo(raiz.path()).canonicalFilePath() + u"/trabalho/projeto"_s;
        QDir().mkpath(projeto);
        RuntimeOficialTransport::limitesDoTurno() = {};
        // Files and this computer's terminal allowed: an edit-regime client starts without a
        // question (the consent suite below asks).
        apoio::abrirStoreDeTeste();
        apoio::reiniciarPermissoes();
        apoio::aguardar(servicos::permissoes().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
        apoio::aguardar(
            servicos::permissoes().definir(Zona{}, Capacidade::terminalLocal, Permissao::permitir));
    }
    void TearDown() override {
        apoio::reiniciarPermissoes();
        RuntimeOficialTransport::limitesDoTurno() = {};
        runtime_oficial::pastasAntesDoPathParaTeste().reset();
        qunsetenv("LUMORA_SEGREDO_DO_APP");
        if (_tmpAntes.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", _tmpAntes);
    }

    QString bin() const { return raiz.path() + u"/bin"_s; }
    QString registro(const QString& nome) const { return raiz.path() + u'/' + nome; }

    // The client `id`: it answers the version, sign-in and app-server probes as a signed-in
    // client, and runs `corpo` for a turn (with REG naming the folder it may write notes to).
    void instalar(const QString& id, const QByteArray& corpo) {
        const QByteArray texto =
            "#!/bin/sh\n"
            "REG='" +
            QFile::encodeName(raiz.path()) +
            "'\n"
            "case \"$1\" in\n"
            "  --version) echo 9.9.9; exit 0;;\n"
            "  auth) echo '{\"loggedIn\":true,\"email\":\"a@b.c\",\"subscriptionType\":\"max\"}'; exit 0;;\n"
            "  app-server)\n"
            "    while IFS= read -r l; do\n"
            "      id=$(printf '%s' \"$l\" | sed -n 's/.*\"id\":\\([0-9]*\\).*/\\1/p')\n"
            "      [ -n \"$id\" ] || continue\n"
            "      case \"$l\" in\n"
            "        *account/read*) printf "
            "'{\"id\":%s,\"result\":{\"account\":{\"email\":\"a@b.c\",\"planType\":\"plus\"}}}\\n' "
            "\"$id\";;\n"
            "        *) printf '{\"id\":%s,\"result\":{}}\\n' \"$id\";;\n"
            "      esac\n"
            "    done; exit 0;;\n"
            "esac\n" +
            corpo;
        const QString caminho = bin() + u'/' + id;
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    ProviderProfile perfil(const QString& id) const {
        ProviderProfile p;
        p.id = u"perfil-"_s + id;
        p.runtimeId = id;
        return p;
    }

    ChatOptions opcoesDeCodigo() const {
        ChatOptions o;
        o.modoCodigo = true;
        o.caminhoDoProjeto = projeto;
        o.cancelamento = CancelamentoDaResposta::criar();
        return o;
    }

    apoio::Coleta rodar(const QString& id, ChatOptions o) {
        OutMessage m;
        m.role = u"user"_s;
        m.content = u"faça"_s;
        return apoio::aguardar(apoio::coletar(
            RuntimeOficialTransport::instance()->chat(QString(), {m}, u"auto"_s, std::move(o), perfil(id))));
    }

    // The turn's own folders left in the private temporary folder.
    QStringList sobras() const {
        return QDir(tmp.path())
            .entryList({u"lumora-runtime-*"_s}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir raiz;
    QTemporaryDir tmp;
    QString projeto;

private:
    QByteArray _tmpAntes;
};

QStringList rotulos(const QList<LlmEvent>& eventos) {
    QStringList r;
    for (const LlmEvent& e : eventos) {
        if (e.tipo == TipoDeEvento::delta)
            r << u"delta:"_s + e.text;
        else if (e.tipo == TipoDeEvento::acao && e.resposta)
            r << u"acao:"_s + e.resposta->id;
        else if (e.tipo == TipoDeEvento::modeloReal)
            r << u"modelo:"_s + e.text;
        else if (e.tipo == TipoDeEvento::erro)
            r << u"error:"_s + e.erro.value_or(e.text);
        else
            r << e.type();
    }
    return r;
}

// The claude lines of a turn that answers in two steps, calls the bridge in between, writes
// a new file of five lines and edits another.
const QByteArray kClaudeComPonte = R"SH(
cfg=""; antes=""
for a in "$@"; do [ "$antes" = "--mcp-config" ] && cfg="$a"; antes="$a"; done
cat > /dev/null
cp "$cfg" "$REG/mcp.json"
stat -c %a "$cfg" > "$REG/modo-do-arquivo"
stat -c %a "$(dirname "$cfg")" > "$REG/modo-da-pasta"
env > "$REG/ambiente"
url=$(sed -n 's/.*"url":"\([^"]*\)".*/\1/p' "$cfg")
echo '{"type":"assistant","message":{"role":"assistant","model":"claude-sonnet-5-5","content":[{"type":"text","text":"Um"}]}}'
curl -s -X POST -H "Authorization: Bearer $LUMORA_PONTE_MCP_TOKEN" -H 'Content-Type: application/json' \
  -H 'Accept: application/json, text/event-stream' \
  -d '{"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"eco","arguments":{}}}' "$url" > "$REG/resposta-da-ponte"
printf '1\n2\n3\n4\n5' > novo.txt
printf 'x\ny\n' >> velho.txt
echo '{"type":"assistant","message":{"content":[{"type":"text","text":"Um Dois"}]}}'
echo '{"type":"result","subtype":"success","result":"Um Dois"}'
)SH";

TEST_F(RuntimeTurnoLocal, ACodeTurnStreamsTheAnswerTheBridgeTheModelTheFilesAndDone) {
    escreverArquivo(projeto + u"/velho.txt"_s, "a\n");
    escreverArquivo(projeto + u"/node_modules/pacote/x.js"_s, "x");
    instalar(u"claude"_s, kClaudeComPonte);
    ChatOptions o = opcoesDeCodigo();
    o.ferramentasMcp = {FerramentaSpec{u"mcp__arquivos__eco"_s, u"eco"_s, {}}};
    QStringList chamadas;
    o.executarFerramenta = [&chamadas](PedidoFerramenta p) -> QCoro::Task<RespostaFerramenta> {
        chamadas << p.nome;
        RespostaFerramenta r;
        r.id = p.id;
        r.nome = p.nome;
        r.ok = true;
        r.saida = u"eco"_s;
        co_return r;
    };
    const apoio::Coleta c = rodar(u"claude"_s, o);
    ASSERT_FALSE(c.erro) << c.textoDoErro().toStdString();
    EXPECT_EQ(rotulos(c.eventos), (QStringList{u"delta:Um"_s, u"acao:runtime-mcp-0"_s, u"delta: Dois"_s,
                                               u"modelo:claude-sonnet-5-5"_s, u"acao:runtime-file-0"_s,
                                               u"acao:runtime-file-1"_s, u"done"_s}));
    EXPECT_EQ(chamadas, QStringList{u"mcp__arquivos__eco"_s});
    ASSERT_TRUE(c.eventos.last().usage);
    EXPECT_EQ(*c.eventos.last().usage, Json::parse(R"({"lumora_rodadas":1})"));
    const RespostaFerramenta& criado = *c.eventos[4].resposta;
    EXPECT_EQ(criado.nome, u"escrever_arquivo"_s);
    EXPECT_EQ(criado.rotulo, u"Criou novo.txt"_s);
    EXPECT_EQ(criado.diferenca, u"+5 -0"_s);
    EXPECT_EQ(criado.detalhe, projeto + u"/novo.txt"_s);
    EXPECT_EQ(c.eventos[5].resposta->nome, u"editar_arquivo"_s);
    EXPECT_EQ(c.eventos[5].resposta->diferenca, u"+2 -0"_s);

    // The bridge's configuration: one http server with the bearer header, private to its owner.
    const Json mcp = Json::parse(ler(registro(u"mcp.json"_s)).toStdString());
    const Json& servidor = mcp["mcpServers"]["lumora_arquivos"];
    EXPECT_EQ(servidor["type"], "http");
    EXPECT_TRUE(QString::fromStdString(servidor["headers"]["Authorization"].get<std::string>())
                    .startsWith(u"Bearer "_s));
    EXPECT_EQ(ler(registro(u"modo-do-arquivo"_s)).trimmed(), "600");
    EXPECT_EQ(ler(registro(u"modo-da-pasta"_s)).trimmed(), "700");
    // The child's environment: the bridge's variables, never the application's others.
    const QByteArray ambiente = ler(registro(u"ambiente"_s));
    EXPECT_TRUE(ambiente.contains("MCP_TOOL_TIMEOUT=900000\n"));
    EXPECT_TRUE(ambiente.contains("LUMORA_PONTE_MCP_TOKEN="));
    EXPECT_FALSE(ambiente.contains("LUMORA_SEGREDO_DO_APP"));
    // Everything the turn wrote for the client is gone.
    EXPECT_TRUE(sobras().isEmpty()) << sobras().join(u' ').toStdString();
}

// A codex turn with bridge tools: the token reaches the client in its environment only (no
// configuration file), and an error that quotes it shows it removed. A turn without a
// project runs in a temporary folder of its own, trusted for gemini, removed at the end.
TEST_F(RuntimeTurnoLocal, TheTokenStaysOutOfErrorsAndAChatTurnRunsInAFolderOfItsOwn) {
    instalar(
        u"codex"_s,
        "cat > /dev/null\nenv > \"$REG/ambiente\"\necho \"recusado: $LUMORA_PONTE_MCP_TOKEN\" >&2\nexit 2\n");
    ChatOptions o = opcoesDeCodigo();
    o.ferramentasMcp = {FerramentaSpec{u"mcp__arquivos__eco"_s, u"eco"_s, {}}};
    o.executarFerramenta = [](PedidoFerramenta p) -> QCoro::Task<RespostaFerramenta> {
        RespostaFerramenta r;
        r.id = p.id;
        co_return r;
    };
    const apoio::Coleta c = rodar(u"codex"_s, o);
    const QByteArray ambiente = ler(registro(u"ambiente"_s));
    const qsizetype i = ambiente.indexOf("LUMORA_PONTE_MCP_TOKEN=");
    ASSERT_GE(i, 0);
    const QByteArray token = ambiente.mid(i + 23, ambiente.indexOf('\n', i) - i - 23);
    ASSERT_FALSE(token.isEmpty());
    EXPECT_FALSE(ambiente.contains("MCP_TOOL_TIMEOUT"));
    EXPECT_EQ(rotulos(c.eventos), QStringList{u"error:recusado: [chave removida]"_s});

    instalar(u"gemini"_s,
             "pwd > \"$REG/pasta\"\nenv > \"$REG/ambiente\"\n"
             "echo '{\"type\":\"message\",\"role\":\"assistant\",\"content\":\"oi\",\"delta\":true}'\n");
    ChatOptions conversa;
    const apoio::Coleta g = rodar(u"gemini"_s, conversa);
    EXPECT_EQ(rotulos(g.eventos), (QStringList{u"delta:oi"_s, u"done"_s}));
    EXPECT_TRUE(QString::fromUtf8(ler(registro(u"pasta"_s))).contains(u"/lumora-runtime-chat-"_s));
    EXPECT_TRUE(ler(registro(u"ambiente"_s)).contains("GEMINI_CLI_TRUST_WORKSPACE=true\n"));
    EXPECT_TRUE(sobras().isEmpty()) << sobras().join(u' ').toStdString();
}

// The process's doors and terminals, with usage figures of the case's own.
class AnfitriaoComUsoProprio final : public AnfitriaoDoRuntimeOficial {
public:
    Permissoes& permissoes() override { return servicos::permissoes(); }
    Terminais& terminais() override { return servicos::terminais(); }
    UsoContaOficial& usoDaContaOficial() override { return uso; }
    UsoContaOficial uso;
};

// The rate limits a client prints during a turn become the figures of the transport's host,
// read once per line; the answer around them streams as usual.
TEST_F(RuntimeTurnoLocal, TheRateLimitsAClientPrintsReachTheFiguresOfItsHost) {
    instalar(u"claude"_s, R"SH(
cat > /dev/null
echo '{"type":"rate_limit_event","rate_limit_info":{"status":"allowed_warning","utilization":0.875}}'
echo '{"type":"assistant","message":{"content":[{"type":"text","text":"Oi"}]}}'
echo '{"type":"result","subtype":"success","result":"Oi"}'
)SH");
    AnfitriaoComUsoProprio anfitriao;
    RuntimeOficialTransport transporte(anfitriao);
    OutMessage m;
    m.role = u"user"_s;
    m.content = u"oi"_s;
    const apoio::Coleta c = apoio::aguardar(
        apoio::coletar(transporte.chat(QString(), {m}, u"auto"_s, ChatOptions{}, perfil(u"claude"_s))));
    ASSERT_FALSE(c.erro) << c.textoDoErro().toStdString();
    EXPECT_EQ(rotulos(c.eventos), (QStringList{u"delta:Oi"_s, u"done"_s}));
    ASSERT_TRUE(anfitriao.uso.janelas(u"claude"_s));
    EXPECT_EQ(*anfitriao.uso.janelas(u"claude"_s),
              Json::parse(R"({"status":"allowed_warning","utilization":0.875})"));
    EXPECT_FALSE(anfitriao.uso.janelas(u"codex"_s));
}

// Codex in code mode: its answer, then the file it wrote, then the command it ran, then done;
// outside code mode neither files nor commands are reported.
TEST_F(RuntimeTurnoLocal, CodeModeReportsTheFilesThenTheCommandsAndChatModeNeither) {
    instalar(u"codex"_s, "cat > /dev/null\nprintf 'x' > feito.txt\ncat <<'FIM'\n" +
                             apoio::AgentesOficiais::linhasDe(u"codex"_s) + "FIM\n");
    const apoio::Coleta c = rodar(u"codex"_s, opcoesDeCodigo());
    const QStringList vistos = rotulos(c.eventos);
    ASSERT_EQ(vistos.size(), 5) << vistos.join(u' ').toStdString();
    EXPECT_EQ(vistos.mid(0, 3),
              (QStringList{u"delta:Vou verificar."_s, u"delta: Pronto."_s, u"acao:runtime-file-0"_s}));
    EXPECT_TRUE(vistos[3].startsWith(u"acao:"_s));
    EXPECT_EQ(vistos[4], u"done"_s);
    EXPECT_EQ(c.eventos[2].resposta->rotulo, u"Criou feito.txt"_s);
    EXPECT_NE(c.eventos[3].resposta->nome, u"escrever_arquivo"_s);
    EXPECT_TRUE(c.eventos[3].resposta->saida.contains(u"a.txt"_s) ||
                c.eventos[3].resposta->detalhe.contains(u"ls"_s))
        << c.eventos[3].resposta->saida.toStdString();

    QFile::remove(projeto + u"/feito.txt"_s);
    ChatOptions conversa = opcoesDeCodigo();
    conversa.modoCodigo = false;
    EXPECT_EQ(rotulos(rodar(u"codex"_s, conversa).eventos),
              (QStringList{u"delta:Vou verificar."_s, u"delta: Pronto."_s, u"done"_s}));
}

TEST_F(RuntimeTurnoLocal, RefusalsBeforeTheRunStartNothing) {
    instalar(u"gemini"_s, "touch \"$REG/rodou\"\n");
    struct Caso {
        const char* nome;
        std::function<void(ChatOptions&)> ajustar;
        QString erro;
    };
    const Caso casos[] = {
        {"code without a project", [](ChatOptions& o) { o.caminhoDoProjeto = u"  "_s; },
         u"Escolha um projeto antes de usar Code com esta conta."_s},
        {"a folder not on this computer",
         [this](ChatOptions& o) { o.caminhoDoProjeto = projeto + u"/sumiu"_s; },
         u"A pasta do projeto não existe neste aparelho."_s},
        {"half a protection",
         [](ChatOptions& o) {
             o.prepararCheckpoint = [](QMap<QString, QByteArray>) -> QCoro::Task<> { co_return; };
         },
         u"A proteção de arquivos está incompleta."_s},
        {"approval the client cannot take", [](ChatOptions& o) { o.aprovarAntesDeGravar = true; },
         u"Este cliente não oferece aprovação de arquivos pelo aplicativo. Escolha um cliente "
         u"compatível "
         u"antes de gravar."_s},
    };
    for (const Caso& caso : casos) {
        ChatOptions o = opcoesDeCodigo();
        caso.ajustar(o);
        const apoio::Coleta c = rodar(u"gemini"_s, o);
        EXPECT_EQ(rotulos(c.eventos), QStringList{u"error:"_s + caso.erro}) << caso.nome;
    }
    EXPECT_FALSE(QFile::exists(registro(u"rodou"_s)));
    // A client that is not installed is refused with its state's sentence.
    const apoio::Coleta ausente = rodar(u"copilot"_s, opcoesDeCodigo());
    EXPECT_EQ(rotulos(ausente.eventos),
              QStringList{u"error:Cliente oficial copilot não encontrado neste computador."_s});
    EXPECT_TRUE(sobras().isEmpty());
}

// Plan mode is refused before anything is looked at: one "error" event, and no client runs,
// not even for its state.
TEST_F(RuntimeTurnoLocal, PlanModeIsRefusedWithOneErrorAndNoClientStarts) {
    const QString qualquer =
        u"Este cliente oficial ainda não oferece investigação com isolamento de leitura verificável no "
        u"Lumora. "
        u"Escolha outro provedor para criar o plano; a execução só começa após sua aprovação."_s;
    const QString porSsh = u"O Plano deste cliente por SSH ainda não tem uma ponte interna de leitura "
                           u"autenticada. Use uma API ou IA local."_s;
    const struct {
        const char* runtime;
        bool remoto;
        QString texto;
    } casos[] = {
        {"claude", false,
         u"O Plano com a assinatura Claude Code ainda não tem isolamento de políticas gerenciadas auditado. "
         u"Use uma API ou IA local."_s},
        {"codex", false,
         u"Este sistema ainda não tem isolamento de leitura auditado para o Plano deste cliente."_s},
        {"gemini", false, qualquer},
        {"qwen-zai", false, qualquer},
        {"muse", false, qualquer},
        {"claude", true, porSsh},
        {"codex", true, porSsh},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.runtime) + (c.remoto ? " over SSH" : ""));
        const QString id = QString::fromLatin1(c.runtime);
        // Any run of the client leaves a mark, whatever its arguments.
        QFile f(bin() + u'/' + RuntimeOficial::comando(id));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("#!/bin/sh\ntouch '" + QFile::encodeName(registro(u"rodou"_s)) + "'\necho 9.9.9\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ChatOptions o = opcoesDeCodigo();
        o.modoPlano = true;
        o.projetoNoSsh = c.remoto;
        const apoio::Coleta coleta = rodar(id, o);
        EXPECT_EQ(rotulos(coleta.eventos), QStringList{u"error:"_s + c.texto});
        EXPECT_FALSE(coleta.erro);
    }
    EXPECT_FALSE(QFile::exists(registro(u"rodou"_s)));
}

TEST_F(RuntimeTurnoLocal, EditApprovalNeedsAClientThatRoutesItsWritesThroughTheApplication) {
    ChatOptions o = opcoesDeCodigo();
    o.prepararCheckpoint = [](QMap<QString, QByteArray>) -> QCoro::Task<> { co_return; };
    o.concluirCheckpoint = [](QList<AlteracaoArquivoRuntime>) -> QCoro::Task<> { co_return; };
    o.aprovarAntesDeGravar = true;
    o.ferramentasDeArquivo = {FerramentaSpec{u"escrever_arquivo"_s, {}, {}}};
    o.executarFerramentaDoRuntime = [](PedidoFerramenta) -> QCoro::Task<RespostaFerramenta> { co_return {}; };
    const QString semAprovacao =
        u"Este cliente não oferece aprovação de arquivos pelo aplicativo. Escolha um "
        u"cliente compatível antes de gravar."_s;
    auto recusa = [](const QString& id, const ChatOptions& opcoes) -> QString {
        try {
            RuntimeOficialTransport::validarRevisaoParaTeste(id, opcoes);
        } catch (...) {
            return runtime_oficial::textoDaFalha(std::current_exception());
        }
        return {};
    };
    EXPECT_EQ(recusa(u"claude"_s, o), QString());
    EXPECT_EQ(recusa(u"codex"_s, o), QString());
    EXPECT_EQ(recusa(u"gemini"_s, o), semAprovacao);
    ChatOptions semFerramentas = o;
    semFerramentas.ferramentasDeArquivo.clear();
    EXPECT_EQ(recusa(u"claude"_s, semFerramentas), semAprovacao);
    ChatOptions semExecutor = o;
    semExecutor.executarFerramentaDoRuntime = nullptr;
    EXPECT_EQ(recusa(u"codex"_s, semExecutor), semAprovacao);
    // Half a protection is refused first, whatever the client.
    ChatOptions metade = o;
    metade.concluirCheckpoint = nullptr;
    EXPECT_EQ(recusa(u"claude"_s, metade), u"A proteção de arquivos está incompleta."_s);
    // The turn's guard runs before anything else.
    ChatOptions guardado = o;
    guardado.validarCofre = [] { throw ErroDeEstado(u"A área de trabalho mudou."_s); };
    EXPECT_EQ(recusa(u"claude"_s, guardado), u"A área de trabalho mudou."_s);
}

// The account check sends one tiny chat through the official transport.
TEST_F(RuntimeTurnoLocal, TheAccountCheckNeedsARealAnswer) {
    auto falhaDe = [this](const char* corpo) -> QString {
        instalar(u"gemini"_s, corpo);
        ProviderProfile p = perfil(u"gemini"_s);
        p.model = u"auto"_s;
        try {
            apoio::aguardar(RuntimeOficial::validarConta(p));
        } catch (const LlmException& e) {
            return u"LlmException: "_s + e.mensagem;
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    };
    EXPECT_EQ(
        falhaDe("cat > /dev/null\n"
                "echo '{\"type\":\"message\",\"role\":\"assistant\",\"content\":\"OK\",\"delta\":true}'\n"),
        QString());
    EXPECT_EQ(
        falhaDe("cat > /dev/null\n"
                "echo '{\"type\":\"message\",\"role\":\"assistant\",\"content\":\"  \",\"delta\":true}'\n"
                "echo '{\"type\":\"message\",\"role\":\"assistant\",\"content\":\"\\n\",\"delta\":true}'\n"
                "echo '{\"type\":\"result\",\"status\":\"success\"}'\n"),
        u"LlmException: O cliente abriu, mas a conta não devolveu uma resposta. Confira assinatura e limite."_s);
    // A good answer and then a failure: the failure.
    const QString falha =
        falhaDe("cat > /dev/null\n"
                "echo '{\"type\":\"message\",\"role\":\"assistant\",\"content\":\"OK\",\"delta\":true}'\n"
                "echo 'cota esgotada' >&2; exit 1\n");
    EXPECT_TRUE(falha.startsWith(u"LlmException: "_s)) << falha.toStdString();
    EXPECT_TRUE(falha.contains(u"cota esgotada"_s)) << falha.toStdString();
}

// An account check gives a silent client 45 s between two events, on the system clock.
TEST_F(RuntimeTurnoLocal, ASilentAccountCheckEndsAfterFortyFiveSeconds) {
    instalar(u"gemini"_s, "cat > /dev/null\necho $$ > \"$REG/pid\"\nexec sleep 600\n");
    auto& relogio = relogio::RelogioManual::instalar();
    QString falha;
    bool fim = false;
    auto checar = [&]() -> QCoro::Task<> {
        try {
            co_await RuntimeOficial::validarConta(perfil(u"gemini"_s));
        } catch (const ErroDePrazo& e) {
            falha = u"prazo: "_s + e.mensagem();
        } catch (const std::exception& e) {
            falha = QString::fromUtf8(e.what());
        }
        fim = true;
    };
    auto tarefa = checar();
    ASSERT_TRUE(apoio::girarAte([&] { return !ler(registro(u"pid"_s)).isEmpty(); }, 20'000));
    relogio.avancar(44'999);
    apoio::girarAte([] { return false; }, 200);
    EXPECT_FALSE(fim);
    relogio.avancar(1);
    EXPECT_TRUE(apoio::girarAte(
        [&] {
            relogio.avancar(50);
            return fim;
        },
        20'000));
    relogio::RelogioManual::desinstalar();
    EXPECT_EQ(falha, u"prazo: O cliente oficial não respondeu a tempo."_s);
    const pid_t pid = pid_t(ler(registro(u"pid"_s)).trimmed().toLongLong());
    EXPECT_TRUE(apoio::girarAte([&] { return ::kill(pid, 0) != 0; }, 10'000)) << "the client was stopped";
}

TEST_F(RuntimeTurnoLocal, AFailedExitShowsItsErrorOrItsCodeCutAndWithoutTheToken) {
    // Blank standard error: the code.
    instalar(u"codex"_s, "cat > /dev/null\nprintf '   \\n' >&2\nexit 3\n");
    EXPECT_EQ(rotulos(rodar(u"codex"_s, opcoesDeCodigo()).eventos),
              QStringList{u"error:codex encerrou com código 3."_s});

    // A flood on standard error: read to its end, only its beginning kept and shown cut.
    instalar(u"codex"_s, "cat > /dev/null\nhead -c 3000000 /dev/zero | tr '\\0' 'e' >&2\nexit 1\n");
    const apoio::Coleta c = rodar(u"codex"_s, opcoesDeCodigo());
    ASSERT_EQ(c.eventos.size(), 1);
    EXPECT_EQ(c.eventos[0].tipo, TipoDeEvento::erro);
    EXPECT_EQ(c.eventos[0].erro, QString(500, u'e') + u"…"_s);

    // A client killed by a signal did not succeed, whatever it printed.
    instalar(u"codex"_s, "cat > /dev/null\necho "
                         "'{\"type\":\"item.completed\",\"item\":{\"type\":\"agent_message\",\"text\":\"oi\"}"
                         "}'\nkill -9 $$\n");
    const apoio::Coleta morto = rodar(u"codex"_s, opcoesDeCodigo());
    ASSERT_FALSE(morto.eventos.isEmpty());
    EXPECT_EQ(morto.eventos.last().tipo, TipoDeEvento::erro);
}

// The checkpoint callbacks as the turn engine gives them, recording what they were handed.
struct CheckpointGravado {
    QList<QMap<QString, QByteArray>> preparos;
    QList<QList<AlteracaoArquivoRuntime>> conclusoes;
    void em(ChatOptions& o) {
        o.prepararCheckpoint = [this](QMap<QString, QByteArray> m) -> QCoro::Task<> {
            preparos << m;
            co_return;
        };
        o.concluirCheckpoint = [this](QList<AlteracaoArquivoRuntime> a) -> QCoro::Task<> {
            conclusoes << a;
            co_return;
        };
    }
};

TEST_F(RuntimeTurnoLocal, AProtectedRunThatFailsStillYieldsItsConfirmedChanges) {
    escreverArquivo(projeto + u"/a.txt"_s, "a");
    instalar(u"codex"_s,
             "cat > /dev/null\n"
             "ps -o pgid= -p $$ | tr -d ' ' > \"$REG/grupo\"\n"
             "echo '{\"type\":\"item.completed\",\"item\":{\"type\":\"agent_message\",\"text\":\"mexi\"}}'\n"
             "printf 'b' > a.txt\nprintf 'n' > novo.txt\n"
             "echo 'quebrou' >&2\nexit 1\n");
    ChatOptions o = opcoesDeCodigo();
    CheckpointGravado cp;
    cp.em(o);
    const apoio::Coleta c = rodar(u"codex"_s, o);
    ASSERT_FALSE(c.erro) << c.textoDoErro().toStdString();
    EXPECT_EQ(rotulos(c.eventos), (QStringList{u"delta:mexi"_s, u"acao:runtime-file-0"_s,
                                               u"acao:runtime-file-1"_s, u"error:quebrou"_s}));
    EXPECT_EQ(c.eventos[1].resposta->nome, u"editar_arquivo"_s);
    EXPECT_EQ(c.eventos[2].resposta->nome, u"escrever_arquivo"_s);
    EXPECT_TRUE(c.eventos[2].resposta->diferenca.isEmpty());
    ASSERT_EQ(cp.preparos.size(), 1);
    EXPECT_EQ(cp.preparos[0].keys(), QStringList{projeto + u"/a.txt"_s});
    ASSERT_EQ(cp.conclusoes.size(), 1);
    ASSERT_EQ(cp.conclusoes[0].size(), 2);
    EXPECT_EQ(cp.conclusoes[0][0].depois, std::optional<QByteArray>("b"));
    // The agent ran as the leader of a group of its own, not in the test's.
    const qint64 grupo = ler(registro(u"grupo"_s)).trimmed().toLongLong();
    EXPECT_GT(grupo, 1);
    EXPECT_NE(grupo, qint64(::getpgrp()));
    EXPECT_TRUE(sobras().isEmpty()) << sobras().join(u' ').toStdString();
}

// The live members of a process group, as ps lists them.
QStringList membrosDoGrupo(qint64 grupo) {
    QProcess ps;
    ps.start(u"ps"_s, {u"-e"_s, u"-o"_s, u"pgid=,pid=,stat="_s});
    ps.waitForFinished(5'000);
    QStringList r;
    for (const QString& linha :
         QString::fromUtf8(ps.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList c = linha.simplified().split(u' ');
        if (c.size() >= 3 && c[0].toLongLong() == grupo && !c[2].startsWith(u'Z')) r << c[1];
    }
    return r;
}

// Reads the turn until its first answer text, then stops it as a person's Stop does, while
// the agent and its grandchildren sit silent; the end of the stream is timed.
struct Parada {
    apoio::Coleta coleta;
    qint64 msAteOFim = 0;
};
QCoro::Task<Parada> pararNoPrimeiroTexto(QCoro::AsyncGenerator<LlmEvent> g,
                                         std::shared_ptr<CancelamentoDaResposta> c) {
    Parada p;
    QElapsedTimer relogio;
    try {
        QCORO_FOREACH(LlmEvent & e, g) {
            p.coleta.eventos << e;
            if (e.tipo == TipoDeEvento::delta && !c->cancelado()) {
                relogio.start();
                c->cancelar();
            }
        }
    } catch (...) {
        p.coleta.erro = std::current_exception();
    }
    p.msAteOFim = relogio.isValid() ? relogio.elapsed() : -1;
    co_return p;
}

// An agent that changes a file, leaves grandchildren (one of them detached from its shell)
// and, after one line of answer in its vendor's form, falls silent.
QByteArray silencioso(const QByteArray& linha) {
    return "cat > /dev/null\n"
           "ps -o pgid= -p $$ | tr -d ' ' > \"$REG/grupo\"\n"
           "printf 'parcial' > parcial.txt\n"
           "sleep 300 & sleep 300 & (sleep 300 &) \n"
           "echo '" +
           linha +
           "'\n"
           "sleep 300\n";
}

TEST_F(RuntimeTurnoLocal, AStopEndsASilentProtectedRunAndItsGrandchildrenAtOnceAndKeepsItsChanges) {
    instalar(
        u"claude"_s,
        silencioso(R"({"type":"assistant","message":{"content":[{"type":"text","text":"trabalhando"}]}})"));
    ChatOptions o = opcoesDeCodigo();
    CheckpointGravado cp;
    cp.em(o);
    o.ferramentasMcp = {FerramentaSpec{u"mcp__arquivos__eco"_s, u"eco"_s, {}}};
    o.executarFerramenta = [](PedidoFerramenta p) -> QCoro::Task<RespostaFerramenta> {
        RespostaFerramenta r;
        r.id = p.id;
        co_return r;
    };
    bool ferramentasFechadas = false;
    o.encerrarFerramentas = [&ferramentasFechadas]() -> QCoro::Task<> {
        ferramentasFechadas = true;
        co_return;
    };
    OutMessage m;
    m.role = u"user"_s;
    m.content = u"faça"_s;
    const auto cancelamento = o.cancelamento;
    const Parada p = apoio::aguardar(pararNoPrimeiroTexto(
        RuntimeOficialTransport::instance()->chat(QString(), {m}, u"auto"_s, o, perfil(u"claude"_s)),
        cancelamento));
    EXPECT_EQ(rotulos(p.coleta.eventos), QStringList{u"delta:trabalhando"_s});
    EXPECT_FALSE(p.coleta.erro) << p.coleta.textoDoErro().toStdString();
    // At once: not when the agent would next print (it never does) or end (in 300 s).
    EXPECT_LT(p.msAteOFim, 10'000);
    EXPECT_TRUE(ferramentasFechadas);
    const qint64 grupo = ler(registro(u"grupo"_s)).trimmed().toLongLong();
    ASSERT_GT(grupo, 1);
    EXPECT_TRUE(membrosDoGrupo(grupo).isEmpty()) << membrosDoGrupo(grupo).join(u' ').toStdString();
    // The changes made before the stop reached the checkpoint once.
    ASSERT_EQ(cp.conclusoes.size(), 1);
    ASSERT_EQ(cp.conclusoes[0].size(), 1);
    EXPECT_EQ(cp.conclusoes[0][0].caminho, projeto + u"/parcial.txt"_s);
    EXPECT_FALSE(cp.conclusoes[0][0].antes);
    EXPECT_TRUE(sobras().isEmpty()) << sobras().join(u' ').toStdString();
}

TEST_F(RuntimeTurnoLocal, AStopEndsASilentUnprotectedRunAtOnce) {
    instalar(u"gemini"_s,
             "ps -o pgid= -p $$ | tr -d ' ' > \"$REG/grupo\"\n"
             "sleep 300 &\n"
             "echo '{\"type\":\"message\",\"role\":\"assistant\",\"content\":\"oi\",\"delta\":true}'\n"
             "sleep 300\n");
    ChatOptions o;
    o.cancelamento = CancelamentoDaResposta::criar();
    OutMessage m;
    m.role = u"user"_s;
    m.content = u"oi"_s;
    const Parada p = apoio::aguardar(pararNoPrimeiroTexto(
        RuntimeOficialTransport::instance()->chat(QString(), {m}, u"auto"_s, o, perfil(u"gemini"_s)),
        o.cancelamento));
    EXPECT_EQ(rotulos(p.coleta.eventos), QStringList{u"delta:oi"_s});
    EXPECT_LT(p.msAteOFim, 10'000);
    const qint64 grupo = ler(registro(u"grupo"_s)).trimmed().toLongLong();
    ASSERT_GT(grupo, 1);
    EXPECT_TRUE(membrosDoGrupo(grupo).isEmpty());
    // The temporary chat folder it ran in is gone too.
    EXPECT_TRUE(sobras().isEmpty()) << sobras().join(u' ').toStdString();
}

// A stop while the turn prepares (here: while the checkpoint takes the project's files) lets
// no client start afterwards.
TEST_F(RuntimeTurnoLocal, AStopWhileTheTurnPreparesStartsNoClient) {
    escreverArquivo(projeto + u"/a.txt"_s, "a");
    instalar(u"codex"_s, "touch \"$REG/rodou\"\ncat > /dev/null\n");
    ChatOptions o = opcoesDeCodigo();
    CheckpointGravado cp;
    cp.em(o);
    const auto cancelamento = o.cancelamento;
    o.prepararCheckpoint = [cancelamento](QMap<QString, QByteArray>) -> QCoro::Task<> {
        cancelamento->cancelar();
        co_return;
    };
    const apoio::Coleta c = rodar(u"codex"_s, o);
    EXPECT_FALSE(c.erro) << c.textoDoErro().toStdString();
    EXPECT_TRUE(c.eventos.isEmpty()) << rotulos(c.eventos).join(u' ').toStdString();
    EXPECT_FALSE(QFile::exists(registro(u"rodou"_s)));
    EXPECT_TRUE(cp.conclusoes.isEmpty()) << "nothing ran, so nothing is confirmed";
    EXPECT_TRUE(sobras().isEmpty()) << sobras().join(u' ').toStdString();
}

TEST_F(RuntimeTurnoLocal, ASilentClientIsStoppedByTheWatchdogAndTheChangesAreStillReported) {
    RuntimeOficialTransport::limitesDoTurno().silencioMs = 1'500;
    instalar(u"codex"_s,
             silencioso(R"({"type":"item.completed","item":{"type":"agent_message","text":"trabalhando"}})"));
    ChatOptions o = opcoesDeCodigo();
    CheckpointGravado cp;
    cp.em(o);
    const apoio::Coleta c = rodar(u"codex"_s, o);
    EXPECT_EQ(rotulos(c.eventos), (QStringList{u"delta:trabalhando"_s, u"acao:runtime-file-0"_s,
                                               u"error:O cliente oficial ultrapassou o tempo seguro."_s}));
    const qint64 grupo = ler(registro(u"grupo"_s)).trimmed().toLongLong();
    ASSERT_GT(grupo, 1);
    EXPECT_TRUE(membrosDoGrupo(grupo).isEmpty());
    EXPECT_EQ(cp.conclusoes.size(), 1);
}

} // namespace
