#pragma once

// The one central state object of a process. It holds the provider profiles, the
// loaded conversation list, the open conversation and its messages, the live turn
// sessions, the local prompt queues and their stop reasons, the account snapshot and
// the marks that keep asynchronous work from running twice. Screens read its fields
// and rebuild on mudou(); every change to conversations that the person sees goes
// through it.
//
// The class reads as one block per concern, each the future service named in its
// heading (Raiz is what the root keeps): its fields, then its operations grouped by the
// file that holds their bodies ("-- <file>"), then its private members. The test reset
// follows the same blocks, one function each.
//
// Concurrency: everything runs on the interface thread. Work that must not run twice is
// guarded by the flag and set fields below, tested and set before any wait; results
// that may be stale are checked after every wait against the generation counters, the
// local owner and the identity of the session in `sessoes`.

#include "core/app_state/envio/sessao_de_conversa.h"
#include "core/avisos/aviso_conversa.h"
#include "core/base/json.h"
#include "core/base/relogio.h"
#include "core/base/sincronia_coalescida.h"
#include "core/conta/contexto_da_conta_api.h"
#include "core/espelho/espelho.h"
#include "core/ferramentas/sugestoes_de_chat.h"
#include "core/fila_prompts/app_fila.h"
#include "core/mcp/aviso_mcp.h"
#include "core/mcp/mcp.h"
#include "core/permissoes/zona.h"
#include "core/projetos/checkpoint.h"
#include "core/registros/models.h"
#include "core/registros/models_lista.h"
#include "core/registros/models_provedor.h"
#include "core/registros/pesquisa_web.h"
#include "core/registros/zu_account.h"
#include "core/tarefas/missao_longa.h"
#include "core/terminal/conexao_automatica.h"
#include "core/turno/avaliacao_resposta.h"
#include "core/turno/fallback_motor.h"
#include "data/store.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class Db;
class LlmException;
class ZeViru;
struct ZuDeletedConversation;
struct Turno;
struct PedidoDoLaco;
struct FerramentaSpec;
struct RespostaFerramenta;
struct PedidoFerramenta;
class Projeto;
class Tarefa;
struct FotografiaDelegacao;
struct Automacao;
struct UsoDoContexto;
struct MedidaDoTexto;
struct FracaoDoContexto;
struct OutMessage;
class Provedores;
class AnfitriaoDosProvedores;
class SessaoDaConta;
class AnfitriaoDaSessaoDaConta;
class SincroniaDaConta;
class AnfitriaoDaSincronia;
class ListaDeConversas;
class AnfitriaoDaLista;
class ConversaAberta;
class AnfitriaoDaConversaAberta;
class AjustesDaConversa;
class AnfitriaoDosAjustes;
class MotorDoTurno;
class AnfitriaoDoMotor;
class FilaDeEnvio;
class AnfitriaoDoEnvio;
class Religador;
class AnfitriaoDoReligador;
class RevisaoDeAlteracoes;
class AnfitriaoDaRevisao;
class TrabalhadoresDaConversa;
class AnfitriaoDosTrabalhadores;
class PlanoDaConversa;
class AnfitriaoDoPlano;

// ---- MotorDoTurno

// One engine switch during a task, kept in its execution record.
struct TrocaDeMotor {
    QString provedorAnterior;
    QString modeloAnterior;
    QString provedorNovo;
    QString modeloNovo;
    QString motivo;
    qint64 ocorreuEm = 0;

    // The six keys in this order.
    Json toJson() const;
    // Non-text values become their text form; a missing time is 0.
    static TrocaDeMotor fromJson(const Json& objeto);
};

namespace app_state {

// The note that carries an image's OCR text to a model that does not see it; `posicao` is
// the image's 1-based place among the message's images.
QString textoDaImagemPorOcr(int posicao, const QString& texto);
// The two newest PDFs (at most 8 MiB each) of the kept history's user messages.
QSet<QString> pdfsQueViajamComoArquivo(const QList<Message>& mensagens);
// The house engine takes PDFs as files: an account-sync profile, in ZU mode or on "vandrel".
bool pdfViajaComoArquivo(bool sincronizaConta, bool modoZu, const QString& modelo);

} // namespace app_state

