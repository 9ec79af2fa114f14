#pragma once

// The wire format between a detached messages window (a child process of this program) and
// the main process: the launch arguments, the request and response frames with their states
// and codes, the canonical JSON every frame is written in, the strict frame decoder and the
// closed catalogue of window commands with the rule of every argument and each command's
// wait limit. Both processes build and check frames with this same code.

#include "core/base/json.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

// The loopback port of the main process's messages-window server and the token that lets a
// window in. Checked on construction: a port from 1 to 65535 and 64 lower-case hex digits,
// else json::ErroDeFormato("janela_mensagens_argumentos").
class ConfiguracaoJanelaMensagens {
public:
    ConfiguracaoJanelaMensagens(int porta, QString token);
    // A configuration for `porta` with a token of 32 secure random bytes.
    static ConfiguracaoJanelaMensagens nova(int porta);

    int porta() const { return _porta; }
    const QString& token() const { return _token; }

    // The child's three launch arguments: "--lumora-mensagens-window=1",
    // "--lumora-mensagens-port=<port>" and "--lumora-mensagens-token=<token>". The token's
    // argument is a secret: the opener hands it over on the child's standard input
    // (argumentos_herdados), never on the command line, which every local user can read.
    QStringList argumentos() const;
    // The mode and port arguments, for the command line; the token argument alone, for the
    // inherited channel.
    QStringList argumentosPublicos() const;
    QString argumentoSecreto() const;

    // The text form never shows the token.
    QString texto() const { return QStringLiteral("ConfiguracaoJanelaMensagens(porta: %1)").arg(_porta); }

private:
    int _porta;
    QString _token;
};

enum class EstadoRespostaJanelaMensagens { ok, emCurso, rejeitada, incerta, consumida, revogada };

enum class CodigoJanelaMensagens {
    protocolo,
    autorizacao,
    origem,
    rota,
    metodo,
    tamanho,
    prazo,
    filaCheia,
    sequencia,
    conflito,
    consumida,
    sessaoRevogada,
    falhaNoComando,
    respostaGrande,
    clienteFechado,
    aceiteConfirmado,
};

// The closed set of window commands, in catalogue order.
enum class ComandoJanelaMensagens {
    ler,
    abrir,
    fechar,
    atualizarCaixa,
    registrarFalhaRascunho,
    guardarRascunho,
    fixar,
    descartarSugestao,
    digitando,
    pararDigitacao,
    reagir,
    destinosEncaminhamento,
    encaminhar,
    sugerir,
    resumir,
    pessoasAtribuicao,
    atribuir,
    definirModo,
    etiquetar,
    assumir,
    devolver,
    lerEstadoSite,
    transferenciasSite,
    transferirSite,
    concluirSite,
    reabrirSite,
    spamSite,
    verificarEnvio,
    configurarNotificacoesSite,
    carregarModelos,
    enviarModelo,
    obterMidia,
    arquivoParaSistema,
    enviarTexto,
    enviarNota,
    anexoIniciar,
    anexoParte,
    anexoCancelar,
    enviarAnexo,
    atendimentoAbrir,
    atendimentoCarregar,
    atendimentoPrioridade,
    atendimentoEquipe,
    atendimentoEtiquetas,
    atendimentoEstado,
    atendimentoPedirAvaliacao,
    atendimentoEnviarResposta,
    atendimentoAplicarMacro,
    atendimentoRegistrarConsentimento,
};

// A malformed frame, argument or exchange; text "janela_mensagens_" + the code's name.
class ErroProtocoloJanelaMensagens : public std::runtime_error {
public:
    explicit ErroProtocoloJanelaMensagens(CodigoJanelaMensagens codigo);
    CodigoJanelaMensagens codigo() const { return _codigo; }

private:
    CodigoJanelaMensagens _codigo;
};

// A command the main process refused; text "janela_mensagens_recusado_" + the code's name.
class ComandoJanelaMensagensRecusado : public std::runtime_error {
public:
    explicit ComandoJanelaMensagensRecusado(CodigoJanelaMensagens codigo);
    CodigoJanelaMensagens codigo() const { return _codigo; }

private:
    CodigoJanelaMensagens _codigo;
};

// A send the main process had already accepted; text "janela_mensagens_aceite_confirmado".
class ComandoJanelaMensagensConsumido : public std::runtime_error {
public:
    ComandoJanelaMensagensConsumido() : std::runtime_error("janela_mensagens_aceite_confirmado") {}
};

