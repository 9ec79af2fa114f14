/*
 * Keeps one mission per conversation, moves it between states as answers, tasks and failures
 * arrive, and decides whether another cycle may start by itself. iniciarCiclo opens or continues a
 * mission, concluirCiclo weighs the answer, and the task, pause and restart methods change the
 * same record in between. Changes pass through _gravarENotificar, which sorts the lists, joins a
 * shared write round and then emits mudou. That sort moves records, so a pointer from _daConversa
 * is not used after it; the mission is looked up again by conversation id. Feedback on answers
 * feeds a second list, the regression scenarios.
 */
#include "core/tarefas/missao_longa.h"

#include "core/base/arquivo_atomico.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/base/sinal_de_fim.h"
#include "core/checkpoints/checkpoint.h"
#include "core/diagnostico/relato_automatico.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/nucleo/trabalho.h"
#include "core/registros/execucao_tarefa.h"
#include "core/registros/models.h"
#include "core/texto/idioma.h"
#include "core/texto/redator.h"
#include "core/texto/texto_traduzivel.h"
#include "core/turno/conclusao_tarefa.h"
#include "plataforma/pastas.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QRegularExpression>

#include <algorithm>
#include <set>

using namespace Qt::StringLiterals;

namespace {

// This program's own JSON file: more than this is not one of ours.
constexpr qint64 kTetoDoArquivo = 16 << 20;

// One more failure in the mission's history, which keeps only the latest ones.
void acrescentarFalha(MissaoLonga& m, qint64 em, const QString& motivo, const FalhaOperacional& falha) {
    FalhaDaMissao f;
    f.em = em;
    f.motivo = motivo;
    f.codigo = falha.codigo;
    f.tipo = falha.tipo;
    f.acao = falha.acao;
    m.falhas << f;
    // New failures go to the end, so the excess is cut from the front, where the oldest are. A
    // list loaded with several entries too many also shrinks to the limit here.
    if (m.falhas.size() > MissaoLonga::kFalhasMaximas) m.falhas.remove(0, m.falhas.size() - MissaoLonga::kFalhasMaximas);
}

// 2^30 cents, the most a single turn can add to a mission's cost (see custoDoTurno).
constexpr qint64 kCustoMaximo = 1'073'741'824;
// The latest milestone time, in milliseconds, that MissaoLonga::fromJson accepts; an entry beyond
// it is dropped.
constexpr qint64 kQuandoMaximo = 8'640'000'000'000'000;

// Texts the registry stores as the reason of a state (shown translated).
const QString kOutrasTarefas = TEXTO_TRADUZIVEL(u"Outras tarefas duráveis ainda estão em execução."_s);
// Set by concluirTarefa when the last open task has ended. The mission still stands in
// aguardandoTarefa then, so this text is what tells "waiting for a task" from "waiting for the
// result to be checked".
const QString kTarefasConcluidas =
    TEXTO_TRADUZIVEL(u"Tarefas concluídas; conferindo o resultado antes de prosseguir."_s);
const QString kProjetoMudou = TEXTO_TRADUZIVEL(
    u"O projeto da conversa mudou durante a missão. Restaure o projeto original antes de continuar."_s);
const QString kExecutorMudou = TEXTO_TRADUZIVEL(
    u"O executor da conversa mudou durante a missão. Reconecte o executor original antes de continuar."_s);
const QString kParouSemExecutar = TEXTO_TRADUZIVEL(u"O modelo parou sem executar."_s);
const QString kTransferida = TEXTO_TRADUZIVEL(
    u"A execução foi transferida; falta incorporar e verificar o resultado do trabalhador."_s);
const QString kSemAcao = TEXTO_TRADUZIVEL(
    u"A resposta terminou sem comprovante e sem nenhuma ação executada; a missão aguarda a próxima instrução."_s);
const QString kSemComprovante =
    TEXTO_TRADUZIVEL(u"A resposta terminou sem comprovante verificável de persistência e teste."_s);
const QString kInterrompeu = TEXTO_TRADUZIVEL(u"A pessoa interrompeu a execução."_s);
const QString kContinuacaoDesligada = TEXTO_TRADUZIVEL(u"A continuação automática está desligada."_s);
const QString kTempoMaximo = TEXTO_TRADUZIVEL(u"A missão alcançou o tempo máximo configurado."_s);
const QString kOrcamentoMaximo = TEXTO_TRADUZIVEL(u"A missão alcançou o orçamento máximo configurado."_s);
const QString kSemPontoSeguro = TEXTO_TRADUZIVEL(u"Não existe um ponto seguro confirmado para retomar."_s);
const QString kRedeCaiu = TEXTO_TRADUZIVEL(u"A rede caiu; a política configurada exige retomada manual."_s);
const QString kSshCaiu = TEXTO_TRADUZIVEL(u"O SSH caiu; a política configurada exige retomada manual."_s);
const QString kSemProgresso = TEXTO_TRADUZIVEL(u"O ciclo não confirmou progresso material."_s);
const QString kMesmoCheckpoint =
    TEXTO_TRADUZIVEL(u"Dois ciclos terminaram no mesmo checkpoint; revise antes de repetir."_s);
const QString kLimiteSimultaneas = TEXTO_TRADUZIVEL(u"O limite de missões simultâneas foi alcançado."_s);

QString sha256(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A text field: the value's text form (no trimming); absent or null is empty.
QString texto(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

// Absent fields give `padrao`. Callers that must tell "absent" from zero, such as the budget and a
// task's end time, call json::inteiroTruncado directly and keep the optional.
qint64 inteiro(const Json& o, const char* chave, qint64 padrao = 0) {
    return json::inteiroTruncado(o, chave).value_or(padrao);
}

// Prefers the id inside the execution's "checkpoint" object. When that object is missing, or its
// id is not a string or is empty, the execution's safe point stands in, so the result can still be
// empty if that is empty too.
QString checkpointDe(const ExecucaoDaTarefa& e) {
    const Json* c = json::campo(e.toJson(), "checkpoint");
    const Json* id = c && c->is_object() ? json::campo(*c, "id") : nullptr;
    const QString ponto = id && id->is_string() ? json::qs(*id) : QString();
    return ponto.isEmpty() ? e.pontoSeguro() : ponto;
}

// An unknown cost counts as 0 and a negative one cannot lower the mission's total: -50 adds 0, 120
// adds 120.
qint64 custoDoTurno(std::optional<qint64> custo) {
    return std::clamp<qint64>(custo.value_or(0), 0, kCustoMaximo);
}

// Stricter than `inteiro`: a fraction such as 3.7 or a number written as text is refused instead
// of converted. Milestones use it so that a malformed entry is dropped whole.
bool ehInteiro(const Json* v) {
    return v && (v->is_number_integer() || v->is_number_unsigned());
}

} // namespace

// ---- Records

QString proximoPassoLegivel(const QString& proximoPasso) {
    // Stored steps are Portuguese sentences, two of which carry a value, so they cannot be looked
    // up whole. The value is captured and put into the translated template: "Aguardando 2
    // tarefa(s) durável(is) terminar(em)." gives n = 2. The patterns must stay equal to the
    // sentences built in registrarTarefa and concluirCiclo; otherwise the text falls through to
    // the plain lookup with its value inside.
    const QString texto = proximoPasso.trimmed();
    static const QRegularExpression umaTarefa(u"^Aguardando a tarefa (.+) terminar\\.$"_s);
    static const QRegularExpression varias(u"^Aguardando (\\d+) tarefa\\(s\\) durável\\(is\\) terminar\\(em\\)\\.$"_s);
    if (const auto m = umaTarefa.match(texto); m.hasMatch())
        return idioma::t(u"Aguardando a tarefa {id} terminar."_s).replace(u"{id}"_s, m.captured(1));
    if (const auto m = varias.match(texto); m.hasMatch())
        return idioma::t(u"Aguardando {n} tarefa(s) durável(is) terminar(em)."_s).replace(u"{n}"_s, m.captured(1));
    return idioma::t(texto);
}

// These names are the values stored in the missions file, so renaming one makes older records
// unreadable by estadoMissaoPeloNome, and MissaoLonga::fromJson then loads them as paused.
const char* estadoMissaoNome(EstadoMissaoLonga estado) {
    switch (estado) {
    case EstadoMissaoLonga::ativa: return "ativa";
    case EstadoMissaoLonga::aguardandoTarefa: return "aguardandoTarefa";
    case EstadoMissaoLonga::aguardandoRede: return "aguardandoRede";
    case EstadoMissaoLonga::aguardandoSsh: return "aguardandoSsh";
    case EstadoMissaoLonga::aguardandoContinuacao: return "aguardandoContinuacao";
    case EstadoMissaoLonga::pausada: return "pausada";
    case EstadoMissaoLonga::concluida: return "concluida";
    case EstadoMissaoLonga::limiteAtingido: return "limiteAtingido";
    case EstadoMissaoLonga::parada: return "parada";
    }
    return "pausada";
}

std::optional<EstadoMissaoLonga> estadoMissaoPeloNome(const QString& nome) {
    // Walks the enumerators by number and compares names, so it relies on values running without
    // gaps from 0 to `parada`. An enumerator added after `parada` would be written but never
    // recognised on reading.
    for (int i = 0; i <= int(EstadoMissaoLonga::parada); ++i) {
        const auto e = EstadoMissaoLonga(i);
        if (nome == QLatin1String(estadoMissaoNome(e))) return e;
    }
    return std::nullopt;
}

const char* estadoRevisaoNome(EstadoRevisaoRegressao estado) {
    switch (estado) {
    case EstadoRevisaoRegressao::aguardando: return "aguardando";
    case EstadoRevisaoRegressao::aprovada: return "aprovada";
    case EstadoRevisaoRegressao::descartada: return "descartada";
    case EstadoRevisaoRegressao::retirada: return "retirada";
    }
    return "aguardando";
}

// Builds a new record that takes only the id and the start time from this one; end, summary and
// outcome come from the arguments. The caller has to assign the result back, since this object
// stays as it was.
TarefaDaMissao TarefaDaMissao::concluir(qint64 quando, QString texto, bool deuCerto) const {
    TarefaDaMissao fim;
    fim.id = id;
    fim.inicio = inicio;
    fim.terminouEm = quando;
    fim.resumo = std::move(texto);
    fim.ok = deuCerto;
    return fim;
}

Json TarefaDaMissao::toJson() const {
    Json o = {{"id", json::js(id)}, {"iniciada_em", inicio}};
    // End time and outcome are written only when known. The missing "terminou_em" is what marks a
    // task as still open after a reload.
    if (terminouEm) o["terminou_em"] = *terminouEm;
    if (ok) o["ok"] = *ok;
    // Redaction happens on the way to the file only; the summary in memory keeps its full text
    // until the program ends.
    if (!resumo.isEmpty()) o["resumo"] = json::js(RedatorDeSegredos::redigir(resumo));
    return o;
}

TarefaDaMissao TarefaDaMissao::fromJson(const Json& o) {
    TarefaDaMissao t;
    t.id = texto(o, "id");
    t.inicio = inteiro(o, "iniciada_em");
    t.terminouEm = json::inteiroTruncado(o, "terminou_em");
    // Only a real boolean sets the outcome. Anything else leaves it unknown, which is different
    // from a task that failed.
    if (const Json* v = json::campo(o, "ok"); v && v->is_boolean()) t.ok = v->get<bool>();
    t.resumo = texto(o, "resumo");
    return t;
}

Json MarcoDaMissaoLonga::toJson() const {
    return {{"quando", quando}, {"ciclo", ciclo}, {"checkpoint", checkpoint}};
}

Json FalhaDaMissao::toJson() const {
    return {{"em", em},
            {"motivo", json::js(RedatorDeSegredos::redigir(motivo))},
            {"codigo", json::js(codigo)},
            {"tipo", json::js(falha_operacional::nomeDoTipo(tipo))},
            {"acao", json::js(falha_operacional::nomeDaAcao(acao))}};
}

FalhaDaMissao FalhaDaMissao::fromJson(const Json& o) {
    FalhaDaMissao f;
    f.em = inteiro(o, "em");
    f.motivo = texto(o, "motivo");
    // The check keeps the record's default code when the field is absent; `texto` alone would
    // overwrite it with an empty string.
    if (json::campo(o, "codigo")) f.codigo = texto(o, "codigo");
    f.tipo = falha_operacional::tipoPeloNome(texto(o, "tipo"));
    f.acao = falha_operacional::acaoPeloNome(texto(o, "acao"));
    return f;
}

// These four states are the ones that occupy a place in the limit of simultaneous missions and
// that pausar, registrarTarefa and the resume checks act on. aguardandoContinuacao is not among
// them, so such a mission frees its place and the next iniciarCiclo replaces it with a new one.
bool MissaoLonga::emAndamento() const {
    switch (estado) {
    case EstadoMissaoLonga::ativa:
    case EstadoMissaoLonga::aguardandoTarefa:
    case EstadoMissaoLonga::aguardandoRede:
    case EstadoMissaoLonga::aguardandoSsh:
        return true;
    default:
        return false;
    }
}

qint64 MissaoLonga::duracao() const {
    // A mission in progress is measured up to now; one that has stopped is measured up to its last
    // update, so its duration no longer grows with the clock. A clock set back before the start
    // gives 0, not a negative time.
    const qint64 fim = emAndamento() ? relogio::agoraMs() : atualizadaEm;
    return std::clamp<qint64>(fim - iniciadaEm, 0, qint64(1) << 62);
}

bool MissaoLonga::podeFecharComSeguranca() const {
    // Every state except `ativa` answers true. An `ativa` mission answers true only while one of
    // its tasks has no end; with an empty task list any_of gives false.
    if (estado != EstadoMissaoLonga::ativa) return true;
    return std::any_of(tarefas.cbegin(), tarefas.cend(),
                       [](const TarefaDaMissao& t) { return !t.terminouEm.has_value(); });
}

// Runs for each mission at every write and adds a milestone only when the cycle or the checkpoint
// differs from the last one noted. Writes caused by other changes, such as a new goal, leave the
// list alone.
void MissaoLonga::_registrarMarco() {
    // An emptied checkpoint does not count as a change. With "a" noted before, an empty value adds
    // nothing, while "b" adds a milestone marked as a checkpoint change.
    const bool checkpointMudou = !ultimoCheckpoint.isEmpty() && ultimoCheckpoint != checkpointDoUltimoMarco;
    if (ciclo != cicloDoUltimoMarco || checkpointMudou) {
        marcos.append(MarcoDaMissaoLonga{atualizadaEm, ciclo, checkpointMudou});
        if (marcos.size() > kMarcosMaximos) marcos.remove(0, marcos.size() - kMarcosMaximos);
    }
    _marcarComoRegistrada();
}

// Sets the baseline that _registrarMarco compares with. It is also called on loading and on
// creating a mission, so that values already present are not taken for fresh progress.
void MissaoLonga::_marcarComoRegistrada() {
    checkpointDoUltimoMarco = ultimoCheckpoint;
    cicloDoUltimoMarco = ciclo;
}

Json MissaoLonga::toJson() const {
    Json o = Json::object();
    o["id"] = json::js(id);
    o["conversa_id"] = json::js(conversaId);
    // The missions file keeps no secret a request, a plan or a summary quoted: they are stored
    // redacted (the conversation keeps the request as it was typed).
    o["pedido"] = json::js(RedatorDeSegredos::redigir(pedido));
    o["provedor_id"] = json::js(provedorId);
    o["modelo"] = json::js(modelo);
    o["iniciada_em"] = iniciadaEm;
    o["atualizada_em"] = atualizadaEm;
    o["estado"] = estadoMissaoNome(estado);
    o["ciclo"] = ciclo;
    Json p = Json::array();
    for (const QString& item : plano)
        p.push_back(json::js(RedatorDeSegredos::redigir(item)));
    o["plano"] = std::move(p);
    o["ultima_mensagem_id"] = json::js(ultimaMensagemId);
    o["ultimo_checkpoint"] = json::js(ultimoCheckpoint);
    o["proximo_passo"] = json::js(RedatorDeSegredos::redigir(proximoPasso));
    o["executor"] = json::js(executor);
    o["projeto_id"] = json::js(projetoId);
    o["executor_id"] = json::js(executorId);
    // Left out when the mission has no budget of its own, so that fromJson gives an empty optional
    // again and the policy's budget applies.
    if (orcamentoMaximoCentavos) o["orcamento_maximo_centavos"] = *orcamentoMaximoCentavos;
    o["custo_centavos"] = custoCentavos;
    o["assinatura_progresso"] = json::js(assinaturaProgresso);
    o["repeticoes_sem_progresso"] = repeticoesSemProgresso;
    Json f = Json::array();
    for (const FalhaDaMissao& x : falhas)
        f.push_back(x.toJson());
    o["falhas"] = std::move(f);
    Json t = Json::array();
    for (const TarefaDaMissao& x : tarefas)
        t.push_back(x.toJson());
    o["tarefas"] = std::move(t);
    Json m = Json::array();
    for (const MarcoDaMissaoLonga& x : marcos)
        m.push_back(x.toJson());
    o["marcos"] = std::move(m);
    return o;
}

MissaoLonga MissaoLonga::fromJson(const Json& o) {
    MissaoLonga m;
    m.id = texto(o, "id");
    m.conversaId = texto(o, "conversa_id");
    m.pedido = texto(o, "pedido");
    m.provedorId = texto(o, "provedor_id");
    m.modelo = texto(o, "modelo");
    m.iniciadaEm = inteiro(o, "iniciada_em");
    m.atualizadaEm = inteiro(o, "atualizada_em");
    // An unknown or missing state loads as paused, so a damaged record does not take a place among
    // the missions in progress or continue by itself.
    m.estado = estadoMissaoPeloNome(texto(o, "estado")).value_or(EstadoMissaoLonga::pausada);
    m.ciclo = inteiro(o, "ciclo");
    // Plan items that are blank after trimming are dropped, but the others keep their spacing.
    // Tasks further down need an id, because concluirTarefa finds them by it.
    if (const Json* p = json::campo(o, "plano"); p && p->is_array())
        for (const Json& v : *p)
            if (const QString s = json::formaDeTexto(v); !s.trimmed().isEmpty()) m.plano << s;
    m.ultimaMensagemId = texto(o, "ultima_mensagem_id");
    m.ultimoCheckpoint = texto(o, "ultimo_checkpoint");
    m.proximoPasso = texto(o, "proximo_passo");
    m.executor = texto(o, "executor");
    m.projetoId = texto(o, "projeto_id");
    m.executorId = texto(o, "executor_id");
    m.orcamentoMaximoCentavos = json::inteiroTruncado(o, "orcamento_maximo_centavos");
    m.custoCentavos = inteiro(o, "custo_centavos");
    m.assinaturaProgresso = texto(o, "assinatura_progresso");
    m.repeticoesSemProgresso = inteiro(o, "repeticoes_sem_progresso");
    if (const Json* f = json::campo(o, "falhas"); f && f->is_array())
        for (const Json& v : *f)
            if (v.is_object()) m.falhas << FalhaDaMissao::fromJson(v);
    if (const Json* t = json::campo(o, "tarefas"); t && t->is_array())
        for (const Json& v : *t)
            if (v.is_object())
                if (TarefaDaMissao x = TarefaDaMissao::fromJson(v); !x.id.isEmpty()) m.tarefas << x;
    if (const Json* lista = json::campo(o, "marcos"); lista && lista->is_array()) {
        // Looks at no more than the first kMarcosMaximos entries. An entry that is skipped still
        // uses up its turn, so later ones do not move up to fill the list.
        const qsizetype n = std::min<qsizetype>(qsizetype(lista->size()), kMarcosMaximos);
        for (qsizetype i = 0; i < n; ++i) {
            const Json& v = (*lista)[size_t(i)];
            if (!v.is_object()) continue;
            const Json* quando = json::campo(v, "quando");
            const Json* ciclo = json::campo(v, "ciclo");
            // Time and cycle are both required as whole numbers; an entry missing either is
            // dropped without failing the load of the mission.
            if (!ehInteiro(quando) || !ehInteiro(ciclo)) continue;
            // An unsigned value beyond 63 bits reads as out of range.
            const qint64 q = quando->is_number_unsigned() && quando->get<quint64>() > quint64(kQuandoMaximo)
                                 ? -1
                                 : quando->get<qint64>();
            const qint64 c = ciclo->is_number_unsigned() && ciclo->get<quint64>() > quint64(INT64_MAX)
                                 ? -1
                                 : ciclo->get<qint64>();
            if (q < 0 || q > kQuandoMaximo || c < 0) continue;
            const Json* cp = json::campo(v, "checkpoint");
            m.marcos << MarcoDaMissaoLonga{q, c, cp && cp->is_boolean() && cp->get<bool>()};
        }
    }
    // Takes the loaded cycle and checkpoint as already noted. Without it the first write after
    // each start could add a milestone for something that happened in an earlier session.
    m._marcarComoRegistrada();
    return m;
}

// Returns a changed copy; id, origin hash and creation time stay, so the scenario keeps its
// identity through its reviews.
CenarioRegressaoMissao CenarioRegressaoMissao::revisar(qint64 quando, EstadoRevisaoRegressao novo) const {
    CenarioRegressaoMissao c = *this;
    c.estado = novo;
    c.atualizadoEm = quando;
    return c;
}

Json CenarioRegressaoMissao::toJson() const {
    Json codigos = Json::array();
    for (const QString& c : codigosFalha)
        codigos.push_back(json::js(c));
    return {{"id", json::js(id)},
            {"origem_hash", json::js(origemHash)},
            {"motivo", json::js(motivo)},
            {"cenario", json::js(cenario)},
            {"estado_resposta", json::js(estadoResposta)},
            {"estado_missao", json::js(estadoMissao)},
            {"ciclo", ciclo},
            {"tem_checkpoint", temCheckpoint},
            {"codigos_falha", std::move(codigos)},
            {"tarefas_duraveis", tarefasDuraveis},
            {"criado_em", criadoEm},
            {"atualizado_em", atualizadoEm},
            {"estado", estadoRevisaoNome(estado)}};
}

std::optional<CenarioRegressaoMissao> CenarioRegressaoMissao::fromJson(const Json& o) {
    CenarioRegressaoMissao c;
    c.id = texto(o, "id").trimmed();
    c.origemHash = texto(o, "origem_hash").trimmed();
    // The id is what a review names and the hash is what ties the scenario to its answer, so a
    // record lacking either is useless and gives none.
    if (c.id.isEmpty() || c.origemHash.isEmpty()) return std::nullopt;
    c.motivo = texto(o, "motivo");
    c.cenario = texto(o, "cenario");
    c.estadoResposta = texto(o, "estado_resposta");
    c.estadoMissao = texto(o, "estado_missao");
    c.ciclo = inteiro(o, "ciclo");
    const Json* tc = json::campo(o, "tem_checkpoint");
    c.temCheckpoint = tc && tc->is_boolean() && tc->get<bool>();
    // The set removes repeated codes and leaves them sorted, the same form
    // registrarFeedbackParaRegressao produces.
    std::set<QString> codigos;
    if (const Json* l = json::campo(o, "codigos_falha"); l && l->is_array())
        for (const Json& v : *l)
            if (const QString s = json::formaDeTexto(v); !s.trimmed().isEmpty()) codigos.insert(s);
    for (const QString& s : codigos)
        c.codigosFalha << s;
    c.tarefasDuraveis = inteiro(o, "tarefas_duraveis");
    c.criadoEm = inteiro(o, "criado_em");
    c.atualizadoEm = inteiro(o, "atualizado_em");
    const QString estado = texto(o, "estado");
    // A name outside the four matches nothing and leaves the state the record starts with.
    for (const auto e : {EstadoRevisaoRegressao::aguardando, EstadoRevisaoRegressao::aprovada,
                         EstadoRevisaoRegressao::descartada, EstadoRevisaoRegressao::retirada})
        if (estado == QLatin1String(estadoRevisaoNome(e))) c.estado = e;
    return c;
}

// ---- The registry

QString MissoesLongas::caminhoDoArquivo() {
    QString suporte = pastas::suporteDoApp();
    // Without a support folder the file goes to a temporary folder carrying the process id, so two
    // programs running at once do not share it. The folder is created on each call, before any
    // read or write.
    if (suporte.isEmpty())
        suporte = QDir::tempPath() + u"/lumora-missoes-test-"_s + QString::number(QCoreApplication::applicationPid());
    const QString pasta = suporte + u"/long_tasks"_s;
    QDir().mkpath(pasta);
    return pasta + u"/missions.json"_s;
}

int MissoesLongas::emAndamento() const {
    return int(std::count_if(_missoes.cbegin(), _missoes.cend(), [](const MissaoLonga& m) { return m.emAndamento(); }));
}

// Gives a copy, which stays valid across waits; _daConversa gives a pointer into the list, for
// changes made before the next wait.
std::optional<MissaoLonga> MissoesLongas::daConversa(const QString& conversaId) const {
    for (const MissaoLonga& m : _missoes)
        if (m.conversaId == conversaId) return m;
    return std::nullopt;
}

MissaoLonga* MissoesLongas::_daConversa(const QString& conversaId) {
    for (MissaoLonga& m : _missoes)
        if (m.conversaId == conversaId) return &m;
    return nullptr;
}

QList<CenarioRegressaoMissao> MissoesLongas::aguardandoRevisao() const {
    QList<CenarioRegressaoMissao> r;
    for (const CenarioRegressaoMissao& c : _regressoes)
        if (c.estado == EstadoRevisaoRegressao::aguardando) r << c;
    return r;
}

// Newest update first in both lists, with ties keeping their order. Records change position here,
// so any pointer, reference or iterator into the lists may afterwards stand for another record.
void MissoesLongas::_ordenar() {
    std::stable_sort(_missoes.begin(), _missoes.end(),
                     [](const MissaoLonga& a, const MissaoLonga& b) { return a.atualizadaEm > b.atualizadaEm; });
    std::stable_sort(_regressoes.begin(), _regressoes.end(),
                     [](const CenarioRegressaoMissao& a, const CenarioRegressaoMissao& b) {
                         return a.atualizadoEm > b.atualizadoEm;
                     });
}

QCoro::Task<> MissoesLongas::carregar() {
    // Everything is cleared first, so a second load does not mix with the former state, including
    // a pending invalid file noted by it.
    _missoes.clear();
    _regressoes.clear();
    _invalidoPendente.reset();
    const QString caminho = caminhoDoArquivo();
    // No file is the normal first start: the registry stays empty and there is nothing to set
    // aside.
    if (!QFile::exists(caminho)) co_return;
    QString erro;
    try {
        QFile f(caminho);
        if (!f.open(QIODevice::ReadOnly)) throw json::ErroDeFormato("não consegui ler " + caminho.toStdString());
        const Json topo = json::ler(nucleo::lerDispositivo(f, kTetoDoArquivo, caminho));
        if (!topo.is_object()) throw json::ErroDeFormato("o estado das missões não é um objeto");
        if (const Json* lista = json::campo(topo, "missoes"); lista && lista->is_array())
            for (const Json& v : *lista) {
                if (!v.is_object()) continue;
                MissaoLonga m = MissaoLonga::fromJson(v);
                // A mission is found by its conversation, so a record without one could never be
                // reached; it is skipped, as is one without an id.
                if (m.id.isEmpty() || m.conversaId.isEmpty()) continue;
                // A later record of the same conversation replaces the earlier one.
                _missoes.removeIf([&](const MissaoLonga& x) { return x.conversaId == m.conversaId; });
                _missoes.append(std::move(m));
            }
        if (const Json* lista = json::campo(topo, "regressoes"); lista && lista->is_array())
            for (const Json& v : *lista)
                if (v.is_object())
                    if (auto c = CenarioRegressaoMissao::fromJson(v)) _regressoes.append(*c);
        _ordenar();
        Q_EMIT mudou();
        co_return;
    } catch (const std::exception& e) {
        // Only the text is kept here, since C++ allows no co_await inside a handler; the copying
        // below therefore runs after the catch block.
        erro = QString::fromUtf8(e.what());
    }
    // What was read before the failure stays; the file is kept aside before anything replaces it.
    _ordenar();
    // Noted before the copy is tried. If the copy fails the path stays set, and
    // _preservarEstadoInvalido tries again before the next write.
    _invalidoPendente = caminho;
    QString copia;
    QString falhaDaCopia;
    try {
        copia = co_await ArquivoAtomico::preservarInvalido(caminho);
        _invalidoPendente.reset();
    } catch (const std::exception& falha) {
        falhaDaCopia = QString::fromUtf8(falha.what());
    }
    if (!falhaDaCopia.isEmpty())
        depuracao::escrever(u"[missoes-longas] não foi possível preservar o estado inválido: "_s + falhaDaCopia);
    QString linha = u"[missoes-longas] estado não carregado: "_s + erro;
    if (!copia.isEmpty()) linha += u" (cópia: "_s + copia + u")"_s;
    depuracao::escrever(linha);
}

// Guards each write: if the unreadable file still cannot be set aside, the exception leaves
// _persistirAgora before it encodes or writes, and the file on disk stays as it is.
QCoro::Task<> MissoesLongas::_preservarEstadoInvalido() {
    if (!_invalidoPendente) co_return;
    // The file may have been removed since the load; then nothing is left to keep and the mark is
    // cleared.
    if (!QFile::exists(*_invalidoPendente)) {
        _invalidoPendente.reset();
        co_return;
    }
    co_await ArquivoAtomico::preservarInvalido(*_invalidoPendente);
    _invalidoPendente.reset();
}

// One write shared by all the callers that asked for it. `falha` is set before `fim` completes, so
// whoever wakes can already read the outcome. Callers hold it by shared pointer, since the chain
// lets go of the round when it moves on.
struct MissoesLongas::Rodada {
    std::shared_ptr<SinalDeFim> fim = std::make_shared<SinalDeFim>();
    std::exception_ptr falha;
};

QCoro::Task<> MissoesLongas::persistirParaTeste() {
    // Writes asked for while one runs join the next one, which encodes the state as it is then.
    if (!_proxima) _proxima = std::make_shared<Rodada>();
    // Kept locally because the chain empties _proxima when it starts the round. Three calls in one
    // turn share one round; a fourth made during its write opens the next, so four calls cost two
    // writes.
    const auto minha = _proxima;
    if (!_cadeiaRodando) {
        // Raised before the chain is queued, not when it starts, so a second call in the same turn
        // does not queue another chain.
        _cadeiaRodando = true;
        // The object comes as a parameter and not as a capture: parameters are copied into the
        // coroutine's frame, while captures live in the lambda, which can be gone before the
        // coroutine resumes.
        auto cadeia = [](MissoesLongas* eu) -> QCoro::Task<> {
            while (eu->_proxima) {
                // Taking the round out of _proxima closes it to newcomers. A change made once
                // encoding has happened therefore lands in a later round and is not lost.
                const auto rodada = std::exchange(eu->_proxima, nullptr);
                eu->_emCurso = rodada;
                try {
                    co_await eu->_persistirAgora();
                } catch (...) {
                    // A failed write belongs to its own round. The loop goes on, so callers in the
                    // next round still get their attempt.
                    rodada->falha = std::current_exception();
                    const QString linha =
                        u"[missoes-longas] falha ao persistir: "_s + depuracao::textoDoErro(rodada->falha);
                    depuracao::escrever(linha);
                }
                // Completed on success and on failure alike; skipping it after an error would
                // leave the callers waiting forever.
                rodada->fim->completar();
            }
            // There is no wait between the loop's last look at _proxima and the lowering of the
            // flag, so no request can slip in unseen by both.
            eu->_emCurso.reset();
            eu->_cadeiaRodando = false;
        };
        // The chain starts on the next turn of the event loop, so every change of this turn is
        // carried by its first write.
        QMetaObject::invokeMethod(
            this, [this, cadeia] { [[maybe_unused]] auto emCurso = cadeia(this); }, Qt::QueuedConnection);
    }
    co_await minha->fim->aguardar();
    // Each caller of a failed round gets the same exception, not just the one that started the
    // chain.
    if (minha->falha) std::rethrow_exception(minha->falha);
}

// Returns when the chain has no more rounds. Failed writes are not raised here; they reach the
// callers of persistirParaTeste.
QCoro::Task<> MissoesLongas::aguardarGravacoes() {
    while (_cadeiaRodando) {
        // The queued round is preferred because it ends after the one being written. The loop then
        // looks again, since more may have been asked for meanwhile.
        const std::shared_ptr<Rodada> rodada = _proxima ? _proxima : _emCurso;
        // A round that is already complete would return from the wait at once, and the loop could
        // spin on it while the flag is still up.
        if (!rodada || rodada->fim->completado()) break;
        co_await rodada->fim->aguardar();
    }
}

// The order matters: the invalid file is set aside first, then milestones are noted so that they
// are part of what gets encoded. From there to the worker call nothing waits, so the JSON shows
// the registry at a single moment.
QCoro::Task<> MissoesLongas::_persistirAgora() {
    co_await _preservarEstadoInvalido();
    for (MissaoLonga& m : _missoes)
        m._registrarMarco();
    _ordenar();
    Json missoes = Json::array();
    for (const MissaoLonga& m : std::as_const(_missoes))
        missoes.push_back(m.toJson());
    Json regressoes = Json::array();
    for (const CenarioRegressaoMissao& c : std::as_const(_regressoes))
        regressoes.push_back(c.toJson());
    const Json topo = {{"versao", 2}, {"missoes", std::move(missoes)}, {"regressoes", std::move(regressoes)}};
    // Counts writes begun: one that fails on the worker is included, one stopped by
    // _preservarEstadoInvalido is not.
    ++_gravacoesFeitas;
    // Written and flushed on a worker: the interface thread never waits on the disk, and the
    // shutdown waits for this write (aguardarGravacoes) before the program ends.
    const QString caminho = caminhoDoArquivo();
    // The worker gets its own copy of path and bytes and never touches the registry, which can go
    // on changing during the write.
    const QByteArray bytes = json::texto(topo).toUtf8();
    co_await nucleo::executar(
        [caminho, bytes](nucleo::Andamento&) { ArquivoAtomico::gravarBytesAgora(caminho, bytes); });
}

// The common end of the changing methods. It sorts at once, so readers see the new order while the
// write is still under way, and this is the point after which pointers into the lists are stale.
QCoro::Task<> MissoesLongas::_gravarENotificar() {
    _ordenar();
    std::exception_ptr falha;
    try {
        co_await persistirParaTeste();
    } catch (...) {
        // The failure is held back so that mudou still goes out: the change in memory stands even
        // when the file was not written. The caller gets the exception afterwards.
        falha = std::current_exception();
    }
    Q_EMIT mudou();
    if (falha) std::rethrow_exception(falha);
}

QString MissoesLongas::cortar(const QString& texto, qsizetype limite) {
    // The ellipsis comes on top of the limit: cutting at 500 gives up to 501 characters.
    return texto.size() > limite ? texto.left(limite) + u"…"_s : texto;
}

QStringList MissoesLongas::_planoSeguro(const QStringList& plano) {
    QStringList r;
    for (const QString& item : plano) {
        const QString t = cortar(item.trimmed(), 500);
        // Blank items are skipped before counting, so the 30 places go to items with text.
        if (t.isEmpty()) continue;
        r << t;
        if (r.size() == 30) break;
    }
    return r;
}

bool MissoesLongas::podeIniciarCiclo(const QString& conversaId, const PoliticaTarefasLongas& politica) const {
    // With long tasks turned off the turn itself may run; iniciarCiclo then gives none and no
    // mission is recorded.
    if (!politica.ativas) return true;
    const auto propria = daConversa(conversaId);
    // A mission in progress already holds its place, so its next cycle is allowed even when the
    // limit is full.
    if (propria && propria->emAndamento()) return true;
    // The configured number is held to 1..32: 0 allows one mission and 100 allows 32.
    return emAndamento() < std::clamp<qint64>(politica.simultaneas, 1, 32);
}

QCoro::Task<std::optional<MissaoLonga>>
MissoesLongas::iniciarCiclo(qint64 agora, QString conversaId, QString rotuloDoExecutor, QString executorId,
                            QString modelo, QString pedido, QStringList criterios,
                            PoliticaTarefasLongas politica, QString projetoId, QString provedorId) {
    if (!politica.ativas) co_return std::nullopt;
    MissaoLonga* m = _daConversa(conversaId);
    if (!m || !m->emAndamento()) {
        // Checked here again, since the registry may have changed after the caller asked
        // podeIniciarCiclo.
        if (!podeIniciarCiclo(conversaId, politica)) co_return std::nullopt;
        // A paused or finished mission is never resumed in place: a new one replaces it.
        _missoes.removeIf([&](const MissaoLonga& x) { return x.conversaId == conversaId; });
        MissaoLonga nova;
        nova.id = u"ml-"_s + QString::number(agora) + u"-"_s + conversaId;
        nova.conversaId = conversaId;
        nova.iniciadaEm = nova.atualizadaEm = agora;
        nova.modelo = modelo;
        nova.provedorId = provedorId;
        nova.pedido = pedido;
        nova.orcamentoMaximoCentavos = politica.orcamentoCentavos;
        nova.plano = _planoSeguro(criterios);
        // The label, the executor id and the project id are cut here, while the comparisons in the
        // other branch use the full incoming value.
        nova.executor = cortar(rotuloDoExecutor.trimmed(), 120);
        nova.executorId = cortar(executorId.trimmed(), 240);
        nova.projetoId = cortar(projetoId.trimmed(), 240);
        // Marks the cycle before the increment below as noted, so the first write sees a different
        // cycle and records the opening milestone.
        nova._marcarComoRegistrada();
        _missoes.append(std::move(nova));
        // Taken only after the append, because adding to or removing from the list can move its
        // storage.
        m = &_missoes.last();
    } else {
        // Counts as changed only when both sides have a value. A mission that never learned its
        // project accepts one further down instead of being stopped.
        const bool projetoMudou = !projetoId.trimmed().isEmpty() && !m->projetoId.trimmed().isEmpty() &&
                                  projetoId.trimmed() != m->projetoId.trimmed();
        const bool executorMudou = !executorId.trimmed().isEmpty() && !m->executorId.trimmed().isEmpty() &&
                                   executorId.trimmed() != m->executorId.trimmed();
        if (projetoMudou || executorMudou) {
            // When both changed, the project is the one named. The pause is written before the
            // throw, so the stored state already explains the refusal after a restart; if that
            // write fails, its exception leaves in place of this one.
            const QString motivo = projetoMudou ? kProjetoMudou : kExecutorMudou;
            m->estado = EstadoMissaoLonga::pausada;
            m->proximoPasso = motivo;
            m->atualizadaEm = agora;
            co_await _gravarENotificar();
            throw ErroDeEstado(motivo);
        }
    }
    // From here on new and continued missions take the same path. Empty values do not erase what a
    // mission already has, except for the provider id, which is taken as given.
    if (!pedido.isEmpty()) m->pedido = pedido;
    m->provedorId = provedorId;
    // A turn without a model keeps the last one the mission showed.
    if (!modelo.trimmed().isEmpty()) m->modelo = modelo;
    m->estado = EstadoMissaoLonga::ativa;
    if (const QStringList plano = _planoSeguro(criterios); !plano.isEmpty()) m->plano = plano;
    // Executor and project are filled in only while blank. Overwriting them would defeat the
    // comparison above, which needs the values the mission began with.
    if (m->executor.trimmed().isEmpty()) m->executor = cortar(rotuloDoExecutor.trimmed(), 120);
    if (m->projetoId.trimmed().isEmpty()) m->projetoId = cortar(projetoId.trimmed(), 240);
    if (m->executorId.trimmed().isEmpty()) m->executorId = cortar(executorId.trimmed(), 240);
    // Taken from the policy at each cycle, so a changed budget applies to a running mission from
    // its next cycle on.
    m->orcamentoMaximoCentavos = politica.orcamentoCentavos;
    // Ended tasks are dropped and open ones carried over; concluirCiclo will keep the mission
    // waiting for those.
    m->tarefas.removeIf([](const TarefaDaMissao& t) { return t.terminouEm.has_value(); });
    m->ciclo += 1;
    m->atualizadaEm = agora;
    // Copied before the write, because `m` may point to another mission once the list has been
    // sorted.
    const QString id = m->conversaId;
    co_await _gravarENotificar();
    co_return daConversa(id);
}

// An uncertain effect outweighs any confirmed ones: nine confirmed entries and one uncertain give
// `incerto`. Entries without an effect are ignored, so a journal of plain reads counts as not
// started.
EstadoEfeitoOperacional MissoesLongas::_estadoDoEfeito(const ExecucaoDaTarefa& e) {
    const QList<RegistroDoDiario> diario = e.diario();
    if (std::any_of(diario.cbegin(), diario.cend(),
                    [](const RegistroDoDiario& r) { return r.temEfeito && r.estadoIncerto(); }))
        return EstadoEfeitoOperacional::incerto;
    if (std::any_of(diario.cbegin(), diario.cend(),
                    [](const RegistroDoDiario& r) { return r.temEfeito && r.confirmado(); }))
        return EstadoEfeitoOperacional::confirmado;
    return EstadoEfeitoOperacional::naoIniciado;
}

// Fingerprint of what the execution achieved: the confirmed journal entries and the files whose
// content changed. Two cycles with the same fingerprint made no new progress. It is empty when
// there is neither kind.
QString MissoesLongas::_assinaturaDoProgresso(const ExecucaoDaTarefa& e) {
    // A set, so repeating a confirmed action or doing the same ones in another order does not look
    // like progress.
    std::set<QString> a;
    for (const RegistroDoDiario& r : e.diario())
        if (r.confirmado()) {
            // An entry without a signature is identified by its label; one with neither is left
            // out.
            const QString s = r.assinatura.isEmpty() ? r.rotulo : r.assinatura;
            if (!s.trimmed().isEmpty()) a.insert(s);
        }
    std::set<QString> b;
    if (const Json* c = json::campo(e.toJson(), "checkpoint"); c && c->is_object())
        if (const auto cp = CheckpointDoTurno::deJson(*c))
            for (const ArquivoDoCheckpoint& arq : cp->arquivos)
                if (arq.mudou()) b.insert(arq.caminho + u":"_s + arq.hashDepois);
    if (a.empty() && b.empty()) return QString();
    // std::set orders QStrings by UTF-16 code units.
    Json la = Json::array();
    for (const QString& s : a)
        la.push_back(json::js(s));
    Json lb = Json::array();
    for (const QString& s : b)
        lb.push_back(json::js(s));
    // The two lists stay separate arrays inside the hashed JSON, so [["x"],[]] and [[],["x"]] give
    // different results.
    return sha256(json::bytes(Json::array({std::move(la), std::move(lb)})));
}

QCoro::Task<> MissoesLongas::_registrarFalha(MissaoLonga* m, const QString& erro, qint64 agora,
                                             const FalhaOperacional& falha) {
    // An answer without an error text adds nothing to the history, but the state set by the caller
    // is written all the same. The stored reason is the classification's label, not the raw error.
    if (!erro.isEmpty()) acrescentarFalha(*m, agora, falha.rotulo, falha);
    co_await _gravarENotificar();
}

// Goes from the strongest reason to the weakest: repeated answer, open tasks, finished answer,
// cancellation, limits of the policy, and last whether the failure can be recovered. The first
// that applies sets state and next step, writes, and returns. Only the end of the method allows
// another cycle; every earlier return carries false and a delay of 0.
QCoro::Task<std::optional<DecisaoDaMissao>> MissoesLongas::concluirCiclo(qint64 agora, QString conversaId,
                                                                         std::optional<qint64> custoCentavos,
                                                                         Message a, PoliticaTarefasLongas politica) {
    MissaoLonga* m = _daConversa(conversaId);
    if (!m) co_return std::nullopt;
    const std::optional<ExecucaoDaTarefa>& e = a.execucao;
    const QString erro = a.error.value_or(QString()).trimmed();
    const QString id = m->conversaId;
    // Writes what `definir` set and answers "do not continue". The mission is read again by id
    // because the write sorts the list. The lambda captures by reference, which works because its
    // callers await it within this coroutine.
    auto parar = [&]() -> QCoro::Task<std::optional<DecisaoDaMissao>> {
        co_await _gravarENotificar();
        co_return DecisaoDaMissao{*daConversa(id), false, 0};
    };
    auto definir = [&](EstadoMissaoLonga estado, const QString& passo) {
        m->estado = estado;
        m->proximoPasso = passo;
    };

    // Compared before the id is replaced on the next line; the other way round every answer would
    // look repeated.
    const bool mesma = a.id == m->ultimaMensagemId;
    m->ultimaMensagemId = a.id;
    m->atualizadaEm = agora;
    // The same answer is never weighed twice.
    if (mesma) co_return co_await parar();

    // Comes after the check for a repeated answer, so a turn reported twice is charged once, and
    // before the budget check, which has to include this turn.
    m->custoCentavos = m->custoCentavos + custoDoTurno(custoCentavos);
    if (e && !e->criterios().isEmpty()) m->plano = _planoSeguro(e->criterios());

    const auto abertas = std::count_if(m->tarefas.cbegin(), m->tarefas.cend(),
                                       [](const TarefaDaMissao& t) { return !t.terminouEm.has_value(); });
    // Open tasks come before the answer's own status: even a completed answer with valid proof
    // leaves the mission waiting while one task runs.
    if (abertas > 0) {
        definir(EstadoMissaoLonga::aguardandoTarefa,
                u"Aguardando "_s + QString::number(abertas) + u" tarefa(s) durável(is) terminar(em)."_s);
        if (e) m->ultimoCheckpoint = checkpointDe(*e);
        co_return co_await parar();
    }
    const bool completa = a.status == QLatin1String(models::statusConcluida);
    // The turn ended normally, yet neither the actions nor the journal show any work. It is kept
    // apart from a finished mission, which would otherwise be judged by its proof below.
    if (completa && e && e->etapa() == u"aguardando_continuacao" && a.acoes.isEmpty() && e->diario().isEmpty()) {
        definir(EstadoMissaoLonga::aguardandoContinuacao, kParouSemExecutar);
        co_return co_await parar();
    }
    if (completa) {
        qsizetype materiais = 0;
        // Only tools that ConclusaoDeterministica calls material are counted.
        for (const AcaoDaIa& acao : a.acoes)
            if (ConclusaoDeterministica::material(acao.ferramenta())) ++materiais;
        // Means a plain conversation turn. An answer that has an execution never counts as one,
        // however little it did, and must bring proof.
        const bool semAcoesMateriais = !e && materiais == 0;
        const std::optional<ComprovanteDaTarefa> prova = e ? e->comprovante() : std::nullopt;
        const bool valida = prova && prova->valido();
        // Two ways to finish: valid proof, or a plain turn with some text. One material action
        // without an execution gives semAcoesMateriais = false and no proof, so that mission is
        // paused with kSemComprovante.
        if (valida || (semAcoesMateriais && !a.text().trimmed().isEmpty())) {
            definir(EstadoMissaoLonga::concluida, QString());
            co_return co_await parar();
        }
        // Transferred work is still under way elsewhere, so the mission waits, even though its own
        // task list has no open entry.
        const bool transferida = prova && prova->transferido();
        m->estado = transferida ? EstadoMissaoLonga::aguardandoTarefa : EstadoMissaoLonga::pausada;
        if (e) m->ultimoCheckpoint = checkpointDe(*e);
        m->proximoPasso = transferida ? kTransferida : semAcoesMateriais ? kSemAcao : kSemComprovante;
        // An empty plain answer is left out of the count, since it had no work that called for
        // proof.
        if (!transferida && (!semAcoesMateriais || e))
            RelatoAutomatico::contar(
                u"missao longa terminou sem comprovante verificavel"_s, std::nullopt, u"missao_longa"_s,
                u"tarefa_longa"_s,
                DiagnosticoDeComprovante::daExecucao(e ? &*e : nullptr, materiais).diagnosticoComprovante());
        co_return co_await parar();
    }
    if (a.status == QLatin1String(models::statusCancelada)) {
        definir(EstadoMissaoLonga::parada, kInterrompeu);
        co_return co_await parar();
    }
    // Answers reaching this point were neither completed nor cancelled. The rest of the method
    // asks whether the mission may go on without the person.
    if (!politica.ativas || !politica.continuarAutomaticamente) {
        definir(EstadoMissaoLonga::pausada, kContinuacaoDesligada);
        co_return co_await parar();
    }
    // Counted from the start of the mission, not of the cycle, so waits between cycles use up the
    // time as well.
    if (agora - m->iniciadaEm >= politica.duracaoMaximaMs()) {
        definir(EstadoMissaoLonga::limiteAtingido, kTempoMaximo);
        co_return co_await parar();
    }
    // The mission's own budget comes before the policy's, and a value below 1 means no limit. With
    // a budget of 500, a total of 480 plus a turn of 20 reaches 500 and stops.
    const qint64 orcamento = m->orcamentoMaximoCentavos.value_or(politica.orcamentoCentavos);
    if (orcamento >= 1 && m->custoCentavos >= orcamento) {
        definir(EstadoMissaoLonga::limiteAtingido, kOrcamentoMaximo);
        co_return co_await parar();
    }
    // Same as `parar`, but the failure also enters the mission's history. It is used for stops
    // that come from the failure or from the lack of progress.
    auto falhar = [&](const FalhaOperacional& falha) -> QCoro::Task<std::optional<DecisaoDaMissao>> {
        co_await _registrarFalha(m, erro, agora, falha);
        co_return DecisaoDaMissao{*daConversa(id), false, 0};
    };
    // Without a point to resume from, another cycle would have to start the work over, so the
    // mission pauses. The failure is classified without options, since there is no checkpoint to
    // report.
    if (!e || !e->retomadaDisponivel()) {
        const FalhaOperacional falha = falha_operacional::classificarFalhaOperacional(erro);
        definir(EstadoMissaoLonga::pausada, kSemPontoSeguro);
        co_return co_await falhar(falha);
    }
    falha_operacional::OpcoesDaFalha opcoes;
    opcoes.temCheckpoint = true;
    // The same error can call for different recoveries depending on whether an action with effects
    // is confirmed or uncertain, so that is handed to the classification along with the text.
    opcoes.estadoEfeito = _estadoDoEfeito(*e);
    const FalhaOperacional falha = falha_operacional::classificarFalhaOperacional(erro, opcoes);
    const bool rede = falha.tipo == TipoFalhaOperacional::rede;
    const bool ssh = falha.tipo == TipoFalhaOperacional::ssh;
    if (rede && politica.perdaRede == ComportamentoPerdaMissao::pausar) {
        definir(EstadoMissaoLonga::pausada, kRedeCaiu);
        co_return co_await falhar(falha);
    }
    if (ssh && politica.perdaSsh == ComportamentoPerdaMissao::pausar) {
        definir(EstadoMissaoLonga::pausada, kSshCaiu);
        co_return co_await falhar(falha);
    }
    using A = AcaoRecuperacaoOperacional;
    // Only these four recoveries can proceed unattended. Any other pauses the mission and shows
    // the classification's label as the next step.
    if (falha.acao != A::repetirComEspera && falha.acao != A::aguardarRede && falha.acao != A::aguardarSsh &&
        falha.acao != A::retomarCheckpoint) {
        definir(EstadoMissaoLonga::pausada, falha.rotulo);
        co_return co_await falhar(falha);
    }
    const QString assinatura = _assinaturaDoProgresso(*e);
    // Nothing confirmed and no file changed: repeating the cycle would start from the same place.
    if (assinatura.isEmpty()) {
        definir(EstadoMissaoLonga::pausada, kSemProgresso);
        co_return co_await falhar(falha);
    }
    // Counts cycles that bring nothing new. Fingerprint X seen first gives 0, a second time 1 and
    // the mission still continues, a third time 2 and it pauses below. A different fingerprint
    // starts again from 0.
    if (assinatura == m->assinaturaProgresso) {
        m->repeticoesSemProgresso += 1;
    } else {
        m->assinaturaProgresso = assinatura;
        m->repeticoesSemProgresso = 0;
    }
    if (m->repeticoesSemProgresso >= 2) {
        definir(EstadoMissaoLonga::pausada, kMesmoCheckpoint);
        co_return co_await falhar(falha);
    }
    // This conversation is left out, so the limit is compared with the others alone: with a limit
    // of 2, one other mission lets this one continue and two pause it.
    const auto outras = std::count_if(_missoes.cbegin(), _missoes.cend(), [&](const MissaoLonga& x) {
        return x.conversaId != id && x.emAndamento();
    });
    if (outras >= std::clamp<qint64>(politica.simultaneas, 1, 32)) {
        definir(EstadoMissaoLonga::pausada, kLimiteSimultaneas);
        co_return co_await parar();
    }
    // All three states count as in progress, so the mission keeps its place during the delay
    // before the next cycle.
    m->estado = ssh ? EstadoMissaoLonga::aguardandoSsh : rede ? EstadoMissaoLonga::aguardandoRede
                                                            : EstadoMissaoLonga::ativa;
    m->ultimoCheckpoint = checkpointDe(*e);
    m->proximoPasso = e->pontoSeguro();
    co_await _registrarFalha(m, erro, agora, falha);
    // A classification without a delay still gets one second, so cycles that fail at once do not
    // follow each other without a pause.
    co_return DecisaoDaMissao{*daConversa(id), true, falha.atrasoMs > 0 ? falha.atrasoMs : 1'000};
}

// For an answer whose finishing step failed. It pauses the mission from any state, even one that
// concluirCiclo has just marked as finished.
QCoro::Task<> MissoesLongas::registrarFalhaDeFinalizacao(qint64 agora, QString conversaId,
                                                         std::optional<qint64> custoCentavos, Message a,
                                                         QString texto) {
    MissaoLonga* m = _daConversa(conversaId);
    if (!m) co_return;
    const FalhaOperacional falha = falha_operacional::classificarFalhaOperacional(texto);
    const QString motivo = cortar(texto.trimmed(), 500);
    // concluirCiclo may have charged this answer already; the comparison, made before the id is
    // replaced, keeps the cost from being added twice.
    const bool mesma = a.id == m->ultimaMensagemId;
    m->ultimaMensagemId = a.id;
    m->estado = EstadoMissaoLonga::pausada;
    m->proximoPasso = motivo;
    m->atualizadaEm = agora;
    if (!mesma)
        m->custoCentavos += custoDoTurno(custoCentavos);
    // A blank checkpoint does not replace the last known one, which a later resume may still show.
    if (a.execucao)
        if (const QString cp = checkpointDe(*a.execucao); !cp.trimmed().isEmpty()) m->ultimoCheckpoint = cp;
    // The same reason reported again right after itself adds no second entry. The comparison is
    // with the last entry alone, so an older equal one does not prevent it.
    if (!motivo.isEmpty() && (m->falhas.isEmpty() || m->falhas.last().motivo != motivo))
        acrescentarFalha(*m, agora, motivo, falha);
    co_await _gravarENotificar();
}

// Applies in any state, so a paused or finished mission also becomes `parada`.
QCoro::Task<> MissoesLongas::parar(QString conversaId, QString motivo) {
    MissaoLonga* m = _daConversa(conversaId);
    if (!m) co_return;
    m->estado = EstadoMissaoLonga::parada;
    m->proximoPasso = motivo;
    m->atualizadaEm = relogio::agoraMs();
    co_await _gravarENotificar();
}

QCoro::Task<> MissoesLongas::pausar(QString conversaId, QString motivo) {
    MissaoLonga* m = _daConversa(conversaId);
    // Unlike `parar`, a mission that has already ended or stopped keeps its state and its reason.
    if (!m || !m->emAndamento()) co_return;
    m->estado = EstadoMissaoLonga::pausada;
    m->proximoPasso = motivo;
    m->atualizadaEm = relogio::agoraMs();
    co_await _gravarENotificar();
}

QCoro::Task<> MissoesLongas::atualizarObjetivo(QString conversaId, QString texto) {
    // Runs of blanks and line breaks become single blanks, so a text differing from the goal only
    // in spacing does not count as a change.
    const QString objetivo = texto.simplified();
    MissaoLonga* m = _daConversa(conversaId);
    if (!m || objetivo.isEmpty() || objetivo == m->pedido) co_return;
    QString cortado = cortar(objetivo, 2'000);
    // Never half a character at the cut.
    if (cortado.size() > 2'000 && cortado[1'999].isHighSurrogate()) cortado = objetivo.left(1'999) + u"…"_s;
    m->pedido = cortado;
    m->atualizadaEm = relogio::agoraMs();
    co_await _gravarENotificar();
}

QCoro::Task<> MissoesLongas::migrarProjetoLegado(QString projetoAntigo, QString conversaId, QString projetoNovo) {
    MissaoLonga* m = _daConversa(conversaId);
    if (!m || projetoAntigo.trimmed().isEmpty() || projetoNovo.trimmed().isEmpty()) co_return;
    // Acts only while the mission still holds the old id. Without this change iniciarCiclo would
    // take the new id for another project and pause the mission.
    if (m->projetoId.trimmed() != projetoAntigo.trimmed()) co_return;
    m->projetoId = cortar(projetoNovo.trimmed(), 240);
    m->atualizadaEm = relogio::agoraMs();
    co_await _gravarENotificar();
}

QCoro::Task<> MissoesLongas::registrarTarefa(qint64 agora, QString conversaId, QString tarefaId) {
    const QString id = tarefaId.trimmed();
    MissaoLonga* m = _daConversa(conversaId);
    // A mission that is not in progress takes no new tasks, so a late start does not bring a
    // paused one back to waiting. An id already linked is ignored too, whether that task is open
    // or ended.
    if (!m || !m->emAndamento() || id.isEmpty()) co_return;
    for (const TarefaDaMissao& t : m->tarefas)
        if (t.id == id) co_return;
    TarefaDaMissao nova;
    nova.id = id;
    nova.inicio = agora;
    m->tarefas.append(nova);
    m->estado = EstadoMissaoLonga::aguardandoTarefa;
    // proximoPassoLegivel finds the id through this exact sentence; change both together.
    m->proximoPasso = u"Aguardando a tarefa "_s + id + u" terminar."_s;
    m->atualizadaEm = agora;
    co_await _gravarENotificar();
}

// Answers true when the mission has no open task left, which is when its result can be checked. An
// unknown conversation or task gives false and writes nothing.
QCoro::Task<bool> MissoesLongas::concluirTarefa(qint64 agora, QString conversaId, QString resumo, bool ok,
                                                QString tarefaId) {
    MissaoLonga* m = _daConversa(conversaId);
    if (!m) co_return false;
    auto vinculada = std::find_if(m->tarefas.begin(), m->tarefas.end(),
                                  [&](const TarefaDaMissao& t) { return t.id == tarefaId; });
    if (vinculada == m->tarefas.end()) co_return false;
    const auto rodando = [m] {
        return std::any_of(m->tarefas.cbegin(), m->tarefas.cend(),
                           [](const TarefaDaMissao& t) { return !t.terminouEm.has_value(); });
    };
    // A second report of the same end changes nothing.
    if (vinculada->terminouEm) co_return !rodando();
    *vinculada = vinculada->concluir(agora, cortar(resumo, 4'000), ok);
    const bool outras = rodando();
    // A task's end never undoes the person's pause or stop, nor a finished mission: waiting
    // again would let the mission's follow-up continue it on its own.
    if (m->emAndamento()) {
        m->estado = EstadoMissaoLonga::aguardandoTarefa;
        m->proximoPasso = outras ? kOutrasTarefas : kTarefasConcluidas;
    }
    m->atualizadaEm = agora;
    co_await _gravarENotificar();
    co_return !outras;
}

// Asks whether a waiting mission may still go on, with the same limits and the same order as
// concluirCiclo. A yes changes and writes nothing, so it can be asked repeatedly; a no stores the
// new state and its reason.
QCoro::Task<std::optional<DecisaoDaMissao>>
MissoesLongas::validarEsperaDeInfraestrutura(qint64 agora, QString conversaId, PoliticaTarefasLongas politica) {
    MissaoLonga* m = _daConversa(conversaId);
    if (!m || !m->emAndamento()) co_return std::nullopt;
    const qint64 orcamento = m->orcamentoMaximoCentavos.value_or(politica.orcamentoCentavos);
    if (!politica.ativas || !politica.continuarAutomaticamente) {
        m->estado = EstadoMissaoLonga::pausada;
        m->proximoPasso = kContinuacaoDesligada;
    } else if (agora - m->iniciadaEm >= politica.duracaoMaximaMs()) {
        m->estado = EstadoMissaoLonga::limiteAtingido;
        m->proximoPasso = kTempoMaximo;
    } else if (orcamento >= 1 && m->custoCentavos >= orcamento) {
        m->estado = EstadoMissaoLonga::limiteAtingido;
        m->proximoPasso = kOrcamentoMaximo;
    } else {
        // No wait has happened on this path, so `m` still points to the right mission. The delay
        // is 0 because the waiting is already over.
        co_return DecisaoDaMissao{*m, true, 0};
    }
    m->atualizadaEm = agora;
    const QString id = m->conversaId;
    co_await _gravarENotificar();
    co_return DecisaoDaMissao{*daConversa(id), false, 0};
}

// Decides for a mission that was in progress when the program ended. It repeats the limits and
// recovery checks of concluirCiclo on the last answer, but adds no cost and does not count
// repeated progress, since no new turn took place.
QCoro::Task<std::optional<DecisaoDaMissao>>
MissoesLongas::prepararRetomadaAposReinicio(qint64 agora, QString conversaId, Message a,
                                            PoliticaTarefasLongas politica) {
    MissaoLonga* m = _daConversa(conversaId);
    if (!m || !m->emAndamento()) co_return std::nullopt;
    const QString id = m->conversaId;
    // Unlike the lambda of the same name in concluirCiclo, this one also sets state, step and
    // time, as nothing has been changed before it runs.
    auto parar = [&](EstadoMissaoLonga estado, const QString& passo) -> QCoro::Task<std::optional<DecisaoDaMissao>> {
        m->estado = estado;
        m->proximoPasso = passo;
        m->atualizadaEm = agora;
        co_await _gravarENotificar();
        co_return DecisaoDaMissao{*daConversa(id), false, 0};
    };
    if (!politica.ativas || !politica.continuarAutomaticamente)
        co_return co_await parar(EstadoMissaoLonga::pausada, kContinuacaoDesligada);
    if (agora - m->iniciadaEm >= politica.duracaoMaximaMs())
        co_return co_await parar(EstadoMissaoLonga::limiteAtingido, kTempoMaximo);
    const qint64 orcamento = m->orcamentoMaximoCentavos.value_or(politica.orcamentoCentavos);
    if (orcamento >= 1 && m->custoCentavos >= orcamento)
        co_return co_await parar(EstadoMissaoLonga::limiteAtingido, kOrcamentoMaximo);
    if (!a.execucao || !a.execucao->retomadaDisponivel())
        co_return co_await parar(EstadoMissaoLonga::pausada, kSemPontoSeguro);
    const ExecucaoDaTarefa& e = *a.execucao;
    QString erro = a.error.value_or(QString()).trimmed();
    // An answer cut off with the program often has no error text; this code gives the
    // classification something to work on.
    if (erro.isEmpty()) erro = u"execucao_interrompida"_s;
    falha_operacional::OpcoesDaFalha opcoes;
    opcoes.temCheckpoint = true;
    opcoes.estadoEfeito = _estadoDoEfeito(e);
    const FalhaOperacional falha = falha_operacional::classificarFalhaOperacional(erro, opcoes);
    const bool rede = falha.tipo == TipoFalhaOperacional::rede;
    const bool ssh = falha.tipo == TipoFalhaOperacional::ssh;
    if (rede && politica.perdaRede == ComportamentoPerdaMissao::pausar)
        co_return co_await parar(EstadoMissaoLonga::pausada, kRedeCaiu);
    if (ssh && politica.perdaSsh == ComportamentoPerdaMissao::pausar)
        co_return co_await parar(EstadoMissaoLonga::pausada, kSshCaiu);
    // Marks the answer as weighed, so that concluirCiclo does not charge or judge it again if it
    // is reported once more.
    m->ultimaMensagemId = a.id;
    m->ultimoCheckpoint = checkpointDe(e);
    m->proximoPasso = e.pontoSeguro();
    m->estado = ssh ? EstadoMissaoLonga::aguardandoSsh : rede ? EstadoMissaoLonga::aguardandoRede
                                                            : EstadoMissaoLonga::ativa;
    m->atualizadaEm = agora;
    co_await _gravarENotificar();
    co_return DecisaoDaMissao{*daConversa(id), true, falha.atrasoMs > 0 ? falha.atrasoMs : 1'000};
}

// ---- Regression scenarios

QString MissoesLongas::_cenarioSanitizado(const QString& motivo) {
    if (motivo == u"looped") return u"Bloquear nova continuacao quando o checkpoint e as evidencias nao avancarem."_s;
    if (motivo == u"tool_failed")
        return u"Manter a missao bloqueada ate uma falha de ferramenta ter recuperacao comprovada."_s;
    if (motivo == u"ignored_request") return u"Exigir que a conclusao cubra os criterios persistidos da missao."_s;
    if (motivo == u"incorrect") return u"Exigir persistencia e verificacao posteriores a ultima alteracao."_s;
    if (motivo == u"unclear") return u"Exibir estado, checkpoint e proxima acao sem depender do texto do modelo."_s;
    return QString();
}

// Only the four listed statuses pass through; any other value is stored as "unknown".
QString MissoesLongas::_estadoRespostaSeguro(const QString& status) {
    for (const char* s : {models::statusConcluida, models::statusBloqueada, models::statusFalhou,
                          models::statusCancelada})
        if (status == QLatin1String(s)) return status;
    return u"unknown"_s;
}

QCoro::Task<> MissoesLongas::registrarFeedbackParaRegressao(qint64 agora, QString avaliacao, QString conversaId,
                                                            QString statusDaMensagem, QString mensagemId,
                                                            QString motivo) {
    // The hash stands in for the two ids, so an answer can be recognised later without storing
    // which one it was. The same answer gives the same hash, hence at most one scenario.
    const QString hash = sha256((conversaId + u"\n"_s + mensagemId).toUtf8());
    auto existente = std::find_if(_regressoes.begin(), _regressoes.end(),
                                  [&](const CenarioRegressaoMissao& c) { return c.origemHash == hash; });
    if (avaliacao == u"down") {
        const QString cenario = _cenarioSanitizado(motivo);
        const auto m = daConversa(conversaId);
        if (cenario.isEmpty() || !m) co_return;
        CenarioRegressaoMissao c;
        // A second negative rating of an answer keeps the scenario's id and creation time and
        // refreshes the rest. A new id uses the time and the next number: at time 1000 with two
        // scenarios stored it is "reg-1000-3".
        c.id = existente != _regressoes.end()
                   ? existente->id
                   : u"reg-"_s + QString::number(agora) + u"-"_s + QString::number(_regressoes.size() + 1);
        c.origemHash = hash;
        c.motivo = motivo;
        c.cenario = cenario;
        c.estadoResposta = _estadoRespostaSeguro(statusDaMensagem);
        c.estadoMissao = QString::fromLatin1(estadoMissaoNome(m->estado));
        c.ciclo = m->ciclo;
        c.temCheckpoint = !m->ultimoCheckpoint.isEmpty();
        std::set<QString> codigos;
        for (const FalhaDaMissao& f : m->falhas)
            codigos.insert(f.codigo);
        for (const QString& s : codigos)
            c.codigosFalha << s;
        c.tarefasDuraveis = m->tarefas.size();
        c.criadoEm = existente != _regressoes.end() ? existente->criadoEm : agora;
        c.atualizadoEm = agora;
        // A renewed rating puts the scenario back in the queue, even if it had been approved,
        // discarded or withdrawn.
        c.estado = EstadoRevisaoRegressao::aguardando;
        if (existente != _regressoes.end())
            *existente = c;
        else
            _regressoes.append(c);
        co_await _gravarENotificar();
        co_return;
    }
    // Any rating other than "down" withdraws the scenario. One already withdrawn is left alone, so
    // its time does not change and no write is made.
    if (existente == _regressoes.end() || existente->estado == EstadoRevisaoRegressao::retirada) co_return;
    *existente = existente->revisar(agora, EstadoRevisaoRegressao::retirada);
    co_await _gravarENotificar();
}

// Only a scenario still waiting can be reviewed, so a second decision on the same id gives false
// and leaves the first in force.
QCoro::Task<bool> MissoesLongas::revisarRegressao(qint64 agora, bool aprovar, QString id) {
    for (CenarioRegressaoMissao& c : _regressoes)
        if (c.id == id && c.estado == EstadoRevisaoRegressao::aguardando) {
            c = c.revisar(agora, aprovar ? EstadoRevisaoRegressao::aprovada : EstadoRevisaoRegressao::descartada);
            co_await _gravarENotificar();
            // Returns straight after the write: the sort may have moved the scenarios, and neither
            // the reference nor the loop may be used any more.
            co_return true;
        }
    co_return false;
}

// Carries states, numbers, provider and model, but no request, plan, failure text or id. A failure
// appears only as part of a count.
Json MissoesLongas::resumoSanitizado() const {
    Json missoes = Json::array();
    // The list is kept newest first, so these are the 30 missions updated last. The totals below
    // cover all of them: with 45 missions, "total" is 45 and the list has 30.
    for (qsizetype i = 0; i < std::min<qsizetype>(_missoes.size(), 30); ++i) {
        const MissaoLonga& m = _missoes[i];
        const auto rodando = std::count_if(m.tarefas.cbegin(), m.tarefas.cend(),
                                           [](const TarefaDaMissao& t) { return !t.terminouEm.has_value(); });
        missoes.push_back({{"estado", estadoMissaoNome(m.estado)},
                           {"ciclo", m.ciclo},
                           {"duracao_segundos", m.duracao() / 1'000},
                           {"provedor", json::js(m.provedorId)},
                           {"modelo", json::js(m.modelo)},
                           {"custo_centavos", m.custoCentavos},
                           {"tarefas_rodando", qint64(rodando)},
                           {"falhas", qint64(m.falhas.size())},
                           {"tem_checkpoint", !m.ultimoCheckpoint.isEmpty()},
                           {"seguro_fechar", m.podeFecharComSeguranca()}});
    }
    return {{"total", qint64(_missoes.size())},
            {"em_andamento", qint64(emAndamento())},
            {"regressoes_aguardando_revisao", qint64(aguardandoRevisao().size())},
            {"missoes", std::move(missoes)}};
}

void MissoesLongas::definirParaTeste(QList<MissaoLonga> missoes) {
    _missoes = std::move(missoes);
    // Taken as already noted, so the first write after this adds no milestone unless a cycle or
    // checkpoint changes in between.
    for (MissaoLonga& m : _missoes)
        m._marcarComoRegistrada();
    _ordenar();
    Q_EMIT mudou();
}

