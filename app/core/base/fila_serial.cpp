#include "core/base/fila_serial.h"
