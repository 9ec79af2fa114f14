/*
 * Brings the open conversation in line with its database row. The row is read first and its
 * messages second, and after each wait the account and the opening generation must still be those
 * seen at the start. State is replaced and listeners notified only when the row's stamp or the
 * messages differ.
 */
#include "core/app_state/app_state.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "data/db.h"

namespace {

// Same rows in the same order, each at the same update and status.
bool mesmasMensagens(const QList<Message>& a, const QList<Message>& b) {
    // Equal sizes are settled first, so the loop can index both lists.
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id || a[i].updatedAt != b[i].updatedAt || a[i].status != b[i].status)
            return false;
    return true;
}

} // namespace

QCoro::Task<> AppState::recarregarConversaExterna(QString id) {
    const QString chave = sessaoDaConta().contaDasConversas();
    const QString contaId = sessaoDaConta().idDaConta();
    const qint64 geracao = geracaoDaAbertura;
    auto vale = [&] {
        return chave == sessaoDaConta().contaDasConversas() && contaId == sessaoDaConta().idDaConta() &&
               geracao == geracaoDaAbertura;
    };
    // A busy conversation counts as not open, so a running turn keeps its messages.
    auto aberta = [&] { return conversaAtual && conversaAtual->id == id && !_conversaOcupada(id); };
    if (!aberta()) co_return;
    const std::optional<Conversation> salva = co_await Db::instance().getConversation(id);
    if (!vale() || !salva) co_return;
    const QString contaDaConversa = salva->conta.trimmed().toLower();
    // A row without an account is accepted.
    if (!contaDaConversa.isEmpty() && contaDaConversa != chave.trimmed().toLower()) co_return;
    QList<Message> lidas = co_await Db::instance().listMessages(id);
    if (!vale() || !aberta()) co_return;
    if (conversaAtual->updatedAt == salva->updatedAt && mesmasMensagens(mensagens, lidas)) co_return;
    conversaAtual = salva;
    mensagens = std::move(lidas);
    notificar();
}
