/*
 * Interrupts answers at different stages and checks both what the person sees at once and what
 * ends up in the database. The streaming cases hold the scripted transport at a gate, wait until
 * the partial text is visible, act, and then let the event loop finish the turn. The others work
 * on a session directly, or on a long mission with no session, and move a manual clock instead of
 * waiting. Session timers, the queue's pause record and the stored messages are the state these
 * cases share with the services, so the order of acting, spinning the loop and reading matters
 * throughout.
 */
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/sessoes_do_turno.h"

using namespace estado_teste;

namespace {

class Parada : public EstadoTeste {
protected:
    // The preferences are loaded before the provider is defined, and both come after the base has
    // built the state.
    void SetUp() override {
        EstadoTeste::SetUp();
        abrirStore();
        estado().provedores().definirProvedores({perfil("p1")});
    }
};

TEST_F(Parada, PararMostraNaHoraEGuardaOParcialComoCancelado) {
    auto portao = std::make_shared<Portao>();
    transporte->passos = {evento(LlmEvent::delta(QStringLiteral("parcial"))), espera(portao),
                          evento(LlmEvent::delta(QStringLiteral(" nunca"))),
                          evento(LlmEvent::done(std::nullopt))};
    const Conversation c = conversa("c");
    aguardar(servicos::db().upsertConversation(c));
    // The stop below names no conversation, so "c" is made the open one first.
    estado().conversaAberta().mudarAtual(c);
    enfileirar(c, "primeiro");
    enfileirar(c, "segundo");
    estado().envio().agendarFila();
    ate([&] {
        const auto viva = estado().sessoesDoTurno().mensagemViva("c");
        return viva && viva->text() == u"parcial";
    });
    ASSERT_TRUE(estado().sessoesDoTurno().streaming());
    // A partial save is pending; the stop drops it (the final save writes the message).
    ASSERT_TRUE(estado().sessoesDoTurno().sessaoDe("c")->persistencia);

    // The spy starts just before the stop, so the notifications of streaming are not counted. The
    // checks that follow run without spinning the event loop: the stop must take effect inside the
    // call itself.
    QSignalSpy avisos(&estado(), &AppState::mudou);
    estado().sessoesDoTurno().parar();
    EXPECT_FALSE(estado().sessoesDoTurno().streaming());
    EXPECT_EQ(avisos.count(), 1);
    EXPECT_FALSE(estado().sessoesDoTurno().sessaoDe("c")->persistencia);
    EXPECT_TRUE(portao->completado()) << "the stream's request was cancelled";

    // From here the turn ends on its own, and its final save writes the partial text with the
    // cancelled status.
    ate([&] { return !estado().sessoesDoTurno().conversaOcupada("c"); });
    const auto resposta = assistente("c");
    ASSERT_TRUE(resposta.has_value());
    EXPECT_EQ(resposta->status, QStringLiteral("cancelled"));
    EXPECT_EQ(resposta->text(), QStringLiteral("parcial"));
    ASSERT_TRUE(estado().envio().estado().paradas.contains("c"));
    EXPECT_EQ(estado().envio().estado().paradas.value("c").motivo, MotivoDaParada::interrompida);
    // Two messages were queued and the first was taken by the stopped turn, so "segundo" remains.
    EXPECT_EQ(estado().envio().filaDe("c").size(), 1);
    girar();
    // The loop was spun first, so the count of 1 means the drain had its chance and held back.
    EXPECT_EQ(transporte->modelos.size(), 1) << "the paused queue does not run";
    // The account's mirror still reads the stop: the session is not let go with its turn.
    const auto sessao = estado().sessoesDoTurno().sessoes().value(QStringLiteral("c"));
    ASSERT_TRUE(sessao);
    EXPECT_TRUE(sessao->cancelada);
}

// Deleting the conversation while its answer streams: the turn ends, frees its session
// and writes nothing back into the deleted conversation.
TEST_F(Parada, ConversaApagadaDuranteARespostaNaoVolta) {
    auto portao = std::make_shared<Portao>();
    transporte->passos = {evento(LlmEvent::delta(QStringLiteral("parcial"))), espera(portao),
                          evento(LlmEvent::done(std::nullopt))};
    enfileirar(conversa("c"), "oi");
    estado().envio().agendarFila();
    ate([&] {
        const auto viva = estado().sessoesDoTurno().mensagemViva("c");
        return viva && viva->text() == u"parcial";
    });
    auto sessao = estado().sessoesDoTurno().sessaoDe("c");
    // What deleting a conversation does to its session.
    sessao->cancelada = true;
    estado().sessoesDoTurno().cancelarTemporizadoresDaSessao(sessao);
    // The test never opens the gate, so this completion is what releases the turn from its wait.
    // The cancelled flag is already set by then, and the turn goes on as a cancelled one.
    sessao->fimDaResposta->completar();
    estado().sessoesDoTurno().tirarSessao("c");
    aguardar(servicos::db().excluirConversa("c"));
    ate([&] { return !sessao->ocupada(); });
    // One more spin after the session is free, so that a late write would show in the checks
    // below.
    girar();
    EXPECT_FALSE(aguardar(servicos::db().getConversation("c")).has_value());
    EXPECT_TRUE(mensagensDe("c").isEmpty());
    // A deletion is not a stop by the person: no pause record may remain for an id that is gone.
    EXPECT_FALSE(estado().envio().estado().paradas.contains("c"));
}

TEST_F(Parada, PararEnquantoSoFinalizaCancelaSoOSalvamentoParcial) {
    // Asking for the session creates it when there is none, so no turn has to run here.
    auto s = estado().sessoesDoTurno().sessaoDe("c");
    s->finalizando = true;
    auto m = std::make_shared<Message>(usuario("c", "x", 1));
    estado().sessoesDoTurno().agendarPersistenciaParcial(s, m);
    ASSERT_TRUE(s->persistencia);
    QSignalSpy avisos(&estado(), &AppState::mudou);
    // The false argument leaves the long mission out of the stop. With the answer already
    // complete, just the pending partial save is dropped: the session is not marked cancelled and
    // nobody is notified.
    estado().sessoesDoTurno().pararEm("c", false);
    EXPECT_FALSE(s->persistencia);
    EXPECT_FALSE(s->cancelada);
    EXPECT_TRUE(s->finalizando);
    EXPECT_EQ(avisos.count(), 0);
    // Moves the clock well past the delay of the partial save, so a timer left alive would have
    // written the message.
    relogio::RelogioManual::atual()->avancar(1000);
    girar();
    EXPECT_TRUE(mensagensDe("c").isEmpty()) << "the dropped save never runs";
    // The flag was set by hand and no turn will clear it, so it is put back before the fixture
    // closes.
    s->finalizando = false;
}

TEST_F(Parada, SemSessaoSoParaAMissao) {
    MissaoLonga m;
    m.id = "m";
    m.conversaId = "c";
    servicos::missoesLongas().definirParaTeste({m});
    QSignalSpy avisos(&estado(), &AppState::mudou);
    // The second argument is left at its default here, which also stops the mission. The call with
    // false further down leaves it active.
    estado().sessoesDoTurno().pararEm("c");
    girar();
    EXPECT_EQ(servicos::missoesLongas().daConversa("c")->estado, EstadoMissaoLonga::parada);
    EXPECT_EQ(servicos::missoesLongas().daConversa("c")->proximoPasso,
              QStringLiteral("A pessoa interrompeu a missão."));
    // Read through the map and not through sessaoDe(), which would create the very session this
    // line expects to be absent.
    EXPECT_FALSE(estado().sessoesDoTurno().sessoes().contains("c"));
    EXPECT_EQ(avisos.count(), 0);

    // Puts the mission back in its active state, since the first stop changed it.
    servicos::missoesLongas().definirParaTeste({m});
    estado().sessoesDoTurno().pararEm("c", false);
    girar();
    EXPECT_EQ(servicos::missoesLongas().daConversa("c")->estado, EstadoMissaoLonga::ativa);
}

// Saves of one answer land in the order asked, each with the message as it was when
// its timer fired; repaints coalesce into one notification per 60 ms.
TEST_F(Parada, RepintarESalvarParcialCoalescem) {
    aguardar(servicos::db().upsertConversation(conversa("c")));
    auto s = estado().sessoesDoTurno().sessaoDe("c");
    auto m = std::make_shared<Message>(usuario("c", "a", 1));
    QSignalSpy avisos(&estado().sessoesDoTurno(), &SessoesDoTurno::respostaVivaMudou);
    // Ten requests of each kind at the same instant must end in one timer each.
    for (int i = 0; i < 10; ++i) {
        estado().sessoesDoTurno().agendarPintura(s);
        estado().sessoesDoTurno().agendarPersistenciaParcial(s, m);
    }
    // At 59 ms nothing has been repainted; one more millisecond makes 60 and brings exactly one
    // notification for the ten requests.
    relogio::RelogioManual::atual()->avancar(59);
    EXPECT_EQ(avisos.count(), 0);
    relogio::RelogioManual::atual()->avancar(1);
    EXPECT_EQ(avisos.count(), 1);
    m->parts = {ContentPart::text(QStringLiteral("ab"))};
    // The clock now stands at 60 + 190 = 250 ms. A partial save that fires by this point takes the
    // text "ab", not the "a" it was requested with.
    relogio::RelogioManual::atual()->avancar(190);
    m->parts = {ContentPart::text(QStringLiteral("abc"))};
    // Asked for after the partial save, so it must also land after it. The row count of 1 shows
    // that both saves write the same message.
    aguardar(estado().sessoesDoTurno().persistirMensagemAgora(s, *m));
    ASSERT_EQ(mensagensDe("c").size(), 1);
    EXPECT_EQ(mensagensDe("c").first().text(), QStringLiteral("abc"));
    relogio::RelogioManual::atual()->avancar(1000);
    girar();
    EXPECT_EQ(mensagensDe("c").first().text(), QStringLiteral("abc")) << "no late partial save overwrites it";
}

} // namespace
