#include "core/fila_prompts/indisponibilidade_da_fila.h"

#include "core/app_state/app_state.h"
#include "core/texto/idioma.h"

namespace FilasDePrompts {

std::optional<QString> indisponibilidadeDaFila(const AppState& estado,
                                               const std::optional<QString>& conversaId,
                                               bool paraComputador) {
    if (!conversaId || conversaId->isEmpty()) return std::nullopt;
    const std::shared_ptr<FilaRemota> fila = estado.filasPrompts.compartilhadas.value(*conversaId);
    if (fila && paraComputador && !fila->executor() &&
        (estado.conversaGerando(*conversaId) || !estado.filaDe(*conversaId).isEmpty()))
        return idioma::t(QStringLiteral(
            "Aguarde a resposta e a fila deste aparelho terminarem antes de enviar ao computador."));
    if (!fila && estado.filasPrompts.vinculadas.contains(*conversaId))
        return idioma::t(QStringLiteral("A fila compartilhada aguarda conexão e pareamento com o executor."));
    return std::nullopt;
}

} // namespace FilasDePrompts
