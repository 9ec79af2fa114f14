#pragma once

// What the drawer's menus do to the list's organisation beside the central state: pinning,
// collapsing groups, and the chat folders (count, why one may not go, moving its
// conversations out, deleting, renaming and reordering). Folder names are trimmed first.
// Moving conversations out of a folder and renaming it reach every stored conversation of
// the account in that folder, not only the loaded page, so no unseen row brings the old
// folder back.

#include "core/permissoes/zona.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

namespace organizacao_da_lista {

// The untranslated reasons of porQueNaoExcluir.
QString motivoConexao();
QString motivoComConversas();

// Flips the stored pinned flag (nothing else, not the update time) and reloads the list.
QCoro::Task<> togglePin(QString conversaId);

// Loaded conversations whose folder is `nome`; 0 for an empty name.
int conversasNaPasta(const QString& nome);

// Why the folder may not be deleted (untranslated), or none.
std::optional<QString> porQueNaoExcluir(const QString& nome);

QCoro::Task<> tirarConversasDaPasta(QString nome);

// Deletes a folder (its conversations first with `levandoAsConversas`); answers the
// reason it may not be deleted, or none. A connection is refused before anything goes.
QCoro::Task<std::optional<QString>> excluirPasta(QString nome, bool levandoAsConversas = false,
                                                 Zona zona = {});

QCoro::Task<> renomearPasta(QString antigo, QString novo);

// Saves the folder order and its time, regroups, notifies and starts a workspace sync.
QCoro::Task<> reordenarPastas(QStringList pastas);

// The folder names of the grouped rows in order, `arrastada` placed just before `alvo`
// (at the end when `alvo` is not there); none when both are the same.
std::optional<QStringList> ordemComArrasto(const QStringList& pastas, const QString& arrastada,
                                           const QString& alvo);

// Whole seconds of a workspace change: now, or the opposite event's time plus 1 when that
// is not earlier, so a deletion always sorts after the creation it follows (and back).
qint64 carimboDepoisDe(std::optional<qint64> oposto);

} // namespace organizacao_da_lista
