/*
 * Sends a file or an image as base64 JSON to the house server's "/zu/extrair" and turns the answer
 * into a reading: text, or an empty text with a reason. The three public requests differ in body,
 * time limit and the function that interprets the answer; _pedir holds the shared exchange. It
 * finds the house provider, fetches the profile's key, posts, sorts out the HTTP status and hands
 * a JSON object to the interpreter. The account door is asked anew at each call, so no state is
 * kept here between requests.
 */
#include "core/turno/extrator_remoto.h"

#include "core/portas/conta_de_sync.h"
#include "core/rede/transport_http.h"
#include "data/store_cofre.h"
#include "sync/zu_sync.h"

#include <QNetworkAccessManager>

using namespace Qt::StringLiterals;

namespace ExtratorRemoto {

namespace {

// The match is exact, and whatever is not png, webp or gif is named jpg, so the server still gets
// a file name with an extension.
QString extensaoDaImagem(const QString& mime) {
    if (mime == u"image/png") return u"png"_s;
    if (mime == u"image/webp") return u"webp"_s;
    if (mime == u"image/gif") return u"gif"_s;
    return u"jpg"_s;
}

LeituraDoc motivo(const QString& texto) {
    return {QString(), texto};
}

// The trimmed text of one member when "ok" is exactly true; none otherwise.
std::optional<QString> textoSeOk(const Json& resposta, const char* membro) {
    // The boolean type is tested before get<bool>(), which throws on another type; "ok": 1 or
    // "ok": "true" therefore counts as a refusal. With "ok" true but the member missing or not a
    // string, the result is an empty text, not nullopt.
    const Json* ok = json::campo(resposta, "ok");
    if (!ok || !ok->is_boolean() || !ok->get<bool>()) return std::nullopt;
    const Json* texto = json::campo(resposta, membro);
    return texto && texto->is_string() ? json::qs(*texto).trimmed() : QString();
}

Json corpoDaImagem(const QByteArray& bytes, const QString& mime) {
    return Json{{"nome", json::js(u"imagem."_s + extensaoDaImagem(mime))},
                {"arquivo", std::string(bytes.toBase64().constData())}};
}

LeituraDoc lidoOuMotivo(const Json& resposta, const QString& semTexto) {
    const std::optional<QString> t = textoSeOk(resposta, "texto");
    // A refusal and an empty text give the same reason, so a reading without a reason has some
    // text in it.
    if (!t || t->isEmpty()) return motivo(semTexto);
    return LeituraDoc{*t, std::nullopt};
}

// The local account's generation as the account door tells it at the call.
qint64 geracaoDaConta() {
    const app_state::ContaDeSync* conta = app_state::contaDeSync();
    return conta ? conta->geracaoDaContaLocal() : 0;
}

} // namespace

QCoro::Task<LeituraDoc> _pedir(Json corpo, Interprete interpretar, qint64 prazo) {
    const qint64 geracao = geracaoDaConta();
    app_state::ContaDeSync* conta = app_state::contaDeSync();
    const auto casa = conta ? conta->provedorDaCasa() : std::nullopt;
    if (!casa) co_return motivo(u"sem conta para ler no servidor"_s);
    QString chave;
    try {
        chave = co_await conta->chaveDoPerfil(casa->id);
    } catch (const CofreIndisponivel&) {
        co_return motivo(u"o cofre de senhas do sistema não respondeu; nada foi enviado sem a chave"_s);
    }
    // Fetching the key suspends, and the local account can change meanwhile. The generation taken
    // at the start must still hold, or a key and address from the earlier account would be used
    // for this request.
    if (geracaoDaConta() != geracao) co_return motivo(u"conta alterada durante a leitura"_s);
    if (chave.isEmpty()) co_return motivo(u"sem conta para ler no servidor"_s);

    QString base = casa->baseUrl.trimmed();
    // Strips each trailing slash, so a base ending in "//" still joins the path with a single one.
    while (base.endsWith(u'/'))
        base.chop(1);
    transport::PedidoHttp pedido(QUrl(base + u"/zu/extrair"_s), "POST");
    pedido.definirCabecalho("Content-Type", "application/json");
    pedido.definirCabecalho("Authorization", "Bearer " + chave.toUtf8());
    pedido.corpo = json::bytes(corpo);

    std::pair<int, QByteArray> resposta;
    try {
        auto cliente = transport::newClient();
        resposta = co_await zu_sync::pedirComLimite(*cliente, std::move(pedido), prazo, u"tempo"_s);
    } catch (...) {
        co_return motivo(u"não consegui falar com o servidor"_s);
    }
    const auto& [status, bytesDaResposta] = resposta;
    // Must come before the general test below, which would also catch 401 and 403 and hide that
    // the account lacks access.
    if (status == 401 || status == 403) co_return motivo(u"sua conta não tem acesso à leitura no servidor"_s);
    if (status > 399) co_return motivo(u"o servidor não conseguiu ler este arquivo"_s);

    // Only an object is an answer; anything else means the exchange itself failed.
    const auto lido = json::tentarLer(bytesDaResposta);
    if (!lido || !lido->is_object()) co_return motivo(u"não consegui falar com o servidor"_s);
    co_return interpretar(*lido);
}

// Looks at the provider only, without touching the key vault; _pedir can still answer with a
// reason when the key is empty.
bool disponivel() {
    const app_state::ContaDeSync* conta = app_state::contaDeSync();
    return conta && conta->provedorDaCasa().has_value();
}

bool valeATentativa(const QString& nome, qint64 tamanho) {
    static const QStringList kAceitos{u"pdf"_s, u"doc"_s, u"xls"_s};
    // Both ends are included: 0 and exactly 20'971'520 bytes pass. At that maximum the base64 text
    // is 27'962'028 characters, a third more than the file.
    return kAceitos.contains(Documentos::extensaoDe(nome)) && tamanho >= 0 && tamanho <= kMaiorDocumento;
}

QCoro::Task<LeituraDoc> ler(QByteArray bytes, QString nome) {
    Json corpo{{"nome", json::js(nome)}, {"arquivo", std::string(bytes.toBase64().constData())}};
    // Captures nothing, so the function stays valid while _pedir is suspended.
    Interprete interpretar = [](const Json& r) {
        return lidoOuMotivo(r, u"nem o servidor achou texto neste arquivo"_s);
    };
    co_return co_await _pedir(std::move(corpo), std::move(interpretar), kLimiteDaLeituraMs);
}

QCoro::Task<LeituraDoc> lerImagem(QByteArray bytes, QString mime) {
    Json corpo = corpoDaImagem(bytes, mime);
    Interprete interpretar = [](const Json& r) {
        return lidoOuMotivo(r, QString::fromUtf16(kSemTextoNaImagem));
    };
    co_return co_await _pedir(std::move(corpo), std::move(interpretar), kLimiteDoOcrMs);
}

QCoro::Task<LeituraDoc> guardarAnexo(QByteArray bytes, QString mime) {
    Json corpo = corpoDaImagem(bytes, mime);
    corpo["modo"] = "anexo";
    Interprete interpretar = [](const Json& r) {
        // The mark comes back in the text field of the reading. An "ok" answer whose mark lacks
        // "anexo:" counts as not kept.
        const std::optional<QString> marca = textoSeOk(r, "marca");
        if (!marca || !marca->contains(u"anexo:")) return motivo(u"o servidor não guardou o anexo"_s);
        return LeituraDoc{*marca, std::nullopt};
    };
    co_return co_await _pedir(std::move(corpo), std::move(interpretar), kLimiteDoAnexoMs);
}

} // namespace ExtratorRemoto
