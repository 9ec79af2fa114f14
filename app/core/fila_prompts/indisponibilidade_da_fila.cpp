/*
 * Weighs the state of this device's queues against one send and yields either a translated refusal
 * or nothing. The order of the checks matters: the request to wait for this device's own work
 * comes before the report of a missing shared queue.
 */
#include "core/fila_prompts/indisponibilidade_da_fila.h"

#include "core/fila_prompts/anfitriao_das_filas.h"
#include "core/texto/idioma.h"

namespace FilasDePrompts {

std::optional<QString> indisponibilidadeDaFila(const std::optional<QString>& conversaId,
                                               bool paraComputador) {
    const bool temId = conversaId && !conversaId->isEmpty();
    const bool obrigatoria = temId && estadoDasFilas().vinculadas.contains(*conversaId);
    const std::shared_ptr<FilaRemota> fila =
        temId ? estadoDasFilas().compartilhadas.value(*conversaId) : std::shared_ptr<FilaRemota>();
    if (paraComputador && temId && !obrigatoria && (!fila || !fila->executor()) &&
        (vizinhos().conversaOcupada(*conversaId) || !estadoDasFilas().filaDe(*conversaId).isEmpty()))
        return idioma::t(QStringLiteral(
            "Aguarde a resposta e a fila deste aparelho terminarem antes de enviar ao computador."));
    // Past this point the send needs the shared queue, so a null queue below is a refusal.
    if (!paraComputador && !obrigatoria) return std::nullopt;
    if (!fila)
        return idioma::t(QStringLiteral("A fila compartilhada aguarda conexão e pareamento com o executor."));
    return std::nullopt;
}

} // namespace FilasDePrompts
