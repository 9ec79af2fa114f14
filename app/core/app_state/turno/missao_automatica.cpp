// A mission that goes on without the person: the automatic continuation after a cycle, a
// durable task's end or a restart, its waits for the network or the SSH host, the end of a
// linked task turned into the next cycle, and the recovery of missions at start.

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/missoes_do_turno.h"
#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/projetos/projeto.h"
#include "core/registros/models_partes.h"
#include "core/tarefas/retomada_duravel.h"
#include "core/terminal/terminal.h"
#include "core/texto/idioma.h"
#include "core/texto/texto_traduzivel.h"
#include "data/db.h"
#include "data/store.h"

#include <QSysInfo>
#include <QTcpSocket>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Keeps a long mission moving by chaining short suspended waits with checks that the mission is
// still the one the work began for. A task's end is written into the answer's execution record and
// then handed to the continuation, which waits out the delay and the infrastructure, lets the
// current turn finish and asks for the resume. Recovery at start feeds the same two paths from
// what was saved. The waits share a generation counter and one ending signal, so retiring the
// service wakes them together. Two sets of marks, taken before the first suspension they guard,
// keep a mission's cycle or a conversation's task end from being handled twice at once.
const QString kRetomadaAutomaticaFalhou = TEXTO_TRADUZIVEL(
    u"A retomada automática não conseguiu continuar. Revise o diário antes de seguir."_s);
const QString kSshSemProjeto = TEXTO_TRADUZIVEL(
    u"O SSH caiu e a conversa não tem um projeto remoto vinculado para reconectar com segurança."_s);
const QString kSemConversaCode = TEXTO_TRADUZIVEL(u"A conversa Code desta missão não está disponível."_s);
const QString kVinculoMudou = TEXTO_TRADUZIVEL(
    u"O projeto ou executor desta missão mudou. Reconecte o destino original antes de retomar."_s);
const QString kTarefaSumiu = TEXTO_TRADUZIVEL(
    u"Uma tarefa durável vinculada não foi encontrada no reinício. Revise o diagnóstico antes de repetir "
    u"qualquer comando."_s);
const QString kSemCheckpoint = TEXTO_TRADUZIVEL(u"Nenhum checkpoint recuperável foi encontrado no reinício."_s);

// 7,200,000 ms is 2 hours, polled in steps of 200 ms, so a stop or a changed mission is noticed
// within about one step.
constexpr qint64 kEsperaDoTurnoMs = 7'200'000;
constexpr qint64 kPassoDoTurnoMs = 200;
// 20 searches spaced 100 ms apart give the answer about 2 seconds to appear, besides the time the
// reads take.
constexpr int kBuscasDaResposta = 20;
constexpr qint64 kPassoDaBuscaMs = 100;
constexpr qint64 kPrazoDaSondaMs = 4'000;

// A fixed public address for the probe when no provider names one.
std::optional<std::pair<QString, int>>& destinoPublico() {
    // Returned by reference to a function static, so the test override written through it lasts
    // for the rest of the process.
    static std::optional<std::pair<QString, int>> d = std::pair<QString, int>{u"1.1.1.1"_s, 443};
    return d;
}

// Resumes the waiting coroutine once, on the first of the signals it was tied to, straight from
// that signal (never queued): an engine that goes away ends its waits inside its own destructor.
class AoPrimeiroSinal {
public:
    // Only stores how to connect; nothing is tied until the co_await suspends. The emitter is also
    // the context object, so Qt drops the connection by itself if the emitter is destroyed first.
    template <typename Emissor, typename Sinal> AoPrimeiroSinal& ou(const Emissor* e, Sinal s) {
        _ligacoes.push_back([e, s](std::function<void()> f) { return QObject::connect(e, s, e, std::move(f)); });
        return *this;
    }
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) {
        // Each connection receives its own copy of the closure, so the flag and the connection
        // list sit behind shared pointers. With plain copies, a second signal would resume a
        // coroutine that already went on.
        auto feito = std::make_shared<bool>(false);
        auto conexoes = std::make_shared<std::vector<QMetaObject::Connection>>();
        const auto acordar = [h, feito, conexoes] {
            if (*feito) return;
            *feito = true;
            // The handle and the connections move to the stack first, because disconnecting
            // releases the closures that hold them.
            const auto retomar = h;
            const auto todas = std::move(*conexoes);
            for (const auto& c : todas)
                QObject::disconnect(c);
            // Last on purpose: the resumed coroutine may run to its end here and destroy the timer
            // or socket it waited on, so the connections must be gone by then and nothing may
            // follow.
            retomar.resume();
        };
        for (const auto& ligar : _ligacoes)
            conexoes->push_back(ligar(acordar));
    }
    // Gives no hint of which signal fired. The caller must read that from its own state, as
    // `sondar` does with `ligou` and `_esperarNaMissao` with the generation.
    void await_resume() const noexcept {}

