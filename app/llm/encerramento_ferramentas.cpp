#include "llm/encerramento_ferramentas.h"

#include "core/base/relogio.h"
#include "core/base/sinal_de_fim.h"
#include "core/checkpoints/checkpoint.h"

QCoro::Task<> EncerramentoFerramentasRuntime::drenar(QList<std::shared_ptr<SinalDeFim>> rastreadas) {
    try {
        auto pronto = std::make_shared<SinalDeFim>();
        auto faltam = std::make_shared<qsizetype>(0);
        for (const auto& run : std::as_const(rastreadas)) {
            if (run->completado()) continue;
            ++*faltam;
            QObject::connect(run.get(), &SinalDeFim::completou, pronto.get(), [pronto, faltam] {
                if (--*faltam == 0) pronto->completar();
            });
        }
        if (*faltam == 0) co_return;
        relogio::Temporizador prazo;
        QObject::connect(&prazo, &relogio::Temporizador::disparou, pronto.get(),
                         [pronto] { pronto->completar(); });
        prazo.iniciar(app_state::kEsperaDoFechamentoMs);
        co_await pronto->aguardar();
        if (*faltam > 0) throw CheckpointRuntimeIncompleto(QStringLiteral("task_drain_timeout"));
    } catch (const CheckpointRuntimeIncompleto&) {
        throw;
    } catch (...) {
        throw CheckpointRuntimeIncompleto(std::current_exception());
    }
}

QCoro::Task<> EncerramentoFerramentasRuntime::_concluir() {
    if (!_acao) co_return;
    try {
        co_await _acao();
    } catch (const CheckpointRuntimeIncompleto&) {
        throw;
    } catch (...) {
        throw CheckpointRuntimeIncompleto(std::current_exception());
    }
}

QCoro::Task<> EncerramentoFerramentasRuntime::concluir() {
    if (!_fim) {
        auto fim = _fim = std::make_shared<SinalDeFim>();
        try {
            co_await _concluir();
        } catch (...) {
            _erro = std::current_exception();
        }
        fim->completar();
    } else {
        co_await _fim->aguardar();
    }
    if (_erro) std::rethrow_exception(_erro);
}
