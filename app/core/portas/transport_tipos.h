#pragma once

// The records that travel between the turn, the tool loop and the transports: history
// messages, tool calls and results, offered tools, request options and stream events.

#include "core/base/json.h"
#include "core/rede/transport_cancelamento.h"
#include "core/registros/midias_ferramenta.h"
#include "core/registros/models_partes.h"
#include "core/registros/zona.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

struct AlteracaoArquivoRuntime;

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

// A tool's JSON schema, shared by every copy and never changed in place: a turn's tool list
// (thousands of MCP tools) copies pointers, not documents. Reads as the Json it holds;
// assigning a Json puts a new document in place.
class EsquemaCompartilhado {
public:
    EsquemaCompartilhado();
    EsquemaCompartilhado(Json json);
    EsquemaCompartilhado(std::shared_ptr<const Json> json);

    const Json& json() const { return *_json; }
    operator const Json&() const { return *_json; }
    const Json& operator*() const { return *_json; }
    const Json* operator->() const { return _json.get(); }
    template <class Chave> const Json& operator[](Chave&& chave) const {
        return (*_json)[std::forward<Chave>(chave)];
    }
    template <class Chave> bool contains(Chave&& chave) const {
        return _json->contains(std::forward<Chave>(chave));
    }
    template <class... Args> auto value(Args&&... args) const {
        return _json->value(std::forward<Args>(args)...);
    }
    bool is_object() const { return _json->is_object(); }
    // The same document (no comparison needed).
    bool mesmoQue(const EsquemaCompartilhado& outro) const { return _json == outro._json; }

    friend bool operator==(const EsquemaCompartilhado& a, const EsquemaCompartilhado& b);
    friend bool operator==(const EsquemaCompartilhado& a, const Json& b);

private:
    static const std::shared_ptr<const Json>& vazio();
    std::shared_ptr<const Json> _json;
};

// A tool offered to the model.
struct FerramentaSpec {
    QString nome;
    QString descricao;
    EsquemaCompartilhado parametros; // JSON schema of the arguments; an empty object by default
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
    // A code-mode turn of an official client with both is a protected run: before the run,
    // the present bytes of every file of the project by absolute path go to the turn
    // checkpoint; after it, the run's changes.
    std::function<QCoro::Task<>(QMap<QString, QByteArray>)> prepararCheckpoint;
    std::function<QCoro::Task<>(QList<AlteracaoArquivoRuntime>)> concluirCheckpoint;
    Passo encerrarFerramentas;
    // The zone the turn's permission checks run in (its project's scope, the parallel-task
    // mark, the answer's edit session): an official client asks the person through it.
    Zona zona;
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
