#include "mensagens/conta_mensageiro.h"

#include "mensagens/origem_mensagens.h"

QString ContaMensageiro::canal() const {
    const qsizetype i = id.indexOf(u':');
    return i < 0 ? id : id.left(i);
}

QString ContaMensageiro::origem(const QString& origemSite) const {
    QString host = origemSite;
    if (host.isEmpty() && dominios.size() == 1) host = dominios.first();
    return origem_mensagens::nomeDaOrigem(apelido, canal(), origem_nome, dica, host);
}
