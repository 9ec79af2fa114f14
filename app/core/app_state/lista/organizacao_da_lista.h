#pragma once

// The plain rules of the list's organisation that ListaDeConversas' folder operations
// follow: why a folder may not go, where a dragged folder lands, and the time stamps that
// order a workspace change after the opposite one.

#include <QString>
#include <QStringList>
#include <optional>

namespace organizacao_da_lista {

// The untranslated reasons of ListaDeConversas::porQueNaoExcluir.
QString motivoConexao();
QString motivoComConversas();

// The folder names of the grouped rows in order, `arrastada` placed just before `alvo`
// (at the end when `alvo` is not there); none when both are the same.
std::optional<QStringList> ordemComArrasto(const QStringList& pastas, const QString& arrastada,
                                           const QString& alvo);

// Whole seconds of a workspace change: now, or the opposite event's time plus 1 when that
// is not earlier, so a deletion always sorts after the creation it follows (and back).
qint64 carimboDepoisDe(std::optional<qint64> oposto);

} // namespace organizacao_da_lista
