#include "core/registros/zu_account.h"

namespace {

QString texto(const Json& o, const char* chave, const QString& padrao = QString()) {
    const Json* v = json::campo(o, chave);
    return v ? json::formaDeTexto(*v) : padrao;
}

qint64 inteiro(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    return v && v->is_number() ? json::inteiroTruncado(o, chave).value_or(0) : 0;
}

const Json& mapa(const Json& o, const char* chave) {
    static const Json vazio = Json::object();
    const Json* v = json::campo(o, chave);
    return v && v->is_object() ? *v : vazio;
}

} // namespace

ZuRotuloConta ZuRotuloConta::fromJson(const Json& o) {
    ZuRotuloConta r;
    r.id = texto(o, "id");
    r.cor = texto(o, "cor");
    const Json* nome = json::campo(o, "nome");
    if (nome && nome->is_object()) {
        for (auto it = nome->begin(); it != nome->end(); ++it)
            r.nomes.append({QString::fromStdString(it.key()), json::formaDeTexto(it.value())});
    } else {
        const Json* id = json::campo(o, "id");
        r.nomes.append({QStringLiteral("pt"),
                        nome ? json::formaDeTexto(*nome) : (id ? json::formaDeTexto(*id) : QString())});
    }
    return r;
}

Json ZuRotuloConta::toJson() const {
    Json n = Json::object();
    for (const auto& [idioma, escrito] : nomes)
        n[json::utf8(idioma)] = json::js(escrito);
    return Json{{"id", json::js(id)}, {"nome", n}, {"cor", json::js(cor)}};
}

QString ZuRotuloConta::nome(const QString& idioma) const {
    if (nomes.isEmpty()) return id;
    for (const auto& [codigo, escrito] : nomes)
        if (codigo == idioma) return escrito;
    for (const auto& [codigo, escrito] : nomes)
        if (codigo == u"pt") return escrito;
    return nomes.first().second;
}

ZuAtalho ZuAtalho::fromJson(const Json& o) {
    return ZuAtalho{texto(o, "id"), texto(o, "titulo"), texto(o, "descricao"), texto(o, "icone"),
                    texto(o, "url")};
}

Json ZuAtalho::toJson() const {
    return Json{{"id", json::js(id)},
                {"titulo", json::js(titulo)},
                {"descricao", json::js(descricao)},
                {"icone", json::js(icone)},
                {"url", json::js(url)}};
}

ZuAccount ZuAccount::fromJson(const Json& o) {
    ZuAccount c;
    c.id = texto(o, "id");
    c.name = texto(o, "name");
    c.email = texto(o, "email");
    c.role = texto(o, "role", QStringLiteral("user"));
    c.avatar_url = texto(o, "avatar_url");
    c.conversations = inteiro(o, "conversations");
    c.plan = texto(o, "plan");
    c.plan_label = texto(o, "plan_label", c.plan);
    if (const Json* z = json::campo(mapa(o, "features"), "zu_mode"); z && z->is_boolean())
        c.zu_mode = z->get<bool>();
    const Json& uso = mapa(o, "usage");
    c.mensagens = inteiro(uso, "mensagens");
    c.limite_mensagens = inteiro(uso, "limite_mensagens");
    if (const Json* i = json::campo(uso, "ilimitado"); i && i->is_boolean()) c.ilimitado = i->get<bool>();
    c.semana = inteiro(uso, "semana");
    c.limite_semana = inteiro(uso, "limite_semana");
    const Json& externo = mapa(o, "usage_external");
    c.chamadas = inteiro(externo, "chamadas");
    c.limite = inteiro(externo, "limite");
    if (const Json* s = json::campo(o, "shortcuts")) {
        if (!s->is_array()) throw json::ErroDeFormato("\"shortcuts\" is not a list");
        for (const Json& a : *s) {
            if (!a.is_object()) throw json::ErroDeFormato("a shortcut is not an object");
            c.shortcuts.append(ZuAtalho::fromJson(a));
        }
    }
    c.papel = texto(o, "papel");
    if (const Json* r = json::campo(o, "rotulos"); r && r->is_array())
        for (const Json& item : *r)
            if (item.is_object()) c.rotulos.append(ZuRotuloConta::fromJson(item));
    return c;
}

Json ZuAccount::toLocalSnapshot() const {
    Json o = Json::object();
    if (avatar_url.startsWith(u"data:image") && avatar_url.size() <= maximoDoAvatarNoRetrato)
        o["avatar_url"] = json::js(avatar_url);
    o["id"] = json::js(id);
    o["name"] = json::js(name);
    o["email"] = json::js(email);
    o["role"] = json::js(role);
    o["papel"] = json::js(papel);
    Json r = Json::array();
    for (const ZuRotuloConta& rotulo : rotulos)
        r.push_back(rotulo.toJson());
    o["rotulos"] = r;
    o["conversations"] = conversations;
    o["plan"] = json::js(plan);
    o["plan_label"] = json::js(plan_label);
    o["features"] = Json{{"zu_mode", zu_mode}};
    o["usage"] = Json{{"mensagens", mensagens},
                      {"limite_mensagens", limite_mensagens},
                      {"ilimitado", ilimitado},
                      {"semana", semana},
                      {"limite_semana", limite_semana}};
    o["usage_external"] = Json{{"chamadas", chamadas}, {"limite", limite}};
    Json a = Json::array();
    for (const ZuAtalho& atalho : shortcuts)
        a.push_back(atalho.toJson());
    o["shortcuts"] = a;
    return o;
}
