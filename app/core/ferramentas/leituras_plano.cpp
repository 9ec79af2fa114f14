/*
 * Answers four read-only project tools: reading a page of a file, listing a folder, finding files
 * by pattern and searching their text. `executar` reduces the requested path to a clean
 * project-relative one, then hands it to the mention reader for a remote or network project, or
 * works on this disk through the permission and fence checks. Both routes share the argument
 * readers and the pattern matcher, redact secrets before text leaves, and cap what they return.
 * Refusals are thrown as short codes. The order of the steps matters: the path is vetted before
 * anything is opened.
 */
#include "core/ferramentas/leituras_plano.h"

#include "core/base/relogio.h"
#include "core/indice/leitor_referencias_local.h"
#include "core/indice/mencoes_do_projeto.h"
#include "core/nucleo/cerca.h"
#include "core/permissoes/permissoes.h"
#include "core/texto/caminhos_publicaveis.h"
#include "core/texto/redator.h"

#include <QDir>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The searches catch this exception type for each file and move on, so a refusal raised while
// reading one file skips it, while one raised outside those loops ends the call.
[[noreturn]] void falhar(const char* codigo) {
    throw json::ErroDeFormato(codigo);
}

// The call's budget: 5 s from the moment the requested path was accepted.
class Prazo {
public:
    Prazo() : _inicio(relogio::agoraMs()) {}
    // The budget is looked at only where this is called, between steps; it does not interrupt a
    // read already under way.
    void conferir() const {
        // A different type from the one `falhar` throws, so the loop that skips unreadable files
        // does not swallow a timeout.
        if (relogio::agoraMs() - _inicio >= LeiturasDoPlano::kPrazoMs)
            throw std::runtime_error("reference_timeout");
    }

private:
    qint64 _inicio;
};

// A missing argument and an explicit null both give the default. Other types are taken in their
// text form, so a number is accepted where text is expected.
QString texto(const Json& argumentos, const char* chave, const QString& padrao = {}) {
    const Json* v = json::campo(argumentos, chave);
    return v && !v->is_null() ? json::formaDeTexto(*v) : padrao;
}

// Accepts 40 and "40" alike. A fractional number such as 2.5 loses its fraction and becomes 2,
// while text that is not a whole number gives nothing, and the caller's default applies.
std::optional<qint64> inteiro(const Json& argumentos, const char* chave) {
    const Json* v = json::campo(argumentos, chave);
    if (!v || v->is_null()) return std::nullopt;
    bool ok = false;
    const qint64 n = json::formaDeTexto(*v).trimmed().toLongLong(&ok);
    if (ok) return n;
    if (v->is_number()) return qint64(v->get<double>());
    return std::nullopt;
}

// The length counts UTF-16 units, as QString does, not bytes.
QString cortado(const QString& t) {
    return t.size() > LeiturasDoPlano::kCaracteres ? t.left(LeiturasDoPlano::kCaracteres) : t;
}

// The file read itself: binary names and texts refused, the file door and the fence asked
// for the real path, the secrets redacted.
QCoro::Task<QString> lerArquivo(Permissoes& permissoes, const Zona& zona,
                                const LeitorLocalDeReferencias& leitor, QString relativo, qint64 maxBytes,
                                qint64& lidos) {
    // Permission and fence are both decided on this resolved path, before any content is read.
    const QString real = leitor.canonico(relativo);
    co_await permissoes.exigir(zona, Capacidade::arquivos, real);
    if (!permissoes.dentroDaCerca(zona, real)) falhar("reference_outside_project");
    const QString conteudo = co_await leitor.ler(relativo, maxBytes);
    // Counts the bytes of the original text, before redaction, and adds to the caller's running
    // total, which the search uses to keep its overall limit.
    lidos += conteudo.toUtf8().size();
    co_return RedatorDeSegredos::redigir(conteudo);
}

// The path relative to the requested folder.
QString relativoA(const QString& pasta, const QString& caminho) {
    // When the file is the requested path itself, or does not lie beneath it, the path is returned
    // whole, so the pattern still has a name to match.
    const std::optional<QString> relativo = nucleo::Cerca::abaixo(pasta, caminho);
    return relativo && *relativo != u"." ? *relativo : caminho;
}

