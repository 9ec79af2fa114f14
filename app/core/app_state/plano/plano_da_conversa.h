#pragma once

// Plan mode of a conversation: switching it from a screen, and the life of a written plan
// after the turn: editing the draft, approving it (which starts the turn that carries it
// out, with every tool, on this computer), pushing the plan's metadata to the account and
// starting again, after a sync, approved plans assigned to this device that were never
// answered. Every plan write is bound to the same local owner, account, sync provider and
// remote conversation; each is compared again after every wait and nothing is written
// after a mismatch.
//
// Concurrency: everything runs on the interface thread. One plan operation (edit or
// approval) runs per conversation at a time: its busy key is set in `planosEmAprovacao`
// before any wait and removed when it ends, also on failure. Every wait is followed by a
// new comparison of the owner, account and sync provider the operation was built for.

#include "core/registros/leitura_da_conversa_aberta.h"
#include "core/registros/leitura_dos_provedores.h"
#include "core/registros/models.h"
#include "core/registros/models_provedor.h"
#include "core/registros/plano_do_turno.h"
#include "core/registros/zona.h"
#include "sync/zu_sync.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

// What PlanoDaConversa needs of its neighbours; the central state implements it.
class AnfitriaoDoPlano : public LeituraDosProvedores,
                         public EdicaoDaConversaAberta,
                         public LeituraDosTurnos,
                         public DonoDasConversas,
                         public LeituraDoProvedorDaConversa {
public:
    virtual ~AnfitriaoDoPlano() = default;

    // ---- The account session
    virtual bool contaConectada() const = 0;

    // ---- Conversation settings
    // The conversation's tools reach a remote project.
    virtual bool mcpEmProjetoRemoto(const Conversation& conversa) const = 0;

    // ---- The open conversation and the list
    // The open conversation with that id, else the loaded list's; none when neither has it.
    virtual std::optional<Conversation> conversaNaTela(const QString& conversaId) const = 0;
    // Each does nothing unless that conversation is the open one.
    virtual void editarConversaAberta(const QString& conversaId,
                                      const std::function<void(Conversation&)>& mudar) = 0;
    // `mensagem` goes last in the open conversation's messages unless it is there already.
    virtual void mostrarMensagemAberta(const Message& mensagem) = 0;

    // ---- The account mirror
    virtual QString idRemotoDaMensagem(const Conversation& conversa, const Message& mensagem) const = 0;
    // The remote message ids remembered, forgetting them all, remembering one.
    virtual qsizetype idsRemotosLembrados() const = 0;
    virtual void esquecerIdsRemotos() = 0;
    virtual void lembrarIdRemoto(const QString& chave, const QString& idRemoto) = 0;

    // ---- Sending and the queues
    virtual bool ehCompartilhada(const QString& conversaId) const = 0;
    // The conversation runs through a shared queue.
    virtual bool filaVinculada(const QString& conversaId) const = 0;
    virtual bool filaLocalVazia(const QString& conversaId) const = 0;
    virtual QCoro::Task<> arquivarLocalmente(Conversation conversa) = 0;

    // ---- Turns
    // A turn for `mensagem` inside `zona`; the caller decides whether to wait.
    virtual QCoro::Task<> gerar(Conversation conversa, Message mensagem, Zona zona) = 0;
};

// What a plan write talks to: the account client (20 s limit) and who it was built for.
struct ClienteDoPlano {
    ZuSync cliente;
    QString conta;
    QString contaId;
    Conversation conversa; // with its remote id
    QString provedorId;
};

namespace app_state {

// The plan's revision: SHA-256 of its UTF-8 text, lower-case hex.
QString hashDoPlano(const QString& texto);
// Some assistant message descends (through its parents) from `execucao`.
bool planoJaTemResposta(const QList<Message>& mensagens, const Message& execucao);
// 20 to 180 characters of letters, digits and "._:-".
bool ehIdDeAprovacao(const QString& texto);

} // namespace app_state

class PlanoDaConversa : public QObject {
    Q_OBJECT
public:
    explicit PlanoDaConversa(AnfitriaoDoPlano& anfitriao, QObject* pai = nullptr);

