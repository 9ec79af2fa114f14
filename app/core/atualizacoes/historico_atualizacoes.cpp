/*
 * Fetches release-history pages over HTTP and turns them into typed records.
 * HistoricoAtualizacoes::carregar builds the page address from the manifest's, calls obter, checks
 * status and form, and hands the object to PaginaHistoricoAtualizacoes::fromJson, which reads each
 * release. obter and decodificar are shared with the updater's manifest reading. Failures travel
 * as exceptions, so a page is delivered whole or not at all.
 */
#include "core/atualizacoes/historico_atualizacoes.h"

#include "core/base/espera_com_prazo.h"
#include "core/rede/transport_http.h"

#include <QNetworkAccessManager>
#include <QStringDecoder>

#include <limits>

namespace {

constexpr qint64 kLimiteMs = 20'000;

QCoro::Task<historico_atualizacoes::RespostaDoHistorico>
baixar(QUrl url, QList<QPair<QByteArray, QByteArray>> cabecalhos) {
    auto cliente = transport::newClient();
    transport::PedidoHttp pedido(url, "GET");
    for (const auto& [nome, valor] : cabecalhos)
        pedido.definirCabecalho(nome, valor);
    // This limit covers only the wait for the headers; the deadline in obter also covers reading
    // the body.
    pedido.limiteCabecalhoMs = kLimiteMs;
    auto resposta = co_await transport::sendOrThrow(*cliente, std::move(pedido));
    historico_atualizacoes::RespostaDoHistorico r;
    r.status = resposta->status();
    r.tipo = resposta->cabecalho("Content-Type");
    r.corpo = co_await resposta->corpo();
    resposta.reset();
    co_return r;
}

} // namespace

QCoro::Task<historico_atualizacoes::RespostaDoHistorico>
historico_atualizacoes::obter(QUrl url, QList<QPair<QByteArray, QByteArray>> cabecalhos) {
    // The address and headers are moved into the inner coroutine, which therefore owns them across
    // its suspensions. An empty result means the deadline passed and becomes an exception here.
    auto r = co_await espera_com_prazo::comPrazo(baixar(std::move(url), std::move(cabecalhos)), kLimiteMs);
    if (!r) throw FalhaDaAtualizacao(QStringLiteral("tempo esgotado"));
    co_return std::move(*r);
}

QString historico_atualizacoes::decodificar(const RespostaDoHistorico& resposta) {
    // Lowercasing the whole header makes the later tests case-blind: Text/HTML; Charset="UTF-8"
    // yields the name utf-8, with mid(8) skipping "charset=" and the quotes removed.
    const QByteArray tipo = resposta.tipo.toLower();
    QByteArray charset;
    for (const QByteArray& parte : tipo.split(';')) {
        const QByteArray p = parte.trimmed();
        if (p.startsWith("charset=")) charset = p.mid(8).trimmed().replace('"', "");
    }
    if (charset.isEmpty()) {
        return tipo.contains("json") ? QString::fromUtf8(resposta.corpo)
                                     : QString::fromLatin1(resposta.corpo);
    }
    QStringDecoder decodificador(charset.constData());
    // A character set Qt has no decoder for falls back to UTF-8 instead of failing.
    if (!decodificador.isValid()) return QString::fromUtf8(resposta.corpo);
    return decodificador.decode(resposta.corpo);
}

qint64 historico_atualizacoes::numero(const Json& objeto, const char* chave, qint64 padrao) {
    return json::inteiroTruncado(objeto, chave).value_or(padrao);
}

LancamentoLumora LancamentoLumora::fromJson(const Json& objeto) {
    using namespace historico_atualizacoes;
    LancamentoLumora l;
    // A release without "quando" is kept and dated 0, the start of 1970 in UTC.
    const qint64 segundos = numero(objeto, "quando", 0);
    // QDateTime covers far more than this; the limit keeps the millisecond product exact.
    constexpr qint64 limite = std::numeric_limits<qint64>::max() / 1000;
    // The check must precede the multiplication, which could overflow: 9223372036854775 seconds
    // still passes, one more throws.
    if (segundos > limite || segundos < -limite) throw json::ErroDeFormato("quando fora do intervalo");
    const QDateTime quando = QDateTime::fromMSecsSinceEpoch(segundos * 1000, Qt::UTC);
    if (!quando.isValid()) throw json::ErroDeFormato("quando fora do intervalo");
    l.quando = quando.toLocalTime();
    if (const Json* v = json::campo(objeto, "version_name"))
        l.versionName = detalhes_lancamento::comoTexto(*v);
    l.versionCode = numero(objeto, "version_code", 0);
    if (const Json* v = detalhes_lancamento::primeiro(objeto, {"notas", "notes"}))
        l.notas = detalhes_lancamento::comoTexto(*v).trimmed();
    if (const Json* v = detalhes_lancamento::primeiro(objeto, {"detalhes", "details"}))
        l.detalhes = SecaoDetalhesLancamento::listaDoJson(*v);
    return l;
}

PaginaHistoricoAtualizacoes PaginaHistoricoAtualizacoes::fromJson(const Json& objeto) {
    using namespace historico_atualizacoes;
    PaginaHistoricoAtualizacoes p;
    // Elements that aren't objects are skipped, but an exception from one release ends the reading
    // of the whole page.
    if (const Json* v = json::campo(objeto, "versoes"); v && v->is_array())
        for (const Json& e : *v)
            if (e.is_object()) p.versoes.append(LancamentoLumora::fromJson(e));
    if (const Json* v = json::campo(objeto, "plataforma")) p.plataforma = detalhes_lancamento::comoTexto(*v);
    p.pagina = numero(objeto, "pagina", 1);
    // The fallback counts the releases kept, not the raw elements, so this must follow the loop:
    // two objects and one string give 2.
    p.porPagina = numero(objeto, "por_pagina", p.versoes.size());
    p.total = numero(objeto, "total", p.versoes.size());
    p.totalPaginas = numero(objeto, "total_paginas", 1);
    return p;
}

HistoricoAtualizacoes::HistoricoAtualizacoes(QUrl manifesto) : _manifesto(std::move(manifesto)) {}

QUrl HistoricoAtualizacoes::urlDaPagina(qint64 n) const {
    // Resolving a relative address replaces the last segment of the manifest's path, so
    // update-x.json becomes historico/pagina-3.json in the same folder. Page 0 or -2 asks for
    // pagina-1.json.
    return _manifesto.resolved(
        QUrl(u"historico/pagina-" + QString::number(std::max<qint64>(n, 1)) + u".json"));
}

QCoro::Task<PaginaHistoricoAtualizacoes> HistoricoAtualizacoes::carregar(qint64 n) {
    QList<QPair<QByteArray, QByteArray>> cabecalhos;
    cabecalhos.append({QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")});
    const auto r = co_await historico_atualizacoes::obter(urlDaPagina(n), std::move(cabecalhos));
    // Only 200 is accepted here, unlike the manifest reading, which refuses from 400 up.
    if (r.status != 200) throw FalhaDaAtualizacao(u"histórico respondeu " + QString::number(r.status));
    // The bytes go straight to the JSON parser, without the declared character set being
    // consulted.
    const auto valor = json::tentarLer(r.corpo);
    if (!valor || !valor->is_object()) throw json::ErroDeFormato("histórico inválido");
    co_return PaginaHistoricoAtualizacoes::fromJson(*valor);
}
