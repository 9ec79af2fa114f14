#pragma once

// The account's sync: the conversation mirror and the host it answers, the workspace views the
// mirror derives, the memories' two-way sync and the MCP and automation mirrors. Screens read its
// status (whether a pass runs, its progress and its notice) and rebuild on mudou().
//
// Concurrency: everything runs on the interface thread. A conversation pass runs at most once
// at a time (the mirror's own guard), memory runs never overlap (coalesced), and the MCP and
// automation mirrors skip a request made while their run is in flight (the MCP one runs again
// when operations are left).

#include "core/base/sincronia_coalescida.h"
#include "core/espelho/espelho.h"
#include "core/registros/aviso_mcp.h"
#include "core/registros/leitura_da_conversa_aberta.h"
#include "core/registros/leitura_dos_provedores.h"
#include "core/registros/models.h"
#include "core/registros/models_provedor.h"
#include "core/registros/vida_do_processo.h"
#include "core/registros/zu_account.h"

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
struct ZuDeletedConversation;
struct ZuMemory;

namespace app_state {

// Pages of the first sync for an account with that many conversations: ceil(n / 50),
// 2 when none, held to 1..100.
int paginasParaSincronizarConta(qint64 conversas);

} // namespace app_state

// What SincroniaDaConta needs of its neighbours; the central state implements it.
class AnfitriaoDaSincronia : public LeituraDosProvedores, public ConversaAbertaEVizinhos, public VidaDoProcesso {
public:
    virtual ~AnfitriaoDaSincronia() = default;

    // ---- The account
    virtual std::optional<ZuAccount> conta() const = 0;
    virtual void marcarFalhaDeRede() = 0;
    virtual void marcarRedeOk() = 0;
    // The sentence people see for a failure text.
    virtual QString erroParaTela(const std::optional<QString>& erro) const = 0;
    // Keeps the house MCP server configured with the account key while signed in.
    virtual QCoro::Task<> ligarServidorDaCasa() = 0;

    // ---- The open conversation, turns and queues
    // A silent opening that publishes only while `enquantoAberta` is still the open conversation.
    virtual QCoro::Task<> abrirConversa(QString id, QString enquantoAberta) = 0;
    virtual bool filaVazia(const QString& conversaId) const = 0;
    // Its live session exists and was marked cancelled.
    virtual bool sessaoCancelada(const QString& conversaId) const = 0;
    virtual QCoro::Task<> lembrarAvisoMcp(QString conversaId, std::optional<AvisoMcp> aviso) = 0;
    virtual QCoro::Task<> recuperarPlanosAprovados(QString conversaId) = 0;
    virtual QCoro::Task<> acertarMotorDe(Conversation conversa, bool modoCodigo) = 0;
    // The MCP servers switched on in the conversation (the open one for none), in the servers' order.
    virtual QStringList mcpsAtivosDe(const std::optional<Conversation>& conversa) const = 0;

    // ---- The conversation list
    virtual QList<Conversation> conversasDaLista() const = 0;
    virtual void recalcularLista() = 0;
    // Deletes locally only: stops its turn, deletes it with its messages, reloads the list.
    virtual QCoro::Task<bool> apagarConversaLocal(QString id) = 0;
    // The folders holding chats in the account's workspace, which the list shows.
    virtual void definirProjetosUsadosNaConta(QSet<QString> pastas) = 0;
    // ---- The companions' conversations: an older one merged into the account's copy at that
    // revision, and the account's copy of one written here.
    virtual bool legadoDaSinapseJuntado(const QString& conversaId, qint64 revisao) const = 0;
    virtual void conversaDaSinapseChegou(const QString& conversaId) = 0;
    // ---- The automations: from now on each of their changes starts `sincronizar`.
    virtual void ligarSincroniaDasAutomacoes(std::function<void()> sincronizar) = 0;
};

class SincroniaDaConta : public QObject {
    Q_OBJECT
public:
    explicit SincroniaDaConta(AnfitriaoDaSincronia& anfitriao, QObject* pai = nullptr);
    ~SincroniaDaConta() override;

    // The service is let go for good (its root is retired): its mirror is
    // retired, so a pass under way stops at its next check and a retry it armed never fires,
    // and an idle one stands in for whatever still reaches this service.
    void desligar();

    // Test-only: replaces the conversation pass sincronizar() runs (none: the mirror's).
    void substituirSincronizarParaTeste(std::function<QCoro::Task<int>(int paginas)> sincronizar);
    // Test-only: pretends a conversation pass runs.
    void marcarSincronizandoParaTeste(bool sincronizando);

    // ---- Status the screens show
    // A conversation pass runs.
    bool sincronizando() const { return _sincronizando; }
    std::optional<QString> erroDeSincronia() const { return _erroDeSincronia; }
    // The running pass's progress: conversations written, list pages checked and planned.
    int conversasSincronizadas() const { return _conversasSincronizadas; }
    int paginasSincronizadas() const { return _paginasSincronizadas; }
    int paginasASincronizar() const { return _paginasASincronizar; }
    // The notice of a failed sync step the screens show; none clears it.
    void mostrarErroDeSincronia(std::optional<QString> erro);
    // No conversation pass runs, and the mirror has no workspace pass or server conversation
    // application in flight.
    bool ociosa() const;

    // ---- Workspace views (chat key -> folder, ZU and code chats) the mirror derives
    const QHash<QString, QString>& projetoDaConversaNoEspaco() const { return _projetoDaConversaNoEspaco; }
    const QSet<QString>& conversasZuNoEspaco() const { return _conversasZuNoEspaco; }
    const QSet<QString>& conversasCodigoNoEspaco() const { return _conversasCodigoNoEspaco; }
    void definirVistasDoEspaco(QHash<QString, QString> pastaDoChat, QSet<QString> pastasComChat,
                               QSet<QString> chatsZu, QSet<QString> chatsCodigo);
    // On an owner switch: the folder of each chat in the workspace is forgotten.
    void esquecerProjetosDoEspaco();

