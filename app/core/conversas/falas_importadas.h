#pragma once

// What a person saw in another assistant's local history: the visible user and assistant
// messages ("falas"). Tool calls and results, reasoning, commentary channels, system and
// developer messages give nothing. One history writes most messages twice; a reader per
// file drops the second copy.

#include "core/base/json.h"

#include <QString>
#include <optional>

struct Fala {
    QString papel; // "user" or "assistant"
    QString texto; // trimmed, not empty
    bool operator==(const Fala&) const = default;
};

// The fala of a message object ("role", else "type", else `papelPadrao`; the visible text
// of "content", else "message", else "text").
std::optional<Fala> falaVisivelDoHistorico(const Json& mensagem, const QString& papelPadrao = {});
// The fala of one event (one decoded JSON line) of source "claude-code", "codex" or "gemini-cli".
std::optional<Fala> falaDoEventoDeHistorico(const Json& evento, const QString& fonte);

namespace falas_importadas {
// How deep arrays and objects of a history may nest: deeper values are not read (they are
// walked recursively).
inline constexpr int kProfundidadeMaxima = 100;
// "user", "human", "input" -> "user"; "assistant", "model", "agent", "output" -> "assistant".
std::optional<QString> papelMapeado(const QString& papel);
// "channel" and "phase", when set, must be "final" or "final_answer".
bool canalVisivel(const Json& objeto);
// The visible text of a value; nothing below `kProfundidadeMaxima` levels.
QString textoVisivel(const Json& valor, int profundidade = 0);
} // namespace falas_importadas

// The falas of one JSON-lines file, read in order; drops the second copy of a message the
// "codex" source writes both as a "response_item" and as an "event_msg".
class LeitorDeFalasDoHistorico {
public:
    explicit LeitorDeFalasDoHistorico(QString fonte) : _fonte(std::move(fonte)) {}
    std::optional<Fala> ler(const Json& evento);

private:
    QString _fonte;
    std::optional<Fala> _ultima;
    std::optional<QString> _tipoDaUltima;
    QString _ultimoId;
    int _repeticoes = 0;
};
