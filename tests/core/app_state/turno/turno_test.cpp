/*
 * Runs turns of a conversation against a scripted transport and checks what they leave in the
 * database, the send queue, the live sessions and the log. Most tests queue a prompt, start the
 * drain and wait on a condition, while others call the engine's gerar directly to reach a state
 * the drain would not hand over on demand. The script in transporte->passos and the profiles have
 * to be in place before the turn starts. An empty transporte->modelos afterwards shows that a
 * refusal came before any model was called.
 */
#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/erro_para_tela.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/avisos/notificacoes.h"
#include "core/base/erros.h"
#include "core/diagnostico/log_local.h"

#include <QDir>
#include <QFile>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// Compared both with the stored error and with what erroParaTela returns, so a change of wording
// in the app has to be repeated here.
const QString kSemModelo =
    QStringLiteral("Nenhum modelo selecionado. Escolha um modelo no topo da conversa.");
const QString kLocalDesligada =
    QStringLiteral("A IA local está desligada. Escolha outro modelo no topo da conversa.");

class Turno : public EstadoTeste {
protected:
    void SetUp() override {
        EstadoTeste::SetUp();
        abrirStore();
        // One profile that has a model is the default; tests about refusals or about choosing a
        // provider replace the whole list.
        estado().provedores().definirProvedores({perfil("p1")});
    }
    // Starts the drain for one prompt of `c` and waits until the turn is over.
    Message rodar(const Conversation& c, const QString& texto) {
        const Message m = enfileirar(c, texto);
        estado().envio().agendarFila();
        // All three conditions are needed: a conversation can be free between two prompts while
        // the drain still runs or the queue still holds something.
        ate([&] {
            return !estado().sessoesDoTurno().conversaOcupada(c.id) && !estado().envio().drenando() &&
                   estado().envio().filaDe(c.id).isEmpty();
        });
        girar();
        return m;
    }
};

// The gate is the first step of the script, so everything checked before it is completed is the
// state of a turn whose model has been called but has not yet said a word.
TEST_F(Turno, RespostaCompletaComPlaceholderSalvoAntesDoFluxo) {
    auto portao = std::make_shared<Portao>();
    transporte->passos = {espera(portao), evento(LlmEvent::delta(QStringLiteral("Olá"))),
                          evento(LlmEvent::delta(QStringLiteral(", mundo"))),
                          evento(LlmEvent::done(std::nullopt))};
    Conversation c = conversa("c");
    c.title = QStringLiteral("Minha conversa");
    aguardar(servicos::db().upsertConversation(c));
    // Dated ten milliseconds back so that it sorts before the sent prompt, which must be the last
    // stored message and so the parent of the placeholder.
    const Message anterior = usuario("c", "antes", app_state::nowMs() - 10);
    aguardar(servicos::db().upsertMessage(anterior));
    const Message pedido = enfileirar(c, "pergunta");
    estado().envio().agendarFila();
    // A recorded model means the transport was reached. The placeholder is read right after this,
    // without another wait, which is what proves it was stored first.
    ate([&] { return transporte->modelos.size() == 1; });

    const auto placeholder = assistente("c");
    ASSERT_TRUE(placeholder.has_value());
    EXPECT_EQ(placeholder->status, QStringLiteral("streaming"));
    EXPECT_EQ(placeholder->parentId, pedido.id) << "the last stored message, the sent prompt";
    EXPECT_EQ(placeholder->model, QStringLiteral("modelo-a"));
    EXPECT_TRUE(estado().sessoesDoTurno().streaming() == false) << "no open conversation";
    // The live message exists by conversation id even though no conversation is open on the
    // screen.
    ASSERT_TRUE(estado().sessoesDoTurno().mensagemViva("c").has_value());
    const auto pedidos = servicos::notificacoes().pedidosParaTeste();
    ASSERT_FALSE(pedidos.isEmpty());
    EXPECT_EQ(pedidos.first().metodo, QStringLiteral("iniciarServico"));
    EXPECT_EQ(pedidos.first().titulo, QStringLiteral("modelo-a — \"Minha conversa\""));
    // The history the model got: the earlier prompt and the sent one.
    ASSERT_EQ(transporte->historicos.first().size(), 2);
    EXPECT_EQ(transporte->historicos.first().at(1).content, QStringLiteral("pergunta"));

    // Opening the gate lets the two deltas and the end through; their texts join into the single
    // stored answer "Olá, mundo".
    portao->completar();
    ate([&] { return !estado().sessoesDoTurno().conversaOcupada("c"); });
    const auto fim = assistente("c");
    EXPECT_EQ(fim->status, QStringLiteral("completed"));
    EXPECT_EQ(fim->text(), QStringLiteral("Olá, mundo"));
    EXPECT_FALSE(estado().envio().estado().paradas.contains("c"));
    EXPECT_FALSE(estado().sessoesDoTurno().respostaVivaDe("c").has_value());
}

