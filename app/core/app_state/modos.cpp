// The chat modes of a conversation (ZU, code, plain chat), the question the empty screen
// asks about them, the engine notice shown over a conversation, the house engine and model
// a conversation keeps, and the in-place settings of the open conversation.

#include "core/app_state/app_state.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/pesquisa_internet.h"
#include "core/base/assincrono.h"
#include "core/conversas/modo_codigo.h"
#include "core/registros/ids.h"
#include "data/db.h"

QCoro::Task<> AppState::setZu() {
    if (!podeZu()) co_return;
    const std::optional<Conversation>& atual = conversaAberta().atual();
    if (atual && !atual->zu && contextoMcpDe(atual) != ContextoMcp::chat)
        co_return; // a project or an SSH terminal never enters ZU mode here
    if (atual && !atual->zu && !conversaAberta().mensagens().isEmpty()) co_return;
    const std::optional<QString> aberta = atual ? std::optional(atual->id) : std::nullopt;
    co_await limparMcpsDaConversa(atual);
    const std::optional<QString> agora = atual ? std::optional(atual->id) : std::nullopt;
    if (agora != aberta) co_return; // another conversation was opened meanwhile
    if (!atual) {
        co_await Store::instance().setDefaultZu(true);
        notificar();
        co_return;
    }
    conversaAberta().editarAtual(atual->id, [](Conversation& c) { c.zu = true; });
    // The one writer of the open conversation's settings stores it (and code mode follows).
    co_await updateCurrent({.zu = true});
}

QCoro::Task<> AppState::escolherZu() {
    if (!conversaAberta().atual()) co_await conversaAberta().newConversation();
    co_await setZu();
}

QCoro::Task<> AppState::escolherCodar() {
    ConversaAberta& aberta = conversaAberta();
    if (!aberta.atual()) co_await aberta.newConversation();
    if (!aberta.atual()) co_return;
    aberta.editarAtual(aberta.atual()->id, [](Conversation& c) {
        c.codigo = true;
        c.updatedAt = app_state::nowMs();
    });
    co_await Db::instance().upsertConversation(*aberta.atual());
    co_await refreshConversations();
    notificar();
}

QCoro::Task<> AppState::escolherSoConversar() {
    modoEscolhido.insert(conversaAberta().idAberto().value_or(QString()));
    notificar();
    co_return;
}

bool AppState::modoCodigo() const {
    return modoCodigoDe(conversaAberta().atual());
}

bool AppState::precisaEscolherModo() const {
    const ConversaAberta& aberta = conversaAberta();
    if (!aberta.atual()) return aberta.mensagens().isEmpty() && !modoEscolhido.contains(QString());
    const Conversation& c = *aberta.atual();
    if (!aberta.mensagens().isEmpty() || c.codigo || c.zu || !c.projeto.trimmed().isEmpty() ||
        c.origem == u"sinapse")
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
    conversaAberta().editarAtual(conversaId, [&](Conversation& c) {
        c.providerId = provedorId;
        c.model = modelo;
        c.updatedAt = lida->updatedAt;
    });
    co_await refreshConversations();
    notificar();
    assincrono::soltar(_sincronizarModeloDaConversa(*lida), QStringLiteral("[modelo-sync] "));
}

QCoro::Task<> AppState::updateCurrent(AjustesDaAtual a) {
    if (!conversaAberta().atual()) co_return;
    Conversation c = *conversaAberta().atual();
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
    conversaAberta().mudarAtual(c);
    co_await Db::instance().upsertConversation(gravar);
    if (motorMudou)
        assincrono::soltar(_sincronizarModeloDaConversa(gravar), QStringLiteral("[modelo-sync] "));
}
