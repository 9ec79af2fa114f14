#include "mensagens/conta_mensageiro.h"

#include "mensagens/origem_mensagens.h"

using namespace Qt::StringLiterals;

namespace {

QString texto(const Json& mapa, const char* chave) {
    if (!mapa.is_object()) return {};
    const auto it = mapa.find(chave);
    if (it == mapa.end() || it->is_null()) return {};
    if (it->is_string()) return json::qs(*it);
    if (it->is_number_integer()) return QString::number(it->get<qint64>());
    return {};
}

} // namespace

ContaMensageiro ContaMensageiro::deMapa(const Json& mapa) {
    ContaMensageiro c;
    if (!mapa.is_object()) return c;
    c.mapa = mapa;
    c.id = texto(mapa, "id");
    const QString canal = texto(mapa, "canal");
    const QString canalNome = texto(mapa, "canal_nome").isEmpty() ? canal : texto(mapa, "canal_nome");
    c.apelido = texto(mapa, "apelido").isEmpty() ? canalNome : texto(mapa, "apelido");
    c.origem_nome = texto(mapa, "origem_nome");
    c.dica = texto(mapa, "pista");
    c.dominios = origem_mensagens::dominiosDaOrigem(mapa.contains("dominios") ? mapa["dominios"] : Json());
    return c;
}

QString ContaMensageiro::canal() const {
    if (const QString c = texto(mapa, "canal"); !c.isEmpty()) return c;
    const qsizetype i = id.indexOf(u':');
    return i < 0 ? id : id.left(i);
}

QString ContaMensageiro::papel() const {
    const QString p = texto(mapa, "papel");
    return p.isEmpty() ? u"ver"_s : p;
}

bool ContaMensageiro::possoResponder() const {
    const QString p = papel();
    return p == u"dono" || p == u"administrar" || p == u"responder";
}

bool ContaMensageiro::possoAdministrar() const {
    const QString p = papel();
    return p == u"dono" || p == u"administrar";
}

bool ContaMensageiro::souDono() const {
    return papel() == u"dono";
}

bool ContaMensageiro::compartilhada() const {
    return sim("compartilhada");
}

bool ContaMensageiro::sim(const char* chave) const {
    if (!mapa.is_object()) return false;
    const auto it = mapa.find(chave);
    return it != mapa.end() && it->is_boolean() && it->get<bool>();
}

QString ContaMensageiro::origem(const QString& origemSite) const {
    QString host = origemSite;
    if (host.isEmpty() && dominios.size() == 1) host = dominios.first();
    return origem_mensagens::nomeDaOrigem(apelido, canal(), origem_nome, dica, host);
}
