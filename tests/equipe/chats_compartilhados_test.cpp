// The shared AI rooms merged among the loose chats of the conversation list.

#include "equipe/chats_compartilhados.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A row of the list: a section marker, a pinned chat, a chat with a project, a loose chat or a
// shared room.
struct Linha {
    QString tipo;
    QString id;
    qint64 atividadeMs = 0;
    bool operator==(const Linha&) const = default;
};

QStringList ids(const QList<Linha>& linhas) {
    QStringList r;
    for (const Linha& l : linhas)
        r << l.id;
    return r;
}

QList<Linha> mesclar(const QList<Linha>& linhas, const QList<ConversaDaCaixa>& salas) {
    return chats_compartilhados::mesclarCompartilhadas<Linha>(
        linhas, salas, [](const Linha& l) { return l.atividadeMs; },
        [](const Linha& l) { return l.tipo == u"marcador"; },
        [](const Linha& l) { return l.tipo == u"solta"; },
        [](const ConversaDaCaixa& s) {
            return Linha{u"sala"_s, s.id(), 0};
        });
}

ConversaDaCaixa sala(const char* id, qint64 atividadeS) {
    return ConversaDaCaixa{Json{{"id", id}, {"tipo", "ia"}, {"atividade", atividadeS}}};
}

TEST(MesclarCompartilhadas, RoomsAndLooseChatsByActivityInThePlaceOfTheFirstLooseChat) {
    const QList<Linha> linhas{{u"fixada"_s, u"fix"_s, 999'999'999},
                              {u"marcador"_s, u"chats"_s},
                              {u"solta"_s, u"c200"_s, 200'000},
                              {u"projeto"_s, u"proj"_s, 900'000},
                              {u"solta"_s, u"c50"_s, 50'000}};
    // The example: rooms at 100 s and 300 s, loose chats at 200,000 ms and 50,000 ms.
    EXPECT_EQ(ids(mesclar(linhas, {sala("s100", 100), sala("s300", 300)})),
              (QStringList{u"fix"_s, u"chats"_s, u"s300"_s, u"c200"_s, u"s100"_s, u"c50"_s, u"proj"_s}))
        << "pinned and project chats never move";
    // Equal activity: loose chats first, each kind in its order.
    EXPECT_EQ(ids(mesclar({{u"solta"_s, u"a"_s, 100'000}, {u"solta"_s, u"b"_s, 100'000}},
                          {sala("r1", 100), sala("r2", 100)})),
              (QStringList{u"a"_s, u"b"_s, u"r1"_s, u"r2"_s}));
    // A room without "atividade" takes its last message's time.
    EXPECT_EQ(ids(mesclar({{u"solta"_s, u"a"_s, 100'000}},
                          {ConversaDaCaixa{Json{{"id", "r"}, {"ultima", {{"quando", 101}}}}}})),
              (QStringList{u"r"_s, u"a"_s}));
}

TEST(MesclarCompartilhadas, WithoutLooseChatsRoomsGoAfterTheMarkerOrAtTheEnd) {
    const QList<ConversaDaCaixa> salas{sala("s1", 10), sala("s2", 20)};
    EXPECT_EQ(ids(mesclar({{u"fixada"_s, u"fix"_s}, {u"marcador"_s, u"chats"_s}, {u"projeto"_s, u"proj"_s}},
                          salas)),
              (QStringList{u"fix"_s, u"chats"_s, u"s2"_s, u"s1"_s, u"proj"_s}));
    EXPECT_EQ(ids(mesclar({{u"fixada"_s, u"fix"_s}, {u"projeto"_s, u"proj"_s}}, salas)),
              (QStringList{u"fix"_s, u"proj"_s, u"s2"_s, u"s1"_s}));
    EXPECT_EQ(ids(mesclar({}, salas)), (QStringList{u"s2"_s, u"s1"_s}));
}

TEST(MesclarCompartilhadas, WithoutRoomsOnlyTwoOrMoreLooseChatsAreReordered) {
    const QList<Linha> uma{{u"marcador"_s, u"chats"_s}, {u"solta"_s, u"a"_s, 1}};
    EXPECT_EQ(mesclar(uma, {}), uma);
    EXPECT_EQ(
        ids(mesclar({{u"solta"_s, u"velha"_s, 1}, {u"fixada"_s, u"fix"_s}, {u"solta"_s, u"nova"_s, 2}}, {})),
        (QStringList{u"nova"_s, u"velha"_s, u"fix"_s}));
}

} // namespace
