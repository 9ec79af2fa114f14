#include "core/tarefas/retomada_duravel.h"

#include "apoio/impressao.h"
#include "core/registros/leitura_da_execucao.h"

#include <gtest/gtest.h>

namespace {

Message resposta(const QString& id, std::optional<Json> execucao) {
    Message m(id, u"c"_qs, u"assistant"_qs, {ContentPart::text(u"feito"_qs)}, 10, 20);
    if (execucao) m.execucao = ExecucaoDaTarefa::fromJson(json::texto(*execucao));
    return m;
}

} // namespace

TEST(RetomadaDuravel, ARemoteConclusionNeedsAProofOfTheSameHandoff) {
    const Json interrompida{
        {"etapa", "interrompida"},
        {"diario", Json::array({{{"estado", "concluida"}, {"ok", true}, {"tem_efeito", true}},
                                {{"estado", "concluida"}, {"ok", true}, {"tem_efeito", false}}})}};
    Message local = resposta(u"l1"_qs, interrompida);
    Message recebida = resposta(u"s:r1"_qs, std::nullopt);
    retomada_duravel::reconciliarConclusaoRemota(recebida, local);
    EXPECT_EQ(recebida.status, u"blocked");
    EXPECT_EQ(recebida.error, u"handoff_sem_comprovante");
    const Json& r = local.execucao->toJson();
    EXPECT_EQ(r["etapa"], "interrompida");
    EXPECT_EQ(r["retomada_disponivel"], true);
    EXPECT_EQ(r["comprovante"]["acoes_confirmadas"], 1);
    EXPECT_EQ(r["pendencias"].size(), 1);
    // Not added twice.
    Message outra = resposta(u"s:r2"_qs, std::nullopt);
    retomada_duravel::reconciliarConclusaoRemota(outra, local);
    EXPECT_EQ(local.execucao->toJson()["pendencias"].size(), 1);

    Message local2 = resposta(u"l2"_qs, interrompida);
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

ExecucaoDaTarefa registroCom(Json diario) {
    return *ExecucaoDaTarefa::fromJson(json::texto(Json{{"pedido", "migrar o banco"}, {"diario", diario}}));
}

Json entrada(const char* estado, bool ok, const char* rotulo, const QString& saida = {}) {
    return {{"estado", estado}, {"ok", ok}, {"rotulo", rotulo}, {"saida", json::js(saida)}};
}

} // namespace

