/*
 * Fills the quit dialog through the shared confirmation builder and keeps its two buttons, the
 * refusing one for staying and the accepting one for quitting.
 */
#include "ui/navegacao/alerta_saida_lumora.h"

#include "core/avisos/bandeja.h"
#include "core/texto/idioma.h"
#include "ui/base/componentes.h"

AlertaSaidaLumora::AlertaSaidaLumora(int quantidade, QWidget* pai) : QDialog(pai) {
    // The sentence with the count comes first, set apart by a blank line.
    const auto botoes = componentes::montarConfirmacao(
        this, idioma::t(u"Sair do Lumora?"_qs),
        bandeja::mensagemChatsTrabalhando(quantidade) + u"\n\n" +
            idioma::t(
                u"Se sair, as respostas e ferramentas em execução serão interrompidas. Realmente deseja fechar o Lumora?"_qs),
        tema::atual().cores().erro, idioma::t(u"Continuar trabalhando"_qs), idioma::t(u"Sair do Lumora"_qs),
        "perigo");
    _continuar = botoes.recusar;
    _sair = botoes.aceitar;
}
