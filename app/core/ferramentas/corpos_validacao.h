#pragma once

// The project validation tool: the project's own verifiers (analysis, lint, type check,
// tests, build), found from its marker files, run in the conversation's terminal until
// the first failure.

#include "core/projetos/projeto.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Ferramentas;

namespace corpos_validacao {

void registrar(Ferramentas& executor);

} // namespace corpos_validacao

namespace ferramentas {

// Without repeats, by priority (analysis and lint, tests, build and compile, the rest)
// and then by text.
QStringList ordenarValidadoresParaTeste(const QStringList& comandos);

// The verifiers the marker files at the project root declare, sorted; `ler` gives a
// marker's text (none when missing or unreadable).
QCoro::Task<QStringList>
comandosDeValidacaoParaTeste(std::function<QCoro::Task<std::optional<QString>>(QString)> ler);

} // namespace ferramentas
