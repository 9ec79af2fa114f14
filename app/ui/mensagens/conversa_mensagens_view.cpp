#include "ui/mensagens/conversa_mensagens_view.h"

#include "core/texto/idioma.h"
#include "ui/base/componentes.h"

#include <QLabel>
#include <QVBoxLayout>

ConversaMensagensView::ConversaMensagensView(const QString& conta, const QString& conversa,
                                             ControleConversaRemoto*, QWidget* pai)
    : QWidget(pai) {
    QVBoxLayout* coluna = componentes::paginaEm(this);
    coluna->addWidget(componentes::rotulo(idioma::t(u"Mensagens"_qs), "tituloDePagina"));
    const QString alvo =
        conversa.isEmpty() ? idioma::t(u"Conectado à janela principal."_qs) : conta + u" · " + conversa;
    coluna->addWidget(componentes::rotulo(alvo, "secundario"));
    coluna->addStretch();
}
