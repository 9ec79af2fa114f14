#include "main/janela_mensagens.h"

#include "core/base/janela_secundaria.h"
#include "core/texto/idioma.h"
#include "main/modos.h"
#include "main/raiz.h"
#include "mensagens/conversa/controle_conversa_remoto.h"
#include "mensagens/janela/fechamento_janela_mensagens.h"
#include "ui/mensagens/conversa_mensagens_view.h"
#include "ui/navegacao/geometria_janela_desktop.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdio>

namespace janela_mensagens {

namespace {
void manterNaTela(QWidget* janela) {
    try {
        QList<QRectF> areas;
        for (const QScreen* tela : QGuiApplication::screens()) {
            const QRect visivel = tela->availableGeometry();
            areas << QRectF(visivel.isValid() ? visivel : tela->geometry());
        }
        if (areas.isEmpty()) return;
        const QRectF atual(janela->geometry());
        janela->setGeometry(geometria_janela_desktop::limitarJanelaRestaurada(atual, areas, atual).toRect());
    } catch (...) {
        // The window stays where it is.
    }
}
} // namespace

QCoro::Task<QWidget*> iniciarJanelaMensagens(ConfiguracaoJanelaMensagens configuracao,
                                             std::function<void(int)> sair) {
    janela_secundaria::marcarJanelaSecundaria();
    QPointer<QWidget> janela = new QWidget;
    janela->setAttribute(Qt::WA_DeleteOnClose);
    janela->winId();
    ControleConversaRemoto* controle = nullptr;
    FechamentoJanelaMensagens* guarda = nullptr;
    try {
        std::unique_ptr<ControleConversaRemoto> conectado =
            co_await ControleConversaRemoto::conectar(configuracao);
        controle = conectado.release();
        controle->setParent(janela);
        Idioma::aplicar(controle->aparencia().idioma);

        QPointer<ControleConversaRemoto> c(controle);
        guarda = new FechamentoJanelaMensagens(
            [janela, c, sair]() -> QCoro::Task<> {
                if (c) c->dispose();
                if (!janela) co_return;
                if (auto* l = janela->layout()) {
                    while (auto* item = l->takeAt(0)) {
                        if (auto* w = item->widget()) w->deleteLater();
                        delete item;
                    }
                }
                // Destroying the window ends the process; closing is held back by the guard.
                janela->hide();
                janela->deleteLater();
                sair(modos::saidaJanelaMensagensSemDestruir);
            },
            QCoreApplication::instance());
        QObject::connect(controle, &ControleConversaRemoto::mudou, guarda, [c, guarda] {
            if (!c || !c->valido() || !c->conectado() || c->descartado()) guarda->encerrar();
        });
        guarda->proteger(janela->windowHandle());

        janela->resize(760, 820);
        janela->setMinimumSize(360, 360);
        janela->setWindowTitle(idioma::t(u"Mensagens"_qs) + u" · Lumora");
        manterNaTela(janela);

        if (!guarda->fechando()) {
            const AparenciaJanelaConversa a = controle->aparencia();
            auto* raiz = new ParlatroDoDid(ConfigDaRaiz{
                [c]() -> QWidget* {
                    // The window never builds a controller of its own: without its link to the
                    // main process it shows the empty screen.
                    if (c) {
                        try {
                            return new ConversaMensagensView(c->contaDoAlvo(), c->conversaDoAlvo(), c.data());
                        } catch (const std::exception&) {
                        }
                    }
                    auto* vazia = new QLabel(idioma::t(u"Nenhuma mensagem neste aparelho ainda."_qs));
                    vazia->setTextFormat(Qt::PlainText);
                    vazia->setAlignment(Qt::AlignCenter);
                    return vazia;
                },
                false, tema::modoDeTexto(a.tema), a.escalaFonte, modos::versaoDoApp()});
            auto* coluna = new QVBoxLayout(janela);
            coluna->setContentsMargins(0, 0, 0, 0);
            coluna->addWidget(guarda->comAtalhos(raiz));
        }
        if (controle->valido() && controle->conectado() && !controle->descartado()) {
            janela->show();
            janela->raise();
            janela->activateWindow();
        } else {
            guarda->encerrar();
        }
        co_return janela.data();
    } catch (...) {
        if (guarda) guarda->soltar();
        if (controle) controle->dispose();
        std::fputs("Não foi possível abrir a janela de Mensagens.\n", stderr);
        std::fflush(stderr);
        if (janela) delete janela.data();
        sair(modos::saidaFalhaDasMensagens);
        co_return nullptr;
    }
}

} // namespace janela_mensagens
