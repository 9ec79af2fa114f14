/*
 * Checks publicavel, which decides from the path text alone whether a file may be published. Two
 * tables feed it relative paths next to absolute ones, paths with odd segments and names of
 * credential, database or build files. No file has to exist for these checks.
 */
#include "core/texto/caminhos_publicaveis.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(CaminhosPublicaveis, RelativePathsOutsideSecretsAndNoiseArePublishable) {
    struct Caso {
        QString texto;
        bool esperado;
    };
    // Names match by whole segment, so .git/config is refused while .github/ci.yml passes. An
    // empty path, a doubled slash and a ".." in the middle are refused too.
    const QList<Caso> caminhos = {
        {u"src/app.c"_s, true},
        {u"docs/README.md"_s, true},
        {u"/etc/passwd"_s, false},
        {u"C:/Windows"_s, false},
        {u"c:\\x"_s, false},
        {u"src/../../x"_s, false},
        {u"src//x"_s, false},
        {u".git/config"_s, false},
        {u"app/.env.local"_s, false},
        {u"keys/id_rsa.pub"_s, false},
        {u"conf/server.pem"_s, false},
        {u"my_secrets.txt"_s, false},
        {u"node_modules/a.js"_s, false},
        {u"build/out.txt"_s, false},
        {u"data/app.sqlite"_s, false},
        {u"Credentials.json"_s, false},
        {u".github/ci.yml"_s, true},
        {QString(), false},
    };
    for (const Caso& c : caminhos) {
        SCOPED_TRACE(c.texto.toStdString());
        EXPECT_EQ(caminhos_publicaveis::publicavel(c.texto), c.esperado);
    }
}

TEST(CaminhosPublicaveis, CredentialFilesOfThePersonAreNotPublishable) {
    struct Caso {
        QString caminho;
        bool esperado;
    };
    // Letter case does not matter: Build/x and senhas.KDBX are refused. A leading "./" is fine, a
    // trailing slash is not, and ssh counts with its dot: .ssh/config fails, docs/ssh.md passes.
    const QList<Caso> casos = {
        {u"src/.env.local"_s, false},
        {u"data/app.sqlite"_s, false},
        {u"a//b"_s, false},
        {u"./src/main.c"_s, true},
        {u"config/client_secret.json"_s, false},
        {u"ssh/id_ed25519.pub"_s, false},
        {u"../x"_s, false},
        {u"dir/"_s, false},
        {u"Build/x"_s, false},
        {u"docs/Readme.md"_s, true},
        {u".ssh/config"_s, false},
        {u"home/.netrc"_s, false},
        {u".npmrc"_s, false},
        {u".pypirc"_s, false},
        {u".kube/config"_s, false},
        {u".gnupg/pubring.kbx"_s, false},
        {u"cofre/senhas.KDBX"_s, false},
        {u"docs/ssh.md"_s, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caminho.toStdString());
        EXPECT_EQ(caminhos_publicaveis::publicavel(c.caminho), c.esperado);
    }
}
