#!/usr/bin/env python3
"""Tests of scripts/unidade.py, the grouping of whole-tree builds, on small generated trees."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "unidade.py")


def arvore(raiz, arquivos):
    """Writes {relative path: text} under raiz; returns the absolute paths, sorted."""
    caminhos = []
    for rel, texto in arquivos.items():
        c = os.path.join(raiz, rel)
        os.makedirs(os.path.dirname(c), exist_ok=True)
        with open(c, "w", encoding="utf-8") as f:
            f.write(texto)
        caminhos.append(c)
    return sorted(caminhos)


def fonte_simples(rel):
    """A source whose only file-local name is its own."""
    nome = re.sub(r"\W", "_", rel)
    return "namespace {\nint ajuda_%s() { return 1; }\n}\nint usar_%s() { return ajuda_%s(); }\n" % (nome, nome, nome)


def muitas(n, pastas=6):
    return {"ala%d/pasta%d/arquivo_%03d.cpp" % (i % 2, i % pastas, i): None for i in range(n)}


def agrupar(raiz, saida, tamanho=8):
    """Runs the script on every .cpp under raiz; returns (groups as {name: [rel...]}, alone)."""
    fontes = sorted(os.path.join(d, f) for d, _, fs in os.walk(raiz) for f in fs if f.endswith(".cpp"))
    r = subprocess.run([sys.executable, SCRIPT, "--nome", "alvo", "--var", "U", "--saida", saida,
                        "--base", raiz, "--tamanho", str(tamanho), "--"] + fontes,
                       capture_output=True, text=True, check=True)
    sozinhos = [l.split("sozinho: ", 1)[1] for l in r.stdout.splitlines() if "sozinho: " in l]
    grupos = {}
    for nome in os.listdir(saida):
        if nome.endswith(".cpp"):
            with open(os.path.join(saida, nome), encoding="utf-8") as f:
                inclusoes = re.findall(r'#include "([^"]+)"', f.read())
            grupos[nome] = sorted(os.path.relpath(os.path.normpath(os.path.join(saida, i)), raiz)
                                  for i in inclusoes)
    return grupos, sozinhos


class Agrupamento(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def pasta(self, nome):
        return os.path.join(self.tmp, nome)

    def test_arquivos_com_o_mesmo_nome_local_nunca_se_encontram(self):
        arquivos = {rel: fonte_simples(rel) for rel in muitas(40)}
        # A family of tables in one folder: each defines the same anonymous-namespace names.
        for i in range(12):
            arquivos["ala0/tabelas/t%02d.cpp" % i] = (
                "namespace {\nconstexpr int tabela[] = {%d};\nint registro() { return tabela[0]; }\n}\n"
                "int tabela_%d() { return registro(); }\n" % (i, i))
        # A static helper of one name in two folders, and a file that uses that name unqualified.
        arquivos["ala1/a/um.cpp"] = "static int limpar(int x) { return x; }\nint um() { return limpar(1); }\n"
        arquivos["ala1/b/dois.cpp"] = "static int limpar(int x) { return x + 1; }\nint dois() { return limpar(2); }\n"
        arquivos["ala1/b/tres.cpp"] = "int limpar(int);\nint tres() { return limpar(3); }\n"
        raiz = self.pasta("r")
        arvore(raiz, arquivos)
        grupos, sozinhos = agrupar(raiz, self.pasta("s"))
        for nome, membros in grupos.items():
            tabelas = [m for m in membros if "/tabelas/" in m]
            self.assertLessEqual(len(tabelas), 1, "%s: %s" % (nome, membros))
            limpar = [m for m in membros if m in ("ala1/a/um.cpp", "ala1/b/dois.cpp", "ala1/b/tres.cpp")]
            self.assertLessEqual(len(limpar), 1, "%s: %s" % (nome, membros))
            self.assertLessEqual(len(membros), 8 + 8 // 2, nome)
        # Every source is compiled once: in one group, or alone.
        todos = sorted(m for ms in grupos.values() for m in ms) + sozinhos
        self.assertEqual(sorted(todos), sorted(arquivos))

    def test_um_arquivo_que_define_macro_ou_inclui_seu_moc_fica_sozinho(self):
        arquivos = {rel: fonte_simples(rel) for rel in muitas(10, pastas=1)}
        arquivos["ala0/pasta0/macro.cpp"] = "#define DOBRO(x) ((x) * 2)\nint macro() { return DOBRO(1); }\n"
        arquivos["ala0/pasta0/objeto.cpp"] = "int objeto() { return 1; }\n#include \"objeto.moc\"\n"
        raiz = self.pasta("r")
        arvore(raiz, arquivos)
        grupos, sozinhos = agrupar(raiz, self.pasta("s"))
        self.assertIn("ala0/pasta0/macro.cpp", sozinhos)
        self.assertIn("ala0/pasta0/objeto.cpp", sozinhos)
        agrupados = {m for ms in grupos.values() for m in ms}
        self.assertNotIn("ala0/pasta0/macro.cpp", agrupados)
        self.assertNotIn("ala0/pasta0/objeto.cpp", agrupados)

    def test_dois_clones_em_pastas_diferentes_tem_os_mesmos_arquivos_de_grupo(self):
        # ccache serves a second clone only when each group file's text and name are the same.
        arquivos = {rel: fonte_simples(rel) for rel in muitas(60)}
        textos = []
        for clone in ("primeiro", "outro/mais/fundo"):
            raiz = self.pasta(clone + "/app")
            arvore(raiz, arquivos)
            saida = self.pasta(clone + "/build/app/unidade")
            agrupar(raiz, saida)
            conteudo = {}
            for nome in sorted(n for n in os.listdir(saida) if n.endswith(".cpp")):
                with open(os.path.join(saida, nome), encoding="utf-8") as f:
                    conteudo[nome] = f.read()
            textos.append(conteudo)
        self.assertEqual(textos[0], textos[1])
        self.assertGreater(len(textos[0]), 3)
        for texto in textos[0].values():
            self.assertNotIn(self.tmp, texto)

    def test_um_arquivo_novo_muda_o_seu_grupo_e_nao_os_outros(self):
        arquivos = {rel: fonte_simples(rel) for rel in muitas(160)}
        raiz = self.pasta("r")
        arvore(raiz, arquivos)
        antes, _ = agrupar(raiz, self.pasta("s0"))
        self.assertGreater(len(antes), 10)
        conjuntos = {frozenset(ms) for ms in antes.values()}
        for i, novo in enumerate(["ala0/pasta0/aaa_primeiro.cpp", "ala1/pasta3/arquivo_077b.cpp",
                                  "ala0/pasta4/zzz_ultimo.cpp", "ala1/pasta5/meio.cpp",
                                  "ala0/pasta2/arquivo_050a.cpp"]):
            c = os.path.join(raiz, novo)
            arvore(raiz, {novo: fonte_simples(novo)})
            depois, _ = agrupar(raiz, self.pasta("s%d" % (i + 1)))
            os.remove(c)
            mudaram = [ms for ms in depois.values() if frozenset(ms) not in conjuntos]
            # The group the file joins, and at most the next run's, which may start elsewhere.
            self.assertLessEqual(len(mudaram), 3, "%s: %s" % (novo, mudaram))
            self.assertTrue(any(novo in ms for ms in depois.values()))


if __name__ == "__main__":
    unittest.main()
