#include "core/conversas/identidade_importada_legada.h"

using namespace Qt::StringLiterals;

namespace {

QString textoDe(const Json* v) {
    return v && v->is_string() ? json::qs(*v) : QString();
}

// Non-text values inside "text" or "content" of a block: their JSON text form.
QString formaTextual(const Json& v) {
    if (v.is_string()) return json::qs(v);
    if (v.is_null()) return {};
    return json::formaDeTexto(v);
}

} // namespace

QString IdentidadeLegadaDaImportacao::texto(const Json& valor, int profundidade) {
    if (profundidade >= falas_importadas::kProfundidadeMaxima) return {};
    if (valor.is_string()) return json::qs(valor);
    if (valor.is_array()) {
        QStringList partes;
        for (const Json& e : valor) {
            QString t;
            if (e.is_string()) {
                t = json::qs(e);
            } else if (e.is_object()) {
                const QString tipo = textoDe(json::campo(e, "type")).toLower();
                if (tipo != u"text" && tipo != u"input_text" && tipo != u"output_text") continue;
                if (const Json* x = json::campo(e, "text"))
                    t = formaTextual(*x);
                else if (const Json* c = json::campo(e, "content"))
                    t = formaTextual(*c);
            } else {
                continue;
            }
            if (!t.trimmed().isEmpty()) partes << t;
        }
        return partes.join(u'\n');
    }
    if (valor.is_object()) {
        if (const Json* t = json::campo(valor, "text")) return texto(*t, profundidade + 1);
        if (const Json* c = json::campo(valor, "content")) return texto(*c, profundidade + 1);
    }
    return {};
}

std::optional<Fala> IdentidadeLegadaDaImportacao::mensagemGenerica(const Json& mensagem,
                                                                   const QString& padrao) {
    if (!mensagem.is_object()) return std::nullopt;
    QString papel = padrao;
    for (const char* k : {"role", "type"})
        if (const Json* v = json::campo(mensagem, k)) {
            papel = textoDe(v);
            break;
        }
    const auto mapeado = falas_importadas::papelMapeado(papel);
    if (!mapeado) return std::nullopt;
    for (const char* k : {"content", "message", "text"})
        if (const Json* v = json::campo(mensagem, k)) return Fala{*mapeado, texto(*v)};
    return Fala{*mapeado, QString()};
}

std::optional<Fala> IdentidadeLegadaDaImportacao::mensagemDoEvento(const Json& evento, const QString& fonte) {
    if (!evento.is_object()) return std::nullopt;
    const QString tipo = textoDe(json::campo(evento, "type"));
    if (fonte == u"codex") {
        const Json* carga = json::campo(evento, "payload");
        if (!carga || !carga->is_object()) return std::nullopt;
        const QString tipoDaCarga = textoDe(json::campo(*carga, "type"));
        if (tipo == u"response_item" && tipoDaCarga == u"message") return mensagemGenerica(*carga);
        if (tipo == u"event_msg" && (tipoDaCarga == u"user_message" || tipoDaCarga == u"agent_message")) {
            const Json* m = json::campo(*carga, "message");
            const Json* c = m ? m : json::campo(*carga, "content");
            return Fala{tipoDaCarga == u"user_message" ? u"user"_s : u"assistant"_s,
                        c ? texto(*c) : QString()};
        }
        return std::nullopt;
    }
    const Json* mensagem = json::campo(evento, "message");
    if ((tipo == u"user" || tipo == u"assistant") && mensagem && mensagem->is_object())
        return mensagemGenerica(*mensagem, tipo);
    return std::nullopt;
}
