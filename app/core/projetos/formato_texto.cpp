/*
 * Picks and applies the line break and byte order mark of a text about to be written, so it keeps
 * the style of the file it replaces or of the project around it. The decoder turns bytes into text
 * and keeps the mark as the first character, where the formatter looks for it. The formatter needs
 * a fallback break, which the project search supplies from .gitattributes, then .editorconfig,
 * then neighbouring files, then LF. That search walks folders with the path helper and selects
 * configuration lines with the glob matcher. Disk access goes through the caller's reader and
 * lister, so the search may suspend at each read.
 */
#include "core/projetos/formato_texto.h"

#include "core/base/json.h"
#include "core/nucleo/cerca.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <vector>

namespace formato_texto {

namespace {

// In memory the mark is one character at position 0, although UTF-8 stores it as three bytes.
const QChar kBom(0xFEFF);

// ---- Paths in POSIX or Windows style ------------------------------------------------

// Paths of both styles, as the projects facade may hand us a remote Windows project.
class Estilo {
public:
    explicit Estilo(bool windows) : _windows(windows) {}

    // The separator written into results; on Windows a path may arrive with either one, but
    // normalised paths hold just this one.
    QChar separador() const { return _windows ? QLatin1Char('\\') : QLatin1Char('/'); }

    // Under POSIX a backslash is an ordinary name character, so it must not split a path there.
    bool ehSeparador(QChar c) const { return c == QLatin1Char('/') || (_windows && c == QLatin1Char('\\')); }

    // Length of the root prefix: "/" (POSIX); "C:\", "C:", "\\server\share\" or "\" (Windows).
    qsizetype tamanhoDaRaiz(const QString& c) const {
        // Guards the c[0] reads below.
        if (c.isEmpty()) return 0;
        if (!_windows) return c.startsWith(QLatin1Char('/')) ? 1 : 0;
        if (c.size() >= 2 && c[1] == QLatin1Char(':') && c[0].isLetter())
            return (c.size() >= 3 && ehSeparador(c[2])) ? 3 : 2;
        if (c.size() >= 2 && ehSeparador(c[0]) && ehSeparador(c[1])) {
            // UNC: \\server\share\ is the root.
            qsizetype i = 2;
            // Skips server and share, each with its separator: `\\srv\share\x` moves i from 2 to 6
            // to 12, so the root is `\\srv\share\`. A path that ends early is a root as a whole.
            for (int parte = 0; parte < 2 && i < c.size(); ++parte) {
                while (i < c.size() && !ehSeparador(c[i]))
                    ++i;
                if (i < c.size()) ++i;
            }
            return i;
        }
        return ehSeparador(c[0]) ? 1 : 0;
    }

    // Collapses repeated separators, "." and ".."; "." for an empty result.
    QString normalizar(const QString& caminho) const {
        // The root is set aside first so that ".." can't remove it. Example: "/p/./src/../a.txt"
        // collects p and src, drops src, adds a.txt and gives "/p/a.txt".
        const qsizetype n = tamanhoDaRaiz(caminho);
        QString raiz = caminho.left(n);
        if (_windows) raiz.replace(QLatin1Char('/'), QLatin1Char('\\'));
        QStringList partes;
        qsizetype inicio = n;
        // Runs one step past the end so that the last part is handled like the others, without
        // needing a closing separator.
        for (qsizetype i = n; i <= caminho.size(); ++i) {
            if (i < caminho.size() && !ehSeparador(caminho[i])) continue;
            const QString parte = caminho.mid(inicio, i - inicio);
            inicio = i + 1;
            if (parte.isEmpty() || parte == QLatin1String(".")) continue;
            if (parte == QLatin1String("..")) {
                // A ".." cancels the name before it but not another "..": in a relative path
                // "a/../../b" becomes "../b", since the second one has nothing left to cancel.
                if (!partes.isEmpty() && partes.last() != QLatin1String("..")) {
                    partes.removeLast();
                    continue;
                }
                if (!raiz.isEmpty()) continue; // nothing above a root
            }
            partes << parte;
        }
        const QString resto = partes.join(separador());
        if (raiz.isEmpty()) return resto.isEmpty() ? QStringLiteral(".") : resto;
        if (!raiz.endsWith(separador()) && !resto.isEmpty() && !raiz.endsWith(QLatin1Char(':')))
            return raiz + separador() + resto;
        // A bare drive takes the rest with no separator added: "C:a" is relative to the drive's
        // current folder, and "C:\a" would be another place.
        return raiz + resto;
    }

