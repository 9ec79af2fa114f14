/*
 * Asks `ps` for each process's pid and parent pid and looks for this program's own pid, as a test
 * of whether the task monitor can see processes at all. Level and mechanism are set before the
 * listing runs, so a failed start, a timeout or an exception changes only the explanation.
 */
#include "core/tarefas/isolamento_tarefa.h"

#include "core/execucao/grupo_runtime_posix.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace isolamento_tarefa {

namespace {
constexpr qint64 kPrazoDaListagemMs = 5'000;
} // namespace

QString mecanismoDoMonitor() {
    return u"monitor Lumora"_s;
}

QString explicacaoDoMonitor() {
    return u"Este sistema não oferece uma cerca nativa portátil ao aplicativo; CPU, memória e filhos são "
           u"monitorados e encerrados pelo Lumora."_s;
}

QString explicacaoSemListagem() {
    return u"Não consegui ler os processos deste aparelho; os limites de CPU, memória e filhos das tarefas "
           u"não podem ser conferidos."_s;
}

bool listagemTemProcesso(const QString& listagem, qint64 pid) {
    if (pid <= 0) return false;
    static const QRegularExpression quebras(u"[\r\n]+"_s);
    static const QRegularExpression brancos(u"\\s+"_s);
    for (const QString& linha : listagem.split(quebras, Qt::SkipEmptyParts)) {
        const QStringList campos = linha.trimmed().split(brancos, Qt::SkipEmptyParts);
        // A usable line has both columns: "412 1" can match pid 412, while a lone "412" is
        // skipped.
        if (campos.size() < 2) continue;
        bool ok = false;
        if (campos[0].toLongLong(&ok) == pid && ok) return true;
    }
    return false;
}

QCoro::Task<DiagnosticoIsolamentoTarefa> diagnosticarIsolamentoLocal(PoliticaRedeMissao rede) {
    Q_UNUSED(rede);
    DiagnosticoIsolamentoTarefa d;
    d.nivel = NivelIsolamentoTarefa::monitorado;
    d.mecanismo = mecanismoDoMonitor();
    bool visto = false;
    try {
        const std::optional<tarefas::ResultadoDoGrupoDeProcessos> r =
            co_await tarefas::executarProcessoComPrazo(u"ps"_s, {u"-axo"_s, u"pid=,ppid="_s},
                                                       kPrazoDaListagemMs);
        // Three things must hold together: a result came back, the exit code is 0, and our own pid
        // is listed. Partial output from a failed `ps` is not accepted.
        visto = r && r->codigo == 0 && listagemTemProcesso(r->saida, QCoreApplication::applicationPid());
    } catch (...) {
        visto = false;
    }
    d.explicacao = visto ? explicacaoDoMonitor() : explicacaoSemListagem();
    co_return d;
}

} // namespace isolamento_tarefa
