#pragma once

// The team room page's state: one long poll of "/sala/<id>" that loads the room's history and
// then follows it live, the merge of every answer into the messages by id, the unread marker
// of the first load, who is typing, the seen report, and the placeholders of this desktop's
// own sends until the server's copy takes their place. An AI room is not followed here: it is
// handed over once to the shared AI chat. Everything runs on the interface thread; an answer
// that arrives after the page closed, or for another account, is dropped.

#include "core/base/json.h"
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

// The media of a conversation: image attachments, other attachments and the links of its
// texts, newest first.
struct MidiasDaConversa {
    QList<Json> imagens;
    QList<Json> arquivos;
    QStringList links;

    int total() const { return int(imagens.size() + arquivos.size() + links.size()); }
    // The http(s) address pattern of the texts.
    static const QRegularExpression& _link();
    // (attachments, text) pairs, oldest first.
    static MidiasDaConversa de(const QList<std::pair<QList<Json>, QString>>& itens);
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

    SalaPage(QString salaId, QString equipeId, CaixaDaEquipe& caixa, QObject* pai = nullptr);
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

    // Sends a text message: a placeholder "enviando" at once, then "enviado" with the server
    // id, or "falhou" with its body kept for a resend. Blank text sends nothing.
    QCoro::Task<> enviar(QString texto);
    // Sends a failed placeholder again under the same client id.
    QCoro::Task<> reenviar(QString cid);

    // One immediate read (no wait on the server); none on any failure.
    QCoro::Task<std::optional<Json>> _recarregarSala();
    // Merges one room answer.
    void _aplicar(const Json& resposta);
    bool _vistaAtual() const;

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
    int _falhas = 0;
    std::optional<QString> _erro;
    Json _sala = Json::object();
    qint64 _seq = 0;
    qint64 _naoLidas = 0;
    std::optional<QString> _primeiraNaoLida;
    qint64 _ultimaVista = 0;
    QHash<QString, MensagemDaSala> _mensagens;
    QMap<QString, MensagemDaSala> _pendentes; // by client id
    QMap<QString, Json> _leituras;
    QList<Json> _presenca;
    QMap<QString, qint64> _vistas;
    QStringList _recursos;
    std::unique_ptr<relogio::Temporizador> _timerDaPresenca;
    QString _contaDaVista;
    qint64 _geracaoDaVista = 0;
};

// A room attachment on this computer: downloaded with the team credential into the private
// folder of room attachments, for the media viewer and the file menu.
namespace sala_page {

inline constexpr qint64 kMaiorAnexo = 4LL * 1024 * 1024;
// The answer's head, and then each piece of its body, must come within this long.
inline constexpr qint64 kPrazoDoAnexoMs = 30'000;

// Only the server's own ids are fetched: exactly 64 lower-case hexadecimal digits.
bool idDeAnexoValido(const QString& id);
// "equipe-<id>-<name>", every character of the name other than A-Z, a-z, 0-9, ".", "_" and
// "-" turned into "_"; "anexo" for a missing name.
QString nomeDoAnexoMaterializado(const Json& anexo);
// This user's own folder of downloaded room attachments (0700, under the private run folder),
// made when missing. Throws std::runtime_error when it cannot be had safely.
QString pastaDosAnexos();
// Removes every downloaded room attachment (at sign-out: they belong to that account).
void apagarAnexosMaterializados();

// Downloads the attachment into its file and answers the path. None without a credential, a
// signed-in account or a valid id, and when the account or its local generation changed on
// the way (then no file is written). Fails with ErroDeEstado "anexo" for a status other than
// 200 or a declared length past the cap, "tamanho" for a body past it, and with the time-out
// text when the head or a piece is late. The file is replaced in one step, so two downloads
// of one attachment never mix.
QCoro::Task<std::optional<QString>>
materializarAnexoDaEquipe(Json anexo, std::optional<EquipeApi::Credencial> credencial, QString salaId);

} // namespace sala_page
