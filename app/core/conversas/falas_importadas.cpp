#include "core/conversas/falas_importadas.h"

using namespace Qt::StringLiterals;

namespace falas_importadas {

namespace {

// The text of a value that may be absent, null or not a string: empty unless a string.
QString textoDe(const Json* v) {
    return v && v->is_string() ? json::qs(*v) : QString();
}

const Json* primeiroPresente(const Json& o, std::initializer_list<const char*> chaves) {
    for (const char* k : chaves)
        if (const Json* v = json::campo(o, k)) return v;
    return nullptr;
}

} // namespace

std::optional<QString> papelMapeado(const QString& papel) {
    const QString p = papel.trimmed().toLower();
    if (p == u"user" || p == u"human" || p == u"input") return u"user"_s;
    if (p == u"assistant" || p == u"model" || p == u"agent" || p == u"output") return u"assistant"_s;
    return std::nullopt;
}

bool canalVisivel(const Json& objeto) {
    if (!objeto.is_object()) return true;
    for (const char* chave : {"channel", "phase"}) {
        const QString v = textoDe(json::campo(objeto, chave)).trimmed().toLower();
        if (!v.isEmpty() && v != u"final" && v != u"final_answer") return false;
    }
    return true;
}

QString textoVisivel(const Json& valor, int profundidade) {
    if (profundidade >= kProfundidadeMaxima) return {};
    if (valor.is_string()) return json::qs(valor);
    if (valor.is_array()) {
        QStringList partes;
        for (const Json& e : valor) {
            const QString t = textoVisivel(e, profundidade + 1);
            if (!t.trimmed().isEmpty()) partes << t;
        }
        return partes.join(u'\n');
    }
    if (valor.is_object()) {
        const QString tipo = textoDe(json::campo(valor, "type")).trimmed().toLower();
        if (!tipo.isEmpty() && tipo != u"text" && tipo != u"input_text" && tipo != u"output_text") return {};
        if (!canalVisivel(valor)) return {};
        if (const Json* t = json::campo(valor, "text")) return textoVisivel(*t, profundidade + 1);
        if (const Json* c = json::campo(valor, "content")) return textoVisivel(*c, profundidade + 1);
        return {};
    }
    return {};
}

} // namespace falas_importadas

using namespace falas_importadas;

std::optional<Fala> falaVisivelDoHistorico(const Json& mensagem, const QString& papelPadrao) {
    if (!mensagem.is_object() || !canalVisivel(mensagem)) return std::nullopt;
    QString papel = papelPadrao;
    if (const Json* r = primeiroPresente(mensagem, {"role", "type"})) papel = textoDe(r);
    const auto mapeado = papelMapeado(papel);
    if (!mapeado) return std::nullopt;
    const Json* conteudo = primeiroPresente(mensagem, {"content", "message", "text"});
    const QString texto = conteudo ? textoVisivel(*conteudo).trimmed() : QString();
    if (texto.isEmpty()) return std::nullopt;
    return Fala{*mapeado, texto};
}

std::optional<Fala> falaDoEventoDeHistorico(const Json& evento, const QString& fonte) {
    if (!evento.is_object() || !canalVisivel(evento)) return std::nullopt;
    const QString tipo = textoDe(json::campo(evento, "type"));
    if (fonte == u"codex") {
        const Json* carga = json::campo(evento, "payload");
        if (!carga || !carga->is_object()) return std::nullopt;
        const QString tipoDaCarga = textoDe(json::campo(*carga, "type"));
        if (tipo == u"response_item" && tipoDaCarga == u"message") return falaVisivelDoHistorico(*carga);
        if (tipo == u"event_msg" && (tipoDaCarga == u"user_message" || tipoDaCarga == u"agent_message")) {
            Json copia = *carga;
            copia["role"] = tipoDaCarga == u"user_message" ? "user" : "assistant";
            const Json* m = json::campo(*carga, "message");
            const Json* c = m ? m : json::campo(*carga, "content");
            copia["content"] = c ? *c : Json();
            return falaVisivelDoHistorico(copia);
        }
        return std::nullopt;
    }
    const Json* mensagem = json::campo(evento, "message");
    if ((tipo == u"user" || tipo == u"assistant") && mensagem && mensagem->is_object())
        return falaVisivelDoHistorico(*mensagem, tipo);
    return std::nullopt;
}

std::optional<Fala> LeitorDeFalasDoHistorico::ler(const Json& evento) {
    const bool codex = _fonte == u"codex";
    const Json* carga = evento.is_object() ? json::campo(evento, "payload") : nullptr;
    const bool comCarga = carga && carga->is_object();
    if (codex && comCarga && textoDe(json::campo(evento, "type")) == u"event_msg") {
        const QString t = textoDe(json::campo(*carga, "type"));
        if (t == u"task_started" || t == u"turn_started") {
            _ultima.reset();
            _tipoDaUltima.reset();
            _repeticoes = 0;
        }
    }
    const std::optional<Fala> fala = falaDoEventoDeHistorico(evento, _fonte);
    if (!fala || !codex) return fala;

    const QString tipo = textoDe(json::campo(evento, "type"));
    QString id;
    if (comCarga) {
        if (const Json* v = json::campo(*carga, "message_id"); v && v->is_string())
            id = json::qs(*v);
        else if (const Json* i = json::campo(*carga, "id"); i && i->is_string())
            id = json::qs(*i);
    }
    const bool nova =
        !_ultima || *fala != *_ultima || (!id.isEmpty() && !_ultimoId.isEmpty() && id != _ultimoId);
    if (nova) {
        _ultima = fala;
        _tipoDaUltima = tipo;
        _ultimoId = id;
        _repeticoes = 1;
        return fala;
    }
    if (_repeticoes > 0 && _tipoDaUltima != tipo) {
        --_repeticoes;
        return std::nullopt;
    }
    _tipoDaUltima = tipo;
    _ultimoId = id;
    ++_repeticoes;
    return fala;
}
