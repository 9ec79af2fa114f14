#pragma once

// The client of the account server (ZuSync) and the records its answers become.
// Every path is the base URL (trailing slashes removed) + "/zu" + a path; ids go
// into paths percent-encoded as one segment and queries are built from maps, so a
// server-provided id can never change the path or the query. A ZuSync is cheap and
// built afresh for each operation; failures are LlmException values.

#include "core/base/json.h"
#include "core/diagnostico/falha_de_sync.h"
#include "core/registros/aviso_mcp.h"
#include "core/registros/models_partes.h"
#include "core/registros/zu_account.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDate>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QNetworkAccessManager;
class CancelamentoDaResposta;
namespace transport {
struct PedidoHttp;
}

// ---- Records (immutable values read from the server's JSON with fixed defaults)

struct ZuCloudFile {
    QString id;
    QString name = QStringLiteral("arquivo");
    QString mime = QStringLiteral("application/octet-stream");
    qint64 size = 0;
    qint64 index = 0;
    bool isImage = false;
    bool sensitive = false;
    std::optional<Json> video;

    static ZuCloudFile fromJson(const Json& objeto);
};

struct ZuMessage {
    QList<ContentPart> metadataParts;
    QString parentId;
    QString id;
    QString role = QStringLiteral("user");
    QString content;
    QString model;
    qint64 createdAt = 0; // seconds
    // Inline images, position by position in the three lists.
    QStringList images;
    QList<qint64> imageIndexes;
    QList<bool> imageSensitive;
    QList<qint64> deletedMedia;
    QList<ZuCloudFile> files;
    QList<WebSource> sources;

    static ZuMessage fromJson(const Json& objeto);
};

struct ZuConversation {
    QString id;
    QString title = QStringLiteral("Sem título");
    QString model;
    qint64 createdAt = 0; // seconds
    qint64 updatedAt = 0; // seconds
    qint64 revision = 0;
    qint64 messageCount = 0;
    bool pinned = false;
    QString origem;
    QString clientId;
    std::optional<AvisoMcp> avisoMcp;
    QList<ZuMessage> messages;

    static ZuConversation fromJson(const Json& objeto);
};

struct ZuDeletedConversation {
    QString id;
    QString clientId;
    qint64 deletedAt = 0; // seconds

    static ZuDeletedConversation fromJson(const Json& objeto);
};

struct ZuPage {
    QList<ZuConversation> data;
    std::optional<QString> nextCursor;
    bool hasMore = false;
    QList<ZuDeletedConversation> deleted;

    static ZuPage fromJson(const Json& objeto);
};

struct ZuMemory {
    QString id;
    QString texto;
    bool ativa = true;
    bool automatica = false;
    QString origem = QStringLiteral("da sua conta");
    qint64 revisao = 0;
    qint64 createdAt = 0; // milliseconds
    qint64 updatedAt = 0; // milliseconds

    static ZuMemory fromJson(const Json& objeto);
    // Seconds (1 to 99,999,999,999) become milliseconds; anything else is kept.
    static qint64 msParaTeste(const Json& valor);
};

struct ZuEvent {
    QString name;
    Json data = Json::object();

    QString id() const;
    qint64 revision() const;
};

struct ZuSessao {
    QString apiKey;
    QString email;

    static ZuSessao fromJson(const Json& objeto);
};

enum class ZuContaDisponibilidade { disponivel, recusada, indisponivel };

// ---- The account events stream

// One long-lived request whose server-sent events become ZuEvent values. Nothing is
// sent before ouvir(); events are delivered one line at a time, in order.
class FluxoDeEventosZu : public QObject, public AssinaturaDeFluxo {
    Q_OBJECT
public:
    ~FluxoDeEventosZu() override;

