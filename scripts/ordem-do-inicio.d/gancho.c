// Preloaded into a program built with -finstrument-functions-after-inlining: records the
// address of every function at its first call, in order, and ORDEM_APOS seconds after the
// start (8 unless set) writes them to ORDEM_SAIDA, after the lines of /proc/self/maps that
// map libApp.so (each starting with '#'), so scripts/ordem-do-inicio.d/nomes.py can name them.
#define _GNU_SOURCE
#include <pthread.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define CAP (1u << 22)
// An open-addressed set of the functions seen, and the order they were first seen in.
static _Atomic(uintptr_t) vistos[CAP];
static uintptr_t ordem[CAP];
static _Atomic unsigned quantos;

__attribute__((no_instrument_function)) void __cyg_profile_func_enter(void* funcao, void* chamador) {
    (void)chamador;
    const uintptr_t a = (uintptr_t)funcao;
    unsigned h = (unsigned)((a >> 4) * 2654435761u) & (CAP - 1);
    for (;;) {
        uintptr_t v = atomic_load_explicit(&vistos[h], memory_order_relaxed);
        if (v == a) return;
        if (v == 0) {
            uintptr_t zero = 0;
            if (atomic_compare_exchange_strong(&vistos[h], &zero, a)) {
                const unsigned i = atomic_fetch_add(&quantos, 1);
                if (i < CAP) ordem[i] = a;
                return;
            }
            continue;
        }
        h = (h + 1) & (CAP - 1);
    }
}

__attribute__((no_instrument_function)) void __cyg_profile_func_exit(void* funcao, void* chamador) {
    (void)funcao;
    (void)chamador;
}

__attribute__((no_instrument_function)) static void* escreverDepois(void* nada) {
    (void)nada;
    const char* apos = getenv("ORDEM_APOS");
    sleep(apos ? (unsigned)atoi(apos) : 8u);
    const char* caminho = getenv("ORDEM_SAIDA");
    FILE* saida = caminho ? fopen(caminho, "w") : NULL;
    if (!saida) return NULL;
    FILE* mapas = fopen("/proc/self/maps", "r");
    char linha[4096];
    while (mapas && fgets(linha, sizeof linha, mapas))
        if (strstr(linha, "libApp.so")) fprintf(saida, "#%s", linha);
    if (mapas) fclose(mapas);
    const unsigned n = atomic_load(&quantos);
    for (unsigned i = 0; i < n && i < CAP; ++i) fprintf(saida, "%lx\n", (unsigned long)ordem[i]);
    fclose(saida);
    return NULL;
}

__attribute__((constructor, no_instrument_function)) static void comecar(void) {
    pthread_t t;
    if (pthread_create(&t, NULL, escreverDepois, NULL) == 0) pthread_detach(t);
}
