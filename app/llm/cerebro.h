#pragma once

// The account memory service: the housekeeping that needs a language model but is not
// a chat turn. It learns durable facts about the person and gives them back to every
// turn, decides when a long conversation is compacted and writes its summary, and
// (through TituloAutomatico) names conversations and sums them up in topics. Each is
// one short request to the conversation's own provider through its transport.

#include "core/registros/models.h"
#include "core/registros/models_provedor.h"
#include "core/registros/objetos_do_processo.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace cerebro {

// A text of `caracteres` characters costs ceil(caracteres / 3.4) tokens (integer
// arithmetic, so 34 characters are exactly 10).
inline qint64 estimarTokens(qint64 caracteres) {
    return caracteres <= 0 ? 0 : (caracteres * 10 + 33) / 34;
}
inline qint64 estimarTokens(const QString& texto) {
    return estimarTokens(qint64(texto.size()));
}

inline constexpr int kMaximoPorExtracao = 5;
inline constexpr int kMemoriasNoTexto = 40;

} // namespace cerebro

class Db;
class Store;

// What the memory service uses of the rest of the program: the settings store (the local
// account, the memory and compaction switches) and the conversations' database (the
// memories, the summaries). The root answers it with its process objects as they are at each
// call (a test that replaces one is seen at once).
class AnfitriaoDoCerebro : public virtual StoreDoProcesso {
public:
    virtual ~AnfitriaoDoCerebro() = default;
    virtual Db& db() = 0;
};

class Cerebro {
public:
    // The program's service is the root's (servicos::cerebro()), made on the root's host
    // (core/app_state/raiz/objetos_dos_modelos.cpp); a test about it alone makes its own.
    explicit Cerebro(AnfitriaoDoCerebro& anfitriao);

    // The model's whole answer to one user text under `sistema`, trimmed. An "error"
    // event raises LlmException.
    QCoro::Task<QString> _perguntar(QString chave, QString texto, QString sistema, QString modelo,
                                    ProviderProfile perfil);
    // The texts of a list answer: a JSON array inside it, else its bullet lines.
    static QStringList lerListaParaTeste(const QString& resposta);

    // Who owns what an extraction learns: the local account and its generation when the
    // answer ended, taken before any wait.
    struct DonoDaMemoria {
        QString conta;
        qint64 geracao = 0;
    };
    DonoDaMemoria donoDaMemoriaAgora() const;
    // The same account is still the local one (no switch in between).
    bool aindaLocal(const DonoDaMemoria& dono) const;
    // Learns new facts from the last messages; the number of memories stored (0 to 5). They
    // are written under `dono`, and none once another account became local.
    QCoro::Task<int> extrair(QString chave, QList<Message> mensagens, QString modelo, QString titulo,
                             ProviderProfile perfil, DonoDaMemoria dono);
    // The memory paragraph of a turn's system text; empty when memory is off or empty.
    QCoro::Task<QString> blocoDeMemoria();

    // `janela`: the model's context window (0 unknown); `emUso`: tokens in use.
    bool precisaCompactar(const QList<Message>& mensagens, qint64 janela, std::optional<bool> autoResumo,
                          qint64 limiar, qint64 emUso) const;
    // The same from the totals of the messages that would be summarised (neither compacted
    // nor a summary): how many they are and the estimate of their texts.
    struct TotaisParaCompactar {
        qint64 tokens = 0;
        int mensagens = 0;
    };
    static TotaisParaCompactar totaisParaCompactar(const QList<Message>& mensagens);
    bool precisaCompactar(TotaisParaCompactar totais, qint64 janela, std::optional<bool> autoResumo, qint64 limiar,
                          qint64 emUso) const;
    // Summarises all but the newest 6 candidates and stores the summary with their marks
    // in one transaction; marks them in `mensagens` too. None when nothing was compacted.
    // `mensagens` must outlive the task.
    QCoro::Task<std::optional<Message>> compactar(QString chave, Conversation conversa,
                                                  QList<Message>& mensagens, QString modelo,
                                                  ProviderProfile perfil);

    // The local account: preference "conta_local", trimmed and lower-cased.
    QString contaLocal() const;

private:
    AnfitriaoDoCerebro& _anfitriao;
};

// Titles and topic summaries, asked through the memory service.
namespace TituloAutomatico {

// A title for the exchange, or empty (short exchange, failure).
QCoro::Task<QString> titularConversa(Cerebro& servico, QString chave, QString modelo, QString pedido,
                                     ProviderProfile perfil, QString resposta);
// The topics read only the transcript's last `kTranscricaoDosTopicos` characters, at most
// `kTopicosPorMensagem` of each message's text.
inline constexpr qsizetype kTranscricaoDosTopicos = 9000;
inline constexpr qsizetype kTopicosPorMensagem = 900;
// The conversation in up to six "• " topics, or empty when it is too short.
QCoro::Task<QString> emTopicos(Cerebro& servico, QString chave, QList<Message> mensagens, QString modelo,
                               ProviderProfile perfil);
QString limparTituloParaTeste(const QString& resposta);
// The system texts of the title and topic requests (what tells them apart from a chat turn).
QString sistemaDoTitulo();
QString sistemaDosTopicos();

} // namespace TituloAutomatico