// ---- TrabalhadoresDaConversa

namespace app_state {

// The title and body of the desktop notice for an ended task.
struct AvisoDeTarefa {
    QString titulo;
    QString texto;
};
AvisoDeTarefa avisoDoFimDaTarefa(const QString& tituloDaTarefa, bool terminou, const QString& nomeDoEstado,
                                 const QString& saida, const QString& comando);
// False in the foreground, for a task a companion's routine reports itself, and for a command
// task of a scope that did not end "terminou" with exit code 0.
bool deveAvisarFimDaTarefa(const Tarefa& tarefa, bool emPrimeiroPlano, bool daRotinaDeSinapse);

} // namespace app_state

class AppState : public QObject {
    Q_OBJECT
public:
    // ==== Raiz: what the root keeps: instance, boot, shutdown, test reset, glue.

    // Failure sentences already written for people, in the order added.
    static inline QStringList frasesJaLegiveis;
    Store* store = nullptr;
    Db* db = nullptr;
    bool emPrimeiroPlano = true;
    // Set by the shutdown and never cleared: no new turn, drain or automatic work starts.
    bool encerrando = false;
    // What a "prompt_queue.updated" event does to the shared prompt queues; none until
    // those queues exist.
    std::function<QCoro::Task<>(QString id)> _filaMudouPeloEventoGancho;
    // Whether automations may run (after the open conversation was restored).
    bool automacoesPodemRodar = false;

    // -- app_state.cpp: the instance, initial values and test reset, theme, failure texts, freeze figures.
    static AppState& instance();
    // Tells the screens that something they show changed.
    void notificar() { Q_EMIT mudou(); }
    static qint64 _agoraSeg();
    // "light", "dark" or "system" (preference "theme").
    QString themeMode() const { return _themeMode; }
    QCoro::Task<> setTheme(QString modo);
    // The figures a freeze report carries.
    Json retratoParaVigia() const;
    QString erroParaTela(const std::optional<QString>& erro) const;
    // Test-only: every field back to its initial value (sessions cancelled, queues and
    // static members emptied), one block at a time. Services are not reopened.
    void reiniciarParaTeste();
    // Test-only: pretends this many conversations are working (negative: count for real).
    void _definirTrabalhoAtivoParaTeste(int quantidade) { _trabalhoAtivoParaTeste = quantidade; }

    // -- app_state.cpp: the services, one accessor each.
    Provedores& provedores() { return *_provedores; }
    const Provedores& provedores() const { return *_provedores; }
    SessaoDaConta& sessaoDaConta() { return *_sessaoDaConta; }
    const SessaoDaConta& sessaoDaConta() const { return *_sessaoDaConta; }
    SincroniaDaConta& sincronia() { return *_sincronia; }
    ListaDeConversas& lista() { return *_lista; }
    const ListaDeConversas& lista() const { return *_lista; }
    ConversaAberta& conversaAberta() { return *_conversaAberta; }
    const ConversaAberta& conversaAberta() const { return *_conversaAberta; }
    AjustesDaConversa& ajustes() { return *_ajustes; }
    const AjustesDaConversa& ajustes() const { return *_ajustes; }
    MotorDoTurno& motor() { return *_motor; }
    FilaDeEnvio& envio() { return *_envio; }
    const FilaDeEnvio& envio() const { return *_envio; }
    Religador& religador() { return *_religador; }
    RevisaoDeAlteracoes& revisao() { return *_revisao; }
    TrabalhadoresDaConversa& trabalhadores() { return *_trabalhadores; }
    PlanoDaConversa& plano() { return *_plano; }

    // -- bandeja_e_encerramento.cpp: mirrored preferences, the count of working conversations.
    // Conversations with a live turn or a prompt queue that is not stopped.
    int quantidadeConversasComTrabalhoAtivo() const;
    // Re-reads the preferences the screens mirror (theme, providers) once the settings
    // store is open; notifies when anything changed.
    void recarregar();

