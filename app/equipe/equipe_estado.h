#pragma once

// The team server's one door. Every team request goes to the account server's base URL
// followed by "/zu/equipe" and its path, with the signed-in account's key, and is dropped
// when the account changed while it ran. Beside it, the team state: the signed-in account's
// teams as the server lists them.
//
// Not yet: the team list only: no visibility, creation right, invitations or active team.

#include "core/base/json.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

class EquipeApi {
public:
    // The address of a team path (it begins with "/"): the base without blanks and trailing
    // "/", then "/zu/equipe" and the path.
    static QString endereco(const QString& baseUrl, const QString& caminho);

    // Sends one request within `prazoMs` and answers the decoded JSON: an object as it
    // came, an empty body as an empty object, any other value as {"data": value}. Throws
    // without a signed-in account ("Entre na sua conta Lumora para usar a Equipe."), when
    // the account changed meanwhile, and on HTTP and connection failures.
    static QCoro::Task<Json> pedir(QByteArray metodo, QString caminho,
                                   std::optional<Json> corpo = std::nullopt, qint64 prazoMs = 20'000);

    // What a team request goes with: the sync provider's base URL and that profile's key.
    struct Credencial {
        QString baseUrl;
        QString chave;
    };
    // The credential of the signed-in account, or none when nobody is signed in, there is no
    // sync provider, its key is empty, or the account changed while the key was read.
    // (Read each time: no credential is kept.)
    static QCoro::Task<std::optional<Credencial>> credencial();

    // The address of a room attachment: the base without blanks and trailing "/", then
    // "/zu/equipe/sala/<sala>/anexo" with the one query parameter "id" set to `anexo`.
    static QString enderecoDoAnexo(const QString& baseUrl, const QString& sala, const QString& anexo);
};

// One of the account's teams, as "/acesso" lists it.
struct ResumoEquipe {
    QString id;
    QString nome;
    // From one element of the list: "id" and "nome" when they are texts, else empty.
    static ResumoEquipe deJson(const Json& j);
    bool operator==(const ResumoEquipe&) const = default;
};

// The process-wide team state: the signed-in account's teams, in the server's order, read
// from "/acesso" when the account changes and every 180 s after; emptied when nobody is
// signed in. Holds only the team list so far (no visibility, creation right, invitations or
// active team).
class EquipeEstado : public QObject {
    Q_OBJECT
public:
    static EquipeEstado& instance();

    const QList<ResumoEquipe>& equipes() const { return _equipes; }
    // Starts the 180 s reload and follows the account at once; only the first call acts. The
    // start-up also calls contaTalvezMudou on every change of the central state.
    void ligar();
    // Another signed-in account (or none) than last time: loads its teams, or empties them.
    void contaTalvezMudou();
    // Reads "/acesso"; with nobody signed in (no account or no sync provider), does nothing. A
    // failure keeps the list as it was.
    QCoro::Task<> carregar();
    void limpar();
    void reiniciarParaTeste();
    // Screens' tests: the list as if the server had given it, announced.
    void definirParaTeste(QList<ResumoEquipe> equipes);

Q_SIGNALS:
    void mudou();

private:
    EquipeEstado() = default;
    QList<ResumoEquipe> _equipes;
    std::optional<QString> _conta;
    bool _ligado = false;
    QTimer _recarga;
    int _geracao = 0;
};
