#pragma once

// The conversation mirror of the signed-in account: the paged sync pass that pulls
// server conversations, applying one server conversation in one transaction, linking
// and revision-checked writes after a turn, deletion markers and the missing-on-server
// record, twin merging, retries and recovery, and the workspace structure mirror.
//
// It belongs to the account sync (SincroniaDaConta): that service owns one EspelhoDaConta,
// and everything the mirror reads from or shows through it goes through AnfitriaoDoEspelho.
// Split by concern: espelho.cpp (client, markers, missing record, retries, recovery),
// espelho_sync.cpp (the pass), espelho_aplicar.cpp (one server conversation),
// espelho_mensagens.cpp (rebuilding its messages), espelho_vinculo.cpp (linking,
// revision-checked writes, uploads), espelho_juncao.cpp (twins), espelho_espaco.cpp
// (workspace structure).
//
// Concurrency: everything runs on the interface thread; a pass runs at most once at a
// time, applications of one server conversation run one after another, workspace passes
// never overlap. File reading, Base64 and image decoding run on worker threads.

#include "core/base/json.h"
#include "core/base/sincronia_coalescida.h"
#include "core/registros/aviso_mcp.h"
#include "core/registros/leitura_da_conversa_aberta.h"
#include "core/registros/leitura_dos_provedores.h"
#include "core/registros/models.h"
#include "core/registros/models_provedor.h"
#include "core/registros/vida_do_processo.h"
#include "core/registros/zu_account.h"
#include "sync/zu_sync.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Db;
class LlmException;
class Projetos;
class Store;

namespace relogio {
class Temporizador;
}

// What the mirror needs of the account sync and, through it, of the central state.
class AnfitriaoDoEspelho : public LeituraDosProvedores,
                           public ConversaAbertaEVizinhos,
                           public VidaDoProcesso {
public:
    virtual ~AnfitriaoDoEspelho() = default;

    // ---- Account
    virtual std::optional<ZuAccount> conta() const = 0;

    // ---- Local storage: the database of conversations and messages and the settings store
    // (the mirror's markers and the workspace's saved state), asked for at each use.
    virtual Db& banco() = 0;
    virtual Store& loja() = 0;
    // The project registry, which tells a project from a chat folder.
    virtual Projetos& registroDeProjetos() = 0;

    // ---- Sync status shown by the screens
    virtual bool sincronizando() const = 0;
    virtual void definirSincronizando(bool valor) = 0;
    virtual std::optional<QString> avisoDeSync() const = 0;
    virtual void definirAvisoDeSync(std::optional<QString> aviso) = 0;
    virtual void definirProgressoDaSync(int conversasBaixadas, int paginasConferidas,
                                        int paginasPlanejadas) = 0;
    virtual void notificar() = 0;
    virtual void marcarFalhaDeRede() = 0;
    virtual void marcarRedeOk() = 0;

    // ---- Open conversation, turns and queues
    virtual bool filaVazia(const QString& conversaId) const = 0;
    // Its live session exists and was marked cancelled (stop, deletion, owner change).
    virtual bool sessaoCancelada(const QString& conversaId) const = 0;
    // Server message ids resolved by the plan synchronisation ("conta|conversa|mensagem").
    virtual std::optional<QString> idRemotoEmCache(const QString& chave) const = 0;

    // ---- Conversation list
    // Reloads the open conversation and its messages from the database, without notifying.
    virtual QCoro::Task<> reabrirConversa(QString id) = 0;
    // Opens `fica` only while `sai` is still the open conversation.
    virtual QCoro::Task<> abrirNoLugar(QString fica, QString sai) = 0;
    virtual void recalcularLista() = 0;
    // Deletes locally only (markers are the mirror's): stops its turn, forgets its
    // settings and MCP notice, deletes it with its messages, reloads the list.
    virtual QCoro::Task<bool> apagarConversaLocal(QString id) = 0;

    // ---- Neighbours reached through the account sync
    virtual QCoro::Task<> lembrarAvisoMcp(QString conversaId, std::optional<AvisoMcp> aviso) = 0;
    virtual void recuperarPlanosAprovados(QString conversaId) = 0;
    virtual QCoro::Task<> acertarMotorDe(Conversation conversa, bool modoCodigo) = 0;
    // A desktop notice under the notification id of that conversation.
    virtual void avisarDaConversa(QString idDaConversa, QString titulo, QString texto) = 0;
    virtual void esquecerSessaoMcp() = 0;
    virtual bool legadoJaJuntado(const QString& conversaId, qint64 revisao) const = 0;

    // ---- Workspace views the mirror derives (chat key -> folder, folders with chats,
    // ZU and code chats) and the conversation list reads
    virtual const QHash<QString, QString>& pastaDoChatNaConta() const = 0;
    virtual const QSet<QString>& chatsZuNaConta() const = 0;
    virtual void definirVistasDoEspaco(QHash<QString, QString> pastaDoChat, QSet<QString> pastasComChat,
                                       QSet<QString> chatsZu, QSet<QString> chatsCodigo) = 0;

    // ---- Projects registry, in the account's form of a project (Projeto::toSyncJson)
    // The recent projects, in order, each after the legacy-owner stamp.
    virtual QList<Json> projetosDoEspaco() const = 0;
    // Replaces them before its first wait: a workspace pass relies on nothing changing between
    // its read of the list and this.
    virtual QCoro::Task<> substituirProjetosDoEspaco(QList<Json> projetos) = 0;
    // This device's host name, the owner of its local projects.
    virtual QString esteAparelho() const = 0;
    virtual void conversaDaContaChegou(QString conversaId) = 0;
};

