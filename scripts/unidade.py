#!/usr/bin/env python3
"""Groups a target's sources into unity files (one compile for several .cpp files).

Called by CMake at configure time when LUMORA_UNIDADE is ON. Files that share a file-local
name (anonymous namespace or static entities, types, constants and aliases defined in the
.cpp, names brought in by using-declarations, macro-declared names) never share a group,
so no file needs a rename to be built this way, and two helpers of the same name cannot
silently meet in one overload set. Within a group the files are ordered so that a
using-directive at namespace scope only reaches files that carry it too. A file that
defines a macro, or includes its own moc output, is built alone. The files CMake's own unity
builds leave out (SKIP_UNITY_BUILD_INCLUSION, own compile properties) the CMake function
lumora_agrupar keeps from this script.

Each group holds a run of neighbouring files (in path order), cut where the files' paths say
rather than by position, so a file added or removed changes its own group and seldom another:
the other groups' files, and their cached compiles, stay as they were.

Each unity file includes its sources by a path relative to itself (no absolute path), so
ccache serves a clone in another folder; CMake's own UNITY_BUILD (3.25) writes absolute
paths, which is why the files are written here. Writes:
  <saida>/<nome>__<first file>.cpp   the unity files (rewritten only when their text changes)
  <saida>/<nome>.cmake               sets <VAR>_UNIDADES (unity files) and <VAR>_AGRUPADAS
                                     (sources they hold)

Usage: unidade.py --nome app --var APP --saida DIR --base SRCDIR --tamanho 20 -- FONTES...
       unidade.py --listar FONTE...   prints each file's names (to check the reader)
"""
import argparse
import hashlib
import os
import re
import sys

# Using-directives that bring only literal operators: harmless where they reach.
DIRETIVAS_INOFENSIVAS = {
    "Qt::StringLiterals", "Qt::Literals::StringLiterals", "Qt::Literals",
    "std::literals", "std::chrono_literals", "std::string_literals",
    "std::literals::chrono_literals", "std::literals::string_literals",
    "std::string_view_literals", "std::literals::string_view_literals",
}
# Test macros whose names are unique across a program by construction.
MACROS_DE_TESTE = re.compile(r"^(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P|TYPED_TEST_SUITE|"
                             r"TYPED_TEST_SUITE_P|REGISTER_TYPED_TEST_SUITE_P|INSTANTIATE_TEST_SUITE_P|"
                             r"INSTANTIATE_TYPED_TEST_SUITE_P|GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST|"
                             r"BENCHMARK|BENCHMARK_F|BENCHMARK_DEFINE_F|BENCHMARK_REGISTER_F|Q_OBJECT)$")
PALAVRAS = {
    "alignas", "alignof", "auto", "bool", "char", "class", "const", "consteval", "constexpr",
    "constinit", "decltype", "double", "enum", "explicit", "extern", "float", "friend", "inline",
    "int", "long", "mutable", "namespace", "noexcept", "operator", "return", "short", "signed",
    "sizeof", "static", "static_assert", "struct", "template", "thread_local", "typedef",
    "typename", "union", "unsigned", "using", "virtual", "void", "volatile", "requires",
    "co_await", "co_return", "co_yield", "override", "final", "default", "delete",
}

RE_TOKEN = re.compile(r"""
    (?P<id>[A-Za-z_][A-Za-z_0-9]*)
  | (?P<num>\.?[0-9](?:[eEpP][+-]|[0-9A-Za-z_.'])*)
  | (?P<op>::|->|>>=|<<=|>>|<<|&&|\|\||[-+*/%^&|!=<>]=|\.\.\.|[{}()\[\];,<>=:.?~!+\-*/%^&|#@$\\])
""", re.VERBOSE)


