#pragma once

// The account session: the signed-in account, the local owner, this device, the events stream, usage and the
// house's services.

#include <QObject>

// What SessaoDaConta needs of its neighbours; the central state implements it.
class AnfitriaoDaSessaoDaConta {
public:
    virtual ~AnfitriaoDaSessaoDaConta() = default;
};

class SessaoDaConta : public QObject {
    Q_OBJECT
public:
    explicit SessaoDaConta(AnfitriaoDaSessaoDaConta& anfitriao, QObject* pai = nullptr);

    // Test-only: every field back to its initial value.
    void reiniciarParaTeste();

Q_SIGNALS:
    // Something this service's listeners show changed.
    void mudou();

private:
    AnfitriaoDaSessaoDaConta& _anfitriao;
};
