// Opening and creating conversations: one conversation is open at a time, and an
// opening publishes only while it is the latest one and the local account has not
// changed. Also the empty new-chat screen, suggestions of a new chat, and a
// conversation's place (project or chat folder), which is locked once it has started.

#include "core/app_state/app_state.h"
#include "core/app_state/conta/sessao_da_conta.h"

#include "core/app_state/turno/escuta.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/conversas/modo_codigo.h"
#include "core/diagnostico/log_local.h"
#include "core/projetos/projeto.h"
#include "core/registros/ids.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "sync/zu_sync.h"

namespace {

// Chat folders are names only; registered projects are folders with code in them.
bool pastaDeChat(const QString& nome) {
    // The empty name, meaning no place at all, counts as a folder, which lets a started chat leave
    // its folder. Until the preferences are loaded no other name counts as one.
    if (nome.isEmpty()) return true;
    Store& s = Store::instance();
    return s.preferenciasCarregadas() && s.pastas().contains(nome) && !Projetos::instance().porNome(nome);
}

} // namespace

// Opens a conversation in one of two ways. With `notificarDepois` it is a new opening that
// outdates the earlier ones and may redirect, move the engine and reconnect. Without it, it is a
// quiet reload that goes on only while the open conversation is `atualEsperada`, where none means
// the empty screen.
QCoro::Task<> AppState::openConversation(QString id, std::optional<QString> atualEsperada,
                                         bool notificarDepois, bool persistirComoAtiva) {
    const auto abertaAgora = [this]() -> std::optional<QString> {
        return conversaAtual ? std::optional(conversaAtual->id) : std::nullopt;
    };
    if (!notificarDepois && abertaAgora() != atualEsperada) co_return;
    const QString dono = sessaoDaConta().contaDasConversas();
    Store& s = Store::instance();
    const qint64 geracaoDaConta = s.geracaoContaLocal();
    const std::optional<QString> abertaNoInicio = abertaAgora();
    // A quiet reload borrows the current number instead of taking a new one, so it never cancels
    // an opening in progress, yet any later opening cancels it.
    const qint64 geracao = notificarDepois ? ++geracaoDaAbertura : geracaoDaAbertura;
    const auto contaAtual = [&] {
        return dono == sessaoDaConta().contaDasConversas() && s.geracaoContaLocal() == geracaoDaConta;
    };
    // Asked again after waits, since another opening, a new chat or an account change can run
    // during each of them. A quiet reload also gives up when the open conversation is no longer
    // the one it started from.
    const auto continuaAtual = [&] {
        return contaAtual() && geracao == geracaoDaAbertura &&
               (notificarDepois || abertaAgora() == abertaNoInicio);
    };

    std::optional<Conversation> conversa = co_await Db::instance().getConversation(id);
    if (!contaAtual()) co_return;
    if (conversa) {
        // A conversation without an owner passes; one that belongs to another account is dropped
        // without touching the screen.
        const QString daConversa = app_state::normalizarDono(conversa->conta);
        if (!daConversa.isEmpty() && daConversa != dono) co_return;
    }
    // A worker's or a background conversation is never shown itself; a worker's parent is.
    if (notificarDepois && conversa && (conversa->segundoPlano || !conversa->conversaPaiId.isEmpty())) {
        if (conversa->conversaPaiId.isEmpty()) co_return;
        const QString paiId = conversa->conversaPaiId;
        const auto pai = co_await Db::instance().getConversation(paiId);
        // The inner call takes a new generation number, which makes this opening stale, so nothing
        // may follow it but the return. When the parent is not stored, the screen stays as it was.
        if (pai && continuaAtual()) co_await openConversation(paiId, std::nullopt, true, persistirComoAtiva);
        co_return;
    }

    QList<Message> lidas;
    if (conversa) lidas = co_await Db::instance().listMessages(id);
    // Lets other pending work run once before deciding.
    co_await relogio::esperar(0);
    // Up to here only local variables were filled, so an outdated opening can stop without leaving
    // a trace in the shared state.
    if (!continuaAtual()) co_return;

    // A conversation that left its project keeps no code mode.
    if (conversa && !lidas.isEmpty() && conversa->projeto.isEmpty() && !conversa->zu && conversa->codigo) {
        conversa->codigo = false;
        co_await Db::instance().upsertConversation(*conversa);
        if (!contaAtual()) co_return;
        assincrono::soltar(sincronizarEspaco(), u"[espaco] "_qs);
    }

    // Done only when a person opens the conversation, not on a quiet reload. After a move the
    // stored row is read again, because the local copy still has the engine from before it.
    if (notificarDepois && conversa && conversaSemMotor(conversa)) {
        const QString daCasa = idioma::t(u"IA local desligada — continuando no Lumora."_qs);
        const QString semMotor =
            idioma::t(u"A IA local está desligada. Escolha outro modelo no topo da conversa."_qs);
        const bool movida = co_await _realocarConversa(*conversa, daCasa, semMotor);
        if (movida)
            if (const auto relida = co_await Db::instance().getConversation(id)) conversa = relida;
    }

    // The steps above may have waited on the database. From this check to the assignment of the
    // messages nothing waits, so the conversation and its messages are replaced together, with the
    // live message merged at the last moment.
    if (!continuaAtual()) co_return;
    if (conversa)
        if (const auto viva = mensagemViva(id)) lidas = app_state::retratoComMensagemViva(lidas, *viva);

    conversaAtual = conversa;
    mensagens = std::move(lidas);
    _restaurarFila(id);
    if (conversa) {
        const Conversation copia = *conversa;
        co_await FilasDePrompts::prepararFilaCompartilhada(copia);
    }
    if (contaAtual()) Projetos::instance().irPara(conversa ? conversa->projeto : QString());

    // `continuaAtual` would not do here: a quiet reload compares with the conversation open at the
    // start, and this call has just replaced it. What must hold now is that `id` is still the open
    // one.
    if (!contaAtual() || geracao != geracaoDaAbertura || abertaAgora() != std::optional(id)) co_return;
    if (!conversaDoReligador.isEmpty() && conversaDoReligador != id) _pararReligador();
    if (notificarDepois && conversa && !conversa->projeto.isEmpty())
        assincrono::soltar(
            [](AppState* e, QString conversaId, QString projeto) -> QCoro::Task<> {
                co_await e->conectarEReligar(conversaId, projeto);
            }(this, id, conversa->projeto),
            u"[religador] "_qs);
    if (persistirComoAtiva) co_await s.setActiveConversation(id);
    if (notificarDepois) notificar();
}

