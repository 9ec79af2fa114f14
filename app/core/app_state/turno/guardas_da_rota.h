#pragma once

// The guards of one engine route of a turn: every tool call passes them (same owner,
// same project and vault, answer not stopped, tools not closed, plan-mode reading still
// valid), the route's tool runs are tracked and serialised, and the closing of the
// runtime's tools waits for the runs in progress, but no longer than a few seconds.

#include "core/app_state/envio/sessao_de_conversa.h"
#include "core/portas/transport_tipos.h"
#include "core/projetos/projeto.h"
#include "core/registros/zona.h"
#include "llm/encerramento_ferramentas.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class AnfitriaoDoMotor;
class MotorDoTurno;
struct Turno;

class GuardasDaRota : public std::enable_shared_from_this<GuardasDaRota> {
public:
    // Captures what the route checks against: owner key, the conversations' account, the
    // named project and the plan flag.
    GuardasDaRota(MotorDoTurno& motor, std::shared_ptr<Turno> turno);

    // "account_changed" when the owner, the conversations' account or the
    // conversation's own account moved.
    void validarDonoDoTurno() const;
    // The owner, then "project_mismatch" when the project moved or is bound elsewhere, and
    // "files_permission_denied" when file access is denied or outside the fence.
    void validarCofreDoTurno() const;
    // Whether a background worker's parallel area still belongs to this route.
    bool areaParalelaContinuaVinculada() const;
    // Before and after every tool run: the owner, the edit session and, in code mode
    // with a project on reach, the vault.
    void validarExecucaoDaFerramenta() const;
    // Plan mode only: the account and the live answer are still the turn's; otherwise
    // the conversation is stopped (its mission kept) and the error goes on.
    void conferirLeituraDoPlano() const;

    // The zone a check of this route runs in: the project's permission scope, the answer's
    // edit session (ended when the closing starts) and the checkpoint context guarded by the
    // turn's owner, bound to the conversation.
    Zona zonaDaExecucao();

    using Acao = std::function<QCoro::Task<RespostaFerramenta>(Zona)>;
    // Runs one tool call after the route's previous one, inside the project's permission
    // scope, the answer's edit session, the conversation's working mark and the
    // checkpoint context; the action gets that zone. The result or error is the action's.
    QCoro::Task<RespostaFerramenta> executarRastreado(Acao acao);

    // Closes the route's tools: later calls and waiting runs fail with EdicaoEncerrada,
    // and the runs in progress are drained. Every call shares the first one's end.
    QCoro::Task<> encerrarFerramentasRuntime();

    bool ferramentasFechadas() const { return _fechadas; }
    // Tool runs that have not ended yet.
    qsizetype emAndamento() const { return _rastreadas.size(); }

    const bool plano;
    const bool codigo;

private:
    MotorDoTurno& _motor;
    AnfitriaoDoMotor& _anfitriao;
    std::shared_ptr<Turno> _t;
    QString _dono;
    QString _conta;
    QString _contaEsperada;
    QString _mensagemId;
    std::optional<Projeto> _nomeado;

    bool _fechadas = false;
    QList<std::shared_ptr<SinalDeFim>> _rastreadas;
    std::shared_ptr<SinalDeFim> _ultima;
    const std::shared_ptr<SinalDeFim> _inicioDoFechamento = std::make_shared<SinalDeFim>();
    std::shared_ptr<EncerramentoFerramentasRuntime> _encerramento;
};
