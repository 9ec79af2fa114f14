#include "core/documentos/previas_de_link.h"

#include "core/base/assincrono.h"
#include "core/portas/conta_de_sync.h"
#include "core/texto/links_no_texto.h"
#include "sync/zu_sync.h"

#include <QPointer>
#include <QUrl>

bool PreviaDeLink::rica() const {
    return !titulo.isEmpty() || !descricao.isEmpty() || imagem.has_value();
}

std::optional<QByteArray> PreviaDeLink::bytesDeDataUrl(const QString& texto) {
    const QString t = texto.trimmed();
    if (!t.startsWith(u"data:image/"_qs)) return std::nullopt;
    const qsizetype virgula = t.indexOf(u',');
    if (virgula < 0) return std::nullopt;
    const QString cabeca = t.left(virgula);
    const QByteArray dados = t.mid(virgula + 1).toLatin1();
    if (cabeca.endsWith(u";base64"_qs, Qt::CaseInsensitive)) {
        const auto r = QByteArray::fromBase64Encoding(dados, QByteArray::AbortOnBase64DecodingErrors);
        if (!r) return std::nullopt;
        return *r;
    }
    return QByteArray::fromPercentEncoding(dados);
}

PreviaDeLink PreviaDeLink::doJson(const Json& resposta, const QString& endereco) {
    const auto texto = [&resposta](const char* chave) {
        const Json* v = json::campo(resposta, chave);
        return v ? json::qs(*v).trimmed() : QString();
    };
    PreviaDeLink p;
    p.endereco = endereco;
    p.host = texto("host");
    if (p.host.isEmpty()) p.host = links_no_texto::hostDoLink(QUrl(endereco));
    p.titulo = texto("title");
    p.descricao = texto("description");
    p.nomeDoSite = texto("site_name");
    p.imagem = bytesDeDataUrl(texto("image"));
    p.icone = bytesDeDataUrl(texto("icon"));
    return p;
}

std::optional<PreviasDeLink::Entrada> PreviasDeLink::emCache(const QString& endereco) const {
    const auto it = _entradas.constFind(endereco);
    if (it == _entradas.cend()) return std::nullopt;
    return *it;
}

PreviasDeLink::Entrada PreviasDeLink::buscar(const QString& endereco) {
    if (const auto it = _entradas.constFind(endereco); it != _entradas.cend()) return *it;
    if (_ordem.size() >= maximoDeEntradas) _entradas.remove(_ordem.takeFirst());
    _ordem.append(endereco);
    _entradas.insert(endereco, Entrada{});
    assincrono::soltar(_buscar(endereco), u"[previa] nao busquei a previa do link: "_qs);
    return Entrada{};
}

QCoro::Task<> PreviasDeLink::_buscar(QString endereco) {
    QPointer<PreviasDeLink> eu(this);
    const std::optional<PreviaDeLink> previa = co_await buscarAgoraParaTeste(endereco);
    if (!eu) co_return;
    // The entry left the cache meanwhile: nothing to keep.
    if (!_entradas.contains(endereco)) co_return;
    if (previa) {
        _entradas[endereco] = Entrada{false, previa};
    } else {
        // Asked again the next time.
        _entradas.remove(endereco);
        _ordem.removeOne(endereco);
    }
    Q_EMIT chegou(endereco);
}

QCoro::Task<std::optional<PreviaDeLink>> PreviasDeLink::buscarAgoraParaTeste(QString endereco) {
    try {
        app_state::ContaDeSync* conta = app_state::contaDeSync();
        if (!conta) co_return std::nullopt;
        // The house models' profile first, the account-sync one otherwise.
        auto perfil = conta->provedorDaCasa();
        if (!perfil) perfil = conta->provedorDaSincronia();
        if (!perfil) co_return std::nullopt;
        const QString id = perfil->id;
        const QString chave = co_await conta->chaveDoPerfil(id);
        if (chave.isEmpty()) co_return std::nullopt;
        const ZuSync cliente(perfil->baseUrl, chave, limiteMs);
        const Json resposta = co_await cliente.previaDeLink(endereco);
        co_return PreviaDeLink::doJson(resposta, endereco);
    } catch (...) {
        co_return std::nullopt;
    }
}
