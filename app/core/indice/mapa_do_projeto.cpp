// The project map's stored form, the relevance of its files to a request and the overview
// the model reads.

#include "core/indice/inteligencia_projeto.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace {

// ---- JSON

Json textos(const QStringList& lista) {
    Json a = Json::array();
    for (const QString& t : lista)
        a.push_back(json::js(t));
    return a;
}

// Each pair becomes one key of an object, so if a name occurs twice the later count replaces the
// earlier one.
Json contagens(const std::vector<std::pair<QString, qint64>>& pares) {
    Json o = Json::object();
    for (const auto& [nome, n] : pares)
        o[json::utf8(nome)] = n;
    return o;
}

// Fetches an optional field and checks its type through a pointer to one of Json's own tests, such
// as &Json::is_array. A field that isn't there gives null, which callers read as "leave it empty";
// one of the wrong type throws, so a malformed map isn't taken for an empty one.
const Json* doTipo(const Json& j, const char* chave, bool (Json::*tipo)() const noexcept) {
    const Json* v = json::campo(j, chave);
    if (!v) return nullptr;
    if (!(v->*tipo)()) throw json::ErroDeFormato(std::string("tipo inválido em ") + chave);
    return v;
}

QStringList lerTextos(const Json& j, const char* chave) {
    QStringList saida;
    if (const Json* a = doTipo(j, chave, &Json::is_array))
        for (const Json& e : *a)
            saida << json::formaDeTexto(e);
    return saida;
}

std::vector<std::pair<QString, qint64>> lerContagens(const Json& j, const char* chave) {
    std::vector<std::pair<QString, qint64>> saida;
    if (const Json* o = doTipo(j, chave, &Json::is_object))
        for (auto it = o->begin(); it != o->end(); ++it) {
            // A null count is read as 0 and a fractional one is cut towards zero (3.9 gives 3);
            // any other type fails the whole read.
            if (!it->is_null() && !it->is_number()) throw json::ErroDeFormato("contagem inválida");
            const qint64 n = it->is_null()                ? 0
                             : it->is_number_integer()    ? it->get<qint64>()
                                                          : qint64(it->get<double>());
            saida.emplace_back(QString::fromStdString(it.key()), n);
        }
    return saida;
}

// Lenient, unlike doTipo: a missing field, the number 1 or the text "true" all give false without
// throwing. Just a real JSON true counts.
bool verdadeiro(const Json& j, const char* chave) {
    const Json* v = json::campo(j, chave);
    return v && v->is_boolean() && v->get<bool>();
}

// ---- relevance

struct Pontuado {
    int indice; // in the map's files
    qint64 pontos;
};

// The base name of a path without its extension, lower-cased.
QString baseSemExtensao(const QString& caminho) {
    QString base = caminho.mid(caminho.lastIndexOf(u'/') + 1).toLower();
    const qsizetype ponto = base.lastIndexOf(u'.');
    // A dot in first place is part of the name, not the start of an extension: ".env" stays whole,
    // while "src/App.test.ts" loses only its last part and gives "app.test".
    if (ponto > 0) base.truncate(ponto);
    return base;
}