def limpar(texto):
    """Removes comments and literals (keeps line breaks), returns (code, macros defined)."""
    saida = []
    macros = []
    i, n = 0, len(texto)
    inicio_linha = True
    while i < n:
        c = texto[i]
        if inicio_linha and c == "#":
            # A preprocessor line (with its continuations).
            j = i
            while j < n and texto[j] != "\n":
                if texto[j] == "\\" and j + 1 < n and texto[j + 1] == "\n":
                    j += 2
                    continue
                j += 1
            linha = texto[i:j]
            m = re.match(r"#\s*define\s+([A-Za-z_][A-Za-z_0-9]*)", linha)
            if m:
                macros.append(m.group(1))
            saida.append("\n" * linha.count("\n"))
            i = j
            continue
        if c == "/" and texto.startswith("//", i):
            j = texto.find("\n", i)
            i = n if j < 0 else j
            continue
        if c == "/" and texto.startswith("/*", i):
            j = texto.find("*/", i + 2)
            j = n if j < 0 else j + 2
            saida.append("\n" * texto.count("\n", i, j))
            i = j
            continue
        if c == "R" and texto.startswith('R"', i) and (i == 0 or not (texto[i - 1].isalnum() or texto[i - 1] == "_")
                                                        or texto[i - 1] in "uU8L"):
            m = re.match(r'R"([^(\s]{0,16})\(', texto[i:])
            if m:
                fim = ")" + m.group(1) + '"'
                j = texto.find(fim, i + m.end())
                j = n if j < 0 else j + len(fim)
                saida.append(' "" ' + "\n" * texto.count("\n", i, j))
                i = j
                continue
        if c == '"' or (c == "'" and not separador_de_digitos(texto, i)):
            j = i + 1
            while j < n and texto[j] != c:
                if texto[j] == "\\":
                    j += 1
                elif texto[j] == "\n":
                    break
                j += 1
            saida.append(' "" ' if c == '"' else " 0 ")
            i = j + 1
            continue
        saida.append(c)
        if c == "\n":
            inicio_linha = True
        elif not c.isspace():
            inicio_linha = False
        i += 1
    return "".join(saida), macros


def separador_de_digitos(texto, i):
    """True when the quote at i sits inside a number (1'000), not a character literal."""
    j = i
    while j > 0 and (texto[j - 1].isalnum() or texto[j - 1] in "_.'"):
        j -= 1
    return j < i and texto[j].isdigit()


def tokens(codigo):
    return [m.group(0) for m in RE_TOKEN.finditer(codigo)]


def fechar(toks, i, abre, fecha):
    """Index just past the bracket that closes toks[i] (== abre)."""
    prof = 0
    while i < len(toks):
        if toks[i] == abre:
            prof += 1
        elif toks[i] == fecha:
            prof -= 1
            if prof == 0:
                return i + 1
        i += 1
    return i


def pular_atributos(toks, i):
    while i < len(toks):
        if toks[i] == "[" and i + 1 < len(toks) and toks[i + 1] == "[":
            i = fechar(toks, i, "[", "]")
        elif toks[i] in ("__attribute__", "alignas", "Q_DECL_UNUSED", "Q_DECL_CONSTEXPR") and \
                i + 1 < len(toks) and toks[i + 1] == "(":
            i = fechar(toks, i + 1, "(", ")")
        else:
            return i
    return i


def e_macro(nome):
    return re.fullmatch(r"[A-Z][A-Z0-9_]*", nome) is not None and len(nome) > 1


