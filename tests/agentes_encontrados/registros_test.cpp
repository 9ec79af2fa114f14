// Found agents' records and text rules: ids, safe names, front matter and tool lists, MCP names
// in configuration files, the rules text, the card's summary, the profile "Usar este agente"
// saves, and the redaction of rules before they are kept or shown.

#include "agentes_encontrados/agente_encontrado.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(RegistrosDeAgentes, TheIdSeparatesItsTwoPartsWithANul) {
    const QString ab = descoberta::idDeAgente(u"ab"_s, u"c"_s);
    EXPECT_NE(ab, descoberta::idDeAgente(u"a"_s, u"bc"_s));
    EXPECT_EQ(ab.size(), 24);
    EXPECT_EQ(ab, ab.toLower());
    // Stable: the first 24 hex characters of SHA-256("ab", NUL, "c").
    const QByteArray bytes = QByteArray("ab") + '\0' + QByteArray("c");
    EXPECT_EQ(ab, QString::fromLatin1(
                      QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(24)));
}

TEST(RegistrosDeAgentes, SafeNamesAndSafeSegments) {
    const struct {
        QString nome;
        bool seguro;
    } nomes[] = {
        {u"Code Reviewer"_s, true}, {u"deploy-bot_2 (v1.0)@x"_s, true},
        {u"レビュー担当"_s, true},  {u"Отзыв"_s, true},
        {QString(100, u'a'), true}, {QString(101, u'a'), false},
        {QString(), false},         {u"a/b"_s, false},
        {u"a:b"_s, false},          {u"tab\there"_s, false},
        {u"semi;colon"_s, false},
    };
    for (const auto& c : nomes)
        EXPECT_EQ(descoberta::nomeSeguro(c.nome), c.seguro) << c.nome.toStdString();
    const struct {
        QString nome;
        bool seguro;
    } segmentos[] = {
        {u"api"_s, true}, {u".claude"_s, true}, {QString(), false}, {u"."_s, false},
        {u".."_s, false}, {u"a/b"_s, false},    {u"a\\b"_s, false}, {u"a"_s + QChar(0) + u"b"_s, false}};
    for (const auto& c : segmentos)
        EXPECT_EQ(descoberta::_segmentoSeguro(c.nome), c.seguro) << c.nome.toStdString();
}

TEST(RegistrosDeAgentes, FrontMatterFieldsComeOnlyFromTheLeadingBlock) {
    const struct {
        const char* caso;
        QString texto;
        QString chave;
        QString valor;
    } casos[] = {
        {"double quotes", u"---\nname: \"Code Reviewer\"\ntools: Read\n---\ncorpo"_s, u"name"_s,
         u"Code Reviewer"_s},
        {"single quotes and CRLF", u"---\r\nname: 'Ana'\r\n---\r\n"_s, u"name"_s, u"Ana"_s},
        {"no front matter", u"intro\nname: Hidden\n"_s, u"name"_s, QString()},
        {"unclosed block", u"---\nname: Open\n"_s, u"name"_s, QString()},
        {"key below the block", u"---\nx: 1\n---\nname: Later\n"_s, u"name"_s, QString()},
        {"first matching line", u"---\nname: First\nname: Second\n---\n"_s, u"name"_s, u"First"_s},
        {"a longer key is not the key", u"---\nnames: no\n---\n"_s, u"name"_s, QString()},
    };
    for (const auto& c : casos)
        EXPECT_EQ(descoberta::_campo(c.texto, c.chave), c.valor) << c.caso;
}

TEST(RegistrosDeAgentes, ThreeToolListFormsGiveTheSameNames) {
    const QStringList esperado{u"Read"_s, u"Grep"_s};
    const QString formas[] = {
        u"---\nname: x\ntools: Read, Grep\n---\n"_s,
        u"---\nname: x\ntools: [\"Read\", 'Grep']\n---\n"_s,
        u"---\nname: x\ntools:\n  - Read\n  - Grep\n---\nbody\n"_s,
    };
    for (const QString& f : formas)
        EXPECT_EQ(descoberta::_ferramentas(f), esperado) << f.toStdString();
    // Repeats and unsafe names go; at most 40 are kept.
    EXPECT_EQ(descoberta::_ferramentas(u"---\ntools: Read, Read, rm -rf /, Bash\n---\n"_s),
              (QStringList{u"Read"_s, u"Bash"_s}));
    QStringList muitas;
    for (int i = 0; i < 50; ++i)
        muitas << u"T%1"_s.arg(i);
    const QStringList lidas =
        descoberta::_ferramentas(u"---\ntools: "_s + muitas.join(u", "_s) + u"\n---\n"_s);
    EXPECT_EQ(lidas, muitas.mid(0, 40));
}

