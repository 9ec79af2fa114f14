// Provider profiles: the active one, a conversation's, saving and removing, model
// lists and account capabilities, and the reserve engine for conversations whose
// local engine went away.

#include "core/app_state/provedores/provedores.h"

#include "core/app_state/servicos.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "data/store.h"
#include "llm/registry.h"
#include "sync/zu_sync.h"

#include <QPointer>
#include <algorithm>

namespace {
// A profile id: it is compared with p.id and with a conversation's providerId.
constexpr auto kLocal = u"lumora-local";
// A preset id, compared with presetId. A house profile may carry any profile id, so the two
// constants are not interchangeable.
constexpr auto kCasa = u"lumora";

// Profiles have no comparison of their own; their stored form holds every field.
bool mesmoPerfil(const ProviderProfile& a, const ProviderProfile& b) {
    return a.toJson() == b.toJson();
}
} // namespace

namespace app_state {

// Works on values alone, so the outcome depends only on the arguments. A probe that got no verdict
// changes nothing: {true, false} stays {true, false}. An available account gives {true, false}
// whatever the flags were before.
FlagsDaConta estadoDaContaAposSondagem(const QString& contaLocal, bool zuSync, bool guestAccess, bool daCasa,
                                       ResultadoDaSondagem resultado) {
    switch (resultado) {
    case ResultadoDaSondagem::disponivel:
        return {true, false};
    // A refusal turns sync off and then decides whether the person is a guest; the order of the
    // tests matters. A guest stays a guest, and a profile outside the house cannot become one. For
    // the house, a local account name decides by its suffix, and a blank name counts as guest.
    // Example: zuSync true, guestAccess false, daCasa true and contaLocal "  " gives {false,
    // true}; with daCasa false the same input gives {false, false}.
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
    return {zuSync, guestAccess};
}

} // namespace app_state

Provedores::Provedores(AnfitriaoDosProvedores& anfitriao, QObject* pai)
    : QObject(pai), _anfitriao(anfitriao) {}

void Provedores::definirProvedores(QList<ProviderProfile> lista) {
    // Compared before the move, because lista's content cannot be relied on after it. Order and
    // length count too: the same profiles in another order are a change and emit mudou.
    const bool iguais =
        std::equal(lista.cbegin(), lista.cend(), _provedores.cbegin(), _provedores.cend(), mesmoPerfil);
    _provedores = std::move(lista);
    if (!iguais) Q_EMIT mudou();
}

void Provedores::substituirPerfil(const ProviderProfile& perfil) {
    // An id that is not in the list is ignored, not appended; salvarProvedor is the method that
    // adds.
    ProviderProfile* atual = _perfilPorId(perfil.id);
    if (!atual || mesmoPerfil(*atual, perfil)) return;
    *atual = perfil;
    Q_EMIT mudou();
}

void Provedores::guardarChaveDaSessao(const QString& idDoPerfil, const QString& chave) {
    // Nothing shown depends on a key.
    _chavesDaSessao.insert(idDoPerfil, chave);
}

void Provedores::esquecerChaveDaSessao(const QString& idDoPerfil) {
    _chavesDaSessao.remove(idDoPerfil);
}

void Provedores::marcarQueSaiDoAr(const QString& idDoPerfil) {
    if (_provedoresQueSaemDoAr.contains(idDoPerfil)) return;
    _provedoresQueSaemDoAr.insert(idDoPerfil);
    Q_EMIT mudou();
}

// The pointer leads into _provedores itself, so a write through it edits the list. It holds only
// until the list changes, which can happen during any co_await: look the profile up again after a
// wait instead of keeping it. An unknown id gives nullptr.
ProviderProfile* Provedores::_perfilPorId(const QString& id) {
    for (ProviderProfile& p : _provedores)
        if (p.id == id) return &p;
    return nullptr;
}

// The open conversation decides before the stored preference. If its providerId matches no
// profile, the preference is not consulted and the first profile of the list is the answer. The
// same fallback serves while the preferences are not loaded, so the result is empty only when the
// list is.
std::optional<ProviderProfile> Provedores::provedorAtivo() const {
    QString desejado;
    if (const auto aberta = _anfitriao.conversaAberta())
        desejado = aberta->providerId;
    else if (servicos::store().preferenciasCarregadas())
        desejado = servicos::store().activeProviderId().value_or(QString());
    for (const ProviderProfile& p : _provedores)
        if (p.id == desejado) return p;
    if (!_provedores.isEmpty()) return _provedores.first();
    return std::nullopt;
}

std::optional<ProviderProfile>
Provedores::provedorDaConversa(const std::optional<Conversation>& conversa) const {
    const QString id = conversa ? conversa->providerId : QString();
    for (const ProviderProfile& p : _provedores)
        if (p.id == id) return p;
    // No conversation, or one whose profile left the list, falls back to the active profile.
    return provedorAtivo();
}

std::optional<ProviderProfile> Provedores::provedorDaCasa() const {
    for (const ProviderProfile& p : _provedores)
        if (p.presetId.value_or(QString()) == kCasa) return p;
    return std::nullopt;
}

// Built-in profiles belong to the house, and so does the first one with the house preset. A second
// profile with that preset that is not built in does not count, because the ids are compared.
bool Provedores::ehDaCasa(const ProviderProfile& perfil) const {
    if (perfil.builtin) return true;
    const auto casa = provedorDaCasa();
    return casa && casa->id == perfil.id;
}

QCoro::Task<> Provedores::definirProvedorAtivo(QString id) {
    // The pattern used across this class: the guard turns null if the object is destroyed during
    // the wait, and members or signals are touched only after testing it.
    QPointer<Provedores> eu(this);
    co_await servicos::store().definirProvedorAtivo(id);
    if (eu) Q_EMIT mudou();
}

QCoro::Task<> Provedores::salvarProvedores() {
    QPointer<Provedores> eu(this);
    const bool ok = co_await servicos::store().saveProviders(_provedores);
    // The failure leaves as an exception with a translated message, so callers that go on after
    // this co_await know the list was stored.
    if (!ok) throw ErroDeEstado(idioma::t(QStringLiteral("Não consegui salvar os provedores.")));
    if (eu) Q_EMIT mudou();
}

QCoro::Task<> Provedores::salvarProvedor(ProviderProfile perfil, std::optional<QString> apiKey) {
    QPointer<Provedores> eu(this);
    // The key reaches the vault before the list names the profile: a vault that does not
    // answer leaves nothing stored, never a saved profile whose key was lost.
    if (apiKey) {
        // An absent key leaves the vault as it is, a blank one deletes the stored key, and any
        // other text is stored trimmed. So a profile can be edited without typing its key again.
        const QString chave = apiKey->trimmed();
        const QString id = perfil.id;
        if (chave.isEmpty())
            co_await servicos::store().deleteKey(id);
        else
            co_await servicos::store().writeKey(id, chave);
        if (!eu) co_return;
    }
    if (ProviderProfile* existente = _perfilPorId(perfil.id))
        *existente = perfil;
    else
        _provedores.append(perfil);
    const bool ok = co_await servicos::store().saveProviders(_provedores);
    if (!ok) throw ErroDeEstado(idioma::t(QStringLiteral("Não consegui salvar os provedores.")));
    // With no active provider chosen yet, the profile just saved becomes the active one; later
    // saves leave the choice alone.
    if (!servicos::store().activeProviderId()) co_await servicos::store().definirProvedorAtivo(perfil.id);
    if (!eu) co_return;
    Q_EMIT mudou();

    if (perfil.zuSync) {
        const bool tempoReal = servicos::store().tempoReal();
        // With automatic sync on and none running, the whole chain starts, in sequence: account,
        // MCPs, conversations, then live events. Otherwise, including when a sync is already
        // running, only the live events are started, and only if real time is on. Neither is
        // awaited, so saving returns without waiting for the network.
        if (servicos::store().autoSync() && !_anfitriao.sincronizando()) {
            // The host outlives this service, so the chain holds it, not the service.
            auto cadeia = [](AnfitriaoDosProvedores* anfitriao) -> QCoro::Task<> {
                co_await anfitriao->carregarConta(true);
                co_await anfitriao->sincronizarMcps();
                co_await anfitriao->sincronizar(2);
                co_await anfitriao->ligarEventos();
            };
            assincrono::soltar(cadeia(&_anfitriao), QStringLiteral("[conta] "));
        } else if (tempoReal) {
            assincrono::soltar(_anfitriao.ligarEventos(), QStringLiteral("[tempo-real] "));
        }
    }
}

QCoro::Task<> Provedores::removerProvedor(QString id) {
    QPointer<Provedores> eu(this);
    // The key goes first: a vault that keeps it keeps the profile too (CofreIndisponivel),
    // never a removed profile whose key stays behind.
    co_await servicos::store().deleteKey(id);
    if (!eu) co_return;
    _provedores.removeIf([&](const ProviderProfile& p) { return p.id == id; });
    const bool ok = co_await servicos::store().saveProviders(_provedores);
    if (!ok) throw ErroDeEstado(idioma::t(QStringLiteral("Não consegui salvar os provedores.")));
    if (eu) Q_EMIT mudou();
}

QCoro::Task<> Provedores::recarregarConta() {
    // Nothing of this service is read after the wait.
    co_await _anfitriao.carregarConta(true);
}

// Works on its own copy of the profile: key, model list, capabilities, then the write back to the
// list by id. An exception from the vault or the transport leaves before anything is written. The
// models are returned even if this object goes away after they arrive.
QCoro::Task<QStringList> Provedores::buscarModelos(ProviderProfile perfil) {
    QPointer<Provedores> eu(this);
    const QString chave = co_await chaveDoPerfil(perfil.id);
    if (!eu) co_return {};
    auto transporte = registry::transportFor(perfil);
    const QStringList modelos = co_await transporte->models(chave, perfil);
    if (!eu) co_return modelos;
    perfil.models = modelos;
    co_await detectarCapacidades(perfil, chave);
    if (!eu) co_return modelos;
    // A profile that is not in the list, such as one not saved yet, is not added here; its models
    // still reach the caller.
    if (ProviderProfile* guardado = _perfilPorId(perfil.id)) *guardado = perfil;
    co_await salvarProvedores();
    if (!eu) co_return modelos;
    if (perfil.zuSync && servicos::store().tempoReal())
        assincrono::soltar(_anfitriao.ligarEventos(), QStringLiteral("[tempo-real] "));
    co_return modelos;
}

QCoro::Task<app_state::ResultadoDaSondagem> Provedores::_sondarConta(QString baseUrl, QString chave) {
    const ZuSync cliente(baseUrl, chave, 20'000);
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

// Edits the caller's profile and stores nothing. The reference is used after a wait, so the
// profile must outlive the task: both callers here pass a variable of their own coroutine and
// await it at once, not an element of _provedores.
QCoro::Task<> Provedores::detectarCapacidades(ProviderProfile& perfil, QString chave) {
    // Without a key or with another kind of provider there is nothing to probe: sync goes off and
    // guestAccess stays as it was.
    if (perfil.kind != ProviderKind::openai || chave.isEmpty()) {
        perfil.zuSync = false;
        co_return;
    }
    // Read before the wait, as ehDaCasa needs the list and this object may be gone afterwards.
    const bool daCasa = ehDaCasa(perfil);
    const QString id = perfil.id;
    const auto resultado = co_await _sondarConta(perfil.baseUrl, chave);
    const QString contaLocal = servicos::store().contaLocal();
    const auto flags = app_state::estadoDaContaAposSondagem(contaLocal, perfil.zuSync, perfil.guestAccess,
                                                            daCasa, resultado);
    perfil.zuSync = flags.zuSync;
    perfil.guestAccess = flags.guestAccess;
    // House guests gain web and image generation. These two flags are only turned on here; losing
    // guest access does not turn them off.
    if (perfil.guestAccess && daCasa) {
        perfil.supportsWeb = true;
        perfil.supportsImageGeneration = true;
    }
    Q_UNUSED(id)
}

QCoro::Task<> Provedores::revisarCapacidades() {
    QPointer<Provedores> eu(this);
    bool algoMudou = false;
    // By id: the list may change while a probe waits.
    QStringList ids;
    for (const ProviderProfile& p : _provedores)
        if (p.kind == ProviderKind::openai) ids << p.id;
    for (const QString& id : ids) {
        // A key the vault did not give is no key to probe with: that profile waits for the next look.
        QString chave;
        try {
            chave = co_await chaveDoPerfil(id);
        } catch (const CofreIndisponivel& e) {
            depuracao::escrever(QStringLiteral("[provedores] capacidades de ") + id +
                                QStringLiteral(" ficam para depois: ") + e.mensagem());
            if (!eu) co_return;
            continue;
        }
        if (!eu) co_return;
        ProviderProfile* atual = _perfilPorId(id);
        // An empty key must stop here: detectarCapacidades would take it as a reason to clear
        // zuSync.
        if (!atual || chave.isEmpty()) continue;
        // The probe works on a copy because the pointer may not survive the wait.
        ProviderProfile copia = *atual;
        const auto antes =
            std::tuple(copia.zuSync, copia.guestAccess, copia.supportsWeb, copia.supportsImageGeneration);
        co_await detectarCapacidades(copia, chave);
        if (!eu) co_return;
        const auto depois =
            std::tuple(copia.zuSync, copia.guestAccess, copia.supportsWeb, copia.supportsImageGeneration);
        if (antes == depois) continue;
        // Found again by id, since the profile may have been removed during the probe. Only the
        // four probed flags are written, so changes made meanwhile to other fields, such as the
        // name or model, are kept.
        if (ProviderProfile* ainda = _perfilPorId(id)) {
            ainda->zuSync = copia.zuSync;
            ainda->guestAccess = copia.guestAccess;
            ainda->supportsWeb = copia.supportsWeb;
            ainda->supportsImageGeneration = copia.supportsImageGeneration;
            algoMudou = true;
        }
    }
    // One save after the loop covers all the profiles, and none happens when no flag changed.
    if (algoMudou) co_await salvarProvedores();
}

// Order of preference: the house, the active provider, then the first usable profile in the list.
// Usable means not the local engine, not marked as able to go away, and with a model chosen, since
// the conversation takes over that model.
std::optional<ProviderProfile> Provedores::motorDeReserva() const {
    auto utilizavel = [this](const ProviderProfile& p) {
        return !_provedoresQueSaemDoAr.contains(p.id) && p.id != kLocal && !p.model.trimmed().isEmpty();
    };
    for (const ProviderProfile& p : _provedores)
        if (p.presetId.value_or(QString()) == kCasa && utilizavel(p)) return p;
    const auto ativo =
        servicos::store().preferenciasCarregadas() ? servicos::store().activeProviderId() : std::nullopt;
    if (ativo)
        for (const ProviderProfile& p : _provedores)
            if (p.id == *ativo) {
                if (utilizavel(p)) return p;
                break;
            }
    for (const ProviderProfile& p : _provedores)
        if (utilizavel(p)) return p;
    return std::nullopt;
}

// True only when both hold: the provider was marked as able to go away, and its profile is no
// longer in the list. An unknown provider that was not marked gives false.
bool Provedores::conversaSemMotor(const std::optional<Conversation>& conversa) const {
    if (!conversa || !_provedoresQueSaemDoAr.contains(conversa->providerId)) return false;
    for (const ProviderProfile& p : _provedores)
        if (p.id == conversa->providerId) return false;
    return true;
}

QCoro::Task<bool> Provedores::realocarConversa(Conversation conversa, QString avisoDaCasa,
                                               QString avisoSemMotor) {
    const auto reserva = motorDeReserva();
    if (!reserva) {
        _anfitriao.definirAvisoDoMotor(conversa.id, avisoSemMotor);
        co_return false;
    }
    auto mover = [&](Conversation& c) {
        c.providerId = reserva->id;
        c.model = reserva->model;
    };
    // Memory moves before the database wait, so the open conversation, the list and the notice
    // already show the new engine. After the wait only locals and global services are used.
    mover(conversa);
    _anfitriao.mudarConversaAberta(conversa.id, mover);
    _anfitriao.definirMotorNaLista(conversa.id, reserva->id, reserva->model);
    _anfitriao.definirAvisoDoMotor(
        conversa.id, reserva->presetId.value_or(QString()) == kCasa
                         ? avisoDaCasa
                         : idioma::t(QStringLiteral("IA local desligada — continuando em {nome}."))
                               .replace(QStringLiteral("{nome}"), reserva->name));
    // The stored record is the base for the write, so an older copy from the list cannot overwrite
    // its other fields. The copy received is written only when the database has no such
    // conversation.
    auto guardada = co_await servicos::db().getConversation(conversa.id);
    Conversation gravar = guardada.value_or(conversa);
    gravar.providerId = reserva->id;
    gravar.model = reserva->model;
    co_await servicos::db().upsertConversation(gravar);
    co_return true;
}

QCoro::Task<int> Provedores::realocarConversasDoProvedor(QString avisoDaCasa, QString avisoSemMotor) {
    QPointer<Provedores> eu(this);
    QList<Conversation> alvo;
    QSet<QString> vistos;
    const std::optional<Conversation> aberta = _anfitriao.conversaAberta();
    // Targets are gathered before the first wait, one per id. The open conversation's own copy is
    // preferred to the list's, and it is added afterwards when the list's page does not hold it.
    for (const Conversation& c : _anfitriao.conversasDaLista()) {
        if (c.providerId != kLocal || vistos.contains(c.id)) continue;
        vistos.insert(c.id);
        alvo.append(aberta && aberta->id == c.id ? *aberta : c);
    }
    if (aberta && aberta->providerId == kLocal && !vistos.contains(aberta->id)) alvo.append(*aberta);
    int movidas = 0;
    for (const Conversation& c : alvo) {
        const bool movida = co_await realocarConversa(c, avisoDaCasa, avisoSemMotor);
        if (!eu) co_return movidas;
        if (movida) ++movidas;
    }
    // Emitted once after the loop, even when nothing moved: conversations without a reserve got a
    // notice.
    Q_EMIT mudou();
    co_return movidas;
}

QCoro::Task<QString> Provedores::chaveDoPerfil(QString idDoPerfil) {
    // Presence decides, not content: a session key stored as "" is returned and the vault is not
    // asked.
    if (auto it = _chavesDaSessao.constFind(idDoPerfil); it != _chavesDaSessao.constEnd()) co_return *it;
    const std::optional<QString> guardada = co_await servicos::store().readKey(idDoPerfil);
    co_return guardada.value_or(QString());
}

std::optional<ProviderProfile> Provedores::provedorDaSincronia() const {
    for (const ProviderProfile& p : _provedores)
        if (p.zuSync) return p;
    return std::nullopt;
}