    void ouvir();
    // Stops reading and closes the request; no further signal is emitted.
    QCoro::Task<> cancelar() override;
    bool ativo() const { return _ativo; }

Q_SIGNALS:
    void evento(const ZuEvent& evento);
    // The server closed the answer.
    void terminou();
    // The request failed (LlmException for statuses and the network).
    void falhou(std::exception_ptr erro);

private:
    friend class ZuSync;
    FluxoDeEventosZu(QUrl url, QList<QPair<QByteArray, QByteArray>> cabecalhos);
    QCoro::Task<> _ler();

    QUrl _url;
    QList<QPair<QByteArray, QByteArray>> _cabecalhos;
    std::shared_ptr<CancelamentoDaResposta> _cancelamento;
    bool _ativo = false;
    bool _cancelado = false;
};

// ---- The client

using CabecalhosZu = QList<QPair<QByteArray, QByteArray>>;
using ConsultaZu = QList<QPair<QString, QString>>;

// What one request carries besides its verb and URL.
struct EnvioZu {
    std::optional<Json> body;
    // Already serialised; wins over body.
    std::optional<QString> corpoSerializado;
    // Already serialised as UTF-8, sent as it is (a large body is not copied); wins over both.
    std::optional<QByteArray> corpoEmBytes;
    // Extra headers; one with a client header's name replaces it.
    CabecalhosZu cabecalhos;
    std::optional<QString> ifMatch;
    // Cancelling it aborts the request (as its time limit does).
    std::shared_ptr<CancelamentoDaResposta> cancelamento;
};

// The workspace structure written by salvarEspaco.
struct EspacoZu {
    Json pastas = Json::array();
    Json projetos = Json::array();
    std::optional<Json> chats;       // map
    std::optional<Json> ordemPastas; // list
    qint64 ordemPastasEm = 0;
    Json pastasApagadas = Json::object();
    Json pastasEm = Json::object();
    Json projetosApagados = Json::object();
    Json projetosEm = Json::object();
};

class ZuSync {
public:
    static constexpr qint64 limitePadraoMs = 20'000;
    // The most an account-server answer may hold unless its call says otherwise (a page of
    // conversations carries their inline images).
    static constexpr qint64 tetoPadrao = 128LL * 1024 * 1024;

    // `cliente`, when given, carries every request of this instance and is never
    // closed here; otherwise each request opens a fresh client and closes it. `teto` bounds
    // every answer's body (zu_sync::pedirComLimite).
    ZuSync(QString baseUrl, QString key, qint64 limiteMs = limitePadraoMs,
           QNetworkAccessManager* cliente = nullptr, qint64 teto = tetoPadrao);

    const QString& baseUrl() const { return _baseUrl; }
    const QString& key() const { return _key; }
    qint64 limiteMs() const { return _limiteMs; }
    qint64 teto() const { return _teto; }

    // Base + "/zu" + path. A given query replaces any query written in the path.
    QUrl _url(const QString& caminho, const std::optional<ConsultaZu>& consulta = std::nullopt) const;
    // The SSH key-vault service: the base's scheme, host and port + "/ssh-nuvem" + suffix.
    QUrl urlNuvemParaTeste(const QString& sufixo) const;
    // Authorization (when there is a key), Content-Type, Accept, User-Agent,
    // X-Lumora-Client and If-Match (when given), in this order.
    CabecalhosZu headersParaTeste(const std::optional<QString>& ifMatch = std::nullopt) const;
    // The one request routine: the whole request is bounded by the time limit; 409
    // becomes the conflict text; 400 and above an LlmException; a JSON answer that is
    // not an object comes back under "data".
    QCoro::Task<Json> send(QByteArray verbo, QUrl url, EnvioZu envio = {}) const;

    // Percent-encodes one path segment; an empty, "." or ".." id is refused.
    static QString segmento(const QString& id);

    // Sign-in: POST base + "/zu/auth/" + kind ("signin", "signup", "dispositivo").
    static QCoro::Task<ZuSessao> conta(QString baseUrl, Json body, QString tipo);
    static QCoro::Task<ZuSessao> dispositivo(QString baseUrl, QString idAparelho);
    // Password reset request on the base's host; any HTTP answer counts as done.
    static QCoro::Task<> esqueciSenha(QString baseUrl, QString email);

