/*
 * Shows the engine notice that the settings hold for one conversation, with a button to dismiss
 * it. The widget keeps no state of the notice beyond the label's text: a change of conversation or
 * of the settings leads to `reconstruir`, which asks again and sets text and visibility. Colours
 * follow a separate path, renewed when `avisos` signals.
 */
#include "ui/chat/aviso_do_motor.h"

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

AvisoDoMotorDaConversa::AvisoDoMotorDaConversa(std::optional<QString> conversaId, AjustesDaConversa& ajustes,
                                               QWidget* pai, tema::Avisos& avisos)
    : QWidget(pai), _ajustes(ajustes), _conversaId(std::move(conversaId)) {
    auto* fora = new QHBoxLayout(this);
    fora->setContentsMargins(0, tema::espaco::xs, 0, tema::espaco::xs);
    // This stretch and the one after the box share the spare width equally, which centres the box.
    fora->addStretch();
    _linha = new QWidget(this);
    _linha->setObjectName(QStringLiteral("linhaDoAviso"));
    _linha->setAttribute(Qt::WA_StyledBackground);
    auto* linha = new QHBoxLayout(_linha);
    linha->setContentsMargins(tema::espaco::m, tema::espaco::xs, tema::espaco::xs, tema::espaco::xs);
    linha->setSpacing(tema::espaco::p);
    auto* icone = new QLabel(_linha);
    icone->setObjectName(QStringLiteral("iconeDoAviso"));
    linha->addWidget(icone);
    _texto = componentes::rotulo(QString(), "secundario", _linha);
    _texto->setWordWrap(false);
    linha->addWidget(_texto);
    _fechar =
        componentes::botaoDeIcone(QStringLiteral("fechar"), idioma::t(QStringLiteral("Fechar")), _linha);
    _fechar->setAutoRaise(true);
    linha->addWidget(_fechar);
    fora->addWidget(_linha);
    fora->addStretch();

    // Run once now and again at each `mudou` of `avisos`, since the pixmap and the style sheet
    // hold fixed colours that would otherwise stay as they were.
    const auto pintar = [this, icone] {
        const tema::Cores& c = tema::atual().cores();
        icone->setPixmap(recursos::iconeDaInterface(QStringLiteral("memoria"), c.naSuperficieVariante)
                             .pixmap(tema::icone::acao, tema::icone::acao));
        _linha->setStyleSheet(QStringLiteral("#linhaDoAviso { background: ") +
                              tema::css(c.superficieVariante) + QStringLiteral("; border: 1px solid ") +
                              tema::css(c.avisoBorda) + QStringLiteral("; border-radius: ") +
                              QString::number(tema::raio::aviso) + QStringLiteral("px; }"));
    };
    pintar();
    connect(&avisos, &tema::Avisos::mudou, this, pintar);
    connect(_fechar, &QToolButton::clicked, this, [this] {
        // Nothing is hidden here: the dismissal goes to the settings, and the widget changes when
        // their `mudou` reaches `reconstruir`. Without a conversation the click does nothing.
        if (_conversaId) _ajustes.dispensarAvisoDoMotor(*_conversaId);
    });
    connect(&_ajustes, &AjustesDaConversa::mudou, this, &AvisoDoMotorDaConversa::reconstruir);
    reconstruir();
}

void AvisoDoMotorDaConversa::definirConversa(std::optional<QString> conversaId) {
    _conversaId = std::move(conversaId);
    reconstruir();
}

void AvisoDoMotorDaConversa::reconstruir() {
    // No value hides the whole widget; a value with an empty text would still show the box.
    const auto aviso = _ajustes.avisoDoMotor(_conversaId);
    _texto->setText(aviso.value_or(QString()));
    setVisible(aviso.has_value());
}
