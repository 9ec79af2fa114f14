// The create page of a WhatsApp template: the form, the example fields that follow the body's
// variables, the preview in a chat bubble and the send for review.

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "mensagens/modelo_mensagens.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"
#include "ui/mensagens/modelos_whatsapp_page.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextCursor>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QtMath>

using namespace Qt::StringLiterals;

namespace {

// Compared with QString::size, so it counts UTF-16 units: an emoji outside the basic plane takes
// two of the 1024.
constexpr int kMaiorCorpo = 1024;
constexpr int kMaiorCabecalho = 60;

QLabel* rotuloDoCampo(const QString& texto) {
    return componentes::rotulo(texto, "secundario");
}

// A limit of 0 or less leaves QLineEdit's default maximum length; the example fields are made that
// way. The key becomes the object name.
QLineEdit* campo(const QString& chave, int limite) {
    auto* e = new QLineEdit;
    e->setObjectName(chave);
    if (limite > 0) e->setMaxLength(limite);
    return e;
}

} // namespace

// Builds every widget first and connects the text fields near the end, because _atualizar writes
// to the hints and to all three preview labels. The last call to it fills those labels for the
// empty form, before anything is typed.
NovoModeloPage::NovoModeloPage(ContaMensageiro conta, SessaoDeMensagens sessao, QString idiomaDaInterface,
                               QWidget* pai)
    : QWidget(pai), _conta(std::move(conta)), _sessao(std::move(sessao)) {
    setObjectName(u"modelo-novo"_s);
    setMinimumSize(560, 600);
    const tema::Cores& c = tema::atual().cores();
    const bool escuro = tema::atual().escuro();
    auto* externa = new QVBoxLayout(this);
    externa->setContentsMargins(0, 0, 0, 0);
    externa->setSpacing(0);
    auto* barra = new QHBoxLayout;
    barra->setContentsMargins(tema::espaco::gg, tema::espaco::g, tema::espaco::gg, tema::espaco::p);
    barra->addWidget(componentes::rotulo(idioma::t(u"Novo modelo"_s), "tituloDeDialogo"), 1);
    QPushButton* cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
    cancelar->setObjectName(u"modelo-cancelar"_s);
    // Cancelling is ignored while a send is in flight, so the page does not announce a
    // cancellation for a template that may still be created.
    connect(cancelar, &QPushButton::clicked, this, [this] {
        if (!_enviando) Q_EMIT cancelado();
    });
    barra->addWidget(cancelar);
    externa->addLayout(barra);

    auto* rolagem = new QScrollArea;
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    auto* miolo = new QWidget;
    auto* lado = new QHBoxLayout(miolo);
    lado->setContentsMargins(tema::espaco::gg, tema::espaco::p, tema::espaco::gg, tema::espaco::p);
    lado->setSpacing(tema::espaco::gg);
    auto* form = new QVBoxLayout;
    form->setSpacing(tema::espaco::xs);

    form->addWidget(rotuloDoCampo(idioma::t(u"Nome do modelo"_s)));
    _nome = campo(u"modelo-nome"_s, 512);
    form->addWidget(_nome);
    _dicaDoNome = componentes::textoSimples({}, tema::Papel::subtituloDeLista, c.naSuperficieVariante);
    _dicaDoNome->setObjectName(u"modelo-nome-dica"_s);
    _dicaDoNome->setWordWrap(true);
    form->addWidget(_dicaDoNome);
    form->addSpacing(tema::espaco::p);

    form->addWidget(rotuloDoCampo(idioma::t(u"Categoria"_s)));
    auto* categorias = new QWidget;
    categorias->setObjectName(u"modelo-categoria"_s);
    auto* hc = new QHBoxLayout(categorias);
    hc->setContentsMargins(0, 0, 0, 0);
    hc->setSpacing(0);
    // A button group is exclusive by default: checking one category unchecks the other, and
    // clicking the checked one leaves it checked. The group only drives the look; the value to
    // send is kept in _categoria.
    auto* grupo = new QButtonGroup(this);
    for (const auto& [valor, rotulo] :
         {std::pair{u"UTILITY"_s, u"Utilidade"_s}, {u"MARKETING"_s, u"Marketing"_s}}) {
        auto* b = new QPushButton(idioma::t(rotulo));
        b->setObjectName(u"modelo-categoria-"_s + valor);
        b->setCheckable(true);
        b->setChecked(valor == _categoria);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(
            u"QPushButton { border: 1px solid %1; padding: 6px 16px; color: %2; background: transparent; }"
            u"QPushButton:checked { background: %3; color: %4; }"_s.arg(
                tema::css(c.contorno), tema::css(c.naSuperficie), tema::css(c.containerSecundario),
                tema::css(c.naContainerSecundario)));
        grupo->addButton(b);
        // The lambda outlives the loop and its temporary list, so it holds its own copy of the
        // category value.
        const QString v = valor;
        connect(b, &QPushButton::clicked, this, [this, v] {
            _categoria = v;
            _atualizar();
        });
        hc->addWidget(b);
        _categorias << b;
    }
    hc->addStretch(1);
    form->addWidget(categorias);
    _dicaDaCategoria = componentes::textoSimples({}, tema::Papel::subtituloDeLista, c.naSuperficieVariante);
    _dicaDaCategoria->setWordWrap(true);
    form->addWidget(_dicaDaCategoria);
    form->addSpacing(tema::espaco::p);

    form->addWidget(rotuloDoCampo(idioma::t(u"Idioma"_s)));
    _idioma = new QComboBox;
    _idioma->setObjectName(u"modelo-idioma"_s);
    // The translated label is what the person sees, and the code travels as item data, which
    // _enviar reads back with currentData.
    for (const QString& codigo : {u"pt_BR"_s, u"en_US"_s, u"es"_s, u"ja"_s})
        _idioma->addItem(modelos_whatsapp_page::rotuloDoIdioma(codigo), codigo);
    // The initial code has to be one of the four above: findData gives -1 for another one, which
    // leaves the box without a selection.
    _idioma->setCurrentIndex(_idioma->findData(modelos_whatsapp_page::idiomaInicial(idiomaDaInterface)));
    form->addWidget(_idioma);
    form->addSpacing(tema::espaco::p);

    form->addWidget(rotuloDoCampo(idioma::t(u"Cabeçalho (opcional)"_s)));
    _cabecalho = campo(u"modelo-cabecalho"_s, kMaiorCabecalho);
    form->addWidget(_cabecalho);
    form->addSpacing(tema::espaco::p);

    form->addWidget(rotuloDoCampo(idioma::t(u"Texto da mensagem"_s)));
    _texto = new QPlainTextEdit;
    _texto->setObjectName(u"modelo-texto"_s);
    const int linha = _texto->fontMetrics().lineSpacing();
    // Room for 4 to 10 lines plus 12 pixels: with a line spacing of 16 the editor stays between 76
    // and 172 pixels high, and longer text scrolls inside it.
    _texto->setMinimumHeight(linha * 4 + 12);
    _texto->setMaximumHeight(linha * 10 + 12);
    form->addWidget(_texto);
    QLabel* dica = componentes::textoSimples(
        idioma::t(u"Use {{1}}, {{2}}… para o que muda em cada envio (nome, número do pedido)."_s),
        tema::Papel::subtituloDeLista, c.naSuperficieVariante);
    dica->setWordWrap(true);
    form->addWidget(dica);
    QPushButton* variavel = componentes::botao(idioma::t(u"Adicionar variável"_s));
    variavel->setObjectName(u"modelo-variavel"_s);
    connect(variavel, &QPushButton::clicked, this, &NovoModeloPage::_inserirVariavel);
    form->addWidget(variavel, 0, Qt::AlignLeft);
    _colunaDosExemplos = new QVBoxLayout;
    _colunaDosExemplos->setSpacing(tema::espaco::xs);
    form->addLayout(_colunaDosExemplos);
    form->addSpacing(tema::espaco::p);

    form->addWidget(rotuloDoCampo(idioma::t(u"Rodapé (opcional)"_s)));
    _rodape = campo(u"modelo-rodape"_s, kMaiorCabecalho);
    form->addWidget(_rodape);
    form->addStretch(1);
    lado->addLayout(form, 3);

    // The preview: a chat bubble over the chat's own background.
    auto* previa = new QFrame;
    previa->setObjectName(u"modelo-previa"_s);
    const QColor fundo = escuro ? QColor(0x0B, 0x14, 0x1A) : QColor(0xEF, 0xEA, 0xE2);
    const QColor bolha = escuro ? QColor(0x1F, 0x2C, 0x34) : QColor(Qt::white);
    const QColor tinta = escuro ? QColor(Qt::white) : QColor(0x11, 0x1B, 0x21);
    previa->setStyleSheet(
        u"QFrame#modelo-previa { background: %1; border-radius: 14px; }"_s.arg(tema::css(fundo)));
    auto* vp = new QVBoxLayout(previa);
    vp->setContentsMargins(tema::espaco::g, tema::espaco::g, tema::espaco::g, tema::espaco::g);
    QLabel* rotuloDaPrevia = componentes::textoSimples(idioma::t(u"Prévia"_s), tema::Papel::subtituloDeLista,
                                                       componentes::comAlfa(tinta, 0.7));
    rotuloDaPrevia->setStyleSheet(
        u"color: %1; background: transparent;"_s.arg(tema::css(componentes::comAlfa(tinta, 0.7))));
    vp->addWidget(rotuloDaPrevia);
    auto* caixaDaBolha = new QFrame;
    caixaDaBolha->setObjectName(u"modelo-bolha"_s);
    // Set before the preview text is created, since that label takes this width as the limit for
    // its own measuring.
    caixaDaBolha->setMaximumWidth(360);
    caixaDaBolha->setStyleSheet(
        u"QFrame#modelo-bolha { background: %1; border-radius: 10px; }"_s.arg(tema::css(bolha)));
    auto* vb = new QVBoxLayout(caixaDaBolha);
    vb->setSpacing(tema::espaco::xs);
    _previaCabecalho = componentes::textoSimples({}, tema::Papel::corpo, tinta, true);
    _previaTexto = new TextoDaPrevia(caixaDaBolha->maximumWidth());
    _previaTexto->setTextFormat(Qt::PlainText);
    {
        // As componentes::textoSimples dresses a label.
        QFont f = tema::atual().fonte(tema::Papel::corpo);
        f.setBold(false);
        _previaTexto->setFont(f);
        QPalette p = _previaTexto->palette();
        p.setColor(QPalette::WindowText, tinta);
        _previaTexto->setPalette(p);
    }
    _previaTexto->setObjectName(u"modelo-previa-texto"_s);
    _previaRodape =
        componentes::textoSimples({}, tema::Papel::subtituloDeLista, componentes::comAlfa(tinta, 0.6));
    // Adding the labels to this layout makes the bubble their parent. TextoDaPrevia relies on
    // that: it reads the bubble's margins through parentWidget.
    for (QLabel* l : {_previaCabecalho, _previaTexto, _previaRodape}) {
        l->setWordWrap(true);
        vb->addWidget(l);
    }
    // The frames' style sheets reach their labels and put the theme's ink back over a palette:
    // the chat's ink is given as a style too.
    const auto tingir = [](QLabel* l, const QColor& cor) {
        l->setStyleSheet(u"color: %1; background: transparent;"_s.arg(tema::css(cor)));
    };
    tingir(_previaCabecalho, tinta);
    tingir(_previaTexto, tinta);
    tingir(_previaRodape, componentes::comAlfa(tinta, 0.6));
    vp->addWidget(caixaDaBolha);
    vp->addStretch(1);
    // Aligned to the top so the preview keeps its own height beside a longer form, instead of
    // being stretched to match it. The form and the preview share the width 3 to 2.
    lado->addWidget(previa, 2, Qt::AlignTop);
    rolagem->setWidget(miolo);
    externa->addWidget(rolagem, 1);

    auto* base = new QVBoxLayout;
    base->setContentsMargins(tema::espaco::gg, tema::espaco::p, tema::espaco::gg, tema::espaco::g);
    _erro = componentes::textoSimples({}, tema::Papel::corpo, c.erro);
    _erro->setObjectName(u"modelo-erro"_s);
    _erro->setWordWrap(true);
    _erro->hide();
    base->addWidget(_erro);
    _enviarBotao = componentes::botao(idioma::t(u"Enviar para aprovação"_s), "preenchido");
    _enviarBotao->setObjectName(u"modelo-enviar"_s);
    // The click starts the coroutine and returns at once; errors from the request itself are
    // caught inside _enviar and shown in _erro.
    connect(_enviarBotao, &QPushButton::clicked, this,
            [this] { assincrono::soltar(_enviar(), u"[mensagens] "_s); });
    base->addWidget(_enviarBotao, 0, Qt::AlignRight);
    externa->addLayout(base);

    for (QLineEdit* e : {_nome, _cabecalho, _rodape})
        connect(e, &QLineEdit::textChanged, this, &NovoModeloPage::_atualizar);
    connect(_texto, &QPlainTextEdit::textChanged, this, [this] {
        // At most 1024 characters, as the field allows.
        if (_texto->toPlainText().size() > kMaiorCorpo) {
            QTextCursor cur = _texto->textCursor();
            // setPlainText sends the cursor back to the start, so its place is kept and brought
            // within the shortened text: after a paste that ends at 1030, it lands at 1024.
            const int pos = std::min(cur.position(), kMaiorCorpo);
            // Without the blocker, setPlainText would emit textChanged and run this handler again
            // from inside itself. It ends with this block, so the calls below run once, on the
            // shortened text.
            QSignalBlocker b(_texto);
            _texto->setPlainText(_texto->toPlainText().left(kMaiorCorpo));
            cur = _texto->textCursor();
            cur.setPosition(pos);
            _texto->setTextCursor(cur);
        }
        _ajustarExemplos();
        _atualizar();
    });
    _atualizar();
}

