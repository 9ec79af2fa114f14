#include "ia_local/logos.h"

#include "core/base/depuracao.h"
#include "core/base/espera_com_prazo.h"
#include "core/nucleo/cerca.h"
#include "core/rede/transport_http.h"
#include "core/registros/presets.h"
#include "ia_local/baixador.h"

#include <QCoro/QCoroAsyncGenerator>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

using namespace Qt::StringLiterals;

// The toolkit's test runs (its test mode, or a QTest run) download nothing.
LogosDaIaLocal::LogosDaIaLocal()
    : baixarPermitido(!QStandardPaths::isTestModeEnabled() &&
                      !qEnvironmentVariableIsSet("QT_QTESTLIB_RUNNING")) {}

QString LogosDaIaLocal::base() {
    return u"https://api."_s + presets::dominioDaCasa() + u"/ia-local/"_s;
}

bool LogosDaIaLocal::pareceImagemParaTeste(const QByteArray& b) {
    if (b.size() < 12) return false;
    if (b.startsWith("RIFF") && b.mid(8, 4) == "WEBP") return true;
    if (uchar(b[0]) == 0x89 && b.mid(1, 3) == "PNG") return true;
    return uchar(b[0]) == 0xFF && uchar(b[1]) == 0xD8;
}

std::optional<QByteArray> LogosDaIaLocal::emMemoria(const QString& caminho) const {
    return _memoria.value(caminho, std::nullopt);
}

bool LogosDaIaLocal::tentouSemSucesso(const QString& caminho) const {
    const auto it = _memoria.constFind(caminho);
    return it != _memoria.constEnd() && !it->has_value();
}

void LogosDaIaLocal::_esquecerParaTeste() {
    _memoria.clear();
}

QCoro::Task<std::optional<QByteArray>> LogosDaIaLocal::carregar(QString caminho) {
    if (!catalogo::caminhoDeLogoSeguro(caminho)) co_return std::nullopt;
    if (const auto it = _memoria.constFind(caminho); it != _memoria.constEnd()) co_return *it;
    QPointer<LogosDaIaLocal> eu(this);
    if (_emVoo.contains(caminho)) {
        // The same load for every caller of the path.
        while (eu && _emVoo.contains(caminho))
            co_await qCoro(this, &LogosDaIaLocal::_carregou);
        if (!eu) co_return std::nullopt;
        co_return _memoria.value(caminho, std::nullopt);
    }
    _emVoo.insert(caminho, true);
    std::optional<QByteArray> bytes = co_await _carregarUm(caminho);
    if (!eu) co_return bytes;
    _memoria.insert(caminho, bytes);
    _emVoo.remove(caminho);
    Q_EMIT _carregou(caminho);
    co_return bytes;
}

QCoro::Task<std::optional<QByteArray>> LogosDaIaLocal::_carregarUm(QString caminho) {
    const QString nome = caminho.section(u'/', -1);
    const std::optional<QString> pastaAgora = pasta;
    if (pastaAgora && QFileInfo(*pastaAgora).isDir()) {
        try {
            const nucleo::Cerca cerca(*pastaAgora);
            if (cerca.existe(nome)) {
                const QByteArray b = cerca.ler(nome, kTeto);
                if (pareceImagemParaTeste(b)) co_return b;
            }
        } catch (const std::exception&) {
            // An unreadable or oversized file is replaced by a fresh download.
        }
    }
    if (!baixarPermitido) co_return std::nullopt;
    const QString endereco = QUrl(base()).resolved(QUrl(caminho)).toString();
    const std::optional<QByteArray> b = co_await _baixar(endereco);
    if (!b || !pareceImagemParaTeste(*b)) co_return std::nullopt;
    if (pastaAgora) {
        try {
            QDir().mkpath(*pastaAgora);
            nucleo::Cerca(*pastaAgora).gravar(nome, *b);
        } catch (const std::exception& e) {
            depuracao::escrever(u"[ia-local] logo "_s + nome + u": "_s + QString::fromUtf8(e.what()));
        }
    }
    co_return b;
}

