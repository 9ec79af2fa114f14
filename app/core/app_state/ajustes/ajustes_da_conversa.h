#pragma once

// A conversation's settings: chat, code and ZU modes, the engine notice, reasoning, the MCP choice and
// notices, web research.

#include <QObject>

// What AjustesDaConversa needs of its neighbours; the central state implements it.
class AnfitriaoDosAjustes {
public:
    virtual ~AnfitriaoDosAjustes() = default;
};

class AjustesDaConversa : public QObject {
    Q_OBJECT
public:
    explicit AjustesDaConversa(AnfitriaoDosAjustes& anfitriao, QObject* pai = nullptr);

    // Test-only: every field back to its initial value.
    void reiniciarParaTeste();

Q_SIGNALS:
    // Something this service's listeners show changed.
    void mudou();

private:
    AnfitriaoDosAjustes& _anfitriao;
};
