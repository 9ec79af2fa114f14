// The chat modes of a conversation (ZU, code, plain chat), the question the empty screen
// asks about them, and the engine notice shown over a conversation.

#include "core/app_state/app_state.h"
#include "core/registros/ids.h"
#include "data/db.h"

QCoro::Task<> AppState::setZu() {
    if (!podeZu()) co_return;
    if (conversaAtual && !conversaAtual->zu && contextoMcpDe(conversaAtual) != ContextoMcp::chat)
        co_return; // a project or an SSH terminal never enters ZU mode here
    if (conversaAtual && !conversaAtual->zu && !mensagens.isEmpty()) co_return;
    const std::optional<QString> aberta = conversaAtual ? std::optional(conversaAtual->id) : std::nullopt;
    co_await limparMcpsDaConversa(conversaAtual);
    const std::optional<QString> agora = conversaAtual ? std::optional(conversaAtual->id) : std::nullopt;
    if (agora != aberta) co_return; // another conversation was opened meanwhile
    if (!conversaAtual) {
        co_await Store::instance().setDefaultZu(true);
        notificar();
        co_return;
    }
    conversaAtual->zu = true;
    notificar();
    // The one writer of the open conversation's settings stores it (and code mode follows).
    co_await updateCurrent({.zu = true});
}

QCoro::Task<> AppState::escolherZu() {
    if (!conversaAtual) co_await newConversation();
    co_await setZu();
}

QCoro::Task<> AppState::escolherCodar() {
    if (!conversaAtual) co_await newConversation();
    if (!conversaAtual) co_return;
    conversaAtual->codigo = true;
    conversaAtual->updatedAt = app_state::nowMs();
    co_await Db::instance().upsertConversation(*conversaAtual);
    co_await refreshConversations();
    notificar();
}

QCoro::Task<> AppState::escolherSoConversar() {
    modoEscolhido.insert(conversaAtual ? conversaAtual->id : QString());
    notificar();
    co_return;
}

bool AppState::precisaEscolherModo() const {
    if (!conversaAtual) return mensagens.isEmpty() && !modoEscolhido.contains(QString());
    const Conversation& c = *conversaAtual;
    if (!mensagens.isEmpty() || c.codigo || c.zu || !c.projeto.trimmed().isEmpty() || c.origem == u"sinapse")
        return false;
    return !modoEscolhido.contains(c.id);
}

std::optional<QString> AppState::avisoDoMotor(const std::optional<QString>& conversaId) const {
    if (!conversaId) return std::nullopt;
    const auto it = avisosDoMotor.constFind(*conversaId);
    if (it == avisosDoMotor.constEnd()) return std::nullopt;
    return *it;
}

void AppState::dispensarAvisoDoMotor(const QString& conversaId) {
    if (avisosDoMotor.remove(conversaId) > 0) notificar();
}
