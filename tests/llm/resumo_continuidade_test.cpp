// Portable summaries: the model's reply turned into the five-section document, and the
// transcript's budgets and filters.

#include "core/registros/ids.h"
#include "llm/resumo_continuidade.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

Message mensagem(const QString& papel, const QString& texto) {
    return Message(app_state::newId(), u"c"_s, papel, {ContentPart::text(texto)}, 1, 1);
}

TEST(ResumoContinuidade, FormatsTheFiveSectionsInTheInterfaceLanguage) {
    const QString resposta =
        u"```json\n{\"objetivo\":[\"Migrar  o\\nbanco\"],\"feito\":[],\"decisoes\":[\"Usar WAL\"],"
        u"\"pendencias\":[\"\"],\"arquivos\":[\"db.cpp\"],\"extra\":5}\n```"_s;
    EXPECT_EQ(ResumoContinuidade::formatar(resposta, u"pt"_s),
              u"<!-- lumora:continuidade:v1 -->\n\n## Objetivo\n- Migrar o banco\n\n## Trabalho realizado\n\n"
              u"## Decisões\n- Usar WAL\n\n## Pendências\n\n## Arquivos-chave\n- db.cpp"_s);
    const auto en = ResumoContinuidade::formatar(resposta, u"en"_s);
    ASSERT_TRUE(en);
    EXPECT_TRUE(en->contains(u"## Completed work"_s));
    EXPECT_TRUE(ResumoContinuidade::formatar(resposta, u"ja"_s)->contains(u"## 主要ファイル"_s));
}

TEST(ResumoContinuidade, UnusableRepliesGiveNothing) {
    const QString vazias = uR"({"objetivo":[],"feito":[],"decisoes":[],"pendencias":[],"arquivos":[]})"_s;
    struct Caso {
        const char* nome;
        QString resposta;
    } casos[] = {
        {"prose", u"Resumo: tudo certo"_s},
        {"an array", u"[\"a\"]"_s},
        {"a key missing", uR"({"objetivo":["a"],"feito":[],"decisoes":[],"pendencias":[]})"_s},
        {"a key not a list", uR"({"objetivo":"a","feito":[],"decisoes":[],"pendencias":[],"arquivos":[]})"_s},
        {"a number among the facts",
         uR"({"objetivo":["a",3],"feito":[],"decisoes":[],"pendencias":[],"arquivos":[]})"_s},
        {"every list empty", vazias},
        {"facts empty once made safe",
         uR"({"objetivo":["  "],"feito":[],"decisoes":[],"pendencias":[],"arquivos":[]})"_s},
        {"longer than 24000",
         vazias.left(vazias.size() - 1) + u",\"x\":\""_s + QString(24000, u'x') + u"\"}"_s},
    };
    for (const Caso& c : casos)
        EXPECT_FALSE(ResumoContinuidade::formatar(c.resposta, u"pt"_s)) << c.nome;
}

TEST(ResumoContinuidade, FactsAreCutAndSecretsRedacted) {
    const QString resposta =
        uR"({"objetivo":[")"_s + QString(500, u'f') +
        uR"("],"feito":["chave {\"api_key\": \"abc123\"} usada"],"decisoes":[],"pendencias":[],"arquivos":[]})"_s;
    const auto doc = ResumoContinuidade::formatar(resposta, u"pt"_s);
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->contains(u"- "_s + QString(479, u'f') + u"…\n"_s));
    EXPECT_FALSE(doc->contains(u"abc123"_s));
    EXPECT_TRUE(doc->contains(u"\"api_key\": \"[SEGREDO REDIGIDO PELO LUMORA]\""_s)) << doc->toStdString();
}

TEST(ResumoContinuidade, TheTranscriptSkipsInternalNotesAndKeepsItsBudget) {
    QList<Message> mensagens{mensagem(u"user"_s, u"pedido"_s),
                             mensagem(u"assistant"_s, u"  [RETOMADA DURÁVEL INTERNA] passo 3"_s),
                             mensagem(u"assistant"_s, u"resposta"_s)};
    EXPECT_EQ(ResumoContinuidade::transcricao(mensagens, u"antes"_s),
              u"PREVIOUS SUMMARY:\nantes\nCONVERSATION:\nuser: pedido\nassistant: resposta\n"_s);

    QList<Message> muitas;
    for (int i = 0; i < 400; ++i)
        muitas << mensagem(u"user"_s, QString(200, u'a'));
    const QString t = ResumoContinuidade::transcricao(muitas, {});
    EXPECT_LE(t.size(), 32000);
    // 80 characters per message, 53 of them for its text.
    EXPECT_TRUE(t.startsWith(u"CONVERSATION:\nuser: "_s + QString(52, u'a') + u"…\n"_s))
        << t.left(120).toStdString();
}

} // namespace
