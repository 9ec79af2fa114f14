/*
 * Turns a stored conversation into text for export. The loader reads the conversation first and
 * its messages second, and gives both back as one value. Both text forms are then built from the
 * same author and text blocks, so they hold the same messages in the same order.
 */
#include "core/documentos/historico_para_saida.h"

QList<HistoricoParaSaida::Bloco> HistoricoParaSaida::_blocos(const QString& nomeDoUsuario) const {
    QList<Bloco> r;
    for (const Message& m : mensagens) {
        // A message of any other role adds no block.
        if (m.role == u"user")
            r << Bloco{nomeDoUsuario, m.text().trimmed()};
        else if (m.role == u"assistant")
            r << Bloco{u"Lumora"_qs, m.text().trimmed()};
    }
    return r;
}

QString HistoricoParaSaida::markdown(const QString& tituloDoUsuario) const {
    // Every section is its heading line, a blank line, its text and a blank line.
    QString md = u"# "_qs + titulo + u"\n\n"_qs;
    for (const Bloco& b : _blocos(tituloDoUsuario))
        md += u"## "_qs + b.autor + u"\n\n"_qs + b.texto + u"\n\n"_qs;
    return md;
}

QString HistoricoParaSaida::textoParaCopia(const QString& nomeDoUsuario) const {
    // Joining puts the divider only between blocks: one message gets none, and an empty
    // conversation gives an empty string.
    QStringList partes;
    for (const Bloco& b : _blocos(nomeDoUsuario))
        partes << b.autor + u'\n' + b.texto;
    return partes.join(u"\n\n---\n\n"_qs);
}

namespace historico_para_saida {

QCoro::Task<std::optional<HistoricoParaSaida>> lerHistoricoParaSaida(QString conta, QString id,
                                                                     LeitorDeMensagens lerMensagens,
                                                                     LeitorDeConversa lerConversa,
                                                                     std::function<bool()> valido) {
    // An empty `valido` counts as still valid.
    const auto segue = [&valido] { return !valido || valido(); };
    if (!lerConversa || !lerMensagens) co_return std::nullopt;
    auto lendoConversa = lerConversa(id);
    const std::optional<Conversation> conversa = co_await std::move(lendoConversa);
    // Asked again after each await, because the caller's situation can change while the coroutine
    // is suspended.
    if (!segue() || !conversa) co_return std::nullopt;
    const QString dono = conversa->conta.trimmed();
    // Both sides are trimmed and lower-cased, so owner " Ana" matches account "ana"; a mismatch
    // ends here, before any message is read.
    if (!dono.isEmpty() && dono.toLower() != conta.trimmed().toLower()) co_return std::nullopt;
    auto lendoMensagens = lerMensagens(id);
    QList<Message> mensagens = co_await std::move(lendoMensagens);
    if (!segue()) co_return std::nullopt;
    co_return HistoricoParaSaida{conversa->title, std::move(mensagens)};
}

} // namespace historico_para_saida
