#include "core/turno/extrator_remoto.h"

#include "core/app_state/app_state.h"
#include "core/rede/transport_http.h"
#include "sync/zu_sync.h"

#include <QNetworkAccessManager>

using namespace Qt::StringLiterals;

namespace ExtratorRemoto {

namespace {

QString extensaoDaImagem(const QString& mime) {
    if (mime == u"image/png") return u"png"_s;
    if (mime == u"image/webp") return u"webp"_s;
    if (mime == u"image/gif") return u"gif"_s;
    return u"jpg"_s;
}

LeituraDoc motivo(const QString& texto) {
    return {QString(), texto};
}

// One POST to "/zu/extrair"; an attachment asks the server to keep the image ("modo": "anexo").
QCoro::Task<LeituraDoc> pedir(AppState& estado, QByteArray bytes, QString mime, bool anexo) {
    const auto casa = estado.provedorDaCasa();
    if (!casa) co_return motivo(u"sem conta para ler no servidor"_s);
    const qint64 geracao = Store::instance().geracaoContaLocal();
    const QString chave = co_await estado.keyOf(casa->id);
    if (chave.isEmpty()) co_return motivo(u"sem conta para ler no servidor"_s);
    if (Store::instance().geracaoContaLocal() != geracao)
        co_return motivo(u"conta alterada durante a leitura"_s);

    QString base = casa->baseUrl.trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    Json corpo{{"nome", json::js(u"imagem."_s + extensaoDaImagem(mime))},
               {"arquivo", std::string(bytes.toBase64().constData())}};
    if (anexo) corpo["modo"] = "anexo";
    transport::PedidoHttp pedido(QUrl(base + u"/zu/extrair"_s), "POST");
    pedido.definirCabecalho("Content-Type", "application/json");
    pedido.definirCabecalho("Authorization", "Bearer " + chave.toUtf8());
    pedido.corpo = json::bytes(corpo);

    std::pair<int, QByteArray> resposta;
    try {
        auto cliente = transport::newClient();
        resposta = co_await zu_sync::pedirComLimite(*cliente, std::move(pedido),
                                                    anexo ? kLimiteDoAnexoMs : kLimiteDoOcrMs, u"tempo"_s);
    } catch (...) {
        co_return motivo(u"não consegui falar com o servidor"_s);
    }
    const auto& [status, bytesDaResposta] = resposta;
    if (status == 401 || status == 403) co_return motivo(u"sua conta não tem acesso à leitura no servidor"_s);
    if (status > 399) co_return motivo(u"o servidor não conseguiu ler este arquivo"_s);

    const auto lido = json::tentarLer(bytesDaResposta);
    const Json* ok = lido && lido->is_object() ? json::campo(*lido, "ok") : nullptr;
    const Json* texto = lido && lido->is_object() ? json::campo(*lido, anexo ? "marca" : "texto") : nullptr;
    if (ok && ok->is_boolean() && ok->get<bool>() && texto && texto->is_string()) {
        const QString t = json::qs(*texto).trimmed();
        if (anexo ? t.contains(u"anexo:") : !t.isEmpty()) co_return LeituraDoc{t, std::nullopt};
    }
    co_return motivo(anexo ? u"o servidor não guardou o anexo"_s : QString::fromUtf16(kSemTextoNaImagem));
}

} // namespace

bool disponivel(const AppState& estado) {
    return estado.provedorDaCasa().has_value();
}

QCoro::Task<LeituraDoc> lerImagem(AppState& estado, QByteArray bytes, QString mime) {
    co_return co_await pedir(estado, std::move(bytes), std::move(mime), false);
}

QCoro::Task<LeituraDoc> guardarAnexo(AppState& estado, QByteArray bytes, QString mime) {
    co_return co_await pedir(estado, std::move(bytes), std::move(mime), true);
}

} // namespace ExtratorRemoto
