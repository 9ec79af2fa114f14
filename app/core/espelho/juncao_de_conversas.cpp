/*
 * Works only on the values it is given and returns new ones; storing the outcome is left to the
 * caller. Text goes through falaComparavel both when two openings are matched and when messages
 * are keyed for the join, so a change to that form shifts both. semRemoto likewise serves the test
 * for a pending twin and the choice of who stays. Mind the argument order: juntarHistoricos takes
 * the leaving history first, DiagnosticoDaJuncao the staying one.
 */
#include "core/espelho/juncao_de_conversas.h"

#include "sinapses/conversa_da_conta.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace juncao_de_conversas {

namespace {

// Owners are compared in this form, so " ABC " and "abc" are the same account.
QString dono(const QString& conta) {
    return conta.trimmed().toLower();
}

// An id made only of blanks counts as no id.
bool semRemoto(const Conversation& c) {
    return !c.remoteId || c.remoteId->trimmed().isEmpty();
}

// The attachments of a message as they tell two equal texts apart.
QString assinaturaDosAnexos(const Message& m) {
    QString r;
    for (const ContentPart& p : m.parts) {
        // The text enters the key separately, in chaveDaMensagem.
        if (p.type() == u"text") continue;
        // The first of cloud id, path and text that is set stands for the part, so "x" of type T
        // adds "T:x;". The order of the parts counts too.
        r += p.type() + u':' + p.cloudId().value_or(p.path().value_or(p.text().value_or(QString()))) + u';';
    }
    return r;
}

// Expects fala already in comparable form; the raw text would never meet the keys built from the
// other history.
QString chaveDaMensagem(const Message& m, const QString& fala) {
    return m.role + u'|' + fala + u'|' + assinaturaDosAnexos(m);
}

} // namespace

bool podeSerGemeaPendente(const Conversation& conversa, const QString& conta) {
    if (!conversa.sincroniza || conversa.segundoPlano || !semRemoto(conversa)) return false;
    const QString c = dono(conversa.conta);
    return c.isEmpty() || c == dono(conta);
}

bool podeCompararPorConteudo(const Conversation& local, const QString& clientIdDaCopia,
                             const QString& origemDaCopia) {
    return clientIdDaCopia.trimmed().isEmpty() && origemDaCopia.trimmed().isEmpty() &&
           local.origem.trimmed().isEmpty() && local.origemRemota.trimmed().isEmpty() &&
           !conversa_da_conta::ehConversaDeSinapse(local.id);
}

QString falaComparavel(const QString& texto) {
    static const QRegularExpression brancos(QStringLiteral("\\s+"));
    // The copy is needed because replace edits in place. The cut comes last, so the limit counts
    // normalised characters: "  Oi,\n\n Tudo  bem " becomes "oi, tudo bem", 12 characters, just
    // long enough for aberturasCasam.
    QString r = QString(texto).replace(brancos, QStringLiteral(" ")).trimmed().toLower();
    if (r.size() > limiteDaFala) r.truncate(limiteDaFala);
    return r;
}

std::optional<Message> primeiraMensagemDaPessoa(const QList<Message>& mensagens) {
    for (const Message& m : mensagens)
        if (m.role == u"user" && !m.text().isEmpty()) return m;
    return std::nullopt;
}

QString primeiraFalaDaPessoa(const QList<Message>& mensagens) {
    const auto m = primeiraMensagemDaPessoa(mensagens);
    return m ? m->text() : QString();
}

bool aberturasCasam(const QString& a, const QString& b) {
    const QString x = falaComparavel(a);
    const QString y = falaComparavel(b);
    if (x.size() < minimoDaFala || y.size() < minimoDaFala) return false;
    // Testing both directions lets a 30-character opening match a 500-character one that begins
    // with it. Two long openings that agree up to the cut match as well.
    return x.startsWith(y) || y.startsWith(x);
}

bool criadasJuntas(qint64 a, qint64 b) {
    // The limit is inclusive and the order of the arguments is irrelevant: 0 and 600000 match, 0
    // and 600001 do not.
    return std::abs(a - b) <= janelaMs;
}

bool ehResiduoDeSinapseAntiga(const Conversation& a, const Conversation& b) {
    const bool sa = conversa_da_conta::ehConversaDeSinapse(a.id);
    const bool sb = conversa_da_conta::ehConversaDeSinapse(b.id);
    // From here on exactly one of the two flags is true, so sa alone tells which conversation to
    // look at.
    if (sa == sb) return false;
    return (sa ? a : b).origem == u"sinapse";
}

std::pair<Conversation, Conversation> quemFica(const Conversation& a, const Conversation& b) {
    const bool semA = semRemoto(a);
    const bool semB = semRemoto(b);
    // Age matters only when both or neither have a remote id; a newer conversation without one
    // still stays over an older one that has it.
    if (semA != semB) return semA ? std::pair{a, b} : std::pair{b, a};
    if (b.createdAt < a.createdAt) return {b, a};
    return {a, b};
}

