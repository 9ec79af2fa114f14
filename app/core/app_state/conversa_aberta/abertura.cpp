// Opening and creating conversations: one conversation is open at a time, and an
// opening publishes only while it is the latest one and the local account has not
// changed. These bodies write the fields themselves and tell listeners once, when their
// whole change is done. Also the empty new-chat screen, suggestions of a new chat, and a
// conversation's place (project or chat folder), which is locked once it has started.

#include "core/app_state/conversa_aberta/conversa_aberta.h"

#include "core/app_state/conta/dono_local.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/escuta.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/conversas/modo_codigo.h"
#include "core/diagnostico/log_local.h"
#include "core/espelho/espelho.h"
#include "core/projetos/projeto.h"
#include "core/registros/ids.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "data/store.h"
#include "sync/zu_sync.h"

namespace {

// A conversation's project connects on its own; nobody waits for it.
void conectarSemEsperar(AnfitriaoDaConversaAberta& anfitriao, const QString& conversaId,
                        const QString& projeto) {
    assincrono::soltar(
        [](AnfitriaoDaConversaAberta* a, QString id, QString nome) -> QCoro::Task<> {
            co_await a->conectarEReligar(id, nome);
        }(&anfitriao, conversaId, projeto),
        u"[religador] "_qs);
}

} // namespace

QCoro::Task<> ConversaAberta::abrirConversa(QString id, std::optional<QString> atualEsperada,
                                            bool notificarDepois, bool persistirComoAtiva) {
    if (!notificarDepois && idAberto() != atualEsperada) co_return;
    const QString dono = _anfitriao.contaDasConversas();
    Store& s = servicos::store();
    const qint64 geracaoDaConta = s.geracaoContaLocal();
    const std::optional<QString> abertaNoInicio = idAberto();
    const qint64 geracao = notificarDepois ? ++_geracaoDaAbertura : _geracaoDaAbertura;
    const auto contaAtual = [&] {
        return dono == _anfitriao.contaDasConversas() && s.geracaoContaLocal() == geracaoDaConta;
    };
    const auto continuaAtual = [&] {
        return contaAtual() && geracao == _geracaoDaAbertura &&
               (notificarDepois || idAberto() == abertaNoInicio);
    };

    std::optional<Conversation> conversa = co_await servicos::db().getConversation(id);
    if (!contaAtual()) co_return;
    if (conversa) {
        const QString daConversa = app_state::normalizarDono(conversa->conta);
        if (!daConversa.isEmpty() && daConversa != dono) co_return;
    }
    // A worker's or a background conversation is never shown itself; a worker's parent is.
    if (notificarDepois && conversa && (conversa->segundoPlano || !conversa->conversaPaiId.isEmpty())) {
        if (conversa->conversaPaiId.isEmpty()) co_return;
        const QString paiId = conversa->conversaPaiId;
        const auto pai = co_await servicos::db().getConversation(paiId);
        if (pai && continuaAtual()) co_await abrirConversa(paiId, std::nullopt, true, persistirComoAtiva);
        co_return;
    }

    QList<Message> lidas;
    if (conversa) lidas = co_await servicos::db().listMessages(id);
    // Lets other pending work run once before deciding.
    co_await relogio::esperar(0);
    if (!continuaAtual()) co_return;

    // A conversation that left its project keeps no code mode.
    if (conversa && !lidas.isEmpty() && conversa->projeto.isEmpty() && !conversa->zu && conversa->codigo) {
        conversa->codigo = false;
        co_await servicos::db().upsertConversation(*conversa);
        if (!contaAtual()) co_return;
        assincrono::soltar(_anfitriao.sincronizarEspaco(), u"[espaco] "_qs);
    }

    if (notificarDepois && conversa && _anfitriao.conversaSemMotor(*conversa)) {
        const QString daCasa = idioma::t(u"IA local desligada — continuando no Lumora."_qs);
        const QString semMotor =
            idioma::t(u"A IA local está desligada. Escolha outro modelo no topo da conversa."_qs);
        const bool movida = co_await _anfitriao.realocarConversa(*conversa, daCasa, semMotor);
        if (movida)
            if (const auto relida = co_await servicos::db().getConversation(id)) conversa = relida;
    }

    if (!continuaAtual()) co_return;
    if (conversa)
        if (const auto viva = _anfitriao.mensagemViva(id))
            lidas = app_state::retratoComMensagemViva(lidas, *viva);

    // Listeners hear of it once the queue and the project followed, and only from a loud opening.
    _publicar(conversa, std::move(lidas));
    _anfitriao.restaurarFila(id);
    if (conversa) {
        const Conversation copia = *conversa;
        co_await _anfitriao.prepararFilaCompartilhada(copia);
    }
    if (contaAtual()) servicos::projetos().irPara(conversa ? conversa->projeto : QString());

    if (!contaAtual() || geracao != _geracaoDaAbertura || idAberto() != std::optional(id)) co_return;
    const QString religando = _anfitriao.conversaDoReligador();
    if (!religando.isEmpty() && religando != id) _anfitriao.pararReligador();
    if (notificarDepois && conversa && !conversa->projeto.isEmpty())
        conectarSemEsperar(_anfitriao, id, conversa->projeto);
    if (persistirComoAtiva) co_await s.setActiveConversation(id);
    if (notificarDepois) Q_EMIT mudou();
}