// Keeps one example field for each variable found in the body, adding and removing only at the
// end, so what was typed in the remaining fields survives. Going from one variable to three adds
// fields 2 and 3; going back to one drops 3 and then 2.
void NovoModeloPage::_ajustarExemplos() {
    const qsizetype n = modelo_mensagens::variaveisDoModelo(_texto->toPlainText()).size();
    while (_exemplos.size() < n) {
        const int i = int(_exemplos.size()) + 1;
        auto* linha = new QWidget;
        auto* v = new QVBoxLayout(linha);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(2);
        // The marker {{n}} is part of the translated sentence and is replaced after translation,
        // so one text serves every field: for i = 2 the label ends in {{2}}.
        v->addWidget(rotuloDoCampo(
            idioma::t(u"Exemplo para {{n}}"_s).replace(u"{{n}}"_s, u"{{"_s + QString::number(i) + u"}}"_s)));
        QLineEdit* e = campo(u"modelo-exemplo-"_s + QString::number(i), 0);
        e->setEnabled(!_enviando);
        connect(e, &QLineEdit::textChanged, this, &NovoModeloPage::_atualizar);
        v->addWidget(e);
        _colunaDosExemplos->addWidget(linha);
        _exemplos << e;
    }
    while (_exemplos.size() > n) {
        // The field's parent is the row widget that also holds its label, so taking the row away
        // removes both. The field leaves _exemplos first, and no later loop over the list meets
        // it.
        QLineEdit* e = _exemplos.takeLast();
        componentes::tirarDaTela(e->parentWidget());
    }
}

