#include "sinapses/sinapses_estado.h"

#include "core/automacoes/automacoes.h"

SinapsesEstado& SinapsesEstado::instance() {
    static SinapsesEstado s;
    return s;
}

std::optional<Sinapse> SinapsesEstado::daConversa(const QString& conversaId) const {
    if (conversaId.isEmpty()) return std::nullopt;
    for (const Sinapse& s : _sinapses)
        if (s.conversas.contains(conversaId)) return s;
    return std::nullopt;
}

QStringList SinapsesEstado::pastasDe(const QString& sinapseId) const {
    return _sinapses.value(sinapseId).pastas;
}

bool SinapsesEstado::podeExecutarRotina(const Automacao& automacao) const {
    const std::optional<Sinapse> sinapse = daConversa(automacao.conversaId);
    return sinapse && sinapse->estado != u"pausada";
}

bool SinapsesEstado::legadoJaJuntado(const QString& conversaId, qint64 revisao) const {
    return _legados.contains(conversaId) && _legados.value(conversaId) >= revisao;
}

void SinapsesEstado::marcarLegadoJuntado(const QString& conversaId, qint64 revisao) {
    _legados.insert(conversaId, revisao);
}
