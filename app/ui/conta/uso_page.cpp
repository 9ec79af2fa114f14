/*
 * Builds a static page from a translated title and one secondary line, with the stretch at the end
 * keeping both at the top.
 */
#include "ui/conta/uso_page.h"

#include "core/texto/idioma.h"
#include "ui/base/componentes.h"

#include <QLabel>
#include <QVBoxLayout>

UsoPage::UsoPage(QWidget* pai) : QWidget(pai) {
    QVBoxLayout* coluna = componentes::paginaEm(this);
    coluna->addWidget(componentes::rotulo(idioma::t(u"Uso e limites"_qs), "tituloDePagina"));
    coluna->addWidget(
        componentes::rotulo(idioma::t(u"Entre na conta para ver o uso de hoje."_qs), "secundario"));
    coluna->addStretch();
}
