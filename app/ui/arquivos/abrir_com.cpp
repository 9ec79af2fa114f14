#include "ui/arquivos/abrir_com.h"

#include "core/base/assincrono.h"
#include "core/documentos/previa.h"
#include "core/texto/idioma.h"
#include "core/texto/texto_literal.h"
#include "plataforma/abrir_externo.h"
#include "ui/arquivos/previa_page.h"
#include "ui/mensagem/aviso_no_topo.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>

namespace abrir_com {

namespace {
QPointer<QMenu> g_menu;

// The application's own preview, for a page offered in the menu: it opens with no name.
QCoro::Task<> abrirNoLumora(QPointer<QWidget> contexto, QUrl uri, QString caminho) {
    if (!contexto) co_return;
    // Named before the wait: GCC destroys a conditional's temporary inside a co_await twice.
    std::optional<QString> local;
    if (!caminho.isEmpty()) local = caminho;
    co_await previa_page::testarUriNoLumora(contexto, uri, QString(), std::move(local));
}
} // namespace

bool mostrarAbrirCom(QWidget* contexto, const QUrl& uri, const QString& caminho,
                     const std::optional<QString>& raizProjeto, bool permitirLumora) {
    Q_UNUSED(raizProjeto);
    if (uri.isLocalFile() && !QFileInfo::exists(uri.toLocalFile())) {
        AvisoNoTopo::esconderAvisos();
        AvisoNoTopo::avisarNoTopo(contexto, idioma::t(u"O arquivo não existe ainda"_qs));
        return false;
    }
    if (g_menu) g_menu->deleteLater();
    auto* menu = new QMenu(contexto);
    menu->setObjectName(u"abrir-com"_qs);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setTitle(idioma::t(u"Abrir com"_qs));
    auto* secao = menu->addSection(idioma::t(u"Abrir com"_qs));
    Q_UNUSED(secao);
    if (permitirLumora) {
        QAction* lumora = menu->addAction(idioma::t(u"Navegador do Lumora"_qs),
                                          [uri, caminho, contexto = QPointer<QWidget>(contexto)] {
                                              if (contexto)
                                                  assincrono::soltar(abrirNoLumora(contexto, uri, caminho), u"[previa] "_qs);
                                          });
        lumora->setObjectName(u"abrir-com-lumora"_qs);
    }
    menu->addAction(idioma::t(u"Navegador padrão"_qs), [uri] { abrir_externo::abrir(uri); });
    // A page opens in a browser through the preview server, never as a file address.
    if (!caminho.isEmpty() && Previa::ehArquivoVisivel(caminho)) {
        for (const NavegadorInstalado& n : Previa::navegadoresInstalados()) {
            QAction* acao = menu->addAction(texto_literal::textoDeBotao(n.nome), [caminho, n, contexto = QPointer<QWidget>(contexto)] {
                assincrono::soltar(
                    [](QString caminho, NavegadorInstalado n, QPointer<QWidget> contexto) -> QCoro::Task<> {
                        bool abriu = false;
                        try {
                            const QUrl endereco = co_await Previa::enderecoLocal(caminho);
                            abriu = Previa::abrirCom(endereco, n);
                        } catch (...) {
                        }
                        if (!abriu && contexto)
                            AvisoNoTopo::avisarNoTopo(contexto, idioma::t(u"Não consegui abrir a prévia no navegador."_qs));
                    }(caminho, n, contexto),
                    u"[previa] "_qs);
            });
            acao->setObjectName(u"abrir-com-"_qs + n.id);
        }
    }
    if (!caminho.isEmpty()) {
        menu->addAction(idioma::t(u"Abrir pasta"_qs), [caminho] {
            abrir_externo::abrir(QUrl::fromLocalFile(QFileInfo(caminho).absolutePath()));
        });
        menu->addAction(idioma::t(u"Copiar caminho"_qs),
                        [caminho] { QApplication::clipboard()->setText(caminho); });
    }
    g_menu = menu;
    menu->popup(QCursor::pos());
    return true;
}

QMenu* menuAberto() {
    return g_menu;
}

} // namespace abrir_com