class Leitor:
    """Walks a file's tokens at namespace scope and records its file-local names."""

    def __init__(self, toks):
        self.t = toks
        self.nomes = {}       # name -> text (compatible only when equal) or None (never)
        self.diretivas = set()

    def nome(self, n, valor=None):
        if not n or n in PALAVRAS:
            return
        if n in self.nomes and self.nomes[n] != valor:
            valor = None
        self.nomes[n] = valor

    def ler(self, i=0, fim=None):
        t = self.t
        fim = len(t) if fim is None else fim
        while i < fim:
            if t[i] == "}":
                return i + 1
            if t[i] == ";":
                i += 1
                continue
            i = self.declaracao(i, fim)
        return i

    def declaracao(self, i, fim):
        t = self.t
        i = pular_atributos(t, i)
        if i >= fim:
            return fim
        if t[i] == "inline" and i + 1 < fim and t[i + 1] == "namespace":
            i += 1
        if t[i] == "namespace":
            j = i + 1
            partes = []
            while j < fim and t[j] not in ("{", "=", ";"):
                partes.append(t[j])
                j += 1
            if j < fim and t[j] == "{":
                return self.ler(j + 1, fim)
            if j < fim and t[j] == "=":
                k = j
                while k < fim and t[k] != ";":
                    k += 1
                if partes:
                    self.nome(partes[0], " ".join(t[i:k]))
                return k + 1
            return j + 1
        if t[i] == "extern" and i + 1 < fim and t[i + 1] == "{":
            return self.ler(i + 2, fim)
        if t[i] == "using":
            k = i
            while k < fim and t[k] != ";":
                k += 1
            corpo = t[i + 1:k]
            texto = " ".join(t[i:k])
            if corpo and corpo[0] == "namespace":
                alvo = "".join(corpo[1:])
                if alvo not in DIRETIVAS_INOFENSIVAS:
                    self.diretivas.add(alvo.lstrip(":"))
            elif "=" in corpo:
                self.nome(corpo[0], texto)
            elif corpo:
                self.nome(corpo[-1], texto)
            return k + 1
        if t[i] in ("static_assert",):
            return self.ate_ponto_e_virgula(i, fim)
        if t[i] == "template":
            if i + 1 < fim and t[i + 1] == "<":
                i = self.pular_angulos(i + 1, fim)
            return self.declaracao(i, fim)
        # A macro call at namespace scope: TEST(...) { }, Q_DECLARE_METATYPE(X), ...
        if e_macro(t[i]) and i + 1 < fim and t[i + 1] == "(":
            j = fechar(t, i + 1, "(", ")")
            if not MACROS_DE_TESTE.match(t[i]):
                args = [x for x in t[i + 2:j - 1] if re.match(r"[A-Za-z_]", x)]
                self.nome(t[i] + "(" + " ".join(t[i + 2:j - 1]) + ")")
                if args:
                    self.nome(args[-1] if t[i] not in ("Q_DECLARE_METATYPE",) else None)
            if j < fim and t[j] == "{":
                return fechar(t, j, "{", "}")
            if j < fim and t[j] == ";":
                return j + 1
            if j < fim and (t[j] == "(" or re.match(r"[A-Za-z_]", t[j]) and not e_macro(t[j])
                            and t[j] not in PALAVRAS):
                # A macro used as a type or specifier: read the rest as a declaration.
                return self.resto(i, fim)
            return j
        return self.resto(i, fim)

    def pular_angulos(self, i, fim):
        t = self.t
        prof = 0
        while i < fim:
            if t[i] == "<":
                prof += 1
            elif t[i] == ">":
                prof -= 1
            elif t[i] == ">>":
                prof -= 2
            elif t[i] == "(":
                i = fechar(t, i, "(", ")")
                continue
            if prof <= 0:
                return i + 1
            i += 1
        return i

    def ate_ponto_e_virgula(self, i, fim):
        t = self.t
        while i < fim and t[i] != ";":
            if t[i] == "{":
                i = fechar(t, i, "{", "}")
                continue
            if t[i] == "(":
                i = fechar(t, i, "(", ")")
                continue
            i += 1
        return i + 1

    def resto(self, i, fim):
        """One declaration that is not a namespace, using or template header."""
        t = self.t
        inicio = i
        # A type definition: class/struct/union/enum Name [: bases] { ... } [declarators];
        j = i
        while j < fim and t[j] in ("static", "inline", "constexpr", "const", "typedef", "extern"):
            j += 1
        if j < fim and t[j] in ("class", "struct", "union", "enum"):
            k = j + 1
            escopada = False
            if t[j] == "enum" and k < fim and t[k] in ("class", "struct"):
                escopada = True
                k += 1
            k = pular_atributos(t, k)
            nome = None
            if k < fim and re.match(r"[A-Za-z_]", t[k]) and t[k] not in PALAVRAS:
                nome = t[k]
                k += 1
                while k + 1 < fim and t[k] == "::":
                    nome = t[k + 1]
                    k += 2
            while k < fim and t[k] not in ("{", ";", "(", "="):
                if t[k] == "<":
                    k = self.pular_angulos(k, fim)
                    continue
                k += 1
            if k < fim and t[k] == ";":
                return k + 1  # a forward declaration
            if k < fim and t[k] == "{":
                if nome:
                    self.nome(nome)
                fim_corpo = fechar(t, k, "{", "}")
                if t[j] == "enum" and not escopada:
                    self.enumeradores(k + 1, fim_corpo - 1)
                # Declarators after the body (struct X {...} x;).
                m = fim_corpo
                ultimo = None
                while m < fim and t[m] != ";":
                    if re.match(r"[A-Za-z_]", t[m]):
                        ultimo = t[m]
                    if t[m] in ("{", "("):
                        m = fechar(t, m, t[m], "}" if t[m] == "{" else ")")
                        continue
                    m += 1
                if ultimo:
                    self.nome(ultimo)
                return m + 1
            # "struct X x(…)" or "struct X* f(…)": read as a plain declaration.
        # A plain declaration: a function (name before the first "(" outside template
        # arguments, before any "=") or a variable (last name before "=", "{", "[" or ";").
        k = i
        nome = None
        anterior = None
        ultimo_id = None
        funcao = False
        while k < fim:
            x = t[k]
            if x == "<" and ultimo_id is not None:
                k = self.pular_angulos(k, fim)
                continue
            if x == "operator":
                simb = []
                k += 1
                while k < fim and t[k] != "(":
                    simb.append(t[k])
                    k += 1
                if k + 1 < fim and t[k] == "(" and t[k + 1] == ")" and not simb:
                    simb = ["()"]
                    k += 2
                nome = "operator" + "".join(simb)
                ultimo_id = nome
                anterior = "id"
                continue
            if x == "(":
                if ultimo_id is not None and anterior == "id" and nome is None:
                    nome = ultimo_id
                    funcao = True
                    qual = self.qualificador(k - 1)
                    if qual is not None and not qual[:1].islower():
                        nome = ""  # a member defined out of its class: not file-local
                k = fechar(t, k, "(", ")")
                anterior = ")"
                continue
            if x in ("=", "[", "{", ";", ":") and x != ":" or (x == ":" and funcao):
                break
            if x == "::":
                anterior = "::"
                k += 1
                continue
            if re.match(r"[A-Za-z_]", x):
                if x not in PALAVRAS or x == "operator":
                    ultimo_id = x
                anterior = "id"
            else:
                anterior = x
            k += 1
        if not funcao:
            if ultimo_id is not None:
                qual = self.qualificador(k - 1)
                if qual is None or qual[:1].islower():
                    nome = ultimo_id
                else:
                    nome = ""
        if nome:
            self.nome(nome)
        # Skip to the end of the declaration: a function's body, or the ";".
        if funcao:
            while k < fim:
                if t[k] == ";":
                    return k + 1
                if t[k] == "=":  # "= default", "= delete" or a variable with a call
                    return self.ate_ponto_e_virgula(k, fim)
                if t[k] == "(":
                    k = fechar(t, k, "(", ")")
                    continue
                if t[k] == "{":
                    k = fechar(t, k, "{", "}")
                    if k < fim and t[k] in (",", "{"):
                        continue  # a constructor's member initialisers
                    if k < fim and t[k] == ";":
                        return k + 1
                    return k
                k += 1
            return k
        return self.ate_ponto_e_virgula(k, fim) if k < fim and t[k] != ";" else k + 1

    def qualificador(self, k):
        """The name before the "::" that precedes toks[k], if any (Foo<T>::bar gives Foo)."""
        t = self.t
        if k - 2 < 0 or t[k - 1] != "::":
            return None
        if re.match(r"[A-Za-z_]", t[k - 2]):
            return t[k - 2]
        if t[k - 2] == ">":
            prof, m = 0, k - 2
            while m >= 0:
                if t[m] == ">":
                    prof += 1
                elif t[m] == "<":
                    prof -= 1
                    if prof == 0:
                        break
                m -= 1
            if m - 1 >= 0 and re.match(r"[A-Za-z_]", t[m - 1]):
                return t[m - 1]
        return None

    def enumeradores(self, i, fim):
        t = self.t
        esperando = True
        while i < fim:
            if esperando and re.match(r"[A-Za-z_]", t[i]):
                self.nome(t[i])
                esperando = False
            elif t[i] == ",":
                esperando = True
            elif t[i] in ("(", "{"):
                i = fechar(t, i, t[i], ")" if t[i] == "(" else "}")
                continue
            i += 1


