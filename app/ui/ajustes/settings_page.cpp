#include "ui/ajustes/settings_page.h"

#include "core/provedores/presets.h"
#include "core/texto/idioma.h"
#include "ui/ajustes/personalidade_page.h"
#include "ui/base/componentes.h"
#include "ui/conta/onboarding_page.h"
#include "ui/navegacao/navegador.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

SettingsPage::SettingsPage(const QString& secao, QWidget* pai) : QWidget(pai), _secao(secao) {
    QVBoxLayout* coluna = componentes::paginaEm(this);
    coluna->addWidget(componentes::rotulo(idioma::t(u"Ajustes"_qs), "tituloDePagina"));
    if (secao == u"conta") {
        coluna->addWidget(componentes::rotulo(idioma::t(u"Conta"_qs), "tituloDeLista"));
        coluna->addWidget(componentes::rotulo(idioma::t(u"Modo local, sem conta"_qs), "subtituloDeLista"));
    }
    coluna->addWidget(componentes::rotulo(idioma::t(u"Provedores"_qs), "tituloDeLista"));
    coluna->addWidget(onboarding::botaoDoSeletor(this, idioma::t(u"Adicionar provedor"_qs), nullptr,
                                                 [this](const Preset& p) {
                                                     _presetEscolhido = &p;
                                                     Q_EMIT provedorEscolhido(p.id);
                                                 }),
                      0, Qt::AlignLeft);
    coluna->addWidget(componentes::rotulo(idioma::t(u"Personalização"_qs), "tituloDeLista"));
    auto* personalidade = componentes::botao(idioma::t(u"Personalidade"_qs));
    personalidade->setObjectName(QStringLiteral("abrirPersonalidade"));
    connect(personalidade, &QPushButton::clicked, this, [] {
        if (Navegador* nav = Navegador::atual()) nav->empurrar(new PersonalidadePage);
    });
    coluna->addWidget(personalidade, 0, Qt::AlignLeft);
    coluna->addStretch();
}
