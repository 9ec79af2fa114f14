#include "core/documentos/historico_para_saida.h"

QString HistoricoParaSaida::markdown(const QString& tituloDoUsuario) const {
    QString md = u"# "_qs + titulo + u"\n"_qs;
    for (const Message& m : mensagens) {
        QString cabecalho;
        if (m.role == u"user")
            cabecalho = tituloDoUsuario;
        else if (m.role == u"assistant")
            cabecalho = u"Lumora"_qs;
        else
            continue;
        md += u"\n## "_qs + cabecalho + u"\n\n"_qs + m.text().trimmed() + u"\n"_qs;
    }
    return md;
}

namespace historico_para_saida {

QCoro::Task<std::optional<HistoricoParaSaida>> lerHistoricoParaSaida(QString conta, QString id,
                                                                     LeitorDeMensagens lerMensagens,
                                                                     LeitorDeConversa lerConversa,
                                                                     std::function<bool()> valido) {
    const auto segue = [&valido] { return !valido || valido(); };
    if (!lerConversa || !lerMensagens) co_return std::nullopt;
    auto lendoConversa = lerConversa(id);
    const std::optional<Conversation> conversa = co_await std::move(lendoConversa);
    if (!segue() || !conversa) co_return std::nullopt;
    const QString dono = conversa->conta.trimmed();
    if (!dono.isEmpty() && dono.toLower() != conta.trimmed().toLower()) co_return std::nullopt;
    auto lendoMensagens = lerMensagens(id);
    QList<Message> mensagens = co_await std::move(lendoMensagens);
    if (!segue()) co_return std::nullopt;
    co_return HistoricoParaSaida{conversa->title, std::move(mensagens)};
}

} // namespace historico_para_saida
