#pragma once

// The transport of official vendor accounts: the vendors' command-line agents run as
// providers. A turn runs the client on this computer with change review, or, for a project
// on an SSH host, on that host over the conversation terminal's connection.

#include "core/base/erros.h"
#include "core/checkpoints/foto_arquivos_runtime.h"
#include "core/registros/objetos_do_processo.h"
#include "core/texto/texto_traduzivel.h"
#include "llm/transport.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <exception>
#include <memory>
#include <optional>

class PonteMcpDoRuntime;
enum class Capacidade;
class SinalDeFim;

// One file of a light snapshot: the lower-case hex SHA-256 of its bytes, its line feeds
// plus one when it is not empty, and its low nine mode bits (-1 unknown).
struct FotoLeveDeArquivo {
    QString hash;
    qint64 linhas = 0;
    int modo = -1;
    bool operator==(const FotoLeveDeArquivo&) const = default;
};
// A light snapshot of a project folder: path relative to it ("/" between segments) to its
// file, in the walk's order (each folder's names sorted, depth first).
struct FotoLeveRuntime {
    QMap<QString, FotoLeveDeArquivo> arquivos;
    // The walk stopped early (the file limit, or an entry it could not read): the relative
    // path of the last file it took; nothing after it in the walk's order was seen.
    std::optional<QString> corte;
    // The links met, by relative path to their stored target (never followed).
    QMap<QString, QString> links;
};

// The change confirmation of a protected run: captures what the run changed and records it
// in the turn checkpoint exactly once, however many parts of the turn ask for it (its end
// of run and its cleanup). The record is tried twice, one attempt right after the other;
// the run itself is never repeated. Owned by a shared_ptr: the work runs on even when the
// caller that started it is gone.
class ConfirmacaoArquivosRuntime : public std::enable_shared_from_this<ConfirmacaoArquivosRuntime> {
public:
    using Captura = std::function<QCoro::Task<QList<AlteracaoArquivoRuntime>>()>;
    using RegistroDePermissao = std::function<QCoro::Task<>(QList<AlteracaoArquivoRuntime>)>;

    ConfirmacaoArquivosRuntime(Captura capturarAlteracoes, RegistroDePermissao concluirCheckpoint);
    ~ConfirmacaoArquivosRuntime();

    // The changes once recorded. The first call starts the work; every later call gives the
    // same list or the same failure without doing anything again. Every failure is a
    // CheckpointRuntimeIncompleto.
    QCoro::Task<QList<AlteracaoArquivoRuntime>> concluir();
    bool iniciada() const { return _iniciada; }
    bool concluida() const { return _concluida; }

private:
    QCoro::Task<> _concluir();

    Captura _capturarAlteracoes;
    RegistroDePermissao _concluirCheckpoint;
    QList<AlteracaoArquivoRuntime> _alteracoes;
    bool _concluida = false;
    bool _iniciada = false;
    std::exception_ptr _falha;
    std::shared_ptr<SinalDeFim> _resultado;
};

// One group of the application's tools as a client sees it: its server name and the
// loopback address that serves it.
struct ServidorPonteRuntime {
    QString slug;
    QString url;
};

// What a client process starts with: the program, its arguments (without the program) and
// the text for its standard input (none: nothing is written).
struct InvocacaoRuntime {
    QStringList argumentos;
    QString programa;
    std::optional<QString> entrada;
};

// An image chosen for a turn, with its label in the prompt ("Imagem 1", …).
struct ImagemEnviadaRuntime {
    QByteArray b64;
    QString mime;
    QString rotulo;
};

// Which of the conversation's images a turn sends: per message index, how many are not
// sent now and the labels of those that are; the sent ones (at most 8), in history order.
struct ImagensDoTurnoRuntime {
    QMap<int, int> naoEnviadas;
    QList<ImagemEnviadaRuntime> enviadas;
    QMap<int, QStringList> rotulos;
};

// The images written for a client: the paths it is given, the images normalised (type one
// of jpeg, png, webp, gif), and the folders made for them, which the turn removes.
struct ImagensGravadasRuntime {
    QStringList caminhos;
    QList<ImagemB64> normalizadas;
    QStringList pastas;
};

class Terminais;
class UsoContaOficial;

