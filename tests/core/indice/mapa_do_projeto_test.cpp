/*
 * Pins down how a project map ranks its files for a request, how it writes its overview text, and
 * how the quick search scores and labels hits. Small builders make maps in memory from paths,
 * symbols and imports; activity, markers, languages and commands stay empty until a test sets
 * them. The tests then call methods such as relevantes, contextoPara or buscar and compare
 * flattened lists, so order counts as much as content. Points decide first and ascending path
 * breaks ties, which is why the expected lists can be exact.
 */
#include "core/indice/busca_rapida_projeto.h"
#include "core/indice/inteligencia_projeto.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Only the path is required. The language is worked out from it by the index's own rule, so the
// "[Dart]" in an overview line follows the extension and not a value typed into the test.
ArquivoIndexado arquivo(const QString& caminho, QStringList simbolos = {}, QStringList importacoes = {},
                        bool teste = false) {
    ArquivoIndexado a;
    a.caminho = caminho;
    a.linguagem = inteligencia_projeto::_linguagem(caminho);
    a.simbolos = std::move(simbolos);
    a.importacoes = std::move(importacoes);
    a.teste = teste;
    return a;
}

// The list is taken by value, so sorting it leaves the caller's copy alone; one test adds a file
// to its list and builds a second map from it. Path order matters because a request without usable
// terms returns files in map order.
MapaDoProjeto mapa(QList<ArquivoIndexado> arquivos) {
    MapaDoProjeto m;
    m.raiz = u"/p"_s;
    std::sort(arquivos.begin(), arquivos.end(),
              [](const ArquivoIndexado& a, const ArquivoIndexado& b) { return a.caminho < b.caminho; });
    m.arquivos = std::move(arquivos);
    return m;
}

QStringList caminhos(const QList<ArquivoIndexado>& l) {
    QStringList s;
    for (const ArquivoIndexado& a : l)
        s << a.caminho;
    return s;
}

// Joins text and points, as in "lib/main.dart=31", so one list comparison checks label, score and
// order together.
QStringList textos(const QList<ItemBuscaRapida>& l) {
    QStringList s;
    for (const ItemBuscaRapida& i : l)
        s << i.texto + u'=' + QString::number(i.pontos);
    return s;
}

} // namespace

TEST(RelevanciaDoMapa, TermsPointsAndOrder) {
    MapaDoProjeto m = mapa({arquivo(u"lib/main.dart"_s), arquivo(u"lib/mainframe.dart"_s),
                            arquivo(u"src/a.ts"_s, {u"function carregar · linha 3"_s}),
                            arquivo(u"src/b.ts"_s, {}, {u"./carregar"_s}), arquivo(u"docs/arquivo.md"_s)});
    // "main.dart" (with a dot) is worth 10, "main" 4; stop words give nothing.
    EXPECT_EQ(caminhos(m.relevantes(u"corrija main.dart para o arquivo"_s)).first(), u"lib/main.dart"_s);
    EXPECT_EQ(caminhos(m.relevantes(u"main"_s)), (QStringList{u"lib/main.dart"_s, u"lib/mainframe.dart"_s}));
    // Symbols give 7, imports 4.
    EXPECT_EQ(caminhos(m.relevantes(u"CARREGAR"_s)), (QStringList{u"src/a.ts"_s, u"src/b.ts"_s}));
    // Overlapping terms each count: main.dart 10 + main 4 + ain.d 10, against 10 and 4.
    m = mapa({arquivo(u"x/domain.ts"_s), arquivo(u"z/ain.dart"_s), arquivo(u"lib/main.dart"_s)});
    // lib/main.dart totals 24, z/ain.dart gets 10 for "ain.d" and x/domain.ts gets 4 for "main",
    // so points put the last two against path order.
    EXPECT_EQ(caminhos(m.relevantes(u"main.dart main ain.d"_s)),
              (QStringList{u"lib/main.dart"_s, u"z/ain.dart"_s, u"x/domain.ts"_s}));
    // Equal points: ascending path.
    m = mapa({arquivo(u"z/util.py"_s), arquivo(u"a/util.py"_s)});
    EXPECT_EQ(caminhos(m.relevantes(u"util"_s)), (QStringList{u"a/util.py"_s, u"z/util.py"_s}));
}