QCoro::Task<bool> ConversaAberta::abrirConversaPorLink(QString id) {
    std::optional<Conversation> local = co_await servicos::db().getConversation(id);
    if (!local) local = co_await servicos::db().byRemoteId(id);
    if (!local) {
        const auto perfil = _anfitriao.provedorDaSincronia();
        if (!perfil) co_return false;
        EspelhoDaConta& espelho = _anfitriao.espelho();
        // Deleted on this device: the server is not asked again.
        if (espelho.idRemotoFoiApagado(id)) co_return false;
        const QString chave = co_await _anfitriao.chaveDoPerfil(perfil->id);
        if (chave.isEmpty()) co_return false;
        try {
            const ZuSync cliente(perfil->baseUrl, chave, ZuSync::limitePadraoMs);
            const ZuConversation remota = co_await cliente.get(id);
            if (espelho.conversaRemotaFoiApagada(remota)) co_return false;
            co_await espelho.localDaRemota(remota);
            co_await espelho.aplicarConversaDaConta(*perfil, remota);
            co_await _anfitriao.recarregarConversas();
            local = co_await servicos::db().byRemoteId(remota.id);
        } catch (...) {
            Json dados = Json::object();
            dados["conversa"] = json::utf8(id);
            dados["erro"] = json::utf8(depuracao::textoDoErro(std::current_exception()));
            servicos::log().registrar(u"deep_link_conversa_falhou"_qs, u"aviso"_qs, dados);
            co_return false;
        }
    }
    if (!local) co_return false;
    const QString localId = local->id;
    co_await abrirConversa(localId, true, true);
    co_return ehAberta(localId);
}