    QCoro::Task<ZuAccount> me() const;
    // Never throws.
    QCoro::Task<ZuContaDisponibilidade> sondarConta() const;

    // The account events stream from `cursor`.
    std::unique_ptr<FluxoDeEventosZu> eventos(qint64 cursor) const;

    // Conversations
    QCoro::Task<ZuPage> list(std::optional<QString> cursor = std::nullopt) const;
    QCoro::Task<ZuConversation> get(QString id) const;
    QCoro::Task<ZuConversation> rename(QString id, QString title,
                                       std::optional<qint64> revision = std::nullopt) const;
    QCoro::Task<ZuConversation> patchModel(QString id, QString model,
                                           std::optional<qint64> revision = std::nullopt) const;
    // DELETE /conversations/{id} ("delete" is a reserved word here).
    QCoro::Task<Json> delete_(QString id, std::optional<qint64> revision = std::nullopt) const;
    // The server id of a local conversation; none on any failure.
    QCoro::Task<std::optional<QString>> vinculo(QString idLocal) const;
    // The same, but only a 404 reads as none; other failures reach the caller.
    QCoro::Task<std::optional<QString>> vinculoConfirmado(QString idLocal) const;

    // Files and images of a conversation
    // The files' JSON list is written by `escreverArquivos` straight into the request's body, on
    // a worker thread: files of several MiB are neither held as JSON nor copied again. It
    // appends the list's text to the body it is given and answers an error text (empty when it
    // wrote the list), which fails the call before anything is sent.
    using EscritaDeArquivos = std::function<QString(QByteArray& corpo)>;
    QCoro::Task<Json> attachFiles(QString id, EscritaDeArquivos escreverArquivos, QString idMensagem,
                                  QString papelAlvo, std::optional<qint64> revision = std::nullopt) const;
    QCoro::Task<ZuConversation> attachImages(QString id, QStringList dataUrls, QList<bool> sensiveis) const;
    QCoro::Task<Json> deleteMedia(QString id, Json itens,
                                  std::optional<qint64> revision = std::nullopt) const;
    QCoro::Task<QByteArray> downloadFile(QString id) const;

    // Memories of the account
    QCoro::Task<QList<ZuMemory>> memorias() const;
    // The same request, telling whether the server said the list goes on ("has_more" true
    // or a "next_cursor"): a partial list must not be read as memories deleted elsewhere.
    struct MemoriasDaConta {
        QList<ZuMemory> memorias;
        bool completa = true;
    };
    QCoro::Task<MemoriasDaConta> memoriasDaConta() const;
    QCoro::Task<ZuMemory> criarMemoria(bool ativa, bool automatica, QString origem, QString texto) const;
    QCoro::Task<ZuMemory> atualizarMemoria(bool ativa, bool automatica, QString id, QString origem,
                                           qint64 revisao, QString texto) const;
    QCoro::Task<Json> apagarMemoria(QString id) const;

    // Plan of a turn
    QCoro::Task<Json> lerPlanoDoTurno(QString id, QString turno) const;
    QCoro::Task<Json> salvarPlanoDoTurno(QString id, QString turno, QString texto,
                                         QString revisaoEsperada) const;
    QCoro::Task<Json> aprovarPlanoDoTurno(QString id, QString turno, QString revisaoEsperada,
                                          QString idAparelho) const;
    QCoro::Task<Json> garantirConversaDoPlano(Json corpo) const;

    // Workspace structure, MCP servers and automations
    QCoro::Task<Json> espaco() const;
    QCoro::Task<Json> salvarEspaco(EspacoZu espaco) const;
    QCoro::Task<Json> mcps() const;
    QCoro::Task<Json> sincronizarAutomacoes(QString idAparelho, Json automacoes) const;

