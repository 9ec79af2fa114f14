/*
 * Checks how an answer received from another machine is reconciled with the interrupted local task
 * it continues. The call changes both messages: without proof the received one is blocked and the
 * local one stays resumable with a pending item, while with valid proof the local task becomes
 * transferred. Calls on the same local message build on each other, so the second case starts from
 * a fresh one.
 */
#include "core/retomada_duravel.h"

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
    // Both actions finished well, but only the first has an effect, so the local proof must count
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
    // The proof names the local message's own id, l2, as its origin, which ties it to this task.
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
