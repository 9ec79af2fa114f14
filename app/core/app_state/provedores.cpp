// Provider profiles: the active one, a conversation's, saving and removing, model
// lists and account capabilities, and the reserve engine for conversations whose
// local engine went away.

#include "core/app_state/app_state.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "llm/registry.h"
#include "sync/zu_sync.h"

namespace {
// Compared with profile ids, while kCasa is compared with a profile's presetId; the two are not
// interchangeable.
constexpr auto kLocal = u"lumora-local";
constexpr auto kCasa = u"lumora";
} // namespace

namespace app_state {

// Returns the pair in the order zuSync, guestAccess. It touches no state, so the caller stores the
// result.
FlagsDaConta estadoDaContaAposSondagem(const QString& contaLocal, bool zuSync, bool guestAccess, bool daCasa,
                                       ResultadoDaSondagem resultado) {
    switch (resultado) {
    case ResultadoDaSondagem::disponivel:
        return {true, false};
    // A refusal switches sync off and decides guest access, first match winning: an existing guest
    // stays one, a profile outside the house never becomes one, and a house profile is a guest if
    // the local account is blank or ends with the guest suffix. Example: guestAccess false, daCasa
    // true and a blank account give {false, true}.
    case ResultadoDaSondagem::recusada: {
        bool convidado;
        if (guestAccess)
            convidado = true;
        else if (!daCasa)
            convidado = false;
        else if (!contaLocal.trimmed().isEmpty())
            convidado = contaLocal.trimmed().endsWith(Store::sufixoDeConvidado());
        else
            convidado = true;
        return {false, convidado};
    }
    case ResultadoDaSondagem::indisponivel:
        break;
    }
    // No answer proves nothing about the account, so both flags keep their previous values.
    return {zuSync, guestAccess};
}

} // namespace app_state

// The pointer goes into `provedores`, so a change to the list can invalidate it. Look the profile
// up again after a wait instead of keeping the pointer.
ProviderProfile* AppState::_perfilPorId(const QString& id) {
    for (ProviderProfile& p : provedores)
        if (p.id == id) return &p;
    return nullptr;
}

// An open conversation's provider wins over the stored choice. An id that matches no profile falls
// back to the first in the list, so the result is empty only when the list is.
std::optional<ProviderProfile> AppState::activeProvider() const {
    QString desejado;
    if (conversaAtual)
        desejado = conversaAtual->providerId;
    else if (Store::instance().preferenciasCarregadas())
        desejado = Store::instance().activeProviderId().value_or(QString());
    for (const ProviderProfile& p : provedores)
        if (p.id == desejado) return p;
    if (!provedores.isEmpty()) return provedores.first();
    return std::nullopt;
}

std::optional<ProviderProfile>
AppState::provedorDaConversa(const std::optional<Conversation>& conversa) const {
    const QString id = conversa ? conversa->providerId : QString();
    for (const ProviderProfile& p : provedores)
        if (p.id == id) return p;
    // This fallback looks at the open conversation first, which may differ from the one passed in.
    return activeProvider();
}

std::optional<ProviderProfile> AppState::provedorDaCasa() const {
    for (const ProviderProfile& p : provedores)
        if (p.presetId.value_or(QString()) == kCasa) return p;
    return std::nullopt;
}

bool AppState::ehDaCasa(const ProviderProfile& perfil) const {
    if (perfil.builtin) return true;
    const auto casa = provedorDaCasa();
    return casa && casa->id == perfil.id;
}

// Changes the stored choice only; while a conversation is open, activeProvider() keeps answering
// with that conversation's provider.
QCoro::Task<> AppState::setActiveProvider(QString id) {
    co_await Store::instance().setActiveProvider(id);
    notificar();
}

// Saves the list as it stands in memory. A failed save throws before listeners are notified, and
// the in-memory changes stay.
QCoro::Task<> AppState::salvarProvedores() {
    const bool ok = co_await Store::instance().saveProviders(provedores);
    if (!ok) throw ErroDeEstado(idioma::t(QStringLiteral("Não consegui salvar os provedores.")));
    notificar();
}

