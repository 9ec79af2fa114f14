#pragma once

// A question the model asks the person through the tool "perguntar_a_pessoa": the question,
// two to six short options in the model's order, and whether an answer in the person's own
// words is allowed. Start-up installs who asks it (a dialog over the main window); without
// one nobody can answer.

#include "core/base/json.h"
#include "core/permissoes/zona.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct PerguntaParaPessoa {
    // How long the person has to answer.
    static constexpr qint64 kLimiteMs = 600'000;
    static constexpr qsizetype kMaximoDaOpcao = 200;

    QString pergunta;
    QStringList opcoes;
    bool permitirOutra = true;

    // The tool's arguments read: the question trimmed and not empty; each option trimmed with
    // runs of blanks made one, at most 200 characters, distinct without regard to case, two
    // to six of them; a free answer allowed unless "permitir_outra" is false or "false".
    static std::optional<PerguntaParaPessoa> deArgumentos(const Json& argumentos);

    // Who asks: the answer, or none (the person let the AI decide or the time ran out).
    using Responsavel = std::function<QCoro::Task<std::optional<QString>>(Zona, PerguntaParaPessoa)>;
    static Responsavel& responsavel();
};
