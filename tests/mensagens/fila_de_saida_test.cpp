// The line the messaging client's requests leave by: places pass in the order they were
// taken, whatever order their work finishes in, and a place given up still lets the line go.

#include "mensagens/fila_de_saida.h"

#include "apoio/tarefa.h"

#include <QList>

#include <coroutine>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// A wait the test ends by hand: the work before a place's turn (encoding a body).
struct Gatilho {
    std::coroutine_handle<> espera;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) noexcept { espera = h; }
    void await_resume() const noexcept {}
    void disparar() {
        const std::coroutine_handle<> h = std::exchange(espera, {});
        if (h) h.resume();
    }
};

struct Caso {
    const char* nome;
    int lugares;
    // The order the places' work finishes in.
    std::vector<int> prontas;
    // Places that give up once their work is done (a stale session, a bad body).
    std::vector<int> desistem;
    // What passed after each finish, in the order it passed.
    std::vector<std::vector<int>> passadasApos;
};

TEST(FilaDeSaida, LugaresPassamNaOrdemEmQueForamTomados) {
    const std::vector<Caso> casos{
        {"em ordem", 3, {0, 1, 2}, {}, {{0}, {0, 1}, {0, 1, 2}}},
        {"a última pronta primeiro espera as de antes", 3, {2, 1, 0}, {}, {{}, {}, {0, 1, 2}}},
        {"a do meio pronta antes", 3, {1, 0, 2}, {}, {{}, {0, 1}, {0, 1, 2}}},
        {"uma que desiste deixa a fila andar", 3, {1, 0, 2}, {1}, {{}, {0}, {0, 2}}},
        {"a primeira desiste por último", 3, {2, 1, 0}, {0}, {{}, {}, {1, 2}}},
        {"todas desistem", 2, {1, 0}, {0, 1}, {{}, {}}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        FilaDeSaida fila;
        std::vector<Gatilho> gatilhos(caso.lugares);
        QList<int> passadas;
        std::vector<QCoro::Task<>> tarefas;
        for (int i = 0; i < caso.lugares; ++i) {
            const bool desiste =
                std::find(caso.desistem.begin(), caso.desistem.end(), i) != caso.desistem.end();
            // The place is taken as the work starts, as a request takes it when asked.
            tarefas.push_back([](FilaDeSaida& fila, Gatilho& g, QList<int>& passadas, int i,
                                 bool desiste) -> QCoro::Task<> {
                FilaDeSaida::Vez vez = fila.entrar();
                co_await g;
                if (desiste) co_return;
                co_await vez.aguardar();
                passadas << i;
                vez.passar();
            }(fila, gatilhos[i], passadas, i, desiste));
        }
        for (size_t k = 0; k < caso.prontas.size(); ++k) {
            gatilhos[caso.prontas[k]].disparar();
            const QList<int> esperado(caso.passadasApos[k].begin(), caso.passadasApos[k].end());
            EXPECT_EQ(passadas, esperado) << "depois da pronta " << caso.prontas[k];
        }
        for (auto& t : tarefas)
            apoio::aguardar(std::move(t));
    }
}

TEST(FilaDeSaida, UmLugarTomadoDepoisQueTodasPassaramSegueSemEsperar) {
    FilaDeSaida fila;
    {
        FilaDeSaida::Vez primeira = fila.entrar();
        primeira.passar();
        primeira.passar();
    }
    FilaDeSaida::Vez segunda = fila.entrar();
    auto t = segunda.aguardar();
    EXPECT_TRUE(t.isReady()) << "nothing ahead of it is still waiting";
    // One still waiting ahead holds the next.
    FilaDeSaida::Vez terceira = fila.entrar();
    auto espera = terceira.aguardar();
    EXPECT_FALSE(espera.isReady());
    segunda.passar();
    EXPECT_TRUE(espera.isReady());
}

} // namespace
