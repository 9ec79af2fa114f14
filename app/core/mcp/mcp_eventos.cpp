#include "core/mcp/mcp_eventos.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace mcp_eventos {

bool mcpCompativelComEventos(const QStringList& nomes) {
    for (const char* n : {"notificacoes_assinar", "notificacoes_cancelar", "eventos_listar", "eventos_tipos"})
        if (!nomes.contains(QLatin1String(n))) return false;
    return true;
}

QString _normalizar(const QString& texto) {
    const QString decomposto = texto.trimmed().toLower().normalized(QString::NormalizationForm_KD);
    QString saida;
    saida.reserve(decomposto.size());
    for (const QChar c : decomposto) {
        if (c.category() == QChar::Mark_NonSpacing || c.category() == QChar::Mark_Enclosing) continue;
        if (c.isSpace())
            saida += u' ';
        else if (c.isDigit() && c.digitValue() >= 0)
            saida += QChar(u'0' + c.digitValue());
        else
            saida += c;
    }
    return saida;
}

std::optional<PedidoDeRelatorioNoChat> reconhecerPedidoDeRelatorio(const QString& texto) {
    const QString t = texto.trimmed();
    if (t.contains(u'?') || t.contains(u'？')) return std::nullopt;
    static const QRegularExpression controle(
        QStringLiteral("^(pausa|pause|retoma|retome|resume|remove|remova|cancela|cancele|cancel) (?:o |the )?"
                       "(?:relatorio|report) ([^\\n\\r\\x{2028}\\x{2029}]+)\\z"));
    const auto m = controle.match(_normalizar(t));
    if (!m.hasMatch()) return std::nullopt;
    const QString verbo = m.captured(1);
    const QString acao = verbo.startsWith(u"paus")                          ? QStringLiteral("pausar")
                         : verbo.startsWith(u"retom") || verbo == u"resume" ? QStringLiteral("retomar")
                                                                            : QStringLiteral("remover");
    // The name keeps its case and accents as typed.
    static const QRegularExpression nome(
        QStringLiteral("^(?:pausa|pause|retoma|retome|resume|remove|remova|cancela|cancele|cancel) "
                       "(?:o |the )?(?:relat[oó]rio|report) ([^\\n\\r\\x{2028}\\x{2029}]+)\\z"),
        QRegularExpression::CaseInsensitiveOption);
    const auto n = nome.match(t);
    if (!n.hasMatch()) return std::nullopt;
    return PedidoDeRelatorioNoChat{acao, n.captured(1)};
}

} // namespace mcp_eventos

namespace mcp_eventos_fuso {

QString fusoDoAparelhoMcp() {
    return QString::fromUtf8(QTimeZone::systemTimeZoneId());
}

} // namespace mcp_eventos_fuso
