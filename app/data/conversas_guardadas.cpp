/*
 * Keeps a few conversations' messages in memory and decides which survive a write. A reader takes
 * a copy with `lembrada`, which hands out the list's marca without comparing it, and stores a full
 * read with `guardar`. A writer reports through `depoisDeEscrever`, which moves or drops lists.
 * The shared state is used under `_trava`; `aplicar` works on the caller's own list and takes no
 * lock.
 */
#include "data/conversas_guardadas.h"

#include <QMutexLocker>

#include <algorithm>

const QString& ConversasGuardadas::sqlDaMarca() {
    static const QString sql =
        QStringLiteral("SELECT total_changes() AS mudancas, (SELECT data_version FROM pragma_data_version) AS versao, "
                       "numero_da_conexao() AS conexao");
    return sql;
}

std::optional<ConversasGuardadas::Lembrada> ConversasGuardadas::lembrada(const QString& conversa) {
    QMutexLocker trava(&_trava);
    const auto it = _conversas.find(conversa);
    if (it == _conversas.end()) return std::nullopt;
    it->uso = ++_usos;
    return Lembrada{it->mensagens, it->reler, it->marca};
}

void ConversasGuardadas::guardar(const QString& conversa, Marca marca, QList<Message> mensagens) {
    QMutexLocker trava(&_trava);
    // Replacing a kept conversation drops no other. With four kept at uses 3, 7, 5 and 9, a fifth
    // pushes out the one at 3.
    if (!_conversas.contains(conversa) && _conversas.size() >= kConversasGuardadas) {
        auto maisAntiga = _conversas.begin();
        for (auto it = _conversas.begin(); it != _conversas.end(); ++it)
            if (it->uso < maisAntiga->uso) maisAntiga = it;
        _conversas.erase(maisAntiga);
    }
    _conversas.insert(conversa, Guardada{std::move(mensagens), {}, marca, ++_usos});
}

void ConversasGuardadas::depoisDeEscrever(Marca antes, Marca depois, qint64 linhas,
                                          const std::optional<QString>& mensagem) {
    QMutexLocker trava(&_trava);
    // Alone: the rows changed between the marcas are this write's, and no other connection
    // committed meanwhile.
    const bool sozinha = antes.conexao == depois.conexao && antes.versao == depois.versao &&
                         depois.mudancas - antes.mudancas == linhas;
    // With 10 changes before, 12 after and `linhas` 2, the write was alone; 13 after means another
    // write slipped in, and lists kept at `antes` are dropped. A lone write of no rows leaves both
    // marcas equal, so its lists stay through the first branch.
    for (auto it = _conversas.begin(); it != _conversas.end();) {
        if (it->marca == depois) {
            ++it; // read after the write
        } else if (sozinha && it->marca == antes) {
            it->marca = depois;
            if (mensagem && linhas > 0) it->reler.insert(*mensagem);
            ++it;
        } else {
            it = _conversas.erase(it);
        }
    }
}

ConversasGuardadas::Leituras ConversasGuardadas::leituras() {
    QMutexLocker trava(&_trava);
    return _leituras;
}

void ConversasGuardadas::contar(qint64 inteiras, qint64 porId) {
    QMutexLocker trava(&_trava);
    _leituras.inteiras += inteiras;
    _leituras.porId += porId;
}

bool ConversasGuardadas::vazia() {
    QMutexLocker trava(&_trava);
    return _conversas.isEmpty();
}

void ConversasGuardadas::esquecer() {
    QMutexLocker trava(&_trava);
    _conversas.clear();
}

bool ConversasGuardadas::aplicar(QList<Message>& lista, const QString& id, const std::optional<Message>& agora) {
    // The old copy goes first, so a row is not taken for a rival of itself in the time check
    // below.
    const auto velha = std::find_if(lista.cbegin(), lista.cend(), [&id](const Message& m) { return m.id == id; });
    if (velha != lista.cend()) lista.erase(velha);
    if (!agora) return true;
    const auto depois = std::upper_bound(lista.cbegin(), lista.cend(), agora->createdAt,
                                         [](qint64 em, const Message& m) { return em < m.createdAt; });
    // With messages at 10, 20 and 30, one at 25 goes before 30, while another at 20 gives false.
    // The list has by then lost its old copy, so it must be discarded.
    if (depois != lista.cbegin() && std::prev(depois)->createdAt == agora->createdAt) return false;
    lista.insert(depois, *agora);
    return true;
}
