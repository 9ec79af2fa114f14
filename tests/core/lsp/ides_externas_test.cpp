// External editors: found by command name through "which", their arguments, and opening
// one detached.

#include "core/lsp/ides_externas.h"

#include "apoio/programas_falsos.h"
#include "apoio/tarefa.h"

#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(IdesExternas, EditorsOnThePathAreFoundOnceWithTheirArguments) {
    apoio::ProgramasFalsos falsos;
    const QByteArray antes = qgetenv("PATH");
    const QString which = QStandardPaths::findExecutable(u"which"_s);
    ASSERT_FALSE(which.isEmpty());
    falsos.ligar(which);
    falsos.ligar(QStandardPaths::findExecutable(u"sh"_s));
    const QString registro = falsos.pasta() + u"/abertos.txt"_s;
    falsos.criar(u"zed"_s, "echo \"$@\" >> '" + registro.toUtf8() + "'");
    falsos.criar(u"cursor"_s, "exit 0");
    falsos.soEstesNoPath();
    qputenv("LUMORA_TESTE_EDITOR", falsos.pasta().toUtf8());

    const QList<IdeExterna> ides = apoio::aguardar(IdeExternas::detectar());
    ASSERT_EQ(ides.size(), 2);
    EXPECT_EQ(ides[0].id, u"cursor"_s);
    EXPECT_EQ(ides[0].lancador, falsos.pasta() + u"/cursor"_s);
    EXPECT_TRUE(ides[0].aceitaJanelaEPosicao);
    EXPECT_EQ(ides[1].nome, u"Zed"_s);
    EXPECT_EQ(ides[0].argumentosPara(std::nullopt, u"/p"_s), (QStringList{u"--reuse-window"_s, u"/p"_s}));
    EXPECT_EQ(ides[1].argumentosPara(u"/p/a.c"_s, u"/p"_s), (QStringList{u"/p"_s, u"/p/a.c"_s}));
    EXPECT_EQ(ides[0].argumentosPara(u"/p/a.c"_s, u"/p"_s),
              (QStringList{u"--reuse-window"_s, u"/p"_s, u"--goto"_s, u"/p/a.c"_s}));

    // Places with environment references; a missing program is not found.
    EXPECT_EQ(apoio::aguardar(IdeExternas::resolverParaTeste({u"%LUMORA_TESTE_EDITOR%/zed"_s})),
              falsos.pasta() + u"/zed"_s);
    EXPECT_EQ(apoio::aguardar(IdeExternas::resolverParaTeste({u"%NAO_DEFINIDA%"_s, u"nao-existe"_s})),
              std::nullopt);

    ides[1].abrir(u"/p/a.c"_s, u"/p"_s);
    EXPECT_TRUE(apoio::girarAte([&] { return QFile(registro).size() > 0; }));
    QFile f(registro);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("/p /p/a.c\n"));
    qputenv("PATH", antes);
}
