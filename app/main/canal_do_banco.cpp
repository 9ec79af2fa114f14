/*
 * Starts one database write server on demand in the main process and, in a floating chat window,
 * points the local database at it. The start and close hooks share one process-wide holder, so
 * later windows get the same port and token until the close empties it.
 */
#include "main/canal_do_banco.h"

#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/base/erros.h"
#include "core/desktop/janelas_flutuantes.h"
#include "data/db_ipc.h"

#include <utility>

namespace canal_do_banco {

namespace {

std::unique_ptr<ServidorBancoIpc>& servidor() {
    static std::unique_ptr<ServidorBancoIpc> s;
    return s;
}

QCoro::Task<QPair<quint16, QString>> iniciar() {
    auto& s = servidor();
    if (!s) s = ServidorBancoIpc::iniciar(ServidorBancoIpc::executorDoBanco(objetosDaRaiz()));
    co_return QPair<quint16, QString>(s->endpoint().porta, s->endpoint().token);
}

} // namespace

void ligarNoProcessoPrincipal(JanelasFlutuantes& janelas) {
    janelas.iniciarCanalDoBanco = &iniciar;
    janelas.fecharCanalDoBanco = [] {
        if (const auto s = std::exchange(servidor(), nullptr)) s->fechar();
    };
}

void usarNaJanelaFlutuante(const ConfigJanelaFlutuante& config) {
    // A port cut to 16 bits would hand the token to whoever listens there.
    if (config.portaBanco <= 0 || config.portaBanco > 65'535)
        throw ErroDeArgumento(QStringLiteral("Porta do banco inválida: ") +
                              QString::number(config.portaBanco));
    // The check above makes this cast exact: without it 65537 would become port 1.
    db_ipc::usarEscritorRemoto(servicos::db(), EndpointBancoIpc{quint16(config.portaBanco), config.tokenBanco});
}

} // namespace canal_do_banco
