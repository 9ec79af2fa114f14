#pragma once

// The team server's one door and the team access state. Every team request goes to the
// account server's base URL followed by "/zu/equipe" and its path, with the signed-in
// account's key, through one shared HTTP client, and is refused when the account changed
// while it ran. Beside it, the team state: whether teams are offered to the account, whether
// it may create one, its teams as the server lists them, its pending invitations and the team
// the person picked.

#include "core/base/json.h"
#include "core/portas/contexto_da_conta_api.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QPair>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class CancelamentoDaResposta;
class Store;
namespace relogio {
class Temporizador;
}

// The query of a team request, in the order given.
using ConsultaDaEquipe = QList<QPair<QString, QString>>;

class EquipeApi {
public:
    EquipeApi() = delete;

    static constexpr qint64 kPrazoPadraoMs = 20'000;
    // The most a team answer may hold (a room's history with its messages).
    static constexpr qint64 kTetoDaResposta = 32LL * 1024 * 1024;

    // What a team request goes with: the sync provider's base URL and that profile's key.
    struct Credencial {
        QString baseUrl;
        QString chave;
        bool operator==(const Credencial&) const = default;
    };

    // The address of a team path (it begins with "/"): the base without blanks and trailing
    // "/", then "/zu/equipe" and the path.
    static QString endereco(const QString& baseUrl, const QString& caminho);

    // Sends one request within `prazoMs` (the whole exchange) and answers the decoded JSON:
    // an object as it came, an empty body as an empty object, any other value as
    // {"data": value}. A given query replaces the path's own. Throws ErroDeEstado without a
    // signed-in account ("Entre na sua conta Lumora para usar a Equipe.", said as it stands)
    // and when the account changed before or after the wait; LlmException for statuses of 400
    // and above (409 with "Isso mudou em outro aparelho agora há pouco. Tente de novo."), for
    // the time limit ("O servidor demorou demais para responder. Tente sincronizar
    // novamente.", no status) and for connection failures; std::invalid_argument for a path
    // that does not begin with "/" or climbs out of the team family ("." or ".." segments,
    // plain or percent-encoded, a backslash, a fragment or a control character).
    // `cancelamento`, when given, is the caller's own: cancelling it aborts this request (its
    // connection goes back to the shared client at once, not when the server answers).
    static QCoro::Task<Json> pedir(QByteArray metodo, QString caminho,
                                   std::optional<Json> corpo = std::nullopt, qint64 prazoMs = kPrazoPadraoMs,
                                   std::optional<ConsultaDaEquipe> query = std::nullopt,
                                   std::shared_ptr<CancelamentoDaResposta> cancelamento = nullptr);

    // The credential of the signed-in account, or none when nobody is signed in, there is no
    // sync provider, its key is empty, or the account changed while the key was read. The key
    // is kept with the account context it was read under and read again only when that
    // context changed. A vault that cannot be read raises CofreIndisponivel.
    static QCoro::Task<std::optional<Credencial>> credencial();
    // The kept credential while its account context is still current; never reads the vault.
    static std::optional<Credencial> credencialEmCache();
    // Forgets the team client: every context captured before is stale (a request in flight
    // fails with the account-changed error), the kept key goes and the shared client closes
    // (its requests in flight are aborted).
    static void esquecer();

    // The address of a room attachment: the base without blanks and trailing "/", then
    // "/zu/equipe/sala/<sala>/anexo" with the one query parameter "id" set to `anexo`.
    static QString enderecoDoAnexo(const QString& baseUrl, const QString& sala, const QString& anexo);

    // The one sentence shown for a team failure: the server's "message" (trimmed) when it sent
    // one, else the error's own text; a state error's message as it stands; anything else
    // "Não consegui falar com o servidor agora. Tente de novo.".
    static QString textoDoErro(const std::exception& falha);

    // The guard every team request captures and checks.
    static ContextoDaContaApi& contexto();
    // How many shared clients were made since the start (the shared client is reused).
    static int clientesCriadosParaTeste();
};