// Inserts the next number after the variables already in the body: with two found, {{3}} is
// written.
void NovoModeloPage::_inserirVariavel() {
    const qsizetype n = modelo_mensagens::variaveisDoModelo(_texto->toPlainText()).size();
    QTextCursor cur = _texto->textCursor();
    // At the end of the selection, replacing nothing; the cursor after the insertion.
    const int fim = std::max(cur.position(), cur.anchor());
    cur.clearSelection();
    cur.setPosition(fim);
    // The edit reaches the document directly and fires textChanged, so the matching example field
    // and the preview are brought up to date by the usual handler, with no call needed here.
    cur.insertText(u"{{"_s + QString::number(n + 1) + u"}}"_s);
    _texto->setTextCursor(cur);
    // The click moved the focus to the button; giving it back lets the person go on typing right
    // after the variable.
    _texto->setFocus();
}

TextoDaPrevia::TextoDaPrevia(int larguraDaBolha, QWidget* pai)
    : QLabel(pai), _larguraDaBolha(larguraDaBolha) {}

int TextoDaPrevia::_limite() const {
    // The bubble's layout puts its margins in once the style is known, so they are read here.
    const QWidget* bolha = parentWidget();
    // Before the label sits in a bubble with a layout there are no margins to take off, and the
    // full width is used. Once inside, margins of 9 on each side would turn 360 into 342.
    if (!bolha || !bolha->layout()) return _larguraDaBolha;
    const QMargins m = bolha->layout()->contentsMargins();
    return _larguraDaBolha - m.left() - m.right();
}

