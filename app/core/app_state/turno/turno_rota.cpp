// The request of one engine route: its tools, its history with the internal notes the
// model must see, its key, where commands run, and the system text. Rebuilt for every
// route the turn tries.

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/oferta_de_ferramentas.h"
#include "core/app_state/turno/pedido_da_rota.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/app_state/turno/troca_de_motor.h"
#include "core/app_state/turno/turno.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/ferramentas/catalogo_pronto.h"
#include "core/ferramentas/ferramentas.h"
#include "core/permissoes/permissoes.h"
#include "core/registros/ids.h"
#include "core/tarefas/retomada_duravel.h"
#include "core/texto/contexto_interno.h"
#include "core/texto/idioma.h"
#include "core/turno/fallback_motor.h"
#include "llm/cerebro.h"
#include "llm/perfis_agente.h"
#include "runtime_oficial/ponte_mcp_runtime.h"
#include "runtime_oficial/runtime_oficial.h"

#include <algorithm>

namespace {

QStringList criteriosDe(const std::optional<ExecucaoDaTarefa>& execucao) {
    QStringList l;
    if (!execucao) return l;
    if (const Json* c = json::campo(execucao->toJson(), "criterios"); c && c->is_array())
        for (const Json& x : *c)
            if (x.is_string()) l << json::qs(x);
    return l;
}

} // namespace

