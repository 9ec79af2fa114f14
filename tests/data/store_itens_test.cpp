// Structured and per-item preferences: tolerant JSON readers, lists with limits,
// per-item keys and the learning-wiki cache.

#include "store_fixture.h"

#include "core/base/erros.h"

#include <QDir>

TEST_F(StoreTeste, JsonMapsThatDoNotHaveTheirShapeReadAsEmpty) {
    semear({
        {"mcp_conversas", R"({"c1":["a",7,null],"c2":null})"},
        {"mcp_cravados", R"({"c1":["a"],"c2":"b"})"},
        {"projetos_em", R"({"p1":1.9,"p2":-3})"},
        {"projetos_apagados", R"({"p1":1,"p2":"ontem"})"},
        {"pastas_em", "[1,2]"},
        {"resumos_conversas", R"({"c1":"  um resumo ","c2":"   ","c3":5})"},
        {"avisos_mcp", R"({"s1":{"t":1},"s2":"texto"})"},
        {"mcp_categorias", R"({"s1":"dev","s2":3})"},
        {"retrato_conta", "[]"},
        {"area_trabalho", "lixo"},
    });
    abrir();
    Store& s = store();
    // The reader turns each list element into text and keeps its place: 7 becomes "7" and null an
    // empty string, so the list still has three elements.
    EXPECT_EQ(s.mcpsPorConversa().value(QStringLiteral("c1")),
              (QStringList{QStringLiteral("a"), QStringLiteral("7"), QString()}));
    // The default {"x"} would come back if c2 were missing. An empty result therefore proves that
    // a null list keeps its key, with nothing in it.
    EXPECT_TRUE(s.mcpsPorConversa().value(QStringLiteral("c2"), {QStringLiteral("x")}).isEmpty());
    // Here one bad entry empties the whole map: c2 holds plain text where a list belongs, so the
    // well-formed c1 is lost with it.
    EXPECT_TRUE(s.mcpsCravados().isEmpty());
    // Fractions are cut, not rounded: 1.9 reads as 1.
    EXPECT_EQ(s.projetosEm(), (MapaDeInteiros{{QStringLiteral("p1"), 1}, {QStringLiteral("p2"), -3}}));
    // The text "ontem" among the numbers empties the map, p1 included.
    EXPECT_TRUE(s.projetosApagados().isEmpty());
    EXPECT_TRUE(s.pastasEm().isEmpty());
    // Summaries are judged one by one instead: c1 is trimmed, c2 is blank after trimming and
    // dropped, and the number 5 is read as text.
    EXPECT_EQ(s.resumosConversas(), (MapaDeTextos{{QStringLiteral("c1"), QStringLiteral("um resumo")},
                                                  {QStringLiteral("c3"), QStringLiteral("5")}}));
    // Only s2 is dropped for not being an object; its neighbour s1 survives.
    EXPECT_EQ(s.avisosMcp().keys(), QStringList{QStringLiteral("s1")});
    EXPECT_EQ(s.categoriasMcp().value(QStringLiteral("s2")), QStringLiteral("3"));
    // Both values that hold a single object read as none, whether the text is valid JSON of
    // another shape ("[]") or not JSON at all ("lixo").
    EXPECT_FALSE(s.retratoConta().has_value());
    EXPECT_FALSE(s.areaTrabalho().has_value());
    // Nothing was repaired.
    EXPECT_EQ(noDisco()["mcp_cravados"], R"({"c1":["a"],"c2":"b"})");
}

