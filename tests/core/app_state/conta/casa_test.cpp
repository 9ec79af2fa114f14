/*
 * Exercises the account session where it reaches other services: the house MCP server kept in step
 * with the account's key, the hook executors and the house search. It also covers the figures
 * given to the freeze watch and the reading of a probe's address. Tests script the fixture's
 * server or fill its vault first, wait for the coroutine, and then look at the recorded requests
 * and the services' state. Permissions and the house domain outlive a single test, so the fixture
 * sets them again on the way in and on the way out.
 */
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/janela_do_contexto.h"
#include "core/app_state/turno/sessoes_do_turno.h"

#include "apoio/avisos_do_processo.h"
#include "apoio/permissoes_de_teste.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/avisos/notificacoes.h"
#include "core/eventos_lumora/eventos_lumora.h"
#include "core/mcp/mcp.h"
#include "core/permissoes/permissoes.h"
#include "core/registros/presets.h"
#include "core/registros/uso_do_contexto.h"
#include "core/tarefas/tarefas.h"

using namespace estado_teste;

namespace {

SessaoDaConta& sessao() {
    return AppState::instance().sessaoDaConta();
}

// Signs in a test account before each test. Cases about being signed out remove that account
// themselves with definirContaParaTeste(std::nullopt).
class ServicosDaCasa : public EstadoComConta {
public:
    void SetUp() override {
        EstadoComConta::SetUp();
        sessao().definirContaParaTeste(contaDe("u1", "ana@x.com"));
        // The house server is now connected when it is added: a name that never resolves keeps
        // the tests off the network.
        presets::definirDominioDaCasaParaTeste(QStringLiteral("lumora.invalid"));
        apoio::reiniciarPermissoes();
    }
    void TearDown() override {
        presets::definirDominioDaCasaParaTeste({});
        apoio::reiniciarPermissoes();
        EstadoComConta::TearDown();
    }
    // Returns a copy of the first entry with the house slug, so a value kept from before a change
    // does not follow it. Call it again after each step; nullopt means the server is not in the
    // list.
    static std::optional<ServidorMcp> daCasa() {
        for (const ServidorMcp& s : servicos::mcp().servidores())
            if (s.slug() == Mcp::kSlugDaCasa) return s;
        return std::nullopt;
    }
    // Reads the file itself and not the store's memory, so a preference that was set but never
    // written would show up as a failure.
    static Json preferenciasNoDisco() {
        QFile f(Store::caminhoDasPreferencias());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return json::ler(f.readAll());
    }
    // The vault's entry of the house server ("mcp_token_" + digest of the slug).
    QString tokenNoCofre() const {
        // The digest is not worked out here: the prefix is enough while the house server is the
        // one entry with a token. With several matches the last one visited would win, and an
        // empty result means that none was found.
        QString achado;
        for (auto it = cofre->itens.cbegin(); it != cofre->itens.cend(); ++it)
            if (it.key().startsWith(u"mcp_token_")) achado = it.value();
        return achado;
    }
    static int quantosDaCasa() {
        int n = 0;
        for (const ServidorMcp& s : servicos::mcp().servidores())
            n += s.slug() == Mcp::kSlugDaCasa;
        return n;
    }
};

// ---- House MCP server

TEST_F(ServicosDaCasa, ServidorMcpDaCasaSegueAChaveDaConta) {
    // Counts connection requests through the whole test: 1 after adding, 2 after switching on
    // again, still 2 for an unforced call, 3 for a forced one.
    QStringList conexoes;
    // Ends with the test: the server list outlives it and later tests ask for connections too.
    QObject guarda;
    QObject::connect(&servicos::mcp(), &Mcp::conexaoPedida, &guarda,
                     [&](const QString& slug) { conexoes << slug; });
    aguardar(sessao().ligarServidorDaCasa());
    auto casa = daCasa();
    ASSERT_TRUE(casa);
    EXPECT_EQ(casa->nome, QStringLiteral("Lumora Casa"));
    EXPECT_EQ(casa->url,
              QStringLiteral("https://api.") + presets::dominioDaCasa() + QStringLiteral("/mcp/casa"));
    EXPECT_EQ(casa->token, QStringLiteral("chave-1"));
    EXPECT_TRUE(casa->ligado);
    EXPECT_FALSE(casa->exclusivo);
    EXPECT_FALSE(casa->permiteProjetoLocal || casa->permiteProjetoRemoto);
    EXPECT_EQ(casa->timeoutFerramentaSegundos, 300);
    // Checked on disk because the mark that the server was already offered has to last beyond the
    // running process.
    EXPECT_EQ(preferenciasNoDisco()["casa_ja_oferecida"], true);
    EXPECT_EQ(tokenNoCofre(), QStringLiteral("chave-1"));
    EXPECT_EQ(conexoes.size(), 1);

    // Same key: switched off, it is switched on again; on, it is reconnected only when forced.
    aguardar(servicos::mcp().alternar(*casa, false));
    aguardar(sessao().ligarServidorDaCasa());
    EXPECT_TRUE(daCasa()->ligado);
    EXPECT_EQ(conexoes.size(), 2);
    aguardar(sessao().ligarServidorDaCasa());
    EXPECT_EQ(conexoes.size(), 2);
    aguardar(sessao().ligarServidorDaCasa(true));
    EXPECT_EQ(conexoes.size(), 3);
    EXPECT_EQ(quantosDaCasa(), 1);

    // Another key after a new sign-in: the old entry goes, a new one comes.
    cofre->itens.insert(QStringLiteral("apikey_p1"), QStringLiteral("chave-2"));
    aguardar(sessao().ligarServidorDaCasa());
    EXPECT_EQ(quantosDaCasa(), 1);
    EXPECT_EQ(daCasa()->token, QStringLiteral("chave-2"));
    EXPECT_EQ(tokenNoCofre(), QStringLiteral("chave-2"));

    // A vault that does not give the key changes nothing: the entry is neither removed nor
    // replaced by one without a token.
    cofre->falharSe = [](const QString& operacao, const QString& nome) {
        return operacao == u"ler" && nome == u"apikey_p1";
    };
    EXPECT_THROW(aguardar(sessao().ligarServidorDaCasa()), CofreIndisponivel);
    EXPECT_EQ(quantosDaCasa(), 1);
    EXPECT_EQ(daCasa()->token, QStringLiteral("chave-2"));
    EXPECT_EQ(tokenNoCofre(), QStringLiteral("chave-2"));
    // The failure has to be lifted before the signed-out case; otherwise an unchanged token could
    // be put down to the vault instead of the missing account.
    cofre->falharSe = nullptr;

    // Signed out, nothing changes.
    sessao().definirContaParaTeste(std::nullopt);
    // A third key makes the check meaningful: if the call still acted without an account, the
    // token would turn into chave-3.
    cofre->itens.insert(QStringLiteral("apikey_p1"), QStringLiteral("chave-3"));
    aguardar(sessao().ligarServidorDaCasa());
    EXPECT_EQ(daCasa()->token, QStringLiteral("chave-2"));
}

// ---- Hook executors

HookLumora hook(TipoAcaoHookLumora acao, QMap<QString, QString> configuracao) {
    HookLumora h;
    h.id = QStringLiteral("meu-hook");
    h.eventos = {TipoEventoLumora::tarefaConcluida};
    h.acao = acao;
    h.configuracao = std::move(configuracao);
    return h;
}

EventoLumora eventoDeFim() {
    EventoLumora e;
    e.tipo = TipoEventoLumora::tarefaConcluida;
    e.conversaId = QStringLiteral("c1");
    e.dados = Json::object({{"status", "completed"}});
    // Milliseconds since the epoch, in UTC 2023-11-14T22:13:20.123Z. The uneven 123 shows whether
    // the HTTP body keeps the milliseconds.
    e.quando = 1'700'000'000'123;
    return e;
}

// Configured values arrive trimmed, so " Pronto " becomes "Pronto". With nothing configured the
// title falls back to "Lumora" and the text to the name of the event's type.
TEST_F(ServicosDaCasa, HookDeNotificacaoComPadroes) {
    sessao().registrarExecutoresDeHook();
    struct Caso {
        QMap<QString, QString> configuracao;
        QString titulo;
        QString texto;
    } casos[] = {
        {{{QStringLiteral("titulo"), QStringLiteral(" Pronto ")},
          {QStringLiteral("texto"), QStringLiteral(" Fim ")}},
         QStringLiteral("Pronto"),
         QStringLiteral("Fim")},
        {{}, QStringLiteral("Lumora"), QStringLiteral("tarefaConcluida")},
    };
    for (const Caso& c : casos) {
        // Starts every round with an empty list of requests; without it the second round would
        // find two and first() would return the earlier one.
        apoio::refazerNotificacoes();
        const auto falha = aguardar(servicos::eventosLumora().executar(
            hook(TipoAcaoHookLumora::notificacao, c.configuracao), eventoDeFim()));
        // The executor answers with an optional error text, so an empty optional is success and a
        // text is the reason for the failure.
        EXPECT_FALSE(falha) << falha.value_or(QString()).toStdString();
        ASSERT_EQ(servicos::notificacoes().pedidosParaTeste().size(), 1);
        EXPECT_EQ(servicos::notificacoes().pedidosParaTeste().first().titulo, c.titulo);
        EXPECT_EQ(servicos::notificacoes().pedidosParaTeste().first().texto, c.texto);
    }
}

TEST_F(ServicosDaCasa, HookHttpPedePermissaoEFalhaComOStatus) {
    sessao().registrarExecutoresDeHook();
    servidor.roteirizar("POST", QStringLiteral("/gancho"), apoio::Roteiro::json(200, "{}"));
    servidor.roteirizar("POST", QStringLiteral("/sumiu"), apoio::Roteiro::json(404, "{}"));
    // The space before the address is deliberate: the executor has to trim it before it can take
    // the host for the permission request and send the POST.
    auto executar = [&](const QString& caminho) {
        return aguardar(servicos::eventosLumora().executar(
            hook(TipoAcaoHookLumora::http,
                 {{QStringLiteral("url"), QStringLiteral(" ") + servidor.url() + caminho}}),
            eventoDeFim()));
    };

    // Without a permission nothing is sent.
    auto falha = executar(QStringLiteral("/gancho"));
    // The refusal has to come before the network. The empty request list proves that, while the
    // error alone could also come from a failed request.
    ASSERT_TRUE(falha);
    EXPECT_TRUE(servidor.pedidos().isEmpty());

    QStringList pedidos;
    apoio::pedidosDeTeste().autorizacao = [&](Zona, Capacidade c,
                                              PedidoDeAutorizacao detalhe) -> QCoro::Task<bool> {
        pedidos << detalhe.pedido;
        // Grants external network and nothing else, so an executor that asked for a different
        // capability would still be refused.
        co_return c == Capacidade::redeExterna;
    };
    falha = executar(QStringLiteral("/gancho"));
    EXPECT_FALSE(falha) << falha.value_or(QString()).toStdString();
    // The request names the hook and the bare host, without the port or the path of the address.
    EXPECT_EQ(pedidos.last(), QStringLiteral("hook meu-hook -> 127.0.0.1"));
    ASSERT_EQ(servidor.pedidosEm(QStringLiteral("/gancho")).size(), 1);
    const apoio::PedidoGravado enviado = servidor.pedidosEm(QStringLiteral("/gancho")).first();
    EXPECT_EQ(enviado.cabecalho("content-type"), QByteArray("application/json"));
    // Compares parsed JSON, so spacing and key order do not matter. The event's own data stays
    // nested under "dados" and does not mix with the three fields beside it.
    EXPECT_EQ(json::ler(enviado.corpo), lj(R"({"tipo":"tarefaConcluida","conversa_id":"c1",
        "quando":"2023-11-14T22:13:20.123Z","dados":{"status":"completed"}})"));

    // The permission handler is still in place, so this failure can only come from the server's
    // answer: the POST goes out and the 404 becomes the error text.
    falha = executar(QStringLiteral("/sumiu"));
    ASSERT_TRUE(falha);
    EXPECT_EQ(*falha, QStringLiteral("HTTP 404"));

    // Through the bus: a registered hook's run of a turn's end, a 500 answer as its outcome.
    servidor.roteirizar("POST", QStringLiteral("/quebrou"), apoio::Roteiro::json(500, "{}"));
    // executar above was handed its hook directly. emitir takes an event and finds the registered
    // hooks that listen to its type, which is why this hook has to be registered first.
    servicos::eventosLumora().registrarHook(hook(
        TipoAcaoHookLumora::http, {{QStringLiteral("url"), servidor.url() + QStringLiteral("/quebrou")}}));
    const auto resultados = aguardar(servicos::eventosLumora().emitir(Zona{}, eventoDeFim()));
    ASSERT_EQ(resultados.size(), 1);
    // The bus turns the executor's error into an outcome: concluido is false and mensagem holds
    // the same text that executar would have returned.
    EXPECT_FALSE(resultados[0].concluido);
    EXPECT_EQ(resultados[0].mensagem, QStringLiteral("HTTP 500"));
    ASSERT_EQ(servidor.pedidosEm(QStringLiteral("/quebrou")).size(), 1);
    EXPECT_EQ(json::ler(servidor.pedidosEm(QStringLiteral("/quebrou")).first().corpo)["tipo"], "tarefaConcluida");

    // Only these three actions have executors here.
    EXPECT_EQ(aguardar(servicos::eventosLumora().executar(hook(TipoAcaoHookLumora::mcp, {}), eventoDeFim())),
              QStringLiteral("Executor não disponível para mcp."));
}

// A command hook starts a background task of the event's conversation, asked for like any
// command the AI runs; a refusal fails the run and starts nothing; no command, nothing.
TEST_F(ServicosDaCasa, HookDeComandoIniciaUmaTarefaDaConversa) {
    sessao().registrarExecutoresDeHook();
    // The task service is shared by the process, so it is made anew here and again at the end. The
    // checks below count on a list that starts empty.
    partes_da_raiz::refazerTarefas();
    auto executar = [](const QString& comando) {
        return aguardar(servicos::eventosLumora().executar(
            hook(TipoAcaoHookLumora::shell, {{QStringLiteral("comando"), comando}}), eventoDeFim()));
    };
    // A command of spaces is empty once trimmed and counts as nothing to do, so the run reports no
    // error even though the terminal is still refused.
    EXPECT_FALSE(executar(QStringLiteral("   ")));
    EXPECT_TRUE(servicos::tarefas().tudo().isEmpty());

    // The terminal door is shut by default: refused, nothing started.
    EXPECT_TRUE(executar(QStringLiteral("echo gancho")).has_value());
    EXPECT_TRUE(servicos::tarefas().tudo().isEmpty());

    // Moves the terminal from refused to ask. The handler installed next is consulted only when
    // the permission says to ask.
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalLocal, Permissao::perguntar));

    QList<std::pair<Capacidade, QString>> pedidos;
    apoio::pedidosDeTeste().autorizacao = [&](Zona zona, Capacidade c,
                                              PedidoDeAutorizacao detalhe) -> QCoro::Task<bool> {
        // Keeps the conversation beside the command, which shows that the zone is built from the
        // event: the hook itself carries no conversation, yet "c1" is expected.
        pedidos.append({c, zona.conversa.value_or(QString()) + u' ' + detalhe.pedido});
        co_return c == Capacidade::terminalLocal;
    };
    const auto falha = executar(QStringLiteral(" echo gancho "));
    EXPECT_FALSE(falha) << falha.value_or(QString()).toStdString();
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos.first().first, Capacidade::terminalLocal);
    EXPECT_EQ(pedidos.first().second, QStringLiteral("c1 echo gancho"));
    ASSERT_EQ(servicos::tarefas().tudo().size(), 1);
    const Tarefa t = servicos::tarefas().tudo().first();
    EXPECT_EQ(t.titulo, QStringLiteral("Hook meu-hook"));
    EXPECT_EQ(t.conversaId, QStringLiteral("c1"));
    EXPECT_EQ(t.comando, QStringLiteral("echo gancho"));
    // executar returns once the task has started, not when the command has ended. The end has to
    // be waited for before the state and the output are read.
    ASSERT_TRUE(apoio::girarAte([&] {
        const auto agora = servicos::tarefas().porId(t.id);
        // porId gives an optional, so a task that has vanished keeps the wait going until it gives
        // up and the assertion fails, instead of being read as finished.
        return agora && agora->estado != models::EstadoTarefa::rodando;
    }));
    EXPECT_EQ(servicos::tarefas().porId(t.id)->estado, models::EstadoTarefa::terminou);
    EXPECT_TRUE(servicos::tarefas().porId(t.id)->saida.contains(QStringLiteral("gancho")));
    partes_da_raiz::refazerTarefas();
}

