/*
 * Exercises the messaging store on real SQLite files in a temporary folder, with the key held by
 * an in-memory secret store. The fixture points the store at that folder, tests open an account
 * through abrir() and wait on its coroutines, and many look beneath the API with raw SQL on
 * conexao() or by reading the file's bytes. One store is open at a time for the whole process, so
 * a test that wants a true reopening must call fechar() first. Crash behaviour is checked by
 * running this same executable as a second process and killing it.
 */
#include "mensagens/banco/banco_mensagens.h"

#include "apoio/cofre_na_memoria.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "core/base/cifra.h"
#include "core/portas/chaves_da_fila.h"
#include "data/store.h"
#include "mensagens/banco/cripto_mensagens.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <sys/types.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;
using db_desktop::parametros;

namespace {

// Environment variables through which the kill test hands its child the folder and the key. The
// folder variable is also the switch: without it the child test skips itself in a normal run.
constexpr char kVarPasta[] = "LUMORA_TESTE_MENSAGENS_PASTA";
constexpr char kVarChave[] = "LUMORA_TESTE_MENSAGENS_CHAVE";

const QString kWhats = u"whatsapp:1"_s;
const QString kSite = u"site:cw.2.3"_s;

// A customer's message, since minha keeps its default. The origin follows the account's prefix, so
// kSite gives "site" and any other account "webhook".
MensagemMsg entrada(const QString& conta, const QString& conversa, const QString& id, qint64 ts,
                    const QString& texto = u"oi"_s) {
    MensagemMsg m;
    m.conta_id = conta;
    m.conversa_id = conversa;
    m.id = id;
    m.ts = ts;
    m.origem = conta.startsWith(u"site:") ? u"site"_s : u"webhook"_s;
    m.texto = texto;
    return m;
}

// Built on entrada() and then turned into a staff answer. The default author "eu" is the id the
// tests also pass to gravarMensagem as the current user, so it counts as our own answer; another
// id makes it a colleague's.
MensagemMsg daEquipe(const QString& conta, const QString& conversa, const QString& id, qint64 ts,
                     const QString& por = u"eu"_s) {
    MensagemMsg m = entrada(conta, conversa, id, ts, u"resposta"_s);
    m.origem = u"app"_s;
    m.minha = true;
    m.autor_tipo = u"humano"_s;
    m.por_id = por;
    return m;
}

// Pads the number to eight decimal digits, so opId(1) is
// cw-op:00000001-1111-4111-8111-111111111111. The part after the colon has no letters, so
// upper-casing an id changes only its prefix.
QString opId(int n) {
    return u"cw-op:%1-1111-4111-8111-111111111111"_s.arg(n, 8, 10, QLatin1Char('0'));
}

// Shared by the four suites through the aliases below, which give each group of tests its own name
// for filtering without a class of its own.
class BancoMensagensTeste : public ::testing::Test {
protected:
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        ASSERT_TRUE(pasta.isValid());
        BancoMensagens::definirPastaParaTeste(pasta.path());
    }
    // The store is closed while its folder still exists: pasta is a member, so the directory is
    // removed only after TearDown has run.
    void TearDown() override {
        aguardar(BancoMensagens::fechar());
        BancoMensagens::definirPastaParaTeste(std::nullopt);
    }
    // The cast is unchecked and holds only while the current store was built with a
    // CofreNaMemoria, as the tests in this fixture rely on after abrirStoreDeTeste().
    apoio::CofreNaMemoria& cofre() { return static_cast<apoio::CofreNaMemoria&>(servicos::store().cofre()); }
    // Returns the store already open when the account is the same, so calling it twice is not a
    // reopening. An opening error comes out of aguardar() as an exception.
    std::shared_ptr<BancoMensagens> abrir(const QString& conta = u"u1"_s) {
        return aguardar(BancoMensagens::de(servicos::store(), conta));
    }
    QString arquivo(const QString& conta = u"u1"_s) const {
        return QDir(pasta.path()).filePath(BancoMensagens::nomeDeParaTeste(conta) + u".db");
    }
    QString nomeDaChave(const QString& conta = u"u1"_s) const {
        return u"mensagens_chave_"_s + BancoMensagens::nomeDeParaTeste(conta);
    }
    static qint64 inteiro(BancoMensagens& b, const QString& sql, db_desktop::Parametros p = {}) {
        return aguardar(b.conexao().valor(sql, std::move(p))).toLongLong();
    }
    QTemporaryDir pasta;
};

using BancoMensagensArquivos = BancoMensagensTeste;
using BancoMensagensLeituras = BancoMensagensTeste;
using BancoMensagensEscritas = BancoMensagensTeste;
using BancoMensagensDanos = BancoMensagensTeste;

} // namespace

// ---- Files, schema and opening

TEST_F(BancoMensagensArquivos, NamedByTheAccountsDigestWithItsSchema) {
    const auto b = abrir();
    // The name is the first 24 hex digits of the SHA-256 of a fixed prefix and the account, so the
    // account id itself never shows in the folder.
    EXPECT_EQ(BancoMensagens::nomeDeParaTeste(u"u1"_s), cifra::sha256Hex("lumora-mensagens|u1").left(24));
    EXPECT_TRUE(QFile::exists(arquivo()));
    EXPECT_EQ(inteiro(*b, u"PRAGMA user_version"_s), 1);
    QStringList objetos;
    for (const Linha& l : aguardar(b->conexao().consultar(
             u"SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY name"_s)))
        objetos << l.formaDeTexto(u"name");
    // sqlite_master lists indexes as well as tables. SQLite's automatic indexes for primary keys
    // have names starting with sqlite_, which the query leaves out, and the sorting makes the
    // comparison exact.
    EXPECT_EQ(objetos, (QStringList{u"aprendizados_propostos"_s, u"conversas"_s, u"estados_site"_s,
                                    u"mensagens"_s, u"mensagens_conversa"_s}));
    // One character apart: another file and another key.
    EXPECT_NE(BancoMensagens::nomeDeParaTeste(u"u2"_s), BancoMensagens::nomeDeParaTeste(u"u1"_s));
    const auto outro = abrir(u"u2"_s);
    EXPECT_TRUE(QFile::exists(arquivo(u"u2"_s)));
    EXPECT_NE(cofre().itens.value(nomeDaChave(u"u2"_s)), cofre().itens.value(nomeDaChave()));
    // 32 key bytes are 256 bits, and base64 carries 6 bits per character, so without padding the
    // text takes 43 characters.
    EXPECT_EQ(cofre().itens.value(nomeDaChave()).size(), 43);
    // No key file where the secret store keeps the key.
    EXPECT_TRUE(QDir(pasta.path()).entryList({u"*.chave"_s}).isEmpty());
}

TEST_F(BancoMensagensArquivos, AnOlderDatabaseGetsTheLaterTablesAndKeepsItsRows) {
    {
        // Builds the older file by hand at the path the store will use. It already has
        // user_version 1, the number a new database gets too, so the version can't be what tells
        // the opening that two tables are absent.
        auto db = aguardar(db_desktop::Conexao::abrir(arquivo(), false));
        aguardar(db.executar(
            u"CREATE TABLE conversas (conta_id TEXT NOT NULL, conversa_id TEXT NOT NULL, ultimo_em INTEGER "
            u"NOT NULL "
            u"DEFAULT 0, nao_lidas INTEGER NOT NULL DEFAULT 0, ultima_entrada_em INTEGER NOT NULL DEFAULT 0, "
            u"ultima_entrada_id TEXT NOT NULL DEFAULT '', meta_c TEXT NOT NULL DEFAULT '', PRIMARY KEY "
            u"(conta_id, "
            u"conversa_id));"
            u"CREATE TABLE mensagens (conta_id TEXT NOT NULL, conversa_id TEXT NOT NULL, id TEXT NOT NULL, "
            u"ts INTEGER "
            u"NOT NULL, minha INTEGER NOT NULL DEFAULT 0, interna INTEGER NOT NULL DEFAULT 0, status TEXT "
            u"NOT NULL "
            u"DEFAULT '', dados_c TEXT NOT NULL DEFAULT '', PRIMARY KEY (conta_id, id));"
            u"INSERT INTO conversas (conta_id, conversa_id, ultimo_em, nao_lidas) VALUES ('whatsapp:1', "
            u"'55', 9, 2);"
            u"PRAGMA user_version = 1"_s));
        // The handmade connection is closed before the store opens the same file, so the two never
        // hold it together.
        aguardar(db.fechar());
    }
    const auto b = abrir();
    EXPECT_EQ(
        inteiro(
            *b,
            u"SELECT count(*) FROM sqlite_master WHERE name IN ('estados_site', 'aprendizados_propostos')"_s),
        2);
    const auto c = aguardar(b->conversa(kWhats, u"55"_s));
    ASSERT_TRUE(c);
    // The count comes from a plain column and must survive. The old row's meta_c is empty, so the
    // state falls back to the default, "aberta".
    EXPECT_EQ(c->nao_lidas, 2);
    EXPECT_EQ(c->estado, u"aberta"_s);
}

