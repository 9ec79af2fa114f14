#include "core/ferramentas/leitor_de_pagina.h"

#include "core/avisos/imagem_publica_aviso.h"
#include "core/base/relogio.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>
#include <QtConcurrent>

using namespace Qt::StringLiterals;

namespace {

LeitorDePagina::Rede& rede() {
    static LeitorDePagina::Rede r;
    return r;
}

QString naoConferida(const QString& motivo) {
    return motivo + u" O conteúdo não foi conferido."_s;
}

struct Resposta {
    int status = 0;
    QUrl local;
    QByteArray tipo;
    QByteArray corpo;
    bool grandeDemais = false;
    QString erro;
};

QCoro::Task<Resposta> buscar(QUrl url) {
    const QString host = url.host();
    auto resolver = [host]() -> QList<QHostAddress> {
        if (rede().resolver) return rede().resolver(host);
        return QHostInfo::fromName(host).addresses();
    };
    const QList<QHostAddress> enderecos = co_await QtConcurrent::run(resolver);
    if (enderecos.isEmpty()) throw FalhaLeituraPagina(naoConferida(u"Não encontrei o site "_s + host + u'.'));
    for (const QHostAddress& e : enderecos)
        if (!CercaDePagina::enderecoPublico(e))
            throw FalhaLeituraPagina(u"Não abro endereços da rede interna."_s);

    const quint16 portaPedida = quint16(url.port(url.scheme() == u"https"_s ? 443 : 80));
    QUrl alvo = url;
    QNetworkRequest pedido;
    if (url.scheme() == u"http"_s) {
        // Plain http goes to the address that was checked, never to a second lookup.
        auto [endereco, porta] = rede().desviar ? rede().desviar(enderecos.first(), portaPedida)
                                                : std::pair{enderecos.first(), portaPedida};
        alvo.setHost(endereco.toString());
        alvo.setPort(porta);
        pedido.setRawHeader("Host", url.port(-1) < 0 ? host.toUtf8()
                                                     : (host + u':' + QString::number(portaPedida)).toUtf8());
    }
    pedido.setUrl(alvo);
    pedido.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    pedido.setRawHeader("User-Agent", "Lumora");
    QNetworkAccessManager rede;
    QPointer<QNetworkReply> resposta = rede.get(pedido);
    Resposta r;
    QObject::connect(resposta, &QNetworkReply::readyRead, resposta, [&r, resposta] {
        if (!resposta || r.grandeDemais) return;
        r.corpo += resposta->readAll();
        if (r.corpo.size() > LeitorDePagina::kMaiorCorpo) {
            r.grandeDemais = true;
            resposta->abort();
        }
    });
    relogio::Temporizador prazo;
    QObject::connect(&prazo, &relogio::Temporizador::disparou, resposta, [resposta] {
        if (resposta) resposta->abort();
    });
    prazo.iniciar(30'000);
    co_await qCoro(resposta.data()).waitForFinished();
    if (!resposta) co_return r;
    r.corpo += resposta->readAll();
    if (r.corpo.size() > LeitorDePagina::kMaiorCorpo) r.grandeDemais = true;
    r.status = resposta->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.local = url.resolved(resposta->header(QNetworkRequest::LocationHeader).toUrl());
    r.tipo = resposta->header(QNetworkRequest::ContentTypeHeader).toByteArray().toLower();
    if (resposta->error() != QNetworkReply::NoError && r.status == 0 && !r.grandeDemais)
        r.erro = resposta->errorString();
    resposta->deleteLater();
    co_return r;
}

} // namespace

namespace CercaDePagina {

std::optional<QString> recusa(const QString& endereco) {
    const QUrl url(endereco.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return u"Endereço inválido. Use algo como "_s + u"https://www.exemplo.com.br/pagina"_s;
    const QString esquema = url.scheme().toLower();
    if (esquema != u"https"_s && esquema != u"http"_s)
        return u"Só abro endereços https (ou http). Este é "_s + u'"' + esquema + u"\"."_s;
    const QString host = url.host().toLower();
    if (host == u"localhost"_s || host.endsWith(u".local"_s) || host.endsWith(u".internal"_s) ||
        host.endsWith(u".localhost"_s))
        return u"Não abro endereços da rede interna."_s;
    static const QRegularExpression ipv4(u"^\\d{1,3}(\\.\\d{1,3}){3}$"_s);
    if (ipv4.match(host).hasMatch() || host.contains(u':'))
        return u"Não abro endereços de IP direto, só nomes de site."_s;
    static const QRegularExpression privadas(
        u"^(10\\.|127\\.|169\\.254\\.|192\\.168\\.|172\\.(1[6-9]|2\\d|3[01])\\.|0\\.)"_s);
    if (privadas.match(host).hasMatch()) return u"Não abro endereços da rede interna."_s;
    return std::nullopt;
}

bool enderecoPublico(const QHostAddress& endereco) {
    return ImagensPublicasDosAvisos::publico(endereco);
}

} // namespace CercaDePagina

namespace LeitorDePagina {

QString texto(const QString& html) {
    QString t = html;
    static const QRegularExpression fora(
        u"<(script|style|noscript)\\b[^>]*>[\\s\\S]*?</\\1\\s*>|<!--[\\s\\S]*?-->"_s,
        QRegularExpression::CaseInsensitiveOption);
    t.replace(fora, QString());
    static const QRegularExpression fimDeBloco(
        u"<\\s*(br|/p|/div|/li|/h[1-6]|/tr|/section|/article|/header|/footer|/blockquote|/pre|/ul|/ol|/table)\\b[^>]*>"_s,
        QRegularExpression::CaseInsensitiveOption);
    t.replace(fimDeBloco, u"\n"_s);
    static const QRegularExpression marca(u"<[^>]*>"_s);
    t.replace(marca, QString());
    static const QList<std::pair<QString, QString>> entidades = {
        {u"&nbsp;"_s, u" "_s}, {u"&lt;"_s, u"<"_s},   {u"&gt;"_s, u">"_s}, {u"&quot;"_s, u"\""_s},
        {u"&#39;"_s, u"'"_s},  {u"&apos;"_s, u"'"_s}, {u"&amp;"_s, u"&"_s}};
    for (const auto& [de, para] : entidades)
        t.replace(de, para);
    static const QRegularExpression brancos(u"[ \\t\\r\\f\\v]+"_s);
    t.replace(brancos, u" "_s);
    static const QRegularExpression linhasVazias(u"\\n\\s*\\n(\\s*\\n)+"_s);
    t.replace(u"\n "_s, u"\n"_s);
    t.replace(linhasVazias, u"\n\n"_s);
    t = t.trimmed();
    if (t.size() > kMaiorTexto)
        t = t.left(kMaiorTexto) + u"\n\n[...página cortada aqui: ela é maior que o que cabe numa resposta]"_s;
    return t;
}

QCoro::Task<QString> ler(QString endereco) {
    if (const auto r = CercaDePagina::recusa(endereco)) throw FalhaLeituraPagina(*r);
    QUrl url(endereco.trimmed());
    if (!url.userInfo().isEmpty()) throw FalhaLeituraPagina(u"Não abro endereços da rede interna."_s);
    for (int salto = 0;; ++salto) {
        const Resposta r = co_await buscar(url);
        if (r.grandeDemais)
            throw FalhaLeituraPagina(u"A fonte ultrapassa o limite de 2 MB. O conteúdo não foi conferido."_s);
        if (!r.erro.isEmpty())
            throw FalhaLeituraPagina(naoConferida(u"Não consegui abrir a página: "_s + r.erro + u'.'));
        if (r.status >= 300 && r.status < 400 && r.local.isValid()) {
            if (salto >= 1)
                throw FalhaLeituraPagina(naoConferida(u"A página redirecionou mais de uma vez."_s));
            if (const auto recusada = CercaDePagina::recusa(r.local.toString()))
                throw FalhaLeituraPagina(*recusada);
            url = r.local;
            continue;
        }
        if (r.status != 200)
            throw FalhaLeituraPagina(
                naoConferida(u"A página respondeu HTTP "_s + QString::number(r.status) + u'.'));
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString corpo = utf8(r.corpo);
        co_return r.tipo.contains("html") || r.tipo.isEmpty() ? texto(corpo) : corpo.trimmed();
    }
}

void _definirRedeParaTeste(Rede r) {
    rede() = std::move(r);
}

} // namespace LeitorDePagina
