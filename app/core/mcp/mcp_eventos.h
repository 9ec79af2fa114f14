#pragma once

// Scheduled reports of MCP connections that emit events: which servers can emit them,
// and reading a person's chat message as an order about a report.

#include <QString>
#include <QStringList>
#include <optional>

// A report order read from a chat message: "criar", "pausar", "retomar" or "remover",
// and the report's name (for "criar", the request the report carries out).
struct PedidoDeRelatorioNoChat {
    QString acao;
    QString texto;

    bool operator==(const PedidoDeRelatorioNoChat&) const = default;
};

namespace mcp_eventos {

// The server offers the four tools that events need.
bool mcpCompativelComEventos(const QStringList& nomesDasFerramentas);

// Trimmed, lower-cased, accents and other marks removed, every white space a plain space
// and every digit an ASCII one, so that typing differences stop mattering.
QString _normalizar(const QString& texto);

// None unless the text is an order about a report; a text with a question mark never is.
std::optional<PedidoDeRelatorioNoChat> reconhecerPedidoDeRelatorio(const QString& texto);

} // namespace mcp_eventos

namespace mcp_eventos_fuso {

// This device's time zone name ("America/Sao_Paulo").
QString fusoDoAparelhoMcp();

} // namespace mcp_eventos_fuso
