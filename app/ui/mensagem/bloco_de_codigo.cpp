#include "ui/mensagem/bloco_de_codigo.h"

#include "core/base/assincrono.h"
#include "core/base/relogio.h"

#include "core/diagnostico/vigia_de_travamento.h"
#include "core/documentos/previa.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/arquivos/previa_page.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/fora_da_folha.h"
#include "ui/base/tema.h"
#include "ui/mensagem/codigo_realce.h"
#include "ui/mensagem/selecao_segura.h"
#include "ui/mensagem/texto_rico.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHash>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

namespace {
QFont fonteDoCodigo() {
    QFont f = tema::atual().fonte(tema::Papel::monoespacado);
    f.setPixelSize(qRound(12.5 * tema::atual().escalaTexto()));
    return f;
}

// The colour the code's theme gives plain text, and the muted one of the block's name and icons.
QColor corDaRaizDoBloco(bool escuro) {
    return codigo_realce::temaCodigoLumora(escuro).raiz().cor.value_or(Qt::gray);
}

QColor corApagadaDoBloco(bool escuro) {
    QColor c = corDaRaizDoBloco(escuro);
    c.setAlphaF(0.65);
    return c;
}

QString comoCodigo(const QString& html) {
    return u"<p style=\"white-space: pre; margin: 0px; line-height: 140%;\">"_qs + html + u"</p>"_qs;
}

QFont fonteDoNome() {
    QFont negrito = tema::atual().fonte(tema::Papel::legenda);
    negrito.setBold(true);
    // At the size the style sheet gives every text (the body's, written with two decimals),
    // which drew it before the name stood out of the sheet's reach.
    negrito.setPointSizeF(QString::number(tema::atual().fonte(tema::Papel::corpo).pointSizeF(), 'f', 2).toDouble());
    return negrito;
}

QIcon iconeDoBloco(const QString& nome, bool escuro) {
    return recursos::iconeDaInterface(nome, corApagadaDoBloco(escuro));
}

void pintarCaixaDoBloco(QPainter& p, const QRect& caixa, bool escuro, const QRect& exposta) {
    QColor contorno = corDaRaizDoBloco(escuro);
    contorno.setAlphaF(0.12);
    bloco_de_codigo::desenharCaixaEmPedacos(
        p, caixa, tema::raio::pequeno,
        QColor::fromRgba(escuro ? bloco_de_codigo::fundoEscuro : bloco_de_codigo::fundoClaro), contorno, exposta);
}
} // namespace

NomeDaLinguagem::NomeDaLinguagem(const QString& texto, const QColor& cor, QWidget* pai)
    : QLabel(pai), _cor(cor) {
    // The fence's language is the model's word: plain text.
    setTextFormat(Qt::PlainText);
    setText(texto);
}

bool NomeDaLinguagem::event(QEvent* evento) {
    return tema::foraDaFolha(evento) || QLabel::event(evento);
}

void NomeDaLinguagem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(_cor);
    style()->drawItemText(&p, contentsRect(), QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), text(), QPalette::NoRole);
}

bool BotaoDoBloco::event(QEvent* evento) {
    return tema::foraDaFolha(evento) || QToolButton::event(evento);
}

void BotaoDoBloco::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QIcon::Mode modo = !isEnabled() ? QIcon::Disabled : underMouse() ? QIcon::Active : QIcon::Normal;
    const QSize lado = iconSize();
    icon().paint(&p, QRect(QPoint((width() - lado.width()) / 2, (height() - lado.height()) / 2), lado),
                 Qt::AlignCenter, modo);
}

CorpoDoCodigo::CorpoDoCodigo(QWidget* pai) : QWidget(pai) {
    // Laid out as the scroll area it replaces: its height is fixed, yet it still counts as
    // growing, so a column with room to spare gives that room to the block.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    _texto = new TextoRico(this);
    // Lines never wrap: the text is laid out once for its content, whatever the block's width.
    _texto->definirSemQuebra(true);
}