// The id of a link may be a local or a remote one, so both are looked up on this device before the
// account server is asked. False covers every way of not ending with that conversation open,
// including a failed download.
QCoro::Task<bool> AppState::abrirConversaPorLink(QString id) {
    std::optional<Conversation> local = co_await Db::instance().getConversation(id);
    if (!local) local = co_await Db::instance().byRemoteId(id);
    if (!local) {
        const auto perfil = syncProvider();
        if (!perfil) co_return false;
        // Deleted on this device: the server is not asked again.
        if (espelho()._idRemotoFoiApagado(id)) co_return false;
        const QString chave = co_await keyOf(perfil->id);
        if (chave.isEmpty()) co_return false;
        try {
            const ZeViru cliente(perfil->baseUrl, chave, ZeViru::limitePadraoMs);
            const ZuConversation remota = co_await cliente.get(id);
            if (espelho()._conversaRemotaFoiApagada(remota)) co_return false;
            co_await espelho()._localDaRemota(remota);
            co_await espelho().aplicarConversaDaConta(*perfil, remota);
            co_await refreshConversations();
            // The downloaded conversation is found again by its remote id to learn its local id,
            // which is the one the opening needs.
            local = co_await Db::instance().byRemoteId(remota.id);
        } catch (...) {
            // The failure is logged and becomes false; the exception does not reach the caller.
            Json dados = Json::object();
            dados["conversa"] = json::utf8(id);
            dados["erro"] = json::utf8(depuracao::textoDoErro(std::current_exception()));
            LogLocal::instance().registrar(u"deep_link_conversa_falhou"_qs, u"aviso"_qs, dados);
            co_return false;
        }
    }
    if (!local) co_return false;
    const QString localId = local->id;
    co_await openConversation(localId, true, true);
    // An opening returns nothing and may give up silently, so success is read from what is open
    // afterwards.
    co_return conversaAtual && conversaAtual->id == localId;
}

