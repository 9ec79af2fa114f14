/*
 * Checks the rules that tie a companion to its conversation, from picking an id to choosing what
 * is sent up to the account. An id is first recognised or derived, then messages held here are
 * compared with the account's by a content key so that nothing shows twice. Older conversations,
 * known by the shape of their id, are merged by the same notion of equality, with new ids and
 * remapped parents. The merged messages that are still unsynced become the items of the import.
 * The cases pass plain values and compare plain results, so no server, database or clock is needed
 * and the order of the tests does not matter.
 */
#include "sinapses/conversa_da_conta.h"

#include "apoio/impressao.h"
#include "core/base/json.h"

#include <gtest/gtest.h>

TEST(ConversaDaConta, CompanionIdsAndTheLocalMessagesThatStay) {
    EXPECT_TRUE(conversa_da_conta::ehConversaDeSinapse(u"sinapse-lia"_qs));
    // One id for each ground of refusal: a space, a slash, a missing prefix, and a length of 308
    // characters. The failure text is cut to 20 characters so the long one stays readable.
    for (const QString& id :
         {u"sinapse-a b"_qs, u"sinapse-a/b"_qs, u"outra"_qs, QString(u"sinapse-"_qs + QString(300, u'x'))})
        EXPECT_FALSE(conversa_da_conta::ehConversaDeSinapse(id)) << id.left(20).toStdString();

    const auto m = [](const QString& id, const QString& texto, const QString& sync = u"local"_qs) {
        Message r(id, u"c"_qs, u"assistant"_qs, {ContentPart::text(texto)}, 1, 1);
        r.syncState = sync;
        return r;
    };
    // Three of the four have a reason to go. The second has the role, moment and text of "s:a",
    // the third is already synced, and the last has no companion prefix in its id. Only the first
    // is unsynced, prefixed and unknown to the account.
    const QList<Message> locais{
        m(u"sinapse-relatorio-1"_qs, u"manhã"_qs), m(u"sinapse-legado-2"_qs, u"igual"_qs),
        m(u"sinapse-relatorio-3"_qs, u"enviado"_qs, u"synced"_qs), m(u"comum"_qs, u"x"_qs)};
    const QList<Message> daConta{m(u"s:a"_qs, u"igual"_qs),
                                 m(u"s:sinapse-relatorio-3"_qs, u"outro texto"_qs)};
    const auto ficam = conversa_da_conta::locaisDaSinapseQueFicam(locais, daConta);
    ASSERT_EQ(ficam.size(), 1);
    EXPECT_EQ(ficam[0].id, u"sinapse-relatorio-1");
}

TEST(ConversaDaConta, OIdDaConversaDaSinapseSoAceitaOSeguroDaConta) {
    struct Caso {
        const char* nome;
        QString conversaId;
        QString id;
    };
    // The part after the prefix may hold 100 characters here, a tighter limit than the one the
    // recogniser applies to ids it is merely shown: with 101 the given id is dropped and the one
    // derived from the companion is used.
    const QString cem(100, u'a');
    const std::vector<Caso> casos = {
        {"seguro", u"sinapse-abc_D-9"_qs, u"sinapse-abc_D-9"_qs},
        {"com espacos em volta", u"  sinapse-abc \n"_qs, u"sinapse-abc"_qs},
        {"100 depois do prefixo", u"sinapse-"_qs + cem, u"sinapse-"_qs + cem},
        {"101 depois do prefixo", u"sinapse-"_qs + cem + u"a"_qs, u"sinapse-sin-1"_qs},
        {"vazio", QString(), u"sinapse-sin-1"_qs},
        {"so o prefixo", u"sinapse-"_qs, u"sinapse-sin-1"_qs},
        {"branco depois do prefixo", u"sinapse- "_qs, u"sinapse-sin-1"_qs},
        {"sem prefixo", u"conversa-1"_qs, u"sinapse-sin-1"_qs},
        {"sobe pastas", u"sinapse-../../db"_qs, u"sinapse-sin-1"_qs},
        {"barra invertida", u"sinapse-a\\b"_qs, u"sinapse-sin-1"_qs},
        {"ponto", u"sinapse-a.b"_qs, u"sinapse-sin-1"_qs},
        {"acento", u"sinapse-ação"_qs, u"sinapse-sin-1"_qs},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A usable id is trimmed and kept; anything else gives way to "sinapse-" plus the
        // companion's own id, so "conversa-1" for "sin-1" ends as "sinapse-sin-1". Whichever way
        // it came about, the result must pass the recogniser, which the next check asks.
        EXPECT_EQ(conversa_da_conta::idDaConversaDaSinapse(u"sin-1"_qs, c.conversaId), c.id);
        EXPECT_TRUE(conversa_da_conta::ehConversaDeSinapse(
            conversa_da_conta::idDaConversaDaSinapse(u"sin-1"_qs, c.conversaId)));
    }
    EXPECT_FALSE(conversa_da_conta::ehConversaDeSinapse(u"sinapse-"_qs + QString(292, u'x') + u"/"_qs));
    // The limit counts the whole id: 8 characters of prefix and 292 more make exactly 300, still
    // accepted, while 293 make 301.
    EXPECT_TRUE(conversa_da_conta::ehConversaDeSinapse(u"sinapse-"_qs + QString(292, u'x')));
    EXPECT_FALSE(conversa_da_conta::ehConversaDeSinapse(u"sinapse-"_qs + QString(293, u'x')));
}

