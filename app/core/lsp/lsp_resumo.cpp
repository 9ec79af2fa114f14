/*
 * Turns raw language-server answers into readable, translated text. Fields are checked as they are
 * read, so a malformed entry is left out while the rest still appears. Places follow one path:
 * JSON becomes a Local, a Local becomes an Exibicao for its label, and a definition below the root
 * also gets an excerpt read from disk. Hover text takes a separate path, where pieces are
 * gathered, trimmed, joined and then cut to length. Nothing is kept between calls except compiled
 * patterns.
 */
#include "core/lsp/lsp_resumo.h"

#include "core/lsp/lsp.h"
#include "core/nucleo/cerca.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/texto/idioma.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace ResumoLsp {

namespace {

// A larger file yields no excerpt, yet its definition is still listed with path, line and column.
constexpr qint64 kMaiorArquivoDoTrecho = 2'097'152;

// Gives "src/a.cpp:12:5" with the column and "src/a.cpp:12" without it. The numbers in a Local
// already start at 1, so nothing is added here.
QString mostrado(const Exibicao& e, const Local& l, bool comColuna) {
    return e.texto + u':' + QString::number(l.linha) + (comColuna ? u':' + QString::number(l.coluna) : QString());
}

// Flattens the shapes hover contents can take: a string, an object with "value", or an array of
// these, walked recursively so the order is kept. Other types add nothing.
void juntarPecas(const Json& v, QStringList& pecas) {
    if (v.is_string()) {
        pecas << json::qs(v);
    } else if (v.is_array()) {
        for (const Json& e : v)
            juntarPecas(e, pecas);
    } else if (v.is_object()) {
        const Json* valor = json::campo(v, "value");
        if (!valor) return;
        const Json* linguagem = json::campo(v, "language");
        const Json* tipo = json::campo(v, "kind");
        const QString texto = json::formaDeTexto(*valor);
        // "language" without "kind" marks a bare code snippet, which needs a Markdown fence to be
        // shown as code. With "kind" the value is already finished text, and a fence around it
        // would expose its markup.
        if (linguagem && linguagem->is_string() && !tipo)
            pecas << u"```"_s + json::qs(*linguagem) + u'\n' + texto + u"\n```"_s;
        else
            pecas << texto;
    }
}

QString semEspacoNoFim(QString t) {
    qsizetype n = t.size();
    while (n > 0 && t[n - 1].isSpace()) --n;
    t.truncate(n);
    return t;
}

} // namespace

// Uses only the start of the range; the end is ignored. A missing or mistyped field gives nullopt,
// which callers treat as "skip this place".
std::optional<Local> _localDeIntervalo(const Json& uri, const Json& intervalo) {
    if (!uri.is_string() || !intervalo.is_object()) return std::nullopt;
    const Json* inicio = json::campo(intervalo, "start");
    if (!inicio || !inicio->is_object()) return std::nullopt;
    const Json* l = json::campo(*inicio, "line");
    const Json* c = json::campo(*inicio, "character");
    if (!l || !c || !l->is_number() || !c->is_number()) return std::nullopt;
    return Local{json::qs(uri), int(l->get<double>()) + 1, int(c->get<double>()) + 1};
}

std::optional<Local> _localDoItem(const Json& item) {
    if (!item.is_object()) return std::nullopt;
    const Json* uri = json::campo(item, "uri");
    // selectionRange covers just the name, while range spans the whole declaration with its body,
    // so the name is preferred and range is the fallback.
    const Json* intervalo = json::campo(item, "selectionRange");
    if (!intervalo) intervalo = json::campo(item, "range");
    if (!uri || !intervalo) return std::nullopt;
    return _localDeIntervalo(*uri, *intervalo);
}

std::vector<Local> locaisDe(const Json& resposta) {
    std::vector<Local> saida;
    if (resposta.is_null()) return saida;
    // A definition answer may be one object or a list; wrapping the single object lets one loop
    // serve both.
    const Json lista = resposta.is_array() ? resposta : Json::array({resposta});
    for (const Json& e : lista) {
        if (!e.is_object()) continue;
        // Links carry targetUri and targetSelectionRange or targetRange, plain locations carry uri
        // and range. The link names are tried first, from the most precise range to the least.
        const Json* uri = json::campo(e, "targetUri");
        if (!uri) uri = json::campo(e, "uri");
        const Json* intervalo = json::campo(e, "targetSelectionRange");
        if (!intervalo) intervalo = json::campo(e, "targetRange");
        if (!intervalo) intervalo = json::campo(e, "range");
        if (!uri || !intervalo) continue;
        if (const auto l = _localDeIntervalo(*uri, *intervalo)) saida.push_back(*l);
    }
    return saida;
}