// What a turn of an official client works with: the permission doors it asks and records at,
// the terminals whose SSH connection a turn on a host runs over, and the usage figures the
// clients report in their output.
class AnfitriaoDoRuntimeOficial : public virtual PermissoesDoProcesso {
public:
    virtual Terminais& terminais() = 0;
    virtual UsoContaOficial& usoDaContaOficial() = 0;
};

class RuntimeOficialTransport : public LlmTransport {
public:
    // The one shared instance, the root's, made on the root's host
    // (core/app_state/raiz/objetos_das_integracoes.cpp); it keeps no state of its own.
    static std::shared_ptr<RuntimeOficialTransport> instance();
    explicit RuntimeOficialTransport(AnfitriaoDoRuntimeOficial& anfitriao) : _anfitriao(anfitriao) {}

    // A plan-mode turn is refused (no client offers a verifiable read-only plan here); every
    // other turn is the turn with change review.
    QCoro::AsyncGenerator<LlmEvent> chat(QString apiKey, QList<OutMessage> historico, QString modelo,
                                         ChatOptions opcoes, ProviderProfile perfil,
                                         QList<FerramentaSpec> ferramentas = {},
                                         std::optional<QString> system = std::nullopt,
                                         std::optional<double> temperature = std::nullopt) override;
    // Fails with the runtime's state text.
    QCoro::Task<QStringList> models(QString apiKey, ProviderProfile& perfil) override;

    // ---- The turn on this computer (runtime_oficial_turno.cpp)

    // The refusals of a code-mode turn that the run cannot honour; throws ErroDeEstado.
    static void validarRevisaoParaTeste(const QString& runtimeId, const ChatOptions& opcoes);

    struct LimitesDoTurno {
        qint64 silencioMs = 300'000;           // no output on either channel
        qint64 duracaoMs = 2'700'000;          // the whole run
        qint64 tetoDoErro = 65'536;            // code units of standard error kept
        qint64 tetoDaLinha = 16 * 1024 * 1024; // one output line
    };
    // The limits of a local turn; tests shorten them.
    static LimitesDoTurno& limitesDoTurno();

    // ---- The turn on an SSH host (runtime_oficial_ssh.cpp)

    struct LimitesDoTurnoRemoto {
        qint64 silencioMs = -1;                // -1: the terminal's limit for the command line
        qint64 duracaoMs = 2'700'000;          // the whole run
        qint64 tetoDoErro = 65'536;            // code units of standard error kept
        qint64 tetoDaLinha = 16 * 1024 * 1024; // one output line
        qint64 remocaoMs = 3'000;              // each removal of the cleanup
        qint64 canalMs = 10'000;               // the file channel's first answer
    };
    // The limits of a turn on a host; tests shorten them.
    static LimitesDoTurnoRemoto& limitesDoTurnoRemoto();
    // The 24 lower-case hex digits naming a turn's request folder: 12 bytes of the system's
    // secure random source. Tests may name the folder themselves (an empty function: random).
    static std::function<QString()>& idDoPedidoParaTeste();
    // The conversation whose terminal a turn's tools use (a parallel task without a work area
    // of its own runs in its conversation's), installed at boot from the tools registry;
    // unset, the turn's own conversation.
    static std::function<QString(const QString&)>& ganchoConversaDeExecucao();

    // ---- The command line (runtime_oficial_comando.cpp)

    // The client's program, arguments and standard input for a turn. Fails with "Cliente
    // oficial <id> não encontrado." when the client is not on this computer, and as the
    // argument builder fails. (A coroutine: no default arguments.)
    static QCoro::Task<InvocacaoRuntime>
    invocacaoParaTeste(QString runtimeId, QString modelo, QString prompt, QString pasta, bool acessoCompleto,
                       QString configuracaoClaude, bool modoCodigo, QString thinking,
                       QStringList caminhosDeImagem, QList<ImagemB64> normalizadas,
                       QList<ServidorPonteRuntime> servidores, bool aprovarEdicoes, bool modoPlano,
                       QString pastaPlanoIsolada, QString arquivoDoPedido, bool comandos);
    // The whole history as one text: the instruction section, then one section per message
    // ("[USER]\n…") with its image notes; sections joined by a blank line.
    static QString promptParaTeste(const QList<OutMessage>& historico, const std::optional<QString>& system,
                                   const QMap<int, int>& naoEnviadas, const QMap<int, QStringList>& rotulos);
    // In code mode with approve edits, the system text followed by the rule that every write
    // goes through the application's file tools; otherwise unchanged.
    static std::optional<QString> systemComAprovacaoParaTeste(const std::optional<QString>& system,
                                                              const ChatOptions& opcoes);

