#include "core/terminal/resumo_de_testes.h"

#include "core/terminal/terminal_entrega.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using RE = QRegularExpression;

// A pattern and a cheap test every line it can match passes. Test logs run to millions of lines and most match
// none of the readers' patterns, so the test turns almost every call into a few character comparisons instead of a
// regular-expression match.
// (Even an empty QRegularExpressionMatch allocates, so a line the test turns away gets no match object at all.)
struct Casamento {
    std::optional<QRegularExpressionMatch> m;
    bool hasMatch() const { return m && m->hasMatch(); }
    QString captured(int n) const { return m ? m->captured(n) : QString(); }
};

struct Padrao {
    RE re;
    bool (*pode)(QStringView);
    Casamento match(const QString& linha) const {
        if (!pode(linha)) return {};
        return {re.match(linha)};
    }
};

// Each pattern compiled once, on first use, and kept for the process's life.
#define PADRAO(nome, teste, fonte)                                                                                     \
    const Padrao& nome() {                                                                                             \
        static const Padrao r{RE(QString::fromUtf16(fonte)), [](QStringView l) -> bool { return teste; }};             \
        return r;                                                                                                      \
    }

PADRAO(_resultadoCargo, l.startsWith(u"test result: "),
       u"^test result: (?:ok|FAILED)\\. (\\d+) passed; (\\d+) failed; (\\d+) ignored;")
PADRAO(_falhaCargo, l.startsWith(u"test ") && l.endsWith(u" ... FAILED"), u"^test (\\S+) \\.\\.\\. FAILED$")
PADRAO(_panicoCargo, l.startsWith(u"thread '"),
       u"^thread '([^']+)' panicked at (?:'.*', )?(\\S+?\\.rs):(\\d+):\\d+")
PADRAO(_pacoteGo, l.startsWith(u"ok") || l.startsWith(u"FAIL"), u"^(ok|FAIL)\\s+(\\S+)\\s+(?:[\\d.]+s|\\(cached\\)|\\[)")
PADRAO(_falhaGo, l.contains(u"--- FAIL: "), u"^\\s*--- FAIL: (\\S+) \\(")
PADRAO(_passouGo, l.contains(u"--- PASS: "), u"^\\s*--- PASS: ")
PADRAO(_puladoGo, l.contains(u"--- SKIP: "), u"^\\s*--- SKIP: ")
PADRAO(_localGo, l.contains(u"_test.go:"), u"^\\s+(\\S+_test\\.go):(\\d+): ")
PADRAO(_resumoPytest, l.startsWith(u'=') && l.contains(u" in "),
       u"^=+ (.*\\d+ (?:passed|failed|skipped|errors?|deselected|xfailed|xpassed).*?) in [\\d.]+s.*=+$")
PADRAO(_falhaPytest, l.startsWith(u"FAILED ") || l.startsWith(u"ERROR "), u"^(FAILED|ERROR) (\\S+?)(?: - .*)?$")
PADRAO(_secaoPytest, l.startsWith(u"___"), u"^_{3,} (?:ERROR at \\w+ of )?(\\S.*?) _{3,}$")
PADRAO(_localPytest, l.contains(u".py:"), u"^(\\S+\\.py):(\\d+):(?:\\s|$)")
PADRAO(_okPhpunit, l.startsWith(u"OK ("), u"^OK \\((\\d+) tests?, \\d+ assertions?\\)")
PADRAO(_totaisPhpunit, l.startsWith(u"Tests: "), u"^Tests: (\\d+), Assertions: \\d+(.*)$")
PADRAO(_falhaPhpunit, !l.isEmpty() && l.front().isDigit() && l.contains(u"::"), u"^(\\d+)\\) ([\\w\\\\]+::\\w+)(.*)$")
PADRAO(_localPhpunit, l.contains(u".php:"), u"^((?:[A-Za-z]:)?\\S+\\.php):(\\d+)$")
PADRAO(_totaisJest, l.contains(u"Tests:") && l.contains(u" total"), u"^\\s*Tests:\\s+(.*\\d+ total.*)$")
PADRAO(_totaisVitest, l.contains(u"Tests") && l.contains(u')'), u"^\\s*Tests\\s{2,}(.*\\(\\d+\\).*)$")
PADRAO(_xisJest, l.contains(u'✕') || l.contains(u'×'), u"^\\s*[✕×] (.+?)(?: \\(\\d+(?:\\.\\d+)? ?m?s\\))?$")
PADRAO(_cabecalhoJest, l.contains(u'●'), u"^\\s*● (.+)$")
PADRAO(_falhaVitest, l.contains(u"FAIL") && l.contains(u" > "), u"^\\s*FAIL\\s+(\\S+ > .+?)(?:\\s+\\[.*\\])?$")
PADRAO(_localJs, l.contains(u"s:") || l.contains(u"x:"),
       u"(?:\\(|❯ |^\\s*at )((?:[A-Za-z]:)?[^\\s()]+\\.(?:[cm]?[jt]sx?)):(\\d+):\\d+")
