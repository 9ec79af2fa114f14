#include "core/ferramentas/sugestoes_de_chat.h"

SugestoesDeChat& SugestoesDeChat::instance() {
    static SugestoesDeChat s;
    return s;
}

void SugestoesDeChat::adicionar(const QString& conversaId, SugestaoDeChat sugestao) {
    QList<SugestaoDeChat>& lista = _porConversa[conversaId];
    lista.removeIf([&](const SugestaoDeChat& s) { return s.id == sugestao.id; });
    lista.append(std::move(sugestao));
    Q_EMIT mudou();
}

void SugestoesDeChat::dispensar(const QString& id) {
    for (auto it = _porConversa.begin(); it != _porConversa.end();) {
        it->removeIf([&](const SugestaoDeChat& s) { return s.id == id; });
        it = it->isEmpty() ? _porConversa.erase(it) : std::next(it);
    }
    Q_EMIT mudou();
}
