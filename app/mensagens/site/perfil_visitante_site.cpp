/*
 * Reads a website visitor's profile into a record that either passes the checks as a whole or is
 * not returned, and decides which of two profiles to keep. deEvento takes the message number from
 * the event's id and doCache takes it from saved JSON; both leave the remaining fields to
 * lerParaTeste. toJson writes the form that doCache reads back. mesclar compares two profiles by
 * time and message number, so late or repeated ones do not undo newer data.
 */
#include "mensagens/site/perfil_visitante_site.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

// Both bounds are inclusive. A number stored as 3.0 is refused, because only JSON integers are
// accepted.
std::optional<qint64> inteiroEm(const Json& objeto, const char* chave, qint64 minimo, qint64 maximo) {
    const Json* v = json::campo(objeto, chave);
    if (!v || !v->is_number_integer()) return std::nullopt;
    qint64 n = 0;
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        // Tested before the conversion: a larger unsigned value would turn negative as a qint64.
        if (u > std::uint64_t(std::numeric_limits<qint64>::max())) return std::nullopt;
        n = qint64(u);
    } else {
        n = v->get<qint64>();
    }
    if (n < minimo || n > maximo) return std::nullopt;
    return n;
}

// Tabs and line breaks count as control characters too, so a name holding one makes lerParaTeste
// refuse the whole profile.
bool temControle(const QString& t) {
    for (const QChar c : t)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
    return false;
}

qsizetype pontosDeCodigo(const QString& t) {
    return t.toUcs4().size();
}

bool cadastroValido(const QString& url) {
    // An empty address is valid, as a profile need not have one. Otherwise it must be https with a
    // host, and without user information or a fragment.
    if (url.isEmpty()) return true;
    const QUrl u(url, QUrl::StrictMode);
    return u.isValid() && u.scheme() == u"https" && !u.host().isEmpty() && u.userInfo().isEmpty() &&
           !u.hasFragment();
}

} // namespace

std::optional<qint64> PerfilVisitanteSite::_id(const QString& texto) {
    static const QRegularExpression forma(QStringLiteral("^[1-9][0-9]{0,9}$"));
    if (!forma.match(texto).hasMatch()) return std::nullopt;
    // Cannot overflow: the pattern allows ten digits at most, far below the limit of a qint64. It
    // also refuses leading zeros, so an id has a single spelling.
    const qint64 n = texto.toLongLong();
    if (n > kIdMaximo) return std::nullopt;
    return n;
}

bool PerfilVisitanteSite::_caixa(const QString& conta) {
    static const QRegularExpression forma(QStringLiteral("^site:cw\\.2\\.(3|6|7)$"));
    return forma.match(conta).hasMatch();
}

// One bad field refuses the whole profile. The five texts must be present as strings even when
// they are empty; a missing key is not read as "".
std::optional<PerfilVisitanteSite> PerfilVisitanteSite::lerParaTeste(const Json& objeto, qint64 mensagem) {
    if (!objeto.is_object()) return std::nullopt;
    struct Texto {
        const char* chave;
        qsizetype limite;
        QString PerfilVisitanteSite::* campo;
    };
    // A row joins a JSON key, its limit in code points and the member it fills, so a new text
    // field needs a row here as well as a place in toJson.
    static const Texto textos[] = {{"nome", 512, &PerfilVisitanteSite::nome},
                                   {"email", 254, &PerfilVisitanteSite::email},
                                   {"telefone", 40, &PerfilVisitanteSite::telefone},
                                   {"id_cliente", 128, &PerfilVisitanteSite::id_cliente},
                                   {"cadastro_url", 2048, &PerfilVisitanteSite::cadastro_url}};
    PerfilVisitanteSite p;
    for (const Texto& t : textos) {
        const auto it = objeto.find(t.chave);
        if (it == objeto.end() || !it->is_string()) return std::nullopt;
        const QString valor = json::qs(*it);
        // Cheap bound first: more UTF-16 units than twice the limit can never fit.
        if (valor.size() > 2 * t.limite || pontosDeCodigo(valor) > t.limite || temControle(valor))
            return std::nullopt;
        p.*(t.campo) = valor;
    }
    const Json* kind = json::campo(objeto, "kind");
    if (!kind || !kind->is_string()) return std::nullopt;
    p.kind = json::qs(*kind);
    if (p.kind != u"site_login" && p.kind != u"guest_informado" && p.kind != u"unverified")
        return std::nullopt;
    const auto asof = inteiroEm(objeto, "asof", 1, kAsofMaximo);
    if (!asof) return std::nullopt;
    p.asof = *asof;
    static const QRegularExpression ref(QStringLiteral("^[a-f0-9]{64}$"));
    const Json* fonte = json::campo(objeto, "source_ref");
    if (!fonte || !fonte->is_string()) return std::nullopt;
    p.source_ref = json::qs(*fonte);
    if (!ref.match(p.source_ref).hasMatch()) return std::nullopt;
    if (!cadastroValido(p.cadastro_url)) return std::nullopt;
    // An unverified profile must carry no personal data; a single filled field refuses it.
    if (p.kind == u"unverified" && !(p.nome.isEmpty() && p.email.isEmpty() && p.telefone.isEmpty() &&
                                     p.id_cliente.isEmpty() && p.cadastro_url.isEmpty()))
        return std::nullopt;
    p.mensagem = mensagem;
    // On a first reading the identification dates from the profile itself; 0 stands for none.
    p.identificado_em = p.kind == u"unverified" ? 0 : p.asof;
    return p;
}

