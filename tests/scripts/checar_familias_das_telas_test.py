#!/usr/bin/env python3
"""Tests of scripts/checar-familias-das-telas, the rule that no loop of includes joins screen
families, on small trees."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                      "checar-familias-das-telas")


def checar(arquivos):
    """Writes {path under app/: text}, runs the rule; returns (code, stderr)."""
    with tempfile.TemporaryDirectory() as raiz:
        app = os.path.join(raiz, "app")
        for rel, texto in arquivos.items():
            c = os.path.join(app, rel)
            os.makedirs(os.path.dirname(c), exist_ok=True)
            with open(c, "w", encoding="utf-8") as f:
                f.write(texto)
        r = subprocess.run([sys.executable, SCRIPT, app], capture_output=True, text=True)
        return r.returncode, r.stderr


def inclui(*caminhos):
    return "".join('#include "%s"\n' % c for c in caminhos)


class ChecarFamiliasDasTelas(unittest.TestCase):
    def test_a_loop_of_three_families_fails_with_its_lines_and_nothing_outside_it(self):
        codigo, erro = checar({
            "ui/a/x.cpp": inclui("ui/b/y.h", "ui/d/w.h"),
            "ui/b/y.h": inclui("ui/c/sub/z.h"),
            "ui/c/sub/z.h": '  #  include "ui/a/x.h"\n',
            "ui/a/x.h": "",
            "ui/d/w.h": "",
        })
        self.assertEqual(codigo, 1)
        self.assertIn("ui/a ui/b ui/c:", erro)
        self.assertIn("ui/a/x.cpp:1 -> ui/b/y.h", erro)
        self.assertIn("ui/b/y.h:1 -> ui/c/sub/z.h", erro)
        self.assertIn("ui/c/sub/z.h:1 -> ui/a/x.h", erro)
        # The family beside the loop is not part of it, nor is the line that reaches it.
        self.assertNotIn("ui/d", erro)

    def test_two_families_that_include_each_other_are_a_loop(self):
        codigo, erro = checar({"ui/a/x.h": inclui("ui/b/y.h"), "ui/b/y.h": inclui("ui/a/x.h")})
        self.assertEqual(codigo, 1)
        self.assertIn("ui/a ui/b:", erro)

    def test_each_loop_is_named_on_its_own(self):
        codigo, erro = checar({
            "ui/a/x.h": inclui("ui/b/y.h"), "ui/b/y.h": inclui("ui/a/x.h"),
            "ui/c/z.h": inclui("ui/d/w.h"), "ui/d/w.h": inclui("ui/c/z.h"),
        })
        self.assertEqual(codigo, 1)
        self.assertIn("ui/a ui/b:", erro)
        self.assertIn("ui/c ui/d:", erro)

    def test_what_does_not_make_a_loop(self):
        casos = {
            "one way down a chain": {
                "ui/a/x.h": inclui("ui/b/y.h"), "ui/b/y.h": inclui("ui/c/z.h"), "ui/c/z.h": "",
                "ui/a/w.cpp": inclui("ui/c/z.h"),
            },
            "a family and its subfolders are one": {
                "ui/a/x.h": inclui("ui/a/ponte/q.h"), "ui/a/ponte/q.h": inclui("ui/a/x.h"),
            },
            "files directly under ui belong to no family": {
                "ui/solto_test.cpp": inclui("ui/a/x.h"), "ui/a/x.h": inclui("ui/solto.h"),
                "ui/solto.h": "",
            },
            "an include of a file not in the tree": {
                "ui/a/x.h": inclui("ui/b/nenhum.h"), "ui/b/y.h": inclui("ui/a/x.h"),
            },
            "a commented-out include": {
                "ui/a/x.h": inclui("ui/b/y.h"), "ui/b/y.h": '// #include "ui/a/x.h"\n',
            },
            "wings outside the screens are other rules' concern": {
                "core/a/x.h": inclui("core/b/y.h"), "core/b/y.h": inclui("core/a/x.h"),
                "ui/a/t.h": inclui("core/a/x.h"),
            },
        }
        for nome, arquivos in casos.items():
            with self.subTest(nome):
                codigo, erro = checar(arquivos)
                self.assertEqual(codigo, 0, erro)


if __name__ == "__main__":
    unittest.main()
