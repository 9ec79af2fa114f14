/*
 * Builds the dialog bodies and the consent row used by the account screens. The panel functions
 * hand largura::abrirPainel a lambda that creates the body, then suspend until the panel closes; a
 * button ends the wait by calling fechar with its answer. Styles are built from the colours of the
 * theme in force at the time of the call, so a widget that outlives a theme change has to be
 * styled again. The consent row keeps its answer in the check box alone and tells its owner about
 * changes through signals.
 */
#include "ui/conta/dialogos_da_conta.h"

#include "core/texto/idioma.h"
#include "ui/base/componentes.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/conta/pagina_legal.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace dialogos_da_conta {

// The widget is created without a parent, so the caller must hand it to an owner. The two rows
// come back through `linhas` and `botoes`, and either may be null when the caller has nothing to
// add there.
QWidget* corpo(const QString& nome, const QString& titulo, QVBoxLayout** linhas, QHBoxLayout** botoes) {
    auto* w = new QWidget;
    w->setObjectName(nome);
    auto* c = new QVBoxLayout(w);
    c->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
    c->setSpacing(tema::espaco::m);
    c->addWidget(componentes::rotulo(titulo, "tituloDeDialogo"));
    auto* meio = new QVBoxLayout;
    meio->setSpacing(tema::espaco::m);
    c->addLayout(meio);
    auto* fim = new QHBoxLayout;
    fim->setSpacing(tema::espaco::p);
    // The stretch comes first, so buttons added later are pushed to the right in the order they
    // are added.
    fim->addStretch();
    c->addSpacing(tema::espaco::xs);
    c->addLayout(fim);
    if (linhas) *linhas = meio;
    if (botoes) *botoes = fim;
    return w;
}

// The texts are taken by value because the coroutine stays suspended while the panel is open, and
// a reference to a caller's temporary would dangle by then.
QCoro::Task<bool> confirmar(QWidget* contexto, QString nome, QString titulo, QString texto, QString nao,
                            QString sim, bool perigo) {
    auto construir = [=](largura::Painel& painel) -> QWidget* {
        QVBoxLayout* linhas = nullptr;
        QHBoxLayout* botoes = nullptr;
        QWidget* w = corpo(nome, titulo, &linhas, &botoes);
        linhas->addWidget(componentes::rotulo(texto, "secundario"));
        auto* bNao = componentes::botao(nao);
        bNao->setObjectName(QStringLiteral("nao"));
        auto* bSim = componentes::botao(sim, perigo ? "perigo" : "preenchido");
        bSim->setObjectName(QStringLiteral("sim"));
        // The lambdas hold a guarded pointer, so a click that arrives after the panel is gone does
        // nothing.
        QPointer<largura::Painel> p(&painel);
        QObject::connect(bNao, &QPushButton::clicked, w, [p] {
            if (p) p->fechar(false);
        });
        QObject::connect(bSim, &QPushButton::clicked, w, [p] {
            if (p) p->fechar(true);
        });
        botoes->addWidget(bNao);
        botoes->addWidget(bSim);
        return w;
    };
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = 440;
    const auto r = co_await largura::abrirPainel(contexto, std::move(construir), opcoes);
    // The result is empty when no button answered, so it is tested before its value is read.
    co_return r && r->toBool();
}

// Setting a style sheet on the indicator replaces the native drawing, which is why the off, on and
// disabled looks are all spelled out.
void estilizarCaixa(QCheckBox* caixa) {
    const tema::Cores& c = tema::atual().cores();
    caixa->setStyleSheet(
        QStringLiteral("QCheckBox::indicator { width: 16px; height: 16px; border: 2px solid %1; "
                       "border-radius: 5px; background: transparent; }"
                       "QCheckBox::indicator:checked { background: %2; border-color: %2; }"
                       "QCheckBox::indicator:disabled { border-color: %3; }")
            .arg(tema::css(c.contorno), tema::css(c.primaria), tema::css(c.contornoVariante)));
}

void estilizarCampo(QLineEdit* campo) {
    const tema::Cores& c = tema::atual().cores();
    campo->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: %2px; }"
                                        "QLineEdit:focus { border: 2px solid %3; }")
                             .arg(tema::css(c.contorno))
                             .arg(tema::raio::campo)
                             .arg(tema::css(c.primaria)));
}

