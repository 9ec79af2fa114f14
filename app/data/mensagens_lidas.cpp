/*
 * Turns the rows of a conversation into messages while parsing as few of them as possible. A
 * fingerprint is taken of each row and compared with the one an earlier read left for the same id.
 * On a match the earlier message is reused, otherwise the row is parsed and its repeated strings
 * are shared with the message before it. The fingerprints go back with the messages, ready to be
 * handed in at the next read.
 */
#include "data/mensagens_lidas.h"

#include <bit>

namespace mensagens_lidas {

Impressao impressao(const Linha& linha) {
    Impressao d;
    for (const auto& [nome, valor] : linha.colunas()) {
        d.juntar(QStringView(nome));
        // An invalid value goes in as type -1 with no content, so it differs from an empty text,
        // which goes in with its own type.
        const int tipo = valor.isValid() ? valor.typeId() : -1;
        d.juntar(quint64(qint64(tipo)));
        switch (tipo) {
        case -1:
            break;
        case QMetaType::LongLong:
            d.juntar(quint64(valor.toLongLong()));
            break;
        case QMetaType::Double:
            // The bits are compared, not the number: 0.0 and -0.0 count as different, which only
            // costs a parse.
            d.juntar(std::bit_cast<quint64>(valor.toDouble()));
            break;
        case QMetaType::QString:
            d.juntar(QStringView(*static_cast<const QString*>(valor.constData())));
            break;
        default:
            d.juntar(QStringView(valor.toString()));
        }
    }
    return d.juntar(quint64(linha.tamanho()));
}

namespace {

// What a message repeats of the one before it (its conversation, its model, the id of the
// prompt it answers) is that message's string rather than another copy of it.
void compartilharComAAnterior(Message& m, const Message& anterior) {
    // Assigning an equal string looks idle, but QString shares its buffer on assignment, so the
    // copy parsed for this message is released.
    if (m.conversationId == anterior.conversationId) m.conversationId = anterior.conversationId;
    if (m.model == anterior.model) m.model = anterior.model;
    if (m.parentId && *m.parentId == anterior.id) m.parentId = anterior.id;
}

} // namespace

Leitura ler(const QList<Linha>& linhas, const QList<Message>& anteriores,
            const QHash<QString, Impressao>& impressoes) {
    QHash<QString, qsizetype> lugares;
    // With no fingerprints no row can match, so the index by id is not built and every row is
    // parsed.
    if (!impressoes.isEmpty()) {
        lugares.reserve(anteriores.size());
        for (qsizetype i = 0; i < anteriores.size(); ++i)
            lugares.insert(anteriores.at(i).id, i);
    }
    Leitura r;
    r.mensagens.reserve(linhas.size());
    r.impressoes.reserve(linhas.size());
    for (const Linha& l : linhas) {
        const QString id = l.valor(u"id").toString();
        const Impressao d = impressao(l);
        const auto antiga = impressoes.constFind(id);
        // The end of `lugares` stands for both misses: a fingerprint that is absent or different,
        // and an id with no earlier message.
        const auto lugar =
            antiga != impressoes.cend() && *antiga == d ? lugares.constFind(id) : lugares.cend();
        if (lugar != lugares.cend()) {
            r.mensagens << anteriores.at(*lugar);
        } else {
            Message m = Message::fromRow(l);
            if (!r.mensagens.isEmpty()) compartilharComAAnterior(m, r.mensagens.last());
            r.mensagens << std::move(m);
            ++r.lidasDeNovo;
        }
        r.impressoes.insert(id, d);
    }
    return r;
}

} // namespace mensagens_lidas
