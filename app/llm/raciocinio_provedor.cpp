/*
 * Translates one chosen reasoning level into the request fields, token limits or command-line
 * efforts of each vendor. Every function depends only on its arguments. An empty level or "auto"
 * means that no reasoning setting is sent. For Claude, the model name is first sorted into a
 * family, and that family decides between a token budget and an effort word. Levels a vendor lacks
 * are moved to a neighbouring one, and unknown levels mostly fall into the strongest case.
 */
#include "llm/raciocinio_provedor.h"

#include <QRegularExpression>

namespace raciocinio_provedor {

namespace {

bool semNivel(const QString& nivel) {
    return nivel.isEmpty() || nivel == u"auto";
}

} // namespace

Json raciocinioOpenAi(const QStringList& niveis, const QString& baseUrl, bool presetDaCasa,
                      const QString& nivel) {
    Json r = Json::object();
    if (semNivel(nivel)) return r;
    // A level the model itself announces goes out unchanged; the mapping further down is only for
    // levels it did not list.
    if (!presetDaCasa && niveis.contains(nivel)) {
        r["reasoning_effort"] = json::js(nivel);
        return r;
    }
    // The house preset takes the level as it is, without consulting the announced list, and "off"
    // additionally sends an explicit switch.
    if (presetDaCasa) {
        r["reasoning_effort"] = json::js(nivel);
        if (nivel == u"off") r["enable_thinking"] = false;
        return r;
    }
    // Reduces the level to four efforts, so an unannounced "xhigh" or "max" becomes "high".
    // OpenRouter gets the effort inside a nested object, with "minimal" raised to "low".
    QString esforco;
    if (nivel == u"off" || nivel == u"minimal")
        esforco = QStringLiteral("minimal");
    else if (nivel == u"low" || nivel == u"medium")
        esforco = nivel;
    else
        esforco = QStringLiteral("high");
    if (baseUrl.toLower().contains(u"openrouter")) {
        Json e = Json::object();
        e["effort"] = json::js(esforco == u"minimal" ? QStringLiteral("low") : esforco);
        r["reasoning"] = e;
    } else {
        r["reasoning_effort"] = json::js(esforco);
    }
    return r;
}

// Works from the name alone. Names without a recognised family and number count as adaptive, so an
// unfamiliar model gets the newer request form.
FamiliaClaude familiaClaude(const QString& modeloBruto) {
    const QString m = modeloBruto.toLower();
    if (m.contains(u"fable") || m.contains(u"mythos")) return FamiliaClaude::adaptativo;
    static const QRegularExpression padrao(QStringLiteral(R"((opus|sonnet|haiku)-(\d+)(?:-(\d+))?)"));
    const auto c = padrao.match(m);
    if (!c.hasMatch()) return FamiliaClaude::adaptativo;
    bool ok = false;
    qint64 maior = c.captured(2).toLongLong(&ok);
    if (!ok) maior = 0;
    // In names such as claude-3-5-sonnet-20241022 the number after the family is a date, not a
    // version. Such a large value marks the older naming, which uses budgets.
    if (maior > 100) return FamiliaClaude::orcamento;
    const QString terceiro = c.captured(3);
    qint64 menor = 0;
    // A third group longer than two digits is a date too: sonnet-4-20250514 gives major 4 and
    // minor 0, hence a budget, while opus-4-6 gives minor 6 and its own family.
    if (!terceiro.isEmpty() && terceiro.size() <= 2) menor = terceiro.toLongLong();
    if (c.captured(1) == u"haiku") return FamiliaClaude::orcamento;
    if (maior < 4) return FamiliaClaude::orcamento;
    if (maior == 4) {
        if (menor < 6) return FamiliaClaude::orcamento;
        return menor == 6 ? FamiliaClaude::adaptativo46 : FamiliaClaude::adaptativo;
    }
    return FamiliaClaude::adaptativo;
}

bool _pensamentoSempreLigado(const QString& modelo) {
    const QString m = modelo.toLower();
    return m.contains(u"fable") || m.contains(u"mythos") || m.contains(u"opus-5") || m.contains(u"sonnet-5");
}

bool _claudeSemEsforco(const QString& modelo) {
    const QString m = modelo.trimmed().toLower();
    // The bare names carry no version, so familiaClaude() would call them adaptive; they have to
    // be caught first.
    if (m == u"haiku" || m == u"claude-haiku") return true;
    return m.contains(u"haiku") && familiaClaude(m) == FamiliaClaude::orcamento;
}

// With no level only the token limit and the temperature rule depend on the family, and the extras
// stay empty.
PlanoAnthropic raciocinioAnthropic(const QString& modelo, const QString& nivel) {
    const FamiliaClaude familia = familiaClaude(modelo);
    PlanoAnthropic p;
    if (semNivel(nivel)) {
        p.maxTokens = familia == FamiliaClaude::orcamento ? 8192 : 16384;
        p.temperaturaPermitida = familia != FamiliaClaude::adaptativo;
        return p;
    }
    if (familia == FamiliaClaude::orcamento) {
        if (nivel == u"off") return p; // temperature allowed, nothing extra, 8192
        // The initial value serves "max" and any unlisted level.
        qint64 orcamento = 32768;
        if (nivel == u"minimal")
            orcamento = 1024;
        else if (nivel == u"low")
            orcamento = 2048;
        else if (nivel == u"medium")
            orcamento = 6144;
        else if (nivel == u"high")
            orcamento = 12288;
        else if (nivel == u"xhigh")
            orcamento = 20480;
        p.temperaturaPermitida = false;
        p.extras["thinking"] = Json{{"type", "enabled"}, {"budget_tokens", orcamento}};
        // The thinking budget counts towards the output limit, so 8192 tokens are added for the
        // answer: "high" gives 12288 + 8192 = 20480.
        p.maxTokens = orcamento + 8192;
        return p;
    }
    const bool de46 = familia == FamiliaClaude::adaptativo46;
    QString esforco;
    if (nivel == u"off" || nivel == u"minimal" || nivel == u"low")
        esforco = QStringLiteral("low");
    else if (nivel == u"medium")
        esforco = QStringLiteral("medium");
    else if (nivel == u"high")
        esforco = QStringLiteral("high");
    else if (nivel == u"xhigh")
        esforco = QStringLiteral("xhigh");
    else
        esforco = QStringLiteral("max");
    // The output room follows the level asked for; the 4.6 generation takes "high" as
    // its top effort but keeps the room of "xhigh".
    if (esforco == u"low")
        p.maxTokens = 16384;
    else if (esforco == u"medium")
        p.maxTokens = 24576;
    else if (esforco == u"high")
        p.maxTokens = 32768;
    else
        p.maxTokens = 64000;
    // Must follow the choice of room: done earlier, "xhigh" would get 32768 tokens instead of
    // 64000.
    if (de46 && esforco == u"xhigh") esforco = QStringLiteral("high");
    // "off" leaves the thinking field out, except for models listed as always thinking. The effort
    // is still sent, as "low".
    if (!(nivel == u"off" && !_pensamentoSempreLigado(modelo))) {
        Json pensar = Json{{"type", "adaptive"}};
        if (!de46) pensar["display"] = "summarized";
        p.extras["thinking"] = pensar;
    }
    p.extras["output_config"] = Json{{"effort", json::utf8(esforco)}};
    p.temperaturaPermitida = de46 && nivel == u"off";
    return p;
}

std::optional<Json> raciocinioGemini(const QString& modeloBruto, const QString& nivel) {
    if (semNivel(nivel)) return std::nullopt;
    const QString m = modeloBruto.toLower();
    const bool pensa = nivel != u"off";
    // This generation takes a level word instead of a budget, and only two are used here, so
    // "medium" already becomes "high".
    if (m.contains(u"gemini-3")) {
        const bool baixo = nivel == u"off" || nivel == u"minimal" || nivel == u"low";
        return Json{{"thinkingLevel", baixo ? "low" : "high"}, {"includeThoughts", pensa}};
    }
    // For "off" a pro model keeps a budget of 128 where others get 0; thoughts are left out of the
    // reply in both cases.
    const bool pro = m.contains(u"pro");
    qint64 orcamento = -1;
    if (nivel == u"off")
        orcamento = pro ? 128 : 0;
    else if (nivel == u"minimal")
        orcamento = pro ? 128 : 512;
    else if (nivel == u"low")
        orcamento = 1024;
    else if (nivel == u"medium")
        orcamento = 4096;
    else if (nivel == u"high")
        orcamento = 12288;
    else if (nivel == u"xhigh")
        orcamento = 24576;
    return Json{{"thinkingBudget", orcamento}, {"includeThoughts", pensa}};
}

// No value and a list holding just "auto" differ: the first tells the caller to use the runtime's
// own list, the second that there is nothing to choose.
std::optional<QStringList> niveisDoRuntimeOficial(const QString& runtimeId, const QString& modelo) {
    if (runtimeId == u"codex") return std::nullopt;
    if (runtimeId == u"claude" && !_claudeSemEsforco(modelo))
        return QStringList{"low", "medium", "high", "xhigh", "max"};
    return QStringList{"auto"};
}

// Accepts plain strings and objects, mixed, and keeps their order. Lower-casing comes before the
// duplicate test, so "High" and "high" yield one entry. Anything but an array gives an empty list.
QStringList niveisDoCodex(const Json& esforcos) {
    QStringList r;
    if (!esforcos.is_array()) return r;
    for (const Json& item : esforcos) {
        QString t;
        if (item.is_object()) {
            const Json* v = json::campo(item, "reasoningEffort");
            if (!v) v = json::campo(item, "effort");
            if (v) t = json::formaDeTexto(*v);
        } else {
            t = json::formaDeTexto(item);
        }
        t = t.trimmed().toLower();
        if (!t.isEmpty() && !r.contains(t)) r << t;
    }
    return r;
}

// The lowest effort used here is "low", so "off" does not switch reasoning off. Unlisted levels
// become "max".
std::optional<QString> esforcoClaudeCli(const QString& nivel) {
    if (semNivel(nivel)) return std::nullopt;
    if (nivel == u"off" || nivel == u"minimal" || nivel == u"low") return QStringLiteral("low");
    if (nivel == u"medium" || nivel == u"high" || nivel == u"xhigh") return nivel;
    return QStringLiteral("max");
}

// Here the scale runs from "minimal" to "xhigh", so "max" is lowered to "xhigh".
std::optional<QString> esforcoCodex(const QString& nivel) {
    if (semNivel(nivel)) return std::nullopt;
    if (nivel == u"off" || nivel == u"minimal") return QStringLiteral("minimal");
    if (nivel == u"low" || nivel == u"medium" || nivel == u"high" || nivel == u"xhigh") return nivel;
    return QStringLiteral("xhigh");
}

} // namespace raciocinio_provedor
