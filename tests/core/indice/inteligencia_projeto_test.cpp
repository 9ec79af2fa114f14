#include "core/indice/inteligencia_projeto.h"

#include "apoio/caminhos_hostis.h"
#include "apoio/programas_falsos.h"
#include "apoio/repositorio_git.h"
#include "apoio/tarefa.h"
#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/base/arquivo_atomico.h"
#include "core/base/relogio.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/time.h>

using namespace Qt::StringLiterals;
namespace ip = inteligencia_projeto;

namespace {

void escrever(const QString& caminho, const QByteArray& conteudo) {
    apoio::escreverArquivo(caminho, conteudo);
}

QByteArray ler(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Sets a file's modification time (seconds since the epoch), so a rewrite can keep it.
void fixarHora(const QString& caminho, qint64 segundos) {
    struct timeval t[2] = {{time_t(segundos), 0}, {time_t(segundos), 0}};
    ASSERT_EQ(utimes(QFile::encodeName(caminho).constData(), t), 0);
}

Projeto local(const QString& caminho) {
    Projeto p;
    p.nome = u"p"_s;
    p.caminho = caminho;
    return p;
}

QStringList caminhos(const MapaDoProjeto& m) {
    QStringList s;
    for (const ArquivoIndexado& a : m.arquivos)
        s << a.caminho;
    return s;
}

class IndiceDeProjeto : public ::testing::Test {
protected:
    void SetUp() override {
        refazerParteDaRaiz<InteligenciaProjeto>();
        InteligenciaProjeto::programaGitParaTeste() = u"git"_s;
        raiz = QDir::cleanPath(pasta.path() + u"/proj"_s);
        QDir().mkpath(raiz);
    }
    void TearDown() override {
        InteligenciaProjeto::programaGitParaTeste() = u"git"_s;
        relogio::RelogioManual::desinstalar();
    }
    MapaDoProjeto mapear() {
        auto m = apoio::aguardar(servicos::inteligenciaProjeto().mapear(local(raiz)));
        EXPECT_TRUE(m.has_value());
        return m ? *m : MapaDoProjeto{};
    }
    QString indice() const { return InteligenciaProjeto::arquivoDoIndiceParaTeste(raiz); }

    QTemporaryDir pasta;
    QString raiz;
};

} // namespace

// ---- facts of one file

TEST(FatosDeArquivo, LanguageComesFromTheBaseNameAlone) {
    const std::vector<std::pair<const char16_t*, const char16_t*>> casos = {
        {u"Dockerfile", u"Dockerfile"}, {u"a/dockerfile", u"Dockerfile"}, {u"Dockerfile.dev", u""},
        {u"README.MD", u"Markdown"},    {u"x.d.ts", u"TypeScript"},      {u"lib/a.h", u"C"},
        {u"a.hpp", u"C++"},             {u"s.mjs", u"JavaScript"},       {u".py", u""},
        {u"C:\\src\\x.KT", u"Kotlin"},  {u"Makefile", u""},              {u"a.yml", u"YAML"}};
    for (const auto& [caminho, esperado] : casos)
        EXPECT_EQ(ip::_linguagem(QString::fromUtf16(caminho)), QString::fromUtf16(esperado))
            << QString::fromUtf16(caminho).toStdString();
}

TEST(FatosDeArquivo, SymbolsFollowTheThreePatternsInOrder) {
    EXPECT_EQ(ip::simbolosParaTeste(u"export async function load(x) {}\n"_s, u"TypeScript"_s),
              QStringList{u"function load · linha 1"_s});
    EXPECT_EQ(ip::simbolosParaTeste(u"// a\nconst f = async (a) => a\n"_s, u"TypeScript"_s),
              QStringList{u"função f · linha 2"_s});
    EXPECT_EQ(ip::simbolosParaTeste(u"class C:\n  def run(self):\n    pass\n"_s, u"Python"_s),
              (QStringList{u"class C · linha 1"_s, u"def run · linha 2"_s}));
    // White space runs across the empty lines: the first of them is the line reported.
    EXPECT_EQ(ip::simbolosParaTeste(u"texto\n\n\nclass A {}\n"_s, u"Dart"_s),
              QStringList{u"class A · linha 2"_s});
    // Data and prose files have none.
    for (const char16_t* l : {u"JSON", u"YAML", u"Markdown", u""})
        EXPECT_TRUE(ip::simbolosParaTeste(u"class X\n"_s, QString::fromUtf16(l)).isEmpty());
    // A C file only matches where its lines happen to.
    EXPECT_EQ(ip::simbolosParaTeste(u"typedef struct s s_t;\nint main() {}\n"_s, u"C"_s),
              QStringList{u"typedef struct · linha 1"_s});
    // An assignment that is not an arrow function is no symbol.
    EXPECT_TRUE(ip::simbolosParaTeste(u"const x = 1;\nlet y = a == b;\n"_s, u"JavaScript"_s).isEmpty());
}

TEST(FatosDeArquivo, AtMostFortySymbolsClassesFirst) {
    QString sessenta, misto;
    for (int i = 0; i < 60; ++i)
        sessenta += u"class C"_s + QString::number(i) + u" {}\n"_s;
    const QStringList s = ip::simbolosParaTeste(sessenta, u"Dart"_s);
    ASSERT_EQ(s.size(), 40);
    EXPECT_EQ(s.first(), u"class C0 · linha 1"_s);
    EXPECT_EQ(s.last(), u"class C39 · linha 40"_s);
    for (int i = 0; i < 30; ++i)
        misto += u"function f"_s + QString::number(i) + u"() {}\nclass K"_s + QString::number(i) + u" {}\n"_s;
    const QStringList m = ip::simbolosParaTeste(misto, u"JavaScript"_s);
    ASSERT_EQ(m.size(), 40);
    EXPECT_EQ(m[29], u"class K29 · linha 60"_s);
    EXPECT_EQ(m[30], u"function f0 · linha 1"_s);
    EXPECT_EQ(m[39], u"function f9 · linha 19"_s);
}

TEST(FatosDeArquivo, LongRunsOfEmptyLinesStillReportTheirFirstLine) {
    // Many blank lines before and between declarations: each reported on the first blank line.
    const QString t = u"x\n"_s + QString(u"\n"_s).repeated(5000) + u"class A\n"_s + QString(u"  \n"_s).repeated(3000) +
                      u"def b():\n"_s;
    EXPECT_EQ(ip::simbolosParaTeste(t, u"Python"_s),
              (QStringList{u"class A · linha 2"_s, u"def b · linha 5003"_s}));
    EXPECT_TRUE(ip::simbolosParaTeste(QString(u"\n"_s).repeated(20000), u"Python"_s).isEmpty());
}

TEST(FatosDeArquivo, ImportsByLanguageDistinctAndCapped) {
    EXPECT_EQ(ip::importacoesParaTeste(
                  u"import 'package:a/a.dart';\nimport \"package:a/a.dart\";\npart 'b.dart';\n"_s, u"Dart"_s),
              (QStringList{u"package:a/a.dart"_s, u"b.dart"_s}));
    // The "from"/"require" pattern runs over the whole text before the bare import lines.
    EXPECT_EQ(ip::importacoesParaTeste(
                  u"import './estilo.css';\nimport x from 'react';\nconst f = require ( \"fs\" );\n"_s,
                  u"TypeScript"_s),
              (QStringList{u"react"_s, u"fs"_s, u"./estilo.css"_s}));
    EXPECT_EQ(
        ip::importacoesParaTeste(u"from app.core import x\nimport os.path\n  import sys\n"_s, u"Python"_s),
        (QStringList{u"app.core"_s, u"os.path"_s, u"sys"_s}));
    EXPECT_EQ(ip::importacoesParaTeste(u"import (\n \"fmt\"\n)\nvar s = \"texto\"\n"_s, u"Go"_s),
              (QStringList{u"fmt"_s, u"texto"_s}));
    EXPECT_EQ(ip::importacoesParaTeste(u"require_once('a.php'); include \"b.php\";"_s, u"PHP"_s),
              (QStringList{u"a.php"_s, u"b.php"_s}));
    EXPECT_TRUE(ip::importacoesParaTeste(u"import 'x';"_s, u"Rust"_s).isEmpty());
    QString muitos;
    for (int i = 0; i < 90; ++i)
        muitos += u"import 'm"_s + QString::number(i) + u"';\n"_s;
    const QStringList l = ip::importacoesParaTeste(muitos, u"Dart"_s);
    ASSERT_EQ(l.size(), 80);
    EXPECT_EQ(l.last(), u"m79"_s);
}

TEST(FatosDeArquivo, TestFilesByPath) {
    for (const char16_t* sim : {u"test/a.dart", u"lib/src/foo_test.dart", u"src/test/util.py", u"a/tests/b.rs",
                                u"web/x.test.js", u"SRC\\App.Spec.ts", u"py/m_test.py"})
        EXPECT_TRUE(ip::ehTesteParaTeste(QString::fromUtf16(sim))) << QString::fromUtf16(sim).toStdString();
    for (const char16_t* nao : {u"tests/util.py", u"latest/x.js", u"contest/a.dart", u"a.spec.js"})
        EXPECT_FALSE(ip::ehTesteParaTeste(QString::fromUtf16(nao))) << QString::fromUtf16(nao).toStdString();
}

TEST(FatosDeArquivo, YamlDependenciesAreTheTwoSpaceEntriesOfTheirSections) {
    const QString pubspec = u"name: app\n"
                            u"dependencies:\n"
                            u"  flutter:\n"
                            u"    sdk: flutter\n"
                            u"  http: ^1.0.0\n"
                            u"\n"
                            u"  provider: any\n"
                            u"dev_dependencies:\n"
                            u"  flutter_test:\n"
                            u"    sdk: flutter\n"
                            u"dependency_overrides:\n"
                            u"  tarde: any\n"
                            u"  dependencies:\n"_s;
    EXPECT_EQ(ip::dependenciasYamlParaTeste(pubspec),
              (QStringList{u"http"_s, u"provider"_s, u"flutter_test"_s}));
}

TEST(FatosDeArquivo, MarkerFilesGiveCommandsAndDependencies) {
    QTemporaryDir d;
    const QString r = d.path();
    escrever(r + u"/package.json"_s,
             R"({"dependencies":{"react":"1"},"devDependencies":{"vitest":"1"},"scripts":{"build":"b","test":"t"}})");
    escrever(r + u"/web/package.json"_s, R"({"dependencies":{"lodash":"1"},"devDependencies":[],"scripts":{"lint":"l"}})");
    escrever(r + u"/sem/package.json"_s, R"({"name":"x"})");
    escrever(r + u"/pubspec.yaml"_s, "name: a\ndependencies:\n  flutter:\n    sdk: flutter\n  http: any\n");
    escrever(r + u"/requirements.txt"_s, "Django>=4.2 # web\n# comentário\n-r other.txt\n\nrequests[socks]\n");
    escrever(r + u"/Cargo.toml"_s, "[package]\n");
    escrever(r + u"/Makefile"_s, "all:\n");
    QStringList comandos;
    QSet<QString> deps;
    ip::lerMarcadoresParaTeste(r,
                               {u"package.json"_s, u"web/package.json"_s, u"sem/package.json"_s,
                                u"pubspec.yaml"_s, u"requirements.txt"_s, u"Cargo.toml"_s, u"Makefile"_s,
                                u"falta/go.mod"_s},
                               comandos, deps);
    // "test" comes before "build" whatever the order of the scripts object.
    EXPECT_EQ(comandos, (QStringList{u"npm run test"_s, u"npm run build"_s, u"flutter analyze"_s, u"flutter test"_s,
                                     u"python -m pytest"_s, u"cargo check"_s, u"cargo test"_s}));
    // The second package.json stops at its array devDependencies: lodash stays, its lint does not.
    EXPECT_EQ(deps, (QSet<QString>{u"react"_s, u"vitest"_s, u"lodash"_s, u"http"_s, u"Django"_s, u"-r"_s,
                                   u"requests"_s}));
    // An indented "flutter:" entry alone still means Flutter; without one, Dart.
    QStringList c2;
    QSet<QString> d2;
    escrever(r + u"/dart/pubspec.yaml"_s, "name: a\n");
    ip::lerMarcadoresParaTeste(r, {u"dart/pubspec.yaml"_s}, c2, d2);
    EXPECT_EQ(c2, (QStringList{u"dart analyze"_s, u"dart test"_s}));
}

TEST(RegrasDeIgnorar, GlobTranslation) {
    EXPECT_EQ(ip::globParaTeste(u"*.txt"_s), u"(^|.*/)[^/]*\\.txt$"_s);
    EXPECT_EQ(ip::globParaTeste(u"logs/"_s), u"(^|.*/)logs(/.*)?$"_s);
    EXPECT_EQ(ip::globParaTeste(u"/out/*.txt"_s), u"^out/[^/]*\\.txt$"_s);
    EXPECT_EQ(ip::globParaTeste(u"a/**/b?"_s), u"^a/.*/b[^/]$"_s);
    EXPECT_EQ(ip::globParaTeste(u"[ab]+"_s), u"(^|.*/)\\[ab\\]\\+$"_s);
}

TEST(RegrasDeIgnorar, LastMatchingRuleDecides) {
    const std::vector<std::tuple<QStringList, const char16_t*, bool>> casos = {
        {{u"*.txt"_s, u"!keep.txt"_s}, u"keep.txt", false},
        {{u"*.txt"_s, u"!keep.txt"_s}, u"a.txt", true},
        {{u"!keep.txt"_s, u"*.txt"_s}, u"keep.txt", true},
        {{u"tmp"_s}, u"tmp/a.js", false},
        {{u"tmp"_s}, u"src/tmp", true},
        {{u"tmp/"_s}, u"tmp/a.js", true},
        {{u"logs/"_s}, u"a/logs/b/c.txt", true},
        {{u"/out/*.txt"_s}, u"out/a.txt", true},
        {{u"/out/*.txt"_s}, u"src/out/a.txt", false},
        {{u"  # nota"_s, u""_s, u"[ab].c"_s}, u"a.c", false},
        {{u"[ab].c"_s}, u"[ab].c", true},
    };
    for (const auto& [linhas, caminho, ignorado] : casos)
        EXPECT_EQ(ip::Ignorador::deLinhas(linhas).ignora(QString::fromUtf16(caminho)), ignorado)
            << linhas.join(u" | "_s).toStdString() << " / " << QString::fromUtf16(caminho).toStdString();
}

TEST(RegrasDeIgnorar, PrivateSecretAndBinaryPaths) {
    const ip::Ignorador nenhuma;
    for (const char16_t* sim : {u"build/x.txt", u"a/node_modules/b.js", u".git/config", u"config/SECRETS.yaml",
                                u"notes/my_secret.txt", u"id_rsa", u".env", u".env.local", u"credentials.json",
                                u"a/chave.PEM", u"db.sqlite", u"img.png", u"x\\.lumora\\y.md"})
        EXPECT_TRUE(ip::deveIgnorarParaTeste(QString::fromUtf16(sim), nenhuma))
            << QString::fromUtf16(sim).toStdString();
    for (const char16_t* nao : {u"Build/x.txt", u"src/environment.ts", u"envs/a.py", u".gitignore", u"id_rsa.pub.txt"})
        EXPECT_FALSE(ip::deveIgnorarParaTeste(QString::fromUtf16(nao), nenhuma))
            << QString::fromUtf16(nao).toStdString();
}

TEST(FatosDeArquivo, SymbolNamesAreTheBareNames) {
    EXPECT_EQ(InteligenciaProjeto::nomesDeSimbolos(u"abstract class Base {}\nfunction run() {}\n"_s, u"a.ts"_s),
              (QStringList{u"Base"_s, u"run"_s}));
    EXPECT_TRUE(InteligenciaProjeto::nomesDeSimbolos(u"class X"_s, u"a.md"_s).isEmpty());
}

// ---- the stored form

TEST(FormaDoIndice, RoundTripAndWhatCountsAsAbsent) {
    MapaDoProjeto m;
    m.raiz = u"/r"_s;
    m.atualizadoEm = 42;
    ArquivoIndexado a;
    a.caminho = u"lib/a.dart"_s;
    a.tamanho = 3;
    a.modificadoEm = 7;
    a.linguagem = u"Dart"_s;
    a.simbolos = {u"class A · linha 1"_s};
    a.teste = true;
    ArquivoIndexado b;
    b.caminho = u"x"_s;
    m.arquivos = {a, b};
    m.linguagens = {{u"Dart"_s, 1}};
    m.comandos = {u"dart test"_s};
    const Json j = m.toJson();
    EXPECT_EQ(json::compacto(j),
              R"({"versao":1,"raiz":"/r","atualizado_em":42,"arquivos":[{"caminho":"lib/a.dart","tamanho":3,)"
              R"("modificado_em":7,"linguagem":"Dart","simbolos":["class A · linha 1"],"teste":true},)"
              R"({"caminho":"x","tamanho":0,"modificado_em":0,"linguagem":""}],"linguagens":{"Dart":1},)"
              R"("marcadores":[],"dependencias":[],"comandos":["dart test"]})");
    EXPECT_EQ(MapaDoProjeto::fromJson(j), m);
    m.truncado = true;
    m.atividadeGit = {{u"lib/a.dart"_s, 3}};
    EXPECT_EQ(MapaDoProjeto::fromJson(m.toJson()), m);

    EXPECT_FALSE(MapaDoProjeto::fromJson(Json::parse(R"({"versao":2,"raiz":"/r"})")));
    EXPECT_FALSE(MapaDoProjeto::fromJson(Json::parse(R"({"versao":"1"})")));
    EXPECT_FALSE(MapaDoProjeto::fromJson(Json::parse(R"([1])")));
    EXPECT_TRUE(MapaDoProjeto::fromJson(Json::parse(R"({"versao":1.9})")));
    // Non-object entries and entries without a path are dropped; only true sets a flag.
    const auto lido = MapaDoProjeto::fromJson(
        Json::parse(R"({"versao":1,"arquivos":[3,{"caminho":""},{"caminho":"a","teste":"sim"}],"truncado":1})"));
    ASSERT_TRUE(lido);
    EXPECT_EQ(caminhos(*lido), QStringList{u"a"_s});
    EXPECT_FALSE(lido->arquivos[0].teste);
    EXPECT_FALSE(lido->truncado);
    // A wrong type where a list, object or number belongs fails the whole file.
    for (const char* ruim : {R"({"versao":1,"arquivos":{}})", R"({"versao":1,"linguagens":[]})",
                             R"({"versao":1,"atualizado_em":"ontem"})",
                             R"({"versao":1,"arquivos":[{"caminho":"a","tamanho":"3"}]})",
                             R"({"versao":1,"linguagens":{"Dart":"1"}})"})
        EXPECT_THROW(MapaDoProjeto::fromJson(Json::parse(ruim)), json::ErroDeFormato) << ruim;
}

// ---- the scan of a real folder

TEST_F(IndiceDeProjeto, IndexesEligibleTextFilesOnly) {
    escrever(raiz + u"/lib/main.dart"_s, "import 'package:app/util.dart';\nclass App {}\n");
    escrever(raiz + u"/Build/x.txt"_s, "a");
    escrever(raiz + u"/build/x.txt"_s, "a");
    escrever(raiz + u"/node_modules/p/index.js"_s, "function x() {}");
    // What the person threw away is not part of the project any more.
    escrever(raiz + u"/.lumora-trash/1700000000000000-velho.dart"_s, "class Velho {}\n");
    escrever(raiz + u"/config/SECRETS.yaml"_s, "a: 1");
    escrever(raiz + u"/id_rsa"_s, "chave");
    escrever(raiz + u"/nulo.txt"_s, QByteArray("a\0b", 3));
    escrever(raiz + u"/latin1.txt"_s, "ol\xe1 mundo");
    escrever(raiz + u"/limite.txt"_s, QByteArray(524'288, 'a'));
    escrever(raiz + u"/grande.txt"_s, QByteArray(524'289, 'a'));
    escrever(raiz + u"/pubspec.yaml"_s, "name: app\ndependencies:\n  http: any\n");
    escrever(pasta.path() + u"/fora/segredo.dart"_s, "class Fora {}\n");
    // A link out of the project (to a file and to a folder) is never followed.
    ASSERT_TRUE(QFile::link(pasta.path() + u"/fora/segredo.dart"_s, raiz + u"/lib/ligado.dart"_s));
    ASSERT_TRUE(QFile::link(pasta.path() + u"/fora"_s, raiz + u"/fora_ligada"_s));

    const MapaDoProjeto m = mapear();
    EXPECT_EQ(m.raiz, raiz);
    EXPECT_EQ(caminhos(m), (QStringList{u"Build/x.txt"_s, u"lib/main.dart"_s, u"limite.txt"_s, u"pubspec.yaml"_s}));
    EXPECT_EQ(m.arquivos[1].simbolos, QStringList{u"class App · linha 2"_s});
    EXPECT_EQ(m.arquivos[1].importacoes, QStringList{u"package:app/util.dart"_s});
    EXPECT_EQ(m.arquivos[2].tamanho, 524'288);
    EXPECT_EQ(m.marcadores, QStringList{u"pubspec.yaml"_s});
    EXPECT_EQ(m.dependencias, QStringList{u"http"_s});
    EXPECT_EQ(m.comandos, (QStringList{u"dart analyze"_s, u"dart test"_s}));
    EXPECT_EQ(m.linguagens, (std::vector<std::pair<QString, qint64>>{{u"Dart"_s, 1}, {u"YAML"_s, 1}}));
    EXPECT_FALSE(m.truncado);
    QFileInfo info(raiz + u"/lib/main.dart"_s);
    EXPECT_EQ(m.arquivos[1].modificadoEm, info.lastModified().toMSecsSinceEpoch());

    // The stored index: under the SHA-256 of the root, version 1, no activity without ".git".
    const QString nome = QString::fromLatin1(QCryptographicHash::hash(raiz.toUtf8(), QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(indice(), InteligenciaProjeto::_raiz() + u'/' + nome + u".json"_s);
    EXPECT_TRUE(InteligenciaProjeto::_raiz().endsWith(u"/indices_de_projeto"_s));
    const Json guardado = Json::parse(ler(indice()).toStdString());
    EXPECT_EQ(guardado["versao"], 1);
    EXPECT_FALSE(guardado.contains("atividade_git"));
    EXPECT_FALSE(QFileInfo::exists(indice() + u".tmp"_s));
    EXPECT_EQ(MapaDoProjeto::fromJson(guardado), m);
}

TEST_F(IndiceDeProjeto, NotLocalOrMissingFolderGivesNone) {
    Projeto ssh = local(raiz);
    ssh.onde = u"ssh"_s;
    Projeto rede = local(raiz);
    rede.onde = u"rede"_s;
    for (const Projeto& p : {ssh, rede, local(raiz + u"/nao-existe"_s)})
        EXPECT_FALSE(apoio::aguardar(servicos::inteligenciaProjeto().mapear(p)));
    // The root is normalised lexically: "." and ".." segments and trailing slashes go.
    escrever(raiz + u"/a.py"_s, "def f(): pass\n");
    const auto m = apoio::aguardar(servicos::inteligenciaProjeto().mapear(local(raiz + u"/./sub/..//"_s)));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->raiz, raiz);
}

TEST_F(IndiceDeProjeto, TheFileCapIsFiveThousand) {
    for (int i = 0; i < 5'000; ++i)
        escrever(raiz + u"/d"_s + QString::number(i % 10) + u"/f"_s + QString::number(i) + u".txt"_s, "x");
    // Ignored files never count towards the cap.
    escrever(raiz + u"/node_modules/extra.txt"_s, "x");
    escrever(raiz + u"/imagem.png"_s, "x");
    MapaDoProjeto m = mapear();
    EXPECT_EQ(m.arquivos.size(), 5'000);
    EXPECT_FALSE(m.truncado);

    escrever(raiz + u"/z/ultimo.txt"_s, "x");
    servicos::inteligenciaProjeto().invalidar(local(raiz), u"z/ultimo.txt"_s);
    m = mapear();
    EXPECT_EQ(m.arquivos.size(), 5'000);
    EXPECT_TRUE(m.truncado);
    EXPECT_EQ(Json::parse(ler(indice()).toStdString())["truncado"], true);
    EXPECT_TRUE(m.contextoPara(u"x"_s).contains(u"(5000 arquivos indexados, índice limitado)."_s));
}

TEST_F(IndiceDeProjeto, ProjectRulesFromBothIgnoreFiles) {
    escrever(raiz + u"/.gitignore"_s, "*.txt\n!keep.txt\ntmp\n");
    escrever(raiz + u"/.lumoraignore"_s, "# local\nsaida/\n");
    for (const char* f : {"a.txt", "keep.txt", "tmp/a.js", "saida/r.js", "src/saida.js"})
        escrever(raiz + u'/' + QString::fromLatin1(f), "x");
    EXPECT_EQ(caminhos(mapear()), (QStringList{u".gitignore"_s, u".lumoraignore"_s, u"keep.txt"_s, u"src/saida.js"_s,
                                               u"tmp/a.js"_s}));
    // The reverse order ignores both texts.
    escrever(raiz + u"/.gitignore"_s, "!keep.txt\n*.txt\n");
    servicos::inteligenciaProjeto().invalidar(local(raiz), u".gitignore"_s);
    EXPECT_EQ(caminhos(mapear()), (QStringList{u".gitignore"_s, u".lumoraignore"_s, u"src/saida.js"_s, u"tmp/a.js"_s}));
    // An ignore file that is not UTF-8 gives no rules; the other still counts.
    escrever(raiz + u"/.gitignore"_s, "*.js\n\xff\n");
    servicos::inteligenciaProjeto().invalidar(local(raiz), u".gitignore"_s);
    EXPECT_EQ(caminhos(mapear()),
              (QStringList{u".lumoraignore"_s, u"a.txt"_s, u"keep.txt"_s, u"src/saida.js"_s, u"tmp/a.js"_s}));
}

// A folder the project's rules ignore is never listed: a big "target/" costs nothing, and one
// of its folders that cannot even be opened fails nothing. The walk itself stops, truncated,
// past its entry or time budget.
TEST_F(IndiceDeProjeto, AnIgnoredFolderIsNeverListedAndTheWalkHasAnEntryAndATimeBudget) {
    escrever(raiz + u"/.gitignore"_s, "target/\n.venv/\n");
    escrever(raiz + u"/src/a.js"_s, "function a() {}\n");
    escrever(raiz + u"/.venv/lib/x.py"_s, "x = 1\n");
    for (int i = 0; i < 300; ++i)
        escrever(raiz + u"/target/f"_s + QString::number(i) + u".txt"_s, "x");
    // A folder the walk cannot open: closed to its owner, or (for root) nested past the
    // longest path the system accepts.
    const QString ruim = raiz + u"/target/ruim"_s;
    QDir().mkpath(ruim);
    if (geteuid() != 0) {
        ASSERT_EQ(chmod(QFile::encodeName(ruim).constData(), 0), 0);
    } else {
        int fd = open(QFile::encodeName(ruim).constData(), O_RDONLY | O_DIRECTORY);
        const QByteArray nome(200, 'n');
        for (int i = 0; i < 25 && fd >= 0; ++i) {
            ASSERT_EQ(mkdirat(fd, nome.constData(), 0700), 0);
            const int dentro = openat(fd, nome.constData(), O_RDONLY | O_DIRECTORY);
            close(fd);
            fd = dentro;
        }
        ASSERT_GE(fd, 0);
        close(fd);
    }
    const MapaDoProjeto m = mapear();
    EXPECT_EQ(caminhos(m), (QStringList{u".gitignore"_s, u"src/a.js"_s}));
    EXPECT_FALSE(m.truncado);

    const QString outro = pasta.path() + u"/outro-indice.json"_s;
    const struct {
        const char* caso;
        QByteArray regras;
        ip::LimitesDaCaminhada limites;
        bool truncado;
        QStringList arquivos;
    } casos[] = {
        // The root's four entries and src's one are all the walk sees.
        {"ignored, within the entries",
         "target/\n.venv/\n",
         {5, 60'000},
         false,
         {u".gitignore"_s, u"src/a.js"_s}},
        // Without the rule the folder's entries count, and the walk stops inside it.
        {"entered, past the entries", ".venv/\n", {50, 60'000}, true, {u".gitignore"_s, u"src/a.js"_s}},
        {"no time at all", "target/\n.venv/\n", {1'000, 0}, true, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        escrever(raiz + u"/.gitignore"_s, c.regras);
        QFile::remove(outro);
        const ip::Varredura v = ip::varrerParaTeste(raiz, {}, outro, 1, c.limites);
        ASSERT_TRUE(v.mapa) << v.erro.toStdString();
        EXPECT_EQ(v.mapa->truncado, c.truncado);
        EXPECT_EQ(caminhos(*v.mapa), c.arquivos);
    }
    chmod(QFile::encodeName(ruim).constData(), 0700);
    QProcess::execute(u"rm"_s, {u"-rf"_s, ruim});
}

TEST_F(IndiceDeProjeto, CacheReusesAndInvalidationRereads) {
    relogio::RelogioManual& relogio = relogio::RelogioManual::instalar(1'800'000'000'000);
    escrever(raiz + u"/a.ts"_s, "class Um {}\n");
    escrever(raiz + u"/b.ts"_s, "class Bb {}\n");
    fixarHora(raiz + u"/a.ts"_s, 1'700'000'000);
    MapaDoProjeto m = mapear();
    EXPECT_EQ(servicos::inteligenciaProjeto().lidosNaUltimaVarreduraParaTeste(), 2);

    // Within 120 s nothing is read: a change on disk is not seen yet.
    escrever(raiz + u"/a.ts"_s, "class Do {}\n");
    fixarHora(raiz + u"/a.ts"_s, 1'700'000'000);
    relogio.avancar(119'000);
    QFile::remove(indice());
    EXPECT_EQ(mapear(), m);
    EXPECT_FALSE(QFileInfo::exists(indice()));

    // A path outside the root changes nothing.
    servicos::inteligenciaProjeto().invalidar(local(raiz), pasta.path() + u"/outro/a.ts"_s);
    servicos::inteligenciaProjeto().invalidar(local(raiz), u"../proj2/a.ts"_s);
    servicos::inteligenciaProjeto().invalidar(std::nullopt, u"a.ts"_s);
    EXPECT_EQ(mapear(), m);

    // Invalidated: the file is read again though its size and time did not change.
    servicos::inteligenciaProjeto().invalidar(local(raiz), raiz + u"/a.ts"_s);
    m = mapear();
    EXPECT_EQ(m.arquivos[0].simbolos, QStringList{u"class Do · linha 1"_s});
    EXPECT_EQ(servicos::inteligenciaProjeto().lidosNaUltimaVarreduraParaTeste(), 2); // no index: both read

    // After 120 s a rescan takes the unchanged files over from the index.
    relogio.avancar(120'000);
    m = mapear();
    EXPECT_EQ(servicos::inteligenciaProjeto().lidosNaUltimaVarreduraParaTeste(), 0);
    // Same size and time without an invalidation: the old facts stay (nothing was read).
    escrever(raiz + u"/a.ts"_s, "class Tr {}\n");
    fixarHora(raiz + u"/a.ts"_s, 1'700'000'000);
    relogio.avancar(120'000);
    EXPECT_EQ(mapear().arquivos[0].simbolos, QStringList{u"class Do · linha 1"_s});
}

TEST_F(IndiceDeProjeto, AnIndexOfAnotherVersionOrRootIsRewritten) {
    escrever(raiz + u"/a.py"_s, "def f(): pass\n");
    escrever(indice(), R"({"versao":2,"raiz":")" + raiz.toUtf8() +
                           R"(","arquivos":[{"caminho":"a.py","tamanho":14,"modificado_em":0,"linguagem":"X"}]})");
    MapaDoProjeto m = mapear();
    EXPECT_EQ(m.arquivos[0].linguagem, u"Python"_s);
    EXPECT_EQ(servicos::inteligenciaProjeto().lidosNaUltimaVarreduraParaTeste(), 1);
    EXPECT_EQ(Json::parse(ler(indice()).toStdString())["versao"], 1);

    // Another root's index (same file name forced) is not taken over; neither is a broken one.
    const QList<QByteArray> ruins = {QByteArray(R"({"versao":1,"raiz":"/outra","arquivos":[]})"),
                                     QByteArray("{quebrado"),
                                     QByteArray(R"({"versao":1,"raiz":")") + raiz.toUtf8() + R"(","arquivos":7})"};
    for (const QByteArray& ruim : ruins) {
        escrever(indice(), ruim);
        servicos::inteligenciaProjeto().invalidar(local(raiz), u"."_s);
        mapear();
        EXPECT_EQ(servicos::inteligenciaProjeto().lidosNaUltimaVarreduraParaTeste(), 1) << ruim.toStdString();
    }
}

TEST_F(IndiceDeProjeto, OverlappingScansShareOneAnswerAndOneWrite) {
    for (int i = 0; i < 300; ++i)
        escrever(raiz + u"/f"_s + QString::number(i) + u".js"_s, "function f() {}\n");
    auto primeira = servicos::inteligenciaProjeto().mapear(local(raiz));
    auto segunda = servicos::inteligenciaProjeto().mapear(local(raiz));
    const auto a = apoio::aguardar(std::move(primeira));
    const auto b = apoio::aguardar(std::move(segunda));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
    // The second waited for the first and found its map fresh: one scan, one index.
    EXPECT_EQ(a->atualizadoEm, b->atualizadoEm);
    EXPECT_EQ(MapaDoProjeto::fromJson(Json::parse(ler(indice()).toStdString())), *a);
    EXPECT_EQ(QDir(InteligenciaProjeto::_raiz()).entryList({u"*.tmp"_s}, QDir::Files), QStringList{});
}

TEST_F(IndiceDeProjeto, AFolderThatCannotBeListedFailsTheScanAndKeepsTheChanges) {
    escrever(raiz + u"/a.js"_s, "function a() {}\n");
    mapear();
    const QByteArray antes = ler(indice());
    // A folder the walk cannot open: closed to its owner, or (for root, who opens every
    // folder) nested past the longest path the system accepts.
    const QString ruim = raiz + u"/ruim"_s;
    QDir().mkpath(ruim);
    if (geteuid() != 0) {
        ASSERT_EQ(chmod(QFile::encodeName(ruim).constData(), 0), 0);
    } else {
        int fd = open(QFile::encodeName(ruim).constData(), O_RDONLY | O_DIRECTORY);
        const QByteArray nome(200, 'n');
        for (int i = 0; i < 25 && fd >= 0; ++i) {
            ASSERT_EQ(mkdirat(fd, nome.constData(), 0700), 0);
            const int dentro = openat(fd, nome.constData(), O_RDONLY | O_DIRECTORY);
            close(fd);
            fd = dentro;
        }
        ASSERT_GE(fd, 0);
        close(fd);
    }
    servicos::inteligenciaProjeto().invalidar(local(raiz), u"a.js"_s);
    EXPECT_THROW(apoio::aguardar(servicos::inteligenciaProjeto().mapear(local(raiz))), ErroDeArquivo);
    EXPECT_EQ(ler(indice()), antes);
    chmod(QFile::encodeName(ruim).constData(), 0700);
    QProcess::execute(u"rm"_s, {u"-rf"_s, ruim});
    ASSERT_FALSE(QFileInfo::exists(ruim));
    // The changed path was kept for the next scan, which reads it again.
    mapear();
    EXPECT_EQ(servicos::inteligenciaProjeto().lidosNaUltimaVarreduraParaTeste(), 1);
}

TEST_F(IndiceDeProjeto, AFailedIndexWriteFailsTheCall) {
    escrever(raiz + u"/a.js"_s, "function a() {}\n");
    // A folder where the temporary file belongs makes the write fail.
    QDir().mkpath(indice() + u".tmp"_s);
    escrever(indice() + u".tmp/x"_s, "x");
    EXPECT_THROW(apoio::aguardar(servicos::inteligenciaProjeto().mapear(local(raiz))), ErroDeArquivo);
    QDir(indice() + u".tmp"_s).removeRecursively();
    // Nothing was cached: the next call scans.
    EXPECT_EQ(mapear().arquivos.size(), 1);
}

TEST_F(IndiceDeProjeto, GitActivityCountsTheLastCommitsAfterTheAnswer) {
    apoio::git(raiz, {u"init"_s, u"-q"_s});
    for (int i = 0; i < 3; ++i) {
        escrever(raiz + u"/lib/a.dart"_s, "class A" + QByteArray::number(i) + " {}\n");
        if (i == 1) escrever(raiz + u"/lib/b.dart"_s, "class B {}\n");
        if (i == 0) escrever(raiz + u"/.env"_s, "CHAVE=1\n");
        apoio::git(raiz, {u"add"_s, u"."_s});
        apoio::git(raiz, {u"commit"_s, u"-q"_s, u"-m"_s, u"c"_s + QString::number(i)});
    }
    // A file of the history that the index leaves out is not counted.
    const MapaDoProjeto primeiro = mapear();
    EXPECT_TRUE(primeiro.atividadeGit.empty()); // the answer keeps the previous activity
    apoio::aguardar(servicos::inteligenciaProjeto().atividadeGitParaTeste(raiz));
    const std::vector<std::pair<QString, qint64>> esperado = {{u"lib/a.dart"_s, 3}, {u"lib/b.dart"_s, 1}};
    EXPECT_EQ(mapear().atividadeGit, esperado);
    const Json guardado = Json::parse(ler(indice()).toStdString());
    EXPECT_EQ(json::compacto(guardado["atividade_git"]), R"({"lib/a.dart":3,"lib/b.dart":1})");
    // A rescan keeps the stored activity.
    servicos::inteligenciaProjeto().invalidar(local(raiz), u"lib/b.dart"_s);
    EXPECT_EQ(mapear().atividadeGit, esperado);
    EXPECT_TRUE(mapear().contextoPara(u"a.dart"_s).contains(u"- lib/a.dart [Dart] — class A2 · linha 1"_s));
}

TEST_F(IndiceDeProjeto, ASlowGitIsKilledAndChangesNothing) {
    relogio::RelogioManual& relogio = relogio::RelogioManual::instalar();
    QDir().mkpath(raiz + u"/.git"_s);
    escrever(raiz + u"/lib/a.dart"_s, "class A {}\n");
    apoio::ProgramasFalsos falsos;
    // Prints a count line and then never ends on its own.
    falsos.criar(u"git"_s, "echo lib/a.dart\necho $$ > '" + falsos.pasta().toUtf8() + "/pid'\nexec sleep 600");
    InteligenciaProjeto::programaGitParaTeste() = falsos.pasta() + u"/git"_s;
    const MapaDoProjeto m = mapear();
    const QByteArray antes = ler(indice());
    // The shell makes the file before it writes the number: an empty read would give pid 0,
    // whose kill(0, 0) reaches this test's own group and always succeeds.
    ASSERT_TRUE(apoio::girarAte([&] {
        return QFileInfo::exists(falsos.pasta() + u"/pid"_s) &&
               ler(falsos.pasta() + u"/pid"_s).endsWith('\n');
    }));
    relogio.avancar(1'999);
    QCoreApplication::processEvents();
    const qint64 pid = ler(falsos.pasta() + u"/pid"_s).trimmed().toLongLong();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(kill(pid_t(pid), 0), 0); // still waited for
    relogio.avancar(1);
    apoio::aguardar(servicos::inteligenciaProjeto().atividadeGitParaTeste(raiz));
    EXPECT_NE(kill(pid_t(pid), 0), 0);
    EXPECT_EQ(ler(indice()), antes);
    EXPECT_EQ(mapear(), m);
    // A git that fails or cannot start changes nothing either.
    falsos.criar(u"git"_s, "echo lib/a.dart\nexit 1");
    servicos::inteligenciaProjeto().invalidar(local(raiz), u"lib/a.dart"_s);
    mapear();
    apoio::aguardar(servicos::inteligenciaProjeto().atividadeGitParaTeste(raiz));
    EXPECT_TRUE(mapear().atividadeGit.empty());
    InteligenciaProjeto::programaGitParaTeste() = falsos.pasta() + u"/nao-existe"_s;
    servicos::inteligenciaProjeto().invalidar(local(raiz), u"lib/a.dart"_s);
    mapear();
    apoio::aguardar(servicos::inteligenciaProjeto().atividadeGitParaTeste(raiz));
    EXPECT_TRUE(mapear().atividadeGit.empty());
}

TEST_F(IndiceDeProjeto, AFolderChangedWhileIndexingIsReadAgainNextTime) {
    escrever(raiz + u"/a.py"_s, "def a(): pass\n");
    auto emCurso = servicos::inteligenciaProjeto().mapear(local(raiz));
    // Marked while the scan may be running: the next call scans and reads it again.
    escrever(raiz + u"/a.py"_s, "def b(): pass\n");
    servicos::inteligenciaProjeto().invalidar(local(raiz), u"a.py"_s);
    apoio::aguardar(std::move(emCurso));
    EXPECT_EQ(mapear().arquivos[0].simbolos, QStringList{u"def b · linha 1"_s});
    // A folder removed between two scans simply leaves the index.
    escrever(raiz + u"/sub/x.py"_s, "def x(): pass\n");
    servicos::inteligenciaProjeto().invalidar(local(raiz), u"sub/x.py"_s);
    EXPECT_EQ(mapear().arquivos.size(), 2);
    QDir(raiz + u"/sub"_s).removeRecursively();
    servicos::inteligenciaProjeto().invalidar(local(raiz), u"sub/x.py"_s);
    EXPECT_EQ(caminhos(mapear()), QStringList{u"a.py"_s});
}

TEST_F(IndiceDeProjeto, RecentLanguagesOverFreshMapsOnly) {
    relogio::RelogioManual& relogio = relogio::RelogioManual::instalar();
    escrever(raiz + u"/velho/a.rb"_s, "class A\nend\n");
    Projeto velho = local(raiz + u"/velho"_s);
    apoio::aguardar(servicos::inteligenciaProjeto().mapear(velho));
    relogio.avancar(21'600'001);
    const QString novo = raiz + u"/novo"_s;
    const char* exts[] = {"dart", "ts", "js", "py", "php", "rs", "go", "java", "kt", "cs", "c", "cpp", "swift"};
    int n = 1;
    for (const char* e : exts) {
        for (int i = 0; i < n; ++i)
            escrever(novo + u"/f"_s + QString::number(i) + u'.' + QString::fromLatin1(e), "x");
        ++n;
    }
    apoio::aguardar(servicos::inteligenciaProjeto().mapear(local(novo)));
    const auto recentes = servicos::inteligenciaProjeto().linguagensRecentes();
    ASSERT_EQ(recentes.size(), 12u);
    EXPECT_EQ(recentes.front(), (std::pair<QString, qint64>{u"Swift"_s, 13}));
    EXPECT_EQ(recentes.back(), (std::pair<QString, qint64>{u"TypeScript"_s, 2}));
    for (const auto& [nome, c] : recentes)
        EXPECT_NE(nome, u"Ruby"_s);
}

// The kernel's hostile paths in a project the index scans: no link is followed, no FIFO or
// device waited on, nothing past the ceiling read; ignore files and markers planted as each
// hostile kind give no rules and no commands; a folder swapped for a link once listed is not
// entered. Nothing outside is read into the map or changed.
TEST_F(IndiceDeProjeto, TheHostilePathsGiveNothingOfOutsideAndNeverHoldTheScan) {
    // Rules that would hide every .txt file, and a marker with a command, both outside.
    QTemporaryDir outra;
    escrever(outra.path() + u"/regras"_s, "*.txt\n");
    escrever(outra.path() + u"/package.json"_s, R"({"scripts":{"test":"de-fora"}})");
    const apoio::CenaHostil cena;
    const auto varrer = [&] {
        refazerParteDaRaiz<InteligenciaProjeto>();
        return apoio::aguardar(servicos::inteligenciaProjeto().mapear(local(cena.raiz())), 60'000);
    };
    const auto semNadaDeFora = [&](const MapaDoProjeto& m) {
        EXPECT_FALSE(json::texto(m.toJson()).contains(u"segredo de fora"_s));
        EXPECT_FALSE(m.comandos.join(u' ').contains(u"de-fora"_s)) << m.comandos.join(u", "_s).toStdString();
        for (const QString& c : caminhos(m))
            EXPECT_FALSE(c.startsWith(u"ligada/"_s) || c == u"ligado.txt" || c == u"zero.txt" ||
                         c == u"fila.txt" || c == u"soquete.txt" || c.startsWith(u"laco-"_s) ||
                         c == u"enorme.txt")
                << c.toStdString();
        EXPECT_TRUE(cena.foraIntacto()) << cena.conteudoDeFora().toStdString();
    };
    std::optional<MapaDoProjeto> m = varrer();
    ASSERT_TRUE(m);
    EXPECT_TRUE(caminhos(*m).contains(u"troca/segredo.txt"_s));
    semNadaDeFora(*m);

    // ".gitignore" and "package.json" as each hostile entry.
    const QString regrasDeFora = outra.path() + u"/regras"_s;
    const QString marcadorDeFora = outra.path() + u"/package.json"_s;
    const struct {
        const char* nome;
        std::function<bool()> plantar;
    } plantados[] = {
        {"links to files outside",
         [&] {
             return QFile::link(regrasDeFora, cena.raiz() + u"/.gitignore"_s) &&
                    QFile::link(marcadorDeFora, cena.raiz() + u"/package.json"_s);
         }},
        {"links to /dev/zero",
         [&] {
             return cena.plantar(apoio::TipoHostil::linkParaDevZero, u".gitignore"_s) &&
                    cena.plantar(apoio::TipoHostil::linkParaDevZero, u"package.json"_s);
         }},
        {"FIFOs",
         [&] {
             return cena.plantar(apoio::TipoHostil::fifo, u".gitignore"_s) &&
                    cena.plantar(apoio::TipoHostil::fifo, u"package.json"_s);
         }},
        {"sockets",
         [&] {
             return cena.plantar(apoio::TipoHostil::soquete, u".gitignore"_s) &&
                    cena.plantar(apoio::TipoHostil::soquete, u"package.json"_s);
         }},
        {"loops of links", [&] { return cena.plantar(apoio::TipoHostil::lacoDeLinks, u".gitignore"_s); }},
        {"huge files",
         [&] {
             return cena.plantar(apoio::TipoHostil::enorme, u".gitignore"_s) &&
                    cena.plantar(apoio::TipoHostil::enorme, u"package.json"_s);
         }},
    };
    for (const auto& p : plantados) {
        SCOPED_TRACE(p.nome);
        QFile::remove(cena.raiz() + u"/.gitignore"_s);
        QFile::remove(cena.raiz() + u"/package.json"_s);
        ASSERT_TRUE(p.plantar());
        const std::optional<MapaDoProjeto> com = varrer();
        ASSERT_TRUE(com);
        // No rule came from outside: the .txt files are all there.
        EXPECT_TRUE(caminhos(*com).contains(u"troca/segredo.txt"_s))
            << caminhos(*com).join(u", "_s).toStdString();
        semNadaDeFora(*com);
    }
    QFile::remove(cena.raiz() + u"/.gitignore"_s);
    QFile::remove(cena.raiz() + u"/package.json"_s);

    // "troca" swapped for a link to a folder outside once it was opened, right before the walk
    // enters "troca/sub": what is listed is the folder the walk opened, never the outside.
    escrever(cena.raiz() + u"/troca/sub/dentro.txt"_s, "dentro\n");
    escrever(outra.path() + u"/sub/de-fora.txt"_s, "segredo de fora\n");
    bool trocou = false;
    ip::antesDeEntrarNaPastaParaTeste([&](const QString& relativo) {
        if (relativo != u"troca/sub" || trocou) return;
        trocou = QDir(cena.raiz()).rename(u"troca"_s, u"troca-antes"_s) &&
                 QFile::link(outra.path(), cena.raiz() + u"/troca"_s);
    });
    const std::optional<MapaDoProjeto> trocado = varrer();
    ip::antesDeEntrarNaPastaParaTeste({});
    ASSERT_TRUE(trocado);
    EXPECT_TRUE(trocou);
    EXPECT_TRUE(caminhos(*trocado).contains(u"troca/sub/dentro.txt"_s))
        << caminhos(*trocado).join(u", "_s).toStdString();
    EXPECT_FALSE(caminhos(*trocado).contains(u"troca/sub/de-fora.txt"_s));
    semNadaDeFora(*trocado);
}
