#!/usr/bin/env python3
"""Tests of scripts/resumo-do-ctest.awk, the summary scripts/test prints after ctest: which
suites passed only on a later try, and the lines of each failed try."""
import os
import subprocess
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "resumo-do-ctest.awk")

# ctest's own layout, with --output-on-failure and --repeat until-pass:2.
SAIDA = """\
      Start 397: core.LlmExceptionHttp
      Start 398: core.TestesFailedAntes
  1/6 Test #397: core.LlmExceptionHttp ..................   Passed    0.44 sec
  2/6 Test #398: core.TestesFailedAntes .................   Passed    0.31 sec
      Start 399: core.Instavel
  3/6 Test #399: core.Instavel ..........................***Failed    1.20 sec
[ RUN      ] Instavel.Caso
/w/tests/core/instavel_test.cpp:12: Failure
Expected equality of these values:
      Start 399: core.Instavel
  3/6 Test #399: core.Instavel ..........................   Passed    0.90 sec
      Start 400: core.Quebra
  4/6 Test #400: core.Quebra ............................***Exception: SegFault  0.10 sec
AddressSanitizer: SEGV on unknown address
      Start 400: core.Quebra
  4/6 Test #400: core.Quebra ............................***Exception: SegFault  0.10 sec
AddressSanitizer: SEGV on unknown address
      Start 401: core.Lenta
  5/6 Test #401: core.Lenta .............................***Timeout 300.01 sec
      Start 401: core.Lenta
  5/6 Test #401: core.Lenta .............................***Timeout 300.01 sec
  6/6 Test #402: core.Ausente ...........................***Not Run   0.00 sec
"""


def resumo(modo, texto=SAIDA):
    r = subprocess.run(["awk", "-v", "modo=" + modo, "-f", SCRIPT], input=texto, capture_output=True,
                       text=True, check=True)
    return r.stdout


class ResumoDoCtest(unittest.TestCase):
    def test_only_a_suite_that_failed_and_then_passed_is_named(self):
        # A name holding "Exception" or "Failed" is no failure of its own.
        self.assertEqual(resumo("segunda").split(), ["core.Instavel"])

    def test_failed_tries_are_listed_with_their_telling_lines(self):
        linhas = resumo("trechos").splitlines()
        nomes = [l[4:] for l in linhas if l.startswith("--- ")]
        self.assertEqual(nomes, ["core.Instavel", "core.Quebra", "core.Quebra", "core.Lenta", "core.Lenta",
                                 "core.Ausente"])
        self.assertIn("  /w/tests/core/instavel_test.cpp:12: Failure", linhas)
        self.assertIn("  AddressSanitizer: SEGV on unknown address", linhas)
        # The passing try's neighbourhood brings no lines of its own.
        self.assertNotIn("core.LlmExceptionHttp", "\n".join(linhas))

    def test_a_clean_run_says_nothing(self):
        limpo = "\n".join(l for l in SAIDA.splitlines() if "***" not in l) + "\n"
        self.assertEqual(resumo("segunda", limpo), "")
        self.assertEqual(resumo("trechos", limpo), "")


if __name__ == "__main__":
    unittest.main()
