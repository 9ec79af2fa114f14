#include "core/tarefas/retomada_duravel.h"

#include "apoio/impressao.h"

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