// One team of the account, from one element of "/acesso"'s "equipes".
struct ResumoEquipe {
    QString id;
    QString nome;
    // "dono", "admin" or "membro".
    QString papel = QStringLiteral("membro");
    qint64 membros = 0;
    bool ativa = true;
    qint64 naoLidas = 0;
    // The photo's path on the team server.
    QString foto;
    QString cor;
    QString descricao;
    qint64 online = 0;
    // Action ("cria_canal", "cria_grupo", "compartilha") to "todos" or "admins".
    QMap<QString, QString> permissoes;

    // Absent or null keys take the defaults above; a text takes the text form of any value;
    // a whole number truncates any JSON number toward zero. A number field of another type,
    // or "permissoes" that is not an object, throws json::ErroDeFormato.
    static ResumoEquipe deJson(const Json& j);
    bool souAdmin() const;
    // Owners and admins may do everything; otherwise the action's setting must be "todos"
    // ("cria_canal" is "admins" and every other action "todos" when unset).
    bool pode(const QString& acao) const;
    bool operator==(const ResumoEquipe&) const = default;
};

// An invitation waiting for an answer.
struct ConviteEquipe {
    QString id;
    QString equipeNome;
    QString convidadoPor;
    QString token;

    static ConviteEquipe deJson(const Json& j);
    bool operator==(const ConviteEquipe&) const = default;
};

// The team access state. Started once after the main window's first frame; from then on it
// follows the signed-in account (signing out empties it and forgets the team client; signing in
// or switching loads "/acesso") and reloads every 180 s. The picked team survives signing out
// through the preference "equipe_ativa".
class EquipeEstado : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kRecargaMs = 180'000;

    // The application's one is the root's (`servicos::equipeEstado()`), handed down to the
    // screens; tests make their own or use the root's. `loja`: the settings store the picked
    // team is kept in, taken when used (a test opens a new one under the state).
    explicit EquipeEstado(std::function<Store&()> loja, QObject* pai = nullptr)
        : QObject(pai), _loja(std::move(loja)) {}
    // Stops the reload and the account listener, which would call back into it.
    ~EquipeEstado() override;

    bool visivel() const { return _visivel; }
    bool podeCriar() const { return _podeCriar; }
    const QList<ResumoEquipe>& equipes() const { return _equipes; }
    const QList<ConviteEquipe>& convites() const { return _convites; }
    const std::optional<QString>& ativaId() const { return _ativaId; }

    // Only the first call acts: listens to the account, starts the 180 s reload and looks at
    // the account at once.
    void ligar();
    bool ligado() const { return _ligado; }
    // Reads "/acesso" (nothing when nobody is signed in). Every failure is swallowed: the
    // state stays as it was and nobody is told; the next reload or account change tries again.
    QCoro::Task<> carregar();
    // Records the picked team (told at once) and stores it; a failed write is ignored.
    QCoro::Task<> escolher(QString id);
    // The team with the picked id, else the first team; none without teams.
    std::optional<ResumoEquipe> ativa() const;
    // Unread messages of every team plus the pending invitations.
    qint64 naoLidas() const;
    // Forgets the team client and empties the state (the picked team stays).
    void limpar();
    // Stops the reload and the account listener.
    void dispose();

    // Screens' tests: the teams as if the server had listed them, announced.
    void definirParaTeste(QList<ResumoEquipe> equipes, QList<ConviteEquipe> convites = {},
                          bool visivel = true);
    bool recargaAtivaParaTeste() const;

Q_SIGNALS:
    void mudou();

private:
    void _contaMudou();

    std::function<Store&()> _loja;
    bool _visivel = false;
    bool _podeCriar = false;
    QList<ResumoEquipe> _equipes;
    QList<ConviteEquipe> _convites;
    std::optional<QString> _ativaId;
    std::optional<QString> _ultimaConta;
    std::unique_ptr<relogio::Temporizador> _recarga;
    QMetaObject::Connection _ouvinteDaConta;
    bool _ligado = false;
};
