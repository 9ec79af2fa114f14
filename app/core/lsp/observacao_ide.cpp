/*
 * Derives small facts from paths, messages, terminal lines and diagnostics without touching the
 * disk or starting a process. The run and test commands are built from the file extension, so the
 * extension set and the command branches must agree. Changes come from the last execution record
 * of a conversation and pass the same relative-path filter as the commands. The second namespace
 * turns outside text and JSON into a clickable file reference and a list of code problems.
 */
#include "core/lsp/observacao_ide.h"

#include <QRegularExpression>
#include <QSet>

using namespace Qt::StringLiterals;

namespace observacao_ide {

namespace {

// Lower case and without the dot, the form extensaoParaTeste returns. An extension added here also
// needs a branch in comandoContextualDoArquivo, or that function still returns nullopt.
const QSet<QString>& executaveis() {
    static const QSet<QString> s = {u"dart"_s, u"py"_s, u"js"_s,  u"mjs"_s, u"cjs"_s, u"sh"_s,  u"bash"_s,
                                    u"zsh"_s,  u"ps1"_s, u"rb"_s, u"php"_s, u"go"_s,  u"java"_s};
    return s;
}

} // namespace

QString extensaoParaTeste(const QString& caminho) {
    const QString t = QString(caminho).replace(u'\\', u'/');
    // Only the last path segment is searched, so a dot in a folder name doesn't count:
    // "a.b/Makefile" has no extension, while "lib/X.Test.PY" gives "py".
    const QString base = t.mid(t.lastIndexOf(u'/') + 1);
    const qsizetype ponto = base.lastIndexOf(u'.');
    return ponto < 0 ? QString() : base.mid(ponto + 1).toLower();
}

// Expects "/" separators, so callers convert backslashes first. It refuses empty, absolute and
// drive-letter paths, null characters, and any empty or ".." segment; "a//b" and "a/" fail through
// their empty segment.
bool _relativoSeguro(const QString& caminho) {
    static const QRegularExpression unidade(u"^[A-Za-z]:/"_s);
    if (caminho.isEmpty() || caminho.startsWith(u'/') || caminho.contains(QChar(0)) ||
        unidade.match(caminho).hasMatch())
        return false;
    for (const QString& s : caminho.split(u'/'))
        if (s.isEmpty() || s == u"..") return false;
    return true;
}

bool arquivoExecutavelNoLumora(const QString& caminho) {
    return executaveis().contains(extensaoParaTeste(caminho));
}

// Both the extension and the name must fit: "soma_test.go", "app.spec.js" and "test_api.py" pass,
// but "app.test.ts" fails because ts is not in the executable set. The name is lowered first, so
// case doesn't matter.
bool arquivoDeTesteNoLumora(const QString& caminho) {
    const QString t = QString(caminho).replace(u'\\', u'/');
    const QString nome = t.mid(t.lastIndexOf(u'/') + 1).toLower();
    if (!arquivoExecutavelNoLumora(nome)) return false;
    return nome.contains(u"_test."_s) || nome.contains(u".test."_s) || nome.contains(u"_spec."_s) ||
           nome.contains(u".spec."_s) || nome.startsWith(u"test_"_s);
}

std::optional<QString> comandoContextualDoArquivo(const QString& caminho, bool comoTeste) {
    const QString r = QString(caminho).replace(u'\\', u'/').trimmed();
    if (!_relativoSeguro(r) || !arquivoExecutavelNoLumora(r)) return std::nullopt;
    // The path goes into a shell command in single quotes. A quote inside it closes the string,
    // adds a double-quoted quote and reopens it: it's.py becomes 'it'"'"'s.py'.
    const QString q = u'\'' + QString(r).replace(u"'"_s, u"'\"'\"'"_s) + u'\'';
    const bool teste = arquivoDeTesteNoLumora(r);
    // Asking for a test command on a non-test file gives none, but a test file may still be run as
    // an ordinary program.
    if (comoTeste && !teste) return std::nullopt;
    const QString e = extensaoParaTeste(r);
    if (e == u"dart") return (comoTeste ? u"dart test "_s : u"dart run "_s) + q;
    if (e == u"py") return (comoTeste ? u"python -m pytest "_s : u"python "_s) + q;
    if (e == u"js" || e == u"mjs" || e == u"cjs") return (comoTeste ? u"node --test "_s : u"node "_s) + q;
    // From here, shell, PowerShell, Ruby, PHP and Java use one command for both modes; only Go
    // below still distinguishes test from run.
    if (e == u"sh" || e == u"bash" || e == u"zsh") return u"bash "_s + q;
    if (e == u"ps1") return u"pwsh -NoProfile -File "_s + q;
    if (e == u"rb") return u"ruby "_s + q;
    if (e == u"php") return u"php "_s + q;
    if (e == u"go") return (comoTeste ? u"go test "_s : u"go run "_s) + q;
    if (e == u"java") return u"java "_s + q;
    return std::nullopt;
}

std::optional<ExecucaoDaTarefa> execucaoObservadaDaConversa(const QList<Message>& mensagens,
                                                             const QString& conversaId) {
    std::optional<ExecucaoDaTarefa> ultima;
    // Later matches overwrite earlier ones, so "latest" means last in the list, which must be in
    // time order. An answer without an execution record doesn't clear the one found before it.
    for (const Message& m : mensagens)
        if (m.conversationId == conversaId && m.role == u"assistant" && m.execucao) ultima = m.execucao;
    return ultima;
}

QList<MudancaObservada> mudancasObservadasDaConversa(const QList<Message>& mensagens, const QString& conversaId) {
    QList<MudancaObservada> saida;
    const std::optional<ExecucaoDaTarefa> e = execucaoObservadaDaConversa(mensagens, conversaId);
    if (!e) return saida;
    const Json* lista = json::campo(e->toJson(), "mudancas_na_area");
    if (!lista || !lista->is_array()) return saida;
    QSet<QString> vistos;
    for (const Json& item : *lista) {
        if (!item.is_string()) continue;
        const QStringList partes = json::qs(item).split(u'\t');
        // An entry is a code, a tab and a path, such as "M", tab, "src/a.cpp". Anything with more
        // or fewer fields is skipped.
        if (partes.size() != 2) continue;
        const QString caminho = QString(partes[1]).replace(u'\\', u'/').trimmed();
        // The path is normalised before both checks, so "src\a.cpp" and "src/a.cpp" count as the
        // same file.
        if (!_relativoSeguro(caminho) || vistos.contains(caminho)) continue;
        // The first text of a path decides, even when its code is then dropped.
        vistos.insert(caminho);
        // Codes other than A, M and D produce no change, though their path has already been marked
        // as seen.
        const QString codigo = partes[0].trimmed().toUpper();
        if (codigo == u"A")
            saida << MudancaObservada{caminho, TipoMudancaObservada::adicionada};
        else if (codigo == u"M")
            saida << MudancaObservada{caminho, TipoMudancaObservada::modificada};
        else if (codigo == u"D")
            saida << MudancaObservada{caminho, TipoMudancaObservada::removida};
    }
    return saida;
}

QList<qsizetype> ocorrenciasNoTexto(const QString& texto, const QString& busca) {
    QList<qsizetype> saida;
    const QString s = busca.trimmed().toLower();
    // An empty needle matches at every position and would advance the loop by zero, so it would
    // never end.
    if (s.isEmpty()) return saida;
    const QString baixo = texto.toLower();
    // The search resumes after the whole match, which keeps matches apart: "aa" in "aaaa" gives 0
    // and 2, not 1.
    for (qsizetype i = baixo.indexOf(s); i >= 0 && baixo.size() - i >= s.size(); i = baixo.indexOf(s, i + s.size()))
        saida << i;
    return saida;
}

} // namespace observacao_ide

