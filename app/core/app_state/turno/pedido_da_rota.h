#pragma once

// The parts of a route's request that are pure functions of what the turn prepared:
// the system text in its fixed paragraph order, the internal notes that follow the
// history, the plan-mode refusal and the tools a plan-mode turn keeps.

#include "core/portas/transport_tipos.h"
#include "core/registros/models_provedor.h"

#include <QList>
#include <QString>
#include <optional>

namespace app_state {

inline constexpr char16_t kOrigemAgentesEncontrados[] = u"Agentes encontrados";

// What the system text is made of. Texts are taken as given (empty: left out).
struct EntradasDoTextoDeSistema {
    QString personalidade;
    bool modoPlano = false;
    QString instrucoes;
    QString mapaDoProjeto;
    QString memoriaDaConta;
    bool zuAutenticado = false; // ZU mode on and allowed
    bool contaOficial = false;
    bool modoCodigo = false;
    bool temFerramentas = false;
    QString guiaDeFerramentas;
    QString perfisDeTrabalho;
    bool areaParalela = false;
    bool areaIsolada = false;
    // The trimmed name of a project that belongs to the conversation but is not on this
    // computer; empty when the project is available (or there is none).
    QString projetoIndisponivel;
    QString ondeRoda;
    QString instrucaoMcp; // already replaced for an official account
    QString aviso;
    QString promptDaConversa;
    QString promptGlobal;
    QString promptDoPerfil;
};

// The paragraphs in their order, joined with a blank line.
QString textoDeSistema(const EntradasDoTextoDeSistema& e);

// The internal notes appended to a route's history, as "user" messages in this order: the
// durable-resumption note, the engine transfer note, then the project memory, redacted
// and wrapped as a "memoria_projeto" block. Empty texts are left out.
QList<OutMessage> notasDoHistorico(const QString& notaDeRetomada, const QString& notaDeTransferencia,
                                   const QString& memoriaDoProjeto);

// The lines a plan-mode turn receives right after the personality.
QString textoDoModoPlano();

// Why a plan-mode turn cannot run; none when it can. `projetoSsh`: the conversation's
// project is an SSH project. `mensagemDoRuntime`: the official runtime's own text.
std::optional<QString> recusaDoPlano(bool zu, const ProviderProfile& perfil, const QString& origem,
                                     bool projetoSsh, const QString& mensagemDoRuntime);

// The tools plan mode allows: the four read tools.
bool planoPermite(const QString& ferramenta);
QList<FerramentaSpec> ferramentasDoPlano(const QList<FerramentaSpec>& ferramentas);

} // namespace app_state
