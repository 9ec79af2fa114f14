#include "ui/mensagem/previa_flutuante.h"

#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/documentos/previas_de_link.h"
#include "core/nucleo/trabalho.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"
#include "ui/mensagem/texto_rico.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace previa_flutuante {

QRect posicaoDaPrevia(const QSize& area, const QSize& cartao, const QPoint& ancora) {
    const int W = area.width();
    const int H = area.height();
    const int w = qMin(cartao.width(), qMax(0, qMin(300, W - 16)));
    const int h = qMin(cartao.height(), qMax(0, H - 16));
    const int x = qBound(8, ancora.x(), qMax(8, W - w - 8));
    const int y = qBound(8, ancora.y() - h - 14, qMax(8, H - h - 8));
    return {x, y, w, h};
}

QString decoracao(const QString& nome) {
    const tema::Cores& c = tema::atual().cores();
    const QColor fundo = c.containerMaisAlto.isValid() ? c.containerMaisAlto : c.superficie;
    const QColor borda = c.contornoVariante.isValid() ? c.contornoVariante : c.naSuperficie;
    return u"QFrame#"_qs + nome + u" { background: "_qs + tema::css(fundo) + u"; border: 1px solid "_qs +
           tema::css(borda) + u"; border-radius: 12px; }"_qs;
}

} // namespace previa_flutuante

// ---- The floating card

PreviaFlutuante::PreviaFlutuante(QWidget* dono) : QObject(dono), _dono(dono) {
    _espera = new relogio::Temporizador(this);
    _fim = new relogio::Temporizador(this);
    connect(_espera, &relogio::Temporizador::disparou, this, [this] {
        Conteudo c = std::move(_agendado);
        _agendado = nullptr;
        mostrar(std::move(c), _ponto);
    });
    connect(_fim, &relogio::Temporizador::disparou, this, &PreviaFlutuante::esconder);
}

PreviaFlutuante::~PreviaFlutuante() {
    for (const auto& c : std::as_const(_rolagens))
        disconnect(c);
    if (_cartao) delete _cartao.data();
}

void PreviaFlutuante::agendar(Conteudo conteudo, const QPoint& global) {
    esconder();
    _agendado = std::move(conteudo);
    _ponto = global;
    _espera->iniciar(previa_flutuante::esperaMs);
}

void PreviaFlutuante::mostrar(Conteudo conteudo, const QPoint& global) {
    _espera->parar();
    _fim->parar();
    _agendado = nullptr;
    QWidget* janela = _dono->window();
    // Nothing shows for a hidden owner, over a window that is not laid out, or over a
    // dialog that covers the owner's window.
    if (!_dono->isVisible() || !janela || janela->size().isEmpty()) return;
    if (QWidget* ativa = QApplication::activeModalWidget(); ativa && ativa != janela) return;
    esconder();
    auto* cartao = new QFrame(janela);
    cartao->setObjectName(u"previa-flutuante"_qs);
    cartao->setAttribute(Qt::WA_TransparentForMouseEvents);
    cartao->setStyleSheet(previa_flutuante::decoracao(u"previa-flutuante"_qs));
    auto* sombra = new QGraphicsDropShadowEffect(cartao);
    sombra->setColor(QColor(0, 0, 0, 0x33));
    sombra->setOffset(0, 6);
    sombra->setBlurRadius(18);
    cartao->setGraphicsEffect(sombra);
    auto* coluna = new QVBoxLayout(cartao);
    coluna->setContentsMargins(1, 1, 1, 1);
    auto* rolagem = new QScrollArea(cartao);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidgetResizable(true);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rolagem->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    rolagem->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_qs);
    QWidget* corpo = conteudo ? conteudo() : nullptr;
    if (corpo) {
        rolagem->setWidget(corpo);
        // Content that changes size (a preview that arrives) places the card again.
        corpo->installEventFilter(this);
    }
    coluna->addWidget(rolagem);
    _cartao = cartao;
    _conteudo = corpo;
    _ponto = global;
    // Measured in the fonts the style gives on screen, not the ones before it.
    cartao->ensurePolished();
    _posicionar();
    cartao->show();
    cartao->raise();
    // Any scroll of a list that holds the owner moves what the card points at.
    for (QWidget* w = _dono->parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
            for (QScrollBar* barra : {area->verticalScrollBar(), area->horizontalScrollBar()})
                _rolagens.append(connect(barra, &QScrollBar::valueChanged, this, &PreviaFlutuante::esconder));
    _fim->iniciar(previa_flutuante::duracaoMs);
}

