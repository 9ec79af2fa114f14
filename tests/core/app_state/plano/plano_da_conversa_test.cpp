// Editing and approving a turn plan against the loopback stand-in of the account server:
// the conversation mirrored on the account, the plan's metadata pushed once, approvals
// that start the execution turn exactly once, refusals for plans that cannot be approved
// or answers that do not match, and recovery of plans approved for this device.

#include "core/app_state/estado_apoio.h"
#include "core/app_state/plano/plano_da_conversa.h"
#include "core/app_state/servicos.h"
#include "core/base/erros.h"
#include "core/permissoes/modo_plano.h"

#include "apoio/conta_simulada.h"
#include "apoio/permissoes_de_teste.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/turno/sessoes_do_turno.h"

using namespace Qt::StringLiterals;
using namespace estado_teste;

namespace {

const QString kPlano = u"## Passos\n1. Ler\n\n## Arquivos\n- a.c\n\n## Riscos\nNenhum\n"_s;

class PlanoNaConta : public TurnoDoDono {
protected:
    void SetUp() override {
        TurnoDoDono::SetUp();
        ProviderProfile sync = perfil(u"sync"_s);
        sync.baseUrl = conta.base();
        sync.zuSync = true;
        acrescentarPerfis({sync});
        cofre->itens.insert(u"apikey_sync"_s, u"chave-s"_s);
        estado().sessaoDaConta().definirContaParaTeste(ZuAccount::fromJson(
            json::ler(std::string_view(R"({"id":"u1","email":"eu@x.com","plan":"pro"})"))));
        ASSERT_TRUE(aguardar(servicos::store().setIdAparelho(u"aparelho-1"_s)));
        c = nova(u"c1"_s);
        aguardar(servicos::db().upsertConversation(c));
    }
    // A completed answer "r1" whose plan is `plano`, after a prompt.
    void respostaComPlano(const PlanoDoTurno& plano) {
        Message pedido = usuario(c.id, u"planeje"_s, 1'000);
        pedido.id = u"p1"_s;
        aguardar(servicos::db().upsertMessage(pedido));
        Message r(u"r1"_s, c.id, u"assistant"_s, plano.emPartes({ContentPart::text(plano.texto)}), 2'000,
                  2'000);
        r.parentId = pedido.id;
        aguardar(servicos::db().upsertMessage(r));
    }
    std::optional<PlanoDoTurno> planoGuardado() {
        const auto m = guardada(c.id, u"r1"_s);
        return m ? PlanoDoTurno::daMensagem(*m) : std::nullopt;
    }
    static QString falhaDe(std::function<void()> passo) {
        try {
            passo();
        } catch (const ErroDeEstado& e) {
            return e.mensagem();
        }
        return {};
    }
    void aprovar(bool recuperar = false) {
        aguardar(estado().plano().aprovarPlano(c.id, u"r1"_s, recuperar));
    }
    void editar(const QString& texto) { aguardar(estado().plano().editarPlano(c.id, u"r1"_s, texto)); }

    apoio::ContaSimulada conta;
    Conversation c = nova(u"c1"_s);
};

} // namespace

TEST(PlanoRegras, RevisionApprovalIdAndAnswerChain) {
    EXPECT_EQ(app_state::hashDoPlano(u"abc"_s),
              u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"_s);
    const struct {
        QString id;
        bool valido;
    } ids[] = {
        {QString(20, u'a'), true},
        {QString(19, u'a'), false},
        {QString(180, u'Z'), true},
        {QString(181, u'Z'), false},
        {u"aprov._:-0123456789AB"_s, true},
        {u"aprovação_0123456789ab"_s, false},
        {u"aprov 0123456789abcdef"_s, false},
    };
    for (const auto& caso : ids)
        EXPECT_EQ(app_state::ehIdDeAprovacao(caso.id), caso.valido) << caso.id.toStdString();

    const auto msg = [](const QString& id, const QString& papel, std::optional<QString> pai) {
        Message m(id, u"c"_s, papel, {}, 0, 0);
        m.parentId = pai;
        return m;
    };
    const Message execucao = msg(u"x"_s, u"user"_s, std::nullopt);
    // Answered through a chain; a loop or a missing parent ends a chain without an answer.
    EXPECT_TRUE(app_state::planoJaTemResposta(
        {execucao, msg(u"a"_s, u"assistant"_s, u"t"_s), msg(u"t"_s, u"tool"_s, u"x"_s)}, execucao));
    EXPECT_FALSE(app_state::planoJaTemResposta(
        {execucao, msg(u"a"_s, u"assistant"_s, u"b"_s), msg(u"b"_s, u"user"_s, u"a"_s)}, execucao));
    EXPECT_FALSE(
        app_state::planoJaTemResposta({execucao, msg(u"a"_s, u"assistant"_s, u"sumiu"_s)}, execucao));
    EXPECT_FALSE(app_state::planoJaTemResposta({execucao, msg(u"u"_s, u"user"_s, u"x"_s)}, execucao));
}

TEST_F(PlanoNaConta, ApprovalStartsTheExecutionTurnOnce) {
    respostaComPlano(PlanoDoTurno(kPlano));
    estado().plano().definirModoPlanoParaTeste(c.id, true);
    aprovar();

    // The conversation was mirrored on the account and the plan pushed before the approval.
    // (Each plan client links it again: the later requests name the remote twin.)
    ASSERT_FALSE(conta.conversasDePlano.isEmpty());
    EXPECT_EQ(conta.conversasDePlano[0]["client_id"], "c1");
    EXPECT_FALSE(conta.conversasDePlano[0].contains("remote_id"));
    for (qsizetype i = 1; i < conta.conversasDePlano.size(); ++i)
        EXPECT_EQ(conta.conversasDePlano[i]["remote_id"], "plano-1");
    const auto ligada = aguardar(servicos::db().getConversation(c.id));
    ASSERT_TRUE(ligada && ligada->remoteId);
    EXPECT_EQ(*ligada->remoteId, u"plano-1"_s);
    EXPECT_EQ(conta.planos.value(u"plano-1|r1"_s)["estado"], "aprovado");
    EXPECT_EQ(conta.planos.value(u"plano-1|r1"_s)["executor"], "aparelho-1");

    const auto plano = planoGuardado();
    ASSERT_TRUE(plano);
    EXPECT_EQ(plano->estado, u"aprovado"_s);
    EXPECT_EQ(plano->executor, u"aparelho-1"_s);
    EXPECT_EQ(plano->aprovacaoId, conta.idDeAprovacao);
    EXPECT_FALSE(estado().plano().modoPlanoEm(c.id));

    // The execution request is the approval id, and the turn that carries it out answers it.
    const auto execucao = guardada(c.id, conta.idDeAprovacao);
    ASSERT_TRUE(execucao);
    ASSERT_EQ(execucao->parts.size(), 2);
    EXPECT_EQ(execucao->parts[0].text(), QString(u"Execute o plano aprovado abaixo:\n\n"_s + kPlano));
    EXPECT_EQ(execucao->parts[1].type(), u"plano_aprovado"_s);
    EXPECT_EQ(execucao->parts[1].text(), conta.idDeAprovacao);
    ate([&] { return !estado().sessoesDoTurno().conversaOcupada(c.id); });
    ate([&] { return app_state::planoJaTemResposta(mensagensDe(c.id), *execucao); });
    const int antes = int(mensagensDe(c.id).size());

    // Approving again (as recovery would) finds the same request and starts nothing.
    aprovar(true);
    aguardar(estado().plano().recuperarPlanosAprovados(c.id));
    EXPECT_EQ(int(mensagensDe(c.id).size()), antes);
    EXPECT_EQ(conta.pedidos("POST", u"/v1/zu/conversations/plano-1/plano/r1/aprovar"_s), 1);
}

TEST_F(PlanoNaConta, PlansThatCannotBeApprovedAndAnswersThatDoNotMatch) {
    // No risks heading: not approvable, nothing asked of the account.
    respostaComPlano(PlanoDoTurno(u"## Passos\n1\n## Arquivos\n- a\n"_s));
    EXPECT_EQ(falhaDe([&] { aprovar(); }), u"Este plano não está disponível para aprovação."_s);
    EXPECT_EQ(conta.pedidos("POST", u"/v1/zu/conversations/plano-1/plano/r1/aprovar"_s), 0);

    // An approval id of 19 characters, or another text, is not this approval.
    respostaComPlano(PlanoDoTurno(kPlano));
    for (const Json& ajuste : {Json{{"aprovacao_id", std::string(19, 'a')}}, Json{{"texto", "outro"}}}) {
        conta.planos.clear();
        conta.metadadosRecebidos.clear();
        estado().plano().esquecerMetadadosEnviadosParaTeste();
        conta.ajusteDaAprovacao = ajuste;
        EXPECT_EQ(falhaDe([&] { aprovar(); }), u"Referência bloqueada."_s) << ajuste.dump();
        EXPECT_EQ(planoGuardado()->estado, u"rascunho"_s);
        EXPECT_FALSE(guardada(c.id, conta.idDeAprovacao));
    }

    // A busy conversation cannot approve or edit.
    conta.ajusteDaAprovacao = Json::object();
    estado().sessoesDoTurno().sessaoDe(c.id)->gerando = true;
    EXPECT_EQ(falhaDe([&] { aprovar(); }), u"Espere a conversa terminar antes de aprovar."_s);
    EXPECT_EQ(falhaDe([&] { editar(u"novo"_s); }), u"Espere a conversa terminar antes de aprovar."_s);
    estado().sessoesDoTurno().sessaoDe(c.id)->gerando = false;
}

TEST_F(PlanoNaConta, EditingKeepsTheDraftOnTheAccountAndHere) {
    respostaComPlano(PlanoDoTurno(kPlano));
    const QString limite(PlanoDoTurno::kMaximoDoTexto, u'x');
    editar(limite);
    EXPECT_EQ(planoGuardado()->texto, limite);
    EXPECT_EQ(planoGuardado()->estado, u"rascunho"_s);
    EXPECT_EQ(conta.planos.value(u"plano-1|r1"_s)["revision"], json::js(app_state::hashDoPlano(limite)));

    // Too long or blank: nothing at all.
    const int puts = conta.pedidos("PUT", u"/v1/zu/conversations/plano-1/plano/r1"_s);
    editar(limite + u'x');
    editar(u"   "_s);
    EXPECT_EQ(conta.pedidos("PUT", u"/v1/zu/conversations/plano-1/plano/r1"_s), puts);
    EXPECT_EQ(planoGuardado()->texto, limite);

    // The edited message is pushed once more, and an unchanged one never again.
    const int pushes = int(conta.metadadosRecebidos.size());
    aguardar(estado().plano().sincronizarMetadadosDePlano(c.id));
    aguardar(estado().plano().sincronizarMetadadosDePlano(c.id));
    EXPECT_EQ(int(conta.metadadosRecebidos.size()), pushes + 1);

    // An approved plan is no longer a draft.
    aguardar(
        estado().plano().gravarPlano(*guardada(c.id, u"r1"_s),
                               PlanoDoTurno(limite, u"aprovado"_s, u"aparelho-1"_s, conta.idDeAprovacao)));
    EXPECT_EQ(falhaDe([&] { editar(u"outro"_s); }), u"Este plano não está disponível para aprovação."_s);
}

TEST_F(PlanoNaConta, ALongConversationOnItsOwnKeyIsNotMirrored) {
    for (int i = 0; i < 400; ++i) {
        Message m = usuario(c.id, u"m"_s, 10 + i);
        aguardar(servicos::db().upsertMessage(m));
    }
    respostaComPlano(PlanoDoTurno(kPlano)); // 402 user and assistant messages
    EXPECT_EQ(falhaDe([&] { aprovar(); }), u"Não foi possível sincronizar o plano."_s);
    EXPECT_EQ(falhaDe([&] { editar(u"novo"_s); }), u"Não foi possível sincronizar o plano."_s);
    EXPECT_TRUE(conta.conversasDePlano.isEmpty());
}

TEST_F(PlanoNaConta, RecoveryStartsOnlyThisDevicesUnansweredPlans) {
    respostaComPlano(PlanoDoTurno(kPlano, u"aprovado"_s, u"outro-aparelho"_s, conta.idDeAprovacao));
    aguardar(estado().plano().recuperarPlanosAprovados(c.id));
    EXPECT_FALSE(guardada(c.id, conta.idDeAprovacao));

    aguardar(
        estado().plano().gravarPlano(*guardada(c.id, u"r1"_s),
                               PlanoDoTurno(kPlano, u"aprovado"_s, u"aparelho-1"_s, conta.idDeAprovacao)));
    aguardar(estado().plano().recuperarPlanosAprovados(c.id));
    const auto execucao = guardada(c.id, conta.idDeAprovacao);
    ASSERT_TRUE(execucao);
    ate([&] { return app_state::planoJaTemResposta(mensagensDe(c.id), *execucao); });
    // The server was not asked to approve again: the plan was already approved.
    EXPECT_EQ(conta.pedidos("POST", u"/v1/zu/conversations/plano-1/plano/r1/aprovar"_s), 0);
}

// A plan approved on another device does not start a turn with every tool on its own: this
// device shows the plan and the person confirms it; declined, it is not asked again.
TEST_F(PlanoNaConta, APlanApprovedElsewhereStartsOnlyWhenThePersonConfirmsIt) {
    QList<PedidoDeAutorizacao> perguntas;
    bool sim = false;
    apoio::pedidosDeTeste().autorizacao = [&](Zona, Capacidade capacidade,
                                              PedidoDeAutorizacao pedido) -> QCoro::Task<bool> {
        EXPECT_EQ(capacidade, Capacidade::agentes);
        perguntas << pedido;
        co_return sim;
    };
    respostaComPlano(PlanoDoTurno(kPlano, u"aprovado"_s, u"aparelho-1"_s, conta.idDeAprovacao));

    aguardar(estado().plano().recuperarPlanosAprovados(c.id));
    ASSERT_EQ(perguntas.size(), 1);
    EXPECT_EQ(perguntas.first().tipo, TipoDePedido::confirmacao);
    EXPECT_EQ(perguntas.first().pedido, kPlano);
    EXPECT_FALSE(guardada(c.id, conta.idDeAprovacao)) << "a declined plan starts nothing";
    aguardar(estado().plano().recuperarPlanosAprovados(c.id));
    EXPECT_EQ(perguntas.size(), 1);
    EXPECT_FALSE(guardada(c.id, conta.idDeAprovacao));

    ModoPlano::esquecerRecusasParaTeste();
    sim = true;
    aguardar(estado().plano().recuperarPlanosAprovados(c.id));
    EXPECT_EQ(perguntas.size(), 2);
    const auto execucao = guardada(c.id, conta.idDeAprovacao);
    ASSERT_TRUE(execucao);
    ate([&] { return app_state::planoJaTemResposta(mensagensDe(c.id), *execucao); });
}