TEST_F(Turno, SemModeloRecusaComMensagemLegivelEFilaPausada) {
    estado().provedores().definirProvedores({perfil("p1", QString())});
    const Conversation c = conversa("c");
    // With this flag set for the conversation, a local refusal must pause the queue; the test
    // further down leaves it out and expects the queue to go on.
    estado().envio().mudarEstadoParaTeste(
        [&](EstadoFilasPrompts& f) { f.pararEmErroLocal.insert("c", true); });
    enfileirar(c, "primeiro");
    enfileirar(c, "segundo");
    estado().envio().agendarFila();
    ate([&] { return estado().envio().estado().paradas.contains("c"); });
    ate([&] { return !estado().sessoesDoTurno().conversaOcupada("c") && !estado().envio().drenando(); });
    // The refusal is dated after the stored history, read first: it lands a moment later.
    ate([&] { return assistente("c").has_value(); });
    const auto falha = assistente("c");
    ASSERT_TRUE(falha.has_value());
    EXPECT_EQ(falha->status, QStringLiteral("failed"));
    EXPECT_EQ(falha->error, kSemModelo);
    EXPECT_EQ(estado().envio().estado().paradas.value("c").motivo, MotivoDaParada::falhou);
    // Two prompts were queued: the first left and was refused, the second must still be waiting
    // behind the pause.
    EXPECT_EQ(estado().envio().filaDe("c").size(), 1);
    // Readable: the screen shows the reason, not the generic failure sentence.
    EXPECT_EQ(estado().erroParaTela(falha->error), kSemModelo);
    EXPECT_TRUE(transporte->modelos.isEmpty());
}

// A queue that goes on after errors refuses its prompts one at a time: the conversation stays
// busy until a refusal is stored, so the next prompt leaves the queue only after it, and the
// history reads prompt, refusal, prompt, refusal.
TEST_F(Turno, RecusasDeUmaFilaQueSegueSeGuardamCadaUmaAntesDoProximoPedido) {
    // A profile without a model makes each of the three prompts end in a refusal, with no
    // transport script needed.
    estado().provedores().definirProvedores({perfil("p1", QString())});
    const Conversation c = conversa("c");
    const QStringList textos = {"primeiro", "segundo", "terceiro"};
    QList<Message> pedidos;
    for (const QString& t : textos)
        pedidos << enfileirar(c, t);
    // The conversation is opened with its prompts because the slot below counts refusals in the
    // messages of the open conversation.
    estado().conversaAberta().mudarAtual(c);
    estado().conversaAberta().mudarMensagens(pedidos);
    // Whenever the queue changes: how many prompts left it ahead of the refusals shown.
    qsizetype adiante = 0;
    const auto conexao = QObject::connect(&estado().envio(), &FilaDeEnvio::mudou, [&] {
        qsizetype recusas = 0;
        for (const Message& m : estado().conversaAberta().mensagens())
            if (m.role == u"assistant" && m.status == QLatin1String(models::statusFalhou)) ++recusas;
        // Counts prompts that left minus refusals shown. When the first prompt leaves, 3 - 2 - 0
        // gives 1; once its refusal shows and the second leaves, 3 - 1 - 1 gives 1 again. If the
        // second left too early, 3 - 1 - 0 would give 2, and the maximum keeps that.
        adiante = std::max(adiante, textos.size() - estado().envio().filaDe(c.id).size() - recusas);
    });
    estado().envio().agendarFila();
    ate([&] {
        return estado().envio().filaDe(c.id).isEmpty() && !estado().sessoesDoTurno().conversaOcupada(c.id) &&
               !estado().envio().drenando();
    });
    // The slot captures local variables by reference, so it is disconnected before the function
    // goes on and they go out of scope.
    QObject::disconnect(conexao);
    EXPECT_EQ(adiante, 1) << "a prompt left the queue before the refusal of the one ahead was stored";
    QStringList historia;
    // Each message becomes role and text, or role and error for the assistant, so one list
    // comparison checks both the order and the content.
    for (const Message& m : mensagensDe(c.id))
        historia << m.role + QLatin1Char(':') + (m.role == u"user" ? m.text() : m.error.value_or(QString()));
    const QString recusa = QStringLiteral("assistant:") + kSemModelo;
    EXPECT_EQ(historia, (QStringList{QStringLiteral("user:primeiro"), recusa, QStringLiteral("user:segundo"), recusa,
                                     QStringLiteral("user:terceiro"), recusa}));
    EXPECT_TRUE(transporte->modelos.isEmpty());
}

