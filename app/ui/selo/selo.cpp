/*
 * Builds a coloured badge and a notice box from labels in horizontal layouts, with fills mixed
 * from one colour by alpha. The badge is fixed at construction and runs its action, if it has one,
 * on a left click, Space or Return. The notice box creates its labels once, then takes icon, text
 * and colour again through definir, which its constructor also calls for the first values.
 */
#include "ui/selo/selo.h"

#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

SeloLumora::SeloLumora(Dados dados, QWidget* pai) : QFrame(pai), _dados(std::move(dados)) {
    setObjectName(u"selo"_qs);
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(6, 2, 7, 2);
    linha->setSpacing(4);
    if (!_dados.icone.isEmpty()) {
        auto* icone = componentes::iconeFixo(_dados.icone, _dados.cor, 12);
        icone->setObjectName(u"icone"_qs);
        linha->addWidget(icone);
    }
    if (!_dados.compacto) {
        auto* texto = componentes::textoSimples(_dados.rotulo, 10, _dados.cor, true);
        texto->setObjectName(u"rotulo"_qs);
        // One line, cut with an ellipsis by the label's own width.
        texto->setText(texto->fontMetrics().elidedText(_dados.rotulo, Qt::ElideRight, 220));
        linha->addWidget(texto);
    }
    setStyleSheet(u"#selo { background: %1; border: 1px solid %2; border-radius: 8px; }"_qs.arg(
        tema::css(componentes::comAlfa(_dados.cor, 0.13)), tema::css(componentes::comAlfa(_dados.cor, 0.34))));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // A compact badge shows no label, so the accessible name has to identify it. With an action
    // the tooltip wins over the label; without one the name is the label even when a tooltip
    // exists. The full text is used, not the one shortened to 220 pixels.
    const QString nome = _dados.dica.value_or(_dados.rotulo);
    if (_dados.dica) setToolTip(componentes::dicaLiteral(*_dados.dica));
    if (_dados.acao) {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(nome);
        setAccessibleDescription(u"button"_qs);
    } else {
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(_dados.rotulo);
    }
}

// The action runs on the press, not on the release. Returning without the base class keeps the
// event accepted, so the parent does not get the same click.
void SeloLumora::mousePressEvent(QMouseEvent* evento) {
    if (_dados.acao && evento->button() == Qt::LeftButton) {
        _dados.acao();
        return;
    }
    QFrame::mousePressEvent(evento);
}

void SeloLumora::keyPressEvent(QKeyEvent* evento) {
    if (_dados.acao && (evento->key() == Qt::Key_Space || evento->key() == Qt::Key_Return)) {
        _dados.acao();
        return;
    }
    QFrame::keyPressEvent(evento);
}

CaixaDeAviso::CaixaDeAviso(const QString& icone, const QString& texto, std::optional<QColor> cor, QWidget* pai)
    : QFrame(pai) {
    setObjectName(u"caixa-de-aviso"_qs);
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::p);
    linha->setSpacing(tema::espaco::p);
    _icone = new QLabel;
    _icone->setFixedSize(18, 18);
    _icone->setObjectName(u"icone"_qs);
    linha->addWidget(_icone, 0, Qt::AlignTop);
    _texto = componentes::rotuloDeTexto();
    _texto->setObjectName(u"texto"_qs);
    _texto->setWordWrap(true);
    linha->addWidget(_texto, 1);
    definir(icone, texto, cor);
}

void CaixaDeAviso::definir(const QString& icone, const QString& texto, std::optional<QColor> cor) {
    const tema::Cores& c = tema::atual().cores();
    // Without a given colour the muted text colour is used, or the normal text colour when the
    // muted one is invalid. Icon and fill follow this colour; the text does not.
    _cor = cor ? *cor : (c.naSuperficieVariante.isValid() ? c.naSuperficieVariante : c.naSuperficie);
    _icone->setPixmap(recursos::iconeDaInterface(icone, _cor).pixmap(18, 18));
    _texto->setText(texto);
    _texto->setStyleSheet(componentes::estiloDeTextoSimples(12.5, c.naSuperficie) + u" line-height: 135%;"_qs);
    setStyleSheet(u"#caixa-de-aviso { background: %1; border-radius: 12px; }"_qs.arg(
        tema::css(componentes::comAlfa(_cor, 0.10))));
}

QString CaixaDeAviso::texto() const {
    return _texto->text();
}
