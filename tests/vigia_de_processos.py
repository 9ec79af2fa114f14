#!/usr/bin/env python3
"""Runs one test program (its arguments follow) as a child subreaper, as ctest's command for
each suite. Whatever the suite leaves running is adopted here once the program ends: each is
named by its command line, stopped, and the suite fails, so a test that leaks a process is
seen where it leaked instead of running on under init after the run."""

import ctypes
import os
import signal
import stat
import subprocess
import sys
import time

# Devices the adversarial tests point links at: a write that follows such a link as root
# replaces the device with a regular file, and every later suite reads garbage from it.
DISPOSITIVOS = ("/dev/null", "/dev/zero", "/dev/urandom", "/dev/random")

PR_SET_CHILD_SUBREAPER = 36


def filhos():
    """This process's children that are alive, with their command lines; zombies reaped."""
    vivos = {}
    for tarefa in os.listdir("/proc/self/task"):
        try:
            with open(f"/proc/self/task/{tarefa}/children") as f:
                pids = [int(p) for p in f.read().split()]
        except OSError:
            continue
        for pid in pids:
            try:
                with open(f"/proc/{pid}/stat", "rb") as f:
                    estado = f.read().rsplit(b")", 1)[1].split()[0]
            except (OSError, IndexError):
                continue
            if estado == b"Z":
                try:
                    os.waitpid(pid, os.WNOHANG)
                except ChildProcessError:
                    pass
                continue
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    linha = f.read(300).rstrip(b"\0").replace(b"\0", b" ").decode(errors="replace")
            except OSError:
                linha = "?"
            vivos[pid] = linha
    return vivos


def e_simbolizador(linha):
    """Whether a command line is the sanitizer runtime's own symbolizer, as the runtime starts it
    (the binary, then its demangle, inline and default-arch flags): it serves the program's
    reports (LeakSanitizer matching its suppressions at exit) and ends by itself once the pipe
    from the program closes."""
    partes = linha.split()
    if not partes or not os.path.basename(partes[0]).startswith("llvm-symbolizer"):
        return False
    flags = partes[1:]
    if flags and flags[-1].startswith("--default-arch="):
        flags = flags[:-1]
    return len(flags) == 2 and flags[0] in ("--demangle", "--no-demangle") and \
        flags[1] in ("--inlines", "--no-inlines")


def terminando(linha):
    """Whether a child is one that ends by itself: the sanitizer's symbolizer, or a process
    already exiting (its memory, and with it its command line, is gone before it is a zombie)."""
    return linha == "" or e_simbolizador(linha)


def sem_simbolizadores(vivos, prazo):
    """`vivos` less the sanitizer's symbolizers and the processes on their way out, once those
    ended (they are not the suite's); one still running after `prazo` seconds counts as left
    behind."""
    fim = time.monotonic() + prazo
    while any(terminando(l) for l in vivos.values()) and time.monotonic() < fim:
        time.sleep(0.05)
        vivos = filhos()
    return vivos


def dispositivos_trocados():
    """The shared devices that are no longer character devices."""
    trocados = []
    for caminho in DISPOSITIVOS:
        try:
            if not stat.S_ISCHR(os.lstat(caminho).st_mode):
                trocados.append(caminho)
        except OSError:
            trocados.append(caminho)
    return trocados


def main():
    antes = set(dispositivos_trocados())
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
    programa = subprocess.Popen(sys.argv[1:])
    # ctest stops a suite past its limit with a signal to this process: it goes on to the
    # program, and what it leaves is still collected below.
    for s in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(s, lambda n, _: programa.send_signal(n))
    while True:
        try:
            rc = programa.wait()
            break
        except InterruptedError:
            continue
    # Orphans are handed over at their parent's exit; a brief wait lets a descendant that was
    # being started finish its exec so its command line is readable.
    time.sleep(0.05)
    estragados = [d for d in dispositivos_trocados() if d not in antes]
    for caminho in estragados:
        print(f"a suíte trocou {caminho}: já não é um dispositivo de caracteres", file=sys.stderr)
    if estragados and rc == 0:
        rc = 1
    # The sanitizer's symbolizer outlives the program by as long as it takes to read the end of
    # its input, which on a loaded machine can be longer than the wait above.
    deixados = sem_simbolizadores(filhos(), 10)
    if not deixados:
        return rc
    for pid, linha in sorted(deixados.items()):
        print(f"processo deixado rodando pela suíte: {pid} {linha}", file=sys.stderr)
    # Stop them and whatever they hand over in turn, until nothing is left.
    fim = time.monotonic() + 10
    while deixados and time.monotonic() < fim:
        for pid in deixados:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        time.sleep(0.05)
        deixados = filhos()
    return rc if rc != 0 else 1


if __name__ == "__main__":
    sys.exit(main())
