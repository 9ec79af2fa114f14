/*
 * Shows ContaPage inside a panel and turns its closing signal into the awaited answer:
 * fechou(resultado) closes the panel, and that value resumes abrirEntrar. A separate test tells
 * whether the device is used as a guest.
 */
#include "ui/conta/entrar.h"

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/provedores/provedores.h"
#include "ui/base/largura.h"
#include "ui/conta/conta_page.h"

#include <QPointer>
#include <QVBoxLayout>

namespace entrar {

QCoro::Task<bool> abrirEntrar(QWidget* contexto, bool criando, SessaoDaConta& sessao) {
    // The session is used by reference while the dialog is open, so it must outlive the wait.
    SessaoDaConta* daPagina = &sessao;
    auto construir = [criando, daPagina](largura::Painel& painel) -> QWidget* {
        auto* modal = new QWidget;
        modal->setObjectName(QStringLiteral("entrar-modal"));
        modal->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        auto* coluna = new QVBoxLayout(modal);
        coluna->setContentsMargins(0, 0, 0, 0);
        auto* pagina = new ContaPage(criando, true, *daPagina);
        coluna->addWidget(pagina);
        QPointer<largura::Painel> p(&painel);
        QObject::connect(pagina, &ContaPage::fechou, modal, [p](bool resultado) {
            if (p) p->fechar(resultado);
        });
        return modal;
    };
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = 460;
    opcoes.altura = 720;
    const auto r = co_await largura::abrirPainel(contexto, std::move(construir), opcoes);
    // A panel closed without a value counts as not signed in.
    co_return r && r->toBool();
}

// An account still loading is not a guest yet, so the answer can change once the load ends.
bool ehConvidado(const Provedores& provedores, const SessaoDaConta& sessao) {
    return !provedores.provedorDaSincronia() && !sessao.conta() && !sessao.carregandoConta();
}

} // namespace entrar
