/*
 * Reloads the open conversation from the database after an outside change, checks after each read
 * that the result still applies, and publishes through mudarAtual only when something differs.
 */
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/servicos.h"
#include "data/db.h"

namespace {

// Same rows in the same order, each at the same update and status.
bool mesmasMensagens(const QList<Message>& a, const QList<Message>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id || a[i].updatedAt != b[i].updatedAt || a[i].status != b[i].status)
            return false;
    return true;
}

} // namespace

QCoro::Task<> ConversaAberta::recarregarConversaExterna(QString id) {
    const QString chave = _anfitriao.contaDasConversas();
    const QString contaId = _anfitriao.idDaConta();
    const qint64 geracao = _geracaoDaAbertura;
    // Compares with values taken before the first wait, so a change of account or a newer opening
    // during a read discards what was read.
    auto vale = [&] {
        return chave == _anfitriao.contaDasConversas() && contaId == _anfitriao.idDaConta() &&
               geracao == _geracaoDaAbertura;
    };
    auto aberta = [&] { return ehAberta(id) && !_anfitriao.conversaOcupada(id); };
    if (!aberta()) co_return;
    const std::optional<Conversation> salva = co_await servicos::db().getConversation(id);
    if (!vale() || !salva) co_return;
    const QString contaDaConversa = salva->conta.trimmed().toLower();
    // A stored conversation without an account passes; otherwise case and outer blanks are
    // ignored.
    if (!contaDaConversa.isEmpty() && contaDaConversa != chave.trimmed().toLower()) co_return;
    QList<Message> lidas = co_await servicos::db().listMessages(id);
    if (!vale() || !aberta()) co_return;
    // `_atual` can be dereferenced because aberta() has just held with no wait in between.
    if (_atual->updatedAt == salva->updatedAt && mesmasMensagens(_mensagens, lidas)) co_return;
    mudarAtual(*salva, std::move(lidas));
}
