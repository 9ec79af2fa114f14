#pragma once

// The host side of the photo notices on Linux: serves the method channel
// "lumora/avisos_com_foto" ("mostrar", "limpar", "limparConta") with freedesktop
// notifications that carry the sender's picture, and reports a click on one back to the
// application as "abrir" with its id and mark.

#include <QHash>
#include <QObject>
#include <QString>

namespace avisos_com_foto {

class AvisosComFoto : public QObject {
    Q_OBJECT
public:
    AvisosComFoto() = default;

    // Installs the host's handler on the channel (once; later calls do nothing).
    void registrar();
    // Stops following the desktop's clicks and closings, as when it is let go of; what it
    // delivered is left as it is.
    void desligar();

private:
    struct Entregue {
        uint idNoServico;
        QString marca;
    };

    void aoAcionar(uint idNoServico, const QString& acao);
    void aoFechar(uint idNoServico);

    bool _registrado = false;
    QHash<qint64, Entregue> _entregues; // by notification id
};

} // namespace avisos_com_foto
