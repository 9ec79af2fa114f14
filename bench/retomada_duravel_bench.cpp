// The durable journal of a turn's tool calls grows with every call, and the message with its
// record is saved before and after each one. Measured at 100, 500, 1,000 and 2,000 entries
// whose outputs are at the stored cap of 2,000 characters: one call's journal steps alone,
// the record's stored text, and the two saves of one call into a real database file. The
// steps change the record in place (the whole-journal rewrite they replaced is measured
// beside them), and a save writes the journal in parts (data/diario_em_partes.h), so both
// should cost the same at every length; a save that wrote the record whole cost 6 ms at 100
// entries and 150 ms at 2,000.

#include "apoio/banco_de_teste.h"
#include "core/app_state/servicos.h"
#include "core/ferramentas/catalogo.h"
#include "core/registros/execucao_tarefa.h"
#include "core/registros/models.h"
#include "core/tarefas/retomada_duravel.h"
#include "core/turno/conclusao_tarefa.h"
#include "data/db.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

PedidoFerramenta pedido(int i) {
    PedidoFerramenta p;
    p.id = QStringLiteral("call_%1").arg(i);
    p.nome = QStringLiteral("rodar_comando");
    p.argumentos = Json{{"comando", QStringLiteral("make -j8 test TARGET=%1").arg(i).toStdString()}};
    return p;
}

RespostaFerramenta resposta(const PedidoFerramenta& p) {
    RespostaFerramenta r;
    r.id = p.id;
    r.nome = p.nome;
    r.ok = true;
    r.rotulo = QStringLiteral("Rodou make");
    r.saida = QStringLiteral("compilando módulo 0042 de 9000: ok, 13 avisos\n").repeated(44).left(2'000);
    return r;
}

// A turn's answer whose journal holds `n` finished calls.
Message mensagemComDiario(int n) {
    Message m(QStringLiteral("m-diario"), QStringLiteral("c-diario"), QStringLiteral("assistant"),
              {ContentPart::text(QStringLiteral("Trabalhando."))}, 1, 1);
    m.status = QStringLiteral("streaming");
    m.execucao = ConclusaoDeterministica::iniciarPorAlteracao(1, QStringLiteral("corrija os testes"));
    for (int i = 0; i < n; ++i) {
        const PedidoFerramenta p = pedido(i);
        retomada_duravel::iniciarNoDiario(*m.execucao, p, 1'000 + i, QStringLiteral("Rodando make"),
                                          ferramentas::chamadaTemEfeito(p));
        retomada_duravel::concluirNoDiario(*m.execucao, p, resposta(p), 1'000 + i,
                                           ferramentas::chamadaTemEfeito(p));
    }
    return m;
}

// One call's steps in the record: started, then concluded.
void BM_ChamadaNoDiario(benchmark::State& estado) {
    Message m = mensagemComDiario(int(estado.range(0)));
    int i = int(estado.range(0));
    for (auto _ : estado) {
        const PedidoFerramenta p = pedido(i++);
        retomada_duravel::iniciarNoDiario(*m.execucao, p, 5'000, QStringLiteral("Rodando make"),
                                          ferramentas::chamadaTemEfeito(p));
        retomada_duravel::concluirNoDiario(*m.execucao, p, resposta(p), 5'001,
                                           ferramentas::chamadaTemEfeito(p));
    }
}

// What the same step cost when it rewrote the whole journal, for comparison: read every entry,
// append, write the list back and put the record in its stored form twice.
void BM_ChamadaNoDiarioReescrevendo(benchmark::State& estado) {
    Message m = mensagemComDiario(int(estado.range(0)));
    int i = int(estado.range(0));
    for (auto _ : estado) {
        const PedidoFerramenta p = pedido(i++);
        RegistroDoDiario e;
        e.id = p.id;
        e.assinatura = retomada_duravel::assinaturaDuravel(p);
        e.ferramenta = p.nome;
        e.rotulo = QStringLiteral("Rodando make");
        e.estado = QStringLiteral("iniciada");
        e.iniciouEm = 5'000;
        QList<RegistroDoDiario> diario = m.execucao->diario();
        diario << e;
        m.execucao->definirDiario(diario);
        m.execucao->definir("atualizada_em", 5'000);
        diario = m.execucao->diario();
        diario.last().estado = QStringLiteral("concluida");
        diario.last().ok = true;
        diario.last().saida = resposta(p).saida;
        m.execucao->definirDiario(diario);
        m.execucao->definir("atualizada_em", 5'001);
    }
}

// The message's stored row (the record's JSON text among its columns).
void BM_LinhaDaMensagem(benchmark::State& estado) {
    const Message m = mensagemComDiario(int(estado.range(0)));
    for (auto _ : estado)
        benchmark::DoNotOptimize(m.toRow());
    estado.counters["bytes_do_registro"] = double(json::texto(m.execucao->toJson()).toUtf8().size());
}

// One call as the turn runs it: journal step and save, twice, into the database file.
void BM_ChamadaGravada(benchmark::State& estado) {
    Message m = mensagemComDiario(int(estado.range(0)));
    QCoro::waitFor(servicos::db().upsertMessage(m));
    int i = int(estado.range(0));
    for (auto _ : estado) {
        const PedidoFerramenta p = pedido(i++);
        retomada_duravel::iniciarNoDiario(*m.execucao, p, 5'000, QStringLiteral("Rodando make"),
                                          ferramentas::chamadaTemEfeito(p));
        QCoro::waitFor(servicos::db().upsertMessage(m));
        retomada_duravel::concluirNoDiario(*m.execucao, p, resposta(p), 5'001,
                                           ferramentas::chamadaTemEfeito(p));
        QCoro::waitFor(servicos::db().upsertMessage(m));
    }
}

} // namespace

BENCHMARK(BM_ChamadaNoDiario)
    ->Arg(100)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChamadaNoDiarioReescrevendo)
    ->Arg(100)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinhaDaMensagem)
    ->Arg(100)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChamadaGravada)
    ->Arg(100)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir pasta;
    apoio::reiniciarBanco({pasta.path(), 5000});
    Conversation conversa(QStringLiteral("c-diario"), QStringLiteral("Diário"), QStringLiteral("p"),
                          QStringLiteral("m"), 1, 1, QString());
    QCoro::waitFor(servicos::db().upsertConversation(conversa));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    apoio::reiniciarBanco();
    return 0;
}
