// The debug-output helper: what it writes, and what Qt writes through the program, is redacted
// by the one redactor before it reaches the terminal or a test.

#include "core/base/depuracao.h"

#include "apoio/formas_de_segredo.h"
#include "apoio/impressao.h"
#include "core/texto/redator.h"

#include <QFile>
#include <QTemporaryFile>

#include <gtest/gtest.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString kSegredo = u"Authorization: Bearer abcdefghijklmnop0123"_s;

// What the process writes on its standard error while `corpo` runs.
template <typename F> QString erroPadraoDe(F&& corpo) {
    QTemporaryFile arquivo;
    EXPECT_TRUE(arquivo.open());
    std::fflush(stderr);
    const int antes = ::dup(STDERR_FILENO);
    ::dup2(arquivo.handle(), STDERR_FILENO);
    corpo();
    std::fflush(stderr);
    ::dup2(antes, STDERR_FILENO);
    ::close(antes);
    QFile lido(arquivo.fileName());
    EXPECT_TRUE(lido.open(QIODevice::ReadOnly));
    return QString::fromUtf8(lido.readAll());
}

TEST(Depuracao, LinesAndQtMessagesAreRedactedBeforeTheyAreWritten) {
    const QString marca = QString::fromUtf16(RedatorDeSegredos::kMarca);
    QStringList linhas;
    depuracao::desviarParaTeste([&](const QString& l) { linhas << l; });
    depuracao::escrever(u"[mcp] falhou: "_s + kSegredo);
    depuracao::desviarParaTeste({});
    EXPECT_EQ(linhas, QStringList{u"[mcp] falhou: Authorization: "_s + marca});

    const QString saida = erroPadraoDe([] {
        depuracao::escrever(u"[banco] https://ana:s3cr3t0@db.test/x"_s);
        qWarning().noquote() << u"QNetworkReply: "_s + kSegredo;
    });
    EXPECT_TRUE(saida.contains(u"[banco] https://ana:"_s + marca + u"@db.test/x"_s)) << saida;
    EXPECT_TRUE(saida.contains(u"QNetworkReply: Authorization: "_s + marca)) << saida;
    EXPECT_FALSE(saida.contains(u"s3cr3t0"_s)) << saida;
    EXPECT_FALSE(saida.contains(u"abcdefghijklmnop0123"_s)) << saida;
}

TEST(Depuracao, NoShapeOfSecretReachesTheStandardError) {
    const auto formas = apoio::formasDeSegredo();
    const QString saida = erroPadraoDe([&] {
        for (const apoio::FormaDeSegredo& f : formas) {
            depuracao::escrever(u"[tarefas] "_s + f.texto);
            qWarning().noquote() << f.texto;
        }
    });
    for (const apoio::FormaDeSegredo& f : formas) {
        // Each line is written, redacted, not dropped.
        EXPECT_TRUE(saida.contains(u"[tarefas] "_s + RedatorDeSegredos::redigir(f.texto))) << f.nome;
        EXPECT_FALSE(saida.contains(f.segredo)) << f.nome << ": " << saida;
    }
}

} // namespace
