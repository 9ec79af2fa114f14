#include "ui/arquivos/previa_page.h"

#include "core/base/assincrono.h"
#include "core/documentos/previa.h"
#include "core/permissoes/permissoes.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/arquivos/abrir_com.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"
#include "ui/mensagem/aviso_no_topo.h"
#include "ui/navegacao/navegador.h"

#include <QBuffer>
#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTimer>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QSvgRenderer>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

using namespace Qt::StringLiterals;

// Draws the page from what was loaded for it; every other address (a file, the network)
// gives nothing, so a page cannot make the viewer fetch anything on its own.
class VisaoDaPagina : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
    QHash<QUrl, QVariant> carregados;
    QUrl base;

    QVariant loadResource(int, const QUrl& nome) override {
        const QUrl url = base.resolved(nome).adjusted(QUrl::RemoveFragment);
        return carregados.value(url);
    }
};

namespace {

// An SVG drawn as a picture at its own size, at most 2,048 points on its longer side.
QImage desenharSvg(const QByteArray& bytes) {
    QSvgRenderer svg(bytes);
    if (!svg.isValid()) return {};
    QSize tamanho = svg.defaultSize();
    if (tamanho.isEmpty()) tamanho = QSize(512, 512);
    tamanho = tamanho.boundedTo(QSize(2'048, 2'048).expandedTo(QSize(1, 1)));
    if (svg.defaultSize().width() > 2'048 || svg.defaultSize().height() > 2'048)
        tamanho = svg.defaultSize().scaled(2'048, 2'048, Qt::KeepAspectRatio);
    QImage imagem(tamanho, QImage::Format_ARGB32_Premultiplied);
    imagem.fill(Qt::transparent);
    QPainter pintor(&imagem);
    svg.render(&pintor);
    return imagem;
}

bool ehSvg(const QByteArray& tipo, const QUrl& url) {
    return tipo.toLower().startsWith("image/svg") || url.path().toLower().endsWith(u".svg"_s);
}

// The pictures and style sheets a page names, resolved against its address, in order.
QList<std::pair<QUrl, bool>> recursosDaPagina(const QString& html, const QUrl& base) {
    QList<std::pair<QUrl, bool>> r;
    static const QRegularExpression imagem(u"<img\\b[^>]*?\\bsrc\\s*=\\s*([\"'])(.*?)\\1"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression folha(u"<link\\b[^>]*?\\brel\\s*=\\s*([\"'])stylesheet\\1[^>]*>"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression href(u"\\bhref\\s*=\\s*([\"'])(.*?)\\1"_s, QRegularExpression::CaseInsensitiveOption);
    for (auto it = folha.globalMatch(html); it.hasNext();) {
        const auto m = href.match(it.next().captured(0));
        if (m.hasMatch()) r << std::pair{base.resolved(QUrl(m.captured(2))).adjusted(QUrl::RemoveFragment), true};
    }
    for (auto it = imagem.globalMatch(html); it.hasNext();)
        r << std::pair{base.resolved(QUrl(it.next().captured(2))).adjusted(QUrl::RemoveFragment), false};
    return r;
}

bool mesmaOrigem(const QUrl& a, const QUrl& b) {
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port() == b.port();
}

} // namespace

// ---- The page

PreviaPage::PreviaPage(QUrl endereco, std::optional<QString> caminhoLocal, QString nome, QWidget* pai)
    : QWidget(pai), _endereco(std::move(endereco)), _caminhoLocal(std::move(caminhoLocal)), _nome(std::move(nome)) {
    setObjectName(u"previa"_s);
    const tema::Cores& c = tema::atual().cores();
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);

    auto* voltar = componentes::botaoDeIcone(u"voltar"_s, idioma::t(u"Voltar"_s));
    voltar->setObjectName(u"previa-voltar"_s);
    connect(voltar, &QToolButton::clicked, this, &PreviaPage::_fechar);
    auto* fora = componentes::botaoDeIcone(u"abrirFora"_s, idioma::t(u"Abrir no navegador"_s));
    fora->setObjectName(u"previa-abrir-navegador"_s);
    connect(fora, &QToolButton::clicked, this, &PreviaPage::_abrirFora);
    _barra = componentes::barraDePagina(voltar, titulo(), {fora}, &_rotuloDoTitulo);
    _barra->setObjectName(u"previa-barra-compacta"_s);
    _barra->setFixedHeight(46);
    coluna->addWidget(_barra);
    coluna->addWidget(componentes::divisor());

    _corpo = new QStackedWidget;
    // 0: under way.
    auto* carregando = new QWidget;
    auto* centro = new QVBoxLayout(carregando);
    centro->addStretch();
    centro->addWidget(componentes::girador(28, 3), 0, Qt::AlignCenter);
    centro->addStretch();
    _corpo->addWidget(carregando);
    // 1: the page.
    _visao = new VisaoDaPagina;
    _visao->setObjectName(u"previa-visao"_s);
    _visao->setOpenLinks(false);
    _visao->setOpenExternalLinks(false);
    _visao->setFrameShape(QFrame::NoFrame);
    // A page is drawn on white, as a browser draws one without its own background.
    _visao->setStyleSheet(u"QTextBrowser { background: #ffffff; color: #000000; }"_s);
    _corpo->addWidget(_visao);
    // 2: it did not open.
    auto* falha = new QWidget;
    auto* caixa = new QVBoxLayout(falha);
    caixa->addStretch();
    caixa->addWidget(componentes::iconeFixo(u"globo"_s, c.naSuperficieVariante, 40), 0, Qt::AlignCenter);
    auto* mensagem = componentes::textoSimples(
        idioma::t(u"A prévia embutida não abriu neste aparelho. Dá para abrir no seu navegador do mesmo jeito."_s),
        tema::Papel::corpo, c.naSuperficieVariante);
    mensagem->setObjectName(u"previa-erro"_s);
    mensagem->setWordWrap(true);
    mensagem->setAlignment(Qt::AlignCenter);
    caixa->setContentsMargins(tema::espaco::ggg, 0, tema::espaco::ggg, 0);
    caixa->setSpacing(tema::espaco::g);
    caixa->addWidget(mensagem);
    auto* abrirFora = componentes::botao(idioma::t(u"Abrir no navegador"_s), "preenchido");
    abrirFora->setObjectName(u"previa-erro-abrir-navegador"_s);
    connect(abrirFora, &QPushButton::clicked, this, &PreviaPage::_abrirFora);
    caixa->addWidget(abrirFora, 0, Qt::AlignCenter);
    caixa->addStretch();
    _corpo->addWidget(falha);
    coluna->addWidget(_corpo, 1);

    _rede = new QNetworkAccessManager(this);
    assincrono::soltar(_abrir(), u"[previa] "_s);
}

PreviaPage::~PreviaPage() = default;

void PreviaPage::resizeEvent(QResizeEvent* evento) {
    // A narrow window gets the taller bar.
    _barra->setFixedHeight(width() < 600 ? 48 : 46);
    QWidget::resizeEvent(evento);
}

QString PreviaPage::titulo() const {
    return _nome.trimmed().isEmpty() ? idioma::t(u"Prévia"_s) : _nome;
}

QTextBrowser* PreviaPage::visao() const {
    return _visao;
}

QList<QUrl> PreviaPage::recursos() const {
    return _visao->carregados.keys();
}

QCoro::Task<std::pair<QByteArray, QByteArray>> PreviaPage::_buscar(QUrl url, qint64 maximo) {
    QPointer<PreviaPage> eu(this);
    QNetworkRequest pedido(url);
    pedido.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    pedido.setTransferTimeout(kPrazoMs);
    std::unique_ptr<QNetworkReply> resposta(_rede->get(pedido));
    QNetworkReply* r = resposta.get();
    // Bounded while it arrives: a bigger body is dropped as soon as it passes the ceiling.
    auto grande = std::make_shared<bool>(false);
    connect(r, &QNetworkReply::downloadProgress, r, [r, maximo, grande](qint64 recebidos, qint64) {
        if (recebidos > maximo) {
            *grande = true;
            r->abort();
        }
    });
    co_await qCoro(r).waitForFinished(std::chrono::milliseconds(kPrazoMs + 1'000));
    if (!eu) throw std::runtime_error("a prévia fechou");
    if (*grande) throw std::runtime_error("a página passa do limite");
    if (!r->isFinished() || r->error() != QNetworkReply::NoError)
        throw std::runtime_error(r->errorString().toStdString());
    const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) throw std::runtime_error("HTTP " + std::to_string(status));
    QByteArray corpo = r->readAll();
    if (corpo.size() > maximo) throw std::runtime_error("a página passa do limite");
    co_return std::pair{corpo, r->header(QNetworkRequest::ContentTypeHeader).toByteArray()};
}

QCoro::Task<> PreviaPage::_abrir() {
    QPointer<PreviaPage> eu(this);
    try {
        QByteArray corpo;
        QByteArray tipo;
        if (_endereco.isLocalFile() && _caminhoLocal) {
            QFile arquivo(*_caminhoLocal);
            if (arquivo.size() > kMaximoDaPagina || !arquivo.open(QIODevice::ReadOnly))
                throw std::runtime_error("arquivo ilegível");
            corpo = arquivo.readAll();
        } else {
            const QString esquema = _endereco.scheme().toLower();
            if (esquema != u"http"_s && esquema != u"https"_s) throw std::runtime_error("endereço sem http");
            std::tie(corpo, tipo) = co_await _buscar(_endereco, kMaximoDaPagina);
        }
        if (!eu) co_return;
        QHash<QUrl, QVariant> carregados;
        QString html;
        if (ehSvg(tipo, _endereco)) {
            const QImage imagem = desenharSvg(corpo);
            if (imagem.isNull()) throw std::runtime_error("svg ilegível");
            const QUrl figura(u"previa:figura"_s);
            carregados.insert(figura, imagem);
            html = u"<html><body><img src=\"previa:figura\"></body></html>"_s;
        } else {
            html = QString::fromUtf8(corpo);
            // Only what the page's own server holds, and only so much of it.
            int pedidos = 0;
            for (const auto& [url, ehFolha] : recursosDaPagina(html, _endereco)) {
                if (carregados.contains(url) || !mesmaOrigem(url, _endereco)) continue;
                if (++pedidos > kMaximoDeRecursos) break;
                try {
                    const auto [bytes, tipoDoRecurso] = co_await _buscar(url, kMaximoDoRecurso);
                    if (!eu) co_return;
                    if (ehFolha) {
                        carregados.insert(url, QString::fromUtf8(bytes));
                    } else {
                        const QImage imagem = ehSvg(tipoDoRecurso, url) ? desenharSvg(bytes) : QImage::fromData(bytes);
                        if (!imagem.isNull()) carregados.insert(url, imagem);
                    }
                } catch (...) {
                    if (!eu) co_return;
                }
            }
        }
        // The text engine does not apply linked style sheets by itself: they go first, in order.
        QString folhas;
        for (const auto& [url, ehFolha] : recursosDaPagina(html, _endereco))
            if (ehFolha && carregados.value(url).typeId() == QMetaType::QString) folhas += carregados.value(url).toString() + u'\n';
        _visao->carregados = std::move(carregados);
        _visao->base = _endereco;
        _visao->document()->setDefaultStyleSheet(folhas);
        _visao->setHtml(html);
        _estado = Estado::pronta;
        _corpo->setCurrentIndex(1);
        Q_EMIT mudou();
    } catch (const std::exception& e) {
        if (eu) _mostrarErro(QString::fromUtf8(e.what()));
    }
}

void PreviaPage::_mostrarErro(const QString& erro) {
    _erro = erro.isEmpty() ? u"falhou"_s : erro;
    _estado = Estado::erro;
    _corpo->setCurrentIndex(2);
    Q_EMIT mudou();
}

void PreviaPage::_abrirFora() {
    abrir_com::mostrarAbrirCom(this, _endereco, _caminhoLocal.value_or(QString()));
}

void PreviaPage::_fechar() {
    if (_fechado) return;
    _fechado = true;
    Q_EMIT fechou();
    if (auto* nav = qobject_cast<Navegador*>(parentWidget())) nav->retirar(this);
}

// ---- The routes

namespace previa_page {

void testarNoDestinoPadrao(QWidget* contexto, const QString& arquivo) {
    assincrono::soltar(
        [](QPointer<QWidget> contexto, QString arquivo) -> QCoro::Task<> {
            const DestinoPrevia destino = Previa::destinoPadrao();
            const QUrl endereco = QUrl::fromLocalFile(arquivo);
            std::optional<QString> local = arquivo;
            bool abriu = co_await Previa::abrirUriFora(endereco, local, destino == DestinoPrevia::chrome,
                                                      destino == DestinoPrevia::edge);
            // The chosen browser is not installed: the default one opens it.
            if (!abriu && (destino == DestinoPrevia::chrome || destino == DestinoPrevia::edge))
                abriu = co_await Previa::abrirUriFora(endereco, local);
            if (!abriu && contexto)
                AvisoNoTopo::avisarNoTopo(contexto, idioma::t(u"Não consegui abrir a prévia no navegador."_qs));
        }(contexto, arquivo),
        u"[previa] "_qs);
}

QCoro::Task<bool> testarUriNoLumora(QWidget* contexto, QUrl endereco, QString nome,
                                    std::optional<QString> caminhoLocal) {
    QPointer<QWidget> guarda(contexto);
    Permissoes& regras = Permissoes::instance();
    if (regras.de(Zona{}, Capacidade::navegador) == Permissao::negar) {
        if (guarda)
            AvisoNoTopo::avisarNoTopo(guarda, idioma::t(CapacidadeInfo::nome(Capacidade::navegador)) + u": "_s +
                                                  idioma::t(u"bloqueado em Ajustes → Permissões"_s) + u'.');
        co_return false;
    }
    co_await regras.anotar(Zona{}, Capacidade::navegador, u"prévia interna: "_s + endereco.toString(),
                           u"aberto por você"_s);
    if (!guarda) co_return false;
    if (endereco.isLocalFile()) {
        const QString arquivo = caminhoLocal.value_or(endereco.toLocalFile());
        try {
            endereco = co_await Previa::enderecoLocal(arquivo);
        } catch (...) {
            if (guarda) AvisoNoTopo::avisarNoTopo(guarda, idioma::t(u"O arquivo não existe ainda"_s));
            co_return false;
        }
    }
    if (!guarda) co_return false;
    Navegador* nav = Navegador::atual();
    if (!nav) co_return false;
    nav->empurrar(new PreviaPage(endereco, std::move(caminhoLocal), std::move(nome)));
    co_return true;
}

} // namespace previa_page