QList<Message> juntarHistoricos(const QString& ficaId, const QList<Message>& historicoQueSai,
                                const QList<Message>& historicoQueFica) {
    const bool baseFica = historicoQueFica.size() >= historicoQueSai.size();
    const QList<Message>& base = baseFica ? historicoQueFica : historicoQueSai;
    const QList<Message>& outra = baseFica ? historicoQueSai : historicoQueFica;

    QList<Message> juntas = base;
    // Counts per key rather than a plain set: if the base holds "ok" twice and the other history
    // three times, two are absorbed and the third is appended.
    QHash<QString, int> livres;
    for (const Message& m : base)
        ++livres[chaveDaMensagem(m, falaComparavel(m.text()))];
    for (const Message& m : outra) {
        const QString fala = falaComparavel(m.text());
        // Base messages without text were counted above too, but this test keeps them from
        // absorbing anything.
        if (!fala.isEmpty()) {
            auto it = livres.find(chaveDaMensagem(m, fala));
            if (it != livres.end() && it.value() > 0) {
                --it.value();
                continue;
            }
        }
        juntas.append(m);
    }

    // New ids: the staying conversation's messages keep theirs while free.
    QSet<QString> usados;
    QHash<QString, QString> novoId; // "conversa\nid" before the join -> id after
    QList<QString> ids;
    ids.reserve(juntas.size());
    for (const Message& m : juntas) {
        QString id = m.id;
        // A message from the other conversation is renamed even when its id is free: "m1" becomes
        // "m1~j", or "m1~j~" if that is taken.
        if (m.conversationId != ficaId || usados.contains(id)) {
            id += QStringLiteral("~j");
            while (usados.contains(id))
                id += u'~';
        }
        usados.insert(id);
        ids.append(id);
        // Both histories may use the same id, so the old conversation is part of the key;
        // otherwise a reply could be hung on the other side's message.
        novoId.insert(m.conversationId + u'\n' + m.id, id);
    }
    QList<Message> r;
    r.reserve(juntas.size());
    for (qsizetype i = 0; i < juntas.size(); ++i) {
        Message m = juntas[i];
        // Must run before conversationId is overwritten below, since the lookup needs the old
        // conversation.
        if (m.parentId) m.parentId = novoId.value(m.conversationId + u'\n' + *m.parentId, *m.parentId);
        m.id = ids[i];
        m.conversationId = ficaId;
        r.append(std::move(m));
    }
    // Stability keeps messages with equal times in their joined order, base before appended.
    std::stable_sort(r.begin(), r.end(),
                     [](const Message& a, const Message& b) { return a.createdAt < b.createdAt; });
    return r;
}

// An unset remotaSemClientId is reported as "desconhecido", true as "ausente" and false as
// "presente".
DiagnosticoDaJuncao::DiagnosticoDaJuncao(const Conversation& fica, const QList<Message>& historicoDaQueFica,
                                         const QList<Message>& historicoDaQueSai, const Conversation& sai,
                                         std::optional<bool> remotaSemClientId)
    : convJuntas(criadasJuntas(fica.createdAt, sai.createdAt)),
      msgJuntas(_primeirasJuntas(historicoDaQueFica, historicoDaQueSai)),
      origemDaQueFica(_origem(fica.origem)), origemDaQueSai(_origem(sai.origem)),
      clientIdDaCopia(!remotaSemClientId
                          ? QStringLiteral("desconhecido")
                          : (*remotaSemClientId ? QStringLiteral("ausente") : QStringLiteral("presente"))) {}

// Reduces the origin to three fixed words, so its raw text never reaches the summary; whatever is
// neither blank nor exactly "sinapse" becomes "agente".
QString DiagnosticoDaJuncao::_origem(const QString& origem) {
    const QString o = origem.trimmed();
    if (o.isEmpty()) return QStringLiteral("comum");
    if (o == u"sinapse") return QStringLiteral("sinapse");
    return QStringLiteral("agente");
}

// Without a text from the person on both sides there is nothing to compare, and resumo writes
// "desconhecido".
std::optional<bool> DiagnosticoDaJuncao::_primeirasJuntas(const QList<Message>& a, const QList<Message>& b) {
    const auto ma = primeiraMensagemDaPessoa(a);
    const auto mb = primeiraMensagemDaPessoa(b);
    if (!ma || !mb) return std::nullopt;
    return criadasJuntas(ma->createdAt, mb->createdAt);
}

namespace {
QString booleano(bool v) {
    return v ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

QString DiagnosticoDaJuncao::resumo() const {
    return u" msg_juntas="_qs + (msgJuntas ? booleano(*msgJuntas) : u"desconhecido"_qs) + u" conv_juntas=" +
           booleano(convJuntas) + u" origem_local=" + origemDaQueFica + u" origem_remota=" + origemDaQueSai +
           u" client_id=" + clientIdDaCopia;
}

QString resumoDaJuncao(const QString& caminho, const QString& criterio, int pares,
                       const std::optional<DiagnosticoDaJuncao>& diagnostico) {
    QString r = u"conversa duplicada juntada: caminho="_qs + caminho + u" criterio=" + criterio + u" pares=" +
                QString::number(pares);
    // No separator is added because resumo brings its own: "pares=1 msg_juntas=true".
    if (diagnostico) r += diagnostico->resumo();
    return r;
}

} // namespace juncao_de_conversas
