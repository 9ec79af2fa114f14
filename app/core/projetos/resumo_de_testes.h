#pragma once

// The outputs of a project's verifiers as one text for a model, headed by a short summary
// of each recognised test run (counts and up to 30 failures).

#include <QString>
#include <QStringList>

namespace resumo_de_testes {

// `blocos` are "$ " + command + "\n" + output. Each block is cut for the model and the
// blocks are joined with blank lines; when some block is a recognised test run, its
// summary comes first, then "\n\n--- Saída completa ---\n" and the blocks. The project
// path is removed from the summaries.
QString saidaComResumoDeTestes(const QStringList& blocos, const QString& pastaDoProjeto);

} // namespace resumo_de_testes
