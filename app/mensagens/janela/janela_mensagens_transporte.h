#pragma once

// The two limits every network step of the messages window's client and server takes: a
// body read under a byte ceiling and a time allowance, and the time left before a deadline.

#include <QByteArray>
#include <QCoro/QCoroTask>

class QIODevice;

namespace janela_mensagens_transporte {

// Collects what `fluxo` sends until it ends. More than `limite` bytes fails with
// ErroProtocoloJanelaMensagens("tamanho") at the first piece that would pass it (nothing beyond
// is kept), an error of the stream (a socket's or a reply's) with code "protocolo", and no end
// within `tempoMs` with ErroDePrazo("janela_mensagens_prazo"). Only the first outcome counts;
// the timer and the stream's connections are gone before the result is handed on.
QCoro::Task<QByteArray> lerLimitado(QIODevice* fluxo, qint64 limite, qint64 tempoMs);

// The milliseconds left before `prazoMs` (on the system clock); none left fails at once with
// ErroDePrazo("janela_mensagens_prazo").
qint64 restante(qint64 prazoMs);

} // namespace janela_mensagens_transporte
