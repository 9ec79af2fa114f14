#include "core/loja_plugins/loja_plugins.h"

#include "core/rede/transport_erro.h"
#include "core/rede/transport_http.h"
#include "core/registros/presets.h"

#include <QNetworkAccessManager>
#include <QSet>
#include <QUrl>

using namespace Qt::StringLiterals;

QString LojaPlugins::catalogoDaCasa() {
    return u"https://api."_s + presets::dominioDaCasa() + u"/plugins/catalogo.json"_s;
}

QCoro::Task<QString> LojaPlugins::_baixar(QString endereco) {
    const QUrl url(endereco, QUrl::StrictMode);
    if (url.scheme().toLower() != u"https") throw ErroDaLoja(u"A loja só aceita endereços HTTPS."_s);
    // A client of its own for every call, closed whatever happens.
    std::unique_ptr<QNetworkAccessManager> cliente = transport::newClient();
    transport::PedidoHttp pedido(url, "GET");
    pedido.limiteConexaoMs = kLimiteDaConexaoMs;
    pedido.limiteCabecalhoMs = 30'000;
    std::unique_ptr<transport::RespostaHttp> resposta;
    QByteArray corpo;
    try {
        resposta = co_await transport::sendOrThrow(*cliente, std::move(pedido));
        if (resposta->status() != 200)
            throw ErroDaLoja(u"O catálogo respondeu "_s + QString::number(resposta->status()) + u"."_s);
        QCORO_FOREACH(const QByteArray& pedaco, resposta->pedacos()) {
            corpo += pedaco;
            if (corpo.size() > kTetoDoCorpo) throw ErroDaLoja(u"O arquivo passou do tamanho aceito."_s);
        }
    } catch (const LlmException& e) {
        // A socket that failed to connect or read: the system's own words. Time-outs and TLS
        // failures go on as they are.
        if (e.motivoDoSocket) throw ErroDaLoja(u"Não consegui alcançar a loja: "_s + *e.motivoDoSocket);
        throw;
    }
    co_return QString::fromUtf8(corpo);
}

QList<ItemDaLoja> LojaPlugins::lerCatalogo(const QString& texto) {
    Json raiz = json::ler(texto);
    if (raiz.is_object()) {
        const auto it = raiz.find("plugins");
        raiz = it == raiz.end() ? Json() : Json(*it);
    }
    if (!raiz.is_array()) throw ErroDaLoja(u"O catálogo precisa ser uma lista de plugins."_s);
    QList<ItemDaLoja> itens;
    QSet<QString> ids;
    for (const Json& entrada : raiz) {
        if (!entrada.is_object()) continue;
        const auto m = entrada.find("manifesto");
        if (m == entrada.end() || !m->is_object()) continue;
        ManifestoPluginLumora manifesto;
        try {
            manifesto = ManifestoPluginLumora::fromJson(*m);
        } catch (const json::ErroDeFormato&) {
            continue; // a manifest the reader refuses is not offered
        }
        if (manifesto.autor.trimmed().isEmpty() || ids.contains(manifesto.id)) continue;
        ids.insert(manifesto.id);
        itens << ItemDaLoja{std::move(manifesto)};
    }
    return itens;
}

QCoro::Task<QList<ItemDaLoja>> LojaPlugins::catalogo(QString fonte) {
    const QUrl url(fonte, QUrl::StrictMode);
    if (!url.isValid()) throw json::ErroDeFormato("Endereço de catálogo inválido.");
    const QString texto = co_await _baixar(fonte);
    co_return lerCatalogo(texto);
}

QCoro::Task<ManifestoPluginLumora> LojaPlugins::manifestoDeUrl(QString texto) {
    const QUrl url(texto.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != u"https" || url.host().isEmpty())
        throw ErroDaLoja(u"Informe um endereço HTTPS de manifesto."_s);
    const QString corpo = co_await _baixar(url.toString());
    const auto lido = json::tentarLer(corpo);
    if (!lido || !lido->is_object()) throw ErroDaLoja(u"O manifesto precisa ser um objeto JSON."_s);
    ManifestoPluginLumora m = ManifestoPluginLumora::fromJson(*lido);
    if (m.autor.trimmed().isEmpty()) throw ErroDaLoja(u"Manifesto sem autor não é instalável."_s);
    co_return m;
}
