/*
 * Runs each floating window as a child process, by default of this same program, and tracks it by
 * key from reservation to exit. Both public openings go through abrirPreparadaParaTeste, which
 * reserves the key, builds the arguments, starts the child and registers it. A token and a
 * generation number let an opening that was suspended notice that fecharTodas ran meanwhile. A
 * timer also refreshes a heartbeat file, and vigiarJanelaPrincipal watches such a file and acts
 * once when it goes stale.
 */
#include "core/desktop/janelas_flutuantes.h"

#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/base/espera_com_prazo.h"
#include "core/nucleo/processo.h"
#include "plataforma/argumentos_herdados.h"
#include "plataforma/pastas.h"
#include "plataforma/plataforma.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
// With a check every 3,000 ms and a limit of 9,000 ms, a main window that stops beating is noticed
// roughly 9 to 12 seconds after its last beat.
constexpr qint64 vigiaMs = 3'000;
constexpr qint64 pulsoVelhoMs = 9'000;

// The action is taken by value so that it lives in the coroutine's frame while suspended. Its
// failure is swallowed, so the caller's remaining cleanup still runs.
QCoro::Task<> semFalha(JanelasFlutuantes::AcaoFinal acao) {
    if (!acao) co_return;
    try {
        co_await acao();
    } catch (...) {
    }
}

// The child stopped with everything it started: SIGTERM, SIGKILL after `ms`.
QCoro::Task<> aguardarFim(std::shared_ptr<nucleo::Processo> p, qint64 ms) {
    if (!p) co_return;
    co_await p->parar(ms, 3'000);
}

// A child window is this program again: it sees this program's whole environment (its
// display, its session bus), as any window of it does.
QMap<QString, QString> ambienteDoFilho() {
    QMap<QString, QString> m;
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& nome : env.keys())
        m.insert(nome, env.value(nome));
    return m;
}
} // namespace

JanelasFlutuantes::JanelasFlutuantes() = default;

bool JanelasFlutuantes::temTrabalhoAtivo() const {
    for (const auto& probe : _emAtividade)
        if (probe && probe()) return true;
    return false;
}

QCoro::Task<ResultadoJanelaFlutuante> JanelasFlutuantes::abrir(QString conversaId) {
    const QString chave = conversaId.trimmed();
    // On other platforms abrir answers indisponivel before construir is called; abrirMensagens
    // passes true instead and is not tied to the platform.
    const bool ofertado = plataforma::nome() == u"windows";
    // Named before the co_await (see core/base/gcc12.h).
    Construtor construir = [this, chave]() -> QCoro::Task<LancamentoDoFilho> {
        // This runs after the key and limit checks, so a refused opening starts neither the
        // heartbeat nor the database channel.
        const QString pulso = co_await garantirPulsoParaTeste();
        const auto canal = co_await _garantirCanalDoBanco();
        LancamentoDoFilho l;
        l.argumentos << u"--lumora-floating-chat=" + janelas_flutuantes::_codificarComponente(chave)
                     << u"--lumora-parent-heartbeat=" + janelas_flutuantes::_codificarComponente(pulso)
                     << u"--lumora-db-port=" + QString::number(canal.first);
        // The token is kept apart from the ordinary arguments because it is sent through the
        // child's standard input; a command line can be listed by other processes.
        l.argumentosSecretos << u"--lumora-db-token=" + canal.second;
        co_return l;
    };
    co_return co_await abrirPreparadaParaTeste(chave, true, construir, ofertado);
}

QCoro::Task<ResultadoJanelaFlutuante>
JanelasFlutuantes::abrirMensagens(std::function<bool()> aindaValido, AcaoFinal aoEncerrar, QString chaveJson,
                                  std::function<bool()> emAtividade, Construtor construir) {
    // The prefix keeps these keys apart from conversation ids in the shared maps, and false keeps
    // them out of the set that _aoPulsar passes to aoMudar.
    co_return co_await abrirPreparadaParaTeste(u"mensagens:" + chaveJson, false, std::move(construir), true,
                                               std::move(aindaValido), std::move(aoEncerrar),
                                               std::move(emAtividade));
}

