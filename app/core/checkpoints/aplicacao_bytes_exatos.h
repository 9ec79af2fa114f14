#pragma once

// Exact-bytes application: a set of files of one project goes from one exact content (and,
// where asked, permission mode) to another as a single unit. Every file is first proven to
// hold what the caller expects; then each new content is written (or the file removed) and
// read back; when anything fails after the first change, every file begun is put back to
// its former content and mode, newest first, and never over a file someone else changed
// meanwhile. Nothing is merged or patched: the caller hands over whole contents.
//
// Errors are fixed codes (state errors unless told): "checkpoint_file_count_limit" (a
// paired device's folder, or more than 100 swaps), "account_changed" (format error: the
// local account changed), "checkpoint_path_outside_project", "checkpoint_duplicate_path",
// "checkpoint_file_limit", "checkpoint_total_limit", "checkpoint_mode_changed",
// "checkpoint_changed_since_task", "checkpoint_changed_after_restore",
// "checkpoint_rollback_incomplete". Errors of the checks and of the file access pass on
// unchanged (and, once something was written, after the rollback).

#include "core/checkpoints/checkpoint.h"
#include "core/projetos/projeto.h"
#include "core/registros/zona.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// One swap of a project file.
struct TrocaDeBytesExatos {
    // Absolute path, strictly inside the project's folder.
    QString caminho;
    // The content the file must hold now; none: it must not exist.
    std::optional<QByteArray> antes;
    // The content to leave; none: the file is removed.
    std::optional<QByteArray> depois;
    // Permission bits (0..511) for the written file; none: the bits it had, else 0644.
    std::optional<int> modoPosix;
    // The bits the file must have now; none: not checked.
    std::optional<int> modoPosixEsperado;
};

namespace aplicacao_bytes_exatos {

inline constexpr qsizetype kLimiteDeTrocas = 100;
inline constexpr qint64 kLimiteDoArquivo = 8'388'608;
inline constexpr qint64 kLimiteDoTotal = 33'554'432;
inline constexpr int kModoPadrao = 0644;

struct OpcoesDosBytesExatos {
    // Only the verification runs; nothing is written.
    bool somenteConferir = false;
    // The owner key of the local account's tasks now (read once at the start and after
    // every step); none: the settings store's.
    std::function<QString()> donoAtual;
};

} // namespace aplicacao_bytes_exatos

// Applies the swaps, in list order, to the files `acesso` reaches (its project is required;
// its zone's guard, edit context and write scope are checked at every step). `validar` is
// the caller's check, called before and after every step.
QCoro::Task<> aplicarBytesExatos(AcessoAosArquivos acesso, QList<TrocaDeBytesExatos> trocas,
                                 std::function<void()> validar,
                                 aplicacao_bytes_exatos::OpcoesDosBytesExatos opcoes);

// The same on the project's files as undo reaches them (this computer's, or an SSH server's
// through its live terminal).
QCoro::Task<> aplicarBytesExatos(AnfitriaoDoAcessoAosArquivos& anfitriao, Zona zona, Projeto projeto,
                                 QList<TrocaDeBytesExatos> trocas, std::function<void()> validar,
                                 aplicacao_bytes_exatos::OpcoesDosBytesExatos opcoes);
