#include "core/mcp/mcp_eventos_api.h"

#include "core/app_state/servicos.h"
#include "core/permissoes/permissoes_apoio.h"

#include "apoio/mcp_de_teste.h"
#include "apoio/servidor_simulado.h"
#include "core/mcp/estado_mcp.h"
#include "core/mcp/mcp_relatorio_chat.h"
#include "core/portas/conta_de_sync.h"
#include "core/texto/idioma.h"
#include "ui/mcp/mcp_eventos_painel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace permissoes_teste;

namespace {

// A stdio MCP server with the four event tools; "assinar_falha" makes the subscribe tool fail.
// Every tool call is appended to the log, one JSON object per line.
constexpr char kServidorDeEventos[] = R"PY(import json, sys
log = open(sys.argv[1], "a")
modos = set(sys.argv[2:])
def responder(i, r):
    print(json.dumps({"jsonrpc": "2.0", "id": i, "result": r}), flush=True)
def texto(i, t, erro=False):
    responder(i, {"content": [{"type": "text", "text": t}], "isError": erro})
for linha in sys.stdin:
    m = json.loads(linha)
    metodo, i = m.get("method"), m.get("id")
    if i is None:
        continue
    if metodo == "initialize":
        responder(i, {"protocolVersion": m["params"]["protocolVersion"], "capabilities": {"tools": {}},
                      "serverInfo": {"name": "eventos", "version": "1"}})
    elif metodo == "tools/list":
        responder(i, {"tools": [{"name": n, "inputSchema": {"type": "object"}} for n in
                                ("notificacoes_assinar", "notificacoes_cancelar", "eventos_listar", "eventos_tipos")]})
    elif metodo == "tools/call":
        nome, args = m["params"]["name"], m["params"].get("arguments", {})
        log.write(json.dumps({"nome": nome, "args": args}) + "\n"); log.flush()
        if nome == "eventos_tipos":
            texto(i, json.dumps([{"id": "pedido", "nome": "Pedido", "descricao": "", "severidade_padrao": "info"}]))
        elif nome == "notificacoes_assinar":
            if "assinar_falha" in modos:
                texto(i, "falhou", True)
            else:
                texto(i, json.dumps({"id": "srv-1"}))
        else:
            texto(i, "ok")
    else:
        print(json.dumps({"jsonrpc": "2.0", "id": i, "error": {"code": -32601, "message": "no"}}), flush=True)
)PY";

class ContaDeTeste : public app_state::ContaDeSync {
public:
    // Filled in by SetUp, because the simulated server's port is known only at run time.
    QString base;
    QString conta = u"ana"_s;
    // Runs inside the key read, when a call has already begun but has not yet received its key.
    // Tests use it to switch the account at that moment; empty means an ordinary read.
    std::function<void()> aoLerChave;
    std::optional<app_state::PerfilDeSync> provedorDaSincronia() const override {
        return app_state::PerfilDeSync{u"zu"_s, base, true, false};
    }
    QString idDaConta() const override { return conta; }
    bool contaConectada() const override { return true; }
    QCoro::Task<QString> chaveDoPerfil(QString) override {
        // The hook runs before the key is returned, so the caller resumes with a key while the
        // account behind it may already be another.
        if (aoLerChave) aoLerChave();
        co_return u"chave-da-ana"_s;
    }
};

