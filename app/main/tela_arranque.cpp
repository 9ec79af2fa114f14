#include "main/tela_arranque.h"

#include "core/desktop/arranque.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/tema.h"

#include <QAccessible>
#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int ladoDoIcone = 72;

QPalette paletaDaFalha() {
    QPalette p;
    const QColor fundo = QColor::fromRgba(tema::fixas::fundoDaFalha);
    const QColor texto = QColor::fromRgba(tema::fixas::textoDaFalha);
    p.setColor(QPalette::Window, fundo);
    p.setColor(QPalette::Base, fundo);
    p.setColor(QPalette::Text, texto);
    p.setColor(QPalette::WindowText, texto);
    return p;
}

// The detail: selectable, scrollable, monospaced, light red on the dark background.
QPlainTextEdit* detalheDaFalha(const QString& texto, QWidget* pai) {
    auto* d = new QPlainTextEdit(texto, pai);
    d->setReadOnly(true);
    d->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    d->setFrameShape(QFrame::NoFrame);
    d->setFont(tema::atual().fonte(tema::Papel::monoespacado));
    d->setPalette(paletaDaFalha());
    d->setStyleSheet(u"QPlainTextEdit { background: " +
                     tema::css(QColor::fromRgba(tema::fixas::fundoDaFalha)) + u"; color: " +
                     tema::css(QColor::fromRgba(tema::fixas::textoDaFalha)) + u"; }");
    return d;
}

void fundoDaFalha(QWidget* w) {
    w->setAutoFillBackground(true);
    w->setPalette(paletaDaFalha());
}

} // namespace

TelaArranqueLumora::TelaArranqueLumora(QWidget* pai, ArranqueLumora& arranque)
    : QWidget(pai), _arranque(arranque) {
    setAutoFillBackground(true);
    auto* coluna = new QVBoxLayout(this);
    coluna->setSpacing(tema::espaco::g);
    coluna->addStretch(1);

    auto* icone = new QLabel(this);
    icone->setPixmap(recursos::iconeDoApp(ladoDoIcone));
    icone->setFixedSize(ladoDoIcone, ladoDoIcone);
    icone->setScaledContents(true);
    coluna->addWidget(icone, 0, Qt::AlignHCenter);

    auto* ocupado = new QProgressBar(this);
    ocupado->setRange(0, 0);
    ocupado->setTextVisible(false);
    ocupado->setFixedSize(ladoDoIcone, tema::espaco::xs);
    coluna->addWidget(ocupado, 0, Qt::AlignHCenter);

    _etapa = new QLabel(this);
    _etapa->setAlignment(Qt::AlignCenter);
    _etapa->setFont(tema::atual().fonte(tema::Papel::corpo));
    coluna->addWidget(_etapa);
    coluna->addStretch(1);

    _aplicarCores();
    _atualizar();
    connect(&_arranque, &ArranqueLumora::mudou, this, &TelaArranqueLumora::_atualizar);
}

void TelaArranqueLumora::changeEvent(QEvent* evento) {
    if (evento->type() == QEvent::ThemeChange) _aplicarCores();
    QWidget::changeEvent(evento);
}

QString TelaArranqueLumora::texto() const {
    return _etapa->text();
}

// Its own scheme, light or dark as the system is.
void TelaArranqueLumora::_aplicarCores() {
    const tema::Cores c =
        tema::coresDe(tema::fixas::sementeDaAbertura, tema::escuroPara(tema::Modo::sistema));
    QPalette p = palette();
    p.setColor(QPalette::Window, c.fundo);
    p.setColor(QPalette::WindowText, c.naSuperficie);
    p.setColor(QPalette::Highlight, c.primaria);
    setPalette(p);
}

void TelaArranqueLumora::_atualizar() {
    const QString texto = idioma::t(_arranque.etapa());
    if (texto == _etapa->text()) return;
    _etapa->setText(texto);
    _etapa->setAccessibleName(texto);
    QAccessibleEvent anuncio(_etapa, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&anuncio);
}

