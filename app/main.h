#pragma once

// Entry point of the App library; the host program hands it its launch arguments.

#if defined(_WIN32)
#define LUMORA_EXPORTA __declspec(dllexport)
#else
#define LUMORA_EXPORTA __attribute__((visibility("default")))
#endif

// The host's services that live in the library, registered on their method channels as the
// host's launch switches ask (the full-screen probe always; the photo notices outside the
// mascot and messages windows).
extern "C" LUMORA_EXPORTA void lumora_registrar_canais_do_host(int argc, char** argv);

extern "C" LUMORA_EXPORTA int lumora_main(int argc, char** argv);