TEST_F(BancoMensagensArquivos, ConcurrentCallersShareOneOpening) {
    // Both calls are made before either is awaited. QCoro tasks start running when called, so the
    // second request finds the first opening under way.
    auto t1 = BancoMensagens::de(servicos::store(), u"A"_s);
    auto t2 = BancoMensagens::de(servicos::store(), u"A"_s);
    const auto a = aguardar(std::move(t1));
    const auto b = aguardar(std::move(t2));
    EXPECT_EQ(a.get(), b.get());
    // The vault logs its operations. A single read of the key shows that the opening itself was
    // shared, not just that both callers ended up with the same object.
    EXPECT_EQ(cofre().operacoes.count(u"ler "_s + nomeDaChave(u"A"_s)), 1);
    EXPECT_EQ(abrir(u"A"_s).get(), a.get());
}

TEST_F(BancoMensagensArquivos, AnotherAccountWaitsThenClosesTheFirst) {
    // B is requested while A may still be opening. A's caller must still receive A's store, even
    // though it is closed as soon as B takes its place.
    auto tA = BancoMensagens::de(servicos::store(), u"A"_s);
    auto tB = BancoMensagens::de(servicos::store(), u"B"_s);
    const auto a = aguardar(std::move(tA));
    const auto b = aguardar(std::move(tB));
    EXPECT_EQ(a->conta(), u"A"_s);
    EXPECT_EQ(b->conta(), u"B"_s);
    EXPECT_EQ(BancoMensagens::aberto().get(), b.get());
    // A's database is closed: its next statement fails.
    EXPECT_ANY_THROW(aguardar(a->conversa(kWhats, u"1"_s)));
    EXPECT_NO_THROW(aguardar(b->conversa(kWhats, u"1"_s)));
}

TEST_F(BancoMensagensArquivos, ReopeningAfterCloseBuildsAFreshStore) {
    const auto a = abrir();
    ASSERT_TRUE(aguardar(a->gravarMensagem(entrada(kWhats, u"55"_s, u"w1"_s, 10), u"eu"_s)));
    aguardar(BancoMensagens::fechar());
    EXPECT_EQ(BancoMensagens::aberto(), nullptr);
    const auto b = abrir();
    // The first store is still held by a, so its address can't have been reused and different
    // pointers really mean different objects.
    EXPECT_NE(a.get(), b.get());
    const auto m = aguardar(b->mensagem(kWhats, u"w1"_s));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->texto, u"oi"_s);
}

TEST_F(BancoMensagensArquivos, AccountDeletionIsWholeAndTouchesNoOtherAccount) {
    const auto b = abrir();
    for (const QString& conta : {kSite, u"site:cw.2.6"_s}) {
        // A message creates a row in mensagens and one in conversas. With the website state and
        // the proposed learning below, each account has exactly one row in each of the four
        // tables.
        aguardar(b->gravarMensagem(entrada(conta, u"7"_s, conta + u"-m"_s, 10), u"eu"_s));
        aguardar(b->aplicarEstadoSite(Json{{"conta", json::js(conta)}, {"conversa", "7"}, {"revisao", 1}}));
        aguardar(b->guardarAprendizadoProposto(
            Json{{"id", json::js(conta + u"-p"_s)}, {"conta", json::js(conta)}}));
    }
    EXPECT_EQ(aguardar(b->contasGuardadas()), (QSet<QString>{kSite, u"site:cw.2.6"_s}));
    aguardar(b->apagarConta(kSite));
    for (const QString& tabela :
         {u"mensagens"_s, u"conversas"_s, u"estados_site"_s, u"aprendizados_propostos"_s}) {
        // A table name can't be a bound parameter, so it is put into the SQL text; the account is
        // bound. The second query shows that the neighbouring account, whose id differs in one
        // character, kept its row.
        EXPECT_EQ(inteiro(*b, u"SELECT count(*) FROM %1 WHERE conta_id = ?"_s.arg(tabela), parametros(kSite)),
                  0);
        EXPECT_EQ(inteiro(*b, u"SELECT count(*) FROM %1 WHERE conta_id = 'site:cw.2.6'"_s.arg(tabela)), 1);
    }
    EXPECT_EQ(aguardar(b->contasGuardadas()), (QSet<QString>{u"site:cw.2.6"_s}));
}

TEST_F(BancoMensagensArquivos, ContentIsUnreadableAtRest) {
    const auto b = abrir();
    MensagemMsg m = entrada(kWhats, u"55"_s, u"w1"_s, 10, u"senha-do-cofre-8841"_s);
    m.por_nome = u"Ana Confidencial"_s;
    ASSERT_TRUE(aguardar(b->gravarMensagem(m, u"eu"_s, {}, true, u"Cliente Sigiloso"_s)));
    aguardar(b->guardarRascunho(kWhats, u"55"_s, u"rascunho-privado-1234"_s));
    // Closed before the raw bytes are read, so the file is looked at with no connection still
    // working on it.
    aguardar(BancoMensagens::fechar());
    QFile f(arquivo());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bruto = f.readAll();
    // The last two entries are not message content: "webhook" is the origin entrada() sets, and
    // "nome_perfil" is a metadata field name. Finding neither shows that the structure is sealed
    // along with the values.
    for (const char* claro : {"senha-do-cofre-8841", "Ana Confidencial", "Cliente Sigiloso",
                              "rascunho-privado-1234", "webhook", "nome_perfil"})
        EXPECT_FALSE(bruto.contains(claro)) << claro;
    // The key is nowhere on disk either.
    const QByteArray chave = cofre().itens.value(nomeDaChave()).toUtf8();
    EXPECT_FALSE(bruto.contains(chave));
    EXPECT_TRUE(QDir(pasta.path()).entryList({u"*.chave"_s}).isEmpty());
}

// ---- Damage, wrong keys and crashes

TEST_F(BancoMensagensDanos, AnotherKeyRefusesToOpenAndLeavesTheRows) {
    auto b = abrir();
    for (int i = 0; i < 3; ++i)
        aguardar(b->gravarMensagem(entrada(kWhats, u"55"_s, u"w%1"_s.arg(i), 10 + i), u"eu"_s));
    // The test gives up its own reference before closing, so nothing here keeps the old store
    // alive through the attempts that follow.
    b.reset();
    aguardar(BancoMensagens::fechar());
    const QString certa = cofre().itens.value(nomeDaChave());

    // A well-formed key of the right length that is simply not the one the rows were sealed with.
    // The opening must notice this rather than show three empty messages.
    cofre().itens[nomeDaChave()] = ChavesDaFila::b64(cifra::aleatorios(32));
    EXPECT_THROW(abrir(), ChaveDasMensagensIlegivel);
    EXPECT_EQ(BancoMensagens::aberto(), nullptr);
    // An unreadable kept key is not replaced while the database holds sealed rows.
    cofre().itens[nomeDaChave()] = ChavesDaFila::b64(QByteArray(16, 'x'));
    // 16 bytes where a key has 32. The check after it compares the vault entry, because writing a
    // new key over it would hide the cause and leave the rows sealed under a key nobody has.
    EXPECT_THROW(abrir(), ChaveDasMensagensIlegivel);
    EXPECT_EQ(cofre().itens.value(nomeDaChave()), ChavesDaFila::b64(QByteArray(16, 'x')));
    cofre().itens.remove(nomeDaChave());
    EXPECT_THROW(abrir(), ChaveDasMensagensIlegivel);
    // A missing key is treated like a wrong one when sealed rows exist: the opening fails and
    // creates no replacement.
    EXPECT_FALSE(cofre().itens.contains(nomeDaChave()));

    cofre().itens[nomeDaChave()] = certa;
    b = abrir();
    // With the right key back all three rows read, so none of the refused openings changed the
    // data.
    EXPECT_EQ(aguardar(b->mensagens(kWhats, u"55"_s, 10)).size(), 3u);
}

TEST_F(BancoMensagensDanos, UnavailableSecretStoreFailsClearly) {
    auto b = abrir();
    b.reset();
    aguardar(BancoMensagens::fechar());
    cofre().falharLeituras = true;
    // A try block instead of EXPECT_THROW because the message matters too: it must be the one for
    // an unavailable vault, so that it isn't taken for a lost key.
    try {
        abrir();
        ADD_FAILURE() << "abriu sem a chave";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), banco_mensagens::cofreIndisponivel());
    }
    // The next call tries again.
    cofre().falharLeituras = false;
    EXPECT_NO_THROW(abrir());
}

