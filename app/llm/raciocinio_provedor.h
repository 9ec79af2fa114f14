#pragma once

// The one reasoning level a person picks ("auto", "off", "minimal", "low", "medium",
// "high", "xhigh", "max") turned into what each vendor understands. Pure functions.

#include "core/base/json.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace raciocinio_provedor {

// How a Claude model is asked to think.
enum class FamiliaClaude { orcamento, adaptativo, adaptativo46 };

struct PlanoAnthropic {
    bool temperaturaPermitida = true;
    Json extras = Json::object(); // body fields to merge
    qint64 maxTokens = 8192;
};

// Body fields for an OpenAI-compatible request (possibly none).
Json raciocinioOpenAi(const QStringList& niveisAnunciados, const QString& baseUrl, bool presetDaCasa,
                      const QString& nivel);
PlanoAnthropic raciocinioAnthropic(const QString& modelo, const QString& nivel);
// The "thinkingConfig" object, or none.
std::optional<Json> raciocinioGemini(const QString& modelo, const QString& nivel);

FamiliaClaude familiaClaude(const QString& modelo);
bool _pensamentoSempreLigado(const QString& modelo);
bool _claudeSemEsforco(const QString& modelo);

// Levels to offer for an official-account model; none when the runtime lists its own.
std::optional<QStringList> niveisDoRuntimeOficial(const QString& runtimeId, const QString& modelo);
// Levels of one model in the Codex command-line agent's model list.
QStringList niveisDoCodex(const Json& esforcos);
std::optional<QString> esforcoClaudeCli(const QString& nivel);
std::optional<QString> esforcoCodex(const QString& nivel);

} // namespace raciocinio_provedor
