#include "core/permissoes/comando_consulta.h"

#include "apoio/impressao.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(ComandoDeConsulta, ReadOnlyLines) {
    const QString leitura[] = {
        u"rg -n foo src"_s,
        u"ls -la && cat a.txt"_s,
        u"git -C some/path log"_s,
        u"git branch -a"_s,
        u"/usr/bin/GREP.EXE x"_s,
        u"sort -r in"_s,
        u"uniq in"_s,
        u"uniq -"_s,
        u"uniq -- -in"_s,
        u"echo 'a $HOME `x` > y'"_s,
        u"grep \"a b\" f | wc -l"_s,
        u"git diff -- x"_s,
        u"echo 50$"_s,
    };
    for (const auto& l : leitura)
        EXPECT_TRUE(ComandoDeConsulta::somenteLeitura(l)) << l.toStdString();
    const QString escrita[] = {
        u""_s,
        u"   "_s,
        u"ls && rm x"_s,
        u"git -c x=y log"_s,
        u"git --no-pager log"_s,
        u"git push"_s,
        u"git branch new-name"_s,
        u"git diff --output=file"_s,
        u"git grep -Ovim x"_s,
        u"find . -name x -exec rm {} +"_s,
        u"find . -- -delete"_s,
        u"sort -o out in"_s,
        u"sort -ro out in"_s,
        u"sort /O out in"_s,
        u"uniq in out"_s,
        u"file -C x"_s,
        u"rg --pre=sh x"_s,
        u"cat a > b"_s,
        u"echo \"$HOME\""_s,
        u"echo $(id)"_s,
        u"echo `id`"_s,
        u"echo 'open"_s,
        u"echo %PATH% x"_s,
        u"ls \\; rm"_s,
        u"npm test"_s,
    };
    for (const auto& l : escrita)
        EXPECT_FALSE(ComandoDeConsulta::somenteLeitura(l)) << l.toStdString();
}