    // ---- Images (runtime_oficial_imagens.cpp)

    // The number of images of each message that has any.
    static QMap<int, int> contarImagensParaTeste(const QList<OutMessage>& historico);
    // Writes the sent images where the client reads them: nothing for claude (standard
    // input); for gemini a ".lumora-anexos-<base 36 µs>" folder of the working folder, named
    // relative to it; for the others a temporary folder, by full path. Fails when a folder or
    // a file cannot be written.
    static QCoro::Task<ImagensGravadasRuntime>
    gravarImagensParaTeste(QString runtimeId, QList<ImagemEnviadaRuntime> enviadas, QString pasta);

    // ---- The bridge (ponte_mcp_runtime.cpp)

    // The local turn's bridge (codex and claude only): the turn's MCP tools when it can run
    // them, and in code mode with approve edits its file tools again under
    // "mcp__lumora_arquivos__<name>", which go to the approving file executor. None when
    // nothing is offered.
    static QCoro::Task<std::shared_ptr<PonteMcpDoRuntime>> abrirPonteParaTeste(QString runtimeId,
                                                                               ChatOptions opcoes);

    // ---- The output (runtime_oficial_saida.cpp)

    // One output line of the client: a "delta" with the answer text it adds to the
    // accumulator, or none; a finished shell command goes to `comandos` instead. Throws
    // json::ErroDeFormato for an exit code that is not a number.
    static std::optional<LlmEvent> interpretarParaTeste(const QString& runtimeId, const QString& linha,
                                                        QString& acumulado,
                                                        QList<RespostaFerramenta>& comandos);
    // The same with the line's JSON object already read.
    static std::optional<LlmEvent> interpretarObjeto(const QString& runtimeId, const Json& objeto,
                                                     QString& acumulado, QList<RespostaFerramenta>& comandos);
    // A command the client ran, as it is stored: its texts with the bridge's token and every
    // secret-shaped text removed, as a plan-mode result's are.
    static RespostaFerramenta comandoSeguroParaTeste(RespostaFerramenta r, const PonteMcpDoRuntime* ponte);
    // The text with the bridge's token and personal data removed.
    static QString erroSeguroParaTeste(const QString& texto, const PonteMcpDoRuntime* ponte);

    // ---- Change review (runtime_oficial_revisao.cpp)

    // The light snapshot of a local folder, on a worker thread: every regular file's hash,
    // line count and mode, links recorded and not followed, the full capture's skipped
    // folders not entered, special files passed over, files hashed as they are read (no
    // whole file in memory). At most 30,000 files; a folder or file that cannot be read
    // ends it too, and either way the snapshot says where it stopped.
    static QCoro::Task<FotoLeveRuntime> snapshotParaTeste(QString pasta);
    static constexpr int kArquivosDaFotoLeve = 30'000;
    // One file action per path whose hash or mode differs between the two snapshots, in path
    // order, numbered "runtime-file-0", "runtime-file-1", …; past the earlier cut of the two
    // nothing is compared.
    static QList<RespostaFerramenta> acoesDeArquivoParaTeste(const FotoLeveRuntime& antes,
                                                             const FotoLeveRuntime& depois,
                                                             const QString& pasta);
    // What a review tells beside its file actions, each a failed action "runtime-aviso-<n>"
    // from `primeiro`: a cut walk, links that changed (never undone), changes under the
    // skipped folders or beside the project (not reviewed), processes still running.
    struct AvisosDaRevisao {
        std::optional<QString> corte;
        QStringList links;
        QStringList naoRevisados;
        QString restantes;
        bool vazio() const {
            return !corte && links.isEmpty() && naoRevisados.isEmpty() && restantes.isEmpty();
        }
    };
    static QList<RespostaFerramenta> avisosDaRevisaoParaTeste(const AvisosDaRevisao& avisos);
    // The earlier of the two snapshots' cuts, in the walk's order; none when neither was cut.
    static std::optional<QString> corteDasFotosParaTeste(const FotoLeveRuntime& antes,
                                                         const FotoLeveRuntime& depois);
    // The links of two light snapshots that were created, removed or pointed elsewhere.
    static QStringList linksMudadosParaTeste(const FotoLeveRuntime& antes, const FotoLeveRuntime& depois);
    // The full capture of a protected run, between two calls of the turn's guard.
    static QCoro::Task<FotoArquivosRuntime> _capturarArquivos(QString pasta, ChatOptions opcoes);
    // One file action per confirmed change, in list order (a change of mode bits alone is an
    // edit that says so).
    static QList<RespostaFerramenta>
    acoesCapturadasParaTeste(const QList<AlteracaoArquivoRuntime>& alteracoes, const QString& pasta);

