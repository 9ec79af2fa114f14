/*
 * Builds the pairing question with the shared confirmation builder and keeps its two buttons; the
 * adjacent literals join before `idioma::t` runs, so the lookup gets the whole text at once.
 */
#include "ui/navegacao/confirmacao_de_pareamento.h"

#include "core/texto/idioma.h"
#include "ui/base/componentes.h"

ConfirmacaoDePareamento::ConfirmacaoDePareamento(QWidget* pai) : QDialog(pai) {
    const auto botoes = componentes::montarConfirmacao(
        this, idioma::t(u"Autorizar este computador?"_qs),
        idioma::t(u"Um link pede que este computador execute as ferramentas de uma conversa conduzida pelo "
                  u"painel web. Autorize somente se foi você quem abriu este link."_qs),
        tema::atual().cores().primaria, idioma::t(u"Agora não"_qs), idioma::t(u"Autorizar"_qs), "preenchido");
    _recusar = botoes.recusar;
    _autorizar = botoes.aceitar;
}
