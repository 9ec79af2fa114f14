#include "core/tarefas/retomada_duravel.h"

#include "core/ferramentas/ferramentas.h"
#include "core/texto/contexto_interno.h"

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

// The journal of a durable job: one entry per tool call.
namespace {

Json diarioDe(const ExecucaoDaTarefa& e) {
    const Json* d = json::campo(e.toJson(), "diario");
    return d && d->is_array() ? *d : Json::array();
}

QString textoDe(const Json& e, const char* chave) {
    const Json* v = json::campo(e, chave);
    return v && v->is_string() ? json::qs(*v) : QString();
}

} // namespace

QString assinaturaDuravel(const PedidoFerramenta& pedido) {
    // Sorted keys: the same arguments in another order are the same call.
    const nlohmann::json ordenado = nlohmann::json::parse(pedido.argumentos.dump(), nullptr, false);
    return pedido.nome + QLatin1Char(':') + QString::fromStdString(ordenado.dump());
}

void iniciarNoDiario(ExecucaoDaTarefa& execucao, const PedidoFerramenta& pedido, qint64 agora,
                     const QString& rotulo) {
    Json diario = diarioDe(execucao);
    diario.push_back({{"id", json::js(pedido.id)},
                      {"ferramenta", json::js(pedido.nome)},
                      {"assinatura", json::js(assinaturaDuravel(pedido))},
                      {"estado", "em_andamento"},
                      {"rotulo", json::js(rotulo)},
                      {"iniciada_em", agora}});
    execucao.definir("diario", diario);
    execucao.definir("atualizada_em", agora);
}

void concluirNoDiario(ExecucaoDaTarefa& execucao, const PedidoFerramenta& pedido, const RespostaFerramenta& r,
                      qint64 agora) {
    Json diario = diarioDe(execucao);
    const QString assinatura = assinaturaDuravel(pedido);
    for (auto it = diario.rbegin(); it != diario.rend(); ++it) {
        if (textoDe(*it, "assinatura") != assinatura || textoDe(*it, "estado") != u"em_andamento") continue;
        (*it)["estado"] = r.ok ? "concluida" : "falhou";
        (*it)["ok"] = r.ok;
        (*it)["rotulo"] = json::js(r.rotulo);
        (*it)["detalhe"] = json::js(r.detalhe);
        (*it)["saida"] = json::js(r.saida);
        (*it)["diferenca"] = json::js(r.diferenca);
        (*it)["concluida_em"] = agora;
        break;
    }
    execucao.definir("diario", diario);
    execucao.definir("atualizada_em", agora);
}

QList<RespostaFerramenta> resultadosDoDiario(const ExecucaoDaTarefa& execucao) {
    QList<RespostaFerramenta> lista;
    for (const Json& e : diarioDe(execucao)) {
        const QString estado = textoDe(e, "estado");
        if (estado != u"concluida" && estado != u"falhou") continue;
        RespostaFerramenta r;
        r.id = textoDe(e, "id");
        r.nome = textoDe(e, "ferramenta");
        r.ok = e.value("ok", false) == true;
        r.rotulo = textoDe(e, "rotulo");
        r.detalhe = textoDe(e, "detalhe");
        r.saida = textoDe(e, "saida");
        r.diferenca = textoDe(e, "diferenca");
        lista << r;
    }
    return lista;
}

QHash<QString, RespostaFerramenta> efeitosProtegidos(const ExecucaoDaTarefa& execucao) {
    // Later entries of the same call replace earlier ones; failed and still open entries
    // leave the call free to run again.
    QHash<QString, RespostaFerramenta> efeitos;
    for (const Json& e : diarioDe(execucao)) {
        const QString estado = textoDe(e, "estado");
        const QString assinatura = textoDe(e, "assinatura");
        RespostaFerramenta r;
        r.id = textoDe(e, "id");
        r.nome = textoDe(e, "ferramenta");
        if (assinatura.isEmpty() || !ferramentas::ferramentaTemEfeito(r.nome)) continue;
        if (estado == u"concluida" && e.value("ok", false) == true) {
            r.ok = true;
            r.rotulo = textoDe(e, "rotulo");
            r.detalhe = textoDe(e, "detalhe");
            r.saida = textoDe(e, "saida");
            r.diferenca = textoDe(e, "diferenca");
        } else if (estado == u"incerta") {
            r.saida = QStringLiteral(
                "AÇÃO NÃO REPETIDA: esta chamada estava em execução quando o app foi interrompido e o "
                "resultado é incerto. Inspecione o estado atual com uma ferramenta de leitura ou teste "
                "antes de continuar.");
            r.rotulo = QStringLiteral("Requer conferência: ") + textoDe(e, "rotulo");
            r.detalhe = textoDe(e, "detalhe");
        } else {
            continue;
        }
        efeitos.insert(assinatura, r);
    }
    return efeitos;
}

