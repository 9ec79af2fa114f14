#pragma once

// The inbox conversation menu's "janela" action: opens the conversation in a messages window
// of its own and, when that does not happen, tells the person why in a notice.

#include "core/desktop/janelas_flutuantes.h"

#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

namespace acoes_janela_mensagens {

QCoro::Task<ResultadoJanelaFlutuante> abrirEmJanela(QWidget* tela, QString caixaId, QString conversaId);

} // namespace acoes_janela_mensagens