class EventosApi : public PermissoesTeste {
protected:
    void SetUp() override {
        PermissoesTeste::SetUp();
        apoio::reiniciarMcpDeTeste();
        pessoa.instalar();
        // Starting from "permitir" lets tool calls run without a question; tests about prompts or
        // refusals set another permission themselves.
        aguardar(p().definir(Zona{}, Capacidade::mcp, Permissao::permitir));
        // The paths scripted in the tests follow from this: base ".../v1" plus the profile id "zu"
        // gives "/v1/zu/...".
        conta.base = conta_.url() + u"/v1"_s;
        app_state::instalarContaDeSync(&conta);
        McpEventosApi::esquecer();
    }
    // Undoes SetUp while the members still exist. The account was installed as a raw pointer to a
    // member, so it has to be withdrawn before the fixture is destroyed, and the server processes
    // are closed while the temporary folder with their script and log is still there.
    void TearDown() override {
        McpEventosApi::esquecer();
        app_state::instalarContaDeSync(nullptr);
        aguardar(apoio::mcpDeTeste().mcp.fecharTodos());
        apoio::reiniciarMcpDeTeste();
        PermissoesTeste::TearDown();
    }
    // Writes the Python script, registers it as a stdio server and returns a copy of the
    // registered entry. The name "Loja" gives the slug "loja" seen in the requests. Words in modos
    // become the script's modes.
    ServidorMcp servidor(const QString& modos = {}) {
        const QString script = QDir(pasta.path()).filePath(u"eventos.py"_s);
        QFile f(script);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kServidorDeEventos);
        f.close();
        ServidorMcp s;
        s.nome = u"Loja"_s;
        // Both paths are quoted so that spaces in the temporary folder do not split them. The
        // modes stay unquoted so that each word arrives as its own argument: argv[1] is the log
        // and argv[2:] the modes, none when modos is empty.
        s.comando = u"python3 '"_s + script + u"' '"_s + registro() + u"' "_s + modos;
        EXPECT_EQ(aguardar(apoio::mcpDeTeste().mcp.adicionar(s, true)), std::nullopt);
        return *apoio::mcpDeTeste().mcp.porSlug(s.slug());
    }
    QString registro() const { return QDir(pasta.path()).filePath(u"chamadas.jsonl"_s); }
    // Tool names in call order since the test began. Clearing the HTTP requests does not touch
    // this log, so later expectations list the earlier calls too. A log that cannot be opened
    // reads as no calls.
    QStringList ferramentasChamadas() const {
        QFile f(registro());
        QStringList nomes;
        if (!f.open(QIODevice::ReadOnly)) return nomes;
        // Each entry ends in a newline, so the split leaves an empty last piece, which is skipped
        // rather than parsed.
        for (const QByteArray& linha : f.readAll().split('\n'))
            if (!linha.isEmpty()) nomes << json::qs(json::ler(linha)["nome"]);
        return nomes;
    }
    // The simulated server records by path alone, and one path serves several methods, so the
    // method is filtered here. For example, subscribing and its undoing both go to
    // ".../assinaturas", as POST and DELETE.
    QList<apoio::PedidoGravado> em(const QByteArray& metodo, const QString& caminho) const {
        QList<apoio::PedidoGravado> r;
        for (const auto& p : conta_.pedidosEm(caminho))
            if (p.metodo == metodo) r << p;
        return r;
    }
    // Runs a task that is expected to fail and returns its message, so a test can compare text. A
    // task that succeeds gives "(sem falha)", which matches no expected message and so shows up as
    // a plain mismatch.
    template <class T> static QString falhaDe(QCoro::Task<T>&& t) {
        try {
            aguardar(std::move(t));
        } catch (const ErroDeEstado& e) {
            return e.mensagem();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return u"(sem falha)"_s;
    }
    // Scripts the DELETE along with the POST, because a subscription that fails halfway is undone
    // with a DELETE. The scripts stay in force after limparPedidos, which drops only the recorded
    // requests.
    void assinaturaDaConta(const Json& resposta) {
        conta_.roteirizar("POST", u"/v1/zu/mcp-eventos/assinaturas"_s, apoio::Roteiro::json(200, json::bytes(resposta)));
        conta_.roteirizar("DELETE", u"/v1/zu/mcp-eventos/assinaturas"_s, apoio::Roteiro::json(204, ""));
    }
    // A reply the client accepts. Tests spoil one field at a time, such as the https scheme, and
    // look for this secret in what is shown or saved.
    static Json assinaturaBoa() {
        return Json{{"id", "conta-1"}, {"url", "https://conta.exemplo/webhook"}, {"segredo", "s3gr3d0"}};
    }

    QTemporaryDir pasta;
    Pessoa pessoa;
    // The HTTP side of the account; conta below is the object that tells the client who is signed
    // in and where this server is.
    apoio::ServidorSimulado conta_;
    ContaDeTeste conta;
};

} // namespace

