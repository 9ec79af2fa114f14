/*
 * Checks how an external executor's configuration is parsed and how the catalogue of them is kept
 * in a JSON file. Parsing goes through fromJson, whose json::ErroDeFormato text is compared word
 * for word. The catalogue cases save or remove entries, then reload the file or read its bytes, so
 * memory and disk are both checked. A file that cannot be accepted is set aside, and a write that
 * fails must leave the in-memory table as it was.
 */
#include "core/tarefas/executor_externo.h"
#include "plataforma/pastas.h"

#include "apoio/tarefa.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Returns an empty string when the entry parses, otherwise the error text without its
// "FormatException: " prefix. Another exception type is not caught here and fails the calling
// test.
QString erroDe(const Json& j) {
    try {
        ConfiguracaoExecutorExterno::fromJson(j);
        return {};
    } catch (const json::ErroDeFormato& e) {
        return QString::fromUtf8(e.what()).remove(u"FormatException: "_s);
    }
}

TEST(ConfiguracaoExecutorExterno, ValidatesIdNameAndAnEncryptedOrLocalEndpoint) {
    const struct {
        Json entrada;
        // Empty means the entry must be accepted, matching what erroDe returns on success.
        const char* erro;
    } casos[] = {
        {{{"id", "ci-1"}, {"name", "CI"}, {"endpoint", "https://ci.exemplo.com/x"}}, ""},
        {{{"id", "ci-1"}, {"name", "CI"}, {"endpoint", "http://127.0.0.1:8080/x"}}, ""},
        {{{"id", "ci-1"}, {"name", "CI"}, {"endpoint", "http://localhost/x"}}, ""},
        {{{"id", "ci-1"}, {"name", "CI"}, {"endpoint", "http://ci.exemplo.com/x"}},
         "Executor externo exige HTTPS; HTTP só é aceito no próprio aparelho."},
        {{{"id", "ci-1"}, {"name", "CI"}, {"endpoint", "ftp://ci.exemplo.com/x"}},
         "Executor externo exige HTTPS; HTTP só é aceito no próprio aparelho."},
        {{{"id", "Ci-1"}, {"name", "CI"}, {"endpoint", "https://ci.exemplo.com"}},
         "ID de executor inválido."},
        {{{"id", "ab"}, {"name", "CI"}, {"endpoint", "https://ci.exemplo.com"}}, "ID de executor inválido."},
        {{{"id", "-ab"}, {"name", "CI"}, {"endpoint", "https://ci.exemplo.com"}}, "ID de executor inválido."},
        {{{"id", "ci-1"}, {"name", "  "}, {"endpoint", "https://ci.exemplo.com"}},
         "Executor sem nome ou endpoint."},
        {{{"id", "ci-1"}, {"name", "CI"}}, "Executor sem nome ou endpoint."},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(json::compacto(k.entrada));
        EXPECT_EQ(erroDe(k.entrada), QString::fromUtf8(k.erro));
    }
}

