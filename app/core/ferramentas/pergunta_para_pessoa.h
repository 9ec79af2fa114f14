#pragma once

// A question the model asks the person through the tool "perguntar_a_pessoa": the question,
// two to six short options in the model's order, and whether an answer in the person's own
// words is allowed. Start-up installs who asks it (a dialog over the main window); without
// one nobody can answer.

#include "core/base/json.h"
#include "core/registros/zona.h"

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
    // The options alone, as the tool reads them: none becomes "", other values their text
    // form; trimmed, runs of blanks made one, empty ones skipped, a repeat (ignoring case)
    // dropped keeping the first spelling. Throws a format error with the sentence for the
    // model for a value that is not a list, an option over 200 characters, or fewer than 2
    // or more than 6 options left.
    static QStringList opcoesValidas(const Json* opcoes);
    // Asks through who is installed: the trimmed answer, or none when nobody is installed,
    // nobody answered within the limit and a hundredth of it, or the answer was blank.
    static QCoro::Task<std::optional<QString>> perguntar(Zona zona, PerguntaParaPessoa pergunta);

    // Who asks: the answer, or none (the person let the AI decide or the time ran out).
    using Responsavel = std::function<QCoro::Task<std::optional<QString>>(Zona, PerguntaParaPessoa)>;
    static Responsavel& responsavel();
};
