#pragma once

// Entry point of the App library; the host program hands it its launch arguments.

#if defined(_WIN32)
#define LUMORA_EXPORTA __declspec(dllexport)
#else
#define LUMORA_EXPORTA __attribute__((visibility("default")))
#endif

extern "C" LUMORA_EXPORTA int lumora_main(int argc, char** argv);