// Opens a new chat, either a fresh record or, with `reaproveitarVazia`, the stored empty one
// brought up to the current choices. Both paths set the open conversation, clear the messages and
// notify before they record it as the active one.
QCoro::Task<Conversation> AppState::newConversation(std::optional<QString> projeto,
                                                    std::optional<ProviderProfile> provedor,
                                                    bool reaproveitarVazia) {
    // Outdates any opening still waiting on the database, which could otherwise replace the new
    // chat when it resumes.
    ++geracaoDaAbertura;
    const std::optional<ProviderProfile> perfil = provedor ? provedor : activeProvider();
    Projetos& projetos = Projetos::instance();
    if (projeto) projetos.irPara(*projeto);
    std::optional<Conversation> vazia;
    if (reaproveitarVazia) vazia = co_await Db::instance().conversaVazia();
    // Another account's empty chat stays that account's.
    const QString dono = sessaoDaConta().contaDasConversas();
    // An empty chat without an owner may still be reused.
    if (vazia && !app_state::normalizarDono(vazia->conta).isEmpty() &&
        app_state::normalizarDono(vazia->conta) != dono)
        vazia.reset();

    Store& s = Store::instance();
    const bool preferencias = s.preferenciasCarregadas();
    const bool zu = preferencias && s.defaultZu();
    const auto atual = projetos.atual();
    // An absent `projeto` takes the current project, while an empty one asks for no place. With
    // "site" current, none gives "site" and "" gives "".
    const QString lugar = projeto ? *projeto : (atual ? atual->nome : QString());
    const qint64 agora = app_state::nowMs();

    if (!vazia) {
        Conversation c(app_state::newId(), QStringLiteral("Nova conversa"), perfil ? perfil->id : QString(),
                       perfil ? perfil->model : QString(), agora, agora, dono);
        c.revision = 0;
        c.pinned = false;
        c.syncState = QStringLiteral("local");
        c.tituladaPorIa = false;
        c.thinking = preferencias ? s.defaultThinking() : QStringLiteral("auto");
        if (preferencias) {
            c.web = s.defaultWeb();
            c.webMode = s.defaultWebMode();
            c.vision = s.defaultVision();
        }
        c.zu = zu;
        c.codigo = false;
        c.projeto = lugar;
        c.sincroniza = true;
        c.segundoPlano = false;
        // The engine is chosen for the code mode that follows from ZU and the place, not from
        // `c.codigo`, which is still false at this point and is switched on only further down.
        if (const auto motor = motorDaCasaCorrigido(c.model, app_state::codigoCanonico(c.zu, c.projeto)))
            c.model = *motor;
        conversaAtual = c;
        mensagens.clear();
        co_await _adotarMcpsDaTelaLimpa(c.id);
        // Listeners are told before the conversation is written, so the screen does not wait for
        // that write.
        notificar();
        co_await Db::instance().upsertConversation(c);
        // The ZU default serves the chat just created and is then switched off, so the next new
        // chat does not inherit it.
        if (c.zu && preferencias) co_await s.setDefaultZu(false);
        if (!c.projeto.isEmpty() && !c.zu) {
            c.codigo = true;
            // `c` and the open conversation are separate copies, and the person may have opened
            // another one during the waits. The id check keeps code mode from landing on that
            // other conversation.
            if (conversaAtual && conversaAtual->id == c.id) conversaAtual->codigo = true;
            co_await Db::instance().upsertConversation(c);
            assincrono::soltar(
                [](AppState* e, QString conversaId, QString nome) -> QCoro::Task<> {
                    co_await e->conectarEReligar(conversaId, nome);
                }(this, c.id, c.projeto),
                u"[religador] "_qs);
        }
        if (preferencias) co_await s.setActiveConversation(c.id);
        co_await refreshConversations();
        co_return c;
    }

    Conversation c = *vazia;
    const bool trocaProvedor = perfil && (perfil->id != c.providerId || perfil->model != c.model);
    const bool codigo = app_state::codigoCanonico(zu, lugar);
    const QString modelo = trocaProvedor ? perfil->model : c.model;
    // The engine is checked against the model the chat is about to have, not the one it was stored
    // with.
    const auto motor = motorDaCasaCorrigido(modelo, codigo);
    // An empty chat that already has the current provider, model, place and modes is not written
    // again.
    if (trocaProvedor || motor || c.projeto != lugar || c.zu != zu || c.codigo != codigo) {
        if (trocaProvedor) {
            c.providerId = perfil->id;
            c.model = perfil->model;
        }
        if (motor) c.model = *motor;
        c.projeto = lugar;
        c.zu = zu;
        c.codigo = codigo;
        co_await Db::instance().upsertConversation(c);
    }
    conversaAtual = c;
    mensagens.clear();
    co_await _adotarMcpsDaTelaLimpa(c.id);
    notificar();
    if (preferencias) co_await s.setActiveConversation(c.id);
    co_await refreshConversations();
    co_return c;
}