    // -- encerramento.cpp: the shutdown.
    // Shuts the central state down once: stops turns (waiting up to 10 s for their streams),
    // flushes their saves, stops tasks and terminals and closes the database last. Every
    // step runs even when one fails; the first failure reaches the caller at the end.
    QCoro::Task<> encerrar();

    // -- boot.cpp: the boot.
    QCoro::Task<> boot();
    // Its account work, after the capability review; nobody waits for it.
    QCoro::Task<> _continuarContaDoBoot();

Q_SIGNALS:
    void mudou();

private:
    int _trabalhoAtivoParaTeste = -1;
    // "system", "light" or "dark".
    QString _themeMode = QStringLiteral("system");

    // The services' hosts come first, so they outlive the services that hold them.
    std::unique_ptr<AnfitriaoDosProvedores> _anfitriaoDosProvedores;
    std::unique_ptr<AnfitriaoDaSessaoDaConta> _anfitriaoDaSessaoDaConta;
    std::unique_ptr<AnfitriaoDaSincronia> _anfitriaoDaSincronia;
    std::unique_ptr<AnfitriaoDaLista> _anfitriaoDaLista;
    std::unique_ptr<AnfitriaoDaConversaAberta> _anfitriaoDaConversaAberta;
    std::unique_ptr<AnfitriaoDosAjustes> _anfitriaoDosAjustes;
    std::unique_ptr<AnfitriaoDoMotor> _anfitriaoDoMotor;
    std::unique_ptr<AnfitriaoDoEnvio> _anfitriaoDoEnvio;
    std::unique_ptr<AnfitriaoDoReligador> _anfitriaoDoReligador;
    std::unique_ptr<AnfitriaoDaRevisao> _anfitriaoDaRevisao;
    std::unique_ptr<AnfitriaoDosTrabalhadores> _anfitriaoDosTrabalhadores;
    std::unique_ptr<AnfitriaoDoPlano> _anfitriaoDoPlano;
    std::unique_ptr<Provedores> _provedores;
    std::unique_ptr<SessaoDaConta> _sessaoDaConta;
    std::unique_ptr<SincroniaDaConta> _sincronia;
    std::unique_ptr<ListaDeConversas> _lista;
    std::unique_ptr<ConversaAberta> _conversaAberta;
    std::unique_ptr<AjustesDaConversa> _ajustes;
    std::unique_ptr<MotorDoTurno> _motor;
    std::unique_ptr<FilaDeEnvio> _envio;
    std::unique_ptr<Religador> _religador;
    std::unique_ptr<RevisaoDeAlteracoes> _revisao;
    std::unique_ptr<TrabalhadoresDaConversa> _trabalhadores;
    std::unique_ptr<PlanoDaConversa> _plano;

    // -- app_state.cpp: construction, the hooks every block installs, this block's test reset.
    AppState();
    ~AppState() override;
    void _criarServicos();
    void _valoresIniciais();
    void _valoresIniciaisDaRaiz();
    void _reiniciarRaiz();

public:
    // ==== MotorDoTurno: sessions, the running turn, its stream, context, tools, follow-up.

    // The local engine's detour: given the resolved profile and model, none keeps the
    // route; a route replaces it or carries a refusal.
    using DesvioNaGeracao = std::function<QCoro::Task<std::optional<RotaDeMotor>>(ProviderProfile, QString)>;
    static inline DesvioNaGeracao desvioNaGeracao;
    QHash<QString, std::shared_ptr<SessaoDeConversa>> sessoes;
    std::set<std::shared_ptr<SinalDeFim>> finalizacoesPendentes;
    QHash<QString, QString> areasIsoladasPorMensagem;
    struct RetomadaPendente {
        ExecucaoDaTarefa execucao;
        QString mensagemId;
    };
    QHash<QString, RetomadaPendente> retomadasPendentes;
    struct RetomadaRecusada {
        QString motivo;
        bool transitoria = false;
    };
    QHash<QString, RetomadaRecusada> retomadasRecusadas;
    bool compactando = false;
    QHash<QString, QString> textoOcrDaImagem;
    struct MarcaDeAnexo {
        qint64 em = 0;
        QString marca;
    };
    QHash<QString, MarcaDeAnexo> marcasDeAnexo;
    QHash<QString, qint64> falhasRecentes;
    struct FerramentaNaResposta {
        qint64 aposTexto = 0;
        QString rotulo;
    };