TEST_F(EventosApi, RequestsCarryTheKeyAndReadStrictReplies) {
    conta_.roteirizar("GET", u"/v1/zu/mcp-eventos/preferencias"_s, apoio::Roteiro::json(204, ""));
    // A 204 has no body and means nothing was saved yet, so the defaults come back instead of a
    // parse error.
    EXPECT_EQ(aguardar(McpEventosApi::preferencias(u"loja"_s)), PreferenciasDeEventos{});
    const auto lidos = conta_.pedidosEm(u"/v1/zu/mcp-eventos/preferencias"_s);
    ASSERT_EQ(lidos.size(), 1);
    EXPECT_EQ(lidos[0].consulta, u"conexao_slug=loja"_s);
    EXPECT_EQ(lidos[0].cabecalho("authorization"), "Bearer chave-da-ana");

    // Valid JSON with a value out of range: the negative time makes the whole reply invalid
    // instead of being replaced by a default.
    conta_.roteirizar("GET", u"/v1/zu/mcp-eventos/preferencias"_s,
                      apoio::Roteiro::json(200, R"({"silenciado_ate":-1})"));
    EXPECT_EQ(falhaDe(McpEventosApi::preferencias(u"loja"_s)), u"FormatException: Eventos MCP: dados inválidos."_s);
    // An HTTP failure gives a message meant for the person, distinct from the format error of an
    // unreadable reply.
    conta_.roteirizar("GET", u"/v1/zu/mcp-eventos/preferencias"_s, apoio::Roteiro::json(500, "{}"));
    EXPECT_EQ(falhaDe(McpEventosApi::preferencias(u"loja"_s)),
              u"Não consegui falar com o servidor. Tente de novo."_s);
    // The field is present but holds an object where a list is expected.
    conta_.roteirizar("GET", u"/v1/zu/mcp-eventos/assinaturas"_s, apoio::Roteiro::json(200, R"({"assinaturas":{}})"));
    EXPECT_EQ(falhaDe(McpEventosApi::listarAssinaturas()), u"FormatException: Lista MCP inválida."_s);

    // A save: recipients switched on only, the zone of this device last.
    conta_.roteirizar("PUT", u"/v1/zu/mcp-eventos/preferencias"_s, apoio::Roteiro::json(200, "{}"));
    PreferenciasDeEventos prefs;
    prefs.destinatarios = {{u"a"_s, true}, {u"b"_s, false}};
    // Two zones in turn show that the zone is asked for at each save and not remembered from the
    // first one.
    for (const QString& zona : {u"America/Sao_Paulo"_s, u"Asia/Tokyo"_s}) {
        // zona is captured by value because the function stays installed after this round's
        // variable is gone.
        McpEventosApi::fusoDoAparelho() = [zona] { return zona; };
        // Without this the second round would find two PUTs and fail the count below.
        conta_.limparPedidos();
        aguardar(McpEventosApi::salvarPreferencias(u"loja"_s, prefs));
        const auto salvos = em("PUT", u"/v1/zu/mcp-eventos/preferencias"_s);
        ASSERT_EQ(salvos.size(), 1);
        // The body is compared as text, so key order counts too. "b" is switched off and is left
        // out, and the unset rest hours go as null.
        EXPECT_EQ(salvos[0].corpo,
                  R"({"conexao_slug":"loja","tipos_desligados":[],"silenciado_ate":0,"descanso_inicio":null,"descanso_fim":null,"destinatarios":["a"],"fuso":")" +
                      zona.toUtf8() + R"("})");
    }
    // The zone function lives outside the fixture; left as it was, it would go on answering
    // "Asia/Tokyo" for later saves in this process.
    McpEventosApi::fusoDoAparelho() = [] { return mcp_eventos_fuso::fusoDoAparelhoMcp(); };

    // The call starts as "ana" and gets its key when the account is already "bia", so it must fail
    // instead of mixing the two.
    conta.aoLerChave = [this] { conta.conta = u"bia"_s; };
    EXPECT_EQ(falhaDe(McpEventosApi::preferencias(u"loja"_s)), u"A conta mudou. Abra a conversa novamente."_s);
    conta.aoLerChave = nullptr;
    // With no account installed the call ends in a request to sign in, not in a network error.
    app_state::instalarContaDeSync(nullptr);
    EXPECT_EQ(falhaDe(McpEventosApi::preferencias(u"loja"_s)), u"Entre na sua conta Lumora."_s);
}