PADRAO(_progressoDart, !l.isEmpty() && l.front().isDigit(), u"^\\d+:\\d+ \\+(\\d+)(?: ~(\\d+))?(?: -(\\d+))?: (.*)$")
PADRAO(_localDart, l.contains(u"_test.dart"),
       u"^\\s*(\\S+_test\\.dart) (\\d+):\\d+\\s|\\((?:file://)?(\\S+_test\\.dart):(\\d+):\\d+\\)")

#undef PADRAO

// A count as an int; digits past its range are held at a billion.
int inteiro(const QString& digitos) {
    bool ok = false;
    const qlonglong n = digitos.toLongLong(&ok);
    if (!ok) return digitos.isEmpty() ? 0 : 1'000'000'000;
    return int(std::clamp<qlonglong>(n, 0, 1'000'000'000));
}

// The output's lines without colour codes or trailing blanks; "\r\n", "\r" and "\n" each end a line.
QStringList linhasDe(const QString& saida) {
    static const RE ansi(u"\\x1B\\[[0-?]*[ -/]*[@-~]"_s);
    QString limpo = saida;
    if (limpo.contains(QChar(0x1B))) limpo.remove(ansi);
    QStringList linhas;
    const QStringView v(limpo);
    qsizetype inicio = 0;
    const auto fecha = [&](qsizetype fim) {
        qsizetype n = fim;
        while (n > inicio && v[n - 1].isSpace()) --n;
        linhas << v.sliced(inicio, n - inicio).toString();
    };
    for (qsizetype i = 0; i < v.size(); ++i) {
        const QChar c = v[i];
        if (c != u'\n' && c != u'\r') continue;
        fecha(i);
        if (c == u'\r' && i + 1 < v.size() && v[i + 1] == u'\n') ++i;
        inicio = i + 1;
    }
    fecha(v.size());
    return linhas;
}

QStringList distintas(const QStringList& lista) {
    QStringList saida;
    QSet<QString> vistas;
    for (const QString& f : lista)
        if (!vistas.contains(f)) {
            vistas.insert(f);
            saida << f;
        }
    return saida;
}

// The count before a word in a totals text (first match), or none.
std::optional<int> contagemAntes(const QString& totais, const QString& palavra) {
    const RE r(u"(\\d+) "_s + palavra);
    const QRegularExpressionMatch m = r.match(totais);
    if (!m.hasMatch()) return std::nullopt;
    return inteiro(m.captured(1));
}

std::optional<ResumoDeTestes> cargo(const QStringList& linhas) {
    bool reconhecido = false;
    int p = 0, f = 0, i = 0;
    QStringList falhas;
    QHash<QString, QString> locais;
    for (const QString& l : linhas) {
        if (const auto m = _resultadoCargo().match(l); m.hasMatch()) {
            reconhecido = true;
            p += inteiro(m.captured(1));
            f += inteiro(m.captured(2));
            i += inteiro(m.captured(3));
        }
        if (const auto m = _falhaCargo().match(l); m.hasMatch()) {
            reconhecido = true;
            falhas << m.captured(1);
        }
        if (const auto m = _panicoCargo().match(l); m.hasMatch())
            locais.insert(m.captured(1), m.captured(2) + u':' + m.captured(3));
    }
    if (!reconhecido) return std::nullopt;
    if (f == 0) f = int(falhas.size());
    for (QString& nome : falhas)
        if (const auto it = locais.constFind(nome); it != locais.constEnd()) nome += u" ("_s + it.value() + u')';
    return ResumoDeTestes{u"cargo test"_s, p, f, i, falhas};
}

std::optional<ResumoDeTestes> go(const QStringList& linhas) {
    bool reconhecido = false;
    QString pendente;
    int passaram = 0, pulados = 0, linhasDeFalha = 0;
    QStringList falhas, pacotes;
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        const QString& l = linhas[i];
        if (l.startsWith(u"=== RUN"_s)) pendente.clear();
        if (const auto m = _localGo().match(l); m.hasMatch()) pendente = m.captured(1) + u':' + m.captured(2);
        if (const auto m = _falhaGo().match(l); m.hasMatch()) {
            reconhecido = true;
            if (i + 1 < linhas.size())
                if (const auto prox = _localGo().match(linhas[i + 1]); prox.hasMatch()) {
                    pendente = prox.captured(1) + u':' + prox.captured(2);
                    ++i;
                }
            falhas << m.captured(1) + (pendente.isEmpty() ? QString() : u" ("_s + pendente + u')');
            ++linhasDeFalha;
            pendente.clear();
            continue;
        }
        if (_passouGo().match(l).hasMatch()) {
            reconhecido = true;
            pendente.clear();
            ++passaram;
        } else if (_puladoGo().match(l).hasMatch()) {
            reconhecido = true;
            ++pulados;
        }
        if (const auto m = _pacoteGo().match(l); m.hasMatch()) {
            reconhecido = true;
            if (m.captured(1) == u"FAIL") pacotes << m.captured(2);
        }
    }
    if (!reconhecido) return std::nullopt;
    QStringList lista = distintas(falhas);
    if (lista.isEmpty())
        for (const QString& p : std::as_const(pacotes))
            lista << u"pacote "_s + p + u" (sem teste nomeado)"_s;
    ResumoDeTestes r{u"go test"_s};
    if (passaram > 0) r.passaram = passaram;
    r.falharam = linhasDeFalha;
    if (pulados > 0) r.pulados = pulados;
    r.falhas = distintas(lista);
    return r;
}

std::optional<ResumoDeTestes> pytest(const QStringList& linhas) {
    QString totais;
    bool temTotais = false;
    QStringList ids;
    for (const QString& l : linhas) {
        if (const auto m = _resumoPytest().match(l); m.hasMatch()) {
            totais = m.captured(1);
            temTotais = true;
        }
        if (const auto m = _falhaPytest().match(l); m.hasMatch()) ids << m.captured(2);
    }
    if (!temTotais && ids.isEmpty()) return std::nullopt;
    // The locations listed under each section heading.
    QHash<QString, std::vector<std::pair<QString, QString>>> secoes;
    QString secao;
    bool emSecao = false;
    for (const QString& l : linhas) {
        if (const auto m = _secaoPytest().match(l); m.hasMatch()) {
            secao = m.captured(1);
            emSecao = true;
            continue;
        }
        if (!emSecao) continue;
        if (const auto m = _localPytest().match(l); m.hasMatch()) secoes[secao].emplace_back(m.captured(1), m.captured(2));
    }
    QStringList falhas;
    for (const QString& id : std::as_const(ids)) {
        const QStringList partes = id.split(u"::"_s);
        const QString chave = partes.mid(1).join(u'.');
        auto it = secoes.constFind(chave);
        if (it == secoes.constEnd()) {
            const qsizetype colchete = chave.indexOf(u'[');
            if (colchete >= 0) it = secoes.constFind(chave.left(colchete));
        }
        QString f = id;
        if (it != secoes.constEnd() && !it->empty()) {
            const auto& locais = *it;
            auto escolhido = locais.back();
            for (const auto& l : locais)
                if (l.first == partes.first()) {
                    escolhido = l;
                    break;
                }
            f += u" ("_s + escolhido.first + u':' + escolhido.second + u')';
        }
        falhas << f;
    }
    ResumoDeTestes r{u"pytest"_s};
    if (temTotais) {
        r.passaram = contagemAntes(totais, u"passed"_s).value_or(0);
        r.falharam = contagemAntes(totais, u"failed"_s).value_or(0) + contagemAntes(totais, u"errors?"_s).value_or(0);
        r.pulados = contagemAntes(totais, u"skipped"_s);
    } else {
        r.falharam = int(ids.size());
    }
    r.falhas = distintas(falhas);
    return r;
}

std::optional<ResumoDeTestes> phpunit(const QStringList& linhas) {
    bool reconhecido = false;
    int total = 0, falharam = 0, pulados = 0;
    const auto campo = [](const QString& resto, const QString& nome) {
        const RE r(QRegularExpression::escape(nome) + u": (\\d+)"_s);
        const auto m = r.match(resto);
        return m.hasMatch() ? inteiro(m.captured(1)) : 0;
    };
    for (const QString& l : linhas) {
        if (const auto m = _okPhpunit().match(l); m.hasMatch()) {
            reconhecido = true;
            total = inteiro(m.captured(1));
            falharam = 0;
            pulados = 0;
        } else if (const auto t = _totaisPhpunit().match(l); t.hasMatch()) {
            reconhecido = true;
            total = inteiro(t.captured(1));
            const QString resto = t.captured(2);
            falharam = campo(resto, u"Errors"_s) + campo(resto, u"Failures"_s);
            pulados = campo(resto, u"Skipped"_s) + campo(resto, u"Incomplete"_s);
        }
    }
    if (!reconhecido) return std::nullopt;
    QStringList falhas;
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        const auto m = _falhaPhpunit().match(linhas[i]);
        if (!m.hasMatch()) continue;
        QString f = m.captured(2);
        for (qsizetype j = i + 1; j < linhas.size() && j <= i + 79; ++j) {
            if (_falhaPhpunit().match(linhas[j]).hasMatch()) break;
            const auto l = _localPhpunit().match(linhas[j]);
            if (l.hasMatch() && !l.captured(1).contains(u"/vendor/"_s)) {
                f += u" ("_s + l.captured(1) + u':' + l.captured(2) + u')';
                break;
            }
        }
        falhas << f;
    }
    ResumoDeTestes r{u"phpunit"_s};
    r.passaram = std::clamp(total - falharam - pulados, 0, total);
    r.falharam = falharam;
    r.pulados = pulados;
    r.falhas = distintas(falhas);
    return r;
}