    // -- turno/escuta.cpp: the stream listener.
    static std::optional<qint64> _num(const std::optional<Json>& uso,
                                      std::initializer_list<const char*> chaves);
    // One call of the turn's model: applies the stream to the answer until it ends.
    // Throws what ended the stream.
    QCoro::Task<> _escutar(std::shared_ptr<Turno> t);

    // -- envio/sessoes.cpp: sessions, live readings, repaint and saves.
    std::shared_ptr<SessaoDeConversa> _sessaoDe(const QString& conversaId);
    bool _conversaOcupada(const QString& conversaId) const;
    bool conversaGerando(const QString& conversaId) const;
    std::shared_ptr<SessaoDeConversa> _sessaoAtual() const;
    bool streaming() const;
    bool _algoAndando() const;
    std::optional<Message> mensagemViva(const QString& conversaId) const;
    std::optional<Message> respostaVivaDe(const QString& conversaId) const;
    std::optional<QString> mensagemEmStreamingDe(const QString& conversaId) const;
    // The live message id of the open conversation's session.
    std::optional<QString> streamingMessageId() const;
    // The first conversation, in session creation order, with a live turn.
    std::optional<QString> streamingConversaId() const;
    // At shutdown: timers cancelled, up to 10 s for live turns and post-answer jobs, then
    // every session's queued saves awaited (also when the wait ran out).
    QCoro::Task<> drenarPersistenciaPendente();
    // The Markdown links to the given images leave the message's text parts.
    static void tirarMarkdownDaImagem(Message& mensagem, const QStringList& urls);
    void _schedulePaint(const std::shared_ptr<SessaoDeConversa>& sessao);
    void _agendarPersistenciaParcial(const std::shared_ptr<SessaoDeConversa>& sessao,
                                     std::shared_ptr<Message> mensagem);
    void _enfileirarPersistencia(const std::shared_ptr<SessaoDeConversa>& sessao, const Message& mensagem);
    QCoro::Task<> _persistirMensagemAgora(std::shared_ptr<SessaoDeConversa> sessao, Message mensagem);
    void _encerrarEstadoVisual(const std::shared_ptr<SessaoDeConversa>& sessao);
    QCoro::Task<> _failLast(Conversation conversa, QString erro);

    // -- envio/parada.cpp: stopping.
    void stop();
    void stopEm(const QString& conversaId, bool pararMissao = true);
    void _encerrarFerramentasSemEsperar(const std::shared_ptr<SessaoDeConversa>& sessao);
    // Cancels a session without waiting: its tools, its pending end and its stream.
    void _cancelarSessao(const std::shared_ptr<SessaoDeConversa>& sessao);
    void _cancelarTemporizadoresDaSessao(const std::shared_ptr<SessaoDeConversa>& sessao);

    // -- turno/turno.cpp: the turn's entry.
    // The entry of every turn. Runs nothing when both messages are absent.
    QCoro::Task<> _generate(Conversation conversa, std::optional<Message> mensagem,
                            std::optional<Message> origem = std::nullopt, Zona zona = {});
    // The turn body, inside the zone _generate prepared.
    QCoro::Task<> _generateInterna(Zona zona, Conversation conversa, std::optional<Message> mensagem,
                                   std::optional<Message> efetiva);
    QCoro::Task<> _tituloProvisorio(Conversation conversa, QString texto);

