#include "sinapses/conversa_da_conta.h"

#include "core/base/json.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace conversa_da_conta {

bool ehConversaDeSinapse(const QString& id) {
    if (!id.startsWith(u"sinapse-") || id.size() > 300) return false;
    for (const QChar c : id)
        if (c.isSpace() || c == u'/' || c == u'\\') return false;
    return true;
}

bool _idSeguro(const QString& conversaId) {
    static const QRegularExpression padrao(u"^sinapse-[A-Za-z0-9_-]{1,100}$"_s);
    return padrao.match(conversaId).hasMatch();
}

QString idDaConversaDaSinapse(const QString& sinapseId, const QString& conversaId) {
    const QString dado = conversaId.trimmed();
    return _idSeguro(dado) ? dado : u"sinapse-"_s + sinapseId;
}

QString _chave(const Message& m) {
    Json partes = Json::array();
    for (const ContentPart& p : m.parts)
        partes.push_back(p.toJson());
    return json::texto(Json::array({json::js(m.role), m.createdAt, std::move(partes)}));
}

QList<Message> locaisDaSinapseQueFicam(const QList<Message>& locais, const QList<Message>& daConta) {
    QSet<QString> ids;
    QSet<QString> chaves;
    for (const Message& m : daConta) {
        ids.insert(m.id);
        chaves.insert(_chave(m));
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
        if (chaves.contains(_chave(m))) continue;
        r.append(m);
    }
    return r;
}

bool ehLegadoDaSinapse(const QString& conversaId, const QString& contaId, const QString& sinapseId) {
    if (contaId.isEmpty() || sinapseId.isEmpty()) return false;
    const QString prefixo = u"sinapse-"_s + contaId + u"-"_s + sinapseId + u"-"_s;
    if (!conversaId.startsWith(prefixo)) return false;
    const QStringView resto = QStringView(conversaId).mid(prefixo.size());
    if (resto.isEmpty() || resto.size() > 16) return false;
    return std::all_of(resto.begin(), resto.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString idDoLegado(const QString& id) {
    return id.startsWith(u"sinapse-legado-"_s) ? id : u"sinapse-legado-"_s + id;
}

QList<Message> legadoParaJuntar(const QList<Message>& atuais, const QString& conversaId,
                                const QList<Message>& legado) {
    QHash<QString, int> contagem;
    QSet<QString> conhecidos;
    // Where each id and each content key first appears among the current messages: the
    // message a copy maps to is the earliest of those that match it.
    QHash<QString, qsizetype> primeiroPorId;
    QHash<QString, qsizetype> primeiroPorChave;
    for (qsizetype i = 0; i < atuais.size(); ++i) {
        const Message& m = atuais[i];
        const QString chave = _chave(m);
        ++contagem[chave];
        conhecidos.insert(m.id);
        if (!primeiroPorId.contains(m.id)) primeiroPorId.insert(m.id, i);
        if (!primeiroPorChave.contains(chave)) primeiroPorChave.insert(chave, i);
    }
    QHash<QString, QString> mapa;
    QList<const Message*> tomadas;
    for (const Message& m : legado) {
        const QString novo = idDoLegado(m.id);
        const QString chave = _chave(m);
        if (!conhecidos.contains(novo) && !conhecidos.contains(m.id) && contagem.value(chave) < 1) {
            conhecidos.insert(novo);
            mapa.insert(m.id, novo);
            tomadas << &m;
            continue;
        }
        // A copy of a message already there: it uses up one of that key and maps to it.
        contagem[chave] = contagem.value(chave) - 1;
        qsizetype melhor = -1;
        for (const auto& [tabela, k] : {std::pair{&primeiroPorId, novo}, std::pair{&primeiroPorId, m.id},
                                        std::pair{&primeiroPorChave, chave}}) {
            const auto it = tabela->constFind(k);
            if (it != tabela->cend() && (melhor < 0 || *it < melhor)) melhor = *it;
        }
        mapa.insert(m.id, melhor < 0 ? novo : atuais[melhor].id);
    }
    QList<Message> r;
    r.reserve(tomadas.size());
    for (const Message* m : std::as_const(tomadas)) {
        Message n = *m;
        n.id = mapa.value(m->id);
        n.conversationId = conversaId;
        if (n.parentId) {
            const auto it = mapa.constFind(*n.parentId);
            n.parentId = it == mapa.cend() ? std::nullopt : std::optional<QString>(*it);
        }
        n.syncState = u"local"_s;
        r << std::move(n);
    }
    return r;
}

Json mensagensParaImportar(const QList<Message>& mensagens) {
    Json itens = Json::array();
    for (const Message& m : mensagens) {
        if (!m.id.startsWith(u"sinapse-legado-"_s) || m.syncState == u"synced") continue;
        if (m.role != u"user" && m.role != u"assistant") continue;
        const QString texto = m.text();
        const bool anexos = std::any_of(m.parts.cbegin(), m.parts.cend(), [](const ContentPart& p) {
            return p.type() == u"image" || p.type() == u"doc";
        });
        if (texto.isEmpty() && !anexos) continue;
        Json item{{"id", json::js(m.id)}, {"papel", json::js(m.role)}, {"texto", json::js(texto)}};
        if (anexos) item["tem_anexos"] = true;
        item["quando"] = m.createdAt / 1000;
        itens.push_back(std::move(item));
    }
    return itens;
}

} // namespace conversa_da_conta