TEST_F(Turno, LocalDesligadaSemReservaRecusa) {
    estado().provedores().marcarQueSaiDoAr(QStringLiteral("lumora-local"));
    // The only other profile has no model, so there is nothing to fall back to and the turn has to
    // refuse.
    estado().provedores().definirProvedores({perfil("p1", QString())});
    rodar(conversa("c", QStringLiteral("lumora-local")), "oi");
    ate([&] { return assistente("c").has_value(); });
    const auto falha = assistente("c");
    ASSERT_TRUE(falha.has_value());
    EXPECT_EQ(falha->error, kLocalDesligada);
    EXPECT_EQ(estado().erroParaTela(falha->error), kLocalDesligada);
    // The same sentence is expected in two places: as the error of the stored message and as the
    // conversation's engine notice.
    EXPECT_EQ(estado().ajustes().avisoDoMotor(QStringLiteral("c")), kLocalDesligada);
}

TEST_F(Turno, LocalDesligadaComReservaMudaEContinua) {
    transporte->passos = {evento(LlmEvent::delta(QStringLiteral("resposta"))),
                          evento(LlmEvent::done(std::nullopt))};
    estado().provedores().marcarQueSaiDoAr(QStringLiteral("lumora-local"));
    // This profile has the house preset and a model of its own, which makes it the fallback once
    // the local engine is off.
    ProviderProfile casa = perfil("casa", QStringLiteral("lumora-1"));
    casa.presetId = QStringLiteral("lumora");
    estado().provedores().definirProvedores({casa});
    rodar(conversa("c", QStringLiteral("lumora-local"), QStringLiteral("qwen")), "oi");
    // The conversation asked for "qwen", but the model called is the fallback profile's: the old
    // model name does not travel to the new provider.
    EXPECT_EQ(transporte->modelos, QStringList{"lumora-1"});
    EXPECT_EQ(assistente("c")->status, QStringLiteral("completed"));
    // The change is stored, not just used for this turn, so the conversation in the database now
    // names the fallback.
    EXPECT_EQ(aguardar(servicos::db().getConversation("c"))->providerId, QStringLiteral("casa"));
    EXPECT_EQ(estado().ajustes().avisoDoMotor(QStringLiteral("c")),
              QStringLiteral("IA local desligada — continuando no Lumora."));
}

TEST_F(Turno, ProvedorDesconhecidoUsaOAtivoEGravaNaConversa) {
    transporte->passos = {evento(LlmEvent::delta(QStringLiteral("r"))), evento(LlmEvent::done(std::nullopt))};
    estado().provedores().definirProvedores({perfil("p1"), perfil("p2", QStringLiteral("m2"))});
    // The active provider is the second in the list, so the result "m2" shows that the active one
    // is chosen and not simply the first.
    aguardar(servicos::store().definirProvedorAtivo(QStringLiteral("p2")));
    rodar(conversa("c", QStringLiteral("sumiu")), "oi");
    EXPECT_EQ(transporte->modelos, QStringList{"m2"});
    EXPECT_EQ(aguardar(servicos::db().getConversation("c"))->providerId, QStringLiteral("p2"));
}

TEST_F(Turno, DesvioDoMotorLocalPodeRecusar) {
    // The detour answers with an empty profile, an empty model and a sentence; the sentence is
    // what turns the route into a refusal, and it becomes the message's error as it stands.
    estado().motor().definirDesvioNaGeracao(
        [](ProviderProfile, QString) -> QCoro::Task<std::optional<RotaDeMotor>> {
            co_return RotaDeMotor{ProviderProfile{}, QString(), QStringLiteral("O motor parou.")};
        });
    rodar(conversa("c"), "oi");
    // The refusal frees the conversation before its message is stored.
    ate([&] { return assistente("c").has_value(); });
    EXPECT_EQ(assistente("c")->error, QStringLiteral("O motor parou."));
    // The sentence comes from the detour and not from a fixed text, so it has to be registered
    // among the readable ones.
    EXPECT_TRUE(app_state::frasesJaLegiveis().contains(QStringLiteral("O motor parou.")));
}

