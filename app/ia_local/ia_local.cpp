#include "ia_local/ia_local.h"

IaLocal& IaLocal::instance() {
    static IaLocal i;
    return i;
}

QCoro::Task<> IaLocal::encerrar() {
    _parado = true;
    co_return;
}
