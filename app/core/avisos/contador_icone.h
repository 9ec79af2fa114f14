#pragma once

// The application icon's unread badge, set through one badge queue. Can serve the method
// channel "parlatro.zu/contador" ("reaplicar"), which a native side may call.

#include "core/avisos/fila_contador_icone.h"

#include <QCoro/QCoroTask>
#include <memory>

class ContadorIcone {
public:
    // The program's badge is the root's, made on first use and kept for the whole process; it
    // serves the channel (servicos.h). `aplicar` sets the badge (none: the launcher's).
    explicit ContadorIcone(FilaContadorIcone::Aplicar aplicar = {});
    ContadorIcone(const ContadorIcone&) = delete;
    ContadorIcone& operator=(const ContadorIcone&) = delete;

    // Answers "reaplicar" on the channel with this badge from now on; it must then live as long
    // as the channel.
    void servirNoCanal();

    QCoro::Task<> atualizar(int contagem, bool forcar = false);
    // The last requested count again, forced.
    QCoro::Task<> reaplicar();
    QCoro::Task<> limpar();

private:
    FilaContadorIcone::Aplicar _aplicarDoIcone;
    std::unique_ptr<FilaContadorIcone> _filaDoIcone;

    // Sets the badge to the label of `contagem`.
    static QCoro::Task<> _aplicar(int contagem, QString idioma);
    FilaContadorIcone& _fila();
};
