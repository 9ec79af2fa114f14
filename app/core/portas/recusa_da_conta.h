#pragma once

// A refusal of the account server for this account's usage (no balance left, or a
// plan limit reached), told apart from other failures by its code.

#include <QString>
#include <QStringList>
#include <exception>
#include <optional>

struct RecusaDaConta {
    QString codigo;

    // The codes the account server refuses an account's usage with.
    static const QStringList& codigos();

    // An LlmException whose details carry a refusal code and whose status is none, 402
    // or 429; or any failure whose text begins with a refusal code and ": ".
    static std::optional<RecusaDaConta> de(std::exception_ptr falha);
    static std::optional<RecusaDaConta> de(const QString& textoDaFalha);
};
