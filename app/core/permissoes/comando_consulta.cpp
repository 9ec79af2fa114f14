#include "core/permissoes/comando_consulta.h"

#include <QRegularExpression>
#include <QSet>

namespace {

const QSet<QString>& comandosDeLeitura() {
    static const QSet<QString> nomes = {
        u"rg"_qs,
        u"grep"_qs,
        u"egrep"_qs,
        u"fgrep"_qs,
        u"findstr"_qs,
        u"select-string"_qs,
        u"sls"_qs,
        u"ag"_qs,
        u"ack"_qs,
        u"ls"_qs,
        u"dir"_qs,
        u"gci"_qs,
        u"get-childitem"_qs,
        u"cat"_qs,
        u"type"_qs,
        u"gc"_qs,
        u"get-content"_qs,
        u"head"_qs,
        u"tail"_qs,
        u"wc"_qs,
        u"find"_qs,
        u"where"_qs,
        u"which"_qs,
        u"whereis"_qs,
        u"test-path"_qs,
        u"resolve-path"_qs,
        u"pwd"_qs,
        u"get-location"_qs,
        u"tree"_qs,
        u"file"_qs,
        u"stat"_qs,
        u"du"_qs,
        u"echo"_qs,
        u"get-item"_qs,
        u"measure-object"_qs,
        u"sort"_qs,
        u"uniq"_qs,
        u"get-command"_qs,
        u"gcm"_qs,
    };
    return nomes;
}

QString nomeDoComando(const QString& palavra) {
    QString nome = palavra.toLower();
    const qsizetype barra = std::max(nome.lastIndexOf(QLatin1Char('/')), nome.lastIndexOf(QLatin1Char('\\')));
    nome = nome.mid(barra + 1);
    if (nome.endsWith(u".exe")) nome.chop(4);
    return nome;
}

bool comecaCom(const QString& opcao, std::initializer_list<const char16_t*> prefixos) {
    for (const char16_t* p : prefixos)
        if (opcao.startsWith(QString::fromUtf16(p))) return true;
    return false;
}

} // namespace

