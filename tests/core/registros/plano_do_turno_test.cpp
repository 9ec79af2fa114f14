/*
 * Checks a plan kept as JSON text inside a message: reading and writing it, the headings it must
 * have, and what its state permits. Reading gives no value for bad input, so the tests assert a
 * result before they look into it. A plan built from text alone can be edited, and approval also
 * asks for the three sections. The last test follows a plan through a message's parts, from
 * reading it to replacing it.
 */
#include "core/registros/plano_do_turno.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(PlanoDoTurno, ReadsAndWritesTheStoredFormExactly) {
    const QString guardado = uR"({"texto":"x","estado":"rascunho"})"_s;
    const auto plano = PlanoDoTurno::ler(guardado);
    ASSERT_TRUE(plano);
    EXPECT_EQ(plano->texto, u"x"_s);
    EXPECT_EQ(plano->estado, u"rascunho"_s);
    EXPECT_TRUE(plano->executor.isEmpty());
    EXPECT_TRUE(plano->aprovacaoId.isEmpty());
    // The empty executor and approval id are left out rather than written as empty text, so a
    // draft comes back character for character.
    EXPECT_EQ(plano->codificar(), guardado);

    const PlanoDoTurno aprovado(u"linha \"1\"\nlinha 2"_s, u"aprovado"_s, u"pc-1"_s, u"apr_1.2:3-x"_s);
    // In this raw literal \n is a backslash and an n, the JSON escape for the real line break in
    // the plan's text. Member order matters too, because whole strings are compared.
    EXPECT_EQ(
        aprovado.codificar(),
        uR"({"texto":"linha \"1\"\nlinha 2","estado":"aprovado","executor":"pc-1","aprovacao_id":"apr_1.2:3-x"})"_s);
    EXPECT_EQ(PlanoDoTurno::ler(aprovado.codificar()), aprovado);
    // Unknown members are ignored; non-text executor or approval id read as empty.
    const auto outro = PlanoDoTurno::ler(uR"({"estado":"pedido","texto":"","executor":7,"extra":true})"_s);
    ASSERT_TRUE(outro);
    EXPECT_EQ(outro->estado, u"pedido"_s);
    EXPECT_TRUE(outro->executor.isEmpty());
}

TEST(PlanoDoTurno, RefusesEveryKindOfBadInput) {
    const QString comprido = u"{\"texto\":\""_s + QString(PlanoDoTurno::kMaximoDoTexto + 1, u'a') +
                             u"\",\"estado\":\"rascunho\"}"_s;
    const QString noLimite =
        u"{\"texto\":\""_s + QString(PlanoDoTurno::kMaximoDoTexto, u'a') + u"\",\"estado\":\"rascunho\"}"_s;
    // Valid JSON, but the stored text passes 200,000 characters.
    const QString guardadoDemais = uR"({"texto":"x","estado":"rascunho","pad":")"_s +
                                   QString(PlanoDoTurno::kMaximoGuardado, u' ') + u"\"}"_s;
    // The plan's own text here is one character, so only the limit on the whole stored string can
    // refuse it. This check keeps the case meaningful if that limit or the padding changes.
    ASSERT_GT(guardadoDemais.size(), PlanoDoTurno::kMaximoGuardado);
    const struct {
        std::optional<QString> texto;
        const char* porque;
    } ruins[] = {
        {std::nullopt, "no text"},
        {u""_s, "empty"},
        {u"não é json"_s, "not JSON"},
        {u"[1,2]"_s, "not an object"},
        {uR"({"texto":"x","estado":"Rascunho"})"_s, "capital R"},
        {uR"({"texto":"x","estado":"proposto"})"_s, "unknown state"},
        {uR"({"texto":"x"})"_s, "no state"},
        {uR"({"texto":3,"estado":"rascunho"})"_s, "text not a string"},
        {uR"({"estado":"rascunho"})"_s, "no text member"},
        {comprido, "text of 32,001 characters"},
        {guardadoDemais, "stored text of more than 200,000 characters"},
    };
    for (const auto& r : ruins)
        EXPECT_FALSE(PlanoDoTurno::ler(r.texto)) << r.porque;
    EXPECT_TRUE(PlanoDoTurno::ler(noLimite));
}

