// The tool loop's request for one call of a turn's model. Everything the loop needs is
// decided here before it starts: ceilings and the deadline, redaction, options, and the
// executor that runs each call under the turn's guards (same owner, same project, answer
// not stopped, tools not closed).

#include "core/app_state/app_state.h"
#include "core/app_state/ids.h"
#include "core/app_state/pedido_da_rota.h"
#include "core/app_state/turno.h"
#include "core/assincrono.h"
#include "core/checkpoint.h"
#include "core/conclusao_tarefa.h"
#include "core/depuracao.h"
#include "core/erros.h"
#include "core/ferramentas.h"
#include "core/idioma.h"
#include "core/isolamento_git.h"
#include "core/modo_plano.h"
#include "core/permissoes.h"
#include "core/retomada_duravel.h"
#include "core/seguranca_coding.h"
#include "llm/registry.h"
#include "llm/runtime_oficial.h"

namespace {

// Turns one Turno into a PedidoDoLaco whose callbacks keep working after the build returns.
// Account, owner, catalogue identity and mode are copied into one shared EstadoDoLaco, and the
// checks compare the present state with that copy. Outside plan mode a tool call passes the
// checks, waits its turn in a chain, passes them again and then runs; in plan mode it goes
// straight to the read tools with its own check on both sides. Closing marks the shared state as
// closed, so waiting calls are refused, and then waits a limited time for the chain to drain.
constexpr qint64 kEsperaDoFechamentoMs = 5'000;

// What the call captured when it started, and the state its callbacks share.
struct EstadoDoLaco {
    QString dono;
    QString conta;
    // Stays empty when the catalogue has no project of that name; validarCofre also needs the
    // project to be found, so an empty value alone does not pass.
    QString identidadeDoCatalogo;
    bool plano = false;
    QString contaEsperada;
    bool codigo = false;
    // Set once by the closing and not reset: from then on validarExecucao refuses tracked calls.
    bool fechadas = false;
    CadeiaDeOperacoes rastreadas;
    // The single run of the tools' closing, once started.
    std::shared_ptr<SinalDeFim> fechamento;
    // Kept here so that every caller of the closing gets the same failure, not just the one that
    // started it.
    std::exception_ptr erroDoFechamento;
};

// Applied to the conversation's account only, so " ABC " matches a current account of "abc"; the
// other side of the comparison must already be trimmed and lower case.
QString normalizada(const QString& conta) {
    return conta.trimmed().toLower();
}

// Empty until the preferences are loaded, so an owner captured before that no longer matches once
// a non-empty key is available.
QString donoAtual() {
    return Store::instancia().preferenciasCarregadas() ? Store::instancia().chaveDoDonoDasTarefas()
                                                       : QString();
}

// Keeps the call's id and name so the refusal can be matched to the request it answers.
RespostaFerramenta recusaDoPlano(const PedidoFerramenta& p) {
    RespostaFerramenta r;
    r.id = p.id;
    r.nome = p.nome;
    r.ok = false;
    r.saida = QStringLiteral("Modo Plano: apenas leitura. Nada foi executado.");
    r.rotulo = QStringLiteral("Modo Plano");
    return r;
}

const QStringList kFerramentasDeArquivo = {
    QStringLiteral("ler_arquivo"),     QStringLiteral("escrever_arquivo"),
    QStringLiteral("editar_arquivo"),  QStringLiteral("aplicar_patch"),
    QStringLiteral("remover_arquivo"), QStringLiteral("encontrar_arquivos"),
    QStringLiteral("buscar_arquivos"),
};

} // namespace

