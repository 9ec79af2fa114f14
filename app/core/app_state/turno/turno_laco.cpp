// The tool loop's request for one call of a turn's model. Everything the loop needs is
// decided here before it starts: ceilings and the deadline, redaction, options, and the
// executor that runs each call under the turn's guards (same owner, same project, answer
// not stopped, tools not closed).

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/servicos.h"
#include "core/app_state/trabalhadores/trabalhadores_da_conversa.h"
#include "core/app_state/turno/guardas_da_rota.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/pedido_da_rota.h"
#include "core/app_state/turno/turno.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/checkpoints/checkpoint.h"
#include "core/ferramentas/ferramentas.h"
#include "core/isolamento/isolamento_git.h"
#include "core/permissoes/modo_plano.h"
#include "core/permissoes/permissoes.h"
#include "core/registros/ids.h"
#include "core/tarefas/retomada_duravel.h"
#include "core/texto/idioma.h"
#include "core/texto/redator.h"
#include "core/turno/conclusao_tarefa.h"
#include "llm/redator_do_historico.h"
#include "llm/registry.h"
#include "runtime_oficial/ponte_mcp_runtime.h"
#include "runtime_oficial/runtime_oficial.h"

namespace {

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

PedidoDoLaco MotorDoTurno::pedidoDoLaco(std::shared_ptr<Turno> t) {
    const Conversation& c = t->conversa;
    auto sessao = t->sessao;
    auto g = std::make_shared<GuardasDaRota>(*this, t);

    auto validarDono = [g] { g->validarDonoDoTurno(); };
    auto validarCofre = [g] { g->validarCofreDoTurno(); };
    auto conferirLeituraDoPlano = [g] { g->conferirLeituraDoPlano(); };
    std::function<QCoro::Task<>()> encerrarFerramentasRuntime = [g] {
        return g->encerrarFerramentasRuntime();
    };

    // One call inside the tracked chain; the body gets the zone of the run.
    auto executarRastreado =
        [g](PedidoFerramenta p,
            std::function<QCoro::Task<RespostaFerramenta>(PedidoFerramenta, Zona)> corpo) {
            return g->executarRastreado(
                [p = std::move(p), corpo = std::move(corpo)](Zona z) { return corpo(p, std::move(z)); });
        };
    ChatOptions::ExecutarFerramenta executorDoCiclo =
        [this, g, t, executarRastreado, conferirLeituraDoPlano,
         validarDono](PedidoFerramenta p) -> QCoro::Task<RespostaFerramenta> {
        // Plan mode runs only the read tools, whatever the model asks for.
        if (g->plano && !app_state::planoPermite(p.nome)) co_return recusaDoPlano(p);
        if (g->plano) {
            conferirLeituraDoPlano();
            // No checkpoint and no callbacks: a plan-mode call changes nothing.
            std::function<QCoro::Task<RespostaFerramenta>(Zona)> ler = [t, p](Zona z) {
                OpcoesDaChamada opcoes;
                opcoes.projeto = t->projetoEfetivo;
                opcoes.projetoEsperado = t->conversa.projeto;
                opcoes.turnoId = t->placeholder->id;
                return servicos::ferramentas().atender(std::move(z), p, t->conversa.id, std::move(opcoes));
            };
            RespostaFerramenta r =
                co_await ModoPlano::somenteLeitura<RespostaFerramenta>(t->zona, std::move(ler));
            conferirLeituraDoPlano();
            r.saida = RedatorDeSegredos::redigir(r.saida);
            r.rotulo = RedatorDeSegredos::redigir(r.rotulo);
            r.detalhe = RedatorDeSegredos::redigir(r.detalhe);
            r.diferenca = RedatorDeSegredos::redigir(r.diferenca);
            r.diff = RedatorDeSegredos::redigir(r.diff);
            r.midias.clear();
            r.imagens.clear();
            co_return r;
        }
        auto corpo = [this, t, validarDono](PedidoFerramenta x, Zona z) {
            return _rodarFerramenta(t, std::move(x), validarDono, std::move(z));
        };
        co_return co_await executarRastreado(std::move(p), std::move(corpo));
    };

    // Ceilings and the deadline.
    const ProviderProfile& perfil = t->perfil;
    const QString endpoint =
        perfil.usaContaOficial() ? QStringLiteral("runtime://") + perfil.runtimeId : perfil.baseUrl;
    std::optional<qint64> duracaoDoPerfil;
    if (perfil.minutosCicloFerramentas) duracaoDoPerfil = *perfil.minutosCicloFerramentas * 60'000;
    const TetosFerramenta tetos = tetos_ferramenta::tetosPara(
        endpoint, duracaoDoPerfil, g->codigo ? ModoDeUso::code : ModoDeUso::chat, perfil.voltasFerramenta);
    conferirLeituraDoPlano();

    // The turn's MCP tools reach an official client through its bridge (in plan mode only the
    // read tools).
    QList<FerramentaSpec> mcpDoRuntime;
    if (perfil.usaContaOficial() && runtime_oficial::runtimeOficialRecebeMcp(perfil.runtimeId) && !c.zu) {
        if (g->plano)
            mcpDoRuntime = app_state::ferramentasDoPlano(t->ferramentasDoRuntime);
        else
            for (const FerramentaSpec& f : t->ferramentasDoRuntime)
                if (PonteMcpDoRuntime::partesDoNome(f.nome)) mcpDoRuntime << f;
    }

    std::optional<qint64> restanteDaMissao;
    if (g->codigo && !c.segundoPlano) {
        const auto missao = servicos::missoesLongas().daConversa(c.id);
        const PoliticaTarefasLongas politica = _anfitriao.politicaTarefasLongas();
        const bool esperando = missao && (missao->estado == EstadoMissaoLonga::ativa ||
                                          missao->estado == EstadoMissaoLonga::aguardandoTarefa ||
                                          missao->estado == EstadoMissaoLonga::aguardandoRede ||
                                          missao->estado == EstadoMissaoLonga::aguardandoSsh);
        if (esperando && politica.ativas)
            restanteDaMissao = std::max<qint64>(0, politica.duracaoMaximaMinutos * 60'000 -
                                                       (app_state::nowMs() - missao->iniciadaEm));
    }
    const qint64 agora = app_state::nowMs();
    const qint64 prazoMs =
        agora +
        (restanteDaMissao && *restanteDaMissao < tetos.duracaoMs ? *restanteDaMissao : tetos.duracaoMs);

    const std::optional<ExecucaoDaTarefa>& execucao = t->placeholder->execucao;
    auto campo = [&](const char* chave) {
        return execucao && execucao->toJson().value(chave, false) == true;
    };
    const bool exigeAcao = !g->plano && g->codigo && campo("exige_acao") && t->resultados.isEmpty();

    PedidoDoLaco pedido;
    pedido.guardas = g;
    pedido.tetos = tetos;
    pedido.prazoMs = prazoMs;
    transport::EntradaDoLaco& en = pedido.entrada;
    en.apiKey = t->chave;
    if (!g->plano && g->codigo) {
        // The turn's results before this route (journal, earlier engines), then the loop's.
        const QList<RespostaFerramenta> antes = t->resultados;
        const bool acao = campo("exige_acao");
        const bool alteracao = campo("exige_alteracao");
        en.auditar = [antes, acao, alteracao](const QList<RespostaFerramenta>& daResposta) {
            return ConclusaoDeterministica::auditarRespostas(antes + daResposta, acao, alteracao).pendencias;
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
    // Only a built-in profile is exempt: a person's own profile made from the house preset can
    // point anywhere.
    const bool redigir = g->plano || (!perfil.builtin && servicos::store().protegerSegredosApis());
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
    o.modoZu = !g->plano && c.zu && _anfitriao.sessaoDaConta().conta() &&
               _anfitriao.sessaoDaConta().conta()->zu_mode;
    o.modoCodigo = !g->plano && !Permissoes::naCercaDaSinapse(t->zona) && g->codigo;
    o.conversationId = c.id;
    o.turnId = c.origem == u"sinapse" && t->ultimoPedido ? t->ultimoPedido->id : QString();
    o.origemChat = perfil.zuSync ? c.origemRemota : QString();
    o.interno = false;
    o.caminhoDoProjeto = t->projetoEfetivo ? t->projetoEfetivo->caminho : QString();
    o.projetoNoSsh = t->projetoEfetivo && t->projetoEfetivo->remoto();
    o.acessoCompleto = !Permissoes::naTarefaParalela(t->zona) && !g->plano &&
                       !Permissoes::naCercaDaSinapse(t->zona) &&
                       servicos::permissoes().politica(t->zona) == Politica::acessoCompleto;
    o.modoPlano = g->plano;
    o.ferramentasMcp = mcpDoRuntime;
    if (!mcpDoRuntime.isEmpty()) o.executarFerramenta = executorDoCiclo;
    o.aprovarAntesDeGravar = !g->plano && g->codigo && servicos::store().aprovarAntesDeGravar();
    if (!g->plano && g->codigo) {
        o.validarCofre = validarCofre;
        // An official account's client gets them through its bridge; the tool loop's own
        // list is every other profile's.
        for (const FerramentaSpec& f : perfil.usaContaOficial() ? t->ferramentasDoRuntime : t->ferramentas)
            if (kFerramentasDeArquivo.contains(f.nome)) o.ferramentasDeArquivo << f;
    }
    o.executarFerramentaDoRuntime = [executorDoCiclo](PedidoFerramenta p) {
        return executorDoCiclo(std::move(p));
    };
    o.encerrarFerramentas = encerrarFerramentasRuntime;
    // An official client asks before it starts (and a host's command line is checked) in the
    // route's zone, its question marking this conversation as waiting for the person.
    o.zona = g->zonaDaExecucao().comConversa(c.id);
    // An official client's code turn in a project whose runs are kept: a protected run, its
    // changes recorded in the turn's checkpoint.
    if (perfil.usaContaOficial() && o.modoCodigo && t->checkpointDeRuntime) {
        const std::shared_ptr<CheckpointRuntimeDoTurno> runtime = t->checkpointDeRuntime;
        o.prepararCheckpoint = [runtime](QMap<QString, QByteArray> arquivos) {
            return runtime->preparar(std::move(arquivos));
        };
        o.concluirCheckpoint = [runtime](QList<AlteracaoArquivoRuntime> alteracoes) {
            return runtime->concluir(std::move(alteracoes));
        };
    }
    // Stopping the turn closes the same tools; weak, so a stop after the route ended
    // closes nothing.
    sessao->encerrarFerramentas = [fraca = std::weak_ptr<GuardasDaRota>(g)]() -> QCoro::Task<> {
        if (const auto g = fraca.lock()) co_await g->encerrarFerramentasRuntime();
    };
    sessao->rotaDoEncerramento = g.get();
    return pedido;
}
