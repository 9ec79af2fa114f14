#pragma once

// How full a model's context window is for a conversation, estimated from its
// messages, system texts and the server's own report.

#include <QList>
#include <QString>
#include <QStringList>

struct UsoDoContexto {
    QStringList arquivos;
    QStringList ferramentas;
    double fracao = 0;
    qint64 janela = 0;
    qint64 livre = 0;
    bool medidoPeloServidor = false;
    qint64 mensagens = 0;
    qsizetype nArquivos = 0;
    qsizetype nFerramentas = 0;
    qsizetype nMcps = 0;
    qsizetype nMensagens = 0;
    qsizetype nResumidas = 0;
    qint64 resumo = 0;
    qint64 sistema = 0;
    qint64 usados = 0;
};

// How full the window is: the fraction in use (0 to 1), the window and the tokens in use.
struct FracaoDoContexto {
    double fracao = 0;
    qint64 janela = 0;
    qint64 tokens = 0;
};

// The estimate of one message's text.
struct MedidaDoTexto {
    bool interno = false;
    qint64 tokens = 0;
    // The estimate of the message's text alone (no mentioned context).
    qint64 tokensDoTexto = 0;
};
