# Names the first calls gancho.c wrote: argv[1] its file, argv[2] the library it ran with,
# argv[3] where the library's function names go, in the order of their first call.
import bisect
import subprocess
import sys

enderecos, biblioteca, saida = sys.argv[1:4]
base = None
chamadas = []
for linha in open(enderecos):
    if linha.startswith('#'):
        campos = linha[1:].split()
        inicio = int(campos[0].split('-')[0], 16)
        deslocamento = int(campos[2], 16)
        if base is None or inicio - deslocamento < base:
            base = inicio - deslocamento
    elif linha.strip():
        chamadas.append(int(linha, 16))

funcoes = []
nm = subprocess.run(['nm', '--defined-only', biblioteca], capture_output=True, text=True, check=True)
for linha in nm.stdout.splitlines():
    campos = linha.split()
    if len(campos) == 3 and campos[1] in 'tTwW':
        funcoes.append((int(campos[0], 16), campos[2]))
funcoes.sort()
enderecosDasFuncoes = [f[0] for f in funcoes]

nomes, vistos = [], set()
for a in chamadas:
    if base is None:
        break
    i = bisect.bisect_right(enderecosDasFuncoes, a - base) - 1
    if i >= 0 and enderecosDasFuncoes[i] == a - base and funcoes[i][1] not in vistos:
        vistos.add(funcoes[i][1])
        nomes.append(funcoes[i][1])
with open(saida, 'w') as f:
    f.write(''.join(n + '\n' for n in nomes))
print(f'{len(nomes)} functions of the library in the order of their first call', file=sys.stderr)
