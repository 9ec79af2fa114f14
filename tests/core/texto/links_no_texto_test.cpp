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
        EXPECT_EQ(links_no_texto::_codigoCitado(c.texto), c.esperado) << c.nome;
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
