#pragma once

// The open conversation and its messages, with the one writer every change to them goes through; message
// actions and ratings.
//
// Only the operations under "The writer" change the open conversation or its messages from outside;
// screens read atual() and mensagens() and never get a mutable reference.

#include "core/ferramentas/sugestoes_de_chat.h"
#include "core/registros/leitura_da_conversa_aberta.h"
#include "core/registros/leitura_dos_provedores.h"
#include "core/registros/models.h"
#include "core/registros/models_provedor.h"
#include "core/turno/avaliacao_resposta.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

class EspelhoDaConta;

// What ConversaAberta needs of its neighbours; the central state implements it.
class AnfitriaoDaConversaAberta : public LeituraDosProvedores,
                                  public RecargaDasConversas,
                                  public LeituraDosTurnos,
                                  public DonoDasConversas {
public:
    virtual ~AnfitriaoDaConversaAberta() = default;

    virtual bool contaConectada() const = 0;

    // Providers and engines.
    virtual bool conversaSemMotor(const Conversation& conversa) const = 0;
    // Moves a conversation whose engine went away; true when it moved.
    virtual QCoro::Task<bool> realocarConversa(Conversation conversa, QString avisoDaCasa,
                                               QString avisoSemMotor) = 0;
    virtual std::optional<QString> motorDaCasaCorrigido(const QString& modelo, bool modoCodigo) const = 0;

    // The account mirror and the list.
    virtual EspelhoDaConta& espelho() = 0;
    virtual QCoro::Task<> sincronizarEspaco() = 0;

    // The conversation's settings.
    // The empty screen asks again how to start.
    virtual void esquecerModoDaTelaVazia() = 0;
    virtual QCoro::Task<> adotarMcpsDaTelaLimpa(QString novoId) = 0;
    virtual QCoro::Task<> acertarMotorDe(Conversation conversa, bool modoCodigo) = 0;
    virtual bool modoCodigoDe(const Conversation& conversa) const = 0;
    virtual bool zu(const Conversation& conversa) const = 0;

    virtual std::optional<Message> mensagemViva(const QString& conversaId) const = 0;
    // A new answer to the stored prompt `pedido`.
    virtual QCoro::Task<> responderDeNovo(Conversation conversa, Message pedido) = 0;

    // Sending and the queues.
    // The conversation's stored queued prompts become its local queue.
    virtual void restaurarFila(const QString& conversaId) = 0;
    virtual bool filaVazia(const QString& conversaId) const = 0;
    virtual bool filaCompartilhadaVinculada(const QString& conversaId) const = 0;
    virtual QCoro::Task<> prepararFilaCompartilhada(Conversation conversa) = 0;
    virtual bool ehCompartilhada(const QString& conversaId) const = 0;
    // Why a send into the conversation would be refused; none when it would go ahead.
    virtual std::optional<QString> envioRecusadoEm(const Conversation& conversa,
                                                   const QString& texto) const = 0;
    // Sends into the open conversation and waits for its turn.
    virtual QCoro::Task<> enviar(QString texto, QList<ContentPart> anexos) = 0;
    virtual QCoro::Task<> enviarEm(QString conversaId, QString texto, QList<ContentPart> anexos) = 0;
    virtual QCoro::Task<> arquivarLocalmente(Conversation conversa) = 0;

    // Remote projects and the reconnection.
    // The conversation the reconnection follows; empty for none.
    virtual QString conversaDoReligador() const = 0;
    virtual void pararReligador() = 0;
    virtual QCoro::Task<bool> conectarEReligar(QString conversaId, QString nomeDoProjeto) = 0;
    virtual QCoro::Task<bool> conectarProjetoRemoto(QString terminalId, QString nomeDoProjeto,
                                                    bool forcar) = 0;
};

class ConversaAberta : public QObject {
    Q_OBJECT
public:
    explicit ConversaAberta(AnfitriaoDaConversaAberta& anfitriao, QObject* pai = nullptr);

    // -- conversa_aberta.cpp: what is open, and the writer.
    const std::optional<Conversation>& atual() const { return _atual; }
    // The open conversation's messages, oldest first; empty when nothing is open.
    const QList<Message>& mensagens() const { return _mensagens; }
    bool ehAberta(const QString& conversaId) const { return _atual && _atual->id == conversaId; }
    // The open conversation's id; none when nothing is open.
    std::optional<QString> idAberto() const { return _atual ? std::optional(_atual->id) : std::nullopt; }
    // The open conversation's message with that id.
    std::optional<Message> mensagemPorId(const QString& id) const;
    // Counts the openings; an opening publishes only while it is the latest.
    qint64 geracaoDaAbertura() const { return _geracaoDaAbertura; }
    bool regrasDoProjetoAtivasEm(const QString& conversaId) const {
        return _regrasDoProjetoAtivas.contains(conversaId);
    }