    static constexpr char16_t kSemProjeto[] =
        TEXTO_TRADUZIVEL(u"Escolha um projeto antes de usar Code com esta conta.");
    static constexpr char16_t kPastaAusente[] =
        TEXTO_TRADUZIVEL(u"A pasta do projeto não existe neste aparelho.");
    static constexpr char16_t kProtecaoIncompleta[] =
        TEXTO_TRADUZIVEL(u"A proteção de arquivos está incompleta.");
    static constexpr char16_t kSemAprovacao[] =
        TEXTO_TRADUZIVEL(u"Este cliente não oferece aprovação de arquivos pelo aplicativo. Escolha um "
                         u"cliente compatível antes de gravar.");
    static constexpr char16_t kTempoEsgotado[] =
        TEXTO_TRADUZIVEL(u"O cliente oficial ultrapassou o tempo seguro.");
    static constexpr char16_t kTempoRemotoEsgotado[] =
        TEXTO_TRADUZIVEL(u"O cliente remoto ultrapassou o tempo seguro.");
    static constexpr char16_t kRespostaRemotaIlegivel[] =
        TEXTO_TRADUZIVEL(u"O cliente remoto não retornou uma resposta legível.");
    static constexpr char16_t kFalhaNoServidor[] =
        TEXTO_TRADUZIVEL(u"Não consegui executar o cliente no servidor.");

private:
    // Runs the client once in the project folder (a temporary folder without one) and
    // streams its answer: "delta" events interleaved with the bridge's "acao" events; after
    // the output, the remaining bridge results and "modelo_real"; then the confirmed file
    // changes of a protected run, the snapshot differences (code mode, exit 0) and the
    // captured commands (code mode, exit 0); last "done" {"lumora_rodadas": 1} or one
    // "error". A protected run (code mode with both checkpoint callbacks) runs in a process
    // group proven before it may start and proven empty at its end, and its changes reach
    // the checkpoint once, also when it fails or is stopped. The options' cancellation
    // ends the client at once, silent or not; so does a client silent or running past the
    // limits below. The child sees the runtime's own environment (the runner's base), and
    // its standard error is kept up to 65,536 code units.
    static QCoro::AsyncGenerator<LlmEvent> _chatComRevisao(AnfitriaoDoRuntimeOficial& anfitriao,
                                                           QList<OutMessage> historico, QString modelo,
                                                           ChatOptions opcoes, ProviderProfile perfil,
                                                           std::optional<QString> system);

    // Runs the client once in `pasta` on the SSH host of the conversation's terminal and
    // streams its answer: "delta" events as its output lines come, then its captured
    // commands and "modelo_real", last "done" {"lumora_rodadas": 1} or one "error". A
    // terminal that is not connected over SSH gives one "error" and touches nothing on the
    // host. The request goes in a private folder "/tmp/lumora-runtime-<24 hex>" (0700, files
    // 0600 read back before they are written, nothing existing reused), removed at the end
    // whatever ended the turn. The client is started by one exec request without a terminal
    // or environment, every word quoted; silence or the run-time cap stops it. A code turn
    // with both checkpoint callbacks captures the project on the host over SFTP before the
    // start, runs the client in a process group proven on the host and, once that group is
    // proven ended, records the changes into the checkpoint once (also when the run failed or
    // was stopped) and reports them as file actions before the rest.
    static QCoro::AsyncGenerator<LlmEvent> _noServidor(AnfitriaoDoRuntimeOficial& anfitriao,
                                                       QList<OutMessage> historico, QString modelo,
                                                       ChatOptions opcoes, QString pasta,
                                                       ProviderProfile perfil, std::optional<QString> system);

    AnfitriaoDoRuntimeOficial& _anfitriao;
};