TEST(ConversaDaConta, AChaveDeConteudoIgnoraOIdENaoOMomentoNemAsPartes) {
    const auto m = [](const QString& id, const QString& papel, const QString& texto, qint64 criada) {
        return Message(id, u"c"_qs, papel, {ContentPart::text(texto)}, criada, criada);
    };
    // Each comparison below changes one thing against this message. A new id leaves the key equal;
    // another role, one millisecond more or a single trailing space makes it different, so the key
    // does not trim the text.
    const QString base = conversa_da_conta::_chave(m(u"a"_qs, u"assistant"_qs, u"oi"_qs, 10));
    EXPECT_EQ(conversa_da_conta::_chave(m(u"conta:b"_qs, u"assistant"_qs, u"oi"_qs, 10)), base);
    EXPECT_NE(conversa_da_conta::_chave(m(u"a"_qs, u"user"_qs, u"oi"_qs, 10)), base);
    EXPECT_NE(conversa_da_conta::_chave(m(u"a"_qs, u"assistant"_qs, u"oi"_qs, 11)), base);
    EXPECT_NE(conversa_da_conta::_chave(m(u"a"_qs, u"assistant"_qs, u"oi "_qs, 10)), base);
    // The key is JSON text, an array of role, creation time and parts in that order. Any change to
    // this layout changes which messages count as equal.
    const Json chave = json::ler(base);
    ASSERT_TRUE(chave.is_array());
    ASSERT_EQ(chave.size(), 3u);
    EXPECT_EQ(chave[0], "assistant");
    EXPECT_EQ(chave[1], 10);
    EXPECT_EQ(chave[2], Json::array({ContentPart::text(u"oi"_qs).toJson()}));

    // An unsynced report stays unless the account holds a message with its content key: the
    // same text at another moment is another message.
    const QList<Message> locais{m(u"sinapse-relatorio-1"_qs, u"assistant"_qs, u"Dia"_qs, 10),
                                m(u"sinapse-relatorio-2"_qs, u"assistant"_qs, u"Noite"_qs, 20)};
    // "Dia" matches at moment 10, so the first report goes; "Noite" is 20 here and 21 there, so
    // the second stays.
    const QList<Message> daConta{m(u"s:x"_qs, u"assistant"_qs, u"Dia"_qs, 10),
                                 m(u"s:y"_qs, u"assistant"_qs, u"Noite"_qs, 21)};
    const auto ficam = conversa_da_conta::locaisDaSinapseQueFicam(locais, daConta);
    ASSERT_EQ(ficam.size(), 1);
    EXPECT_EQ(ficam[0].id, u"sinapse-relatorio-2");
}

namespace {

// The conversation is set to "velha" so that a merge which forgot to move its messages to the
// target conversation would be noticed.
Message mensagem(const QString& id, const QString& papel, const QString& texto, qint64 quando,
                 std::optional<QString> pai = std::nullopt) {
    Message m(id, u"velha"_s, papel, {ContentPart::text(texto)}, quando, quando);
    m.parentId = std::move(pai);
    return m;
}

} // namespace

