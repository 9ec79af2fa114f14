/*
 * Scores a project's files against the typed words and returns the best few, with all text
 * compared in lower case. A preparation step flattens the paths into one text and records, by file
 * index, where each path and name starts and which characters the path holds. The search then
 * walks those parallel arrays, so the map and the preparation must describe the same files in the
 * same order. Cheap filters run before each text search, and a bounded heap holds the leading hits
 * until they are sorted and labelled at the end.
 */
#include "core/indice/busca_rapida_projeto.h"

#include <QRegularExpression>
#include <QStringMatcher>
#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {

// One typed word, with what every file is compared against made once.
struct Palavra {
    QString texto;
    QStringMatcher busca;
    quint64 caracteres = 0;
    // Codes of adjacent character pairs, used to skip symbol text before searching it. A
    // one-character word has none.
    std::vector<std::size_t> pares;
};

// Files scored between two calls of the caller's check: a few milliseconds of work.
constexpr int kBlocoDeArquivos = 4096;

} // namespace

// Folds a text into a 64-bit set of its characters: "a1" sets bits 0 and 27. Characters other than
// a-z and 0-9 share 28 bits, so '-' (45) and 'I' (73) both land on bit 53. A shared bit can only
// let a needless comparison through, never hide a match, provided both sides were lower-cased
// first.
quint64 PreparoDaBuscaRapida::_caracteresDe(QStringView texto) {
    static const std::array<quint64, 128> ascii = [] {
        std::array<quint64, 128> t{};
        for (char16_t c = 0; c < 128; ++c)
            t[c] = _bitDe(c);
        return t;
    }();
    quint64 m = 0;
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        m |= u < 128 ? ascii[u] : _bitDe(u);
    }
    return m;
}

std::shared_ptr<const PreparoDaBuscaRapida> BuscaRapidaProjeto::preparar(const MapaDoProjeto& mapa) {
    auto p = std::make_shared<PreparoDaBuscaRapida>();
    p->formas = mapa.formasMinusculas();
    const std::vector<QString>& caminhos = p->formas->caminhos;
    qsizetype total = 0;
    for (const QString& c : caminhos)
        total += c.size();
    p->caminhos.reserve(total);
    p->inicioDoCaminho.reserve(caminhos.size() + 1);
    p->inicioDoNome.reserve(caminhos.size());
    p->caracteresDoCaminho.reserve(caminhos.size());
    for (const QString& c : caminhos) {
        const int inicio = int(p->caminhos.size());
        p->inicioDoCaminho.push_back(inicio);
        // With no slash lastIndexOf gives -1, so the name starts where the path does. For
        // "src/app.cpp" placed at 100, the slash at 3 puts the name at 104.
        p->inicioDoNome.push_back(inicio + int(c.lastIndexOf(u'/') + 1));
        p->caracteresDoCaminho.push_back(PreparoDaBuscaRapida::_caracteresDe(c));
        p->caminhos += c;
    }
    // Closing entry: the search takes the start of path i + 1 as the end of path i, and the last
    // file needs one too.
    p->inicioDoCaminho.push_back(int(p->caminhos.size()));
    const QList<ArquivoIndexado>& arquivos = mapa.arquivos;
    const auto antes = [&arquivos](int x, int y) { return arquivos[x].caminho < arquivos[y].caminho; };
    bool emOrdem = true;
    for (qsizetype i = 1; i < arquivos.size() && emOrdem; ++i)
        emOrdem = !(arquivos[i].caminho < arquivos[i - 1].caminho);
    if (!emOrdem) {
        std::vector<int> indices(std::size_t(arquivos.size()));
        std::iota(indices.begin(), indices.end(), 0);
        std::stable_sort(indices.begin(), indices.end(), antes);
        // Inverts the sorted list into a place per file: paths c, a, b sort as indices 1, 2, 0,
        // which gives places 2, 0, 1.
        p->ordem.resize(indices.size());
        for (std::size_t k = 0; k < indices.size(); ++k)
            p->ordem[std::size_t(indices[k])] = int(k);
    }
    return p;
}

int BuscaRapidaProjeto::subsequenciaParaTeste(QStringView nome, QStringView palavra) {
    qsizetype de = 0;
    for (QChar c : palavra) {
        // Taking the earliest occurrence leaves the most text for the remaining characters, so no
        // possible match is missed. "mcp" in "main.cpp" matches at 0, 5 and 6 and scores 8 - 5 =
        // 3.
        const qsizetype achado = nome.indexOf(c, de);
        if (achado < 0) return 0;
        de = achado + 1;
    }
    const qsizetype d = std::abs(nome.size() - palavra.size());
    return int(std::max<qsizetype>(8 - d, 1));
}

QList<ItemBuscaRapida> BuscaRapidaProjeto::buscar(const MapaDoProjeto& mapa, const QString& consulta) const {
    // A default preparation has null forms; that is fine here because a blank query returns before
    // they are dereferenced.
    if (consulta.trimmed().isEmpty()) return buscar(mapa, PreparoDaBuscaRapida{}, consulta);
    return buscar(mapa, *preparar(mapa), consulta);
}