// One page of a file's lines, numbered: "linha_inicial" (from 1) and "quantidade_linhas"
// (at most 300).
QString paginar(const QString& conteudo, const Json& argumentos) {
    // A final newline yields one more, empty line, and it counts in the total.
    const QStringList linhas = conteudo.split(u'\n');
    const qint64 total = linhas.size();
    // Starting past the end is not an error: the start is held at total + 1, which gives an empty
    // page.
    const qint64 inicio = std::clamp<qint64>(inteiro(argumentos, "linha_inicial").value_or(1), 1, total + 1);
    const qint64 quantidade = std::clamp<qint64>(inteiro(argumentos, "quantidade_linhas").value_or(200), 1, 300);
    QStringList pagina;
    for (qint64 i = 0; i < quantidade && inicio - 1 + i < total; ++i)
        pagina << QString::number(inicio + i) + u'\t' + linhas[inicio - 1 + i];
    QString saida = pagina.join(u'\n');
    const bool incompleta = inicio - 1 + quantidade < total || saida.size() > LeiturasDoPlano::kCaracteres;
    saida = cortado(saida);
    return incompleta ? saida + u"\n[LEITURA INCOMPLETA]"_s : saida;
}

// What buscar_arquivos looks for: a plain text (no regular expression, 1 to 256
// characters), lower-cased when case is ignored, and at most how many hits (1 to 100).
struct BuscaPedida {
    QString agulha;
    // True means that case matters.
    bool exato = true;
    qint64 limite = 100;
};
BuscaPedida buscaPedida(const Json& argumentos) {
    const Json* regex = json::campo(argumentos, "regex");
    const QString procurado = texto(argumentos, "texto");
    // Only a boolean true in "regex" is refused; false or an absent value goes on as a plain text
    // search.
    if ((regex && regex->is_boolean() && regex->get<bool>()) || procurado.isEmpty() || procurado.size() > 256)
        falhar("reference_pattern_unsupported");
    const Json* diferenciar = json::campo(argumentos, "diferenciar_maiusculas");
    // Case is ignored only on an explicit boolean false; an absent or odd value keeps the exact
    // search.
    const bool exato = !(diferenciar && diferenciar->is_boolean() && !diferenciar->get<bool>());
    return {exato ? procurado : procurado.toLower(), exato,
            std::clamp<qint64>(inteiro(argumentos, "limite").value_or(100), 1, 100)};
}

