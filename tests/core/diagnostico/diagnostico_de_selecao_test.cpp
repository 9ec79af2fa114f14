#include "core/diagnostico/diagnostico_de_selecao.h"
#include "apoio/diagnosticos_de_teste.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(DiagnosticoDeSelecao, SnapshotOnlyForSelectionErrorsWithTheirStack) {
    apoio::refazerDiagnosticos();
    DiagnosticoDeSelecao::abriuDelegado();
    DiagnosticoDeSelecao::iniciouLimpeza(3);
    const QString pilhaDaSelecao =
        u"#0 DelegadoDeSelecaoSeguro::limpar() at app/ui/mensagem/selecao_segura.cpp:120"_s;
    const QString outraPilha = u"#0 Db::upsertMessage() at app/data/db.cpp:88"_s;
    const struct {
        const char* nome;
        QString erro;
        std::optional<QString> pilha;
        bool fotografa;
    } casos[] = {
        {"nulo na seleção", u"Null check operator used on a null value"_s, pilhaDaSelecao, true},
        {"lista mudou no meio", u"Concurrent modification during iteration"_s, pilhaDaSelecao, true},
        {"índice fora", u"RangeError: index out of range"_s, pilhaDaSelecao, true},
        {"nulo fora da seleção", u"Null check operator used on a null value"_s, outraPilha, false},
        {"sem pilha", u"Null check operator used on a null value"_s, std::nullopt, false},
        {"outro erro na seleção", u"disk full"_s, pilhaDaSelecao, false},
    };
    for (const auto& c : casos) {
        const auto r = DiagnosticoDeSelecao::paraFalha(c.erro, c.pilha);
        EXPECT_EQ(r.has_value(), c.fotografa) << c.nome;
        if (!r) continue;
        EXPECT_EQ(r->contadores.size(), 7) << c.nome;
        EXPECT_EQ(r->contadores.value(u"delegados_ativos"_s), 1);
        EXPECT_EQ(r->contadores.value(u"limpezas_em_andamento"_s), 1);
        EXPECT_EQ(r->contadores.value(u"filhos_ultimo_inicio"_s), 3);
    }
    apoio::refazerDiagnosticos();
}

} // namespace