QCoro::Task<Conversation> ConversaAberta::novaConversa(std::optional<QString> projeto,
                                                       std::optional<ProviderProfile> provedor,
                                                       bool reaproveitarVazia) {
    ++_geracaoDaAbertura;
    const std::optional<ProviderProfile> perfil = provedor ? provedor : _anfitriao.provedorAtivo();
    Projetos& projetos = servicos::projetos();
    if (projeto) projetos.irPara(*projeto);
    std::optional<Conversation> vazia;
    if (reaproveitarVazia) vazia = co_await servicos::db().conversaVazia();
    // Another account's empty chat stays that account's.
    const QString dono = _anfitriao.contaDasConversas();
    if (vazia && !app_state::normalizarDono(vazia->conta).isEmpty() &&
        app_state::normalizarDono(vazia->conta) != dono)
        vazia.reset();

    Store& s = servicos::store();
    const bool preferencias = s.preferenciasCarregadas();
    const bool zu = preferencias && s.defaultZu();
    const auto atual = projetos.atual();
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
        if (const auto motor = _anfitriao.motorDaCasaCorrigido(
                c.model, app_state::codigoCanonico(c.zu, c.projeto, servicos::store(), servicos::projetos())))
            c.model = *motor;
        _publicar(c, {});
        co_await _anfitriao.adotarMcpsDaTelaLimpa(c.id);
        Q_EMIT mudou();
        co_await servicos::db().upsertConversation(c);
        if (c.zu && preferencias) co_await s.setDefaultZu(false);
        if (app_state::codigoCanonico(c.zu, c.projeto, servicos::store(), servicos::projetos())) {
            c.codigo = true;
            if (ehAberta(c.id)) _atual->codigo = true;
            co_await servicos::db().upsertConversation(c);
            conectarSemEsperar(_anfitriao, c.id, c.projeto);
        }
        if (preferencias) co_await s.setActiveConversation(c.id);
        co_await _anfitriao.recarregarConversas();
        co_return c;
    }

    Conversation c = *vazia;
    const bool trocaProvedor = perfil && (perfil->id != c.providerId || perfil->model != c.model);
    const bool codigo = app_state::codigoCanonico(zu, lugar, servicos::store(), servicos::projetos());
    const QString modelo = trocaProvedor ? perfil->model : c.model;
    const auto motor = _anfitriao.motorDaCasaCorrigido(modelo, codigo);
    if (trocaProvedor || motor || c.projeto != lugar || c.zu != zu || c.codigo != codigo) {
        if (trocaProvedor) {
            c.providerId = perfil->id;
            c.model = perfil->model;
        }
        if (motor) c.model = *motor;
        c.projeto = lugar;
        c.zu = zu;
        c.codigo = codigo;
        co_await servicos::db().upsertConversation(c);
    }
    _publicar(c, {});
    co_await _anfitriao.adotarMcpsDaTelaLimpa(c.id);
    Q_EMIT mudou();
    if (preferencias) co_await s.setActiveConversation(c.id);
    co_await _anfitriao.recarregarConversas();
    co_return c;
}

void ConversaAberta::novoChat() {
    ++_geracaoDaAbertura;
    _anfitriao.esquecerModoDaTelaVazia();
    Store& s = servicos::store();
    const bool preferencias = s.preferenciasCarregadas();
    // The writes update the store's values at once; only their files wait.
    if (preferencias) {
        MapaDeListas escolhas = s.mcpsPorConversa();
        escolhas.remove(QString());
        assincrono::soltar(
            [](MapaDeListas m) -> QCoro::Task<> {
                co_await servicos::store().setMcpsPorConversa(std::move(m));
            }(std::move(escolhas)),
            u"[mcp] "_qs);
    }
    _publicar(std::nullopt, {});
    Q_EMIT mudou();
    if (preferencias)
        assincrono::soltar([]() -> QCoro::Task<> { co_await servicos::store().setDefaultZu(false); }(),
                           u"[estado] "_qs);
    servicos::projetos().fechar();
    if (preferencias)
        assincrono::soltar(
            []() -> QCoro::Task<> { co_await servicos::store().setActiveConversation(std::nullopt); }(),
            u"[estado] "_qs);
    Q_EMIT mudou();
}

QCoro::Task<Conversation> ConversaAberta::abrirSugestaoDeChat(SugestaoDeChat sugestao) {
    const std::optional<QString> projeto =
        sugestao.projeto.trimmed().isEmpty() ? std::nullopt : std::optional(sugestao.projeto);
    Conversation c = co_await novaConversa(projeto, std::nullopt, false);
    c.title = sugestao.titulo;
    c.tituladaPorIa = true;
    co_await servicos::db().upsertConversation(c);
    if (ehAberta(c.id)) {
        _atual->title = c.title;
        _atual->tituladaPorIa = true;
    }
    servicos::sugestoesDeChat().dispensar(sugestao.id);
    Q_EMIT mudou();
    co_return c;
}

