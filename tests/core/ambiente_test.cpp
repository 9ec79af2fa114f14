#include "core/ambiente.h"

#include "apoio/impressao.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(FerramentaAusente, NamesTheMissingProgram) {
    struct Caso {
        QString comando;
        QString saida;
        std::optional<QString> esperado;
    };
    const Caso casos[] = {
        // No quoted name: the command line decides.
        {u"rg -n foo"_s, u"bash: line 1: rg: command not found"_s, u"rg"_s},
        {u"FOO=1 sudo env /usr/local/bin/node app.js"_s, u"sudo: command not found here"_s, u"node"_s},
        {u"time C:\\tools\\deno.exe run"_s, u"Command Not Found"_s, u"deno.exe"_s},
        // A quoted name wins over the command line.
        {u"python3 script.py"_s, u"'python3' não é reconhecido como comando interno"_s, u"python3"_s},
        {u"run it"_s, u"O termo \u201Cnpx\u201D: não foi encontrado o termo"_s, u"npx"_s},
        {u"x"_s, u"`g++-12` is not recognized"_s, u"g++-12"_s},
        // A quoted name equal to the whole command line is no better than the line itself.
        {u"  cargo  "_s, u"'cargo' nao e reconhecido"_s, u"cargo"_s},
        // Nothing usable.
        {u"./"_s, u"command not found"_s, std::nullopt},
        {u"FOO=1 sudo"_s, u"command not found"_s, std::nullopt},
        {u""_s, u"command not found"_s, std::nullopt},
        {u"rg -n foo"_s, u"rg: no such file or directory 'x'"_s, std::nullopt},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ambiente::ferramentaAusenteEm(c.comando, c.saida), c.esperado)
            << c.comando.toStdString() << " | " << c.saida.toStdString();
}
