#include "core/checkpoints/filas_dos_pontos_git.h"

std::shared_ptr<FilaSerial> FilasDosPontosGit::daIdentidade(const QString& identidade) {
    std::shared_ptr<FilaSerial> fila = _filas.value(identidade);
    if (!fila) {
        fila = std::make_shared<FilaSerial>();
        _filas.insert(identidade, fila);
    }
    return fila;
}