// Decides whether a place counts as inside the project. Only then is `caminho` set, so callers
// must test `dentro` before dereferencing it.
Exibicao _exibir(const QString& raiz, const QString& uri) {
    const QUrl url(uri, QUrl::StrictMode);
    if (url.isValid() && url.scheme() == u"file") {
        const QString p = lsp::normalizado(url.toLocalFile());
        try {
            // Below the root only: the root itself is no place to show.
            if (const QString rel = nucleo::Cerca::relativo(lsp::normalizado(raiz), p); rel != u".")
                return Exibicao{rel, true, p};
        } catch (const nucleo::ForaDaCerca&) {
        }
    }
    // Reached by non-file URIs, by paths outside the root, whose exception is swallowed above, and
    // by the root itself.
    return Exibicao{uri, false, std::nullopt};
}

QString _trecho(const QString& raiz, const QString& caminho, int linha) {
    // Opened beneath the root: a file of the project that links out shows nothing of it.
    QByteArray bytes;
    try {
        bytes = nucleo::Cerca(raiz).ler(caminho, kMaiorArquivoDoTrecho);
    } catch (const nucleo::ForaDaCerca&) {
        return QString();
    } catch (const nucleo::LeituraExcedida&) {
        return QString();
    } catch (const nucleo::FalhaDeLeitura&) {
        return QString();
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString texto = utf8.decode(bytes);
    // Text that is not valid UTF-8, such as a binary file, gives no excerpt instead of garbled
    // lines.
    if (utf8.hasError()) return QString();
    // The two-character ending comes first in the pattern; otherwise each Windows line end would
    // count as two breaks and shift the numbers after it.
    static const QRegularExpression quebra(u"\r\n|\r|\n"_s);
    const QStringList linhas = texto.split(quebra);
    // The server may know a different version of the file than the disk holds, so the line is
    // checked against what was read.
    if (linha < 1 || linha > linhas.size()) return QString();
    const int de = std::max(1, linha - 2), ate = std::min(int(linhas.size()), linha + 2);
    const int largura = int(QString::number(ate).size());
    QStringList saida;
    for (int n = de; n <= ate; ++n) {
        QString t = semEspacoNoFim(linhas[n - 1]);
        if (t.size() > 200) t = t.left(200) + u'…';
        saida << (n == linha ? u">"_s : u" "_s) + u' ' + QString::number(n).rightJustified(largura, u' ') +
                     u" | "_s + t;
    }
    return saida.join(u'\n');
}

QString definicao(const Json& resposta, const QString& raiz, const QString& servidor) {
    const std::vector<Local> locais = locaisDe(resposta);
    if (locais.empty())
        return idioma::t(u"O servidor %1 não encontrou definição nesta posição. Confira linha/coluna (começam em 1 e "
                         u"devem cair sobre o nome)."_s)
            .arg(servidor);
    QString t = locais.size() == 1 ? idioma::t(u"Definição (%1):"_s).arg(servidor)
                                   : idioma::t(u"Definições (%1): %2"_s).arg(servidor, QString::number(locais.size()));
    // At most five places are written out. With seven, the title says 7, five are listed and the
    // closing line reports the other 2.
    for (std::size_t i = 0; i < locais.size() && i < 5; ++i) {
        const Exibicao e = _exibir(raiz, locais[i].uri);
        t += u'\n' + mostrado(e, locais[i], true);
        if (e.dentro) {
            // An empty excerpt is not an error: the place stays listed without source lines.
            if (const QString trecho = _trecho(raiz, *e.caminho, locais[i].linha); !trecho.isEmpty())
                t += u'\n' + trecho;
        } else {
            t += idioma::t(u" (fora do projeto)"_s);
        }
    }
    if (locais.size() > 5)
        t += idioma::t(u"\n… mais %1 local(is) omitido(s)."_s).arg(QString::number(locais.size() - 5));
    return t;
}

QString textoDoHover(const Json& resposta) {
    if (!resposta.is_object()) return QString();
    QStringList pecas;
    if (const Json* c = json::campo(resposta, "contents")) juntarPecas(*c, pecas);
    QStringList limpas;
    // Pieces that hold only whitespace are dropped before joining, so they leave no stray blank
    // lines between the others.
    for (const QString& p : std::as_const(pecas))
        if (const QString t = p.trimmed(); !t.isEmpty()) limpas << t;
    // Runs of three or more newlines shrink to one blank line, also where they lie inside a single
    // piece.
    static const QRegularExpression muitas(u"\n{3,}"_s);
    return limpas.join(u"\n\n"_s).replace(muitas, u"\n\n"_s).trimmed();
}

QString descricao(const Json& resposta, const QString& servidor) {
    QString t = textoDoHover(resposta);
    if (t.isEmpty()) return idioma::t(u"O servidor %1 não tem descrição para esta posição."_s).arg(servidor);
    // Trailing space is removed after the cut, so the ellipsis follows the last visible character
    // and the result may be shorter than 1500.
    if (t.size() > 1500) t = semEspacoNoFim(t.left(1500)) + u'…';
    return idioma::t(u"Descrição (%1):"_s).arg(servidor) + u'\n' + t;
}

QString chamadas(const Json& bruta, const QString& raiz, const QString& servidor) {
    // A non-object answer becomes an empty object, which then fails the "item" test below and
    // gives the same message as an unrecognised position. This copy must outlive the lambda's
    // work, since the entries are pointers into it.
    const Json resposta = bruta.is_object() ? bruta : Json::object();
    const Json* item = json::campo(resposta, "item");
    if (!item || !item->is_object())
        return idioma::t(u"O servidor %1 não reconheceu uma função ou método nesta posição. Aponte linha/coluna para o "
                         u"nome da declaração ou chamada."_s)
            .arg(servidor);
    const Json* nome = json::campo(*item, "name");
    QString t = idioma::t(u"Chamadas de "_s) + (nome ? json::formaDeTexto(*nome) : u"?"_s);
    if (const auto l = _localDoItem(*item)) t += u" ("_s + mostrado(_exibir(raiz, l->uri), *l, false) + u')';
    t += u" — "_s + servidor;
    const auto secao = [&](const char* chave, const char* lado, const QString& titulo) {
        const Json* valor = json::campo(resposta, chave);
        // A missing key leaves the whole section out, whereas a present key without usable entries
        // prints the title with (0) and "nenhuma".
        if (!valor) return;
        std::vector<const Json*> entradas;
        if (valor->is_array())
            for (const Json& e : *valor)
                if (e.is_object()) entradas.push_back(&e);
        t += u'\n' + titulo + u" ("_s + QString::number(entradas.size()) + u"):"_s;
        if (entradas.empty()) {
            t += idioma::t(u" nenhuma"_s);
            return;
        }
        const bool deQuem = std::string_view(lado) == "from";
        // The limit of 30 counts entries, including those skipped for lacking a valid `lado`
        // object, so the omitted total below stays entradas.size() - 30.
        for (std::size_t i = 0; i < entradas.size() && i < 30; ++i) {
            const Json* e = json::campo(*entradas[i], lado);
            if (!e || !e->is_object()) continue;
            std::optional<Local> l;
            if (deQuem) {
                const Json* faixas = json::campo(*entradas[i], "fromRanges");
                const Json* uri = json::campo(*e, "uri");
                // For callers, the useful place is where the call happens, so the first of
                // fromRanges is paired with the caller's URI. Without a usable range, the caller's
                // own declaration stands in.
                if (faixas && faixas->is_array() && !faixas->empty() && uri) l = _localDeIntervalo(*uri, faixas->front());
                if (!l) l = _localDoItem(*e);
            } else {
                l = _localDoItem(*e);
            }
            const Json* n = json::campo(*e, "name");
            // A place that can't be read shows as "?", and a missing name leaves only the place,
            // whose trailing space is then trimmed.
            const QString linha = semEspacoNoFim(u"\n  "_s + (l ? mostrado(_exibir(raiz, l->uri), *l, true) : u"?"_s) +
                                                 u' ' + (n ? json::formaDeTexto(*n) : QString()));
            if (!linha.trimmed().isEmpty()) t += linha;
        }
        if (entradas.size() > 30)
            t += idioma::t(u"\n  … mais %1 omitida(s)."_s).arg(QString::number(entradas.size() - 30));
    };
    secao("entrada", "from", idioma::t(u"Quem chama"_s));
    secao("saida", "to", idioma::t(u"Chamadas feitas"_s));
    return t;
}

} // namespace ResumoLsp