    // ---- Server message ids resolved by the plan synchronisation ("conta|conversa|mensagem")
    const QHash<QString, QString>& idsRemotosDasMensagens() const { return _idsRemotosDasMensagens; }
    void lembrarIdRemotoDaMensagem(const QString& chave, const QString& idRemoto);
    void esquecerIdsRemotosDasMensagens();

    // ---- Twins merged by the one-time duplicate cleanup and how many were left after it
    // (nothing fills them yet)
    struct DuplicadaJuntada {
        QString caminho;
        QString criterio;
    };
    const QList<DuplicadaJuntada>& duplicadasJuntadas() const { return _duplicadasJuntadas; }
    int duplicadasDepoisDaFaxina() const { return _duplicadasDepoisDaFaxina; }

    // -- mcp_e_automacoes.cpp: the MCP and automation mirrors.
    bool sincronizandoMcps() const { return _sincronizandoMcps; }
    QString erroDosMcps() const { return _erroDosMcps; }
    bool sincronizandoAutomacoes() const { return _sincronizandoAutomacoes; }
    // Pending MCP changes up, then the account's list here; never fails (the failure
    // goes to erroDosMcps).
    QCoro::Task<> sincronizarMcps();
    // The automation list up, the account's answer adopted; failures only reach the debug output.
    QCoro::Task<> sincronizarAutomacoesConta();
    // The MCP registry and the automations ask for their mirror after each change.
    void ligarEspelhosDeMcpEAutomacoes();
    // The MCP registry queued a change for the account: its mirror runs once the mirrors are
    // on, else nothing happens.
    void mcpsEnfileirados();

    // -- memorias.cpp: the memories' two-way sync.
    int quantidadeDeMemorias() const { return _quantidadeDeMemorias; }
    QString erroDasMemorias() const { return _erroDasMemorias; }
    // The failure the memory page shows.
    void mostrarErroDasMemorias(QString erro);
    // Two-way sync with the account's memories; the number changed. Runs never overlap.
    QCoro::Task<int> sincronizarMemorias();
    // Counts the owner's memories again and notifies.
    QCoro::Task<> contarMemorias();

    // -- espelho_ligacao.cpp: the mirror's host and the sync passes.
    // The mirror in use, for the steps elsewhere that write through it (renames, deletions,
    // links opened from outside, plan metadata).
    EspelhoDaConta& espelho() { return *_espelho; }
    // One pull pass of the conversation mirror; conversations written.
    QCoro::Task<int> sincronizar(int paginas = 6);
    // One workspace structure pass (coalesced); never fails.
    QCoro::Task<> sincronizarEspaco();
    // After a completed answer of a foreground conversation, with the turn's profile.
    QCoro::Task<> finalizarEspelhoRemoto(ProviderProfile perfil, Conversation conversa, Message resposta);
    QCoro::Task<> sincronizarModeloDaConversa(Conversation conversa);
    void tentarSyncPendenteAoVoltar();
    QCoro::Task<bool> recuperarDoServidor();
    QCoro::Task<> alternarSincronia(QString conversaId);
    // An account event: pulls that server conversation when it is newer here.
    QCoro::Task<> puxarUma(ProviderProfile perfil, ZuSync cliente, QString idRemoto, qint64 revisao);
    // A deletion made on another device; true when something local went or was marked.
    QCoro::Task<bool> aplicarExclusaoRemota(ZuDeletedConversation registro);
    // Sign-out and owner change.
    void esquecerNovaSync();

Q_SIGNALS:
    // Something this service's listeners show changed.
    void mudou();

private:
    class AnfitriaoDoEspelhoDaSincronia;

    // -- memorias.cpp: the memories' two-way sync.
    QCoro::Task<int> _sincronizarMemoriasUmaVez();
    QCoro::Task<ZuMemory> _enviarMemoria(ZuSync cliente, Memoria memoria);
    static void _aplicarMemoriaRemota(Memoria& local, const ZuMemory& remota);

    // -- espelho_ligacao.cpp: the mirror's host and the sync passes.
    // Retires the mirror in use (if any) and puts a new one in its place.
    void _ligarEspelho();

    AnfitriaoDaSincronia& _anfitriao;

    QHash<QString, QString> _idsRemotosDasMensagens;
    bool _sincronizando = false;
    std::optional<QString> _erroDeSincronia;
    int _conversasSincronizadas = 0;
    int _paginasSincronizadas = 0;
    int _paginasASincronizar = 0;
    bool _sincronizandoAutomacoes = false;
    QList<DuplicadaJuntada> _duplicadasJuntadas;
    int _duplicadasDepoisDaFaxina = 0;
    QHash<QString, QString> _projetoDaConversaNoEspaco;
    QSet<QString> _conversasZuNoEspaco;
    QSet<QString> _conversasCodigoNoEspaco;
    int _quantidadeDeMemorias = 0;
    QString _erroDasMemorias;
    SincroniaCoalescida _sincroniaDasMemorias;
    // The count of the latest memory run, read by every caller that waited for it.
    int _memoriasDaUltimaSincronia = 0;
    bool _sincronizandoMcps = false;
    QString _erroDosMcps;
    bool _espelhoDosMcpsLigado = false;
    std::function<QCoro::Task<int>(int paginas)> _substitutoDeSincronizar;

    // The mirror's host comes first: a retired mirror still reaches this service through it.
    std::unique_ptr<AnfitriaoDoEspelho> _anfitriaoDoEspelho;
    std::unique_ptr<EspelhoDaConta> _espelho;
};