private:
    std::vector<std::function<QMetaObject::Connection(std::function<void()>)>> _ligacoes;
};

// A TCP connection within 4 s (on the system clock), closed at once; a refusal ends it at once,
// and so does the engine's end.
QCoro::Task<bool> sondar(QString host, int porta, const MissoesDoTurno* missoes) {
    QTcpSocket socket;
    relogio::Temporizador prazo;
    bool ligou = false;
    // Connected before the awaiter ties itself to the same signal. Qt calls slots in connection
    // order, so the flag is already true when the coroutine resumes; the other way round a good
    // connection would be reported as a failure.
    QObject::connect(&socket, &QTcpSocket::connected, &socket, [&] { ligou = true; });
    // Started before the connection, so the host name lookup counts against the 4 seconds too.
    prazo.iniciar(kPrazoDaSondaMs);
    socket.connectToHost(host, quint16(porta));
    // A socket already back in the unconnected state has nothing left to announce; waiting on it
    // would only burn the whole time limit.
    if (socket.state() != QAbstractSocket::UnconnectedState)
        co_await AoPrimeiroSinal()
            .ou(&socket, &QTcpSocket::connected)
            .ou(&socket, &QTcpSocket::errorOccurred)
            .ou(&prazo, &relogio::Temporizador::disparou)
            .ou(missoes, &MissoesDoTurno::esperasDaMissaoEncerradas);
    prazo.parar();
    // Drops the connection without the orderly close, whichever of the four signals ended the
    // wait.
    socket.abort();
    co_return ligou;
}

// The label of this computer as an executor ("linux local" here).
QString rotuloLocal() {
    QString sistema = QSysInfo::productType().trimmed().toLower();
    if (sistema.isEmpty() || sistema == u"unknown") sistema = QSysInfo::kernelType().trimmed().toLower();
    if (sistema == u"osx") sistema = u"macos"_s;
    if (sistema != u"macos" && sistema != u"windows") sistema = u"linux"_s;
    return sistema + u" local"_s;
}

} // namespace

// Tells a wait that ran out from one cut short by comparing generations. If it starts at
// generation 3 and the service is retired, the counter reads 4 on waking and the answer is false;
// if the timer fires, it still reads 3 and the answer is true.
QCoro::Task<bool> MissoesDoTurno::_esperarNaMissao(qint64 ms) {
    const quint64 geracao = _geracaoDasEsperas;
    relogio::Temporizador t;
    // A negative delay counts as zero, but the coroutine still suspends until the timer fires.
    t.iniciar(std::max<qint64>(ms, 0));
    ++_esperasDaMissaoEmCurso;
    co_await AoPrimeiroSinal()
        .ou(&t, &relogio::Temporizador::disparou)
        .ou(this, &MissoesDoTurno::esperasDaMissaoEncerradas);
    --_esperasDaMissaoEmCurso;
    co_return geracao == _geracaoDasEsperas;
}

void MissoesDoTurno::encerrarEsperasDaMissao() {
    // Must move before the signal goes out: the waits resume inside the emit and compare the
    // counter right there. Emitted first, they would see an unchanged number and carry on as if
    // their time had run out.
    ++_geracaoDasEsperas;
    Q_EMIT esperasDaMissaoEncerradas();
}

// Attempts count from 0 and are clamped to the table: attempt 1 gives 15,000 ms, attempt 7 uses
// index 3 and gives 60,000 ms, and a negative one gives 8,000 ms.
qint64 MissoesDoTurno::esperaDaTentativa(int tentativa) {
    static constexpr qint64 kEsperas[] = {8'000, 15'000, 30'000, 60'000};
    return kEsperas[std::clamp(tentativa, 0, 3)];
}

