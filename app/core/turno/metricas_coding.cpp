/*
 * Keeps a bounded history of coding tasks as one JSON text in the store and derives totals and
 * averages from it. Recording reads the whole list, appends one event with clamped numbers, cuts
 * the oldest and writes everything back. The summary and the replay parse the same stored text at
 * each call, so they hold no cache that could go stale. The evaluation types only turn their
 * results into JSON.
 */
#include "core/turno/metricas_coding.h"

#include "core/base/erros.h"
#include "data/store.h"

#include <QDate>

#include <algorithm>

namespace {

// The vocabulary shared by writing and reading: registrar replaces other statuses with "failed",
// and fromJson drops events that have them.
bool statusConhecido(const QString& s) {
    return s == u"completed" || s == u"blocked" || s == u"failed" || s == u"cancelled";
}

} // namespace

// These keys are both the storage format and the replay format; fromJson reads the same names, so
// renaming one loses that value from events already stored.
Json EventoMetricaCoding::toJson() const {
    Json o = Json::object();
    o["dia"] = json::js(dia);
    o["status"] = json::js(status);
    o["ferramentas"] = ferramentas;
    o["testes"] = testes;
    o["falhas"] = falhas;
    o["fallbacks"] = fallbacks;
    o["duracao_ms"] = duracaoMs;
    o["rodadas"] = rodadas;
    o["tokens"] = tokens;
    // An unknown cost is left out instead of written as 0, so that fromJson can tell it from a
    // task that cost nothing.
    if (custoCentavos) o["custo_centavos"] = *custoCentavos;
    return o;
}

std::optional<EventoMetricaCoding> EventoMetricaCoding::fromJson(const Json& valor) {
    if (!valor.is_object()) return std::nullopt;
    auto texto = [&](const char* chave) {
        const Json* v = json::campo(valor, chave);
        return v ? json::formaDeTexto(*v) : QString();
    };
    EventoMetricaCoding e;
    e.status = texto("status");
    if (!statusConhecido(e.status)) return std::nullopt;
    e.dia = texto("dia");
    auto numero = [&](const char* chave) { return json::inteiroTruncado(valor, chave); };
    // A missing counter reads as 0, so an event stored without one of these keys still loads.
    e.ferramentas = numero("ferramentas").value_or(0);
    e.testes = numero("testes").value_or(0);
    e.falhas = numero("falhas").value_or(0);
    e.fallbacks = numero("fallbacks").value_or(0);
    e.duracaoMs = numero("duracao_ms").value_or(0);
    e.rodadas = numero("rodadas").value_or(0);
    e.tokens = numero("tokens").value_or(0);
    e.custoCentavos = numero("custo_centavos");
    return e;
}

// Missing, empty or unparsable text gives an empty list, so callers need no error path. A single
// bad element is skipped and the others survive.
QList<EventoMetricaCoding> MetricasCoding::eventos() const {
    const auto texto = _loja.eventosMetricasCoding();
    if (!texto || texto->isEmpty()) return {};
    try {
        const Json lista = json::ler(*texto);
        if (!lista.is_array()) return {};
        QList<EventoMetricaCoding> r;
        for (const Json& v : lista)
            if (auto e = EventoMetricaCoding::fromJson(v)) r << *e;
        return r;
    } catch (...) {
        return {};
    }
}