    // Account services of the device
    // GET /usage: with both dates "de" and "ate" (yyyy-MM-dd), else "dias" when given.
    QCoro::Task<Json> uso(std::optional<QDate> de = std::nullopt, std::optional<QDate> ate = std::nullopt,
                          std::optional<int> dias = std::nullopt) const;
    // POST /sessoes: this device's session; "linguagens" (language name to file count, in the
    // given order) only when there are any.
    QCoro::Task<Json> registrarSessao(QString idAparelho, QString nome, QString versao,
                                      std::vector<std::pair<QString, qint64>> linguagens) const;
    // The given verb to "/push/" + path.
    QCoro::Task<Json> push(QByteArray metodo, QString caminho, Json corpo) const;
    // GET /inbox.
    QCoro::Task<Json> inbox() const;
    // POST /search with the limit held to 1..10; the answer's "results" objects.
    QCoro::Task<QList<Json>> pesquisarInternet(QString consulta, int limite) const;

    // Administration and analytics (the server decides who may call them); every
    // answer is the server's object, unread.
    QCoro::Task<Json> adminContas(QString busca) const;
    QCoro::Task<Json> adminConta(QString id) const;
    // "acao", "valor", then every extra entry (one named like them replaces it).
    QCoro::Task<Json> adminAjustar(QString id, QString acao, Json valor, Json extras = Json::object()) const;
    QCoro::Task<Json> adminHistoricoConta(QString id, QString busca, int limite, int pagina,
                                          QString status) const;
    QCoro::Task<Json> adminConversas(QString id, QString busca, int limite, int pagina, QString status) const;
    QCoro::Task<Json> adminAvisos() const;
    QCoro::Task<Json> adminAviso(QString texto, QString titulo) const;
    QCoro::Task<Json> adminApagarAviso(QString id) const;
    QCoro::Task<Json> adminCatalogo() const;
    QCoro::Task<Json> adminSalvarCatalogo(Json catalogo) const;
    QCoro::Task<Json> adminModelosTeste() const;
    QCoro::Task<Json> adminModelosTesteContas(QString busca) const;
    QCoro::Task<Json> adminModelosTesteAlterar(Json mudanca) const;
    // Days held to 1..90.
    QCoro::Task<Json> adminFeedback(int dias) const;
    QCoro::Task<Json> relatos(QString origem) const;
    QCoro::Task<Json> decidirRelato(QString id, QString acao, QString retornoPublico) const;
    QCoro::Task<Json> painel(QString nome) const;
    QCoro::Task<Json> acaoPainel(QString nome, QString acao, Json dados) const;
    QCoro::Task<Json> adminAnalytics(QString aba, QString ate, QString de, int dias) const;
    QCoro::Task<Json> adminRelatorioUso(QString ate, QString de, int dias, QString plano) const;
    QCoro::Task<Json> adminAtividade(int dias = 30) const;
    QCoro::Task<Json> adminUsoDeRecursos() const;

    // ---- Account, profile, sessions and recovery (zu_sync_servicos.cpp)
    QCoro::Task<Json> atualizarPerfil(QString nome = {}, QString foto = {}) const;
    // GET /sessoes; "x-lumora-aparelho" only with a device id.
    QCoro::Task<Json> sessoes(QString idAparelho) const;
    QCoro::Task<Json> esquecerSessao(QString id) const;
    QCoro::Task<Json> atividade() const;
    QCoro::Task<Json> recuperacao() const;
    QCoro::Task<Json> definirRecuperacao(QString email) const;
    QCoro::Task<Json> confirmarRecuperacao(QString codigo) const;
    QCoro::Task<Json> removerRecuperacao() const;
    QCoro::Task<Json> excluirConta(QString senha) const;

    // ---- Usage, storage and telemetry
    QCoro::Task<Json> storage() const;
    // Never fails.
    QCoro::Task<> registrarUsoDeRecurso(QString recurso) const;
    QCoro::Task<> registrarUsoIaLocal(qint64 entrada, qint64 saida) const;
    QCoro::Task<> enviarEvidenciaCoding(Json metricas) const;
    QCoro::Task<Json> anunciarCatalogoDeFerramentas(Json ferramentas) const;

