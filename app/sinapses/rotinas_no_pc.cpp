#include "sinapses/rotinas_no_pc.h"

#include "core/automacoes/automacoes.h"
#include "core/base/erros.h"
#include "core/base/json.h"
#include "core/base/relogio.h"
#include "core/tarefas/tarefas.h"
#include "data/db.h"
#include "sinapses/missoes_da_sinapse.h"
#include "sinapses/sinapses_estado.h"

#include <QTime>
#include <algorithm>
#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace RotinasNoPc {

namespace {

QCoro::Task<> gravarFundo(Db& db, Conversation conversa, QString estado) {
    conversa.estadoSegundoPlano = std::move(estado);
    conversa.updatedAt = relogio::agoraMs();
    co_await db.upsertConversation(std::move(conversa));
}

FrequenciaAutomacao frequenciaDe(const RotinaDaSinapse& r) {
    const QString freq = json::qs(r.quando.value("freq", Json()));
    if (freq == u"intervalo" || freq == u"horaria") return FrequenciaAutomacao::aCadaHora;
    if (freq == u"semanal") return FrequenciaAutomacao::semanalmente;
    if (freq == u"uma_vez") return FrequenciaAutomacao::umaVez;
    return FrequenciaAutomacao::diariamente;
}

// The instant the local clock shows `minutosDoDia` minutes after the start of `dia` (rolled
// over into other days as the calendar does): its first time when the clock went back over it,
// and as far past a skipped hour as it stood inside it when the clock went forward. Adding
// seconds to midnight instead would land an hour off on the days the clock moves.
// Whole days in a count of minutes, rounded down (so -30 is the day before).
qint64 diasEm(qint64 minutos) {
    return minutos >= 0 ? minutos / 1440 : -((-minutos + 1439) / 1440);
}

QDateTime instanteLocal(const QDate& dia, qint64 minutosDoDia) {
    const qint64 dias = diasEm(minutosDoDia);
    const qint64 resto = minutosDoDia - dias * 1440;
    const QDate data = dia.addDays(dias);
    const QTime hora(int(resto / 60), int(resto % 60));
    // The wanted clock reading counted as if it were UTC, and the offsets a day either side of
    // it (two changes of the clock are always further apart than that).
    const qint64 parede = QDateTime(data, hora, Qt::UTC).toSecsSinceEpoch();
    const auto deslocamento = [](qint64 instante) {
        return qint64(QDateTime::fromSecsSinceEpoch(instante).toLocalTime().offsetFromUtc());
    };
    const qint64 antes = deslocamento(parede - 86'400);
    const qint64 depois = deslocamento(parede + 86'400);
    std::optional<qint64> achado;
    for (const qint64 o : {antes, depois}) {
        const QDateTime l = QDateTime::fromSecsSinceEpoch(parede - o).toLocalTime();
        if (l.date() == data && l.time() == hora && (!achado || parede - o < *achado)) achado = parede - o;
    }
    // Skipped: read with the offset before the jump, it falls that far after it.
    return QDateTime::fromSecsSinceEpoch(achado.value_or(parede - antes)).toLocalTime();
}

std::optional<qint64> numeroTruncado(const Json& v) {
    if (v.is_number_integer()) return v.get<qint64>();
    if (v.is_number_float() && std::isfinite(v.get<double>())) return qint64(std::trunc(v.get<double>()));
    return std::nullopt;
}

} // namespace

qint64 intervalo(const RotinaDaSinapse& rotina) {
    if (json::qs(rotina.quando.value("freq", Json())) != u"intervalo") return 60;
    const qint64 minutos = numeroTruncado(rotina.quando.value("minutos", Json())).value_or(120);
    return std::clamp<qint64>(minutos, 15, 10'080);
}

QDateTime proxima(const RotinaDaSinapse& rotina) {
    if (rotina.proxima > 0) return QDateTime::fromSecsSinceEpoch(rotina.proxima).toLocalTime();
    const QDateTime agora = relogio::agora().toLocalTime();
    const QString freq = json::qs(rotina.quando.value("freq", Json()));
    if (freq == u"intervalo") return agora.addSecs(intervalo(rotina) * 60);
    if (freq == u"horaria") return agora.addSecs(3600);
    const Json h = rotina.quando.value("hora", Json());
    const QString hora = h.is_string() ? json::qs(h) : u"08:00"_s;
    bool ok = false;
    int horas = hora.section(u':', 0, 0).toInt(&ok);
    if (!ok) horas = 8;
    int minutos = hora.section(u':', -1).toInt(&ok);
    if (!ok) minutos = 0;
    // Hours and minutes out of range roll over as the calendar does.
    const qint64 minutosDoDia = qint64(horas) * 60 + qint64(minutos);
    QDate dia = agora.date();
    QDateTime candidato = instanteLocal(dia, minutosDoDia);
    if (candidato <= agora) candidato = instanteLocal(dia = dia.addDays(1), minutosDoDia);
    if (freq == u"semanal") {
        int semana = int(numeroTruncado(rotina.quando.value("dia_semana", Json())).value_or(1) % 7);
        if (semana < 0) semana += 7;
        if (semana == 0) semana = 7;
        // Each day again from its own clock: a time moved past a skipped hour stays that day's.
        while (dia.addDays(diasEm(minutosDoDia)).dayOfWeek() != semana)
            candidato = instanteLocal(dia = dia.addDays(1), minutosDoDia);
    }
    return candidato;
}

QCoro::Task<> sincronizar(SinapsesEstado& estado, Zerudad sinapse,
                          std::optional<QList<RotinaDaSinapse>> anteriores, QHash<QString, QString> daqui) {
    // Without a scheduler on this computer no routine of the companion runs here.
    Automacoes* agendador = estado.agendador();
    if (!agendador) co_return;
    Automacoes& automacoes = *agendador;
    const QString aparelho = automacoes.idAparelho();
    QList<RotinaDaSinapse> locais;
    for (const RotinaDaSinapse& r : sinapse.rotinas)
        if (r.onde == u"pc" && (r.aparelho.isEmpty() || r.aparelho == aparelho)) locais << r;
    const QList<Automacao> foto = automacoes.todas();
    for (const Automacao& a : foto) {
        if (a.sinapseId != sinapse.id) continue;
        const bool temRotina = std::any_of(locais.cbegin(), locais.cend(), [&a](const RotinaDaSinapse& r) {
            return a.id.endsWith(u":"_s + r.id);
        });
        if (!temRotina) co_await automacoes.excluir(a.id);
    }
    if (locais.isEmpty()) co_return;
    const QString conversa = co_await estado.garantirConversa(sinapse);
    const QString prefixo = u"sinapse:"_s + sinapse.id + u":"_s;
    for (const RotinaDaSinapse& r : std::as_const(locais)) {
        const QString id = prefixo + r.id;
        const FrequenciaAutomacao frequencia = frequenciaDe(r);
        const qint64 minutos = intervalo(r);
        std::optional<Automacao> a = automacoes.porId(id);
        const auto itDaqui = daqui.constFind(r.id);
        const bool daPessoaAqui = itDaqui != daqui.cend() && *itDaqui == r.instrucao;
        const auto ligada = [&](const Automacao& x) {
            return r.ativa && estado.missaoPodeExecutar(sinapse.id, r.id) && sinapse.estado != u"pausada" &&
                   !(x.frequencia == FrequenciaAutomacao::umaVez && x.execucoes > 0);
        };
        if (!a) {
            Automacao nova;
            nova.id = id;
            nova.sinapseId = sinapse.id;
            nova.titulo = r.titulo;
            nova.instrucao = r.instrucao;
            nova.conversaId = conversa;
            nova.frequencia = frequencia;
            nova.intervaloMinutos = minutos;
            nova.proximaExecucao = proxima(r).toMSecsSinceEpoch();
            nova.aparelhoId = aparelho;
            nova.ativa = ligada(nova);
            // An agent run with tools on this computer, asked by the account: the person says yes
            // here before its first run.
            nova.aguardandoConfirmacao = !daPessoaAqui;
            co_await automacoes.adicionarDaSinapse(std::move(nova));
            continue;
        }
        bool agendaMudou = false;
        if (anteriores)
            for (const RotinaDaSinapse& p : *anteriores)
                if (p.id == r.id && (p.quando.dump() != r.quando.dump() || p.proxima != r.proxima))
                    agendaMudou = true;
        if (!a->executando && (agendaMudou || a->titulo != r.titulo || a->instrucao != r.instrucao ||
                               a->frequencia != frequencia || a->intervaloMinutos != minutos)) {
            const qint64 quando = agendaMudou || a->frequencia != frequencia ? proxima(r).toMSecsSinceEpoch()
                                                                             : a->proximaExecucao;
            Automacoes::OpcoesDaEdicao opcoes;
            opcoes.intervaloMinutos = minutos;
            opcoes.aguardarConfirmacao =
                !daPessoaAqui && (a->aguardandoConfirmacao || a->instrucao != r.instrucao.trimmed());
            co_await automacoes.atualizar(frequencia, id, r.instrucao, quando, r.titulo, opcoes);
            a = automacoes.porId(id);
            if (!a) continue;
        }
        const bool deveLigar = ligada(*a);
        if (deveLigar != a->ativa) co_await automacoes.definirAtiva(id, deveLigar);
    }
}

QCoro::Task<> recuperar(SinapsesEstado& estado, Zerudad sinapse) {
    Automacoes* agendador = estado.agendador();
    if (sinapse.estado == u"pausada" || !agendador) co_return;
    Tarefas& tarefas = estado.tarefas();
    const QString conta = estado._conta();
    const QList<Automacao> foto = agendador->todas();
    for (const Automacao& a : foto) {
        if (a.sinapseId != sinapse.id || !MissoesDaSinapse::podeExecutar(estado, a)) continue;
        // Only the routines still switched on.
        if (!a.ativa) continue;
        const std::optional<Tarefa> tarefa = tarefas.porId(a.ultimaTarefaId);
        if (!tarefa) continue;
        using models::EstadoTarefa;
        const bool emAberto = a.executando || a.ultimoEstado == u"interrompida";
        if (emAberto &&
            (tarefa->estado == EstadoTarefa::terminou || tarefa->estado == EstadoTarefa::falhou)) {
            co_await estado.finalizarTarefaDaRotina(*tarefa);
            continue;
        }
        if (tarefa->estado != EstadoTarefa::parada || tarefa->conversaId != estado.conversaDe(sinapse.id))
            continue;
        if (tarefa->conversaFilhaId.isEmpty()) continue;
        const std::optional<Conversation> filha =
            co_await estado.db().getConversation(tarefa->conversaFilhaId);
        if (!filha || filha->estadoSegundoPlano != u"interrompida" || estado._conta() != conta) continue;
        co_await gravarFundo(estado.db(), *filha, u"pausada"_s);
        const bool pausou = tarefas.trocarParadaEPausada(tarefa->id, true);
        std::exception_ptr falha;
        bool retomou = false;
        if (pausou) {
            try {
                retomou = co_await tarefas.retomar(tarefa->id);
            } catch (...) {
                falha = std::current_exception();
            }
        }
        if (retomou) {
            if (Automacoes* agora = estado.agendador()) co_await agora->registrarRetomada(a.id);
            continue;
        }
        // Everything as it was: the task stopped, its conversation cut short.
        tarefas.trocarParadaEPausada(tarefa->id, false);
        const std::optional<Conversation> atual =
            co_await estado.db().getConversation(tarefa->conversaFilhaId);
        co_await gravarFundo(estado.db(), atual.value_or(*filha), u"interrompida"_s);
        if (falha) std::rethrow_exception(falha);
        throw ErroDeEstado(u"sinapse_recovery_pending"_s);
    }
}

} // namespace RotinasNoPc