void CorpoDoCodigo::definir(const QString& html, const QColor& cor) {
    _texto->definir(comoCodigo(html), fonteDoCodigo(), cor);
    _medir();
}

bool CorpoDoCodigo::event(QEvent* evento) {
    return tema::foraDaFolha(evento) || QWidget::event(evento);
}

void CorpoDoCodigo::resizeEvent(QResizeEvent*) {
    _medir();
}

void CorpoDoCodigo::wheelEvent(QWheelEvent* evento) {
    // A sideways turn of the wheel moves the code; any other goes on to the page.
    if (_barra && _barra->isVisibleTo(this) && qAbs(evento->angleDelta().x()) > qAbs(evento->angleDelta().y())) {
        QCoreApplication::sendEvent(_barra, evento);
        return;
    }
    evento->ignore();
}

void CorpoDoCodigo::_medir() {
    // Lines never wrap, so the text is as wide as its longest line.
    _larguraDoTexto = qCeil(_texto->larguraIdeal()) + 2;
    _texto->setMinimumWidth(_larguraDoTexto);
    _alturaDoTexto = _texto->heightForWidth(_larguraDoTexto);
    // Before the block has its width nothing is known to be too wide.
    const bool rola = testAttribute(Qt::WA_Resized) && _larguraDoTexto > width();
    if (rola && !_barra) {
        _barra = new QScrollBar(Qt::Horizontal, this);
        _barra->setSingleStep(20);
        connect(_barra, &QScrollBar::valueChanged, this, &CorpoDoCodigo::_posicionar);
    }
    if (_barra) {
        _barra->setVisible(rola);
        _barra->setRange(0, rola ? _larguraDoTexto - width() : 0);
        _barra->setPageStep(width());
    }
    setFixedHeight(_alturaDoTexto + (rola ? _barra->sizeHint().height() : 0));
    _posicionar();
}

void CorpoDoCodigo::_posicionar() {
    const bool rola = _barra && _barra->isVisibleTo(this);
    _texto->setGeometry(rola ? -_barra->value() : 0, 0, qMax(_larguraDoTexto, width()), _alturaDoTexto);
    if (rola) _barra->setGeometry(0, _alturaDoTexto, width(), _barra->sizeHint().height());
}

BlocoDeCodigo::BlocoDeCodigo(const QString& linguagem, const QString& codigo, bool escuro, QWidget* pai,
                             codigo_realce::MemoriaDoRealce& memoria)
    : QWidget(pai), _memoria(memoria), _linguagem(linguagem.trimmed().toLower()), _codigo(codigo), _escuro(escuro),
      _quebras(codigo.count(u'\n')) {
    VigiaDeTravamento::marcar(u"codigo:montar"_qs);
    setObjectName(u"bloco-de-codigo"_qs);
    setProperty("textoSimples", codigo);
    const QColor apagada = corApagadaDoBloco(escuro);

    // The outline takes a pixel on every side, inside the margins.
    setContentsMargins(1, 1, 1, 1);
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::m, tema::espaco::xs, tema::espaco::xs, tema::espaco::p);
    coluna->setSpacing(tema::espaco::xxs);
    auto* topo = new QHBoxLayout();
    _nome = new NomeDaLinguagem(_linguagem.isEmpty() ? idioma::t(u"código"_qs) : _linguagem, apagada, this);
    _nome->setObjectName(u"linguagem-do-codigo"_qs);
    _nome->setFont(fonteDoNome());
    topo->addWidget(_nome);
    topo->addStretch();
    const auto botao = [this](const QString& icone, const QString& dica, const QString& nomeDoObjeto) {
        auto* b = new BotaoDoBloco(this);
        b->setObjectName(nomeDoObjeto);
        b->setIcon(iconeDoBloco(icone, _escuro));
        b->setIconSize(QSize(16, 16));
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setToolTip(idioma::t(dica));
        return b;
    };
    if (Previa::ehVisivel(_linguagem, codigo)) {
        _previa = botao(u"play"_qs, u"Ver no navegador"_qs, u"previa-do-codigo"_qs);
        connect(_previa, &QToolButton::clicked, this, &BlocoDeCodigo::_abrirPrevia);
        topo->addWidget(_previa);
    }
    _copiar = botao(u"copiar"_qs, u"Copiar código"_qs, u"copiar-codigo"_qs);
    connect(_copiar, &QToolButton::clicked, this, &BlocoDeCodigo::_copiarCodigo);
    topo->addWidget(_copiar);
    coluna->addLayout(topo);

    _corpo = new CorpoDoCodigo(this);
    // The code's lines are ordered and cleared as one group inside the answer's selection.
    new EscopoDeSelecaoSegura(_corpo);
    coluna->addWidget(_corpo);
    _colorirCodigo();
}