    // ---- Notices and sharing
    QCoro::Task<Json> marcarLida(QString id) const;
    QCoro::Task<Json> marcarTodasLidas() const;
    QCoro::Task<Json> responderAviso(QString conversaId, QString texto) const;
    QCoro::Task<Json> encaminharAviso(QString conversaId, QString texto, QString classe, QString mensagemId,
                                      bool executaNoApp = false) const;
    QCoro::Task<Json> compartilhar(QString conversaId) const;
    QCoro::Task<Json> descompartilhar(QString conversaId) const;

    // ---- Shared prompt queues and executor pairings
    // The fixed head of a signed queue request's canonical text; the server uses the same.
    static constexpr char16_t kRotuloDaFila[] = u"lumora-filas-v1|";
    // The canonical text a signed queue request proves.
    static QString textoCanonicoDaFila(const QString& verbo, const QString& filaId, const QString& idAparelho,
                                       qint64 agoraMs, const QString& corpo);
    QCoro::Task<Json> _pedirFilaAssinada(QString filaId, QString idAparelho, QString pareamentoId,
                                         QString segredo, std::optional<Json> operacao = std::nullopt,
                                         std::optional<QString> rota = std::nullopt,
                                         Json conhecidas = Json::object()) const;
    QCoro::Task<Json> vinculoDaFila(QString conversaId, QString idAparelho) const;
    QCoro::Task<Json> aparelhosDaFila(QString idAparelho) const;
    QCoro::Task<Json> chavesDaFila(QString idAparelho) const;
    QCoro::Task<Json> registrarChavePublicaDaFila(QString idAparelho, QString chavePublica) const;
    QCoro::Task<Json> criarPareamentoDaFila(QString conversaId, QString idAparelho) const;
    QCoro::Task<Json> estadoPareamentoExecutor(QString pareamentoId) const;
    QCoro::Task<Json> aceitarPareamentoExecutor(QString idAparelho, QString pareamentoId,
                                                QString segredo) const;
    QCoro::Task<Json> revogarPareamentoExecutor(QString pareamentoId) const;
    // The tasks waiting for this executor on one channel, proven with the channel's secret.
    QCoro::Task<Json> tarefasDoCanalExecutor(QString pareamentoId, QString idAparelho, qint64 balde,
                                             QString prova) const;
    QCoro::Task<Json> concluirTarefaExecutor(QString cifrado, bool falhou, QString nonce,
                                             QString pareamentoId, QString prova, QString tarefaId) const;

    // ---- SSH key vault (a private key and its passphrase travel: never log these bodies)
    QCoro::Task<Json> nuvemSessoes() const;
    QCoro::Task<Json> nuvemChave(QString conexaoId) const;
    QCoro::Task<Json> nuvemGuardarChave(QString chavePem, QString conexaoId, QString host, int porta,
                                        QString senhaChave, QString usuario) const;
    QCoro::Task<Json> nuvemLigar(QString chavePem, QString conexaoId, QString host, int porta,
                                 QString senhaChave, QString usuario) const;
    QCoro::Task<Json> nuvemDesligar(QString conexaoId) const;
    QCoro::Task<Json> nuvemDaCasa() const;

