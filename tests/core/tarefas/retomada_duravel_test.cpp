/*
 * Checks how the execution record of a task survives a stop and is taken up again. Calls enter a
 * journal when they start and are closed when they finish; prepararInterrupcao turns the ones
 * still open into uncertain entries. From that journal come the safe point, the note for the
 * resumed turn and the protected effects, keyed by call signature. copiarParaRetomada makes the
 * record of the next attempt with signatures of the earlier block and progress, which
 * motivoParaFrearRetomada weighs to stop fruitless repeats. Journal steps act on an
 * ExecucaoDaTarefa, so the tests fill it first, copy it into a message and only then interrupt
 * that message.
 */
#include "core/tarefas/retomada_duravel.h"

#include "apoio/impressao.h"
#include "core/ferramentas/catalogo.h"
#include "core/registros/leitura_da_execucao.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The record is read back from its JSON text, as a stored one would be. With std::nullopt the
// message has no record at all, which is how the handoff test makes a remote answer without proof.
Message resposta(const QString& id, std::optional<Json> execucao) {
    Message m(id, u"c"_qs, u"assistant"_qs, {ContentPart::text(u"feito"_qs)}, 10, 20);
    if (execucao) m.execucao = ExecucaoDaTarefa::fromJson(json::texto(*execucao));
    return m;
}

} // namespace

// Reconciling changes both messages: the remote answer gets its final status, and the local record
// is either kept open for a resume or marked as transferred, depending on the proof the remote
// answer carries.
TEST(RetomadaDuravel, ARemoteConclusionNeedsAProofOfTheSameHandoff) {
    // Both entries are confirmed but only the first has an effect, so the receipt below must count
    // 1 confirmed action and not 2.
    const Json interrompida{
        {"etapa", "interrompida"},
        {"diario", Json::array({{{"estado", "concluida"}, {"ok", true}, {"tem_efeito", true}},
                                {{"estado", "concluida"}, {"ok", true}, {"tem_efeito", false}}})}};
    Message local = resposta(u"l1"_qs, interrompida);
    Message recebida = resposta(u"s:r1"_qs, std::nullopt);
    retomada_duravel::reconciliarConclusaoRemota(recebida, local);
    EXPECT_EQ(recebida.status, u"blocked");
    EXPECT_EQ(recebida.error, u"handoff_sem_comprovante");
    // The reference points into the record held by local. The second reconciliation changes that
    // record, so its result is read through a new toJson() call and not through r.
    const Json& r = local.execucao->toJson();
    EXPECT_EQ(r["etapa"], "interrompida");
    EXPECT_EQ(r["retomada_disponivel"], true);
    EXPECT_EQ(r["comprovante"]["acoes_confirmadas"], 1);
    EXPECT_EQ(r["pendencias"].size(), 1);
    // Not added twice.
    Message outra = resposta(u"s:r2"_qs, std::nullopt);
    // local has already been through one reconciliation, so its pending item exists; a second
    // unproven answer with another id must leave the list at 1.
    retomada_duravel::reconciliarConclusaoRemota(outra, local);
    EXPECT_EQ(local.execucao->toJson()["pendencias"].size(), 1);

    // A new local message is needed because the first one was already marked by the unproven
    // answers.
    Message local2 = resposta(u"l2"_qs, interrompida);
    // The proof names the local message by its id, l2, and reports a concluded state with
    // persistence confirmed. Its count of 2 actions differs from the single effect in the local
    // journal, and the handoff is still accepted.
    const Json valida{{"origem_retomada_id", "l2"},
                      {"comprovante",
                       {{"estado", "concluida"},
                        {"persistencia_confirmada", true},
                        {"acoes_confirmadas", 2},
                        {"id_handoff", "h1"}}}};
    Message comProva = resposta(u"s:r3"_qs, valida);
    retomada_duravel::reconciliarConclusaoRemota(comProva, local2);
    EXPECT_EQ(local2.execucao->etapa(), u"transferida");
    EXPECT_EQ(comProva.status, u"completed");
}

namespace {

// The parse result is dereferenced without a check, so the journal passed in must be one that
// fromJson accepts. The fixed request text is what the resumption note later shows as the original
// goal.
ExecucaoDaTarefa registroCom(Json diario) {
    return *ExecucaoDaTarefa::fromJson(json::texto(Json{{"pedido", "migrar o banco"}, {"diario", diario}}));
}

// Leaves out ids, times and the effect flag, so these entries suit only tests of state, label and
// output. An empty saida stands for a call that left no output.
Json entrada(const char* estado, bool ok, const char* rotulo, const QString& saida = {}) {
    return {{"estado", estado}, {"ok", ok}, {"rotulo", rotulo}, {"saida", json::js(saida)}};
}

} // namespace

// Precedence is uncertain first, then the last confirmed entry, then the fallback text. A failure
// alone confirms nothing and therefore gives the same text as an empty journal.
TEST(RetomadaDuravel, TheSafePointIsTheLastUncertainElseTheLastConfirmedAction) {
    struct Caso {
        const char* nome;
        Json diario;
        QString ponto;
    };
    // In the last row the uncertain call comes before a confirmed read. Picking simply the newest
    // entry would name "Leu a.c" and hide the call whose outcome still has to be checked.
    const Caso casos[] = {
        {"empty journal", Json::array(),
         u"Nenhuma ferramenta confirmou resultado. A retomada reavalia a tarefa desde o estado atual do projeto."_qs},
        {"only failures", Json::array({entrada("falhou", false, "Rodou make")}),
         u"Nenhuma ferramenta confirmou resultado. A retomada reavalia a tarefa desde o estado atual do projeto."_qs},
        {"confirmed",
         Json::array({entrada("concluida", true, "Leu a.c"), entrada("concluida", true, "Editou b.c")}),
         u"Último ponto confirmado: Editou b.c. A retomada continua depois dele."_qs},
        {"an uncertain one wins even before a confirmed one",
         Json::array({entrada("incerta", false, "Rodou migrate"), entrada("concluida", true, "Leu a.c")}),
         u"A última ação (Rodou migrate) não confirmou o resultado. A retomada vai primeiro conferir o "
         u"estado "
         u"atual e não repetirá essa mesma chamada."_qs},
    };
    for (const auto& c : casos)
        EXPECT_EQ(retomada_duravel::descreverPontoSeguro(registroCom(c.diario)), c.ponto) << c.nome;
}

