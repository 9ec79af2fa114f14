#pragma once

// The companion's page: the screen "sinapse-<id>" that opening a companion shows after its
// conversation is open, a "Sinapses" title bar over the companion's panel. It lives for one
// frame: right after it is first drawn it closes itself (the screen in the layout when it is
// still this one, else its own page on its navigator), so the person ends in the companion's
// conversation with the panel beside it or behind the header's button, and no extra screen
// is left to go back through.

#include "ui/sinapses/pedido_de_abrir_sinapse.h"
#include "ui/sinapses/personalizar.h"

#include <QString>
#include <QWidget>

class Navegador;
class TelasNoLayout;

namespace sinapse_page {

// "sinapse-" and the companion's id.
QString idDaTela(const QString& sinapseId);

class SinapsePage : public QWidget {
    Q_OBJECT
public:
    SinapsePage(QString sinapseId, TelasNoLayout& telas, ServicosDaPersonalizacao servicos = {},
                QWidget* pai = nullptr);
    const QString& sinapseId() const { return _sinapseId; }

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void _fechar();

    QString _sinapseId;
    TelasNoLayout& _telas;
    bool _agendada = false;
};

// Opens a companion from `navegador` (a notice, the list, a mascot): `abrirSinapse`, then
// its page as the screen "sinapse-<id>" in the layout, or pushed on `navegador` where the
// layout hosts no screens. A navigator gone meanwhile gets no page.
QCoro::Task<> abrirSinapseNoNavegador(SinapsesEstado& estado, QString sinapseId,
                                      std::function<QCoro::Task<>(QString conversaId)> abrirConversa,
                                      PedidoDeAbrirSinapse& pedido, TelasNoLayout& telas,
                                      Navegador* navegador, ServicosDaPersonalizacao servicos = {});

} // namespace sinapse_page
