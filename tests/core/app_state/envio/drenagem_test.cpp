/*
 * Runs the pass that takes waiting prompts out of their queues and starts turns for them, against
 * an open store and a scripted transport. A test puts "queued" prompts in one or more
 * conversations, starts a pass with agendarFila() or awaits drenar() itself, then compares the
 * queue in memory, the status in the stored row and the requests the transport received. Agreement
 * between these three is what the cases protect. The last two tests hold the database back and
 * swap the queue state during a write, so a prompt is caught between its queue and its turn.
 */
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/avisos/notificacoes.h"

using namespace estado_teste;

namespace {

class Drenagem : public EstadoTeste {
protected:
    void SetUp() override {
        EstadoTeste::SetUp();
        abrirStore();
        estado().provedores().definirProvedores({perfil("p1")});
    }
    // Each answer waits at a gate, so the turns stay running while the test looks.
    std::shared_ptr<Portao> respostasEsperam() {
        // A test that needs the answer to finish keeps the returned gate and calls completar();
        // one that looks at a turn still running can ignore it.
        auto portao = std::make_shared<Portao>();
        transporte->passos = {espera(portao), evento(LlmEvent::delta(QStringLiteral("ok"))),
                              evento(LlmEvent::done(std::nullopt))};
        return portao;
    }
};

// Three prompts give two requests: the first of a and the one of b start together, while the
// second of a waits for its own conversation to be free.
TEST_F(Drenagem, DuasConversasNumaPassadaESegundoPedidoEspera) {
    auto portao = respostasEsperam();
    const Conversation a = conversa("a"), b = conversa("b");
    const Message a1 = enfileirar(a, "primeiro de a");
    const Message a2 = enfileirar(a, "segundo de a");
    enfileirar(b, "primeiro de b");
    estado().envio().agendarFila();
    ate([&] { return transporte->modelos.size() == 2; });
    EXPECT_TRUE(estado().sessoesDoTurno().conversaGerando("a"));
    EXPECT_TRUE(estado().sessoesDoTurno().conversaGerando("b"));
    ASSERT_EQ(estado().envio().filaDe("a").size(), 1);
    EXPECT_EQ(estado().envio().filaDe("a").first().id, a2.id);
    EXPECT_TRUE(estado().envio().filaDe("b").isEmpty());
    // The sent prompt is "completed"; the one still waiting stays "queued".
    const auto enviado = guardada("a", a1.id);
    const auto esperando = guardada("a", a2.id);
    ASSERT_TRUE(enviado && esperando);
    EXPECT_EQ(enviado->status, QStringLiteral("completed"));
    EXPECT_EQ(esperando->status, QStringLiteral("queued"));
    portao->completar();
    // The end of the first turn of a is enough to serve its second prompt: the test asks for no
    // other pass, yet the request count goes from 2 to 3.
    ate([&] { return transporte->modelos.size() == 3; });
    ate([&] { return !estado().sessoesDoTurno().algoAndando(); });
    // Two prompts and two answers.
    EXPECT_EQ(mensagensDe("a").size(), 4);
}

TEST_F(Drenagem, EnviadoFicaDepoisDeTudoMesmoComRelogioAtrasado) {
    respostasEsperam();
    const Conversation a = conversa("a");
    aguardar(servicos::db().upsertConversation(a));
    // One hour ahead of the clock. The prompt is queued with an earlier time, so sending it has to
    // move it: the old message stays at futuro, the prompt gets futuro + 1 and its answer futuro +
    // 2.
    const qint64 futuro = app_state::nowMs() + 3'600'000;
    aguardar(servicos::db().upsertMessage(usuario("a", "antigo", futuro)));
    const Message pedido = enfileirar(a, "novo");
    estado().envio().agendarFila();
    ate([&] { return estado().sessoesDoTurno().conversaGerando("a"); });
    const auto enviado = guardada("a", pedido.id);
    ASSERT_TRUE(enviado);
    EXPECT_EQ(enviado->createdAt, futuro + 1);
    // Its answer comes after it, never above.
    ate([&] { return assistente("a").has_value(); });
    EXPECT_EQ(assistente("a")->createdAt, futuro + 2);
    EXPECT_EQ(FilaDeEnvio::instanteDepoisDe({}), app_state::nowMs());
}

TEST_F(Drenagem, FilaParadaNuncaEhTocada) {
    const Conversation a = conversa("a");
    enfileirar(a, "um");
    enfileirar(a, "dois");
    enfileirar(a, "três");
    // The stop is set once the three prompts are queued. Awaiting drenar() directly means the pass
    // has ended when the checks run, so an empty request list is not just a pass that had yet to
    // begin.
    estado().envio().definirParadaParaTeste(
        "a", ParadaDaFila{QStringLiteral("parada"), MotivoDaParada::desativada});
    aguardar(estado().envio().drenar());
    EXPECT_EQ(estado().envio().filaDe("a").size(), 3);
    EXPECT_TRUE(transporte->modelos.isEmpty());
    for (const Message& m : mensagensDe("a"))
        EXPECT_EQ(m.status, QStringLiteral("queued"));
}

TEST_F(Drenagem, ConversaApagadaFicaNaFilaENaoAtrapalhaAsOutras) {
    respostasEsperam();
    Message perdida = usuario("apagada", "x", app_state::nowMs(), models::statusNaFila);
    // This goes into the queue in memory with no conversation stored under that id. The pass must
    // step over it, keep it, and still reach b.
    estado().envio().colocarNaFilaParaTeste("apagada", perdida);
    enfileirar(conversa("b"), "b");
    estado().envio().agendarFila();
    ate([&] { return estado().sessoesDoTurno().conversaGerando("b"); });
    EXPECT_EQ(estado().envio().filaDe("apagada").size(), 1);
}

TEST_F(Drenagem, SessaoFechandoNaoEhServida) {
    enfileirar(conversa("a"), "x");
    auto s = estado().sessoesDoTurno().sessaoDe("a");
    // A closing session counts as busy without generating, and that alone must hold the prompt
    // back. The flag is put back at the end of the test.
    s->finalizando = true;
    aguardar(estado().envio().drenar());
    EXPECT_EQ(estado().envio().filaDe("a").size(), 1);
    EXPECT_TRUE(estado().sessoesDoTurno().conversaOcupada("a"));
    EXPECT_FALSE(estado().sessoesDoTurno().conversaGerando("a"));
    s->finalizando = false;
}

TEST_F(Drenagem, SemNadaAndandoPedeParaPararOServico) {
    // The service is running before the pass, so finding it stopped afterwards is the work of a
    // pass that met no prompt and no turn.
    aguardar(servicos::notificacoes().iniciarServico(QStringLiteral("t")));
    aguardar(estado().envio().drenar());
    EXPECT_FALSE(servicos::notificacoes().servicoIniciadoParaTeste());
    EXPECT_FALSE(estado().envio().drenando());
}

TEST_F(Drenagem, EncerrandoNadaComeca) {
    enfileirar(conversa("a"), "x");
    estado().definirEncerrandoParaTeste();
    estado().envio().agendarFila();
    EXPECT_FALSE(estado().envio().drenando());
    // Lets pending work run, so a pass that was merely put off would show up as a shorter queue.
    girar();
    EXPECT_EQ(estado().envio().filaDe("a").size(), 1);
}

// A shared item is claimed only when its requirements are ones this device supports: the
// queue's applied revision is current, the queue supports read-only plans and the prompt
// holds a plan, so only the item's own requirements decide.
TEST_F(Drenagem, ItemCompartilhadoSoEhTomadoComRequisitoConhecido) {
    // Counts the claims and refuses them all. A refused item must stay queued, which is why the
    // queue size is 1 in every case, including the one where the claim was tried.
    struct FilaQueConta : FilaRemota {
        int tomadas = 0;
        QCoro::Task<bool> tomarVez(QString) override {
            ++tomadas;
            co_return false;
        }
    };
    struct Caso {
        const char* nome;
        Json requisitos;
        bool tomado;
    };
    // The second case repeats a supported requirement and is still refused: knowing each entry is
    // not enough. The last one holds the right word outside a list.
    const Caso casos[] = {
        {"one known requirement", Json::array({"plan_readonly_v1"}), true},
        {"two requirements", Json::array({"plan_readonly_v1", "plan_readonly_v1"}), false},
        {"an unknown requirement", Json::array({"x"}), false},
        {"a requirement that is not a list", Json("plan_readonly_v1"), false},
    };
    for (const Caso& c : casos) {
        // The case name is also the conversation id, so items left queued by earlier cases do not
        // count in this one's queue or in its own tomadas counter.
        const Conversation conversa = EstadoTeste::conversa(QString::fromLatin1(c.nome));
        aguardar(servicos::db().upsertConversation(conversa));
        Message pedido = usuario(conversa.id, "siga o plano", app_state::nowMs(), models::statusNaFila);
        pedido.parts.append(ContentPart::metadado(R"({"estado":"pedido"})", "plano"));
        aguardar(servicos::db().upsertMessage(pedido));
        estado().envio().colocarNaFilaParaTeste(conversa.id, pedido);
        auto fila = std::make_shared<FilaQueConta>();
        fila->aparelhoId = "eu";
        fila->pronta = true;
        fila->retrato = Json::object(
            {{"executor_id", "eu"},
             {"revision", 7},
             {"supported_requirements", Json::array({"plan_readonly_v1"})},
             {"items",
              Json::array({Json::object({{"id", json::js(pedido.id)}, {"requirements", c.requisitos}})})}});
        estado().envio().mudarEstadoParaTeste([&](EstadoFilasPrompts& f) {
            f.compartilhadas.insert(conversa.id, fila);
            // The 7 here equals the "revision" of the snapshot above, which makes the applied
            // state current.
            f.aplicadas.insert(conversa.id, AplicacaoDaFila{7, 0});
        });

        aguardar(estado().envio().drenar());
        EXPECT_EQ(fila->tomadas, c.tomado ? 1 : 0) << c.nome;
        EXPECT_EQ(estado().envio().filaDe(conversa.id).size(), 1)
            << c.nome << ": an item not taken stays queued";
    }
}

// A prompt is never lost: when the queue state changes between leaving the queue and
// starting its turn, the prompt goes back to "queued".
TEST_F(Drenagem, PedidoQueSaiuDaFilaVoltaQuandoAGeracaoMuda) {
    const Conversation a = conversa("a");
    const Message pedido = enfileirar(a, "x");
    // Open, so the first wait is the save that marks it sent; the owner changes meanwhile.
    estado().conversaAberta().mudarAtual(a);
    estado().conversaAberta().mudarMensagens(QList<Message>{pedido});
    BancoRetido banco = reterBanco();
    // The coroutine runs inside this call until its first real wait, which is the held save. That
    // is why the queue can be checked at once, before anything is awaited.
    auto drenagem = estado().envio().drenar();
    ASSERT_TRUE(estado().envio().filaDe("a").isEmpty()) << "it left the queue before the save";
    estado().envio().mudarEstadoParaTeste([](EstadoFilasPrompts& f) {
        f.limpar();
        f.locais = {};
    });
    banco.soltar();
    aguardar(std::move(drenagem));
    ate([&] {
        for (const Message& m : mensagensDe("a"))
            if (m.id == pedido.id) return m.status == QStringLiteral("queued");
        return false;
    });
    EXPECT_TRUE(transporte->modelos.isEmpty());
    EXPECT_TRUE(estado().envio().filaDe("a").isEmpty()) << "the new owner's queues stay theirs";
}

// A prompt whose turn could not start goes back to the head of its queue; when the queues are
// disposed while its row is stored (another account, a reset), its row says "queued" and the
// queues that replaced them stay as they were.
TEST_F(Drenagem, PedidoQueVoltaAFilaDuranteOutraGeracaoFicaSoNoBanco) {
    const Conversation a = conversa("a");
    aguardar(servicos::db().upsertConversation(a));
    // The prompt is marked as done and has no stored row yet, so in the first case the "queued"
    // row found at the end was written by the call under test.
    const Message pedido = usuario(a.id, QStringLiteral("x"), app_state::nowMs(), models::statusConcluida);
    struct Caso {
        const char* nome;
        bool trocarDono;
        QStringList naFila;
    };
    const QList<Caso> casos = {{"same queues", false, {pedido.id}}, {"queues disposed meanwhile", true, {}}};
    for (const Caso& caso : casos) {
        // Both cases use the same conversation, so the id left in its queue by the first one has
        // to go.
        estado().envio().definirFilaParaTeste(a.id, {});
        BancoRetido banco = reterBanco();
        // The call stops at the held database. Swapping the queues now puts the change between the
        // start of the write and what follows it; soltar() then lets the write through.
        QCoro::Task<> voltando = estado().envio().reenfileirarAguardandoVaga(a, pedido);
        if (caso.trocarDono)
            estado().envio().mudarEstadoParaTeste([](EstadoFilasPrompts& f) {
                f.limpar();
                f.locais = {};
            });
        banco.soltar();
        aguardar(std::move(voltando));
        QStringList ids;
        for (const Message& m : estado().envio().filaDe(a.id))
            ids << m.id;
        // With the same queues the prompt is back in line; with replaced queues the list stays
        // empty and the row alone remembers it.
        EXPECT_EQ(ids, caso.naFila) << caso.nome;
        const std::optional<Message> guardado = guardada(a.id, pedido.id);
        ASSERT_TRUE(guardado) << caso.nome;
        EXPECT_EQ(guardado->status, QStringLiteral("queued")) << caso.nome;
    }
}

} // namespace
