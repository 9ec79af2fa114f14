#include "sinapses/conversa_da_conta.h"

#include "apoio/impressao.h"

#include <gtest/gtest.h>

TEST(ConversaDaConta, CompanionIdsAndTheLocalMessagesThatStay) {
    EXPECT_TRUE(conversa_da_conta::ehConversaDeSinapse(u"sinapse-lia"_qs));
    for (const QString& id :
         {u"sinapse-a b"_qs, u"sinapse-a/b"_qs, u"outra"_qs, QString(u"sinapse-"_qs + QString(300, u'x'))})
        EXPECT_FALSE(conversa_da_conta::ehConversaDeSinapse(id)) << id.left(20).toStdString();

    const auto m = [](const QString& id, const QString& texto, const QString& sync = u"local"_qs) {
        Message r(id, u"c"_qs, u"assistant"_qs, {ContentPart::text(texto)}, 1, 1);
        r.syncState = sync;
        return r;
    };
    const QList<Message> locais{
        m(u"sinapse-relatorio-1"_qs, u"manhã"_qs), m(u"sinapse-legado-2"_qs, u"igual"_qs),
        m(u"sinapse-relatorio-3"_qs, u"enviado"_qs, u"synced"_qs), m(u"comum"_qs, u"x"_qs)};
    const QList<Message> daConta{m(u"s:a"_qs, u"igual"_qs),
                                 m(u"s:sinapse-relatorio-3"_qs, u"outro texto"_qs)};
    const auto ficam = conversa_da_conta::locaisDaSinapseQueFicam(locais, daConta);
    ASSERT_EQ(ficam.size(), 1);
    EXPECT_EQ(ficam[0].id, u"sinapse-relatorio-1");
}