TEST(PlanoDoTurno, EachSectionNeedsAHeadingLineInOneOfThreeLanguages) {
    const QString completo = u"## Passos\n1. ler\n**Arquivos**:\n- a.cpp\nRiscos：nenhum\n"_s;
    EXPECT_TRUE(PlanoDoTurno(completo).estruturaValida());
    EXPECT_TRUE(PlanoDoTurno(u"STEPS\nx\n# files\ny\n  risks:  z"_s).estruturaValida());
    EXPECT_TRUE(PlanoDoTurno(u"### 手順\n- a\nファイル：b\n**リスク**\nc"_s).estruturaValida());
    // The heading forms of each section, alone with the other two present.
    const QString outras = u"\nArquivos:\nRiscos:\n"_s;
    // The other two headings start with a line break, so each candidate stands on a line of its
    // own and alone decides the result. Letter case, outer spaces and a space before the colon
    // don't matter. Extra words, a seventh # or a trailing hyphen make the line no heading.
    for (const QString& passos :
         {u"## Passos"_s, u"**Passos**:"_s, u"Passos："_s, u"STEPS"_s, u"  passos  :"_s})
        EXPECT_TRUE(PlanoDoTurno(passos + outras).estruturaValida()) << passos.toStdString();
    for (const QString& passos : {u"Passos a seguir:"_s, u"Os passos:"_s, u"####### Passos"_s, u"Passos-"_s})
        EXPECT_FALSE(PlanoDoTurno(passos + outras).estruturaValida()) << passos.toStdString();
    EXPECT_FALSE(PlanoDoTurno(u"## Passos\n## Arquivos\n"_s).estruturaValida()); // no risks
}

TEST(PlanoDoTurno, OnlyAProposedPlanWithItsSectionsMayBeApproved) {
    // Headings with nothing under them are enough: the sections' contents are not required.
    const QString valido = u"Passos:\nArquivos:\nRiscos:"_s;
    EXPECT_TRUE(PlanoDoTurno(valido).podeAprovar());
    // Editing depends on the state and not on the sections, so an incomplete draft can still be
    // corrected before approval.
    EXPECT_TRUE(PlanoDoTurno(u"sem seções"_s).podeEditar());
    EXPECT_FALSE(PlanoDoTurno(u"sem seções"_s).podeAprovar());
    EXPECT_FALSE(PlanoDoTurno(valido, u"aprovado"_s).podeEditar());
    EXPECT_FALSE(PlanoDoTurno(valido, u"pedido"_s).podeAprovar());
}

TEST(PlanoDoTurno, AMessageKeepsOnePlanPart) {
    Message m(u"m1"_s, u"c1"_s, u"assistant"_s,
              {ContentPart::text(u"oi"_s),
               ContentPart::metadado(uR"({"texto":"a","estado":"pedido"})"_s, u"plano"_s),
               ContentPart::metadado(uR"({"texto":"b","estado":"rascunho"})"_s, u"plano"_s)},
              1, 1);
    EXPECT_EQ(PlanoDoTurno::daMensagem(m)->texto, u"a"_s); // the first is read
    // Both earlier plan parts give way to the new one while the text part stays first: three parts
    // go in, with two plans, and one plan remains.
    m.parts = PlanoDoTurno(u"c"_s).emPartes(m.parts);
    int planos = 0;
    for (const ContentPart& p : m.parts)
        planos += p.type() == u"plano"_s;
    EXPECT_EQ(planos, 1);
    EXPECT_EQ(m.parts.first().text(), u"oi"_s);
    EXPECT_EQ(PlanoDoTurno::daMensagem(m)->texto, u"c"_s);
}

} // namespace