// The note is text for the resumed turn, so its wording and line order are checked closely:
// opening tag, heading, goal, safe point, journal lines, closing instructions.
TEST(RetomadaDuravel, TheResumptionNoteListsTheJournalInsideAPrivateBlock) {
    // Mixes a terminal colour sequence, a double space and a line break with 600 filler
    // characters, so that one output exercises both the cleaning and the cut.
    const QString longa = u"linha\x1b[31m  vermelha\n"_qs + QString(600, u'x');
    const QString nota = retomada_duravel::notaDeRetomadaDuravel(registroCom(Json::array(
        {entrada("concluida", true, "Leu a.c", u"int a;"_qs), entrada("incerta", false, "Rodou migrate"),
         entrada("falhou", false, "Rodou make", longa)})));
    EXPECT_TRUE(nota.startsWith(u"<lumora_contexto_interno tipo=\"retomada_duravel\">"_qs))
        << nota.toStdString();
    EXPECT_TRUE(
        nota.contains(u"[RETOMADA DURÁVEL INTERNA]\nObjetivo original: migrar o banco\nPonto seguro: A "
                      u"última ação (Rodou migrate)"_qs));
    // Each state has its own prefix, and the dash with the output appears only when there is
    // output: the uncertain call has none, so its line ends at the label. The colour code is gone
    // and the runs of white space have become single spaces.
    EXPECT_TRUE(
        nota.contains(u"\nDiário persistido:\n- CONFIRMADO: Leu a.c — int a;\n- INCERTO — VERIFICAR, NÃO "
                      u"REPETIR: Rodou migrate\n- FALHOU: Rodou make — linha vermelha xxx"_qs));
    // A long output is cut to 480 characters and "…".
    EXPECT_TRUE(nota.contains(u"linha vermelha "_qs + QString(465, u'x') +
                              u"…\nContinue a partir do estado REAL"_qs));
    EXPECT_TRUE(nota.contains(u"entregue uma conclusão objetiva."_qs));

    // An empty journal still gets a line of its own, so the heading is never followed directly by
    // the instructions.
    EXPECT_TRUE(
        retomada_duravel::notaDeRetomadaDuravel(registroCom(Json::array()))
            .contains(u"\nDiário persistido:\n- nenhum resultado de ferramenta foi persistido\nContinue"_qs));
}

namespace {

// Id and name are converted as Latin-1, so they should stay plain ASCII. The id matters to the
// journal, which looks for an open entry by id before it tries the signature.
PedidoFerramenta chamada(const char* id, const char* nome, Json argumentos) {
    PedidoFerramenta p;
    p.id = QString::fromLatin1(id);
    p.nome = QString::fromLatin1(nome);
    p.argumentos = std::move(argumentos);
    return p;
}

// Copies id and name from the call so that the result belongs to it. The output follows ok:
// "feito" for a success and "erro" for a failure, and later checks on the replayed output rely on
// that.
RespostaFerramenta resultado(const PedidoFerramenta& p, bool ok, const char* rotulo) {
    RespostaFerramenta r;
    r.id = p.id;
    r.nome = p.nome;
    r.ok = ok;
    r.rotulo = QString::fromUtf8(rotulo);
    r.saida = ok ? u"feito"_qs : u"erro"_qs;
    return r;
}

// These shared calls cover the kinds the tests need: a read without effect, a file write and a
// command with effect. They are constants, so a test that needs another id or other arguments
// works on a copy.
const PedidoFerramenta kLer = chamada("l1", "ler_arquivo", {{"caminho", "a.c"}});
const PedidoFerramenta kEscrever = chamada("e1", "escrever_arquivo", {{"caminho", "b.c"}, {"conteudo", "x"}});
const PedidoFerramenta kComando = chamada("c1", "rodar_comando", {{"comando", "make migrate"}});

} // namespace

