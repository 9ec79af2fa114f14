/*
 * Builds what a shared conversation takes into a room: a filtered pass over its messages that
 * keeps only cleaned, redacted text, and the choice of the model name.
 */
#include "equipe/historico_compartilhado.h"

#include "core/registros/models.h"
#include "core/texto/contexto_interno.h"
#include "core/texto/redator.h"

using namespace Qt::StringLiterals;

namespace historico_compartilhado {

QList<Json> historicoParaCompartilhar(const QList<Message>& mensagens) {
    QList<Json> r;
    for (const Message& m : mensagens) {
        if (m.role != u"user" && m.role != u"assistant") continue;
        // The room's other people read it: only what a person may see, never a secret.
        const QString texto =
            RedatorDeSegredos::redigir(contexto_interno::textoPublicoDoModelo(m.text().trimmed())).trimmed();
        // Checked after the cleaning and the second trim, so a message left blank by them adds no
        // entry.
        if (texto.isEmpty()) continue;
        r << Json{{"papel", json::js(m.role)}, {"texto", json::js(texto)}, {"cid", json::js(m.id)}};
    }
    return r;
}

QString modeloDoCompartilhar(const Conversation& conversa, const std::optional<ProviderProfile>& sincronia) {
    const QString modelo = conversa.model.trimmed();
    // A model of only blanks counts as none, even on the sync provider.
    if (sincronia && conversa.providerId == sincronia->id && !modelo.isEmpty()) return modelo;
    return u"Lumora"_s;
}

} // namespace historico_compartilhado
