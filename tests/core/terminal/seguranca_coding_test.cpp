/*
 * Passes command lines as plain text to varreduraDoDiscoInteiro and checks which ones bring back
 * its warning; none of them is run. Two tables must give the exact warning and a third must give
 * an empty result, so a change to the matching has to satisfy both sides at once.
 */
#include "core/terminal/seguranca_coding.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(VarreduraDoDisco, ScansFromARootFolderAreWarned) {
    // Compared whole with the result, so rewording the warning means changing it here too.
    const QString aviso = u"Este comando varre o disco inteiro a partir da raiz. Numa máquina com trabalho rodando "
                          u"isso leva minutos e prende a conversa. Diga em qual pasta procurar — normalmente a do "
                          u"projeto — e rode de novo."_s;
    for (const char16_t* sim : {u"find / -name x", u"GREP -r todo /home", u"ls /", u"  du -sh /var  ", u"rg x /Users",
                                u"ls C:\\", u"fd x C:", u"cd x && find /etc -name y", u"grep -r a\t/proc"})
        EXPECT_EQ(seguranca_coding::varreduraDoDiscoInteiro(QString::fromUtf16(sim)), aviso)
            << QString::fromUtf16(sim).toStdString();
    // The same folders written otherwise: quoted, with trailing slashes, or a glob over them.
    for (const char16_t* sim :
         {u"find /home/ -name x", u"find /* -name x", u"du -sh /usr/*", u"find '/' -name x",
          u"find \"/\" -name x", u"ls //", u"ls /home/", u"grep -r x '/etc/'", u"du -sh /*/",
          u"find /home/*/ -name x", u"find \"/var\"/ -name x"})
        EXPECT_EQ(seguranca_coding::varreduraDoDiscoInteiro(QString::fromUtf16(sim)), aviso)
            << QString::fromUtf16(sim).toStdString();
    // Folder names are case-sensitive, the tool must be a whole word, the folder a whole argument.
    for (const char16_t* nao :
         {u"grep -r todo /HOME", u"findings /", u"dir C:\\", u"find /Users/pessoa -name x", u"find . -name x",
          u"ls", u"echo /", u"", u"   ", u"ls C:\\\\", u"cat /etc/hosts", u"ls ./", u"ls /home/pessoa/",
          u"du -sh /usr/lib/*", u"find '/Users/pessoa' -name x", u"ls ./*", u"find '/HOME/' -name x"})
        EXPECT_FALSE(seguranca_coding::varreduraDoDiscoInteiro(QString::fromUtf16(nao)))
            << QString::fromUtf16(nao).toStdString();
}