ArranqueQuebrado::ArranqueQuebrado(const QString& erro, const QString& pilha, QWidget* pai)
    : QWidget(pai), _detalhe(erro + u"\n\n" + pilha) {
    fundoDaFalha(this);
    auto* coluna = new QVBoxLayout(this);
    _coluna = coluna;
    coluna->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::gg);
    coluna->setSpacing(tema::espaco::m);

    auto* titulo = new QLabel(idioma::t(QStringLiteral("O app não conseguiu abrir")), this);
    QFont f = titulo->font();
    f.setPointSizeF(18);
    f.setWeight(QFont::ExtraBold);
    titulo->setFont(f);
    titulo->setStyleSheet(u"color: " + tema::css(Qt::white) + u';');
    coluna->addWidget(titulo);

    auto* conselho =
        new QLabel(idioma::t(QStringLiteral("O app não conseguiu abrir. Feche e abra novamente. Se "
                                            "continuar, envie o detalhe abaixo ao suporte.")),
                   this);
    conselho->setWordWrap(true);
    QFont fc = conselho->font();
    fc.setPointSizeF(12.5);
    conselho->setFont(fc);
    QColor branco70(Qt::white);
    branco70.setAlphaF(0.7);
    conselho->setStyleSheet(u"color: " + tema::css(branco70) + u';');
    coluna->addWidget(conselho);

    coluna->addWidget(detalheDaFalha(_detalhe, this), 1);
}

QString ArranqueQuebrado::detalhe() const {
    return _detalhe;
}

void ArranqueQuebrado::oferecerBancoVazio() {
    if (_oferta) return;
    _oferta = new QWidget(this);
    _oferta->setObjectName(QStringLiteral("oferta"));
    auto* linha = new QVBoxLayout(_oferta);
    linha->setContentsMargins(0, tema::espaco::p, 0, tema::espaco::p);
    linha->setSpacing(tema::espaco::m);

    auto* nota = new QLabel(
        idioma::t(QStringLiteral("O arquivo das suas conversas está danificado e não há um backup bom para "
                                 "restaurar. Você pode começar com um banco vazio: o arquivo danificado fica "
                                 "guardado ao lado dele, nada é apagado.")),
        _oferta);
    nota->setObjectName(QStringLiteral("nota"));
    nota->setWordWrap(true);
    QFont fn = nota->font();
    fn.setPointSizeF(12.5);
    nota->setFont(fn);
    nota->setStyleSheet(u"color: " + tema::css(Qt::white) + u';');
    linha->addWidget(nota);

    auto* botao = new QPushButton(idioma::t(QStringLiteral("Começar com um banco vazio")), _oferta);
    botao->setObjectName(QStringLiteral("bancoVazio"));
    botao->setCursor(Qt::PointingHandCursor);
    const QColor fundo = QColor::fromRgba(tema::fixas::fundoDaFalha);
    QColor apagado(Qt::white);
    apagado.setAlphaF(0.5);
    botao->setStyleSheet(u"QPushButton { background: " + tema::css(Qt::white) + u"; color: " +
                         tema::css(fundo) + u"; border: none; border-radius: " +
                         QString::number(tema::raio::botao) +
                         u"px; padding: 10px 20px; font-weight: 600; }"
                         u" QPushButton:disabled { background: " +
                         tema::css(apagado) + u"; }");
    linha->addWidget(botao, 0, Qt::AlignLeft);
    connect(botao, &QPushButton::clicked, this, [this, botao] {
        botao->setEnabled(false);
        botao->setText(idioma::t(QStringLiteral("Preparando um banco vazio…")));
        Q_EMIT bancoVazioPedido();
    });

    // Between the advice and the detail.
    _coluna->insertWidget(2, _oferta);
}

ErroNaTela::ErroNaTela(const QString& erro, QWidget* pai) : QWidget(pai) {
    fundoDaFalha(this);
    auto* coluna = new QVBoxLayout(this);
    auto* d = detalheDaFalha(erro, this);
    // Centred text: the document's own alignment.
    QTextOption o = d->document()->defaultTextOption();
    o.setAlignment(Qt::AlignCenter);
    d->document()->setDefaultTextOption(o);
    coluna->addWidget(d);
}
