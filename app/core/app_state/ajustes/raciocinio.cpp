// Which reasoning levels a conversation's model offers, which one it takes by default
// and which one a conversation uses. Nothing is cached: a refreshed model list changes
// the offered levels at once, and a stored level the model no longer offers falls back
// to its default without being rewritten.

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/servicos.h"
#include "data/store.h"
#include "llm/raciocinio_provedor.h"

namespace {

// The provider and model the levels are read for: the conversation's provider (the
// active one without a conversation) and its model, else the provider's default.
struct MotorDoRaciocinio {
    // When this is empty, modelo stays empty too, and the readers below fall through to the
    // generic levels.
    std::optional<ProviderProfile> perfil;
    QString modelo;
};

MotorDoRaciocinio motorDe(const AnfitriaoDosAjustes& anfitriao, const std::optional<Conversation>& conversa) {
    MotorDoRaciocinio m;
    m.perfil = anfitriao.provedorDaConversa(conversa);
    if (!m.perfil) return m;
    m.modelo = conversa && !conversa->model.isEmpty() ? conversa->model : m.perfil->model;
    return m;
}

// The pointer leads into the perfil held by m, so m must outlive it; callers keep m in a named
// local and never pass a temporary. Null stands for no provider, no entry for the model, or an
// entry that is not an object.
const Json* metadadosDe(const MotorDoRaciocinio& m) {
    if (!m.perfil || !m.perfil->modelInfo.is_object()) return nullptr;
    const auto it = m.perfil->modelInfo.find(m.modelo.toStdString());
    if (it == m.perfil->modelInfo.end() || !it->is_object()) return nullptr;
    return &*it;
}

// Levels are compared as exact text, so " High" has to become "high" before any lookup.
QString nivelNormalizado(const Json& valor) {
    return json::formaDeTexto(valor).trimmed().toLower();
}

} // namespace

// The first source that answers wins: the official runtime, the model's own metadata, the fixed
// list for ehDaCasa providers, then the generic list.
QStringList AjustesDaConversa::niveisDeRaciocinioDe(const std::optional<Conversation>& conversa) const {
    const MotorDoRaciocinio m = motorDe(_anfitriao, conversa);
    if (m.perfil && m.perfil->usaContaOficial()) {
        if (auto doRuntime = raciocinio_provedor::niveisDoRuntimeOficial(m.perfil->runtimeId, m.modelo))
            return *doRuntime;
    }
    if (const Json* meta = metadadosDe(m)) {
        const auto niveis = meta->find("levels");
        if (niveis != meta->end() && niveis->is_array()) {
            QStringList lista;
            for (const Json& item : *niveis) {
                const QString nivel = nivelNormalizado(item);
                // Blank and repeated levels are dropped with the order kept: "High", "low", "high
                // " gives "high", "low".
                if (!nivel.isEmpty() && !lista.contains(nivel)) lista << nivel;
            }
            // A list left empty by that filter counts as no metadata, so the fixed lists still
            // apply.
            if (!lista.isEmpty()) return lista;
        }
    }
    if (m.perfil && _anfitriao.ehDaCasa(*m.perfil))
        return {QStringLiteral("off"), QStringLiteral("low"), QStringLiteral("medium"),
                QStringLiteral("xhigh")};
    return {QStringLiteral("auto"), QStringLiteral("off"),   QStringLiteral("low"), QStringLiteral("medium"),
            QStringLiteral("high"), QStringLiteral("xhigh"), QStringLiteral("max")};
}

// The result is one of the offered levels unless none is offered.
QString AjustesDaConversa::nivelRaciocinioPadraoDe(const std::optional<Conversation>& conversa) const {
    const QStringList oferecidos = niveisDeRaciocinioDe(conversa);
    const MotorDoRaciocinio motor = motorDe(_anfitriao, conversa);
    if (const Json* meta = metadadosDe(motor)) {
        const auto padrao = meta->find("default");
        if (padrao != meta->end()) {
            const QString nivel = nivelNormalizado(*padrao);
            // A default outside the offered levels is ignored: "high" with the four-level list
            // above gives "medium", since that list has no "auto" either.
            if (!nivel.isEmpty() && oferecidos.contains(nivel)) return nivel;
        }
    }
    if (oferecidos.contains(u"auto"_qs)) return QStringLiteral("auto");
    if (oferecidos.contains(u"medium"_qs)) return QStringLiteral("medium");
    if (!oferecidos.isEmpty()) return oferecidos.first();
    return QStringLiteral("auto");
}

// Takes the conversation's level, or the stored default when that is blank and the preferences are
// loaded, and keeps it only if the model offers it.
QString AjustesDaConversa::nivelRaciocinioDe(const std::optional<Conversation>& conversa) const {
    QString guardado = conversa ? conversa->thinking : QString();
    if (guardado.trimmed().isEmpty() && servicos::store().preferenciasCarregadas())
        guardado = servicos::store().defaultThinking();
    guardado = guardado.trimmed().toLower();
    // "auto" is not returned from here but resolved to the model's default: with "high" as a valid
    // metadata default, a stored "auto" yields "high".
    if (guardado != u"auto" && niveisDeRaciocinioDe(conversa).contains(guardado)) return guardado;
    return nivelRaciocinioPadraoDe(conversa);
}

// The level is saved as given; trimming, lowering and the check against the model happen on
// reading, in nivelRaciocinioDe.
QCoro::Task<> AjustesDaConversa::definirRaciocinio(QString nivel) {
    co_await servicos::store().setDefaultThinking(nivel);
    if (_anfitriao.conversaAberta()) {
        co_await atualizarAtual({.thinking = nivel});
        co_return;
    }
    Q_EMIT mudou();
}

// Reports the stored mode and level, not the effective ones that modoPesquisaDe and
// nivelRaciocinioDe work out.
Json AjustesDaConversa::ajustesDaConversa(const Conversation& conversa) const {
    QSet<QString> slugs = mcpsCravadosDe(conversa);
    slugs.unite(mcpsSelecionadosDe(conversa));
    QStringList ordenados(slugs.begin(), slugs.end());
    // A QSet has no fixed order; sorting gives equal selections the same array.
    ordenados.sort();
    Json mcps = Json::array();
    for (const QString& s : ordenados)
        mcps.push_back(json::js(s));
    return Json{
        {"mcps", mcps}, {"web", json::js(conversa.webMode)}, {"thinking", json::js(conversa.thinking)}};
}
