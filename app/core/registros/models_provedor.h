#pragma once

// The provider profile: one configured source of language models, stored as one JSON
// object per profile in the preference "providers" (its key lives in the vault under
// "apikey_" + id). This is the one place where that JSON form is fixed.

#include "core/base/json.h"

#include <QString>
#include <QStringList>
#include <optional>

enum class ProviderKind { openai, anthropic, gemini };
enum class ProviderAccess { api, contaOficial };

namespace models {

// Unknown texts fall back to openai / api.
ProviderKind kindFromString(const QString& texto);
QString nomeDoKind(ProviderKind kind);
ProviderAccess providerAccessFromString(const QString& texto);
QString nomeDoAccess(ProviderAccess access);

// Recommended compaction threshold in estimated tokens for a preset id.
qint64 limiteDeResumoRecomendado(const std::optional<QString>& presetId);

} // namespace models

class ProviderProfile {
public:
    QString id;
    QString name;
    ProviderKind kind = ProviderKind::openai;
    QString baseUrl;
    QString model;
    QStringList models;
    std::optional<QString> presetId;
    std::optional<QString> docsUrl;
    std::optional<QString> keyUrl;
    std::optional<double> temperature;
    QString systemPrompt;
    bool supportsVision = true;
    bool builtin = false;
    bool guestAccess = false;
    bool zuSync = false;
    bool supportsWeb = false;
    bool supportsImageGeneration = false;
    Json modelInfo = Json::object(); // model id -> object of model information
    std::optional<bool> autoResumo;
    std::optional<qint64> resumoLimite;
    std::optional<QStringList> modelosVisiveis;
    bool fallbackCoding = false;
    ProviderAccess access = ProviderAccess::api;
    QString runtimeId;
    std::optional<qint64> voltasFerramenta;
    std::optional<qint64> minutosCicloFerramentas;

    // Throws json::ErroDeFormato without a text "id" or with a key of the wrong type.
    static ProviderProfile fromJson(const Json& objeto);
    // All 26 keys in their fixed order, nulls included.
    Json toJson() const;
    // A deep copy through the JSON text.
    ProviderProfile copy() const;

    bool usaContaOficial() const { return access == ProviderAccess::contaOficial; }
    // The models to offer in pickers: the visible filter applied, all when it selects none.
    QStringList modelosParaMostrar() const;
    bool temFiltroDeModelos() const;
    qint64 limiteDeResumo() const;
};