    // ---- Connectors to outside accounts
    QCoro::Task<Json> conectoresEstado() const;
    QCoro::Task<Json> conectorIniciar(QString id) const;
    QCoro::Task<Json> conectorDesconectar(QString id) const;
    QCoro::Task<Json> whatsappConectar(QString numero, QString phoneNumberId, QString token) const;
    QCoro::Task<Json> whatsappDesconectar(std::optional<QString> phoneNumberId = std::nullopt) const;
    QCoro::Task<Json> whatsappCoexistenciaIniciar() const;
    QCoro::Task<Json> whatsappCoexistenciaEstado(QString estado) const;
    QCoro::Task<Json> databaseConectar(QString database, QString engine, QString host, QString rotulo,
                                       QString senha, int porta, bool ssl, QString usuario) const;
    QCoro::Task<Json> databaseDesconectar() const;
    QCoro::Task<Json> emailConectar(QString email, QString imapHost, int imapPorta, QString imapSeguranca,
                                    QString senha, QString smtpHost, int smtpPorta, QString smtpSeguranca,
                                    QString usuario) const;
    QCoro::Task<Json> emailDesconectar() const;
    QCoro::Task<Json> githubEstado() const;
    QCoro::Task<Json> githubIniciar() const;
    QCoro::Task<Json> githubDesconectar() const;
    QCoro::Task<Json> googleEstado() const;
    QCoro::Task<Json> googleIniciar() const;
    QCoro::Task<Json> googleDesconectar() const;

    // ---- Skills, companions, messaging, teams and previews
    QCoro::Task<Json> habilidades() const;
    QCoro::Task<Json> ligarHabilidade(QString id, bool ligar) const;
    QCoro::Task<Json> sinapses(QByteArray verbo, QString sufixo,
                               std::optional<Json> corpo = std::nullopt) const;
    QCoro::Task<Json> mensagens(QByteArray verbo, QString sufixo, std::optional<Json> corpo = std::nullopt,
                                std::optional<ConsultaZu> consulta = std::nullopt) const;
    // "/equipe" + the suffix; `cancelamento`, when given, aborts the request.
    QCoro::Task<Json> equipe(QByteArray verbo, QString sufixo, std::optional<Json> corpo = std::nullopt,
                             std::optional<ConsultaZu> consulta = std::nullopt,
                             std::shared_ptr<CancelamentoDaResposta> cancelamento = nullptr) const;
    QCoro::Task<Json> previaDeLink(QString url) const;

private:
    QString _baseUrl;
    QString _key;
    qint64 _limiteMs;
    QNetworkAccessManager* _cliente;
    qint64 _teto;
};

namespace zu_sync {

// The conflict text of a 409: the server's own sentence outside conversation and team paths,
// else "Isso mudou em outro aparelho agora há pouco. Tente de novo." (the team server's
// sentence stays in the error's details).
QString textoDoConflito(const QString& caminho, const QString& mensagem);

// The local description of a video the server keeps for a message: "id", "estado",
// "fase", "progresso", "duracao", "resolucao", "formato", "tipo" (when present),
// "sensivel", "cloud_id" and "bytes", in this order.
Json infoDoVideoSincronizado(const Json& video, const ZuCloudFile& arquivo);

// What an error answer's body is read for: its message.
inline constexpr qint64 kTetoDoErro = 1024 * 1024;

// A whole request (connect, send, head and body) within `limiteMs`; past it the
// request is aborted and the failure is LlmException `textoDoLimite`, of kind "rede". The
// body is read through the kernel's bounded reader: more than `teto` bytes (announced or
// received) aborts the request with json::ErroDeFormato. A redirect (3xx) is never followed:
// it fails with LlmException of its status, kind "rede".
QCoro::Task<std::pair<int, QByteArray>> pedirComLimite(QNetworkAccessManager& cliente,
                                                       transport::PedidoHttp pedido, qint64 limiteMs,
                                                       QString textoDoLimite,
                                                       qint64 teto = ZuSync::tetoPadrao);

// The failure of an account-server answer that redirects elsewhere.
[[noreturn]] void falharRedirecionamento(int status);

// Texts of the client's own time-outs (kind "rede").
inline constexpr char16_t kDemorouNaSincronia[] =
    u"O servidor demorou demais para responder. Tente sincronizar novamente.";
inline constexpr char16_t kDemorouNaEntrada[] = u"O servidor demorou demais para responder. Tente novamente.";

} // namespace zu_sync