TEST_F(EventosApi, SubscribingIsUndoneOnBothSidesWhenAStepFails) {
    const ServidorMcp s = servidor();
    // value(0) gives a default entry on an empty list, so a missing type fails the comparison
    // instead of reading out of range.
    EXPECT_EQ(aguardar(McpEventosApi::tipos(&apoio::mcpDeTeste().mcp, s)).value(0).id, u"pedido"_s);

    // An account reply with a plain-http address: the account subscription goes, no tool runs.
    Json http = assinaturaBoa();
    http["url"] = "http://conta.exemplo/webhook";
    assinaturaDaConta(http);
    EXPECT_EQ(falhaDe(McpEventosApi::ligarNotificacoes(&apoio::mcpDeTeste().mcp, s, {u"pedido"_s})),
              u"Não foi possível ativar as notificações do MCP."_s);
    auto apagadas = em("DELETE", u"/v1/zu/mcp-eventos/assinaturas"_s);
    ASSERT_EQ(apagadas.size(), 1);
    // The undo names the id from the account's reply, so that id is usable even though the address
    // beside it was refused.
    EXPECT_EQ(apagadas[0].corpo, R"({"id":"conta-1"})");
    // Only the earlier type query is in the log: the address is checked before the subscribe tool
    // is called.
    EXPECT_EQ(ferramentasChamadas(), QStringList{u"eventos_tipos"_s});

    // A refused write of the server's id: both cancellations.
    conta_.limparPedidos();
    assinaturaDaConta(assinaturaBoa());
    // A copy of the storage functions, put back below; the replacement would otherwise also make
    // the successful run later in this test fail.
    McpEventosApi::GuardaRemota original = McpEventosApi::guarda();
    // Refuses the write after the server has already answered with "srv-1", the point at which
    // both sides hold a subscription.
    McpEventosApi::guarda().gravar = [](QString, QString) -> QCoro::Task<bool> { co_return false; };
    EXPECT_EQ(falhaDe(McpEventosApi::ligarNotificacoes(&apoio::mcpDeTeste().mcp, s, {u"pedido"_s})),
              u"Não foi possível ativar as notificações do MCP."_s);
    McpEventosApi::guarda() = original;
    EXPECT_EQ(em("DELETE", u"/v1/zu/mcp-eventos/assinaturas"_s).size(), 1);
    // The log covers the whole test: the type query first, then the subscribe and the cancel of
    // this attempt.
    EXPECT_EQ(ferramentasChamadas(),
              (QStringList{u"eventos_tipos"_s, u"notificacoes_assinar"_s, u"notificacoes_cancelar"_s}));

    // The main road: the server's id is kept per account and subscription, the secret nowhere.
    conta_.limparPedidos();
    const AssinaturaDeEventos a =
        aguardar(McpEventosApi::ligarNotificacoes(&apoio::mcpDeTeste().mcp, s, {u"pedido"_s}));
    EXPECT_EQ(a.id, u"conta-1"_s);
    EXPECT_EQ(a.estado, u"ativa"_s);
    const auto pedido = em("POST", u"/v1/zu/mcp-eventos/assinaturas"_s);
    ASSERT_EQ(pedido.size(), 1);
    EXPECT_EQ(pedido[0].corpo, R"({"conexao_slug":"loja","tipos":["pedido"]})"); // a process server has no public URL
    const QString chave = u"http%3A%2F%2F127.0.0.1%3A"_s + QString::number(conta_.porta()) + u"%2Fv1:ana:conta-1"_s;
    EXPECT_EQ(servicos::store().lerIdRemotoMcp(chave), u"srv-1"_s);
    // Goes through each stored preference, so the secret is found under whatever key it might
    // land. Entries with no text value count as empty.
    for (const QString& k : servicos::store().preferencias().chaves())
        EXPECT_FALSE(servicos::store().preferencias().lerTexto(k).value_or(QString()).contains(u"s3gr3d0"_s)) << k.toStdString();

    // Switching off cancels both and forgets the id.
    aguardar(McpEventosApi::desligarNotificacoes(&apoio::mcpDeTeste().mcp, s, a));
    EXPECT_FALSE(servicos::store().lerIdRemotoMcp(chave));
    // Only the last call matters here, since the log still holds those of the earlier attempts.
    EXPECT_EQ(ferramentasChamadas().last(), u"notificacoes_cancelar"_s);
    // A subscription made elsewhere: the account's goes, and the person is told.
    EXPECT_EQ(falhaDe(McpEventosApi::desligarNotificacoes(&apoio::mcpDeTeste().mcp, s, a)),
              u"Não foi possível cancelar a assinatura remota do MCP."_s);
    // The subscription names connection "outra" while the server passed in is "loja"; the mismatch
    // is refused.
    AssinaturaDeEventos outra = a;
    outra.conexaoSlug = u"outra"_s;
    EXPECT_EQ(falhaDe(McpEventosApi::desligarNotificacoes(&apoio::mcpDeTeste().mcp, s, outra)),
              u"FormatException: Conexão MCP inválida."_s);
}