// The names of a set (lower-cased) that occur in lower-cased texts: one automaton over all
// names, so a text is read once however many names there are.
class BuscaDeNomes {
public:
    // Builds a trie of the names, then turns it into a table with a move for every node and
    // letter. With the names "ab" and "b", the nodes are 0 (start), 1 "a", 2 "ab" and 3 "b"; node
    // 2 fails to node 3, so reading "ab" reports both names. Names must be distinct, because a
    // node holds one index and a repeated name would overwrite the first.
    explicit BuscaDeNomes(const std::vector<QString>& nomes) {
        // The alphabet: the characters the names use; everything else leads to the start.
        int letras = 1;
        for (const QString& n : nomes)
            for (QChar c : n)
                if (_classe[c.unicode()] == 0) _classe[c.unicode()] = letras++;
        _letras = letras;
        // Row `no` of the table starts at no * _letras, so each new node must add exactly one row
        // here and one entry to _nome. The start node takes the first of both, and -1 marks a move
        // not yet set.
        _ir.assign(std::size_t(_letras), -1);
        _nome.push_back(-1);
        for (std::size_t i = 0; i < nomes.size(); ++i) {
            int no = 0;
            for (QChar c : nomes[i]) {
                const int k = _classe[c.unicode()];
                if (_ir[std::size_t(no) * _letras + k] < 0) {
                    // The new node's number is the count of nodes so far, so it has to be taken
                    // before _nome grows. The cell is indexed afresh each time because the resize
                    // below may move the table.
                    _ir[std::size_t(no) * _letras + k] = int(_nome.size());
                    _nome.push_back(-1);
                    _ir.resize(_ir.size() + std::size_t(_letras), -1);
                }
                no = _ir[std::size_t(no) * _letras + k];
            }
            _nome[std::size_t(no)] = int(i);
        }
        // Failure links, breadth first, folded into a full transition table; each node also
        // keeps the nearest node down its failure chain where a name ends.
        std::vector<int> falha(_nome.size(), 0), fila;
        _saida.assign(_nome.size(), -1);
        for (int k = 0; k < _letras; ++k) {
            // A letter that begins no name stays at the start, so no -1 is left in this row for
            // the deeper rows to inherit. The start's children keep failure link 0 and seed the
            // queue.
            int& prox = _ir[std::size_t(k)];
            if (prox < 0)
                prox = 0;
            else
                fila.push_back(prox);
        }
        // The queue grows while it is walked, hence the index instead of an iterator.
        // Breadth-first order matters: the failure node is always shallower than the node at hand,
        // so its row and its _saida are already complete when they are read here.
        for (std::size_t i = 0; i < fila.size(); ++i) {
            const int no = fila[i];
            const int f = falha[std::size_t(no)];
            // Takes the failure node itself if a name ends there, otherwise the nearest one
            // already found below it. Nodes where nothing ends are thus skipped during the scan.
            if (no != 0 && f != 0) _saida[std::size_t(no)] = _nome[std::size_t(f)] >= 0 ? f : _saida[std::size_t(f)];
            for (int k = 0; k < _letras; ++k) {
                int& prox = _ir[std::size_t(no) * _letras + k];
                const int viaFalha = _ir[std::size_t(f) * _letras + k];
                if (prox < 0) {
                    prox = viaFalha;
                } else {
                    // The child's failure link is where the parent's failure node goes on the same
                    // letter: the longest proper suffix that is also the beginning of some name.
                    falha[std::size_t(prox)] = no == 0 ? 0 : viaFalha;
                    fila.push_back(prox);
                }
            }
        }
    }

    // Calls `achou` with the index of every name that ends at some place of the text (a name
    // may be reported more than once).
    template <typename F>
    void percorrer(const QString& texto, F&& achou) const {
        int no = 0;
        for (QChar c : texto) {
            // One table step per character, with no backing up. A character used by no name has
            // class 0, which leads back to the start from every node.
            no = _ir[std::size_t(no) * _letras + _classe[c.unicode()]];
            // Reports the name ending at this node, then the shorter ones that end at the same
            // place. The walk stops at -1, and `m > 0` also keeps the start node from being
            // reported.
            for (int m = _nome[std::size_t(no)] >= 0 ? no : _saida[std::size_t(no)]; m > 0; m = _saida[std::size_t(m)])
                achou(_nome[std::size_t(m)]);
        }
    }

private:
    // One entry for each possible UTF-16 unit, so indexing by any QChar stays in range. Class 0 is
    // kept for characters that occur in no name.
    std::vector<int> _classe = std::vector<int>(65'536, 0);
    int _letras = 1;
    std::vector<int> _ir;
    std::vector<int> _nome;  // the name ending at a node, or -1
    std::vector<int> _saida; // the next node down the failure chain where a name ends, or -1
};

// One search term, ready to be looked for in many texts: a Horspool skip table over the low
// byte of each UTF-16 unit (a shared low byte only shortens a skip, never makes one wrong),
// built once per request instead of once per text.
class Agulha {
public:
    explicit Agulha(const QString& termo) : _termo(termo), _m(termo.size()) {
        _salto.fill(_m);
        // The last character is left out: its own distance would be 0 and the search would stop
        // advancing. For "main" the skips are m 3, a 2, i 1, and 4 for everything else, n
        // included. A later j overwrites an earlier one, which keeps the shortest skip.
        for (qsizetype j = 0; j + 1 < _m; ++j)
            _salto[termo[j].unicode() & 0xFF] = _m - 1 - j;
        for (qsizetype j = 0; j + 1 < _m; ++j)
            _pares.push_back(FormasMinusculasDoMapa::par(termo[j].unicode(), termo[j + 1].unicode()));
    }