// Not a coroutine: the screen is emptied before it returns, and the preference writes run as
// detached tasks.
void AppState::novoChat() {
    ++geracaoDaAbertura;
    // The empty screen asks again how to start.
    modoEscolhido.remove(QString());
    Store& s = Store::instance();
    const bool preferencias = s.preferenciasCarregadas();
    // The writes update the store's values at once; only their files wait.
    if (preferencias) {
        // Only the entry of the empty key, the empty screen's own choice, is dropped; the choices
        // of the other conversations are written back unchanged.
        MapaDeListas escolhas = s.mcpsPorConversa();
        escolhas.remove(QString());
        assincrono::soltar(
            [](MapaDeListas m) -> QCoro::Task<> {
                co_await Store::instance().setMcpsPorConversa(std::move(m));
            }(std::move(escolhas)),
            u"[mcp] "_qs);
    }
    conversaAtual.reset();
    mensagens.clear();
    notificar();
    if (preferencias)
        assincrono::soltar([]() -> QCoro::Task<> { co_await Store::instance().setDefaultZu(false); }(),
                           u"[estado] "_qs);
    Projetos::instance().fechar();
    if (preferencias)
        assincrono::soltar(
            []() -> QCoro::Task<> { co_await Store::instance().setActiveConversation(std::nullopt); }(),
            u"[estado] "_qs);
    // The first notice went out before the ZU default and the current project were reset, so
    // listeners need a second one to read those.
    notificar();
}

QCoro::Task<Conversation> AppState::abrirSugestaoDeChat(SugestaoDeChat sugestao) {
    // A blank project becomes an absent one, so the suggestion then opens in the current project,
    // if there is one.
    const std::optional<QString> projeto =
        sugestao.projeto.trimmed().isEmpty() ? std::nullopt : std::optional(sugestao.projeto);
    // An empty chat is not reused, so the suggestion's title always goes on a new record.
    Conversation c = co_await newConversation(projeto, std::nullopt, false);
    c.title = sugestao.titulo;
    c.tituladaPorIa = true;
    co_await Db::instance().upsertConversation(c);
    if (conversaAtual && conversaAtual->id == c.id) {
        conversaAtual->title = c.title;
        conversaAtual->tituladaPorIa = true;
    }
    SugestoesDeChat::instance().dispensar(sugestao.id);
    notificar();
    co_return c;
}

// Gives the open chat the project just opened, but only while it is idle, has no messages, no
// place and no ZU mode. Otherwise nothing changes.
QCoro::Task<> AppState::adotarProjetoAberto(QString nome) {
    if (!conversaAtual || nome.trimmed().isEmpty()) co_return;
    const QString id = conversaAtual->id;
    if (!conversaAtual->projeto.isEmpty() || conversaAtual->zu || _conversaOcupada(id) ||
        !mensagens.isEmpty())
        co_return;
    // The messages in memory are not enough to call the chat empty, so the stored ones are checked
    // too. The person may switch conversations during that read, hence the second look at the open
    // id.
    const QList<Message> guardadas = co_await Db::instance().listMessages(id);
    if (!guardadas.isEmpty() || !conversaAtual || conversaAtual->id != id) co_return;
    Conversation c = *conversaAtual;
    c.projeto = nome;
    c.codigo = true;
    c.updatedAt = app_state::nowMs();
    conversaAtual = c;
    co_await Db::instance().upsertConversation(c);
    co_await _acertarMotorDe(c, true);
    co_await refreshConversations();
    notificar();
    assincrono::soltar(sincronizarEspaco(), u"[espaco] "_qs);
}