QCoro::Task<> MotorDoTurno::_montarPedidoDaRota(std::shared_ptr<Turno> t, QList<Message> armazenadas) {
    const Conversation& c = t->conversa;
    const RotaDeMotor rota = t->rotas.value(t->rota);
    Message& m = *t->placeholder;

    if (Permissoes::naCercaDaSinapse(t->zona) && rota.perfil.usaContaOficial())
        throw LlmException(QStringLiteral("cerca_sinapse: ") +
                           idioma::t(QStringLiteral(
                               "A Zerudad não usa contas oficiais (Codex, Claude, Gemini…) porque elas não "
                               "respeitam as pastas liberadas. Escolha um modelo do Lumora ou uma chave de "
                               "API.")));
    t->perfil = rota.perfil;
    t->modelo = rota.modelo;

    const bool zuAutenticado =
        c.zu && _anfitriao.sessaoDaConta().conta() && _anfitriao.sessaoDaConta().conta()->zu_mode;
    // The first turn of the program reads the tool catalogue on a worker, not here.
    if (!zuAutenticado) co_await ferramentas::prepararCatalogo();
    t->ferramentas = zuAutenticado
                         ? QList<FerramentaSpec>{}
                         : _anfitriao.ofertaDeFerramentas().ferramentasPara(t->perfil, t->modelo, c, t->zona);
    if (t->modoPlano) t->ferramentas = app_state::ferramentasDoPlano(t->ferramentas);
    t->ferramentasDoRuntime =
        zuAutenticado ? QList<FerramentaSpec>{}
                      : _anfitriao.ofertaDeFerramentas().ferramentasDoRuntime(t->perfil, c, t->zona);
    t->ferramentasOferecidas =
        t->ferramentasOferecidas || !t->ferramentas.isEmpty() || t->perfil.usaContaOficial();

    // A fallback route runs another profile and model than the conversation names.
    Conversation daRota = c;
    daRota.providerId = t->perfil.id;
    daRota.model = t->modelo;
    t->historico = co_await montarContexto(t->perfil, daRota, armazenadas, t->zona);
    const QString notaDeRetomada =
        t->tomouRetomada && m.execucao ? retomada_duravel::notaDeRetomadaDuravel(*m.execucao) : QString();
    QString notaDeTransferencia;
    if (t->rota > 0) {
        QString pedido;
        if (m.execucao)
            if (const Json* p = json::campo(m.execucao->toJson(), "pedido"); p && p->is_string())
                pedido = json::qs(*p);
        if (pedido.isEmpty()) pedido = t->textoDoPedido;
        const QString motivo =
            t->ultimaFalha ? fallback_motor::diagnosticarFalhaDoMotor(*t->ultimaFalha).dica : QString();
        notaDeTransferencia = fallback_motor::notaDeTransferenciaDoMotor(criteriosDe(m.execucao), motivo,
                                                                         pedido, t->resultadosDoDiario);
    }
    t->historico << app_state::notasDoHistorico(notaDeRetomada, notaDeTransferencia, t->memoriaDoProjeto);

    t->chave = co_await _anfitriao.provedores().chaveDoPerfil(t->perfil.id);

    const QString conversaDosComandos = c.segundoPlano && !c.conversaPaiId.isEmpty() ? c.conversaPaiId : c.id;
    const bool codigo = _anfitriao.ajustes().modoCodigoDe(c, t->zona);
    QString ondeRoda;
    if (!t->modoPlano && !t->ferramentas.isEmpty())
        ondeRoda = co_await this->ondeRoda(conversaDosComandos, codigo, t->projetoEfetivo);

    QString instrucaoMcp = _anfitriao.ajustes().instrucaoMcpDe(c);
    if (t->perfil.usaContaOficial() && !instrucaoMcp.isEmpty()) {
        // The bridge reaches a client on this computer and, through its forwarded port, one on
        // an SSH host; never one on another device's folder. Only tools that reach it are named.
        const bool alcanca = !t->projetoEfetivo || !t->projetoEfetivo->naRede();
        const bool algumMcp = std::any_of(
            t->ferramentasDoRuntime.cbegin(), t->ferramentasDoRuntime.cend(),
            [](const FerramentaSpec& f) { return PonteMcpDoRuntime::partesDoNome(f.nome).has_value(); });
        instrucaoMcp =
            runtime_oficial::runtimeOficialRecebeMcp(t->perfil.runtimeId) && alcanca && algumMcp
                ? _anfitriao.ajustes().instrucaoMcpDe(c, true)
                : QStringLiteral(
                      "Há conectores MCP ligados nesta conversa, mas eles não chegam a este cliente "
                      "oficial: você não tem as ferramentas deles. Se a pessoa pedir uma ação de um "
                      "conector (cadastrar, anexar, consultar), diga que, para isso, ela pode trocar para "
                      "o Lumora, para o Codex ou para o Claude da conta dela nesta conversa.");
    }

    app_state::EntradasDoTextoDeSistema e;
    const bool preferencias = servicos::store().preferenciasCarregadas();
    e.personalidade = preferencias ? servicos::store().instrucaoDePersonalidade() : QString();
    e.modoPlano = t->modoPlano;
    e.instrucoes = t->instrucoes;
    e.mapaDoProjeto = t->mapaDoProjeto;
    e.memoriaDaConta = co_await servicos::cerebro().blocoDeMemoria();
    e.zuAutenticado = zuAutenticado;
    e.contaOficial = t->perfil.usaContaOficial();
    e.modoCodigo = codigo;
    e.temFerramentas = !t->ferramentas.isEmpty();
    e.guiaDeFerramentas =
        ferramentas::instrucaoDeFerramentas(servicos::projetos(), t->zona, t->ferramentas, t->projetoEfetivo);
    const bool delega =
        std::any_of(t->ferramentas.cbegin(), t->ferramentas.cend(),
                    [](const FerramentaSpec& f) { return f.nome == u"delegar_em_segundo_plano"; });
    if (!c.segundoPlano && delega) {
        QString contaDosPerfis = c.conta.trimmed().toLower();
        if (contaDosPerfis.isEmpty() && preferencias)
            contaDosPerfis = servicos::store().contaLocal().trimmed().toLower();
        e.perfisDeTrabalho = servicos::perfisAgente().instrucaoPara(contaDosPerfis, c.projeto.trimmed());
    }
    e.areaIsolada = t->areaIsolada != nullptr;
    e.projetoIndisponivel = t->projetoIndisponivel ? c.projeto.trimmed() : QString();
    e.ondeRoda = ondeRoda;
    e.instrucaoMcp = instrucaoMcp;
    if (const auto aviso = _anfitriao.ajustes().avisoMcpDe(c))
        e.aviso = aviso_mcp::instrucaoDeAvisoDeMcp(_anfitriao.ajustes().mcpDoAvisoNaConversa(c, *aviso),
                                                   aviso->nome.isEmpty() ? c.origem : aviso->nome);
    else if (!c.origem.isEmpty())
        e.aviso = aviso_conversa::instrucaoDeAvisoDoAgente(c.origem, _anfitriao.sessaoDaConta().souAdmin(),
                                                           _anfitriao.ajustes().encaminhamentoDoAviso(c.id));
    e.promptDaConversa = c.systemPrompt;
    e.promptGlobal =
        servicos::store().preferenciasCarregadas() ? servicos::store().globalSystemPrompt() : QString();
    e.promptDoPerfil = t->perfil.systemPrompt;
    t->textoDeSistema = app_state::textoDeSistema(e);

    m.model = t->modelo;
    if (m.execucao) {
        const bool comFerramentas = !t->ferramentas.isEmpty() || t->perfil.usaContaOficial();
        m.execucao->definir("etapa", comFerramentas ? "planejando" : "bloqueada");
        m.execucao->definir(
            "pendencias", comFerramentas
                              ? Json::array()
                              : Json::array({"O motor ou a API não disponibilizou ferramentas de código."}));
        m.execucao->definir("atualizada_em", app_state::nowMs());
        co_await _sessoesDoTurno().persistirMensagemAgora(t->sessao, m);
    }
}

