#include "core/base/espera_com_prazo.h"

#include <QProcess>

namespace espera_com_prazo {

QCoro::Task<bool> fimDoProcessoOuPrazo(QProcess* processo, qint64 ms) {
    // Already over, a start that failed inside start() included.
    if (processo->state() == QProcess::NotRunning) co_return true;
    Gatilho fim;
    QObject::connect(processo, &QProcess::finished, &fim, &Gatilho::disparou);
    QObject::connect(processo, &QProcess::errorOccurred, &fim, [&fim](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) Q_EMIT fim.disparou();
    });
    co_return co_await sinalOuPrazo(&fim, &Gatilho::disparou, ms);
}

} // namespace espera_com_prazo
