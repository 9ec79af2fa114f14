#include "sync/zu_sync.h"

#include "apoio/servidor_simulado.h"
#include "apoio/tarefa.h"
#include "core/base/relogio.h"
#include "core/permissoes/executor_channel.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <gtest/gtest.h>

using apoio::Roteiro;

namespace {

class ServicosDaConta : public ::testing::Test {
protected:
    ZuSync cliente() const { return ZuSync(servidor.url() + u"/v1", u"chave-1"_qs); }
    // Answers every request to these paths with {"ok": true}.
    void aceitar(std::initializer_list<const char*> caminhos) {
        for (const char* c : caminhos)
            servidor.roteirizar("*", QString::fromLatin1(c), Roteiro::json(200, R"({"ok":true})"));
    }
    Json corpoDe(const apoio::PedidoGravado& p) const { return json::ler(p.corpo); }
    apoio::ServidorSimulado servidor;
};

} // namespace

TEST_F(ServicosDaConta, UsoSoComAsDuasDatasOuOsDias) {
    aceitar({"/v1/zu/usage"});
    const QDate de(2026, 3, 5), ate(2026, 3, 31);
    apoio::aguardar(cliente().uso(de, ate, 7));
    apoio::aguardar(cliente().uso(de, std::nullopt, std::nullopt));
    apoio::aguardar(cliente().uso(de, std::nullopt, 7));
    apoio::aguardar(cliente().uso());
    const auto pedidos = servidor.pedidosEm(u"/v1/zu/usage"_qs);
    ASSERT_EQ(pedidos.size(), 4);
    EXPECT_EQ(pedidos[0].consulta, u"de=2026-03-05&ate=2026-03-31");
    EXPECT_EQ(pedidos[1].consulta, QString());
    EXPECT_EQ(pedidos[2].consulta, u"dias=7");
    EXPECT_EQ(pedidos[3].consulta, QString());
}

TEST_F(ServicosDaConta, CorposECabecalhosDoCatalogo) {
    aceitar({"/v1/zu/search", "/v1/zu/sessoes", "/v1/zu/conta/excluir", "/v1/zu/me", "/v1/zu/database",
             "/v1/zu/uso", "/v1/zu/conversations/a/b/aviso-encaminhar"});
    servidor.roteirizar("*", u"/v1/zu/search"_qs, Roteiro::json(200, R"({"results":[{"t":1},"x",{"t":2}]})"));
    EXPECT_EQ(apoio::aguardar(cliente().pesquisarInternet(u"q"_qs, 0)).size(), 2);
    apoio::aguardar(cliente().pesquisarInternet(u"q"_qs, 50));
    const auto buscas = servidor.pedidosEm(u"/v1/zu/search"_qs);
    ASSERT_EQ(buscas.size(), 2);
    EXPECT_EQ(corpoDe(buscas[0])["limit"], 1);
    EXPECT_EQ(corpoDe(buscas[1])["limit"], 10);

    apoio::aguardar(cliente().sessoes(QString()));
    apoio::aguardar(cliente().sessoes(u"aparelho-9"_qs));
    const auto sessoes = servidor.pedidosEm(u"/v1/zu/sessoes"_qs);
    ASSERT_EQ(sessoes.size(), 2);
    EXPECT_TRUE(sessoes[0].cabecalho("x-lumora-aparelho").isEmpty());
    EXPECT_EQ(sessoes[1].cabecalho("x-lumora-aparelho"), QByteArray("aparelho-9"));

    apoio::aguardar(cliente().excluirConta(QString()));
    EXPECT_EQ(corpoDe(servidor.pedidosEm(u"/v1/zu/conta/excluir"_qs).last()),
              json::ler(std::string_view(R"({"confirmar":true})")));
    apoio::aguardar(cliente().atualizarPerfil(QString(), u"data:x"_qs));
    EXPECT_EQ(corpoDe(servidor.pedidosEm(u"/v1/zu/me"_qs).last()),
              json::ler(std::string_view(R"({"foto":"data:x"})")));
    apoio::aguardar(cliente().databaseConectar(u"db"_qs, u"postgres"_qs, u"h"_qs, u"  "_qs, u"s"_qs, 5432,
                                               true, u"u"_qs));
    EXPECT_EQ(
        json::texto(corpoDe(servidor.pedidosEm(u"/v1/zu/database"_qs).last())),
        uR"({"engine":"postgres","host":"h","port":5432,"database":"db","username":"u","password":"s","ssl":true})"_qs);
    apoio::aguardar(cliente().encaminharAviso(u"a/b"_qs, u"t"_qs, u"c"_qs, QString(), true));
    // The stand-in records paths decoded: "a/b" arrived as one segment.
    EXPECT_EQ(
        json::texto(corpoDe(servidor.pedidosEm(u"/v1/zu/conversations/a/b/aviso-encaminhar"_qs).last())),
        uR"({"texto":"t","classe":"c","executa_no_app":true})"_qs);
    EXPECT_THROW(apoio::aguardar(cliente().esquecerSessao(u".."_qs)), std::invalid_argument);

    // Counting a resource's use swallows the server's failure.
    servidor.roteirizar("*", u"/v1/zu/uso"_qs, Roteiro::json(500, R"({"error":"x"})"));
    EXPECT_NO_THROW(apoio::aguardar(cliente().registrarUsoDeRecurso(u"r"_qs)));
}

