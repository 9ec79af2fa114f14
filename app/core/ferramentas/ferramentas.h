#pragma once

// The single tool executor. Every tool call of a turn, and every built-in tool another part
// wants to run, ends here: it is routed (plan-mode reads, MCP, messaging, note vault or a
// built-in body), the common checks run, file changes are recorded in the turn checkpoint,
// and every outcome, success or failure, becomes one `Acao`. A failing tool never ends the
// turn; only an unconfirmable runtime checkpoint escapes.
//
// Built-in bodies plug in through `Ferramentas::registrar`, one call per tool.

#include "core/checkpoints/checkpoint.h"
#include "core/ferramentas/anfitriao_das_ferramentas.h"
#include "core/ferramentas/catalogo.h"
#include "core/portas/transport_tipos.h"
#include "core/projetos/projeto.h"
#include "core/registros/midias_ferramenta.h"
#include "core/registros/pesquisa_web.h"
#include "core/registros/zona.h"
#include "core/ssh/cache_sftp.h"
#include "core/tarefas/tarefas.h"
#include "core/terminal/terminal.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// The result of one tool call.
struct Acao {
    QString nome;
    bool ok = false;
    // The short label shown under the answer.
    QString rotulo;
    // What the model reads back.
    QString saida;
    // A readable form of the request, or the JSON text of the arguments.
    QString detalhe;
    std::optional<int> adicionadas;
    std::optional<int> removidas;
    QString diff;
    QList<ImagemB64> imagens;
    QList<MidiaDaAcao> midias;

    // "+12 -3"; empty without added lines.
    QString diferenca() const;
    RespostaFerramenta paraOModelo(const QString& chamadaId) const;
};

// What the turn engine hands to one call besides the request.
struct OpcoesDaChamada {
    std::optional<Projeto> projeto;
    // The project name stored on the conversation; empty when it has none.
    QString projetoEsperado;
    // The turn's answer id; empty outside a turn (no checkpoint is kept then).
    QString turnoId;
    std::optional<CheckpointDoTurno> checkpoint;
    // Told the checkpoint after every change of it.
    std::function<QCoro::Task<>(CheckpointDoTurno)> aoAtualizarCheckpoint;
    // Given by a turn that keeps a durable resume journal: every command then runs as a
    // durable task and this waits until it has ended; the second may refuse an end of a
    // terminal command that cannot be verified.
    std::function<QCoro::Task<>(Tarefa)> aguardarComandoDuravel;
    std::function<QCoro::Task<>(std::optional<SaidaDoComando>)> validarFimDoComando;
};

class Ferramentas;

// Everything one built-in body receives.
struct ChamadaDeFerramenta {
    const Ferramenta* ferramenta = nullptr;
    // The executor running the call, and what its bodies reach of the rest of the program.
    Ferramentas* executor = nullptr;
    AnfitriaoDasFerramentas* servicos = nullptr;
    Json argumentos = Json::object();
    // The call's project, replaced by the fenced one inside a companion's fence.
    std::optional<Projeto> projeto;
    QString conversaId;
    QString projetoEsperado;
    QString turnoId;
    Zona zona;
    // Record the before-state of a file (path, whether it existed, its bytes) and the
    // after-state (path, new bytes) in the turn checkpoint.
    std::function<QCoro::Task<>(QString, bool, QByteArray)> guardarAntes;
    std::function<QCoro::Task<>(QString, QByteArray)> guardarDepois;
    // Records that a removed file is absent after the turn (nothing without a checkpoint).
    std::function<QCoro::Task<>(QString)> guardarAusenciaDepois;
    std::function<QCoro::Task<>(Tarefa)> aguardarComandoDuravel;
    std::function<QCoro::Task<>(std::optional<SaidaDoComando>)> validarFimDoComando;
};

using CorpoDeFerramenta = std::function<QCoro::Task<Acao>(ChamadaDeFerramenta)>;

