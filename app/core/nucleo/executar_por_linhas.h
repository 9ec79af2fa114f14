#pragma once

// A collected run whose standard output is also read line by line as it comes (an
// installer's progress, a client's answer): the runner's executar with a line splitter in
// front of its pieces.

#include "core/nucleo/processo.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>
#include <functional>

namespace nucleo {

// Runs the request as executar does (its ceiling, its limit of time, its whole-tree stop)
// and hands each complete non-empty line of standard output, trimmed and decoded as UTF-8,
// to `aoLinha` as it arrives; an unfinished last line is handed over at the end of a run
// that ended on its own (never one cut at the ceiling or the limit of time). With
// QProcess::MergedChannels the error output's lines come too.
QCoro::Task<Resultado> executarPorLinhas(Pedido pedido, Limites limites, std::function<void(QString)> aoLinha);

// The base environment and this program's proxy settings (HTTP_PROXY, HTTPS_PROXY, NO_PROXY,
// any case of the name), for a child that fetches from the network itself (npm).
QMap<QString, QString> ambienteComProxy();
QMap<QString, QString> ambienteComProxy(const QMap<QString, QString>& aplicacao);

} // namespace nucleo
