#include "ui/ajustes/navegadores.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(Navegadores, ADeletedConversationTakesOnlyItsOwnSession) {
    Navegadores n;
    n.de(u"c1"_qs)->definirAbas({{u"https://exemplo.org"_qs, false}});
    n.de(u"c2"_qs);
    n.de(QString()); // the loose session, used without a conversation
    QSignalSpy mudou(&n, &Navegadores::mudou);

    n.descartar(u"c1"_qs);
    EXPECT_FALSE(n.existente(u"c1"_qs));
    EXPECT_TRUE(n.existente(u"c2"_qs));
    EXPECT_EQ(mudou.count(), 1);

    // Nothing to drop: no notice; an empty id never means the loose session.
    n.descartar(u"c1"_qs);
    n.descartar(u"nunca"_qs);
    n.descartar(QString());
    EXPECT_TRUE(n.existente(QString()));
    EXPECT_EQ(mudou.count(), 1);

    // A new session under the same id starts empty.
    EXPECT_TRUE(n.de(u"c1"_qs)->abas().isEmpty());
}
