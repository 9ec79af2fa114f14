#pragma once

// Two small helpers the account mirror and the diagnostics share: whether a failure
// is a network failure, and cancelling a stream subscription without failing.

#include <QCoro/QCoroTask>
#include <QString>
#include <exception>
#include <optional>

// A live subscription to a stream of events that its owner can cancel.
class AssinaturaDeFluxo {
public:
    virtual ~AssinaturaDeFluxo() = default;
    virtual QCoro::Task<> cancelar() = 0;
};

namespace falha_de_sync {

// An LlmException of kind "rede", or without status whose text starts "A resposta
// demorou demais"; any other failure when it is a socket, transport or time-out error.
bool falhaDeRede(std::exception_ptr falha);

// Cancels the subscription (none completes at once); a failure to cancel becomes a
// debug line instead of reaching the caller.
QCoro::Task<> cancelarEmSilencio(AssinaturaDeFluxo* assinatura);

// The HTTP status of an LlmException; none for any other failure.
std::optional<int> statusHttp(std::exception_ptr falha);

// Whether the failure is the system's vault not giving a key (CofreIndisponivel).
bool cofreNaoRespondeu(std::exception_ptr falha);
// The translated sentence for a key the vault did not give: nothing went out without it.
QString fraseDoCofreQueNaoRespondeu();

// The translated text for a sync pass that a failure ended: the vault, network, expired
// session (401/403) or anything else.
QString textoDaFalhaDeSync(std::exception_ptr falha);
// The translated text for a message that could not be prepared for sending: the vault,
// network, expired session (401 only) or the attachments.
QString textoDaFalhaDePreparo(std::exception_ptr falha);

} // namespace falha_de_sync
