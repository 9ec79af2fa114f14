#include "ui/mensagem/bloco_de_codigo.h"

#include "core/base/assincrono.h"
#include "core/base/relogio.h"

#include "core/diagnostico/vigia_de_travamento.h"
#include "core/documentos/previa.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/arquivos/previa_page.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"
#include "ui/mensagem/aviso_no_topo.h"
#include "ui/mensagem/codigo_realce.h"
#include "ui/mensagem/selecao_segura.h"
#include "ui/mensagem/texto_rico.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QFont fonteDoCodigo() {
    QFont f = tema::atual().fonte(tema::Papel::monoespacado);
    f.setPixelSize(qRound(12.5 * tema::atual().escalaTexto()));
    return f;
}

QString comoCodigo(const QString& html) {
    return u"<p style=\"white-space: pre; margin: 0px; line-height: 140%;\">"_qs + html + u"</p>"_qs;
}
} // namespace

CorpoDoCodigo::CorpoDoCodigo(QWidget* pai) : QScrollArea(pai) {
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
    // Transparent on the block's background: the block's one style sheet says so (each sheet
    // of its own is parsed and matched again for every block of every answer).
    _texto = new TextoRico();
    setWidget(_texto);
}

void CorpoDoCodigo::definir(const QString& html, const QColor& cor) {
    _texto->definir(comoCodigo(html), fonteDoCodigo(), cor);
    _medir();
}

void CorpoDoCodigo::resizeEvent(QResizeEvent* evento) {
    QScrollArea::resizeEvent(evento);
    _medir();
}

void CorpoDoCodigo::_medir() {
    // Lines never wrap, so the text is as wide as its longest line.
    const int largura = qCeil(_texto->documento()->idealWidth()) + 2;
    _texto->setMinimumWidth(largura);
    const int altura = _texto->heightForWidth(qMax(largura, viewport()->width()));
    const bool barra = largura > width();
    setFixedHeight(altura + (barra ? horizontalScrollBar()->sizeHint().height() : 0));
}

BlocoDeCodigo::BlocoDeCodigo(const QString& linguagem, const QString& codigo, bool escuro, QWidget* pai)
    : QFrame(pai), _linguagem(linguagem.trimmed().toLower()), _codigo(codigo), _escuro(escuro) {
    VigiaDeTravamento::marcar(u"codigo:montar"_qs);
    setObjectName(u"bloco-de-codigo"_qs);
    setProperty("textoSimples", codigo);
    const codigo_realce::TemaCodigo& temaDoCodigo = codigo_realce::temaCodigoLumora(escuro);
    const QColor fundo =
        QColor::fromRgba(escuro ? bloco_de_codigo::fundoEscuro : bloco_de_codigo::fundoClaro);
    QColor contorno = temaDoCodigo.raiz().cor.value_or(Qt::gray);
    contorno.setAlphaF(0.12);
    QColor apagada = temaDoCodigo.raiz().cor.value_or(Qt::gray);
    apagada.setAlphaF(0.65);
    // One sheet for the block and its parts, set before they are made so each is styled once.
    setStyleSheet(u"BlocoDeCodigo { background: "_qs + fundo.name(QColor::HexRgb) + u"; border: 1px solid "_qs +
                  tema::css(contorno) + u"; border-radius: "_qs + QString::number(tema::raio::pequeno) +
                  u"px; }\nQLabel#linguagem-do-codigo { color: "_qs + tema::css(apagada) +
                  u"; background: transparent; border: none; }\n"
                  u"QToolButton { background: transparent; border: none; }\n"
                  u"QScrollArea, TextoRico { background: transparent; }"_qs);

    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::m, tema::espaco::xs, tema::espaco::xs, tema::espaco::p);
    coluna->setSpacing(tema::espaco::xxs);
    auto* topo = new QHBoxLayout();
    // The fence's language is the model's word: plain text.
    QLabel* nome =
        componentes::rotuloDeTexto(_linguagem.isEmpty() ? idioma::t(u"código"_qs) : _linguagem, this);
    nome->setObjectName(u"linguagem-do-codigo"_qs);
    _nome = nome;
    QFont negrito = tema::atual().fonte(tema::Papel::legenda);
    negrito.setBold(true);
    nome->setFont(negrito);
    topo->addWidget(nome);
    topo->addStretch();
    const auto botao = [this, &apagada](const QString& icone, const QString& dica,
                                        const QString& nomeDoObjeto) {
        auto* b = new QToolButton(this);
        b->setObjectName(nomeDoObjeto);
        b->setIcon(recursos::iconeDaInterface(icone, apagada));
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
        _pedindo = false;
    } else if (codigo == _codigo) {
        return true;
    }
    const bool cresceu = !_codigo.isEmpty() && codigo.startsWith(_codigo);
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
    if (auto pronto = codigo_realce::daMemoria(linguagemDoRealce, temaDoCodigo, _codigo)) {
        if (_assentar) _assentar->parar();
        _htmlColorido = codigo_realce::htmlDosSpans(*pronto);
        _codigoColorido = _codigo;
        _corpo->definir(_htmlColorido, corRaiz);
        _colorido = true;
        return;
    }
    // The plain text shows at once (after the colours of the lines coloured already, when the
    // code only grew); the colours follow when the worker answers.
    if (!_codigoColorido.isEmpty() && _codigo.startsWith(_codigoColorido))
        _corpo->definir(_htmlColorido + QStringView(_codigo).mid(_codigoColorido.size()).toString().toHtmlEscaped(),
                        corRaiz);
    else
        _corpo->definir(_codigo.toHtmlEscaped(), corRaiz);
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
    const qsizetype coloridas = prefixo ? _codigoColorido.count(u'\n') + 1 : 0;
    const qsizetype novas = inteiras.count(u'\n') + 1 - coloridas;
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
        codigo_realce::spansDeCodigo(linguagemDoRealce, temaDoCodigo, pedido, this, std::move(resposta));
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
