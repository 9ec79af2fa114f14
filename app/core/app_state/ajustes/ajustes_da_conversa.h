#pragma once

// A conversation's settings: chat, code and ZU modes, the engine notice, reasoning, the MCP choice and
// notices, web research.
//
// Most readers take an optional conversation and read the open one without it (which may be absent:
// the empty screen, whose settings are the preferences' defaults and the "" key of the MCP choice).

#include "core/avisos/aviso_conversa.h"
#include "core/base/json.h"
#include "core/mcp/mcp.h"
#include "core/registros/aviso_mcp.h"
#include "core/registros/leitura_da_conversa_aberta.h"
#include "core/registros/leitura_dos_provedores.h"
#include "core/registros/models.h"
#include "core/registros/models_provedor.h"
#include "core/registros/zona.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class ZuSync;
struct ZuConversation;

namespace app_state {

// Whether a person's words in an agent's notice conversation may go to the agent: an origin
// that is not a companion's, a synced conversation with a server id, text and no attachments.
bool avisoPodeIrAoAgenteDaVps(const Conversation& conversa, bool temAnexos, const QString& texto);

} // namespace app_state

// Where a conversation works, for the MCP servers that may serve it.
enum class ContextoMcp { chat, projetoLocal, projetoRemoto };

// Why a prompt that asks for internet research may not go on.
enum class BloqueioDePesquisa { desligada, indisponivel };

// What AjustesDaConversa needs of its neighbours; the central state implements it.
class AnfitriaoDosAjustes : public LeituraDosProvedores,
                            public LeituraDaConversaAberta,
                            public EdicaoDaConversaAberta,
                            public RecargaDasConversas,
                            public LeituraDosTurnos,
                            public LeituraDoProvedorDaConversa {
public:
    virtual ~AnfitriaoDosAjustes() = default;

    // ---- Open conversation
    // Appends to the open messages when `conversaId` is the open conversation.
    virtual void acrescentarMensagensAbertas(const QString& conversaId, const QList<Message>& novas) = 0;
    // Drops that message from the open messages when `conversaId` is the open conversation.
    virtual void removerMensagemAberta(const QString& conversaId, const QString& mensagemId) = 0;
    // Creates and opens a new empty conversation.
    virtual QCoro::Task<> novaConversa() = 0;
    // The empty screen, with no conversation open.
    virtual void novoChat() = 0;
    // Reloads the open conversation and its messages from the database, without notifying.
    virtual QCoro::Task<> reabrirConversa(QString id) = 0;

    // ---- Conversation list
    // The loaded list's row of that conversation.
    virtual std::optional<Conversation> conversaDaLista(const QString& id) const = 0;

    // ---- Providers and account
    virtual bool ehDaCasa(const ProviderProfile& perfil) const = 0;
    // The house engine the model should be for that code mode; none when it already is one.
    virtual std::optional<QString> motorDaCasaCorrigido(const QString& modelo, bool modoCodigo) const = 0;
    // The account allows ZU mode.
    virtual bool podeZu() const = 0;
    virtual bool temConta() const = 0;
    // Applies the account server's version of a conversation.
    virtual QCoro::Task<> aplicarConversaDaConta(ProviderProfile perfil, ZuConversation remota) = 0;
    // Mirrors the conversation's model to the account server.
    virtual QCoro::Task<> sincronizarModeloDaConversa(Conversation conversa) = 0;

    // ---- Turns
    // Runs a turn that answers the stored prompt `pedido`.
    virtual QCoro::Task<> responderPedidoGuardado(Conversation conversa, Message pedido) = 0;
    virtual QCoro::Task<> tituloProvisorio(Conversation conversa, QString texto) = 0;
    // A time after every message of the list, for a message that follows them.
    virtual qint64 instanteDepoisDe(const QList<Message>& mensagens) const = 0;
};

class AjustesDaConversa : public QObject {
    Q_OBJECT
public:
    // Each field may be absent; an absent field keeps the conversation's value.
    struct AjustesDaAtual {
        std::optional<QString> providerId;
        std::optional<QString> model;
        std::optional<QString> thinking;
        std::optional<QString> webMode;
        std::optional<bool> zu;
    };

    explicit AjustesDaConversa(AnfitriaoDosAjustes& anfitriao, QObject* pai = nullptr);

    // -- ajustes_da_conversa.cpp: the personality every chat answers in.
    // Stores the tone and the custom text, whatever the tone; true when both were written.
    // Notifies also after a failure: what counts a turn's instructions reads them again.
    QCoro::Task<bool> definirPersonalidade(QString tom, QString texto);

