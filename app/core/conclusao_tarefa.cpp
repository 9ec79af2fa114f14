#include "core/conclusao_tarefa.h"

#include "core/json.h"

namespace ConclusaoDeterministica {

namespace {
QString colapsar(const QString& texto) {
    return texto.simplified();
}
} // namespace

bool ehConsulta(const QString& pedido) {
    const QString t = colapsar(pedido);
    return !t.isEmpty() && t.contains(QLatin1Char('?'));
}

std::optional<ExecucaoDaTarefa> iniciar(qint64 agora, bool zu, bool codigo, const QString& pedido) {
    const QString t = colapsar(pedido);
    if (zu || !codigo || t.isEmpty() || ehConsulta(t)) return std::nullopt;
    const QString resumo = t.size() > 220 ? t.left(217) + QStringLiteral("…") : t;
    Json registro = Json::object();
    registro["etapa"] = "analisando";
    registro["pedido"] = json::js(resumo);
    registro["criterios"] = Json::array({json::js(QStringLiteral("Atender ao pedido: ") + t)});
    registro["exige_acao"] = true;
    registro["exige_alteracao"] = false;
    registro["atualizada_em"] = agora;
    return ExecucaoDaTarefa::fromJson(json::texto(registro));
}

} // namespace ConclusaoDeterministica