// Measures the text at one width and keeps the result, since layouts ask for the same hints many
// times over. The reference points into the cache, so it has to be used before another call can
// insert or clear entries. Widths here include the label's own margins, not the bubble's.
const TextoDaPrevia::Medida& TextoDaPrevia::_medida(int largura) const {
    // QLabel::setText is not virtual, so a new text is noticed here by comparison. The cache
    // belongs to a single text, and a change empties it for every width.
    if (_textoMedido != text()) {
        _textoMedido = text();
        _medidas.clear();
    }
    if (const auto it = _medidas.constFind(largura); it != _medidas.cend()) return *it;
    // Counts real measurements only; a cached width returns before reaching this line.
    ++_medicoes;
    const QMargins margens = contentsMargins();
    const int extraH = margens.left() + margens.right() + 2 * margin();
    const int extraV = margens.top() + margens.bottom() + 2 * margin();
    Medida m;
    // Tabs and length variants are rare in a template: such a text is measured by the label's
    // own rules, at each width it needs.
    if (text().contains(u'\t') || text().contains(QChar(0x9C))) {
        // Laid out with practically unlimited width, so only explicit line breaks count. The
        // result tells how wide the text wants to be and how high it is before any wrapping.
        const QRect solto =
            fontMetrics().boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, 2000),
                                       Qt::AlignLeft | Qt::TextWordWrap | Qt::TextExpandTabs, text());
        // The base class is named explicitly here and for the minimum size: the overrides in this
        // class call _medida and would come back to this branch before the entry is stored.
        m.altura = QLabel::heightForWidth(largura);
        m.largura = solto.width() + extraH;
        m.menorLargura = QLabel::minimumSizeHint().width();
        m.alturaDeUmaLinha = solto.height() + extraV;
        m.quebrou = m.largura > largura;
        return *_medidas.insert(largura, m);
    }
    // As a label's text is measured: a new line breaks the paragraph, a carriage return is a
    // space.
    QString texto = text();
    for (QChar& c : texto) {
        if (c == u'\n')
            c = QChar::LineSeparator;
        else if (c == u'\r')
            c = u' ';
    }
    const QFontMetricsF fm(font());
    // An empty text still takes the height of one line, while its width is just the margins.
    if (texto.isEmpty()) {
        m.altura = m.alturaDeUmaLinha = qCeil(fm.height()) + extraV;
        m.largura = m.menorLargura = extraH;
        return *_medidas.insert(largura, m);
    }
    QTextOption opcao;
    opcao.setTextDirection(QGuiApplication::layoutDirection());
    opcao.setAlignment(Qt::AlignLeft);
    opcao.setWrapMode(QTextOption::WordWrap);
    QTextLayout layout(texto, font());
    layout.setTextOption(opcao);
    const qreal leading = fm.leading();
    // A width smaller than the margins would come out negative, so it stops at 0.
    const qreal larguraDaLinha = qMax<qreal>(0, largura - extraH);
    // Lines sit on whole pixels, one leading apart; the paragraphs' first lines alone give
    // the height of the text unwrapped.
    qreal altura = -leading, alturaDeUmaLinha = -leading, maisLarga = 0;
    int linhas = 0, paragrafos = 0;
    layout.beginLayout();
    for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
        l.setLineWidth(larguraDaLinha);
        altura = qCeil(altura + leading);
        l.setPosition(QPointF(0, altura));
        altura += l.ascent() + l.descent();
        maisLarga = qMax(maisLarga, l.naturalTextWidth());
        ++linhas;
        // A line opens a paragraph when it starts the text or follows a separator; the others
        // exist because of wrapping. For "oi\ntudo bem" with the second paragraph wrapped once
        // there are 3 lines and 2 paragraphs, so quebrou becomes true.
        if (l.textStart() == 0 || texto.at(l.textStart() - 1) == QChar::LineSeparator) {
            ++paragrafos;
            alturaDeUmaLinha = qCeil(alturaDeUmaLinha + leading) + l.ascent() + l.descent();
        }
    }
    layout.endLayout();
    m.altura = qCeil(altura) + extraV;
    m.largura = qCeil(maisLarga) + extraH;
    // Known only once the layout is finished: the width below which a piece that cannot be broken,
    // such as a long word, no longer fits.
    m.menorLargura = qCeil(layout.minimumWidth()) + extraH;
    m.alturaDeUmaLinha = qCeil(alturaDeUmaLinha) + extraV;
    m.quebrou = linhas > paragrafos;
    return *_medidas.insert(largura, m);
}