TEST(RetomadaDuravel, TheSafePointIsTheLastUncertainElseTheLastConfirmedAction) {
    struct Caso {
        const char* nome;
        Json diario;
        QString ponto;
    };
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

TEST(RetomadaDuravel, TheResumptionNoteListsTheJournalInsideAPrivateBlock) {
    const QString longa = u"linha\x1b[31m  vermelha\n"_qs + QString(600, u'x');
    const QString nota = retomada_duravel::notaDeRetomadaDuravel(registroCom(Json::array(
        {entrada("concluida", true, "Leu a.c", u"int a;"_qs), entrada("incerta", false, "Rodou migrate"),
         entrada("falhou", false, "Rodou make", longa)})));
    EXPECT_TRUE(nota.startsWith(u"<lumora_contexto_interno tipo=\"retomada_duravel\">"_qs))
        << nota.toStdString();
    EXPECT_TRUE(
        nota.contains(u"[RETOMADA DURÁVEL INTERNA]\nObjetivo original: migrar o banco\nPonto seguro: A "
                      u"última ação (Rodou migrate)"_qs));
    EXPECT_TRUE(
        nota.contains(u"\nDiário persistido:\n- CONFIRMADO: Leu a.c — int a;\n- INCERTO — VERIFICAR, NÃO "
                      u"REPETIR: Rodou migrate\n- FALHOU: Rodou make — linha vermelha xxx"_qs));
    // A long output is cut to 480 characters and "…".
    EXPECT_TRUE(nota.contains(u"linha vermelha "_qs + QString(465, u'x') +
                              u"…\nContinue a partir do estado REAL"_qs));
    EXPECT_TRUE(nota.contains(u"entregue uma conclusão objetiva."_qs));

    EXPECT_TRUE(
        retomada_duravel::notaDeRetomadaDuravel(registroCom(Json::array()))
            .contains(u"\nDiário persistido:\n- nenhum resultado de ferramenta foi persistido\nContinue"_qs));
}

namespace {

PedidoFerramenta chamada(const char* id, const char* nome, Json argumentos) {
    PedidoFerramenta p;
    p.id = QString::fromLatin1(id);
    p.nome = QString::fromLatin1(nome);
    p.argumentos = std::move(argumentos);
    return p;
}

RespostaFerramenta resultado(const PedidoFerramenta& p, bool ok, const char* rotulo) {
    RespostaFerramenta r;
    r.id = p.id;
    r.nome = p.nome;
    r.ok = ok;
    r.rotulo = QString::fromUtf8(rotulo);
    r.saida = ok ? u"feito"_qs : u"erro"_qs;
    return r;
}

const PedidoFerramenta kLer = chamada("l1", "ler_arquivo", {{"caminho", "a.c"}});
const PedidoFerramenta kEscrever = chamada("e1", "escrever_arquivo", {{"caminho", "b.c"}, {"conteudo", "x"}});
const PedidoFerramenta kComando = chamada("c1", "rodar_comando", {{"comando", "make migrate"}});

} // namespace

// The start after a stop: the answer is closed as interrupted and every call its record
// still shows running becomes uncertain, at the time of that start; finished calls keep
// their own end. The record offers a resume from the safe point those entries give.
TEST(RetomadaDuravel, AnAnswerLeftStreamingIsBlockedAndItsRunningCallsBecomeUncertain) {
    constexpr qint64 kAntes = 1'000;
    constexpr qint64 kAgora = 9'000;
    struct Caso {
        const char* nome;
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
         [](ExecucaoDaTarefa& e) { retomada_duravel::iniciarNoDiario(e, kEscrever, kAntes, u"Escrevendo b.c"_qs); },
         {u"incerta"_qs},
         {kAgora},
         u"A última ação (Escrevendo b.c) não confirmou o resultado. A retomada vai primeiro conferir o estado "
         u"atual e não repetirá essa mesma chamada."_qs},
        {"a confirmed read, then a command running",
         [](ExecucaoDaTarefa& e) {
             retomada_duravel::iniciarNoDiario(e, kLer, kAntes, u"Lendo a.c"_qs);
             retomada_duravel::concluirNoDiario(e, kLer, resultado(kLer, true, "Leu a.c"), kAntes + 1);
             retomada_duravel::iniciarNoDiario(e, kComando, kAntes + 2, u"Rodando make"_qs);
         },
         {u"concluida"_qs, u"incerta"_qs},
         {kAntes + 1, kAgora},
         u"A última ação (Rodando make) não confirmou o resultado. A retomada vai primeiro conferir o estado "
         u"atual e não repetirá essa mesma chamada."_qs},
        {"every call finished",
         [](ExecucaoDaTarefa& e) {
             retomada_duravel::iniciarNoDiario(e, kEscrever, kAntes, u"Escrevendo b.c"_qs);
             retomada_duravel::concluirNoDiario(e, kEscrever, resultado(kEscrever, true, "Escreveu b.c"),
                                                kAntes + 1);
             retomada_duravel::iniciarNoDiario(e, kComando, kAntes + 2, u"Rodando make"_qs);
             retomada_duravel::concluirNoDiario(e, kComando, resultado(kComando, false, "Falhou: make"),
                                                kAntes + 3);
         },
         {u"concluida"_qs, u"falhou"_qs},
         {kAntes + 1, kAntes + 3},
         u"Último ponto confirmado: Escreveu b.c. A retomada continua depois dele."_qs},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Message m(u"r"_qs, u"c"_qs, u"assistant"_qs, {ContentPart::text(u"Começando pela"_qs)}, 10, 20);
        m.status = u"streaming"_qs;
        ExecucaoDaTarefa registro =
            *ExecucaoDaTarefa::fromJson(json::texto(Json{{"etapa", "executando"}, {"diario", Json::array()}}));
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
        for (const Json& e : r["diario"]) {
            estados << json::qs(e["estado"]);
            fins << e.value("concluida_em", qint64(-1));
        }
        EXPECT_EQ(estados, c.estados);
        EXPECT_EQ(fins, c.fins);
        EXPECT_EQ(r["etapa"], "interrompida");
        EXPECT_EQ(r["retomada_disponivel"], true);
        EXPECT_EQ(json::qs(r["ponto_seguro"]), c.ponto);
        EXPECT_EQ(r["pendencias"], Json::array({json::js(c.ponto)}));
        EXPECT_EQ(r["atualizada_em"], kAgora);
        EXPECT_TRUE(leitura_da_execucao::podeRetomar(*m.execucao));
    }
}