QCoro::Task<> AppState::saveProvider(ProviderProfile perfil, std::optional<QString> apiKey) {
    // The key reaches the vault before the list names the profile: a vault that does not
    // answer leaves nothing stored, never a saved profile whose key was lost.
    if (apiKey) {
        const QString chave = apiKey->trimmed();
        const QString id = perfil.id;
        // A blank key deletes the stored one, while an absent `apiKey` skips this block and leaves
        // the vault as it was.
        if (chave.isEmpty())
            co_await Store::instance().deleteKey(id);
        else
            co_await Store::instance().writeKey(id, chave);
    }
    // Looked up after the key wait, so the pointer is fresh when it is written through.
    if (ProviderProfile* existente = _perfilPorId(perfil.id))
        *existente = perfil;
    else
        provedores.append(perfil);
    const bool ok = co_await Store::instance().saveProviders(provedores);
    if (!ok) throw ErroDeEstado(idioma::t(QStringLiteral("Não consegui salvar os provedores.")));
    // Only fills an empty choice: the first profile saved becomes active, later ones don't
    // displace it.
    if (!Store::instance().activeProviderId()) co_await Store::instance().setActiveProvider(perfil.id);
    notificar();

    if (perfil.zuSync) {
        const bool tempoReal = Store::instance().tempoReal();
        if (Store::instance().autoSync() && !sincronizando) {
            // The state comes in as a parameter, not a capture: the coroutine outlives this lambda
            // object, and captures would die with it, while parameters live in the coroutine
            // frame. The steps run in sequence, with the account loaded first and the live events
            // connected last.
            auto cadeia = [](AppState* estado) -> QCoro::Task<> {
                co_await estado->sessaoDaConta().carregarContaPeloGancho(true);
                co_await estado->sincronizarMcps();
                if (estado->_sincronizarGancho) co_await estado->_sincronizarGancho(2);
                co_await estado->sessaoDaConta().ligarEventosPeloGancho();
            };
            // Not awaited, so saving the profile finishes without waiting for the whole chain.
            assincrono::soltar(cadeia(this), QStringLiteral("[conta] "));
        } else if (tempoReal) {
            assincrono::soltar(_sessaoDaConta->ligarEventosPeloGancho(), QStringLiteral("[tempo-real] "));
        }
    }
}

QCoro::Task<> AppState::removeProvider(QString id) {
    provedores.removeIf([&](const ProviderProfile& p) { return p.id == id; });
    // The list is saved before the key is deleted; if the save fails, the exception leaves the key
    // in the vault.
    const bool ok = co_await Store::instance().saveProviders(provedores);
    if (!ok) throw ErroDeEstado(idioma::t(QStringLiteral("Não consegui salvar os provedores.")));
    try {
        co_await Store::instance().deleteKey(id);
    } catch (...) {
        // The profile is gone; a key the vault kept is harmless.
    }
    notificar();
}

QCoro::Task<QStringList> AppState::fetchModels(ProviderProfile perfil) {
    const QString chave = co_await keyOf(perfil.id);
    auto transporte = registry::transportFor(perfil);
    const QStringList modelos = co_await transporte->models(chave, perfil);
    perfil.models = modelos;
    co_await detectarCapacidades(perfil, chave);
    // A profile not in the list, such as one still being filled in, is not added here; its caller
    // still gets the model names.
    if (ProviderProfile* guardado = _perfilPorId(perfil.id)) *guardado = perfil;
    co_await salvarProvedores();
    if (perfil.zuSync && Store::instance().tempoReal())
        assincrono::soltar(_sessaoDaConta->ligarEventosPeloGancho(), QStringLiteral("[tempo-real] "));
    co_return modelos;
}

