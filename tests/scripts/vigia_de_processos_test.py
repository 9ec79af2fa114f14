#!/usr/bin/env python3
"""Tests of tests/vigia_de_processos.py, the launcher each suite runs under: a process the
program leaves running fails the suite and is stopped; the sanitizer's own symbolizer, still
reading the end of its input when the program has ended, is waited for instead."""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

VIGIA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "vigia_de_processos.py")
SIMBOLIZADOR = os.environ.get("ASAN_SYMBOLIZER_PATH") or shutil.which("llvm-symbolizer") or \
    "/usr/lib/llvm-19/bin/llvm-symbolizer"


def pai_de(pid):
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            return int(f.read().rsplit(b")", 1)[1].split()[1])
    except (OSError, IndexError, ValueError):
        return None


@unittest.skipUnless(os.access(SIMBOLIZADOR, os.X_OK), "no llvm-symbolizer")
class VigiaDeProcessos(unittest.TestCase):
    def setUp(self):
        self.pasta = tempfile.mkdtemp()
        self.fifo = os.path.join(self.pasta, "entrada")
        os.mkfifo(self.fifo)

    def tearDown(self):
        shutil.rmtree(self.pasta, ignore_errors=True)

    def vigiar_com_entrada_presa(self, argumentos, segurar):
        """Runs under the watcher a program that starts `argumentos` reading a FIFO this test
        holds open, prints its pid and ends; the FIFO is closed `segurar` seconds after the
        child was handed to the watcher, or (None) only once the watcher ended. Returns the
        watcher's code and its error output."""
        programa = (
            "import subprocess, sys\n"
            "entrada = open(sys.argv[1], 'rb')\n"
            "p = subprocess.Popen(sys.argv[2:], stdin=entrada, stdout=subprocess.DEVNULL,\n"
            "                     stderr=subprocess.DEVNULL)\n"
            "print(p.pid, flush=True)\n")
        vigia = subprocess.Popen([sys.executable, VIGIA, sys.executable, "-c", programa, self.fifo] +
                                 argumentos, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        with open(self.fifo, "wb"):
            filho = int(vigia.stdout.readline())
            # Orphaned: its program ended and the watcher adopted it.
            fim = time.monotonic() + 30
            while pai_de(filho) not in (vigia.pid, None) and time.monotonic() < fim:
                time.sleep(0.01)
            if segurar is None:
                _, erro = vigia.communicate(timeout=60)
                return vigia.returncode, erro
            time.sleep(segurar)
        _, erro = vigia.communicate(timeout=60)
        return vigia.returncode, erro

    def test_the_sanitizers_symbolizer_is_waited_for_until_its_input_ends(self):
        for flags in (["--demangle", "--inlines", "--default-arch=x86_64"], ["--no-demangle", "--inlines"]):
            with self.subTest(flags=flags):
                rc, erro = self.vigiar_com_entrada_presa([SIMBOLIZADOR] + flags, 0.5)
                self.assertEqual(rc, 0, erro)
                self.assertNotIn("deixado", erro)

    def test_any_other_child_left_running_fails_the_suite_and_is_stopped(self):
        casos = [
            ("a symbolizer started by the suite itself", [SIMBOLIZADOR, "--obj=" + sys.executable]),
            ("a symbolizer with more flags than the runtime's",
             [SIMBOLIZADOR, "--demangle", "--inlines", "--obj=" + sys.executable]),
            ("a plain program", ["/bin/cat"]),
        ]
        for nome, argumentos in casos:
            with self.subTest(nome):
                # Its input stays open until the watcher ended: only the watcher stops it.
                rc, erro = self.vigiar_com_entrada_presa(argumentos, None)
                self.assertEqual(rc, 1)
                self.assertIn("processo deixado rodando pela suíte", erro)
                self.assertIn(os.path.basename(argumentos[0]), erro)

    def test_the_programs_own_code_passes_through_when_nothing_is_left(self):
        for codigo in (0, 3):
            with self.subTest(codigo=codigo):
                r = subprocess.run([sys.executable, VIGIA, sys.executable, "-c", f"raise SystemExit({codigo})"],
                                   capture_output=True, text=True, timeout=60)
                self.assertEqual(r.returncode, codigo, r.stderr)


if __name__ == "__main__":
    unittest.main()