std::optional<PerfilVisitanteSite> PerfilVisitanteSite::doCache(const Json& valor) {
    if (!valor.is_object()) return std::nullopt;
    const auto m = inteiroEm(valor, "mensagem", 1, kIdMaximo);
    if (!m) return std::nullopt;
    auto p = lerParaTeste(valor, *m);
    if (!p) return std::nullopt;
    // Bounded by the profile's own time, so it can only be read after lerParaTeste. It then
    // replaces the value set there, because a merged profile may have been identified earlier than
    // its "asof".
    const auto ident = inteiroEm(valor, "identificado_em", 0, p->asof);
    if (!ident) return std::nullopt;
    p->identificado_em = *ident;
    return p;
}

std::optional<PerfilVisitanteSite> PerfilVisitanteSite::deEvento(const Json& evento) {
    if (!evento.is_object()) return std::nullopt;
    const Json* t = json::campo(evento, "t");
    const Json* conta = json::campo(evento, "conta");
    const Json* conversa = json::campo(evento, "conversa");
    const Json* id = json::campo(evento, "id");
    if (!t || !t->is_string() || json::qs(*t) != u"perfil") return std::nullopt;
    if (!conta || !conta->is_string() || !_caixa(json::qs(*conta))) return std::nullopt;
    if (!conversa || !conversa->is_string() || !_id(json::qs(*conversa))) return std::nullopt;
    if (!id || !id->is_string()) return std::nullopt;
    const QString c = json::qs(*conta);
    // For "site:cw.2.6" and conversation "15" the prefix is "perfil.cw.2.6.15.", so the id
    // "perfil.cw.2.6.15.842" gives message 842. An id that names another inbox or conversation
    // than the event's own fields is refused.
    const QString prefixo =
        u"perfil.cw.2." + c.mid(c.lastIndexOf(u'.') + 1) + u'.' + json::qs(*conversa) + u'.';
    const QString texto = json::qs(*id);
    if (!texto.startsWith(prefixo)) return std::nullopt;
    const auto m = _id(texto.mid(prefixo.size()));
    if (!m) return std::nullopt;
    const Json* perfil = json::campo(evento, "perfil_visitante");
    if (!perfil || !perfil->is_object()) return std::nullopt;
    return lerParaTeste(*perfil, *m);
}

Json PerfilVisitanteSite::toJson() const {
    return Json{{"nome", json::js(nome)},
                {"email", json::js(email)},
                {"telefone", json::js(telefone)},
                {"id_cliente", json::js(id_cliente)},
                {"cadastro_url", json::js(cadastro_url)},
                {"kind", json::js(kind)},
                {"asof", asof},
                {"source_ref", json::js(source_ref)},
                {"mensagem", mensagem},
                {"identificado_em", identificado_em}};
}

// An absent argument keeps the field as it is, which leaves 0 usable as a real value.
PerfilVisitanteSite PerfilVisitanteSite::_com(std::optional<qint64> novoAsof,
                                              std::optional<qint64> novoIdentificado,
                                              std::optional<qint64> novaMensagem) const {
    PerfilVisitanteSite p = *this;
    if (novoAsof) p.asof = *novoAsof;
    if (novoIdentificado) p.identificado_em = *novoIdentificado;
    if (novaMensagem) p.mensagem = *novaMensagem;
    return p;
}

std::optional<PerfilVisitanteSite>
PerfilVisitanteSite::mesclar(const std::optional<PerfilVisitanteSite>& atual,
                             const std::optional<PerfilVisitanteSite>& novo) {
    if (!novo) return atual;
    if (!atual) return novo;
    // Ordered by time, then by message. Against a current profile at time 100 and message 5, (99,
    // 9) and (100, 5) are ignored and (100, 6) goes on, so a repeated event changes nothing.
    if (novo->asof < atual->asof || (novo->asof == atual->asof && novo->mensagem <= atual->mensagem))
        return atual;
    if (novo->kind != u"unverified") return novo;
    // A different source means the known identity cannot be carried over, so the unverified
    // profile replaces it.
    if (novo->source_ref != atual->source_ref) return novo;
    if (atual->kind == u"unverified") return novo;
    // Same source, newer but unverified: the known identity stays and only time and message
    // advance. A login identified at 100 and followed by an unverified profile at 160 ends with
    // "asof" 160 and "identificado_em" 100, which doCache accepts.
    return atual->_com(novo->asof, std::nullopt, novo->mensagem);
}