// ---- Freeze watch figures

TEST_F(ServicosDaCasa, RetratoParaVigiaContaOQueEstaAberto) {
    EXPECT_EQ(estado().retratoParaVigia(), lj(R"({"gerando":false,"mensagens":0,"cartoes":0,"maior_tokens":0,
        "conversas":0,"tarefas":0,"missoes":0,"linhas":0,"sessoes":0})"));
    // The texts differ by one character, 34 against 35. maior_tokens takes the larger measure and
    // does not add the two, so 11 is expected.
    Message curta = usuario(QStringLiteral("c1"), QString(34, u'a'), 1);
    Message longa = usuario(QStringLiteral("c1"), QString(35, u'a'), 2);
    // Two actions on one message give a "cartoes" count of 2: it counts the actions, not the
    // messages that have them.
    longa.acoes = {AcaoDaIa(AcaoDaIa::Campos{}), AcaoDaIa(AcaoDaIa::Campos{})};
    estado().conversaAberta().mudarMensagens(QList<Message>{curta, longa});
    estado().lista().definirConversasParaTeste({conversa(QStringLiteral("c1"))});
    // Asking for the session is enough to create it, which moves "sessoes" from 0 to 1.
    estado().sessoesDoTurno().sessaoDe(QStringLiteral("c1"));
    servicos::tarefas().definirParaTeste({Tarefa()});
    const Json r = estado().retratoParaVigia();
    EXPECT_EQ(r["mensagens"], 2);
    EXPECT_EQ(r["cartoes"], 2);
    EXPECT_EQ(r["maior_tokens"], 11);
    EXPECT_EQ(r["conversas"], 1);
    EXPECT_EQ(r["tarefas"], 1);
    EXPECT_EQ(r["sessoes"], 1);

    // The largest message is measured as the context meter measures it: a short prompt
    // that mentions a long file weighs the file's text too.
    Message comMencao = usuario(QStringLiteral("c1"), QStringLiteral("veja"), 3);
    comMencao.parts.append(ContentPart::metadado(
        json::texto(Json{{"contexto", json::js(QString(3'400, u'x'))}}), QStringLiteral("mencao")));
    estado().conversaAberta().mudarMensagens(QList<Message>{curta, comMencao});
    // The expected number comes from the context meter itself, so the two stay in step if the way
    // of measuring changes. The next check keeps both from being small together, since "veja"
    // alone could not pass 1,000.
    EXPECT_EQ(estado().retratoParaVigia()["maior_tokens"],
              estado().janelaDoContexto().medidaDoTexto(comMencao).tokens);
    EXPECT_GT(estado().retratoParaVigia()["maior_tokens"], 1'000);
}

// ---- House search

TEST_F(ServicosDaCasa, PesquisaDaCasa) {
    // Three results with mixed field names. The second has no address and is dropped; the third
    // has a link that is not a real address, so the link serves as its title and the source falls
    // back to "Lumora".
    servidor.roteirizar("POST", QStringLiteral("/zu/search"), apoio::Roteiro::json(200, R"({"results":[
            {"url":"https://a.com/x","titulo":" A "},
            {"title":"sem endereço"},
            {"link":"nao e endereco","snippet":"s"}]})"));
    const auto r = aguardar(sessao().pesquisarInternetNaCasa(QStringLiteral("chá"), 25));
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0].url, QStringLiteral("https://a.com/x"));
    EXPECT_EQ(r[0].titulo, QStringLiteral("A"));
    EXPECT_EQ(r[0].fonte, QStringLiteral("a.com"));
    EXPECT_EQ(r[1].titulo, QStringLiteral("nao e endereco"));
    EXPECT_EQ(r[1].fonte, QStringLiteral("Lumora"));
    aguardar(sessao().pesquisarInternetNaCasa(QStringLiteral("chá"), 0));
    const auto pedidos = servidor.pedidosEm(QStringLiteral("/zu/search"));
    // The limit is held between 1 and 10: the 25 asked for first is sent as 10, and the 0 asked
    // for later is sent as 1.
    EXPECT_EQ(json::ler(pedidos[0].corpo)["limit"], 10);
    EXPECT_EQ(json::ler(pedidos[1].corpo)["limit"], 1);

    sessao().definirContaParaTeste(std::nullopt);
    // Without an account the search throws; an empty list would look like a search that found
    // nothing.
    EXPECT_THROW(aguardar(sessao().pesquisarInternetNaCasa(QStringLiteral("x"))), FalhaPesquisa);
}

TEST(DestinoDaSonda, EnderecosEPortas) {
    using D = std::optional<std::pair<QString, int>>;
    // Surrounding spaces and the path are ignored, and a missing port comes from the scheme: 443
    // for https, 80 for http. A port written in the address wins, as 8080 does below.
    EXPECT_EQ(app_state::destinoDaSondaDeRede(QStringLiteral(" https://a.com/v1 ")),
              D({QStringLiteral("a.com"), 443}));
    EXPECT_EQ(app_state::destinoDaSondaDeRede(QStringLiteral("http://a.com:8080")),
              D({QStringLiteral("a.com"), 8080}));
    EXPECT_EQ(app_state::destinoDaSondaDeRede(QStringLiteral("http://a.com")),
              D({QStringLiteral("a.com"), 80}));
    // A scheme other than http or https gives no destination, and neither does text without a
    // host, so the caller has to handle nullopt.
    EXPECT_EQ(app_state::destinoDaSondaDeRede(QStringLiteral("ftp://a.com")), std::nullopt);
    EXPECT_EQ(app_state::destinoDaSondaDeRede(QStringLiteral("sem host")), std::nullopt);
}

} // namespace
