#pragma once

// The team room page's state: one long poll of "/sala/<id>" that loads the room's history and
// then follows it live, the merge of every answer into the messages by id, the unread marker
// of the first load, who is typing, the seen report, and the placeholders of this desktop's
// own sends until the server's copy takes their place. An AI room is not followed here: it is
// handed over once to the shared AI chat. Everything runs on the interface thread; an answer
// that arrives after the page closed, or for another account, is dropped.

#include "core/base/json.h"
#include "core/conversas/conversa_entre_pessoas.h"
#include "equipe/equipe_estado.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class CaixaDaEquipe;
class GravadorDeAudio;
class StoreDoProcesso;

namespace relogio {
class Temporizador;
}

// One room message: a thin view over its map, read when asked; every getter answers its
// default for an absent key or one of another type.
struct MensagemDaSala {
    Json mapa = Json::object();

    // "id" as text ("local-<cid>" on this desktop's placeholders).
    QString id() const;
    qint64 ordem() const;
    QList<Json> anexos() const;
    QString texto() const;
    QString cid() const;
    QString autorId() const;
    QString autorNome() const;
    QString autorFoto() const;
    QString tipo() const;
    QString estado() const;
    bool apagada() const;
    bool local() const;
    qint64 criadaEm() const;
    QString respondeA() const;
};

// One file offered to a room's queue: a file on disk (picked, dropped, a path pasted, a voice
// note) or image bytes pasted from the clipboard.
struct ArquivoParaAnexar {
    QString caminho;
    std::optional<QByteArray> dadosColados;
};

// A person one can mention in a room: the team's AI ("ia") or a team member.
struct CandidatoDeMencao {
    QString userId;
    QString nome;
    bool operator==(const CandidatoDeMencao&) const = default;
};

// The "@" being written before the cursor and the candidates it matches.
struct SugestoesDeMencao {
    qsizetype inicio = 0; // where the "@" stands
    QString consulta;
    QList<CandidatoDeMencao> candidatos;
};

// One item of a room message's menu; the screen draws it.
struct OpcaoDaMensagem {
    QString rotulo;
    QString icone;
    QString valor;
    QString identidade;
    bool perigo = false;
};

// A read-by entry of one other member.
struct LeituraDeMembro {
    QString nome;
    QString foto;
    QString id;
    qint64 lidaEm = 0;
    qint64 entregueEm = 0;
};

// The media of a conversation: image attachments, other attachments and the links of its
// texts, newest first.
struct MidiasDaConversa {
    QList<Json> imagens;
    QList<Json> arquivos;
    QStringList links;

    int total() const { return int(imagens.size() + arquivos.size() + links.size()); }
    // The http(s) address pattern of the texts.
    static const QRegularExpression& _link();
    // The links of one text in their order, trailing punctuation cut, repeats kept.
    static QStringList linksDe(const QString& texto);
    // (attachments, text) pairs, oldest first.
    static MidiasDaConversa de(const QList<std::pair<QList<Json>, QString>>& itens);
    // (attachments, the text's links) pairs, oldest first.
    static MidiasDaConversa deLinks(const QList<std::pair<QList<Json>, QStringList>>& itens);
};

class SalaPage : public QObject {
    Q_OBJECT
public:
    static constexpr int kEsperaSeg = 20;
    static constexpr qint64 kPrazoMs = 40'000;
    // A data-panel request made before the page opened counts while younger than this.
    static constexpr qint64 kPedidoRecenteMs = 8'000;
    // The most a typing flag lasts without news, and the grace added to it.
    static constexpr double kDigitandoMaxSeg = 6.0;
    static constexpr qint64 kFolgaDoDigitandoMs = 300;

    static constexpr int kMaximoDeAnexos = 6;
    static constexpr qint64 kMaiorAnexoNaFila = 4LL * 1024 * 1024;
    // Typing notices: "on" again at most this often, "off" this long after the last key.
    static constexpr qint64 kRepeteDigitandoUs = 3'000'000;
    static constexpr qint64 kOciosoMs = 4'000;
    // A recording repeats its notice this often and is sent at this length at most.
    static constexpr qint64 kPulsoDaGravacaoMs = 3'000;
    static constexpr qint64 kLimiteDaGravacaoMs = 120'000;

    // What the page needs besides the team inbox; a test hands fakes.
    struct Servicos {
        // The recorder of voice notes, made on the first recording.
        std::function<std::unique_ptr<GravadorDeAudio>()> fazerGravador;
        // Whether the microphone may be used.
        std::function<bool()> microfonePermitido;
        // Whether an emoji belongs to the emoji panel's reaction table (the quick reactions
        // when none is given).
        std::function<bool(const QString&)> emojiValido;
    };

