#pragma once

// The turn engine: the running turn and its stream, context, tools and what follows an answer. The live
// sessions a turn fills are SessoesDoTurno's.
//
// The service owns the marks of work that must not run twice (the post-answer jobs) and the caches a turn's
// context reads (OCR text, attachment marks, recent failures); everything else it reads or changes goes
// through AnfitriaoDoMotor.
//
// Concurrency: everything runs on the interface thread. Work that must not run twice is guarded by the flag
// and set fields below (`_finalizacoesPendentes`), tested and set before any wait; results
// that may be stale are checked after every wait against the generation counters, the local owner and the
// identity of the conversation's session in SessoesDoTurno.

#include "core/app_state/envio/sessao_de_conversa.h"
#include "core/base/json.h"
#include "core/checkpoints/checkpoint.h"
#include "core/checkpoints/checkpoint_runtime.h"
#include "core/registros/execucao_tarefa.h"
#include "core/registros/models.h"
#include "core/registros/models_provedor.h"
#include "core/registros/vida_do_processo.h"
#include "core/registros/zona.h"
#include "core/tarefas/missao_longa.h"
#include "core/tarefas/tarefas.h"
#include "core/turno/fallback_motor.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>

class LlmException;
class Projeto;
class Provedores;
class SessaoDaConta;
class SincroniaDaConta;
class ListaDeConversas;
class ConversaAberta;
class AjustesDaConversa;
class FilaDeEnvio;
class TrabalhadoresDaConversa;
class SinapsesEstado;
class PlanoDaConversa;
class JanelaDoContexto;
class MissoesDoTurno;
class OfertaDeFerramentas;
class SessoesDoTurno;
class CoordenadorMemoriaProjeto;
struct Turno;
struct PedidoDoLaco;
struct FerramentaSpec;
struct RespostaFerramenta;
struct PedidoFerramenta;
struct OutMessage;
namespace app_state {
struct FimDaAreaDoTurno;
}
struct AreaIsoladaDeTarefa;

// What MotorDoTurno needs of its neighbours; the central state implements it.
class AnfitriaoDoMotor : public VidaDoProcesso {
public:
    virtual ~AnfitriaoDoMotor() = default;

    // ---- The program
    // Keeps a failure sentence already written for people (once).
    virtual void guardarFraseLegivel(const QString& frase) = 0;

    // ---- The services a turn works with throughout
    virtual Provedores& provedores() = 0;
    virtual SessaoDaConta& sessaoDaConta() = 0;
    virtual ListaDeConversas& lista() = 0;
    virtual ConversaAberta& conversaAberta() = 0;
    virtual AjustesDaConversa& ajustes() = 0;
    virtual FilaDeEnvio& envio() = 0;
    virtual PlanoDaConversa& plano() = 0;
    // The context meter and the compaction a turn runs before it reads its history.
    virtual JanelaDoContexto& janelaDoContexto() = 0;
    // The resumptions a turn takes and the mission cycle it opens and closes.
    virtual MissoesDoTurno& missoes() = 0;
    // The tools a turn offers its model.
    virtual OfertaDeFerramentas& ofertaDeFerramentas() = 0;
    // The live sessions a turn fills, repaints and saves through.
    virtual SessoesDoTurno& sessoes() = 0;
    // The projects' memory sessions a code turn opens.
    virtual CoordenadorMemoriaProjeto& memoriaDosProjetos() = 0;

    // ---- Account sync
    virtual QCoro::Task<> contarMemorias() = 0;
    virtual QCoro::Task<int> sincronizarMemorias() = 0;
    // The remote mirror of a completed answer.
    virtual QCoro::Task<> finalizarEspelhoRemoto(ProviderProfile perfil, Conversation conversa,
                                                 Message resposta) = 0;

    // ---- Workers and long tasks
    // The conversation's background workers are still followed.
    virtual bool acompanhandoTrabalhadores(const QString& conversaId) const = 0;
    virtual PoliticaTarefasLongas politicaTarefasLongas() const = 0;
    // The companions: a turn of a companion's conversation runs inside its fence.
    virtual SinapsesEstado& sinapses() = 0;
};

