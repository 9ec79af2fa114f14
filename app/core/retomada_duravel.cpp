#include "core/retomada_duravel.h"

namespace retomada_duravel {

namespace {

QString texto(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

bool verdadeiro(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    return v && v->is_boolean() && v->get<bool>();
}

qsizetype tamanhoDaLista(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    return v && v->is_array() ? qsizetype(v->size()) : 0;
}

qint64 inteiro(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    return v && v->is_number() ? v->get<qint64>() : 0;
}

// A proof is valid when it concluded, was persisted, confirmed actions, has no failures
// or pending items, and a code change names at least one persisted file.
bool comprovanteValido(const Json& c) {
    if (!c.is_object()) return false;
    if (texto(c, "estado") != u"concluida" || !verdadeiro(c, "persistencia_confirmada")) return false;
    if (inteiro(c, "acoes_confirmadas") <= 0 || tamanhoDaLista(c, "falhas") > 0 ||
        tamanhoDaLista(c, "pendencias") > 0)
        return false;
    return texto(c, "tipo") != u"alteracao_codigo" || tamanhoDaLista(c, "arquivos_persistidos") > 0;
}

} // namespace

void reconciliarConclusaoRemota(Message& recebida, Message& local) {
    if (!local.execucao || local.execucao->etapa() != u"interrompida") return;
    if (recebida.role != u"assistant" || recebida.status != QLatin1String(models::statusConcluida) ||
        recebida.text().isEmpty())
        return;
    Json registro = local.execucao->toJson();
    const qint64 em = recebida.updatedAt;

    if (recebida.execucao) {
        const Json& outro = recebida.execucao->toJson();
        const Json* prova = json::campo(outro, "comprovante");
        if (texto(outro, "origem_retomada_id") == local.id && prova &&
            !texto(*prova, "id_handoff").isEmpty() && comprovanteValido(*prova)) {
            registro["etapa"] = "transferida";
            registro["retomada_disponivel"] = false;
            registro["ponto_seguro"] = "A conclusão foi reconciliada com o servidor.";
            registro["pendencias"] = Json::array();
            registro["atualizada_em"] = em;
            local.execucao = ExecucaoDaTarefa::fromJson(json::texto(registro));
            return;
        }
    }

    const std::string aviso = json::utf8(QString::fromUtf16(kSemComprovante));
    Json pendencias = registro.contains("pendencias") && registro["pendencias"].is_array()
                          ? registro["pendencias"]
                          : Json::array();
    if (std::find(pendencias.begin(), pendencias.end(), Json(aviso)) == pendencias.end())
        pendencias.push_back(aviso);
    qint64 confirmadas = 0;
    if (const Json* diario = json::campo(registro, "diario"); diario && diario->is_array())
        for (const Json& e : *diario)
            if (e.is_object() && texto(e, "estado") == u"concluida" && verdadeiro(e, "ok") &&
                verdadeiro(e, "tem_efeito"))
                ++confirmadas;
    registro["etapa"] = "interrompida";
    registro["retomada_disponivel"] = true;
    registro["pendencias"] = pendencias;
    registro["comprovante"] =
        Json{{"estado", "bloqueada"},
             {"tipo", verdadeiro(registro, "exige_verificacao") ? "alteracao_codigo" : "acao"},
             {"persistencia_confirmada", false},
             {"acoes_confirmadas", confirmadas},
             {"gerado_em", em},
             {"arquivos_persistidos", Json::array()},
             {"verificacoes", Json::array()},
             {"falhas", Json::array({aviso})},
             {"pendencias", Json::array({aviso})},
             {"id_handoff", ""}};
    registro["atualizada_em"] = em;
    local.execucao = ExecucaoDaTarefa::fromJson(json::texto(registro));
    recebida.status = QString::fromLatin1(models::statusBloqueada);
    recebida.error = QStringLiteral("handoff_sem_comprovante");
    recebida.execucao = local.execucao;
}

} // namespace retomada_duravel