// The tool answers with isError, so there is no server id to cancel. The account's subscription
// already exists by then and is still removed.
TEST_F(EventosApi, AFailingSubscribeToolIsNotCancelledOnTheServer) {
    const ServidorMcp s = servidor(u"assinar_falha"_s);
    assinaturaDaConta(assinaturaBoa());
    EXPECT_EQ(falhaDe(McpEventosApi::ligarNotificacoes(&apoio::mcpDeTeste().mcp, s, {u"pedido"_s})),
              u"Não foi possível ativar as notificações do MCP."_s);
    EXPECT_EQ(em("DELETE", u"/v1/zu/mcp-eventos/assinaturas"_s).size(), 1);
    EXPECT_EQ(ferramentasChamadas(), QStringList{u"notificacoes_assinar"_s});
}

// The webhook secret goes to the MCP server only: the prompt the person answers, the permission
// history and everything this device saves show a mark in its place.
TEST_F(EventosApi, TheSubscriptionSecretIsNeitherShownNorSaved) {
    const ServidorMcp s = servidor();
    // Replaces the fixture's open permission, so that each subscribe attempt puts a question to
    // the person.
    aguardar(p().definir(Zona{}, Capacidade::mcp, Permissao::perguntar));
    assinaturaDaConta(assinaturaBoa());
    // The refusal comes first and the consent second, so both outcomes are checked for leaks. A
    // refusal ends with the same message as a failed step.
    pessoa.respostas = {false};
    EXPECT_EQ(falhaDe(McpEventosApi::ligarNotificacoes(&apoio::mcpDeTeste().mcp, s, {u"pedido"_s})),
              u"Não foi possível ativar as notificações do MCP."_s);
    pessoa.respostas = {true};
    EXPECT_EQ(aguardar(McpEventosApi::ligarNotificacoes(&apoio::mcpDeTeste().mcp, s, {u"pedido"_s})).estado,
              u"ativa"_s);

    // The server itself received it.
    QFile log(registro());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The text has a space after the colon because Python's json.dumps wrote it; the prompt below
    // shows the compact form.
    EXPECT_TRUE(log.readAll().contains("\"segredo\": \"s3gr3d0\""));
    ASSERT_EQ(pessoa.perguntas.size(), 2);
    for (const auto& pergunta : pessoa.perguntas) {
        EXPECT_TRUE(pergunta.texto.contains(
            u"Loja: notificacoes_assinar {\"url\":\"https://conta.exemplo/webhook\",\"segredo\":\"[segredo]\",\"tipos\":[\"pedido\"]}"_s))
            << pergunta.texto;
        // Looks for the middle of the secret, so a copy with only its first and last characters
        // hidden fails as well.
        EXPECT_FALSE(pergunta.texto.contains(u"3gr3"_s)) << pergunta.texto;
    }
    const QList<RegistroDePermissao> historico = p().historico(Zona{});
    ASSERT_FALSE(historico.isEmpty());
    // At least one entry must carry the mark. Otherwise the checks in the loop would also pass if
    // the history had simply left the request out.
    bool recusaAnotada = false;
    for (const RegistroDePermissao& r : historico) {
        EXPECT_FALSE(r.pedido.contains(u"3gr3"_s)) << r.pedido;
        recusaAnotada = recusaAnotada || r.pedido.contains(u"[segredo]"_s);
    }
    EXPECT_TRUE(recusaAnotada) << "the refusal is in the history, with the mark";
    for (const QString& k : servicos::store().preferencias().chaves())
        EXPECT_FALSE(servicos::store().preferencias().lerTexto(k).value_or(QString()).contains(u"3gr3"_s))
            << k.toStdString();
}

