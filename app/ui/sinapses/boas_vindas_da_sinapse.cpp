#include "ui/sinapses/boas_vindas_da_sinapse.h"

#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

BoasVindasDaSinapse::BoasVindasDaSinapse(const Zerudad& sinapse, QWidget* pai) : QFrame(pai) {
    setObjectName(u"boas-vindas-da-sinapse"_s);
    setAttribute(Qt::WA_StyledBackground);
    const tema::Cores& c = tema::atual().cores();
    setStyleSheet(
        u"QFrame#boas-vindas-da-sinapse { background: %1; border: 1px solid %2; border-radius: 16px; }"_s.arg(
            tema::css(c.containerMaisBaixo), tema::css(c.cartaoBorda)));
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(18, 16, 18, 16);
    linha->setSpacing(14);
    auto* mao = new QLabel;
    mao->setPixmap(recursos::iconeDaInterface(u"maoAcenando"_s, c.primaria).pixmap(32, 32));
    mao->setStyleSheet(u"background: transparent; border: none;"_s);
    linha->addWidget(mao, 0, Qt::AlignVCenter);
    // The name is the companion's own: never read as rich text, never translated.
    const QString nome = sinapse.nome.trimmed().isEmpty() ? sinapse.id : sinapse.nome.trimmed();
    QLabel* ola = componentes::rotuloDeTexto(idioma::t(u"Oi, eu sou {nome}."_s).replace(u"{nome}"_s, nome));
    ola->setObjectName(u"saudacao-da-sinapse"_s);
    ola->setWordWrap(true);
    // Size and weight in the style sheet: the application's sheet would override a font.
    ola->setStyleSheet(
        u"color: %1; background: transparent; border: none; font-size: %2px; font-weight: 700;"_s.arg(
            tema::css(c.naSuperficie), QString::number(qRound(18 * tema::atual().escalaTexto()))));
    linha->addWidget(ola, 1);
}