    // Case-sensitive, so both the term and the text must already be lower-cased. Looking for
    // "main" in "domain", the first window "doma" ends in a, which skips 2; the next window ends
    // in n and its first three characters match.
    bool em(const QString& texto) const {
        const qsizetype n = texto.size();
        // An empty term is found everywhere; returning here also keeps a[_m - 1] below from
        // reading before the start of the term.
        if (_m == 0) return true;
        if (n < _m) return false;
        const char16_t* p = reinterpret_cast<const char16_t*>(texto.utf16());
        const char16_t* a = reinterpret_cast<const char16_t*>(_termo.utf16());
        const char16_t ultimo = a[_m - 1];
        // The last character is compared on its own first, so memcmp covers only the _m - 1 units
        // before it, counted in bytes.
        const std::size_t bytes = std::size_t(_m - 1) * sizeof(char16_t);
        for (qsizetype i = 0; i <= n - _m;) {
            const char16_t c = p[i + _m - 1];
            if (c == ultimo && std::memcmp(p + i, a, bytes) == 0) return true;
            i += _salto[c & 0xFF];
        }
        return false;
    }

    bool temPonto() const { return _termo.contains(u'.'); }
    // The hashed pairs of adjacent characters of the term.
    const std::vector<std::size_t>& pares() const { return _pares; }

private:
    QString _termo;
    qsizetype _m;
    std::array<qsizetype, 256> _salto{};
    std::vector<std::size_t> _pares;
};

} // namespace

// ---- lower-cased forms

std::shared_ptr<const FormasMinusculasDoMapa> FormasMinusculasDoMapa::de(const QList<ArquivoIndexado>& arquivos) {
    auto f = std::make_shared<FormasMinusculasDoMapa>();
    // These vectors run parallel to `arquivos`: entry i of each describes file i. Every pass of
    // the loop must therefore push to all four, even when the file has no symbols or no usable
    // base name.
    f->caminhos.reserve(std::size_t(arquivos.size()));
    f->simbolos.reserve(std::size_t(arquivos.size()));
    f->importacoes.reserve(std::size_t(arquivos.size()));
    f->base.reserve(std::size_t(arquivos.size()));
    QHash<QString, int> ids;
    for (const ArquivoIndexado& a : arquivos) {
        f->caminhos.push_back(a.caminho.toLower());
        f->simbolos.push_back(a.simbolos.join(u'\n').toLower());
        f->importacoes.push_back(a.importacoes.join(u'\n').toLower());
        const QString base = baseSemExtensao(a.caminho);
        int id = -1;
        // A one-character name would turn up inside almost any import, so such files get -1 and
        // take no part in the search by import. Files with the same base name, such as main.cpp
        // and main.h, share one id.
        if (base.size() >= 2) {
            const auto it = ids.constFind(base);
            if (it != ids.constEnd()) {
                id = it.value();
            } else {
                id = int(f->nomes.size());
                ids.insert(base, id);
                f->nomes.push_back(base);
            }
        }
        f->base.push_back(id);
    }
    f->paresDosSimbolos.reserve(f->simbolos.size());
    f->paresDasImportacoes.reserve(f->importacoes.size());
    for (std::size_t i = 0; i < f->simbolos.size(); ++i) {
        f->paresDosSimbolos.push_back(_paresDe(f->simbolos[i]));
        f->paresDasImportacoes.push_back(_paresDe(f->importacoes[i]));
    }
    // Which base names each file's imports contain, read once here instead of on every turn.
    // A name holds no line feed, so the joined imports match exactly where one import does.
    f->nomesNasImportacoes.resize(arquivos.size());
    if (!f->nomes.empty()) {
        const BuscaDeNomes busca(f->nomes);
        // Holds, for each name, the last file it was seen in. Comparing with i drops repeats
        // within a file and needs no clearing between files.
        std::vector<int> vistoEm(f->nomes.size(), -1);
        for (std::size_t i = 0; i < f->importacoes.size(); ++i) {
            std::vector<int>& achados = f->nomesNasImportacoes[i];
            busca.percorrer(f->importacoes[i], [&](int id) {
                if (vistoEm[std::size_t(id)] == int(i)) return;
                vistoEm[std::size_t(id)] = int(i);
                achados.push_back(id);
            });
        }
    }
    return f;
}

