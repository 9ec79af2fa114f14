// The orderly shutdown of the central state object.

#include "core/app_state/app_state.h"
#include "core/app_state/canal_executor/canal_do_executor.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/religador/religador.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/sessoes_do_turno.h"

#include "core/app_state/envio/sessao_de_conversa.h"
#include "core/app_state/trabalhadores/trabalhadores_da_conversa.h"
#include "core/automacoes/automacoes.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/relogio.h"
#include "core/diagnostico/falha_de_sync.h"
#include "core/diagnostico/log_local.h"
#include "core/mcp/mcp.h"
#include "core/projetos/projeto.h"
#include "core/tarefas/tarefas.h"
#include "core/terminal/conexao_automatica.h"
#include "core/terminal/terminal.h"
#include "data/db.h"
#include "data/store.h"
#include "equipe/coordenador_equipes.h"
#include "sync/zu_sync.h"

#include <QCoro/QCoroFuture>
#include <cmath>
#include <limits>

namespace {

// The wait for running answers lasts about 10 seconds at most, checked every 50 ms, so roughly 200
// checks before shutdown goes on without them.
constexpr qint64 kEsperaDosFluxosMs = 10'000;
constexpr qint64 kPassoDosFluxosMs = 50;

int sessoesGerando(const QHash<QString, std::shared_ptr<SessaoDeConversa>>& sessoes) {
    int n = 0;
    for (const auto& s : sessoes)
        if (s->gerando) ++n;
    return n;
}

QCoro::Task<> registrarNoLog(QString evento, QString nivel, Json dados) {
    co_await servicos::log().registrar(evento, nivel, dados);
}

// Short form for events without data, at level "info". It is no coroutine itself: it hands back
// the one it started, with the arguments moved into its parameters.
QCoro::Task<> registrarNoLog(QString evento) {
    return registrarNoLog(std::move(evento), QStringLiteral("info"), Json::object());
}

} // namespace

// Builds the list of named steps first and runs it at the end. The order carries the dependencies:
// sources of new work stop first, then turns end and their writes drain, then tasks, servers and
// terminals close.
QCoro::Task<> AppState::encerrar() {
    // Set before any wait, so a second call returns at once; it does not wait for the first
    // shutdown to finish.
    if (_encerrando) co_return;
    _encerrando = true;

    // Every step runs even when an earlier one failed, so servers, terminals and the
    // database are never left open by an unrelated failure; the database closes last.
    std::vector<assincrono::Passo> passos;
    // A coroutine lambda keeps its captures in the lambda object, not in the coroutine's frame, so
    // each step must stay in the list until it has finished.
    passos.emplace_back(QStringLiteral("conexoes_automaticas"), [this]() -> QCoro::Task<> {
        _religador->pararConexoesAutomaticas();
        co_return;
    });
    passos.emplace_back(QStringLiteral("religador_e_filas"), [this]() -> QCoro::Task<> {
        _religador->pararReligador();
        envio().esquecerFilasCompartilhadas();
        co_return;
    });
    passos.emplace_back(QStringLiteral("missoes"), [this]() -> QCoro::Task<> {
        // From here on, mission changes caused by the stopping turns and tasks no longer call back
        // into this object.
        disconnect(&servicos::missoesLongas(), &MissoesLongas::mudou, this, nullptr);
        co_return;
    });
    passos.emplace_back(QStringLiteral("log_inicio"),
                        [] { return registrarNoLog(QStringLiteral("encerramento_inicio")); });
    passos.emplace_back(QStringLiteral("temporizadores"), [this]() -> QCoro::Task<> {
        for (const auto& s : std::as_const(_sessoesDoTurno->sessoes()))
            _sessoesDoTurno->cancelarTemporizadoresDaSessao(s);
        _sessaoDaConta->pararTemporizadores();
        _trabalhadores->pararPulsos();
        _canalExecutor->parar();
        co_return;
    });
    passos.emplace_back(QStringLiteral("eventos"), [this] { return _sessaoDaConta->encerrarEventos(); });
    passos.emplace_back(QStringLiteral("turnos"), [this]() -> QCoro::Task<> {
        // Missions are not stopped: they resume on the next start.
        const QStringList ids = _sessoesDoTurno->sessoes().keys();
        // Walks a copy of the keys, so stopping a turn may change the sessions without upsetting
        // the loop.
        for (const QString& id : ids)
            _sessoesDoTurno->pararEm(id, false);
        co_return;
    });
    // The previous step only asked the turns to stop; this one gives them time to end. With
    // nothing generating it finishes without waiting.
    passos.emplace_back(QStringLiteral("fluxos"), [this]() -> QCoro::Task<> {
        const qint64 prazo = relogio::agoraMs() + kEsperaDosFluxosMs;
        while (sessoesGerando(_sessoesDoTurno->sessoes()) > 0 && relogio::agoraMs() < prazo)
            co_await relogio::esperar(kPassoDosFluxosMs);
        // Counted again because the loop also ends at the deadline. Sessions still generating are
        // logged as a warning with their number, and the remaining steps run all the same.
        const int vivos = sessoesGerando(_sessoesDoTurno->sessoes());
        if (vivos == 0) co_return;
        Json dados = Json::object();
        dados["quantidade"] = vivos;
        const QString evento = QStringLiteral("encerramento_stream_pendente");
        const QString nivel = QStringLiteral("aviso");
        co_await registrarNoLog(evento, nivel, std::move(dados));
    });
    // Comes after the wait, so writes queued by the turns as they ended are drained too.
    passos.emplace_back(QStringLiteral("persistencia"),
                        [this] { return _sessoesDoTurno->drenarPersistenciaPendente(); });
    passos.emplace_back(QStringLiteral("equipes"),
                        [] { return servicos::coordenadorEquipes().aguardarPendencias(); });
    passos.emplace_back(QStringLiteral("tarefas"), [] { return servicos::tarefas().pararTudo(); });
    passos.emplace_back(QStringLiteral("automacoes"), [] { return servicos::automacoes().encerrar(); });
    passos.emplace_back(QStringLiteral("mcp"), [] { return servicos::mcp().fecharTodos(); });
    passos.emplace_back(QStringLiteral("terminais"), [] { return servicos::terminais().fecharTodos(); });
    // Closing comes first and the wait second, so writes still under way at closing are finished
    // before the step ends.
    passos.emplace_back(QStringLiteral("projetos"), []() -> QCoro::Task<> {
        servicos::projetos().fechar();
        co_await servicos::projetos().gravacoesFeitas();
    });
    // What the stopped turns, tasks and connections changed in the missions reaches their file.
    passos.emplace_back(QStringLiteral("gravacao_das_missoes"),
                        [] { return servicos::missoesLongas().aguardarGravacoes(); });
    // Placed after every step that may still save something; only the final log entry follows, and
    // it goes through the log service.
    passos.emplace_back(QStringLiteral("banco"), [] { return servicos::db().fechar(); });
    passos.emplace_back(QStringLiteral("log_fim"),
                        [] { return registrarNoLog(QStringLiteral("encerramento_concluido")); });

    const QString tag = QStringLiteral("[encerramento] ");
    // Awaited, so encerrar finishes only when the whole list has been run.
    co_await assincrono::executarPassos(std::move(passos), tag);
}