namespace runtime_oficial {

// Why a client running here cannot reach a project on another machine (not translated).
QString recadoProjetoNoutraMaquina(const QString& pasta, const QString& runtimeId);
// No official client offers a read-only plan mode yet, local or remote.
bool runtimeOficialSuportaPlano(const QString& runtimeId, bool projetoRemoto);
// Why plan mode is unavailable with that client.
QString mensagemRuntimePlanoIndisponivel(const QString& runtimeId);
// The clients that reach the application's tools through the MCP bridge.
bool runtimeOficialRecebeMcp(const QString& runtimeId);
// The clients that take the person's attached images.
bool runtimeOficialRecebeImagem(const QString& runtimeId);
// The label of a model of the Claude account table ("sonnet", "opus", …); empty for
// any other model.
QString rotuloDoModeloDaContaClaude(const QString& modelo);
// The reported model is the one asked for (an alias of its family, a dated or tagged
// form of the same name, or no particular model asked).
bool modeloRodouComoPedido(const QString& pedido, const QString& rodou);

// The folder of this session's user runtime holds its systemd user manager's private socket
// (ours): a local client then runs in a transient scope of its own, which nothing it starts can
// leave, and its stop kills the whole scope.
bool temGerenteDoUsuario(const QString& pastaDeExecucao);
// The arguments of systemd-run that run `programa` in the user scope `unidade`.
QStringList argumentosNoEscopo(const QString& unidade, const QString& programa,
                               const QStringList& argumentos);

// A turn's failure in the person's words: the state's or the model layer's message, else the
// exception's own text.
QString textoDaFalha(const std::exception_ptr& falha);

// ---- The turn on an SSH host (runtime_oficial_ssh.cpp)

// The command line a host runs for a turn: "cd <folder> && " + `prefixo` + the client's
// program (`programa`, the path it was found at on the host) and arguments, and with
// standard input " < <pedido>": the request is read from the private file, never carried on
// a command line. Every word is quoted by terminal::aspasDeShell.
QString linhaDeComandoNoServidor(const QString& programa, const QString& pasta, const QString& pastaDoPedido,
                                 const QStringList& argumentos, bool comEntrada, const QString& prefixo);
// What the host's shell sets before the client: for codex with a bridge the token variable read
// from the request folder's "token" file (the line carries its path, never the token); for
// claude with a bridge "MCP_TOOL_TIMEOUT=900000 "; otherwise nothing.
QString prefixoDoAmbienteNoServidor(const QString& runtimeId, const QString& pastaDoPedido, bool comPonte);

// ---- The command line (runtime_oficial_comando.cpp)

// "lumora_" + the group.
QString servidorMcpDoRuntime(const QString& grupo);
// The model text, trimmed, is neither empty nor "auto" in any letter case.
bool devePassarModeloAoRuntime(const QString& modelo);
// http on exactly 127.0.0.1 with an explicit port, no user, query or fragment.
bool urlPontePlanoValidaParaTeste(const QString& endereco);

// What a client may do on its own: everything (code mode, full access), edit the project
// (code mode), or only read (chat mode, or every write approved through the application).
enum class RegimeDoRuntime { total, edicao, leitura };
RegimeDoRuntime regimeDoRuntime(bool modoCodigo, bool acessoCompleto, bool aprovarEdicoes);
// The conversation never travels on a command line, where every user of the computer reads
// it: copilot reads it from a private file its prompt item names; every other client reads
// it on standard input.
bool pedidoEmArquivo(const QString& runtimeId);
// The prompt item of a client that reads its request from `arquivo`.
QString textoDoPedidoEmArquivo(const QString& arquivo);
// The client's arguments for a turn (the plan command line with `modoPlano`). `arquivoDoPedido`
// is the request file of a client that reads it from a file; `comandos` false (the commands
// door closed) leaves out every command the client would run without asking. Throws
// ErroDeEstado for an unknown id and for the plan builder's refusals.
QStringList argumentosDeExecucaoRuntimeOficial(
    const QString& runtimeId, const QString& arquivoDoPedido, const QString& pasta, const QString& modelo,
    const QString& thinking, const QStringList& imagens, const QList<ServidorPonteRuntime>& servidores,
    const QString& configuracaoClaude, bool modoCodigo, bool acessoCompleto, bool aprovarEdicoes,
    bool modoPlano = false, const QString& pastaPlanoIsolada = {}, bool comandos = true);
QStringList argumentosDePlanoRuntimeOficial(const QString& runtimeId, const QString& modelo,
                                            const QString& thinking, const QStringList& imagens,
                                            const QList<ServidorPonteRuntime>& servidores,
                                            const QString& configuracaoClaude,
                                            const QString& pastaPlanoIsolada);
QStringList _argumentosDeExecucaoNormal(const QString& runtimeId, const QString& arquivoDoPedido,
                                        const QString& pasta, const QString& modelo, const QString& thinking,
                                        const QStringList& imagens,
                                        const QList<ServidorPonteRuntime>& servidores,
                                        const QString& configuracaoClaude, bool modoCodigo,
                                        bool acessoCompleto, bool aprovarEdicoes, bool comandos);
// The standard input: for claude one JSON line with the prompt and the images; for a client
// that reads its request from a file, none; for the others the prompt.
std::optional<QString> entradaDoRuntimeOficial(const QList<ImagemB64>& normalizadas, const QString& prompt,
                                               const QString& runtimeId);
// What the client's flags let it do without asking in that regime, in the person's words
// (translated), one clause each.
QStringList direitosDoRuntime(const QString& runtimeId, RegimeDoRuntime regime, const QString& pasta,
                              bool comandos);
// Those flags let it run commands.
bool runtimeRodaComandos(const QString& runtimeId, RegimeDoRuntime regime, bool comandos);

// ---- Consent before the start (runtime_oficial_consentimento.cpp)

// The person did not allow what the client would do: nothing was started.
class ConsentimentoRecusado : public ErroDeEstado {
public:
    using ErroDeEstado::ErroDeEstado;
};

struct ConsentimentoDoRuntime {
    // The commands door is not closed: the client may keep its own commands.
    bool comandos = true;
    // The door the person was asked at, when a question was put.
    std::optional<Capacidade> portaPerguntada;
};
// The question: the client, the folder, one line per right and the command line (when given).
QString pedidoDeConsentimento(const QString& runtimeId, const QString& pasta, const QStringList& direitos,
                              const QString& linha);
// In the edit regime, unless the files door and (for a client that would run commands) the
// commands door `portaDosComandos` are both at "permitir", asks the person once, in the
// turn's zone, to confirm what the client will be allowed to do; a refusal throws
// ConsentimentoRecusado ("Nada foi iniciado: …"). Full access and the read-only regime ask nothing.
QCoro::Task<ConsentimentoDoRuntime> consentirAntesDeIniciar(PermissoesDoProcesso& anfitriao, QString runtimeId,
                                                            ChatOptions opcoes, QString pasta,
                                                            Capacidade portaDosComandos, QString linha);

// ---- Images (runtime_oficial_imagens.cpp)

// The image as a client can take it: jpeg, png, webp and gif untouched; any other type
// compacted to a JPEG; none when it is empty or does not decode.
std::optional<ImagemB64> imagemAceitaParaTeste(const QString& mime, const QByteArray& b64);
// The 8 most recent accepted images of the history, labelled in order; the others counted.
// Images of other types are decoded and compacted here: a turn calls it off the interface
// thread (nucleo::executar).
ImagensDoTurnoRuntime imagensDoTurnoRuntimeOficial(const QList<OutMessage>& historico);
// "png", "webp", "gif", else "jpg".
QString extensaoDeImagemRuntimeOficial(const QString& mime);

// ---- The output (runtime_oficial_saida.cpp)

// An output line's JSON object (nesting capped), or none for an empty line, bad JSON or
// another kind of value. A long line is read once, off the interface thread, and its object
// handed to the readers below.
std::optional<Json> objetoDaLinha(const QString& linha);
// The answer text one output line carries, whole, or the empty text.
QString textoVisivelRuntimeOficial(const QString& runtimeId, const QString& linha);
QString textoVisivelRuntimeOficial(const QString& runtimeId, const Json& objeto);
// A message content's text blocks joined by "\n" (a string as it is).
QString _textoDeBlocosPublicos(const Json& conteudo);
// The model one output line reports, trimmed, or the empty text.
QString modeloReportadoRuntimeOficial(const QString& runtimeId, const QString& linha);
QString modeloReportadoRuntimeOficial(const QString& runtimeId, const Json& objeto);
// The failure text to show: the trimmed text, or gemini's fixed explanation when the
// personal account was refused.
QString diagnosticarErroRuntimeOficial(const QString& runtimeId, const QString& texto);

} // namespace runtime_oficial