TEST_F(Turno, SemVagaDeMissaoOPedidoVoltaParaAFila) {
    Conversation c = conversa("c");
    c.codigo = true;
    aguardar(servicos::store().setTarefasLongasAtivas(true));
    // The limit of one, together with the active mission of another conversation below, leaves no
    // slot for this prompt.
    aguardar(servicos::store().setMaxTarefasLongasSimultaneas(1));
    // Every mission slot is taken by another conversation.
    MissaoLonga outra;
    outra.id = "m2";
    outra.conversaId = "outra";
    outra.estado = EstadoMissaoLonga::ativa;
    servicos::missoesLongas().definirParaTeste({outra});
    Message pedido = enfileirar(c, "crie um arquivo novo");
    // As the drain hands it over: out of the queue, marked sent.
    estado().envio().definirFilaParaTeste("c", {});
    pedido.status = QStringLiteral("completed");
    aguardar(servicos::db().upsertMessage(pedido));
    // No drain may exist yet, otherwise the later check that gerar started one would prove
    // nothing.
    ASSERT_FALSE(estado().envio().drenagem());
    aguardar(estado().motor().gerar(c, pedido));
    EXPECT_FALSE(assistente("c").has_value()) << "no assistant message";
    ASSERT_EQ(estado().envio().filaDe("c").size(), 1);
    EXPECT_EQ(estado().envio().filaDe("c").first().id, pedido.id);
    // The prompt was stored as completed above, so reading it back as queued shows that the return
    // to the queue also reached the database.
    const auto devolvido = guardada("c", pedido.id);
    ASSERT_TRUE(devolvido);
    EXPECT_EQ(devolvido->status, QStringLiteral("queued"));
    EXPECT_TRUE(estado().envio().drenagem()) << "the drain was started again";
    ate([&] { return !estado().envio().drenando(); });
    EXPECT_EQ(estado().envio().filaDe("c").size(), 1) << "still no slot: the drain leaves it waiting";
    EXPECT_TRUE(transporte->modelos.isEmpty());
    EXPECT_FALSE(estado().sessoesDoTurno().conversaOcupada("c"));
}

TEST_F(Turno, EncerrandoDevolveOPedidoSemPlaceholder) {
    const Conversation c = conversa("c");
    const Message pedido = enfileirar(c, "oi");
    // The queue is emptied by hand, so the single entry found afterwards can only be the prompt
    // that gerar gave back.
    estado().envio().definirFilaParaTeste("c", {});
    estado().definirEncerrandoParaTeste();
    aguardar(estado().motor().gerar(c, pedido));
    EXPECT_EQ(estado().envio().filaDe("c").size(), 1);
    EXPECT_FALSE(assistente("c").has_value());
}

TEST_F(Turno, SessaoOcupadaDevolveOPedido) {
    const Conversation c = conversa("c");
    const Message pedido = enfileirar(c, "oi");
    estado().envio().definirFilaParaTeste("c", {});
    // Marks the session as busy by hand, as if another turn were running, without having to script
    // one; it is cleared the same way at the end.
    estado().sessoesDoTurno().sessaoDe("c")->gerando = true;
    aguardar(estado().motor().gerar(c, pedido));
    EXPECT_EQ(estado().envio().filaDe("c").size(), 1);
    EXPECT_FALSE(assistente("c").has_value());
    estado().sessoesDoTurno().sessaoDe("c")->gerando = false;
}