class MotorDoTurno : public QObject {
    Q_OBJECT
public:
    explicit MotorDoTurno(AnfitriaoDoMotor& anfitriao, QObject* pai = nullptr);
    ~MotorDoTurno() override;

    // The local engine's detour: given the resolved profile and model, none keeps the
    // route; a route replaces it or carries a refusal.
    using DesvioNaGeracao = std::function<QCoro::Task<std::optional<RotaDeMotor>>(ProviderProfile, QString)>;
    void definirDesvioNaGeracao(DesvioNaGeracao desvio) { _desvioNaGeracao = std::move(desvio); }

    struct MarcaDeAnexo {
        qint64 em = 0;
        QString marca;
    };

    // The neighbours this engine runs with; the helpers of a turn (its route's guards) reach them through it.
    AnfitriaoDoMotor& anfitriao() const { return _anfitriao; }

    // The failure path of a turn of `c` whose work threw `erro`, and its cleanup, as a turn
    // that failed before its answer existed runs them.
    QCoro::Task<> falharTurnoParaTeste(Conversation c, std::exception_ptr erro);
    // Test-only: one live inspection of the session's area for the message.
    void agendarInspecaoDaAreaParaTeste(std::shared_ptr<SessaoDeConversa> sessao,
                                        std::shared_ptr<Message> mensagem) {
        _agendarInspecaoDaArea(std::move(sessao), std::move(mensagem));
    }
    // Test-only: the OCR texts cached for images are forgotten.
    void esquecerTextosOcrParaTeste() { _textoOcrDaImagem.clear(); }

    // -- the state.
    const std::set<std::shared_ptr<SinalDeFim>>& finalizacoesPendentes() const {
        return _finalizacoesPendentes;
    }
    // Answers still being copied to their SSH server's chat archive (not waited for at shutdown).
    int arquivosNoServidorEmCurso() const { return _arquivosNoServidorEmCurso; }
    // Message id → the folder of that turn's isolated area, from registration until its
    // promotion; kept in memory only, so after a restart no message has a local area.
    const QHash<QString, QString>& areasIsoladasPorMensagem() const { return _areasIsoladasPorMensagem; }
    // Whether the message's area folder is still there.
    bool temAreaIsoladaLocal(const QString& mensagemId) const;
    // Hands the message's area folder to the desktop's opener; false when there is no such
    // folder or the opener refused it. Never throws.
    QCoro::Task<bool> abrirAreaIsoladaLocal(QString mensagemId);
    // The failure's text with the area's folder shown as the translated "Área temporária do
    // Lumora" and the area's label in parentheses.
    static QString erroSeguroDaAreaParaTeste(const QString& falha, const AreaIsoladaDeTarefa& area);
    static QString erroSeguroDaAreaParaTeste(std::exception_ptr falha, const AreaIsoladaDeTarefa& area);
    const QHash<QString, QString>& textoOcrDaImagem() const { return _textoOcrDaImagem; }
    // -- turno/escuta.cpp: the stream listener.
    // The first of the keys that holds a number in a usage object; none without one.
    static std::optional<qint64> num(const std::optional<Json>& uso,
                                     std::initializer_list<const char*> chaves);

    // -- turno/turno.cpp: the turn's entry.
    // The entry of every turn. Runs nothing when both messages are absent.
    QCoro::Task<> gerar(Conversation conversa, std::optional<Message> mensagem,
                        std::optional<Message> origem = std::nullopt, Zona zona = {});
    QCoro::Task<> tituloProvisorio(Conversation conversa, QString texto);