// Which local conversation mirrors a server one; compares messages by id, then by
// running position when the role matches. Every call moves the position on by one.
class MedidoLocal {
public:
    explicit MedidoLocal(QList<Message> locais);
    std::optional<Message> casar(const QString& id, const QString& papel);

private:
    QList<Message> _locais;
    QHash<QString, qsizetype> _porId;
    qsizetype _posicao = 0;
};

// A chat mark of the workspace structure.
struct MarcaDoChat {
    bool codigo = false;
    qint64 em = 0;
    bool zu = false;
    QString pasta;
    bool operator==(const MarcaDoChat&) const = default;
};

namespace app_state {

// The page holds conversations, the last sync is known, and the page's last conversation
// is not newer than it (seconds against milliseconds / 1000).
bool paginaAlcancouUltimoSync(const QList<ZuConversation>& pagina, qint64 ultimoSyncMs);
// How a turn names the conversation to the account: a companion's own id, else the
// remote id while it syncs, else the local id.
QString identidadeDoEspelho(const Conversation& conversa);
QString origemAoReconstruir(const QString& origemDoServidor, const std::optional<Conversation>& local);
QString origemRemotaAoReconstruir(const std::optional<Conversation>& local, const QString& clientId,
                                  const QString& idEscolhido, const QString& idDoServidor);
bool codigoAoReconstruir(const QString& projeto, bool zu);
// Copies what only this device knows onto a message rebuilt from the server.
void preservarMetadadosLocais(Message& reconstruida, std::optional<Message> local);
// Why a conversation whose SSH project is unreachable cannot chat.
QString detalheDaFalhaRemota(const std::optional<QString>& motivo, bool religando);

// The resulting (codigo, zu, changed, projeto) of a conversation under a workspace mark.
struct MarcaAplicada {
    bool codigo = false;
    bool zu = false;
    bool mudou = false;
    QString projeto;
};
MarcaAplicada aplicarMarcaDaConta(qint64 emDaConversa, qint64 emDaMarca, bool codigo, bool zu, bool zuDaMarca,
                                  const QString& projeto, const QString& pastaDaMarca);
bool marcaLocalVenceNoEspaco(const MarcaDoChat& local, const std::optional<MarcaDoChat>& remota);
// Key: the remote id when not blank, else the local id.
QMap<QString, MarcaDoChat> marcasLocaisDoEspaco(const QList<Conversation>& conversas);
// Chat keys placed in a folder that no listed conversation has as its id or remote id.
QSet<QString> idsDeProjetosAusentes(const QList<Conversation>& conversas,
                                    const QHash<QString, QString>& pastaDoChat);
// A name is deleted when its deletion stamp is at least its creation stamp.
bool nomeApagado(const QString& nome, const QMap<QString, qint64>& em, const QMap<QString, qint64>& apagadas);
// Every remote stamp greater than the local one (missing = 0) replaces it.
QMap<QString, qint64> juntarCarimbos(QMap<QString, qint64> local, const QMap<QString, qint64>& remoto);
// The name -> signature maps of two project lists (account form) differ.
bool projetosDoEspacoDiferem(const QList<Json>& a, const QList<Json>& b);
struct EstruturaDoEspaco {
    QStringList pastas;
    QMap<QString, qint64> pastasEm;
    QMap<QString, qint64> pastasApagadas;
    QStringList nomesDeProjetos;
    QMap<QString, qint64> projetosEm;
    QMap<QString, qint64> projetosApagados;
};
bool estruturaDoEspacoPrecisaSalvar(const EstruturaDoEspaco& local, const EstruturaDoEspaco& remota);

} // namespace app_state

