#pragma once

// The project points' queues: git point work of one project runs one step at a time, whichever
// object does it, in the queue of the project's identity. The root keeps one set for the process
// (retiring a root makes a fresh one); the hosts a point is made on answer it.

#include "core/base/fila_serial.h"
#include "core/checkpoints/anfitriao_do_acesso.h"

#include <QHash>
#include <QString>
#include <memory>

class FilasDosPontosGit {
public:
    // The queue of a project identity, made on its first use; queues are few and tiny, so they
    // stay.
    std::shared_ptr<FilaSerial> daIdentidade(const QString& identidade);

private:
    QHash<QString, std::shared_ptr<FilaSerial>> _filas;
};

// What git point work reaches of the rest of the program: the file access of every checkpoint
// and the process's queues, as the root has them at each call.
class AnfitriaoDosPontosGit : public virtual AnfitriaoDoAcessoAosArquivos {
public:
    virtual FilasDosPontosGit& filasDosPontosGit() = 0;
};