QCoro::Task<bool> MotorDoTurno::revalidarSessaoAposRecusaDoChat(LlmException falha, QString baseUrl,
                                                                QString chave, ProviderProfile perfil) {
    if (!falha.status || (*falha.status != 401 && *falha.status != 403) ||
        !_anfitriao.provedores().ehDaCasa(perfil))
        co_return false;
    // The request is still the account's own: same sync provider, address and key.
    auto mesmaConta = [this, perfil, baseUrl, chave]() -> QCoro::Task<bool> {
        const auto sync = _anfitriao.provedores().provedorDaSincronia();
        if (!perfil.zuSync || perfil.guestAccess) co_return false;
        if (!sync || sync->id != perfil.id || sync->baseUrl != baseUrl ||
            _anfitriao.sessaoDaConta().saindoDaConta())
            co_return false;
        co_return co_await _anfitriao.provedores().chaveDoPerfil(perfil.id) == chave;
    };
    try {
        if (!co_await mesmaConta()) co_return false;
        auto recusada = std::make_shared<bool>(false);
        // Named values (see core/base/gcc12.h).
        std::function<void()> aoRecusar = [recusada] { *recusada = true; };
        std::optional<QString> chaveEsperada = chave;
        std::optional<QString> baseEsperada = baseUrl;
        co_await _anfitriao.sessaoDaConta().carregarConta(true, chaveEsperada, baseEsperada, aoRecusar);
        if (!*recusada) co_return false;
        const bool ainda = co_await mesmaConta();
        co_return ainda;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<> MotorDoTurno::_registrarTrocaDeMotor(RotaDeMotor atual, std::shared_ptr<Message> mensagem,
                                                   QString motivo, RotaDeMotor proxima,
                                                   std::shared_ptr<SessaoDeConversa> sessao) {
    if (!mensagem->execucao) co_return;
    const qint64 agora = app_state::nowMs();
    ExecucaoDaTarefa& r = *mensagem->execucao;
    Json trocas = r.toJson().value("trocas_de_motor", Json::array());
    trocas.push_back({{"provedor_anterior", json::js(atual.perfil.id)},
                      {"modelo_anterior", json::js(atual.modelo)},
                      {"provedor_novo", json::js(proxima.perfil.id)},
                      {"modelo_novo", json::js(proxima.modelo)},
                      {"motivo", json::js(motivo)},
                      {"em", agora}});
    r.definir("trocas_de_motor", trocas);
    r.definir("etapa", "recuperando");
    r.definir("pendencias", Json::array());
    r.definir("atualizada_em", agora);
    mensagem->model = proxima.modelo;
    co_await _sessoesDoTurno().persistirMensagemAgora(sessao, *mensagem);
    _sessoesDoTurno().agendarPintura(sessao);
}

Json TrocaDeMotor::toJson() const {
    Json o = Json::object();
    o["provedor_anterior"] = json::js(provedorAnterior);
    o["modelo_anterior"] = json::js(modeloAnterior);
    o["provedor_novo"] = json::js(provedorNovo);
    o["modelo_novo"] = json::js(modeloNovo);
    o["motivo"] = json::js(motivo);
    o["ocorreu_em"] = ocorreuEm;
    return o;
}

TrocaDeMotor TrocaDeMotor::fromJson(const Json& o) {
    auto texto = [&o](const char* chave) {
        const Json* v = json::campo(o, chave);
        return v ? json::formaDeTexto(*v) : QString();
    };
    TrocaDeMotor t;
    t.provedorAnterior = texto("provedor_anterior");
    t.modeloAnterior = texto("modelo_anterior");
    t.provedorNovo = texto("provedor_novo");
    t.modeloNovo = texto("modelo_novo");
    t.motivo = texto("motivo");
    if (const Json* v = json::campo(o, "ocorreu_em"); v && v->is_number())
        t.ocorreuEm = json::inteiroTruncado(o, "ocorreu_em").value_or(0);
    return t;
}
