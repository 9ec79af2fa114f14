// Admission of a turn after its session was claimed: plan account check, engine
// resolution, refusals, mission cycle, and the assistant placeholder.

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/janela_do_contexto.h"
#include "core/app_state/turno/missoes_do_turno.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/turno.h"
#include "core/avisos/notificacoes.h"
#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/eventos_lumora/eventos_lumora.h"
#include "core/memoria_projeto/sessao_memoria_projeto.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/projeto.h"
#include "core/registros/ids.h"
#include "core/tarefas/retomada_duravel.h"
#include "core/texto/idioma.h"
#include "core/turno/conclusao_tarefa.h"
#include "data/db.h"

namespace {

// Outside plan mode only: the expected account must still be the conversations' account.
void conferirContaDoPlano(SessaoDaConta& sessao, const Conversation& conversa,
                          const std::optional<QString>& esperada) {
    const QString atual = sessao.contaDasConversas();
    if (atual.isEmpty() || atual != app_state::normalizarDono(conversa.conta) ||
        (esperada && *esperada != atual))
        throw ErroDeEstado(idioma::t(QStringLiteral("A conta mudou durante o envio.")));
}

QString projetoIdDe(const Conversation& conversa) {
    const auto p = servicos::projetos().porNome(conversa.projeto);
    if (p) return p->identidadeNoCatalogo();
    return conversa.projeto.isEmpty() ? QString() : QStringLiteral("legado:") + conversa.projeto;
}

} // namespace

QCoro::Task<bool> MotorDoTurno::_admitirEPreparar(std::shared_ptr<Turno> t) {
    const Conversation& conversa = t->conversa;

    // In plan mode the engine correction and the pinning of servers (started at the turn's
    // entry otherwise) wait for the account check, and likewise never hold the turn up.
    if (t->modoPlano) {
        conferirContaDoPlano(_anfitriao.sessaoDaConta(), conversa, t->contaEsperada);
        assincrono::soltar(_anfitriao.ajustes().acertarMotorDe(t->conversa), QStringLiteral("[motor] "));
        assincrono::soltar(_anfitriao.ajustes().cravarMcpsDe(t->conversa), QStringLiteral("[mcp] "));
    }

    // The conversation's provider can go off the air (a local engine).
    if (_anfitriao.provedores().conversaSemMotor(conversa)) {
        const QString aviso = idioma::t(QStringLiteral("IA local desligada — continuando no Lumora."));
        const QString recusa =
            idioma::t(QStringLiteral("A IA local está desligada. Escolha outro modelo no topo da conversa."));
        const bool movida = co_await _anfitriao.provedores().realocarConversa(conversa, aviso, recusa);
        if (!movida) co_return co_await _recusar(t, recusa, true);
        // Continue with the stored conversation as the move left it.
        const auto relida = co_await servicos::db().getConversation(conversa.id);
        if (relida) t->conversa = *relida;
    }

    // Provider and model.
    std::optional<ProviderProfile> perfil;
    for (const ProviderProfile& p : _anfitriao.provedores().provedores())
        if (p.id == t->conversa.providerId) {
            perfil = p;
            break;
        }
    if (!perfil) perfil = _anfitriao.provedores().provedorAtivo();
    if (!perfil && !_anfitriao.provedores().provedores().isEmpty())
        perfil = _anfitriao.provedores().provedores().first();
    if (!perfil)
        co_return co_await _recusar(
            t, idioma::t(QStringLiteral("Nenhum modelo selecionado. Escolha um modelo no topo da conversa.")),
            true);
    t->perfil = *perfil;
    t->modelo = (t->conversa.model.isEmpty() ? t->perfil.model : t->conversa.model).trimmed();

    if (Permissoes::naCercaDaSinapse(t->zona) && t->perfil.usaContaOficial())
        co_return co_await _recusar(
            t,
            idioma::t(QStringLiteral(
                "A Zerudad não usa contas oficiais (Codex, Claude, Gemini…) porque elas não "
                "respeitam as pastas liberadas. Escolha um modelo do Lumora ou uma chave de API.")),
            true);

    if (_desvioNaGeracao) {
        auto desvio = _desvioNaGeracao;
        const std::optional<RotaDeMotor> rota = co_await desvio(t->perfil, t->modelo);
        if (rota && !rota->recusa.isEmpty()) co_return co_await _recusar(t, rota->recusa, true);
        if (rota) {
            t->desvioTrocouMotor = rota->perfil.id != t->perfil.id;
            t->perfil = rota->perfil;
            t->modelo = rota->modelo.trimmed();
        }
    }

    // Translated and kept readable like the other refusals: screens show the reason.
    if (t->modelo.isEmpty())
        co_return co_await _recusar(
            t, idioma::t(QStringLiteral("Nenhum modelo selecionado. Escolha um modelo no topo da conversa.")),
            true);

    if (!t->modoPlano) {
        EventoLumora evento;
        evento.tipo = TipoEventoLumora::promptEnviado;
        evento.conversaId = t->conversa.id;
        evento.projetoId = projetoIdDe(t->conversa);
        evento.dados =
            Json::object({{"modo", _anfitriao.ajustes().modoCodigoDe(t->conversa, t->zona) ? "code" : "chat"},
                          {"segundo_plano", t->conversa.segundoPlano}});
        evento.quando = app_state::nowMs();
        co_await servicos::eventosLumora().emitir(t->zona, std::move(evento));
    }

    if (t->temMissao) {
        const bool seguir = co_await _abrirCicloDaMissao(t);
        if (!seguir) co_return false;
    }

    if (t->conversa.providerId != t->perfil.id && !t->desvioTrocouMotor) {
        t->conversa.providerId = t->perfil.id;
        co_await app_state::gravarConversaDoTurno(t->conversa);
        _anfitriao.conversaAberta().editarAtual(t->conversa.id,
                                                [&](Conversation& c) { c.providerId = t->perfil.id; });
    }

    // Deleted or taken by another owner while the turn was admitted: no placeholder.
    if (!_sessaoAindaEhDoTurno(*t)) co_return false;
    co_await _criarPlaceholder(t);
    co_return true;
}

