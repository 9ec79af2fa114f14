#pragma once

// When a coding turn fails on its engine (a provider profile with a model): which
// engines to try next, what kind of failure it was, whether it allows an automatic
// switch, the handover note for the next engine and the error text kept on the failed
// message. Pure functions; the switching loop belongs to the turn.

#include "core/portas/transport_tipos.h"
#include "core/rede/transport_erro.h"
#include "core/registros/models_provedor.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>

struct RotaDeMotor {
    ProviderProfile perfil;
    QString modelo;
    // Not empty: the route is not run; the turn fails with this text.
    QString recusa;
};

enum class TipoDeFalhaDoMotor {
    indisponivel,
    limiteTemporario,
    timeout,
    conexao,
    respostaVazia,
    ferramentaInvalida,
    cicloEsgotado,
    credencial,
    saldo,
    permissao,
    requisicaoInvalida,
    cancelamento,
    desconhecida,
};

struct DiagnosticoDoMotor {
    TipoDeFalhaDoMotor tipo = TipoDeFalhaDoMotor::desconhecida;
    bool recuperavel = false;
    QString dica; // short, lower case; shown to the person and used as the handover reason
    bool operator==(const DiagnosticoDoMotor&) const = default;
};

namespace fallback_motor {

inline constexpr int kMaximoDeRotas = 4;
inline constexpr int kResultadosNaTransferencia = 12;

// Whether a (profile, model) pair can be used now; the turn decides.
using RotaUtilizavel = std::function<bool(const ProviderProfile&, const QString&)>;

// At most 4 routes after the failing engine: its declared destinations, its profile's
// shown models and default model, then the default and shown models of every other
// profile with "fallback_coding". Never the failing engine, never a ZU-only model.
QList<RotaDeMotor> planejarFallbackDeMotor(const QString& modeloQueFalhou,
                                           const ProviderProfile& perfilQueFalhou,
                                           const QList<ProviderProfile>& perfis,
                                           const RotaUtilizavel& utilizavel);
// The model's "routes_to" (else "fallback_models"): a list, or one text split at , ; |.
QStringList destinosDeclaradosParaTeste(const ProviderProfile& perfil, const QString& modelo);
// The model forces the house ZU mode ("forca_zu" true or "modo" "zu").
bool modeloForcaZu(const ProviderProfile& perfil, const QString& modelo);

DiagnosticoDoMotor diagnosticarFalhaDoMotor(const LlmException& falha);
// The provider's credit or quota ran out (and the request itself was not refused).
bool permiteTrocaAutomaticaPorCredito(const LlmException& falha);

// The private note that tells the next engine what already happened (the last 12 results).
QString notaDeTransferenciaDoMotor(const QStringList& criterios, const QString& motivo,
                                   const QString& objetivoOriginal,
                                   const QList<RespostaFerramenta>& preservados);

// The error text stored on a failed message.
QString erroDoMotorParaGravar(std::exception_ptr falha);

} // namespace fallback_motor