class EspelhoDaConta {
public:
    explicit EspelhoDaConta(AnfitriaoDoEspelho& anfitriao);
    ~EspelhoDaConta();

    // Retry back-off after failed passes, in seconds.
    static constexpr qint64 esperasDaNovaSyncSeg[] = {10, 30, 60, 120, 300};
    // Deletion markers live this long and this many at most.
    static constexpr qint64 validadeDasLapidesSeg = 31'536'000;
    static constexpr int limiteDeLapides = 10'000;
    // Uploads are from 1 byte to this.
    static constexpr qint64 tetoDoAnexo = 20'971'520;

    // ---- Sync pass and retries (espelho_sync.cpp, espelho.cpp)

    // One pull pass over at most `paginas` list pages; the number of conversations written.
    QCoro::Task<int> sincronizar(int paginas = 6);
    void agendarNovaSyncParaTeste();
    void syncDeuCertoParaTeste();
    void esquecerNovaSync();
    int passoNovaSyncParaTeste() const { return _passo; }
    bool novaSyncArmadaParaTeste() const;
    void tentarSyncPendenteAoVoltar();
    // Recovers a failed answer of the open conversation that finished on the server.
    QCoro::Task<bool> recuperarDoServidor();
    QCoro::Task<> alternarSincronia(QString conversaId);

    // ---- Applying server conversations (espelho_aplicar.cpp, espelho_mensagens.cpp)

    QCoro::Task<> aplicarConversaDaConta(ProviderProfile perfil, ZuConversation remota);
    QCoro::Task<std::optional<Conversation>> localDaRemota(ZuConversation remota);
    // An account event: pulls and applies that conversation when it is newer here.
    QCoro::Task<> puxarUma(ProviderProfile perfil, ZuSync cliente, QString idRemoto, qint64 revisao);

    // ---- Deletion markers and the missing-on-server record (espelho.cpp)

    struct Lapide {
        QString idLocal;
        QString idRemoto;
        qint64 deletedAt = 0; // seconds; 0 means now
    };
    QCoro::Task<> guardarLapidesParaTeste(QString idLocal, QString idRemoto, qint64 deletedAt = 0);
    QCoro::Task<> guardarLapidesParaTeste(QList<Lapide> lapides);
    QCoro::Task<> marcarConversaApagada(Conversation conversa, QString idRemoto);
    QCoro::Task<bool> aplicarExclusaoRemota(ZuDeletedConversation registro);
    // The deletion records of one list page, as aplicarExclusaoRemota each, with the
    // markers of the never-mirrored ones written in one go.
    QCoro::Task<> aplicarExclusoesRemotas(QList<ZuDeletedConversation> registros);
    bool idRemotoFoiApagado(const QString& idRemoto) const;
    bool conversaRemotaFoiApagada(const ZuConversation& remota) const;
    QCoro::Task<> marcarRemotaAusenteParaTeste(QString idRemoto);
    QCoro::Task<> desmarcarRemotaAusenteParaTeste(QString idRemoto);
    bool remotaAusenteNoServidor(const QString& idRemoto) const;

    // ---- Linking, revision-checked writes and uploads (espelho_vinculo.cpp)