// The outcome depends on the open conversation. A plain chat without messages takes the project
// itself; one with messages, or busy, stays as it is and a new conversation opens in the project.
// One that already has a place or ZU mode changes only while it has no messages.
QCoro::Task<> AppState::definirProjetoDaConversa(QString nome) {
    if (!conversaAtual || nome == conversaAtual->projeto) co_return;
    const QString id = conversaAtual->id;
    if (!nome.isEmpty() && conversaAtual->projeto.isEmpty() && !conversaAtual->zu) {
        const QList<Message> guardadas = co_await Db::instance().listMessages(id);
        if (!conversaAtual || conversaAtual->id != id) co_return;
        // A started chat stays where it is; the project gets a new conversation.
        if (!mensagens.isEmpty() || !guardadas.isEmpty() || _conversaOcupada(id)) {
            co_await newConversation(nome, std::nullopt, false);
            co_return;
        }
    }
    if (lugarTravado(conversaAtual)) co_return;
    Conversation c = *conversaAtual;
    c.projeto = nome;
    c.codigo = app_state::codigoCanonico(c.zu, nome);
    c.updatedAt = app_state::nowMs();
    conversaAtual = c;
    co_await Db::instance().upsertConversation(c);
    co_await _acertarMotorDe(c, c.codigo);
    co_await refreshConversations();
    notificar();
    assincrono::soltar(sincronizarEspaco(), u"[espaco] "_qs);
}

// Also moves conversations that are not open, which are read from the database. The list, the
// engine and the remote project's connection follow the new place.
QCoro::Task<> AppState::moverParaProjeto(QString conversaId, QString nome) {
    const bool aberta = conversaAtual && conversaAtual->id == conversaId;
    std::optional<Conversation> lida = conversaAtual;
    if (!aberta) lida = co_await Db::instance().getConversation(conversaId);
    if (!lida || lida->projeto == nome) co_return;
    // A started conversation keeps its project; between chat folders (or out of one) it
    // may move, as its code mode stays what a folder gives it.
    const bool entrePastas = !lida->zu && pastaDeChat(lida->projeto) && pastaDeChat(nome);
    if (lugarTravado(lida) && !entrePastas) co_return;
    Conversation c = *lida;
    c.projeto = nome;
    c.codigo = app_state::codigoCanonico(c.zu, nome);
    c.updatedAt = app_state::nowMs();
    co_await Db::instance().upsertConversation(c);
    // Compared again instead of using `aberta`, because the open conversation may have changed
    // during the waits.
    if (conversaAtual && conversaAtual->id == conversaId) conversaAtual = c;
    co_await _acertarMotorDe(c, c.codigo);
    // The current project follows only when the moved conversation is on screen; moving another
    // one from the list must not change where the person is working.
    if (conversaAtual && conversaAtual->id == conversaId) Projetos::instance().irPara(nome);
    assincrono::soltar(
        [](AppState* e, QString id, QString projeto) -> QCoro::Task<> {
            co_await e->conectarProjetoRemoto(id, projeto, false);
        }(this, conversaId, nome),
        u"[ssh] "_qs);
    co_await refreshConversations();
    notificar();
    assincrono::soltar(sincronizarEspaco(), u"[espaco] "_qs);
}

// A chat with no place and no ZU mode is never locked, so it can still be given a project. The
// open conversation is judged by its messages in memory. Any other one with a place or ZU mode
// counts as started, since its messages are not looked up here.
bool AppState::lugarTravado(const std::optional<Conversation>& conversa) const {
    if (!conversa || (conversa->projeto.isEmpty() && !conversa->zu)) return false;
    if (conversaAtual && conversaAtual->id == conversa->id) return !mensagens.isEmpty();
    return true;
}
