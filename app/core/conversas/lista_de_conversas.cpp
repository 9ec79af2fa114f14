/*
 * Stateless helpers of the conversation list: each answer is built from the arguments alone, and
 * nothing is kept between calls.
 */
#include "core/conversas/lista_de_conversas.h"

bool FiltroDaLista::operator==(const FiltroDaLista& outro) const {
    // QSet's contains() on a set tests only for a subset, so the sizes must match too; otherwise
    // {a, b} would equal {a}.
    return incluirChatSolto == outro.incluirChatSolto && incluirCodigoSolto == outro.incluirCodigoSolto &&
           projetos.size() == outro.projetos.size() && projetos.contains(outro.projetos);
}

namespace lista_de_conversas {

QSet<QString> gruposRecolhidosParaFiltro(const QSet<QString>& chaves) {
    QSet<QString> r = chaves;
    r.remove(QStringLiteral("p:"));
    return r;
}

Json corpo(const QList<ItemDaBiblioteca>& itens, const QString& idRemoto) {
    const QString prefixo = idRemoto + u':';
    Json lista = Json::array();
    for (const ItemDaBiblioteca& item : itens) {
        // With idRemoto "s1", "s1:42" is sent as "42", while "s10:42" stays whole because the
        // prefix includes the colon. An empty idRemoto strips nothing.
        const QString id = !idRemoto.isEmpty() && item.mensagemId.startsWith(prefixo)
                               ? item.mensagemId.mid(prefixo.size())
                               : item.mensagemId;
        lista.push_back(Json{{"message_id", json::utf8(id)}, {"index", item.indice}});
    }
    return lista;
}

QHash<QString, bool> sessoesDaNuvem(const Json& resposta) {
    QHash<QString, bool> mapa;
    const Json* dados = resposta.is_object() ? json::campo(resposta, "data") : nullptr;
    if (!dados || !dados->is_array()) return mapa;
    for (const Json& e : *dados) {
        if (!e.is_object()) continue;
        const Json* host = json::campo(e, "host");
        const Json* estado = json::campo(e, "estado");
        // An entry without a host is filed under a null string, and one without an estado counts
        // as not connected.
        mapa.insert(host ? json::formaDeTexto(*host) : QString(),
                    estado && json::formaDeTexto(*estado) == u"ligada");
    }
    return mapa;
}

} // namespace lista_de_conversas
