// The chat modes of a conversation (ZU, code, plain chat), the question the empty screen
// asks about them, the engine notice shown over a conversation, the house engine and model
// a conversation keeps, and the in-place settings of the open conversation.

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/ajustes/pesquisa_internet.h"
#include "core/app_state/servicos.h"
#include "core/base/assincrono.h"
#include "core/conversas/modo_codigo.h"
#include "core/projetos/projeto.h"
#include "core/registros/ids.h"
#include "data/db.h"
#include "data/store.h"

// Puts the open conversation, or the default when none is open, in ZU mode. A conversation outside
// ZU is accepted only while it is empty and has no project or SSH terminal. One already in ZU
// passes both checks and is stored again.
QCoro::Task<> AjustesDaConversa::definirZu() {
    if (!_anfitriao.podeZu()) co_return;
    const std::optional<Conversation> antes = _anfitriao.conversaAberta();
    if (antes && !antes->zu && contextoMcpDe(antes) != ContextoMcp::chat)
        co_return; // a project or an SSH terminal never enters ZU mode here
    if (antes && !antes->zu && !_anfitriao.mensagensAbertas().isEmpty()) co_return;
    // The id is kept to compare after the wait below, during which the person can open something
    // else.
    const std::optional<QString> aberta = antes ? std::optional(antes->id) : std::nullopt;
    co_await limparMcpsDaConversa(antes);
    const std::optional<Conversation> depois = _anfitriao.conversaAberta();
    const std::optional<QString> agora = depois ? std::optional(depois->id) : std::nullopt;
    if (agora != aberta) co_return; // another conversation was opened meanwhile
    if (!depois) {
        co_await servicos::store().setDefaultZu(true);
        Q_EMIT mudou();
        co_return;
    }
    // The open copy changes at once so the screen follows, and the write comes after.
    _anfitriao.mudarConversaAberta(depois->id, [](Conversation& c) { c.zu = true; });
    Q_EMIT mudou();
    // The one writer of the open conversation's settings stores it (and code mode follows).
    co_await atualizarAtual({.zu = true});
}

QCoro::Task<> AjustesDaConversa::escolherZu() {
    if (!_anfitriao.conversaAberta()) co_await _anfitriao.novaConversa();
    co_await definirZu();
}

QCoro::Task<> AjustesDaConversa::escolherCodar() {
    if (!_anfitriao.conversaAberta()) co_await _anfitriao.novaConversa();
    // Read again after novaConversa, since the copy taken before would lack the new conversation;
    // if still none is open, there is nothing to mark.
    std::optional<Conversation> aberta = _anfitriao.conversaAberta();
    if (!aberta) co_return;
    aberta->codigo = true;
    aberta->updatedAt = app_state::nowMs();
    const Conversation gravar = *aberta;
    _anfitriao.mudarConversaAberta(gravar.id, [&gravar](Conversation& c) { c = gravar; });
    co_await servicos::db().upsertConversation(gravar);
    co_await _anfitriao.recarregarConversas();
    Q_EMIT mudou();
}

QCoro::Task<> AjustesDaConversa::escolherSoConversar() {
    const std::optional<Conversation> aberta = _anfitriao.conversaAberta();
    // Plain chat has no flag of its own in the conversation. The choice lives only in this set,
    // under the empty key when no conversation is open.
    _modoEscolhido.insert(aberta ? aberta->id : QString());
    Q_EMIT mudou();
    // Nothing is awaited here; this co_return is what makes the function a coroutine.
    co_return;
}

// The question is shown only while nothing has answered it: a message, code or ZU mode, a project,
// the origem "sinapse" or a mark in _modoEscolhido each settles it.
bool AjustesDaConversa::precisaEscolherModo() const {
    const std::optional<Conversation> aberta = _anfitriao.conversaAberta();
    if (!aberta) return _anfitriao.mensagensAbertas().isEmpty() && !_modoEscolhido.contains(QString());
    const Conversation& c = *aberta;
    if (!_anfitriao.mensagensAbertas().isEmpty() || c.codigo || c.zu || !c.projeto.trimmed().isEmpty() ||
        c.origem == u"sinapse")
        return false;
    return !_modoEscolhido.contains(c.id);
}

// Emits only for a new mark, so repeated calls cause no needless refresh.
void AjustesDaConversa::marcarModoEscolhido(const QString& chave) {
    if (_modoEscolhido.contains(chave)) return;
    _modoEscolhido.insert(chave);
    Q_EMIT mudou();
}

void AjustesDaConversa::esquecerModoEscolhido(const QString& chave) {
    if (_modoEscolhido.remove(chave)) Q_EMIT mudou();
}

std::optional<QString> AjustesDaConversa::avisoDoMotor(const std::optional<QString>& conversaId) const {
    if (!conversaId) return std::nullopt;
    const auto it = _avisosDoMotor.constFind(*conversaId);
    if (it == _avisosDoMotor.constEnd()) return std::nullopt;
    return *it;
}

