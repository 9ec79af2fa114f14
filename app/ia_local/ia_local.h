#pragma once

// The local AI engine. Nothing runs on this computer yet, so stopping has nothing to stop.

#include <QCoro/QCoroTask>

class IaLocal {
public:
    static IaLocal& instance();
    // Stops the local API server, the phone bridge and the inference engine; never fails.
    QCoro::Task<> encerrar();
    bool _encerrado() const { return _parado; }

private:
    bool _parado = false;
};