    // -- avisos_conversa.cpp: conversations opened by a notice: MCP notices, forwarding to an agent.
    // True when the person's words were answered elsewhere and no turn must start: an agent's
    // notice forwards them through the account server.
    QCoro::Task<bool> entregarAoAgenteDaVps(Conversation conversa, QString texto, QList<ContentPart> anexos,
                                            QString mensagemId);
    // What happened to the last forwarding of a person's words in that notice conversation.
    std::optional<EncaminhamentoDoAviso> encaminhamentoDoAviso(const QString& conversaId) const;
    // The conversation's stored MCP notice; none without one or without a usable address.
    std::optional<AvisoMcp> avisoMcpDe(const Conversation& conversa) const;
    // The notice's server is offered to the model in the conversation.
    bool mcpDoAvisoNaConversa(const Conversation& conversa, const AvisoMcp& aviso) const;
    // Selects the notice's server alone for a conversation that has no selection yet.
    QCoro::Task<> ligarMcpDoAviso(QString conversaId, AvisoMcp aviso);
    // Keeps the notice a synced conversation carries, outside ZU mode, with its server on;
    // nothing while the conversation is busy, so a running turn keeps its settings.
    QCoro::Task<> lembrarAvisoMcp(QString conversaId, std::optional<AvisoMcp> aviso);
    // Best effort: records the person's utterance on the account server (6 s at most).
    QCoro::Task<> registrarFalaNoAvisoMcp(Conversation conversa, QString texto, QString mensagemId);
    // Test-only: the record of a last forwarding.
    void definirEncaminhamentoParaTeste(const QString& conversaId, const EncaminhamentoDoAviso& registro);

    // -- modos.cpp: modes, the engine notice, the house engine and model, in-place settings.
    bool modoCodigoDe(const std::optional<Conversation>& conversa, const Zona& zona = {}) const;
    // Puts the right house engine on the conversation (given code mode, else its own).
    // `conversa` changes at once, before the task first waits; it is not read after.
    QCoro::Task<> acertarMotorDe(Conversation& conversa, std::optional<bool> modoCodigo = std::nullopt);
    // Stores the conversation's provider and model (nothing when it is not stored), then
    // refreshes the list, notifies and mirrors the model without waiting.
    QCoro::Task<> atualizarModeloDaConversa(QString conversaId, QString modelo, QString provedorId);
    // Code mode of the open conversation.
    bool modoCodigo() const { return modoCodigoDe(_anfitriao.conversaAberta()); }
    QCoro::Task<> definirZu();
    QCoro::Task<> escolherZu();
    QCoro::Task<> escolherCodar();
    QCoro::Task<> escolherSoConversar();
    // The empty screen asks whether to chat, code, use ZU or pick an MCP server.
    bool precisaEscolherModo() const;
    // Conversation ids (the empty screen's "") whose mode was chosen on the empty screen.
    const QSet<QString>& modoEscolhido() const { return _modoEscolhido; }
    // The mode of that conversation (or of the empty screen, "") counts as chosen.
    void marcarModoEscolhido(const QString& chave);
    // The empty screen of that key asks again how to start.
    void esquecerModoEscolhido(const QString& chave);
    std::optional<QString> avisoDoMotor(const std::optional<QString>& conversaId) const;
    // Shows `texto` over the conversation until the person dismisses it.
    void mostrarAvisoDoMotor(const QString& conversaId, const QString& texto);
    void dispensarAvisoDoMotor(const QString& conversaId);
    QCoro::Task<> atualizarAtual(AjustesDaAtual ajustes);