    // -- turno/pos_resposta.cpp: titles, memories and the follow-up of an ended answer.
    // Names the conversation by its first exchange, once, unless someone renamed it meanwhile.
    QCoro::Task<> _titular(ProviderProfile perfil, QString modelo, Conversation conversa);
    // Every "memoria_cada" answers, learns memories from the conversation.
    QCoro::Task<> _talvezLembrar(ProviderProfile perfil, QString modelo, Conversation conversa);
    // Runs `operacao` without waiting for it, kept in `finalizacoesPendentes` until it ends.
    void _acompanharFinalizacaoPosResposta(std::function<QCoro::Task<>()> operacao);
    // Waits (at most about 10 s) for the conversation's answer to end; whether it is free.
    QCoro::Task<bool> _esperarRespostaEncerrar(QString conversaId);
    // The title, mirror and memory work after a completed answer.
    void _acompanharRespostaConcluida(const Turno& t, const Message& resposta);

    // -- turno/uso_do_contexto.cpp: the context meter.
    // Without a conversation, the open one; without a model, the conversation's.
    UsoDoContexto usoContextoDetalhadoDe(const QList<Message>& mensagens,
                                         const std::optional<Conversation>& conversa = std::nullopt,
                                         const std::optional<QString>& modelo = std::nullopt) const;
    // Only the house provider describes its windows.
    std::optional<qint64> janelaContextoDoModelo(const std::optional<QString>& modelo = std::nullopt) const;
    MedidaDoTexto _medidaDoTexto(const Message& mensagem) const;
    qint64 _tokensDasFerramentas(const QList<Message>& mensagens) const;

    // -- turno/compactacao.cpp: history compaction and context use.
    // Before a turn of the open conversation reads its history (outside plan mode): the
    // older history is summarised when that would give room back.
    QCoro::Task<> _compactarSePreciso(Conversation conversa, ProviderProfile perfil, QString modelo);
    // The context page's "summarise now": true when a summary was made; false at once while
    // an answer streams, prompts wait or another compaction runs.
    QCoro::Task<bool> compactarAgora();
    FracaoDoContexto usoContexto() const;
    FracaoDoContexto usoContextoDe(const QList<Message>& mensagens) const;
    // House models that keep their own context (the meter shows them differently).
    bool modeloGerenciaOProprioContexto(const std::optional<QString>& modelo = std::nullopt) const;

    // -- turno/contexto_do_turno.cpp: the history a turn sends.
    // The stored messages as the model receives them: the last summary as a pair first,
    // failed, queued, compacted and internal messages left out, attachments and mentions
    // turned into images, documents and notes, recent answers with their action register.
    QCoro::Task<QList<OutMessage>> _buildContext(ProviderProfile perfil, Conversation conversa,
                                                 QList<Message> mensagens, Zona zona = {});
    // The text of a "doc" part: the text file kept beside it, else a new reading.
    QCoro::Task<std::optional<QString>> _textoDoDocumento(ContentPart parte);
    // Read and encoded off the interface thread; none without a path or when unreadable.
    QCoro::Task<std::optional<QByteArray>> _emBase64(std::optional<QString> caminho);
    QCoro::Task<std::optional<QString>> _marcaDeAnexoDaImagem(ContentPart imagem);
    // The OCR text (empty when the image has none) or none when it could not be read.
    QCoro::Task<std::optional<QString>> _textoDaImagemPorOcr(ContentPart imagem);
    // The key failed less than 10 minutes ago.
    bool _falhouHaPouco(const QString& chave) const;

    // -- turno/ferramentas_do_turno.cpp: the tools offered and the tool views of a live answer.
    // The tools offered to a model in a conversation; empty when it gets none.
    QList<FerramentaSpec> ferramentasPara(const ProviderProfile& perfil, const QString& modelo,
                                          const Conversation& conversa) const;
    // The same inside a turn's zone: its plan mode and its project's permissions.
    QList<FerramentaSpec> ferramentasPara(const ProviderProfile& perfil, const QString& modelo,
                                          const Conversation& conversa, const Zona& zona) const;
    // Absent metadata or capability counts as present.
    bool capacidadeDoModeloEm(const Conversation& conversa, const QString& capacidade) const;
    QCoro::Task<> recarregarFerramentasDaCasa();
    QList<FerramentaNaResposta> ferramentasIntercaladas() const;
    QList<FerramentaNaResposta> ferramentasIntercaladasDe(const QString& conversaId) const;
    QStringList nomesDeFerramentasEmCursoDe(const QString& conversaId) const;
    // {"arquivo", "linhas"} of the file being written; none when nothing is.
    std::optional<Json> escrevendoAgora() const;
    std::optional<Json> escrevendoAgoraDe(const QString& conversaId) const;

