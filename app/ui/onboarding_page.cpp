/*
 * Builds one static card, with the app's icon, a welcome title and a sentence about setting up a
 * provider, in a column made by `componentes::paginaEm`.
 */
#include "ui/onboarding_page.h"

#include "core/idioma.h"
#include "plataforma/recursos.h"
#include "ui/componentes.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

OnboardingPage::OnboardingPage(QWidget* pai) : QWidget(pai) {
    QVBoxLayout* coluna = componentes::paginaEm(this, 520);

    // This stretch and the equal one after the card keep it vertically centred in the column.
    coluna->addStretch();
    auto* cartao = new QFrame;
    cartao->setProperty("papel", QStringLiteral("cartao"));
    auto* c = new QVBoxLayout(cartao);
    c->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::gg);
    c->setSpacing(tema::espaco::m);
    auto* icone = new QLabel;
    icone->setPixmap(recursos::iconeDoApp(56));
    c->addWidget(icone);
    c->addWidget(componentes::rotulo(idioma::t(u"Boas-vindas ao Lumora"_qs), "tituloDePagina"));
    c->addWidget(componentes::rotulo(
        idioma::t(
            u"Configure um provedor de IA para começar a conversar. Suas conversas ficam neste computador."_qs),
        "secundario"));
    coluna->addWidget(cartao);
    coluna->addStretch();
}