TEST_F(EventosApi, ForgettingInTheMiddleOfACallIsAnAccountChange) {
    conta_.roteirizar("GET", u"/v1/zu/mcp-eventos/assinaturas"_s, apoio::Roteiro::json(200, R"({"assinaturas":[]})"));
    // The account id stays "ana" throughout, so comparing ids alone would not notice this;
    // forgetting has to invalidate the running call by itself.
    conta.aoLerChave = [] { McpEventosApi::esquecer(); };
    EXPECT_EQ(falhaDe(McpEventosApi::listarAssinaturas()), u"A conta mudou. Abra a conversa novamente."_s);
    conta.aoLerChave = nullptr;
    // A call begun after the forgetting works again, and an empty list is a normal result.
    EXPECT_TRUE(aguardar(McpEventosApi::listarAssinaturas()).isEmpty());
}

TEST_F(EventosApi, ReportOrdersInTheChat) {
    const ServidorMcp s = servidor();
    // The reply names the report "Resumo" while the order asks for "o resumo de vendas"; the
    // difference shows which of the two each message uses.
    const Json criado = {{"estado", "ativa"},
                         {"id", "r1"},
                         {"conexao_slug", json::js(s.slug())},
                         {"nome", "Resumo"},
                         {"pedido", "o resumo de vendas"},
                         {"agenda", AgendaDeRelatorio{u"diaria"_s, {}, std::nullopt, 9, 0}.toJson()},
                         {"fuso", "Etc/GMT+3"}};
    conta_.roteirizar("POST", u"/v1/zu/mcp-relatorios"_s, apoio::Roteiro::json(200, json::bytes(criado)));
    // The sentence names no connection. The order still lands on Loja, the only server registered
    // here.
    const auto ordem = mcp_relatorio_chat::reconhecerRelatorioNoChat(
        u"Programe um relatório todo dia às 9h com o resumo de vendas"_s, std::nullopt,
        [](const ServidorMcp& x) { return apoio::mcpDeTeste().mcp.nomesDasFerramentasDe(x); },
        apoio::mcpDeTeste().mcp.servidores());
    ASSERT_TRUE(ordem);
    // Nothing is created until the person says yes, even with the MCP door open.
    pessoa.respostas = {false};
    EXPECT_EQ(aguardar(mcp_relatorio_chat::executarRelatorioNoChat(apoio::mcpDeTeste().mcp.anfitriao(),
                                                                   *ordem, u"Etc/GMT+3"_s, Zona{})),
              u"Nada mudou: a alteração do relatório não foi confirmada."_s);
    EXPECT_TRUE(em("POST", u"/v1/zu/mcp-relatorios"_s).isEmpty());
    ASSERT_EQ(pessoa.perguntas.size(), 1);
    // The question spells out what will be created, with "9h" read as 09:00 and the zone taken
    // from the call.
    EXPECT_EQ(pessoa.perguntas[0].pedido.pedido,
              u"Criar o relatório «o resumo de vendas» na conexão Loja, todo dia às 09:00 (fuso Etc/GMT+3). "
              u"Pedido: o resumo de vendas"_s);
    pessoa.respostas = {true};
    // The confirmation uses the name from the server's reply, "Resumo", not the one that was sent.
    EXPECT_EQ(aguardar(mcp_relatorio_chat::executarRelatorioNoChat(apoio::mcpDeTeste().mcp.anfitriao(),
                                                                   *ordem, u"Etc/GMT+3"_s, Zona{})),
              u"Pronto: vou mandar «Resumo» todo dia às 09:00 aqui no Lumora."_s);
    const auto post = em("POST", u"/v1/zu/mcp-relatorios"_s);
    ASSERT_EQ(post.size(), 1);
    EXPECT_EQ(post[0].corpo,
              R"({"conexao_slug":"loja","nome":"o resumo de vendas","pedido":"o resumo de vendas","agenda":{"freq":"diaria","dias_semana":[],"dia_mes":null,"hora":9,"minuto":0},"fuso":"Etc/GMT+3"})");

    Json lista = {{"relatorios", Json::array()}};
    for (const char* nome : {"Vendas", "Vendas semanais"}) {
        Json r = criado;
        r["nome"] = nome;
        // "Vendas" has exactly 6 characters and gets "v1"; the longer name gets "v2".
        r["id"] = std::string(nome).size() > 6 ? "v2" : "v1";
        lista["relatorios"].push_back(r);
    }
    conta_.roteirizar("GET", u"/v1/zu/mcp-relatorios"_s, apoio::Roteiro::json(200, json::bytes(lista)));
    const auto pausa = mcp_relatorio_chat::reconhecerRelatorioNoChat(
        u"pausa o relatório vendas"_s, std::nullopt,
        [](const ServidorMcp& x) { return apoio::mcpDeTeste().mcp.nomesDasFerramentasDe(x); },
        apoio::mcpDeTeste().mcp.servidores());
    ASSERT_TRUE(pausa);
    // "vendas" fits both names, so the order stops and lists them instead of choosing one,
    // although it equals the first apart from case.
    EXPECT_EQ(aguardar(mcp_relatorio_chat::executarRelatorioNoChat(apoio::mcpDeTeste().mcp.anfitriao(),
                                                                   *pausa, {}, Zona{})),
              u"Diga o nome exato do relatório.\n«Vendas», «Vendas semanais»"_s);
    conta_.roteirizar("POST", u"/v1/zu/mcp-relatorios/v2/pausar"_s, apoio::Roteiro::json(204, ""));
    // The same pause order with a fuller name. "Vendas Semanais" differs from the stored name in
    // case and still finds "v2" alone.
    auto semanais = *pausa;
    semanais.pedido.texto = u"Vendas Semanais"_s;
    // Drops the two questions from the creation, so the count below covers only the pause.
    pessoa.perguntas.clear();
    pessoa.respostas = {false};
    EXPECT_EQ(aguardar(mcp_relatorio_chat::executarRelatorioNoChat(apoio::mcpDeTeste().mcp.anfitriao(),
                                                                   semanais, {}, Zona{})),
              u"Nada mudou: a alteração do relatório não foi confirmada."_s);
    EXPECT_TRUE(em("POST", u"/v1/zu/mcp-relatorios/v2/pausar"_s).isEmpty());
    ASSERT_EQ(pessoa.perguntas.size(), 1);
    // The question shows the report's stored name, not the spelling typed in the order.
    EXPECT_EQ(pessoa.perguntas[0].pedido.pedido, u"Pausar o relatório «Vendas semanais» da conexão Loja."_s);
    pessoa.respostas = {true};
    EXPECT_EQ(aguardar(mcp_relatorio_chat::executarRelatorioNoChat(apoio::mcpDeTeste().mcp.anfitriao(),
                                                                   semanais, {}, Zona{})),
              u"Relatório «Vendas semanais» pausado."_s);
    EXPECT_EQ(em("POST", u"/v1/zu/mcp-relatorios/v2/pausar"_s).size(), 1);
    // With the door closed no order acts, and nobody is asked.
    aguardar(p().definir(Zona{}, Capacidade::mcp, Permissao::negar));
    // Emptied so that the check below proves the denied order asked nothing; the person's previous
    // answer was yes.
    pessoa.perguntas.clear();
    EXPECT_EQ(aguardar(mcp_relatorio_chat::executarRelatorioNoChat(apoio::mcpDeTeste().mcp.anfitriao(),
                                                                   semanais, {}, Zona{})),
              u"Nada mudou: a alteração do relatório não foi confirmada."_s);
    EXPECT_TRUE(pessoa.perguntas.isEmpty());
    // The one POST is the confirmed pause from before; the denied order added none.
    EXPECT_EQ(em("POST", u"/v1/zu/mcp-relatorios/v2/pausar"_s).size(), 1);
    // Opened again so that the last order fails because of the 500 reply and not because of the
    // permission.
    aguardar(p().definir(Zona{}, Capacidade::mcp, Permissao::permitir));

    conta_.roteirizar("GET", u"/v1/zu/mcp-relatorios"_s, apoio::Roteiro::json(500, "{}"));
    // The failure comes back as the chat's answer and not as an exception, so falhaDe is not
    // needed.
    EXPECT_EQ(aguardar(mcp_relatorio_chat::executarRelatorioNoChat(apoio::mcpDeTeste().mcp.anfitriao(),
                                                                   *pausa, {}, Zona{})),
              u"Não consegui atualizar o relatório. Tente novamente."_s);
}

