#include "llm/transport.h"

bool TransporteDeFerramentas::suportaFerramentas(const ProviderProfile&, const QString&) const {
    return true;
}

namespace transport {

PedidoHttp pedidoHttpDeChat(const QUrl& url, const ChatOptions& opcoes) {
    PedidoHttp p(url, "POST");
    p.cancelamento = opcoes.cancelamento;
    return p;
}

} // namespace transport
