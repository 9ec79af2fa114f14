#include "ui/arquivos/previa_page.h"

#include "core/base/assincrono.h"
#include "core/documentos/previa.h"
#include "core/texto/idioma.h"
#include "ui/mensagem/aviso_no_topo.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

namespace previa_page {

void testarNoDestinoPadrao(QWidget* contexto, const QString& arquivo) {
    assincrono::soltar(
        [](QPointer<QWidget> contexto, QString arquivo) -> QCoro::Task<> {
            const DestinoPrevia destino = Previa::destinoPadrao();
            const QUrl endereco = QUrl::fromLocalFile(arquivo);
            std::optional<QString> local = arquivo;
            bool abriu = co_await Previa::abrirUriFora(endereco, local, destino == DestinoPrevia::chrome,
                                                      destino == DestinoPrevia::edge);
            // The chosen browser is not installed: the default one opens it.
            if (!abriu && (destino == DestinoPrevia::chrome || destino == DestinoPrevia::edge))
                abriu = co_await Previa::abrirUriFora(endereco, local);
            if (!abriu && contexto)
                AvisoNoTopo::avisarNoTopo(contexto, idioma::t(u"Não consegui abrir a prévia no navegador."_qs));
        }(contexto, arquivo),
        u"[previa] "_qs);
}

} // namespace previa_page
