#include "core/fila_prompts/fila_remota.h"

namespace {
constexpr auto kPlanoSomenteLeitura = u"plan_readonly_v1";
}

QList<Json> FilaRemota::itens() const {
    QList<Json> lista;
    if (const Json* itens = json::campo(snapshot, "items"); itens && itens->is_array())
        for (const Json& i : *itens)
            if (i.is_object()) lista.append(i);
    for (const Json& op : outbox) {
        const Json* tipo = json::campo(op, "op");
        const Json* item = json::campo(op, "item");
        if (tipo && tipo->is_string() && json::qs(*tipo) == u"add" && item && item->is_object())
            lista.append(*item);
    }
    return lista;
}

bool FilaRemota::executor() const {
    const Json* e = json::campo(snapshot, "executor_id");
    return e && e->is_string() && !idDoAparelho.isEmpty() && json::qs(*e) == idDoAparelho;
}

qint64 FilaRemota::revisao() const {
    const Json* r = json::campo(snapshot, "revision");
    return r && r->is_number() ? json::inteiroTruncado(snapshot, "revision").value_or(0) : 0;
}

bool FilaRemota::suportaRequisitos(const QStringList& requisitos) const {
    QStringList suportados;
    if (const Json* s = json::campo(snapshot, "supported_requirements"); s && s->is_array())
        for (const Json& r : *s)
            if (r.is_string()) suportados << json::qs(r);
    for (const QString& r : requisitos)
        if (r != kPlanoSomenteLeitura || !suportados.contains(r)) return false;
    return true;
}

QStringList FilaRemota::requisitosDoItem(const Json& item) {
    const Json* r = json::campo(item, "requirements");
    if (!r || r->is_null()) return {};
    if (!r->is_array() || r->size() > 1) throw json::ErroDeFormato("unsupported_requirements");
    QStringList lista;
    for (const Json& v : *r) {
        if (!v.is_string() || json::qs(v) != kPlanoSomenteLeitura)
            throw json::ErroDeFormato("unsupported_requirements");
        lista << json::qs(v);
    }
    return lista;
}

QCoro::Task<bool> FilaRemota::tomarVez(QString itemId) {
    Q_UNUSED(itemId)
    co_return false;
}