QString descreverPontoSeguro(const ExecucaoDaTarefa& execucao) {
    const Json diario = diarioDe(execucao);
    QString incerta, confirmada;
    bool temIncerta = false, temConfirmada = false;
    for (const Json& e : diario) {
        const QString estado = textoDe(e, "estado");
        if (estado == u"incerta") {
            temIncerta = true;
            incerta = textoDe(e, "rotulo");
        } else if ((estado == u"concluida" || estado == u"falhou") && e.value("ok", false) == true) {
            temConfirmada = true;
            confirmada = textoDe(e, "rotulo");
        }
    }
    if (temIncerta)
        return QStringLiteral("A última ação (") + incerta +
               QStringLiteral(
                   ") não confirmou o resultado. A retomada vai primeiro conferir o estado atual e não "
                   "repetirá essa mesma chamada.");
    if (temConfirmada)
        return QStringLiteral("Último ponto confirmado: ") + confirmada +
               QStringLiteral(". A retomada continua depois dele.");
    return QStringLiteral(
        "Nenhuma ferramenta confirmou resultado. A retomada reavalia a tarefa desde o estado "
        "atual do projeto.");
}

bool foiInterrompida(const QString& erro) {
    return erro.startsWith(u"execucao_interrompida");
}

void prepararInterrupcao(Message& mensagem, qint64 agora) {
    if (mensagem.role != u"assistant" || mensagem.status != QLatin1String(models::statusStreaming)) return;
    mensagem.status = QString::fromLatin1(models::statusBloqueada);
    mensagem.error = QString::fromUtf16(kErroInterrompida);
    mensagem.updatedAt = agora;
    if (!mensagem.execucao) return;
    ExecucaoDaTarefa& registro = *mensagem.execucao;
    // A call that was running when the application stopped may or may not have had its
    // effect: it is neither repeated nor taken as done.
    if (json::campo(registro.toJson(), "diario")) {
        Json diario = diarioDe(registro);
        for (Json& e : diario)
            if (e.is_object() && textoDe(e, "estado") == u"em_andamento") {
                e["estado"] = "incerta";
                e["concluida_em"] = agora;
            }
        registro.definir("diario", diario);
    }
    const std::string ponto = json::utf8(descreverPontoSeguro(registro));
    registro.definir("etapa", "interrompida");
    registro.definir("retomada_disponivel", true);
    registro.definir("ponto_seguro", ponto);
    registro.definir("pendencias", Json::array({ponto}));
    registro.definir("atualizada_em", agora);
}

QString notaDeRetomadaDuravel(const ExecucaoDaTarefa& execucao) {
    QStringList linhas;
    for (const Json& e : diarioDe(execucao)) {
        const QString estado = textoDe(e, "estado");
        QString situacao;
        if (estado == u"concluida" && e.value("ok", false) == true)
            situacao = QStringLiteral("CONFIRMADO");
        else if (estado == u"incerta")
            situacao = QStringLiteral("INCERTO — VERIFICAR, NÃO REPETIR");
        else
            situacao = estado.toUpper();
        QString linha = QStringLiteral("- ") + situacao + QStringLiteral(": ") + textoDe(e, "rotulo");
        const QString saida = contexto_interno::resumirSaidaInterna(textoDe(e, "saida"));
        if (!saida.isEmpty()) linha += QStringLiteral(" — ") + saida;
        linhas << linha;
    }
    if (linhas.isEmpty()) linhas << QStringLiteral("- nenhum resultado de ferramenta foi persistido");
    const QString texto =
        QStringLiteral("[RETOMADA DURÁVEL INTERNA]\nObjetivo original: ") +
        textoDe(execucao.toJson(), "pedido") + QStringLiteral("\nPonto seguro: ") +
        descreverPontoSeguro(execucao) + QStringLiteral("\nDiário persistido:\n") +
        linhas.join(QLatin1Char('\n')) +
        QStringLiteral("\nContinue a partir do estado REAL do projeto. Não repita efeitos confirmados. Para "
                       "qualquer efeito "
                       "incerto, primeiro leia ou teste o estado atual. Reuse verificações válidas e não "
                       "recrie arquivos de "
                       "teste temporários já executados. Não altere um arquivo apenas para produzir "
                       "atividade. Se a mesma "
                       "pendência continuar sem um caminho novo, encerre com um diagnóstico objetivo em vez "
                       "de repetir o "
                       "ciclo. Ao terminar, verifique o resultado e entregue uma conclusão objetiva.");
    return contexto_interno::blocoDeContextoInterno(texto, QStringLiteral("retomada_duravel"));
}

} // namespace retomada_duravel
