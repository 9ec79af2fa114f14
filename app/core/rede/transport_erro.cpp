#include "core/rede/transport_erro.h"

LlmException::LlmException(QString m, std::optional<int> s, std::optional<QString> t, std::optional<Json> d)
    : mensagem(std::move(m)), status(s), tipo(std::move(t)), detalhes(std::move(d)),
      _utf8(mensagem.toUtf8()) {}

LlmException LlmException::http(int status, const QString& corpo, bool daCasa) {
    std::optional<Json> detalhes;
    if (auto lido = json::tentarLer(corpo); lido && lido->is_object()) {
        auto it = lido->find("error");
        if (it != lido->end() && it->is_object()) detalhes = *it;
    }
    std::optional<QString> tipo;
    if (detalhes) {
        const Json* t = json::campo(*detalhes, "type");
        const QString texto = t ? json::formaDeTexto(*t).trimmed() : QString();
        if (!texto.isEmpty()) tipo = texto;
    }
    return LlmException(transport::textoHumanoDoErro(status, corpo, daCasa), status, tipo, detalhes);
}

bool LlmException::deRede() const {
    if (tipo == QStringView(transport::kTipoRede)) return true;
    return !status && mensagem.startsWith(u"A resposta demorou demais");
}

namespace {

QString textoDoProvedor(const QString& corpo) {
    QString t = corpo.trimmed();
    const auto lido = json::tentarLer(corpo);
    if (!lido || !lido->is_object()) return t;
    const Json* e = json::campo(*lido, "error");
    if (!e) e = json::campo(*lido, "detail");
    if (!e) e = &*lido;
    if (!e->is_object()) return json::formaDeTexto(*e);
    for (const char* chave : {"message", "detail", "type"})
        if (const Json* v = json::campo(*e, chave)) return json::formaDeTexto(*v);
    return json::texto(*e);
}

} // namespace

QString transport::textoHumanoDoErro(int status, const QString& corpo, bool daCasa) {
    QString t = textoDoProvedor(corpo);
    if (t.size() > 400) t = t.left(400) + u"...";
    const QString s = QString::number(status);
    QString p;
    if (status == 401 || status == 403)
        p = u"Chave rejeitada (HTTP " + s + u")";
    else if (status == 402)
        p = daCasa ? QStringLiteral("Sem saldo disponível no Lumora (HTTP 402)")
                   : QStringLiteral("Sem saldo disponível no provedor (HTTP 402)");
    else if (status == 404)
        p = QStringLiteral("Endpoint ou modelo não encontrado (HTTP 404)");
    else if (status == 429)
        p = QStringLiteral("Limite de uso atingido (HTTP 429)");
    else if (status < 500)
        p = u"Falha HTTP " + s;
    else
        p = u"Provedor com erro (HTTP " + s + u")";
    if (t.isEmpty()) return p;
    if (t.contains(u' ') && t.size() > 24) return t;
    return p + u": " + t;
}
