#include "core/mcp/mcp_relatorio_chat.h"

#include "core/texto/idioma.h"

namespace mcp_relatorio_chat {

QString normalizarNomeDeRelatorio(const QString& texto) {
    return mcp_eventos::_normalizar(texto);
}

bool reconhecerPedidoLocalDeRelatorio(const QString& texto) {
    return mcp_eventos::reconhecerPedidoDeRelatorio(texto).has_value();
}

std::optional<RelatorioNoChat>
reconhecerRelatorioNoChat(const QString& texto, const std::optional<QSet<QString>>& permitidos,
                          const std::function<QStringList(const ServidorMcp&)>& ferramentasDe,
                          const QList<ServidorMcp>& servidores) {
    const auto pedido = mcp_eventos::reconhecerPedidoDeRelatorio(texto);
    if (!pedido) return std::nullopt;
    QList<ServidorMcp> candidatos;
    for (const ServidorMcp& s : servidores)
        if (s.ligado && (!permitidos || permitidos->contains(s.slug())) &&
            mcp_eventos::mcpCompativelComEventos(ferramentasDe(s)))
            candidatos << s;
    if (candidatos.size() == 1) return RelatorioNoChat{*pedido, candidatos.first()};
    const QString normalizado = normalizarNomeDeRelatorio(texto);
    QList<ServidorMcp> citados;
    for (const ServidorMcp& s : candidatos)
        if (!s.nome.trimmed().isEmpty() && normalizado.contains(normalizarNomeDeRelatorio(s.nome)))
            citados << s;
    if (citados.size() == 1) return RelatorioNoChat{*pedido, citados.first()};
    return std::nullopt;
}

QCoro::Task<QString> executarRelatorioNoChat(RelatorioNoChat, QString) {
    // The events service that keeps the reports is not in this build: every order ends
    // with the failure reply the person would get when the service cannot be reached.
    co_return idioma::t(QStringLiteral("Não consegui atualizar o relatório. Tente novamente."));
}

} // namespace mcp_relatorio_chat