void PreviaFlutuante::_posicionar() {
    if (!_cartao) return;
    QWidget* janela = _cartao->parentWidget();
    // The content's own size plus the card's border.
    const QSize desejado =
        (_conteudo ? _conteudo->sizeHint().expandedTo(_conteudo->minimumSize()) : QSize(240, 80)) +
        QSize(4, 4);
    const QRect lugar =
        previa_flutuante::posicaoDaPrevia(janela->size(), desejado, janela->mapFromGlobal(_ponto));
    // The content scrolls only when taller than the card: decided here, from the sizes, and
    // not left to the scroll area, which keeps a bar it turned on while the content was still
    // being measured.
    if (auto* rolagem = _cartao->findChild<QScrollArea*>())
        rolagem->setVerticalScrollBarPolicy(lugar.height() < desejado.height() ? Qt::ScrollBarAsNeeded
                                                                               : Qt::ScrollBarAlwaysOff);
    _cartao->setGeometry(lugar);
}

bool PreviaFlutuante::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == _conteudo && evento->type() == QEvent::LayoutRequest) _posicionar();
    return QObject::eventFilter(objeto, evento);
}

void PreviaFlutuante::esconder() {
    _espera->parar();
    _fim->parar();
    for (const auto& c : std::as_const(_rolagens))
        disconnect(c);
    _rolagens.clear();
    if (!_cartao) return;
    if (_conteudo) _conteudo->removeEventFilter(this);
    _cartao->hide();
    _cartao->deleteLater();
    _cartao = nullptr;
    _conteudo = nullptr;
}

// ---- The link preview card

namespace {

// Colour and font by a style sheet: the application's sheet sets every widget's font size,
// and the lines were measured with `f`. The size is written from `f` itself: a label made
// inside a shown card already answers font() with the sheet's size, not the one set.
void pintar(QLabel* l, const QFont& f, const QColor& cor) {
    l->setFont(f);
    l->setStyleSheet(u"color: "_qs + tema::css(cor) + u"; font-size: "_qs + QString::number(f.pixelSize()) +
                     u"px; font-weight: "_qs + QString::number(f.weight()) +
                     u"; background: transparent;"_qs);
}

// A picture's label over a card that is drawn inside a scroll area and a shadow would
// otherwise fill its box with the window's colour around the picture.
void semFundo(QLabel* l) {
    l->setStyleSheet(u"background: transparent;"_qs);
}

QLabel* linhas(const QString& texto, const QFont& fonte, const QColor& cor, int maximo, QWidget* pai) {
    auto* l = new QLabel(pai);
    l->setTextFormat(Qt::PlainText);
    l->setText(
        TextoRico::quebrarEmLinhas(texto, fonte, CartaoPreviaDeLink::largura - 24, maximo).join(u'\n'));
    pintar(l, fonte, cor);
    return l;
}

QFont fonteDe(int px, bool negrito) {
    QFont f = tema::atual().fonte(tema::Papel::corpo);
    f.setPixelSize(qRound(px * tema::atual().escalaTexto()));
    f.setWeight(negrito ? QFont::Bold : QFont::Normal);
    return f;
}

// The picture cut to fill `tamanho`, its upper corners rounded. Drawn into an image, not a
// pixmap: it runs on a worker.
QImage capa(const QImage& imagem, const QSize& tamanho, qreal raio) {
    QImage r(tamanho, QImage::Format_ARGB32_Premultiplied);
    r.fill(Qt::transparent);
    QPainter p(&r);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath forma;
    forma.moveTo(0, tamanho.height());
    forma.lineTo(0, raio);
    forma.arcTo(0, 0, 2 * raio, 2 * raio, 180, -90);
    forma.lineTo(tamanho.width() - raio, 0);
    forma.arcTo(tamanho.width() - 2 * raio, 0, 2 * raio, 2 * raio, 90, -90);
    forma.lineTo(tamanho.width(), tamanho.height());
    forma.closeSubpath();
    p.setClipPath(forma);
    const QImage cheia = imagem.scaled(tamanho, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    p.drawImage(QPoint((tamanho.width() - cheia.width()) / 2, (tamanho.height() - cheia.height()) / 2),
                cheia);
    return r;
}

} // namespace

CartaoPreviaDeLink::CartaoPreviaDeLink(const QUrl& uri, const QString& titulo, QWidget* pai,
                                       PreviasDeLink& previas)
    : QFrame(pai), _previas(previas), _uri(uri), _titulo(titulo) {
    setFixedWidth(largura);
    setAttribute(Qt::WA_TranslucentBackground);
    _coluna = new QVBoxLayout(this);
    _coluna->setContentsMargins(0, 0, 0, 0);
    _coluna->setSpacing(0);
    const QString endereco = uri.toString();
    // Listening first: an address without an account answers at once.
    connect(&_previas, &PreviasDeLink::chegou, this, [this, endereco](const QString& e) {
        if (e == endereco) _montar();
    });
    _previas.buscar(endereco);
    _montar();
}

void CartaoPreviaDeLink::_montar() {
    // Drawn afresh from the cache's entry each time: the new lines are built whole, then
    // take the old ones' place (see the end).
    QWidget* antigo = _miolo;
    _miolo = new QWidget(this);
    _miolo->setAttribute(Qt::WA_TranslucentBackground);
    auto* coluna = new QVBoxLayout(_miolo);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);
    const tema::Cores& c = tema::atual().cores();
    const QString endereco = _uri.toString();
    const auto entrada = _previas.emCache(endereco);
    const bool carregando = entrada && entrada->pendente;
    const std::optional<PreviaDeLink> previa = entrada ? entrada->previa : std::nullopt;
    setObjectName(carregando                 ? u"link-previa-carregando"_qs
                  : previa && previa->rica() ? u"link-previa-rica"_qs
                                             : u"link-previa-simples"_qs);

