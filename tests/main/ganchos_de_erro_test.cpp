/*
 * Tests that a toolkit error and a failed atomic write both end up as lines of the local log, by
 * triggering each one and reading the log file back.
 */
#include "core/app_state/servicos.h"
#include "main/ganchos_de_erro.h"

#include "core/base/arquivo_atomico.h"
#include "core/diagnostico/log_local.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {
// Waits for the log's pending writes before reading. A file that cannot be opened gives an empty
// list, and the empty piece after the last line break is skipped.
QList<Json> linhasDoLog() {
    servicos::log().esperarTudoParaTeste();
    QFile f(QDir(LogLocal::_pasta()).filePath(u"lumora.jsonl"_qs));
    QList<Json> r;
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& l : f.readAll().split('\n'))
            if (!l.isEmpty()) r << json::ler(l);
    return r;
}
} // namespace

TEST(GanchosDeErro, ToolkitErrorsAndAtomicWriteFailuresReachTheLocalLog) {
    ganchos_de_erro::registrarErroDoToolkitParaTeste(u"Bad state: quebrou"_qs, u"#0 algum_lugar"_qs);
    ganchos_de_erro::instalar();
    ASSERT_TRUE(ArquivoAtomico::relator);
    ArquivoAtomico::relator(u"arquivo_atomico_falhou"_qs, Json{{"destino", "x.json"}});
    const QList<Json> linhas = linhasDoLog();
    ASSERT_GE(linhas.size(), 2);
    // Counted from the end, because the file may already hold lines from earlier in the run.
    const Json& qt = linhas[linhas.size() - 2];
    EXPECT_EQ(qt["evento"], "qt_erro_nao_tratado");
    EXPECT_EQ(qt["nivel"], "erro");
    EXPECT_EQ(qt["dados"]["erro"], "Bad state: quebrou");
    EXPECT_EQ(qt["dados"]["pilha"], "#0 algum_lugar");
    EXPECT_EQ(linhas.last()["evento"], "arquivo_atomico_falhou");
    EXPECT_EQ(linhas.last()["dados"]["destino"], "x.json");
    EXPECT_FALSE(ganchos_de_erro::pilha().isEmpty());
    // The reporter is static, so it would otherwise outlive this case.
    ArquivoAtomico::relator = {};
}