    SalaPage(QString salaId, QString equipeId, CaixaDaEquipe& caixa, QObject* pai = nullptr);
    SalaPage(QString salaId, QString equipeId, CaixaDaEquipe& caixa, Servicos servicos,
             QObject* pai = nullptr);
    ~SalaPage() override;

    // Starts the page: captures the account, tells the inbox the room is open and polls.
    void abrir();
    // Stops following the room (an answer in flight is dropped), frees the inbox's open room
    // when it is still this one and restarts the inbox.
    void fechar();

    // ---- The data-panel request another screen leaves for a room page (one process-wide).
    static std::optional<QString>& pedidoDeDados();
    static void pedirDados(const QString& salaId);
    static bool _pedidoRecente();

    const QString& salaId() const { return _salaId; }
    const QString& equipeId() const { return _equipeId; }
    // The account the page was opened for (its own messages).
    const QString& conta() const { return _contaDaVista; }
    bool vivo() const { return _vivo; }
    bool carregada() const { return _carregada; }
    bool semAcesso() const { return _semAcesso; }
    const std::optional<QString>& erro() const { return _erro; }
    const Json& sala() const { return _sala; }
    qint64 seq() const { return _seq; }
    qint64 naoLidas() const { return _naoLidas; }
    const std::optional<QString>& primeiraNaoLida() const { return _primeiraNaoLida; }
    const QList<Json>& presenca() const { return _presenca; }
    const QMap<QString, Json>& leituras() const { return _leituras; }
    const QMap<QString, qint64>& vistas() const { return _vistas; }
    const QStringList& recursos() const { return _recursos; }
    qint64 ultimaVista() const { return _ultimaVista; }
    bool ehIa() const;
    bool dadosPendentes() const { return _dadosPendentes; }
    // The people typing now (their presence entries).
    QList<Json> digitando() const;

    // What the screen lists: the room's messages without queued AI prompts, in order, then
    // the placeholders the server has not echoed yet.
    QList<MensagemDaSala> mensagensNaTela() const;
    const QHash<QString, MensagemDaSala>& mensagens() const { return _mensagens; }
    const QMap<QString, MensagemDaSala>& pendentes() const { return _pendentes; }
    MidiasDaConversa midias() const;

    // Sends the text with the mentions, the queued attachments and the reply target: a
    // placeholder "enviando" at once, then "enviado" with the server id, or "falhou" with its
    // body kept for a resend. Blank text with nothing queued sends nothing.
    QCoro::Task<> enviar(QString texto);
    // Sends a failed placeholder again under the same client id.
    QCoro::Task<> reenviar(QString cid);
    // A client id, never the same twice in this process.
    static QString _novoCid();

    // ---- Composer state
    const QStringList& mencoes() const { return _mencoes; }
    void mencionar(const CandidatoDeMencao& c);
    const QList<Json>& anexosNaFila() const { return _fila; }
    void tirarAnexo(qsizetype i);
    const std::optional<QString>& respondeA() const { return _respondeA; }
    void responderA(std::optional<QString> id);
    // Checks and queues one file; `aindaValido` (when given) may call it off.
    QCoro::Task<> adicionarArquivo(ArquivoParaAnexar arquivo,
                                   std::function<std::optional<bool>()> aindaValido = {});
    // Dropped or pasted files: all of them, or none when they would pass the queue's limit.
    QCoro::Task<> receberArquivos(QList<ArquivoParaAnexar> arquivos);
    // Every edit of the composer: drives the typing notice.
    void digitou(const QString& texto);
    void _avisarDigitando(bool ligado);
    bool digitandoLigado() const { return _digitandoLigado; }

    // ---- Voice notes: starts one, or stops and sends it; `cancelar` throws it away.
    QCoro::Task<> audio(bool cancelar = false);
    QCoro::Task<> _descartarAudio();
    bool gravando() const { return _gravando; }
    bool audioOcupado() const { return _audioOcupado; }
    const QString& arquivoDoAudio() const { return _arquivoDoAudio; }

