#include "core/conversas/revisao_das_fixadas.h"

void RevisaoDasMensagensFixadas::subir() {
    ++_valor;
    Q_EMIT mudou();
}

void RevisaoDasMensagensFixadas::reiniciarParaTeste() {
    disconnect(this, &RevisaoDasMensagensFixadas::mudou, nullptr, nullptr);
    _valor = 0;
}