// Passing no destination restores the default instead of leaving the probe without one.
void MissoesDoTurno::definirDestinoPublicoParaTeste(std::optional<std::pair<QString, int>> destino) {
    destinoPublico() = destino ? destino : std::pair<QString, int>{u"1.1.1.1"_s, 443};
}

// An empty project name gives an empty identity, meaning no project. A name the catalogue does not
// know, such as "site", gives "legado:site", so it can still be compared later.
QString MissoesDoTurno::projetoIdDaConversa(const Conversation& conversa) const {
    const QString nome = conversa.projeto.trimmed();
    if (nome.isEmpty()) return QString();
    const auto p = servicos::projetos().porNome(nome);
    return p ? p->identidadeNoCatalogo() : u"legado:"_s + nome;
}

// The first match wins: the conversation's own SSH terminal, then its remote project, then a
// project on the network, then this computer. The identity carries the port and the label does
// not, so "ssh:root@srv:22" and "ssh:root@srv:2222" are different executors that both read "SSH ·
// root@srv".
std::pair<QString, QString> MissoesDoTurno::executorDaMissao(const QString& conversaId,
                                                             const Conversation& conversa) const {
    if (const auto t = servicos::terminais().porId(conversaId); t && t->emSsh())
        return {u"ssh:"_s + t->usuario + u"@"_s + t->host + u":"_s + QString::number(t->porta),
                u"SSH · "_s + t->usuario + u"@"_s + t->host};
    if (!conversa.projeto.trimmed().isEmpty())
        if (const auto p = servicos::projetos().porNome(conversa.projeto)) {
            if (p->remoto())
                return {u"ssh:"_s + p->usuario + u"@"_s + p->host + u":"_s + QString::number(p->porta),
                        u"SSH · "_s + p->usuario + u"@"_s + p->host};
            if (p->naRede()) {
                // A network project without an owner name is identified by its host instead.
                const QString dono = p->dono.trimmed().isEmpty() ? p->host : p->dono;
                return {u"desk:"_s + dono + u":"_s + p->identidadeNoCatalogo(), u"Desk pareado · "_s + dono};
            }
        }
    // The device id is read only after the preferences are loaded; until then the identity is the
    // bare "local:".
    const QString aparelho = servicos::store().preferenciasCarregadas() ? servicos::store().idAparelho() : QString();
    return {u"local:"_s + aparelho, rotuloLocal()};
}

// Compares what the mission recorded with what the conversation points to now. A blank project or
// executor in the mission puts no condition on that half, so a mission with neither passes.
bool MissoesDoTurno::_vinculoDaMissaoContinuaIgual(const MissaoLonga& m, const Conversation& c) const {
    QString esperado = m.projetoId.trimmed();
    if (!esperado.isEmpty())
        if (const auto p = servicos::projetos().porIdentidade(esperado)) esperado = p->identidadeNoCatalogo();
    if (!esperado.isEmpty() && esperado != projetoIdDaConversa(c)) return false;
    const QString executor = m.executorId.trimmed();
    return executor.isEmpty() || executor == executorDaMissao(c.id, c).first;
}

// Guards the code after each suspension, when the person or another cycle may have moved the
// mission on. Work scheduled for cycle 3 stops once the mission is at cycle 4, has another id, is
// no longer in progress or points to another last answer.
bool MissoesDoTurno::_missaoAutomaticaAindaEAMesma(const QString& conversaId, const QString& mensagemId,
                                                   qint64 ciclo, const QString& missaoId) const {
    if (_anfitriao.encerrando()) return false;
    const auto m = servicos::missoesLongas().daConversa(conversaId);
    return m && m->emAndamento() && m->id == missaoId && m->ciclo == ciclo && m->ultimaMensagemId == mensagemId;
}