std::optional<ResumoDeTestes> jestOuVitest(const QStringList& linhas) {
    QString totais;
    bool temTotais = false, vitest = false;
    QStringList reserva;
    for (const QString& l : linhas) {
        if (const auto m = _totaisJest().match(l); m.hasMatch()) {
            totais = m.captured(1);
            temTotais = true;
            vitest = false;
        } else if (const auto v = _totaisVitest().match(l); v.hasMatch()) {
            totais = v.captured(1);
            temTotais = true;
            vitest = true;
        }
        if (const auto x = _xisJest().match(l); x.hasMatch()) reserva << x.captured(1);
    }
    if (!temTotais && reserva.isEmpty()) return std::nullopt;
    const auto titulo = [](const QString& l) -> std::optional<QString> {
        if (const auto m = _cabecalhoJest().match(l); m.hasMatch()) return m.captured(1).trimmed();
        if (const auto m = _falhaVitest().match(l); m.hasMatch()) return m.captured(1).trimmed();
        return std::nullopt;
    };
    QStringList falhas;
    bool algumTitulo = false;
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        const std::optional<QString> t = titulo(linhas[i]);
        if (!t) continue;
        algumTitulo = true;
        if (*t == u"Console") continue;
        QString f = *t;
        if (!(t->startsWith(u"Test suite failed to run"_s) && !t->contains(u"›"_s)))
            for (qsizetype j = i + 1; j < linhas.size() && j <= i + 59; ++j) {
                if (titulo(linhas[j])) break;
                const auto l = _localJs().match(linhas[j]);
                if (l.hasMatch() && !l.captured(1).contains(u"node_modules"_s)) {
                    f += u" ("_s + l.captured(1) + u':' + l.captured(2) + u')';
                    break;
                }
            }
        falhas << f;
    }
    if (!algumTitulo) falhas = reserva;
    ResumoDeTestes r{vitest ? u"vitest"_s : u"jest"_s};
    if (temTotais) {
        const QString t = QString(totais).replace(u'|', u',');
        r.passaram = contagemAntes(t, u"passed"_s).value_or(0);
        r.falharam = contagemAntes(t, u"failed"_s).value_or(0);
        r.pulados = contagemAntes(t, u"skipped"_s).value_or(0) + contagemAntes(t, u"todo"_s).value_or(0);
    } else {
        r.falharam = int(reserva.size());
    }
    r.falhas = distintas(falhas);
    return r;
}

