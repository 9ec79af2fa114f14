/*
 * Turns a Qt stream's signals into one awaited result. The reader connects the stream's data, end
 * and error signals and a timer to small lambdas that share one state, and the first to settle an
 * outcome wakes the coroutine, which disconnects everything and then returns the bytes or throws.
 * What counts as a normal end depends on whether the stream is a network reply, a socket or
 * another device. The second function turns an absolute deadline into the allowance such a read
 * takes.
 */
#include "mensagens/janela/janela_mensagens_transporte.h"

#include "core/base/erros.h"
#include "core/base/espera_com_prazo.h"
#include "core/base/relogio.h"
#include "core/nucleo/leitura_limitada.h"
#include "mensagens/janela/janela_mensagens_protocolo.h"

#include <QAbstractSocket>
#include <QNetworkReply>
#include <QPointer>

namespace janela_mensagens_transporte {

QCoro::Task<QByteArray> lerLimitado(QIODevice* fluxo, qint64 limite, qint64 tempoMs) {
    enum class Fim { nenhum, completo, tamanho, erro, prazo };
    struct Estado {
        nucleo::Acumulador bytes;
        Fim fim = Fim::nenhum;
        explicit Estado(qint64 teto) : bytes(teto, QStringLiteral("janela_mensagens")) {}
    };
    auto estado = std::make_shared<Estado>(limite);
    espera_com_prazo::Gatilho gatilho;
    relogio::Temporizador temporizador;
    QList<QMetaObject::Connection> ligacoes;
    QPointer<QIODevice> f(fluxo);

    // The outcome is stored before the signal goes out, so whoever wakes finds it set, and later
    // calls change nothing.
    const auto terminar = [estado, &gatilho](Fim fim) {
        if (estado->fim != Fim::nenhum) return;
        estado->fim = fim;
        Q_EMIT gatilho.disparou();
    };
    const auto ler = [estado, f, terminar] {
        if (!f || estado->fim != Fim::nenhum) return;
        if (!estado->bytes.lerDe(*f)) terminar(Fim::tamanho);
    };
    // Bytes may still be waiting when the end is announced, so they are drained first. If that
    // drain passes the ceiling, the size outcome is already set and the completion is ignored.
    const auto acabou = [ler, terminar] {
        ler();
        terminar(Fim::completo);
    };
    if (f) {
        ligacoes << QObject::connect(f, &QIODevice::readyRead, &gatilho, ler);
        ligacoes << QObject::connect(f, &QObject::destroyed, &gatilho, [terminar] { terminar(Fim::erro); });
        if (auto* r = qobject_cast<QNetworkReply*>(f.data())) {
            // An HTTP status (a refusal has its answer in the body) is no error of the stream:
            // the body is read to its end all the same.
            ligacoes << QObject::connect(r, &QNetworkReply::errorOccurred, &gatilho,
                                         [terminar](QNetworkReply::NetworkError e) {
                                             const int n = static_cast<int>(e);
                                             // Qt puts HTTP 4xx errors in 201-299 and 5xx errors
                                             // in 401-499: not found is 203 and passes, connection
                                             // refused is 1 and ends the read.
                                             if ((n > 200 && n < 300) || (n > 400 && n < 500)) return;
                                             terminar(Fim::erro);
                                         });
            ligacoes << QObject::connect(r, &QNetworkReply::finished, &gatilho, acabou);
        } else if (auto* s = qobject_cast<QAbstractSocket*>(f.data())) {
            // The peer closing its side is the end of the body; anything else, this side's
            // socket aborted or destroyed included, is an error.
            ligacoes << QObject::connect(s, &QAbstractSocket::errorOccurred, &gatilho,
                                         [acabou, terminar](QAbstractSocket::SocketError e) {
                                             if (e == QAbstractSocket::RemoteHostClosedError)
                                                 acabou();
                                             else
                                                 terminar(Fim::erro);
                                         });
            ligacoes << QObject::connect(s, &QAbstractSocket::disconnected, &gatilho,
                                         [terminar] { terminar(Fim::erro); });
        } else {
            ligacoes << QObject::connect(f, &QIODevice::readChannelFinished, &gatilho, acabou);
        }
        ligacoes << QObject::connect(&temporizador, &relogio::Temporizador::disparou, &gatilho,
                                     [terminar] { terminar(Fim::prazo); });
        temporizador.iniciar(std::max<qint64>(tempoMs, 0));
        // What arrived before the read began counts, and a stream already over ends it now.
        ler();
        const auto* r = qobject_cast<QNetworkReply*>(f.data());
        const auto* s = qobject_cast<QAbstractSocket*>(f.data());
        // A signal emitted before the connections were made will not come again, so the state is
        // checked by hand. A sequential device at its end may only be waiting for more data, so
        // that alone does not finish it.
        if (estado->fim == Fim::nenhum &&
            ((r && r->isFinished()) || (s && s->state() == QAbstractSocket::UnconnectedState) ||
             (!r && !s && f->atEnd() && !f->isSequential())))
            acabou();
    } else {
        terminar(Fim::erro);
    }
    // The steps above can settle the outcome without suspending; the trigger has then already
    // fired with nobody waiting for it.
    if (estado->fim == Fim::nenhum) co_await espera_com_prazo::proximo(gatilho);
    temporizador.parar();
    for (const auto& l : ligacoes)
        QObject::disconnect(l);
    switch (estado->fim) {
    case Fim::completo:
        co_return estado->bytes.tomar();
    case Fim::tamanho:
        throw ErroProtocoloJanelaMensagens(CodigoJanelaMensagens::tamanho);
    case Fim::prazo:
        throw ErroDePrazo(QStringLiteral("janela_mensagens_prazo"));
    case Fim::erro:
    case Fim::nenhum:
        break;
    }
    throw ErroProtocoloJanelaMensagens(CodigoJanelaMensagens::protocolo);
}

qint64 restante(qint64 prazoMs) {
    const qint64 resta = prazoMs - relogio::agoraMs();
    // Reaching the deadline exactly counts as late: with a deadline of 5000, a clock at 4999 gives
    // 1 and at 5000 throws, so a returned value is at least 1.
    if (resta <= 0) throw ErroDePrazo(QStringLiteral("janela_mensagens_prazo"));
    return resta;
}

} // namespace janela_mensagens_transporte