    bool iguais(const QString& a, const QString& b) const {
        return QString::compare(a, b, _windows ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
    }

    // Whether normalised `filho` lies strictly inside normalised `pai` (the fence's rule).
    bool dentro(const QString& pai, const QString& filho) const {
        return nucleo::Cerca::sobEstrito(pai, filho,
                                         _windows ? nucleo::Grafia::windows : nucleo::Grafia::posix);
    }

    // Folder of a normalised path; a root stays itself, a bare name gives ".".
    QString pasta(const QString& caminho) const {
        // The root length bounds the backward search, so "/a" gives "/" and "C:\a" gives "C:\"
        // with its separator kept. A root returning itself is what lets a climb through parents
        // detect its end.
        const qsizetype n = tamanhoDaRaiz(caminho);
        qsizetype i = caminho.size() - 1;
        while (i >= n && !ehSeparador(caminho[i]))
            --i;
        if (i < n) return n > 0 ? caminho.left(n) : QStringLiteral(".");
        return caminho.left(std::max(i, n));
    }

    // `caminho` relative to `pasta`, both normalised, `caminho` inside `pasta`.
    QString relativo(const QString& caminho, const QString& pasta) const {
        if (pasta == QLatin1String(".")) return caminho;
        // A root already ends in its separator, other folders don't: "/p/src/x.cpp" under "/p" is
        // cut at 3, under "/" at 1. The cut goes by length alone, so a folder not derived from the
        // path would give a wrong remainder.
        const qsizetype corte = pasta.endsWith(separador()) ? pasta.size() : pasta.size() + 1;
        return caminho.mid(corte);
    }

    QString juntar(const QString& pasta, const QString& nome) const {
        // Matches the form `normalizar` gives relative paths, which carry no leading "./".
        if (pasta == QLatin1String(".")) return nome;
        return pasta.endsWith(separador()) ? QString(pasta + nome) : QString(pasta + separador() + nome);
    }

    QString nome(const QString& caminho) const {
        qsizetype i = caminho.size() - 1;
        while (i >= 0 && !ehSeparador(caminho[i]))
            --i;
        return caminho.mid(i + 1);
    }

    // Extension with its dot; none for names without one or beginning with their only dot.
    QString extensao(const QString& caminho) const {
        const QString n = nome(caminho);
        const qsizetype ponto = n.lastIndexOf(QLatin1Char('.'));
        // Position 0 means a name such as ".gitignore", and -1 means no dot. With several dots the
        // last one counts: "a.tar.gz" gives ".gz".
        return ponto <= 0 ? QString() : n.mid(ponto);
    }

private:
    bool _windows;
};

// ---- Glob patterns --------------------------------------------------------------------

// A pattern compiles to tokens matched by a set-of-states walk, so "**" chains and long
// paths cost patterns x characters at most, never backtracking.
enum class Tipo : quint8 { Literal, Estrela, Interrogacao, Tudo, PastasOpcionais };

// `c` has meaning for Literal alone; the other kinds leave it null.
struct Token {
    Tipo tipo;
    QChar c;
};

std::vector<Token> compilar(const QString& padrao) {
    std::vector<Token> t;
    for (qsizetype i = 0; i < padrao.size(); ++i) {
        const QChar c = padrao[i];
        if (c == QLatin1Char('*') && i + 1 < padrao.size() && padrao[i + 1] == QLatin1Char('*')) {
            if (i + 2 < padrao.size() && padrao[i + 2] == QLatin1Char('/')) {
                // "**/": any number of whole folders, possibly none = (?:.*/)?
                t.push_back({Tipo::PastasOpcionais, {}});
                t.push_back({Tipo::Tudo, {}});
                t.push_back({Tipo::Literal, QLatin1Char('/')});
                i += 2;
            } else {
                t.push_back({Tipo::Tudo, {}});
                i += 1;
            }
        } else if (c == QLatin1Char('*')) {
            t.push_back({Tipo::Estrela, {}});
        } else if (c == QLatin1Char('?')) {
            t.push_back({Tipo::Interrogacao, {}});
        } else {
            t.push_back({Tipo::Literal, c});
        }
    }
    return t;
}

// Adds the states reachable without consuming a character; epsilon moves only go forward.
void fechar(const std::vector<Token>& t, std::vector<char>& ativos) {
    // A single ascending pass is enough because each move leads to a higher index, which is
    // visited later in the same pass.
    for (size_t k = 0; k < t.size(); ++k) {
        if (!ativos[k]) continue;
        switch (t[k].tipo) {
        case Tipo::Estrela:
        case Tipo::Tudo:
            ativos[k + 1] = 1;
            break;
        case Tipo::PastasOpcionais:
            ativos[k + 1] = 1; // into the optional "any/" group
            ativos[k + 3] = 1; // or past it
            break;
        default:
            break;
        }
    }
}

// State k means that the first k tokens have matched the text read so far; the extra last state
// means the whole pattern has. Matching covers the entire text, so a pattern that ends early
// fails.
bool casaTokens(const std::vector<Token>& t, QStringView texto) {
    std::vector<char> ativos(t.size() + 1, 0), proximos(t.size() + 1, 0);
    ativos[0] = 1;
    fechar(t, ativos);
    for (const QChar c : texto) {
        // After the swap this buffer holds the states of an earlier character, which would give
        // false matches if kept.
        std::fill(proximos.begin(), proximos.end(), 0);
        bool algum = false;
        for (size_t k = 0; k < t.size(); ++k) {
            if (!ativos[k]) continue;
            const Token& tk = t[k];
            switch (tk.tipo) {
            case Tipo::Literal:
                if (c == tk.c) proximos[k + 1] = algum = true;
                break;
            case Tipo::Interrogacao:
                if (c != QLatin1Char('/')) proximos[k + 1] = algum = true;
                break;
            case Tipo::Estrela:
                // The star stays in its own state while it consumes; leaving it is the job of
                // `fechar`. Refusing "/" here keeps "*" within one folder, whereas "**" crosses
                // folders.
                if (c != QLatin1Char('/')) proximos[k] = algum = true;
                break;
            case Tipo::Tudo:
                proximos[k] = algum = true;
                break;
            case Tipo::PastasOpcionais:
                break; // only an entry point: its epsilon moves were taken by fechar
            }
        }
        // With no state left, no later character can revive the match.
        if (!algum) return false;
        fechar(t, proximos);
        ativos.swap(proximos);
    }
    return ativos[t.size()] != 0;
}

// Brace groups multiply: "{a,b}" x 20 would be a million patterns. Past this many
// candidates a pattern is taken as not matching.
constexpr int kLimiteDeExpansoes = 256;

bool casaComOrcamento(const QString& padraoOriginal, const QString& relativo, int& orcamento) {
    // Each call costs one unit, intermediate expansions included. The counter is shared by the
    // whole recursion, so nested and sibling groups draw on the same 256.
    if (--orcamento < 0) return false;
    QString padrao = padraoOriginal;
    const bool ancorado = padrao.startsWith(QLatin1Char('/'));
    if (ancorado) padrao.remove(0, 1);

    // The first brace group that holds no brace itself.
    qsizetype abre = -1;
    // Each "{" overwrites `abre`, so the first "}" after it closes an innermost group. "{a,{b,c}}"
    // first becomes "{a,b}" and "{a,c}", which the recursive calls then split. A brace without its
    // partner falls through and is matched literally.
    for (qsizetype i = 0; i < padrao.size(); ++i) {
        if (padrao[i] == QLatin1Char('{')) {
            abre = i;
        } else if (padrao[i] == QLatin1Char('}') && abre >= 0) {
            // Puts back the slash removed above; without it the expanded pattern would lose its
            // anchoring in the recursive call.
            const QString antes = (ancorado ? QStringLiteral("/") : QString()) + padrao.left(abre);
            const QString depois = padrao.mid(i + 1);
            const QStringList alternativas = padrao.mid(abre + 1, i - abre - 1).split(QLatin1Char(','));
            for (const QString& alt : alternativas) {
                if (casaComOrcamento(antes + alt + depois, relativo, orcamento)) return true;
                // Stops the remaining alternatives once the budget is spent, so the failure
                // unwinds quickly through all levels.
                if (orcamento < 0) return false;
            }
            return false;
        }
    }

    const std::vector<Token> tokens = compilar(padrao);
    // A pattern with a slash is compared with the whole relative path, one without with the file
    // name alone. "*.{h,cpp}" on "src/x.cpp" tries "*.h", then "*.cpp" against "x.cpp" and
    // matches. The test comes after expansion, so each alternative is judged separately.
    if (ancorado || padrao.contains(QLatin1Char('/'))) return casaTokens(tokens, relativo);
    const qsizetype barra = relativo.lastIndexOf(QLatin1Char('/'));
    return casaTokens(tokens, QStringView(relativo).mid(barra + 1));
}

// ---- Project configuration ------------------------------------------------------------

QString semBom(QString texto) {
    if (texto.startsWith(kBom)) texto.remove(0, 1);
    return texto;
}

// Applies one folder's .gitattributes to `quebra` (none = no eol set).
void aplicarGitattributes(const QString& texto, const QString& relativo, std::optional<QString>& quebra) {
    // `relativo` must be relative to the folder holding this file and use "/". Matching lines
    // apply in order, so the last one that mentions eol wins, also over a value from a folder
    // above.
    static const QRegularExpression espacos(QStringLiteral("\\s+"));
    const QStringList linhas = semBom(normalizarQuebras(texto)).split(QLatin1Char('\n'));
    for (const QString& linha : linhas) {
        const QStringList partes = linha.trimmed().split(espacos, Qt::SkipEmptyParts);
        if (partes.size() < 2) continue;
        if (partes[0].startsWith(QLatin1Char('#')) || partes[0].startsWith(QLatin1Char('!'))) continue;
        if (!casaParaTeste(partes[0], relativo)) continue;
        for (qsizetype i = 1; i < partes.size(); ++i) {
            const QString& a = partes[i];
            if (a == QLatin1String("eol=lf")) {
                quebra = kLf;
            } else if (a == QLatin1String("eol=crlf")) {
                quebra = kCrLf;
            } else if (a == QLatin1String("!eol") || a == QLatin1String("-eol")) {
                // Clears an inherited value too, which leaves the decision to .editorconfig or the
                // neighbouring files.
                quebra.reset();
            }
        }
    }
}

// Applies one folder's .editorconfig to `quebra`; root=true forgets what the folders
// above set.
void aplicarEditorconfig(const QString& texto, const QString& relativo, std::optional<QString>& quebra) {
    static const QRegularExpression raiz(QStringLiteral("^\\s*root\\s*=\\s*true\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression fimDeLinha(QStringLiteral("^end_of_line\\s*=\\s*(lf|crlf|cr|unset)\\s*$"),
                                               QRegularExpression::CaseInsensitiveOption);
    const QStringList linhas = normalizarQuebras(semBom(texto)).split(QLatin1Char('\n'));
    // Looks for root=true before any section is applied; resetting during the second pass could
    // erase what this same file had just set.
    for (const QString& linha : linhas) {
        if (raiz.match(linha).hasMatch()) {
            quebra.reset();
            break;
        }
    }
    // Properties ahead of the first section header have no effect on the break, since no section
    // has matched yet.
    bool naSecao = false;
    for (const QString& bruta : linhas) {
        const QString linha = bruta.trimmed();
        if (linha.startsWith(QLatin1Char('#')) || linha.startsWith(QLatin1Char(';'))) continue;
        if (linha.size() >= 2 && linha.startsWith(QLatin1Char('[')) && linha.endsWith(QLatin1Char(']'))) {
            // Each header replaces the previous answer, so a property counts only under its
            // nearest header. Later matching sections override earlier ones.
            naSecao = casaParaTeste(linha.mid(1, linha.size() - 2), relativo);
            continue;
        }
        if (!naSecao) continue;
        const QRegularExpressionMatch m = fimDeLinha.match(linha);
        if (!m.hasMatch()) continue;
        const QString valor = m.captured(1).toLower();
        if (valor == QLatin1String("lf")) {
            quebra = kLf;
        } else if (valor == QLatin1String("crlf")) {
            quebra = kCrLf;
        } else if (valor == QLatin1String("cr")) {
            quebra = kCr;
        } else {
            // The remaining value is "unset", which drops an inherited break as well.
            quebra.reset();
        }
    }
}

// Bounds the reads in each folder when no configuration decides, as every sample is a separate
// call to the reader.
constexpr int kAmostrasPorPasta = 16;

} // namespace

// Strict decoding: malformed UTF-8 throws instead of yielding replacement characters, which would
// damage the file if written back. The mark is removed before decoding and put back afterwards, so
// callers can still see that it was there.
QString decodificarTextoComBom(const QByteArray& bytes) {
    // Stateless: an incomplete sequence at the end is an error; ConvertInitialBom: the
    // decoder must not swallow a second mark that belongs to the content.
    QStringDecoder decodificador(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                             QStringConverter::Flag::ConvertInitialBom);
    const bool comBom =
        bytes.size() >= 3 && quint8(bytes[0]) == 0xEF && quint8(bytes[1]) == 0xBB && quint8(bytes[2]) == 0xBF;
    QString texto = decodificador.decode(comBom ? QByteArrayView(bytes).sliced(3) : QByteArrayView(bytes));
    if (decodificador.hasError()) throw json::ErroDeFormato("UTF-8 inválido");
    if (comBom) texto.prepend(kBom);
    return texto;
}

// Turns CRLF and lone CR into LF: "a\r\r\nb" becomes "a\n\nb", as the first CR stands alone and
// the second pairs with its LF.
QString normalizarQuebras(const QString& texto) {
    if (!texto.contains(QLatin1Char('\r'))) return texto;
    QString saida;
    saida.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (texto[i] == QLatin1Char('\r')) {
            saida += QLatin1Char('\n');
            if (i + 1 < texto.size() && texto[i + 1] == QLatin1Char('\n')) ++i;
        } else {
            saida += texto[i];
        }
    }
    return saida;
}

// Returns the most frequent break, or `padrao` for a text without any. On a tie the one met first
// wins: "a\r\nb\nc" has one CRLF at 1 and one LF at 4, so CRLF is returned.
QString quebraDominante(const QString& texto, const QString& padrao) {
    // Counts per kind and the position each kind was first met, for ties.
    qsizetype crlf = 0, cr = 0, lf = 0;
    qsizetype primeiroCrlf = -1, primeiroCr = -1, primeiroLf = -1;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (texto[i] == QLatin1Char('\r')) {
            if (i + 1 < texto.size() && texto[i + 1] == QLatin1Char('\n')) {
                if (crlf++ == 0) primeiroCrlf = i;
                // Skips the LF of the pair, which would otherwise be counted a second time as a
                // lone LF.
                ++i;
            } else if (cr++ == 0) {
                primeiroCr = i;
            }
        } else if (texto[i] == QLatin1Char('\n')) {
            if (lf++ == 0) primeiroLf = i;
        }
    }
    struct Contagem {
        qsizetype contagem, primeiro;
        const QString& quebra;
    };
    const Contagem tipos[] = {{crlf, primeiroCrlf, kCrLf}, {cr, primeiroCr, kCr}, {lf, primeiroLf, kLf}};
    const Contagem* melhor = nullptr;
    for (const Contagem& t : tipos) {
        if (t.contagem == 0) continue;
        if (!melhor || t.contagem > melhor->contagem ||
            (t.contagem == melhor->contagem && t.primeiro < melhor->primeiro))
            melhor = &t;
    }
    return melhor ? melhor->quebra : padrao;
}

// With an original, its mark and dominant break decide, even if `texto` carries others. Without
// one, the mark follows `texto` and the break is `padrao`, whatever breaks `texto` used.
QString formatarTexto(const QString& texto, const std::optional<QString>& original, const QString& padrao) {
    const bool querBom = original ? original->startsWith(kBom) : texto.startsWith(kBom);
    const QString quebra = original ? quebraDominante(*original, padrao) : padrao;
    // Everything must be LF before the replacement below; an existing CRLF would otherwise become
    // "\r\r\n".
    QString saida = normalizarQuebras(semBom(texto));
    if (quebra != kLf) saida.replace(QLatin1Char('\n'), quebra);
    if (querBom) saida.prepend(kBom);
    return saida;
}

// Starts a fresh budget for each pattern, so a costly line can't use up the share of the next.
// Both configuration readers match through here.
bool casaParaTeste(const QString& padrao, const QString& relativo) {
    int orcamento = kLimiteDeExpansoes;
    return casaComOrcamento(padrao, relativo, orcamento);
}

QCoro::Task<QString> padraoDeQuebraDoProjeto(QString alvo, Leitor leitor, QString raiz, Listador listador,
                                             bool windows) {
    const Estilo estilo(windows);
    raiz = estilo.normalizar(raiz);
    alvo = estilo.normalizar(alvo);
    // A target outside the root, or the root itself, gets LF without a single read.
    if (!estilo.dentro(raiz, alvo)) co_return kLf;

    // From the target's folder up to the root, nearest first.
    QStringList pastas;
    // For root "/p" and target "/p/src/x.cpp" this collects "/p/src" and "/p". The two other exits
    // end the climb if it leaves the root or reaches a folder that is its own parent.
    for (QString pasta = estilo.pasta(alvo);;) {
        if (estilo.iguais(pasta, raiz)) {
            pastas << pasta;
            break;
        }
        if (!estilo.dentro(raiz, pasta)) break;
        pastas << pasta;
        const QString acima = estilo.pasta(pasta);
        if (acima == pasta) break;
        pasta = acima;
    }

    std::optional<QString> doGit, doEditorconfig;
    // Configuration is applied from the root down, the reverse of the collected order, so that
    // nearer folders override farther ones. In the example "/p" sees "src/x.cpp" and "/p/src" sees
    // "x.cpp".
    for (auto it = pastas.crbegin(); it != pastas.crend(); ++it) {
        const QString relativo = estilo.relativo(alvo, *it).replace(QLatin1Char('\\'), QLatin1Char('/'));
        // Named locals (see core/base/gcc12.h).
        const QString gitattributes = estilo.juntar(*it, QStringLiteral(".gitattributes"));
        const QString editorconfig = estilo.juntar(*it, QStringLiteral(".editorconfig"));
        const std::optional<QString> git = co_await leitor(gitattributes);
        if (git) aplicarGitattributes(*git, relativo, doGit);
        const std::optional<QString> ec = co_await leitor(editorconfig);
        if (ec) aplicarEditorconfig(*ec, relativo, doEditorconfig);
    }
    // Git's answer wins regardless of depth: an eol in the root's .gitattributes beats an
    // end_of_line beside the target.
    if (doGit) co_return *doGit;
    if (doEditorconfig) co_return *doEditorconfig;

    // Nothing configured: follow the files nearby, same extension first.
    const QString extensaoDoAlvo = estilo.extensao(alvo);
    for (const QString& pasta : pastas) {
        const QStringList listados = co_await listador(pasta);
        QStringList candidatos;
        for (const QString& caminho : listados) {
            if (estilo.nome(caminho).startsWith(QLatin1Char('.'))) continue;
            // The target may already exist, and its own breaks must not count as evidence about
            // its neighbours.
            if (estilo.iguais(estilo.normalizar(caminho), alvo)) continue;
            candidatos << caminho;
        }
        // Same extension first, then by path, which makes the choice independent of the lister's
        // order. Sorting must precede the cut below, or files of the same extension could be lost.
        std::sort(candidatos.begin(), candidatos.end(), [&](const QString& a, const QString& b) {
            const bool aMesma = estilo.extensao(a) == extensaoDoAlvo;
            const bool bMesma = estilo.extensao(b) == extensaoDoAlvo;
            if (aMesma != bMesma) return aMesma;
            return a < b;
        });
        if (candidatos.size() > kAmostrasPorPasta) candidatos.resize(kAmostrasPorPasta);
        for (const QString& caminho : candidatos) {
            const std::optional<QString> texto = co_await leitor(caminho);
            // Files that can't be read or hold no break say nothing, so the search moves on to the
            // next candidate, then to the folder above. The first file with a break decides alone.
            if (texto && (texto->contains(QLatin1Char('\n')) || texto->contains(QLatin1Char('\r'))))
                co_return quebraDominante(*texto);
        }
    }
    co_return kLf;
}

} // namespace formato_texto
