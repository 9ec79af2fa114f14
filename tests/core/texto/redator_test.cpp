#include "core/texto/redator.h"

#include "apoio/impressao.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kM = QString::fromUtf16(RedatorDeSegredos::kMarca);

TEST(RedatorDeSegredos, SecretsInTextsAndAddressesAreRedacted) {
    struct Caso {
        QString entrada, saida;
    };
    const QList<Caso> casos{
        {u"Authorization: Bearer abc.def-123"_s, u"Authorization: "_s + kM},
        {u"chave sk-abcdefghijklmnop1234 no texto"_s, u"chave "_s + kM + u" no texto"_s},
        // A provider's key in the query: the parameter stays readable, its value goes.
        {u"GET https://g.test/v1/models?key=segredo123&alt=sse"_s,
         u"GET https://g.test/v1/models?key="_s + kM + u"&alt=sse"_s},
        {u"https://mcp.test/s?x=1&access_token=t0k3n"_s, u"https://mcp.test/s?x=1&access_token="_s + kM},
        {u"https://mcp.test/s?TOKEN=abc#frag"_s, u"https://mcp.test/s?TOKEN="_s + kM},
        {u"https://mcp.test/s?key=abc#frag"_s, u"https://mcp.test/s?key="_s + kM + u"#frag"_s},
        // A key already redacted by its own pattern is not redacted twice.
        {u"?key=AIzaSyAbcdefghijklmnopqrstuvwxyz0123456"_s, u"?key="_s + kM},
        // A password before the host.
        {u"falhou: https://ana:s3nha@mcp.test/x"_s, u"falhou: https://ana:"_s + kM + u"@mcp.test/x"_s},
        // Keys on a command line: headers, a user's password, options and variables named
        // for a secret.
        // A bare value of a secret-named field runs to the end of its line.
        {u"curl -H \"Authorization: Basic dXNlcjpwYXNz\" https://a.test"_s, u"curl -H \"Authorization: "_s + kM},
        {u"curl -H 'X-Api-Key: abc123' https://a.test"_s, u"curl -H 'X-Api-Key: "_s + kM},
        {u"curl -u ana:s3nha https://a.test"_s, u"curl -u ana:"_s + kM + u" https://a.test"_s},
        {u"mysql --password=s3nha -e 'select 1'"_s, u"mysql --password="_s + kM},
        {u"mysql --password s3nha -e 'select 1'"_s, u"mysql --password "_s + kM + u" -e 'select 1'"_s},
        {u"DEPLOY_TOKEN=abc123 ./deploy.sh"_s, u"DEPLOY_TOKEN="_s + kM},
        // Nothing secret: unchanged.
        {u"https://mcp.test/s?page=2&monkey=1"_s, u"https://mcp.test/s?page=2&monkey=1"_s},
        {u"Exception: boom"_s, u"Exception: boom"_s},
        {u"curl -u ana https://a.test/x?page=2"_s, u"curl -u ana https://a.test/x?page=2"_s},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(RedatorDeSegredos::redigir(c.entrada), c.saida) << c.entrada.toStdString();
}

TEST(RedatorDeSegredos, EachRuleOfTheRedactor) {
    const QString b40 = QString(40, u'a');
    struct Caso {
        QString entrada, saida;
    };
    const QList<Caso> casos{
        {u""_s, u""_s},
        {u"nada secreto aqui: tokens, passwords e 1234"_s, u"nada secreto aqui: tokens, passwords e 1234"_s},
        // Key blocks, both markers included; one without its end goes to the end of the text.
        {u"a\n-----BEGIN RSA PRIVATE KEY-----\nMIIE\nxyz\n-----END RSA PRIVATE KEY-----\nb"_s, u"a\n"_s + kM + u"\nb"_s},
        {u"x -----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE----- y"_s, u"x "_s + kM + u" y"_s},
        {u"-----BEGIN OPENSSH PRIVATE KEY-----\nabc\ndef"_s, kM},
        {u"-----BEGIN PUBLIC KEY-----\nabc\n-----END PUBLIC KEY-----"_s,
         u"-----BEGIN PUBLIC KEY-----\nabc\n-----END PUBLIC KEY-----"_s},
        // Authorisation credentials of 12 characters or more; the header's value then goes whole.
        {u"Authorization: Bearer "_s + b40, u"Authorization: "_s + kM},
        {u"use bearer 123456789012 now"_s, u"use bearer "_s + kM + u" now"_s},
        {u"use Basic 12345678901 now"_s, u"use Basic 12345678901 now"_s},
        {u"Authorization: Basic 12345678901"_s, u"Authorization: "_s + kM},
        // Known token shapes, between word boundaries.
        {u"k=sk-abcdefghijklmnop!"_s, u"k="_s + kM + u"!"_s},
        {u"ghp_abcdefghijklmnopqrst x"_s, kM + u" x"_s},
        {u"github_pat_abcdefghij_klmnopqrst"_s, kM},
        {u"xoxb-1234567890-abcdef ok"_s, kM + u" ok"_s},
        {u"xoxq-1234567890-abcdef ok"_s, u"xoxq-1234567890-abcdef ok"_s},
        {u"glpat-abcdefghij0123456789 x"_s, kM + u" x"_s},
        {u"glpat-curto"_s, u"glpat-curto"_s},
        {u"AKIAABCDEFGHIJKLMNOP"_s, kM},
        {u"AKIAABCDEFGHIJKLMNOPQ"_s, u"AKIAABCDEFGHIJKLMNOPQ"_s},
        {u"AIzaabcdefghijklmnopqrst"_s, kM},
        {u"sk-short"_s, u"sk-short"_s},
        // JSON Web Tokens.
        {u"t eyJhbGciOiJI.eyJzdWIiOiIx.c2lnbmF0dXJl fim"_s, u"t "_s + kM + u" fim"_s},
        {u"eyJhbGci.curto.c2lnbmF0dXJl"_s, u"eyJhbGci.curto.c2lnbmF0dXJl"_s},
        // Secret-named fields keep their quotes; bare values stop at , ; } or a line break.
        {u"{\"api_key\": \"abc\\\"def\", \"n\": 1}"_s, u"{\"api_key\": \""_s + kM + u"\", \"n\": 1}"_s},
        {u"senha_do_banco='it''s'"_s, u"senha_do_banco='"_s + kM + u"'"_s},
        {u"x = {\"token\": \"sem fim\nmais"_s, u"x = {\"token\": \""_s + kM + u"\""_s},
        {u"db-password=abc def, depois"_s, u"db-password="_s + kM + u", depois"_s},
        {u"X-Auth-Token: v1; outro=2"_s, u"X-Auth-Token: "_s + kM + u"; outro=2"_s},
        {u"PASSWORD=a}b"_s, u"PASSWORD="_s + kM + u"}b"_s},
        {u"--token=abc"_s, u"--token="_s + kM},
        {u"tokens=abc\npasswords: x"_s, u"tokens=abc\npasswords: x"_s},
        {u"mytoken=abc"_s, u"mytoken=abc"_s},
        // A secret's name closing a camel-case name; one that only begins it is another name.
        {u"dbPassword=abc"_s, u"dbPassword="_s + kM},
        {u"\"apiToken\": \"abc\""_s, u"\"apiToken\": \""_s + kM + u"\""_s},
        {u"tokenCount=3 maxTokens=9"_s, u"tokenCount=3 maxTokens=9"_s},
        {u"DBPassword=abc"_s, u"DBPassword=abc"_s},
        // A YAML block scalar collapses to its key line.
        {u"db:\n  password: |\n    linha1\n    linha2\nnome: x"_s, u"db:\n  password: "_s + kM + u"\nnome: x"_s},
        {u"client_secret: >-\n\tum\nfim"_s, u"client_secret: "_s + kM + u"\nfim"_s},
        {u"secret: |\nfim: 1"_s, u"secret: "_s + kM + u"\nfim: 1"_s},
        // Passwords inside URLs; one of 1 or 2 characters stays.
        {u"git clone https://ana:s3cr3t@git.test/r.git"_s, u"git clone https://ana:"_s + kM + u"@git.test/r.git"_s},
        {u"postgres+ssl://u:abc@db/x"_s, u"postgres+ssl://u:"_s + kM + u"@db/x"_s},
        {u"https://ana:ab@git.test/r"_s, u"https://ana:ab@git.test/r"_s},
        {u"https://ana:a@git.test/r"_s, u"https://ana:a@git.test/r"_s},
        {u"https://git.test/a:b@c"_s, u"https://git.test/a:b@c"_s},
    };
    for (const Caso& c : casos) {
        const QString uma = RedatorDeSegredos::redigir(c.entrada);
        EXPECT_EQ(uma, c.saida) << c.entrada.toStdString();
        EXPECT_EQ(RedatorDeSegredos::redigir(uma), uma) << "twice: " << c.entrada.toStdString();
    }
}

// Texts made to make a backtracking engine crawl come back at once and unchanged.
TEST(RedatorDeSegredos, AdversarialTextsPassWhole) {
    QString hifens;
    for (int i = 0; i < 50'000; ++i)
        hifens += u"a-"_s;
    QString urls = hifens + u"://x"_s;
    QString tokens;
    for (int i = 0; i < 20'000; ++i)
        tokens += u"token-"_s;
    QString jwts;
    for (int i = 0; i < 20'000; ++i)
        jwts += u"-eyJabc"_s;
    jwts += u"."_s;
    for (const QString& t : QStringList{hifens, urls, tokens + u" x"_s, jwts, u"-----BEGIN "_s + QString(100'000, u'a')})
        EXPECT_EQ(RedatorDeSegredos::redigir(t), t);
    EXPECT_EQ(RedatorDeSegredos::redigir(tokens + u"x=1"_s), tokens + u"x="_s + kM);
}

// A long answer as a model writes one: headings, paragraphs with links, lists and code,
// of at least `tamanho` characters, ending with a blank line.
QString respostaLonga(qsizetype tamanho) {
    const QStringList blocos{
        u"## Seção\n\n"_s,
        u"Um parágrafo com **negrito**, `código` e um [link](https://exemplo.com/a), longo o bastante "
        u"para quebrar em duas linhas, e um endereço solto no fim: http://x.test/b?page=2\n\n"_s,
        u"- primeiro item\n- segundo item, com *ênfase* e ünïcødé 🙂\n\n"_s,
        u"```cpp\nint soma(int a, int b) {\n    return a + b; // a: b\n}\n```\n\n"_s,
        u"> Uma citação: curta, de alguém = ninguém.\n\n"_s,
    };
    QString t;
    for (int i = 0; t.size() < tamanho; ++i)
        t += blocos.at(i % blocos.size());
    return t;
}

// Where two long texts first differ, with a little of each from there; empty when equal.
std::string primeiraDiferenca(const QString& a, const QString& b) {
    if (a == b) return {};
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return "at " + std::to_string(i) + ": \"" + a.mid(i, 60).toStdString() + "\" vs \"" +
           b.mid(i, 60).toStdString() + "\"";
}

// Each rule finds its secret in a long answer at the start, in the middle and at the end,
// and leaves the rest of the answer as it was.
TEST(RedatorDeSegredos, SecretsInLongTextsAreRedactedWherever) {
    const QString longo = respostaLonga(200'000);
    struct Caso {
        QString segredo, redigido;
    };
    const QList<Caso> casos{
        {u"Authorization: Bearer abcdefghijklmnopqrstuvwxyz"_s, u"Authorization: "_s + kM},
        {u"use bearer 123456789012 now"_s, u"use bearer "_s + kM + u" now"_s},
        {u"a chave sk-abcdefghijklmnop1234 vazou"_s, u"a chave "_s + kM + u" vazou"_s},
        {u"AKIAABCDEFGHIJKLMNOP e ghp_abcdefghijklmnopqrst"_s, kM + u" e "_s + kM},
        {u"-----BEGIN RSA PRIVATE KEY-----\nMIIE\n-----END RSA PRIVATE KEY-----"_s, kM},
        {u"t eyJhbGciOiJI.eyJzdWIiOiIx.c2lnbmF0dXJl fim"_s, u"t "_s + kM + u" fim"_s},
        {u"db:\n  password: |\n    linha1\n    linha2"_s, u"db:\n  password: "_s + kM},
        {u"{\"api_key\": \"abc\\\"def\", \"n\": 1}"_s, u"{\"api_key\": \""_s + kM + u"\", \"n\": 1}"_s},
        {u"DEPLOY_TOKEN=abc123"_s, u"DEPLOY_TOKEN="_s + kM},
        // Beside a link, and a link of its own among the answer's others.
        {u"veja [aqui](https://exemplo.com/a) e git clone https://ana:s3cr3t@git.test/r.git"_s,
         u"veja [aqui](https://exemplo.com/a) e git clone https://ana:"_s + kM + u"@git.test/r.git"_s},
        {u"GET https://g.test/v1?key=segredo123&alt=sse"_s, u"GET https://g.test/v1?key="_s + kM + u"&alt=sse"_s},
        {u"curl -u ana:s3nha https://a.test e mysql --password s3nha -e 1"_s,
         u"curl -u ana:"_s + kM + u" https://a.test e mysql --password "_s + kM + u" -e 1"_s},
    };
    for (const Caso& c : casos) {
        const QString sep = u"\n\n"_s;
        EXPECT_EQ(primeiraDiferenca(RedatorDeSegredos::redigir(c.segredo + sep + longo), c.redigido + sep + longo), "")
            << "start: " << c.segredo.toStdString();
        EXPECT_EQ(primeiraDiferenca(RedatorDeSegredos::redigir(longo + c.segredo + sep + longo),
                                    longo + c.redigido + sep + longo),
                  "")
            << "middle: " << c.segredo.toStdString();
        EXPECT_EQ(primeiraDiferenca(RedatorDeSegredos::redigir(longo + c.segredo), longo + c.redigido), "")
            << "end: " << c.segredo.toStdString();
    }
    // The answer alone has nothing to redact; with a secret in every paragraph, each goes.
    EXPECT_EQ(primeiraDiferenca(RedatorDeSegredos::redigir(longo), longo), "");
    QString cheio = longo;
    cheio.replace(u"?page=2"_s, u"?token=abc123"_s);
    QString esperado = longo;
    esperado.replace(u"?page=2"_s, u"?token="_s + kM);
    EXPECT_GT(cheio.count(u"?token="_s), 500);
    EXPECT_EQ(primeiraDiferenca(RedatorDeSegredos::redigir(cheio), esperado), "");
}

// A text with a lone half of a surrogate pair (from a cut stream or a broken tool output)
// is redacted as it always was: a rule tried at one place sees nothing when such a half lies
// after that place, and the rules that scan the whole text see nothing in it at all.
TEST(RedatorDeSegredos, TextsWithLoneSurrogatesKeepTheirRedactions) {
    const QString alta(QChar(0xD83D)), baixa(QChar(0xDE42));
    struct Caso {
        QString entrada, saida;
    };
    const QList<Caso> casos{
        {alta + u" password=abc"_s, alta + u" password="_s + kM},
        {alta + u" https://ana:s3cr3t@git.test/r"_s, alta + u" https://ana:"_s + kM + u"@git.test/r"_s},
        {alta + u" chave sk-abcdefghijklmnop1234"_s, alta + u" chave sk-abcdefghijklmnop1234"_s},
        {u"password=abc "_s + baixa, u"password=abc "_s + baixa},
        {u"chave sk-abcdefghijklmnop1234 "_s + alta, u"chave sk-abcdefghijklmnop1234 "_s + alta},
        {u"git clone https://ana:s3cr3t@git.test/r.git "_s + baixa + alta, u"git clone https://ana:s3cr3t@git.test/r.git "_s + baixa + alta},
        {u"t eyJhbGciOiJI.eyJzdWIiOiIx.c2lnbmF0dXJl "_s + alta, u"t eyJhbGciOiJI.eyJzdWIiOiIx.c2lnbmF0dXJl "_s + alta},
        {u"?key=abc "_s + alta, u"?key=abc "_s + alta},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(RedatorDeSegredos::redigir(c.entrada), c.saida) << c.entrada.toStdString();
}

TEST(RedatorDeSegredos, DiagnosticsLosePersonalData) {
    struct Caso {
        QString entrada, saida;
    };
    const QList<Caso> casos{
        {u"de ana.b+x@exemplo.com.br para"_s, u"de [E-MAIL REDIGIDO] para"_s},
        // The separators after the last digit belong to the number.
        {u"ms=1700000000000. fim"_s, u"ms=[TELEFONE REDIGIDO]fim"_s},
        {u"ligue +55 (11) 98765-4321 hoje"_s, u"ligue [TELEFONE REDIGIDO]hoje"_s},
        {u"id 1234567"_s, u"id 1234567"_s},
        {u"cartao 1234567890123456"_s, u"cartao 1234567890123456"_s},
        {u"em /home/ana/proj/a.txt e /Users/Bob/x"_s, u"em [PASTA DO USUÁRIO]/proj/a.txt e [PASTA DO USUÁRIO]/x"_s},
        {u"C:\\Users\\ana\\proj"_s, u"[PASTA DO USUÁRIO]\\proj"_s},
        {u"token=abc"_s, u"token="_s + kM},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(RedatorDeSegredos::sanitizarDiagnostico(c.entrada), c.saida) << c.entrada.toStdString();

    // A member named for a secret loses its value, whatever its shape.
    const Json valor = Json::parse(R"({"b": [1, true, null, "ana@x.io"], "a": {"password": "x"}, "n": 2.5})");
    const Json antes = valor;
    const Json seguro = RedatorDeSegredos::jsonSeguro(valor);
    EXPECT_EQ(valor, antes);
    EXPECT_EQ(seguro.dump(), QString(uR"({"b":[1,true,null,"[E-MAIL REDIGIDO]"],"a":{"password":")"_s + kM +
                                     uR"("},"n":2.5})"_s)
                                 .toStdString());
    EXPECT_EQ(RedatorDeSegredos::codificarDiagnostico(Json::parse(R"({"k": ["token: 1"]})")),
              u"{\n  \"k\": [\n    \"token: "_s + kM + u"\"\n  ]\n}"_s);
}

// The key rule every other module reads names by: the one of the assignments.
TEST(RedatorDeSegredos, KeysNamedForSecretsAndTheirValues) {
    struct Caso {
        const char* chave;
        bool segredo;
    };
    const Caso casos[] = {
        {"token", true},        {"Authorization", true}, {"api-key", true},       {"X_API_KEY", true},
        {"headers.cookie", true}, {"dbPassword", true},  {"senha do banco", true}, {"client_secret", true},
        {"tokens", false},      {"max_tokens", false},   {"tokenizer", false},    {"mytoken", false},
        {"comando", false},     {"", false},             {"---", false},          {"email", false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(RedatorDeSegredos::chaveDeSegredo(QString::fromUtf8(c.chave)), c.segredo) << c.chave;

    // Texts and numbers under such keys become the mark; flags, null, lists and maps are walked;
    // other texts are redacted by shape only (no personal data rules).
    const Json valor = Json::parse(R"({"token": 123, "Senha": "", "ok_token": true, "chaves": {"api_key": null},
        "lista": [{"password": "p"}, "ana@x.io"], "comando": "curl -H 'Authorization: Bearer abcdefghijklmn'",
        "n": 1})");
    const Json r = RedatorDeSegredos::jsonRedigido(valor);
    const std::string m = kM.toStdString();
    EXPECT_EQ(r["token"], m);
    EXPECT_EQ(r["Senha"], m);
    EXPECT_EQ(r["ok_token"], true);
    EXPECT_TRUE(r["chaves"]["api_key"].is_null());
    EXPECT_EQ(r["lista"][0]["password"], m);
    EXPECT_EQ(r["lista"][1], "ana@x.io");
    EXPECT_EQ(r["comando"], "curl -H 'Authorization: " + m);
    EXPECT_EQ(r["n"], 1);
    EXPECT_EQ(RedatorDeSegredos::jsonRedigido(r), r) << "twice";

    // Whether a text still carries a secret: a value already redacted is none.
    EXPECT_TRUE(RedatorDeSegredos::temSegredo(u"{\"token\": \"abc\"}"_s));
    EXPECT_FALSE(RedatorDeSegredos::temSegredo(u"{\"token\": \""_s + kM + u"\"}"_s));
    EXPECT_FALSE(RedatorDeSegredos::temSegredo(u"nada aqui"_s));
}

} // namespace