// The start after a stop: the answer is closed as interrupted and every call its record
// still shows running becomes uncertain, at the time of that start; finished calls keep
// their own end. The record offers a resume from the safe point those entries give.
TEST(RetomadaDuravel, AnAnswerLeftStreamingIsBlockedAndItsRunningCallsBecomeUncertain) {
    // The two times lie far apart so that an end time shows which step wrote it: 1001 or 1003
    // comes from a normal close, 9000 from the interruption.
    constexpr qint64 kAntes = 1'000;
    constexpr qint64 kAgora = 9'000;
    struct Caso {
        const char* nome;
        // A function rather than ready JSON, so each row goes through the same start and close
        // steps that a running turn uses.
        std::function<void(ExecucaoDaTarefa&)> diario;
        QStringList estados;
        QList<qint64> fins;
        QString ponto;
    };
    const QString semPonto =
        u"Nenhuma ferramenta confirmou resultado. A retomada reavalia a tarefa desde o estado atual do projeto."_qs;
    const Caso casos[] = {
        {"no call yet", [](ExecucaoDaTarefa&) {}, {}, {}, semPonto},
        {"one call running",
         [](ExecucaoDaTarefa& e) {
             // Started and never closed, which is what a stop in the middle of a call leaves
             // behind. The safe point then quotes the start label, since no result came to replace
             // it.
             retomada_duravel::iniciarNoDiario(e, kEscrever, kAntes, u"Escrevendo b.c"_qs,
                                               ferramentas::chamadaTemEfeito(kEscrever));
         },
         {u"incerta"_qs},
         {kAgora},
         u"A última ação (Escrevendo b.c) não confirmou o resultado. A retomada vai primeiro conferir o "
         u"estado "
         u"atual e não repetirá essa mesma chamada."_qs},
        {"a confirmed read, then a command running",
         [](ExecucaoDaTarefa& e) {
             retomada_duravel::iniciarNoDiario(e, kLer, kAntes, u"Lendo a.c"_qs,
                                               ferramentas::chamadaTemEfeito(kLer));
             // Closed before the command starts, so the interruption must leave its state and its
             // end time of 1001 alone while the command after it gets 9000.
             retomada_duravel::concluirNoDiario(e, kLer, resultado(kLer, true, "Leu a.c"), kAntes + 1,
                                                ferramentas::chamadaTemEfeito(kLer));
             retomada_duravel::iniciarNoDiario(e, kComando, kAntes + 2, u"Rodando make"_qs,
                                               ferramentas::chamadaTemEfeito(kComando));
         },
         {u"concluida"_qs, u"incerta"_qs},
         {kAntes + 1, kAgora},
         u"A última ação (Rodando make) não confirmou o resultado. A retomada vai primeiro conferir o estado "
         u"atual e não repetirá essa mesma chamada."_qs},
        {"every call finished",
         [](ExecucaoDaTarefa& e) {
             retomada_duravel::iniciarNoDiario(e, kEscrever, kAntes, u"Escrevendo b.c"_qs,
                                               ferramentas::chamadaTemEfeito(kEscrever));
             // The label of the result replaces the one given at the start, so the safe point
             // reads "Escreveu b.c" and not "Escrevendo b.c".
             retomada_duravel::concluirNoDiario(e, kEscrever, resultado(kEscrever, true, "Escreveu b.c"),
                                                kAntes + 1, ferramentas::chamadaTemEfeito(kEscrever));
             retomada_duravel::iniciarNoDiario(e, kComando, kAntes + 2, u"Rodando make"_qs,
                                               ferramentas::chamadaTemEfeito(kComando));
             // The failure is the newest entry, yet the expected safe point names the write before
             // it. A finished failure is neither uncertain nor a confirmed point to continue from.
             retomada_duravel::concluirNoDiario(e, kComando, resultado(kComando, false, "Falhou: make"),
                                                kAntes + 3, ferramentas::chamadaTemEfeito(kComando));
         },
         {u"concluida"_qs, u"falhou"_qs},
         {kAntes + 1, kAntes + 3},
         u"Último ponto confirmado: Escreveu b.c. A retomada continua depois dele."_qs},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Message m(u"r"_qs, u"c"_qs, u"assistant"_qs, {ContentPart::text(u"Começando pela"_qs)}, 10, 20);
        // This status, together with the assistant role, is what makes prepararInterrupcao act;
        // without it the message would come back unchanged.
        m.status = u"streaming"_qs;
        ExecucaoDaTarefa registro =
            *ExecucaoDaTarefa::fromJson(json::texto(Json{{"etapa", "executando"}, {"diario", Json::array()}}));
        // Must run before the assignment to m.execucao, because the steps change the local
        // registro and the message is then given that filled record.
        c.diario(registro);
        m.execucao = registro;

        retomada_duravel::prepararInterrupcao(m, kAgora);

        EXPECT_EQ(m.status, u"blocked");
        EXPECT_EQ(m.error, u"execucao_interrompida: o aplicativo fechou antes da confirmação final"_qs);
        EXPECT_EQ(m.updatedAt, kAgora);
        EXPECT_EQ(m.text(), u"Começando pela") << "what streamed stays";
        ASSERT_TRUE(m.execucao);
        const Json& r = m.execucao->toJson();
        QStringList estados;
        QList<qint64> fins;
        // The stored form leaves an empty journal out.
        const Json diario = r.value("diario", Json::array());
        for (const Json& e : diario) {
            estados << json::qs(e["estado"]);
            // The -1 marks an entry without an end time, so a call wrongly left open shows up as a
            // plain mismatch in the list of times.
            fins << e.value("concluiu_em", qint64(-1));
        }
        EXPECT_EQ(estados, c.estados);
        EXPECT_EQ(fins, c.fins);
        EXPECT_EQ(r["etapa"], "interrompida");
        EXPECT_EQ(r["retomada_disponivel"], true);
        EXPECT_EQ(json::qs(r["ponto_seguro"]), c.ponto);
        // The safe point doubles as the only pending item, so whatever reads the pending list sees
        // why the task is open.
        EXPECT_EQ(r["pendencias"], Json::array({json::js(c.ponto)}));
        EXPECT_EQ(r["atualizada_em"], kAgora);
        // Ties the written fields to the reader: the record must also count as resumable for
        // leitura_da_execucao, not just contain the flag.
        EXPECT_TRUE(leitura_da_execucao::podeRetomar(*m.execucao));
    }
}

