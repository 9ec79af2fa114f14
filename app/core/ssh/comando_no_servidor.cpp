#include "core/ssh/comando_no_servidor.h"

#include "core/ssh/cliente_ssh.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace terminal {

bool conexaoEncerrada(const ClienteSsh& cliente) {
    return !cliente.aberto();
}

QCoro::Task<SaidaRemota> executarNoServidor(std::shared_ptr<ClienteSsh> cliente, QString comando,
                                            qint64 limiteMs) {
    const QByteArray bytes = comando.toUtf8();
    // Named first (see core/base/gcc12.h).
    QFuture<SaidaRemota> execucao =
        QtConcurrent::run([cliente, bytes, limiteMs] { return cliente->executar(bytes, limiteMs); });
    co_return co_await execucao;
}

QCoro::Task<SaidaRemota> executarNoServidorLimitado(std::shared_ptr<ClienteSsh> cliente, QString comando,
                                                    qint64 limiteMs, qint64 teto) {
    const QByteArray bytes = comando.toUtf8();
    QFuture<SaidaRemota> execucao = QtConcurrent::run(
        [cliente, bytes, limiteMs, teto] { return cliente->executar(bytes, limiteMs, teto); });
    co_return co_await execucao;
}

} // namespace terminal
