// The live answer between the stream and the screen: coalesced repaints, partial saves
// behind the ordered save chain, the immediate save, the shutdown flush, the views of
// the live state, and the calls a failed stream leaves announced.

#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/estado_apoio.h"

#include "core/app_state/servicos.h"
#include "core/app_state/turno/escuta.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/sessoes_do_turno.h"

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// Follows an answer from the running turn's memory to the repaint signal and the stored row, on a
// clock moved by hand. The fixture stores conversation c1 and holds its session; tests pass
// versions of message r1 to the partial, queued or immediate save, move time with avancar() and
// read the row through gravado(). That read waits for saves already in the session's chain, but
// does not bring forward a partial save whose window is still open. Other tests check helpers on
// plain messages, and the last one runs a whole turn over a scripted transport.
class RespostaViva : public TurnoDoDono {
public:
    void SetUp() override {
        TurnoDoDono::SetUp();
        aguardar(servicos::db().upsertConversation(nova(u"c1"_s)));
        sessao = estado().sessoesDoTurno().sessaoDe(u"c1"_s);
    }
    // The time that counts for the windows is the amount passed here, not the wall clock, which is
    // what lets a test tell 249 ms from 250 ms.
    static void avancar(qint64 ms) {
        relogio::RelogioManual::atual()->avancar(ms);
        girar(5);
    }
    // Each call builds a separate object, but the id is r1 every time, so all saves land on one
    // row and the last one written decides what gravado() returns.
    static std::shared_ptr<Message> resposta(const QString& texto) {
        const qint64 agora = app_state::nowMs();
        auto m = std::make_shared<Message>(u"r1"_s, u"c1"_s, u"assistant"_s, QList{ContentPart::text(texto)},
                                           agora, agora);
        m->status = u"streaming"_s;
        return m;
    }
    // The stored text of the answer, or none when no row exists yet; waits for the
    // session's queued saves first.
    std::optional<QString> gravado() {
        aguardar(sessao->filaDePersistencia.aguardar());
        for (const Message& m : mensagensDe(u"c1"_s))
            if (m.id == u"r1") return m.text();
        return std::nullopt;
    }
    std::shared_ptr<SessaoDeConversa> sessao;
};

TEST_F(RespostaViva, ABurstOfDeltasRepaintsOnceAndSavesOncePerWindow) {
    QSignalSpy avisos(&estado().sessoesDoTurno(), &SessoesDoTurno::respostaVivaMudou);
    QSignalSpy geral(&estado(), &AppState::mudou);
    auto m = resposta(u"a"_s);
    // 100 deltas within 50 ms: one notification, 60 ms after the first request.
    for (int i = 0; i < 100; ++i) {
        // The same Message stays in the scheduled save's hands while its parts are replaced, so
        // its text grows from 1 to 101 characters under a request made earlier.
        m->parts = {ContentPart::text(m->text() + u"a"_s)};
        estado().sessoesDoTurno().agendarPintura(sessao);
        estado().sessoesDoTurno().agendarPersistenciaParcial(sessao, m);
        // Only odd rounds advance, 50 steps of 1 ms, so the loop ends 10 ms before the first
        // request's window closes. If each request restarted the window, the last one, made at 49
        // ms, would push the repaint to 109 ms and the check after the next step would fail.
        if (i % 2) avancar(1);
    }
    EXPECT_EQ(avisos.size(), 0);
    avancar(10);
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_EQ(avisos.at(0).at(0).toString(), u"c1"_s) << "the repaint names its conversation";
    avancar(500);
    EXPECT_EQ(avisos.size(), 1) << "nothing pending, nothing repainted";
    EXPECT_EQ(geral.size(), 0) << "the live answer does not wake every listener of the state";

    // The partial save fired at 250 ms with the text as it was then, not as first asked.
    const QString aos250 = QString(101, u'a');
    EXPECT_EQ(gravado(), aos250);

    // A second window: requests at 0 and 200 ms are one save at 250 ms.
    m->parts = {ContentPart::text(u"b"_s)};
    estado().sessoesDoTurno().agendarPersistenciaParcial(sessao, m);
    avancar(200);
    m->parts = {ContentPart::text(u"bc"_s)};
    // Joins the window opened by the request for "b" instead of restarting it: 200 + 49 = 249 ms
    // still shows the old row, and one more millisecond writes the newer text.
    estado().sessoesDoTurno().agendarPersistenciaParcial(sessao, m);
    avancar(49);
    EXPECT_EQ(gravado(), aos250) << "still inside the window";
    avancar(1);
    EXPECT_EQ(gravado(), u"bc"_s);
}

TEST_F(RespostaViva, AnImmediateSaveLandsAfterTheQueuedOnesAndCancelsThePartial) {
    auto parcial = resposta(u"parcial"_s);
    estado().sessoesDoTurno().agendarPersistenciaParcial(sessao, parcial);
    estado().sessoesDoTurno().enfileirarPersistencia(sessao, *resposta(u"enfileirado"_s));
    aguardar(estado().sessoesDoTurno().persistirMensagemAgora(sessao, *resposta(u"agora"_s)));
    EXPECT_EQ(gravado(), u"agora"_s);
    EXPECT_FALSE(sessao->persistencia) << "the pending partial save was dropped";
    // Goes well past the 250 ms window, so a partial save still armed would fire here and put
    // "parcial" over "agora".
    avancar(1000);
    EXPECT_EQ(gravado(), u"agora"_s) << "no older row comes back after it";
}

