#include "core/conta/freio_de_recusa.h"

#include "core/rede/transport_erro.h"

namespace {
constexpr qint64 maximoDeRecusas = 2;
}

bool FreioDeRecusa::podeTentar(const QString& id, qint64 agoraMs) {
    if (identidade != id) {
        identidade = id;
        recusas = 0;
        _liberaEm.reset();
        return true;
    }
    if (recusas > maximoDeRecusas) return false;
    if (_liberaEm) return agoraMs >= *_liberaEm;
    return true;
}

void FreioDeRecusa::registrar(const QString& id, qint64 agoraMs, std::exception_ptr erro) {
    if (identidade && *identidade != id) return;
    identidade = id;
    if (!erro) {
        zerar();
        return;
    }
    try {
        std::rethrow_exception(erro);
    } catch (const LlmException& e) {
        if (e.status != 401 && e.status != 403) return;
        ++recusas;
        if (recusas > maximoDeRecusas)
            _liberaEm.reset();
        else
            _liberaEm = agoraMs + esperas.value(int(recusas) - 1, esperas.isEmpty() ? 0 : esperas.last());
    } catch (...) {
    }
}

void FreioDeRecusa::zerar() {
    recusas = 0;
    _liberaEm.reset();
}

std::optional<qint64> FreioDeRecusa::liberaEm() const {
    if (recusas > maximoDeRecusas) return std::nullopt;
    return _liberaEm;
}