QCoro::Task<ResultadoJanelaFlutuante>
JanelasFlutuantes::abrirPreparadaParaTeste(QString chave, bool marcarConversa, Construtor construir,
                                           bool ofertado, std::function<bool()> aindaValido,
                                           AcaoFinal aoEncerrar, std::function<bool()> emAtividade) {
    if (!ofertado) co_return ResultadoJanelaFlutuante::indisponivel;
    if (chave.isEmpty()) co_return ResultadoJanelaFlutuante::falhou;
    // Reservations count as open, so a second request made while the first window is still
    // launching gets jaAberta. These early answers do not run aoEncerrar.
    if (_processos.contains(chave) || _reservas.contains(chave)) co_return ResultadoJanelaFlutuante::jaAberta;
    if (cheio()) co_return ResultadoJanelaFlutuante::limite;

    const quint64 token = ++_proximoToken;
    const quint64 geracao = _geracao;
    // No suspension lies between the checks above and this insertion, so another opening on the
    // same event loop cannot take the key in between.
    _reservas.insert(chave, token);
    // Asked again after suspensions. If opening 1 is suspended, fecharTodas clears the
    // reservations and opening 2 reserves the same key, then opening 1 finds token 2 and gives up.
    const auto valida = [&] {
        return geracao == _geracao && _reservas.contains(chave) && _reservas.value(chave) == token &&
               (!aindaValido || aindaValido());
    };
    const auto soltarReserva = [&] {
        // The token is compared so that an abandoned opening does not release a newer opening's
        // reservation.
        if (_reservas.contains(chave) && _reservas.value(chave) == token) _reservas.remove(chave);
    };

    std::shared_ptr<nucleo::Processo> processo;
    try {
        const LancamentoDoFilho lancamento = co_await construir();
        if (!valida()) {
            soltarReserva();
            co_await semFalha(aoEncerrar);
            co_return ResultadoJanelaFlutuante::falhou;
        }
        nucleo::Pedido pedido;
        pedido.programa = _programa.isEmpty() ? QCoreApplication::applicationFilePath() : _programa;
        pedido.argumentos = _argumentosIniciais + lancamento.argumentos;
        pedido.ambiente = ambienteDoFilho();
        // A child that writes a lot must never block on a full pipe: its output goes nowhere.
        pedido.saidasNulas = true;
        QByteArray secretos;
        // Settled before pedido is moved into the process: the environment mark and the open input
        // must be in place when the child starts.
        if (!lancamento.argumentosSecretos.isEmpty()) {
            secretos = argumentos_herdados::carga(lancamento.argumentosSecretos);
            argumentos_herdados::marcar(pedido.ambiente);
            pedido.entradaNula = false;
        }
        // Released from the event loop: it may end inside one of its own signals.
        processo = std::shared_ptr<nucleo::Processo>(new nucleo::Processo(std::move(pedido)),
                                                     [](nucleo::Processo* p) { p->deleteLater(); });
        if (!co_await processo->iniciar()) throw ErroDeEstado(QStringLiteral("janela não iniciou"));
        if (!secretos.isEmpty()) {
            processo->escrever(secretos);
            // Closing the input gives the child an end of file after the payload, so a read up to
            // the end can finish.
            processo->fecharEntrada();
        }
        // The end signal is not connected yet. Without this test a child that has already exited
        // would be registered, and its key would keep answering jaAberta.
        if (!processo->rodando()) throw ErroDeEstado(QStringLiteral("janela não iniciou"));

        // Starting the child suspended too, so the reservation is checked again; now a process is
        // running and has to be stopped before answering.
        if (!valida()) {
            co_await aguardarFim(processo, esperaDoFimMs);
            soltarReserva();
            co_await semFalha(aoEncerrar);
            co_return ResultadoJanelaFlutuante::falhou;
        }
        _processos.insert(chave, processo);
        // Released after the process is registered, so the key is not free at any point between
        // the two.
        soltarReserva();
        if (marcarConversa) _conversas.insert(chave);
        if (aoEncerrar) _aoEncerrar.insert(chave, aoEncerrar);
        if (emAtividade) _emAtividade.insert(chave, emAtividade);
        // The connection captures a plain pointer, used just to compare identity. A shared pointer
        // held there would keep the process alive through its own connection.
        nucleo::Processo* bruto = processo.get();
        connect(bruto, &nucleo::Processo::terminou, this,
                [this, chave, bruto] { _aoTerminar(chave, bruto); });
        co_return ResultadoJanelaFlutuante::abriu;
    } catch (...) {
        // C++ forbids co_await inside a catch handler, so the waiting part of the cleanup comes
        // after the block.
        soltarReserva();
    }
    // A child that started and was not kept ends here, with everything it started.
    if (processo) co_await aguardarFim(processo, esperaDoFimMs);
    co_await semFalha(aoEncerrar);
    co_return ResultadoJanelaFlutuante::falhou;
}