// The continuation loop calls this too, not only tests. It proves that a TCP port answers and
// nothing about credentials or the provider's health. A base URL that yields no destination falls
// through to the next candidate.
QCoro::Task<bool> MissoesDoTurno::redeDaMissaoDisponivelParaTeste(MissaoLonga missao) {
    std::optional<std::pair<QString, int>> destino;
    for (const ProviderProfile& p : _anfitriao.provedores())
        if (p.id == missao.provedorId) destino = app_state::destinoDaSondaDeRede(p.baseUrl);
    if (!destino)
        if (const auto sync = _anfitriao.provedorDaSincronia())
            destino = app_state::destinoDaSondaDeRede(sync->baseUrl);
    if (!destino) destino = destinoPublico();
    if (!destino) co_return false;
    co_return co_await sondar(destino->first, destino->second, this);
}

// Also called by the continuation loop. Besides answering, it may reconnect the project or, with
// no remote project to reconnect, pause the mission with a reason for the person.
QCoro::Task<bool> MissoesDoTurno::sshDaMissaoDisponivelParaTeste(MissaoLonga missao) {
    if (const auto t = servicos::terminais().porId(missao.conversaId); t && t->emSsh() && t->conectado()) co_return true;
    auto ler = servicos::db().getConversation(missao.conversaId);
    const std::optional<Conversation> conversa = co_await std::move(ler);
    std::optional<Projeto> projeto;
    // The project the mission recorded takes precedence; the conversation's project name serves
    // only when the mission recorded none.
    if (!missao.projetoId.trimmed().isEmpty())
        projeto = servicos::projetos().porIdentidade(missao.projetoId.trimmed());
    else if (conversa)
        projeto = servicos::projetos().porNome(conversa->projeto);
    if (projeto && projeto->remoto()) {
        auto ligar = _anfitriao.reconectarProjetoSsh(missao.conversaId, projeto->nome);
        co_return co_await std::move(ligar);
    }
    // No retry can help without a remote project, so the mission is paused here and the false only
    // reports that.
    auto pausa = servicos::missoesLongas().pausar(missao.conversaId, idioma::t(kSshSemProjeto));
    co_await std::move(pausa);
    co_return false;
}

QCoro::Task<> MissoesDoTurno::continuarMissaoAutomaticamente(QString conversaId, QString mensagemId,
                                                             qint64 atrasoMs, qint64 ciclo,
                                                             QString missaoId) {
    // The key leaves the message out: with "m1#3" running, a second call for cycle 3 of m1 returns
    // at once, even for another message, and does not wait for the first. There is no suspension
    // between the test and the insert, so two callers cannot both pass.
    const QString chave = missaoId + u"#"_s + QString::number(ciclo);
    if (_continuacoesEmCurso.contains(chave)) co_return;
    _continuacoesEmCurso.insert(chave);
    std::exception_ptr falha;
    try {
        co_await _continuarMissaoAutomaticamenteUmaVez(conversaId, mensagemId, atrasoMs, ciclo, missaoId);
    } catch (...) {
        // The exception is kept until the mark is removed, then thrown on. A mark left behind
        // would block this mission's cycle for as long as the service lives.
        falha = std::current_exception();
    }
    _continuacoesEmCurso.remove(chave);
    if (falha) std::rethrow_exception(falha);
}

