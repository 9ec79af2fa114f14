#include "sinapses/conversa_da_conta.h"

#include <QSet>

namespace conversa_da_conta {

bool ehConversaDeSinapse(const QString& id) {
    if (!id.startsWith(u"sinapse-") || id.size() > 300) return false;
    for (const QChar c : id)
        if (c.isSpace() || c == u'/' || c == u'\\') return false;
    return true;
}

namespace {

// Role and text, the way two copies of one message compare.
QString chaveDeConteudo(const Message& m) {
    return m.role + u'|' + m.text().simplified();
}

} // namespace

QList<Message> locaisDaSinapseQueFicam(const QList<Message>& locais, const QList<Message>& daConta) {
    QSet<QString> ids;
    QSet<QString> chaves;
    for (const Message& m : daConta) {
        ids.insert(m.id);
        chaves.insert(chaveDeConteudo(m));
    }
    QList<Message> r;
    for (const Message& m : locais) {
        if (!m.id.startsWith(u"sinapse-relatorio-") && !m.id.startsWith(u"sinapse-legado-")) continue;
        if (ids.contains(m.id)) continue;
        if (m.syncState == u"synced") {
            const QString sufixo = u':' + m.id;
            if (std::any_of(daConta.cbegin(), daConta.cend(),
                            [&](const Message& c) { return c.id.endsWith(sufixo); }))
                continue;
        }
        if (chaves.contains(chaveDeConteudo(m))) continue;
        r.append(m);
    }
    return r;
}

} // namespace conversa_da_conta