    // -- turno/ambiente_do_turno.cpp: where commands run.
    // Where the conversation's commands run and which programs exist there, told to the
    // model; waits at most 3 s for the probe and gives "" on failure.
    QCoro::Task<QString> _ondeRoda(QString conversaId, bool codigo, std::optional<Projeto> projeto);

    // -- turno/turno_rota.cpp: the route request.
    // After a chat request the house provider refused (401/403): reloads the account with
    // the key and address that were used; true when the account session itself was refused.
    QCoro::Task<bool> revalidarSessaoAposRecusaDoChat(LlmException falha, QString baseUrl, QString chave,
                                                      ProviderProfile perfil);
    // The engine switch recorded on the answer's execution record.
    QCoro::Task<> _registrarTrocaDeMotor(RotaDeMotor atual, std::shared_ptr<Message> mensagem, QString motivo,
                                         RotaDeMotor proxima, std::shared_ptr<SessaoDeConversa> sessao);

    // -- turno/turno_laco.cpp: the tool loop's request.
    // The tool loop's request for the turn's current route, with its guards and executor.
    PedidoDoLaco _pedidoDoLaco(std::shared_ptr<Turno> t);

private:
    // -- turno/turno_admissao.cpp: admission, refusals, the placeholder.
    QCoro::Task<bool> _admitirEPreparar(std::shared_ptr<Turno> t);
    QCoro::Task<bool> _recusar(std::shared_ptr<Turno> t, QString texto, bool legivel);
    QCoro::Task<> _criarPlaceholder(std::shared_ptr<Turno> t);

    // -- turno/turno_missao.cpp: the mission cycle.
    QCoro::Task<bool> _abrirCicloDaMissao(std::shared_ptr<Turno> t);
    QCoro::Task<> _fecharCicloDaMissao(std::shared_ptr<Turno> t);

    // -- turno/turno_preparo.cpp: where the answer works.
    // Where the answer works, before any model call; throws what fails the answer.
    QCoro::Task<> _prepararLugar(std::shared_ptr<Turno> t);
    // A worker's parallel area becomes the turn's project only after git and the paths
    // confirm it, with the admission checked again after every step.
    QCoro::Task<> _admitirAreaParalela(std::shared_ptr<Turno> t);
    // Records the turn's isolated area on the session, in areasIsoladasPorMensagem and on
    // the message's execution record (promotion state "trabalhando").
    void _registrarAreaIsolada(std::shared_ptr<SessaoDeConversa> sessao, Message& mensagem,
                               std::shared_ptr<AreaIsoladaDeTarefa> area);

    // -- turno/turno_resposta.cpp: the answer and its end.
    QCoro::Task<> _responder(std::shared_ptr<Turno> t);
    QCoro::Task<> _fecharResposta(std::shared_ptr<Turno> t);
    QCoro::Task<> _encerrarTurno(std::shared_ptr<Turno> t);

    // -- turno/turno_rota.cpp: the route request.
    QCoro::Task<> _montarPedidoDaRota(std::shared_ptr<Turno> t, QList<Message> armazenadas);

    // -- turno/rodar_ferramenta.cpp: running one tool call.
    // The tool runner of one call, inside the turn's tracked chain.
    // `zona` is the run's zone (its edit session is checked right before the tool acts).
    QCoro::Task<RespostaFerramenta> _rodarFerramenta(std::shared_ptr<Turno> t, PedidoFerramenta p,
                                                     std::function<void()> validarDono, Zona zona);
    // "gerar_imagem": an image from the turn's OpenAI-compatible provider, attached to the answer.
    QCoro::Task<RespostaFerramenta> _gerarImagemNoTurno(std::shared_ptr<Turno> t, PedidoFerramenta p,
                                                        Zona zona);