TEST(ConfiguracaoExecutorExterno, RoundTripsItsFiveKeys) {
    const auto c = ConfiguracaoExecutorExterno::fromJson(Json{{"id", " ci-1 "},
                                                              {"name", "CI"},
                                                              {"endpoint", "https://ci.exemplo.com/x"},
                                                              {"vaultReference", "ci"},
                                                              {"networkAllowed", "true"}});
    // The spaces around " ci-1 " are trimmed before the id is checked and stored.
    EXPECT_EQ(c.id, u"ci-1"_s);
    // Only the boolean true allows the network.
    EXPECT_FALSE(c.networkAllowed);
    // Comparing the compact text pins the order of the keys as well as their values.
    EXPECT_EQ(
        json::compacto(c.toJson()),
        R"({"id":"ci-1","name":"CI","endpoint":"https://ci.exemplo.com/x","vaultReference":"ci","networkAllowed":false})");
    // Works on a copy so c keeps its reference. A cleared reference must drop the key instead of
    // writing an empty string.
    auto semCofre = c;
    semCofre.vaultReference.clear();
    EXPECT_FALSE(semCofre.toJson().contains("vaultReference"));
}

// GoogleTest builds a new fixture for each case, so the in-memory table starts fresh, while the
// file path is the same for all of them. A case that depends on the file's contents has to write
// or remove it first.
class Catalogo : public testing::Test {
protected:
    CatalogoExecutoresExternos& cat() { return _catalogo; }
    // Replaces the catalogue file with raw bytes, bypassing the catalogue's own validation. The
    // file is closed when f leaves scope, so the bytes are on disk before the caller loads them. A
    // failed ASSERT_TRUE leaves just this helper; the calling test goes on.
    static void escrever(const QByteArray& conteudo) {
        QDir().mkpath(QFileInfo(CatalogoExecutoresExternos::arquivoParaTeste()).absolutePath());
        QFile f(CatalogoExecutoresExternos::arquivoParaTeste());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(conteudo);
    }
    // Lists the catalogue file and its neighbours whose names begin with the same name, which is
    // how the ".corrupt-" copies are found.
    static QStringList deixadosDeLado() {
        const QFileInfo arquivo(CatalogoExecutoresExternos::arquivoParaTeste());
        return QDir(arquivo.absolutePath()).entryList({arquivo.fileName() + u"*"_s}, QDir::Files);
    }

private:
    // A catalogue of the case's own, over the program's file.
    CatalogoExecutoresExternos _catalogo;
};

TEST_F(Catalogo, SavesReplacesRemovesAndReadsBackInOrder) {
    const auto ci = ConfiguracaoExecutorExterno::fromJson(
        Json{{"id", "ci-1"}, {"name", "CI"}, {"endpoint", "https://ci.exemplo.com"}});
    apoio::aguardar(cat().salvar(ci));
    // The caller gives just the address, which is trimmed; the id, name and vault reference come
    // from the catalogue.
    const auto nuvem = apoio::aguardar(cat().registrarNuvemDaCasa(u" https://nuvem.exemplo.com/exec "_s));
    EXPECT_EQ(
        json::compacto(nuvem.toJson()),
        R"({"id":"talvex-nuvem","name":"Nuvem Talvex","endpoint":"https://nuvem.exemplo.com/exec","vaultReference":"talvex-nuvem","networkAllowed":false})");
    // The house cloud moved: its entry is replaced in place.
    apoio::aguardar(cat().registrarNuvemDaCasa(u"https://outra.exemplo.com"_s));
    // Connected after the earlier saves, so the count covers the removal of an unknown id alone,
    // which must announce nothing.
    int avisos = 0;
    QObject::connect(&cat(), &CatalogoExecutoresExternos::mudou, &cat(), [&] { ++avisos; });
    apoio::aguardar(cat().remover(u"nao-existe"_s));
    EXPECT_EQ(avisos, 0);

    // Reloading makes the next checks read what was written to disk. Three saves leave two entries
    // because the second cloud registration reused the id of the first.
    apoio::aguardar(cat().carregar());
    ASSERT_EQ(cat().itens().size(), 2);
    EXPECT_EQ(cat().itens()[0].id, u"ci-1"_s);
    EXPECT_EQ(cat().porId(u"talvex-nuvem"_s)->endpoint.toString(), u"https://outra.exemplo.com"_s);
    apoio::aguardar(cat().remover(u"ci-1"_s));
    apoio::aguardar(cat().carregar());
    EXPECT_EQ(cat().itens().size(), 1);
    EXPECT_FALSE(cat().porId(u"ci-1"_s));
    // The lambda holds a reference to the local avisos, which dies before the fixture's catalogue
    // does, so the connection is cut here.
    QObject::disconnect(&cat(), nullptr, &cat(), nullptr);

    // A configuration that does not validate is never stored.
    auto ruim = ci;
    // Setting the field directly skips fromJson, so salvar itself has to refuse the plain HTTP
    // address.
    ruim.endpoint = QUrl(u"http://ci.exemplo.com"_s);
    EXPECT_THROW(apoio::aguardar(cat().salvar(ruim)), json::ErroDeFormato);
    EXPECT_EQ(cat().itens().size(), 1);
}

TEST_F(Catalogo, AnIncompatibleOrPartlyBadFileIsSetAsideAndTheCatalogueStartsEmpty) {
    // An unknown schema, a repeated id, one invalid entry beside a valid one, and text that is not
    // JSON. In the middle two the valid ci-1 is dropped too: the file is accepted whole or not at
    // all.
    const QByteArray casos[] = {
        R"({"schema":"outro","executors":[]})",
        R"({"schema":"lumora.executor-catalog.v1","executors":[
            {"id":"ci-1","name":"CI","endpoint":"https://ci.exemplo.com"},
            {"id":"ci-1","name":"CI 2","endpoint":"https://ci2.exemplo.com"}]})",
        R"({"schema":"lumora.executor-catalog.v1","executors":[
            {"id":"ci-1","name":"CI","endpoint":"https://ci.exemplo.com"},
            {"id":"ci-2","name":"CI","endpoint":"http://ci.exemplo.com"}]})",
        "{não é json",
    };
    for (const QByteArray& conteudo : casos) {
        SCOPED_TRACE(conteudo.toStdString());
        // Clears copies left by the previous case, so the count of exactly one below belongs to
        // this load.
        QDir(QFileInfo(CatalogoExecutoresExternos::arquivoParaTeste()).absolutePath()).removeRecursively();
        escrever(conteudo);
        apoio::aguardar(cat().carregar());
        EXPECT_TRUE(cat().itens().isEmpty());
        // A copy is kept aside for inspection; the next save replaces the file itself.
        const QStringList arquivos = deixadosDeLado();
        EXPECT_EQ(arquivos.filter(u".corrupt-"_s).size(), 1) << arquivos.join(u", "_s).toStdString();
    }
    // Items that are not objects are skipped.
    escrever(R"({"schema":"lumora.executor-catalog.v1","executors":[1,
        {"id":"ci-1","name":"CI","endpoint":"https://ci.exemplo.com"}]})");
    apoio::aguardar(cat().carregar());
    EXPECT_EQ(cat().itens().size(), 1);
}

