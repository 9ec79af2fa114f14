#include "ui/chat/chat_page.h"

#include "core/texto/idioma.h"
#include "ui/base/componentes.h"
#include "ui/navegacao/lumora_title_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

ChatPage::ChatPage(bool flutuante, QWidget* pai) : QWidget(pai), _flutuante(flutuante) {
    setProperty("papel", QStringLiteral("pagina"));
    setAttribute(Qt::WA_StyledBackground);
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(0);

    if (!flutuante) {
        auto* lateral = new QFrame;
        lateral->setProperty("papel", QStringLiteral("lateral"));
        lateral->setAttribute(Qt::WA_StyledBackground);
        lateral->setFixedWidth(260);
        auto* col = new QVBoxLayout(lateral);
        col->setContentsMargins(tema::espaco::g, tema::espaco::g, tema::espaco::g, tema::espaco::g);
        col->setSpacing(tema::espaco::p);
        col->addWidget(componentes::rotulo(idioma::t(u"Conversas"_qs), "tituloDeLista"));
        col->addWidget(componentes::rotulo(idioma::t(u"Nenhuma conversa ainda."_qs), "subtituloDeLista"));
        col->addStretch();
        _lateral = lateral;
        linha->addWidget(lateral);
        _lateral->setVisible(ComandosDaBarraDesktop::instance().lateralVisivel());
        connect(&ComandosDaBarraDesktop::instance(), &ComandosDaBarraDesktop::lateralMudou, lateral,
                &QWidget::setVisible);
    }

    QVBoxLayout* coluna = nullptr;
    QWidget* centro = componentes::pagina(coluna, 640);
    coluna->addStretch();
    auto* titulo = componentes::rotulo(idioma::t(u"Como posso ajudar?"_qs), "tituloDePagina");
    titulo->setAlignment(Qt::AlignHCenter);
    coluna->addWidget(titulo);
    auto* dica = componentes::rotulo(idioma::t(u"Comece uma conversa nova com Ctrl+N."_qs), "secundario");
    dica->setAlignment(Qt::AlignHCenter);
    coluna->addWidget(dica);
    coluna->addStretch();
    linha->addWidget(centro, 1);
}