    _pedirFiguras(previa ? previa->imagem : std::nullopt, previa ? previa->icone : std::nullopt);
    // A picture that does not decode, or is still being decoded, takes no space.
    if (!_figuras.capa.isNull()) {
        auto* foto = new QLabel(_miolo);
        foto->setObjectName(u"link-previa-imagem"_qs);
        foto->setPixmap(QPixmap::fromImage(_figuras.capa));
        foto->setFixedSize(largura, 128);
        semFundo(foto);
        coluna->addWidget(foto);
    }
    auto* corpo = new QVBoxLayout();
    corpo->setContentsMargins(12, 10, 12, 12);
    corpo->setSpacing(4);

    auto* linhaDoSite = new QHBoxLayout();
    linhaDoSite->setSpacing(6);
    auto* icone = new QLabel(_miolo);
    icone->setObjectName(u"link-previa-icone"_qs);
    icone->setFixedSize(16, 16);
    semFundo(icone);
    if (!_figuras.icone.isNull())
        icone->setPixmap(QPixmap::fromImage(_figuras.icone));
    else
        icone->setPixmap(recursos::iconeDaInterface(u"globo"_qs, c.primaria).pixmap(16, 16));
    linhaDoSite->addWidget(icone);
    const QString host = previa && !previa->host.isEmpty() ? previa->host : links_no_texto::hostDoLink(_uri);
    const QString site =
        previa && !previa->nomeDoSite.isEmpty() ? previa->nomeDoSite + u" · "_qs + host : host;
    const QFont fonteDoSite = fonteDe(12, true);
    auto* rotuloDoSite = new QLabel(_miolo);
    rotuloDoSite->setObjectName(u"link-previa-site"_qs);
    rotuloDoSite->setTextFormat(Qt::PlainText);
    rotuloDoSite->setText(QFontMetrics(fonteDoSite)
                              .elidedText(site, Qt::ElideRight, largura - 24 - 22 - (carregando ? 20 : 0)));
    pintar(rotuloDoSite, fonteDoSite, c.naSuperficie);
    linhaDoSite->addWidget(rotuloDoSite, 1);
    if (carregando) {
        // The shared spinner: the preview is still on its way.
        QWidget* espera = componentes::girador(14, 1.6);
        espera->setParent(_miolo);
        espera->setObjectName(u"link-previa-espera"_qs);
        linhaDoSite->addWidget(espera);
    }
    corpo->addLayout(linhaDoSite);