std::optional<ResumoDeTestes> dart(const QStringList& linhas) {
    std::optional<Casamento> ultimo;
    QStringList falhas;
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        const auto m = _progressoDart().match(linhas[i]);
        if (!m.hasMatch()) continue;
        ultimo = m;
        const QString descricao = m.captured(4);
        if (!descricao.endsWith(u" [E]"_s)) continue;
        QString f = descricao.chopped(4).trimmed();
        for (qsizetype j = i + 1; j < linhas.size(); ++j) {
            if (_progressoDart().match(linhas[j]).hasMatch()) break;
            const auto l = _localDart().match(linhas[j] + u' ');
            if (!l.hasMatch()) continue;
            const QString arquivo = l.captured(1).isEmpty() ? l.captured(3) : l.captured(1);
            const QString linha = l.captured(1).isEmpty() ? l.captured(4) : l.captured(2);
            f += u" ("_s + arquivo + u':' + linha + u')';
            break;
        }
        falhas << f;
    }
    if (!ultimo) return std::nullopt;
    ResumoDeTestes r{u"flutter/dart test"_s};
    r.passaram = inteiro(ultimo->captured(1));
    r.pulados = inteiro(ultimo->captured(2));
    r.falharam = inteiro(ultimo->captured(3));
    r.falhas = distintas(falhas);
    return r;
}

} // namespace