TEST_F(ServicosDaConta, PedidoAssinadoDaFila) {
    relogio::RelogioManual::instalar(1'780'000'000'123);
    aceitar({"/v1/zu/prompt-queues", "/v1/zu/prompt-queues/fila 1"});
    const QString segredo(40, u'k');
    apoio::aguardar(cliente()._pedirFilaAssinada(QString(), u"ap1"_qs, u"pair-1"_qs, segredo));
    const Json operacao{{"op", "claim"}};
    apoio::aguardar(cliente()._pedirFilaAssinada(u"fila 1"_qs, u"ap1"_qs, u"pair-1"_qs, segredo, operacao,
                                                 std::nullopt, Json{{"a", 1}}));
    relogio::RelogioManual::desinstalar();

    const auto lista = servidor.pedidosEm(u"/v1/zu/prompt-queues"_qs);
    ASSERT_EQ(lista.size(), 1);
    const auto& get = lista[0];
    EXPECT_EQ(get.metodo, QByteArray("GET"));
    EXPECT_TRUE(get.corpo.isEmpty());
    EXPECT_EQ(get.consulta, u"device=ap1");
    const QString canonico =
        ZuSync::textoCanonicoDaFila(u"GET"_qs, QString(), u"ap1"_qs, 1'780'000'000'123, QString());
    EXPECT_EQ(canonico, u"lumora-filas-v1|GET||ap1|1780000000123|"
                        u"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(get.cabecalho("X-Lumora-Device"), QByteArray("ap1"));
    EXPECT_EQ(get.cabecalho("X-Prompt-Queue-Pairing"), QByteArray("pair-1"));
    EXPECT_EQ(get.cabecalho("X-Prompt-Queue-Timestamp"), QByteArray("1780000000123"));
    // The proof key is SHA-256 of the 27-character label and the secret.
    const QByteArray rotuloESegredo = QByteArray("lumora-canal-executor-prv1|") + segredo.toUtf8();
    const QByteArray chave = QCryptographicHash::hash(rotuloESegredo, QCryptographicHash::Sha256);
    EXPECT_EQ(get.cabecalho("X-Prompt-Queue-Proof"),
              QMessageAuthenticationCode::hash(canonico.toUtf8(), chave, QCryptographicHash::Sha256).toHex());
    EXPECT_TRUE(get.cabecalho("X-Prompt-Queue-Known").isEmpty());

    const auto posts = servidor.pedidosEm(u"/v1/zu/prompt-queues/fila 1"_qs);
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].metodo, QByteArray("POST"));
    EXPECT_EQ(posts[0].corpo, QByteArray(R"({"op":"claim"})"));
    EXPECT_EQ(posts[0].cabecalho("X-Prompt-Queue-Known"), QByteArray(R"({"a":1})"));
    const QString canonicoPost = ZuSync::textoCanonicoDaFila(u"POST"_qs, u"fila 1"_qs, u"ap1"_qs,
                                                             1'780'000'000'123, u"{\"op\":\"claim\"}"_qs);
    EXPECT_EQ(QString::fromLatin1(posts[0].cabecalho("X-Prompt-Queue-Proof")),
              CanalExecutorCrypto::prova(canonicoPost, segredo));
}

// The session carries the languages of the projects indexed lately as name to count, in the
// given order, and leaves the key out when there are none.
TEST_F(ServicosDaConta, SessaoComAsLinguagensDosProjetos) {
    aceitar({"/v1/zu/sessoes"});
    apoio::aguardar(cliente().registrarSessao(u"ap-1"_qs, u"mesa"_qs, u"1.2"_qs,
                                              {{u"TypeScript"_qs, 9}, {u"Dart"_qs, 4}}));
    apoio::aguardar(cliente().registrarSessao(u"ap-1"_qs, u"mesa"_qs, u"1.2"_qs, {}));
    const auto pedidos = servidor.pedidosEm(u"/v1/zu/sessoes"_qs);
    ASSERT_EQ(pedidos.size(), 2);
    const Json com = corpoDe(pedidos[0]);
    EXPECT_EQ(json::compacto(com["linguagens"]), R"({"TypeScript":9,"Dart":4})");
    EXPECT_EQ(com["aparelho_id"], "ap-1");
    EXPECT_FALSE(corpoDe(pedidos[1]).contains("linguagens"));
}