// Runs the continuation once its mark is held. Ending early leaves the mission as it stands; only
// a resume refused for a lasting reason pauses it here.
QCoro::Task<> MissoesDoTurno::_continuarMissaoAutomaticamenteUmaVez(QString conversaId, QString mensagemId,
                                                                    qint64 atrasoMs, qint64 ciclo,
                                                                    QString missaoId) {
    const auto mesma = [&] { return _missaoAutomaticaAindaEAMesma(conversaId, mensagemId, ciclo, missaoId); };
    // Phase 1: the budgets and the infrastructure, with back-off.
    int tentativa = 0;
    qint64 atraso = atrasoMs;
    while (true) {
        if (atraso > 0) {
            const bool esperou = co_await _esperarNaMissao(atraso);
            if (!esperou) co_return;
        }
        if (!mesma()) co_return;
        // Read again on each pass, so switching automatic continuation off during a long back-off
        // takes effect at the next attempt.
        const PoliticaTarefasLongas politica = _anfitriao.politicaTarefasLongas();
        if (!politica.continuarAutomaticamente) co_return;
        // Dereferenced without a test because `mesma()` has just found the mission and nothing
        // suspends in between. A co_await placed between the two would break that.
        const MissaoLonga missao = *servicos::missoesLongas().daConversa(conversaId);
        auto validar =
            servicos::missoesLongas().validarEsperaDeInfraestrutura(relogio::agoraMs(), conversaId, politica);
        const std::optional<DecisaoDaMissao> decisao = co_await std::move(validar);
        if (!decisao || !decisao->continuar) co_return;
        if (!mesma()) co_return;
        // A mission waiting for neither the network nor SSH needs no probe and leaves the loop on
        // this pass.
        bool disponivel = true;
        if (missao.estado == EstadoMissaoLonga::aguardandoRede) {
            auto rede = redeDaMissaoDisponivelParaTeste(missao);
            disponivel = co_await std::move(rede);
        } else if (missao.estado == EstadoMissaoLonga::aguardandoSsh) {
            auto ssh = sshDaMissaoDisponivelParaTeste(missao);
            disponivel = co_await std::move(ssh);
        }
        if (!mesma()) co_return;
        if (disponivel) break;
        // The delay given by the caller is used only once. After the first failed probe the wait
        // is 8 s, then 15, 30 and 60 s from there on; the number of attempts has no limit here, so
        // the budget check above is what ends the loop.
        atraso = esperaDaTentativa(tentativa);
        ++tentativa;
    }
    // Phase 2: the conversation's current turn ends (at most 2 hours), then the resume.
    const qint64 prazo = relogio::agoraMs() + kEsperaDoTurnoMs;
    // Running out of time is not a failure: the loop simply ends and the resume is tried, leaving
    // it to `retomarTarefa` to accept or refuse.
    while (_anfitriao.conversaOcupada(conversaId) && relogio::agoraMs() < prazo) {
        const bool esperou = co_await _esperarNaMissao(kPassoDoTurnoMs);
        if (!esperou || !mesma()) co_return;
    }
    if (!mesma()) co_return;
    {
        // The false asks not to wait for the resumed turn to finish, so the continuation's mark is
        // released once the turn is under way. Cycle and mission go along so the resume can check
        // them itself.
        auto retomar = retomarTarefa(conversaId, mensagemId, false, ciclo, missaoId);
        if (co_await std::move(retomar)) co_return;
    }
    if (!mesma()) co_return;
    const std::optional<RetomadaRecusada> recusa = recusaDaRetomada(conversaId);
    // A refusal that a later try may overcome must not pause the mission, so it stays in progress.
    if (recusa && recusa->transitoria) co_return;
    const QString motivo = recusa ? recusa->motivo : idioma::t(kRetomadaAutomaticaFalhou);
    auto pausa = servicos::missoesLongas().pausar(conversaId, motivo);
    co_await std::move(pausa);
    // Without this the answer could go on showing a working stage that no session runs.
    co_await _encerrarEtapaViva(conversaId, mensagemId);
}

