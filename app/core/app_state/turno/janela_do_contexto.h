#pragma once

// The context window of a conversation: the meter (what its history, summary and system texts take of the
// model's window) and the compaction that summarises the older history when that gives room back.
//
// The service keeps only the "a compaction runs" mark; the per-message measures are a cache shared by every
// reading. Everything else it reads or changes goes through AnfitriaoDaJanelaDoContexto, so a test can stand
// in for the providers, the open conversation and the turn engine.
//
// Concurrency: everything runs on the interface thread. `_compactando` is tested and set before any wait; a
// compaction's result applies only while the open conversation and the local account are the ones it began
// with.

#include "core/registros/leitura_da_conversa_aberta.h"
#include "core/registros/leitura_dos_provedores.h"
#include "core/registros/models.h"
#include "core/registros/models_provedor.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

class Projeto;
struct UsoDoContexto;
struct MedidaDoTexto;
struct FracaoDoContexto;

// What JanelaDoContexto needs of its neighbours; the central state implements it.
class AnfitriaoDaJanelaDoContexto : public LeituraDosProvedores,
                                    public LeituraDaConversaAberta,
                                    public LeituraDoProvedorDaConversa,
                                    public LeituraDosTurnos {
public:
    virtual ~AnfitriaoDaJanelaDoContexto() = default;

    // ---- Providers
    // The house provider (the only one that describes its models' windows).
    virtual bool ehDaCasa(const ProviderProfile& perfil) const = 0;

    // ---- The open conversation
    virtual void mudarMensagensAbertas(QList<Message> mensagens) = 0;
    // The MCP servers switched on for the conversation (the open one when none).
    virtual qsizetype mcpsAtivosDe(const std::optional<Conversation>& conversa) const = 0;

    // ---- What must not run beside a manual summary
    // Prompts wait in the conversation's queue.
    virtual bool temPedidosNaFila(const QString& conversaId) const = 0;

    // ---- Where a summary goes besides the history
    // Hands the summary to the project memory of the conversation's project, without waiting.
    virtual void salvarResumoDoProjeto(const Conversation& conversa, const Message& resumo, qint64 geracao,
                                       const std::optional<Projeto>& projeto, const QString& nome,
                                       qint64 atualizadaEm) = 0;
};

class JanelaDoContexto : public QObject {
    Q_OBJECT
public:
    explicit JanelaDoContexto(AnfitriaoDaJanelaDoContexto& anfitriao, QObject* pai = nullptr);

    // Test-only: marks a compaction as running (or not).
    void definirCompactandoParaTeste(bool sim) { _compactando = sim; }

    // -- turno/uso_do_contexto.cpp: the context meter.
    // Without a conversation, the open one; without a model, the conversation's.
    UsoDoContexto usoContextoDetalhadoDe(const QList<Message>& mensagens,
                                         const std::optional<Conversation>& conversa = std::nullopt,
                                         const std::optional<QString>& modelo = std::nullopt) const;
    // Only the house provider describes its windows.
    std::optional<qint64> janelaContextoDoModelo(const std::optional<QString>& modelo = std::nullopt) const;
    MedidaDoTexto medidaDoTexto(const Message& mensagem) const;
    // How many messages' measures are kept.
    static qsizetype medidasGuardadas();

    // -- turno/compactacao.cpp: history compaction and context use.
    // Before a turn of the open conversation reads its history (outside plan mode): the
    // older history is summarised when that would give room back.
    QCoro::Task<> compactarSePreciso(Conversation conversa, ProviderProfile perfil, QString modelo);
    // The context page's "summarise now": true when a summary was made; false at once while
    // an answer streams, prompts wait or another compaction runs.
    QCoro::Task<bool> compactarAgora();
    const bool& compactando() const { return _compactando; }
    FracaoDoContexto usoContexto() const;
    FracaoDoContexto usoContextoDe(const QList<Message>& mensagens) const;
    // House models that keep their own context (the meter shows them differently).
    bool modeloGerenciaOProprioContexto(const std::optional<QString>& modelo = std::nullopt) const;

Q_SIGNALS:
    // A compaction began or ended, or replaced the open conversation's messages.
    void mudou();

private:
    AnfitriaoDaJanelaDoContexto& _anfitriao;
    bool _compactando = false;

    // The tokens of the recorded tool outputs and diffs a summary would take out.
    qint64 _tokensDasFerramentas(const QList<Message>& mensagens) const;
};
