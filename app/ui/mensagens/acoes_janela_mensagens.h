#pragma once

// The inbox conversation menu's "janela" action: opens the conversation in a messages window
// of its own and, when that does not happen, tells the person why in a notice.

#include "core/desktop/janelas_flutuantes.h"
#include "mensagens/janela/janelas_mensagens.h"

#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

namespace acoes_janela_mensagens {

// `servicos` hold the inbox the conversation belongs to and what opens its window.
QCoro::Task<ResultadoJanelaFlutuante> abrirEmJanela(janelas_mensagens::ServicosDaJanela servicos,
                                                    QWidget* tela, QString caixaId, QString conversaId);

} // namespace acoes_janela_mensagens