QCoro::Task<bool> MotorDoTurno::_recusar(std::shared_ptr<Turno> t, QString texto, bool legivel) {
    // The queue is paused (when it stops on errors) before the session is freed, and the
    // session stays busy until the cleanup after the refusal is stored: otherwise the drain
    // could start the next prompt while the refusal is still being stored, and the refusal,
    // dated after the stored history, would land after that prompt.
    _anfitriao.envio().pausarFila(t->conversa.id, MotivoDaParada::falhou, texto);
    t->sessao->gerando = false;
    t->sessao->finalizando = true;
    if (legivel) _anfitriao.guardarFraseLegivel(texto);
    co_await _failLast(t->conversa, texto);
    Q_EMIT mudou();
    co_return false;
}

QCoro::Task<> MotorDoTurno::_criarPlaceholder(std::shared_ptr<Turno> t) {
    const Conversation& conversa = t->conversa;
    // From here until the cleanup the conversation counts as busy for the drain.
    t->sessao->finalizando = true;

    std::optional<MissoesDoTurno::RetomadaPendente> retomada;
    if (!t->modoPlano) retomada = _anfitriao.missoes().tirarRetomadaPendente(conversa.id);
    t->tomouRetomada = retomada.has_value();

    if (!t->modoPlano && _anfitriao.conversaAberta().ehAberta(conversa.id))
        co_await _anfitriao.janelaDoContexto().compactarSePreciso(conversa, t->perfil, t->modelo);
    QList<Message> historico = co_await servicos::db().listMessages(conversa.id);
    for (auto it = historico.crbegin(); it != historico.crend(); ++it) {
        if (it->role == u"user" && !it->naFila()) {
            t->ultimoPedido = *it;
            t->textoDoPedido = it->text();
            break;
        }
    }

    std::optional<ExecucaoDaTarefa> execucao;
    if (!t->modoPlano) {
        // A resumed turn continues the copy the resume made: the interrupted answer keeps its
        // own record (handed over).
        if (retomada)
            execucao = retomada->execucao;
        else if (t->execucaoPreparada)
            execucao = t->execucaoPreparada;
        else
            execucao = ConclusaoDeterministica::iniciar(
                app_state::nowMs(), conversa.zu && _anfitriao.sessaoDaConta().podeZu(),
                _anfitriao.ajustes().modoCodigoDe(conversa, t->zona), t->textoDoPedido);
    }

    // Dated after the whole history, as the prompt was: a message synced from a device whose
    // clock runs ahead must not sort the answer above its prompt.
    const qint64 agora = app_state::nowMs();
    Message placeholder(app_state::newId(), conversa.id, QStringLiteral("assistant"),
                        {ContentPart::text(QString())}, FilaDeEnvio::instanteDepoisDe(historico), agora);
    placeholder.status = QString::fromLatin1(models::statusStreaming);
    placeholder.model = t->modelo;
    placeholder.execucao = execucao;
    if (!historico.isEmpty()) placeholder.parentId = std::as_const(historico).last().id;
    // Let go before the write: the kept history it shares then takes the new row in place
    // instead of copying every message.
    historico = {};
    // Saved before anything streams, so a crash leaves a visible, resumable answer.
    co_await servicos::db().upsertMessage(placeholder);
    t->placeholder = placeholder;

    if (_anfitriao.conversaAberta().ehAberta(conversa.id))
        _anfitriao.conversaAberta().mudarMensagens(
            [&placeholder](QList<Message>& lista) { lista.append(placeholder); });
    t->sessao->mensagemId = placeholder.id;
    t->sessao->respostaViva = placeholder;
    t->sessao->rodadas = 0;
    t->sessao->custoCentavos.reset();
    // The prompts still queued are dated after the placeholder, so a reload keeps them last.
    co_await _anfitriao.envio().reordenarFila(t->conversa);
    Q_EMIT mudou();

    const QString titulo = _anfitriao.provedores().rotuloDoModelo(t->modelo, t->perfil.presetId) +
                           QStringLiteral(" — \"") + conversa.title + QLatin1Char('"');
    assincrono::soltar(servicos::notificacoes().iniciarServico(titulo), QStringLiteral("[notificacoes] "));
    assincrono::soltar(servicos::notificacoes().limpar(Notificacoes::idDaConversa(conversa.id)),
                       QStringLiteral("[notificacoes] "));

    t->perfilDoInicio = t->perfil;
    t->modeloDoInicio = t->modelo;
    t->geracaoDaConta =
        servicos::store().preferenciasCarregadas() ? servicos::store().geracaoContaLocal() : 0;
}

void app_state::conferirIdentidadeDoCheckpoint(const Turno& t) {
    conferirIdentidadeDoCheckpoint(t.sessaoMemoria, t.geracaoDaConta, t.conversa.conta);
}

void app_state::conferirIdentidadeDoCheckpoint(const std::shared_ptr<SessaoMemoriaProjeto>& sessaoMemoria,
                                               qint64 geracaoDaConta, const QString& contaDaConversa) {
    // The project memory session holds the whole identity (account, generation, signed-in
    // account, the conversation's project); the account is compared in any case.
    if (sessaoMemoria && !sessaoMemoria->valida()) throw ErroDeEstado(QStringLiteral("checkpoint_identity_changed"));
    Store& store = servicos::store();
    const bool carregadas = store.preferenciasCarregadas();
    const qint64 geracao = carregadas ? store.geracaoContaLocal() : 0;
    const QString contaLocal = carregadas ? store.contaLocal().trimmed().toLower() : QString();
    if (geracao != geracaoDaConta || contaDaConversa.trimmed().toLower() != contaLocal)
        throw ErroDeEstado(QStringLiteral("checkpoint_identity_changed"));
}
