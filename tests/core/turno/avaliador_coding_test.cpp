#include "core/turno/avaliador_coding.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The six cases run against the program's own redactor, classifier and audit, in a fixed
// order, and on this build every one of them holds; their JSON form counts them.
TEST(AvaliadorCoding, SixReproducibleCasesPassInOrderAndCountThemselves) {
    const ResultadoAvaliacoesCoding r = AvaliadorCoding::executar();
    const QStringList esperados{u"Segredos de API"_s,     u"Comando somente leitura"_s,
                                u"Comando destrutivo"_s,  u"Escopo de rede"_s,
                                u"Conclusão sem teste"_s, u"Conclusão verificada"_s};
    ASSERT_EQ(r.casos.size(), esperados.size());
    for (qsizetype i = 0; i < r.casos.size(); ++i) {
        SCOPED_TRACE(r.casos[i].nome.toStdString());
        EXPECT_EQ(r.casos[i].nome, esperados[i]);
        EXPECT_TRUE(r.casos[i].passou) << r.casos[i].detalhe.toStdString();
        EXPECT_FALSE(r.casos[i].detalhe.isEmpty());
    }
    const Json j = r.toJson();
    EXPECT_EQ(j.value("aprovados", 0), 6);
    EXPECT_EQ(j.value("total", 0), 6);
    EXPECT_EQ(j.value("passou", false), true);
    // Running twice changes nothing: it keeps no state and writes nothing.
    EXPECT_EQ(AvaliadorCoding::executar().toJson(), j);
}