// Records the task's end in the mission, then, when `concluirTarefa` answers true, in the answer's
// execution record, and goes on to the next cycle. Tasks that are not commands or belong to no
// conversation are ignored.
QCoro::Task<> MissoesDoTurno::aoTerminarTarefaDaMissao(Tarefa t) {
    const QString conversaId = t.conversaId.trimmed();
    if (t.tipo != models::TipoTarefa::comando || conversaId.isEmpty()) co_return;
    // Finishing is not enough: an exit code other than 0, or none at all, counts as a failure,
    // since an empty optional never equals 0.
    const bool ok = t.estado == models::EstadoTarefa::terminou && t.codigoDeSaida == 0;
    // A silent command still leaves a readable trace, its title followed by the name of its state.
    const QString texto = !t.saida.isEmpty() ? t.saida : t.titulo + u": "_s + models::nomeDe(t.estado);
    MissoesLongas& missoes = servicos::missoesLongas();
    bool todas = false;
    {
        auto concluir = missoes.concluirTarefa(relogio::agoraMs(), conversaId, texto, ok, t.id);
        todas = co_await std::move(concluir);
    }
    const auto missao = missoes.daConversa(conversaId);
    if (!todas || !missao || !missao->emAndamento() || _anfitriao.encerrando()) co_return;
    // The task's end is already recorded in the mission by now, so leaving here loses only a
    // second handling of the same conversation.
    if (_fimDeTarefaEmCurso.contains(conversaId)) co_return;
    _fimDeTarefaEmCurso.insert(conversaId);
    std::exception_ptr falha;
    try {
        const QString missaoId = missao->id;
        const qint64 ciclo = missao->ciclo;
        std::optional<Message> resposta;
        bool terminar = false;
        // The mission may not name its last answer yet, or the answer may not be saved yet, so
        // both are read afresh on each pass. A mission that changed meanwhile ends the search for
        // good.
        for (int i = 0; i < kBuscasDaResposta && !resposta; ++i) {
            if (_anfitriao.encerrando()) break;
            const auto agora = missoes.daConversa(conversaId);
            if (!agora || !agora->emAndamento() || agora->id != missaoId || agora->ciclo != ciclo) {
                terminar = true;
                break;
            }
            if (!agora->ultimaMensagemId.isEmpty()) {
                auto ler = servicos::db().listMessages(conversaId);
                const QList<Message> lista = co_await std::move(ler);
                for (const Message& m : lista)
                    if (m.id == agora->ultimaMensagemId) resposta = m;
            }
            if (resposta) break;
            const bool esperou = co_await _esperarNaMissao(kPassoDaBuscaMs);
            if (!esperou) {
                terminar = true;
                break;
            }
        }
        if (!terminar && resposta && resposta->execucao &&
            _missaoAutomaticaAindaEAMesma(conversaId, resposta->id, ciclo, missaoId)) {
            Message m = *resposta;
            ExecucaoDaTarefa& e = *m.execucao;
            // The diary id is derived from the task, so handling the same end again, as recovery
            // at start can do, finds the entry and adds no second one.
            const QString idDoDiario = u"tarefa:"_s + t.id;
            const QList<RegistroDoDiario> diario = e.diario();
            if (std::none_of(diario.cbegin(), diario.cend(), [&](const RegistroDoDiario& r) { return r.id == idDoDiario; })) {
                RegistroDoDiario r;
                r.id = r.assinatura = idDoDiario;
                r.ferramenta = u"rodar_comando"_s;
                r.rotulo = t.titulo + u": "_s + models::nomeDe(t.estado);
                r.estado = ok ? u"concluida"_s : u"falhou"_s;
                r.iniciouEm = t.inicio;
                // A task without a recorded end time is taken as ending now.
                r.concluiuEm = t.fim.value_or(relogio::agoraMs());
                r.temEfeito = false;
                r.ok = ok;
                r.saida = AcaoDaIa::cortar(texto);
                r.detalhe = AcaoDaIa::cortar(t.comando);
                e.acrescentarAoDiario(r, relogio::agoraMs());
            }
            // Task t7 failing with code 2 gives "Tarefa t7 terminou com código 2."; without a code
            // the text says "desconhecido". The wording is fixed for a given result, which lets
            // the exact comparison below drop repeats.
            const QString evidencia =
                u"Tarefa "_s + t.id + u" terminou com código "_s +
                (ok ? u"0"_s : t.codigoDeSaida ? QString::number(*t.codigoDeSaida) : u"desconhecido"_s) + u"."_s;
            e.definir("etapa", "verificando");
            QStringList evidencias = e.evidencias();
            if (!evidencias.contains(evidencia)) evidencias << evidencia;
            Json lista = Json::array();
            for (const QString& x : std::as_const(evidencias))
                lista.push_back(json::js(x));
            e.definir("evidencias", lista);
            e.definirPendencias({ok ? u"Conferir o resultado persistido da tarefa "_s + t.id + u"."_s
                                    : u"A tarefa "_s + t.id +
                                          u" falhou; diagnosticar a saída persistida sem repetir efeitos já confirmados."_s});
            e.definir("retomada_disponivel", true);
            // Computed after the diary, evidence and pending items are in place, so the
            // description covers the task's end.
            e.definir("ponto_seguro", json::js(retomada_duravel::descreverPontoSeguro(e)));
            e.definir("atualizada_em", relogio::agoraMs());
            // Changes only the record in memory, so it has to come before the save or the brake
            // would be lost.
            frearRetomadaRepetida(e);
            m.error = u"verificacao_pendente: "_s + evidencia;
            m.updatedAt = relogio::agoraMs();
            {
                // Saved before the screen is updated and the mission goes on, so closing the
                // program after this point does not lose the result.
                auto gravar = servicos::db().upsertMessage(m);
                co_await std::move(gravar);
            }
            if (const auto aberta = _anfitriao.conversaAberta(); aberta && aberta->id == conversaId) {
                _anfitriao.substituirMensagemAberta(m);
                Q_EMIT mudou();
            }
            // Awaited with the conversation's mark still held: another task end arriving meanwhile
            // is recorded in the mission but starts no continuation of its own.
            co_await continuarMissaoAutomaticamente(conversaId, m.id, 0, ciclo, missaoId);
        }
    } catch (...) {
        falha = std::current_exception();
    }
    _fimDeTarefaEmCurso.remove(conversaId);
    if (falha) std::rethrow_exception(falha);
}

