/*
 * Checks the way a model gets from a remote listing to a downloadable entry, both through the
 * curated catalogue and through Hugging Face repositories. Parsing is tested on documents built in
 * memory, where one bad entry is dropped but a bad document throws. Loading is tested with
 * injected coroutine fetchers and a temporary cache, following the fallback from server to cache
 * to built-in copy. The last tests use a simulated loopback host to exercise paging, redirects,
 * size and encoding limits over real requests.
 */
#include "ia_local/catalogo.h"

#include "apoio/tarefa.h"
#include "apoio/hf_simulado.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The default file list holds one valid .gguf of 10 bytes, so an entry built with just an id
// passes validation. Tests spoil one part at a time and can put any refusal down to that part.
Json entrada(const QString& id, Json arquivos = Json::array({Json{{"nome", "m-Q4_K_M.gguf"}, {"tamanho", 10}}})) {
    return Json{{"id", json::js(id)}, {"repo", "org/" + json::utf8(id)}, {"arquivos", std::move(arquivos)}};
}

// The format can be overridden to build a document that is sound in all but its version mark.
QString documento(Json modelos, const char* formato = "lumora.ia-local.catalogo.v1") {
    return json::texto(Json{{"formato", formato}, {"modelos", std::move(modelos)}});
}

QStringList ids(const QList<ModeloParaBaixar>& ms) {
    QStringList r;
    for (const auto& m : ms)
        r << m.id;
    return r;
}

TEST(CatalogoReserva, VinteEQuatroModelosSeisFamilias) {
    const CatalogoLido lido = catalogo::lerCatalogoCompleto(catalogo::textoDaReserva());
    // This has to be an ASSERT: the fixed indexes 6 and 19 further down would read past the end of
    // a shorter list.
    ASSERT_EQ(lido.modelos.size(), 24);
    EXPECT_EQ(lido.familias.size(), 6);
    EXPECT_EQ(lido.atualizado, QDate(2026, 10, 19));
    EXPECT_EQ(lido.modelos.first().id, u"qwen3.5-2b"_s);
    EXPECT_EQ(lido.modelos.last().id, u"gemma-4-e2b"_s);
    // Colours are stored with full opacity, so the six hex digits 615CED gain a leading FF.
    EXPECT_EQ(lido.familias.first().cor, 0xFF615CEDu);
    for (const ModeloParaBaixar& m : lido.modelos) {
        SCOPED_TRACE(m.id.toStdString());
        EXPECT_TRUE(m.curado);
        ASSERT_EQ(m.arquivos.size(), 1);
        EXPECT_EQ(m.autor, m.repo.section(u'/', 0, 0));
        EXPECT_FALSE(m.descricaoNoIdioma().isEmpty());
        EXPECT_TRUE(catalogo::caminhoDeLogoSeguro(m.logo));
        // The entry's own logo is the default of the lookup, so an author missing from the table
        // passes, while one that is listed must have the very same path.
        EXPECT_EQ(lido.logos.value(m.autor.toLower(), m.logo), m.logo);
    }
    EXPECT_EQ(lido.modelos[6].tags, QStringList{u"codigo"_s});
    EXPECT_TRUE(lido.modelos[19].descoberto);
    EXPECT_FALSE(lido.modelos[0].descoberto);
    EXPECT_EQ(lido.logos.value(u"ibm-granite"_s), u"logos/ibm-granite-f4050a44771a.webp"_s);
}

