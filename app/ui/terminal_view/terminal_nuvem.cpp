#include "ui/terminal_view/terminal_nuvem.h"

#include "core/base/assincrono.h"
#include "core/terminal/nuvem_terminal.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"
#include "ui/navegacao/tamanho_estavel.h"
#include "ui/terminal_view/terminal_view.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace terminal_view {

namespace {

constexpr int kTamanhoDoTexto = 13;
constexpr double kAlturaDaLinha = 1.2;
constexpr int kMargem = 8;

} // namespace

TelaDaNuvem::TelaDaNuvem(NuvemTerminal& nuvem, QWidget* pai) : QPlainTextEdit(pai), _nuvem(nuvem) {
    setObjectName(u"tela-da-nuvem"_s);
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setFrameShape(QFrame::NoFrame);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFocusPolicy(Qt::StrongFocus);
    setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhPreferLatin);
    setCursorWidth(0);
    QFont f(tema::familiaMonoespacada());
    f.setPixelSize(kTamanhoDoTexto);
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    setFont(f);
    document()->setDocumentMargin(kMargem);
    const bool escuro = tema::atual().escuro();
    setStyleSheet(u"QPlainTextEdit#tela-da-nuvem { background: %1; color: %2; border: none; border-radius: 0px; padding: 0px; }"_s.arg(
        escuro ? u"#1E1E1E"_s : u"#FAFAFA"_s, escuro ? u"#CCCCCC"_s : u"#1F2937"_s));
    connect(&_nuvem, &NuvemTerminal::telaMudou, this, &TelaDaNuvem::relerTela);
    relerTela();
}

QSize TelaDaNuvem::celulas() const {
    const QFontMetricsF m(font());
    const double largura = std::max(1.0, m.horizontalAdvance(u'M'));
    const double altura = std::max(1.0, m.height() * kAlturaDaLinha);
    const int livreX = viewport()->width() - 2 * kMargem;
    const int livreY = viewport()->height() - 2 * kMargem;
    const int colunas = std::clamp(static_cast<int>(std::floor(livreX / largura)), 2, 1000);
    const int linhas = std::clamp(static_cast<int>(std::floor(livreY / altura)), 1, 500);
    return {colunas, linhas};
}

void TelaDaNuvem::_ajustar() {
    const QSize c = celulas();
    EmuladorDeTerminal& e = _nuvem.emulador();
    if (c.width() != e.colunas() || c.height() != e.linhas()) e.redimensionar(c.width(), c.height());
}

void TelaDaNuvem::resizeEvent(QResizeEvent* evento) {
    QPlainTextEdit::resizeEvent(evento);
    _ajustar();
}

void TelaDaNuvem::relerTela() {
    const QString texto = _nuvem.emulador().texto();
    if (texto == _ultimoTexto) return;
    _ultimoTexto = texto;
    QScrollBar* barra = verticalScrollBar();
    const bool noFim = barra->value() >= barra->maximum();
    const int antes = barra->value();
    setPlainText(texto);
    QTextCursor todo(document());
    todo.select(QTextCursor::Document);
    QTextBlockFormat bloco;
    bloco.setLineHeight(kAlturaDaLinha * 100, QTextBlockFormat::ProportionalHeight);
    todo.mergeBlockFormat(bloco);
    barra->setValue(noFim ? barra->maximum() : antes);
}

