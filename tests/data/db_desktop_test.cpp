#include "data/db_desktop.h"

#include "core/base/sinal_de_fim.h"
#include "db_apoio.h"

#include <limits>
#include <sstream>

using namespace banco_teste;
using db_desktop::ColunaDaTabela;
using db_desktop::Conflito;

namespace {

// A text's stored bytes in hex, and the text a read gives, for `valor` written into a TEXT column.
struct Guardado {
    QString hex;
    QVariant lido;
};

Guardado gravarELer(Conexao& c, const QVariant& valor) {
    apoio::aguardar(c.inserir(QStringLiteral("t"), Linha{{QStringLiteral("id"), QStringLiteral("k")},
                                                         {QStringLiteral("c"), valor}},
                              Conflito::Substituir));
    const Linhas l = apoio::aguardar(c.consultar(QStringLiteral("SELECT hex(c) AS h, c FROM t WHERE id = 'k'")));
    return {l.first().valor(u"h").toString(), l.first().valor(u"c")};
}

// A table whose one column `c` is declared `declaracao`, on a fresh in-memory database.
Conexao tabelaCom(const QString& declaracao) {
    Conexao c = apoio::aguardar(Conexao::abrir(QStringLiteral(":memory:"), false));
    apoio::aguardar(c.executar(QStringLiteral("CREATE TABLE t (id TEXT PRIMARY KEY, c ") + declaracao + QLatin1Char(')')));
    return c;
}

// Same names, values, types and, for texts, the same characters and the same nullness.
std::string diferenca(const Linha& a, const Linha& b) {
    if (a.nomes() != b.nomes()) return "names " + a.nomes().join(',').toStdString() + " vs " + b.nomes().join(',').toStdString();
    for (const auto& [nome, va] : a.colunas()) {
        const QVariant vb = b.valor(nome);
        const bool igual = va.isValid() == vb.isValid() &&
                           (!va.isValid() || (va.typeId() == vb.typeId() && va == vb &&
                                              (va.typeId() != QMetaType::QString ||
                                               va.toString().isNull() == vb.toString().isNull())));
        if (!igual) {
            std::ostringstream s;
            s << nome.toStdString() << ": ";
            PrintTo(va, &s);
            s << " vs ";
            PrintTo(vb, &s);
            return s.str();
        }
    }
    return {};
}

} // namespace