void bloco_de_codigo::desenharCaixa(QPainter& p, const QRect& caixa, int raio, const QColor& fundo,
                                    const QColor& contorno) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (fundo.alpha() > 0) {
        QPainterPath dentro;
        dentro.addRoundedRect(QRectF(caixa), raio, raio);
        p.fillPath(dentro, fundo);
    }
    p.setPen(QPen(contorno, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(caixa).adjusted(0.5, 0.5, -0.5, -0.5), raio - 0.5, raio - 0.5);
    p.restore();
}

namespace {
// The colours of a box's straight parts, read from a small box drawn whole.
struct PedacosDaCaixa {
    // 1 put together, -1 always drawn whole, 0 not yet checked against a whole drawing.
    int usar = 0;
    // The side of a corner's square: the curve and the pixels it smooths lie inside it.
    int canto = 0;
    // Per row or column, from the edge inwards up to the corner's side: its colour.
    QList<QRgb> topo, base, esquerda, direita;
    QRgb miolo = 0;
};

struct ChaveDaCaixa {
    int raio;
    QRgb fundo;
    QRgb contorno;
    bool operator==(const ChaveDaCaixa&) const = default;
};

size_t qHash(const ChaveDaCaixa& c, size_t semente = 0) {
    return qHashMulti(semente, c.raio, c.fundo, c.contorno);
}

int caixasInteiras = 0;

QImage caixaInteira(const QSize& tamanho, int raio, const QColor& fundo, const QColor& contorno) {
    QImage imagem(tamanho, QImage::Format_ARGB32_Premultiplied);
    imagem.fill(Qt::transparent);
    QPainter p(&imagem);
    bloco_de_codigo::desenharCaixa(p, imagem.rect(), raio, fundo, contorno);
    return imagem;
}

// The straight parts' colours, or none (`usar` -1) where a part is see-through or not of one
// colour along the edge.
PedacosDaCaixa lerPedacos(int raio, const QColor& fundo, const QColor& contorno) {
    PedacosDaCaixa m;
    m.canto = qMax(raio, 0) + 1;
    const int k = m.canto;
    // Three pixels of straight edge between the corners, to see that they are alike.
    const int lado = 2 * k + 3;
    const QImage a = caixaInteira(QSize(lado, lado), raio, fundo, contorno);
    const auto cor = [&a](int x, int y) { return a.pixel(x, y); };
    bool ok = true;
    const auto igual = [&](QRgb esperada, int x, int y) {
        const QRgb c = cor(x, y);
        ok = ok && c == esperada && qAlpha(c) == 255;
    };
    for (int i = 0; i < k; ++i) {
        m.topo.append(cor(k, i));
        m.base.append(cor(k, lado - 1 - i));
        m.esquerda.append(cor(i, k));
        m.direita.append(cor(lado - 1 - i, k));
        for (int j = k; j < lado - k; ++j) {
            igual(m.topo.back(), j, i);
            igual(m.base.back(), j, lado - 1 - i);
            igual(m.esquerda.back(), i, j);
            igual(m.direita.back(), lado - 1 - i, j);
        }
    }
    m.miolo = cor(k, k);
    for (int y = k; y < lado - k; ++y)
        for (int x = k; x < lado - k; ++x)
            igual(m.miolo, x, y);
    m.usar = ok ? 0 : -1;
    return m;
}

void comporCaixa(QPainter& p, const QRect& c, int raio, const QColor& fundo, const QColor& contorno,
                 const PedacosDaCaixa& m, const QRect& exposta) {
    const int k = m.canto;
    const int meioL = c.width() - 2 * k;
    const int meioA = c.height() - 2 * k;
    // Only what the paint exposes: a growing block repaints its end, not its top.
    const auto preencher = [&p, &exposta](const QRect& r, QRgb cor) {
        if (exposta.isNull() || r.intersects(exposta)) p.fillRect(r, QColor::fromRgba(cor));
    };
    // Each band as runs of one colour, from the edge inwards; the run of the top or bottom band
    // that reaches the corner's side goes on into the inside when it has the inside's colour
    // (the inside stays between the corners' columns: the corners are drawn over what is behind).
    QRect miolo(c.left() + k, c.top() + k, meioL, meioA);
    const auto faixa = [&](const QList<QRgb>& cores, bool noMiolo, auto retangulo) {
        for (int i = 0; i < k;) {
            int fim = i + 1;
            while (fim < k && cores.at(fim) == cores.at(i))
                ++fim;
            if (noMiolo && fim == k && cores.at(i) == m.miolo)
                miolo |= retangulo(i, fim);
            else
                preencher(retangulo(i, fim), cores.at(i));
            i = fim;
        }
    };
    // Rows [de, ate) from the top or the bottom, columns [de, ate) from the left or the right.
    faixa(m.topo, true, [&](int de, int ate) { return QRect(c.left() + k, c.top() + de, meioL, ate - de); });
    faixa(m.base, true, [&](int de, int ate) { return QRect(c.left() + k, c.bottom() + 1 - ate, meioL, ate - de); });
    faixa(m.esquerda, false, [&](int de, int ate) { return QRect(c.left() + de, c.top() + k, ate - de, meioA); });
    faixa(m.direita, false, [&](int de, int ate) { return QRect(c.right() + 1 - ate, c.top() + k, ate - de, meioA); });
    preencher(miolo, m.miolo);
    // Each corner from a box just larger than two corners, in the same place: a corner's
    // curve depends only on the radius.
    const int lado = 2 * k + 1;
    const QPoint cantos[] = {c.topLeft(), QPoint(c.right() + 1 - k, c.top()), QPoint(c.left(), c.bottom() + 1 - k),
                             QPoint(c.right() + 1 - k, c.bottom() + 1 - k)};
    const QPoint caixas[] = {c.topLeft(), QPoint(c.right() + 1 - lado, c.top()),
                             QPoint(c.left(), c.bottom() + 1 - lado),
                             QPoint(c.right() + 1 - lado, c.bottom() + 1 - lado)};
    for (int i = 0; i < 4; ++i) {
        const QRect canto(cantos[i], QSize(k, k));
        if (!exposta.isNull() && !canto.intersects(exposta)) continue;
        p.save();
        p.setClipRect(canto, Qt::IntersectClip);
        bloco_de_codigo::desenharCaixa(p, QRect(caixas[i], QSize(lado, lado)), raio, fundo, contorno);
        p.restore();
    }
}

// Whether the painter puts pixels where the box says, as they are: whole device pixels, no
// scaling, fading or other blending.
bool pintaEmPixels(const QPainter& p) {
    if (!p.paintEngine() || p.paintEngine()->type() != QPaintEngine::Raster) return false;
    if (p.opacity() != 1.0 || p.compositionMode() != QPainter::CompositionMode_SourceOver) return false;
    if (!p.device() || p.device()->devicePixelRatio() != 1.0) return false;
    const QTransform t = p.deviceTransform();
    return t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy());
}
} // namespace

