#include "sync/zu_sync.h"

#include <gtest/gtest.h>

namespace {

Json ler(const char* texto) {
    return json::ler(std::string_view(texto));
}

QString repetido(qsizetype n, char16_t c = u'a') {
    return QString(n, QChar(c));
}

Json parte(const char* tipo, const QString& texto) {
    return Json{{"type", tipo}, {"text", json::js(texto)}};
}

} // namespace

TEST(ZuConversationTest, ReadsFieldsWithTheirDefaults) {
    const auto c = ZuConversation::fromJson(ler(R"({"id": 42, "created_at": 1.9, "revision": -3.7,
        "pinned": null, "client_id": "local-1", "aviso_mcp": {"url": "https://Mcp.Host/x/", "nome": " Loja "}})"));
    EXPECT_EQ(c.id, u"42");
    EXPECT_EQ(c.title, u"Sem título");
    EXPECT_EQ(c.createdAt, 1);
    EXPECT_EQ(c.revision, -3);
    EXPECT_FALSE(c.pinned);
    EXPECT_EQ(c.clientId, u"local-1");
    ASSERT_TRUE(c.avisoMcp);
    EXPECT_EQ(c.avisoMcp->nome, u"Loja");
    EXPECT_TRUE(c.messages.isEmpty());

    EXPECT_FALSE(ZuConversation::fromJson(ler(R"({"aviso_mcp": {"url": "http://inseguro/x"}})")).avisoMcp);
    EXPECT_FALSE(ZuConversation::fromJson(ler(R"({"aviso_mcp": "https://h/x"})")).avisoMcp);
}

TEST(ZuConversationTest, AFieldOfTheWrongTypeFailsTheWholeRead) {
    struct Caso {
        const char* nome;
        const char* json;
    };
    const Caso casos[] = {
        {"pinned holding a text", R"({"data": [{"id": "a"}, {"id": "b", "pinned": "sim"}]})"},
        {"revision holding a text", R"({"data": [{"revision": "7"}]})"},
        {"messages that is not a list", R"({"data": [{"messages": {}}]})"},
        {"a message that is not an object", R"({"data": [{"messages": [1]}]})"},
        {"a page entry that is not an object", R"({"data": ["x"]})"},
        {"next_cursor holding a number", R"({"next_cursor": 3})"},
        {"deleted_media holding a text", R"({"data": [{"messages": [{"deleted_media": ["1"]}]}]})"},
        {"an image index holding a text",
         R"({"data": [{"messages": [{"images": [{"url": "data:image/png;base64,AA", "index": "0"}]}]}]})"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_THROW(ZuPage::fromJson(ler(c.json)), Json::type_error);
    }
}

TEST(ZuMessageTest, KeepsOnlyUsableMetadataPartsUpToTen) {
    Json partes = Json::array();
    partes.push_back(parte("text", u"fora"_qs));
    partes.push_back(parte("plano", repetido(200'000)));
    partes.push_back(parte("plano", repetido(200'001)));
    partes.push_back(parte("mencao", repetido(40'001)));
    partes.push_back(Json{{"type", "mencao"}, {"text", 5}});
    partes.push_back("mencao");
    for (int i = 0; i < 12; ++i)
        partes.push_back(parte("mencao", u"m%1"_qs.arg(i)));
    const auto m = ZuMessage::fromJson(Json{{"metadata_parts", partes}});
    ASSERT_EQ(m.metadataParts.size(), 10);
    EXPECT_EQ(m.metadataParts[0].type(), u"plano");
    EXPECT_EQ(m.metadataParts[0].text()->size(), 200'000);
    EXPECT_EQ(m.metadataParts[1].text(), u"m0"_qs);
    EXPECT_EQ(m.metadataParts[9].text(), u"m8"_qs);
    EXPECT_EQ(m.metadataParts[1].storage(), u"local");
    EXPECT_FALSE(m.metadataParts[1].sensitive());
}

TEST(ZuMessageTest, ParentImagesFilesAndSources) {
    const QString p180 = repetido(180), p181 = repetido(181);
    EXPECT_EQ(ZuMessage::fromJson(Json{{"parent_id", json::js(p180)}}).parentId, p180);
    EXPECT_EQ(ZuMessage::fromJson(Json{{"parent_id", json::js(p181)}}).parentId, u"");
    EXPECT_EQ(ZuMessage::fromJson(Json{{"parent_id", 7}}).parentId, u"");

    const auto m = ZuMessage::fromJson(ler(R"({
        "images": [{"url": "https://h/a.png", "index": 9, "sensitive": true},
                   {"url": "data:image/png;base64,AA", "index": 2, "sensitive": true},
                   "data:image/png;base64,BB",
                   {"url": "data:image/jpeg;base64,CC", "sensitive": "true"}],
        "deleted_media": [1, null, 2.8],
        "files": [{"id": ""}, {"id": "f1", "type": "image", "video": {"id": "0123456789abcdef0123456789abcdef"}},
                  {"id": "f2", "video": {"id": "0123456789ABCDEF0123456789ABCDEF"}},
                  {"id": "f3", "video": {"id": "0123456789abcdef0123456789abcde"}}, 4],
        "sources": [{"title": "sem link"}, {"url": "https://fonte", "title": "F"}]})"));
    EXPECT_EQ(m.role, u"user");
    EXPECT_EQ(m.images, (QStringList{u"data:image/png;base64,AA"_qs, u"data:image/jpeg;base64,CC"_qs}));
    EXPECT_EQ(m.imageIndexes, (QList<qint64>{2, 0}));
    EXPECT_EQ(m.imageSensitive, (QList<bool>{true, false}));
    EXPECT_EQ(m.deletedMedia, (QList<qint64>{1, 0, 2}));
    ASSERT_EQ(m.files.size(), 3);
    EXPECT_EQ(m.files[0].name, u"arquivo");
    EXPECT_EQ(m.files[0].mime, u"application/octet-stream");
    EXPECT_TRUE(m.files[0].isImage);
    EXPECT_TRUE(m.files[0].video);
    EXPECT_FALSE(m.files[1].video); // upper-case hex
    EXPECT_FALSE(m.files[2].video); // 31 digits
    ASSERT_EQ(m.sources.size(), 1);
    EXPECT_EQ(m.sources[0].link, u"https://fonte");
}

TEST(ZuPageTest, CursorMoreAndDeletionRecords) {
    const auto p = ZuPage::fromJson(ler(R"({"data": [{"id": "c1"}], "next_cursor": "abc", "has_more": true,
        "deleted": [{"id": "d1", "client_id": "l1", "deleted_at": 17}, {"id": ""}, "x"]})"));
    ASSERT_EQ(p.data.size(), 1);
    EXPECT_EQ(p.nextCursor, u"abc"_qs);
    EXPECT_TRUE(p.hasMore);
    ASSERT_EQ(p.deleted.size(), 1);
    EXPECT_EQ(p.deleted[0].clientId, u"l1");
    EXPECT_EQ(p.deleted[0].deletedAt, 17);
    EXPECT_FALSE(ZuPage::fromJson(ler(R"({"next_cursor": null})")).nextCursor);
}

TEST(ZuMemoryTest, TimesInSecondsBecomeMilliseconds) {
    struct Caso {
        Json valor;
        qint64 ms;
    };
    const Caso casos[] = {{1'700'000'000, 1'700'000'000'000},
                          {1'700'000'000'000, 1'700'000'000'000},
                          {0, 0},
                          {99'999'999'999, 99'999'999'999'000},
                          {100'000'000'000, 100'000'000'000},
                          {-5, -5},
                          {nullptr, 0}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(json::compacto(c.valor));
        EXPECT_EQ(ZuMemory::msParaTeste(c.valor), c.ms);
    }
    const auto m = ZuMemory::fromJson(ler(R"({"texto": "gosta de chá", "created_at": 1700000000})"));
    EXPECT_TRUE(m.ativa);
    EXPECT_FALSE(m.automatica);
    EXPECT_EQ(m.origem, u"da sua conta");
    EXPECT_EQ(m.createdAt, 1'700'000'000'000);
    EXPECT_THROW(ZuMemory::fromJson(ler(R"({"ativa": 1})")), Json::type_error);
}

TEST(ZuSessaoTest, KeyAndEmail) {
    const auto s = ZuSessao::fromJson(ler(R"({"api_key": "k", "user": {"email": "a@b"}, "plan": {}})"));
    EXPECT_EQ(s.apiKey, u"k");
    EXPECT_EQ(s.email, u"a@b");
    EXPECT_EQ(ZuSessao::fromJson(ler(R"({"api_key": "k"})")).email, u"");
    EXPECT_THROW(ZuSessao::fromJson(ler(R"({"user": "a@b"})")), Json::type_error);
    EXPECT_THROW(ZuSessao::fromJson(ler(R"({"plan": 1})")), Json::type_error);
}

TEST(ZuEventTest, IdAndRevision) {
    const ZuEvent e{u"conversation.updated"_qs, ler(R"({"id": 12, "revision": 4})")};
    EXPECT_EQ(e.id(), u"12");
    EXPECT_EQ(e.revision(), 4);
    EXPECT_EQ(ZuEvent{}.revision(), 0);
}