TEST(RelevanciaDoMapa, TestsGitActivityAndImporters) {
    MapaDoProjeto m = mapa({arquivo(u"lib/util.dart"_s), arquivo(u"lib/main.dart"_s, {}, {u"package:x/util.dart"_s}),
                            arquivo(u"test/x_test.dart"_s, {}, {}, true), arquivo(u"lib/a.dart"_s),
                            arquivo(u"lib/usa_a.dart"_s, {}, {u"a.dart"_s}), arquivo(u"lib/quente.dart"_s)});
    m.atividadeGit = {{u"lib/quente.dart"_s, 20}, {u"lib/util.dart"_s, 1}};
    // A test file becomes a candidate only when the request says "test".
    EXPECT_FALSE(caminhos(m.relevantes(u"quente"_s)).contains(u"test/x_test.dart"_s));
    EXPECT_TRUE(caminhos(m.relevantes(u"rode os testes"_s)).contains(u"test/x_test.dart"_s));
    // Activity adds at most 6 and only to a file that already scored: 4 + 6.
    const MapaDoProjeto so = mapa({arquivo(u"lib/quente.dart"_s), arquivo(u"lib/quentinho.dart"_s)});
    MapaDoProjeto comAtividade = so;
    comAtividade.atividadeGit = {{u"lib/quentinho.dart"_s, 20}};
    EXPECT_EQ(caminhos(comAtividade.relevantes(u"quente"_s)), QStringList{u"lib/quente.dart"_s});
    // Both names hold "quent" for 4 points, and activity lifts quentinho.dart to 10. By path alone
    // quente.dart would come first, so the order shows the bonus.
    EXPECT_EQ(caminhos(comAtividade.relevantes(u"quent"_s)), (QStringList{u"lib/quentinho.dart"_s, u"lib/quente.dart"_s}));
    // An importer of a relevant file joins with 3 points; a one-letter base name draws none.
    EXPECT_EQ(caminhos(m.relevantes(u"lib/util"_s)), (QStringList{u"lib/util.dart"_s, u"lib/main.dart"_s}));
    EXPECT_EQ(caminhos(m.relevantes(u"lib/a.dart"_s)), QStringList{u"lib/a.dart"_s});
}

TEST(RelevanciaDoMapa, FallbackWithoutTermsAndTheCapOfEighteen) {
    QList<ArquivoIndexado> muitos;
    for (int i = 0; i < 30; ++i)
        muitos << arquivo(u"src/f"_s + QString::number(100 + i) + u".js"_s, {u"function f · linha 1"_s});
    muitos << arquivo(u"a/b/c/d.js"_s, {u"function fundo · linha 1"_s}) << arquivo(u"a/sem.js"_s)
           << arquivo(u"Makefile"_s);
    MapaDoProjeto m = mapa(muitos);
    m.marcadores = {u"Makefile"_s};
    // "ok" has no term: the first 18 shallow files with symbols or markers, in map order.
    const QStringList r = caminhos(m.relevantes(u"ok"_s));
    ASSERT_EQ(r.size(), 18);
    // Makefile leads because upper case sorts before lower case, and it qualifies as a marker
    // although it has no symbols. The other 17 places go to f100.js through f116.js.
    EXPECT_EQ(r.first(), u"Makefile"_s);
    EXPECT_FALSE(r.contains(u"a/b/c/d.js"_s));
    EXPECT_FALSE(r.contains(u"a/sem.js"_s));
    EXPECT_EQ(m.relevantes(u"function f"_s).size(), 18);
    // Each matching file has 7 points, so path order gives d.js and then files of src. Their
    // folders are named once each, as absolute paths under raiz.
    EXPECT_EQ(m.diretoriosRelevantes(u"function"_s), (QStringList{u"/p/a/b/c"_s, u"/p/src"_s}));
}

