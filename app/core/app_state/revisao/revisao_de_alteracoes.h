#pragma once

// Reviewing, accepting and undoing the changes a turn made to files.

#include <QObject>

// What RevisaoDeAlteracoes needs of its neighbours; the central state implements it.
class AnfitriaoDaRevisao {
public:
    virtual ~AnfitriaoDaRevisao() = default;
};

class RevisaoDeAlteracoes : public QObject {
    Q_OBJECT
public:
    explicit RevisaoDeAlteracoes(AnfitriaoDaRevisao& anfitriao, QObject* pai = nullptr);

    // Test-only: every field back to its initial value.
    void reiniciarParaTeste();

Q_SIGNALS:
    // Something this service's listeners show changed.
    void mudou();

private:
    AnfitriaoDaRevisao& _anfitriao;
};