    QString titulo = previa ? previa->titulo : QString();
    if (titulo.isEmpty() && _titulo.trimmed() != endereco) titulo = _titulo.trimmed();
    if (!titulo.isEmpty()) {
        auto* l = linhas(titulo, fonteDe(13, true), c.naSuperficie, 2, _miolo);
        l->setObjectName(u"link-previa-titulo"_qs);
        corpo->addWidget(l);
    }
    if (previa && !previa->descricao.isEmpty()) {
        auto* l = linhas(previa->descricao, fonteDe(12, false), c.naSuperficieVariante, 3, _miolo);
        l->setObjectName(u"link-previa-descricao"_qs);
        corpo->addWidget(l);
    }
    auto* l = linhas(endereco, fonteDe(11, false), c.primaria, 2, _miolo);
    l->setObjectName(u"link-previa-endereco"_qs);
    corpo->addWidget(l);
    coluna->addLayout(corpo);

    if (antigo) {
        delete _coluna->replaceWidget(antigo, _miolo);
        delete antigo;
    } else {
        _coluna->addWidget(_miolo);
    }
    // Shown now, not on the layout's next turn: a card already on screen would otherwise be
    // an empty box until then. Whoever holds the card (the floating preview) is told its
    // new size in the same turn, so it is never drawn cut to the old one.
    _miolo->show();
    updateGeometry();
    QCoreApplication::sendPostedEvents(this, QEvent::LayoutRequest);
}

void CartaoPreviaDeLink::_pedirFiguras(const std::optional<QByteArray>& imagem,
                                       const std::optional<QByteArray>& icone) {
    const QByteArray a = imagem.value_or(QByteArray());
    const QByteArray b = icone.value_or(QByteArray());
    // The same shared bytes as last time (the card drawn again for the same entry): nothing new.
    const auto mesmos = [](const QByteArray& x, const QByteArray& y) {
        return x.constData() == y.constData() && x.size() == y.size();
    };
    if (mesmos(a, _imagemPedida) && mesmos(b, _iconePedido)) return;
    _imagemPedida = a;
    _iconePedido = b;
    _figuras = {};
    const quint64 vez = ++_vezDasFiguras;
    if (a.isEmpty() && b.isEmpty()) return;
    assincrono::soltar(_decodificar(a, b, vez), u"[previa] "_qs);
}

QCoro::Task<> CartaoPreviaDeLink::_decodificar(QByteArray imagem, QByteArray icone, quint64 vez) {
    Figuras figuras;
    try {
        figuras = co_await nucleo::executar(
            [imagem, icone](nucleo::Andamento&) {
                Figuras f;
                if (const QImage i = imagem.isEmpty() ? QImage() : QImage::fromData(imagem); !i.isNull())
                    f.capa = capa(i, QSize(largura, 128), 11);
                if (const QImage i = icone.isEmpty() ? QImage() : QImage::fromData(icone); !i.isNull())
                    f.icone = capa(i, QSize(16, 16), 3);
                return f;
            },
            nucleo::OpcoesDoTrabalho{.dono = this});
    } catch (const nucleo::TrabalhoCancelado&) {
        // The card went away: nothing of it is touched.
        co_return;
    }
    // Newer bytes came meanwhile: their own decoding draws the card.
    if (vez != _vezDasFiguras) co_return;
    if (figuras.capa.isNull() && figuras.icone.isNull()) co_return;
    _figuras = std::move(figuras);
    // Drawn on the next turn of the event loop, never from here: a decoding that ends before
    // its first wait resumes inside the `_montar` that asked for it, whose new lines a nested
    // drawing would delete under it.
    QMetaObject::invokeMethod(this, &CartaoPreviaDeLink::_montar, Qt::QueuedConnection);
}

QStringList CartaoPreviaDeLink::textos() const {
    QStringList r;
    for (const char* nome :
         {"link-previa-site", "link-previa-titulo", "link-previa-descricao", "link-previa-endereco"})
        if (auto* l = findChild<QLabel*>(QString::fromLatin1(nome))) r.append(l->text());
    return r;
}

// ---- People's text with links