TEST_F(BancoMensagensDanos, AFileThatIsNoDatabaseFailsAndStaysAsItWas) {
    // Opened once normally so that the key and the file exist; only then is the file's content
    // replaced.
    abrir();
    aguardar(BancoMensagens::fechar());
    // SQLite recognises a database by the text at the start of its header. 8192 equal bytes have
    // no such header, so the file is refused as not being a database.
    const QByteArray lixo(8192, '\x5a');
    {
        QFile f(arquivo());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(lixo);
    }
    EXPECT_THROW(abrir(), db_desktop::ErroSqlite);
    // The second attempt must fail in the same way. If the first had deleted or recreated the
    // file, this one would open an empty database and the old content would be gone.
    EXPECT_THROW(abrir(), db_desktop::ErroSqlite);
    QFile f(arquivo());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), lixo);
}

TEST_F(BancoMensagensDanos, ATamperedOrTruncatedRowReadsEmptyAndSparesTheOthers) {
    const auto b = abrir();
    for (int i = 0; i < 3; ++i)
        aguardar(b->gravarMensagem(entrada(kWhats, u"55"_s, u"w%1"_s.arg(i), 10 + i, u"texto %1"_s.arg(i)),
                                   u"eu"_s));
    // Takes the sealed text straight from the column, so the damage is done to what is stored and
    // the store has no part in it.
    QString selado =
        aguardar(b->conexao().valor(u"SELECT dados_c FROM mensagens WHERE id = 'w0'"_s)).toString();
    // One character is swapped for another: an A becomes B, anything else becomes A. The value
    // therefore differs for sure and keeps its length, while w1 below is cut to 30 characters
    // instead.
    selado[20] = selado[20] == u'A' ? u'B' : u'A';
    aguardar(
        b->conexao().executar(u"UPDATE mensagens SET dados_c = ? WHERE id = 'w0'"_s, parametros(selado)));
    aguardar(
        b->conexao().executar(u"UPDATE mensagens SET dados_c = substr(dados_c, 1, 30) WHERE id = 'w1'"_s));
    // The order and the ids come from plain columns, so damaged rows keep their place. Their
    // sealed part falls back to defaults: no text, and the type "text".
    const auto lidas = aguardar(b->mensagens(kWhats, u"55"_s, 10));
    ASSERT_EQ(lidas.size(), 3u);
    EXPECT_EQ(lidas[0].texto, QString());
    EXPECT_EQ(lidas[0].tipo, u"text"_s);
    EXPECT_EQ(lidas[1].texto, QString());
    EXPECT_EQ(lidas[2].texto, u"texto 2"_s);

    // Damaged metadata reads as defaults and does not block the next writes.
    aguardar(b->conexao().executar(u"UPDATE conversas SET meta_c = 'AAAA' || substr(meta_c, 5)"_s));
    // The statement before this replaced the first four characters of each meta_c, since substr
    // counts from 1. This write therefore has to start from default metadata.
    aguardar(b->guardarRascunho(kWhats, u"55"_s, u"novo"_s));
    ASSERT_TRUE(aguardar(b->gravarMensagem(entrada(kWhats, u"55"_s, u"w9"_s, 99, u"depois"_s), u"eu"_s)));
    const auto c = aguardar(b->conversa(kWhats, u"55"_s));
    ASSERT_TRUE(c);
    // The draft was saved over damaged metadata and then went through a message write, so finding
    // both values shows that the row was repaired by ordinary writes and not reset again.
    EXPECT_EQ(c->rascunho, u"novo"_s);
    EXPECT_EQ(c->previa, u"depois"_s);

    // A website state row that no longer opens counts as absent: the conversation still reads.
    aguardar(b->gravarMensagem(entrada(kSite, u"5"_s, u"s1"_s, 10), u"eu"_s));
    aguardar(b->aplicarEstadoSite(
        Json{{"conta", json::js(kSite)}, {"conversa", "5"}, {"revisao", 3}, {"arquivada", true}}));
    ASSERT_TRUE(aguardar(b->conversa(kSite, u"5"_s))->arquivada_site);
    // Dropping the first character leaves a value that can't be opened. The archived flag lived
    // only in that state, so the conversation goes back to not archived while its message still
    // supplies the preview.
    aguardar(b->conexao().executar(u"UPDATE estados_site SET dados_c = substr(dados_c, 2)"_s));
    const auto site = aguardar(b->conversa(kSite, u"5"_s));
    ASSERT_TRUE(site);
    EXPECT_FALSE(site->arquivada_site);
    EXPECT_EQ(site->previa, u"oi"_s);
}

TEST_F(BancoMensagensDanos, AHugeFieldRoundTrips) {
    const auto b = abrir();
    QString enorme;
    enorme.reserve(4 << 20);
    // Whole lines are added until the text has at least 4,194,304 UTF-16 units. Accents and the
    // emoji, which takes two units in a QString, make any mix-up of lengths and bytes visible.
    for (int i = 0; enorme.size() < (4 << 20); ++i)
        enorme += u"linha %1 com acentuação e 😀\n"_s.arg(i);
    ASSERT_TRUE(aguardar(b->gravarMensagem(entrada(kWhats, u"55"_s, u"grande"_s, 10, enorme), u"eu"_s)));
    const auto m = aguardar(b->mensagem(kWhats, u"grande"_s));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->texto, enorme);
}

// Run by the next test in a process of its own: writes messages one after another and prints
// each id once its write returned, until it is killed.
TEST(BancoMensagensFilho, WritesUntilKilled) {
    if (qEnvironmentVariableIsEmpty(kVarPasta)) GTEST_SKIP() << "só como processo filho";
    apoio::abrirStoreDeTeste();
    // The parent's key is put in this process's vault before the store opens. Otherwise the child
    // would have no key for the sealed row already in the file, and the opening would be refused.
    static_cast<apoio::CofreNaMemoria&>(servicos::store().cofre())
        .itens.insert(u"mensagens_chave_"_s + BancoMensagens::nomeDeParaTeste(u"u1"_s),
                      qEnvironmentVariable(kVarChave));
    BancoMensagens::definirPastaParaTeste(qEnvironmentVariable(kVarPasta));
    const auto b = aguardar(BancoMensagens::de(servicos::store(), u"u1"_s));
    for (int i = 0;; ++i) {
        const QString id = u"k%1"_s.arg(i);
        // Messages go round five conversations: k7 lands in c2 with ts 1007. The 2000 characters
        // give every row some bulk and a length the parent can check.
        MensagemMsg m = entrada(kWhats, u"c%1"_s.arg(i % 5), id, 1000 + i, QString(2000, u'x'));
        // Odd numbers pass a check that never throws and even numbers pass none, so the kill can
        // fall into either form of the write.
        if (i % 2)
            aguardar(b->gravarMensagem(m, u"eu"_s, [] {}));
        else
            aguardar(b->gravarMensagem(m, u"eu"_s));
        // Printed only after the write has been awaited, so an id on the output is a promise that
        // the message is stored. Output to a pipe is buffered, and without the flush the ids would
        // be lost with the process.
        std::printf("%s\n", qPrintable(id));
        std::fflush(stdout);
    }
}

