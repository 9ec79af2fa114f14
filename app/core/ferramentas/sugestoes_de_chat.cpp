/*
 * Keeps each conversation's short list of suggestions and signals every call that may have changed
 * one.
 */
#include "core/ferramentas/sugestoes_de_chat.h"

SugestaoDeChat SugestoesDeChat::registrar(SugestaoDeChat sugestao) {
    QList<SugestaoDeChat>& lista = _porConversa[sugestao.conversaId];
    const QString titulo = sugestao.titulo.trimmed().toLower();
    bool trocada = false;
    for (SugestaoDeChat& s : lista)
        if (s.titulo.trimmed().toLower() == titulo) {
            // The new suggestion brings its own id, so the replaced one's id no longer finds it.
            s = sugestao;
            trocada = true;
            break;
        }
    if (!trocada) {
        lista.append(sugestao);
        while (lista.size() > kPorConversa)
            lista.removeFirst();
    }
    Q_EMIT mudou();
    return sugestao;
}

void SugestoesDeChat::dispensar(const QString& id) {
    for (auto it = _porConversa.begin(); it != _porConversa.end();) {
        it->removeIf([&](const SugestaoDeChat& s) { return s.id == id; });
        // `erase` returns the next entry, so the loop moves on here; emptied conversations leave
        // the hash.
        it = it->isEmpty() ? _porConversa.erase(it) : std::next(it);
    }
    Q_EMIT mudou();
}