// A fixed-size bit set of the adjacent character pairs in a text. Different pairs may share a bit,
// so a set bit means "perhaps" while a clear bit proves the pair absent. Agulha must hash its
// pairs with the same `par`, or real matches would be ruled out.
FormasMinusculasDoMapa::Pares FormasMinusculasDoMapa::_paresDe(const QString& texto) {
    Pares p{};
    const char16_t* d = reinterpret_cast<const char16_t*>(texto.utf16());
    for (qsizetype i = 0; i + 1 < texto.size(); ++i) {
        const std::size_t b = par(d[i], d[i + 1]);
        // The upper part of the hash picks the 64-bit word and its low six bits the bit within it:
        // 130 sets bit 2 of word 2.
        p[b >> 6] |= quint64(1) << (b & 63);
    }
    return p;
}

std::shared_ptr<const FormasMinusculasDoMapa> MapaDoProjeto::formasMinusculas() const {
    // The prepared forms are used while they have as many entries as `arquivos`. Only the count is
    // compared, so code that alters an entry in place must renew `minusculas` as well. Otherwise
    // the forms are built for this call and not kept, as the method is const.
    if (minusculas && minusculas->caminhos.size() == std::size_t(arquivos.size())) return minusculas;
    return FormasMinusculasDoMapa::de(arquivos);
}

// ---- ArquivoIndexado

Json ArquivoIndexado::toJson() const {
    Json j = Json::object();
    j["caminho"] = json::js(caminho);
    j["tamanho"] = tamanho;
    j["modificado_em"] = modificadoEm;
    j["linguagem"] = json::js(linguagem);
    // Empty lists and a false flag are left out to keep the stored map small; fromJson reads their
    // absence back as the same values.
    if (!simbolos.isEmpty()) j["simbolos"] = textos(simbolos);
    if (!importacoes.isEmpty()) j["importacoes"] = textos(importacoes);
    if (teste) j["teste"] = true;
    return j;
}

ArquivoIndexado ArquivoIndexado::fromJson(const Json& j) {
    ArquivoIndexado a;
    if (const Json* v = json::campo(j, "caminho")) a.caminho = json::formaDeTexto(*v);
    a.tamanho = json::inteiroTruncado(j, "tamanho").value_or(0);
    a.modificadoEm = json::inteiroTruncado(j, "modificado_em").value_or(0);
    if (const Json* v = json::campo(j, "linguagem")) a.linguagem = json::formaDeTexto(*v);
    a.simbolos = lerTextos(j, "simbolos");
    a.importacoes = lerTextos(j, "importacoes");
    a.teste = verdadeiro(j, "teste");
    return a;
}

// ---- MapaDoProjeto

