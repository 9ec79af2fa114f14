#pragma once

// Reading a public web page as plain text, for the tool "ler_pagina". The address is
// fenced to the public internet: names of this computer or of the internal network and
// IP literals are refused by their text, a name that resolves to a non-public address is
// refused before connecting, and the request goes to the address that was checked (TLS
// still verified for the host name), never through a proxy. At most one redirect, each
// hop checked again; 2 MiB of body, 60,000 characters of text.

#include "core/documentos/leitura_pagina.h"

#include "core/rede/transport_http.h"

#include <QCoro/QCoroTask>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace CercaDePagina {

// The refusal for an address that may not be read, or none. Pure.
std::optional<QString> recusa(const QString& endereco);
// Whether an IPv4 or IPv6 address is on the public internet. Pure.
bool enderecoPublico(const QHostAddress& endereco);

// Where a checked connection goes.
struct Destino {
    QHostAddress endereco;
    quint16 porta = 0;
};
using Resolvedor = std::function<QList<QHostAddress>(QString host)>;

// Checks the address, resolves its host (at most 5 s; the system's lookup for an empty
// resolver) and answers the first address when every answer is public. Throws
// json::ErroDeFormato "page_address_refused" or "page_private_address".
QCoro::Task<Destino> conectar(QUrl url, Resolvedor resolver);

} // namespace CercaDePagina

class LeitorDePagina {
public:
    using Conector = std::function<QCoro::Task<CercaDePagina::Destino>(QUrl)>;

    // A reader whose connections go through CercaDePagina::conectar.
    explicit LeitorDePagina(QString userAgent);
    LeitorDePagina(QString userAgent, Conector conectar);

    // "ChatLumoraIA/<version> (+lumora.app)", sent by the page tool and the web search.
    static QString userAgentPadrao();

    // The page's readable text; throws FalhaLeituraPagina.
    QCoro::Task<QString> ler(QString endereco) const;

    // One GET through the connector, to the checked address, without following redirects
    // and without a proxy; the response head arrives within `limiteCabecalhoMs`. Throws
    // the connector's and the transport's failures as they are.
    struct Conexao {
        std::unique_ptr<QNetworkAccessManager> cliente;
        std::unique_ptr<transport::RespostaHttp> resposta;
    };
    QCoro::Task<Conexao> enviar(QUrl url, qint64 limiteCabecalhoMs) const;

    QString userAgent;

    // Test-only: the name lookup of the default connector, and where a checked address
    // really connects (so a loopback stand-in can play a public site). Empty functions
    // restore the system's.
    struct Rede {
        CercaDePagina::Resolvedor resolver;
        std::function<std::pair<QHostAddress, quint16>(QHostAddress, quint16)> desviar;
    };
    static void definirRedeParaTeste(Rede rede);

private:
    QCoro::Task<QString> _ler(QUrl url, int profundidade) const;
    Conector _conectar;
};
