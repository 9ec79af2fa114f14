#pragma once

// Small public images from the internet for notice senders whose picture is a web
// address (a visitor's photo, a provider's logo). Strict by design: https on port 443
// only, no user information, no fragment, no redirects, every resolved address public,
// a connection pinned to the checked address, 131,072 bytes at most, 1 s to resolve,
// 3 s to connect, 5 s in all. Every refusal or failure gives none.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class ImagensPublicasDosAvisos {
public:
    static QCoro::Task<std::optional<QByteArray>> baixar(QString endereco);
    static bool publico(const QHostAddress& endereco);

    // One https GET straight to a checked public address (the socket pinned to it): the
    // path of every download whose address the app did not choose. A 200 must carry an
    // image type (any type with `qualquerTipo`) within `maiorCorpo`; a redirection comes
    // back with its location, unread and unfollowed; another status outside 300..399 comes
    // back with its head only (no body is read); any refusal or failure gives none.
    struct Limites {
        qint64 maiorCorpo = 131'072;
        qint64 prazoResolverMs = 1'000;
        qint64 prazoConectarMs = 3'000;
        qint64 prazoTotalMs = 5'000;
        bool qualquerPorta = false;
        bool qualquerTipo = false;
    };
    struct RespostaFixada {
        int status = 0;
        QByteArray tipo; // lower-case, without parameters
        QByteArray local;
        QByteArray corpo;
    };
    static QCoro::Task<std::optional<RespostaFixada>> buscarFixado(QUrl url, Limites limites);
    // Empties the cache; downloads under way are not cached.
    static void limpar();

    // Where tests step in: the name resolution, the address the socket really reaches
    // (after every check was made on the resolved one) and extra trusted authorities.
    struct Rede {
        std::function<QCoro::Task<QList<QHostAddress>>(QString host)> resolver;
        std::function<QPair<QHostAddress, quint16>(QHostAddress endereco, quint16 porta)> desviar;
        QList<QSslCertificate> autoridades;
    };
    // Test-only; a default Rede restores the system's.
    static void definirRedeParaTeste(Rede rede);
    static int tamanhoDoCacheParaTeste();
    // Test-only: how many connections were attempted since the last call.
    static int conexoesTentadasParaTeste();
};
