#pragma once

// The main window's chat page in a window, on a real central state, store and database:
// light theme, no animations, no screen in the layout, a fresh work area and no registered
// side-list toggle. A test prepares what the page should find, then calls `montar`.

#include "apoio/captura.h"
#include "apoio/janela_de_teste.h"
#include "core/app_state/estado_apoio.h"
#include "main/objetos_da_janela.h"
#include "apoio/movimento_de_teste.h"
#include "core/app_state/servicos.h"
#include "plataforma/movimento_reduzido.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/lumora_title_bar.h"
#include "ui/base/navegador.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tela_no_layout.h"
#include "ui/base/tema.h"
#include "ui/chat/chat_page.h"

#include <QCoreApplication>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>

class PaginaNaJanela : public estado_teste::TurnoDoDono {
protected:
    void SetUp() override {
        TurnoDoDono::SetUp();
        tema::aplicar(tema::Modo::claro, 1.0);
        apoio::refazerMovimentoReduzido();
        servicos::movimentoReduzido().definir(true);
        apoio::refazerTelasNoLayout();
        apoio::refazerObjetosDaJanela();
        apoio::refazerAreaTrabalho();
    }
    void TearDown() override {
        janela.reset();
        AvisoNoTopo::esconderAvisos();
        apoio::refazerTelasNoLayout();
        girar();
        // Closed overlays and replaced parts go now, before the services they listen to.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        apoio::refazerAreaTrabalho();
        TurnoDoDono::TearDown();
        apoio::refazerMovimentoReduzido();
    }

    // The window of `tamanho` with the page as its navigator's first screen, shown.
    void montar(QSize tamanho) {
        janela = std::make_unique<QWidget>();
        auto* coluna = new QVBoxLayout(janela.get());
        coluna->setContentsMargins(0, 0, 0, 0);
        navegador = new Navegador;
        coluna->addWidget(navegador);
        pagina = new ChatPage(false);
        navegador->definirInicio(pagina);
        janela->resize(tamanho);
        janela->show();
        girar();
    }

    // Draws the window and saves it as `nome`_claro. A theme change restyles every widget of
    // the program, the most a page test spends: only with LUMORA_CAPTURAS set does each capture
    // also go to the dark theme, save `nome`_escuro and come back to the light one. The round
    // trip itself is checked by a case of its own, over the page's layouts
    // (MolduraDaPagina.TheDarkThemeAndBackRestylesEveryLayoutAndKeepsIt).
    void capturar(const QString& nome) {
        girar();
        apoio::salvarCaptura(janela.get(), nome + QStringLiteral("_claro"));
        if (qEnvironmentVariableIsEmpty("LUMORA_CAPTURAS")) return;
        tema::aplicar(tema::Modo::escuro, 1.0);
        girar();
        apoio::salvarCaptura(janela.get(), nome + QStringLiteral("_escuro"));
        tema::aplicar(tema::Modo::claro, 1.0);
        girar();
    }

    std::unique_ptr<QWidget> janela;
    Navegador* navegador = nullptr;
    QPointer<ChatPage> pagina;
};
