#pragma once

// The journal of a message's execution record kept one entry per row, beside the message.
// An answer saves its row before and after every tool call; with the journal inside the
// record's column each save rewrote every entry, so a turn of two thousand calls spent more
// and more of each call writing the same megabytes again. Saved in parts, a save writes the
// record without its entries and the entries that changed: the ones after the longest run
// of first entries the table already holds (found from the end by each entry's chain, see
// ExecucaoDaTarefa::PartesGuardadas), so a call's save costs the same at any length.
//
// The message's column then holds the record's text without the entries, led by a mark
// that says how many there are and where they go: {"diario_em_partes":{"n":N,"em":P},…}.
// A read puts them back, so every reader gets the record's stored text exactly as before.
// A row written whole (every other write, and every older row) carries no mark and is read
// as it is; the parts it leaves behind are never read and go when the message does. An
// entry whose text does not match its chain (a damaged page) is left out and the others
// are kept, as a malformed entry of a journal written whole is.

#include "core/registros/execucao_tarefa.h"
#include "data/db_desktop.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace diario_em_partes {

// The table and the trigger that removes a message's entries with it. Run by the writer at
// every opening (nothing happens when both exist).
QCoro::Task<> garantirTabela(db_desktop::Operacoes& c);

// The column's text for a record saved in parts.
QString textoComMarca(const ExecucaoDaTarefa::PartesGuardadas& partes);

// Writes the entries of `mensagemId`'s journal that the table does not hold yet, and drops
// those past its end; inside the transaction that writes the message's row.
QCoro::Task<> gravar(db_desktop::Transacao& t, QString mensagemId, ExecucaoDaTarefa::PartesGuardadas partes);
// Drops every entry of `mensagemId` (its record was saved whole or has no journal).
QCoro::Task<> apagar(db_desktop::Transacao& t, QString mensagemId);

// Puts back the entries of every row of `linhas` whose "execucao_json" carries the mark
// (rows of the messages table, as SELECT * gives them).
QCoro::Task<> juntar(db_desktop::Operacoes& c, db_desktop::Linhas& linhas);

// One stored entry: its place, text and chain.
struct EntradaDoDiarioEmPartes {
    qint64 posicao = 0;
    QString texto;
    QByteArray cadeia;
};
// The record's text of a marked column with its entries (in order of place; an entry whose
// chain does not match is left out); none for a column without a mark. Exposed for tests.
std::optional<QString> juntarTexto(const QString& coluna, const QList<EntradaDoDiarioEmPartes>& entradas);
// How many entries a marked column says the record has; none without a mark.
std::optional<qint64> entradasDaMarca(const QString& coluna);

} // namespace diario_em_partes
