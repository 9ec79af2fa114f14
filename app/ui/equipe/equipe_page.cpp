#include "ui/equipe/equipe_page.h"

#include "core/texto/idioma.h"
#include "equipe/equipe_estado.h"
#include "ui/base/aviso_no_topo.h"

using namespace Qt::StringLiterals;

namespace equipe_page {

QString textoDoErroDaEquipe(const std::exception& falha) {
    return EquipeApi::textoDoErro(falha);
}

QString textoDoErroDaEquipe(const std::exception_ptr& falha) {
    try {
        if (falha) std::rethrow_exception(falha);
    } catch (const std::exception& e) {
        return textoDoErroDaEquipe(e);
    } catch (...) {
    }
    return idioma::t(u"Não consegui falar com o servidor agora. Tente de novo."_s);
}

void avisarEquipe(QWidget* contexto, const QString& texto) {
    if (!contexto) return;
    AvisoNoTopo::avisarNoTopo(contexto, texto);
}

} // namespace equipe_page