def uso_de_nome(seguinte):
    """True when the token after a name makes it a call, a construction, a template, a scope
    or a type in a declaration (rather than a value being read; "&name" counts as a use too)."""
    return seguinte in ("(", "<", "{", "::", "&", "*", "&&", "...", "const", "volatile") \
        or (re.match(r"[A-Za-z_]", seguinte) is not None and seguinte not in PALAVRAS)


class Fonte:
    def __init__(self, caminho):
        self.caminho = caminho
        with open(caminho, encoding="utf-8", errors="replace") as f:
            texto = f.read()
        codigo, self.macros = limpar(texto)
        self.moc = re.search(r'#\s*include\s*["<][^">]*\.moc[">]', texto) is not None
        toks = tokens(codigo)
        leitor = Leitor(toks)
        i = 0
        while i < len(toks):  # a stray "}" at file scope ends a walk: read on from there
            i = leitor.ler(i)
        self.nomes = leitor.nomes
        self.diretivas = leitor.diretivas
        # Names used without a qualifier: another file's local helper, type or constant of
        # that name, seen first in a group, could join their overload set or make the name
        # ambiguous. A name only read as a value where this file declares a variable or
        # parameter of that name is left out: the innermost declaration hides the other's.
        declarados = set()
        for k in range(1, len(toks) - 1):
            if re.match(r"[A-Za-z_]", toks[k]) and toks[k] not in PALAVRAS \
                    and (re.match(r"[A-Za-z_0-9]", toks[k - 1]) or toks[k - 1] in (">", "&", "*", "&&")) \
                    and toks[k + 1] in ("=", ";", ",", ")", "{", "(", "[", ":"):
                declarados.add(toks[k])
        self.chamadas = set()
        for k in range(1, len(toks) - 1):
            if re.match(r"[A-Za-z_]", toks[k]) and toks[k] not in PALAVRAS \
                    and toks[k - 1] not in ("::", ".", "->") \
                    and (uso_de_nome(toks[k + 1]) or toks[k - 1] == "&" or toks[k] not in declarados):
                self.chamadas.add(toks[k])
        self.chamadas -= set(self.nomes)


