#pragma once

// Previews of web pages for links: the account server answers the title, description,
// picture and icon of an address; the answers are kept in a small cache for the process
// (an address whose fetch gave nothing is asked again next time). Interface thread only.

#include "core/base/json.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

#include <QCoro/QCoroTask>

struct PreviaDeLink {
    QString endereco;
    QString host;
    QString titulo;
    QString descricao;
    QString nomeDoSite;
    std::optional<QByteArray> imagem;
    std::optional<QByteArray> icone;

    // A title, a description or a picture.
    bool rica() const;
    // From the server's answer ("host", "title", "description", "site_name", "image" and
    // "icon", the last two as data addresses) for the requested address.
    static PreviaDeLink doJson(const Json& resposta, const QString& endereco);
    // The bytes of a "data:image/…" address (Base64 or percent-encoded), none otherwise.
    static std::optional<QByteArray> bytesDeDataUrl(const QString& texto);
};

class PreviasDeLink : public QObject {
    Q_OBJECT
public:
    static constexpr int maximoDeEntradas = 200;
    static constexpr qint64 limiteMs = 8'000;

    // The program's cache is the root's, handed down; screens take it from servicos.h.

    struct Entrada {
        bool pendente = true;
        std::optional<PreviaDeLink> previa;
    };
    // The address's entry; an address not in the cache starts its fetch (the oldest entry
    // leaves when 200 are kept).
    Entrada buscar(const QString& endereco);
    std::optional<Entrada> emCache(const QString& endereco) const;
    qsizetype tamanho() const { return _ordem.size(); }

    // One fetch through the account server with the account's key; none on any failure
    // or without a signed-in account.
    static QCoro::Task<std::optional<PreviaDeLink>> buscarAgoraParaTeste(QString endereco);

Q_SIGNALS:
    // The fetch of an address ended (with a preview or without one).
    void chegou(const QString& endereco);

private:
    QCoro::Task<> _buscar(QString endereco);
    QList<QString> _ordem;
    QHash<QString, Entrada> _entradas;
};
