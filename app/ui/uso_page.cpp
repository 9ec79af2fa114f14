/*
 * Builds a static page with a title and a line asking the user to sign in; no usage figures are
 * read.
 */
#include "ui/uso_page.h"

#include "core/idioma.h"
#include "ui/componentes.h"

#include <QLabel>
#include <QVBoxLayout>

UsoPage::UsoPage(QWidget* pai) : QWidget(pai) {
    auto* fora = new QVBoxLayout(this);
    fora->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* coluna = nullptr;
    // pagina() sets coluna through its reference, so this must run before anything is added to
    // coluna.
    fora->addWidget(componentes::pagina(coluna));
    coluna->addWidget(componentes::rotulo(idioma::t(u"Uso e limites"_qs), "tituloDePagina"));
    coluna->addWidget(
        componentes::rotulo(idioma::t(u"Entre na conta para ver o uso de hoje."_qs), "secundario"));
    coluna->addStretch();
}