QCoro::Task<std::optional<QByteArray>> LogosDaIaLocal::_baixar(QString endereco) {
    const QUrl url(endereco, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"https"_s) co_return std::nullopt;
    std::unique_ptr<QNetworkAccessManager> cliente = raizes_tls::clienteHttpIaLocal();
    cliente->setTransferTimeout(15'000);
    transport::PedidoHttp pedido(url, "GET");
    pedido.definirCabecalho("User-Agent", "ChatLumoraIA");
    pedido.requisicao.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                   QNetworkRequest::ManualRedirectPolicy);
    pedido.limiteConexaoMs = 8'000;
    pedido.limiteCabecalhoMs = 15'000;
    std::optional<QByteArray> resultado;
    try {
        std::unique_ptr<transport::RespostaHttp> r = co_await transport::sendOrThrow(*cliente, pedido);
        if (r->status() == 200) {
            QByteArray corpo;
            bool grande = false;
            QCORO_FOREACH(const QByteArray& pedaco, r->pedacos()) {
                corpo += pedaco;
                if (corpo.size() > kTeto) {
                    grande = true;
                    break;
                }
            }
            if (!grande) resultado = corpo;
        }
        r->abortar();
    } catch (const std::exception& e) {
        depuracao::escrever(u"[ia-local] logo "_s + endereco + u": "_s + QString::fromUtf8(e.what()));
    }
    co_return resultado;
}

namespace logos {

std::optional<FamiliaDoCatalogo> familiaDaReserva(const QString& id) {
    static const QHash<QString, FamiliaDoCatalogo> familias = [] {
        QHash<QString, FamiliaDoCatalogo> r;
        try {
            for (const FamiliaDoCatalogo& f :
                 catalogo::lerCatalogoCompleto(catalogo::textoDaReserva()).familias)
                r.insert(f.id, f);
        } catch (const std::exception&) {
        }
        return r;
    }();
    const auto it = familias.constFind(id);
    if (it == familias.constEnd()) return std::nullopt;
    return *it;
}

quint32 corDeReserva(const QString& nome) {
    static constexpr quint32 paleta[] = {0xFF2563EB, 0xFF7C3AED, 0xFF0F766E, 0xFFDB2777,
                                         0xFFD97706, 0xFF059669, 0xFF4F46E5, 0xFFDC2626};
    quint32 h = 0;
    for (const QChar c : nome.toLower())
        h = (h * 31 + c.unicode()) & 0x7FFFFFFF;
    return paleta[h % 8];
}

QString familiaPeloNome(const QString& nome) {
    const QString n = nome.toLower();
    static const QRegularExpression mistral(u"(mi|de|ma)stral|mixtral|ministral"_s);
    static const QRegularExpression phi(u"(^|[^a-z])phi[-_ ]?\\d"_s);
    if (n.contains(u"deepseek"_s)) return u"DeepSeek"_s;
    if (n.contains(u"qwen"_s) || n.contains(u"qwq"_s)) return u"Qwen"_s;
    if (n.contains(u"gemma"_s)) return u"Gemma"_s;
    if (mistral.match(n).hasMatch()) return u"Mistral"_s;
    if (phi.match(n).hasMatch()) return u"Phi"_s;
    if (n.contains(u"granite"_s)) return u"Granite"_s;
    if (n.contains(u"llama"_s)) return u"Llama"_s;
    return {};
}

QString iniciais(const QString& nome) {
    static const QRegularExpression separadores(u"[\\s_\\-/]+"_s);
    QStringList partes;
    for (const QString& p : nome.split(separadores, Qt::SkipEmptyParts))
        if (p[0].isLetter() && p[0].unicode() < 128) partes << p;
    if (!partes.isEmpty())
        return partes[0].left(1).toUpper() + (partes.size() > 1 ? partes[1].left(1).toUpper() : QString());
    if (nome.isEmpty()) return u"?"_s;
    return nome.left(1).toUpper();
}

} // namespace logos
