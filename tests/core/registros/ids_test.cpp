/*
 * Checks the form and uniqueness of generated ids, and which mix of mode flag and project name
 * counts as code mode. Both tests call free functions and compare plain results; the second also
 * hands over the shared store and projects.
 */
#include "core/app_state/servicos.h"
#include "core/conversas/modo_codigo.h"
#include "core/registros/ids.h"

#include "apoio/impressao.h"
#include "core/projetos/projeto.h"
#include "data/store.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(NewId, IsALowerCaseVersion4Uuid) {
    // Anchored at both ends, so a longer text fails. The fixed 4 is the UUID version and [89ab]
    // its variant, binary 10xx.
    static const QRegularExpression forma(QRegularExpression::anchoredPattern(
        u"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"_s));
    QSet<QString> vistos;
    for (int i = 0; i < 200; ++i) {
        const QString id = app_state::newId();
        EXPECT_EQ(id.size(), 36);
        EXPECT_TRUE(forma.match(id).hasMatch()) << id.toStdString();
        vistos.insert(id);
    }
    // The set drops repeats, so 200 entries mean 200 different ids.
    EXPECT_EQ(vistos.size(), 200);
}

TEST(CodigoCanonico, OnlyForAProjectOutsideZuMode) {
    struct Caso {
        bool zu;
        QString projeto;
        bool codigo;
    };
    // Blanks alone are no project, but " a " is one.
    const Caso casos[] = {
        {false, u"app"_s, true},   {true, u"app"_s, false}, {false, u"   "_s, false},
        {false, u"\t\n"_s, false}, {false, u""_s, false},   {false, u" a "_s, true},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(app_state::codigoCanonico(c.zu, c.projeto, servicos::store(), servicos::projetos()),
                  c.codigo)
            << c.zu << " '" << c.projeto.toStdString() << "'";
}