def compativel(a, b):
    for n, v in a.nomes.items():
        if n in b.nomes and (v is None or b.nomes[n] != v):
            return False
    return not (a.chamadas & b.nomes.keys() or b.chamadas & a.nomes.keys())


def cadeia(grupo, f):
    """True when the group's directive sets stay ordered by inclusion with f added."""
    conjuntos = sorted([g.diretivas for g in grupo] + [f.diretivas], key=len)
    return all(a <= b for a, b in zip(conjuntos, conjuntos[1:]))


def chave(rel):
    """A number read from a source's path under the target's folder (the same in every clone)."""
    return int(hashlib.sha1(rel.encode("utf-8")).hexdigest()[:8], 16)


def cortes(fontes, tamanho):
    """Cuts a list of sources (in path order) into runs of neighbours, of at most `tamanho`
    files. A run ends before a file whose path's number is a multiple of a modulus, once it
    holds a third of `tamanho`, or when it is full. Where a run ends depends on the files
    near its edges only, so a file added or removed changes the run it falls in and, at
    times, the next one; the runs after those stay as they were."""
    minimo = max(1, tamanho // 3)
    modulo = max(2, tamanho // 2)
    runs, atual = [], []
    for f in fontes:
        if len(atual) >= tamanho or (len(atual) >= minimo and chave(f.rel) % modulo == 0):
            runs.append(atual)
            atual = []
        atual.append(f)
    if atual:
        runs.append(atual)
    return runs


def agrupar(fontes, tamanho):
    """Returns (groups, files built alone), each group as (name, files).

    Each run of neighbours (cortes) is one group, less the files whose file-local names
    meet those of an earlier file of the run. Those go, each, to the first group it may
    join in an order read from the file's path and the groups' names: a group added or
    gone moves only the files that ranked it first (and the few they make room for). A
    file no group may take starts a group of its own, which later ones may join."""
    avulsos = [f for f in fontes if f.macros or f.moc]
    grupos = []
    fora = []
    juntas = sorted((f for f in fontes if not (f.macros or f.moc)), key=lambda f: f.rel)
    for run in cortes(juntas, tamanho):
        g = []
        for f in run:
            if all(compativel(f, o) for o in g) and cadeia(g, f):
                g.append(f)
            else:
                fora.append(f)
        grupos.append((nome_do_grupo(g), g))
    # Taken files may grow a group past the size of a run, up to half as much again.
    limite = tamanho + tamanho // 2
    for f in sorted(fora, key=lambda f: chave(f.rel)):
        for _, g in sorted(grupos, key=lambda x: chave(x[0] + "|" + f.rel)):
            if len(g) < limite and all(compativel(f, o) for o in g) and cadeia(g, f):
                g.append(f)
                break
        else:
            grupos.append((nome_do_grupo([f]), [f]))
    # A group of one is compiled as itself.
    avulsos += [g[0] for _, g in grupos if len(g) == 1]
    grupos = [(n, g) for n, g in grupos if len(g) > 1]
    for _, g in grupos:
        g.sort(key=lambda f: (len(f.diretivas), f.rel))
    avulsos.sort(key=lambda f: f.rel)
    return grupos, avulsos


def nome_do_grupo(grupo):
    """A group's name, from the file of its run with the least path number: an edge of the
    run that moves does not rename it, unless that very file moves with it."""
    marco = min(grupo, key=lambda f: (chave(f.rel), f.rel)).rel
    return re.sub(r"[^A-Za-z0-9_]", "_", os.path.splitext(marco)[0])


def escrever_se_mudou(caminho, texto):
    try:
        with open(caminho, encoding="utf-8") as f:
            if f.read() == texto:
                return
    except OSError:
        pass
    with open(caminho, "w", encoding="utf-8") as f:
        f.write(texto)


def cmake_lista(itens):
    return "\n  ".join('"' + i.replace("\\", "/") + '"' for i in itens)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--nome")
    p.add_argument("--var")
    p.add_argument("--saida")
    p.add_argument("--base", help="the target's source folder: paths under it choose the groups")
    p.add_argument("--tamanho", type=int, default=12)
    p.add_argument("--listar", action="store_true")
    p.add_argument("fontes", nargs="*")
    a = p.parse_args()
    fontes = [Fonte(c) for c in a.fontes if c.endswith((".cpp", ".cc", ".cxx"))]
    if a.listar:
        for f in fontes:
            print(f.caminho, sorted(f.nomes), sorted(f.diretivas), f.macros, "moc" if f.moc else "")
        return 0
    base = a.base or (os.path.commonpath([os.path.dirname(f.caminho) for f in fontes]) if fontes else ".")
    for f in fontes:
        f.rel = os.path.relpath(f.caminho, base).replace(os.sep, "/")
    os.makedirs(a.saida, exist_ok=True)
    grupos, avulsos = agrupar(fontes, a.tamanho)
    agrupadas = [f.caminho for _, g in grupos for f in g]
    unidades = []
    for n, g in grupos:
        nome = os.path.join(a.saida, a.nome + "__" + n + ".cpp")
        linhas = ["// Generated by scripts/unidade.py: several sources compiled as one.\n"]
        for f in g:
            rel = os.path.relpath(f.caminho, a.saida).replace(os.sep, "/")
            linhas.append('#include "%s"\n' % rel)
        escrever_se_mudou(nome, "".join(linhas))
        unidades.append(nome)
    for velho in os.listdir(a.saida):
        caminho = os.path.join(a.saida, velho)
        if re.fullmatch(re.escape(a.nome) + r"(_\d+|__\w+)\.cpp", velho) and caminho not in unidades:
            os.remove(caminho)
    texto = "set(%s_UNIDADES\n  %s)\nset(%s_AGRUPADAS\n  %s)\n" % (
        a.var, cmake_lista(unidades), a.var, cmake_lista(agrupadas))
    escrever_se_mudou(os.path.join(a.saida, a.nome + ".cmake"), texto)
    print("unidade: %s: %d arquivos em %d grupos, %d sozinhos" % (
        a.nome, len(agrupadas), len(grupos), len(avulsos)))
    for f in avulsos:
        print("unidade:   sozinho: " + f.rel)
    return 0


if __name__ == "__main__":
    sys.exit(main())