    // Test-only: plan mode on or off with no check; the pushed-metadata marks forgotten.
    void definirModoPlanoParaTeste(const QString& conversaId, bool ligado);
    void esquecerMetadadosEnviadosParaTeste() { _metadadosDePlanoEnviados.clear(); }

    // -- plano_da_conversa.cpp: plan mode.
    bool modoPlanoEm(const QString& conversaId) const { return _conversasEmModoPlano.contains(conversaId); }
    // Turns plan mode on or off for a conversation (open or in the list) and notifies. Turning
    // it on refuses, with a sentence for the person, a missing, ZU-mode, team-shared or
    // "Agentes encontrados" conversation, another account's, and an official client that
    // cannot run plans.
    QCoro::Task<> definirModoPlano(QString conversaId, bool ligado);
    // The owner key when the conversation belongs to it (and it is `esperada`, when given);
    // else throws ErroDeEstado "A conta mudou durante o envio.".
    QString conferirContaDoPlano(const Conversation& conversa,
                                 const std::optional<QString>& esperada = std::nullopt) const;

    // -- plano_da_conversa.cpp: the life of a written plan.
    // The account's client for the conversation's plans, the conversation linked to its
    // remote twin first (a conversation on another provider is mirrored, when it is small
    // enough). Refuses "Não foi possível sincronizar o plano." and, when anything it was
    // built for changed meanwhile, "A conta mudou durante o envio.".
    QCoro::Task<ClienteDoPlano> clienteDoPlano(QString conversaId);
    // Throws "Não foi possível sincronizar o plano." unless everything the record was built
    // for still holds.
    QCoro::Task<> revalidarSincroniaDoPlano(ClienteDoPlano cliente);
    // The plan of the remote answer `mensagemRemota` as the account keeps it, read under a
    // client checked before and after the read.
    QCoro::Task<Json> lerPlanoDoTurno(QString conversaId, QString mensagemRemota);
    // Pushes the metadata (plan, mentions, approved-plan marks) of every message that carries
    // some and changed since its last push.
    QCoro::Task<> sincronizarMetadadosDePlano(QString conversaId);
    // Stores the plan on the answer (replacing its plan part), saves and notifies.
    QCoro::Task<> gravarPlano(Message resposta, PlanoDoTurno plano);
    // Throws "Referência bloqueada." unless the stored conversation belongs to the owner.
    QCoro::Task<> conferirDonoDoPlano(QString conversaId);
    // A new text for a draft plan, on the account and then here. A blank text, one longer
    // than 32,000 characters, or a plan operation of the conversation already running: nothing.
    QCoro::Task<> editarPlano(QString conversaId, QString mensagemId, QString texto);
    // Approves the answer's draft plan on the account, stores it approved and starts the turn
    // that carries it out (plan mode off, every tool), adding the execution request once. A
    // conversation with a shared prompt queue names the queue's executor instead and puts the
    // plan into the queue as a sealed item, for that device to run.
    // With `recuperar` it starts (or queues) again a plan already approved for this device.
    QCoro::Task<> aprovarPlano(QString conversaId, QString mensagemId, bool recuperar);
    // After a sync: approves again (with `recuperar`) the plans approved for this device whose
    // execution was never answered. Never throws.
    QCoro::Task<> recuperarPlanosAprovados(QString conversaId);

Q_SIGNALS:
    // Something this service's listeners show changed.
    void mudou();

private:
    // Removes the busy key of a plan operation when it ends, also on failure.
    struct ChaveOcupada {
        PlanoDaConversa* plano;
        QString chave;
        ~ChaveOcupada() { plano->_planosEmAprovacao.remove(chave); }
    };

    AnfitriaoDoPlano& _anfitriao;
    QSet<QString> _conversasEmModoPlano;
    // "chat:<conversation id>" while an edit or approval of its plan runs.
    QSet<QString> _planosEmAprovacao;
    // Push key -> digest of the metadata last pushed under it.
    QHash<QString, QString> _metadadosDePlanoEnviados;
};
