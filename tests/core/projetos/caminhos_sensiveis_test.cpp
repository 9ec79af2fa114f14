// The project-relative path rules: the normal form of a relative path, the sensitive names,
// and the one rule shared by mentions, reference reads and the executor channel's review.

#include "core/projetos/arquivos_do_executor.h"

#include "core/base/json.h"
#include "core/checkpoints/checkpoints_comandos.h"
#include "core/texto/caminhos_publicaveis.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

std::optional<QString> normal(const QString& c) {
    try {
        return ArquivosDoExecutor::normalizarRelativo(c);
    } catch (const json::ErroDeFormato&) {
        return std::nullopt;
    }
}

} // namespace

TEST(ArquivosDoExecutor, RelativePathsAreNormalisedOrRefused) {
    struct Caso {
        QString entrada;
        std::optional<QString> esperado;
    };
    const QList<Caso> casos = {
        {u"  src\\\\app//main.c "_s, u"src/app/main.c"_s},
        {u"   "_s, QString()},
        {QString(), QString()},
        {u"a/"_s, u"a"_s},
        {u"/etc/passwd"_s, std::nullopt},
        {u"\\\\servidor\\x"_s, std::nullopt},
        {u"C:/x"_s, std::nullopt},
        {u"z:x"_s, std::nullopt},
        {u"a/../b"_s, std::nullopt},
        {u"./a"_s, std::nullopt},
        {u"a/"_s + QString(256, u'x'), std::nullopt},
        {u"a/"_s + QString(255, u'x'), u"a/"_s + QString(255, u'x')},
        {QString(1025, u'a'), std::nullopt},
        {u"a"_s + QChar(u'\0') + u"b"_s, std::nullopt},
        {u"//"_s, std::nullopt},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.entrada.left(40).toStdString());
        EXPECT_EQ(normal(c.entrada), c.esperado);
    }
}

TEST(ArquivosDoExecutor, OneRuleOfSensitiveNamesServesReviewAndMentions) {
    struct Caso {
        QString caminho;
        bool sensivel;
    };
    const QList<Caso> casos = {
        // Credentials folders and key files, by segment, any letter case.
        {u".ssh/config"_s, true},           {u"home/.SSH/known_hosts"_s, true}, {u".aws/credentials"_s, true},
        {u".azure/x"_s, true},              {u".kube/config"_s, true},          {u".gnupg/pubring.kbx"_s, true},
        {u".git/config"_s, true},           {u"keys/id_rsa.pub"_s, true},       {u"id_ecdsa"_s, true},
        {u"conf/credentials.yml"_s, true},  {u"credenciais.txt"_s, true},       {u".netrc"_s, true},
        {u".npmrc"_s, true},                {u".pypirc"_s, true},               {u".git-credentials"_s, true},
        {u"app/.env"_s, true},              {u"app/.env.local"_s, true},        {u"cert/server.PEM"_s, true},
        {u"a.kdbx"_s, true},                {u"x.p12"_s, true},                 {u"android/release.jks"_s, true},
        // What the mention rule also kept private now holds for the review too.
        {u"data/app.sqlite"_s, true},       {u"local.db"_s, true},              {u"config/client_secret.json"_s, true},
        {u".claude/settings.json"_s, true}, {u"auth.json"_s, true},
        // Names a command checkpoint once copied, as its own list read them differently.
        {u"app/.envrc"_s, true},            {u"my_secret.txt"_s, true},         {u"keys/id_rsa2"_s, true},
        {u"local.properties"_s, true},      {u"db/dev.SQLITE"_s, true},
        // Names that merely contain "env" or "key", and build trees, are not sensitive.
        {u"src/environment.ts"_s, false},   {u"docs/keyboard.md"_s, false},     {u"monkey.txt"_s, false},
        {u"build/out.txt"_s, false},        {u"node_modules/a.js"_s, false},    {u".github/ci.yml"_s, false},
        {u".key"_s, false},                 {QString(), false},                 {u"src/main.c"_s, false},
        {u"docs/ssh.md"_s, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caminho.toStdString());
        EXPECT_EQ(ArquivosDoExecutor::sensivel(c.caminho), c.sensivel);
        // A sensitive path is never publishable; the mention rule adds only its own noise
        // (dependency and build trees) on top.
        if (c.sensivel) EXPECT_FALSE(caminhos_publicaveis::publicavel(c.caminho));
        // The executor channel's reads and a command checkpoint's copies keep out the same
        // paths, and only those (the checkpoint also refuses the empty path).
        if (c.sensivel) EXPECT_FALSE(ArquivosDoExecutor::textoPermitido(c.caminho));
        if (!c.caminho.isEmpty())
            EXPECT_EQ(CheckpointsComandos::caminhoSeguro(c.caminho).has_value(), !c.sensivel);
    }
}
