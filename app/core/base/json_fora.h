#pragma once

// Large JSON off the interface thread. Texts longer than 65,535 UTF-16 code units are
// decoded on a short-lived thread named "json-decode", values estimated above that size
// are encoded on one named "json-encode"; smaller work stays inline, where starting a
// thread would cost more than it saves.

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QByteArray>
#include <QString>

#include <functional>

namespace json_fora {

inline constexpr qint64 kLimiteInline = 65'535;

// Decodes `texto`. Inline, a syntax error throws json::ErroDeFormato from the call
// itself; on a worker it is thrown when the result is awaited.
QCoro::Task<Json> jsonDecodeFora(const QString& texto);

// Encodes `mapa` compactly. The value is moved or copied to the worker, so later changes
// to the caller's map are not seen.
QCoro::Task<QString> jsonEncodeFora(Json mapa);

// Encodes `mapa` compactly as UTF-8, for a request body: no text form in between, and the
// value is let go on the worker once written, so a body of large files is held about twice,
// not five times.
QCoro::Task<QByteArray> jsonBytesFora(Json mapa);

// A cheap lower bound of the encoded size that stops walking once it passes the limit;
// used only to choose the thread.
qint64 estimarTamanhoJson(const Json& valor);

// Runs `trabalho` on a fresh worker thread with the given name and resumes the caller on
// its own thread; whatever the work throws is rethrown there.
QCoro::Task<void> _fora(const QString& nomeDaThread, std::function<void()> trabalho);

} // namespace json_fora