    // -- turno/pos_resposta.cpp: titles, memories and the follow-up of an ended answer.
    // Names the conversation by its first exchange, once, unless someone renamed it meanwhile.
    QCoro::Task<> titular(ProviderProfile perfil, QString modelo, Conversation conversa);
    // Every "memoria_cada" answers, learns memories from the conversation.
    QCoro::Task<> talvezLembrar(ProviderProfile perfil, QString modelo, Conversation conversa);
    // Runs `operacao` without waiting for it, kept in `finalizacoesPendentes` until it ends.
    void acompanharFinalizacaoPosResposta(std::function<QCoro::Task<>()> operacao);
    // Waits (at most about 10 s) for the conversation's answer to end; whether it is free.
    QCoro::Task<bool> esperarRespostaEncerrar(QString conversaId);

    // -- turno/contexto_do_turno.cpp: the history a turn sends.
    // The stored messages as the model receives them: the last summary as a pair first,
    // failed, queued, compacted and internal messages left out, attachments and mentions
    // turned into images, documents and notes, recent answers with their action register.
    QCoro::Task<QList<OutMessage>> montarContexto(ProviderProfile perfil, Conversation conversa,
                                                  QList<Message> mensagens, Zona zona = {});
    QCoro::Task<std::optional<QString>> marcaDeAnexoDaImagem(ContentPart imagem);

    // -- turno/ambiente_do_turno.cpp: where commands run.
    // Where the conversation's commands run and which programs exist there, told to the
    // model; waits at most 3 s for the probe and gives "" on failure.
    QCoro::Task<QString> ondeRoda(QString conversaId, bool codigo, std::optional<Projeto> projeto);

    // -- turno/turno_rota.cpp: the route request.
    // After a chat request the house provider refused (401/403): reloads the account with
    // the key and address that were used; true when the account session itself was refused.
    QCoro::Task<bool> revalidarSessaoAposRecusaDoChat(LlmException falha, QString baseUrl, QString chave,
                                                      ProviderProfile perfil);

    // -- turno/turno_laco.cpp: the tool loop's request.
    // The tool loop's request for the turn's current route, with its guards and executor.
    PedidoDoLaco pedidoDoLaco(std::shared_ptr<Turno> t);

Q_SIGNALS:
    // Something this service's listeners show changed.
    void mudou();

private:
    AnfitriaoDoMotor& _anfitriao;

    DesvioNaGeracao _desvioNaGeracao;
    std::set<std::shared_ptr<SinalDeFim>> _finalizacoesPendentes;
    int _arquivosNoServidorEmCurso = 0;
    QHash<QString, QString> _areasIsoladasPorMensagem;
    QHash<QString, QString> _textoOcrDaImagem;
    QHash<QString, MarcaDeAnexo> _marcasDeAnexo;
    QHash<QString, qint64> _falhasRecentes;

    // -- turno/escuta.cpp: the stream listener.
    // One call of the turn's model: applies the stream to the answer until it ends.
    // Throws what ended the stream.
    QCoro::Task<> _escutar(std::shared_ptr<Turno> t);

    // The live sessions (the host's).
    SessoesDoTurno& _sessoesDoTurno() const { return _anfitriao.sessoes(); }

    // -- turno/turno.cpp: the turn's entry.
    // The turn body, inside the zone generate prepared.
    QCoro::Task<> _generateInterna(Zona zona, Conversation conversa, std::optional<Message> mensagem,
                                   std::optional<Message> efetiva);
    bool _sessaoAindaEhDoTurno(const Turno& t) const;

    // -- turno/pos_resposta.cpp: the follow-up of an ended answer.
    // The title, mirror and memory work after a completed answer.
    void _acompanharRespostaConcluida(const Turno& t, const Message& resposta);
    // Appends the question and the answer to the conversation's archive on its terminal's SSH
    // server (when the person allowed it there); a failure is a debug line.
    QCoro::Task<> _arquivarNoServidorSsh(Conversation conversa, Message resposta);