    // ---- What the header and the bubbles read (recomputed at every redraw).
    // The room's members besides this account and the AI, in order (duplicates stay).
    QStringList outros() const;
    // The room's person object, else a team member as {id, nome}, else none.
    std::optional<Json> pessoa(const QString& id) const;
    bool iaAoVivo() const;
    QString atividadeAoVivo() const;
    // `vistoPorUltimo` words a direct contact's last-seen moment.
    QString quemEsta(const std::function<QString(qint64)>& vistoPorUltimo = {}) const;
    // A channel's "N Membros · description".
    QString infoDoCanal() const;
    bool ehCanal() const;
    bool ehDireta() const;
    // The tick of one of this account's messages.
    EstadoDoTique tiqueDe(const MensagemDaSala& m) const;
    // Who has seen the newest own message (empty when it is a placeholder or there is none).
    QList<Json> leitoresDaUltimaMinha() const;
    QList<LeituraDeMembro> lidoPor(const MensagemDaSala& m) const;
    // Pinned messages among those on screen, in order.
    QList<MensagemDaSala> fixadas() const;
    const QList<Json>& membrosDaEquipe() const { return _membrosDaEquipe; }
    void definirMembrosDaEquipe(QList<Json> membros);
    QList<CandidatoDeMencao> candidatosDeMencao() const;

    // ---- Message actions (each throws on failure; the screen shows the notice).
    QList<QList<OpcaoDaMensagem>> menuDaMensagem(const MensagemDaSala& m) const;
    QCoro::Task<> fixar(MensagemDaSala m);
    QCoro::Task<> criarTarefa(MensagemDaSala m);
    QCoro::Task<> denunciar(MensagemDaSala m, QString motivo);
    QCoro::Task<> bloquear(MensagemDaSala m);
    QCoro::Task<> apagarParaTodos(MensagemDaSala m);
    // The team's rooms a message may go to: not this one and no AI room.
    QCoro::Task<QList<Json>> salasParaEncaminhar();
    QCoro::Task<> encaminhar(MensagemDaSala m, QString destino);
    // One reaction request at a time; an emoji outside the panel's table counts only when the
    // message already has it. Answers whether a request went.
    QCoro::Task<bool> reagir(MensagemDaSala m, QString emoji);
    bool reagindo() const { return _reagindo; }
    // The change of where a paused room runs, and the room's other settings.
    QCoro::Task<> configurar(Json mudancas);

    // A short notice for the person (the screen shows it at the top).
    std::function<void(const QString&)> aoAvisar;
    // The composer's text, read when a voice note goes out with it; emptied by every send.
    std::function<QString()> textoDoCompositor;
    std::function<void()> aoEsvaziarCompositor;

    // One immediate read (no wait on the server); none on any failure.
    QCoro::Task<std::optional<Json>> _recarregarSala();
    // Merges one room answer.
    void _aplicar(const Json& resposta);
    bool _vistaAtual() const;
    // The local account of this desktop and its generation, read from the inbox's host at
    // each check.
    qint64 _geracaoAgora() const;
    QString _contaLocalAgora() const;

    // An AI room is opened as a shared AI chat (once, after the current frame).
    std::function<void(const QString& salaId)> aoVirarChatDeIa;
    // The data panel for this room is asked for and the room has loaded.
    std::function<void()> aoMostrarDados;

    int falhasParaTeste() const { return _falhas; }
    bool esperandoParaTeste() const { return _esperando; }

Q_SIGNALS:
    void mudou();
    // Internal: ends the back-off wait.
    void despertou();

private:
    QCoro::Task<> _laco();
    QCoro::Task<> _esperar(qint64 ms);
    QCoro::Task<> _postar(QString cid, Json corpo);
    void _marcarVista();
    void _aoPedirDados();
    void _pararDigitando();
    void _avisar(const QString& texto);
    QCoro::Task<> _mandar(QString cid, Json corpo);
    QString _pastaDosAudios() const;

    QString _salaId;
    QString _equipeId;
    CaixaDaEquipe& _caixa;

