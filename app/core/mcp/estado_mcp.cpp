#include "core/mcp/estado_mcp.h"

EstadosMcp& EstadosMcp::instance() {
    static EstadosMcp estados;
    return estados;
}

void EstadosMcp::reiniciarParaTeste() {
    _estados.clear();
    _conexoes.clear();
}

void EstadosMcp::definir(const QString& slug, EstadoMcp estado) {
    _estados.insert(slug, estado);
    Q_EMIT mudou();
}

void EstadosMcp::esquecer(const QString& slug) {
    _estados.remove(slug);
    ++_conexoes[slug];
    Q_EMIT mudou();
}

namespace mcp {

EstadoMcp estadoDe(const Mcp& registro, const ServidorMcp& servidor) {
    if (servidor.referenciaLocal) return EstadoMcp::incompativel;
    const QString slug = servidor.slug();
    if (!registro.falhaDe(slug).isEmpty()) return EstadoMcp::erro;
    if (!servidor.ligado) return EstadoMcp::desligado;
    return EstadosMcp::instance().guardado(slug);
}

QString erroDe(const Mcp& registro, const ServidorMcp& servidor) {
    return registro.falhaDe(servidor.slug());
}

} // namespace mcp