bool ComandoDeConsulta::segmentoSomenteLeitura(const QStringList& palavras) {
    if (palavras.isEmpty()) return false;
    const QString nome = nomeDoComando(palavras.first());
    const QStringList argumentos = palavras.mid(1);
    if (nome == u"git") return ComandoDeConsulta::_gitConsulta(argumentos);
    if (!comandosDeLeitura().contains(nome)) return false;
    const qsizetype fimOpcoes = argumentos.indexOf(u"--"_qs);
    const QStringList opcoes = fimOpcoes < 0 ? argumentos : argumentos.mid(0, fimOpcoes);

    if (nome == u"tree") {
        // "-o file" writes the listing to a file; "-R" writes one into every folder.
        static const QRegularExpression curtaOuR(u"^-[^-]*[oR]"_qs);
        for (const QString& o : opcoes)
            if (o == u"--output" || o.startsWith(u"--output=") || curtaOuR.match(o).hasMatch()) return false;
    } else if (nome == u"find") {
        static const QSet<QString> acoes = {u"-delete"_qs,  u"-exec"_qs,    u"-execdir"_qs,
                                            u"-ok"_qs,      u"-okdir"_qs,   u"-fprint"_qs,
                                            u"-fprint0"_qs, u"-fprintf"_qs, u"-fls"_qs};
        for (const QString& a : argumentos)
            if (acoes.contains(a)) return false;
    } else if (nome == u"rg") {
        for (const QString& o : opcoes)
            if (o == u"--pre" || o == u"--hostname-bin" || comecaCom(o, {u"--pre=", u"--hostname-bin="}))
                return false;
    } else if (nome == u"sort") {
        static const QRegularExpression barraO(u"^/o(?::|$)"_qs, QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression curtaO(u"^-[^-]*o"_qs);
        for (const QString& o : opcoes)
            if (o == u"--output" || o == u"--compress-program" ||
                comecaCom(o, {u"--output=", u"--compress-program="}) || barraO.match(o).hasMatch() ||
                curtaO.match(o).hasMatch())
                return false;
    } else if (nome == u"file") {
        static const QRegularExpression curtaC(u"^-[^-]*C"_qs);
        for (const QString& o : opcoes)
            if (o == u"--compile" || curtaC.match(o).hasMatch()) return false;
    } else if (nome == u"uniq") {
        int operandos = 0;
        bool depoisDoFim = false;
        for (const QString& a : argumentos) {
            if (!depoisDoFim && a == u"--") {
                depoisDoFim = true;
                continue;
            }
            if (depoisDoFim || a == u"-" || !a.startsWith(QLatin1Char('-'))) ++operandos;
        }
        if (operandos > 1) return false;
    }
    return true;
}

QString ComandoDeConsulta::_semAspasExternas(const QString& texto) {
    const QString t = texto.trimmed();
    if (t.size() >= 2 && ((t.front() == u'"' && t.back() == u'"') || (t.front() == u'\'' && t.back() == u'\'')))
        return t.mid(1, t.size() - 2);
    return t;
}

bool ComandoDeConsulta::somenteLeitura(const QString& linha) {
    const QString t = linha.trimmed();
    if (t.isEmpty()) return false;
    static const QRegularExpression embrulho(
        u"^(?:powershell|pwsh)(?:\\.exe)?\\s+(?:-\\w+\\s+)*-(?:command|c)\\s+([\\s\\S]+)$|^cmd(?:\\.exe)?\\s+(?:/[a-z]\\s+)+([\\s\\S]+)$"_qs,
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression interpretador(u"^cmd(?:\\.exe)?\\s"_qs, QRegularExpression::CaseInsensitiveOption);
    QString interno = t;
    const QRegularExpressionMatch m = embrulho.match(t);
    if (m.hasMatch()) {
        interno = _semAspasExternas(m.capturedStart(1) >= 0 ? m.captured(1) : m.captured(2));
        if (interno.isEmpty()) return false;
    }
    const bool modoCmd = interpretador.match(t).hasMatch();
    // PowerShell's own quoting of a script given on its command line.
    if (m.hasMatch() && !modoCmd) interno.replace(u"\\\""_qs, u"\""_qs);
    const auto segmentos = _separar(interno, modoCmd);
    if (!segmentos || segmentos->isEmpty()) return false;
    for (const QStringList& s : *segmentos)
        if (!segmentoSomenteLeitura(s)) return false;
    return true;
}

std::optional<QList<QStringList>> ComandoDeConsulta::_separar(const QString& texto, bool modoCmd) {
    static const QRegularExpression expansao(u"[\\w({?*!#@$-]"_qs,
                                             QRegularExpression::UseUnicodePropertiesOption);
    QList<QStringList> segmentos;
    QStringList segmento;
    QString palavra;
    bool emPalavra = false;
    QChar aspa; // null, '\'' or '"'
    auto fecharPalavra = [&] {
        if (emPalavra) segmento << palavra;
        palavra.clear();
        emPalavra = false;
    };
    auto fecharSegmento = [&] {
        fecharPalavra();
        if (!segmento.isEmpty()) segmentos << segmento;
        segmento.clear();
    };
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto[i];
        const QChar prox = i + 1 < texto.size() ? texto[i + 1] : QChar();
        if (aspa == u'\'') {
            if (c == u'\'')
                aspa = QChar();
            else
                palavra += c;
            continue;
        }
        if (c == u'`') return std::nullopt;
        if (c == u'$' && !prox.isNull() && expansao.match(QString(prox)).hasMatch()) return std::nullopt;
        if ((c == u'%' || c == u'!') && texto.indexOf(c, i + 2) >= 0) return std::nullopt;
        if (!modoCmd && c == u'\\' && !prox.isNull() &&
            (prox == u'"' || prox == u'\'' || prox.isSpace() || prox == u';' || prox == u'&' ||
             prox == u'|' || prox == u'\\')) {
            if (prox == u';' || prox == u'&' || prox == u'|') return std::nullopt;
            palavra += prox;
            ++i;
            emPalavra = true;
            continue;
        }
        if (aspa == u'"') {
            if (c == u'"')
                aspa = QChar();
            else
                palavra += c;
            continue;
        }
        if (c == u'"' || (c == u'\'' && !modoCmd)) {
            aspa = c;
            emPalavra = true;
            continue;
        }
        if (QStringView(u"<>(){}^").contains(c)) return std::nullopt;
        if (c == u';' || c == u'&' || c == u'|' || c == u'\n' || c == u'\r') {
            fecharSegmento();
            continue;
        }
        if (c.isSpace()) {
            fecharPalavra();
            continue;
        }
        palavra += c;
        emPalavra = true;
    }
    if (!aspa.isNull()) return std::nullopt;
    fecharSegmento();
    return segmentos;
}

bool ComandoDeConsulta::_gitConsulta(const QStringList& palavras) {
    qsizetype i = 0;
    while (i < palavras.size() && palavras[i] == u"-C")
        i += 2;
    if (i >= palavras.size()) return false;
    static const QSet<QString> subcomandos = {u"status"_qs,    u"log"_qs,      u"diff"_qs, u"show"_qs,
                                              u"branch"_qs,    u"ls-files"_qs, u"grep"_qs, u"blame"_qs,
                                              u"rev-parse"_qs, u"describe"_qs};
    const QString sub = palavras[i];
    if (!subcomandos.contains(sub)) return false;
    const QStringList resto = palavras.mid(i + 1);
    if (sub == u"branch") {
        static const QSet<QString> permitidas = {
            u"-a"_qs,     u"--all"_qs,      u"-r"_qs,           u"--remotes"_qs,
            u"-v"_qs,     u"-vv"_qs,        u"--verbose"_qs,    u"--show-current"_qs,
            u"--list"_qs, u"--no-color"_qs, u"--color=never"_qs};
        for (const QString& p : resto)
            if (!permitidas.contains(p)) return false;
        return true;
    }
    for (const QString& o : resto) {
        if (o == u"--") break;
        if (o == u"--output" || o == u"--ext-diff" || o == u"--textconv" || o == u"--open-files-in-pager" ||
            comecaCom(o, {u"--output=", u"--open-files-in-pager="}))
            return false;
        if (sub == u"grep" && o.startsWith(u"-O")) return false;
    }
    return true;
}
