#include "core/app_state/turno/fim_do_turno.h"

#include "core/base/depuracao.h"
#include "core/turno/conclusao_tarefa.h"
#include "core/turno/metricas_coding.h"

namespace app_state {

QCoro::Task<> registrarMetricasDoTurno(Message m, std::shared_ptr<SessaoDeConversa> sessao) {
    if (!m.execucao) co_return;
    const AuditoriaDaTarefa auditoria = ConclusaoDeterministica::auditarAcoes(m.acoes, false);
    MetricasCoding::Registro r;
    r.custoCentavos = sessao->custoCentavos;
    r.duracaoMs = m.duracaoMs.value_or(0);
    r.falhas = std::count_if(m.acoes.cbegin(), m.acoes.cend(), [](const AcaoDaIa& a) { return !a.ok(); });
    const Json* trocas = json::campo(m.execucao->toJson(), "trocas_de_motor");
    r.fallbacks = trocas && trocas->is_array() ? qint64(trocas->size()) : 0;
    r.ferramentas = m.acoes.size();
    r.rodadas = sessao->rodadas;
    r.status = m.status;
    r.testes = auditoria.verificacoes.size();
    r.tokens = m.tokensIn.value_or(0) + m.tokensOut.value_or(0);
    try {
        co_await MetricasCoding::instance().registrar(r);
    } catch (...) {
        depuracao::escrever(QStringLiteral("[metricas-coding] não foi possível gravar: ") +
                            depuracao::textoDoErro(std::current_exception()));
    }
}

} // namespace app_state
