#pragma once

// Stand-ins on the three fixed ports local model servers listen on (11434, 1234, 8080).
// All three are held so that no other server on this machine answers a probe meant for
// them; a port left without a handler drops every connection, as if nothing ran there.
// Skips the test when the ports stay taken.

#include "apoio/tarefa.h"
#include "core/base/relogio.h"
#include "core/rede/servidor_http.h"

#include <QHostAddress>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace apoio {

class PortasLocais : public ::testing::Test {
protected:
    using Manipulador = std::function<void(const servidor_http::PedidoAoServidorHttp&,
                                           servidor_http::RespostaDoServidorHttp*)>;

    void SetUp() override {
        constexpr std::array<quint16, 3> portas{11434, 1234, 8080};
        // Sibling test processes hold the same ports for a moment: let go of all of them
        // and try again for a while before giving up, so two holders never wait on each other.
        const bool livres = apoio::girarAte(
            [&] {
                for (std::size_t i = 0; i < portas.size(); ++i) {
                    _servidores[i] = std::make_unique<servidor_http::ServidorHttp>();
                    _servidores[i]->rotaPadrao([this, i](const servidor_http::PedidoAoServidorHttp& p,
                                                         servidor_http::RespostaDoServidorHttp* r) {
                        caminhos[i] << p.caminho;
                        if (manipuladores[i])
                            manipuladores[i](p, r);
                        else
                            r->fecharSemResposta();
                    });
                    if (!_servidores[i]->ouvir(QHostAddress::LocalHost, portas[i])) {
                        for (auto& s : _servidores)
                            s.reset();
                        return false;
                    }
                }
                return true;
            },
            5'000);
        if (!livres) GTEST_SKIP() << "as portas 11434, 1234 e 8080 estão ocupadas neste computador";
    }
    void TearDown() override {
        if (relogio::RelogioManual::atual()) relogio::RelogioManual::desinstalar();
    }

    static Manipulador json(const QByteArray& corpo, int status = 200) {
        return [corpo, status](const servidor_http::PedidoAoServidorHttp&,
                               servidor_http::RespostaDoServidorHttp* r) { r->responder(status, corpo); };
    }

    // 0 = Ollama (11434), 1 = LM Studio (1234), 2 = llama.cpp (8080).
    std::array<Manipulador, 3> manipuladores;
    std::array<QStringList, 3> caminhos;

private:
    std::array<std::unique_ptr<servidor_http::ServidorHttp>, 3> _servidores;
};

} // namespace apoio
