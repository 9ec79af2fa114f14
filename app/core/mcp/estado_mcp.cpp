/*
 * Keeps a state and a connection count for each server slug and signals changes to listeners.
 */
#include "core/mcp/estado_mcp.h"

void EstadosMcp::reiniciar() {
    _estados.clear();
    _conexoes.clear();
}

void EstadosMcp::definir(const QString& slug, EstadoMcp estado) {
    _estados.insert(slug, estado);
    Q_EMIT mudou();
}

void EstadosMcp::desligarTodos() {
    for (auto it = _estados.begin(); it != _estados.end(); ++it)
        it.value() = EstadoMcp::desligado;
    Q_EMIT mudou();
}

void EstadosMcp::esquecer(const QString& slug) {
    _estados.remove(slug);
    // Raised, not removed: an attempt holding number 3 then fails conexaoAtual() against 4, while
    // a removed entry would start the numbering again.
    ++_conexoes[slug];
    Q_EMIT mudou();
}

namespace mcp {

EstadoMcp estadoDe(const Mcp& registro, const ServidorMcp& servidor) {
    return registro.estadoDe(servidor);
}

QString erroDe(const Mcp& registro, const ServidorMcp& servidor) {
    return registro.erroDe(servidor);
}

} // namespace mcp
