#pragma once

// The application icon's unread badge, set through one badge queue. Also serves the
// method channel "parlatro.zu/contador" ("reaplicar"), which a native side may call.

#include "core/avisos/fila_contador_icone.h"

#include <QCoro/QCoroTask>
#include <memory>

class ContadorIcone {
public:
    static ContadorIcone& instance();

    QCoro::Task<> atualizar(int contagem, bool forcar = false);
    // The last requested count again, forced.
    QCoro::Task<> reaplicar();
    QCoro::Task<> limpar();

    // Test-only: a new queue with this apply action (none: the real one).
    void reiniciarParaTeste(FilaContadorIcone::Aplicar aplicar = {});

private:
    ContadorIcone();
    std::unique_ptr<FilaContadorIcone> _filaDoIcone;

    // Sets the badge to the label of `contagem`.
    static QCoro::Task<> _aplicar(int contagem, QString idioma);
    FilaContadorIcone& _fila();
};