QList<ItemBuscaRapida> BuscaRapidaProjeto::buscar(const MapaDoProjeto& mapa,
                                                  const PreparoDaBuscaRapida& preparo,
                                                  const QString& consulta,
                                                  const std::function<void()>& conferir) const {
    static const QRegularExpression brancos(u"\\s+"_s);
    const QStringList textos = consulta.trimmed().toLower().split(brancos, Qt::SkipEmptyParts);
    QList<ItemBuscaRapida> itens;
    if (textos.isEmpty()) {
        for (const ArquivoIndexado& a : mapa.arquivos) {
            if (itens.size() >= kMaximoDeItens) break;
            itens << ItemBuscaRapida{a, a.caminho, 0};
        }
        return itens;
    }
    std::vector<Palavra> palavras;
    palavras.reserve(std::size_t(textos.size()));
    for (const QString& t : textos) {
        Palavra p{t, QStringMatcher(t), PreparoDaBuscaRapida::_caracteresDe(t), {}};
        const char16_t* d = reinterpret_cast<const char16_t*>(t.utf16());
        for (qsizetype i = 0; i + 1 < t.size(); ++i)
            p.pares.push_back(FormasMinusculasDoMapa::par(d[i], d[i + 1]));
        palavras.push_back(std::move(p));
    }
    // Holds an index instead of the file, so heap moves stay cheap and only the final hits copy a
    // file.
    struct Achado {
        int indice;
        int pontos;
        qsizetype simbolo; // where the word that labels the hit occurs in the symbols, -1 for none
    };
    // Best first: more points, then earlier in path order.
    const auto ordem = [&preparo](int i) {
        return preparo.ordem.empty() ? i : preparo.ordem[std::size_t(i)];
    };
    // Used as the heap's "less than", which puts the worst hit at the front. Places are distinct,
    // so equal scores still have one fixed order.
    const auto melhor = [&ordem](const Achado& x, const Achado& y) {
        if (x.pontos != y.pontos) return x.pontos > y.pontos;
        return ordem(x.indice) < ordem(y.indice);
    };
    // The best 40 so far, kept as a heap whose top is the worst of them: a hit that does not
    // beat it is dropped at once, so a word every file matches costs no sort of every file.
    std::vector<Achado> achados;
    achados.reserve(kMaximoDeItens);
    const FormasMinusculasDoMapa& f = *preparo.formas;
    const int n = int(std::min<std::size_t>(std::size_t(mapa.arquivos.size()), f.caminhos.size()));
    for (int i = 0; i < n; ++i) {
        // Also runs before the first file. If it throws, only local state is lost.
        if (conferir && i % kBlocoDeArquivos == 0) conferir();
        const qsizetype fim = preparo.inicioDoCaminho[std::size_t(i) + 1];
        const qsizetype inicio = preparo.inicioDoCaminho[std::size_t(i)];
        const qsizetype deNome = preparo.inicioDoNome[std::size_t(i)];
        const QStringView caminho = QStringView(preparo.caminhos).mid(inicio, fim - inicio);
        const QStringView nome = QStringView(preparo.caminhos).mid(deNome, fim - deNome);
        const quint64 noCaminho = preparo.caracteresDoCaminho[std::size_t(i)];
        // The symbol lines joined by line feeds; a word holds none, so the first place it
        // occurs lies in the first line that contains it.
        const QString& simbolos = f.simbolos[std::size_t(i)];
        const FormasMinusculasDoMapa::Pares& pares = f.paresDosSimbolos[std::size_t(i)];
        int pontos = 0;
        qsizetype rotulo = -1;
        for (const Palavra& p : palavras) {
            // The name is the path's end: a character the path lacks rules out both.
            if ((p.caracteres & ~noCaminho) == 0) {
                // Compared in place: Qt's general comparison costs more than these short names.
                const qsizetype k = p.texto.size();
                // The length test must come first, since memcmp would otherwise read past the
                // name; it counts bytes, two per character.
                if (nome.size() >= k && std::memcmp(nome.utf16(), p.texto.utf16(), std::size_t(k) * 2) == 0) {
                    pontos += 18;
                    if (nome.size() == k) pontos += 30;
                }
                // Points add up: "main" against "src/main.cpp" earns 18 for the prefix, 10 for the
                // path and 4 for the subsequence, 32 in all.
                if (p.busca.indexIn(caminho) >= 0) pontos += 10;
                pontos += subsequenciaParaTeste(nome, p.texto);
            }
            if (simbolos.isEmpty() || !FormasMinusculasDoMapa::podeConter(pares, p.pares)) continue;
            const qsizetype em = p.busca.indexIn(simbolos);
            if (em >= 0) {
                pontos += 12;
                // When several words occur in the symbols, the last one typed chooses the label.
                rotulo = em;
            }
        }
        // A word that matches nothing does not exclude the file; only a total of zero does.
        if (pontos <= 0) continue;
        const Achado novo{i, pontos, rotulo};
        if (achados.size() < std::size_t(kMaximoDeItens)) {
            achados.push_back(novo);
            std::push_heap(achados.begin(), achados.end(), melhor);
        } else if (melhor(novo, achados.front())) {
            // Moves the worst hit to the back, where the new one overwrites it, keeping the size
            // at the limit.
            std::pop_heap(achados.begin(), achados.end(), melhor);
            achados.back() = novo;
            std::push_heap(achados.begin(), achados.end(), melhor);
        }
    }
    // Needs the same comparator that built the heap, and leaves the best hit first.
    std::sort_heap(achados.begin(), achados.end(), melhor);
    const std::size_t quantos = achados.size();
    for (std::size_t k = 0; k < quantos; ++k) {
        const Achado& h = achados[k];
        const ArquivoIndexado& a = mapa.arquivos[h.indice];
        QString texto = a.caminho;
        if (h.simbolo >= 0) {
            const auto linha = QStringView(f.simbolos[std::size_t(h.indice)]).left(h.simbolo).count(u'\n');
            if (linha < a.simbolos.size()) texto = a.simbolos[linha] + u" — "_s + a.caminho;
        }
        itens << ItemBuscaRapida{a, texto, h.pontos};
    }
    return itens;
}
