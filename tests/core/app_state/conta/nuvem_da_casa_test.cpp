#include "core/app_state/estado_apoio.h"

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/tarefas/executor_externo.h"

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// The root's catalogue starts and ends each case empty (each case's fresh root).
class NuvemDaCasa : public EstadoComConta {};

TEST_F(NuvemDaCasa, TheCloudsTokenGoesToTheVaultAndItsAddressToTheExecutorCatalogue) {
    servidor.roteirizar(
        "GET", u"/zu/nuvem"_s,
        apoio::Roteiro::json(200, R"({"base_url":" https://nuvem.exemplo.com/exec ","token":" tk-1 "})"));
    servidor.roteirizar("POST", u"/zu/uso"_s, apoio::Roteiro::json(200, "{}"));
    const auto r = aguardar(estado().sessaoDaConta().conectarNuvemDaCasa());
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.motivo, QString());
    EXPECT_EQ(cofre->itens.value(u"apikey_talvex-nuvem"_s), u"tk-1"_s);
    const auto entrada = servicos::executoresExternos().porId(u"talvex-nuvem"_s);
    ASSERT_TRUE(entrada);
    EXPECT_EQ(entrada->endpoint.toString(), u"https://nuvem.exemplo.com/exec"_s);
    EXPECT_EQ(entrada->vaultReference, u"talvex-nuvem"_s);
    EXPECT_FALSE(entrada->networkAllowed);
    ASSERT_EQ(servidor.pedidosEm(u"/zu/uso"_s).size(), 1);
    EXPECT_EQ(json::compacto(json::ler(servidor.pedidosEm(u"/zu/uso"_s)[0].corpo)),
              R"({"recurso":"nuvem_conectada_app"})");
}

TEST_F(NuvemDaCasa, WithoutAccountAddressOrServerNothingIsRegistered) {
    const struct {
        const char* nome;
        int status;
        const char* resposta;
        bool semConta;
        const char* motivo; // empty: any failure text
    } casos[] = {
        {"no sync provider", 200, "{}", true, "Entre na sua conta Lumora."},
        {"no address", 200, R"({"token":"tk-1"})", false, "A nuvem não respondeu com um endereço."},
        {"no token", 200, R"({"base_url":"https://nuvem.exemplo.com","token":"  "})", false,
         "A nuvem não respondeu com um endereço."},
        {"an insecure address", 200, R"({"base_url":"http://nuvem.exemplo.com","token":"tk-1"})", false, ""},
        {"a server error", 500, R"({"error":"falhou"})", false, ""},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        mudarPerfil(0, [&](ProviderProfile& alvo) { alvo.zuSync = !k.semConta; });
        servidor.roteirizar("GET", u"/zu/nuvem"_s, apoio::Roteiro::json(k.status, k.resposta));
        const auto r = aguardar(estado().sessaoDaConta().conectarNuvemDaCasa());
        EXPECT_FALSE(r.ok);
        if (*k.motivo)
            EXPECT_EQ(r.motivo, QString::fromUtf8(k.motivo));
        else
            EXPECT_FALSE(r.motivo.isEmpty());
        EXPECT_FALSE(r.motivo.contains(u"tk-1"_s));
        EXPECT_TRUE(servicos::executoresExternos().itens().isEmpty());
    }
    EXPECT_TRUE(servidor.pedidosEm(u"/zu/uso"_s).isEmpty());
}

} // namespace
