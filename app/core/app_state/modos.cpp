// The chat modes of a conversation (ZU, code, plain chat), the question the empty screen
// asks about them, the engine notice shown over a conversation, the house engine and model
// a conversation keeps, and the in-place settings of the open conversation.

#include "core/app_state/app_state.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/pesquisa_internet.h"
#include "core/base/assincrono.h"
#include "core/conversas/modo_codigo.h"
#include "core/registros/ids.h"
#include "data/db.h"

QCoro::Task<> AppState::setZu() {
    if (!sessaoDaConta().podeZu()) co_return;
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

bool AppState::modoCodigoDe(const std::optional<Conversation>& conversa, const Zona& zona) const {
    Q_UNUSED(zona)
    if (!conversa) return false;
    if (conversa->zu) return false;
    if (!conversa->projeto.trimmed().isEmpty()) return true;
    return conversa->codigo;
}

QCoro::Task<> AppState::_acertarMotorDe(Conversation& conversa, std::optional<bool> modoCodigo) {
    const bool codigo = modoCodigo ? *modoCodigo : modoCodigoDe(conversa);
    const auto motor = motorDaCasaCorrigido(conversa.model, codigo);
    if (!motor) co_return;
    // The caller's copy changes before the first wait, so a turn that starts this
    // without waiting already asks the right engine; the reference is not used after.
    conversa.model = *motor;
    QString provedor = conversa.providerId;
    if (provedor.isEmpty()) {
        const auto ativo = activeProvider();
        provedor = ativo ? ativo->id : QString();
    }
    const QString id = conversa.id;
    co_await updateConversationModel(id, *motor, provedor);
}

QCoro::Task<> AppState::updateConversationModel(QString conversaId, QString modelo, QString provedorId) {
    auto lida = co_await Db::instance().getConversation(conversaId);
    if (!lida) co_return;
    lida->providerId = provedorId;
    lida->model = modelo;
    lida->updatedAt = app_state::nowMs();
    co_await Db::instance().upsertConversation(*lida);
    if (conversaAtual && conversaAtual->id == conversaId) {
        conversaAtual->providerId = provedorId;
        conversaAtual->model = modelo;
        conversaAtual->updatedAt = lida->updatedAt;
    }
    co_await refreshConversations();
    notificar();
    assincrono::soltar(_sincronizarModeloDaConversa(*lida), QStringLiteral("[modelo-sync] "));
}

QCoro::Task<> AppState::updateCurrent(AjustesDaAtual a) {
    if (!conversaAtual) co_return;
    Conversation& c = *conversaAtual;
    const bool motorMudou =
        (a.model && *a.model != c.model) ||
        ((!a.model || *a.model == c.model) && a.providerId && *a.providerId != c.providerId);
    if (a.model) c.model = *a.model;
    if (a.providerId) c.providerId = *a.providerId;
    if (a.thinking) c.thinking = *a.thinking;
    if (a.webMode) {
        const QString modo = app_state::modoWebNormalizado(*a.webMode);
        c.webMode = modo;
        c.web = modo != u"off";
    }
    // This operation never switches ZU mode off.
    if (a.zu && (!c.zu || *a.zu)) {
        c.zu = *a.zu;
        c.codigo = app_state::codigoCanonico(c.zu, c.projeto);
    }
    c.updatedAt = app_state::nowMs();
    const Conversation gravar = c;
    notificar();
    co_await Db::instance().upsertConversation(gravar);
    if (motorMudou)
        assincrono::soltar(_sincronizarModeloDaConversa(gravar), QStringLiteral("[modelo-sync] "));
}