QCoro::Task<app_state::ResultadoDaSondagem> AppState::_sondarConta(QString baseUrl, QString chave) {
    const ZeViru cliente(baseUrl, chave, 20'000);
    const ZuContaDisponibilidade d = co_await cliente.sondarConta();
    switch (d) {
    case ZuContaDisponibilidade::disponivel:
        co_return app_state::ResultadoDaSondagem::disponivel;
    case ZuContaDisponibilidade::recusada:
        co_return app_state::ResultadoDaSondagem::recusada;
    case ZuContaDisponibilidade::indisponivel:
        break;
    }
    co_return app_state::ResultadoDaSondagem::indisponivel;
}

// Changes the caller's profile in place and saves nothing. The reference is used after the probe's
// wait, so the profile must outlive this task.
QCoro::Task<> AppState::detectarCapacidades(ProviderProfile& perfil, QString chave) {
    // Without an openai-kind profile and a key there is nothing to probe: sync goes off and guest
    // access is left alone.
    if (perfil.kind != ProviderKind::openai || chave.isEmpty()) {
        perfil.zuSync = false;
        co_return;
    }
    const bool daCasa = ehDaCasa(perfil);
    const QString id = perfil.id;
    const auto resultado = co_await _sondarConta(perfil.baseUrl, chave);
    const QString contaLocal = Store::instance().contaLocal();
    const auto flags = app_state::estadoDaContaAposSondagem(contaLocal, perfil.zuSync, perfil.guestAccess,
                                                            daCasa, resultado);
    perfil.zuSync = flags.zuSync;
    perfil.guestAccess = flags.guestAccess;
    // These abilities are only switched on here; losing guest access does not switch them off.
    if (perfil.guestAccess && daCasa) {
        perfil.supportsWeb = true;
        perfil.supportsImageGeneration = true;
    }
    Q_UNUSED(id)
}

QCoro::Task<> AppState::revisarCapacidades() {
    bool mudou = false;
    // By id: the list may change while a probe waits.
    QStringList ids;
    for (const ProviderProfile& p : provedores)
        if (p.kind == ProviderKind::openai) ids << p.id;
    for (const QString& id : ids) {
        const QString chave = co_await keyOf(id);
        ProviderProfile* atual = _perfilPorId(id);
        if (!atual || chave.isEmpty()) continue;
        // The probe works on a copy because the list may change during the wait and leave `atual`
        // dangling.
        ProviderProfile copia = *atual;
        const auto antes =
            std::tuple(copia.zuSync, copia.guestAccess, copia.supportsWeb, copia.supportsImageGeneration);
        co_await detectarCapacidades(copia, chave);
        const auto depois =
            std::tuple(copia.zuSync, copia.guestAccess, copia.supportsWeb, copia.supportsImageGeneration);
        if (antes == depois) continue;
        // Found again by id, and only the four probed fields are copied, so other edits made
        // during the probe survive and a removed profile is not brought back.
        if (ProviderProfile* ainda = _perfilPorId(id)) {
            ainda->zuSync = copia.zuSync;
            ainda->guestAccess = copia.guestAccess;
            ainda->supportsWeb = copia.supportsWeb;
            ainda->supportsImageGeneration = copia.supportsImageGeneration;
            mudou = true;
        }
    }
    if (mudou) co_await salvarProvedores();
}

// Preference order: the house profile, then the stored active one, then the first usable in the
// list. Example: with no house profile, an active A with a blank model and a usable B, the answer
// is B.
std::optional<ProviderProfile> AppState::motorDeReserva() const {
    // A blank model rules a profile out because _realocarConversa copies the model into the
    // conversation.
    auto utilizavel = [](const ProviderProfile& p) {
        return !provedoresQueSaemDoAr.contains(p.id) && p.id != kLocal && !p.model.trimmed().isEmpty();
    };
    for (const ProviderProfile& p : provedores)
        if (p.presetId.value_or(QString()) == kCasa && utilizavel(p)) return p;
    const auto ativo =
        Store::instance().preferenciasCarregadas() ? Store::instance().activeProviderId() : std::nullopt;
    if (ativo)
        for (const ProviderProfile& p : provedores)
            if (p.id == *ativo) {
                if (utilizavel(p)) return p;
                break;
            }
    for (const ProviderProfile& p : provedores)
        if (utilizavel(p)) return p;
    return std::nullopt;
}

// True only when the provider is one of those going away and its profile is no longer listed;
// while the profile remains, the conversation still has its engine.
bool AppState::conversaSemMotor(const std::optional<Conversation>& conversa) const {
    if (!conversa || !provedoresQueSaemDoAr.contains(conversa->providerId)) return false;
    for (const ProviderProfile& p : provedores)
        if (p.id == conversa->providerId) return false;
    return true;
}

QCoro::Task<bool> AppState::_realocarConversa(Conversation conversa, QString avisoDaCasa,
                                              QString avisoSemMotor) {
    const auto reserva = motorDeReserva();
    // With no reserve the conversation keeps its provider; only the notice is recorded, and false
    // keeps it out of the caller's count.
    if (!reserva) {
        avisosDoMotor.insert(conversa.id, avisoSemMotor);
        co_return false;
    }
    // The same conversation can exist as the parameter, the open one and a list entry; all are
    // moved before the first wait, so the screen and the list agree.
    auto mover = [&](Conversation& c) {
        if (c.id != conversa.id) return;
        c.providerId = reserva->id;
        c.model = reserva->model;
    };
    mover(conversa);
    if (conversaAtual) mover(*conversaAtual);
    for (Conversation& c : conversas)
        mover(c);
    avisosDoMotor.insert(conversa.id,
                         reserva->presetId.value_or(QString()) == kCasa
                             ? avisoDaCasa
                             : idioma::t(QStringLiteral("IA local desligada — continuando em {nome}."))
                                   .replace(QStringLiteral("{nome}"), reserva->name));
    // The stored record is read again and only its provider and model change, so the in-memory
    // copy doesn't overwrite its other fields. That copy is written only if nothing is stored.
    auto guardada = co_await Db::instance().getConversation(conversa.id);
    Conversation gravar = guardada.value_or(conversa);
    gravar.providerId = reserva->id;
    gravar.model = reserva->model;
    co_await Db::instance().upsertConversation(gravar);
    co_return true;
}

QCoro::Task<int> AppState::realocarConversasDoProvedor(QString avisoDaCasa, QString avisoSemMotor) {
    // Targets are copied out first, since each move rewrites `conversas` and waits. Example: local
    // c1, c1 and c2 in the list plus an open local c3 give three targets, and the result is 3 with
    // a reserve or 0 without.
    QList<Conversation> alvo;
    QSet<QString> vistos;
    for (const Conversation& c : conversas) {
        if (c.providerId != kLocal || vistos.contains(c.id)) continue;
        vistos.insert(c.id);
        // The open conversation's own copy is preferred to its list entry.
        alvo.append(conversaAtual && conversaAtual->id == c.id ? *conversaAtual : c);
    }
    if (conversaAtual && conversaAtual->providerId == kLocal && !vistos.contains(conversaAtual->id))
        alvo.append(*conversaAtual);
    int movidas = 0;
    for (const Conversation& c : alvo) {
        const bool movida = co_await _realocarConversa(c, avisoDaCasa, avisoSemMotor);
        if (movida) ++movidas;
    }
    notificar();
    co_return movidas;
}

// A session key wins over the vault. A missing key and a failed read both give an empty string,
// which callers treat as having no key.
QCoro::Task<QString> AppState::keyOf(QString idDoPerfil) {
    if (auto it = chavesDaSessao.constFind(idDoPerfil); it != chavesDaSessao.constEnd()) co_return *it;
    std::optional<QString> guardada;
    try {
        guardada = co_await Store::instance().readKey(idDoPerfil);
    } catch (...) {
        guardada.reset();
    }
    co_return guardada.value_or(QString());
}

// The first profile in list order with sync on wins, so the order matters when several have it.
std::optional<ProviderProfile> AppState::syncProvider() const {
    for (const ProviderProfile& p : provedores)
        if (p.zuSync) return p;
    return std::nullopt;
}
