#include "ui/arquivos/abrir_com.h"

#include "core/base/assincrono.h"
#include "core/documentos/previa.h"
#include "core/texto/idioma.h"
#include "core/texto/texto_literal.h"
#include "plataforma/abrir_externo.h"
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
}

bool mostrarAbrirCom(QWidget* contexto, const QUrl& uri, const QString& caminho,
                     const std::optional<QString>& raizProjeto) {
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
