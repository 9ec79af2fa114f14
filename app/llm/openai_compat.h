#pragma once

// The transport of every provider of kind "openai": OpenAI's API, the servers that
// speak its chat-completions dialect (OpenRouter, Groq, DeepSeek, xAI, Mistral, local
// Ollama, LM Studio and llama.cpp) and the house server, which adds headers, body
// flags and stream events of its own. The house extensions are read, and the
// identifying headers sent, only when the profile points at the house server.

#include "llm/transport.h"
#include "llm/transport_chamadas.h"
#include "llm/transport_fluxo.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <functional>
#include <map>

class StoreDoProcesso;

// An image made by a provider's images endpoint.
struct ImagemGerada {
    QByteArray bytes;
    QString promptRevisado; // empty when the provider gave none
    bool sensivel = false;
};

class OpenAiCompat : public TransporteDeFerramentas {
public:
    static constexpr char16_t kClienteId[] = u"parlatro-zu";

    // The device id the home server's requests carry is read from the settings store the port
    // gives at each request; without a port (or before the store is open) none goes.
    explicit OpenAiCompat(QString versaoDoApp, QString clienteId = QString::fromUtf16(kClienteId),
                          StoreDoProcesso* aparelho = nullptr);

    QCoro::AsyncGenerator<LlmEvent> chat(QString apiKey, QList<OutMessage> historico, QString modelo,
                                         ChatOptions opcoes, ProviderProfile perfil,
                                         QList<FerramentaSpec> ferramentas = {},
                                         std::optional<QString> system = std::nullopt,
                                         std::optional<double> temperature = std::nullopt) override;
    // Sorted model ids; replaces the profile's "model_info" as a side effect.
    QCoro::Task<QStringList> models(QString apiKey, ProviderProfile& perfil) override;
    bool suportaFerramentas(const ProviderProfile& perfil, const QString& modelo) const override;

    // The base URL's host is the house domain or a subdomain of it.
    static bool ehServidorDaCasa(const ProviderProfile& perfil);
    // "lumora" in ZU mode, else "code" in code mode, else "chat".
    static QString modoDoPedido(const ChatOptions& opcoes);

    using Cabecalhos = QList<QPair<QByteArray, QByteArray>>;
    Cabecalhos headersParaTeste(const QString& apiKey, const ProviderProfile& perfil, bool sse = false) const;
    static Json mensagensParaTeste(const QList<OutMessage>& historico, const std::optional<QString>& system,
                                   bool builtin, bool casaComSync);
    // The events of a whole (not streamed) answer; throws LlmException
    // "Resposta não reconhecida do provedor." when it cannot be read.
    static QList<LlmEvent> wholeJsonParaTeste(const QByteArray& corpo);
    // The request body, keys in their fixed order.
    static Json _corpo(const QList<OutMessage>& historico, const QString& modelo, const ChatOptions& opcoes,
                       const ProviderProfile& perfil, const QList<FerramentaSpec>& ferramentas,
                       const std::optional<QString>& system, std::optional<double> temperature);

    // Reads the lines of one streamed answer into events. An event's "data:" lines are
    // joined with line feeds and read at the blank line that ends it (or at the next "data:"
    // line when what came so far is already a whole JSON value, for servers that leave the
    // blank line out); comments and other fields are skipped.
    class LeitorDoFluxo : public transport::LeitorDeLinhas {
    public:
        // `daCasa`: the house extensions are read (from the house server only).
        explicit LeitorDoFluxo(bool daCasa) : _daCasa(daCasa) {}
        // The events of one line; throws LlmException for an "error" chunk.
        QList<LlmEvent> linha(const QString& linha) override;
        // "[DONE]" was read.
        bool terminou() const override { return _terminou; }
        // The event still open, the assembled calls (when any) and "done".
        QList<LlmEvent> fechar() override;

    private:
        void evento(const QString& dados, QList<LlmEvent>& eventos);
        void extensoesDaCasa(const Json& chunk, QList<LlmEvent>& eventos);
        // The slot of a tool-call fragment: its "index", else its place in the list, moved
        // to a new slot when it names a call other than the one already there.
        int slotDaChamada(const Json& chamada, int posicao);
        // The lines and characters of an event still tried as a whole value at a new line.
        static constexpr qsizetype kLinhasTentadas = 16;
        static constexpr qsizetype kTamanhoTentado = 4 * 1024 * 1024;
        bool _daCasa;
        bool _terminou = false;
        QStringList _dados;
        qsizetype _tamanhoDosDados = 0;
        MontadorDeChamadas _montador;
        std::map<int, qint64> _linhasInformadas;
        std::map<int, QString> _idDoSlot;
        std::map<int, int> _slotDaPosicao;
        std::optional<Json> _usage;
        QString _finishReason;
    };

    // Image generation through "/images/generations". Progress (normalised statuses of
    // kind "image" from the house GPUs) is asked for and reported only by the house
    // server; other providers run without it. Failures are LlmException.
    using AoProgressoDaImagem = std::function<void(const Json&)>;
    static constexpr qint64 kLimiteDaGeracaoMs = 180'000;
    static constexpr qint64 kLimiteDoDownloadMs = 120'000;
    static constexpr qint64 kMaximoDaImagem = 20'971'520;
    static constexpr qint64 kMaximoDoResultado = 29'360'128;
    static constexpr qint64 kMaximoDeOutroEvento = 65'536;

    QCoro::Task<ImagemGerada> gerarImagemComProgresso(AoProgressoDaImagem aoProgresso, QString apiKey,
                                                      QString modelo, QString descricao,
                                                      ProviderProfile perfil, QString tamanho);
    QCoro::Task<ImagemGerada> gerarImagem(QString apiKey, QString modelo, QString descricao,
                                          ProviderProfile perfil, QString tamanho,
                                          AoProgressoDaImagem aoProgresso = {});

private:
    QString _versao;
    QString _clienteId;
    StoreDoProcesso* _aparelho = nullptr;

    // The headers of a chat request: the common ones (sse) then the request's own.
    Cabecalhos _headersDoChat(const QString& apiKey, const ProviderProfile& perfil,
                              const ChatOptions& opcoes) const;

    // The result object of a generation reply (plain JSON or the house event stream),
    // read within `limiteMs`.
    static QCoro::Task<Json> _resultadoDaImagem(transport::RespostaHttp& resposta,
                                                AoProgressoDaImagem aoProgresso, qint64 limiteMs,
                                                bool daCasa);
};

namespace transport {

// The house server's tool actions that carry media, to be shown under the answer.
QList<AcaoDaIa> acoesVisuaisDoServidor(const Json& valor);

} // namespace transport
