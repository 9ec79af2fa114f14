/*
 * Opens a companion's panel as a page that closes itself. `abrirSinapseNoNavegador` hands
 * `abrirSinapse` the callback that creates the page; the page's first show event then puts
 * `_fechar` on the event loop, which either closes the layout's screen or goes back on the
 * navigator. `idDaTela` ties the two ends: the id a screen is opened with is the one it is
 * recognised by.
 */
#include "ui/sinapses/sinapse_page.h"

#include "core/texto/idioma.h"
#include "ui/base/componentes.h"
#include "ui/base/navegador.h"
#include "ui/base/tela_no_layout.h"
#include "ui/sinapses/painel_da_sinapse.h"

#include <QFrame>
#include <QPointer>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace sinapse_page {

QString idDaTela(const QString& sinapseId) {
    return u"sinapse-"_s + sinapseId;
}

SinapsePage::SinapsePage(QString sinapseId, TelasNoLayout& telas, ServicosDaPersonalizacao servicos,
                         QWidget* pai)
    : QWidget(pai), _sinapseId(std::move(sinapseId)), _telas(telas) {
    setObjectName(u"sinapse-pagina"_s);
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);
    coluna->addWidget(componentes::barraDePagina(nullptr, idioma::t(u"Sinapses"_s)));
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(new PainelDaSinapse(_sinapseId, servicos));
    coluna->addWidget(area, 1);
}

void SinapsePage::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    if (_agendada) return;
    _agendada = true;
    // After the frame that shows it.
    QPointer<SinapsePage> eu(this);
    // Closing inside the show event would take the page away while it is still being shown; the
    // zero timer waits until the event loop runs again.
    QTimer::singleShot(0, this, [eu] {
        if (eu) eu->_fechar();
    });
}

void SinapsePage::_fechar() {
    if (!isVisible()) return;
    const std::optional<TelaNoLayout>& atual = _telas.atual();
    // Another screen may have taken the layout meanwhile, and it must not be closed in this one's
    // place.
    if (atual && atual->id == idDaTela(_sinapseId)) {
        _telas.fechar();
        return;
    }
    // Pushed as a page of its own: it leaves its navigator, unless it is all there is.
    Navegador* navegador = Navegador::de(this);
    if (navegador && navegador->podeVoltar() && navegador->paginaAtual() == this) navegador->voltar();
}

QCoro::Task<> abrirSinapseNoNavegador(SinapsesEstado& estado, QString sinapseId,
                                      std::function<QCoro::Task<>(QString conversaId)> abrirConversa,
                                      PedidoDeAbrirSinapse& pedido, TelasNoLayout& telas,
                                      Navegador* navegador, ServicosDaPersonalizacao servicos) {
    QPointer<Navegador> nav(navegador);
    // An empty `nav` alone can't tell a navigator that was never given from one destroyed during
    // the wait; only the second case drops the page.
    const bool temNavegador = navegador != nullptr;
    TelasNoLayout* t = &telas;
    co_await abrirSinapse(estado, std::move(sinapseId), std::move(abrirConversa), pedido,
                          [nav, temNavegador, t, servicos](const QString& id) {
                              if (temNavegador && !nav) return;
                              tela_no_layout::abrirTela(
                                  idDaTela(id),
                                  [id, t, servicos] { return new SinapsePage(id, *t, servicos); }, nav,
                                  QString());
                          });
}

} // namespace sinapse_page