    QString idRemotoDaMensagem(const Conversation& conversa, const Message& mensagem) const;
    QCoro::Task<std::optional<QString>> vincularRemotaParaTeste(ProviderProfile perfil,
                                                                Conversation& conversa);
    QCoro::Task<> finalizarEspelhoRemoto(ProviderProfile perfil, Conversation conversa, Message resposta);
    using EscritaComRevisao = std::function<QCoro::Task<ZuConversation>(std::optional<qint64>)>;
    using LeituraDaRevisao = std::function<QCoro::Task<qint64>()>;
    QCoro::Task<std::optional<ZuConversation>>
    patchComRevisaoParaTeste(QString idRemoto, EscritaComRevisao escrever, qint64 revisaoLocal,
                             LeituraDaRevisao revisaoAtual, QString palavra,
                             std::function<bool()> aindaValido = {},
                             std::function<void()> aoDesistirDoConflito = {});
    QCoro::Task<> apagarRemotaReaplicando(ZuSync cliente, QString idRemoto, LlmException primeira);
    // Renames the server copy; giving up after a second conflict tells the person.
    QCoro::Task<> renomearNoServidor(Conversation conversa);
    // Pushes the conversation's model to its server copy (after a turn, after a switch).
    QCoro::Task<> sincronizarModeloNoServidor(Conversation conversa);
    // DELETE of the server copy with the revision as precondition, retried on conflicts;
    // 404 counts as done. Failures reach the caller.
    QCoro::Task<> apagarNoServidor(Conversation conversa);
    QCoro::Task<> subirAnexosLegadosDaSinapse(Conversation conversa, QString idRemoto, Message mensagem);
    QCoro::Task<> subirAnexosRecentesParaTeste(ZuSync cliente, Conversation conversa, QString idRemoto,
                                               std::optional<Message> mensagemAlvo = std::nullopt,
                                               QString mensagemRemota = {});

    // ---- Twins (espelho_juncao.cpp)

    QCoro::Task<int> conferirDuplicadas(ZuSync cliente);
    QCoro::Task<std::optional<Conversation>> gemeaPendenteParaTeste(ZuConversation remota);
    QCoro::Task<std::optional<Conversation>>
    juntarDuplicadasParaTeste(Conversation a, Conversation b, QString caminho, QString criterio,
                              std::optional<bool> remotaSemClientId = std::nullopt);
    const QSet<QString>& juncoesAdiadas() const { return _juncoesAdiadas; }

    // ---- Workspace structure (espelho_espaco.cpp)

    QCoro::Task<> sincronizarEspaco();
    QCoro::Task<QList<Conversation>> conversasParaSincronizarEspaco();

    // No workspace pass and no application of a server conversation in flight.
    bool ocioso() const { return !_sincroniaDoEspaco.emCurso() && _aplicacoesEmCurso.isEmpty(); }

    static QString hostDe(const QString& baseUrl);
    // The HTTP status of an LlmException; none for anything else.
    static std::optional<int> statusDe(std::exception_ptr falha);

private:
    using EscritaNaCopia = std::function<QCoro::Task<ZuConversation>(ZuSync, QString, std::optional<qint64>)>;
    QCoro::Task<> _escreverNaCopia(Conversation conversa, QString palavra, EscritaNaCopia escrita,
                                   bool avisarAoDesistir);
    QCoro::Task<> _juntarDepois(QString chave, QString idA, QString idB, QString caminho, QString criterio);

    AnfitriaoDoEspelho& _a;
    std::unique_ptr<relogio::Temporizador> _timerNovaSync;
    int _passo = 0;
    struct Aplicacao {
        quint64 numero = 0;
        QFuture<void> fim;
    };
    QHash<QString, Aplicacao> _aplicacoesEmCurso;
    quint64 _proximaAplicacao = 0;
    QSet<QString> _juncoesAdiadas;
    SincroniaCoalescida _sincroniaDoEspaco;
    // Detached work checks it after every wait: the mirror may be gone by then.
    std::shared_ptr<bool> _vivo = std::make_shared<bool>(true);

    QCoro::Task<> _gravarRemotaUmaVez(ProviderProfile perfil, ZuConversation remota);

    // The message list of a server conversation, rebuilt with what is already on disk.
    QCoro::Task<QList<Message>> _reconstruirMensagens(ProviderProfile perfil, ZuConversation remota,
                                                      QString idLocal, QList<Message> locais);
    QCoro::Task<std::optional<Conversation>> _localDoRegistro(ZuDeletedConversation registro);
    QCoro::Task<> _guardarRevisao(QString idLocal, qint64 revisao, std::function<bool()> aindaValido = {});
    void _juntarQuandoLivre(QString idA, QString idB, QString caminho, QString criterio);
    QCoro::Task<> _sincronizarEspacoUmaVez();

    // An account client from the sync carrier (20-second limit); none when signed out.
    QCoro::Task<std::optional<ZuSync>> _cliente();
};
