#include "core/nucleo/execucao_bloqueante.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>

namespace nucleo {

namespace {

constexpr int kPassoMs = 25;

} // namespace

Resultado executarBloqueando(Pedido pedido, Limites limites, const std::atomic<bool>* desistiu) {
    Resultado r;
    pedido.entradaNula = true;
    // A thread Qt did not start (std::thread) has no event dispatcher until its first loop
    // makes one, and the child's notifiers need it at the start: without it the start is
    // never seen and the child is never collected.
    QEventLoop primeiroLaco;
    Processo p(std::move(pedido));
    // The start is awaited in a loop of this thread's own: nothing in it runs on a clock.
    r.iniciou = QCoro::waitFor(p.iniciar());
    if (!r.iniciou) {
        r.erroDeInicio = p.erroDeInicio();
        return r;
    }
    QProcess& q = p.qprocess();
    // What a channel holds now, up to the ceiling; false once a byte more came.
    auto receber = [&](QProcess::ProcessChannel canal, QByteArray& destino) {
        q.setReadChannel(canal);
        while (true) {
            const qint64 cabe = limites.tetoDeBytes - destino.size();
            const QByteArray pedaco = q.read(qMax<qint64>(1, qMin<qint64>(cabe + 1, 65536)));
            if (pedaco.isEmpty()) return true;
            if (pedaco.size() > cabe) {
                destino.append(pedaco.left(cabe));
                return false;
            }
            destino.append(pedaco);
        }
    };
    auto recebido = [&] {
        const bool saida = receber(QProcess::StandardOutput, r.saida);
        const bool erro = receber(QProcess::StandardError, r.erro);
        return saida && erro;
    };
    QElapsedTimer tempo;
    tempo.start();
    while (q.state() != QProcess::NotRunning) {
        // Wakes with the first output or after a step; both channels are read meanwhile.
        q.setReadChannel(QProcess::StandardOutput);
        q.waitForReadyRead(kPassoMs);
        if (!recebido()) {
            r.saidaExcedeu = true;
            break;
        }
        if ((desistiu && desistiu->load()) || tempo.elapsed() >= limites.prazoMs) {
            r.prazoEsgotado = true;
            break;
        }
    }
    if (!r.saidaExcedeu && !r.prazoEsgotado && !recebido()) r.saidaExcedeu = true;
    // Detached descendants of a run that ended do not outlive it either.
    r.parada = p.pararJa(1000);
    if (q.state() != QProcess::NotRunning) q.waitForFinished(1000);
    r.saiuNormalmente = !r.prazoEsgotado && !r.saidaExcedeu && q.exitStatus() == QProcess::NormalExit;
    r.codigo = r.saiuNormalmente ? q.exitCode() : -1;
    return r;
}

} // namespace nucleo