namespace janela_mensagens_protocolo {

inline constexpr qint64 maiorPedido = 262'144;
inline constexpr qint64 maiorResposta = 1'048'576;
inline constexpr int profundidadeMaxima = 20;
inline constexpr qint64 maiorSeq = 2'147'483'648; // 2^31

QString nome(EstadoRespostaJanelaMensagens estado);
QString nome(CodigoJanelaMensagens codigo);
QString nome(ComandoJanelaMensagens comando);
std::optional<EstadoRespostaJanelaMensagens> estadoDe(const QString& nome);
std::optional<CodigoJanelaMensagens> codigoDe(const QString& nome);
std::optional<ComandoJanelaMensagens> comandoDe(const QString& nome);
// Every command, in catalogue order.
const QList<ComandoJanelaMensagens>& comandos();

// None when no argument asks for the messages window (any argument holding
// "--lumora-mensagens" in any letter case asks for it); a configuration when the three
// switches are well formed; json::ErroDeFormato("janela_mensagens_argumentos") otherwise.
std::optional<ConfiguracaoJanelaMensagens> analisarArgumentosJanelaMensagens(const QStringList& argumentos);
// Whether the arguments ask for the messages window at all (the rule above), well formed or not.
bool pedeJanelaMensagens(const QStringList& argumentos);

// The canonical JSON of `valor`: no white space, object keys in ascending UTF-16 order,
// floating-point numbers in their shortest form with ".0" kept on integral values and
// exponents from 1e21 and below 1e-6. A depth above 20, an infinity or NaN, or a value JSON
// cannot hold fails with code "protocolo".
std::string jsonCanonicoJanelaMensagens(const Json& valor, int profundidade = 0);
QByteArray bytesCanonicos(const Json& valor);

// One frame's bytes to its JSON object: 1 byte up to `limite` ("tamanho" otherwise), strict
// UTF-8, no container nested deeper than 20, no key twice in one object (after escapes) and an
// object at the top; anything else fails with code "protocolo".
Json decodificarQuadroJanelaMensagens(QByteArrayView bytes, qint64 limite = maiorPedido);

// Nothing when the arguments obey the command's rules, else code "protocolo" (nothing tells
// which field failed).
void validarArgumentosJanelaMensagens(ComandoJanelaMensagens comando, const Json& argumentos);

// How long a client waits for a command's answer and a server keeps it unstarted.
std::chrono::milliseconds limiteEsperaComandoJanelaMensagens(ComandoJanelaMensagens comando);

// The canonical text parsed back, held so both ends share exactly what travels.
std::shared_ptr<const Json> _congelarJson(const std::string& canonico);

} // namespace janela_mensagens_protocolo

// One window command with its sequence number and checked, frozen arguments.
class PedidoJanelaMensagens {
public:
    // Fails with code "protocolo" (arguments the writer refuses or the command's rules do
    // not accept) or "sequencia" (outside 1..2^31).
    PedidoJanelaMensagens(const Json& argumentos, ComandoJanelaMensagens comando, qint64 seq);
    // A decoded request frame (server side); code "protocolo" for any other shape.
    static PedidoJanelaMensagens deJson(const Json& quadro);

    qint64 seq() const { return _seq; }
    ComandoJanelaMensagens comando() const { return _comando; }
    const Json& argumentos() const { return *_argumentos; }
    // Canonical JSON of [command name, arguments]: tells a repeat from another request that
    // re-uses the sequence number.
    const std::string& conteudoCanonico() const { return _conteudo; }

    // {"argumentos", "comando", "seq", "versao": 1}
    Json paraJson() const;

private:
    qint64 _seq;
    ComandoJanelaMensagens _comando;
    std::shared_ptr<const Json> _argumentos;
    std::string _conteudo;
};

class RespostaJanelaMensagens {
public:
    // `dados` only with state ok; seq from 0 to 2^31 (code "protocolo" otherwise).
    RespostaJanelaMensagens(qint64 seq, EstadoRespostaJanelaMensagens estado,
                            std::optional<CodigoJanelaMensagens> codigo = std::nullopt,
                            std::optional<Json> dados = std::nullopt);
    static RespostaJanelaMensagens deJson(const Json& quadro);

    qint64 seq() const { return _seq; }
    EstadoRespostaJanelaMensagens estado() const { return _estado; }
    std::optional<CodigoJanelaMensagens> codigo() const { return _codigo; }
    // None with no result (also for ok without "dados").
    const Json* dados() const { return _dados ? _dados.get() : nullptr; }

    // "codigo" only with a code; "dados" always with state ok (null when there is no result).
    Json paraJson() const;

private:
    qint64 _seq;
    EstadoRespostaJanelaMensagens _estado;
    std::optional<CodigoJanelaMensagens> _codigo;
    std::shared_ptr<const Json> _dados;
};
