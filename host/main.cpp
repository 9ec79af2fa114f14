// The native host: it reads its launch switches, registers its services on their method
// channels and hands its launch arguments to the App library, where everything else lives.
#include "main.h"

int main(int argc, char** argv) {
    lumora_registrar_canais_do_host(argc, argv);
    return lumora_main(argc, argv);
}
