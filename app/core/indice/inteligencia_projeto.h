#pragma once

// The incremental index of a local project: for each text file its size, time, language,
// top-level symbols, imports and test flag, plus the project's languages, marker files,
// dependencies, likely verification commands and recent git activity. Unchanged files
// are taken over from the previous index without being read; a map is kept in memory for
// 120 s and stored between runs in "indices_de_projeto" of Application Support. The map
// also picks the files a request most likely concerns and writes the overview the model
// reads on every coding turn.
//
// The facts of one file (language, symbols, imports, test, markers) are pure rules of a
// path or a text: they know no language, only line patterns.

#include "core/base/json.h"
#include "core/projetos/projeto.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// One indexed file.
struct ArquivoIndexado {
    QString caminho; // relative to the root, "/" separators
    qint64 tamanho = 0;
    qint64 modificadoEm = 0; // ms since the epoch, rounded down
    QString linguagem;
    QStringList simbolos;    // "kind name · linha N", at most 40
    bool teste = false;
    QStringList importacoes; // at most 80 distinct

    bool operator==(const ArquivoIndexado&) const = default;

    Json toJson() const;
    // Missing fields take their defaults; a value of the wrong type throws json::ErroDeFormato.
    static ArquivoIndexado fromJson(const Json& j);
};

// Lower-cased forms of a map's texts, made once per scan, so the per-turn relevance and the
// per-keystroke quick search compare without allocating. Symbols and imports of a file are
// joined by line feeds (which no search term or name contains).
struct FormasMinusculasDoMapa {
    std::vector<QString> caminhos;
    std::vector<QString> simbolos;
    std::vector<QString> importacoes;
    // The distinct base names of the files (no extension, lower-cased, 2 characters or more),
    // each file's one (an index into `nomes`, -1 for a shorter name), and the indices of the
    // names its imports contain, each once: what relevance's second pass looks up.
    std::vector<QString> nomes;
    std::vector<int> base;
    std::vector<std::vector<int>> nomesNasImportacoes;
    // Which pairs of adjacent characters (hashed to 1,024 bits) the joined symbols and imports
    // of each file hold: a term with a pair a text lacks cannot occur in it, so relevance
    // skips that text without reading it.
    using Pares = std::array<quint64, 16>;
    std::vector<Pares> paresDosSimbolos;
    std::vector<Pares> paresDasImportacoes;
    static std::size_t par(char16_t a, char16_t b) { return (std::size_t(a) * 31u + std::size_t(b)) & 1023u; }
    static bool podeConter(const Pares& pares, const std::vector<std::size_t>& doTermo) {
        for (const std::size_t i : doTermo)
            if (!(pares[i >> 6] & (quint64(1) << (i & 63)))) return false;
        return true;
    }

    static std::shared_ptr<const FormasMinusculasDoMapa> de(const QList<ArquivoIndexado>& arquivos);

private:
    static Pares _paresDe(const QString& texto);
};

// The index of one project.
struct MapaDoProjeto {
    QString raiz;
    qint64 atualizadoEm = 0;
    QList<ArquivoIndexado> arquivos; // sorted by path (ordinal)
    // Insertion order is kept: the overview breaks ties of equal counts by it.
    std::vector<std::pair<QString, qint64>> linguagens;
    QStringList marcadores;
    QStringList dependencias; // sorted, distinct
    QStringList comandos;     // distinct, in the order first produced
    bool truncado = false;
    std::vector<std::pair<QString, qint64>> atividadeGit;

    // Derived from `arquivos` (none until prepared); not stored, not compared.
    std::shared_ptr<const FormasMinusculasDoMapa> minusculas;
    // The composer's mention candidates, built once on the first suggestion and shared by the
    // copies (a map's files are not changed after it is made); not stored, not compared.
    struct Candidatos;
    mutable std::shared_ptr<const Candidatos> candidatos;

    bool operator==(const MapaDoProjeto& o) const {
        return raiz == o.raiz && atualizadoEm == o.atualizadoEm && arquivos == o.arquivos &&
               linguagens == o.linguagens && marcadores == o.marcadores && dependencias == o.dependencias &&
               comandos == o.comandos && truncado == o.truncado && atividadeGit == o.atividadeGit;
    }
    // Makes `minusculas` for the current files.
    void prepararBusca() { minusculas = FormasMinusculasDoMapa::de(arquivos); }
    // The prepared forms, or ones made now when the map has none (or is out of step).
    std::shared_ptr<const FormasMinusculasDoMapa> formasMinusculas() const;