int bloco_de_codigo::caixasDesenhadasInteiras() {
    return caixasInteiras;
}

void bloco_de_codigo::desenharCaixaEmPedacos(QPainter& p, const QRect& caixa, int raio, const QColor& fundo,
                                             const QColor& contorno, const QRect& exposta) {
    static QHash<ChaveDaCaixa, PedacosDaCaixa> modelos;
    const int k = qMax(raio, 0) + 1;
    const bool cabe = caixa.width() >= 2 * k + 1 && caixa.height() >= 2 * k + 1;
    PedacosDaCaixa* m = nullptr;
    if (cabe && pintaEmPixels(p)) {
        const ChaveDaCaixa chave{raio, fundo.rgba(), contorno.rgba()};
        auto it = modelos.find(chave);
        if (it == modelos.end()) it = modelos.insert(chave, lerPedacos(raio, fundo, contorno));
        m = &it.value();
    }
    if (m && m->usar == 0) {
        // The first box put together is checked against the whole drawing of it.
        ++caixasInteiras;
        const QImage inteira = caixaInteira(caixa.size(), raio, fundo, contorno);
        QImage montada(caixa.size(), QImage::Format_ARGB32_Premultiplied);
        montada.fill(Qt::transparent);
        {
            QPainter q(&montada);
            comporCaixa(q, montada.rect(), raio, fundo, contorno, *m, {});
        }
        m->usar = montada == inteira ? 1 : -1;
    }
    if (!m || m->usar < 0) {
        ++caixasInteiras;
        bloco_de_codigo::desenharCaixa(p, caixa, raio, fundo, contorno);
        return;
    }
    comporCaixa(p, caixa, raio, fundo, contorno, *m, exposta);
}

