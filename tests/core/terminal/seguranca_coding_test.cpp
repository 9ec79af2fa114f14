#include "core/terminal/seguranca_coding.h"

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
        {u"https://mcp.test/s?TOKEN=abc#frag"_s, u"https://mcp.test/s?TOKEN="_s + kM + u"#frag"_s},
        // A key already redacted by its own pattern is not redacted twice.
        {u"?key=AIzaSyAbcdefghijklmnopqrstuvwxyz0123456"_s, u"?key="_s + kM},
        // A password before the host.
        {u"falhou: https://ana:s3nha@mcp.test/x"_s, u"falhou: https://ana:"_s + kM + u"@mcp.test/x"_s},
        // Keys on a command line: headers, a user's password, options and variables named
        // for a secret.
        {u"curl -H \"Authorization: Basic dXNlcjpwYXNz\" https://a.test"_s,
         u"curl -H \"Authorization: Basic "_s + kM + u"\" https://a.test"_s},
        {u"curl -H 'X-Api-Key: abc123' https://a.test"_s,
         u"curl -H 'X-Api-Key: "_s + kM + u"' https://a.test"_s},
        {u"curl -u ana:s3nha https://a.test"_s, u"curl -u ana:"_s + kM + u" https://a.test"_s},
        {u"mysql --password=s3nha -e 'select 1'"_s, u"mysql --password="_s + kM + u" -e 'select 1'"_s},
        {u"DEPLOY_TOKEN=abc123 ./deploy.sh"_s, u"DEPLOY_TOKEN="_s + kM + u" ./deploy.sh"_s},
        // Nothing secret: unchanged.
        {u"https://mcp.test/s?page=2&monkey=1"_s, u"https://mcp.test/s?page=2&monkey=1"_s},
        {u"Exception: boom"_s, u"Exception: boom"_s},
        {u"curl -u ana https://a.test/x?page=2"_s, u"curl -u ana https://a.test/x?page=2"_s},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(RedatorDeSegredos::redigir(c.entrada), c.saida) << c.entrada.toStdString();
}

} // namespace
