#pragma once

// Automatic connections of the tests' own, built as the root builds the program's: on a host
// that answers with the process's settings store of the moment, whose attempts are the test's
// `conectar` (none: an attempt fails as a passing failure does).

#include "core/app_state/servicos.h"
#include "core/terminal/conexao_automatica.h"
#include "data/store.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace apoio {

class AnfitriaoDaConexaoAutomaticaDeTeste final : public AnfitriaoDaConexaoAutomatica {
public:
    Store& store() override { return servicos::store(); }
    QCoro::Task<SessaoAutomatica> conectarAutomatica(DestinoAutomatico destino) override {
        if (!conectar) throw std::logic_error("no connection in this test");
        co_return co_await conectar(std::move(destino));
    }

    std::function<QCoro::Task<SessaoAutomatica>(DestinoAutomatico)> conectar;
};

struct ConexaoAutomaticaDeTeste {
    AnfitriaoDaConexaoAutomaticaDeTeste anfitriao;

    ConexaoAutomatica& conexoes() { return *_atuais.back(); }
    // New connections, as a start makes them (no account loaded, the store not used yet), and
    // no attempt of the last test left to make: the old ones stop everything and are kept, so
    // an attempt they left waiting still reaches them when it ends.
    void reiniciar() {
        conexoes().pararTudo();
        anfitriao.conectar = nullptr;
        _atuais.push_back(std::make_unique<ConexaoAutomatica>(anfitriao));
    }

private:
    std::vector<std::unique_ptr<ConexaoAutomatica>> _atuais = [this] {
        std::vector<std::unique_ptr<ConexaoAutomatica>> v;
        v.push_back(std::make_unique<ConexaoAutomatica>(anfitriao));
        return v;
    }();
};

// One kept for the whole test program: an attempt a case left waiting on the clock still
// reaches it when it ends.
inline ConexaoAutomaticaDeTeste& conexaoAutomaticaDoPrograma() {
    static ConexaoAutomaticaDeTeste c;
    return c;
}

} // namespace apoio
