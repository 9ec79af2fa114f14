/*
 * Turns a rating and its turn's figures into one JSON event, checking each choice against a closed
 * list and holding each counter to a range. A bad rating stops the work before anything is built;
 * other unknown values fall back to a default or are left out.
 */
#include "core/turno/avaliacao_resposta.h"

#include "core/base/erros.h"
#include "plataforma/plataforma.h"

#include <algorithm>
#include <array>

namespace avaliacao_resposta {

namespace {

// Compared after trimming and lower-casing, so new entries must be lower case or they can never
// match.
constexpr std::array<const char16_t*, 6> kMotivos{u"incorrect",   u"ignored_request", u"looped",
                                                  u"tool_failed", u"unclear",         u"offensive"};

bool avaliacaoValida(const QString& r) {
    return r == u"up" || r == u"down";
}

// Negative counts become 0 and large ones the maximum: with 10'000, -5 gives 0 and 12'000 gives
// 10'000.
qint64 limitar(qint64 v, qint64 maximo) {
    return std::clamp<qint64>(v, 0, maximo);
}

} // namespace

QString normalizarMotivoAvaliacao(const QString& motivo) {
    const QString m = motivo.trimmed().toLower();
    for (const char16_t* conhecido : kMotivos)
        if (m == QStringView(conhecido)) return m;
    return {};
}

Json eventoDeAvaliacaoResposta(const DadosDaAvaliacao& d) {
    if (!avaliacaoValida(d.rating)) throw ErroDeArgumento(QStringLiteral("(rating): use up ou down"));
    // A reason goes with "down" alone; one sent with "up" is dropped.
    const QString reason = d.rating == u"down" ? normalizarMotivoAvaliacao(d.reason) : QString();
    const QString previous = avaliacaoValida(d.previousRating) ? d.previousRating : QString();
    const QString previousReason =
        previous == u"down" ? normalizarMotivoAvaliacao(d.previousReason) : QString();
    const QString mode = d.mode == u"code" ? QStringLiteral("code")
                         : d.mode == u"zu" ? QStringLiteral("zu")
                                           : QStringLiteral("chat");
    // A status outside these four is sent as "completed".
    const bool statusConhecido = d.status == u"completed" || d.status == u"blocked" ||
                                 d.status == u"failed" || d.status == u"cancelled";

    Json e = Json::object();
    e["consent"] = true;
    e["platform"] = json::js(plataforma::nome());
    e["version"] = json::js(d.version);
    e["build"] = d.build;
    e["provider"] = json::js(d.provider);
    e["model"] = json::js(d.model);
    e["mode"] = json::js(mode);
    e["status"] = json::js(statusConhecido ? d.status : QStringLiteral("completed"));
    e["tools"] = limitar(d.tools, 10'000);
    e["tests"] = limitar(d.tests, 10'000);
    e["failures"] = limitar(d.failures, 10'000);
    e["fallbacks"] = limitar(d.fallbacks, 1'000);
    // The ceiling is seven days in milliseconds: 7 × 24 × 3600 × 1000.
    e["duration_ms"] = limitar(d.durationMs, 604'800'000);
    e["turns"] = 0;
    e["tokens"] = limitar(d.tokens, 1'000'000'000);
    e["rating"] = json::js(d.rating);
    // Optional keys are left out when empty, so a missing key means no known value was given.
    if (!reason.isEmpty()) e["reason"] = json::js(reason);
    if (!previous.isEmpty()) e["previous_rating"] = json::js(previous);
    if (!previousReason.isEmpty()) e["previous_reason"] = json::js(previousReason);
    return e;
}

} // namespace avaliacao_resposta