TEST(RelevanciaDoMapa, TheOverviewText) {
    MapaDoProjeto vazio;
    vazio.raiz = u"/r"_s;
    // With nothing indexed, the sections for languages, markers, dependencies, commands and
    // relevant files are left out; the root, the test count and the closing advice stay.
    EXPECT_EQ(vazio.contextoPara(u"qualquer coisa"_s),
              u"# Mapa local e incremental do projeto\n"
              u"Raiz: /r (0 arquivos indexados).\n"
              u"Testes conhecidos: 0 arquivo(s).\n"
              u"Use este mapa para escolher o contexto; confirme no arquivo antes de editar. Depois de alterar, "
              u"execute o analisador/teste adequado acima."_s);

    QList<ArquivoIndexado> fs = {arquivo(u"a.py"_s), arquivo(u"b.py"_s), arquivo(u"c.ts"_s),
                                 arquivo(u"lib/pedido.dart"_s,
                                         {u"class A · linha 1"_s, u"class B · linha 2"_s, u"class C · linha 3"_s,
                                          u"class D · linha 4"_s, u"class E · linha 5"_s, u"class F · linha 6"_s,
                                          u"class G · linha 7"_s, u"class H · linha 8"_s, u"class I · linha 9"_s},
                                         {u"m1"_s, u"m2"_s, u"m3"_s, u"m4"_s, u"m5"_s, u"m6"_s, u"m7"_s}),
                                 arquivo(u"test/t.dart"_s, {}, {}, true)};
    MapaDoProjeto m = mapa(fs);
    m.raiz = u"/r"_s;
    m.truncado = true;
    // Languages are printed by falling count. Python and Dart both have 2 and keep the order given
    // here, which is not alphabetical.
    m.linguagens = {{u"TypeScript"_s, 1}, {u"Python"_s, 2}, {u"Dart"_s, 2}};
    m.marcadores = {u"pubspec.yaml"_s, u"package.json"_s};
    // Names run from d100 to d144 and the printed line ends at d139, so 40 of the 45 are shown.
    for (int i = 0; i < 45; ++i)
        m.dependencias << u"d"_s + QString::number(100 + i);
    m.comandos = {u"dart analyze"_s, u"dart test"_s};
    const QStringList linhas = m.contextoPara(u"pedido"_s).split(u'\n');
    // The lines are title, root, languages, markers, dependencies, command heading, two commands,
    // test count, file heading, one file and closing advice. A section added or dropped shifts the
    // indexes below.
    ASSERT_EQ(linhas.size(), 12);
    EXPECT_EQ(linhas[1], u"Raiz: /r (5 arquivos indexados, índice limitado)."_s);
    EXPECT_EQ(linhas[2], u"Linguagens: Python 2, Dart 2, TypeScript 1."_s);
    EXPECT_EQ(linhas[3], u"Marcadores: pubspec.yaml, package.json."_s);
    EXPECT_TRUE(linhas[4].startsWith(u"Dependências detectadas: d100, d101, "_s));
    EXPECT_TRUE(linhas[4].endsWith(u", d139."_s));
    EXPECT_EQ(linhas[5], u"Comandos prováveis de verificação:"_s);
    EXPECT_EQ(linhas[7], u"- dart test"_s);
    EXPECT_EQ(linhas[8], u"Testes conhecidos: 1 arquivo(s)."_s);
    EXPECT_EQ(linhas[9], u"Arquivos e símbolos relevantes para este pedido:"_s);
    EXPECT_EQ(linhas[10],
              u"- lib/pedido.dart [Dart] — class A · linha 1; class B · linha 2; class C · linha 3; class D · linha 4; "
              u"class E · linha 5; class F · linha 6; class G · linha 7; class H · linha 8 · usa m1, m2, m3, m4, m5, m6"_s);
    EXPECT_EQ(m.testes(), 1);
}

