#pragma once

// The account's sync: the conversation mirror and its host, the workspace views, memories and the MCP and
// automation mirrors.

#include <QObject>

// What SincroniaDaConta needs of its neighbours; the central state implements it.
class AnfitriaoDaSincronia {
public:
    virtual ~AnfitriaoDaSincronia() = default;
};

class SincroniaDaConta : public QObject {
    Q_OBJECT
public:
    explicit SincroniaDaConta(AnfitriaoDaSincronia& anfitriao, QObject* pai = nullptr);

    // Test-only: every field back to its initial value.
    void reiniciarParaTeste();

Q_SIGNALS:
    // Something this service's listeners show changed.
    void mudou();

private:
    AnfitriaoDaSincronia& _anfitriao;
};