TEST_F(BancoMensagensDanos, AKillDuringWritesLosesNoConfirmedMessage) {
    auto b = abrir();
    aguardar(b->gravarMensagem(entrada(kWhats, u"c0"_s, u"antes"_s, 1), u"eu"_s));
    // The parent lets go of the database before the child opens the same file, and takes it back
    // only after the child is dead.
    b.reset();
    aguardar(BancoMensagens::fechar());

    QProcess filho;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QString::fromLatin1(kVarPasta), pasta.path());
    ambiente.insert(QString::fromLatin1(kVarChave), cofre().itens.value(nomeDaChave()));
    filho.setProcessEnvironment(ambiente);
    filho.start(QCoreApplication::applicationFilePath(),
                {u"--gtest_filter=BancoMensagensFilho.WritesUntilKilled"_s});
    ASSERT_TRUE(filho.waitForStarted());
    QByteArray saida;
    // Collects output until 150 lines starting with k have come, or until the child ends by
    // itself. In the second case the count checked further down fails the test.
    const bool escreveu = apoio::girarAte(
        [&] {
            saida += filho.readAllStandardOutput();
            return saida.count("\nk") >= 150 || filho.state() == QProcess::NotRunning;
        },
        240'000);
    ::kill(pid_t(filho.processId()), SIGKILL);
    // Waits for the process to be gone before the file is opened again, then collects what it had
    // printed before the kill.
    ASSERT_TRUE(filho.waitForFinished(60'000));
    saida += filho.readAllStandardOutput();
    // Checked only now, so that a failure doesn't return while the child is still running.
    ASSERT_TRUE(escreveu) << filho.readAllStandardError().constData();

    // Only whole id lines count (the test framework writes its own lines too; the last may be cut).
    QStringList confirmadas;
    static const QRegularExpression linhaDeId(QStringLiteral("^k[0-9]+$"));
    // Everything after the last line break is dropped. A cut k152 could read as k15, which the
    // pattern accepts, so a partial line can't be left to the pattern to reject.
    for (const QString& linha : QString::fromUtf8(saida.left(saida.lastIndexOf('\n'))).split(u'\n'))
        if (linhaDeId.match(linha).hasMatch()) confirmadas << linha;
    ASSERT_GE(confirmadas.size(), 150);
    b = abrir();
    EXPECT_EQ(aguardar(b->conexao().valor(u"PRAGMA integrity_check"_s)).toString(), u"ok"_s);
    // Only printed ids are required. A message written just before the kill, with its id not yet
    // printed, may or may not be there, and both outcomes are fine.
    for (const QString& id : confirmadas) {
        const auto m = aguardar(b->mensagem(kWhats, id));
        ASSERT_TRUE(m) << id.toStdString();
        // The full length shows that the row was opened and read, since a damaged one would come
        // back with empty text.
        EXPECT_EQ(m->texto.size(), 2000) << id.toStdString();
    }
    EXPECT_TRUE(aguardar(b->mensagem(kWhats, u"antes"_s)));
    // Every conversation still reads, and the store takes new writes.
    EXPECT_EQ(aguardar(b->conversas({kWhats})).size(), 5u);
    EXPECT_TRUE(aguardar(b->gravarMensagem(entrada(kWhats, u"c0"_s, u"depois"_s, 999'999), u"eu"_s)));
}

// ---- Writes

TEST_F(BancoMensagensEscritas, ARepeatedMessageIsStoredOnceAndCountedOnce) {
    const auto b = abrir();
    const MensagemMsg m = entrada(kWhats, u"55"_s, u"w1"_s, 100);
    EXPECT_TRUE(aguardar(b->gravarMensagem(m, u"eu"_s)));
    // A repeat returns false with or without a check, and neither form adds to the unread count or
    // writes a second row.
    EXPECT_FALSE(aguardar(b->gravarMensagem(m, u"eu"_s)));
    EXPECT_FALSE(aguardar(b->gravarMensagem(m, u"eu"_s, [] {})));
    const auto c = aguardar(b->conversa(kWhats, u"55"_s));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->nao_lidas, 1);
    EXPECT_EQ(c->ultima_entrada_id, u"w1"_s);
    EXPECT_EQ(c->ultimo_em, 100);
    EXPECT_EQ(inteiro(*b, u"SELECT count(*) FROM mensagens"_s), 1);
    // Empty ids are ignored.
    EXPECT_FALSE(aguardar(b->gravarMensagem(entrada(kWhats, u"55"_s, {}, 5), u"eu"_s)));
    EXPECT_FALSE(aguardar(b->gravarMensagem(entrada(kWhats, {}, u"w2"_s, 5), u"eu"_s)));
}

TEST_F(BancoMensagensEscritas, ReadIsReplacedOnlyByFailed) {
    const auto b = abrir();
    MensagemMsg m = daEquipe(kWhats, u"55"_s, u"w1"_s, 100);
    m.status = u"sent"_s;
    aguardar(b->gravarMensagem(m, u"eu"_s));
    aguardar(b->atualizarStatus(kWhats, u"w1"_s, u"read"_s, {}));
    m.status = u"delivered"_s;
    aguardar(b->gravarMensagem(m, u"eu"_s)); // a repeat with an older status
    // The older status comes in by both routes, once inside a repeated message and once as a
    // status update. Neither may move the message back from "read".
    aguardar(b->atualizarStatus(kWhats, u"w1"_s, u"sent"_s, {}));
    EXPECT_EQ(aguardar(b->mensagem(kWhats, u"w1"_s))->status, u"read"_s);
    // A failure does replace "read", and its reason is stored with it.
    aguardar(b->atualizarStatus(kWhats, u"w1"_s, u"failed"_s, u"sem saldo"_s));
    const auto lida = aguardar(b->mensagem(kWhats, u"w1"_s));
    EXPECT_EQ(lida->status, u"failed"_s);
    EXPECT_EQ(lida->erro, u"sem saldo"_s);
    // An unknown message is left alone.
    EXPECT_NO_THROW(aguardar(b->atualizarStatus(kWhats, u"nada"_s, u"sent"_s, {})));
}

TEST_F(BancoMensagensEscritas, BridgeSendStatusesNeverMoveBackwards) {
    const auto b = abrir();
    // Each case sets the first status by an update with the error "caiu", then sends the second
    // inside a repeated message with the error "outro". When the first status stays, so does its
    // error: failed then uncertain ends as failed with "caiu". When failed gives way to sent, the
    // error is cleared. A delivered message keeps no error even though one was passed.
    const struct {
        const char16_t* primeiro;
        const char16_t* segundo;
        const char16_t* final;
        const char16_t* erro;
    } casos[] = {
        {u"delivered", u"sent", u"delivered", u""},
        {u"failed", u"sending", u"failed", u"caiu"},
        {u"failed", u"uncertain", u"failed", u"caiu"},
        {u"uncertain", u"sending", u"uncertain", u"caiu"},
        {u"failed", u"sent", u"sent", u""},
        {u"sent", u"read", u"read", u""},
    };
    int n = 0;
    for (const auto& c : casos) {
        const QString id = opId(++n);
        // The special order of statuses is meant for bridge sends, so the test first makes sure
        // that the generated id is recognised as one.
        ASSERT_TRUE(BancoMensagens::ehEnvioChatwoot(kSite, id));
        MensagemMsg m = daEquipe(kSite, u"7"_s, id, 100);
        m.status = u"sending"_s;
        ASSERT_TRUE(aguardar(b->gravarMensagem(m, u"eu"_s)));
        aguardar(b->atualizarStatus(kSite, id, QString::fromUtf16(c.primeiro), u"caiu"_s));
        // Through a repeated message, as a late server echo arrives.
        m.status = QString::fromUtf16(c.segundo);
        m.erro = u"outro"_s;
        aguardar(b->gravarMensagem(m, u"eu"_s));
        const auto lida = aguardar(b->mensagem(kSite, id));
        EXPECT_EQ(lida->status, QString::fromUtf16(c.final)) << n;
        EXPECT_EQ(lida->erro, QString::fromUtf16(c.erro)) << n;
    }
    // Three refusals: a status word that is not accepted, an id whose prefix is in capitals, and
    // the same id under another account. All throw, so a bad call can't pass for an update that
    // had nothing to do.
    EXPECT_THROW(aguardar(b->atualizarEstadoEnvioChatwoot(kSite, opId(1), u"lido"_s, {})),
                 ErroDeEstadoMensagens);
    EXPECT_THROW(aguardar(b->atualizarEstadoEnvioChatwoot(kSite, opId(1).toUpper(), u"sent"_s, {})),
                 ErroDeEstadoMensagens);
    EXPECT_THROW(aguardar(b->atualizarEstadoEnvioChatwoot(u"site:cw.2.4"_s, opId(1), u"sent"_s, {})),
                 ErroDeEstadoMensagens);
    // The loop used ids 1 to 6, so 99 is well formed but has no row. That is no error: the result
    // is empty.
    EXPECT_EQ(aguardar(b->atualizarEstadoEnvioChatwoot(kSite, opId(99), u"sent"_s, {})), std::nullopt);
}

TEST_F(BancoMensagensEscritas, InterleavedBridgeStatusWritersLoseNoUpdate) {
    const auto b = abrir();
    for (int rodada = 0; rodada < 10; ++rodada) {
        const QString id = opId(100 + rodada);
        MensagemMsg m = daEquipe(kSite, u"7"_s, id, 100);
        m.status = u"sending"_s;
        ASSERT_TRUE(aguardar(b->gravarMensagem(m, u"eu"_s)));
        // Started together: each reads the same row before any of them writes.
        std::vector<QCoro::Task<std::optional<MensagemMsg>>> tarefas;
        for (const char16_t* s : {u"read", u"sent", u"delivered", u"sending", u"uncertain"})
            tarefas.push_back(b->atualizarEstadoEnvioChatwoot(kSite, id, QString::fromUtf16(s), u"x"_s));
        // Every writer must get the message back, including those whose status was too old to be
        // applied.
        for (auto& t : tarefas)
            EXPECT_TRUE(aguardar(std::move(t)));
        const auto lida = aguardar(b->mensagem(kSite, id));
        // The furthest status wins whatever the order of the writes. The error is empty although
        // all five passed "x", because a read message keeps none.
        EXPECT_EQ(lida->status, u"read"_s);
        EXPECT_EQ(lida->erro, QString());
    }
}

TEST_F(BancoMensagensEscritas, ACheckThatFailsStopsTheWriteAndRollsBack) {
    const auto b = abrir();
    int chamadas = 0;
    // Makes a check that throws on its nth call. The counter is shared by reference and reset each
    // round: with n = 3 the first two calls pass and the third stops the write.
    const auto falharNa = [&chamadas](int n) {
        return [&chamadas, n] {
            if (++chamadas == n) throw std::runtime_error("sessão mudou");
        };
    };
    // Six rounds stop the write at six different points. They also require that a single write
    // calls its check at least six times; with fewer calls a round would store the message and
    // fail.
    for (int n = 1; n <= 6; ++n) {
        chamadas = 0;
        EXPECT_THROW(
            aguardar(b->gravarMensagem(entrada(kWhats, u"55"_s, u"w1"_s, 100), u"eu"_s, falharNa(n))),
            std::runtime_error)
            << n;
        // Both tables must be empty, because the message and its conversation are written
        // together. A conversation left behind would show a message that doesn't exist.
        EXPECT_EQ(inteiro(*b, u"SELECT count(*) FROM mensagens"_s), 0) << n;
        EXPECT_EQ(inteiro(*b, u"SELECT count(*) FROM conversas"_s), 0) << n;
    }
    // The same id is accepted now, so none of the failed rounds left a trace that would make it
    // count as a repeat.
    EXPECT_TRUE(aguardar(b->gravarMensagem(entrada(kWhats, u"55"_s, u"w1"_s, 100), u"eu"_s, [] {})));
    EXPECT_EQ(inteiro(*b, u"SELECT count(*) FROM conversas"_s), 1);
}

TEST_F(BancoMensagensEscritas, UnreadFollowAndPreviewRules) {
    const auto b = abrir();
    aguardar(b->gravarMensagem(entrada(kWhats, u"55"_s, u"w1"_s, 100, u"primeira"_s), u"eu"_s));
    // The last argument, false, keeps this message out of the unread count. The time of the last
    // customer message still moves, to 110, because the reply window depends on the message and
    // not on whether it was read.
    aguardar(b->gravarMensagem(entrada(kWhats, u"55"_s, u"w2"_s, 110, u"aberta"_s), u"eu"_s, {}, false));
    auto c = *aguardar(b->conversa(kWhats, u"55"_s));
    EXPECT_EQ(c.nao_lidas, 1);
    EXPECT_EQ(c.ultima_entrada_em, 110);
    // Another staff member's answer neither zeroes nor follows.
    aguardar(b->gravarMensagem(daEquipe(kWhats, u"55"_s, u"w3"_s, 120, u"bia"_s), u"eu"_s));
    c = *aguardar(b->conversa(kWhats, u"55"_s));
    EXPECT_EQ(c.nao_lidas, 1);
    EXPECT_FALSE(c.acompanhada);
    // An older message stored later leaves the preview.
    aguardar(b->gravarMensagem(entrada(kWhats, u"55"_s, u"w0"_s, 50, u"velha"_s), u"eu"_s));
    c = *aguardar(b->conversa(kWhats, u"55"_s));
    EXPECT_EQ(c.previa, u"resposta"_s);
    EXPECT_EQ(c.previa_por_id, u"bia"_s);
    EXPECT_EQ(c.ultimo_em, 120);
    // Our own answer zeroes and follows.
    aguardar(b->gravarMensagem(daEquipe(kWhats, u"55"_s, u"w4"_s, 130), u"eu"_s));
    c = *aguardar(b->conversa(kWhats, u"55"_s));
    EXPECT_EQ(c.nao_lidas, 0);
    EXPECT_TRUE(c.acompanhada);
    // The author is added when the preview is shown, and depends on who is looking: our own id
    // turns into "Você".
    EXPECT_EQ(c.previaComAutor(u"eu"_s), u"Você: resposta"_s);

    // A note never changes the preview, but a conversation of notes alone is listed.
    MensagemMsg nota = entrada(kWhats, u"66"_s, u"n1"_s, 70, u"nota interna"_s);
    nota.interna = true;
    nota.origem = u"nota"_s;
    nota.tipo = u"nota"_s;
    aguardar(b->gravarMensagem(nota, u"eu"_s));
    c = *aguardar(b->conversa(kWhats, u"66"_s));
    // The note gives the conversation its time, 70, which puts it in the list, but adds no preview
    // text and no unread message.
    EXPECT_EQ(c.ultimo_em, 70);
    EXPECT_EQ(c.previa, QString());
    EXPECT_EQ(c.nao_lidas, 0);

    // A hidden website visitor message never counts as unread.
    aguardar(b->gravarMensagem(entrada(kSite, u"8"_s, u"s1"_s, 10, u"seu lixo"_s), u"eu"_s));
    c = *aguardar(b->conversa(kSite, u"8"_s));
    EXPECT_EQ(c.nao_lidas, 0);
    EXPECT_EQ(c.previa, u"Mensagem ocultada (conteúdo impróprio)"_s);
}

TEST_F(BancoMensagensEscritas, MarcarNaoLidaNeverLowersACount) {
    const auto b = abrir();
    for (int i = 0; i < 3; ++i)
        aguardar(b->gravarMensagem(entrada(kWhats, u"tres"_s, u"t%1"_s.arg(i), 10 + i), u"eu"_s));
    aguardar(b->gravarMensagem(entrada(kWhats, u"zero"_s, u"z"_s, 10), u"eu"_s));
    aguardar(b->zerarNaoLidas(kWhats, u"zero"_s));
    // Marking as unread raises the count to at least 1: three stays 3 and zero becomes 1. For a
    // conversation that doesn't exist nothing is created.
    aguardar(b->marcarNaoLida(kWhats, u"tres"_s));
    aguardar(b->marcarNaoLida(kWhats, u"zero"_s));
    aguardar(b->marcarNaoLida(kWhats, u"nenhuma"_s));
    EXPECT_EQ(aguardar(b->conversa(kWhats, u"tres"_s))->nao_lidas, 3);
    EXPECT_EQ(aguardar(b->conversa(kWhats, u"zero"_s))->nao_lidas, 1);
    EXPECT_FALSE(aguardar(b->conversa(kWhats, u"nenhuma"_s)));
}

TEST_F(BancoMensagensEscritas, WebsiteStatesOnlyMoveForwardAndDeletionIsFinal) {
    const auto b = abrir();
    aguardar(b->gravarMensagem(entrada(kSite, u"9"_s, u"s1"_s, 10), u"eu"_s));
    aguardar(b->aplicarEstadoSite(Json{{"conta", json::js(kSite)},
                                       {"conversa", "9"},
                                       {"revisao", 7},
                                       {"arquivada", true},
                                       {"estado", "concluida"}}));
    // Revision 5 arrives after 7 and is ignored as a whole, so the archived flag it would have
    // cleared stays.
    aguardar(b->aplicarEstadoSite(
        Json{{"conta", json::js(kSite)}, {"conversa", "9"}, {"revisao", 5}, {"arquivada", false}}));
    auto c = *aguardar(b->conversa(kSite, u"9"_s));
    EXPECT_TRUE(c.arquivada_site);
    EXPECT_EQ(c.revisao_site, 7);
    EXPECT_TRUE(c.noArquivoSite());
    // A newer state replaces the previous one instead of being merged into it: revision 8 doesn't
    // mention the archived flag, so it goes back to false. The count 4.9 is cut to 4.
    aguardar(b->aplicarEstadoSite(Json{
        {"conta", json::js(kSite)}, {"conversa", "9"}, {"revisao", 8}, {"estado", 3}, {"nao_lidas", 4.9}}));
    c = *aguardar(b->conversa(kSite, u"9"_s));
    EXPECT_EQ(c.nao_lidas, 4);
    EXPECT_EQ(c.estado, u"aberta"_s); // a state "estado" that is not a text leaves the metadata's
    EXPECT_FALSE(c.arquivada_site);
    // The same revision again (a replayed event) changes nothing.
    aguardar(b->aplicarEstadoSite(
        Json{{"conta", json::js(kSite)}, {"conversa", "9"}, {"revisao", 8}, {"nao_lidas", 9}}));
    EXPECT_EQ(aguardar(b->conversa(kSite, u"9"_s))->nao_lidas, 4);
    // Events without a revision, a conversation or a website account are ignored.
    aguardar(b->aplicarEstadoSite(Json{{"conta", json::js(kSite)}, {"conversa", "9"}, {"excluida", true}}));
    aguardar(b->aplicarEstadoSite(
        Json{{"conta", json::js(kWhats)}, {"conversa", "9"}, {"revisao", 99}, {"excluida", true}}));
    EXPECT_FALSE(aguardar(b->siteExcluida(kSite, u"9"_s)));
    // Still one row, which shows that the event for a WhatsApp account created no state of its
    // own.
    EXPECT_EQ(inteiro(*b, u"SELECT count(*) FROM estados_site"_s), 1);

    // Deletion removes the conversation and its messages but leaves the state row as a marker.
    // That marker is what siteExcluida() finds and what keeps late arrivals out.
    aguardar(b->aplicarEstadoSite(
        Json{{"conta", json::js(kSite)}, {"conversa", "9"}, {"revisao", 9}, {"excluida", true}}));
    EXPECT_FALSE(aguardar(b->conversa(kSite, u"9"_s)));
    EXPECT_FALSE(aguardar(b->mensagem(kSite, u"s1"_s)));
    EXPECT_TRUE(aguardar(b->siteExcluida(kSite, u"9"_s)));
    EXPECT_FALSE(aguardar(b->gravarMensagem(entrada(kSite, u"9"_s, u"s2"_s, 20), u"eu"_s)));
    EXPECT_FALSE(aguardar(b->gravarMensagem(entrada(kSite, u"9"_s, u"s3"_s, 20), u"eu"_s, [] {})));
    // A higher revision without the deleted flag doesn't undo the deletion, and neither a
    // suggestion nor a metadata event recreates the conversation. All of these can arrive late.
    aguardar(b->aplicarEstadoSite(Json{{"conta", json::js(kSite)}, {"conversa", "9"}, {"revisao", 10}}));
    aguardar(b->guardarSugestaoIa(kSite, u"9"_s, Json{{"texto", "x"}}));
    aguardar(b->atualizarEstado(Json{{"conta", json::js(kSite)}, {"conversa", "9"}, {"estado", "aberta"}}));
    EXPECT_FALSE(aguardar(b->conversa(kSite, u"9"_s)));
    EXPECT_EQ(inteiro(*b, u"SELECT count(*) FROM mensagens"_s), 0);
    EXPECT_TRUE(aguardar(b->siteExcluida(kSite, u"9"_s)));
    // Not a website account: no such state exists.
    EXPECT_FALSE(aguardar(b->siteExcluida(kWhats, u"9"_s)));
}

TEST_F(BancoMensagensEscritas, DraftsFailOnConflictAndSurviveStaleRecords) {
    const auto b = abrir();
    // The last argument is the draft the caller believes is stored; an empty one means that it
    // expects none. The write goes through only if that still matches.
    aguardar(b->guardarRascunho(kWhats, u"55"_s, u"primeiro"_s, QString()));
    auto c = aguardar(b->conversa(kWhats, u"55"_s));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->ultimo_em, 0); // only a draft: not listed
    EXPECT_TRUE(aguardar(b->conversas({kWhats})).empty());
    // A copy of the record as it is now, kept so that it can be written back later as if by a slow
    // writer.
    const ConversaMsg velha = *c;

    aguardar(b->guardarRascunho(kWhats, u"55"_s, u"da outra janela"_s, u"primeiro"_s));
    // Both windows started from "primeiro". The first one's write matched, so this one finds
    // another text and throws rather than overwrite it.
    EXPECT_THROW(aguardar(b->guardarRascunho(kWhats, u"55"_s, u"desta janela"_s, u"primeiro"_s)),
                 ConflitoRascunhoConversa);
    EXPECT_EQ(aguardar(b->conversa(kWhats, u"55"_s))->rascunho, u"da outra janela"_s);
    // A metadata event with the stale record never brings the old draft back.
    aguardar(
        b->atualizarEstado(Json{{"conta", json::js(kWhats)}, {"conversa", "55"}, {"estado", "concluida"}}));
    ConversaMsg obsoleta = velha;
    obsoleta.nome_agenda = u"Ana"_s;
    // Writes the whole old record back. The new address-book name is taken from it, but the draft
    // must stay as it is in the row.
    aguardar(b->gravarConversaParaTeste(obsoleta));
    c = aguardar(b->conversa(kWhats, u"55"_s));
    EXPECT_EQ(c->rascunho, u"da outra janela"_s);
    EXPECT_EQ(c->nome_agenda, u"Ana"_s);
    // Without an expected text the draft is simply replaced.
    aguardar(b->guardarRascunho(kWhats, u"55"_s, u"ferramenta"_s));
    EXPECT_EQ(aguardar(b->conversa(kWhats, u"55"_s))->rascunho, u"ferramenta"_s);
}

TEST_F(BancoMensagensEscritas, FollowingAndTheVisitorProfileSurviveStaleWriters) {
    const auto b = abrir();
    aguardar(b->gravarMensagem(entrada(kSite, u"41"_s, u"s1"_s, 10), u"eu"_s));
    // Taken before the answer that makes us follow the conversation and before any profile, so
    // writing it back later would undo both if the row's own values were not kept.
    const ConversaMsg velha = *aguardar(b->conversa(kSite, u"41"_s));
    aguardar(b->gravarMensagem(daEquipe(kSite, u"41"_s, u"s2"_s, 20), u"eu"_s));
    // The message number is the last part of the event's id: perfil.cw.2.3.41.5 belongs to message
    // 5.
    const auto evento = [](const std::string& kind, qint64 asof, int mensagem, const std::string& nome) {
        return Json{{"t", "perfil"},
                    {"conta", "site:cw.2.3"},
                    {"conversa", "41"},
                    {"id", "perfil.cw.2.3.41." + std::to_string(mensagem)},
                    {"perfil_visitante",
                     {{"nome", nome},
                      {"email", ""},
                      {"telefone", ""},
                      {"id_cliente", ""},
                      {"cadastro_url", ""},
                      {"kind", kind},
                      {"asof", asof},
                      {"source_ref", std::string(64, 'c')}}}};
    };
    aguardar(b->atualizarPerfilVisitante(evento("site_login", 100, 5, "Ana Souza")));
    // The later event is newer but has no name and a weaker kind. The time and the message number
    // advance to 200 and 6, while the kind and the name from the login at 100 stay.
    aguardar(b->atualizarPerfilVisitante(evento("unverified", 200, 6, "")));
    aguardar(b->gravarConversaParaTeste(velha)); // stale: not followed, no profile
    const auto c = *aguardar(b->conversa(kSite, u"41"_s));
    EXPECT_TRUE(c.acompanhada);
    ASSERT_TRUE(c.perfil_visitante);
    EXPECT_EQ(c.perfil_visitante->kind, u"site_login"_s);
    EXPECT_EQ(c.perfil_visitante->asof, 200);
    EXPECT_EQ(c.perfil_visitante->mensagem, 6);
    EXPECT_EQ(c.nome_perfil, u"Ana Souza"_s);
    // There is no address-book name here, so the name shown is the one from the profile.
    EXPECT_EQ(c.nome(), u"Ana Souza"_s);
}

// A customer's message and another write of the same conversation at once: each is made from the
// row as it stands when it writes, so neither the unread count nor the reply window is lost,
// whichever goes first.
TEST_F(BancoMensagensEscritas, ConcurrentWritersOfAConversationLoseNothing) {
    using Escrita = std::function<QCoro::Task<>(BancoMensagens&, int volta)>;
    struct Caso {
        const char* nome;
        Escrita outra;
    };
    const Caso casos[] = {
        {"a teammate's send",
         [](BancoMensagens& b, int volta) -> QCoro::Task<> {
             // Written as another member of staff, because an answer of our own would set the
             // unread count to zero and spoil the arithmetic below.
             co_await b.gravarMensagem(
                 daEquipe(kWhats, u"55"_s, u"e%1"_s.arg(volta), 1'000 + volta, u"colega"_s), u"eu"_s, [] {});
         }},
        {"an AI suggestion",
         [](BancoMensagens& b, int volta) -> QCoro::Task<> {
             co_await b.guardarSugestaoIa(kWhats, u"55"_s, Json{{"texto", volta}}, [] {});
         }},
        {"an address-book name",
         [](BancoMensagens& b, int volta) -> QCoro::Task<> {
             co_await b.nomeDaAgenda(kWhats, u"55"_s, u"Bia %1"_s.arg(volta));
         }},
        {"the server's reply window",
         [](BancoMensagens& b, int volta) -> QCoro::Task<> {
             // The window offered is between 1 and 50, far below the customer messages' times from
             // 1'001 on, so it must never lower the stored time.
             co_await b.janelaDoServidor(kWhats, u"55"_s, volta);
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto b = abrir();
        // abrir() returns the same store for each case, so the rows of the previous case are
        // deleted to start from nothing.
        aguardar(b->apagarConta(kWhats));
        aguardar(b->gravarMensagem(entrada(kWhats, u"55"_s, u"c0"_s, 999), u"eu"_s));
        for (int volta = 1; volta <= 50; ++volta) {
            // The customer's message is started first but awaited last, so the other write
            // overlaps it and may finish before it.
            auto cliente =
                b->gravarMensagem(entrada(kWhats, u"55"_s, u"c%1"_s.arg(volta), 1'000 + volta), u"eu"_s);
            auto outra = c.outra(*b, volta);
            aguardar(std::move(outra));
            EXPECT_TRUE(aguardar(std::move(cliente))) << volta;
            const ConversaMsg conversa = *aguardar(b->conversa(kWhats, u"55"_s));
            // c0 counts as one unread and each round adds one, so after round 3 the count is 4. A
            // writer that saved an old copy of the row would leave it lower.
            ASSERT_EQ(conversa.nao_lidas, volta + 1) << volta;
            ASSERT_EQ(conversa.ultima_entrada_id, u"c%1"_s.arg(volta)) << volta;
            ASSERT_EQ(conversa.ultima_entrada_em, 1'000 + volta) << volta;
        }
    }
}

TEST_F(BancoMensagensEscritas, SmallerWrites) {
    const auto b = abrir();
    aguardar(b->gravarMensagem(entrada(kWhats, u"55"_s, u"w1"_s, 100), u"eu"_s));
    aguardar(b->reagir(kWhats, u"w1"_s, u"👍"_s, false));
    // The flag says whose reaction it is: false for the customer, true for ours. They are kept
    // apart, and an empty reaction removes only the one it is meant for.
    aguardar(b->reagir(kWhats, u"w1"_s, u"❤️"_s, true));
    auto m = *aguardar(b->mensagem(kWhats, u"w1"_s));
    EXPECT_EQ(m.reacao, u"👍"_s);
    EXPECT_EQ(m.minha_reacao, u"❤️"_s);
    aguardar(b->reagir(kWhats, u"w1"_s, {}, false));
    EXPECT_EQ(aguardar(b->mensagem(kWhats, u"w1"_s))->reacao, QString());

    aguardar(b->janelaDoServidor(kWhats, u"55"_s, 500));
    // The window only moves forward, so 400 after 500 changes nothing, and an unknown conversation
    // isn't created for it.
    aguardar(b->janelaDoServidor(kWhats, u"55"_s, 400));
    aguardar(b->janelaDoServidor(kWhats, u"nenhuma"_s, 400));
    EXPECT_EQ(aguardar(b->conversa(kWhats, u"55"_s))->ultima_entrada_em, 500);
    EXPECT_FALSE(aguardar(b->conversa(kWhats, u"nenhuma"_s)));

    aguardar(b->nomeDaAgenda(kWhats, u"55"_s, u"Dona Ana"_s));
    aguardar(b->atualizarEstado(Json{{"conta", json::js(kWhats)},
                                     {"conversa", "55"},
                                     {"spam", true},
                                     {"etiquetas", {"vip", 3}},
                                     {"origem_site", "https://ana:x@mal.exemplo"},
                                     {"foto", nullptr}}));
    auto c = *aguardar(b->conversa(kWhats, u"55"_s));
    EXPECT_EQ(c.nome(), u"Dona Ana"_s);
    EXPECT_TRUE(c.spam);
    // Marking as spam clears the unread message that w1 had left. The label 3 becomes text, and an
    // origin address that carries a user name and password is not kept.
    EXPECT_EQ(c.nao_lidas, 0);
    EXPECT_EQ(c.etiquetas, (QStringList{u"vip"_s, u"3"_s}));
    EXPECT_EQ(c.origem_site, QString());

    aguardar(b->guardarSugestaoIa(kWhats, u"55"_s, Json{{"texto", "Olá!"}, {"agente", "a1"}}));
    EXPECT_EQ(aguardar(b->conversa(kWhats, u"55"_s))->sugestao_ia->at("texto"), "Olá!");
    aguardar(b->gravarMensagem(daEquipe(kWhats, u"55"_s, u"w2"_s, 200), u"eu"_s));
    EXPECT_FALSE(aguardar(b->conversa(kWhats, u"55"_s))->sugestao_ia); // an answer drops the suggestion

    // A conversation opened without messages gets a time above zero, which is what puts it in the
    // list. Opening an existing one leaves its time at 200.
    const ConversaMsg nova = aguardar(b->abrirConversa(kWhats, u"77"_s));
    EXPECT_GT(nova.ultimo_em, 0);
    EXPECT_EQ(aguardar(b->conversas({kWhats})).size(), 2u);
    EXPECT_EQ(aguardar(b->abrirConversa(kWhats, u"55"_s)).ultimo_em, 200);

    aguardar(
        b->guardarAprendizadoProposto(Json{{"id", "p1"}, {"conta", json::js(kWhats)}, {"ts", 5}, {"x", 1}}));
    aguardar(
        b->guardarAprendizadoProposto(Json{{"id", "p1"}, {"conta", json::js(kWhats)}, {"ts", 9}, {"x", 2}}));
    aguardar(b->guardarAprendizadoProposto(Json{{"id", "p2"}, {"conta", json::js(kWhats)}, {"ts", 7}}));
    aguardar(b->guardarAprendizadoProposto(Json{{"id", "p3"}, {"conta", "outra:1"}, {"ts", 8}}));
    aguardar(b->guardarAprendizadoProposto(Json{{"conta", json::js(kWhats)}}));
    auto propostos = aguardar(b->aprendizadosPropostos({kWhats}));
    // The first version of p1 stays, with ts 5 and x 1, and its repeat with ts 9 is ignored.
    // Newest first therefore gives p2 at 7 and then p1. p3 belongs to an account not asked for,
    // and the entry without an id was not stored.
    ASSERT_EQ(propostos.size(), 2u);
    EXPECT_EQ(propostos[0]["id"], "p2");
    EXPECT_EQ(propostos[1]["x"], 1);
    aguardar(b->apagarAprendizadoProposto(u"p2"_s));
    EXPECT_EQ(aguardar(b->aprendizadosPropostos({kWhats})).size(), 1u);
}

// ---- Reads

TEST_F(BancoMensagensLeituras, PagesAreOldestFirstAndPageBackwards) {
    const auto b = abrir();
    for (int i = 0; i < 120; ++i)
        aguardar(b->gravarMensagem(entrada(kWhats, u"55"_s, u"m%1"_s.arg(i), 1000 + i), u"eu"_s));
    const auto pagina = aguardar(b->mensagens(kWhats, u"55"_s, 50));
    ASSERT_EQ(pagina.size(), 50u);
    EXPECT_EQ(pagina.front().id, u"m70"_s);
    EXPECT_EQ(pagina.back().id, u"m119"_s);
    // The limit is the time of the oldest message already shown, 1070 for m70, and it is
    // exclusive: the next page ends at m69 with no overlap.
    const auto antes = aguardar(b->mensagens(kWhats, u"55"_s, 50, pagina.front().ts));
    ASSERT_EQ(antes.size(), 50u);
    EXPECT_EQ(antes.front().id, u"m20"_s);
    EXPECT_EQ(antes.back().id, u"m69"_s);

    for (const QString& id : {u"igual-b"_s, u"igual-a"_s, u"igual-c"_s})
        aguardar(b->gravarMensagem(entrada(kWhats, u"66"_s, id, 5000), u"eu"_s));
    const auto iguais = aguardar(b->mensagens(kWhats, u"66"_s, 10));
    ASSERT_EQ(iguais.size(), 3u);
    // All three have the same time, so they come in the order they were stored. Sorting by id
    // would put igual-a first.
    EXPECT_EQ(iguais[0].id, u"igual-b"_s);
    EXPECT_EQ(iguais[1].id, u"igual-a"_s);
    EXPECT_EQ(iguais[2].id, u"igual-c"_s);
}

TEST_F(BancoMensagensLeituras, ListsOnlyListedConversationsOfTheAllowedAccounts) {
    const auto b = abrir();
    aguardar(b->gravarMensagem(entrada(kWhats, u"a"_s, u"1"_s, 30), u"eu"_s));
    aguardar(b->gravarMensagem(entrada(kWhats, u"b"_s, u"2"_s, 50), u"eu"_s));
    // b's unread count is cleared, so that the filtered list further down holds only a.
    aguardar(b->zerarNaoLidas(kWhats, u"b"_s));
    aguardar(b->gravarMensagem(entrada(u"line:9"_s, u"c"_s, u"3"_s, 40), u"eu"_s));
    aguardar(b->guardarRascunho(kWhats, u"rascunho"_s, u"x"_s));
    const auto todas = aguardar(b->conversas({kWhats}));
    ASSERT_EQ(todas.size(), 2u);
    EXPECT_EQ(todas[0].conversa_id, u"b"_s);
    EXPECT_EQ(todas[1].conversa_id, u"a"_s);
    const auto naoLidas = aguardar(b->conversas({kWhats}, true));
    ASSERT_EQ(naoLidas.size(), 1u);
    EXPECT_EQ(naoLidas[0].conversa_id, u"a"_s);
    // Reads never delete rows of other accounts.
    EXPECT_EQ(inteiro(*b, u"SELECT count(*) FROM conversas"_s), 4);
}

TEST_F(BancoMensagensLeituras, DesdeStopsAtSixHundredRowsBeforeFiltering) {
    const auto b = abrir();
    auto& db = b->conexao();
    // 700 rows are inserted directly in one transaction, with text sealed by the store's own key
    // so that the reads can open them. Every tenth row, 70 in all, belongs to line:9.
    aguardar(db.transacao([&](db_desktop::Transacao& t) -> QCoro::Task<> {
        for (int i = 0; i < 700; ++i)
            co_await t.executar(
                u"INSERT INTO mensagens (conta_id, conversa_id, id, ts, dados_c) VALUES (?, 'c', ?, ?, ?)"_s,
                parametros(i % 10 == 0 ? u"line:9"_s : kWhats, u"d%1"_s.arg(i), qint64(100 + i),
                           b->selaParaTeste(u"{\"texto\":\"x\"}"_s)));
    }));
    EXPECT_EQ(aguardar(b->desde(100, {kWhats, u"line:9"_s})).size(), 600u);
    const auto soWhats = aguardar(b->desde(100, {kWhats}));
    // The limit is applied first: 600 rows are read, 60 of them from line:9, which leaves 540.
    // Filtering before the limit would have given all 630 WhatsApp rows.
    EXPECT_EQ(soWhats.size(), 540u);
    EXPECT_EQ(soWhats.front().texto, u"x"_s);
    // After time 750 come rows 651 to 699, 49 in all, and 660, 670, 680 and 690 are from line:9,
    // which leaves 45. Row 650, at exactly 750, is from line:9 too and doesn't affect the count.
    EXPECT_EQ(aguardar(b->desde(750, {kWhats})).size(), 45u);
}

TEST_F(BancoMensagensLeituras, SearchIgnoresCaseAndPutsConversationsFirst) {
    const auto b = abrir();
    aguardar(b->gravarMensagem(entrada(kWhats, u"5511"_s, u"1"_s, 10, u"Quero o Orçamento"_s), u"eu"_s));
    aguardar(b->gravarMensagem(entrada(kWhats, u"5511"_s, u"2"_s, 20, u"orçamento de novo"_s), u"eu"_s));
    aguardar(b->nomeDaAgenda(kWhats, u"5511"_s, u"Orçamento Ana"_s));
    aguardar(b->gravarMensagem(entrada(kWhats, u"5522"_s, u"3"_s, 30, u"nada"_s), u"eu"_s));
    aguardar(b->gravarMensagem(entrada(u"line:9"_s, u"x"_s, u"4"_s, 40, u"orçamento"_s), u"eu"_s));
    // One query is in capitals and the other has spaces around it. The Ç matters because plain
    // SQLite folds only ASCII letters.
    for (const QString& q : {u"ORÇAMENTO"_s, u" orçamento "_s}) {
        const auto r = aguardar(b->buscar(q, {kWhats}));
        // One hit for the conversation, found by its name, then its two messages, newest first. A
        // conversation hit carries no message, so second is empty. The match in line:9 is left out
        // because that account wasn't allowed.
        ASSERT_EQ(r.size(), 3u) << q.toStdString();
        EXPECT_EQ(r[0].first.conversa_id, u"5511"_s);
        EXPECT_FALSE(r[0].second);
        ASSERT_TRUE(r[1].second);
        EXPECT_EQ(r[1].second->id, u"2"_s);
        EXPECT_EQ(r[2].second->id, u"1"_s);
    }
    EXPECT_TRUE(aguardar(b->buscar(u"  "_s, {kWhats})).empty());
    // The text of 5522 doesn't contain the number, so the single hit comes from the conversation's
    // id.
    EXPECT_EQ(aguardar(b->buscar(u"5522"_s, {kWhats})).size(), 1u);

    for (int i = 0; i < 45; ++i)
        aguardar(b->gravarMensagem(
            entrada(u"telegram:1"_s, u"t%1"_s.arg(i), u"t%1"_s.arg(i), 100 + i, u"telegram"_s), u"eu"_s));
    const auto limite = aguardar(b->buscar(u"telegram"_s, {u"telegram:1"_s}));
    // 45 conversations match and the result stops at 40. Since conversations go first they fill
    // every place, and no message appears.
    ASSERT_EQ(limite.size(), 40u);
    for (const auto& [c, m] : limite)
        EXPECT_FALSE(m);
}

TEST_F(BancoMensagensLeituras, WebsiteOriginComesFromTheFirstSiteNoteOncePerStore) {
    const auto b = abrir();
    MensagemMsg nota =
        entrada(kSite, u"12"_s, u"n1"_s, 5, u"Visitante do site · página: https://Loja.Exemplo.com/x"_s);
    nota.interna = true;
    nota.origem = u"nota"_s;
    nota.tipo = u"nota"_s;
    nota.por_id = u"site"_s;
    aguardar(b->gravarMensagem(nota, u"eu"_s));
    EXPECT_EQ(aguardar(b->conversa(kSite, u"12"_s))->origem_site, u"loja.exemplo.com"_s);

    // Metadata that no longer opens: the origin is found again in the notes, once.
    aguardar(b->conexao().executar(u"UPDATE conversas SET meta_c = ''"_s));
    EXPECT_EQ(aguardar(b->conversa(kSite, u"12"_s))->origem_site, u"loja.exemplo.com"_s);
    aguardar(b->conexao().executar(u"DELETE FROM mensagens WHERE id = 'n1'"_s));
    // The metadata is empty and the note is gone, so this answer can only come from what the store
    // object remembers.
    EXPECT_EQ(aguardar(b->conversa(kSite, u"12"_s))->origem_site, u"loja.exemplo.com"_s);
    // A new store object starts with an empty cache.
    aguardar(BancoMensagens::fechar());
    const auto outro = abrir();
    // Without cache, metadata or note the origin is empty, which also shows that the value found
    // earlier was never written back to the row.
    EXPECT_EQ(aguardar(outro->conversa(kSite, u"12"_s))->origem_site, QString());
}

TEST_F(BancoMensagensLeituras, WebsitePreviewIsRebuiltSoHidingRulesApply) {
    const auto b = abrir();
    aguardar(b->gravarMensagem(entrada(kSite, u"12"_s, u"s1"_s, 5, u"oi"_s), u"eu"_s));
    // Stored before the filter knew it: the row holds the clear text as its preview.
    aguardar(b->conexao().executar(
        u"UPDATE mensagens SET dados_c = ?"_s,
        parametros(b->selaParaTeste(u"{\"origem\":\"site\",\"texto\":\"seu idiota\"}"_s))));
    // The conversation's stored preview still says "oi". The placeholder shows that for a website
    // the preview is made again from the message on each read.
    EXPECT_EQ(aguardar(b->conversa(kSite, u"12"_s))->previa, u"Mensagem ocultada (conteúdo impróprio)"_s);
    // A WhatsApp conversation with an author keeps its stored preview.
    aguardar(b->gravarMensagem(entrada(kWhats, u"55"_s, u"w1"_s, 5, u"guardada"_s), u"eu"_s));
    aguardar(b->conexao().executar(u"UPDATE mensagens SET dados_c = ? WHERE id = 'w1'"_s,
                                   parametros(b->selaParaTeste(u"{\"texto\":\"trocada\"}"_s))));
    // The message row now says "trocada", yet the preview stays as it was stored, so the
    // rebuilding doesn't reach this account.
    EXPECT_EQ(aguardar(b->conversa(kWhats, u"55"_s))->previa, u"guardada"_s);
}