namespace servicos_desenvolvimento {

// The offset is compared with the line after its colour codes are removed, so it must count
// visible characters only. The first match that contains it wins.
std::optional<ReferenciaDeTerminal> referenciaDeTerminal(const QString& bruta, qsizetype deslocamento) {
    static const QRegularExpression ansi(u"\\x1B\\[[0-?]*[ -/]*[@-~]"_s);
    static const QRegularExpression peca(
        u"(?:[A-Za-z]:[\\\\/]|/|\\.\\.?[\\\\/])?[\\w.@+()\\- \\\\/]+?\\.[A-Za-z0-9]{1,12}:(\\d+)(?::\\d+)?"_s);
    const QString linha = QString(bruta).remove(ansi);
    for (auto it = peca.globalMatch(linha); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        qsizetype inicio = m.capturedStart(0);
        const qsizetype fim = m.capturedEnd(0);
        const QString inteira = m.captured(0);
        // Group 1 is the line number, so the path ends one character before it, at the colon.
        QString caminho = inteira.left(m.capturedStart(1) - 1 - inicio).trimmed();
        // The pattern allows spaces in paths and thus swallows leading words. In "error at
        // lib/a.dart:12:5" the match starts at 0; cutting after " at " leaves "lib/a.dart" and
        // moves the start to 9, so a click on "error" finds nothing.
        for (const QString& sep : {u" em "_s, u" at "_s, u" from "_s, u" --> "_s}) {
            const qsizetype onde = caminho.toLower().lastIndexOf(sep);
            if (onde < 0) continue;
            QString resto = caminho.mid(onde + sep.size());
            qsizetype brancos = 0;
            while (brancos < resto.size() && resto[brancos].isSpace()) ++brancos;
            caminho = resto.mid(brancos);
            inicio += onde + sep.size();
        }
        if (caminho.isEmpty() || deslocamento < inicio || deslocamento > fim) continue;
        bool ok = false;
        const int n = m.captured(1).toInt(&ok);
        // A line number of 0 or one too large for int becomes 1, so the caller gets a usable line.
        return ReferenciaDeTerminal{caminho, ok ? std::max(1, n) : 1};
    }
    return std::nullopt;
}

QList<ProblemaCodigo> problemasDoLsp(const Json& diagnosticos, const QString& caminho) {
    QList<ProblemaCodigo> saida;
    if (!diagnosticos.is_array()) return saida;
    for (const Json& d : diagnosticos) {
        if (!d.is_object()) continue;
        int linha = 0, coluna = 0;
        if (const Json* r = json::campo(d, "range"); r && r->is_object())
            if (const Json* s = json::campo(*r, "start"); s && s->is_object()) {
                if (const Json* l = json::campo(*s, "line"); l && l->is_number()) linha = int(l->get<double>());
                if (const Json* c = json::campo(*s, "character"); c && c->is_number()) coluna = int(c->get<double>());
            }
        ProblemaCodigo p;
        p.caminho = caminho;
        p.linha = linha + 1;
        p.coluna = coluna + 1;
        const Json* sev = json::campo(d, "severity");
        const int s = sev && sev->is_number() ? int(sev->get<double>()) : 1;
        // In the protocol 2 is a warning, 3 information and 4 a hint; the last two share one
        // level. A missing or unknown severity counts as an error, so it isn't played down.
        p.severidade = s == 2             ? ProblemaCodigo::Severidade::aviso
                       : s == 3 || s == 4 ? ProblemaCodigo::Severidade::informacao
                                          : ProblemaCodigo::Severidade::erro;
        if (const Json* m = json::campo(d, "message")) p.mensagem = json::formaDeTexto(*m);
        if (const Json* c = json::campo(d, "code")) p.codigo = json::formaDeTexto(*c);
        saida << p;
    }
    return saida;
}

} // namespace servicos_desenvolvimento