bool BlocoDeCodigo::event(QEvent* evento) {
    return tema::foraDaFolha(evento) || QWidget::event(evento);
}

void BlocoDeCodigo::paintEvent(QPaintEvent* evento) {
    QPainter p(this);
    pintarCaixaDoBloco(p, rect(), _escuro, evento->rect());
}

namespace {
// Per brightness: 0 not asked, 1 under way, 2 done.
int preparo[2] = {0, 0};

// The characters most code is written with.
QString amostraDeCodigo() {
    QString s;
    for (char16_t c = 0x20; c < 0x7F; ++c)
        s.append(QChar(c));
    return s;
}

// The steps, each short enough to sit between two events of a streaming answer.
void prepararPasso(bool escuro, int passo) {
    switch (passo) {
    case 0: {
        // Font engines and shaping of the code's and the name's fonts, and the code's rich text.
        QTextDocument d;
        d.setDefaultFont(fonteDoCodigo());
        d.setHtml(comoCodigo(amostraDeCodigo().toHtmlEscaped()));
        d.size();
        QFontMetricsF(fonteDoNome()).horizontalAdvance(idioma::t(u"código"_qs) + u"cpp"_qs);
        break;
    }
    case 1: {
        // The glyphs, drawn where the raster engine keeps them for every painter.
        QImage imagem(QSize(4, 4), QImage::Format_ARGB32_Premultiplied);
        imagem.fill(Qt::transparent);
        QPainter p(&imagem);
        p.setPen(corDaRaizDoBloco(escuro));
        p.setFont(fonteDoCodigo());
        p.drawText(QPointF(0, 2), amostraDeCodigo());
        p.setPen(corApagadaDoBloco(escuro));
        p.setFont(fonteDoNome());
        p.drawText(QPointF(0, 2), amostraDeCodigo());
        break;
    }
    case 2:
        // The buttons' icons at the size they are drawn.
        for (const QString& nome : {u"copiar"_qs, u"play"_qs})
            iconeDoBloco(nome, escuro).pixmap(QSize(16, 16));
        break;
    case 3: {
        // The box's pieces, read and checked once against the box drawn whole.
        QImage imagem(QSize(96, 64), QImage::Format_ARGB32_Premultiplied);
        imagem.fill(Qt::transparent);
        QPainter p(&imagem);
        pintarCaixaDoBloco(p, imagem.rect(), escuro, {});
        break;
    }
    default:
        preparo[escuro] = 2;
        return;
    }
    QTimer::singleShot(0, QCoreApplication::instance(), [escuro, passo] { prepararPasso(escuro, passo + 1); });
}
} // namespace

