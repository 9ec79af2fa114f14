#include "core/js/motor_js.h"

#include "core/app_state/servicos.h"
#include "plataforma/modulo_opcional.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The TeX bundle the build puts in the resources (an ES module whose bytecode it compiles), and
// the same bundle as a plain script, which the engine compiles from its source.
const QString pacote = u":/js/matematica.mjs"_s;
const QString global = u"LumoraMatematica"_s;
const QString pacoteEmScript = u":/testes/matematica.js"_s;

// Calls each formula (in each display mode) on one bundle and waits for every answer.
QList<ResultadoJs> desenhar(MotorJs& motor, const QString& recurso, const QStringList& formulas) {
    QList<ResultadoJs> respostas;
    QObject contexto;
    for (const QString& tex : formulas)
        for (const bool exibida : {true, false})
            motor.chamar(recurso, global, u"tex2svg"_s, {tex, exibida}, &contexto,
                         [&](ResultadoJs r) { respostas.append(r); });
    const qsizetype esperadas = formulas.size() * 2;
    if (!QTest::qWaitFor([&] { return respostas.size() == esperadas; }, 300'000)) return {};
    return respostas;
}

TEST(MotorJs, MissingBundleOrFunctionIsAnErrorAnswer) {
    // Scripts and ES modules: a bundle that is not there, a function it does not have.
    const struct {
        QString recurso, global, funcao;
    } casos[] = {
        {u":/js/nao-existe.js"_s, u"X"_s, u"f"_s},
        {pacote, global, u"naoExiste"_s},
        {u":/js/nao-existe.mjs"_s, u"X"_s, u"f"_s},
        {u":/js/realce.mjs"_s, u"LumoraRealce"_s, u"naoExiste"_s},
    };
    QList<ResultadoJs> respostas;
    QObject contexto;
    for (const auto& c : casos)
        servicos::motorJs().chamar(c.recurso, c.global, c.funcao, {}, &contexto,
                                   [&](ResultadoJs r) { respostas.append(r); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return respostas.size() == std::size(casos); }, 120'000));
    for (qsizetype i = 0; i < respostas.size(); ++i) {
        EXPECT_FALSE(respostas.at(i).ok) << qPrintable(casos[i].recurso + u' ' + casos[i].funcao);
        EXPECT_FALSE(respostas.at(i).valor.isEmpty()) << qPrintable(casos[i].recurso);
    }
    // A receiver that is gone gets nothing.
    bool chamado = false;
    {
        QObject passageiro;
        servicos::motorJs().chamar(pacote, global, u"tex2svg"_s, {u"x"_s, false}, &passageiro,
                                   [&](ResultadoJs) { chamado = true; });
    }
    ASSERT_TRUE(QTest::qWaitFor([] { return servicos::motorJs().pendentes() == 0; }, 120'000));
    EXPECT_FALSE(chamado);
}

TEST(MotorJs, CallsRunInOrderAndAnswerOnTheInterfaceThread) {
    QStringList respostas;
    QObject contexto;
    for (const QString& tex : {u"a"_s, u"b"_s, u"c"_s})
        servicos::motorJs().chamar(pacote, global, u"tex2svg"_s, {tex, false}, &contexto,
                                   [&, tex](ResultadoJs r) {
                                       EXPECT_EQ(QThread::currentThread(), qApp->thread());
                                       if (r.ok && r.valor.startsWith(u"<svg"_s)) respostas.append(tex);
                                   });
    ASSERT_TRUE(QTest::qWaitFor([&] { return respostas.size() == 3; }, 120'000));
    EXPECT_EQ(respostas, (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    // The engine and the bundles came from the JavaScript module, mapped by the first call.
    EXPECT_TRUE(modulo_opcional::carregado(u"Js"_s));
}

TEST(MotorJs, CompiledTexModuleDrawsAsTheScriptDoes) {
    // The library's features the answers use, the stores through its setters (environments,
    // tags and labels, class changes of atoms, macros that rewrite the parser's text, styles),
    // macros defined by one formula and used by the next, TeX it shows as an error box, and a
    // formula it throws on (a tooltip wants the events of a page).
    const QStringList formulas{
        u"\\frac{a}{b} + \\sqrt{x^2 + 1}"_s,
        u"\\sum_{i=1}^{n} i = \\frac{n(n+1)}{2}"_s,
        u"\\int_0^\\infty e^{-x^2}\\,dx = \\frac{\\sqrt\\pi}{2}"_s,
        u"\\begin{pmatrix} 1 & 2 \\\\ 3 & 4 \\end{pmatrix} \\begin{vmatrix} x \\end{vmatrix}"_s,
        u"f(x) = \\begin{cases} x & x > 0 \\\\ -x & \\text{otherwise} \\end{cases}"_s,
        u"\\begin{align} x &= 1 \\tag{1} \\label{eq:um} \\\\ y &= 2 \\end{align}"_s,
        u"\\eqref{eq:um} \\ref{eq:um} \\tag{*} x"_s,
        u"\\begin{array}{c|lr} a & b & c \\\\ \\hline 1 & 2 & 3 \\end{array}"_s,
        u"\\color{red}{x} + \\textcolor{blue}{y} \\colorbox{yellow}{z} \\boxed{E = mc^2}"_s,
        u"\\mathbb{R} \\mathcal{C} \\mathfrak{g} \\boldsymbol{\\alpha} \\operatorname{tr}(A)"_s,
        u"\\mathord{+} \\mathbin{x} \\mathrel{y} \\mathop{z} \\mathpunct{,} \\mathinner{w}"_s,
        u"\\left( \\frac{1}{2} \\right] \\big( \\Big[ \\bigg\\{ \\Bigg\\langle"_s,
        u"\\ce{H2O + CO2 -> H2CO3} \\pu{123 kJ/mol} \\ce{A <=> B}"_s,
        u"\\cancel{x} \\cancelto{0}{w} \\underbrace{a + b}_{n} \\xrightarrow[below]{above}"_s,
        u"\\bbox[5px,border:2px solid red]{x} \\style{color:red}{y} \\class{k}{z}"_s,
        u"\\newcommand{\\R}{\\mathbb{R}} \\def\\quadrado#1{#1^2} \\R^n"_s,
        u"\\R \\quadrado{x}"_s,
        u"\\begin{CD} A @>f>> B \\\\ @VgVV @VVhV \\\\ C @>>k> D \\end{CD}"_s,
        u"\\text{Olá, ção — “aspas” 中文} \\mbox{abc} \\textbf{negrito}"_s,
        u"\\sideset{_1^2}{_3^4}\\sum \\prescript{a}{b}{X} \\substack{a \\\\ b}"_s,
        u"\\frac{a"_s,
        u"\\naoExiste{x}"_s,
        u"\\mathtip{x}{dica}"_s,
    };
    // A fresh worker, so that its first formula is the first the module's code draws.
    MotorJs motor;
    const QList<ResultadoJs> doModulo = desenhar(motor, pacote, formulas);
    const QList<ResultadoJs> doScript = desenhar(motor, pacoteEmScript, formulas);
    ASSERT_EQ(doModulo.size(), formulas.size() * 2);
    ASSERT_EQ(doScript.size(), doModulo.size());
    int desenhadas = 0;
    for (qsizetype i = 0; i < doModulo.size(); ++i) {
        const QString qual = formulas.at(i / 2) + (i % 2 ? u" (inline)"_s : u" (display)"_s);
        EXPECT_EQ(doModulo.at(i).ok, doScript.at(i).ok) << qPrintable(qual);
        EXPECT_EQ(doModulo.at(i).valor, doScript.at(i).valor) << qPrintable(qual);
        if (doModulo.at(i).ok && doModulo.at(i).valor.startsWith(u"<svg"_s)) ++desenhadas;
    }
    // All but the last were drawn.
    EXPECT_EQ(desenhadas, (formulas.size() - 1) * 2);
}

#if defined(Q_OS_LINUX)
// The niceness of a thread of this process.
std::optional<int> gentileza(const QString& tid) {
    QFile stat(u"/proc/self/task/"_s + tid + u"/stat"_s);
    if (!stat.open(QIODevice::ReadOnly)) return std::nullopt;
    // The fields after the name, which is in parentheses: the niceness is the 19th field.
    const QString linha = QString::fromUtf8(stat.readAll());
    const QStringList campos = linha.mid(linha.lastIndexOf(u')') + 2).split(u' ');
    return campos.size() > 16 ? std::optional<int>(campos.at(16).toInt()) : std::nullopt;
}

// The niceness of this process's thread named `nome`, or none.
std::optional<int> gentilezaDaLinha(const QString& nome) {
    for (const QString& tid : QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(u"/proc/self/task/"_s + tid + u"/comm"_s);
        if (comm.open(QIODevice::ReadOnly) && QString::fromUtf8(comm.readAll()).trimmed() == nome)
            return gentileza(tid);
    }
    return std::nullopt;
}

// The worker yields the core to the interface thread: its start (mapping the module, making the
// engine) must not take the interface's time on a machine with few cores.
TEST(MotorJs, TheWorkerRunsBelowTheInterfaceThread) {
    bool respondeu = false;
    QObject contexto;
    servicos::motorJs().chamar(u":/js/nao-existe.js"_s, u"X"_s, u"f"_s, {}, &contexto,
                               [&](ResultadoJs) { respondeu = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return respondeu; }, 120'000));
    const auto trabalhador = gentilezaDaLinha(u"motor-js"_s);
    ASSERT_TRUE(trabalhador.has_value());
    // The interface thread is the process's first.
    const auto interface = gentileza(QString::number(QCoreApplication::applicationPid()));
    ASSERT_TRUE(interface.has_value());
    EXPECT_GT(*trabalhador, *interface);
}
#endif

} // namespace
