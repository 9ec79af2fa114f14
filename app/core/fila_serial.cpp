#include "core/fila_serial.h"