Json MapaDoProjeto::toJson() const {
    Json j = Json::object();
    j["versao"] = kVersao;
    j["raiz"] = json::js(raiz);
    j["atualizado_em"] = atualizadoEm;
    Json lista = Json::array();
    for (const ArquivoIndexado& a : arquivos)
        lista.push_back(a.toJson());
    j["arquivos"] = std::move(lista);
    j["linguagens"] = contagens(linguagens);
    j["marcadores"] = textos(marcadores);
    j["dependencias"] = textos(dependencias);
    j["comandos"] = textos(comandos);
    if (!atividadeGit.empty()) j["atividade_git"] = contagens(atividadeGit);
    if (truncado) j["truncado"] = true;
    return j;
}

// Has two ways to refuse: nullopt when the value is not an object or its version is missing, not a
// number or different, and an exception from doTipo or lerContagens when a field has the wrong
// type. Callers have to be ready for both.
std::optional<MapaDoProjeto> MapaDoProjeto::fromJson(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    const Json* versao = json::campo(j, "versao");
    if (!versao || !versao->is_number()) return std::nullopt;
    const qint64 v = versao->is_number_integer() ? versao->get<qint64>() : qint64(versao->get<double>());
    // Checked before the other fields are read, so a map of another version gives nullopt instead
    // of a type error over fields shaped differently.
    if (v != kVersao) return std::nullopt;
    MapaDoProjeto m;
    if (const Json* r = json::campo(j, "raiz")) m.raiz = json::formaDeTexto(*r);
    m.atualizadoEm = json::inteiroTruncado(j, "atualizado_em").value_or(0);
    if (const Json* lista = doTipo(j, "arquivos", &Json::is_array))
        for (const Json& e : *lista) {
            // A damaged entry, or one without a path, is dropped alone and the rest of the map is
            // kept.
            if (!e.is_object()) continue;
            ArquivoIndexado a = ArquivoIndexado::fromJson(e);
            if (!a.caminho.isEmpty()) m.arquivos << std::move(a);
        }
    m.linguagens = lerContagens(j, "linguagens");
    m.marcadores = lerTextos(j, "marcadores");
    m.dependencias = lerTextos(j, "dependencias");
    m.comandos = lerTextos(j, "comandos");
    m.atividadeGit = lerContagens(j, "atividade_git");
    m.truncado = verdadeiro(j, "truncado");
    return m;
}

qint64 MapaDoProjeto::contagemDaLinguagem(const QString& nome) const {
    for (const auto& [n, c] : linguagens)
        if (n == nome) return c;
    return 0;
}

// A linear scan, fine for a single path; `relevantes` builds a hash table instead because it asks
// once per file.
qint64 MapaDoProjeto::atividadeDe(const QString& caminho) const {
    for (const auto& [n, c] : atividadeGit)
        if (n == caminho) return c;
    return 0;
}

int MapaDoProjeto::testes() const {
    return int(std::count_if(arquivos.begin(), arquivos.end(), [](const ArquivoIndexado& a) { return a.teste; }));
}