TEST(RelevanciaDoMapa, ImportersAreFoundWhateverTheCaseAndOverlaps) {
    // Names that share letters ("user", "serv"): an import is searched once for all of them.
    // The terms name folders, so the imports score only as importers.
    const MapaDoProjeto m = mapa({arquivo(u"lib/user.dart"_s), arquivo(u"lib/serv.dart"_s),
                                  arquivo(u"x/a.dart"_s, {}, {u"pkg/USERVICE.dart"_s}),
                                  arquivo(u"x/b.dart"_s, {}, {u"use"_s, u"rserv_"_s}),
                                  arquivo(u"x/c.dart"_s, {}, {u"use"_s, u"ser"_s, u"u-s-e-r"_s}),
                                  arquivo(u"x/d.dart"_s, {}, {u"usserv"_s})});
    // "USERVICE" holds both "user" and "serv", sharing letters. "rserv_" supplies "serv" for
    // b.dart, while c.dart has only pieces of either name and stays out. In "usserv" the failed
    // start "us" must fall back to its last "s" for "serv" to be found. The named files get 4
    // points each and the importers 3, with path order inside each group.
    EXPECT_EQ(caminhos(m.relevantes(u"lib/user lib/serv"_s)),
              (QStringList{u"lib/serv.dart"_s, u"lib/user.dart"_s, u"x/a.dart"_s, u"x/b.dart"_s, u"x/d.dart"_s}));
}

// ---- quick search

TEST(BuscaRapida, ScoresOfNamePathSubsequenceAndSymbols) {
    const MapaDoProjeto m = mapa({arquivo(u"lib/main.dart"_s), arquivo(u"src/domain.ts"_s),
                                  arquivo(u"lib/cli.dart"_s, {u"function parseArgs · linha 4"_s}),
                                  arquivo(u"README.md"_s)});
    const BuscaRapidaProjeto busca;
    // A file name that begins with the word gets 31, one that holds it further in gets 13, and
    // files without a match are left out.
    EXPECT_EQ(textos(busca.buscar(m, u"main"_s)), (QStringList{u"lib/main.dart=31"_s, u"src/domain.ts=13"_s}));
    // A symbol hit labels the item with its line; case does not matter for scoring.
    EXPECT_EQ(textos(busca.buscar(m, u"  PARSEARGS "_s)), QStringList{u"function parseArgs · linha 4 — lib/cli.dart=12"_s});
    EXPECT_EQ(textos(busca.buscar(m, u"readme.md"_s)), QStringList{u"README.md=66"_s});
    // Two words add up; a word touching nothing adds nothing.
    EXPECT_EQ(textos(busca.buscar(m, u"cli zzz"_s)), QStringList{u"lib/cli.dart=31"_s});
    EXPECT_TRUE(busca.buscar(m, u"qqq"_s).isEmpty());
    // No word: the first files in path order, 0 points.
    EXPECT_EQ(textos(busca.buscar(m, u"   "_s)),
              (QStringList{u"README.md=0"_s, u"lib/cli.dart=0"_s, u"lib/main.dart=0"_s, u"src/domain.ts=0"_s}));
}