// Texts are written as SQLite always stored them: the same bytes, read back as before, for
// an empty text, one character, characters beyond the BMP, a NUL inside, the two
// non-characters SQLite reads as U+FFFD and lone or swapped halves of a surrogate pair.
TEST(TextosNoBanco, AreStoredAndReadBackAsTheyAlwaysWere) {
    const QChar alta(0xD83D), baixa(0xDE00);
    struct Caso {
        const char* nome;
        QString texto;
        QString hex;  // the stored bytes
        QString lido; // what a read gives
    };
    const QList<Caso> casos{
        {"empty", QString(), QString(), QStringLiteral("")},
        {"one character", QStringLiteral("a"), QStringLiteral("61"), QStringLiteral("a")},
        {"accents and a pair", QStringLiteral("é😀"), QStringLiteral("C3A9F09F9880"), QStringLiteral("é😀")},
        {"a NUL inside", QString(QStringLiteral("a")) + QChar(0) + QStringLiteral("b"), QStringLiteral("610062"),
         QString(QStringLiteral("a")) + QChar(0) + QStringLiteral("b")},
        {"U+FFFF", QString(QChar(0xFFFF)), QStringLiteral("EFBFBF"), QString(QChar(0xFFFD))},
        // SQLite takes a UTF-16 text that starts with U+FFFE or U+FEFF for one that starts
        // with a byte order mark.
        {"U+FFFE", QString(QChar(0xFFFE)), QString(), QString()},
        {"U+FFFE after a letter", QStringLiteral("a") + QChar(0xFFFE), QStringLiteral("61EFBFBE"),
         QStringLiteral("a") + QChar(0xFFFD)},
        {"U+FEFF first", QString(QChar(0xFEFF)) + QStringLiteral("a"), QStringLiteral("61"), QStringLiteral("a")},
        {"U+FEFF after a letter", QStringLiteral("a") + QChar(0xFEFF), QStringLiteral("61EFBBBF"),
         QStringLiteral("a") + QChar(0xFEFF)},
        {"U+FFFD", QString(QChar(0xFFFD)), QStringLiteral("EFBFBD"), QString(QChar(0xFFFD))},
        // A lone half joins the unit after it into one code point.
        {"a lone high half at the end", QStringLiteral("a") + alta, QStringLiteral("61EDA0BD"),
         QStringLiteral("a") + QChar(0xFFFD)},
        {"a lone high half before a letter", QString(alta) + QStringLiteral("a"), QStringLiteral("F09F91A1"),
         QString::fromUcs4(U"\U0001F461")},
        {"a lone low half", QString(baixa) + QStringLiteral("a"), QStringLiteral("F29081A1"),
         QString::fromUcs4(U"\U00090061")},
        {"swapped halves", QString(baixa) + alta, QStringLiteral("F29080BD"), QString::fromUcs4(U"\U0009003D")},
    };
    Conexao c = tabelaCom(QStringLiteral("TEXT"));
    for (const Caso& caso : casos) {
        const Guardado g = gravarELer(c, caso.texto);
        EXPECT_EQ(g.hex, caso.hex) << caso.nome;
        EXPECT_EQ(g.lido.typeId(), QMetaType::QString) << caso.nome;
        EXPECT_EQ(g.lido.toString(), caso.lido) << caso.nome;
    }
    apoio::aguardar(c.fechar());
}