// Scores every file against the words of the request, adds the files that import a scored one, and
// returns the best, highest first. For "main.cpp parser", a file src/main.cpp with a symbol Parser
// gets 10 for its path and 7 for the symbol; with a git activity of 9, capped at 6, it reaches 23.
QList<ArquivoIndexado> MapaDoProjeto::relevantes(const QString& pedido) const {
    static const QSet<QString> paradas = {u"para"_s, u"com"_s,  u"uma"_s,  u"que"_s,     u"por"_s,
                                          u"isso"_s, u"este"_s, u"essa"_s, u"arquivo"_s, u"projeto"_s};
    // A term starts with a letter or underscore and has at least three characters, so "o" and "42"
    // are ignored. Dots, slashes and hyphens are kept inside it, which lets a file name or a path
    // be one term.
    static const QRegularExpression termo(u"[A-Za-z\u00C0-\u00FF_][A-Za-z\u00C0-\u00FF0-9_.\\-/]{2,}"_s);
    const QString baixo = pedido.toLower();
    QStringList termos;
    for (auto it = termo.globalMatch(baixo); it.hasNext();) {
        const QString t = it.next().captured(0);
        if (!paradas.contains(t) && !termos.contains(t)) termos << t;
    }
    const bool pedeTeste = baixo.contains(u"test"_s);
    std::vector<Agulha> agulhas;
    agulhas.reserve(std::size_t(termos.size()));
    for (const QString& t : std::as_const(termos))
        agulhas.emplace_back(t);

    std::unordered_map<QString, qint64> atividade;
    // emplace keeps the first count if a path is repeated, the same answer atividadeDe gives.
    for (const auto& [c, n] : atividadeGit)
        atividade.emplace(c, n);

    std::vector<qint64> pontos(std::size_t(arquivos.size()), 0);
    std::vector<char> candidato(std::size_t(arquivos.size()), 0);
    const std::shared_ptr<const FormasMinusculasDoMapa> f = formasMinusculas();
    // The base names of the candidates (by their index among the map's base names).
    std::vector<char> nomeRelevante(f->nomes.size(), 0);
    bool algumNome = false;
    for (int i = 0; i < arquivos.size(); ++i) {
        const ArquivoIndexado& a = arquivos[i];
        qint64 p = 0;
        const QString& caminho = f->caminhos[std::size_t(i)];
        const QString& simbolos = f->simbolos[std::size_t(i)];
        const QString& importacoes = f->importacoes[std::size_t(i)];
        // The symbols and imports joined (a term holds no line feed, so it never spans two).
        for (const Agulha& t : agulhas) {
            // A term with a dot looks like a file name, so finding it in the path weighs more than
            // finding a plain word.
            if (t.em(caminho)) p += t.temPonto() ? 10 : 4;
            // The pair sets are a cheap first filter that spares most of the full searches; since
            // they can say yes wrongly, `em` still decides.
            if (FormasMinusculasDoMapa::podeConter(f->paresDosSimbolos[std::size_t(i)], t.pares()) &&
                t.em(simbolos))
                p += 7;
            if (FormasMinusculasDoMapa::podeConter(f->paresDasImportacoes[std::size_t(i)], t.pares()) &&
                t.em(importacoes))
                p += 4;
        }
        // This alone makes a test file a candidate: a request that mentions tests brings them in
        // even when no term matches.
        if (a.teste && pedeTeste) p += 2;
        if (p > 0) {
            // Activity only raises files that already scored, so a busy file unrelated to the
            // request stays out. The cap at 6 keeps it below one symbol match.
            const auto it = atividade.find(a.caminho);
            p += std::clamp<qint64>(it == atividade.end() ? 0 : it->second, 0, 6);
            candidato[std::size_t(i)] = 1;
            if (const int id = f->base[std::size_t(i)]; id >= 0) {
                nomeRelevante[std::size_t(id)] = 1;
                algumNome = true;
            }
        }
        pontos[std::size_t(i)] = p;
    }
    // Files that import a relevant file join the list, each once.
    if (algumNome) {
        // Reads nomeRelevante without adding to it, so the search goes one step only: importers of
        // importers don't join, and the order of the files has no effect. A file that is already a
        // candidate also gains the 3 points.
        for (std::size_t i = 0; i < f->nomesNasImportacoes.size(); ++i)
            for (const int id : f->nomesNasImportacoes[i])
                if (nomeRelevante[std::size_t(id)]) {
                    pontos[i] += 3;
                    candidato[i] = 1;
                    // One relevant import is enough; without the break, a file with many imports
                    // would climb by their number.
                    break;
                }
    }
    std::vector<Pontuado> lista;
    for (int i = 0; i < arquivos.size(); ++i)
        if (candidato[std::size_t(i)]) lista.push_back({i, pontos[std::size_t(i)]});
    QList<ArquivoIndexado> saida;
    if (lista.empty()) {
        // Nothing matched, or the request held no usable term: offer files near the root that have
        // symbols or are markers, in the map's own order.
        const QSet<QString> marcas(marcadores.begin(), marcadores.end());
        for (const ArquivoIndexado& a : arquivos) {
            if (saida.size() >= inteligencia_projeto::kMaximoDeRelevantes) break;
            // Counts path levels, file name included: "a/b/c.cpp" has 3 and is taken,
            // "a/b/c/d.cpp" has 4 and is passed over.
            if (a.caminho.count(u'/') + 1 > 3) continue;
            if (!a.simbolos.isEmpty() || marcas.contains(a.caminho)) saida << a;
        }
        return saida;
    }
    const auto quantos = std::min<std::size_t>(lista.size(), inteligencia_projeto::kMaximoDeRelevantes);
    // Only the first `quantos` places are put in order, as the rest is discarded. Equal scores
    // fall back to the path, so the same request on the same map gives the same list.
    std::partial_sort(lista.begin(), lista.begin() + qsizetype(quantos), lista.end(),
                      [this](const Pontuado& x, const Pontuado& y) {
                          if (x.pontos != y.pontos) return x.pontos > y.pontos;
                          return arquivos[x.indice].caminho < arquivos[y.indice].caminho;
                      });
    for (std::size_t i = 0; i < quantos; ++i)
        saida << arquivos[lista[i].indice];
    return saida;
}