    static constexpr int kVersao = 1;
    Json toJson() const;
    // None when the value is not an object or its "versao" is not 1; a value of the wrong
    // type throws json::ErroDeFormato.
    static std::optional<MapaDoProjeto> fromJson(const Json& j);

    // The count under a language or a path, 0 when absent.
    qint64 contagemDaLinguagem(const QString& nome) const;
    qint64 atividadeDe(const QString& caminho) const;

    // Relevance to a request: at most 18 files, most relevant first.
    QList<ArquivoIndexado> relevantes(const QString& pedido) const;
    // The absolute folders holding the relevant files, each once, in order.
    QStringList diretoriosRelevantes(const QString& pedido) const;
    // The plain-text overview for the model.
    QString contextoPara(const QString& pedido) const;
    // How many files are tests.
    int testes() const;
};

namespace inteligencia_projeto {

inline constexpr int kMaximoDeArquivos = 5'000;
// A walk also stops (the map truncated) after this many folder entries seen or this long.
inline constexpr qint64 kMaximoDeEntradas = 200'000;
inline constexpr qint64 kPrazoDaCaminhadaMs = 10'000;
inline constexpr qint64 kMaiorArquivo = 524'288;
inline constexpr int kMaximoDeSimbolos = 40;
inline constexpr int kMaximoDeImportacoes = 80;
inline constexpr qint64 kFrescorMs = 120'000;
inline constexpr qint64 kLimiteDoGitMs = 2'000;
// What the activity's git log may print: names of 120 commits' files, far past a real one.
inline constexpr qint64 kLimiteDaSaidaDoGit = 8'388'608;
inline constexpr int kCommitsDoGit = 120;
inline constexpr int kMaximoDeRelevantes = 18;

// The language name of a path ("Dart", "TypeScript", …), or empty.
QString _linguagem(const QString& caminho);
// Whether texts of a language can give symbols at all (data and prose languages cannot).
bool daSimbolos(const QString& linguagem);
// At most 40 symbol entries of a text in a language.
QStringList simbolosParaTeste(const QString& texto, const QString& linguagem);
// The bare name of a symbol entry ("class Pedido · linha 12" gives "Pedido"): the last word of
// what comes before " · linha " (a bare name stays as it is).
QString nomeDoSimbolo(const QString& entrada);
// At most 80 distinct imported module names, in the order first found.
QStringList importacoesParaTeste(const QString& texto, const QString& linguagem);
// Whether a relative path is a test file.
bool ehTesteParaTeste(const QString& caminho);
// Whether a base name (any case) is one of the twelve marker files.
bool ehMarcador(const QString& caminho);
// The dependency names of a YAML project file, in text order.
QStringList dependenciasYamlParaTeste(const QString& texto);

// One ignore rule of a project's ".gitignore" or ".lumoraignore".
struct RegraDeIgnorar {
    bool negar = false;
    QRegularExpression regex;
};
// The ordered rules of a project; the last matching rule decides.
class Ignorador {
public:
    // Reads ".gitignore" and then ".lumoraignore" of the root through the fence, within the
    // index's file ceiling (an unreadable or non-UTF-8 file, a link out of the root, a FIFO or
    // device, or a file past the ceiling gives no rules).
    static Ignorador criar(const QString& raiz);
    // The rules of these lines, in order.
    static Ignorador deLinhas(const QStringList& linhas);
    bool ignora(const QString& relativo) const;
    qsizetype tamanho() const { return qsizetype(_regras.size()); }

private:
    std::vector<RegraDeIgnorar> _regras;
};

// The regular expression source of one ignore pattern.
QString globParaTeste(const QString& padrao);
// Whether the index leaves out a relative path: private folders, secret-looking and binary
// names, then the project's rules.
bool deveIgnorarParaTeste(const QString& relativo, const Ignorador& regras);
// Whether a folder name is one the index never enters (".git", "node_modules", "build"…).
bool _pastaIgnorada(const QString& nome);

// One indexed file from its bytes; none for a byte 0 or malformed UTF-8.
std::optional<ArquivoIndexado> _indexarBytes(const QString& relativo, qint64 tamanho, qint64 modificadoEm,
                                             const QByteArray& bytes);
// Reads the marker files (relative paths under the root, in the given order) and adds to
// the commands (distinct, in order) and the dependencies (distinct).
void lerMarcadoresParaTeste(const QString& raiz, const QStringList& marcadores, QStringList& comandos,
                            QSet<QString>& dependencias);

// The result of one scan of a root, made off the interface thread.
struct Varredura {
    std::optional<MapaDoProjeto> mapa;
    QString erro; // the listing or index write failed; nothing is cached
    int lidos = 0; // files read (not taken over)
};
// The budget of one walk: folder entries seen, and real time.
struct LimitesDaCaminhada {
    qint64 entradas = kMaximoDeEntradas;
    qint64 ms = kPrazoDaCaminhadaMs;
};
// One scan: the stored index read as the previous map, the root listed against it and the
// changed paths, and the new index written. A folder the index never enters or the
// project's rules ignore is not listed at all. Runs on any thread.
Varredura varrerParaTeste(const QString& raiz, const QSet<QString>& alterados, const QString& arquivoDoIndice,
                          qint64 agoraMs, LimitesDaCaminhada limites = {});
// Test-only: called on the scan's thread with a folder's relative path right before the walk
// enters it (after its folder was listed).
void antesDeEntrarNaPastaParaTeste(std::function<void(const QString& relativo)> gancho);
// Writes a map as the index file, atomically (the previous file stays until the new one
// replaces it). Throws ErroDeArquivo.
void gravarIndiceParaTeste(const MapaDoProjeto& mapa, const QString& arquivoDoIndice, const QString& sufixo);
// The stored index of a root, or none when missing, unreadable, of another version or root.
std::optional<MapaDoProjeto> _lerIndice(const QString& arquivoDoIndice, const QString& raiz);
// The per-path counts of a "git log --name-only" output over the map's files.
std::vector<std::pair<QString, qint64>> _contarAtividade(const QString& saida, const MapaDoProjeto& mapa);

} // namespace inteligencia_projeto

