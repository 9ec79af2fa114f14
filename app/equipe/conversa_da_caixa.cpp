#include "equipe/conversa_da_caixa.h"

#include <cmath>

namespace {

const Json* membro(const Json& mapa, const char* chave) {
    if (!mapa.is_object()) return nullptr;
    const auto it = mapa.find(chave);
    return it == mapa.end() ? nullptr : &*it;
}

qint64 inteiro(const Json& mapa, const char* chave) {
    const Json* v = membro(mapa, chave);
    if (!v || !v->is_number()) return 0;
    const double d = v->get<double>();
    return std::isfinite(d) ? qint64(d) : 0;
}

} // namespace

QString ConversaDaCaixa::id() const {
    const Json* v = membro(mapa, "id");
    if (!v) return {};
    if (v->is_string()) return json::qs(*v);
    if (v->is_number_integer()) return QString::number(v->get<qint64>());
    return {};
}

std::optional<QString> ConversaDaCaixa::nome() const {
    const Json* v = membro(mapa, "nome");
    if (!v || !v->is_string()) return std::nullopt;
    return json::qs(*v);
}

qint64 ConversaDaCaixa::naoLidas() const {
    return inteiro(mapa, "nao_lidas");
}

qint64 ConversaDaCaixa::atividade() const {
    return inteiro(mapa, "atividade");
}

bool ConversaDaCaixa::fixada() const {
    const Json* v = membro(mapa, "fixada");
    return v && v->is_boolean() && v->get<bool>();
}
