#pragma once

// The inbox conversation menu's "janela" action: opens the conversation in a messages window
// of its own and, when that does not happen, tells the person why in a notice.

#include "core/desktop/janelas_flutuantes.h"

#include <QCoro/QCoroTask>
#include <QString>

class MensagensEstado;
class QWidget;

namespace acoes_janela_mensagens {

// `estado` is the inbox the conversation belongs to.
QCoro::Task<ResultadoJanelaFlutuante> abrirEmJanela(MensagensEstado& estado, QWidget* tela, QString caixaId,
                                                    QString conversaId);

} // namespace acoes_janela_mensagens