class FilaSerial;

// The index service. Runs on the interface thread; each scan reads the disk on a worker
// thread, and scans of one root never overlap. The program's is the root's, made on the root's
// host (core/app_state/raiz/objetos_do_indice.cpp) and handed down: the wings reach it through
// their hosts, the screens through servicos.h. A scan's git activity count goes on after its
// answer, so an index service outlives the scans it started.
class InteligenciaProjeto {
public:
    InteligenciaProjeto();

    // The map of a local project whose folder exists; none for SSH and network projects and
    // missing folders. A fresh (120 s) map with no changed path is answered without reading
    // anything. Throws ErroDeArquivo when the listing or the index write fails.
    QCoro::Task<std::optional<MapaDoProjeto>> mapear(Projeto projeto);
    // Marks a path (absolute, or relative to the project folder) of a local project changed:
    // the next mapear scans and reads it again. Nothing for no project or a path outside.
    void invalidar(const std::optional<Projeto>& projeto, const QString& caminho);
    // Language to file count over the maps cached in the last 6 hours, largest first, at most 12.
    std::vector<std::pair<QString, qint64>> linguagensRecentes() const;
    // The bare symbol names of a text for the language of a path.
    static QStringList nomesDeSimbolos(const QString& texto, const QString& caminho);

    // "indices_de_projeto" in Application Support, created when missing.
    static QString _raiz();
    // The index file of a normalised root: the SHA-256 of its UTF-8 bytes + ".json".
    static QString arquivoDoIndiceParaTeste(const QString& raiz);
    // The lexically normalised form of a folder path (symbolic links not resolved).
    static QString normalizar(const QString& caminho);

    // Test-only: the files read by the last scan; the git program the activity count runs.
    int lidosNaUltimaVarreduraParaTeste() const { return _lidos; }
    static QString& programaGitParaTeste();
    // Test-only: the git activity update of a root, awaited (mapear starts it unawaited).
    QCoro::Task<> atividadeGitParaTeste(QString raiz);

private:
    struct Entrada {
        qint64 lidoEmMs = 0;
        std::shared_ptr<const MapaDoProjeto> mapa;
    };
    QCoro::Task<std::optional<MapaDoProjeto>> _mapearNaFila(QString raiz);
    QCoro::Task<> _atualizarAtividadeGit(QString raiz, MapaDoProjeto mapa, QString arquivoDoIndice);
    FilaSerial& _filaDe(const QString& raiz);

    QHash<QString, Entrada> _cache;
    QHash<QString, QSet<QString>> _alterados;
    QHash<QString, std::shared_ptr<FilaSerial>> _filas;
    // The git update last started per root, so tests can await it.
    QHash<QString, QFuture<void>> _atividades;
    int _lidos = 0;
};
