// The coding evidence of a turn sent to the account server: only with consent and a
// signed-in account, with its keys in the server's order and the account's bearer key.

#include "core/app_state/estado_apoio.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/fim_do_turno.h"

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/registros/execucao_tarefa.h"
#include "llm/registry.h"
#include "plataforma/plataforma.h"

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// The scripted answer and the request lookups share this one path, so a check that nothing was
// sent looks at the same route that would have answered.
const QString kTelemetria = u"/zu/telemetry/coding"_s;

class EvidenciaCoding : public EstadoComConta {
public:
    // The route answers 200 and an account is set in every test, so silence in a test has to come
    // from the sending code, not from the setup.
    void SetUp() override {
        EstadoComConta::SetUp();
        servidor.roteirizar("POST", kTelemetria, apoio::Roteiro::json(200, "{}"));
        estado().sessaoDaConta().definirContaParaTeste(contaDe("u1", "eu@exemplo.com"));
    }
    // Each field feeds one number of the expected body: the single failed action counts as one
    // tool and one failure, the single entry in trocas_de_motor as one fallback, and 10 + 5 tokens
    // as 15.
    static Message resposta() {
        Message m(u"m1"_s, u"c1"_s, u"assistant"_s, {ContentPart::text(u"feito"_s)}, 1, 2);
        m.status = u"completed"_s;
        AcaoDaIa::Campos a;
        a.ferramenta = u"editar_arquivo"_s;
        a.rotulo = a.ferramenta;
        a.ok = false;
        m.acoes = {AcaoDaIa(std::move(a))};
        m.execucao = ExecucaoDaTarefa::fromJson(uR"({"etapa":"concluida","trocas_de_motor":[{"motivo":"a"}]})"_s);
        m.tokensIn = 10;
        m.tokensOut = 5;
        m.duracaoMs = 900;
        return m;
    }
    // Waits for the sending to finish, so an empty request list afterwards means nothing was sent
    // rather than not yet sent.
    void enviar(bool conectada) {
        ProviderProfile perfil = estado().provedores().provedores().value(0);
        perfil.presetId = u"deepseek"_s;
        aguardar(app_state::sincronizarEvidenciaCoding(estado().provedores(), conectada, resposta(), u"modelo-x"_s,
                                                       perfil, 3));
    }
};

} // namespace

TEST_F(EvidenciaCoding, OnlyConsentedEvidenceIsSentWithItsKeysInOrder) {
    // No consent stored: nothing goes out.
    enviar(true);
    EXPECT_TRUE(servidor.pedidosEm(kTelemetria).isEmpty());

    ASSERT_TRUE(aguardar(servicos::store().setMetricasCodingSincronizadas(true)));
    // Consent but no account.
    enviar(false);
    EXPECT_TRUE(servidor.pedidosEm(kTelemetria).isEmpty());

    // Consent stays stored from the step above, so only the connected flag differs from the silent
    // call; finding exactly one request also confirms the two earlier calls left none.
    enviar(true);
    const auto pedidos = servidor.pedidosEm(kTelemetria);
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos[0].cabecalho("authorization"), "Bearer chave-1");
    const Json esperado = {{"consent", true},
                           {"platform", json::js(plataforma::nome())},
                           {"version", json::js(registry::versaoDoApp())},
                           {"build", registry::buildDoApp()},
                           {"provider", "deepseek"},
                           {"model", "modelo-x"},
                           {"status", "completed"},
                           {"tools", 1},
                           {"tests", 0},
                           {"failures", 1},
                           {"fallbacks", 1},
                           {"duration_ms", 900},
                           {"turns", 3},
                           {"tokens", 15}};
    // Comparing compact text ignores spacing in the body but lets a change in key order fail.
    EXPECT_EQ(json::compacto(json::ler(pedidos[0].corpo)), json::compacto(esperado));
}