void bloco_de_codigo::prepararPrimeiroBloco(bool escuro) {
    if (preparo[escuro] != 0) return;
    preparo[escuro] = 1;
    QTimer::singleShot(0, QCoreApplication::instance(), [escuro] { prepararPasso(escuro, 0); });
}

bool bloco_de_codigo::primeiroBlocoPreparado(bool escuro) {
    return preparo[escuro] == 2;
}

bool BlocoDeCodigo::redefinir(const QString& linguagem, const QString& codigo, bool escuro) {
    const QString nova = linguagem.trimmed().toLower();
    // A block without a language takes one in place: a streaming fence has none until its
    // first line is whole. Any other change of language makes another block.
    if ((nova != _linguagem && !_linguagem.isEmpty()) || escuro != _escuro) return false;
    // The preview button depends on the code; a block that would gain or lose it is made anew.
    if (Previa::ehVisivel(nova, codigo) != bool(_previa)) return false;
    if (nova != _linguagem) {
        _linguagem = nova;
        _nome->setText(_linguagem);
        // Colours made for no language are not this language's, and this language's are
        // asked for at once.
        _codigoColorido.clear();
        _htmlColorido.clear();
        _quebrasColoridas = 0;
        _planoDe = -1;
        _pedindo = false;
    } else if (codigo == _codigo) {
        return true;
    }
    const bool cresceu = !_codigo.isEmpty() && codigo.startsWith(_codigo);
    _quebras = cresceu ? _quebras + QStringView(codigo).mid(_codigo.size()).count(u'\n') : codigo.count(u'\n');
    _codigo = codigo;
    setProperty("textoSimples", codigo);
    _colorido = false;
    if (cresceu) {
        if (!_assentar) {
            _assentar = new relogio::Temporizador(this);
            connect(_assentar, &relogio::Temporizador::disparou, this, [this] { _colorirCodigo(false); });
        }
        _assentar->iniciar(bloco_de_codigo::esperaParaAssentarMs);
    }
    _colorirCodigo(cresceu);
    return true;
}

void BlocoDeCodigo::_colorirCodigo(bool crescendo) {
    const codigo_realce::TemaCodigo& temaDoCodigo = codigo_realce::temaCodigoLumora(_escuro);
    const QColor corRaiz = temaDoCodigo.raiz().cor.value_or(palette().color(QPalette::Text));
    const QString linguagemDoRealce = _linguagem.isEmpty() ? u"plaintext"_qs : _linguagem;
    if (auto pronto = codigo_realce::daMemoria(linguagemDoRealce, temaDoCodigo, _codigo, _memoria)) {
        if (_assentar) _assentar->parar();
        _htmlColorido = codigo_realce::htmlDosSpans(*pronto);
        _codigoColorido = _codigo;
        _quebrasColoridas = _quebras;
        _planoDe = -1;
        _corpo->definir(_htmlColorido, corRaiz);
        _colorido = true;
        return;
    }
    // The plain text shows at once (after the colours of the lines coloured already, when the
    // code only grew); the colours follow when the worker answers.
    const bool sobreAsCores = !_codigoColorido.isEmpty() && _codigo.startsWith(_codigoColorido);
    const qsizetype de = sobreAsCores ? _codigoColorido.size() : 0;
    // The plain part escaped so far goes on when the code only grew past it.
    if (_planoDe == de && _codigo.size() >= _planoAte.size() && _codigo.startsWith(_planoAte)) {
        _planoHtml += QStringView(_codigo).mid(_planoAte.size()).toString().toHtmlEscaped();
    } else {
        _planoDe = de;
        _planoHtml = QStringView(_codigo).mid(de).toString().toHtmlEscaped();
    }
    _planoAte = _codigo;
    _corpo->definir(sobreAsCores ? _htmlColorido + _planoHtml : _planoHtml, corRaiz);
    if (!crescendo) {
        if (_assentar) _assentar->parar();
        _pedirCores(_codigo, true);
        return;
    }
    // A block growing at the end of a streaming answer changes on every reveal step: the line
    // still arriving shows plain, and the whole code is coloured (and memoised) once it stops
    // growing. Its whole lines are coloured meanwhile, without the memo (no one asks for them
    // again), each time they grew by a quarter (colouring the lines so far costs as they grow:
    // a request per line would colour a long block over and over).
    const qsizetype fim = _codigo.lastIndexOf(u'\n');
    if (fim <= 0) return;
    const QStringView inteiras = QStringView(_codigo).left(fim);
    const bool prefixo = !_codigoColorido.isEmpty() && inteiras.startsWith(_codigoColorido);
    const qsizetype coloridas = prefixo ? _quebrasColoridas + 1 : 0;
    // The whole lines end at the code's last line feed.
    const qsizetype novas = _quebras - coloridas;
    if (novas >= qMax<qsizetype>(1, coloridas / 4)) _pedirCores(inteiras.toString(), false);
}