void AjustesDaConversa::mostrarAvisoDoMotor(const QString& conversaId, const QString& texto) {
    const auto it = _avisosDoMotor.constFind(conversaId);
    // The same text again is not a change. This keeps a notice repeated on each turn from
    // refreshing the screen.
    if (it != _avisosDoMotor.constEnd() && *it == texto) return;
    _avisosDoMotor.insert(conversaId, texto);
    Q_EMIT mudou();
}

void AjustesDaConversa::dispensarAvisoDoMotor(const QString& conversaId) {
    if (_avisosDoMotor.remove(conversaId) > 0) Q_EMIT mudou();
}

bool AjustesDaConversa::modoCodigoDe(const std::optional<Conversation>& conversa, const Zona& zona) const {
    Q_UNUSED(zona)
    if (!conversa) return false;
    // ZU comes before the stored code flag, and a project comes before it too. The flag decides
    // only without a project: projeto "  " with codigo true gives true.
    if (conversa->zu) return false;
    // A project gives code mode; a chat folder groups a plain chat and gives none.
    if (!conversa->projeto.trimmed().isEmpty())
        return app_state::codigoCanonico(false, conversa->projeto, servicos::store(), servicos::projetos());
    return conversa->codigo;
}

// Replaces the model when motorDaCasaCorrigido names another one for the current mode, and stores
// it. The mode given by the caller wins over the one read from the conversation.
QCoro::Task<> AjustesDaConversa::acertarMotorDe(Conversation& conversa, std::optional<bool> modoCodigo) {
    const bool codigo = modoCodigo ? *modoCodigo : modoCodigoDe(conversa);
    const auto motor = _anfitriao.motorDaCasaCorrigido(conversa.model, codigo);
    if (!motor) co_return;
    // The caller's copy changes before the first wait, so a turn that starts this
    // without waiting already asks the right engine; the reference is not used after.
    conversa.model = *motor;
    QString provedor = conversa.providerId;
    // A conversation without its own provider gets the active one written into its row, so the
    // corrected model is stored with a provider whenever one is active.
    if (provedor.isEmpty()) {
        const auto ativo = _anfitriao.provedorAtivo();
        provedor = ativo ? ativo->id : QString();
    }
    const QString id = conversa.id;
    co_await atualizarModeloDaConversa(id, *motor, provedor);
}

// Reads the row afresh and changes only provider, model and time, so edits stored meanwhile in
// other fields survive. A conversation that no longer exists is not created again.
QCoro::Task<> AjustesDaConversa::atualizarModeloDaConversa(QString conversaId, QString modelo,
                                                           QString provedorId) {
    auto lida = co_await servicos::db().getConversation(conversaId);
    if (!lida) co_return;
    lida->providerId = provedorId;
    lida->model = modelo;
    lida->updatedAt = app_state::nowMs();
    co_await servicos::db().upsertConversation(*lida);
    const qint64 quando = lida->updatedAt;
    // Only these fields are set, with the row's own timestamp, so other changes in the open copy
    // are not lost.
    _anfitriao.mudarConversaAberta(conversaId, [&](Conversation& c) {
        c.providerId = provedorId;
        c.model = modelo;
        c.updatedAt = quando;
    });
    co_await _anfitriao.recarregarConversas();
    Q_EMIT mudou();
    assincrono::soltar(_anfitriao.sincronizarModeloDaConversa(*lida), QStringLiteral("[modelo-sync] "));
}

// Applies the given fields to the open conversation; absent ones keep their value. Screen first,
// database second, and account sync last without waiting.
QCoro::Task<> AjustesDaConversa::atualizarAtual(AjustesDaAtual a) {
    std::optional<Conversation> aberta = _anfitriao.conversaAberta();
    if (!aberta) co_return;
    Conversation& c = *aberta;
    // Worked out before the fields are overwritten below, or the comparison would find no
    // difference. With model "a" and provider "x", passing "a" and "y" gives true; passing "a" and
    // "x" gives false.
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
        c.codigo = app_state::codigoCanonico(c.zu, c.projeto, servicos::store(), servicos::projetos());
    }
    c.updatedAt = app_state::nowMs();
    // A fixed snapshot: the same values go to the open copy, the database and the sync, even if
    // another conversation is opened during the write.
    const Conversation gravar = c;
    _anfitriao.mudarConversaAberta(gravar.id, [&gravar](Conversation& x) { x = gravar; });
    Q_EMIT mudou();
    co_await servicos::db().upsertConversation(gravar);
    if (motorMudou)
        assincrono::soltar(_anfitriao.sincronizarModeloDaConversa(gravar), QStringLiteral("[modelo-sync] "));
}