class Ferramentas {
public:
    // Made by the root, which answers `anfitriao` and outlives it. The registry starts with
    // the built-in bodies and no callbacks.
    explicit Ferramentas(AnfitriaoDasFerramentas& anfitriao);
    Ferramentas(const Ferramentas&) = delete;
    Ferramentas& operator=(const Ferramentas&) = delete;

    AnfitriaoDasFerramentas& servicos() const { return _anfitriao; }

    // Serves the SSH project files a conversation's tools read over this executor's channel
    // of the conversation; called by the executor's owner once it is made.
    void servirArquivosDasConversas();

    // The one registration point of a built-in body.
    void registrar(const QString& nome, CorpoDeFerramenta corpo);
    bool temCorpo(const QString& nome) const { return _corpos.contains(nome); }
    // Whether a catalogue tool can run in the zone: in plan mode a read the plan reader
    // serves, otherwise a tool with a body.
    bool atende(const Zona& zona, const QString& nome) const;

    // Runs one call of a turn and converts its outcome to the transport's result; never
    // throws for a refused or failed call. Unreadable arguments run nothing.
    QCoro::Task<RespostaFerramenta> atender(Zona zona, PedidoFerramenta pedido, QString conversaId,
                                            OpcoesDaChamada opcoes = {});
    QCoro::Task<Acao> executar(Zona zona, QString nome, Json argumentos, QString conversaId,
                               OpcoesDaChamada opcoes = {});

    // The conversation whose terminal a call uses: a delegated worker's parent.
    QString conversaDeExecucao(const QString& id) const;
    // The instruction files of an SSH or network project as one text; empty when none.
    QCoro::Task<QString> instrucoesDoProjetoRemoto(Zona zona, Projeto projeto, QString conversaId,
                                                   bool incluirAgents);

    // Review of a turn's changes by the person: file access must not be refused and every
    // path must lie inside the allowed folders; what was restored or accepted is noted in
    // the permission history. The checkpoint is updated in place.
    QCoro::Task<ResultadoDeRestauracao> desfazerCheckpoint(Zona zona,
                                                           std::shared_ptr<CheckpointDoTurno> checkpoint,
                                                           QString conversaId, std::optional<Projeto> projeto,
                                                           std::optional<QStringList> somente);
    // The path under which the accepted file now lives.
    QCoro::Task<QString> aceitarArquivoDoCheckpoint(Zona zona, std::shared_ptr<CheckpointDoTurno> checkpoint,
                                                    QString caminho, QString conversaId,
                                                    std::optional<Projeto> projeto);
    QCoro::Task<> aceitarTodosDoCheckpoint(Zona zona, std::shared_ptr<CheckpointDoTurno> checkpoint,
                                           QString conversaId, std::optional<Projeto> projeto);
    // Throws "Arquivos estão bloqueados. …" when file access is refused, and "Fora das
    // pastas permitidas: " + path for a path (or destination) outside the fence.
    void _conferirPastasDoCheckpoint(const Zona& zona, const ArquivoDoCheckpoint& arquivo,
                                     const std::optional<Projeto>& projeto);

