#pragma once

// The entry into a team room's shared AI chat: its local mirror conversation opened in the
// ordinary chat screen, back on the first screen.
//
// The chat screen shows the room's status bar above its composer, a message menu of the
// room's actions and, in its header, the stack of the room's people: a tap opens who is in
// the room, a long press (or a right click) its data panel.

#include "core/app_state/servicos.h"
#include "core/base/json.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/equipe/acoes_da_conversa.h"

#include <QCoro/QCoroTask>
#include <QString>

class ChatCompartilhado;
class ConversaAberta;
class EquipeEstado;
class ListaDeConversas;
class QWidget;
class SessaoDaConta;

namespace chat_compartilhado_ui {

struct ServicosDoChatCompartilhado {
    SessaoDaConta& sessao = servicos::sessaoDaConta();
    ConversaAberta& conversaAberta = servicos::conversaAberta();
    ListaDeConversas& lista = servicos::lista();
    ChatCompartilhado& compartilhado = servicos::chatCompartilhado();
    // The in-layout screen closed before the chat opens.
    TelasNoLayout& telas = servicos_ui::telasNoLayout();
    static ServicosDoChatCompartilhado doSistema();
};

// Opens the shared AI chat of room `sala` from the screen `contexto`: the room's mirror
// conversation (owned by the local owner of conversations), filled from the team server and
// listed among the conversations, with any in-layout screen closed and the navigator back on
// its first route. On failure (nobody signed in, the room did not answer,
// the account changed meanwhile) a top notice "Não foi possível abrir a conversa
// compartilhada." and the navigation left as it was. The notice's window and the navigator
// are taken before the wait, so the failure is still told after `contexto` went away.
QCoro::Task<>
abrirChatCompartilhado(QWidget* contexto, QString sala,
                       ServicosDoChatCompartilhado servicos = ServicosDoChatCompartilhado::doSistema());

// The room actions with everything a shared chat's screens offer: the person's teams (for
// moving a chat into one), the people screen and the with-whom dialog of a move.
acoes_da_conversa::ServicosDasAcoes servicosDasAcoes(ChatCompartilhado& compartilhado, EquipeEstado& equipes);

// The room map a shared chat's controls read: the engine's live state of the room, else the
// room's row of the team inbox; none for a chat that is not shared or a room neither knows.
std::optional<Json> mapaDaSala(ChatCompartilhado& compartilhado, const QString& sala);

// The data panel of room `sala`, at the window's right edge (360 wide, as high as the window),
// without media; a change pulls the room again, leaving it closes the panel, pulls the room
// and restarts the inbox. Nothing opens for a room neither the engine nor the inbox knows.
QCoro::Task<> abrirDadosDoChatCompartilhado(QWidget* contexto, QString sala,
                                            acoes_da_conversa::ServicosDasAcoes servicos);

} // namespace chat_compartilhado_ui

namespace relogio {
class Temporizador;
}

// The people of a shared chat's room in its header: up to 3 avatars over the total, or a group
// icon when the room lists nobody; nothing once the sharing ended. Built again whenever the
// engine or the team inbox changes.
class FotinhasDoChatCompartilhado : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPressaoLongaMs = 500;
    FotinhasDoChatCompartilhado(QString conversaId, acoes_da_conversa::ServicosDasAcoes servicos,
                                QWidget* pai = nullptr);
    void reconstruir();
    // The people shown now (empty when nothing shows).
    const QList<Json>& pessoas() const { return _pessoas; }
    bool mostrando() const { return _mostrando; }

    // A tap: the room's people screen; a long press: its data panel.
    void tocar();
    void pressionarLongo();
    // Stays hidden, whoever shows it, while there is nothing to show.
    void setVisible(bool visivel) override;

protected:
    void mousePressEvent(QMouseEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void contextMenuEvent(QContextMenuEvent* evento) override;

private:
    QString _conversa;
    acoes_da_conversa::ServicosDasAcoes _servicos;
    QList<Json> _pessoas;
    bool _mostrando = false;
    bool _longa = false;
    QWidget* _conteudo = nullptr;
    relogio::Temporizador* _pressao = nullptr;
};
