#pragma once

// A case's own way of opening addresses and files, in the root's place (nothing reaches the
// desktop), and the desktop's put back after it.

#include "core/app_state/raiz/objetos_da_raiz.h"

#include <QUrl>
#include <functional>
#include <memory>

namespace apoio {

// Opens with `abrir` from now on: it answers whether the opening started.
inline void abrirCom(std::function<bool(const QUrl&)> abrir) {
    class AbridorDoCaso final : public abrir_externo::Abridor {
    public:
        explicit AbridorDoCaso(std::function<bool(const QUrl&)> f) : _f(std::move(f)) {}
        bool abrir(const QUrl& url) override { return _f(url); }

    private:
        std::function<bool(const QUrl&)> _f;
    };
    objetosDaRaiz().substituirAbridorParaTeste(std::make_unique<AbridorDoCaso>(std::move(abrir)));
}

// The desktop's opener again.
inline void abrirPeloDesktop() {
    objetosDaRaiz().substituirAbridorParaTeste(nullptr);
}

} // namespace apoio
