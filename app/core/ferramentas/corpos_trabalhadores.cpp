/*
 * Lets a conversation hand work to background agents, either one worker at a time or as a team of
 * two to four fronts. The bodies keep no state of their own: workers live in the Tarefas service
 * and teams in CoordenadorEquipes, both reached through the call's services. A worker has its own
 * child conversation, and looking that up tells whether a call comes from a worker or from the
 * main conversation. Main conversations create teams and start workers; only workers of a team
 * send team messages.
 */
#include "core/ferramentas/corpos_trabalhadores.h"

#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/ferramentas/ferramentas.h"
#include "core/permissoes/permissoes.h"
#include "core/tarefas/tarefas.h"
#include "core/texto/idioma.h"
#include "equipe/coordenador_equipes.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace corpos_trabalhadores {

namespace {

// Limits the end of a worker's output, not its start: of 20,000 characters the last 8,000 are
// shown.
constexpr qsizetype kResultadoMostrado = 8'000;

QString texto(const ChamadaDeFerramenta& c, const char* chave) {
    return ferramentas::textoOpcional(c.argumentos, chave);
}

// A conversation belongs to a worker when some task has it as its child conversation.
bool doTrabalhador(const ChamadaDeFerramenta& c, const QString& conversaId) {
    return c.servicos->tarefas().porConversaFilha(conversaId).has_value();
}

// A token budget the model gave: a number, its fraction dropped. One past what a 64-bit count
// holds (1e300, 9.3e18) has no integer value and is refused.
qint64 orcamentoDe(const Json& v) {
    if (!v.is_number()) throw json::ErroDeFormato("orcamento_tokens precisa ser um número");
    // The unsigned test has to come first, because is_number_integer() is also true for unsigned
    // values; 9300000000000000000 would then be read as signed and turn negative.
    if (v.is_number_unsigned()) {
        const quint64 n = v.get<quint64>();
        if (n > quint64(std::numeric_limits<qint64>::max()))
            throw json::ErroDeFormato("orcamento_tokens fora do intervalo aceito");
        return qint64(n);
    }
    if (v.is_number_integer()) return v.get<qint64>();
    // Casting a double outside the range of qint64 is undefined behaviour, so the range is tested
    // before the cast. 1500.7 gives 1500, while 1e300 is refused.
    const double d = v.get<double>();
    // 2^63 is exact as a double: every double from -2^63 up to below it truncates to a qint64.
    constexpr double limite = 9'223'372'036'854'775'808.0;
    // Written as a negated "inside the range" so that NaN, for which both comparisons are false,
    // is refused as well. The upper bound is exclusive because 2^63 itself no longer fits.
    if (!(d >= -limite && d < limite)) throw json::ErroDeFormato("orcamento_tokens fora do intervalo aceito");
    return qint64(d);
}

// The worker task `id` when it was started from this conversation.
std::optional<Tarefa> trabalhadorDaConversa(const ChamadaDeFerramenta& c, const QString& id,
                                            const QString& conversaId) {
    const std::optional<Tarefa> t = c.servicos->tarefas().porId(id);
    // An unknown id, a task of another kind and a worker of another conversation give the same
    // empty result, so callers answer all three alike. This is what keeps one conversation from
    // reading, steering or stopping another's workers by id.
    if (!t || t->tipo != models::TipoTarefa::agente || t->conversaId != conversaId) return std::nullopt;
    return t;
}

// Starts one worker and returns as soon as iniciarTrabalhador() hands back its task; the work
// itself is followed later through the id placed in the answer.
QCoro::Task<Acao> delegar(ChamadaDeFerramenta c) {
    const QString conversa = c.conversaId.trimmed();
    const QString instrucao = texto(c, "instrucao").trimmed();
    if (conversa.isEmpty() || instrucao.isEmpty())
        co_return ferramentas::acaoDe(c, false, idioma::t(u"Não delegou o trabalho"_s),
                                      u"É preciso uma conversa ativa e uma instrução completa para delegar."_s, {});
    // Keeps delegation one level deep: a worker's own conversation is refused here, before
    // anything is started.
    if (doTrabalhador(c, conversa))
        co_return ferramentas::acaoDe(c, false, idioma::t(u"Não abriu outro trabalhador"_s),
                                      u"Um trabalhador delegado não pode criar novos trabalhadores. Oriente a "
                                      u"conversa principal a dividir outra frente."_s,
                                      {});
    Tarefas::OpcoesDoTrabalhador opcoes;
    opcoes.escopo = texto(c, "escopo");
    // Without the key the option keeps its default. A value that is present but not a usable
    // number throws, so no worker starts with a budget other than the one asked for.
    if (const Json* orcamento = json::campo(c.argumentos, "orcamento_tokens")) {
        opcoes.orcamentoTokens = orcamentoDe(*orcamento);
    }
    // Passed along with the start, so the worker receives permissions drawn from the zone of the
    // delegating call.
    opcoes.permissoesHerdadas = c.servicos->permissoes().fotografia(c.zona);
    opcoes.perfil = texto(c, "perfil");
    const QString titulo = texto(c, "titulo");
    const Tarefa t = co_await c.servicos->tarefas().iniciarTrabalhador(conversa, instrucao, titulo, opcoes);
    co_return ferramentas::acaoDe(
        c, true, idioma::t(u"Delegou "_s) + t.titulo,
        u"Trabalhador iniciado. id="_s + t.id +
            u". Continue sua própria frente agora; use ver_trabalhos_em_segundo_plano para conferir o resultado, "
            u"orientar_trabalho_em_segundo_plano para mudar o rumo ou cancelar_trabalho_em_segundo_plano para "
            u"interromper."_s,
        instrucao);
}

// With an id it shows one worker's summary and the end of its output; without one it lists the
// summaries of all workers of the conversation.
QCoro::Task<Acao> verTrabalhos(ChamadaDeFerramenta c) {
    const QString conversa = c.conversaId.trimmed();
    const QString id = texto(c, "id").trimmed();
    if (!id.isEmpty()) {
        const std::optional<Tarefa> t = trabalhadorDaConversa(c, id, conversa);
        if (!t)
            co_return ferramentas::acaoDe(c, false, idioma::t(u"Trabalhador "_s) + id + idioma::t(u" não encontrado"_s),
                                          u"Não há um trabalhador com id "_s + id + u" nesta conversa."_s, {});
        co_return ferramentas::acaoDe(c, true, tarefas::rotuloDaConsultaDeTarefa(*t),
                                      json::texto(t->resumo()) + u"\n--- resultado ---\n"_s +
                                          t->saida.right(kResultadoMostrado),
                                      t->comando);
    }
    // The service returns every task of the conversation, and those that are not agents are left
    // out of both list and count. An empty list is still a successful answer.
    QStringList linhas;
    for (const Tarefa& t : c.servicos->tarefas().daConversa(conversa))
        if (t.tipo == models::TipoTarefa::agente) linhas << json::texto(t.resumo());
    co_return ferramentas::acaoDe(
        c, true, QString::number(linhas.size()) + idioma::t(u" trabalhador(es)"_s),
        linhas.isEmpty() ? u"Nenhum trabalhador em segundo plano nesta conversa."_s : linhas.join(u'\n'), {});
}

// Steers a worker of this conversation. The ownership lookup comes first, and the service is asked
// only when it succeeds.
QCoro::Task<Acao> orientar(ChamadaDeFerramenta c) {
    const QString conversa = c.conversaId.trimmed();
    const QString id = texto(c, "id").trimmed();
    const QString orientacao = texto(c, "orientacao").trimmed();
    const std::optional<Tarefa> t = trabalhadorDaConversa(c, id, conversa);
    // Stays false both when the worker is not found and when the service declines the message, so
    // one failure text covers the two cases. t is dereferenced only when this is true, which
    // implies it was found.
    bool entregue = false;
    if (t) entregue = co_await c.servicos->tarefas().orientar(id, orientacao);
    if (entregue)
        co_return ferramentas::acaoDe(c, true, idioma::t(u"Orientou "_s) + t->titulo,
                                      u"Orientação entregue ao trabalhador "_s + id + u"."_s, orientacao);
    co_return ferramentas::acaoDe(
        c, false, idioma::t(u"Não orientou "_s) + id,
        u"Esse trabalhador não existe nesta conversa, foi cancelado ou não pode receber orientação."_s, orientacao);
}

// Follows the same pattern as orientar(): ownership first, then the request, with one answer for a
// worker that is absent and one that could not be stopped.
QCoro::Task<Acao> cancelar(ChamadaDeFerramenta c) {
    const QString conversa = c.conversaId.trimmed();
    const QString id = texto(c, "id").trimmed();
    const std::optional<Tarefa> t = trabalhadorDaConversa(c, id, conversa);
    bool parou = false;
    if (t) parou = co_await c.servicos->tarefas().parar(id);
    if (parou)
        co_return ferramentas::acaoDe(c, true, idioma::t(u"Cancelou "_s) + t->titulo, u"Trabalhador "_s + id + u" cancelado."_s,
                                      {});
    co_return ferramentas::acaoDe(c, false, idioma::t(u"Não cancelou "_s) + id,
                                  u"Esse trabalhador não existe nesta conversa ou já terminou."_s, {});
}

// Reads and checks every front before the coordinator is touched, so a bad third front throws with
// no team registered and no worker started.
QCoro::Task<Acao> criarEquipe(ChamadaDeFerramenta c) {
    const QString conversa = c.conversaId.trimmed();
    // Workers are refused here as in delegar(), so a team's members cannot form teams of their
    // own.
    if (conversa.isEmpty() || doTrabalhador(c, conversa))
        co_return ferramentas::acaoDe(c, false, idioma::t(u"Não criou a equipe"_s),
                                      u"A equipe só pode ser criada pela conversa principal ativa."_s, {});
    const Json* frentes = json::campo(c.argumentos, "frentes");
    if (!frentes || !frentes->is_array() || frentes->size() < 2 || frentes->size() > 4)
        throw ErroDeEstado(u"Informe de 2 a 4 frentes."_s);
    QList<FrenteAgente> lista;
    for (const Json& f : *frentes) {
        if (!f.is_object()) throw ErroDeEstado(u"Frente inválida."_s);
        // A front that names no budget is passed on with 0.
        qint64 orcamento = 0;
        if (const Json* o = json::campo(f, "orcamento_tokens")) orcamento = orcamentoDe(*o);
        // The constructor takes its values by position, and perfil and titulo are both strings
        // next to each other: swapping them would still compile. The order is dependencias, id,
        // budget, ownership, perfil, titulo.
        lista << FrenteAgente(ferramentas::conjunto(f, "dependencias"), ferramentas::textoOpcional(f, "id").trimmed(),
                              orcamento, ferramentas::conjunto(f, "ownership"),
                              ferramentas::textoOpcional(f, "perfil").trimmed(),
                              ferramentas::textoOpcional(f, "titulo").trimmed());
    }
    // The team id is "e" followed by the current clock reading, so a clock value of 1234 would
    // give "e1234".
    const PlanoEquipeAgentes plano(conversa, lista, u"e"_s + QString::number(relogio::agoraUs()));
    const QString equipe = plano.id;
    CoordenadorEquipes& coordenador = c.servicos->equipes();
    // The plan must be registered before the start, because iniciarProntas() receives only the id
    // and has to find the plan by it.
    co_await coordenador.adicionar(plano);
    // Holds just the tasks started now, which can be fewer than the fronts; the answer lists the
    // two separately.
    const QList<Tarefa> iniciadas = co_await coordenador.iniciarProntas(equipe);
    Json ids = Json::array();
    for (const Tarefa& t : iniciadas)
        ids.push_back(json::js(t.id));
    Json jfrentes = Json::array();
    QStringList titulos;
    // Read back after the start because the local list still holds the fronts as they were parsed,
    // without anything the coordinator has recorded since. The local list serves only if no team
    // is found.
    const std::optional<PlanoEquipeAgentes> atual = coordenador.porConversa(conversa);
    for (const FrenteAgente& f : atual ? atual->frentes : lista) {
        jfrentes.push_back(f.toJson());
        titulos << f.titulo;
    }
    Json saida = Json::object();
    saida["equipe"] = json::js(plano.id);
    saida["iniciadas"] = ids;
    saida["frentes"] = jfrentes;
    co_return ferramentas::acaoDe(c, true, idioma::t(u"Criou equipe com "_s) + QString::number(lista.size()) + idioma::t(u" frentes"_s),
                                  json::texto(saida), titulos.join(u", "_s));
}

// The team of the conversation that owns it: for a worker, the one that started it.
std::optional<PlanoEquipeAgentes> equipeDe(const ChamadaDeFerramenta& c, const QString& conversa) {
    // Teams are stored under the conversation that created them. A call from a worker is therefore
    // mapped to its parent first, so that members and owner see the same plan.
    const std::optional<Tarefa> trabalhador = c.servicos->tarefas().porConversaFilha(conversa);
    return c.servicos->equipes().porConversa(trabalhador ? trabalhador->conversaId : conversa);
}

QCoro::Task<Acao> verEquipe(ChamadaDeFerramenta c) {
    const std::optional<PlanoEquipeAgentes> plano = equipeDe(c, c.conversaId.trimmed());
    if (!plano)
        co_return ferramentas::acaoDe(c, false, idioma::t(u"Nenhuma equipe ativa"_s),
                                      u"Esta conversa não possui equipe de agentes."_s, {});
    co_return ferramentas::acaoDe(c, true, idioma::t(u"Consultou a equipe"_s), json::texto(plano->toJson()), {});
}

// Records a message from one front to another. The sender is never taken from the arguments: it is
// worked out from the conversation the call comes from, so a worker cannot write in another
// front's name.
QCoro::Task<Acao> mensagemDaEquipe(ChamadaDeFerramenta c) {
    const QString conversa = c.conversaId.trimmed();
    const std::optional<Tarefa> trabalhador = c.servicos->tarefas().porConversaFilha(conversa);
    if (!trabalhador)
        co_return ferramentas::acaoDe(c, false, idioma::t(u"Mensagem de equipe recusada"_s),
                                      u"Somente um trabalhador da equipe pode enviar esta mensagem."_s, {});
    const std::optional<PlanoEquipeAgentes> plano =
        c.servicos->equipes().porConversa(trabalhador->conversaId);
    // Points into plano, which lives in the coroutine frame until the end, so it stays valid
    // across the co_await below. Moving or reassigning plano would leave it dangling.
    const FrenteAgente* remetente = nullptr;
    if (plano)
        for (const FrenteAgente& f : plano->frentes)
            if (f.tarefaId == trabalhador->id) remetente = &f;
    // Covers two cases: the parent conversation has no team, or it has one but this worker was
    // started outside it, for example by delegar().
    if (!remetente)
        co_return ferramentas::acaoDe(c, false, idioma::t(u"Equipe não encontrada"_s),
                                      u"Este trabalhador não pertence a uma equipe ativa."_s, {});
    const QString nomeDoTipo = texto(c, "tipo");
    std::optional<TipoMensagemEquipe> tipo;
    // The text is compared with each type's name exactly, without trimming or changing case, so a
    // near match leaves tipo empty and throws before anything is recorded.
    for (const TipoMensagemEquipe t : {TipoMensagemEquipe::progresso, TipoMensagemEquipe::pergunta,
                                       TipoMensagemEquipe::decisao, TipoMensagemEquipe::artefato,
                                       TipoMensagemEquipe::handoff})
        if (equipes_agentes::nomeDe(t) == nomeDoTipo) tipo = t;
    if (!tipo) throw ErroDeEstado(u"Tipo inválido."_s);
    const QString para = texto(c, "para").trimmed();
    const MensagemEquipeAgentes mensagem(remetente->id, para, texto(c, "resumo").trimmed(), *tipo);
    const QString equipe = plano->id;
    co_await c.servicos->equipes().registrarMensagem(equipe, mensagem);
    co_return ferramentas::acaoDe(c, true, idioma::t(u"Mensagem enviada para "_s) + para,
                                  u"Mensagem registrada no diário da equipe."_s, {});
}

} // namespace

// Binds each tool name to its body. Several of these names are also quoted in the text delegar()
// returns to the model, so renaming one means changing that text too.
void registrar(Ferramentas& executor) {
    executor.registrar(u"delegar_em_segundo_plano"_s, &delegar);
    executor.registrar(u"ver_trabalhos_em_segundo_plano"_s, &verTrabalhos);
    executor.registrar(u"orientar_trabalho_em_segundo_plano"_s, &orientar);
    executor.registrar(u"cancelar_trabalho_em_segundo_plano"_s, &cancelar);
    executor.registrar(u"criar_equipe_de_agentes"_s, &criarEquipe);
    executor.registrar(u"ver_equipe_de_agentes"_s, &verEquipe);
    executor.registrar(u"enviar_mensagem_equipe"_s, &mensagemDaEquipe);
}

} // namespace corpos_trabalhadores