// The reads of an SSH or network-folder project: files through the mention reader (real
// paths checked on the server or by the sharing device), folders from its bounded map.
QCoro::Task<QString> executarRemoto(AnfitriaoDasMencoes& mencoes, QString ferramenta, Json argumentos,
                                    QString conversaId, Projeto projeto, QString pedido) {
    // Redaction runs over the whole text before it is paged, so a secret that crosses the edge of
    // a page is still seen in one piece.
    if (ferramenta == u"ler_arquivo") {
        const QString conteudo = co_await MencoesDoProjeto::ler(mencoes, projeto, conversaId, pedido);
        co_return paginar(RedatorDeSegredos::redigir(conteudo), argumentos);
    }
    // Checked before the map is requested, so an unknown tool name costs no remote work.
    if (ferramenta != u"listar_pasta" && ferramenta != u"encontrar_arquivos" && ferramenta != u"buscar_arquivos")
        falhar("reference_pattern_unsupported");
    const std::optional<MapaDoProjeto> mapa =
        co_await MencoesDoProjeto::mapear(mencoes, projeto, conversaId, false, LeiturasDoPlano::kPrazoMs);
    if (!mapa) falhar("project_disconnected");
    // The listed paths begin with this (each one was found beneath the folder asked for).
    const QString prefixo = pedido == u"."_s ? QString() : pedido + u'/';
    QStringList dentro;
    // The map covers the project, so it is narrowed to what lies strictly beneath the requested
    // folder and may be published.
    for (const ArquivoIndexado& a : mapa->arquivos)
        if (nucleo::Cerca::sobEstrito(pedido, a.caminho) && caminhos_publicaveis::publicavel(a.caminho))
            dentro << a.caminho;
    const QString fim = u"\n[LISTAGEM LIMITADA AO PROJETO]"_s;
    if (ferramenta == u"listar_pasta") {
        QStringList linhas;
        for (const QString& c : std::as_const(dentro)) {
            // Folders are inferred from the file paths. With "src" requested, "src/ui/a.cpp"
            // leaves "ui/a.cpp" and is listed as "src/ui/", while "src/main.cpp" has no further
            // slash and is listed as it is.
            const QString resto = c.mid(prefixo.size());
            const qsizetype barra = resto.indexOf(u'/');
            const QString item = barra < 0 ? c : prefixo + resto.left(barra) + u'/';
            // Many files share a folder, so each item is entered once, and the limit of 100 counts
            // items and not files.
            if (!linhas.contains(item)) linhas << item;
            if (linhas.size() >= 100) break;
        }
        co_return cortado(RedatorDeSegredos::redigir(linhas.join(u'\n'))) + fim;
    }
    const QString padrao = ferramenta == u"encontrar_arquivos" ? texto(argumentos, "padrao")
                                                               : texto(argumentos, "padrao_arquivo", u"**"_s);
    // The matcher has no sets or alternatives and would take "[" and "{" as ordinary characters,
    // so such patterns are refused instead of quietly finding nothing.
    if (padrao.size() > 128 || padrao.contains(u".."_s) || padrao.contains(u'[') || padrao.contains(u'{'))
        falhar("reference_pattern_unsupported");
    QStringList casados;
    for (const QString& c : std::as_const(dentro))
        if (leituras_plano::padraoPlanoCasa(padrao, c.mid(prefixo.size()))) casados << c;
    if (ferramenta == u"encontrar_arquivos")
        co_return cortado(RedatorDeSegredos::redigir(casados.mid(0, 100).join(u'\n'))) + fim;
    // Validated before the first file is fetched, so a bad search text fails without any remote
    // reads.
    const auto [agulha, exato, limite] = buscaPedida(argumentos);
    QStringList achados;
    qint64 caracteres = 0;
    int arquivos = 0;
    for (const QString& c : std::as_const(casados)) {
        // Three limits end the search: 40 files read, the number of hits asked for, and the
        // characters gathered. Files that failed to read do not count towards the 40.
        if (arquivos >= 40 || achados.size() >= limite || caracteres >= LeiturasDoPlano::kCaracteres) break;
        QString conteudo;
        try {
            conteudo = co_await MencoesDoProjeto::ler(mencoes, projeto, conversaId, c);
        } catch (const json::ErroDeFormato&) {
            continue;
        }
        ++arquivos;
        const QStringList linhas = conteudo.split(u'\n');
        for (qsizetype n = 0; n < linhas.size() && achados.size() < limite && caracteres < LeiturasDoPlano::kCaracteres;
             ++n) {
            if (!(exato ? linhas[n] : linhas[n].toLower()).contains(agulha)) continue;
            // The match is tested on the whole line but only its first 400 characters are
            // returned, so a hit further along may not be visible in the result.
            const QString achado = c + u':' + QString::number(n + 1) + u": "_s + linhas[n].left(400);
            achados << achado;
            caracteres += achado.size();
        }
    }
    co_return cortado(RedatorDeSegredos::redigir(achados.join(u'\n'))) + u"\n[BUSCA LIMITADA AO PROJETO]"_s;
}

} // namespace

