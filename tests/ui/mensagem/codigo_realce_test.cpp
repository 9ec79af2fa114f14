#include "ui/mensagem/codigo_realce.h"

#include "apoio/tarefa.h"
#include "core/js/motor_js.h"

#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace codigo_realce;

namespace {

struct CodigoRealceTeste : ::testing::Test {
    // The case's own memo.
    MemoriaDoRealce memoria;

    // The spans of a text, waiting for the worker when they are not memoised.
    std::shared_ptr<const Spans> spans(const QString& linguagem, const TemaCodigo& tema, const QString& codigo) {
        QObject contexto;
        std::shared_ptr<const Spans> r;
        QEventLoop laco;
        bool pronto = false;
        spansDeCodigo(
            linguagem, tema, codigo, &contexto,
            [&](std::shared_ptr<const Spans> s) {
                r = std::move(s);
                pronto = true;
                laco.quit();
            },
            servicos::motorJs(), memoria);
        if (!pronto) {
            // The worker loads highlight.js the first time; a generous guard only catches hangs.
            QTimer::singleShot(120'000, &laco, &QEventLoop::quit);
            laco.exec();
        }
        return r;
    }

    // Every (text, style) leaf in order.
    static void folhas(const Spans& s, const EstiloDeCodigo& herdado,
                       QList<QPair<QString, EstiloDeCodigo>>& r) {
        for (const SpanDeCodigo& x : s) {
            const EstiloDeCodigo e = herdado.mesclado(x.estilo);
            if (!x.texto.isEmpty()) r.append({x.texto, e});
            folhas(x.filhos, e, r);
        }
    }
};

TEST_F(CodigoRealceTeste, HighlightJsColoursKeywordsWithTheThemeAndKeepsTheText) {
    const TemaCodigo& claro = temaCodigoLumora(false);
    const auto s = spans(u"cpp"_s, claro, u"int x = 1; // nota"_s);
    ASSERT_TRUE(s);
    QList<QPair<QString, EstiloDeCodigo>> f;
    folhas(*s, {}, f);
    QString junto;
    for (const auto& [texto, estilo] : f)
        junto += texto;
    EXPECT_EQ(junto, u"int x = 1; // nota"_s);
    bool palavra = false, comentario = false;
    for (const auto& [texto, estilo] : f) {
        if (texto == u"int") {
            palavra = true;
            EXPECT_EQ(estilo.cor, QColor::fromRgba(0xFFCF222E));
            EXPECT_EQ(estilo.peso, 600);
        }
        if (texto == u"// nota") {
            comentario = true;
            EXPECT_EQ(estilo.cor, QColor::fromRgba(0xFF6E7781));
            EXPECT_EQ(estilo.italico, true);
        }
    }
    EXPECT_TRUE(palavra);
    EXPECT_TRUE(comentario);
}

// What a bundle answers to `global.funcao(argumentos…)`, waiting for the worker.
ResultadoJs noPacote(MotorJs& motor, const QString& recurso, const QString& global, const QString& funcao,
                     const QVariantList& argumentos = {}) {
    QObject contexto;
    std::optional<ResultadoJs> r;
    motor.chamar(recurso, global, funcao, argumentos, &contexto, [&](ResultadoJs x) { r = std::move(x); });
    EXPECT_TRUE(apoio::girarAte([&] { return r.has_value(); }, 120'000)) << funcao.toStdString();
    return r.value_or(ResultadoJs{});
}

// What the highlighter's bundle answers to `funcao(argumentos…)`.
ResultadoJs noRealce(MotorJs& motor, const QString& funcao, const QVariantList& argumentos = {}) {
    return noPacote(motor, u":/js/realce.mjs"_s, u"LumoraRealce"_s, funcao, argumentos);
}

// Grammars are built when a text first asks for one (with those it hands parts of its text to,
// by any of its names), and a text colours exactly as it does once every grammar is built; the
// index of names agrees with what the grammars say of themselves.
TEST(GramaticasDoRealce, BuiltOnFirstUseAndColouringAsWithEveryGrammarBuilt) {
    std::optional<MotorJs> motor(std::in_place);
    const struct {
        QString linguagem, codigo;
        QStringList construidasDepois;
    } casos[] = {
        {u"c++"_s, u"int main() { /* nota */ return 0; }"_s, {u"cpp"_s}},
        {u"Python"_s, u"def f():\n    \"\"\"doc\n    mais\"\"\"\n    return 1"_s, {u"cpp"_s, u"python"_s}},
        // HTML hands its styles and scripts to CSS and JavaScript.
        {u"html"_s,
         u"<!doctype html><style>p { color: red }</style><script>let x = 1;</script><p class=\"a\">oi</p>"_s,
         {u"cpp"_s, u"css"_s, u"handlebars"_s, u"javascript"_s, u"python"_s, u"xml"_s}},
        {u"php"_s, u"<?php echo \"x\"; ?><b>a</b>"_s,
         {u"cpp"_s, u"css"_s, u"handlebars"_s, u"javascript"_s, u"php"_s, u"python"_s, u"xml"_s}},
        {u"hbs"_s, u"{{#if a}}<p>x</p>{{/if}}"_s, {}},
        {u"md"_s, u"# Título\n\n```js\nlet a = 1\n```\n<b>x</b>"_s, {}},
    };
    QStringList preguicosas;
    for (const auto& c : casos) {
        const ResultadoJs r = noRealce(*motor, u"arvore"_s, {c.codigo, c.linguagem});
        ASSERT_TRUE(r.ok) << r.valor.toStdString();
        preguicosas.append(r.valor);
        if (c.construidasDepois.isEmpty()) continue;
        const ResultadoJs feitas = noRealce(*motor, u"construidas"_s);
        QStringList nomes;
        for (const Json& n : json::ler(feitas.valor.toUtf8()))
            nomes.append(json::qs(n));
        EXPECT_EQ(nomes, c.construidasDepois) << c.linguagem.toStdString();
    }
    EXPECT_FALSE(noRealce(*motor, u"arvore"_s, {u"x"_s, u"linguagem-que-nao-existe"_s}).ok);

    // A fresh engine with every grammar built, in the package's order.
    motor.emplace();
    const ResultadoJs conferido = noRealce(*motor, u"conferirIndice"_s);
    ASSERT_TRUE(conferido.ok) << conferido.valor.toStdString();
    EXPECT_EQ(conferido.valor, u"[]"_s);
    for (qsizetype i = 0; i < std::ssize(casos); ++i)
        EXPECT_EQ(noRealce(*motor, u"arvore"_s, {casos[i].codigo, casos[i].linguagem}).valor,
                  preguicosas.at(i))
            << casos[i].linguagem.toStdString();
}

TEST_F(CodigoRealceTeste, MemoReturnsTheSameListAndEvictsTheLeastRecentlyUsed) {
    const TemaCodigo& tema = temaCodigoLumora(true);
    const auto primeira = spans(u"foo"_s, tema, u"texto 0"_s);
    ASSERT_TRUE(primeira);
    // Asked again: the very same list, at once.
    EXPECT_EQ(daMemoria(u"foo"_s, tema, u"texto 0"_s, memoria), primeira);
    EXPECT_EQ(spans(u"foo"_s, tema, u"texto 0"_s), primeira);
    // Another theme object never shares the entry.
    EXPECT_FALSE(daMemoria(u"foo"_s, temaCodigoLumora(false), u"texto 0"_s, memoria));

    for (int i = 1; i <= 95; ++i)
        ASSERT_TRUE(spans(u"foo"_s, tema, u"texto "_s + QString::number(i)));
    // 96 entries; using the first one makes it the newest.
    EXPECT_EQ(memoria.codigos().size(), limiteDaMemoria);
    EXPECT_TRUE(daMemoria(u"foo"_s, tema, u"texto 0"_s, memoria));
    EXPECT_EQ(memoria.codigos().last(), u"texto 0"_s);
    // The 97th text evicts the least recently used one, "texto 1".
    ASSERT_TRUE(spans(u"foo"_s, tema, u"texto 96"_s));
    EXPECT_EQ(memoria.codigos().size(), limiteDaMemoria);
    EXPECT_FALSE(daMemoria(u"foo"_s, tema, u"texto 1"_s, memoria));
    EXPECT_TRUE(daMemoria(u"foo"_s, tema, u"texto 0"_s, memoria));
}

TEST_F(CodigoRealceTeste, TextsAboveTheLimitAreNeverMemoised) {
    const TemaCodigo& tema = temaCodigoLumora(false);
    const QString exato(maiorTextoMemorizado, u'a');
    const QString maior(maiorTextoMemorizado + 1, u'a');
    ASSERT_TRUE(spans(u"plaintext"_s, tema, exato));
    EXPECT_TRUE(daMemoria(u"plaintext"_s, tema, exato, memoria));
    const auto grande = spans(u"plaintext"_s, tema, maior);
    ASSERT_TRUE(grande);
    EXPECT_FALSE(daMemoria(u"plaintext"_s, tema, maior, memoria));
    EXPECT_EQ(memoria.codigos().size(), 1);
}

TEST_F(CodigoRealceTeste, UnknownLanguageIsOnePlainSpanInTheRootColour) {
    const TemaCodigo& tema = temaCodigoLumora(false);
    const auto s = spans(u"foo"_s, tema, u"a <b> & c"_s);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->size(), 1);
    EXPECT_EQ(s->first().texto, u"a <b> & c"_s);
    EXPECT_TRUE(s->first().estilo.vazio());
    EXPECT_TRUE(s->first().filhos.isEmpty());
    // Drawn without a colour of its own, so the block's root colour shows; escaped.
    EXPECT_EQ(htmlDosSpans(*s), u"a &lt;b&gt; &amp; c"_s);
    EXPECT_EQ(tema.raiz().cor, QColor::fromRgba(0xFF24292F));
    EXPECT_EQ(temaCodigoLumora(true).raiz().fundo, QColor::fromRgba(0xFF17191F));
}

TEST_F(CodigoRealceTeste, NodeClassesMergeInOrderAndMissingOnesAreSkipped) {
    const TemaCodigo& tema = temaCodigoLumora(true);
    // "keyword" sets colour and weight; "emphasis" then adds the slant; "sem-estilo" is skipped.
    const Json nos = json::ler(
        QByteArray(R"(["a",{"c":"keyword emphasis sem-estilo","f":["b",{"c":"string","f":["c"]}]}])"));
    const Spans s = spansDeNos(nos, tema);
    ASSERT_EQ(s.size(), 2);
    EXPECT_TRUE(s.at(0).estilo.vazio());
    EXPECT_EQ(s.at(1).estilo.cor, QColor::fromRgba(0xFFC792EA));
    EXPECT_EQ(s.at(1).estilo.peso, 600);
    EXPECT_EQ(s.at(1).estilo.italico, true);
    ASSERT_EQ(s.at(1).filhos.size(), 2);
    EXPECT_EQ(s.at(1).filhos.at(1).estilo.cor, QColor::fromRgba(0xFFC3E88D));
    // The same object on every call, per brightness.
    EXPECT_EQ(&temaCodigoLumora(true), &tema);
    EXPECT_NE(&temaCodigoLumora(false), &tema);
}

// A bundle reads its module's other resources only through `LumoraRecursos.trecho`: a slice of a
// plain file name under ":/js/", inside that file; anything else reads nothing.
TEST(RecursosDoMotorJs, ASliceIsReadOnlyFromAPlainNamedFileAndInsideIt) {
    MotorJs motor;
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString pacote = pasta.filePath(u"leitor.js"_s);
    {
        QFile f(pacote);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("var TesteRecursos = { ler: function (n, i, t) { return LumoraRecursos.trecho(n, i, t); } };");
    }
    const QString nome = u"gramaticas_do_realce.txt"_s;
    // The worker is up (and the module's resources with it) after its first call.
    ASSERT_TRUE(noPacote(motor, pacote, u"TesteRecursos"_s, u"ler"_s, {nome, 0, 0}).ok);
    QFile fontes(u":/js/"_s + nome);
    ASSERT_TRUE(fontes.open(QIODevice::ReadOnly));
    const QByteArray tudo = fontes.readAll();
    ASSERT_GT(tudo.size(), 1000);
    const double n = double(tudo.size());
    const struct {
        QString nome;
        double inicio, tamanho;
        QString esperado;
    } casos[] = {
        {nome, 0, 40, QString::fromUtf8(tudo.left(40))},
        {nome, n - 25, 25, QString::fromUtf8(tudo.right(25))},
        {nome, n, 0, QString()},
        {nome, n - 10, 11, QString()},  // past the end
        {nome, -1, 5, QString()},       // before the start
        {nome, 10, -3, QString()},
        {u"../js/gramaticas_do_realce.txt"_s, 0, 40, QString()},
        {u"sub/gramaticas_do_realce.txt"_s, 0, 40, QString()},
        {u"/etc/passwd"_s, 0, 10, QString()},
        {u".."_s, 0, 1, QString()},
        {QString(), 0, 1, QString()},
        {u"nao_existe.txt"_s, 0, 1, QString()},
    };
    for (const auto& c : casos) {
        const ResultadoJs r =
            noPacote(motor, pacote, u"TesteRecursos"_s, u"ler"_s, {c.nome, c.inicio, c.tamanho});
        ASSERT_TRUE(r.ok) << r.valor.toStdString();
        EXPECT_EQ(r.valor, c.esperado) << c.nome.toStdString() << " " << c.inicio << " " << c.tamanho;
    }
}

} // namespace