// Text that wrapped asks for the whole limit, the width its height was measured at; text that did
// not wrap asks for its own width, so a short message gets a narrow bubble. With a limit of 342, a
// single 80-pixel line hints 80.
QSize TextoDaPrevia::sizeHint() const {
    // Polishing may change the font and, through changeEvent, empty the cache, so it comes before
    // the measure is taken.
    ensurePolished();
    const int limite = _limite();
    const Medida& m = _medida(limite);
    return QSize(m.quebrou ? limite : m.largura, m.altura).expandedTo(minimumSize());
}

// The width goes down to the longest unbreakable piece, and the height to that of the text without
// wrapping, so a layout short of room can shrink the label below its full height.
QSize TextoDaPrevia::minimumSizeHint() const {
    ensurePolished();
    const Medida& m = _medida(_limite());
    return QSize(m.menorLargura, qMin(m.alturaDeUmaLinha, m.altura)).expandedTo(minimumSize());
}

int TextoDaPrevia::heightForWidth(int largura) const {
    // Never wider than the bubble lets it be: the layouts that ask a wider width (the bubble's
    // own hint, the preview's width before the bubble's limit) get the height it will have.
    const int w = qMax(minimumWidth(), qMin(largura, _limite()));
    return QSize(0, _medida(w).altura).expandedTo(minimumSize()).height();
}