void JanelasFlutuantes::_aoTerminar(const QString& chave, nucleo::Processo* processo) {
    const auto it = _processos.constFind(chave);
    // An end signal can arrive late, after fecharTodas emptied the map or after another child took
    // the key; the comparison keeps it from removing that newer child.
    if (it == _processos.constEnd() || it->get() != processo) return;
    _processos.remove(chave);
    _conversas.remove(chave);
    _emAtividade.remove(chave);
    // take removes the action while handing it over, so it cannot run again for this window. It is
    // released to run by itself because a signal handler has nobody to await it.
    assincrono::soltar(semFalha(_aoEncerrar.take(chave)), QStringLiteral("[janelas] fim da janela falhou: "));
}

QString JanelasFlutuantes::caminhoDoPulso() {
    // The process id keeps running instances apart: process 4321 uses lumora-main-4321.alive.
    return QDir(pastas::execucaoPrivada())
        .filePath(QStringLiteral("lumora-main-%1.alive").arg(QCoreApplication::applicationPid()));
}

void JanelasFlutuantes::_bater(const QString& caminho) {
    // O_NOFOLLOW: a link planted under our name is never followed.
    const int fd = ::open(QFile::encodeName(caminho).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    // A beat that cannot be written is skipped, and the next tick of the timer tries again.
    if (fd < 0) return;
    // vigiarJanelaPrincipal judges by the file's modification time, which this write renews; it
    // does not read the number.
    const QByteArray agora = QByteArray::number(relogio::agoraMs());
    [[maybe_unused]] const ssize_t n = ::write(fd, agora.constData(), size_t(agora.size()));
    ::close(fd);
}

QCoro::Task<QString> JanelasFlutuantes::garantirPulsoParaTeste() {
    // Copies: QCoro moves from an lvalue given to co_return.
    if (_pulso) co_return QString(_arquivoDoPulso);
    _arquivoDoPulso = caminhoDoPulso();
    // The first beat is written before the path is returned, so a child started right away does
    // not depend on the first timer tick.
    _bater(_arquivoDoPulso);
    _pulso = std::make_unique<relogio::Temporizador>();
    _pulso->setRepetir(true);
    connect(_pulso.get(), &relogio::Temporizador::disparou, this, &JanelasFlutuantes::_aoPulsar);
    _pulso->iniciar(pulsoMs);
    co_return QString(_arquivoDoPulso);
}

void JanelasFlutuantes::_aoPulsar() {
    _bater(_arquivoDoPulso);
    // A hook slower than the timer makes later notices be skipped instead of piling up. The beat
    // above is already written, so the heartbeat does not depend on the hook.
    if (!aoMudar || _ganchoRodando || _conversas.isEmpty()) return;
    _ganchoRodando = true;
    // The values are parameters, not captures: parameters are copied into the coroutine's frame,
    // while captures would be gone with the temporary lambda at the first suspension.
    assincrono::soltar(
        [](JanelasFlutuantes* j, std::function<QCoro::Task<>(QSet<QString>)> gancho,
           QSet<QString> ids) -> QCoro::Task<> {
            try {
                co_await gancho(ids);
            } catch (...) {
            }
            // Cleared after a failure as well; otherwise one failing hook would silence all later
            // notices.
            j->_ganchoRodando = false;
        }(this, aoMudar, _conversas),
        QStringLiteral("[janelas] aviso de mudança falhou: "));
}

QCoro::Task<QPair<quint16, QString>> JanelasFlutuantes::_garantirCanalDoBanco() {
    if (_canalDoBanco) co_return QPair<quint16, QString>(*_canalDoBanco);
    if (!iniciarCanalDoBanco) throw ErroDeEstado(QStringLiteral("canal do banco indisponível"));
    // A local copy keeps the function object alive across the co_await even if the member is
    // replaced meanwhile.
    const auto iniciar = iniciarCanalDoBanco;
    _canalDoBanco = co_await iniciar();
    co_return QPair<quint16, QString>(*_canalDoBanco);
}

QCoro::Task<> JanelasFlutuantes::fecharTodas() {
    // Openings still suspended see the new generation when they resume, and they stop their own
    // children, which are not in _processos yet.
    ++_geracao;
    _reservas.clear();
    // The maps are emptied before the first co_await, so end signals arriving during it find no
    // entry in _aoTerminar and no closing action runs twice.
    const auto processos = std::exchange(_processos, {});
    _conversas.clear();
    _emAtividade.clear();
    const auto finais = std::exchange(_aoEncerrar, {});
    for (const auto& acao : finais)
        co_await semFalha(acao);
    // Every child and whatever it started: SIGTERM to all at once, then each is waited for.
    for (const auto& p : processos)
        for (const nucleo::Membro& m : p->membrosVivos())
            nucleo::sinalizarSeMesmo(m.pid, m.inicio, SIGTERM);
    // All children were signalled above, so their shutdown times overlap and do not add up.
    for (const auto& p : processos)
        co_await aguardarFim(p, esperaDoFimMs);
    if (_pulso) {
        // The timer goes before the file, so a late beat cannot create it again. A watcher treats
        // the missing file as stale at its next check.
        _pulso.reset();
        QFile::remove(std::exchange(_arquivoDoPulso, QString()));
    }
    // The stored channel is cleared as it is tested, so the close hook runs just when one was open
    // and a later opening starts a new one.
    if (std::exchange(_canalDoBanco, std::nullopt) && fecharCanalDoBanco) fecharCanalDoBanco();
}

void JanelasFlutuantes::definirProgramaParaTeste(QString programa, QStringList argumentosIniciais) {
    _programa = std::move(programa);
    _argumentosIniciais = std::move(argumentosIniciais);
}

qint64 JanelasFlutuantes::pidDeParaTeste(const QString& chave) const {
    // An absent key yields a null pointer and so 0; that includes a window still being launched.
    const auto p = _processos.value(chave);
    return p ? p->pid() : 0;
}

namespace janelas_flutuantes {

// Works on UTF-8 bytes and leaves the same characters unescaped as JavaScript's
// encodeURIComponent: "a b/ç" becomes "a%20b%2F%C3%A7".
QString _codificarComponente(const QString& texto) {
    return QString::fromLatin1(texto.toUtf8().toPercentEncoding("!~*'()"));
}

// The caller owns the returned timer, and destroying it ends the watch. An empty path gives a null
// pointer, so test the result before using it.
std::unique_ptr<relogio::Temporizador> vigiarJanelaPrincipal(const QString& arquivoPulso,
                                                             std::function<void()> acao) {
    if (arquivoPulso.isEmpty()) return nullptr;
    auto vigia = std::make_unique<relogio::Temporizador>();
    vigia->setRepetir(true);
    // The timer keeps repeating after the action has run; this shared flag makes the later ticks
    // do nothing.
    auto disparado = std::make_shared<bool>(false);
    QObject::connect(
        vigia.get(), &relogio::Temporizador::disparou, vigia.get(), [arquivoPulso, acao, disparado] {
            if (*disparado) return;
            const QFileInfo info(arquivoPulso);
            // A missing file gives an invalid date, which counts as stale without any waiting
            // limit.
            const QDateTime quando = info.exists() ? info.lastModified() : QDateTime();
            // An age of exactly 9,000 ms still counts as alive; 9,001 ms goes on to the action.
            if (quando.isValid() && relogio::agoraMs() - quando.toMSecsSinceEpoch() <= pulsoVelhoMs) return;
            *disparado = true;
            if (acao) acao();
        });
    vigia->iniciar(vigiaMs);
    return vigia;
}

} // namespace janelas_flutuantes
