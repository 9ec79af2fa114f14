#include "data/mensagens_lidas.h"

#include <QMutexLocker>


QList<Message> MensagensLidas::ler(const QString& conversa, const QList<Linha>& linhas) {
    QMutexLocker trava(&_trava);
    DaConversa anterior = _conversas.take(conversa);
    DaConversa atual;
    atual.uso = ++_usos;
    QList<Message> r;
    r.reserve(linhas.size());
    qsizetype novas = 0;
    for (const Linha& l : linhas) {
        const QString id = l.valor(u"id").toString();
        if (const auto it = anterior.porId.constFind(id); it != anterior.porId.cend() && it->linha == l) {
            r << it->mensagem;
        } else {
            r << Message::fromRow(l);
            ++novas;
        }
        atual.porId.insert(id, Lida{l, r.last()});
    }
    _lidasDeNovo = novas;
    if (_conversas.size() >= kConversasLembradas) {
        auto maisAntiga = _conversas.begin();
        for (auto it = _conversas.begin(); it != _conversas.end(); ++it)
            if (it->uso < maisAntiga->uso) maisAntiga = it;
        _conversas.erase(maisAntiga);
    }
    _conversas.insert(conversa, std::move(atual));
    return r;
}

void MensagensLidas::esquecer() {
    QMutexLocker trava(&_trava);
    _conversas.clear();
}