void BlocoDeCodigo::_pedirCores(const QString& pedido, bool inteiro) {
    // One text at a time: the answer to the one asked asks again for the code shown by then,
    // so a block growing on every reveal step does not queue a request per step.
    if (_pedindo) return;
    _pedindo = true;
    const codigo_realce::TemaCodigo& temaDoCodigo = codigo_realce::temaCodigoLumora(_escuro);
    const QColor corRaiz = temaDoCodigo.raiz().cor.value_or(palette().color(QPalette::Text));
    const QString linguagemDoRealce = _linguagem.isEmpty() ? u"plaintext"_qs : _linguagem;
    QPointer<BlocoDeCodigo> eu(this);
    auto resposta = [eu, corRaiz, pedido, escuro = _escuro,
                     linguagem = _linguagem](std::shared_ptr<const codigo_realce::Spans> spans) {
        if (!eu) return;
        // An answer for the block before it learnt its language is not its own: the
        // request made since then is the one awaited.
        if (eu->_linguagem != linguagem) return;
        eu->_pedindo = false;
        // Colours of another theme's request are not this block's.
        if (eu->_escuro != escuro) return;
        if (spans) {
            eu->_htmlColorido = codigo_realce::htmlDosSpans(*spans);
            eu->_codigoColorido = pedido;
            eu->_quebrasColoridas = pedido.count(u'\n');
            eu->_planoDe = -1;
        }
        if (eu->_codigo != pedido) {
            eu->_colorirCodigo(eu->_assentar && eu->_assentar->ativo());
            return;
        }
        if (!spans) return;
        eu->_corpo->definir(eu->_htmlColorido, corRaiz);
        eu->_colorido = true;
        Q_EMIT eu->colorir();
    };
    if (inteiro)
        codigo_realce::spansDeCodigo(linguagemDoRealce, temaDoCodigo, pedido, this, std::move(resposta),
                                     servicos::motorJs(), _memoria);
    else
        codigo_realce::spansDePassagem(linguagemDoRealce, temaDoCodigo, pedido, this, std::move(resposta));
}

void BlocoDeCodigo::_abrirPrevia() {
    QPointer<BlocoDeCodigo> eu(this);
    try {
        const QString arquivo = Previa::gravar(_codigo, _linguagem == u"svg" ? u"svg"_qs : u"html"_qs);
        Q_EMIT previaGravada(arquivo);
        // The choice of where to open it, under the button that was pressed.
        if (eu) assincrono::soltar(previa_page::testarNoDestinoPadrao(_previa, arquivo), u"[previa] "_qs);
    } catch (const std::exception& e) {
        if (!eu) return;
        AvisoNoTopo::avisarNoTopo(this, idioma::t(u"Não consegui abrir a prévia"_qs) + u": "_qs +
                                            QString::fromUtf8(e.what()));
    }
}

void BlocoDeCodigo::_copiarCodigo() {
    QApplication::clipboard()->setText(_codigo);
    AvisoNoTopo::esconderAvisos();
    AvisoNoTopo::avisarNoTopo(this, aviso_no_topo::snackBarDeCopia(this, idioma::t(u"Código copiado"_qs)));
    Q_EMIT copiado(_codigo);
}
