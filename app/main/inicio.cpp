#include "main/inicio.h"

#include "core/assincrono.h"
#include "core/bandeja.h"
#include "core/compartilhado.h"
#include "core/contador_nao_lidas.h"
#include "core/idioma.h"
#include "core/janela_secundaria.h"
#include "core/janelas_flutuantes.h"
#include "core/notificacoes.h"
#include "main/bandeja_ligacao.h"
#include "main/canal_do_banco.h"
#include "main/raiz.h"
#include "plataforma/recursos.h"
#include "ui/chat_page.h"

#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace inicio {

QWidget* iniciarJanela(const modos::Escolha& escolha) {
    const bool flutuante = escolha.flutuante.has_value();
    if (flutuante) janela_secundaria::marcarJanelaSecundaria();
    // Only the main process writes the database; a floating chat hands its writes over.
    if (flutuante)
        canal_do_banco::usarNaJanelaFlutuante(*escolha.flutuante);
    else
        canal_do_banco::ligarNoProcessoPrincipal();
    QApplication::setWindowIcon(recursos::iconeDoApp());

    auto* janela = new QWidget;
    janela->setAttribute(Qt::WA_DeleteOnClose);
    janela->setWindowTitle(QStringLiteral("Chat Lumora IA"));
    janela->resize(1100, 720);
    janela->setMinimumSize(480, 360);
    janela->winId();

    if (!flutuante) {
        // A tray application: closing the window hides it, and the quit routine ends the loop.
        QApplication::setQuitOnLastWindowClosed(false);
        Bandeja& b = Bandeja::instance();
        b.definirJanela(janela->windowHandle());
        b.iniciarOculta = escolha.segundoPlano;
        assincrono::soltar(b.prepararFechamento(), QStringLiteral("[bandeja] nao preparei o fechamento: "));
        Notificacoes::instance().definirToqueDoComputador(&bandeja_ligacao::_tocouNoAvisoDoComputador);
        Compartilhado::instance().iniciar();
    }
    Idioma::aplicar(QString());

    ConfigDaRaiz config;
    config.versao = modos::versaoDoApp();
    config.moldura = !flutuante;
    if (flutuante) config.inicio = [] { return new ChatPage(true); };
    auto* coluna = new QVBoxLayout(janela);
    coluna->setContentsMargins(0, 0, 0, 0);
    auto* raiz = new ParlatroDoDid(config);
    coluna->addWidget(raiz);

    if (!escolha.segundoPlano || flutuante) janela->show();
    raiz->setFocus();

    QTimer::singleShot(0, janela,
                       [janela, flutuante, pulso = flutuante ? escolha.flutuante->arquivoPulso : QString()] {
                           if (flutuante) {
                               // The main process is gone when its heartbeat stops: this window goes with it.
                               janelas_flutuantes::vigiarJanelaPrincipal(pulso, [janela] { janela->close(); })
                                   .release()
                                   ->setParent(janela);
                               return;
                           }
                           assincrono::soltar(bandeja_ligacao::_ligarBandeja(),
                                              QStringLiteral("[bandeja] nao liguei a bandeja: "));
                           contador_nao_lidas::ligarContadorNaoLidas();
                       });
    return janela;
}

} // namespace inicio
