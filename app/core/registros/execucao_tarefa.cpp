#include "core/registros/execucao_tarefa.h"

using namespace Qt::StringLiterals;

ExecucaoDaTarefa::ExecucaoDaTarefa() : _objeto(Json::object({{"etapa", "analisando"}})) {}

std::optional<ExecucaoDaTarefa> ExecucaoDaTarefa::fromJson(const std::optional<QString>& texto) {
    if (!texto || texto->trimmed().isEmpty()) return std::nullopt;
    std::optional<Json> j = json::tentarLer(*texto);
    if (!j || !j->is_object()) return std::nullopt;
    return ExecucaoDaTarefa(std::move(*j));
}

QString ExecucaoDaTarefa::etapa() const {
    const Json* v = json::campo(_objeto, "etapa");
    return v ? json::formaDeTexto(*v) : u"analisando"_s;
}