// The answer of the panel is dropped: the caller only learns that it was closed, not how.
QCoro::Task<> informar(QWidget* contexto, QString nome, QString titulo, QString texto, QString botao) {
    auto construir = [=](largura::Painel& painel) -> QWidget* {
        QVBoxLayout* linhas = nullptr;
        QHBoxLayout* botoes = nullptr;
        QWidget* w = corpo(nome, titulo, &linhas, &botoes);
        linhas->addWidget(componentes::rotulo(texto, "secundario"));
        auto* ok = componentes::botao(botao, "preenchido");
        ok->setObjectName(QStringLiteral("ok"));
        QPointer<largura::Painel> p(&painel);
        QObject::connect(ok, &QPushButton::clicked, w, [p] {
            if (p) p->fechar(true);
        });
        botoes->addWidget(ok);
        return w;
    };
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = 440;
    co_await largura::abrirPainel(contexto, std::move(construir), opcoes);
}

} // namespace dialogos_da_conta

LinhaDeTermos::LinhaDeTermos(QWidget* pai) : QWidget(pai) {
    setObjectName(QStringLiteral("linhaDeTermos"));
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(tema::espaco::p);
    _caixa = new QCheckBox;
    _caixa->setObjectName(QStringLiteral("termos-caixa"));
    _caixa->setCursor(Qt::PointingHandCursor);
    dialogos_da_conta::estilizarCaixa(_caixa);
    linha->addWidget(_caixa, 0, Qt::AlignTop);

    const QString cor = tema::css(tema::atual().cores().primaria);
    // The href is a short key, not an address; linkActivated turns it into one. The label is
    // escaped because it goes into HTML.
    const auto link = [&cor](const QString& href, const QString& texto) {
        return QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration: underline;\">%3</a>")
            .arg(href, cor, texto.toHtmlEscaped());
    };
    // Each piece is translated by itself; the full stop stays as it is.
    const QString html = idioma::t(u"Li e aceito os"_qs).toHtmlEscaped() + u' ' +
                         link(QStringLiteral("termos"), idioma::t(u"Termos de Uso"_qs)) + u' ' +
                         idioma::t(u"e a"_qs).toHtmlEscaped() + u' ' +
                         link(QStringLiteral("privacidade"), idioma::t(u"Política de Privacidade"_qs)) + u'.';
    _texto = new QLabel;
    componentes::textoRicoDoPrograma(_texto, html);
    _texto->setObjectName(QStringLiteral("termos-texto"));
    _texto->setWordWrap(true);
    _texto->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    _texto->setCursor(Qt::PointingHandCursor);
    // QLabel has no click signal, so the row watches the label's mouse events in eventFilter.
    _texto->installEventFilter(this);
    linha->addWidget(_texto, 1);

    // Qt sends an empty href when the pointer leaves a link, which sets the flag back to false.
    connect(_texto, &QLabel::linkHovered, this,
            [this](const QString& href) { _sobreLink = !href.isEmpty(); });
    connect(_texto, &QLabel::linkActivated, this, [this](const QString& href) {
        if (href == u"termos")
            Q_EMIT linkTocado(idioma::t(u"Termos de Uso"_qs), pagina_legal::enderecoDosTermos());
        else
            Q_EMIT linkTocado(idioma::t(u"Política de Privacidade"_qs),
                              pagina_legal::enderecoDaPrivacidade());
    });
    // toggled fires only on a real change, whether by a click or by definirAceito; setting the
    // same value again emits nothing.
    connect(_caixa, &QCheckBox::toggled, this, &LinhaDeTermos::mudou);
}

bool LinhaDeTermos::aceito() const {
    return _caixa->isChecked();
}

void LinhaDeTermos::definirAceito(bool aceito) {
    _caixa->setChecked(aceito);
}

// Flips the box on a left release over plain text. Over a link _sobreLink is true, so opening a
// document does not also change the consent. The event is still passed on, since the label needs
// the release to activate its links.
bool LinhaDeTermos::eventFilter(QObject* alvo, QEvent* evento) {
    if (alvo == _texto && evento->type() == QEvent::MouseButtonRelease && isEnabled()) {
        auto* m = static_cast<QMouseEvent*>(evento);
        if (m->button() == Qt::LeftButton && !_sobreLink) _caixa->toggle();
    }
    return QWidget::eventFilter(alvo, evento);
}