// For every kind of column and every kind of value: when linhaComoLida answers, its row is
// the row a read gives, column by column, type, value and all; when it does not, only a read
// can tell. The values SQLite keeps as given (a text in a TEXT column, an integer in an
// INTEGER one, a NULL where one may be) are answered without the read.
TEST(LinhaComoLida, IsWhatAReadGivesForEveryColumnKind) {
    QString longo;
    while (longo.size() < 100'000)
        longo += QStringLiteral("linha com acentos é ü 😀\n");
    const QList<QVariant> valores{
        QVariant(),
        QVariant(qint64(0)),
        QVariant(qint64(-1)),
        QVariant(std::numeric_limits<qint64>::max()),
        QVariant(std::numeric_limits<qint64>::min()),
        QVariant(1.5),
        QVariant(2.0),
        QVariant(-0.0),
        QVariant(std::numeric_limits<double>::infinity()),
        QVariant(std::numeric_limits<double>::quiet_NaN()),
        QVariant(1e300),
        QVariant(QString()),
        QVariant(QStringLiteral("")),
        QVariant(QStringLiteral("x")),
        QVariant(QStringLiteral("12")),
        QVariant(QStringLiteral(" 12 ")),
        QVariant(QStringLiteral("1.5")),
        QVariant(QStringLiteral("é€😀")),
        QVariant(QString(QStringLiteral("a")) + QChar(0) + QStringLiteral("b")),
        QVariant(longo),
        QVariant(QString(QChar(0xD83D))),
        QVariant(QString(QChar(0xDE00)) + QStringLiteral("a")),
        QVariant(QString(QChar(0xFFFF))),
        QVariant(QString(QChar(0xFFFE))),
        QVariant(QString(QChar(0xFFFD))),
        QVariant(QString(QChar(0xFEFF)) + QStringLiteral("a")),
    };
    const QStringList declaracoes{
        QStringLiteral("TEXT"),    QStringLiteral("VARCHAR(20)"),      QStringLiteral("INTEGER"),
        QStringLiteral("BIGINT"),  QStringLiteral("REAL"),             QStringLiteral("DOUBLE PRECISION"),
        QStringLiteral("NUMERIC"), QStringLiteral("DECIMAL(10,2)"),    QStringLiteral("BLOB"),
        QString(),                 QStringLiteral("TEXT NOT NULL DEFAULT 'd'"), QStringLiteral("INTEGER NOT NULL DEFAULT 7"),
    };
    // Answered without a read: (declaration, value) by their places in the lists above.
    const QList<std::pair<int, int>> conhecidos{
        {0, 0},  {0, 11}, {0, 12}, {0, 13}, {0, 17}, {0, 18}, {0, 19}, {0, 24}, {1, 13},
        {2, 0},  {2, 1},  {2, 3},  {2, 4},  {3, 2},  {4, 5},  {4, 6},  {4, 8},  {5, 5},
        {6, 1},  {8, 13}, {8, 5},  {9, 1},  {9, 5},  {9, 13}, {10, 13}, {11, 1},
    };
    for (int d = 0; d < declaracoes.size(); ++d) {
        Conexao c = tabelaCom(declaracoes[d]);
        const QList<ColunaDaTabela> colunas = apoio::aguardar(db_desktop::colunasDaTabela(c, QStringLiteral("t")));
        ASSERT_EQ(colunas.size(), 2);
        for (int v = 0; v < valores.size(); ++v) {
            const std::string onde = declaracoes[d].toStdString() + " #" + std::to_string(v);
            // The row in another order than the table's: a read gives the table's.
            Linha escrita;
            escrita.definir(QStringLiteral("c"), valores[v]);
            escrita.definir(QStringLiteral("id"), QStringLiteral("k"));
            apoio::aguardar(c.inserir(QStringLiteral("t"), escrita, Conflito::Substituir));
            const Linhas lidas = apoio::aguardar(c.consultar(QStringLiteral("SELECT * FROM t WHERE id = 'k'")));
            ASSERT_EQ(lidas.size(), 1) << onde;
            const std::optional<Linha> comoLida = db_desktop::linhaComoLida(colunas, escrita);
            if (comoLida) {
                EXPECT_EQ(diferenca(*comoLida, lidas.first()), "") << onde;
            }
            if (conhecidos.contains(std::pair{d, v})) EXPECT_TRUE(comoLida) << onde;
        }
        // A column left out takes its default; a name in another case is the table's own.
        EXPECT_FALSE(db_desktop::linhaComoLida(colunas, Linha{{QStringLiteral("id"), QStringLiteral("k")}}));
        EXPECT_FALSE(db_desktop::linhaComoLida(
            colunas, Linha{{QStringLiteral("id"), QStringLiteral("k")}, {QStringLiteral("C"), QStringLiteral("x")}}));
        apoio::aguardar(c.fechar());
    }
    // Generated columns hold what SQLite computes.
    Conexao c = tabelaCom(QStringLiteral("TEXT, g TEXT GENERATED ALWAYS AS (c || '!')"));
    const QList<ColunaDaTabela> colunas = apoio::aguardar(db_desktop::colunasDaTabela(c, QStringLiteral("t")));
    EXPECT_FALSE(db_desktop::linhaComoLida(colunas, Linha{{QStringLiteral("id"), QStringLiteral("k")},
                                                           {QStringLiteral("c"), QStringLiteral("x")},
                                                           {QStringLiteral("g"), QStringLiteral("x!")}}));
    apoio::aguardar(c.fechar());
}

// Long texts written again and again on one connection, each a little different from the one
// before (grown, a pair completed, changed in the middle or inside its last pair, cut, ending in a character SQLite
// does not give back, starting with a byte order mark, two of them in one row): each is stored
// with the bytes a fresh connection stores for it, and the row as read that inserirComoLida
// gives is the one a read gives, given whenever every text comes back as written.
TEST(TextosLongosNoBanco, AreStoredAsAFreshConnectionStoresThem) {
    QString base;
    while (base.size() < 70'000)
        base += QStringLiteral("linha com acentos é ü 😀 \"aspas\"\n");
    const QChar alta(0xD83D), baixa(0xDE00);
    QString mudada = base;
    mudada[100] = QLatin1Char('#');
    const QList<std::pair<QString, QString>> passos{
        {base, QStringLiteral("x")},
        {base + QStringLiteral("mais"), QStringLiteral("x")},
        {base + QStringLiteral("mais") + alta, QStringLiteral("x")},
        {base + QStringLiteral("mais") + alta + baixa + QStringLiteral("fim"), QStringLiteral("x")},
        {mudada + QStringLiteral("mais"), QStringLiteral("x")},
        {base.left(50'000), QStringLiteral("x")},
        {base.left(50'000) + QChar(0xFFFF), QStringLiteral("x")},
        {base + QStringLiteral("de novo"), QStringLiteral("x")},
        {QString(QChar(0xFEFF)) + base, QStringLiteral("x")},
        {base + QStringLiteral("😀"), QStringLiteral("x")},
        {base + QStringLiteral("😁"), QStringLiteral("x")},
        {base + QStringLiteral("c"), base + QStringLiteral("d")},
        {base + QStringLiteral("cc"), base + QStringLiteral("dd")},
    };
    const QString declaracao = QStringLiteral("TEXT, d TEXT");
    const QString lerBytes = QStringLiteral("SELECT hex(c) AS hc, hex(d) AS hd FROM t WHERE id = 'k'");
    Conexao c = tabelaCom(declaracao);
    const QList<ColunaDaTabela> colunas = apoio::aguardar(db_desktop::colunasDaTabela(c, QStringLiteral("t")));
    for (qsizetype i = 0; i < passos.size(); ++i) {
        const Linha escrita{{QStringLiteral("id"), QStringLiteral("k")},
                            {QStringLiteral("c"), passos[i].first},
                            {QStringLiteral("d"), passos[i].second}};
        const std::optional<Linha> comoLida =
            apoio::aguardar(c.inserirComoLida(QStringLiteral("t"), escrita, Conflito::Substituir, colunas));
        Conexao nova = tabelaCom(declaracao);
        apoio::aguardar(nova.inserir(QStringLiteral("t"), escrita, Conflito::Substituir));
        const Linhas esperadas = apoio::aguardar(nova.consultar(lerBytes));
        const Linhas gravadas = apoio::aguardar(c.consultar(lerBytes));
        EXPECT_EQ(diferenca(gravadas.first(), esperadas.first()), "") << "#" << i;
        const Linhas lidas = apoio::aguardar(c.consultar(QStringLiteral("SELECT * FROM t WHERE id = 'k'")));
        EXPECT_EQ(comoLida.has_value(), db_desktop::linhaComoLida(colunas, escrita).has_value()) << "#" << i;
        if (comoLida) EXPECT_EQ(diferenca(*comoLida, lidas.first()), "") << "#" << i;
        apoio::aguardar(nova.fechar());
    }
    apoio::aguardar(c.fechar());
}

// A connection runs a statement it ran before as it would a new one: with the parameters given
// now, and seeing the table as another connection has just changed it (its columns, as a read of
// the table's description gives them too).
TEST(ComandosRepetidos, TakeTheirNewParametersAndSeeAnotherConnectionsSchemaChange) {
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString caminho = pasta.filePath(QStringLiteral("b.db"));
    Conexao a = apoio::aguardar(Conexao::abrir(caminho, false));
    Conexao b = apoio::aguardar(Conexao::abrir(caminho, false));
    apoio::aguardar(a.executar(QStringLiteral("CREATE TABLE t (id TEXT PRIMARY KEY)")));
    for (const QString& id : {QStringLiteral("a"), QStringLiteral("b")})
        apoio::aguardar(
            a.inserir(QStringLiteral("t"), Linha{{QStringLiteral("id"), id}}, Conflito::Substituir));
    const QString porId = QStringLiteral("SELECT * FROM t WHERE id = ?");
    for (const QString& id : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
        const Linhas l = apoio::aguardar(a.consultar(porId, {id}));
        ASSERT_EQ(l.size(), id == u"c" ? 0 : 1) << id.toStdString();
        if (!l.isEmpty()) EXPECT_EQ(l.first().valor(u"id").toString(), id);
    }
    EXPECT_EQ(apoio::aguardar(db_desktop::colunasDaTabela(a, QStringLiteral("t"))).size(), 1);
    const QString descricao = QStringLiteral("PRAGMA table_info(t)");
    EXPECT_EQ(apoio::aguardar(a.consultar(descricao)).size(), 1);

    apoio::aguardar(b.executar(QStringLiteral("ALTER TABLE t ADD COLUMN c TEXT DEFAULT 'x'")));

    const Linhas depois = apoio::aguardar(a.consultar(porId, {QStringLiteral("b")}));
    ASSERT_EQ(depois.size(), 1);
    EXPECT_EQ(depois.first().nomes(), (QStringList{QStringLiteral("id"), QStringLiteral("c")}));
    EXPECT_EQ(depois.first().valor(u"c").toString(), QStringLiteral("x"));
    QStringList colunas;
    for (const ColunaDaTabela& c : apoio::aguardar(db_desktop::colunasDaTabela(a, QStringLiteral("t"))))
        colunas << c.nome;
    EXPECT_EQ(colunas, (QStringList{QStringLiteral("id"), QStringLiteral("c")}));
    EXPECT_EQ(apoio::aguardar(a.consultar(descricao)).size(), 2);
    apoio::aguardar(a.inserir(QStringLiteral("t"), Linha{{QStringLiteral("id"), QStringLiteral("d")}},
                              Conflito::Substituir));
    EXPECT_EQ(apoio::aguardar(a.consultar(porId, {QStringLiteral("d")})).first().valor(u"c").toString(),
              QStringLiteral("x"));
    apoio::aguardar(a.fechar());
    apoio::aguardar(b.fechar());
}

// What a transaction's caller is told once it committed comes before any operation that waited
// for it goes on, even when the worker ends their jobs before their callers look; a transaction
// rolled back tells nothing, and both leave the waiting operations to run.
TEST(TransacaoConfirmada, IsToldBeforeTheOperationsThatWaitedForItGoOn) {
    struct Caso {
        const char* nome;
        bool falha;
        qint64 linhas; // what the waiting read counts
    };
    const Caso casos[] = {{"committed", false, 1}, {"rolled back", true, 0}};
    const TrabalhadorAFrente aFrente;
    for (const Caso& caso : casos) {
        Conexao c = tabelaCom(QStringLiteral("TEXT"));
        SinalDeFim pode;
        bool confirmada = false;
        std::function<QCoro::Task<>(db_desktop::Transacao&)> passo =
            [&](db_desktop::Transacao& t) -> QCoro::Task<> {
            co_await pode.aguardar();
            co_await t.executar(QStringLiteral("INSERT INTO t (id, c) VALUES ('k', 'v')"));
            if (caso.falha) throw std::runtime_error("desfaz");
        };
        auto transacao =
            c.transacao(std::move(passo), db_desktop::Inicio::Imediato, [&] { confirmada = true; });
        // Asked while the transaction holds the connection: it waits for its end.
        std::optional<bool> confirmadaAntesDaLeitura;
        auto leitura = [](Conexao c, bool& confirmada, std::optional<bool>& antes) -> QCoro::Task<qint64> {
            const QVariant n = co_await c.valor(QStringLiteral("SELECT count(*) FROM t"));
            antes = confirmada;
            co_return n.toLongLong();
        }(c, confirmada, confirmadaAntesDaLeitura);
        pode.completar();
        if (caso.falha)
            EXPECT_THROW(apoio::aguardar(std::move(transacao)), std::runtime_error) << caso.nome;
        else
            apoio::aguardar(std::move(transacao));
        EXPECT_EQ(apoio::aguardar(std::move(leitura)), caso.linhas) << caso.nome;
        EXPECT_EQ(confirmada, !caso.falha) << caso.nome;
        EXPECT_EQ(confirmadaAntesDaLeitura, std::optional(!caso.falha)) << caso.nome;
        apoio::aguardar(c.fechar());
    }
}