    // -- turno/turno_falha.cpp: the failure path and cleanup.
    QCoro::Task<> _falharTurno(std::shared_ptr<Turno> t, std::exception_ptr erro);
    QCoro::Task<> _limparTurno(std::shared_ptr<Turno> t);
    // A turn whose session was replaced (owner switch) still leaves its stored answer in a
    // final state, unless the answer's row is gone.
    QCoro::Task<> _encerrarRespostaSemSessao(std::shared_ptr<Turno> t);

    // -- turno/turno.cpp: the turn's entry.
    bool _sessaoAindaEhDoTurno(const Turno& t) const;

    // -- app_state.cpp: the test reset of this block.
    void _reiniciarMotorDoTurno();

public:
    // ==== Religador: remote projects, the open conversation's reconnection, auto connections.

    QSet<QString> projetosReconectando;
    QSet<QString> falhasDeSsh;
    std::unique_ptr<relogio::Temporizador> temporizadorDoReligador;
    int tentativasDoReligador = 0;
    QString conversaDoReligador;
    // (account id or none, "conta_local") when automatic connections started.
    using DonoDaAutoConexao = std::pair<std::optional<QString>, QString>;
    std::optional<DonoDaAutoConexao> donoDaAutoConexao;

    // -- religador.cpp: connecting remote projects and the reconnection.
    void esquecerFalhasDeSsh() { falhasDeSsh.clear(); }
    // Connects the terminal `terminalId` to the named SSH project with this device's key
    // file or stored password; false when it did not connect.
    QCoro::Task<bool> conectarProjetoRemoto(QString terminalId, QString nomeDoProjeto, bool forcar = false);
    // Connects a conversation's project; a failure schedules the reconnection.
    QCoro::Task<bool> conectarEReligar(QString conversaId, QString nomeDoProjeto);
    // Waits 2, 5, 10, 20, 30 s, then 60 s between attempts while that conversation
    // stays open; a refused login or host identity stops it.
    void _agendarReligacao(QString conversaId, QString nomeDoProjeto);
    QCoro::Task<> _tentarReligar(QString conversaId, QString nomeDoProjeto);
    // Resumes a queue stopped because a turn failed or it was reopened stopped.
    QCoro::Task<> _retomarFilaDepoisDeReligar(QString conversaId);
    void _pararReligador();

    // -- conexoes_automaticas.cpp: automatic connections.
    // One per SSH project not hosted by the house cloud, recent projects first.
    QList<DestinoAutomatico> destinosAutomaticos() const;
    // Once after the boot: notes the owner, starts the service and watches the owner.
    QCoro::Task<> iniciarConexoesAutomaticas();
    void _atualizarConexoesAutomaticas();
    void _vigiarContaDaAutoConexao();
    // The service's connect action.
    QCoro::Task<SessaoAutomatica> _conectarAutomatico(DestinoAutomatico destino);
    DonoDaAutoConexao _donoAgora() const;

private:
    // -- app_state.cpp: the test reset of this block and the hooks it installs.
    void _valoresIniciaisDoReligador();
    void _reiniciarReligador();

public:
    // ==== RevisaoDeAlteracoes: review, accepting and undoing a turn's changes.

    // -- revisao_de_alteracoes.cpp: review and undo.
    // The conversation's answers whose checkpoint holds a changed file, newest first.
    QCoro::Task<QList<Message>> checkpointsDaConversa(QString conversaId);
    QCoro::Task<ResultadoDeRestauracao> desfazerArquivo(QString conversaId, QString mensagemId,
                                                        QString caminho);
    QCoro::Task<> aceitarArquivo(QString conversaId, QString mensagemId, QString caminho);
    QCoro::Task<> aceitarTodasAsAlteracoes(QString conversaId, QString mensagemId);
    QCoro::Task<ResultadoDeRestauracao> desfazerTurno(QString conversaId, QString mensagemId);
    // The folder of the conversation's local project (none for SSH and network projects).
    QCoro::Task<std::optional<QString>> pastaGitDaRevisao(QString conversaId);
    // "git status --short --branch" of that folder within 3 s; none on any failure.
    QCoro::Task<std::optional<QString>> contextoGitDaRevisao(QString conversaId);
    // Throws "Aguarde a resposta terminar antes de revisar alterações." while an answer of
    // the conversation runs.
    void _exigirRevisaoLivre(const QString& conversaId) const;

