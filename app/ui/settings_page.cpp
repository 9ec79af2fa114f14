/*
 * Builds a settings page once, in its constructor: a title, two lines about local mode without an
 * account when the section is "conta", and a stretch that keeps them at the top.
 */
#include "ui/settings_page.h"

#include "core/idioma.h"
#include "ui/componentes.h"

#include <QLabel>
#include <QVBoxLayout>

SettingsPage::SettingsPage(const QString& secao, QWidget* pai) : QWidget(pai), _secao(secao) {
    QVBoxLayout* coluna = componentes::paginaEm(this);
    coluna->addWidget(componentes::rotulo(idioma::t(u"Ajustes"_qs), "tituloDePagina"));
    if (secao == u"conta") {
        coluna->addWidget(componentes::rotulo(idioma::t(u"Conta"_qs), "tituloDeLista"));
        coluna->addWidget(componentes::rotulo(idioma::t(u"Modo local, sem conta"_qs), "subtituloDeLista"));
    }
    coluna->addStretch();
}
