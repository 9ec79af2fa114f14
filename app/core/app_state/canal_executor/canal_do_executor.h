#pragma once

// The executor channel through which a paired web panel drives this desktop: accepting a
// pairing, the poll of every stored channel every 2 s, opening each sealed task, running it
// (project status, task and mission control, plan execution, the approval preference and
// the parallel git requests of a conversation's project) and posting one sealed, proven
// reply per task.
//
// A pass that fails (a server error) makes the ticks wait: 4 s after one failure, doubling up to
// a minute, back to every 2 s after a pass that succeeds.
//
// Concurrency: everything runs on the interface thread. One poll pass at a time
// (`_consultando`, set before the first wait and cleared on every way out); inside a pass
// channels and tasks run one after another. The owner key of the local account is read
// again after every wait: a change drops the task without a reply, so the server offers it
// again to whoever polls next with a valid proof.

#include "core/base/json.h"
#include "core/registros/leitura_da_conversa_aberta.h"
#include "core/registros/leitura_dos_provedores.h"
#include "core/registros/models.h"
#include "core/registros/models_provedor.h"
#include "core/registros/zu_account.h"
#include "data/store.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class ZuSync;
class Projeto;
class PedidoParalelo;
class Tarefa;
struct AreaGitParalela;
class PlanoDaConversa;
class RevisaoDeAlteracoes;
class ClienteSsh;
struct ZuConversation;
namespace relogio {
class Temporizador;
}

// What the channel needs of its neighbours; the central state implements it.
class AnfitriaoDoCanal : public LeituraDosProvedores, public LeituraDosTurnos, public DonoDasConversas {
public:
    virtual ~AnfitriaoDoCanal() = default;

    // ---- Providers and the account session
    virtual std::optional<ZuAccount> conta() const = 0;
    virtual QCoro::Task<QString> garantirIdAparelho() = 0;
    // Registers this device's session again (which starts the poll once more).
    virtual QCoro::Task<> registrarAparelho() = 0;

    // ---- Conversations and turns
    virtual QCoro::Task<bool> abrirConversaPorLink(QString conversaId) = 0;
    virtual QList<Conversation> conversasListadas() const = 0;
    // Stops the conversation's answer and leaves its mission as it is.
    virtual void pararRespostaSemMissao(const QString& conversaId) = 0;
    // Resumes the interrupted turn of `mensagemId` without waiting for its end.
    virtual QCoro::Task<bool> retomarTurno(QString conversaId, QString mensagemId) = 0;
    // Why the conversation's last resume was refused, and whether trying again may pass.
    struct RecusaDeRetomada {
        QString motivo;
        bool transitoria = false;
    };
    virtual std::optional<RecusaDeRetomada> recusaDaRetomada(const QString& conversaId) const = 0;
    // Brings a conversation as the account server sent it into this device's copy.
    virtual QCoro::Task<> aplicarConversaDaConta(ProviderProfile perfil, ZuConversation remota) = 0;
    virtual QString idRemotoDaMensagem(const Conversation& conversa, const Message& mensagem) const = 0;
    virtual PlanoDaConversa& plano() = 0;
    // The review and undo of what turns changed.
    virtual RevisaoDeAlteracoes& revisao() = 0;
    // A parallel task of the conversation in a new work area of its project, waiting in the
    // parallel queue; `revalidarGit` runs inside the creation's lock of the repository.
    virtual QCoro::Task<Tarefa> iniciarTarefaParalela(QString conversaId, QString instrucao, QString titulo,
                                                      std::function<QCoro::Task<>()> revalidarGit) = 0;
};

namespace canal_executor {

// Poll interval of the channel.
inline constexpr qint64 kPulsoMs = 2'000;
// The longest wait between passes while the server keeps failing.
inline constexpr qint64 kEsperaMaximaMs = 60'000;
// Expiry given to a pairing whose answer names none (8 hours).
inline constexpr qint64 kValidadePadraoSeg = 28'800;
// The longest a sealed request stays valid here, counted from when this device first opened
// it, whatever the task record's "expires_at" says: the validity of a pairing that names none.
inline constexpr qint64 kValidadeMaximaSeg = kValidadePadraoSeg;
// How long an operation on an SSH project may take before the panel is told
// "remote_executor_timeout" (review operations excepted); the operation itself runs on.
inline constexpr qint64 kLimiteRemotoMs = 20'000;
// How long opening the file channel of an SSH project's connection may take before the panel
// is told "remote_executor_timeout".
inline constexpr qint64 kLimiteDoCanalDeArquivosMs = 10'000;

// Whole minutes since the epoch.
qint64 baldeDoMinuto(qint64 ms);
// "poll|" pairing "|" device "|" bucket.
QString textoDaProvaDaConsulta(const QString& pareamento, const QString& aparelho, qint64 balde);
// "result|" task "|" nonce "|" SHA-256 hex of the base64url ciphertext text as sent.
QString textoDaProvaDoResultado(const QString& tarefa, const QString& nonce, const QString& ciphertext);
// The operations the panel is told about: the 11 base ones, then, for a project of this
// computer, the 18 parallel ones.
QStringList operacoesDoPainel(bool projetoDaquiMesmo);
// {"ok": false, "operation", "error", "output"}: never git's own output.
Json erroParaleloSeguro(std::exception_ptr erro, const QString& operacao);
// The message of a format error (without its kind); empty for any other failure.
QString mensagemDoFormato(std::exception_ptr erro);

} // namespace canal_executor