QCoro::Task<> MetricasCoding::registrar(Registro r) {
    // With metrics switched off, nothing is read or written. The reading methods and limpar do not
    // look at this switch.
    if (!_loja.metricasCoding()) co_return;
    EventoMetricaCoding e;
    e.dia = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    e.status = statusConhecido(r.status) ? r.status : QStringLiteral("failed");
    // Negative values become 0 and large ones stop at the ceiling: a duration of 90'000'000 ms is
    // stored as 86'400'000, which is 24 hours.
    auto limite = [](qint64 v, qint64 maior) { return std::clamp<qint64>(v, 0, maior); };
    e.ferramentas = limite(r.ferramentas, 10'000);
    e.testes = limite(r.testes, 10'000);
    e.falhas = limite(r.falhas, 10'000);
    e.fallbacks = limite(r.fallbacks, 1'000);
    e.duracaoMs = limite(r.duracaoMs, 86'400'000);
    e.rodadas = limite(r.rodadas, 10'000);
    e.tokens = limite(r.tokens, 1'000'000'000);
    if (r.custoCentavos) e.custoCentavos = limite(*r.custoCentavos, 1'000'000'000);
    // No await stands between this read and the call that stores the new list. Adding one would
    // let another registrar start from the same old list, and one of the two events would be lost.
    QList<EventoMetricaCoding> todos = eventos();
    todos << e;
    // Drops from the front, where the oldest events are; one event over the limit removes exactly
    // one.
    if (todos.size() > maisEventos) todos = todos.mid(todos.size() - maisEventos);
    Json lista = Json::array();
    for (const EventoMetricaCoding& x : todos)
        lista.push_back(x.toJson());
    if (!co_await _loja.setEventosMetricasCoding(json::texto(lista)))
        throw ErroDeEstado(QStringLiteral("Não foi possível gravar as métricas de coding."));
}

Json ResumoMetricasCoding::toJson() const {
    Json o = Json::object();
    o["tarefas"] = tarefas;
    o["concluidas"] = concluidas;
    o["bloqueadas"] = bloqueadas;
    o["falhas"] = falhas;
    o["testes"] = testes;
    o["fallbacks"] = fallbacks;
    o["duracao_media_ms"] = duracaoMediaMs;
    o["rodadas_medias"] = rodadasMedias;
    o["tokens"] = tokens;
    if (custoCentavos) o["custo_centavos"] = *custoCentavos;
    // True as soon as one event had a cost, so the total may cover only some of the tasks.
    o["custo_informado_pelo_provedor"] = custoCentavos.has_value();
    return o;
}

Json CasoAvaliacaoCoding::toJson() const {
    Json o = Json::object();
    o["nome"] = json::js(nome);
    o["passou"] = passou;
    o["detalhe"] = json::js(detalhe);
    return o;
}

int ResultadoAvaliacoesCoding::aprovados() const {
    return int(
        std::count_if(casos.begin(), casos.end(), [](const CasoAvaliacaoCoding& c) { return c.passou; }));
}

Json ResultadoAvaliacoesCoding::toJson() const {
    Json o = Json::object();
    o["aprovados"] = aprovados();
    o["total"] = casos.size();
    o["passou"] = passou();
    Json lista = Json::array();
    for (const CasoAvaliacaoCoding& c : casos)
        lista.push_back(c.toJson());
    o["casos"] = std::move(lista);
    return o;
}

// A cancelled task counts in `tarefas` and in the averages but has no counter of its own. `falhas`
// here is the number of tasks that ended as "failed", not the sum of the events' own `falhas`.
ResumoMetricasCoding MetricasCoding::resumo() const {
    ResumoMetricasCoding r;
    qint64 duracao = 0, rodadas = 0;
    for (const EventoMetricaCoding& e : eventos()) {
        ++r.tarefas;
        if (e.status == u"completed") ++r.concluidas;
        if (e.status == u"blocked") ++r.bloqueadas;
        if (e.status == u"failed") ++r.falhas;
        r.testes += e.testes;
        r.fallbacks += e.fallbacks;
        duracao += e.duracaoMs;
        rodadas += e.rodadas;
        r.tokens += e.tokens;
        // The total stays empty until an event brings a cost, which keeps "not reported" apart
        // from zero.
        if (e.custoCentavos) r.custoCentavos = r.custoCentavos.value_or(0) + *e.custoCentavos;
    }
    // Guards the divisions against an empty history. The mean duration drops its fraction, 10'000
    // ms over 3 tasks giving 3'333, while 7 rounds over 2 tasks give 3.5.
    if (r.tarefas > 0) {
        r.duracaoMediaMs = duracao / r.tarefas;
        r.rodadasMedias = double(rodadas) / double(r.tarefas);
    }
    return r;
}

QList<Json> MetricasCoding::replaySanitizado() const {
    const QList<EventoMetricaCoding> todos = eventos();
    QList<Json> saida;
    // Newest first, at most 100: with 250 events it returns indexes 249 down to 150.
    for (qsizetype i = todos.size() - 1; i >= 0 && saida.size() < 100; --i)
        saida << todos[i].toJson();
    return saida;
}

QCoro::Task<> MetricasCoding::limpar() {
    QString vazio;
    const bool gravou = co_await _loja.setEventosMetricasCoding(vazio);
    // A refused write is thrown, as in registrar, so the caller does not take the history for
    // cleared.
    if (!gravou) throw ErroDeEstado(QStringLiteral("Não foi possível gravar as métricas de coding."));
}
