/*
 * Keeps a companion's panel at the right of the chat while the open conversation belongs to that
 * companion and the window is wide enough. Resizes, shows and state notices all end in
 * `atualizar`, which works out the companion to show and compares it with `_mostrada`, so the
 * panel is built again only when the answer changes. `reconstruir` empties `_mostrada` to force a
 * new build.
 */
#include "ui/sinapses/sinapse_no_chat.h"

#include "novidades/tela.h"
#include "sinapses/sinapses_estado.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"
#include "ui/sinapses/painel_da_sinapse.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QScrollArea>

using namespace Qt::StringLiterals;

namespace sinapse_page {

SinapseNoChat::SinapseNoChat(QWidget* colunaDoChat, std::function<std::optional<QString>()> conversaAberta,
                             ServicosDaPersonalizacao servicos, QWidget* pai)
    : QWidget(pai), _conversaAberta(std::move(conversaAberta)), _servicos(servicos) {
    setObjectName(u"sinapse-no-chat"_s);
    _linha = new QHBoxLayout(this);
    _linha->setContentsMargins(0, 0, 0, 0);
    _linha->setSpacing(0);
    _linha->addWidget(colunaDoChat, 1);
    _divisor = new QFrame;
    _divisor->setObjectName(u"sinapse-no-chat-divisor"_s);
    _divisor->setFrameShape(QFrame::NoFrame);
    _divisor->setFixedWidth(1);
    _divisor->setAttribute(Qt::WA_StyledBackground);
    _divisor->hide();
    _linha->addWidget(_divisor);
    connect(&_servicos.estado.avisos(), &AvisosDasSinapses::mudou, this, [this] { atualizar(); });
    atualizar();
}

PainelDaSinapse* SinapseNoChat::painel() const {
    return _lateral ? qobject_cast<PainelDaSinapse*>(_lateral->widget()) : nullptr;
}

void SinapseNoChat::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    atualizar();
}

void SinapseNoChat::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    atualizar();
}

void SinapseNoChat::reconstruir() {
    _mostrada.clear();
    if (_lateral) {
        _linha->removeWidget(_lateral);
        componentes::tirarDaTela(_lateral);
    }
    // Hidden here because `atualizar` returns early when there is no companion to show: both ids
    // are then empty.
    _divisor->hide();
    atualizar();
}

void SinapseNoChat::atualizar() {
    const std::optional<QString> conversa = _conversaAberta ? _conversaAberta() : std::nullopt;
    const std::optional<Zerudad> dona = _servicos.estado.daConversa(conversa.value_or(QString()));
    // Empty stands for "no column". At 1000 px the companion's id is kept, at 999 it is dropped
    // even though the conversation is the companion's.
    const QString mostrar = dona && comColuna(Tela::larguraDe(this)) ? dona->id : QString();
    if (mostrar == _mostrada) return;
    _mostrada = mostrar;
    // The old column also goes when the new answer is empty, as when the window shrinks from 1000
    // to 999 px.
    if (_lateral) {
        _linha->removeWidget(_lateral);
        componentes::tirarDaTela(_lateral);
    }
    _divisor->setVisible(!mostrar.isEmpty());
    if (mostrar.isEmpty()) return;
    const tema::Cores& c = tema::atual().cores();
    // Coloured at each build, so `reconstruir` picks up a changed theme.
    _divisor->setStyleSheet(u"background: %1;"_s.arg(tema::css(c.divisor)));
    auto* area = new QScrollArea;
    area->setObjectName(u"sinapse-coluna"_s);
    area->setFixedWidth(kLargura);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setStyleSheet(u"QScrollArea#sinapse-coluna, QScrollArea#sinapse-coluna > QWidget > QWidget "
                        u"{ background: %1; }"_s.arg(tema::css(c.fundo)));
    area->setWidget(new PainelDaSinapse(mostrar, _servicos));
    _lateral = area;
    _linha->addWidget(area);
}

} // namespace sinapse_page
