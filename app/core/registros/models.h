#pragma once

// The records stored one per database row: Conversation, Message and Memoria. Each
// converts itself into a row (column order as the table has it) and is rebuilt from
// one; the same rows cross between processes unchanged. Records are plain objects
// with public fields and no equality of their own.

#include "core/base/json.h"
#include "core/registros/autor_mensagem.h"
#include "core/registros/execucao_tarefa.h"
#include "core/registros/linha.h"
#include "core/registros/models_partes.h"

#include <QList>
#include <QString>
#include <optional>

namespace models {

inline constexpr auto statusNaFila = "queued";
inline constexpr auto statusStreaming = "streaming";
inline constexpr auto statusConcluida = "completed";
inline constexpr auto statusFalhou = "failed";
inline constexpr auto statusBloqueada = "blocked";
inline constexpr auto statusCancelada = "cancelled";

} // namespace models

// One chat; a row of table conversations.
class Conversation {
public:
    Conversation(QString id, QString title, QString providerId, QString model, qint64 createdAt,
                 qint64 updatedAt, QString conta);

    QString id;
    // Id on the account server; none while not linked.
    std::optional<QString> remoteId;
    QString title;
    QString providerId;
    QString model;
    QString systemPrompt;
    // None leaves it to the provider profile.
    std::optional<double> temperature;
    qint64 revision = 0;
    bool pinned = false;
    // "local" until the account server has it, then "synced".
    QString syncState = QStringLiteral("local");
    bool tituladaPorIa = false;
    // "auto", "off", "low", "medium", "high", "xhigh" or "max".
    QString thinking = QStringLiteral("auto");
    // Older flag kept in step with webMode: true exactly when webMode is "on".
    bool web = false;
    // "auto", "on" or "off".
    QString webMode = QStringLiteral("auto");
    bool vision = true;
    bool zu = false;
    // Kept equal to app_state::codigoCanonico(zu, projeto) by the code that sets either.
    bool codigo = false;
    // Project or chat folder; empty for none.
    QString projeto;
    // Owner key; empty for a conversation every account sees.
    QString conta;
    bool sincroniza = true;
    bool segundoPlano = false;
    // "sinapse", "Agentes encontrados" or empty.
    QString origem;
    QString origemRemota;
    QString conversaPaiId;
    // "rodando", "pausada", "interrompida", "cancelada" or empty.
    QString estadoSegundoPlano;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;

    // Takes the settings this device keeps for `outra`: its system prompt, temperature,
    // thinking level, web mode (with the older flag), vision and whether it syncs. Nothing
    // of its identity, content, place or state.
    void herdarAjustes(const Conversation& outra);

    // The 27 columns, in table order.
    Linha toRow() const;
    // Missing and NULL columns read as their defaults. Throws json::ErroDeFormato
    // when `id` is missing or not text, or a column holds a value of another type.
    static Conversation fromRow(const Linha& linha);
};

// One message of a conversation; a row of table messages.
class Message {
public:
    Message(QString id, QString conversationId, QString role, QList<ContentPart> parts, qint64 createdAt,
            qint64 updatedAt);

    QString id;
    QString conversationId;
    // For an answer or a notice, the last message stored before it.
    std::optional<QString> parentId;
    // "user", "assistant", "system" or "summary".
    QString role;
    QList<ContentPart> parts;
    QString reasoning;
    // "queued", "streaming", "completed", "failed", "blocked" or "cancelled".
    QString status = QString::fromLatin1(models::statusConcluida);
    QString model;
    std::optional<QString> error;
    std::optional<qint64> tokensIn;
    std::optional<qint64> tokensOut;
    QList<WebSource> sources;
    QList<AcaoDaIa> acoes;
    std::optional<ExecucaoDaTarefa> execucao;
    bool compacted = false;
    std::optional<qint64> duracaoMs;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;
    QString syncState = QStringLiteral("local");
    // Live state of a media generation the turn waits for; never stored or sent.
    std::optional<Json> geracaoAoVivo;

    // The 19 stored columns, in table order. Parts and actions are joined from
    // their cached texts; no sources or actions give NULL, never "[]".
    Linha toRow() const;
    // The same with the content column given (what conteudoJson(parts) gives).
    Linha toRow(QString conteudo) const;
    // The same with the execution record's column given too (a store that keeps the record's
    // journal apart writes its own text there).
    Linha toRow(QString conteudo, QVariant execucaoJson) const;
    // The content column of these parts: their cached texts joined into a JSON array.
    static QString conteudoJson(const QList<ContentPart>& partes);
    // Never fails on the JSON columns: unreadable content becomes one text part
    // holding the column text, unreadable sources and actions become empty lists,
    // an unreadable execution record none. Throws json::ErroDeFormato when `id` or
    // `conversation_id` is missing or not text, or a column holds a value of
    // another type.
    static Message fromRow(const Linha& linha);

    // The texts of the "text" parts joined with "\n", trimmed.
    QString text() const;
    QList<ContentPart> images() const;
    QList<ContentPart> docs() const;
    bool naFila() const;

    // Tokens of context the answer used: the first "uso_contexto" part with a size
    // of 0 or more; else tokensIn when there are no actions; else none.
    std::optional<qint64> tokensContexto() const;
    // Replaces the "uso_contexto" parts by one holding the count (none when the
    // count is missing or negative).
    void registrarTokensContexto(std::optional<qint64> tokens);

    // The author from the first "autor" part; none when it is not a JSON object.
    std::optional<AutorDaMensagem> autor() const;
    // Replaces the "autor" parts by one holding the map's compact JSON.
    void definirAutor(const Json& mapa);

    // "up", "down" or empty: the first rating part that gives one of the two.
    QString avaliacaoResposta() const;
    // The reason given with the first rating part; empty when it cannot be read.
    QString motivoAvaliacaoResposta() const;

private:
    QList<ContentPart> daEspecie(QLatin1String tipo) const;
};

// One remembered fact; a row of table memories.
class Memoria {
public:
    Memoria() = default;
    explicit Memoria(QString id) : id(std::move(id)) {}

    QString id;
    QString texto;
    std::optional<QString> remoteId;
    // Where it came from; "você escreveu" for one typed by the person.
    QString origem;
    bool ativa = true;
    // Extracted automatically; false for one typed by the person.
    bool automatica = true;
    qint64 remoteRevision = 0;
    // "local", "dirty", "synced" or "error".
    QString syncState = QStringLiteral("local");
    QString conta;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;

    // The 11 columns, in table order.
    Linha toRow() const;
    // Throws json::ErroDeFormato when `id` is missing or not text, or a column
    // holds a value of another type.
    static Memoria fromRow(const Linha& linha);

    // The key under which two memories count as the same fact: lower case, only
    // a-z, 0-9, the Portuguese accented letters and single spaces, trimmed.
    QString chave() const;
};
