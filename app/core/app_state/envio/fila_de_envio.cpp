#include "core/app_state/envio/fila_de_envio.h"

FilaDeEnvio::FilaDeEnvio(AnfitriaoDoEnvio& anfitriao, QObject* pai) : QObject(pai), _anfitriao(anfitriao) {}

void FilaDeEnvio::reiniciarParaTeste() {}