TEST_F(RespostaViva, SavesOfShortAndLongAnswersLandInTheOrderAskedWithTheTextOfTheirMoment) {
    // A long answer's row is made away from the interface thread: it must still hold the text
    // the answer had when its save was asked for, and land in its place in the chain.
    const QString curta = u"curta"_s;
    // The different ending makes a row cut short distinguishable from the complete text.
    const QString longa = QString(70'000, u'x') + u"fim"_s;
    const QString outraLonga = QString(90'000, u'y');
    struct Caso {
        const char* nome;
        QStringList salvas;
    } casos[] = {
        {"long alone", {longa}},
        {"long, then short", {longa, curta}},
        {"short, then long", {curta, longa}},
        {"two long ones", {longa, outraLonga}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The cases reuse row r1, so each starts with the previous case's text stored.
        // Neighbouring cases end in different texts, so a last save that never landed would show
        // up as the old value.
        auto m = resposta(QString());
        for (const QString& t : c.salvas) {
            m->parts = {ContentPart::text(t)};
            // Nothing is awaited between saves, so they are in the chain together, and the next
            // round changes the same Message at once. A save that read the text later would store
            // the wrong version.
            estado().sessoesDoTurno().enfileirarPersistencia(sessao, *m);
        }
        // Changed after its last save was asked for: that save keeps the earlier text.
        m->parts = {ContentPart::text(u"depois"_s)};
        // Reading the final row is enough to catch a swap: in "long, then short", a long row
        // landing late would leave the long text in place of "curta".
        EXPECT_EQ(gravado(), c.salvas.last());
    }
}

TEST_F(RespostaViva, TheShutdownFlushWaitsForLiveTurnsThenSaves) {
    sessao->gerando = true;
    estado().sessoesDoTurno().agendarPintura(sessao);
    estado().sessoesDoTurno().agendarPersistenciaParcial(sessao, resposta(u"parcial"_s));
    estado().sessoesDoTurno().enfileirarPersistencia(sessao, *resposta(u"na fila"_s));
    bool terminou = false;
    // The lambda is kept in a named variable because a coroutine lambda reaches its captures
    // through the closure object, which must outlive the suspended task. Calling a temporary would
    // leave terminou dangling.
    auto drenar = [&]() -> QCoro::Task<> {
        co_await estado().sessoesDoTurno().drenarPersistenciaPendente();
        terminou = true;
    };
    auto tarefa = drenar();
    // Checked before any time passes: the task runs up to its first suspension when called, so the
    // pending repaint and partial save must be dropped before the drain starts waiting for the
    // turn.
    EXPECT_FALSE(sessao->paint);
    EXPECT_FALSE(sessao->persistencia);
    avancar(5000);
    EXPECT_FALSE(terminou) << "a live turn is waited for";
    // The turn never ends: after 10 s the queued saves are flushed anyway.
    for (int i = 0; i < 110 && !terminou; ++i)
        avancar(50);
    ate([&] { return terminou; });
    // The row holds the queued text, not "parcial": the drain discards the scheduled partial save
    // and flushes only what was already in the chain.
    EXPECT_EQ(gravado(), u"na fila"_s);
    sessao->gerando = false;
}

TEST_F(RespostaViva, ViewsOfTheLiveState) {
    auto segunda = estado().sessoesDoTurno().sessaoDe(u"c2"_s);
    segunda->gerando = true;
    segunda->mensagemId = u"m2"_s;
    EXPECT_EQ(estado().sessoesDoTurno().conversaTransmitindoId(), u"c2"_s);
    // c1 starts generating after c2 but its session was made earlier, in SetUp, so the choice
    // follows creation order and not the order in which turns began.
    sessao->gerando = true;
    sessao->mensagemId = u"m1"_s;
    EXPECT_EQ(estado().sessoesDoTurno().conversaTransmitindoId(), u"c1"_s) << "the session made first wins";
    EXPECT_EQ(estado().sessoesDoTurno().mensagemTransmitindoDe(u"c2"_s), u"m2"_s);
    EXPECT_EQ(estado().sessoesDoTurno().mensagemTransmitindoId(), std::nullopt) << "no open conversation";
    estado().conversaAberta().mudarAtual(nova(u"c2"_s));
    EXPECT_EQ(estado().sessoesDoTurno().mensagemTransmitindoId(), u"m2"_s);
    sessao->gerando = false;
    segunda->gerando = false;
    // Both sessions still carry their mensagemId; the gerando flag alone decides whether a
    // conversation counts as transmitting.
    EXPECT_EQ(estado().sessoesDoTurno().conversaTransmitindoId(), std::nullopt);
}

TEST(RetratoComMensagemViva, TheLiveMessageTakesItsPlace) {
    auto msg = [](const char* id, const char* papel) {
        return Message(QString::fromLatin1(id), u"c"_s, QString::fromLatin1(papel), {}, 0, 0);
    };
    const Message viva = msg("viva", "assistant");
    // The rows cover the choices in turn: a matching id keeps its position even with a message
    // after it; with no match, a final assistant message gives way to the live one; after a final
    // user message, or in an empty list, the live one is added at the end.
    struct Caso {
        const char* nome;
        QList<Message> antes;
        QStringList depois;
    } casos[] = {
        {"same id replaced in place",
         {msg("u", "user"), msg("viva", "assistant"), msg("x", "user")},
         {u"u"_s, u"viva"_s, u"x"_s}},
        {"older stored answer replaced", {msg("u", "user"), msg("velha", "assistant")}, {u"u"_s, u"viva"_s}},
        {"after a prompt, appended", {msg("u", "user")}, {u"u"_s, u"viva"_s}},
        {"empty list", {}, {u"viva"_s}},
    };
    for (const Caso& c : casos) {
        const QList<Message> depois = app_state::retratoComMensagemViva(c.antes, viva);
        QStringList ids;
        for (const Message& m : depois)
            ids << m.id;
        EXPECT_EQ(ids, c.depois) << c.nome;
    }
}

TEST(FerramentasAnunciadas, KeptOnceWithTheirOutcome) {
    Message m(u"r"_s, u"c"_s, u"assistant"_s, {}, 0, 0);
    AcaoDaIa::Campos ja;
    ja.ferramenta = u"ler_arquivo"_s;
    ja.rotulo = u"ler_arquivo"_s;
    m.acoes = {AcaoDaIa(ja)};
    // The first call names the tool already in m.acoes, so it is not added again. The second has
    // an id but neither name nor label, so it is dropped. The third has no name, and its label
    // takes that place in the new action, while its leading 7 becomes aposTexto.
    app_state::preservarFerramentasAnunciadas(m,
                                              {{3, u"ler_arquivo"_s, u"1"_s, QString()},
                                               {5, QString(), u"2"_s, QString()},
                                               {7, QString(), u"3"_s, u"Rodando testes"_s}},
                                              false);
    ASSERT_EQ(m.acoes.size(), 2) << "the same call twice and an empty call are skipped";
    EXPECT_EQ(m.acoes[1].ferramenta(), u"Rodando testes"_s);
    EXPECT_EQ(m.acoes[1].aposTexto(), 7);
    EXPECT_FALSE(m.acoes[1].ok());
    EXPECT_EQ(m.acoes[1].detalhe(),
              u"A ferramenta foi iniciada, mas o resultado não chegou ao aplicativo."_s);
}

TEST(TirarMarkdownDaImagem, OnlyTheAttachedImagesLeaveTheText) {
    ContentPart imagem = ContentPart::image(u"image/png"_s, u"/tmp/a.png"_s);
    Message m(u"r"_s, u"c"_s, u"assistant"_s,
              {ContentPart::text(u"Veja ![a](https://srv/a.png) e ![b](https://srv/b.png)"_s), imagem}, 0, 0);
    SessoesDoTurno::tirarMarkdownDaImagem(m, {});
    EXPECT_EQ(m.parts[0].text(), u"Veja ![a](https://srv/a.png) e ![b](https://srv/b.png)"_s);
    // Removal goes by the listed address: the first image's markdown leaves the text, the second
    // stays because it is not in the list, and the separate image part keeps its place at index 1.
    SessoesDoTurno::tirarMarkdownDaImagem(m, {u"https://srv/a.png"_s});
    ASSERT_EQ(m.parts.size(), 2);
    EXPECT_FALSE(m.parts[0].text()->contains(u"srv/a.png"_s));
    EXPECT_TRUE(m.parts[0].text()->contains(u"![b](https://srv/b.png)"_s));
    EXPECT_EQ(m.parts[1].type(), u"image"_s);
}

TEST_F(RespostaViva, AStreamEndingInErrorKeepsItsAnnouncedCallsAsFailedActions) {
    PedidoFerramenta p;
    p.id = u"x"_s;
    p.nome = u"rodar_comando"_s;
    p.argumentos = Json{{"comando", "make test"}};
    // The script announces a call and then throws, with no result in between, so the turn must
    // turn the announced call into a failed action by itself.
    transporte->passos = {evento(LlmEvent::delta(u"Vou testar."_s)), evento(LlmEvent::ferramentas({p})),
                          falha(LlmException(u"conexão caiu"_s))};
    const auto m = rodar(nova(u"erro"_s), u"rode os testes"_s);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->status, u"failed"_s);
    ASSERT_EQ(m->acoes.size(), 1);
    EXPECT_EQ(m->acoes[0].ferramenta(), u"rodar_comando"_s);
    EXPECT_FALSE(m->acoes[0].ok());
    EXPECT_EQ(m->acoes[0].detalhe(),
              u"A ferramenta foi iniciada, mas o resultado não chegou ao aplicativo."_s);
    // The call arrived after "Vou testar.", so its recorded position is that text's length, 11
    // characters.
    EXPECT_EQ(m->acoes[0].aposTexto(), u"Vou testar."_s.size());
}

} // namespace