    // -- mcp_conversa.cpp: the MCP choice; without a conversation, the open one (which may be absent).
    // The paragraph naming the external MCP servers offered in the conversation ("lumora_"
    // before each name for a vendor runtime's bridge); empty without any.
    QString instrucaoMcpDe(const Conversation& conversa, bool servidorDoRuntime = false) const;
    bool zu(const std::optional<Conversation>& conversa = std::nullopt) const;
    QList<ServidorMcp> servidoresMcpExternos() const;
    QSet<QString> mcpsSelecionadosDe(const std::optional<Conversation>& conversa = std::nullopt) const;
    ContextoMcp contextoMcpDe(const std::optional<Conversation>& conversa = std::nullopt) const;
    // In the servers' order.
    QStringList mcpsAtivosDe(const std::optional<Conversation>& conversa = std::nullopt) const;
    // What a turn of the conversation may use: an active exclusive server alone, else
    // the active ones (plus the house server in a plain chat).
    QSet<QString> mcpsOferecidosEm(const Conversation& conversa) const;
    QSet<QString> mcpsCravadosDe(const std::optional<Conversation>& conversa = std::nullopt) const;
    QCoro::Task<> cravarMcpsDe(Conversation conversa);
    bool mcpCravadoNaConversa(const std::optional<Conversation>& conversa = std::nullopt) const;
    std::optional<ServidorMcp>
    mcpSistemaFixoDe(const std::optional<Conversation>& conversa = std::nullopt) const;
    // None when done (or nothing to do), else the refusal to show.
    QCoro::Task<std::optional<QString>>
    alternarMcpNaConversa(ServidorMcp servidor, bool ligar,
                          std::optional<Conversation> conversa = std::nullopt);
    QCoro::Task<> limparMcpsDaConversa(std::optional<Conversation> conversa = std::nullopt);
    bool temMcpParaEscolher() const { return !servidoresMcpExternos().isEmpty(); }
    // The empty screen's choice (key "") becomes the new conversation's.
    QCoro::Task<> adotarMcpsDaTelaLimpa(QString novoId);
    // The servers the MCP service may use for a conversation outside a turn; none when
    // the conversation cannot be confirmed (absent id, unknown, unreadable).
    QCoro::Task<std::optional<QSet<QString>>> escopoMcpDaConversa(std::optional<QString> conversaId);
    // From the empty screen's mode chooser: the mode counts as chosen, then the server is
    // switched on in the open conversation (or the empty screen's key).
    QCoro::Task<std::optional<QString>> escolherMcp(ServidorMcp servidor);
    QCoro::Task<std::optional<QString>> abrirNovaConversaComMcp(ServidorMcp servidor);
    // Some offered server is the house's own hosted MCP service.
    bool mcpDaCasaNaConversa(const Conversation& conversa) const;

    // -- pesquisa_internet.cpp: web research; without a conversation, the open one.
    bool webPermitidaEm(const std::optional<Conversation>& conversa = std::nullopt) const;
    // "auto", "on" or "off".
    QString modoPesquisaDe(const std::optional<Conversation>& conversa = std::nullopt) const;
    bool pesquisaLigadaEm(const std::optional<Conversation>& conversa = std::nullopt) const;
    bool pesquisaDisponivelEm(const std::optional<Conversation>& conversa = std::nullopt) const;
    // None when the prompt may go on.
    std::optional<BloqueioDePesquisa> bloqueioDePesquisa(const Conversation& conversa,
                                                         const QString& texto) const;
    // Stores the blocked prompt and its block notice; no turn starts.
    QCoro::Task<> registrarBloqueioDePesquisa(Conversation conversa, QString texto, QList<ContentPart> anexos,
                                              BloqueioDePesquisa bloqueio);
    QCoro::Task<bool> ativarInternetEContinuarEm(QString conversaId, QString avisoId);
    QCoro::Task<> definirModoPesquisa(QString modo);
    // Turns research off: the default mode and the open conversation's become "off".
    QCoro::Task<> desligarPesquisa() { return definirModoPesquisa(QStringLiteral("off")); }

    // -- raciocinio.cpp: reasoning levels; without a conversation, the active provider's default model.
    QStringList niveisDeRaciocinioDe(const std::optional<Conversation>& conversa) const;
    QString nivelRaciocinioPadraoDe(const std::optional<Conversation>& conversa) const;
    QString nivelRaciocinioDe(const std::optional<Conversation>& conversa) const;
    QCoro::Task<> definirRaciocinio(QString nivel);
    // {"mcps": sorted slugs, "web": web mode, "thinking": stored level}.
    Json ajustesDaConversa(const Conversation& conversa) const;

Q_SIGNALS:
    // Something this service's listeners show changed.
    void mudou();

private:
    AnfitriaoDosAjustes& _anfitriao;
    QSet<QString> _modoEscolhido;
    // The last forwarding of a person's words in a notice conversation, by conversation id.
    QHash<QString, EncaminhamentoDoAviso> _encaminhamentosDeAviso;
    QHash<QString, QString> _avisosDoMotor;

    // The given conversation, else the open one.
    std::optional<Conversation> _ouAberta(const std::optional<Conversation>& conversa) const;

    // -- avisos_conversa.cpp
    // The account server's older notice protocol: true when the server answered itself.
    QCoro::Task<bool> _avisoPeloCaminhoAntigo(std::shared_ptr<ZuSync> cliente, ProviderProfile perfil,
                                              Conversation conversa, QString texto);
    // The configured external server that sent the notice.
    std::optional<QString> _slugDoAvisoMcp(const AvisoMcp& aviso) const;

    // -- mcp_conversa.cpp
    bool _mcpLegado(const QString& conversaId) const;
    QString _textoDaTravaMcp(RecusaTravaMcp recusa, const std::optional<Conversation>& conversa) const;

    // -- pesquisa_internet.cpp
    QCoro::Task<bool> _ativarWebEm(QString conversaId);
};
