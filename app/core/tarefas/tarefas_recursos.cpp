// What the task service measures of a running tree's resources, the four checks that end a
// task past its limits, the check before a start, the monitor's resource sample, the computer
// protection and the application of a newly chosen profile to running work.

#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/checkpoints/checkpoints_comandos.h"
#include "core/diagnostico/log_local.h"
#include "core/execucao/grupo_runtime_posix.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/nucleo/processo.h"
#include "core/projetos/metricas_projeto.h"
#include "core/tarefas/missao_longa.h"
#include "core/tarefas/recursos_da_arvore.h"
#include "core/tarefas/recursos_tarefa.h"
#include "core/tarefas/tarefas.h"
#include "core/tarefas/tarefas_ssh.h"
#include "core/texto/idioma.h"
#include "data/store.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <chrono>
#include <cmath>
#include <unistd.h>

using namespace Qt::StringLiterals;
using models::EstadoTarefa;

namespace {

constexpr qint64 kPrazoDaMedicaoDaArvoreMs = 5'000;
// These intervals are the least time between two measurements of the same task; vencido enforces
// them however often the checks are called.
constexpr qint64 kIntervaloDiscoMs = 30'000;
constexpr qint64 kIntervaloMemoriaMs = 30'000;
constexpr qint64 kIntervaloCpuMs = 10'000;
constexpr qint64 kIntervaloProcessosMs = 10'000;
// Consecutive readings over the limit before a task is ended. With at least 10 s between readings,
// a burst has to last through three of them.
constexpr int kExcessosDeCpu = 3;
constexpr qint64 kMiB = 1'048'576;

// The listing of "ps -axo <colunas>"; none on a timeout, an error or a non-zero exit.
QCoro::Task<std::optional<QString>> listarProcessos(QString colunas) {
    std::optional<tarefas::ResultadoDoGrupoDeProcessos> r;
    try {
        QStringList argumentos{u"-axo"_s, colunas};
        r = co_await tarefas::executarProcessoComPrazo(u"ps"_s, std::move(argumentos), kPrazoDaMedicaoDaArvoreMs);
    } catch (...) {
        co_return std::nullopt;
    }
    // A failed listing must stay distinct from an empty tree: callers take none as "not measured"
    // and never as zero use.
    if (!r || r->codigo != 0) co_return std::nullopt;
    co_return r->saida;
}

// The lines of a "pid ppid ..." listing that belong to the task's tree as the runner sees it
// (the launcher while it is still the process started, its group, its descendants and the
// processes that carry its mark, detached ones included), each hung under the launcher, so
// that a tree sum counts every one of them and nothing else.
QString soDaArvore(const QString& listagem, const Tarefa& t) {
    // The caller must have checked that the task has a pid, since it is dereferenced here without
    // a test.
    QSet<qint64> membros;
    for (const nucleo::Membro& m : nucleo::membrosDe(*t.pid, t.inicioDoPid.value_or(0), t.marcaDaArvore))
        membros.insert(m.pid);
    static const QRegularExpression quebras(u"[\r\n]+"_s);
    static const QRegularExpression brancos(u"\\s+"_s);
    QStringList linhas;
    for (const QString& linha : listagem.split(quebras, Qt::SkipEmptyParts)) {
        QStringList campos = linha.trimmed().split(brancos, Qt::SkipEmptyParts);
        if (campos.size() < 2) continue;
        bool ok = false;
        const qint64 pid = campos[0].toLongLong(&ok);
        if (!ok || !membros.contains(pid)) continue;
        // The launcher becomes the root with parent 0 and every other member its direct child.
        // With launcher 500, a detached line "730 1 2048" becomes "730 500 2048", so a walk from
        // 500 still reaches it.
        campos[1] = pid == *t.pid ? u"0"_s : QString::number(*t.pid);
        linhas << campos.join(u' ');
    }
    return linhas.join(u'\n');
}

// The processor count this computer's system reports (1 when it reports none).
int processadoresDoSistema() {
    const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? int(n) : 1;
}

// Answers whether the interval has passed since the last measurement (and notes now when so).
bool vencido(QHash<QString, qint64>& ultimas, const QString& id, qint64 intervaloMs) {
    const qint64 agora = relogio::agoraMs();
    const auto it = ultimas.constFind(id);
    // A clock set back also counts as due; otherwise the checks would stop until it caught up.
    // With an interval of 30,000 and a last reading at 100,000, a call at 120,000 is refused,
    // while calls at 130,000 and at 90,000 pass.
    if (it != ultimas.cend() && agora - *it < intervaloMs && agora >= *it) return false;
    // Noted before the measurement is made, so one that fails is not tried again until the next
    // interval either.
    ultimas.insert(id, agora);
    return true;
}

} // namespace

