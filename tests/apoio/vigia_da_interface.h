#pragma once

// The program's freeze watch made into a measure for tests: while a VigiaDaInterface lives, a
// tick of the interface thread every 2 ms measures how long the thread was held between two
// ticks (the tick's lateness), less the time the thread spent waiting for a processor, so a
// busy machine is never taken for a hold; a thread stuck in a read or an fsync counts as
// held. The longest hold is kept with the activity tag (core/base/atividade) in force then.
//
// Start it right before the awaited work and read it right after: code of the test that
// runs outside the event loop holds the thread too.

#include <QObject>
#include <QString>

class QTimer;

namespace apoio {

class VigiaDaInterface : public QObject {
public:
    // What a test accepts as the longest hold of the interface thread.
    static constexpr qint64 kRetencaoAceitaMs = 100;

    VigiaDaInterface();
    ~VigiaDaInterface() override;

    // The hold since the last tick counts too: a hold at the very end of the work, after which
    // the awaited work returned before the next tick, is not missed.
    qint64 maiorRetencaoMs() const;
    // The activity tag at the longest hold ("" when none was set).
    const QString& etapaDaMaior() const { return _etapa; }
    // "<ms> ms (etapa: <tag>)", for a failing expectation.
    QString resumo() const;

private:
    void bater();

    QTimer* _tick;
    int _schedstat = -1;
    qint64 _ultimoNs = 0;
    qint64 _esperaNs = 0;
    qint64 _maiorNs = 0;
    QString _etapa;
};

} // namespace apoio