    // Facilities installed at start; a body whose callback is unset treats it as unavailable.
    std::function<QCoro::Task<std::optional<QString>>(QString)> lerAbaAtiva;
    std::function<QCoro::Task<std::optional<QString>>()> capturarAbaAtiva;
    std::function<QCoro::Task<QString>(QString, Json)> agirNoNavegador;
    std::function<QCoro::Task<QList<ResultadoPesquisa>>(QString, int)> pesquisarNaCasa;
    // Plan-mode reads (tool, arguments, conversation, project): the output text, or throws.
    std::function<QCoro::Task<QString>(Zona, QString, Json, QString, std::optional<Projeto>)> lerNoPlano;
    // The messaging tools of their own subsystem (name, arguments), installed by the window
    // process; the note-vault tools ("obsidian_") go to the vault itself.
    struct ResultadoSimples {
        bool ok = false;
        QString rotulo;
        QString saida;
    };
    std::function<QCoro::Task<ResultadoSimples>(Zona, QString, Json)> executarMensagens;
    // The messaging tools a turn is offered now (installed with executarMensagens; none: none).
    std::function<QList<FerramentaSpec>(const Zona&)> especsDeMensagens;
    // The reader of a remote project's files (relative path → text, none when missing), from
    // the conversation's file channel or the paired device's folder; none when unreachable.
    // Queues a message in another conversation (target id or part of its title, message,
    // calling conversation): "ok:" and the target's title, or the sentence of the refusal.
    std::function<QCoro::Task<QString>(QString, QString, QString)> aoEntregarEmOutroChat;
    using LeitorRemoto = std::function<QCoro::Task<std::optional<QString>>(QString)>;
    std::function<LeitorRemoto(Zona, Projeto, QString)> leitorRemoto;
    // The default reader: a paired device's folder through its client, an SSH project through
    // the live terminal of its server; none for a local project or an unreachable place.
    LeitorRemoto leitorDoLugar(Zona zona, Projeto projeto, QString conversaId);
    // The conversation's file channel to the SSH project's server, from the cache, while the
    // conversation's terminal holds a live connection to that server for the same account;
    // otherwise the cache forgets the conversation's channel and there is none. A channel
    // that does not open is none too (a debug line says so).
    QCoro::Task<std::shared_ptr<canal_sftp::CanalAberto>> sftpDaConversa(QString conversaId, Projeto projeto);
    CacheSftpDaConversa& cacheSftp() { return *_cacheSftp; }

    QString comandoRg = QStringLiteral("rg");

    // Limits of a durable command the turn waits for.
    static constexpr qint64 tetoPadraoDoComando = 1'200;
    static constexpr qint64 tetoMaximoDoComando = 3'600;
    static constexpr qint64 limiteSemSaidaDoComando = 180;

    static QString pedidoLegivelParaTeste(const Ferramenta& ferramenta, const Json& argumentos);
    static QString rotuloCurtoParaTeste(const Ferramenta& ferramenta, const Json& argumentos);

private:
    AnfitriaoDasFerramentas& _anfitriao;
    std::unique_ptr<CacheSftpDaConversa> _cacheSftp;
    QCoro::Task<Acao> _executarMcp(Zona zona, QString nome, Json argumentos, QString conversaId);
    QHash<QString, CorpoDeFerramenta> _corpos;

    QCoro::Task<Acao> _fazer(const Ferramenta& ferramenta, Json argumentos, QString conversaId, Zona zona,
                             OpcoesDaChamada opcoes);
};

namespace ferramentas {

// Shared routines of the bodies (pure).
QString _base(const QString& caminho);
QString pai(const QString& caminho);
QString cortarRotulo(const QString& texto);
QString resumirComando(const QString& comando);
// A number (truncated) or an integer text above zero; else throws "<nome> precisa ser um
// inteiro maior que zero.".
qint64 inteiroPositivo(const Json* valor, const QString& nome);
qint64 limitado(const Json* valor, qint64 minimo, qint64 maximo, qint64 padrao);
// The text form of an argument; empty when it is missing or null.
QString textoOpcional(const Json& argumentos, const char* chave);
// The action a body answers for call `c`.
Acao acaoDe(const ChamadaDeFerramenta& c, bool ok, QString rotulo, QString saida, QString detalhe);
// The non-empty trimmed texts of a list argument, in first-seen order.
QStringList conjunto(const Json& argumentos, const char* chave);
struct ContagemDeLinhas {
    int adicionadas = 0;
    int removidas = 0;
};
ContagemDeLinhas contarLinhas(const QString& antes, const QString& depois);
QString paginarSemNumero(const QString& texto, const Json& argumentos);
// The serialised line diff of two texts.
QString montarDiff(const QString& antes, const QString& depois);
// The blocks of a remote project's instruction files, read through `ler` (none for a
// missing file; throws for an unreadable one).
QCoro::Task<QString> montarInstrucoesRemotas(std::function<QCoro::Task<std::optional<QString>>(QString)> ler,
                                             bool incluirAgents);

} // namespace ferramentas