// Also installs the closing on the session, and may throw before returning if the plan check
// fails. The callbacks hold the turn through shared pointers but AppState through a bare this, so
// AppState must outlive them.
PedidoDoLaco AppState::_pedidoDoLaco(std::shared_ptr<Turno> t) {
    const Conversation& c = t->conversa;
    auto sessao = t->sessao;
    auto e = std::make_shared<EstadoDoLaco>();
    e->dono = donoAtual();
    e->conta = contaDasConversas();
    if (const auto doCatalogo = Projetos::instance().porNome(c.projeto))
        e->identidadeDoCatalogo = doCatalogo->identidadeNoCatalogo();
    // Mode is read once; the callbacks follow this copy even if the zone's mode changes during the
    // turn.
    e->plano = ModoPlano::ativo(t->zona);
    e->contaEsperada = t->contaEsperada.value_or(e->conta);
    e->codigo = modoCodigoDe(c, t->zona);
    const QString mensagemId = t->placeholder->id;

    auto validarDono = [this, e, t] {
        if (donoAtual() != e->dono || contaDasConversas() != e->conta ||
            normalizada(t->conversa.conta) != e->conta)
            throw json::ErroDeFormato("account_changed");
    };
    // Looks the project up again on each call, so one removed or replaced under the same name
    // since the start is refused with project_mismatch.
    auto validarCofre = [this, e, t, sessao, validarDono] {
        validarDono();
        const auto& projeto = t->projetoEfetivo;
        const auto doCatalogo = Projetos::instance().porNome(t->conversa.projeto);
        // The turn works in the catalogue's folder or in the session's isolated area.
        const bool naArea =
            sessao->areaIsolada && projeto && projeto->caminho == sessao->areaIsolada->caminho();
        // The identity must match in both cases. With the catalogue at /a and the session's area
        // at /b, a turn working in /b passes, while one in /c does not.
        const bool mesmo = doCatalogo && doCatalogo->identidadeNoCatalogo() == e->identidadeDoCatalogo &&
                           projeto && (projeto->caminho == doCatalogo->caminho || naArea);
        if (!projeto || projeto->naRede() || !mesmo) throw json::ErroDeFormato("project_mismatch");
    };
    // The owner check comes first, so a changed account is reported as such even if the answer was
    // also stopped. The folder check applies only to code mode with a project that is not on the
    // network.
    auto validarExecucao = [e, t, sessao, validarDono, validarCofre] {
        validarDono();
        if (sessao->cancelada || e->fechadas) throw EdicaoEncerrada();
        if (e->codigo && t->projetoEfetivo && !t->projetoEfetivo->naRede()) validarCofre();
    };
    // Does nothing outside plan mode. On a mismatch it stops the conversation before throwing, so
    // the answer does not go on under another account or message.
    auto conferirLeituraDoPlano = [this, e, t, sessao, mensagemId] {
        if (!e->plano) return;
        const bool valida = contaDasConversas() == e->contaEsperada && !sessao->cancelada &&
                            _sessaoAindaEhDoTurno(*t) && sessao->mensagemId == mensagemId;
        if (valida) return;
        stopEm(t->conversa.id, false);
        throw ErroDeEstado(idioma::t(QStringLiteral("A conta mudou durante o envio.")));
    };
    // Closing the runtime tools runs once; later calls wait for the same run.
    std::function<QCoro::Task<>()> encerrarFerramentasRuntime = [e]() -> QCoro::Task<> {
        if (!e->fechamento) {
            // Must come before the wait: calls still queued then fail their second check, and the
            // chain drains without starting new work.
            e->fechadas = true;
            e->fechamento = std::make_shared<SinalDeFim>();
            // Completed by the drain or by the timer, whichever comes first; drenou tells which
            // one it was.
            auto pronto = std::make_shared<SinalDeFim>();
            auto drenou = std::make_shared<bool>(false);
            // State goes in as parameters because a coroutine keeps its parameters in its own
            // frame, while a lambda's captures die with the lambda.
            auto esperar = [](std::shared_ptr<EstadoDoLaco> e, std::shared_ptr<SinalDeFim> pronto,
                              std::shared_ptr<bool> drenou) -> QCoro::Task<> {
                co_await e->rastreadas.aguardar();
                *drenou = true;
                pronto->completar();
            };
            // Left running on its own, so the timer can end the wait while a slow tool is still
            // finishing.
            assincrono::soltar(esperar(e, pronto, drenou), QStringLiteral("[ferramentas] "));
            relogio::Temporizador prazo;
            QObject::connect(&prazo, &relogio::Temporizador::disparou, pronto.get(),
                             [pronto] { pronto->completar(); });
            prazo.iniciar(kEsperaDoFechamentoMs);
            co_await pronto->aguardar();
            if (!*drenou)
                e->erroDoFechamento = std::make_exception_ptr(
                    CheckpointRuntimeIncompleto(QStringLiteral("task_drain_timeout")));
            // Completed only after the error is stored, so whoever wakes up here finds it.
            e->fechamento->completar();
        }
        co_await e->fechamento->aguardar();
        if (e->erroDoFechamento) std::rethrow_exception(e->erroDoFechamento);
    };
    sessao->encerrarFerramentas = encerrarFerramentasRuntime;

    // One call inside the tracked chain: checked before waiting for the previous call
    // and again after.
    auto executarRastreado =
        [e, validarExecucao](PedidoFerramenta p,
                             ChatOptions::ExecutarFerramenta corpo) -> QCoro::Task<RespostaFerramenta> {
        validarExecucao();
        RespostaFerramenta r;
        // The inner lambda writes to r and reads p by reference; both live in this frame, which
        // stays suspended until the chained call ends.
        co_await e->rastreadas.encadear([&]() -> QCoro::Task<> {
            validarExecucao();
            r = co_await corpo(p);
        });
        co_return r;
    };
    ChatOptions::ExecutarFerramenta executorDoCiclo =
        [this, e, t, executarRastreado, conferirLeituraDoPlano,
         validarDono](PedidoFerramenta p) -> QCoro::Task<RespostaFerramenta> {
        // Plan mode runs only the read tools, whatever the model asks for.
        if (e->plano && !app_state::planoPermite(p.nome)) co_return recusaDoPlano(p);
        if (e->plano) {
            conferirLeituraDoPlano();
            RespostaFerramenta r = co_await Ferramentas::instance().atender(
                p, t->conversa.id, t->projetoEfetivo, t->conversa.projeto, t->placeholder->id);
            // Checked again because the account or session can change during the read; the result
            // is then dropped instead of returned.
            conferirLeituraDoPlano();
            r.saida = RedatorDeSegredos::redigir(r.saida);
            r.rotulo = RedatorDeSegredos::redigir(r.rotulo);
            r.detalhe = RedatorDeSegredos::redigir(r.detalhe);
            r.diferenca = RedatorDeSegredos::redigir(r.diferenca);
            r.diff = RedatorDeSegredos::redigir(r.diff);
            // Redaction above covers text only, so media and images are removed whole.
            r.midias.clear();
            r.imagens.clear();
            co_return r;
        }
        ChatOptions::ExecutarFerramenta corpo = [this, t, validarDono](PedidoFerramenta x) {
            return _rodarFerramenta(t, std::move(x), validarDono);
        };
        co_return co_await executarRastreado(std::move(p), std::move(corpo));
    };

    // Ceilings and the deadline.
    const ProviderProfile& perfil = t->perfil;
    const QString endpoint =
        perfil.usaContaOficial() ? QStringLiteral("runtime://") + perfil.runtimeId : perfil.baseUrl;
    // Minutes become milliseconds: 10 gives 600,000. Without a value the choice is left to
    // tetosPara.
    std::optional<qint64> duracaoDoPerfil;
    if (perfil.minutosCicloFerramentas) duracaoDoPerfil = *perfil.minutosCicloFerramentas * 60'000;
    const TetosFerramenta tetos = tetos_ferramenta::tetosPara(
        endpoint, duracaoDoPerfil, e->codigo ? ModoDeUso::code : ModoDeUso::chat, perfil.voltasFerramenta);
    conferirLeituraDoPlano();

    QList<FerramentaSpec> mcpDoRuntime;
    if (perfil.usaContaOficial() && runtime_oficial::runtimeOficialRecebeMcp(perfil.runtimeId) && !c.zu &&
        e->plano)
        mcpDoRuntime = app_state::ferramentasDoPlano(t->ferramentas);

    // No value means no mission limit; zero means a mission whose time is used up.
    std::optional<qint64> restanteDaMissao;
    if (e->codigo && !c.segundoPlano) {
        const auto missao = MissoesLongas::instance().daConversa(c.id);
        const PoliticaTarefasLongas politica = politicaTarefasLongas();
        const bool esperando = missao && (missao->estado == EstadoMissaoLonga::ativa ||
                                          missao->estado == EstadoMissaoLonga::aguardandoTarefa ||
                                          missao->estado == EstadoMissaoLonga::aguardandoRede ||
                                          missao->estado == EstadoMissaoLonga::aguardandoSsh);
        // With a 60-minute limit and a start 45 minutes ago, 900,000 ms remain; after 70 minutes
        // the negative result is raised to 0.
        if (esperando && politica.ativas)
            restanteDaMissao = std::max<qint64>(0, politica.duracaoMaximaMinutos * 60'000 -
                                                       (app_state::nowMs() - missao->iniciadaEm));
    }
    const qint64 agora = app_state::nowMs();
    // The shorter limit wins: 900,000 ms of mission against a ceiling of 1,800,000 puts the
    // deadline 15 minutes from now.
    const qint64 prazoMs =
        agora +
        (restanteDaMissao && *restanteDaMissao < tetos.duracaoMs ? *restanteDaMissao : tetos.duracaoMs);

    const std::optional<ExecucaoDaTarefa>& execucao = t->placeholder->execucao;
    // False when there is no execution record, when the key is missing or when its value is not
    // true.
    auto campo = [&](const char* chave) {
        return execucao && execucao->toJson().value(chave, false) == true;
    };
    // Results already in the journal lift the demand for an action.
    const bool exigeAcao = !e->plano && e->codigo && campo("exige_acao") && t->resultadosDoDiario.isEmpty();

    PedidoDoLaco pedido;
    pedido.tetos = tetos;
    pedido.prazoMs = prazoMs;
    transport::EntradaDoLaco& en = pedido.entrada;
    en.apiKey = t->chave;
    if (!e->plano && e->codigo) {
        const QList<RespostaFerramenta> doDiario = t->resultadosDoDiario;
        const bool acao = campo("exige_acao");
        const bool alteracao = campo("exige_alteracao");
        // Journal results are put before those of the answer, so work done earlier in the turn
        // counts in the audit.
        en.auditar = [doDiario, acao, alteracao](const QList<RespostaFerramenta>& daResposta) {
            return ConclusaoDeterministica::auditarRespostas(doDiario + daResposta, acao, alteracao)
                .pendencias;
        };
    }
    en.orcamentoDaMissaoMs = restanteDaMissao;
    en.exigeAcao = exigeAcao;
    en.executar = executorDoCiclo;
    en.ferramentas = t->ferramentas;
    en.duracaoDoCicloMs = tetos.duracaoMs;
    en.maxVoltas = tetos.voltas;
    en.maxSemProgresso = tetos.semProgresso;
    en.historico = t->historico;
    en.model = t->modelo;
    en.profile = perfil;
    // Plan mode redacts whatever the provider or the setting; otherwise both must call for it.
    const bool redigir = e->plano || (!ehDaCasa(perfil) && Store::instancia().protegerSegredosApis());
    if (redigir) {
        en.redigirHistorico = &RedatorDeSegredos::mensagens;
        en.redigirSistema = &RedatorDeSegredos::redigir;
    }
    if (!t->textoDeSistema.isEmpty()) en.system = t->textoDeSistema;
    en.temperature = c.temperature ? c.temperature : perfil.temperature;
    en.transport = registry::transportFor(perfil);

    ChatOptions& o = en.options;
    o.thinking = c.thinking;
    o.webSearch = false;
    o.modoWeb = QStringLiteral("off");
    o.modoZu = !e->plano && c.zu && conta && conta->zu_mode;
    // Can be off while e->codigo is true, inside the Sinapse fence; the folder check and the audit
    // still follow e->codigo.
    o.modoCodigo = !e->plano && !Permissoes::naCercaDaSinapse(t->zona) && e->codigo;
    o.conversationId = c.id;
    o.turnId = c.origem == u"sinapse" && t->ultimoPedido ? t->ultimoPedido->id : QString();
    o.origemChat = perfil.zuSync ? c.origemRemota : QString();
    o.interno = false;
    o.caminhoDoProjeto = t->projetoEfetivo ? t->projetoEfetivo->caminho : QString();
    o.projetoNoSsh = t->projetoEfetivo && t->projetoEfetivo->remoto();
    o.acessoCompleto = false;
    o.modoPlano = e->plano;
    o.ferramentasMcp = mcpDoRuntime;
    // Set only when there are plan tools to offer, unlike executarFerramentaDoRuntime below; both
    // go through the same executor and so the same plan filter.
    if (!mcpDoRuntime.isEmpty()) o.executarFerramenta = executorDoCiclo;
    o.aprovarAntesDeGravar = !e->plano && e->codigo && Store::instancia().aprovarAntesDeGravar();
    if (!e->plano && e->codigo) {
        o.validarCofre = validarCofre;
        for (const FerramentaSpec& f : t->ferramentas)
            if (kFerramentasDeArquivo.contains(f.nome)) o.ferramentasDeArquivo << f;
    }
    o.executarFerramentaDoRuntime = [executorDoCiclo](PedidoFerramenta p) {
        return executorDoCiclo(std::move(p));
    };
    // Same function as the session's, so a stop and the transport share one closing run, whichever
    // asks first.
    o.encerrarFerramentas = encerrarFerramentasRuntime;
    return pedido;
}
