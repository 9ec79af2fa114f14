#include "mensagens/janela_mensagens_protocolo.h"

#include "core/base/json.h"

#include <QHash>
#include <QRegularExpression>

namespace janela_mensagens_protocolo {

std::optional<ConfiguracaoJanelaMensagens> analisarArgumentosJanelaMensagens(const QStringList& argumentos) {
    bool pedida = false;
    for (const QString& a : argumentos)
        if (a.contains(u"--lumora-mensagens"_qs, Qt::CaseInsensitive)) pedida = true;
    if (!pedida) return std::nullopt;

    const auto falha = [] { return json::ErroDeFormato("janela_mensagens_argumentos"); };
    static const QRegularExpression forma(
        QStringLiteral("^--lumora-mensagens-(window|port|token)=([^\\s=]+)$"));
    static const QRegularExpression porta(QStringLiteral("^[1-9][0-9]{0,4}$"));
    QHash<QString, QString> valores;
    for (const QString& a : argumentos) {
        const auto m = forma.match(a);
        if (!m.hasMatch() || valores.contains(m.captured(1))) throw falha();
        valores.insert(m.captured(1), m.captured(2));
    }
    if (argumentos.size() != 3 || valores.value(u"window"_qs) != u"1" ||
        !porta.match(valores.value(u"port"_qs)).hasMatch())
        throw falha();
    const int numero = valores.value(u"port"_qs).toInt();
    // Five digits can still name no port.
    if (numero > 65535) throw falha();
    return ConfiguracaoJanelaMensagens{numero, valores.value(u"token"_qs)};
}

} // namespace janela_mensagens_protocolo
