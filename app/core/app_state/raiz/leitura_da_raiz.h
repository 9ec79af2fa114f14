#pragma once

// The providers' read port as the root answers it: one object, made once, that every host of
// the root hands on (a host takes it by deriving from ComLeituraDaRaiz<its interface>).

#include "core/registros/leitura_dos_provedores.h"

#include <memory>

class AppState;

std::unique_ptr<LeituraDosProvedores> criarLeituraDosProvedores(AppState& raiz);

template <class Anfitriao> class ComLeituraDaRaiz : public Anfitriao {
public:
    explicit ComLeituraDaRaiz(LeituraDosProvedores& leitura) : _leitura(leitura) {}

    QList<ProviderProfile> provedores() const final { return _leitura.provedores(); }
    std::optional<ProviderProfile> provedorDaSincronia() const final {
        return _leitura.provedorDaSincronia();
    }
    std::optional<ProviderProfile> provedorAtivo() const final { return _leitura.provedorAtivo(); }
    QCoro::Task<QString> chaveDoPerfil(QString idDoPerfil) final {
        return _leitura.chaveDoPerfil(std::move(idDoPerfil));
    }

private:
    LeituraDosProvedores& _leitura;
};
