#include "llm/redator_do_historico.h"

#include "apoio/impressao.h"
#include "core/registros/midias_ferramenta.h"
#include "core/texto/redator.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kM = QString::fromUtf16(RedatorDeSegredos::kMarca);

TEST(RedatorDoHistorico, OutgoingMessagesAreSafeCopies) {
    OutMessage m;
    m.role = u"assistant"_s;
    m.content = u"password=abc"_s;
    m.textoPublico = u"token: z"_s;
    PedidoFerramenta p;
    p.id = u"c1"_s;
    p.nome = u"rodar_comando"_s;
    p.argumentos = Json::parse(R"({"comando": "export API_KEY=abc", "n": 3, "l": ["Bearer 123456789012"]})");
    p.textoBruto = u"{\"senha\": \"x\"}"_s;
    m.pedidos << p;
    RespostaFerramenta r;
    r.id = u"c1"_s;
    r.ok = true;
    r.saida = u"secret=1"_s;
    r.detalhe = u"token=2"_s;
    r.diff = u"+ cookie: 3"_s;
    r.rotulo = u"rótulo"_s;
    r.midias << MidiaDaAcao{};
    m.respostas << r;
    OutMessage vazio;
    vazio.role = u"user"_s;
    const QList<OutMessage> antes{m, vazio};
    const QList<OutMessage> limpo = RedatorDeSegredos::mensagens(antes);
    ASSERT_EQ(limpo.size(), 2);
    EXPECT_EQ(antes[0].content, u"password=abc"_s);
    EXPECT_EQ(limpo[0].content, u"password="_s + kM);
    EXPECT_EQ(limpo[0].role, u"assistant"_s);
    ASSERT_EQ(limpo[0].pedidos.size(), 1);
    EXPECT_EQ(limpo[0].pedidos[0].argumentos.dump(),
              QString(u"{\"comando\":\"export API_KEY="_s + kM + u"\",\"n\":3,\"l\":[\"Bearer "_s + kM + u"\"]}"_s).toStdString());
    EXPECT_EQ(limpo[0].pedidos[0].textoBruto, u"{\"senha\": \""_s + kM + u"\"}"_s);
    ASSERT_EQ(limpo[0].respostas.size(), 1);
    const RespostaFerramenta& q = limpo[0].respostas[0];
    EXPECT_EQ(q.saida, u"secret="_s + kM);
    EXPECT_EQ(q.detalhe, u"token="_s + kM);
    EXPECT_EQ(q.diff, u"+ cookie: "_s + kM);
    EXPECT_EQ(q.rotulo, u"rótulo"_s);
    EXPECT_TRUE(q.ok);
    EXPECT_TRUE(q.midias.isEmpty());
    EXPECT_TRUE(limpo[1].pedidos.isEmpty());
    EXPECT_TRUE(limpo[1].respostas.isEmpty());
}

// Long texts sent again with every turn: each time redacted as the first, and a text that
// changed (the same length, a secret in another place) redacted as itself.
TEST(RedatorDoHistorico, LongHistoryTextsSentAgainAreRedactedEachTime) {
    const QString enchimento = QString(u"palavra "_s).repeated(1200);
    const auto mensagem = [](const QString& conteudo) {
        OutMessage m;
        m.role = u"assistant"_s;
        m.content = conteudo;
        return m;
    };
    const QString primeiro = enchimento + u"password=abc\n"_s + enchimento;
    QString segundo = primeiro;
    segundo.replace(u"password=abc\n"_s, u"abcdefghijkl\n"_s);
    segundo.replace(0, 13, u"password=xyz\n"_s);
    ASSERT_EQ(primeiro.size(), segundo.size());
    for (int vez = 0; vez < 3; ++vez) {
        const QList<OutMessage> limpo = RedatorDeSegredos::mensagens({mensagem(primeiro), mensagem(segundo)});
        ASSERT_EQ(limpo.size(), 2);
        EXPECT_EQ(limpo[0].content, enchimento + u"password="_s + kM + u"\n"_s + enchimento) << vez;
        EXPECT_FALSE(limpo[1].content.contains(u"xyz"_s)) << vez;
        EXPECT_TRUE(limpo[1].content.startsWith(u"password="_s + kM + u"\n"_s)) << vez;
        EXPECT_TRUE(limpo[1].content.contains(u"abcdefghijkl\n"_s)) << vez;
    }
    // More long texts than are remembered (about two million characters): still each its own
    // redaction, the first ones too once pushed out.
    for (int i = 0; i < 300; ++i) {
        const int n = i % 150;
        const QString t = enchimento + u"token=%1\n"_s.arg(n) + enchimento;
        const QList<OutMessage> limpo = RedatorDeSegredos::mensagens({mensagem(t)});
        EXPECT_EQ(limpo[0].content, enchimento + u"token="_s + kM + u"\n"_s + enchimento) << i;
    }
}

} // namespace
