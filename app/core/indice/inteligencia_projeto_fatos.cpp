// What the index learns of one file without understanding its language: the language
// from the name, symbols and imports from line patterns, the test flag from the path, and
// commands and dependencies from the marker files; plus the ignore rules.

#include "core/indice/inteligencia_projeto.h"

#include "core/nucleo/cerca.h"
#include "core/nucleo/leitura_limitada.h"

#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace inteligencia_projeto {

namespace {

// The ASCII white space of the patterns' "\s".
bool branco(char16_t c) {
    // A no-break space is not in the list, so a declaration indented with one is not reached: its
    // tail would be tried at that space and fail.
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}
// Where a multi-line "^" may match: after a line terminator.
bool terminador(char16_t c) {
    // In "\r\n" both characters count, so there is a line start between them too; the white space
    // run covers it and nothing is tried twice.
    return c == u'\n' || c == u'\r' || c == u'\u2028' || c == u'\u2029';
}

// Every match of "^\s*" followed by `cauda` in multi-line mode, in text order, as a global
// search finds them. The leading white space may run across empty lines, so each line
// start of a run reaches the same first non-blank position: the tail (which begins with a
// letter) is tried there once, not once per line, which keeps long runs of empty lines
// linear. `aoCasar` gets the match and where it starts; it answers false to stop.
template <typename F> void porInicioDeLinha(const QString& t, const QRegularExpression& cauda, F&& aoCasar) {
    const qsizetype n = t.size();
    // Points into the buffer of `t`, so it holds as long as the text is left unchanged, which the
    // const reference gives for the whole search.
    const char16_t* d = reinterpret_cast<const char16_t*>(t.utf16());
    qsizetype fimDoBranco = -1; // the first non-blank at or after the current run
    qsizetype ultimoTentado = -1;
    // The subject is checked once here, not on every anchored attempt (each check would read
    // the whole text again).
    const QRegularExpression::MatchOptions opcoes =
        QRegularExpression::AnchorAtOffsetMatchOption |
        (QStringView(t).isValidUtf16() ? QRegularExpression::DontCheckSubjectStringMatchOption
                                       : QRegularExpression::NoMatchOption);
    qsizetype p = 0;
    while (p <= n) {
        // While p is still inside the run already measured, its end is reused. In "\n\n\nclass A"
        // the first line start, 0, finds the end at 3; if the tail fails there, the starts 1, 2
        // and 3 reach the same 3 and are skipped by `ultimoTentado`.
        if (p > fimDoBranco) {
            fimDoBranco = p;
            while (fimDoBranco < n && branco(d[fimDoBranco]))
                ++fimDoBranco;
        }
        qsizetype retomar = p + 1;
        // A run that reaches the end of the text has no letter to begin a tail, so nothing is
        // tried there.
        if (fimDoBranco != ultimoTentado && fimDoBranco < n) {
            ultimoTentado = fimDoBranco;
            // The anchor option makes the tail begin exactly at the first non-blank; without it
            // the search would slide on and accept a keyword in the middle of a line, or many
            // lines further down.
            const QRegularExpressionMatch m = cauda.match(t, fimDoBranco, QRegularExpression::NormalMatch, opcoes);
            if (m.hasMatch()) {
                // `p` is the line start from which the white space was entered; where the tail
                // itself begins is the match's own start.
                if (!aoCasar(m, p)) return;
                // The search goes on after the match, so a second declaration begun on the line
                // where the match ends is passed over. The p + 1 keeps the loop moving forward.
                retomar = std::max(m.capturedEnd(0), p + 1);
                fimDoBranco = -1;
                ultimoTentado = -1;
            }
        }
        // The next line start at or after `retomar`.
        p = retomar;
        // Position n is tested as well as those before it, which is why the character looked at is
        // the one before p, and 0 is accepted without looking.
        while (p <= n && !(p == 0 || terminador(d[p - 1])))
            ++p;
    }
}

// Compiles the pattern now rather than at a later match. The callers keep the result in a
// function-local static, so the cost is paid once per process and worker threads can share it.
QRegularExpression cauda(const QString& fonte) {
    QRegularExpression r(fonte);
    r.optimize();
    return r;
}

// Adds each trimmed, non-empty name once; false once the list holds `maximo`.
bool juntar(QStringList& nomes, QSet<QString>& vistos, const QString& bruto, int maximo) {
    // A repeated or blank name takes no room. The name goes in before the limit is looked at, so a
    // caller that went on after a false answer would push the list past `maximo`.
    const QString nome = bruto.trimmed();
    if (!nome.isEmpty() && !vistos.contains(nome)) {
        vistos.insert(nome);
        nomes << nome;
    }
    return nomes.size() < maximo;
}

QString baseMinuscula(const QString& caminho) {
    // "src\Main.CPP" gives "main.cpp". Without a separator lastIndexOf answers -1, and mid(0)
    // keeps the whole name.
    QString c = caminho;
    c.replace(u'\\', u'/');
    return c.mid(c.lastIndexOf(u'/') + 1).toLower();
}

// The extension of a lower-cased base name, from its last "." unless that is the first character.
QString extensao(const QString& base) {
    // ".gitignore" (point at 0) and "makefile" (-1) both give an empty extension; "backup.tar.gz"
    // gives ".gz". The tables that look the result up hold lower-case keys, hence the lower-cased
    // input.
    const qsizetype ponto = base.lastIndexOf(u'.');
    return ponto > 0 ? base.mid(ponto) : QString();
}

std::optional<QString> utf8Estrito(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end of the bytes an error, instead of being held
    // back for a next call that does not come.
    QStringDecoder d(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // decode() returns a proxy that converts when assigned to a QString; the explicit type
    // matters, since with `auto` hasError() would be asked before anything was decoded.
    QString t = d.decode(bytes);
    if (d.hasError()) return std::nullopt;
    return t;
}

// A project file the index reads by name (an ignore file, a marker), opened beneath the root
// and read within the index's file ceiling: a link out of the project, a FIFO or a file
// past the ceiling gives nothing, as an unreadable file does.
std::optional<QString> lerTexto(const QString& raiz, const QString& relativo) {
    // These three failures and malformed UTF-8 all become "no text"; an exception of another type
    // goes through to the caller. An empty file is still a text, an empty one.
    try {
        return utf8Estrito(nucleo::Cerca(raiz).ler(relativo, kMaiorArquivo));
    } catch (const nucleo::ForaDaCerca&) {
    } catch (const nucleo::LeituraExcedida&) {
    } catch (const nucleo::FalhaDeLeitura&) {
    }
    return std::nullopt;
}

} // namespace

QString _linguagem(const QString& caminho) {
    const QString base = baseMinuscula(caminho);
    // Tested by whole name because it has no extension for the table to find; "Dockerfile.dev"
    // does not match here and its ".dev" is not in the table.
    if (base == u"dockerfile") return u"Dockerfile"_s;
    static const QHash<QString, QString> tabela = [] {
        QHash<QString, QString> t;
        auto por = [&t](std::initializer_list<const char16_t*> exts, const QString& nome) {
            for (const char16_t* e : exts)
                t.insert(QString::fromUtf16(e), nome);
        };
        por({u".dart"}, u"Dart"_s);
        por({u".ts", u".tsx"}, u"TypeScript"_s);
        por({u".js", u".jsx", u".mjs", u".cjs"}, u"JavaScript"_s);
        por({u".py"}, u"Python"_s);
        por({u".php"}, u"PHP"_s);
        por({u".rs"}, u"Rust"_s);
        por({u".go"}, u"Go"_s);
        por({u".java"}, u"Java"_s);
        por({u".kt", u".kts"}, u"Kotlin"_s);
        por({u".cs"}, u"C#"_s);
        // The extension alone decides, so a ".h" counts as C in a C++ project too.
        por({u".c", u".h"}, u"C"_s);
        por({u".cc", u".cpp", u".cxx", u".hpp"}, u"C++"_s);
        por({u".swift"}, u"Swift"_s);
        por({u".rb"}, u"Ruby"_s);
        por({u".html", u".htm"}, u"HTML"_s);
        por({u".css", u".scss", u".sass"}, u"CSS"_s);
        por({u".sql"}, u"SQL"_s);
        por({u".sh", u".bash", u".zsh"}, u"Shell"_s);
        por({u".ps1"}, u"PowerShell"_s);
        por({u".yaml", u".yml"}, u"YAML"_s);
        por({u".json"}, u"JSON"_s);
        por({u".md"}, u"Markdown"_s);
        return t;
    }();
    // An unknown extension gives an empty string, for which daSimbolos answers false; such a file
    // is still indexed, with no symbols and no imports.
    return tabela.value(extensao(base));
}

bool daSimbolos(const QString& linguagem) {
    return !linguagem.isEmpty() && linguagem != u"JSON" && linguagem != u"YAML" && linguagem != u"Markdown";
}

QString nomeDoSimbolo(const QString& entrada) {
    // The separator must stay the same text that simbolosParaTeste writes between name and number.
    // "função salvar · linha 3" is cut to "função salvar" and gives "salvar".
    const qsizetype marca = entrada.indexOf(u" · linha "_s);
    return (marca < 0 ? entrada : entrada.left(marca)).section(u' ', -1, -1, QString::SectionSkipEmpty);
}

QStringList simbolosParaTeste(const QString& texto, const QString& linguagem) {
    if (!daSimbolos(linguagem)) return {};
    static const QRegularExpression classes = cauda(
        uR"((?:abstract\s+|sealed\s+)?(class|enum|mixin|extension|interface|trait|typedef|type)\s+([A-Za-z_$][\w$]*))"_s);
    static const QRegularExpression funcoes =
        cauda(uR"((?:export\s+)?(?:async\s+)?(function|def|fn|func)\s+([A-Za-z_$][\w$]*))"_s);
    // One group only, the name: "const soma = (a, b) => a + b" gives "soma". The part before the
    // arrow may hold no "=", so "const f = (a = 1) => a" gives nothing.
    static const QRegularExpression setas = cauda(
        uR"((?:export\s+)?(?:const|final|let|var)\s+([A-Za-z_$][\w$]*)\s*=\s*(?:async\s*)?\(?[^=\n]*\)?\s*=>)"_s);
    QStringList saida;
    const char16_t* d = reinterpret_cast<const char16_t*>(texto.utf16());
    // Entries come out pattern by pattern, not in text order: types, then functions, then arrows.
    // A text with 40 types therefore leaves no room for its functions.
    for (int padrao = 0; padrao < 3; ++padrao) {
        const QRegularExpression& r = padrao == 0 ? classes : padrao == 1 ? funcoes : setas;
        // Line feeds before the match start, counted as the matches advance.
        qsizetype contado = 0, linhas = 0;
        porInicioDeLinha(texto, r, [&](const QRegularExpressionMatch& m, qsizetype inicio) {
            // The name is the last group in all three patterns: group 2 for types and functions,
            // group 1 for arrows. A new pattern has to keep that.
            const QString nome = m.captured(m.lastCapturedIndex());
            if (nome.isEmpty()) return true;
            for (; contado < inicio; ++contado)
                if (d[contado] == u'\n') ++linhas;
            // An arrow has no keyword group, its group 1 being the name, so the kind is written
            // here.
            const QString tipo = padrao == 2 ? u"função"_s : m.captured(1);
            saida << tipo + u' ' + nome + u" · linha "_s + QString::number(linhas + 1);
            return saida.size() < kMaximoDeSimbolos;
        });
        // The callback's false ends just the current pattern; without this break the next one
        // would add one entry more before stopping.
        if (saida.size() >= kMaximoDeSimbolos) break;
    }
    return saida;
}

QStringList importacoesParaTeste(const QString& texto, const QString& linguagem) {
    QStringList nomes;
    QSet<QString> vistos;
    // Shared by the passes of one text: once a pattern fills the list, the following ones do not
    // start. Otherwise each could add one name past the 80.
    bool cheio = false;
    auto porLinha = [&](const QRegularExpression& r) {
        if (cheio) return;
        porInicioDeLinha(texto, r, [&](const QRegularExpressionMatch& m, qsizetype) {
            cheio = !juntar(nomes, vistos, m.captured(1), kMaximoDeImportacoes);
            return !cheio;
        });
    };
    // For forms that may stand in the middle of a line, such as the "from" after a brace list or a
    // require on the right of an assignment.
    auto emQualquerLugar = [&](const QRegularExpression& r) {
        if (cheio) return;
        auto it = r.globalMatch(texto);
        while (it.hasNext()) {
            cheio = !juntar(nomes, vistos, it.next().captured(1), kMaximoDeImportacoes);
            if (cheio) return;
        }
    };
    if (linguagem == u"Dart") {
        static const QRegularExpression dart = cauda(uR"((?:import|export|part)\s+['"]([^'"]+))"_s);
        porLinha(dart);
    } else if (linguagem == u"JavaScript" || linguagem == u"TypeScript") {
        // Finds "import x from 'y'" and "require('y')"; the second pattern adds the bare "import
        // 'y'". Names come in pattern order first, then in text order.
        static const QRegularExpression de = cauda(uR"((?:from\s+|require\s*\(\s*)['"]([^'"]+))"_s);
        static const QRegularExpression importa = cauda(uR"(import\s+['"]([^'"]+))"_s);
        emQualquerLugar(de);
        porLinha(importa);
    } else if (linguagem == u"Python") {
        static const QRegularExpression de = cauda(uR"(from\s+([\w.]+)\s+import\s+)"_s);
        // Takes the first module of a list: "import os, sys" gives "os". Relative modules keep
        // their points, as in "from .modelos import Pedido", which gives ".modelos".
        static const QRegularExpression importa = cauda(uR"(import\s+([\w.]+))"_s);
        porLinha(de);
        porLinha(importa);
    } else if (linguagem == u"Go") {
        // The paths in a Go import block are bare quoted strings with no keyword before them, so
        // quoted strings are taken wherever they stand, outside the block too.
        static const QRegularExpression aspas = cauda(uR"(['"]([^'"]+)['"])"_s);
        emQualquerLugar(aspas);
    } else if (linguagem == u"PHP") {
        static const QRegularExpression inclui =
            cauda(uR"((?:require|include)(?:_once)?\s*\(?\s*['"]([^'"]+))"_s);
        emQualquerLugar(inclui);
    }
    return nomes;
}

bool ehTesteParaTeste(const QString& caminho) {
    QString c = caminho.toLower();
    c.replace(u'\\', u'/');
    // A relative path has no leading "/", so a "test" folder at the root needs the startsWith. The
    // slashes on both sides keep a folder like "contest" from counting.
    if (c.startsWith(u"test/"_s) || c.contains(u"/test/"_s) || c.contains(u"/tests/"_s)) return true;
    const QString base = c.mid(c.lastIndexOf(u'/') + 1);
    return base.endsWith(u"_test.dart"_s) || base.endsWith(u"_test.py"_s) || base.endsWith(u".test.js"_s) ||
           base.endsWith(u".spec.ts"_s);
}

bool ehMarcador(const QString& caminho) {
    static const QSet<QString> nomes = {u"pubspec.yaml"_s,  u"package.json"_s, u"requirements.txt"_s,
                                        u"pyproject.toml"_s, u"cargo.toml"_s,  u"go.mod"_s,
                                        u"composer.json"_s,  u"pom.xml"_s,     u"build.gradle"_s,
                                        u"build.gradle.kts"_s, u"makefile"_s,  u"dockerfile"_s};
    // The folder is dropped, so "app/package.json" is a marker as well as the one at the root.
    return nomes.contains(baseMinuscula(caminho));
}

QStringList dependenciasYamlParaTeste(const QString& texto) {
    static const QRegularExpression secao(u"^(dependencies|dev_dependencies):\\s*$"_s);
    // Exactly two blanks of indent: in "    sdk: flutter" the third character is a blank, which
    // the name's class refuses, so keys nested deeper are not taken for dependencies.
    static const QRegularExpression entrada(u"^\\s{2}([A-Za-z0-9_\\-]+):"_s);
    QStringList saida;
    bool dentro = false;
    for (const QString& linha : texto.split(u'\n')) {
        if (secao.match(linha).hasMatch()) {
            dentro = true;
            continue;
        }
        // The next key at column 0 closes the section, while an empty line leaves it open. A
        // second section header is caught above, before this test.
        if (dentro && !linha.isEmpty() && !linha.startsWith(u' ')) dentro = false;
        if (!dentro) continue;
        const QRegularExpressionMatch m = entrada.match(linha);
        // "flutter" is the SDK itself, not a package; other names that begin with it, such as
        // "flutter_test", are kept.
        if (m.hasMatch() && m.captured(1) != u"flutter") saida << m.captured(1);
    }
    return saida;
}

void lerMarcadoresParaTeste(const QString& raiz, const QStringList& marcadores, QStringList& comandos,
                            QSet<QString>& dependencias) {
    auto comando = [&comandos](const QString& c) {
        if (!comandos.contains(c)) comandos << c;
    };
    // The order of the markers decides the order of the commands. A Makefile or a Dockerfile has
    // no branch below and adds nothing.
    for (const QString& marcador : marcadores) {
        const std::optional<QString> lido = lerTexto(raiz, marcador);
        // A marker that cannot be read adds no command either, even where the branch needs just
        // the name, as for go.mod.
        if (!lido) continue;
        const QString& texto = *lido;
        const QString base = baseMinuscula(marcador);
        if (base == u"pubspec.yaml") {
            // Matches a line holding only "flutter:" at any indent, so the dependency and the
            // top-level section both tell a Flutter project from a plain Dart one.
            static const QRegularExpression flutter(u"^\\s*flutter:\\s*$"_s, QRegularExpression::MultilineOption);
            if (flutter.match(texto).hasMatch()) {
                comando(u"flutter analyze"_s);
                comando(u"flutter test"_s);
            } else {
                comando(u"dart analyze"_s);
                comando(u"dart test"_s);
            }
            for (const QString& d : dependenciasYamlParaTeste(texto))
                dependencias.insert(d);
        } else if (base == u"package.json") {
            const std::optional<Json> j = json::tentarLer(texto.toUtf8(), 64);
            if (!j || !j->is_object()) continue;
            // A present key that is not an object ends this file where it stands.
            auto objeto = [&j](const char* chave, const Json*& saida) {
                // An absent key answers true with a null pointer, a wrong type answers false. With
                // good "dependencies" and a list as "devDependencies", the first names stay and
                // the scripts are not read.
                const auto it = j->find(chave);
                if (it == j->end()) {
                    saida = nullptr;
                    return true;
                }
                saida = &*it;
                return it->is_object();
            };
            const Json* o = nullptr;
            if (!objeto("dependencies", o)) continue;
            if (o)
                for (auto it = o->begin(); it != o->end(); ++it)
                    dependencias.insert(QString::fromStdString(it.key()));
            if (!objeto("devDependencies", o)) continue;
            if (o)
                for (auto it = o->begin(); it != o->end(); ++it)
                    dependencias.insert(QString::fromStdString(it.key()));
            // Commands follow the order of the list below, not the file's: scripts "build" and
            // "test" give "npm run test", then "npm run build". What a script runs is not looked
            // at.
            if (!objeto("scripts", o)) continue;
            if (o)
                for (const char* s : {"test", "lint", "typecheck", "build"})
                    if (o->contains(s)) comando(u"npm run "_s + QString::fromLatin1(s));
        } else if (base == u"requirements.txt" || base == u"pyproject.toml") {
            comando(u"python -m pytest"_s);
            // Cuts at the first version sign, bracket or blank: "requests[socks]>=2.0" gives
            // "requests". A line that begins with "[" is cut to nothing and skipped.
            static const QRegularExpression corte(uR"([<>=~!\[\s])"_s);
            for (const QString& bruta : texto.split(u'\n')) {
                const QString linha = bruta.trimmed();
                // -1 when nothing is there to cut, as for a bare "flask"; the whole line is then
                // the name.
                const qsizetype corteEm = corte.match(linha).capturedStart(0);
                const QString peca = corteEm < 0 ? linha : linha.left(corteEm);
                if (!peca.isEmpty() && !peca.startsWith(u'#')) dependencias.insert(peca);
            }
        } else if (base == u"cargo.toml") {
            comando(u"cargo check"_s);
            comando(u"cargo test"_s);
        } else if (base == u"go.mod") {
            comando(u"go test ./..."_s);
        } else if (base == u"composer.json") {
            comando(u"composer test"_s);
        } else if (base == u"pom.xml") {
            comando(u"mvn test"_s);
        } else if (base == u"build.gradle" || base == u"build.gradle.kts") {
            comando(u"./gradlew test"_s);
        }
    }
}

std::optional<ArquivoIndexado> _indexarBytes(const QString& relativo, qint64 tamanho, qint64 modificadoEm,
                                             const QByteArray& bytes) {
    // A byte 0 is valid UTF-8, so the strict decoding below would let it through; this test is
    // what drops such binary files.
    if (bytes.contains('\0')) return std::nullopt;
    const std::optional<QString> texto = utf8Estrito(bytes);
    if (!texto) return std::nullopt;
    ArquivoIndexado a;
    a.caminho = relativo;
    a.tamanho = tamanho;
    a.modificadoEm = modificadoEm;
    // Has to be set before the next two steps, which choose their patterns by it.
    a.linguagem = _linguagem(relativo);
    a.simbolos = simbolosParaTeste(*texto, a.linguagem);
    a.importacoes = importacoesParaTeste(*texto, a.linguagem);
    a.teste = ehTesteParaTeste(relativo);
    return a;
}

// ---- ignore rules

QString globParaTeste(const QString& padraoBruto) {
    QString p = padraoBruto;
    // A backslash is read as a separator, not as an escape of the next character.
    p.replace(u'\\', u'/');
    bool pasta = false, ancorado = false;
    if (p.endsWith(u'/')) {
        p.chop(1);
        pasta = true;
    }
    if (p.startsWith(u'/')) {
        p.remove(0, 1);
        ancorado = true;
    }
    QString r = ancorado || p.contains(u'/') ? u"^"_s : u"(^|.*/)"_s;
    // Brackets are among the escaped characters, so "[ab].txt" stands for that literal name, not
    // for a set of characters.
    static const QString especiais = u".+()[]{}^$|"_s;
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QChar c = p[i];
        if (c == u'*' && i + 1 < p.size() && p[i + 1] == u'*') {
            r += u".*"_s;
            ++i;
        } else if (c == u'*') {
            r += u"[^/]*"_s;
        } else if (c == u'?') {
            r += u"[^/]"_s;
        } else if (especiais.contains(c)) {
            r += u'\\';
            r += c;
        } else {
            r += c;
        }
    }
    // With the final "/" the folder and all below it match; without it the expression ends at the
    // path itself.
    r += pasta ? u"(/.*)?$"_s : u"$"_s;
    return r;
}

Ignorador Ignorador::deLinhas(const QStringList& linhas) {
    Ignorador i;
    for (const QString& bruta : linhas) {
        // Trimming also removes the "\r" that splitting at line feeds leaves in a file with "\r\n"
        // endings.
        QString linha = bruta.trimmed();
        if (linha.isEmpty() || linha.startsWith(u'#')) continue;
        RegraDeIgnorar regra;
        if (linha.startsWith(u'!')) {
            regra.negar = true;
            linha.remove(0, 1);
        }
        regra.regex = QRegularExpression(globParaTeste(linha));
        // A pattern that does not compile is dropped alone; the other rules keep their order.
        if (!regra.regex.isValid()) continue;
        regra.regex.optimize();
        i._regras.push_back(std::move(regra));
    }
    return i;
}

Ignorador Ignorador::criar(const QString& raiz) {
    // The lines of both files form one list, so the second file can overrule the first: "*.log" in
    // ".gitignore" and "!erro.log" in ".lumoraignore" keep "erro.log".
    QStringList linhas;
    for (const char16_t* nome : {u".gitignore", u".lumoraignore"})
        if (const std::optional<QString> t = lerTexto(raiz, QString::fromUtf16(nome)))
            linhas += t->split(u'\n');
    return deLinhas(linhas);
}

bool Ignorador::ignora(const QString& relativo) const {
    // Goes through all the rules without stopping at a match, since a later one may turn the
    // answer round. No match means not ignored.
    bool ignorado = false;
    for (const RegraDeIgnorar& r : _regras)
        if (r.regex.match(relativo).hasMatch()) ignorado = !r.negar;
    return ignorado;
}

bool _pastaIgnorada(const QString& nome) {
    static const QSet<QString> pastas = {u".git"_s,     u".dart_tool"_s, u".idea"_s,  u".vscode"_s,
                                         u".lumora"_s,  u"node_modules"_s, u"build"_s, u"dist"_s,
                                         u"coverage"_s, u"vendor"_s,     u"__pycache__"_s, u".next"_s,
                                         // The project's own trash: thrown away, not part of it.
                                         u".lumora-trash"_s};
    // The comparison is exact, case included: "build" is in the set, "Build" is not.
    return pastas.contains(nome);
}

bool deveIgnorarParaTeste(const QString& relativoBruto, const Ignorador& regras) {
    QString relativo = relativoBruto;
    relativo.replace(u'\\', u'/');
    const QStringList segmentos = relativo.split(u'/');
    // The last segment is tested too, so a plain file called "build" or "vendor" is left out like
    // the folder.
    for (const QString& s : segmentos)
        if (_pastaIgnorada(s)) return true;
    const QString nome = segmentos.last().toLower();
    // "secret" counts anywhere in the file name, so "secretaria.md" is left out as well.
    if (nome == u".env" || nome.startsWith(u".env."_s) || nome == u"credentials" ||
        nome.startsWith(u"credentials."_s) || nome.contains(u"secret"_s) || nome == u"id_rsa" ||
        nome == u"id_ed25519")
        return true;
    static const QSet<QString> binarias = {u".pem"_s, u".key"_s,  u".p12"_s,   u".pfx"_s, u".keystore"_s, u".jks"_s,
                                           u".sqlite"_s, u".db"_s, u".exe"_s,  u".dll"_s, u".so"_s,      u".dylib"_s,
                                           u".apk"_s, u".zip"_s,  u".tar"_s,   u".gz"_s,  u".7z"_s,      u".png"_s,
                                           u".jpg"_s, u".jpeg"_s, u".gif"_s,   u".webp"_s, u".pdf"_s};
    if (binarias.contains(extensao(nome))) return true;
    // Comes last, so a "!" rule of the project cannot bring back a name refused above, such as
    // ".env" or something under "node_modules".
    return regras.ignora(relativo);
}

} // namespace inteligencia_projeto
