#pragma once

// Opening the screen a notice link names (a click on a desktop notification, a push, a
// deep link received while the app runs). The screens reached live in other areas; the
// start-up code hands them over in `ServicosDoDestino` (the window root makes the one it
// fills), and a kind whose screen is not handed over opens nothing.

#include "core/avisos/push.h"
#include "ui/base/servicos_da_interface.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

class Navegador;
class QWidget;

struct ServicosDoDestino {
    // Opens the conversation for the signed-in account; false when it is not available.
    std::function<QCoro::Task<bool>(QString)> abrirConversaPorLink;
    std::function<QString()> conversaAberta;
    // The chat screen's tab request of its tasks panel, and the side panel on that panel.
    std::function<void(QString)> pedirAbaDasTarefas;
    std::function<void()> mostrarPainelDeTarefas;
    // The tasks panel in its global form (all conversations' work).
    std::function<QWidget*()> painelGlobalDeTarefas;
    std::function<QCoro::Task<>()> atualizarNaoLidas;
    std::function<QWidget*()> caixaDeAvisos;
    // Opens a companion from the navigator: its conversation first, then its page over it.
    std::function<QCoro::Task<>(Navegador*, QString)> abrirSinapse;
    std::function<void()> abrirVersaoNova;
    std::function<QWidget*(QString, QString, QString)> salaDaEquipe; // team, room, invitation
    // Channel key, contact, action.
    std::function<QWidget*(std::optional<QString>, QString, std::optional<QString>)> paginaDeMensagens;
    // Connected messaging accounts as (channel, id), in order.
    std::function<QList<std::pair<QString, QString>>()> contasDeMensagens;
};

namespace destino_do_aviso {

// The text form: "DestinoDoAviso(TipoDeDestino.<kind>, <conversaId>, <aba>)".
QString comoTexto(const DestinoDoAviso& destino);

// Opens what `destino` names through the screens `servicos` hands over; a screen opened in
// the layout goes to `telas`.
QCoro::Task<> abrirDestinoDoAviso(Navegador* navegador, DestinoDoAviso destino,
                                  const ServicosDoDestino& servicos, TelasNoLayout& telas);
// The same through the window root's own.
QCoro::Task<> abrirDestinoDoAviso(Navegador* navegador, DestinoDoAviso destino);
void _abrirTarefas(Navegador* navegador, std::optional<QString> aba, std::optional<QString> conversaId,
                   const ServicosDoDestino& servicos, TelasNoLayout& telas);
// The id of the first connected WhatsApp account of `servicos`, or none.
std::optional<QString> _contaDoWhatsapp(const ServicosDoDestino& servicos);

} // namespace destino_do_aviso
