#pragma once

// Managing an MCP connection's scheduled reports by writing in a conversation: which
// server a report order is for, and carrying it out.

#include "core/mcp/mcp.h"
#include "core/mcp/mcp_eventos.h"
#include "core/registros/zona.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <functional>
#include <optional>

// A report order together with the server it concerns.
struct RelatorioNoChat {
    PedidoDeRelatorioNoChat pedido;
    ServidorMcp servidor;
};

namespace mcp_relatorio_chat {

QString normalizarNomeDeRelatorio(const QString& texto);

bool reconhecerPedidoLocalDeRelatorio(const QString& texto);

// The order and its server: the only switched-on, allowed (all when `permitidos` is none),
// events-capable server, else the only such server whose name the text mentions.
std::optional<RelatorioNoChat>
reconhecerRelatorioNoChat(const QString& texto, const std::optional<QSet<QString>>& permitidos,
                          const std::function<QStringList(const ServidorMcp&)>& ferramentasDe,
                          const QList<ServidorMcp>& servidores);

// What the person confirms before an order takes effect: the action, the report, the server
// and, for a new report, its schedule, zone and request.
QString resumoParaConfirmar(const RelatorioNoChat& relatorio, const QString& nome, const AgendaDeRelatorio* agenda,
                            const QString& fuso);

// The reply for the person; never throws. A report is created, paused, resumed or removed only
// after the person confirms that one change (asked even when the MCP door is open, refused when
// it is closed); a refusal changes nothing and says so. The permission doors are the host's
// (the registry's).
QCoro::Task<QString> executarRelatorioNoChat(AnfitriaoDoMcp& anfitriao, RelatorioNoChat relatorio,
                                             QString fuso, Zona zona);

} // namespace mcp_relatorio_chat