TEST(BuscaRapida, AtMostFortyTiesByPath) {
    QList<ArquivoIndexado> fs;
    for (int i = 99; i >= 0; --i)
        fs << arquivo(u"d/x"_s + QString::number(100 + i) + u".js"_s);
    const MapaDoProjeto m = mapa(fs);
    const QList<ItemBuscaRapida> r = BuscaRapidaProjeto().buscar(m, u"x1"_s);
    ASSERT_EQ(r.size(), 40);
    EXPECT_EQ(r.first().texto, u"d/x100.js"_s);
    EXPECT_EQ(r.last().texto, u"d/x139.js"_s);
    EXPECT_EQ(BuscaRapidaProjeto().buscar(m, QString()).size(), 40);
    // The best hit comes first even when it is the last file in path order.
    fs << arquivo(u"z/x1"_s);
    // z/x1 is the 101st file in path order, so a search that stopped after 40 hits would miss it.
    // Its exact name takes first place, leaving 39 places for x100.js to x138.js.
    const QList<ItemBuscaRapida> melhor = BuscaRapidaProjeto().buscar(mapa(fs), u"x1"_s);
    ASSERT_EQ(melhor.size(), 40);
    EXPECT_EQ(melhor.first().texto, u"z/x1"_s);
    EXPECT_EQ(melhor.first().pontos, 66);
    EXPECT_EQ(melhor[1].texto, u"d/x100.js"_s);
    EXPECT_EQ(melhor.last().texto, u"d/x138.js"_s);
}

TEST(BuscaRapida, AMapOutOfPathOrderStillBreaksTiesByPath) {
    // The map is filled by hand because mapa would sort it. The tie has to be settled by comparing
    // paths; map position would give c, a, b.
    MapaDoProjeto m;
    m.raiz = u"/p"_s;
    for (const QString& c : {u"c/util.py"_s, u"a/util.py"_s, u"b/util.py"_s})
        m.arquivos << arquivo(c);
    EXPECT_EQ(textos(BuscaRapidaProjeto().buscar(m, u"util"_s)),
              (QStringList{u"a/util.py=33"_s, u"b/util.py=33"_s, u"c/util.py=33"_s}));
}

TEST(BuscaRapida, ASymbolHitIsLabelledWithItsOwnLineAndACheckThatThrowsEndsTheSearch) {
    // Upper-case letters whose lower case is longer move the later lines' places in the
    // lower-cased text, not their number.
    const MapaDoProjeto m =
        mapa({arquivo(u"lib/a.dart"_s, {u"class İİİİ · linha 1"_s, u"void alvo() · linha 9"_s})});
    // The prepared data is built from this map, and both go to buscar together. Each of the four
    // "İ" becomes two units in lower case, so "alvo" sits four places further along there than in
    // the original text.
    const std::shared_ptr<const PreparoDaBuscaRapida> preparo = BuscaRapidaProjeto::preparar(m);
    EXPECT_EQ(textos(BuscaRapidaProjeto().buscar(m, *preparo, u"alvo"_s)),
              QStringList{u"void alvo() · linha 9 — lib/a.dart=12"_s});
    struct Parou {};
    // One file is enough for the check to be called, and the exception it throws reaches the
    // caller with its own type.
    EXPECT_THROW(BuscaRapidaProjeto().buscar(m, *preparo, u"alvo"_s, [] { throw Parou{}; }), Parou);
}

TEST(BuscaRapida, Subsequence) {
    EXPECT_EQ(BuscaRapidaProjeto::subsequenciaParaTeste(u"abc.txt"_s, u"xyz"_s), 0);
    // The letters m, d and t occur in order but apart, worth 2; the unbroken full name below gets
    // 8.
    EXPECT_EQ(BuscaRapidaProjeto::subsequenciaParaTeste(u"main.dart"_s, u"mdt"_s), 2);
    EXPECT_EQ(BuscaRapidaProjeto::subsequenciaParaTeste(u"main.dart"_s, u"main.dart"_s), 8);
    EXPECT_EQ(BuscaRapidaProjeto::subsequenciaParaTeste(u"a_very_long_name.txt"_s, u"an"_s), 1);
    // The letters must come in order.
    EXPECT_EQ(BuscaRapidaProjeto::subsequenciaParaTeste(u"main.dart"_s, u"tm"_s), 0);
}