QString ResumoDeTestes::bloco(const std::optional<QString>& comando) const {
    QStringList contagens;
    if (passaram) contagens << QString::number(*passaram) + u" passaram"_s;
    if (falharam) contagens << QString::number(*falharam) + u" falharam"_s;
    if (pulados) contagens << QString::number(*pulados) + u" pulados"_s;
    QString t = u"[Resumo dos testes — "_s + ferramenta + (comando ? u": "_s + *comando : QString()) + u"] "_s +
                (contagens.isEmpty() ? u"totais não informados"_s : contagens.join(u", "_s));
    if (!falhas.isEmpty()) {
        t += u"\nFalhas:"_s;
        for (const QString& f : falhas.mid(0, 30))
            t += u"\n- "_s + f;
        if (falhas.size() > 30) t += u"\n- … mais "_s + QString::number(falhas.size() - 30);
    }
    return t;
}

namespace LeitorResultadoTestes {

ResumoTestes analisar(const QString& saidaBruta, std::optional<int> codigoSaida) {
    const QString saida = QString(saidaBruta).remove(u',');
    const auto primeiro = [&saida](const QString& padrao) {
        const RE r(padrao, QRegularExpression::CaseInsensitiveOption);
        const auto m = r.match(saida);
        if (!m.hasMatch()) return 0;
        bool ok = false;
        const int n = m.captured(1).toInt(&ok);
        return ok ? n : 0;
    };
    ResumoTestes r;
    r.passaram = primeiro(u"(\\d+)\\s+(?:passed|passing|aprovados?)"_s);
    r.falharam = primeiro(u"(\\d+)\\s+(?:failed|failing|falharam)"_s);
    r.pulados = primeiro(u"(\\d+)\\s+(?:skipped|ignored|ignorados?)"_s);
    static const RE progresso(u"\\+(\\d+)\\s+-([0-9]+)"_s);
    QRegularExpressionMatch ultimo;
    for (auto it = progresso.globalMatch(saida); it.hasNext();)
        ultimo = it.next();
    if (ultimo.hasMatch()) {
        bool ok = false;
        const int p = ultimo.captured(1).toInt(&ok);
        r.passaram = ok ? p : 0;
        const int f = ultimo.captured(2).toInt(&ok);
        r.falharam = ok ? f : 0;
    }
    r.sucesso = codigoSaida == 0 && (saida.toLower().contains(u"all tests passed"_s) || r.falharam == 0);
    return r;
}

} // namespace LeitorResultadoTestes

namespace resumo_de_testes {

std::optional<ResumoDeTestes> resumirSaidaDeTestes(const QString& saida) {
    const QStringList linhas = linhasDe(saida);
    if (auto r = cargo(linhas)) return r;
    if (auto r = go(linhas)) return r;
    if (auto r = pytest(linhas)) return r;
    if (auto r = phpunit(linhas)) return r;
    if (auto r = jestOuVitest(linhas)) return r;
    return dart(linhas);
}

QString saidaComResumoDeTestes(const QStringList& blocos, const QString& pastaDoProjeto) {
    QStringList cortados, resumos;
    QString raiz;
    if (!pastaDoProjeto.isEmpty())
        raiz = pastaDoProjeto.endsWith(u'/') || pastaDoProjeto.endsWith(u'\\') ? pastaDoProjeto
               : pastaDoProjeto.contains(u'\\')                                 ? pastaDoProjeto + u'\\'
                                                                                : pastaDoProjeto + u'/';
    for (const QString& bloco : blocos) {
        cortados << terminal_entrega::recorteParaOModelo(bloco, 16'000, 2'000);
        const std::optional<ResumoDeTestes> r = resumirSaidaDeTestes(bloco);
        if (!r) continue;
        std::optional<QString> comando;
        const QString primeira = bloco.section(u'\n', 0, 0);
        if (blocos.size() > 1 && primeira.startsWith(u"$ "_s)) comando = primeira.mid(2);
        QString texto = r->bloco(comando);
        if (!raiz.isEmpty()) texto.remove(raiz);
        resumos << texto;
    }
    const QString saida = cortados.join(u"\n\n"_s);
    if (resumos.isEmpty()) return saida;
    return resumos.join(u"\n\n"_s) + u"\n\n--- Saída completa ---\n"_s + saida;
}

} // namespace resumo_de_testes
