#pragma once

// The records that travel between the turn, the tool loop and the transports: history
// messages, tool calls and results, offered tools, request options and stream events.

#include "core/base/json.h"
#include "core/rede/transport_cancelamento.h"
#include "core/registros/midias_ferramenta.h"
#include "core/registros/models_partes.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

// An image sent to a model: base64 data and MIME type.
struct ImagemB64 {
    QByteArray b64;
    QString mime;
    bool operator==(const ImagemB64&) const = default;
};

// A document sent as a file: base64 data, MIME type and name.
struct DocumentoB64 {
    QByteArray b64;
    QString mime;
    QString nome;
    bool operator==(const DocumentoB64&) const = default;
};

// One tool call asked by the model.
struct PedidoFerramenta {
    QString id;
    QString nome;
    Json argumentos = Json::object();
    // The streamed arguments were not a JSON object; the map is then empty.
    bool argumentosIlegiveis = false;
    QString textoBruto; // the raw argument text, when unreadable
};

// The result of one tool call.
struct RespostaFerramenta {
    QList<MidiaDaAcao> midias;
    QString id;
    QString nome;
    bool ok = false;
    QString saida; // the text returned to the model
    QString rotulo;
    QString detalhe;
    QString diferenca;
    QString diff;
    QList<ImagemB64> imagens;

    RespostaFerramenta comNota(const QString& nota) const;
    // For a model that does not see images: the images dropped, a note in their place.
    RespostaFerramenta semImagens() const;
};

// A tool offered to the model.
struct FerramentaSpec {
    QString nome;
    QString descricao;
    Json parametros = Json::object(); // JSON schema of the arguments
};

// One message of the history handed to a transport.
struct OutMessage {
    QString role; // "user", "assistant" or "tool"
    QString content;
    QList<ImagemB64> imagens;
    QList<Json> mencoesPublicas;
    std::optional<QString> textoPublico;
    QList<DocumentoB64> documentos;
    QList<PedidoFerramenta> pedidos;
    QList<RespostaFerramenta> respostas;
    QList<Json> blocos; // raw provider blocks of an assistant turn that asked for calls
};

// A file the house server made available for download.
struct ArquivoDoServidor {
    QString nome;
    QString url; // always "https://…"
    QString detalhe;

    static std::optional<ArquivoDoServidor> deJson(const Json& valor);
    bool operator==(const ArquivoDoServidor&) const = default;
};

// The options of one request to a transport. The model travels apart, as an argument
// of LlmTransport::chat.
struct ChatOptions {
    using ExecutarFerramenta = std::function<QCoro::Task<RespostaFerramenta>(PedidoFerramenta)>;
    using Passo = std::function<QCoro::Task<>()>;

    QString thinking = QStringLiteral("auto");
    bool webSearch = false;
    QString modoWeb = QStringLiteral("auto");
    bool modoZu = false;
    bool modoCodigo = false;
    bool interno = true; // the chat turn sets false
    QString conversationId;
    QString turnId;
    QString origemChat;
    // Read only by the official runtime.
    QString caminhoDoProjeto;
    bool projetoNoSsh = false;
    bool acessoCompleto = false;
    bool modoPlano = false;
    QList<FerramentaSpec> ferramentasMcp;
    ExecutarFerramenta executarFerramenta;
    bool aprovarAntesDeGravar = false;
    bool executarNoServidor = false;
    std::function<void()> validarCofre; // throws when the turn left its workspace
    QList<FerramentaSpec> ferramentasDeArquivo;
    ExecutarFerramenta executarFerramentaDoRuntime;
    Passo prepararCheckpoint;
    Passo concluirCheckpoint;
    Passo encerrarFerramentas;
    // Cancels this request; transport::pedidoHttpDeChat makes the HTTP request abortable with it.
    std::shared_ptr<CancelamentoDaResposta> cancelamento;

    bool thinkingAuto() const { return thinking == u"auto"; }
};

// One event of a streamed answer. Every event has every field; those its kind does
// not use keep their defaults.
// The kinds of event a transport streams. Their texts ("delta", "reasoning", "done", …)
// are read and written only through textoDoTipo and tipoDoTexto.
enum class TipoDeEvento {
    delta,
    raciocinio,
    ferramentas,
    escrevendo,
    acao,
    retirarTexto,
    geracao,
    fontes,
    modeloReal,
    videoDoServidor,
    arquivosDoServidor,
    imagemDoServidor,
    metadadosRemotos,
    erro,
    fim,
};

QString textoDoTipo(TipoDeEvento tipo);
std::optional<TipoDeEvento> tipoDoTexto(QStringView texto);

struct LlmEvent {
    QString raciocinio;
    QList<WebSource> fontes;
    TipoDeEvento tipo;
    QString text;
    std::optional<Json> usage;
    std::optional<Json> generation;
    bool cortada = false;
    QString ferramenta;
    qint64 progresso = 0;
    std::optional<qint64> duracaoMs;
    QStringList ferramentasRemotas;
    QList<AcaoDaIa> acoesRemotas;
    qint64 retirar = 0;
    std::optional<QString> erro;
    std::optional<QUrl> imagem;
    std::optional<QUrl> abrir;
    bool temModelo3d = false;
    bool sensivel = false;
    QList<ArquivoDoServidor> arquivos;
    std::optional<Json> video;
    QList<PedidoFerramenta> pedidos;
    QList<Json> blocos;
    std::optional<RespostaFerramenta> resposta;

    static LlmEvent delta(const QString& texto);
    static LlmEvent reasoning(const QString& texto);
    static LlmEvent ferramentas(QList<PedidoFerramenta> pedidos, QList<Json> blocos = {});
    static LlmEvent escrevendo(const QString& arquivo, const QString& ferramenta, qint64 progresso);
    static LlmEvent acao(RespostaFerramenta resposta);
    static LlmEvent retirarTexto(qint64 quantos);
    static LlmEvent geracao(Json mapa);
    static LlmEvent sources(QList<WebSource> fontes);
    static LlmEvent modeloReal(const QString& modelo);
    static LlmEvent videoDoServidorIniciado(Json mapa);
    static LlmEvent arquivosDoServidorProntos(QList<ArquivoDoServidor> arquivos);
    static LlmEvent imagemDoServidor(const QUrl& imagem, bool temModelo3d, std::optional<QUrl> abrir,
                                     bool sensivel);
    static LlmEvent metadadosRemotos(QList<AcaoDaIa> acoes, std::optional<qint64> duracaoMs,
                                     QStringList ferramentas);
    static LlmEvent error(const QString& texto);
    static LlmEvent done(std::optional<Json> usage, bool cortada = false);

    // The kind's text, as tests and logs read it.
    QString type() const { return textoDoTipo(tipo); }

private:
    explicit LlmEvent(TipoDeEvento t) : tipo(t) {}
};