    // -- turno/contexto_do_turno.cpp: the history a turn sends.
    // The text of a "doc" part: the text file kept beside it, else a new reading.
    QCoro::Task<std::optional<QString>> _textoDoDocumento(ContentPart parte);
    // Read and encoded off the interface thread; none without a path or when unreadable.
    QCoro::Task<std::optional<QByteArray>> _emBase64(std::optional<QString> caminho);
    // The OCR text (empty when the image has none) or none when it could not be read.
    QCoro::Task<std::optional<QString>> _textoDaImagemPorOcr(ContentPart imagem);
    // The key failed less than 10 minutes ago.
    bool _falhouHaPouco(const QString& chave) const;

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
    // Opens the turn's command checkpoint scope: the changes its commands make come into
    // the turn's checkpoint (saved with the answer at once). Closed by `_limparTurno`.
    void _abrirEscopoDeComandos(std::shared_ptr<Turno> t);
    // The runtime checkpoint of the turn: what a run outside the tool executor changed,
    // recorded into the turn's checkpoint and saved with its answer at once.
    std::shared_ptr<CheckpointRuntimeDoTurno> _checkpointDeRuntime(std::shared_ptr<Turno> t);
    // The capture of a command the turn handed to a background task, arriving after the
    // turn closed: merged into the checkpoint of the turn's stored answer `mensagemId` (its
    // task record opened when it has none), saved and shown, on the session's save chain.
    // A file the answer's checkpoint already holds with another after-state than the one the
    // command found (someone changed it in between) stays out: undoing the turn must not
    // overwrite that change; the command's own record keeps it. Fails with
    // "checkpoint_message_missing" when the answer is gone.
    QCoro::Task<> _gravarCapturaAposOTurno(std::shared_ptr<SessaoDeConversa> sessao, QString conversaId,
                                           QString mensagemId, QString pedido, std::function<void()> validar,
                                           QList<AlteracaoArquivoRuntime> alteracoes);
    // A worker's parallel area becomes the turn's project only after git and the paths
    // confirm it, with the admission checked again after every step.
    QCoro::Task<> _admitirAreaParalela(std::shared_ptr<Turno> t);
    // Records the turn's isolated area on the session, in _areasIsoladasPorMensagem and on
    // the message's execution record (promotion state "trabalhando").
    void _registrarAreaIsolada(std::shared_ptr<SessaoDeConversa> sessao, std::shared_ptr<Message> mensagem,
                               std::shared_ptr<AreaIsoladaDeTarefa> area, Zona zona = {});
    // Chains one live inspection of the session's area on `inspecaoDaArea`: it runs only
    // while the session still has that area and the message a record, and stores the area's
    // changes in "mudancas_na_area" (queued save, repaint). A failure is a debug line.
    void _agendarInspecaoDaArea(std::shared_ptr<SessaoDeConversa> sessao, std::shared_ptr<Message> mensagem,
                                Zona zona = {});
    // The end of a turn that worked in an isolated area: a completed turn with nothing
    // pending validates, checkpoints and applies the area (the answer is blocked with
    // "isolamento_git: " and the safe error when any step fails); any other keeps it for
    // resumption. The session's area is cleared in every case.
    QCoro::Task<app_state::FimDaAreaDoTurno> _fecharAreaDoTurno(std::shared_ptr<Turno> t);

    // -- turno/turno_resposta.cpp: the answer and its end.
    QCoro::Task<> _responder(std::shared_ptr<Turno> t);
    QCoro::Task<> _fecharResposta(std::shared_ptr<Turno> t);
    QCoro::Task<> _encerrarTurno(std::shared_ptr<Turno> t);

    // -- turno/turno_rota.cpp: the route request.
    QCoro::Task<> _montarPedidoDaRota(std::shared_ptr<Turno> t, QList<Message> armazenadas);
    // The engine switch recorded on the answer's execution record.
    QCoro::Task<> _registrarTrocaDeMotor(RotaDeMotor atual, std::shared_ptr<Message> mensagem, QString motivo,
                                         RotaDeMotor proxima, std::shared_ptr<SessaoDeConversa> sessao);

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
    // A failed answer stored after the whole history, shown when the conversation is open.
    QCoro::Task<> _failLast(Conversation conversa, QString erro);
    // A turn whose session was replaced (owner switch) still leaves its stored answer in a
    // final state, unless the answer's row is gone.
    QCoro::Task<> _encerrarRespostaSemSessao(std::shared_ptr<Turno> t);
};
