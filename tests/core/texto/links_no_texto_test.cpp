#include "core/texto/links_no_texto.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using links_no_texto::ParteDoTexto;

namespace {

ParteDoTexto plano(const QString& t) {
    return {t, std::nullopt};
}
ParteDoTexto link(const QString& t, const QString& u) {
    return {t, u};
}

// The links found, as (shown text, target).
QList<QPair<QString, QString>> linksDe(const QString& texto) {
    QList<QPair<QString, QString>> r;
    for (const auto& p : links_no_texto::partesComLinks(texto))
        if (p.url) r.append({p.texto, *p.url});
    return r;
}

TEST(PartesComLinks, SplitsAddressesFromTheirPunctuation) {
    const struct {
        const char* nome;
        QString texto;
        QList<ParteDoTexto> esperado;
    } casos[] = {
        {"parêntese e ponto finais",
         u"see https://a.b/x)."_s,
         {plano(u"see "_s), link(u"https://a.b/x"_s, u"https://a.b/x"_s), plano(u")."_s)}},
        {"grupo de título wiki fica no link",
         u"(https://w.org/A_(b))"_s,
         {plano(u"("_s), link(u"https://w.org/A_(b)"_s, u"https://w.org/A_(b)"_s), plano(u")"_s)}},
        {"ponto depois de parêntese",
         u"https://a.b/x.)"_s,
         {link(u"https://a.b/x"_s, u"https://a.b/x"_s), plano(u".)"_s)}},
        {"link markdown mostra o rótulo",
         u"ver [o site](https://a.b/c) já"_s,
         {plano(u"ver "_s), link(u"o site"_s, u"https://a.b/c"_s), plano(u" já"_s)}},
        {"imagem fica plana", u"![x](https://a.b/i.png)"_s, {plano(u"![x](https://a.b/i.png)"_s)}},
        {"endereço escapado fica plano", u"\\https://a.b"_s, {plano(u"\\"_s), plano(u"https://a.b"_s)}},
        {"link escapado fica plano", u"\\[a](https://a.b)"_s, {plano(u"\\"_s), plano(u"[a](https://a.b)"_s)}},
        {"menção é parte plana", u"oi @ana_b!"_s, {plano(u"oi "_s), plano(u"@ana_b"_s), plano(u"!"_s)}},
        {"@ seguido de espaço não é menção", u"a @ b"_s, {plano(u"a @ b"_s)}},
        {"texto vazio", u""_s, {}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(links_no_texto::partesComLinks(c.texto), c.esperado) << c.nome;
}

TEST(PartesComLinks, OnlySafeWebAddressesBecomeLinks) {
    const struct {
        QString texto;
        bool link;
    } casos[] = {
        {u"https://u@h"_s, false},
        {u"https://bank.com@evil.example/x"_s, false},
        {u"ftp://arquivos.example/x"_s, false},
        {u"HTTPS://a.b/x"_s, false},
        {u"http://a.b"_s, true},
        {u"[x](<https://a.b/c d>)"_s, true},
    };
    for (const auto& c : casos)
        EXPECT_EQ(!linksDe(c.texto).isEmpty(), c.link) << c.texto.toStdString();
}

TEST(PartesComLinks, CodeKeepsItsAddressesPlain) {
    const QString casos[] = {
        u"use `curl https://a.b/x` agora"_s,          u"antes\n```\nhttps://a.b/x\n```\ndepois"_s,
        u"~~~ sh\ngit clone https://a.b/x\n"_s, // unclosed: runs to the end
        u"texto\n    https://a.b/indentado"_s,        u"> ```\n> https://a.b/citado\n> ```"_s,
        u"> > ~~~\n> > https://a.b/fundo\n> > ~~~"_s,
        u"  >   > ```\n  >   > https://a.b/x"_s, // never closed inside the quote
        u">     https://a.b/indentado-citado"_s,
    };
    for (const auto& texto : casos) {
        EXPECT_TRUE(linksDe(texto).isEmpty()) << texto.toStdString();
        // Nothing is lost or reordered.
        QString junto;
        for (const auto& p : links_no_texto::partesComLinks(texto))
            junto += p.texto;
        EXPECT_EQ(junto, texto);
    }
    // Ordinary quoted prose keeps its links; a quote the fence leaves ends the code.
    EXPECT_EQ(linksDe(u"> veja https://a.b/x"_s).size(), 1);
    EXPECT_EQ(linksDe(u"> ```\n> code https://a.b/1\nfora https://a.b/2"_s),
              (QList<QPair<QString, QString>>{{u"https://a.b/2"_s, u"https://a.b/2"_s}}));
}

TEST(CodigoCitado, RangesOfQuotedCode) {
    const struct {
        const char* nome;
        QString texto;
        QList<links_no_texto::Faixa> esperado;
    } casos[] = {
        {"cerca citada fechada", u"> ```\n> x\n> ```\nfim"_s, {{0, 16}}},
        {"cerca deixada pela citação", u"> ```\n> x\nfora"_s, {{0, 10}}},
        {"linha indentada citada", u"a\n>     x\nb"_s, {{2, 10}}},
        {"cerca citada dentro de cerca do topo", u"```\n> ```\n> x\n```\n"_s, {}},
        {"crase na mesma linha não abre", u"> ``` a ` b\n> x"_s, {}},
        {"linhas terminadas em \\r\\n", u"> ```\r\n> x\r\n> ```\r\nfim"_s, {{0, 19}}},
        {"linhas terminadas em \\r", u"> ```\r> x\r> ```\rfim"_s, {{0, 16}}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(links_no_texto::codigoCitadoParaTeste(c.texto), c.esperado) << c.nome;
}

TEST(NormalizarLinksMarkdown, RewritesBracketedDestinations) {
    const struct {
        const char* nome;
        QString texto;
        bool locais;
        QString esperado;
    } casos[] = {
        {"espaço e parênteses", u"[a] ( <https://a.b/x y (z)> )"_s, false,
         u"[a](https://a.b/x%20y%20%28z%29)"_s},
        {"destino simples inalterado", u"[a](https://a.b/c)"_s, false, u"[a](https://a.b/c)"_s},
        {"drive com arquivos locais", u"[f](<C:\\a\\b.txt>)"_s, true, u"[f](file:///C:/a/b.txt)"_s},
        {"drive sem arquivos locais", u"[f](<C:\\a\\b.txt>)"_s, false, u"[f](<C:\\a\\b.txt>)"_s},
        {"barra antes do drive", u"[f](</C:/x.md>)"_s, true, u"[f](file:///C:/x.md)"_s},
        {"relativo com espaço", u"[f](<docs/meu arquivo.md>)"_s, true, u"[f](docs/meu%20arquivo.md)"_s},
        {"caminho de rede com arquivos locais", u"[f](<//server/x>)"_s, true, u"[f](<//server/x>)"_s},
        {"caminho de rede sem arquivos locais", u"[f](<//server/x>)"_s, false, u"[f](<//server/x>)"_s},
        {"imagem nunca", u"![i](<https://a.b/x y>)"_s, true, u"![i](<https://a.b/x y>)"_s},
        {"escapado nunca", u"\\[a](<https://a.b/x y>)"_s, true, u"\\[a](<https://a.b/x y>)"_s},
        {"em código citado nunca", u"> ```\n> [a](<https://a.b/x y>)\n> ```"_s, true,
         u"> ```\n> [a](<https://a.b/x y>)\n> ```"_s},
        {"em código em linha nunca", u"`[a](<https://a.b/x y>)`"_s, true, u"`[a](<https://a.b/x y>)`"_s},
        {"destino na linha seguinte", u"texto [a]\n(<https://a.b/x y>) fim"_s, false,
         u"texto [a](https://a.b/x%20y) fim"_s},
        {"sem destino nenhum", u"[a] e [b]\n\n> ```\n> x\n"_s, true, u"[a] e [b]\n\n> ```\n> x\n"_s},
        {"outro esquema entre sinais", u"[a](<mailto:x@y.z>)"_s, true, u"[a](<mailto:x@y.z>)"_s},
    };
    for (const auto& c : casos)
        EXPECT_EQ(links_no_texto::normalizarLinksMarkdown(c.texto, c.locais), c.esperado) << c.nome;
}

// A text that grows a few code units at a time, read on from what the last reading kept, comes out
// at every length as the whole text read at once: links whose destination arrives later or on
// the next line, a code quote opened before a link and closed after it, fences and indented code.
TEST(NormalizarLinksMarkdown, AGrowingTextReadOnFromTheLastReadingIsReadAsAWhole) {
    const QString antes = u"Um parágrafo antes, com [um link](<https://a.b/x y>) no meio.\n\nOutro parágrafo.\n\n"_s;
    const struct {
        const char* nome;
        QString texto;
        bool locais;
    } casos[] = {
        {"destino entre sinais", u"Veja [o site](<https://exemplo.com/a b>) aqui.\n\nE [mais](<https://c.d/e f>)."_s, false},
        {"arquivo local", u"Abra [f](<docs/meu arquivo.md>) e [g](<C:\\a\\b.txt>).\n\nFim."_s, true},
        {"endereço cru crescendo", u"Em https://exemplo.com/um/caminho/longo e\n\n[a](https://a.b/c) fim."_s, false},
        {"destino na linha seguinte", u"Texto [a]\n(<https://a.b/x y>) fim.\n\n[b]\n\n(<https://c.d/x y>)"_s, false},
        {"destino depois do parêntese", u"[a](\n<https://a.b/x y>)\n\n[b](\nhttps://c.d/e)\n\n[c](<https://e.f/g h>\n)"_s, false},
        {"crase aberta antes do link", u"Um ` aberto\n\nLinha [a](<https://a.b/x y>) e\n\nfecha ` aqui [b](<https://c.d/x y>)."_s, false},
        {"código em linha por duas linhas", u"Um `aberto\n\nfecha [a](<https://a.b/x y>) e ` fim [b](<https://c.d/e f>)."_s, false},
        {"cerca com link dentro", u"Antes\n\n```\n[a](<https://a.b/x y>)\nlinha\n```\n\nDepois [b](<https://c.d/e f>)."_s, false},
        {"cerca de tis", u"Antes\n\n~~~\n[a](<https://a.b/x y>)\n~~~\nDepois [b](<https://c.d/e f>)."_s, false},
        {"cerca citada", u"> ```\n> [a](<https://a.b/x y>)\n> ```\n\nFim [c](<https://c.d/x y>).\n> ```\n> [d](<https://d.e/x y>)"_s, true},
        {"linha indentada", u"Texto\n\n    [a](<https://a.b/x y>)\n\nMais [b](<https://a.b/x y>)\n\tfim [c](<https://c/x y>)"_s, false},
        {"escapado e imagem", u"Um \\[a](<https://a.b/x y>)\n![i](<https://a.b/x y>)\n[j](<https://a.b/x y>)"_s, false},
        {"quebras com retorno", u"Um [a](<https://a.b/x y>)\r\n\r\nDois [b](<https://a.b/x y>)\r\nTrês."_s, false},
    };
    for (const auto& c : casos) {
        const QString texto = antes + c.texto;
        for (const qsizetype passo : {1, 3, 7}) {
            links_no_texto::LinksNormalizados guardado;
            for (qsizetype n = 0; n <= texto.size(); n = n < texto.size() ? qMin(texto.size(), n + passo) : n + 1) {
                const QString parte = texto.left(n);
                ASSERT_EQ(links_no_texto::normalizarLinksMarkdown(parte, c.locais, guardado),
                          links_no_texto::normalizarLinksMarkdown(parte, c.locais))
                    << c.nome << ", " << n << " code units in steps of " << passo;
            }
            // A long text is read on from a cut past its first paragraphs, not from its start.
            EXPECT_GE(guardado.corte, antes.size()) << c.nome;
            // A text that does not go on from the one read is read whole.
            const QString outro = u"Outro [x](<https://x.y/z w>) texto."_s;
            EXPECT_EQ(links_no_texto::normalizarLinksMarkdown(outro, c.locais, guardado),
                      links_no_texto::normalizarLinksMarkdown(outro, c.locais)) << c.nome;
        }
    }
}

TEST(DestinoLocalMarkdown, RefusesWhatIsNoLocalPath) {
    const struct {
        QString destino;
        std::optional<QString> esperado;
    } casos[] = {
        {u""_s, std::nullopt},
        {u"a\tb"_s, std::nullopt},
        {u"file:///tmp/x.txt"_s, u"file:///tmp/x.txt"_s},
        {u"file://host/x"_s, std::nullopt},
        {u"\\\\server\\x"_s, std::nullopt},
        {u"https://a.b"_s, std::nullopt},
        {u"src\\app\\main.py"_s, u"src/app/main.py"_s},
    };
    for (const auto& c : casos)
        EXPECT_EQ(links_no_texto::destinoLocalMarkdown(c.destino), c.esperado) << c.destino.toStdString();
}

TEST(SepararSufixoDoLink, PunctuationOnceThenUnbalancedClosers) {
    const struct {
        QString entrada, link, sufixo;
    } casos[] = {
        {u"https://a.b/x)."_s, u"https://a.b/x"_s, u")."_s},
        // Punctuation is removed only before the brackets.
        {u"https://a.b/x.)"_s, u"https://a.b/x."_s, u")"_s},
        {u"https://w.org/A_(b)"_s, u"https://w.org/A_(b)"_s, u""_s},
        {u"https://a.b/[x]]"_s, u"https://a.b/[x]"_s, u"]"_s},
        {u"https://a.b/x}]"_s, u"https://a.b/x"_s, u"}]"_s},
    };
    for (const auto& c : casos) {
        const auto [l, s] = links_no_texto::separarSufixoDoLink(c.entrada);
        EXPECT_EQ(l, c.link) << c.entrada.toStdString();
        EXPECT_EQ(s, c.sufixo) << c.entrada.toStdString();
    }
}

} // namespace