namespace leituras_plano {

bool padraoPlanoCasa(const QString& padraoBruto, const QString& caminhoBruto) {
    QString p = padraoBruto, c = caminhoBruto;
    p.replace(u'\\', u'/');
    c.replace(u'\\', u'/');
    if (p.isEmpty() || p.size() > 128 || c.size() > 2'048) return false;
    const qsizetype np = p.size(), nc = c.size();
    // tabela[i][j]: the pattern from position i matches the path from j (filled from the end).
    std::vector<std::vector<char>> tabela(np + 1, std::vector<char>(nc + 1, 0));
    // The end of the pattern matches only the end of the path; the other results build on this
    // cell.
    tabela[np][nc] = 1;
    // Backwards, because a row reads the rows for the later pattern positions, i + 1 to i + 3.
    for (qsizetype i = np - 1; i >= 0; --i) {
        auto& linha = tabela[i];
        // Tested before the single "*", which would otherwise take the first star of the pair and
        // stop at a slash.
        if (p[i] == u'*' && i + 1 < np && p[i + 1] == u'*') {
            const bool barra = i + 2 < np && p[i + 2] == u'/';
            if (barra) {
                const auto& resto = tabela[i + 3];
                // Some k > j ends a run with "/" from which the rest matches.
                bool adiante = false;
                for (qsizetype j = nc; j >= 0; --j) {
                    // The `j < nc` test comes first and keeps `resto[j + 1]` inside the row.
                    if (j < nc && c[j] == u'/' && resto[j + 1]) adiante = true;
                    linha[j] = ((j == 0 || c[j - 1] == u'/') && resto[j]) || adiante;
                }
            } else {
                const auto& resto = tabela[i + 2];
                bool algum = false;
                // Without a slash after it, "**" may swallow any number of characters, so j
                // matches as soon as the rest matches from j or from somewhere later.
                for (qsizetype j = nc; j >= 0; --j) {
                    algum = algum || resto[j];
                    linha[j] = algum;
                }
            }
        } else if (p[i] == u'*') {
            const auto& resto = tabela[i + 1];
            // Must run from right to left: `linha[j + 1]` is in the same row and says whether the
            // star can go on after taking one more character.
            for (qsizetype j = nc; j >= 0; --j)
                linha[j] = resto[j] || (j < nc && c[j] != u'/' && linha[j + 1]);
        } else {
            const auto& resto = tabela[i + 1];
            for (qsizetype j = 0; j < nc; ++j)
                linha[j] = (p[i] == u'?' ? c[j] != u'/' : c[j] == p[i]) && resto[j + 1];
            linha[nc] = 0;
        }
    }
    return tabela[0][0];
}

} // namespace leituras_plano

QCoro::Task<QString> LeiturasDoPlano::executar(AnfitriaoDasMencoes& mencoes, Zona zona, QString ferramenta,
                                               Json argumentos, QString conversaId,
                                               std::optional<Projeto> projeto) {
    if (!projeto || conversaId.trimmed().isEmpty()) falhar("project_required");
    const bool pastas = ferramenta != u"ler_arquivo";
    const bool remoto = projeto->remoto() || projeto->naRede();
    // A companion's folder fence never reaches a place away from this disk.
    if (remoto && Permissoes::naCercaDaSinapse(zona)) falhar("project_disconnected");

    // The default "." suits the folder tools; for ler_arquivo it ends below as a refusal, since a
    // file must be named.
    QString pedido = texto(argumentos, "caminho", u"."_s).trimmed();
    // An absolute path is re-expressed from the project's root: with the project at /p/app,
    // /p/app/src/a.cpp becomes "src/a.cpp", and /p/b.txt becomes "../b.txt".
    if (QDir::isAbsolutePath(pedido))
        pedido = QDir(QDir::cleanPath(projeto->caminho)).relativeFilePath(QDir::cleanPath(pedido));
    // Slashes are unified before cleaning, so that "." and ".." segments written with backslashes
    // are also resolved before the path is judged.
    pedido.replace(u'\\', u'/');
    pedido = QDir::cleanPath(pedido);
    if (pastas && (pedido.isEmpty() || pedido == u"."))
        pedido = u"."_s;
    else if (pedido.isEmpty() || pedido == u".")
        falhar("reference_outside_project");
    else if (!caminhos_publicaveis::publicavel(pedido))
        falhar("reference_blocked");

    // Leaves before the local budget starts and before the local permission and fence checks,
    // which apply to paths on this disk.
    if (remoto)
        co_return co_await executarRemoto(mencoes, ferramenta, argumentos, conversaId, *projeto, pedido);
    Permissoes& permissoes = mencoes.permissoes();

    // Created before the project is opened, so the opening counts against the budget too.
    const Prazo prazo;
    const LeitorLocalDeReferencias leitor = co_await LeitorLocalDeReferencias::abrir(projeto->caminho);
    prazo.conferir();
    qint64 lidos = 0;

    if (ferramenta == u"ler_arquivo") {
        // The byte total has no further use here; it matters to the search, which reads many
        // files.
        const QString conteudo = co_await lerArquivo(permissoes, zona, leitor, pedido,
                                                     LeitorLocalDeReferencias::kMaximoDeBytes, lidos);
        prazo.conferir();
        const QStringList linhas = conteudo.split(u'\n');
        const qint64 total = linhas.size();
        const qint64 inicio =
            std::clamp<qint64>(inteiro(argumentos, "linha_inicial").value_or(1), 1, total + 1);
        const qint64 quantidade =
            std::clamp<qint64>(inteiro(argumentos, "quantidade_linhas").value_or(200), 1, 300);
        QStringList pagina;
        for (qint64 i = 0; i < quantidade && inicio - 1 + i < total; ++i)
            pagina << QString::number(inicio + i) + u'\t' + linhas[inicio - 1 + i];
        QString saida = pagina.join(u'\n');
        // The mark appears when lines remain or when the character limit cut the page: of 250
        // lines, a default read shows 1 to 200 and is marked, and the next one from 201 is not.
        const bool incompleta = inicio - 1 + quantidade < total || saida.size() > kCaracteres;
        saida = cortado(saida);
        co_return incompleta ? saida + u"\n[LEITURA INCOMPLETA]"_s : saida;
    }
    if (ferramenta != u"listar_pasta" && ferramenta != u"encontrar_arquivos" &&
        ferramenta != u"buscar_arquivos")
        falhar("reference_pattern_unsupported");

    // The folder itself: the file door and the fence, like every file.
    const QString realDaPasta = leitor.canonico(pedido);
    co_await permissoes.exigir(zona, Capacidade::arquivos, realDaPasta);
    if (!permissoes.dentroDaCerca(zona, realDaPasta)) falhar("reference_outside_project");
    const QList<ReferenciaLocal> entradas = co_await leitor.listar(pedido, ferramenta != u"listar_pasta");
    prazo.conferir();

    if (ferramenta == u"listar_pasta") {
        QStringList linhas;
        // Folders carry a final slash, which is how the reader of the list tells them from files.
        for (const ReferenciaLocal& e : entradas.mid(0, 100))
            linhas << (e.pasta ? e.caminho + u'/' : e.caminho);
        co_return cortado(RedatorDeSegredos::redigir(linhas.join(u'\n'))) +
            u"\n[LISTAGEM LIMITADA AO PROJETO]"_s;
    }

    const QString padrao = ferramenta == u"encontrar_arquivos" ? texto(argumentos, "padrao")
                                                               : texto(argumentos, "padrao_arquivo", u"**"_s);
    if (padrao.size() > 128 || padrao.contains(u".."_s) || padrao.contains(u'[') || padrao.contains(u'{'))
        falhar("reference_pattern_unsupported");

    if (ferramenta == u"encontrar_arquivos") {
        QStringList achados;
        for (const ReferenciaLocal& e : entradas) {
            if (e.pasta) continue;
            prazo.conferir();
            // The pattern is tried against the path below the requested folder, but the full
            // project path is returned, ready for use in a later call. With "src" requested,
            // "*.cpp" finds "src/a.cpp".
            if (leituras_plano::padraoPlanoCasa(padrao, relativoA(pedido, e.caminho))) achados << e.caminho;
            if (achados.size() >= 100) break;
        }
        co_return cortado(RedatorDeSegredos::redigir(achados.join(u'\n'))) +
            u"\n[LISTAGEM LIMITADA AO PROJETO]"_s;
    }

    // buscar_arquivos
    const auto [agulha, exato, limite] = buscaPedida(argumentos);
    // 2 MiB, the total of file bytes that one search may read.
    constexpr qint64 kTotal = 2'097'152;
    QStringList achados;
    qint64 caracteres = 0;
    int arquivos = 0;
    for (const ReferenciaLocal& e : entradas) {
        if (e.pasta) continue;
        prazo.conferir();
        // A file too large to read is passed over, without ending the search or using up any
        // limit.
        if (e.tamanho > LeitorLocalDeReferencias::kMaximoDeBytes) continue;
        // An explicitly empty "padrao_arquivo" filters nothing, whereas the matcher itself would
        // reject every path for an empty pattern.
        if (!padrao.isEmpty() && !leituras_plano::padraoPlanoCasa(padrao, relativoA(pedido, e.caminho)))
            continue;
        // The first file that would exceed the total ends the search, even if smaller ones follow:
        // with 2,000,000 bytes read, one of 150,000 makes 2,150,000, over 2,097,152.
        if (arquivos >= 40 || lidos + e.tamanho > kTotal || achados.size() >= limite ||
            caracteres >= kCaracteres)
            break;
        // The listed size may be out of date by now, so the read itself is also limited to what
        // remains of the total: 97,152 bytes after 2,000,000, or the limit per file if that is
        // smaller.
        const qint64 maximo = std::clamp<qint64>(kTotal - lidos, 0, LeitorLocalDeReferencias::kMaximoDeBytes);
        QString conteudo;
        try {
            // Each file passes the permission and fence checks again on its own real path, since
            // acceptance of the folder does not cover where a file in it really lies.
            conteudo = co_await lerArquivo(permissoes, zona, leitor, e.caminho, maximo, lidos);
        } catch (const json::ErroDeFormato&) {
            continue;
        }
        ++arquivos;
        const QStringList linhas = conteudo.split(u'\n');
        for (qsizetype n = 0; n < linhas.size() && achados.size() < limite && caracteres < kCaracteres; ++n) {
            const QString& linha = linhas[n];
            // The search text was already lower-cased when case is ignored, so only the line is
            // converted here.
            if (!(exato ? linha : linha.toLower()).contains(agulha)) continue;
            const QString achado = e.caminho + u':' + QString::number(n + 1) + u": "_s + linha.left(400);
            achados << achado;
            // Checked after each hit, so the last one may pass the limit; the final cut brings the
            // text back to size before the closing mark is added.
            caracteres += achado.size();
        }
    }
    co_return cortado(RedatorDeSegredos::redigir(achados.join(u'\n'))) + u"\n[BUSCA LIMITADA AO PROJETO]"_s;
}