// The cache is emptied before the base class sees the event, so a hint requested while it reacts
// is measured afresh.
void TextoDaPrevia::changeEvent(QEvent* e) {
    // What changes the measure other than the text.
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange ||
        e->type() == QEvent::ContentsRectChange || e->type() == QEvent::LayoutDirectionChange)
        _medidas.clear();
    QLabel::changeEvent(e);
}

// Field order is variable order here. The examples go in as typed, without trimming, whereas
// _enviar trims them.
QString NovoModeloPage::_previa() const {
    QStringList exemplos;
    for (QLineEdit* e : _exemplos)
        exemplos << e->text();
    return modelo_mensagens::previaDoModelo(_texto->toPlainText(), exemplos);
}

// Recomputes both hints and the whole preview from the current fields, keeping nothing between
// calls, so any change can simply call it. It leaves _erro alone: an error stays visible until the
// next send that passes the checks.
void NovoModeloPage::_atualizar() {
    // The same normalisation is applied in _enviar, so the name shown here is the one that will be
    // sent.
    const QString normalizado = modelo_mensagens::nomeDeModeloNormalizado(_nome->text());
    _dicaDoNome->setText(normalizado.isEmpty()
                             ? idioma::t(u"Só letras minúsculas, números e _ (ex.: lembrete_pedido)."_s)
                             : idioma::t(u"Vai como"_s) + u": "_s + normalizado);
    _dicaDaCategoria->setText(
        _categoria == u"MARKETING"
            ? idioma::t(u"Ofertas, novidades e convites."_s)
            : idioma::t(u"Avisos sobre um pedido, conta ou atendimento que a pessoa já tem com você."_s));
    const QString cabecalho = _cabecalho->text().trimmed();
    const QString rodape = _rodape->text().trimmed();
    const QString corpo = _previa();
    _previaCabecalho->setText(cabecalho);
    // An empty header or footer is hidden, not just blank, so it takes no line or spacing in the
    // bubble. The body is never hidden and shows an ellipsis when empty.
    _previaCabecalho->setVisible(!cabecalho.isEmpty());
    _previaTexto->setText(corpo.isEmpty() ? u"…"_s : corpo);
    _previaRodape->setText(rodape);
    _previaRodape->setVisible(!rodape.isEmpty());
}

