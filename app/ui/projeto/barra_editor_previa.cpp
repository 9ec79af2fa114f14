/*
 * Lays out the editor's top bar once and then keeps it in step with two inputs: the last state
 * handed to `definir` and the bar's current width. Both a new state and a resize end in `_dispor`,
 * which recomputes visibility, texts and the save control from scratch. Clicks only call the
 * functions given at construction; the bar never changes its own state, so the owner must call
 * `definir` again when a save starts or ends.
 */
#include "ui/projeto/barra_editor_previa.h"

#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

using namespace Qt::StringLiterals;

QString barra_editor_previa::rotuloDoTipo(const QString& nome) {
    // Only the last dot counts: "a.tar.gz" gives "GZ" and ".env" gives "ENV", while "Makefile"
    // gives the translated "Texto". A name ending in a dot gives an empty badge text.
    const qsizetype ponto = nome.lastIndexOf(u'.');
    if (ponto < 0) return idioma::t(u"Texto"_s);
    return nome.mid(ponto + 1).toUpper();
}

BarraEditorPrevia::BarraEditorPrevia(std::function<void()> voltar, std::function<void()> salvar,
                                     std::function<void(DestinoPrevia, QWidget*)> testar, QWidget* pai)
    : QWidget(pai), _testar(std::move(testar)) {
    setObjectName(u"editor-barra-compacta"_s);
    setFixedHeight(44);
    const tema::Cores& c = tema::atual().cores();
    auto* linha = new QHBoxLayout(this);
    // The 1 px bottom margin keeps the controls off the row where paintEvent draws the divider.
    linha->setContentsMargins(tema::espaco::xs, 0, tema::espaco::p, 1);
    linha->setSpacing(tema::espaco::xs);
    auto* voltarBotao = componentes::botaoDeIcone(u"voltar"_s, idioma::t(u"Voltar aos arquivos"_s), this);
    voltarBotao->setObjectName(u"editor-fechar"_s);
    // The function is captured by copy because the click comes long after the constructor's
    // argument is gone. Calling an empty std::function throws, hence the test.
    connect(voltarBotao, &QToolButton::clicked, this, [voltar] {
        if (voltar) voltar();
    });
    linha->addWidget(voltarBotao);
    _documento = componentes::iconeFixo(u"documento"_s, c.naSuperficieVariante, 16);
    _documento->setObjectName(u"editor-barra-documento"_s);
    linha->addWidget(_documento);
    // A file's name is outside text.
    _nome = componentes::textoSimples(QString(), 12.5, c.naSuperficie, true);
    _nome->setObjectName(u"editor-barra-nome"_s);
    // A long name gives way to the controls (cut at its end).
    _nome->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    // The Maximum policy lets the label shrink below its text but not grow past it, so the unsaved
    // dot stays right beside the name and the stretch takes the spare room. 24 px is the least it
    // shrinks to.
    _nome->setMinimumWidth(24);
    linha->addWidget(_nome);
    _ponto = new QLabel(this);
    _ponto->setFixedSize(6, 6);
    _ponto->setStyleSheet(u"background: %1; border-radius: 3px;"_s.arg(tema::css(c.primaria)));
    _ponto->setToolTip(idioma::t(u"Alterações não salvas"_s));
    linha->addWidget(_ponto);
    linha->addStretch(1);
    _testarBotao = componentes::botaoDeIcone(u"globo"_s, idioma::t(u"Testar arquivo"_s), this);
    _testarBotao->setObjectName(u"acao-previa-projeto"_s);
    connect(_testarBotao, &QToolButton::clicked, this, [this] {
        if (_testar) _testar(DestinoPrevia::navegadorPadrao, _testarBotao);
    });
    linha->addWidget(_testarBotao);
    _tipo = componentes::textoSimples(QString(), tema::Papel::legenda, c.naContainerSecundario, true);
    _tipo->setObjectName(u"editor-barra-tipo"_s);
    _tipo->setContentsMargins(6, 1, 6, 1);
    // setStyleSheet replaces the whole sheet, so the badge's background is appended to what the
    // label already carries.
    _tipo->setStyleSheet(_tipo->styleSheet() +
                         u"background: %1; border-radius: 6px;"_s.arg(tema::css(c.containerSecundario)));
    _tipo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    linha->addWidget(_tipo, 0, Qt::AlignVCenter);
    _salvar = new QToolButton(this);
    _salvar->setObjectName(u"acao-salvar-projeto"_s);
    _salvar->setAutoRaise(true);
    connect(_salvar, &QToolButton::clicked, this, [salvar] {
        if (salvar) salvar();
    });
    linha->addWidget(_salvar);
    // Must stay last: `_dispor` uses the child widgets without testing their pointers. With the
    // default state it leaves saving disabled and the badge hidden.
    _dispor();
}

void BarraEditorPrevia::definir(const Estado& estado) {
    // The state is replaced whole, not merged, so a field the caller leaves out falls back to its
    // default.
    _estado = estado;
    _dispor();
}

void BarraEditorPrevia::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    _dispor();
}

void BarraEditorPrevia::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(QRect(0, height() - 1, width(), 1), tema::atual().cores().divisor);
}

void BarraEditorPrevia::_dispor() {
    const tema::Cores& c = tema::atual().cores();
    _nome->setText(_estado.nome);
    _ponto->setVisible(_estado.alterado);
    _testarBotao->setVisible(Previa::ehArquivoVisivel(_estado.nome));
    _documento->setVisible(!muitoEstreita());
    _tipo->setText(barra_editor_previa::rotuloDoTipo(_estado.nome));
    // The limits are strict: at 520 px the badge still shows, at 519 it goes. An empty name hides
    // it as well, since rotuloDoTipo would otherwise label it "Texto".
    _tipo->setVisible(!compacta() && !_estado.nome.isEmpty());
    const QString rotulo = idioma::t(_estado.salvando ? u"Salvando..."_s : u"Salvar"_s);
    _salvar->setIcon(recursos::iconeDaInterface(_estado.salvando ? u"ampulheta"_s : u"baixar"_s, c.primaria));
    _salvar->setToolTip(rotulo);
    // The text is set in the compact layout too, where only the icon is drawn and the tooltip
    // carries the word.
    _salvar->setText(rotulo);
    _salvar->setToolButtonStyle(compacta() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    // Saving needs permission, a change to save and no save in progress; a disabled button emits
    // no click, so a second click cannot start another save meanwhile.
    _salvar->setEnabled(_estado.podeGravar && _estado.alterado && !_estado.salvando);
}
