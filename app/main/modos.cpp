/*
 * Turns the launch arguments into one process mode and the data that mode needs. escolher tries
 * the messages window, the mascot and the floating chat in that order and returns at the first
 * match, so the fields of later modes keep their defaults. Arguments that match none, an
 * incomplete floating chat included, lead to the main window.
 */
#include "main/modos.h"

#include "llm/registry.h"
#include "sinapses/mascote_desktop.h"

namespace modos {

QString versaoDoApp() {
    return registry::versaoDoApp();
}

std::optional<ConfigJanelaFlutuante> configJanelaFlutuante(const QStringList& argumentos) {
    static const QString prefixos[] = {
        QStringLiteral("--lumora-floating-chat="), QStringLiteral("--lumora-parent-heartbeat="),
        QStringLiteral("--lumora-db-port="), QStringLiteral("--lumora-db-token=")};
    std::optional<QString> valores[4];
    for (const QString& a : argumentos) {
        for (int i = 0; i < 4; ++i) {
            if (!a.startsWith(prefixos[i])) continue;
            // A repeated switch overwrites the earlier value, so the last one counts.
            valores[i] = a.mid(prefixos[i].size());
            break;
        }
    }
    // Percent-decoding keeps "+" as it is.
    const auto decodificar = [](const QString& s) {
        return QString::fromUtf8(QByteArray::fromPercentEncoding(s.toUtf8()));
    };
    const QString conversa = valores[0] ? decodificar(*valores[0]).trimmed() : QString();
    bool portaOk = false;
    const int porta = valores[2] ? valores[2]->toInt(&portaOk) : 0;
    // The token is trimmed but not percent-decoded: a "%41" in it stays as written, while in the
    // conversation it becomes "A".
    const QString token = valores[3] ? valores[3]->trimmed() : QString();
    // The heartbeat switch may be missing, but a port such as "abc" or "0" rejects the whole
    // configuration.
    if (conversa.isEmpty() || !portaOk || porta <= 0 || token.isEmpty()) return std::nullopt;
    return ConfigJanelaFlutuante{conversa, valores[1] ? decodificar(*valores[1]).trimmed() : QString(), porta,
                                 token};
}

Escolha escolher(const QStringList& argumentos) {
    Escolha e;
    if ((e.mensagens = janela_mensagens_protocolo::analisarArgumentosJanelaMensagens(argumentos))) {
        e.modo = Modo::mensagens;
        return e;
    }
    if (const auto mascote = mascote_desktop::caminhoDoMascote(argumentos)) {
        e.modo = Modo::mascote;
        e.mascote = *mascote;
        return e;
    }
    if ((e.flutuante = configJanelaFlutuante(argumentos))) {
        e.modo = Modo::flutuante;
        return e;
    }
    e.segundoPlano = argumentos.contains(QStringLiteral("--segundo-plano"));
    e.argumentos = argumentos;
    return e;
}

} // namespace modos