TEST(ConversaDaConta, SoUmIdComDezesseisDigitosNoMaximoEhConversaAntigaDaSinapse) {
    struct Caso {
        QString id;
        QString conta;
        QString sinapse;
        bool antiga;
    };
    // Sixteen digits pass and seventeen do not. The tail must be ASCII digits, so the Arabic-Indic
    // pair is refused. An empty account matches nothing, even for "sinapse--s1-12", where a plain
    // join of the pieces would fit.
    const Caso casos[] = {
        {u"sinapse-c1-s1-1700000000000000"_s, u"c1"_s, u"s1"_s, true},
        {u"sinapse-c1-s1-7"_s, u"c1"_s, u"s1"_s, true},
        {u"sinapse-c1-s1-17000000000000000"_s, u"c1"_s, u"s1"_s, false},
        {u"sinapse-c1-s1-"_s, u"c1"_s, u"s1"_s, false},
        {u"sinapse-c1-s1-12a"_s, u"c1"_s, u"s1"_s, false},
        {u"sinapse-c2-s1-12"_s, u"c1"_s, u"s1"_s, false},
        {u"sinapse-c1-s1-12"_s, QString(), u"s1"_s, false},
        {u"sinapse--s1-12"_s, QString(), u"s1"_s, false},
        {u"sinapse-c1-s1-١٢"_s, u"c1"_s, u"s1"_s, false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(conversa_da_conta::ehLegadoDaSinapse(c.id, c.conta, c.sinapse), c.antiga)
            << c.id.toStdString();
}

TEST(ConversaDaConta, UmaConversaAntigaSoTrazOQueFaltaComPaisRemapeados) {
    const QList<Message> atuais = {mensagem(u"a1"_s, u"user"_s, u"oi"_s, 10),
                                   mensagem(u"a2"_s, u"assistant"_s, u"olá"_s, 20, u"a1"_s)};
    // Two equal copies of "oi" against one: one of them comes; the reply to a copy gets the
    // existing message as its parent; a message already merged under its new id stays out.
    const QList<Message> legado = {
        mensagem(u"v1"_s, u"user"_s, u"oi"_s, 10),
        mensagem(u"v2"_s, u"user"_s, u"oi"_s, 10),
        mensagem(u"v3"_s, u"assistant"_s, u"resposta à cópia"_s, 30, u"v1"_s),
        mensagem(u"v4"_s, u"assistant"_s, u"resposta à nova"_s, 40, u"v2"_s),
        mensagem(u"v5"_s, u"user"_s, u"sem pai conhecido"_s, 50, u"nao-existe"_s),
    };
    // v1 pairs with a1 and is left out, so v2 is the surplus copy that comes in. v3 answered v1
    // and now hangs from a1; v4 answered v2 and follows it to its new id. v5 names a parent nobody
    // knows and ends with none.
    const QList<Message> novas = conversa_da_conta::legadoParaJuntar(atuais, u"da-sinapse"_s, legado);
    QStringList vistas;
    for (const Message& m : novas) {
        vistas << m.id + u"<"_s + m.parentId.value_or(u"-"_s);
        EXPECT_EQ(m.conversationId, u"da-sinapse"_s);
        EXPECT_EQ(m.syncState, u"local"_s);
    }
    EXPECT_EQ(vistas, (QStringList{u"sinapse-legado-v2<-"_s, u"sinapse-legado-v3<a1"_s,
                                   u"sinapse-legado-v4<sinapse-legado-v2"_s, u"sinapse-legado-v5<-"_s}));
    // Merging the result again adds nothing.
    QList<Message> juntas = atuais + novas;
    EXPECT_TRUE(conversa_da_conta::legadoParaJuntar(juntas, u"da-sinapse"_s, legado).isEmpty());
    // Everything already there: nothing.
    EXPECT_TRUE(conversa_da_conta::legadoParaJuntar(atuais, u"da-sinapse"_s, {legado[0]}).isEmpty());
}

TEST(ConversaDaConta, SoAsMensagensJuntadasEAindaNaoSincronizadasVaoParaAConta) {
    // The padding and the 999 milliseconds are there to be lost: the item carries the trimmed text
    // and whole seconds, rounded down to 1700000000.
    Message texto = mensagem(u"sinapse-legado-1"_s, u"user"_s, u"  oi  "_s, 1'700'000'000'999);
    Message sincronizada = mensagem(u"sinapse-legado-2"_s, u"assistant"_s, u"já foi"_s, 2000);
    sincronizada.syncState = u"synced"_s;
    Message vazia = mensagem(u"sinapse-legado-3"_s, u"user"_s, u"  "_s, 3000);
    Message comImagem(u"sinapse-legado-4"_s, u"c"_s, u"assistant"_s,
                      {ContentPart::image(u"image/png"_s, u"/x.png"_s)}, 4000, 4000);
    // Unsynced and not empty, but its id lacks the "sinapse-legado-" mark of a merged message, so
    // it is not part of the import.
    Message propria = mensagem(u"m-5"_s, u"user"_s, u"minha"_s, 5000);
    Message sistema = mensagem(u"sinapse-legado-6"_s, u"system"_s, u"regra"_s, 6000);
    const Json itens =
        conversa_da_conta::mensagensParaImportar({texto, sincronizada, vazia, comImagem, propria, sistema});
    // Blank text drops a message only when it has no attachment: the image goes with an empty text
    // and "tem_anexos", whereas the blank one is left out.
    EXPECT_EQ(itens, Json::parse(R"([
        {"id": "sinapse-legado-1", "papel": "user", "texto": "oi", "quando": 1700000000},
        {"id": "sinapse-legado-4", "papel": "assistant", "texto": "", "tem_anexos": true, "quando": 4}
    ])"));
}
