#include "sync/zu_sync.h"

#include "apoio/servidor_simulado.h"
#include "apoio/tarefa.h"
#include "core/base/relogio.h"
#include "llm/transport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using apoio::Pedaco;
using apoio::Roteiro;
using apoio::ServidorSimulado;

namespace {

template <typename T> std::exception_ptr falhaDe(QCoro::Task<T>&& tarefa) {
    try {
        apoio::aguardar(std::move(tarefa));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

template <typename T> LlmException llmDe(QCoro::Task<T>&& tarefa) {
    try {
        std::rethrow_exception(falhaDe(std::move(tarefa)));
    } catch (const LlmException& e) {
        return e;
    } catch (...) {
    }
    ADD_FAILURE() << "não falhou com LlmException";
    return LlmException(QString());
}

QList<QByteArray> nomes(const servidor_http::Cabecalhos& cabecalhos) {
    QList<QByteArray> r;
    for (const auto& [n, _] : cabecalhos)
        r.append(n.toLower());
    return r;
}

} // namespace

class ZeViruTest : public ::testing::Test {
protected:
    ZuSync cliente(const QString& chave = u"chave-1"_qs) const {
        return ZuSync(servidor.url() + u"/v1//", chave);
    }
    ServidorSimulado servidor;
};

TEST_F(ZeViruTest, UrlsDropTrailingSlashesAndEncodeIds) {
    const ZuSync z(u" https://h/v1// "_qs, {});
    EXPECT_EQ(z._url(u"/me"_qs).toString(), u"https://h/v1/zu/me");
    EXPECT_EQ(z._url(u"/c?x=1"_qs).toString(), u"https://h/v1/zu/c?x=1");
    EXPECT_EQ(z._url(u"/c?x=1"_qs, ConsultaZu{{u"a&b"_qs, u"1=2 #?+"_qs}}).toEncoded(),
              "https://h/v1/zu/c?a%26b=1%3D2%20%23%3F%2B");
    EXPECT_EQ(z._url(u"/conversations/"_qs + ZuSync::segmento(u"a/b?c#d%"_qs)).toEncoded(),
              "https://h/v1/zu/conversations/a%2Fb%3Fc%23d%25");
    for (const QString& ruim : {u""_qs, u"."_qs, u".."_qs})
        EXPECT_THROW(ZuSync::segmento(ruim), std::invalid_argument);
    EXPECT_EQ(ZuSync(u"https://h:8443/v1/"_qs, {}).urlNuvemParaTeste(u"/chaves"_qs).toString(),
              u"https://h:8443/ssh-nuvem/chaves");
    EXPECT_EQ(ZuSync(u"https://h/v1"_qs, {}).urlNuvemParaTeste(u"/x"_qs).toString(),
              u"https://h/ssh-nuvem/x");
}

TEST_F(ZeViruTest, MeSendsTheClientHeadersInOrder) {
    servidor.roteirizar(
        "GET", u"/v1/zu/me"_qs,
        Roteiro::json(200,
                      R"({"id": 7, "email": "a@b", "conversations": 120.9, "features": {"zu_mode": true}})"));
    const ZuAccount conta = apoio::aguardar(cliente().me());
    EXPECT_EQ(conta.id, u"7");
    EXPECT_EQ(conta.conversations, 120);
    EXPECT_TRUE(conta.zu_mode);

    ASSERT_EQ(servidor.pedidos().size(), 1);
    const auto& p = servidor.pedidos()[0];
    EXPECT_EQ(p.caminho, u"/v1/zu/me");
    EXPECT_EQ(p.cabecalho("authorization"), "Bearer chave-1");
    EXPECT_EQ(p.cabecalho("content-type"), "application/json");
    EXPECT_EQ(p.cabecalho("accept"), "application/json");
    EXPECT_EQ(p.cabecalho("user-agent"), "ChatLumoraIA/1.1.0");
    EXPECT_EQ(p.cabecalho("x-lumora-client"), "parlatro-zu");
    QList<QByteArray> nossos;
    for (const QByteArray& n : nomes(p.cabecalhos))
        if (QList<QByteArray>{"authorization", "content-type", "accept", "user-agent", "x-lumora-client"}
                .contains(n))
            nossos.append(n);
    EXPECT_EQ(nossos, (QList<QByteArray>{"authorization", "content-type", "accept", "user-agent",
                                         "x-lumora-client"}));

    apoio::aguardar(cliente(QString()).me());
    EXPECT_FALSE(nomes(servidor.pedidos()[1].cabecalhos).contains("authorization"));
    EXPECT_EQ(servidor.pedidos()[1].cabecalho("x-lumora-client"), "parlatro-zu");
}

TEST_F(ZeViruTest, SendNormalisesAnswersAndMergesHeaders) {
    servidor.roteirizar("*", u"/v1/zu/vazio"_qs, Roteiro::json(204, {}));
    servidor.roteirizar("GET", u"/v1/zu/lista"_qs, Roteiro::json(200, "[1, 2]"));
    servidor.roteirizar("GET", u"/v1/zu/quebrado"_qs, Roteiro::json(200, "não é json"));
    const ZuSync z = cliente();
    EXPECT_EQ(apoio::aguardar(z.send("GET", z._url(u"/vazio"_qs))), Json::object());
    EXPECT_EQ(json::compacto(apoio::aguardar(z.send("GET", z._url(u"/lista"_qs)))), R"({"data":[1,2]})");
    EXPECT_THROW(apoio::aguardar(z.send("GET", z._url(u"/quebrado"_qs))), json::ErroDeFormato);

    EnvioZu envio;
    envio.cabecalhos = {{"accept", "text/plain"}, {"X-Extra", "1"}};
    envio.ifMatch = u"7"_qs;
    envio.body = Json{{"b", 1}};
    apoio::aguardar(z.send("POST", z._url(u"/vazio"_qs), envio));
    const auto& p = servidor.pedidos().last();
    EXPECT_EQ(p.cabecalho("accept"), "text/plain");
    EXPECT_EQ(p.cabecalho("x-extra"), "1");
    EXPECT_EQ(p.cabecalho("if-match"), "7");
    EXPECT_EQ(p.corpo, R"({"b":1})");
    EXPECT_EQ(nomes(p.cabecalhos).count("accept"), 1);

    // Large bodies go through the off-thread encoder and decoder and come out the same.
    const QByteArray grande = R"({"texto":")" + QByteArray(70'000, 'x') + R"("})";
    servidor.roteirizar("PUT", u"/v1/zu/grande"_qs, Roteiro::json(200, grande));
    EnvioZu envioGrande;
    envioGrande.body = json::ler(grande);
    EXPECT_EQ(json::bytes(apoio::aguardar(z.send("PUT", z._url(u"/grande"_qs), envioGrande))), grande);
    EXPECT_EQ(servidor.pedidos().last().corpo, grande);

    envio.corpoSerializado = u"{\"cru\":true}"_qs;
    apoio::aguardar(z.send("POST", z._url(u"/vazio"_qs), envio));
    EXPECT_EQ(servidor.pedidos().last().corpo, R"({"cru":true})");
}

TEST_F(ZeViruTest, FailuresCarryStatusKindAndConflictText) {
    const QString generico = u"Isso mudou em outro aparelho agora há pouco. Tente de novo."_qs;
    struct Caso {
        const char* nome;
        QString caminho;
        int status;
        QByteArray corpo;
        QString mensagem;
        std::optional<QString> tipo;
    };
    const QList<Caso> casos = {
        {"409 on a conversation", u"/conversations/x"_qs, 409,
         R"({"error": {"type": "conflito", "message": "A revisão mudou enquanto você editava aqui"}})",
         generico, u"conflito"_qs},
        {"409 on a memory with a sentence", u"/memories/m1"_qs, 409,
         R"({"error": {"message": "A memória foi alterada em outro aparelho agora"}})",
         u"A memória foi alterada em outro aparelho agora"_qs, std::nullopt},
        {"409 on a memory without a body", u"/memories/m1"_qs, 409, {}, generico, std::nullopt},
        {"401", u"/me"_qs, 401, R"({"error": {"type": "auth", "message": "bad"}})",
         u"Chave rejeitada (HTTP 401): bad"_qs, u"auth"_qs},
        {"500", u"/me"_qs, 500, {}, u"Provedor com erro (HTTP 500)"_qs, std::nullopt},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        servidor.roteirizar("*", u"/v1/zu"_qs + c.caminho, Roteiro::json(c.status, c.corpo));
        const ZuSync z = cliente();
        const LlmException e = llmDe(z.send("PATCH", z._url(c.caminho)));
        EXPECT_EQ(e.mensagem, c.mensagem);
        EXPECT_EQ(e.status, c.status);
        EXPECT_EQ(e.tipo, c.tipo);
    }
}

TEST_F(ZeViruTest, AWholeRequestIsBoundedByTheTimeLimit) {
    relogio::RelogioManual::instalar();
    Roteiro lento = Roteiro::json(200, "{}");
    lento.segurarCabecaMs = 60'000;
    servidor.roteirizar("GET", u"/v1/zu/me"_qs, lento);
    Roteiro corpoLento;
    corpoLento.pedacos = {{0, "{\"a\":"}, {30'000, "1}"}};
    servidor.roteirizar("GET", u"/v1/zu/espaco"_qs, corpoLento);

    for (const QString& caminho : QStringList{u"/v1/zu/me"_qs, u"/v1/zu/espaco"_qs}) {
        SCOPED_TRACE(caminho.toStdString());
        const ZuSync z = cliente();
        auto tarefa = caminho.endsWith(u"me") ? z.send("GET", z._url(u"/me"_qs)) : z.espaco();
        ASSERT_TRUE(apoio::girarAte([&] { return !servidor.pedidosEm(caminho).isEmpty(); }));
        relogio::RelogioManual::atual()->avancar(19'999);
        relogio::RelogioManual::atual()->avancar(1);
        const LlmException e = llmDe(std::move(tarefa));
        EXPECT_EQ(e.mensagem, u"O servidor demorou demais para responder. Tente sincronizar novamente.");
        EXPECT_FALSE(e.status);
        EXPECT_EQ(e.tipo, u"rede"_qs);
    }
    relogio::RelogioManual::desinstalar();
}

TEST_F(ZeViruTest, AccountProbe) {
    const ZuSync z = cliente();
    for (int status : {401, 403, 404, 500}) {
        servidor.roteirizar("GET", u"/v1/zu/me"_qs, Roteiro::json(status, {}));
        EXPECT_EQ(apoio::aguardar(z.sondarConta()),
                  status == 500 ? ZuContaDisponibilidade::indisponivel : ZuContaDisponibilidade::recusada)
            << status;
    }
    servidor.roteirizar("GET", u"/v1/zu/me"_qs, Roteiro::json(200, "{}"));
    EXPECT_EQ(apoio::aguardar(z.sondarConta()), ZuContaDisponibilidade::disponivel);
    Roteiro cai = Roteiro::json(200, R"({"id": "muito longo para caber"})");
    cai.derrubarNoMeio = true;
    servidor.roteirizar("GET", u"/v1/zu/me"_qs, cai);
    EXPECT_EQ(apoio::aguardar(z.sondarConta()), ZuContaDisponibilidade::indisponivel);
    EXPECT_EQ(apoio::aguardar(ZuSync(u"http://127.0.0.1:1/v1"_qs, u"k"_qs).sondarConta()),
              ZuContaDisponibilidade::indisponivel);
}

TEST_F(ZeViruTest, SignInAndPasswordReset) {
    servidor.roteirizar("POST", u"/v1/zu/auth/signin"_qs,
                        Roteiro::json(200, R"({"api_key": "nova", "user": {"email": "a@b"}})"));
    const ZuSessao s = apoio::aguardar(
        ZuSync::conta(servidor.url() + u"/v1/"_qs, Json{{"email", "a@b"}, {"password", "x"}}, u"signin"_qs));
    EXPECT_EQ(s.apiKey, u"nova");
    EXPECT_EQ(s.email, u"a@b");
    const auto& p = servidor.pedidos().last();
    EXPECT_TRUE(p.cabecalho("authorization").isEmpty());
    EXPECT_EQ(p.cabecalho("x-lumora-client"), "parlatro-zu");
    EXPECT_EQ(p.corpo, R"({"email":"a@b","password":"x"})");

    servidor.roteirizar("POST", u"/v1/zu/auth/dispositivo"_qs,
                        Roteiro::json(403, R"({"error": "bloqueado"})"));
    const LlmException e = llmDe(ZuSync::dispositivo(servidor.url() + u"/v1"_qs, u"ap-1"_qs));
    EXPECT_EQ(e.status, 403);
    EXPECT_FALSE(e.tipo);
    EXPECT_EQ(servidor.pedidos().last().corpo, R"({"device_id":"ap-1"})");
    servidor.roteirizar("POST", u"/zu/auth/signup"_qs, Roteiro::json(200, "[]"));
    EXPECT_THROW(apoio::aguardar(ZuSync::conta(servidor.url(), Json::object(), u"signup"_qs)),
                 Json::type_error);

    relogio::RelogioManual::instalar();
    Roteiro lento = Roteiro::json(200, "{}");
    lento.segurarCabecaMs = 60'000;
    servidor.roteirizar("POST", u"/v1/zu/auth/signin"_qs, lento);
    auto tarefa = ZuSync::conta(servidor.url() + u"/v1"_qs, Json::object(), u"signin"_qs);
    ASSERT_TRUE(apoio::girarAte([&] { return servidor.pedidosEm(u"/v1/zu/auth/signin"_qs).size() == 2; }));
    relogio::RelogioManual::atual()->avancar(20'000);
    const LlmException t = llmDe(std::move(tarefa));
    EXPECT_EQ(t.mensagem, u"O servidor demorou demais para responder. Tente novamente.");
    EXPECT_EQ(t.tipo, u"rede"_qs);
    relogio::RelogioManual::desinstalar();

    for (const QString& base : QStringList{servidor.url() + u"/outro/caminho?q=1"_qs, servidor.url()}) {
        servidor.roteirizar("POST", u"/v1/zu/senha/esqueci"_qs, Roteiro::json(500, {}));
        apoio::aguardar(ZuSync::esqueciSenha(base, u"a@b"_qs));
        EXPECT_EQ(servidor.pedidos().last().caminho, u"/v1/zu/senha/esqueci");
        EXPECT_EQ(servidor.pedidos().last().corpo, R"({"email":"a@b"})");
    }
    EXPECT_NE(falhaDe(ZuSync::esqueciSenha(u"http://127.0.0.1:1"_qs, u"a@b"_qs)), nullptr);
}

TEST_F(ZeViruTest, ConversationEndpoints) {
    servidor.roteirizar("GET", u"/v1/zu/conversations"_qs, Roteiro::json(200, R"({"data": [{"id": "c1"}]})"));
    const ZuSync z = cliente();
    for (const std::optional<QString>& cursor : {std::optional<QString>(), std::optional<QString>(u""_qs)}) {
        EXPECT_EQ(apoio::aguardar(z.list(cursor)).data.size(), 1);
        EXPECT_EQ(servidor.pedidos().last().consulta, u"limit=50");
    }
    apoio::aguardar(z.list(u"a b&c"_qs));
    EXPECT_EQ(servidor.pedidos().last().consulta, u"limit=50&cursor=a%20b%26c");

    // An id from the server that holds "/", "?" or "#" stays one path segment.
    const QString estranho = u"x/../y?z=1#f"_qs;
    servidor.roteirizar("PATCH", u"/v1/zu/conversations/"_qs + estranho,
                        Roteiro::json(200, R"({"id": "x", "revision": 8})"));
    EXPECT_EQ(apoio::aguardar(z.rename(estranho, u"Novo"_qs)).revision, 8);
    EXPECT_EQ(servidor.pedidos().last().consulta, u"");
    EXPECT_TRUE(servidor.pedidos().last().cabecalho("if-match").isEmpty());
    EXPECT_EQ(servidor.pedidos().last().corpo, R"({"title":"Novo"})");
    apoio::aguardar(z.patchModel(estranho, u"m"_qs, 7));
    EXPECT_EQ(servidor.pedidos().last().cabecalho("if-match"), "7");
    EXPECT_EQ(servidor.pedidos().last().corpo, R"({"model":"m"})");
    EXPECT_THROW(apoio::aguardar(z.get(u".."_qs)), std::invalid_argument);

    servidor.roteirizar("PUT", u"/v1/zu/conversations/c1/media"_qs, Roteiro::json(200, R"({"id": "c1"})"));
    apoio::aguardar(z.attachImages(u"c1"_qs, {u"data:a"_qs, u"data:b"_qs, u"data:c"_qs}, {true, false}));
    EXPECT_EQ(servidor.pedidos().last().corpo,
              R"({"images":[{"data":"data:a","sensitive":true},{"data":"data:b"},{"data":"data:c"}]})");

    servidor.roteirizar("PUT", u"/v1/zu/conversations/c1/files"_qs,
                        Roteiro::json(200, R"({"uploaded": []})"));
    const auto lista = [](QByteArray texto) {
        return [texto](QByteArray& corpo) {
            corpo += texto;
            return QString();
        };
    };
    apoio::aguardar(z.attachFiles(u"c1"_qs, lista("[]"), QString(), u"user"_qs, 3));
    EXPECT_EQ(servidor.pedidos().last().corpo, R"({"files":[],"target_role":"user"})");
    EXPECT_EQ(servidor.pedidos().last().cabecalho("if-match"), "3");
    apoio::aguardar(z.attachFiles(u"c1"_qs, lista(R"([{"base64":"QQ=="}])"), u"m\"1"_qs, u"assistant"_qs));
    EXPECT_EQ(servidor.pedidos().last().corpo,
              R"({"files":[{"base64":"QQ=="}],"message_id":"m\"1","target_role":"assistant"})");
    // A list that could not be written fails the call, and nothing is sent.
    const qsizetype enviados = servidor.pedidos().size();
    EXPECT_THROW(apoio::aguardar(z.attachFiles(
                     u"c1"_qs, [](QByteArray&) { return u"a.pdf: sumiu"_qs; }, QString(), u"user"_qs)),
                 std::runtime_error);
    EXPECT_EQ(servidor.pedidos().size(), enviados);
}

TEST_F(ZeViruTest, LinkLookups) {
    const ZuSync z = cliente();
    struct Caso {
        const char* nome;
        Roteiro roteiro;
        std::optional<QString> vinculo;
        bool confirmadoFalha;
        std::optional<QString> confirmado;
    };
    const QList<Caso> casos = {
        {"found", Roteiro::json(200, R"({"conversation_id": 99})"), u"99"_qs, false, u"99"_qs},
        {"empty", Roteiro::json(200, R"({"conversation_id": ""})"), std::nullopt, false, std::nullopt},
        {"404", Roteiro::json(404, {}), std::nullopt, false, std::nullopt},
        {"500", Roteiro::json(500, {}), std::nullopt, true, std::nullopt},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        servidor.roteirizar("GET", u"/v1/zu/link"_qs, c.roteiro);
        EXPECT_EQ(apoio::aguardar(z.vinculo(u"local&1"_qs)), c.vinculo);
        EXPECT_EQ(servidor.pedidos().last().consulta, u"client_id=local%261");
        if (c.confirmadoFalha)
            EXPECT_EQ(llmDe(z.vinculoConfirmado(u"l"_qs)).status, 500);
        else
            EXPECT_EQ(apoio::aguardar(z.vinculoConfirmado(u"l"_qs)), c.confirmado);
    }
}

TEST_F(ZeViruTest, MemoriesPlansAndWorkspace) {
    const ZuSync z = cliente();
    servidor.roteirizar(
        "GET", u"/v1/zu/memories"_qs,
        Roteiro::json(200, R"({"data": [{"id": "1", "texto": "  "}, {"id": "2", "texto": "café"}]})"));
    const auto memorias = apoio::aguardar(z.memorias());
    ASSERT_EQ(memorias.size(), 1);
    EXPECT_EQ(memorias[0].id, u"2");
    servidor.roteirizar("GET", u"/v1/zu/memories"_qs, Roteiro::json(200, R"({"data": [3]})"));
    EXPECT_THROW(apoio::aguardar(z.memorias()), Json::type_error);

    servidor.roteirizar("PATCH", u"/v1/zu/memories/m 1"_qs, Roteiro::json(200, R"({"id": "m 1"})"));
    apoio::aguardar(z.atualizarMemoria(false, true, u"m 1"_qs, u"chat"_qs, 0, u"t"_qs));
    EXPECT_EQ(servidor.pedidos().last().cabecalho("if-match"), "0");
    EXPECT_EQ(servidor.pedidos().last().corpo,
              R"({"texto":"t","ativa":false,"automatica":true,"origem":"chat"})");

    servidor.roteirizar("POST", u"/v1/zu/conversations/c/1/plano/t#2/aprovar"_qs, Roteiro::json(200, "{}"));
    apoio::aguardar(z.aprovarPlanoDoTurno(u"c/1"_qs, u"t#2"_qs, u"5"_qs, u"ap"_qs));
    EXPECT_EQ(servidor.pedidos().last().corpo, R"({"expected_revision":"5","aparelho_id":"ap"})");
    EXPECT_TRUE(servidor.pedidos().last().cabecalho("if-match").isEmpty());

    servidor.roteirizar("PUT", u"/v1/zu/espaco"_qs, Roteiro::json(200, "{}"));
    EspacoZu e;
    e.pastasEm = Json{{"A", 1}};
    apoio::aguardar(z.salvarEspaco(e));
    EXPECT_EQ(
        servidor.pedidos().last().corpo,
        R"({"pastas":[],"projetos":[],"pastas_em":{"A":1},"pastas_apagadas":{},"projetos_em":{},"projetos_apagados":{}})");
    e.ordemPastas = Json::array({"A"});
    e.ordemPastasEm = 9;
    e.chats = Json::object();
    apoio::aguardar(z.salvarEspaco(e));
    EXPECT_EQ(
        servidor.pedidos().last().corpo,
        R"({"pastas":[],"projetos":[],"ordem_pastas":["A"],"ordem_pastas_em":9,"pastas_em":{"A":1},"pastas_apagadas":{},"projetos_em":{},"projetos_apagados":{},"chats":{}})");
}

TEST_F(ZeViruTest, DownloadsStoredFiles) {
    const ZuSync z = cliente();
    servidor.roteirizar("GET", u"/v1/zu/library/files/f1"_qs,
                        Roteiro::json(200, QByteArray("\x00\x01bin", 5)));
    EXPECT_EQ(apoio::aguardar(z.downloadFile(u"f1"_qs)), QByteArray("\x00\x01bin", 5));
    EXPECT_EQ(servidor.pedidos().last().cabecalho("authorization"), "Bearer chave-1");
    servidor.roteirizar("GET", u"/v1/zu/library/files/f2"_qs, Roteiro::json(404, {}));
    const LlmException e = llmDe(z.downloadFile(u"f2"_qs));
    EXPECT_EQ(e.status, 404);
    EXPECT_EQ(e.mensagem, u"Endpoint ou modelo não encontrado (HTTP 404)");
}

class FluxoDeEventosTest : public ZeViruTest {
protected:
    struct Resultado {
        QList<ZuEvent> eventos;
        bool terminou = false;
        std::exception_ptr erro;
    };

    Resultado ouvir(const QList<QByteArray>& pedacos, int status = 200, bool derrubar = false) {
        Roteiro r;
        r.status = status;
        r.tipo = "text/event-stream";
        for (const QByteArray& p : pedacos)
            r.pedacos.append({0, p});
        r.derrubarNoMeio = derrubar;
        servidor.roteirizar("GET", u"/v1/zu/conversations/events"_qs, r);
        auto fluxo = cliente().eventos(41);
        Resultado res;
        QObject::connect(fluxo.get(), &FluxoDeEventosZu::evento,
                         [&](const ZuEvent& e) { res.eventos.append(e); });
        QObject::connect(fluxo.get(), &FluxoDeEventosZu::terminou, [&] { res.terminou = true; });
        QObject::connect(fluxo.get(), &FluxoDeEventosZu::falhou, [&](std::exception_ptr e) { res.erro = e; });
        const auto antes = servidor.pedidos().size();
        apoio::girarAte([] { return false; }, 20);
        EXPECT_EQ(servidor.pedidos().size(), antes); // nothing is sent before listening
        fluxo->ouvir();
        EXPECT_TRUE(apoio::girarAte([&] { return res.terminou || res.erro; }));
        return res;
    }
};

TEST_F(FluxoDeEventosTest, ReadsEventsLineByLine) {
    const auto r =
        ouvir({"data: {\"id\": \"antes\"}\n", ": comentario\n\nevent:  conversation.updated \r\n",
               "data: {\"id\": \"c1\", \"revision\": 3}\r\ndata: [1,2]\ndata:\ndata: nao-json\nid: 9\n",
               "data: {\"id\": \"c", "2\"}\nevent: ready\ndata: {\"cursor\": 50}"});
    EXPECT_TRUE(r.terminou);
    ASSERT_EQ(r.eventos.size(), 4);
    EXPECT_EQ(r.eventos[0].name, u"");
    EXPECT_EQ(r.eventos[0].id(), u"antes");
    EXPECT_EQ(r.eventos[1].name, u"conversation.updated");
    EXPECT_EQ(r.eventos[1].revision(), 3);
    EXPECT_EQ(r.eventos[2].name, u"conversation.updated");
    EXPECT_EQ(r.eventos[2].id(), u"c2");
    EXPECT_EQ(r.eventos[3].name, u"ready");
    const auto& p = servidor.pedidos().last();
    EXPECT_EQ(p.consulta, u"cursor=41");
    EXPECT_EQ(p.cabecalho("accept"), "text/event-stream");
    EXPECT_EQ(p.cabecalho("authorization"), "Bearer chave-1");
}

TEST_F(FluxoDeEventosTest, FailsWithStatusOrDroppedConnection) {
    auto r = ouvir({R"({"error": {"message": "chave revogada"}})"}, 401);
    ASSERT_TRUE(r.erro);
    try {
        std::rethrow_exception(r.erro);
    } catch (const LlmException& e) {
        EXPECT_TRUE(e.mensagem.startsWith(u"Chave rejeitada (HTTP ")) << e.mensagem.toStdString();
        EXPECT_EQ(e.status, 401);
        EXPECT_FALSE(e.tipo);
    }

    r = ouvir({"event: ready\ndata: {\"cursor\": 1}\n"}, 200, true);
    EXPECT_EQ(r.eventos.size(), 1);
    EXPECT_TRUE(r.erro);
    EXPECT_FALSE(r.terminou);
}

TEST_F(FluxoDeEventosTest, CancellingStopsQuietly) {
    Roteiro r;
    r.tipo = "text/event-stream";
    r.pedacos = {{0, "data: {\"id\": 1}\n"}, {60'000, "data: {\"id\": 2}\n"}};
    servidor.roteirizar("GET", u"/v1/zu/conversations/events"_qs, r);
    auto fluxo = cliente().eventos(0);
    int eventos = 0, fins = 0;
    QObject::connect(fluxo.get(), &FluxoDeEventosZu::evento, [&](const ZuEvent&) { ++eventos; });
    QObject::connect(fluxo.get(), &FluxoDeEventosZu::terminou, [&] { ++fins; });
    QObject::connect(fluxo.get(), &FluxoDeEventosZu::falhou, [&](std::exception_ptr) { ++fins; });
    fluxo->ouvir();
    ASSERT_TRUE(apoio::girarAte([&] { return eventos == 1; }));
    apoio::aguardar(falha_de_sync::cancelarEmSilencio(fluxo.get()));
    apoio::girarAte([] { return false; }, 100);
    EXPECT_EQ(fins, 0);
    EXPECT_FALSE(fluxo->ativo());
    fluxo.reset(); // destroying a cancelled stream is safe too

    // A stream dropped by its owner while reading goes away without a signal.
    auto outro = cliente().eventos(0);
    outro->ouvir();
    ASSERT_TRUE(apoio::girarAte([&] { return servidor.pedidos().size() == 2; }));
    outro.reset();
    apoio::girarAte([] { return false; }, 50);
}