    // The writer: each change emits mudou(), and abriu() when another conversation (or none) became the
    // open one; a change of nothing emits nothing. `conversa` becomes the open conversation: the same
    // one keeps its messages, another one opens with none (or with `mensagens`).
    void mudarAtual(Conversation conversa);
    void mudarAtual(Conversation conversa, QList<Message> mensagens);
    // Edits the open conversation in place when it is `conversaId`; false when it is not open.
    bool editarAtual(const QString& conversaId, const std::function<void(Conversation&)>& mudanca);
    // Nothing open, no messages.
    void fechar();
    void mudarMensagens(QList<Message> mensagens);
    void mudarMensagens(const std::function<void(QList<Message>&)>& mudanca);
    // The open message with that message's id takes its place; false when there is none.
    bool substituirMensagem(const Message& mensagem);
    // A stored message was written again: the open conversation takes it in, and listeners
    // hear of it also when it belongs to another conversation (a screen may show it there).
    void mensagemRegravada(const Message& mensagem);
    // Whether the project's rules reached the conversation's last turn.
    void marcarRegrasDoProjeto(const QString& conversaId, bool ativas);

    // -- abertura.cpp: opening and creating conversations and their place.
    // Starts a new chat: nothing is open.
    void novoChat();
    // A silent opening (`notificar` false) publishes only while `atualEsperada` is still the
    // open conversation's id (none: nothing open); without it, only while `id` is. It emits
    // abriu() but not mudou(): its caller tells the screens.
    QCoro::Task<> abrirConversa(QString id, bool notify = true, bool persistirComoAtiva = true) {
        std::optional<QString> esperada = id;
        return abrirConversa(std::move(id), std::move(esperada), notify, persistirComoAtiva);
    }
    QCoro::Task<> abrirConversa(QString id, std::optional<QString> atualEsperada, bool notificar,
                                bool persistirComoAtiva = true);
    // A local or server conversation id (deep links, notices, pairing); true when that
    // conversation ends up open.
    QCoro::Task<bool> abrirConversaPorLink(QString id);
    // Makes a conversation current: the most recently updated empty one when
    // `reaproveitarVazia`, else a new one with the preferences' defaults.
    QCoro::Task<Conversation> novaConversa(std::optional<QString> projeto = std::nullopt,
                                           std::optional<ProviderProfile> provedor = std::nullopt,
                                           bool reaproveitarVazia = true);
    QCoro::Task<Conversation> abrirSugestaoDeChat(SugestaoDeChat sugestao);
    // The open conversation, still empty, takes the project just opened.
    QCoro::Task<> adotarProjetoAberto(QString nome);
    QCoro::Task<> definirProjetoDaConversa(QString nome);
    QCoro::Task<> moverParaProjeto(QString conversaId, QString nome);
    // A started conversation keeps its project.
    bool lugarTravado(const std::optional<Conversation>& conversa) const;

    // -- conversa_externa.cpp: reloading the open conversation after another writer.
    // The open conversation, when another writer changed it in the database (a floating
    // chat's main process, a shared chat): reloaded unless a turn runs in it.
    QCoro::Task<> recarregarConversaExterna(QString id);

    // -- edicao.cpp: message actions: edit and resend, regenerate, delete, edit a text block.
    // Edits a prompt of the open conversation and sends it again; what followed it is
    // deleted only once the send is known to go ahead.
    QCoro::Task<> editarEReenviar(Message mensagem, QString novoTexto);
    // Asks again for the answer `respostaId` of the open conversation (its last answer when
    // empty): that answer, the answers continuing it and everything after it are deleted,
    // and the prompt before it is answered again. An id that is not an answer of the open
    // conversation, or has no prompt before it, changes nothing.
    QCoro::Task<> regenerar(QString respostaId = {});
    QCoro::Task<> excluirMensagem(QString id);
    // True when the block was saved or nothing had to change; false when the message or
    // the block cannot be found or the answer is still streaming.
    QCoro::Task<bool> editarBlocoDeTextoDaMensagem(QString antigo, QString conversaId, QString mensagemId,
                                                   QString novo, int indice);

    // -- avaliacao.cpp: rating an answer.
    // Only a finished assistant answer and "up" or "down": replaces its rating part (with
    // the kept reason for "down"), saves it, refreshes the open list, notifies and starts
    // the send to the account server; false changes nothing.
    QCoro::Task<bool> avaliarResposta(Message mensagem, QString avaliacao, QString motivo);
    // With a signed-in account and a sync provider with a key, sends the aggregated rating
    // event; a failure is only written to the debug output.
    QCoro::Task<> sincronizarAvaliacaoResposta(Message mensagem, QString avaliacao, QString anterior,
                                               QString motivo, QString motivoAnterior);
    // "unknown" without a profile; "conta-" + runtime id (or kind) for an official account;
    // else the preset id, or the kind.
    static QString rotuloDoProvedorParaAvaliacao(const std::optional<ProviderProfile>& perfil);

Q_SIGNALS:
    // Something this service's listeners show changed.
    void mudou();
    // Another conversation became the open one; an empty id when none is open.
    void abriu(QString conversaId);

private:
    // -- conversa_aberta.cpp: the writer's own step.
    // Sets what is open, telling only abriu(): the caller emits mudou() once its change is whole.
    void _publicar(std::optional<Conversation> conversa, QList<Message> mensagens);

    // -- avaliacao.cpp: rating an answer.
    // The answer's model, status and counts (tools, failures, tests, fallbacks, duration,
    // tokens) as the rating event carries them.
    static avaliacao_resposta::DadosDaAvaliacao _figurasDaAvaliacao(const Message& mensagem);

    AnfitriaoDaConversaAberta& _anfitriao;
    std::optional<Conversation> _atual;
    QList<Message> _mensagens;
    qint64 _geracaoDaAbertura = 0;
    QSet<QString> _regrasDoProjetoAtivas;
};