QCoro::Task<> ConversaAberta::adotarProjetoAberto(QString nome) {
    if (!_atual || nome.trimmed().isEmpty()) co_return;
    const QString id = _atual->id;
    if (!_atual->projeto.isEmpty() || _atual->zu || _anfitriao.conversaOcupada(id) || !_mensagens.isEmpty())
        co_return;
    const QList<Message> guardadas = co_await servicos::db().listMessages(id);
    if (!guardadas.isEmpty() || !ehAberta(id)) co_return;
    Conversation c = *_atual;
    c.projeto = nome;
    c.codigo = true;
    c.updatedAt = app_state::nowMs();
    _atual = c;
    co_await servicos::db().upsertConversation(c);
    co_await _anfitriao.acertarMotorDe(c, true);
    co_await _anfitriao.recarregarConversas();
    Q_EMIT mudou();
    assincrono::soltar(_anfitriao.sincronizarEspaco(), u"[espaco] "_qs);
}

QCoro::Task<> ConversaAberta::definirProjetoDaConversa(QString nome) {
    if (!_atual || nome == _atual->projeto) co_return;
    const QString id = _atual->id;
    if (!nome.isEmpty() && _atual->projeto.isEmpty() && !_atual->zu) {
        const QList<Message> guardadas = co_await servicos::db().listMessages(id);
        if (!ehAberta(id)) co_return;
        // A started chat stays where it is; the project gets a new conversation.
        if (!_mensagens.isEmpty() || !guardadas.isEmpty() || _anfitriao.conversaOcupada(id)) {
            co_await novaConversa(nome, std::nullopt, false);
            co_return;
        }
    }
    if (lugarTravado(_atual)) co_return;
    Conversation c = *_atual;
    c.projeto = nome;
    c.codigo = app_state::codigoCanonico(c.zu, nome, servicos::store(), servicos::projetos());
    c.updatedAt = app_state::nowMs();
    _atual = c;
    co_await servicos::db().upsertConversation(c);
    co_await _anfitriao.acertarMotorDe(c, c.codigo);
    co_await _anfitriao.recarregarConversas();
    Q_EMIT mudou();
    assincrono::soltar(_anfitriao.sincronizarEspaco(), u"[espaco] "_qs);
}

QCoro::Task<> ConversaAberta::moverParaProjeto(QString conversaId, QString nome) {
    const bool aberta = ehAberta(conversaId);
    std::optional<Conversation> lida = _atual;
    if (!aberta) lida = co_await servicos::db().getConversation(conversaId);
    if (!lida || lida->projeto == nome) co_return;
    // A started conversation keeps its project; between chat folders (or out of one) it
    // may move, as no chat folder gives code mode and its mode stays as it was.
    const bool entrePastas =
        !lida->zu && app_state::ehPastaDeChat(lida->projeto, servicos::store(), servicos::projetos()) &&
        app_state::ehPastaDeChat(nome, servicos::store(), servicos::projetos());
    if (lugarTravado(lida) && !entrePastas) co_return;
    Conversation c = *lida;
    c.projeto = nome;
    c.codigo = app_state::codigoCanonico(c.zu, nome, servicos::store(), servicos::projetos());
    c.updatedAt = app_state::nowMs();
    co_await servicos::db().upsertConversation(c);
    if (ehAberta(conversaId)) _atual = c;
    co_await _anfitriao.acertarMotorDe(c, c.codigo);
    if (ehAberta(conversaId)) servicos::projetos().irPara(nome);
    assincrono::soltar(
        [](AnfitriaoDaConversaAberta* a, QString id, QString projeto) -> QCoro::Task<> {
            co_await a->conectarProjetoRemoto(id, projeto, false);
        }(&_anfitriao, conversaId, nome),
        u"[ssh] "_qs);
    co_await _anfitriao.recarregarConversas();
    Q_EMIT mudou();
    assincrono::soltar(_anfitriao.sincronizarEspaco(), u"[espaco] "_qs);
}

bool ConversaAberta::lugarTravado(const std::optional<Conversation>& conversa) const {
    if (!conversa || (conversa->projeto.isEmpty() && !conversa->zu)) return false;
    if (ehAberta(conversa->id)) return !_mensagens.isEmpty();
    return true;
}
