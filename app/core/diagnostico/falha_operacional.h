#pragma once

// The shared vocabulary of failure handling: any failure (an exception or a failure
// text) becomes what kind it is, what the caller should do to recover, a stable
// code, a short Portuguese label, whether an automatic recovery is possible and how
// long to wait first. Pure: no state, never fails.

#include <QString>
#include <exception>
#include <optional>

enum class TipoFalhaOperacional {
    rede,
    ssh,
    credencial,
    conta,
    permissao,
    disco,
    processo,
    transporte,
    requisicaoInvalida,
    modelo,
    ferramenta,
    cancelamento,
    suspensao,
    atualizacao,
    desconhecida,
};

enum class AcaoRecuperacaoOperacional {
    repetirComEspera,
    aguardarRede,
    aguardarSsh,
    trocarMotor,
    solicitarAcao,
    retomarCheckpoint,
    encerrarCancelado,
    encerrarFalha,
};

// What the caller knows of the failed step's side effects.
enum class EstadoEfeitoOperacional { naoIniciado, incerto, confirmado };

struct FalhaOperacional {
    TipoFalhaOperacional tipo = TipoFalhaOperacional::desconhecida;
    AcaoRecuperacaoOperacional acao = AcaoRecuperacaoOperacional::encerrarFalha;
    QString codigo;
    QString rotulo; // Portuguese, stored untranslated
    bool recuperavel = false;
    qint64 atrasoMs = 0;

    bool operator==(const FalhaOperacional&) const = default;
};

namespace falha_operacional {

// Failure records store both enums by name; an unknown name reads as `desconhecida`
// and `encerrarFalha`.
QString nomeDoTipo(TipoFalhaOperacional tipo);
TipoFalhaOperacional tipoPeloNome(const QString& nome);
QString nomeDaAcao(AcaoRecuperacaoOperacional acao);
AcaoRecuperacaoOperacional acaoPeloNome(const QString& nome);

// What the rules read of a failure, whatever its class.
struct DescricaoDaFalha {
    QString texto;        // its text form
    bool ehTexto = false; // the failure is a text, not an exception
    bool llm = false;
    std::optional<int> status;     // an LlmException's HTTP status
    std::optional<QString> tipo;   // an LlmException's kind ("rede", …)
    std::optional<QString> codigo; // an LlmException's details entry "code"
    bool tempoEsgotado = false;    // a time-out error
    bool socket = false;           // a socket error
    bool inicioDeProcesso = false; // a process that could not start
    bool arquivo = false;          // a file-system error
    std::optional<int> codigoSo;   // the operating-system error a file-system error carries
    bool formato = false;          // a parse or format error
    bool tipoErrado = false;       // a type error
    bool estado = false;           // a state error
    bool checkpointIncompleto = false;
    bool recusaDaConta = false; // the account server refused this account's usage
};

DescricaoDaFalha descrever(std::exception_ptr falha);
DescricaoDaFalha descrever(const QString& textoDaFalha);

struct OpcoesDaFalha {
    EstadoEfeitoOperacional estadoEfeito = EstadoEfeitoOperacional::naoIniciado;
    bool podeTrocarMotor = false;
    bool temCheckpoint = false;
};

FalhaOperacional classificarFalhaOperacional(std::exception_ptr falha, OpcoesDaFalha opcoes = {});
FalhaOperacional classificarFalhaOperacional(const QString& textoDaFalha, OpcoesDaFalha opcoes = {});
// The rule table itself, on a failure already described.
FalhaOperacional classificar(const DescricaoDaFalha& falha, OpcoesDaFalha opcoes = {});

} // namespace falha_operacional