TextoComLinksSelecionavel::TextoComLinksSelecionavel(const QString& texto,
                                                     std::function<void(const QUrl&)> aoAbrir,
                                                     Conteudo conteudoDaPrevia, QWidget* pai)
    : QWidget(pai), _aoAbrir(std::move(aoAbrir)), _conteudo(std::move(conteudoDaPrevia)) {
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    _texto = new TextoRico(this);
    coluna->addWidget(_texto);
    _previa = new PreviaFlutuante(_texto);
    const auto parteDe = [this](const QString& ancora) -> const links_no_texto::ParteDoTexto* {
        const int i = ancora.startsWith(u"#p"_qs) ? ancora.mid(2).toInt() : -1;
        return i >= 0 && i < _partes.size() && _partes.at(i).url ? &_partes.at(i) : nullptr;
    };
    connect(_texto, &TextoRico::ancoraSobOPonteiro, this,
            [this, parteDe](const QString& ancora, const QPoint& global) {
                if (const auto* p = parteDe(ancora))
                    _agendar(QUrl(*p->url), global);
                else
                    _esconder();
            });
    connect(_texto, &TextoRico::pressaoLonga, this,
            [this, parteDe](const QString& ancora, const QPoint& global) {
                if (const auto* p = parteDe(ancora)) mostrarParaTeste(QUrl(*p->url), global);
            });
    connect(_texto, &TextoRico::linkAtivado, this, [this, parteDe](const QString& ancora) {
        const auto* p = parteDe(ancora);
        if (!p) return;
        const QUrl uri(*p->url);
        _esconder();
        if (_aoAbrir) _aoAbrir(uri);
    });
    definirTexto(texto);
}

TextoComLinksSelecionavel::~TextoComLinksSelecionavel() = default;

QFrame* TextoComLinksSelecionavel::previa() const {
    return _previa->cartao();
}

void TextoComLinksSelecionavel::definirTexto(const QString& texto) {
    if (texto == _textoOriginal && !_partes.isEmpty()) return;
    _esconder();
    _textoOriginal = texto;
    _prepararTexto();
}

void TextoComLinksSelecionavel::_prepararTexto() {
    _partes = links_no_texto::partesComLinks(_textoOriginal);
    // A part whose address has no host or carries user information stays plain text.
    for (auto& p : _partes)
        if (p.url) {
            const QUrl u(*p.url);
            if (!u.isValid() || u.host().isEmpty() || !u.userInfo().isEmpty()) p.url.reset();
        }
    QFont f = tema::atual().fonte(tema::Papel::corpo);
    f.setPixelSize(qRound(14.5 * tema::atual().escalaTexto()));
    _texto->definir(_html(), f, tema::atual().cores().naSuperficie);
}

QString TextoComLinksSelecionavel::_html() const {
    const tema::Cores& c = tema::atual().cores();
    QString r = u"<p style=\"white-space: pre-wrap; margin: 0px; line-height: 135%;\">"_qs;
    for (int i = 0; i < _partes.size(); ++i) {
        const auto& p = _partes.at(i);
        if (p.url) {
            r += u"<a href=\"#p"_qs + QString::number(i) + u"\" style=\"color:"_qs + tema::css(c.primaria) +
                 u"; text-decoration: underline;\">"_qs + p.texto.toHtmlEscaped() + u"</a>"_qs;
        } else if (p.texto.startsWith(u'@')) {
            r += u"<span style=\"color:"_qs + tema::css(c.primaria) + u"; font-weight:600;\">"_qs +
                 p.texto.toHtmlEscaped() + u"</span>"_qs;
        } else {
            r += p.texto.toHtmlEscaped();
        }
    }
    return r + u"</p>"_qs;
}

PreviaFlutuante::Conteudo TextoComLinksSelecionavel::_conteudoDe(const QUrl& uri) {
    return [this, uri]() -> QWidget* {
        _uriDaPrevia = uri;
        return _conteudo ? _conteudo(uri) : nullptr;
    };
}

void TextoComLinksSelecionavel::_agendar(const QUrl& uri, const QPoint& global) {
    _previa->agendar(_conteudoDe(uri), global);
}

void TextoComLinksSelecionavel::mostrarParaTeste(const QUrl& uri, const QPoint& global) {
    _previa->mostrar(_conteudoDe(uri), global);
}

void TextoComLinksSelecionavel::_esconder() {
    _previa->esconder();
}