class CanalDoExecutor : public QObject {
    Q_OBJECT
public:
    explicit CanalDoExecutor(AnfitriaoDoCanal& anfitriao, QObject* pai = nullptr);
    ~CanalDoExecutor() override;

    // At shutdown: the poll stops.
    void parar();
    bool consultando() const { return _consultando; }
    bool iniciado() const { return bool(_pulso); }

    // True when the server accepted the pairing for this device and its credential was
    // stored; then the poll starts, the conversation opens and the device registers again.
    // A storage failure revokes the pairing on the server; every failure is logged
    // ("pareamento_executor_falhou") and answers false.
    QCoro::Task<bool> aceitarPareamentoExecutor(QString conversaId, QString pareamentoId, QString segredo);
    // Starts the 2-second poll once (and runs one pass at once).
    void iniciarCanalExecutor();
    // One poll pass over every stored channel.
    QCoro::Task<> consultarCanalExecutor();

    // The reply of one opened request: the map and the "failed" flag.
    struct Resposta {
        Json mapa;
        bool falhou = false;
    };

private:
    struct Contexto;
    QCoro::Task<> _executarTarefaDoCanal(ZuSync cliente, CanalPareado canal, Json tarefa, QString guarda);
    // Opens, dispatches and answers; none when the task ends without a reply.
    QCoro::Task<std::optional<Resposta>> _responder(ZuSync cliente, CanalPareado canal, Json tarefa,
                                                    QString guarda);
    QCoro::Task<Resposta> _despachar(Json pedido, Json tarefa, ZuSync cliente, CanalPareado canal,
                                     QString guarda);
    // Notes the request's seal as opened and answers the end of its validity here; a seal
    // opened before is refused ("executor_request_replayed"), but for the same delivery of a
    // parallel request again, which its once-only receipt answers.
    QCoro::Task<qint64> _anotarSelo(CanalPareado canal, Json tarefa, QString conversaId, QString operacao);
    QCoro::Task<Resposta> _operacaoDoProjeto(QString operacao, Json pedido, Json tarefa, qint64 validoAte,
                                             ZuSync cliente, CanalPareado canal, QString guarda,
                                             Conversation conversa, Projeto projeto,
                                             std::shared_ptr<ClienteSsh> ssh);
    QCoro::Task<Json> _estadoProjetoDoCanal(Projeto projeto, QString conversaId,
                                            std::shared_ptr<ClienteSsh> ssh);
    QCoro::Task<Json> _revisarPeloCanal(Projeto projeto, QString conversaId, Json pedido,
                                        std::function<bool()> contaViva);
    QCoro::Task<Json> _controlarTarefaDoCanal(QString conversaId, QString tarefaId, QString operacao);
    QCoro::Task<Resposta> _controlarMissaoDoCanal(QString conversaId, QString operacao, QString objetivo);
    QCoro::Task<Json> _executarPlanoDoCanal(Conversation conversa, Json pedido);

    // -- paralelas_no_app.cpp: the parallel requests.
    QCoro::Task<Json> _atenderParalelaUmaVez(ZuSync cliente, CanalPareado canal, qint64 expiraEm,
                                             QString tarefaId, QString cifrado, Projeto projeto,
                                             QString conversaId, Json pedido, QString guarda);
    QCoro::Task<Json> _atenderParalelaDoCanal(std::shared_ptr<Contexto> ctx, Json pedido);
    QCoro::Task<Json> _gitParaleloDoCanal(std::shared_ptr<Contexto> ctx, PedidoParalelo pedido);
    QCoro::Task<Json> _gitParaleloNaSecao(std::shared_ptr<Contexto> ctx, PedidoParalelo pedido,
                                          std::shared_ptr<struct LockGitParalelo> secao);
    QCoro::Task<bool> _confirmarParalela(std::shared_ptr<Contexto> ctx, PedidoParalelo pedido);
    Json _estadoParalelasDaConversa(const QString& conversaId) const;

    AnfitriaoDoCanal& _anfitriao;
    std::unique_ptr<relogio::Temporizador> _pulso;
    bool _consultando = false;
    // Passes that failed in a row, and the time before which a tick starts none.
    int _falhasSeguidas = 0;
    qint64 _proximaConsultaMs = 0;
};