TEST_F(Catalogo, TheFileIsTheTableInOrderAndAFailedWriteChangesNothing) {
    const QString arquivo = CatalogoExecutoresExternos::arquivoParaTeste();
    // The "<ausente>" marker tells a file that cannot be opened from one that is empty.
    const auto lerArquivo = [&arquivo] {
        QFile f(arquivo);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
    };
    // The folder is made when missing.
    QDir(QFileInfo(arquivo).absolutePath()).removeRecursively();
    apoio::aguardar(cat().persistirParaTeste());
    EXPECT_EQ(lerArquivo(), R"({"schema":"lumora.executor-catalog.v1","executors":[]})");

    const auto a = ConfiguracaoExecutorExterno::fromJson(
        Json{{"id", "ci-a"}, {"name", "A"}, {"endpoint", "https://a.exemplo.com"}});
    const auto b = ConfiguracaoExecutorExterno::fromJson(Json{
        {"id", "ci-b"}, {"name", "B"}, {"endpoint", "https://b.exemplo.com"}, {"vaultReference", "cofre-b"}});
    apoio::aguardar(cat().salvar(a));
    apoio::aguardar(cat().salvar(b));
    auto a2 = a;
    a2.name = u"A2"_s;
    apoio::aguardar(cat().salvar(a2));
    // Replacing keeps the place; an empty vault reference writes no key.
    EXPECT_EQ(
        lerArquivo(),
        R"({"schema":"lumora.executor-catalog.v1","executors":[{"id":"ci-a","name":"A2","endpoint":"https://a.exemplo.com","networkAllowed":false},{"id":"ci-b","name":"B","endpoint":"https://b.exemplo.com","vaultReference":"cofre-b","networkAllowed":false}]})");

    // A write that cannot replace the file (a folder stands in its place) leaves the table
    // as the file is: unchanged, for saving and removing alike.
    const QByteArray antes = lerArquivo();
    // With a folder at the file's path the write cannot complete, whatever permissions the test
    // runs with.
    ASSERT_TRUE(QFile::remove(arquivo));
    ASSERT_TRUE(QDir().mkpath(arquivo));
    auto c = a;
    c.id = u"ci-c"_s;
    EXPECT_ANY_THROW(apoio::aguardar(cat().salvar(c)));
    EXPECT_FALSE(cat().porId(u"ci-c"_s));
    // Here a still carries the name "A" while the table holds "A2", so a replacement kept in
    // memory after the failed write would show up as "A".
    EXPECT_ANY_THROW(apoio::aguardar(cat().salvar(a)));
    EXPECT_EQ(cat().porId(u"ci-a"_s)->name, u"A2"_s);
    EXPECT_ANY_THROW(apoio::aguardar(cat().remover(u"ci-b"_s)));
    EXPECT_TRUE(cat().porId(u"ci-b"_s));
    EXPECT_EQ(cat().itens().size(), 2);
    // Frees the path again, so a later case can create the file there.
    ASSERT_TRUE(QDir(arquivo).removeRecursively());
    EXPECT_FALSE(antes.isEmpty());
}

} // namespace
