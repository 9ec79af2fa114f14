#pragma once

// The gateway through which a tool asks the person a multiple-choice question. It only
// forwards: the screen that shows the question is installed at start through
// `aoPerguntar`; without it nobody is asked.

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class SinalDeFim;

// A question for the person; its options are already validated.
struct PerguntaParaPessoa {
    QString pergunta;
    QStringList opcoes;
    bool permitirOutra = true;
    // Always ten minutes.
    qint64 tempoLimiteMs = 600'000;
    // Completed when the asking turn is cancelled: the question then closes unanswered.
    std::shared_ptr<SinalDeFim> cancelamento;
};

class PerguntasAPessoa {
public:
    // The screen's side: shows the question and answers with the text chosen or typed, or
    // none when the person closed it. Unset until the main window installs it.
    static inline std::function<QCoro::Task<std::optional<QString>>(PerguntaParaPessoa)> aoPerguntar;

    // The cleaned options: texts trimmed with their white space runs made one blank, empty
    // ones skipped, repeats (ignoring case) dropped keeping the first spelling. Throws a
    // format error for a value that is not a list, an option over 200 characters, or fewer
    // than 2 or more than 6 options left.
    static QStringList opcoesValidas(const Json* opcoes);

    // The trimmed answer, or none when there is no screen, nobody answered in time (the
    // question's limit plus a hundredth) or the answer was blank.
    static QCoro::Task<std::optional<QString>> perguntar(PerguntaParaPessoa pergunta);
};