TEST_F(StoreTeste, MapsRoundTripThroughTheirSetters) {
    abrir();
    aguardar(
        store().setMcpsPorConversa({{QStringLiteral("c1"), {QStringLiteral("a"), QStringLiteral("b")}}}));
    aguardar(store().setPastasApagadas({{QStringLiteral("f"), 17}}));
    aguardar(store().setAreaTrabalho(Json{{"paineis", 2}}));
    aguardar(store().setConversasApagadas({{QStringLiteral("c9"), 99}}));
    // Reopening builds a new store over the same file, so the reads below come from disk and not
    // from values the setters left in memory.
    reabrir();
    EXPECT_EQ(store().mcpsPorConversa().value(QStringLiteral("c1")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(store().pastasApagadas().value(QStringLiteral("f")), 17);
    EXPECT_EQ(store().areaTrabalho(), (Json{{"paineis", 2}}));
    EXPECT_EQ(store().conversasApagadas().value(QStringLiteral("c9")), 99);
}

// Each entry of a map of numbers reads its own value, whatever its place; a name with a NUL in
// it reads what its text before the NUL names (nothing when that name is absent), and a
// number beyond 64 bits fails the read.
TEST_F(StoreTeste, EachEntryOfAMapOfNumbersReadsItsOwnValue) {
    std::string muitos = "{";
    MapaDeInteiros esperado;
    for (int i = 0; i < 500; ++i) {
        // 37 and 500 share no factor, so i * 37 % 500 gives each number below 500 exactly once,
        // out of order: c0, c37, c74, and at i = 14, c18. A reader that paired values with names
        // by position would be caught.
        const QString nome = QStringLiteral("c%1").arg(i * 37 % 500);
        // The added .75 must be cut off on reading, so entry i is expected back as i.
        muitos += std::string(i ? "," : "") + '"' + nome.toStdString() + "\":" + std::to_string(i) + ".75";
        esperado.insert(nome, i);
    }
    muitos += '}';
    semear({{"conversas_apagadas", muitos},
            {"projetos_em", "{\"a\":4,\"a\\u0000b\":9,\"x\\u0000y\":5,\"z\":-2.5}"},
            {"projetos_apagados", R"({"p1":1,"p2":1e30})"}});
    abrir();
    EXPECT_EQ(store().conversasApagadas(), esperado);
    const MapaDeInteiros comNul = store().projetosEm();
    EXPECT_EQ(comNul.value(QStringLiteral("a")), 4);
    // The default -1 would show a missing key. Getting 4 means the entry is there under its full
    // name but took the value of "a", not its own 9.
    EXPECT_EQ(comNul.value(QStringLiteral("a") + QChar(0) + QStringLiteral("b"), -1), 4);
    // No plain "x" exists, so the entry is present with 0: neither its stored 5 nor the default
    // -1.
    EXPECT_EQ(comNul.value(QStringLiteral("x") + QChar(0) + QStringLiteral("y"), -1), 0);
    // -2.5 is cut toward zero; rounding down would give -3.
    EXPECT_EQ(comNul.value(QStringLiteral("z")), -2);
    // Opening the store accepted this file; the error comes only when this map is read. A number
    // out of range raises, while text in a number's place gives an empty map.
    EXPECT_THROW(store().projetosApagados(), json::ErroDeFormato);
}

// A map is stored in its own order as a plain JSON object, byte for byte, however many entries
// it has; two names that give the same UTF-8 (two different invalid texts) leave one entry,
// the later value in the earlier one's place.
TEST_F(StoreTeste, MapsAreStoredInTheirOrderByteForByte) {
    abrir();
    MapaDeInteiros muitos;
    std::string esperado = "{";
    for (int i = 0; i < 3000; ++i) {
        // Padding to five digits makes text order equal to loop order. Without it "k10" would sort
        // before "k2" and the expected text, built in loop order, would not match.
        const QString nome = QStringLiteral("k%1").arg(i, 5, 10, QChar(u'0'));
        // The values run from -1500 to 1499, so negative numbers and zero are written too.
        muitos.insert(nome, i - 1500);
        esperado += std::string(i ? "," : "") + '"' + nome.toStdString() + "\":" + std::to_string(i - 1500);
    }
    esperado += '}';
    aguardar(store().setProjetosEm(muitos));
    EXPECT_EQ(noDisco()["projetos_em"].get<std::string>(), esperado);

    // Each is half of a surrogate pair, which has no UTF-8 form of its own. They differ as QString
    // keys, so the map below really holds four entries, yet both encode to the same bytes.
    const QString alto(QChar(0xD800)), baixo(QChar(0xDC00));
    const std::string invalido = json::utf8(alto);
    ASSERT_EQ(invalido, json::utf8(baixo));
    aguardar(store().setCategoriasMcp({{QStringLiteral("a"), QStringLiteral("1")},
                                       {alto, QStringLiteral("primeiro")},
                                       {baixo, QStringLiteral("segundo")},
                                       {QStringLiteral("z"), QStringLiteral("2")}}));
    // Four entries go in and three come out. "z" precedes the invalid name although it was given
    // last, because 0x7A sorts below 0xD800.
    EXPECT_EQ(noDisco()["mcp_categorias"].get<std::string>(),
              R"({"a":"1","z":"2",")" + invalido + R"(":"segundo"})");
}

TEST_F(StoreTeste, ListsAreCleanedAndCutWhenStored) {
    abrir();
    QStringList grupos;
    for (int i = 0; i < 250; ++i)
        grupos << QString::number(i);
    aguardar(store().setGruposRecolhidos(grupos));
    // The cut keeps the start of the list, "0" to "199", and drops the last 50.
    EXPECT_EQ(store().gruposRecolhidos(), grupos.mid(0, 200));

    // Names are trimmed and lowercased before duplicates are looked for, so the first two count as
    // one site. The blank name is dropped and the order of first appearance stays.
    aguardar(
        store().setSitesBloqueadosNavegador({QStringLiteral(" Exemplo.COM "), QStringLiteral("exemplo.com"),
                                             QStringLiteral("  "), QStringLiteral("b.org")}));
    EXPECT_EQ(store().sitesBloqueadosNavegador(),
              (QStringList{QStringLiteral("exemplo.com"), QStringLiteral("b.org")}));

    aguardar(store().setFontesDeImportacaoSincronizadas(
        {QStringLiteral(" z "), QStringLiteral("a"), QStringLiteral("z"), QString()}));
    // Trimming makes " z " and "z" one source and the empty name goes. The file holds a sorted
    // array, "a" before "z", although "z" was given first.
    EXPECT_EQ(noDisco()["fontes_importacao_sincronizadas"], (Json{"a", "z"}));
    EXPECT_EQ(store().fontesDeImportacaoSincronizadas(),
              (QSet<QString>{QStringLiteral("a"), QStringLiteral("z")}));

    aguardar(store().saveSearchServers({Json{{"id", "s1"}}}));
    // Writing through the back-end skips the setter, which is how elements that are not objects
    // get into the stored list.
    aguardar(store().preferencias().gravar(QStringLiteral("search_servers"),
                                           QStringLiteral(R"([{"id":"s1"},3,"x"])")));
    // The number and the text are skipped one by one; they do not cost the valid server its place.
    ASSERT_EQ(store().loadSearchServers().size(), 1u);
    EXPECT_EQ(store().loadSearchServers()[0]["id"], "s1");
}

TEST_F(StoreTeste, ProjectPermissionsFallBackToTheGlobalEntry) {
    abrir();
    EXPECT_FALSE(store().lerPermissoesDoProjeto(QString()).has_value());
    EXPECT_FALSE(store().lerPermissoesDoProjeto(QStringLiteral("/p")).has_value());
    // An empty project path addresses the global entry.
    aguardar(store().gravarPermissoesDoProjeto(QString(), QStringLiteral("global")));
    aguardar(store().gravarPermissoesDoProjeto(QStringLiteral("/a"), QStringLiteral("de a")));
    EXPECT_EQ(store().lerPermissoesDoProjeto(QStringLiteral("/a")), QStringLiteral("de a"));
    EXPECT_EQ(store().lerPermissoesDoProjeto(QStringLiteral("/b")), QStringLiteral("global"));

    // Another owner has entries of its own.
    aguardar(store().setContaLocal(QStringLiteral("bia@x.com")));
    // The new owner sees neither the entry of "/a" nor the old global one, which would otherwise
    // have answered as the fallback.
    EXPECT_FALSE(store().lerPermissoesDoProjeto(QStringLiteral("/a")).has_value());
}

TEST_F(StoreTeste, ProjectMemoryPreferencesReadOnlyRealBooleans) {
    abrir();
    // The key is asked of the store so that the raw writes below land exactly where the reader
    // looks.
    const QString chave = store().chaveMemoriaProjetoParaTeste(QStringLiteral("proj"));
    struct Caso {
        QString guardado;
        bool automatica;
        bool checkpoints;
    };
    // With no usable boolean, automatica falls back to false and checkpoints to true. So "não"
    // leaves checkpoints on, the number 1 does not switch automatica on, and "[]" gives both
    // defaults.
    for (const Caso& c : {Caso{QStringLiteral(R"({"automatica":true,"checkpoints":"não"})"), true, true},
                          Caso{QStringLiteral(R"({"automatica":1,"checkpoints":false})"), false, false},
                          Caso{QStringLiteral("[]"), false, true}}) {
        SCOPED_TRACE(c.guardado.toStdString());
        aguardar(store().preferencias().gravar(chave, c.guardado));
        const auto p = store().preferenciasMemoriaProjeto(QStringLiteral("proj"));
        EXPECT_EQ(p.automatica, c.automatica);
        EXPECT_EQ(p.checkpoints, c.checkpoints);
    }
    // The last case left "[]" stored. Setting one field writes the whole object, with checkpoints
    // filled in from its default.
    aguardar(
        store().setPreferenciaMemoriaProjeto(QStringLiteral("proj"), QStringLiteral("automatica"), true));
    EXPECT_EQ(noDisco()[json::utf8(chave)], R"({"automatica":true,"checkpoints":true})");
    // An unknown field name is refused with an error instead of being stored.
    EXPECT_THROW(
        aguardar(store().setPreferenciaMemoriaProjeto(QStringLiteral("proj"), QStringLiteral("outra"), true)),
        json::ErroDeFormato);
}

TEST_F(StoreTeste, ArchivesAndPinsBelongToTheLocalOwner) {
    abrir();
    aguardar(store().definirConversaArquivada(QStringLiteral("c2"), true));
    aguardar(store().definirConversaArquivada(QStringLiteral("c1"), true));
    aguardar(store().definirConversaArquivada(QStringLiteral("c3"), true));
    aguardar(store().definirConversaArquivada(QStringLiteral("c3"), false));
    // Archived ids are kept sorted, c1 before c2 although c2 came first, and c3 left when it was
    // unarchived.
    EXPECT_EQ(noDisco()[json::utf8(store().chaveArquivadasParaTeste())], (Json{"c1", "c2"}));

    aguardar(
        store().salvarMensagensFixadas(QStringLiteral("c1"), {QStringLiteral("m2"), QStringLiteral("m1")}));
    // Pins, unlike archived ids, keep the order the caller gave.
    EXPECT_EQ(store().mensagensFixadas(QStringLiteral("c1")),
              (QStringList{QStringLiteral("m2"), QStringLiteral("m1")}));
    aguardar(store().salvarFilaPrompts(QStringLiteral("f"), QStringLiteral("fila")));

    // Changing the local account changes the owner, so the three reads below find nothing of what
    // was stored above.
    aguardar(store().setContaLocal(QStringLiteral("bia@x.com")));
    EXPECT_TRUE(store().conversasArquivadas().isEmpty());
    EXPECT_TRUE(store().mensagensFixadas(QStringLiteral("c1")).isEmpty());
    EXPECT_EQ(store().filaPromptsSalva(QStringLiteral("f")), QString());
}

TEST_F(StoreTeste, LearningGuideWritesThatFailRaiseAStateError) {
    abrir();
    aguardar(store().setConviteAprenderVisto());
    EXPECT_TRUE(store().conviteAprenderVisto());
    aguardar(store().setAprenderEstado(QStringLiteral("item"), QStringLiteral("feito")));
    EXPECT_EQ(store().aprenderEstado(QStringLiteral("item")), QStringLiteral("feito"));

    // A folder where the file should be: the file can no longer be replaced.
    const QString caminho = Store::caminhoDasPreferencias();
    // The file must go first, since mkpath cannot create a folder where a file has that name.
    QFile::remove(caminho);
    ASSERT_TRUE(QDir().mkpath(caminho + QStringLiteral("/ocupado")));
    try {
        aguardar(store().setAprenderEstado(QStringLiteral("item"), QStringLiteral("outro")));
        FAIL() << "a failed write must raise";
    } catch (const ErroDeEstado& e) {
        EXPECT_STREQ(e.what(), "Bad state: preferencias");
    }
    // SetUp clears the path with QFile::remove, which does not delete folders, so one left here
    // would break the tests that follow.
    QDir(caminho).removeRecursively();
}

namespace {
QString artigo(int i) {
    return QStringLiteral("artigo%1").arg(i, 2, 10, QLatin1Char('0'));
}
QStringList documentosDaWiki() {
    QStringList r;
    // The object needs a name of its own: items() refers to it, and a temporary could be gone
    // before the loop runs.
    const Json disco = StoreTeste::noDisco();
    for (const auto& [k, v] : disco.items()) {
        const QString chave = QString::fromStdString(k);
        // The prefix is 15 characters long, so mid(15) leaves the document's name.
        if (chave.startsWith(u"wiki_lumora_v1_")) r << chave.mid(15);
    }
    return r;
}
} // namespace

TEST_F(StoreTeste, TheWikiCacheEvictsTheFirstDocumentThatIsNotAnIndex) {
    abrir();
    // The index is written first and also sorts first, so it would be the one evicted if indexes
    // were not spared. With the 19 articles it fills the cache to its 20 documents.
    aguardar(store().setWikiCache(QStringLiteral("a/indice"), QStringLiteral("índice")));
    for (int i = 1; i <= 19; ++i)
        aguardar(store().setWikiCache(artigo(i), QStringLiteral("texto")));
    ASSERT_EQ(documentosDaWiki().size(), 20);

    aguardar(store().setWikiCache(artigo(5), QStringLiteral("novo texto"))); // rewriting evicts nothing
    EXPECT_EQ(documentosDaWiki().size(), 20);

    // A 21st document forces one out: artigo01, the first after the spared index.
    aguardar(store().setWikiCache(artigo(20), QStringLiteral("texto")));
    const QStringList docs = documentosDaWiki();
    EXPECT_EQ(docs.size(), 20);
    EXPECT_TRUE(docs.contains(QStringLiteral("a/indice")));
    EXPECT_FALSE(docs.contains(artigo(1)));
    EXPECT_EQ(store().wikiCache(artigo(5)), QStringLiteral("novo texto"));
}

TEST_F(StoreTeste, WikiWritesStartedBackToBackRunOneAfterTheOther) {
    abrir();
    for (int i = 1; i <= 20; ++i)
        aguardar(store().setWikiCache(artigo(i), QStringLiteral("texto")));
    // Interleaved, both writes would see 20 documents and evict the same one.
    auto primeira = store().setWikiCache(QStringLiteral("novo1"), QStringLiteral("1"));
    // Both tasks are started before either is awaited; awaiting the first here would hide any
    // overlap.
    auto segunda = store().setWikiCache(QStringLiteral("novo2"), QStringLiteral("2"));
    apoio::aguardar(std::move(primeira));
    apoio::aguardar(std::move(segunda));
    const QStringList docs = documentosDaWiki();
    // One after the other, novo1 pushes out artigo01 and novo2 pushes out artigo02, leaving 20.
    // Evicting the same article twice would leave 21.
    EXPECT_EQ(docs.size(), 20);
    EXPECT_FALSE(docs.contains(artigo(1)));
    EXPECT_FALSE(docs.contains(artigo(2)));
    EXPECT_TRUE(docs.contains(artigo(3)));
}

TEST_F(StoreTeste, AWikiWriteStillRunsWhenThePreviousOneFailed) {
    abrir();
    // A folder where the file should be: no write can replace it.
    const QString caminho = Store::caminhoDasPreferencias();
    QFile::remove(caminho);
    ASSERT_TRUE(QDir().mkpath(caminho + QStringLiteral("/ocupado")));

    auto primeira = store().setWikiCache(QStringLiteral("um"), QStringLiteral("1"));
    auto segunda = store().setWikiCache(QStringLiteral("dois"), QStringLiteral("2"));
    for (auto* t : {&primeira, &segunda}) {
        try {
            apoio::aguardar(std::move(*t));
            // ADD_FAILURE lets the loop go on to the second task and the folder be removed, where
            // FAIL would return at once.
            ADD_FAILURE() << "the write must fail";
        } catch (const ErroDeEstado& e) {
            EXPECT_STREQ(e.what(), "Bad state: cache");
        }
    }
    // The value is readable although its write failed, because memory keeps the change.
    EXPECT_EQ(store().wikiCache(QStringLiteral("dois")), QStringLiteral("2"));
    QDir(caminho).removeRecursively();
}
