// Every HTTP error status is an answer whose body can be read, whatever error code
// the HTTP client gives it.

#include "core/rede/transport_http.h"

#include "apoio/servidor_simulado.h"
#include "apoio/tarefa.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

using apoio::Roteiro;

namespace {

TEST(TransportHttpStatus, ErrorBodiesOfEveryStatusAreRead) {
    apoio::ServidorSimulado srv;
    auto cliente = transport::newClient();
    for (const int status : {400, 401, 402, 403, 404, 405, 409, 413, 422, 429, 500, 501, 502, 503, 504}) {
        // The status is written into the body, for example {"error":{"message":"s404"}}, so a body
        // left over from another round cannot pass for this one.
        const QByteArray corpo = R"({"error":{"message":"s)" + QByteArray::number(status) + R"("}})";
        srv.roteirizar("POST", "/x", Roteiro::json(status, corpo));
        // Status and body are both taken while the answer is alive in the coroutine; the pair
        // returned owns its bytes and outlives it.
        auto tarefa = [&]() -> QCoro::Task<std::pair<int, QByteArray>> {
            transport::PedidoHttp p(QUrl(srv.url() + "/x"), "POST");
            // An error status must come back as an answer here; if it were thrown, the task would
            // fail before the body could be read.
            auto r = co_await transport::sendOrThrow(*cliente, std::move(p));
            const QByteArray lido = co_await r->corpo();
            co_return std::pair{r->status(), lido};
        };
        const auto [lidoStatus, lido] = apoio::aguardar(tarefa());
        EXPECT_EQ(lidoStatus, status);
        EXPECT_EQ(lido, corpo) << status;
    }
}

} // namespace