TEST_F(Turno, FilaCompartilhadaDeOutroAparelhoNaoDeixaRastro) {
    const Conversation c = conversa("c");
    const Message pedido = enfileirar(c, "oi");
    auto fila = std::make_shared<FilaRemota>();
    fila->aparelhoId = "eu";
    // The shared queue lists this very prompt but names "outro" as its executor, while this device
    // is "eu", so the turn must not run here.
    fila->retrato = Json::object(
        {{"executor_id", "outro"}, {"items", Json::array({Json::object({{"id", json::js(pedido.id)}})})}});
    estado().envio().mudarEstadoParaTeste([&](EstadoFilasPrompts& f) { f.compartilhadas.insert("c", fila); });
    aguardar(estado().motor().gerar(c, pedido));
    // Nothing may remain from the attempt: no assistant message, no busy session and no paused
    // queue.
    EXPECT_FALSE(assistente("c").has_value());
    EXPECT_FALSE(estado().sessoesDoTurno().sessaoDe("c")->gerando);
    EXPECT_FALSE(estado().envio().estado().paradas.contains("c"));
}

TEST_F(Turno, FalhaDoBancoAntesDoPlaceholderViraFalhaDePreparacao) {
    // A local owner that differs from the conversation's makes the plan check throw.
    aguardar(servicos::store().setContaLocal(QStringLiteral("ana@x.com")));
    Conversation c = conversa("c");
    c.conta = QStringLiteral("bia@x.com");
    aguardar(servicos::db().upsertConversation(c));
    Message pedido = usuario("c", "planeje", app_state::nowMs());
    // The metadata part of kind "plano" makes the prompt go through the plan check, where the
    // account mismatch is found.
    pedido.parts.append(
        ContentPart::metadado(QStringLiteral(R"({"texto":"x","estado":"pedido"})"), QStringLiteral("plano")));
    aguardar(servicos::db().upsertMessage(pedido));
    aguardar(estado().motor().gerar(c, pedido));
    const auto falha = assistente("c");
    ASSERT_TRUE(falha.has_value());
    // The stored error is the preparation prefix followed by the exception's own text, whose "Bad
    // state: " part belongs to it.
    EXPECT_EQ(falha->error, QStringLiteral("falha_preparacao: Bad state: A conta mudou durante o envio."));
    EXPECT_EQ(estado().envio().estado().paradas.value("c").motivo, MotivoDaParada::falhou);
    EXPECT_FALSE(estado().sessoesDoTurno().conversaOcupada("c"));
}

TEST_F(Turno, AFailuresTextIsStoredAndLoggedWithoutAddressesPhonesOrHomeFolders) {
    const Conversation c = conversa("c");
    aguardar(servicos::db().upsertConversation(c));
    aguardar(servicos::db().upsertMessage(usuario("c", "oi", app_state::nowMs())));
    // One message carries an e-mail address, a phone number, a path in a home folder and a key,
    // next to harmless words that must survive.
    const std::exception_ptr erro = std::make_exception_ptr(
        ErroDeEstado(u"O provedor recusou: escreva para ana.souza@exemplo.com ou ligue +55 11 91234-5678; "
                     u"arquivo em /home/ana/projetos/chave.txt, api_key=sk-abc123def456ghi789"_s));
    aguardar(estado().motor().falharTurnoParaTeste(c, erro));
    const auto falha = assistente("c");
    ASSERT_TRUE(falha.has_value() && falha->error.has_value());
    const QString guardado = *falha->error;
    // The prefix and the opening words must remain; otherwise an error that was wiped whole would
    // also pass the checks for leaked text.
    EXPECT_TRUE(guardado.startsWith(u"falha_preparacao: "_s)) << guardado.toStdString();
    EXPECT_TRUE(guardado.contains(u"O provedor recusou"_s)) << guardado.toStdString();
    // The log's line of the failure.
    servicos::log().esperarTudoParaTeste();
    QFile arquivo(QDir(LogLocal::_pasta()).filePath(u"lumora.jsonl"_s));
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    QString registro;
    // Each line of the file is one record. The event name and the harmless words together pick out
    // this failure, and the last match is kept.
    for (const QByteArray& l : arquivo.readAll().split('\n'))
        if (l.contains("geracao_finalizacao_falhou") && l.contains("O provedor recusou"))
            registro = QString::fromUtf8(l);
    // An empty record would contain none of the forbidden pieces and pass the loop below without
    // checking anything.
    ASSERT_FALSE(registro.isEmpty());
    for (const QString& texto : {guardado, registro})
        for (const QString& vazado :
             {u"ana.souza@exemplo.com"_s, u"91234-5678"_s, u"/home/ana"_s, u"sk-abc123"_s})
            EXPECT_FALSE(texto.contains(vazado)) << vazado.toStdString() << " in " << texto.toStdString();
}

} // namespace