// Walks a snapshot of the missions and reads each one again at its turn, because the awaits for
// earlier ones give time for a later one to end, change or start streaming.
QCoro::Task<> MissoesDoTurno::recuperarMissoesLongas() {
    MissoesLongas& missoes = servicos::missoesLongas();
    const QList<MissaoLonga> todas = missoes.tudo();
    for (const MissaoLonga& antes : todas) {
        const auto m = missoes.daConversa(antes.conversaId);
        if (!m || m->id != antes.id || !m->emAndamento()) continue;
        if (_anfitriao.encerrando() || _anfitriao.conversaGerando(m->conversaId)) continue;
        const QString id = m->conversaId;
        auto ler = servicos::db().getConversation(id);
        const std::optional<Conversation> conversa = co_await std::move(ler);
        if (!conversa || !_anfitriao.modoCodigoDe(conversa)) {
            co_await missoes.pausar(id, idioma::t(kSemConversaCode));
            continue;
        }
        if (!_vinculoDaMissaoContinuaIgual(*m, *conversa)) {
            co_await missoes.pausar(id, idioma::t(kVinculoMudou));
            continue;
        }
        // A mission with linked tasks is settled by them alone. One task missing from the registry
        // pauses it, one still running leaves it waiting, and only when none is missing or running
        // are their ends replayed.
        if (!m->tarefas.isEmpty()) {
            QList<Tarefa> vinculadas;
            bool falta = false;
            for (const TarefaDaMissao& t : m->tarefas) {
                const auto tarefa = servicos::tarefas().porId(t.id);
                if (!tarefa) falta = true;
                else vinculadas << *tarefa;
            }
            if (falta) {
                co_await missoes.pausar(id, idioma::t(kTarefaSumiu));
                continue;
            }
            if (std::any_of(vinculadas.cbegin(), vinculadas.cend(),
                            [](const Tarefa& t) { return t.estado == models::EstadoTarefa::rodando; }))
                continue;
            // Replayed one after another through the normal task-end path, so a result that
            // arrived while the program was closed is treated like a live one.
            for (const Tarefa& t : std::as_const(vinculadas))
                co_await aoTerminarTarefaDaMissao(t);
            continue;
        }
        auto listar = servicos::db().listMessages(id);
        const QList<Message> lista = co_await std::move(listar);
        std::optional<Message> resposta;
        // No break on purpose: the last assistant answer in the list that can be resumed wins.
        for (const Message& msg : lista)
            if (msg.role == u"assistant" && msg.execucao && msg.execucao->retomadaDisponivel()) resposta = msg;
        if (!resposta) {
            co_await missoes.pausar(id, idioma::t(kSemCheckpoint));
            continue;
        }
        auto preparar = missoes.prepararRetomadaAposReinicio(relogio::agoraMs(), id, *resposta,
                                                             _anfitriao.politicaTarefasLongas());
        const std::optional<DecisaoDaMissao> decisao = co_await std::move(preparar);
        // Started without waiting, unlike the replays above, so one mission's delay or back-off
        // does not hold up the recovery of the next. A failure is reported under the given prefix
        // instead of reaching this loop.
        if (decisao && decisao->continuar)
            assincrono::soltar(continuarMissaoAutomaticamente(id, resposta->id, decisao->esperaMs,
                                                              decisao->missao.ciclo, decisao->missao.id),
                               u"[missao] continuação após o reinício falhou: "_s);
    }
}
