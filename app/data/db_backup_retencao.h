#pragma once

// How the backup's retention deletes an old copy. The file system decides in the product;
// tests put a refusal in its place, which an ordinary user cannot otherwise provoke.

#include <QString>
#include <functional>

namespace db_backup {

// Deletes the file at the path; false when it is still there, with the reason in `erro`.
using ApagarCopia = std::function<bool(const QString& caminho, QString& erro)>;

// The deletion in use; empty: the file system's own.
ApagarCopia& apagarCopiaParaTeste();

} // namespace db_backup