// Each case puts a doubtful entry before a good one. The good one must survive every time, which
// shows that a refused entry neither throws nor stops the reading of those after it.
TEST(CatalogoValidacao, EntradasComArquivosOuRepoRuinsCaemSozinhas) {
    struct Caso {
        const char* nome;
        Json arquivo;
        bool fica;
    } casos[] = {
        {"comum", Json{{"nome", "a.gguf"}, {"tamanho", 1}}, true},
        {"subpasta em maiúsculas", Json{{"nome", "q/A.GGUF"}, {"tamanho", 1}}, true},
        {"..", Json{{"nome", "../a.gguf"}, {"tamanho", 1}}, false},
        {".", Json{{"nome", "q/./a.gguf"}, {"tamanho", 1}}, false},
        {"parte vazia", Json{{"nome", "q//a.gguf"}, {"tamanho", 1}}, false},
        {"barra no começo", Json{{"nome", "/a.gguf"}, {"tamanho", 1}}, false},
        {"contrabarra", Json{{"nome", "q\\a.gguf"}, {"tamanho", 1}}, false},
        {"dois pontos", Json{{"nome", "c:a.gguf"}, {"tamanho", 1}}, false},
        {"outra extensão", Json{{"nome", "a.bin"}, {"tamanho", 1}}, false},
        {"tamanho 0", Json{{"nome", "a.gguf"}, {"tamanho", 0}}, false},
        {"sem tamanho", Json{{"nome", "a.gguf"}}, false},
        {"tamanho em texto", Json{{"nome", "a.gguf"}, {"tamanho", "1"}}, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const CatalogoLido lido =
            catalogo::lerCatalogoCompleto(documento(Json::array({entrada(u"x"_s, Json::array({c.arquivo})),
                                                                 entrada(u"boa"_s)})));
        // The good entry is expected in both outcomes, after x when x stays, so the document order
        // is checked as well.
        EXPECT_EQ(ids(lido.modelos), c.fica ? (QStringList{u"x"_s, u"boa"_s}) : QStringList{u"boa"_s});
    }
    // Five entries broken outside the file fields: a repo without an owner, no repo, no id, an
    // empty file list, and a plain string where an object belongs. All are skipped without an
    // exception.
    Json semBarra = entrada(u"s"_s);
    semBarra["repo"] = "semdono";
    Json semRepo = entrada(u"r"_s);
    semRepo.erase("repo");
    Json semId = entrada(u"i"_s);
    semId.erase("id");
    Json semArquivos = entrada(u"a"_s, Json::array());
    Json naoObjeto = "texto";
    const CatalogoLido lido = catalogo::lerCatalogoCompleto(
        documento(Json::array({semBarra, semRepo, semId, semArquivos, naoObjeto, entrada(u"boa"_s)})));
    EXPECT_EQ(ids(lido.modelos), QStringList{u"boa"_s});
}

// The format mark is compared exactly: another version, a capital letter or a trailing space is
// enough to refuse the document. Unlike a bad entry, which is skipped, this throws.
TEST(CatalogoValidacao, DocumentoDeOutroFormatoOuMalFeito) {
    for (const char* f : {"lumora.ia-local.catalogo.v2", "Lumora.ia-local.catalogo.v1", "lumora.ia-local.catalogo.v1 "})
        EXPECT_THROW(catalogo::lerCatalogoCompleto(documento(Json::array({entrada(u"a"_s)}), f)), json::ErroDeFormato)
            << f;
    EXPECT_THROW(catalogo::lerCatalogoCompleto(u"[1,2]"_s), json::ErroDeFormato);
    EXPECT_THROW(catalogo::lerCatalogoCompleto(u"{não é json"_s), json::ErroDeFormato);
    EXPECT_THROW(catalogo::lerCatalogoCompleto(
                     json::texto(Json{{"formato", "lumora.ia-local.catalogo.v1"}, {"modelos", Json::object()}})),
                 json::ErroDeFormato);
    // Nested past any catalogue's depth: refused, not walked.
    QString fundo = u"{\"formato\":\"lumora.ia-local.catalogo.v1\",\"x\":"_s + QString(5000, u'[') +
                    QString(5000, u']') + u"}"_s;
    // The 5000 brackets are all closed, so the text is well-formed JSON and it is the depth that
    // gets it refused.
    EXPECT_THROW(catalogo::lerCatalogoCompleto(fundo), json::ErroDeFormato);
}

TEST(CatalogoValidacao, LogosCoresELicencas) {
    const Json doc{{"formato", "lumora.ia-local.catalogo.v1"},
                   {"logos",
                    {{"Qwen", "logos/qwen-1.webp"},
                     {"a", "logos/A.webp"},
                     {"b", "logos/../b.webp"},
                     {"c", "imgs/c.webp"},
                     {"d", "logos/d.png"},
                     {"e", "logos/e-2.webp"}}},
                   {"familias",
                    Json::array({Json{{"id", "Q"}, {"cor", "  #615ced  "}}, Json{{"id", "R"}, {"cor", "615ced"}},
                                 Json{{"id", "S"}, {"cor", "#615ce"}}, Json{{"id", ""}}, 3})},
                   {"modelos", Json::array()}};
    const CatalogoLido lido = catalogo::lerCatalogoCompleto(json::texto(doc));
    // Owner names become lower-case keys. The other four paths fall out for an upper-case file
    // name, a dot-dot segment, another folder and another extension.
    EXPECT_EQ(lido.logos, (QHash<QString, QString>{{u"qwen"_s, u"logos/qwen-1.webp"_s}, {u"e"_s, u"logos/e-2.webp"_s}}));
    // The family with an empty id and the number 3 are dropped. R and S stay but lose their
    // colour, one for lacking the # and the other for having five digits; spaces around a valid
    // colour are trimmed.
    ASSERT_EQ(lido.familias.size(), 3);
    EXPECT_EQ(lido.familias[0].cor, 0xFF615CEDu);
    EXPECT_FALSE(lido.familias[1].cor);
    EXPECT_FALSE(lido.familias[2].cor);
    EXPECT_FALSE(lido.atualizado);

    EXPECT_TRUE(catalogo::caminhoDeLogoSeguro(u"logos/google-6c4729ccdedc.webp"_s));
    // 81 characters between the folder and the extension is the longest name accepted, as the next
    // check shows; 82 is one too many.
    EXPECT_FALSE(catalogo::caminhoDeLogoSeguro(u"logos/"_s + QString(82, u'a') + u".webp"_s));
    EXPECT_TRUE(catalogo::caminhoDeLogoSeguro(u"logos/"_s + QString(81, u'a') + u".webp"_s));

    for (const char* sim : {"Apache 2.0", "apache-2.0", "MIT", "mit", "bsd-3-clause", "cc-by-4.0", "cc0-1.0", "unlicense"})
        EXPECT_TRUE(catalogo::licencaPermissiva(QString::fromUtf8(sim))) << sim;
    // The whole licence name has to match: mit-x is refused although it starts with mit, and
    // cc-by-4.0 being accepted does not let in version 3.0 or the sa variant. An empty licence
    // does not count as permissive.
    for (const char* nao : {"", "mit-x", "cc-by-3.0", "cc-by-sa-4.0", "llama3", "gemma"})
        EXPECT_FALSE(catalogo::licencaPermissiva(QString::fromUtf8(nao))) << nao;
}

TEST(ModeloParaBaixar, IdaEVoltaNovidadeEDerivados) {
    ModeloParaBaixar m =
        ModeloParaBaixar::fromJson(Json{{"id", "x"},
                                        {"repo", "Org/X"},
                                        {"arquivos", Json::array({Json{{"nome", "X-Q5_K_M.gguf"}, {"tamanho", 7.9},
                                                                       {"sha256", "ABCDEF"}}})},
                                        {"parametrosB", 7},
                                        {"camadas", 28.6},
                                        {"descricao", {{"pt", "olá"}, {"ja", "やあ"}}},
                                        {"criadoEm", "2026-01-01T10:00:00Z"},
                                        {"descoberto", "true"}},
                                   true);
    // Without a nome in the JSON the id takes its place.
    EXPECT_EQ(m.nome, u"x"_s);
    // Fractions are cut, not rounded: 7.9 becomes 7 here, and 28.6 layers become 28 below.
    EXPECT_EQ(m.arquivos[0].tamanho, 7);
    EXPECT_EQ(m.arquivos[0].sha256, u"abcdef"_s);
    EXPECT_EQ(m.camadas, 28);
    // The text "true" is not a boolean, so the flag stays off, and no exception is thrown for it.
    EXPECT_FALSE(m.descoberto);
    EXPECT_EQ(m.autorOuDoRepo(), u"Org"_s);
    EXPECT_EQ(m.descricaoNoIdioma(), u"olá"_s);
    const EspecificacaoDoModelo e = m.especificacao();
    EXPECT_EQ(e.tamanho, 7);
    EXPECT_EQ(e.arquivo, u"X-Q5_K_M.gguf"_s);
    EXPECT_EQ(e.parametrosB, 7.0);

    // Only the day of criadoEm counts; the 10:00 in the input is dropped, so the age is measured
    // from midnight UTC.
    const QDateTime criado(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    // 3,888,000 seconds are exactly 45 days (45 × 86,400), so the entry is new up to and including
    // 2026-02-15 00:00 UTC and no longer one second later. A clock three days behind the creation
    // date still reports it as new.
    EXPECT_TRUE(m.novoEm(criado.addSecs(3'888'000)));
    EXPECT_FALSE(m.novoEm(criado.addSecs(3'888'001)));
    EXPECT_TRUE(m.novoEm(criado.addDays(-3)));

    // Written and read back: the same entry; keys in their order, empty digests left out.
    m.arquivos << ArquivoDoModelo{u"b.gguf"_s, 3, QString()};
    const Json j = m.toJson();
    QStringList chaves;
    for (auto it = j.begin(); it != j.end(); ++it)
        chaves << QString::fromStdString(it.key());
    // Compared as a list, so the order counts too. familia, licenca and licencaUrl are written
    // even though the input had none, while descoberto, which is false, is left out.
    EXPECT_EQ(chaves, (QStringList{u"id"_s, u"nome"_s, u"repo"_s, u"arquivos"_s, u"familia"_s, u"licenca"_s,
                                   u"licencaUrl"_s, u"parametrosB"_s, u"camadas"_s, u"tags"_s, u"descricao"_s,
                                   u"curado"_s, u"criadoEm"_s}));
    EXPECT_FALSE(j["arquivos"][1].contains("sha256"));
    EXPECT_EQ(j["criadoEm"], "2026-01-01");
    EXPECT_EQ(ModeloParaBaixar::fromJson(j, true), m);
    // A missing field is tolerated, but tags given as text or camadas given as a string throws.
    // That is stricter than descoberto, whose wrong type was simply ignored above.
    EXPECT_THROW(ModeloParaBaixar::fromJson(Json{{"id", "y"}, {"tags", "codigo"}}, true), json::ErroDeFormato);
    EXPECT_THROW(ModeloParaBaixar::fromJson(Json{{"id", "y"}, {"camadas", "28"}}, true), json::ErroDeFormato);
}

// Gives each test its own temporary folder, request counter and canned answer. A test sets
// resposta and perhaps the cache file, builds a reader with leitor(), and then checks the models,
// origem and the bytes left on disk.
class FonteDoCatalogo : public ::testing::Test {
protected:
    QTemporaryDir pasta;
    int pedidos = 0;
    // Empty means that the server gave no usable answer, which is different from an answer with
    // empty text.
    std::optional<QString> resposta;
    QString cache() const { return pasta.filePath(u"ia_local/catalogo.json"_s); }
    CatalogoIaLocal leitor() {
        // The fetcher captures the fixture and reads resposta when it is called, so a test may
        // change the answer after building the reader.
        return CatalogoIaLocal(
            [this](QString endereco) -> QCoro::Task<std::optional<QString>> {
                ++pedidos;
                EXPECT_EQ(endereco, CatalogoIaLocal::enderecoDoCatalogo());
                const std::optional<QString> copia = resposta;
                co_return copia;
            },
            cache());
    }
    // Returns void because ASSERT_TRUE leaves the function with a plain return, which would not
    // compile in one that returns a value.
    void gravarCache(const QString& t) {
        // QFile does not create folders, and the ia_local subfolder does not exist in a fresh
        // temporary directory.
        QDir().mkpath(QFileInfo(cache()).path());
        QFile f(cache());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(t.toUtf8());
    }
    QString lerCache() {
        QFile f(cache());
        // The marker keeps a missing file apart from an empty one, which would read as an empty
        // string.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : u"<ausente>"_s;
    }
};

TEST_F(FonteDoCatalogo, ServidorBomGravaOTextoComoVeio) {
    // The spaces and the line break around the JSON are there on purpose: the cache must hold the
    // server's text as it came, and writing the parsed document out again would lose them.
    resposta = u"  "_s + documento(Json::array({entrada(u"s"_s)})) + u"\n"_s;
    CatalogoIaLocal l = leitor();
    EXPECT_EQ(ids(apoio::aguardar(l.carregar())), QStringList{u"s"_s});
    EXPECT_EQ(l.origem, u"servidor"_s);
    EXPECT_EQ(lerCache(), *resposta);
    EXPECT_EQ(pedidos, 1);
    EXPECT_TRUE(CatalogoIaLocal::enderecoDoCatalogo().startsWith(u"https://"_s));
    EXPECT_TRUE(CatalogoIaLocal::enderecoDoCatalogo().endsWith(u"/ia-local/catalogo.json"_s));
}

TEST_F(FonteDoCatalogo, RespostaInutilCaiNoCacheSemReescreverNemApagar) {
    const QString guardado = documento(Json::array({entrada(u"c"_s)}));
    // Four ways to be useless: no answer, another format version, a valid document whose only
    // entry is dropped for having no files, and text that is not JSON. The third shows that an
    // empty list of models counts as a failure instead of replacing a good cache.
    const std::optional<QString> ruins[] = {
        std::nullopt,
        documento(Json::array({entrada(u"s"_s)}), "lumora.ia-local.catalogo.v0"),
        documento(Json::array({Json{{"id", "sem-arquivos"}, {"repo", "a/b"}}})),
        u"<html>"_s,
    };
    for (const auto& r : ruins) {
        // Written again on each round, so every bad answer meets the same cache and a damaged file
        // from one round cannot affect the next.
        gravarCache(guardado);
        resposta = r;
        CatalogoIaLocal l = leitor();
        EXPECT_EQ(ids(apoio::aguardar(l.carregar())), QStringList{u"c"_s});
        EXPECT_EQ(l.origem, u"cache"_s);
        EXPECT_EQ(lerCache(), guardado);
    }
    // Without a usable cache: the built-in copy, and still no cache file written.
    for (const QString& c : {u"{}"_s, documento(Json::array())}) {
        // One cache lacks the format mark and the other is valid but lists no models. Both lead to
        // the 24 built-in models, and the file on disk keeps its text.
        gravarCache(c);
        resposta.reset();
        CatalogoIaLocal l = leitor();
        EXPECT_EQ(apoio::aguardar(l.carregar()).size(), 24);
        EXPECT_EQ(l.origem, u"reserva"_s);
        EXPECT_EQ(lerCache(), c);
    }
    // With no cache file at all the built-in copy is used again, and it is not saved, so a later
    // load cannot mistake it for something the server sent.
    QFile::remove(cache());
    CatalogoIaLocal l = leitor();
    EXPECT_EQ(apoio::aguardar(l.carregar()).size(), 24);
    EXPECT_FALSE(QFile::exists(cache()));
}

// The fetcher records each address and returns a canned answer, so one test covers both the query
// that is sent and the way the hits are read.
TEST(HuggingFaceBusca, ConsultaNaOrdemEAcertosComDono) {
    QStringList enderecos;
    std::optional<QString> resposta = json::texto(Json::array(
        {Json{{"id", "a/b"}, {"downloads", 5}, {"likes", 2}, {"tags", {"gguf", "license:mit", "license:apache-2.0"}}},
         Json{{"modelId", "c/d"}}, Json{{"id", "semdono"}}, 7, Json{{"id", "e/f"}, {"tags", "license:x"}}}));
    CatalogoIaLocal l([&](QString e) -> QCoro::Task<std::optional<QString>> {
        enderecos << e;
        const std::optional<QString> copia = resposta;
        co_return copia;
    });
    // A query of spaces only is answered with an empty list, without any request.
    EXPECT_TRUE(apoio::aguardar(l.buscarNoHuggingFace(u"   "_s)).isEmpty());
    EXPECT_TRUE(enderecos.isEmpty());
    const QList<ResultadoDaBusca> r = apoio::aguardar(l.buscarNoHuggingFace(u"  qwen coder&x=1 "_s));
    ASSERT_EQ(enderecos.size(), 1);
    // The text is trimmed and then percent-encoded. The & and = typed by the user become %26 and
    // %3D, so they stay part of the search and cannot add a parameter of their own.
    EXPECT_EQ(enderecos[0], CatalogoIaLocal::hostDoHuggingFace() +
                                u"/api/models?search=qwen%20coder%26x%3D1&filter=gguf&sort=downloads&direction=-1&limit=30"_s);
    // Three of five survive: the id without an owner and the bare number are dropped, while
    // modelId stands in where id is missing.
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(r[0].id, u"a/b"_s);
    // The first license: tag wins, so mit is taken and apache-2.0 ignored. For the third hit tags
    // is a string instead of a list, which gives an empty licence but keeps the hit.
    EXPECT_EQ(r[0].licenca, u"mit"_s);
    EXPECT_EQ(r[0].downloads, 5);
    EXPECT_EQ(r[0].autor(), u"a"_s);
    EXPECT_EQ(r[1].nome(), u"d"_s);
    EXPECT_EQ(r[2].licenca, QString());
    resposta.reset();
    // A try block instead of EXPECT_THROW, because the message is checked too; ADD_FAILURE catches
    // the case where nothing is thrown.
    try {
        apoio::aguardar(l.buscarNoHuggingFace(u"x"_s));
        ADD_FAILURE();
    } catch (const ErroDeRede& e) {
        EXPECT_STREQ(e.what(), "sem resposta");
    }
    // An answer that is JSON but not a list means no hits, whereas no answer at all throws.
    resposta = u"{\"erro\":1}"_s;
    EXPECT_TRUE(apoio::aguardar(l.buscarNoHuggingFace(u"x"_s)).isEmpty());
}

// The digest sits under lfs, as in the Hugging Face tree listing, and without an oid the whole lfs
// object is left out.
Json arquivoHf(const char* caminho, qint64 tamanho, const char* oid = nullptr) {
    Json e{{"type", "file"}, {"path", caminho}, {"size", tamanho}};
    if (oid) e["lfs"] = Json{{"oid", oid}};
    return e;
}

TEST(HuggingFaceRepositorio, VariantesPartesEProjetoresDeVisao) {
    // The listing is deliberately out of order: the second Q4_K_M shard comes before the first,
    // and the files to be ignored stand between the model files. Vision projectors are skipped in
    // any letter case and in subfolders, and the path that climbs out of the repository is
    // dropped.
    const Json arvore = Json::array({
        arquivoHf("m-Q8_0-00001-of-00003.gguf", 30), arquivoHf("m-Q8_0-00002-of-00003.gguf", 30),
        arquivoHf("m-Q4_K_M-00002-of-00002.gguf", 20, "BB"), arquivoHf("m-Q4_K_M-00001-of-00002.gguf", 25, "AA"),
        arquivoHf("mmproj-m-F16.gguf", 5), arquivoHf("sub/MMPROJ.gguf", 5), arquivoHf("leia.md", 1),
        Json{{"type", "directory"}, {"path", "sub"}}, arquivoHf("sub/m-Q2_K.gguf", 10),
        arquivoHf("outro/m-Q2_K.gguf", 11), arquivoHf("../fora-Q2_K.gguf", 1), arquivoHf("estranho.gguf", 3),
    });
    // Two fallbacks are set up here: the empty license in cardData gives way to the first license:
    // tag, and a license_link that is not a web address gives way to the repository page.
    const Json info{{"gated", "manual"},
                    {"cardData", {{"license", ""}, {"license_link", "LICENSE"}}},
                    {"tags", {"x", "license:apache-2.0", "license:mit"}}};
    const RepositorioHf r = catalogo::lerRepositorioHf(u"Qwen/Qwen3-14B-GGUF"_s, json::texto(info), json::texto(arvore));
    EXPECT_TRUE(r.restrito);
    EXPECT_EQ(r.licenca, u"apache-2.0"_s);
    EXPECT_EQ(r.licencaUrl, CatalogoIaLocal::hostDoHuggingFace() + u"/Qwen/Qwen3-14B-GGUF"_s);
    QStringList rotulos;
    for (const auto& o : r.opcoes)
        rotulos << o.rotulo + u':' + QString::number(o.tamanho());
    // The Q8_0 set lacks its third shard and is left out.
    EXPECT_EQ(rotulos, (QStringList{u"estranho:3"_s, u"Q2_K:10"_s, u"Q2_K:11"_s, u"Q4_K_M:45"_s}));
    const OpcaoDoRepositorio& q4 = r.opcoes[3];
    // Shards are put in the order of their numbers, whatever order the listing had, and their
    // digests are turned to lower case.
    EXPECT_EQ(q4.arquivos[0].nome, u"m-Q4_K_M-00001-of-00002.gguf"_s);
    EXPECT_EQ(q4.arquivos[0].sha256, u"aa"_s);
    EXPECT_EQ(r.opcoes[1].arquivos[0].nome, u"sub/m-Q2_K.gguf"_s);

    const ModeloParaBaixar m = r.paraBaixar(q4);
    // The id is built from the repository and the label in lower case, with the slash turned into
    // two hyphens, so each quantization of a repository gets an id of its own.
    EXPECT_EQ(m.id, u"qwen--qwen3-14b-gguf-q4_k_m"_s);
    EXPECT_EQ(m.nome, u"Qwen3-14B-GGUF Q4_K_M"_s);
    EXPECT_EQ(m.repo, u"Qwen/Qwen3-14B-GGUF"_s);
    EXPECT_FALSE(m.curado);
    EXPECT_EQ(m.tamanho(), 45);

    // gated may be a boolean, null or a string. Any of the strings tried here, manual above and
    // auto now, marks the repository as restricted, while false and null leave it open.
    for (const Json& g : {Json(false), Json(nullptr), Json("auto")}) {
        const RepositorioHf s =
            catalogo::lerRepositorioHf(u"a/b"_s, json::texto(Json{{"gated", g}, {"cardData", {{"license", "mit"}, {"license_link", "https://x/l"}}}}), u"[]"_s);
        EXPECT_EQ(s.restrito, g.is_string());
        EXPECT_EQ(s.licenca, u"mit"_s);
        EXPECT_EQ(s.licencaUrl, u"https://x/l"_s);
    }
    // The two answers have different shapes, an object for the details and a list for the tree,
    // and a swap of either one throws.
    EXPECT_THROW(catalogo::lerRepositorioHf(u"a/b"_s, u"[]"_s, u"[]"_s), json::ErroDeFormato);
    EXPECT_THROW(catalogo::lerRepositorioHf(u"a/b"_s, u"{}"_s, u"{}"_s), json::ErroDeFormato);
}

// One fetcher serves both requests and tells them apart by /tree/ in the address. The details come
// first and the tree second, which the list of addresses below also checks.
TEST(HuggingFaceRepositorio, IdCodificadoNasDuasRequisicoes) {
    QStringList enderecos;
    CatalogoIaLocal l([&](QString e) -> QCoro::Task<std::optional<QString>> {
        enderecos << e;
        co_return e.contains(u"/tree/"_s) ? u"[]"_s : u"{}"_s;
    });
    const RepositorioHf r = apoio::aguardar(l.abrirRepositorio(u"org/m?x=1#y"_s));
    // Encoding applies to the address alone; the result keeps the id as it was given.
    EXPECT_EQ(r.id, u"org/m?x=1#y"_s);
    const QString base = CatalogoIaLocal::hostDoHuggingFace() + u"/api/models/org/m%3Fx%3D1%23y"_s;
    EXPECT_EQ(enderecos, (QStringList{base + u"?expand%5B%5D=gated&expand%5B%5D=cardData&expand%5B%5D=tags"_s,
                                      base + u"/tree/main?recursive=true"_s}));
    // A dot segment stays a name instead of climbing the path.
    enderecos.clear();
    apoio::aguardar(l.abrirRepositorio(u"org/../admin"_s));
    ASSERT_FALSE(enderecos.isEmpty());
    EXPECT_TRUE(enderecos[0].startsWith(CatalogoIaLocal::hostDoHuggingFace() + u"/api/models/org/%2E%2E/admin?"_s));
}

TEST(HuggingFaceRepositorio, ArvoreEmPaginasELinkDaProxima) {
    EXPECT_EQ(CatalogoIaLocal::proximaDoLink(
                  R"(<https://h/x?cursor=2>; rel="next", <https://h/x?c=0>; rel="prev")", u"https://h/x"_s),
              u"https://h/x?cursor=2"_s);
    // A relative link is resolved against the address that was asked, and rel is accepted with or
    // without quotes.
    EXPECT_EQ(CatalogoIaLocal::proximaDoLink(R"(</api/t?cursor=b>; rel=next)", u"https://h/api/t"_s),
              u"https://h/api/t?cursor=b"_s);
    EXPECT_FALSE(CatalogoIaLocal::proximaDoLink(R"(<https://h/p>; rel="prev")", u"https://h/x"_s));
    EXPECT_FALSE(CatalogoIaLocal::proximaDoLink("", u"https://h/x"_s));

    // Against the loopback host: the two shards of a variant come on two pages; a third page
    // on another host is never asked for.
    apoio_ia_local::HfSimulado hf;
    const Json pagina1 = Json::array({arquivoHf("m-Q4_K_M-00001-of-00002.gguf", 10, "aa")});
    const Json pagina2 = Json::array({arquivoHf("m-Q4_K_M-00002-of-00002.gguf", 10, "bb")});
    // The hook sees each request before the simulated host does: true means it has answered, false
    // leaves the request to the host's own handling.
    hf.antes = [&](const servidor_http::PedidoAoServidorHttp& p, servidor_http::RespostaDoServidorHttp* r) {
        if (p.caminho == u"/api/models/o/r"_s) {
            // The first page is recognised by having no cursor. The link it sends adds cursor=2 to
            // the same path, and that request falls through to the next branch.
            r->responder(200, "{}");
        } else if (p.caminho == u"/api/models/o/r/tree/main"_s && !p.consulta.hasQueryItem(u"cursor"_s)) {
            r->definirCabecalho("link", "</api/models/o/r/tree/main?recursive=true&cursor=2>; rel=\"next\"");
            r->responder(200, json::bytes(pagina1));
        } else if (p.caminho == u"/api/models/o/r/tree/main"_s) {
            r->definirCabecalho("link",
                                "<https://outro.exemplo/api/models/o/r/tree/main?cursor=3>; rel=\"next\"");
            r->responder(200, json::bytes(pagina2));
        } else {
            return false;
        }
        return true;
    };
    CatalogoIaLocal leitor;
    const RepositorioHf r = apoio::aguardar(leitor.abrirRepositorio(u"o/r"_s));
    // Either page alone holds an incomplete set, which would be left out. One option of 20 bytes
    // therefore shows that the pages are joined before the shards are grouped.
    ASSERT_EQ(r.opcoes.size(), 1);
    EXPECT_EQ(r.opcoes[0].tamanho(), 20);
    // The details, the first page and the second page.
    EXPECT_EQ(hf.pedidos.size(), 3);

    // A page that is not a list fails the whole reading; a missing page is no answer.
    CatalogoIaLocal comPaginas([](QString) -> QCoro::Task<std::optional<QString>> { co_return u"{}"_s; });
    int paginas = 0;
    // Pages of the tree come through this separate fetcher, while the one given to the constructor
    // answers the details request with an empty object.
    comPaginas.buscadorDePaginas =
        [&paginas](QString) -> QCoro::Task<std::optional<CatalogoIaLocal::Pagina>> {
        ++paginas;
        // The first page is a valid empty list that points to a second page on the same host, so
        // the failure has to come from the second. Returning what was read so far would pass off a
        // partial listing as complete.
        if (paginas == 1)
            co_return CatalogoIaLocal::Pagina{u"[]"_s,
                                              CatalogoIaLocal::hostDoHuggingFace() + u"/api/x?cursor=2"_s};
        co_return CatalogoIaLocal::Pagina{u"{}"_s, std::nullopt};
    };
    EXPECT_THROW(apoio::aguardar(comPaginas.abrirRepositorio(u"a/b"_s)), json::ErroDeFormato);
    // No page at all is a network error, not a format error, so a caller can tell an unreachable
    // host from a malformed answer.
    comPaginas.buscadorDePaginas = [](QString) -> QCoro::Task<std::optional<CatalogoIaLocal::Pagina>> {
        co_return std::nullopt;
    };
    EXPECT_THROW(apoio::aguardar(comPaginas.abrirRepositorio(u"a/b"_s)), ErroDeRede);
}

// The one fetch of the catalogue and the Hugging Face API, against the loopback host.
TEST(BuscaDeVerdade, SoUmDuzentosEmUtf8DentroDoTeto) {
    apoio_ia_local::HfSimulado hf;
    // Read after the simulated host is created, because the address has to lead to it.
    const QString host = CatalogoIaLocal::hostDoHuggingFace();
    hf.arquivos.insert(u"/ok"_s, "{\"olá\":1}");
    // One byte over 16 MiB: 16,777,217 bytes.
    hf.arquivos.insert(u"/grande"_s, QByteArray(16 * 1024 * 1024 + 1, ' '));
    // The byte E1 is á in Latin-1, but in UTF-8 it opens a three-byte sequence that never comes,
    // so the body does not decode.
    hf.arquivos.insert(u"/latin1"_s, "ol\xE1");
    hf.antes = [](const servidor_http::PedidoAoServidorHttp& p, servidor_http::RespostaDoServidorHttp* r) {
        if (p.caminho != u"/desvio"_s) return false;
        // The redirect points to /ok, which exists and would give a good text, so an empty result
        // can only mean that it was not followed.
        r->definirCabecalho("location", "/ok");
        r->responder(302, "");
        return true;
    };
    EXPECT_EQ(apoio::aguardar(CatalogoIaLocal::buscarDeVerdade(host + u"/ok"_s)), u"{\"olá\":1}"_s);
    ASSERT_FALSE(hf.pedidos.isEmpty());
    EXPECT_EQ(hf.pedidos.last().cabecalho("user-agent"), "ChatLumoraIA");
    // Too large, not UTF-8, not found and redirected all end the same way, in an empty optional
    // and not an exception.
    for (const QString& c : {u"/grande"_s, u"/latin1"_s, u"/nada"_s, u"/desvio"_s})
        EXPECT_FALSE(apoio::aguardar(CatalogoIaLocal::buscarDeVerdade(host + c))) << c.toStdString();
    // Only the direct request at the start reached /ok; a second one would mean that /desvio had
    // been followed.
    EXPECT_TRUE(hf.pedidosDoArquivo(u"/ok"_s).size() == 1);
    // Clear http is never asked.
    const qsizetype antes = hf.pedidos.size();
    EXPECT_FALSE(apoio::aguardar(CatalogoIaLocal::buscarDeVerdade(u"http://imagens.lumora.teste/ok"_s)));
    EXPECT_EQ(hf.pedidos.size(), antes);
}

} // namespace
