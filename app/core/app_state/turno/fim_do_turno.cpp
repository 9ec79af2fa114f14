/*
 * Turns the message of a turn into coding metrics along two separate routes: a record written to
 * the app's store, and a JSON body sent to the sync service. Both take their counts from the same
 * message and the same audit of its actions, so a change in how a number is computed belongs in
 * both. Neither calls the other or shares state with it. A failure while writing or sending is
 * logged and goes no further.
 */
#include "core/app_state/turno/fim_do_turno.h"

#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/servicos.h"
#include "core/base/depuracao.h"
#include "core/turno/conclusao_tarefa.h"
#include "core/turno/metricas_coding.h"
#include "data/store.h"
#include "llm/registry.h"
#include "plataforma/plataforma.h"
#include "sync/zu_sync.h"

namespace app_state {

// The message is taken by value and the session by shared_ptr, so both outlive the caller's scope
// while the coroutine is suspended.
QCoro::Task<> registrarMetricasDoTurno(Message m, std::shared_ptr<SessaoDeConversa> sessao) {
    // A message without execution data leaves no record at all.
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
    // A missing count adds zero: 1200 tokens in and none reported out gives 1200.
    r.tokens = m.tokensIn.value_or(0) + m.tokensOut.value_or(0);
    try {
        MetricasCoding metricas(servicos::store());
        co_await metricas.registrar(r);
    } catch (...) {
        depuracao::escrever(QStringLiteral("[metricas-coding] não foi possível gravar: ") +
                            depuracao::textoDoErro(std::current_exception()));
    }
}

Json _corpoDaEvidenciaCoding(const Message& m, const QString& modelo, const ProviderProfile& perfil,
                             qint64 rodadas) {
    const AuditoriaDaTarefa auditoria = ConclusaoDeterministica::auditarAcoes(m.acoes, false);
    const Json* trocas = m.execucao ? json::campo(m.execucao->toJson(), "trocas_de_motor") : nullptr;
    Json corpo = Json::object();
    // Written as a constant, so the consent check must come before this call, as
    // sincronizarEvidenciaCoding does.
    corpo["consent"] = true;
    corpo["platform"] = json::js(plataforma::nome());
    corpo["version"] = json::js(registry::versaoDoApp());
    corpo["build"] = registry::buildDoApp();
    corpo["provider"] = json::js(ConversaAberta::rotuloDoProvedorParaAvaliacao(perfil));
    corpo["model"] = json::js(modelo);
    corpo["status"] = json::js(m.status);
    corpo["tools"] = m.acoes.size();
    corpo["tests"] = auditoria.verificacoes.size();
    corpo["failures"] =
        std::count_if(m.acoes.cbegin(), m.acoes.cend(), [](const AcaoDaIa& a) { return !a.ok(); });
    corpo["fallbacks"] = trocas && trocas->is_array() ? qint64(trocas->size()) : 0;
    corpo["duration_ms"] = m.duracaoMs.value_or(0);
    corpo["turns"] = rodadas;
    corpo["tokens"] = m.tokensIn.value_or(0) + m.tokensOut.value_or(0);
    return corpo;
}

// provedores is held by reference across the awaits and must outlive the coroutine; the other
// arguments are copies.
QCoro::Task<> sincronizarEvidenciaCoding(Provedores& provedores, bool contaConectada, Message m,
                                         QString modelo, ProviderProfile perfil, qint64 rodadas) {
    try {
        // Until preferences are loaded the person's choice is unknown, and that counts as no.
        if (!servicos::store().preferenciasCarregadas() || !servicos::store().metricasCodingSincronizadas())
            co_return;
        if (!contaConectada) co_return;
        // This profile supplies the address and key for sending; perfil only labels who answered
        // the turn.
        const std::optional<ProviderProfile> sync = provedores.provedorDaSincronia();
        if (!sync) co_return;
        const QString chave = co_await provedores.chaveDoPerfil(sync->id);
        if (chave.isEmpty()) co_return;
        const Json corpo = _corpoDaEvidenciaCoding(m, modelo, perfil, rodadas);
        const ZuSync cliente(sync->baseUrl, chave, 20'000);
        co_await cliente.enviarEvidenciaCoding(corpo);
    } catch (...) {
        depuracao::escrever(QStringLiteral("[metricas-coding] envio consentido falhou: ") +
                            depuracao::textoDoErro(std::current_exception()));
    }
}

} // namespace app_state