    // ==== TrabalhadoresDaConversa: delegated workers, automations as workers, executors, the task end.

    QSet<QString> trabalhadoresAcompanhados;
    QSet<QString> fimDeTarefaDaMissaoEmCurso;
    QSet<QString> missoesContinuando;
    QSet<QString> esperasDeProcessoVigiadas;
    std::unique_ptr<relogio::Temporizador> pulsoDasExecucoesExternas;
    std::unique_ptr<relogio::Temporizador> pulsoDoCanalExecutor;
    bool consultandoCanalExecutor = false;

    // -- trabalhadores.cpp: workers, the task hooks, the task end, the long-task policy.
    // The first of the keys whose value is a number, truncated toward zero; none otherwise.
    // The task-end hook: the team's fronts follow the task, and a desktop notice tells of it.
    void _aoTerminarTarefa(const Tarefa& tarefa);
    // Runs a background worker's work inside the fence of the companion that owns the
    // task's conversation; a worker with a parallel area runs in that area's scope instead.
    // Throws ErroDeEstado when the companion is missing or paused.
    QCoro::Task<> _naCercaDaSinapse(Tarefa tarefa, Zona zona, std::function<QCoro::Task<>(Zona)> acao);
    // Installs the worker hooks of the tasks service, the team executor (then loads the
    // teams), and the automations' start and run-permission hooks.
    QCoro::Task<> _instalarGanchosDeTarefas();
    // What the delegating conversation may use now; throws ErroDeEstado when it is gone.
    QCoro::Task<FotografiaDelegacao> _fotografarDelegacao(QString conversaId);
    // Creates the worker conversation with its first message, binds it and follows it to
    // its end; `zona` is the fence the worker runs in.
    QCoro::Task<> _executarTrabalhador(Tarefa tarefa, Zona zona = {});
    // Runs the first turn when `gerar`, waits until the worker conversation is idle and
    // concludes the task from its last answer; one follower per worker.
    QCoro::Task<> _acompanharTrabalhador(Tarefa tarefa, Conversation trabalhador, bool gerar, Zona zona = {});
    // The worker conversation's messages, oldest first; empty unless it is the task's own.
    QCoro::Task<QList<Message>> mensagensDoTrabalhador(Tarefa tarefa);
    // An automation run as a worker: answers the task's id.
    QCoro::Task<QString> _iniciarAutomacao(Automacao automacao);
    // The worker side of a person's controls; each answers whether it acted. Guidance and
    // resuming send a prompt into the worker conversation and follow it again.
    QCoro::Task<bool> _orientarTrabalhador(Tarefa tarefa, QString texto);
    QCoro::Task<bool> _pausarTrabalhador(Tarefa tarefa);
    QCoro::Task<bool> _retomarTrabalhador(Tarefa tarefa);
    QCoro::Task<bool> _cancelarTrabalhador(Tarefa tarefa);
    PoliticaTarefasLongas politicaTarefasLongas() const;

private:
    // -- app_state.cpp: the test reset of this block.
    void _reiniciarTrabalhadoresDaConversa();

public:
    // ==== PlanoDaConversa: plan mode and the life of a written plan.

    QSet<QString> conversasEmModoPlano;
    QSet<QString> planosEmAprovacao;
    QHash<QString, QString> metadadosDePlanoEnviados;

    // -- modo_plano_conversa.cpp: plan mode.
    bool modoPlanoEm(const QString& conversaId) const { return conversasEmModoPlano.contains(conversaId); }
    // The owner key when the conversation belongs to it (and it is `esperada`, when given);
    // else throws ErroDeEstado "A conta mudou durante o envio.".
    QString _conferirContaDoPlano(const Conversation& conversa,
                                  const std::optional<QString>& esperada = std::nullopt) const;

private:
    // -- app_state.cpp: the test reset of this block.
    void _reiniciarPlanoDaConversa();
};