TEST(RetomadaDuravel, OnlyAnAnswerStillStreamingIsTouchedAtStartUp) {
    const Json registro{{"etapa", "executando"},
                        {"diario", Json::array({{{"estado", "em_andamento"}, {"rotulo", "Rodando make"}}})}};
    struct Caso {
        const char* papel;
        const char* status;
        const char* erro;
    };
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
        const Linha antes = m.toRow();
        retomada_duravel::prepararInterrupcao(m, 9'000);
        EXPECT_EQ(m.toRow().toJson(), antes.toJson());
    }
    // An answer without a record is closed all the same, and gets none.
    Message semRegistro(u"m"_qs, u"c"_qs, u"assistant"_qs, {}, 10, 20);
    semRegistro.status = u"streaming"_qs;
    retomada_duravel::prepararInterrupcao(semRegistro, 9'000);
    EXPECT_EQ(semRegistro.status, u"blocked");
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
    retomada_duravel::iniciarNoDiario(e, kEscrever, 1, u"Escrevendo b.c"_qs);
    retomada_duravel::concluirNoDiario(e, kEscrever, resultado(kEscrever, true, "Escreveu b.c"), 2);
    retomada_duravel::iniciarNoDiario(e, kComando, 3, u"Rodando make"_qs);
    retomada_duravel::iniciarNoDiario(e, kLer, 4, u"Lendo a.c"_qs);
    m.execucao = e;
    retomada_duravel::prepararInterrupcao(m, 9'000);

    const auto protegidos = retomada_duravel::efeitosProtegidos(*m.execucao);
    EXPECT_EQ(protegidos.size(), 2);
    EXPECT_FALSE(protegidos.contains(retomada_duravel::assinaturaDuravel(kLer)));
    const RespostaFerramenta escrito = protegidos.value(retomada_duravel::assinaturaDuravel(kEscrever));
    EXPECT_TRUE(escrito.ok);
    EXPECT_EQ(escrito.saida, u"feito");
    const RespostaFerramenta incerto = protegidos.value(retomada_duravel::assinaturaDuravel(kComando));
    EXPECT_FALSE(incerto.ok);
    EXPECT_EQ(incerto.id, u"c1");
    EXPECT_EQ(incerto.nome, u"rodar_comando");
    EXPECT_EQ(incerto.rotulo, u"Requer conferência: Rodando make"_qs);
    EXPECT_TRUE(incerto.saida.startsWith(u"AÇÃO NÃO REPETIDA: esta chamada estava em execução"_qs));
    // Uncertain calls are not replayed as results.
    EXPECT_EQ(retomada_duravel::resultadosDoDiario(*m.execucao).size(), 1);
}
