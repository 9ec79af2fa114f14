#include "core/espera_com_prazo.h"