// Each row breaks one of the two conditions, role or status, while the journal still holds a
// running call. That call must stay as it is, because the message is not an interrupted answer.
TEST(RetomadaDuravel, OnlyAnAnswerStillStreamingIsTouchedAtStartUp) {
    const Json registro{{"etapa", "executando"},
                        {"diario", Json::array({{{"estado", "em_andamento"}, {"rotulo", "Rodando make"}}})}};
    struct Caso {
        const char* papel;
        const char* status;
        const char* erro;
    };
    // The first row has the right status but the wrong role. The others are assistant messages in
    // another status, two of them with an error that must not be overwritten.
    const Caso casos[] = {{"user", "streaming", nullptr},
                          {"assistant", "completed", nullptr},
                          {"assistant", "queued", nullptr},
                          {"assistant", "failed", "timeout"},
                          {"assistant", "blocked", "verificacao_pendente: sem teste"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.papel) + " " + c.status);
        Message m(u"m"_qs, u"c"_qs, QString::fromLatin1(c.papel), {ContentPart::text(u"oi"_qs)}, 10, 20);
        m.status = QString::fromLatin1(c.status);
        if (c.erro) m.error = QString::fromUtf8(c.erro);
        m.execucao = ExecucaoDaTarefa::fromJson(json::texto(registro));
        // Comparing whole stored rows catches a change in any saved field, including the update
        // time and the record, not just the status.
        const Linha antes = m.toRow();
        retomada_duravel::prepararInterrupcao(m, 9'000);
        EXPECT_EQ(m.toRow().toJson(), antes.toJson());
    }
    // An answer without a record is closed all the same, and gets none.
    Message semRegistro(u"m"_qs, u"c"_qs, u"assistant"_qs, {}, 10, 20);
    semRegistro.status = u"streaming"_qs;
    retomada_duravel::prepararInterrupcao(semRegistro, 9'000);
    EXPECT_EQ(semRegistro.status, u"blocked");
    // value_or turns a missing error into an empty string, so an answer closed without the
    // interruption error fails the check instead of reading an empty optional.
    EXPECT_TRUE(retomada_duravel::foiInterrompida(semRegistro.error.value_or(QString())));
    EXPECT_FALSE(semRegistro.execucao);
}

// A resumed turn never repeats an effect whose outcome the stop left unknown: it is told to
// look first. A read that was running may simply run again.
TEST(RetomadaDuravel, AnUncertainEffectIsAnsweredWithAnOrderToInspectFirst) {
    Message m(u"r"_qs, u"c"_qs, u"assistant"_qs, {}, 10, 20);
    m.status = u"streaming"_qs;
    ExecucaoDaTarefa e =
        *ExecucaoDaTarefa::fromJson(json::texto(Json{{"etapa", "executando"}, {"diario", Json::array()}}));
    // The journal ends up with one confirmed write, one open command and one open read, so a
    // single interruption shows all three outcomes side by side.
    retomada_duravel::iniciarNoDiario(e, kEscrever, 1, u"Escrevendo b.c"_qs,
                                      ferramentas::chamadaTemEfeito(kEscrever));
    retomada_duravel::concluirNoDiario(e, kEscrever, resultado(kEscrever, true, "Escreveu b.c"), 2,
                                       ferramentas::chamadaTemEfeito(kEscrever));
    retomada_duravel::iniciarNoDiario(e, kComando, 3, u"Rodando make"_qs,
                                      ferramentas::chamadaTemEfeito(kComando));
    retomada_duravel::iniciarNoDiario(e, kLer, 4, u"Lendo a.c"_qs, ferramentas::chamadaTemEfeito(kLer));
    m.execucao = e;
    retomada_duravel::prepararInterrupcao(m, 9'000);

    const auto protegidos = retomada_duravel::efeitosProtegidos(*m.execucao);
    // The write is protected by its result and the command by its unknown outcome. The read was
    // also open, but it has no effect and may run again, so 2 of the 3 calls remain.
    EXPECT_EQ(protegidos.size(), 2);
    EXPECT_FALSE(protegidos.contains(retomada_duravel::assinaturaDuravel(kLer)));
    // value() gives a default-made answer for a missing key, so the checks on the fields are what
    // show that the entry was really there.
    const RespostaFerramenta escrito = protegidos.value(retomada_duravel::assinaturaDuravel(kEscrever));
    EXPECT_TRUE(escrito.ok);
    EXPECT_EQ(escrito.saida, u"feito");
    // The uncertain call is answered with a failure that carries its own id and name, so the turn
    // gets a reply for exactly this call without the command being run.
    const RespostaFerramenta incerto = protegidos.value(retomada_duravel::assinaturaDuravel(kComando));
    EXPECT_FALSE(incerto.ok);
    EXPECT_EQ(incerto.id, u"c1");
    EXPECT_EQ(incerto.nome, u"rodar_comando");
    EXPECT_EQ(incerto.rotulo, u"Requer conferência: Rodando make"_qs);
    EXPECT_TRUE(incerto.saida.startsWith(u"AÇÃO NÃO REPETIDA: esta chamada estava em execução"_qs));
    // Uncertain calls are not replayed as results.
    EXPECT_EQ(retomada_duravel::resultadosDoDiario(*m.execucao).size(), 1);
}

TEST(RetomadaDuravel, TheSignatureIsTheSameForTheSameCallInAnyKeyOrder) {
    // The ids differ and the keys are swapped on both levels, so equality shows that the id is
    // left out of the signature and that the sorting reaches nested objects.
    const PedidoFerramenta a = chamada("1", "editar_arquivo", Json::parse(R"({"b":1,"a":{"d":2,"c":3}})"));
    const PedidoFerramenta b = chamada("2", "editar_arquivo", Json::parse(R"({"a":{"c":3,"d":2},"b":1})"));
    const QString assinatura = retomada_duravel::assinaturaDuravel(a);
    EXPECT_EQ(assinatura, retomada_duravel::assinaturaDuravel(b));
    EXPECT_TRUE(QRegularExpression(u"^[0-9a-f]{64}$"_qs).match(assinatura).hasMatch()) << assinatura.toStdString();
    // SHA-256 of the tool name, ":" and the sorted compact arguments.
    EXPECT_EQ(assinatura, QString::fromLatin1(QCryptographicHash::hash(
                                                  QByteArrayLiteral(R"(editar_arquivo:{"a":{"c":3,"d":2},"b":1})"),
                                                  QCryptographicHash::Sha256)
                                                  .toHex()));
    // One changed argument value, 2 instead of 1 for "b", must give another signature; otherwise a
    // different edit would be taken for one already done.
    EXPECT_NE(assinatura, retomada_duravel::assinaturaDuravel(
                              chamada("1", "editar_arquivo", Json::parse(R"({"b":2,"a":{"d":2,"c":3}})"))));
    // The same arguments under another tool name are another call, which is why the name is part
    // of the hashed text.
    EXPECT_NE(assinatura, retomada_duravel::assinaturaDuravel(
                              chamada("1", "escrever_arquivo", Json::parse(R"({"b":1,"a":{"d":2,"c":3}})"))));
}

// A result must end up in the journal whichever way its call can be found: by id, by signature, or
// not at all.
TEST(RetomadaDuravel, ClosingFindsTheOpenEntryByIdOrSignatureAndNeverLosesAResult) {
    ExecucaoDaTarefa e;
    const RegistroDoDiario aberta = retomada_duravel::iniciarNoDiario(
        e, kEscrever, 5, u"  "_qs, ferramentas::chamadaTemEfeito(kEscrever));
    EXPECT_EQ(aberta.rotulo, u"escrever_arquivo") << "a blank label gives the tool name";
    EXPECT_EQ(aberta.estado, u"iniciada");
    EXPECT_TRUE(aberta.temEfeito);
    EXPECT_FALSE(
        retomada_duravel::iniciarNoDiario(e, kLer, 6, u"Lendo"_qs, ferramentas::chamadaTemEfeito(kLer))
            .temEfeito);
    // The second start, at time 6, moves the update time of the record; the first one had set it
    // to 5.
    EXPECT_EQ(e.atualizadaEm(), 6);

    // Another id, the same call: the open entry of that signature is closed.
    PedidoFerramenta mesma = kEscrever;
    // Only the id changes, so a lookup by id finds nothing and the signature has to lead to the
    // entry opened at time 5.
    mesma.id = u"outro"_qs;
    RespostaFerramenta longa = resultado(mesma, true, "Escreveu b.c");
    longa.saida = QString(2'500, u'y');
    retomada_duravel::concluirNoDiario(e, mesma, longa, 7, ferramentas::chamadaTemEfeito(mesma));
    QList<RegistroDoDiario> d = e.diario();
    // Still two entries: the write was closed in its place at index 0, and the read stays open
    // behind it.
    ASSERT_EQ(d.size(), 2);
    EXPECT_EQ(d[0].estado, u"concluida");
    EXPECT_EQ(d[0].concluiuEm, 7);
    EXPECT_EQ(d[0].rotulo, u"Escreveu b.c");
    // The journal keeps the first 2000 of the 2500 characters and adds a marker on a new line, so
    // a reader can tell that the output was shortened.
    EXPECT_EQ(d[0].saida, QString(2'000, u'y') + u"\n[...]"_qs);

    // No open entry at all: a closed one is appended.
    retomada_duravel::concluirNoDiario(e, kComando, resultado(kComando, false, "Falhou: make"), 8,
                                       ferramentas::chamadaTemEfeito(kComando));
    d = e.diario();
    ASSERT_EQ(d.size(), 3);
    EXPECT_EQ(d[2].estado, u"falhou");
    EXPECT_EQ(d[2].ok, false);
    EXPECT_EQ(d[2].rotulo, u"Falhou: make");
    EXPECT_TRUE(d[2].temEfeito) << "the appended entry is marked as the effect the call is";
    // The journal survives a save and a reload as it was.
    const auto relido = ExecucaoDaTarefa::fromJson(json::texto(e.toJson()));
    ASSERT_TRUE(relido);
    EXPECT_EQ(json::texto(relido->toJson()), json::texto(e.toJson()));
}

// Journal steps change the record in place; a reader of the stored text gets what is in
// memory, whatever fields come before or after the journal in the stored form.
TEST(RetomadaDuravel, AJournalStepLeavesTheRecordAsAReloadReadsIt) {
    // Holds fields of several kinds around the journal but no journal itself, so the first step
    // has to add one without disturbing the rest.
    const Json comCampos = {{"etapa", "executando"},
                            {"pedido", "corrija"},
                            {"checkpoint", {{"id", "k1"}}},
                            {"trocas_de_motor", Json::array({Json{{"de", "a"}}})},
                            {"retomada_disponivel", true},
                            {"ponto_seguro", "depois do make"},
                            {"tentativas_retomada", 1},
                            {"comprovante", {{"estado", "bloqueada"}}},
                            {"atualizada_em", 3}};
    // Runs the same steps on an empty record and on one with many fields, since the journal takes
    // a different place in the stored text of each.
    for (const std::optional<Json>& inicio : {std::optional<Json>{}, std::optional<Json>{comCampos}}) {
        ExecucaoDaTarefa e = inicio ? *ExecucaoDaTarefa::fromJson(json::texto(*inicio)) : ExecucaoDaTarefa();
        for (int i = 0; i < 30; ++i) {
            PedidoFerramenta p = kComando;
            p.id = u"c"_qs + QString::number(i);
            // Taking i modulo 7 makes signatures repeat. At i = 9 the command is "make 2" again
            // while the entry of i = 2 is still open, so the match by id has to win over the match
            // by signature; d[2] is checked further down to be still open.
            p.argumentos = Json{{"comando", "make " + std::to_string(i % 7)}};
            retomada_duravel::iniciarNoDiario(e, p, 100 + i, u"Rodando"_qs, ferramentas::chamadaTemEfeito(p));
            // Every third call is left open; the rest close, one in three failing.
            if (i % 3 != 2)
                retomada_duravel::concluirNoDiario(e, p, resultado(p, i % 3 == 0, "Rodou"), 200 + i,
                                                   ferramentas::chamadaTemEfeito(p));
            const auto relido = ExecucaoDaTarefa::fromJson(json::texto(e.toJson()));
            ASSERT_TRUE(relido);
            ASSERT_EQ(json::texto(relido->toJson()), json::texto(e.toJson())) << i;
            // The saved text, built from the entries' kept texts, is the record's own; the copy
            // a save makes fills the texts the next step's record starts from.
            const ExecucaoDaTarefa salva = e;
            ASSERT_EQ(salva.textoGuardado(), json::bytes(e.toJson())) << i;
            ASSERT_EQ(e.textoGuardado(), json::bytes(e.toJson())) << i;
            ASSERT_EQ(relido->textoGuardado(), json::bytes(e.toJson())) << i;
            // A copy keeps the texts; a change through the whole record drops them.
            if (i == 10) {
                // At i = 10 the call has already been closed, and no open entry shares its "make
                // 3", so closing it again appends an entry to the copy. The original must keep its
                // own text, or a change in one copy would leak into the other.
                ExecucaoDaTarefa copia = e;
                copia.definirPendencias({u"conferir \"b.c\" — ação"_qs});
                retomada_duravel::concluirNoDiario(copia, p, resultado(p, true, "Rodou de novo"), 300,
                                                   ferramentas::chamadaTemEfeito(p));
                EXPECT_EQ(copia.textoGuardado(), json::bytes(copia.toJson()));
                EXPECT_EQ(e.textoGuardado(), json::bytes(e.toJson()));
            }
        }
        // The last step is the start at i = 29, at time 100 + 29. The close at i = 28 carries the
        // larger time 228, so the field follows the latest step and not the highest time seen.
        EXPECT_EQ(e.atualizadaEm(), 129);
        const QList<RegistroDoDiario> d = e.diario();
        ASSERT_EQ(d.size(), 30);
        EXPECT_EQ(d[0].estado, u"concluida");
        EXPECT_EQ(d[1].estado, u"falhou");
        EXPECT_EQ(d[2].estado, u"iniciada");
        // 29 modulo 3 is 2, so this call was left open and has no end time, while 28 was closed at
        // 200 + 28.
        EXPECT_EQ(d[29].concluiuEm, std::nullopt);
        EXPECT_EQ(d[28].concluiuEm, 228);
        // Thirty journal steps must not touch the fields that were read from the stored form.
        if (inicio) {
            EXPECT_EQ(e.pontoSeguro(), u"depois do make");
            EXPECT_EQ(e.tentativasRetomada(), 1);
            EXPECT_TRUE(e.retomadaDisponivel());
        }
    }
}

// After an interruption a confirmed command is not run again by the model, whatever was
// written after it: a push, a publish or a POST happened once. A command the classifier
// proves read-only is no effect and runs again; a file written is real work again once
// another effect changed the project. Within the turn that ran it, a command runs again
// after a change (the tests after a fix); one from the journal the turn resumed does not.
TEST(RetomadaDuravel, AConfirmedCommandStaysProtectedOnResumeUnlessItOnlyReads) {
    const PedidoFerramenta push = chamada("p1", "git_push", {{"remoto", "origin"}});
    // A write to another file than kEscrever, so it has its own signature and counts as a further
    // change to the project.
    const PedidoFerramenta outraEscrita =
        chamada("e2", "escrever_arquivo", {{"caminho", "c.c"}, {"conteudo", "y"}});
    // efeito says whether the call counts as an effect at all; protegidaDepoisDeOutroEfeito says
    // whether it stays blocked once another effect follows. Three pairs occur: commands and the
    // push keep both, listings have neither, and a write is an effect that lets go. Where the
    // command runs matters too: "ls" in the background counts as an effect, a plain listing does
    // not.
    const struct {
        const char* nome;
        PedidoFerramenta primeira;
        bool efeito;
        bool protegidaDepoisDeOutroEfeito;
    } casos[] = {
        {"ctest", chamada("t1", "rodar_comando", {{"comando", "ctest"}}), true, true},
        {"a POST", chamada("t2", "rodar_comando", {{"comando", "curl -X POST http://127.0.0.1:9/hook"}}),
         true, true},
        {"a forced push", chamada("t3", "rodar_comando", {{"comando", "git push --force"}}), true, true},
        {"a publish", chamada("t4", "rodar_comando", {{"comando", "npm publish"}}), true, true},
        {"a background command", chamada("t5", "rodar_em_segundo_plano", {{"comando", "ls"}}), true, true},
        {"a command the classifier cannot parse",
         chamada("t6", "rodar_comando", {{"comando", "ls $(rm -rf x)"}}), true, true},
        {"a command without its line", chamada("t7", "rodar_comando", Json::object()), true, true},
        {"a push tool", push, true, true},
        {"a listing", chamada("l1", "rodar_comando", {{"comando", "ls -la src"}}), false, false},
        {"git history", chamada("l2", "rodar_comando", {{"comando", "git log --oneline -3"}}), false, false},
        {"a write", chamada("e3", "escrever_arquivo", {{"caminho", "d.c"}, {"conteudo", "z"}}), true, false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const QString assinatura = retomada_duravel::assinaturaDuravel(caso.primeira);
        EXPECT_EQ(ferramentas::chamadaTemEfeito(caso.primeira), caso.efeito);

        // Journalled, then a confirmed write after it, then the stop.
        Message m(u"m0"_qs, u"c"_qs, u"assistant"_qs, {}, 10, 20);
        m.status = u"streaming"_qs;
        ExecucaoDaTarefa e;
        retomada_duravel::iniciarNoDiario(e, caso.primeira, 1, {},
                                          ferramentas::chamadaTemEfeito(caso.primeira));
        retomada_duravel::concluirNoDiario(e, caso.primeira, resultado(caso.primeira, true, "Rodou"), 2,
                                           ferramentas::chamadaTemEfeito(caso.primeira));
        // With nothing after it, protection depends only on whether the call has an effect, so
        // even the write is still protected here.
        EXPECT_EQ(retomada_duravel::efeitosProtegidos(e).contains(assinatura), caso.efeito)
            << "nothing changed since it ran";
        retomada_duravel::iniciarNoDiario(e, kEscrever, 3, {}, ferramentas::chamadaTemEfeito(kEscrever));
        retomada_duravel::concluirNoDiario(e, kEscrever, resultado(kEscrever, true, "Escreveu b.c"), 4,
                                           ferramentas::chamadaTemEfeito(kEscrever));
        m.execucao = e;
        retomada_duravel::prepararInterrupcao(m, 5);
        // The protected map is built from the resume copy and not from the interrupted record, so
        // the journal has to come through that copying intact.
        const ExecucaoDaTarefa retomada = retomada_duravel::copiarParaRetomada(*m.execucao, 6, u"m0"_qs);
        QHash<QString, RespostaFerramenta> protegidos = retomada_duravel::efeitosProtegidos(retomada);
        EXPECT_EQ(protegidos.contains(assinatura), caso.protegidaDepoisDeOutroEfeito);
        // This write is the last effect in the journal. Nothing changed the project after it, so
        // repeating it would still be a plain duplicate.
        EXPECT_TRUE(protegidos.contains(retomada_duravel::assinaturaDuravel(kEscrever)));

        // The resumed turn confirms another write: the journal's command still protects.
        QSet<QString> anteriores;
        for (const RespostaFerramenta& r : retomada_duravel::resultadosDoDiario(retomada))
            anteriores.insert(r.id);
        retomada_duravel::protegerEfeito(protegidos, retomada_duravel::assinaturaDuravel(outraEscrita),
                                         resultado(outraEscrita, true, "Escreveu c.c"), anteriores);
        EXPECT_EQ(protegidos.contains(assinatura), caso.protegidaDepoisDeOutroEfeito);
        EXPECT_FALSE(protegidos.contains(retomada_duravel::assinaturaDuravel(kEscrever)))
            << "a file written is written again once the project changed";

        // In a live turn the same call, confirmed by this turn, lets go after a change.
        if (!caso.efeito) continue;
        // Starts empty and passes no earlier ids, so everything confirmed here counts as the work
        // of the present turn.
        QHash<QString, RespostaFerramenta> doTurno;
        retomada_duravel::protegerEfeito(doTurno, assinatura, resultado(caso.primeira, true, "Rodou"));
        EXPECT_TRUE(doTurno.contains(assinatura)) << "nothing changed since it ran";
        retomada_duravel::protegerEfeito(doTurno, retomada_duravel::assinaturaDuravel(kEscrever),
                                         resultado(kEscrever, true, "Escreveu b.c"));
        // After the write, the call stays protected only if its tool does not depend on the state
        // of the project. A test command can thus run again after a fix.
        EXPECT_EQ(doTurno.contains(assinatura), !retomada_duravel::dependeDoEstado(caso.primeira.nome));
    }
}

// Separates what a resume copy carries over from what it resets, and checks that the attempt count
// and the origin move on with each copy.
TEST(RetomadaDuravel, AResumeCopyContinuesTheMessageItWasMadeFrom) {
    Message m(u"m0"_qs, u"c"_qs, u"assistant"_qs, {}, 10, 20);
    m.status = u"streaming"_qs;
    // Sets every flag the copy is expected to treat specially, so that a false or missing value
    // afterwards shows a reset and not a field that was never there.
    ExecucaoDaTarefa e = *ExecucaoDaTarefa::fromJson(json::texto(
        Json{{"pedido", "migrar"}, {"criterios", {"testes passam"}}, {"exige_alteracao", true},
             {"exige_verificacao", true}, {"tipo_area_isolada", "worktree"}, {"edicao_direta", true}}));
    retomada_duravel::iniciarNoDiario(e, kEscrever, 1, u"Escrevendo"_qs,
                                      ferramentas::chamadaTemEfeito(kEscrever));
    retomada_duravel::concluirNoDiario(e, kEscrever, resultado(kEscrever, true, "Escreveu b.c"), 2,
                                       ferramentas::chamadaTemEfeito(kEscrever));
    m.execucao = e;
    retomada_duravel::prepararInterrupcao(m, 3);

    const ExecucaoDaTarefa r1 = retomada_duravel::copiarParaRetomada(*m.execucao, 4, u"m0"_qs);
    EXPECT_EQ(r1.etapa(), u"recuperando");
    EXPECT_EQ(r1.pedido(), u"migrar");
    EXPECT_EQ(r1.criterios(), QStringList{u"testes passam"_qs});
    // The pending list starts empty in the copy, while its signature is kept separately below.
    // That lets a later check recognise the same block when it comes back.
    EXPECT_TRUE(r1.pendencias().isEmpty());
    // The demand for a change is dropped although the source asked for it, whereas the demand for
    // verification stays in force.
    EXPECT_FALSE(r1.exigeAlteracao());
    EXPECT_TRUE(r1.exigeVerificacao());
    EXPECT_FALSE(r1.retomadaDisponivel());
    EXPECT_FALSE(r1.edicaoDireta());
    EXPECT_FALSE(r1.toJson().contains("tipo_area_isolada"));
    EXPECT_EQ(r1.pontoSeguro(), m.execucao->pontoSeguro());
    EXPECT_EQ(r1.origemRetomadaId(), u"m0"_qs);
    // The source has no attempt count, so the first copy gives 1; copying that copy gives 2. The
    // count grows along the chain, and the brake relies on it.
    EXPECT_EQ(r1.tentativasRetomada(), 1);
    EXPECT_EQ(r1.diario().size(), 1);
    EXPECT_EQ(r1.assinaturaBloqueioAnterior(), retomada_duravel::assinaturaDoBloqueio(m.execucao->pendencias()));
    EXPECT_EQ(r1.assinaturaProgressoAnterior(), retomada_duravel::assinaturaDoProgresso(*m.execucao));
    EXPECT_FALSE(r1.assinaturaProgressoAnterior().isEmpty());
    EXPECT_EQ(r1.atualizadaEm(), 4);

    const ExecucaoDaTarefa r2 = retomada_duravel::copiarParaRetomada(r1, 5, u"m1"_qs);
    EXPECT_EQ(r2.tentativasRetomada(), 2);
    EXPECT_EQ(r2.origemRetomadaId(), u"m1"_qs) << "the message it continues, not the first of the chain";
    // Nothing confirmed gives no progress signature.
    EXPECT_EQ(retomada_duravel::assinaturaDoProgresso(ExecucaoDaTarefa()), QString());
}

// Families let two blocks be compared by kind. Without them a new path or line number would make
// the same obstacle look like a different one.
TEST(RetomadaDuravel, PendingTextsFallIntoFamiliesThatIgnoreIdsPathsAndNumbers) {
    using retomada_duravel::familiaDaPendencia;
    struct Caso {
        const char* texto;
        const char* familia;
    };
    // For a failed tool the family keeps the tool name and drops the command in brackets, with
    // "ferramenta" when no tool is named. Texts that match no known kind are put in lower case,
    // with spaces joined and variable parts replaced; the long id must become one marker although
    // it contains digits.
    const Caso casos[] = {
        {"As alterações não foram verificadas.", "verificacao_pendente"},
        {"Falta conferir o resultado persistido", "verificacao_pendente"},
        {"Nenhuma ação material foi executada", "sem_acao_material"},
        {"A falha em rodar_comando (make  test) não foi recuperada.", "falha_nao_recuperada:rodar_comando"},
        {"A falha não foi recuperada.", "falha_nao_recuperada:ferramenta"},
        {"O checkpoint não foi salvo", "persistencia"},
        {"A execução foi interrompida", "interrupcao"},
        {"Arquivo /home/ana/x.c linha 42 em 1b4e28ba-2fa1-11d2-883f-0016d3cca427",
         "arquivo <caminho> linha <n> em <id>"},
        {"Abrir C:\\Users\\ana\\x.c  agora", "abrir <caminho> agora"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(familiaDaPendencia(QString::fromUtf8(c.texto)), QString::fromUtf8(c.familia)) << c.texto;
    // The same tool failing with other command lines is one block.
    EXPECT_EQ(retomada_duravel::assinaturaDoBloqueio({u"A falha em rodar_comando (make) não foi recuperada."_qs}),
              retomada_duravel::assinaturaDoBloqueio(
                  {u"A falha em rodar_comando (make  check) não foi recuperada."_qs,
                   u"a falha em rodar_comando (ninja) não foi recuperada"_qs}));
    EXPECT_EQ(retomada_duravel::assinaturaDoBloqueio({u"   "_qs}), QString()) << "a blank text has no family";
    EXPECT_EQ(retomada_duravel::assinaturaDoBloqueio({}), QString());
}

// There are two separate reasons to stop: the same block without new progress, or too many
// attempts whatever the progress.
TEST(RetomadaDuravel, TheBrakeStopsARepeatedBlockOrAThirdResume) {
    // Made from the same sentence the records get as their pending item, so passing it as the
    // earlier block means that the block has come back.
    const QString bloqueio = retomada_duravel::assinaturaDoBloqueio({u"As alterações não foram verificadas."_qs});
    ExecucaoDaTarefa comProgresso;
    retomada_duravel::iniciarNoDiario(comProgresso, kEscrever, 1, {},
                                      ferramentas::chamadaTemEfeito(kEscrever));
    retomada_duravel::concluirNoDiario(comProgresso, kEscrever, resultado(kEscrever, true, "Escreveu"), 2,
                                       ferramentas::chamadaTemEfeito(kEscrever));
    // Since the records below are copies of comProgresso, this value as the earlier progress means
    // nothing new was confirmed, while any other text means that something was.
    const QString progresso = retomada_duravel::assinaturaDoProgresso(comProgresso);

    // Builds a record as it looks at the end of a resumed turn. Without an origin id the field is
    // left out entirely, which marks an execution that is not a resume.
    auto registro = [&](std::optional<QString> origem, int tentativas, const QString& bloqueioAnterior,
                        const QString& progressoAnterior) {
        ExecucaoDaTarefa e = comProgresso;
        if (origem) e.definir("origem_retomada_id", json::js(*origem));
        e.definir("tentativas_retomada", tentativas);
        e.definir("assinatura_bloqueio_anterior", json::js(bloqueioAnterior));
        e.definir("assinatura_progresso_anterior", json::js(progressoAnterior));
        e.definirPendencias({u"As alterações não foram verificadas."_qs});
        return e;
    };
    using retomada_duravel::MotivoFreioRetomada;
    struct Caso {
        const char* nome;
        ExecucaoDaTarefa execucao;
        std::optional<MotivoFreioRetomada> motivo;
    };
    // The first row shows that even 5 attempts do not stop an execution without an origin. The row
    // with 3 attempts stops despite new progress. The last has the same progress but another block
    // on attempt 2, so a lack of progress alone is not enough.
    const Caso casos[] = {
        {"not a resume", registro(std::nullopt, 5, bloqueio, progresso), std::nullopt},
        {"same block, no new progress, first resume", registro(u"m0"_qs, 1, bloqueio, progresso),
         MotivoFreioRetomada::bloqueioRepetido},
        {"same block with new progress", registro(u"m0"_qs, 1, bloqueio, u"antes"_qs), std::nullopt},
        {"third resume with new progress", registro(u"m0"_qs, 3, bloqueio, u"antes"_qs),
         MotivoFreioRetomada::tentativasEsgotadas},
        {"another block on the second resume", registro(u"m0"_qs, 2, u"outro"_qs, progresso), std::nullopt},
    };
    // An empty optional means the resume may go ahead, so the comparison checks both whether the
    // brake acts and for which reason.
    for (const Caso& c : casos)
        EXPECT_EQ(retomada_duravel::motivoParaFrearRetomada(c.execucao), c.motivo) << c.nome;
}