// ---- Measuring a local tree

QCoro::Task<std::optional<qint64>> Tarefas::_medirMemoriaArvoreLocal(Tarefa tarefa) {
    if (!tarefa.pid || *tarefa.pid <= 0) co_return std::nullopt;
    // The "=" after each column name makes ps leave out the header line.
    const std::optional<QString> listagem = co_await listarProcessos(u"pid=,ppid=,rss="_s);
    if (!listagem) co_return std::nullopt;
    co_return tarefas::memoriaArvoreUnixBytes(soDaArvore(*listagem, tarefa), *tarefa.pid);
}

QCoro::Task<std::optional<int>> Tarefas::_medirProcessosArvoreLocal(Tarefa tarefa) {
    if (!tarefa.pid || *tarefa.pid <= 0) co_return std::nullopt;
    const std::optional<QString> listagem = co_await listarProcessos(u"pid=,ppid="_s);
    if (!listagem) co_return std::nullopt;
    co_return tarefas::processosArvoreUnix(soDaArvore(*listagem, tarefa), *tarefa.pid);
}

QCoro::Task<std::optional<double>> Tarefas::_medirCpuArvoreLocal(Tarefa tarefa) {
    if (!tarefa.pid || *tarefa.pid <= 0) co_return std::nullopt;
    // The CPU time the tree spent since the last reading over the real time between them, not
    // "ps %cpu" (a lifetime average: a task idle for an hour could spin long before it showed).
    // A member that ended since takes its time with it; what it spent is not counted.
    quint64 ticks = 0;
    for (const nucleo::Membro& m :
         nucleo::membrosDe(*tarefa.pid, tarefa.inicioDoPid.value_or(0), tarefa.marcaDaArvore)) {
        const QString caminho = u"/proc/"_s + QString::number(m.pid) + u"/stat"_s;
        QFile f(caminho);
        // A process that ended after the membership was read has no file to open any more, and is
        // passed over.
        if (!f.open(QIODevice::ReadOnly)) continue;
        try {
            ticks += tarefas::tempoDeCpuDoStat(nucleo::lerDispositivo(f, 4'096, caminho)).value_or(0);
        } catch (...) {
            // Gone or unreadable between the listing and the read: counts nothing.
        }
    }
    // The steady clock is used because the difference between two readings becomes a divisor's
    // time base, which a change of the system time must not distort.
    const qint64 agora = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
    // Has to be read before the insert below overwrites it with the new reading.
    const std::optional<std::pair<quint64, qint64>> antes =
        _leiturasDeCpu.contains(tarefa.id) ? std::optional(_leiturasDeCpu.value(tarefa.id)) : std::nullopt;
    _leiturasDeCpu.insert(tarefa.id, {ticks, agora});
    // The first reading only starts the interval.
    if (!antes) co_return std::nullopt;
    // The sum can fall when a member has ended, so both counts are made signed before subtracting:
    // 700 after 900 gives -200 instead of wrapping round to a huge unsigned number.
    co_return tarefas::cpuEntreLeituras(qint64(ticks) - qint64(antes->first), agora - antes->second,
                                        ::sysconf(_SC_CLK_TCK), processadoresDoSistema());
}

// ---- The four checks

QCoro::Task<bool> Tarefas::_discoAbaixoDaReserva(Tarefa tarefa,
                                                 std::function<QCoro::Task<std::optional<qint64>>(QString)> espacoRemoto) {
    // Without a way to ask the host there is nothing to measure. Testing this first also leaves
    // the interval unspent.
    if (tarefa.remota && !espacoRemoto) co_return false;
    if (!vencido(_ultimaMedicaoDisco, tarefa.id, kIntervaloDiscoMs)) co_return false;
    // The factor is 64 bits wide, so the product is too: a reserve of 2,048 MB becomes
    // 2,147,483,648 bytes without overflowing an int.
    const qint64 reserva = limites(tarefa.id).reservaDiscoMb * kMiB;
    QStringList lugares;
    const QString pasta = tarefa.pastaDeTrabalho.trimmed();
    if (tarefa.remota) {
        lugares << u"."_s;
        if (!pasta.isEmpty() && pasta != u".") lugares << pasta;
    } else {
        // The log and the working folder may lie on different disks, and running short on either
        // one is enough.
        if (!tarefa.saidaArquivo.isEmpty()) lugares << QFileInfo(tarefa.saidaArquivo).absolutePath();
        if (!pasta.isEmpty() && !lugares.contains(pasta)) lugares << pasta;
    }
    for (const QString& lugar : std::as_const(lugares)) {
        std::optional<qint64> livres;
        if (tarefa.remota)
            livres = co_await espacoRemoto(lugar);
        else
            livres = co_await metricas_projeto::espacoLivre(lugar);
        // A place whose free space is unknown is passed over, and free space exactly equal to the
        // reserve is still enough.
        if (livres && *livres < reserva) co_return true;
    }
    co_return false;
}

QCoro::Task<bool> Tarefas::_memoriaAcimaDoTeto(Tarefa tarefa) {
    if (tarefa.remota || !tarefa.pid || *tarefa.pid <= 0) co_return false;
    if (!vencido(_ultimaMedicaoMemoria, tarefa.id, kIntervaloMemoriaMs)) co_return false;
    const qint64 teto = limites(tarefa.id).memoriaMb * kMiB;
    const std::optional<qint64> bytes = co_await _medirMemoriaArvoreLocal(tarefa);
    // Stored even when the measurement failed, so that the monitor's sample shows no value rather
    // than an old one.
    _memoriaDaTarefa.insert(tarefa.id, bytes);
    co_return bytes && *bytes > teto;
}

QCoro::Task<bool> Tarefas::_cpuAcimaDoTeto(Tarefa tarefa) {
    if (tarefa.remota || !tarefa.pid || *tarefa.pid <= 0) co_return false;
    const int teto = limites(tarefa.id).cpuPercentual;
    // A limit of 100 or more switches the check off. The count is dropped as well, so a limit
    // lowered later starts again from zero.
    if (teto >= 100) {
        _excessosDeCpu.remove(tarefa.id);
        co_return false;
    }
    if (!vencido(_ultimaMedicaoCpu, tarefa.id, kIntervaloCpuMs)) co_return false;
    const std::optional<double> cpu = co_await _medirCpuArvoreLocal(tarefa);
    _cpuDaTarefa.insert(tarefa.id, cpu);
    // A missing reading ends the run of excesses just as a low one does, but a value that is not
    // finite counts as an excess.
    if (!cpu || (std::isfinite(*cpu) && *cpu <= teto)) {
        _excessosDeCpu.remove(tarefa.id);
        co_return false;
    }
    // Against a limit of 80, readings of 95, 97 and 96 count 1, 2, 3 and the third answers true;
    // 95, 60 and 97 leave the count at 1.
    const int excessos = ++_excessosDeCpu[tarefa.id];
    co_return excessos >= kExcessosDeCpu;
}

QCoro::Task<bool> Tarefas::_processosAcimaDoTeto(Tarefa tarefa) {
    if (tarefa.remota || !tarefa.pid || *tarefa.pid <= 0) co_return false;
    if (!vencido(_ultimaContagemProcessos, tarefa.id, kIntervaloProcessosMs)) co_return false;
    const int teto = limites(tarefa.id).processosPorTarefa;
    const std::optional<int> n = co_await _medirProcessosArvoreLocal(tarefa);
    // Unlike the CPU check, a single count over the limit is enough here; a failed count never
    // ends the task.
    co_return n && *n > teto;
}

// ---- Interrupting

QCoro::Task<> Tarefas::_interromperPorRecurso(Tarefa tarefa, QString evento, QString mensagem) {
    Tarefa* t = _porIdEditavel(tarefa.id);
    // The state leaves "rodando" before the first wait below, so a second check that trips for the
    // same task meanwhile returns here and the task is not ended twice.
    if (!t || t->estado != EstadoTarefa::rodando) co_return;
    const QString id = t->id;
    // An SSH task's output is the tail its monitor last brought.
    if (!t->remota) _lerSaida(*t);
    // Two copies are taken because the entry may move or vanish during the waits. This one still
    // says the task is running, for the code that stops its processes; the later one holds the
    // final state and message.
    const Tarefa emExecucao = *t;
    t->estado = EstadoTarefa::falhou;
    t->fim = relogio::agoraMs();
    t->escrever(u"\n"_s + mensagem + u"\n"_s);
    const Tarefa referencia = *t;
    // The end is recorded before the processes are stopped, so the task already reads as failed
    // while the stop is still under way.
    co_await _gravarFimAgora();
    // Taken out of the table here but waited for only after the stop, whether or not that stop
    // threw.
    const auto processo = _processos.take(id);
    std::optional<ParadaDaArvore> parada;
    try {
        if (emExecucao.remota) {
            co_await tarefas::pararProcessosDaTarefa(emExecucao, _clienteDaTarefa(emExecucao));
        } else {
            parada = co_await pararArvoreLocal(emExecucao);
        }
    } catch (...) {
        // The task ends as failed whatever stopping its processes did.
    }
    co_await _aguardarFimProcesso(processo);
    if (parada) {
        _paradas.insert(id, *parada);
        // What the stop could not end is named, never called gone.
        if (!parada->todosEncerrados) {
            // The sentence is added to the message as well as to the entry, so the log file
            // written below carries it too.
            mensagem += u"\n["_s + parada->frase + u"]"_s;
            if (Tarefa* e = _porIdEditavel(id)) e->escrever(u"["_s + parada->frase + u"]\n"_s);
        }
    }
    // The message reaches the log on this computer too, so a person reading "output.log"
    // sees why it ended; on a host the task's output is what the monitor brought.
    if (!referencia.remota && !referencia.saidaArquivo.isEmpty()) {
        // A log that cannot be opened is skipped without an error, since the entry already holds
        // the message.
        QFile f(referencia.saidaArquivo);
        if (f.open(QIODevice::Append)) f.write((u"\n"_s + mensagem + u"\n"_s).toUtf8());
    }
    // Taking the ticket removes it, so it is abandoned once at most; an empty key means that none
    // was held.
    if (const QString chave = _ticketsDeCheckpoint.take(id); !chave.isEmpty())
        _anfitriao.checkpoints().abandonar(chave);
    _limparMonitor(id);
    _anfitriao.log().registrar(evento, u"aviso"_s,
                               Json{{"tarefa", json::utf8(id)}, {"remota", referencia.remota}});
    // Only once nothing of the tree can still write to the log it replaces (what the stop
    // could not end is waited for first).
    co_await _redigirSaidaDoFim(id, false);
    try {
        co_await persistir();
    } catch (...) {
        // Written by the next save.
    }
    Q_EMIT mudou();
    // Uses the copy made at the end, because the entry may have been removed during the waits.
    _notificarConclusaoSeCanonica(referencia);
}

// This and the next three only choose the event name and the message; the shared routine above
// does all of the ending.
QCoro::Task<> Tarefas::_interromperPorFaltaDeDisco(Tarefa tarefa) {
    QString evento = u"tarefa_interrompida_por_disco"_s;
    QString mensagem = idioma::t(u"Tarefa interrompida porque o espaço livre caiu abaixo da reserva configurada. "
                                 u"Libere espaço e retome pelo último checkpoint seguro."_s);
    co_await _interromperPorRecurso(std::move(tarefa), std::move(evento), std::move(mensagem));
}

QCoro::Task<> Tarefas::_interromperPorExcessoDeMemoria(Tarefa tarefa) {
    QString evento = u"tarefa_interrompida_por_memoria"_s;
    QString mensagem = idioma::t(u"Tarefa interrompida porque a árvore de processos ultrapassou o limite de memória "
                                 u"configurado. Ajuste o limite ou retome pelo último checkpoint seguro."_s);
    co_await _interromperPorRecurso(std::move(tarefa), std::move(evento), std::move(mensagem));
}

QCoro::Task<> Tarefas::_interromperPorExcessoDeCpu(Tarefa tarefa) {
    QString evento = u"tarefa_interrompida_por_cpu"_s;
    QString mensagem = idioma::t(u"Tarefa interrompida porque a árvore de processos manteve uso de CPU acima do "
                                 u"limite configurado. Ajuste o limite ou retome pelo último checkpoint seguro."_s);
    co_await _interromperPorRecurso(std::move(tarefa), std::move(evento), std::move(mensagem));
}

QCoro::Task<> Tarefas::_interromperPorExcessoDeProcessos(Tarefa tarefa) {
    QString evento = u"tarefa_interrompida_por_processos"_s;
    QString mensagem = idioma::t(u"Tarefa interrompida porque a árvore abriu mais processos que o limite configurado. "
                                 u"Ajuste o limite ou retome pelo último checkpoint seguro."_s);
    co_await _interromperPorRecurso(std::move(tarefa), std::move(evento), std::move(mensagem));
}

// ---- Before a start

void Tarefas::_validarEspacoMedido(const QString& rotulo, std::optional<qint64> livres, qint64 reserva) {
    // Unknown free space is logged but does not prevent the start; only a measured value below the
    // reserve does.
    if (!livres) {
        _anfitriao.log().registrar(u"tarefa_espaco_indisponivel"_s, u"aviso"_s,
                                   Json{{"destino", json::utf8(rotulo)}});
        return;
    }
    if (*livres >= reserva) return;
    _anfitriao.log().registrar(
        u"tarefa_espaco_insuficiente"_s, u"aviso"_s,
        Json{{"destino", json::utf8(rotulo)}, {"livre", *livres}, {"reserva", reserva}});
    throw ErroDeEstado(idioma::t(
        u"Pouco espaço livre para iniciar a tarefa. Libere espaço ou reduza a reserva em Tarefas longas."_s));
}

QCoro::Task<> Tarefas::validarRecursosAntesDeIniciarParaTeste(QString pasta, bool remota, HostDaTarefa host) {
    // Applying a profile pauses and resumes tasks by counting those that run on a machine, and a
    // start in the middle would upset that count.
    if (_aplicandoPerfil)
        throw ErroDeEstado(idioma::t(u"O perfil de recursos está sendo aplicado. Aguarde um instante."_s));
    Store& s = _anfitriao.store();
    const QString aparada = pasta.trimmed();
    if (remota) {
        // Without a connection neither the hardware nor the disk can be read, so no limit is
        // applied here.
        if (!host.conectado()) co_return;
        const HardwareTarefaLonga hardware = co_await host.hardware();
        const LimitesTarefaLonga l = s.limitesParaHardware(hardware);
        int rodando = 0;
        // The tasks of every account count, since they share the host. With a limit of 2 and two
        // commands running there, a third is refused.
        for (const Tarefa& t : std::as_const(_tarefas))
            if (t.remota && t.tipo == models::TipoTarefa::comando && t.estado == EstadoTarefa::rodando &&
                !host.servidor.isEmpty() && _maquinaDe(t) == host.servidor)
                ++rodando;
        if (rodando >= l.processosLocais)
            throw ErroDeEstado(idioma::t(u"Limite de tarefas do host SSH atingido. Aguarde uma tarefa terminar."_s));
        QString lugar = aparada.isEmpty() ? u"."_s : aparada;
        const std::optional<qint64> livres = co_await host.espacoLivre(lugar);
        _validarEspacoMedido(u"ssh"_s, livres, l.reservaDiscoMb * kMiB);
        co_return;
    }
    int rodando = 0;
    // Only commands count towards the local limit, again whatever their account; running agents
    // are left out.
    for (const Tarefa& t : std::as_const(_tarefas))
        if (!t.remota && t.tipo == models::TipoTarefa::comando && t.estado == EstadoTarefa::rodando) ++rodando;
    if (rodando >= s.maxProcessosLocaisTarefaLonga())
        throw ErroDeEstado(idioma::t(u"Limite de processos locais atingido. Aguarde uma tarefa terminar ou aumente o "
                                     u"limite em Tarefas longas."_s));
    const qint64 reserva = s.reservaMinimaDiscoTarefaLongaMb() * kMiB;
    QStringList lugares{pastaDasTarefas()};
    if (!aparada.isEmpty() && aparada != lugares.first()) lugares << aparada;
    for (const QString& lugar : std::as_const(lugares)) {
        // The tasks folder may not exist before the first task: its nearest existing parent
        // lies on the same disk.
        QString medido = lugar;
        // Climbs until a folder exists, or until the root, which is its own parent, ends the loop.
        // If only /home/u exists, /home/u/a/b is tried first, then /home/u/a, then /home/u.
        while (!medido.isEmpty() && !QFileInfo(medido).exists() && QFileInfo(medido).absolutePath() != medido)
            medido = QFileInfo(medido).absolutePath();
        const std::optional<qint64> livres = co_await metricas_projeto::espacoLivre(medido);
        // The log gets the folder that was asked about, not the parent that was measured in its
        // place.
        _validarEspacoMedido(lugar, livres, reserva);
    }
}

// ---- The monitor's sample

std::optional<double> Tarefas::_tamanhoSaidaMb(const Tarefa& tarefa) {
    if (tarefa.saidaArquivo.isEmpty()) return std::nullopt;
    const QFileInfo info(tarefa.saidaArquivo);
    // A missing log gives no size at all, so it cannot be mistaken for an empty one.
    if (!info.exists() || !info.isFile()) return std::nullopt;
    return double(info.size()) / double(kMiB);
}

QCoro::Task<> Tarefas::_medirRecursos(Tarefa tarefa) {
    if (tarefa.remota || tarefa.tipo != models::TipoTarefa::comando) co_return;
    const std::optional<AmostraRecursosTarefa> maquina =
        co_await _anfitriao.recursosDasTarefas().medirLocal(tarefa.id);
    // Measuring the machine takes a wait in which the task may have ended, so it is looked up
    // again and a sample is kept only if it still runs.
    const Tarefa* t = _registrada(tarefa);
    if (!maquina || !t || t->estado != EstadoTarefa::rodando) co_return;
    AmostraRecursosTarefa amostra = *maquina;
    // CPU and memory are the last values the limit checks stored, not fresh readings, so they can
    // be older than the rest of the sample.
    amostra.cpuTarefa = _cpuDaTarefa.value(tarefa.id);
    if (const std::optional<qint64> bytes = _memoriaDaTarefa.value(tarefa.id))
        amostra.memoriaTarefaMb = double(*bytes) / double(kMiB);
    amostra.discoTarefaMb = _tamanhoSaidaMb(*t);
    _anfitriao.recursosDasTarefas().registrar(tarefa.id, amostra);
    // A sample is recorded for any account's task, but from here on only work of the current
    // account may be paused.
    if (!pertenceAContaAtual(*t)) co_return;
    // Copied now because the pointer may no longer be valid once the pause below has been waited
    // for.
    const QString conversa = t->conversaId;
    // Pressure comes before focus mode and acts on all local running tasks of the account, not
    // only the one sampled.
    if (_anfitriao.recursosDasTarefas().sobPressao(tarefa.id, *maquina)) {
        co_await protegerPcPorTravamento();
        co_return;
    }
    if (_anfitriao.store().perfilTarefaLonga() != PerfilTarefaLonga::foco ||
        !(maquina->naBateria || maquina->telaCheia))
        co_return;
    // The mission is paused only if the task really was, so the two do not drift apart when the
    // pause is refused.
    const bool pausou = co_await pausar(tarefa.id);
    if (pausou && conversaVisivel(conversa)) {
        QString motivo = idioma::t(u"Modo foco: tarefa pausada durante tela cheia ou uso da bateria."_s);
        co_await _anfitriao.missoesLongas().pausar(conversa, std::move(motivo));
    }
}

// ---- Protecting the computer

QCoro::Task<> Tarefas::protegerPcPorTravamento() {
    // Samples of several tasks can report pressure while the first protection is still pausing;
    // those calls return at once.
    if (_protegendo) co_return;
    const auto locaisRodando = [this] {
        // Gathers ids rather than entries, because the list may change during the pauses. Agents
        // are included, as there is no test of the type.
        QStringList ids;
        for (const Tarefa& t : daContaAtual())
            if (!t.remota && t.estado == EstadoTarefa::rodando) ids << t.id;
        return ids;
    };
    if (locaisRodando().isEmpty()) co_return;
    _protegendo = true;
    ++_protecoes;
    Store& s = _anfitriao.store();
    const QString dono = s.chaveDoDonoDasTarefas();
    std::exception_ptr falha;
    try {
        co_await s.registrarProtecaoTarefaLonga();
        const QString motivo = idioma::t(u"Modo foco ativado para proteger este computador."_s);
        for (const QString& id : locaisRodando()) {
            const bool pausou = co_await pausar(id);
            if (!pausou) continue;
            // The account changed during the pause, so the remaining ids are no longer the current
            // user's to pause. This path leaves before the common reset and has to clear the flag
            // itself.
            if (s.chaveDoDonoDasTarefas() != dono) {
                _protegendo = false;
                co_return;
            }
            const std::optional<Tarefa> t = porId(id);
            if (t && conversaVisivel(t->conversaId))
                co_await _anfitriao.missoesLongas().pausar(t->conversaId, motivo);
        }
        Q_EMIT mudou();
    } catch (...) {
        // Kept until the flag is cleared; otherwise one failure would block every later
        // protection.
        falha = std::current_exception();
    }
    _protegendo = false;
    if (falha) std::rethrow_exception(falha);
}

// ---- Applying a profile to running work

QString Tarefas::_maquinaDe(const Tarefa& tarefa) const {
    if (!tarefa.remota) return u"local"_s;
    // The task's own SSH destination goes before the server of its conversation. The result is the
    // key by which running tasks are counted per machine.
    if (tarefa.destinoSsh) return tarefas_ssh::servidor(tarefa.destinoSsh->host, tarefa.destinoSsh->porta);
    return _anfitriao.servidorDaConversa(tarefa.conversaId);
}

LimitesTarefaLonga Tarefas::_limitesDaMaquina(const Tarefa& tarefa) const {
    Store& s = _anfitriao.store();
    if (!tarefa.remota) return s.limitesParaHardware(s.hardwareTarefaLonga());
    // A remote task with no hardware noted gets the limits worked out for a default-constructed
    // description.
    return s.limitesParaHardware(_hardwarePorTarefa.value(tarefa.id, HardwareTarefaLonga{}));
}

// Counts live tasks that were admitted with another priority than they asked for: 10 requested and
// 5 admitted counts, 10 and 10 does not, and a task lacking either value is left out.
int Tarefas::prioridadesParciaisDaConta() const {
    int n = 0;
    for (const Tarefa& t : _tarefas)
        if (pertenceAContaAtual(t) && (t.estado == EstadoTarefa::rodando || t.estado == EstadoTarefa::pausada) &&
            t.niceSolicitado && t.limitesAdmitidos && t.limitesAdmitidos->nice != *t.niceSolicitado)
            ++n;
    return n;
}

// Pauses every running command of the account, then resumes as many as the new limits allow, and
// answers how many stay paused. With four local commands and a limit of 2, all four pause, two
// resume and the answer is 2.
QCoro::Task<int> Tarefas::aplicarPerfilAoTrabalhoAtual() {
    if (_aplicandoPerfil) co_return 0;
    Store& s = _anfitriao.store();
    const QString dono = s.chaveDoDonoDasTarefas();
    _aplicandoPerfil = true;
    std::exception_ptr falha;
    int resposta = 0;
    try {
        QStringList pausadas;
        bool contaMudou = false;
        QStringList rodando;
        for (const Tarefa& t : daContaAtual())
            if (t.tipo == models::TipoTarefa::comando && t.estado == EstadoTarefa::rodando) rodando << t.id;
        for (const QString& id : std::as_const(rodando)) {
            const bool pausou = co_await pausar(id);
            if (pausou) pausadas << id;
            // Checked after the pause is noted, so a task paused just before the account changed
            // is still in the answer.
            if (s.chaveDoDonoDasTarefas() != dono) {
                contaMudou = true;
                break;
            }
        }
        if (contaMudou) {
            resposta = int(pausadas.size());
        } else {
            QHash<QString, int> porMaquina;
            bool restouDaConta = false;
            // Counted only after the pauses, and over all accounts: whatever still runs on a
            // machine already uses up its places.
            for (const Tarefa& t : std::as_const(_tarefas)) {
                if (t.tipo != models::TipoTarefa::comando || t.estado != EstadoTarefa::rodando) continue;
                ++porMaquina[_maquinaDe(t)];
                if (pertenceAContaAtual(t)) restouDaConta = true;
            }
            const QString motivo = idioma::t(u"Tarefa pausada para respeitar o perfil de recursos escolhido."_s);
            for (const QString& id : std::as_const(pausadas)) {
                // Checked on every turn, since each resume or mission pause is a wait in which the
                // account can change.
                if (s.chaveDoDonoDasTarefas() != dono) {
                    contaMudou = true;
                    break;
                }
                const std::optional<Tarefa> t = porId(id);
                if (!t) continue;
                const QString maquina = _maquinaDe(*t);
                const int n = porMaquina.value(maquina);
                bool retomou = false;
                if (n < _limitesDaMaquina(*t).processosLocais) {
                    retomou = co_await retomar(id);
                    // Raised only after a successful resume, so a task that fails to resume leaves
                    // its place to the next one.
                    if (retomou) porMaquina[maquina] = n + 1;
                }
                if (!retomou && conversaVisivel(t->conversaId))
                    co_await _anfitriao.missoesLongas().pausar(t->conversaId, motivo);
            }
            if (contaMudou) {
                resposta = int(pausadas.size());
            } else {
                // Thrown only after the paused tasks had their chance to resume, so one task that
                // would not pause does not leave the others stopped.
                if (restouDaConta) throw ErroDeEstado(idioma::t(u"Perfil não aplicado a todas as tarefas."_s));
                // The state is read again, because a task paused above may have resumed or ended
                // since.
                for (const QString& id : std::as_const(pausadas))
                    if (const auto t = porId(id); t && t->estado == EstadoTarefa::pausada) ++resposta;
            }
        }
    } catch (...) {
        falha = std::current_exception();
    }
    // Also reached after an error; a flag left set would refuse every new start and turn later
    // calls into no-ops.
    _aplicandoPerfil = false;
    if (falha) std::rethrow_exception(falha);
    co_return resposta;
}
