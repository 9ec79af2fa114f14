/*
 * Both constructors render the full UTF-8 text up front, so what() can hand out a pointer into the
 * object without allocating, in the language in force at construction.
 */
#include "core/diagnostico/checkpoint_incompleto.h"

#include "core/texto/idioma.h"

namespace {

QByteArray textoDoCheckpoint() {
    return (u"checkpoint_incompleto: " +
            idioma::t(
                u"A confirmação do checkpoint falhou. A execução não será repetida automaticamente."_qs))
        .toUtf8();
}

} // namespace

CheckpointRuntimeIncompleto::CheckpointRuntimeIncompleto(QString codigo)
    : _causa(std::move(codigo)), _texto(textoDoCheckpoint()) {}

CheckpointRuntimeIncompleto::CheckpointRuntimeIncompleto(std::exception_ptr causa)
    : _causa(std::move(causa)), _texto(textoDoCheckpoint()) {}
