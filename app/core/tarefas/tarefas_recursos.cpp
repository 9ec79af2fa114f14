// What the task service measures of a running tree's resources.

#include "core/tarefas/grupo_runtime_posix.h"
#include "core/tarefas/recursos_da_arvore.h"
#include "core/tarefas/tarefas.h"

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 kPrazoDaMedicaoDaArvoreMs = 5'000;
}

QCoro::Task<std::optional<qint64>> Tarefas::_medirMemoriaArvoreLocal(Tarefa tarefa) {
    if (!tarefa.pid || *tarefa.pid <= 0) co_return std::nullopt;
    std::optional<tarefas::ResultadoDeProcesso> r;
    try {
        QStringList argumentos{u"-axo"_s, u"pid=,ppid=,rss="_s};
        r = co_await tarefas::executarProcessoComPrazo(u"ps"_s, std::move(argumentos), kPrazoDaMedicaoDaArvoreMs);
    } catch (...) {
        co_return std::nullopt;
    }
    if (!r || r->codigo != 0) co_return std::nullopt;
    co_return tarefas::memoriaArvoreUnixBytes(r->saida, *tarefa.pid);
}
