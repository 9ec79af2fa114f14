#pragma once

// Social sign-in on the account server: the provider's consent page opens in the
// user's browser, the server is polled until the authorisation is done, and the
// resulting credential ({"state", "poll_key"}) signs in or links the provider.

#include "core/base/json.h"
#include "sync/zu_sync.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <exception>
#include <functional>
#include <optional>

class ErroLoginSocial : public std::exception {
public:
    ErroLoginSocial(QString kind, QString message, Json details = Json::object());
    const char* what() const noexcept override { return _utf8.constData(); }

    // The server's e-mail, already masked by it.
    QString emailMascarado() const;
    // The sign-in methods the server already knows for that e-mail.
    QStringList metodos() const;

    QString kind;
    QString message;
    Json details;

private:
    QByteArray _utf8;
};

// {"state", "poll_key"}
using CredencialSocial = QMap<QString, QString>;

struct OpcoesDeEntrada {
    bool criar = false;
    bool aceitou = false;
    QString senha;
    QString codigo;
    bool enviarCodigo = false;
};

class LoginSocial {
public:
    static constexpr qint64 kLimiteMs = 30'000;
    static constexpr qint64 kIntervaloMs = 2'000;
    static constexpr qint64 kPrazoMs = 540'000;

    // Opens a URL in the user's browser; tests put a fake here.
    static std::function<bool(const QUrl&)>& abrirNavegador();

    static QString _base(const QString& base);
    static QString nomeDoProvedor(const QString& provider);

    // None when the server only sent a code ("codigo_enviado").
    static QCoro::Task<std::optional<ZuSessao>> entrar(QString base, CredencialSocial credencial,
                                                       OpcoesDeEntrada opcoes = {});
    static QCoro::Task<CredencialSocial> credencial(QString base, QString provider,
                                                    QString purpose = QStringLiteral("login"));
    static QCoro::Task<CredencialSocial> pelonavegador(QString base, QString provider, QString purpose);
    static QCoro::Task<QString> _estado(QString base, CredencialSocial credencial);
    [[noreturn]] static void apple();
    static QCoro::Task<Json> vinculos(QString base, QString apiKey);
    static QCoro::Task<Json> vincular(QString base, QString apiKey, CredencialSocial credencial);
    static QCoro::Task<Json> desvincular(QString base, QString apiKey, QString provider);

private:
    static QCoro::Task<Json> _post(QString base, QString caminho, Json corpo, QString apiKey = {},
                                   QByteArray method = "POST");
};