void TelaDaNuvem::keyPressEvent(QKeyEvent* evento) {
    // Copying a selection stays the person's.
    if (evento->matches(QKeySequence::Copy) && textCursor().hasSelection()) {
        QPlainTextEdit::keyPressEvent(evento);
        return;
    }
    const QString texto = TelaDoTerminal::teclaParaOShell(*evento);
    if (!texto.isEmpty() && _nuvem.emulador().digitar(texto)) {
        evento->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(evento);
}

bool TelaDaNuvem::focusNextPrevChild(bool) {
    // Tab belongs to the shell (completion), not to the focus chain.
    return false;
}

NuvemTerminalPage::NuvemTerminalPage(QString urlBase, QString apiKey, QString conexaoId, QString titulo,
                                     QWidget* pai)
    : QWidget(pai),
      _nuvem(std::make_unique<NuvemTerminal>(std::move(urlBase), std::move(apiKey), std::move(conexaoId))) {
    setObjectName(u"nuvem-terminal-page"_s);
    // A page: it takes the height it is given (a panel keeps a content that does not to its hint).
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAttribute(Qt::WA_StyledBackground);
    const tema::Cores& c = tema::atual().cores();
    setStyleSheet(u"#nuvem-terminal-page { background: %1; }"_s.arg(tema::css(c.fundo)));
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);

    auto* barra = new QWidget;
    barra->setObjectName(u"barra-da-nuvem"_s);
    barra->setProperty("papel", u"barra"_s);
    barra->setAttribute(Qt::WA_StyledBackground);
    auto* linha = new QHBoxLayout(barra);
    linha->setContentsMargins(tema::espaco::p, tema::espaco::p, tema::espaco::g, tema::espaco::p);
    linha->setSpacing(tema::espaco::p);
    _voltar = componentes::botaoDeIcone(u"voltar"_s, idioma::t(u"Voltar"_s));
    _voltar->setObjectName(u"voltar"_s);
    connect(_voltar, &QToolButton::clicked, this, &NuvemTerminalPage::fecharPedido);
    linha->addWidget(_voltar, 0, Qt::AlignVCenter);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(tema::espaco::xxs);
    // user@host comes from outside: plain text.
    auto* nome = componentes::textoSimples(titulo, tema::Papel::tituloDaBarra, c.naSuperficie, true);
    nome->setObjectName(u"titulo"_s);
    nome->setToolTip(componentes::dicaLiteral(titulo));
    textos->addWidget(nome);
    auto* estado = new QHBoxLayout;
    estado->setSpacing(tema::espaco::xs + 2);
    _ponto = new QLabel;
    _ponto->setObjectName(u"ponto"_s);
    _ponto->setFixedSize(8, 8);
    estado->addWidget(_ponto, 0, Qt::AlignVCenter);
    _status = componentes::textoSimples(QString(), tema::Papel::legenda, c.naSuperficieVariante);
    _status->setObjectName(u"status"_s);
    estado->addWidget(_status, 1);
    textos->addLayout(estado);
    linha->addLayout(textos, 1);
    _tentar = componentes::botao(idioma::t(u"Tentar de novo"_s), "contorno");
    _tentar->setObjectName(u"tentar-de-novo"_s);
    connect(_tentar, &QPushButton::clicked, this,
            [this] { assincrono::soltar(_nuvem->conectar(), u"[nuvem-terminal] "_s); });
    linha->addWidget(_tentar, 0, Qt::AlignVCenter);
    coluna->addWidget(barra);

    auto* faixa = new QLabel(idioma::t(u"Esta sessão vive no servidor. Fechar esta tela não a derruba — o que "
                                       u"estiver rodando continua, e você volta de onde parou."_s));
    faixa->setObjectName(u"faixa-da-nuvem"_s);
    faixa->setTextFormat(Qt::PlainText);
    faixa->setWordWrap(true);
    faixa->setContentsMargins(tema::espaco::g, tema::espaco::p, tema::espaco::g, tema::espaco::p);
    faixa->setStyleSheet(componentes::estiloDeTextoSimples(12, c.naSuperficieVariante) +
                         u" background: %1;"_s.arg(tema::css(c.superficieVariante)));
    coluna->addWidget(faixa);

    _tela = new TelaDaNuvem(*_nuvem);
    _estavel = new TamanhoEstavel(_tela, 150);
    _estavel->setObjectName(u"tamanho-estavel"_s);
    _estavel->setMinimumSize(120, 80);
    coluna->addWidget(_estavel, 1);

    connect(_nuvem.get(), &NuvemTerminal::mudou, this, &NuvemTerminalPage::_redesenhar);
    _redesenhar();
    assincrono::soltar(_nuvem->conectar(), u"[nuvem-terminal] "_s);
}

NuvemTerminalPage::~NuvemTerminalPage() {
    disconnect(_nuvem.get(), nullptr, this, nullptr);
    _nuvem->desanexar();
    _nuvem->dispose();
}

void NuvemTerminalPage::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    _tela->setFocus(Qt::OtherFocusReason);
}

QString NuvemTerminalPage::status() const {
    return _status->text();
}

void NuvemTerminalPage::_redesenhar() {
    const tema::Cores& c = tema::atual().cores();
    const QString& e = _nuvem->estado();
    QColor cor = c.naSuperficieVariante;
    QString texto = idioma::t(u"Anexando..."_s);
    if (e == NuvemTerminal::ligado) {
        cor = QColor(tema::fixas::encontrado);
        texto = idioma::t(u"Sessão na nuvem"_s);
    } else if (e == NuvemTerminal::caido) {
        cor = c.erro;
        texto = idioma::t(u"Caiu — tentando de novo"_s);
    } else if (e == NuvemTerminal::recusado) {
        cor = c.erro;
        texto = idioma::t(u"A nuvem recusou a sessão"_s);
    }
    _ponto->setStyleSheet(u"background: %1; border-radius: 4px;"_s.arg(tema::css(cor)));
    _status->setText(texto);
    _tentar->setVisible(e == NuvemTerminal::recusado);
}

} // namespace terminal_view