    bool _aberta = false;
    bool _vivo = false;
    bool _carregada = false;
    bool _semAcesso = false;
    bool _viraChatDeIa = false;
    bool _dadosPendentes = false;
    bool _esperando = false;
    // The open page's reads of the room: closing the page aborts the one in flight, so a held
    // read does not keep a connection of the team client for the rest of its wait.
    std::shared_ptr<CancelamentoDaResposta> _leitura;
    int _falhas = 0;
    std::optional<QString> _erro;
    Json _sala = Json::object();
    qint64 _seq = 0;
    qint64 _naoLidas = 0;
    std::optional<QString> _primeiraNaoLida;
    qint64 _ultimaVista = 0;
    QHash<QString, MensagemDaSala> _mensagens;
    // The media, worked out when asked after the messages changed; each text's links by the
    // message id with the text they came from, so an answer costs the regex of its own texts.
    mutable std::optional<MidiasDaConversa> _midias;
    mutable QHash<QString, std::pair<QString, QStringList>> _linksPorMensagem;
    QMap<QString, MensagemDaSala> _pendentes; // by client id
    QMap<QString, Json> _leituras;
    QList<Json> _presenca;
    QMap<QString, qint64> _vistas;
    QStringList _recursos;
    std::unique_ptr<relogio::Temporizador> _timerDaPresenca;
    Servicos _servicos;
    QStringList _mencoes;
    QList<Json> _fila;
    std::optional<QString> _respondeA;
    QList<Json> _membrosDaEquipe;
    bool _digitandoLigado = false;
    qint64 _ultimoDigitandoUs = 0;
    // The typing notices still to go, one at a time in the order given; it outlives the page,
    // so the "off" a closing page gives still goes after the "on" before it.
    struct AvisosDeDigitacao {
        bool emVoo = false;
        QList<std::pair<QString, Json>> fila;
    };
    std::shared_ptr<AvisosDeDigitacao> _avisosDeDigitacao = std::make_shared<AvisosDeDigitacao>();
    std::unique_ptr<relogio::Temporizador> _timerOcioso;
    bool _gravando = false;
    bool _audioOcupado = false;
    std::unique_ptr<GravadorDeAudio> _gravador;
    QString _arquivoDoAudio;
    std::unique_ptr<relogio::Temporizador> _pulsoDaGravacao;
    std::unique_ptr<relogio::Temporizador> _limiteDaGravacao;
    bool _reagindo = false;
    QString _contaDaVista;
    qint64 _geracaoDaVista = 0;
};

// A room attachment on this computer: downloaded with the team credential into the private
// folder of room attachments, for the media viewer and the file menu.
namespace sala_page {

// The "tipo" of a queued file by the extension of its name.
QString tipoDoAnexo(const QString& nome);
// The width of the side data panel for a body this wide; none when it does not fit.
std::optional<int> larguraDoPainel(double larguraDoCorpo);
inline constexpr double kMenorCorpoComPainel = 860;
// The text up to the first space.
QString primeiroNome(const QString& nome);
// The "@" before `cursor` in `texto` and the candidates whose name contains what follows it.
std::optional<SugestoesDeMencao> sugestoesDeMencao(const QString& texto, qsizetype cursor,
                                                   const QList<CandidatoDeMencao>& candidatos);
// A task's title from a message's text: up to its first line break.
QString tituloDaTarefa(const QString& texto);
// The quick reactions of the message menu, in order.
QStringList reacoesRapidas();
// Stops and releases a recorder and deletes its file; every step runs whatever the one before.
QCoro::Task<> _descartar(std::shared_ptr<GravadorDeAudio> gravador, QString arquivo);

inline constexpr qint64 kMaiorAnexo = 4LL * 1024 * 1024;
// The answer's head, and then each piece of its body, must come within this long.
inline constexpr qint64 kPrazoDoAnexoMs = 30'000;

// Only the server's own ids are fetched: exactly 64 lower-case hexadecimal digits.
bool idDeAnexoValido(const QString& id);
// "equipe-<id>-<name>", every character of the name other than A-Z, a-z, 0-9, ".", "_" and
// "-" turned into "_"; "anexo" for a missing name.
QString nomeDoAnexoMaterializado(const Json& anexo);
// This home's own folder of downloaded room attachments (0700, under the private run folder),
// made when missing. Throws std::runtime_error when it cannot be had safely.
QString pastaDosAnexos();
// Removes every downloaded room attachment of this home (at sign-out: they belong to that
// account); another home's are left alone.
void apagarAnexosMaterializados();

// Downloads the attachment into its file and answers the path. None without a credential, a
// signed-in account or a valid id, and when the account or its local generation changed on
// the way (then no file is written). Fails with ErroDeEstado "anexo" for a status other than
// 200 or a declared length past the cap, "tamanho" for a body past it, and with the time-out
// text when the head or a piece is late. The file is replaced in one step, so two downloads
// of one attachment never mix. The local account's generation is read from `loja` at each
// check.
QCoro::Task<std::optional<QString>> materializarAnexoDaEquipe(StoreDoProcesso& loja, Json anexo,
                                                              std::optional<EquipeApi::Credencial> credencial,
                                                              QString salaId);

} // namespace sala_page
