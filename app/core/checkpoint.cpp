/*
 * Builds the error for a checkpoint whose confirmation failed: each constructor keeps its cause, a
 * code or an exception, beside the same UTF-8 message.
 */
#include "core/checkpoint.h"

namespace {
QByteArray textoDoCheckpoint() {
    return QStringLiteral(
               "checkpoint_incompleto: A confirmação do checkpoint falhou. A execução não será repetida "
               "automaticamente.")
        .toUtf8();
}
} // namespace

CheckpointRuntimeIncompleto::CheckpointRuntimeIncompleto(QString codigo)
    : _causa(std::move(codigo)), _texto(textoDoCheckpoint()) {}

CheckpointRuntimeIncompleto::CheckpointRuntimeIncompleto(std::exception_ptr causa)
    : _causa(std::move(causa)), _texto(textoDoCheckpoint()) {}
