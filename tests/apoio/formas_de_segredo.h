#pragma once

// The shapes of secret every path that stores or shows outside text must hand to the one
// redactor: each written as a person or a command would, with the part that must never stay.

#include <QList>
#include <QString>

namespace apoio {

struct FormaDeSegredo {
    const char* nome;
    QString texto;
    QString segredo;
};

inline QList<FormaDeSegredo> formasDeSegredo() {
    using namespace Qt::StringLiterals;
    return {
        {"bearer header", u"curl -H 'Authorization: Bearer abcdefghijklmnop0123' https://api.test"_s,
         u"abcdefghijklmnop0123"_s},
        {"provider key", u"usa a chave sk-abcdefghijklmnop1234 no deploy"_s, u"abcdefghijklmnop1234"_s},
        {"github token", u"gh auth com ghp_abcdefghijklmnopqrst1234"_s, u"abcdefghijklmnopqrst1234"_s},
        {"gitlab token", u"glab com glpat-abcdefghij0123456789"_s, u"abcdefghij0123456789"_s},
        {"assignment", u"deploy com password=hunter2secret; depois"_s, u"hunter2secret"_s},
        {"camel-case name", u"config dbPassword: hunter3secret"_s, u"hunter3secret"_s},
        {"password in an address", u"git clone https://ana:s3cr3tpw@git.test/r.git"_s, u"s3cr3tpw"_s},
        {"key in a query", u"GET https://api.test/v1?token=abc123secret&x=1"_s, u"abc123secret"_s},
        {"web token", u"sessão eyJhbGciOiJIUzI1.eyJzdWIiOiIxMjM0.c2lnbmF0dXJlMDA ativa"_s,
         u"c2lnbmF0dXJlMDA"_s},
    };
}

} // namespace apoio