// Checks the form, locks the page, sends and then reports through criado or _erro. The values are
// read before the wait, so edits made meanwhile do not reach the request.
QCoro::Task<> NovoModeloPage::_enviar() {
    if (_enviando) co_return;
    // The page may be destroyed while the request is pending. This pointer lives in the coroutine
    // and turns null then, so after the wait the page is reached through eu and not through this.
    QPointer<NovoModeloPage> eu(this);
    QStringList exemplos;
    Json listaDeExemplos = Json::array();
    for (QLineEdit* e : _exemplos) {
        exemplos << e->text().trimmed();
        listaDeExemplos.push_back(json::js(e->text().trimmed()));
    }
    const QString nome = modelo_mensagens::nomeDeModeloNormalizado(_nome->text());
    const QString cabecalho = _cabecalho->text().trimmed();
    const QString rodape = _rodape->text().trimmed();
    // A problem ends the attempt before _enviando is set, which leaves the button usable for
    // another try. The checker's message is translated here.
    if (const auto problema =
            modelo_mensagens::problemaDoModelo(nome, _texto->toPlainText(), cabecalho, rodape, exemplos)) {
        _erro->setText(idioma::t(*problema));
        _erro->show();
        co_return;
    }
    // Set before the first suspension, so a second call made during the wait returns at the top.
    _enviando = true;
    _erro->clear();
    _erro->hide();
    _enviarBotao->setEnabled(false);
    Json corpo = {{"nome", json::js(nome)},
                  {"categoria", json::js(_categoria)},
                  {"idioma", json::js(_idioma->currentData().toString())},
                  {"texto", json::js(_texto->toPlainText().trimmed())},
                  {"exemplos", std::move(listaDeExemplos)},
                  {"cabecalho", json::js(cabecalho)},
                  {"rodape", json::js(rodape)}};
    try {
        ModeloDeMensagem criado =
            co_await Mensageiros::de(_conta.canal())->criarModelo(_sessao, _conta, std::move(corpo));
        // Nothing is reported once the page is gone, even though the template was created.
        if (!eu) co_return;
        // On success _enviando stays true and the button stays disabled, so this page cannot send
        // the same template twice. Nothing after the signal touches the page, which lets a
        // receiver dispose of it.
        Q_EMIT eu->criado(std::move(criado));
    } catch (...) {
        // A failure can also arrive after the page is gone. If it is still there, it is unlocked
        // and keeps the fields as they are for a new attempt.
        if (!eu) co_return;
        eu->_enviando = false;
        eu->_enviarBotao->setEnabled(true);
        eu->_erro->setText(mensagens_api::textoDoErroDeMensagens(std::current_exception()));
        eu->_erro->show();
    }
}
