/*
 * Awaits the opening of a conversation's window, shows a notice at the top of the calling widget
 * when the outcome has one, and hands the same outcome back to the caller.
 */
#include "ui/mensagens/acoes_janela_mensagens.h"

#include "mensagens/janela/janelas_mensagens.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/mensagens/chat_do_site.h"

#include <QPointer>
#include <QWidget>

namespace acoes_janela_mensagens {

QCoro::Task<ResultadoJanelaFlutuante> abrirEmJanela(janelas_mensagens::ServicosDaJanela servicos,
                                                    QWidget* tela, QString caixaId, QString conversaId) {
    // The widget can be destroyed while the opening is awaited. The guarded pointer then reads
    // null and the notice is skipped, but the outcome is still returned.
    QPointer<QWidget> contexto(tela);
    ResultadoJanelaFlutuante resultado = ResultadoJanelaFlutuante::falhou;
    try {
        resultado = co_await janelas_mensagens::abrirJanelaMensagens(servicos, tela, std::move(caixaId),
                                                                     std::move(conversaId),
                                                                     chat_do_site::abrirNotificacoesDoPedido);
    } catch (...) {
        // A start that failed on its way is a window that did not open.
    }
    if (const std::optional<QString> aviso = janelas_mensagens::avisoDaAbertura(resultado); aviso && contexto)
        AvisoNoTopo::avisarNoTopo(contexto, *aviso);
    co_return resultado;
}

} // namespace acoes_janela_mensagens
