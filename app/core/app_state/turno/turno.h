#pragma once

// The working state of one chat turn: everything the turn decided and produced, held
// by the turn alone and handed to each of its phases. Nothing outside the turn owns it.

#include "core/app_state/envio/sessao_de_conversa.h"
#include "core/checkpoints/checkpoint.h"
#include "core/checkpoints/checkpoint_runtime.h"
#include "core/portas/transport_tipos.h"
#include "core/projetos/projeto.h"
#include "core/registros/execucao_tarefa.h"
#include "core/registros/models.h"
#include "core/registros/models_provedor.h"
#include "core/registros/zona.h"
#include "core/tarefas/missao_longa.h"
#include "core/tarefas/tarefas.h"
#include "core/turno/fallback_motor.h"
#include "llm/tetos_ferramenta.h"
#include "llm/transport_laco.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class GuardasDaRota;
class SessaoMemoriaProjeto;

struct Turno {
    explicit Turno(Conversation c) : conversa(std::move(c)) {}

    Zona zona;
    Conversation conversa;
    // The queued user message the drain took; absent for turns started without one.
    std::optional<Message> mensagem;
    std::optional<Message> efetiva;

    bool modoPlano = false;
    std::optional<QString> contaEsperada;
    qint64 geracaoDaFila = 0;
    std::shared_ptr<SessaoDeConversa> sessao;
    // Whether the turn persists a mission (Code conversation, foreground, not plan mode).
    bool temMissao = false;

    ProviderProfile perfil;
    QString modelo;
    bool desvioTrocouMotor = false;

    std::optional<Message> ultimoPedido;
    QString textoDoPedido;
    std::optional<Message> placeholder;
    // The turn took a pending resumption: its record continues an interrupted job.
    bool tomouRetomada = false;
    QString textoDaResposta;
    QString textoDoRaciocinio;
    ProviderProfile perfilDoInicio;
    QString modeloDoInicio;
    qint64 geracaoDaConta = 0;

    // The mission cycle.
    std::optional<MissaoLonga> missao;
    bool retomada = false;
    std::optional<ExecucaoDaTarefa> execucaoPreparada;
    std::optional<MissaoLonga> missaoIniciada;
    std::optional<DecisaoDaMissao> decisao;

    // The work place (prepared before the first model call).
    std::optional<Projeto> projetoNomeado;
    // The project the tools use: none when the named one is missing or not on this computer.
    std::optional<Projeto> projetoEfetivo;
    bool projetoIndisponivel = false;
    // A background conversation's worker task and its parallel area, as the turn found
    // them, and the tasks' owner key taken when the area's admission began.
    std::optional<Tarefa> tarefa;
    std::optional<AreaGitParalela> areaParalela;
    QString donoDasTarefas;
    // Safe mode's area; the effective project then points at its folder.
    std::shared_ptr<AreaIsoladaDeTarefa> areaIsolada;
    // The turn's project memory session (none outside a code turn of a project, or when it
    // could not be opened) and the memory text for the model (empty without one).
    std::shared_ptr<SessaoMemoriaProjeto> sessaoMemoria;
    QString memoriaDoProjeto;
    // The project map's overview for this request (empty without a local project's map).
    QString mapaDoProjeto;
    QString textoDeSistema;
    QString instrucoes;
    // The routes the turn may use, the first one resolved at admission.
    QList<RotaDeMotor> rotas;
    bool fallbackAutomatico = false;
    // Results already held (journal of a resumed job) and the confirmed effects, by
    // durable signature, that a repeated call gets back instead of running again.
    QList<RespostaFerramenta> resultadosDoDiario;
    QHash<QString, RespostaFerramenta> efeitosProtegidos;
    // The files this turn's tools changed, as the executor hands it back after each change.
    std::optional<CheckpointDoTurno> checkpoint;
    // What carries a run outside the tool executor (a command, an official client) into
    // `checkpoint`; none when the turn keeps no checkpoint of such runs.
    std::shared_ptr<CheckpointRuntimeDoTurno> checkpointDeRuntime;

    // The route being tried (rebuilt for each one).
    int rota = 0;
    QList<FerramentaSpec> ferramentas;
    // What an official account's client reaches through its bridge (see
    // OfertaDeFerramentas::ferramentasDoRuntime).
    QList<FerramentaSpec> ferramentasDoRuntime;
    bool ferramentasOferecidas = false;
    QList<OutMessage> historico;
    QString chave;
    std::optional<LlmException> ultimaFalha;
    // The results of the route's stream; the journal results come first.
    QList<RespostaFerramenta> resultados;

    // Progress marks of the end of the turn.
    bool mensagemSalva = false;
    bool missaoSalva = false;
    bool conversaSalva = false;

    QString id() const { return conversa.id; }
};

namespace app_state {

// Writes the turn's copy of its conversation. The copy was taken when the turn began: the title given since
// (the first prompt's provisional one, a rename) is taken from the stored row, never written back over it.
QCoro::Task<> gravarConversaDoTurno(Conversation& conversa);

// Throws EdicaoEncerrada after a stop, FalhaGitParalelo "conta" when the local account or
// the task's owner changed, "area_divergente" when the task, its parent conversation,
// its folder or the project no longer match the turn's parallel area.
void validarAdmissaoDaArea(const Turno& t);
// Throws the state error "checkpoint_identity_changed" unless the account the turn
// began with is still the local one and the turn's project memory session (when it has
// one) is still valid; called before a promotion touches the project and by the command
// checkpoints.
void conferirIdentidadeDoCheckpoint(const Turno& t);
// The same check with the turn's identity kept apart from the turn (its project memory
// session, the account generation and the conversation's account it began with), for work
// that outlives the turn.
void conferirIdentidadeDoCheckpoint(const std::shared_ptr<SessaoMemoriaProjeto>& sessaoMemoria,
                                    qint64 geracaoDaConta, const QString& contaDaConversa);

// After a promotion: the message's artefacts name the real project instead of the area (its
// text parts, the paths of its other parts, its AI actions and their media, and in its
// execution record the checkpoint's files, whose destination is then cleared, and the
// journal). Rewrites the message in place.
void rebasearArtefatosDaTarefa(Message& mensagem, const AreaIsoladaDeTarefa& area);

// How the end of a turn left its isolated area, for the completion audit.
struct FimDaAreaDoTurno {
    // The promoted changes' paths (relative to the project); none unless promoted.
    std::optional<QStringList> aplicados;
    // Why the area was not applied; empty when it was.
    QString nota;
    // Applied (or no area at all).
    bool resolvida = true;
};

} // namespace app_state

// What the turn hands the tool loop for one call of its model.
struct PedidoDoLaco {
    transport::EntradaDoLaco entrada;
    // The route's guards, tracked tool runs and closing.
    std::shared_ptr<GuardasDaRota> guardas;
    TetosFerramenta tetos;
    // Until when a tool may wait for a command task it started.
    qint64 prazoMs = 0;
};
