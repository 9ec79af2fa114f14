#include "core/app_state/esquecimento.h"

#include "core/app_state/app_state.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/servicos.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"
#include "core/base/depuracao.h"
#include "data/db.h"
#include "sync/zu_sync.h"

#include <optional>
#include <stdexcept>

namespace esquecimento {

namespace {

bool temIdRemoto(const Memoria& m) {
    return m.remoteId && !m.remoteId->isEmpty();
}

// A client of the sync provider's account; none without a provider.
QCoro::Task<std::optional<ZuSync>> clienteDaConta() {
    AppState& e = AppState::instance();
    const std::optional<ProviderProfile> perfil = e.provedores().provedorDaSincronia();
    if (!perfil) co_return std::nullopt;
    const QString chave = co_await e.provedores().chaveDoPerfil(perfil->id);
    co_return ZuSync(perfil->baseUrl, chave, ZuSync::limitePadraoMs);
}

} // namespace

QString erroAoEsquecerTudo() {
    return QStringLiteral("Algumas lembranças não puderam ser apagadas da conta.");
}

QCoro::Task<> esquecerMemoria(Memoria memoria) {
    if (temIdRemoto(memoria)) {
        const std::optional<ZuSync> cliente = co_await clienteDaConta();
        if (cliente) co_await cliente->apagarMemoria(*memoria.remoteId);
    }
    co_await servicos::db().deleteMemoria(memoria.id);
    co_await AppState::instance().sincronia().contarMemorias();
}

QCoro::Task<> esquecerTudo() {
    AppState& e = AppState::instance();
    const QList<Memoria> memorias =
        co_await servicos::db().listMemorias(e.sessaoDaConta().contaDasConversas());
    std::optional<ZuSync> cliente;
    try {
        cliente = co_await clienteDaConta();
    } catch (...) {
        // Without the key only the memories kept here alone can go.
        depuracao::escrever(QStringLiteral("[memorias] sem cliente: ") +
                            depuracao::textoDoErro(std::current_exception()));
    }
    const bool comProvedor = e.provedores().provedorDaSincronia().has_value();
    for (Memoria m : memorias) {
        bool falhou = false;
        try {
            if (temIdRemoto(m)) {
                if (cliente)
                    co_await cliente->apagarMemoria(*m.remoteId);
                else if (comProvedor)
                    throw std::runtime_error("sem cliente da conta");
            }
            co_await servicos::db().deleteMemoria(m.id);
        } catch (...) {
            depuracao::escrever(QStringLiteral("[memorias] esquecer ") + m.id + QStringLiteral(": ") +
                                depuracao::textoDoErro(std::current_exception()));
            falhou = true;
        }
        if (!falhou) continue;
        m.syncState = QStringLiteral("error");
        try {
            co_await servicos::db().upsertMemoria(m);
        } catch (...) {
            depuracao::escrever(QStringLiteral("[memorias] marcar erro: ") +
                                depuracao::textoDoErro(std::current_exception()));
        }
        e.sincronia().mostrarErroDasMemorias(erroAoEsquecerTudo());
    }
    co_await e.sincronia().contarMemorias();
    e.notificar();
}

} // namespace esquecimento
