#!/usr/bin/env python3
"""Tests of scripts/checar-alas, the rule that no two wings include each other, on small trees."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "checar-alas")


def checar(arquivos, conhecidos=""):
    """Writes {path under app/: text} and the known pairs, runs the rule; returns (code, stderr)."""
    with tempfile.TemporaryDirectory() as raiz:
        app = os.path.join(raiz, "app")
        for rel, texto in arquivos.items():
            c = os.path.join(app, rel)
            os.makedirs(os.path.dirname(c), exist_ok=True)
            with open(c, "w", encoding="utf-8") as f:
                f.write(texto)
        lista = os.path.join(raiz, "conhecidos.txt")
        with open(lista, "w", encoding="utf-8") as f:
            f.write(conhecidos)
        r = subprocess.run([sys.executable, SCRIPT, app, lista], capture_output=True, text=True)
        return r.returncode, r.stderr


def inclui(*caminhos):
    return "".join('#include "%s"\n' % c for c in caminhos)


class ChecarAlas(unittest.TestCase):
    def test_wings_that_include_each_other_fail_with_every_line_both_ways(self):
        codigo, erro = checar({
            "core/a/x.h": "",
            "core/a/x.cpp": inclui("core/a/x.h", "core/b/y.h"),
            "core/b/y.h": inclui("core/a/x.h"),
            "core/b/y.cpp": '  #  include "core/a/x.h"\n',
        })
        self.assertEqual(codigo, 1)
        self.assertIn("core/a <-> core/b:", erro)
        self.assertIn("core/a/x.cpp:2 -> core/b/y.h", erro)
        self.assertIn("core/b/y.h:1 -> core/a/x.h", erro)
        self.assertIn("core/b/y.cpp:1 -> core/a/x.h", erro)

    def test_what_does_not_make_a_pair(self):
        casos = {
            "one way only": {"core/a/x.h": inclui("core/b/y.h"), "core/b/y.h": ""},
            "a wing and its subfolders are one": {
                "core/a/x.h": inclui("core/a/raiz/z.h"), "core/a/raiz/z.h": inclui("core/a/x.h"),
                "ia/p.h": inclui("ia/ponte/q.h"), "ia/ponte/q.h": inclui("ia/p.h"),
            },
            "the screens have rules of their own": {
                "ui/a/t.h": inclui("ui/b/u.h"), "ui/b/u.h": inclui("ui/a/t.h"),
                "core/a/x.h": "", "ui/c/v.h": inclui("core/a/x.h"),
            },
            "an include of a file not in the tree": {
                "core/a/x.h": inclui("core/b/nenhum.h"), "core/b/y.h": inclui("core/a/x.h"),
            },
            "a commented-out include": {
                "core/a/x.h": inclui("core/b/y.h"), "core/b/y.h": '// #include "core/a/x.h"\n',
            },
        }
        for nome, arquivos in casos.items():
            with self.subTest(nome):
                codigo, erro = checar(arquivos)
                self.assertEqual(codigo, 0, erro)

    def test_the_files_at_the_root_are_the_main_wing(self):
        codigo, erro = checar({"main.cpp": inclui("core/a/x.h"), "core/a/x.h": inclui("main/ponte.h"),
                               "main/ponte.h": ""})
        self.assertEqual(codigo, 1)
        self.assertIn("core/a <-> main:", erro)

    def test_a_known_pair_passes_and_one_that_is_gone_fails(self):
        par = {"core/a/x.h": inclui("core/b/y.h"), "core/b/y.h": inclui("core/a/x.h")}
        self.assertEqual(checar(par, "core/b core/a  # kept for now\n")[0], 0)
        codigo, erro = checar(par, "core/a core/b  # kept\ncore/a core/c  # gone\n")
        self.assertEqual(codigo, 1)
        self.assertIn("core/a <-> core/c: no longer include each other", erro)
        self.assertNotIn("core/a <-> core/b", erro)

    def test_a_longer_loop_fails_unless_its_wings_are_listed(self):
        laco = {
            "core/a/x.h": inclui("core/b/y.h"),
            "core/b/y.h": inclui("core/c/z.h"),
            "core/c/z.h": inclui("core/a/x.h"),
            "core/d/w.h": inclui("core/a/x.h"),
        }
        codigo, erro = checar(laco)
        self.assertEqual(codigo, 1)
        for ala in ("core/a", "core/b", "core/c"):
            self.assertIn(ala + " joins a loop of wings", erro)
        self.assertNotIn("core/d joins", erro)
        self.assertIn("core/a -> core/b: core/a/x.h:1 -> core/b/y.h", erro)
        self.assertIn("core/c -> core/a: core/c/z.h:1 -> core/a/x.h", erro)
        self.assertEqual(checar(laco, "em-laco: core/a core/b\nem-laco: core/c\n")[0], 0)
        # One wing more in the loop than the list holds.
        codigo, erro = checar(dict(laco, **{"core/c/z.h": inclui("core/a/x.h", "core/d/w.h")}),
                              "em-laco: core/a core/b core/c\n")
        self.assertEqual(codigo, 1)
        self.assertIn("core/d joins a loop of wings", erro)
        self.assertNotIn("core/a joins", erro)

    def test_a_loop_of_three_screen_families_fails_unless_listed(self):
        telas = {
            "ui/a/t.h": inclui("ui/b/sub/u.h"),
            "ui/b/sub/u.h": inclui("ui/c/v.h"),
            "ui/c/v.h": inclui("ui/a/t.h"),
        }
        codigo, erro = checar(telas)
        self.assertEqual(codigo, 1)
        self.assertIn("ui/b joins a loop of screen families", erro)
        self.assertIn("ui/a -> ui/b: ui/a/t.h:1 -> ui/b/sub/u.h", erro)
        self.assertEqual(checar(telas, "em-laco: ui/a ui/b ui/c\n")[0], 0)

    def test_a_listed_wing_that_left_every_loop_fails(self):
        fora = {"core/a/x.h": inclui("core/b/y.h"), "core/b/y.h": ""}
        codigo, erro = checar(fora, "em-laco: core/a core/b\n")
        self.assertEqual(codigo, 1)
        self.assertIn("core/a: in no loop of wings now", erro)
        # A known pair is a loop of two that its own line covers.
        par = {"core/a/x.h": inclui("core/b/y.h"), "core/b/y.h": inclui("core/a/x.h")}
        self.assertEqual(checar(par, "core/a core/b  # kept\n")[0], 0)


if __name__ == "__main__":
    unittest.main()
