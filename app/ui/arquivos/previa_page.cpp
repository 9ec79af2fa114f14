#include "ui/arquivos/previa_page.h"

#include "plataforma/abrir_externo.h"

#include <QUrl>
#include <stdexcept>

namespace previa_page {

void testarNoDestinoPadrao(QWidget* contexto, const QString& arquivo) {
    Q_UNUSED(contexto);
    if (!abrir_externo::abrir(QUrl::fromLocalFile(arquivo)))
        throw std::runtime_error("nenhum aplicativo abriu a prévia");
}

} // namespace previa_page
