// A shell's output stream, escape sequences and all, written into the terminal emulator in
// pieces the fuzzer cuts, with a resize among them, then read back as the screen shows it.
#include "alvo_fuzz.h"
#include "core/terminal/emulador.h"

LUMORA_INICIO_FUZZ

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    if (tamanho < 3) return 0;
    EmuladorDeTerminal emulador(80, 24, 200);
    QString digitado;
    emulador.aoDigitar = [&](const QString& t) { digitado += t; };
    const qsizetype passo = qsizetype(dados[0] % 128) + 1;
    const int colunas = 1 + dados[1] % 200;
    const int linhas = 1 + dados[2] % 100;
    const QByteArray corpo = alvo_fuzz::bytes(dados + 3, tamanho - 3);
    for (qsizetype i = 0; i < corpo.size(); i += passo) {
        emulador.escrever(QString::fromUtf8(corpo.mid(i, passo)));
        if (i == passo) emulador.redimensionar(colunas, linhas);
    }
    (void)emulador.texto();
    (void)emulador.linhasComCores(50);
    (void)emulador.numeroDaPrimeiraLinha();
    return 0;
}
