#!/usr/bin/env python3
"""Prints where a build's time went, from the .ninja_log of its tree: the slowest compiles
and the critical path (the chain of steps, each waiting for the one before, whose times add
up to the most: no number of cores builds the tree faster than that chain). Only the steps
the last build ran count: the log's lines from --desde on (its line count before the build),
or else its last run (ninja's times start again at each run).

The steps' dependencies come from `ninja -t graph` (the manifest's, not the headers'); a
step the build did not run (up to date, or phony) costs nothing.

Usage: tempos_do_build.py BUILD_DIR [--desde LINHAS] [--lentas 5]
"""
import argparse
import os
import re
import subprocess
import sys


def ler_log(caminho, desde):
    """{output: (start ms, end ms)} of the steps of the last build."""
    with open(caminho, encoding="utf-8", errors="replace") as f:
        linhas = f.read().splitlines()
    if not linhas or not linhas[0].startswith("# ninja log"):
        return {}
    entradas = []
    for n, linha in enumerate(linhas[1:], start=1):
        partes = linha.split("\t")
        if len(partes) >= 4 and partes[0].isdigit() and partes[1].isdigit():
            entradas.append((n, int(partes[0]), int(partes[1]), partes[3]))
    if desde is not None:
        entradas = [e for e in entradas if e[0] >= desde]
    else:
        # Within a run ninja writes each step as it ends, so the end times only grow; a drop
        # starts another run.
        inicio = 0
        for i in range(1, len(entradas)):
            if entradas[i][2] < entradas[i - 1][2]:
                inicio = i
        entradas = entradas[inicio:]
    return {saida: (ini, fim) for _, ini, fim, saida in entradas}


RE_NO = re.compile(r'^"(0x[0-9a-f]+)" \[label="((?:[^"\\]|\\.)*)"(, shape=ellipse)?\]$')
RE_ARESTA = re.compile(r'^"(0x[0-9a-f]+)" -> "(0x[0-9a-f]+)"(?: \[(.*)\])?$')


def ler_grafo(pasta):
    """(inputs of each output, steps that make each output): from `ninja -t graph`."""
    saida = subprocess.run(["ninja", "-C", pasta, "-t", "graph", "all"], capture_output=True,
                           text=True, check=True).stdout
    arquivos, passos = {}, set()
    entradas_do_passo, saidas_do_passo = {}, {}
    diretas = []
    for linha in saida.splitlines():
        m = RE_NO.match(linha)
        if m:
            if m.group(3):
                passos.add(m.group(1))
            else:
                arquivos[m.group(1)] = m.group(2).replace('\\"', '"')
            continue
        m = RE_ARESTA.match(linha)
        if m:
            a, b, atributos = m.group(1), m.group(2), m.group(3) or ""
            if "arrowhead=none" in atributos:
                entradas_do_passo.setdefault(b, []).append(a)
            elif "label=" in atributos:
                diretas.append((a, b))  # one input, one output: the step has no node
            else:
                saidas_do_passo.setdefault(a, []).append(b)
    entradas = {}
    for passo, saidas in saidas_do_passo.items():
        for s in saidas:
            entradas.setdefault(arquivos.get(s, s), []).extend(
                arquivos.get(e, e) for e in entradas_do_passo.get(passo, []))
    for a, b in diretas:
        entradas.setdefault(arquivos.get(b, b), []).append(arquivos.get(a, a))
    return entradas


def caminho_critico(entradas, tempos):
    """(total ms, chain of outputs, first step first) of the longest chain."""
    custo = {}
    anterior = {}

    def duracao(saida):
        t = tempos.get(saida)
        return t[1] - t[0] if t else 0

    for raiz in list(entradas) + list(tempos):
        if raiz in custo:
            continue
        pilha = [(raiz, False)]
        while pilha:
            no, visto = pilha.pop()
            if no in custo:
                continue
            if not visto:
                pilha.append((no, True))
                for e in entradas.get(no, []):
                    if e not in custo:
                        pilha.append((e, False))
                continue
            melhor, de = 0, None
            for e in entradas.get(no, []):
                if custo.get(e, 0) > melhor:
                    melhor, de = custo[e], e
            custo[no] = melhor + duracao(no)
            anterior[no] = de
    if not custo:
        return 0, []
    fim = max(custo, key=lambda n: custo[n])
    cadeia = []
    while fim is not None:
        if duracao(fim) > 0:
            cadeia.append(fim)
        fim = anterior.get(fim)
    cadeia.reverse()
    return max(custo.values()), cadeia


def compilacao(saida):
    return saida.endswith((".o", ".pch"))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("pasta")
    p.add_argument("--desde", type=int, help="the log's line count before the build")
    p.add_argument("--lentas", type=int, default=5)
    a = p.parse_args()
    log = os.path.join(a.pasta, ".ninja_log")
    if not os.path.exists(log):
        return 0
    tempos = ler_log(log, a.desde)
    if not tempos:
        print("tempos: o build não rodou nenhum passo")
        return 0
    lentas = sorted((s for s in tempos if compilacao(s)), key=lambda s: tempos[s][0] - tempos[s][1])
    if lentas:
        print("compilações mais lentas:")
        for s in lentas[:a.lentas]:
            print("  %6.1f s  %s" % ((tempos[s][1] - tempos[s][0]) / 1000, s))
    try:
        entradas = ler_grafo(a.pasta)
    except (OSError, subprocess.CalledProcessError):
        return 0
    total, cadeia = caminho_critico(entradas, tempos)
    parede = max(f for _, f in tempos.values()) - min(i for i, _ in tempos.values())
    print("caminho crítico: %.0f s dos %.0f s do build (passos de 1 s ou mais):" % (total / 1000, parede / 1000))
    for s in cadeia:
        d = tempos[s][1] - tempos[s][0]
        if d >= 1000:
            print("  %6.1f s  %s" % (d / 1000, s))
    return 0


if __name__ == "__main__":
    sys.exit(main())
