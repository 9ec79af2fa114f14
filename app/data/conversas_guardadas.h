#pragma once

// The messages of the conversations read last, as they stood in the database, so that a
// conversation read several times in one turn is read whole from SQLite once. A kept list
// carries the database's `Marca` when it was read: which connection read it, that
// connection's count of rows changed (every write of this process) and SQLite's data version
// (every commit of another connection). It is handed out again only while the marca is the
// same, with one exception: a write of one known row, alone between the marcas taken just
// before and just after it, moves the kept lists to the new marca and leaves that row to be
// read again by id. A write that changed nothing in the messages table moves them with
// nothing to read. What a read gives is therefore what a full read of the conversation gives
// at that moment.
//
// The counts start again with each connection, so a marca names its connection by the
// connection's own number (SQL's `numero_da_conexao()`, set when it opens), never by which one is open now: a read still
// running on a connection closed meanwhile keeps its list under that connection only.

#include "core/registros/models.h"
#include "data/db_desktop.h"

#include <QCoro/QCoroTask>

#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class ConversasGuardadas {
public:
    struct Marca {
        qint64 mudancas = -1;
        qint64 versao = -1;
        // Which connection (`numero_da_conexao()`): counts start again with each.
        quint64 conexao = 0;
        bool operator==(const Marca&) const = default;
    };
    // The SQL that reads a marca: one row of three numbers, read at one instant.
    static const QString& sqlDaMarca();
    static Marca marcaDe(qint64 mudancas, qint64 versao, quint64 conexao) { return Marca{mudancas, versao, conexao}; }

    // A kept list and the rows of it to read again by id.
    struct Lembrada {
        QList<Message> mensagens;
        QSet<QString> reler;
        Marca marca;
    };
    std::optional<Lembrada> lembrada(const QString& conversa);
    // Keeps `mensagens` as `conversa`'s list, read at `marca`.
    void guardar(const QString& conversa, Marca marca, QList<Message> mensagens);

    // A write ran between `antes` and `depois` and changed `linhas` rows. When those are all
    // the changes between the two marcas, the lists kept at `antes` are kept at `depois`, with
    // `mensagem` (when given) to read again; every other list is forgotten.
    void depoisDeEscrever(Marca antes, Marca depois, qint64 linhas, const std::optional<QString>& mensagem);
    bool vazia();
    // Forgets every kept list (a new connection: the old one's lists can never be handed out).
    void esquecer();

    // Brings `lista` (oldest first, by created_at) up to date for one row read again by id:
    // `agora` is the message as read now, or none when it is gone or belongs to another
    // conversation. False when its place cannot be told (another message created in the same
    // millisecond, which the table orders by when it was written): then read the whole list.
    static bool aplicar(QList<Message>& lista, const QString& id, const std::optional<Message>& agora);

    // What the reads did since the process started: conversations read whole, rows read
    // again by id.
    struct Leituras {
        qint64 inteiras = 0;
        qint64 porId = 0;
    };
    Leituras leituras();
    void contar(qint64 inteiras, qint64 porId);

    // Conversations kept at once, the ones read most recently.
    static constexpr qsizetype kConversasGuardadas = 4;

private:
    struct Guardada {
        QList<Message> mensagens;
        QSet<QString> reler;
        Marca marca;
        quint64 uso = 0;
    };
    QMutex _trava;
    QHash<QString, Guardada> _conversas;
    quint64 _usos = 0;
    Leituras _leituras;
};

// The database connection's kept conversations (data/db_conversas.cpp).
ConversasGuardadas& conversasGuardadas();

namespace conversas_guardadas {
// The marca of the file as `c` sees it now.
QCoro::Task<ConversasGuardadas::Marca> marcaDoBanco(db_desktop::Conexao c);
// Runs `escrever` on the writer's connection `c`: a write that answers how many rows it
// changed, all of them `mensagem`'s row when given, none in the messages table otherwise.
QCoro::Task<> escreverGuardando(db_desktop::Conexao c, std::function<QCoro::Task<qint64>()> escrever,
                                std::optional<QString> mensagem);
} // namespace conversas_guardadas