TEST_F(EventosApi, ThePanelLoadsTypesSubscriptionsAndPreferencesInOneAccount) {
    const ServidorMcp s = servidor();
    // The account lists subscriptions of all its connections. Only "a1" belongs to "loja", so the
    // panel must drop "a2".
    conta_.roteirizar("GET", u"/v1/zu/mcp-eventos/assinaturas"_s,
                      apoio::Roteiro::json(200, R"({"assinaturas":[)"
                                                R"({"id":"a1","conexao_slug":"loja","estado":"ativa","tipos":["pedido"]},)"
                                                R"({"id":"a2","conexao_slug":"outra","estado":"ativa","tipos":["x"]}]})"));
    // Rest hours arrive in two forms, clock text and minutes since midnight. "22:00" becomes 22 *
    // 60 = 1320, and 420 is already 7 * 60.
    conta_.roteirizar("GET", u"/v1/zu/mcp-eventos/preferencias"_s,
                      apoio::Roteiro::json(200, R"({"descanso_inicio":"22:00","descanso_fim":420})"));
    const ServicosDeEventosMcp servicos = ServicosDeEventosMcp::doSistema(&apoio::mcpDeTeste().mcp, nullptr);
    const DadosEventosMcp d = aguardar(mcp_eventos_painel::carregarEventosDoMcp(servicos, s, servicos.capturar()));
    ASSERT_EQ(d.tipos.size(), 1);
    EXPECT_EQ(d.tipos[0].id, u"pedido"_s);
    ASSERT_EQ(d.assinaturas.size(), 1);
    EXPECT_EQ(d.assinaturas[0].id, u"a1"_s);
    EXPECT_TRUE(d.ligado());
    EXPECT_EQ(d.prefs().descansoInicio, 22 * 60);
    EXPECT_EQ(d.prefs().descansoFim, 7 * 60);
    // "só você" follows from the preferences reply naming no recipients.
    EXPECT_EQ(mcp_eventos_painel::resumoEventosMcp(d), u"Ativo · 1 tipo · só você"_s);
    EXPECT_EQ(ferramentasChamadas(), QStringList{u"eventos_tipos"_s});

    // The account changes while a step runs: the load fails rather than show another's data.
    const auto captura = servicos.capturar();
    // The switch happens at the load's first key read, after the capture was made.
    conta.aoLerChave = [this] { conta.conta = u"bia"_s; };
    EXPECT_EQ(falhaDe(mcp_eventos_painel::carregarEventosDoMcp(servicos, s, captura)),
              u"A conta mudou. Abra a conversa novamente."_s);
    conta.aoLerChave = nullptr;
}
