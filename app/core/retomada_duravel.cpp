#include "core/retomada_duravel.h"

#include "core/ferramentas.h"

namespace retomada_duravel {

namespace {

Json diarioDe(const ExecucaoDaTarefa& e) {
    const Json* d = json::campo(e.toJson(), "diario");
    return d && d->is_array() ? *d : Json::array();
}

QString texto(const Json& e, const char* chave) {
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
        if (texto(*it, "assinatura") != assinatura || texto(*it, "estado") != u"em_andamento") continue;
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
        const QString estado = texto(e, "estado");
        if (estado != u"concluida" && estado != u"falhou") continue;
        RespostaFerramenta r;
        r.id = texto(e, "id");
        r.nome = texto(e, "ferramenta");
        r.ok = e.value("ok", false) == true;
        r.rotulo = texto(e, "rotulo");
        r.detalhe = texto(e, "detalhe");
        r.saida = texto(e, "saida");
        r.diferenca = texto(e, "diferenca");
        lista << r;
    }
    return lista;
}

QHash<QString, RespostaFerramenta> efeitosProtegidos(const ExecucaoDaTarefa& execucao) {
    QHash<QString, RespostaFerramenta> efeitos;
    const Json diario = diarioDe(execucao);
    const auto resultados = resultadosDoDiario(execucao);
    qsizetype i = 0;
    for (const Json& e : diario) {
        const QString estado = texto(e, "estado");
        if (estado != u"concluida" && estado != u"falhou") continue;
        const RespostaFerramenta& r = resultados[i++];
        if (r.ok && ferramentas::ferramentaTemEfeito(r.nome)) efeitos.insert(texto(e, "assinatura"), r);
    }
    return efeitos;
}

} // namespace retomada_duravel
