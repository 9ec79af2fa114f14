#include "core/terminal/seguranca_coding.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(VarreduraDoDisco, ScansFromARootFolderAreWarned) {
    const QString aviso = u"Este comando varre o disco inteiro a partir da raiz. Numa máquina com trabalho rodando "
                          u"isso leva minutos e prende a conversa. Diga em qual pasta procurar — normalmente a do "
                          u"projeto — e rode de novo."_s;
    for (const char16_t* sim : {u"find / -name x", u"GREP -r todo /home", u"ls /", u"  du -sh /var  ", u"rg x /Users",
                                u"ls C:\\", u"fd x C:", u"cd x && find /etc -name y", u"grep -r a\t/proc"})
        EXPECT_EQ(seguranca_coding::varreduraDoDiscoInteiro(QString::fromUtf16(sim)), aviso)
            << QString::fromUtf16(sim).toStdString();
    // Folder names are case-sensitive, the tool must be a whole word, the folder a whole argument.
    for (const char16_t* nao : {u"grep -r todo /HOME", u"findings /", u"dir C:\\", u"find /Users/pessoa -name x",
                                u"find . -name x", u"ls", u"echo /", u"", u"   ", u"ls /home/", u"ls C:\\\\",
                                u"cat /etc/hosts", u"ls ./"})
        EXPECT_FALSE(seguranca_coding::varreduraDoDiscoInteiro(QString::fromUtf16(nao)))
            << QString::fromUtf16(nao).toStdString();
}
