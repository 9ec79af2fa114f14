#include "core/permissoes/comando_consulta.h"

#include "apoio/impressao.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(ComandoDeConsulta, ReadOnlyLines) {
    const QString leitura[] = {
        u"rg -n foo src"_s,
        u"rg foo | sort | uniq -c"_s,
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
        u"rg foo | sort | uniq -c > out"_s,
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

// The same command texts come wrapped for PowerShell or the Windows command interpreter.
TEST(ComandoDeConsulta, ShellWrappers) {
    const struct {
        QString linha;
        bool leitura;
    } casos[] = {
        {u"powershell -NoProfile -Command \"Get-ChildItem src\""_s, true},
        {u"pwsh.exe -c 'gci | sort'"_s, true},
        {u"powershell -Command Select-String -Pattern \\\"a b\\\" x.txt"_s, true},
        {u"powershell -Command \"Remove-Item x\""_s, false},
        // An option with a value (or an encoded script) defeats the wrapper: judged whole.
        {u"powershell -ExecutionPolicy Bypass -Command gci"_s, false},
        {u"powershell -EncodedCommand ZwBjAGkA"_s, false},
        {u"powershell -Command \"\""_s, false},
        {u"powershell -Command ''"_s, false},
        {u"cmd /c dir"_s, true},
        {u"cmd.exe /d /c \"type a.txt\""_s, true},
        {u"CMD /c findstr x 'a b'"_s, true},
        {u"cmd /c findstr x a\\b"_s, true},
        {u"cmd /c echo %PATH%"_s, false},
        {u"cmd /c del x"_s, false},
        {u"cmd /c dir > out.txt"_s, false},
        {u"cmd /c dir ^& del x"_s, false},
        {u"cmd /c \"\""_s, false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ComandoDeConsulta::somenteLeitura(c.linha), c.leitura) << c.linha.toStdString();
}

TEST(ComandoDeConsulta, SplittingAndOuterQuotes) {
    const auto posix = ComandoDeConsulta::separar(u"rg 'a b' \"c d\" e\\ f | wc -l && ls \"\""_s);
    ASSERT_TRUE(posix);
    const QList<QStringList> esperado{
        {u"rg"_s, u"a b"_s, u"c d"_s, u"e f"_s}, {u"wc"_s, u"-l"_s}, {u"ls"_s, u""_s}};
    EXPECT_EQ(*posix, esperado);
    // The command interpreter knows neither single quotes nor backslash escapes.
    const auto cmd = ComandoDeConsulta::separar(u"findstr 'a b' c\\ d"_s, true);
    ASSERT_TRUE(cmd);
    const QList<QStringList> esperadoCmd{{u"findstr"_s, u"'a"_s, u"b'"_s, u"c\\"_s, u"d"_s}};
    EXPECT_EQ(*cmd, esperadoCmd);
    EXPECT_FALSE(ComandoDeConsulta::separar(u"echo \"open"_s));
    EXPECT_FALSE(ComandoDeConsulta::separar(u"echo a\\|b"_s));

    EXPECT_EQ(ComandoDeConsulta::semAspasExternasParaTeste(u"  \"a b\"  "_s), u"a b"_s);
    EXPECT_EQ(ComandoDeConsulta::semAspasExternasParaTeste(u"'x'"_s), u"x"_s);
    EXPECT_EQ(ComandoDeConsulta::semAspasExternasParaTeste(u"\"x'"_s), u"\"x'"_s);
    EXPECT_EQ(ComandoDeConsulta::semAspasExternasParaTeste(u"\""_s), u"\""_s);
}

// A reading program is a read only with options of its own list, matched as the programs match
// them: a long option by its whole name or any prefix of it. Options that run a program or write
// a file are never reads, whichever prefix names them; an option the list does not know is not
// proven to read.
TEST(ComandoDeConsulta, OnlyListedOptionsKeepAProgramARead) {
    const struct {
        QString linha;
        bool leitura;
    } casos[] = {
        // git's pager and output options, whole and abbreviated.
        {u"git grep --open-files-in-pager='touch X' a"_s, false},
        {u"git grep --open='touch X' a"_s, false},
        {u"git grep --op=vim a"_s, false},
        {u"git grep -O a"_s, false},
        {u"git log --out=f"_s, false},
        {u"git log --output f"_s, false},
        {u"git diff --ext-diff"_s, false},
        {u"git diff --ext"_s, false},
        {u"git log --show-signature"_s, false},
        {u"git show --textconv HEAD:a"_s, false},
        {u"git log --no-such-option"_s, false},
        {u"git status --porcelain=v2 --untracked-files=all"_s, true},
        {u"git log --oneline -n 5 main..feature -- src"_s, true},
        {u"git log -20 --stat --format=%H"_s, true},
        {u"git log --onel"_s, true},
        {u"git diff --cached --name-only"_s, true},
        {u"git diff --no-ext-diff --no-textconv HEAD"_s, true},
        {u"git grep -n -e foo -- src"_s, true},
        {u"git show HEAD:README.md"_s, true},
        {u"git rev-parse --show-toplevel"_s, true},
        {u"git blame -L 10,20 a.c"_s, true},
        // sort's output file and compressor, whole and abbreviated.
        {u"sort --out=F in.txt"_s, false},
        {u"sort --outp F in.txt"_s, false},
        {u"sort --compress-prog=P -S 100K big.txt"_s, false},
        {u"sort --compress-program P big.txt"_s, false},
        {u"sort -S 100K -k 2,2n -t , big.txt"_s, true},
        {u"sort --rev --numeric in"_s, true},
        // The grep family's pagers and preprocessors.
        {u"ag --pager CMD foo"_s, false},
        {u"ag --pag=CMD foo"_s, false},
        {u"ack --pager=CMD foo"_s, false},
        {u"ack --noenv --pager=CMD foo"_s, false},
        {u"ack --noenv --output='$1' foo"_s, false},
        {u"ack foo"_s, false},
        {u"ack --noenv -i foo src"_s, true},
        {u"ag -i --hidden foo src"_s, true},
        {u"rg --pre sh foo"_s, false},
        {u"rg --pr=sh foo"_s, false},
        {u"rg -z foo"_s, false},
        {u"rg --search-zip foo"_s, false},
        {u"rg -n -g '*.c' -t cpp --max-count 3 foo"_s, true},
        {u"grep -rn --include=*.c -A 3 foo src"_s, true},
        {u"grep -C2 -e foo f"_s, true},
        // Unknown options of programs that only read.
        {u"grep --no-such-option foo f"_s, false},
        {u"cat -Q a"_s, false},
        {u"head -n 5 a && tail -20 b"_s, true},
        {u"ls -la --color=auto --sort=size"_s, true},
        {u"wc -l --files0-from=lista"_s, true},
        {u"file --compile x"_s, false},
        {u"file --comp x"_s, false},
        {u"tree --out x"_s, false},
        {u"find . -name '*.c' -newermt 2024-01-01 -print0"_s, true},
        {u"find . -fprint out"_s, false},
        {u"find . -execdir ls ;"_s, false},
        {u"uniq -f 1 in"_s, true},
        {u"uniq -f 1 in out"_s, false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ComandoDeConsulta::somenteLeitura(c.linha), c.leitura) << c.linha.toStdString();
}

// tree writes a file with -o (and one per folder with -R): never a read.
TEST(ComandoDeConsulta, TreeThatWrites) {
    EXPECT_TRUE(ComandoDeConsulta::somenteLeitura(u"tree -L 2 src"_s));
    EXPECT_TRUE(ComandoDeConsulta::somenteLeitura(u"tree -a -- -o"_s));
    for (const QString l :
         {u"tree -o out.txt"_s, u"tree -ao out.txt"_s, u"tree -R -H . src"_s, u"tree --output=x"_s})
        EXPECT_FALSE(ComandoDeConsulta::somenteLeitura(l)) << l.toStdString();
}