// Folders come in the order of their best-placed file, each once. They are joined to `raiz` as
// text, without checking that they exist on disk.
QStringList MapaDoProjeto::diretoriosRelevantes(const QString& pedido) const {
    QStringList saida;
    for (const ArquivoIndexado& a : relevantes(pedido)) {
        const QString pasta = QFileInfo(QDir(raiz).filePath(a.caminho)).path();
        if (!saida.contains(pasta)) saida << pasta;
    }
    return saida;
}

QString MapaDoProjeto::contextoPara(const QString& pedido) const {
    const QList<ArquivoIndexado> relevantesAqui = relevantes(pedido);
    QString t;
    t += u"# Mapa local e incremental do projeto\n"_s;
    t += u"Raiz: "_s + raiz + u" ("_s + QString::number(arquivos.size()) + u" arquivos indexados"_s +
         (truncado ? u", índice limitado"_s : QString()) + u").\n"_s;
    if (!linguagens.empty()) {
        // Sorted on a copy, since the map is const here; the stable sort leaves languages with
        // equal counts in their stored order.
        auto ordem = linguagens;
        std::stable_sort(ordem.begin(), ordem.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        QStringList partes;
        for (const auto& [nome, n] : ordem)
            partes << nome + u' ' + QString::number(n);
        t += u"Linguagens: "_s + partes.join(u", "_s) + u".\n"_s;
    }
    if (!marcadores.isEmpty()) t += u"Marcadores: "_s + marcadores.join(u", "_s) + u".\n"_s;
    if (!dependencias.isEmpty())
        t += u"Dependências detectadas: "_s + dependencias.mid(0, 40).join(u", "_s) + u".\n"_s;
    if (!comandos.isEmpty()) {
        t += u"Comandos prováveis de verificação:\n"_s;
        for (const QString& c : comandos)
            t += u"- "_s + c + u'\n';
    }
    t += u"Testes conhecidos: "_s + QString::number(testes()) + u" arquivo(s).\n"_s;
    if (!relevantesAqui.isEmpty()) {
        t += u"Arquivos e símbolos relevantes para este pedido:\n"_s;
        for (const ArquivoIndexado& a : relevantesAqui) {
            QString linha = u"- "_s + a.caminho;
            if (!a.linguagem.isEmpty()) linha += u" ["_s + a.linguagem + u']';
            // Symbols and imports are cut to the first few per file, as the dependencies are
            // above, so that a large project doesn't swell the text given to the model.
            if (!a.simbolos.isEmpty()) linha += u" — "_s + a.simbolos.mid(0, 8).join(u"; "_s);
            if (!a.importacoes.isEmpty()) linha += u" · usa "_s + a.importacoes.mid(0, 6).join(u", "_s);
            t += linha + u'\n';
        }
    }
    t += u"Use este mapa para escolher o contexto; confirme no arquivo antes de editar. Depois de alterar, "
         u"execute o analisador/teste adequado acima."_s;
    return t.trimmed();
}
