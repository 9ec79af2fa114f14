#include "core/conversas/conversa_entre_pessoas.h"

#include <cstdlib>

namespace conversa_entre_pessoas {

bool mesmoDia(const QDateTime& a, const QDateTime& b) {
    return a.toLocalTime().date() == b.toLocalTime().date();
}

unsigned int corDaPessoa(const QString& chave) {
    quint32 h = 0;
    for (const QChar c : chave)
        h = (h * 31u + c.unicode()) & 0x7FFFFFFFu;
    return kCoresDePessoas[h % 8];
}

bool iniciaBloco(const ItemDaConversa& item, const std::optional<ItemDaConversa>& anterior) {
    if (!anterior) return true;
    // Two room notices in a row are two notices, not one block.
    if (item.sistema || anterior->sistema) return true;
    if (anterior->autorId != item.autorId || anterior->minha != item.minha) return true;
    if (!mesmoDia(anterior->criadaEm, item.criadaEm)) return true;
    return std::abs(anterior->criadaEm.msecsTo(item.criadaEm)) > 5 * 60 * 1000;
}

} // namespace conversa_entre_pessoas

namespace tiques {

namespace {
qint64 marca(const Json* pessoa, const char* chave) {
    const Json* v = pessoa && pessoa->is_object() ? json::campo(*pessoa, chave) : nullptr;
    if (!v || !v->is_number()) return 0;
    // A mark of 7.9 is order 7: an order is a whole place in the room.
    return v->is_number_float() ? qint64(v->get<double>()) : v->get<qint64>();
}
} // namespace

EstadoDoTique tiqueDaMensagem(const Json& leituras, qint64 ordem, const QStringList& outros) {
    if (outros.isEmpty()) return EstadoDoTique::enviado;
    bool todosViram = true;
    bool todosReceberam = true;
    for (const QString& id : outros) {
        const QByteArray chave = id.toUtf8();
        const Json* pessoa = leituras.is_object() ? json::campo(leituras, chave.constData()) : nullptr;
        const qint64 vista = marca(pessoa, "vista");
        const qint64 entregue = marca(pessoa, "entregue");
        todosViram = todosViram && vista >= ordem;
        todosReceberam = todosReceberam && (entregue >= ordem || vista >= ordem);
    }
    return todosViram       ? EstadoDoTique::lida
           : todosReceberam ? EstadoDoTique::entregue
                            : EstadoDoTique::enviado;
}

} // namespace tiques
