/*
 * Builds a page with a title and one explanatory line, and offers a static entry point that pushes
 * it onto a navigator.
 */
#include "ui/zel/relatar_page.h"

#include "core/texto/idioma.h"
#include "ui/base/componentes.h"
#include "ui/base/navegador.h"

#include <QLabel>
#include <QVBoxLayout>

RelatarPage::RelatarPage(QWidget* pai) : QWidget(pai) {
    QVBoxLayout* coluna = componentes::paginaEm(this);
    coluna->addWidget(componentes::rotulo(idioma::t(u"Relatar um problema"_qs), "tituloDePagina"));
    coluna->addWidget(componentes::rotulo(
        idioma::t(u"Conte o que aconteceu; o relato vai com os detalhes técnicos."_qs), "secundario"));
    coluna->addStretch();
}

void RelatarPage::abrir(Navegador* navegador) {
    // With a null navigator nothing is created; otherwise each call pushes a new page, built
    // without a parent.
    if (navegador) navegador->empurrar(new RelatarPage);
}
