// The native host: everything else lives in the App library.
#include "main.h"

int main(int argc, char** argv) {
    return lumora_main(argc, argv);
}