TEST(RegistrosDeAgentes, McpNamesFromTomlAndJson) {
    const struct {
        const char* caso;
        QString texto;
        bool toml;
        QStringList nomes;
    } casos[] = {
        {"toml bare with comment",
         u"[mcp_servers.github] # main\ncommand = \"npx\"\n"_s,
         true,
         {u"github"_s}},
        {"toml quoted with a space", u"[mcp_servers.\"my server\"]\n"_s, true, {u"my server"_s}},
        {"toml dotted name", u"[mcp_servers.a.b]\n"_s, true, {}},
        {"toml other tables", u"[model]\n[mcp_servers_x.y]\n"_s, true, {}},
        {"json repeats once, first place",
         u"{\"mcpServers\":{\"github\":{\"command\":\"x\",\"env\":{\"TOKEN\":\"s\"}},\"fs\":{}},"
         "\"projects\":{\"/p\":{\"mcpServers\":{\"github\":{},\"db\":{}}}}}"_s,
         false,
         {u"github"_s, u"fs"_s, u"db"_s}},
        {"json servers and mcp.servers",
         u"{\"servers\":{\"a\":{}},\"mcp\":{\"servers\":{\"b\":{}}}}"_s,
         false,
         {u"a"_s, u"b"_s}},
        {"json not an object", u"[1,2]"_s, false, {}},
        {"json malformed", u"{\"mcpServers\":"_s, false, {}},
        {"json unsafe key", u"{\"mcpServers\":{\"a/b\":{},\"ok\":{}}}"_s, false, {u"ok"_s}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(descoberta::nomesMcp(c.texto, c.toml), c.nomes) << c.caso;
}

TEST(RegistrosDeAgentes, RulesAreJoinedAndCutAtTheirLimit) {
    AgenteEncontrado a;
    a.fontes = {{u"AGENTS.md"_s, u"um"_s}, {u"api/AGENTS.md"_s, u"dois"_s}};
    EXPECT_EQ(a.regras(), u"## AGENTS.md\num\n\n## api/AGENTS.md\ndois"_s);
    const QString cabeca = u"## x\n"_s;
    for (const int total : {60'000, 60'001}) {
        AgenteEncontrado b;
        b.fontes = {{u"x"_s, QString(total - cabeca.size(), u'a')}};
        const QString r = b.regras();
        if (total == 60'000) {
            EXPECT_EQ(r.size(), 60'000);
        } else {
            EXPECT_EQ(r, QString(cabeca + QString(total - cabeca.size(), u'a')).left(60'000) +
                             u"\n\n[… regras cortadas no limite]"_s);
        }
    }
}

TEST(RegistrosDeAgentes, TheSummaryTakesThreeMeaningfulLines) {
    AgenteEncontrado a;
    a.fontes = {{u"a.md"_s, u"---\r\nname: x\r\n---\r\n# Título\n\n> citação\n---\n"_s},
                {u"b.md"_s, u"- item um\n* item dois\n"_s}};
    EXPECT_EQ(a.resumo(), u"Título citação item um"_s);
}

TEST(RegistrosDeAgentes, TheProfileRemembersWhereTheAgentWasFound) {
    Projeto p;
    p.nome = u"loja/api"_s;
    p.caminho = u"/srv/loja/api"_s;
    p.onde = u"ssh"_s;
    p.host = u"vps.test"_s;
    p.usuario = u"ana"_s;
    AgenteEncontrado comPasta;
    comPasta.id = u"0123456789abcdef01234567"_s;
    comPasta.nome = u"Revisor"_s;
    comPasta.origem = u"VPS"_s;
    comPasta.projeto = p;
    comPasta.ferramentas = {u"Read"_s};
    comPasta.fontes = {{u"AGENTS.md"_s, u"regra"_s}};
    const PerfilAgente a = comPasta.perfil(u"ana@x.test"_s, 1234);
    EXPECT_EQ(a.id, u"descoberto-0123456789abcdef01234567"_s);
    EXPECT_EQ(a.cor, 0xFF59DDAA);
    EXPECT_EQ(a.descricao, u"VPS"_s);
    EXPECT_EQ(a.escopo, EscopoPerfilAgente::projeto);
    EXPECT_EQ(a.projeto, u"loja/api"_s);
    EXPECT_EQ(a.projetoId, perfis_agente::identidadeEstavelPerfilProjeto(p));
    EXPECT_FALSE(a.ferramentasPermitidas.has_value()) << "no slug: no restriction";
    EXPECT_EQ(a.systemPrompt, comPasta.regras());
    EXPECT_FALSE(a.injetarAgentsMd);
    EXPECT_EQ(a.conta, u"ana@x.test"_s);
    EXPECT_EQ(a.destinoDescoberto.value(u"projeto_id"_s), p.identidadeEstavel());
    EXPECT_EQ(a.destinoDescoberto.value(u"origem"_s), u"VPS"_s);
    EXPECT_EQ(a.criadoEm, 1234);
    EXPECT_EQ(a.atualizadoEm, 1234);

    AgenteEncontrado servidor;
    servidor.id = u"ffffffffffffffffffffffff"_s;
    servidor.nome = u"GitHub"_s;
    servidor.origem = u"MCP"_s;
    servidor.mcpSlug = u"github"_s;
    servidor.ferramentas = {u"mcp__github__issues"_s};
    const PerfilAgente b = servidor.perfil(u"ana@x.test"_s, 1);
    EXPECT_EQ(b.escopo, EscopoPerfilAgente::usuario);
    EXPECT_TRUE(b.projeto.isEmpty());
    EXPECT_TRUE(b.projetoId.isEmpty());
    EXPECT_EQ(b.ferramentasPermitidas, std::optional<QStringList>(QStringList{u"mcp__github__issues"_s}));
    EXPECT_EQ(b.destinoDescoberto.value(u"mcp_slug"_s), u"github"_s);
    EXPECT_TRUE(b.destinoDescoberto.value(u"projeto_id"_s).isEmpty());
}

// Tokens are put together at run time, so no scanner takes this file for a leak.
QString token(const char* prefixo, int n, char16_t c = u'A') {
    return QString::fromLatin1(prefixo) + QString(n, c);
}

TEST(RedacaoDeRegras, SecretsBecomeTheMarkAndAddressesLoseTheirPrivateParts) {
    const QString m = u"[SEGREDO OCULTADO]"_s;
    const struct {
        const char* caso;
        QString entrada;
        QString saida;
    } casos[] = {
        {"api key assignment", u"OPENAI_API_KEY = abc123 # x\nnext"_s,
         u"OPENAI_API_KEY = "_s + m + u"\nnext"_s},
        {"quoted json key", u"\"password\": \"hunter2\","_s, u"\"password\": "_s + m},
        {"value on the next line", u"token:\n\n   abc\nrest"_s, u"token:\n\n   "_s + m + u"\nrest"_s},
        {"authorization header loses its whole value", u"Authorization: Bearer abc.def"_s,
         u"Authorization: "_s + m},
        {"bearer alone", u"use Bearer abcDEF123== now"_s, u"use Bearer "_s + m + u" now"_s},
        {"pem block", u"a\n-----BEGIN RSA PRIVATE KEY-----\nMIIE\n-----END RSA PRIVATE KEY-----\nb"_s,
         u"a\n"_s + m + u"\nb"_s},
        {"openai shape", u"key "_s + token("sk-", 20) + u" end"_s, u"key "_s + m + u" end"_s},
        {"github shape", token("ghp_", 20), m},
        {"aws shape", token("AKIA", 16), m},
        {"aws shape too long stays", token("AKIA", 17), token("AKIA", 17)},
        {"google shape", token("AIza", 30), m},
        {"slack shape", token("xoxb-", 10, u'1'), m},
        {"gitlab shape", token("glpat-", 16), m},
        {"web token", u"t eyJhbGciOiJIUzI1.eyJzdWIiOiIxMjM0.c2lnbmF0dXJl x"_s, u"t "_s + m + u" x"_s},
        {"plain address", u"veja https://docs.test/guia/a"_s, u"veja https://docs.test/guia/a?#"_s},
        {"query and fragment go", u"<https://h.test:8443/p?q=1#y>"_s, u"<https://h.test:8443/p?#>"_s},
        {"user and password go, the rest cannot parse", u"clone https://ana:pw@git.test/r.git ok"_s,
         u"clone [URL OCULTADA] OCULTADO]@git.test/r.git ok"_s},
        {"upper-case scheme is left", u"HTTPS://h.test/a?b"_s, u"HTTPS://h.test/a?b"_s},
        {"nothing secret", u"Use tabs.\nKeep it short."_s, u"Use tabs.\nKeep it short."_s},
    };
    for (const auto& c : casos)
        EXPECT_EQ(descoberta::redigirRegras(c.entrada), c.saida) << c.caso;
}

TEST(RedacaoDeRegras, ALongWordWithoutASecretIsLeftWholeAndQuickly) {
    // One run of 64 KiB of word characters: scanned once, not retried at each letter.
    const QString palavra(65'536, u'k');
    EXPECT_EQ(descoberta::redigirRegras(palavra), palavra);
    const QString comNome = QString(30'000, u'x') + u"token"_s + QString(30'000, u'y') + u"= v"_s;
    EXPECT_EQ(descoberta::redigirRegras(comNome),
              QString(30'000, u'x') + u"token"_s + QString(30'000, u'y') + u"= [SEGREDO OCULTADO]"_s);
}

} // namespace
