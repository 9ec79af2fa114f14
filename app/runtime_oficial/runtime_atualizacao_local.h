#pragma once

// Where a vendor's command-line client is taken from on this computer: the choice among
// the user's own copies, what PATH names and the copy shipped inside the application, the
// origin of an executable read from its path, and the PATH a child of that client sees.

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Where a client executable came from.
enum class OrigemDoCliente {
    embutidoNoLumora,  // shipped inside the application
    winget,            // the Windows package manager
    npm,               // a global npm package
    instaladorOficial, // the vendor's own installer (anything else)
};

namespace runtime_atualizacao_local {

using Ambiente = QMap<QString, QString>;
using ResolvedorDoPath = std::function<QCoro::Task<std::optional<QString>>()>;

// The first preferred candidate that is a file; else what the resolver (called at most once)
// found, unless that is the shipped copy; else the first alternative that is a file; else
// the shipped copy the resolver found, or none. Candidates are probed one after another and
// the search stops at the first hit. (A coroutine: no default arguments.)
QCoro::Task<std::optional<QString>>
selecionarExecutavelRuntime(ResolvedorDoPath resolvedor, QStringList preferidos, QStringList alternativos);

// From the path alone (backslashes read as "/", any letter case).
OrigemDoCliente origemDoCliente(const QString& caminho);

// A copy whose PATH starts with the executable's folder, then every other entry once, in
// its order, empty entries dropped; a bare name leaves the copy as it was.
Ambiente ambienteComExecutavelNoPath(const Ambiente& ambiente, const QString& executavel);

} // namespace runtime_atualizacao_local
